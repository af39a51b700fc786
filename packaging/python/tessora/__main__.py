"""python -m tessora: encodes or decodes a file or standard input (see tessora.main)."""

import sys

from tessora import main

sys.exit(main())
