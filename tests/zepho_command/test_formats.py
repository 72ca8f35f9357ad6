"""From what ffprobe says of the input to the clip format zepho-host gets and
the encoding of OUT."""

import unittest
from fractions import Fraction

from zepho_command.commands import default_encoding, encoder_command
from zepho_command.failure import Failure
from zepho_command.probe import ClipFormat, clip_format, colour_tags, frame_timing, video_info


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


class FrameTiming(unittest.TestCase):
    def test_table(self):
        ms = 0.001
        # packet times, tick, variable?, average rate
        cases = [
            ([i / 25 for i in range(50)], 1 / 12800, False, Fraction(25)),
            ([round(i * 1001 / 30000, 3) for i in range(300)], ms, False, Fraction(30000, 1001)),  # gaps of 33 and 34 ms
            ([i / 25 for i in range(10)] + [i / 25 for i in range(20, 50)], ms, True, Fraction(20)),  # 0.4 s gap
            ([3 / 25, 0, 2 / 25, 1 / 25, 4 / 25], 1 / 90000, False, Fraction(25)),  # in decoding order
            ([0, None, 1 / 25, 2 / 25, 3 / 25], 1 / 90000, False, Fraction(25)),  # a packet without a time
            ([0, 1], ms, False, Fraction(0)),  # too short to tell
        ]
        for times, tick, variable, average in cases:
            with self.subTest(times=times[:6]):
                v, a = frame_timing(times, tick)
                self.assertEqual(v, variable)
                if average:
                    self.assertAlmostEqual(float(a), float(average), places=2)


class EncoderCommand(unittest.TestCase):
    def test_streams_tags_and_timing(self):
        info = video_info(probe({"start_time": "0.5", "color_primaries": "bt2020", "color_range": "pc"}))
        e = default_encoding("matroska", ClipFormat("420", 8))
        command = encoder_command("in put.mkv", "out.mkv.part", "matroska", info, e, Fraction(25), 9)
        text = " ".join(command)
        for piece in ["-progress pipe:9", "-r 25/1", "-itsoffset 0.500000", "-i pipe:0", "-map 1:a?", "-map 1:s?",
                      "-map 1:t?", "-c:a copy", "-c:s copy", "-c:t copy", "-map_metadata 1", "-map_chapters 1",
                      "-color_primaries bt2020", "-color_range pc", "-f matroska"]:
            self.assertIn(piece, text)
        self.assertTrue(command[-1].startswith("file:/") and command[-1].endswith("/out.mkv.part"))
        self.assertTrue(command[command.index("-i", command.index("pipe:0")) + 1].endswith("/in put.mkv"))

    def test_mp4_has_no_attachments_and_no_offset_at_zero(self):
        command = encoder_command("a.mp4", "b.mp4.part", "mp4", video_info(probe()),
                                  default_encoding("mp4", ClipFormat("420", 8)), Fraction(25), 5)
        self.assertNotIn("-itsoffset", command)
        self.assertNotIn("1:t?", command)


if __name__ == "__main__":
    unittest.main()
