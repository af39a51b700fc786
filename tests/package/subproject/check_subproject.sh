#!/usr/bin/env bash
# Checks Tessora as a part of another project (the one in this folder),
# built from the source tree as it stands:
#
#   - added with add_subdirectory and with FetchContent, the parent links
#     Tessora::tessora into a C program that builds, runs and gets the right
#     results from all four functions;
#   - Tessora follows the parent's output folders and build type and sets
#     none of its own: the program and the library land in the parent's
#     parent-out/, and no copy of the library anywhere else;
#   - the parent gets no Tessora test, benchmark or example target, no
#     CTest or CPack files and no install rules of Tessora's, unless it asks
#     for the tests with -DTESSORA_BUILD_TESTS=ON (configured only, not
#     built) or for the install rules with -DTESSORA_INSTALL=ON (Linux).
#
# Only the library and the program are built.
#
# usage: check_subproject.sh WORK SOURCE CMAKE CC CXX [TOOLCHAIN WINE]
# With a MinGW TOOLCHAIN file the parent is a Windows project; the program
# then runs under WINE (through tools/wine-run.sh), or is only built when
# WINE is "-".
# Prints every problem it finds and exits with 1 if there was any.
set -u

if [ $# -ne 5 ] && [ $# -ne 7 ]; then
    echo "usage: $0 WORK SOURCE CMAKE CC CXX [TOOLCHAIN WINE]" >&2
    exit 2
fi
work=$1 source=$2 cmake=$3 cc=$4 cxx=$5 toolchain=${6:-} wine=${7:-}
parent=$source/tests/package/subproject
jobs=$(nproc 2>/dev/null || echo 2)

# problem MESSAGE...
source "$source/tests/package/problems.sh"

rm -rf "$work"
mkdir -p "$work"

# The suite's Wine prefix, unless the caller has chosen one.
if [ -n "$wine" ] && [ "$wine" != "-" ] && [ -z "${WINEPREFIX:-}" ]; then
    root=$source
    source "$source/tools/wine-env.sh" || exit 1
fi

if [ -n "$toolchain" ]; then
    compilers=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
    library=Tessora.dll program=tessora_consumer.exe
else
    compilers=(-DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx")
    library=libtessora.so program=tessora_consumer
fi

# configure NAME INCLUSION [ARGUMENT...]: logs to $work/NAME.log
configure() {
    "$cmake" -S "$parent" -B "$work/$1" "${compilers[@]}" -DTESSORA_TREE="$source" \
        -DTESSORA_INCLUSION="$2" "${@:3}" >"$work/$1.log" 2>&1 ||
        { problem "$1: the parent does not configure (see $work/$1.log):"; tail -n 20 "$work/$1.log"; return 1; }
}

# The targets a build tree offers, one a line.
targets() {
    "$cmake" --build "$1" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p'
}

for inclusion in add_subdirectory FetchContent; do
    name=$inclusion
    started=$SECONDS
    configure "$name" "$inclusion" || continue
    build=$work/$name
    if ! "$cmake" --build "$build" --target tessora_consumer -j "$jobs" >>"$work/$name.log" 2>&1; then
        problem "$name: the library and the program do not build (see $work/$name.log):"
        tail -n 20 "$work/$name.log"
        continue
    fi
    echo "$name: configured and built in $((SECONDS - started)) s"

    for file in "$program" "$library"; do
        [ -e "$build/parent-out/$file" ] || problem "$name: $file is not in the parent's output folder parent-out/"
    done
    stray=$(find "$build" -path "$build/parent-out" -prune -o -name "$library*" -print)
    [ -z "$stray" ] || problem "$name: Tessora put its library into a folder of its own:" $stray

    present=$(targets "$build" | grep -E '^tessora_.*(tests|benchmarks?)$|^tessora_example|^tessora_fuzz|^package$')
    [ -z "$present" ] || problem "$name: the parent has Tessora's own targets:" $present
    ctest_files=$(find "$build" -name CTestTestfile.cmake)
    [ -z "$ctest_files" ] || problem "$name: the parent has Tessora's CTest files:" $ctest_files
    cpack_files=$(find "$build" -maxdepth 1 -name 'CPack*Config.cmake')
    [ -z "$cpack_files" ] || problem "$name: Tessora put CPack's files into the parent's build tree:" $cpack_files
    # The parent installs nothing of its own either, so nothing at all.
    if "$cmake" --install "$build" --prefix "$work/$name-prefix" >>"$work/$name.log" 2>&1; then
        installed=$(find "$work/$name-prefix" -type f 2>/dev/null)
        [ -z "$installed" ] || problem "$name: Tessora installs files without TESSORA_INSTALL=ON:" $installed
    else
        problem "$name: cmake --install failed (see $work/$name.log)"
    fi

    if [ -z "$toolchain" ]; then
        output=$("$build/parent-out/$program" 2>&1)
    elif [ "$wine" != "-" ]; then
        # Wine hands on the program's CRLF line ends.
        output=$(cd "$build/parent-out" && timeout 120 "$source/tools/wine-run.sh" "$wine" "$program" 2>&1 | tr -d '\r'
                 exit "${PIPESTATUS[0]}")
    else
        continue
    fi
    status=$?
    if [ $status -ne 0 ] || ! grep -qx 'consumer: all conversions right' <<<"$output"; then
        problem "$name: the program failed (status $status):"
        echo "$output"
    fi
done

# Asked for, the install rules install the library and its CMake package.
# (Linux only: the Windows install rules are those of the release zip.)
if [ -z "$toolchain" ] && configure install-on add_subdirectory -DTESSORA_INSTALL=ON; then
    if "$cmake" --build "$work/install-on" --target tessora -j "$jobs" >>"$work/install-on.log" 2>&1 &&
       "$cmake" --install "$work/install-on" --prefix "$work/install-on-prefix" >>"$work/install-on.log" 2>&1; then
        for file in include/tessora.h lib/libtessora.so.1 lib/cmake/Tessora/TessoraConfig.cmake; do
            [ -e "$work/install-on-prefix/$file" ] || problem "install-on: -DTESSORA_INSTALL=ON installed no $file"
        done
    else
        problem "install-on: the build or install failed (see $work/install-on.log)"
    fi
fi

# Asked for, the tests are there: configured only.
if configure tests-on add_subdirectory -DTESSORA_BUILD_TESTS=ON; then
    grep -qx tessora_codec_tests <(targets "$work/tests-on") ||
        problem "tests-on: -DTESSORA_BUILD_TESTS=ON from the parent gave no tessora_codec_tests target"
fi

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s)"
    exit 1
fi
echo "Tessora builds as a subproject, with add_subdirectory and with FetchContent"
