"""--report DIR: gains.png (the gains by column), columns.png (the column
means of the searched lines before and after), still.png (a frame before and
after, side by side) and report.txt (the range, the host's summary with its
confidence, and the figures)."""

import array
import math
import os
import subprocess
import sys

from .failure import EXIT_OUTPUT, Failure
from .probe import ffmpeg_path

# Where zepho-host says in keys and values how it got the gains:
# "zepho-host: result source=search first=F last=L frames=N start=S", or
# source=motion / picture (learnt from the clip), gains (loaded), table.
_RESULT = "zepho-host: result "
_LEARNT = {"motion": "the gains learnt from the motion of the picture",
           "picture": "the narrow stripes learnt from the picture"}


def host_result(summary_lines):
    """The keys and values of zepho-host's result line, or {}."""
    for line in summary_lines:
        if line.startswith(_RESULT):
            return dict(pair.split("=", 1) for pair in line[len(_RESULT):].split() if "=" in pair)
    return {}


def searched_range(summary_lines, explicit, height, searched=True):
    """(first, last, frames, start, how): the lines and frames the search
    measured, from zepho-host's result line, else the range given by hand,
    else the lines the plug-in's dialog offers first (gains learnt or
    loaded), as the result line gives them, on frame 0; the whole frame
    where the summary says none of it."""
    result = host_result(summary_lines)
    if result.get("source") == "search" and all(k in result for k in ("first", "last", "frames", "start")):
        first, last = sorted((int(result["first"]), int(result["last"])))
        return first, last, int(result["frames"]), int(result["start"]), "searched"
    if explicit and result.get("source") not in _LEARNT:
        first, last, frames, start = explicit
        first, last = sorted((first, last))
        return first, last, frames, start, "searched"
    if "dialog" not in result:
        return 0, height - 1, 1, 0, "the host's summary does not say which lines it took: the whole frame 0"
    first, last = sorted(int(v) for v in result["dialog"].split(",")[:2])
    if result.get("source") in _LEARNT:
        return first, last, 1, 0, f"no search ({_LEARNT[result['source']]}): the dialog's first lines on frame 0"
    if searched:
        return first, last, 1, 0, "the host's summary does not say which range it chose: the dialog's first lines on frame 0"
    return first, last, 1, 0, "no search (gains loaded): the dialog's first lines on frame 0"


def clamp_range(first, last, frames, start, height, total):
    first = max(0, min(first, height - 1))
    last = max(first, min(last, height - 1))
    start = max(0, start if not total else min(start, total - 1))
    frames = max(1, frames if not total else min(frames, total - start))
    return first, last, frames, start


def read_gains(path, width):
    """The first `width` gains of an 8192-byte block, as factors (16384 is 1.0)."""
    block = array.array("h")
    with open(path, "rb") as f:
        block.frombytes(f.read(8192))
    if sys.byteorder == "big":
        block.byteswap()
    return [g / 16384 for g in block[:width]]


def column_means(samples, width):
    """Mean of every column of rows of `width` samples (any number of rows and frames)."""
    rows = len(samples) // width
    return [sum(samples[x::width]) / rows for x in range(width)] if rows else [0.0] * width


def unevenness(means):
    """(spread, rms) of column means in percent of their average: the largest
    minus the smallest, and the rms deviation from the average."""
    average = sum(means) / len(means)
    if average <= 0:
        return 0.0, 0.0
    spread = (max(means) - min(means)) / average
    rms = math.sqrt(sum((m - average) ** 2 for m in means) / len(means)) / average
    return 100 * spread, 100 * rms


def _ffmpeg(command, what):
    done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True)
    if done.returncode != 0:
        last = (done.stderr.decode(errors="replace").strip().splitlines() or ["no message"])[-1]
        raise Failure(EXIT_OUTPUT, f"FFmpeg could not make the report's {what}: {last}")
    return done.stdout


