// The view side of the editor core: page moves, scrolling, scroll ranges,
// the caret kept in view, word wrap, two views on one source, the
// edit-control calls and painting.
#include "edittesthelpers.h"

#include "parserstyles.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QStringList Numbered(int n, const QString &prefix = QStringLiteral("line "))
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << prefix + QString::number(i);
    return l;
}

TEST(PageMoves, KeepThePixelRowAndStopAtTheEnds)
{
    EditFixture f;
    f.edit.EditSource()->SetStrings(Numbered(100));
    f.edit.EditSource()->JumpTo(3, 5);
    // The fixture's client area is 20 line heights tall, so a page is 20 rows.
    const int rows = f.edit.GetPageSize().y();
    ASSERT_EQ(rows, 20);
    // A page move advances by rows − 1 = 19, so the caret keeps window row 5 and column 3. The
    // caret line goes 5 → 24 → 43.
    EXPECT_TRUE(f.edit.MovePage(false));
    EXPECT_EQ(f.edit.WindowLine(), rows - 1);
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(3, 5 + rows - 1)) << "same row of the window";
    f.edit.MovePage(false);
    EXPECT_EQ(f.edit.CurrentPosition().y(), 5 + 2 * (rows - 1));
    for (int i = 0; i < 10; ++i)
        f.edit.Navigate(5);
    EXPECT_EQ(f.edit.CurrentPosition().y(), 99) << "page down on the last page reaches the last line";
    for (int i = 0; i < 10; ++i)
        f.edit.Navigate(4);
    EXPECT_EQ(f.edit.CurrentPosition().y(), 0) << "page up past the top reaches line 0";
    EXPECT_EQ(f.edit.WindowLine(), 0);
}

TEST(Scrolling, RowCommandsMoveTheWindowNotTheCaret)
{
    EditFixture f;
    f.edit.EditSource()->SetStrings(Numbered(100));
    f.edit.EditSource()->JumpTo(0, 10);
    f.edit.Navigate(50);
    f.edit.Navigate(50);
    EXPECT_EQ(f.edit.WindowLine(), 2);
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(0, 10));
    f.edit.Navigate(49);
    EXPECT_EQ(f.edit.WindowLine(), 1);
    // Command 52 centres the caret row. With 20 rows the window starts 19/2 = 9 lines above the
    // caret, at 71.
    f.edit.EditSource()->JumpTo(0, 80);
    f.edit.Navigate(52);
    EXPECT_EQ(f.edit.WindowLine(), 80 - 19 / 2) << "the caret row in the middle";
}

TEST(Scrolling, WheelNotchesAccumulateAndShiftScrollsSideways)
{
    EditFixture f;
    f.edit.EditSource()->SetStrings(Numbered(100));
    f.edit.SetWindowLine(50);
    // A delta of 120 is one notch. −60 is half a notch and is held until the next half completes
    // it; then 3 lines (the host's wheelLines) scroll, 50 → 53.
    f.edit.MouseWheel(-60, false);
    EXPECT_EQ(f.edit.WindowLine(), 50) << "half a notch waits";
    f.edit.MouseWheel(-60, false);
    EXPECT_EQ(f.edit.WindowLine(), 53);
    f.host.wheelLines = -1; // a page per notch
    // +120 with a page per notch scrolls up 20 rows, 53 → 33.
    f.edit.MouseWheel(120, false);
    EXPECT_EQ(f.edit.WindowLine(), 53 - 20);
    // −240 is two notches. With the sideways flag they move the window 0 → 2 columns and leave the
    // line at 33.
    f.edit.MouseWheel(-240, true);
    EXPECT_EQ(f.edit.WindowChar(), 2);
    EXPECT_EQ(f.edit.WindowLine(), 33);
}

TEST(Scrolling, SmallScrollsMovePixelsLargeOnesRepaint)
{
    EditFixture f;
    f.edit.EditSource()->SetStrings(Numbered(200));
    f.host.Forget();
    // A 3-line move goes through ScrollClient, shifting the band up by 3 line heights. dy is
    // negative for a move down the text.
    f.edit.SetWindowLine(3);
    ASSERT_EQ(f.host.scrolls.size(), 1u);
    EXPECT_EQ(f.host.scrolls[0].dy, -3 * f.Lh());
    EXPECT_EQ(f.host.scrolls[0].r.right() + 1, f.edit.TextRight()) << "the band ends at the text's right edge";
    f.host.Forget();
    // A 97-line jump is longer than the 20-row window. It makes no scroll call and causes a full
    // invalidation instead.
    f.edit.SetWindowLine(100);
    EXPECT_TRUE(f.host.scrolls.empty());
    EXPECT_GT(f.host.fullInvalidations, 0);
}

