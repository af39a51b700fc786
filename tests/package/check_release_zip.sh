#!/usr/bin/env bash
# Checks the Windows release zip that tests/package/make_packages.sh made
# from a build into PACKAGES, as a user who unpacks it sees it:
#
#   - PACKAGES holds that one archive, Tessora-VERSION-SUFFIX.zip, and it is
#     a zip file;
#   - it holds exactly Tessora.dll, tessora.h, tessora_import.def, libTessora.dll.a,
#     Tessora.lib (unless MSVC_LIB is "-": no llvm-dlltool), README.md,
#     LICENSE and the files of hosts/ (if any), all at the top level, with
#     no folder other than those of hosts/, Lib/ and cmake/;
#   - each is byte for byte the file that `cmake --install --strip` of the
#     build installs; tessora.h, README.md, LICENSE and the host modules are
#     the source tree's, tessora_import.def is the one this machine's
#     import libraries are made from, and the import libraries are the
#     build's;
#   - Tessora.dll is a PE image for MACHINE, stripped (no .debug_* section,
#     no symbol table) and without a link time in its header, and carries
#     every mitigation that tests/package/check_hardening.sh checks for
#     (read with llvm-readobj: $TESSORA_LLVM_READOBJ, else the first of
#     llvm-readobj and llvm-readobj-14 on the PATH);
#   - Lib/Tessora.ahk is hosts/Tessora.ahk and Lib/x64/Tessora.dll (win64)
#     or Lib/x86/Tessora.dll (win32) the zip's Tessora.dll; README.md is
#     docs/zip-README.md; cmake/ holds the CMake package;
#   - tests/package/consumer, configured with the triplet's toolchain file
#     and the unpacked zip as CMAKE_PREFIX_PATH, finds Tessora::tessora,
#     builds and runs; configured for the other bitness, it is refused;
#   - tests/package/consumer, compiled with CC against the archive's header
#     and each of its import libraries, runs beside the archive's
#     Tessora.dll (through EMULATOR, when one is given) and gets the right
#     results from all four functions; so does it against the import
#     library that `dlltool -k` (the triplet's, beside OBJDUMP, and
#     llvm-dlltool when installed) makes from each .def of the archive.
#
# usage: check_release_zip.sh PACKAGES BUILD WORK SOURCE VERSION SUFFIX i386|x86-64 MSVC_LIB|- OBJDUMP CMAKE CC [EMULATOR...]
# Prints every problem it finds and exits with 1 if there was any.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/pe_timestamp.sh"

if [ $# -lt 11 ]; then
    echo "usage: $0 PACKAGES BUILD WORK SOURCE VERSION SUFFIX i386|x86-64 MSVC_LIB|- OBJDUMP CMAKE CC [EMULATOR...]" >&2
    exit 2
fi
packages=$1 build=$2 work=$3 source=$4 version=$5 suffix=$6 machine=$7 msvc_lib=$8 objdump=$9 cmake=${10} cc=${11}
shift 11
emulator=("$@")
case $machine in
    i386) expected_format=pei-i386 module_definition=interface/tessora_import.def hardening_kind=win32
          ahk_folder=x86 bits=32 triplet=i686-w64-mingw32 other_triplet=x86_64-w64-mingw32 ;;
    x86-64) expected_format=pei-x86-64 module_definition=interface/tessora_x64.def hardening_kind=win64
            ahk_folder=x64 bits=64 triplet=x86_64-w64-mingw32 other_triplet=i686-w64-mingw32 ;;
    *) echo "unknown machine '$machine'" >&2; exit 2 ;;
esac
zip_name=Tessora-$version-$suffix.zip
zip=$packages/$zip_name

# problem MESSAGE...
source "$(dirname "${BASH_SOURCE[0]}")/problems.sh"
# joined LINES: the lines on one, between commas, since a name may hold a
# space and word splitting would cut it up.
joined() { awk 'NR > 1 { printf ", " } { printf "%s", $0 } END { print "" }' <<<"$1"; }

rm -rf "$work"
mkdir -p "$work"

# --- The archive ----------------------------------------------------------------

