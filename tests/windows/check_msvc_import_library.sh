#!/usr/bin/env bash
# Checks Tessora.lib, the import library for MSVC, as linkers see it:
#
#   - llvm-nm (the short import format as link.exe reads it) and MinGW's nm
#     both find _GetBase32Decode@4 and __imp__GetBase32Decode@4 and so on
#     for the four functions on i386, GetBase32Decode and
#     __imp_GetBase32Decode on x64, and no other function;
#   - every member names Tessora.dll;
#   - the names a linker writes into the importing program are the four
#     undecorated exports of the DLL.
#
# usage: check_msvc_import_library.sh Tessora.lib NM LLVM_NM OBJDUMP i386|x86-64
# Prints every problem it finds and exits with 1 if there was any.
set -u
# section_strings OBJDUMP FILE SECTION
source "$(dirname "${BASH_SOURCE[0]}")/section_strings.sh"

if [ $# -ne 5 ]; then
    echo "usage: $0 Tessora.lib NM LLVM_NM OBJDUMP i386|x86-64" >&2
    exit 2
fi
library=$1 nm=$2 llvm_nm=$3 objdump=$4 machine=$5
case $machine in
    i386) prefix=_ suffix=@4 ;;
    x86-64) prefix= suffix= ;;
    *) echo "unknown machine '$machine'" >&2; exit 2 ;;
esac
expected_names=(GetBase32Decode GetBase32Encode GetBase64Decode GetBase64Encode)

problems=0
problem() {
    echo "FAIL: $*"
    problems=$((problems + 1))
}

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

# llvm-nm heads each member's symbols with the member's name, which in an
# import library is the DLL's.
members=$(sed -nE 's/^(.+):$/\1/p' <<<"$llvm_symbols" | sort -u)
[ "$members" = Tessora.dll ] || problem "the members name '$(echo $members)', not Tessora.dll"

# The hint/name entries as MinGW's objdump synthesises them from the short
# import members, printable characters only, one string a line.
imported_names=$(section_strings "$objdump" "$library" '.idata$6' 2>/dev/null | grep -v '^Tessora\.dll$' | sort)
[ "$imported_names" = "$(printf '%s\n' "${expected_names[@]}" | sort)" ] ||
    problem "a program linked against it would import '$(echo $imported_names)', not '${expected_names[*]}'"

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s) with $library"
    exit 1
fi
echo "$library: symbols, module name and imported names as expected"
