#!/usr/bin/env python3
"""Fails when Installer.exe is more than --limit times the NSIS installer of
the same files (solid LZMA, built here with makensis): what the installer
adds to its archive (code, codec library, skin) must stay small beside it.

Usage: check_installer_size.py --installer Installer.exe --archive product.7z
       [--limit 1.10] [--sevenzip 7zz] [--makensis makensis]
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import nsis_peer  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--installer", required=True)
    parser.add_argument("--archive", required=True)
    parser.add_argument("--limit", type=float, default=1.10)
    parser.add_argument("--sevenzip", default="7zz")
    parser.add_argument("--makensis", default="makensis")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="installer-size-") as work:
        peer = os.path.join(work, "peer.exe")
        try:
            nsis_peer.build(args.archive, peer, args.sevenzip, args.makensis)
        except (OSError, subprocess.CalledProcessError) as error:
            print("FAIL: the NSIS installer of the same files could not be built: %s" % error)
            return 1
        peer_bytes = os.path.getsize(peer)
    installer_bytes = os.path.getsize(args.installer)
    archive_bytes = os.path.getsize(args.archive)
    ratio = installer_bytes / peer_bytes
    print("Installer.exe %d bytes (archive %d, the rest %d); NSIS installer %d bytes; "
          "ratio %.3f, limit %.2f" % (installer_bytes, archive_bytes, installer_bytes - archive_bytes,
                                      peer_bytes, ratio, args.limit))
    if ratio > args.limit:
        print("FAIL: Installer.exe is %d bytes over the limit"
              % (installer_bytes - int(args.limit * peer_bytes)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
