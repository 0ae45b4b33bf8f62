/*
 * Checks the shared widgets against fixed numbers: how the resolution-aware image list picks and
 * clears its source, how components are pointed at a source, where a button puts its glyph and
 * caption, how a disabled glyph is drawn, list row heights, link clicks, image combo drawing, and
 * saved screenshots. SolidList builds source lists of flat colours, so each drawn pixel has a
 * known value. GlyphCentre grabs a button and reads the pixel at the spot CalcButtonLayout gives.
 * Widgets live on the stack, and lists and buttons are created with a parent so they go when that
 * parent goes.
 */
#include "hmlistview.h"
#include "imagebutton.h"
#include "imagecombo.h"
#include "imagelist.h"
#include "linklabel.h"
#include "vclprocs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A list of Count plain images of one colour each, Size pixels square.
TImageList *SolidList(QObject *Parent, int Size, qreal Scale, QList<QColor> Colors)
{
    // Parent is handed to the constructor so the caller's object holds the list; no test deletes a
    // list itself, and Scale only tags the list while each pixmap stays Size pixels square.
    auto *list = new TImageList(Size, Size, Scale, Parent);
    for (const QColor &c : Colors) {
        // One image per colour, so Count() equals Colors.size(); a two-colour call gives a list of
        // two.
        QPixmap p(Size, Size);
        p.fill(c);
        list->Add(p);
    }
    return list;
}

// Table-driven: each row fixes the resolution, then supplies only some of the four sources, and
// names the list that must be chosen.
TEST(DpiImageList, PicksTheSourceForTheResolution)
{
    struct Case
    {
        int dpi;
        const char *sources; // which of 100, 150, 200, 300 are set: "1235"
        int expected;        // 100, 150, 200, 300 or 0 for none
    };
    // The rows encode the rule: 96 picks 100%, 120 and 144 pick 150%, 145 and 184 pick 200%, 185
    // and 192 pick 300%, and a missing source falls back to a lower one. So 192 with "12" gives
    // 150, 120 with "1" gives 100, and 96 with only "5" gives none.
    const Case cases[] = {
        {96, "1235", 100},  {120, "1235", 150}, {120, "1", 100},    {192, "1235", 300},
        {192, "123", 200},  {192, "12", 150},   {192, "1", 100},    {144, "1235", 150},
        {145, "1235", 200}, {184, "1235", 200}, {185, "5", 300},    {96, "5", 0},
    };
    for (const Case &c : cases) {
        QObject owner;
        THMDpiImageList list(&owner);
        // Sizes 16, 24, 32 and 48 at scales 1, 1.5, 2 and 3 are the same 16-pixel logical icon at
        // each resolution; all four are children of owner and vanish with each row.
        TImageList *sources[4] = {SolidList(&owner, 16, 1, {Qt::red}), SolidList(&owner, 24, 1.5, {Qt::red}),
                                  SolidList(&owner, 32, 2, {Qt::red}), SolidList(&owner, 48, 3, {Qt::red})};
        // The resolution is set before any source, so each row checks that later SetImages calls
        // choose again against the remembered resolution.
        list.SelectListForDpi(c.dpi);
        const QString set = c.sources;
        if (set.contains('1'))
            list.SetImages100(sources[0]);
        if (set.contains('2'))
            list.SetImages150(sources[1]);
        if (set.contains('3'))
            list.SetImages200(sources[2]);
        if (set.contains('5'))
            list.SetImages300(sources[3]);
        // Maps the chosen pointer back to its label by identity; a null or foreign selection gives
        // 0.
        const int got = list.SelectedList() == sources[0]   ? 100
                        : list.SelectedList() == sources[1] ? 150
                        : list.SelectedList() == sources[2] ? 200
                        : list.SelectedList() == sources[3] ? 300
                                                            : 0;
        EXPECT_EQ(got, c.expected) << c.dpi << " " << c.sources;
    }
}

