"""./zepho end to end, on short clips made with FFmpeg: a striped picture with
a flat grey band below it and an audio track.

  python3 e2e.py CASE ROOT BUILD
    chain           a file through the whole chain to .mp4, .mkv and .y4m: frames, duration,
                    the audio bit for bit, stripes reduced, the report, the saved gains reused,
                    names with spaces and quotes, the progress bar on a terminal only
    errors          every refusal and fault: its exit code, one line, no output left
    interrupt       Ctrl-C in mid-run: every process stopped, nothing left behind
    default_search  the default, --search auto: the host chooses the range itself

Runs ./zepho of ROOT with the Windows build BUILD (ZEPHO_BUILD_DIR). Exit 77
(skipped) where FFmpeg is missing."""

import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT, BAND = 320, 240, 40
PATTERN = "1+0.06*sin(0.7*X)+0.04*cos(0.13*X)"  # the stripes: a gain per column
FIRST, LAST = HEIGHT - BAND + 4, HEIGHT - 5       # the band's inner lines


class Check:
    def __init__(self):
        self.failures = 0

    def __call__(self, condition, what):
        if not condition:
            self.failures += 1
            print(f"FAILED: {what}", flush=True)
        return condition


check = Check()


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *args], check=True)


TAGS = ("-vf", "setsar=4/3", "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709",
        "-color_range", "tv", "-metadata", "title=a striped clip")


def make_clip(path, seconds=2, audio="aac", extra=(), pan=False):
    """testsrc2 above a grey band, the pattern on the luminance, 25 frames/s, a sine tone; with
    `pan`, the picture moves 3 pixels a frame sideways (a picture twice as wide, cropped)."""
    source_width, crop = (2 * WIDTH, f"crop={WIDTH}:{HEIGHT - BAND}:'n*3':0,") if pan else (WIDTH, "")
    ffmpeg("-f", "lavfi", "-i", f"testsrc2=size={source_width}x{HEIGHT - BAND}:rate=25:duration={seconds}",
           "-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}", *extra,
           "-vf", f"{crop}pad={WIDTH}:{HEIGHT}:0:0:color=0x707070,geq=lum='clip(lum(X,Y)*({PATTERN}),0,255)'"
                  f":cb='cb(X,Y)':cr='cr(X,Y)',format=yuv420p",
           "-c:v", "libx264", "-crf", "16", "-c:a", audio, "-shortest", path)


def probe(path, entries):
    """ffprobe's key=value lines of the video stream and the container."""
    done = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "V:0", "-show_entries", entries,
                           "-of",
                           "default=nw=1", path], capture_output=True, text=True, check=True)
    return done.stdout.split()


def audio_hash(path, streams="0:a"):
    done = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", streams, "-c", "copy", "-f", "streamhash",
                           "-hash", "sha256", "-"], capture_output=True, text=True, check=True)
    return done.stdout.strip()


