#!/usr/bin/env python3
"""Builds the 7z archives the install procedure tests extract: a small product
tree, an archive with only a folder, one whose item climbs out of the output
folder, one whose middle item is damaged, and a file that is not an archive at all."""
import os
import random
import shutil
import subprocess
import sys
import tempfile

out_dir = sys.argv[1]
sevenzip = sys.argv[2] if len(sys.argv) > 2 else "7zz"
os.makedirs(out_dir, exist_ok=True)

# Deterministic content, so a rebuild gives the same archive.
rng = random.Random(4711)
tree = {
    "VIRiziRozo.exe": b"MZ main program " + bytes(rng.getrandbits(8) for _ in range(3000)),
    "safemon\\safemon.dll": b"MZ safemon " + bytes(rng.getrandbits(8) for _ in range(2000)),
    "deepscan\\data\\signatures.bin": bytes(rng.getrandbits(8) for _ in range(300000)),
    "i18n\\en\\safemon\\wd.ini": "[wd]\r\nlang=en\r\n".encode("utf-16"),
    "i18n\\en\\safemon\\wdk.ini": "[wdk]\r\nlang=en\r\n".encode("utf-16"),
    "readme.txt": b"Norvale Vanta Security\r\n",
    "empty.dat": b"",
}


def run(args, cwd):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL)


def archive(name, cwd, items, extra=()):
    target = os.path.join(out_dir, name)
    if os.path.exists(target):
        os.remove(target)
    run([sevenzip, "a", "-t7z", "-mx=5", *extra, target, *items], cwd)


with tempfile.TemporaryDirectory() as work:
    product = os.path.join(work, "product")
    for rel, data in tree.items():
        path = os.path.join(product, *rel.split("\\"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    os.makedirs(os.path.join(product, "logs"))  # a folder item with nothing in it
    archive("product.7z", product, ["*"])

    only_folder = os.path.join(work, "only_folder")
    os.makedirs(os.path.join(only_folder, "logs"))
    archive("folder_only.7z", only_folder, ["logs"])

    inner = os.path.join(work, "climb", "inner")
    os.makedirs(inner)
    with open(os.path.join(work, "climb", "escaped.txt"), "wb") as f:
        f.write(b"outside\r\n")
    with open(os.path.join(inner, "inside.txt"), "wb") as f:
        f.write(b"inside\r\n")
    archive("climbing.7z", inner, ["inside.txt", "../escaped.txt"], ["-spf"])

    # Three items stored as they are, so one of them can be damaged alone:
    # its checksum fails while the two around it extract intact.
    three = os.path.join(work, "three")
    os.makedirs(three)
    for name in ("first.dat", "second.dat", "third.dat"):
        with open(os.path.join(three, name), "wb") as f:
            f.write(name.encode() + bytes(rng.getrandbits(8) for _ in range(6000)))
    archive("damaged_item.7z", three, ["first.dat", "second.dat", "third.dat"], ["-mx=0"])
    damaged = bytearray(open(os.path.join(out_dir, "damaged_item.7z"), "rb").read())
    second = open(os.path.join(three, "second.dat"), "rb").read()
    at = damaged.find(second)
    assert at > 0, "stored item not found in the archive"
    damaged[at + 4988] ^= 0x5A
    with open(os.path.join(out_dir, "damaged_item.7z"), "wb") as f:
        f.write(damaged)

# A 7z signature followed by garbage: the library refuses to open it.
good = open(os.path.join(out_dir, "product.7z"), "rb").read()
with open(os.path.join(out_dir, "corrupt.7z"), "wb") as f:
    f.write(good[:32] + bytes(rng.getrandbits(8) for _ in range(4096)))

# The list of files the product archive holds, for the tests to compare.
with open(os.path.join(out_dir, "product_files.txt"), "w", newline="\r\n") as f:
    for rel in sorted(tree):
        f.write(rel + "\n")
