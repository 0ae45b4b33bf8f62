// Adapting inserted text to a document's indentation: the detection rules
// and the conversions, by the cases that decide them.
#include "easystrings.h"
#include "indentation.h"

#include <gtest/gtest.h>

#include <memory>

// This lets gtest print QStrings in failure messages as quoted UTF-8 text.
inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }

namespace {

// Doc builds a line store from the text. The unique_ptr lets each test case own a fresh document.
std::unique_ptr<TEasyStrings> Doc(const QString &Text)
{
    auto s = std::make_unique<TEasyStrings>();
    s->SetText(Text);
    return s;
}

// Splitting on LF keeps empty pieces, so text ending in "\n" yields a final empty line, as in the
// "one line" case.
QStringList L(const char *Text) { return QString::fromUtf8(Text).split(u'\n'); }

} // namespace

// Each case gives a document, the editor's width and tab setting, the inserted text, and the
// expected return value and result. For example, in the second case a 4-wide document receives
// steps of 3, so an indent of 3 becomes 4 and 6 becomes 8.
TEST(Indentation, AdaptationCases)
{
    struct TCase
    {
        const char *Name;
        const char *Document;
        int Width;
        bool UseTabs;
        const char *Inserted;
        bool Changed;
        const char *Result;
    };
    const TCase cases[] = {
        {"two-blank document, four-blank text: multiples, unchanged", "a\n  b\n    c\n  d", 2, false,
         "x\n    y\n        z", false, "x\n    y\n        z"},
        {"three-blank text into a width of 4", "a\n    b\n        c", 4, false, "x\n   y\n      z", true,
         "x\n    y\n        z"},
        {"tab document, blank text with tabs on", "a\n\tb\n\t\tc\n\td", 4, true, "x\n    y\n        z", true,
         "x\n\ty\n\t\tz"},
        {"blank document, tab text with tabs off", "a\n    b\n    c", 4, false, "x\n\ty\n\t\tz", true,
         "x\n    y\n        z"},
        {"irregular document: never changed", "a\n   b\n     c\n    d", 4, false, "x\n   y", false, "x\n   y"},
        {"one leading blank sets the unit to 1", "a\n    b", 4, false, " x\n   y\n      z", false,
         " x\n   y\n      z"},
    };
    for (const TCase &c : cases) {
        auto doc = Doc(QString::fromUtf8(c.Document));
        QStringList lines = L(c.Inserted);
        // The return value tells whether any line was rewritten; the lines are adapted in place.
        EXPECT_EQ(AdaptIndentationToDocument(*doc, lines, c.Width, c.UseTabs), c.Changed) << c.Name;
        EXPECT_EQ(lines.join(u'\n'), QString::fromUtf8(c.Result)) << c.Name;
    }
}

TEST(Indentation, DetectionRules)
{
    auto none = Doc(QStringLiteral("a\nb\n\n   \nc"));
    // A document with no indented line counts as using both tabs and blanks; a line made only of
    // blanks does not change that.
    EXPECT_TRUE(DocumentUsesTabs(*none));
    EXPECT_TRUE(DocumentUsesSpaces(*none));
    // 9 of 10 is not more than 90 %.
    QString text;
    for (int i = 0; i < 9; ++i)
        text += QStringLiteral("\tx\n");
    text += QStringLiteral(" y\n");
    auto nine = Doc(text);
    // Nine tab lines out of ten is 90 %, which is not more than 90 %, so the document does not
    // count as using tabs.
    EXPECT_FALSE(DocumentUsesTabs(*nine));
    // An indent of one blank is skipped, so only "x", with no indent, is checked, and the lines
    // pass.
    EXPECT_TRUE(IndentsAreMultiples(QStringList{QStringLiteral(" a"), QStringLiteral("x")}, 4)); // 1 blank: not counted
    EXPECT_FALSE(IndentsAreMultiples(QStringList{QStringLiteral("   a"), QStringLiteral("    b")}, 4));
    EXPECT_EQ(GreatestCommonDivisor(12, 8), 4);
    EXPECT_EQ(MinLeadingChars({QStringLiteral("  a"), QString(), QStringLiteral("    ")}, 0, 2, u' '), 2);
    // A range holding only an empty line gives 0.
    EXPECT_EQ(MinLeadingChars({QString()}, 0, 0, u' '), 0);
}

