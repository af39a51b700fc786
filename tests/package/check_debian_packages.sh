#!/usr/bin/env bash
# Checks the Debian packages that tests/package/make_packages.sh made from
# the Linux build into PACKAGES:
#
#   - there are exactly three, libtessoraMAJOR_VERSION_ARCH.deb and
#     libtessora-dev_VERSION_ARCH.deb, for dpkg's architecture, and
#     python3-tessora_VERSION_all.deb;
#   - their control fields name them and their version; the runtime package
#     depends on the C library (dpkg-shlibdeps ran) and declares the SONAME in
#     a shlibs file; the development and the Python package depend on exactly
#     this version of the runtime one, the Python package on python3 too;
#   - the runtime package holds only the versioned library, its SONAME link,
#     the documents and the host modules; the development package only the
#     header, the libtessora.so link, the CMake package and tessora.pc; the
#     Python package only the package tessora in dist-packages (hosts/
#     tessora.py as its __init__.py, byte for byte); each also its copyright
#     file and changelog in /usr/share/doc/PACKAGE, and its lintian overrides;
#   - ldconfig runs through dpkg's trigger, not from a maintainer script;
#   - lintian (LINTIAN, or the lintian on PATH) reports no error and no
#     warning on any;
#   - the library's two, extracted with dpkg-deb -x into a scratch root
#     (nothing is installed on the machine), make, without the files only a
#     Debian package carries, a tree that
#     tests/package/check_installed_package.sh accepts: every file, a stripped
#     library, and the consumer built and run through find_package(Tessora)
#     and through pkg-config from that root;
#   - with the Python package extracted there too, the system's python3
#     (/usr/bin/python3, the one that reads dist-packages) imports tessora
#     from it, finds the root's library, converts as its base64 module does,
#     and `python3 -m tessora` encodes a file as coreutils' base64 and base32.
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
python=python3-tessora
python_deb=${python}_${version}_all.deb

debs=$(find "$packages" -mindepth 1 -maxdepth 1 -name '*.deb' -printf '%f\n' 2>/dev/null | sort)
[ "$debs" = "$(printf '%s\n' "$development_deb" "$runtime_deb" "$python_deb" | sort)" ] ||
    problem "$packages holds the Debian packages '$(echo $debs)', not $runtime_deb, $development_deb and $python_deb"
for deb in "$runtime_deb" "$development_deb" "$python_deb"; do
    [ -f "$packages/$deb" ] || { echo "FAIL: there is no $packages/$deb"; exit 1; }
done

# --- Control fields -----------------------------------------------------------------

field() { dpkg-deb --field "$packages/$1" "$2"; }

