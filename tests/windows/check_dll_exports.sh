#!/usr/bin/env bash
# Checks Tessora.dll and its import library as hosts and linkers see them:
#
#   - the export directory names the module Tessora.dll, starts its ordinals
#     at 1 and holds exactly four exports, none of them forwarded;
#   - their names are GetBase32Decode, GetBase32Encode, GetBase64Decode and
#     GetBase64Encode, undecorated, in that (ascending) order, at ordinals
#     1 to 4 in the same order;
#   - the DLL is a PE image for the expected machine (i386 or x86-64);
#   - on i386, each of them is a stdcall function of one 4-byte argument: it
#     returns with `ret $0x4`, and its code ends with that instruction (x64
#     has a single calling convention, in which the caller owns the stack);
#   - the DLL imports from KERNEL32.dll and msvcrt.dll only, and delay-loads
#     nothing;
#   - the import library defines _GetBase32Decode@4 and so on on i386 (what
#     a C caller that declares the functions __stdcall refers to), the plain
#     names GetBase32Decode and so on on x64, nothing else, and imports the
#     undecorated names from Tessora.dll.
#
# usage: check_dll_exports.sh Tessora.dll libTessora.dll.a OBJDUMP NM i386|x86-64
# Prints every problem it finds and exits with 1 if there was any.

set -u

if [ $# -ne 5 ]; then
    echo "usage: $0 Tessora.dll libTessora.dll.a OBJDUMP NM i386|x86-64" >&2
    exit 2
fi
dll=$1
import_library=$2
objdump=$3
nm=$4
machine=$5
case $machine in
    i386) expected_format=pei-i386 symbol_prefix=_ symbol_suffix=@4 ;;
    x86-64) expected_format=pei-x86-64 symbol_prefix= symbol_suffix= ;;
    *) echo "unknown machine '$machine'" >&2; exit 2 ;;
esac

expected_module_name=Tessora.dll
expected_names=(GetBase32Decode GetBase32Encode GetBase64Decode GetBase64Encode)
allowed_imports=(kernel32.dll msvcrt.dll)

problems=0
problem() {
    echo "FAIL: $*"
    problems=$((problems + 1))
}

# --- Reading objdump's output ----------------------------------------------

# objdump -p output from the line that starts with $1 up to the next
# top-level heading.
headers_part() {
    awk -v start="$1" '
        index($0, start) == 1 { inside = 1; print; next }
        inside && /^(The |There is |PE File )/ { exit }
        inside { print }' <<<"$headers"
}

# section_strings OBJDUMP FILE SECTION
source "$(dirname "${BASH_SOURCE[0]}")/section_strings.sh"

lowercase() { tr '[:upper:]' '[:lower:]' <<<"$1"; }

headers=$("$objdump" -p "$dll") || { echo "FAIL: $objdump -p $dll failed"; exit 1; }

format=$(sed -nE 's/^.*file format (.*)$/\1/p' <<<"$headers" | head -n 1)
[ "$format" = "$expected_format" ] || problem "$dll is a '$format' image, not '$expected_format'"

# --- Export directory -------------------------------------------------------

exports=$(headers_part "The Export Tables")
if [ -z "$exports" ]; then
    problem "$dll has no export table"
    exit 1
fi

module_name=$(awk '/^Name[ \t]/ { print $3 }' <<<"$exports")
[ "$module_name" = "$expected_module_name" ] ||
    problem "the export directory names the module '$module_name', not '$expected_module_name'"

ordinal_base=$(awk '/^Ordinal Base/ { print $3 }' <<<"$exports")
[ "$ordinal_base" = 1 ] || problem "the ordinal base is '$ordinal_base', not 1"

# The two counts, under "Number in:".
address_count=$(awk '/^Number in:/ { inside = 1; next } inside && /Export Address Table/ { print $NF; exit }' <<<"$exports")
name_count=$(awk '/^Number in:/ { inside = 1; next } inside && /Name Pointer\/Ordinal/ { print $NF; exit }' <<<"$exports")
[ "$((16#${address_count:-0}))" -eq 4 ] ||
    problem "the export address table has $((16#${address_count:-0})) entries, not 4"
[ "$((16#${name_count:-0}))" -eq 4 ] ||
    problem "the export name table has $((16#${name_count:-0})) entries, not 4"

# "ORDINAL RVA KIND" for each export address, e.g. "1 2c50 Export".
address_table=$(sed -nE 's/^\s*\[ *[0-9]+\] \+base\[ *([0-9]+)\] ([0-9a-f]+) (Export|Forwarder) RVA(.*)$/\1 \2 \3\4/p' <<<"$exports")
while read -r ordinal rva kind rest; do
    [ "$kind" = Export ] || problem "ordinal $ordinal is forwarded to ${rest#-- }"
done <<<"$address_table"

