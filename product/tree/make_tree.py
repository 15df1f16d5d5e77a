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
import base64
import calendar
import io
import os
import random
import re
import struct
import subprocess
import sys
import zipfile
import zlib

import tree_layout

# Every staged file and folder carries this time (2026-12-10 08:00:00 UTC).
FIXED_MTIME = calendar.timegm((2026, 12, 10, 8, 0, 0))

WORDS = (
    "scan protect threat virus file folder system network update engine cloud rule "
    "quarantine restore trust block allow monitor process service driver registry "
    "startup browser download shield firewall sandbox defense alert report setting "
    "option user account security privacy clean repair speed memory disk drive usb "
    "mail web page link address signature database version module plugin component "
    "install remove enable disable status safe risk danger unknown known detect "
    "behavior heuristic deep quick full custom schedule daily weekly task log history "
    "center tool box manager software catalog category ranking search result item "
    "list detail connection traffic upload limit rate window tray menu button icon "
    "theme skin language font size color text message notice warning error success "
    "the a an of to in for on with by from at as is are was be this that it its "
    "when while after before every each all any no not only also more most less "
    "can will may must should would could new old current previous next first last"
).split()

LANG_SCRIPTS = {
    # Code point ranges that look like text of the language.
    "zh-TW": [(0x4E00, 0x9FA5)],
    "zh-CN": [(0x4E00, 0x9FA5)],
    "ru": [(0x0430, 0x044F)],
    "hi": [(0x0905, 0x0939), (0x093E, 0x094C)],
    "vi": [(0x61, 0x7A), (0x1EA0, 0x1EF9)],
    "tr": [(0x61, 0x7A), (0xE7, 0xE7), (0xF6, 0xF6), (0xFC, 0xFC), (0x11F, 0x11F),
           (0x131, 0x131), (0x15F, 0x15F)],
    "pt": [(0x61, 0x7A), (0xE0, 0xE3), (0xE7, 0xEA), (0xF3, 0xF5)],
    "es": [(0x61, 0x7A), (0xE1, 0xE1), (0xE9, 0xE9), (0xED, 0xED), (0xF1, 0xF1),
           (0xF3, 0xF3), (0xFA, 0xFA)],
}


# ---------------------------------------------------------------- text kinds

def words(rng, count):
    return rng.choices(WORDS, k=count)


def sentence(rng, low=6, high=18):
    w = words(rng, rng.randint(low, high))
    w[0] = w[0].capitalize()
    return " ".join(w) + rng.choice([".", ".", ".", "?", "!"])


def prose_lines(rng, size):
    out, total = [], 0
    while total < size:
        para = " ".join(sentence(rng) for _ in range(rng.randint(2, 7)))
        out.append(para)
        total += len(para) + 2
    return out


def gen_prose(rng, size, path):
    return ("\r\n\r\n".join(prose_lines(rng, size)) + "\r\n").encode("utf-8")


def gen_rtf(rng, size, path):
    body = "\\par\r\n".join(prose_lines(rng, size - 200))
    return ("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs18\r\n"
            + body + "\\par\r\n}\r\n").encode("ascii")


def gen_html(rng, size, path):
    title = sentence(rng, 2, 5)
    parts = ['<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">\n'
             '<title>%s</title>\n<link rel="stylesheet" href="style.css">\n</head>\n<body>\n'
             '<h1>%s</h1>\n' % (title, title)]
    total = len(parts[0])
    while total < size:
        if rng.random() < 0.2:
            piece = "<h2>%s</h2>\n" % sentence(rng, 2, 6)
        elif rng.random() < 0.2:
            piece = "<ul>\n%s</ul>\n" % "".join(
                '  <li><a href="%s.htm">%s</a></li>\n' % (rng.choice(WORDS), sentence(rng, 2, 6))
                for _ in range(rng.randint(3, 8)))
        else:
            piece = '<p class="%s">%s</p>\n' % (rng.choice(WORDS),
                                                " ".join(sentence(rng) for _ in range(3)))
        parts.append(piece)
        total += len(piece)
    parts.append("</body>\n</html>\n")
    return "".join(parts).encode("utf-8")


