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
# The tables are read with LLVM's tools, which decode them: llvm-readobj for
# the headers, the export address table with its names, the import and
# delay import descriptors and the strings of the import library's .idata
# sections; llvm-objdump for the export directory's module name (which
# llvm-readobj 14 does not print) and the disassembly; llvm-nm for the
# symbols.
#
# usage: check_dll_exports.sh Tessora.dll libTessora.dll.a LLVM_READOBJ LLVM_OBJDUMP LLVM_NM i386|x86-64
# Prints every problem it finds and exits with 1 if there was any.

set -u

if [ $# -ne 6 ]; then
    echo "usage: $0 Tessora.dll libTessora.dll.a LLVM_READOBJ LLVM_OBJDUMP LLVM_NM i386|x86-64" >&2
    exit 2
fi
dll=$1 import_library=$2 readobj=$3 llvm_objdump=$4 llvm_nm=$5 machine=$6
case $machine in
    i386)
        expected_format=COFF-i386 expected_machine=0x14C
        symbol_prefix=_ symbol_suffix=@4 ;;
    x86-64)
        expected_format=COFF-x86-64 expected_machine=0x8664
        symbol_prefix= symbol_suffix= ;;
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

# A tool that CMake did not find arrives as NAME-NOTFOUND.
for tool in "$readobj" "$llvm_objdump" "$llvm_nm"; do
    command -v "$tool" >/dev/null ||
        problem "cannot run '$tool'; tools/install-dependencies.sh installs it (package llvm-14)"
done
[ "$problems" -eq 0 ] || exit 1
for file in "$dll" "$import_library"; do
    [ -f "$file" ] || problem "there is no $file"
done
[ "$problems" -eq 0 ] || exit 1

# --- Reading llvm-readobj's output ------------------------------------------

# readobj_blocks KIND FIELD... < OUTPUT: for each top-level `KIND {` block,
# the values of the FIELDs in the order given, tab-separated (empty when the
# block has no such field), one block a line.
readobj_blocks() {
    awk -v kind="$1" -v fields="${*:2}" '
        BEGIN { count = split(fields, wanted, " ") }
        $0 == kind " {" { inside = 1; split("", value); next }
        inside && $0 == "}" {
            line = value[wanted[1]]
            for (i = 2; i <= count; i++) line = line "\t" value[wanted[i]]
            print line
            inside = 0
            next
        }
        inside && /^  [A-Za-z]+:/ {
            key = $1
            sub(/:$/, "", key)
            text = $0
            sub(/^  [A-Za-z]+: ?/, "", text)
            value[key] = text
        }'
}

# readobj_field KEY < OUTPUT: the value of the first "KEY: value" line, at
# any depth.
readobj_field() {
    awk -v key="$1" '
        { line = $0; sub(/^ +/, "", line) }
        index(line, key ": ") == 1 { print substr(line, length(key) + 3); exit }'
}

# readobj_strings < OUTPUT: the strings of an --string-dump, "[ OFFSET] TEXT"
# each, as "OFFSET TEXT" with the offset in decimal.
readobj_strings() {
    sed -nE 's/^\[ *([0-9a-f]+)\] (.*)$/\1 \2/p' | while read -r offset text; do
        echo "$((16#$offset)) $text"
    done
}

lowercase() { tr '[:upper:]' '[:lower:]' <<<"$1"; }

headers=$("$readobj" --file-headers "$dll" 2>&1) || { echo "FAIL: $readobj --file-headers $dll failed: $headers"; exit 1; }

# --- Machine ------------------------------------------------------------------

format=$(readobj_field Format <<<"$headers")
[ "$format" = "$expected_format" ] || problem "$dll is a '$format' file, not '$expected_format'"
machine_field=$(readobj_field Machine <<<"$headers")
[[ $machine_field == *"($expected_machine)" ]] ||
    problem "$dll is built for the machine '$machine_field', not $expected_machine"
