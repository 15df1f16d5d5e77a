#!/usr/bin/env python3
"""Builds the installer's configuration resource (FILE 502).

The source is a readable UTF-8 INI file. The output is UTF-16LE with a byte
order mark and CR LF line ends. Before writing, every language section is
checked against "en": the same keys, and for each key the same rich-text tags
and the same printf placeholders in the same order. A mismatch fails the build.

Usage: build_config.py SOURCE.ini OUTPUT
"""
import re
import sys

LANGUAGES = ["en", "zh-TW", "zh-CN", "tr", "pt", "es", "ru", "vi", "hi"]
TAG = re.compile(r"\{&#[^}]*\}")
PLACEHOLDER = re.compile(r"%[-+ #0]*\d*(?:\.\d+)?[hlL]?[diouxXeEfgGcsS%]")


def parse(text):
    sections, order, current = {}, [], ""
    for line in text.split("\n"):
        line = line.rstrip("\r")
        if line.startswith("[") and "]" in line:
            current = line[1:line.index("]")]
            order.append(current)
            sections.setdefault(current, [])
        elif "=" in line:
            key, value = line.split("=", 1)
            sections.setdefault(current, []).append((key, value))
    return sections, order


def check(sections):
    errors = []
    for name in ["default", "font"] + LANGUAGES:
        if name not in sections:
            errors.append("missing section [%s]" % name)
    if errors:
        return errors
    english = dict(sections["en"])
    for lang in LANGUAGES[1:]:
        entries = sections[lang]
        keys = [k for k, _ in entries]
        values = dict(entries)
        if len(keys) != len(set(keys)):
            errors.append("[%s] repeats a key" % lang)
        missing = set(english) - set(values)
        extra = set(values) - set(english)
        if missing:
            errors.append("[%s] lacks %s" % (lang, ", ".join(sorted(missing))))
        if extra:
            errors.append("[%s] has keys English lacks: %s" % (lang, ", ".join(sorted(extra))))
        for key in sorted(set(english) & set(values)):
            if TAG.findall(english[key]) != TAG.findall(values[key]):
                errors.append("[%s] %s: markup tags differ from English" % (lang, key))
            if PLACEHOLDER.findall(english[key]) != PLACEHOLDER.findall(values[key]):
                errors.append("[%s] %s: placeholders differ from English" % (lang, key))
    return errors


def main(source, output):
    with open(source, encoding="utf-8") as f:
        text = f.read()
    if "\r" in text:
        text = text.replace("\r\n", "\n")
    sections, _ = parse(text)
    errors = check(sections)
    if errors:
        for e in errors:
            print("%s: %s" % (source, e), file=sys.stderr)
        return 1
    lines = text.split("\n")
    while lines and lines[-1] == "":
        lines.pop()
    data = "\ufeff" + "\r\n".join(lines) + "\r\n"
    encoded = data.encode("utf-16-le")
    if len(encoded) >= 1000000:
        print("%s: resource too large (%d bytes)" % (source, len(encoded)), file=sys.stderr)
        return 1
    with open(output, "wb") as f:
        f.write(encoded)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
