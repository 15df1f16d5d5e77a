#!/usr/bin/env python3
"""Test fixtures of the payload tests, made at build time.

  make_fixtures.py sample <out>                 a small file to pack (no container magic)
  make_fixtures.py containers <valid> <outdir>  broken variants of a valid container
  make_fixtures.py archives <7zz> <outdir>      7z archives, some with hostile item paths
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def sample(out):
    rnd = random.Random(20261212)
    lines = [("line %05d of the sample payload %s\n" % (i, "x" * (i % 37))).encode() for i in range(1500)]
    noise = bytes(rnd.getrandbits(8) for _ in range(8192))
    write(out, b"".join(lines) + noise)


def containers(valid_path, outdir):
    valid = open(valid_path, "rb").read()
    assert valid[:4] == b"amzl"
    # A newer version: carries the magic, but no decoder of ours may read it.
    write(os.path.join(outdir, "version2.amzl"), valid[:4] + struct.pack("<I", 2) + valid[8:])
    # A digest that does not match the decoded bytes.
    digest = bytes(b ^ 0xFF for b in valid[16:32])
    write(os.path.join(outdir, "digest_bad.amzl"), valid[:16] + digest + valid[32:])
    # Only the magic and a few bytes: shorter than a header.
    write(os.path.join(outdir, "magic_short.bin"), b"amzl" + b"\x01\x00\x00\x00tail")


def run(*args, cwd):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL)


def archives(sevenzip, outdir):
    work = tempfile.mkdtemp(prefix="payload-fixtures-")
    try:
        tree = os.path.join(work, "tree")
        for folder in ("a/b/c", "emptydir"):
            os.makedirs(os.path.join(tree, folder))
        write(os.path.join(tree, "a/b/c/deep.txt"), b"deep file\n")
        write(os.path.join(tree, "a/top.txt"), b"top file\n" * 100)
        write(os.path.join(tree, "root.txt"), b"root file\n")
        # A fixed time, so the test can check the one the extraction sets.
        for root, dirs, files in os.walk(tree):
            for name in files:
                os.utime(os.path.join(root, name), (1600000000, 1600000000))

        def archive(name, *extra, items=("a", "emptydir", "root.txt")):
            path = os.path.join(work, name)
            run(sevenzip, "a", "-bd", *extra, path, *items, cwd=tree)
            return path

        def renamed(name, new_name):
            path = archive(name)
            run(sevenzip, "rn", "-bd", path, "root.txt", new_name, cwd=work)
            return path

        made = {
            "tree.7z": archive("tree.7z"),
            "encrypted.7z": archive("encrypted.7z", "-pNorvale", items=("root.txt",)),
            "encrypted_headers.7z": archive("encrypted_headers.7z", "-pNorvale", "-mhe=on",
                                            items=("root.txt",)),
            "climb_parent.7z": renamed("climb_parent.7z", "../payload_evil_parent.txt"),
            "climb_nested.7z": renamed("climb_nested.7z", "a/../../payload_evil_nested.txt"),
            "climb_absolute.7z": renamed("climb_absolute.7z", "/payload_evil_absolute.txt"),
            "climb_drive.7z": renamed("climb_drive.7z", "C:\\payload_evil_drive.txt"),
        }
        # Eight files of about 0.5 MB in LZMA2 blocks of 1 MB, each decodable on its
        # own: what lets the decoder spread one archive over several threads.
        chunks = os.path.join(work, "chunks")
        os.makedirs(chunks)
        rnd = random.Random(20261213)
        for i in range(8):
            text = b"".join(b"chunk %d line %06d\n" % (i, n) for n in range(16384))
            write(os.path.join(chunks, "part%d.bin" % i), text + rnd.randbytes(len(text) // 2))
        path = os.path.join(work, "chunked.7z")
        run(sevenzip, "a", "-bd", "-m0=lzma2:c=1m", "-mmt=2", path, "part*.bin", cwd=chunks)
        made["chunked.7z"] = path
        # Deleting every item leaves an archive without items.
        empty = archive("empty.7z", items=("root.txt",))
        run(sevenzip, "d", "-bd", empty, "root.txt", cwd=work)
        made["empty.7z"] = empty
        for name, path in made.items():
            shutil.copyfile(path, os.path.join(outdir, name))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "sample":
        sample(sys.argv[2])
    elif mode == "containers":
        containers(sys.argv[2], sys.argv[3])
    elif mode == "archives":
        archives(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown mode " + mode)
