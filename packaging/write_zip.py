#!/usr/bin/env python3
"""Writes the files under a folder into a zip whose bytes depend on nothing
but their names, their contents and SOURCE_DATE_EPOCH, so that the same
commit gives the same zip:

    write_zip.py FOLDER OUT.zip

Entries are sorted by name and carry no folders; every one gets the time of
SOURCE_DATE_EPOCH (UTC) and a fixed mode (0755 for .exe files, 0644 for the
others), and no extra fields. File system times, owners and the umask of
the machine that builds stay out.
"""

import os
import sys
import time
import zipfile

# A zip time is a date and a time of day from 1980 on, with no zone.
ZIP_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC


def zip_time(epoch: int):
    t = time.gmtime(max(epoch, ZIP_EPOCH))
    return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec)


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder, out = sys.argv[1:]
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not epoch.isdigit():
        print("write_zip.py: SOURCE_DATE_EPOCH is not set; scripts/package.sh sets it "
              "from the commit", file=sys.stderr)
        return 2
    date_time = zip_time(int(epoch))

    names = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in files:
            path = os.path.join(root, name)
            names.append(os.path.relpath(path, folder).replace(os.sep, "/"))
    if not names:
        print(f"write_zip.py: no files under {folder}", file=sys.stderr)
        return 1

    with zipfile.ZipFile(out, "w") as archive:
        for name in sorted(names):
            entry = zipfile.ZipInfo(name, date_time)
            entry.create_system = 3  # Unix, so that the mode below is what counts
            mode = 0o755 if name.lower().endswith(".exe") else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(folder, name), "rb") as source:
                archive.writestr(entry, source.read(), compresslevel=9)
    return 0


if __name__ == "__main__":
    sys.exit(main())
