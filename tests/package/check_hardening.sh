#!/usr/bin/env bash
# Checks that a shipped library carries the exploit mitigations that
# cmake/Hardening.cmake links in, reading only the file's own headers, so
# that the same check serves the built library and the one inside each
# release archive.
#
#   win32   Tessora.dll for 32-bit x86: an i386 image with DYNAMIC_BASE,
#           NX_COMPAT and NO_SEH set; and, since NO_SEH promises that the
#           image holds no structured exception handler, no instruction that
#           reads or writes fs:[0], the head of the thread's handler chain,
#           and no import of a compiler's frame handler
#   win64   Tessora.dll for x86-64: an AMD64 image with DYNAMIC_BASE,
#           NX_COMPAT and HIGH_ENTROPY_VA set
#   both    base relocations present (without them DYNAMIC_BASE is a dead
#           letter: the loader cannot move the image), and no section both
#           writable and executable
#   linux   libtessora.so: a shared object with a PT_GNU_RELRO segment and
#           BIND_NOW (DT_FLAGS) or NOW (DT_FLAGS_1), which together are full
#           RELRO; a PT_GNU_STACK without PF_X; no text relocations; no
#           segment both writable and executable
#
# usage: check_hardening.sh win32 DLL LLVM_READOBJ OBJDUMP
#        check_hardening.sh win64 DLL LLVM_READOBJ
#        check_hardening.sh linux LIBRARY READELF
# Prints every problem it finds and exits with 1 if there was any.
set -u

usage() {
    echo "usage: $0 win32 DLL LLVM_READOBJ OBJDUMP | win64 DLL LLVM_READOBJ | linux LIBRARY READELF" >&2
    exit 2
}
[ $# -ge 3 ] || usage
kind=$1 binary=$2 reader=$3
case $kind in
    win32) [ $# -eq 4 ] || usage; disassembler=$4 ;;
    win64 | linux) [ $# -eq 3 ] || usage ;;
    *) usage ;;
esac

# problem MESSAGE...
source "$(dirname "${BASH_SOURCE[0]}")/problems.sh"

