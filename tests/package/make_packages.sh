#!/usr/bin/env bash
# Makes the release packages of a built tree with CPack, from its install
# rules (cmake/Packaging.cmake), into an empty folder OUT: the packages land
# at the top of OUT, CPack's staging trees in OUT/_CPack_Packages, and
# cpack's output in OUT.log. tools/package.sh and the package tests both make
# them this way, so that the tests check what a release ships.
#
# usage: make_packages.sh CPACK BUILD OUT
set -u

if [ $# -ne 3 ]; then
    echo "usage: $0 CPACK BUILD OUT" >&2
    exit 2
fi
cpack=$1 build=$2 out=$3

# An archive left from an earlier run must not pass for a new one.
rm -rf "$out"
mkdir -p "$out"
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1; then
    cat "$out.log"
    echo "FAIL: cpack failed on $build"
    exit 1
fi
packages=$(find "$out" -mindepth 1 -maxdepth 1 -type f -printf '%f\n' | sort)
if [ -z "$packages" ]; then
    cat "$out.log"
    echo "FAIL: cpack made no package in $out"
    exit 1
fi
echo "packages of $build in $out:"
sed 's/^/  /' <<<"$packages"
