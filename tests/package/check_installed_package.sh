#!/usr/bin/env bash
# Checks an installed Linux tree as a user of the package sees it, either one
# that `cmake --install` of the build puts into a scratch prefix (--install
# BUILD), or one unpacked from the release packages (--prefix PREFIX: the
# tarball, or the Debian packages extracted into a scratch root, far from
# where they were built and from where they would be installed):
#
#   - the prefix holds exactly the shared library with its SONAME links, the
#     header, the CMake package files, tessora.pc, README.md and LICENSE and
#     the host modules of hosts/ (if any), nothing of the tests or the
#     internal static library; the files copied from the source tree are
#     copies of it;
#   - with --prefix, the library is stripped: no .symtab, no .debug_*;
#   - the library has full RELRO, a stack that is not executable and no
#     writable and executable segment (tests/package/check_hardening.sh);
#   - tests/package/consumer builds with find_package(Tessora) and with
#     `pkg-config --cflags --libs tessora`, both of which find the prefix
#     from where their files lie, resolves libtessora.so.1 from the prefix
#     and gets the right results from all four functions;
#   - find_package(Tessora 2) is refused.
#
# usage: check_installed_package.sh --install BUILD | --prefix PREFIX
#                                   WORK SOURCE LIBDIR INCLUDEDIR CMAKE CC PKG_CONFIG VERSION
set -u

usage() {
    echo "usage: $0 --install BUILD | --prefix PREFIX  WORK SOURCE LIBDIR INCLUDEDIR CMAKE CC PKG_CONFIG VERSION" >&2
    exit 2
}
[ $# -eq 10 ] || usage
mode=$1 tree=$2
shift 2
work=$1 source=$2 libdir=$3 includedir=$4 cmake=$5 cc=$6 pkg_config=$7 version=$8
major=${version%%.*}
consumer=$source/tests/package/consumer

# problem MESSAGE...
source "$(dirname "${BASH_SOURCE[0]}")/problems.sh"

rm -rf "$work"
mkdir -p "$work"
case $mode in
    --install)
        prefix=$work/prefix
        if ! "$cmake" --install "$tree" --prefix "$prefix" >"$work/install.log" 2>&1; then
            cat "$work/install.log"
            echo "FAIL: cmake --install failed"
            exit 1
        fi
        ;;
    --prefix)
        prefix=$tree
        [ -d "$prefix" ] || { echo "FAIL: there is no $prefix"; exit 1; }
        ;;
    *) usage ;;
esac
# The host modules, relative to hosts/.
host_files=$( (cd "$source/hosts" 2>/dev/null && find . -type f | sed 's|^\./||') | sort)

# --- What was installed -------------------------------------------------------

expected_files=$(sed '/^$/d' <<EOF_FILES | sort
$includedir/tessora.h
$libdir/cmake/Tessora/TessoraConfig.cmake
$libdir/cmake/Tessora/TessoraConfigVersion.cmake
$libdir/cmake/Tessora/TessoraTargets-release.cmake
$libdir/cmake/Tessora/TessoraTargets.cmake
$libdir/libtessora.so
$libdir/libtessora.so.$major
$libdir/libtessora.so.$version
$libdir/pkgconfig/tessora.pc
share/doc/tessora/LICENSE
share/doc/tessora/README.md
$(sed 's|^.|share/tessora/hosts/&|' <<<"$host_files")
EOF_FILES
)
installed_files=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
# The build type names one of the target files; compare it as "release".
installed_files=$(sed -E 's|TessoraTargets-[a-z]+\.cmake$|TessoraTargets-release.cmake|' <<<"$installed_files" | sort)
if [ "$installed_files" != "$expected_files" ]; then
    problem "the prefix holds other files than expected:"
    diff <(echo "$expected_files") <(echo "$installed_files") | sed -n 's/^[<>]/  &/p'
fi

[ -L "$prefix/$libdir/libtessora.so" ] && [ "$(readlink "$prefix/$libdir/libtessora.so")" = "libtessora.so.$major" ] ||
    problem "libtessora.so is not a link to libtessora.so.$major"
[ -L "$prefix/$libdir/libtessora.so.$major" ] && [ "$(readlink "$prefix/$libdir/libtessora.so.$major")" = "libtessora.so.$version" ] ||
    problem "libtessora.so.$major is not a link to libtessora.so.$version"
same_as_source() {
    cmp -s "$prefix/$1" "$source/$2" || problem "the installed $1 is not a copy of $2"
}
same_as_source "$includedir/tessora.h" interface/tessora.h
same_as_source share/doc/tessora/README.md README.md
same_as_source share/doc/tessora/LICENSE LICENSE
while read -r file; do
    [ -n "$file" ] && same_as_source "share/tessora/hosts/$file" "hosts/$file"
done <<<"$host_files"

# What ships is stripped; `cmake --install` without --strip leaves the
# symbol table, which is the build's own business.
if [ "$mode" = --prefix ]; then
    library=$prefix/$libdir/libtessora.so.$version
    if sections=$(readelf -S -W "$library" 2>&1); then
        unstripped=$(awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^\.(symtab|debug_)/) print $i }' <<<"$sections" | sort -u)
        [ -z "$unstripped" ] || problem "libtessora.so.$version is not stripped: it has" $unstripped
    else
        echo "$sections"
        problem "readelf cannot read $library"
    fi
