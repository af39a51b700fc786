#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them, then prints the ratio table
# (bench/ratio_table.py):
#   tools/bench.sh              Linux, build/linux
#   tools/bench.sh --windows    the 32-bit DLL under Wine, build/windows
#   tools/bench.sh --all        both
# Further arguments go to the benchmark program, after the defaults
# (each benchmark 3 times for at least 0.05 s, the table showing the median;
# the 64 MiB ones once, see bench/bench_main.cpp), e.g.
# --benchmark_filter='/4096/' or --tessora_large_repetitions=3. The console
# output and the JSON land in build/<target>/bench/.
#
# For Windows, Google Benchmark is built from Debian's source package, which
# is downloaded into build/third_party/ the first time (this needs a deb-src
# entry for bookworm; the script adds one, as root, if apt has none).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

linux=0 windows=0
args=(--benchmark_min_time=0.05 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true)
for argument in "$@"; do
    case "$argument" in
        --windows) windows=1 ;;
        --linux) linux=1 ;;
        --all) linux=1 windows=1 ;;
        *) args+=("$argument") ;;
    esac
done
[[ $linux -eq 0 && $windows -eq 0 ]] && linux=1

failed() {
    tail -n 20 "$1" >&2
    echo "the benchmark program failed; its whole output is in $1" >&2
    exit 1
}

table() {
    python3 "$root/bench/ratio_table.py" "$1"
}

run_linux() {
    local build=$root/build/linux out=$root/build/linux/bench
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTESSORA_BUILD_BENCHMARKS=ON >/dev/null
    cmake --build "$build" --target tessora_bench -j "$jobs" >/dev/null
    mkdir -p "$out"
    echo "== Linux: running $build/bin/tessora_bench (log: $out/tessora_bench.txt)"
    "$build/bin/tessora_bench" --benchmark_color=false \
        --benchmark_out="$out/tessora_bench.json" --benchmark_out_format=json "${args[@]}" \
        >"$out/tessora_bench.txt" 2>&1 || failed "$out/tessora_bench.txt"
    table "$out/tessora_bench.json"
}

# Debian's sources of Google Benchmark, unpacked once into
# build/third_party/benchmark-src, where the Windows build looks for them.
fetch_benchmark_sources() {
    local third_party=$root/build/third_party
    local source=$third_party/benchmark-src
    [[ -f "$source/CMakeLists.txt" ]] && return 0
    mkdir -p "$third_party"
    local archive
    archive=$(ls "$third_party"/benchmark_*.orig.tar.gz 2>/dev/null | tail -n 1 || true)
    if [[ -z "$archive" ]]; then
        [[ -n "$(apt-cache showsrc benchmark 2>/dev/null)" ]] || add_debian_sources
        echo "downloading Debian's source package of Google Benchmark into $third_party"
        # apt's warning that root downloads without its sandbox is noise here.
        (cd "$third_party" && apt-get source --download-only -qq benchmark 2>&1 | grep -v 'unsandboxed' >&2 || true)
        archive=$(ls "$third_party"/benchmark_*.orig.tar.gz 2>/dev/null | tail -n 1 || true)
        if [[ -z "$archive" ]]; then
            echo "apt-get source left no benchmark_*.orig.tar.gz in $third_party" >&2
            exit 1
        fi
    fi
    rm -rf "$source.partial"
    mkdir -p "$source.partial"
    tar -xzf "$archive" -C "$source.partial" --strip-components=1
    mv "$source.partial" "$source"
}

add_debian_sources() {
    local list=/etc/apt/sources.list.d/debian-src.sources
    local sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    echo "adding a deb-src entry for bookworm ($list) and updating apt's lists"
    "${sudo[@]}" tee "$list" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    "${sudo[@]}" apt-get update -qq
}

run_windows() {
    local build=$root/build/windows out=$root/build/windows/bench
    fetch_benchmark_sources
    # The toolchain file only counts on the first configure; say nothing of it
    # on later ones.
    cmake --no-warn-unused-cli -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" \
        -DTESSORA_BUILD_BENCHMARKS=ON -DTESSORA_BENCHMARK_SOURCE_DIR="$root/build/third_party/benchmark-src" >/dev/null
    cmake --build "$build" --target tessora_bench -j "$jobs" >/dev/null
    mkdir -p "$out"
    source "$root/tools/wine-env.sh"
    echo "== 32-bit Windows under Wine: running $build/bin/tessora_bench.exe (log: $out/tessora_bench.txt)"
    # A relative output path: the program sees Windows paths.
    (cd "$out" && wine "$build/bin/tessora_bench.exe" --benchmark_color=false \
        --benchmark_out=tessora_bench.json --benchmark_out_format=json "${args[@]}" 2>&1 | tr -d '\r' \
        >"$out/tessora_bench.txt") || failed "$out/tessora_bench.txt"
    table "$out/tessora_bench.json"
}

# Plain if statements: set -e does not reach into a function called as part
# of an && list.
if [[ $linux -eq 1 ]]; then
    run_linux
fi
if [[ $windows -eq 1 ]]; then
    [[ $linux -eq 1 ]] && echo
    run_windows
fi
