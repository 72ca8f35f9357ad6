"""The whole chain on a striped clip with audio: to .mp4, .mkv and .y4m, the
same frames and duration, the audio and subtitles bit for bit, aspect,
colour tags and title kept, the stripes reduced, the report, the saved gains
reused, a variable frame rate named, the progress bar on a terminal only."""

import os
import pty
import select
import subprocess

from e2e_support import (FIRST, LAST, TAGS, audio_hash, band_spread, check, ffmpeg, make_clip, probe, same_clip,
                         zepho)


def case_chain(root, build, work):
    folder = os.path.join(work, "a folder with 'quotes' and \"spaces\"")
    os.mkdir(folder)
    source = os.path.join(folder, "striped clip.mp4")
    make_clip(source)
    # Anamorphic, with colour tags and a title.
    plain, source = source, os.path.join(folder, "striped clip, tagged.mp4")
    ffmpeg("-i", plain, *TAGS, "-c:v", "libx264", "-crf", "16", "-c:a", "copy", source)
    out = os.path.join(folder, "fixed 'clip'.mp4")
    report = os.path.join(folder, "the report")
    gains = os.path.join(folder, "camera gains.bin")
    done = zepho(root, build, source, out, "--search", f"{FIRST},{LAST},5", "--report", report, "--save-gains", gains)
    print(done.stderr, end="")
    if not check(done.returncode == 0, f"the run ends with 0, not {done.returncode}"):
        return
    check("\r" not in done.stderr, "no progress bar when stderr is no terminal")
    check(any(l.startswith("zepho-host: ") and "confirmed" in l for l in done.stderr.splitlines()),
          "zepho-host's summary is passed on")
    same_clip(source, out, ".mp4")
    check(audio_hash(source) == audio_hash(out), "the audio stream is copied bit for bit")
    kept = "stream=sample_aspect_ratio,color_space,color_range,color_primaries,color_transfer,r_frame_rate:format_tags=title"
    check(probe(source, kept) == probe(out, kept), f"kept: {probe(source, kept)}, not {probe(out, kept)}")
    before, after = band_spread(source), band_spread(out)
    print(f"band spread {before:.2f} before, {after:.2f} after")
    check(after < before / 5, f"stripes reduced: band spread {before:.2f} before, {after:.2f} after")
    for name in ("gains.png", "columns.png", "still.png", "report.txt"):
        check(os.path.getsize(os.path.join(report, name)) > 0, f"the report has {name}")
    text = open(os.path.join(report, "report.txt"), encoding="utf-8").read()
    check(f"lines {FIRST} to {LAST}, 5 frame(s) from frame 0" in text, "report.txt names the range")
    check(os.path.getsize(gains) == 8192, "--save-gains keeps the 8192-byte block")
    check(not [n for n in os.listdir(folder) if n.endswith(".part")], "no .part file is left")

    # The saved gains on the same clip, to .mkv and to .y4m: the same correction, no search.
    mkv, y4m = os.path.join(folder, "again.mkv"), os.path.join(folder, "again.y4m")
    for target in (mkv, y4m):
        done = zepho(root, build, source, target, "--gains", gains)
        check(done.returncode == 0, f"--gains to {target[-4:]} ends with 0, not {done.returncode}: {done.stderr}")
        check("no search" in done.stderr, "--gains makes no search")
    same_clip(source, mkv, ".mkv")
    check(audio_hash(source) == audio_hash(mkv), "the audio stream is copied bit for bit into .mkv")
    check(band_spread(mkv) < before / 5, "the saved gains reduce the stripes of the .mkv")
    check(band_spread(y4m) < before / 5, "the saved gains reduce the stripes of the .y4m")
    check(probe(y4m, "stream=nb_read_frames") == probe(source, "stream=nb_read_frames"), ".y4m keeps every frame")

    # Subtitles go along too.
    srt, subtitled, subtitled_out = (os.path.join(folder, n) for n in ("subs.srt", "subtitled.mkv", "subtitled out.mkv"))
    with open(srt, "w") as f:
        f.write("1\n00:00:00,200 --> 00:00:01,000\nstripes\n\n2\n00:00:01,200 --> 00:00:01,800\ngone\n")
    ffmpeg("-i", source, "-i", srt, "-map", "0", "-map", "1", "-c", "copy", subtitled)
    done = zepho(root, build, subtitled, subtitled_out, "--gains", gains)
    check(done.returncode == 0 and "1 audio and 1 subtitle streams copied" in done.stderr, done.stderr)
    check(audio_hash(subtitled, "0:s") == audio_hash(subtitled_out, "0:s"), "the subtitles are copied bit for bit")

    # Variable frame rate: frames 10 to 19 of 50 left out, a gap of 0.4 s.
    vfr, vfr_out = os.path.join(folder, "gap.mkv"), os.path.join(folder, "gap fixed.mkv")
    ffmpeg("-i", source, "-vf", "select='not(between(n,10,19))'", "-fps_mode", "vfr", "-c:v", "libx264", "-c:a", "copy",
           vfr)
    done = zepho(root, build, vfr, vfr_out, "--gains", gains)
    check(done.returncode == 0 and "variable frame rate becomes a constant" in done.stderr,
          f"a variable frame rate is named with what changes: {done.stderr}")
    same_clip(vfr, vfr_out, "variable frame rate")

    # On a terminal: a progress bar with frames, frames per second and the time left.
    terminal_out = os.path.join(folder, "terminal.mp4")
    text = run_on_terminal([os.path.join(root, "zepho"), source, terminal_out, "--gains", gains],
                           dict(os.environ, ZEPHO_BUILD_DIR=build))
    check("\r[" in text and "/50 frames" in text and "fps" in text and "left" in text,
          f"a progress bar on a terminal: {text!r}")


def run_on_terminal(command, env):
    """The output of a command whose stdout and stderr are a terminal."""
    leader, follower = pty.openpty()
    p = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=follower, stderr=follower)
    os.close(follower)
    chunks = []
    while True:
        ready, _, _ = select.select([leader], [], [], 120)
        if not ready:
            break
        try:
            data = os.read(leader, 4096)
        except OSError:  # the terminal closed with the command
            break
        if not data:
            break
        chunks.append(data)
    p.wait(60)
    os.close(leader)
    return b"".join(chunks).decode(errors="replace")
