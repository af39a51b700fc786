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
    ConvertTo-TessoraBase32 -InputObject ([IO.File]::ReadAllBytes($path))

Where the library is looked for, on Windows: Tessora.dll in the x64 folder
beside this script in a 64-bit PowerShell (x86 in "Windows PowerShell (x86)"),
then beside the script itself; [Environment]::Is64BitProcess tells which
PowerShell runs. A folder holding both x64\Tessora.dll and x86\Tessora.dll
serves both. On Linux, start pwsh with LD_LIBRARY_PATH set to the folder of
libtessora.so, or install the library with its libtessora.so link.

ConvertTo-* take a string (its UTF-8 bytes are encoded) or a byte array, as
an argument or from the pipeline: each string gives one text, and [byte]s
sent down the pipeline one by one (as ReadAllBytes(...) | ... does) are
gathered and encoded together; ,$bytes | ... sends an array whole.
ConvertFrom-* take ASCII text and return one [byte[]] per text, or with
-AsString a string read as UTF-8. Zero bytes in an argument, non-ASCII text
for a decoder and $null are errors; see Tessora.cs for the full rules and for
how lenient the decoders are. Calls from several runspaces at once are safe.
#>

# Compiled once per session: a second Add-Type of the same class would fail.
if (-not ('Tessora' -as [type])) {
    Add-Type -TypeDefinition ([IO.File]::ReadAllText((Join-Path $PSScriptRoot 'Tessora.cs')))
}
# A library that cannot be loaded stops the dot-sourcing, with the paths tried.
try { [Tessora]::Load($PSScriptRoot) } catch { throw }

function ConvertTo-TessoraBase64 {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [AllowEmptyString()] [AllowEmptyCollection()]
        $InputObject
    )
    begin { $pipedBytes = New-Object System.Collections.Generic.List[byte] }
    process {
        if ($InputObject -is [byte]) { $pipedBytes.Add($InputObject) }
        elseif ($InputObject -is [string]) { [Tessora]::Base64Encode([string]$InputObject) }
        else { [Tessora]::Base64Encode([byte[]]$InputObject) }
    }
    end { if ($pipedBytes.Count -gt 0) { [Tessora]::Base64Encode($pipedBytes.ToArray()) } }
}

function ConvertTo-TessoraBase32 {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [AllowEmptyString()] [AllowEmptyCollection()]
        $InputObject
    )
    begin { $pipedBytes = New-Object System.Collections.Generic.List[byte] }
    process {
        if ($InputObject -is [byte]) { $pipedBytes.Add($InputObject) }
        elseif ($InputObject -is [string]) { [Tessora]::Base32Encode([string]$InputObject) }
        else { [Tessora]::Base32Encode([byte[]]$InputObject) }
    }
    end { if ($pipedBytes.Count -gt 0) { [Tessora]::Base32Encode($pipedBytes.ToArray()) } }
}

# The leading comma sends the array down the pipeline whole, so the caller
# gets one [byte[]], even for an empty or a one-byte result.
function ConvertFrom-TessoraBase64 {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [AllowEmptyString()]
        $InputObject,
        [switch] $AsString
    )
    process {
        if ($AsString) { [Tessora]::Base64DecodeToString([string]$InputObject) }
        else { , [Tessora]::Base64Decode([string]$InputObject) }
    }
}

function ConvertFrom-TessoraBase32 {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [AllowEmptyString()]
        $InputObject,
        [switch] $AsString
    )
    process {
        if ($AsString) { [Tessora]::Base32DecodeToString([string]$InputObject) }
        else { , [Tessora]::Base32Decode([string]$InputObject) }
    }
}
