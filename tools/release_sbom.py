#!/usr/bin/env python3
"""Writes the bill of materials of a release's Installer.exe (CycloneDX 1.5
JSON) and the third-party notices that go beside it.

Usage:
  release_sbom.py --installer EXE --version X.Y.Z.W --archive product.7z
                  --staging DIR --deps DIR --sbom OUT --notices OUT

Third-party code reaches Installer.exe in three ways: 7-Zip's extraction
library is carried as a resource and its LZMA decoder compiled in; Thrift is
linked statically; mingw-w64's C runtime and winpthreads, and GCC's C++ and
support runtimes, are linked statically (-static). GoogleTest is linked into
the test programs only. Versions are those of the Debian source packages the
dependency cache (tools/deps.sh) built from, or of the installed toolchain
packages. Nothing in the document depends on when or where it was made.
"""
import argparse
import glob
import hashlib
import json
import os
import subprocess
import sys
import uuid

GCC_LICENCE = "GPL-3.0-or-later WITH GCC-exception-3.1"


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def dsc_version(deps, name):
    """The version of the source package the cache unpacked and built."""
    found = sorted(glob.glob(os.path.join(deps, "src", name + "-dl", "*.dsc")))
    if not found:
        raise RuntimeError("no %s source package in %s" % (name, deps))
    with open(found[0], encoding="utf-8") as f:
        for line in f:
            if line.startswith("Version:"):
                return line.split(":", 1)[1].strip()
    raise RuntimeError("%s names no version" % found[0])


def package_version(package):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                            capture_output=True, text=True)
    if result.returncode != 0 or not result.stdout:
        raise RuntimeError("package %s is not installed" % package)
    return result.stdout.strip()


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().rstrip() + "\n"


def third_party(deps):
    """(component, notice files) for every third-party part of the binary."""
    sevenzip_src = os.path.join(deps, "src", "7zip")
    thrift_src = os.path.join(deps, "src", "thrift")
    gcc = package_version("g++-mingw-w64-i686-posix")
    mingw = package_version("mingw-w64-i686-dev")
    rows = [
        ("7zip", dsc_version(deps, "7zip"), "library",
         "7-Zip's 7z extraction library (carried) and its LZMA decoder (compiled in)",
         {"expression": "LGPL-2.1-or-later AND BSD-3-Clause AND BSD-2-Clause"},
         "pkg:deb/debian/7zip@%s?arch=source" % dsc_version(deps, "7zip"),
         [os.path.join(sevenzip_src, "DOC", "License.txt")]),
        ("thrift", dsc_version(deps, "thrift"), "library",
         "Apache Thrift C++ library (linked statically)",
         {"id": "Apache-2.0"},
         "pkg:deb/debian/thrift@%s?arch=source" % dsc_version(deps, "thrift"),
         [os.path.join(thrift_src, "LICENSE"), os.path.join(thrift_src, "NOTICE")]),
        ("mingw-w64", mingw, "library",
         "mingw-w64 C runtime and winpthreads (linked statically)",
         {"expression": "ZPL-2.1 AND MIT"},
         "pkg:deb/debian/mingw-w64@%s?arch=source" % mingw,
         ["/usr/share/doc/mingw-w64-i686-dev/copyright"]),
        ("gcc-mingw-w64", gcc, "library",
         "GCC's C++ standard library and support runtime, libstdc++ and libgcc (linked statically)",
         {"expression": GCC_LICENCE},
         "pkg:deb/debian/gcc-mingw-w64@%s?arch=source" % gcc,
         ["/usr/share/doc/gcc-mingw-w64-base/copyright"]),
    ]
    components, notices = [], []
    for name, version, kind, description, licence, purl, files in rows:
        for path in files:
            if not os.path.isfile(path):
                raise RuntimeError("%s's licence file %s is missing" % (name, path))
        components.append({
            "type": kind, "bom-ref": purl, "name": name, "version": version,
            "description": description, "licenses": [{"expression": licence["expression"]}
                                                     if "expression" in licence
                                                     else {"license": {"id": licence["id"]}}],
            "purl": purl})
        notices.append((name, version, description, files))
    return components, notices


def count_files(staging):
    return sum(len(files) for _, _, files in os.walk(staging))


def main():
    parser = argparse.ArgumentParser()
    for option in ("installer", "version", "archive", "staging", "deps", "sbom", "notices"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    try:
        components, notices = third_party(args.deps)
    except (OSError, RuntimeError) as error:
        print("release_sbom: %s" % error, file=sys.stderr)
        return 1
    installer_hash = sha256(args.installer)
    archive = {
        "type": "file", "bom-ref": "product-archive", "name": "product.7z",
        "version": args.version,
        "description": "The product's files, carried as Installer.exe's payload",
        "hashes": [{"alg": "SHA-256", "content": sha256(args.archive)}],
        "properties": [{"name": "norvale:fileCount", "value": str(count_files(args.staging))}]}
    installer_ref = "pkg:generic/norvale/vanta-security-installer@%s" % args.version
    bom = {
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        # The same installer always gets the same document.
        "serialNumber": "urn:uuid:%s" % uuid.uuid5(uuid.NAMESPACE_URL,
                                                    "norvale-installer:" + installer_hash),
        "version": 1,
        "metadata": {
            "component": {
                "type": "application", "bom-ref": installer_ref,
                "supplier": {"name": "Norvale"},
                "name": "Installer.exe", "version": args.version,
                "description": "Norvale Vanta Security installer",
                "hashes": [{"alg": "SHA-256", "content": installer_hash}],
                "purl": installer_ref}},
        "components": components + [archive],
        "dependencies": [{"ref": installer_ref,
                          "dependsOn": [c["bom-ref"] for c in components] + ["product-archive"]}],
    }
    with open(args.sbom, "w", encoding="utf-8", newline="\n") as f:
        json.dump(bom, f, indent=2, sort_keys=True)
        f.write("\n")
    with open(args.notices, "w", encoding="utf-8", newline="\n") as f:
        f.write("Third-party software in Norvale Vanta Security Installer.exe %s\n" % args.version)
        for name, version, description, files in notices:
            f.write("\n%s\n%s %s: %s\n%s\n" % ("=" * 78, name, version, description, "=" * 78))
            for path in files:
                f.write("\n" + read_text(path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
