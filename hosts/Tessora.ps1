<#
.SYNOPSIS
Tessora.ps1: Base64 and Base32 (RFC 4648) in PowerShell through Tessora.dll
(libtessora.so on Linux). Windows PowerShell 5.1, 32-bit and 64-bit, and
PowerShell 7.

.DESCRIPTION
Dot-source it once per session; it compiles Tessora.cs, which must lie beside
it, and loads the library through [Tessora]::Load:

    . C:\Tools\Tessora\Tessora.ps1
    ConvertTo-TessoraBase64 "h$([char]0xE9)llo"              # aMOpbGxv (UTF-8 bytes)
    $bytes = ConvertFrom-TessoraBase64 'QQBC'                # [byte[]] 41 00 42
    ConvertFrom-TessoraBase32 'MZXW6===' -AsString           # foo
    ConvertFrom-TessoraBase64 @('Zm9v', 'YmFy') -AsString    # foo, bar
    ConvertTo-TessoraBase64 -Path .\*.png                    # one text per file
    Get-ChildItem -Recurse -Filter *.pdf | ConvertTo-TessoraBase64
    ConvertTo-TessoraBase64 -LiteralPath '.\report [final].docx'
    ConvertFrom-TessoraBase64 $text -OutFile .\logo.png      # the bytes, nothing added
    ConvertTo-TessoraBase64 -Path .\cert.der -LineLength 64 -LineEnd "`n"   # PEM lines
    ConvertFrom-TessoraBase64 $mail -IgnoreWhiteSpace        # MIME lines, CRLF
    ConvertTo-TessoraBase64 '{"alg":"HS256"}' -UrlSafe -NoPadding   # eyJhbGciOiJIUzI1NiJ9
    ConvertFrom-TessoraBase32 'jbsw y3dp ehpk 3pxp' -Lenient # a TOTP secret

Where the library is looked for, on Windows: Tessora.dll in the x64 folder
beside this script in a 64-bit PowerShell (x86 in "Windows PowerShell (x86)"),
then beside the script itself; [Environment]::Is64BitProcess tells which
PowerShell runs. A folder holding both x64\Tessora.dll and x86\Tessora.dll
serves both. On Linux: libtessora.so.1 (or libtessora.so) beside this
script, opened by its full path; without one there, the loader's search by
name, which finds the library through LD_LIBRARY_PATH or an installed
library with its libtessora.so link.

ConvertTo-* take strings (the UTF-8 bytes of each are encoded), byte arrays
and files, by name, by position or from the pipeline, and give one text for
each string, each byte[] and each file: ConvertTo-TessoraBase64 @('a', 'b')
and 'a', 'b' | ConvertTo-TessoraBase64 both give two texts, and an array
inside an array stands for its elements whichever way it comes, so
@(@('a', 'b'), 'c') gives three texts by name and piped alike. Any bytes
encode, zero bytes included (binary files, UTF-16 text). A byte[] given as
an argument, or sent whole down the pipeline (,$bytes | ...), is encoded
whole; [byte]s sent one by one (ReadAllBytes($path) | ...,
Get-Content -AsByteStream, or an array of them as an argument) are gathered
and encoded together, after any texts. A call that receives nothing at all
(an empty file piped in, @()) gives "", the text of zero bytes, as an empty
byte[] does. Files: -Path (wildcards, as Get-Content's; folders a pattern
matches are left out), -LiteralPath (taken as written), or the FileInfo
objects of Get-ChildItem and Get-Item down the pipeline; relative paths
start from PowerShell's current location.
ConvertFrom-* take ASCII texts in the same three ways and return one [byte[]]
per text, or with -AsString one string per text, read as UTF-8:
ConvertFrom-TessoraBase64 (Get-Content $path) decodes each line on its own.
With -OutFile they write the bytes of all the call's texts, in order, to
that one file instead (binary: no byte order mark, no line break added) and
return nothing; the file is written beside its place and moved there only
when whole, and a failed write (a missing folder, a read-only file, a full
disk) is an error naming the file that leaves any old file as it was.
Forms of text. ConvertTo-* -LineLength N cuts each text into lines of N
characters (a multiple of 4 for Base64, 8 for Base32; 76 for MIME, 64 for
PEM), each line followed by -LineEnd ("`r`n" unless given), the last one
included; zero bytes give "". ConvertTo-TessoraBase64 -UrlSafe writes
base64url ("-" and "_"), -NoPadding without "=". The decoders read a line
break as "A" unless told: ConvertFrom-TessoraBase64 "Zm9v`r`nYmFy" -AsString
is not "foobar", but with -IgnoreWhiteSpace (CR, LF, tab and space dropped)
it is. ConvertFrom-TessoraBase64 -UrlSafe reads "-" and "_", padding or not;
ConvertFrom-TessoraBase32 -Lenient takes lower case and drops white space
and "-".
Input other than strings, bytes and files (a number, $null, a folder) is an
error, not converted; so is non-ASCII text or a NUL character for a decoder.
Get-Help ConvertTo-TessoraBase64 -Full (and ConvertTo-TessoraBase32,
ConvertFrom-TessoraBase64, ConvertFrom-TessoraBase32) tells each command's
parameters. See Tessora.cs for the full rules and for how lenient the
decoders are.

