#!/usr/bin/python3
# Reads a JSON list of {"html": page, "element": name, "xml": fragment or ""}
# from standard input and prints, for each, the attributes of the first
# element of that name as the HTML5 parser (html5lib), Python's html.parser
# and, for a fragment, XML (xml.etree) read them: a JSON list of
# {"html5lib": {...}, "htmlparser": {...}, "xml": {...} or null}.
import json
import sys
import xml.etree.ElementTree as ET
from html.parser import HTMLParser

import html5lib


class FirstElement(HTMLParser):
    def __init__(self, name):
        super().__init__(convert_charrefs=True)
        self.name = name
        self.attrs = None

    def handle_starttag(self, tag, attrs):
        if self.attrs is None and tag == self.name:
            self.attrs = {k: (v if v is not None else "") for k, v in attrs}

    handle_startendtag = handle_starttag


def html5(page, name):
    doc = html5lib.parse(page, namespaceHTMLElements=False)
    for e in doc.iter(name):
        return dict(e.attrib)
    return None


def parser(page, name):
    p = FirstElement(name)
    p.feed(page)
    p.close()
    return p.attrs


def xmlattrs(fragment, name):
    if not fragment:
        return None
    root = ET.fromstring("<root>" + fragment + "</root>")
    for e in root.iter(name):
        return dict(e.attrib)
    return None


out = []
for case in json.load(sys.stdin):
    out.append({
        "html5lib": html5(case["html"], case["element"]),
        "htmlparser": parser(case["html"], case["element"]),
        "xml": xmlattrs(case.get("xml", ""), case["element"]),
    })
json.dump(out, sys.stdout)
