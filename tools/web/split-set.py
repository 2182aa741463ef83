#!/usr/bin/env python3
# The resources archive of a handheld-sized page: SOURCE's entries without the desktop set
# (any entry inside a "desktop" folder) go to HANDHELD, each with its bytes and
# compression, so the game mounts it as before. A page that wants the desktop set takes
# the whole SOURCE instead (the game looks for a picture's handheld file before its
# desktop twin, so those stay).
# Usage: split-set.py SOURCE HANDHELD
import sys
import zipfile


def main():
    source, handheld = sys.argv[1:3]
    with zipfile.ZipFile(source) as archive, zipfile.ZipFile(handheld, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as out:
        for entry in archive.infolist():
            if 'desktop' not in entry.filename.split('/')[:-1]:
                out.writestr(entry, archive.read(entry), compress_type=entry.compress_type, compresslevel=9)


if __name__ == '__main__':
    main()
