#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz targets into tests/fuzz/corpus/.

Each seed is a real shape of what the parser reads, or an edge of its format;
the image target's seeds come from make_image_seeds.sh. Run again after a
change here; files libFuzzer added to a corpus are left alone.
"""
import os
import struct

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CORPUS = os.path.join(TOP, "tests", "fuzz", "corpus")


def utf16(text, bom=False):
    return (b"\xff\xfe" if bom else b"") + text.encode("utf-16-le", "surrogatepass")


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# The INI reader: the installer's configuration, script and manifest, and the
# shapes of the files other programs leave (read through the same rules).
INI = {
    "config": "[Setup]\r\nLanguages=en,de,zh\r\nDefaultLanguage=en\r\n[Theme]\r\nFont=Tahoma \r\n",
    "script": "[Install]\r\n1=CopyFiles\r\n2=Register\r\n[Uninstall]\r\n1=DeleteFiles\r\n",
    "manifest": "[Files]\r\nbin\\vanta.exe=1\r\nbin\\core.dll=1\r\n",
    "profiles": "[General]\r\nStartWithLastProfile=1\r\n\r\n[Profile0]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles/abc.default\r\n",
    "updatecfg": "[UI]\r\nchannel=ab.1234.5678\r\nlanguage=en\r\n",
    "config_ini": "[UI]\r\nlanguage=de\r\n",
    "no_header": "key=value\r\nother=1",
    "open_header": "[Setup\r\n[]\r\n=\r\n[Setup]key=1",
    "blanks": "[A]\r\nx = 1 \t\r\n\ny=\r\n[A]\r\nx=2",
}
for name, text in INI.items():
    write("ini", name, utf16(text, bom=name in ("config", "script")))
write("ini", "odd_byte", utf16("[A]\nk=v") + b"\x41")
write("ini", "embedded_zero", utf16("[A]\nk=v\0[B]\nj=w"))

# The pending renames: REG_MULTI_SZ pairs as Windows and other programs write them.
def multi(*parts):
    return b"".join(utf16(p) + b"\0\0" for p in parts)

write("pending_renames", "pairs", multi("\\??\\C:\\a.tmp", "", "\\??\\C:\\b.new", "!\\??\\C:\\b.dll") + b"\0\0")
write("pending_renames", "stale", multi("\\??\\C:\\Program Files\\Vanta Security\\update\\x.cab", "") + b"\0\0")
write("pending_renames", "lone_source", multi("\\??\\C:\\a", "\\??\\C:\\b", "\\??\\C:\\c"))
write("pending_renames", "no_close", multi("\\??\\C:\\a")[:-2] + b"\0\0" + utf16("\\??\\C:\\b"))
write("pending_renames", "after_end", multi("a", "b") + b"\0\0" + multi("c", "d") + b"\0\0")
write("pending_renames", "odd", multi("a", "b") + b"\x01")

# The command line: arguments as the splitter hands them over (zero between),
# the last one standing for the program's file name.
ARGS = {
    "silent_folder": ["/s:C:\\My Apps", "/c:ab.1234.5678", "setup._ab.1234.5678_.exe"],
    "quoted": ['/s:"C:\\Program Files\\Vanta"', "/LOG:\"C:\\t\\log.txt\"", "/post:wait", "x"],
    "pmode": ["/pmode:3", "/pmode:-1", "/PMODE:1", "/show", "/elevated", "Setup._XY.0000.9999_.EXE"],
    "empty": ["/", "/:", "/s:", '/c:""', "/\"", "setup.exe"],
    "repeat": ["/s:a", "/S:b\\", "/s:c\\Vanta Security\\", "a._ab.12a4.5678_.exe"],
}
for name, args in ARGS.items():
    write("command_line", name, utf16("\0".join(args)))

# The archive's item names.
ITEMS = ["bin/vanta.exe", "bin\\core.dll", "../x", "a\\..\\..\\b", "... /x", ". .\\y", "CON", "nul.txt",
         "COM1 .log", "lpt\u00b9", "C:x", "a:stream", "/abs", "ok.../b", "dir\\", "\u4e2d\u6587/\u00e9"]
for i, item in enumerate(ITEMS):
    write("archive_paths", "item%02d" % i, utf16(item))

# The markup.
MARKUP = ["plain text", "{&#a=button:0x10}Go{&#/a}", "{&#color=FFAE00}{&#font=11}x{&#/font}{&#/color}",
          "{&#underline}{&#acolor=0}u{&#/underline}", "{&#", "{&#a=button:99999999999}", "a{}b{&#}c",
          "{&#font=-5}\u4e2d{&#/font}"]
for i, text in enumerate(MARKUP):
    write("markup", "text%02d" % i, utf16(text))

# The tray replies: one byte for the call, then the reply in the strict binary
# protocol (version, REPLY, name, sequence id, the result struct).
def reply(name, fields):
    head = struct.pack(">I", 0x80010002) + struct.pack(">i", len(name)) + name.encode() + struct.pack(">i", 0)
    return head + fields + b"\x00"

def i32_field(fid, value):
    return struct.pack(">bhi", 8, fid, value)

def bool_field(fid, value):
    return struct.pack(">bhb", 2, fid, value)

reg = struct.pack(">bh", 12, 0) + i32_field(1, 0) + i32_field(2, 1) + i32_field(3, 0) + b"\x00"
write("tray_reply", "register", b"\x00" + reply("RegisterClient", reg))
write("tray_reply", "set_auth_key", b"\x01" + reply("SetAuthKey", i32_field(0, 7)))
write("tray_reply", "ping", b"\x02" + reply("ping", bool_field(0, 1)))
arg = bool_field(1, 1) + i32_field(2, 5) + struct.pack(">bhi", 11, 3, 3) + b"abc" + b"\x00"
scan = struct.pack(">bhbbi", 13, 0, 8, 12, 2) + struct.pack(">i", 1) + arg + struct.pack(">i", 2) + arg
write("tray_reply", "scan_map", b"\x05" + reply("ScanMessageToSrv", scan))
exc = struct.pack(">I", 0x80010003) + struct.pack(">i", 4) + b"ping" + struct.pack(">i", 0)
exc += struct.pack(">bhi", 11, 1, 4) + b"oops" + i32_field(2, 6) + b"\x00"
write("tray_reply", "exception", b"\x02" + exc)
write("tray_reply", "huge_string", b"\x05" + reply("ScanMessageToSrv", struct.pack(">bhbbi", 13, 0, 8, 12, 1) +
                                                 struct.pack(">i", 1) + struct.pack(">bhi", 11, 3, 0x7FFFFFF0)))
write("tray_reply", "huge_map", b"\x05" + reply("ScanMessageToSrv", struct.pack(">bhbbi", 13, 0, 8, 12, 0x7FFFFFFF)))
write("tray_reply", "oneway_void", b"\x07" + reply("HipsFnCallBack", b""))
