#!/usr/bin/env bash
# A pod with 1,000,000 events (EVENTS_COUNT changes it): the longest GUI-thread stall while they
# load (target <= 50 ms), the time until they show and the peak RSS of the process.
set -euo pipefail
cd "$(dirname "$0")/../.."
BENCH_BUILD=${BENCH_BUILD:-build-bench}
"$BENCH_BUILD/bench/quillmar_bench_events" --events "${EVENTS_COUNT:-1000000}" 2>/dev/null |
    grep "events:"
