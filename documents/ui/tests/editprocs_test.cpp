// The editing procedures on a bare editor view (no window): comment toggles,
// line duplication, tag jumps, insertion and wrapping with the caret line's
// indentation, block indentation, snippets and bookmarks.
#include "editprocs.h"
#include "qf_editor.h"

#include "../../tests/parsedsource.h"
#include "constants.h"
#include "easyedit.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

// GoogleTest picks up this overload for QString arguments, so failed EXPECT_EQ checks print the
// text in quotes rather than as raw object bytes.
inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }

namespace {

// Each test gets its own source and an editor bound to it. SetUp saves the global TabsToSpaces
// flag and routes the shift-key hook to the Shift member. TearDown restores the flag and clears
// every hook, so one test's settings never reach the next.
class EditProcs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The indent test changes this global; saving it here lets TearDown put it back.
        FTabsToSpaces = TabsToSpaces;
        E.SetEditSource(&Src);
        // The hook captures this, so TearDown must clear it before the fixture goes away, or the
        // global hook would point at a dead fixture.
        ShiftKeyDownHook = [this] { return Shift; };
    }
    void TearDown() override
    {
        TabsToSpaces = FTabsToSpaces;
        ShiftKeyDownHook = nullptr;
        ExpandSnippetPromptsHook = nullptr;
        // A parser set by a test lives in that test's local smart pointer, so the editor must not
        // hold it past the test; it is detached before the source.
        E.SetParser(nullptr);
        E.SetEditSource(nullptr);
    }
    // "|" is the caret; "[" and "]" (when both given) the selection.
    void Set(const QString &Text)
    {
        QString t = Text;
        // Only the first "[" and the first "]" count, and they make a selection only when both are
        // present with "]" after "[".
        const qsizetype a = t.indexOf(u'['), b = t.indexOf(u']');
        if (a >= 0 && b > a) {
            // "]" is removed first so that index a still points at the same character afterwards.
            t.remove(b, 1);
            t.remove(a, 1);
        }
        QPoint caret;
        E.EditSource()->SetStrings(CaretLines(t, caret));
        // The caret is placed before the selection, so a selection given in the text is applied
        // last.
        E.SetCurrentPosition(caret);
        if (a >= 0 && b > a) {
            // Raw indexes count a line break once, flat positions twice.
            const int from = int(a + t.left(a).count(u'\n'));
            // The "[" is already gone, so "]" sits one index earlier. Example "a\n[b]": t is
            // "a\nb", from = 2 + 1 = 3, to = (4 - 1) + 1 = 4, and the length of 1 selects "b".
            const int to = int(b - 1 + t.left(b - 1).count(u'\n'));
            E.SetSelStart(from);
            E.SetSelLength(to - from);
        }
    }
    // Lines are joined with "\n", so expected strings can be written with plain line breaks
    // whatever line end the editor stores.
    QString Text() const
    {
        QStringList l;
        for (int i = 0; i < E.LineCount(); ++i)
            l << E.Lines()->GetStr(i);
        return l.join(u'\n');
    }
    // The text with "|" at the caret.
    QString TextWithCaret() const
    {
        QStringList l;
        for (int i = 0; i < E.LineCount(); ++i)
            l << E.Lines()->GetStr(i);
        const QPoint c = E.CurrentPosition();
        // The "|" goes into the caret's own line at its column, so the expected strings mark the
        // caret exactly as Set reads it.
        l[c.y()].insert(c.x(), u'|');
        return l.join(u'\n');
    }
    // Src is declared before E, so it is built first and destroyed after the editor that points to
    // it.
    TEasyEditSource Src;
    TEasyEdit E;
    bool Shift = false;
    bool FTabsToSpaces = true;
};

} // namespace

TEST_F(EditProcs, BlockAndMarkupCommentToggles)
{
    struct TCase
    {
        const char *Before;
        bool Shift, InComment, Markup;
        const char *After; // with the caret
    };
    const TCase cases[] = {
        {"ab|", false, false, false, "ab/* | */"},
        {"ab|", true, false, false, "ab/*\n|\n*/"},
        {"x [/* word */] y", false, false, false, "x  word | y"},
        {"x /* a| b */ y", false, true, false, "x  a b | y"},
        {"a [b] c", false, false, false, "a /*b*/| c"},
        {"a [b] c", false, false, true, "a <!--b-->| c"},
        {"[<!--b-->]", false, false, true, "b|"},
        // The caret after the comment: nothing to remove, a new pair.
        {"/* a */ b|", false, true, false, "/* a */ b/* | */"},
    };
    for (const TCase &c : cases) {
        Set(QString::fromUtf8(c.Before));
        Shift = c.Shift;
        if (c.Markup)
            ToggleMarkupComment(&E, c.InComment);
        else
            ToggleBlockComment(&E, c.InComment);
        EXPECT_EQ(TextWithCaret(), QString::fromUtf8(c.After)) << c.Before;
        // Each toggle ends with no selection, whether it added or removed the marks.
        EXPECT_EQ(E.SelType(), TEasySelType::slNone) << c.Before;
    }
    ToggleBlockComment(nullptr, true); // no editor: nothing happens
}

