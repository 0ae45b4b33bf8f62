/*
 * Builds the HTML pages that preview Markdown and CSS documents, and writes them to generated
 * preview names. For Markdown, YAML front matter is cut off and counted, the rest is converted
 * through MarkdownToHtmlHook (or shown escaped in a pre block), and the result is wrapped in a
 * fixed style sheet colored by MarkdownPageColorsHook. For CSS, an existing page from the location
 * box loses its style sheet reference and gets the editor's CSS before "</head>". Without such a
 * page, a sample page is built from the parsed rules, one anchor per rule and one sample element
 * per selector. Both writers touch only generated names and always write UTF-8.
 */
#include "previewpages.h"

#include "langutil_css.h"
#include "langutil_cssitems.h"
#include "langutil_markup.h"
#include "myunicode.h"
#include "previewfiles.h"
#include "programfolder.h"
#include "textfile.h"
#include "searchutils.h"

#include <QFileInfo>

// Both hooks start empty. MarkdownToHtml and MarkdownPageColors then fall back to escaped text and
// a value-initialized color set.
std::function<QString(const QString &Markdown)> MarkdownToHtmlHook;
std::function<TMarkdownPageColors()> MarkdownPageColorsHook;

// The href of every sample "a" element.
const char *const SampleLinkAddress = "https://example.com/";

QString MarkdownToHtml(const QString &Markdown)
{
    if (MarkdownToHtmlHook)
        return MarkdownToHtmlHook(Markdown);
    // Escaping makes the Markdown show as literal text rather than as markup.
    return QStringLiteral("<pre>") + Markdown.toHtmlEscaped() + QStringLiteral("</pre>");
}

TMarkdownPageColors MarkdownPageColors()
{
    return MarkdownPageColorsHook ? MarkdownPageColorsHook() : TMarkdownPageColors{};
}

QString ColorToHtmlHex(uint32_t Rgb)
{
    // Only the low 24 bits count: 0x336699 gives "#336699".
    return QString::asprintf("#%.2x%.2x%.2x", (Rgb >> 16) & 0xff, (Rgb >> 8) & 0xff, Rgb & 0xff);
}

namespace {

bool IsBreak(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// The selector of a rule without the at-rule the parser appends to its name.
QString RuleSelectorText(const TStyleSelector &Rule)
{
    // With a media condition the name ends in "(@...)": "p (@media print)" gives "p". Without
    // Media the name is kept as it is.
    QString Name = Rule.Name;
    if (!Rule.Media.isEmpty() && Name.endsWith(QLatin1Char(')'))) {
        const qsizetype At = Name.lastIndexOf(QLatin1String("(@"));
        if (At >= 0)
            Name = Name.left(At).trimmed();
    }
    return Name;
}

// The selectors of a group, split at the commas outside brackets, quotes
// and parentheses.
QStringList SplitSelectorGroup(const QString &Text)
{
    // "a, b[x=\",\"], :is(c, d)" gives "a", "b[x=\",\"]" and ":is(c, d)". A stray ")" at depth 0
    // is ignored, and empty pieces, as in "a,,b", are dropped.
    QStringList Result;
    int Depth = 0;
    QChar Quote;
    qsizetype Start = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (!Quote.isNull()) {
            if (c == Quote)
                Quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            Quote = c;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            ++Depth;
        } else if ((c == QLatin1Char(')') || c == QLatin1Char(']')) && Depth > 0) {
            --Depth;
        } else if (c == QLatin1Char(',') && Depth == 0) {
            Result << Text.mid(Start, i - Start).trimmed();
            Start = i + 1;
        }
    }
    Result << Text.mid(Start).trimmed();
    Result.removeAll(QString());
    return Result;
}

QString RgbTriple(uint32_t Rgb)
{
    // The colour's bytes as decimals for rgba(): 0x336699 gives "51,102,153".
    return QString::asprintf("%d,%d,%d", int((Rgb >> 16) & 0xff), int((Rgb >> 8) & 0xff), int(Rgb & 0xff));
}

} // namespace

