#!/usr/bin/env bash
# Runs every fuzz target of a build in two modes for SECONDS seconds each,
# JOBS at a time, then prints per target and mode its executions, coverage,
# slow inputs and result. Exits 0 when nothing was found; otherwise 1,
# naming each failed run's log and the input that shows the failure (a
# crash, leak, hang or sanitizer report).
#
#   fuzz/run.sh BUILD_DIR [SECONDS] [JOBS]
#
# The modes: "small", inputs up to 4 KiB (libFuzzer's own default), for the
# parsers' logic; "large", inputs up to 1 MiB with
# every input slower than SLOW_SECONDS (default 5) reported, so that faults
# of size and time (a parse that grows with the square of its input, memory
# past the 2 GiB limit) show too. New inputs go to
# BUILD_DIR/fuzz/work/NAME and work-large/NAME (the committed seeds in
# fuzz/corpus/NAME are only read); reproducers and slow inputs to
# BUILD_DIR/fuzz/found/NAME/MODE.
set -u
build=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS] [JOBS]}
seconds=${2:-60}
slow=${SLOW_SECONDS:-5}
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
modes=(small large)
echo "fuzz: ${#targets[@]} targets in ${#modes[@]} modes, ${seconds} s each, $jobs at a time"

# Seeds of about 1 MiB for the large mode: a few of the target's seeds,
# each repeated to that size (mutations alone grow an input slowly).
large_seeds() {
    local name=$1 dir=$out/large/$1 i=0
    mkdir -p "$dir"
    for seed in "$src/corpus/$name"/*; do
        [ -s "$seed" ] || continue
        [ $i -ge 4 ] && break
        local grown=$dir/$(basename "$seed")
        cp "$seed" "$grown"
        while [ "$(stat -c %s "$grown")" -lt 1048576 ]; do
            cat "$grown" "$grown" >"$grown.next" && mv "$grown.next" "$grown"
        done
        truncate -s 1048576 "$grown"
        i=$((i + 1))
    done
    echo "$dir"
}

run_one() {
    local name=$1 mode=$2
    local work=$out/work/$name found=$out/found/$name/$mode log=$out/logs/$name.$mode.log
    # The large mode keeps its inputs apart, so that the small one stays small.
    [ "$mode" = large ] && work=$out/work-large/$name
    mkdir -p "$work" "$found"
    local inputs=("$work" "$src/corpus/$name")
    [ -d "$src/regressions/$name" ] && inputs+=("$src/regressions/$name")
    # -timeout: one input running that long is a hang. A megabyte of input
    # may take a target linear in its input several seconds under the
    # sanitizers and coverage (the keyboard path: 12 s for 512 Ki bytes
    # through interrupt 9), so the large mode allows 120 s and reports
    # every input above SLOW_SECONDS instead.
    local extra=(-timeout=30 -max_len=4096)
    if [ "$mode" = large ]; then
        extra=(-max_len=1048576 -len_control=0 -report_slow_units="$slow" -timeout=120)
        inputs+=("$(large_seeds "$name")")
    fi
    local start=$SECONDS
    # The outer timeout covers a target that stops answering altogether.
    timeout --kill-after=30 $((seconds + 300)) "$build/bin/fuzz/fuzz_$name" \
        -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
        "${extra[@]}" -artifact_prefix="$found/" "${inputs[@]}" >"$log" 2>&1
    local rc=$?
    echo "$rc $((SECONDS - start))" >"$out/logs/$name.$mode.result"
}

for mode in "${modes[@]}"; do
    for name in "${targets[@]}"; do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
        run_one "$name" "$mode" &
    done
done
wait

status=0
printf '%-12s %-6s %12s %8s %6s %8s %5s %7s  %s\n' target mode executions exec/s cov lim slow time result
for mode in "${modes[@]}"; do
    for name in "${targets[@]}"; do
        log=$out/logs/$name.$mode.log
        read -r rc took <"$out/logs/$name.$mode.result"
        execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
        cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
        maxlen=$(grep -o 'lim: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
        slow_units=$(find "$out/found/$name/$mode" -name 'slow-unit-*' 2>/dev/null | wc -l)
        if [ "$rc" -eq 0 ]; then
            result=ok
        else
            status=1
            repro=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
            result="FAILED (status $rc), log $log${repro:+, reproducer $repro}"
        fi
        if [ "$slow_units" -gt 0 ]; then
            result="$result; slowest input $(sed -n 's/^Slowest unit: \([0-9]*\) s.*/\1/p' "$log" | tail -1) s, in $out/found/$name/$mode"
        fi
        printf '%-12s %-6s %12s %8s %6s %8s %5s %6ss  %s\n' "$name" "$mode" "${execs:-?}" \
            "${rate:-?}" "${cov:-?}" "${maxlen:-?}" "$slow_units" "$took" "$result"
    done
done
exit $status