# "ORDINAL NAME" for each name, in the order of the name table; objdump
# prints the ordinal less the base.
name_table=$(awk -v base="${ordinal_base:-0}" '
    /^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
    inside && /^$/ { exit }
    inside { gsub(/\[|\]/, " "); print $1 + base, $2 }' <<<"$exports")

position=0
while read -r ordinal name; do
    [ -n "$name" ] || continue
    case $name in
        *@* | _*) problem "export name '$name' is decorated" ;;
    esac
    expected=${expected_names[position]:-}
    if [ -z "$expected" ]; then
        problem "extra export '$name' at ordinal $ordinal"
    elif [ "$name" != "$expected" ]; then
        problem "export name $((position + 1)) is '$name', expected '$expected'"
    fi
    [ "$ordinal" -eq $((position + 1)) ] ||
        problem "'$name' has ordinal $ordinal, expected $((position + 1))"
    position=$((position + 1))
done <<<"$name_table"
[ "$position" -ge ${#expected_names[@]} ] ||
    problem "only $position exports have a name, expected ${#expected_names[@]}"

# --- Calling convention of each export --------------------------------------

image_base=$(awk '$1 == "ImageBase" { print $2 }' <<<"$headers")
# Function starts, to find where each export's code ends.
symbol_addresses=$("$nm" -n --defined-only "$dll" 2>/dev/null | awk '{ print $1 }' | sort -u)
[ -n "$symbol_addresses" ] || problem "$dll has no symbol table, so its functions cannot be told apart"

padding='^(nop[wl]?( .*)?|xchg +%ax,%ax|lea +0x0\(%[a-z]+(,%eiz,1)?\),%[a-z]+|int3)$'

while [ "$machine" = i386 ] && read -r ordinal rva kind rest; do
    [ "$kind" = Export ] && [ -n "$symbol_addresses" ] || continue
    start=$((16#$image_base + 16#$rva))
    end=
    while read -r address; do
        if [ "$((16#$address))" -gt "$start" ]; then end=$((16#$address)); break; fi
    done <<<"$symbol_addresses"
    if [ -z "$end" ]; then
        problem "cannot tell where the code of ordinal $ordinal ends"
        continue
    fi
    instructions=$("$objdump" -d --no-show-raw-insn \
                       --start-address="$(printf '0x%x' "$start")" --stop-address="$(printf '0x%x' "$end")" "$dll" |
                   sed -nE 's/^ *[0-9a-f]+:\s+(.*[^ ])\s*$/\1/p' | sed -E 's/\s+/ /g')
    if [ -z "$instructions" ]; then
        problem "ordinal $ordinal has no code"
        continue
    fi
    other_returns=$(grep -E '(^| )ret[lw]?( |$)' <<<"$instructions" | grep -vxE 'ret \$0x4' | sort -u)
    [ -z "$other_returns" ] ||
        problem "ordinal $ordinal also returns with '$(echo $other_returns)', which does not remove its argument"
    last=$(grep -vE "$padding" <<<"$instructions" | tail -n 1)
    [ "$last" = 'ret $0x4' ] || problem "the code of ordinal $ordinal ends with '$last', not 'ret \$0x4'"
done <<<"$address_table"

# --- Imports ------------------------------------------------------------------

while read -r imported; do
    allowed=no
    for candidate in "${allowed_imports[@]}"; do
        [ "$(lowercase "$imported")" = "$candidate" ] && allowed=yes
    done
    [ "$allowed" = yes ] || problem "$dll imports from $imported"
done < <(sed -nE 's/^\s*DLL Name: (.*)$/\1/p' <<<"$headers")

# Address and size, printed 8 and 8 digits wide on i386, 16 and 8 on x64.
delay_imports=$(awk '$1 == "Entry" && $2 == "d" { print $3 $4 }' <<<"$headers")
[ -n "$delay_imports" ] && [ -z "${delay_imports//0/}" ] || problem "$dll has a delay import directory"

# --- Import library -----------------------------------------------------------

library_symbols=$("$nm" "$import_library") || { problem "$nm $import_library failed"; library_symbols=; }
for name in "${expected_names[@]}"; do
    symbol=$symbol_prefix$name$symbol_suffix
    grep -qxE "[0-9a-f]+ T $symbol" <<<"$library_symbols" ||
        problem "the import library does not define $symbol"
    grep -qxE "[0-9a-f]+ I __imp_$symbol" <<<"$library_symbols" ||
        problem "the import library does not define __imp_$symbol"
done
expected_functions=$(printf "$symbol_prefix%s$symbol_suffix\n" "${expected_names[@]}" | sort)
defined_functions=$(awk '$2 == "T" { print $3 }' <<<"$library_symbols" | sort)
extra_functions=$(comm -13 <(echo "$expected_functions") <(echo "$defined_functions"))
[ -z "$extra_functions" ] || problem "the import library also defines" $extra_functions

# What a program linked against it asks the loader for: the hint/name
# entries and the module name.
imported_names=$(section_strings "$objdump" "$import_library" '.idata$6' | sort)
[ "$imported_names" = "$(printf '%s\n' "${expected_names[@]}" | sort)" ] ||
    problem "the import library imports '$(echo $imported_names)', not '${expected_names[*]}'"
library_modules=$(section_strings "$objdump" "$import_library" '.idata$7' | grep -i '\.dll$' | sort -u)
[ "$library_modules" = "$expected_module_name" ] ||
    problem "the import library imports from '$(echo $library_modules)', not '$expected_module_name'"

# --------------------------------------------------------------------------------

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s) with $dll or $import_library"
    exit 1
fi
echo "$dll and $import_library: exports, calling convention and imports as expected"
