"""zepho-host's exit codes, said in its C++ header and in the command's
failure.py, are the same: a change to one that leaves the other behind fails
here."""

import os
import re
import unittest

from zepho_command import failure, options

HEADER = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "zepho_host", "host_failure.h")


def host_codes():
    """{"SEARCH_TIMEOUT": 7, ...} from the header's `inline constexpr int kExitSearchTimeout = 7;`."""
    with open(HEADER, encoding="utf-8") as f:
        found = re.findall(r"constexpr\s+int\s+kExit(\w+)\s*=\s*(\d+)\s*;", f.read())
    return {re.sub(r"(?<!^)(?=[A-Z])", "_", name).upper(): int(value) for name, value in found}


class ExitCodes(unittest.TestCase):
    def test_the_command_knows_every_host_code_by_its_name(self):
        codes = host_codes()
        self.assertGreaterEqual(len(codes), 7, "the header's codes were not found")
        for name, value in codes.items():
            with self.subTest(name=name):
                self.assertEqual(getattr(failure, f"EXIT_{name}", None), value)
        self.assertEqual(failure.HOST_CODES, set(codes.values()))

    def test_the_command_adds_only_its_own(self):
        own = {k: v for k, v in vars(failure).items() if k.startswith("EXIT_")}
        extra = {k: v for k, v in own.items() if k.removeprefix("EXIT_") not in host_codes()}
        self.assertEqual(extra, {"EXIT_SETUP": 1, "EXIT_INTERRUPTED": 130})

    def test_the_help_lists_every_code(self):
        said = options.USAGE[options.USAGE.index("Exit codes:"):]
        for value in sorted(set(host_codes().values()) | {1, 130}):
            with self.subTest(code=value):
                self.assertRegex(said, rf"\b{value} ")


if __name__ == "__main__":
    unittest.main()
