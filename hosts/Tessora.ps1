<#
Tessora.ps1: Base64 and Base32 (RFC 4648) in PowerShell through Tessora.dll
(libtessora.so on Linux). Windows PowerShell 5.1, 32-bit and 64-bit, and
PowerShell 7.

Dot-source it once per session; it compiles Tessora.cs, which must lie beside
it, and loads the library through [Tessora]::Load:

    . C:\Tools\Tessora\Tessora.ps1
    ConvertTo-TessoraBase64 "h$([char]0xE9)llo"              # aMOpbGxv (UTF-8 bytes)
    $bytes = ConvertFrom-TessoraBase64 'QQBC'                # [byte[]] 41 00 42
    ConvertFrom-TessoraBase32 'MZXW6===' -AsString           # foo
    ConvertFrom-TessoraBase64 @('Zm9v', 'YmFy') -AsString    # foo, bar
    ConvertTo-TessoraBase32 -InputObject ([IO.File]::ReadAllBytes($path))

Where the library is looked for, on Windows: Tessora.dll in the x64 folder
beside this script in a 64-bit PowerShell (x86 in "Windows PowerShell (x86)"),
then beside the script itself; [Environment]::Is64BitProcess tells which
PowerShell runs. A folder holding both x64\Tessora.dll and x86\Tessora.dll
serves both. On Linux, start pwsh with LD_LIBRARY_PATH set to the folder of
libtessora.so, or install the library with its libtessora.so link.

ConvertTo-* take strings (the UTF-8 bytes of each are encoded) and byte
arrays, by name, by position or from the pipeline, and give one text for
each string and each byte[]: ConvertTo-TessoraBase64 @('a', 'b') and
'a', 'b' | ConvertTo-TessoraBase64 both give two texts. A byte[] given as an
argument, or sent whole down the pipeline (,$bytes | ...), is encoded whole;
[byte]s sent one by one (ReadAllBytes($path) | ..., Get-Content -AsByteStream,
or an array of them as an argument) are gathered and encoded together, after
any texts. A call that receives nothing at all (an empty file piped in, @())
gives "", the text of zero bytes, as an empty byte[] does.
ConvertFrom-* take ASCII texts in the same three ways and return one [byte[]]
per text, or with -AsString one string per text, read as UTF-8:
ConvertFrom-TessoraBase64 (Get-Content $path) decodes each line on its own.
Input other than strings and bytes (a number, $null) is an error, not
converted; so are zero bytes in an input and non-ASCII text for a decoder.
See Tessora.cs for the full rules and for how lenient the decoders are.
Calls from several runspaces at once are safe.
#>

# Compiled once per session: a second Add-Type of the same class would fail.
if (-not ('Tessora' -as [type])) {
    Add-Type -TypeDefinition ([IO.File]::ReadAllText((Join-Path $PSScriptRoot 'Tessora.cs')))
}
# A library that cannot be loaded stops the dot-sourcing, with the paths tried.
try { [Tessora]::Load($PSScriptRoot) } catch { throw }

# The state of one ConvertTo-* call, from its begin block to its end block.
function New-TessoraEncodingCall([string] $Command, [string] $Method) {
    @{ Command = $Command; Method = $Method; Inputs = 0; Bytes = New-Object System.Collections.Generic.List[byte] }
}

# Each input of ConvertTo-*, one process block's $InputObject: an array or
# list given whole (by name, by position, or as ,$array down the pipeline)
# stands for its elements, as the same array piped would; a byte[] is one
# input. Texts and byte arrays are encoded at once; single [byte]s are
# gathered into $Call.Bytes for Complete-TessoraEncoding. Anything else
# (a number, $null) is an error: [byte[]]5 would be the byte 05 and
# [string]@('a', 'b') the text "a b".
function Add-TessoraEncodingInput($Call, $InputObject) {
    $items = , $InputObject
    if ($InputObject -is [System.Collections.IList] -and $InputObject -isnot [byte[]]) { $items = $InputObject }
    $method = $Call.Method
    foreach ($item in $items) {
        $Call.Inputs++
        if ($item -is [byte]) { $Call.Bytes.Add($item) }
        elseif ($item -is [string] -or $item -is [byte[]]) { [Tessora]::$method($item) }
        else { throw (New-TessoraInputError $Call.Command 'strings and bytes' $item) }
    }
}