TEST(ScrollRange, HorizontalBarReachesTheEndOfTheLongestLine)
{
    EditFixture f;
    f.edit.SetScrollBars(TEasyScrollStyle::ssBoth);
    QStringList lines = Numbered(10);
    lines[4] = QString(5000, u'x'); // a minified line
    f.edit.EditSource()->SetStrings(lines);
    // The horizontal range is at least the line's 5000 columns plus one, and it is rounded up by
    // less than 256 more.
    f.edit.UpdateScrollBars();
    EXPECT_GE(f.host.ranges[false].first, 5001);
    EXPECT_LT(f.host.ranges[false].first, 5001 + 256) << "in steps, not far beyond";
    // scBottom shows the last column. 5000 − cols + 1 is the first column of the final page.
    f.edit.ScrollHorz(scBottom);
    const int cols = f.edit.GetPageSize().x();
    EXPECT_EQ(f.edit.WindowChar(), 5000 - cols + 1) << "the right end is in columns";
    f.edit.ScrollHorz(scTop);
    EXPECT_EQ(f.edit.WindowChar(), 0);
    // a short text keeps the classic minimum range
    f.edit.EditSource()->SetStrings(Numbered(3));
    f.edit.UpdateScrollBars();
    EXPECT_EQ(f.host.ranges[false].first, 255);
}

TEST(Scrolling, TheThumbHintNamesTheLineAtTheTop)
{
    EditFixture f;
    f.edit.EditSource()->SetStrings(Numbered(100));
    // scTrack at position 41 with mouse y 30 gives no hint until eoShowScrollHint is set.
    f.edit.DoScrollHint(scTrack, 41, 30);
    EXPECT_TRUE(f.host.hint.isEmpty()) << "only with the hint option";
    f.edit.SetOptions(f.edit.Options() | eoShowScrollHint);
    f.edit.OnScrollHint = [](int line, int, QString &s) { s += QString::number(line); };
    f.edit.DoScrollHint(scTrack, 41, 30);
    EXPECT_EQ(f.host.hint, QStringLiteral("\\rtf\\b Line : \\b0 42 41"));
    EXPECT_EQ(f.host.hintY, 30);
    // scEndScroll clears the hint.
    f.edit.DoScrollHint(scEndScroll, 0, 0);
    EXPECT_TRUE(f.host.hint.isEmpty());
}

TEST(Minimap, HoverFadesThePageOverlayOverAHundredMilliseconds)
{
    EditFixture f;
    f.edit.SetOptions2(eoMinimap);
    // Host ticks count milliseconds. Hovering starts timer 15 at 30 and fades lightness linearly
    // from 0.95 to 0.8 over 100 ms, so 50 ms gives 0.875.
    f.host.tick = 1000;
    f.edit.MinimapHover(true, false);
    EXPECT_EQ(f.host.timers[15], 30);
    EXPECT_DOUBLE_EQ(f.edit.MinimapLightness(), 0.95);
    f.host.tick = 1050;
    EXPECT_NEAR(f.edit.MinimapLightness(), 0.875, 1e-9);
    f.host.tick = 1200;
    EXPECT_DOUBLE_EQ(f.edit.MinimapLightness(), 0.8);
    // A true second argument puts the pointer on the page overlay, which gives 0.7 with no time
    // passing.
    f.edit.MinimapHover(true, true);
    EXPECT_DOUBLE_EQ(f.edit.MinimapLightness(), 0.7) << "on the page overlay";
    f.host.tick = 2000;
    // Leaving fades back: 0.875 after 50 ms and 0.95 after 100 ms.
    f.edit.MinimapHover(false, false);
    f.host.tick = 2050;
    EXPECT_NEAR(f.edit.MinimapLightness(), 0.875, 1e-9);
    f.host.tick = 2100;
    EXPECT_DOUBLE_EQ(f.edit.MinimapLightness(), 0.95);
}