made=$(find "$packages" -mindepth 1 -maxdepth 1 -type f -printf '%f\n' 2>/dev/null | sort)
[ "$made" = "$zip_name" ] || problem "$packages holds '$(joined "$made")', not just $zip_name"
if [ ! -f "$zip" ]; then
    echo "FAIL: there is no $zip"
    exit 1
fi
[ "$(head -c 4 "$zip" | od -An -t x1 | tr -d ' ')" = 504b0304 ] || problem "$zip_name is not a zip archive"

# Each entry and where it comes from, a tab between them: relative to the
# source tree, or absolute for the build's own files, or "-" for the DLL,
# which only the install rules make (stripped).
tab=$'\t'
host_files=$( (cd "$source/hosts" 2>/dev/null && find . -type f | sed 's|^\./||') | sort)
expected=$(sed '/^$/d' <<EOF_ENTRIES
Tessora.dll$tab-
tessora.h${tab}interface/tessora.h
tessora_import.def$tab$module_definition
libTessora.dll.a$tab$build/bin/libTessora.dll.a
$([ "$msvc_lib" != - ] && echo "Tessora.lib$tab$msvc_lib")
README.md${tab}docs/zip-README.md
LICENSE${tab}LICENSE
$([ -f "$source/hosts/Tessora.ahk" ] && echo "Lib/Tessora.ahk${tab}hosts/Tessora.ahk")
Lib/$ahk_folder/Tessora.dll$tab-
cmake/TessoraConfig.cmake${tab}cmake/TessoraZipConfig.cmake
cmake/TessoraConfigVersion.cmake$tab$build/zip-package/TessoraConfigVersion.cmake
$(sed "s|^.\{1,\}\$|&${tab}hosts/&|" <<<"$host_files")
EOF_ENTRIES
)
expected_entries=$(cut -f 1 <<<"$expected" | sort)
# The folders that hold host modules may have entries of their own.
expected_folders=$(cut -f 1 <<<"$expected" | sed -n 's|/[^/]*$|/|p' |
    awk -F/ '{ path = ""; for (i = 1; i < NF; i++) { path = path $i "/"; print path } }' | sort -u)

if ! listing=$("$cmake" -E tar tf "$zip" 2>&1); then
    echo "$listing"
    echo "FAIL: cannot list $zip_name"
    exit 1
fi
entries=$(grep -v '/$' <<<"$listing" | sed '/^$/d' | sort)
folders=$(grep '/$' <<<"$listing" | sort)
if [ "$entries" != "$expected_entries" ]; then
    problem "$zip_name holds other files than expected:"
    diff <(echo "$expected_entries") <(echo "$entries") | sed -n 's/^[<>]/  &/p'
fi
unexpected_folders=$(comm -13 <(echo "$expected_folders") <(echo "$folders") | sed '/^$/d')
[ -z "$unexpected_folders" ] || problem "$zip_name has folders: $(joined "$unexpected_folders")"

unpacked=$work/unpacked
mkdir -p "$unpacked"
(cd "$unpacked" && "$cmake" -E tar xf "$zip") || { echo "FAIL: cannot unpack $zip_name"; exit 1; }

# --- Byte for byte what the install rules ship ----------------------------------