# The gathered bytes, encoded together. A call that received nothing at all
# encodes zero bytes, as for an empty byte[]: ReadAllBytes of an empty file
# piped in sends no object down the pipeline, so no process block runs.
function Complete-TessoraEncoding($Call) {
    if ($Call.Bytes.Count -gt 0 -or $Call.Inputs -eq 0) {
        $method = $Call.Method
        [Tessora]::$method($Call.Bytes.ToArray())
    }
}

# Each text of one process block's $InputObject decoded on its own, taken
# apart as for ConvertTo-*. The leading comma sends each [byte[]] down the
# pipeline whole, so the caller gets one per text, even an empty or a
# one-byte one.
function Write-TessoraDecoded([string] $Command, [string] $Method, $InputObject, [switch] $AsString) {
    $texts = , $InputObject
    if ($InputObject -is [System.Collections.IList]) { $texts = $InputObject }
    $toString = $Method + 'ToString'
    foreach ($text in $texts) {
        if ($text -isnot [string]) { throw (New-TessoraInputError $Command 'strings' $text) }
        if ($AsString) { [Tessora]::$toString($text) }
        else { , [Tessora]::$Method($text) }
    }
}

function New-TessoraInputError([string] $Command, [string] $Takes, $Item) {
    $got = if ($null -eq $Item) { '$null' } else { 'a ' + $Item.GetType().FullName }
    New-Object ArgumentException ("$Command takes $Takes; got $got", 'InputObject')
}

# The parameters are untyped so that each function sees what it was given:
# a [string] parameter would join an array into one text and a [string[]]
# one would turn numbers into digits. AllowNull lets $null reach the error
# above rather than fail the binding of one pipeline object and go on.
# ConvertTo-* gather a byte piped alone themselves: a function call for each
# would add its cost to every byte of a file piped in.
function ConvertTo-TessoraBase64 {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [AllowNull()] [AllowEmptyString()] [AllowEmptyCollection()]
        $InputObject
    )
    begin { $call = New-TessoraEncodingCall $MyInvocation.MyCommand.Name 'Base64Encode' }
    process {
        if ($InputObject -is [byte]) { $call.Bytes.Add($InputObject) }
        else { Add-TessoraEncodingInput $call $InputObject }
    }
    end { Complete-TessoraEncoding $call }
}

function ConvertTo-TessoraBase32 {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [AllowNull()] [AllowEmptyString()] [AllowEmptyCollection()]
        $InputObject
    )
    begin { $call = New-TessoraEncodingCall $MyInvocation.MyCommand.Name 'Base32Encode' }
    process {
        if ($InputObject -is [byte]) { $call.Bytes.Add($InputObject) }
        else { Add-TessoraEncodingInput $call $InputObject }
    }
    end { Complete-TessoraEncoding $call }
}

function ConvertFrom-TessoraBase64 {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [AllowNull()] [AllowEmptyString()] [AllowEmptyCollection()]
        $InputObject,
        [switch] $AsString
    )
    process { Write-TessoraDecoded $MyInvocation.MyCommand.Name 'Base64Decode' $InputObject -AsString:$AsString }
}

function ConvertFrom-TessoraBase32 {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [AllowNull()] [AllowEmptyString()] [AllowEmptyCollection()]
        $InputObject,
        [switch] $AsString
    )
    process { Write-TessoraDecoded $MyInvocation.MyCommand.Name 'Base32Decode' $InputObject -AsString:$AsString }
}