TEST(ScrollRange, HideScrollBarsKeepsTheWindowOnTheLastPage)
{
    EditFixture f;
    f.edit.SetScrollBars(TEasyScrollStyle::ssBoth);
    f.edit.SetHideScrollBars(true);
    f.edit.EditSource()->SetStrings(Numbered(5));
    f.edit.UpdateScrollBars();
    EXPECT_EQ(f.host.ranges[true].second, -1) << "no vertical bar for a short text";
    f.edit.EditSource()->SetStrings(Numbered(30));
    f.edit.SetWindowLine(25);
    EXPECT_EQ(f.edit.WindowLine(), 30 - 20);
}

// One horizontal EnsureVisible case: the window's start column, how far left of it the target
// lies, whether a selection exists, and the start expected afterwards.
struct VisibleCase
{
    const char *name;
    bool selection;
    int windowChar;
    int columnsLeftOfText; // where the point lies, in columns left of the text's left edge
    int expectedWindowChar;
};

class EnsureVisibleTable : public ::testing::TestWithParam<VisibleCase>
{
};

// Without a selection the window jumps 5 columns past the target (start 20, target 18 → 13). With
// one it moves just enough to make the target its first column (→ 18).
TEST_P(EnsureVisibleTable, KeyboardMovesScrollFiveColumnsSelectionsJustEnough)
{
    const VisibleCase &c = GetParam();
    EditFixture f;
    // A single 400-column line, so any start column up to 300 is reachable.
    f.edit.EditSource()->SetStrings({QString(400, u'a')});
    f.edit.SetWindowChar(c.windowChar);
    if (c.selection)
        f.edit.SetSelection(QRect(QPoint(0, 0), QPoint(300, 0)), TEasySelType::slStream);
    f.edit.EnsureVisible(QPoint(c.windowChar - c.columnsLeftOfText, 0));
    EXPECT_EQ(f.edit.WindowChar(), c.expectedWindowChar);
}

// In 'never below 0' the target is column 3; a 5-column jump would give −2, which is clamped to 0.
const VisibleCase kVisibleCases[] = {
    {"no_selection_first_visible_column_scrolls_5", false, 20, 0, 15},
    {"no_selection_2_columns_left_scrolls_7", false, 20, 2, 13},
    {"no_selection_never_below_0", false, 3, 0, 0},
    {"selection_first_visible_column_stays", true, 20, 0, 20},
    {"selection_2_columns_left_scrolls_2", true, 20, 2, 18},
};
INSTANTIATE_TEST_SUITE_P(Horizontal, EnsureVisibleTable, ::testing::ValuesIn(kVisibleCases),
                         [](const ::testing::TestParamInfo<VisibleCase> &i) { return std::string(i.param.name); });

TEST(WordWrap, SwitchingKeepsTheFirstVisibleLineAndColumnZero)
{
    EditFixture f;
    QStringList lines;
    // Every third line is 200 characters, so wrapped row numbers no longer equal line numbers.
    for (int i = 0; i < 60; ++i)
        lines << QString(i % 3 == 0 ? 200 : 10, QChar(u'a' + i % 26)) + QStringLiteral(" end");
    f.edit.EditSource()->SetStrings(lines);
    f.edit.EditSource()->JumpTo(0, 35);
    f.edit.SetWindowLine(30);
    f.edit.SetWindowChar(4);
    f.edit.SetWordWrap(true);
    EXPECT_EQ(f.edit.WindowChar(), 0);
    QPoint first = f.edit.WrapList()->WrapPointToPoint(QPoint(0, f.edit.WindowLine()));
    EXPECT_EQ(first, QPoint(0, 30));
    f.edit.SetWindowChar(7);
    EXPECT_EQ(f.edit.WindowChar(), 0) << "no horizontal origin under word wrap";
    f.edit.SetWordWrap(false);
    EXPECT_EQ(f.edit.WindowLine(), 30);
}

