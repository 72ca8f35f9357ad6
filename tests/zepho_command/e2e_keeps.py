"""What OUT keeps of the input, file by file: each made with FFmpeg to show
one thing a video can hold, run through ./zepho with neutral gains (these
cases test the file, not the search), and OUT compared with it by ffprobe.
What cannot be kept is said in a note, and the run still succeeds."""

import os
import subprocess

from e2e_support import (check, decoded_hash, ffmpeg, make_clip, neutral_gains, notes, probe, starts, streams,
                         succeeded, zepho)

TEST = "testsrc2=size=320x240:rate=25:duration=2"


def run(root, build, source, out, gains, what, expect_notes=()):
    """./zepho SOURCE OUT: succeeded, OUT written, and the notes are those expected (phrases)."""
    done = zepho(root, build, source, out, "--gains", gains)
    said = notes(done)
    print(f"{what}: {done.returncode}; notes: {said}")
    ok = succeeded(done, what, out)
    for phrase in expect_notes:
        check(any(phrase in n for n in said), f"{what}: a note says {phrase!r}: {said}")
    if not expect_notes:
        check(not said, f"{what}: nothing to note: {said}")
    return ok


def frames(path):
    """The frames of the first video stream, decoded and counted."""
    return int(next(x for x in probe(path, "stream=nb_read_frames") if x.startswith("nb_read_frames=")).split("=")[1])


def video(path, key):
    """One field of the first video stream ("" when absent)."""
    v = next(s for s in streams(path) if s["codec_type"] == "video")
    if key == "rotation":
        return next((str(d["rotation"]) for d in v.get("side_data_list", []) if "rotation" in d), "")
    return str(v.get(key, ""))


