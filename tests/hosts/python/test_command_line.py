"""python tessora.py (and python -m tessora) against GNU coreutils' base64
and base32, which are the oracle: the same output byte for byte for every
wrap width, the same text accepted and rejected when decoding."""

import functools
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from tessora_test_support import INSTALLED, MODULE_PATH, check_planted_faults, first_difference, random_bytes, rng

COREUTILS = {"base64": "/usr/bin/base64", "base32": "/usr/bin/base32"}
CODEC_OPTIONS = {"base64": [], "base32": ["--base32"]}
WIDTHS = (0, 1, 3, 4, 76, 64, 100)
PACKAGE_MAIN = MODULE_PATH.parents[1] / "packaging" / "python" / "tessora" / "__main__.py"

# Text to decode, valid or not as coreutils decides: (codec, options, text).
DECODE_CASES = [
    ("base64", [], b"Zm9vYmFy\n"),
    ("base64", [], b"Zg=="),
    ("base64", [], b"Zm8="),
    ("base64", [], b"Zg==Zm8=\nZm9v\n"),          # concatenated files
    ("base64", [], b"Zh=="),                       # bits left over that are not zero
    ("base64", [], b"Zm\n9v\n\n\nYg==\n"),
    ("base64", [], b""),
    ("base64", [], b"\n\n"),
    ("base64", [], b"Zg"),
    ("base64", [], b"Zg="),
    ("base64", [], b"Zg==="),
    ("base64", [], b"Z==="),
    ("base64", [], b"===="),
    ("base64", [], b"Z=g="),
    ("base64", [], b"Zg=A"),
    ("base64", [], b"Zg=AZg=="),
    ("base64", [], b"Zm9vY"),
    ("base64", [], b"Zm9v\r\n"),
    ("base64", [], b"Zm 9v"),
    ("base64", [], b"Zm-_"),
    ("base64", [], b"Zm9v\0"),
    ("base64", [], b"Zm9v\xff"),
    ("base64", ["-i"], b"Zm 9v\r\n*Yg=*=\n"),
    ("base64", ["-i"], b"Zm-_"),
    ("base64", ["-i"], b"Zm9v\0Yg==\xff"),
    ("base32", [], b"MZXW6YTBOI======\n"),
    ("base32", [], b"MY======"),
    ("base32", [], b"MZXQ===="),
    ("base32", [], b"MZXW6==="),
    ("base32", [], b"MZXW6YQ="),
    ("base32", [], b"MZ======MY======\n"),
    ("base32", [], b"M======="),
    ("base32", [], b"MZX====="),
    ("base32", [], b"MZXW6Y=="),
    ("base32", [], b"MZXW6=Y="),
    ("base32", [], b"MY"),
    ("base32", [], b"MY======="),
    ("base32", [], b"my======"),
    ("base32", [], b"MZXW1==="),
    ("base32", ["-i"], b"mzxw MZXW6===\n"),
    ("base32", ["-i"], b"M-Y-======"),
]


def run(module_path, arguments, stdin=b""):
    command, environment = [sys.executable, "-B", str(module_path)], None
    if INSTALLED and module_path == MODULE_PATH:
        # The installed package's own command, with the library it ships.
        command = [sys.executable, "-B", "-m", "tessora"]
        environment = {name: value for name, value in os.environ.items() if name != "TESSORA_LIBRARY"}
    return subprocess.run(command + arguments, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=120, env=environment)


def coreutils(codec, arguments, stdin=b""):
    return _coreutils(codec, tuple(arguments), stdin)


# The planted faults ask the same again.
@functools.lru_cache(maxsize=None)
def _coreutils(codec, arguments, stdin):
    return subprocess.run([COREUTILS[codec]] + list(arguments), input=stdin,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)


def make_files(folder):
    """The data files of the table, by name: {name: path}."""
    generator = rng("command line files")
    contents = {
        "random.bin": random_bytes(generator, 1000 + generator.randrange(100), zero_share=0.02),
        "empty.bin": b"",
        "utf16.txt": ("Grüße, 世界: \u00e9t\u00e9\n" * 40).encode("utf-16"),
        "1MiB.bin": random_bytes(generator, 1 << 20),
    }
    paths = {}
    for name, data in contents.items():
        paths[name] = os.path.join(folder, name)
        with open(paths[name], "wb") as stream:
            stream.write(data)
    return paths


def wrong_encodings(module_path, paths, widths=WIDTHS):
    """Each file, codec and width whose encoding differs from coreutils', or
    whose encoding does not decode back to the file."""
    wrong = []
    for name, path in paths.items():
        with open(path, "rb") as stream:
            data = stream.read()
        for codec, options in CODEC_OPTIONS.items():
            for width in widths:
                case = "%s %s -w %d" % (name, codec, width)
                expected = coreutils(codec, ["-w", str(width), path]).stdout
                result = run(module_path, options + ["-w", str(width), path])
                difference = first_difference(result.stdout, expected)
                if result.returncode or result.stderr or difference:
                    wrong.append("%s: status %d, %r, %s" % (case, result.returncode, result.stderr, difference))
                    continue
                back = run(module_path, options + ["-d"], expected)
                if back.returncode or first_difference(back.stdout, data):
                    wrong.append("%s decoded: status %d, %s" % (
                        case, back.returncode, first_difference(back.stdout, data)))
    return wrong


