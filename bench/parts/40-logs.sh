#!/usr/bin/env bash
# The log viewer on 1,000 realistic lines.
# Targets: filter + highlight <= 5 ms; a chip toggle re-renders the log area within one 16 ms
# frame (rows rebuilt, the lines in view laid out and drawn; a 1,000-line checkpoint takes the same path);
# a find keystroke (search + match backgrounds) <= 5 ms.
set -euo pipefail
"${BENCH_BUILD:?}/bench/quillmar_bench_logs" --benchmark_min_time=0.3 "$@"
