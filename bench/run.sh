#!/usr/bin/env bash
# Builds the Release benchmarks and prints every figure with its target.
# Each bench/parts/*.sh is one group of measurements; they run in name order.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BENCH_BUILD=${BENCH_BUILD:-build-bench}
cmake -S . -B "$BENCH_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUILLMAR_BUILD_TESTS=OFF -DQUILLMAR_BUILD_BENCH=ON >/dev/null
cmake --build "$BENCH_BUILD" -j "$(nproc)"
export BENCH_BUILD
for part in bench/parts/*.sh; do
    [ -e "$part" ] || continue
    echo "== $(basename "$part" .sh)"
    bash "$part"
done
