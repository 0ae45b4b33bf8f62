// Tab-list captions, hint placement and animation, item links in layout files.
#include "datafile.h"
#include "uireplacements.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(TabCaptions, PathTail)
{
    // No extra pieces gives the bare file name; each further step adds one parent folder in front.
    EXPECT_EQ(PathTail(QStringLiteral("/w/a/site/index.html"), 0), QStringLiteral("index.html"));
    EXPECT_EQ(PathTail(QStringLiteral("/w/a/site/index.html"), 1), QStringLiteral("site/index.html"));
    EXPECT_EQ(PathTail(QStringLiteral("/w/a/site/index.html"), 2), QStringLiteral("a/site/index.html"));
    // Asking for more pieces than the path has gives back the whole path unchanged.
    EXPECT_EQ(PathTail(QStringLiteral("a/b"), 7), QStringLiteral("a/b"));
}

TEST(TabCaptions, EqualNamesShowMoreOfTheirPaths)
{
    // Two tabs share the caption index.html and differ only two folders up, while notes.txt is
    // unique.
    const QStringList files = {QStringLiteral("/w/a/site/index.html"), QStringLiteral("/w/notes.txt"),
                               QStringLiteral("/w/b/site/index.html")};
    const QStringList plain = {QStringLiteral("index.html"), QStringLiteral("notes.txt"), QStringLiteral("index.html")};
    // Worked example: one step gives site/index.html for both tabs, which still clash, and two
    // steps give a/site/... and b/site/..., which differ. notes.txt keeps its plain caption
    // because nothing clashes with it.
    EXPECT_EQ(UniqueTabCaptions(plain, files),
              (QStringList{QStringLiteral("a/site/index.html"), QStringLiteral("notes.txt"),
                           QStringLiteral("b/site/index.html")}));
    // One step is not enough here: both read site/index.html after it.
    EXPECT_EQ(PathTail(files[0], 1), PathTail(files[2], 1));
    // A tool panel among the tabs: the captions stay.
    EXPECT_EQ(UniqueTabCaptions(plain, files.mid(0, 2)), plain);
    // Letter case counts.
    EXPECT_EQ(UniqueTabCaptions({QStringLiteral("A.html"), QStringLiteral("a.html")},
                                {QStringLiteral("/x/A.html"), QStringLiteral("/y/a.html")}),
              (QStringList{QStringLiteral("A.html"), QStringLiteral("a.html")}));
    // Identical paths stop after 10 extra pieces.
    const QStringList same = UniqueTabCaptions({QStringLiteral("f"), QStringLiteral("f")},
                                               {QStringLiteral("/1/2/f"), QStringLiteral("/1/2/f")});
    // Both paths are the same, so no number of extra pieces tells them apart and both captions
    // stay equal.
    EXPECT_EQ(same[0], same[1]);
    // The caption ends as the whole path with its leading slash, just as PathTail returns the
    // whole path once the count passes the number of pieces.
    EXPECT_EQ(same[0], QStringLiteral("/1/2/f"));
}

// PlaceHint moves a hint rectangle inside the given monitor. In every case the output is 4 pixels
// taller than the input, so the expected heights fix that growth as well.
TEST(HintWindow, PlacementOnTheNearestMonitor)
{
    // The monitor covers x 1920 to 3200 and y 0 to 1024, so each case below is checked against
    // those edges.
    const QRect second(1920, 0, 1280, 1024);
    struct Case
    {
        // In is the requested hint rectangle and Out is where PlaceHint must put it.
        QRect In, Out;
    } cases[] = {
        {QRect(2000, 100, 200, 20), QRect(2000, 100, 200, 24)},          // fits
        {QRect(3100, 100, 200, 20), QRect(3000, 100, 200, 24)},          // right edge
        {QRect(2000, 1010, 200, 20), QRect(2000, 1000, 200, 24)},        // bottom edge
        {QRect(1800, 100, 200, 20), QRect(1920, 100, 200, 24)},          // left edge
        {QRect(2000, -200, 200, 20), QRect(2000, 0, 200, 24)},           // above
        {QRect(2000, 100, 2000, 20), QRect(1920, 100, 1280, 24)},        // wider than the monitor
    };
    // The input corner is streamed into the failure text so that a failing row can be identified.
    // Worked numbers: 3100 + 200 passes 3200, so x becomes 3000; 1010 + 24 passes 1024, so y
    // becomes 1000; a width of 2000 is clipped to 1280 at x 1920.
    for (const Case &c : cases)
        EXPECT_EQ(PlaceHint(c.In, second), c.Out) << c.In.x() << "," << c.In.y();
}

