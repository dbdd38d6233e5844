#!/usr/bin/env bash
# Following a pod's log at 200 lines per second for 60 s (the 10,000-line buffer fills after
# about 45 s): the longest GUI-thread stall (target <= 16 ms) and RSS from a full buffer to the
# end (target: flat), then the same in the fields view. FOLLOW_SECONDS shortens the run (the RSS
# figure then needs >= 50 s).
set -euo pipefail
cd "$(dirname "$0")/../.."
BENCH_BUILD=${BENCH_BUILD:-build-bench}
"$BENCH_BUILD/bench/quillmar_bench_follow" --seconds "${FOLLOW_SECONDS:-60}" 2>/dev/null | grep "follow:"
# The same in the fields view: arriving records become their fields on the way in.
"$BENCH_BUILD/bench/quillmar_bench_follow" --seconds "${FOLLOW_SECONDS:-60}" --fields 2>/dev/null |
    grep "follow:" | sed 's/^follow:/follow (fields view):/'
