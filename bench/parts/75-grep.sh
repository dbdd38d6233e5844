#!/usr/bin/env bash
# The log viewer's pattern row over 100,000 and 1,000,000 lines: one keystroke to its rows.
# Target: <= 100 ms per keystroke, no GUI-thread hold over 16 ms.
set -euo pipefail
"${BENCH_BUILD:?}/bench/quillmar_bench_grep" "$@"