// The cases vary one argument at a time from the first call. With the fourth argument false, the
// fifth above the sixth (50 > 40) slides down and the fifth below it (30 < 40) slides up. A first
// argument of 200, a second of 100 or a third of false each turn the animation off.
TEST(HintWindow, AnimationRules)
{
    using A = THintAnimation;
    EXPECT_EQ(ChooseHintAnimation(1000, 10, true, true, 50, 40), A::Fade);
    EXPECT_EQ(ChooseHintAnimation(1000, 10, true, false, 50, 40), A::SlideDown);
    EXPECT_EQ(ChooseHintAnimation(1000, 10, true, false, 30, 40), A::SlideUp);
    EXPECT_EQ(ChooseHintAnimation(200, 10, true, true, 50, 40), A::None);   // shown again within 250 ms
    EXPECT_EQ(ChooseHintAnimation(1000, 100, true, true, 50, 40), A::None); // long text
    EXPECT_EQ(ChooseHintAnimation(1000, 10, false, true, 50, 40), A::None);
}

// Saving and loading with the scale 3/2 must return every field. The file on disk holds the width
// divided by that scale, the flags as two hex digits and the glyph as hex text.
TEST(ItemLinks, RoundTripScaledWidthAndGlyph)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Default.lay"));
    TItemLink l;
    l.ItemName = QStringLiteral("btnSave");
    l.BeginGroup = true;
    l.UserDefine = udCaption | udGlyph | udWidth;
    l.UserCaption = QStringLiteral("Save it");
    l.UserWidth = 150;
    // The length is given so that all ten bytes are taken as written, including ones above 0x7F,
    // which test the upper hex digits.
    l.UserGlyph = QByteArray("\x89PNG\r\n\x1a\n\x01\xff", 10);
    l.ToolbarLink = true;
    l.Position = 3;
    l.ViewLevels = 0x1F;
    l.Visible = false;
    {
        // The inner block ends the writing object before a second object reads the same path, and
        // UpdateFile puts the changes on disk.
        TMemDataFile f(path);
        // The last two arguments are the scale 3 over 2; 150 * 2 / 3 gives the stored 100.
        SaveItemLinkToIni(f, QStringLiteral("Quarnfold.Standard.Item0"), l, 3, 2); // 144 dpi
        f.UpdateFile();
    }
    TMemDataFile f(path);
    EXPECT_EQ(f.ReadString(QStringLiteral("Quarnfold.Standard.Item0"), QStringLiteral("UserWidth"), QString()),
              QStringLiteral("100"));
    // The combined flags are stored as two upper-case hex digits.
    EXPECT_EQ(f.ReadString(QStringLiteral("Quarnfold.Standard.Item0"), QStringLiteral("UserDefine"), QString()),
              QStringLiteral("0B"));
    // Each glyph byte becomes two upper-case hex digits, so 10 bytes make 20 characters.
    EXPECT_EQ(f.ReadString(QStringLiteral("Quarnfold.Standard.Item0"), QStringLiteral("UserGlyph"), QString()),
              QStringLiteral("89504E470D0A1A0A01FF"));
    // No name check is given here, and the link still loads. The same 3/2 scale turns the stored
    // 100 back into 150.
    const auto back = LoadItemLinkFromIni(f, QStringLiteral("Quarnfold.Standard.Item0"), nullptr, true, false, 3, 2);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->ItemName, l.ItemName);
    EXPECT_TRUE(back->BeginGroup);
    EXPECT_EQ(back->UserDefine, l.UserDefine);
    EXPECT_EQ(back->UserCaption, l.UserCaption);
    EXPECT_EQ(back->UserWidth, 150);
    EXPECT_EQ(back->UserGlyph, l.UserGlyph);
    EXPECT_EQ(back->Position, 3);
    EXPECT_EQ(back->ViewLevels, 0x1F);
    EXPECT_FALSE(back->Visible);
}

