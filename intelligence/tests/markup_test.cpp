// Markup tag model: finding, matching and reading tags in plain text.
#include "codetext.h"
#include "datafile.h"
#include "easystrings.h"
#include "langutil_markup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Position is 1-based; Contents is the text between "<" and ">"; an empty Contents means the tag
// has no ">" and its Length is 0.
struct NextTagCase
{
    const char *Name;
    QString Text;
    QString Filter;
    bool Declarations;
    bool Found;
    QString TagName;
    int Position;
    QString Contents;
};

class FakeEditor : public TEditorAccess
{
public:
    explicit FakeEditor(const QString &Text, int SelStart) : FSelStart(SelStart) { FStrings.SetText(Text); }
    const TEasyStrings *TextSource() const override { return &FStrings; }
    int SelStart() const override { return FSelStart; }
    int SelLength() const override { return 0; }
    TEasyStrings FStrings;
    int FSelStart;
};

} // namespace

TEST(MarkupTags, FindNextTagCases)
{
    // With Declarations false the comment is skipped. With it true the comment is a tag named
    // "!--" whose contents end at the first ">". The filter is exact, so "div" passes over "DIV".
    const NextTagCase cases[] = {
        {"comment skipped", QStringLiteral("a<!-- <b> -->c<i>"), QString(), false, true, QStringLiteral("i"), 15,
         QStringLiteral("i")},
        {"comment as declaration", QStringLiteral("a<!-- <b> -->c<i>"), QString(), true, true, QStringLiteral("!--"), 2,
         QStringLiteral("!-- <b")},
        {"exact filter passes over DIV", QStringLiteral("<DIV><div>"), QStringLiteral("div"), false, true,
         QStringLiteral("div"), 6, QStringLiteral("div")},
        {"closing filter", QStringLiteral("<p>x</p>"), QStringLiteral("/p"), false, true, QStringLiteral("/p"), 5,
         QStringLiteral("/p")},
        // A quoted value runs to its closing quote, as browsers read it.
        {"'>' inside a quoted value", QStringLiteral("<a title='x>y'>"), QString(), false, true, QStringLiteral("a"), 1,
         QStringLiteral("a title='x>y'")},
        {"server block inside an attribute", QStringLiteral("<a href=\"<?php echo $u; ?>\">t</a>"), QString(), false,
         true, QStringLiteral("a"), 1, QStringLiteral("a href=\"<?php echo $u; ?>\"")},
        {"unclosed quote falls back to the first '>'", QStringLiteral("<a title='x>y"), QString(), false, true,
         QStringLiteral("a"), 1, QStringLiteral("a title='x")},
        {"server block passed over", QStringLiteral("<?php echo '<b>'; ?><i>"), QString(), false, true,
         QStringLiteral("i"), 21, QStringLiteral("i")},
        {"tag without '>' at the end", QStringLiteral("x<div class"), QString(), false, true, QStringLiteral("div"), 2,
         QString()},
        {"nothing in an empty text", QString(), QString(), false, false, QString(), 0, QString()},
    };
    for (const NextTagCase &c : cases) {
        TMarkupTag tag;
        EXPECT_EQ(FindNextTag(c.Text, 1, c.Filter, c.Declarations, tag), c.Found) << c.Name;
        if (!c.Found)
            continue;
        EXPECT_EQ(tag.Name, c.TagName) << c.Name;
        EXPECT_EQ(tag.Position, c.Position) << c.Name;
        EXPECT_EQ(tag.Contents, c.Contents) << c.Name;
        // The length covers the contents plus "<" and ">".
        if (!c.Contents.isEmpty())
            EXPECT_EQ(tag.Length, c.Contents.size() + 2) << c.Name;
        else
            EXPECT_EQ(tag.Length, 0) << c.Name;
    }
}

// The backward search passes over a server block and a comment that hold tags of their own.
TEST(MarkupTags, FindPrevTagPassesOverServerBlocksAndComments)
{
    TMarkupTag tag;
    const QString a = QStringLiteral("<i><?php echo '<b>'; ?>");
    ASSERT_TRUE(FindPrevTag(a, int(a.size()), QString(), tag));
    EXPECT_EQ(tag.Name, QStringLiteral("i"));
    EXPECT_EQ(tag.Position, 1);
    const QString b = QStringLiteral("<p>x<!-- <q> -->");
    ASSERT_TRUE(FindPrevTag(b, int(b.size()), QString(), tag));
    EXPECT_EQ(tag.Name, QStringLiteral("p"));
    const QString c = QStringLiteral("<!DOCTYPE html><p>");
    // Starting at 15, the ">" of the doctype, the doctype is not reported as a tag, so the search
    // fails.
    ASSERT_TRUE(FindPrevTag(c, 15, QString(), tag) == false);
}

