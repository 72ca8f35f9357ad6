"""zepho IN OUT [options]: a video file through FFmpeg, zepho.auf under Wine
(through zepho-host) and FFmpeg again, with its other streams kept."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from . import chain, commands, environment, options, probe, progress, report
from .failure import EXIT_INPUT, EXIT_INTERRUPTED, EXIT_OUTPUT, EXIT_USAGE, Failure, Interrupted

say = environment.say


def same_file(a, b):
    """True when the paths name one file: the same path once resolved, or the same inode."""
    if os.path.realpath(a) == os.path.realpath(b):
        return True
    try:
        return os.path.samefile(a, b)
    except OSError:
        return False


def check_paths(o):
    if not os.path.isfile(o.input):
        why = "no such file" if not os.path.exists(o.input) else "not a file"
        raise Failure(EXIT_INPUT, f"cannot read the input {o.input!r}: {why}")
    if not os.access(o.input, os.R_OK):
        raise Failure(EXIT_INPUT, f"cannot read the input {o.input!r}: permission denied")
    for out in (o.output, o.output + ".part"):
        if same_file(o.input, out):
            raise Failure(EXIT_USAGE, f"OUT would overwrite the input {o.input!r}: give another name")
    folder = os.path.dirname(os.path.abspath(o.output))
    if not os.path.isdir(folder):
        raise Failure(EXIT_OUTPUT, f"cannot write {o.output!r}: its folder {folder!r} does not exist")
    if o.gains and not os.path.isfile(o.gains):
        raise Failure(EXIT_INPUT, f"cannot read the gain block {o.gains!r}: no such file")


class Run:
    """One run: the files it writes, removed unless the run completes."""

    def __init__(self):
        self.stages = []
        self.written = []  # partial outputs and report files, removed on failure
        self.tmp = None

    def clean_up(self, keep_outputs):
        chain.stop_all(self.stages)
        if not keep_outputs:
            for path in reversed(self.written):
                try:
                    if os.path.isdir(path):
                        os.rmdir(path)  # only a report folder this run made, once emptied
                    else:
                        os.remove(path)
                except OSError:
                    pass
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)


def _raise_interrupted(signum, _frame):
    raise Interrupted(signum)


def run_chain(run, o, build, info, fmt, rate, encoding, out_part, on_terminal):
    """Starts decoder | host | encoder (or decoder | host > OUT.part for .y4m),
    shows progress on a terminal, waits for all; the failure judged from all."""
    tmp = run.tmp
    gains_in, gains_out = os.path.join(tmp, "gains-in.bin"), os.path.join(tmp, "gains.bin")
    if o.gains:
        shutil.copyfile(o.gains, gains_in)
    read_fd, write_fd = os.pipe()
    raw = o.container == "yuv4mpegpipe"
    decoder = commands.decoder_command(o.input, fmt)
    if raw:
        decoder[1:1] = ["-nostats", "-progress", f"pipe:{write_fd}"]
    dec = chain.start("decoder", decoder, os.path.join(tmp, "decoder.log"), stdout=subprocess.PIPE,
                      pass_fds=(write_fd,) if raw else ())
    run.stages.append(dec)
    host_out = open(out_part, "wb") if raw else subprocess.PIPE
    run.written.append(out_part)
    host = chain.start("host", commands.host_command(build.wine_run, o.search, gains_in, gains_out, o.strength),
                       os.path.join(tmp, "host.log"), cwd=os.path.dirname(build.host_exe),
                       stdin=dec.process.stdout, stdout=host_out)
    run.stages.append(host)
    dec.process.stdout.close()
    if not raw:
        encoder = commands.encoder_command(o.input, out_part, o.container, info, encoding, rate, write_fd)
        enc = chain.start("encoder", encoder, os.path.join(tmp, "encoder.log"), stdin=host.process.stdout,
                          pass_fds=(write_fd,))
        run.stages.append(enc)
        host.process.stdout.close()
    else:
        host_out.close()
    os.close(write_fd)

    started = time.monotonic()
    shown = 0.0
    done = 0
    with os.fdopen(read_fd, "r", errors="replace") as feed:
        block = []
        for line in feed:
            block.append(line)
            if not line.startswith("progress="):
                continue
            frame, _ = progress.parse_progress(block)
            block = []
            done = frame if frame is not None else done
            now = time.monotonic()
            if on_terminal and now - shown >= 0.25:
                print("\r" + progress.bar(done, info.frames, now - started) + " ", end="", file=sys.stderr, flush=True)
                shown = now
    statuses = {s.name: s.process.wait() for s in run.stages}
    if on_terminal and shown:
        print("\r" + progress.bar(done, info.frames, time.monotonic() - started) + " ", file=sys.stderr, flush=True)
    messages = {s.name: chain.last_line(s.log) for s in run.stages}
    failure = chain.judge(statuses, messages)
    if failure:
        raise failure
    return done, time.monotonic() - started


def host_summary(tmp):
    """zepho-host's own summary lines, passed on as they are."""
    try:
        with open(os.path.join(tmp, "host.log"), encoding="utf-8", errors="replace") as f:
            return [l.rstrip() for l in f.read().replace("\r", "\n").splitlines() if l.startswith("zepho-host:")]
    except OSError:
        return []


