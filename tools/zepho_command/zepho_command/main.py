"""zepho IN OUT [options]: a video file through FFmpeg, zepho.auf under Wine
(through zepho-host) and FFmpeg again, with its other streams kept."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from fractions import Fraction

from . import chain, commands, encoding, environment, options, probe, progress, report, streams, trial, verify
from .failure import EXIT_INTERRUPTED, EXIT_OUTPUT, Failure, Interrupted
from .guard import Guard
from .paths import check_paths, out_of_space, partial_path

say = environment.say


class Run:
    """One run: the processes it starts and the files it writes, removed
    unless the run completes (by the watcher too, should the command be killed)."""

    def __init__(self):
        self.stages = []
        self.written = []  # partial outputs and report files, removed on failure
        self.tmp = None
        self.guard = Guard()

    def write(self, path):
        """Notes a file or folder this run makes, to be removed should the run fail."""
        self.written.append(path)
        self.guard.path(path)

    def release(self, path):
        """A written path that is no longer this run's to remove: the user's now, or renamed."""
        self.written.remove(path)
        self.guard.forget(path)

    def started(self, stage):
        self.stages.append(stage)
        self.guard.group(stage.process.pid)
        return stage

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
        self.guard.end()


def _raise_interrupted(signum, _frame):
    raise Interrupted(signum)


def run_chain(run, o, build, info, fmt, rate, enc, plan, out_part, on_terminal):
    """Starts decoder | host | encoder (or decoder | host > OUT.part for .y4m),
    shows progress on a terminal, waits for all; the failure judged from all."""
    tmp = run.tmp
    gains_in, gains_out = os.path.join(tmp, "gains-in.bin"), os.path.join(tmp, "gains.bin")
    if o.gains:
        shutil.copyfile(o.gains, gains_in)
    read_fd, write_fd = os.pipe()
    raw = o.container == "yuv4mpegpipe"
    decoder = commands.decoder_command(o.input, fmt, rate)
    if raw:
        decoder[1:1] = ["-nostats", "-progress", f"pipe:{write_fd}"]
    dec = run.started(chain.start("decoder", decoder, os.path.join(tmp, "decoder.log"), stdout=subprocess.PIPE,
                                  pass_fds=(write_fd,) if raw else ()))
    run.write(out_part)
    host_out = open(out_part, "wb") if raw else subprocess.PIPE
    host = run.started(chain.start("host", commands.host_command(build.wine_run, o.search, gains_in, gains_out,
                                                                 o.strength),
                                   os.path.join(tmp, "host.log"), cwd=os.path.dirname(build.host_exe),
                                   env=build.env, stdin=dec.process.stdout, stdout=host_out))
    dec.process.stdout.close()
    if not raw:
        encoder = commands.encoder_command(o.input, out_part, o.container, info, enc, rate, plan,
                                           progress_fd=write_fd)
        run.started(chain.start("encoder", encoder, os.path.join(tmp, "encoder.log"), stdin=host.process.stdout,
                                pass_fds=(write_fd,)))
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
        if failure.code == EXIT_OUTPUT and out_of_space(out_part):
            failure.message = f"no space left on the device holding {o.output!r} ({failure.message})"
        raise failure
    return done, time.monotonic() - started


def host_summary(tmp):
    """zepho-host's own summary lines, passed on as they are."""
    try:
        with open(os.path.join(tmp, "host.log"), encoding="utf-8", errors="replace") as f:
            return [l.rstrip() for l in f.read().replace("\r", "\n").splitlines() if l.startswith("zepho-host:")]
    except OSError:
        return []


def frames_seen(summary):
    """The frames zepho-host says it passed on ("zepho-host: N frames ..."), or 0."""
    for line in summary:
        m = re.match(r"zepho-host: (\d+) frames ", line)
        if m:
            return int(m[1])
    return 0


def rotate(run, o, out_part, rotation):
    """Gives OUT.part's video the input's display rotation, by a copy."""
    rotated = partial_path(o.output, ".rotated.part")
    run.write(rotated)
    stage = run.started(chain.start("rotation", commands.rotation_command(out_part, rotated, o.container, rotation),
                                    os.path.join(run.tmp, "rotation.log")))
    if stage.process.wait() != 0:
        raise Failure(EXIT_OUTPUT, f"FFmpeg could not write the output's rotation: {chain.last_line(stage.log)}")
    os.replace(rotated, out_part)
    run.release(rotated)


@dataclass
class Job:
    """What a run does with the input, decided before any work."""
    info: probe.VideoInfo
    fmt: probe.ClipFormat
    rate: Fraction                       # OUT's frame rate
    enc: encoding.Encoding | None        # None for the raw clip
    plan: streams.StreamPlan
    notes: list                          # what changes, said before the work
    keeps_rotation: bool


