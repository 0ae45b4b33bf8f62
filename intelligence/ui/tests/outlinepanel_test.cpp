// The outline panel on a real QTreeView: state that survives edits, the
// option commands, the language buttons, and what the panel shows.
#include "outlinepanel.h"

#include "constants.h"
#include "sysprocsui.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QScrollBar>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Saves the five global outline options, sets a known baseline (all off, auto switch on) and
// restores the saved values at scope end, so options triggered in one test do not leak into the
// next.
struct Settings
{
    // The member initializer runs before the constructor body, so v holds the values from before
    // the reset; its order matches the destructor's.
    bool v[5] = {ExplorerSort, CSSSelCategorize, CSSSelSeparate, CSSExGetVarReferences, ExplorerSwitch};
    Settings() { ExplorerSort = CSSSelCategorize = CSSSelSeparate = CSSExGetVarReferences = false; ExplorerSwitch = true; }
    ~Settings()
    {
        ExplorerSort = v[0];
        CSSSelCategorize = v[1];
        CSSSelSeparate = v[2];
        CSSExGetVarReferences = v[3];
        ExplorerSwitch = v[4];
    }
};

struct PanelFixture
{
    TOutlinePanel Panel;
    TOutlineSource Doc;
    PanelFixture(const QString &Text, int DocType, int Caret = 0)
    {
        Doc.Text = Text;
        Doc.DocType = DocType;
        Doc.Caret = Caret;
        // The panel copies Doc on each request, so changing Doc.Text and calling Execute again
        // stands in for an edit; the lambda holds this, so the fixture must stay where it is while
        // the panel lives.
        Panel.Explorer().ActiveDocument = [this](TOutlineSource &S) {
            S = Doc;
            return true;
        };
        // A small viewport, so 60 rules need scrolling.
        Panel.resize(260, 200);
    }
    TOutlineModel &Model() { return Panel.Explorer().Model(); }
    QModelIndex Find(const QString &Text)
    {
        // Exact, recursive match on the display text starting at the first top-level row; an
        // invalid index when nothing matches.
        const QModelIndexList hits = Panel.Explorer().Model().match(
            Panel.Explorer().Model().index(0, 0), Qt::DisplayRole, Text, 1, Qt::MatchExactly | Qt::MatchRecursive);
        return hits.value(0);
    }
};

// Count one-line rules, each defining and using its own custom property --vN; Extra goes after
// rule Count/2, e.g. after .r30 for Count 60.
QString ManyRules(int Count, const QString &Extra = {})
{
    QString s;
    for (int i = 0; i < Count; ++i) {
        s += QStringLiteral(".r%1 { --v%1: 1; color: var(--v%1); }\r\n").arg(i);
        if (i == Count / 2)
            s += Extra;
    }
    return s;
}

} // namespace

TEST(OutlinePanel, StateSurvivesAnEditElsewhere)
{
    Settings s;
    CSSSelCategorize = true;
    CSSExGetVarReferences = true;
    // Sixty rules with categorizing and variable references on, so the tree has a Variables branch
    // per property and needs scrolling.
    PanelFixture f(ManyRules(60), 3);
    f.Panel.show();
    f.Panel.Execute(true);
    QTreeView *tree = f.Panel.Tree();
    const QModelIndex vars = f.Find(QStringLiteral("Variables"));
    ASSERT_TRUE(vars.isValid());
    const QModelIndex v5 = f.Find(QStringLiteral("--v5"));
    // A single user collapse the refresh must remember; --v6, left open, shows that only that node
    // is remembered.
    tree->collapse(v5);
    const QModelIndex r40 = f.Find(QStringLiteral(".r40"));
    tree->setCurrentIndex(r40);
    // Half the maximum; the ASSERT_GT below makes sure the tree really scrolled.
    tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum() / 2);
    const int offset = tree->verticalScrollBar()->value();
    ASSERT_GT(offset, 0);
    // A persistent index follows its row only while the model updates in place; a model reset
    // would invalidate it and the equality below would fail.
    const QPersistentModelIndex kept(r40);

    // .new lands after .r30, above .r40, so .r40's row shifts by one while the scroll value must
    // stay the same.
    f.Doc.Text = ManyRules(60, QStringLiteral(".new { }\r\n"));
    f.Panel.Execute(false);
    EXPECT_TRUE(f.Find(QStringLiteral(".new")).isValid());
    EXPECT_EQ(tree->currentIndex(), QModelIndex(kept));
    EXPECT_FALSE(tree->isExpanded(f.Find(QStringLiteral("--v5"))));
    EXPECT_TRUE(tree->isExpanded(f.Find(QStringLiteral("--v6"))));
    EXPECT_EQ(tree->verticalScrollBar()->value(), offset);
}

