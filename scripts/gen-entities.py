#!/usr/bin/env python3
"""Writes data/entities.ini: the character list of the Special Characters
window ([General]: code=entity|description) and the conversion table of
Special Chars to Entities ([Replacement]: code=entity).

The entities are the named character references of HTML 4 (the set every
browser reads), each with the character HTML 5 gives it (&lang; and &rang;
moved to the mathematical angle brackets); the markup characters & < > "
stay out of the conversion table, so converting a selection never touches
its tags."""
import html.entities
import sys
import unicodedata

MARKUP = {38, 60, 62, 34}


def main(out):
    def html5_code(code):
        name = html.entities.codepoint2name[code]
        return ord(html.entities.html5[name + ";"])

    names = {html5_code(c): html.entities.codepoint2name[c] for c in html.entities.codepoint2name}
    codes = sorted(names)
    lines = ["; Characters and their HTML entities.", "; [General]: code=entity|description (Special Characters window)",
             "; [Replacement]: code=entity (Special Chars to Entities and back)", "", "[General]"]
    for c in codes:
        name = unicodedata.name(chr(c), "").lower() or "character %d" % c
        lines.append("%d=&%s;|%s" % (c, names[c], name))
    lines += ["", "[Replacement]"]
    for c in codes:
        if c not in MARKUP:
            lines.append("%d=&%s;" % (c, names[c]))
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/entities.ini")
