#!/usr/bin/env bash
# Builds the library twice from SOURCE, each time configured afresh with the
# given CMake arguments but in build folders of different paths (and path
# lengths), with debug information, where paths would show first, and checks
# that the result does not depend on where it was built:
#
#   - each of FILES (;-separated, relative to the build folder) is byte for
#     byte the same in both builds;
#   - `cmake --install --strip` of the two builds installs the same files
#     with the same bytes;
#   - none of those files holds the path of the build folder (as written or
#     as dlltool turns it into a member name) or of the source tree;
#   - every PE image among them has 0, no link time, in its header.
#
# Only the library is built: no tests, examples or benchmarks.
#
# usage: check_reproducible_build.sh WORK SOURCE CMAKE FILES [CMAKE ARGUMENTS...]
# Prints every problem it finds and exits with 1 if there was any.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/pe_timestamp.sh"

if [ $# -lt 4 ]; then
    echo "usage: $0 WORK SOURCE CMAKE FILES [CMAKE ARGUMENTS...]" >&2
    exit 2
fi
work=$1 source=$2 cmake=$3
IFS=';' read -r -a files <<<"$4"
shift 4

# problem MESSAGE...
source "$(dirname "${BASH_SOURCE[0]}")/problems.sh"

rm -rf "$work"
mkdir -p "$work"
short=$work/a
long=$work/a-build-folder-with-a-much-longer-path

for build in "$short" "$long"; do
    log=$build.log
    if ! { "$cmake" -S "$source" -B "$build" -DTESSORA_BUILD_TESTS=OFF -DTESSORA_BUILD_EXAMPLES=OFF \
               -DTESSORA_BUILD_BENCHMARKS=OFF "$@" &&
           "$cmake" --build "$build" -j "$(nproc)" &&
           "$cmake" --install "$build" --prefix "$build-installed" --strip; } >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "FAIL: building or installing in $build failed; see $log"
        exit 1
    fi
done

# Every file compared, as a path relative to either build folder.
compared=()
for file in "${files[@]}"; do
    [ -f "$short/$file" ] || { problem "the build made no $file"; continue; }
    compared+=("$file")
done
installed_short=$(cd "$short-installed" && find . \( -type f -o -type l \) | sort)
installed_long=$(cd "$long-installed" && find . \( -type f -o -type l \) | sort)
if [ "$installed_short" != "$installed_long" ]; then
    problem "the two builds install different files:"
    diff <(echo "$installed_short") <(echo "$installed_long") | sed -n 's/^[<>]/  &/p'
fi
[ -n "$installed_short" ] || problem "the install rules installed nothing"
while read -r file; do
    [ -n "$file" ] && [ -f "$short-installed/$file" ] && [ ! -L "$short-installed/$file" ] &&
        compared+=("-installed/${file#./}")
done <<<"$installed_short"

# dlltool's member names spell the folder with '_' for '/', '.' and '-'.
mangled() { tr '/.-' '___' <<<"$1"; }

for file in "${compared[@]}"; do
    # Either a build output (relative) or an installed file ("-installed/...").
    case $file in
        -installed/*) one=$short$file other=$long$file name="the installed ${file#-installed/}" ;;
        *) one=$short/$file other=$long/$file name=$file ;;
    esac
    if [ ! -f "$other" ]; then
        problem "only one build has $name"
        continue
    fi
    cmp -s "$one" "$other" || problem "$name differs between the two builds: $(cmp "$one" "$other" 2>&1 | head -n 1)"
    for build in "$short" "$long"; do
        copy=$build${one#"$short"}
        for path in "$build" "$(mangled "$build")" "$source"; do
            grep -qF -- "$path" "$copy" && problem "$copy holds the path $path"
        done
    done
    if stamp=$(pe_timestamp "$one"); then
        [ "$stamp" = 0 ] || problem "the PE header of $name holds a link time ($stamp)"
    fi
done

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s): the build depends on where it was made"
    exit 1
fi
echo "built in $short and $long: identical, and free of either path:" "${files[@]}" \
    "and the $(wc -l <<<"$installed_short") installed files"
