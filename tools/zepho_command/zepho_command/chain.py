"""Running the chain decoder | zepho-host | encoder: every process in a
process group of its own, so that a signal to the command stops each of them
and everything Wine started for them; the exit status of each judged."""

import os
import signal
import subprocess
import time
from dataclasses import dataclass

from .failure import EXIT_INPUT, EXIT_OUTPUT, EXIT_PLUGIN, HOST_CODES, Failure
from .guard import tie_to_parent


@dataclass
class Stage:
    name: str      # "decoder", "host" or "encoder"
    process: subprocess.Popen
    log: str       # the file holding its stderr


# FFmpeg's closing lines that only say that something before them failed.
GENERIC = ("Conversion failed!", "Error initializing output stream", "Error while opening encoder")


def last_line(path):
    """The last telling line of a log (progress lines stripped, FFmpeg's
    generic closing lines passed over unless they are all there is), or ""."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = [l.strip().split("\r")[-1].strip() for l in f.read().splitlines()]
    except OSError:
        return ""
    lines = [l for l in lines if l]
    telling = [l for l in lines if not l.startswith(GENERIC)]
    return (telling or lines or [""])[-1]


def _broken_pipe(text):
    return "broken pipe" in text.lower() or "error writing" in text.lower() or "end of file" in text.lower()


def judge(statuses, messages):
    """The failure of a finished chain, or None when every stage succeeded.
    `statuses` and `messages` map "decoder", "host", "encoder" (absent when a
    stage did not run) to its exit status and its last line of stderr.

    One failure causes others down and up the pipe: a decoder that fails
    leaves the host a clip cut short (4), a host that fails closes the
    decoder's pipe and cuts the encoder's input. So: FFmpeg's decoder is
    blamed first unless it only lost its reader; then the host; then the
    encoder, unless the host only lost its reader (its output failed, 5)
    because the encoder had stopped."""
    dec, host, enc = (statuses.get(k) for k in ("decoder", "host", "encoder"))
    dec_msg, host_msg, enc_msg = (messages.get(k, "") for k in ("decoder", "host", "encoder"))
    if dec not in (None, 0) and not (host not in (None, 0) and (dec < 0 or _broken_pipe(dec_msg))):
        return Failure(EXIT_INPUT, f"FFmpeg could not decode the input: {dec_msg or f'exit status {dec}'}")
    if enc not in (None, 0) and host in (0, EXIT_OUTPUT):
        return Failure(EXIT_OUTPUT, f"FFmpeg could not write the output: {enc_msg or f'exit status {enc}'}")
    if host not in (None, 0):
        text = host_msg.removeprefix("zepho-host: ") or f"exit status {host}"
        if host in HOST_CODES:
            return Failure(host, f"zepho-host: {text}")
        return Failure(EXIT_PLUGIN, f"zepho-host ended abnormally (status {host}): {text}")
    return None


def start(name, command, log, cwd=None, env=None, **pipes):
    """A stage in a process group of its own, killed by the kernel should the command die."""
    with open(log, "wb") as err:
        try:
            process = subprocess.Popen(command, stderr=err, cwd=cwd, env=env, start_new_session=True,
                                       preexec_fn=tie_to_parent, **pipes)
        except OSError as e:
            raise Failure(1, f"{command[0]} could not be started: {e.strerror}") from None
    return Stage(name, process, log)


def stop_all(stages, grace=2.0):
    """Ends every stage still running and all its process group: TERM, then
    KILL after `grace` seconds."""
    running = [s for s in stages if s.process.poll() is None]
    for s in running:
        _signal_group(s.process, signal.SIGTERM)
    deadline = time.monotonic() + grace
    for s in running:
        try:
            s.process.wait(max(0.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            pass
    for s in stages:
        # The group may outlive its leader (Wine's processes): kill what is left.
        _signal_group(s.process, signal.SIGKILL)
        try:
            s.process.wait(5)
        except subprocess.TimeoutExpired:
            pass


def _signal_group(process, signum):
    try:
        os.killpg(process.pid, signum)
    except (ProcessLookupError, PermissionError):
        pass
