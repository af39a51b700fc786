#!/usr/bin/env bash
# Puts Debian's source package of Google Benchmark into build/third_party/
# and unpacks it into build/third_party/benchmark-src, where the Windows
# benchmark builds compile it with MinGW: Debian ships no MinGW build of it.
# Called by tools/install-dependencies.sh; does nothing once the sources are
# there, so it is safe to run again.
#
# apt-get does the download, since it checks every file against the signed
# index of the release, but on a sources list, state and cache of this
# script's own: the system's apt sources, lists and cache stay as they are,
# so it needs no root and cannot disturb the system's next apt-get update.
#
# Environment:
#   TESSORA_DEBIAN_MIRROR  where to download from (http://deb.debian.org/debian)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
third_party=$root/build/third_party
source_dir=$third_party/benchmark-src
# Bookworm's version is the one libbenchmark-dev gives the Linux benchmarks,
# so both platforms measure with the same Google Benchmark.
suite=bookworm
mirror=${TESSORA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

if [[ -f $source_dir/CMakeLists.txt ]]; then
    echo "Google Benchmark's sources are already in $source_dir"
    exit 0
fi

created_build=0
[[ -d $root/build ]] || created_build=1
mkdir -p "$third_party"

find_archive() {
    # The newest if several versions were ever downloaded.
    find "$third_party" -maxdepth 1 -name 'benchmark_*.orig.tar.*' ! -name '*.asc' | sort -V | tail -n 1
}

download() {
    local apt_dir
    apt_dir=$(mktemp -d "$third_party/apt.XXXXXX")
    # shellcheck disable=SC2064  # the directory is known now, not at exit
    trap "rm -rf '$apt_dir'" EXIT
    # apt drops to its _apt user to download; it must reach into the
    # directories it writes (mktemp's are private to their owner).
    chmod 755 "$apt_dir"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/download"
    if [[ $(id -u) -eq 0 ]] && id _apt >/dev/null 2>&1; then
        chown _apt "$apt_dir/download"
    fi
    [[ -f $keyring ]] || { echo "missing $keyring (Debian's debian-archive-keyring)" >&2; exit 1; }
    echo "deb-src [signed-by=$keyring] $mirror $suite main" >"$apt_dir/sources.list"
    # Read after the system's apt.conf.d, so these settings win. The hooks
    # that the system runs after its own updates (PackageKit, AppStream)
    # would act on the system's state, not on this private one.
    cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "/nonexistent";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
Acquire::Retries "3";
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
#clear DPkg::Pre-Invoke;
#clear DPkg::Post-Invoke;
EOF
    echo "downloading Debian's source package of Google Benchmark ($suite) into $third_party"
    if ! apt-get -c "$apt_dir/apt.conf" -qq update ||
        ! (cd "$apt_dir/download" && apt-get -c "$apt_dir/apt.conf" -qq source --download-only benchmark); then
        echo "could not download the source package of Google Benchmark from $mirror" \
            "(TESSORA_DEBIAN_MIRROR names another mirror)" >&2
        exit 1
    fi
    mv "$apt_dir"/download/benchmark_* "$third_party/"
    rm -rf "$apt_dir"
    trap - EXIT
}

archive=$(find_archive)
if [[ -z $archive ]]; then
    download
    archive=$(find_archive)
    if [[ -z $archive ]]; then
        echo "apt-get source left no benchmark_*.orig.tar.* in $third_party" >&2
        exit 1
    fi
fi

# Unpacked beside its final place and moved there whole: an interrupted run
# leaves no half tree that the check at the top would take for complete.
rm -rf "$source_dir.partial"
mkdir -p "$source_dir.partial"
tar --no-same-owner -xf "$archive" -C "$source_dir.partial" --strip-components=1
[[ -f $source_dir.partial/CMakeLists.txt ]] || { echo "$archive holds no CMakeLists.txt" >&2; exit 1; }
rm -rf "$source_dir"
mv "$source_dir.partial" "$source_dir"

# Run as root (sudo) in someone's checkout, leave build/ theirs: their own
# builds create their directories there.
owner=$(stat -c %u:%g "$root")
if [[ $(id -u) -eq 0 && $owner != 0:0 ]]; then
    chown -R "$owner" "$third_party"
    if [[ $created_build -eq 1 ]]; then
        chown "$owner" "$root/build"
    fi
fi
echo "Google Benchmark's sources are in $source_dir ($(basename "$archive"))"