// A build with no node at the caret opens every branch (a few one by one,
// many at once) without recording them as the user's; all rows are one
// height.
TEST(OutlinePanel, FullExpandOpensEveryBranchUnrecorded)
{
    // Three rules take the one-by-one expansion, eighty the all-at-once one.
    for (const int rules : {3, 80}) {
        SCOPED_TRACE(rules);
        Settings s;
        CSSSelCategorize = true;
        CSSExGetVarReferences = true;
        PanelFixture f(ManyRules(rules), 3);
        f.Panel.show();
        f.Panel.Execute(true);
        QTreeView *tree = f.Panel.Tree();
        int branches = 0, closed = 0;
        TOutlineModel::Walk(f.Model().Root(), [&](TOutlineNode *n) {
            if (n->Children.empty())
                return;
            ++branches;
            if (!tree->isExpanded(f.Model().IndexOf(n)))
                ++closed;
        });
        // With 3 rules that is 5 branches.
        EXPECT_EQ(branches, 2 + rules); // "Classes", "Variables" and one entry per property
        EXPECT_EQ(closed, 0);
        // The automatic full expansion must leave no entry among the user's recorded branches.
        EXPECT_TRUE(f.Panel.Explorer().ClosedBranches.isEmpty());

        // Rows are 20 pixels at 96 dpi, scaled by the screen's logical dpi: at 120 dpi, qRound(20
        // * 1.25) = 25.
        const qreal scale = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0;
        const QModelIndex category = f.Find(QStringLiteral("Classes"));
        const QModelIndex item = f.Find(QStringLiteral(".r1"));
        EXPECT_EQ(tree->visualRect(category).height(), qRound(20 * scale));
        EXPECT_EQ(tree->visualRect(item).height(), qRound(20 * scale));

        // The user's own expansions are still recorded.
        tree->collapse(category);
        tree->expand(category);
        // Only the user's own toggling puts an entry in ClosedBranches.
        EXPECT_EQ(f.Panel.Explorer().ClosedBranches.size(), 1);
    }
}

TEST(OutlinePanel, CommandsAndButtons)
{
    Settings s;
    // One type selector and one class selector, with no category or sort option set.
    PanelFixture f(QStringLiteral("b { }\r\n.a { }\r\n"), 3);
    f.Panel.Execute(true);
    EXPECT_TRUE(f.Panel.Command(QStringLiteral("CmdCSSCategorize"))->isVisible());
    EXPECT_FALSE(f.Panel.Command(QStringLiteral("CmdJSCategorize"))->isVisible());
    EXPECT_EQ(f.Panel.Command(QStringLiteral("CmdCSSDuplicate"))->text(), QStringLiteral("Duplicat&e Selector"));
    // Two flat rows; categorizing changes the top-level count to 4, and triggering the command
    // again turns it back off.
    EXPECT_EQ(f.Panel.Explorer().Model().rowCount(), 2);
    f.Panel.Command(QStringLiteral("CmdCSSCategorize"))->trigger();
    EXPECT_TRUE(CSSSelCategorize);
    EXPECT_EQ(f.Panel.Explorer().Model().rowCount(), 4);
    EXPECT_FALSE(f.Panel.Command(QStringLiteral("CmdJSCategorize"))->isChecked());
    f.Panel.Command(QStringLiteral("CmdCSSCategorize"))->trigger();
    f.Panel.Command(QStringLiteral("CmdSort"))->trigger();
    EXPECT_TRUE(ExplorerSort);
    EXPECT_TRUE(f.Panel.Command(QStringLiteral("CmdSort"))->isChecked());
    EXPECT_EQ(f.Panel.Explorer().Model().index(0, 0).data().toString(), QStringLiteral("b"));
    // Auto switch changes no tree.
    const int rows = f.Panel.Explorer().Model().rowCount();
    // Auto switch only flips the global option; the row count is compared to show nothing was
    // rebuilt.
    f.Panel.Command(QStringLiteral("CmdAutoSwitch"))->trigger();
    EXPECT_FALSE(ExplorerSwitch);
    EXPECT_EQ(f.Panel.Explorer().Model().rowCount(), rows);
    // The filter box filters, case-insensitively.
    f.Panel.FilterBox()->setText(QStringLiteral(".A"));
    // Row 0 holds b and row 1 .a, so ".A" hides only b.
    EXPECT_TRUE(f.Panel.Tree()->isRowHidden(0, {}));
    EXPECT_FALSE(f.Panel.Tree()->isRowHidden(1, {}));
}

