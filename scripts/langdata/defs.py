"""Language definition files of data/cssdefs and data/mldefs, built from the
npm packages of the repository. Descriptions are never copied (the data
sets' prose is not ours to ship): only names, grammars and support tables.
"""
import json
import os
import re
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))

# Kinds the completion lists and the validator know by name: never expanded.
CSS_KINDS = {
    "number", "length", "time", "angle", "flex", "resolution", "percentage", "frequency", "semitones",
    "decibel", "color", "url", "string", "ident", "custom-ident", "dashed-ident", "integer",
}
# Named sub-syntaxes written as one of those kinds.
CSS_KIND_MAP = {
    "custom-ident": "<ident>",
    "dashed-ident": "<ident>",
    "integer": "<number>",
    "image": "<imageurl>",
    "shadow": "<box-shadow>",
    "shadow-t": "<text-shadow>",
    "gradient": "<gradient>",
    "family-name": "<font>",
    "generic-family": "<font>",
    "url": "<url>",
    # What the colour dialog writes.
    "hex-color": "<color>",
}
UNIT_KINDS = ["number", "length", "percentage", "angle", "flex", "frequency", "time", "semitones", "decibel",
              "resolution"]
BROWSERS = [("CH", "chrome"), ("IE", "ie"), ("FF", "firefox"), ("SF", "safari"), ("iP", "safari_ios"),
            ("OP", "opera")]


def node_json(modules, script, payload=None):
    r = subprocess.run(["node", os.path.join(HERE, script)], input=json.dumps(payload or {}), text=True,
                       capture_output=True, cwd=os.path.dirname(modules), check=True)
    return json.loads(r.stdout)


def node_eval(modules, code):
    r = subprocess.run(["node", "--input-type=module", "-e", code], text=True, capture_output=True,
                       cwd=os.path.dirname(modules), check=True)
    return json.loads(r.stdout)


def load(modules, *path):
    with open(os.path.join(modules, *path), encoding="utf-8") as f:
        return json.load(f)


def group_key(name):
    return re.sub(r"[^a-z0-9]+", "-", re.sub(r"^CSS ", "", name).lower()).strip("-")


def css_item(item):
    """One flattened grammar item as a value item of the profile."""
    if item.startswith("<'") and item.endswith("'>"):
        return item
    if item.startswith("<") and item.endswith(">"):
        name = re.sub(r"\s*\[.*$", "", item[1:-1])
        if name.endswith("()"):
            return name
        if name in CSS_KIND_MAP:
            return CSS_KIND_MAP[name]
        return "<%s>" % name
    return item


