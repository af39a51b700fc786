"""Base32 and Base64 (RFC 4648) through the Tessora library, for Python 3.8+.

Drop this file into a project beside the library (or set TESSORA_LIBRARY)
and call it like the standard base64 module:

    import tessora
    text = tessora.b64encode(b"hello")     # b'aGVsbG8='
    data = tessora.b64decode(text)         # b'hello'
    tessora.b32encode(b"hi")               # b'NBUQ===='
    tessora.b32decode("NBUQ====")          # b'hi'

For valid input the four functions return exactly what base64.b64encode,
base64.b64decode, base64.b32encode and base64.b32decode return. The
encoders take any bytes, zero bytes included, although the library's C
interface takes NUL-terminated strings (see b64encode). Two things differ:

- Text to decode holding a NUL character raises ValueError naming its
  position, since the library would take it as the end of the text.
  Decoded results may hold zero bytes and come back whole.
- The decoders never reject text (see b64decode and b32decode).

Beside them, the forms of Base64 and Base32 met in mail, keys, tokens and
authenticator apps, with the names and results of the base64 module where it
has them:

    tessora.encodebytes(data)                  # 76 per line, b"\\n" after each
    tessora.decodebytes(text)                  # skips white space
    tessora.b64encode_lines(der, 64)           # PEM body (64, LF)
    tessora.b64encode_lines(data, 76, b"\\r\\n") # MIME body (76, CRLF)
    tessora.b64decode(text, skip_whitespace=True)
    tessora.urlsafe_b64encode(data, padded=False)   # JWT / base64url, "-_"
    tessora.urlsafe_b64decode("eyJhbGciOiJIUzI1NiJ9")  # padding optional
    tessora.b32decode("jbswy3dp", casefold=True)
    tessora.b32decode_human("jbsw y3dp-ehpk 3pxp")     # a TOTP secret

Wrapped text has a line end after every line, the last one included, and
empty data gives empty text (as base64.encodebytes). Lines hold whole groups
of symbols, so a line length must be a multiple of 4 (Base64) or 8 (Base32).

Which library is used:

1. the full path in the environment variable TESSORA_LIBRARY, when it is set
   and not empty (nothing else is tried then);
2. on Windows, the Tessora.dll of this interpreter's bitness beside this file:
   x64\\Tessora.dll for 64-bit Python (x86\\Tessora.dll for 32-bit), then
   Tessora.dll itself. The 32-bit DLL comes in Tessora-<version>-win32.zip,
   the 64-bit one in Tessora-<version>-win64.zip;
3. elsewhere, libtessora.so.1 or libtessora.so beside this file, then
   libtessora.so.1 through the system loader (/usr/lib from the Debian
   package, or LD_LIBRARY_PATH).

It is loaded at the first call, once; load(path) picks one explicitly.

The library keeps each result in one of two process-wide buffers and takes no
locks, so this module serialises every call together with the copy of its
result; the functions may be called from any number of threads. A call made
on a thread that is already inside one, from a signal handler that
interrupted it, raises RuntimeError: it could only wait for itself for ever,
or overwrite the result that the interrupted call is copying.

On Linux, running out of memory inside the library (std::bad_alloc) ends the
interpreter: the exception cannot pass through the C interface, and the
process aborts (exit status 134, SIGABRT) instead of raising MemoryError.

As a command, it works as GNU coreutils' base64 (and, with --base32, base32)
does, with the same output byte for byte:

    python -m tessora [-d] [--base32] [-i] [-w COLS] [FILE]
    python tessora.py -w 0 photo.png > photo.b64

See python -m tessora --help.
"""

import contextlib
import ctypes
import ntpath
import operator
import os
import posixpath
import struct
import sys
import threading
from typing import Optional, Sequence, SupportsIndex, Union

__all__ = [
    "b32decode",
    "b32decode_human",
    "b32encode",
    "b32encode_lines",
    "b64decode",
    "b64encode",
    "b64encode_lines",
    "decodebytes",
    "encodebytes",
    "urlsafe_b64decode",
    "urlsafe_b64encode",
    "library_path",
    "load",
    "TessoraLoadError",
]

__version__ = "1.0.0"