TEST(ItemLinks, OldAndBrokenValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Editor.pop"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The raw text imitates older and damaged files: a one-digit UserDefine, a name that no longer
    // exists, an empty name, and a glyph of odd length.
    out.write("[Quarnfold.EditorPopup.Item0]\nItemName=btnCut\nUserDefine=9\nUserCaption=Cut\nUserWidth=80\n"
              "[Quarnfold.EditorPopup.Item1]\nItemName=btnRemovedLongAgo\nUserDefine=00\n"
              "[Quarnfold.EditorPopup.Item2]\nItemName=\n"
              "[Quarnfold.EditorPopup.Item3]\nItemName=btnCopy\nUserDefine=02\nUserGlyph=ABC\n");
    out.close();
    TMemDataFile f(path);
    // The predicate stands in for the list of known items and rejects only the one retired name.
    const auto exists = [](const QString &Name) { return Name != QStringLiteral("btnRemovedLongAgo"); };
    // No scale arguments are given, so the stored width 80 is taken as it is.
    const auto cut = LoadItemLinkFromIni(f, QStringLiteral("Quarnfold.EditorPopup.Item0"), exists, false, false);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->UserDefine, udCaption | udWidth); // one decimal digit
    EXPECT_EQ(cut->UserCaption, QStringLiteral("Cut"));
    EXPECT_EQ(cut->UserWidth, 80);
    // A link whose name fails the check loads as nothing.
    EXPECT_FALSE(LoadItemLinkFromIni(f, QStringLiteral("Quarnfold.EditorPopup.Item1"), exists, false, false));
    // An empty ItemName also loads as nothing.
    EXPECT_FALSE(LoadItemLinkFromIni(f, QStringLiteral("Quarnfold.EditorPopup.Item2"), exists, false, false));
    const auto copy = LoadItemLinkFromIni(f, QStringLiteral("Quarnfold.EditorPopup.Item3"), exists, false, false);
    ASSERT_TRUE(copy.has_value());
    EXPECT_TRUE(copy->UserGlyph.isEmpty()); // odd length: left unchanged
    // With no UserWidth key and no scale, the width falls back to 100, and Visible defaults to
    // true.
    EXPECT_EQ(copy->UserWidth, 100);
    EXPECT_TRUE(copy->Visible);
}

