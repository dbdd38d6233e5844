#!/usr/bin/env bash
# The pod filter over 20,000 pods: one keystroke (typing and deleting, with and without a phase).
# Target: <= 10 ms per keystroke.
set -euo pipefail
"${BENCH_BUILD:?}/bench/quillmar_bench_filter" "$@"