def case_timing(root, build, work):
    gains = neutral_gains(os.path.join(work, "neutral.bin"))
    path = lambda name: os.path.join(work, name)  # noqa: E731
    clip = path("clip.mp4")
    make_clip(clip)

    # Where each stream starts: a video 1.021 s after its audio, and containers
    # whose B-frames put the video's first frame after its first packet.
    ffmpeg("-itsoffset", "1.021", "-i", clip, "-i", clip, "-map", "0:v", "-map", "1:a", "-c", "copy", path("late.mkv"))
    ffmpeg("-i", clip, "-c", "copy", "-f", "mpegts", path("b-frames.ts"))
    ffmpeg("-i", clip, "-c:v", "mpeg2video", "-bf", "2", "-q:v", "4", "-c:a", "mp2", "-f", "vob", path("b-frames.mpg"))
    ffmpeg("-i", clip, "-c:v", "libx265", "-x265-params", "log-level=error", "-c:a", "copy", path("hevc.mkv"))
    # Cut by a copy: the packets before the cut stay, marked not to be shown.
    ffmpeg("-ss", "0.5", "-i", clip, "-c", "copy", path("cut by a copy.mp4"))
    for source, out in [("late.mkv", "late.mp4"), ("late.mkv", "late out.mkv"), ("b-frames.ts", "ts.mkv"),
                        ("b-frames.mpg", "mpg.mp4"), ("hevc.mkv", "hevc out.mkv"), ("cut by a copy.mp4", "cut.mp4")]:
        if run(root, build, path(source), path(out), gains, f"{source} to {out}"):
            before, after = starts(path(source)), starts(path(out))
            check(len(before) == len(after) and all(abs(a - b) <= 0.04 for a, b in zip(before, after)),
                  f"{source} to {out}: streams start at {before} s, not {after} s")
            check(frames(path(source)) == frames(path(out)), f"{source} to {out}: every frame")

    # Matroska shows the sound before the cut, which .mp4 hides: said, and the picture follows it.
    if run(root, build, path("cut by a copy.mp4"), path("cut.mkv"), gains, "cut by a copy to .mkv",
           ["of sound before the input's start"]):
        check(frames(path("cut by a copy.mp4")) == frames(path("cut.mkv")), "cut by a copy to .mkv: every frame")

    # A variable frame rate: a 25 frames/s part and a 50 frames/s part joined.
    for rate in (25, 50):
        ffmpeg("-f", "lavfi", "-i", f"testsrc2=size=320x240:rate={rate}:duration=1", "-c:v", "libx264",
               path(f"part {rate}.mkv"))
    with open(path("parts.txt"), "w") as f:
        f.write("file 'part 25.mkv'\nfile 'part 50.mkv'\n")
    ffmpeg("-f", "concat", "-safe", "0", "-i", path("parts.txt"), "-c", "copy", path("steps.mkv"))
    if run(root, build, path("steps.mkv"), path("steps out.mkv"), gains, "25 then 50 frames/s",
           ["variable frame rate becomes a constant 37.500 frames/s"]):
        check(frames(path("steps out.mkv")) == 75, "25 then 50 frames/s: every frame")
        duration = float(probe(path("steps out.mkv"), "format=duration")[0].split("=")[1])
        check(abs(duration - 2.0) < 0.05, f"25 then 50 frames/s: the same duration, not {duration}")

    # Interlaced: H.264 codes the fields in their order; H.265 here cannot, and says so.
    ffmpeg("-f", "lavfi", "-i", TEST, "-vf", "setfield=tff", "-flags", "+ildct+ilme", "-c:v", "libx264",
           path("top first.mp4"))
    ffmpeg("-f", "lavfi", "-i", TEST, "-vf", "setfield=bff", "-flags", "+ildct+ilme", "-c:v", "libx264",
           path("bottom first.mkv"))
    ffmpeg("-i", path("top first.mp4"), "-c:v", "libx265", "-x265-params", "log-level=error", "-pix_fmt",
           "yuv420p12le", path("deep top first.mkv"))
    # (FFmpeg's muxers write "tb" and "bt" for a top and a bottom field first.)
    for source, out, orders in [("top first.mp4", "tff.mp4", ("tt", "tb")), ("bottom first.mkv", "bff.mkv", ("bb", "bt"))]:
        if run(root, build, path(source), path(out), gains, f"{source} to {out}"):
            check(video(path(source), "field_order") in orders and video(path(out), "field_order") in orders,
                  f"{source}: field order {orders}, not {video(path(out), 'field_order')}")
    run(root, build, path("deep top first.mkv"), path("deep.mp4"), gains, "12-bit interlaced to .mp4",
        ["interlaced frames are encoded as progressive ones by libx265"])

    # A phone's clip turned a quarter: the rotation goes along where the container holds it.
    ffmpeg("-i", clip, "-c", "copy", "-metadata:s:v:0", "rotate=90", path("turned.mp4"))
    for out in ("turned out.mp4", "turned.mov"):
        if run(root, build, path("turned.mp4"), path(out), gains, f"rotated to {out}"):
            check(video(path(out), "rotation") == video(path("turned.mp4"), "rotation") == "90",
                  f"rotated to {out}: rotation {video(path(out), 'rotation')}")
    run(root, build, path("turned.mp4"), path("turned.mkv"), gains, "rotated to .mkv",
        ["display rotation (90°) is left out"])

    # Odd sizes in subsampled layouts: kept by FFV1 in .mkv and .mov.
    for layout, out in [("yuv420p", "odd 420.mkv"), ("yuv422p", "odd 422.mov")]:
        source = path(f"odd {layout}.mkv")
        ffmpeg("-f", "lavfi", "-i", "testsrc2=size=322x242:rate=25:duration=0.4", "-vf", "format=yuv444p,crop=321:241:0:0",
               "-pix_fmt", layout, "-c:v", "ffv1", source)
        if run(root, build, source, path(out), gains, f"321x241 {layout}", ["encoded losslessly with FFV1"]):
            check([video(path(out), k) for k in ("width", "height", "pix_fmt")] == ["321", "241", layout],
                  f"321x241 {layout}: the size and layout kept")
            check(frames(source) == frames(path(out)), f"321x241 {layout}: every frame")


def subtitles(path):
    """The subtitles' text as SubRip, whatever form holds them."""
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:s:0", "-f", "srt", "-"], capture_output=True,
                          text=True, check=True).stdout


