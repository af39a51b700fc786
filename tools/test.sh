#!/usr/bin/env bash
# Builds both targets (and the Linux one again with clang) and runs every
# test: natively on Linux, under Wine for the 32-bit DLL.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/tools/build.sh" "$@"

if command -v clang++ >/dev/null; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$root/build/linux-clang" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$root/build/linux-clang" -j "$jobs"
fi

source "$root/tools/wine-env.sh"

passed=0 failed=0 status=0
run_suite() {
    local name=$1 dir=$2 log
    log=$(mktemp)
    echo "== $name"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" | tee "$log" || status=1
    local summary
    summary=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" || true)
    if [[ "$summary" =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
        failed=$((failed + BASH_REMATCH[1]))
        passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
    else
        status=1
    fi
    rm -f "$log"
}

run_suite "Linux (g++)" "$root/build/linux"
[[ -d "$root/build/linux-clang" ]] && run_suite "Linux (clang)" "$root/build/linux-clang"
run_suite "32-bit Windows (Wine)" "$root/build/windows"
wineserver --kill >/dev/null 2>&1 || true

echo
echo "total: $passed passed, $failed failed"
[[ $failed -eq 0 && $status -eq 0 ]]
