"""Every refusal and fault: its exit code, one line, no output left."""

import os
import shutil
import subprocess

from e2e_support import FIRST, LAST, check, ffmpeg, make_clip, neutral_gains, overwrite, probe, zepho


def damaged_inputs(source, work):
    """Files that lost frames, made the same way every time: an FFV1 .mkv of
    75 frames with its middle third overwritten by one byte, the same cut at
    half, an H.264 .mkv cut at half and one overwritten the same way."""
    ffv1, h264 = os.path.join(work, "lossless.mkv"), os.path.join(work, "h264.mkv")
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=3", "-c:v", "ffv1", ffv1)
    ffmpeg("-i", source, "-c", "copy", h264)
    made = {}
    for name, original, damage in [("damaged.mkv", ffv1, "overwrite"), ("cut.mkv", ffv1, "cut"),
                                   ("h264 cut.mkv", h264, "cut"), ("h264 damaged.mkv", h264, "overwrite")]:
        path = made[name] = os.path.join(work, name)
        shutil.copyfile(original, path)
        size = os.path.getsize(path)
        if damage == "cut":
            os.truncate(path, size // 2)
        else:
            overwrite(path, size // 3, size // 3)
    return made


def case_errors(root, build, work):
    source = os.path.join(work, "clip.mp4")
    make_clip(source, seconds=3)
    audio_only = os.path.join(work, "tone.m4a")
    ffmpeg("-f", "lavfi", "-i", "sine=duration=1", audio_only)
    text = os.path.join(work, "notes.mp4")
    with open(text, "w") as f:
        f.write("not a video\n")
    damaged = damaged_inputs(source, work)
    no_frames = os.path.join(work, "no frames.mkv")  # a video stream whose every packet is dropped
    ffmpeg("-i", source, "-map", "0", "-c", "copy", "-bsf:v", "noise=drop=1", no_frames)
    odd = os.path.join(work, "odd.mkv")
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=322x242:rate=25:duration=0.4", "-vf", "format=yuv444p,crop=321:241:0:0",
           "-pix_fmt", "yuv420p", "-c:v", "ffv1", odd)
    tta, float_pcm = os.path.join(work, "tta.mkv"), os.path.join(work, "float.mkv")
    ffmpeg("-i", source, "-map", "0", "-c:v", "copy", "-c:a", "tta", tta)
    ffmpeg("-i", source, "-map", "0", "-c:v", "copy", "-c:a", "pcm_f32le", float_pcm)
    short_gains = os.path.join(work, "short.bin")
    with open(short_gains, "wb") as f:
        f.write(b"\0" * 100)
    os.mkdir(os.path.join(work, "readonly"))
    os.chmod(os.path.join(work, "readonly"), 0o555)
    link = os.path.join(work, "link.mp4")
    os.symlink(source, link)
    out, mkv = os.path.join(work, "out.mp4"), os.path.join(work, "out.mkv")
    gains = neutral_gains(os.path.join(work, "neutral.bin"))

    # arguments, exit code, a phrase of the last line, the output checked for absence
    cases = [
        ([source], 2, "give an input and an output", out),
        ([source, out, "--strength", "300"], 2, "between 0 and 256", out),
        ([source, os.path.join(work, "out.avi")], 2, "must end in", os.path.join(work, "out.avi")),
        ([source, source], 2, "would overwrite the input", None),
        ([source, link], 2, "would overwrite the input", None),
        ([source, out, "--codec", "nosuch"], 2, "no such video encoder", out),
        ([source, out, "--search", "300,400,1"], 2, "lie outside the picture, whose lines are 0 to 239", out),
        ([odd, out, "--gains", gains], 2, "cannot store 321x241 in 4:2:0, and .mp4 holds no codec", out),
        ([odd, mkv, "--gains", gains, "--codec", "libx264"], 2, "--codec libx264 cannot encode this clip", mkv),
        ([os.path.join(work, "missing.mp4"), out], 4, "no such file", out),
        ([text, out], 4, "ffprobe (FFmpeg) could not read the input", out),
        ([audio_only, out], 4, "no video stream", out),
        ([no_frames, out], 4, "video stream holds no frames", out),
        ([damaged["damaged.mkv"], mkv, "--gains", gains], 4, "75 frames expected, 42 could be read", mkv),
        ([damaged["cut.mkv"], mkv, "--gains", gains], 4, "75 frames expected, 38 could be read", mkv),
        ([damaged["h264 cut.mkv"], mkv, "--gains", gains], 4, "75 frames expected", mkv),
        ([damaged["h264 damaged.mkv"], mkv, "--gains", gains], 4, "", mkv),
        ([source, out, "--gains", short_gains], 4, "zepho-host:", out),
        ([source, out, "--search", f"{FIRST},{LAST},5@400"], 6, "zepho-host:", out),
        ([tta, out, "--gains", gains], 5, ".mp4 cannot hold the input's stream #1 (audio, tta)", out),
        ([float_pcm, out, "--gains", gains], 5, "stream #1 (audio, pcm_f32le) cannot go into .mp4", out),
        ([source, os.path.join(work, "no folder", "out.mp4")], 5, "does not exist", None),
    ]
    if os.geteuid() != 0:  # root writes anywhere
        cases.append(([source, os.path.join(work, "readonly", "out.mp4")], 5, "",
                      os.path.join(work, "readonly", "out.mp4")))
    for args, code, phrase, output in cases:
        expect(zepho(root, build, *args), args, code, phrase, output)

    # A full disk: the raw clip into a file system of 2 MiB, in a mount namespace of the test's own.
    full = os.path.join(work, "full")
    os.mkdir(full)
    if subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode != 0:
        print("not checked: a full disk (no mount namespace here: unshare --mount needs root)")
    else:
        wrap = ("unshare", "--mount", "--propagation", "private", "sh", "-c",
                'mount -t tmpfs -o size=2m tmpfs "$0" && exec "$@"', full)
        args = [source, os.path.join(full, "out.y4m"), "--gains", gains]
        expect(zepho(root, build, *args, wrap=wrap), args, 5, "no space left on the device holding", None)
    check(os.path.getsize(source) > 0 and probe(source, "stream=nb_read_frames")[0] == "nb_read_frames=75",
          "the input is as it was")


def expect(done, args, code, phrase, output):
    """The run ended with `code` and one last line holding `phrase`, leaving no `output` and no partial file."""
    lines = done.stderr.strip().splitlines()
    what = " ".join(os.path.basename(a) for a in args)
    print(f"{what}: {done.returncode}: {lines[-1] if lines else ''}")
    check(done.returncode == code, f"{what}: exit code {code}, not {done.returncode}: {done.stderr}")
    check(bool(lines) and lines[-1].startswith("zepho: ") and phrase in lines[-1],
          f"{what}: one last line holding {phrase!r}: {done.stderr!r}")
    if output:
        check(not os.path.exists(output) and not os.path.exists(output + ".part"),
              f"{what}: no {os.path.basename(output)} and no .part left")