TEST(WordWrap, RowsBreakAfterADelimiterAndAnEmptyTextHasOneRow)
{
    EditFixture f;
    f.edit.SetOptions(f.edit.Options() | eoBreakWordsAtMargin);
    // With the margin at 10 and break-at-margin on, rows hold at most 10 characters. They break
    // after a space where there is one and cut hard otherwise.
    f.edit.Margin()->SetPosition(10);
    f.edit.SetWordWrap(true);
    f.edit.EditSource()->SetStrings({QStringLiteral("alpha beta gamma"), QString(), QString(25, u'x')});
    QStringList rows;
    f.edit.GetWrapLines(rows);
    // 'alpha beta gamma' breaks after 'alpha ', and 'beta gamma' fits in exactly 10. The empty
    // line keeps one empty row, and 25 x's are cut 10 + 10 + 5.
    EXPECT_EQ(rows, QStringList({QStringLiteral("alpha "), QStringLiteral("beta gamma"), QString(),
                                 QString(10, u'x'), QString(10, u'x'), QString(5, u'x')}));
    f.edit.EditSource()->SetStrings({});
    f.edit.GetWrapLines(rows);
    // With no text the last visible line is at most 0.
    EXPECT_LE(f.edit.MaxVisibleLine(), 0);
    EXPECT_EQ(f.edit.WrapList()->Count(), 1) << "an empty text has its single row";
}

TEST(WordWrap, EndMovesToTheRowEndAndHomeToTheRowStart)
{
    EditFixture f;
    f.edit.SetOptions(f.edit.Options() | eoBreakWordsAtMargin);
    f.edit.Margin()->SetPosition(10);
    f.edit.SetWordWrap(true);
    LoadText(f.edit, QStringLiteral("alpha beta g|amma"));
    // Home (10) goes to the row start at column 6, 0 moves one row up, and End (11) goes to the
    // row end. Column 6 is both row 0's end and row 1's start, and only CaretPos tells them apart.
    f.edit.Navigate(10);
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(6, 0)) << "the second row starts at beta";
    f.edit.Navigate(0);
    EXPECT_EQ(f.edit.CaretPos(), QPoint(0, 0)) << "one row up";
    f.edit.Navigate(11);
    EXPECT_EQ(f.edit.CurrentPosition(), QPoint(6, 0));
    EXPECT_EQ(f.edit.CaretPos(), QPoint(6, 0)) << "the end of the first row, not the start of the second";
}

TEST(Highlighting, AFarJumpPaintsAtOnceAndColoursFollowInSlices)
{
    // Loads the JavaScript parser rules from the data directory, passing the file's lines as the
    // rule list.
    QFile def(QStringLiteral(TEST_DATA_DIR "/../../../../data/parsers/JSParser.dat"));
    ASSERT_TRUE(def.open(QIODevice::ReadOnly));
    TEasyEditorParser parser;
    parser.SetRules(QString::fromUtf8(def.readAll()).split(u'\n'));
    EditFixture f;
    f.edit.SetParser(&parser);
    // More than four parse slices of lines, so highlighting down to the end cannot finish in one
    // pass.
    const int n = 4 * TEasyEdit::ParseSlice + 500;
    f.edit.EditSource()->SetStrings(Numbered(n, QStringLiteral("var a = 'text'; // ")));
    ASSERT_FALSE(f.edit.ParsePending());
    // Ctrl+End moves the window to the last page at once. Highlighting lags behind, and timer 16
    // is set to ParseRestMs.
    f.edit.KeyDown(EasyKey::End, EasyCtrl);
    EXPECT_EQ(f.edit.WindowLine(), n - 20) << "the window is at the end at once";
    EXPECT_TRUE(f.edit.ParsePending());
    EXPECT_LT(f.edit.EditSource()->ParserStr(), n - 20) << "not everything was highlighted in one go";
    EXPECT_EQ(f.host.timers[16], TEasyEdit::ParseRestMs) << "keys keep coming: the slices wait";
    f.host.Forget();
    int ticks = 0;
    // Each TimerTick(16) parses one more slice. The 100-tick cap only ends a loop that never
    // finishes, and at least 3 ticks are expected.
    while (f.edit.ParsePending() && ticks < 100) {
        f.edit.TimerTick(16);
        ++ticks;
    }
    EXPECT_FALSE(f.edit.ParsePending());
    EXPECT_GE(ticks, 3) << "in slices";
    EXPECT_GE(f.edit.EditSource()->ParserStr(), n - 20);
    EXPECT_EQ(f.host.timers.count(16), 0u);
    EXPECT_GT(f.host.fullInvalidations, 0) << "the window is painted again with its colours";
    f.edit.SetParser(nullptr);
}