TEST_F(EditProcs, NestedClosingMarkInsideASelection)
{
    // The selection is read as the comment around the caret: the first
    // comment goes, the rest of the text stays as it was.
    Set(QStringLiteral("[/* a */ b */]"));
    ToggleBlockComment(&E, false);
    EXPECT_EQ(Text(), QStringLiteral(" a  b */"));
}

TEST_F(EditProcs, LineCommentToggles)
{
    struct TCase
    {
        const char *Prefix;
        const char *Before;
        const char *After;
    };
    // Each case gives its own prefix, so the same rules are checked with "//" and with "#".
    const TCase cases[] = {
        // Whole lines; a selection ending at column 0 does not take that line.
        {"//", "[a\n  b\n]c", "//a\n//  b\nc"},
        {"//", "[a\n  b\nc]", "//a\n//  b\n//c"},
        {"//", "[//a\n  //b\n]c", "a\n  b\nc"},
        {"#", "[# x\n#\n]z", " x\n\nz"},
        {"#", "[# x\n#y\n]z", "## x\n##y\nz"},
        // Without a selection the caret's line, wherever the caret stands.
        {"//", "a = 1; // c|", "// a = 1; // c"},
        {"//", "a = |1;", "// a = 1;"},
        {"//", "  x();|", "  // x();"},
        {"//", "  // x();|", "  x();"},
        {"//", "|// x();", "x();"},
        {"//", "a [b]", "a //b"},
        // A "//" inside a string is text: it stays, a comment is added.
        {"//", "a = \"http://x\";|", "// a = \"http://x\";"},
        {"//", "// a = \"http://x\"; // c|", "a = \"http://x\"; // c"},
    };
    for (const TCase &c : cases) {
        Set(QString::fromUtf8(c.Before));
        ToggleLineComment(&E, QString::fromLatin1(c.Prefix));
        EXPECT_EQ(Text(), QString::fromUtf8(c.After)) << c.Before;
    }
}

TEST_F(EditProcs, LineCommentTwiceRestoresTheText)
{
    // The same selection (or caret) toggled twice gives the text back.
    const char *cases[] = {
        "[if (a) {\n  b();\n  c();\n}\n]endif;\nd();",
        "x;\n[  // note\n  y();\n]z;",
        "function f() {\n  return \"Hi \" |+ name;\n}",
        "  |",
        "[a\nb]",
    };
    for (const char *c : cases) {
        const QString before = QString::fromUtf8(c);
        Set(before);
        // slNone means only a caret, so the length is taken as 0 and a and b name the same point.
        const int start = E.SelStart(), length = E.SelType() == TEasySelType::slNone ? 0 : E.SelLength();
        const QString original = Text();
        const QPoint a = E.PosToTextPoint(start), b = E.PosToTextPoint(start + length);
        ToggleLineComment(&E, QStringLiteral("//"));
        EXPECT_NE(Text(), original) << c;
        // After the first toggle every line is longer by its prefix, so the old positions would no
        // longer cover whole lines; the selection is rebuilt from line starts.
        if (length > 0) {
            // The same lines again: each line is longer by its prefix now.
            E.SetSelStart(E.TextPointToPos(QPoint(0, a.y())));
            // An end at column 0 stays at column 0, so the line after the selection is still left
            // out. Any other end moves to the end of its now longer line.
            const QPoint end = b.x() == 0 ? QPoint(0, b.y()) : QPoint(int(E.Lines()->Get(b.y()).size()), b.y());
            E.SetSelLength(E.TextPointToPos(end) - E.SelStart());
        }
        ToggleLineComment(&E, QStringLiteral("//"));
        EXPECT_EQ(Text(), original) << c;
    }
}