TEST(Indentation, OnlyTheFirstTenThousandAndOneLinesAreScanned)
{
    // The irregular indents start after the scanned lines: the document
    // counts as regular.
    QString text;
    // The first IndentScanLines lines are multiples of 4; the 20000 lines of three blanks after
    // them are never scanned.
    for (int i = 0; i < IndentScanLines; ++i)
        text += QStringLiteral("    a\n");
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("   b\n");
    auto doc = Doc(text);
    EXPECT_TRUE(IndentsAreMultiples(*doc, 4));
}

// The first pasted line lands at the caret unchanged. Later lines take the caret's indentation
// when the caret sits in leading blanks or at the end of a line, where its column counts. A line
// with its own indent, or a final empty piece, is left as it is.
TEST(Indentation, PastedLinesFollowTheCaret)
{
    struct TCase
    {
        const char *Name;
        const char *Document;
        QPoint Start, End;
        bool UseTabs;
        const char *Inserted;
        const char *Result;
    };
    const TCase cases[] = {
        {"caret after eight blanks", "        ", {8, 0}, {8, 0}, false, "a\nb\nc", "a\n        b\n        c"},
        {"caret inside text", "  x = 1", {4, 0}, {4, 0}, false, "a\nb", "a\nb"},
        {"caret at the end of a text line: its column counts", "  x = 1", {7, 0}, {7, 0}, false, "a\nb",
         "a\n       b"},
        {"own indentation kept", "        ", {8, 0}, {8, 0}, false, "a\n  b", "a\n  b"},
        {"one line", "    ", {4, 0}, {4, 0}, false, "a\n", "a\n"},
        {"tabs", "\t\t", {2, 0}, {2, 0}, true, "a\nb", "a\n\t\tb"},
        {"selection over lines", "    a\n      b", {0, 0}, {7, 1}, false, "x\ny", "    x\n    y"},
    };
    for (const TCase &c : cases) {
        auto doc = Doc(QString::fromUtf8(c.Document));
        QStringList lines = L(c.Inserted);
        IndentPastedLinesToCaret(*doc, c.Start, c.End, lines, c.UseTabs);
        EXPECT_EQ(lines.join(u'\n'), QString::fromUtf8(c.Result)) << c.Name;
    }
}

// DetectDocumentIndent returns Detected, Tabs and a Width. Width is 0 when tabs are found. A
// default TDocumentIndent means the settings decide.
TEST(Indentation, TheDocumentsOwnIndentIsDetected)
{
    const struct
    {
        const char *Text;
        TDocumentIndent Expected;
    } cases[] = {
        {"a {\n  b {\n    c;\n  }\n}\n", {true, false, 2}},
        {"a {\n    b {\n        c;\n    }\n}\n", {true, false, 4}},
        {"a {\n\tb {\n\t\tc;\n\t}\n}\n", {true, true, 0}},
        // Two steps of two and one of four: the most frequent step.
        {"a\n  b\n    c\n  d\n    e\nf\n    g\n", {true, false, 2}},
        // A continuation line aligned by one blank does not make the unit 1.
        {"a {\n  b(x,\n   y);\n  c;\n  d;\n  e;\n  if (f) {\n    g;\n    h;\n    i;\n  }\n  j;\n}\n", {true, false, 2}},
        // No indented line, blanks and tabs mixed, and irregular indents:
        // the settings decide.
        {"a\nb\nc\n", {}},
        {"a\n  b\n\tc\n  d\n\te\n", {}},
        {"a\n   b\n  c\n     d\n  e\n      f\n", {}},
    };
    for (const auto &c : cases) {
        const TDocumentIndent got = DetectDocumentIndent(L(c.Text));
        EXPECT_EQ(got.Detected, c.Expected.Detected) << c.Text;
        EXPECT_EQ(got.Tabs, c.Expected.Tabs) << c.Text;
        EXPECT_EQ(got.Width, c.Expected.Width) << c.Text;
        // The overload for a line store has to agree with the one for a QStringList. fromLatin1 is
        // enough because every sample is ASCII.
        EXPECT_EQ(DetectDocumentIndent(*Doc(QString::fromLatin1(c.Text))), got) << c.Text;
    }
}
