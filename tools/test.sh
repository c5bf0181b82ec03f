#!/usr/bin/env bash
# Builds and runs every test, without a display.
# --sanitizers: then the whole suite again built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), and the tests that run a worker thread built with ThreadSanitizer (build-tsan/).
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
ctest --test-dir "$root/build" --output-on-failure -j 4
$sanitizers || exit 0

supp="$root/tools/sanitizers"
# Workers, the simulated device's thread and the windows that run a worker against it.
thread_tests=(tst_modbus_rtu tst_prod_thread tst_prod_tervak tst_real_zolt tst_zolt_opening tst_zolt_connection
              tst_real_dvk tst_dvk_opening tst_dvk_panel)

# sanitized_run NAME SANITIZERS [TEST...]: configures build-NAME, builds the named tests (every test
# when none is named) and runs them.
sanitized_run() {
    local dir="$root/build-$1" sanitize="$2"
    shift 2
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERVAK_SANITIZE="$sanitize" >/dev/null
    local tests=("$@")
    ((${#tests[@]})) || mapfile -t tests < <(ctest --test-dir "$dir" -N | sed -n 's/^ *Test *#[0-9]*: //p')
    cmake --build "$dir" -j "$(nproc)" --target "${tests[@]}"
    local pattern
    pattern="^($(IFS='|'; echo "${tests[*]}"))\$"
    ctest --test-dir "$dir" --output-on-failure -j 4 -R "$pattern"
}

echo "== AddressSanitizer and UndefinedBehaviorSanitizer: every test"
ASAN_OPTIONS="detect_leaks=1" \
LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    sanitized_run asan address,undefined

echo "== ThreadSanitizer: the tests that run a worker thread"
TSAN_OPTIONS="suppressions=$supp/tsan.supp:second_deadlock_stack=1" \
    sanitized_run tsan thread "${thread_tests[@]}"
