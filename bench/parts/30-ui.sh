#!/usr/bin/env bash
# The application itself, offscreen: start to first frame of the home screen (kubectl answering
# at once), peak RSS with the demo cluster shown, and 20,000 pods (GUI stalls, rows built).
set -euo pipefail
cd "$(dirname "$0")/../.."
BENCH_BUILD=${BENCH_BUILD:-build-bench}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
exe="$BENCH_BUILD/bench/quillmar_bench_ui"
# Start-up varies with the disk cache: five separate processes.
for _ in 1 2 3 4 5; do
    line=$("$exe" --mode start 2>/dev/null | grep "first home frame" || true)
    echo "  $line"
done
if command -v kubectl >/dev/null; then
    "$exe" --mode rss 2>/dev/null | grep "ui:" || true
else
    echo "kubectl not found: peak RSS on the demo cluster skipped"
fi
"$exe" --mode pods 20000 2>/dev/null | grep "ui:" || true
