#!/usr/bin/env python3
"""Fails when a source file under src/ includes a header of a subsystem that is
not below its own in src/layers.txt.

Usage: check_layers.py <src folder> [--stamp FILE]
Prints one line per offending include (file:line: what it includes and why it
may not) and exits 1; exits 0 and touches the stamp file when all is well."""
import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z0-9_]+)/')


def read_layers(table):
    """Maps each subsystem folder to its height: the top line is the highest."""
    lines = [l.split('#', 1)[0].split() for l in table.read_text().splitlines()]
    lines = [l for l in lines if l]
    heights = {}
    for height, names in enumerate(reversed(lines)):
        for name in names:
            if name in heights:
                raise SystemExit(f'{table}: {name} is listed twice')
            heights[name] = height
    return heights


def offences(src, heights):
    for path in sorted(src.rglob('*')):
        if path.suffix not in ('.h', '.cpp', '.c', '.rc', '.inc') or not path.is_file():
            continue
        owner = path.relative_to(src).parts[0]
        if owner not in heights:
            continue
        text = path.read_text(encoding='utf-8', errors='replace')
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if target == owner or target not in heights:
                continue
            if heights[target] >= heights[owner]:
                where = 'above' if heights[target] > heights[owner] else 'beside'
                yield (f'{path}:{number}: {owner} includes "{target}/...", '
                       f'which is {where} it in {src / "layers.txt"}')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('src', type=pathlib.Path)
    parser.add_argument('--stamp', type=pathlib.Path)
    args = parser.parse_args()
    heights = read_layers(args.src / 'layers.txt')
    missing = [p.name for p in args.src.iterdir()
               if p.is_dir() and p.name not in heights and p.name != 'resources']
    found = list(offences(args.src, heights))
    for name in missing:
        found.append(f'{args.src / name}: not in {args.src / "layers.txt"}')
    for line in found:
        print(line, file=sys.stderr)
    if found:
        return 1
    if args.stamp:
        args.stamp.touch()
    return 0


if __name__ == '__main__':
    sys.exit(main())
