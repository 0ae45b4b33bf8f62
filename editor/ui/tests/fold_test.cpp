// Folding by start and end tokens of the JavaScript definition, the fold
// buttons in the gutter, and the bracket pair marked around the caret.
#include "easyeditwidget.h"
#include "edittesthelpers.h"

#include "easysourcemarks.h"
#include "parserstyles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The parser definition is read relative to TEST_DATA_DIR; if it cannot be opened an empty list is
// returned instead of throwing, and CRLF endings are turned into "\n" so each rule line splits
// cleanly.
QStringList ReadDefinition()
{
    QFile f(QStringLiteral(TEST_DATA_DIR "/../../../../data/parsers/JSParser.dat"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
}

// Attaches the JavaScript parser to the editor and allows hidden lines so CollapseCode can hide
// bodies. The parser member is destroyed before the base EditFixture's editor, so the destructor
// detaches it first to keep the editor from holding a dead parser.
struct FoldFixture : EditFixture
{
    TEasyEditorParser parser;
    int braceKind = -1;
    explicit FoldFixture(const QString &text)
    {
        parser.SetRules(ReadDefinition());
        // the token kind the definition gives a brace
        const QStringList probe{QStringLiteral("{")};
        parser.SetStrings(&probe);
        parser.Reset();
        braceKind = parser.NextToken();
        edit.SetSourceOptions(edit.SourceOptions() | srAllowHiddenLines);
        edit.SetParser(&parser);
        LoadText(edit, text);
    }
    ~FoldFixture() { edit.SetParser(nullptr); }
    // Folds by a single "{"/"}" pair marked "{...}"; keep preserves each block's current collapsed
    // or expanded state, and prevLine starts each fold on the line before its brace.
    void Fold(bool keep = false, bool prevLine = false)
    {
        edit.CollapseCode({QStringLiteral("{")}, {QStringLiteral("}")}, {QStringLiteral("{...}")}, {braceKind}, true,
                          false, keep, prevLine);
    }
    // Per line: C collapsed start, E expanded start, h hidden, . shown.
    QString Flags()
    {
        QString s;
        TEasyStrings *l = edit.Lines();
        for (int i = 0; i < edit.LineCount(); ++i)
            s += l->GetCollapsed(i) ? u'C' : l->GetExpanded(i) ? u'E' : !l->GetVisible(i) ? u'h' : u'.';
        return s;
    }
    // Lists each line's FHiddenLevel separated by spaces; trimmed drops the trailing space.
    QString Levels()
    {
        QString s;
        for (int i = 0; i < edit.LineCount(); ++i)
            s += QString::number(edit.Lines()->Item(i).FHiddenLevel) + u' ';
        return s.trimmed();
    }
};

const char *kNested = "function a() {\n"
                      "  if (x) {\n"
                      "    y();\n"
                      "  }\n"
                      "  z();\n"
                      "}\n"
                      "b({ c: 1 });";

TEST(EditFold, OuterBlocksCollapseNestedOnesStayOpen)
{
    FoldFixture f(QString::fromUtf8(kNested));
    ASSERT_GE(f.braceKind, 0);
    f.Fold();
    EXPECT_EQ(f.Flags(), QStringLiteral("CEhhhhC")) << "start and end on one line hide nothing";
    EXPECT_EQ(f.Levels(), QStringLiteral("0 0 1 1 0 0 0")) << "inner body level 1, outer-only lines 0";
    EXPECT_EQ(f.edit.Lines()->GetHiddenMark(0), QStringLiteral("{...}"));
    EXPECT_FALSE(f.edit.Lines()->GetLineVisible(3));
    f.edit.Lines()->SetExpanded(0, true);
    EXPECT_TRUE(f.edit.Lines()->GetLineVisible(2)) << "the inner block shows open";
    f.edit.UnCollapseCode();
    EXPECT_EQ(f.Flags(), QStringLiteral("......."));
}

// With the outer block set open and the inner one closed by hand, a keeping fold leaves "EC" as it
// is, while a plain fold resets both to the default "CE".
TEST(EditFold, KeepCollapsingKeepsEachBlocksState)
{
    FoldFixture f(QString::fromUtf8(kNested));
    f.Fold();
    f.edit.Lines()->SetExpanded(0, true);
    f.edit.Lines()->SetCollapsed(1, true);
    f.Fold(true);
    EXPECT_EQ(f.Flags().left(2), QStringLiteral("EC"));
    f.Fold(false);
    EXPECT_EQ(f.Flags().left(2), QStringLiteral("CE"));
}

TEST(EditFold, UnmatchedEndsAndEdgeLines)
{
    FoldFixture f(QStringLiteral("}\nf() {\n  g();\n}"));
    f.Fold();
    EXPECT_EQ(f.Flags(), QStringLiteral(".Chh"));
    EXPECT_EQ(f.Levels(), QStringLiteral("0 0 255 255")) << "a depth of -1 is level 255";

    FoldFixture g(QStringLiteral("{\n  a;\n  b;"));
    g.Fold(false, true);
    EXPECT_EQ(g.Flags(), QStringLiteral("C..")) << "an unclosed block hides nothing; line 0 with the line before";

    FoldFixture h(QStringLiteral("x\n{\n  a;\n}"));
    h.Fold(false, true);
    EXPECT_EQ(h.Flags(), QStringLiteral("Chhh")) << "the fold starts on the line before the brace";
}

// Blocks come from the tokens the highlighter wrote: neighbouring braces share
// one run of codes, and braces after a template with a substitution spread
// over lines are still braces (the substitution opens and closes on its line).
struct FoldCase
{
    const char *name;
    const char *text;
    // Expected per-line flags in the notation of FoldFixture::Flags.
    const char *flags;
};

// Gives gtest the case name to print instead of the raw bytes of the struct.
void PrintTo(const FoldCase &c, std::ostream *os) { *os << c.name; }

class EditFoldTokens : public ::testing::TestWithParam<FoldCase>
{
};

TEST_P(EditFoldTokens, BlocksFollowTheHighlightedTokens)
{
    const FoldCase &c = GetParam();
    FoldFixture f(QString::fromUtf8(c.text));
    f.Fold();
    EXPECT_EQ(f.Flags(), QString::fromUtf8(c.flags));
}

const FoldCase kFoldCases[] = {
    {"adjacent_braces_are_two_blocks", "f({{\n  a\n}})", "Chh"},
    {"close_and_open_in_one_run", "if (a) {\n  x\n} else {\n  y\n}", "ChChh"},
    {"braces_in_strings_and_comments_do_not_count", "s = '{';\n// {\nt = \"}\";\n{\n  z\n}", "...Chh"},
    {"after_a_multiline_template", "const m = `one\ntwo ${x}`;\nclass P {\n  a = 1;\n}", ".CChh"},
};
// Test names come from each case's name, so names must stay unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, EditFoldTokens, ::testing::ValuesIn(kFoldCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(EditFold, FoldButtonsInTheGutterToggle)
{
    FoldFixture f(QString::fromUtf8(kNested));
    f.Fold();
    std::vector<int> clicks;
    f.edit.OnGutterClick = [&](int line, int index, TEasyShiftState) { clicks.push_back(line * 100 + index); };
    const int lh = f.Lh();
    const int img = 16;
    // The button image is taken as 16 pixels wide and lies left of the text by the gutter's
    // ButtonsIndent; adding half the image width aims at its centre.
    const int x = f.edit.TextLeft() - img - f.edit.Gutter()->ButtonsIndent() + img / 2;
    f.edit.MouseDown(1, 0, x, lh / 2);
    f.edit.MouseUp(1, 0, x, lh / 2);
    EXPECT_TRUE(f.edit.Lines()->GetExpanded(0));
    EXPECT_TRUE(f.edit.Lines()->GetLineVisible(2));
    f.edit.MouseDown(1, 0, x, lh + lh / 2);
    f.edit.MouseUp(1, 0, x, lh + lh / 2);
    EXPECT_TRUE(f.edit.Lines()->GetCollapsed(1)) << "the open inner block closes";
    EXPECT_EQ(clicks, (std::vector<int>{12, 113})) << "the event hears the button's image index";
    // a line that starts no fold is left alone
    const int row = f.edit.DisplayRow(QPoint(0, 4));
    ASSERT_EQ(row, 2) << "the inner body is hidden";
    f.edit.MouseDown(1, 0, x, row * lh + lh / 2);
    f.edit.MouseUp(1, 0, x, row * lh + lh / 2);
    EXPECT_FALSE(f.edit.Lines()->GetCollapsed(4) || f.edit.Lines()->GetExpanded(4));
}

TEST(EditFold, DoubleClickOnTheMarkExpands)
{
    FoldFixture f(QString::fromUtf8(kNested));
    f.Fold();
    // Column 15 lies past the 14 characters of "function a() {", where the mark sits; the 2-pixel
    // nudge keeps the point inside that cell.
    const QPoint mark = f.edit.TextToPixelPoint(QPoint(15, 0), false) + QPoint(2, 2);
    f.edit.MouseDown(1, 0, mark.x(), mark.y());
    f.edit.MouseUp(1, 0, mark.x(), mark.y());
    f.edit.MouseDown(1, 0, mark.x(), mark.y(), true);
    EXPECT_TRUE(f.edit.Lines()->GetExpanded(0));
}

// --- brackets around the caret

struct BracketCase
{
    const char *name;
    const char *text; // "|" marks the caret
    QPoint open, close;
};

void PrintTo(const BracketCase &c, std::ostream *os) { *os << c.name; }

class EditBrackets : public ::testing::TestWithParam<BracketCase>
{
};

// The text is parsed before HighlightBrackets so brackets are known by their tokens; IsBracketCell
// must be true only for the bracket's own cell, not the one after it.
TEST_P(EditBrackets, ThePairAroundTheCaretIsMarked)
{
    const BracketCase &c = GetParam();
    // The one-letter text only sets up the parser; each case loads its own text next.
    FoldFixture f(QStringLiteral("x"));
    f.edit.SetOptions(f.edit.Options() | eoHighlightBrackets);
    LoadText(f.edit, QString::fromUtf8(c.text).remove(u'|'));
    f.edit.EditSource()->ParseToLine(f.edit.LineCount());
    LoadText(f.edit, QString::fromUtf8(c.text)); // the same text; moves the caret
    f.edit.EditSource()->ParseToLine(f.edit.LineCount());
    f.edit.HighlightBrackets();
    EXPECT_EQ(f.edit.OpenBracket(), c.open);
    EXPECT_EQ(f.edit.CloseBracket(), c.close);
    if (c.open.y() >= 0) {
        EXPECT_TRUE(f.edit.IsBracketCell(c.open.x(), c.open.y()));
        EXPECT_FALSE(f.edit.IsBracketCell(c.open.x() + 1, c.open.y()));
    }
}

// Columns count from 0: in "{ f(a|, b) }" the caret at column 5 is inside the round pair at 3 and
// 8, which beats the enclosing braces, while in "{ f(a) |}" the round pair is already closed, so
// the braces at 0 and 7 are marked. (-1, -1) means no pair.
const BracketCase kBracketCases[] = {
    {"inner_of_nested_braces", "{ a { b| } c }", {4, 0}, {8, 0}},
    {"round_inside_curly_wins", "{ f(a|, b) }", {3, 0}, {8, 0}},
    {"curly_when_the_round_pair_is_closed", "{ f(a) |}", {0, 0}, {7, 0}},
    {"across_lines", "if (x) {\n  y|;\n}", {7, 0}, {0, 2}},
    {"none_outside", "a| (b)", {-1, -1}, {-1, -1}},
};
INSTANTIATE_TEST_SUITE_P(Cases, EditBrackets, ::testing::ValuesIn(kBracketCases),
                         [](const auto &i) { return std::string(i.param.name); });

// A folded document with a bracket pair marked and a column selection, as the
// widget paints it; the picture is kept under the build folder for a look.
TEST(EditFoldScreenshot, FoldedBracketsAndColumnBlock)
{
    TEasyEditWidget w;
    TEasyEditorParser parser;
    parser.SetRules(ReadDefinition());
    TEasyEdit &e = w.Editor();
    e.SetFont(TestEditFont());
    e.SetSourceOptions(e.SourceOptions() | srAllowHiddenLines);
    e.SetOptions(e.Options() | eoHighlightBrackets);
    e.SetParser(&parser);
    w.resize(520, 260);
    w.show();
    w.setFocus();
    QApplication::setActiveWindow(&w);
    LoadText(e, QStringLiteral("// sample\n"
                               "function area(w, h) {\n"
                               "  const s = w * h;\n"
                               "  return s;\n"
                               "}\n"
                               "const list = [1, 2, 3];\n"
                               "if (list.length > 2) {\n"
                               "  total(list, area(2, 3));\n"
                               "  done();\n"
                               "}\n"
                               "end();"));
    const QStringList probe{QStringLiteral("{")};
    // A second parser does the brace probe, so the one attached to the editor keeps the document's
    // strings.
    TEasyEditorParser kind;
    kind.SetRules(ReadDefinition());
    kind.SetStrings(&probe);
    kind.Reset();
    e.CollapseCode({QStringLiteral("{")}, {QStringLiteral("}")}, {QString()}, {kind.NextToken()}, true, false, false,
                   false);
    e.Lines()->SetExpanded(6, true);
    e.EditSource()->ParseToLine(e.LineCount());
    e.SetCurrentPosition(QPoint(20, 7)); // inside area(2, 3)
    e.SetSelection(QRect(QPoint(2, 7), QPoint(6, 8)), TEasySelType::slBlock);
    const QImage img = w.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(img.save(QDir::current().absoluteFilePath(QStringLiteral("editor-fold-brackets-block.png"))));
    EXPECT_EQ(e.OpenBracket(), QPoint(18, 7));
    EXPECT_EQ(e.CloseBracket(), QPoint(23, 7));
    // the rows shown: 0, 1 (folded), 5, 6, 7, 8, 9, 10
    EXPECT_EQ(e.DisplayRow(QPoint(0, 7)), 4);
    const int cw = e.Painter()->GetDefaultCharWidth();
    const QPoint inBlock = e.TextToPixelPoint(QPoint(3, 8), false) + QPoint(cw / 2, 1);
    const QPoint pastBlock = e.TextToPixelPoint(QPoint(8, 8), false) + QPoint(cw / 2, 1);
    EXPECT_NE(img.pixel(inBlock), img.pixel(pastBlock)) << "the block is painted selected";
    const QPoint bracket = e.TextToPixelPoint(QPoint(18, 7), false) + QPoint(1, 1);
    // Column 13 is the space after "list,", a plain cell on the same line as the bracket.
    const QPoint plain = e.TextToPixelPoint(QPoint(13, 7), false) + QPoint(1, 1);
    EXPECT_NE(img.pixel(bracket), img.pixel(plain)) << "the bracket cell is marked";
}

// --- special words around the caret

TEST(EditSpecialWords, TheEnclosingPairAndTheUnmatchedWords)
{
    EditFixture f;
    f.edit.SetOptions2(f.edit.Options2() | eoHighlightSpecialWords);
    const QStringList text{"begin", "  begin", "  x", "  end", "end", "end", "begin"};
    LoadText(f.edit, text.join(u'\n'));
    TEasyEditSourceMarks *marks = f.edit.EditSource()->EditMarks();
    ASSERT_NE(marks, nullptr);
    marks->SetCollectSpecialWords(true);
    TEasySpecialWords &words = marks->SpecialWords();
    const auto style = [](const QString &n) { return n == u"tresword" ? 3 : -1; };
    ASSERT_EQ(words.AddSpecialSearchWord(style, "begin", "tresword", 1, 1, 1, false, true, false), 0);
    ASSERT_EQ(words.AddSpecialSearchWord(style, "end", "tresword", 2, 0, 1, false, true, false), 1);
    for (int line = 0; line < text.size(); ++line) {
        const QString &s = text[line];
        // at is the index of the first letter; the collector is given at + 1 and the word's length
        // from there.
        const int at = int(s.indexOf(QRegularExpression(QStringLiteral("[a-z]"))));
        words.StartLine();
        words.CollectSpecialWord(line, at + 1, int(s.size()) - at, 3, s);
    }
    f.edit.SetCurrentPosition(QPoint(2, 2)); // inside the inner pair
    f.edit.UpdateSpecialWords();
    const auto &shown = f.edit.SpecialWordsDisplayed();
    ASSERT_GE(f.edit.SpecialWordStart(), 0);
    EXPECT_EQ(shown[size_t(f.edit.SpecialWordStart())].FPoint, QPoint(2, 1)) << "the inner begin";
    EXPECT_EQ(shown[size_t(f.edit.SpecialWordEnd())].FPoint, QPoint(2, 3));
    std::vector<QPoint> invalid;
    for (int i : f.edit.SpecialWordsInvalid())
        invalid.push_back(shown[size_t(i)].FPoint);
    EXPECT_EQ(invalid, (std::vector<QPoint>{{0, 5}, {0, 6}})) << "the extra end and the unclosed begin";
    int cs = -1, ce = -1;
    // Start 3 is the at + 1 of "  begin" (first letter at index 2), and End 8 is Start plus the
    // word's five letters.
    const std::vector<TEasyPosRange> r = f.edit.SpecialWordRanges(1, cs, ce);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Start, 3);
    EXPECT_EQ(r[0].End, 8);
    EXPECT_EQ(cs, 0);
    EXPECT_EQ(ce, -1);

    f.edit.SetCurrentPosition(QPoint(2, 3)); // inside the closing word
    f.edit.UpdateSpecialWords();
    EXPECT_EQ(f.edit.SpecialWordsDisplayed()[size_t(f.edit.SpecialWordStart())].FPoint, QPoint(2, 1));
}

} // namespace
