/*
 * Checks the list-view helpers and two drawing helpers. Name=value lines must round-trip through
 * store and fill, with separators and line breaks kept. Moving and deleting items must keep a
 * selection, and sub-item text is split as comma text or lines. A side panel is attached to a save
 * dialog, and rulers are painted with known tick lengths. Rows turns each top-level item into one
 * "col|col" string, so whole lists compare in one check.
 */
#include "vclprocs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QSizeGrip>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

QStringList Rows(const QTreeWidget &View)
{
    QStringList rows;
    for (int i = 0; i < View.topLevelItemCount(); ++i) {
        QStringList cols;
        for (int c = 0; c < View.columnCount(); ++c)
            cols << View.topLevelItem(i)->text(c);
        rows << cols.join(u'|');
    }
    return rows;
}

TEST(ListViewNameValues, StoreAndFillReproduceSeparatorsAndLineBreaks)
{
    // Two columns carry a value with CRLF; three columns carry comma text whose quoted parts hold
    // '=' and a newline.
    for (int columns : {2, 3}) {
        SCOPED_TRACE(columns);
        QTreeWidget view;
        view.setColumnCount(columns);
        AddListViewItem(&view, "a=b", columns > 2 ? "\"x=y\",\"two\nlines\"" : "x=y\r\nsecond line", columns > 2, 4);
        AddListViewItem(&view, "plain", columns > 2 ? "1,2" : "v", columns > 2, 4);
        if (columns == 2) // AddListViewItem splits lines into sub-items; put the value back whole
            view.topLevelItem(0)->setText(1, "x=y\r\nsecond line");
        const QStringList before = Rows(view);

        QStringList stored;
        // Each stored line must have exactly one '=' and no newline, so separators and breaks
        // inside captions or values are encoded.
        StoreListViewAsNameValues(&view, stored, true);
        for (const QString &line : stored) {
            EXPECT_EQ(line.count(u'='), 1) << qPrintable(line); // one separator
            EXPECT_FALSE(line.contains(u'\n'));
        }
        QTreeWidget again;
        again.setColumnCount(columns);
        // The fill gives image index 2, so the check sees 2 and not the 4 used when adding.
        FillListViewFromNameValues(&again, stored, 2, true);
        EXPECT_EQ(Rows(again), before);
        EXPECT_EQ(again.topLevelItem(0)->data(0, ListItemImageIndexRole).toInt(), 2);
    }
}

TEST(ListViewNameValues, FirstLineOfANameSuppliesTheValue)
{
    QTreeWidget view;
    view.setColumnCount(2);
    FillListViewFromNameValues(&view, {"k=1", "k=2", "other=3"}, -1, false);
    // The second "k" line shows 1, not 2: every line with a name takes the first value given for
    // it.
    EXPECT_EQ(Rows(view), QStringList({"k|1", "k|1", "other|3"}));
    QStringList stored;
    view.topLevelItem(2)->setText(1, QString());
    StoreListViewAsNameValues(&view, stored, false);
    // An empty value is stored as the name with a bare '='.
    EXPECT_EQ(stored, QStringList({"k=1", "k=1", "other="}));
}

TEST(ListViewItems, DeleteAndMoveKeepASelection)
{
    QTreeWidget view;
    view.setColumnCount(2);
    for (const char *s : {"a", "b", "c"})
        AddListViewItem(&view, s, QStringLiteral("v%1").arg(s), false, -1);
    auto selected = [&] {
        const auto items = view.selectedItems();
        return items.isEmpty() ? QString() : items.first()->text(0);
    };

    DeleteSelectedListItem(&view); // nothing selected
    EXPECT_EQ(view.topLevelItemCount(), 3);

    view.setCurrentItem(view.topLevelItem(2));
    // Moving the last item down leaves the order unchanged.
    MoveListItemDown(&view); // the last stays
    EXPECT_EQ(Rows(view), QStringList({"a|va", "b|vb", "c|vc"}));
    MoveListItemUp(&view);
    EXPECT_EQ(Rows(view), QStringList({"a|va", "c|vc", "b|vb"}));
    EXPECT_EQ(selected(), "c");
    EXPECT_EQ(view.currentItem(), view.topLevelItem(1));
    MoveListItemUp(&view);
    MoveListItemUp(&view); // the first stays
    EXPECT_EQ(Rows(view), QStringList({"c|vc", "a|va", "b|vb"}));
    MoveListItemDown(&view);
    EXPECT_EQ(Rows(view), QStringList({"a|va", "c|vc", "b|vb"}));

    view.setCurrentItem(view.topLevelItem(2));
    // After the swaps the rows are a, c, b; deleting b leaves c as the new last, and it is
    // selected.
    DeleteSelectedListItem(&view); // the last: the new last is selected
    EXPECT_EQ(selected(), "c");
    view.setCurrentItem(view.topLevelItem(0));
    // Deleting a moves c into index 0, and c is selected.
    DeleteSelectedListItem(&view); // the next one takes its place
    EXPECT_EQ(selected(), "c");
    EXPECT_EQ(Rows(view), QStringList({"c|vc"}));
}

TEST(ListViewItems, SubItemsAsCommaTextOrLines)
{
    QTreeWidget view;
    view.setColumnCount(4);
    // Four columns give three sub-items; the quoted "t w o" keeps its spaces.
    QTreeWidgetItem *item = AddListViewItem(&view, "cap", "one,\"t w o\",three", true, 0);
    EXPECT_EQ(ListItemSubItems(item), QStringList({"one", "t w o", "three"}));
    SetListItemTexts(item, "cap2", "l1\r\nl2", false);
    EXPECT_EQ(item->text(0), "cap2");
    // Two lines fill two sub-items and the third is cleared to empty, overwriting "three".
    EXPECT_EQ(ListItemSubItems(item), QStringList({"l1", "l2", ""}));
}

