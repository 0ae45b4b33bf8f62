/*
 * Tests the display option objects against RecordingView, a fake IEasyEditView whose getters
 * return public fields and whose invalidation methods append a token to log. Most tests build that
 * view, tie option objects to it, change one setting and compare the log string with the expected
 * sequence of repaint requests. Sibling objects such as the minimap, line numbers, painter and
 * popup reach each other only through the view's pointers, so tests assign those fields before the
 * behaviour that depends on them. Tests clear log before each step, so every expectation covers
 * only the calls of that step.
 */
#include "displayoptions.h"
#include "painter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

namespace {

// A view that records what the option objects ask of it.
class RecordingView : public IEasyEditView
{
public:
    // Each getter returns a public field below, so a test changes what the option objects see by
    // assigning the field before the call under test.
    TEasyEditorOptions Options() const override { return options; }
    TEasyEditorOptions2 Options2() const override { return options2; }
    bool HasSelection() const override { return selection; }
    bool SearchRectEmpty() const override { return !searchRect; }
    bool AllowHiddenLines() const override { return hiddenLines; }
    bool LiveSpell() const override { return liveSpell; }
    bool HighlightUrls() const override { return urls; }
    bool IsActive() const override { return active; }
    bool PagesShown() const override { return pages; }
    int PixelsPerInch() const override { return ppi; }
    int ClientWidth() const override { return clientWidth; }
    // Client height is fixed at 100, which the gutter background test relies on for its 101-row
    // image.
    int ClientHeight() const override { return 100; }
    int LineNumberWidth() const override { return numberWidth; }
    TEasyLineNumbers *LineNumbers() const override { return numbers; }
    TEasyEditorMinimap *Minimap() const override { return minimap; }
    TEasyPopupWindow *PopupWindow() const override { return popup; }
    TCustomEasyPainter *Painter() const override { return painter; }
    int MaxVisibleLine() const override { return maxVisibleLine; }
    int PageRows() const override { return pageRows; }
    int WindowLine() const override { return windowLine; }
    // SetWindowLine writes back into windowLine, which lets the minimap drag test read where the
    // view was scrolled.
    void SetWindowLine(int v) override { windowLine = v; }
    int PageSize() const override { return pageSize; }

    // Each invalidation appends a fixed token and a semicolon, so a run of calls reads back as one
    // string such as "bg;page;all;" and tests compare the whole string, order included.
    void Invalidate() override { log += "all;"; }
    void InvalidateSelection() override { log += "sel;"; }
    void InvalidateSearchRect() override { log += "search;"; }
    void InvalidateBackgrounds() override { log += "bg;"; }
    void RelayoutFirstPage() override { log += "page;"; }
    void UpdateLineNumberWidth() override { log += "numbers;"; }
    void UpdateRulers() override { log += "rulers;"; }

    // Options start from the editor defaults; tests set or clear single flags such as
    // eoPaintGutter to switch a feature on or off.
    TEasyEditorOptions options = EasyDefaultEditorOptions;
    TEasyEditorOptions2 options2 = 0;
    bool selection = false, searchRect = false, hiddenLines = false, liveSpell = false, urls = false;
    // The view counts as active unless a test clears active, which switches the selection colours
    // to their inactive variants.
    bool active = true, pages = false;
    // At 96 pixels per inch the gutter is 32 and the minimap 100 pixels wide; tests raise ppi to
    // check the scaling.
    int ppi = 96, clientWidth = 800, numberWidth = 0, maxVisibleLine = 0, pageRows = 0, windowLine = 0,
        pageSize = 0;
    // These pointers are not owned; tests point them at objects on their own stack so the options
    // can find their siblings through the view.
    TEasyLineNumbers *numbers = nullptr;
    TEasyEditorMinimap *minimap = nullptr;
    TEasyPopupWindow *popup = nullptr;
    TCustomEasyPainter *painter = nullptr;
    std::string log;
};

// A painter with a fixed cell width, for the minimap's strip width.
class CellPainter : public TEasyPainter
{
public:
    // Fixing the default character width makes the minimap strip width depend only on cell; with 8
    // the strip is 88 pixels wide in the minimap test.
    CellPainter(IEasyEditView *v, int cell) : TEasyPainter(v), FCell(cell) {}
    int GetDefaultCharWidth() override { return FCell; }

private:
    int FCell;
};

// A pen five pixels wide, wider than the two-pixel limit the setters impose; the colour is a
// parameter so tests can tell copies apart.
TEasyPen WidePen(TEasyColor c = 0x123456)
{
    TEasyPen p;
    p.Color = c;
    p.Width = 5;
    return p;
}

} // namespace

