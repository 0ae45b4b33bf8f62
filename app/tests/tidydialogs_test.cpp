// The Tidy task dialogs in the running program: Configure Tidy lists the
// tasks of "tidy.dat" and edits them in a grid of every option of the
// installed Tidy.
#include "programharness.h"

#include "cmd_tidy.h"
#include "constants.h"
#include "datafile.h"
#include "tidydialogs.h"
#include "mainform.h"
#include "tidytasks.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Replaces the whole task store named by TidyTaskFile with Text, so each test starts from a known
// set of sections; ASSERT_TRUE may stand here only because the helper returns void.
void WriteStore(const QByteArray &Text)
{
    QFile f(TidyTaskFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Text);
}

// Flattens the task list into one "name|default" string per top-level row, in the order the list
// shows them; a default task "Clean" gives "Clean|Yes" and a non-default "Check" gives "Check|".
QStringList ListedTasks(TfmTidy *Dlg)
{
    QStringList rows;
    for (int i = 0; i < Dlg->lvTaskName->topLevelItemCount(); ++i)
        rows << Dlg->lvTaskName->topLevelItem(i)->text(0) + u'|' + Dlg->lvTaskName->topLevelItem(i)->text(1);
    return rows;
}

} // namespace

TEST(TidyDialogs, ConfigureTidyEditsATaskInTheOptionGrid)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // Clean is the default task with indent=auto and an empty wrap; Check comes second in the file
    // but is listed first below, so the list is in name order, not file order.
    WriteStore("[Clean]\nindent=auto\nwrap=\ndefault=1\n[Check]\ndefault=0\nshow-warnings=no\n");
    QStringList listed;
    bool nameLocked = false;
    QString indent, writeBack, wrap;
    // The handler gets the next window the program shows; anything other than the task list is
    // closed at once so Run does not wait on it.
    TProgramHarness::AnswerNextDialog([&](QWidget *w) {
        auto *dlg = qobject_cast<TfmTidy *>(w);
        if (!dlg) {
            w->close();
            return;
        }
        listed = ListedTasks(dlg);
        // Registered before btnEdit is clicked, because that click brings up the task editor; the
        // values are read before any change, so they are the ones loaded from the store.
        TProgramHarness::AnswerNextDialog([&](QWidget *c) {
            auto *cfg = qobject_cast<TfmTidyConfig *>(c);
            if (!cfg) {
                c->close();
                return;
            }
            // Editing an existing task leaves its name read-only.
            nameLocked = !cfg->edTaskName->isEnabled();
            indent = cfg->GridValue(QStringLiteral("indent"));
            writeBack = cfg->GridValue(QStringLiteral("write-back"));
            wrap = cfg->GridValue(QStringLiteral("wrap"));
            // The grid speaks true/false while the store keeps yes/no: write-back, absent from the
            // section, reads "false" here and is written back as "yes".
            cfg->SetGridValue(QStringLiteral("write-back"), QStringLiteral("true"));
            cfg->SetGridValue(QStringLiteral("wrap"), QStringLiteral("100"));
            cfg->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        });
        dlg->lvTaskName->setCurrentItem(dlg->lvTaskName->findItems(QStringLiteral("Clean"), Qt::MatchExactly).value(0));
        dlg->btnEdit->click();
        // Closing the list ends the outer dialog so ActTidyConfig can return.
        dlg->reject();
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActTidyConfig")));
    EXPECT_EQ(listed, QStringList({"Check|", "Clean|Yes"}));
    EXPECT_TRUE(nameLocked);
    EXPECT_EQ(indent, u"auto");
    EXPECT_EQ(writeBack, u"false");
    EXPECT_EQ(wrap, QString()) << "an empty task value stays empty";
    // The section now holds every option of the catalogue, then default.
    TMemDataFile f(TidyTaskFile());
    QStringList values;
    f.ReadSectionValues(QStringLiteral("Clean"), values);
    EXPECT_EQ(values.size(), LoadTidyCatalogue(TidyCatalogueFile()).Options.size() + 1);
    EXPECT_EQ(values.last(), u"default=1");
    EXPECT_EQ(f.ReadString(QStringLiteral("Clean"), QStringLiteral("write-back"), QString()), u"yes");
    EXPECT_EQ(f.ReadString(QStringLiteral("Clean"), QStringLiteral("wrap"), QString()), u"100");
    EXPECT_EQ(f.ReadString(QStringLiteral("Clean"), QStringLiteral("indent"), QString()), u"auto");
    EXPECT_EQ(TidyTaskListNames(), QStringList({"Check", "Clean"}));
}

TEST(TidyDialogs, NamesCopiesDefaultsAndDeletes)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // Every message box is now answered with Ok and its text recorded for PromptTexts.
    h.AnswerPrompts(QMessageBox::Ok);
    WriteStore("[Clean]\nindent=auto\ndefault=1\n");
    // A new task named like an existing one is refused; the window stays.
    {
        // An empty task name with false opens the editor for a new task, with an editable name and
        // the catalogue's values in the grid.
        TfmTidyConfig cfg(QString(), false, &h.Window());
        EXPECT_TRUE(cfg.edTaskName->isEnabled());
        EXPECT_EQ(cfg.GridValue(QStringLiteral("indent")), u"no") << "the catalogue's default";
        // Differs from "Clean" only in case, yet is refused, so names are compared without regard
        // to case.
        cfg.edTaskName->setText(QStringLiteral("clean"));
        cfg.show();
        cfg.Confirm();
        EXPECT_TRUE(cfg.isVisible());
        EXPECT_EQ(h.PromptTexts().value(0),
                  u"Task with the specified name already exists. Please specify a different name.");
    }
    // A copy of the default task is a second default task, later in the file.
    {
        // The true flag makes a copy: the name gets " Copy" appended and stays editable, and the
        // default flag comes along from the source.
        TfmTidyConfig cfg(QStringLiteral("Clean"), true, &h.Window());
        EXPECT_EQ(cfg.edTaskName->text(), u"Clean Copy");
        EXPECT_TRUE(cfg.edTaskName->isEnabled());
        EXPECT_TRUE(cfg.FlagDefault);
        cfg.Confirm();
        EXPECT_EQ(cfg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(GetDefaultTidyTask(), u"Clean Copy");
    // Set Default, then deleting every task disables the task buttons.
    TfmTidy dlg(&h.Window());
    EXPECT_EQ(ListedTasks(&dlg), QStringList({"Clean|Yes", "Clean Copy|Yes"}));
    // Row 0 is Clean; making it default clears the flag on Clean Copy.
    dlg.lvTaskName->setCurrentItem(dlg.lvTaskName->topLevelItem(0));
    dlg.btnDefault->click();
    EXPECT_EQ(ListedTasks(&dlg), QStringList({"Clean|Yes", "Clean Copy|"}));
    EXPECT_EQ(GetDefaultTidyTask(), u"Clean");
    // Deleting asks for confirmation, so prompts are now answered Yes.
    h.AnswerPrompts(QMessageBox::Yes);
    dlg.btnDelete->click();
    // After the first delete the remaining task is selected again before the second one.
    dlg.lvTaskName->setCurrentItem(dlg.lvTaskName->topLevelItem(0));
    dlg.btnDelete->click();
    EXPECT_EQ(dlg.lvTaskName->topLevelItemCount(), 0);
    for (QPushButton *b : {dlg.btnExecute, dlg.btnEdit, dlg.btnDelete, dlg.btnDefault})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_TRUE(ReadTidyTaskNames().isEmpty());
    // The errors-only box is the setting.
    dlg.cbErrorsOnly->setChecked(true);
    dlg.reject();
    EXPECT_TRUE(TidyErrorsOnly);
    // Reset, since the global outlives this test and would leak into later ones.
    TidyErrorsOnly = false;
}

// The grid as the user sees it: category rows and check boxes; the picture
// is kept for a look.
TEST(TidyDialogs, TheTaskGridShowsCategoriesAndCheckBoxes)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TfmTidyConfig cfg(QString(), false, &h.Window());
    cfg.show();
    // Top-level rows are categories; their children hold one option each, with the value in column
    // 1.
    auto *model = cfg.Model;
    ASSERT_GT(model->rowCount(), 5);
    EXPECT_EQ(model->item(0, 0)->text(), u"Cleanup");
    EXPECT_TRUE(model->item(0, 0)->hasChildren());
    EXPECT_FALSE(cfg.Inspector->isExpanded(model->index(0, 0))) << "categories start collapsed";
    EXPECT_EQ(cfg.Inspector->currentIndex(), model->index(0, 0));
    cfg.Inspector->expand(model->index(0, 0));
    // Lets the expanded rows lay out and paint before the window is grabbed.
    h.Wait(100);
    const QImage shot = cfg.grab().toImage();
    // Kept only to be looked at; nothing below reads the file.
    shot.save(QStringLiteral("/tmp/vellumo-tidy-task-grid.png"));
    // A check-box cell: the first Boolean option of the first category.
    QModelIndex box;
    // Scans the first category's children for the first checkable value cell and stops at the
    // first hit.
    for (int r = 0; r < model->item(0, 0)->rowCount() && !box.isValid(); ++r)
        if (model->item(0, 0)->child(r, 1)->isCheckable())
            box = model->index(r, 1, model->index(0, 0));
    ASSERT_TRUE(box.isValid());
    // visualRect is in viewport coordinates; shifting by the viewport's offset inside the dialog
    // puts the rectangle in the grabbed image's coordinates.
    const QRect cell = cfg.Inspector->visualRect(box).translated(cfg.Inspector->viewport()->mapTo(&cfg, QPoint()));
    const QRect category =
        cfg.Inspector->visualRect(model->index(0, 0)).translated(cfg.Inspector->viewport()->mapTo(&cfg, QPoint()));
    // Counts pixels whose gray level is below 128; a blank cell gives about zero, so more than 20
    // and 10 show that text and a box were drawn.
    auto darkPixels = [&](const QRect &R) {
        int n = 0;
        for (int y = R.top(); y <= R.bottom(); ++y)
            for (int x = R.left(); x <= R.right(); ++x)
                if (qGray(shot.pixel(x, y)) < 128)
                    ++n;
        return n;
    };
    EXPECT_GT(darkPixels(category), 20) << "the category's caption is drawn";
    EXPECT_GT(darkPixels(cell), 10) << "the check box is drawn";
}
