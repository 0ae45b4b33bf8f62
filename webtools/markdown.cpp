#include "markdown.h"

#include "previewpages.h"

#include <QByteArrayView>
#include <QList>

#include <cmark-gfm.h>
#include <cmark-gfm-core-extensions.h>
#include <cstdlib>

namespace {

// "www." in any case.
bool HoldsWww(const QByteArray &Utf8)
{
    for (qsizetype At = Utf8.indexOf('.', 3); At >= 0; At = Utf8.indexOf('.', At + 1)) {
        const char *p = Utf8.constData() + At - 3;
        if ((p[0] | 0x20) == 'w' && (p[1] | 0x20) == 'w' && (p[2] | 0x20) == 'w')
            return true;
    }
    return false;
}

// The GitHub extensions the preview renders (tables, ~~strike~~, bare
// addresses as links and task lists), each only when the text holds a
// character its syntax cannot do without: a table's delimiter row has a
// "|" or, in a single column, a ":"; a bare address has "://", "www." or
// "@"; a task list item "[". The others would only walk the whole tree.
QList<const char *> ExtensionsFor(const QByteArray &Utf8)
{
    QList<const char *> Names;
    if (Utf8.contains('|') || Utf8.contains(':'))
        Names << "table";
    if (Utf8.contains('~'))
        Names << "strikethrough";
    if (Utf8.contains(':') || Utf8.contains('@') || HoldsWww(Utf8))
        Names << "autolink";
    if (Utf8.contains('['))
        Names << "tasklist";
    return Names;
}

// Markdown to HTML (UTF-8) with the extensions; RawHtml keeps the author's
// HTML (the local preview), else it is left out with dangerous link schemes.
QByteArray RenderHtml(const QByteArray &Utf8, bool RawHtml, bool SourcePos)
{
    cmark_gfm_core_extensions_ensure_registered();
    const int Options = CMARK_OPT_DEFAULT | (RawHtml ? CMARK_OPT_UNSAFE : 0) | (SourcePos ? CMARK_OPT_SOURCEPOS : 0);
    cmark_parser *Parser = cmark_parser_new(Options);
    if (!Parser)
        return {};
    for (const char *Name : ExtensionsFor(Utf8))
        if (cmark_syntax_extension *Ext = cmark_find_syntax_extension(Name))
            cmark_parser_attach_syntax_extension(Parser, Ext);
    cmark_parser_feed(Parser, Utf8.constData(), size_t(Utf8.size()));
    cmark_node *Document = cmark_parser_finish(Parser);
    QByteArray Result;
    if (Document) {
        if (char *Html = cmark_render_html(Document, Options, cmark_parser_get_syntax_extensions(Parser))) {
            Result = QByteArray(Html);
            cmark_get_default_mem_allocator()->free(Html);
        }
        cmark_node_free(Document);
    }
    cmark_parser_free(Parser);
    return Result;
}

bool IsAsciiDigit(char C) { return C >= '0' && C <= '9'; }

// The digits from At, at least one; answers the position after them or -1.
qsizetype SkipDigits(const QByteArray &S, qsizetype At)
{
    const qsizetype From = At;
    while (At < S.size() && IsAsciiDigit(S[At]))
        ++At;
    return At > From ? At : -1;
}

// The tags whose start line caret sync uses.
bool KeepsLine(QByteArrayView Tag)
{
    static const char *const Kept[] = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "li"};
    for (const char *K : Kept)
        if (Tag == QByteArrayView(K))
            return true;
    return false;
}

// The renderer writes data-sourcepos="L:C-L:C" right after the name of
// every block's start tag; the page keeps only the start line, and only on
// the blocks caret sync uses. Text has its quotes escaped; an author's raw
// tag carrying that very attribute loses it, nothing else. A start tag here
// is "<" and a name of a-z and 0-9 right before the attribute's space.
QByteArray KeepStartLines(const QByteArray &Html)
{
    static const QByteArray Attr = QByteArrayLiteral(" data-sourcepos=\"");
    QByteArray Out;
    Out.reserve(Html.size());
    qsizetype Last = 0, From = 0;
    while ((From = Html.indexOf(Attr, From)) >= 0) {
        const qsizetype Hit = From;
        From += Attr.size();
        qsizetype NameStart = Hit;
        while (NameStart > Last && ((Html[NameStart - 1] >= 'a' && Html[NameStart - 1] <= 'z') ||
                                    IsAsciiDigit(Html[NameStart - 1])))
            --NameStart;
        if (NameStart == Hit || NameStart - 1 < Last || Html[NameStart - 1] != '<')
            continue;
        // L:C-L:C"
        const qsizetype LineEnd = SkipDigits(Html, From);
        qsizetype At = LineEnd;
        bool Whole = At >= 0 && At < Html.size() && Html[At] == ':';
        if (Whole)
            Whole = (At = SkipDigits(Html, At + 1)) >= 0 && At < Html.size() && Html[At] == '-';
        if (Whole)
            Whole = (At = SkipDigits(Html, At + 1)) >= 0 && At < Html.size() && Html[At] == ':';
        if (Whole)
            Whole = (At = SkipDigits(Html, At + 1)) >= 0 && At < Html.size() && Html[At] == '"';
        if (!Whole)
            continue;
        Out.append(Html.constData() + Last, Hit - Last);
        if (KeepsLine(QByteArrayView(Html.constData() + NameStart, Hit - NameStart))) {
            Out.append(" data-source-line=\"");
            Out.append(Html.constData() + From, LineEnd - From);
            Out.append('"');
        }
        Last = From = At + 1;
    }
    Out.append(Html.constData() + Last, Html.size() - Last);
    return Out;
}

QString Render(const QString &Source, bool LineNumbers, bool RawHtml)
{
    const QByteArray Html = RenderHtml(Source.toUtf8(), RawHtml, LineNumbers);
    return QString::fromUtf8(LineNumbers ? KeepStartLines(Html) : Html);
}

} // namespace

QString TCommonMarkProcessorLineNumbers::process(const QString &Source) const
{
    return Render(Source, FIncludeLineNumbers, true);
}

QString CommonMarkToHtml(const QString &Source)
{
    return Render(Source, false, false);
}

void InstallMarkdownProcessor()
{
    MarkdownToHtmlHook = [](const QString &Markdown) { return TCommonMarkProcessorLineNumbers().process(Markdown); };
}
