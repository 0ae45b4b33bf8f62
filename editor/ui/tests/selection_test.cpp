// Selections of the editor core: when a selection counts as empty, keyboard
// extension, the block commands and the clipboard (column copies paste as
// blocks, other text as streams), flat offsets and the selection accessors.
#include "edittesthelpers.h"

#include <gtest/gtest.h>

namespace {

using ST = TEasySelType;

// A QRect built from two points keeps the corners as given. This lets the emptiness cases express
// rectangles whose end lies before their start.
QRect R(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); }

// One SetSelection case: the rectangle and type requested, two option switches, and the type
// expected afterwards.
struct EmptyCase
{
    const char *name;
    QRect rect;
    ST type;
    bool reduce;     // eoReduceBlockSel
    bool beyondEol;  // srBeyondEol
    ST expected;
};

// gtest uses this to print a failing parameter by its name.
void PrintTo(const EmptyCase &c, std::ostream *os) { *os << c.name; }

class SelectionEmptiness : public ::testing::TestWithParam<EmptyCase>
{
};

TEST_P(SelectionEmptiness, SetSelectionDropsEmptyOnes)
{
    const EmptyCase &c = GetParam();
    EditFixture f;
    LoadText(f.edit, QStringLiteral("abc\ndefgh\nij"));
    TEasyEditorOptions o = f.edit.Options();
    // Each case sets or clears both options explicitly, so no result depends on the defaults.
    f.edit.SetOptions(c.reduce ? o | eoReduceBlockSel : o & ~eoReduceBlockSel);
    TEasySourceOptions so = f.edit.SourceOptions();
    f.edit.SetSourceOptions(c.beyondEol ? so | srBeyondEol : so & ~srBeyondEol);
    f.edit.SetSelection(c.rect, c.type);
    EXPECT_EQ(f.edit.SelType(), c.expected);
    if (c.expected == ST::slNone)
        EXPECT_EQ(f.edit.SelRect(), R(0, 0, 0, 0)) << "an empty selection keeps no rectangle";
    else
        EXPECT_EQ(f.edit.SelRect(), c.rect);
}

const EmptyCase kEmptyCases[] = {
    {"stream_left_equals_right", R(1, 0, 1, 0), ST::slStream, false, true, ST::slNone},
    {"stream_end_before_start", R(2, 1, 1, 1), ST::slStream, false, true, ST::slNone},
    {"stream_bottom_above_top", R(0, 2, 0, 1), ST::slStream, false, true, ST::slNone},
    {"stream_over_two_lines", R(2, 0, 1, 1), ST::slStream, false, true, ST::slStream},
    {"stream_only_beyond_line_end", R(3, 0, 5, 0), ST::slStream, false, false, ST::slNone},
    {"stream_beyond_line_end_allowed", R(3, 0, 5, 0), ST::slStream, false, true, ST::slStream},
    {"block_left_equals_right_kept", R(1, 0, 1, 2), ST::slBlock, false, true, ST::slBlock},
    {"block_left_equals_right_reduced", R(1, 0, 1, 2), ST::slBlock, true, true, ST::slNone},
    {"block_right_before_left", R(2, 0, 1, 2), ST::slBlock, false, true, ST::slNone},
    {"block_bottom_above_top", R(0, 2, 1, 1), ST::slBlock, false, true, ST::slNone},
};
INSTANTIATE_TEST_SUITE_P(Cases, SelectionEmptiness, ::testing::ValuesIn(kEmptyCases),
                         [](const auto &i) { return std::string(i.param.name); });

// --- keyboard extension: stream, column and line selections

struct ExtendCase
{
    const char *name;
    const char *text;
    // Keystrokes are sent in order. A bar in the text marks the starting caret, as "a|bcd" with
    // two Shift+Right steps selecting "bc" shows.
    std::vector<Stroke> keys;
    ST type;
    const char *selected;
};

void PrintTo(const ExtendCase &c, std::ostream *os) { *os << c.name; }

class SelectionExtension : public ::testing::TestWithParam<ExtendCase>
{
};

