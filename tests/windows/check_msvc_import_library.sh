#!/usr/bin/env bash
# Checks Tessora.lib, the import library for MSVC, as linkers see it:
#
#   - llvm-nm (the short import format as link.exe reads it) and MinGW's nm
#     both find _GetBase32Decode@4 and __imp__GetBase32Decode@4 and so on
#     for the four functions on i386, GetBase32Decode and
#     __imp_GetBase32Decode on x64, and no other function;
#   - every member names Tessora.dll, and so does the import descriptor that
#     a linker copies into the importing program;
#   - the names a linker writes into the importing program are the four
#     undecorated exports of the DLL.
#
# usage: check_msvc_import_library.sh Tessora.lib NM LLVM_NM LLVM_READOBJ i386|x86-64
# Prints every problem it finds and exits with 1 if there was any.
set -u

if [ $# -ne 5 ]; then
    echo "usage: $0 Tessora.lib NM LLVM_NM LLVM_READOBJ i386|x86-64" >&2
    exit 2
fi
library=$1 nm=$2 llvm_nm=$3 readobj=$4 machine=$5
case $machine in
    i386) prefix=_ suffix=@4 ;;
    x86-64) prefix= suffix= ;;
    *) echo "unknown machine '$machine'" >&2; exit 2 ;;
esac
expected_names=(GetBase32Decode GetBase32Encode GetBase64Decode GetBase64Encode)
expected_module_name=Tessora.dll

problems=0
problem() {
    echo "FAIL: $*"
    problems=$((problems + 1))
}

# A tool that CMake did not find arrives as NAME-NOTFOUND.
for tool in "$nm" "$llvm_nm" "$readobj"; do
    command -v "$tool" >/dev/null ||
        problem "cannot run '$tool'; tools/install-dependencies.sh installs it (llvm-nm and llvm-readobj: package llvm-14)"
done
[ -f "$library" ] || problem "there is no $library"
[ "$problems" -eq 0 ] || exit 1

# --- Symbols ------------------------------------------------------------------

llvm_symbols=$("$llvm_nm" "$library") || { echo "FAIL: $llvm_nm $library failed"; exit 1; }
gnu_symbols=$("$nm" "$library") || { echo "FAIL: $nm $library failed"; exit 1; }

for name in "${expected_names[@]}"; do
    symbol=$prefix$name$suffix
    grep -qxE "[0-9a-f]+ T $symbol" <<<"$llvm_symbols" || problem "llvm-nm finds no $symbol"
    grep -qxE "[0-9a-f]+ T __imp_$symbol" <<<"$llvm_symbols" || problem "llvm-nm finds no __imp_$symbol"
    grep -qxE "[0-9a-f]+ T $symbol" <<<"$gnu_symbols" || problem "$nm finds no $symbol"
    grep -qxE "[0-9a-f]+ I __imp_$symbol" <<<"$gnu_symbols" || problem "$nm finds no __imp_$symbol"
done
expected_functions=$(for name in "${expected_names[@]}"; do
    echo "$prefix$name$suffix"
    echo "__imp_$prefix$name$suffix"
done | sort)
defined_functions=$(awk '$2 == "T" { print $3 }' <<<"$llvm_symbols" | sort)
[ "$defined_functions" = "$expected_functions" ] ||
    problem "the library defines the functions '$(echo $defined_functions)', not '$(echo $expected_functions)'"

# --- Members, as llvm-readobj decodes them ------------------------------------

members_output=$("$readobj" "$library" 2>&1) || { echo "FAIL: $readobj $library failed: $members_output"; exit 1; }

# One line per member: "NAME<TAB>FORMAT<TAB>NAME TYPE<TAB>SYMBOL..." from
# llvm-readobj's "File:", "Format:", "Name type:" and "Symbol:" lines. The
# import descriptor and its null terminators are objects, "LIB(MEMBER)";
# each function has a short import member, printed under its member name
# with its name type (how the linker derives the imported name from the
# symbol) and its two symbols.
members=$(awk -v library="$library" '
    function flush() { if (member != "") print member "\t" format "\t" name_type symbols }
    /^File: / {
        flush()
        member = substr($0, 7)
        if (index(member, library "(") == 1 && member ~ /\)$/)
            member = substr(member, length(library) + 2, length(member) - length(library) - 2)
        format = name_type = symbols = ""
    }
    /^Format: / { format = substr($0, 9) }
    /^Name type: / { name_type = substr($0, 12) }
    /^Symbol: / { symbols = symbols "\t" substr($0, 9) }
    END { flush() }' <<<"$members_output")

member_names=$(cut -f 1 <<<"$members" | sort -u)
[ "$member_names" = "$expected_module_name" ] ||
    problem "the members name '$(echo $member_names)', not $expected_module_name"

# The import descriptor holds the module name, which a linker writes into
# the importing program, in its .idata$6 section.
descriptor_strings=$("$readobj" --string-dump='.idata$6' "$library" 2>/dev/null) ||
    problem "$readobj --string-dump='.idata\$6' $library failed"
descriptor_modules=$(sed -nE 's/^\[ *[0-9a-f]+\] (.*)$/\1/p' <<<"$descriptor_strings" | sort -u)
[ "$descriptor_modules" = "$expected_module_name" ] ||
    problem "the import descriptor names the module '$(echo $descriptor_modules)', not $expected_module_name"

# imported_name NAME_TYPE SYMBOL: the name that a linker writes into the
# hint/name table for a short import of SYMBOL.
imported_name() {
    local name=$2
    case $1 in
        name) ;;
        noprefix) name=${name#[?@_]} ;;
        undecorate) name=${name#[?@_]}; name=${name%%@*} ;;
        *) name="(by $1)" ;;
    esac
    echo "$name"
}

imported_names=$(
    while IFS=$'\t' read -r _ format name_type symbols; do
        [ "$format" = COFF-import-file ] || continue
        # The public symbol, or the __imp_ one without its prefix for data.
        symbol=
        for candidate in $symbols; do
            [[ $candidate == __imp_* ]] || symbol=$candidate
        done
        if [ -z "$symbol" ]; then
            symbol=${symbols%%$'\t'*}
            symbol=${symbol#__imp_}
        fi
        imported_name "$name_type" "$symbol"
    done <<<"$members" | sort)
[ "$imported_names" = "$(printf '%s\n' "${expected_names[@]}" | sort)" ] ||
    problem "a program linked against it would import '$(echo $imported_names)', not '${expected_names[*]}'"

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s) with $library"
    exit 1
fi
echo "$library: symbols, module name and imported names as expected"
