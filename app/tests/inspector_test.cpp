// View > Inspector in the running program: the tag or rule at the caret as
// a property grid, edited in place and written back into the document.
#include "programharness.h"

#include "childform.h"
#include "constants.h"
#include "dataactions.h"
#include "easyeditwidget.h"
#include "mainform.h"
#include "cmd_markup.h"
#include "paninspector.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>

namespace {

class InspectorPanel : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(H.Started()); }

    TpnInspector *Panel() const
    {
        QDockWidget *dock = H.Window().DockByName(QStringLiteral("dockPanelInspector"));
        return dock ? qobject_cast<TpnInspector *>(dock->widget()) : nullptr;
    }

    // The caret goes to (Column, Line) by the arrow key, as the user moves it.
    void CaretTo(int Column, int Line)
    {
        H.SetCaret(Column - 1, Line);
        H.Editor()->setFocus();
        H.Key(Qt::Key_Right);
        H.Wait(20);
    }

    int Find(const QString &Caption, int Parent = -2) const
    {
        const TInspector &c = Panel()->Core();
        for (int r : c.GridOrder())
            if (!c.Rows()[r].Category && c.Rows()[r].Caption == Caption && (Parent == -2 || c.Rows()[r].Parent == Parent))
                return r;
        return -1;
    }
    // The property's own row (not a part of a shorthand).
    int FindProperty(const QString &Caption) const
    {
        const TInspector &c = Panel()->Core();
        for (int r : c.GridOrder()) {
            const TInspectorRow &row = c.Rows()[r];
            if (!row.Category && row.Caption == Caption && (row.Parent < 0 || c.Rows()[row.Parent].Category))
                return r;
        }
        return -1;
    }
    QString Value(const QString &Caption) const
    {
        const int r = Find(Caption);
        return r < 0 ? QStringLiteral("<no row>") : Panel()->Core().Rows()[r].Value;
    }

    // Focuses the value cell of a row: its in-place editor opens.
    QWidget *Focus(int Row)
    {
        const QModelIndex i = Panel()->Model()->IndexOfRow(Row, 1);
        for (QModelIndex a = i.parent(); a.isValid(); a = a.parent())
            Panel()->Grid()->expand(a.siblingAtColumn(0));
        Panel()->Grid()->setCurrentIndex(i);
        H.WaitFor([this] { return Panel()->CurrentEditor() != nullptr; }, 2000);
        return Panel()->CurrentEditor();
    }

    void OpenInspector()
    {
        ASSERT_NE(Panel(), nullptr);
        ASSERT_TRUE(H.Action(QStringLiteral("ActInspector"))->isEnabled());
        ASSERT_TRUE(H.Run(QStringLiteral("ActInspector")));
        ASSERT_TRUE(H.WaitFor([this] { return Panel()->isVisible(); }));
        EXPECT_TRUE(H.Action(QStringLiteral("ActInspector"))->isChecked());
    }

    TProgramHarness H;
};

} // namespace