def luma_means(path, container, width, first, last, frames, start):
    """Column means of lines first..last over frames start..start+frames-1, in 16-bit levels."""
    fmt = ["-f", container] if container else []
    raw = _ffmpeg(["ffmpeg", "-nostdin", "-v", "error", "-noautorotate", *fmt, "-i", ffmpeg_path(path), "-map", "0:V:0",
                   "-vf", f"trim=start_frame={start}:end_frame={start + frames},"
                          f"crop={width}:{last - first + 1}:0:{first},format=gray16le",
                   "-fps_mode", "passthrough", "-f", "rawvideo", "pipe:1"], "column means")
    samples = array.array("H")
    samples.frombytes(raw[:len(raw) // 2 * 2])
    if sys.byteorder == "big":
        samples.byteswap()
    return column_means(samples, width)


def _plot(out, title, ylabel, series):
    """A gnuplot PNG of one or two lines; `series` is [(title, values)]."""
    data = out + ".dat"
    with open(data, "w") as f:
        for x in range(len(series[0][1])):
            f.write(f"{x} " + " ".join(f"{values[x]:.6f}" for _, values in series) + "\n")
    plots = ", ".join(f"'{data}' using 1:{i + 2} with lines lw {1 + i} title '{name}'"
                      for i, (name, _) in enumerate(series))
    script = (f"set terminal png size 1000,420\nset output '{out}'\nset title '{title}'\nset xlabel 'column'\n"
              f"set ylabel '{ylabel}'\nset xrange [0:{len(series[0][1]) - 1}]\nplot {plots}\n")
    try:
        done = subprocess.run(["gnuplot"], input=script.encode(), capture_output=True)
    finally:
        os.remove(data)
    if done.returncode != 0:
        raise Failure(EXIT_OUTPUT, f"gnuplot could not draw {out}: "
                                   f"{(done.stderr.decode(errors='replace').strip().splitlines() or ['?'])[-1]}")


def write(o, info, summary, gains_path, out_part, written):
    """Writes the report into o.report (made when missing); every file it
    writes is given to `written` first, so that a failed run removes them."""
    folder = o.report
    if not os.path.isdir(folder):
        os.makedirs(folder)
        written(folder)
    files = {name: os.path.join(folder, name) for name in ("gains.png", "columns.png", "still.png", "report.txt")}
    for path in files.values():
        written(path)
    # gnuplot reads its names from a script: the report works in the folder
    # under plain names, whatever the folder is called.
    local = {name: name for name in files}
    height = info.height
    first, last, frames, start, how = searched_range(summary, o.explicit_range(), height, searched=bool(o.search))
    first, last, frames, start = clamp_range(first, last, frames, start, height, info.frames)
    out_container = None if o.container == "yuv4mpegpipe" else o.container

    gains = read_gains(gains_path, info.width)
    before = luma_means(o.input, None, info.width, first, last, frames, start)
    after = luma_means(out_part, out_container, info.width, first, last, frames, start)
    here = os.getcwd()
    os.chdir(folder)
    try:
        _plot(local["gains.png"], "Measured gain of every column", "gain", [("gain", gains)])
        _plot(local["columns.png"], f"Column means of lines {first}-{last}, frames {start}-{start + frames - 1}",
              "mean luminance (16-bit levels)", [("before", before), ("after", after)])
    finally:
        os.chdir(here)
    _ffmpeg(["ffmpeg", "-nostdin", "-v", "error", "-y", "-noautorotate", "-i", ffmpeg_path(o.input), "-noautorotate",
             *(["-f", out_container] if out_container else []), "-i", ffmpeg_path(out_part), "-filter_complex",
             f"[0:V:0]trim=start_frame={start}:end_frame={start + 1},format=yuv444p[a];"
             f"[1:V:0]trim=start_frame={start}:end_frame={start + 1},format=yuv444p[b];[a][b]hstack",
             "-frames:v", "1", "-update", "1", "-f", "image2", "-c:v", "png", ffmpeg_path(files["still.png"])],
            "still picture")

    spread_before, rms_before = unevenness(before)
    spread_after, rms_after = unevenness(after)
    lo, hi = min(gains), max(gains)
    rms_gain = math.sqrt(sum((g - 1) ** 2 for g in gains) / len(gains))
    lines = [
        f"input: {o.input}",
        f"output: {o.output}",
        f"search: {o.search or 'none, gains loaded from ' + o.gains}",
        f"range: lines {first} to {last}, {frames} frame(s) from frame {start} ({how})",
        "",
        "zepho-host's summary (the chosen range and its confidence):",
        *("  " + line for line in summary),
        "",
        f"gains of columns 0 to {info.width - 1}: {lo:.4f} to {hi:.4f}, rms deviation from 1.0 {100 * rms_gain:.2f} %",
        f"column means of the range, in percent of their average: spread {spread_before:.2f} before, "
        f"{spread_after:.2f} after; rms {rms_before:.3f} before, {rms_after:.3f} after",
        "",
        "gains.png: the gain of every column; columns.png: the column means of the range before and after;",
        f"still.png: frame {start} before (left) and after (right).",
    ]
    with open(files["report.txt"], "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
