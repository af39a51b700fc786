#!/usr/bin/env python3
"""Prints the README's performance tables from several runs of the benchmarks.

    readme_tables.py --bench RUN.json... [--unadvised RUN.json...] [--python RUN.json...]

Each file is the JSON of one process (tools/bench.sh --readme writes them):
--bench tessora_bench's, --unadvised tessora_bench's on the library built
without the huge-page advice, --python bench/python/host_module_benchmarks.py's.
Within a process a benchmark's figure is its median over the repetitions
(bench/ratio_table.py reads them); a cell gives the median of those figures
over the processes and, in square brackets, the lowest and the highest. A
ratio is worked out within each process, against its own memcpy or bare call,
before the median is taken. A cell the tables need but no run measured stops
the script with an error: a filter that missed a benchmark must not leave a
blank that reads as a figure. Standard library only.
"""

import argparse
import statistics
import sys

sys.dont_write_bytecode = True
from ratio_table import load_runs, size_text  # noqa: E402

MiB = 1 << 20
CONVERSIONS = ("Base64Encode", "Base64Decode", "Base32Encode", "Base32Decode")
EXPORTS = ("GetBase64Encode", "GetBase64Decode", "GetBase32Encode", "GetBase32Decode")
KERNEL_ROWS = (("reference", "reference loop"), ("scalar", "scalar kernel"), ("ssse3", "SSSE3 kernel"),
               ("avx2", "AVX2 kernel"), ("avx512vbmi", "AVX-512 VBMI kernel"))
PEER_ROWS = (("OpenSSL", "OpenSSL (`EVP_EncodeBlock`/`EVP_DecodeBlock`)"), ("modp", "modp_b64"))
VECTOR_SIZES = (64, 4 << 10, 64 << 10, MiB)
SWEEP_SIZES = (4 << 10, 64 << 10, MiB, 4 * MiB, 16 * MiB, 32 * MiB, 64 * MiB)
UNADVISED_SIZES = (32 * MiB, 64 * MiB)
PYTHON_FUNCTIONS = ("b64encode", "b64decode", "b32encode", "b32decode")
PYTHON_SIZES = (16, MiB)
PYTHON_PEERS = ("tessora", "base64", "pybase64")


class Runs:
    """The per-process results of one program: runs[i][(name, size)]."""

    def __init__(self, paths, what):
        self.what = what
        self.contexts = []
        self.runs = []
        for path in paths:
            context, results = load_runs([path])
            self.contexts.append(context)
            self.runs.append(results)

    def values(self, name, size, field="bytes_per_second"):
        found = []
        for results in self.runs:
            result = results.get((name, size), {})
            if field not in result:
                sys.exit("%s: no %s for %s/%d in one of the runs (%s): check the benchmark filter"
                         % (self.what, field, name, size, result.get("error", "not run")))
            found.append(result[field])
        return found

    def ratios(self, name, size, base_name, base_size=None):
        """Per run: time of name relative to the time of base_name."""
        base = self.values(base_name, size if base_size is None else base_size)
        return [b / v for v, b in zip(self.values(name, size), base)]

    def supported_sets(self):
        sets = None
        for context in self.contexts:
            named = set(context.get("tessora_supported_kernel_sets", "").split(","))
            sets = named if sets is None else sets & named
        return sets or set()


def figure(value):
    for limit, text in ((100, "%.0f"), (10, "%.1f"), (1, "%.2f")):
        if abs(value) >= limit:
            return text % value
    return "%.3f" % value if value else "0"


def faults(value):
    if value == 0:
        return "0"
    return "%.0f" % value if value >= 10 else "%.1f" % value


def spread(values, show=figure):
    middle = show(statistics.median(values))
    if len(values) < 2:
        return middle
    low, high = show(min(values)), show(max(values))
    return middle if low == high else "%s [%s-%s]" % (middle, low, high)


def with_ratio(speeds, ratios):
    return "%s (%s)" % (spread([s / 1e9 for s in speeds]), figure(statistics.median(ratios)))


def print_table(header, rows, right_from=1):
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---:" if i >= right_from else "---" for i in range(len(header))) + "|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()