TEST(MarkupTags, MatchingTagsCountNesting)
{
    // The tags take positions 1, 6, 11 and 17. A search from 6 counts the inner pair and ends at
    // the outer closing tag at 17, and one from 16 goes back to 1.
    const QString t = QStringLiteral("<div><div></div></div>");
    TMarkupTag tag;
    ASSERT_TRUE(FindMatchingClosingTag(t, 6, QStringLiteral("div"), tag));
    EXPECT_EQ(tag.Position, 17);
    ASSERT_TRUE(FindMatchingOpeningTag(t, 16, QStringLiteral("div"), tag));
    EXPECT_EQ(tag.Position, 1);
    // A "<" without ">" is stepped past: the search ends instead of looping.
    const QString broken = QStringLiteral("<div>") + QString(20000, u'<');
    EXPECT_FALSE(FindMatchingClosingTag(broken, 6, QStringLiteral("div"), tag));
    TMarkupBlock block;
    EXPECT_FALSE(GetNextMarkupBlock(broken, 1, QStringLiteral("div"), block));
    // The ">" inside the quoted title does not end the tag; TagEnd is one past the last character.
    const QString quoted = QStringLiteral("<div title='a>b'><p>x</p></div>");
    ASSERT_TRUE(GetNextMarkupBlock(quoted, 1, QStringLiteral("div"), block));
    EXPECT_EQ(block.Contents, QStringLiteral("<p>x</p>"));
    EXPECT_EQ(block.TagEnd, quoted.size() + 1);
    // Position 20 is inside "<p>", and the enclosing div starts at 1.
    ASSERT_TRUE(GetEnclosingMarkupBlock(quoted, 20, QStringLiteral("div"), block));
    EXPECT_EQ(block.TagStart, 1);
}

