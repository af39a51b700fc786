"""A Python host that makes the library run out of memory through the module:
SIZE bytes of data, then the address space capped at what the process uses
now plus half of SIZE, which the library's copy of the argument alone
exceeds. Prints "calling" just before the call."""

import os
import resource
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[2])
import tessora  # noqa: E402

size = int(sys.argv[1])
data = b"a" * size
tessora.b64encode(b"a")
with open("/proc/self/statm") as statm:
    used = int(statm.read().split()[0]) * os.sysconf("SC_PAGE_SIZE")
resource.setrlimit(resource.RLIMIT_AS, (used + size // 2, used + size // 2))
print("calling", flush=True)
text = tessora.b64encode(data)
print("returned %d characters" % len(text))
