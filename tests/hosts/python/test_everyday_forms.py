"""The forms of Base64 and Base32 met in mail, keys, tokens and authenticator
apps (text in lines, base64url, Base32 written by people) in hosts/tessora.py,
against the base64, email.base64mime and ssl modules.
"""

import base64
import doctest
import email.base64mime
import re
import ssl
import unittest

from tessora_test_support import BASE32, BASE64, check_planted_faults, first_difference, model, \
    random_bytes, rng, tessora

# Lengths around a few lines of every line length below, then large ones.
LENGTHS = list(range(0, 160)) + [4095, 4096, 65537, (1 << 20) + 1]
ZERO_SHARES = (0.0, 0.1)


def samples(salt, lengths=LENGTHS):
    """Random data of each length, without and with many zero bytes."""
    generator = rng(salt)
    for length in lengths:
        for share in ZERO_SHARES:
            yield random_bytes(generator, length, zero_share=share)


def in_lines(text, line_length, line_end):
    """text cut into lines of line_length characters, line_end after each."""
    return b"".join(line + line_end for line in re.findall(b".{1,%d}" % line_length, text, re.DOTALL))


def mime(data, line_length, line_end):
    """email's Base64 body encoding: line_length * 3 // 4 bytes a line."""
    return email.base64mime.body_encode(data, line_length, line_end).encode("ascii")


def pem_body(data):
    """The Base64 lines of ssl's PEM certificate for data (64, LF)."""
    pem = ssl.DER_cert_to_PEM_cert(data).encode("ascii")
    return pem[pem.index(b"\n") + 1:pem.index(b"-----END")]


def wrong_forms(module):
    """What module gets wrong of wrapped encoding and decoding, described:
    the cases the planted faults below must fail."""
    wrong = []

    def check(what, actual, expected):
        difference = first_difference(actual, expected)
        if difference:
            wrong.append("%s: %s" % (what, difference))

    for data in samples("forms", [0, 1, 2, 3, 56, 57, 58, 100, 1000]):
        n = len(data)
        check("encodebytes, %d bytes" % n, module.encodebytes(data), base64.encodebytes(data))
        check("decodebytes, %d bytes" % n, module.decodebytes(base64.encodebytes(data)), data)
        for line_length, line_end in ((76, b"\r\n"), (64, b"\n"), (4, b"\n")):
            wrapped = mime(data, line_length, line_end.decode())
            what = "Base64 %d/%r, %d bytes" % (line_length, line_end, n)
            check(what, module.b64encode_lines(data, line_length, line_end), wrapped)
            check(what + " decoded", module.b64decode(wrapped, skip_whitespace=True), data)
        wrapped = in_lines(base64.b32encode(data), 72, b"\r\n")
        check("Base32 72/CRLF, %d bytes" % n, module.b32encode_lines(data, 72, b"\r\n"), wrapped)
        check("Base32 72/CRLF decoded, %d bytes" % n, module.b32decode(wrapped, skip_whitespace=True), data)
    return wrong