TEST(TwoViews, BothRepaintAnEditOnlyTheFocusedOneScrolls)
{
    EditFixture a, b;
    TCustomEasyEditSource source;
    source.SetStrings(Numbered(200));
    // Both views show one shared source. FocusIn on a makes it the source's active edit, the one
    // that scrolls when the source's caret moves.
    a.edit.SetEditSource(&source);
    b.edit.SetEditSource(&source);
    a.host.focus = true;
    b.host.focus = false;
    a.edit.FocusIn();
    EXPECT_EQ(source.ActiveEdit(), &a.edit);
    a.host.Forget();
    b.host.Forget();
    source.JumpTo(0, 150);
    EXPECT_GT(a.edit.WindowLine(), 100) << "the active view follows the caret";
    EXPECT_EQ(b.edit.WindowLine(), 0) << "the other stays";
    a.host.Forget();
    b.host.Forget();
    b.edit.SetWindowLine(148);
    b.host.Forget();
    // Typing in a inserts at the caret (0,150) of the shared text.
    a.edit.KeyPress(QStringLiteral("Z"));
    EXPECT_EQ(source.Strings().Get(150), QStringLiteral("Zline 150"));
    const int lh = a.Lh();
    // True if the host had a full invalidation or a rectangle covering pixel row y. The +1 below
    // puts y inside the line's row.
    auto covers = [&](const FakeHost &h, int y) {
        if (h.fullInvalidations)
            return true;
        for (const QRect &r : h.invalidated)
            if (r.top() <= y && r.bottom() >= y)
                return true;
        return false;
    };
    EXPECT_TRUE(covers(a.host, (150 - a.edit.WindowLine()) * lh + 1));
    EXPECT_TRUE(covers(b.host, (150 - 148) * lh + 1)) << "the other view repaints the edited line";
    EXPECT_EQ(b.edit.WindowLine(), 148);
    // the focus moves: the other view becomes active and scrolls
    b.host.focus = true;
    a.host.focus = false;
    b.edit.FocusIn();
    source.JumpTo(0, 10);
    EXPECT_EQ(b.edit.WindowLine(), 10);
    // source is declared after the fixtures and so destroyed before them, which is why both views
    // detach from it first.
    a.edit.SetEditSource(nullptr);
    b.edit.SetEditSource(nullptr);
}

TEST(TwoViews, DetachingReturnsToTheOwnSourceAndClearsTheSelection)
{
    EditFixture f;
    // The view's own source, which it must get back when detached.
    TCustomEasyEditSource *own = f.edit.EditSource();
    LoadText(f.edit, QStringLiteral("mine|"));
    {
        TCustomEasyEditSource shared;
        shared.SetStrings({QStringLiteral("shared text")});
        f.edit.SetEditSource(&shared);
        EXPECT_EQ(f.edit.Lines()->Get(0), QStringLiteral("shared text"));
        EXPECT_EQ(shared.ActiveEdit(), &f.edit) << "a source without an active view takes this one";
        f.edit.SetSelection(QRect(QPoint(0, 0), QPoint(6, 0)), TEasySelType::slStream);
        f.edit.SetEditSource(&shared); // the same source: nothing happens
        EXPECT_EQ(f.edit.SelType(), TEasySelType::slStream);
        // Detaching returns to own, clears the selection and leaves shared with no notifiers.
        f.edit.SetEditSource(nullptr);
        EXPECT_EQ(f.edit.EditSource(), own);
        EXPECT_EQ(f.edit.SelType(), TEasySelType::slNone);
        EXPECT_EQ(shared.NotifierCount(), 0);
        // Re-attached, then shared is destroyed at the block's end while still attached. The view
        // falls back to its own text 'mine'.
        f.edit.SetEditSource(&shared);
    }
    // the shared source went away: the view shows its own text again
    EXPECT_EQ(f.edit.EditSource(), own);
    EXPECT_EQ(f.edit.Lines()->Get(0), QStringLiteral("mine"));
}

TEST(TwoViews, AStreamSelectionFollowsEditsBeforeIt)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("ab\ncd|ef"));
    f.edit.SetOptions(f.edit.Options() | eoPersistentBlocks);
    f.edit.SetSelection(QRect(QPoint(1, 1), QPoint(3, 1)), TEasySelType::slStream);
    f.edit.EditSource()->JumpTo(0, 0);
    f.edit.ProcessKey(16);
    EXPECT_EQ(f.edit.SelText(), QStringLiteral("de"));
    EXPECT_EQ(f.edit.SelRect().top(), 2);
}