TEST(MarkupTags, UnclosedOpeningTagSkipsElementsWithoutEndTag)
{
    QTemporaryDir dir;
    const QString defs = dir.filePath(QStringLiteral("defs.ini"));
    {
        QFile f(defs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[br]\n%endtag=0\n[p]\n%endtag=1\n");
    }
    // "p" is closed and "br" has no end tag in this file, so "div" is the open one.
    const QString t = QStringLiteral("<div><br><p>x</p>");
    TMarkupTag tag;
    ASSERT_TRUE(FindUnclosedOpeningTag(t, int(t.size()), tag, defs));
    EXPECT_EQ(tag.Name, QStringLiteral("div"));
    // Another definition file replaces the kept one; a missing one counts
    // every element as having an end tag.
    ASSERT_TRUE(FindUnclosedOpeningTag(t, int(t.size()), tag, dir.filePath(QStringLiteral("none.ini"))));
    EXPECT_EQ(tag.Name, QStringLiteral("br"));
}

TEST(MarkupTags, ParseTagParams)
{
    // The search name "VALUE" matches "value" without regard to case. The value-less "disabled" is
    // left out of Params and quotes are stripped.
    QStringList params;
    TTagData d;
    d.TagStart = 1;
    d.Params = &params;
    d.SearchParam = QStringLiteral("VALUE");
    const QString t = QStringLiteral("<input disabled value='a b' data-x=1>");
    ASSERT_TRUE(ParseTagParams(t, d));
    EXPECT_EQ(params, QStringList({QStringLiteral("value=a b"), QStringLiteral("data-x=1")}));
    // TagEnd is the position of the closing ">".
    EXPECT_EQ(d.TagEnd, t.size());
    EXPECT_EQ(d.TagName, QStringLiteral("input"));
    EXPECT_EQ(d.SearchValue, QStringLiteral("a b"));
    // "value" starts at 17, "=" is at 22, and the quote at 23 begins the 5-character value "'a
    // b'", quotes included.
    EXPECT_EQ(d.SearchValueStart, 23);
    EXPECT_EQ(d.SearchValueLength, 5);
    EXPECT_EQ(d.SearchParamStart, 17); // the blank was passed with "disabled"
    EXPECT_EQ(GetTagParamValue(d, QStringLiteral("data-x")), QStringLiteral("1"));

    TTagData e;
    e.TagStart = 1;
    const QString u = QStringLiteral("<a href='x' <b>");
    // A "<" inside the tag makes parsing fail, with TagEnd on that "<" at position 13.
    EXPECT_FALSE(ParseTagParams(u, e));
    EXPECT_EQ(e.TagEnd, 13);
    TTagData f;
    f.TagStart = 1;
    // A closing tag is refused unless the flag allows it, and then its name comes without the "/".
    EXPECT_FALSE(ParseTagParamsEx(QStringLiteral("</p>"), false, f));
    EXPECT_TRUE(ParseTagParamsEx(QStringLiteral("</p>"), true, f));
    EXPECT_EQ(f.TagName, QStringLiteral("p"));
}

TEST(MarkupTags, EnclosingTagStart)
{
    const QString php = QStringLiteral("<?php ?>text");
    // 0 means no enclosing tag; a closed server block before the text does not count.
    EXPECT_EQ(FindEnclosingTagStart(php, int(php.size())), 0);
    const QString a = QStringLiteral("x<a href");
    EXPECT_EQ(FindEnclosingTagStart(a, int(a.size())), 2);
    const QString q = QStringLiteral("<a title=\"1 > 0\" href");
    // The plain search takes the ">" inside the quotes as the tag end and finds nothing, while the
    // quoted one finds the tag at 1.
    EXPECT_EQ(FindEnclosingTagStart(q, int(q.size())), 0);
    EXPECT_EQ(FindEnclosingTagStartQuoted(q, int(q.size())), 1);
}

TEST(MarkupTags, ReadTagAtCaretUsesCrLfPositionsInAnLfDocument)
{
    // Three LF lines; the editor counts each break as two characters.
    const QString text = QStringLiteral("<p>\n<p>\n<a href='x' title=\"t\">link</a>\n");
    const QString code = QStringLiteral("<p>\r\n<p>\r\n<a href='x' title=\"t\">link</a>\r\n");
    // The caret is taken from the CR LF form because the editor's flat position counts two
    // characters per break.
    const int caret = int(code.indexOf(QLatin1String("title"))) + 2;
    FakeEditor editor(text, caret);
    TTagData d;
    QString attributes;
    ASSERT_TRUE(ReadTagAtCaret(&editor, d, attributes));
    EXPECT_EQ(d.TagName, QStringLiteral("a"));
    // Attributes come back as name=value lines with quotes removed, each ended by CR LF, and
    // Params is left null.
    EXPECT_EQ(attributes, QStringLiteral("href=x\r\ntitle=t\r\n"));
    EXPECT_EQ(d.Params, nullptr);
    EXPECT_FALSE(ReadTagAtCaret(nullptr, d, attributes));
    // The caret just after the "<" of a tag on the fourth line: the flat
    // position counts two per break, so only the CR LF text finds the tag.
    FakeEditor blank(QStringLiteral("<a x=1>\n\n\n<b>"), 14);
    TTagData b;
    ASSERT_TRUE(ReadTagAtCaret(&blank, b, attributes));
    EXPECT_EQ(b.TagName, QStringLiteral("b"));
}

TEST(CodeText, CachedUntilTheSourceChanges)
{
    TEasyStrings s;
    s.SetText(QStringLiteral("a\nb\n"));
    // CR LF text is built from LF lines.
    const QString first = CodeText(s);
    EXPECT_EQ(first, QStringLiteral("a\r\nb\r\n"));
    // The same buffer comes back while the source is unchanged.
    EXPECT_EQ(CodeText(s).constData(), first.constData());
    s.Put(1, QStringLiteral("c"));
    EXPECT_EQ(CodeText(s), QStringLiteral("a\r\nc\r\n"));
    s.SetLineBreak(TEasyLineBreak::lbCRLF);
    // Output is CR LF whatever line break the source has.
    EXPECT_EQ(CodeText(s), QStringLiteral("a\r\nc\r\n"));
}

TEST(CodeText, SafeFromSeveralThreads)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.ini")), b = dir.filePath(QStringLiteral("b.ini"));
    for (const QString &path : {a, b}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(path == a ? "[br]\n%endtag=0\n" : "[p]\n%endtag=1\n");
    }
    TEasyStrings s;
    s.SetText(QStringLiteral("<div>\n<br>\n"));
    const QString html = QStringLiteral("<div><br>");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                if (CodeText(s) != QLatin1String("<div>\r\n<br>\r\n"))
                    ++wrong;
                TMarkupTag tag;
                // With a.ini "br" has no end tag and "div" is open; with b.ini "br" is.
                const bool withA = (t + i) % 2 == 0;
                if (!FindUnclosedOpeningTag(html, int(html.size()), tag, withA ? a : b)
                    || tag.Name != (withA ? QLatin1String("div") : QLatin1String("br")))
                    ++wrong;
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(MarkupTags, DoctypeNames)
{
    struct
    {
        QString Text;
        QString Name;
    } cases[] = {
        {QStringLiteral("<!doctype html>"), QString()},
        {QStringLiteral("<!DOCTYPE html>"), QStringLiteral("HTML 5")},
        {QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">"), QStringLiteral("XHTML 1.0")},
        {QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">"), QStringLiteral("HTML 4.01")},
        {QStringLiteral("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG Tiny//EN\">"), QStringLiteral("SVG ")},
        {QStringLiteral("<!DOCTYPE x"), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetDoctypeName(c.Text), c.Name) << qPrintable(c.Text);
    // FindDoctype reports a 1-based start of 3 and the length 15 of "<!DOCTYPE html>".
    int s = 0, l = 0;
    FindDoctype(QStringLiteral("ab<!DOCTYPE html>"), s, l);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(l, 15);
}