installed=$work/installed
if ! "$cmake" --install "$build" --prefix "$installed" --strip >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    problem "cmake --install --strip failed"
fi
while IFS=$tab read -r entry origin; do
    [ -f "$unpacked/$entry" ] || continue
    cmp -s "$unpacked/$entry" "$installed/$entry" ||
        problem "$entry is not the file that cmake --install --strip installs"
    case $origin in
        -) ;;
        /*) cmp -s "$unpacked/$entry" "$origin" || problem "$entry is not a copy of $origin" ;;
        *) cmp -s "$unpacked/$entry" "$source/$origin" || problem "$entry is not a copy of $origin" ;;
    esac
done <<<"$expected"

# --- The DLL as it ships --------------------------------------------------------

dll=$unpacked/Tessora.dll
if [ -f "$dll" ]; then
    if file_header=$("$objdump" -f "$dll" 2>&1) && sections=$("$objdump" -h "$dll" 2>&1); then
        format=$(sed -nE 's/^.*file format (.*)$/\1/p' <<<"$file_header" | head -n 1)
        [ "$format" = "$expected_format" ] || problem "Tessora.dll is a '$format' image, not '$expected_format'"
        grep -qw HAS_SYMS <<<"$file_header" && problem "Tessora.dll still has a symbol table"
        debug_sections=$(awk '$2 ~ /^\.debug/ { print $2 }' <<<"$sections")
        [ -z "$debug_sections" ] || problem "Tessora.dll has debug sections: $(joined "$debug_sections")"
        # The two checks above would pass for a file with no sections at all.
        grep -qE '^ +[0-9]+ \.text ' <<<"$sections" || problem "objdump finds no .text section in Tessora.dll"
    else
        echo "$file_header"
        problem "$objdump cannot read Tessora.dll"
    fi
    stamp=$(pe_timestamp "$dll") || problem "Tessora.dll has no PE header"
    [ "${stamp:-0}" = 0 ] || problem "the PE header of Tessora.dll holds a link time ($stamp)"
    # The same check as the suite's on the built DLL, on the file users get:
    # strip rewrites the whole image and must keep every flag and .reloc.
    readobj=${TESSORA_LLVM_READOBJ:-$(command -v llvm-readobj || command -v llvm-readobj-14)}
    if [ -z "$readobj" ]; then
        problem "llvm-readobj is not installed (tools/install-dependencies.sh installs it), so the hardening of Tessora.dll is unchecked"
    else
        # The 32-bit check also disassembles the DLL, with the triplet's objdump.
        hardening_tools=("$readobj")
        [ "$hardening_kind" = win32 ] && hardening_tools+=("$objdump")
        bash "$(dirname "${BASH_SOURCE[0]}")/check_hardening.sh" "$hardening_kind" "$dll" "${hardening_tools[@]}" ||
            problem "Tessora.dll lacks the mitigations above"
    fi
fi

# The AutoHotkey library folder's DLL is the same stripped file.
if [ -f "$dll" ] && [ -f "$unpacked/Lib/$ahk_folder/Tessora.dll" ]; then
    cmp -s "$dll" "$unpacked/Lib/$ahk_folder/Tessora.dll" || problem "Lib/$ahk_folder/Tessora.dll is not the zip's Tessora.dll"
fi

# --- A program built against the archive alone ----------------------------------

consumer_main=$source/tests/package/consumer/main.c
# consumer KEY LABEL IMPORT_LIBRARY: compiles tests/package/consumer against
# the archive's header and IMPORT_LIBRARY into consumer-KEY.exe and runs it
# beside the archive's DLL; LABEL names the library in what it reports.
consumer() {
    local key=$1 label=$2 library=$3
    local program=$unpacked/consumer-$key.exe log=$work/consumer-$key
    if ! "$cc" -Wall -Wextra -Wpedantic -Werror -I "$unpacked" "$consumer_main" "$library" \
            -o "$program" >"$log.log" 2>&1; then
        cat "$log.log"
        problem "the consumer does not link against $label"
        return
    fi
    if [ ${#emulator[@]} -eq 0 ]; then
        echo "not run: the consumer linked against $label (no emulator)"
        return
    fi
    # From the unpacked folder, so that the loader takes the Tessora.dll
    # beside the program and nothing else.
    if (cd "$unpacked" && "${emulator[@]}" "./${program##*/}") >"$log.out" 2>&1; then
        grep -q '^consumer: all conversions right' "$log.out" ||
            problem "the consumer linked against $label exited 0 without its final line"
    else
        cat "$log.out"
        problem "the consumer linked against $label failed"
    fi
}

for library in libTessora.dll.a Tessora.lib; do
    [ -f "$unpacked/$library" ] && consumer "${library%%.*}" "the archive's $library" "$unpacked/$library"
done

# A user who has only the module definition makes the import library
# himself, with the triplet's dlltool (found beside OBJDUMP) or llvm-dlltool,
# as the README tells him to; what he gets must link and load as the shipped
# ones do.
dlltools=("$(command -v "${objdump%objdump}dlltool")")
[ -n "${dlltools[0]}" ] || problem "there is no ${objdump%objdump}dlltool beside $objdump to make import libraries with"
llvm_dlltool=$(command -v llvm-dlltool || command -v llvm-dlltool-14 || true)
[ -n "$llvm_dlltool" ] && dlltools+=("$llvm_dlltool")
case $machine in
    i386) llvm_machine=i386 ;;
    x86-64) llvm_machine=i386:x86-64 ;;
