#include "markdown.h"

#include "previewpages.h"

#include <QRegularExpression>

#include <cmark.h>
#include <cstdlib>

namespace {

QString Render(const QString &Source, bool LineNumbers)
{
    const QByteArray Utf8 = Source.toUtf8();
    // Raw HTML and dangerous link schemes are left out (the safe default).
    const int Options = CMARK_OPT_DEFAULT | (LineNumbers ? CMARK_OPT_SOURCEPOS : 0);
    char *Html = cmark_markdown_to_html(Utf8.constData(), size_t(Utf8.size()), Options);
    if (!Html)
        return {};
    QString Result = QString::fromUtf8(Html);
    std::free(Html);
    if (!LineNumbers)
        return Result;
    // The renderer writes data-sourcepos="L:C-L:C" on every block; the page
    // keeps only the start line, and only on the blocks caret sync uses. The
    // attribute text cannot occur elsewhere: quotes in text are escaped.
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
    return Render(Source, FIncludeLineNumbers);
}

QString CommonMarkToHtml(const QString &Source)
{
    return Render(Source, false);
}

void InstallMarkdownProcessor()
{
    MarkdownToHtmlHook = [](const QString &Markdown) { return TCommonMarkProcessorLineNumbers().process(Markdown); };
}
