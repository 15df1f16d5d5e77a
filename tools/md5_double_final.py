#!/usr/bin/env python3
"""Reference for the machine identifier's digest text: MD5 finalised twice.

Pure Python, written apart from the installer's C++ MD5 so that the two can
check each other. Usage: md5_double_final.py TEXT... prints, per text, the
ordinary MD5, the doubly-finalised digest and the digest text (first 259
characters, double finalisation, lower-case hex).
"""
import math
import struct
import sys

_K = [int(abs(math.sin(i + 1)) * 2**32) & 0xFFFFFFFF for i in range(64)]
_S = [7, 12, 17, 22] * 4 + [5, 9, 14, 20] * 4 + [4, 11, 16, 23] * 4 + [6, 10, 15, 21] * 4


def _rotl(x, n):
    return ((x << n) | (x >> (32 - n))) & 0xFFFFFFFF


def _compress(state, block):
    m = struct.unpack('<16I', block)
    a, b, c, d = state
    for i in range(64):
        if i < 16:
            f, g = (b & c) | (~b & d), i
        elif i < 32:
            f, g = (d & b) | (~d & c), (5 * i + 1) % 16
        elif i < 48:
            f, g = b ^ c ^ d, (3 * i + 5) % 16
        else:
            f, g = c ^ (b | ~d), (7 * i) % 16
        f &= 0xFFFFFFFF
        a, d, c, b = d, c, b, (b + _rotl((a + f + _K[i] + m[g]) & 0xFFFFFFFF, _S[i])) & 0xFFFFFFFF
    return [(x + y) & 0xFFFFFFFF for x, y in zip(state, (a, b, c, d))]


def double_final(data):
    state = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476]
    # First finalisation: ordinary MD5 padding; the count it leaves excludes the length bytes.
    pad1 = (56 - len(data) % 64) % 64 or 64
    stream = data + b'\x80' + b'\0' * (pad1 - 1) + struct.pack('<Q', len(data) * 8)
    for i in range(0, len(stream), 64):
        state = _compress(state, stream[i:i + 64])
    first = struct.pack('<4I', *state)
    count = (len(data) + pad1) * 8
    # Second finalisation: the buffer still holds the last block's first 56 bytes.
    last = stream[-64:-8]
    state = _compress(state, last + b'\x80' + b'\0' * 7)
    state = _compress(state, b'\0' * 56 + struct.pack('<Q', count))
    return first, struct.pack('<4I', *state)


def digest_text(text):
    return double_final(text[:259])[1].hex().lower()


if __name__ == '__main__':
    for arg in sys.argv[1:]:
        first, second = double_final(arg.encode('latin-1'))
        print(arg, first.hex(), second.hex(), digest_text(arg.encode('latin-1')))