def wrong_decodings(module_path, cases=DECODE_CASES):
    """Each text of cases decoded otherwise than coreutils does: the
    same bytes for text it accepts; status 1, one line on standard error and
    nothing on standard output for text it rejects."""
    wrong = []
    for codec, options, text in cases:
        expected = coreutils(codec, ["-d"] + options, text)
        result = run(module_path, CODEC_OPTIONS[codec] + ["-d"] + options, text)
        if expected.returncode == 0:
            right = (result.returncode, result.stdout, result.stderr) == (0, expected.stdout, b"")
        else:
            right = (result.returncode, result.stdout, result.stderr) == (1, b"", b"tessora: invalid input\n")
        if not right:
            wrong.append("%s %s %r: status %d, %r, %r; coreutils: status %d, %r" % (
                codec, options, text, result.returncode, result.stdout, result.stderr,
                expected.returncode, expected.stdout))
    return wrong


class CommandLineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = [path for path in COREUTILS.values() if not os.path.exists(path)]
        if missing:
            raise unittest.SkipTest("coreutils not found: %s" % missing)
        cls.folder = tempfile.mkdtemp()
        cls.paths = make_files(cls.folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_files_encode_as_coreutils_and_decode_back(self):
        self.assertEqual(wrong_encodings(MODULE_PATH, self.paths), [])

    def test_decoding_accepts_and_rejects_as_coreutils(self):
        self.assertEqual(wrong_decodings(MODULE_PATH), [])

    def test_standard_input(self):
        with open(self.paths["random.bin"], "rb") as stream:
            data = stream.read()
        for codec, options in CODEC_OPTIONS.items():
            expected = coreutils(codec, [], data).stdout
            for file in ([], ["-"]):
                with self.subTest(codec=codec, file=file):
                    result = run(MODULE_PATH, options + file, data)
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    self.assertIsNone(first_difference(result.stdout, expected))
                    self.assertEqual(run(MODULE_PATH, options + ["-d"] + file, expected).stdout, data)

    def test_package_runs_with_python_m(self):
        # As the wheel lays it out: the module as tessora/__init__.py beside __main__.py.
        with open(self.paths["utf16.txt"], "rb") as stream:
            data = stream.read()
        package = os.path.join(self.folder, "package", "tessora")
        os.makedirs(package)
        shutil.copyfile(str(MODULE_PATH), os.path.join(package, "__init__.py"))
        shutil.copyfile(str(PACKAGE_MAIN), os.path.join(package, "__main__.py"))
        try:
            result = subprocess.run([sys.executable, "-B", "-m", "tessora", "--base32", "-w", "64"],
                                    input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    cwd=os.path.dirname(package), timeout=60)
        finally:
            shutil.rmtree(os.path.dirname(package))
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout, coreutils("base32", ["-w", "64"], data).stdout)

    def test_errors_give_status_1_and_a_message(self):
        missing = os.path.join(self.folder, "no such file.bin")
        # (arguments, what the message must name)
        for arguments, named in [
            ([missing], missing),
            (["-d", missing], missing),
            ([self.folder], self.folder),
            (["-w", "-1"], "-1"),
            (["-w", "x"], "'x'"),
            (["-w", ""], "''"),
            (["--wrap=4.5"], "4.5"),
            (["--no-such-option"], "--no-such-option"),
            (["one", "two"], "two"),
        ]:
            with self.subTest(arguments):
                result = run(MODULE_PATH, arguments, b"foo")
                self.assertEqual((result.returncode, result.stdout), (1, b""))
                self.assertIn(named, result.stderr.decode())
                self.assertTrue(result.stderr.decode().splitlines()[-1].startswith("tessora: "))

    def test_help_and_version(self):
        for option, start in [("--help", b"usage: tessora"), ("--version", b"tessora ")]:
            with self.subTest(option):
                result = run(MODULE_PATH, [option])
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertTrue(result.stdout.startswith(start), result.stdout[:40])

    def test_version_is_the_projects(self):
        project = (MODULE_PATH.parents[1] / "CMakeLists.txt").read_text(encoding="utf-8")
        version = run(MODULE_PATH, ["--version"]).stdout.decode().split()[1]
        self.assertIn("project(Tessora VERSION %s " % version, project)

    def test_planted_encoding_faults_are_caught(self):
        small = {"random.bin": self.paths["random.bin"]}
        check_planted_faults(self, [
            ("lines one symbol short", "    first = width - column\n", "    first = width - column - 1\n"),
            ("no line end after a short last line", '        target.write(b"\\n")', '        target.write(b"")'),
        ], lambda copy: wrong_encodings(copy.__file__, small, (1, 3, 76)), "tessora_cli_encoding_fault")

    def test_planted_decoding_faults_are_caught(self):
        base64_cases = [case for case in DECODE_CASES if case[0] == "base64"]
        check_planted_faults(self, [
            ("a padded Base64 group of one symbol taken",
             "_Command(_BASE64, b64encode, b64decode, (2, 3))",
             "_Command(_BASE64, b64encode, b64decode, (1, 2, 3))"),
            ("padding only checked at its start",
             "                or text.count(b\"=\", position, end) != end - position):",
             "                or False):"),
            ("a piece's bytes written before the end of the text is checked",
             "        decoded = command.decode(text[:whole])\n",
             "        target.write(command.decode(text[:whole]))\n        decoded = b\"\"\n"),
        ], lambda copy: wrong_decodings(copy.__file__, base64_cases), "tessora_cli_decoding_fault")

    def test_pieces_read_apart_decode_whole(self):
        # Text is read a piece at a time, and with 77 bytes a line the last
        # group of the first piece ends in the next one.
        big = {"1MiB.bin": self.paths["1MiB.bin"]}
        check_planted_faults(self, [
            ("the group left at the end of a piece dropped", "        pending = text[whole:]\n",
             "        pending = b\"\"\n"),
        ], lambda copy: wrong_encodings(copy.__file__, big, (76,)), "tessora_cli_piece_fault")


if __name__ == "__main__":
    unittest.main()
