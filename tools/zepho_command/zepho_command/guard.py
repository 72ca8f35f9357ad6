"""A watcher that cleans up after the command when it is killed outright
(SIGKILL, the kernel's out-of-memory killer), which leaves it no moment to
clean up itself. The command starts it first and tells it, one JSON line
each on a pipe, the process groups it starts and the files it writes; when
the pipe closes without the word that the command ended on its own, the
watcher ends those groups and removes those files.

Each stage is also tied to the command by the kernel: it gets SIGKILL when
the command dies (see `tie_to_parent`)."""

import ctypes
import json
import os
import shutil
import signal
import subprocess
import sys
import time

_PR_SET_PDEATHSIG = 1


def tie_to_parent():
    """For a child, between fork and exec: SIGKILL when the command's thread that started it ends."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
    except (OSError, AttributeError):
        pass  # not Linux: the watcher alone cleans up


class Guard:
    """The command's side of the watcher."""

    def __init__(self):
        self.process = subprocess.Popen([sys.executable, "-I", "-B", os.path.abspath(__file__)], stdin=subprocess.PIPE,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True, close_fds=True)

    def _tell(self, *message):
        try:
            self.process.stdin.write((json.dumps(message) + "\n").encode())
            self.process.stdin.flush()
        except (OSError, ValueError):
            pass  # the watcher is gone: the command still cleans up whenever it can

    def group(self, pid):
        self._tell("group", pid)

    def path(self, path):
        self._tell("path", os.path.abspath(path))

    def forget(self, path):
        self._tell("forget", os.path.abspath(path))

    def end(self):
        """The command ended on its own and has cleaned up: the watcher leaves everything be."""
        self._tell("end")
        try:
            self.process.stdin.close()
            self.process.wait(5)
        except (OSError, subprocess.TimeoutExpired):
            pass


def _signal(groups, signum):
    for pid in groups:
        try:
            os.killpg(pid, signum)
        except (ProcessLookupError, PermissionError):
            pass


def clean_up(groups, paths, grace=2.0):
    """Ends the process groups (TERM, then KILL after `grace` seconds) and
    removes the paths, the latest first (files, then the folders holding them)."""
    _signal(groups, signal.SIGTERM)
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline and any(_alive(pid) for pid in groups):
        time.sleep(0.05)
    _signal(groups, signal.SIGKILL)
    for path in reversed(paths):
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path, ignore_errors=True)
        else:
            try:
                os.remove(path)
            except OSError:
                pass


def _alive(pid):
    try:
        os.killpg(pid, 0)
        return True
    except (ProcessLookupError, PermissionError):
        return False


def watch(stream):
    """Reads the command's messages until the pipe closes; cleans up unless told "end"."""
    groups, paths = [], []
    for line in stream:
        try:
            kind, *args = json.loads(line)
        except ValueError:
            continue
        if kind == "end":
            return
        if kind == "group":
            groups.append(int(args[0]))
        elif kind == "path":
            paths.append(args[0])
        elif kind == "forget" and args[0] in paths:
            paths.remove(args[0])
    clean_up(groups, paths)


if __name__ == "__main__":
    for signum in (signal.SIGINT, signal.SIGHUP, signal.SIGTERM, signal.SIGPIPE):
        signal.signal(signum, signal.SIG_IGN)
    watch(sys.stdin.buffer)
