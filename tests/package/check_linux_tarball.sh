#!/usr/bin/env bash
# Checks the Linux tarball that tests/package/make_packages.sh made from the
# Linux build into PACKAGES:
#
#   - there is exactly one, tessora-VERSION-Linux-PROCESSOR.tar.gz, a gzip
#     file whose every entry lies in one folder of the same name;
#   - unpacked into a scratch folder, that folder is a tree that
#     tests/package/check_installed_package.sh accepts: every file, a stripped
#     library, and the consumer built and run through find_package(Tessora)
#     and through pkg-config from there.
#
# usage: check_linux_tarball.sh PACKAGES WORK SOURCE LIBDIR INCLUDEDIR CMAKE CC PKG_CONFIG VERSION PROCESSOR
# Prints every problem it finds and exits with 1 if there was any.
set -u

if [ $# -ne 10 ]; then
    echo "usage: $0 PACKAGES WORK SOURCE LIBDIR INCLUDEDIR CMAKE CC PKG_CONFIG VERSION PROCESSOR" >&2
    exit 2
fi
packages=$1 work=$2 source=$3 libdir=$4 includedir=$5 cmake=$6 cc=$7 pkg_config=$8 version=$9 processor=${10}
folder=tessora-$version-Linux-$processor
tarball=$folder.tar.gz

# problem MESSAGE...
source "$(dirname "${BASH_SOURCE[0]}")/problems.sh"

rm -rf "$work"
mkdir -p "$work"

tarballs=$(find "$packages" -mindepth 1 -maxdepth 1 -name '*.tar*' -printf '%f\n' 2>/dev/null | sort)
[ "$tarballs" = "$tarball" ] || problem "$packages holds the tarballs '$(echo $tarballs)', not $tarball"
[ -f "$packages/$tarball" ] || { echo "FAIL: there is no $packages/$tarball"; exit 1; }
[ "$(head -c 2 "$packages/$tarball" | od -An -t x1 | tr -d ' ')" = 1f8b ] || problem "$tarball is not gzip-compressed"

if ! listing=$(tar -tzf "$packages/$tarball" 2>&1); then
    echo "$listing"
    echo "FAIL: cannot list $tarball"
    exit 1
fi
outside=$(grep -vE "^(\./)?$folder(/|$)" <<<"$listing")
[ -z "$outside" ] || problem "$tarball has entries outside $folder/:" $outside

unpacked=$work/unpacked
mkdir -p "$unpacked"
tar -xzf "$packages/$tarball" -C "$unpacked" || { echo "FAIL: cannot unpack $tarball"; exit 1; }
bash "$(dirname "${BASH_SOURCE[0]}")/check_installed_package.sh" --prefix "$unpacked/$folder" "$work/check" \
    "$source" "$libdir" "$includedir" "$cmake" "$cc" "$pkg_config" "$version" || problem "the unpacked tarball fails the checks above"

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s) with $tarball"
    exit 1
fi
echo "$tarball: one folder, $folder, and the unpacked tree as expected"
