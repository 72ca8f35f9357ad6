"""./zepho end to end, on short clips made with FFmpeg at test time (fixed
sources and fixed bytes: every run sees the same files).

  python3 e2e.py CASE ROOT BUILD
    chain           a file through the whole chain to .mp4, .mkv and .y4m: frames, duration,
                    the audio bit for bit, stripes reduced, the report, the saved gains reused,
                    names with spaces and quotes, the progress bar on a terminal only
    errors          every refusal and fault: its exit code, one line, no output left
    interrupt       Ctrl-C in mid-run, and the command killed outright: every process
                    stopped, nothing left behind
    default_search  the default, --search auto: the host chooses the range itself
    timing          start times, variable frame rates, interlacing, rotation, odd sizes
    streams         per-stream tags, attachments, subtitles and PCM into .mp4, colour range,
                    streams left out, a long name
    other_user      run by a user who cannot write the build (only when the test runs as root)

Runs ./zepho of ROOT with the Windows build BUILD (ZEPHO_BUILD_DIR). Exit 77
(skipped) where FFmpeg is missing."""

import shutil
import sys
import tempfile

from e2e_chain import case_chain
from e2e_default_search import case_default_search
from e2e_errors import case_errors
from e2e_interrupt import case_interrupt
from e2e_keeps import case_streams, case_timing
from e2e_other_user import case_other_user
from e2e_support import check

CASES = {"chain": case_chain, "errors": case_errors, "interrupt": case_interrupt,
         "default_search": case_default_search, "timing": case_timing, "streams": case_streams,
         "other_user": case_other_user}


def main():
    case, root, build = sys.argv[1:4]
    if shutil.which("ffmpeg") is None or shutil.which("ffprobe") is None:
        print("skipped: FFmpeg is not installed (sh tools/setup.sh installs it)")
        return 77
    with tempfile.TemporaryDirectory(prefix="zepho-e2e-") as work:
        skipped = CASES[case](root, build, work)
    if skipped:
        print(f"skipped: {skipped}")
        return 77
    print(f"{case}: {'passed' if not check.failures else f'{check.failures} checks failed'}")
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