esac
definitions=0
for definition in "$unpacked"/*.def; do
    [ -f "$definition" ] || continue
    definitions=$((definitions + 1))
    name=${definition##*/}
    for dlltool in "${dlltools[@]}"; do
        [ -x "$dlltool" ] || continue
        tool=${dlltool##*/}
        machine_option=()
        [ "$dlltool" = "$llvm_dlltool" ] && machine_option=(-m "$llvm_machine")
        key=${name%.def}-$tool
        if ! "$dlltool" "${machine_option[@]}" -k -D Tessora.dll -d "$definition" -l "$work/$key.a" \
                >"$work/$key.log" 2>&1; then
            cat "$work/$key.log"
            problem "$tool cannot make an import library from $name"
            continue
        fi
        consumer "$key" "the import library that $tool -k makes from $name" "$work/$key.a"
    done
done
[ "$definitions" -ne 0 ] || problem "$zip_name holds no module definition to make an import library from"

# --- The archive as a CMake package ---------------------------------------------
# tests/package/consumer, configured with the triplet's toolchain and the
# unpacked folder alone as its prefix, finds Tessora::tessora, builds and
# runs beside the zip's DLL; a consumer of the other bitness is refused.

# package_consumer KEY TRIPLET: configures the consumer into WORK/cmake-KEY;
# its output goes to WORK/cmake-KEY.log.
package_consumer() {
    "$cmake" -S "$source/tests/package/consumer" -B "$work/cmake-$1" \
        -DCMAKE_TOOLCHAIN_FILE="$source/cmake/$2.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$unpacked" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
        -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF >"$work/cmake-$1.log" 2>&1
}
if ! package_consumer "$suffix" "$triplet"; then
    cat "$work/cmake-$suffix.log"
    problem "find_package(Tessora) fails on the unpacked $zip_name"
elif ! "$cmake" --build "$work/cmake-$suffix" >"$work/cmake-$suffix-build.log" 2>&1; then
    cat "$work/cmake-$suffix-build.log"
    problem "the consumer of the CMake package does not build"
else
    # The compiler's warnings are errors; ld's are not, and it links
    # __stdcall references to the DLL itself with only a warning.
    if grep -i 'warning' "$work/cmake-$suffix-build.log"; then
        problem "the consumer of the CMake package builds with warnings"
    fi
    found=$(sed -n 's/^Tessora_DIR:PATH=//p' "$work/cmake-$suffix/CMakeCache.txt")
    [ "$found" = "$unpacked/cmake" ] || problem "find_package(Tessora) took '$found', not $unpacked/cmake"
    cp "$work/cmake-$suffix/tessora_consumer.exe" "$unpacked/consumer-cmake.exe"
    if [ ${#emulator[@]} -eq 0 ]; then
        echo "not run: the consumer of the CMake package (no emulator)"
    elif (cd "$unpacked" && "${emulator[@]}" ./consumer-cmake.exe) >"$work/consumer-cmake.out" 2>&1; then
        grep -q '^consumer: all conversions right' "$work/consumer-cmake.out" ||
            problem "the consumer of the CMake package exited 0 without its final line"
    else
        cat "$work/consumer-cmake.out"
        problem "the consumer of the CMake package failed"
    fi
fi
if package_consumer other "$other_triplet"; then
    problem "find_package(Tessora) on the $suffix zip accepts a consumer of the other bitness"
elif ! grep -qF "$unpacked/cmake/TessoraConfig.cmake, version: $version ($bits""bit)" "$work/cmake-other.log"; then
    cat "$work/cmake-other.log"
    problem "the consumer of the other bitness failed for another reason than the package's version file"
fi

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s) with $zip"
    exit 1
fi
echo "$zip: $(wc -l <<<"$expected_entries") files as expected: $(joined "$expected_entries")"