def execute(o, root, run, on_terminal):
    check_paths(o)
    build, why = environment.choose_build(root)
    missing = environment.missing_programs(not environment.built(build), bool(o.report))
    if missing:
        environment.ensure_tools(root, missing)
        build, why = environment.choose_build(root)  # 32-bit Wine may have come with them
    environment.ensure_build(root, build)
    say(f"using {build.label}" + (f"; {why}" if why else ""))
    info, fmt, vfr = probe.probe_input(o.input)
    info.colour = probe.colour_tags(info.colour, fmt)
    encoding = None if o.container == "yuv4mpegpipe" else commands.default_encoding(o.container, fmt, o.crf, o.codec)
    notes = list(fmt.notes) + (encoding.notes if encoding else [])
    rate = info.rate
    if vfr:
        rate = info.average_rate
        notes.append(f"its variable frame rate becomes a constant {float(rate):.3f} frames/s: every frame is kept "
                     f"and the duration stays, but frames are evenly spaced")
    if o.container == "yuv4mpegpipe" and (info.audio or info.subtitles):
        notes.append(f"a .y4m file holds the video only: {info.audio} audio and {info.subtitles} subtitle "
                     f"streams are left out")
    for note in notes:
        say(f"note: {note}")

    run.tmp = tempfile.mkdtemp(prefix="zepho-")
    out_part = o.output + ".part"
    frames, seconds = run_chain(run, o, build, info, fmt, rate, encoding, out_part, on_terminal)
    summary = host_summary(run.tmp)

    gains = os.path.join(run.tmp, "gains.bin" if o.search else "gains-in.bin")
    if o.report:
        report.write(o, info, summary, gains, out_part, run.written)
    saved = None
    if o.save_gains:
        saved = o.save_gains + ".part"
        run.written.append(saved)
        shutil.copyfile(gains, saved)
    os.replace(out_part, o.output)
    run.written.remove(out_part)
    if saved:
        os.replace(saved, o.save_gains)
    for line in summary:
        print(line, file=sys.stderr)
    video = "raw video" if encoding is None else f"{encoding.codec} {encoding.pix_fmt}" + \
        (f" CRF {o.crf if o.crf is not None else commands.DEFAULT_CRF}" if encoding.codec != "ffv1" else " lossless")
    copied = "" if encoding is None else f"; {info.audio} audio and {info.subtitles} subtitle streams copied"
    say(f"wrote {o.output}: {frames} frames {info.width}x{info.height}, {video}{copied}; "
        f"{seconds:.1f} s, {frames / seconds if seconds else 0:.1f} frames/s")


def main(argv, root):
    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, _raise_interrupted)
    run = Run()
    try:
        o = options.parse(argv)
        if o.help:
            print(options.USAGE, end="")
            return 0
        execute(o, root, run, on_terminal=sys.stderr.isatty())
        run.clean_up(keep_outputs=True)
        return 0
    except Failure as f:
        _ignore_signals()
        run.clean_up(keep_outputs=False)
        print(f"\nzepho: {f.message}" if sys.stderr.isatty() and run.stages else f"zepho: {f.message}",
              file=sys.stderr)
        return f.code
    except OSError as e:
        _ignore_signals()
        run.clean_up(keep_outputs=False)
        print(f"zepho: {e.filename or 'a file'}: {e.strerror}", file=sys.stderr)
        return EXIT_OUTPUT
    except Interrupted as i:
        _ignore_signals()
        run.clean_up(keep_outputs=False)
        name = signal.Signals(i.signum).name
        print(f"{chr(10) if sys.stderr.isatty() else ''}zepho: interrupted ({name}): every process it started "
              f"is stopped and what it wrote is removed", file=sys.stderr)
        return EXIT_INTERRUPTED


def _ignore_signals():
    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, signal.SIG_IGN)