.EXAMPLE
PS> . ./Tessora.ps1
PS> ConvertTo-TessoraBase64 'foo'
Zm9v

.NOTES
Calls from several runspaces at once are safe.
#>

# Compiled once per session: a second Add-Type of the same class would fail.
if (-not ('Tessora' -as [type])) {
    Add-Type -TypeDefinition ([IO.File]::ReadAllText((Join-Path $PSScriptRoot 'Tessora.cs')))
}
# A library that cannot be loaded stops the dot-sourcing, with the paths tried.
try { [Tessora]::Load($PSScriptRoot) } catch { throw }

# The state of one ConvertTo-* call, from its begin block to its end block,
# with the form of its texts: -LineLength (0: one line) and -LineEnd,
# -UrlSafe and -NoPadding. Forms that do not go together are refused here,
# before any input is read.
function New-TessoraEncodingCall([string] $Command, [string] $Method, [int] $LineLength, [string] $LineEnd,
                                 [switch] $UrlSafe, [switch] $NoPadding) {
    if ($UrlSafe -and $LineLength -gt 0) {
        throw (New-Object ArgumentException "$Command writes base64url (-UrlSafe) on one line; leave out -LineLength")
    }
    if ($NoPadding -and -not $UrlSafe) {
        throw (New-Object ArgumentException "$Command leaves out the padding of base64url only; add -UrlSafe")
    }
    @{ Command = $Command; Method = $Method; Inputs = 0; Bytes = New-Object System.Collections.Generic.List[byte]
       LineLength = $LineLength; LineEnd = $LineEnd; UrlSafe = [bool] $UrlSafe; Pad = -not $NoPadding }
}

# The text of $Data, a string or a byte[], in the call's form. Tessora.cs
# cuts the lines and swaps the alphabet, and refuses a line length that cuts
# a group.
function Get-TessoraEncoded($Call, $Data) {
    $method = $Call.Method
    if ($Call.UrlSafe) { [Tessora]::Base64UrlEncode($Data, $Call.Pad) }
    elseif ($Call.LineLength -gt 0) { [Tessora]::$method($Data, $Call.LineLength, $Call.LineEnd) }
    else { [Tessora]::$method($Data) }
}

# Each input of ConvertTo-*, one process block's $InputObject: an array or
# list given whole (by name, by position, or as ,$array down the pipeline)
# stands for its elements, as the same array piped would, and so does an
# array among them, at any depth: ConvertTo-TessoraBase64 @(@('a', 'b'), 'c')
# and @(@('a', 'b'), 'c') | ConvertTo-TessoraBase64 both give three texts. A
# byte[] is one input, never taken apart. Texts, byte arrays and files (the
# FileInfo objects of Get-ChildItem and Get-Item) are encoded at once;
# single [byte]s are gathered into $Call.Bytes for Complete-TessoraEncoding.
# Anything else (a number, a folder, $null) is an error: [byte[]]5 would be
# the byte 05 and [string]@('a', 'b') the text "a b".
function Add-TessoraEncodingInput($Call, $InputObject) {
    $items = , $InputObject
    if ($InputObject -is [System.Collections.IList] -and $InputObject -isnot [byte[]]) { $items = $InputObject }
    foreach ($item in $items) {
        $Call.Inputs++
        if ($item -is [byte]) { $Call.Bytes.Add($item) }
        elseif ($item -is [string] -or $item -is [byte[]]) { Get-TessoraEncoded $Call $item }
        elseif ($item -is [System.IO.FileInfo]) { Get-TessoraEncoded $Call ([IO.File]::ReadAllBytes($item.FullName)) }
        elseif ($item -is [System.Collections.IList]) { Add-TessoraEncodingInput $Call $item }
        else { throw (New-TessoraInputError $Call.Command 'strings, bytes and files' $item) }
    }
}

