#!/usr/bin/env python3
"""Prints the results of tessora_bench as a table of throughput and ratios.

Reads the JSON that tessora_bench writes with --benchmark_out=FILE
--benchmark_out_format=json (or --benchmark_format=json on stdout; "-" reads
standard input). Standard library only.

Columns:
  GB/s       input bytes per second, in 10^9
  x memcpy   time relative to memcpy of the same size from the same run
             (3.0 = three times as long as copying the input)
  x kernel   entry points only: time relative to the dispatcher's kernel
             alone on the same input (EntryKernel/...), that is what the
             argument copy, the byte copy, the allocations and the result
             buffer cost on top of the conversion
  allocs     heap allocations per entry-point call
  faults     page faults per entry-point call (whole-call sweep only: from
             getrusage on Linux, GetProcessMemoryInfo on Windows)
"""

import argparse
import json
import sys
from collections import OrderedDict


def split_name(run_name):
    """'Kernel/avx2/Base64Encode/4096/min_time:0.050/real_time' ->
    ('Kernel/avx2/Base64Encode', 4096). Google Benchmark appends its run
    settings as further components; they carry no part of the identity."""
    parts = [p for p in run_name.split("/") if ":" not in p and p not in ("real_time", "manual_time")]
    if len(parts) < 2 or not parts[-1].isdigit():
        return None
    return "/".join(parts[:-1]), int(parts[-1])


def size_text(size):
    for unit, scale in (("MiB", 1 << 20), ("KiB", 1 << 10)):
        if size >= scale and size % scale == 0:
            return "%d %s" % (size // scale, unit)
    return "%d B" % size


def load_runs(paths):
    """Returns (context, OrderedDict (name, size) -> result) in run order.
    With --benchmark_repetitions the median aggregate stands for its runs (a
    burst of noise then moves no figure); otherwise repeated runs of one name
    are averaged."""
    context = {}
    collected = OrderedDict()
    medians = {}
    for path in paths:
        with (sys.stdin if path == "-" else open(path, encoding="utf-8")) as stream:
            document = json.load(stream)
        context.update(document.get("context", {}))
        for run in document.get("benchmarks", []):
            key = split_name(run.get("run_name", run["name"]))
            if key is None:
                continue
            if run.get("error_occurred"):
                collected.setdefault(key, []).append({"error": run.get("error_message", "error")})
                continue
            if run.get("run_type") == "aggregate":
                if run.get("aggregate_name") == "median":
                    medians[key] = run
                    collected.setdefault(key, [])
                continue
            collected.setdefault(key, []).append(run)
    results = OrderedDict()
    for key, runs in collected.items():
        if key in medians:
            runs = [medians[key]]
        errors = [r["error"] for r in runs if "error" in r]
        good = [r for r in runs if "error" not in r and "bytes_per_second" in r]
        if not good:
            results[key] = {"error": errors[0] if errors else "no throughput reported"}
            continue
        average = lambda field: sum(r[field] for r in good if field in r) / max(1, sum(field in r for r in good))
        result = {"bytes_per_second": average("bytes_per_second"), "label": good[0].get("label", "")}
        for counter in ("allocs_per_call", "faults_per_call"):
            if any(counter in r for r in good):
                result[counter] = average(counter)
        results[key] = result
    return context, results


def table_rows(results):
    rows = []
    for (name, size), result in results.items():
        if "error" in result:
            rows.append([name, size_text(size), "-", "-", "-", "-", "-", "skipped: " + result["error"]])
            continue
        speed = result["bytes_per_second"]
        memcpy = results.get(("memcpy", size), {}).get("bytes_per_second")
        versus_memcpy = "%.2f" % (memcpy / speed) if memcpy else "-"
        versus_kernel = "-"
        if name.startswith("EntryPoint/"):
            kernel = results.get(("EntryKernel/" + name.split("/", 1)[1], size), {}).get("bytes_per_second")
            if kernel:
                versus_kernel = "%.2f" % (kernel / speed)
        allocs = "%.2f" % result["allocs_per_call"] if "allocs_per_call" in result else "-"
        faults = "%.2f" % result["faults_per_call"] if "faults_per_call" in result else "-"
        rows.append([name, size_text(size), "%.3f" % (speed / 1e9), versus_memcpy, versus_kernel, allocs, faults,
                     result["label"]])
    return rows


def print_table(rows, markdown):
    header = ["benchmark", "size", "GB/s", "x memcpy", "x kernel", "allocs", "faults", "set / note"]
    right = {1, 2, 3, 4, 5, 6}
    if markdown:
        print("| " + " | ".join(header) + " |")
        print("|" + "|".join("---:" if i in right else "---" for i in range(len(header))) + "|")
        for row in rows:
            print("| " + " | ".join(row) + " |")
        return
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    line = lambda row: "  ".join(str(c).rjust(w) if i in right else str(c).ljust(w)
                                 for i, (c, w) in enumerate(zip(row, widths))).rstrip()
    print(line(header))
    print(line(["-" * w for w in widths]))
    previous_size = None
    for row in rows:
        if previous_size is not None and row[1] != previous_size:
            print()
        previous_size = row[1]
        print(line(row))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("json", nargs="+", help="tessora_bench JSON output ('-' for standard input)")
    parser.add_argument("--markdown", action="store_true", help="print a Markdown table")
    arguments = parser.parse_args()
    context, results = load_runs(arguments.json)
    if not results:
        sys.exit("no benchmark results in " + ", ".join(arguments.json))
    notes = ["%s: %s" % (key[len("tessora_"):], value) for key, value in context.items() if key.startswith("tessora_")]
    if notes:
        print("; ".join(notes))
        print()
    print_table(table_rows(results), arguments.markdown)


if __name__ == "__main__":
    main()