TEST(DpiImageList, ClearingTheOnlySourceEmptiesIt)
{
    // The source below is a child of the list itself, so one stack object owns everything in this
    // test.
    THMDpiImageList list;
    TImageList *only = SolidList(&list, 24, 1, {Qt::red, Qt::green});
    int changes = 0;
    // Counts changed signals; the check below expects exactly two, one for setting the source and
    // one for clearing it.
    QObject::connect(&list, &TImageList::changed, [&] { ++changes; });
    list.SetImages100(only);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Width(), 24);
    list.SetImages100(nullptr);
    EXPECT_EQ(list.SelectedList(), nullptr);
    EXPECT_EQ(list.Count(), 0);
    // With no source the reported size falls back to 16 by 16, not to the last source's 24.
    EXPECT_EQ(list.Width(), 16);
    EXPECT_EQ(list.Height(), 16);
    EXPECT_EQ(changes, 2);
    // Offering the list as its own source is refused and the selection stays null.
    list.SetImages100(&list); // never itself
    EXPECT_EQ(list.SelectedList(), nullptr);
}

// A component with an image list property of a narrower type.
class NarrowHolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(THMDpiImageList *Images MEMBER Images)
public:
    using QObject::QObject;
    // A plain pointer exposed as a MEMBER property, so the meta-object sees it like any
    // component's image list property, but typed as the narrower class.
    THMDpiImageList *Images = nullptr;
};

// Three holders share one form: a button pointing at dpi, a button pointing at an unrelated list,
// and a NarrowHolder whose property is typed THMDpiImageList.
TEST(DpiImageList, RepointsPropertiesOfExactlyTheBaseType)
{
    QWidget form;
    auto *dpi = new THMDpiImageList(&form);
    TImageList *source = SolidList(dpi, 16, 1, {Qt::red});
    dpi->SetImages100(source);
    auto *button = new THMBitBtn("Go", &form);
    button->SetImages(dpi);
    auto *other = new THMBitBtn(&form);
    TImageList *unrelated = SolidList(&form, 16, 1, {Qt::blue});
    other->SetImages(unrelated);
    auto *narrow = new NarrowHolder(&form);
    narrow->Images = dpi;

    // Initialize re-points them later, from the event loop.
    dpi->Initialize();
    EXPECT_EQ(button->Images(), dpi);
    QApplication::processEvents();
    EXPECT_EQ(button->Images(), source);
    button->SetImages(dpi);
    // An explicit call with the form as root re-points at once; the unrelated list is left alone,
    // and the narrow property keeps dpi because its type is not exactly the base list type.
    dpi->ChangeImageListsForAllComponents(&form);
    EXPECT_EQ(button->Images(), source);
    EXPECT_EQ(other->Images(), unrelated);
    EXPECT_EQ(narrow->Images, dpi);
}

TEST(DpiImageList, OwnIconsRenderAtEveryScale)
{
    THMDpiImageList list;
    // Loads every named icon at a logical size of 16, filling all four per-scale sources from one
    // call.
    list.LoadIcons(FoundationIconNames(), 16);
    const qreal scales[] = {1.0, 1.5, 2.0, 3.0};
    const TImageList *sources[] = {list.Images100(), list.Images150(), list.Images200(), list.Images300()};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(sources[i], nullptr);
        EXPECT_EQ(sources[i]->Count(), FoundationIconNames().size());
        // Pixel width is the logical 16 times the scale, rounded: 16, 24, 32 and 48.
        EXPECT_EQ(sources[i]->Width(), qRound(16 * scales[i]));
        EXPECT_EQ(sources[i]->LogicalSize(), QSize(16, 16));
        const QImage img = sources[i]->Pixmap(0).toImage();
        int opaque = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                opaque += qAlpha(img.pixel(x, y)) > 200;
        // More than a fifth of the pixels must be nearly opaque; at scale 1 that is more than 51
        // of 256 pixels.
        EXPECT_GT(opaque, img.width() * img.height() / 5) << i; // something was drawn
    }
    TImageList missing(16, 16);
    // An unknown icon name adds nothing and gives -1.
    EXPECT_EQ(missing.AddIcon("no-such-icon"), -1);
}

