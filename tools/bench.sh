#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them, then prints the ratio table
# (bench/ratio_table.py):
#   tools/bench.sh              Linux, build/linux
#   tools/bench.sh --windows    both DLLs under Wine: 32-bit in build/windows,
#                               x86-64 in build/windows-x64
#   tools/bench.sh --windows32  only the 32-bit DLL (--windows64: only x86-64)
#   tools/bench.sh --python     hosts/tessora.py against the bare ctypes call,
#                               the base64 module and pybase64, on build/linux's
#                               libtessora.so (bench/python/host_module_benchmarks.py)
#   tools/bench.sh --first-call first calls in fresh processes, 32 MiB to
#                               1 GiB, the library of build/linux against one
#                               built without the huge-page advice in
#                               build/linux-unadvised (bench/first_call_benchmarks.cpp);
#                               5 runs each unless --benchmark_repetitions is given
#   tools/bench.sh --csharp [--baseline REV]
#                               hosts/Tessora.cs under mono against
#                               Convert.ToBase64String, three shapes of data at
#                               1 MiB (bench/csharp/run.sh; --baseline adds the
#                               module of a git revision to the same run)
#   tools/bench.sh --autohotkey hosts/Tessora.ahk under Wine against crypt32's
#                               CryptBinaryToStringA, three shapes of data at
#                               1 MiB (bench/autohotkey/run.sh, on
#                               build/windows-x64's DLL)
#   tools/bench.sh --all        Linux, both DLLs and the Python module
#   tools/bench.sh --readme [--runs N] [--core C]
#                               the README's performance tables: the benchmarks
#                               they show, N times each (default 5, each run a
#                               process of its own) pinned with taskset to core C
#                               (default the last online one), printed as median
#                               and spread by bench/readme_tables.py; also builds
#                               the library without the huge-page advice in
#                               linux-unadvised for the whole-call comparison
# Further arguments go to the benchmark program, after the defaults
# (each benchmark 3 times for at least 0.05 s, the table showing the median;
# the 64 MiB ones once, see bench/bench_main.cpp), e.g.
# --benchmark_filter='/4096/' or --tessora_large_repetitions=3. The console
# output and the JSON land in <build directory>/bench/.
#
# For Windows, Google Benchmark is built from Debian's source package, which
# tools/install-dependencies.sh puts into build/third_party/; this script
# only reads it and changes nothing outside the build directories.
#
# TESSORA_BENCH_BUILD_ROOT puts the three build directories somewhere else
# than build/ (the sources are still taken from build/third_party/), so that
# benchmarks can be built beside someone's test builds without touching them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

build_root=${TESSORA_BENCH_BUILD_ROOT:-$root/build}
benchmark_sources=$root/build/third_party/benchmark-src

linux=0 windows32=0 windows64=0 python=0 first_call=0 autohotkey=0
args=(--benchmark_min_time=0.05 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true)
# The C# benchmark takes its own flags; everything after --csharp is its.
if [[ ${1:-} == --csharp ]]; then
    shift
    exec "$root/bench/csharp/run.sh" "$@"
fi
readme=0 runs=5 core=
if [[ ${1:-} == --readme ]]; then
    readme=1
    shift
    while [[ $# -gt 0 ]]; do
        case "$1" in
            --runs) runs=${2:?--runs needs a number}; shift 2 ;;
            --core) core=${2:?--core needs a CPU number}; shift 2 ;;
            *) echo "--readme takes only --runs N and --core C, not $1" >&2; exit 2 ;;
        esac
    done
    [[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "--runs: expected a positive number, not $runs" >&2; exit 2; }
fi
for argument in "$@"; do
    case "$argument" in
        --windows) windows32=1 windows64=1 ;;
        --windows32) windows32=1 ;;
        --windows64) windows64=1 ;;
        --linux) linux=1 ;;
        --python) python=1 ;;
        --first-call) first_call=1 ;;
        --autohotkey) autohotkey=1 ;;
        --all) linux=1 windows32=1 windows64=1 python=1 ;;
        *) args+=("$argument") ;;
    esac
done
[[ $readme -eq 0 && $linux -eq 0 && $windows32 -eq 0 && $windows64 -eq 0 && $python -eq 0 && $first_call -eq 0 && $autohotkey -eq 0 ]] && linux=1

failed() {
    tail -n 20 "$1" >&2
    echo "the benchmark program failed; its whole output is in $1" >&2
    exit 1
}

table() {
    python3 "$root/bench/ratio_table.py" "$1"
}

run_linux() {
    local build=$build_root/linux out=$build_root/linux/bench
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTESSORA_BUILD_BENCHMARKS=ON >/dev/null
    cmake --build "$build" --target tessora_bench -j "$jobs" >/dev/null
    mkdir -p "$out"
    echo "== Linux: running $build/bin/tessora_bench (log: $out/tessora_bench.txt)"
    "$build/bin/tessora_bench" --benchmark_color=false \
        --benchmark_out="$out/tessora_bench.json" --benchmark_out_format=json "${args[@]}" \
        >"$out/tessora_bench.txt" 2>&1 || failed "$out/tessora_bench.txt"
    table "$out/tessora_bench.json"
}

