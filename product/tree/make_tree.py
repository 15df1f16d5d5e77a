#!/usr/bin/env python3
"""Assembles the stand-in product's folder, its file manifest and its archive.

The folder holds the built product images and generated data files (see
tree_layout.py). Data files are generated from a fixed seed per path, so every
build produces the same bytes; all files get one fixed modification time so
that the archive does not change when nothing else did.

Usage:
  make_tree.py data --staging DIR --version-header version.h --manifest OUT
  make_tree.py pack --staging DIR --images LIST --archive OUT
                    [--sevenzip 7zz] [--threads N] [--require-signed]

"data" writes the generated files and the manifest; "pack" adds the built
images, removes files the layout no longer names and packs the folder. LIST
holds one "relative path=built file" line per product image.

The manifest is UTF-16LE text with a byte order mark and LF line ends:
section "iniopt" with ver=2, then one section per file with ver, path and an
empty md5. The archive is 7z, LZMA2, solid.
"""
import argparse
import calendar
import os
import random
import re
import struct
import subprocess
import sys

import tree_layout
from tree_content import GENERATORS

# Every staged file and folder carries this time (2026-12-10 08:00:00 UTC).
FIXED_MTIME = calendar.timegm((2026, 12, 10, 8, 0, 0))


def fail(message):
    print("make_tree: " + message, file=sys.stderr)
    sys.exit(1)


def layout_entries():
    entries = [(rel, "image", 0, None) for rel in tree_layout.IMAGES] + list(tree_layout.DATA)
    if len(entries) != tree_layout.FILE_COUNT:
        fail("the layout has %d files, the product ships %d"
             % (len(entries), tree_layout.FILE_COUNT))
    if len({e[0].lower() for e in entries}) != len(entries):
        fail("the layout names a file twice")
    return entries


def product_version(header):
    with open(header, encoding="utf-8") as f:
        match = re.search(r'#define\s+NORVALE_VERSION_TEXT\s+"(\d+\.\d+\.\d+\.\d+)"', f.read())
    if not match:
        fail("no NORVALE_VERSION_TEXT in " + header)
    return match.group(1)


