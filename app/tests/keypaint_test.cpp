// What a typed key repaints in the running program: the rows of the text it
// changed and the marks that say the document is modified, not the window
// around them.
#include "programharness.h"

#include "childform.h"
#include "documentarea.h"
#include "mainform.h"

#include "easyedit.h"
#include "easyeditwidget.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTabBar>

#include <map>

namespace {

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject
{
public:
    std::map<const QObject *, int> Paints;
    std::map<const QObject *, QRegion> Areas; // what was painted
    void Watch(QWidget *W)
    {
        Paints[W] = 0;
        W->installEventFilter(this);
    }
    void Reset()
    {
        for (auto &[w, n] : Paints) {
            n = 0;
            Areas[w] = QRegion();
        }
    }
    int Of(const QObject *W) const { return Paints.at(W); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint) {
            ++Paints[Watched];
            Areas[Watched] += static_cast<QPaintEvent *>(Event)->region();
        }
        return false;
    }
};

QByteArray Script(int Lines)
{
    QByteArray s;
    for (int i = 0; i < Lines; ++i)
        s += i % 3 == 0 ? "if (value" + QByteArray::number(i) + " > 3) { total = compute(item, [1, 2]); }\n"
                        : "var count" + QByteArray::number(i) + " = \"text\" + node(" + QByteArray::number(i) + ");\n";
    return s;
}

} // namespace

// The first key marks the document modified: the tab's caption gets its
// mark and the tab bar repaints, but the tab zone is not laid out and
// painted again as a whole (with the document's frame and scroll bars,
// about 4 ms of the first key's paint in a large window).
TEST(KeyPaint, TheFirstKeyRepaintsTheTabNotTheDocumentUnderIt)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("first.js"), Script(400))), nullptr);
    QTabWidget *zone = h.Active()->Panel()->TabZone();
    ASSERT_NE(zone, nullptr);
    h.Wait(500);
    const QString caption = zone->tabText(zone->currentIndex());
    PaintCounter count;
    count.Watch(zone);
    count.Watch(zone->tabBar());
    h.SetCaret(0, 5);
    h.Wait(100);
    count.Reset();
    h.Type(QStringLiteral("x"));
    h.Wait(200);
    ASSERT_TRUE(h.Modified());
    EXPECT_NE(zone->tabText(zone->currentIndex()), caption) << "the caption shows the document is modified";
    EXPECT_GE(count.Of(zone->tabBar()), 1) << "the tab bar shows it";
    // The zone paints only its background under the tab bar.
    const QRect area = count.Areas[zone].boundingRect();
    EXPECT_TRUE(zone->tabBar()->geometry().contains(area))
        << "the tab zone painted " << area.width() << "x" << area.height() << " at " << area.x() << "," << area.y();
}

// The paint that shows a key draws the rows of the text the key changed:
// the minimap beside the text makes the area to repaint reach the bottom of
// the window, but only the rows in it are drawn. A letter typed before `if`
// makes it an identifier, and the line hands another state to the lines
// below: those tokenised again are drawn, down to the next `if` line.
TEST(KeyPaint, AKeyDrawsOnlyTheRowsItChanged)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("rows.js"), Script(400))), nullptr);
    TEasyEdit &e = h.Editor()->Editor();
    ASSERT_GT(e.Minimap()->GetWidth(), 0) << "the minimap is shown";
    struct Case
    {
        const char *Name;
        QPoint At; // column, line (0-based)
        int MaxRows;
    };
    const Case cases[] = {
        {"in a line of a var", QPoint(10, 7), 1},
        {"at the start of an if line", QPoint(0, 0), 4},
        {"in the middle of an if line", QPoint(20, 3), 1},
    };
    PaintCounter count;
    count.Watch(h.Editor()->viewport());
    for (const Case &c : cases) {
        h.SetCaret(c.At.x(), c.At.y());
        h.Wait(300);
        const int paints = count.Of(h.Editor()->viewport());
        h.Type(QStringLiteral("x")); // and the events that follow it, the paint among them
        const int rows = e.LastPaintedRows();
        EXPECT_EQ(h.Text().split(u'\n').value(c.At.y()).mid(c.At.x(), 1), QStringLiteral("x")) << c.Name;
        EXPECT_EQ(count.Of(h.Editor()->viewport()), paints + 1) << c.Name << ": the key is shown in one paint";
        EXPECT_LE(rows, c.MaxRows) << c.Name << ": rows of " << e.GetPageSize().y();
    }
}

// The command states reach the window at every key; a menu whose state did
// not change is not looked for among the window's widgets (its toolbar
// buttons), which took about half a millisecond of every key's release.
TEST(KeyPaint, TypingLooksForNoMenuButtonsWhenNothingChanged)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("states.js"), Script(200))), nullptr);
    h.SetCaret(4, 10);
    h.Type(QStringLiteral("a"));
    h.Wait(300);
    const int before = h.Window().MenuButtonSearches();
    h.Type(QStringLiteral("bcdef"));
    h.Wait(300);
    EXPECT_TRUE(h.Text().split(u'\n').value(10).mid(4, 6) == QStringLiteral("abcdef"));
    EXPECT_EQ(h.Window().MenuButtonSearches() - before, 0) << "searches for 5 keys";
}
