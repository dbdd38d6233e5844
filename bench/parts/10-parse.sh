#!/usr/bin/env bash
# Bytes of `kubectl get pods -o json` (5,000 and 20,000 generated pods) -> Pod records -> model.
# Target: 5,000 pods parsed in <= 20 ms.
set -euo pipefail
"${BENCH_BUILD:?}/bench/quillmar_bench_parse" "$@"
