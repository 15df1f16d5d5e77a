#!/usr/bin/env python3
"""Builds the NSIS installer of the same files as Installer.exe: the yardstick
for its size (tests/packaging) and its speed (bench/install).

The product archive is unpacked and packed again by makensis as one solid
LZMA stream, installed silently into C:\\Peer\\Vanta Security. With --pages the
installer shows its window instead (the directory page, whose Install button
starts the copy, then the progress page), for the benchmark of what a person
sees between the click and the finished install (bench/ui).

Usage: nsis_peer.py <product.7z> <out.exe> [--pages] [--sevenzip 7zz] [--makensis makensis]
"""
import argparse
import os
import subprocess
import sys
import tempfile

SCRIPT = r"""Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
{mode}
OutFile "{out}"
InstallDir "C:\Peer\Vanta Security"
Section
  SetOutPath "$INSTDIR"
  File /r "{tree}/*.*"
SectionEnd
"""
SILENT = "SilentInstall silent"
# NSIS's own classic pages with its default texts: "Install" on the directory
# page, "Completed" and an enabled "Close" once the files are in.
PAGES = """Name "Vanta Security"
Page directory
Page instfiles"""


def build(archive, out, sevenzip="7zz", makensis="makensis", pages=False):
    """Writes the peer installer to `out`; raises CalledProcessError when a tool fails."""
    with tempfile.TemporaryDirectory(prefix="nsis-peer-") as work:
        tree = os.path.join(work, "tree")
        subprocess.run([sevenzip, "x", "-y", "-bd", "-o" + tree, archive], check=True,
                       stdout=subprocess.DEVNULL)
        script = os.path.join(work, "peer.nsi")
        with open(script, "w", encoding="utf-8") as f:
            f.write(SCRIPT.format(mode=PAGES if pages else SILENT, out=os.path.abspath(out),
                                  tree=tree))
        subprocess.run([makensis, "-V1", script], check=True, stdout=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("archive")
    parser.add_argument("out")
    parser.add_argument("--pages", action="store_true", help="a window with pages, not silent")
    parser.add_argument("--sevenzip", default="7zz")
    parser.add_argument("--makensis", default="makensis")
    args = parser.parse_args()
    try:
        build(args.archive, args.out, args.sevenzip, args.makensis, args.pages)
    except (OSError, subprocess.CalledProcessError) as error:
        print("nsis_peer: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
