#!/usr/bin/env bash
# Runs every fuzz target of a build for SECONDS seconds each, JOBS at a time,
# then prints per target its executions, coverage and result. Exits 0 when
# nothing was found; otherwise 1, naming each failed target's log and the
# input that shows the failure (a crash, leak, hang or sanitizer report).
#
#   fuzz/run.sh BUILD_DIR [SECONDS] [JOBS]
#
# New inputs go to BUILD_DIR/fuzz/work/NAME (the committed seeds in
# fuzz/corpus/NAME are only read); reproducers to BUILD_DIR/fuzz/found/NAME.
set -u
build=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS] [JOBS]}
seconds=${2:-60}
cores=$(nproc 2>/dev/null || echo 2)
jobs=${3:-$((cores < 8 ? cores : 8))}
src=$(cd "$(dirname "$0")" && pwd)
out=$build/fuzz
mkdir -p "$out/logs"

targets=()
for bin in "$build"/bin/fuzz/fuzz_*; do
    [ -x "$bin" ] && targets+=("$(basename "$bin" | sed 's/^fuzz_//')")
done
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no targets in $build/bin/fuzz" >&2
    exit 2
fi
echo "fuzz: ${#targets[@]} targets, ${seconds} s each, $jobs at a time"

run_one() {
    local name=$1
    local work=$out/work/$name found=$out/found/$name log=$out/logs/$name.log
    mkdir -p "$work" "$found"
    local inputs=("$work" "$src/corpus/$name")
    [ -d "$src/regressions/$name" ] && inputs+=("$src/regressions/$name")
    local start=$SECONDS
    # -timeout: one input running that long is a hang; the outer timeout
    # covers a target that stops answering altogether.
    timeout --kill-after=30 $((seconds + 300)) "$build/bin/fuzz/fuzz_$name" \
        -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$found/" "${inputs[@]}" >"$log" 2>&1
    local rc=$?
    echo "$rc $((SECONDS - start))" >"$out/logs/$name.result"
}

for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    run_one "$name" &
done
wait

status=0
printf '%-12s %12s %8s %8s %7s  %s\n' target executions exec/s cov time result
for name in "${targets[@]}"; do
    log=$out/logs/$name.log
    read -r rc took <"$out/logs/$name.result"
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    if [ "$rc" -eq 0 ]; then
        result=ok
    else
        status=1
        repro=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
        result="FAILED (status $rc), log $log${repro:+, reproducer $repro}"
    fi
    printf '%-12s %12s %8s %8s %6ss  %s\n' "$name" "${execs:-?}" "${rate:-?}" "${cov:-?}" "$took" "$result"
done
exit $status
