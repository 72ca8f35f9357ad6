"""Making ready what the command needs: FFmpeg and Wine (installed by
tools/setup.sh), the Windows build that runs here (the 32-bit zepho.auf
where the machine runs 32-bit programs, else its 64-bit twin), built on
first use, and its Wine prefix."""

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


def _run_step(root, name, command):
    """Runs a setting-up step with its output in build/logs/NAME.log; Failure(1) naming it and its log."""
    logs = os.path.join(root, "build", "logs")
    os.makedirs(logs, exist_ok=True)
    log = os.path.join(logs, f"{name}.log")
    with open(log, "wb") as out:
        status = subprocess.run(command, cwd=root, stdin=subprocess.DEVNULL, stdout=out, stderr=out).returncode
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
        return Build(folder, f"zepho.auf of {folder} (set by ZEPHO_BUILD_DIR)"), None
    probe = subprocess.run(["sh", os.path.join(root, "cmake", "runs-32bit.sh")], capture_output=True, text=True)
    if probe.returncode == 0:
        return Build(os.path.join(root, "build", "win32"), "the 32-bit zepho.auf under 32-bit Wine"), None
    why = probe.stdout.strip().removeprefix("no: ")
    return (Build(os.path.join(root, "build", "win64"),
                  "the 64-bit twin of zepho.auf under 64-bit Wine (the same code as a 64-bit DLL)"),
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
            f"logs in build/logs/zepho-*-{name}.log)")
        _run_step(root, f"zepho-configure-{name}",
                  ["cmake", "-S", ".", "-B", build.folder, f"-DCMAKE_TOOLCHAIN_FILE={toolchain}"])
        _run_step(root, f"zepho-build-{name}", ["cmake", "--build", build.folder, "-j", str(os.cpu_count() or 2),
                                                "--target", "zepho", "zepho-host"])
    prefix_ready = os.path.isdir(os.path.join(build.folder, "wineprefix"))
    if not prefix_ready:
        say(f"first use: making the Wine prefix of build/{name}")
    _run_step(root, f"zepho-wine-prefix-{name}", ["sh", os.path.join(build.folder, "wine-prefix.sh"), "setup"])
