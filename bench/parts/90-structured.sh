#!/usr/bin/env bash
# Structured log lines: 1,000 JSON lines read into fields (target: <= 5 ms), 1,000 logfmt lines,
# and the merge of 50 pods' logs by time.
set -euo pipefail
"${BENCH_BUILD:?}/bench/quillmar_bench_structured" "$@"
