#!/usr/bin/env bash
# kubectl against the demo cluster with 5,000 generated pods: kubectl's own wall time for
# `get pods -o json` and the app-side cost of the same bytes, measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/../.."
BENCH_BUILD=${BENCH_BUILD:-build-bench}
if ! command -v kubectl >/dev/null; then
    echo "kubectl not found: skipped (scripts/install-deps.sh installs it)"
    exit 0
fi
"$BENCH_BUILD/bench/quillmar_bench_kubectl" --pods 5000 --runs 5