# The gathered bytes, encoded together. A call that received nothing at all
# encodes zero bytes, as for an empty byte[]: ReadAllBytes of an empty file
# piped in sends no object down the pipeline, so no process block runs.
function Complete-TessoraEncoding($Call) {
    if ($Call.Bytes.Count -gt 0 -or $Call.Inputs -eq 0) {
        Get-TessoraEncoded $Call ($Call.Bytes.ToArray())
    }
}

# The files of -Path or -LiteralPath, each encoded on its own, in order.
function Write-TessoraFileEncodings($Call, $Cmdlet, [string[]] $Path, [string[]] $LiteralPath) {
    foreach ($file in @(Resolve-TessoraFiles $Call.Command $Cmdlet $Path $LiteralPath)) {
        Get-TessoraEncoded $Call ([IO.File]::ReadAllBytes($file))
    }
}

# The full paths of the files that -Path names, its wildcards expanded as
# Get-Content expands them (a pattern that matches nothing gives no file,
# a folder it matches is left out), or that -LiteralPath names, taken as
# written. Relative paths start from PowerShell's current location, not the
# process's. A path that names no file, or a place outside the file system
# (HKLM:\, Env:), is an error naming it.
function Resolve-TessoraFiles([string] $Command, $Cmdlet, [string[]] $Path, [string[]] $LiteralPath) {
    $provider = $null
    $drive = $null
    $literal = $null -ne $LiteralPath
    foreach ($name in $(if ($literal) { $LiteralPath } else { $Path })) {
        if ($literal) {
            $found = @($Cmdlet.SessionState.Path.GetUnresolvedProviderPathFromPSPath($name, [ref] $provider, [ref] $drive))
        } else {
            $found = @($Cmdlet.GetResolvedProviderPathFromPSPath($name, [ref] $provider))
        }
        if ($provider.Name -ne 'FileSystem') {
            throw (New-Object ArgumentException ("$Command reads files; '$name' is in the $($provider.Name) provider"))
        }
        $pattern = -not $literal -and [System.Management.Automation.WildcardPattern]::ContainsWildcardCharacters($name)
        foreach ($file in $found) {
            if ([IO.File]::Exists($file)) { $file }
            elseif (-not ($pattern -and [IO.Directory]::Exists($file))) {
                throw (New-Object IO.FileNotFoundException ("$Command found no file '$file'", $file))
            }
        }
    }
}

# Each text of one process block's $InputObject decoded on its own, taken
# apart as for ConvertTo-*, nested arrays included. The leading comma sends
# each [byte[]] down the pipeline whole, so the caller gets one per text,
# even an empty or a one-byte one. With $Into (-OutFile), the bytes go there
# instead, one text after another. -IgnoreWhiteSpace calls $Method's
# overload that drops CR, LF, tab and space first.
function Write-TessoraDecoded([string] $Command, [string] $Method, $InputObject, [switch] $AsString, $Into,
                              [switch] $IgnoreWhiteSpace) {
    $texts = , $InputObject
    if ($InputObject -is [System.Collections.IList]) { $texts = $InputObject }
    foreach ($text in $texts) {
        if ($text -is [System.Collections.IList]) {
            Write-TessoraDecoded $Command $Method $text -AsString:$AsString -Into $Into -IgnoreWhiteSpace:$IgnoreWhiteSpace
            continue
        }
        if ($text -isnot [string]) { throw (New-TessoraInputError $Command 'strings' $text) }
        if ($IgnoreWhiteSpace) { $bytes = [Tessora]::$Method($text, $true) }
        else { $bytes = [Tessora]::$Method($text) }
        if ($null -ne $Into) { $Into.Write($bytes, 0, $bytes.Length) }
        elseif ($AsString) { [Text.Encoding]::UTF8.GetString($bytes) }
        else { , $bytes }
    }
}

# The full path -OutFile names, taken as written, from PowerShell's current
# location; found when the call starts, so that a wrong one fails before
# any input is read.
function Resolve-TessoraOutFile([string] $Command, $Cmdlet, [string] $OutFile) {
    $provider = $null
    $drive = $null
    $target = $Cmdlet.SessionState.Path.GetUnresolvedProviderPathFromPSPath($OutFile, [ref] $provider, [ref] $drive)
    if ($provider.Name -ne 'FileSystem') {
        throw (New-Object ArgumentException ("$Command writes files; '$OutFile' is in the $($provider.Name) provider"))
    }
    $target
}

