"""The trial before the work: the input's first frame encoded with its other
streams' first second, as the run will encode them. What FFmpeg cannot
write is refused before zepho-host runs, naming the stream it concerns, and
what the encoder or the container changes of its own accord is said."""

import os
import re
import subprocess

from . import chain, commands, probe
from .failure import EXIT_INPUT, EXIT_OUTPUT, EXIT_USAGE, Failure


def trial(o, info, fmt, enc, rate, plan, tmp):
    """Encodes the input's first frame with its other streams' first second,
    as the run will, before any work: what FFmpeg cannot write is refused
    now, naming the stream it concerns. Returns the notes for what the
    encoder and the container change of their own accord (the pixel format,
    the field order, colour tags), and OUT's video as the trial wrote it."""
    clip, path = os.path.join(tmp, "trial.y4m"), os.path.join(tmp, "trial")
    decoder = commands.decoder_command(o.input, fmt, rate)
    decoder[-1:] = ["-frames:v", "1", probe.ffmpeg_path(clip)]
    short_ffmpeg(decoder, "FFmpeg could not decode the input", EXIT_INPUT)
    command = commands.encoder_command(o.input, path, o.container, info, enc, rate, plan,
                                       source=commands.trial_source(clip), trial=True)
    said = short_ffmpeg(command, "", None)
    if said:
        m = re.search(r"stream #(\d+)", said)
        index = int(m[1]) if m else 0
        if 0 < index <= len(plan.kept):
            advice = "" if o.container == "matroska" else "write .mkv, which holds more kinds, or "
            raise Failure(EXIT_OUTPUT, f".{o.output.rsplit('.', 1)[-1]} cannot hold the input's "
                                       f"{plan.kept[index - 1].stream.describe()}: {advice}remove it from the input "
                                       f"first (FFmpeg says: {said})")
        if o.codec:
            raise Failure(EXIT_USAGE, f"--codec {o.codec} cannot encode this clip into {o.output!r}: {said}")
        raise Failure(EXIT_OUTPUT, f"FFmpeg could not write the output: {said}")
    try:
        made = probe.describe(path, "the trial encoding")
    except Failure:
        return [], None  # nothing to tell from: the check after the run judges alone
    notes = []
    if made.pix_fmt.replace("yuvj", "yuv") != enc.pix_fmt:  # "yuvj": the same, in full range
        notes.append(f"{enc.codec} stores it as {made.pix_fmt}")
    if info.field_order in ("tt", "bb", "tb", "bt") and made.field_order in ("", "progressive"):
        notes.append(f"its interlaced frames are encoded as progressive ones by {enc.codec}: "
                     f"the field order is lost")
    lost = {k: v for k, v in info.colour.items() if made.colour.get(k) != v}
    if lost:
        notes.append(f"{enc.codec} in .{o.output.rsplit('.', 1)[-1]} does not keep its colour tags "
                     + ", ".join(f"{k} {v}" for k, v in lost.items()))
    return notes, made


def short_ffmpeg(command, failure, code):
    """Runs a short FFmpeg; the telling line of its failure, or "" when it
    succeeded. With a `code`, a failure ends the run with it instead."""
    done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True, errors="replace")
    if done.returncode == 0:
        return ""
    lines = [l for l in done.stderr.splitlines() if l.strip()]
    telling = [l for l in lines if not l.startswith(chain.GENERIC)] or lines or ["no message"]
    said = next((l for l in telling if re.search(r"stream #\d+", l)), telling[-1]).split("] ", 1)[-1]
    if code is not None:
        raise Failure(code, f"{failure}: {said}")
    return said
