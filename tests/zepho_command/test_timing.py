"""The timing of the input's frames: a variable rate told from an even one,
and frames lost to damage or an early end told from both."""

import unittest
from fractions import Fraction

from zepho_command.timing import frame_timing, lost_frames, span

TICK = 1 / 1000
EVEN = [i / 25 for i in range(75)]                                   # 3 s at 25 frames/s
GAP = [i / 25 for i in range(27)] + [i / 25 for i in range(60, 75)]   # frames 27 to 59 missing
CUT = [i / 25 for i in range(38)]                                    # the second half missing
STEPS = [i / 25 for i in range(25)] + [1 + i / 50 for i in range(50)]  # 25 frames/s, then 50


class FrameTiming(unittest.TestCase):
    def test_table(self):
        # packet times, tick, variable?, average rate
        cases = [
            ([i / 25 for i in range(50)], 1 / 12800, False, Fraction(25)),
            ([round(i * 1001 / 30000, 3) for i in range(300)], TICK, False, Fraction(30000, 1001)),  # 33 and 34 ms
            ([i / 25 for i in range(10)] + [i / 25 for i in range(20, 50)], TICK, True, Fraction(20)),  # 0.4 s gap
            (STEPS, TICK, True, Fraction(75, 2)),
            ([3 / 25, 0, 2 / 25, 1 / 25, 4 / 25], 1 / 90000, False, Fraction(25)),  # in decoding order
            ([0, None, 1 / 25, 2 / 25, 3 / 25], 1 / 90000, False, Fraction(25)),  # a packet without a time
            ([0, 1], TICK, False, Fraction(0)),  # too short to tell
        ]
        for times, tick, variable, average in cases:
            with self.subTest(times=times[:6]):
                v, a = frame_timing(times, tick)
                self.assertEqual(v, variable)
                if average:
                    self.assertAlmostEqual(float(a), float(average), places=2)

    def test_span(self):
        self.assertAlmostEqual(span(EVEN), 3.0)
        self.assertAlmostEqual(span([t + 1.063 for t in EVEN]), 3.0)
        self.assertAlmostEqual(span(STEPS), 2.0)
        self.assertEqual(span([0, 1]), 0.0)


class LostFrames(unittest.TestCase):
    def test_table(self):
        warned = ["[matroska,webm @ 0x1] File ended prematurely"]
        # times, declared count, declared end, the reader's warnings, (expected, read) or None
        cases = [
            (EVEN, 0, 3.0, [], None),
            (EVEN, 75, 3.0, warned, None),  # a warning alone loses nothing
            (GAP, 0, 3.0, warned, (75, 42)),  # damage the reader skipped
            (GAP, 0, 3.0, [], None),  # the same jump in a clean file is a variable frame rate
            (CUT, 0, 3.0, warned, (75, 38)),
            (CUT, 0, 3.0, [], None),  # a video may end before the declared end of a clean file
            (CUT, 0, 0.0, warned, None),  # nothing declared: nothing to miss
            (CUT, 75, 0.0, [], (75, 38)),  # fewer packets than the container lists
            (STEPS, 0, 2.0, warned, None),  # a rate that changes loses nothing
            ([t + 1.063 for t in CUT], 0, 4.063, warned, (75, 38)),  # from a late start
        ]
        for times, declared, end, warnings, expected in cases:
            with self.subTest(frames=len(times), declared=declared, end=end, warned=bool(warnings)):
                lost = lost_frames(times, TICK, declared, end, warnings)
                self.assertEqual(lost[:2] if lost else None, expected)
                if lost:
                    self.assertNotIn("\n", lost[2])

    def test_the_reason_names_the_place_and_the_reader(self):
        why = lost_frames(GAP, TICK, 0, 3.0, ["[matroska,webm @ 0x1] Element exceeds its master"])[2]
        self.assertIn("jump by 1.360 s", why)
        self.assertIn("Element exceeds its master", why)
        self.assertIn("ends at 1.520 s, not 3.000 s", lost_frames(CUT, TICK, 0, 3.0, ["x"])[2])


if __name__ == "__main__":
    unittest.main()