require_benchmark_sources() {
    [[ -f $benchmark_sources/CMakeLists.txt ]] && return 0
    echo "Google Benchmark's sources are missing from $benchmark_sources;" \
        "run tools/install-dependencies.sh (as root) or tools/fetch-benchmark-sources.sh first" >&2
    exit 1
}

# run_windows BITS: 32 for the i686 DLL, 64 for the x86-64 one. One Wine
# prefix runs both (tools/wine-env.sh).
run_windows() {
    local bits=$1 build toolchain
    if [[ $bits -eq 32 ]]; then
        build=$build_root/windows toolchain=$root/cmake/i686-w64-mingw32.cmake
    else
        build=$build_root/windows-x64 toolchain=$root/cmake/x86_64-w64-mingw32.cmake
    fi
    local out=$build/bench
    # The toolchain file only counts on the first configure; say nothing of it
    # on later ones.
    cmake --no-warn-unused-cli -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DTESSORA_BUILD_BENCHMARKS=ON -DTESSORA_BENCHMARK_SOURCE_DIR="$benchmark_sources" >/dev/null
    cmake --build "$build" --target tessora_bench -j "$jobs" >/dev/null
    mkdir -p "$out"
    echo "== $bits-bit Windows under Wine: running $build/bin/tessora_bench.exe (log: $out/tessora_bench.txt)"
    # A relative output path: the program sees Windows paths. Through the
    # test suites' wrapper, which runs it again should Wine crash at exit.
    (cd "$out" && "$root/tools/wine-run.sh" wine "$build/bin/tessora_bench.exe" --benchmark_color=false \
        --benchmark_out=tessora_bench.json --benchmark_out_format=json "${args[@]}" 2>&1 | tr -d '\r' \
        >"$out/tessora_bench.txt") || failed "$out/tessora_bench.txt"
    table "$out/tessora_bench.json"
}

# The Python module's benchmark runs on Google Benchmark's Python bindings
# from build/python-packages (tools/install-python-packages.sh).
run_python() {
    local build=$build_root/linux out=$build_root/linux/bench
    "$root/tools/install-python-packages.sh" --check >&2 || {
        echo "run tools/install-python-packages.sh first" >&2
        exit 1
    }
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target tessora -j "$jobs" >/dev/null
    mkdir -p "$out"
    echo "== Python module: running bench/python/host_module_benchmarks.py (log: $out/python_bench.txt)"
    /usr/bin/python3 "$root/bench/python/host_module_benchmarks.py" "$build/bin/libtessora.so.1" \
        --benchmark_color=false "${args[@]}" >"$out/python_bench.txt" 2>&1 || failed "$out/python_bench.txt"
    sed -n '/^function /,$p' "$out/python_bench.txt"
}

# build_with_unadvised BUILD UNADVISED PROGRAM: PROGRAM and the library in
# BUILD, and in UNADVISED the library alone, built without the huge-page
# advice, for the same run to measure both.
build_with_unadvised() {
    cmake -S "$root" -B "$1" -DCMAKE_BUILD_TYPE=Release -DTESSORA_BUILD_BENCHMARKS=ON >/dev/null
    cmake --build "$1" --target "$3" tessora -j "$jobs" >/dev/null
    cmake -S "$root" -B "$2" -DCMAKE_BUILD_TYPE=Release -DTESSORA_HUGE_PAGE_ADVICE=OFF \
        -DTESSORA_BUILD_TESTS=OFF -DTESSORA_BUILD_EXAMPLES=OFF -DTESSORA_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$2" --target tessora -j "$jobs" >/dev/null
}

# Each run is a process of its own and a single call, so the loop defaults
# above do not apply: five runs of each, every run shown.
run_first_call() {
    local build=$build_root/linux unadvised=$build_root/linux-unadvised out=$build_root/linux/bench
    build_with_unadvised "$build" "$unadvised" tessora_first_call_bench
    mkdir -p "$out"
    local first_args=(--benchmark_repetitions=5) argument
    for argument in "${args[@]:3}"; do first_args+=("$argument"); done
    echo "== First calls in fresh processes (log: $out/first_call_bench.txt)"
    "$build/bin/tessora_first_call_bench" --benchmark_color=false \
        --tessora_library=advised:"$build/bin/libtessora.so.1" \
        --tessora_library=unadvised:"$unadvised/bin/libtessora.so.1" \
        --benchmark_out="$out/first_call_bench.json" --benchmark_out_format=json "${first_args[@]}" \
        >"$out/first_call_bench.txt" 2>&1 || failed "$out/first_call_bench.txt"
    grep -E '/manual_time +|_median' "$out/first_call_bench.txt"
}

