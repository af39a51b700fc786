"""The four functions of hosts/tessora.py against the base64 module, RFC 4648
and a bit-level model of the library's decoders."""

import array
import binascii
import ctypes
import itertools
import unittest

from tessora_test_support import (
    BASE32, BASE64, CODECS, RawLibrary, first_difference, model, random_bytes,
    random_nonzero_bytes, rng, tessora)

# Every length up to a few groups of the vector kernels, then a few large
# ones, whose tails land on each remainder of both group sizes.
LENGTHS = list(range(0, 301)) + [4095, 4096, 65537, 1 << 20, (1 << 20) + 1, (1 << 20) + 2,
                                 (1 << 20) + 3, (1 << 20) + 4]

RFC4648_VECTORS = [
    (BASE64, b"", b""),
    (BASE64, b"f", b"Zg=="),
    (BASE64, b"fo", b"Zm8="),
    (BASE64, b"foo", b"Zm9v"),
    (BASE64, b"foob", b"Zm9vYg=="),
    (BASE64, b"fooba", b"Zm9vYmE="),
    (BASE64, b"foobar", b"Zm9vYmFy"),
    (BASE32, b"", b""),
    (BASE32, b"f", b"MY======"),
    (BASE32, b"fo", b"MZXQ===="),
    (BASE32, b"foo", b"MZXW6==="),
    (BASE32, b"foob", b"MZXW6YQ="),
    (BASE32, b"fooba", b"MZXW6YTB"),
    (BASE32, b"foobar", b"MZXW6YTBOI======"),
]

# Text the base64 module rejects or reads otherwise, and what the library
# makes of it (see the decoders' docstrings).
LENIENT_CASES = [
    # padding left out, or only part of it
    (BASE64, "Zg", b"f"),
    (BASE64, "Zg=", b"f"),
    (BASE64, "Zm8", b"fo"),
    (BASE64, "Zm9vYg", b"foob"),
    (BASE32, "MY", b"f"),
    (BASE32, "MY=", b"f"),
    (BASE32, "MZXW6", b"foo"),
    (BASE32, "MZXW6YQ", b"foob"),
    # "=" inside the text: only the byte it completes is dropped
    (BASE64, "Zg==Zg==", b"ff"),
    (BASE64, "Zm=v", b"f/"),
    (BASE64, "=m9v", b"\x02oo"),
    (BASE32, "MY======MY======", b"ff"),
    (BASE32, "MZ=W6===", b"fAo"),
    # white space and line breaks count as "A", value 0
    (BASE64, " Zm9", b"\x01\x99\xbd"),
    (BASE64, "Zm9v\nYmFy", b"foo\x01\x89\x85"),
    (BASE64, "Zm 9", b"f`="),
    (BASE32, "MZXW 6===", b"fo`"),
    # the URL-safe alphabet's "-_" are outside the standard one
    (BASE64, "-_-_", b"\x00\x00\x00"),
    (BASE64, "+/+/", b"\xfb\xff\xbf"),
    (BASE64, "Zm-v", b"f`/"),
    # Base32 outside its alphabet: lower case, 0, 1, 8, 9
    (BASE32, "mzxw6===", b"\x00\x00\x0f"),
    (BASE32, "01890189", b"\x00\x00\x00\x00\x00"),
    # bytes from 0x80 in a bytes argument count as "A" too
    (BASE64, b"\x80\xffZg", b"\x00\x06`"),
    (BASE64, b"Zg\xe9=", b"f\x00"),
    (BASE32, b"M\xa0======", b"`"),
    # a single symbol completes no byte
    (BASE64, "Z", b""),
    (BASE32, "M", b""),
]


def raw_decode(function, text, length):
    """Call the raw library and read length + 1 bytes, the NUL included."""
    return ctypes.string_at(function(text), length + 1)


class RandomDataAgainstBase64Module(unittest.TestCase):
    def test_decoders_keep_every_zero_byte(self):
        generator = rng("zero bytes")
        for codec, length in itertools.product(CODECS, LENGTHS):
            data = random_bytes(generator, length, zero_share=0.3)
            text = codec.standard_encode(data)
            with self.subTest(codec=codec.name, length=length):
                self.assertIsNone(first_difference(codec.decode(text), data))
                if length <= 300:
                    self.assertEqual(codec.decode(text.decode("ascii")), data)

    def test_encoders_match_and_round_trip(self):
        generator = rng("no zero bytes")
        for codec, length in itertools.product(CODECS, LENGTHS):
            data = random_nonzero_bytes(generator, length)
            with self.subTest(codec=codec.name, length=length):
                text = codec.encode(data)
                self.assertIsNone(first_difference(text, codec.standard_encode(data)))
                self.assertIsNone(first_difference(codec.decode(text), data))


