#!/usr/bin/env bash
# Builds the fuzz target of reply collection and judging with clang and libFuzzer (under
# AddressSanitizer and UndefinedBehaviorSanitizer) into build-fuzz/, then runs it from the seed
# corpus in tests/fuzz/corpus for the given number of seconds (default 30). A finding fails the run
# and leaves its input in build-fuzz/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
"$root/tools/setup.sh"

install() {
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "$@"
}
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

installed clang || install clang
# libFuzzer of the same version as the default clang.
version="$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)"
installed "libfuzzer-$version-dev" || install "libfuzzer-$version-dev"

build="$root/build-fuzz"
cmake -S "$root" -B "$build" -DTERVAK_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target fuzz_reply

# New inputs go to the build folder; the seeds in the tree are only read.
mkdir -p "$build/corpus"
"$build/tests/fuzz/fuzz_reply" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/" \
    "$build/corpus" "$root/tests/fuzz/corpus"
