#!/usr/bin/env bash
# Checks the Conan recipe (conanfile.py, test_package/) with the pinned
# Conan, offline, in a Conan home of its own:
#
#   - `conan create` takes the version from CMakeLists.txt's project() and
#     exports only the library's sources: no tests/, build/ or other folder
#     that the recipe does not name;
#   - test_package builds a program with find_package(Tessora) and
#     Tessora::tessora that gets the right results from all four functions;
#   - the package holds the header, the library with its SONAME link and
#     the licence.
#
# test_package runs from a copy, so that its build stays out of the tree.
#
# usage: check_conan_package.sh WORK SOURCE PACKAGES CMAKE VERSION
# PACKAGES is the folder of the pinned PyPI packages (build/python-packages).
# Prints every problem it finds and exits with 1 if there was any.
set -u

if [ $# -ne 5 ]; then
    echo "usage: $0 WORK SOURCE PACKAGES CMAKE VERSION" >&2
    exit 2
fi
work=$1 source=$2 packages=$3 cmake=$4 version=$5
major=${version%%.*}

# problem MESSAGE...
source "$source/tests/package/problems.sh"

if [ ! -d "$packages/conan" ]; then
    echo "Skipped: the pinned Conan is not in $packages (tools/install-python-packages.sh installs it)"
    exit 0
fi

rm -rf "$work"
mkdir -p "$work"
export CONAN_HOME=$work/conan-home
export PYTHONPATH=$packages${PYTHONPATH:+:$PYTHONPATH}
# Conan runs the cmake it finds first.
PATH=$(dirname "$cmake"):$PATH
conan() {
    python3 -c 'import sys; from conans.conan import main; main(sys.argv[1:])' "$@"
}
reference=tessora/$version

started=$SECONDS
if ! conan profile detect --force >"$work/profile.log" 2>&1; then
    problem "conan profile detect failed:"
    cat "$work/profile.log"
    exit 1
fi
# Offline: the recipe needs nothing that a remote could give.
conan remote disable conancenter >>"$work/profile.log" 2>&1
if ! conan create "$source" --build=missing --test-folder= >"$work/create.log" 2>&1; then
    problem "conan create failed (see $work/create.log):"
    tail -n 30 "$work/create.log"
    exit 1
fi
echo "conan create: $((SECONDS - started)) s"

exported=$(conan cache path "$reference" --folder export_source 2>/dev/null)
if [ -z "$exported" ] || [ ! -d "$exported" ]; then
    problem "conan create made no $reference (the version should be the project's, $version):"
    grep -o 'tessora/[^ :]*' "$work/create.log" | sort -u
else
    held=$(find "$exported" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
    wanted="CMakeLists.txt LICENSE base32 base64 cmake common interface "
    [ "$held" = "$wanted" ] || problem "the recipe exports '$held', not '$wanted'"
fi

package=$(conan list "$reference:*" --format=json 2>/dev/null |
    python3 -c 'import json, sys
for recipe in json.load(sys.stdin)["Local Cache"].values():
    for revision in recipe["revisions"].values():
        for package in revision.get("packages", {}):
            print(package)' | head -n 1)
folder=$(conan cache path "$reference:$package" 2>/dev/null)
for file in include/tessora.h "lib/libtessora.so.$major" lib/libtessora.so licenses/LICENSE; do
    [ -e "$folder/$file" ] || problem "the package has no $file"
done

cp -r "$source/test_package" "$work/test_package"
started=$SECONDS
output=$(conan test "$work/test_package" "$reference" 2>&1)
status=$?
if [ $status -ne 0 ] || ! grep -q 'tessora package: all conversions right' <<<"$output"; then
    problem "test_package failed (status $status):"
    tail -n 30 <<<"$output"
fi
echo "conan test: $((SECONDS - started)) s"

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s)"
    exit 1
fi
echo "conan create and test_package work offline with the pinned Conan"
