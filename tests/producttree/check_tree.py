#!/usr/bin/env python3
"""Checks the product archive and the file manifest against the staged product
folder, on the build host: the archive is solid LZMA2 and lists exactly the
staged files with their contents (CRC), the manifest names each of them once
with a version and its place, and generating the data again gives the same
bytes.

Usage: check_tree.py MAKE_TREE.PY 7ZZ STAGING ARCHIVE MANIFEST VERSION_HEADER
"""
import os
import re
import subprocess
import sys
import tempfile
import zlib

FILE_COUNT = 311
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def staged_files(staging):
    files = {}
    for root, _, names in os.walk(staging):
        for name in names:
            full = os.path.join(root, name)
            files[os.path.relpath(full, staging).replace("/", "\\")] = full
    return files


def archive_listing(sevenzip, archive):
    out = subprocess.run([sevenzip, "l", "-slt", archive], check=True,
                         capture_output=True, text=True).stdout
    head, _, body = out.partition("----------\n")
    archive_props = dict(re.findall(r"^(\w[\w ]*) = (.*)$", head, re.M))
    items = []
    for block in body.split("\n\n"):
        props = dict(re.findall(r"^(\w[\w ]*) = (.*)$", block, re.M))
        if "Path" in props:
            items.append(props)
    return archive_props, items


def crc_of(path):
    crc = 0
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            crc = zlib.crc32(chunk, crc)
    return "%08X" % crc


def parse_manifest(path):
    raw = open(path, "rb").read()
    check(raw.startswith(b"\xff\xfe"), "the manifest has no UTF-16LE byte order mark")
    text = raw[2:].decode("utf-16-le")
    check("\r" not in text, "the manifest's lines end in CR LF, not LF")
    sections = []
    for line in text.split("\n"):
        if line.startswith("[") and "]" in line:
            sections.append((line[1:line.index("]")], {}))
        elif "=" in line and sections:
            key, value = line.split("=", 1)
            sections[-1][1][key] = value
    return sections


def main():
    make_tree, sevenzip, staging, archive, manifest, version_header = sys.argv[1:7]
    files = staged_files(staging)
    check(len(files) == FILE_COUNT, "%d staged files, not %d" % (len(files), FILE_COUNT))

    # The archive: solid LZMA2, exactly the staged files, same contents.
    props, items = archive_listing(sevenzip, archive)
    check(props.get("Solid") == "+", "the archive is not solid")
    check("LZMA2" in props.get("Method", ""), "the archive is not LZMA2: %s" % props.get("Method"))
    listed = {i["Path"].replace("/", "\\"): i for i in items
              if not i.get("Attributes", "").startswith("D")}
    check(set(listed) == set(files), "archive and folder differ: %s" %
          sorted(set(listed) ^ set(files))[:10])
    for rel in sorted(set(listed) & set(files)):
        check(listed[rel].get("CRC") == crc_of(files[rel]), "%s differs from the archive" % rel)

    # The manifest: iniopt first, then one section per staged file.
    sections = parse_manifest(manifest)
    check(sections and sections[0] == ("iniopt", {"ver": "2"}), "the manifest does not start "
          "with [iniopt] ver=2")
    entries = sections[1:]
    check(len(entries) == FILE_COUNT, "the manifest lists %d files" % len(entries))
    names = [name.lower() for name, _ in entries]
    check(len(set(names)) == len(names), "manifest section names repeat")
    paths = set()
    for name, keys in entries:
        check(set(keys) == {"ver", "path", "md5"}, "[%s] has keys %s" % (name, sorted(keys)))
        check(re.fullmatch(r"\d+\.\d+\.\d+\.\d+", keys.get("ver", "")) is not None,
              "[%s] ver=%s" % (name, keys.get("ver")))
        check(keys.get("md5") == "", "[%s] md5 is not empty" % name)
        path = keys.get("path", "")
        check(path.startswith("%productpath%\\"), "[%s] path=%s" % (name, path))
        rel = path[len("%productpath%\\"):]
        paths.add(rel)
        check(rel.split("\\")[-1] == name or rel == name, "[%s] names another file: %s" % (name, rel))
    check(paths == set(files), "manifest paths and folder differ: %s" %
          sorted(paths ^ set(files))[:10])

    # Generating the data again gives the same bytes and the same manifest.
    with tempfile.TemporaryDirectory() as temp:
        again = os.path.join(temp, "staging")
        again_manifest = os.path.join(temp, "manifest.ini")
        subprocess.run([sys.executable, make_tree, "data", "--staging", again,
                        "--version-header", version_header, "--manifest", again_manifest],
                       check=True)
        check(open(again_manifest, "rb").read() == open(manifest, "rb").read(),
              "the manifest is not reproducible")
        for rel, full in staged_files(again).items():
            check(rel in files and open(full, "rb").read() == open(files[rel], "rb").read(),
                  "%s is not reproducible" % rel)

    for failure in failures:
        print("FAIL: " + failure)
    print("%d files, archive %d bytes, folder %d bytes" % (
        len(files), os.path.getsize(archive), sum(os.path.getsize(f) for f in files.values())))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
