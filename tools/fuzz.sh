#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz and runs each for a bounded time.
#
#   tools/fuzz.sh [SECONDS [LIBFUZZER OPTIONS...]]
#
# SECONDS per fuzzer, 60 by default. Each fuzzer works on its own corpus in
# build/fuzz/corpus/, seeded from fuzz/seeds.txt and a few long inputs made
# here, and kept between runs, so a long run carries on where the last one
# stopped. Inputs go up to 16 KiB from the first second (-max_len,
# -len_control=0); options given after SECONDS come later and win. A crash
# leaves its input in build/fuzz/artifacts/ and makes the script exit
# non-zero; run the fuzzer on that file alone to reproduce it.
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

# Over 200 rounds of the widest kernel loop (80 bytes a round, Base32
# encoding in AVX2), and arguments across several pages.
max_len=16384

# A pseudo-random long seed, the same on every run: LENGTH bytes of 1..255,
# or of SYMBOLS with "=" as every EVERY-th character (0: none) and a line
# break after every LINE characters (0: none). No zero byte, so that the
# entry point fuzzer takes it all as the host's string.
long_seed() {
    local file=$1 length=$2 symbols=$3 every=$4 line=$5 state=$6 i value hex text=''
    for ((i = 1; i <= length; i++)); do
        state=$(((state * 1103515245 + 12345) & 0x7fffffff))
        value=$((state >> 8))
        if [[ -z $symbols ]]; then
            printf -v hex '\\x%02x' $((value % 255 + 1))
            text+=$hex
        elif ((every != 0 && i % every == 0)); then
            text+='='
        else
            text+=${symbols:value % ${#symbols}:1}
        fi
        if ((line != 0 && i % line == 0)); then text+='\r\n'; fi
    done
    printf '%b' "$text" >"$file"
}

base64_symbols=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/
base64url_symbols=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_
base32_symbols=ABCDEFGHIJKLMNOPQRSTUVWXYZ234567

# Seeds keep fixed names, so rewriting them leaves what the fuzzers found.
write_seeds() {
    local corpus=$1 line count=0
    mkdir -p "$corpus"
    while IFS= read -r line || [[ -n $line ]]; do
        [[ -z $line || $line == \#* ]] && continue
        count=$((count + 1))
        printf '%b' "$line" >"$corpus/seed-$(printf '%03d' "$count")"
    done <"$root/fuzz/seeds.txt"
    # Past the first few kilobytes from the first run on. Lengths off the
    # kernels' strides, so that every loop ends with a tail.
    long_seed "$corpus/seed-long-bytes-3079" 3079 '' 0 0 1
    long_seed "$corpus/seed-long-bytes-9209" 9209 '' 0 0 2
    long_seed "$corpus/seed-long-base64-6151" 6151 "$base64_symbols" 0 0 3
    long_seed "$corpus/seed-long-base64-mime-5003" 5003 "$base64_symbols" 1201 76 4
    long_seed "$corpus/seed-long-base64url-4099" 4099 "$base64url_symbols" 0 0 5
    long_seed "$corpus/seed-long-base32-8197" 8197 "$base32_symbols" 997 0 6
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
    # -len_control=0 lets mutations reach max_len at once; left on, libFuzzer
    # keeps them near the longest input so far and lifts that limit slowly,
    # so a one-minute run hardly gets past its seeds' lengths.
    if "$build/bin/tessora_$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -len_control=0 -timeout=20 \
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
