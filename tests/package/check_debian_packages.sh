#!/usr/bin/env bash
# Checks the Debian packages that tests/package/make_packages.sh made from
# the Linux build into PACKAGES:
#
#   - there are exactly two, libtessoraMAJOR_VERSION_ARCH.deb and
#     libtessora-dev_VERSION_ARCH.deb, for dpkg's architecture;
#   - their control fields name them and their version; the runtime package
#     depends on the C library (dpkg-shlibdeps ran) and declares the SONAME in
#     a shlibs file; the development package depends on exactly this version
#     of the runtime one;
#   - the runtime package holds only the versioned library, its SONAME link,
#     the documents and the host modules; the development package only the
#     header, the libtessora.so link, the CMake package and tessora.pc; each
#     also its copyright file and changelog in /usr/share/doc/PACKAGE, and
#     its lintian overrides;
#   - ldconfig runs through dpkg's trigger, not from a maintainer script;
#   - lintian (LINTIAN, or the lintian on PATH) reports no error and no
#     warning on either;
#   - both, extracted with dpkg-deb -x into a scratch root (nothing is
#     installed on the machine), make, without the files only a Debian
#     package carries, a tree that
#     tests/package/check_installed_package.sh accepts: every file, a stripped
#     library, and the consumer built and run through find_package(Tessora)
#     and through pkg-config from that root.
#
# usage: check_debian_packages.sh [--lintian LINTIAN] PACKAGES WORK SOURCE LIBDIR INCLUDEDIR CMAKE CC PKG_CONFIG VERSION
# Prints every problem it finds and exits with 1 if there was any.
set -u