for deb in "$runtime_deb" "$development_deb" "$python_deb"; do
    name=${deb%%_*} wanted=${deb##*_}
    wanted=${wanted%.deb}
    [ "$(field "$deb" Package)" = "$name" ] || problem "$deb is the package '$(field "$deb" Package)', not $name"
    [ "$(field "$deb" Version)" = "$version" ] || problem "$deb has the version '$(field "$deb" Version)', not $version"
    [ "$(field "$deb" Architecture)" = "$wanted" ] ||
        problem "$deb is for '$(field "$deb" Architecture)', not $wanted"
done
[ "$(field "$python_deb" Section)" = python ] || problem "$python_deb is in the section '$(field "$python_deb" Section)', not python"

runtime_depends=$(field "$runtime_deb" Depends)
grep -qE '(^|, )libc6( |,|$)' <<<"$runtime_depends" ||
    problem "$runtime does not depend on libc6 (Depends: '$runtime_depends')"
shlibs=$(dpkg-deb --info "$packages/$runtime_deb" shlibs 2>&1)
grep -qE "^libtessora $major $runtime \(>= $version\)\$" <<<"$shlibs" ||
    problem "$runtime has no shlibs line for libtessora.so.$major: '$shlibs'"
development_depends=$(field "$development_deb" Depends)
grep -qE "(^|, )$runtime \(= $version\)(,|$)" <<<"$development_depends" ||
    problem "$development does not depend on $runtime (= $version) (Depends: '$development_depends')"
python_depends=$(field "$python_deb" Depends)
for dependency in "$runtime \(= $version\)" "python3( \([^)]*\))?"; do
    grep -qE "(^|, )$dependency(,|$)" <<<"$python_depends" ||
        problem "$python does not depend on '$dependency' (Depends: '$python_depends')"
done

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
dist_packages=lib/python3/dist-packages
only_these "$python_deb" "$dist_packages/tessora/(__init__\\.py|__main__\\.py|py\\.typed)|$(debian_files "$python")"
# Each package's own files, so that the split cannot pass with one empty.
for expected in "$runtime_deb $libdir/libtessora.so.$major" "$runtime_deb share/doc/tessora/LICENSE" \
                "$development_deb $libdir/libtessora.so" "$development_deb $includedir/tessora.h" \
                "$development_deb $libdir/pkgconfig/tessora.pc"; do
    read -r deb file <<<"$expected"
    grep -qxF "$file" <(contents "$deb") || problem "$deb does not hold $file"
done
# The Python package's files are the tree's, unchanged.
for expected in "__init__.py hosts/tessora.py" "__main__.py packaging/python/tessora/__main__.py" \
                "py.typed packaging/python/tessora/py.typed"; do
    read -r file original <<<"$expected"
    cmp -s <(dpkg-deb --fsys-tarfile "$packages/$python_deb" | tar -xO "./$prefix/$dist_packages/tessora/$file" 2>/dev/null) \
           "$source/$original" || problem "$python_deb: its $dist_packages/tessora/$file is not $original"
done
for deb in "$runtime_deb" "$development_deb" "$python_deb"; do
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
for deb in "$runtime_deb" "$development_deb" "$python_deb"; do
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
for deb in "$runtime_deb" "$development_deb" "$python_deb"; do
    changelog=./$prefix/share/doc/${deb%%_*}/changelog.gz
    cmp -s <(dpkg-deb --fsys-tarfile "$packages/$deb" | tar -xO "$changelog" 2>/dev/null) \
           <(dpkg-deb --fsys-tarfile "$packages/$deb" | tar -xO "$changelog" 2>/dev/null | gzip -dc | gzip -9n) ||
        problem "$deb: its changelog.gz is not what gzip -9n makes of it"
done

# Every error and warning fails; information and pedantic tags do not.
if ! command -v "$lintian" >/dev/null; then
    problem "lintian is not installed (tools/install-dependencies.sh installs it)"
else
    for deb in "$runtime_deb" "$development_deb" "$python_deb"; do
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

# --- The Python package, unpacked beside them ---------------------------------------

# Installed, the package lies in the system's dist-packages and ld.so finds
# the library through the cache the ldconfig trigger updates. Unpacked, the
# two are in the scratch root: PYTHONPATH names its dist-packages and
# LD_LIBRARY_PATH its library folder, in their places, and nothing else of
# the tree or of this environment is on either path. -s leaves out the
# user's site-packages, where a tessora wheel may be installed; the check
# that the module and the library are the root's catches any other copy.
system_python=/usr/bin/python3
if [ ! -x "$system_python" ]; then
    problem "$system_python is not installed (tools/install-dependencies.sh installs it)"
else
    dpkg-deb -x "$packages/$python_deb" "$root" || problem "dpkg-deb -x $python_deb failed"
    # Both paths are read from another folder.
    usr=$(cd "$root/$prefix" && pwd) || { echo "FAIL: there is no $root/$prefix"; exit 1; }
    # Not in the tree, and where no tessora.py lies.
    elsewhere=$(mktemp -d "${TMPDIR:-/tmp}/tessora-debian-check.XXXXXX") || { echo "FAIL: mktemp failed"; exit 1; }
    trap 'rm -rf "$elsewhere"' EXIT
    in_root() {
        (cd "$elsewhere" && env -u PYTHONHOME -u PYTHONSTARTUP -u TESSORA_LIBRARY PYTHONDONTWRITEBYTECODE=1 \
            PYTHONPATH="$usr/$dist_packages" LD_LIBRARY_PATH="$usr/$libdir" "$system_python" -s "$@")
    }
    if ! output=$(in_root - "$usr" "$dist_packages" "$libdir/libtessora.so.$version" 2>&1 <<'PYTHON'
import base64, os, sys
prefix, dist_packages, library = sys.argv[1:]
import tessora

problems = []
module = os.path.join(prefix, dist_packages, "tessora", "__init__.py")
found = getattr(tessora, "__file__", None)
if found is None or os.path.realpath(found) != os.path.realpath(module):
    sys.exit("tessora was imported from %s, not %s" % (found or "a folder without __init__.py", module))
if tessora.library_path() != "libtessora.so.1":
    problems.append("library_path() is %r, not the system loader's libtessora.so.1" % tessora.library_path())
with open("/proc/self/maps") as maps:
    # The path is the sixth field and may hold spaces itself.
    mapped = {line.rstrip("\n").split(None, 5)[5] for line in maps if "libtessora.so" in line}
if {os.path.realpath(path) for path in mapped} != {os.path.realpath(os.path.join(prefix, library))}:
    problems.append("the library mapped is %s, not %s" % (sorted(mapped), os.path.join(prefix, library)))
for data in (b"", b"f", b"fo", b"foo", b"foob", b"fooba", b"foobar", bytes(range(256)) * 3):
    for name, encode, decode in (("b64", tessora.b64encode, tessora.b64decode),
                                 ("b32", tessora.b32encode, tessora.b32decode)):
        expected = getattr(base64, name + "encode")(data)
        if encode(data) != expected:
            problems.append("%sencode(%r...) is %r, not %r" % (name, data[:8], encode(data)[:16], expected[:16]))
        if decode(expected) != data:
            problems.append("%sdecode(%r...) does not give the bytes back" % (name, expected[:16]))
print("\n".join(problems))
sys.exit(1 if problems else 0)
PYTHON
    ); then
        problem "the unpacked Python package:" $'\n'"$output"
    fi
    # Lines longer than the 76 columns both wrap at, and bytes of every value.
    head -c 3000 /dev/urandom >"$elsewhere/data"
    for converter in base64 base32; do
        option=
        [ "$converter" = base32 ] && option=--base32
        if ! in_root -m tessora $option data >"$elsewhere/$converter.out" 2>"$elsewhere/$converter.err"; then
            problem "python3 -m tessora $option failed:" "$(cat "$elsewhere/$converter.err")"
        elif ! (cd "$elsewhere" && "$converter" data | cmp -s - "$converter.out"); then
            problem "python3 -m tessora $option data differs from coreutils' $converter data"
        fi
    done
fi

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s) with $runtime_deb, $development_deb and $python_deb"
    exit 1
fi
echo "$runtime_deb, $development_deb and $python_deb: fields, contents, the unpacked tree and its Python package as expected"
