"""The check after every run: OUT against the input, where each difference
is either one the notes announced or a failure."""

import copy
import unittest
from fractions import Fraction

from zepho_command.probe import Stream, VideoInfo
from zepho_command.streams import plan
from zepho_command.verify import Expected, differences


def clip(**fields):
    """A 3 s clip at 25 frames/s with a Japanese audio track and a subtitle, as ffprobe tells it."""
    info = VideoInfo(width=320, height=240, pix_fmt="yuv420p", rate=Fraction(25), average_rate=Fraction(25),
                     start_time=1.063, frames=75, duration=3.0, colour={"color_range": "tv"}, rotation=90, index=0,
                     field_order="tt", sar="4:3", span=3.0, chapters=2, format_tags={"title": "A clip"},
                     streams=[Stream(0, "video", "h264", {}, 1.063),
                              Stream(1, "audio", "aac", {"language": "jpn", "title": "Main"}, 0.0),
                              Stream(2, "subtitle", "subrip", {"language": "eng"}, 0.2)])
    for key, value in fields.items():
        setattr(info, key, value)
    return info


def expected(container="matroska", source=None, **fields):
    source = source or clip()
    e = Expected(container, plan(source.streams, source.index, container, file_start=source.file_start),
                 dict(source.colour))
    for key, value in fields.items():
        setattr(e, key, value)
    return e


def changed(info, index, **fields):
    """`info` with stream `index` changed."""
    info = copy.deepcopy(info)
    for key, value in fields.items():
        setattr(info.streams[index], key, value)
    return info


class Differences(unittest.TestCase):
    def test_the_same_clip_passes(self):
        self.assertEqual(differences(clip(), clip(), expected()), [])
        # what the containers tell differently of the same thing
        out = clip(sar="1:1", streams=[Stream(0, "video", "h264", {"language": "und"}, 1.063),
                                       *clip().streams[1:]])
        self.assertEqual(differences(clip(sar=""), out, expected()), [])

    def test_each_difference_is_named(self):
        source = clip()
        # what OUT has instead, a phrase of the difference
        cases = [
            (clip(frames=74), "video frames: 75 in the input, 74 in OUT"),
            (clip(width=321), "size: 320x240"),
            (clip(sar="1:1"), "sample aspect ratio: 4:3"),
            (clip(field_order="progressive"), "field order: top first in the input, progressive in OUT"),
            (clip(span=2.9), "video duration: 3.000 s"),
            (clip(start_time=0.0), "video start: 1.063 s in the input, 0.000 s"),
            (clip(colour={}), "color_range: tv in the input, unset in OUT"),
            (clip(rotation=0), "rotation: 90 in the input, 0 in OUT"),
            (clip(chapters=0), "chapters: 2"),
            (clip(format_tags={}), "title: A clip in the input, None in OUT"),
            (clip(streams=clip().streams[:2]), "streams besides the video: 2 in the input, 1 in OUT"),
            (changed(source, 1, tags={"title": "Main"}), "stream #1 (audio, aac) tags"),
            (changed(source, 1, tags={"language": "jpn"}), "'title': 'Main'"),
            (changed(source, 1, start_time=0.1), "stream #1 (audio, aac) start: 0.000 s in the input, 0.100 s"),
        ]
        for out, phrase in cases:
            with self.subTest(phrase=phrase):
                found = differences(source, out, expected())
                self.assertEqual(len(found), 1, found)
                self.assertIn(phrase, found[0])

    def test_within_a_frame_is_the_same_time(self):
        self.assertEqual(differences(clip(), clip(start_time=1.063 + 0.039, span=3.039), expected()), [])
        self.assertEqual(len(differences(clip(), clip(start_time=1.063 + 0.045), expected())), 1)

    def test_announced_changes_pass(self):
        source = clip()
        # OUT, the expectations the notes made
        cases = [
            (clip(rotation=0), expected(keeps_rotation=False)),  # .mkv holds no rotation
            (clip(field_order="progressive"), expected(field_order="progressive")),  # the encoder codes frames
            (clip(field_order="tb"), expected()),  # top first, as the container words it
            (clip(colour={}), expected(colour={})),  # the trial showed the tag lost
            (clip(streams=[Stream(0, "video", "h264", {}, 1.063),
                           Stream(1, "audio", "alac", {"language": "jpn", "handler_name": "Main"}, 0.0),
                           Stream(2, "subtitle", "mov_text", {"language": "eng"}, 0.0)]), expected("mp4")),
        ]
        for out, e in cases:
            with self.subTest(out=out.streams[1].tags, e=(e.container, e.keeps_rotation, e.field_order)):
                self.assertEqual(differences(source, out, e), [])

    def test_a_mkv_starts_with_the_sound_the_input_hid(self):
        # The input hides 0.5 s of its audio's first packets; .mkv shows them,
        # and its video starts that much later.
        source = changed(clip(start_time=0.0), 1, lead_in=0.5)
        source.streams[0].start_time = 0.0
        e = expected(source=source)
        out = changed(clip(start_time=0.5), 1, start_time=0.0)
        self.assertAlmostEqual(e.streams.shift, 0.5)
        self.assertEqual(differences(source, out, e), [])
        self.assertIn("video start", differences(source, clip(start_time=0.0), e)[0])

    def test_a_raw_clip_holds_the_video_only(self):
        out = clip(start_time=0.0, colour={}, rotation=0, chapters=0, format_tags={}, streams=clip().streams[:1])
        self.assertEqual(differences(clip(), out, expected("yuv4mpegpipe")), [])
        self.assertIn("video frames", differences(clip(), clip(frames=70), expected("yuv4mpegpipe"))[0])


if __name__ == "__main__":
    unittest.main()