class Rfc4648Vectors(unittest.TestCase):
    def test_vectors(self):
        for codec, data, text in RFC4648_VECTORS:
            with self.subTest(codec=codec.name, data=data):
                self.assertEqual(codec.standard_encode(data), text)  # the table itself
                self.assertEqual(codec.encode(data), text)
                self.assertEqual(codec.decode(text), data)
                self.assertEqual(codec.decode(text.decode("ascii")), data)


class LenientInput(unittest.TestCase):
    def test_lenient_text_decodes_as_the_library_defines(self):
        for codec, text, expected in LENIENT_CASES:
            argument = text.encode("ascii") if isinstance(text, str) else text
            with self.subTest(codec=codec.name, text=text):
                self.assertEqual(model(codec, argument), expected)  # the table against the model
                self.assertEqual(codec.decode(text), expected)

    def test_characters_outside_the_alphabet_read_as_A(self):
        outside = {BASE64: b" \t\r\n-_.*\x01\x7f\x80\xff", BASE32: b" \n-abz0189+/\x80\xff"}
        generator = rng("outside")
        for codec in CODECS:
            for length in range(1, 41):
                symbols = codec.alphabet + b"=" + outside[codec]
                text = bytes(generator.choice(symbols) for _ in range(length))
                as_a = bytes(c if c in codec.alphabet + b"=" else ord("A") for c in text)
                with self.subTest(codec=codec.name, text=text):
                    self.assertEqual(codec.decode(text), codec.decode(as_a))
                    self.assertEqual(codec.decode(text), model(codec, text))

    def test_non_ascii_str_is_refused(self):
        for codec, text in itertools.product(CODECS, ["Zm9v\u00e9", "\u00ff", "MY======\u20ac"]):
            with self.subTest(codec=codec.name, text=text):
                with self.assertRaisesRegex(ValueError, "ASCII"):
                    codec.decode(text)


class NulInTextToDecode(unittest.TestCase):
    # Encoders take zero bytes (test_zero_bytes.py); decoders cannot.
    CASES = [
        (tessora.b64decode, "\0", 0),
        (tessora.b64decode, "Zm\09v", 2),
        (tessora.b64decode, b"Zm9v\0", 4),
        (tessora.b32decode, "MY==\0", 4),
        (tessora.b32decode, bytearray(b"MZXW6===\0MY"), 8),
        (tessora.b32decode, b"\0MY", 0),
    ]

    def test_zero_byte_raises_naming_its_position(self):
        for function, argument, position in self.CASES:
            with self.subTest(function=function.__name__, argument=repr(argument)):
                with self.assertRaises(ValueError) as caught:
                    function(argument)
                message = str(caught.exception)
                self.assertRegex(message, r"\bposition %d\b" % position)
                self.assertIn(function.__name__, message)


class ArgumentTypes(unittest.TestCase):
    """Each argument the same as for the base64 function of the same name."""

    ENCODER_ARGUMENTS = [
        b"foo", bytearray(b"foo"), memoryview(b"foo"), memoryview(b"xfooy")[1:4],
        array.array("B", b"foo"), memoryview(b"abcd").cast("H"), b"",
        # zero bytes in every form
        b"\0", bytearray(b"ab\0cd\0"), memoryview(b"x\0\0\0y")[1:4], array.array("H", [1, 0, 256]),
        memoryview(bytes(12)).cast("I"),
        "foo", None, 3, [102, 111], 2.5,
    ]
    DECODER_ARGUMENTS = {
        "b64decode": ["Zm9v", b"Zm9v", bytearray(b"Zm9v"), memoryview(b"Zm9v"),
                      memoryview(b"xZm9vy")[1:5], array.array("B", b"Zm9v"), "", b"",
                      "Zm9v\u00e9", None, 3, ["Zm9v"]],
        "b32decode": ["MZXW6===", b"MZXW6===", bytearray(b"MZXW6==="), memoryview(b"MZXW6==="),
                      array.array("B", b"MY======"), "", "MY==\u00ff===", None, 3, ["MY======"]],
    }

    def check_like_base64(self, codec_function, standard_function, argument):
        try:
            expected = standard_function(argument)
        except (TypeError, ValueError) as error:
            with self.assertRaises(type(error)):
                codec_function(argument)
        else:
            result = codec_function(argument)
            self.assertIs(type(result), bytes)
            self.assertEqual(result, expected)

    def test_encoder_arguments(self):
        for codec, argument in itertools.product(CODECS, self.ENCODER_ARGUMENTS):
            with self.subTest(codec=codec.name, argument=repr(argument)):
                self.check_like_base64(codec.encode, codec.standard_encode, argument)

    def test_decoder_arguments(self):
        for codec in CODECS:
            for argument in self.DECODER_ARGUMENTS[codec.decode.__name__]:
                with self.subTest(codec=codec.name, argument=repr(argument)):
                    self.check_like_base64(codec.decode, codec.standard_decode, argument)

    def test_non_ascii_str_error_is_a_value_error_not_unicode_error(self):
        # UnicodeEncodeError is a ValueError too; base64 raises plain ValueError.
        for codec in CODECS:
            with self.subTest(codec=codec.name):
                with self.assertRaises(ValueError) as caught:
                    codec.decode("\u00e9")
                self.assertNotIsInstance(caught.exception, UnicodeError)

    def test_text_base64_rejects_is_decoded_not_rejected(self):
        for codec, text in [(BASE64, "Zg"), (BASE64, "Zg="), (BASE32, "mzxw6==="), (BASE32, "MY=")]:
            with self.subTest(codec=codec.name, text=text):
                with self.assertRaises(binascii.Error):
                    codec.standard_decode(text)
                self.assertEqual(codec.decode(text), model(codec, text.encode("ascii")))