def band_spread(path):
    """Largest minus smallest column mean of the band's inner lines, first 5 frames, in 8-bit levels."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf",
                          f"trim=end_frame=5,crop={WIDTH}:{LAST - FIRST + 1}:0:{FIRST},format=gray",
                          "-f", "rawvideo", "-"], capture_output=True, check=True).stdout
    rows = len(raw) // WIDTH
    means = [sum(raw[x::WIDTH]) / rows for x in range(WIDTH)]
    return max(means) - min(means)


def zepho(root, build, *args, tmp=None, **popen):
    env = dict(os.environ, ZEPHO_BUILD_DIR=build)
    if tmp:
        env["TMPDIR"] = tmp
    return subprocess.run([os.path.join(root, "zepho"), *args], env=env, capture_output=True, text=True, **popen)


def same_clip(source, out, what):
    """The video frame count and the duration of `out` are those of `source`."""
    s = probe(source, "stream=nb_read_frames:format=duration")
    o = probe(out, "stream=nb_read_frames:format=duration")
    frames = lambda p: [x for x in p if x.startswith("nb_read_frames")]  # noqa: E731
    check(frames(s) == frames(o), f"{what}: frames {frames(s)} before, {frames(o)} after")
    dur = lambda p: float(next(x for x in p if x.startswith("duration=")).split("=")[1])  # noqa: E731
    check(abs(dur(s) - dur(o)) < 0.05, f"{what}: duration {dur(s)} before, {dur(o)} after")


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


def case_errors(root, build, work):
    source = os.path.join(work, "clip.mp4")
    make_clip(source)
    pcm = os.path.join(work, "pcm.mov")
    make_clip(pcm, audio="pcm_s16le")
    audio_only = os.path.join(work, "tone.m4a")
    ffmpeg("-f", "lavfi", "-i", "sine=duration=1", audio_only)
    text = os.path.join(work, "notes.mp4")
    with open(text, "w") as f:
        f.write("not a video\n")
    cut = os.path.join(work, "cut.mkv")
    ffmpeg("-i", source, "-c", "copy", cut)
    with open(cut, "r+b") as f:  # the clusters' middle overwritten: frames that do not decode
        size = os.path.getsize(cut)
        f.seek(size // 3)
        f.write(os.urandom(size // 3))
    short_gains = os.path.join(work, "short.bin")
    with open(short_gains, "wb") as f:
        f.write(b"\0" * 100)
    os.mkdir(os.path.join(work, "readonly"))
    os.chmod(os.path.join(work, "readonly"), 0o555)
    link = os.path.join(work, "link.mp4")
    os.symlink(source, link)
    out = os.path.join(work, "out.mp4")

    # arguments, exit code, a phrase of the last line, the output checked for absence
    cases = [
        ([source], 2, "give an input and an output", out),
        ([source, out, "--strength", "300"], 2, "between 0 and 256", out),
        ([source, os.path.join(work, "out.avi")], 2, "must end in", os.path.join(work, "out.avi")),
        ([source, source], 2, "would overwrite the input", None),
        ([source, link], 2, "would overwrite the input", None),
        ([os.path.join(work, "missing.mp4"), out], 4, "no such file", out),
        ([text, out], 4, "ffprobe (FFmpeg) could not read the input", out),
        ([audio_only, out], 4, "no video stream", out),
        ([source, out, "--gains", short_gains], 4, "zepho-host:", out),
        ([source, out, "--search", f"{FIRST},{LAST},5@400"], 6, "zepho-host:", out),
        ([pcm, out, "--search", f"{FIRST},{LAST},1"], 5, "FFmpeg could not write the output", out),
        ([source, os.path.join(work, "no folder", "out.mp4")], 5, "does not exist", None),
        ([cut, out, "--search", f"{FIRST},{LAST},1"], 4, "", out),
    ]
    if os.geteuid() != 0:  # root writes anywhere
        cases.append(([source, os.path.join(work, "readonly", "out.mp4")], 5, "",
                      os.path.join(work, "readonly", "out.mp4")))
    for args, code, phrase, output in cases:
        done = zepho(root, build, *args)
        lines = done.stderr.strip().splitlines()
        what = " ".join(os.path.basename(a) for a in args)
        print(f"{what}: {done.returncode}: {lines[-1] if lines else ''}")
        check(done.returncode == code, f"{what}: exit code {code}, not {done.returncode}: {done.stderr}")
        check(bool(lines) and lines[-1].startswith("zepho: ") and phrase in lines[-1],
              f"{what}: one last line holding {phrase!r}: {done.stderr!r}")
        if output:
            check(not os.path.exists(output) and not os.path.exists(output + ".part"),
                  f"{what}: no {os.path.basename(output)} and no .part left")
    check(os.path.getsize(source) > 0 and probe(source, "stream=nb_read_frames")[0] == "nb_read_frames=50",
          "the input is as it was")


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
    tmp = os.path.join(work, "tmp")
    os.mkdir(tmp)
    out = os.path.join(work, "out.mp4")
    p = subprocess.Popen([os.path.join(root, "zepho"), source, out, "--search", f"{FIRST},{LAST},2"],
                         env=dict(os.environ, ZEPHO_BUILD_DIR=build, TMPDIR=tmp), stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True, start_new_session=True)
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and p.poll() is None:
        if os.path.exists(out + ".part") and os.path.getsize(out + ".part") > 0 and len(processes_in(work)) >= 4:
            break
        time.sleep(0.1)
    running = processes_in(work)
    check(p.poll() is None and len(running) >= 4, f"the chain is running with OUT.part written: {running}")
    os.killpg(p.pid, signal.SIGINT)  # as Ctrl-C on a terminal: to the command's process group
    _, err = p.communicate(timeout=60)
    print(err, end="")
    check(p.returncode == 130, f"interrupted: exit code 130, not {p.returncode}")
    check("interrupted" in err.strip().splitlines()[-1], "one line says it was interrupted")
    time.sleep(0.5)
    check(not processes_in(work), f"no process is left of the chain: {processes_in(work)}")
    check(not os.path.exists(out) and not os.path.exists(out + ".part"), "no OUT and no OUT.part left")
    left = [n for n in os.listdir(tmp) if n.startswith("zepho-")]
    check(not left, f"its temporary folder is removed: {left}")


def case_default_search(root, build, work):
    # A picture that hardly moves cannot be told from stripes: refused, and nothing written.
    still = os.path.join(work, "still.mp4")
    make_clip(still, seconds=2)
    refused = os.path.join(work, "refused.mp4")
    done = zepho(root, build, still, refused)
    check(done.returncode == 6, f"--search auto on a still picture ends with 6, not {done.returncode}")
    check(not os.path.exists(refused) and not os.path.exists(refused + ".part"), "a refusal writes no output")

    # The picture panning above the band: the host finds the band.
    source = os.path.join(work, "striped.mp4")
    make_clip(source, seconds=4, pan=True)
    out = os.path.join(work, "fixed.mp4")
    report = os.path.join(work, "report")
    done = zepho(root, build, source, out, "--report", report)
    print(done.stderr, end="")
    if not check(done.returncode == 0, f"--search auto ends with 0, not {done.returncode}"):
        return
    same_clip(source, out, "--search auto")
    check(audio_hash(source) == audio_hash(out), "the audio stream is copied bit for bit")
    before, after = band_spread(source), band_spread(out)
    print(f"band spread {before:.2f} before, {after:.2f} after")
    check(after < before / 3, f"the host's own range reduces the stripes: {before:.2f} before, {after:.2f} after")
    check(os.path.getsize(os.path.join(report, "columns.png")) > 0, "the report is written")


def main():
    case, root, build = sys.argv[1:4]
    if shutil.which("ffmpeg") is None or shutil.which("ffprobe") is None:
        print("skipped: FFmpeg is not installed (sh tools/setup.sh installs it)")
        return 77
    with tempfile.TemporaryDirectory(prefix="zepho-e2e-") as work:
        {"chain": case_chain, "errors": case_errors, "interrupt": case_interrupt,
         "default_search": case_default_search}[case](root, build, work)
    print(f"{case}: {'passed' if not check.failures else f'{check.failures} checks failed'}")
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
