#!/usr/bin/env bash
# Checks the folder that tools/package.sh fills, build/release/:
#
#   - it holds exactly the two Windows zips, the Linux tarball, the three
#     Debian packages, the three Python wheels (manylinux, win32, win_amd64)
#     and SHA256SUMS, and no folder;
#   - SHA256SUMS has one line in sha256sum's format for each of the others
#     and for nothing else;
#   - `sha256sum --check --strict` accepts it, so every sum is the file's.
#
# usage: check_release_folder.sh RELEASE VERSION PROCESSOR DEB_ARCHITECTURE
# Prints every problem it finds and exits with 1 if there was any.
set -u

if [ $# -ne 4 ]; then
    echo "usage: $0 RELEASE VERSION PROCESSOR DEB_ARCHITECTURE" >&2
    exit 2
fi
release=$1 version=$2 processor=$3 architecture=$4
major=${version%%.*}

# problem MESSAGE...
source "$(dirname "${BASH_SOURCE[0]}")/problems.sh"

[ -d "$release" ] || { echo "FAIL: there is no $release"; exit 1; }
packages=$(sort <<EOF_PACKAGES
Tessora-$version-win32.zip
Tessora-$version-win64.zip
tessora-$version-Linux-$processor.tar.gz
libtessora${major}_${version}_$architecture.deb
libtessora-dev_${version}_$architecture.deb
python3-tessora_${version}_all.deb
tessora-$version-py3-none-manylinux2014_$processor.manylinux_2_17_$processor.whl
tessora-$version-py3-none-win32.whl
tessora-$version-py3-none-win_amd64.whl
EOF_PACKAGES
)
present=$(find "$release" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
if [ "$present" != "$(printf '%s\nSHA256SUMS\n' "$packages" | sort)" ]; then
    problem "$release holds other things than the packages and SHA256SUMS:"
    diff <(printf '%s\nSHA256SUMS\n' "$packages" | sort) <(echo "$present") | sed -n 's/^[<>]/  &/p'
fi
[ -f "$release/SHA256SUMS" ] || { echo "FAIL: there is no $release/SHA256SUMS"; exit 1; }

malformed=$(grep -vE '^[0-9a-f]{64}  [^ /]+$' "$release/SHA256SUMS")
[ -z "$malformed" ] || problem "SHA256SUMS has lines not in sha256sum's format:" "$malformed"
summed=$(sed -E 's/^[0-9a-f]{64}  //' "$release/SHA256SUMS" | sort)
[ "$summed" = "$packages" ] ||
    problem "SHA256SUMS sums '$(echo $summed)', not each package once: '$(echo $packages)'"
if ! verified=$(cd "$release" && sha256sum --check --strict SHA256SUMS 2>&1); then
    echo "$verified"
    problem "sha256sum --check rejects SHA256SUMS"
fi

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s) with $release"
    exit 1
fi
echo "$release: $(wc -l <<<"$packages") packages, each with its sum in SHA256SUMS:"
sed 's/^/  /' "$release/SHA256SUMS"