TEST(DisplayOptions, PensAreLimitedToTwoPixels)
{
    TEasyEditorGutter gutter;
    gutter.SetPen(WidePen());
    TEasyEditorMargin margin;
    margin.SetPen(WidePen());
    TEasyLineDivider divider;
    divider.SetPen(WidePen());
    // Each setter clamps the width but keeps the colour, so a pen of width 5 reads back as width 2
    // with colour 0x123456.
    EXPECT_EQ(gutter.Pen().Width, 2);
    EXPECT_EQ(margin.Pen().Width, 2);
    EXPECT_EQ(divider.Pen().Width, 2);
    EXPECT_EQ(gutter.Pen().Color, 0x123456u);
}

TEST(DisplayOptions, InitialValues)
{
    RecordingView v;
    TEasyEditorGutter gutter(&v);
    EXPECT_EQ(gutter.Width(), 32);
    EXPECT_EQ(gutter.Brush().Color, EasySysColorBtnFace);
    EXPECT_EQ(gutter.BackColor(), EasySysColorWindow);
    TEasyEditorMargin margin(&v);
    EXPECT_EQ(margin.Position(), 80);
    EXPECT_EQ(margin.Pen().Color, EasySysColorBtnShadow);
    // Line numbers built without a view start hidden.
    TEasyLineNumbers numbers;
    EXPECT_FALSE(numbers.Visible());
    EXPECT_EQ(numbers.Indent(), 2);
    EXPECT_EQ(numbers.Alignment(), TEasyLineNumbersAlign::lnLeft);
    TEasyLineDivider divider;
    EXPECT_EQ(divider.Brush().Color, EasySysColorBtnShadow);
    EXPECT_EQ(divider.Options(), 0);
    TEasyPopupWindow popup;
    EXPECT_EQ(popup.DropDownCount, 8);
    EXPECT_TRUE(popup.SizeAble);

    // The default gutter width scales with the view's pixels per inch from 32 at 96: 32 * 144 / 96
    // = 48 and 32 * 120 / 96 = 40.
    v.ppi = 144;
    EXPECT_EQ(TEasyEditorGutter(&v).Width(), 48);
    v.ppi = 120;
    EXPECT_EQ(TEasyEditorGutter(&v).Width(), 40);
}

TEST(DisplayOptions, GutterImagesComeFromTheBookmarkBitmap)
{
    TEasyEditorGutter gutter;
    const TEasyImageList &images = gutter.Images();
    // The built-in list has 14 images of 16 by 16 pixels; white pixels become fully transparent
    // while drawn pixels stay opaque.
    ASSERT_EQ(images.Count(), 14);
    EXPECT_EQ(images.Images[0].size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(images.Images[0].pixel(0, 0)), 0) << "white is transparent";
    EXPECT_EQ(qAlpha(images.Images[3].pixel(8, 8)), 255);
    EXPECT_NE(images.Images[12], images.Images[13]) << "collapsed and expanded buttons differ";
    // ImagesChanged tells whether the list differs from the built-in one; replacing it with a
    // 13-image copy sets it.
    EXPECT_FALSE(gutter.ImagesChanged());
    TEasyImageList other = images;
    other.Images.pop_back();
    gutter.SetImages(other);
    EXPECT_TRUE(gutter.ImagesChanged());

    TEasyEditorGutter copy;
    // ImageData serialises the images and SetImageData restores them, so the copy holds the 13
    // images and itself counts as changed.
    ASSERT_TRUE(copy.SetImageData(gutter.ImageData()));
    ASSERT_EQ(copy.Images().Count(), 13);
    EXPECT_EQ(copy.Images().Images[5].convertToFormat(QImage::Format_ARGB32),
              gutter.Images().Images[5].convertToFormat(QImage::Format_ARGB32))
        << "transparency survives the round trip";
    EXPECT_TRUE(copy.ImagesChanged());
    // An empty buffer, a header followed by data that is not an image, and a header with
    // non-numeric fields are all rejected without touching the built-in images or the changed
    // flag.
    for (const QByteArray &bad : {QByteArray(), QByteArray("16 3\nnot a png"), QByteArray("x y\n")}) {
        TEasyEditorGutter g;
        EXPECT_FALSE(g.SetImageData(bad));
        EXPECT_EQ(g.Images().Count(), 14) << "images unchanged";
        EXPECT_FALSE(g.ImagesChanged());
    }
}