void StripYamlFrontMatter(const QString &Text, int &Lines, QString &Rest)
{
    Rest = Text;
    Lines = 0;
    // Front matter must open with "---" and a line break at the very start. Otherwise Rest is the
    // whole text and Lines is 0.
    if (Text.size() < 4 || !Text.startsWith(QLatin1String("---")) || !IsBreak(Text[3]))
        return;
    const int n = Text.size();
    int i = 3;
    while (i < n && IsBreak(Text[i]))
        ++i;
    // Looks for a line that starts with "---" or "..." and ends with a break or at the end of the
    // text. The character before i must be a break, so the marker starts a line, and i + 2 < n
    // keeps all three marker characters inside the text.
    for (; i + 2 < n; ++i) {
        if (!IsBreak(Text[i - 1]))
            continue;
        const QStringView Head = QStringView(Text).mid(i, 3);
        if (Head != QLatin1String("---") && Head != QLatin1String("..."))
            continue;
        if (i + 3 < n && !IsBreak(Text[i + 3]))
            continue;
        int End = i + 3;
        while (End < n && IsBreak(Text[End]))
            ++End;
        // Lines counts the LFs of everything consumed, including the blank lines after the closing
        // marker. "---\ntitle: x\n---\n\nBody" gives 4 and "Body". Without a closing marker
        // nothing is stripped.
        Lines = int(QStringView(Text).left(End).count(QLatin1Char('\n')));
        Rest = Text.mid(End);
        return;
    }
}

// FrontMatterLines is an out value, so the writer can store it in
// Doc.MarkdownYAMLFrontMatterLines.
QString BuildMarkdownPreviewPage(const QString &Text, const TMarkdownPageColors &Colors, int &FrontMatterLines)
{
    QString Rest;
    StripYamlFrontMatter(Text, FrontMatterLines, Rest);
    const QString Body = MarkdownToHtml(Rest);
    const QString BG = ColorToHtmlHex(Colors.Background);
    const QString FG = ColorToHtmlHex(Colors.Foreground);
    // The text colour as a triple feeds the rgba() tints below, so borders and shaded backgrounds
    // follow the theme's foreground.
    const QString RGB = RgbTriple(Colors.Foreground);
    // Only the Dark flag chooses between the two fixed link colours.
    const QString LINK = Colors.Dark ? QStringLiteral("#4db8ff") : QStringLiteral("#0366d6");
    const QString HL = ColorToHtmlHex(Colors.Highlight);
    const QStringList Pieces = {
        QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>Markdown Preview</title>\r\n"
                       "<style>\r\nbody { font-family: -apple-system, BlinkMacSystemFont, \"Segoe UI\", Helvetica, Arial, "
                       "sans-serif; font-size: 16px; line-height: 1.6; padding: 20px; max-width: 900px; margin: 0 auto; "
                       "background-color: ") + BG + QStringLiteral("; color: ") + FG + QStringLiteral("; }"),
        QStringLiteral("h1, h2, h3, h4, h5, h6 { margin-top: 24px; margin-bottom: 16px; font-weight: 600; }"),
        QStringLiteral("h1 { font-size: 2em; border-bottom: 1px solid rgba(") + RGB +
            QStringLiteral(", 0.2); padding-bottom: .3em; }"),
        QStringLiteral("h2 { font-size: 1.5em; border-bottom: 1px solid rgba(") + RGB +
            QStringLiteral(", 0.2); padding-bottom: .3em; }"),
        QStringLiteral("h3 { font-size: 1.25em; }"),
        QStringLiteral("code { background-color: rgba(") + RGB +
            QStringLiteral(", 0.07); padding: 0.2em 0.4em; border-radius: 3px; "
                           "font-family: Consolas, \"Courier New\", monospace; font-size: 85%; }"),
        QStringLiteral("pre { background-color: rgba(") + RGB +
            QStringLiteral(", 0.05); padding: 16px; overflow: auto; border-radius: 3px; }"),
        QStringLiteral("pre code { background-color: transparent; padding: 0; }"),
        QStringLiteral("blockquote { padding: 0 1em; color: rgba(") + RGB + QStringLiteral(", 0.7); ") +
            QStringLiteral("border-left: 0.25em solid rgba(") + RGB + QStringLiteral(", 0.3); margin: 0; }"),
        QStringLiteral("table { border-collapse: collapse; width: 100%; }"),
        QStringLiteral("table, th, td { border: 1px solid rgba(") + RGB + QStringLiteral(", 0.2); }"),
        QStringLiteral("th, td { padding: 6px 13px; }"),
        QStringLiteral("th { background-color: rgba(") + RGB + QStringLiteral(", 0.05); font-weight: 600; }"),
        QStringLiteral("tr:nth-child(even) { background-color: rgba(") + RGB + QStringLiteral(", 0.03); }"),
        QStringLiteral("ul, ol { padding-left: 2em; }"),
        QStringLiteral("a { color: ") + LINK + QStringLiteral("; text-decoration: none; }"),
        QStringLiteral("a:hover { text-decoration: underline; }"),
        QStringLiteral("img { max-width: 100%; }"),
        QStringLiteral("hr { height: 0.25em; padding: 0; margin: 24px 0; background-color: rgba(") + RGB +
            QStringLiteral(", 0.2); border: 0; }"),
        QStringLiteral(".qf-markdown-highlight { background-color: ") + HL +
            QStringLiteral(" !important; transition: background-color 0.3s ease; }"),
        QStringLiteral("</style>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body class=\"qf-markdown-preview\">"),
        Body,
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    return Pieces.join(QStringLiteral("\r\n"));
}

