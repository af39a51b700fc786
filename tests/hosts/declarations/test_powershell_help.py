#!/usr/bin/env python3
"""Plants faults in comment-based help and expects powershell_help to report
each one, and to pass the texts without them: a small module written here,
in the form Tessora.ps1 uses, and a copy of hosts/Tessora.ps1 itself.

Usage: test_powershell_help.py HOSTS_DIR
"""
import os
import sys
import unittest

sys.dont_write_bytecode = True      # nothing of this test lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_declarations  # noqa: E402
import powershell_help  # noqa: E402

HOSTS = None

MODULE = """\
<#
.SYNOPSIS
A module.

.DESCRIPTION
Dot-source it.
#>

# A helper, not a command: no help needed.
function Get-Helper([string] $Name) { $Name }

function ConvertTo-Thing {
    <#
    .SYNOPSIS
    Converts things.

    .DESCRIPTION
    Each thing on its own.

    .PARAMETER InputObject
    The things.

    .PARAMETER Width
    How wide; "(not a param block)" in text.

    .EXAMPLE
    PS> 'a' | ConvertTo-Thing -Width 2
    a_

    .INPUTS
    System.String

    .OUTPUTS
    System.String
    #>
    [CmdletBinding()]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [AllowNull()] [string[]] $InputObject,
        [ValidateRange(0, 9)] [int] $Width = 1
    )
    process { "$InputObject" + '_' * ($Width - 1) }
}
"""


def problems(text):
    report = check_declarations.Report("Tessora.ps1")
    powershell_help.check_help(report, check_declarations.lex_powershell(text))
    return report.problems


class HelpFaults(unittest.TestCase):
    def assertFaultReported(self, text, old, new, fragment):
        self.assertIn(old, text, "the text no longer holds what this fault replaces")
        found = problems(text.replace(old, new, 1))
        self.assertTrue(any(fragment in p for p in found),
                        f"replacing {old!r} by {new!r}: no problem mentions {fragment!r}; got {found}")

    def test_clean_texts_pass(self):
        self.assertEqual(problems(MODULE), [])
        with open(os.path.join(HOSTS, "Tessora.ps1"), encoding="utf-8-sig") as f:
            self.assertEqual(problems(f.read()), [])

    def test_faults_in_the_small_module(self):
        faults = [
            ("a renamed parameter", "[int] $Width", "[int] $Columns", "describes -Width, which is not a parameter"),
            ("the same, the old one undescribed", "[int] $Width", "[int] $Columns", "does not describe -Columns"),
            ("a parameter spelt in another case", ".PARAMETER Width", ".PARAMETER width", "(declared as -Width)"),
            ("no .SYNOPSIS", "    .SYNOPSIS\n    Converts things.\n", "", "has no .SYNOPSIS"),
            ("no .DESCRIPTION", "    .DESCRIPTION\n    Each", "    Each", "has no .DESCRIPTION"),
            ("no .OUTPUTS", "    .OUTPUTS\n    System.String\n", "", "has no .OUTPUTS"),
            ("no .INPUTS for pipeline input", "    .INPUTS\n    System.String\n", "", "has no .INPUTS"),
            ("no .EXAMPLE", "    .EXAMPLE\n", "", "has no .EXAMPLE"),
            ("an example of another command", "PS> 'a' | ConvertTo-Thing", "PS> 'a' | ConvertTo-Other",
             "does not start with a PS> line calling it"),
            ("an example without its output", "    a_\n", "", "shows no output"),
            ("an unknown keyword", ".OUTPUTS", ".OUTPUT", ".OUTPUT is not one Get-Help knows"),
            ("an empty section", "    System.String\n    #>", "    #>", ".OUTPUTS is empty"),
            ("a keyword given twice", ".INPUTS\n", ".SYNOPSIS\n    Again.\n    .INPUTS\n", ".SYNOPSIS appears twice"),
            ("text before the first keyword", "    <#\n    .SYNOPSIS", "    <#\n    Stray.\n    .SYNOPSIS",
             "before the first keyword"),
            ("an argument after .SYNOPSIS", ".SYNOPSIS\n    Converts", ".SYNOPSIS Converts\n    Converts",
             ".SYNOPSIS takes no argument"),
            ("a .PARAMETER naming nothing", ".PARAMETER Width", ".PARAMETER", ".PARAMETER names nothing"),
            ("a parameter described twice", ".PARAMETER InputObject", ".PARAMETER Width\n    W.\n    .PARAMETER InputObject",
             "describes -Width twice"),
            ("help after a statement", "    <#\n    .SYNOPSIS", "    $null = 1\n    <#\n    .SYNOPSIS",
             "ConvertTo-Thing has no help block at the start of its body"),
            ("no help of the file", "<#\n.SYNOPSIS\nA module.\n", "# A module.\n<#\n",
             "does not open with its own help block"),
            ("no .SYNOPSIS of the file", ".SYNOPSIS\nA module.\n", "", "the file's own help has no .SYNOPSIS"),
        ]
        for name, old, new, fragment in faults:
            with self.subTest(name):
                self.assertFaultReported(MODULE, old, new, fragment)

    def test_faults_in_the_module(self):
        with open(os.path.join(HOSTS, "Tessora.ps1"), encoding="utf-8-sig") as f:
            text = f.read()
        faults = [
            ("a renamed parameter", "[switch] $Lenient", "[switch] $Loose",
             "ConvertFrom-TessoraBase32 describes -Lenient, which is not a parameter"),
            ("a missing .SYNOPSIS", "    .SYNOPSIS\n    Encodes strings, bytes and files as Base32", "    Encodes",
             "the help of ConvertTo-TessoraBase32 has no .SYNOPSIS"),
        ]
        for name, old, new, fragment in faults:
            with self.subTest(name):
                self.assertFaultReported(text, old, new, fragment)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: test_powershell_help.py HOSTS_DIR", file=sys.stderr)
        sys.exit(2)
    HOSTS = sys.argv.pop()
    unittest.main(verbosity=1)
