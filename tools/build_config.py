#!/usr/bin/env python3
"""Builds the installer's configuration resource (FILE 502).

The source is a readable UTF-8 INI file. The output is UTF-16LE with a byte
order mark and CR LF line ends. Before writing, "en" must hold every key the
installer reads, and every language section is checked against "en": the same
keys, and for each key the same rich-text tags and the same printf
placeholders in the same order, with no stray "%". A repeated key, or a value
ending in blanks (the reader would cut them), fails the build too.

Usage: build_config.py SOURCE.ini OUTPUT
"""
import re
import sys

LANGUAGES = ["en", "zh-TW", "zh-CN", "tr", "pt", "es", "ru", "vi", "hi"]
TAG = re.compile(r"\{&#[^}]*\}")
PLACEHOLDER = re.compile(r"%[-+ #0]*\d*(?:\.\d+)?[hlL]?[diouxXeEfgGcsS%]")

# Keys the installer looks up in every language section.
LANGUAGE_KEYS = """
name lang_code lnkpath lnk1 lnk2 font image poplogo title publisher
license_link privacy_link user_link
install update intstalling_text check configcheck custom inst_text lang_text
disk_text disk_text2 IDOK IDCANCEL NEED_REBOOT ID_RESTART_LATER ID_RESTART_NOW
ID_UPDATE_PROMPT ID_UPDATE_PROMPT_LOGOFF ID_UPDATE_PROMPT_DONE
UAC_TITLE UAC_MESSAGE UAC_ELEVATION_FAILED_MESSAGE UAC_TITLE_ESSENTIAL
ERROR_TOO_LANG ERROR_NODISKSPACE ERROR_NOUDISK ERROR_NOTWRITEABLE
ERROR_NOSUPPORTWIN2K ERROR_CNNOGDIPLUS ERROR_NOSUPPORTWIN10
ERROR_TEMPUNWRITEABLE ERROR_TEMPNODISKSPACE ERROR_TEMPNOTAVAILABLE
ERROR_TEMPNOUDISK ERROR_TEMPNOFILE ERROR_NEWER_VERSION_INSTALLED
ERROR_RUNNING_SWEEPWELL ERROR_CNSAFEEXIST ERROR_CNSAFESDEXIST ERROR_CNSDEXIST
ERROR_CNPELMORAEXIST ERROR_CNNORVALEVANTASECURITY
ERROR_CNNORVALEVANTASECURITYESSENTIAL ERROR_CNINTERNETEXIST
ERROR_CNNORVALELOCKCRATE
""".split()
DEFAULT_KEYS = ["appname", "channel", "languages", "err_link"]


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
    for name, entries in sections.items():
        keys = [k for k, _ in entries]
        for key in sorted(set(k for k in keys if keys.count(k) > 1)):
            errors.append("[%s] repeats the key %s" % (name, key))
        for key, value in entries:
            if value != value.rstrip(" \t"):
                errors.append("[%s] %s: value ends in blanks" % (name, key))
    defaults = dict(sections["default"])
    for key in DEFAULT_KEYS:
        if key not in defaults:
            errors.append("[default] lacks %s" % key)
    offered = [c for c in defaults.get("languages", "").split(";") if c.strip()]
    for code in offered + [defaults.get("appname", "en")]:
        if code.rstrip(" \t") not in sections:
            errors.append("[default] names the language %s, which has no section" % code)
    english = dict(sections["en"])
    for key in LANGUAGE_KEYS:
        if key not in english:
            errors.append("[en] lacks %s" % key)
    for lang in LANGUAGES[1:]:
        entries = sections[lang]
        values = dict(entries)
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
            elif "%" in PLACEHOLDER.sub("", values[key]):
                errors.append("[%s] %s: a %% that is no placeholder" % (lang, key))
    return errors


def main(source, output):
    with open(source, encoding="utf-8-sig") as f:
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
