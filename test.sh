#!/usr/bin/env bash
# Installs what is missing, builds, then runs the whole suite through ctest: the release
# build, the engine tests again under AddressSanitizer+UBSan and ThreadSanitizer, and a
# bounded fuzzing run of the stored-data parsers (clang's libFuzzer).
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

qx41_install_packages
qx41_build

run_ctest() {
    local dir="$1"; shift
    # The suite's own tests point HOME at temporary folders; GUI tests need a display, large
    # enough for the editor at twice its size.
    xvfb-run -a -s "-screen 0 2560x1600x24" ctest --test-dir "$dir" --output-on-failure -j "$QX41_JOBS" "$@"
}

run_ctest "$QX41_BUILD"

for sanitizer in address,undefined thread; do
    dir="$QX41_ROOT/build/sanitize-${sanitizer%%,*}"
    # -O1 keeps the instrumented JUCE sources quick to compile.
    cmake -S "$QX41_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
        -DQX41_ENGINE_ONLY=ON -DQX41_SANITIZE="$sanitizer" >/dev/null
    cmake --build "$dir" --parallel "$QX41_JOBS" --target qx41_unit_tests
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        run_ctest "$dir" -L engine
done

fuzz_dir="$QX41_ROOT/build/fuzz"
cmake -S "$QX41_ROOT" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DQX41_FUZZ=ON -DQX41_ENGINE_ONLY=ON -DQX41_FUZZ_SECONDS=30 \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQX41_SANITIZE=address,undefined >/dev/null
cmake --build "$fuzz_dir" --parallel "$QX41_JOBS" --target qx41_fuzzers
ctest --test-dir "$fuzz_dir" -L fuzz -j4 --output-on-failure