lintian=lintian
if [ "${1:-}" = --lintian ] && [ $# -ge 2 ]; then
    lintian=$2
    shift 2
fi
if [ $# -ne 9 ]; then
    echo "usage: $0 [--lintian LINTIAN] PACKAGES WORK SOURCE LIBDIR INCLUDEDIR CMAKE CC PKG_CONFIG VERSION" >&2
    exit 2
fi
packages=$1 work=$2 source=$3 libdir=$4 includedir=$5 cmake=$6 cc=$7 pkg_config=$8 version=$9
major=${version%%.*}
# CPack's DEB generator installs under /usr.
prefix=usr

# problem MESSAGE...
source "$(dirname "${BASH_SOURCE[0]}")/problems.sh"

rm -rf "$work"
mkdir -p "$work"

architecture=$(dpkg --print-architecture) || { echo "FAIL: dpkg --print-architecture failed"; exit 1; }
runtime=libtessora$major
development=libtessora-dev
runtime_deb=${runtime}_${version}_$architecture.deb
development_deb=${development}_${version}_$architecture.deb

debs=$(find "$packages" -mindepth 1 -maxdepth 1 -name '*.deb' -printf '%f\n' 2>/dev/null | sort)
[ "$debs" = "$(printf '%s\n' "$development_deb" "$runtime_deb" | sort)" ] ||
    problem "$packages holds the Debian packages '$(echo $debs)', not $runtime_deb and $development_deb"
for deb in "$runtime_deb" "$development_deb"; do
    [ -f "$packages/$deb" ] || { echo "FAIL: there is no $packages/$deb"; exit 1; }
done

# --- Control fields -----------------------------------------------------------------

field() { dpkg-deb --field "$packages/$1" "$2"; }

for deb in "$runtime_deb" "$development_deb"; do
    name=${deb%%_*}
    [ "$(field "$deb" Package)" = "$name" ] || problem "$deb is the package '$(field "$deb" Package)', not $name"
    [ "$(field "$deb" Version)" = "$version" ] || problem "$deb has the version '$(field "$deb" Version)', not $version"
    [ "$(field "$deb" Architecture)" = "$architecture" ] ||
        problem "$deb is for '$(field "$deb" Architecture)', not $architecture"
done

runtime_depends=$(field "$runtime_deb" Depends)
grep -qE '(^|, )libc6( |,|$)' <<<"$runtime_depends" ||
    problem "$runtime does not depend on libc6 (Depends: '$runtime_depends')"
shlibs=$(dpkg-deb --info "$packages/$runtime_deb" shlibs 2>&1)
grep -qE "^libtessora $major $runtime \(>= $version\)\$" <<<"$shlibs" ||
    problem "$runtime has no shlibs line for libtessora.so.$major: '$shlibs'"
development_depends=$(field "$development_deb" Depends)
grep -qE "(^|, )$runtime \(= $version\)(,|$)" <<<"$development_depends" ||
    problem "$development does not depend on $runtime (= $version) (Depends: '$development_depends')"

# --- What each package holds ----------------------------------------------------------

# The files and links of a package, relative to the prefix.
contents() {
    dpkg-deb --fsys-tarfile "$packages/$1" | tar -t | sed -n "s|^\./$prefix/||p" | grep -v '/$' | sort
}
# Each package's files must match its patterns (extended regular
# expressions); check_installed_package.sh checks the two together.
only_these() {
    local deb=$1 patterns=$2 files strays
    files=$(contents "$deb")
    [ -n "$files" ] || { problem "$deb holds no files"; return; }
    strays=$(grep -vxE "$patterns" <<<"$files")
    [ -z "$strays" ] || problem "$deb also holds" $strays
}
library=${libdir//./\\.}/libtessora\\.so
# What Debian asks of every package, and what lintian reads.
debian_files() { echo "share/doc/$1/(copyright|changelog\\.gz)|share/lintian/overrides/$1"; }
only_these "$runtime_deb" "$library\\.$major|$library\\.${version//./\\.}|share/doc/tessora/[^/]+|share/tessora/hosts/.+|$(debian_files "$runtime")"
only_these "$development_deb" "${includedir//./\\.}/tessora\\.h|$library|${libdir//./\\.}/(cmake/Tessora|pkgconfig)/[^/]+|$(debian_files "$development")"
# Each package's own files, so that the split cannot pass with one empty.
for expected in "$runtime_deb $libdir/libtessora.so.$major" "$runtime_deb share/doc/tessora/LICENSE" \
                "$development_deb $libdir/libtessora.so" "$development_deb $includedir/tessora.h" \
                "$development_deb $libdir/pkgconfig/tessora.pc"; do
    read -r deb file <<<"$expected"
    grep -qxF "$file" <(contents "$deb") || problem "$deb does not hold $file"
done
for deb in "$runtime_deb" "$development_deb"; do
    for file in copyright changelog.gz; do
        grep -qxF "share/doc/${deb%%_*}/$file" <(contents "$deb") || problem "$deb does not hold share/doc/${deb%%_*}/$file"
    done
done

# --- The Debian rules ------------------------------------------------------------

# Control files: CPack's own postinst and postrm call ldconfig; the trigger
# replaces them.
control() { dpkg-deb --info "$packages/$1" "$2" 2>/dev/null; }
grep -qxF 'activate-noawait ldconfig' <(control "$runtime_deb" triggers) ||
    problem "$runtime_deb has no 'activate-noawait ldconfig' trigger"
for deb in "$runtime_deb" "$development_deb"; do
    for script in preinst postinst prerm postrm; do
        control "$deb" "$script" | grep -q ldconfig && problem "$deb: its $script calls ldconfig"
    done
done
# The copyright file is in the machine-readable format and carries LICENSE's
# notice.
copyright=$(dpkg-deb --fsys-tarfile "$packages/$runtime_deb" | tar -xO "./$prefix/share/doc/$runtime/copyright" 2>/dev/null)
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' <<<"$copyright" ||
    problem "$runtime_deb: its copyright file is not in the machine-readable format"
grep -qF " $(sed -n 's/^Permission is hereby granted/&/p' "$source/LICENSE")" <<<"$copyright" ||
    problem "$runtime_deb: its copyright file does not carry LICENSE's permission notice"

# gzip -9n: no name, no time stamp, so that every build makes the same bytes.
for deb in "$runtime_deb" "$development_deb"; do
    changelog=./$prefix/share/doc/${deb%%_*}/changelog.gz
    cmp -s <(dpkg-deb --fsys-tarfile "$packages/$deb" | tar -xO "$changelog" 2>/dev/null) \
           <(dpkg-deb --fsys-tarfile "$packages/$deb" | tar -xO "$changelog" 2>/dev/null | gzip -dc | gzip -9n) ||
        problem "$deb: its changelog.gz is not what gzip -9n makes of it"
done

# Every error and warning fails; information and pedantic tags do not.
if ! command -v "$lintian" >/dev/null; then
    problem "lintian is not installed (tools/install-dependencies.sh installs it)"
else
    for deb in "$runtime_deb" "$development_deb"; do
        # lintian exits with 1 both when it finds an error and when it cannot
        # run at all; the tags tell the two apart.
        report=$("$lintian" --tag-display-limit 0 "$packages/$deb" 2>&1)
        status=$?
        tags=$(grep -E '^[EW]: ' <<<"$report")
        [ -z "$tags" ] || problem "lintian on $deb:" $'\n'"$tags"
        [ $status -eq 0 ] || [ -n "$tags" ] || problem "lintian failed on $deb ($status):" $'\n'"$report"
    done
fi

# --- Both, unpacked into a scratch root ---------------------------------------------

root=$work/root
for deb in "$runtime_deb" "$development_deb"; do
    dpkg-deb -x "$packages/$deb" "$root" || problem "dpkg-deb -x $deb failed"
    rm -rf "$root/$prefix/share/doc/${deb%%_*}"
done
rm -rf "$root/$prefix/share/lintian"
bash "$(dirname "${BASH_SOURCE[0]}")/check_installed_package.sh" --prefix "$root/$prefix" "$work/check" \
    "$source" "$libdir" "$includedir" "$cmake" "$cc" "$pkg_config" "$version" || problem "the unpacked packages fail the checks above"

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s) with $runtime_deb and $development_deb"
    exit 1
fi
echo "$runtime_deb and $development_deb: fields, contents and the unpacked tree as expected"
