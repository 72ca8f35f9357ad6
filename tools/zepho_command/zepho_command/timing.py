"""The timing of a video's frames, from the presentation times of its
packets: the rate it has, and the frames it lost to damage or an early end."""

from fractions import Fraction


def _gaps(times):
    """(sorted times, sorted gaps between neighbours, the typical gap) or None when too few."""
    known = sorted(t for t in times if t is not None)
    if len(known) < 3:
        return None
    gaps = sorted(b - a for a, b in zip(known, known[1:]))
    typical = gaps[len(gaps) // 2]
    return (known, gaps, typical) if typical > 0 else None


def frame_timing(timestamps, tick):
    """(variable, average rate) from the presentation times of the video's
    packets, in seconds, and the time base's tick: variable when the gaps
    between frames differ by more than 1 % of the typical gap and more than
    two ticks (a millisecond time base rounds 29.97 frames/s to gaps of 33
    and 34 ms). The average rate counts every frame over the span from the
    first to the end of the last (which lasts a typical gap)."""
    found = _gaps(timestamps)
    if not found:
        return False, Fraction(0)
    times, gaps, typical = found
    variable = gaps[-1] - gaps[0] > max(typical / 100, 2 * tick)
    span = times[-1] - times[0] + typical
    return variable, Fraction(len(times) / span).limit_denominator(1001000)


def typical_gap(timestamps):
    """The median gap between neighbouring frames, or 0 when too few frames tell."""
    found = _gaps(timestamps)
    return found[2] if found else 0.0


def span(timestamps):
    """Seconds from the first frame's start to the end of the last (which
    lasts a typical gap), or 0 when too few frames tell."""
    found = _gaps(timestamps)
    return found[0][-1] - found[0][0] + found[2] if found else 0.0


def lost_frames(timestamps, tick, declared_frames, declared_end, warnings, stored=None):
    """(expected, read, why) when the video lost frames, else None.

    `timestamps` are the packets' presentation times in seconds (None where
    unknown), `declared_frames` the count the container states (0: none),
    `declared_end` where it says the video ends (0: unknown), `warnings` what
    FFmpeg's reader said while reading every packet, `stored` the packets
    read, shown or not (the container's count includes those it does not
    show; by default the timestamps' count).

    Fewer packets than the container states is a loss by itself. A jump in
    the times, or times that end well before the stated end, are a loss only
    where the reader also complained: a variable frame rate jumps too, and a
    video may end before the file does, but neither makes the reader skip
    bytes or meet the end of the file too soon."""
    read = len(timestamps)
    stored = read if stored is None else stored
    if declared_frames and stored < declared_frames:
        return declared_frames, stored, f"the container lists {declared_frames}"
    if not warnings or not _gaps(timestamps):
        return None
    times = sorted(t for t in timestamps if t is not None)
    gaps = [b - a for a, b in zip(times, times[1:])]
    # Frames are missing where a gap holds room for more than a frame and a
    # half of the gaps around it (a rate that changes changes those too).
    missing, widest = 0, 0.0
    for i, gap in enumerate(gaps):
        local = _median(gaps[max(0, i - _NEIGHBOURS):i] + gaps[i + 1:i + 1 + _NEIGHBOURS])
        if local > 0 and gap > 1.5 * local:
            missing += round(gap / local) - 1
            widest = max(widest, gap)
    last = _median(gaps[-_NEIGHBOURS:])
    end = times[-1] + last
    early = round((declared_end - end) / last) if declared_end and declared_end - end > 1.5 * last else 0
    if not missing and not early:
        return None
    reader = warnings[-1].split("] ", 1)[-1].strip()
    where = f"it ends at {end:.3f} s, not {declared_end:.3f} s" if early else f"its times jump by {widest:.3f} s"
    return read + missing + early, read, f"{where}; FFmpeg's reader says: {reader}"


_NEIGHBOURS = 4  # gaps on each side that tell a gap's usual length


def _median(values):
    values = sorted(values)
    return values[len(values) // 2] if values else 0.0
