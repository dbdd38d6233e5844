#!/usr/bin/env bash
# The terminal in a window: an output flood of 20 MB of plain text and of 5 MB of ANSI-coloured
# text (MB/s parsed and drawn, target >= 20 MB/s; the longest GUI-thread stall, target <= 16 ms;
# RSS at the end, bounded by the 10,000-line scrollback), the parse alone beside libvterm's own
# screen (the old path), and keystroke to echo through kubectl exec against the demo cluster
# (TERMINAL_KEYS keys, 200 by default: median and worst).
set -euo pipefail
cd "$(dirname "$0")/../.."
BENCH_BUILD=${BENCH_BUILD:-build-bench}
exe="$BENCH_BUILD/bench/quillmar_bench_terminal"
# Each flood in a process of its own: its RSS is the terminal's alone.
"$exe" --mode flood 2>/dev/null | grep "terminal:"
"$exe" --mode flood --ansi 2>/dev/null | grep "terminal:"
"$exe" --mode parse 2>/dev/null | grep "terminal:"
if command -v kubectl >/dev/null; then
    "$exe" --mode echo --keys "${TERMINAL_KEYS:-200}" 2>/dev/null | grep "terminal:"
else
    echo "kubectl not found: keystroke to echo skipped"
fi
