#!/usr/bin/env python3
"""Writes the UTF-16LE INI resources the configuration tests link in.

Kept as Python literals rather than files so that trailing blanks, tabs, CR
and a missing final line break survive editors and checkouts.

Usage: make_ini_fixtures.py OUTPUT_FOLDER
"""
import os
import sys

BOM = "\ufeff"

# The reader's parse rules, one feature per line.
PARSE = (
    BOM
    + "orphan=before any header\r\n"
    + "[main]\r\n"
    + "two=a=b\r\n"
    + " spaced = value \r\n"
    + "key=first\r\n"
    + "key=second\r\n"
    + "Key=upper\r\n"
    + "trail=tabs\t \t\r\n"
    + "empty=\r\n"
    + "no equals sign here\r\n"
    + "[broken=1\r\n"
    + "[Main]\r\n"
    + "x=1\r\n"
    + "[main]\r\n"
    + "again=yes\r\n"
    + "[bracket]tail=ignored\r\n"
    + "y=2\r\n"
    + "num=42abc\r\n"
    + "[last]\r\n"
    + "end=untrimmed \t"
)

# No byte order mark, bare LF line ends.
NO_BOM = "[s]\nk=v\n"

# Entries but no header at all.
NO_HEADER = BOM + "k=v\r\nother=1\r\n"

# A configuration that forces its language; protection mode out of range.
FORCED = (
    BOM
    + "[default]\r\n"
    + "appname=tr\r\n"
    + "force_lang=1\r\n"
    + "languages=en;ru\r\n"
    + "channel=77\r\n"
    + "pmode=7\r\n"
    + "err_link=http://report.example/ins_err.htm?\r\n"
    + "[en]\r\nname=English\r\nlang_code=1033\r\n"
    + "[ru]\r\nname=Russian\r\nlang_code=1049\r\n"
    + "[tr]\r\nname=Turkish\r\nlang_code=1055\r\n"
)

# Codes written in another case than their sections; protection mode 0.
CASED = (
    BOM
    + "[default]\r\n"
    + "languages=EN ;;ru\r\n"
    + "pmode=0\r\n"
    + "[EN]\r\ntitle=upper\r\nlang_code=1033\r\n"
    + "[en]\r\ntitle=lower\r\nlang_code=1033\r\n"
    + "[ru]\r\ntitle=russian\r\nlang_code=1049\r\n"
)


def padded(size):
    """A valid INI of exactly `size` bytes: a header, an entry, then filler lines."""
    head = (BOM + "[big]\r\nk=v\r\n").encode("utf-16-le")
    line = ("-" * 62 + "\r\n").encode("utf-16-le")
    body = bytearray(head)
    while len(body) + len(line) <= size:
        body += line
    body += b"-" * (size - len(body))  # the last, possibly odd, bytes
    assert len(body) == size
    return bytes(body)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    files = {
        "parse.ini": PARSE.encode("utf-16-le"),
        "no_bom.ini": NO_BOM.encode("utf-16-le"),
        "no_header.ini": NO_HEADER.encode("utf-16-le"),
        "forced.ini": FORCED.encode("utf-16-le"),
        "cased.ini": CASED.encode("utf-16-le"),
        "size_999999.ini": padded(999999),
        "size_1000000.ini": padded(1000000),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