# What the functions take, as the base64 module does: the encoders any
# bytes-like object, the decoders an ASCII str too.
BytesLike = Union[bytes, bytearray, memoryview]
TextLike = Union[str, bytes, bytearray, memoryview]

_FUNCTION_NAMES = ("GetBase32Decode", "GetBase32Encode", "GetBase64Decode", "GetBase64Encode")

# Where a decoder completes a byte: the symbol index modulo the group size
# (4 symbols of 6 bits, 8 of 5 bits) decides it, whatever the symbols are.
# Each group is (symbols per group, the completing indices, bytes per
# group, bytes completed by the first r symbols of a group for each r).
def _group(size, completing):
    return (size, completing, len(completing), tuple(sum(k < r for k in completing) for r in range(size)))


_BASE64_GROUP = _group(4, (1, 2, 3))
_BASE32_GROUP = _group(8, (1, 3, 4, 6, 7))


class _Encoding:
    """One of the two encodings as the encoders of data with zero bytes need it."""

    def __init__(self, export, alphabet, group):
        self.export = export
        self.alphabet = alphabet
        self.symbols, _, self.bytes, _ = group
        # Symbol characters to their values and back; "=" gets a value of its
        # own, which the AND of two equal values keeps.
        padding = len(alphabet)
        values = bytearray([padding]) * 256
        for value, character in enumerate(alphabet):
            values[character] = value
        self.values = bytes(values)
        self.characters = (alphabet + b"=").ljust(256, b"=")


_BASE64 = _Encoding("base64_encode", b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
                    _BASE64_GROUP)
_BASE32 = _Encoding("base32_encode", b"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", _BASE32_GROUP)

# Every byte with its top bit set, and every byte with its seven other bits
# set: neither table makes a zero byte.
_TOP_BIT_SET = bytes(value | 0x80 for value in range(256))
_LOW_BITS_SET = bytes(value | 0x7F for value in range(256))

# The library counts every character outside its alphabet as value 0, so
# these are taken out (or mapped) before the call, each in one bulk pass.
# White space is what line wrapping and indentation put into the text;
# people also group Base32 secrets with hyphens.
_WHITESPACE = b" \t\r\n"
_HUMAN_SEPARATORS = _WHITESPACE + b"-"
_FROM_URLSAFE = bytes.maketrans(b"-_", b"+/")
_TO_URLSAFE = bytes.maketrans(b"+/", b"-_")
_UPPER_CASE = bytes.maketrans(b"abcdefghijklmnopqrstuvwxyz", b"ABCDEFGHIJKLMNOPQRSTUVWXYZ")
# The base64 module's line length for encodebytes (57 bytes a line).
_MIME_LINE_LENGTH = 76

# Data with zero bytes encodes along one of two ways (see _encode). The
# groups holding a zero are patched one by one while at most one group in
# this many holds one; above that the cost per group (a search, two slices)
# outweighs the fixed cost per byte of _encode_merged, and merging is
# faster. Measured at 1 MiB: random bytes (about 1 group in 85 holds a
# zero, Base64) patch in a quarter of the time of merging; UTF-16 text (all
# of them) merges in a fiftieth of the time of patching.
_PATCHED_GROUP_SHARE = 20

# Up to this many "=" are found one by one; more (text that is mostly
# padding) are counted a group position at a time over strided slices, whose
# copies cost more than a few searches but less than a Python loop per "=".
_PADDING_SEARCH_LIMIT = 32


class TessoraLoadError(OSError):
    """The Tessora library could not be found or loaded."""


class _Library:
    """One loaded library and its four functions, declared once."""

    def __init__(self, handle, path):
        self.path = path
        functions = []
        for name in _FUNCTION_NAMES:
            try:
                function = getattr(handle, name)
            except AttributeError:
                raise TessoraLoadError(
                    "%s is not the Tessora library: it has no function %s" % (path, name)
                ) from None
            function.argtypes = [ctypes.c_char_p]
            # The result lives in the library's buffer. c_char_p would copy
            # only up to the first zero byte and hide whose memory it is.
            function.restype = ctypes.c_void_p
            functions.append(function)
        (self.base32_decode, self.base32_encode,
         self.base64_decode, self.base64_encode) = functions


