// The document area: splitting, the zone list saved and restored, and the
// screenshot of two documents, one of them modified.
#include "docwindowfixture.h"

#include "zonelist.h"

#include <QDir>
#include <QImage>
#include <QSplitter>

namespace {

QStringList TabNames(TDocumentTabZone *Zone)
{
    QStringList out;
    for (int i = 0; i < Zone->count(); ++i)
        out << Zone->tabText(i);
    return out;
}

TEST_F(DocWindowTest, ZoneListRoundTrip)
{
    TChildForm *a = Open(QStringLiteral("a.txt"), "a\n");
    Open(QStringLiteral("b.txt"), "b\n");
    TChildForm *c = Open(QStringLiteral("c.txt"), "c\n");
    ASSERT_TRUE(Area->SplitPanel(c->Panel(), Qt::Horizontal));
    Host->resize(900, 500);
    Settle();
    const QByteArray xml = Area->SaveZones();
    QList<TDocumentZone> zones;
    ASSERT_TRUE(ReadZoneListXml(xml, zones));
    ASSERT_EQ(zones.size(), 1);
    EXPECT_EQ(zones[0].ZoneKind, TDocumentZone::Horizontal);
    ASSERT_EQ(zones[0].Children.size(), 2);
    EXPECT_GT(zones[0].Children[0].Size, 0);
    EXPECT_EQ(zones[0].Children[1].Children.size(), 1);
    EXPECT_EQ(zones[0].Children[1].Children[0].Id, c->FName);

    // Everything in one tab zone, then the saved layout back.
    TDocumentZone one;
    one.ZoneKind = TDocumentZone::Tabs;
    for (TChildForm *w : DocumentManager().Children()) {
        TDocumentZone d;
        d.ZoneKind = TDocumentZone::Document;
        d.Id = w->FName;
        one.Children << d;
    }
    ASSERT_TRUE(Area->LoadZones(WriteZoneListXml({one})));
    ASSERT_EQ(Area->TabZones().size(), 1);
    EXPECT_EQ(TabNames(Area->TabZones()[0]), (QStringList{"a.txt", "b.txt", "c.txt"}));
    ASSERT_TRUE(Area->LoadZones(xml));
    Settle();
    ASSERT_EQ(Area->TabZones().size(), 2);
    EXPECT_EQ(TabNames(Area->TabZones()[0]), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(TabNames(Area->TabZones()[1]), (QStringList{"c.txt"}));
    EXPECT_EQ(Area->SaveZones(), xml) << "the same layout saves the same text";

    // Malformed text leaves the area as it is.
    EXPECT_FALSE(Area->LoadZones("<zonelist><zone kind=\"nonsense\"/></zonelist>"));
    EXPECT_EQ(Area->TabZones().size(), 2);

    // A stored name no longer open leaves its zone empty; a document the
    // layout does not name goes into the second zone below the root.
    a->CloseWindow();
    Flush();
    TChildForm *d = Open(QStringLiteral("d.txt"), "d\n");
    ASSERT_TRUE(Area->LoadZones(xml));
    ASSERT_EQ(Area->TabZones().size(), 2);
    EXPECT_EQ(TabNames(Area->TabZones()[0]), (QStringList{"b.txt"}));
    EXPECT_EQ(TabNames(Area->TabZones()[1]), (QStringList{"c.txt", "d.txt"}));
    EXPECT_EQ(Area->FormsByTabOrder().size(), 3);
    EXPECT_TRUE(d->isVisibleTo(Host.get()) || Area->TabZones()[1]->currentWidget() != d->Panel());
}

// Count of dark pixels (text) in a rectangle of an image.
int Ink(const QImage &Image, const QRect &R)
{
    int n = 0;
    for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x)
            if (qGray(Image.pixel(x, y)) < 128)
                ++n;
    return n;
}

// Two documents, the first one modified: its tab shows " *", the other's
// does not; the editor shows the text; saving brings the tab back pixel for
// pixel.
TEST_F(DocWindowTest, ScreenshotTwoDocumentsOneModified)
{
    TChildForm *a = Open(QStringLiteral("a.txt"), "alpha\n");
    TChildForm *b = Open(QStringLiteral("b.txt"), "beta\n");
    a->FormShow();
    a->Show();
    QCoreApplication::processEvents();
    TDocumentTabZone *zone = Area->FirstTabZone();
    ASSERT_TRUE(zone);
    const QImage before = Host->grab().toImage();
    const QPoint zoneAt = zone->tabBar()->mapTo(Host.get(), QPoint(0, 0));
    const QRect tabA0 = zone->tabBar()->tabRect(0).translated(zoneAt);

    Type(a, QStringLiteral("x"));
    QCoreApplication::processEvents();
    const QImage shot = Host->grab().toImage();
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    EXPECT_TRUE(shot.save(QStringLiteral(SCREENSHOT_DIR "/documents-two-one-modified.png")));

    EXPECT_EQ(zone->tabText(0), QStringLiteral("a.txt *"));
    EXPECT_EQ(zone->tabText(1), QStringLiteral("b.txt"));
    const QRect tabA = zone->tabBar()->tabRect(0).translated(zoneAt);
    const QRect tabB = zone->tabBar()->tabRect(1).translated(zoneAt);
    EXPECT_GT(tabA.width(), tabA0.width()) << "the mark widens the tab";
    EXPECT_GT(Ink(shot, tabA), Ink(before, tabA0)) << "the mark is drawn";
    EXPECT_EQ(Ink(shot, tabB), Ink(before, zone->tabBar()->tabRect(1).translated(zoneAt).translated(
                                              tabA0.width() - tabA.width(), 0)))
        << "the other tab is drawn as before";
    // The editor: ink on the first text line, none well below the last one.
    TEasyEdit &e = a->Editor->Editor();
    const QPoint vp = a->Editor->viewport()->mapTo(Host.get(), QPoint(0, 0));
    const QPoint line0 = e.TextToPixelPoint(QPoint(0, 0), false);
    const QPoint line5 = e.TextToPixelPoint(QPoint(0, 5), false);
    const int rowH = std::max(line5.y() - line0.y(), 5) / 5;
    const QRect firstRow(vp.x() + e.TextLeft(), vp.y() + line0.y(), 60, rowH);
    const QRect emptyRow(vp.x() + e.TextLeft() + 2, vp.y() + line5.y() + 2, 60, rowH - 4);
    EXPECT_GT(Ink(shot, firstRow), 20) << "\"xalpha\" is painted";
    EXPECT_EQ(Ink(shot, emptyRow), 0);
    EXPECT_NE(b, nullptr);

    // Saved: the tab is drawn exactly as before the edit.
    ASSERT_TRUE(a->SaveFile(a->FName, 0, false));
    QCoreApplication::processEvents();
    const QImage after = Host->grab().toImage();
    EXPECT_EQ(zone->tabText(0), QStringLiteral("a.txt"));
    EXPECT_EQ(after.copy(tabA0), before.copy(tabA0));
}

} // namespace