void WriteMarkdownPreviewPage(TPreviewDocument &Doc)
{
    // Written only to a generated name: never over the document itself or to an address, and not
    // without a text function.
    if (Doc.PName.isEmpty() || Doc.PName == Doc.FName || Doc.PName.startsWith(QLatin1String("http")) ||
        !IsGeneratedPreviewName(Doc.PName) || !Doc.Text)
        return;
    const QString Page = BuildMarkdownPreviewPage(Doc.Text(), MarkdownPageColors(), Doc.MarkdownYAMLFrontMatterLines);
    // Always UTF-8, matching the page's meta charset.
    WriteTextFile(Page, Doc.PName, TEncoding::UTF8());
}

QString SamplePictureUrl()
{
    return QStringLiteral("file://") + ProgramDataFolder() + QStringLiteral("/resources/preview.png");
}

QString BuildSelectorSampleMarkup(const QString &Selector, const QList<TCSSSelectorPart> &Parts, int Depth)
{
    // An out-of-range Depth gives "", which also ends the recursion past the last part.
    if (Depth < 0 || Depth >= Parts.size())
        return {};
    const TCSSSelectorPart &Part = Parts[Depth];
    // Inline "position: static" outranks the sheet's rules that are not !important, so positioned
    // selectors still show their sample where it is built.
    QString Attributes = QStringLiteral(" style=\"position: static;\"");
    if (!Part.ClassNames.isEmpty())
        Attributes += QStringLiteral(" class=\"") + Part.ClassNames.join(QLatin1Char(' ')).toHtmlEscaped() +
                      QLatin1Char('"');
    if (!Part.ID.isEmpty())
        Attributes += QStringLiteral(" id=\"") + Part.ID.toHtmlEscaped() + QLatin1Char('"');

    QString Inner, After;
    // ">" or no relation nests the next part inside this one, while "+" and "~" put it after as a
    // sibling. Any other relation drops the remaining parts.
    if (Part.Relation == QLatin1String(">") || Part.Relation.isEmpty())
        Inner = BuildSelectorSampleMarkup(Selector, Parts, Depth + 1);
    else if (Part.Relation == QLatin1String("+") || Part.Relation == QLatin1String("~"))
        After = BuildSelectorSampleMarkup(Selector, Parts, Depth + 1);

    QString Name = Part.TagName.toLower();
    QString Result;
    // A part that wraps others needs an element; a part without a tag name becomes a div.
    if (!Inner.isEmpty() || !After.isEmpty()) {
        if (Name.isEmpty())
            Name = QStringLiteral("div");
        Result = QLatin1Char('<') + Name + Attributes + QLatin1Char('>') + Inner + QStringLiteral("</") + Name +
                 QLatin1Char('>') + After;
    } else {
        // The innermost part shows the whole selector, escaped, as its label. Each tag gets the
        // parents it needs to be valid, such as a table around td.
        const QString Label = Selector.toHtmlEscaped();
        // body, html and applet produce no markup at all.
        if (Name == QLatin1String("body") || Name == QLatin1String("html") || Name == QLatin1String("applet"))
            Result.clear();
        else if (Name == QLatin1String("img"))
            Result = QStringLiteral("<img src=\"") + SamplePictureUrl().toHtmlEscaped() + QLatin1Char('"') + Attributes +
                     QStringLiteral("> ") + Label;
        else if (Name == QLatin1String("input"))
            Result = QStringLiteral("<input value=\"") + Label + QLatin1Char('"') + Attributes + QLatin1Char('>');
        else if (Name == QLatin1String("select"))
            Result = QStringLiteral("<select") + Attributes + QStringLiteral("><option>") + Label +
                     QStringLiteral("</option></select>");
        else if (Name == QLatin1String("option"))
            Result = QStringLiteral("<select><option") + Attributes + QLatin1Char('>') + Label +
                     QStringLiteral("</option></select>");
        else if (Name == QLatin1String("textarea"))
            Result = QStringLiteral("<textarea") + Attributes + QLatin1Char('>') + Label + QStringLiteral("</textarea>");
        else if (Name == QLatin1String("table"))
            Result = QStringLiteral("<table") + Attributes + QStringLiteral("><tr><td>") + Label +
                     QStringLiteral("</td></tr></table>");
        else if (Name == QLatin1String("tr"))
            Result = QStringLiteral("<table><tr") + Attributes + QStringLiteral("><td>") + Label +
                     QStringLiteral("</td></tr></table>");
        else if (Name == QLatin1String("td"))
            Result = QStringLiteral("<table><tr><td") + Attributes + QLatin1Char('>') + Label +
                     QStringLiteral("</td></tr></table>");
        else if (Name == QLatin1String("th"))
            Result = QStringLiteral("<table><tr><th") + Attributes + QLatin1Char('>') + Label +
                     QStringLiteral("</th></tr></table>");
        else if (Name == QLatin1String("ul"))
            Result = QStringLiteral("<ul") + Attributes + QStringLiteral("><li>") + Label + QStringLiteral("</li></ul>");
        else if (Name == QLatin1String("ol"))
            Result = QStringLiteral("<ol") + Attributes + QStringLiteral("><li>") + Label + QStringLiteral("</li></ol>");
        else if (Name == QLatin1String("li"))
            Result = QStringLiteral("<ul><li") + Attributes + QLatin1Char('>') + Label + QStringLiteral("</li></ul>");
        else if (Name == QLatin1String("a"))
            Result = QStringLiteral("<a href=\"") + QLatin1String(SampleLinkAddress) +
                     QStringLiteral("\" target=\"_blank\"") + Attributes + QLatin1Char('>') + Label +
                     QStringLiteral("</a>");
        else if (Name == QLatin1String("hr"))
            Result = QStringLiteral("<hr") + Attributes + QLatin1Char('>');
        else if (Name.isEmpty() || Name == QLatin1String("*"))
            Result = QStringLiteral("<div") + Attributes + QLatin1Char('>') + Label + QStringLiteral("</div>\r\n");
        else
            Result = QLatin1Char('<') + Name + Attributes + QLatin1Char('>') + Label + QStringLiteral("</") + Name +
                     QLatin1Char('>');
    }
    // Only the outermost call adds the clearing break, so floated samples of different selectors
    // do not overlap.
    if (Depth == 0)
        Result += QStringLiteral("<br style=\"clear: both\">\r\n");
    return Result;
}