TEST(SaveDialogPanel, PanelSitsBelowTheControlsAndTheDialogGrows)
{
    QWidget mainForm;
    auto *panel = new QWidget(&mainForm);
    panel->resize(300, 40);
    auto *check = new QCheckBox("Keep line breaks", panel);
    check->move(4, 10);

    QTemporaryDir dir;
    QFileDialog *dialog = CreateSaveDialog(&mainForm, "Save");
    dialog->setDirectory(dir.path());
    dialog->resize(600, 400);
    dialog->show();
    QApplication::processEvents();
    const int heightBefore = dialog->height();
    AttachSaveDialogPanel(dialog, panel);
    QApplication::processEvents();
    EXPECT_EQ(panel->parentWidget(), dialog);
    EXPECT_TRUE(panel->isVisible());
    // Growth of at least the panel's 40 pixels plus 5.
    EXPECT_GE(dialog->height(), heightBefore + 40 + 5);
    // Below every other control of the dialog.
    const int panelTop = panel->mapTo(dialog, QPoint(0, 0)).y();
    for (QWidget *w : dialog->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // The size grip sits in the corner and is excluded.
        if (w != panel && w->isVisible() && !qobject_cast<QSizeGrip *>(w)) {
            EXPECT_LE(w->geometry().bottom(), panelTop) << w->metaObject()->className();
        }
    }
    EXPECT_GE(panel->height(), 40);

    std::filesystem::create_directories(SCREENSHOT_DIR);
    EXPECT_TRUE(dialog->grab().save(QStringLiteral(SCREENSHOT_DIR "/save-dialog-panel.png")));

    DetachSaveDialogPanel(panel, &mainForm);
    EXPECT_EQ(panel->parentWidget(), &mainForm);
    EXPECT_FALSE(panel->isVisible());
    // The panel went back to mainForm before this, so deleting the dialog leaves the panel and its
    // check box alive.
    delete dialog; // the panel survives
    EXPECT_EQ(check->parentWidget(), panel);
}

// Dark pixels in one column or row of a ruler image.
int InkInColumn(const QImage &Image, int X, int FromY, int ToY)
{
    // Counts pixels darker than gray 128 from FromY to ToY inclusive.
    int n = 0;
    for (int y = FromY; y <= ToY; ++y)
        if (qGray(Image.pixel(X, y)) < 128)
            ++n;
    return n;
}

TEST(Rulers, TicksEveryFivePixelsLongerEveryTwentyFiveAndFifty)
{
    QImage h(300, 20, QImage::Format_RGB32);
    {
        QPainter p(&h);
        // Painting must cover every checked pixel, since the image is never filled first.
        PaintHorizontalRuler(p, h.width(), h.height());
    }
    // The ruler starts after the corner (the box's height): D = x - 1 - 20.
    // Only the lowest rows, below the numbers, are checked.
    struct Tick
    {
        int x;
        int length;
    };
    // Per the formula above: x 21 is 0 (long, 10), x 46 is 25 (5), x 26 is 5 (short, 3), x 71 is
    // 50 (10), x 96 is 75 (5).
    for (const Tick t : {Tick{21, 10}, Tick{46, 5}, Tick{26, 3}, Tick{71, 10}, Tick{96, 5}}) {
        const int ink = InkInColumn(h, t.x, h.height() - 4, h.height() - 1);
        // Only the lowest 4 rows are read, so each tick shows min(length, 4) dark pixels.
        EXPECT_EQ(ink, qMin(t.length, 4)) << "x " << t.x;
        // The pixel just above a tick's end is light; for x 26, rows 17 to 19 are dark and row 16
        // is not.
        EXPECT_EQ(qGray(h.pixel(t.x, h.height() - t.length - 1)) < 128, false) << "x " << t.x;
    }
    // x 23 is 2 units in, between ticks.
    EXPECT_EQ(InkInColumn(h, 23, h.height() - 3, h.height() - 1), 0); // between ticks
    EXPECT_EQ(InkInColumn(h, 16, h.height() - 3, h.height() - 1), 0); // the corner

    QImage v(20, 300, QImage::Format_RGB32);
    {
        QPainter p(&v);
        PaintVerticalRuler(p, v.width(), v.height());
    }
    auto inkInRow = [&](int y) {
        int n = 0;
        for (int x = v.width() - 4; x < v.width(); ++x)
            n += qGray(v.pixel(x, y)) < 128;
        return n;
    };
    // The vertical ruler has no corner offset: y is the value plus 1. Only the rightmost 4 columns
    // are read, so long ticks show 4 and short ticks 3.
    EXPECT_EQ(inkInRow(1), 4);   // 0: long
    EXPECT_EQ(inkInRow(6), 3);   // 5: short
    EXPECT_EQ(inkInRow(26), 4);  // 25: 5 long
    EXPECT_EQ(inkInRow(3), 0);

    std::filesystem::create_directories(SCREENSHOT_DIR);
    QWidget box;
    box.resize(420, 260);
    auto *top = new TRulerBox(Qt::Horizontal, &box);
    top->setGeometry(0, 0, 420, 20);
    // The left ruler starts at y 20, below the top one, so the screenshot shows the pair meeting
    // at the corner.
    auto *left = new TRulerBox(Qt::Vertical, &box);
    left->setGeometry(0, 20, 20, 240);
    box.show();
    QApplication::processEvents();
    EXPECT_TRUE(box.grab().save(QStringLiteral(SCREENSHOT_DIR "/rulers.png")));
}

} // namespace
