#!/usr/bin/env python3
"""Writes usage_strings.txt: for fixed sets of used commands, the usage text
the program must store (the 41-byte bit set, zlib-compressed at the default
level, Base64 with padding), computed here with Python's zlib and base64.

usage: make_usage_golden.py   (run from anywhere; rewrites the file beside it)
"""
import base64
import os
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "..", "..", "usagetable.txt")

CASES = [
    ["ActFileNew"],
    ["ActFileNew", "ActFileOpen", "ActFind", "ActH1", "ActProjectOpenFTP"],
    ["ActUserTool1"],
    ["ActCSSBold", "ActCSSItalic", "ActPreview", "ActPluginEmmet__Emmet__Expand_Abbreviation"],
    ["*"],  # every name of the table
]


def main():
    names = []
    with open(TABLE, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if line and not line.startswith("#"):
                names.append(line)
    out = ["# used command names (\"*\": all of them)<TAB>usage text; written by make_usage_golden.py"]
    for case in CASES:
        used = [n for n in names if n != "-"] if case == ["*"] else case
        bits = bytearray((len(names) + 7) // 8)
        for name in used:
            i = names.index(name)
            bits[i // 8] |= 1 << (i % 8)
        text = base64.b64encode(zlib.compress(bytes(bits))).decode("ascii")
        out.append(",".join(case) + "\t" + text)
    with open(os.path.join(HERE, "usage_strings.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
