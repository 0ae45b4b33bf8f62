// Page settings, header and footer macros, lazy pagination and the rulers
// that follow the current page.
#include "easypages.h"
#include "easyruler.h"
#include "easyeditwidget.h"
#include "edittesthelpers.h"

#include <QBuffer>
#include <QDateTime>

#include <gtest/gtest.h>

namespace {

struct PagedFixture : EditFixture
{
    explicit PagedFixture(int lines, TEasyPageType type = TEasyPageType::ptPageLayout)
    {
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text << QStringLiteral("line %1").arg(i + 1);
        edit.EditSource()->SetStrings(text);
        edit.Pages()->SetPixelsPerInch(96, 96);
        edit.SetPageType(type);
    }
    TEasyPages &P() { return *edit.Pages(); }
    // Counts the whole text rows that fit on page 0: its real pixel height minus the top and
    // bottom indents, divided by the line height, with any partial row dropped. For example, a
    // Letter page is 279 mm, which gives 279 * 960 / 254 = 1054.5, rounded to 1054 pixels before
    // the indents are taken off.
    int RowsPerPage()
    {
        const TEasyPage &p = P().Items(0);
        return (p.GetRealPageSize().height() - p.TopIndent() - p.BottomIndent()) / Lh();
    }
};

// A fresh editor starts with exactly one page, and its defaults are what the header and footer
// macro tests expand: the date macro on the right of the header and the page counter in the centre
// of the footer.
TEST(Pages, ANewEditorHasOneLetterPageWithDateHeaderAndPageFooter)
{
    TEasyEdit e;
    ASSERT_EQ(e.Pages()->Count(), 1);
    TEasyPage &p = *e.DefaultPage();
    EXPECT_EQ(p.PageSize(), TEasyPageSize::psLetter);
    EXPECT_EQ(QSize(p.PageWidth(), p.PageHeight()), QSize(216, 279));
    EXPECT_EQ(p.Orientation(), TEasyPageOrientation::pgPortrait);
    EXPECT_EQ(p.Header().RightText(), QStringLiteral("\\[date]"));
    EXPECT_EQ(p.Footer().CenterText(), QStringLiteral("page \\[page] of \\[pages]"));
    EXPECT_EQ(p.LeftIndent(), 24);
    EXPECT_EQ(p.LeftGutterWidth(), 64);
    EXPECT_EQ(e.CurrentPage(), &p) << "outside paged views the current page is page 0";
}

TEST(Pages, SizeKindsOrientationAndClampedSetters)
{
    TEasyEdit e;
    e.Pages()->SetPixelsPerInch(96, 96);
    TEasyPage &p = *e.DefaultPage();
    // Any width that matches no standard size turns the size kind into psOther, and choosing a
    // named kind afterwards restores its millimetre size.
    p.SetPageWidth(200);
    EXPECT_EQ(p.PageSize(), TEasyPageSize::psOther);
    p.SetPageSize(TEasyPageSize::psA4);
    EXPECT_EQ(QSize(p.PageWidth(), p.PageHeight()), QSize(210, 297));
    // Worked example: 210 * 960 / 254 = 793.7, rounded to 794, and 297 * 960 / 254 = 1122.5,
    // rounded to 1123.
    EXPECT_EQ(p.GetRealPageSize(), QSize(794, 1123)); // mm * 10 * 96 / 254, rounded
    // Landscape swaps the two pixel dimensions, so 794 x 1123 becomes 1123 x 794.
    p.SetOrientation(TEasyPageOrientation::pgLandscape);
    EXPECT_EQ(p.GetRealPageSize(), QSize(1123, 794));
    // Negative indents and gutters are clamped to 0 rather than rejected.
    p.SetLeftIndent(-5);
    p.SetTopGutterHeight(-1);
    EXPECT_EQ(p.LeftIndent(), 0);
    EXPECT_EQ(p.TopGutterHeight(), 0);
    // Add copies page 0 as it is at that moment, so the A4 size and landscape orientation set
    // above carry over to the new page.
    TEasyPage &q = e.Pages()->Add();
    EXPECT_EQ(q.PageSize(), TEasyPageSize::psA4) << "a new page copies page 0";
    EXPECT_EQ(q.Orientation(), TEasyPageOrientation::pgLandscape);
}

TEST(HeaderMacros, ExpandByNameIgnoringCase)
{
    // A fixed moment, so the expected date and time text can be built with the same QLocale short
    // formats that the expansion is checked against.
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6));
    struct Case
    {
        QString in, out;
    };
    // Macro names match in any letter case. A name the expander does not know, a bracket without
    // its leading backslash and a name containing a space are all left exactly as written.
    const Case cases[] = {
        {"page \\[page] of \\[pages]", "page 3 of 7"},
        {"\\[PAGE]/\\[Pages]", "3/7"},
        {"by \\[username]", "by tester"},
        {"\\[date]", QLocale().toString(now.date(), QLocale::ShortFormat)},
        {"\\[time]", QLocale().toString(now.time(), QLocale::ShortFormat)},
        {"\\[chapter] stays", "\\[chapter] stays"},
        {"[page] needs its backslash", "[page] needs its backslash"},
        {"\\[bad name]", "\\[bad name]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EasyExpandHeaderMacros(c.in, 2, 7, now, QStringLiteral("tester")), c.out) << c.in.toStdString();
    // An empty user name expands to nothing at all, leaving an empty result.
    EXPECT_EQ(EasyExpandHeaderMacros(QStringLiteral("\\[username]"), 0, 1, now, QString()), QString());
}

TEST(HeaderMacros, RoomsOfTheThreeTexts)
{
    struct Case
    {
        int l, c, r;
        TEasyHeaderRooms rooms;
    };
    // Each case gives three text widths within a total of 300 and the rooms expected back. A
    // text's own room is the full 300, while its neighbours lose part of it plus an 8-pixel gap.
    // For example, a 50-pixel left text leaves 300 - 50 - 8 = 242 for both the centre and the
    // right. A 60-pixel centre text costs each side only half of it: 300 - 30 - 8 = 262.
    const Case cases[] = {
        {50, 0, 0, {300, 300 - 50 - 8, 300 - 50 - 8}},
        {50, 60, 0, {300 - 30 - 8, 300 - 50 - 8, 300 - 30 - 8}},
        {0, 0, 200, {300 - 150 - 8, 300 - 100 - 8, 300}},
        {0, 400, 0, {300 - 100 - 8, 300, 300 - 100 - 8}},
    };
    for (const Case &c : cases) {
        const TEasyHeaderRooms r = EasyHeaderRooms(300, c.l, c.c, c.r);
        EXPECT_EQ(r.Left, c.rooms.Left) << c.l << " " << c.c << " " << c.r;
        EXPECT_EQ(r.Center, c.rooms.Center) << c.l << " " << c.c << " " << c.r;
        EXPECT_EQ(r.Right, c.rooms.Right) << c.l << " " << c.c << " " << c.r;
    }
}

TEST(PrintSettings, DefaultsAndTheStoredForm)
{
    TEasyPrintSettings a;
    EXPECT_EQ(a.GetKey(), QStringLiteral("PrintSettings"));
    // The default option set includes wrapping, colour, header, page numbers, syntax and progress.
    // The progress option is the one AJobTheSystemAbortsReportsFailureNotCompletion switches on
    // again.
    EXPECT_EQ(a.Options, prWrapLines | prPrintColor | prPrintHeader | prPageNumbers | prPrintSyntax | prDisplayProgress);
    EXPECT_EQ(a.Scope, TEasyPrintScope::psGlobal);
    EXPECT_EQ(a.Font.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(a.Font.pointSize(), 10);
    a.Options = prLineNumbers | prUsePrinterFont;
    a.Scope = TEasyPrintScope::psSelectedText;
    a.Header = QStringLiteral("\\[username]: \\[page]");
    a.Indent = 12;
    a.Font.setPointSize(9);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // Writing leaves the buffer positioned at its end, so it is sought back to 0 before reading
    // the object back in.
    WriteObjectToStream(buffer, a);
    buffer.seek(0);
    TEasyPrintSettings b;
    ASSERT_TRUE(ReadObjectFromStream(buffer, b));
    EXPECT_EQ(b.Options, a.Options);
    EXPECT_EQ(b.Scope, a.Scope);
    EXPECT_EQ(b.Header, a.Header);
    EXPECT_EQ(b.Indent, 12);
    EXPECT_EQ(b.Font.pointSize(), 9);
    // Assign takes options, scope and header only.
    TEasyPrintSettings c;
    c.Assign(a);
    EXPECT_EQ(c.Options, a.Options);
    EXPECT_EQ(c.Header, a.Header);
    EXPECT_EQ(c.Indent, 0);
    EXPECT_EQ(c.Font.pointSize(), 10);
}

TEST(Pagination, PagesAreLaidOutLazilyUpToTheLookedUpPoint)
{
    PagedFixture f(300);
    const int rows = f.RowsPerPage();
    ASSERT_GT(rows, 10);
    // With true, the point's y is a line index. The raw lookup returns -1 both at the origin and
    // for negative points.
    EXPECT_EQ(f.P().GetPageIndexAt(QPoint(0, 0), true), -1);
    EXPECT_EQ(f.P().GetPageIndexAt(QPoint(-3, -1), true), -1);
    EXPECT_EQ(f.P().PageIndexOf(QPoint(0, 0), true), 0) << "the editor's lookup turns -1 into page 0";
    // After PageIndexOf has laid out page 0, the valid layout reaches index 1, and only that one
    // page exists so far.
    EXPECT_EQ(f.P().ChangedPageIndex(), 1);
    EXPECT_EQ(f.P().Count(), 1) << "\\[pages] counts the pages laid out so far";
    EXPECT_EQ(f.P().GetPageIndexAt(QPoint(0, rows + 2), true), 1);
    EXPECT_EQ(f.P().Count(), 2);
    const TEasyPage &p1 = f.P().Items(1);
    EXPECT_EQ(p1.StartLine(), rows);
    EXPECT_EQ(p1.EndLine(), 2 * rows - 1);
    // A page's outer top is the previous page's outer top plus its outer height, plus this page's
    // top gutter, which is the gap between the sheets.
    EXPECT_EQ(p1.OuterTop(), f.P().Items(0).OuterTop() + f.P().Items(0).OuterHeight() + p1.TopGutterHeight());
    f.P().LayoutAll();
    EXPECT_EQ(f.P().Count(), (300 + rows - 1) / rows);
    EXPECT_EQ(f.P().Items(f.P().Count() - 1).EndLine(), 299);
    // A layout pixel height finds its page too, gap included.
    const TEasyPage &p2 = f.P().Items(2);
    // With false, y is a layout pixel. A point 3 pixels above page 2's top lies in the gutter
    // before it and still belongs to page 2.
    EXPECT_EQ(f.P().GetPageIndexAt(QPoint(0, p2.OuterTop() + 5), false), 2);
    EXPECT_EQ(f.P().GetPageIndexAt(QPoint(0, p2.OuterTop() - 3), false), 2);
    f.edit.EditSource()->JumpTo(0, 2 * rows + 1);
    EXPECT_EQ(f.edit.CurrentPage(), &f.P().Items(2));
}

TEST(Pagination, PageBreaksUseTheTextHeightAndShorterTextDropsPages)
{
    PagedFixture f(120, TEasyPageType::ptPageBreaks);
    const int rows = f.RowsPerPage();
    f.P().LayoutAll();
    ASSERT_EQ(f.P().Count(), (120 + rows - 1) / rows);
    // With page breaks, a page is only as tall as its text rows, with no indents or gutter, so
    // page 1 starts directly under page 0.
    EXPECT_EQ(f.P().Items(0).OuterHeight(), rows * f.Lh());
    EXPECT_EQ(f.P().Items(1).OuterTop(), rows * f.Lh());
    QStringList shorter;
    for (int i = 0; i < 5; ++i)
        shorter << QStringLiteral("x");
    f.edit.EditSource()->SetStrings(shorter);
    // After the text is replaced, invalidating from page 0 before laying out again is what drops
    // the pages that no longer have lines.
    f.P().InvalidateFrom(0);
    f.P().LayoutAll();
    EXPECT_EQ(f.P().Count(), 1);
}

TEST(Pagination, ChangingAPageLaysItOutAgain)
{
    PagedFixture f(200);
    f.P().LayoutAll();
    const int rows = f.RowsPerPage();
    ASSERT_EQ(f.P().Items(1).StartLine(), rows);
    // Changing any setting of page 0 lowers the valid layout index to 0, so the next LayoutAll
    // redoes every page with the fewer rows that now fit.
    f.edit.DefaultPage()->SetTopIndent(300);
    EXPECT_EQ(f.P().ChangedPageIndex(), 0);
    f.P().LayoutAll();
    EXPECT_EQ(f.P().Items(1).StartLine(), f.RowsPerPage()) << "page 0 holds fewer lines now";
    EXPECT_LT(f.RowsPerPage(), rows);
}

TEST(Pagination, AnEditLowersTheValidLayoutToItsPage)
{
    // (with page breaks: in page layout the caret's page is laid out again
    // at once to place the caret)
    PagedFixture f(200, TEasyPageType::ptPageBreaks);
    f.P().LayoutAll();
    const int rows = f.RowsPerPage();
    // After a full layout, 200 lines give at least 3 valid pages, so a lower index after typing
    // shows the edit's effect.
    ASSERT_GE(f.P().ChangedPageIndex(), 3);
    f.edit.EditSource()->JumpTo(0, rows + 3); // on page 1
    f.edit.KeyPress(QStringLiteral("x"));
    // Typing a character on page 1 lowers the valid index to that page, and inserting text on page
    // 0 lowers it to 0.
    EXPECT_EQ(f.P().ChangedPageIndex(), 1);
    f.edit.EditSource()->JumpTo(0, 2);
    f.edit.InsertTypedText(QStringLiteral("y"));
    EXPECT_EQ(f.P().ChangedPageIndex(), 0);
}

TEST(PageRulers, FollowTheCurrentPageAndDraggedIndentsChangeIt)
{
    PagedFixture f(50);
    TEasyRuler horz, vert;
    horz.SetPixelsPerInch(96);
    vert.SetPixelsPerInch(96);
    f.edit.SetRulers(&horz, &vert);
    TEasyPage &p = *f.edit.DefaultPage();
    const QRect r = p.ClientSheetRect();
    // QRect::right() is inclusive, so the page's end on the horizontal ruler is one past it.
    EXPECT_EQ(horz.PageStart(), r.left());
    EXPECT_EQ(horz.PageEnd(), r.right() + 1);
    // The left page indent on the ruler counts from the text's left edge, past the gutter, plus
    // the page's default left indent of 24.
    EXPECT_EQ(horz.LeftPageIndent(), f.edit.TextLeft() + 24);
    EXPECT_EQ(horz.RightPageIndent(), 24);
    EXPECT_FALSE(horz.Options() & roFixedIndents);
    EXPECT_FALSE(horz.Options() & roShowSliders) << "no sliders without word wrap";
    EXPECT_EQ(vert.Orientation(), TEasyRulerOrientation::roVertical);
    EXPECT_EQ(vert.PageStart(), r.top());
    // On the vertical ruler, the left page indent is the page's top indent.
    EXPECT_EQ(vert.LeftPageIndent(), p.TopIndent());

    // Dragging the left indentation sets the page's left indent (the
    // gutter stays out of it); the right one its right indent.
    horz.SetOptions(horz.Options() & ~roDiscrete);
    horz.MouseDown(QPoint(horz.IndentationPos(horz.Indentations()[0]), 10));
    // The target is PageStart + TextLeft + 60. Taking off the text's left edge leaves a left
    // indent of exactly 60.
    horz.MouseMove(QPoint(horz.PageStart() + f.edit.TextLeft() + 60, 10));
    horz.MouseUp();
    EXPECT_EQ(p.LeftIndent(), 60);
    vert.SetOptions(vert.Options() & ~roDiscrete);
    // Indentations()[1] on the vertical ruler is the bottom one, and dragging it to 50 pixels
    // above the page end gives a bottom indent of 50.
    vert.MouseDown(QPoint(10, vert.IndentationPos(vert.Indentations()[1])));
    vert.MouseMove(QPoint(10, vert.PageEnd() - 50));
    vert.MouseUp();
    EXPECT_EQ(p.BottomIndent(), 50);

    // Outside page layout the indents are fixed at 0.
    f.edit.SetPageType(TEasyPageType::ptNormal);
    EXPECT_TRUE(horz.Options() & roFixedIndents);
    EXPECT_EQ(horz.LeftPageIndent(), 0);
    // Outside page layout, the horizontal ruler's page runs across the editor's whole client
    // width.
    EXPECT_EQ(horz.PageEnd(), f.edit.ClientWidth());
}

} // namespace

namespace {

TEST(PageBreaks, ADottedLineEndsEachPageInTheView)
{
    TEasyEditWidget w;
    w.Editor().SetFont(TestEditFont());
    QStringList text;
    for (int i = 0; i < 300; ++i)
        text << QStringLiteral("x");
    w.Editor().EditSource()->SetStrings(text);
    w.Editor().Pages()->SetPixelsPerInch(96, 96);
    TEasyPage &page = *w.Editor().DefaultPage();
    // With the top and bottom indents at 0, the whole page height is text, so the rows per page
    // are just the pixel height divided by the line height.
    page.SetTopIndent(0);
    page.SetBottomIndent(0);
    page.SetPageHeight(40); // about 151 pixels of text a page
    w.resize(400, 400);
    w.show();
    w.Editor().SetPageType(TEasyPageType::ptPageBreaks);
    const QImage img = w.viewport()->grab().toImage();
    const int lh = w.Editor().Painter()->GetDefaultLineHeight();
    const int rows = page.GetRealPageSize().height() / lh;
    // Samples are taken 20 pixels inside the text edges, so gutter and border pixels do not count.
    const int left = w.Editor().TextLeft() + 20, right = w.Editor().TextRight() - 20;
    // Share of the row's pixels that are not the editor's background.
    auto inked = [&](int y) {
        int n = 0;
        for (int x = left; x < right; ++x)
            n += img.pixel(x, y) != img.pixel(right + 10, 2);
        return double(n) / (right - left);
    };
    std::vector<int> dotted;
    for (int y = 0; y < img.height(); ++y)
        if (inked(y) > 0.3)
            dotted.push_back(y);
    ASSERT_GE(dotted.size(), 2u) << "every page shown ends with a line";
    // The first line sits on the last pixel row of the first page, which is rows * lh - 1, and the
    // second sits a full page's height lower.
    EXPECT_EQ(dotted[0], rows * lh - 1) << "under the first page's last row";
    EXPECT_EQ(dotted[1], 2 * rows * lh - 1);
}

TEST(PageRulers, TheWidgetShowsRulersAlongItsViewport)
{
    TEasyEditWidget w;
    w.resize(500, 300);
    w.show();
    w.SetRulersVisible(true, true);
    ASSERT_NE(w.HorzRuler(), nullptr);
    ASSERT_NE(w.VertRuler(), nullptr);
    const QRect v = w.viewport()->geometry();
    // Each ruler is a 25-pixel strip: the horizontal one directly above the viewport, the vertical
    // one directly left of it.
    EXPECT_EQ(w.HorzRuler()->geometry(), QRect(v.left(), v.top() - 25, v.width(), 25));
    EXPECT_EQ(w.VertRuler()->geometry(), QRect(v.left() - 25, v.top(), 25, v.height()));
    EXPECT_EQ(w.HorzRuler()->PageEnd(), w.Editor().ClientWidth()) << "outside paged views: the client width";
    EXPECT_TRUE(w.HorzRuler()->Options() & roFixedIndents);
    w.SetRulersVisible(false, false);
    // Hiding the rulers removes the horizontal ruler object and moves the viewport back up by the
    // 25 pixels the ruler used.
    EXPECT_EQ(w.HorzRuler(), nullptr);
    EXPECT_EQ(w.viewport()->geometry().top(), v.top() - 25);
}

} // namespace
