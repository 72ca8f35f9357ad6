"""From what ffprobe says of the input to the clip format zepho-host gets and
the encoding of OUT."""

import unittest
from fractions import Fraction

from zepho_command.commands import colour_options, decoder_command, encoder_command, output_time_base
from zepho_command.encoding import default_encoding, interlacing
from zepho_command.failure import Failure
from zepho_command.probe import ClipFormat, Stream, clip_format, colour_tags, measure, video_info
from zepho_command.streams import plan


def descriptor(components=3, bits=8, cw=1, ch=1, rgb=False, alpha=False):
    """ffprobe's -show_pixel_formats entry, the fields that matter."""
    return {"nb_components": components, "log2_chroma_w": cw, "log2_chroma_h": ch,
            "flags": {"rgb": int(rgb), "alpha": int(alpha)},
            "components": [{"bit_depth": bits} for _ in range(components)]}


class ClipFormats(unittest.TestCase):
    def test_table(self):
        # input pix_fmt, its descriptor, the clip's pix_fmt, a phrase of the note (or None)
        cases = [
            ("yuv420p", descriptor(), "yuv420p", None),
            ("yuvj422p", descriptor(cw=1, ch=0), "yuv422p", None),
            ("yuv444p10le", descriptor(bits=10, cw=0, ch=0), "yuv444p10le", None),
            ("p010le", descriptor(bits=10), "yuv420p10le", None),
            ("yuv420p12be", descriptor(bits=12), "yuv420p12le", None),
            ("yuv422p16le", descriptor(bits=16, cw=1, ch=0), "yuv422p16le", None),
            ("gray", descriptor(components=1), "gray", None),
            ("gray14le", descriptor(components=1, bits=14), "gray16le", "14-bit samples are carried as 16-bit"),
            ("ya8", descriptor(components=2, alpha=True), "gray", "alpha channel is dropped"),
            ("yuva420p", descriptor(components=4, alpha=True), "yuv420p", "alpha channel is dropped"),
            ("rgb24", descriptor(rgb=True, cw=0, ch=0), "yuv444p", "becomes YUV 4:4:4"),
            ("gbrp10le", descriptor(bits=10, rgb=True, cw=0, ch=0), "yuv444p10le", "becomes YUV 4:4:4"),
            ("yuv411p", descriptor(cw=2, ch=0), "yuv444p", "becomes 4:4:4"),
            ("yuv410p", descriptor(cw=2, ch=2), "yuv420p", "becomes 4:2:0"),
            ("yuv420p11x", descriptor(bits=11), "yuv420p12le", "11-bit samples are carried as 12-bit"),
            ("mystery", None, "yuv420p", "unknown"),
        ]
        for pix_fmt, desc, expected, note in cases:
            with self.subTest(pix_fmt=pix_fmt):
                fmt = clip_format(pix_fmt, desc)
                self.assertEqual(fmt.pix_fmt, expected)
                if note is None:
                    self.assertEqual(fmt.notes, [])
                else:
                    self.assertTrue(any(note in n for n in fmt.notes), fmt.notes)


class ColourTags(unittest.TestCase):
    def test_rgb_gets_the_matrix_it_is_converted_with(self):
        tags = {"color_space": "gbr", "color_range": "pc", "color_primaries": "bt709"}
        rgb = clip_format("gbrp", descriptor(rgb=True, cw=0, ch=0))
        self.assertEqual(colour_tags(tags, rgb),
                         {"color_space": "smpte170m", "color_range": "tv", "color_primaries": "bt709"})
        yuv = clip_format("yuv420p", descriptor())
        self.assertEqual(colour_tags(tags, yuv), tags)


