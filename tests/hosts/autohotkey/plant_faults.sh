#!/usr/bin/env bash
# Plants faults, one at a time, in a copy of hosts/Tessora.ahk and runs the
# suite (run_suite.sh) against each copy: every run must fail, with FAIL
# lines, which are printed. A fault the suite lets pass fails this test.
#
# Usage: plant_faults.sh SOURCE-DIR INTERPRETER DLL-FOLDER SCRATCH
set -uo pipefail
source_dir=$1 interpreter=$2 dll_folder=$3 scratch=$4
here=$(cd "$(dirname "$0")" && pwd)

# name, the text in the module, what it becomes. Each text must be there:
# a fault that no longer applies would pass unnoticed.
faults=(
    "decoded length one too many"
    'count := symbols // period * whole + completing[Mod(symbols, period) + 1]'
    'count := symbols // period * whole + completing[Mod(symbols, period) + 1] + 1'

    "a run of \"=\" taken to end one symbol early"
    'count -= (offset // period - start // period) * whole + completing[Mod(offset, period) + 1]'
    'count -= (offset // period - start // period) * whole + completing[Mod(offset - 1, period) + 1]'

    "no Critical around the call and the copy"
    'Critical -1'
    ';Critical -1'

    "Critical On, which lets a sent message in between the call and the copy"
    'Critical -1'
    'Critical "On"'

    "UTF-16 read as one byte a character"
    'return StrPut("", encoding)'
    'return 1'

    "a relative folder passed to LoadLibraryW as given"
    'return [this._FullPath(folder "\" subfolder "\Tessora.dll"), this._FullPath(folder "\Tessora.dll")]'
    'return [folder "\" subfolder "\Tessora.dll", folder "\Tessora.dll"]'

    "a later Load of another folder keeps the first DLL"
    'if folder = "" || this._Holds(folder)'
    'if true'

    "a DLL that does not load passed over for the next one"
    'if FileExist(path) && !InStr(FileExist(path), "D")'
    'if false'

    "the search for zeros resumes a byte after the group"
    'offset := start + groupBytes'
    'offset := start + groupBytes + 1'

    "a zero group taken from the zero, not from the start of its group"
    'start -= Mod(start, groupBytes)'
    'start -= 0'

    "a Base32 zero group's third pair of symbols from the wrong bits"
    '(value >> 10 & 0x3FF)'
    '(value >> 11 & 0x3FF)'

    "the last group's padding one symbol short"
    'kept := (1 << (8 * used)) - 1'
    'kept := (1 << (8 * used + 8)) - 1'

    "decoder text outside ASCII passed through the code page"
    'if size != StrLen(text) {'
    'if false {'

    "a read-only target replaced"
    'if attributes != 0xFFFFFFFF && (attributes & 0x11)'
    'if false'

    "the temporary file left behind when the move fails"
    'DllCall("kernel32\DeleteFileW", "Str", temporary)'
    'temporary := temporary'

    "a line one symbol longer than asked"
    '"s).{" lineLength "}"'
    '"s).{" lineLength + 1 "}"'

    "a line one symbol shorter than asked"
    '"s).{" lineLength "}"'
    '"s).{" lineLength - 1 "}"'

    "a line length that splits a group taken"
    '|| lineLength <= 0 || Mod(lineLength, period)'
    '|| lineLength <= 0'

    "no line end after the last line when the text fits in one"
    'return length ? text lineEnd : ""'
    'return text'

    "no line end after a last, shorter line"
    'return Mod(length, lineLength) ? lines lineEnd : lines'
    'return lines'

    "a line end taken as a RegExReplace template"
    'StrReplace(lineEnd, "$", "$$")'
    'lineEnd'

    "line feeds left in the text to decode"
    'RegExReplace(text, "S)[\r\n\t ]+")'
    'RegExReplace(text, "S)[\r\t ]+")'

    "spaces left in the text to decode"
    'RegExReplace(text, "S)[\r\n\t ]+")'
    'RegExReplace(text, "S)[\r\n\t]+")'

    "tabs left in the text to decode"
    'RegExReplace(text, "S)[\r\n\t ]+")'
    'RegExReplace(text, "S)[\r\n ]+")'

    "base64url padding kept when it is not asked for"
    'return pad ? text : RTrim(text, "=")'
    'return text'

    "hyphens left in Base32 as people write it"
    'StrReplace(text, "-"), "Base32DecodeLoose"'
    'text, "Base32DecodeLoose"'

    "Base64Decode's errors named as Base64DecodeBuffer's"
    'this._Decode("GetBase64Decode", text, "Base64Decode")'
    'this._Decode("GetBase64Decode", text, "Base64DecodeBuffer")'
)

undetected=0
for ((i = 0; i < ${#faults[@]}; i += 3)); do
    name=${faults[i]} from=${faults[i + 1]} to=${faults[i + 2]}
    tree=$scratch/tree
    rm -rf "$tree"
    mkdir -p "$tree/hosts" "$tree/tests/hosts/autohotkey"
    cp "$source_dir"/tests/hosts/autohotkey/*.ahk "$tree/tests/hosts/autohotkey/"
    cp -r "$source_dir"/tests/hosts/autohotkey/fixtures "$tree/tests/hosts/autohotkey/"
    module=$(<"$source_dir/hosts/Tessora.ahk")
    if [[ $module != *"$from"* ]]; then
        echo "FAULT NOT PLANTED: $name: hosts/Tessora.ahk no longer holds '$from'"
        undetected=$((undetected + 1))
        continue
    fi
    printf '%s\n' "${module//"$from"/"$to"}" >"$tree/hosts/Tessora.ahk"

    echo "== fault: $name"
    output=$("$here/run_suite.sh" "$tree" "$interpreter" "$dll_folder" "$scratch/run")
    status=$?
    if [[ $output == Skipped:* ]]; then
        echo "$output"
        exit 0
    fi
    # The first failures and the totals say what the fault broke.
    grep -E '^FAIL ' <<<"$output" | head -n 5
    grep -E '^FAIL uncaught|^[0-9]+ passed, [0-9]+ failed|^run_suite.sh: ' <<<"$output"
    if ((status == 0)) || ! grep -qE '^FAIL ' <<<"$output"; then
        echo "UNDETECTED: the suite passed with this fault"
        undetected=$((undetected + 1))
    fi
done
if ((undetected)); then
    echo "$undetected fault(s) not detected"
    exit 1
fi
echo "every fault detected"