grep -qx 'ImageOptionalHeader {' <<<"$headers" || problem "$dll has no optional header, so it is no PE image"
grep -qE '^ +IMAGE_FILE_DLL \(0x2000\)$' <<<"$headers" || problem "$dll is not marked IMAGE_FILE_DLL"

# --- Export directory -------------------------------------------------------

exports_output=$("$readobj" --coff-exports "$dll" 2>&1) ||
    { echo "FAIL: $readobj --coff-exports $dll failed: $exports_output"; exit 1; }
# "ORDINAL RVA NAME" for each entry of the export address table, in its
# order; llvm-readobj prints the ordinal with the base added, and an empty
# name for an entry that no name points to.
address_table=$(readobj_blocks Export Ordinal RVA Name <<<"$exports_output")
if [ -z "$address_table" ]; then
    problem "$dll has no export table"
    exit 1
fi

# The module name is the directory's Name field; llvm-objdump's "DLL name".
objdump_headers=$("$llvm_objdump" -p "$dll" 2>&1) ||
    { echo "FAIL: $llvm_objdump -p $dll failed: $objdump_headers"; exit 1; }
module_name=$(sed -nE 's/^ DLL name: (.*)$/\1/p' <<<"$objdump_headers")
[ "$module_name" = "$expected_module_name" ] ||
    problem "the export directory names the module '$module_name', not '$expected_module_name'"

# The first entry of the address table has the base as its ordinal.
ordinal_base=$(head -n 1 <<<"$address_table" | cut -f 1)
[ "$ordinal_base" = 1 ] || problem "the ordinal base is '$ordinal_base', not 1"

address_count=$(wc -l <<<"$address_table")
name_count=$(cut -f 3 <<<"$address_table" | grep -c .)
[ "$address_count" -eq 4 ] || problem "the export address table has $address_count entries, not 4"
[ "$name_count" -eq 4 ] || problem "$name_count entries of the export address table have a name, not 4"

# An export is forwarded when its RVA points into the export directory
# itself, at the "DLL.function" string that the loader resolves instead.
export_directory_start=$(readobj_field ExportTableRVA <<<"$headers")
export_directory_size=$(readobj_field ExportTableSize <<<"$headers")
forwarded_to() {
    sed -nE "s/^ +$1 +$2 .*\(forwarded to (.*)\)\$/\1/p" <<<"$objdump_headers"
}
while IFS=$'\t' read -r ordinal rva name; do
    if (( rva >= export_directory_start && rva < export_directory_start + export_directory_size )); then
        problem "ordinal $ordinal ($name) is forwarded to '$(forwarded_to "$ordinal" "$name")'"
    fi
done <<<"$address_table"