class Encodings(unittest.TestCase):
    def test_defaults(self):
        # container, clip format, codec, pix_fmt, whether a note says what changes
        cases = [
            ("mp4", ClipFormat("420", 8), "libx264", "yuv420p", False),
            ("mov", ClipFormat("422", 10), "libx264", "yuv422p10le", False),
            ("matroska", ClipFormat("mono", 8), "libx264", "gray", False),
            ("mp4", ClipFormat("444", 9), "libx264", "yuv444p10le", True),
            ("mp4", ClipFormat("420", 12), "libx265", "yuv420p12le", False),
            ("matroska", ClipFormat("mono", 12), "libx265", "gray12le", False),
            ("mp4", ClipFormat("420", 16), "libx265", "yuv420p12le", True),
            ("mov", ClipFormat("444", 14), "libx265", "yuv444p12le", True),
            ("matroska", ClipFormat("420", 16), "ffv1", "yuv420p16le", False),
        ]
        for container, fmt, codec, pix_fmt, noted in cases:
            with self.subTest(container=container, fmt=fmt.pix_fmt):
                e = default_encoding(container, fmt)
                self.assertEqual((e.codec, e.pix_fmt, bool(e.notes)), (codec, pix_fmt, noted))
                if codec != "ffv1":
                    self.assertEqual(e.options[:2], ["-crf", "12"])

    def test_odd_sizes(self):
        # container, clip format, size, the codec (None: refused with 2)
        cases = [
            ("matroska", ClipFormat("420", 8), (321, 241), "ffv1"),
            ("mov", ClipFormat("422", 10), (321, 240), "ffv1"),
            ("matroska", ClipFormat("420", 8), (320, 241), "ffv1"),
            ("mp4", ClipFormat("420", 8), (321, 241), None),
            ("mp4", ClipFormat("422", 8), (320, 241), "libx264"),  # 4:2:2 halves the width only
            ("mp4", ClipFormat("444", 8), (321, 241), "libx264"),
            ("mp4", ClipFormat("mono", 12), (321, 241), "libx265"),
        ]
        for container, fmt, size, codec in cases:
            with self.subTest(container=container, fmt=fmt.pix_fmt, size=size):
                if codec is None:
                    with self.assertRaises(Failure) as caught:
                        default_encoding(container, fmt, size=size)
                    self.assertEqual(caught.exception.code, 2)
                    self.assertIn("write .mkv or .mov", caught.exception.message)
                else:
                    e = default_encoding(container, fmt, size=size)
                    self.assertEqual((e.codec, e.pix_fmt), (codec, fmt.pix_fmt))
                    self.assertEqual(bool(e.notes), codec == "ffv1")
        # a codec given by hand is the user's choice: the trial encoding judges it
        self.assertEqual(default_encoding("mp4", ClipFormat("420", 8), codec="libvpx-vp9", size=(321, 241)).codec,
                         "libvpx-vp9")

    def test_interlacing(self):
        x264, x265 = default_encoding("mp4", ClipFormat("420", 8)), default_encoding("mp4", ClipFormat("420", 12))
        for order in ("tt", "bb", "tb", "bt"):
            self.assertEqual(interlacing(x264, order), ["-flags", "+ildct+ilme"])
            self.assertEqual(interlacing(x265, order), [])
        for order in ("progressive", ""):
            self.assertEqual(interlacing(x264, order), [])

    def test_crf_and_codec_given(self):
        e = default_encoding("mp4", ClipFormat("420", 8), crf=20)
        self.assertEqual(e.options[:2], ["-crf", "20"])
        e = default_encoding("mp4", ClipFormat("420", 10), crf=3, codec="libx265")
        self.assertEqual((e.codec, e.pix_fmt, e.options), ("libx265", "yuv420p10le", ["-crf", "3"]))


def probe(video=None, others=(), fmt=None):
    v = {"codec_type": "video", "width": 1920, "height": 1080, "pix_fmt": "yuv420p",
         "r_frame_rate": "30000/1001", "avg_frame_rate": "30000/1001", "nb_frames": "300", "start_time": "0.000000"}
    v.update(video or {})
    return {"streams": [v, *others], "format": fmt or {}}