TEST(OutlinePanel, Screenshots)
{
    Settings s;
    CSSSelCategorize = true;
    const QString css = QStringLiteral("body { margin: 0; }\r\n.card { padding: 4px; }\r\n#main { color: red; }\r\n");
    // The caret sits on "padding" inside the .card rule, so the build must make .card the current
    // row.
    PanelFixture f(css, 3, int(css.indexOf(QLatin1String("padding"))));
    f.Panel.show();
    f.Panel.Execute(true);
    const QModelIndex card = f.Find(QStringLiteral(".card"));
    ASSERT_EQ(f.Panel.Tree()->currentIndex(), card);
    QApplication::processEvents();
    const QImage shot = f.Panel.grab().toImage();
    // The images are written to the temp folder for viewing; the checks below use the grabbed
    // image itself.
    const QString dir = QDir::tempPath() + QStringLiteral("/vellumo-screens");
    QDir().mkpath(dir);
    shot.save(dir + QStringLiteral("/outline-css.png"));
    // The focused row is painted in the selection colour; the row above not.
    const QRect row = f.Panel.Tree()->visualRect(card);
    // Four pixels in from the row's right edge, mapped from viewport to panel coordinates because
    // the grab covers the whole panel.
    const QPoint at = f.Panel.Tree()->viewport()->mapTo(&f.Panel, QPoint(row.right() - 4, row.center().y()));
    const QColor highlight = f.Panel.Tree()->palette().color(QPalette::Active, QPalette::Highlight);
    // Scaled by the device pixel ratio because the image is in device pixels.
    const QColor painted = shot.pixelColor(at * shot.devicePixelRatio());
    // Half a row above the row's top is the middle of the previous row (body), which must not be
    // highlighted.
    const QPoint above = f.Panel.Tree()->viewport()->mapTo(&f.Panel, QPoint(row.right() - 4, row.top() - row.height() / 2));
    const QColor plain = shot.pixelColor(above * shot.devicePixelRatio());
    // Tolerance: the lightness difference plus the hue difference (mod 360) must stay under 60.
    EXPECT_LT(std::abs(painted.lightness() - highlight.lightness()) + std::abs(painted.hue() - highlight.hue()) % 360, 60)
        << painted.name().toStdString() << " vs " << highlight.name().toStdString();
    EXPECT_NE(painted, plain);

    // "# Guide\r\n" is 9 characters, so offset 12 is the "I" of "## Install", which must become
    // the current row.
    PanelFixture m(QStringLiteral("# Guide\r\n## Install\r\n## Usage\r\n### Options\r\n"), 23, 12);
    m.Panel.show();
    m.Panel.Execute(true);
    QApplication::processEvents();
    const QImage md = m.Panel.grab().toImage();
    md.save(dir + QStringLiteral("/outline-md.png"));
    EXPECT_EQ(m.Panel.ImageLang(), OutlineNone);
    const QModelIndex options = m.Find(QStringLiteral("Options"));
    ASSERT_TRUE(options.isValid());
    // Nested three levels deep, so indented past its grandparent.
    EXPECT_GT(m.Panel.Tree()->visualRect(options).left(), m.Panel.Tree()->visualRect(m.Find(QStringLiteral("Guide"))).left());
    EXPECT_TRUE(m.Panel.Tree()->currentIndex() == m.Find(QStringLiteral("Install")));
}