def prepare(o):
    """The Job for the input; Failure for what is refused up front."""
    info, fmt, vfr = probe.probe_input(o.input)
    info.colour = probe.colour_tags(info.colour, fmt)
    raw = o.container == "yuv4mpegpipe"
    notes = list(fmt.notes) + options.range_notes(o, info.height)
    enc = None if raw else encoding.default_encoding(o.container, fmt, o.crf, o.codec, (info.width, info.height))
    plan = streams.plan(info.streams, info.index, o.container, info.chapters, info.file_start,
                        1 / float(info.average_rate or info.rate or 25))
    notes += (enc.notes if enc else []) + plan.notes
    rate = info.rate
    if vfr:
        rate = info.average_rate
        notes.append(f"its variable frame rate becomes a constant {float(rate):.3f} frames/s: every frame is kept "
                     f"and the duration stays, but frames are evenly spaced")
    keeps_rotation = o.container in ("mp4", "mov")
    if info.rotation and not keeps_rotation:
        notes.append(f"its display rotation ({info.rotation}°) is left out: .{o.output.rsplit('.', 1)[-1]} "
                     f"holds none (the frames are as stored)")
    return Job(info, fmt, rate, enc, plan, notes, keeps_rotation)


def execute(o, root, run, on_terminal):
    check_paths(o)
    build, why = environment.choose_build(root)
    missing = environment.missing_programs(not environment.built(build), bool(o.report))
    if missing:
        environment.ensure_tools(root, missing)
        build, why = environment.choose_build(root)  # 32-bit Wine may have come with them
    encoding.check_codec(o.codec)
    job = prepare(o)
    info = job.info
    environment.ensure_build(root, build)
    say(f"using {build.label}" + (f"; {why}" if why else ""))

    run.tmp = tempfile.mkdtemp(prefix="zepho-")
    run.guard.path(run.tmp)
    made = None
    if job.enc:
        more, made = trial.trial(o, info, job.fmt, job.enc, job.rate, job.plan, run.tmp)
        job.notes += more
    for note in job.notes:
        say(f"note: {note}")

    out_part = partial_path(o.output)
    frames, seconds = run_chain(run, o, build, info, job.fmt, job.rate, job.enc, job.plan, out_part, on_terminal)
    summary = host_summary(run.tmp)
    if info.rotation and job.keeps_rotation:
        rotate(run, o, out_part, info.rotation)
    verify.check(out_part, info, verify.Expected(
        o.container, job.plan, made.colour if made else info.colour, field_order=made.field_order if made else None,
        keeps_rotation=job.keeps_rotation, frames_decoded=frames_seen(summary)))
    commit(run, o, info, summary, out_part)
    for line in summary:
        print(line, file=sys.stderr)
    say(f"wrote {o.output}: {frames} frames {info.width}x{info.height}, {described(o, job, made)}; "
        f"{seconds:.1f} s, {frames / seconds if seconds else 0:.1f} frames/s")


def commit(run, o, info, summary, out_part):
    """Writes the report and the saved gains, then gives every output its own name."""
    gains = os.path.join(run.tmp, "gains.bin" if o.search else "gains-in.bin")
    if o.report:
        report.write(o, info, summary, gains, out_part, run.write)
    saved = None
    if o.save_gains:
        saved = partial_path(o.save_gains)
        run.write(saved)
        shutil.copyfile(gains, saved)
    os.replace(out_part, o.output)
    run.release(out_part)
    if saved:
        os.replace(saved, o.save_gains)
        run.release(saved)
    for path in list(run.written):
        run.release(path)  # the report's files


def described(o, job, made):
    """OUT's video and streams, for the closing line."""
    enc = job.enc
    if enc is None:
        return "raw video"
    quality = " lossless" if enc.codec == "ffv1" else f" CRF {o.crf if o.crf is not None else encoding.DEFAULT_CRF}"
    kinds = [k.stream.kind for k in job.plan.kept]
    return (f"{enc.codec} {made.pix_fmt if made else enc.pix_fmt}{quality}; "
            f"{kinds.count('audio')} audio and {kinds.count('subtitle')} subtitle streams copied")


def main(argv, root):
    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, _raise_interrupted)
    run = None
    try:
        o = options.parse(argv)
        if o.help:
            print(options.USAGE, end="")
            return 0
        run = Run()
        execute(o, root, run, on_terminal=sys.stderr.isatty())
        run.clean_up(keep_outputs=True)
        return 0
    except Failure as f:
        _stop(run)
        print(f"\nzepho: {f.message}" if sys.stderr.isatty() and run and run.stages else f"zepho: {f.message}",
              file=sys.stderr)
        return f.code
    except OSError as e:
        _stop(run)
        print(f"zepho: {e.filename or 'a file'}: {e.strerror}", file=sys.stderr)
        return EXIT_OUTPUT
    except Interrupted as i:
        _stop(run)
        name = signal.Signals(i.signum).name
        print(f"{chr(10) if sys.stderr.isatty() else ''}zepho: interrupted ({name}): every process it started "
              f"is stopped and what it wrote is removed", file=sys.stderr)
        return EXIT_INTERRUPTED


def _stop(run):
    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, signal.SIG_IGN)
    if run:
        run.clean_up(keep_outputs=False)
