#!/usr/bin/env bash
# The log's history at size in the application, with the real kubectl against the demo cluster:
# the whole log of monitoring/log-archive-0 (1,000,000 lines, ~140 MB) chosen in the Range menu
# (first lines drawn <= 1 s after kubectl starts sending; loaded in <= 2x the time kubectl alone
# takes to print it to /dev/null, measured in the same run; peak RSS <= 1.5x the log's size; no
# GUI-thread stall > 50 ms; and how many lines were loaded), then a level chip, grep and find
# keystrokes over what is loaded (<= 100 ms to the result on screen, no stall > 16 ms), then
# following monitoring/log-flood-0 at RANGE_RATE lines a second (default 2,000) for
# RANGE_FOLLOW_SECONDS (default 60): stall <= 16 ms, flat RSS; in a process of its own, so that
# what the whole log left behind is not in its RSS. The follow runs again keeping RANGE_RING
# lines (default 100,000) for 90 s, the RSS then read once they are full.
set -euo pipefail
cd "$(dirname "$0")/../.."
BENCH_BUILD=${BENCH_BUILD:-build-bench}
if ! command -v kubectl >/dev/null; then
    echo "kubectl not found: skipped (scripts/install-deps.sh installs it)"
    exit 0
fi
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
exe="$BENCH_BUILD/bench/quillmar_bench_range"
rate=${RANGE_RATE:-2000}
"$exe" --no-follow 2>/dev/null | grep "range:" || true
"$exe" --follow-only --rate "$rate" --follow-seconds "${RANGE_FOLLOW_SECONDS:-60}" 2>/dev/null |
    grep "range: follow" || true
"$exe" --follow-only --rate "$rate" --follow-seconds 90 --follow-cap "${RANGE_RING:-100000}" \
    2>/dev/null | grep "range: follow" || true
