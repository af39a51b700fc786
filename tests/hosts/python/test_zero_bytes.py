"""The encoders of hosts/tessora.py on data holding zero bytes, against the
base64 module.

The library reads its argument only up to a zero byte, so the module
encodes such data along one of two ways of its own (patching the groups that
hold a zero, or merging two encodings of the whole data); the cases here
reach both, at each position a zero can take in a group.
"""

import unittest
from unittest import mock

from tessora_test_support import (
    BASE32, BASE64, CODECS, check_planted_faults, first_difference, random_bytes,
    random_nonzero_bytes, rng, tessora)

GROUP_BYTES = {BASE64: 3, BASE32: 5}
ENCODINGS = {BASE64: tessora._BASE64, BASE32: tessora._BASE32}

# Short data takes the merged way; data of 4 KiB with zeros in a few groups
# the patched one. The long lengths end on every remainder of both groups.
SHORT_LENGTHS = range(0, 65)
LONG_LENGTHS = range(4096, 4101)


def subsets(size):
    """Every non-empty set of positions in a group of size bytes."""
    return [tuple(p for p in range(size) if mask >> p & 1) for mask in range(1, 1 << size)]


def with_zeros(data, positions):
    planted = bytearray(data)
    for position in positions:
        planted[position] = 0
    return bytes(planted)


def placement_cases():
    """(codec, what, data): zeros at each position and set of positions of the
    first, a middle and the last group (which may be short), at both ends,
    and everywhere."""
    for codec in CODECS:
        size = GROUP_BYTES[codec]
        generator = rng("placements " + codec.name)
        for length in list(SHORT_LENGTHS) + list(LONG_LENGTHS):
            data = random_nonzero_bytes(generator, length)
            yield codec, "none", data
            if not length:
                continue
            yield codec, "all", bytes(length)
            yield codec, "both ends", with_zeros(data, {0, length - 1})
            last = (length - 1) // size * size
            middle = length // 2 // size * size
            for group in subsets(size):
                for where, start in (("first", 0), ("middle", middle), ("last", last)):
                    positions = [start + p for p in group if start + p < length]
                    yield codec, "%s group %s" % (where, group), with_zeros(data, positions)
                both = [start + p for p in group for start in (0, middle, last) if start + p < length]
                yield codec, "three groups %s" % (group,), with_zeros(data, both)
            if length in SHORT_LENGTHS:
                for position in range(length):
                    yield codec, "at %d" % position, with_zeros(data, [position])


def wrong_encodings(module):
    """Every placement case that module's encoders get wrong, described."""
    encoders = {BASE64: module.b64encode, BASE32: module.b32encode}
    wrong = []
    for codec, what, data in placement_cases():
        difference = first_difference(encoders[codec](data), codec.standard_encode(data))
        if difference:
            wrong.append("%s, %d bytes, zeros %s: %s" % (codec.name, len(data), what, difference))
    return wrong


class ZeroBytesAnywhere(unittest.TestCase):
    def test_every_placement_encodes_as_base64_does(self):
        self.assertEqual(wrong_encodings(tessora)[:5], [])

    def test_random_data_with_every_share_of_zeros(self):
        # Random bytes hold a zero in about 1 group of 85 (Base64); the
        # larger shares go past the patching limit up to data of zeros only.
        generator = rng("zero shares")
        lengths = list(range(0, 301)) + [4095, 4096, 65537] + [(1 << 20) + k for k in range(5)]
        for codec in CODECS:
            for share, length in [(s, n) for s in (0.0, 0.02, 0.3, 1.0) for n in lengths]:
                if length > 65537 and share in (0.3, 1.0):
                    continue  # the merged way does not care where the zeros are
                data = random_bytes(generator, length, zero_share=share)
                with self.subTest(codec=codec.name, share=share, length=length):
                    self.assertIsNone(first_difference(codec.encode(data), codec.standard_encode(data)))

    def test_utf16_text(self):
        # Each ASCII character is one byte and a zero: every group holds one.
        texts = ["", "A", "hello", "h\u00e9llo w\u00f6rld", "\u65e5\u672c\u8a9e", "\U0001f600!",
                 "Tessora encodes UTF-16 text. " * 36160]
        for codec in CODECS:
            for text in texts:
                for encoding in ("utf-16-le", "utf-16-be", "utf-16"):
                    data = text.encode(encoding)
                    with self.subTest(codec=codec.name, encoding=encoding, length=len(data)):
                        self.assertIsNone(first_difference(codec.encode(data), codec.standard_encode(data)))
                        self.assertEqual(codec.decode(codec.encode(data)), data)


class EachWay(unittest.TestCase):
    """The two ways, each on its own, and the rule that picks one."""

    def test_the_rule_patches_few_groups_and_merges_many(self):
        generator = rng("which way")
        cases = [
            # (length, zero share, the way expected)
            (60000, 0.0, "_encode_patched"),   # about 1 group of 85 / 52 holds a zero
            (60000, 0.3, "_encode_merged"),
            (60000, 1.0, "_encode_merged"),
            (20, 0.0001, "_encode_merged"),    # one zero in a short argument
        ]
        for codec in CODECS:
            for length, share, way in cases:
                data = with_zeros(random_bytes(generator, length, zero_share=share), [length // 2])
                with self.subTest(codec=codec.name, length=length, share=share), \
                        mock.patch.object(tessora, way, wraps=getattr(tessora, way)) as taken:
                    self.assertEqual(codec.encode(data), codec.standard_encode(data))
                    self.assertTrue(taken.called, "%s not taken" % way)

    def test_patching_every_group_and_merging_every_length(self):
        # The module patches only the groups that hold a zero; patching all
        # of them (as the benchmark does) must give the same text.
        generator = rng("each way")
        for codec in CODECS:
            size, encoding = GROUP_BYTES[codec], ENCODINGS[codec]
            for length in list(SHORT_LENGTHS) + list(LONG_LENGTHS):
                data = random_bytes(generator, length, zero_share=0.1)
                expected = codec.standard_encode(data)
                with self.subTest(codec=codec.name, length=length):
                    every = range(0, length, size)
                    self.assertEqual(tessora._encode_patched(encoding, data, every), expected)
                    self.assertEqual(tessora._encode_merged(encoding, data), expected)


class PlantedFaults(unittest.TestCase):
    """The placement cases must catch each fault planted in a copy of the module."""

    FAULTS = [
        # (what, the text in the module, what it becomes)
        ("a zero group taken to start at its zero byte",
         "start = position - position % size", "start = position"),
        ("the merged symbols stepped through by the group's bytes",
         "at += symbols", "at += size"),
        ("the data's short last group patched as a whole one",
         "data[start:start + size] for start in starts",
         "data[start:start + size].ljust(size, b\"\\1\") for start in starts"),
        ("no bit forced in the second encoding",
         "_LOW_BITS_SET = bytes(value | 0x7F for", "_LOW_BITS_SET = bytes(value | 0x80 for"),
    ]

    def test_each_fault_fails_the_placement_cases(self):
        check_planted_faults(self, self.FAULTS, wrong_encodings, "tessora_fault")


if __name__ == "__main__":
    unittest.main()