class VideoInfos(unittest.TestCase):
    def test_fields(self):
        info = video_info(probe({"color_range": "tv", "color_space": "bt709", "color_transfer": "unknown",
                                 "start_time": "0.066"},
                                [{"codec_type": "audio"}, {"codec_type": "audio"}, {"codec_type": "subtitle"}]))
        self.assertEqual((info.width, info.height, info.frames, info.rate), (1920, 1080, 300, Fraction(30000, 1001)))
        self.assertEqual(info.colour, {"color_range": "tv", "color_space": "bt709"})
        self.assertEqual((info.audio, info.subtitles, info.start_time), (2, 1, 0.066))

    def test_frame_count_from_duration_when_the_container_has_none(self):
        info = video_info(probe({"nb_frames": None, "r_frame_rate": "25/1", "avg_frame_rate": "25/1"},
                                fmt={"duration": "4.000"}))
        self.assertEqual(info.frames, 100)

    def test_a_cover_picture_is_no_video(self):
        cover = {"codec_type": "video", "disposition": {"attached_pic": 1}, "width": 600, "height": 600}
        info = video_info({"streams": [cover, probe()["streams"][0]]})
        self.assertEqual(info.width, 1920)
        with self.assertRaises(Failure) as caught:
            video_info({"streams": [cover, {"codec_type": "audio"}]})
        self.assertEqual(caught.exception.code, 4)

    def test_rotation(self):
        self.assertEqual(video_info(probe({"side_data_list": [{"rotation": -90}]})).rotation, -90)

    def test_times_count_from_the_file_start(self):
        # A transport stream starts at 1.4 s; its video 1.063 s later. FFmpeg
        # starts OUT at 0, so the video's place is the difference.
        info = video_info(probe({"start_time": "2.463", "duration": "3.0", "time_base": "1/90000"},
                                [{"codec_type": "audio", "start_time": "1.4"}], fmt={"start_time": "1.4"}))
        self.assertAlmostEqual(info.start_time, 1.063)
        self.assertAlmostEqual(info.declared_end, 4.063)
        self.assertEqual(info.time_base, Fraction(1, 90000))

    def test_declared_end_and_count(self):
        # the video's tags and fields, the end the container declares, its frame count
        cases = [
            ({"duration": "3.0", "start_time": "0.5"}, 3.5, 300),  # a length, as MP4 gives it
            ({"nb_frames": None, "tags": {"DURATION": "00:00:04.063000000"}}, 4.063, 0),  # Matroska: the end
            ({"nb_frames": None, "tags": {"DURATION-eng": "00:01:00.000000000", "NUMBER_OF_FRAMES-eng": "1440"}},
             60.0, 1440),
            ({"nb_frames": None}, 0.0, 0),
        ]
        for fields, end, declared in cases:
            with self.subTest(fields=fields):
                info = video_info(probe(fields))
                self.assertAlmostEqual(info.declared_end, end)
                self.assertEqual(info.declared_frames, declared)

    def test_frames_timed_from_their_packets(self):
        # packet times in the time base (file order), the frames, the start and the span in seconds
        cases = [
            ([512 * i for i in (0, 2, 1, 4, 3)], 5, 0.0, 0.2),  # B-frames: out of order
            ([None, None, 1024, 1536, 2048], 5, 0.08, 0.2),  # times missing: the span from those that are known
            ([None] * 25, 25, 0.0, 1.0),  # a raw stream without times: its frames at its rate
        ]
        for packets, frames, start, span in cases:
            with self.subTest(packets=packets[:5]):
                info = video_info(probe({"r_frame_rate": "25/1", "time_base": "1/12800"}))
                measure(info, packets)
                self.assertEqual(info.frames, frames)
                self.assertAlmostEqual(info.start_time, start)
                self.assertAlmostEqual(info.span, span)

    def test_streams_field_order_and_aspect(self):
        info = video_info(probe({"field_order": "tt", "sample_aspect_ratio": "4:3", "index": 1,
                                 "tags": {"language": "jpn"}},
                                [{"index": 0, "codec_type": "audio", "codec_name": "aac", "start_time": "0.0",
                                  "tags": {"language": "eng", "title": "Commentary"}},
                                 {"index": 2, "codec_type": "attachment", "codec_name": "ttf",
                                  "tags": {"filename": "a.ttf", "mimetype": "font/ttf"}}]))
        self.assertEqual((info.field_order, info.sar, info.index, info.tags), ("tt", "4:3", 1, {"language": "jpn"}))
        self.assertEqual([(s.index, s.kind, s.codec) for s in info.streams],
                         [(1, "video", ""), (0, "audio", "aac"), (2, "attachment", "ttf")])
        self.assertEqual((info.audio, info.subtitles, info.count("attachment")), (1, 0, 1))
        self.assertIsNone(info.streams[2].start_time)
        self.assertEqual(video_info(probe({"sample_aspect_ratio": "0:1", "field_order": "unknown"})).sar, "")


def stream(index, kind, codec, **tags):
    return Stream(index, kind, codec, tags, 0.0 if kind != "attachment" else None)


