#!/usr/bin/env bash
# Builds both targets (and the Linux one again with clang) and runs every
# test: natively on Linux, under Wine for the 32-bit and the 64-bit DLL
# (one Wine prefix, a 64-bit one that runs both); then the Linux
# suite once more under AddressSanitizer with UndefinedBehaviorSanitizer
# (build/linux-asan) and under ThreadSanitizer (build/linux-tsan); then the
# two fuzzers for a minute each (build/fuzz); last, the release script in a
# fresh clone (tests/package/check_fresh_clone_release.sh).
#
# What the build and the tests need is installed first when it is missing
# (tools/ensure-dependencies.sh). It ends with one line,
# `total: N passed, N failed, N skipped`, each fuzzer and the release counted
# as one test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/tools/ensure-dependencies.sh"
"$root/tools/build.sh" "$@"

if command -v clang++ >/dev/null; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$root/build/linux-clang" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$root/build/linux-clang" -j "$jobs"
fi

source "$root/tools/wine-env.sh"

passed=0 failed=0 skipped=0 status=0
run_suite() {
    local name=$1 dir=$2 log
    log=$(mktemp)
    echo "== $name"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" | tee "$log" || status=1
    local summary
    summary=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" || true)
    if [[ "$summary" =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
        # ctest counts a skipped test as passed; it lists each one, marked
        # (Skipped), under "The following tests did not run".
        local suite_failed=${BASH_REMATCH[1]} suite_total=${BASH_REMATCH[2]} suite_skipped
        suite_skipped=$(grep -cE '^\s*[0-9]+ - .* \(Skipped\)$' "$log" || true)
        failed=$((failed + suite_failed))
        skipped=$((skipped + suite_skipped))
        passed=$((passed + suite_total - suite_failed - suite_skipped))
    else
        status=1
    fi
    rm -f "$log"
}

run_suite "Linux (g++)" "$root/build/linux"
[[ -d "$root/build/linux-clang" ]] && run_suite "Linux (clang)" "$root/build/linux-clang"
run_suite "32-bit Windows (Wine)" "$root/build/windows"
run_suite "64-bit Windows (Wine)" "$root/build/windows-x64"
# Wine is stopped before the sanitizer builds. wineserver exits with 1 when
# no server is running any more, the usual case by now; whatever it says is
# shown.
wineserver --kill || true

# The whole Linux suite again under the sanitizers. A report of any kind
# fails the test that caused it: undefined behaviour aborts, LeakSanitizer
# checks at every program's exit, and ThreadSanitizer stops at its first race.
sanitized_suite() {
    local name=$1 dir=$2 sanitize=$3
    shift 3
    local compilers=()
    command -v clang++ >/dev/null && compilers=(CC=clang CXX=clang++)
    env "${compilers[@]}" cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
        -DTESSORA_SANITIZE="$sanitize" -DTESSORA_BUILD_BENCHMARKS=OFF "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    run_suite "$name" "$dir"
}
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
sanitized_suite "Linux (AddressSanitizer, UndefinedBehaviorSanitizer)" "$root/build/linux-asan" address,undefined "$@"
sanitized_suite "Linux (ThreadSanitizer)" "$root/build/linux-tsan" thread "$@"

# Both fuzzers for a bounded time each: TESSORA_FUZZ_SECONDS, 60 by default,
# 0 to leave them out. tools/fuzz.sh alone runs them for longer.
fuzz_seconds=${TESSORA_FUZZ_SECONDS:-60}
if [[ $fuzz_seconds -gt 0 ]]; then
    echo "== Fuzzers ($fuzz_seconds s each)"
    log=$(mktemp)
    "$root/tools/fuzz.sh" "$fuzz_seconds" | tee "$log" || status=1
    # tools/fuzz.sh ends with a line per fuzzer, "NAME: Done N runs in S
    # second(s)" or "NAME: FAILED, see ...".
    fuzz_passed=$(grep -cE '^[a-z_]+_fuzzer: Done [0-9]+ runs' "$log" || true)
    fuzz_failed=$(grep -cE '^[a-z_]+_fuzzer: ' "$log" || true)
    fuzz_failed=$((fuzz_failed - fuzz_passed))
    # A build that failed before any fuzzer ran leaves no such line.
    [[ $((fuzz_passed + fuzz_failed)) -gt 0 ]] || fuzz_failed=1
    passed=$((passed + fuzz_passed))
    failed=$((failed + fuzz_failed))
    rm -f "$log"
else
    echo "== Fuzzers left out (TESSORA_FUZZ_SECONDS=0)"
fi

# The release as a new user makes it: tools/package.sh in a fresh clone of
# this checkout's last commit, in a folder whose name holds a space, counted
# as one test. TESSORA_RELEASE_TEST=0 leaves it out.
if [[ ${TESSORA_RELEASE_TEST:-1} == 0 ]]; then
    echo "== Release from a fresh clone left out (TESSORA_RELEASE_TEST=0)"
elif ! git -C "$root" rev-parse --verify --quiet HEAD >/dev/null 2>&1; then
    echo "== Release from a fresh clone skipped: $root is not a Git checkout with a commit"
    skipped=$((skipped + 1))
else
    echo "== Release from a fresh clone"
    if bash "$root/tests/package/check_fresh_clone_release.sh" "$root" "$root/build/fresh-clone-release"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
fi

echo
echo "total: $passed passed, $failed failed, $skipped skipped"
[[ $failed -eq 0 && $status -eq 0 ]]
