// Commands of features that come in a later version, in the running
// program: disabled from the start, still disabled once a document opens,
// saying in their tips what is missing, and drawn greyed on the toolbar.
#include "programharness.h"

#include "shortcuttext.h"

#include "actionbinder.h"
#include "census.h"
#include "childformmanager.h"
#include "dataactions.h"
#include "hooks.h"
#include "mainform.h"
#include "plannedcommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

#include <QSet>

#include <limits>

namespace {

QString Page() { return QStringLiteral("<!DOCTYPE html>\n<html>\n<head><title>t</title></head>\n<body>\n<p>one</p>\n</body>\n</html>\n"); }

// Every planned command: disabled in its menus and toolbars, its status tip
// and tool tip naming the feature, and running it (as the menu, as the
// module) doing nothing.
void ExpectAllPlannedAreDisabled(TProgramHarness &H)
{
    for (const TPlannedCommand &c : PlannedCommands()) {
        const QString name = QString::fromUtf16(c.Action);
        SCOPED_TRACE(name.toStdString());
        QAction *q = H.Action(name);
        ASSERT_NE(q, nullptr);
        const QString tip = PlannedCommandTip(QString::fromUtf16(c.Feature));
        EXPECT_FALSE(q->isEnabled());
        EXPECT_EQ(q->statusTip(), tip);
        EXPECT_TRUE(q->toolTip().endsWith(u'\n' + tip)) << q->toolTip().toStdString();
        EXPECT_FALSE(H.Run(name));
        TAction *a = DataActions()->FindAction(name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->PlannedId(), QString::fromLatin1(c.FeatureId));
        EXPECT_FALSE(a->Execute());
    }
}

QToolButton *ButtonOf(QMainWindow &Window, QAction *Action)
{
    for (QToolBar *bar : Window.findChildren<QToolBar *>())
        if (bar->isVisible())
            if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(Action)); b && b->isVisible())
                return b;
    return nullptr;
}

// How far the icon drawn at the centre of Area in Shot is from Icon painted
// in Mode over the area's background: the mean difference per channel, at
// the best of a few pixels of offset.
double Distance(const QImage &Shot, const QRect &Area, const QIcon &Icon, QIcon::Mode Mode, const QSize &IconSize)
{
    const QImage pix = Icon.pixmap(IconSize, 1.0, Mode).toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor background = Shot.pixelColor(Area.topLeft() + QPoint(1, 1));
    QImage painted(pix.size(), QImage::Format_ARGB32);
    painted.fill(background);
    {
        QPainter p(&painted);
        p.drawImage(0, 0, pix);
    }
    const QPoint origin = Area.center() - QPoint(pix.width() / 2, pix.height() / 2);
    double best = std::numeric_limits<double>::max();
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            double sum = 0;
            int count = 0;
            for (int y = 0; y < painted.height(); ++y)
                for (int x = 0; x < painted.width(); ++x) {
                    const QPoint at = origin + QPoint(x + dx, y + dy);
                    if (!Shot.rect().contains(at))
                        continue;
                    const QColor s = Shot.pixelColor(at), e = painted.pixelColor(x, y);
                    sum += std::abs(s.red() - e.red()) + std::abs(s.green() - e.green()) + std::abs(s.blue() - e.blue());
                    count += 3;
                }
            if (count)
                best = std::min(best, sum / count);
        }
    return best;
}

} // namespace

// A feature number no version has: the mechanism is tried on commands the
// tests mark as waiting for it, whatever the planned table holds today.
const QString LaterFeature = QStringLiteral("99.903");

TEST(PlannedCommands, StayDisabledWithTheirTipAndRunNothing)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_FALSE(IsBuiltFeature(LaterFeature));
    // The table's own commands, if any are left, and two marked here: one
    // with a handler that would open a window, one that edits the text.
    ExpectAllPlannedAreDisabled(h);
    const QStringList marked = {QStringLiteral("ActDiffCompare"), QStringLiteral("ActUpperCaseText")};
    for (const QString &name : marked) {
        TAction *a = DataActions()->FindAction(name);
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->OnExecute());
        a->SetPlanned(LaterFeature, QStringLiteral("Teleporting"));
    }
    const auto expectMarked = [&] {
        for (const QString &name : marked) {
            SCOPED_TRACE(name.toStdString());
            QAction *q = h.Action(name);
            ASSERT_NE(q, nullptr);
            const QString tip = PlannedCommandTip(QStringLiteral("Teleporting"));
            EXPECT_FALSE(q->isEnabled());
            EXPECT_EQ(q->statusTip(), tip);
            EXPECT_TRUE(q->toolTip().endsWith(u'\n' + tip)) << q->toolTip().toStdString();
            EXPECT_FALSE(h.Run(name));
            EXPECT_FALSE(DataActions()->FindAction(name)->Execute());
        }
    };
    expectMarked();
    // The census names the feature they wait for.
    for (const TCensusLine &line : CommandCensus(*DataActions()))
        if (marked.contains(line.Name))
            EXPECT_TRUE(line.State.startsWith(QStringLiteral("disabled: ")) && line.State.endsWith(LaterFeature))
                << line.Text().toStdString();

    // A document pushes its command states (EnableActions); the planned
    // commands stay disabled and do nothing, by menu, module or key.
    int prompts = 0;
    const auto oldPrompt = DocumentPromptHook;
    DocumentPromptHook = [&prompts](TDocPromptKind, const QString &, int) {
        ++prompts;
        return dpbOk;
    };
    const QString file = h.WriteFile(QStringLiteral("page.html"), Page().toUtf8());
    ASSERT_NE(h.Open(file), nullptr);
    h.SetCaret(0, 4);
    ASSERT_TRUE(h.Run(QStringLiteral("ActSelectAll")));
    ExpectAllPlannedAreDisabled(h);
    expectMarked();
    const QString text = h.Text();
    const int documents = DocumentManager().FormCount();
    // A key the user gave a planned command stays its key and runs nothing.
    TAction *upper = DataActions()->FindAction(QStringLiteral("ActUpperCaseText"));
    upper->SetShortCut(TextToShortCut(QStringLiteral("Ctrl+Alt+F12")));
    h.Keys(QKeySequence(QStringLiteral("Ctrl+Alt+F12")));
    h.Wait(100);
    EXPECT_EQ(upper->ShortCut(), TextToShortCut(QStringLiteral("Ctrl+Alt+F12")));
    EXPECT_EQ(h.Text().toStdString(), text.toStdString());
    EXPECT_FALSE(h.Modified());
    EXPECT_EQ(DocumentManager().FormCount(), documents);
    EXPECT_EQ(prompts, 0);
    int visible = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        visible += w->isVisible() && w != &h.Window() ? 1 : 0;
    EXPECT_EQ(visible, 0);
    // A command of a built feature runs beside them.
    ASSERT_TRUE(h.Run(QStringLiteral("ActLowerCaseText")));
    EXPECT_EQ(h.Text().toStdString(), text.toLower().toStdString());
    DocumentPromptHook = oldPrompt;
}

