#!/usr/bin/env python3
"""The release's drop check on the stand-in product's folder: whole, it
passes; each broken copy fails with its own line, and nothing else.

Usage: check_drop_test.py RELEASE_DROP PRODUCTFILES VXSIGN KEYS STAGING VERSION_HEADER
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

release_drop, productfiles, vxsign, keys, staging, version_header = sys.argv[1:7]
with open(version_header, encoding="utf-8") as f:
    VERSION = re.search(r'NORVALE_VERSION_TEXT\s+"([0-9.]+)"', f.read()).group(1)
major, minor, patch, build = (int(p) for p in VERSION.split("."))
NEWER = "%d.%d.%d.%d" % (major, minor, patch, build + 1)
OLDER = "%d.%d.%d.%d" % (major, minor, patch, build - 1)


def path(drop, rel):
    return os.path.join(drop, *rel.split("\\"))


def replace(drop, rel, data):
    # The fixture's files are links to the build's own: never write through them.
    os.remove(path(drop, rel))
    with open(path(drop, rel), "wb") as f:
        f.write(data)


def read(drop, rel):
    with open(path(drop, rel), "rb") as f:
        return f.read()


def add(drop, rel, data=b"x"):
    os.makedirs(os.path.dirname(path(drop, rel)), exist_ok=True)
    with open(path(drop, rel), "wb") as f:
        f.write(data)


def strip_signature(drop, rel):
    # The maker's block is the image's last 664 bytes (no certificate table).
    data = read(drop, rel)
    assert data[-664:-660] == b"olWc", rel + " carries no block to strip"
    replace(drop, rel, data[:-664])


def restamp(drop, rel, version):
    # Another file version in the image's fixed version block, signed anew
    # with the maker's keys: only the version differs from the build's file.
    data = bytearray(read(drop, rel)[:-664])
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    assert at >= 0, rel + " has no fixed version block"
    parts = [int(p) for p in version.split(".")]
    struct.pack_into("<II", data, at + 8, parts[0] << 16 | parts[1], parts[2] << 16 | parts[3])
    replace(drop, rel, bytes(data))
    subprocess.run([vxsign, "sign", "--keys", keys, "--carrier", "block", path(drop, rel)],
                   check=True, capture_output=True)


LONG = "help\\" + "a" * 210 + ".htm"
# (name, change to the copy, version given, patterns every problem line must
# match, each pattern matched by at least one line)
ROWS = [
    ("whole stand-in", lambda d: None, VERSION, []),
    ("missing component library", lambda d: os.remove(path(d, "ipc\\DrvUtility.dll")), VERSION,
     [r"^ipc\\DrvUtility\.dll: missing; the installer needs it$"]),
    ("unsigned library", lambda d: strip_signature(d, "deepscan\\bapi.dll"), VERSION,
     [r"^deepscan\\bapi\.dll: carries no maker's signature the installer accepts$"]),
    ("64-bit library in a 32-bit place",
     lambda d: replace(d, "MenuEx.dll", read(d, "MenuEx64.dll")), VERSION,
     [r"^MenuEx\.dll: is built for x64; its place wants x86$"]),
    ("main program's version is not the release's", lambda d: None, NEWER,
     [r"^VIRiziRozo\.exe: version %s is not the release's %s$"
      % (re.escape(VERSION), re.escape(NEWER))]),
    # The same rule seen from the folder's side: its main program carries
    # another version than the one the release is made for.
    ("main program built at another version",
     lambda d: restamp(d, "VIRiziRozo.exe", OLDER), VERSION,
     [r"^VIRiziRozo\.exe: version %s is not the release's %s$"
      % (re.escape(OLDER), re.escape(VERSION))]),
    ("files newer than the release", lambda d: None, OLDER,
     [r"^VIRiziRozo\.exe: version %s is not the release's" % re.escape(VERSION),
      r"^safemon\\NorvaleTray\.exe: version %s is newer than the release" % re.escape(VERSION),
      r"^[^:]+: version %s is newer than the release %s$" % (re.escape(VERSION), re.escape(OLDER))]),
    ("name too long for the install folder", lambda d: add(d, LONG), VERSION,
     [r"^%s: name is 219 characters; with the default install folder" % re.escape(LONG)]),
    ("two names differing only in case", lambda d: add(d, "README.TXT"), VERSION,
     [r"^readme\.txt: differs from README\.TXT only in case$"]),
    ("folders differing only in case", lambda d: add(d, "Help\\extra.htm"), VERSION,
     [r"^Help\\extra\.htm: differs from help only in case$"]),
    # A device name with or without extensions, in any case, as a file or a
    # folder; names that only begin like one are ordinary files.
    ("names Windows reserves for devices",
     lambda d: [add(d, rel) for rel in ("help\\Aux.htm", "lpt1\\readme.txt", "help\\nul.tar.gz",
                                        "help\\Console.htm", "help\\COM10.htm", "help\\prn1.htm")],
     VERSION,
     [r"^help\\Aux\.htm: Aux\.htm is a name Windows reserves for a device$",
      r"^lpt1\\readme\.txt: lpt1 is a name Windows reserves for a device$",
      r"^help\\nul\.tar\.gz: nul\.tar\.gz is a name Windows reserves for a device$"]),
    # Files the installer uses only when present may be absent (Quillnote.exe),
    # never present in the wrong form.
    ("optional files in the wrong form",
     lambda d: (os.remove(path(d, "Quillnote.exe")),
                replace(d, "Mendbolt.exe", read(d, "MenuEx64.dll")),
                add(d, "NorvaleConf.dll", b"not a library"),
                add(d, "config.ini\\stray.ini")),
     VERSION,
     [r"^Mendbolt\.exe: is built for x64; its place wants x86$",
      r"^NorvaleConf\.dll: is not a program or library$",
      r"^config\.ini: is a folder; the installer names a file here$"]),
    ("the extension folder missing",
     lambda d: shutil.rmtree(path(d, "safemon\\webprotection_firefox")), VERSION,
     [r"^safemon\\webprotection_firefox: missing; the installer needs this folder$"]),
    ("a file where the extension folder belongs",
     lambda d: (shutil.rmtree(path(d, "safemon\\webprotection_firefox")),
                add(d, "safemon\\webprotection_firefox")),
     VERSION,
     [r"^safemon\\webprotection_firefox: is a file; the installer names a folder here$"]),
    ("a character the manifest cannot hold", lambda d: add(d, "config\\a[1].ini"), VERSION,
     [r"^config\\a\[1\]\.ini: name holds '\[', '\]'"]),
]


def run(step, drop, version, work):
    command = [sys.executable, release_drop, step, "--drop", drop, "--version", version,
               "--productfiles", productfiles, "--vxsign", vxsign, "--keys", keys]
    if step == "pack":
        command += ["--staging", os.path.join(work, "staging"),
                    "--manifest", os.path.join(work, "manifest.ini"),
                    "--archive", os.path.join(work, "product.7z")]
    return subprocess.run(command, capture_output=True, text=True)


failures = []
with tempfile.TemporaryDirectory() as work:
    for name, change, version, patterns in ROWS:
        drop = os.path.join(work, "drop")
        # Nothing of an earlier row may stand in for this row's output.
        for left in ("drop", "staging"):
            shutil.rmtree(os.path.join(work, left), ignore_errors=True)
        for left in ("manifest.ini", "product.7z"):
            if os.path.exists(os.path.join(work, left)):
                os.remove(os.path.join(work, left))
        shutil.copytree(staging, drop, copy_function=os.link)
        change(drop)
        result = run("check", drop, version, work)
        lines = [l for l in result.stderr.splitlines() if not l.startswith("release:")]
        problems = []
        if (result.returncode == 0) != (not patterns):
            problems.append("exit code %d" % result.returncode)
        problems += ["unexpected line: " + l for l in lines
                     if not any(re.search(p, l) for p in patterns)]
        problems += ["no line matches " + p for p in patterns
                     if not any(re.search(p, l) for l in lines)]
        if patterns:
            # A refused folder never becomes a payload.
            packed = run("pack", drop, version, work)
            if packed.returncode == 0 or any(os.path.exists(os.path.join(work, f))
                                             for f in ("manifest.ini", "product.7z", "staging")):
                problems.append("pack wrote its output for a refused folder")
        status = "ok" if not problems else "FAILED"
        print("%-45s %s" % (name, status))
        for p in problems:
            print("    " + p)
        if problems:
            print("    output:\n      " + "\n      ".join(result.stderr.splitlines()[:20]))
            failures.append(name)

sys.exit(1 if failures else 0)
