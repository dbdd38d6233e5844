#!/usr/bin/env bash
# Fuzzes every target (or the ones named after the time) for SECONDS each, default 60:
#   tests/fuzz/run.sh [SECONDS] [TARGET...]
# Builds the libFuzzer binaries with clang in build-fuzz/ (FUZZ_BUILD_DIR), runs each target from
# its corpus, then merges into tests/fuzz/corpus/<target>/ only the new inputs that add coverage
# (-merge=1), so the corpus stays small. Crashing, leaking, hanging or memory-hungry inputs are
# written to tests/fuzz/crashers/<target>/ (not replayed by ctest): fix the fault, then move the
# input into the corpus. Fuzzing goes on after a finding; the exit status is 1 when any was made.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(config pods namespaces events log_filter http_request protobuf)
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

status=0
for target in "${targets[@]}"; do
    corpus=$here/corpus/$target
    crashers=$here/crashers/$target
    scratch=$build/scratch/$target
    log=$build/logs/$target.log
    rm -rf "$scratch"
    mkdir -p "$corpus" "$crashers" "$scratch" "$(dirname "$log")"
    before=$(find "$crashers" -type f | wc -l)

    echo "== $target: ${seconds}s (log: $log)"
    # One worker process at a time (-fork=1), so that a finding is kept and fuzzing goes on.
    "$build/fuzz_$target" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
        -artifact_prefix="$crashers/" -print_final_stats=1 \
        "$scratch" "$corpus" >"$log" 2>&1 || true
    grep -E '^#[0-9]+: cov:' "$log" | tail -n 1 || true

    "$build/fuzz_$target" -merge=1 "$corpus" "$scratch" >>"$log" 2>&1
    grep -E 'MERGE-OUTER: [0-9]+ new files' "$log" | tail -n 1 || true

    after=$(find "$crashers" -type f | wc -l)
    if [ "$after" -gt "$before" ]; then
        echo "   $((after - before)) new finding(s) in $crashers"
        status=1
    fi
    rmdir --ignore-fail-on-non-empty "$crashers"
done
exit $status