TEST(EditCalls, OffsetsBeyond16BitsAndBoundedLineCopies)
{
    EditFixture f;
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << QString(60, u'q');
    f.edit.EditSource()->SetStrings(lines);
    const int start = f.edit.TextPointToPos(QPoint(5, 1500));
    EXPECT_EQ(start, 1500 * 62 + 5);
    EXPECT_EQ(f.edit.PosToTextPoint(start), QPoint(5, 1500));
    EXPECT_EQ(f.edit.SetSel(start, start + 10), 10);
    int s = 0, e = 0;
    f.edit.GetSel(s, e);
    EXPECT_EQ(s, start) << "offsets past 65535 are reported, not zeroed";
    EXPECT_EQ(e, start + 10);
    // 2000 × 60 characters plus 1999 breaks of 2 is 123998.
    EXPECT_EQ(f.edit.SetSel(0, -1), 2000 * 60 + 1999 * 2) << "0, -1 selects all";
    // GetLine's second argument caps the copy: 7 of the 60 characters here, and 0 gives an empty
    // string.
    EXPECT_EQ(f.edit.GetLine(3, 7).size(), 7) << "never more than the capacity";
    EXPECT_TRUE(f.edit.GetLine(3, 0).isEmpty());
    EXPECT_EQ(f.edit.GetTextRange(62, 66), QStringLiteral("qqqq"));
    EXPECT_EQ(f.edit.LineIndex(2), 124);
    EXPECT_EQ(f.edit.LineFromChar(130), 2);
}

TEST(Caret, FollowsTheTextPointAndHidesWithoutFocus)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("ab\ncd|e"));
    f.edit.FocusIn();
    EXPECT_TRUE(f.host.caretShown);
    EXPECT_EQ(f.host.caretPos, QPoint(f.edit.TextLeft() + 2 * f.Cw(), f.Lh()));
    f.host.focus = false;
    f.edit.FocusOut();
    EXPECT_FALSE(f.host.caretShown);
    // a wide character takes two cells for the caret
    f.host.focus = true;
    f.edit.FocusIn();
    // The wide character before the caret fills two cells. The caret is therefore drawn at cell 2,
    // although it is after character 1.
    LoadText(f.edit, QStringLiteral("\u4e2d|x"));
    EXPECT_EQ(f.host.caretPos.x(), f.edit.TextLeft() + 2 * f.Cw());
}

TEST(Painting, GutterNumbersMarginAndMinimap)
{
    EditFixture f;
    f.edit.LineNumbers()->SetVisible(true);
    f.edit.LineNumbers()->SetStartFrom(1);
    f.edit.SetOptions2(eoMinimap | eoDrawIndentLines);
    f.edit.SetBlockIndent(0); // guides with no indent step must not divide by it
    f.edit.Resized();
    f.edit.EditSource()->SetStrings(Numbered(300, QStringLiteral("  text ")));
    QImage img(f.host.size, QImage::Format_RGB32);
    // Red fill: a red pixel anywhere on the sampled 5 × 7 grid marks an area the paint left out.
    img.fill(Qt::red);
    QPainter p(&img);
    f.edit.Paint(p, img.rect());
    p.end();
    // 20 rows fit in the fixture's window.
    EXPECT_EQ(f.edit.LastPaintedRows(), 20);
    // nothing left unpainted
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 5)
            ASSERT_NE(img.pixel(x, y), qRgb(255, 0, 0)) << x << "," << y;
    // the minimap strip holds dimmed page rows at the top and darker text marks
    EXPECT_GT(f.edit.Minimap()->GetWidth(), 0);
    EXPECT_EQ(f.edit.Minimap()->InvalidatedLinesStart(), -1) << "the strip is clean after painting";
}

