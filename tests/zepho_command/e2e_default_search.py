"""The default, --search auto: zepho-host chooses the range itself, or
refuses a picture it cannot tell from stripes."""

import os

from e2e_support import audio_hash, band_spread, check, make_clip, same_clip, zepho


def case_default_search(root, build, work):
    # A picture that hardly moves cannot be told from stripes: refused, and nothing written.
    still = os.path.join(work, "still.mp4")
    make_clip(still, seconds=2)
    refused = os.path.join(work, "refused.mp4")
    done = zepho(root, build, still, refused)
    check(done.returncode == 6, f"--search auto on a still picture ends with 6, not {done.returncode}")
    check(not os.path.exists(refused) and not os.path.exists(refused + ".part"), "a refusal writes no output")

    # The picture panning above the band: the host finds the band.
    source = os.path.join(work, "striped.mp4")
    make_clip(source, seconds=4, pan=True)
    out = os.path.join(work, "fixed.mp4")
    report = os.path.join(work, "report")
    done = zepho(root, build, source, out, "--report", report)
    print(done.stderr, end="")
    if not check(done.returncode == 0, f"--search auto ends with 0, not {done.returncode}"):
        return
    same_clip(source, out, "--search auto")
    check(audio_hash(source) == audio_hash(out), "the audio stream is copied bit for bit")
    before, after = band_spread(source), band_spread(out)
    print(f"band spread {before:.2f} before, {after:.2f} after")
    check(after < before / 3, f"the host's own range reduces the stripes: {before:.2f} before, {after:.2f} after")
    check(os.path.getsize(os.path.join(report, "columns.png")) > 0, "the report is written")