TEST(MarkupTags, DefinitionEntryHelpers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[#self]\n#self\n[#common]\nid=<id>\ntitle=<text>\n[%types]\n<align>=left|right\n[img]\n%endtag=0\n"
                "[div]\n%endtag=1\n");
    }
    TMemDataFile file(path);
    // A "#" entry is replaced in place by the lines of its section, with the order around it kept.
    QStringList list{QStringLiteral("a"), QStringLiteral("#common"), QStringLiteral("z")};
    ExpandSectionReferences(file, list);
    EXPECT_EQ(list, QStringList({QStringLiteral("a"), QStringLiteral("id=<id>"), QStringLiteral("title=<text>"),
                                 QStringLiteral("z")}));
    QStringList self{QStringLiteral("#self")};
    ExpandSectionReferences(file, self); // stops after 1001 expansions
    EXPECT_EQ(self, QStringList({QStringLiteral("#self")}));

    QStringList attrs{QStringLiteral("onclick=<event>"), QStringLiteral("Title=x"), QStringLiteral("alt=y"),
                      QStringLiteral("onblur=<event>")};
    // Attributes that are not events come first, then the events; each group is ordered without
    // regard to case.
    SortEventAttributesLast(attrs);
    EXPECT_EQ(attrs, QStringList({QStringLiteral("alt=y"), QStringLiteral("Title=x"), QStringLiteral("onblur=<event>"),
                                  QStringLiteral("onclick=<event>")}));
    // Only the lower-case ",r" and ",d" are stripped; ",R" stays.
    EXPECT_EQ(StripAttributeFlags(QStringLiteral("<url>,r,d,R")), QStringLiteral("<url>,R"));

    int kind = 0;
    QString expanded;
    // An empty type gives -1; a "%types" entry gives 0 and its expansion; "<url>" and "<color>"
    // give 4 and 3.
    ResolveMarkupValueType(file, QString(), kind, expanded, 0);
    EXPECT_EQ(kind, -1);
    ResolveMarkupValueType(file, QStringLiteral("<align>"), kind, expanded, 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(expanded, QStringLiteral("left|right"));
    ResolveMarkupValueType(file, QStringLiteral("<url>"), kind, expanded, 0);
    EXPECT_EQ(kind, 4);
    ResolveMarkupValueType(file, QStringLiteral("<color>"), kind, expanded, 0);
    EXPECT_EQ(kind, 3);
    // With the last argument 1 the value is read as a tag name, found in any case: "div", which
    // has an end tag, gives 8, and "img", which has none, gives 9.
    ResolveMarkupValueType(file, QStringLiteral("DIV"), kind, expanded, 1);
    EXPECT_EQ(kind, 8);
    ResolveMarkupValueType(file, QStringLiteral("img"), kind, expanded, 1);
    EXPECT_EQ(kind, 9);
    EXPECT_EQ(ObjectEntryImageIndex(QStringLiteral("0")), 3);
    EXPECT_EQ(ObjectEntryImageIndex(QStringLiteral("2x")), 2);
    EXPECT_EQ(ObjectEntryKind(QStringLiteral("0")), 0);
    EXPECT_EQ(ObjectEntryKind(QStringLiteral("1")), 1);
}
