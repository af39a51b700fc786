# Sourced by the checks of Tessora.dll and of its import libraries.
#
# section_strings OBJDUMP FILE SECTION: the NUL-terminated strings that the
# section holds in every member of FILE, one a line, as read from
# `objdump -s` (non-printable bytes are dropped).
section_strings() {
    "$1" -s -j "$3" "$2" | awk '
        function flush() { if (text != "") print text; text = "" }
        function hex_value(digits,    i, value) {
            value = 0
            for (i = 1; i <= length(digits); i++)
                value = value * 16 + index("0123456789abcdef", substr(digits, i, 1)) - 1
            return value
        }
        /^Contents of section / { flush(); next }
        /^ +[0-9a-f]+ [0-9a-f]/ {
            # " OFFSET HEXGROUPS  ASCII": the groups end at the first two spaces.
            line = $0
            sub(/^ +[0-9a-f]+ /, "", line)
            end = index(line, "  ")
            if (end > 0) line = substr(line, 1, end - 1)
            gsub(/ /, "", line)
            for (i = 1; i < length(line); i += 2) {
                byte = hex_value(substr(line, i, 2))
                if (byte == 0) flush()
                else if (byte >= 32 && byte < 127) text = text sprintf("%c", byte)
            }
        }
        END { flush() }'
}
