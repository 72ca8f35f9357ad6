"""What the end-to-end cases share: the check that counts failures, the
clips made with FFmpeg (fixed sources, no random bytes), ffprobe's view of a
file, and ./zepho run with the test's build."""

import json
import os
import struct
import subprocess

WIDTH, HEIGHT, BAND = 320, 240, 40
PATTERN = "1+0.06*sin(0.7*X)+0.04*cos(0.13*X)"  # the stripes: a gain per column
FIRST, LAST = HEIGHT - BAND + 4, HEIGHT - 5       # the band's inner lines
TAGS = ("-vf", "setsar=4/3", "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709",
        "-color_range", "tv", "-metadata", "title=a striped clip")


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


def make_clip(path, seconds=2, audio="aac", extra=(), pan=False):
    """testsrc2 above a grey band, the pattern on the luminance, 25 frames/s, a sine tone; with
    `pan`, the picture moves 3 pixels a frame sideways (a picture twice as wide, cropped)."""
    source_width, crop = (2 * WIDTH, f"crop={WIDTH}:{HEIGHT - BAND}:'n*3':0,") if pan else (WIDTH, "")
    ffmpeg("-f", "lavfi", "-i", f"testsrc2=size={source_width}x{HEIGHT - BAND}:rate=25:duration={seconds}",
           "-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}", *extra,
           "-vf", f"{crop}pad={WIDTH}:{HEIGHT}:0:0:color=0x707070,geq=lum='clip(lum(X,Y)*({PATTERN}),0,255)'"
                  f":cb='cb(X,Y)':cr='cr(X,Y)',format=yuv420p",
           "-c:v", "libx264", "-crf", "16", "-c:a", audio, "-shortest", path)


def neutral_gains(path):
    """A saved gain block of 1.0 for every column: runs that test the file, not the search, load it."""
    with open(path, "wb") as f:
        f.write(struct.pack("<4096h", *[16384] * 4096))
    return path


def overwrite(path, start, length, byte=0xAB):
    """Damage: `length` bytes from `start` replaced by one fixed byte."""
    with open(path, "r+b") as f:
        f.seek(start)
        f.write(bytes([byte]) * length)


def probe(path, entries):
    """ffprobe's key=value lines of the video stream and the container."""
    done = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "V:0", "-show_entries", entries,
                           "-of", "default=nw=1", path], capture_output=True, text=True, check=True)
    return done.stdout.split()


def streams(path):
    """ffprobe's streams of a file, each a dict, with the attachments' data hashed."""
    done = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_data_hash", "sha256", "-of", "json", path],
                          capture_output=True, text=True, check=True)
    return json.loads(done.stdout)["streams"]


def starts(path):
    """The start time of every audio and video stream after the file's earliest, in order."""
    times = [float(s["start_time"]) for s in streams(path) if s["codec_type"] in ("audio", "video")]
    return [round(t - min(times), 3) for t in times]


def audio_hash(path, streams="0:a"):
    done = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", streams, "-c", "copy", "-f", "streamhash",
                           "-hash", "sha256", "-"], capture_output=True, text=True, check=True)
    return done.stdout.strip()


def decoded_hash(path, streams="0:a"):
    """The hash of the decoded samples (or text), whatever the codec holding them."""
    done = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", streams, "-f", "hash", "-hash", "sha256", "-"],
                          capture_output=True, text=True, check=True)
    return done.stdout.strip()


def band_spread(path):
    """Largest minus smallest column mean of the band's inner lines, first 5 frames, in 8-bit levels."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf",
                          f"trim=end_frame=5,crop={WIDTH}:{LAST - FIRST + 1}:0:{FIRST},format=gray",
                          "-f", "rawvideo", "-"], capture_output=True, check=True).stdout
    rows = len(raw) // WIDTH
    means = [sum(raw[x::WIDTH]) / rows for x in range(WIDTH)]
    return max(means) - min(means)


def zepho(root, build, *args, tmp=None, env=None, wrap=(), **popen):
    """./zepho with the test's build; `wrap` goes before it (another user, another mount namespace)."""
    env = dict(env or os.environ, ZEPHO_BUILD_DIR=build)
    if tmp:
        env["TMPDIR"] = tmp
    return subprocess.run([*wrap, os.path.join(root, "zepho"), *args], env=env, capture_output=True, text=True,
                          **popen)


def notes(done):
    """The notes of a run, one phrase each."""
    return [l.removeprefix("zepho: note: ") for l in done.stderr.splitlines() if l.startswith("zepho: note: ")]


def succeeded(done, what, out=None):
    """Checks that a run ended with 0 and wrote `out` with no partial file beside it."""
    ok = check(done.returncode == 0, f"{what}: exit code 0, not {done.returncode}: {done.stderr}")
    if ok and out:
        ok = check(os.path.isfile(out) and not [n for n in os.listdir(os.path.dirname(out)) if n.endswith(".part")],
                   f"{what}: {os.path.basename(out)} written and no .part left")
    return ok


def same_clip(source, out, what):
    """The video frame count and the duration of `out` are those of `source`."""
    s = probe(source, "stream=nb_read_frames:format=duration")
    o = probe(out, "stream=nb_read_frames:format=duration")
    frames = lambda p: [x for x in p if x.startswith("nb_read_frames")]  # noqa: E731
    check(frames(s) == frames(o), f"{what}: frames {frames(s)} before, {frames(o)} after")
    dur = lambda p: float(next(x for x in p if x.startswith("duration=")).split("=")[1])  # noqa: E731
    check(abs(dur(s) - dur(o)) < 0.05, f"{what}: duration {dur(s)} before, {dur(o)} after")