// With a parser set, a "//" inside a string literal is known from the tokens. Both quote styles
// are checked, and in the second case the trailing real comment is kept.
TEST_F(EditProcs, LineCommentKeepsUrlsByTheParsersTokens)
{
    auto parser = LoadDataParser(QStringLiteral("JSParser.dat"));
    ASSERT_TRUE(parser);
    E.SetParser(parser.get());
    Set(QStringLiteral("a = \"http://x\";|"));
    ToggleLineComment(&E, QStringLiteral("//"));
    EXPECT_EQ(Text(), QStringLiteral("// a = \"http://x\";"));
    Set(QStringLiteral("// a = 'http://x'; // note|"));
    ToggleLineComment(&E, QStringLiteral("//"));
    EXPECT_EQ(Text(), QStringLiteral("a = 'http://x'; // note"));
    E.SetParser(nullptr);
}

TEST_F(EditProcs, DuplicateLine)
{
    Set(QStringLiteral("a\nb|c"));
    // The copy appears next to the original and the caret keeps its column: "a\nb|c" becomes
    // "a\nbc\nb|c".
    DuplicateLine(E);
    EXPECT_EQ(TextWithCaret(), QStringLiteral("a\nbc\nb|c"));
    Set(QStringLiteral("a|b\nc"));
    DuplicateLine(E);
    EXPECT_EQ(TextWithCaret(), QStringLiteral("ab\na|b\nc"));
    EXPECT_TRUE(E.CanUndo());
    // A single Undo reverts the whole duplication, so it is recorded as one step.
    EXPECT_TRUE(E.Undo());
    EXPECT_EQ(Text(), QStringLiteral("ab\nc"));
}

TEST_F(EditProcs, TagJumps)
{
    struct TCase
    {
        const char *Before;
        bool Moved;
        const char *After;
    };
    // Nested tags of the same name pair up by depth, so the outer closing "div" jumps to the outer
    // opening tag. A caret in a hyphenated tag name or in text between tags reports no move and
    // keeps the caret where it was.
    const TCase cases[] = {
        {"<div><div>x</div></d|iv>", true, "<|div><div>x</div></div>"},
        {"<d|iv><div>x</div></div>", true, "<div><div>x</div></|div>"},
        {"<div><d|iv>x</div></div>", true, "<div><div>x</|div></div>"},
        {"<my-c|ard></my-card>", false, "<my-c|ard></my-card>"},
        {"<div>te|xt</div>", false, "<div>te|xt</div>"},
    };
    for (const TCase &c : cases) {
        Set(QString::fromUtf8(c.Before));
        EXPECT_EQ(JumpToMatchingTag(E), c.Moved) << c.Before;
        EXPECT_EQ(TextWithCaret(), QString::fromUtf8(c.After)) << c.Before;
    }
}

TEST_F(EditProcs, InsertAndWrapTakeTheCaretLinesIndentation)
{
    struct TCase
    {
        const char *Before;
        bool Wrap;
        const char *Text1, *Text2;
        const char *After;
    };
    // A line holding only blanks passes its indent to each inserted line ("    a\n    b"). "abcd"
    // has no indent, so the second line starts at column 0. In the wrap case the inner line gets
    // the base "  " plus its own two spaces, and the caret lands between the two halves.
    const TCase cases[] = {
        {"    |", false, "a\nb", "", "    a\n    b|"},
        {"abcd|", false, "a\nb", "", "abcda\nb|"},
        {"x [word] y", true, "<b>", "</b>", "x <b>word</b> y"},
        {"  |", true, "<ul>\n  <li>", "</li>\n</ul>", "  <ul>\n    <li>|</li>\n  </ul>"},
    };
    for (const TCase &c : cases) {
        Set(QString::fromUtf8(c.Before));
        if (c.Wrap)
            WrapSelectionWith(E, QString::fromUtf8(c.Text1), QString::fromUtf8(c.Text2));
        else
            InsertTextAtCaret(E, QString::fromUtf8(c.Text1));
        // Cases with no "|" in the expected text check only the text, not the caret.
        if (QString::fromUtf8(c.After).contains(u'|'))
            EXPECT_EQ(TextWithCaret(), QString::fromUtf8(c.After)) << c.Before;
        else
            EXPECT_EQ(Text(), QString::fromUtf8(c.After)) << c.Before;
    }
    // The wrapped word stays selected.
    Set(QStringLiteral("x [word] y"));
    WrapSelectionWith(E, QStringLiteral("<i>"), QStringLiteral("</i>"));
    EXPECT_EQ(E.SelText(), QStringLiteral("word"));
}