# Writes the decoded bytes ($Content, a MemoryStream) to $Target as they
# are: no byte order mark, no line break. They go to a new file beside the
# target, which takes the target's place only once it is whole and on disk,
# so that a reader never sees half a file. A failed write (a missing folder,
# a read-only or locked file, a full disk) removes the new file, leaves any
# old one as it was, and throws an IOException naming $Target.
function Save-TessoraFile([string] $Target, [System.IO.MemoryStream] $Content) {
    $folder = [IO.Path]::GetDirectoryName($Target)
    $name = '.' + [IO.Path]::GetFileName($Target) + '.' + [Guid]::NewGuid().ToString('N') + '.tmp'
    $temporary = [IO.Path]::Combine($folder, $name)
    try {
        # A rename would replace a read-only file on Linux; Windows refuses.
        if ([IO.File]::Exists($Target) -and (New-Object IO.FileInfo $Target).IsReadOnly) {
            throw (New-Object UnauthorizedAccessException 'the file is read-only')
        }
        $stream = New-Object IO.FileStream ($temporary, [IO.FileMode]::CreateNew, [IO.FileAccess]::Write)
        try {
            $Content.WriteTo($stream)
            $stream.Flush($true)
        } finally {
            $stream.Dispose()
        }
        # No backup file: $null would reach Replace as "", which is no path.
        $noBackup = [System.Management.Automation.Language.NullString]::Value
        if ([IO.File]::Exists($Target)) { [IO.File]::Replace($temporary, $Target, $noBackup) }
        else { [IO.File]::Move($temporary, $Target) }
    } catch {
        $reason = $_.Exception
        if ($reason -is [System.Management.Automation.MethodInvocationException] -and $reason.InnerException) {
            $reason = $reason.InnerException
        }
        # The write's own error is the one to report.
        try { [IO.File]::Delete($temporary) } catch { Write-Verbose "left $temporary behind: $_" }
        throw (New-Object IO.IOException ("Cannot write '$Target': " + $reason.Message, $reason))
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
# would add its cost to every byte of a file piped in. -Path and -LiteralPath
# are parameter sets of their own, without pipeline input: a FileInfo piped
# in binds to $InputObject, which reads the file.
function ConvertTo-TessoraBase64 {
    <#
    .SYNOPSIS
    Encodes strings, bytes and files as Base64 (RFC 4648) text.

    .DESCRIPTION
    Gives one text for each string (its UTF-8 bytes are encoded), each byte[]
    and each file. An array or list stands for its elements, at any depth, by
    name and piped alike; a byte[] is encoded whole. Single [byte]s, piped one
    by one or in an object[], are gathered and encoded together after
    everything else; a call that receives nothing gives "", the text of zero
    bytes. Any other input (a number, $null, a folder) is an error.

    The text is padded with "=". -LineLength cuts it into lines, -UrlSafe
    writes base64url.

    .PARAMETER InputObject
    The strings, byte arrays, single bytes and files (FileInfo objects, as
    Get-ChildItem and Get-Item give them) to encode; by position or from the
    pipeline.

    .PARAMETER Path
    Files to encode, each on its own. Wildcards are expanded as Get-Content
    expands them: a pattern that matches nothing gives no text and folders it
    matches are left out; a path without wildcards that names no file is an
    error. Relative paths start from PowerShell's current location.

    .PARAMETER LiteralPath
    Files to encode, each on its own, their names taken as written (no
    wildcards). Alias: PSPath, LP.

    .PARAMETER LineLength
    Cuts each text into lines of this many characters, each followed by
    -LineEnd, the last one included: a positive multiple of 4 (76 for MIME, 64
    for PEM). 0, the default, gives one line without a line end. Zero bytes
    give "" either way. Not with -UrlSafe.

    .PARAMETER LineEnd
    What follows each line of -LineLength: "`r`n" unless given.

    .PARAMETER UrlSafe
    Writes base64url: "-" and "_" instead of "+" and "/". On one line only.

    .PARAMETER NoPadding
    Leaves out the "=" padding of base64url; only with -UrlSafe.

    .EXAMPLE
    PS> ConvertTo-TessoraBase64 "h$([char]0xE9)llo"
    aMOpbGxv

    The UTF-8 bytes of the text are encoded.

    .EXAMPLE
    PS> 'foo', 'bar' | ConvertTo-TessoraBase64
    Zm9v
    YmFy

    .EXAMPLE
    PS> ConvertTo-TessoraBase64 'foobar' -LineLength 4 -LineEnd "`n"
    Zm9v
    YmFy

    One text of two lines, each ending in "`n".

    .EXAMPLE
    PS> ConvertTo-TessoraBase64 '{"alg":"HS256"}' -UrlSafe -NoPadding
    eyJhbGciOiJIUzI1NiJ9

    .EXAMPLE
    PS> Get-ChildItem -Filter *.png | ConvertTo-TessoraBase64

    One text for each file, in the order Get-ChildItem gives them.

    .INPUTS
    System.String, System.Byte[], System.Byte, System.IO.FileInfo, and
    arrays of them.

    .OUTPUTS
    System.String, one for each string, byte[] and file, and one for all the
    single bytes together.
    #>
    [CmdletBinding(DefaultParameterSetName = 'InputObject')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true, ParameterSetName = 'InputObject')]
        [AllowNull()] [AllowEmptyString()] [AllowEmptyCollection()]
        $InputObject,
        [Parameter(Mandatory = $true, ParameterSetName = 'Path')]
        [string[]] $Path,
        [Parameter(Mandatory = $true, ParameterSetName = 'LiteralPath')]
        [Alias('PSPath', 'LP')]
        [string[]] $LiteralPath,
        [ValidateRange(0, 2147483647)] [int] $LineLength,
        [string] $LineEnd = "`r`n",
        [switch] $UrlSafe,
        [switch] $NoPadding
    )
    begin {
        $call = New-TessoraEncodingCall $MyInvocation.MyCommand.Name 'Base64Encode' $LineLength $LineEnd `
            -UrlSafe:$UrlSafe -NoPadding:$NoPadding
    }
    process {
        if ($InputObject -is [byte]) { $call.Bytes.Add($InputObject) }
        elseif ($PSCmdlet.ParameterSetName -eq 'InputObject') { Add-TessoraEncodingInput $call $InputObject }
        else { Write-TessoraFileEncodings $call $PSCmdlet $Path $LiteralPath }
    }
    end { if ($PSCmdlet.ParameterSetName -eq 'InputObject') { Complete-TessoraEncoding $call } }
}

function ConvertTo-TessoraBase32 {
    <#
    .SYNOPSIS
    Encodes strings, bytes and files as Base32 (RFC 4648) text.

    .DESCRIPTION
    Gives one text for each string (its UTF-8 bytes are encoded), each byte[]
    and each file, in the upper-case alphabet A-Z, 2-7, padded with "=". An
    array or list stands for its elements, at any depth, by name and piped
    alike; a byte[] is encoded whole. Single [byte]s, piped one by one or in
    an object[], are gathered and encoded together after everything else; a
    call that receives nothing gives "", the text of zero bytes. Any other
    input (a number, $null, a folder) is an error.

    .PARAMETER InputObject
    The strings, byte arrays, single bytes and files (FileInfo objects, as
    Get-ChildItem and Get-Item give them) to encode; by position or from the
    pipeline.

    .PARAMETER Path
    Files to encode, each on its own. Wildcards are expanded as Get-Content
    expands them: a pattern that matches nothing gives no text and folders it
    matches are left out; a path without wildcards that names no file is an
    error. Relative paths start from PowerShell's current location.

    .PARAMETER LiteralPath
    Files to encode, each on its own, their names taken as written (no
    wildcards). Alias: PSPath, LP.

    .PARAMETER LineLength
    Cuts each text into lines of this many characters, each followed by
    -LineEnd, the last one included: a positive multiple of 8. 0, the default,
    gives one line without a line end. Zero bytes give "" either way.

    .PARAMETER LineEnd
    What follows each line of -LineLength: "`r`n" unless given.

    .EXAMPLE
    PS> ConvertTo-TessoraBase32 'foo'
    MZXW6===

    .EXAMPLE
    PS> ConvertTo-TessoraBase32 @('hello', 'foo')
    NBSWY3DP
    MZXW6===

    .EXAMPLE
    PS> ConvertTo-TessoraBase32 -LiteralPath '.\key [old].bin' -LineLength 16 -LineEnd "`n"

    The file's text in lines of 16 characters, each ending in "`n".

    .INPUTS
    System.String, System.Byte[], System.Byte, System.IO.FileInfo, and
    arrays of them.

    .OUTPUTS
    System.String, one for each string, byte[] and file, and one for all the
    single bytes together.
    #>
    [CmdletBinding(DefaultParameterSetName = 'InputObject')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true, ParameterSetName = 'InputObject')]
        [AllowNull()] [AllowEmptyString()] [AllowEmptyCollection()]
        $InputObject,
        [Parameter(Mandatory = $true, ParameterSetName = 'Path')]
        [string[]] $Path,
        [Parameter(Mandatory = $true, ParameterSetName = 'LiteralPath')]
        [Alias('PSPath', 'LP')]
        [string[]] $LiteralPath,
        [ValidateRange(0, 2147483647)] [int] $LineLength,
        [string] $LineEnd = "`r`n"
    )
    begin { $call = New-TessoraEncodingCall $MyInvocation.MyCommand.Name 'Base32Encode' $LineLength $LineEnd }
    process {
        if ($InputObject -is [byte]) { $call.Bytes.Add($InputObject) }
        elseif ($PSCmdlet.ParameterSetName -eq 'InputObject') { Add-TessoraEncodingInput $call $InputObject }
        else { Write-TessoraFileEncodings $call $PSCmdlet $Path $LiteralPath }
    }
    end { if ($PSCmdlet.ParameterSetName -eq 'InputObject') { Complete-TessoraEncoding $call } }
}

