#!/usr/bin/env python3
# Splits the resources archive for the page: SOURCE's entries without the desktop set go
# to HANDHELD (an archive the game mounts as before), the desktop set's entries (any
# "desktop" folder) become loose files under DESKTOP_FOLDER, at their archive paths.
# Usage: split-set.py SOURCE HANDHELD DESKTOP_FOLDER
import os
import sys
import zipfile


def main():
    source, handheld, desktop = sys.argv[1:4]
    with zipfile.ZipFile(source) as archive, zipfile.ZipFile(handheld, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as out:
        for entry in archive.infolist():
            data = archive.read(entry)
            if 'desktop' in entry.filename.split('/')[:-1]:
                path = os.path.join(desktop, *entry.filename.split('/'))
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'wb') as f:
                    f.write(data)
            else:
                out.writestr(entry, data, compress_type=entry.compress_type, compresslevel=9)


if __name__ == '__main__':
    main()