TEST(DisplayOptions, GutterReactionsAndWidth)
{
    RecordingView v;
    TEasyEditorMinimap minimap(&v);
    TEasyLineNumbers numbers(&v);
    v.minimap = &minimap;
    v.numbers = &numbers;
    TEasyEditorGutter gutter(&v);
    // Construction may leave an invalidated range; it is reset here and again before each case.
    minimap.SetInvalidatedLines(-1, -1);

    struct Case
    {
        const char *name;
        std::function<void()> change;
        const char *log;
        bool minimapRedraw;
    };
    // With pages shown, width and indent changes also ask for the first page to be laid out again,
    // which shows as "page;" in the log.
    v.pages = true;
    // Cases run in order on one gutter, so "same width" sets the value "width" left and must
    // produce no calls; a width change also repaints backgrounds, while a brush change repaints
    // the view but not the minimap.
    const Case cases[] = {
        {"width", [&] { gutter.SetWidth(40); }, "bg;page;all;", true},
        {"same width", [&] { gutter.SetWidth(40); }, "", false},
        {"indent", [&] { gutter.SetIndent(3); }, "page;all;", true},
        {"buttons indent without hidden lines", [&] { gutter.SetButtonsIndent(4); }, "all;", true},
        {"back colour", [&] { gutter.SetBackColor(0xFF); }, "all;", true},
        {"brush", [&] { gutter.SetBrush(TEasyBrush{0x00FF00}); }, "all;", false},
    };
    int fired = 0;
    // OnChange is attached after construction so only changes made by the cases are counted.
    gutter.OnChange = [&] { ++fired; };
    for (const Case &c : cases) {
        v.log.clear();
        minimap.SetInvalidatedLines(-1, -1);
        c.change();
        EXPECT_EQ(v.log, c.log) << c.name;
        EXPECT_EQ(minimap.InvalidatedLinesStart() == 0, c.minimapRedraw) << c.name;
    }
    EXPECT_EQ(fired, 1) << "only pen, brush and image changes fire OnChange";

    EXPECT_EQ(gutter.GetWidth(), 40);
    // Visible numbers painted on the gutter let the view's line number width decide GetWidth, here
    // 55 against the gutter's own 40.
    numbers.SetVisible(true);
    numbers.SetOptions(lnPaintOnGutter);
    v.numberWidth = 55;
    EXPECT_EQ(gutter.GetWidth(), 55) << "numbers painted on the gutter widen it";
    // Without eoPaintGutter the gutter takes no width whatever its settings, and a gutter with no
    // view has width 0 as well.
    v.options &= ~eoPaintGutter;
    EXPECT_EQ(gutter.GetWidth(), 0);
    EXPECT_EQ(TEasyEditorGutter().GetWidth(), 0) << "no owner";
}

TEST(DisplayOptions, GutterBackgroundDrawsItsEdgeLines)
{
    RecordingView v;
    TEasyEditorGutter gutter(&v);
    TEasyPen pen;
    pen.Color = 0x0000FF;
    gutter.SetPen(pen);
    // Blue pen, green back colour and a flat grey gradient make each of the three regions
    // checkable by exact colour.
    gutter.SetBackColor(0x00FF00);
    gutter.Background().SetGradientStartColor(0x808080);
    gutter.Background().SetGradientEndColor(0x808080);
    gutter.Background().SetOption(TEasyBackgroundOption::bgVertGradient);
    // TempBackground renders an image as wide as the gutter, 32 at 96 ppi, and one row taller than
    // the view's fixed client height of 100.
    const QImage &bg = gutter.Background().TempBackground();
    ASSERT_EQ(bg.size(), QSize(32, 101)) << "gutter width by client height + 1";
    EXPECT_EQ(EasyFromQColor(bg.pixelColor(31, 50)), 0x0000FFu) << "pen line at the outer edge";
    EXPECT_EQ(EasyFromQColor(bg.pixelColor(30, 50)), 0x00FF00u) << "back colour line inside it";
    EXPECT_EQ(EasyFromQColor(bg.pixelColor(10, 50)), 0x808080u);
    v.options &= ~eoPaintGutter;
    EXPECT_FALSE(gutter.Background().NeedPaint()) << "no gutter, nothing to paint";
}