TEST_F(InspectorPanel, ShowsTheTagAndTheRuleAtTheCaretAndWritesAChoiceBack)
{
    const QString page = H.WriteFile(QStringLiteral("site/page.html"),
                                     "<html><body>\n<a href=\"x\">link</a>\n<script>var a = 1;</script>\n"
                                     "</body></html>\n");
    QByteArray css = "a { color: #ff0000; display: inline }\n";
    for (int i = 0; i < 40; ++i)
        css += ".r" + QByteArray::number(i) + " { margin: " + QByteArray::number(i) + "px }\n";
    css += "b {\n  margin: 0 }\n";
    const QString sheet = H.WriteFile(QStringLiteral("site/style.css"), css);
    ASSERT_NE(H.Open(page), nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenInspector());

    // Caret inside <a href="x">.
    CaretTo(4, 1);
    ASSERT_TRUE(H.WaitFor([this] { return Panel()->Core().CurrentType == 1; }));
    EXPECT_EQ(Panel()->Title()->text(), QStringLiteral(" HTML a"));
    EXPECT_TRUE(Panel()->Title()->isVisible());
    EXPECT_EQ(Value(QStringLiteral("href")), QStringLiteral("x"));
    // A caret in the script keeps what is shown.
    CaretTo(12, 2);
    EXPECT_EQ(Panel()->Core().CurrentType, 1);
    EXPECT_EQ(Panel()->Title()->text(), QStringLiteral(" HTML a"));

    // The style sheet, caret on "color: #ff0000".
    ASSERT_NE(H.Open(sheet), nullptr);
    CaretTo(6, 0);
    ASSERT_TRUE(H.WaitFor([this] { return Panel()->Core().CurrentType == 3; }));
    EXPECT_FALSE(Panel()->Title()->isVisible());
    const int color = Find(QStringLiteral("color"));
    ASSERT_GE(color, 0);
    EXPECT_EQ(Value(QStringLiteral("color")), QStringLiteral("#ff0000"));
    EXPECT_EQ(Panel()->Core().FocusedRow(), color);
    EXPECT_TRUE(Panel()->CompatibilityStrip()->isVisible());

    // The swatch: red inside (left + 2, top + 2)-(left + h - 2, bottom - 2)
    // of the value cell. Another row is focused so the colour row is painted
    // by the grid, not covered by its editor.
    const int display = Find(QStringLiteral("display"));
    ASSERT_GE(display, 0);
    Focus(display);
    const QModelIndex cell = Panel()->Model()->IndexOfRow(color, 1);
    Panel()->Grid()->scrollTo(cell);
    H.Wait(50);
    const QRect r = Panel()->Grid()->visualRect(cell);
    ASSERT_TRUE(r.isValid());
    const QImage shot = Panel()->Grid()->viewport()->grab().toImage();
    shot.save(QDir::temp().filePath(QStringLiteral("inspector-swatch.png")));
    const QColor inside = shot.pixelColor(r.left() + r.height() / 2, r.top() + r.height() / 2);
    EXPECT_EQ(inside, QColor(255, 0, 0)) << inside.name().toStdString();
    const QColor past = shot.pixelColor(r.left() + r.height() + 6, r.top() + 3);
    EXPECT_NE(past, QColor(255, 0, 0));

    // A keyword chosen from the list row goes into the document; one undo
    // takes it back.
    const QString before = H.Text();
    auto *edit = qobject_cast<TInspectorEdit *>(Focus(display));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit->Button(), nullptr);
    edit->Button()->click();
    QListWidget *list = Panel()->List();
    ASSERT_TRUE(H.WaitFor([list] { return list->isVisible(); }));
    EXPECT_TRUE(Panel()->Core().LockReload);
    const QList<QListWidgetItem *> block = list->findItems(QStringLiteral("block"), Qt::MatchExactly);
    ASSERT_EQ(block.size(), 1);
    list->setCurrentItem(block.front());
    Panel()->ListBoxExec();
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(Panel()->Core().LockReload);
    EXPECT_TRUE(H.Text().startsWith(QStringLiteral("a { color: #ff0000; display: block }"))) << H.Text().toStdString();
    ASSERT_TRUE(H.Run(QStringLiteral("ActUndo")));
    EXPECT_EQ(H.Text(), before);

    // Another rule: the rows stay, the expanded group and the scroll too.
    CaretTo(9, 1); // on "margin" of ".r0"
    const int margin = Find(QStringLiteral("margin"));
    ASSERT_GE(margin, 0);
    ASSERT_TRUE(H.WaitFor([this, margin] { return Panel()->Core().FocusedRow() == margin; }));
    const int group = Panel()->Core().Rows()[margin].Parent;
    ASSERT_GE(group, 0);
    // Every group open: the grid scrolls to the focused margin row.
    for (int top : Panel()->Core().TopRows())
        Panel()->Grid()->expand(Panel()->Model()->IndexOfRow(top, 0));
    const QModelIndex other = Panel()->Model()->IndexOfRow(Panel()->Core().TopRows().back(), 0);
    CaretTo(9, 1);
    H.Wait(50);
    const int scroll = Panel()->Grid()->verticalScrollBar()->value();
    EXPECT_GT(scroll, 0);
    const size_t rows = Panel()->Core().Rows().size();
    CaretTo(4, 42); // on "margin" of "b"
    ASSERT_TRUE(H.WaitFor([this] { return Value(QStringLiteral("margin")) == u"0"; }));
    EXPECT_EQ(Panel()->Core().Rows().size(), rows);
    EXPECT_TRUE(Panel()->Grid()->isExpanded(Panel()->Model()->IndexOfRow(group, 0)));
    EXPECT_TRUE(Panel()->Grid()->isExpanded(other));
    EXPECT_EQ(Panel()->Grid()->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(Value(QStringLiteral("color")), QString());
}

