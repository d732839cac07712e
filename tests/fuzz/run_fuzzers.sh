#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build for a bounded time each.
#
#   tests/fuzz/run_fuzzers.sh [--time SECONDS] BUILD_DIR [TARGET...]
#
# Every target starts from a copy of its seed corpus in a temporary folder (the repository
# is never written), with its own temporary HOME. Exits non-zero when any target crashes,
# hangs, runs out of memory or prints a sanitizer report; the reproducer and the log are
# then copied to BUILD_DIR/fuzz-failures/TARGET/.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
all_targets=(fuzz_host_state fuzz_preset_xml fuzz_pattern_xml fuzz_settings_xml)
seconds=30

usage() {
    echo "usage: $0 [--time SECONDS] BUILD_DIR [TARGET...]" >&2
    echo "targets: ${all_targets[*]}" >&2
    exit 2
}

while [ $# -gt 0 ]; do
    case "$1" in
        --time) [ $# -ge 2 ] || usage; seconds="$2"; shift 2 ;;
        --time=*) seconds="${1#--time=}"; shift ;;
        -h|--help) usage ;;
        --) shift; break ;;
        -*) usage ;;
        *) break ;;
    esac
done

[ $# -ge 1 ] || usage
build="$(cd "$1" 2>/dev/null && pwd)" || { echo "no build folder: $1" >&2; exit 2; }
shift
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -gt 0 ] || { echo "--time wants a positive number of seconds" >&2; exit 2; }

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

work="$(mktemp -d "${TMPDIR:-/tmp}/qx41-fuzz-run-XXXXXX")"
trap 'rm -rf "$work"' EXIT

status=0

# Leaks stay on: the processor and the JUCE runtime are kept in globals on purpose and are
# not reported; anything lost per input is.
asan_options="detect_leaks=1:allocator_may_return_null=1:symbolize=1:${ASAN_OPTIONS:-}"
ubsan_options="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

for target in "${targets[@]}"; do
    exe="$build/tests/fuzz/$target"
    seeds="$here/corpus/$target"

    if [ ! -x "$exe" ]; then
        echo "FAIL $target: $exe is not built (cmake --build $build --target qx41_fuzzers)" >&2
        status=1
        continue
    fi

    run="$work/$target"
    mkdir -p "$run/corpus" "$run/artifacts" "$run/tmp" "$run/replay"
    [ -d "$seeds" ] && cp "$seeds"/* "$run/corpus/" 2>/dev/null
    keep="$build/fuzz-failures/$target"
    rm -rf "$keep"
    echo "== $target: ${seconds}s, $(ls "$run/corpus" | wc -l) seed inputs"

    # Inputs that once crashed or hung the target must not do so again; each is run on its
    # own so that the report names every one that still fails.
    still_failing=()
    replayed=0
    for input in "$here/crashes/$target"/*; do
        [ -f "$input" ] || continue
        replayed=$((replayed + 1))
        name="$(basename "$input")"
        if ! (cd "$run/replay" && TMPDIR="$run/tmp" ASAN_OPTIONS="$asan_options" UBSAN_OPTIONS="$ubsan_options" \
                  "$exe" -timeout=10 -rss_limit_mb=4096 "$input") >"$run/replay-$name.log" 2>&1; then
            still_failing+=("$name")
            mkdir -p "$keep"
            cp "$run/replay-$name.log" "$keep/"
        fi
    done
    if [ ${#still_failing[@]} -gt 0 ]; then
        status=1
        echo "FAIL $target: known inputs still fail (tests/fuzz/crashes/$target, logs in $keep):" >&2
        for name in "${still_failing[@]}"; do
            what="$(grep -m1 -oE "SUMMARY: [A-Za-z]+: [a-z-]+( [^ ]+)?" "$keep/replay-$name.log")"
            echo "   $name: ${what:-failed}" >&2
        done
    elif [ $replayed -gt 0 ]; then
        echo "   $replayed known inputs replayed: no crash, no hang"
    fi

    log="$run/fuzz.log"

    (
        cd "$run" &&
        TMPDIR="$run/tmp" ASAN_OPTIONS="$asan_options" UBSAN_OPTIONS="$ubsan_options" \
        "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=16384 \
               -dict="$here/qx41.dict" -artifact_prefix="$run/artifacts/" -print_final_stats=1 \
               "$run/corpus"
    ) >"$log" 2>&1
    rc=$?

    failed=0
    [ $rc -ne 0 ] && failed=1
    grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:|==QX41 FUZZ==|SUMMARY: " "$log" && failed=1
    [ -n "$(ls -A "$run/artifacts")" ] && failed=1

    execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
    cov="$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[^ ]+' "$log" | tail -1)"
    echo "   ${execs:-?} runs, ${rate:-?} exec/s, ${cov:-no coverage line}, exit $rc"

    if [ $failed -ne 0 ]; then
        status=1
        mkdir -p "$keep"
        cp "$log" "$keep/"
        cp "$run/artifacts/"* "$keep/" 2>/dev/null
        echo "FAIL $target (log and reproducer in $keep):" >&2
        grep -nE "ERROR:|runtime error:|==QX41 FUZZ==|SUMMARY:|Test unit written" "$log" | head -20 >&2
        tail -n 60 "$log" >&2
    fi
done

exit $status
