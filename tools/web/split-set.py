#!/usr/bin/env python3
# The resources archive split for the two kinds of page, each entry copied with its
# bytes and compression so the game mounts either as before:
# - HANDHELD: every entry outside the desktop set (the set is any entry inside a
#   "desktop" folder);
# - DESKTOP: the desktop set and the handheld entries it still needs. The game reads a
#   desktop twin in place of its handheld file, so the handheld copy of a twinned file
#   would travel for nothing, except where the game reads the handheld file itself
#   (kept_in_desktop_page): the race lays its sky out by the handheld sky's size, and the
#   vehicle list is made of the handheld vehicle pictures found in vehicle/.
# Usage: split-set.py SOURCE HANDHELD DESKTOP
import sys
import zipfile
from copy import copy as copy_of


def in_desktop_set(name):
    return 'desktop' in name.split('/')[:-1]


def desktop_twin(name):
    folder, _, file = name.rpartition('/')
    return f'{folder}/desktop/{file}' if folder else f'desktop/{file}'


def kept_in_desktop_page(name, names):
    folder, _, file = name.rpartition('/')
    return (in_desktop_set(name) or name.endswith('/') or desktop_twin(name) not in names or file == 'Skydome.jpg' or
            (folder == 'vehicle' and file.endswith('.jpg')))


def copy(archive, out, entries):
    for entry in entries:
        # Writing fills in the record's place in the new archive: each write gets its own.
        out.writestr(copy_of(entry), archive.read(entry), compress_type=entry.compress_type, compresslevel=9)


def main():
    source, handheld, desktop = sys.argv[1:4]
    with zipfile.ZipFile(source) as archive:
        entries = archive.infolist()
        names = {entry.filename for entry in entries}
        with zipfile.ZipFile(handheld, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as out:
            copy(archive, out, [e for e in entries if not in_desktop_set(e.filename)])
        with zipfile.ZipFile(desktop, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as out:
            copy(archive, out, [e for e in entries if kept_in_desktop_page(e.filename, names)])


if __name__ == '__main__':
    main()
