#!/usr/bin/env python3
"""tools/release.sh end to end on the stand-in product's folder, handed over
as a product folder (not the build's default payload):
  - a broken folder is refused and nothing appears in --out;
  - two runs in two build folders, at two times, give the same bytes; each
    takes its objects from a compiler-cache namespace of its own, so every
    object of the two releases was compiled in its own folder (once per
    change of the sources, not once per run)
    (Installer.exe, bill of materials, sums); on a difference the first
    differing offset and the PE section holding it are printed;
  - the bill of materials passes the CycloneDX library's schema validator
    and names the installer's real digest and the payload's file count;
  - the release's Installer.exe installs silently under Wine (exit 0).

The maker's keys are the build's (they signed the stand-in); the Authenticode
key is a test certificate made once here and used for both runs, so the
signature bytes can match.

Usage: release_test.py SOURCE_DIR STAGING KEYS VERSION_HEADER WORK_DIR
"""
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import time

source, staging, keys, version_header, work = sys.argv[1:6]
with open(version_header, encoding="utf-8") as f:
    VERSION = re.search(r'NORVALE_VERSION_TEXT\s+"([0-9.]+)"', f.read()).group(1)
release = os.path.join(source, "tools", "release.sh")
failures = []


def check(condition, message):
    print(("ok      " if condition else "FAILED  ") + message)
    if not condition:
        failures.append(message)


def run_release(product, build, out, pfx, namespace):
    command = ["nice", "-n", "10", release, "--product", product, "--version", VERSION,
               "--signing-keys", keys, "--authenticode", pfx, "--build", build, "--out", out]
    # Releases share compiled objects through the compiler cache; two
    # namespaces keep the two runs' objects apart, so that the comparison is
    # of objects compiled in two folders, never of one object twice.
    env = dict(os.environ, CCACHE_NAMESPACE="norvale-release-check-" + namespace)
    return subprocess.run(command, capture_output=True, text=True, env=env)


def section_of(data, offset):
    try:
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        count = struct.unpack_from("<H", data, pe + 6)[0]
        table = pe + 24 + struct.unpack_from("<H", data, pe + 20)[0]
        if offset < table + 40 * count:
            return "headers"
        for i in range(count):
            name, _, _, raw_size, raw_offset = struct.unpack_from("<8sIIII", data, table + 40 * i)
            if raw_offset <= offset < raw_offset + raw_size:
                return name.rstrip(b"\0").decode("ascii", "replace")
        return "after the sections (signatures)"
    except struct.error:
        return "not a PE file"


def first_difference(a, b):
    with open(a, "rb") as f:
        one = f.read()
    with open(b, "rb") as f:
        two = f.read()
    if one == two:
        return None
    at = next((i for i in range(min(len(one), len(two))) if one[i] != two[i]),
              min(len(one), len(two)))
    return "first difference at offset 0x%x (%s), sizes %d and %d" % (
        at, section_of(one, at), len(one), len(two))


shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
pfx = os.path.join(work, "test-signer.pfx")
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30",
                "-subj", "/O=Norvale/CN=Norvale Release Test Signer",
                "-keyout", os.path.join(work, "k.pem"), "-out", os.path.join(work, "c.pem")],
               check=True, capture_output=True)
subprocess.run(["openssl", "pkcs12", "-export", "-passout", "pass:", "-out", pfx,
                "-inkey", os.path.join(work, "k.pem"), "-in", os.path.join(work, "c.pem")],
               check=True, capture_output=True)

# A folder that lacks a component library: refused, --out never made.
broken = os.path.join(work, "broken-drop")
shutil.copytree(staging, broken, copy_function=os.link)
os.remove(os.path.join(broken, "ipc", "DrvUtility.dll"))
result = run_release(broken, os.path.join(work, "build-one"), os.path.join(work, "out-broken"), pfx,
                     "one")
check(result.returncode != 0, "a broken product folder fails the release")
check("ipc\\DrvUtility.dll: missing" in result.stderr, "the missing library is named")
check(not os.path.exists(os.path.join(work, "out-broken")), "nothing is written to --out")

outs = []
for name in ("one", "two"):
    out = os.path.join(work, "out-" + name)
    result = run_release(staging, os.path.join(work, "build-" + name), out, pfx, name)
    check(result.returncode == 0, "release run %s succeeds" % name)
    if result.returncode != 0:
        print(result.stdout[-3000:] + result.stderr[-3000:])
        sys.exit(1)
    outs.append(out)
    time.sleep(2)  # the second run's clock differs from the first's

for rel in ("Installer.exe", "Installer.cdx.json", "SHA256SUMS", "THIRD-PARTY-NOTICES.txt"):
    difference = first_difference(os.path.join(outs[0], rel), os.path.join(outs[1], rel))
    check(difference is None, "%s is the same bytes in both runs%s"
          % (rel, "" if difference is None else ": " + difference))

sbom_path = os.path.join(outs[0], "Installer.cdx.json")
validated = subprocess.run([os.path.join(source, "tools", "sbom", "validate.sh"), sbom_path],
                           capture_output=True, text=True)
check(validated.returncode == 0, "the bill of materials passes the CycloneDX validator")
if validated.returncode != 0:
    print(validated.stdout[-3000:] + validated.stderr[-3000:])
with open(sbom_path, encoding="utf-8") as f:
    sbom = json.load(f)
with open(os.path.join(outs[0], "Installer.exe"), "rb") as f:
    digest = hashlib.sha256(f.read()).hexdigest()
installer = sbom["metadata"]["component"]
check(installer["version"] == VERSION and installer["hashes"][0]["content"] == digest,
      "the bill of materials names the signed installer's version and SHA-256")
names = {c["name"] for c in sbom["components"]}
check({"7zip", "thrift", "mingw-w64", "gcc-mingw-w64"} <= names and "googletest" not in names,
      "the bill of materials names the carried and linked third-party code, not GoogleTest")
archive = next(c for c in sbom["components"] if c["name"] == "product.7z")
files = sum(len(f) for _, _, f in os.walk(staging))
check({"name": "norvale:fileCount", "value": str(files)} in archive["properties"],
      "the bill of materials counts the payload's %d files" % files)

# The release installs: silent, into a fresh prefix, exit code read Windows-side.
code_file = os.path.join(work, "exit-code")
env = dict(os.environ, NORVALE_EXIT_CODE_FILE=code_file)
subprocess.run(["nice", "-n", "10", os.path.join(source, "tools", "wine-run.sh"), "--timeout", "600",
                os.path.join(outs[0], "Installer.exe"), "/s:C:\\Apps\\"], env=env,
               capture_output=True)
code = open(code_file).read().strip() if os.path.exists(code_file) else "none"
check(code == "0", "the release's Installer.exe installs under Wine (exit code %s)" % code)

if not failures:
    shutil.rmtree(work, ignore_errors=True)
sys.exit(1 if failures else 0)
