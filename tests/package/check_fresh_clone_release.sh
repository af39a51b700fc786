#!/usr/bin/env bash
# Makes a release as a new user would: clones SOURCE into WORK, inside a
# folder whose name holds a space, and runs that clone's tools/package.sh
# with no build/ folder and no Wine prefix yet (WINEPREFIX unset, so the
# script makes the clone's own); the pinned PyPI packages that make the
# wheels are SOURCE's (TESSORA_PYTHON_PACKAGES, unless set), since a clone has
# none. Then checks what it promises:
#
#   - package.sh exits 0 and says which step failed when it does not;
#   - the Wine prefix was made inside the clone;
#   - build/release/ holds the packages and SHA256SUMS, each sum the
#     file's (tests/package/check_release_folder.sh).
#
# A clone has the committed state of SOURCE only. Three fresh builds: it
# takes minutes. The clone is removed when everything passed and kept for a
# look otherwise.
#
# usage: check_fresh_clone_release.sh SOURCE WORK
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 SOURCE WORK" >&2
    exit 2
fi
source=$1 work=$2
clone="$work/a folder with spaces/tessora"
log=$work/package.log

# problem MESSAGE...
source "$(dirname "${BASH_SOURCE[0]}")/problems.sh"

rm -rf "$work"
mkdir -p "$(dirname "$clone")"
if ! git clone --quiet "$source" "$clone" >"$work/clone.log" 2>&1; then
    cat "$work/clone.log"
    echo "FAIL: cannot clone $source"
    exit 1
fi
echo "release of $(git -C "$clone" log -1 --format='%h %s' | cut -c 1-72) in $clone"
[ ! -e "$clone/build" ] || { echo "FAIL: the clone already has a build folder"; exit 1; }

prefix=$clone/build/windows/wineprefix
if ! env -u WINEPREFIX TESSORA_PYTHON_PACKAGES="${TESSORA_PYTHON_PACKAGES:-$source/build/python-packages}" \
        bash "$clone/tools/package.sh" >"$log" 2>&1; then
    tail -n 40 "$log"
    problem "tools/package.sh failed in the fresh clone (whole output: $log)"
    grep -q '^tools/package.sh: FAILED while ' "$log" ||
        problem "tools/package.sh failed without saying which step"
fi
# Its wineserver lingers a few seconds after the last program; it must not
# hold the clone's files while they are removed.
if [ -d "$prefix" ]; then
    WINEPREFIX=$prefix wineserver --wait
fi

[ -f "$prefix/system.reg" ] || problem "tools/package.sh made no Wine prefix at $prefix"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$clone/build/package-linux/CMakeCache.txt" 2>/dev/null)
if [ -z "$version" ]; then
    problem "the clone's Linux package build names no version"
else
    bash "$(dirname "${BASH_SOURCE[0]}")/check_release_folder.sh" "$clone/build/release" "$version" \
        "$(uname -m)" "$(dpkg --print-architecture)" ||
        problem "the clone's build/release/ fails the checks above"
fi

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s) with the release of a fresh clone; kept in $work"
    exit 1
fi
rm -rf "$work"
echo "fresh clone in a folder with spaces: tools/package.sh filled build/release/ as promised"