def read_images(list_file):
    images = {}
    with open(list_file, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line:
                rel, _, built = line.partition("=")
                images[rel] = built
    missing = sorted(set(tree_layout.IMAGES) - set(images))
    extra = sorted(set(images) - set(tree_layout.IMAGES))
    if missing or extra:
        fail("product images do not match the layout: missing %s, unexpected %s"
             % (missing, extra))
    return images


def has_signature_block(data):
    """True when the image ends in the maker's appended signature block,
    right before its certificate table (if any)."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        return False
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if pe + 24 > len(data) or data[pe:pe + 4] != b"PE\0\0":
        return False
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    directory = pe + (168 if magic == 0x20B else 152)  # certificate-table entry
    table_size = struct.unpack_from("<I", data, directory + 4)[0] if directory + 8 <= len(data) else 0
    end = len(data) - table_size
    return end >= 664 and data[end - 664:end - 660] == b"olWc" and data[end - 4:end] == b"=82b"


def section_names(paths):
    """A file's section is its name; a name that several files share (the
    per-language files) uses the relative path instead, so that every
    section is unique. Profile sections compare ignoring case."""
    counts = {}
    for rel in paths:
        key = rel.split("\\")[-1].lower()
        counts[key] = counts.get(key, 0) + 1
    names = []
    for rel in paths:
        base = rel.split("\\")[-1]
        names.append(base if counts[base.lower()] == 1 else rel)
    if len({n.lower() for n in names}) != len(names):
        fail("file manifest section names are not unique")
    return names


def manifest_text(entries, version):
    lines = ["[iniopt]", "ver=2"]
    for name, (rel, kind, size, ver) in zip(section_names([e[0] for e in entries]), entries):
        lines += ["[%s]" % name, "ver=%s" % (ver or version),
                  "path=%%productpath%%\\%s" % rel, "md5="]
    return "\ufeff" + "\n".join(lines) + "\n"


def staged_path(staging, rel):
    return os.path.join(staging, *rel.split("\\"))


def write_if_changed(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if not (os.path.isfile(path) and os.path.getsize(path) == len(data)
            and open(path, "rb").read() == data):
        with open(path, "wb") as f:
            f.write(data)
    os.utime(path, (FIXED_MTIME, FIXED_MTIME))


def make_data(args):
    entries = layout_entries()
    for rel, kind, size, _ in entries:
        if kind != "image":
            rng = random.Random("norvale-product-tree:" + rel)
            write_if_changed(staged_path(args.staging, rel), GENERATORS[kind](rng, size, rel))
    with open(args.manifest, "w", encoding="utf-16-le", newline="\n") as f:
        f.write(manifest_text(entries, product_version(args.version_header)))


def prune(staging, entries):
    # Files of an earlier layout must not linger in the archive.
    wanted = {os.path.normpath(staged_path(staging, e[0])) for e in entries}
    for root, dirs, files in os.walk(staging, topdown=False):
        for name in files:
            if os.path.normpath(os.path.join(root, name)) not in wanted:
                os.remove(os.path.join(root, name))
        if root != staging and not os.listdir(root):
            os.rmdir(root)
        else:
            os.utime(root, (FIXED_MTIME, FIXED_MTIME))


def pack_folder(sevenzip, threads, staging, archive):
    """Packs the whole of the staging folder, its entries in sorted order."""
    temp = archive + ".tmp"
    if os.path.exists(temp):
        os.remove(temp)
    # Level 9 in 8 MB LZMA2 chunks: the chunks let the extraction library
    # decode on both cores (the payload makes eight of them). 4 MB chunks:
    # 152 KB (0.6 %) larger and 11 MB less decoder memory; 16 MB: only 12 KB
    # smaller than 8 MB. Level 9 against level 5 in the same chunks: 210 KB
    # (0.8 %) smaller, decoded at least as fast (its BCJ2 filter gives the
    # code less to decode), 4 s more of the build's processor time. The size
    # is what keeps Installer.exe within 1.10 times the NSIS installer of the
    # same files, with the skin's sets for high-DPI screens in it.
    command = [sevenzip, "a", "-t7z", "-mx=9", "-m0=lzma2:c=8m", "-ms=on",
               "-mmt=%d" % threads, "-mtc=off", "-mta=off", "-bd", "-bso0", "-bsp0",
               temp] + sorted(os.listdir(staging))
    result = subprocess.run(command, cwd=staging)
    if result.returncode != 0:
        fail("%s failed with exit code %d" % (sevenzip, result.returncode))
    os.replace(temp, archive)


def pack(args):
    entries = layout_entries()
    images = read_images(args.images)
    for rel in tree_layout.IMAGES:
        with open(images[rel], "rb") as f:
            data = f.read()
        if args.require_signed and not has_signature_block(data):
            fail("%s (%s) carries no signature block" % (rel, images[rel]))
        write_if_changed(staged_path(args.staging, rel), data)
    for rel, kind, _, _ in entries:
        if not os.path.isfile(staged_path(args.staging, rel)):
            fail("%s is missing from %s" % (rel, args.staging))
    prune(args.staging, entries)

    pack_folder(args.sevenzip, args.threads, args.staging, args.archive)


def main():
    parser = argparse.ArgumentParser()
    steps = parser.add_subparsers(dest="step", required=True)
    data = steps.add_parser("data", help="generate the data files and the file manifest")
    data.add_argument("--staging", required=True)
    data.add_argument("--version-header", required=True)
    data.add_argument("--manifest", required=True)
    packing = steps.add_parser("pack", help="add the images and pack the archive")
    packing.add_argument("--staging", required=True)
    packing.add_argument("--images", required=True)
    packing.add_argument("--archive", required=True)
    packing.add_argument("--sevenzip", default="7zz")
    packing.add_argument("--threads", type=int, default=2)
    packing.add_argument("--require-signed", action="store_true")
    args = parser.parse_args()
    if args.step == "data":
        make_data(args)
    else:
        pack(args)


if __name__ == "__main__":
    main()
