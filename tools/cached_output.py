#!/usr/bin/env python3
"""Runs a generator whose whole output is one folder, through a cache kept
beside the dependency cache: the same inputs and arguments give the folder
from the cache instead of running the generator again.

  cached_output.py OUTDIR INPUT... -- COMMAND [ARG...]

The key is the digest of every INPUT's bytes and of the command with OUTDIR
written as a placeholder, so another build folder finds the same entry. Text
files that name OUTDIR (resource scripts) are stored with the placeholder and
given the folder they are restored into. Without a usable cache folder the
command just runs.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

PLACEHOLDER = b"@NORVALE_CACHED_OUTDIR@"
TEXT_SUFFIXES = (".rc", ".txt", ".h")


def cache_root():
    base = os.environ.get("NORVALE_DEPS_CACHE", "/var/cache/norvale-installer")
    return os.path.join(base, "outputs")


def key_of(outdir, inputs, command):
    digest = hashlib.sha256()
    for path in inputs:
        with open(path, "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    for arg in command:
        digest.update(arg.replace(outdir, "@OUTDIR@").encode() + b"\0")
    return digest.hexdigest()


def copy_tree(source, target, old, new):
    for root, _, files in os.walk(source):
        rel = os.path.relpath(root, source)
        os.makedirs(os.path.join(target, rel), exist_ok=True)
        for name in files:
            src = os.path.join(root, name)
            dst = os.path.join(target, rel, name)
            if name.endswith(TEXT_SUFFIXES):
                with open(src, "rb") as f:
                    data = f.read().replace(old, new)
                with open(dst, "wb") as f:
                    f.write(data)
            else:
                shutil.copyfile(src, dst)


def main(argv):
    if "--" not in argv:
        print("usage: cached_output.py OUTDIR INPUT... -- COMMAND...", file=sys.stderr)
        return 2
    split = argv.index("--")
    outdir = os.path.abspath(argv[1])
    inputs, command = argv[2:split], argv[split + 1:]
    entry = os.path.join(cache_root(), key_of(outdir, inputs, command))
    if os.path.isdir(entry):
        copy_tree(entry, outdir, PLACEHOLDER, outdir.encode())
        return 0
    result = subprocess.run(command).returncode
    if result != 0:
        return result
    try:
        os.makedirs(cache_root(), exist_ok=True)
        staging = tempfile.mkdtemp(dir=cache_root())
        copy_tree(outdir, staging, outdir.encode(), PLACEHOLDER)
        try:
            os.rename(staging, entry)  # whole or not at all; a racing twin wins
        except OSError:
            shutil.rmtree(staging, ignore_errors=True)
    except OSError:
        pass  # no cache: the output is made all the same
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