TEST(DisplayOptions, AssignCopiesContentsNotIdentity)
{
    RecordingView v;
    TEasyEditorGutter a(&v), b(&v);
    a.SetWidth(50);
    a.SetIndent(7);
    a.SetPen(WidePen(0x0000FF));
    a.Background().SetOption(TEasyBackgroundOption::bgVertGradient);
    // Assign copies values, not references, so the later SetWidth(60) on a leaves b at 50.
    b.Assign(a);
    EXPECT_EQ(b.Width(), 50);
    EXPECT_EQ(b.Indent(), 7);
    EXPECT_EQ(b.Pen(), a.Pen());
    EXPECT_EQ(b.Background().Option(), TEasyBackgroundOption::bgVertGradient);
    a.SetWidth(60);
    EXPECT_EQ(b.Width(), 50) << "later changes of the source stay there";

    TEasyLineNumbers n1(&v), n2(&v);
    n1.SetColor(0xFF);
    n1.SetStartFrom(5);
    n1.SetAlignment(TEasyLineNumbersAlign::lnRight);
    n2.Assign(n1);
    EXPECT_EQ(n2.Color(), 0xFFu);
    EXPECT_EQ(n2.StartFrom(), 5);
    EXPECT_EQ(n2.Alignment(), TEasyLineNumbersAlign::lnRight);

    TEasyEditorColors c1(&v), c2(&v);
    c1.SetBracketMatchColor(0x010203);
    c1.SetSelColor(0x040506);
    int changes = 0;
    // OnChange is set on the target only, so it counts the changes Assign makes; colours already
    // equal on both sides are not counted.
    c2.OnChange = [&] { ++changes; };
    c2.Assign(c1);
    EXPECT_EQ(c2.BracketMatchColor(), 0x010203u);
    EXPECT_EQ(c2.SelColor(), 0x040506u);
    EXPECT_EQ(changes, 2) << "only the two changed colours go through as changes";

    TEasyLineDivider d1(&v), d2(&v);
    d1.SetOptions(ldHighlightCurrentLine | ldAlwaysHighlight);
    // A brush with Qt::NoBrush style reads back as clear after the copy, so the style travels with
    // the colour.
    d1.SetBrush(TEasyBrush{0x00FFFF, Qt::NoBrush});
    d2.Assign(d1);
    EXPECT_EQ(d2.Options(), d1.Options());
    EXPECT_TRUE(d2.Brush().IsClear());

    TEasyPopupWindow p1, p2;
    p1.Height = 123;
    p1.DropDownCount = 3;
    p1.CloseOnSingleClick = true;
    p1.SetStrings({QStringLiteral("x")});
    // Height, drop-down count and single-click closing are copied, while the string list set on p1
    // stays behind.
    p2.Assign(p1);
    EXPECT_EQ(p2.Height, 123);
    EXPECT_EQ(p2.DropDownCount, 3);
    EXPECT_TRUE(p2.CloseOnSingleClick);
    EXPECT_TRUE(p2.Strings().isEmpty()) << "items are not part of the settings";
}

TEST(DisplayOptions, LineNumbersRelayoutOnlyOnRealChanges)
{
    RecordingView v;
    v.pages = true;
    TEasyLineNumbers n(&v);
    // A negative start line is clamped to 0, equal to the stored value, so no relayout is
    // requested.
    n.SetStartFrom(-3);
    EXPECT_EQ(n.StartFrom(), 0);
    EXPECT_EQ(v.log, "") << "-3 is stored as 0, which it already was";
    // Changing the indent from its default 2 to 4 updates the line number width, relays the first
    // page because pages are shown, then repaints.
    n.SetIndent(4);
    EXPECT_EQ(v.log, "numbers;page;all;");
    v.log.clear();
    n.SetIndent(4);
    // Indent 4 again and colour 0 both leave the stored values as they are, so neither call
    // reaches the view.
    n.SetColor(0);
    EXPECT_EQ(v.log, "");
    // A colour change only repaints: it does not touch widths or pages.
    n.SetColor(0xFF);
    EXPECT_EQ(v.log, "all;");
}