fi

# The mitigations the loader reads from the library's headers; strip
# rewrites the file, so the shipped one is checked, not only the build's.
bash "$(dirname "${BASH_SOURCE[0]}")/check_hardening.sh" linux "$prefix/$libdir/libtessora.so.$version" readelf ||
    problem "libtessora.so.$version lacks the mitigations above"

# --- The consumer, run from the prefix ------------------------------------------

# Runs the consumer and checks that the loader took libtessora.so.1 from
# the prefix, not from the build tree.
run_consumer() {
    local how=$1 program=$2
    shift 2
    local resolved
    # ldd prints "NAME => PATH (ADDRESS)"; the path is taken whole, for a
    # prefix whose folders have spaces in their names.
    resolved=$(env "$@" ldd "$program" |
        sed -n 's/^[[:space:]]*libtessora\.so\.'"$major"' => \(.*\) (0x[0-9a-f]*)$/\1/p')
    [ "$resolved" = "$prefix/$libdir/libtessora.so.$major" ] ||
        problem "the $how consumer loads libtessora.so.$major from '$resolved', not from the prefix"
    if env "$@" "$program" >"$work/$how.out" 2>&1; then
        grep -q '^consumer: all conversions right$' "$work/$how.out" ||
            problem "the $how consumer exited 0 without its final line"
    else
        cat "$work/$how.out"
        problem "the $how consumer failed"
    fi
}

# With find_package: the imported target carries the include directory and
# the library; CMake's build RPATH finds it in the prefix.
if "$cmake" -S "$consumer" -B "$work/cmake-consumer" -DCMAKE_C_COMPILER="$cc" \
        -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake-consumer.log" 2>&1 &&
   "$cmake" --build "$work/cmake-consumer" >>"$work/cmake-consumer.log" 2>&1; then
    package_dir=$(sed -n 's/^Tessora_DIR:[A-Z]*=//p' "$work/cmake-consumer/CMakeCache.txt")
    [ "$(realpath -m "$package_dir")" = "$(realpath -m "$prefix/$libdir/cmake/Tessora")" ] ||
        problem "find_package(Tessora) took the package in '$package_dir', not the prefix's"
    run_consumer find_package "$work/cmake-consumer/tessora_consumer"
else
    cat "$work/cmake-consumer.log"
    problem "the consumer does not build with find_package(Tessora)"
fi

# The version file: a consumer asking for the next major version is refused.
if "$cmake" -S "$consumer" -B "$work/cmake-consumer-next-major" -DCMAKE_C_COMPILER="$cc" \
        -DCMAKE_PREFIX_PATH="$prefix" -DTESSORA_REQUIRED_VERSION=$((major + 1)).0 \
        >"$work/cmake-consumer-next-major.log" 2>&1; then
    problem "find_package(Tessora $((major + 1)).0) accepted version $version"
elif ! grep -q "$version" "$work/cmake-consumer-next-major.log"; then
    cat "$work/cmake-consumer-next-major.log"
    problem "find_package(Tessora $((major + 1)).0) failed without naming version $version"
fi

# With pkg-config: only what tessora.pc says, the library found at run
# time through LD_LIBRARY_PATH.
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
# pkg-config quotes its answers for the shell, a space in a folder's name
# as "\ ": read without -r undoes that, splitting only where the shell would.
unquote() {
    # shellcheck disable=SC2162
    read -a words <<<"$1"
}
pc_version=$("$pkg_config" --modversion tessora 2>&1)
[ "$pc_version" = "$version" ] || problem "pkg-config gives version '$pc_version', not $version"
for kind in includedir libdir; do
    unquote "$("$pkg_config" --variable=$kind tessora 2>&1)"
    pc_dir="${words[*]}"
    expected_dir=$prefix/${!kind}
    [ "$(realpath -m "$pc_dir")" = "$(realpath -m "$expected_dir")" ] ||
        problem "tessora.pc gives the $kind '$pc_dir', not the prefix's $expected_dir"
done
if flags=$("$pkg_config" --cflags --libs tessora 2>"$work/pkg-config.log"); then
    unquote "$flags"
    if "$cc" -Wall -Wextra -Wpedantic -Werror "$consumer/main.c" "${words[@]}" \
            -o "$work/pkg-config-consumer" >"$work/pkg-config-consumer.log" 2>&1; then
        run_consumer pkg-config "$work/pkg-config-consumer" LD_LIBRARY_PATH="$prefix/$libdir"
    else
        cat "$work/pkg-config-consumer.log"
        problem "the consumer does not build with '$flags' from pkg-config"
    fi
else
    cat "$work/pkg-config.log"
    problem "pkg-config does not find tessora in $PKG_CONFIG_PATH"
fi

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s) with the installed package in $prefix"
    exit 1
fi
echo "installed package in $prefix: files, find_package(Tessora) and pkg-config tessora as expected"
