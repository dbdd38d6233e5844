#!/usr/bin/env bash
# A pod of 50 containers (MANIFEST_CONTAINERS changes it) in the YAML view: kubectl's answer to
# the rows drawn (target <= 100 ms) and the longest GUI-thread stall on the way.
set -euo pipefail
cd "$(dirname "$0")/../.."
BENCH_BUILD=${BENCH_BUILD:-build-bench}
"$BENCH_BUILD/bench/quillmar_bench_manifest" --containers "${MANIFEST_CONTAINERS:-50}" \
    2>/dev/null | grep "manifest:"