_library = None
# Taken only while a library is being chosen, so that the first calls from
# several threads load it once.
_load_lock = threading.Lock()
# The library's result buffers are shared by every thread of the process: a
# call on one thread may free or overwrite the buffer another thread is still
# copying from. Every call holds this lock until its result is copied.
_call_lock = threading.Lock()
# The thread holding _call_lock. A signal handler runs on the thread it
# interrupts, so a call from one would otherwise wait for ever for the lock
# its own thread holds (a reentrant lock would instead let it overwrite the
# buffer being copied). Set and cleared only while holding the lock, so
# that it names this thread exactly when this thread holds the lock.
_call_holder = None
_thread_id = threading.get_ident


def _pointer_bits():
    return struct.calcsize("P") * 8


def _candidates(folder, windows, pointer_bits):
    """The files beside the module to try, in order, for the given platform."""
    if windows:
        machine = "x64" if pointer_bits == 64 else "x86"
        return [ntpath.join(folder, machine, "Tessora.dll"), ntpath.join(folder, "Tessora.dll")]
    return [posixpath.join(folder, "libtessora.so.1"), posixpath.join(folder, "libtessora.so")]


def _describe_failure(path, error, pointer_bits):
    """Why loading path failed, in words a user can act on."""
    if getattr(error, "winerror", None) == 193:
        # ERROR_BAD_EXE_FORMAT: almost always the DLL of the other bitness.
        wanted, other = ("win64", "win32") if pointer_bits == 64 else ("win32", "win64")
        return (
            "%s cannot be loaded into this %d-bit Python (Windows error 193): it is "
            "the Tessora.dll of the other bitness, from Tessora-<version>-%s.zip, or "
            "not a DLL at all. Use the Tessora.dll from Tessora-<version>-%s.zip."
            % (path, pointer_bits, other, wanted)
        )
    return "%s could not be loaded: %s" % (path, error)


def _open(path):
    windows = sys.platform == "win32"
    try:
        # WinDLL: the 32-bit DLL is stdcall (on x64 there is one convention
        # and WinDLL is the same as CDLL).
        handle = ctypes.WinDLL(path) if windows else ctypes.CDLL(path)
    except OSError as error:
        raise TessoraLoadError(_describe_failure(path, error, _pointer_bits())) from error
    return _Library(handle, path)


def _load_default():
    configured = os.environ.get("TESSORA_LIBRARY")
    if configured:
        # An explicit choice is never second-guessed by a search, so a typo
        # is reported rather than hidden by some other copy of the library.
        if not os.path.isfile(configured):
            raise TessoraLoadError(
                "TESSORA_LIBRARY is %r, which is not a file; set it to the full path "
                "of the Tessora library" % configured
            )
        return _open(configured)

    windows = sys.platform == "win32"
    folder = os.path.dirname(os.path.abspath(__file__))
    tried = []
    for path in _candidates(folder, windows, _pointer_bits()):
        if os.path.isfile(path):
            # A file that is there but does not load is a broken install;
            # falling back to another copy would only hide that.
            return _open(path)
        tried.append("%s (not found)" % path)
    if not windows:
        try:
            return _Library(ctypes.CDLL("libtessora.so.1"), "libtessora.so.1")
        except OSError as error:
            tried.append("libtessora.so.1 through the system loader (%s)" % error)
    raise TessoraLoadError(
        "Tessora library not found; tried: %s. Put it beside %s, set TESSORA_LIBRARY "
        "to its full path or call tessora.load(path)."
        % ("; ".join(tried), os.path.abspath(__file__))
    )


def _loaded():
    global _library
    library = _library
    if library is None:
        with _load_lock:
            if _library is None:
                _library = _load_default()
            library = _library
    return library


def load(path: Union[str, os.PathLike]) -> None:
    """Load the Tessora library at path and use it from now on.

    path is a file path (made absolute when it names a directory too) or a
    bare file name for the system loader. Raises TessoraLoadError and keeps
    the library used so far when path cannot be loaded.
    """
    global _library
    path = os.fspath(path)
    if os.path.dirname(path):
        path = os.path.abspath(path)
    library = _open(path)
    with _load_lock:
        # A call already under way finishes with the library it started with.
        _library = library