TEST(OutlinePanel, PopupCommands)
{
    Settings s;
    // An image, an element with an id and a style block, read as document type 1.
    PanelFixture f(QStringLiteral("<img src=\"a.png\"><p id=\"x\">t</p><style>b { }</style>"), 1);
    f.Panel.Execute(true);
    QAction *open = f.Panel.Command(QStringLiteral("CmdOpenItem"));
    f.Panel.Tree()->setCurrentIndex(f.Find(QStringLiteral("a.png")));
    // PreparePopup sets command visibility from the current node: Open Item shows for the image
    // and hides for the IDs category.
    f.Panel.PreparePopup();
    EXPECT_TRUE(open->isVisible());
    f.Panel.Tree()->setCurrentIndex(f.Find(QStringLiteral("IDs")));
    f.Panel.PreparePopup();
    EXPECT_FALSE(open->isVisible());
    QStringList opened;
    f.Panel.Explorer().OpenWithViewer = [&](const QString &P) { opened << P; };
    f.Panel.Explorer().FileExists = [](const QString &) { return true; };
    // Hooks replaced: the viewer records paths, every file exists, and the document is
    // /w/index.html, so a.png resolves to /w/a.png.
    f.Panel.DocumentFileName = [] { return QStringLiteral("/w/index.html"); };
    f.Panel.Tree()->setCurrentIndex(f.Find(QStringLiteral("a.png")));
    open->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("/w/a.png")});
    // The CSS rule commands show in the CSS outline and follow the action
    // module's states.
    EXPECT_FALSE(f.Panel.Command(QStringLiteral("CmdCSSCreate"))->isVisible());
    f.Panel.Explorer().CurrentLang = OutlineCSS;
    // The CSS rule commands appear only after the panel's language is CSS and it has rebuilt.
    f.Panel.Execute(true);
    EXPECT_TRUE(f.Panel.Command(QStringLiteral("CmdCSSCreate"))->isVisible());
    // PreparePopup asks CssCommandEnabled under the action name; every action but ActCSSDelete
    // reports enabled, so only CmdCSSDelete ends up disabled.
    f.Panel.CssCommandEnabled = [](const QString &Name) { return Name != QLatin1String("ActCSSDelete"); };
    f.Panel.PreparePopup();
    EXPECT_TRUE(f.Panel.Command(QStringLiteral("CmdCSSCreate"))->isEnabled());
    EXPECT_FALSE(f.Panel.Command(QStringLiteral("CmdCSSDelete"))->isEnabled());
}

TEST(OutlinePanel, FilterBoxSelectsAllOnTheFirstPressAfterThePointerCameIn)
{
    Settings s;
    PanelFixture f(QStringLiteral("b { }\r\n.a { }\r\n"), 3);
    f.Panel.show();
    f.Panel.Execute(true);
    QLineEdit *box = f.Panel.FilterBox();
    box->setText(QStringLiteral(".a"));
    // Start with the text unselected and the cursor at 0, so a select-all can be detected.
    box->deselect();
    box->setCursorPosition(0);
    const QPoint inside(box->width() / 2, box->height() / 2);
    struct TStep
    {
        const char *What;
        // Leave or Enter re-arms the select-all for the next press.
        QEvent::Type Before; // None: a press only
        bool SelectsAll;
    };
    const TStep Steps[] = {
        {"first press", QEvent::None, true},
        {"second press", QEvent::None, false},
        {"press after leaving", QEvent::Leave, true},
        {"another press", QEvent::None, false},
        {"press after entering", QEvent::Enter, true},
    };
    for (const TStep &S : Steps) {
        if (S.Before != QEvent::None) {
            QEvent e(S.Before);
            QApplication::sendEvent(box, &e);
        }
        // Clears any selection left by the previous step, so only this click's effect is measured.
        box->deselect();
        QTest::mouseClick(box, Qt::LeftButton, {}, inside);
        EXPECT_EQ(box->selectedText() == box->text(), S.SelectsAll) << S.What;
    }
    // The clicks only select; the text is unchanged.
    EXPECT_EQ(box->text(), QStringLiteral(".a"));
}