def gen_xml(rng, size, path):
    root = os.path.splitext(os.path.basename(path.replace("\\", "/")))[0]
    parts = ['<?xml version="1.0" encoding="utf-8"?>\n<%s version="2">\n' % root]
    total, ident = len(parts[0]), 1000
    while total < size:
        group = rng.choice(WORDS)
        lines = ['  <group name="%s" id="%d">\n' % (group, ident)]
        for _ in range(rng.randint(3, 12)):
            ident += rng.randint(1, 9)
            lines.append('    <item id="%d" name="%s_%s" level="%d" enable="%d" value="%s">'
                         '%s</item>\n' % (ident, rng.choice(WORDS), rng.choice(WORDS),
                                          rng.randint(0, 5), rng.randint(0, 1),
                                          "%08x" % rng.getrandbits(32), sentence(rng, 2, 8)))
        lines.append("  </group>\n")
        piece = "".join(lines)
        parts.append(piece)
        total += len(piece)
    parts.append("</%s>\n" % root)
    return "".join(parts).encode("utf-8")


def gen_ini(rng, size, path):
    parts, total = [], 0
    while total < size:
        lines = ["[%s_%s]" % (rng.choice(WORDS), rng.choice(WORDS))]
        for i in range(rng.randint(3, 15)):
            value = rng.choice([str(rng.randint(0, 65535)), sentence(rng, 1, 5),
                                "%s.%s" % (rng.choice(WORDS), rng.choice(["exe", "dll", "sys"]))])
            lines.append("%s%d=%s" % (rng.choice(WORDS), i, value))
        piece = "\r\n".join(lines) + "\r\n\r\n"
        parts.append(piece)
        total += len(piece)
    return "".join(parts).encode("utf-8")


def gen_code(rng, size, path, css=False):
    parts, total = ["/* %s */\n" % os.path.basename(path.replace("\\", "/"))], 0
    while total < size:
        name = "%s_%s" % (rng.choice(WORDS), rng.choice(WORDS))
        if css:
            piece = ".%s {\n  color: #%06x;\n  margin: %dpx %dpx;\n  font-size: %dpx;\n}\n" % (
                name, rng.getrandbits(24), rng.randint(0, 20), rng.randint(0, 20),
                rng.randint(9, 24))
        else:
            body = "".join("  var %s = %s(%d, '%s');\n" % (rng.choice(WORDS), rng.choice(WORDS),
                                                          rng.randint(0, 999), rng.choice(WORDS))
                           for _ in range(rng.randint(2, 8)))
            piece = "function %s(%s) {\n%s  return %s;\n}\n\n" % (
                name, ", ".join(words(rng, rng.randint(0, 3))), body, rng.choice(WORDS))
        parts.append(piece)
        total += len(piece)
    return "".join(parts).encode("utf-8")


def gen_js(rng, size, path):
    return gen_code(rng, size, path)


def gen_css(rng, size, path):
    return gen_code(rng, size, path, css=True)


def gen_pem(rng, size, path):
    parts, total = [], 0
    while total < size:
        der = rng.randbytes(rng.randint(700, 1500))
        b64 = base64.b64encode(der).decode("ascii")
        body = "\n".join(b64[i:i + 64] for i in range(0, len(b64), 64))
        piece = "%s\n-----BEGIN CERTIFICATE-----\n%s\n-----END CERTIFICATE-----\n\n" % (
            sentence(rng, 2, 5), body)
        parts.append(piece)
        total += len(piece)
    return "".join(parts).encode("ascii")


def gen_manifest(rng, size, path):
    return (b"content webprotection content/\n"
            b"skin webprotection classic/1.0 skin/\n"
            b"locale webprotection en-US locale/\n"
            b"overlay chrome://browser/content/browser.xul "
            b"chrome://webprotection/content/overlay.xul\n")


def lang_text(rng, code, count):
    ranges = LANG_SCRIPTS.get(code)
    if not ranges:
        return " ".join(words(rng, count))
    out = []
    for _ in range(count):
        low, high = rng.choice(ranges)
        word = "".join(chr(rng.randint(low, high)) for _ in range(rng.randint(2, 7)))
        out.append(word)
    sep = "" if code.startswith("zh") else " "
    return sep.join(out)


def gen_lang_ini(rng, size, path):
    # i18n\<code>\safemon\<name>: the language code is the folder's name.
    code = path.split("\\")[1]
    lines = ["[info]", "language=%s" % code, "file=%s" % path.split("\\")[-1], "", "[strings]"]
    total, ident = 0, 100
    while total < size // 2:
        ident += rng.randint(1, 3)
        line = "IDS_%d=%s" % (ident, lang_text(rng, code, rng.randint(2, 10)))
        lines.append(line)
        total += len(line) + 1
    # Windows reads Unicode profile files as UTF-16LE with a byte order mark.
    return "\ufeff".encode("utf-16-le") + ("\r\n".join(lines) + "\r\n").encode("utf-16-le")