TEST_P(SelectionExtension, KeysSelect)
{
    const ExtendCase &c = GetParam();
    EditFixture f;
    LoadText(f.edit, QString::fromUtf8(c.text));
    Send(f.edit, c.keys);
    EXPECT_EQ(f.edit.SelType(), c.type);
    EXPECT_EQ(f.edit.SelText(), QString::fromUtf8(c.selected));
}

using namespace EasyKey;
constexpr TEasyShiftState S = EasyShift, A = EasyAlt;

// SelText joins lines with "\r\n". The column block starts at (1,0), goes down two rows and right
// one, covering columns 1 and 2 of all three lines.
const ExtendCase kExtendCases[] = {
    {"shift_right_twice", "a|bcd", {K(Right, S), K(Right, S)}, ST::slStream, "bc"},
    {"shift_down_crosses_a_line", "ab|c\ndef", {K(Down, S)}, ST::slStream, "c\r\nde"},
    {"shift_left_after_right_shrinks", "a|bcd", {K(Right, S), K(Right, S), K(Left, S)}, ST::slStream, "b"},
    {"back_to_the_anchor_is_empty", "a|bcd", {K(Right, S), K(Left, S)}, ST::slNone, ""},
    {"extends_upwards_from_the_anchor", "abc\nde|f", {K(Up, S)}, ST::slStream, "c\r\nde"},
    {"shift_alt_makes_a_column_block", "a|bcd\nefgh\nijkl", {K(Down, S | A), K(Down, S | A), K(Right, S | A)},
     ST::slBlock, "bc\r\nfg\r\njk"},
};
INSTANTIATE_TEST_SUITE_P(Cases, SelectionExtension, ::testing::ValuesIn(kExtendCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(SelectionExtension, ExtendsFromTheAnchorWhicheverSideTheCaretIs)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("abcdef"));
    f.edit.SetCurrentPosition(QPoint(3, 0));
    // The caret at 3 is the anchor, and two steps left select 1..3. A step right then moves only
    // the caret end, from 1 to 2.
    f.edit.SelectStreamBlock(2); // left
    f.edit.SelectStreamBlock(2);
    EXPECT_EQ(f.edit.SelRect(), R(1, 0, 3, 0));
    f.edit.SelectStreamBlock(3); // right: shrinks from the caret side
    EXPECT_EQ(f.edit.SelRect(), R(2, 0, 3, 0));
    EXPECT_EQ(f.edit.SelText(), QStringLiteral("c"));
}

// --- block commands and the clipboard

TEST(SelectionBlocks, PasteOfThreeLinesAtColumnTwoOfLineFive)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("0\n1\n2\n3\n4\nxxyy\n6"));
    // The caret splits xxyy between xx and yy. The stream paste puts yy after the last pasted
    // line, leaves the caret after c at (1,7), and selects the pasted text from (2,5).
    f.edit.SetCurrentPosition(QPoint(2, 5));
    f.edit.PasteStrings({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, ST::slStream);
    EXPECT_EQ(DumpText(f.edit), QStringLiteral("0\n1\n2\n3\n4\nxxa\nb\nc|yy\n6"));
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(1, 7));
    EXPECT_EQ(f.edit.SelType(), ST::slStream);
    EXPECT_EQ(f.edit.SelRect(), R(2, 5, 1, 7));
}

TEST(SelectionBlocks, ColumnCopyPastesAsABlockEvenBelowTheText)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("abcd\nefgh\nijkl\nxy"));
    // A block includes its right column, so R(1,0,2,1) copies bc and fg. The clipboard text uses
    // "\n", and the host records the column flag.
    f.edit.SetSelection(R(1, 0, 2, 1), ST::slBlock);
    f.edit.ProcessBlock(22);
    EXPECT_EQ(f.host.clipboard, QStringLiteral("bc\nfg"));
    EXPECT_TRUE(f.host.clipboardColumn);
    f.edit.SetSelType(ST::slNone);
    f.edit.SetCurrentPosition(QPoint(1, 3));
    f.edit.SetOptions(f.edit.Options() | eoPersistentBlocks);
    // The paste at (1,3) starts on the last line. The row below the text is added, and that new
    // line is padded with one blank to reach column 1.
    f.edit.ProcessBlock(24);
    EXPECT_EQ(DumpText(f.edit), QStringLiteral("abcd\nefgh\nijkl\nxbcy\n |fg")) << "the caret ends on the last row";
    EXPECT_EQ(f.edit.SelType(), ST::slBlock);
    EXPECT_EQ(f.edit.SelRect(), R(1, 3, 2, 4)) << "the pasted block is selected";
}