TEST(ButtonLayout, MarginAndSpacingRules)
{
    // A 100 by 30 client rect. Vertically, horizontal layouts centre each part: the glyph at (30 -
    // 16) / 2 = 7 and the text at (30 - 10) / 2 = 10.
    const QRect client(0, 0, 100, 30);
    struct Case
    {
        TButtonLayout layout;
        int margin, spacing;
        QSize glyph, text;
        QPoint glyphAt, textAt;
    };
    // Right glyph with margin 2: 100 - 2 - 16 = 82, text 82 - 4 - 40 = 38. Bottom glyph with
    // margin 1: 30 - 1 - 16 = 13, text 13 - 2 - 10 = 1. Vertical layouts centre x: glyph (100 -
    // 16) / 2 = 42, text (100 - 40) / 2 = 30.
    const Case cases[] = {
        // both -1: (100 - 16 - 40) / 3 = 14 each
        {blGlyphLeft, -1, -1, {16, 16}, {40, 10}, {14, 7}, {44, 10}},
        // margin -1, spacing 4: (100 - 16 - 40 - 4 + 1) / 2 = 20
        {blGlyphLeft, -1, 4, {16, 16}, {40, 10}, {20, 7}, {40, 10}},
        // margin 2, spacing -1: (100 - 2 - 16 - 40) / 2 = 21
        {blGlyphLeft, 2, -1, {16, 16}, {40, 10}, {2, 7}, {39, 10}},
        {blGlyphRight, 2, 4, {16, 16}, {40, 10}, {82, 7}, {38, 10}},
        // no caption: spacing 0, centred glyph
        {blGlyphLeft, -1, 4, {16, 16}, {0, 0}, {42, 7}, {58, 15}},
        // vertical: (30 - 16 - 10 + 1) / 2 = 2
        {blGlyphTop, -1, 0, {16, 16}, {40, 10}, {42, 2}, {30, 18}},
        {blGlyphBottom, 1, 2, {16, 16}, {40, 10}, {42, 13}, {30, 1}},
    };
    for (const Case &c : cases) {
        const TButtonLayoutResult r = CalcButtonLayout(client, c.glyph, c.text, c.layout, c.margin, c.spacing);
        // Streaming layout, margin and spacing names the failing row.
        EXPECT_EQ(r.GlyphRect.topLeft(), c.glyphAt) << c.layout << " " << c.margin << " " << c.spacing;
        EXPECT_EQ(r.TextRect.topLeft(), c.textAt) << c.layout << " " << c.margin << " " << c.spacing;
    }
    // Right to left turns a left glyph into a right one.
    const auto rtl = CalcButtonLayout(client, {16, 16}, {40, 10}, blGlyphLeft, 2, 4, true);
    // Margin 2 with a right-to-left flip gives 82, the same glyph position as the blGlyphRight row
    // above.
    EXPECT_EQ(rtl.GlyphRect.left(), 82);
}

// The glyph's middle pixel as the button draws it.
QColor GlyphCentre(THMBitBtn &Button)
{
    const QImage shot = Button.grab().toImage();
    QStyleOptionButton option;
    option.initFrom(&Button);
    option.rect = Button.rect();
    // Asks the style for the content rect so the sample point uses the same area the button lays
    // out in.
    const QRect content = Button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &Button);
    // Passing an empty text size places the glyph as if there were no caption, which matches only
    // buttons made without one, as in the test below.
    const auto place = CalcButtonLayout(content, {16, 16}, {}, Button.Layout, Button.Margin, Button.Spacing);
    return shot.pixelColor(place.GlyphRect.center());
}