position=0
while IFS=$'\t' read -r ordinal rva name; do
    if [ -z "$name" ]; then
        problem "ordinal $ordinal has no name"
        continue
    fi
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
done <<<"$address_table"
[ "$position" -ge ${#expected_names[@]} ] ||
    problem "only $position exports have a name, expected ${#expected_names[@]}"

# --- Calling convention of each export --------------------------------------

image_base=$(readobj_field ImageBase <<<"$headers")
symbol_count=$(readobj_field SymbolCount <<<"$headers")
[ "${symbol_count:-0}" -gt 0 ] || problem "$dll has no symbol table, so nothing tells where its functions end"

# disassembly START: the instructions from START up to the next symbol,
# one a line, without their addresses or llvm-objdump's comments; nothing
# when no symbol follows, since then nothing tells where the code ends.
disassembly() {
    "$llvm_objdump" -d --no-show-raw-insn --start-address="$(printf '0x%x' "$1")" "$dll" |
    awk -v start="$(printf '%x' "$1")" '
        /^[0-9a-f]+ <.*>:$/ {
            address = $1
            sub(/^0+/, "", address)
            if (address != start) { ended = 1; exit }
            next
        }
        /^ *[0-9a-f]+:/ {
            line = $0
            sub(/^ *[0-9a-f]+:[ \t]+/, "", line)
            sub(/[ \t]+#.*$/, "", line)
            gsub(/[ \t]+/, " ", line)
            sub(/ $/, "", line)
            code = code line "\n"
        }
        END { if (ended) printf "%s", code }'
}

# Alignment padding after the last instruction, as llvm-objdump prints it.
padding='^((data16|cs) )*nop[wlq]?( .*)?$|^xchgw? %ax, %ax$|^lea[lq]? \(%[a-z]+(,%eiz)?\), %[a-z]+$|^int3$'

while [ "$machine" = i386 ] && [ "${symbol_count:-0}" -gt 0 ] && IFS=$'\t' read -r ordinal rva name; do
    (( rva >= export_directory_start && rva < export_directory_start + export_directory_size )) && continue
    instructions=$(disassembly $((image_base + rva)))
    if [ -z "$instructions" ]; then
        problem "cannot tell where the code of ordinal $ordinal ends"
        continue
    fi
    other_returns=$(grep -E '(^| )l?ret[lwq]?( |$)' <<<"$instructions" | grep -vxE 'retl \$4' | sort -u)
    [ -z "$other_returns" ] ||
        problem "ordinal $ordinal also returns with '$(echo $other_returns)', which does not remove its argument"
    last=$(grep -vE "$padding" <<<"$instructions" | tail -n 1)
    [ "$last" = 'retl $4' ] || problem "the code of ordinal $ordinal ends with '$last', not 'retl \$4' (ret \$0x4)"
done <<<"$address_table"

# --- Imports ------------------------------------------------------------------

imports_output=$("$readobj" --coff-imports "$dll" 2>&1) ||
    { echo "FAIL: $readobj --coff-imports $dll failed: $imports_output"; exit 1; }
while read -r imported; do
    allowed=no
    for candidate in "${allowed_imports[@]}"; do
        [ "$(lowercase "$imported")" = "$candidate" ] && allowed=yes
    done
    [ "$allowed" = yes ] || problem "$dll imports from $imported"
done < <(readobj_blocks Import Name <<<"$imports_output")

while read -r delay_loaded; do
    [ -z "$delay_loaded" ] || problem "$dll delay-loads $delay_loaded"
done < <(readobj_blocks DelayImport Name <<<"$imports_output")
delay_directory=$(readobj_field DelayImportDescriptorRVA <<<"$headers")/$(readobj_field DelayImportDescriptorSize <<<"$headers")
[ "$delay_directory" = 0x0/0x0 ] ||
    problem "$dll has a delay import directory (RVA/size '$delay_directory')"

# --- Import library -----------------------------------------------------------

library_symbols=$("$llvm_nm" "$import_library") || { problem "$llvm_nm $import_library failed"; library_symbols=; }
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

# What a program linked against it asks the loader for. Each function's
# member holds its hint/name entry in .idata$6: a 2-byte hint, then the name
# at offset 2. The member that ends the import descriptor holds the module
# name in .idata$7.
# llvm-readobj warns about every member that lacks the section.
hint_names=$("$readobj" --string-dump='.idata$6' "$import_library" 2>/dev/null) ||
    problem "$readobj --string-dump='.idata\$6' $import_library failed"
imported_names=$(readobj_strings <<<"$hint_names" | awk '$1 == 2 { print $2 }' | sort)
[ "$imported_names" = "$(printf '%s\n' "${expected_names[@]}" | sort)" ] ||
    problem "the import library imports '$(echo $imported_names)', not '${expected_names[*]}'"
module_names=$("$readobj" --string-dump='.idata$7' "$import_library" 2>/dev/null) ||
    problem "$readobj --string-dump='.idata\$7' $import_library failed"
library_modules=$(readobj_strings <<<"$module_names" | cut -d ' ' -f 2- | sort -u)
[ "$library_modules" = "$expected_module_name" ] ||
    problem "the import library imports from '$(echo $library_modules)', not '$expected_module_name'"

# --------------------------------------------------------------------------------

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s) with $dll or $import_library"
    exit 1
fi
echo "$dll and $import_library: exports, calling convention and imports as expected"
