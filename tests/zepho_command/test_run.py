"""Judging the chain's exit statuses, the progress bar, the report's figures,
the refusal to overwrite the input, the partial names, the places of a user
who cannot write the build, and the watcher that cleans up after a killed run."""

import array
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from zepho_command import environment, guard
from zepho_command.chain import judge
from zepho_command.failure import Failure
from zepho_command.main import frames_seen
from zepho_command.options import parse
from zepho_command.paths import check_paths, partial_path, same_file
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
                   "confirmed 235,204,5): gain table replaced; 320 columns measured",
                   "zepho-host: result source=search first=235 last=204 frames=5 start=3 dialog=16,223,1"]
        self.assertEqual(searched_range(summary, (1, 2, 3, 0), 240)[:4], (204, 235, 5, 3))
        # Gains learnt from the clip: no range was searched; the report's
        # figures are for the lines the dialog offers first, and it says why.
        learnt = ["zepho-host: 50 frames ...",
                  "zepho-host: result source=picture depth=3.100 uncertainty=0.4 expected=0.4 dialog=16,223,1"]
        first, last, frames, start, how = searched_range(learnt, None, 240)
        self.assertEqual((first, last, frames, start), (16, 223, 1, 0))
        self.assertIn("narrow stripes learnt from the picture", how)
        self.assertEqual(searched_range(["zepho-host: 5 frames; no search"], (9, 4, 2, 1), 240)[:4], (4, 9, 2, 1))
        loaded = ["zepho-host: 5 frames; no search", "zepho-host: result source=gains dialog=16,3,1"]
        self.assertEqual(searched_range(loaded, None, 20, searched=False)[:4], (3, 16, 1, 0))
        # A summary that names no lines: said so, and the whole frame.
        first, last, frames, start, how = searched_range(["zepho-host: 5 frames"], None, 240)
        self.assertEqual((first, last, frames, start), (0, 239, 1, 0))
        self.assertIn("does not say", how)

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


class PartialNames(unittest.TestCase):
    def test_table(self):
        # OUT's name, the partial file's name
        cases = [
            ("clip.mp4", "clip.mp4.part"),
            ("x" * 250 + ".mp4", "x" * 250 + ".part"),  # a legal name whose .part would be too long
            ("é" * 125 + ".mp4", "é" * 125 + ".part"),  # cut on a character's edge
            ("x" * 249 + "é.mp4", "x" * 249 + ".part"),  # not through one
        ]
        with tempfile.TemporaryDirectory() as d:
            for name, part in cases:
                with self.subTest(name=name[-12:]):
                    made = partial_path(os.path.join(d, name))
                    self.assertEqual(os.path.basename(made), part)
                    self.assertLessEqual(len(os.fsencode(os.path.basename(made))), 255)
                    open(made, "wb").close()  # the file system takes it

    def test_another_suffix(self):
        self.assertEqual(partial_path("/tmp/a.mp4", ".rotated.part"), "/tmp/a.mp4.rotated.part")


class HostSummary(unittest.TestCase):
    def test_frames_seen(self):
        self.assertEqual(frames_seen(["zepho-host: 75 frames 320x240 4:2:0, 0.019 ms per frame"]), 75)
        self.assertEqual(frames_seen(["zepho-host: frame 12, 3.0 frames/s"]), 0)


class OtherUsers(unittest.TestCase):
    """A user who cannot write the build: logs and a Wine prefix of their own."""

    def test_places(self):
        with tempfile.TemporaryDirectory() as d:
            build, cache = os.path.join(d, "build", "win64"), os.path.join(d, "cache")
            os.makedirs(os.path.join(build, "wineprefix"))
            mine = os.getuid()
            old = os.environ.get("XDG_CACHE_HOME")
            os.environ["XDG_CACHE_HOME"] = cache
            try:
                self.assertEqual(environment.user_prefix(build, mine), "")
                self.assertEqual(environment.user_prefix(build, mine + 1),
                                 os.path.join(cache, "zepho", "wineprefix-win64"))
                os.rmdir(os.path.join(build, "wineprefix"))
                self.assertEqual(environment.user_prefix(build, mine), "")  # theirs to make
                self.assertEqual(environment.logs_folder(d), os.path.join(d, "build", "logs"))
                if os.geteuid() != 0:  # root writes anywhere
                    os.chmod(os.path.join(d, "build"), 0o555)
                    self.assertEqual(environment.logs_folder(d), os.path.join(cache, "zepho", "logs"))
            finally:
                os.chmod(os.path.join(d, "build"), 0o755)
                if old is None:
                    del os.environ["XDG_CACHE_HOME"]
                else:
                    os.environ["XDG_CACHE_HOME"] = old


class Watcher(unittest.TestCase):
    """The watcher: what it is told to clean is cleaned when the pipe closes
    without the word "end", and left alone with it."""

    def start_watched(self, d):
        sleeper = subprocess.Popen(["sleep", "60"], start_new_session=True)
        files = [os.path.join(d, "out.mp4.part"), os.path.join(d, "odd\nname 'x'.part")]
        for path in files:
            open(path, "wb").close()
        folder = os.path.join(d, "tmp")
        os.mkdir(folder)
        open(os.path.join(folder, "host.log"), "wb").close()
        g = guard.Guard()
        g.group(sleeper.pid)
        for path in [folder, *files]:
            g.path(path)
        return g, sleeper, files, folder

    def test_a_killed_command_is_cleaned_up_after(self):
        with tempfile.TemporaryDirectory() as d:
            g, sleeper, files, folder = self.start_watched(d)
            g.forget(files[1])  # committed: the user's now
            g.process.stdin.close()  # as when the command dies
            g.process.wait(10)
            self.assertEqual(sleeper.wait(10), -signal.SIGTERM)
            self.assertEqual(sorted(os.listdir(d)), [os.path.basename(files[1])])

    def test_a_command_that_ended_keeps_everything(self):
        with tempfile.TemporaryDirectory() as d:
            g, sleeper, files, folder = self.start_watched(d)
            g.end()
            self.assertEqual(g.process.returncode, 0)
            self.assertIsNone(sleeper.poll())
            sleeper.kill()
            sleeper.wait()
            self.assertTrue(all(os.path.exists(p) for p in [*files, folder]))

    def test_a_stage_dies_with_the_command(self):
        # A parent that starts a tied child and is then killed outright.
        code = ("import subprocess, sys, time; sys.path.insert(0, sys.argv[1]); from zepho_command import guard; "
                "p = subprocess.Popen(['sleep', '60'], preexec_fn=guard.tie_to_parent); print(p.pid, flush=True); "
                "time.sleep(60)")
        parent = subprocess.Popen([sys.executable, "-c", code, os.path.dirname(os.path.dirname(guard.__file__))],
                                  stdout=subprocess.PIPE, text=True)
        child = int(parent.stdout.readline())
        parent.stdout.close()
        parent.kill()
        parent.wait()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and _running(child):
            time.sleep(0.05)
        self.assertFalse(_running(child))


def _running(pid):
    """Whether `pid` runs (a zombie, which this test's init may not reap soon, counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


if __name__ == "__main__":
    unittest.main()
