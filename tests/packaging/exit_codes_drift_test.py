#!/usr/bin/env python3
"""Drift in any of the places that carry the exit codes fails the checks.

  exit_codes_drift_test.py SOURCE_ROOT

Copies the code table, the header, the deployment page and the winget templates
of the source tree into a scratch tree, changes one thing per case the way a
developer might, and runs the two checks (tools/exit_codes.py and
tests/packaging/check_winget_manifest.py) on it. Each case names what it
expects; the untouched copy must pass, and a code added to the table passes
again only once --write has carried it into all three places.
"""
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
TABLE = "src/common/result_codes.yaml"
HEADER = "src/common/result_codes.h"
PAGE = "docs/deploying.md"
WINGET = "packaging/winget"
MANIFEST = f"{WINGET}/Norvale.VantaSecurity.installer.yaml.in"

NEW_ENTRY = """- code: 199
  name: kResultDriftProbe
  meaning: a code added for this test
  path: silent
  action: Nothing.
  winget: diskFull
"""


def edit(rel, old, new, count=1):
    """A change of one file: `old` (a regex) replaced by `new`, which must match."""
    def apply(root):
        path = root / rel
        text = path.read_text(encoding="utf-8")
        changed, n = re.subn(old, new, text, count=count, flags=re.M)
        assert n, f"case set-up: {old!r} not found in {rel}"
        path.write_text(changed, encoding="utf-8")
    return apply


def add_table_entry(root):
    path = root / TABLE
    text = path.read_text(encoding="utf-8")
    path.write_text(text.replace("- code: 333\n", NEW_ENTRY + "- code: 333\n", 1), encoding="utf-8")


def write_blocks(root):
    run_tool(root, "--write")


def run_tool(root, *extra):
    return subprocess.run([sys.executable, str(root / "tools/exit_codes.py"), "--root", str(root),
                           *extra], capture_output=True, text=True).returncode


def run_manifest_check(root):
    return subprocess.run([sys.executable, str(HERE / "check_winget_manifest.py"),
                           "--header", str(root / HEADER), str(root / WINGET)],
                          capture_output=True, text=True).returncode


# (what, changes, table check passes, manifest check passes)
CASES = [
    ("untouched copy", [], True, True),
    ("enumerator added by hand inside the generated block",
     [edit(HEADER, r"^  // END exit codes", "  kResultDriftProbe = 199,\n  // END exit codes")],
     False, False),
    ("enumerator added by hand after the generated block",
     [edit(HEADER, r"^  // END exit codes\n", "  // END exit codes\n  kResultDriftProbe = 199,\n")],
     False, False),
    ("value of a code changed in the header",
     [edit(HEADER, r"kResultNoDiskSpace = 111,", "kResultNoDiskSpace = 199,")], False, False),
    ("code added to the table only", [add_table_entry], False, True),
    ("code added to the table and written into all three places",
     [add_table_entry, write_blocks], True, True),
    ("meaning changed in the table only",
     [edit(TABLE, r"^  meaning: archive extraction failed$", "  meaning: archive could not be read")],
     False, True),
    ("row of the page edited by hand",
     [edit(PAGE, r"^\| 105 \| another installer instance runs \|", "| 105 | another installer runs |")],
     False, True),
    ("return-code type for Intune edited by hand",
     [edit(PAGE, r"^\| 105 \| Retry \| Fast retry \|", "| 105 | Failed | Failure |")],
     False, True),
    ("mapping removed from the manifest",
     [edit(MANIFEST, r"^- InstallerReturnCode: 111 .*\n  ReturnResponse: diskFull\n", "")],
     False, False),
    ("left-out comment removed from the manifest",
     [edit(MANIFEST, r"^# 1001 left out: .*\n", "")], False, False),
    ("manifest maps a code the enum does not have",
     [edit(MANIFEST, r"^# END exit codes", "- InstallerReturnCode: 999\n  ReturnResponse: custom\n"
                                            "# END exit codes")], False, False),
    ("manifest maps to a response winget does not know",
     [edit(MANIFEST, r"ReturnResponse: diskFull", "ReturnResponse: diskIsFull")], False, False),
]


def scratch_tree(source, into):
    for rel in (TABLE, HEADER, PAGE, "tools/exit_codes.py"):
        (into / rel).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source / rel, into / rel)
    shutil.copytree(source / WINGET, into / WINGET)


def main():
    source = Path(sys.argv[1]).resolve()
    failures = []
    for what, changes, table_ok, manifest_ok in CASES:
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            scratch_tree(source, root)
            for change in changes:
                change(root)
            got_table = run_tool(root) == 0
            got_manifest = run_manifest_check(root) == 0
            if got_table != table_ok:
                failures.append(f"{what}: exit-code check {'passed' if got_table else 'failed'}")
            if got_manifest != manifest_ok:
                failures.append(f"{what}: manifest check {'passed' if got_manifest else 'failed'}")
            if what.endswith("all three places"):
                header = (root / HEADER).read_text(encoding="utf-8")
                page = (root / PAGE).read_text(encoding="utf-8")
                manifest = (root / MANIFEST).read_text(encoding="utf-8")
                if ("kResultDriftProbe = 199," not in header or "| 199 |" not in page or
                        "InstallerReturnCode: 199 " not in manifest):
                    failures.append(f"{what}: the new code did not reach every place")
    for f in failures:
        print(f"drift: {f}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