TEST(ImageButton, DisabledGlyphIsGrayedUnlessADisabledImageIsGiven)
{
    QWidget form;
    // Four colours; index 3 is the orange used below as the disabled image.
    TImageList *images = SolidList(&form, 16, 1, {Qt::red, Qt::green, Qt::blue, QColor(255, 128, 0)});
    THMBitBtn button(&form);
    button.resize(60, 30);
    button.SetImages(images);
    button.SetImageIndex(0);
    EXPECT_EQ(GlyphCentre(button), QColor(Qt::red));
    button.setEnabled(false);
    const QColor grayed = GlyphCentre(button);
    // Red and green within 40 of each other shows the pure red (255, 0) was turned gray.
    EXPECT_NEAR(grayed.red(), grayed.green(), 40) << "no longer red";
    // Giving a disabled index draws that image as it is, with no graying.
    button.SetDisabledIndex(3);
    EXPECT_EQ(GlyphCentre(button), QColor(255, 128, 0));
    EXPECT_EQ(button.property("Version").toString(), "THMBitBtn v1.0");
}

TEST(ListViewRows, ItemHeightAppliesInListAndReportStyle)
{
    THMListView view;
    view.setColumnCount(2);
    view.resize(200, 200);
    AddListViewItem(&view, "one", "1", false, -1);
    AddListViewItem(&view, "two", "2", false, -1);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.ItemHeight(), 0);
    // The natural row height is recorded before any override, for the style-switch check at the
    // end.
    const int natural = view.visualItemRect(view.topLevelItem(0)).height();
    // Both a taller (30) and a shorter (12) height are tried, and the second row is checked so the
    // rule is not limited to the first item.
    for (int h : {30, 12}) {
        view.SetItemHeight(h);
        QApplication::processEvents();
        EXPECT_EQ(view.visualItemRect(view.topLevelItem(1)).height(), h);
    }
    // In icon style the set ItemHeight no longer applies and rows go back to the natural height.
    view.SetViewStyle(vsIcon);
    QApplication::processEvents();
    EXPECT_EQ(view.visualItemRect(view.topLevelItem(1)).height(), natural);
}

// Records the addresses QDesktopServices was asked to open.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    QStringList Opened;
public slots:
    // setUrlHandler invokes this slot by name, which is why it is a slot and the class carries
    // Q_OBJECT, processed through the moc include at the end.
    void Open(const QUrl &Url) { Opened << Url.toString(); }
};

TEST(LinkLabel, ClickOpensTheAddressThenRaisesClicked)
{
    UrlSink sink;
    QDesktopServices::setUrlHandler("https", &sink, "Open");
    THMLinkLabel label("Visit the site");
    QStringList order;
    // Each clicked signal records how many addresses had been opened at that moment, which shows
    // the opening happens before the signal.
    QObject::connect(&label, &THMLinkLabel::clicked, [&] { order << QStringLiteral("clicked after %1").arg(sink.Opened.size()); });
    label.show();
    QTest::mouseClick(&label, Qt::LeftButton); // no address: only clicked
    label.SetAddress("https://example.org/help");
    QTest::mouseClick(&label, Qt::LeftButton);
    label.SetAddress("javascript:alert(1)"); // never handed on
    // Click() on a non-https address still raises clicked, but the recorded count stays at 1.
    label.Click();
    // Removed before the checks so later code does not route https to this sink.
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(sink.Opened, QStringList{"https://example.org/help"});
    EXPECT_EQ(order, QStringList({"clicked after 0", "clicked after 1", "clicked after 1"}));
    EXPECT_TRUE(label.font().underline());
    // The link look is pure blue (0, 0, 255), underlined, with a pointing hand cursor.
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
}