TEST(SelectionBlocks, TextFromOtherProgramsPastesAsAStream)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("ab|cd\nef"));
    f.host.clipboard = QStringLiteral("12\n34");
    f.host.clipboardColumn = false; // no column flag: another program wrote it
    f.edit.ProcessBlock(24);
    EXPECT_EQ(DumpText(f.edit), QStringLiteral("ab12\n34|cd\nef"));
    EXPECT_EQ(f.edit.SelType(), ST::slNone);
}

TEST(SelectionBlocks, CopyingAWholeLineGivesOneLineBreak)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("one\ntw|o\nthree"));
    // After command 34 with the caret inside "two", the copy holds the whole line followed by a
    // single "\n".
    f.edit.ProcessBlock(34);
    f.edit.ProcessBlock(22);
    EXPECT_EQ(f.host.clipboard, QStringLiteral("two\n"));
    EXPECT_FALSE(f.host.clipboardColumn);
}

TEST(SelectionBlocks, CutKeepsTheTextWhenTheClipboardFails)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("hello world"));
    f.edit.SetSelection(R(0, 0, 5, 0), ST::slStream);
    // While the host clipboard fails, the cut deletes nothing.
    f.host.clipboardWorks = false;
    f.edit.ProcessBlock(23);
    EXPECT_EQ(f.edit.Lines()->Get(0), QStringLiteral("hello world")) << "nothing lost";
    f.host.clipboardWorks = true;
    f.edit.ProcessBlock(23);
    EXPECT_EQ(f.edit.Lines()->Get(0), QStringLiteral(" world"));
    EXPECT_EQ(f.host.clipboard, QStringLiteral("hello"));
}

TEST(SelectionBlocks, CutLineTakesOnlyTheLinesTheSelectionReaches)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("a\nb\nc\nd"));
    f.edit.SetSelection(R(0, 1, 0, 2), ST::slStream); // ends at column 0 of line 2
    f.edit.ProcessBlock(74);
    EXPECT_EQ(f.host.clipboard, QStringLiteral("b\n"));
    EXPECT_EQ(f.edit.Lines()->Count(), 3);
    EXPECT_EQ(f.edit.Lines()->Get(1), QStringLiteral("c"));
}

TEST(SelectionBlocks, LineTransformationsOnTheSelectedLines)
{
    struct Case
    {
        int code;
        const char *before, *after;
    } cases[] = {
        {37, "    x\nyz\n  w", "  x\nyz\nw"}, // unindent removes only blanks
        {33, "x\n\ny", "  x\n\n  y"},       // indent leaves empty lines alone
        {35, "ab\ncD", "AB\nCD"},
        {36, "AB\ncD", "ab\ncd"},
        {46, "aB\nc", "Ab\nC"},
        {59, "hello wORLD\nx y", "Hello World\nX Y"},
    };
    for (const Case &c : cases) {
        EditFixture f;
        LoadText(f.edit, QString::fromUtf8(c.before));
        // Every case runs command 44 before its own code. The results show the transformation then
        // reaches each line of the text.
        f.edit.ProcessBlock(44);
        f.edit.ProcessBlock(uint8_t(c.code));
        QStringList got;
        for (int i = 0; i < f.edit.LineCount(); ++i)
            got << f.edit.Lines()->Get(i);
        EXPECT_EQ(got.join(u'\n'), QString::fromUtf8(c.after)) << "code " << c.code;
    }
}

