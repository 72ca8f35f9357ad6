"""make_zip.py DLL VERSION OUT.zip [--check]: the release archive for the
editor's users, the same bytes from the same inputs.

zepho-VERSION/ holds zepho.auf, the user guides README-ja.txt and
README-en.txt (docs/guide-*.txt made Windows text: CRLF line ends, and the
Japanese one UTF-8 with a byte-order mark, which Notepad and every editor
on a Japanese Windows recognise), LICENSE.txt (CRLF) and SHA256SUMS of the
other four (sha256sum's format, also readable with `certutil -hashfile FILE
SHA256`). Entries in a fixed order, with the fixed time SOURCE_DATE_EPOCH
(else 2026-01-01) and fixed permissions.

--check reads the archive back: the DLL in it is DLL byte for byte and the
sums hold; prints one line."""

import hashlib
import os
import sys
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BOM = "\ufeff"


def windows_text(path, bom):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("\r\n", "\n").replace("\n", "\r\n")
    return ((BOM if bom else "") + text).encode("utf-8")


def contents(dll):
    """[(name, bytes)] in the archive's order, SHA256SUMS last."""
    with open(dll, "rb") as f:
        files = [("zepho.auf", f.read())]
    files.append(("README-ja.txt", windows_text(os.path.join(ROOT, "docs", "guide-ja.txt"), bom=True)))
    files.append(("README-en.txt", windows_text(os.path.join(ROOT, "docs", "guide-en.txt"), bom=False)))
    files.append(("LICENSE.txt", windows_text(os.path.join(ROOT, "LICENSE"), bom=False)))
    sums = "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\n" for name, data in files)
    files.append(("SHA256SUMS", sums.encode()))
    return files


def fixed_time():
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "1767225600"))  # 2026-01-01 UTC
    return time.gmtime(max(epoch, 315532800))[:6]  # a zip holds no time before 1980


def write(dll, version, out):
    folder = f"zepho-{version}"
    stamp = fixed_time()
    part = out + ".part"
    with zipfile.ZipFile(part, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, data in contents(dll):
            info = zipfile.ZipInfo(f"{folder}/{name}", date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS: no Unix owner or mode bits
            info.external_attr = 0x20  # the archive attribute, as Windows sets it
            z.writestr(info, data, compresslevel=9)
    os.replace(part, out)


def check(dll, version, out):
    folder = f"zepho-{version}"
    with open(dll, "rb") as f:
        tested = f.read()
    with zipfile.ZipFile(out) as z:
        names = z.namelist()
        expected = [f"{folder}/{n}" for n in ("zepho.auf", "README-ja.txt", "README-en.txt", "LICENSE.txt",
                                              "SHA256SUMS")]
        if names != expected:
            return f"{out} holds {names}, not {expected}"
        if z.read(f"{folder}/zepho.auf") != tested:
            return f"the zepho.auf in {out} is not {dll}"
        for line in z.read(f"{folder}/SHA256SUMS").decode().splitlines():
            digest, name = line.split("  ", 1)
            if hashlib.sha256(z.read(f"{folder}/{name}")).hexdigest() != digest:
                return f"SHA256SUMS in {out} does not hold for {name}"
    return None


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    dll, version, out = argv[:3]
    if "--check" in argv[3:]:
        problem = check(dll, version, out)
        if problem:
            print(f"make_zip.py: {problem}", file=sys.stderr)
            return 1
        digest = hashlib.sha256(open(dll, "rb").read()).hexdigest()
        print(f"{out}: {os.path.getsize(out)} bytes; its zepho.auf is {dll} (sha256 {digest})")
        return 0
    write(dll, version, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
