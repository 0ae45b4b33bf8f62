// The hosted-library list as data: headings per snippet, the reader's
// answer, the script-safe JSON and the snippet a click gives.
#include "jslibraries.h"

#include <gtest/gtest.h>

namespace {
// Gives a std::string so that gtest prints both sides readably when an expectation fails.
std::string LibStd(const QString &S) { return S.toStdString(); }
} // namespace

// One heading per snippet. A group with several snippets gets titles of the form "name (label)",
// with the label's trailing colon and whitespace trimmed. For example, "3.x snippet: \t\n" becomes
// "jQuery (3.x snippet)". A group with a single snippet is titled by its name alone.
TEST(JsLibraries, OneHeadingPerSnippet)
{
    // Two groups holding three snippets in all, so three headings are expected. The headings keep
    // the groups' order and each carries its snippet's code.
    const QList<TJsLibraryGroup> groups = {
        {QStringLiteral("jQuery"),
         {{QStringLiteral("3.x snippet: \t\n"), QStringLiteral("<script src=\"3\"></script>")},
          {QStringLiteral("2.x snippet:"), QStringLiteral("<script src=\"2\"></script>")}}},
        {QStringLiteral("D3.js"), {{QStringLiteral("snippet:"), QStringLiteral("<script src=\"d3\"></script>")}}},
    };
    const QList<TJsLibraryHeading> h = JsLibraryHeadings(groups);
    ASSERT_EQ(h.size(), 3);
    EXPECT_EQ(LibStd(h[0].Title), "jQuery (3.x snippet)");
    EXPECT_EQ(LibStd(h[1].Title), "jQuery (2.x snippet)");
    EXPECT_EQ(LibStd(h[1].Code), "<script src=\"2\"></script>");
    EXPECT_EQ(LibStd(h[2].Title), "D3.js");
    // The built-in list has headings too, each with a script or link tag.
    const QList<TJsLibraryHeading> builtIn = JsLibraryHeadings(BuiltInJsLibraries());
    // The loop requires every built-in snippet to load a script over https. Each failing title is
    // streamed so that the broken entry can be found.
    EXPECT_GE(builtIn.size(), 10);
    for (const TJsLibraryHeading &b : builtIn)
        EXPECT_TRUE(b.Code.contains(QStringLiteral("<script src=\"https://"))) << LibStd(b.Title);
}

// Text that is empty, is not JSON or holds an object where an array is expected yields no groups
// rather than an error.
TEST(JsLibraries, ReaderAnswers)
{
    const struct
    {
        const char *Json;
        int Groups;
    } cases[] = {
        {"", 0},
        {"not json", 0},
        {"{\"name\":\"x\"}", 0},
        {"[{\"name\":\"A\",\"items\":[{\"label\":\"snippet:\",\"code\":\"<script></script>\"}]}]", 1},
        // Groups without a name or a snippet are dropped.
        {"[{\"name\":\"\",\"items\":[{\"code\":\"x\"}]},{\"name\":\"B\",\"items\":[]},"
         "{\"name\":\"C\",\"items\":[{\"label\":\"a\",\"code\":\"  \"}]}]",
         0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JsLibraryGroupsFromJson(c.Json).size(), c.Groups) << c.Json;
}

// The output must hold no "</", so that it cannot close the script element it is placed in. It
// must hold no raw U+2028, which older JavaScript treats as a line break inside a string. Quote
// and backslash still appear escaped as \" and \\.
TEST(JsLibraries, HeadingsJsonCannotEndTheScript)
{
    const QString json = JsLibraryHeadingsJson(
        {{QStringLiteral("x</script><script>alert(1)"), QStringLiteral("a\u2028b\"c\\")}});
    EXPECT_FALSE(json.contains(QStringLiteral("</"))) << LibStd(json);
    EXPECT_FALSE(json.contains(QChar(0x2028)));
    EXPECT_TRUE(json.contains(QStringLiteral("\\\"c\\\\"))) << LibStd(json);
}

// Only a line that starts with the case-sensitive prefix gives a snippet. Line breaks in the
// snippet become CR LF and the next line's leading spaces are dropped, so "<link>\n  <script>"
// becomes "<link>\r\n<script>". A lower-case prefix, a prefix later in the line or nothing after
// it gives an empty snippet.
TEST(JsLibraries, SnippetFromTheConsoleLine)
{
    const struct
    {
        const char *Line;
        const char *Snippet;
    } cases[] = {
        {"JS_LIB_SELECT:<script src=\"a\"></script>", "<script src=\"a\"></script>"},
        {"JS_LIB_SELECT:<link>\n  <script>", "<link>\r\n<script>"},
        {"JS_LIB_SELECT:a\r\n b", "a\r\nb"},
        {"JS_LIB_SELECT:", ""},
        {"js_lib_select:x", ""},
        {"other JS_LIB_SELECT:x", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LibStd(JsLibrarySnippetFromConsole(QString::fromUtf8(c.Line))), c.Snippet) << c.Line;
}
