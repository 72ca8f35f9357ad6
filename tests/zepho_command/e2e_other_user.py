"""./zepho run by a user who cannot write the build (root built it): the
logs and a Wine prefix of the user's own go to the user's cache folder, and
the run succeeds. Checked as "nobody" where the test runs as root; a test
that runs as another user already is that case throughout."""

import os
import pwd
import shutil

from e2e_support import check, make_clip, neutral_gains, succeeded, zepho


def case_other_user(root, build, work):
    if os.geteuid() != 0:
        return "the tests run as a user other than root already"
    if shutil.which("setpriv") is None:
        return "setpriv (util-linux) is missing"
    nobody = pwd.getpwnam("nobody")
    home = os.path.join(work, "home")
    os.mkdir(home)
    source, gains = os.path.join(home, "clip.mp4"), neutral_gains(os.path.join(home, "neutral.bin"))
    make_clip(source, seconds=1)
    for folder, _, files in os.walk(work):
        for name in [folder, *(os.path.join(folder, f) for f in files)]:
            os.chown(name, nobody.pw_uid, nobody.pw_gid)
    os.chmod(work, 0o755)
    out, cache = os.path.join(home, "out.mkv"), os.path.join(home, "cache")
    env = {k: v for k, v in os.environ.items() if k not in ("XDG_CACHE_HOME", "ZEPHO_WINEPREFIX")}
    env.update(HOME=home, XDG_CACHE_HOME=cache, USER="nobody", LOGNAME="nobody")
    wrap = ("setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups")
    done = zepho(root, build, source, out, "--gains", gains, env=env, wrap=wrap, tmp=home)
    print(done.stderr, end="")
    if succeeded(done, "as nobody", out):
        check(os.stat(out).st_uid == nobody.pw_uid, "OUT is nobody's")
    own = os.path.join(cache, "zepho")
    check(os.path.isdir(os.path.join(own, f"wineprefix-{os.path.basename(build)}")),
          f"a Wine prefix of nobody's own in its cache folder: {os.listdir(own) if os.path.isdir(own) else None}")
    check(os.path.isdir(os.path.join(own, "logs")), "the logs in nobody's cache folder")
    return None