def library_path() -> str:
    """The path (or, from the system loader, the name) of the library in use, loading it if need be."""
    return _loaded().path


def _bytes_argument(data, function):
    # The same bytes-like objects that base64's encoders take; a str has no
    # bytes until an encoding is chosen, so it is refused as there. bytes
    # itself is immutable and goes to the library as it is, without a copy.
    if type(data) is bytes:
        return data
    if isinstance(data, str):
        raise TypeError("%s: a bytes-like object is required, not 'str'" % function)
    try:
        view = memoryview(data)
    except TypeError:
        raise TypeError(
            "%s: a bytes-like object is required, not %r" % (function, type(data).__name__)
        ) from None
    with view:
        return view.tobytes()


def _text_argument(text, function):
    # As base64's decoders: ASCII str or bytes-like.
    if type(text) is bytes:
        return text
    if isinstance(text, str):
        try:
            return text.encode("ascii")
        except UnicodeEncodeError:
            raise ValueError("%s: string argument should contain only ASCII characters" % function) from None
    try:
        view = memoryview(text)
    except TypeError:
        raise TypeError(
            "%s: argument should be a bytes-like object or ASCII string, not %r"
            % (function, type(text).__name__)
        ) from None
    with view:
        return view.tobytes()


def _refuse_zero_byte(argument, function):
    # The library reads its text up to the first NUL; decoding the rest
    # silently dropped would give a wrong answer without a word.
    position = argument.find(b"\0")
    if position >= 0:
        raise ValueError(
            "%s: the argument holds a zero byte (NUL) at position %d, which the "
            "library's C interface would take as its end" % (function, position)
        )


def _completing_before(end, group):
    # How many of the symbol indices 0 to end - 1 complete a byte.
    size, _, per_group, partial = group
    groups, rest = divmod(end, size)
    return groups * per_group + partial[rest]


def _decoded_length(text, group):
    # The interface returns no length and decoded bytes may be zero, so the
    # length comes from the text: one byte per completing symbol, except
    # where that symbol is "=".
    end = len(text)
    length = _completing_before(end, group)
    position = text.find(b"=")
    if position < 0:
        return length
    padding = text.count(b"=", position)
    if padding == end - position:
        # The usual padding, one run of "=" at the end, completes nothing.
        return _completing_before(position, group)
    size, completing = group[0], group[1]
    if padding > _PADDING_SEARCH_LIMIT:
        for k in completing:
            length -= text[k::size].count(b"=")
        return length
    while position >= 0:
        if position % size in completing:
            length -= 1
        position = text.find(b"=", position + 1)
    return length


