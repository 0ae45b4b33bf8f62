#!/usr/bin/env python3
"""Draws the program's own toolbar icons for the web commands (tags, forms,
style sheets, scripts, the AI commands) as 16x16 SVG files in two icon
themes: "vellumo" (dark lines, for light styles; it inherits breeze) and
"vellumo-dark" (light lines, for dark styles; it inherits breeze-dark).
Writes the themes' index files and the resource list commandicons.qrc.

    gen_icons.py            (run in this folder; the output is checked in)
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# The colours of each theme: lines and text, and the accents.
THEMES = {
    'vellumo': dict(fg='#232629', html='#d84d1e', css='#1d6fb8', js_bg='#f0d23c', js_fg='#232629',
                    php='#6c5fb0', ai='#8e44ad', ok='#27ae60', bad='#da4453', soft='#bdc3c7',
                    comment='#27ae60', paper='#fcfcfc', inherits='breeze'),
    'vellumo-dark': dict(fg='#eff0f1', html='#f47750', css='#3daee9', js_bg='#f0d23c', js_fg='#232629',
                         php='#a59be6', ai='#c38ee0', ok='#2ecc71', bad='#ed5565', soft='#7f8c8d',
                         comment='#2ecc71', paper='#31363b', inherits='breeze-dark'),
}

FONT = "font-family:'DejaVu Sans';font-weight:bold"


def text(s, c, size, x=8.0, y=None, width=15.0, italic=False):
    """Centred text squeezed to at most width pixels."""
    y = 8 + size * 0.36 if y is None else y
    est = sum(0.45 if ch in "il!.:;|'" else 0.72 for ch in s) * size
    sx = min(1.0, width / est) if est else 1.0
    style = FONT + (';font-style:italic' if italic else '')
    return ('<g transform="translate(%.2f %.2f) scale(%.3f 1)"><text x="0" y="0" text-anchor="middle" '
            'style="%s;font-size:%.1fpx" fill="%s">%s</text></g>' % (x, y, sx, style, size, c,
                                                                  s.replace('&', '&amp;').replace('<', '&lt;')))


def stroke(d, c, w=1.5, extra=''):
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
            'stroke-linejoin="round"%s/>' % (d, c, w, extra))


def fill(d, c):
    return '<path d="%s" fill="%s"/>' % (d, c)


def rect(x, y, w, h, c, rx=0, fillc='none', sw=1, extra=''):
    return ('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s" stroke="%s" stroke-width="%s"%s/>'
            % (x, y, w, h, rx, fillc, c, sw, extra))


def tag(t, inner):
    """Angle brackets of a markup tag around an inner drawing."""
    return stroke('M4 4 L1.5 8 L4 12', t['html']) + stroke('M12 4 L14.5 8 L12 12', t['html']) + inner


def sparkle(t, x, y, r):
    """The AI mark: a four-pointed star centred at x, y."""
    k = r * 0.28
    d = ('M{x} {a} Q{b} {c} {e} {y} Q{b} {f} {x} {g} Q{h} {f} {i} {y} Q{h} {c} {x} {a} Z'
         .format(x=x, y=y, a=y - r, b=x + k, c=y - k, e=x + r, f=y + k, g=y + r, h=x - k, i=x - r))
    return fill(d, t['ai'])


def ai(t, inner):
    return sparkle(t, 4.5, 4.5, 4.2) + inner


def badge(bg, fgc, s):
    return rect(0.5, 2.5, 15, 11, 'none', rx=2, fillc=bg, sw=0) + text(s, fgc, 8.5, y=11.2, width=13)


def grid(t, hi):
    """A 3x3 table whose cells in hi are filled."""
    out = []
    for (cx, cy) in hi:
        out.append(rect(1.5 + cx * 13 / 3, 2.5 + cy * 11 / 3, 13 / 3, 11 / 3, 'none', fillc=t['html'], sw=0))
    out.append(rect(1.5, 2.5, 13, 11, t['fg']))
    out.append(stroke('M1.5 6.17 H14.5 M1.5 9.83 H14.5 M5.83 2.5 V13.5 M10.17 2.5 V13.5', t['fg'], 1))
    return ''.join(out)


def window(t, mark, c):
    return (rect(1.5, 2.5, 13, 11, t['fg'], rx=1) + stroke('M1.5 5 H14.5', t['fg'], 1) +
            text(mark, c, 8, y=12.2))


def page(t, inner=''):
    return stroke('M3.5 1.5 H9.5 L12.5 4.5 V14.5 H3.5 Z', t['fg'], 1) + inner


ICONS = {
    # Markup
    'vellumo-html-paragraph': lambda t: tag(t, text('p', t['fg'], 10, y=10.5)),
    'vellumo-html-heading': lambda t: tag(t, text('H', t['fg'], 9.5, y=11.3, width=7)),
    'vellumo-html-break': lambda t: tag(t, stroke('M10 5 V9.5 H6 M7.5 8 L6 9.5 L7.5 11', t['fg'], 1.2)),
    'vellumo-html-space': lambda t: tag(t, stroke('M5.5 9 V11 H10.5 V9', t['fg'], 1.3)),
    'vellumo-html-char': lambda t: text('\u03a9', t['fg'], 13, y=13),
    'vellumo-html-doctype': lambda t: tag(t, text('!', t['fg'], 10, y=11.6)),
    'vellumo-html-comment': lambda t: tag(t, stroke('M5.5 8 H10.5', t['comment'], 1.5, ' stroke-dasharray="2 1"')),
    'vellumo-html-tidy': lambda t: tag(t, stroke('M6 5.5 H10 M7 8 H10 M7 10.5 H10', t['fg'], 1.2)),
    'vellumo-html-javascript': lambda t: badge(t['js_bg'], t['js_fg'], 'JS'),
    # Tables
    'vellumo-table-header-cell': lambda t: grid(t, [(0, 0), (1, 0), (2, 0)]),
    'vellumo-table-cell': lambda t: grid(t, [(1, 1)]),
    # Forms
    'vellumo-form': lambda t: (rect(1.5, 1.5, 13, 13, t['fg'], rx=1, extra=' stroke-dasharray="2 1"') +
                               rect(3.5, 4.5, 9, 3, t['fg']) + rect(8.5, 10, 4, 2.5, 'none', fillc=t['html'], sw=0)),
    'vellumo-form-textbox': lambda t: rect(1.5, 4.5, 13, 7, t['fg'], rx=1) + stroke('M4.5 6.5 V9.5', t['html'], 1.2),
    'vellumo-form-textarea': lambda t: (rect(1.5, 1.5, 13, 13, t['fg'], rx=1) +
                                        stroke('M4 5 H10 M4 8 H10 M4 11 H8', t['fg'], 1) +
                                        rect(12, 3, 1.5, 5, 'none', fillc=t['html'], sw=0)),
    'vellumo-form-radio': lambda t: ('<circle cx="8" cy="8" r="5.5" fill="none" stroke="%s" stroke-width="1.2"/>'
                                     '<circle cx="8" cy="8" r="2.6" fill="%s"/>' % (t['fg'], t['html'])),
    'vellumo-form-checkbox': lambda t: rect(2.5, 2.5, 11, 11, t['fg'], rx=1.5, sw=1.2) +
                                        stroke('M5 8 L7.2 10.3 L11 5.7', t['html'], 1.8),
    'vellumo-form-select': lambda t: (rect(1.5, 4.5, 13, 7, t['fg'], rx=1) + stroke('M10.5 4.5 V11.5', t['fg'], 1) +
                                      fill('M11.5 7 H13.5 L12.5 9 Z', t['html']) + stroke('M3.5 8 H8', t['fg'], 1)),
    'vellumo-form-button': lambda t: (rect(1.5, 4, 13, 8, t['fg'], rx=2.5, fillc=t['soft']) +
                                      stroke('M5 8 H11', t['fg'], 1.4)),
    'vellumo-form-image': lambda t: (rect(1.5, 2.5, 13, 11, t['fg'], rx=2.5) +
                                     fill('M3.5 11.5 L6.5 7.5 L8.5 10 L10 8.5 L12.5 11.5 Z', t['html']) +
                                     '<circle cx="11" cy="5.5" r="1.2" fill="%s"/>' % t['fg']),
    # Style sheets
    'vellumo-css-selector': lambda t: text('#.', t['css'], 11, y=12),
    'vellumo-css-braces': lambda t: text('{}', t['css'], 12, y=12.5),
    'vellumo-css-duplicate': lambda t: (rect(4.5, 1.5, 10, 9, t['soft'], rx=1) +
                                        rect(1.5, 5.5, 10, 9, t['fg'], rx=1, fillc=t['paper']) +
                                        text('{}', t['css'], 8, x=6.5, y=12.8, width=8)),
    'vellumo-css-delete': lambda t: text('{}', t['css'], 11, x=6.5, y=11, width=11) +
                                    stroke('M10.5 10.5 L14.5 14.5 M14.5 10.5 L10.5 14.5', t['bad'], 1.6),
    'vellumo-css-box': lambda t: (rect(1.5, 1.5, 13, 13, t['soft'], extra=' stroke-dasharray="1.5 1"') +
                                  rect(4, 4, 8, 8, t['css'], sw=1.5) +
                                  rect(6, 6, 4, 4, 'none', fillc=t['fg'], sw=0)),
    'vellumo-css-gradient': lambda t: ('<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="0">'
                                       '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
                                       '</linearGradient></defs>' % (t['css'], t['paper']) +
                                       rect(1.5, 2.5, 13, 11, t['fg'], rx=1, fillc='url(#g)')),
    'vellumo-css-w3c': lambda t: text('W3', t['css'], 9.5, y=9.5, width=14) +
                                 stroke('M4 12.5 H12', t['css'], 1.5),
    'vellumo-css-check': lambda t: text('css', t['css'], 7.5, x=7, y=8, width=13) +
                                   stroke('M7 12 L9 14 L14 9', t['ok'], 1.8),
    'vellumo-css-paragraph': lambda t: text('\u00b6', t['css'], 13, y=13),
    # Scripts
    'vellumo-js-snippets': lambda t: page(t, '') + rect(5.5, 7.5, 10, 8, 'none', rx=1.5, fillc=t['js_bg'], sw=0) +
                                     text('JS', t['js_fg'], 6.5, x=10.5, y=14, width=9),
    'vellumo-js-function': lambda t: text('f()', t['fg'], 10, y=11.5, italic=True),
    'vellumo-js-write': lambda t: page(t, stroke('M5.5 6.5 H10.5 M5.5 9 H10.5 M5.5 11.5 H8.5', t['js_fg'] if False else t['fg'], 1)) +
                                  rect(9, 10, 6.5, 5.5, 'none', rx=1, fillc=t['js_bg'], sw=0),
    'vellumo-js-alert': lambda t: window(t, '!', t['bad']),
    'vellumo-js-confirm': lambda t: window(t, '?', t['css']),
    'vellumo-php-snippets': lambda t: page(t, '') + rect(4.5, 7.5, 11, 8, 'none', rx=1.5, fillc=t['php'], sw=0) +
                                      text('php', '#ffffff', 6, x=10, y=13.6, width=10),
    'vellumo-php-variable': lambda t: text('$', t['php'], 13, y=13),
    'vellumo-php-tag': lambda t: text('<?', t['php'], 11, y=12),
    'vellumo-php-block': lambda t: text('?{', t['php'], 11, y=12),
    'vellumo-php-output': lambda t: text('?=', t['php'], 11, y=12),
    'vellumo-php-include': lambda t: page(t, stroke('M0.5 9 H7 M5 7 L7 9 L5 11', t['php'], 1.4)),
    'vellumo-php-require': lambda t: page(t, text('!', t['php'], 9, y=12.5)),
    'vellumo-line-comment': lambda t: text('//', t['comment'], 12, y=12.5),
    'vellumo-block-comment': lambda t: text('/*', t['comment'], 12, y=13),
    # Editing and search
    'vellumo-match-bracket': lambda t: text('{', t['fg'], 11, x=4, y=11.5, width=6) +
                                       text('}', t['fg'], 11, x=12, y=11.5, width=6) +
                                       stroke('M6.5 13.5 H9.5', t['html'], 1.5),
    'vellumo-clipboard-stack': lambda t: (rect(5.5, 1.5, 9, 11, t['soft'], rx=1) +
                                          rect(1.5, 3.5, 9, 11, t['fg'], rx=1, fillc=t['paper']) +
                                          stroke('M4 7 H8 M4 9.5 H8 M4 12 H7', t['fg'], 1)),
    # AI
    'vellumo-ai-ask': lambda t: ai(t, text('?', t['fg'], 10, x=11.5, y=15, width=7)),
    'vellumo-ai-write': lambda t: ai(t, stroke('M8 14.5 L14 8.5 M12.5 7 L15 9.5', t['fg'], 1.4)),
    'vellumo-ai-modify': lambda t: ai(t, stroke('M8.5 11 A3.5 3.5 0 1 1 11.5 14.5 M8.5 14 V11 H11.5', t['fg'], 1.2)),
    'vellumo-ai-check': lambda t: ai(t, stroke('M8 12 L10.5 14.5 L15 9', t['ok'], 1.8)),
    'vellumo-ai-explain': lambda t: ai(t, text('i', t['fg'], 10, x=11.5, y=15, width=6)),
    'vellumo-ai-simplify': lambda t: ai(t, stroke('M8.5 10 H15 M8.5 12.5 H13 M8.5 15 H11', t['fg'], 1.2)),
    'vellumo-ai-comments': lambda t: ai(t, text('//', t['comment'], 9, x=11.5, y=14.5, width=8)),
}


def main():
    files = []
    for theme, colours in THEMES.items():
        folder = os.path.join(HERE, theme)
        os.makedirs(os.path.join(folder, 'actions', 'scalable'), exist_ok=True)
        with open(os.path.join(folder, 'index.theme'), 'w', encoding='utf-8') as f:
            f.write('[Icon Theme]\nName=%s\nComment=The web command icons of the program\nInherits=%s,hicolor\n'
                    'Directories=actions/scalable\n\n[actions/scalable]\nSize=16\nMinSize=8\nMaxSize=256\n'
                    'Context=Actions\nType=Scalable\n' % (theme, colours['inherits']))
        files.append('%s/index.theme' % theme)
        for name, draw in sorted(ICONS.items()):
            path = os.path.join(folder, 'actions', 'scalable', name + '.svg')
            with open(path, 'w', encoding='utf-8') as f:
                f.write('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">%s</svg>\n'
                        % draw(colours))
            files.append('%s/actions/scalable/%s.svg' % (theme, name))
    with open(os.path.join(HERE, '..', 'commandicons.qrc'), 'w', encoding='utf-8') as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/icons">\n')
        for p in files:
            f.write('  <file alias="%s">icons/%s</file>\n' % (p, p))
        f.write('</qresource>\n</RCC>\n')


if __name__ == '__main__':
    main()