def gen_theme(rng, size, path):
    # The installer rewrites what lies inside <language_font_face> for the
    # languages it offers; the rest belongs to the product.
    faces = "".join('<%s face="Segoe UI"/>' % code for code in tree_layout.LANGUAGES)
    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<theme name="default" version="2">\n'
            '  <fonts>\n'
            '    <language_font_face>%s</language_font_face>\n'
            '    <font id="title" size="14" bold="1"/>\n'
            '    <font id="normal" size="12"/>\n'
            '    <font id="small" size="11"/>\n'
            '  </fonts>\n'
            '  <colors text="#333333" link="#1a73e8" safe="#2e9d46" risk="#e8a21a" '
            'danger="#d93025"/>\n'
            '  <images path="."/>\n'
            '</theme>\n' % faces).encode("utf-8")


# -------------------------------------------------------------- binary kinds

def gen_records(rng, size, path):
    # Signature-database-like records of 32 bytes: a running id, a checksum,
    # the day it was added, a small size, one of a few types, flags and a name
    # from the vocabulary.
    count = max(1, (size - 12) // 32)
    names = [("%s.%s" % (rng.choice(WORDS), rng.choice(WORDS))).encode("ascii")[:16]
             for _ in range(512)]
    pack = struct.Struct("<IIIHBB16s").pack
    ident = rng.randint(1, 1 << 20)
    idents = []
    for step in rng.choices((1, 1, 1, 2, 3, 5), k=count):
        ident += step
        idents.append(ident)
    sums = rng.randbytes(4 * count)
    rows = [pack(i, int.from_bytes(sums[4 * n:4 * n + 4], "little"), day, size_, kind, flags,
                 name)
            for n, (i, day, size_, kind, flags, name) in enumerate(zip(
                idents, rng.choices(range(20300, 20440), k=count),
                rng.choices(range(0, 4096, 16), k=count),
                rng.choices((1, 2, 3, 5, 8), k=count), rng.choices((0, 0, 0, 1, 2), k=count),
                rng.choices(names, k=count)))]
    return b"VXDB" + struct.pack("<II", 3, count) + b"".join(rows)


def gen_opaque(rng, size, path):
    # Encrypted or already-compressed payload behind a small header.
    ext = os.path.splitext(path)[1].lower()
    head = b"MSCF\0\0\0\0" if ext == ".cab" else b"VXEC" + struct.pack("<I", 3)
    return head + rng.randbytes(size - len(head))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(
        ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def gen_png(rng, size, path):
    # A valid PNG of noise: its pixel data is as incompressible as a photo's.
    pixels = max(1, size // 4)
    width = max(1, int(pixels ** 0.5))
    height = max(1, pixels // width)
    raw = bytearray()
    for _ in range(height):
        raw += b"\0" + rng.randbytes(width * 4)
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 1))
            + png_chunk(b"IEND", b""))


def gen_wav(rng, size, path):
    frames = rng.randbytes(size - 44)
    return (b"RIFF" + struct.pack("<I", 36 + len(frames)) + b"WAVEfmt "
            + struct.pack("<IHHIIHH", 16, 1, 1, 22050, 44100, 2, 16)
            + b"data" + struct.pack("<I", len(frames)) + frames)


def gen_zip(rng, size, path):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as archive:
        for name in ("plugin.xml", "plugin.js", "data.bin"):
            info = zipfile.ZipInfo(name, date_time=(2026, 12, 1, 8, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            if name == "data.bin":
                content = rng.randbytes(size - 12_000)
            elif name == "plugin.js":
                content = gen_js(rng, 8_000, name)
            else:
                content = gen_xml(rng, 3_000, name)
            archive.writestr(info, content)
    return buf.getvalue()


GENERATORS = {
    "prose": gen_prose, "rtf": gen_rtf, "html": gen_html, "xml": gen_xml, "ini": gen_ini,
    "js": gen_js, "css": gen_css, "pem": gen_pem, "manifest": gen_manifest,
    "lang_ini": gen_lang_ini, "theme": gen_theme, "records": gen_records,
    "opaque": gen_opaque, "png": gen_png, "wav": gen_wav, "zip": gen_zip,
}


# ------------------------------------------------------------------ assembly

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

    temp = args.archive + ".tmp"
    if os.path.exists(temp):
        os.remove(temp)
    command = [args.sevenzip, "a", "-t7z", "-m0=lzma2", "-ms=on", "-mx=1",
               "-mmt=%d" % args.threads, "-mtc=off", "-mta=off", "-bd", "-bso0", "-bsp0",
               temp] + sorted(os.listdir(args.staging))
    result = subprocess.run(command, cwd=args.staging)
    if result.returncode != 0:
        fail("%s failed with exit code %d" % (args.sevenzip, result.returncode))
    os.replace(temp, args.archive)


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
