#!/usr/bin/env bash
# Checks that a Linux build tree is itself a CMake package, as a developer
# who points another project at it with -DTessora_DIR=BUILD/package uses it
# before installing anything:
#
#   - that folder holds the CMake package's files and nothing else (a
#     file there that works only once installed would mislead);
#   - tests/package/consumer configures against that folder alone and
#     builds;
#   - the Tessora_DIR it found is that folder, and the program loads
#     libtessora.so.1 from the build tree's own library, not from an
#     installed one;
#   - it gets the right results from all four functions;
#   - find_package(Tessora 2) is refused there too.
#
# usage: check_build_tree_package.sh BUILD WORK SOURCE CMAKE CC VERSION
# Prints every problem it finds and exits with 1 if there was any.
set -u

if [ $# -ne 6 ]; then
    echo "usage: $0 BUILD WORK SOURCE CMAKE CC VERSION" >&2
    exit 2
fi
build=$1 work=$2 source=$3 cmake=$4 cc=$5 version=$6
major=${version%%.*}
package_dir=$build/package
consumer=$source/tests/package/consumer

# problem MESSAGE...
source "$(dirname "${BASH_SOURCE[0]}")/problems.sh"

rm -rf "$work"
mkdir -p "$work"

# No CMAKE_PREFIX_PATH and no package registry, so that nothing but the
# build tree can answer find_package.
configure() {
    "$cmake" -S "$consumer" -B "$1" -DCMAKE_C_COMPILER="$cc" -DTessora_DIR="$package_dir" \
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "${@:2}"
}

# Only files that work from where they lie: the config file, its version
# file and the targets it includes.
held=$(find "$package_dir" -mindepth 1 -maxdepth 1 -printf '%f\n' 2>/dev/null | LC_ALL=C sort)
wanted=$(printf '%s\n' TessoraConfig.cmake TessoraConfigVersion.cmake TessoraTargets.cmake)
if [ "$held" != "$wanted" ]; then
    problem "$package_dir holds other files than the CMake package's:"
    diff <(echo "$wanted") <(echo "$held") | sed -n 's/^[<>]/  &/p'
fi

if configure "$work/consumer" >"$work/consumer.log" 2>&1 &&
   "$cmake" --build "$work/consumer" >>"$work/consumer.log" 2>&1; then
    found=$(sed -n 's/^Tessora_DIR:[A-Z]*=//p' "$work/consumer/CMakeCache.txt")
    [ "$found" = "$package_dir" ] || problem "find_package(Tessora) took '$found', not $package_dir"
    program=$work/consumer/tessora_consumer
    # ldd prints "name => path (address)"; the path may hold spaces.
    resolved=$(ldd "$program" | sed -n "s|^[[:space:]]*libtessora\\.so\\.$major => \\(.*\\) (0x[0-9a-f]*)\$|\\1|p")
    expected=$(readlink -f "$build/bin/libtessora.so.$major")
    [ "$(readlink -f "$resolved")" = "$expected" ] ||
        problem "the consumer loads libtessora.so.$major from '$resolved', not from $expected"
    if "$program" >"$work/consumer.out" 2>&1; then
        grep -q '^consumer: all conversions right$' "$work/consumer.out" ||
            problem "the consumer exited 0 without its final line"
    else
        cat "$work/consumer.out"
        problem "the consumer built against the build tree failed"
    fi
else
    cat "$work/consumer.log"
    problem "the consumer does not configure and build with -DTessora_DIR=$package_dir"
fi

# The version file of the build tree: the next major version is refused.
if configure "$work/consumer-next-major" -DTESSORA_REQUIRED_VERSION=$((major + 1)) \
        >"$work/consumer-next-major.log" 2>&1; then
    problem "find_package(Tessora $((major + 1))) accepts the build tree's version $version"
elif ! grep -q "$version" "$work/consumer-next-major.log"; then
    cat "$work/consumer-next-major.log"
    problem "find_package(Tessora $((major + 1))) failed, but not over the version"
fi

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s) with the CMake package of $build"
    exit 1
fi
echo "$package_dir: a CMake package; the consumer built against it loads $expected and converts right"
