#!/usr/bin/env python3
"""Fills the winget manifest templates for one built Installer.exe.

  winget_manifest.py --templates packaging/winget --installer build/bin/Installer.exe
                     --version-header src/resources/version.h --url URL --out DIR

Writes DIR/Norvale.VantaSecurity/<version>/ with the version, default-locale and
installer manifests, the way winget's package repository lays them out. The
SHA-256 is taken from the installer file as it is now, so this runs after every
step that changes the file (linking, signing). In the URL, "@VERSION@" stands
for the version.
"""
import argparse
import hashlib
import re
import sys
from pathlib import Path

PACKAGE = "Norvale.VantaSecurity"
TEMPLATES = (f"{PACKAGE}.yaml.in", f"{PACKAGE}.installer.yaml.in", f"{PACKAGE}.locale.en-US.yaml.in")
PLACEHOLDER = re.compile(r"@[A-Z0-9_]+@")


def installer_version(header):
    m = re.search(r'#define\s+NORVALE_VERSION_TEXT\s+"([0-9.]+)"', header.read_text(encoding="utf-8"))
    if not m:
        raise ValueError(f"{header}: no NORVALE_VERSION_TEXT")
    return m.group(1)


def file_sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest().upper()


def fill(text, values, name):
    for key, value in values.items():
        text = text.replace(f"@{key}@", value)
    left = PLACEHOLDER.findall(text)
    if left:
        raise ValueError(f"{name}: unfilled {', '.join(sorted(set(left)))}")
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--templates", type=Path, required=True)
    parser.add_argument("--installer", type=Path, required=True)
    parser.add_argument("--version-header", type=Path, required=True)
    parser.add_argument("--url", required=True)
    parser.add_argument("--out", type=Path, required=True)
    args = parser.parse_args()
    try:
        version = installer_version(args.version_header)
        values = {"VERSION": version,
                  "INSTALLER_URL": args.url.replace("@VERSION@", version),
                  "INSTALLER_SHA256": file_sha256(args.installer)}
        folder = args.out / PACKAGE / version
        folder.mkdir(parents=True, exist_ok=True)
        for name in TEMPLATES:
            text = fill((args.templates / name).read_text(encoding="utf-8"), values, name)
            (folder / name[: -len(".in")]).write_text(text, encoding="utf-8")
    except (OSError, ValueError) as error:
        print(f"winget manifest: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