TEST(OutlinePanel, AnItemNodeIsDraggedAsItsTextOnTheThirdMove)
{
    Settings s;
    CSSSelCategorize = true;
    PanelFixture f(QStringLiteral("b { }\r\n.a { }\r\n"), 3);
    f.Panel.show();
    f.Panel.Execute(true);
    QTreeView *tree = f.Panel.Tree();
    tree->expandAll();
    QString dragged;
    int drags = 0;
    // Replaces the drag start with a recorder that counts calls and reads the text of the
    // selection's mime data.
    SetDragStarter([&](QWidget *View) {
        auto *view = qobject_cast<QAbstractItemView *>(View);
        ++drags;
        std::unique_ptr<QMimeData> data(view->model()->mimeData(view->selectionModel()->selectedIndexes()));
        dragged = data ? data->text() : QStringLiteral("<none>");
    });
    auto move = [&](const QModelIndex &Over, Qt::MouseButtons Buttons) {
        const QPoint p = tree->visualRect(Over).center();
        QMouseEvent e(QEvent::MouseMove, p, tree->viewport()->mapToGlobal(p), Qt::NoButton, Buttons, {});
        QApplication::sendEvent(tree->viewport(), &e);
    };
    // A category node is not dragged.
    const QModelIndex category = f.Model().index(0, 0);
    // Category nodes have an image below 2; item nodes are the draggable ones.
    ASSERT_LT(category.data(TOutlineModel::ImageRole).toInt(), 2);
    tree->setCurrentIndex(category);
    // Four moves with the button held on a category start no drag.
    for (int i = 0; i < 4; ++i)
        move(category, Qt::LeftButton);
    EXPECT_EQ(drags, 0);
    EXPECT_FALSE(f.Model().flags(category).testFlag(Qt::ItemIsDragEnabled));

    const QModelIndex rule = f.Find(QStringLiteral(".a"));
    ASSERT_TRUE(rule.isValid());
    EXPECT_TRUE(f.Model().flags(rule).testFlag(Qt::ItemIsDragEnabled));
    tree->setCurrentIndex(rule);
    move(rule, Qt::NoButton); // moves without the button count but drag nothing
    // Together with the buttonless move this is the second move, which must not drag; the next one
    // is the third and starts it.
    move(rule, Qt::LeftButton);
    EXPECT_EQ(drags, 0);
    move(rule, Qt::LeftButton);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(dragged, QStringLiteral(".a"));
    // Restores the default starter for later tests.
    SetDragStarter({});
}

TEST(OutlinePanel, ResetEmptiesTheTreeAndHidesTheLanguageCommands)
{
    Settings s;
    PanelFixture f(QStringLiteral("b { }\r\n.a { }\r\n"), 3);
    f.Panel.Execute(true);
    ASSERT_EQ(f.Model().rowCount(), 2);
    ASSERT_TRUE(f.Panel.Command(QStringLiteral("CmdCSSCategorize"))->isVisible());
    const int lang = f.Panel.Explorer().CurrentLang;
    // Reset empties the model and hides the language commands but keeps CurrentLang, so a later
    // refresh knows which language to build.
    f.Panel.ResetExplorer();
    EXPECT_EQ(f.Model().rowCount(), 0);
    EXPECT_FALSE(f.Panel.Command(QStringLiteral("CmdCSSCategorize"))->isVisible());
    EXPECT_FALSE(f.Panel.Command(QStringLiteral("CmdRefresh"))->isEnabled());
    EXPECT_EQ(f.Panel.Explorer().CurrentLang, lang);
    // The next refresh builds the tree again.
    f.Panel.Execute(false);
    EXPECT_EQ(f.Model().rowCount(), 2);
}