TEST(SelectionBlocks, BlockMarksMakeASelection)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("abcdef"));
    f.edit.SetCurrentPosition(QPoint(1, 0));
    // The first mark alone makes no selection. The second mark, at column 4, gives the stream from
    // 1 to 4.
    f.edit.ProcessBlock(29);
    EXPECT_EQ(f.edit.SelType(), ST::slNone);
    f.edit.SetCurrentPosition(QPoint(4, 0));
    f.edit.ProcessBlock(38);
    EXPECT_EQ(f.edit.SelText(), QStringLiteral("bcd"));
}

TEST(SelectionBlocks, ToggleHidesAndBringsBackTheSelection)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("abcdef"));
    f.edit.SetSelection(R(1, 0, 3, 0), ST::slStream);
    // Hiding clears the selection type, and showing it again restores the same rectangle.
    f.edit.ToggleSelectionVisible();
    EXPECT_EQ(f.edit.SelType(), ST::slNone);
    f.edit.ToggleSelectionVisible();
    EXPECT_EQ(f.edit.SelRect(), R(1, 0, 3, 0));
}

TEST(SelectionBlocks, DeletingUpToAFoldMarkKeepsTheHiddenLines)
{
    EditFixture f;
    f.edit.SetSourceOptions(f.edit.SourceOptions() | srAllowHiddenLines);
    LoadText(f.edit, QStringLiteral("head\nfn {\n  body1\n  body2\n}\ntail"));
    TEasyStrings *lines = f.edit.Lines();
    lines->SetCollapsed(1, true);
    for (int i = 2; i <= 4; ++i)
        lines->SetVisible(i, false);
    ASSERT_FALSE(lines->GetLineVisible(3));
    // from inside "head" to beyond the end of the folded line, onto its mark
    f.edit.SetSelection(R(2, 0, 6, 1), ST::slStream);
    // The deletion removes "ad" of head plus the fold line up to past its end, with its break. The
    // hidden body lines survive and are made visible again.
    f.edit.ProcessBlock(25);
    QStringList got;
    for (int i = 0; i < f.edit.LineCount(); ++i)
        got << lines->Get(i);
    EXPECT_EQ(got, QStringList({"he", "  body1", "  body2", "}", "tail"})) << "the folded body is kept";
    for (int i = 0; i < f.edit.LineCount(); ++i)
        EXPECT_TRUE(lines->GetLineVisible(i)) << "line " << i << " is not left hidden without its fold";
}

// --- flat offsets and the selection accessors

TEST(FlatOffsets, EveryBreakCountsTwo)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("a\nbc"));
    struct
    {
        QPoint pt;
        int pos;
    } toPos[] = {{{0, 0}, 0}, {{1, 0}, 1}, {{5, 0}, 1}, {{0, 1}, 3}, {{1, 1}, 4}, {{2, 1}, 5}, {{0, 3}, 9}};
    for (const auto &c : toPos)
        EXPECT_EQ(f.edit.TextPointToPos(c.pt), c.pos) << c.pt.x() << "," << c.pt.y();
    struct
    {
        int pos;
        QPoint pt;
    } toPt[] = {{-1, {0, 0}}, {0, {0, 0}}, {1, {1, 0}}, {2, {0, 1}}, {3, {0, 1}}, {5, {2, 1}}, {9, {0, 3}}};
    for (const auto &c : toPt)
        EXPECT_EQ(f.edit.PosToTextPoint(c.pos), c.pt) << c.pos;
}

TEST(FlatOffsets, TextLengthIsTheEndOffsetWhateverTheBreaks)
{
    struct
    {
        const char *text;
        int len;
    } cases[] = {{"", 0}, {"abc", 3}, {"a\nb", 4}, {"a\n\nbc", 7}};
    for (const auto &c : cases) {
        EditFixture f;
        f.edit.EditSource()->Strings().SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(f.edit.GetTextLen(), c.len) << c.text;
        const int last = std::max(f.edit.LineCount() - 1, 0);
        EXPECT_EQ(f.edit.GetTextLen(), f.edit.TextPointToPos(QPoint(EasyMaxInt, last))) << c.text;
    }
}

