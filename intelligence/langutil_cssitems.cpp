/*
 * Turns style rules into completion items and finds where a page references a stylesheet.
 * ExtractCSSItems reads a file through ReadDocumentFile, parses it with groups split, and
 * ExtractCSSItemsFromSelectors scans each cleaned selector for class and id names, plus custom
 * properties on request, appending to the caller's list. FindStylesheetReference matches link
 * elements by resolved href and falls back to FindImportRule for an @import inside a style block.
 */
#include "langutil_cssitems.h"

#include "langutil_markup.h"
#include "langutil_scan.h"
#include "paths.h"
#include "textfile.h"

#include <algorithm>
#include <QFileInfo>

QString ReadDocumentFile(const QString &Path)
{
    // Missing, non-regular or oversized files give an empty string, which callers treat as nothing
    // to read.
    if (Path.isEmpty() || !LocalFileExists(Path))
        return QString();
    const QFileInfo info(Path);
    // isFile() follows links and is false for devices, FIFOs and sockets.
    if (!info.isFile() || info.size() >= DocumentFileSizeLimit)
        return QString();
    return TryReadTextFile(Path);
}

// Drops what could hold a stray '.' or '#': bracket and parenthesis groups (each to its first
// closing character), pseudo-class names and quoted strings; commas and combinators become blanks.
// "ul > li:hover a[href]" gives "ul   li a".
QString CleanSelectorForItems(const QString &Selector)
{
    QString out;
    out.reserve(Selector.size());
    const int len = int(Selector.size());
    int p = 1;
    while (p <= len) {
        const QChar c = Selector[p - 1];
        if (c == u'[') {
            const qsizetype e = Selector.indexOf(u']', p);
            p = e < 0 ? len + 1 : int(e) + 2;
        } else if (c == u'(') {
            const qsizetype e = Selector.indexOf(u')', p);
            p = e < 0 ? len + 1 : int(e) + 2;
        } else if (c == u':') {
            ++p;
            ScanCharsInSet(Selector, CharSets::CssName, p);
        } else if (c == u'"' || c == u'\'') {
            ++p;
            // A quote after a backslash does not close the string; an unclosed one runs to the
            // end.
            while (p <= len && !(Selector[p - 1] == c && Selector[p - 2] != u'\\'))
                ++p;
            ++p;
        } else {
            out += (c == u',' || c == u'>' || c == u'+' || c == u'~') ? QChar(u' ') : c;
            ++p;
        }
    }
    return out;
}

void ExtractCSSItemsFromSelectors(const TStyleSelectors &Rules, const QString &FileName, TCSSItems &Items,
                                  bool IncludeCustomProperties)
{
    // Callers append the items of many files to one list: grow it
    // geometrically, never to an exact size per call (that copies the whole
    // list every time).
    const qsizetype Need = Items.size() + Rules.size() * (IncludeCustomProperties ? 6 : 3);
    if (Need > Items.capacity())
        Items.reserve(std::max(Need, Items.capacity() * 2));
    for (const TStyleSelector &rule : Rules) {
        const QString name = CleanSelectorForItems(rule.Name);
        const int len = int(name.size());
        for (int p = 1; p <= len; ++p) {
            const QChar c = name[p - 1];
            if (c != u'.' && c != u'#')
                continue;
            // The context is the CssName run just before the first '.' or '#', such as "div" in
            // "div.a"; "*" counts as none.
            int back = p - 1;
            QString context = ScanCharsInSetBack(name, CharSets::CssName, back);
            if (context == QLatin1String("*"))
                context.clear();
            // A chain is read whole, each name with the same context: "div.a#b" gives class a and
            // id b, both in "div", at the rule's Start.
            while (p <= len && (name[p - 1] == u'.' || name[p - 1] == u'#')) {
                const bool isClass = name[p - 1] == u'.';
                ++p;
                const QString item = ScanCharsInSet(name, CharSets::CssName, p);
                if (!item.isEmpty())
                    Items.append({isClass ? TCSSItemType::citCSSClass : TCSSItemType::citCSSId, context, item, FileName,
                                  rule.Start});
            }
            // p is left on the character that ended the chain; stepping back lets the loop's ++p
            // land on it.
            --p;
        }
        if (IncludeCustomProperties) {
            // Definitions and references alike become items, each at its VarStart.
            for (const TCSSVariable &v : rule.Variables)
                Items.append({TCSSItemType::citCssVar, QString(), v.VarName, FileName, v.VarStart});
        }
    }
}

