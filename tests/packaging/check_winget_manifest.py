#!/usr/bin/env python3
"""Checks the shape of the winget manifests: the templates, or a filled package folder.

  check_winget_manifest.py --header src/common/result_codes.h DIR
      DIR holds the three *.yaml.in templates (placeholders allowed)
  check_winget_manifest.py --header ... --installer bin/Installer.exe
                           --version-header src/resources/version.h DIR
      DIR is a filled package folder: the SHA-256 and version must be this build's

Fields, types and fixed values follow winget's manifest schema 1.28.0. Every
code the manifest maps must exist in the result-code enum, and every code of
the enum other than 0 is either mapped or left out with a "# N left out: why"
comment. Prints every fault found and exits 1 when there is one.
"""
import argparse
import hashlib
import re
import sys
from pathlib import Path

import yaml

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
from exit_codes import RETURN_RESPONSES, header_codes  # noqa: E402

PACKAGE = "Norvale.VantaSecurity"
SCHEMA_VERSION = "1.28.0"
SCHEMA_NAME = {"version": "version", "defaultLocale": "defaultLocale", "installer": "installer"}
FILES = {"version": f"{PACKAGE}.yaml", "defaultLocale": f"{PACKAGE}.locale.en-US.yaml",
         "installer": f"{PACKAGE}.installer.yaml"}
# Root fields each manifest may have (a misspelt field is a fault, not ignored).
ALLOWED = {
    "version": {"PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType",
                "ManifestVersion"},
    "defaultLocale": {"PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher",
                      "PublisherUrl", "PublisherSupportUrl", "PrivacyUrl", "Author",
                      "PackageName", "PackageUrl", "License", "LicenseUrl", "Copyright",
                      "CopyrightUrl", "ShortDescription", "Description", "Moniker", "Tags",
                      "ReleaseNotes", "ReleaseNotesUrl", "InstallationNotes", "ManifestType",
                      "ManifestVersion"},
    "installer": {"PackageIdentifier", "PackageVersion", "InstallerLocale", "Platform",
                  "MinimumOSVersion", "InstallerType", "Scope", "InstallModes",
                  "InstallerSwitches", "InstallerSuccessCodes", "ExpectedReturnCodes",
                  "UpgradeBehavior", "ElevationRequirement", "ProductCode", "Installers",
                  "ManifestType", "ManifestVersion"},
}
REQUIRED = {
    "version": {"PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType",
                "ManifestVersion"},
    "defaultLocale": {"PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher",
                      "PackageName", "License", "ShortDescription", "ManifestType",
                      "ManifestVersion"},
    "installer": {"PackageIdentifier", "PackageVersion", "Installers", "ManifestType",
                  "ManifestVersion"},
}
# Text fields with the schema's length limits.
LENGTHS = {"Publisher": (2, 256), "PackageName": (2, 256), "License": (3, 512),
           "ShortDescription": (3, 256), "Copyright": (3, 512), "Moniker": (1, 40),
           "InstallationNotes": (1, 10000), "ProductCode": (1, 255)}
SWITCH_NAMES = {"Silent", "SilentWithProgress", "Interactive", "InstallLocation", "Log",
                "Upgrade", "Custom", "Repair"}
LEFT_OUT = re.compile(r"^#\s*(-?\d+) left out: \S", re.M)


class Faults:
    def __init__(self):
        self.items = []

    def expect(self, ok, text):
        if not ok:
            self.items.append(text)
        return ok


def is_int(v):
    return isinstance(v, int) and not isinstance(v, bool)