TEST(FlatOffsets, TabsCountAsOneStoredCharacter)
{
    EditFixture f;
    f.edit.SetSourceOptions(f.edit.SourceOptions() | srUseTab);
    f.edit.EditSource()->SetTabStops(QStringLiteral("4"));
    LoadText(f.edit, QStringLiteral("x\n\tab"));
    // display column 4 of line 1 is the "a" after the tab
    EXPECT_EQ(f.edit.TextPointToPos(QPoint(4, 1)), 3 + 1);
    EXPECT_EQ(f.edit.PosToTextPoint(3 + 1), QPoint(4, 1));
}

TEST(SelectionAccess, SelStartAndSelLength)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("ab\ncd"));
    f.edit.SetSelLength(0);
    EXPECT_EQ(f.edit.SelType(), ST::slNone) << "0 with no selection does nothing";
    f.edit.SetSelStart(0);
    // A length of 3 ends inside the break after ab, so the selection takes the whole break and
    // reports a length of 4.
    f.edit.SetSelLength(3);
    EXPECT_EQ(f.edit.SelText(), QStringLiteral("ab\r\n")) << "a line break counts two";
    EXPECT_EQ(f.edit.SelLength(), 4);
    f.edit.SetSelStart(4);
    EXPECT_EQ(f.edit.SelType(), ST::slNone);
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(0, 1));
    EXPECT_EQ(f.edit.SelStart(), 4);
}

TEST(SelectionAccess, WritingSelTextIsOneUndoStep)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("abcd\nefgh\nijkl"));
    // The block includes its right column, so bcd and fgh are removed, leaving a and e. X\nY\n is
    // then inserted at (1,0) as a stream.
    f.edit.SetSelection(R(1, 0, 3, 1), ST::slBlock);
    f.edit.SetSelText(QStringLiteral("X\nY\n"));
    EXPECT_EQ(f.edit.Lines()->Get(0), QStringLiteral("aX"));
    EXPECT_EQ(f.edit.Lines()->Get(1), QStringLiteral("Y"));
    EXPECT_EQ(f.edit.Lines()->Get(2), QString()) << "a final line break is inserted too, as a stream";
    EXPECT_EQ(f.edit.Lines()->Get(3), QStringLiteral("e"));
    EXPECT_EQ(f.edit.Lines()->Get(4), QStringLiteral("ijkl"));
    f.edit.EditSource()->Undo();
    EXPECT_EQ(f.edit.Lines()->Get(0), QStringLiteral("abcd"));
    EXPECT_EQ(f.edit.Lines()->Get(1), QStringLiteral("efgh"));
    EXPECT_FALSE(f.edit.EditSource()->UndoAvailable()) << "delete and insert went as one step";
}

TEST(SelectionAccess, WritingTheSelectedTextChangesNothing)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("abcd"));
    f.edit.SetSelection(R(1, 0, 3, 0), ST::slStream);
    // The new text equals the selection, so no edit is recorded.
    f.edit.SetSelText(QStringLiteral("bc"));
    EXPECT_FALSE(f.edit.EditSource()->UndoAvailable());
}

TEST(SelectionAccess, BracketJumpAndBookmarkQuarterPage)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("f(a[1], b)\nx"));
    f.edit.SetCurrentPosition(QPoint(1, 0));
    // The ( at 1 matches the ) at 9, passing over the inner [ and ]. A second jump returns to 1.
    f.edit.FindBracket();
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(9, 0));
    f.edit.FindBracket();
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(1, 0));
    f.edit.SetCurrentPosition(QPoint(0, 0));
    f.edit.FindBracket();
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(0, 0)) << "not on a bracket: nothing";

    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("line %1").arg(i);
    LoadText(f.edit, many.join(u'\n'));
    f.edit.EditSource()->SetBookMark(1, QPoint(0, 99));
    f.edit.SetWindowLine(100);
    f.edit.GoToBookMark(1);
    const int page = f.edit.GetPageSize().y();
    EXPECT_EQ(f.edit.WindowLine(), 99 - page / 4) << "a quarter page below the top";
}

} // namespace
