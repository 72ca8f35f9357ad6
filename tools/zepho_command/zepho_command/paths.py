"""The command's files: the input and the output checked before any work,
the partial names the outputs are written under until the run succeeds, and
what a full disk looks like."""

import os

from .failure import EXIT_INPUT, EXIT_OUTPUT, EXIT_USAGE, Failure

PART = ".part"


def same_file(a, b):
    """True when the paths name one file: the same path once resolved, or the same inode."""
    if os.path.realpath(a) == os.path.realpath(b):
        return True
    try:
        return os.path.samefile(a, b)
    except OSError:
        return False


def partial_path(path, suffix=PART):
    """The name `path` is written under until the run succeeds: PATH.part, or,
    where that is longer than the folder allows a name to be, the name cut
    (on a character's edge) to leave room for the suffix."""
    folder, name = os.path.split(path)
    try:
        limit = os.pathconf(folder or ".", "PC_NAME_MAX")
    except (OSError, ValueError):
        limit = 255
    encoded = os.fsencode(name)
    room = limit - len(os.fsencode(suffix))
    if len(encoded) > room:
        encoded = encoded[:room]
        while encoded and _ends_inside_a_character(encoded):
            encoded = encoded[:-1]
    return os.path.join(folder, os.fsdecode(encoded) + suffix)


def _ends_inside_a_character(encoded):
    """True when UTF-8 `encoded` ends with a character cut short."""
    try:
        encoded.decode("utf-8")
        return False
    except UnicodeDecodeError as e:
        return e.end == len(encoded) and e.reason == "unexpected end of data"


def check_paths(o):
    """Failure before any work for an input that cannot be read, an output
    that would overwrite it, and an output folder that does not exist."""
    if not os.path.isfile(o.input):
        why = "no such file" if not os.path.exists(o.input) else "not a file"
        raise Failure(EXIT_INPUT, f"cannot read the input {o.input!r}: {why}")
    if not os.access(o.input, os.R_OK):
        raise Failure(EXIT_INPUT, f"cannot read the input {o.input!r}: permission denied")
    folder = os.path.dirname(os.path.abspath(o.output))
    if not os.path.isdir(folder):
        raise Failure(EXIT_OUTPUT, f"cannot write {o.output!r}: its folder {folder!r} does not exist")
    for out in (o.output, partial_path(o.output)):
        if same_file(o.input, out):
            raise Failure(EXIT_USAGE, f"OUT would overwrite the input {o.input!r}: give another name")
    if o.gains and not os.path.isfile(o.gains):
        raise Failure(EXIT_INPUT, f"cannot read the gain block {o.gains!r}: no such file")


def out_of_space(path, room=1 << 20):
    """True when the file system holding `path` has less than `room` bytes left for this user."""
    try:
        fs = os.statvfs(os.path.dirname(os.path.abspath(path)))
    except OSError:
        return False
    return fs.f_bavail * fs.f_frsize < room