def check_common(kind, doc, text, filled, faults):
    where = FILES[kind]
    faults.expect(text.startswith(
        f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{SCHEMA_NAME[kind]}."
        f"{SCHEMA_VERSION}.schema.json\n"), f"{where}: first line names the {SCHEMA_VERSION} schema")
    faults.expect(isinstance(doc, dict), f"{where}: a mapping")
    if not isinstance(doc, dict):
        return
    for key in sorted(set(doc) - ALLOWED[kind]):
        faults.expect(False, f"{where}: unknown field {key}")
    for key in sorted(REQUIRED[kind] - set(doc)):
        faults.expect(False, f"{where}: {key} missing")
    faults.expect(doc.get("PackageIdentifier") == PACKAGE, f"{where}: PackageIdentifier {PACKAGE}")
    faults.expect(doc.get("ManifestType") == kind, f"{where}: ManifestType {kind}")
    faults.expect(doc.get("ManifestVersion") == SCHEMA_VERSION,
                  f"{where}: ManifestVersion is the text {SCHEMA_VERSION}")
    version = doc.get("PackageVersion")
    faults.expect(isinstance(version, str) and
                  (re.fullmatch(r"\d+(\.\d+){1,3}", version) if filled else version == "@VERSION@"),
                  f"{where}: PackageVersion is a version text ({version!r})")
    for key, (low, high) in LENGTHS.items():
        if key in doc:
            v = doc[key]
            faults.expect(isinstance(v, str) and low <= len(v) <= high,
                          f"{where}: {key} is text of {low} to {high} characters")