class TextInLines(unittest.TestCase):
    def test_encodebytes_and_decodebytes_as_base64_does(self):
        for data in samples("encodebytes"):
            text = base64.encodebytes(data)
            with self.subTest(length=len(data)):
                self.assertIsNone(first_difference(tessora.encodebytes(data), text))
                self.assertIsNone(first_difference(tessora.decodebytes(text), base64.decodebytes(text)))
                self.assertIsNone(first_difference(tessora.decodebytes(text.decode("ascii")), data))

    def test_any_line_length_as_email_writes_it(self):
        for data in samples("line lengths", LENGTHS[::7] + [65537]):
            for line_length in (4, 8, 60, 64, 76, 1000):
                for line_end in ("\n", "\r\n"):
                    expected = mime(data, line_length, line_end)
                    with self.subTest(length=len(data), line_length=line_length, line_end=line_end):
                        text = tessora.b64encode_lines(data, line_length, line_end.encode("ascii"))
                        self.assertIsNone(first_difference(text, expected))
                        self.assertIsNone(first_difference(tessora.b64decode(text, skip_whitespace=True), data))
                        self.assertIsNone(first_difference(tessora.decodebytes(text), data))

    def test_pem_as_ssl_writes_and_reads_it(self):
        for data in samples("pem", [0, 1, 47, 48, 49, 1190, 4096]):
            body = pem_body(data)
            with self.subTest(length=len(data)):
                self.assertEqual(tessora.b64encode_lines(data, 64), body)
                pem = b"-----BEGIN CERTIFICATE-----\n" + tessora.b64encode_lines(data, 64) + \
                    b"-----END CERTIFICATE-----\n"
                self.assertEqual(ssl.PEM_cert_to_DER_cert(pem.decode("ascii")), data)
                self.assertEqual(tessora.decodebytes(body), data)

    def test_base32_lines(self):
        for data in samples("base32 lines", LENGTHS[::5] + [65537]):
            for line_length, line_end in ((8, b"\n"), (64, b"\n"), (72, b"\r\n")):
                expected = in_lines(base64.b32encode(data), line_length, line_end)
                with self.subTest(length=len(data), line_length=line_length, line_end=line_end):
                    text = tessora.b32encode_lines(data, line_length, line_end)
                    self.assertIsNone(first_difference(text, expected))
                    self.assertIsNone(first_difference(tessora.b32decode(text, skip_whitespace=True), data))

    def test_every_kind_of_white_space_is_skipped(self):
        # Indented, tab-separated, CRLF and LF lines, as pasted from mail or
        # a configuration file; base64.decodebytes drops the same characters.
        data = random_bytes(rng("white space"), 300, zero_share=0.1)
        text = base64.b64encode(data)
        messy = b"  " + b"\r\n\t ".join(re.findall(b".{1,20}", text, re.DOTALL)) + b" \n"
        self.assertEqual(base64.decodebytes(messy), data)
        self.assertEqual(tessora.decodebytes(messy), data)
        self.assertEqual(tessora.b64decode(messy, skip_whitespace=True), data)
        messy32 = b"\t" + b" \r\n".join(re.findall(b".{1,8}", base64.b32encode(data), re.DOTALL)) + b"\n"
        self.assertEqual(tessora.b32decode(messy32, skip_whitespace=True), data)

    def test_plain_decoders_keep_the_library_rule(self):
        # The trap the documentation shows: a line end counts as "A".
        for codec, wrapped in ((BASE64, tessora.encodebytes(b"hello world, " * 10)),
                               (BASE32, tessora.b32encode_lines(b"hello world, " * 10, 16, b"\r\n"))):
            with self.subTest(codec=codec.name):
                self.assertEqual(codec.decode(wrapped), model(codec, wrapped))
                self.assertNotEqual(codec.decode(wrapped), b"hello world, " * 10)

    def test_a_nul_is_reported_where_the_caller_put_it(self):
        for function in (tessora.decodebytes, tessora.urlsafe_b64decode, tessora.b32decode_human):
            with self.subTest(function=function.__name__), \
                    self.assertRaisesRegex(ValueError, "position 8,"):
                # 8 in the text as given, 4 once the white space is dropped
                function(b"Zg\r\n Zg \0Zg==")

    def test_line_lengths_that_split_a_group_are_refused(self):
        cases = [
            # (encoder, line length, error)
            (tessora.b64encode_lines, 0, ValueError),
            (tessora.b64encode_lines, -4, ValueError),
            (tessora.b64encode_lines, 63, ValueError),
            (tessora.b64encode_lines, 65, ValueError),
            (tessora.b64encode_lines, 77, ValueError),
            (tessora.b64encode_lines, 64.0, TypeError),
            (tessora.b32encode_lines, 4, ValueError),
            (tessora.b32encode_lines, 76, ValueError),
            (tessora.b32encode_lines, 65, ValueError),
            (tessora.b32encode_lines, "64", TypeError),
        ]
        for encoder, line_length, error in cases:
            with self.subTest(encoder=encoder.__name__, line_length=line_length):
                with self.assertRaises(error) as raised:
                    encoder(b"any data", line_length)
                self.assertIn("line_length", str(raised.exception))


class UrlSafe(unittest.TestCase):
    def test_as_base64_does_padded_or_not(self):
        for data in samples("urlsafe"):
            text = base64.urlsafe_b64encode(data)
            with self.subTest(length=len(data)):
                self.assertIsNone(first_difference(tessora.urlsafe_b64encode(data), text))
                unpadded = tessora.urlsafe_b64encode(data, padded=False)
                self.assertEqual(unpadded, text.rstrip(b"="))
                self.assertIsNone(first_difference(tessora.urlsafe_b64decode(text), data))
                self.assertIsNone(first_difference(tessora.urlsafe_b64decode(unpadded.decode("ascii")), data))

    def test_a_json_web_token(self):
        # A token's three parts are unpadded base64url; the standard
        # alphabet's "+/" are read as well, as base64.urlsafe_b64decode does.
        header, payload, signature = (b"eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
                                      b"eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6Ikpvc8OpIn0."
                                      b"SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c").split(b".")
        for part in (header, payload, signature, b"+/+/", b"-_-_"):
            with self.subTest(part=part):
                padded = part + b"=" * (-len(part) % 4)
                self.assertEqual(tessora.urlsafe_b64decode(part), base64.urlsafe_b64decode(padded))