TEST(ItemLinks, LayoutFilesOfBars)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Default.lay"));
    TItemLink save, gone, open;
    save.ItemName = QStringLiteral("btnSave");
    gone.ItemName = QStringLiteral("btnRetired");
    open.ItemName = QStringLiteral("btnOpen");
    open.BeginGroup = true;
    // The second field of each bar is true for the toolbar and false for the popup. Its value
    // returns as the links' ToolbarLink.
    QList<TBarLayout> bars = {{QStringLiteral("Standard"), true, {save, gone, open}},
                              {QStringLiteral("EditorPopup"), false, {open}}};
    ASSERT_TRUE(SaveBarLayouts(path, bars));
    // The bars to fill start with no links. A third bar that the file lacks carries one link, to
    // show that loading leaves it alone.
    QList<TBarLayout> loaded = {{QStringLiteral("Standard"), true, {}},
                                {QStringLiteral("EditorPopup"), false, {}},
                                {QStringLiteral("NotInFile"), true, {save}}};
    // The predicate rejects btnRetired, so that link is dropped while the file loads.
    ASSERT_TRUE(LoadBarLayouts(path, loaded, [](const QString &N) { return N != QStringLiteral("btnRetired"); }));
    ASSERT_EQ(loaded[0].Links.size(), 2); // the removed button drops out
    EXPECT_EQ(loaded[0].Links[0].ItemName, QStringLiteral("btnSave"));
    EXPECT_EQ(loaded[0].Links[1].ItemName, QStringLiteral("btnOpen"));
    EXPECT_TRUE(loaded[0].Links[1].BeginGroup);
    ASSERT_EQ(loaded[1].Links.size(), 1);
    // EditorPopup was saved with the bar flag false, so its link reads back as no toolbar link.
    EXPECT_FALSE(loaded[1].Links[0].ToolbarLink);
    EXPECT_EQ(loaded[2].Links.size(), 1); // not in the file: kept

    // Writing fewer links removes the old link sections.
    bars[0].Links = {open};
    // The second save writes one link where there were three, so the stale ItemN sections must go
    // and ItemCount drops to 1.
    ASSERT_TRUE(SaveBarLayouts(path, bars));
    TMemDataFile f(path);
    EXPECT_FALSE(f.SectionExists(QStringLiteral("Quarnfold.Standard.Item1")));
    EXPECT_EQ(f.ReadInteger(QStringLiteral("Quarnfold.Standard"), QStringLiteral("ItemCount"), -1), 1);
}

TEST(BarLayouts, ToolbarPlacesRoundTripAndDamagedFilesChangeNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Default.lay"));
    TItemLink find, next;
    find.ItemName = QStringLiteral("ActFind");
    next.ItemName = QStringLiteral("ActFindNext");
    next.BeginGroup = true;
    // The fields after the links are visibility, side, row and index. Each one differs from the
    // defaults that the reading bar starts with.
    TBarLayout search{QStringLiteral("barSearch"), true, {find, next}, false, TToolbarSide::Right, 3, 2};
    ASSERT_TRUE(SaveBarLayouts(path, {search}));

    QList<TBarLayout> read = {{QStringLiteral("barSearch"), true, {}, true, TToolbarSide::Top, 0, 0}};
    ASSERT_TRUE(LoadBarLayouts(path, read, {}));
    EXPECT_FALSE(read[0].Visible);
    EXPECT_EQ(read[0].Side, TToolbarSide::Right);
    EXPECT_EQ(read[0].Row, 3);
    EXPECT_EQ(read[0].Index, 2);
    ASSERT_EQ(read[0].Links.size(), 2);
    EXPECT_TRUE(read[0].Links[1].BeginGroup);

    // Files that must leave the bars as they are: the load fails.
    const QByteArray good = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // LinksAfter 1 means the bar kept its single starting link. The last case loads an ItemCount
    // of 0 and so empties the links, while its unknown Side value leaves the side untouched.
    const struct { const char *What; QByteArray Bytes; bool Loads; qsizetype LinksAfter; } cases[] = {
        {"cut before the last link", good.left(good.indexOf("[Quarnfold.barSearch.Item1]")), false, 1},
        {"no item count", QByteArray("[Quarnfold.barSearch]\nVisible=0\n"), false, 1},
        {"an item count that is no number", QByteArray("[Quarnfold.barSearch]\nItemCount=x\n"), false, 1},
        {"no section of the bar", QByteArray("garbage\n[Other]\nA=1\n"), true, 1},
        {"missing places keep theirs", QByteArray("[Quarnfold.barSearch]\nItemCount=0\nSide=middle\n"), true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.Bytes);
        f.close();
        // Every case starts from the same bar, whose place fields match none of the saved ones, so
        // any change made by the load would show.
        QList<TBarLayout> bars = {{QStringLiteral("barSearch"), true, {find}, true, TToolbarSide::Left, 1, 1}};
        // A load that fails must change nothing. One that succeeds without the bar's section, or
        // without place keys, must keep the current place.
        EXPECT_EQ(LoadBarLayouts(path, bars, {}), c.Loads);
        EXPECT_TRUE(bars[0].Visible);
        EXPECT_EQ(bars[0].Side, TToolbarSide::Left);
        EXPECT_EQ(bars[0].Row, 1);
        EXPECT_EQ(bars[0].Links.size(), c.LinksAfter);
    }
}

