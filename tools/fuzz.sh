#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz and runs each for a bounded time.
#
#   tools/fuzz.sh [SECONDS [LIBFUZZER OPTIONS...]]
#
# SECONDS per fuzzer, 60 by default. Each fuzzer works on its own corpus in
# build/fuzz/corpus/, seeded from fuzz/seeds.txt and kept between runs, so a
# long run carries on where the last one stopped. A crash leaves its input
# in build/fuzz/artifacts/ and makes the script exit non-zero; run the
# fuzzer on that file alone to reproduce it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
seconds=${1:-60}
shift || true
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [SECONDS [LIBFUZZER OPTIONS...]]" >&2
    exit 2
fi
for tool in cmake clang clang++; do
    if ! command -v "$tool" >/dev/null; then
        echo "missing: $tool; install the dependencies first: sudo $root/tools/install-dependencies.sh" >&2
        exit 1
    fi
done

fuzzers=(differential_fuzzer entry_point_fuzzer)
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSORA_BUILD_FUZZERS=ON -DTESSORA_BUILD_TESTS=OFF -DTESSORA_BUILD_EXAMPLES=OFF \
    -DTESSORA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${fuzzers[@]/#/tessora_}"

# Seeds keep fixed names, so rewriting them leaves what the fuzzers found.
write_seeds() {
    local corpus=$1 line count=0
    mkdir -p "$corpus"
    while IFS= read -r line || [[ -n $line ]]; do
        [[ -z $line || $line == \#* ]] && continue
        count=$((count + 1))
        printf '%b' "$line" >"$corpus/seed-$(printf '%03d' "$count")"
    done <"$root/fuzz/seeds.txt"
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
mkdir -p "$build/artifacts" "$build/logs"
status=0
summary=()
for fuzzer in "${fuzzers[@]}"; do
    corpus=$build/corpus/$fuzzer
    log=$build/logs/$fuzzer.log
    write_seeds "$corpus"
    echo "== $fuzzer: $seconds s, corpus $corpus"
    # Long enough for several blocks of the widest kernels.
    if "$build/bin/tessora_$fuzzer" -max_total_time="$seconds" -max_len=1024 -timeout=20 \
        -artifact_prefix="$build/artifacts/$fuzzer-" "$@" "$corpus" >"$log" 2>&1; then
        result=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -n 1 || true)
        [[ -n $result ]] || { result="no \"Done\" line; see $log"; status=1; }
    else
        tail -n 60 "$log"
        result="FAILED, see $log and $build/artifacts/"
        status=1
    fi
    echo "$result"
    summary+=("$fuzzer: $result")
done

echo
printf '%s\n' "${summary[@]}"
exit "$status"