TEST(DisplayOptions, LineStylesByNameAndReactions)
{
    RecordingView v;
    TEasyLineStyles styles(&v);
    styles.Add().Name = QStringLiteral("Error");
    styles.Add().Name = QStringLiteral("Marked");
    // "MARKED" repeats "Marked" apart from case, and the last name holds a non-ASCII sharp s to
    // show how far case folding goes.
    styles.Add().Name = QStringLiteral("MARKED");
    styles.Add().Name = QString::fromUtf8("Stra\xc3\x9f" "e");
    EXPECT_EQ(styles.IndexOfName(QStringLiteral("marked")), 1) << "first of two equal names";
    EXPECT_EQ(styles.IndexOfName(QStringLiteral("ERROR")), 0);
    EXPECT_EQ(styles.IndexOfName(QStringLiteral("nothing")), -1);
    EXPECT_EQ(styles.IndexOfName(QString::fromUtf8("STRA\xc3\x9f" "E")), 3);
    // Folding maps only ASCII letters, so the sharp s must match itself and is never expanded into
    // two letters.
    EXPECT_EQ(styles.IndexOfName(QStringLiteral("STRASSE")), -1) << "only A-Z fold";

    TEasyLineStyle &s = styles.GetItem(0);
    EXPECT_EQ(s.Color(), EasySysColorWindow);
    EXPECT_EQ(s.BackColor(), EasySysColorHighlight);
    EXPECT_EQ(s.ImageIndex(), -1);
    v.log.clear();
    // With the gutter not painted, a new image index needs no repaint, while a background colour
    // change still repaints everything.
    v.options &= ~eoPaintGutter;
    s.SetImageIndex(3);
    EXPECT_EQ(v.log, "") << "the image shows only on a painted gutter";
    s.SetBackColor(0xFF);
    EXPECT_EQ(v.log, "all;");

    TEasyLineStyles copy(&v);
    // Assign copies every style with its values, so the copy has four items and style 0 carries
    // the image index 3 and back colour 0xFF set above.
    copy.Assign(styles);
    ASSERT_EQ(copy.Count(), 4);
    EXPECT_EQ(copy.GetItem(0).ImageIndex(), 3);
    EXPECT_EQ(copy.GetItem(0).BackColor(), 0xFFu);
}

TEST(EditorColors, InitialValuesAreAlsoTheStoredDefaults)
{
    TEasyEditorColors c;
    EXPECT_EQ(c.SelColor(), EasySysColorHighlightText);
    EXPECT_EQ(c.InActiveSelBackColor(), EasySysColorBtnFace);
    EXPECT_EQ(c.SelectedMatchColor(), 0x3CC7FFu);
    // Every colour read right after construction equals StoredDefault for its slot, so no fresh
    // colour differs from its stored default.
    for (int i = 0; i < EasyEditorColorCount; ++i)
        EXPECT_EQ(TEasyEditorColors::StoredDefault(TEasyEditorColor(i)), c.Get(TEasyEditorColor(i))) << i;
    // A user who picks button shadow for the inactive selection keeps it:
    // it differs from the stored default, so it is written out.
    c.SetInActiveSelBackColor(EasySysColorBtnShadow);
    EXPECT_NE(c.InActiveSelBackColor(), TEasyEditorColors::StoredDefault(TEasyEditorColor::InActiveSelBackColor));
}

