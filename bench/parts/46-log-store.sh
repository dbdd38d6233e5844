#!/usr/bin/env bash
# The store of log lines over 1,000,000 lines shaped like the demo cluster's log-archive-0
# (some 150 MB), each figure beside the same work on the one string the viewer holds today:
# taking the bytes in, RSS (target: <= 1.5x the log), a level filter change and a find
# keystroke (targets: <= 100 ms), the timeline; following 2,000 lines/s into a 100,000-line
# ring (target: each batch well inside a 16 ms frame, RSS flat once full).
set -euo pipefail
"${BENCH_BUILD:?}/bench/quillmar_bench_log_store" "$@"
