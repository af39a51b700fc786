#!/usr/bin/env python3
"""What hosts/tessora.py costs on top of the library, and how it compares
with the standard base64 module and PyPI's pybase64, in one run.

    python3 bench/python/host_module_benchmarks.py LIBRARY [--json FILE] [Google Benchmark flags]

LIBRARY is the libtessora.so to load (tools/bench.sh --python passes the
build's). The benchmarks run under Google Benchmark's Python bindings
(google-benchmark, from build/python-packages); each is named
Python/IMPLEMENTATION/FUNCTION/SIZE, SIZE being the bytes before encoding:

  ctypes     the bare export called through ctypes with the argument as
             bytes, and ctypes.string_at copying the result out at the
             length known in advance: the floor the module builds on
  tessora    hosts/tessora.py's function
  base64     the standard library's function
  pybase64   pybase64's (Base64 only: it has no Base32)

These inputs have no zero bytes, which the bare export cannot take;
decoders get padded text as their peers' encoders write it. After the run a
table gives GB/s of input and each time relative to the ctypes floor in the
same run (1.20 = 20 % longer than the bare call). --json FILE keeps Google
Benchmark's JSON of the run (tools/bench.sh --readme reads it).

The encoders also run at 1 MiB on data holding zero bytes, which the module
encodes along its own ways, named Python/IMPLEMENTATION/FUNCTION/SIZE/SHAPE:

  SHAPE      random: random bytes (about 1 Base64 group in 85 holds a zero);
             utf16: ASCII text as UTF-16LE (every group holds one);
             no-zero: the data above, for every-group alone
  every-group  the module patching every group, as it patches the groups
             that hold a zero: what calling the library still saves

A second table gives their GB/s and times relative to base64's in the same
run and to the module's on the data without zero bytes.

Text in lines of 76 (b"\n" after each) runs at 1 MiB of data, without zero
bytes, as Python/IMPLEMENTATION/FUNCTION/SIZE for FUNCTION encodebytes and
decodebytes (tessora and base64). A third table gives their GB/s and times
relative to base64's and to the module's b64encode / b64decode of the same
data unwrapped.
"""
import argparse
import base64
import ctypes
import json
import os
import random
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True
sys.path.insert(0, str(ROOT / "build" / "python-packages"))
sys.path.insert(0, str(ROOT / "hosts"))
sys.path.insert(0, str(ROOT / "bench"))

import google_benchmark as benchmark  # noqa: E402
from ratio_table import size_text  # noqa: E402

SIZES = (16, 4096, 65536, 1 << 20)
SHAPE_SIZE = 1 << 20
SHAPES = ("no-zero", "random", "utf16")
ENCODERS = ("b64encode", "b32encode")
FUNCTIONS = ("b64encode", "b64decode", "b32encode", "b32decode")
WRAPPED_SIZE = 1 << 20
WRAPPED = {"encodebytes": "b64encode", "decodebytes": "b64decode"}
EXPORTS = {"b64encode": "GetBase64Encode", "b64decode": "GetBase64Decode",
           "b32encode": "GetBase32Encode", "b32decode": "GetBase32Decode"}


def inputs(size):
    """(data, Base64 text, Base32 text) for size bytes without a zero byte."""
    generator = random.Random(size)
    data = bytes(generator.randrange(1, 256) for _ in range(size))
    return data, base64.b64encode(data), base64.b32encode(data)