TEST(EditorColors, EachColourRepaintsWhatShowsIt)
{
    RecordingView v;
    TEasyEditorColors c(&v);
    struct Case
    {
        TEasyEditorColor which;
        std::function<void(bool)> enable;
        const char *log;
    };
    // Each case names a colour, a switch for the view state that shows it, and the invalidation
    // expected when that state is on.
    const Case cases[] = {
        {TEasyEditorColor::SelColor, [&](bool on) { v.selection = on; }, "sel;"},
        {TEasyEditorColor::InActiveSelBackColor, [&](bool on) { v.selection = on; }, "sel;"},
        {TEasyEditorColor::SearchMatchColor, [&](bool on) { v.searchRect = on; }, "search;"},
        {TEasyEditorColor::ReadOnlyColor,
         [&](bool on) { v.options = on ? v.options | eoUseReadOnlyColor : v.options & ~eoUseReadOnlyColor; }, "all;"},
        {TEasyEditorColor::DisabledColor,
         [&](bool on) { v.options = on ? v.options | eoUseDisabledColor : v.options & ~eoUseDisabledColor; }, "all;"},
        {TEasyEditorColor::LiveSpellColor, [&](bool on) { v.liveSpell = on; }, "all;"},
        {TEasyEditorColor::HyperStringColor, [&](bool on) { v.urls = on; }, "all;"},
        {TEasyEditorColor::FmtMarkColor,
         [&](bool on) {
             v.options = on ? v.options | eoPaintFormattingMarks : v.options & ~eoPaintFormattingMarks;
         },
         "all;"},
        {TEasyEditorColor::BracketMatchColor, [&](bool on) { v.hiddenLines = on; }, "all;"},
        {TEasyEditorColor::SelectedMatchColor, [&](bool on) { v.hiddenLines = on; }, "all;"},
    };
    int changes = 0;
    c.OnChange = [&] { ++changes; };
    // value is incremented before each Set, so every call stores a colour no earlier call used and
    // always counts as a change.
    TEasyColor value = 0x100;
    for (const Case &k : cases) {
        for (bool on : {false, true}) {
            v.log.clear();
            k.enable(on);
            c.Set(k.which, ++value);
            // When the state is off the colour still changes and fires OnChange, but the view gets
            // no repaint request.
            EXPECT_EQ(v.log, on ? k.log : "") << int(k.which) << " on=" << on;
            // The state is switched off again so the next case starts from a view with none of
            // these states on.
            k.enable(false);
        }
    }
    // Two Set calls per case, each with a new value, give twice the case count.
    EXPECT_EQ(changes, 2 * int(std::size(cases)));
    c.Set(TEasyEditorColor::SelColor, c.SelColor());
    EXPECT_EQ(changes, 2 * int(std::size(cases))) << "unchanged value: no change";
}

TEST(EditorColors, SelectionColoursFollowTheViewsActivity)
{
    RecordingView v;
    TEasyEditorColors c(&v);
    c.SetSelColor(1);
    c.SetInActiveSelColor(2);
    c.SetSelBackColor(3);
    c.SetInActiveSelBackColor(4);
    EXPECT_EQ(c.GetSelColor(), 1u);
    EXPECT_EQ(c.GetSelBackColor(), 3u);
    // An inactive view makes GetSelColor and GetSelBackColor return the inactive variants, 2 and
    // 4, instead of 1 and 3.
    v.active = false;
    EXPECT_EQ(c.GetSelColor(), 2u);
    EXPECT_EQ(c.GetSelBackColor(), 4u);
    // Without a view there is no activity to query, and the active colour is returned.
    TEasyEditorColors ownerless;
    ownerless.SetSelColor(9);
    EXPECT_EQ(ownerless.GetSelColor(), 9u);
}

