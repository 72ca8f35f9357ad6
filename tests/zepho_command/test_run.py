"""Judging the chain's exit statuses, the progress bar, the report's figures,
and the refusal to overwrite the input."""

import array
import os
import tempfile
import unittest

from zepho_command.chain import judge
from zepho_command.failure import Failure
from zepho_command.main import check_paths, same_file
from zepho_command.options import parse
from zepho_command.progress import bar, parse_progress
from zepho_command.report import clamp_range, column_means, searched_range, unevenness


class Blame(unittest.TestCase):
    def test_table(self):
        # statuses of decoder, host, encoder (None: not run), their last lines, the code and a phrase (None: success)
        cases = [
            ((0, 0, 0), ("", "", ""), None, None),
            ((0, 0, None), ("", "", ""), None, None),  # a .y4m output has no encoder
            ((1, 4, 0), ("Invalid data found when processing input", "zepho-host: the clip is cut short", ""),
             4, "FFmpeg could not decode the input: Invalid data"),
            ((1, 0, 0), ("Error while decoding stream #0:0", "", ""), 4, "FFmpeg could not decode"),
            ((1, 3, 1), ("av_interleaved_write_frame(): Broken pipe", "zepho-host: zepho.auf is no filter", ""),
             3, "zepho-host: zepho.auf is no filter"),
            ((-13, 6, 0), ("", "zepho-host: the search did not replace the gain table", ""),
             6, "zepho-host: the search did not replace"),
            ((0, 7, 1), ("", "zepho-host: the search did not end", "pipe:0: Invalid data"), 7, "did not end"),
            ((0, 5, 0), ("", "zepho-host: cannot write standard output", ""), 5, "cannot write"),
            ((-13, 5, 1), ("", "zepho-host: cannot write to standard output", "Could not find tag for codec"),
             5, "FFmpeg could not write the output: Could not find tag"),
            ((0, -11, 0), ("", "", ""), 3, "ended abnormally"),
            ((0, 0, 1), ("", "", "Could not find tag for codec pcm_s16le in stream #1"),
             5, "FFmpeg could not write the output: Could not find tag"),
        ]
        names = ("decoder", "host", "encoder")
        for statuses, lines, code, phrase in cases:
            with self.subTest(statuses=statuses):
                failure = judge({n: s for n, s in zip(names, statuses) if s is not None}, dict(zip(names, lines)))
                if code is None:
                    self.assertIsNone(failure)
                else:
                    self.assertEqual(failure.code, code)
                    self.assertIn(phrase, failure.message)


class Progress(unittest.TestCase):
    def test_parse(self):
        self.assertEqual(parse_progress(["frame=12\n", "fps=3.0\n", "progress=continue\n"]), (12, False))
        self.assertEqual(parse_progress(["fps=0\n", "progress=end\n"]), (None, True))

    def test_bar(self):
        # done, total, elapsed seconds, the line
        cases = [
            (0, 100, 1.0, "[..........] 0/100 frames  0.0 fps  --:-- left"),
            (50, 100, 5.0, "[#####.....] 50/100 frames  10.0 fps  0:05 left"),
            (100, 100, 10.0, "[##########] 100/100 frames  10.0 fps  --:-- left"),
            (120, 100, 10.0, "[##########] 120/100 frames  12.0 fps  --:-- left"),  # the total was an estimate
            (10, 36010, 1.0, "[..........] 10/36010 frames  10.0 fps  1:00:00 left"),
            (7, 0, 2.0, "7 frames  3.5 fps"),
        ]
        for done, total, elapsed, line in cases:
            with self.subTest(done=done, total=total):
                self.assertEqual(bar(done, total, elapsed, width=10), line)


class ReportFigures(unittest.TestCase):
    def test_range_from_the_host_summary_first(self):
        summary = ["zepho-host: 50 frames 320x240 4:2:0, ...; search at frame 3 (dialog offered 16,223,1, "
                   "confirmed 235,204,5): gain table replaced; 320 columns measured"]
        self.assertEqual(searched_range(summary, (1, 2, 3, 0), 240)[:4], (204, 235, 5, 3))
        self.assertEqual(searched_range(["zepho-host: 5 frames; no search"], (9, 4, 2, 1), 240)[:4], (4, 9, 2, 1))
        self.assertEqual(searched_range([], None, 240, searched=False)[:4], (16, 223, 1, 0))
        self.assertEqual(searched_range([], None, 20, searched=False)[:4], (0, 19, 1, 0))
        # --search auto with a summary that names no range: said so, not taken for "no search"
        self.assertIn("does not say", searched_range(["zepho-host: 5 frames"], None, 240)[4])

    def test_clamp(self):
        # first, last, frames, start, height, total frames -> within the clip
        cases = [((204, 235, 5, 0, 240, 50), (204, 235, 5, 0)),
                 ((-5, 900, 5, 48, 240, 50), (0, 239, 2, 48)),
                 ((10, 20, 5, 99, 240, 50), (10, 20, 1, 49)),
                 ((10, 20, 5, 3, 240, 0), (10, 20, 5, 3))]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertEqual(clamp_range(*args), expected)

    def test_column_means_and_unevenness(self):
        # two rows of three columns: means 2, 4, 6
        samples = array.array("H", [1, 4, 5, 3, 4, 7])
        means = column_means(samples, 3)
        self.assertEqual(means, [2, 4, 6])
        spread, rms = unevenness(means)
        self.assertAlmostEqual(spread, 100.0)  # (6 - 2) / 4
        self.assertAlmostEqual(rms, 100 * (8 / 3) ** 0.5 / 4)
        self.assertEqual(unevenness([0, 0]), (0.0, 0.0))


class Paths(unittest.TestCase):
    def test_the_input_is_never_the_output(self):
        with tempfile.TemporaryDirectory() as d:
            clip = os.path.join(d, "clip.mp4")
            open(clip, "wb").close()
            os.link(clip, os.path.join(d, "hard.mp4"))
            os.symlink(clip, os.path.join(d, "soft.mp4"))
            os.mkdir(os.path.join(d, "sub"))
            for out in ("clip.mp4", "./sub/../clip.mp4", "hard.mp4", "soft.mp4"):
                with self.subTest(out=out):
                    self.assertTrue(same_file(clip, os.path.join(d, out)))
                    with self.assertRaises(Failure) as caught:
                        check_paths(parse([clip, os.path.join(d, out)]))
                    self.assertEqual(caught.exception.code, 2)
            # IN named like OUT's partial file
            part = os.path.join(d, "x.mp4.part")
            open(part, "wb").close()
            with self.assertRaises(Failure):
                check_paths(parse([part, os.path.join(d, "x.mp4")]))
            self.assertFalse(same_file(clip, os.path.join(d, "other.mp4")))
            check_paths(parse([clip, os.path.join(d, "other.mp4")]))

    def test_missing_input_and_output_folder(self):
        # input, output, code
        cases = [("/nonexistent/in.mp4", "/tmp/out.mp4", 4), ("/tmp", "/tmp/out.mp4", 4),
                 (__file__, "/nonexistent/out.mp4", 5)]
        for source, out, code in cases:
            with self.subTest(source=source, out=out):
                with self.assertRaises(Failure) as caught:
                    check_paths(parse([source, out]))
                self.assertEqual(caught.exception.code, code)


if __name__ == "__main__":
    unittest.main()
