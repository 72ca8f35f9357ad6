"""The command line of `zepho IN OUT [options]`."""

import os
import re
from dataclasses import dataclass

from .failure import EXIT_USAGE, Failure

USAGE = """\
usage: zepho IN OUT [options]
  Evens out vertical stripes in a video file with zepho.auf (under Wine) and
  writes OUT in the container its extension names: .mp4, .mkv, .mov or .y4m.
  Audio, subtitles, metadata (and in .mkv attachments) go along; what OUT
  cannot keep is said in a note before the work, and OUT is checked after it.

  --search auto              the host chooses the lines and frames itself (default)
  --search FIRST,LAST,FRAMES[@START]
                             search lines FIRST to LAST over FRAMES frames from frame START
  --gains FILE               use a saved 8192-byte gain block; no search
  --save-gains FILE          keep the measured gain block for other clips of the same camera
  --strength S               0 to 256 (default 256, the full correction)
  --crf N                    the encoder's quality (default 12, near-lossless; lower is better)
  --codec NAME               an FFmpeg video encoder instead of the default for OUT's container
  --report DIR               pictures and a text file about the gains and the result
  -h, --help                 this text

Exit codes: 0 done; 1 could not set up or build what it needs; 2 a bad command
line; 3 the plug-in could not be loaded or crashed; 4 a bad or unreadable input;
5 an output that cannot be written; 6 the search did not run or found no range;
7 the search timed out; 8 not enough memory; 130 interrupted.
"""

CONTAINERS = {".mp4": "mp4", ".mkv": "matroska", ".mov": "mov", ".y4m": "yuv4mpegpipe"}

_RANGE = re.compile(r"^(-?\d+),(-?\d+),(\d+)(?:@(\d+))?$")


@dataclass
class Options:
    input: str = ""
    output: str = ""
    search: str = "auto"  # "auto", "FIRST,LAST,FRAMES[@START]", or "" when --gains is given
    gains: str = ""
    save_gains: str = ""
    strength: int = 256
    crf: int | None = None
    codec: str = ""
    report: str = ""
    help: bool = False

    @property
    def container(self) -> str:
        return CONTAINERS[os.path.splitext(self.output)[1].lower()]

    def explicit_range(self):
        """(first, last, frames, start) of a range given by hand, else None."""
        m = _RANGE.match(self.search)
        if not m:
            return None
        return int(m[1]), int(m[2]), int(m[3]), int(m[4] or 0)


def _int(name, text, low, high):
    try:
        value = int(text)
    except ValueError:
        raise Failure(EXIT_USAGE, f"{name} takes a whole number, not {text!r}") from None
    if not low <= value <= high:
        raise Failure(EXIT_USAGE, f"{name} must lie between {low} and {high}, not {value}")
    return value


_VALUED = ("--search", "--gains", "--save-gains", "--strength", "--crf", "--codec", "--report")


def parse(argv):
    """Options from the arguments after the command's name; Failure(2) with one line on a bad one."""
    o = Options()
    given_search = False
    positional = []
    i = 0
    while i < len(argv):
        arg = argv[i]
        if arg in ("-h", "--help"):
            o.help = True
            return o
        name, eq, value = arg.partition("=")
        if arg.startswith("--") and name in _VALUED:
            if not eq:
                if i + 1 >= len(argv):
                    raise Failure(EXIT_USAGE, f"{name} needs a value")
                i += 1
                value = argv[i]
            if name == "--search":
                o.search, given_search = value, True
            elif name == "--gains":
                o.gains = value
            elif name == "--save-gains":
                o.save_gains = value
            elif name == "--strength":
                o.strength = _int("--strength", value, 0, 256)
            elif name == "--crf":
                o.crf = _int("--crf", value, 0, 63)
            elif name == "--codec":
                o.codec = value
            elif name == "--report":
                o.report = value
        elif arg == "--":
            positional.extend(argv[i + 1:])
            break
        elif arg.startswith("-") and arg != "-":
            raise Failure(EXIT_USAGE, f"unknown option {arg} (zepho --help lists them)")
        else:
            positional.append(arg)
        i += 1

    if len(positional) != 2:
        raise Failure(EXIT_USAGE, "give an input and an output file: zepho IN OUT [options] (zepho --help)")
    o.input, o.output = positional
    if "-" in positional:
        raise Failure(EXIT_USAGE, "IN and OUT must be files (the input is read twice: the video, then the other streams)")
    if os.path.splitext(o.output)[1].lower() not in CONTAINERS:
        raise Failure(EXIT_USAGE, f"OUT must end in .mp4, .mkv, .mov or .y4m, not {o.output!r}")
    if given_search and o.search != "auto" and o.explicit_range() is None:
        raise Failure(EXIT_USAGE, f"--search takes auto or FIRST,LAST,FRAMES[@START], not {o.search!r}")
    if o.gains and given_search:
        raise Failure(EXIT_USAGE, "--gains uses a saved gain block instead of a search: give one of --gains and --search")
    if o.gains and o.save_gains:
        raise Failure(EXIT_USAGE, "--save-gains keeps the gains of a search; with --gains there is none")
    if o.gains:
        o.search = ""
    if o.explicit_range() and o.explicit_range()[2] < 1:
        raise Failure(EXIT_USAGE, "--search needs at least one frame")
    if o.container == "yuv4mpegpipe" and (o.codec or o.crf is not None):
        raise Failure(EXIT_USAGE, "a .y4m output is raw video: --codec and --crf do not apply")
    return o


def range_notes(o, height):
    """What the plug-in makes of a range given by hand on a picture of
    `height` lines, said up front: it takes the lines in either order and
    measures those inside the picture. Failure(2) when none is inside."""
    given = o.explicit_range()
    if not given:
        return []
    first, last = given[:2]
    low, high = sorted((first, last))
    if high < 0 or low > height - 1:
        raise Failure(EXIT_USAGE, f"--search lines {first} to {last} lie outside the picture, "
                                  f"whose lines are 0 to {height - 1}")
    notes = []
    if first > last:
        notes.append(f"--search {first},{last}: the lines are taken as {low} to {high}")
    if low < 0 or high > height - 1:
        notes.append(f"--search lines {low} to {high}: lines {max(low, 0)} to {min(high, height - 1)} are measured, "
                     f"the picture's lines being 0 to {height - 1}")
    return notes
