#!/usr/bin/env bash
# Builds and runs every test, without a display.
# --sanitizers: then the whole suite again built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), the tests that run a worker thread built with ThreadSanitizer (build-tsan/), and the
# fuzz target of reply collection for 30 seconds (build-fuzz/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sanitizers=false
case "${1:-}" in
    "") ;;
    --sanitizers) sanitizers=true ;;
    *) echo "usage: $0 [--sanitizers]" >&2; exit 2 ;;
esac

"$root/tools/build.sh"
export QT_QPA_PLATFORM=offscreen
if ! $sanitizers; then
    exec ctest --test-dir "$root/build" --output-on-failure -j 4
fi
supp="$root/tools/sanitizers"
# Workers, the simulated device's thread and the windows that run a worker against it.
thread_tests=(tst_modbus_rtu tst_prod_thread tst_prod_tervak tst_real_zolt tst_zolt_opening tst_zolt_connection
              tst_real_dvk tst_dvk_opening tst_dvk_panel tst_fault_matrix_prod_thread tst_fault_matrix_zolt
              tst_fault_matrix_dvk)

# configure NAME SANITIZERS: configures build-NAME.
configure() {
    cmake -S "$root" -B "$root/build-$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERVAK_SANITIZE="$2" >/dev/null
}
# run_tests NAME TEST...: runs the named tests of build-NAME.
run_tests() {
    local dir="$root/build-$1"
    shift
    ctest --test-dir "$dir" --output-on-failure -j 4 -R "^($(IFS='|'; echo "$*"))\$"
}

configure asan address,undefined
configure tsan thread
mapfile -t all_tests < <(ctest --test-dir "$root/build-asan" -N | sed -n 's/^ *Test *#[0-9]*: //p')

# Each checker's build goes on at a lower priority while the tests before it mostly wait on the
# line; every stage runs even when one before it failed, so that one run shows all findings.
failed=0
background_build() {
    nice -n 10 cmake --build "$root/build-$1" -j "$(nproc)" --target "${@:2}" >"$root/build-$1/build.log" 2>&1
}
finish_build() {
    wait "$1" && return
    cat "$root/build-$2/build.log"
    return 1
}
background_build asan "${all_tests[@]}" &
asan_build=$!
ctest --test-dir "$root/build" --output-on-failure -j 4 || failed=1

echo "== AddressSanitizer and UndefinedBehaviorSanitizer: every test"
finish_build $asan_build asan || failed=1
background_build tsan "${thread_tests[@]}" &
tsan_build=$!
ASAN_OPTIONS="detect_leaks=1" \
LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    run_tests asan "${all_tests[@]}" || failed=1

echo "== ThreadSanitizer: the tests that run a worker thread"
if finish_build $tsan_build tsan; then
    TSAN_OPTIONS="suppressions=$supp/tsan.supp:second_deadlock_stack=1" \
        run_tests tsan "${thread_tests[@]}" || failed=1
else
    failed=1
fi

echo "== Fuzzing reply collection and judging"
"$root/tools/fuzz.sh" 30 || failed=1
exit $failed
