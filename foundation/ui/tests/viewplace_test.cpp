// A view keeps the rows it shows in place when rows come or go above them:
// the current row where it is in view, else the top row.
#include "viewplace.h"

#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

// The view shows rows r0..r199 scrolled so that r100 is at the top. Each case then inserts or
// removes rows above or below that point, with or without a current row, and checks which row kept
// its place.
TEST(ViewPlace, ShownRowsStayInPlaceWhenRowsComeOrGoAboveThem)
{
    struct TCase
    {
        const char *What;
        bool Insert;
        int Row, Count;
        // 105 lies in the rows shown from r100, and 20 lies above them.
        int Current; // -1: none
    };
    const TCase cases[] = {
        {"rows made above", true, 0, 10, -1},
        {"rows removed above", false, 0, 5, -1},
        {"rows made just above", true, 99, 3, -1},
        {"rows made below", true, 150, 4, -1},
        {"rows removed below", false, 140, 6, -1},
        {"rows made between the top and the current row", true, 102, 3, 105},
        {"rows removed between the top and the current row", false, 101, 2, 105},
        {"rows made above, the current row out of view", true, 0, 10, 20},
    };
    for (const TCase &c : cases) {
        QStandardItemModel model;
        for (int r = 0; r < 200; ++r)
            model.appendRow(new QStandardItem(QStringLiteral("r%1").arg(r)));
        QTreeView view;
        view.setModel(&model);
        view.resize(240, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // This is called before the scroll, so the place it keeps is the one taken after
        // scrolling.
        KeepRowsInPlace(&view);
        if (c.Current >= 0)
            view.setCurrentIndex(model.index(c.Current, 0));
        view.scrollTo(model.index(100, 0), QAbstractItemView::PositionAtTop);
        // This runs the queued re-reading of the kept row that the scroll set off, before the
        // model changes.
        QCoreApplication::processEvents(); // scrolled some time before the change
        ASSERT_EQ(view.indexAt(QPoint(1, 1)).data().toString(), QStringLiteral("r100")) << c.What;
        const QString current = view.currentIndex().data().toString();
        // With no current row, the rectangle is empty and the value goes unused.
        const int currentY = view.visualRect(view.currentIndex()).top();
        if (c.Insert) {
            // Rows are inserted one at a time, so the place is put back after each insertion.
            for (int k = 0; k < c.Count; ++k)
                model.insertRow(c.Row + k, new QStandardItem(QStringLiteral("new%1").arg(k)));
        } else {
            model.removeRows(c.Row, c.Count);
        }
        QCoreApplication::processEvents();
        // Only a current row of 100 or more counts as in view here. Row 20 takes the top-row
        // branch, where r100 must stay at the top.
        if (c.Current >= 100) { // in view: it keeps its place
            EXPECT_EQ(view.currentIndex().data().toString(), current) << c.What;
            EXPECT_EQ(view.visualRect(view.currentIndex()).top(), currentY) << c.What;
        } else {
            EXPECT_EQ(view.indexAt(QPoint(1, 1)).data().toString(), QStringLiteral("r100"))
                << c.What << ": top row " << view.indexAt(QPoint(1, 1)).data().toString().toStdString();
        }
    }
}