# The benchmarks behind each README table, and nothing else. readme_tables.py
# stops if one of the cells it prints found no data, so a filter that drifts
# from the registered names fails the run instead of leaving a gap.
readme_bench_filter='^(memcpy/(64|4096|65536|1048576)'\
'|Kernel/[a-z0-9]+/Base(64|32)(En|De)code/1048576'\
'|Kernel/(avx2|avx512vbmi)/Base(64|32)(En|De)code/(64|4096|65536)'\
'|EntryPoint/GetBase(64|32)(En|De)code/1048576'\
'|Peer/[A-Za-z]+/Base64(En|De)code/1048576'\
'|WholeCall/[A-Za-z0-9]+/[0-9]+)(/|$)'
readme_unadvised_filter='^WholeCall/[A-Za-z0-9]+/(33554432|67108864)(/|$)'
readme_python_filter='^Python/(ctypes|tessora|base64|pybase64)/b(64|32)(en|de)code/(16|1048576)$'

# Runs every benchmark of the README's tables $runs times, one process per
# run and program, in turn so that a change in the machine's load falls on
# all of them alike, then prints the tables. The C heap keeps glibc's own
# settings: the whole call's variation from run to run is part of what the
# tables show.
run_readme() {
    local build=$build_root/linux unadvised=$build_root/linux-unadvised out=$build_root/linux/bench/readme
    "$root/tools/install-python-packages.sh" --check >&2 || {
        echo "run tools/install-python-packages.sh first" >&2
        exit 1
    }
    if [[ -z $core ]]; then
        core=$(sed 's/.*[,-]//' /sys/devices/system/cpu/online)
    fi
    unset GLIBC_TUNABLES MALLOC_MMAP_THRESHOLD_ MALLOC_TRIM_THRESHOLD_ MALLOC_TOP_PAD_ MALLOC_ARENA_MAX
    build_with_unadvised "$build" "$unadvised" tessora_bench
    rm -rf "$out"
    mkdir -p "$out"
    local pin=(taskset -c "$core") repeat=(--benchmark_min_time=0.05 --benchmark_repetitions=3
        --benchmark_report_aggregates_only=true --benchmark_color=false)
    local compiler
    compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
    echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "processor: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(nproc) CPUs online"
    echo "kernel: $(uname -sr); THP enabled: $(cat /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null)," \
        "defrag: $(cat /sys/kernel/mm/transparent_hugepage/defrag 2>/dev/null)"
    echo "compiler: $("$compiler" --version | head -n 1), Release; Python: $(/usr/bin/python3 --version)"
    echo "glibc malloc: its defaults (GLIBC_TUNABLES and MALLOC_*_ unset)"
    echo "pinned: taskset -c $core; load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "command: tools/bench.sh --readme --runs $runs --core $core;" \
        "each run: ${repeat[*]:0:3}, the 32 and 64 MiB benchmarks once"
    local run
    for ((run = 1; run <= runs; run++)); do
        echo "== run $run of $runs (logs in $out)" >&2
        "${pin[@]}" "$build/bin/tessora_bench" --benchmark_filter="$readme_bench_filter" "${repeat[@]}" \
            --benchmark_out="$out/bench-$run.json" --benchmark_out_format=json \
            >"$out/bench-$run.txt" 2>&1 || failed "$out/bench-$run.txt"
        LD_LIBRARY_PATH=$unadvised/bin "${pin[@]}" "$build/bin/tessora_bench" \
            --benchmark_filter="$readme_unadvised_filter" "${repeat[@]}" \
            --benchmark_out="$out/unadvised-$run.json" --benchmark_out_format=json \
            >"$out/unadvised-$run.txt" 2>&1 || failed "$out/unadvised-$run.txt"
        "${pin[@]}" /usr/bin/python3 "$root/bench/python/host_module_benchmarks.py" "$build/bin/libtessora.so.1" \
            --json="$out/python-$run.json" --benchmark_filter="$readme_python_filter" "${repeat[@]}" \
            >"$out/python-$run.txt" 2>&1 || failed "$out/python-$run.txt"
    done
    echo "loadavg at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo
    python3 "$root/bench/readme_tables.py" --bench "$out"/bench-*.json \
        --unadvised "$out"/unadvised-*.json --python "$out"/python-*.json
}

# Checked before anything is built, so that a missing download does not
# show up only after the Linux run.
if [[ $windows32 -eq 1 || $windows64 -eq 1 ]]; then
    require_benchmark_sources
    # Beside the other build directories when they are moved, so that a run
    # elsewhere leaves build/windows alone too.
    if [[ -z ${WINEPREFIX:-} && $build_root != "$root/build" ]]; then
        export WINEPREFIX=$build_root/windows/wineprefix
    fi
    source "$root/tools/wine-env.sh"
fi

# Plain if statements: set -e does not reach into a function called as part
# of an && list.
separator=0
if [[ $readme -eq 1 ]]; then
    run_readme
fi
if [[ $linux -eq 1 ]]; then
    run_linux
    separator=1
fi
if [[ $python -eq 1 ]]; then
    run_python
    separator=1
fi
if [[ $first_call -eq 1 ]]; then
    run_first_call
    separator=1
fi
if [[ $autohotkey -eq 1 ]]; then
    "$root/bench/autohotkey/run.sh" "$build_root/windows-x64/bin"
    separator=1
fi
for bits in 32 64; do
    selected=windows$bits
    if [[ ${!selected} -eq 1 ]]; then
        if [[ $separator -eq 1 ]]; then
            echo
        fi
        run_windows "$bits"
        separator=1
    fi
done