class StreamPlans(unittest.TestCase):
    STREAMS = [stream(0, "video", "h264"), stream(1, "audio", "pcm_s16le", title="Main"),
               stream(2, "subtitle", "subrip", language="eng"), stream(3, "subtitle", "ass"),
               stream(4, "subtitle", "mov_text"), stream(5, "attachment", "ttf", filename="font.ttf"),
               stream(6, "video", "mjpeg"), stream(7, "data", "bin_data")]

    def test_table(self):
        # container, the kept streams as (index, codec), phrases the notes hold
        cases = [
            ("matroska", [(1, "copy"), (2, "copy"), (3, "copy"), (4, "srt"), (5, "copy")],
             ["#4 (subtitle, mov_text) becomes SubRip", "left out: stream #6", "#7 (data"]),
            ("mp4", [(1, "alac"), (2, "mov_text"), (3, "mov_text"), (4, "copy")],
             ["#1 (audio, pcm_s16le) becomes ALAC", "#2 (subtitle, subrip) becomes mov_text",
              "without its styling", "#5 (attachment, ttf) font.ttf, which only .mkv holds",
              "titles become their handler names"]),
            ("mov", [(1, "copy"), (2, "mov_text"), (3, "mov_text"), (4, "copy")], ["a second video"]),
            ("yuv4mpegpipe", [], ["1 audio and 3 subtitle streams are left out"]),
        ]
        for container, kept, phrases in cases:
            with self.subTest(container=container):
                p = plan(self.STREAMS, 0, container)
                self.assertEqual([(k.stream.index, k.codec) for k in p.kept], kept)
                text = " | ".join(p.notes)
                for phrase in phrases:
                    self.assertIn(phrase, text)

    def test_nothing_to_say_for_a_plain_file(self):
        p = plan([stream(0, "video", "h264"), stream(1, "audio", "aac")], 0, "mp4")
        self.assertEqual(([(k.stream.index, k.codec) for k in p.kept], p.notes), ([(1, "copy")], []))
        # MP4's chapters come as a text track too, kept as chapters; QuickTime's
        # timecode track is kept as the video's timecode tag
        p = plan([stream(0, "video", "h264"), stream(1, "data", "bin_data")], 0, "mp4", chapters=2)
        self.assertEqual((p.kept, p.notes), ([], []))
        p = plan([stream(0, "video", "h264"), stream(1, "data", "", timecode="01:00:00:00")], 0, "matroska")
        self.assertEqual((p.kept, p.notes), ([], []))

    def test_sound_the_input_hides_before_its_start(self):
        # An audio lead-in (decoded, not shown) and where the audio starts:
        # the shift of a .mkv OUT and whether a note says so.
        cases = [(0.023, 0.0, 0.023, False),  # AAC's priming: less than a frame
                 (0.511, 0.0, 0.511, True),  # a file cut by a copy
                 (0.511, 1.0, 0.0, False)]  # the audio starts late enough to hold it
        for lead, start, shift, noted in cases:
            with self.subTest(lead=lead, start=start):
                audio = Stream(1, "audio", "aac", {}, start, lead_in=lead)
                p = plan([stream(0, "video", "h264"), audio], 0, "matroska", frame=0.04)
                self.assertAlmostEqual(p.shift, shift)
                self.assertEqual(bool(p.notes), noted, p.notes)
                self.assertEqual(plan([stream(0, "video", "h264"), audio], 0, "mp4").shift, 0.0)

    def test_pcm_that_alac_cannot_hold_is_refused_up_front(self):
        for codec in ("pcm_f32le", "pcm_s32le"):
            with self.subTest(codec=codec):
                with self.assertRaises(Failure) as caught:
                    plan([stream(0, "video", "h264"), stream(1, "audio", codec)], 0, "mp4")
                self.assertEqual(caught.exception.code, 5)
                self.assertIn(f"stream #1 (audio, {codec})", caught.exception.message)
        self.assertEqual(plan([stream(0, "video", "h264"), stream(1, "audio", "pcm_f32le")], 0, "mov").kept[0].codec,
                         "copy")