def _encoded_length(encoding, data):
    # Encoded text is padded to whole groups of 4 (Base64, 3 bytes each) or 8
    # (Base32, 5 bytes) symbols; knowing its length spares a strlen of it.
    return -(-len(data) // encoding.bytes) * encoding.symbols


def _call(which, argument, length):
    global _call_holder
    library = _loaded()
    function = getattr(library, which)
    caller = _thread_id()
    if _call_holder == caller:
        raise RuntimeError(
            "tessora was called again on a thread that is inside a call of it, from a "
            "signal handler or other code run in the middle of that call; the library's "
            "result is still being read there and cannot be shared"
        )
    with _call_lock:
        _call_holder = caller
        try:
            pointer = function(argument)
            if pointer is None:
                raise OSError("the Tessora library returned no result")
            return ctypes.string_at(pointer, length)
        finally:
            _call_holder = None


# The library reads its argument up to the first zero byte, so data holding
# one cannot be passed as it is. Data without one is passed once, as it is;
# other data takes one of the two ways below, chosen by _encode.

def _encode(encoding, data):
    position = data.find(0)
    if position < 0:
        return _call(encoding.export, data, _encoded_length(encoding, data))
    size = encoding.bytes
    share = size * _PATCHED_GROUP_SHARE
    most = len(data) // share
    starts = []
    while position >= 0:
        start = position - position % size
        starts.append(start)
        # Too many groups hold a zero, in the whole data or already in the
        # part searched (past the first few, so that dense data is not
        # searched through to the end).
        if len(starts) > most or len(starts) > 4 + start // share:
            return _encode_merged(encoding, data)
        position = data.find(0, start + size)
    return _encode_patched(encoding, data, starts)


def _encode_merged(encoding, data):
    """data encoded twice, once with the top bit of each byte set and once
    with its seven other bits set, neither of which holds a zero byte.

    Each bit of a symbol comes from one bit of the data, so in one of the two
    encodings it is the bit of the data and in the other it is forced to one:
    the AND of the two symbol values is the value the data itself encodes to.
    Padding is the same in both. Every step is one bulk operation over the
    whole text.
    """
    length = _encoded_length(encoding, data)
    low = _call(encoding.export, data.translate(_TOP_BIT_SET), length).translate(encoding.values)
    top = _call(encoding.export, data.translate(_LOW_BITS_SET), length).translate(encoding.values)
    merged = int.from_bytes(low, "little") & int.from_bytes(top, "little")
    return merged.to_bytes(length, "little").translate(encoding.characters)


def _encode_patched(encoding, data, starts):
    """data encoded with its zero bytes made non-zero, then the symbols of the
    groups at starts, which hold every zero byte, encoded again on their own
    (merged) and put in their place."""
    size, symbols = encoding.bytes, encoding.symbols
    length = _encoded_length(encoding, data)
    # Any non-zero byte will do: every group it lands in is overwritten.
    text = bytearray(_call(encoding.export, data.replace(b"\0", b"\1"), length))
    # The groups follow each other, the data's last one (which may be short
    # and padded) last, so each has its own symbols in the merged text.
    own = _encode_merged(encoding, b"".join([data[start:start + size] for start in starts]))
    at = 0
    for start in starts:
        into = start // size * symbols
        text[into:into + symbols] = own[at:at + symbols]
        at += symbols
    return bytes(text)


def b64encode(data: BytesLike) -> bytes:
    """Encode bytes-like data to padded Base64 (standard alphabet, "+/").

    As base64.b64encode(data), for any bytes. The library reads its argument
    only up to a zero byte, so data holding one takes two or three calls of
    it: the data with its zero bytes replaced, then the groups of 3 bytes
    that held one encoded apart and put in place; or, where many groups hold
    one (UTF-16 text), the whole data twice, with different bits forced to
    one, merged. That costs more time and temporary memory (several copies
    of the data): UTF-16 text of ASCII characters takes several times as
    long as base64.b64encode.
    """
    return _encode(_BASE64, _bytes_argument(data, "b64encode"))


def b32encode(data: BytesLike) -> bytes:
    """Encode bytes-like data to padded Base32 (RFC 4648 alphabet).

    As base64.b32encode(data), for any bytes; data holding zero bytes costs
    more, as for b64encode (here the groups are of 5 bytes), but still far
    less than base64.b32encode, which is written in Python.
    """
    return _encode(_BASE32, _bytes_argument(data, "b32encode"))


def b64decode(s: TextLike, *, skip_whitespace: bool = False) -> bytes:
    r"""Decode Base64 text (ASCII str or bytes-like) to bytes.

    Valid input gives what base64.b64decode(s) gives. Other input is not
    rejected but decoded as the library does, where base64 raises
    binascii.Error or discards characters:

    - a character outside "A-Za-z0-9+/=" (white space, line breaks, the "-_"
      of the URL-safe alphabet, bytes from 0x80) counts as "A", value 0;
    - padding is optional: "Zg==", "Zg=" and "Zg" all give b"f";
    - "=" counts as 6 zero bits and drops the byte it completes, and
      decoding goes on after it: "Zg==Zg==" gives b"ff";
    - bits left over at the end are dropped.

    So text wrapped in lines (mail, PEM, certutil) gives wrong bytes, each
    line break counting as an "A", where base64.b64decode drops it:

        >>> wrapped = b"aGVsbG8g\nd29ybGQ=\n"       # b"hello world", 8 a line
        >>> tessora.b64decode(wrapped)
        b'hello \x01\xdd\xbd\xc9\xb1\x90\x00'
        >>> tessora.b64decode(wrapped, skip_whitespace=True)
        b'hello world'

    skip_whitespace=True (or decodebytes) drops CR, LF, tab and space first.
    A str with non-ASCII characters raises ValueError; text holding a NUL
    raises ValueError naming its position.
    """
    return _decode("b64decode", s, "base64_decode", _BASE64_GROUP, _WHITESPACE if skip_whitespace else None)


def b32decode(s: TextLike, casefold: bool = False, map01: Optional[TextLike] = None, *,
              skip_whitespace: bool = False) -> bytes:
    """Decode Base32 text (ASCII str or bytes-like) to bytes.

    Valid input gives what base64.b32decode(s, casefold, map01) gives: with
    casefold true lower case letters count as upper case, and map01 (b"I"
    or b"L") reads the digit 0 as "O" and 1 as map01. Other input is not
    rejected but decoded as the library does, where base64 raises
    binascii.Error:

    - a character outside "A-Z2-7=" (lower case letters unless casefold, 0,
      1, 8, 9, white space, bytes from 0x80) counts as "A", value 0;
    - padding is optional: "MY======", "MY=" and "MY" all give b"f";
    - "=" counts as 5 zero bits and drops the byte it completes, and
      decoding goes on after it;
    - bits left over at the end are dropped.

    skip_whitespace=True drops CR, LF, tab and space first (wrapped text; see
    b64decode for what happens without it). b32decode_human takes secrets as
    people write them. A str with non-ASCII characters raises ValueError;
    text holding a NUL raises ValueError naming its position.
    """
    table = None
    if map01 is not None:
        map01 = _text_argument(map01, "b32decode")
        if len(map01) != 1:
            raise ValueError("b32decode: map01 must be one character, b'I' or b'L', not %r" % map01)
        table = bytes.maketrans(b"01", b"O" + map01)
    if casefold:
        table = _UPPER_CASE if table is None else table.translate(_UPPER_CASE)
    return _decode("b32decode", s, "base32_decode", _BASE32_GROUP,
                   _WHITESPACE if skip_whitespace else None, table)


def b32decode_human(s: TextLike) -> bytes:
    """Decode Base32 as people write it, a TOTP secret for instance.

    Lower case counts as upper case, and spaces, hyphens, tabs and line
    breaks are dropped: "jbsw y3dp-ehpk 3pxp" gives what
    b32decode("JBSWY3DPEHPK3PXP") gives (padding is optional, as there).
    """
    return _decode("b32decode_human", s, "base32_decode", _BASE32_GROUP, _HUMAN_SEPARATORS, _UPPER_CASE)


def _decode(function, s, export, group, delete=None, table=None):
    argument = _text_argument(s, function)
    # Before the translation, so that the position is that of the caller's text.
    _refuse_zero_byte(argument, function)
    if delete is not None or table is not None:
        argument = argument.translate(table, delete or b"")
    length = _decoded_length(argument, group)
    return _call(export, argument, length)


def _wrap(function, text, line_length, line_end, symbols):
    """text in lines of line_length symbols, line_end after each line."""
    line_length = _line_length(function, line_length, symbols)
    line_end = _text_argument(line_end, function)
    if not text:
        return b""
    lines = [text[start:start + line_length] for start in range(0, len(text), line_length)]
    # The empty last item puts a line end after the last line too.
    lines.append(b"")
    return line_end.join(lines)


def _line_length(function, line_length, symbols):
    try:
        line_length = operator.index(line_length)
    except TypeError:
        raise TypeError("%s: line_length must be an integer, not %r"
                        % (function, type(line_length).__name__)) from None
    if line_length <= 0 or line_length % symbols:
        raise ValueError(
            "%s: line_length must be a positive multiple of %d, so that each line holds "
            "whole groups of symbols; %d is not" % (function, symbols, line_length))
    return line_length


def b64encode_lines(data: BytesLike, line_length: SupportsIndex, line_end: TextLike = b"\n") -> bytes:
    r"""Encode bytes-like data to padded Base64 in lines.

    Each line holds line_length symbols (a positive multiple of 4, else
    ValueError), the last one fewer; line_end (bytes or ASCII str) follows
    every line, the last one included. Empty data gives b"". PEM is
    b64encode_lines(data, 64); MIME is b64encode_lines(data, 76, b"\r\n").

        >>> tessora.b64encode_lines(b"hello world", 8)
        b'aGVsbG8g\nd29ybGQ=\n'

    Decode the text with skip_whitespace=True (or decodebytes): plain
    b64decode counts each line end as symbols and gives wrong bytes.
    """
    text = _encode(_BASE64, _bytes_argument(data, "b64encode_lines"))
    return _wrap("b64encode_lines", text, line_length, line_end, _BASE64.symbols)


def b32encode_lines(data: BytesLike, line_length: SupportsIndex, line_end: TextLike = b"\n") -> bytes:
    """Encode bytes-like data to padded Base32 in lines of line_length
    symbols (a positive multiple of 8, else ValueError), the last one fewer,
    line_end after every line; empty data gives b"". As b64encode_lines;
    decode with b32decode(text, skip_whitespace=True).
    """
    text = _encode(_BASE32, _bytes_argument(data, "b32encode_lines"))
    return _wrap("b32encode_lines", text, line_length, line_end, _BASE32.symbols)


def encodebytes(s: BytesLike) -> bytes:
    r"""As base64.encodebytes(s): Base64 in lines of 76 symbols, b"\n" after
    each line, the last one included; empty data gives b""."""
    text = _encode(_BASE64, _bytes_argument(s, "encodebytes"))
    return _wrap("encodebytes", text, _MIME_LINE_LENGTH, b"\n", _BASE64.symbols)


def decodebytes(s: TextLike) -> bytes:
    """Decode Base64 text wrapped in lines, as base64.decodebytes(s) for valid
    text: CR, LF, tab and space are dropped, then the rest decoded as
    b64decode does (ASCII str is taken too)."""
    return _decode("decodebytes", s, "base64_decode", _BASE64_GROUP, _WHITESPACE)


def urlsafe_b64encode(s: BytesLike, *, padded: bool = True) -> bytes:
    """Encode bytes-like data to Base64 with the URL-safe alphabet ("-_" for
    "+/"), as base64.urlsafe_b64encode(s); padded=False leaves out the "="
    as JSON Web Tokens do."""
    text = _encode(_BASE64, _bytes_argument(s, "urlsafe_b64encode")).translate(_TO_URLSAFE)
    return text if padded else text.rstrip(b"=")


def urlsafe_b64decode(s: TextLike) -> bytes:
    """Decode URL-safe Base64, as base64.urlsafe_b64decode(s) for valid text.

    "-" and "_" count as "+" and "/" (which are taken too), and padding is
    optional, so a JSON Web Token's parts decode as they are. Other
    characters count as "A" (see b64decode).
    """
    return _decode("urlsafe_b64decode", s, "base64_decode", _BASE64_GROUP, None, _FROM_URLSAFE)


# The command line: python -m tessora, or python tessora.py, as GNU
# coreutils' base64 and base32 are used, with the same output byte for byte.

class _InvalidInput(Exception):
    """Text to decode that coreutils would reject."""


class _Command:
    """One codec as the command line uses it."""

    def __init__(self, encoding, encode, decode, padded_lengths):
        self.encoding = encoding
        self.encode = encode
        self.decode = decode
        # How many symbols a group may hold before its "=" padding.
        self.padded_lengths = padded_lengths
        self.symbols_and_padding = encoding.alphabet + b"="
        self.garbage = bytes(value for value in range(256) if value not in self.symbols_and_padding)


_COMMANDS = {
    "base64": _Command(_BASE64, b64encode, b64decode, (2, 3)),
    "base32": _Command(_BASE32, b32encode, b32decode, (2, 4, 5, 7)),
}

# Data is read this many bytes at a time: whole groups of both codecs (3 and
# 5 bytes), so that only the last piece read is padded.
_CHUNK = 3 * 5 * (1 << 16)


def _wrapped(text, width, column):
    """text cut into lines of width symbols, the first one continuing a line
    that holds column symbols already; with the column after it. Width 0 is
    one line."""
    if not width:
        return text, 0
    first = width - column
    lines = [text[:first]]
    lines += [text[start:start + width] for start in range(first, len(text), width)]
    column = (column + len(text)) % width
    # The line end of a last line that text fills.
    end = b"\n" if text and not column else b""
    return b"\n".join(lines) + end, column


def _encode_stream(command, source, target, width):
    column = 0
    while True:
        data = source.read(_CHUNK)
        if not data:
            break
        text, column = _wrapped(command.encode(data), width, column)
        target.write(text)
    # A line end after a last line cut short; with width 0, as coreutils,
    # none at all.
    if column:
        target.write(b"\n")


def _check(command, text):
    """Raises _InvalidInput unless text is whole groups of symbols, each
    either full or padded with "=" after a number of symbols that ends on a
    whole byte; padded groups may follow each other, as in concatenated
    files."""
    size = command.encoding.symbols
    if len(text) % size or text.translate(None, command.symbols_and_padding):
        raise _InvalidInput
    position = text.find(b"=")
    while position >= 0:
        end = position - position % size + size
        if (position % size not in command.padded_lengths
                or text.count(b"=", position, end) != end - position):
            raise _InvalidInput
        position = text.find(b"=", end)


def _decode_stream(command, source, target, ignore_garbage):
    # Line ends are skipped; with ignore_garbage, every character that is
    # neither a symbol nor "=".
    skipped = command.garbage if ignore_garbage else b"\n"
    size = command.encoding.symbols
    pending = b""
    decoded = b""
    while True:
        data = source.read(_CHUNK)
        if not data:
            break
        # Each piece is written once the next one is read, so that text
        # that is not valid writes nothing unless it is longer than a piece.
        target.write(decoded)
        text = pending + data.translate(None, skipped)
        whole = len(text) - len(text) % size
        _check(command, text[:whole])
        decoded = command.decode(text[:whole])
        pending = text[whole:]
    if pending:
        raise _InvalidInput
    target.write(decoded)


def _wrap_width(value):
    try:
        width = int(value)
    except ValueError:
        width = -1
    if width < 0:
        import argparse
        raise argparse.ArgumentTypeError("invalid wrap size: %r" % value)
    return width


def _parser():
    import argparse

    class Parser(argparse.ArgumentParser):
        def error(self, message):
            # coreutils' status for a wrong command line (argparse's is 2).
            self.print_usage(sys.stderr)
            self.exit(1, "%s: %s\n" % (self.prog, message))

    parser = Parser(
        prog="tessora",
        description="Base64 or Base32 encode or decode FILE, or standard input, to standard output.")
    parser.add_argument("file", nargs="?", default="-", metavar="FILE",
                        help='the data to read; standard input when absent or "-"')
    parser.add_argument("-d", "--decode", action="store_true", help="decode data")
    parser.add_argument("--base32", action="store_true", help="Base32 (RFC 4648) instead of Base64")
    parser.add_argument("-i", "--ignore-garbage", action="store_true",
                        help="when decoding, ignore characters outside the alphabet")
    parser.add_argument("-w", "--wrap", type=_wrap_width, default=76, metavar="COLS",
                        help="wrap encoded lines after COLS characters (default 76); 0 disables wrapping")
    parser.add_argument("--version", action="version", version="%(prog)s " + __version__)
    return parser


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Run the command line with argv (sys.argv[1:] when None); returns the exit status."""
    arguments = _parser().parse_args(argv)
    command = _COMMANDS["base32" if arguments.base32 else "base64"]
    target = sys.stdout.buffer
    try:
        if arguments.file == "-":
            # Standard input stays open for whoever called main.
            source = contextlib.nullcontext(sys.stdin.buffer)
        else:
            try:
                source = open(arguments.file, "rb")
            except OSError as error:
                print("tessora: %s: %s" % (arguments.file, error.strerror or error), file=sys.stderr)
                return 1
        with source as stream:
            if arguments.decode:
                _decode_stream(command, stream, target, arguments.ignore_garbage)
            else:
                _encode_stream(command, stream, target, arguments.wrap)
        target.flush()
    except _InvalidInput:
        target.flush()
        print("tessora: invalid input", file=sys.stderr)
        return 1
    except BrokenPipeError:
        # The reader has gone (| head): stop quietly, and keep the
        # interpreter from failing again on its last flush at exit.
        os.dup2(os.open(os.devnull, os.O_WRONLY), target.fileno())
        return 1
    except OSError as error:
        # A file that cannot be read (a folder), a full disk, no library.
        print("tessora: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
