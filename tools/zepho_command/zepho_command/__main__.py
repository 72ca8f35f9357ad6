"""python3 -m zepho_command ROOT IN OUT [options], as ./zepho runs it."""
import sys

from .main import main

sys.exit(main(sys.argv[2:], sys.argv[1]))
