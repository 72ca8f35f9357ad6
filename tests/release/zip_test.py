"""The release zip from a built zepho.auf: the same bytes twice, its DLL the
given one, the sums right, the guides Windows text (CRLF, the Japanese one
UTF-8 with a byte-order mark).  python3 zip_test.py DLL"""

import os
import subprocess
import sys
import tempfile
import zipfile

MAKE_ZIP = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "release", "make_zip.py")


def main():
    dll = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as d:
        zips = []
        for name in ("one.zip", "two.zip"):
            path = os.path.join(d, name)
            subprocess.run([sys.executable, MAKE_ZIP, dll, "9.99", path], check=True,
                           env=dict(os.environ, SOURCE_DATE_EPOCH="1767225600"))
            zips.append(open(path, "rb").read())
        if zips[0] != zips[1]:
            failures.append("two zips from the same files differ")
        checked = subprocess.run([sys.executable, MAKE_ZIP, dll, "9.99", os.path.join(d, "one.zip"), "--check"])
        if checked.returncode != 0:
            failures.append("--check refuses the zip")
        with zipfile.ZipFile(os.path.join(d, "one.zip")) as z:
            ja = z.read("zepho-9.99/README-ja.txt")
            en = z.read("zepho-9.99/README-en.txt")
            for name, text, bom in (("README-ja.txt", ja, True), ("README-en.txt", en, False)):
                if text.startswith(b"\xef\xbb\xbf") != bom:
                    failures.append(f"{name}: byte-order mark {'missing' if bom else 'present'}")
                if b"\n" in text.replace(b"\r\n", b""):
                    failures.append(f"{name}: a line end that is not CRLF")
            for phrase in ("ゼフォの検索", "強さ", "検索開始ライン", "検索終了ライン", "検索フレーム数", "ｷｬﾝｾﾙ", "4096"):
                if phrase not in ja.decode("utf-8-sig"):
                    failures.append(f"README-ja.txt does not mention {phrase}")
            for phrase in ("ゼフォの検索", "強さ", "検索開始ライン", "4,096"):
                if phrase not in en.decode("utf-8"):
                    failures.append(f"README-en.txt does not mention {phrase}")
        # Another DLL in the zip is found out.
        other = os.path.join(d, "other.auf")
        with open(other, "wb") as f:
            f.write(open(dll, "rb").read() + b"\0")
        if subprocess.run([sys.executable, MAKE_ZIP, other, "9.99", os.path.join(d, "one.zip"), "--check"],
                          capture_output=True).returncode == 0:
            failures.append("--check takes a zip whose DLL is another file")
    for f in failures:
        print(f"FAILED: {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