QString BuildCssPreviewPage(const QString &Css, const QString &LocationFile, const QString &DocumentFile)
{
    QString Page;
    // A location file that cannot be read, or reads empty, falls through to the sample page below.
    if (!LocationFile.isEmpty() && QFileInfo(LocationFile).isFile()) {
        Page = ReadDocumentFile(LocationFile);
        int Length = 0, Start = 0;
        // Start and Tag.Position are 1-based, as the "- 1" shows. The style sheet reference that
        // was found is cut out, so the page gets the editor's CSS rather than that reference.
        if (!Page.isEmpty() && FindStylesheetReference(Page, LocationFile, DocumentFile, Length, Start) && Length > 0)
            Page.remove(Start - 1, Length);
        TMarkupTag Tag;
        // LowerKeepingPositions lowers the text without moving offsets, so "</HEAD>" is found and
        // the position still fits Page. A page without "</head>" keeps no editor CSS.
        if (!Page.isEmpty() && FindNextTag(LowerKeepingPositions(Page), 1, QStringLiteral("/head"), false, Tag))
            Page.insert(Tag.Position - 1,
                        QStringLiteral("<style type=\"text/css\"><!--\r\n") + Css + QStringLiteral("\r\n--></style>"));
    }
    if (Page.isEmpty()) {
        TStyleSelectors Rules;
        ParseStyleSelectors(Css, false, Rules);
        QString Samples;
        for (int i = 0; i < Rules.size(); ++i) {
            // One anchor per rule (the rule preview jumps to "#i"); a group
            // of selectors shows one sample per selector.
            Samples += QStringLiteral("<a name=\"") + QString::number(i) + QStringLiteral("\"></a>");
            for (const QString &Selector : SplitSelectorGroup(RuleSelectorText(Rules[i]))) {
                TCSSSelectorParts Parts;
                ParseSelectorParts(Selector, Parts);
                Samples += BuildSelectorSampleMarkup(Selector, Parts, 0);
            }
        }
        // The CSS sits inside an HTML comment within the style element.
        Page = QStringLiteral("<!DOCTYPE html><html><head><title>Preview</title>\r\n<style type=\"text/css\"><!--\r\n") +
               Css + QStringLiteral("\r\n--></style>") + QStringLiteral("\r\n</head>\r\n<body>\r\n") + Samples +
               QStringLiteral("\r\n</body></html>");
    }
    return Page;
}

void WriteCssPreviewPage(TPreviewDocument &Doc)
{
    // Written only to a generated name, and only when there is a text function.
    if (Doc.PName.isEmpty() || !IsGeneratedPreviewName(Doc.PName) || !Doc.Text)
        return;
    // The location-box text picks the page to restyle; FName is passed so the reference to the
    // document can be found.
    const QString Page = BuildCssPreviewPage(Doc.Text(), Doc.FileLocation, Doc.FName);
    WriteTextFile(Page, Doc.PName, TEncoding::UTF8());
}
