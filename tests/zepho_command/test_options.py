"""The command line of ./zepho: what is accepted, and the one line for what is not."""

import unittest

from zepho_command.failure import Failure
from zepho_command.options import parse, range_notes


class AcceptedCommandLines(unittest.TestCase):
    def test_table(self):
        # argv, then the fields that must come out
        cases = [
            (["in.mp4", "out.mp4"], dict(search="auto", gains="", strength=256, crf=None, container="mp4")),
            (["in.mov", "OUT.MKV", "--search", "204,235,5"], dict(search="204,235,5", container="matroska")),
            (["a b.mp4", "c'd\".mov", "--search=300,100,2@7"], dict(input="a b.mp4", output="c'd\".mov")),
            (["in.mp4", "out.y4m", "--gains", "g.bin", "--strength", "0"], dict(search="", gains="g.bin", strength=0)),
            (["in.mp4", "out.mp4", "--crf", "0", "--codec", "libx265"], dict(crf=0, codec="libx265")),
            (["in.mp4", "out.mp4", "--save-gains", "g.bin", "--report", "r"], dict(save_gains="g.bin", report="r")),
            (["--", "-in.mp4", "-out.mp4"], dict(input="-in.mp4", output="-out.mp4")),
        ]
        for argv, expected in cases:
            with self.subTest(argv=argv):
                o = parse(argv)
                for field, value in expected.items():
                    self.assertEqual(getattr(o, field), value, field)

    def test_explicit_range(self):
        cases = [("auto", None), ("204,235,5", (204, 235, 5, 0)), ("300,100,2@7", (300, 100, 2, 7)),
                 ("-3,10,1", (-3, 10, 1, 0))]
        for search, expected in cases:
            with self.subTest(search=search):
                self.assertEqual(parse(["i.mp4", "o.mp4", "--search", search]).explicit_range(), expected)

    def test_help(self):
        self.assertTrue(parse(["--help"]).help)
        self.assertTrue(parse(["in.mp4", "-h"]).help)


class RefusedCommandLines(unittest.TestCase):
    def test_table(self):
        # argv, a phrase the one line must hold
        cases = [
            ([], "give an input and an output"),
            (["in.mp4"], "give an input and an output"),
            (["a.mp4", "b.mp4", "c.mp4"], "give an input and an output"),
            (["in.mp4", "out.avi"], "must end in .mp4"),
            (["in.mp4", "out"], "must end in .mp4"),
            (["-", "out.mp4"], "must be files"),
            (["in.mp4", "-"], "must be files"),
            (["in.mp4", "out.mp4", "--search", "1,2"], "--search takes auto or FIRST,LAST,FRAMES"),
            (["in.mp4", "out.mp4", "--search", "1,2,0"], "at least one frame"),
            (["in.mp4", "out.mp4", "--search"], "--search needs a value"),
            (["in.mp4", "out.mp4", "--strength", "257"], "between 0 and 256"),
            (["in.mp4", "out.mp4", "--strength", "-1"], "between 0 and 256"),
            (["in.mp4", "out.mp4", "--strength", "half"], "whole number"),
            (["in.mp4", "out.mp4", "--crf", "64"], "between 0 and 63"),
            (["in.mp4", "out.mp4", "--gains", "g", "--search", "auto"], "give one of --gains and --search"),
            (["in.mp4", "out.mp4", "--gains", "g", "--save-gains", "h"], "with --gains there is none"),
            (["in.mp4", "out.y4m", "--crf", "10"], "raw video"),
            (["in.mp4", "out.mp4", "--fast"], "unknown option --fast"),
        ]
        for argv, phrase in cases:
            with self.subTest(argv=argv):
                with self.assertRaises(Failure) as caught:
                    parse(argv)
                self.assertEqual(caught.exception.code, 2)
                self.assertIn(phrase, caught.exception.message)
                self.assertNotIn("\n", caught.exception.message)


class RangeOnThePicture(unittest.TestCase):
    def test_table(self):
        # --search on a picture of 240 lines: phrases of the notes (None: refused with 2)
        cases = [
            ("204,235,5", []),
            ("auto", []),
            ("20,10,1", ["taken as 10 to 20"]),
            ("0,300,1", ["lines 0 to 239 are measured"]),
            ("-5,15,1", ["lines 0 to 15 are measured"]),
            ("300,-5,1", ["taken as -5 to 300", "lines 0 to 239 are measured"]),
            ("240,300,1", None),
            ("-20,-1,1", None),
        ]
        for search, phrases in cases:
            with self.subTest(search=search):
                o = parse(["in.mp4", "out.mp4", "--search", search])
                if phrases is None:
                    with self.assertRaises(Failure) as caught:
                        range_notes(o, 240)
                    self.assertEqual(caught.exception.code, 2)
                    self.assertIn("lie outside the picture, whose lines are 0 to 239", caught.exception.message)
                    continue
                notes = range_notes(o, 240)
                self.assertEqual(len(notes), len(phrases), notes)
                for note, phrase in zip(notes, phrases):
                    self.assertIn(phrase, note)


if __name__ == "__main__":
    unittest.main()
