"""Making ready what the command needs: FFmpeg and Wine (installed by
tools/setup.sh), the Windows build that runs here (the 32-bit zepho.auf
where the machine runs 32-bit programs, else its 64-bit twin), built on
first use, and its Wine prefix. A user who cannot write the build (it is
root's) keeps the logs and a Wine prefix of their own in their cache folder."""

import os
import sys
import shutil
import subprocess
from dataclasses import dataclass

from .failure import EXIT_SETUP, Failure

RUN_PROGRAMS = ("ffmpeg", "ffprobe", "wine")
BUILD_PROGRAMS = ("cmake", "i686-w64-mingw32-g++-posix", "x86_64-w64-mingw32-g++-posix")


@dataclass
class Build:
    folder: str    # the build folder: bin/zepho-host.exe, bin/zepho.auf, wine-run.sh
    label: str     # says which plug-in runs, for the summary
    prefix: str = ""  # a Wine prefix of the user's own, "" for the build's

    @property
    def env(self):
        """The environment of every Wine program of this build."""
        return dict(os.environ, ZEPHO_WINEPREFIX=self.prefix) if self.prefix else None

    @property
    def host_exe(self):
        return os.path.join(self.folder, "bin", "zepho-host.exe")

    @property
    def plugin(self):
        return os.path.join(self.folder, "bin", "zepho.auf")

    @property
    def wine_run(self):
        return os.path.join(self.folder, "wine-run.sh")


def say(message):
    print(f"zepho: {message}", file=sys.stderr, flush=True)


def cache_folder():
    """The user's own folder for what the command keeps: $XDG_CACHE_HOME/zepho, else ~/.cache/zepho."""
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "zepho")


def _may_write(folder):
    """Whether this user may write in `folder`, or make it in the nearest folder that exists."""
    while not os.path.exists(folder):
        parent = os.path.dirname(folder)
        if parent == folder:
            return False
        folder = parent
    return os.path.isdir(folder) and os.access(folder, os.W_OK | os.X_OK)


def logs_folder(root):
    """build/logs where this user may write it, else the user's cache folder's logs/."""
    build_logs = os.path.join(root, "build", "logs")
    return build_logs if _may_write(build_logs) else os.path.join(cache_folder(), "logs")


def user_prefix(folder, uid=None):
    """"" when the build's own Wine prefix serves this user (theirs, or theirs
    to make), else a prefix in the user's cache folder: Wine runs only in a
    prefix its user owns."""
    uid = os.geteuid() if uid is None else uid
    prefix = os.path.join(folder, "wineprefix")
    try:
        if os.stat(prefix).st_uid == uid:
            return ""
    except FileNotFoundError:
        if _may_write(folder):
            return ""
    return os.path.join(cache_folder(), f"wineprefix-{os.path.basename(folder)}")


def _run_step(root, name, command, env=None):
    """Runs a setting-up step with its output in the logs folder (NAME.log); Failure(1) naming it and its log."""
    logs = logs_folder(root)
    try:
        os.makedirs(logs, exist_ok=True)
    except OSError as e:
        raise Failure(EXIT_SETUP, f"cannot make the logs folder {logs}: {e.strerror} (set XDG_CACHE_HOME)") from None
    log = os.path.join(logs, f"{name}.log")
    with open(log, "wb") as out:
        status = subprocess.run(command, cwd=root, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                env=env).returncode
    if status != 0:
        raise Failure(EXIT_SETUP, f"{name} failed (exit status {status}); its output is in {log}")


def missing_programs(needs_build, needs_gnuplot):
    wanted = RUN_PROGRAMS + (BUILD_PROGRAMS if needs_build else ()) + (("gnuplot",) if needs_gnuplot else ())
    return [p for p in wanted if shutil.which(p) is None]


def ensure_tools(root, missing):
    """Installs what is missing with tools/setup.sh zepho (as root), saying so."""
    if not missing:
        return
    if os.geteuid() != 0:
        raise Failure(EXIT_SETUP, f"{', '.join(missing)} missing: run as root once: sh tools/setup.sh zepho")
    say(f"first use: installing what is missing ({', '.join(missing)}) with tools/setup.sh zepho")
    _run_step(root, "zepho-setup", ["sh", "tools/setup.sh", "zepho"])


def choose_build(root):
    """The build folder that runs here: $ZEPHO_BUILD_DIR when set (tests use
    their own build), else build/win32 where 32-bit programs run, else build/win64."""
    forced = os.environ.get("ZEPHO_BUILD_DIR")
    if forced:
        folder = os.path.abspath(forced)
        return Build(folder, f"zepho.auf of {folder} (set by ZEPHO_BUILD_DIR)", user_prefix(folder)), None
    probe = subprocess.run(["sh", os.path.join(root, "cmake", "runs-32bit.sh")], capture_output=True, text=True)
    if probe.returncode == 0:
        folder = os.path.join(root, "build", "win32")
        return Build(folder, "the 32-bit zepho.auf under 32-bit Wine", user_prefix(folder)), None
    why = probe.stdout.strip().removeprefix("no: ")
    folder = os.path.join(root, "build", "win64")
    return (Build(folder, "the 64-bit twin of zepho.auf under 64-bit Wine (the same code as a 64-bit DLL)",
                  user_prefix(folder)),
            why)


def built(build: Build):
    return all(os.path.isfile(p) for p in (build.host_exe, build.plugin, build.wine_run))


def ensure_build(root, build: Build):
    """Builds zepho.auf and zepho-host.exe when either is missing, and makes
    the build's Wine prefix (quick when it exists)."""
    name = os.path.basename(build.folder)
    if not built(build):
        if os.environ.get("ZEPHO_BUILD_DIR"):
            raise Failure(EXIT_SETUP, f"{build.folder} holds no built zepho-host.exe and zepho.auf")
        toolchain = "cmake/mingw-i686.toolchain.cmake" if name == "win32" else "cmake/mingw-x86_64.toolchain.cmake"
        say(f"first use: building zepho.auf and zepho-host.exe in build/{name} (a few minutes; "
            f"logs in {logs_folder(root)}/zepho-*-{name}.log)")
        _run_step(root, f"zepho-configure-{name}",
                  ["cmake", "-S", ".", "-B", build.folder, f"-DCMAKE_TOOLCHAIN_FILE={toolchain}"])
        _run_step(root, f"zepho-build-{name}", ["cmake", "--build", build.folder, "-j", str(os.cpu_count() or 2),
                                                "--target", "zepho", "zepho-host"])
    prefix = build.prefix or os.path.join(build.folder, "wineprefix")
    if not os.path.isdir(prefix):
        say(f"first use: making the Wine prefix {prefix} (a minute or two)")
        os.makedirs(os.path.dirname(prefix), exist_ok=True)
    _run_step(root, f"zepho-wine-prefix-{name}", ["sh", os.path.join(build.folder, "wine-prefix.sh"), "setup"],
              env=build.env)