// The file button: the program's open dialog (answered here) starts in the
// assets folder; a file inside the document's folder tree is written
// relative, one outside as its file URL, in CSS inside "url(...)".
TEST_F(InspectorPanel, PickedFilesAreWrittenRelativeOrAsTheirUrl)
{
    const QString page = H.WriteFile(QStringLiteral("site/pages/link.html"), "<a href=\"\">x</a>\n");
    const QString inside = H.WriteFile(QStringLiteral("site/pages/img/Logo.PNG"), "png");
    const QString outside = H.WriteFile(QStringLiteral("elsewhere/my doc.html"), "<p>\n");
    const QString sheet = H.WriteFile(QStringLiteral("site/pages/s.css"), "p { cursor: auto }\n");
    QStringList startFolders;
    QString answer;
    const auto oldHook = MarkupOpenFileHook;
    MarkupOpenFileHook = [&](const QString &, const QString &, const QString &Folder) {
        startFolders << Folder;
        return answer;
    };
    ASSERT_NE(H.Open(page), nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenInspector());
    CaretTo(3, 0);
    ASSERT_TRUE(H.WaitFor([this] { return Panel()->Core().CurrentType == 1; }));
    const struct
    {
        QString File, Written;
    } table[] = {
        {inside, QStringLiteral("href=\"img/Logo.PNG\"")},
        {outside, QStringLiteral("href=\"") + QUrl::fromLocalFile(outside).toString(QUrl::FullyEncoded) + u'"'},
    };
    for (const auto &row : table) {
        auto *edit = qobject_cast<TInspectorEdit *>(Focus(Find(QStringLiteral("href"))));
        ASSERT_NE(edit, nullptr);
        answer = row.File;
        Panel()->UrlButtonClick();
        EXPECT_TRUE(H.Text().contains(row.Written)) << H.Text().toStdString();
        EXPECT_EQ(AssetsBrowseDir(), QFileInfo(row.File).absolutePath());
    }
    // The second pick started where the first was made.
    ASSERT_EQ(startFolders.size(), 2);
    EXPECT_EQ(startFolders[1], QFileInfo(inside).absolutePath());
    EXPECT_FALSE(H.Text().contains(QStringLiteral("file:////")));

    ASSERT_NE(H.Open(sheet), nullptr);
    CaretTo(6, 0);
    ASSERT_TRUE(H.WaitFor([this] { return Panel()->Core().CurrentType == 3; }));
    // A cancelled pick changes nothing.
    Focus(FindProperty(QStringLiteral("cursor")));
    answer.clear();
    const QString before = H.Text();
    Panel()->UrlButtonClick();
    EXPECT_EQ(H.Text(), before);
    answer = inside;
    Panel()->UrlButtonClick();
    EXPECT_TRUE(H.Text().startsWith(QStringLiteral("p { cursor: url(img/Logo.PNG) }"))) << H.Text().toStdString();
    MarkupOpenFileHook = oldHook;
}