def build_css(modules, bcd):
    mdn_props = load(modules, "mdn-data", "css", "properties.json")
    mdn_syntaxes = load(modules, "mdn-data", "css", "syntaxes.json")
    webref = load(modules, "@webref", "css", "css.json")
    with open(os.path.join(modules, "css-tree", "lib", "lexer", "units.js"), encoding="utf-8") as f:
        units_js = f.read()

    syntax = {}
    for name, p in mdn_props.items():
        if "*" in name:
            continue
        if p.get("status") in ("standard", "experimental") or name.startswith("-"):
            syntax[name] = p["syntax"]
    for p in webref["properties"]:
        name = p["name"]
        if name not in syntax and p.get("syntax") and "*" not in name:
            syntax[name] = p["syntax"]
    sub_syntax = {k: v["syntax"] for k, v in mdn_syntaxes.items()}
    for t in webref.get("types", []):
        if t.get("name") and t.get("syntax") and t["name"] not in sub_syntax:
            sub_syntax[t["name"]] = t["syntax"]
    flat = node_json(modules, "cssgrammar.mjs", {"properties": syntax, "syntaxes": sub_syntax})
    props = flat["properties"]
    subs = flat["syntaxes"]

    def items_of(items):
        # Kinds the grammar itself calls deprecated (the deprecated system
        # colours) are left out.
        return [css_item(it) for it in items if not it.startswith("<deprecated-")]

    # Wherever a colour is taken, the dialog row "<color>" is followed by
    # what the grammar of <color> holds: the named colours (as the
    # "<named-color>" kind of "%types"), currentColor, transparent, the
    # system colours and the colour functions.
    color_items = [v for v in items_of(subs.get("color", [])) if v != "<color>"]

    def expand(items, seen):
        # "<'prop'>" items bring in that property's items.
        out = []
        for it in items:
            if it.startswith("<'") and it.endswith("'>"):
                ref = it[2:-2]
                if ref in props and ref not in seen:
                    out += [v for v in expand(props[ref], seen | {ref}) if v not in out]
                continue
            for v in items_of([it]) + (color_items if it == "<color>" else []):
                if v not in out:
                    out.append(v)
        return out

    # Named sub-syntaxes reached from any property become "%types" entries.
    types = {}
    pending = []
    values = {}
    for name in sorted(props):
        items = expand(props[name], {name})
        values[name] = items
        pending += items
    while pending:
        it = pending.pop()
        if not (it.startswith("<") and it.endswith(">")):
            continue
        name = it[1:-1]
        if name in CSS_KINDS or it in CSS_KIND_MAP.values() or it in types or name not in subs:
            continue
        items = [v for v in expand(subs[name], set()) if v != it]
        types[it] = items
        pending += items

    # Every property takes the CSS-wide keywords (initial, inherit, unset,
    # revert, revert-layer) besides its own values.
    # The parts of a shorthand list their own values only.
    wide = css_wide_keywords(modules)

    def value_list(name):
        return "|".join(values[name] + [k for k in wide if k not in values[name]])

    groups = {}
    lines = ["[%properties]"] + sorted(values)
    for name in sorted(values):
        lines += ["", "[%s]" % name]
        p = mdn_props.get(name, {})
        computed = p.get("computed")
        if isinstance(computed, list) and len(computed) > 1:
            lines.append("value=<mixed>|%s" % value_list(name))
            for i, part in enumerate(computed, 1):
                lines.append("sub%d=%s,%s" % (i, part, "|".join(values.get(part, []))))
        else:
            lines.append("value=%s" % value_list(name))
        if p.get("groups"):
            key = group_key(p["groups"][0])
            groups[key] = p["groups"][0]
            lines.append("group=%s" % key)
    lines += ["", "[%types]"] + ["%s=%s" % (k, "|".join(types[k])) for k in sorted(types)]
    lines += ["", "[%units]", "<number>="]
    for kind in UNIT_KINDS[1:]:
        m = re.search(r"export const %s = \[(.*?)\];" % kind, units_js, re.S)
        units = re.findall(r"'([a-z]+)'", m.group(1)) if m else []
        if kind == "percentage":
            units = ["%"]
        lines.append("<%s>=%s" % (kind, "|".join(units)))
    lines += ["", "[%groups]"] + ["%s=%s" % (k, groups[k]) for k in sorted(groups)]
    profile = "\n".join(lines) + "\n"

    compat = []
    bcd_props = bcd["css"]["properties"]
    for name in sorted(values):
        if name.startswith("-") or name not in bcd_props:
            continue
        support = bcd_props[name].get("__compat", {}).get("support", {})
        compat += ["", "[%s]" % name]
        for key, browser in BROWSERS:
            compat.append("%s=%s" % (key, support_value(support.get(browser))))
    compat_text = "\n".join(compat[1:]) + "\n"
    return {
        "data/cssdefs/css.dat": "CSS Actual\n",
        "data/cssdefs/CSS Actual.ini": profile,
        "data/cssdefs/compat.ini": compat_text,
    }


def css_wide_keywords(modules):
    with open(os.path.join(modules, "css-tree", "lib", "lexer", "generic-const.js"), encoding="utf-8") as f:
        m = re.search(r"export const cssWideKeywords = \[(.*?)\];", f.read(), re.S)
    if not m:
        raise SystemExit("gen-langdata: no CSS-wide keywords in css-tree")
    return re.findall(r"'([a-z-]+)'", m.group(1))


def named_colors(modules):
    """The named colours of CSS in the order the colour module lists them,
    each with its six hex digits (upper case)."""
    webref = load(modules, "@webref", "css", "css.json")
    syntax = next((t.get("syntax", "") for t in webref["types"] if t.get("name") == "named-color"), "")
    # "transparent" has an alpha part, which six digits cannot hold.
    names = [n.strip() for n in syntax.split("|") if n.strip() and n.strip() != "transparent"]
    # csso's colour table (it writes "#RGB" where the digits pair up).
    with open(os.path.join(modules, "csso", "lib", "replace", "color.js"), encoding="utf-8") as f:
        m = re.search(r"const NAME_TO_HEX = \{(.*?)\};", f.read(), re.S)
    table = {}
    for name, digits in re.findall(r"'(\w+)': '([0-9a-fA-F]{3}|[0-9a-fA-F]{6})'", m.group(1) if m else ""):
        table[name] = "".join(c * 2 for c in digits) if len(digits) == 3 else digits
    missing = [n for n in names if n not in table]
    if not names or missing:
        raise SystemExit("gen-langdata: no hex value for the colours %s" % " ".join(missing or ["(none listed)"]))
    return [(n, table[n].upper()) for n in names]


