"""The progress bar on a terminal, fed by FFmpeg's -progress key=value lines."""


def parse_progress(lines):
    """The last frame count in a block of FFmpeg -progress lines, and whether it ended."""
    frame, ended = None, False
    for line in lines:
        key, _, value = line.strip().partition("=")
        if key == "frame" and value.isdigit():
            frame = int(value)
        elif key == "progress" and value == "end":
            ended = True
    return frame, ended


def _clock(seconds):
    seconds = int(round(seconds))
    h, rest = divmod(seconds, 3600)
    return f"{h}:{rest // 60:02d}:{rest % 60:02d}" if h else f"{rest // 60}:{rest % 60:02d}"


def bar(done, total, elapsed, width=30):
    """One line: the bar, frames done of the total, frames per second and the
    time left (the total is an estimate from the duration when the container
    gives no count; an unknown total shows no bar)."""
    fps = done / elapsed if elapsed > 0 else 0.0
    if total and total > 0:
        share = min(1.0, done / total)
        filled = int(share * width)
        left = f"{_clock((total - done) / fps)} left" if fps > 0 and done < total else "--:-- left"
        return f"[{'#' * filled}{'.' * (width - filled)}] {done}/{total} frames  {fps:.1f} fps  {left}"
    return f"{done} frames  {fps:.1f} fps"
