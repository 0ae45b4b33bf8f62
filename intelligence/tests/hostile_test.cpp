// Hostile input: a megabyte of unclosed constructs never crashes or hangs
// any of the code models (each runs in linear time over such text).
#include "langutil_cssitems.h"
#include "langutil_declarations.h"
#include "langutil_markup.h"
#include "langutil_pagestyles.h"
#include "langutil_prefixes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Appends whole pieces until the text holds at least Bytes characters; the default, 1 << 20, is
// 1,048,576. The result can exceed Bytes by less than one piece. Reserving first avoids repeated
// reallocation as it grows.
QString Repeat(const char *Piece, qsizetype Bytes = 1 << 20)
{
    const QString p = QString::fromLatin1(Piece);
    QString r;
    r.reserve(Bytes + p.size());
    while (r.size() < Bytes)
        r += p;
    return r;
}

} // namespace

TEST(HostileInput, MegabytesOfUnclosedConstructs)
{
    const QString rules = QStringLiteral(TEST_DATA_DIR "/prefix-rules.ini");
    // Each piece opens a construct that is never closed, or is a stray closer or bare separator,
    // repeated to a megabyte.
    const char *pieces[] = {"<", "/*", "'", "\"", "{", "}", "<!--", "<?", "<a title='", "a{b:url(", "@media x{",
                            "color:", "<style>", "[", "(", "-webkit-border-radius:1px;", "<div>", "</div>", ">", "--",
                            "a[//", "<link href='", "@import url("};
    // Most calls have no expectation: a piece passes if every call returns.
    for (const char *piece : pieces) {
        SCOPED_TRACE(piece);
        const QString text = Repeat(piece);
        // The leading "<div>" gives the closing-tag and block searches an opening tag. Position 6
        // is the first character after its five characters.
        const QString withTag = QStringLiteral("<div>") + text;
        const int len = int(text.size());
        TMarkupTag tag;
        FindNextTag(text, 1, QString(), false, tag);
        FindNextTag(text, 1, QStringLiteral("x"), true, tag);
        FindPrevTag(text, len, QString(), tag);
        FindMatchingClosingTag(withTag, 6, QStringLiteral("div"), tag);
        FindMatchingOpeningTag(text, len, QStringLiteral("div"), tag);
        TMarkupBlock block;
        GetNextMarkupBlock(withTag, 1, QStringLiteral("div"), block);
        // Searches from the middle of the text, so both directions meet a long run of the piece.
        GetEnclosingMarkupBlock(text, len / 2, QStringLiteral("div"), block);
        FindEnclosingTagStartQuoted(text, len);
        // A definitions path that does not exist, so the search runs without a definitions file.
        FindUnclosedOpeningTag(text, len, tag, QStringLiteral("/nonexistent/defs.ini"));
        int start = 0, length = 0;
        FindStylesheetReference(text, QStringLiteral("/tmp/x.html"), QStringLiteral("/tmp/x.css"), length, start);
        TTagData data;
        data.TagStart = 1;
        ParseTagParams(text, data);
        TStyleSelectors selectors;
        ParseStyleSelectors(text, true, selectors);
        GetDocumentStyleSelectors(text, false, selectors);
        TCSSItems items;
        ExtractCSSItemsFromSelectors(selectors, QString(), items, true);
        TStyleData style;
        style.StyleStart = 1;
        ParseStyleData(text, style, len / 2);
        QStringList parts;
        SplitCssValueBySpaces(text, parts);
        SplitCssValueByCommas(text, parts);
        CollectStyleColors(text, parts);
        GetColorValueAt(text, len / 2);
        const QString prefixed = PrefixizeCSS(text, rules);
        // Prefixing must keep at least half the text's length, so the output is not collapsed or
        // emptied.
        EXPECT_GE(prefixed.size(), text.size() / 2);
        PrefixizeHtmlStyles(text, rules);
        CollectCssVariableItems(text, QString(), items);
    }
}