class Commands(unittest.TestCase):
    def test_decoder_numbers_the_frames_at_the_rate(self):
        text = " ".join(decoder_command("a.mkv", ClipFormat("420", 8), Fraction(75, 2)))
        for piece in ["-noautorotate", "-xerror", "-map 0:V:0", "-vf setpts=N*2/(75*TB)", "-r 75/2",
                      "-fps_mode passthrough", "-f yuv4mpegpipe pipe:1"]:
            self.assertIn(piece, text)

    def test_encoder_places_streams_tags_and_timing(self):
        info = video_info(probe({"start_time": "1.063", "color_primaries": "bt2020", "color_range": "pc",
                                 "time_base": "1/1000", "tags": {"language": "jpn", "title": "Film",
                                                                 "DURATION": "00:00:04.063000000", "ENCODER": "x"}},
                                [{"index": 1, "codec_type": "audio", "codec_name": "aac"},
                                 {"index": 2, "codec_type": "subtitle", "codec_name": "mov_text"}]))
        streams = plan(info.streams, info.index, "matroska")
        e = default_encoding("matroska", ClipFormat("420", 8))
        command = encoder_command("in put.mkv", "out.mkv.part", "matroska", info, e, Fraction(25), streams,
                                  progress_fd=9)
        text = " ".join(command)
        for piece in ["-progress pipe:9", "-f yuv4mpegpipe -i pipe:0", "-map 0:v:0 -map 1:1 -map 1:2",
                      "-vf settb=1/1000,setpts=PTS+round(1.063000000/TB)", "-enc_time_base:v 1/1000",
                      "-fps_mode passthrough", "-c:1 copy", "-c:2 srt", "-metadata:s:v:0 language=jpn",
                      "-metadata:s:v:0 title=Film", "-map_metadata 1", "-map_chapters 1",
                      "-color_primaries bt2020", "-color_range pc", "-f matroska"]:
            self.assertIn(piece, text)
        # No input rate (FFmpeg would number the frames from 0), no per-stream
        # metadata mapping (it would stop the copy of the other streams' tags),
        # none of the old encoding's tags.
        for absent in ["-r", "-itsoffset", "-map_metadata:s:v:0", "DURATION=", "ENCODER="]:
            self.assertNotIn(absent, command if absent.startswith("-") else text)
        self.assertTrue(command[-1].startswith("file:/") and command[-1].endswith("/out.mkv.part"))
        self.assertTrue(command[command.index("-i", command.index("pipe:0")) + 1].endswith("/in put.mkv"))

    def test_mp4_titles_become_handler_names_and_colour_is_written(self):
        info = video_info(probe({"tags": {"title": "Film"}},
                                [{"index": 1, "codec_type": "audio", "codec_name": "aac", "tags": {"title": "Main"}}]))
        streams = plan(info.streams, info.index, "mp4")
        command = encoder_command("a.mkv", "b.mp4.part", "mp4", info, default_encoding("mp4", ClipFormat("420", 8)),
                                  Fraction(25), streams)
        text = " ".join(command)
        for piece in ["-metadata:s:v:0 handler_name=Film", "-metadata:s:1 handler_name=Main",
                      "-movflags +write_colr", "setpts=PTS+round(0.000000000/TB)"]:
            self.assertIn(piece, text)

    def test_a_colour_range_alone_is_said_twice(self):
        x264, ffv1 = default_encoding("mp4", ClipFormat("420", 10)), default_encoding("matroska", ClipFormat("420", 16))
        # colour tags, encoding, container, the options
        cases = [
            ({"color_range": "tv"}, x264, "mov",
             ["-color_range", "tv", "-x264-params", "videoformat=component", "-movflags", "+write_colr"]),
            ({"color_range": "tv", "color_space": "bt709"}, x264, "matroska",
             ["-color_range", "tv", "-colorspace", "bt709"]),
            ({"color_range": "pc"}, ffv1, "matroska", ["-color_range", "pc"]),
            ({}, x264, "mp4", ["-movflags", "+write_colr"]),
        ]
        for colour, encoding, container, options in cases:
            with self.subTest(colour=colour, codec=encoding.codec, container=container):
                self.assertEqual(colour_options(colour, encoding, container), options)

    def test_output_time_base(self):
        # the input's time base, the rate, OUT's time base
        cases = [(Fraction(1, 12800), Fraction(25), Fraction(1, 12800)),
                 (Fraction(1, 1000), Fraction(25), Fraction(1, 1000)),
                 (Fraction(1, 30000), Fraction(30000, 1001), Fraction(1, 30000)),
                 (Fraction(1, 1000), Fraction(30000, 1001), Fraction(1, 90000)),  # 33.367 ms: not whole ticks
                 (Fraction(1, 25), Fraction(75, 2), Fraction(1, 90000)),  # coarser than a frame
                 (Fraction(0), Fraction(25), Fraction(1, 90000))]
        for tb, rate, expected in cases:
            with self.subTest(tb=tb, rate=rate):
                info = video_info(probe())
                info.time_base = tb
                self.assertEqual(output_time_base(info, rate), expected)


if __name__ == "__main__":
    unittest.main()