TEST(Painting, FormattingMarksAndCustomDraw)
{
    EditFixture f;
    f.edit.SetOptions(f.edit.Options() | eoPaintFormattingMarks);
    LoadText(f.edit, QStringLiteral("a b"));
    QChar eolSeen;
    // Blanks the end-of-file mark and records the end-of-line mark the editor offers.
    f.edit.OnGetFormattingMark = [&](int, TEasyFormattingMark m, QChar &c) {
        if (m == TEasyFormattingMark::fmEof)
            c = QChar();
        if (m == TEasyFormattingMark::fmEol)
            eolSeen = c;
    };
    {
        // This first paint only runs the formatting-mark handler.
        QImage plain(f.host.size, QImage::Format_RGB32);
        QPainter p(&plain);
        f.edit.Paint(p, plain.rect());
    }
    bool before = false;
    f.edit.OnCustomDraw = [&](QPainter &, const QRect &, int line, int, const QString &, TEasyDrawStates s) {
        // Returning true at csdBeforeEditorPaint stops the editor's own painting, so the red fill
        // stays at the centre.
        if (s & csdBeforeEditorPaint) {
            before = true;
            return true; // the handler paints everything
        }
        return false;
    };
    QImage img(f.host.size, QImage::Format_RGB32);
    img.fill(Qt::red);
    QPainter p(&img);
    f.edit.Paint(p, img.rect());
    p.end();
    EXPECT_TRUE(before);
    EXPECT_EQ(img.pixel(img.width() / 2, img.height() / 2), qRgb(255, 0, 0)) << "left to the handler";
    // The default end-of-line mark is U+00B6 and the space mark U+00B7. The end-of-file mark stays
    // null because of the handler.
    EXPECT_EQ(eolSeen, QChar(0x00B6));
    EXPECT_EQ(f.edit.GetFormattingMark(0, TEasyFormattingMark::fmSpace), QChar(0x00B7));
    EXPECT_TRUE(f.edit.GetFormattingMark(0, TEasyFormattingMark::fmEof).isNull());
}

TEST(Painting, GutterImagesForLineStylesAndWrappedRows)
{
    EditFixture f;
    ASSERT_GT(f.edit.Gutter()->Images().Count(), 10) << "the gutter's own images";
    f.edit.LineStyles()->Add().SetImageIndex(3);
    // At margin 10 the 25-character line wraps into 3 rows. With eoPaintWrapBookmark each of its
    // two continuation rows gets a gutter image.
    f.edit.SetOptions(f.edit.Options() | eoPaintWrapBookmark | eoBreakWordsAtMargin);
    f.edit.Margin()->SetPosition(10);
    f.edit.SetWordWrap(true);
    f.edit.EditSource()->SetStrings({QStringLiteral("short"), QString(25, u'x')});
    f.edit.EditSource()->SetLineStyle(0, 0);
    std::vector<std::pair<int, int>> images; // (line, y)
    // Records each gutter image's line and its row, the rectangle's top divided by the line
    // height.
    f.edit.OnCustomDraw = [&](QPainter &, const QRect &r, int line, int, const QString &, TEasyDrawStates s) {
        if ((s & csdGutterImage) && (s & csdBeforePaint))
            images.push_back({line, r.top() / f.Lh()});
        return false;
    };
    QImage img(f.host.size, QImage::Format_RGB32);
    QPainter p(&img);
    f.edit.Paint(p, img.rect());
    // the styled line, then the two continuation rows of line 1 (rows 2 and 3)
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].first, 0);
    EXPECT_EQ(images[1], std::make_pair(1, 2));
    EXPECT_EQ(images[2], std::make_pair(1, 3));
}

TEST(Painting, FoldButtonsAreReportedAndTheTextMovesRightOfTheirColumn)
{
    EditFixture f;
    // TextLeft before any fold exists, to show that the fold column widens the left side.
    const int plainLeft = f.edit.TextLeft();
    f.edit.SetSourceOptions(f.edit.SourceOptions() | srAllowHiddenLines);
    f.edit.EditSource()->SetStrings({QStringLiteral("function a() {"), QStringLiteral("  x;"),
                                     QStringLiteral("}"), QStringLiteral("after")});
    TEasyStrings &lines = f.edit.EditSource()->Strings();
    lines.Item(0).FItemState |= istExpanded;
    lines.Item(1).FHiddenLevel = 1;
    lines.Item(2).FHiddenLevel = 1;
    EXPECT_GT(f.edit.TextLeft(), plainLeft) << "a column for the fold buttons";
    std::vector<int> buttons;
    f.edit.OnCustomDraw = [&](QPainter &, const QRect &, int line, int, const QString &, TEasyDrawStates s) {
        if ((s & csdCollapsedLine) && (s & csdBeforePaint))
            buttons.push_back(line);
        return false;
    };
    QImage img(f.host.size, QImage::Format_RGB32);
    QPainter p(&img);
    f.edit.Paint(p, img.rect());
    EXPECT_EQ(buttons, std::vector<int>({0}));
}

} // namespace
