"""Calls Tessora from Python through ctypes.

Usage: python3 tessora_ctypes.py path/to/libtessora.so

On 32-bit Python for Windows the DLL is stdcall, so load it with WinDLL
instead of CDLL (a 64-bit Python cannot load it at all):

    lib = ctypes.WinDLL("Tessora.dll")
"""
import ctypes
import sys

NAMES = ("GetBase32Decode", "GetBase32Encode", "GetBase64Decode", "GetBase64Encode")


def load(path):
    lib = ctypes.CDLL(path)
    for name in NAMES:
        function = getattr(lib, name)
        function.argtypes = [ctypes.c_char_p]
        # c_char_p as restype would copy too, but it hides that the pointer
        # belongs to the library; a plain address makes the copy explicit.
        function.restype = ctypes.c_void_p
    return lib


def call(function, data):
    # string_at copies up to the first zero byte, before any later call of the
    # same pair can overwrite the library's buffer.
    return ctypes.string_at(function(data))


def show(name, argument, result):
    print(f"{name} {argument} -> {result}")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: tessora_ctypes.py path/to/libtessora.so")
    lib = load(sys.argv[1])
    sample = "Hello, Tessora!"

    # ctypes would not turn a str into bytes by itself; choosing the
    # encoding here is what decides which bytes get encoded.
    base64 = call(lib.GetBase64Encode, sample.encode("ascii"))
    base32 = call(lib.GetBase32Encode, sample.encode("ascii"))
    show("GetBase64Encode", sample, base64.decode("ascii"))
    show("GetBase32Encode", sample, base32.decode("ascii"))

    from_base64 = call(lib.GetBase64Decode, base64)
    from_base32 = call(lib.GetBase32Decode, base32)
    show("GetBase64Decode", base64.decode("ascii"), from_base64.decode("ascii"))
    show("GetBase32Decode", base32.decode("ascii"), from_base32.decode("ascii"))

    utf8 = call(lib.GetBase64Encode, "h\u00e9llo".encode("utf-8"))
    show("GetBase64Encode", "UTF-8 h%C3%A9llo", utf8.decode("ascii"))
    # The buffer holds 41 00 42, but string_at stops at the zero byte.
    show("GetBase64Decode", "QQBC", call(lib.GetBase64Decode, b"QQBC").decode("latin-1"))


if __name__ == "__main__":
    main()