// Once a feature is built its commands run: in the running program no
// command is marked planned for a built feature, every command outside the
// planned table is plain and handled, and the census finds nothing missing.
TEST(PlannedCommands, EveryCommandOfABuiltFeatureRuns)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QSet<QString> table;
    for (const TPlannedCommand &c : PlannedCommands()) {
        table.insert(QString::fromUtf16(c.Action));
        EXPECT_FALSE(IsBuiltFeature(QString::fromLatin1(c.FeatureId))) << c.FeatureId;
    }
    for (const TCensusLine &line : CommandCensus(*DataActions())) {
        SCOPED_TRACE(line.Text().toStdString());
        EXPECT_NE(line.State, QStringLiteral("MISSING"));
        TAction *a = DataActions()->FindAction(line.Name);
        ASSERT_NE(a, nullptr);
        if (table.contains(line.Name)) {
            EXPECT_TRUE(line.State.startsWith(QStringLiteral("disabled: ")));
            continue;
        }
        EXPECT_TRUE(a->PlannedId().isEmpty());
        EXPECT_EQ(line.State, QStringLiteral("handled"));
        if (QAction *q = h.Action(line.Name))
            EXPECT_FALSE(q->statusTip().contains(QStringLiteral("later version")));
    }
}

TEST(PlannedCommands, ToolbarDrawsThemGreyed)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("page.html"), Page().toUtf8());
    ASSERT_NE(h.Open(file), nullptr);
    TQuarnfold &w = h.Window();
    // Every command of the shipped tool bars runs: Open on the Standard
    // tool bar is marked here as waiting for a feature no version has.
    DataActions()->FindAction(QStringLiteral("ActFileOpen"))->SetPlanned(LaterFeature, QStringLiteral("Teleporting"));
    w.resize(1280, 800);
    h.Wait(200);
    const QImage shot = h.Grab().convertToFormat(QImage::Format_ARGB32);
    const QString png = QCoreApplication::applicationDirPath() + QStringLiteral("/planned-commands-toolbar.png");
    EXPECT_TRUE(shot.save(png));

    // The Search menu as it drops down, saved beside the toolbar picture.
    QMenu *search = w.MenuByName(QStringLiteral("SearchMenu"));
    ASSERT_NE(search, nullptr);
    search->popup(w.mapToGlobal(QPoint(60, 30)));
    h.Wait(100);
    EXPECT_TRUE(search->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/planned-commands-menu.png")));
    for (QAction *a : search->actions())
        if (a->objectName() == u"ActFindInFiles" || a->objectName() == u"ActFindNext")
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    search->hide();

    // Open waits for its feature, Save beside it is built.
    QAction *planned = w.Binder().QActionFor(QStringLiteral("ActFileOpen"));
    QAction *built = w.Binder().QActionFor(QStringLiteral("ActFileSave"));
    ASSERT_NE(planned, nullptr);
    ASSERT_NE(built, nullptr);
    ASSERT_FALSE(planned->isEnabled());
    ASSERT_TRUE(built->isEnabled());
    for (QAction *a : {planned, built}) {
        SCOPED_TRACE(a->objectName().toStdString());
        QToolButton *button = ButtonOf(w, a);
        ASSERT_NE(button, nullptr);
        ASSERT_FALSE(a->icon().isNull());
        const QRect area(button->mapTo(&w, QPoint(0, 0)), button->size());
        const double normal = Distance(shot, area, a->icon(), QIcon::Normal, button->iconSize());
        const double disabled = Distance(shot, area, a->icon(), QIcon::Disabled, button->iconSize());
        // The two renderings differ, and the button looks like the one of
        // its state.
        if (a == planned)
            EXPECT_LT(disabled, normal) << "disabled " << disabled << ", normal " << normal;
        else
            EXPECT_LT(normal, disabled) << "normal " << normal << ", disabled " << disabled;
    }
}