TEST_F(EditProcs, SnippetPromptsAskedOnceAndCancelInsertsNothing)
{
    int asked = 0;
    // The hook counts its calls and fills "$name$" in place; returning true lets the insertion go
    // on.
    ExpandSnippetPromptsHook = [&](QString &t) {
        ++asked;
        t.replace(QStringLiteral("$name$"), QStringLiteral("box"));
        return true;
    };
    Set(QStringLiteral("[x]"));
    InsertSnippetPair(E, QStringLiteral("<div id=\"$name$\">"), QStringLiteral("</div><!-- $name$ -->"));
    // Both halves hold "$name$" but the prompt runs once, so one answer fills both.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Text(), QStringLiteral("<div id=\"box\">x</div><!-- box -->"));
    // A hook returning false cancels the whole insertion, and the text stays "a".
    ExpandSnippetPromptsHook = [](QString &) { return false; };
    Set(QStringLiteral("a|"));
    InsertSnippetPair(E, QStringLiteral("b"), QString());
    EXPECT_EQ(Text(), QStringLiteral("a"));
}

TEST_F(EditProcs, IndentLeavesOutALastLineSelectedAtColumnZeroUnindentTakesIt)
{
    // With spaces and a block indent of 2, each indent step adds or removes two spaces.
    TabsToSpaces = true;
    E.SetBlockIndent(2);
    const QString text = QStringLiteral("l1\n    l2\n    l3\n    l4\n    l5\nl6");
    Set(text);
    E.SetCurrentPosition(QPoint(3, 1));
    E.SetSelection(QRect(QPoint(3, 1), QPoint(0, 4)), TEasySelType::slStream);
    E.SetSelPoints(QPoint(3, 1), QPoint(0, 4));
    IndentSelection(E);
    EXPECT_EQ(Text(), QStringLiteral("l1\n      l2\n      l3\n      l4\n    l5\nl6"));
    Set(text);
    E.SetCurrentPosition(QPoint(3, 1));
    E.SetSelection(QRect(QPoint(3, 1), QPoint(0, 4)), TEasySelType::slStream);
    E.SetSelPoints(QPoint(3, 1), QPoint(0, 4));
    UnindentSelection(E);
    EXPECT_EQ(Text(), QStringLiteral("l1\n  l2\n  l3\n  l4\n  l5\nl6"));
}

TEST_F(EditProcs, NearestBookmarkIgnoresTheOneAtThePoint)
{
    Set(QStringLiteral("a\nb\nc\nd\ne"));
    E.EditSource()->SetBookMark(3, QPoint(0, 1));
    E.EditSource()->SetBookMark(1, QPoint(0, 3));
    E.EditSource()->SetBookMark(7, QPoint(0, 3));
    EXPECT_EQ(FindNearestBookmark(E, QPoint(0, 1), false), 1); // 3 sits at the point; 1 and 7 tie: lowest
    EXPECT_EQ(FindNearestBookmark(E, QPoint(0, 3), true), 3);
    EXPECT_EQ(FindNearestBookmark(E, QPoint(0, 3), false), -1);
    EXPECT_EQ(FindNearestBookmark(E, QPoint(0, 0), true), -1);
}

TEST_F(EditProcs, CopyWithoutSelectionBetweenBlanksLeavesTheClipboard)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    // The caret sits between blanks with no word to take, so the clipboard must keep "kept".
    Set(QStringLiteral("a  |  b"));
    CopySelectionOrWord(E);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    Set(QStringLiteral("a wo|rd b"));
    CopySelectionOrWord(E);
    // With no selection, the word around the caret is copied.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("word"));
}

TEST_F(EditProcs, BracketJumpsWithoutAHighlightedPair)
{
    auto parser = LoadDataParser(QStringLiteral("JSParser.dat"));
    ASSERT_TRUE(parser);
    E.SetParser(parser.get());
    // Bracket data is requested and the text parsed up to its last line before any jump reads it.
    Src.SetNeedBrackets(true);
    Set(QStringLiteral("f(a, b) { x|; }"));
    Src.ParseToLine(E.LineCount() - 1);
    // Left: just inside the nearest opening bracket to the left.
    JumpToMatchingBracket(E, false);
    // In "f(a, b) { x|; }" the nearest opening bracket to the left is "{" at column 8, so the
    // caret goes just inside it, to column 9.
    EXPECT_EQ(E.CurrentPosition(), QPoint(9, 0));
    // Right: to the nearest bracket after the caret.
    E.SetCurrentPosition(QPoint(2, 0));
    JumpToMatchingBracket(E, true);
    // From column 2 the nearest bracket to the right is ")" at column 6.
    EXPECT_EQ(E.CurrentPosition(), QPoint(6, 0));
    // Both searches start from column 6, where the caret now stands: "(" at column 1 lies to the
    // left and "{" at column 8 to the right.
    EXPECT_EQ(FindNearestBracket(E, false), QPoint(1, 0));
    EXPECT_EQ(FindNearestBracket(E, true), QPoint(8, 0));
    E.SetParser(nullptr);
}