def length_rule_cases():
    """Texts of 1 to 16 characters with "=" in every position, alone and together."""
    generator = rng("length rule")
    for codec in CODECS:
        # A few characters outside the alphabet too, which must not matter.
        symbols = codec.alphabet + b" -."
        for length in range(1, 17):
            base = bytes(generator.choice(symbols) for _ in range(length))
            subsets = [()]
            if length <= 10:
                subsets += [s for size in range(1, length + 1)
                            for s in itertools.combinations(range(length), size)]
            else:
                subsets += [(p,) for p in range(length)]
                subsets += [tuple(sorted(generator.sample(range(length), generator.randrange(2, length + 1))))
                            for _ in range(60)]
                subsets += [tuple(range(length)), tuple(range(length - 6, length)),
                            tuple(range(0, length, 2))]
            for positions in subsets:
                text = bytearray(base)
                for p in positions:
                    text[p] = ord("=")
                yield codec, bytes(text)


def long_length_rule_cases():
    """Longer texts in each shape of padding the module counts in its own way:
    none, one run at the end, a few "=" anywhere, and more "=" than it
    searches for one by one (mostly padding)."""
    generator = rng("long length rule")
    for codec in CODECS:
        for length in (33, 40, 64, 65, 100, 257):
            base = bytes(generator.choice(codec.alphabet) for _ in range(length))
            shapes = [(), tuple(range(length - 1, length)), tuple(range(length - 7, length)),
                      (0,) + tuple(range(length - 3, length)),
                      tuple(sorted(generator.sample(range(length), 5))),
                      tuple(range(length // 2, length)),
                      tuple(sorted(generator.sample(range(length), length - 3))),
                      tuple(range(length))]
            for positions in shapes:
                text = bytearray(base)
                for p in positions:
                    text[p] = ord("=")
                yield codec, bytes(text)


class DecodedLengthRule(unittest.TestCase):
    def test_long_texts_in_every_shape_of_padding(self):
        for codec, text in long_length_rule_cases():
            expected = model(codec, text)
            with self.subTest(codec=codec.name, text=text):
                # bytes goes to the library as it is; str and bytearray are copied first.
                for argument in (text, text.decode("ascii"), bytearray(text)):
                    self.assertEqual(codec.decode(argument), expected)

    def test_library_result_ends_where_the_rule_says(self):
        raw = RawLibrary()
        count = 0
        for codec, text in length_rule_cases():
            expected = model(codec, text)
            with self.subTest(codec=codec.name, text=text):
                got = raw_decode(getattr(raw, codec.raw_decode), text, len(expected))
                self.assertEqual(got[-1], 0, "no NUL at the computed length")
                self.assertEqual(got[:-1], expected)
                self.assertEqual(codec.decode(text), expected)
            count += 1
        self.assertGreater(count, 4000)

    def test_the_model_follows_the_symbol_positions(self):
        # The rule stated by position, kept apart from the model: a byte per
        # completing symbol index that is not "=".
        completing = {BASE64: (4, {1, 2, 3}), BASE32: (8, {1, 3, 4, 6, 7})}
        for codec, text in length_rule_cases():
            size, residues = completing[codec]
            rule = sum(1 for k, c in enumerate(text) if k % size in residues and c != ord("="))
            self.assertEqual(len(model(codec, text)), rule, (codec.name, text))


if __name__ == "__main__":
    unittest.main()
