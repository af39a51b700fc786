"""How hosts/tessora.py finds and loads the library, and what it says when it cannot."""

import errno
import os
import shutil
import tempfile
import unittest
from pathlib import Path
from unittest import mock

from tessora_test_support import LIBRARY_PATH, MODULE_PATH, import_module_copy, tessora

try:
    import _ctypes
    # A shared object that loads but is not the Tessora library.
    OTHER_SHARED_OBJECT = getattr(_ctypes, "__file__", None)
except ImportError:
    OTHER_SHARED_OBJECT = None

FUNCTIONS = ("b64encode", "b32encode", "b64decode", "b32decode")
ARGUMENTS = {"b64encode": b"foo", "b32encode": b"foo", "b64decode": "Zm9v", "b32decode": "MZXW6==="}


def environment_without_library():
    return mock.patch.dict(os.environ, {name: value for name, value in os.environ.items()
                                        if name != "TESSORA_LIBRARY"}, clear=True)


class FromTheEnvironment(unittest.TestCase):
    def test_missing_file_is_a_clear_error_at_each_call(self):
        missing = "/nonexistent/folder/libtessora.so.1"
        with mock.patch.dict(os.environ, {"TESSORA_LIBRARY": missing}):
            # Importing never loads; only a call does.
            fresh = import_module_copy("tessora_missing")
            for name in FUNCTIONS:
                with self.subTest(function=name):
                    with self.assertRaises(fresh.TessoraLoadError) as caught:
                        getattr(fresh, name)(ARGUMENTS[name])
                    self.assertIsInstance(caught.exception, OSError)
                    self.assertIn(missing, str(caught.exception))
                    self.assertIn("TESSORA_LIBRARY", str(caught.exception))

    def test_files_that_are_not_the_library(self):
        cases = [(str(MODULE_PATH), "could not be loaded")]
        if OTHER_SHARED_OBJECT and os.path.isfile(OTHER_SHARED_OBJECT):
            cases.append((OTHER_SHARED_OBJECT, "has no function GetBase32Decode"))
        for path, words in cases:
            with self.subTest(path=path), mock.patch.dict(os.environ, {"TESSORA_LIBRARY": path}):
                fresh = import_module_copy("tessora_wrong_file")
                with self.assertRaises(fresh.TessoraLoadError) as caught:
                    fresh.b64encode(b"x")
                self.assertIn(path, str(caught.exception))
                self.assertIn(words, str(caught.exception))

    def test_the_configured_library_is_used(self):
        self.assertEqual(tessora.library_path(), LIBRARY_PATH)


class ExplicitLoad(unittest.TestCase):
    def test_failed_load_keeps_the_library_in_use(self):
        before = tessora.library_path()
        for path in ["/nonexistent/libtessora.so", str(MODULE_PATH)]:
            with self.subTest(path=path):
                with self.assertRaises(tessora.TessoraLoadError) as caught:
                    tessora.load(path)
                self.assertIn(path, str(caught.exception))
                self.assertEqual(tessora.library_path(), before)
                self.assertEqual(tessora.b64encode(b"foo"), b"Zm9v")

    def test_load_switches_to_the_given_copy(self):
        with tempfile.TemporaryDirectory() as folder:
            copy = os.path.join(folder, "libtessora-copy.so")
            shutil.copy(LIBRARY_PATH, copy)
            fresh = import_module_copy("tessora_explicit")
            fresh.load(Path(copy))
            self.assertEqual(fresh.library_path(), copy)
            self.assertEqual(fresh.b32decode("MZXW6YTBOI======"), b"foobar")


class BesideTheModule(unittest.TestCase):
    # Which files lie beside the module, and which of them it must choose.
    CASES = [
        (["libtessora.so.1"], "libtessora.so.1"),
        (["libtessora.so"], "libtessora.so"),
        (["libtessora.so", "libtessora.so.1"], "libtessora.so.1"),
    ]

    def module_in(self, folder, files, name):
        shutil.copy(MODULE_PATH, os.path.join(folder, "tessora.py"))
        for file in files:
            shutil.copy(LIBRARY_PATH, os.path.join(folder, file))
        return import_module_copy(name, os.path.join(folder, "tessora.py"))

    def test_search_order(self):
        for files, chosen in self.CASES:
            with self.subTest(files=files), tempfile.TemporaryDirectory() as folder, \
                    environment_without_library():
                fresh = self.module_in(folder, files, "tessora_beside")
                self.assertEqual(fresh.b64decode("Zm9vYmFy"), b"foobar")
                self.assertEqual(fresh.library_path(), os.path.join(folder, chosen))

    def test_a_broken_file_is_reported_not_skipped(self):
        with tempfile.TemporaryDirectory() as folder, environment_without_library():
            fresh = self.module_in(folder, ["libtessora.so"], "tessora_broken")
            broken = os.path.join(folder, "libtessora.so.1")
            Path(broken).write_bytes(b"not a shared object")
            with self.assertRaises(fresh.TessoraLoadError) as caught:
                fresh.b64encode(b"x")
            self.assertIn(broken, str(caught.exception))

    def test_nothing_found_names_every_place_tried(self):
        try:
            import ctypes
            ctypes.CDLL("libtessora.so.1")
        except OSError:
            pass
        else:
            self.skipTest("libtessora.so.1 is installed for the system loader here")
        with tempfile.TemporaryDirectory() as folder, environment_without_library():
            fresh = self.module_in(folder, [], "tessora_nowhere")
            with self.assertRaises(fresh.TessoraLoadError) as caught:
                fresh.b32encode(b"x")
            message = str(caught.exception)
            for expected in [os.path.join(folder, "libtessora.so.1"), os.path.join(folder, "libtessora.so"),
                             "libtessora.so.1 through the system loader", "TESSORA_LIBRARY"]:
                self.assertIn(expected, message)


class WindowsChoices(unittest.TestCase):
    """The Windows rules, which can run here because they are plain functions."""

    def test_dll_of_the_interpreters_bitness_first(self):
        cases = [
            (64, ["C:\\app\\x64\\Tessora.dll", "C:\\app\\Tessora.dll"]),
            (32, ["C:\\app\\x86\\Tessora.dll", "C:\\app\\Tessora.dll"]),
        ]
        for bits, expected in cases:
            with self.subTest(bits=bits):
                self.assertEqual(tessora._candidates("C:\\app", True, bits), expected)

    def test_wrong_bitness_names_the_right_zip(self):
        cases = [(64, "win64.zip", "win32.zip"), (32, "win32.zip", "win64.zip")]
        for bits, wanted, other in cases:
            error = OSError(errno.ENOEXEC, "%1 is not a valid Win32 application")
            error.winerror = 193
            with self.subTest(bits=bits):
                message = tessora._describe_failure("C:\\app\\Tessora.dll", error, bits)
                self.assertIn("C:\\app\\Tessora.dll", message)
                self.assertIn("%d-bit Python" % bits, message)
                self.assertIn("Use the Tessora.dll from Tessora-<version>-%s" % wanted, message)
                self.assertIn("from Tessora-<version>-%s" % other, message)

    def test_other_errors_keep_the_system_message(self):
        error = OSError(errno.ENOENT, "The specified module could not be found")
        error.winerror = 126
        message = tessora._describe_failure("C:\\app\\Tessora.dll", error, 64)
        self.assertIn("could not be found", message)
        self.assertNotIn("zip", message)


if __name__ == "__main__":
    unittest.main()