def check_installer(doc, text, codes, filled, faults):
    where = FILES["installer"]
    expect = faults.expect
    expect(doc.get("InstallerType") == "exe", f"{where}: InstallerType exe")
    expect(doc.get("Scope") == "machine", f"{where}: Scope machine")
    expect(doc.get("ElevationRequirement") == "elevationRequired",
           f"{where}: ElevationRequirement elevationRequired")
    expect(doc.get("Platform") == ["Windows.Desktop"], f"{where}: Platform [Windows.Desktop]")
    modes = doc.get("InstallModes")
    expect(isinstance(modes, list) and {"silent", "silentWithProgress"} <= set(modes) and
           set(modes) <= {"interactive", "silent", "silentWithProgress"} and
           len(modes) == len(set(modes)), f"{where}: InstallModes")
    switches = doc.get("InstallerSwitches")
    if expect(isinstance(switches, dict), f"{where}: InstallerSwitches is a mapping"):
        for key in sorted(set(switches) - SWITCH_NAMES):
            expect(False, f"{where}: unknown switch {key}")
        for key, v in switches.items():
            expect(isinstance(v, str) and 1 <= len(v) <= 512, f"{where}: switch {key} is text")
        expect(switches.get("Silent") == "/s", f"{where}: Silent is /s")
        expect(switches.get("SilentWithProgress") == "/s", f"{where}: SilentWithProgress is /s")
        # The folder must reach the installer as one "/s:" argument even with blanks.
        expect(switches.get("InstallLocation") == '/s:"<INSTALLPATH>"',
               f"{where}: InstallLocation is /s:\"<INSTALLPATH>\"")

    success = doc.get("InstallerSuccessCodes")
    if success is not None:
        expect(isinstance(success, list) and len(success) <= 16 and
               len(success) == len(set(map(str, success))), f"{where}: InstallerSuccessCodes list")
        for c in success if isinstance(success, list) else []:
            expect(is_int(c) and c != 0 and c in codes,
                   f"{where}: success code {c!r} is a non-zero code of the enum")

    mapped = set()
    returns = doc.get("ExpectedReturnCodes")
    if expect(isinstance(returns, list) and 0 < len(returns) <= 128,
              f"{where}: ExpectedReturnCodes is a list of 1 to 128"):
        for item in returns:
            if not expect(isinstance(item, dict) and
                          set(item) == {"InstallerReturnCode", "ReturnResponse"},
                          f"{where}: return code entry {item!r} has its two fields"):
                continue
            c, response = item["InstallerReturnCode"], item["ReturnResponse"]
            expect(is_int(c) and c != 0, f"{where}: return code {c!r} is a non-zero integer")
            expect(c in codes, f"{where}: mapped code {c} is not in the result-code enum")
            expect(c not in mapped, f"{where}: code {c} mapped twice")
            expect(response in RETURN_RESPONSES, f"{where}: {c}: unknown ReturnResponse {response!r}")
            mapped.add(c)
    left_out = {int(m) for m in LEFT_OUT.findall(text)}
    for c in sorted(left_out & mapped):
        expect(False, f"{where}: code {c} both mapped and left out")
    for c in sorted(left_out - codes):
        expect(False, f"{where}: left-out code {c} is not in the result-code enum")
    for c in sorted(codes - mapped - left_out - {0}):
        expect(False, f"{where}: code {c} neither mapped nor left out with a '# {c} left out: why' comment")

    installers = doc.get("Installers")
    if expect(isinstance(installers, list) and len(installers) == 1,
              f"{where}: one installer (x86)"):
        inst = installers[0]
        expect(isinstance(inst, dict) and
               set(inst) == {"Architecture", "InstallerUrl", "InstallerSha256"},
               f"{where}: the installer has Architecture, InstallerUrl and InstallerSha256")
        inst = inst if isinstance(inst, dict) else {}
        expect(inst.get("Architecture") == "x86", f"{where}: Architecture x86")
        url, sha = inst.get("InstallerUrl"), inst.get("InstallerSha256")
        if filled:
            expect(isinstance(url, str) and re.fullmatch(r"https?://\S+", url, re.I) and
                   len(url) <= 2048, f"{where}: InstallerUrl is an http(s) address ({url!r})")
            expect(isinstance(sha, str) and re.fullmatch(r"[0-9A-Fa-f]{64}", sha),
                   f"{where}: InstallerSha256 is 64 hex digits ({sha!r})")
        else:
            expect(url == "@INSTALLER_URL@" and sha == "@INSTALLER_SHA256@",
                   f"{where}: the template leaves address and SHA-256 to the build")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--header", type=Path, required=True)
    parser.add_argument("--installer", type=Path)
    parser.add_argument("--version-header", type=Path)
    parser.add_argument("folder", type=Path)
    args = parser.parse_args()
    filled = args.installer is not None
    faults = Faults()
    codes = header_codes(args.header.read_text(encoding="utf-8"))
    folder = args.folder
    if filled:
        m = re.search(r'NORVALE_VERSION_TEXT\s+"([0-9.]+)"',
                      args.version_header.read_text(encoding="utf-8"))
        folder = folder / PACKAGE / m.group(1)
    docs = {}
    for kind, name in FILES.items():
        path = folder / (name if filled else name + ".in")
        try:
            text = path.read_text(encoding="utf-8")
            doc = yaml.safe_load(text)
        except (OSError, yaml.YAMLError) as error:
            faults.expect(False, f"{path}: {error}")
            continue
        docs[kind] = doc
        check_common(kind, doc, text, filled, faults)
        if kind == "installer" and isinstance(doc, dict):
            check_installer(doc, text, codes, filled, faults)
    if len(docs) == 3 and all(isinstance(d, dict) for d in docs.values()):
        faults.expect(len({d.get("PackageVersion") for d in docs.values()}) == 1,
                      "the three manifests name one PackageVersion")
        faults.expect(docs["version"].get("DefaultLocale") == docs["defaultLocale"].get("PackageLocale"),
                      "DefaultLocale is the default-locale manifest's PackageLocale")
        if filled:
            faults.expect(docs["version"].get("PackageVersion") == folder.name,
                          "PackageVersion is this build's version")
            digest = hashlib.sha256(args.installer.read_bytes()).hexdigest()
            sha = docs["installer"]["Installers"][0].get("InstallerSha256", "")
            faults.expect(str(sha).lower() == digest,
                          f"InstallerSha256 {sha} is not that of {args.installer} ({digest})")
    for item in faults.items:
        print(f"winget manifest: {item}", file=sys.stderr)
    return 1 if faults.items else 0


if __name__ == "__main__":
    sys.exit(main())