TEST(ImageCombo, ItemsShowTheirImagesOnlyWithAList)
{
    THMImageCombo combo;
    // SetItems also selects the first entry.
    combo.SetItems({"first", "second"});
    EXPECT_EQ(combo.currentIndex(), 0);
    QImage blank(120, 24, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QImage drawn = blank;
    {
        QPainter p(&drawn);
        combo.DrawItem(p, drawn.rect(), 0, false);
    }
    // Without an image list DrawItem leaves the image untouched; even the caption is not drawn.
    EXPECT_EQ(drawn, blank); // nothing without an image list

    TImageList *images = SolidList(&combo, 16, 1, {Qt::red, Qt::blue});
    combo.SetImageList(images);
    // Row height follows the 16-pixel images: 20.
    EXPECT_EQ(combo.ItemHeight(), 20);
    {
        QPainter p(&drawn);
        combo.DrawItem(p, drawn.rect(), 1, false);
    }
    // The image starts 1 pixel in, so its middle column is 1 + 8; row 12 is half of the 24-pixel
    // rect.
    EXPECT_EQ(drawn.pixelColor(1 + 8, 12), QColor(Qt::blue)); // 1 pixel in, centred
    bool text = false;
    // The caption is sought to the right of the image plus a 5-pixel gap, starting at x = 22, as
    // any pixel darker than gray 100.
    for (int x = 1 + 16 + 5; x < 60 && !text; ++x)
        for (int y = 4; y < 20 && !text; ++y)
            text = qGray(drawn.pixel(x, y)) < 100;
    EXPECT_TRUE(text);
}

TEST(SharedControls, Screenshots)
{
    // SCREENSHOT_DIR is a macro supplied at build time; the folder is created in case it is
    // missing.
    std::filesystem::create_directories(SCREENSHOT_DIR);
    QWidget form;
    form.setWindowTitle("Shared controls");
    auto *layout = new QHBoxLayout(&form);
    auto *dpi = new THMDpiImageList(&form);
    dpi->LoadIcons(FoundationIconNames(), 16);
    // 96 selects the 100% source, per the selection table in the first test.
    dpi->SelectListForDpi(96);

    auto *save = new THMBitBtn("Save", &form);
    save->SetImages(dpi);
    save->SetImageIndex(1);
    auto *open = new THMBitBtn("Open", &form);
    open->SetImages(dpi);
    open->SetImageIndex(0);
    open->Layout = blGlyphTop;
    // Room for the glyph above the caption in the top layout.
    open->setMinimumHeight(48);
    auto *off = new THMBitBtn("Cancel", &form);
    off->SetImages(dpi);
    off->SetImageIndex(5);
    off->setEnabled(false);
    auto *link = new THMLinkLabel("Open the online help", &form);
    link->SetAddress("https://example.org/help");
    auto *combo = new THMImageCombo(&form);
    combo->SetImageList(dpi);
    combo->SetItems({"Open", "Save", "Colour"});
    for (QWidget *w : std::initializer_list<QWidget *>{save, open, off, link, combo})
        layout->addWidget(w);
    form.show();
    // Lets the layout run so the grabs show placed, sized widgets.
    QApplication::processEvents();
    EXPECT_TRUE(form.grab().save(QStringLiteral(SCREENSHOT_DIR "/shared-controls.png")));
    EXPECT_TRUE(save->grab().save(QStringLiteral(SCREENSHOT_DIR "/image-button.png")));
    EXPECT_TRUE(link->grab().save(QStringLiteral(SCREENSHOT_DIR "/link-label.png")));

    // Every icon at the four scales, drawn at its pixel size.
    const TImageList *sources[] = {dpi->Images100(), dpi->Images150(), dpi->Images200(), dpi->Images300()};
    // Eight columns by four rows of 52-pixel cells: the largest icon, 48 pixels, plus 2 pixels
    // each side.
    QImage sheet(8 * 52, 4 * 52, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    {
        QPainter p(&sheet);
        for (int s = 0; s < 4; ++s)
            for (int i = 0; i < sources[s]->Count(); ++i) {
                QPixmap px = sources[s]->Pixmap(i);
                // A ratio of 1 draws each pixmap at its pixel size, so the 300% row shows 48-pixel
                // icons instead of 16 logical ones.
                px.setDevicePixelRatio(1.0);
                p.drawPixmap(i * 52 + 2, s * 52 + 2, px);
            }
    }
    EXPECT_TRUE(sheet.save(QStringLiteral(SCREENSHOT_DIR "/icons.png")));
}

} // namespace

#include "sharedcontrols_test.moc"