void ExtractCSSItems(const QString &FileName, TCSSItems &Items, bool IncludeCustomProperties)
{
    // Items are only appended to; an empty path or unreadable file adds nothing.
    if (FileName.isEmpty())
        return;
    const QString text = ReadDocumentFile(FileName);
    if (text.isEmpty())
        return;
    TStyleSelectors rules;
    ParseStyleSelectors(text, true, rules);
    ExtractCSSItemsFromSelectors(rules, FileName, Items, IncludeCustomProperties);
}

// Takes the first "@import " (lower case, one space) from Offset and reports the statement's span
// and address; all outputs stay empty when there is none or, with InsideStyleBlock, when no
// "<style" precedes it or no "</style>" follows it.
void FindImportRule(const QString &Text, int &Start, int &Length, QString &Url, int Offset, bool InsideStyleBlock)
{
    Start = 0;
    Length = 0;
    Url.clear();
    const qsizetype at = Text.indexOf(QLatin1String("@import "), std::max(Offset, 1) - 1);
    if (at < 0)
        return;
    if (InsideStyleBlock) {
        const qsizetype open = Text.lastIndexOf(QLatin1String("<style"), at);
        const qsizetype close = Text.indexOf(QLatin1String("</style>"), at);
        if (open < 0 || close < 0)
            return;
    }
    const int len = int(Text.size());
    // at is 0-based, so at + 1 is the "@"; p lands just after "@import", then past spaces and
    // tabs.
    int p = int(at) + 1 + 7;
    while (p <= len && (Text[p - 1] == u' ' || Text[p - 1] == u'\t'))
        ++p;
    // The statement's end: the next line feed, carriage return or ";".
    static const TCharSet enders("\n\r;");
    int end = p;
    ScanUntilCharInSet(Text, enders, end);
    const QChar c = CharAt(Text, p);
    // A quoted address runs to the next equal quote, even past the statement's end: for "@import
    // 'a.css';" Url is "a.css".
    if (c == u'"' || c == u'\'') {
        const qsizetype close = Text.indexOf(c, p);
        Url = Text.mid(p, (close < 0 ? len : int(close)) - p);
    } else {
        // "url(" is found in any letter case and counts only before the statement's end; leading
        // quotes are skipped and the address stops at a quote or ")".
        const qsizetype u = Text.indexOf(QLatin1String("url("), p - 1, Qt::CaseInsensitive);
        if (u >= 0 && u < end) {
            int q = int(u) + 5;
            while (q <= len && (Text[q - 1] == u'"' || Text[q - 1] == u'\''))
                ++q;
            static const TCharSet urlEnd("\"')");
            Url = ScanUntilCharInSet(Text, urlEnd, q);
        }
    }
    Start = int(at) + 1;
    // Length runs from the "@" through the ender: with the ';' of "@import 'a.css';" at 16, Length
    // is 16.
    Length = std::min(end, len) - Start + 1;
}

bool FindStylesheetReference(const QString &Html, const QString &DocumentPath, const QString &StylesheetPath,
                             int &Length, int &Start)
{
    Length = 0;
    Start = 0;
    // Tags are found in a lower-cased copy, so "LINK" matches too.
    const QString lower = LowerCopy(Html);
    const QString target = NormalizeLocalPath(StylesheetPath);
    bool found = false;
    TMarkupTag tag;
    int p = 1;
    while (FindNextTag(lower, p, QStringLiteral("link"), false, tag)) {
        QStringList params;
        TTagData data;
        data.TagStart = tag.Position;
        data.Params = &params;
        // Attribute values are read from the page as written.
        ParseTagParams(Html, data);
        // rel must equal "stylesheet" apart from letter case, so a rel listing several words does
        // not match.
        if (GetTagParamValue(data, QStringLiteral("rel")).compare(QLatin1String("stylesheet"), Qt::CaseInsensitive) == 0) {
            const QString href = GetTagParamValue(data, QStringLiteral("href"));
            // The loop goes on after a match, so the last matching link is reported.
            if (!href.isEmpty() && ResolveLinkPath(DocumentPath, href) == target) {
                Start = tag.Position;
                Length = tag.Length;
                found = true;
            }
        }
        if (tag.Length == 0)
            break; // the tag runs to the end of the text
        p = tag.Position + tag.Length;
    }
    if (found)
        return true;
    int start = 0, length = 0;
    QString url;
    // Only the page's first @import is tried, and only when no link matched.
    FindImportRule(Html, start, length, url, 1, true);
    if (start > 0 && !url.isEmpty() && ResolveLinkPath(DocumentPath, url) == target) {
        Start = start;
        Length = length;
        return true;
    }
    return false;
}