[ -f "$binary" ] || { echo "FAIL: there is no $binary"; exit 1; }
name=${binary##*/}
checked=()

# --- Windows ------------------------------------------------------------------

# The machine each kind must be, so that a DLL checked against the other
# machine's table fails instead of passing on the bits the two share.
#   kind   machine
pe_machines="
win32  0x14C
win64  0x8664
"
# The DllCharacteristics bits that each kind must have.
#   kind   bit     name
pe_required_bits="
win32  0x0040  DYNAMIC_BASE
win32  0x0100  NX_COMPAT
win32  0x0400  NO_SEH
win64  0x0040  DYNAMIC_BASE
win64  0x0100  NX_COMPAT
win64  0x0020  HIGH_ENTROPY_VA
"
# Frame-based handlers of the Microsoft and MinGW runtimes; importing one is
# how an image that registers SEH frames usually reaches its handler.
pe_seh_handler_imports='_except_handler[0-9]*|__CxxFrameHandler[0-9]*|_SEH_prolog[0-9]*|__C_specific_handler'
IMAGE_FILE_RELOCS_STRIPPED=0x0001
IMAGE_SCN_MEM_EXECUTE=0x20000000
IMAGE_SCN_MEM_WRITE=0x80000000

# llvm-readobj's headers as lines of "key value": machine, file and dll
# characteristics, the size of the base relocation directory, and each
# section as "section NAME CHARACTERISTICS".
pe_facts() {
    awk '
        /^ImageFileHeader \{/ { block = "file" }
        /^ImageOptionalHeader \{/ { block = "optional" }
        /^DOSHeader \{/ { block = "dos" }
        /^Sections \[/ { block = "sections" }
        { hex = "" ; if (match($0, /\(0x[0-9A-Fa-f]+\)/)) hex = substr($0, RSTART + 1, RLENGTH - 2) }
        block == "file" && /^  Machine:/ { print "machine", hex }
        block == "file" && /^  Characteristics \[/ { print "file_characteristics", hex }
        block == "optional" && /^  Characteristics \[/ { print "dll_characteristics", hex }
        block == "optional" && /^    BaseRelocationTableSize:/ { print "reloc_size", $2 }
        block == "sections" && /^    Name:/ { section = $2 }
        block == "sections" && /^    Characteristics \[/ { print "section", section, hex }
    '
}

check_pe() {
    local headers facts machine expected_machine dll_characteristics file_characteristics reloc_size
    if ! headers=$("$reader" --file-headers --sections "$binary" 2>&1); then
        echo "$headers"
        echo "FAIL: $reader cannot read $binary"
        exit 1
    fi
    facts=$(pe_facts <<<"$headers")
    fact() { awk -v key="$1" '$1 == key { print $2; exit }' <<<"$facts"; }
    machine=$(fact machine) dll_characteristics=$(fact dll_characteristics)
    file_characteristics=$(fact file_characteristics) reloc_size=$(fact reloc_size)
    if [ -z "$machine" ] || [ -z "$dll_characteristics" ] || [ -z "$file_characteristics" ]; then
        echo "$headers" | head -n 40
        echo "FAIL: no PE headers in what $reader printed for $name"
        exit 1
    fi

    expected_machine=$(awk -v kind="$kind" '$1 == kind { print $2 }' <<<"$pe_machines")
    [ $((machine)) -eq $((expected_machine)) ] ||
        problem "$name is for machine $machine, not $expected_machine ($kind)"

    local row_kind bit bit_name
    while read -r row_kind bit bit_name; do
        [ "$row_kind" = "$kind" ] || continue
        if (( dll_characteristics & bit )); then
            checked+=("$bit_name")
        else
            problem "$name lacks $bit_name ($bit) in DllCharacteristics ($dll_characteristics)"
        fi
    done <<<"$pe_required_bits"

    # DYNAMIC_BASE asks the loader to move the image; it can only do that
    # with the relocations, and a loader may refuse or keep the image at its
    # preferred base without them.
    if (( file_characteristics & IMAGE_FILE_RELOCS_STRIPPED )); then
        problem "$name is marked RELOCS_STRIPPED ($file_characteristics), so ASLR cannot move it"
    fi
    if [ $((${reloc_size:-0})) -eq 0 ]; then
        problem "$name has no base relocation directory (size ${reloc_size:-none})"
    elif ! grep -qx 'section \.reloc 0x[0-9A-Fa-f]*' <<<"$facts"; then
        problem "$name has no .reloc section"
    else
        checked+=(".reloc")
    fi

    local section_name flags executable=0 word
    while read -r word section_name flags; do
        [ "$word" = section ] || continue
        (( flags & IMAGE_SCN_MEM_EXECUTE )) && executable=$((executable + 1))
        if (( (flags & IMAGE_SCN_MEM_EXECUTE) && (flags & IMAGE_SCN_MEM_WRITE) )); then
            problem "$name has the section $section_name both writable and executable ($flags)"
        fi
    done <<<"$facts"
    # A listing without its code section would pass the loop above.
    if [ "$executable" -eq 0 ]; then
        problem "$reader shows no executable section in $name"
    else
        checked+=("no W+X section")
    fi

    if [ "$kind" = win32 ]; then
        check_no_seh_handlers
    fi
}

# NO_SEH tells the loader that no handler in this image may ever be called;
# a frame registered from here would then end the process instead of
# handling its exception. A frame is registered by storing into fs:[0].
check_no_seh_handlers() {
    local code imports touches handlers
    if ! code=$("$disassembler" -d --no-show-raw-insn "$binary" 2>&1); then
        echo "$code" | head -n 20
        problem "$disassembler cannot disassemble $name"
        return
    fi
    grep -qE '^ *[0-9a-f]+:'$'\t' <<<"$code" || { problem "$disassembler shows no instructions in $name"; return; }
    touches=$(grep -E '%fs:(0x0+|0)(,|[[:space:]]|$)' <<<"$code")
    [ -z "$touches" ] || problem "$name is marked NO_SEH but uses the SEH handler chain at fs:[0]:"$'\n'"$touches"
    if ! imports=$("$reader" --coff-imports "$binary" 2>&1); then
        echo "$imports" | head -n 20
        problem "$reader cannot read the imports of $name"
        return
    fi
    handlers=$(grep -E "^ +Symbol: ($pe_seh_handler_imports) " <<<"$imports")
    [ -z "$handlers" ] || problem "$name is marked NO_SEH but imports SEH handlers:"$'\n'"$handlers"
    if [ -z "$touches$handlers" ]; then
        checked+=("no SEH handler")
    fi
}

# --- Linux --------------------------------------------------------------------

# What readelf -lW -d must show (required) or must not show (forbidden), as
# extended regular expressions on its output, each with its name; the
# pattern is the rest of the line.
#   rule       name              pattern
elf_rules='
required   shared_object     ^Elf file type is DYN
required   GNU_RELRO         ^ +GNU_RELRO
required   BIND_NOW          \((FLAGS\).*[[:space:]]BIND_NOW|FLAGS_1\).*[[:space:]]NOW|BIND_NOW\))([[:space:]]|$)
required   GNU_STACK         ^ +GNU_STACK
forbidden  text_relocations  \((TEXTREL\)|FLAGS\).*[[:space:]]TEXTREL)([[:space:]]|$)
'

check_elf() {
    local headers rule pattern rule_name
    if ! headers=$("$reader" -lW -d "$binary" 2>&1); then
        echo "$headers"
        echo "FAIL: $reader cannot read $binary"
        exit 1
    fi
    while read -r rule rule_name pattern; do
        [ -n "$rule" ] || continue
        if grep -qE "$pattern" <<<"$headers"; then
            [ "$rule" = required ] && checked+=("$rule_name")
            [ "$rule" = forbidden ] && problem "$name has $rule_name: $(grep -E "$pattern" <<<"$headers" | head -n 1)"
        else
            [ "$rule" = required ] && problem "$name lacks $rule_name (no match for '$pattern' in $reader -lW -d)"
            [ "$rule" = forbidden ] && checked+=("no $rule_name")
        fi
    done <<<"$elf_rules"

    # Segment flags are the fields between the sizes and the alignment:
    # "RW ", "R E", "RWE".
    local segments type flags loads=0
    segments=$(awk '$1 ~ /^(LOAD|GNU_STACK)$/ { flags = ""; for (i = 7; i < NF; i++) flags = flags $i; print $1, flags }' <<<"$headers")
    while read -r type flags; do
        [ -n "$type" ] || continue
        case $type in
            GNU_STACK) [[ $flags == *E* ]] && problem "$name asks for an executable stack (GNU_STACK $flags)" ;;
            LOAD)
                loads=$((loads + 1))
                [[ $flags == *W*E* ]] && problem "$name has a LOAD segment both writable and executable ($flags)"
                ;;
        esac
    done <<<"$segments"
    if [ "$loads" -eq 0 ]; then
        problem "$reader shows no LOAD segment in $name"
    else
        checked+=("stack not executable" "no W+X segment")
    fi
}

case $kind in
    win32 | win64) check_pe ;;
    linux) check_elf ;;
esac

if [ "$problems" -ne 0 ]; then
    echo "$problems hardening problem(s) with $binary"
    exit 1
fi
echo "PASS: $binary ($kind): ${checked[*]}"
