#!/usr/bin/env bash
# The log timeline over 10,000 shown lines (timestamps, levels, buckets), in either order.
# Target: <= 5 ms.
set -euo pipefail
"${BENCH_BUILD:?}/bench/quillmar_bench_timeline" "$@"