TEST(BarLayouts, MergingWhatABarShowsKeepsTheLinksValues)
{
    TItemLink cut, copy, hidden, paste;
    cut.ItemName = QStringLiteral("ActCut");
    cut.UserDefine = udCaption;
    cut.UserCaption = QStringLiteral("Snip");
    copy.ItemName = QStringLiteral("ActCopy");
    hidden.ItemName = QStringLiteral("ActExtClip");
    hidden.Visible = false;
    paste.ItemName = QStringLiteral("ActPaste");
    const QList<TItemLink> built = {cut, copy, hidden, paste};
    // ShownItems leaves out invisible links and gives each visible one its name and group flag.
    EXPECT_EQ(ShownItems(built), (QList<TShownItem>{{QStringLiteral("ActCut"), false},
                                                   {QStringLiteral("ActCopy"), false},
                                                   {QStringLiteral("ActPaste"), false}}));
    // Each link becomes its name, plus "|" when it begins a group and "-" when it is hidden, so
    // that a whole merge compares as one string.
    const auto names = [](const QList<TItemLink> &Links) {
        QStringList n;
        for (const TItemLink &l : Links)
            n << l.ItemName + (l.BeginGroup ? QStringLiteral("|") : QString()) + (l.Visible ? QString() : QStringLiteral("-"));
        return n.join(u' ');
    };
    // Shown entries given only a name have the group flag false. In these cases the hidden link
    // follows the kept link that stood before it, or comes first when none stands before it, and a
    // new name such as ActUndo adds a link.
    const struct { const char *What; QList<TShownItem> Shown; const char *Links; } cases[] = {
        {"unchanged", ShownItems(built), "ActCut ActCopy ActExtClip- ActPaste"},
        {"copy taken off", {{QStringLiteral("ActCut")}, {QStringLiteral("ActPaste")}}, "ActCut ActExtClip- ActPaste"},
        {"reordered, a group", {{QStringLiteral("ActPaste")}, {QStringLiteral("ActCopy"), true}, {QStringLiteral("ActCut")}},
         "ActPaste ActCopy| ActExtClip- ActCut"},
        {"new item, all others off", {{QStringLiteral("ActUndo")}}, "ActExtClip- ActUndo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QList<TItemLink> merged = MergeShownLinks(c.Shown, built);
        EXPECT_EQ(names(merged), QString::fromLatin1(c.Links));
        // The merge must keep each link's own values: Cut's custom caption survives every
        // reordering.
        for (const TItemLink &l : merged)
            if (l.ItemName == u"ActCut")
                EXPECT_EQ(l.UserCaption, QStringLiteral("Snip"));
    }
}

TEST(BarLayouts, DesignedToolbarsStandInTheirRowsAndKeepThemWhenMoved)
{
    QList<TBarLayout> bars = DesignedToolbarLayouts();
    ASSERT_FALSE(bars.isEmpty());
    EXPECT_EQ(bars[0].Name, QStringLiteral("barMainMenu"));
    // The first designed bar is the main menu, with 18 links.
    EXPECT_EQ(bars[0].Links.size(), 18);
    EXPECT_EQ(DesignedPopupLayout(QStringLiteral("TaskbarPopup")).Links.size(), 9);
    // ToolbarOrder lists the bars row by row, and "/" marks a slot that starts a new row.
    const auto order = [](const QList<TBarLayout> &Bars) {
        QStringList o;
        for (const TToolbarSlot &s : ToolbarOrder(Bars))
            o << (s.BreakBefore ? QStringLiteral("/ ") : QString()) + s.Name;
        return o.join(u' ').toStdString();
    };
    EXPECT_EQ(order(bars), "barStandard barSearch barAI / barHTML barHTMLFormatting barNavigate / barWeb "
                           "barHTMLTables barHTMLForms barJavaScript barPHP barCSS");

    // Search hidden, Navigate moved to the bottom, Web shown below HTML;
    // rows keep their numbers, so hidden Search still shares Standard's row.
    const int top1 = 30, top2 = 60, top3 = 90;
    // Each spot gives a bar's side, visibility and two coordinates: the first picks the row by its
    // top, and the second orders the bars within that row.
    const QList<TToolbarSpot> spots = {
        {QStringLiteral("barStandard"), TToolbarSide::Top, true, top1, 0},
        {QStringLiteral("barAI"), TToolbarSide::Top, true, top1, 400},
        {QStringLiteral("barSearch"), TToolbarSide::Top, false, 0, 0},
        {QStringLiteral("barHTMLFormatting"), TToolbarSide::Top, true, top2, 300},
        {QStringLiteral("barHTML"), TToolbarSide::Top, true, top2, 0},
        {QStringLiteral("barWeb"), TToolbarSide::Top, true, top3, 0},
        {QStringLiteral("barNavigate"), TToolbarSide::Bottom, true, 0, 0},
    };
    PlaceToolbars(bars, spots);
    const auto find = [&bars](const char *Name) {
        return *std::find_if(bars.cbegin(), bars.cend(), [Name](const TBarLayout &B) { return B.Name == QLatin1String(Name); });
    };
    // Hidden Search keeps the row it was designed in, so it still shares Standard's row.
    EXPECT_EQ(find("barStandard").Row, find("barSearch").Row);
    EXPECT_FALSE(find("barSearch").Visible);
    // AI's offset of 400 puts it after Standard, which is at 0.
    EXPECT_EQ(find("barAI").Index, 1);
    EXPECT_EQ(find("barHTMLFormatting").Index, 1);
    // The index follows the offsets and not the order of the list: HTML at 0 comes before
    // Formatting at 300, although it is listed after it.
    EXPECT_EQ(find("barHTML").Index, 0);
    // Web's top of 90 is below HTML's 60, so Web moves to a later row.
    EXPECT_GT(find("barWeb").Row, find("barHTML").Row);
    EXPECT_EQ(find("barNavigate").Side, TToolbarSide::Bottom);
    // Bars with no spot keep their designed places. Web now begins its own row after HTML's, which
    // the new "/" before it shows.
    EXPECT_EQ(order(bars), "barStandard barSearch barAI / barHTML barHTMLFormatting / barWeb "
                           "barHTMLTables barNavigate barHTMLForms barJavaScript barPHP barCSS");
}

} // namespace

// A toolbar button shows its icon unless its link's paint style asks for the
// caption; one without an icon always shows its caption.
TEST(ToolButtonStyle, FollowsTheLinksPaintStyle)
{
    struct Case { int Paint; bool Icon; Qt::ToolButtonStyle Style; };
    // Only a link with an icon keeps the icon. psCaptionInMenu leaves a toolbar button showing
    // only its icon.
    const Case cases[] = {
        {psStandard, true, Qt::ToolButtonIconOnly},        {psCaptionInMenu, true, Qt::ToolButtonIconOnly},
        {psCaption, true, Qt::ToolButtonTextOnly},         {psCaptionGlyph, true, Qt::ToolButtonTextBesideIcon},
        {psStandard, false, Qt::ToolButtonTextOnly},       {psCaptionGlyph, false, Qt::ToolButtonTextOnly},
    };
    // The paint style and the icon flag are streamed into the failure text to name the failing
    // row.
    for (const Case &c : cases)
        EXPECT_EQ(ToolButtonStyleOf(c.Paint, c.Icon), c.Style) << c.Paint << " " << c.Icon;
}
