#!/usr/bin/env python3
"""Where the bytes of Installer.exe come from: its sections (objdump -h) with
the resource section split into the files the resource script names, the
skin's PNGs summed, largest first.

Usage: bench/install/sizes.py [build-folder]   (default: build)
"""
import glob
import os
import re
import subprocess
import sys


def sections(image):
    out = subprocess.run(["i686-w64-mingw32-objdump", "-h", image], check=True,
                         capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 7 and fields[0].isdigit():
            found[fields[1]] = int(fields[2], 16)
    return found


def resources(build):
    """(name, bytes) of every file a resource script of the installer names."""
    files = []
    for script in glob.glob(os.path.join(build, "src", "resources", "*.rc")):
        with open(script, encoding="utf-8", errors="replace") as f:
            for line in f:
                match = re.match(r'\s*(\d+)\s+(\w+)\s+"([^"]+)"', line)
                if match and os.path.isfile(match.group(3)):
                    files.append((match.group(2), match.group(1), match.group(3)))
    return files


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    image = os.path.join(build, "bin", "Installer.exe")
    total = os.path.getsize(image)
    rows = []
    found = sections(image)
    named = 0
    skin = 0
    skin_count = 0
    for kind, rid, path in resources(build):
        size = os.path.getsize(path)
        named += size
        if kind == "PNG":
            skin += size
            skin_count += 1
        else:
            rows.append(("resource %s %s (%s)" % (kind, rid, os.path.basename(path)), size))
    if skin_count:
        rows.append(("skin: %d PNG resources" % skin_count, skin))
    rsrc = found.pop(".rsrc", 0)
    rows.append((".rsrc beyond the named files (version, manifest, resource directory)", rsrc - named))
    labels = {".text": ".text (code)", ".eh_fram": ".eh_frame (unwind tables)",
              ".rdata": ".rdata (constants)", ".reloc": ".reloc (relocations)"}
    for name, size in found.items():
        if name == ".bss":
            continue  # no bytes in the file
        rows.append((labels.get(name, name), size))
    rows.sort(key=lambda row: -row[1])
    print("| contributor | bytes | share |")
    print("|---|---|---|")
    for name, size in rows:
        print("| %s | %s | %.1f %% |" % (name, format(size, ","), 100.0 * size / total))
    print("| Installer.exe (file, with headers and section padding) | %s | |" % format(total, ","))
    return 0


if __name__ == "__main__":
    sys.exit(main())
