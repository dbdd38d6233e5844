#!/usr/bin/env bash
# The application at scale, each in a fresh process with the real kubectl against the demo
# cluster: 20,000 pods (GUI-thread stall, RSS once shown, peak RSS beside kubectl's output), RSS
# over many refreshes of the plain demo cluster (QUILLMAR_SOAK_REFRESHES, default 1,000), and
# start to first frame with the RSS of the demo cluster shown, and the list kept live through churn
# (QUILLMAR_LIVE_PODS pods, default 50,000; QUILLMAR_LIVE_CHURN changes a second, default 200;
# QUILLMAR_LIVE_SECONDS, default 60).
set -euo pipefail
cd "$(dirname "$0")/../.."
BENCH_BUILD=${BENCH_BUILD:-build-bench}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
if ! command -v kubectl >/dev/null; then
    echo "kubectl not found: skipped (scripts/install-deps.sh installs it)"
    exit 0
fi
scale="$BENCH_BUILD/bench/quillmar_bench_scale"
ui="$BENCH_BUILD/bench/quillmar_bench_ui"
"$scale" --pods "${QUILLMAR_SCALE_PODS:-20000}" 2>/dev/null | grep "scale:" || true
"$scale" --pods "${QUILLMAR_LIVE_PODS:-50000}" --live "${QUILLMAR_LIVE_SECONDS:-60}" \
    --churn "${QUILLMAR_LIVE_CHURN:-200}" 2>/dev/null | grep "scale:" || true
"$scale" --soak "${QUILLMAR_SOAK_REFRESHES:-1000}" 2>/dev/null | grep "scale:" || true
"$ui" --mode start 2>/dev/null | grep "first home frame" || true
"$ui" --mode rss 2>/dev/null | grep "ui:" || true
