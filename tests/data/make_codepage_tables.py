#!/usr/bin/env python3
"""Writes codepage_tables.txt: each offered single-byte code page's byte to
character table as Python's codecs have it (made from Microsoft's mapping
tables at unicode.org), for the tests that check which converter the
programs use. A byte that the mapping table leaves out is written as "-"."""

CODE_PAGES = [874] + list(range(1250, 1259))


def main():
    print("# Byte to character tables of the single-byte code pages, from Python's")
    print("# codecs (Microsoft's mapping tables); made by make_codepage_tables.py.")
    print("# One row per code page: 256 entries, hex code point or '-' for a byte")
    print("# that the mapping table leaves out.")
    for number in CODE_PAGES:
        entries = []
        for byte in range(256):
            try:
                entries.append("%04X" % ord(bytes([byte]).decode("cp%d" % number)))
            except UnicodeDecodeError:
                entries.append("-")
        print("%d=%s" % (number, " ".join(entries)))


if __name__ == "__main__":
    main()
