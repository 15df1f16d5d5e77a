"""Content of the stand-in product's data files: one generator per kind of
file named in tree_layout.py. Each takes a random generator seeded from the
file's path, an approximate size and the path, and returns the file's bytes.

The mix is what a security product ships: text and XML configuration that
compresses well, signature-database records that compress to about a third,
and already-compressed data (PNG images, cabinets, zip files, sound) that
does not compress at all.
"""
import base64
import io
import os
import struct
import zipfile
import zlib

import tree_layout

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