TEST_F(InspectorPanel, EditsGoBackIntoTheTagOrRuleAtTheCaret)
{
    const QString page = H.WriteFile(QStringLiteral("site/form.html"),
                                     "<p>\n<input type=\"text\" style=\"color: red\">\n</p>\n");
    const QString sheet = H.WriteFile(QStringLiteral("site/box.css"), "p { border: 1px solid red }\n");
    ASSERT_NE(H.Open(page), nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenInspector());
    CaretTo(3, 1);
    ASSERT_TRUE(H.WaitFor([this] { return Panel()->Core().CurrentType == 1; }));
    EXPECT_EQ(Panel()->Title()->text(), QStringLiteral(" HTML input"));

    // A check box switched on writes the attribute with its own name.
    const int disabled = Find(QStringLiteral("disabled"));
    ASSERT_GE(disabled, 0);
    auto *box = qobject_cast<QCheckBox *>(Focus(disabled));
    ASSERT_NE(box, nullptr);
    box->setChecked(true);
    ASSERT_TRUE(H.WaitFor([this] { return H.Text().contains(QStringLiteral("disabled=\"disabled\"")); }))
        << H.Text().toStdString();

    // A typed value: the placeholder.
    auto *text = qobject_cast<TInspectorEdit *>(Focus(Find(QStringLiteral("placeholder"))));
    ASSERT_NE(text, nullptr);
    text->Line()->setText(QStringLiteral("Name"));
    emit text->Line()->returnPressed();
    EXPECT_TRUE(H.Text().contains(QStringLiteral("placeholder=\"Name\""))) << H.Text().toStdString();

    // The style attribute's rows; editing one rewrites the attribute, a
    // value with an apostrophe keeps its double quotes escaped.
    const int style = Find(QStringLiteral("style"));
    ASSERT_GE(style, 0);
    Focus(style);
    Panel()->StyleButtonClick();
    ASSERT_TRUE(H.WaitFor([this] { return Panel()->Core().FlagCSSValueMode && Panel()->Core().CurrentType == 3; }));
    EXPECT_EQ(Value(QStringLiteral("color")), QStringLiteral("red"));
    auto *family = qobject_cast<TInspectorEdit *>(Focus(FindProperty(QStringLiteral("font-family"))));
    ASSERT_NE(family, nullptr);
    family->Line()->setText(QStringLiteral("\"A B\""));
    emit family->Line()->returnPressed();
    EXPECT_TRUE(H.Text().contains(QStringLiteral("style=\"color: red; font-family: 'A B'\""))) << H.Text().toStdString();
    family = qobject_cast<TInspectorEdit *>(Focus(FindProperty(QStringLiteral("font-family"))));
    ASSERT_NE(family, nullptr);
    family->Line()->setText(QStringLiteral("\"O'Neil Sans\""));
    emit family->Line()->returnPressed();
    EXPECT_TRUE(H.Text().contains(QStringLiteral("font-family: &quot;O'Neil Sans&quot;"))) << H.Text().toStdString();

    // A part of a shorthand: only that longhand changes in the value.
    ASSERT_NE(H.Open(sheet), nullptr);
    CaretTo(6, 0);
    ASSERT_TRUE(H.WaitFor([this] { return Panel()->Core().CurrentType == 3; }));
    const int border = Find(QStringLiteral("border"));
    ASSERT_GE(border, 0);
    auto *part = qobject_cast<TInspectorEdit *>(Focus(Find(QStringLiteral("border-color"), border)));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Line()->text(), QStringLiteral("red"));
    part->Line()->setText(QStringLiteral("blue"));
    emit part->Line()->returnPressed();
    EXPECT_TRUE(H.Text().startsWith(QStringLiteral("p { border: 1px solid blue }"))) << H.Text().toStdString();

    // The text under the caret changed since the load: nothing is written.
    CaretTo(6, 0);
    const QString loaded = H.Text();
    part = qobject_cast<TInspectorEdit *>(Focus(Find(QStringLiteral("border-width"), border)));
    ASSERT_NE(part, nullptr);
    H.Editor()->Editor().SetSelStart(0);
    H.Editor()->Editor().SetSelText(QStringLiteral("/* x */\r\n"));
    const QString changed = H.Text();
    ASSERT_NE(changed, loaded);
    part->Line()->setText(QStringLiteral("3px"));
    emit part->Line()->returnPressed();
    EXPECT_EQ(H.Text(), changed);
}

// "Sort" drops the categories and reloads the rule at the caret; closing the
// active document empties the panel.
TEST_F(InspectorPanel, SortReloadsWithoutGroupsAndClosingTheTabEmptiesIt)
{
    const QString sheet = H.WriteFile(QStringLiteral("site/sort.css"), "p { color: red }\n");
    ASSERT_NE(H.Open(sheet), nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenInspector());
    CaretTo(6, 0);
    ASSERT_TRUE(H.WaitFor([this] { return Panel()->Core().CurrentType == 3; }));
    const auto categories = [this] {
        int n = 0;
        for (const TInspectorRow &row : Panel()->Core().Rows())
            n += row.Category ? 1 : 0;
        return n;
    };
    EXPECT_GT(categories(), 10);
    ASSERT_TRUE(Panel()->SortButton()->isVisible() || Panel()->SortButton()->isEnabled());
    Panel()->SortButton()->trigger();
    EXPECT_TRUE(InspectorSort);
    ASSERT_TRUE(H.WaitFor([this] { return Panel()->Core().CurrentType == 3; }));
    EXPECT_EQ(categories(), 0);
    EXPECT_EQ(Value(QStringLiteral("color")), QStringLiteral("red"));
    Panel()->SortButton()->trigger();
    EXPECT_FALSE(InspectorSort);
    ASSERT_TRUE(H.WaitFor([this, &categories] { return categories() > 10; }));

    ASSERT_TRUE(H.Run(QStringLiteral("ActClose")));
    ASSERT_TRUE(H.WaitFor([this] { return Panel()->Core().CurrentType == 0; }));
    EXPECT_TRUE(Panel()->Core().Rows().empty());
    EXPECT_EQ(Panel()->Model()->rowCount(), 0);
}
