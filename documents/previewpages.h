#pragma once
// Pages generated for documents a browser cannot show as they are:
// Markdown rendered in a page styled after the editor's Markdown colours,
// its blocks carrying "data-source-line" (1-based line of the text after
// the front matter) for caret synchronisation; CSS either inlined into a
// page the user chose (its link to the sheet removed) or shown on a page of
// sample elements, one per selector.
//
// Both pages are written as UTF-8 with a byte-order mark (the mark takes
// precedence over a page's own charset declaration), so no character of the
// editor's text is lost; only generated names are written.
#include <QString>

#include <cstdint>
#include <functional>

struct TPreviewDocument;
struct TCSSSelectorPart;
template <typename T> class QList;

// Converts Markdown to HTML whose paragraphs, headings, block quotes and list
// items carry data-source-line="N" (1-based source line); raw HTML is
// omitted. Installed by the web tools. Default: the text escaped inside
// "<pre>" (no processor available).
extern std::function<QString(const QString &Markdown)> MarkdownToHtmlHook;
QString MarkdownToHtml(const QString &Markdown);

// Colours of the Markdown page (0xRRGGBB) and the theme.
struct TMarkdownPageColors
{
    uint32_t Background = 0xffffff; // the Markdown parser's default background
    uint32_t Foreground = 0x000000; // font colour of its first style
    uint32_t Highlight = 0xe8f2fe;  // the editor's current-line colour
    bool Dark = false;
};
// The colours of the page. Installed by the program from the shared parsers
// and editor settings. Default: TMarkdownPageColors{}.
extern std::function<TMarkdownPageColors()> MarkdownPageColorsHook;
TMarkdownPageColors MarkdownPageColors();

// "#rrggbb" in lower case.
QString ColorToHtmlHex(uint32_t Rgb);

// Splits YAML front matter ("---" line ... "---" or "..." line) off Text.
// Lines: line feeds removed with it (0 when none).
void StripYamlFrontMatter(const QString &Text, int &Lines, QString &Rest);

// The whole Markdown page for Text (front matter removed; its line count in
// FrontMatterLines).
QString BuildMarkdownPreviewPage(const QString &Text, const TMarkdownPageColors &Colors, int &FrontMatterLines);
// Writes it to Doc.PName (not when that is the document itself, an address
// or a name not generated); errors are swallowed.
void WriteMarkdownPreviewPage(TPreviewDocument &Doc);

// The sample markup of one selector from part Depth on.
QString BuildSelectorSampleMarkup(const QString &Selector, const QList<TCSSSelectorPart> &Parts, int Depth);
// The CSS page: LocationFile (an existing HTML page, or empty) with the
// sheet DocumentFile's reference removed and Css inlined before "</head>";
// else the sample page.
QString BuildCssPreviewPage(const QString &Css, const QString &LocationFile, const QString &DocumentFile);
// Writes it to Doc.PName when that is a generated name.
void WriteCssPreviewPage(TPreviewDocument &Doc);

// The address of the sample links and the sample picture.
extern const char *const SampleLinkAddress;
QString SamplePictureUrl();
