"""A call of hosts/tessora.py from a signal handler that interrupts a call of
it on the same thread.

The handler runs on the interrupted thread, which holds the module's lock:
waiting for the lock would wait for ever, and going ahead would overwrite
the library's buffer before the interrupted call has copied it. The module
must raise RuntimeError in the handler and let the interrupted call finish.
"""

import faulthandler
import os
import signal
import unittest
from unittest import mock

from tessora_test_support import CODECS, import_module_copy

# A module that waits for itself would hang the suite: after this long the
# process prints where each thread is and exits, failing the test. (No
# Python signal handler could break the wait: one runs inside another's.)
DEADLOCK_SECONDS = 20


class CallFromASignalHandler(unittest.TestCase):
    def setUp(self):
        self.module = import_module_copy("tessora_reentry")
        self.module.b64encode(b"load")
        self.addCleanup(signal.signal, signal.SIGUSR1, signal.signal(signal.SIGUSR1, self.handler))
        faulthandler.dump_traceback_later(DEADLOCK_SECONDS, exit=True)
        self.addCleanup(faulthandler.cancel_dump_traceback_later)
        self.outcomes = []

    def handler(self, number, frame):
        # The same pair of buffers as the interrupted encoders use.
        try:
            self.outcomes.append(self.module.b32encode(b"from the handler"))
        except RuntimeError as error:
            self.outcomes.append(error)

    def interrupting(self, export):
        """The library's export, with SIGUSR1 raised after it returns and before
        its result is copied: the handler runs there, at the next bytecode."""
        def interrupted(argument):
            pointer = export(argument)
            os.kill(os.getpid(), signal.SIGUSR1)
            return pointer
        return interrupted

    def test_the_handler_gets_runtime_error_and_the_call_its_result(self):
        library = self.module._library
        for codec in CODECS:
            # Data without a zero takes one library call, data with zeros several.
            for data in (b"interrupted call", b"interrupted\0call\0"):
                function, export = {"base64": (self.module.b64encode, "base64_encode"),
                                    "base32": (self.module.b32encode, "base32_encode")}[codec.name]
                text = codec.standard_encode(data)
                calls = [(function, data, text, export),
                         (getattr(self.module, codec.decode.__name__), text, data,
                          export.replace("encode", "decode"))]
                for call, argument, expected, name in calls:
                    del self.outcomes[:]
                    with self.subTest(function=call.__name__, argument=argument), \
                            mock.patch.object(library, name, self.interrupting(getattr(library, name))):
                        result = call(argument)
                        self.assertEqual(result, expected)
                        self.assertTrue(self.outcomes, "the handler did not run")
                        for outcome in self.outcomes:
                            self.assertIsInstance(outcome, RuntimeError)
                            self.assertIn("signal handler", str(outcome))

    def test_a_handler_outside_any_call_is_served(self):
        # The interrupted call's failure or success leaves no trace behind.
        library = self.module._library
        with mock.patch.object(library, "base64_encode", self.interrupting(library.base64_encode)):
            self.module.b64encode(b"interrupted")
        del self.outcomes[:]
        os.kill(os.getpid(), signal.SIGUSR1)
        self.assertEqual(self.outcomes, [CODECS[1].standard_encode(b"from the handler")])


if __name__ == "__main__":
    unittest.main()
