#!/usr/bin/env bash
# A short, deterministic fuzz run of one libFuzzer binary, for the test suite:
#   short_run.sh FUZZER CORPUS RUNS WORKDIR
# Runs every input of CORPUS, then RUNS inputs made by mutation from seed 1: the same build
# makes the same inputs on every machine and every day, so a run fails or passes for the code,
# not for luck. The corpus is only read (new inputs go to WORKDIR/scratch, emptied first);
# a finding is kept in WORKDIR/findings/ and fails the run. The long runs are run.sh's.
set -euo pipefail

if [ $# -ne 4 ]; then
    echo "usage: $0 FUZZER CORPUS RUNS WORKDIR" >&2
    exit 2
fi
fuzzer=$1
corpus=$2
runs=$3
work=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ ! -x "$fuzzer" ]; then
    echo "no fuzzer at $fuzzer: build the target quillmar_fuzz_libfuzzer first" >&2
    exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# Which paths an input takes also hangs on where memory lies (pointer hashes and order) and on Qt's
# random hash seed, and libFuzzer keeps or drops inputs by the paths taken: both are fixed, so
# seed 1 makes the same inputs on every run (address randomisation only where the system lets
# a process turn it off).
export QT_HASH_SEED=0
fixed=()
if setarch -R true 2>/dev/null; then
    fixed=(setarch -R)
fi

rm -rf "$work/scratch" "$work/findings"
mkdir -p "$work/scratch" "$work/findings"
log=$work/fuzz.log

# libFuzzer counts the corpus' inputs among its runs.
seeds=$(find "$corpus" -type f | wc -l)
if [ "$seeds" -eq 0 ]; then
    echo "empty corpus: $corpus" >&2
    exit 1
fi
total=$((seeds + runs))

start=$(date +%s%N)
# -reload=0: the scratch directory is never read back in the middle of a run (it is on a timer).
# -timeout is generous: only a hang fails, not a loaded machine.
if "${fixed[@]}" "$fuzzer" -seed=1 -runs="$total" -reload=0 -max_len=16384 -timeout=60 \
    -rss_limit_mb=2048 -artifact_prefix="$work/findings/" -print_final_stats=1 \
    "$work/scratch" "$corpus" >"$log" 2>&1; then
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    tenths=$((($(date +%s%N) - start) / 100000000))
    echo "$(basename "$fuzzer"): $executed inputs ($seeds from the corpus) in" \
        "$((tenths / 10)).$((tenths % 10)) s, no finding"
    exit 0
fi

tail -n 60 "$log"
echo
grep -E 'invariant broken|ERROR: |SUMMARY: ' "$log" | head -n 5 || true
echo "finding(s) in $work/findings/ (full log: $log):"
ls "$work/findings"
echo "replay one: $fuzzer <file>; once fixed, move it into $corpus"
exit 1