def build_colors(modules):
    """data/colors.ini: the colour names of CSS to their values and back
    (the first name listed wins where names share a value)."""
    colors = named_colors(modules)
    lines = ["; Named colours of CSS: colour names to their hex values (RRGGBB) and back.",
             "; Where several names share a value, ColorToName gives the first one listed.",
             "; Generated by scripts/gen-langdata from @webref/css and csso. Do not edit.",
             "", "[NameToColor]"] + ["%s=%s" % c for c in colors]
    lines += ["", "[ColorToName]"]
    seen = set()
    for name, value in colors:
        if value not in seen:
            seen.add(value)
            lines.append("%s=%s" % (value, name))
    lines += palette_lines(colors)
    # Line breaks as the program has always shipped this table: CR LF.
    return {"data/colors.ini": "\r\n".join(lines) + "\r\n"}


def palette_lines(colors):
    """The palettes of the colour picker: their names in [Palettes], then a
    section each with one colour per line and the grid's %cols and %rows."""
    web_safe = ["%02X%02X%02X" % (r, g, b) for r in range(0, 256, 51) for g in range(0, 256, 51)
                for b in range(0, 256, 51)]
    named, seen = [], set()
    for _, value in colors:
        if value not in seen:
            seen.add(value)
            named.append(value)
    greys = ["%02X%02X%02X" % ((round(i * 255 / 63),) * 3) for i in range(64)]
    palettes = [("Web Safe Colors", web_safe, 18, 12), ("Named Colors", named, 14, -(-len(named) // 14)),
                ("Grays", greys, 8, 8)]
    lines = ["", "; The colour picker's palettes: one colour per line; %cols and %rows size the grid.",
             "[Palettes]"] + [p[0] for p in palettes]
    for name, values, cols, rows in palettes:
        lines += ["", "[%s]" % name, "%%cols=%d" % cols, "%%rows=%d" % rows] + ["#" + v for v in values]
    return lines


def build_fonts(modules):
    """data/cssfonts.ini, the font family lists a new user starts with: the
    font-family values of web-custom-data (names only)."""
    vs = load(modules, "@vscode", "web-custom-data", "data", "browsers.css-data.json")
    prop = next((p for p in vs["properties"] if p["name"] == "font-family"), {})
    fonts = [v["name"] for v in prop.get("values", []) if v.get("name")]
    if not fonts:
        raise SystemExit("gen-langdata: no font-family values in web-custom-data")
    lines = ["; Font family lists offered by the page wizard, one per line.",
             "; Generated by scripts/gen-langdata from @vscode/web-custom-data. Do not edit.",
             "[Fonts]"] + fonts
    return {"data/cssfonts.ini": "\n".join(lines) + "\n"}


def support_value(entries):
    """The first unprefixed statement: "0" none, "@" partial, "1" or the version."""
    if entries is None:
        return "0"
    if isinstance(entries, dict):
        entries = [entries]
    for e in entries:
        if e.get("prefix") or e.get("alternative_name") or e.get("flags"):
            continue
        if e.get("version_removed"):
            return "0"
        v = e.get("version_added")
        if v is False or v is None:
            return "0"
        if e.get("partial_implementation"):
            return "@"
        if v is True:
            return "1"
        v = str(v).replace("\u2264", "")
        return v if re.match(r"^[0-9.]+$", v) else "1"
    return "0"


# Attribute kinds the lists and dialogs know, by attribute name.
ATTRIBUTE_KINDS = {
    "href": "<url>", "action": "<url>", "cite": "<url>", "formaction": "<url>", "data": "<url>",
    "manifest": "<url>", "longdesc": "<url>", "codebase": "<url>", "background": "<imageurl>",
    "poster": "<imageurl>", "color": "<color>", "bgcolor": "<color>", "text": "<color>", "link": "<color>",
    "vlink": "<color>", "alink": "<color>", "style": "<style>", "class": "<class>", "id": "<id>",
    "face": "<font>",
}
IMAGE_SRC_TAGS = {"img", "input"}


def attribute_type(tag, name, vs_attr, value_sets, events, booleans=frozenset()):
    if name in events:
        return "<event>"
    if name == "src":
        return "<imageurl>" if tag in IMAGE_SRC_TAGS else "<url>"
    if name in ATTRIBUTE_KINDS:
        return ATTRIBUTE_KINDS[name]
    if name.lower() in booleans:
        return "<boolean>"
    if vs_attr:
        if vs_attr.get("valueSet") == "v":
            return "<boolean>"
        names = [v["name"] for v in vs_attr.get("values", [])]
        if not names and vs_attr.get("valueSet") in value_sets:
            names = value_sets[vs_attr["valueSet"]]
        if names:
            return "|".join(names)
    return ""


# The content attributes that IDL reflects as booleans, per interface, with
# the interfaces each one inherits from and the mixins it includes.
REFLECTED_BOOLEANS_JS = """
import {readFileSync, readdirSync} from 'node:fs';
import {join} from 'node:path';
import {parse} from 'webidl2';
const dir = join('node_modules', '@webref', 'idl');
const own = {}, parents = {}, mixins = {};
for (const f of readdirSync(dir).filter((f) => f.endsWith('.idl')).sort()) {
  for (const d of parse(readFileSync(join(dir, f), 'utf8'))) {
    if (d.type === 'includes') { (mixins[d.target] ||= []).push(d.includes); continue; }
    if (!['interface', 'interface mixin'].includes(d.type)) continue;
    if (d.inheritance) parents[d.name] = d.inheritance;
    for (const m of d.members || []) {
      if (m.type !== 'attribute' || !m.idlType || m.idlType.idlType !== 'boolean') continue;
      const r = (m.extAttrs || []).find((a) => a.name === 'Reflect');
      if (!r) continue;
      const content = r.rhs && typeof r.rhs.value === 'string' ? r.rhs.value : m.name;
      (own[d.name] ||= []).push(content.toLowerCase());
    }
  }
}
console.log(JSON.stringify({own, parents, mixins}));
"""


def reflected_booleans(modules):
    """A function from an interface name to the set of its reflected boolean
    content attributes (its own, its mixins' and its ancestors')."""
    idl = node_eval(modules, REFLECTED_BOOLEANS_JS)

    def of(interface, depth=0):
        names = set()
        if not interface or depth > 20:
            return names
        names.update(idl["own"].get(interface, []))
        for mixin in idl["mixins"].get(interface, []):
            names.update(idl["own"].get(mixin, []))
        return names | of(idl["parents"].get(interface), depth + 1)
    return of


def current_elements(modules, exclude=()):
    """The elements the current specifications define, by @webref/elements:
    every spec file but the ones in exclude, without the elements a spec
    marks obsolete. Returns (names in spec order, interface by name)."""
    folder = os.path.join(modules, "@webref", "elements")
    names, interfaces = [], {}
    for f in sorted(os.listdir(folder)):
        if not f.endswith(".json") or f == "package.json" or f in exclude:
            continue
        for e in load(modules, "@webref", "elements", f).get("elements", []):
            if e.get("obsolete") or e["name"] in interfaces:
                continue
            names.append(e["name"])
            interfaces[e["name"]] = e.get("interface")
    return names, interfaces


def build_html5(modules, bcd):
    # The HTML standard's own elements; those it lists as obsolete (blink,
    # center, font, marquee ...) are no part of the profile.
    html_elements = [e for e in load(modules, "@webref", "elements", "html.json")["elements"]
                     if not e.get("obsolete")]
    elements = [e["name"] for e in html_elements]
    interface_of = {e["name"]: e.get("interface") for e in html_elements}
    booleans_of = reflected_booleans(modules)
    global_booleans = booleans_of("HTMLElement")
    js = node_eval(modules, """
        import {htmlElementAttributes} from 'html-element-attributes';
        import {htmlEventAttributes} from 'html-event-attributes';
        import {htmlVoidElements} from 'html-void-elements';
        import {svgTagNames} from 'svg-tag-names';
        import {svgElementAttributes} from 'svg-element-attributes';
        console.log(JSON.stringify({attrs: htmlElementAttributes, events: htmlEventAttributes,
            voids: htmlVoidElements, svgTags: svgTagNames, svgAttrs: svgElementAttributes}));
    """)
    vs = load(modules, "@vscode", "web-custom-data", "data", "browsers.html-data.json")
    value_sets = {s["name"]: [v["name"] for v in s.get("values", [])] for s in vs["valueSets"]}
    vs_tags = {t["name"]: {a["name"]: a for a in t.get("attributes", [])} for t in vs["tags"]}
    vs_global = {a["name"]: a for a in vs["globalAttributes"]}
    events = sorted(set(js["events"]))
    voids = set(js["voids"])
    bcd_el = bcd["html"]["elements"]
    bcd_global = bcd["html"].get("global_attributes", {})
    webref = load(modules, "@webref", "css", "css.json")

    def deprecated(node, current):
        """Deprecated by the compatibility data, or (for an attribute the
        compatibility data no longer lists) absent from the current
        attribute tables of web-custom-data as well."""
        if node is None:
            return current is None
        return bool(node.get("__compat", {}).get("status", {}).get("deprecated"))

    # SVG elements of the current specifications (SVG 2, its animation,
    # path, filter and masking modules): those SVG 1.1 alone defines (font,
    # glyph, tref ...) are out; HTML's own elements are not SVG's.
    svg_current, _ = current_elements(modules, exclude=("SVG11.json", "html.json"))
    svg_current = set(svg_current)
    svg_tags = [t for t in js["svgTags"] if t in svg_current]

    lines = ["[%tags]"] + sorted(set(elements))
    lines += ["", "[%svgtags]"] + svg_tags
    html_names = {e.lower() for e in elements}
    lines += ["", "[#global]"]
    for name in sorted(set(js["attrs"].get("*", [])) - set(events)):
        flag = ",d" if deprecated(bcd_global.get(name), vs_global.get(name)) else ""
        lines.append("%s%s=%s" % (name, flag, attribute_type("", name, vs_global.get(name), value_sets, set(),
                                                             global_booleans)))
    lines += ["", "[#events]"] + ["%s=<event>" % e for e in events]
    for tag in sorted(set(elements)):
        lines += ["", "[%s]" % tag.upper(), "%%endtag=%d" % (0 if tag in voids else 1)]
        own = js["attrs"].get(tag, [])
        for name in own:
            vs_attr = vs_tags.get(tag, {}).get(name)
            flag = ",r" + (",d" if deprecated(bcd_el.get(tag, {}).get(name), vs_attr) else "")
            lines.append("%s%s=%s" % (name, flag, attribute_type(tag, name, vs_attr, value_sets, set(events),
                                                                 booleans_of(interface_of.get(tag)))))
        lines += ["#global", "#events"]
    lines += ["", "[#svgglobal]"]
    for name in sorted(set(js["svgAttrs"].get("*", []))):
        lines.append("%s=%s" % (name, attribute_type("", name, None, value_sets, set(events))))
    for tag in svg_tags:
        if tag.lower() in html_names:
            continue
        lines += ["", "[%s]" % tag.upper(), "%endtag=1"]
        for name in js["svgAttrs"].get(tag, []):
            lines.append("%s,r=%s" % (name, attribute_type(tag, name, None, value_sets, set(events))))
        lines.append("#svgglobal")
    mapping = {}
    for p in webref["properties"]:
        for decl in p.get("styleDeclaration", []):
            if decl != p["name"] and not decl.startswith("-"):
                mapping.setdefault(decl, p["name"])
    lines += ["", "[%cssmapp]"] + ["%s=%s" % (k, mapping[k]) for k in sorted(mapping)]
    return {"data/mldefs/HTML 5.ini": "\n".join(lines) + "\n"}


def build_js(modules):
    r = subprocess.run(["node", os.path.join(HERE, "jsdefs.mjs")], text=True, capture_output=True,
                       cwd=os.path.dirname(modules), check=True)
    return {"data/javascr.ini": r.stdout}


# Markup definitions of the older doctypes, from the DTDs of Debian's
# w3c-sgml-lib (present when the package is installed).
DTD_ROOT = "/usr/share/xml/w3c-sgml-lib/schema/dtd"
DTDS = {
    "data/mldefs/HTML 4.01.ini": "REC-html401-19991224/loose.dtd",
    "data/mldefs/XHTML 1.0.ini": "REC-xhtml1-20020801/xhtml1-transitional.dtd",
    "data/mldefs/XHTML 1.1.ini": "REC-xhtml11-20101123/xhtml11.dtd",
}
# Where the modules an XHTML 1.1 DTD refers to lie (by their file names).
DTD_MODULE_DIRS = ["REC-xhtml11-20101123", "REC-xhtml-modularization-20100729"]
# The parameter entity holding the attributes every element has.
DTD_COMMON = {"data/mldefs/XHTML 1.1.ini": "Common.attrib"}
# Parameter entities that name an attribute kind.
DTD_KINDS = {"URI": "<url>", "Color": "<color>", "Script": "<event>", "StyleSheet": "<style>",
             "URI.datatype": "<url>", "Color.datatype": "<color>", "Script.datatype": "<event>",
             "StyleSheet.datatype": "<style>"}
DTD_QUOTED = r'"[^"]*"|\'[^\']*\''


def build_doctype_list():
    """data/mldefs/html.dat: the doctypes with a markup definition file,
    the generated HTML 5 profile first."""
    names = ["HTML 5"] + [os.path.splitext(os.path.basename(t))[0] for t in DTDS]
    return {"data/mldefs/html.dat": "\r\n".join(names) + "\r\n"}


def flatten_dtd(path):
    """The declarations of a DTD with its external parameter entities read
    in from the module folders and its conditional sections decided: the
    internal parameter entities (first definition wins) and the element and
    attribute-list declarations, in document order."""
    entities, external, out = {}, {}, []

    def expand(s, depth=0):
        r = re.sub(r"%([\w.-]+);?", lambda m: entities.get(m.group(1), ""), s)
        return r if r == s or depth > 20 else expand(r, depth + 1)

    def read(name):
        for d in [os.path.dirname(path)] + [os.path.join(DTD_ROOT, m) for m in DTD_MODULE_DIRS]:
            f = os.path.join(d, os.path.basename(name))
            if os.path.isfile(f):
                with open(f, encoding="latin-1") as h:
                    return h.read()
        return ""

    def decl_end(text, i):
        quote = None
        while i < len(text):
            c = text[i]
            if quote:
                if c == quote:
                    quote = None
            elif c in "\"'":
                quote = c
            elif c == ">":
                return i
            i += 1
        return len(text) - 1

    def process(text, depth):
        if depth > 40:
            return
        i = 0
        while i < len(text):
            if text.startswith("<!--", i):
                j = text.find("-->", i + 4)
                i = len(text) if j < 0 else j + 3
            elif text.startswith("<![", i):
                k = text.find("[", i + 3)
                if k < 0:
                    break
                keyword = expand(text[i + 3:k]).strip()
                nest, j = 1, k + 1
                while nest and j < len(text):
                    a, b = text.find("<![", j), text.find("]]>", j)
                    if b < 0:
                        j = len(text)
                        break
                    if 0 <= a < b:
                        nest, j = nest + 1, a + 3
                    else:
                        nest, j = nest - 1, b + 3
                if keyword == "INCLUDE":
                    process(text[k + 1:j - 3], depth + 1)
                i = j
            elif text.startswith("<!", i):
                j = decl_end(text, i + 2)
                decl = text[i:j + 1]
                i = j + 1
                q = DTD_QUOTED
                m = re.match(r"<!ENTITY\s+%\s+([\w.-]+)\s+(?:PUBLIC\s+(?:" + q + r")\s+(" + q + r")|SYSTEM\s+("
                             + q + r")|(" + q + r"))", decl, flags=re.S)
                if m:
                    name = m.group(1)
                    if name in entities or name in external:
                        continue
                    if m.group(4) is not None:
                        entities[name] = m.group(4)[1:-1]
                        quote = "'" if '"' in entities[name] else '"'
                        out.append("<!ENTITY %% %s %s%s%s>" % (name, quote, entities[name], quote))
                    else:
                        external[name] = (m.group(2) or m.group(3))[1:-1]
                elif decl.startswith("<!ELEMENT") or decl.startswith("<!ATTLIST"):
                    out.append(decl)
            elif text[i] == "%":
                m = re.match(r"%([\w.-]+);", text[i:])
                if not m:
                    i += 1
                    continue
                name = m.group(1)
                i += m.end()
                if name in external:
                    process(read(external[name]), depth + 1)
                elif name in entities:
                    process(expand(entities[name]), depth + 1)
            else:
                i += 1

    with open(path, encoding="latin-1") as f:
        process(f.read(), 0)
    return "\n".join(out)
DTD_TOKEN = re.compile(r'\([^)]*\)|"[^"]*"|\'[^\']*\'|#\w+(?:\s+(?:"[^"]*"|\'[^\']*\'))?|<\w+>|\S+')


def parse_dtd(text, common_entity="attrs"):
    text = re.sub(r"--.*?--", " ", text, flags=re.S)
    text = re.sub(r"<!\[\s*[%\w.;\s]*\[", " ", text)
    text = text.replace("]]>", " ")
    decls = re.findall(r"<!(ENTITY|ELEMENT|ATTLIST)\s+(.*?)>", text, flags=re.S)
    entities = {}
    for kind, body in decls:
        m = re.match(r'%\s+([\w.]+)\s+("[^"]*"|\'[^\']*\')', body, flags=re.S)
        if kind == "ENTITY" and m and m.group(1) not in entities:
            entities[m.group(1)] = m.group(2)[1:-1]

    def expand(s, depth=0):
        if depth > 20:
            return s
        out = re.sub(r"%([\w.]+);?", lambda m: DTD_KINDS.get(m.group(1)) or entities.get(m.group(1), ""), s)
        return out if out == s else expand(out, depth + 1)

    elements = {}
    attlists = {}
    for kind, body in decls:
        if kind == "ELEMENT":
            body = expand(body)
            m = re.match(r"\s*(\([^)]*\)|[\w.-]+)(.*)$", body, flags=re.S)
            names = re.findall(r"[\w.-]+", m.group(1))
            empty = re.search(r"\bEMPTY\b", m.group(2)) is not None
            for n in names:
                elements[n.lower()] = empty
        elif kind == "ATTLIST":
            m = re.match(r"\s*(\([^)]*\)|%[\w.]+;|[\w.-]+)(.*)$", body, flags=re.S)
            names = re.findall(r"[\w.-]+", expand(m.group(1)))
            rest = m.group(2)
            common = ("%%%s;" % common_entity) in rest
            rest = expand(rest.replace("%%%s;" % common_entity, " "))
            attrs = dtd_attributes(rest)
            for n in names:
                own, had_common = attlists.get(n.lower(), ([], False))
                attlists[n.lower()] = (own + attrs, had_common or common)
    global_attrs = dtd_attributes(expand("%%%s;" % common_entity)) if common_entity in entities else []
    return elements, attlists, global_attrs


def dtd_attributes(body):
    tokens = DTD_TOKEN.findall(body)
    attrs = []
    i = 0
    while i + 1 < len(tokens):
        name, typ = tokens[i], tokens[i + 1]
        # Every definition ends with its default: #IMPLIED, #REQUIRED,
        # #FIXED "v", "v", or (in SGML) a bare value.
        i += 3
        if typ.startswith("("):
            values = [v.strip().lower() for v in typ[1:-1].split("|") if v.strip()]
            typ = "<boolean>" if values == [name.lower()] else "|".join(values)
        elif not typ.startswith("<"):
            typ = ""
        attrs.append((name, typ))
    return attrs


def dtd_attribute_type(tag, name, typ):
    if name == "src" and tag in IMAGE_SRC_TAGS:
        return "<imageurl>"
    if typ:
        return typ
    return attribute_type(tag, name, None, {}, set())


def build_dtds():
    files = {}
    for target, rel in DTDS.items():
        path = os.path.join(DTD_ROOT, rel)
        if not os.path.isfile(path):
            print("gen-langdata: %s not found (install w3c-sgml-lib); %s left as it is" % (path, target))
            continue
        if target in DTD_COMMON:
            elements, attlists, global_attrs = parse_dtd(flatten_dtd(path), DTD_COMMON[target])
        else:
            with open(path, encoding="latin-1") as f:
                elements, attlists, global_attrs = parse_dtd(f.read())
        tags = sorted(elements)
        lines = ["[%tags]"] + tags + ["", "[%svgtags]", "", "[#global]"]
        for name, typ in sorted(set(global_attrs)):
            lines.append("%s=%s" % (name, dtd_attribute_type("", name, typ)))
        for tag in tags:
            lines += ["", "[%s]" % tag.upper(), "%%endtag=%d" % (0 if elements[tag] else 1)]
            own, common = attlists.get(tag, ([], False))
            seen = set()
            for name, typ in own:
                if name in seen:
                    continue
                seen.add(name)
                lines.append("%s,r=%s" % (name, dtd_attribute_type(tag, name, typ)))
            if common:
                lines.append("#global")
        files[target] = "\n".join(lines) + "\n"
    return files