def case_streams(root, build, work):
    gains = neutral_gains(os.path.join(work, "neutral.bin"))
    path = lambda name: os.path.join(work, name)  # noqa: E731
    clip = path("clip.mp4")
    make_clip(clip)

    # A release as fansubs make them: tagged PCM audio, tagged SubRip subtitles,
    # a font attachment (fixed bytes), a chapter, a titled video.
    with open(path("subs.srt"), "w") as f:
        f.write("1\n00:00:00,200 --> 00:00:01,000\nstripes\n\n2\n00:00:01,200 --> 00:00:01,800\ngone\n")
    with open(path("font.ttf"), "wb") as f:
        f.write(bytes(range(256)) * 16)
    with open(path("chapters.txt"), "w") as f:
        f.write(";FFMETADATA1\ntitle=A release\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n"
                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Two\n")
    release = path("release.mkv")
    ffmpeg("-i", clip, "-i", path("subs.srt"), "-i", path("chapters.txt"), "-map", "0:v", "-map", "0:a", "-map", "1",
           "-map_metadata", "2", "-map_chapters", "2", "-c:v", "copy", "-c:a", "pcm_s16le", "-c:s", "copy",
           "-attach", path("font.ttf"), "-metadata:s:t", "mimetype=application/x-truetype-font",
           "-metadata:s:t", "filename=font.ttf", "-metadata:s:v", "title=The film", "-metadata:s:v", "language=jpn",
           "-metadata:s:a", "language=jpn", "-metadata:s:a", "title=Main audio",
           "-metadata:s:s", "language=eng", "-metadata:s:s", "title=Signs", release)
    tags = lambda s: {k: s.get("tags", {}).get(k) for k in ("language", "title", "filename", "mimetype")}  # noqa
    chapters = lambda p: probe(p, "format=nb_chapters:format_tags=title")  # noqa: E731
    if run(root, build, release, path("release out.mkv"), gains, "release to .mkv"):
        before, after = streams(release), streams(path("release out.mkv"))
        check([s["codec_type"] for s in before] == [s["codec_type"] for s in after],
              f"release to .mkv: the same streams, not {[s['codec_type'] for s in after]}")
        check([tags(s) for s in before] == [tags(s) for s in after],
              f"release to .mkv: tags {[tags(s) for s in before]}, not {[tags(s) for s in after]}")
        check(before[-1].get("extradata_hash") == after[-1].get("extradata_hash"), "the font's bytes are kept")
        check(decoded_hash(release) == decoded_hash(path("release out.mkv")), "the PCM audio is kept")
        check(subtitles(release) == subtitles(path("release out.mkv")), "the subtitles are kept")
        check(chapters(release) == chapters(path("release out.mkv")), "the chapters and the title are kept")
    if run(root, build, release, path("release.mp4"), gains, "release to .mp4",
           ["becomes ALAC", "becomes mov_text", "font.ttf, which only .mkv holds", "titles become their handler"]):
        after = [s for s in streams(path("release.mp4")) if s["codec_type"] != "data"]  # not the chapters' track
        check([s["codec_name"] for s in after] == ["h264", "alac", "mov_text"],
              f"release to .mp4: the video, ALAC and mov_text, not {[s['codec_name'] for s in after]}")
        check([(s["tags"].get("language"), s["tags"].get("handler_name")) for s in after[1:]] ==
              [("jpn", "Main audio"), ("eng", "Signs")], f"release to .mp4: languages and names kept: "
                                                          f"{[s['tags'] for s in after]}")
        check(decoded_hash(release) == decoded_hash(path("release.mp4")), "the audio's samples are kept in ALAC")
        check(subtitles(release) == subtitles(path("release.mp4")), "the subtitles' text is kept in mov_text")
        # and back: mov_text into .mkv becomes SubRip
        if run(root, build, path("release.mp4"), path("back.mkv"), gains, "mov_text to .mkv", ["becomes SubRip"]):
            check(subtitles(release) == subtitles(path("back.mkv")), "the subtitles' text is kept in SubRip")

    # A colour range and nothing else, as ProRes and 10-bit HEVC cameras tag them.
    ffmpeg("-f", "lavfi", "-i", TEST, "-c:v", "libx265", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p10le",
           "-color_range", "tv", path("hevc 10-bit.mp4"))
    ffmpeg("-f", "lavfi", "-i", TEST, "-c:v", "prores_ks", "-pix_fmt", "yuv422p10le", "-color_range", "tv",
           path("prores.mov"))
    for source, out in [("hevc 10-bit.mp4", "hevc range.mp4"), ("prores.mov", "prores range.mov")]:
        if run(root, build, path(source), path(out), gains, f"{source} to {out}"):
            check(video(path(out), "color_range") == "tv", f"{source}: color_range tv, not "
                                                           f"{video(path(out), 'color_range')}")

    # Streams zepho does not carry are named: a second video, a cover picture.
    ffmpeg("-i", clip, "-f", "lavfi", "-i", TEST, "-map", "0", "-map", "1", "-c", "copy", "-c:v:1", "libx264",
           path("two videos.mkv"))
    ffmpeg("-f", "lavfi", "-i", "color=c=red:s=64x64", "-frames:v", "1", path("cover.png"))
    ffmpeg("-i", clip, "-i", path("cover.png"), "-map", "0", "-map", "1", "-c", "copy", "-disposition:v:1",
           "attached_pic", path("with cover.mp4"))
    run(root, build, path("two videos.mkv"), path("one video.mkv"), gains, "two videos", ["a second video"])
    run(root, build, path("with cover.mp4"), path("no cover.mp4"), gains, "a cover", ["a cover picture"])

    # The longest name the file system takes: its partial file must fit too.
    long_name = path("x" * 251 + ".mp4")
    run(root, build, clip, long_name, gains, "a 255-byte name")
