"""The command lines of the chain: FFmpeg decoding the input's video to a
YUV4MPEG2 stream, zepho-host correcting it, FFmpeg encoding it with the
input's other streams into OUT."""

from dataclasses import dataclass, field

from .probe import ClipFormat, VideoInfo, ffmpeg_path

DEFAULT_CRF = 12
DEFAULT_PRESET = "medium"


@dataclass
class Encoding:
    codec: str
    pix_fmt: str
    options: list  # encoder options after -c:v
    notes: list = field(default_factory=list)


def default_encoding(container, fmt: ClipFormat, crf=None, codec=""):
    """The video encoding of OUT. Near-lossless by default, at the clip's own
    layout and depth where the container's usual codecs hold it:
      8 to 10 bits: H.264 (libx264), CRF 12, preset medium, 4:2:0, 4:2:2, 4:4:4 or grey;
      11 and 12 bits: H.265 (libx265), CRF 12, preset medium;
      13 to 16 bits: lossless FFV1 in .mkv; in .mp4 and .mov H.265 at 12 bits,
        which is all the correction keeps (it works on 12-bit samples).
    `codec` (any FFmpeg encoder) replaces the choice, at the clip's own format."""
    crf = DEFAULT_CRF if crf is None else crf
    if codec:
        return Encoding(codec, fmt.pix_fmt, ["-crf", str(crf)])
    if fmt.bits <= 10:
        pix = ClipFormat(fmt.chroma, 8 if fmt.bits == 8 else 10).pix_fmt
        notes = [] if pix == fmt.pix_fmt else [f"stored as {pix} (H.264 has no {fmt.bits}-bit form)"]
        return Encoding("libx264", pix, ["-crf", str(crf), "-preset", DEFAULT_PRESET], notes)
    if fmt.bits <= 12 or container != "matroska":
        pix = ClipFormat(fmt.chroma, 12).pix_fmt
        notes = [] if pix == fmt.pix_fmt else [f"stored at 12 bits ({pix}), the precision the correction keeps"]
        return Encoding("libx265", pix, ["-crf", str(crf), "-preset", DEFAULT_PRESET, "-x265-params", "log-level=error"],
                        notes)
    return Encoding("ffv1", fmt.pix_fmt, ["-level", "3"])


def decoder_command(path, fmt: ClipFormat):
    """FFmpeg reading the video as stored (no automatic rotation), every frame
    passed through as it comes (no frame dropped or repeated), to YUV4MPEG2
    on standard output; -strict -1 allows the deep formats. A frame that does
    not decode ends the run (-xerror) rather than going missing from OUT."""
    return ["ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-xerror", "-noautorotate", "-i", ffmpeg_path(path),
            "-map", "0:V:0", "-fps_mode", "passthrough", "-pix_fmt", fmt.pix_fmt, "-strict", "-1",
            "-f", "yuv4mpegpipe", "pipe:1"]


def host_command(wine_run, search, gains_in, gains_out, strength):
    """zepho-host under Wine, run in the build's bin folder (zepho-host.exe,
    zepho.auf). The gain blocks are files in the command's temporary folder,
    so that no name of the user's passes through Wine's command line.
    `search` is "auto", "FIRST,LAST,FRAMES[@START]" or "" (gains loaded from
    `gains_in`)."""
    command = ["sh", wine_run, "zepho-host.exe"]
    if search:
        command += ["--search", search, "--gains", gains_out]
    else:
        command += ["--gains", gains_in]
    command += ["--strength", str(strength), "zepho.auf", "-", "-"]
    return command


def _rate(fraction):
    return f"{fraction.numerator}/{fraction.denominator}"


def encoder_command(path, out_part, container, info: VideoInfo, encoding: Encoding, rate, progress_fd):
    """FFmpeg taking the corrected video from standard input at `rate` frames
    per second, from the video's own start time, and every audio, subtitle
    (and in .mkv attachment) stream, the metadata and the chapters of the
    input unchanged; the colour tags restated; written to `out_part`."""
    command = ["ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y", "-nostats", "-progress", f"pipe:{progress_fd}",
               "-f", "yuv4mpegpipe", "-r", _rate(rate)]
    if info.start_time:
        command += ["-itsoffset", f"{info.start_time:.6f}"]
    command += ["-i", "pipe:0", "-i", ffmpeg_path(path), "-map", "0:v:0", "-map", "1:a?", "-map", "1:s?"]
    if container == "matroska":
        command += ["-map", "1:t?"]
    command += ["-map_metadata", "1", "-map_metadata:s:v:0", "1:s:V:0", "-map_chapters", "1",
                "-c:v", encoding.codec, *encoding.options, "-pix_fmt", encoding.pix_fmt,
                "-c:a", "copy", "-c:s", "copy"]
    if container == "matroska":
        command += ["-c:t", "copy"]
    flags = {"color_range": "-color_range", "color_space": "-colorspace", "color_transfer": "-color_trc",
             "color_primaries": "-color_primaries"}
    for key, value in info.colour.items():
        command += [flags[key], value]
    if info.rotation and container in ("mp4", "mov"):
        # The frames are corrected as stored; the display rotation goes along.
        command += ["-metadata:s:v:0", f"rotate={(-info.rotation) % 360}"]
    command += ["-f", container, ffmpeg_path(out_part)]
    return command
