#!/usr/bin/env bash
# Pod usage for 50,000 pods (QUILLMAR_METRICS_PODS changes it) with the real kubectl against the
# demo cluster: one request per refresh, the parse off the GUI thread, the merge into the rows and
# the longest GUI-thread stall (target <= 16 ms), the RSS growth (target <= 20 MB).
set -euo pipefail
cd "$(dirname "$0")/../.."
BENCH_BUILD=${BENCH_BUILD:-build-bench}
if ! command -v kubectl >/dev/null; then
    echo "kubectl not found: skipped (scripts/install-deps.sh installs it)"
    exit 0
fi
"$BENCH_BUILD/bench/quillmar_bench_metrics" --pods "${QUILLMAR_METRICS_PODS:-50000}" 2>/dev/null |
    grep "metrics:"
