#!/usr/bin/env python3
"""Turns a readable UTF-8 text file into an installer "FILE" resource:
UTF-16LE with a byte order mark and CR LF line ends, the form the installer's
INI reader takes.

Usage: utf16_resource.py SOURCE OUTPUT
"""
import sys


def main():
    source, output = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        text = f.read().replace("\r\n", "\n").replace("\n", "\r\n")
    with open(output, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


if __name__ == "__main__":
    main()