TEST(PopupWindow, ItemArraysGrowOnDemandAndIgnoreNegativeIndexes)
{
    TEasyPopupWindow p;
    p.SetStrings({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_TRUE(p.Changed());
    // Setting index 5 with three items fills positions 3 and 4 with 0; reads past the array or at
    // negative indexes give -1.
    p.SetImageIndex(5, 7);
    EXPECT_EQ(p.GetImageIndex(3), 0);
    EXPECT_EQ(p.GetImageIndex(4), 0);
    EXPECT_EQ(p.GetImageIndex(5), 7);
    EXPECT_EQ(p.GetImageIndex(9), -1);
    EXPECT_EQ(p.GetImageIndex(-1), -1);
    p.SetImageIndex(-2, 4); // ignored, nothing written before the array
    EXPECT_EQ(p.GetImageIndex(0), 0);

    // Setting item 1's flag grows the flag array to the item count with false; reading beyond it
    // or at -1 gives false.
    p.SetItemVisible(1, true);
    EXPECT_TRUE(p.GetItemVisible(1));
    EXPECT_FALSE(p.GetItemVisible(2)) << "grown to the item count with false";
    EXPECT_FALSE(p.GetItemVisible(7));
    p.SetItemVisible(-1, true);
    EXPECT_FALSE(p.GetItemVisible(-1));
}

TEST(CodeTemplates, PrefixChoosesTemplates)
{
    RecordingView v;
    TEasyPopupWindow popup(&v);
    v.popup = &popup;
    TEasyCodeTemplates t(&v);
    // Two of the three names share the prefix "fo", and "for" is also a prefix of "foreach".
    for (const char *name : {"for", "foreach", "if"}) {
        TEasyCodeTemplate &item = t.Add();
        item.Name = QString::fromLatin1(name);
        item.Desc = QStringLiteral("d-") + item.Name;
    }
    struct Case
    {
        const char *prefix;
        std::vector<int> chosen;
        int result;
    };
    // A prefix matching several names returns -1 with those names; an exact match, in any case,
    // returns its index alone; a prefix matching nothing, or an empty one, lists every template
    // and returns -1.
    const Case cases[] = {
        {"fo", {0, 1}, -1}, {"for", {0}, 0}, {"FOR", {0}, 0}, {"xyz", {0, 1, 2}, -1}, {"", {0, 1, 2}, -1},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<QString, int>> strings;
        // The popup's code strings are cleared per case because TemplateToStrings appends one name
        // per chosen template to them.
        popup.CodeStrings().clear();
        EXPECT_EQ(t.TemplateToStrings(strings, QString::fromLatin1(c.prefix)), c.result) << c.prefix;
        std::vector<int> chosen;
        for (const auto &s : strings)
            chosen.push_back(s.second);
        EXPECT_EQ(chosen, c.chosen) << c.prefix;
        EXPECT_EQ(popup.CodeStrings().size(), qsizetype(c.chosen.size()));
    }
    std::vector<std::pair<QString, int>> strings;
    t.TemplateToStrings(strings, QStringLiteral("if"));
    ASSERT_EQ(strings.size(), 1u);
    // Each entry pairs display text, the description then a bar and the name in markup, with the
    // template index.
    EXPECT_EQ(strings[0].first, QStringLiteral("d-if|     {\\b if}"));
    EXPECT_EQ(popup.CodeStrings().last(), QStringLiteral("if"));

    // With foreach first, "for" is not the first match, so both are chosen.
    TEasyCodeTemplates swapped;
    swapped.Add().Name = QStringLiteral("foreach");
    swapped.Add().Name = QStringLiteral("for");
    std::vector<std::pair<QString, int>> both;
    EXPECT_EQ(swapped.TemplateToStrings(both, QStringLiteral("for")), -1);
    EXPECT_EQ(both.size(), 2u);
}

TEST(CodeTemplates, FilesRoundTripAndBadFilesChangeNothing)
{
    QTemporaryDir dir;
    TEasyCodeTemplates t;
    TEasyCodeTemplate &a = t.Add();
    a.Name = QStringLiteral("html5");
    a.Desc = QString::fromUtf8("Document \xe2\x80\x94 \"quoted\"");
    // The code holds an empty line, a tab and a bar, and the description a non-ASCII dash and
    // quotes, so the round trip checks these survive the JSON file.
    a.Code = {QStringLiteral("<!DOCTYPE html>"), QString(), QStringLiteral("\t<body>|</body>")};
    const QString file = dir.filePath(QStringLiteral("t.json"));
    ASSERT_TRUE(t.SaveToFile(file));
    TEasyCodeTemplates back;
    ASSERT_TRUE(back.LoadFromFile(file));
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.GetItem(0), a);

    // Broken JSON, a top-level array and a templates entry that is not an object all fail with an
    // error message and leave the loaded template in place.
    for (const QByteArray &bad : {QByteArray("{not json"), QByteArray("[1,2]"), QByteArray("{\"templates\":[3]}")}) {
        QBuffer buf;
        buf.setData(bad);
        buf.open(QIODevice::ReadOnly);
        QString error;
        EXPECT_FALSE(back.LoadFromStream(buf, &error)) << bad.constData();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(back.Count(), 1) << "the templates in memory stay";
    }
    QString error;
    // A missing input file and an output path inside a directory that does not exist both make the
    // file calls return false.
    EXPECT_FALSE(back.LoadFromFile(dir.filePath(QStringLiteral("missing.json")), &error));
    EXPECT_FALSE(t.SaveToFile(dir.filePath(QStringLiteral("no/such/dir/t.json"))));
}

TEST(Minimap, WidthsAndRowMapping)
{
    RecordingView v;
    TEasyEditorMinimap m(&v);
    EXPECT_EQ(m.Width(), 100);
    EXPECT_EQ(m.Bitmap().width(), 100);
    v.ppi = 144;
    // InitDefaultValues recomputes the width from the view's current ppi: 100 * 144 / 96 = 150,
    // and 100 * 108 / 96 = 112.5, which becomes 112.
    m.InitDefaultValues();
    EXPECT_EQ(m.Width(), 150);
    v.ppi = 108;
    m.InitDefaultValues();
    EXPECT_EQ(m.Width(), 112) << "112.5 rounds to even";

    CellPainter painter(&v, 8);
    v.painter = &painter;
    // GetWidth is 0 until the eoMinimap option is set, even with a painter present.
    EXPECT_EQ(m.GetWidth(), 0) << "minimap switched off";
    v.options2 = eoMinimap;
    // With 8-pixel cells the strip is 88 wide and GetFullWidth is 5 more, 93; a minimap without a
    // view has no width at all.
    EXPECT_EQ(m.GetWidth(), 88);
    EXPECT_EQ(m.GetFullWidth(), 93);
    EXPECT_EQ(TEasyEditorMinimap().GetFullWidth(), 0);

    m.SetTopLine(10);
    EXPECT_EQ(m.PixelYToLine(0), 9);
    EXPECT_EQ(m.PixelYToLine(2), 10);
    EXPECT_EQ(m.PixelYToLine(7), 12);
}

TEST(Minimap, DraggingThePageScrollsAndAZeroSpanStays)
{
    RecordingView v;
    TEasyEditorMinimap m(&v);
    // The 600-row bitmap caps the span even though 1000 lines at two rows each would need 2000.
    m.Bitmap() = QImage(100, 600, QImage::Format_RGB32);
    v.maxVisibleLine = 1000;
    v.pageRows = 50;
    v.windowLine = 0;
    m.StartDrag(100, 20);
    // span = min(2000, 600) - 100 = 500; moved 50 px -> 50 / 500 * 950 = 95
    m.DragPage(150);
    // The expected 115 is the 95 lines moved plus the 20 passed to StartDrag, not the view's
    // starting window line of 0.
    EXPECT_EQ(v.windowLine, 115);
    m.DragPage(-1000);
    EXPECT_EQ(v.windowLine, 0) << "never above the first line";

    v.maxVisibleLine = 50; // 2 * 50 - 2 * 50 = 0
    v.windowLine = 7;
    m.DragPage(400);
    EXPECT_EQ(v.windowLine, 7) << "nothing to move over: the view stays";
}

TEST(Minimap, ShadowDarkensGreyStepByStep)
{
    RecordingView v;
    v.pageSize = 10;
    TEasyEditorMinimap m(&v);
    // With page size 10 the shadow is 5 pixels wide; grey's lightness drops by 0.01, 0.03 and 0.06
    // over the first three columns, and the last two keep the plain colour.
    m.RefreshShadowBitmap(0x808080);
    const QImage &s = m.ShadowBitmap();
    ASSERT_EQ(s.width(), 5);
    const double l = QColor(0x80, 0x80, 0x80).lightnessF();
    const double expected[3] = {l - 0.01, l - 0.03, l - 0.06};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(s.pixelColor(i, 0).lightnessF(), expected[i], 0.005) << i;
    EXPECT_EQ(EasyFromQColor(s.pixelColor(3, 0)), 0x808080u);
    EXPECT_EQ(EasyFromQColor(s.pixelColor(4, 0)), 0x808080u);

    m.RefreshShadowBitmap(0x0000FF); // saturated: saturation drops instead
    EXPECT_LT(m.ShadowBitmap().pixelColor(2, 0).hslSaturationF(), m.ShadowBitmap().pixelColor(0, 0).hslSaturationF());

    v.pageSize = 0;
    // A zero page size leaves all five columns equal to the input colour.
    m.RefreshShadowBitmap(0x0000FF);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(EasyFromQColor(m.ShadowBitmap().pixelColor(i, 0)), 0x0000FFu) << "hidden shadow: plain colour";
}

TEST(Ruler, ChangesUpdateTheViewsRulers)
{
    RecordingView v;
    TEasyEditorRuler r(&v);
    r.SetOptions(roHorzRuler);
    r.SetUnits(TEasyRulerUnits::erCharacters);
    TEasyEditorRuler copy(&v);
    copy.Assign(r);
    EXPECT_EQ(copy.Options(), roHorzRuler);
    EXPECT_EQ(copy.Units(), TEasyRulerUnits::erMilimeters) << "only the options are copied";
    // SetOptions, SetUnits and Assign each call UpdateRulers once, giving three tokens, and the
    // copy keeps its default millimetre units.
    EXPECT_EQ(v.log, "rulers;rulers;rulers;");
}
