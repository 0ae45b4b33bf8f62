#include "markdown.h"

#include "previewpages.h"

#include <QRegularExpression>

#include <cmark-gfm.h>
#include <cmark-gfm-core-extensions.h>
#include <cstdlib>

namespace {

// The GitHub extensions the preview renders: tables, ~~strike~~, bare
// addresses as links and task lists.
const char *const Extensions[] = {"table", "strikethrough", "autolink", "tasklist"};

// Markdown to HTML with the extensions; RawHtml keeps the author's HTML
// (the local preview), else it is left out with dangerous link schemes.
QString RenderHtml(const QByteArray &Utf8, bool RawHtml, bool SourcePos)
{
    cmark_gfm_core_extensions_ensure_registered();
    const int Options = CMARK_OPT_DEFAULT | (RawHtml ? CMARK_OPT_UNSAFE : 0) | (SourcePos ? CMARK_OPT_SOURCEPOS : 0);
    cmark_parser *Parser = cmark_parser_new(Options);
    if (!Parser)
        return {};
    for (const char *Name : Extensions)
        if (cmark_syntax_extension *Ext = cmark_find_syntax_extension(Name))
            cmark_parser_attach_syntax_extension(Parser, Ext);
    cmark_parser_feed(Parser, Utf8.constData(), size_t(Utf8.size()));
    cmark_node *Document = cmark_parser_finish(Parser);
    QString Result;
    if (Document) {
        if (char *Html = cmark_render_html(Document, Options, cmark_parser_get_syntax_extensions(Parser))) {
            Result = QString::fromUtf8(Html);
            cmark_get_default_mem_allocator()->free(Html);
        }
        cmark_node_free(Document);
    }
    cmark_parser_free(Parser);
    return Result;
}

QString Render(const QString &Source, bool LineNumbers, bool RawHtml)
{
    const QString Result = RenderHtml(Source.toUtf8(), RawHtml, LineNumbers);
    if (!LineNumbers)
        return Result;
    // The renderer writes data-sourcepos="L:C-L:C" right after the name of
    // every block's start tag; the page keeps only the start line, and only
    // on the blocks caret sync uses. Text has its quotes escaped; an author's
    // raw tag carrying that very attribute loses it, nothing else.
    static const QRegularExpression Pos(QStringLiteral("<([a-z0-9]+) data-sourcepos=\"([0-9]+):[0-9]+-[0-9]+:[0-9]+\""));
    static const QRegularExpression Kept(QStringLiteral("^(p|h[1-6]|blockquote|li)$"));
    QString Out;
    Out.reserve(Result.size());
    qsizetype Last = 0;
    auto It = Pos.globalMatch(Result);
    while (It.hasNext()) {
        const QRegularExpressionMatch M = It.next();
        Out += QStringView(Result).mid(Last, M.capturedStart() - Last);
        const QString Tag = M.captured(1);
        Out += QLatin1Char('<') + Tag;
        if (Kept.match(Tag).hasMatch())
            Out += QStringLiteral(" data-source-line=\"") + M.captured(2) + QLatin1Char('"');
        Last = M.capturedEnd();
    }
    Out += QStringView(Result).mid(Last);
    return Out;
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
