"""Shared pieces of the suite of hosts/tessora.py.

The module under test is imported from its file in the source tree, never
from wherever "tessora" might resolve on sys.path. The library it is tested
against is the one in TESSORA_LIBRARY, which the build sets for each test.
Nothing here uses the module's own code to decide what a result should be:
the decoders are checked against a bit-by-bit model of RFC 4648 decoding
with the library's leniency, and against the standard base64 module.
"""

import base64
import collections
import ctypes
import importlib.util
import os
import random
import sys
from pathlib import Path

# The suite runs from the source tree; no __pycache__ may land in hosts/,
# whose every file ships with the library.
sys.dont_write_bytecode = True

MODULE_PATH = Path(__file__).resolve().parents[3] / "hosts" / "tessora.py"


def import_module_copy(name, path=MODULE_PATH):
    """A separately initialised instance of the module at path, under name."""
    location = importlib.util.spec_from_file_location(name, str(path))
    module = importlib.util.module_from_spec(location)
    location.loader.exec_module(module)
    return module


INSTALLED = os.environ.get("TESSORA_TEST_INSTALLED") == "1"
if INSTALLED:
    # The installed package (a wheel in a virtual environment), which must
    # find the library shipped beside it on its own. The copies of the
    # module that tests make from the source file, which the package holds
    # byte for byte, are then pointed at that same library.
    import sysconfig

    if "TESSORA_LIBRARY" in os.environ:
        raise RuntimeError("TESSORA_TEST_INSTALLED=1 tests the library the package ships: unset TESSORA_LIBRARY")
    import tessora

    installed = Path(tessora.__file__).resolve()
    if installed.parent.parent != Path(sysconfig.get_paths()["platlib"]).resolve():
        raise RuntimeError("tessora comes from %s, not from this interpreter's site-packages" % installed)
    LIBRARY_PATH = tessora.library_path()
    if Path(LIBRARY_PATH).resolve().parent != installed.parent:
        raise RuntimeError("the installed tessora loaded %s, not the library beside it" % LIBRARY_PATH)
    os.environ["TESSORA_LIBRARY"] = LIBRARY_PATH
else:
    LIBRARY_PATH = os.environ.get("TESSORA_LIBRARY")
    if not LIBRARY_PATH:
        raise RuntimeError("set TESSORA_LIBRARY to the full path of the libtessora.so to test")
    tessora = import_module_copy("tessora")


def check_planted_faults(test, faults, find_wrong, prefix):
    """Plants each (what, old, new) fault of faults in a copy of the module
    and expects find_wrong(copy) to report something for each; old must stand
    in the module exactly once, so that a fault that no longer applies fails
    instead of passing unnoticed."""
    import tempfile

    source = MODULE_PATH.read_text(encoding="utf-8")
    for index, (what, old, new) in enumerate(faults):
        with test.subTest(what), tempfile.TemporaryDirectory() as folder:
            test.assertEqual(source.count(old), 1, "the module no longer holds %r once" % old)
            path = os.path.join(folder, "tessora.py")
            with open(path, "w", encoding="utf-8") as stream:
                stream.write(source.replace(old, new))
            wrong = find_wrong(import_module_copy("%s_%d" % (prefix, index), path))
            print("%s: %d wrong, first: %s" % (what, len(wrong), wrong[:1]))
            test.assertNotEqual(wrong, [])


def _seed():
    configured = os.environ.get("TESSORA_TEST_SEED")
    seed = int(configured) if configured else random.SystemRandom().randrange(1 << 32)
    print("seed: %d (TESSORA_TEST_SEED=%d repeats this run)" % (seed, seed), file=sys.stderr, flush=True)
    return seed


SEED = _seed()


def rng(salt):
    """A generator of its own per use, so one test's draws do not shift another's."""
    return random.Random("%d/%s" % (SEED, salt))


def random_bytes(generator, length, zero_share=0.0):
    """length random bytes, about zero_share of them zero (at least 1/256)."""
    data = generator.getrandbits(8 * length).to_bytes(length, "little") if length else b""
    # The lowest values become zero, so zeros fall wherever the draw puts them.
    cutoff = int(256 * zero_share)
    return data.translate(bytes(0 if value < cutoff else value for value in range(256)))


def random_nonzero_bytes(generator, length):
    data = random_bytes(generator, length)
    # Zero becomes one non-zero value drawn for the call.
    return data.translate(bytes([generator.randrange(1, 256)]) + bytes(range(1, 256)))


class RawLibrary:
    """The library's four functions declared straight from ctypes, module aside."""

    def __init__(self, path=LIBRARY_PATH):
        self._handle = ctypes.CDLL(path)
        for name in ("GetBase32Decode", "GetBase32Encode", "GetBase64Decode", "GetBase64Encode"):
            function = getattr(self._handle, name)
            function.argtypes = [ctypes.c_char_p]
            function.restype = ctypes.c_void_p
            setattr(self, name, function)


def model_decode(text, alphabet, bits_per_symbol):
    """Decode text (bytes) as the library defines it, one bit at a time.

    Symbols are appended to a bit stream, a character outside the alphabet
    and "=" as zero bits. Each time eight bits are complete they form a byte,
    kept unless the symbol that completed it is "=". Bits left over at the
    end are dropped.
    """
    decoded = bytearray()
    pending = 0
    pending_bits = 0
    for character in text:
        value = alphabet.find(bytes([character]))
        pending = (pending << bits_per_symbol) | max(value, 0)
        pending_bits += bits_per_symbol
        if pending_bits >= 8:
            pending_bits -= 8
            byte = pending >> pending_bits
            pending &= (1 << pending_bits) - 1
            if character != ord("="):
                decoded.append(byte)
    return bytes(decoded)


Codec = collections.namedtuple(
    "Codec",
    "name encode decode standard_encode standard_decode raw_encode raw_decode alphabet bits_per_symbol",
)

BASE64 = Codec(
    "base64", tessora.b64encode, tessora.b64decode, base64.b64encode, base64.b64decode,
    "GetBase64Encode", "GetBase64Decode",
    b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", 6)
BASE32 = Codec(
    "base32", tessora.b32encode, tessora.b32decode, base64.b32encode, base64.b32decode,
    "GetBase32Encode", "GetBase32Decode",
    b"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", 5)
CODECS = (BASE64, BASE32)


def model(codec, text):
    return model_decode(text, codec.alphabet, codec.bits_per_symbol)


def first_difference(actual, expected):
    """None when equal, else a short account of where they part (no megabyte reprs)."""
    if actual == expected:
        return None
    for index, (a, b) in enumerate(zip(actual, expected)):
        if a != b:
            return "first difference at byte %d: %r != %r (lengths %d, %d)" % (
                index, actual[index:index + 8], expected[index:index + 8], len(actual), len(expected))
    return "lengths differ: %d != %d (one is a prefix of the other)" % (len(actual), len(expected))