# -OutFile gathers the bytes of every text of the call, in order, and writes
# them to that one file in the end block (Save-TessoraFile), giving nothing
# down the pipeline; so an input that fails half way writes no file at all.
function ConvertFrom-TessoraBase64 {
    <#
    .SYNOPSIS
    Decodes Base64 (RFC 4648) texts into bytes, strings or a file.

    .DESCRIPTION
    Decodes each text on its own and gives one [byte[]] for each, or with
    -AsString one string, read as UTF-8. An array or list stands for its
    elements, at any depth: ConvertFrom-TessoraBase64 (Get-Content $path)
    decodes each line on its own. Input other than strings, and text holding
    a non-ASCII or NUL character, is an error.

    Decoding is lenient: a character outside the alphabet, a line break
    included, is read as "A" unless -IgnoreWhiteSpace drops it; padding is
    optional, and bits left over at the end are dropped.

    .PARAMETER InputObject
    The texts to decode; by position or from the pipeline.

    .PARAMETER AsString
    Gives each text's bytes as a string, read as UTF-8 (an invalid sequence
    becomes U+FFFD). Not with -OutFile.

    .PARAMETER OutFile
    Writes the bytes of all the call's texts, in order, to this one file, as
    they are (no byte order mark, no line break), and gives nothing. The path
    is taken as written, from PowerShell's current location. The bytes go to
    a new file beside it that takes its place only when whole; a failed write
    is an error naming the file and leaves any old file as it was.

    .PARAMETER IgnoreWhiteSpace
    Drops CR, LF, tab and space before decoding, for MIME and PEM lines.

    .PARAMETER UrlSafe
    Reads base64url: "-" and "_" as "+" and "/", padded or not.

    .EXAMPLE
    PS> ConvertFrom-TessoraBase64 'QQBC'
    65
    0
    66

    One [byte[]] of three bytes, shown one byte a line.

    .EXAMPLE
    PS> ConvertFrom-TessoraBase64 @('Zm9v', 'YmFy') -AsString
    foo
    bar

    .EXAMPLE
    PS> ConvertFrom-TessoraBase64 "Zm9v`r`nYmFy" -IgnoreWhiteSpace -AsString
    foobar

    Without -IgnoreWhiteSpace the line break would be read as "AA".

    .EXAMPLE
    PS> ConvertFrom-TessoraBase64 (Get-Content .\logo.txt) -OutFile .\logo.png

    Writes the decoded lines, one after another, to logo.png; gives nothing.

    .INPUTS
    System.String, and arrays of strings.

    .OUTPUTS
    System.Byte[], one for each text; System.String with -AsString; nothing
    with -OutFile.
    #>
    [CmdletBinding(DefaultParameterSetName = 'Output')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [AllowNull()] [AllowEmptyString()] [AllowEmptyCollection()]
        $InputObject,
        [Parameter(ParameterSetName = 'Output')]
        [switch] $AsString,
        [Parameter(Mandatory = $true, ParameterSetName = 'OutFile')]
        [string] $OutFile,
        [switch] $IgnoreWhiteSpace,
        [switch] $UrlSafe
    )
    begin {
        $method = if ($UrlSafe) { 'Base64UrlDecode' } else { 'Base64Decode' }
        $skip = $IgnoreWhiteSpace
        $into = $null
        if ($PSCmdlet.ParameterSetName -eq 'OutFile') {
            $target = Resolve-TessoraOutFile $MyInvocation.MyCommand.Name $PSCmdlet $OutFile
            $into = New-Object System.IO.MemoryStream
        }
    }
    process {
        Write-TessoraDecoded $MyInvocation.MyCommand.Name $method $InputObject -AsString:$AsString -Into $into `
            -IgnoreWhiteSpace:$skip
    }
    end { if ($null -ne $into) { Save-TessoraFile $target $into } }
}

function ConvertFrom-TessoraBase32 {
    <#
    .SYNOPSIS
    Decodes Base32 (RFC 4648) texts into bytes, strings or a file.

    .DESCRIPTION
    Decodes each text on its own and gives one [byte[]] for each, or with
    -AsString one string, read as UTF-8. An array or list stands for its
    elements, at any depth. Input other than strings, and text holding a
    non-ASCII or NUL character, is an error.

    Decoding is lenient: a character outside the upper-case alphabet, a line
    break included, is read as "A" unless -IgnoreWhiteSpace or -Lenient drops
    it; padding is optional, and bits left over at the end are dropped.

    .PARAMETER InputObject
    The texts to decode; by position or from the pipeline.

    .PARAMETER AsString
    Gives each text's bytes as a string, read as UTF-8 (an invalid sequence
    becomes U+FFFD). Not with -OutFile.

    .PARAMETER OutFile
    Writes the bytes of all the call's texts, in order, to this one file, as
    they are (no byte order mark, no line break), and gives nothing. The path
    is taken as written, from PowerShell's current location. The bytes go to
    a new file beside it that takes its place only when whole; a failed write
    is an error naming the file and leaves any old file as it was.

    .PARAMETER IgnoreWhiteSpace
    Drops CR, LF, tab and space before decoding.

    .PARAMETER Lenient
    Reads Base32 as people write it: a to z as A to Z, with white space
    (CR, LF, tab, space) and "-" dropped.

    .EXAMPLE
    PS> ConvertFrom-TessoraBase32 'MZXW6===' -AsString
    foo

    .EXAMPLE
    PS> ConvertFrom-TessoraBase32 'mzxw-6' -Lenient
    102
    111
    111

    One [byte[]] of three bytes, shown one byte a line.

    .EXAMPLE
    PS> $secret = ConvertFrom-TessoraBase32 'jbsw y3dp ehpk 3pxp' -Lenient
    PS> $secret.Length
    10

    A TOTP secret as an authenticator app shows it.

    .INPUTS
    System.String, and arrays of strings.

    .OUTPUTS
    System.Byte[], one for each text; System.String with -AsString; nothing
    with -OutFile.
    #>
    [CmdletBinding(DefaultParameterSetName = 'Output')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [AllowNull()] [AllowEmptyString()] [AllowEmptyCollection()]
        $InputObject,
        [Parameter(ParameterSetName = 'Output')]
        [switch] $AsString,
        [Parameter(Mandatory = $true, ParameterSetName = 'OutFile')]
        [string] $OutFile,
        [switch] $IgnoreWhiteSpace,
        [switch] $Lenient
    )
    begin {
        # The lenient decoder drops white space itself.
        $method = if ($Lenient) { 'Base32DecodeLenient' } else { 'Base32Decode' }
        $skip = $IgnoreWhiteSpace -and -not $Lenient
        $into = $null
        if ($PSCmdlet.ParameterSetName -eq 'OutFile') {
            $target = Resolve-TessoraOutFile $MyInvocation.MyCommand.Name $PSCmdlet $OutFile
            $into = New-Object System.IO.MemoryStream
        }
    }
    process {
        Write-TessoraDecoded $MyInvocation.MyCommand.Name $method $InputObject -AsString:$AsString -Into $into `
            -IgnoreWhiteSpace:$skip
    }
    end { if ($null -ne $into) { Save-TessoraFile $target $into } }
}
