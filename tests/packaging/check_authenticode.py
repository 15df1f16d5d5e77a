#!/usr/bin/env python3
"""Installer.exe carries both signatures, and each survives the other.

  check_authenticode.py --vxsign VXSIGN --keys KEYS --root ROOT.pem INSTALLER

The built file must verify with osslsigncode against ROOT (SHA-256) and with
the installer's own trust check (vxsign verify: the verifier's code and keys)
as an appended maker's block. Copies of it, each changed one way, show what
either check catches and why the maker's signature goes in first: a block
added after Authenticode breaks Authenticode, while Authenticode added or
removed after the block leaves the block intact.
"""
import argparse
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

DIGEST = re.compile(r"digest algorithm\s*:\s*SHA256", re.I)


def authenticode_ok(path, root):
    run = subprocess.run(["osslsigncode", "verify", "-CAfile", str(root), "-in", str(path)],
                         capture_output=True, text=True)
    return run.returncode == 0, run.stdout + run.stderr


def maker_ok(path, vxsign, keys):
    run = subprocess.run([str(vxsign), "verify", "--keys", str(keys), str(path)],
                         capture_output=True, text=True)
    return run.returncode == 0, run.stdout + run.stderr


def pe_sections(data):
    """[(raw offset, raw size)] of the section table."""
    pe = int.from_bytes(data[0x3C:0x40], "little")
    count = int.from_bytes(data[pe + 6:pe + 8], "little")
    optional = int.from_bytes(data[pe + 20:pe + 22], "little")
    table = pe + 24 + optional
    out = []
    for i in range(count):
        h = table + 40 * i
        out.append((int.from_bytes(data[h + 20:h + 24], "little"), int.from_bytes(data[h + 16:h + 20], "little")))
    return out


def certificate_table(data):
    pe = int.from_bytes(data[0x3C:0x40], "little")
    entry = pe + 152  # PE32
    return int.from_bytes(data[entry:entry + 4], "little"), int.from_bytes(data[entry + 4:entry + 8], "little")


def flip(path, offset):
    data = bytearray(path.read_bytes())
    data[offset] ^= 0x5A
    path.write_bytes(data)


def flip_in_authenticode(path, args):
    # The last bytes of the entry are the PKCS #7 signature value's end.
    offset, size = certificate_table(path.read_bytes())
    flip(path, offset + size - 16)


def flip_in_code(path, args):
    raw, size = pe_sections(path.read_bytes())[0]
    flip(path, raw + size // 2)


def block_after_authenticode(path, args):
    subprocess.run([str(args.vxsign), "sign", "--keys", str(args.keys), "--carrier", "block", str(path)],
                   check=True, capture_output=True)


def authenticode_removed(path, args):
    stripped = path.with_suffix(".stripped")
    subprocess.run(["osslsigncode", "remove-signature", "-in", str(path), "-out", str(stripped)],
                   check=True, capture_output=True)
    stripped.replace(path)


# (what is done to a copy, Authenticode verifies, the installer's own check accepts)
CASES = [
    ("as built", None, True, True),
    ("a byte of the Authenticode signature changed", flip_in_authenticode, False, True),
    ("a byte of the program code changed", flip_in_code, False, False),
    ("the maker's block added after Authenticode", block_after_authenticode, False, True),
    ("the Authenticode signature removed", authenticode_removed, False, True),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vxsign", type=Path, required=True)
    parser.add_argument("--keys", type=Path, required=True)
    parser.add_argument("--root", type=Path, required=True)
    parser.add_argument("installer", type=Path)
    args = parser.parse_args()
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        for name, change, want_authenticode, want_maker in CASES:
            copy = Path(scratch) / "Installer.exe"
            shutil.copyfile(args.installer, copy)
            if change:
                try:
                    change(copy, args)
                except subprocess.CalledProcessError as error:
                    failures.append(f"{name}: the copy could not be made: {error}\n{error.stderr}")
                    continue
            got_authenticode, authenticode_out = authenticode_ok(copy, args.root)
            got_maker, maker_out = maker_ok(copy, args.vxsign, args.keys)
            if change is None and got_authenticode and not DIGEST.search(authenticode_out):
                got_authenticode, authenticode_out = False, "not signed with SHA-256:\n" + authenticode_out
            if change is None and got_maker and "kind 4" not in maker_out:
                got_maker, maker_out = False, "not accepted by the appended block:\n" + maker_out
            if (got_authenticode, got_maker) != (want_authenticode, want_maker):
                failures.append(f"{name}: Authenticode {got_authenticode} (want {want_authenticode}), "
                                f"maker's signature {got_maker} (want {want_maker})\n"
                                f"--- osslsigncode\n{authenticode_out}--- vxsign\n{maker_out}")
            copy.unlink()
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
