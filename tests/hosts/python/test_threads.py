"""hosts/tessora.py called from many threads at once.

The library's two result buffers are shared by the whole process and it
takes no locks; ctypes lets other threads run while a call is in the
library. Without the module's lock, one thread's call frees or overwrites
the buffer another thread is still copying, and the copies come out wrong.
"""

import threading
import time
import unittest

from tessora_test_support import (
    CODECS, import_module_copy, random_bytes, random_nonzero_bytes, rng, tessora)

THREADS = 8
CALLS_PER_THREAD = 2000


def thread_cases(thread_index):
    """Calls of all four functions with this thread's own data and lengths."""
    generator = rng("thread %d" % thread_index)
    cases = []
    for _ in range(24):
        # Lengths differ from call to call, so the library reallocates its
        # buffers and a stale pointer is likely to show.
        length = generator.randrange(1, 600)
        plain = random_nonzero_bytes(generator, length)
        binary = random_bytes(generator, length, zero_share=0.25)
        for codec in CODECS:
            cases.append((codec.encode, plain, codec.standard_encode(plain)))
            cases.append((codec.decode, codec.standard_encode(binary), binary))
            # Data with zero bytes takes two or three library calls.
            cases.append((codec.encode, binary, codec.standard_encode(binary)))
    generator.shuffle(cases)
    return cases


def run_threads(target):
    errors = []
    start = threading.Barrier(THREADS)

    def guarded(index):
        try:
            start.wait()
            target(index)
        except BaseException as error:  # reported below, not lost with the thread
            errors.append("thread %d: %r" % (index, error))

    threads = [threading.Thread(target=guarded, args=(i,)) for i in range(THREADS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return errors


class ConcurrentCalls(unittest.TestCase):
    def test_every_result_is_right_under_contention(self):
        cases = [thread_cases(i) for i in range(THREADS)]
        tessora.b64encode(b"load first")  # the loading itself is tested below
        wrong = []
        calls = [0] * THREADS

        def work(index):
            own = cases[index]
            for n in range(CALLS_PER_THREAD):
                function, argument, expected = own[n % len(own)]
                if function(argument) != expected:
                    wrong.append((index, n, function.__name__, len(argument)))
                calls[index] += 1

        errors = run_threads(work)
        self.assertEqual(errors, [])
        self.assertEqual(wrong[:10], [], "%d wrong results" % len(wrong))
        self.assertEqual(calls, [CALLS_PER_THREAD] * THREADS)

    def test_first_calls_from_many_threads_load_the_library_once(self):
        fresh = import_module_copy("tessora_first_use")
        loads = []
        original = fresh._load_default

        def counted_load():
            loads.append(threading.get_ident())
            # Holds the others at the door long enough that an unguarded
            # loader would let a second one in.
            time.sleep(0.05)
            return original()

        fresh._load_default = counted_load
        results = [None] * THREADS

        def work(index):
            results[index] = fresh.b32encode(b"thread %d" % index)

        errors = run_threads(work)
        self.assertEqual(errors, [])
        self.assertEqual(len(loads), 1)
        self.assertEqual(results, [CODECS[1].standard_encode(b"thread %d" % i) for i in range(THREADS)])


if __name__ == "__main__":
    unittest.main()
