# shellcheck shell=bash
# Sourced by the package checks.
#
# pe_timestamp FILE prints the TimeDateStamp of the COFF header of a PE image,
# in decimal, and fails when FILE is not a PE image. objdump prints the field
# only as a local date, which depends on the time zone.
pe_timestamp() {
    local file=$1 offset signature
    [ "$(head -c 2 "$file" 2>/dev/null)" = MZ ] || return 1
    # e_lfanew, where the "PE\0\0" signature and then the COFF header start.
    offset=$(od -An -t u4 --endian=little -j 60 -N 4 "$file" | tr -d ' ')
    [ -n "$offset" ] || return 1
    signature=$(od -An -c -j "$offset" -N 4 "$file" | tr -d ' ')
    [ "$signature" = 'PE\0\0' ] || return 1
    # Machine (2 bytes) and NumberOfSections (2) come first.
    od -An -t u4 --endian=little -j $((offset + 8)) -N 4 "$file" | tr -d ' '
}
