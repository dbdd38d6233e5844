#!/usr/bin/env bash
# Logs hostile by size, each case in a fresh process over a stand-in kubectl that ignores
# --limit-bytes: a fetched log with one line of 1, 10 and 100 MB (time until drawn, the longest
# GUI-thread stall, a chip press and a find keystroke over it, RSS), a followed 5 MB line (a
# followed line may have 8 MB), and a followed stream that never writes a line break (RSS each
# second). The fetched and followed long lines run with wrap on and with wrap off. Target: no
# stall > 50 ms, memory bounded. LONG_LINES_DEADLINE (default 30 s) is how
# long a case may keep the GUI thread.
set -euo pipefail
cd "$(dirname "$0")/../.."
BENCH_BUILD=${BENCH_BUILD:-build-bench}
bench="$BENCH_BUILD/bench/quillmar_bench_long_lines"
deadline=${LONG_LINES_DEADLINE:-30}
shown='^(fetch|chip|find|follow|stream|no-newline)( \(wrap o(n|ff)\))?:'
for wrap in "" --no-wrap; do
    for mb in 1 10 100; do
        "$bench" --line-mb "$mb" $wrap --deadline "$deadline" 2>/dev/null | grep -E "$shown" || true
    done
    "$bench" --stream-mb 5 $wrap --deadline "$deadline" 2>/dev/null | grep -E "$shown" || true
done
"$bench" --no-newline 10 --deadline "$deadline" 2>/dev/null | grep -E "$shown" || true