def shaped_data(shape, size):
    """size bytes of the given shape (see the docstring)."""
    if shape == "no-zero":
        return inputs(size)[0]
    generator = random.Random("%s/%d" % (shape, size))
    if shape == "random":
        return generator.getrandbits(8 * size).to_bytes(size, "little")
    words = [bytes(generator.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(n)) for n in range(1, 9)]
    text = b" ".join(generator.choice(words) for _ in range(size // 8))
    return text.decode("ascii").encode("utf-16-le")[:size]


def bare_exports(path):
    library = ctypes.CDLL(path)
    exports = {}
    for function, name in EXPORTS.items():
        export = getattr(library, name)
        export.argtypes = [ctypes.c_char_p]
        export.restype = ctypes.c_void_p
        exports[function] = export
    return exports


def copied_at_length(export):
    """The bare export, its result copied out at the length given."""
    string_at = ctypes.string_at
    return lambda argument, length: string_at(export(argument), length)


def ignoring_length(function):
    """A function of its argument alone, which finds the length itself."""
    return lambda argument, length: function(argument)


def implementations(library_path):
    """IMPLEMENTATION -> FUNCTION -> callable(argument, result length)."""
    import tessora
    tessora.load(library_path)
    exports = bare_exports(library_path)
    table = {
        "ctypes": {f: copied_at_length(exports[f]) for f in FUNCTIONS},
        "tessora": {f: ignoring_length(getattr(tessora, f)) for f in FUNCTIONS},
        "base64": {f: ignoring_length(getattr(base64, f)) for f in FUNCTIONS},
    }
    try:
        import pybase64
    except ImportError:
        print("pybase64 is not installed (tools/install-python-packages.sh): left out", file=sys.stderr)
    else:
        table["pybase64"] = {f: ignoring_length(getattr(pybase64, f)) for f in ("b64encode", "b64decode")}
    return table


def every_group_encoders():
    """FUNCTION -> callable(data, result length): the module's patching of
    the groups that hold a zero, applied to every group."""
    import tessora
    encoders = {}
    for function, encoding in (("b64encode", tessora._BASE64), ("b32encode", tessora._BASE32)):
        def encode(data, length, encoding=encoding):
            return tessora._encode_patched(encoding, data, range(0, len(data), encoding.bytes))
        encoders[function] = encode
    return encoders


def register(implementation, function, call, size):
    data, base64_text, base32_text = inputs(size)
    argument, result = {"b64encode": (data, base64_text), "b64decode": (base64_text, data),
                        "b32encode": (data, base32_text), "b32decode": (base32_text, data)}[function]
    if call(argument, len(result)) != result:
        raise SystemExit("Python/%s/%s/%d gives a wrong result" % (implementation, function, size))

    def run(state):
        length = len(result)
        while state:
            call(argument, length)
        state.bytes_processed = state.iterations * size

    benchmark.register(run, name="Python/%s/%s/%d" % (implementation, function, size))


def register_shaped(implementation, function, call, shape):
    data = shaped_data(shape, SHAPE_SIZE)
    expected = getattr(base64, function)(data)
    if call(data, len(expected)) != expected:
        raise SystemExit("Python/%s/%s/%d/%s gives a wrong result" % (implementation, function, SHAPE_SIZE, shape))

    def run(state):
        length = len(expected)
        while state:
            call(data, length)
        state.bytes_processed = state.iterations * SHAPE_SIZE

    benchmark.register(run, name="Python/%s/%s/%d/%s" % (implementation, function, SHAPE_SIZE, shape))


def register_wrapped(implementation, function, call):
    data = inputs(WRAPPED_SIZE)[0]
    text = base64.encodebytes(data)
    argument, result = (data, text) if function == "encodebytes" else (text, data)
    if call(argument) != result:
        raise SystemExit("Python/%s/%s/%d gives a wrong result" % (implementation, function, WRAPPED_SIZE))

    def run(state):
        while state:
            call(argument)
        state.bytes_processed = state.iterations * WRAPPED_SIZE

    benchmark.register(run, name="Python/%s/%s/%d" % (implementation, function, WRAPPED_SIZE))


def print_table(path, markdown):
    with open(path, encoding="utf-8") as stream:
        runs = json.load(stream)["benchmarks"]
    speed = {}
    shaped = {}
    for run in runs:
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        parts = run["run_name"].split("/")
        if len(parts) == 5:
            shaped[(parts[1], parts[2], parts[4])] = run["bytes_per_second"]
        else:
            speed[(parts[1], parts[2], int(parts[3]))] = run["bytes_per_second"]
    # The shaped table's no-zero row is the plain run at its size.
    for (name, function, size), value in speed.items():
        if size == SHAPE_SIZE and function in ENCODERS:
            shaped[(name, function, "no-zero")] = value
    print_rows(*plain_rows(speed), markdown)
    if any(shape != "no-zero" for _, _, shape in shaped):
        print()
        print_rows(*shaped_rows(shaped), markdown)
    if any(function in WRAPPED for _, function, _ in speed):
        print()
        print_rows(*wrapped_rows(speed), markdown)


def wrapped_rows(speed):
    header = ["function", "size", "tessora GB/s", "base64 GB/s", "x base64: tessora", "x unwrapped: tessora"]
    rows = []
    for function, unwrapped in WRAPPED.items():
        key = ("tessora", function, WRAPPED_SIZE)
        if key not in speed:
            continue
        row = [function, size_text(WRAPPED_SIZE)]
        row += ["%.3f" % (speed[(n, function, WRAPPED_SIZE)] / 1e9) if (n, function, WRAPPED_SIZE) in speed
                else "-" for n in ("tessora", "base64")]
        row.append(ratio(speed, ("base64", function, WRAPPED_SIZE), key))
        row.append(ratio(speed, ("tessora", unwrapped, WRAPPED_SIZE), key))
        rows.append(row)
    return header, rows


def plain_rows(speed):
    names = [n for n in ("ctypes", "tessora", "base64", "pybase64") if any(k[0] == n for k in speed)]
    header = ["function", "size"] + ["%s GB/s" % n for n in names] + ["x ctypes: %s" % n for n in names[1:]]
    rows = []
    for function in FUNCTIONS:
        for size in SIZES:
            if not any((n, function, size) in speed for n in names):
                continue
            floor = speed.get(("ctypes", function, size))
            row = [function, size_text(size)]
            row += ["%.3f" % (speed[(n, function, size)] / 1e9) if (n, function, size) in speed else "-"
                    for n in names]
            row += ["%.2f" % (floor / speed[(n, function, size)]) if floor and (n, function, size) in speed
                    else "-" for n in names[1:]]
            rows.append(row)
    return header, rows


def shaped_rows(shaped):
    names = [n for n in ("tessora", "every-group", "base64", "pybase64") if any(k[0] == n for k in shaped)]
    header = (["function", "data"] + ["%s GB/s" % n for n in names]
              + ["x base64: %s" % n for n in names if n != "base64"] + ["x no-zero: tessora"])
    rows = []
    for function in ENCODERS:
        for shape in SHAPES:
            if not any((n, function, shape) in shaped for n in names):
                continue
            row = [function, shape]
            row += ["%.3f" % (shaped[(n, function, shape)] / 1e9) if (n, function, shape) in shaped else "-"
                    for n in names]
            row += [ratio(shaped, ("base64", function, shape), (n, function, shape)) for n in names if n != "base64"]
            row.append(ratio(shaped, ("tessora", function, "no-zero"), ("tessora", function, shape)))
            rows.append(row)
    return header, rows


def ratio(speeds, base, key):
    """The time of key relative to that of base (2.00 = twice as long)."""
    if base in speeds and key in speeds:
        value = speeds[base] / speeds[key]
        return "%.2f" % value if value >= 0.1 else "%.4f" % value
    return "-"


def print_rows(header, rows, markdown):
    if markdown:
        print("| " + " | ".join(header) + " |")
        print("|---|" + "---:|" * (len(header) - 1))
        for row in rows:
            print("| " + " | ".join(row) + " |")
        return
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    for row in [header] + rows:
        print("  ".join(c.ljust(w) if i < 1 else c.rjust(w) for i, (c, w) in enumerate(zip(row, widths))))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("library", help="the libtessora.so to load")
    parser.add_argument("--markdown", action="store_true", help="print the table in Markdown")
    parser.add_argument("--json", metavar="FILE", help="keep Google Benchmark's JSON output in FILE")
    arguments, rest = parser.parse_known_args()
    library_path = os.path.abspath(arguments.library)
    # Side by side: the implementations of one function and size run one
    # after another, so that a drift of the machine's speed moves them alike.
    table = implementations(library_path)
    for function in FUNCTIONS:
        for size in SIZES:
            for implementation, functions in table.items():
                if function in functions:
                    register(implementation, function, functions[function], size)
    every_group = every_group_encoders()
    for function in ENCODERS:
        for shape in SHAPES:
            if shape != "no-zero":
                for implementation in ("tessora", "base64", "pybase64"):
                    if function in table.get(implementation, {}):
                        register_shaped(implementation, function, table[implementation][function], shape)
            register_shaped("every-group", function, every_group[function], shape)
    import tessora
    for function in WRAPPED:
        register_wrapped("tessora", function, getattr(tessora, function))
        register_wrapped("base64", function, getattr(base64, function))
    with tempfile.TemporaryDirectory() as folder:
        out = arguments.json or os.path.join(folder, "python.json")
        benchmark.initialize([sys.argv[0], "--benchmark_out=" + out, "--benchmark_out_format=json"] + rest)
        benchmark.run_benchmarks()
        print()
        print_table(out, arguments.markdown)


if __name__ == "__main__":
    main()
