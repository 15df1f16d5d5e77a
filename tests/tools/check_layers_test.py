#!/usr/bin/env python3
"""The include-layer check against small source trees: it must pass a tree
whose includes all point down and fail each way an include can go wrong."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(sys.argv[1])
LAYERS = 'top\nmiddle side\nbottom\n'

# (what the row proves, file, its text, whether the check must pass)
CASES = [
    ('includes of lower layers and of its own folder pass',
     'top/a.cpp', '#include "middle/m.h"\n#include "bottom/b.h"\n#include "top/a.h"\n', True),
    ('an include of a higher layer fails',
     'bottom/b.cpp', '#include "middle/m.h"\n', False),
    ('an include of a folder on the same line fails',
     'middle/m.cpp', '#include "side/s.h"\n', False),
    ('a header is checked like a source file',
     'middle/m.h', '  #  include "top/a.h"\n', False),
    ('system and unknown folders are not subsystems',
     'bottom/c.cpp', '#include <windows.h>\n#include "gtest/gtest.h"\n', True),
    ('a subsystem folder missing from the table fails',
     'stray/x.cpp', '#include "bottom/b.h"\n', False),
]


def run_case(name, text):
    with tempfile.TemporaryDirectory() as folder:
        src = pathlib.Path(folder)
        (src / 'layers.txt').write_text(LAYERS)
        for sub in ('top', 'middle', 'side', 'bottom'):
            (src / sub).mkdir()
        path = src / name
        path.parent.mkdir(exist_ok=True)
        path.write_text(text)
        result = subprocess.run([sys.executable, str(CHECK), str(src)],
                                capture_output=True, text=True)
        return result.returncode == 0, result.stderr


def main():
    failures = 0
    for proves, name, text, should_pass in CASES:
        passed, output = run_case(name, text)
        if passed != should_pass:
            failures += 1
            print(f'FAIL: {proves}: check {"passed" if passed else "failed"}\n{output}')
        elif not passed and pathlib.Path(name).parts[0] not in output:
            failures += 1
            print(f'FAIL: {proves}: the report does not name {pathlib.Path(name).parts[0]}\n{output}')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