class Base32AsPeopleWriteIt(unittest.TestCase):
    def test_casefold_and_map01_as_base64_does(self):
        generator = rng("casefold")
        for data in samples("casefold", LENGTHS[::3]):
            text = base64.b32encode(data)
            variants = [
                # (text, casefold, map01)
                (text.lower(), True, None),
                (text.replace(b"O", b"0").replace(b"I", b"1"), False, b"I"),
                (text.replace(b"O", b"0").replace(b"L", b"1"), False, "L"),
                (text.replace(b"O", b"0").replace(b"L", b"1").lower(), True, b"l"),
                (bytes(c | generator.getrandbits(1) << 5 if c > 64 else c for c in text), True, None),
            ]
            for variant, casefold, map01 in variants:
                with self.subTest(length=len(data), text=variant[:16], map01=map01):
                    expected = base64.b32decode(variant, casefold, map01)
                    self.assertEqual(expected, data)
                    self.assertIsNone(first_difference(tessora.b32decode(variant, casefold, map01), expected))

    def test_without_casefold_lower_case_counts_as_zero(self):
        text = base64.b32encode(b"lower case")
        self.assertEqual(tessora.b32decode(text.lower()), model(BASE32, text.lower()))
        self.assertNotEqual(tessora.b32decode(text.lower()), b"lower case")

    def test_map01_must_be_one_character(self):
        for map01 in (b"", b"IL"):
            with self.subTest(map01=map01), self.assertRaises(ValueError):
                tessora.b32decode(b"MY======", map01=map01)

    def test_secrets_typed_by_people(self):
        cases = [
            # (as written, the Base32 it stands for)
            ("jbsw y3dp ehpk 3pxp", "JBSWY3DPEHPK3PXP"),
            ("JBSW-Y3DP-EHPK-3PXP", "JBSWY3DPEHPK3PXP"),
            ("Jbsw\ty3dp\r\nehpk  3pxp\n", "JBSWY3DPEHPK3PXP"),
            ("gezd gnbv gy3t qojq gezd gnbv gy3t qojq", "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"),
            ("mzxw 6===", "MZXW6==="),
            ("", ""),
        ]
        for written, canonical in cases:
            with self.subTest(written=written):
                self.assertEqual(tessora.b32decode_human(written), base64.b32decode(canonical))
        for data in samples("human", [1, 10, 20, 35, 4096]):
            text = base64.b32encode(data).rstrip(b"=").lower()
            grouped = b" - ".join(re.findall(b".{1,4}", text, re.DOTALL))
            with self.subTest(length=len(data)):
                self.assertIsNone(first_difference(tessora.b32decode_human(grouped), data))


class Documentation(unittest.TestCase):
    def test_the_examples_in_the_docstrings_hold(self):
        # The trap of b64decode on wrapped text is shown with its real result.
        runner = doctest.DocTestRunner(verbose=False)
        for test in doctest.DocTestFinder().find(tessora, globs={"tessora": tessora}):
            runner.run(test)
        results = runner.summarize(verbose=False)
        self.assertGreater(results.attempted, 0)
        self.assertEqual(results.failed, 0)


class PlantedFaults(unittest.TestCase):
    """wrong_forms must catch each fault planted in a copy of the module."""

    FAULTS = [
        # (what, the text in the module, what it becomes)
        ("a line length off by one",
         "line_length = _line_length(function, line_length, symbols)",
         "line_length = _line_length(function, line_length, symbols) - 1"),
        ("line feeds left in the text to decode",
         '_WHITESPACE = b" \\t\\r\\n"', '_WHITESPACE = b" \\t\\r"'),
        ("carriage returns left in the text to decode",
         '_WHITESPACE = b" \\t\\r\\n"', '_WHITESPACE = b" \\t\\n"'),
        ("no line end after the last line",
         'lines.append(b"")', "lines = lines"),
    ]

    def test_each_fault_fails_the_wrapped_cases(self):
        self.assertEqual(wrong_forms(tessora)[:5], [])
        check_planted_faults(self, self.FAULTS, wrong_forms, "tessora_forms_fault")


if __name__ == "__main__":
    unittest.main()
