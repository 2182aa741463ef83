#!/usr/bin/env python3
# Writes the zip harness's hand-made seeds into corpus/zip/: small archives (a few
# hundred bytes each, far below the fuzzer's input limit, which the shipped archives
# exceed) with stored and deflated entries, nested paths, a streamed entry with a data
# descriptor, an empty entry, names that try to leave the mount ("../", absolute, a
# backslash form), an over-long name and an empty archive. Run by hand; the output is
# checked in and deterministic (fixed dates).
import io
import os
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "corpus", "zip")
DATE = (2026, 12, 13, 6, 0, 0)
TEMPLATE = b"# a page\nsceneMain=type:Scene, x:0, y:0\nbtnOk=type:Button, x:85, y:188, text:OK\n"


def archive(name, entries, stream=False):
    buffer = io.BytesIO()

    class Unseekable(io.RawIOBase):
        def writable(self):
            return True

        def write(self, b):
            return buffer.write(b)

    target = Unseekable() if stream else buffer
    with zipfile.ZipFile(target, "w") as z:
        for entry, data, method in entries:
            info = zipfile.ZipInfo(entry, DATE)
            info.compress_type = method
            info.external_attr = 0o644 << 16
            z.writestr(info, data)
    with open(os.path.join(out, name), "wb") as f:
        f.write(buffer.getvalue())


S, D = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED
archive("empty.zip", [])
archive("stored.zip", [("KS.cover.properties", TEMPLATE, S)])
archive("deflated.zip", [("KS.cover.properties", TEMPLATE * 4, D)])
archive("nested.zip", [
    ("scenes/", b"", S),
    ("scenes/Alberta/track.properties", b"length=120\nsections=12\n", D),
    ("scenes/Alberta/Track.3DS", b"MM\x06\x00\x00\x00", S),
    ("vehicle/common/wheel0.gif", b"GIF89a\x01\x00\x01\x00\x00\x00\x00;", S),
    ("GUI/KS.racescore.txt", b"", S),
])
archive("streamed.zip", [("GUI/KS.intro.properties", TEMPLATE * 2, D), ("GUI/btn.gif", b"GIF89a", S)], stream=True)
archive("escape.zip", [
    ("../escape.txt", b"outside the mount\n", S),
    ("GUI/../../escape2.txt", b"two levels up\n", D),
    ("/absolute.txt", b"from the root\n", S),
    ("..\\backslash.txt", b"windows form\n", S),
    ("scenes/../GUI/inside.txt", b"stays inside\n", S),
])
archive("long-name.zip", [("GUI/" + "n" * 300 + ".txt", b"too long a name\n", S), ("GUI/short.txt", b"ok\n", D)])
