#!/usr/bin/env python3
"""Checks a product folder handed over for a release, and packs it into the
installer's payload: the file manifest and the 7z archive.

Usage:
  release_drop.py check --drop DIR --version X.Y.Z.W --productfiles TOOL
                        --vxsign TOOL --keys DIR
  release_drop.py pack  (the same options) --staging DIR --manifest OUT
                        --archive OUT [--sevenzip 7zz] [--threads N]

"check" lists every problem at once, one "<file>: <reason>" line each, and
exits 1 when there is any. "pack" checks first and writes nothing on a
problem. The files the installer needs come from its own table (printed by
the productfiles tool); the maker's signature is checked with the
installer's own verifier (vxsign verify).
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "product", "tree"))
import make_tree  # noqa: E402  (the manifest's format and the archive's settings)

# The longest default install folder: the 32-bit Program Files of 64-bit
# Windows with the product's folder, and the separator after it.
DEFAULT_INSTALL_FOLDER = "C:\\Program Files (x86)\\Norvale\\Vanta Security\\"
# Paths the installer writes must stay below MAX_PATH with their terminator.
MAX_PATH = 260
# Characters Windows refuses in a name, and the brackets a manifest section
# name cannot hold; a backslash is legal on the build machine but would turn
# into a folder separator on Windows.
FORBIDDEN = set('<>:"|?*\\[]') | {chr(c) for c in range(32)} | {"\x7f"}
# Names Windows keeps for devices: "CON" or "con.txt" opens the console, not
# a file, in any folder and in any case.
RESERVED = ({"CON", "PRN", "AUX", "NUL"} | {"COM%d" % n for n in range(1, 10)}
            | {"LPT%d" % n for n in range(1, 10)})
MACHINES = {0x14C: "x86", 0x8664: "x64"}
VERSION = re.compile(r"^(\d+)\.(\d+)\.(\d+)\.(\d+)$")


def parse_version(text):
    match = VERSION.match(text)
    if not match or any(int(part) > 0xFFFF for part in match.groups()):
        return None
    return tuple(int(part) for part in match.groups())


def format_version(version):
    return "%d.%d.%d.%d" % version


class Image:
    """The facts of a PE file the check needs: machine and fixed file version."""

    def __init__(self, data):
        self.machine = None
        self.version = None
        if len(data) < 0x40 or data[:2] != b"MZ":
            return
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if pe + 24 > len(data) or data[pe:pe + 4] != b"PE\0\0":
            return
        self.machine = struct.unpack_from("<H", data, pe + 4)[0]
        sections = struct.unpack_from("<H", data, pe + 6)[0]
        optional_size = struct.unpack_from("<H", data, pe + 20)[0]
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (112 if magic == 0x20B else 96)
        try:
            rsrc_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
            table = optional + optional_size
            self._sections = [struct.unpack_from("<8sIIII", data, table + 40 * i)
                              for i in range(sections)]
            if rsrc_rva:
                self.version = self._fixed_version(data, rsrc_rva)
        except struct.error:
            self.version = None

    def _offset(self, rva):
        for _, virtual_size, address, raw_size, raw_offset in self._sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw_offset + rva - address
        raise struct.error("address outside every section")

    def _fixed_version(self, data, rsrc_rva):
        base = self._offset(rsrc_rva)

        def first_entry(directory, wanted_id=None):
            named, ids = struct.unpack_from("<HH", data, base + directory + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
                if wanted_id is None or (not name & 0x80000000 and name == wanted_id):
                    return target
            return None

        level = first_entry(0, 16)  # RT_VERSION
        for _ in range(2):  # its name, then its language
            if level is None or not level & 0x80000000:
                return None
            level = first_entry(level & 0x7FFFFFFF)
        if level is None or level & 0x80000000:
            return None
        rva, size = struct.unpack_from("<II", data, base + level)
        start = self._offset(rva)
        block = data[start:start + size]
        at = block.find(struct.pack("<I", 0xFEEF04BD))
        if at < 0:
            return None
        ms, ls = struct.unpack_from("<II", block, at + 8)
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def drop_files(drop):
    """Every file of the folder as a relative path with backslashes, sorted
    without case; links and special files are problems, not payload."""
    files, problems = [], []
    for root, dirs, names in os.walk(drop):
        dirs.sort()
        for name in sorted(dirs + names):
            path = os.path.join(root, name)
            rel = os.path.relpath(path, drop).replace(os.sep, "\\")
            if os.path.islink(path):
                problems.append((rel, "is a link; the installer carries only plain files"))
            elif name in names:
                if os.path.isfile(path):
                    files.append(rel)
                else:
                    problems.append((rel, "is not a plain file"))
        dirs[:] = [d for d in dirs if not os.path.islink(os.path.join(root, d))]
    files.sort(key=lambda rel: (rel.lower(), rel))
    return files, problems


def drop_folders(files):
    """Every folder that holds a file, as a relative path with backslashes."""
    folders = set()
    for rel in files:
        parts = rel.split("\\")[:-1]
        folders.update("\\".join(parts[:depth]) for depth in range(1, len(parts) + 1))
    return sorted(folders)


def name_problems(files):
    problems = []
    longest = MAX_PATH - 1 - len(DEFAULT_INSTALL_FOLDER)
    seen = {}
    for rel in files:
        if len(rel) > longest:
            problems.append((rel, "name is %d characters; with the default install folder it "
                                  "passes the %d-character limit" % (len(rel), MAX_PATH)))
        for part in rel.split("\\"):
            bad = sorted({c for c in part if c in FORBIDDEN})
            if bad:
                problems.append((rel, "name holds %s, which the archive or the file manifest "
                                      "cannot carry" % ", ".join(repr(c) for c in bad)))
            elif part.endswith((" ", ".")):
                problems.append((rel, "name ends in a space or a dot, which Windows drops"))
            elif part.split(".", 1)[0].rstrip(" ").upper() in RESERVED:
                problems.append((rel, "%s is a name Windows reserves for a device" % part))
        # A folder named twice in different case is one folder on Windows.
        parts = rel.split("\\")
        for depth in range(1, len(parts) + 1):
            prefix = "\\".join(parts[:depth])
            other = seen.setdefault(prefix.lower(), prefix)
            if other != prefix:
                problems.append((rel, "differs from %s only in case" % other))
                break
    return problems


def product_table(tool):
    result = subprocess.run([tool], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (tool, result.stderr.strip()))
    main, table = [], []
    for line in result.stdout.splitlines():
        if line.startswith("main "):
            main.append(line.split(" ", 1)[1])
        elif line:
            machine, presence, rel = line.split(" ", 2)
            table.append((machine, presence == "optional", rel))
    if len(main) != 1:
        raise RuntimeError("%s names no single main program" % tool)
    return main[0], table


def check(args):
    """(problems, images): problems as (file, reason), images as {rel: Image}."""
    release = parse_version(args.version)
    if release is None:
        return [("--version", "%r is not four numbers of at most 65535" % args.version)], {}
    if not os.path.isdir(args.drop):
        return [(args.drop, "is not a folder")], {}
    files, problems = drop_files(args.drop)
    problems += name_problems(files)
    by_lower = {rel.lower(): rel for rel in files}

    images = {}
    for rel in files:
        with open(os.path.join(args.drop, *rel.split("\\")), "rb") as f:
            image = Image(f.read())
        if image.machine is not None:
            images[rel] = image

    folders = {rel.lower(): rel for rel in drop_folders(files)}
    main_program, table = product_table(args.productfiles)
    for machine, optional, rel in table:
        actual = by_lower.get(rel.lower())
        folder = folders.get(rel.lower())
        if machine == "folder":
            if folder is None and actual is not None:
                problems.append((actual, "is a file; the installer names a folder here"))
            elif folder is None:
                problems.append((rel, "missing; the installer needs this folder"))
        elif actual is None and folder is not None:
            problems.append((folder, "is a folder; the installer names a file here"))
        elif actual is None:
            if not optional:
                problems.append((rel, "missing; the installer needs it"))
        elif machine == "data":
            pass
        elif actual not in images:
            problems.append((actual, "is not a program or library"))
        elif MACHINES.get(images[actual].machine) != machine:
            problems.append((actual, "is built for %s; its place wants %s"
                             % (MACHINES.get(images[actual].machine,
                                             "machine 0x%x" % images[actual].machine), machine)))

    for rel, image in images.items():
        verify = subprocess.run([args.vxsign, "verify", "--keys", args.keys,
                                 os.path.join(args.drop, *rel.split("\\"))],
                                capture_output=True, text=True)
        if verify.returncode != 0:
            problems.append((rel, "carries no maker's signature the installer accepts"))
        if image.version and image.version > release:
            problems.append((rel, "version %s is newer than the release %s"
                             % (format_version(image.version), args.version)))
        if rel.lower() == main_program.lower() and image.version != release:
            problems.append((rel, "version %s is not the release's %s"
                             % (format_version(image.version) if image.version else "(none)",
                                args.version)))
    return problems, images


def report(problems):
    for rel, reason in problems:
        print("%s: %s" % (rel, reason), file=sys.stderr)
    if problems:
        print("release: the product folder has %d problem(s); nothing was packed"
              % len(problems), file=sys.stderr)


def pack(args, images):
    files, _ = drop_files(args.drop)
    if os.path.isdir(args.staging):
        shutil.rmtree(args.staging)
    # A copy with fixed times and permissions: the archive stores both, and
    # the same drop must give the same bytes wherever it was unpacked.
    for rel in files:
        target = make_tree.staged_path(args.staging, rel)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(args.drop, *rel.split("\\")), target)
        os.chmod(target, 0o644)
        os.utime(target, (make_tree.FIXED_MTIME, make_tree.FIXED_MTIME))
    for root, dirs, _ in os.walk(args.staging, topdown=False):
        for name in dirs:
            folder = os.path.join(root, name)
            os.chmod(folder, 0o755)
            os.utime(folder, (make_tree.FIXED_MTIME, make_tree.FIXED_MTIME))

    entries = []
    for rel in files:
        image = images.get(rel)
        version = format_version(image.version) if image and image.version else None
        entries.append((rel, "file", 0, version or args.version))
    manifest = make_tree.manifest_text(entries, args.version)
    os.makedirs(os.path.dirname(os.path.abspath(args.manifest)), exist_ok=True)
    with open(args.manifest, "w", encoding="utf-16-le", newline="\n") as f:
        f.write(manifest)
    make_tree.pack_folder(args.sevenzip, args.threads, args.staging, args.archive)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("step", choices=["check", "pack"])
    parser.add_argument("--drop", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--productfiles", required=True)
    parser.add_argument("--vxsign", required=True)
    parser.add_argument("--keys", required=True)
    parser.add_argument("--staging")
    parser.add_argument("--manifest")
    parser.add_argument("--archive")
    parser.add_argument("--sevenzip", default="7zz")
    parser.add_argument("--threads", type=int, default=2)
    args = parser.parse_args()
    if args.step == "pack" and not (args.staging and args.manifest and args.archive):
        parser.error("pack needs --staging, --manifest and --archive")
    try:
        problems, images = check(args)
    except (OSError, RuntimeError) as error:
        print("release: %s" % error, file=sys.stderr)
        return 1
    report(problems)
    if problems:
        return 1
    if args.step == "pack":
        pack(args, images)
    return 0


if __name__ == "__main__":
    sys.exit(main())
