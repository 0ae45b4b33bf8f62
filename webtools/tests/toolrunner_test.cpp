// The tool runner's payloads and options.
#include "toolrunner.h"
#include "textfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ToolPayloads, FormsAndOptions)
{
    const QStringList Lines = {QStringLiteral("a"), QStringLiteral(""), QStringLiteral("c")};
    EXPECT_EQ(LinesPayload(Lines), QStringLiteral("a\n\nc\n"));
    // HeaderPayload puts the document path on the first line and the options text on the second,
    // then the same newline-ended lines that LinesPayload gives.
    EXPECT_EQ(HeaderPayload(QStringLiteral("/s/x.js"), QStringLiteral("{}"), Lines), QStringLiteral("/s/x.js\n{}\na\n\nc\n"));
    QTemporaryDir Dir;
    const QString Opt = Dir.filePath(QStringLiteral("o.json"));
    QFile F(Opt);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    // The file starts with a UTF-8 byte order mark, mixes CRLF and LF breaks, and holds é as two
    // UTF-8 bytes.
    F.write("\xEF\xBB\xBF{\r\n \"maxerr\":  120,\n\"x\": \"\xC3\xA9\"\r\n}");
    F.close();
    // The mark is dropped, é decodes to one character, and each CR and each LF becomes one space:
    // "{\r\n " turns into "{" and three spaces.
    EXPECT_EQ(ToolOptionsText(Opt), QStringLiteral("{   \"maxerr\":  120, \"x\": \"\u00e9\"  }"));
    // A missing options file reads as the empty object "{}" and does not throw.
    EXPECT_EQ(ToolOptionsText(Dir.filePath(QStringLiteral("missing.json"))), QStringLiteral("{}"));
    // Only the value after "maxerr": changes, together with the spaces before it, so "\"maxerr\":
    // 120" becomes "\"maxerr\":50" and the rest stays as it was.
    EXPECT_EQ(OverrideMaxErr(ToolOptionsText(Opt), 50), QStringLiteral("{   \"maxerr\":50, \"x\": \"\u00e9\"  }"));
    // The key must match case exactly; "MAXERR" is left alone.
    EXPECT_EQ(OverrideMaxErr(QStringLiteral("{\"MAXERR\": 3}"), 50), QStringLiteral("{\"MAXERR\": 3}"));
    EXPECT_EQ(ResultsChannel(QStringLiteral("QF_EXEC_CSSO")), QStringLiteral("QF_EXEC_CSSO_RESULTS"));
    // "_RESULTS" goes before a ":" suffix, not after it.
    EXPECT_EQ(ResultsChannel(QStringLiteral("QF_EXEC_CSSCOMB:2")), QStringLiteral("QF_EXEC_CSSCOMB_RESULTS:2"));
}

TEST(ToolPayloads, FilesWithoutAMarkAreUtf8)
{
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("lib.js"));
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("var s = \"\xE2\x80\x94\";");
    F.close();
    // With no byte order mark the bytes decode as UTF-8, so the three bytes of the em dash give
    // one character.
    EXPECT_EQ(ReadToolFile(Path), QStringLiteral("var s = \"\u2014\";"));
    // Unlike ToolOptionsText, a missing tool file throws ETextFileError.
    EXPECT_THROW(ReadToolFile(Dir.filePath(QStringLiteral("none.js"))), ETextFileError);
}

TEST(ToolPayloads, JsxElementsReadAsEmptyStringsInPlace)
{
    struct TCase
    {
        const char *Name;
        QString Source;
        QString Expected;
    };
    const TCase Cases[] = {
        {"a short element", QStringLiteral("x = <a/>;\n"), QStringLiteral("x = ''  ;\n")},
        {"an element over two lines keeps its break",
         QStringLiteral("r(<div>\n  hi</div>);\n"), QStringLiteral("r(''   \n          );\n")},
        {"an inner element is blanked with its parent",
         QStringLiteral("v = <p><b>x</b></p>;\n"), QStringLiteral("v = ''             ;\n")},
        {"two elements", QStringLiteral("a(<i/>, <u/>)\n"), QStringLiteral("a(''  , ''  )\n")},
        {"a comparison is no element", QStringLiteral("if (a < b && c > d) f();\n"),
         QStringLiteral("if (a < b && c > d) f();\n")},
        {"markup inside a string stays", QStringLiteral("s = '<b>x</b>';\n"), QStringLiteral("s = '<b>x</b>';\n")},
    };
    for (const TCase &C : Cases) {
        // An apostrophe in the document name must not open a string.
        const QString Header = QStringLiteral("/home/o'brien/app.jsx\n{\"esversion\":11}\n");
        QString Payload = Header + C.Source;
        // Each element becomes '' followed by spaces up to its own length, and newlines inside it
        // are kept; "<a/>" (4 characters) turns into two quotes and two spaces.
        BlankJsxTags(Payload);
        EXPECT_EQ(Payload.mid(Header.size()).toStdString(), C.Expected.toStdString()) << C.Name;
        // Blanking never changes the payload's length, so positions in tool results still match
        // the source.
        EXPECT_EQ(Payload.size(), Header.size() + C.Source.size()) << C.Name;
    }
    // A payload with only the path and options lines, and no newline after the options, comes back
    // unchanged.
    QString HeaderOnly = QStringLiteral("a.js\n{}");
    BlankJsxTags(HeaderOnly);
    EXPECT_EQ(HeaderOnly, QStringLiteral("a.js\n{}"));
}

// Without an options file of the user's the HTML beautifier takes the
// document's indent over the program's defaults.
TEST(ToolPayloads, HtmlBeautifierIndentFollowsTheDocument)
{
    // Tabs give indent_char "\t" with size 1; a width of 0 becomes 1 and 99 is capped at 16.
    // Defaults that are not a JSON object are ignored, and the output is compact JSON with sorted
    // keys.
    const struct
    {
        const char *Defaults;
        int Width;
        bool Tabs;
        const char *Options;
    } table[] = {
        {"{}", 2, false, R"({"indent_char":" ","indent_size":2,"indent_with_tabs":false})"},
        {"{}", 4, true, R"({"indent_char":"\t","indent_size":1,"indent_with_tabs":true})"},
        // The defaults' other keys stay; their indent gives way.
        {R"({"indent_size": 8, "wrap_line_length": 0})", 3, false,
         R"({"indent_char":" ","indent_size":3,"indent_with_tabs":false,"wrap_line_length":0})"},
        // Not an object, or no width: still a sound indent.
        {"not json", 0, false, R"({"indent_char":" ","indent_size":1,"indent_with_tabs":false})"},
        {"[1,2]", 99, false, R"({"indent_char":" ","indent_size":16,"indent_with_tabs":false})"},
    };
    for (const auto &row : table)
        EXPECT_EQ(HtmlBeautifyIndentOptions(QString::fromUtf8(row.Defaults), row.Width, row.Tabs).toStdString(),
                  std::string(row.Options))
            << row.Defaults;
}
