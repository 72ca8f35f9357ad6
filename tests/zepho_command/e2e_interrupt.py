"""A run stopped in its middle: by Ctrl-C (the command cleans up), and
killed outright (the watcher cleans up): every process stopped, nothing left."""

import os
import signal
import subprocess
import time

from e2e_support import FIRST, LAST, check, make_clip


def processes_in(folder):
    """Processes whose command line names something in `folder`: FFmpeg the
    input, zepho-host the gain block in the command's temporary folder."""
    found = []
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    if folder.encode() in f.read():
                        found.append(pid)
            except OSError:
                pass
    return found


def case_interrupt(root, build, work):
    source = os.path.join(work, "long clip.mp4")
    make_clip(source, seconds=20)
    # How the run is stopped: Ctrl-C on a terminal signals the command's
    # process group and the command cleans up; SIGKILL (as the kernel's
    # out-of-memory killer sends it) ends the command alone, and its watcher
    # and the kernel clean up.
    for how in ("Ctrl-C", "SIGKILL"):
        tmp = os.path.join(work, f"tmp {how}")
        os.mkdir(tmp)
        out = os.path.join(work, f"out {how}.mp4")
        p = subprocess.Popen([os.path.join(root, "zepho"), source, out, "--search", f"{FIRST},{LAST},2"],
                             env=dict(os.environ, ZEPHO_BUILD_DIR=build, TMPDIR=tmp), stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, start_new_session=True)
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and p.poll() is None:
            if os.path.exists(out + ".part") and os.path.getsize(out + ".part") > 0 and len(processes_in(work)) >= 4:
                break
            time.sleep(0.1)
        running = processes_in(work)
        check(p.poll() is None and len(running) >= 4, f"{how}: the chain is running with OUT.part written: {running}")
        if how == "Ctrl-C":
            os.killpg(p.pid, signal.SIGINT)  # to the command's process group, as a terminal does
            _, err = p.communicate(timeout=60)
            print(err, end="")
            check(p.returncode == 130, f"interrupted: exit code 130, not {p.returncode}")
            check("interrupted" in err.strip().splitlines()[-1], "one line says it was interrupted")
        else:
            p.kill()  # the command's process alone
            p.communicate(timeout=60)
        # The watcher ends the processes first (TERM, then KILL after 2 s), then removes the files.
        left = lambda: [n for n in os.listdir(tmp) if n.startswith("zepho-")]  # noqa: E731
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline and (processes_in(work) or os.path.exists(out + ".part") or left()):
            time.sleep(0.1)
        check(not processes_in(work), f"{how}: no process is left of the chain: {processes_in(work)}")
        check(not os.path.exists(out) and not os.path.exists(out + ".part"), f"{how}: no OUT and no OUT.part left")
        check(not left(), f"{how}: its temporary folder is removed: {left()}")
