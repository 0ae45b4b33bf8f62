#!/usr/bin/env python3
"""Writes a zip archive of one kind for the settings import tests.

hostilezip.py KIND OUT
  ok            settings.dat, keyboard.ini, snippets/x.xml
  dotdot        ../x
  absolute      /tmp/x
  nested        a/../../x
  backslash     a\\..\\x
  drive         C:/x
  symlink       a symbolic link entry "link" -> /etc/hostname
  duplicate     keyboard.ini twice
  many          20,000 small entries
  huge          one entry of 257 MiB zeros (a few hundred KiB packed)
Every hostile archive also holds a harmless "keyboard.ini" first.
"""
import sys
import zipfile

kind, out = sys.argv[1], sys.argv[2]
z = zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED)
if kind == "ok":
    z.writestr("settings.dat", "[HKEY_CURRENT_USER\\Software\\Dorwen Harrowmere\\Common]\nEditorExportMode=1\n")
    z.writestr("keyboard.ini", "[keys]\nimported=1\n")
    z.writestr("snippets/x.xml", "<snippet/>\n")
else:
    z.writestr("keyboard.ini", "[keys]\nhostile=1\n")
    if kind == "dotdot":
        z.writestr("../x", "x")
    elif kind == "absolute":
        z.writestr("/tmp/x", "x")
    elif kind == "nested":
        z.writestr("a/../../x", "x")
    elif kind == "backslash":
        z.writestr("a\\..\\x", "x")
    elif kind == "drive":
        z.writestr("C:/x", "x")
    elif kind == "symlink":
        info = zipfile.ZipInfo("link")
        info.create_system = 3
        info.external_attr = (0o120777 << 16)
        z.writestr(info, "/etc/hostname")
    elif kind == "duplicate":
        import warnings
        warnings.simplefilter("ignore")
        z.writestr("keyboard.ini", "[keys]\nsecond=1\n")
    elif kind == "many":
        for i in range(20000):
            z.writestr("n/%d.txt" % i, "", compress_type=zipfile.ZIP_STORED)
    elif kind == "huge":
        z.writestr("big.bin", b"\0" * (257 * 1024 * 1024))
    else:
        sys.exit("unknown kind " + kind)
z.close()