def kernel_table(bench):
    sets = bench.supported_sets()
    rows = []
    for name, title in KERNEL_ROWS:
        if name in sets:
            rows.append([title] + [with_ratio(bench.values("Kernel/%s/%s" % (name, c), MiB),
                                              bench.ratios("Kernel/%s/%s" % (name, c), MiB, "memcpy"))
                                   for c in CONVERSIONS])
    rows.append(["whole call (`GetBase64Encode` ...)"] +
                [with_ratio(bench.values("EntryPoint/" + e, MiB), bench.ratios("EntryPoint/" + e, MiB, "memcpy"))
                 for e in EXPORTS])
    for name, title in PEER_ROWS:
        rows.append([title] + [with_ratio(bench.values("Peer/%s/%s" % (name, c), MiB),
                                          bench.ratios("Peer/%s/%s" % (name, c), MiB, "memcpy"))
                               if c.startswith("Base64") else "-" for c in CONVERSIONS])
    print_table(["1 MiB"] + [c[:6] + " " + c[6:].lower() for c in CONVERSIONS], rows)


def vector_table(bench):
    if not {"avx2", "avx512vbmi"} <= bench.supported_sets():
        print("(AVX-512 VBMI against AVX2: not measured, this processor lacks one of them)\n")
        return
    rows = [[size_text(size)] + [spread(bench.ratios("Kernel/avx2/" + c, size, "Kernel/avx512vbmi/" + c))
                                 for c in CONVERSIONS] for size in VECTOR_SIZES]
    print_table(["size"] + [c[:6] + " " + c[6:].lower() for c in CONVERSIONS], rows, right_from=0)
    print("memcpy, GB/s: " + "; ".join("%s %s" % (size_text(s), spread([v / 1e9 for v in bench.values("memcpy", s)]))
                                       for s in VECTOR_SIZES))
    print()


def whole_call_tables(bench, unadvised):
    columns = list(EXPORTS) + ["InTurn"]
    header = ["size"] + ["`%s`" % c if c != "InTurn" else "in turn" for c in columns]

    def rows(show):
        lines = [[size_text(s)] + [show(bench, "WholeCall/" + c, s) for c in columns] for s in SWEEP_SIZES]
        if unadvised is not None:
            lines += [[size_text(s) + ", no advice"] + [show(unadvised, "WholeCall/" + c, s) for c in columns]
                      for s in UNADVISED_SIZES]
        return lines

    print("Whole calls, GB/s of input:\n")
    print_table(header, rows(lambda runs, name, s: spread([v / 1e9 for v in runs.values(name, s)])))
    print("Whole calls, page faults per call:\n")
    print_table(header, rows(lambda runs, name, s: spread(runs.values(name, s, "faults_per_call"), faults)))


def python_table(python):
    names = ["ctypes"] + [n for n in PYTHON_PEERS if any(("Python/%s/b64encode" % n, 16) in r for r in python.runs)]
    rows = []
    for function in PYTHON_FUNCTIONS:
        for size in PYTHON_SIZES:
            floor = "Python/ctypes/%s" % function
            row = ["`%s`" % function, size_text(size), spread([v / 1e9 for v in python.values(floor, size)])]
            for name in names[1:]:
                key = "Python/%s/%s" % (name, function)
                if name == "pybase64" and function.startswith("b32"):
                    row.append("-")
                else:
                    row.append(with_ratio(python.values(key, size), python.ratios(key, size, floor)))
            rows.append(row)
    print_table(["", "size", "bare `ctypes` call"] + ["`%s`" % n for n in names[1:]], rows, right_from=1)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bench", nargs="+", required=True, help="tessora_bench JSON, one file a run")
    parser.add_argument("--unadvised", nargs="+", help="tessora_bench JSON on the unadvised library")
    parser.add_argument("--python", nargs="+", help="host_module_benchmarks.py JSON, one file a run")
    arguments = parser.parse_args()
    bench = Runs(arguments.bench, "tessora_bench")
    unadvised = Runs(arguments.unadvised, "tessora_bench, unadvised library") if arguments.unadvised else None
    for context in bench.contexts[:1]:
        print("kernel sets: %s supported, the dispatcher's choice %s\n"
              % (context.get("tessora_supported_kernel_sets", "?"), context.get("tessora_kernel_set", "?")))
    kernel_table(bench)
    vector_table(bench)
    whole_call_tables(bench, unadvised)
    if arguments.python:
        python_table(Runs(arguments.python, "host_module_benchmarks.py"))


if __name__ == "__main__":
    main()
