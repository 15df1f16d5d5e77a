#!/usr/bin/env python3
"""Builds a product archive whose protection proxy (safemon/SomProxy.dll) is a
library nobody signed: the real product archive, one file swapped.

usage: make_untrusted_proxy_archive.py <product.7z> <unsigned.dll> <out.7z> [7zz]"""
import os
import shutil
import subprocess
import sys
import tempfile

product, unsigned, out = sys.argv[1:4]
sevenzip = sys.argv[4] if len(sys.argv) > 4 else "7zz"

with tempfile.TemporaryDirectory() as work:
    subprocess.run([sevenzip, "x", "-bd", "-bso0", "-bsp0", "-o" + work, product], check=True)
    proxy = os.path.join(work, "safemon", "SomProxy.dll")
    if not os.path.isfile(proxy):
        sys.exit("the product archive holds no safemon/SomProxy.dll")
    shutil.copyfile(unsigned, proxy)
    temp = out + ".tmp"
    if os.path.exists(temp):
        os.remove(temp)
    subprocess.run([sevenzip, "a", "-t7z", "-mx=1", "-bd", "-bso0", "-bsp0", temp]
                   + sorted(os.listdir(work)), cwd=work, check=True)
    os.replace(temp, out)
