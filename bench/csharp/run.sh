#!/usr/bin/env bash
# Compiles hosts/Tessora.cs as a library and bench/csharp/TessoraHostBenchmark.cs
# with mcs (C# 5, as csharp.cmake compiles the module) and runs the benchmark
# with mono on build/linux's libtessora.so:
#
#   bench/csharp/run.sh                      the module against Convert
#   bench/csharp/run.sh --baseline HEAD      and the module of a git revision,
#                                            in the same run (read with git
#                                            show; the tree is not touched)
#   bench/csharp/run.sh --runs 9 --seconds 0.5
#
# Then TessoraLinesBenchmark.cs: MIME lines (76, CRLF) written and read back
# with white space skipped, against Convert, in one run of its own.
#
# TESSORA_LIBRARY_DIR names another folder holding libtessora.so.1. The
# compiled programs land in ${TESSORA_BENCH_BUILD_ROOT:-build}/csharp-bench.
# glibc is told to keep the library's blocks of a few MiB in its heap
# (MALLOC_MMAP_THRESHOLD_, MALLOC_TRIM_THRESHOLD_): otherwise it maps and
# unmaps them afresh on every call, which moves the figures of the library
# by several times from one run to the next.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
library_dir=${TESSORA_LIBRARY_DIR:-$root/build/linux/bin}
out=${TESSORA_BENCH_BUILD_ROOT:-$root/build}/csharp-bench

baseline="" args=()
while (($#)); do
    case "$1" in
        --baseline) baseline=${2:?--baseline needs a git revision}; shift 2 ;;
        *) args+=("$1"); shift ;;
    esac
done

for tool in mcs mono; do
    command -v "$tool" >/dev/null || { echo "$tool not found (apt-get install mono-mcs mono-runtime)" >&2; exit 1; }
done
if [[ ! -e $library_dir/libtessora.so.1 ]]; then
    echo "no $library_dir/libtessora.so.1: build the library first (tools/build.sh)" >&2
    exit 1
fi

mkdir -p "$out"
# mono looks for "tessora" as libtessora.so.
ln -sf "$library_dir/libtessora.so.1" "$out/libtessora.so"
compile() {
    mcs -nologo -warnaserror+ -langversion:5 -optimize+ "$@"
}
compile -target:library -out:"$out/Tessora.dll" "$root/hosts/Tessora.cs"
modules=("$out/Tessora.dll")
if [[ -n $baseline ]]; then
    mkdir -p "$out/baseline"
    git -C "$root" show "$baseline:hosts/Tessora.cs" >"$out/baseline/Tessora.cs"
    # An assembly name of its own: mono would hand back the module for a
    # second assembly named Tessora.
    compile -target:library -out:"$out/baseline/TessoraBaseline.dll" "$out/baseline/Tessora.cs"
    modules+=("$out/baseline/TessoraBaseline.dll")
fi
compile -out:"$out/TessoraHostBenchmark.exe" "$root/bench/csharp/TessoraHostBenchmark.cs"
compile -out:"$out/TessoraLinesBenchmark.exe" "$root/bench/csharp/TessoraLinesBenchmark.cs"

echo "== C# module: $root/hosts/Tessora.cs${baseline:+ against $baseline:hosts/Tessora.cs}, libtessora.so from $library_dir"
cd "$out"
run() {
    LD_LIBRARY_PATH=$out MALLOC_MMAP_THRESHOLD_=$((64 << 20)) MALLOC_TRIM_THRESHOLD_=$((256 << 20)) mono "$@"
}
run "$out/TessoraHostBenchmark.exe" "${modules[@]}" ${args[@]+"${args[@]}"}
echo
echo "== MIME lines written and read: $root/hosts/Tessora.cs against Convert"
run "$out/TessoraLinesBenchmark.exe" "$out/Tessora.dll" ${args[@]+"${args[@]}"}
