#!/usr/bin/env python3
"""Checks bench/readme_tables.py on made-up runs whose cells are known:
medians and spreads over runs, the direction of every ratio, and that a
benchmark missing from one run stops the script. Standard library only.

    python3 bench/test_readme_tables.py
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
SCRIPT = Path(__file__).resolve().with_name("readme_tables.py")
sys.path.insert(0, str(SCRIPT.parent))

import readme_tables  # noqa: E402

SETS = ("reference", "scalar", "ssse3", "avx2", "avx512vbmi")


def bench_run(scale, drop=None):
    """One tessora_bench document: every benchmark the tables need, at
    speeds that are round numbers times scale, the name `drop` left out."""
    speeds = {("memcpy", s): 40e9 for s in readme_tables.VECTOR_SIZES}
    for conversion in readme_tables.CONVERSIONS:
        for index, name in enumerate(SETS):
            speeds[("Kernel/%s/%s" % (name, conversion), 1 << 20)] = (index + 1) * 4e9
        for size in readme_tables.VECTOR_SIZES:
            speeds[("Kernel/avx2/" + conversion, size)] = 16e9
            speeds[("Kernel/avx512vbmi/" + conversion, size)] = 32e9
        for peer in ("OpenSSL", "modp"):
            speeds[("Peer/%s/%s" % (peer, conversion), 1 << 20)] = 2e9
    for export in readme_tables.EXPORTS:
        speeds[("EntryPoint/" + export, 1 << 20)] = 10e9
    benchmarks = []
    for (name, size), speed in speeds.items():
        if name != drop:
            benchmarks.append({"name": "%s/%d/real_time_median" % (name, size),
                               "run_name": "%s/%d/min_time:0.050/repeats:3/real_time" % (name, size),
                               "run_type": "aggregate", "aggregate_name": "median",
                               "bytes_per_second": speed * (1 if name == "memcpy" else scale)})
    for function in list(readme_tables.EXPORTS) + ["InTurn"]:
        for size in readme_tables.SWEEP_SIZES:
            benchmarks.append({"name": "WholeCall/%s/%d/real_time" % (function, size),
                               "run_name": "WholeCall/%s/%d/real_time" % (function, size), "run_type": "iteration",
                               "bytes_per_second": 2e9 * scale, "faults_per_call": 100.0 * scale})
    context = {"tessora_supported_kernel_sets": ",".join(SETS), "tessora_kernel_set": "avx512vbmi"}
    return {"context": context, "benchmarks": benchmarks}


class ReadmeTablesTest(unittest.TestCase):
    def tables(self, documents):
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for index, document in enumerate(documents):
                paths.append(os.path.join(folder, "bench-%d.json" % index))
                with open(paths[-1], "w", encoding="utf-8") as stream:
                    json.dump(document, stream)
            return subprocess.run([sys.executable, str(SCRIPT), "--bench"] + paths,
                                  capture_output=True, text=True)

    def row(self, output, title):
        for line in output.splitlines():
            cells = [c.strip() for c in line.strip("|").split("|")]
            if cells[0] == title:
                return cells[1:]
        self.fail("no row %r in:\n%s" % (title, output))

    def test_cells_give_median_spread_and_ratios_of_the_runs(self):
        result = self.tables([bench_run(1.0), bench_run(0.5), bench_run(2.0)])
        self.assertEqual(result.returncode, 0, result.stderr)
        cases = [
            # (row, expected cell in each column): AVX2 runs at 16, 8 and 32 GB/s against
            # memcpy's steady 40, so the median run takes 2.5 times memcpy's time.
            ("AVX2 kernel", ["16.0 [8.00-32.0] (2.50)"] * 4),
            ("reference loop", ["4.00 [2.00-8.00] (10.0)"] * 4),
            ("modp_b64", ["2.00 [1.00-4.00] (20.0)"] * 2 + ["-", "-"]),
            # AVX2 takes twice the time of AVX-512 in every run: no spread.
            ("64 B", ["2.00"] * 4),
            ("64 MiB", ["2.00 [1.00-4.00]"] * 5),
        ]
        for title, expected in cases:
            with self.subTest(row=title):
                self.assertEqual(self.row(result.stdout, title), expected)
        # "1 MiB" also heads the kernel table: look in the AVX-512 table alone.
        vector_table = result.stdout.split("memcpy, GB/s")[0].split("| size |")[1]
        self.assertEqual(self.row(vector_table, "1 MiB"), ["2.00"] * 4)
        faults = result.stdout.split("page faults per call")[1]
        self.assertEqual(self.row(faults, "4 KiB"), ["100 [50-200]"] * 5)

    def test_a_benchmark_missing_from_one_run_stops_the_script(self):
        for missing in ("Peer/modp/Base64Decode", "Kernel/avx512vbmi/Base32Decode", "memcpy"):
            with self.subTest(missing=missing):
                result = self.tables([bench_run(1.0), bench_run(1.0, drop=missing)])
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(missing, result.stderr)


if __name__ == "__main__":
    unittest.main()
