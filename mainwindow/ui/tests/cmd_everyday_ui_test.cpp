// The everyday commands in the real main window, off-screen: Delete to the
// trash, bookmarks, Match Bracket in a PHP page and the message of a command
// whose subsystem is missing.
#include "mainform.h"

#include "actionbinder.h"
#include "childform.h"
#include "childformmanager.h"
#include "cmd_everyday.h"
#include "dataactions.h"
#include "datamain.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "hooks.h"
#include "qf_documents.h"

#include "appsettings.h"
#include "constants.h"
#include "registry.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Fixture that runs the real main window. Each test gets its own temporary folder for the data and
// state homes, the registry file, the layout and settings folders and two sample documents. The
// data module and the actions are built before any window, and a test creates the window itself
// through Start.
class EverydayWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The earlier values of both variables are kept so TearDown can put them back.
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        // Only the data folder is created here; the trash that Delete uses, data/Trash/files, lies
        // under it, following the freedesktop trash layout under XDG_DATA_HOME.
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("data"))));
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
        // Crash-recovery copies live in the state folder: the user's own must
        // not ask the test anything.
        m_oldStateHome = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", m_dir.filePath(QStringLiteral("state")).toUtf8());
        // The registry file moves into the temporary folder; TearDown hands back an empty path.
        SetRegistryFilePath(m_dir.filePath(QStringLiteral("registry.dat")));
        LayoutsFolder = m_dir.filePath(QStringLiteral("layouts")) + u'/';
        SettingsFolder = m_dir.filePath(QStringLiteral("settings")) + u'/';
        StartOpen = 0;
        // Sample documents: the page has three lines for the bookmark test, and the PHP file has a
        // first line whose "<?", "?>", "(" and ")" Match Bracket pairs. The space in "my
        // page.html" has to survive the move to the trash.
        Write("my page.html", "<p>a</p>\n<p>b</p>\n<p>c</p>\n");
        Write("b.php", "<?php echo (1); ?>\n<b>x</b>\n");
        // The data module comes first and the actions second; TearDown destroys the window, the
        // actions and the data in reverse order.
        m_data = std::make_unique<TDataMain>();
        m_actions = std::make_unique<TDataActions>();
    }
    void TearDown() override
    {
        // The prompt hook captures this fixture, so it is cleared before anything else is torn
        // down.
        DocumentPromptHook = nullptr;
        if (m_window)
            m_window->close();
        m_window.reset();
        // Widgets queued with deleteLater while closing are destroyed here, before the actions and
        // the data module go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_actions.reset();
        m_data.reset();
        SetRegistryFilePath(QString());
        qputenv("XDG_DATA_HOME", m_oldDataHome);
        // An empty earlier value unsets the state variable rather than setting it empty.
        if (m_oldStateHome.isEmpty())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", m_oldStateHome);
    }
    void Write(const char *Name, const QByteArray &Data)
    {
        // WriteOnly creates the file or empties an existing one. A failed open ends only this
        // helper with a fatal failure; the caller carries on.
        QFile f(File(Name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Data);
    }
    // Builds the main window over the fixture's actions with the given command-line files, shows
    // it and waits up to five seconds for FirstShowDone. The prompt hook is installed only
    // afterwards, so prompts raised while starting are not recorded. Each later prompt is logged
    // in m_prompts and answered dpbOk.
    TQuarnfold &Start(const QStringList &Params)
    {
        m_window = std::make_unique<TQuarnfold>(*m_actions, Params);
        QSignalSpy done(m_window.get(), &TQuarnfold::FirstShowDone);
        m_window->show();
        EXPECT_TRUE(done.wait(5000));
        DocumentPromptHook = [this](TDocPromptKind, const QString &Text, int) {
            m_prompts << Text;
            return dpbOk;
        };
        return *m_window;
    }
    // Triggers the bound QAction synchronously. The name must be one the binder knows, because the
    // returned pointer is used without a check.
    void Run(const char *Action) { m_window->Binder().QActionFor(QString::fromLatin1(Action))->trigger(); }
    QString File(const char *Name) const { return m_dir.filePath(QString::fromLatin1(Name)); }

    QTemporaryDir m_dir;
    QByteArray m_oldDataHome, m_oldStateHome;
    QStringList m_prompts;
    std::unique_ptr<TDataMain> m_data;
    std::unique_ptr<TDataActions> m_actions;
    std::unique_ptr<TQuarnfold> m_window;
};

// Delete acts on the active document, which after start is the last file named. So "my page.html"
// goes to the trash while b.php stays open.
TEST_F(EverydayWindow, DeleteMovesTheFileToTheTrashAndClosesIt)
{
    Start({File("b.php"), File("my page.html")});
    ASSERT_EQ(DocumentManager().FormCount(), 2);
    Run("ActFileDelete");
    QApplication::processEvents();
    EXPECT_FALSE(QFile::exists(File("my page.html")));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("data/Trash/files/my page.html"))));
    // No prompt reached the hook: the delete asked nothing.
    EXPECT_EQ(m_prompts, QStringList());
    // The document window may close only after the event loop turns again, so the count is polled
    // for up to three seconds.
    QTRY_COMPARE_WITH_TIMEOUT(DocumentManager().FormCount(), 1, 3000);
}

TEST_F(EverydayWindow, BookmarksAndMatchBracket)
{
    Start({File("my page.html"), File("b.php")});
    TCustomEasyEditSource *php = DocumentManager().ActiveChild()->EditSource();
    // On "?>" Match Bracket goes back to "<?"; after ")" to its "(".
    php->JumpTo(16, 0);
    Run("ActFindBrace");
    EXPECT_EQ(php->CurrentPosition(), QPoint(0, 0));
    php->JumpTo(14, 0);
    Run("ActFindBrace");
    EXPECT_EQ(php->CurrentPosition(), QPoint(11, 0));

    // Child 0 is the HTML page, opened first.
    DocumentManager().SetActiveChild(DocumentManager().GetChild(0));
    TCustomEasyEditSource *html = DocumentManager().ActiveChild()->EditSource();
    html->JumpTo(1, 1);
    Run("ActBookmark");
    QPoint p;
    // FindBookMark reports whether bookmark 0 is set and writes its position into p.
    ASSERT_TRUE(html->FindBookMark(0, p));
    EXPECT_EQ(p.y(), 1);
    html->JumpTo(0, 2);
    Run("ActBookmarkNext"); // wraps to line 1
    EXPECT_EQ(html->CurrentPosition().y(), 1);
    Run("ActBookmarkDel");
    EXPECT_FALSE(html->FindBookMark(0, p));
}

// Marking an action planned disables its QAction and sets the status tip to the feature followed
// by " comes in a later version."; that sentence is also appended to the tool tip's short hint.
// Later enabling and triggering change nothing, the key is no longer a shortcut, and an unmarked
// action keeps its plain tips.
TEST_F(EverydayWindow, CommandsOfLaterFeaturesAreDisabledAndSayWhy)
{
    Start({});
    // Two commands marked as waiting for a feature no version has, one
    // with a key of its own; whatever the planned table holds today.
    const struct
    {
        // Name is the action, Feature the text handed to SetPlanned, and Tip the status tip that
        // text must produce.
        const char *Name, *Feature, *Tip;
    } table[] = {
        {"ActDiffCompare", "Comparing in three panes", "Comparing in three panes comes in a later version."},
        {"ActFileOpen", "Opening by voice", "Opening by voice comes in a later version."},
    };
    for (const auto &row : table) {
        TAction *a = m_actions->FindAction(QString::fromLatin1(row.Name));
        ASSERT_NE(a, nullptr) << row.Name;
        QAction *q = m_window->Binder().QActionFor(QString::fromLatin1(row.Name));
        ASSERT_NE(q, nullptr) << row.Name;
        // Both commands must start enabled, so the disabled state checked next comes from
        // SetPlanned alone.
        ASSERT_TRUE(q->isEnabled()) << row.Name;
        a->SetPlanned(QStringLiteral("99.902"), QString::fromLatin1(row.Feature));
        EXPECT_FALSE(q->isEnabled()) << row.Name;
        EXPECT_EQ(q->statusTip(), QString::fromLatin1(row.Tip));
        // The tool tip keeps the short hint and adds the reason.
        const QString hint = a->Hint().section(u'|', 0, 0);
        EXPECT_EQ(q->toolTip(), hint + u'\n' + QString::fromLatin1(row.Tip)) << row.Name;
        // A state pushed later does not enable it.
        a->SetEnabled(true);
        EXPECT_FALSE(q->isEnabled()) << row.Name;
        m_prompts.clear();
        Run(row.Name);
        // Triggering the disabled QAction runs nothing, so no prompt appears.
        EXPECT_TRUE(m_prompts.isEmpty()) << row.Name;
    }
    // The key stays with the command and runs nothing.
    TAction *find = m_actions->FindAction(QStringLiteral("ActFileOpen"));
    EXPECT_NE(find->ShortCut(), 0);
    // The key is still stored on the action, but IsShortCut no longer reports it as a shortcut.
    EXPECT_FALSE(m_actions->IsShortCut(find->ShortCut()));
    // A built command keeps its plain hints.
    QAction *save = m_window->Binder().QActionFor(QStringLiteral("ActFileSave"));
    EXPECT_FALSE(save->toolTip().contains(QStringLiteral("later version")));
    EXPECT_FALSE(save->statusTip().contains(QStringLiteral("later version")));
}

} // namespace

#include "cmd_macros.h"
#include "macros.h"
#include "macrosedit.h"

#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Running ActMacroRecord twice toggles recording; while it records, the action is checked and
// ActMacroRun is disabled. The keys typed into c are then played into d. Save asks for a name
// through AskName, refuses a stored name with MsgMacroNameTaken and asks again, and returns false
// when AskName cancels.
TEST_F(EverydayWindow, MacroRecordedInOneDocumentPlaysInAnother)
{
    ResetMacros(m_dir.filePath(QStringLiteral("macros.xml")));
    Write("c.html", "");
    Write("d.html", "");
    Start({File("c.html"), File("d.html")});
    TChildForm *c = DocumentManager().GetChild(0), *d = DocumentManager().GetChild(1);
    DocumentManager().SetActiveChild(c);
    Run("ActMacroRecord");
    EXPECT_TRUE(m_actions->FindAction(QStringLiteral("ActMacroRecord"))->Checked());
    EXPECT_FALSE(m_actions->FindAction(QStringLiteral("ActMacroRun"))->Enabled());
    // Real key events go to the editor widget, which is what the recorder captures.
    QTest::keyClicks(c->Editor, QStringLiteral("<i>ok"));
    Run("ActMacroRecord");
    EXPECT_FALSE(m_actions->FindAction(QStringLiteral("ActMacroRecord"))->Checked());
    EXPECT_TRUE(m_actions->FindAction(QStringLiteral("ActMacroRun"))->Enabled());
    DocumentManager().SetActiveChild(d);
    Run("ActMacroRun");
    EXPECT_EQ(d->EditSource()->Strings().Text(), c->EditSource()->Strings().Text());
    EXPECT_TRUE(c->EditSource()->Strings().Text().startsWith(QStringLiteral("<i>ok")));

    // Save Macro: a taken name is refused and asked again.
    QStringList names = {QStringLiteral("taken"), QStringLiteral("taken"), QStringLiteral("fresh")};
    QStringList asked;
    // Each call hands out and logs the next name. Once the list is empty the hook reports cancel,
    // which is why the third Save returns false.
    MacroCommands().Access.AskName = [&](QString &Name) {
        if (names.isEmpty())
            return false;
        Name = names.takeFirst();
        asked << Name;
        return true;
    };
    EXPECT_TRUE(MacroCommands().Save(*m_actions)); // "taken" is free the first time
    EXPECT_TRUE(m_prompts.isEmpty());
    EXPECT_TRUE(MacroCommands().Save(*m_actions)); // now refused once, then "fresh"
    EXPECT_EQ(asked, (QStringList{QStringLiteral("taken"), QStringLiteral("taken"), QStringLiteral("fresh")}));
    // The only prompt is the taken-name message, shown between the two "taken" answers of the
    // second Save.
    EXPECT_EQ(m_prompts, QStringList{QString::fromUtf16(MsgMacroNameTaken)});
    EXPECT_FALSE(MacroCommands().Save(*m_actions)); // cancelled
    EXPECT_TRUE(Macros().MacroExists(QStringLiteral("fresh")));
    EXPECT_EQ(MacroSettings.gsMacroLastUsed, QStringLiteral("fresh"));
    ResetMacros();
}

// The macro manager is driven from a zero-delay timer. Run blocks in the dialog's modal loop,
// which fires the timer, and the callback fills in the dialog it finds as the active modal widget.
TEST_F(EverydayWindow, MacroManagerPlaysTheChosenMacroAndKeepsItsChoices)
{
    ResetMacros(m_dir.filePath(QStringLiteral("macros.xml")));
    Write("g.html", "");
    Write("h.html", "");
    Start({File("g.html"), File("h.html")});
    TChildForm *g = DocumentManager().GetChild(0), *h = DocumentManager().GetChild(1);
    DocumentManager().SetActiveChild(g);
    Run("ActMacroRecord");
    QTest::keyClicks(g->Editor, QStringLiteral("xy"));
    Run("ActMacroRecord");
    MacroCommands().Access.AskName = [](QString &Name) {
        Name = QStringLiteral("twice");
        return true;
    };
    ASSERT_TRUE(MacroCommands().Save(*m_actions));
    DocumentManager().SetActiveChild(h);
    bool shown = false;
    QTimer::singleShot(0, [&shown] {
        auto *dlg = qobject_cast<TfmMacrosEdit *>(QApplication::activeModalWidget());
        // With no modal dialog the callback returns early, shown stays false and the check after
        // Run fails.
        if (!dlg)
            return;
        shown = true;
        EXPECT_EQ(dlg->lvMacros->topLevelItemCount(), 1);
        dlg->lvMacros->topLevelItem(0)->setSelected(true);
        dlg->rbRunTimes->setChecked(true);
        // A count of three plays "xy" three times into h.
        dlg->sedRunCnt->setValue(3);
        dlg->Run();
    });
    Run("ActMacroManager");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(h->EditSource()->Strings().Text().startsWith(QStringLiteral("xyxyxy")))
        << h->EditSource()->Strings().Text().toStdString();
    EXPECT_EQ(MacroSettings.gsMacroLastUsed, QStringLiteral("twice"));
    EXPECT_EQ(MacroSettings.giMacroRunTimes, 3);
    EXPECT_TRUE(MacroSettings.gbMacroRunTimes);
    // Cancelled: nothing is played.
    const QString before = h->EditSource()->Strings().Text();
    // Closing the dialog without Run counts as a cancel.
    QTimer::singleShot(0, [] {
        if (QWidget *dlg = QApplication::activeModalWidget())
            dlg->close();
    });
    Run("ActMacroManager");
    EXPECT_EQ(h->EditSource()->Strings().Text(), before);
    // Both documents are marked unmodified so that closing them in TearDown finds no unsaved
    // changes.
    g->EditSource()->SetModified(false);
    h->EditSource()->SetModified(false);
    ResetMacros();
}

} // namespace

namespace {

// Explore runs xdg-open on a folder: the home folder when no document is open, and the active
// document's folder once one is. The shell start is replaced by a recorder that logs the program
// and its arguments and returns success.
TEST_F(EverydayWindow, ExplorerOpensTheDocumentsFolder)
{
    // The real services are copied first and put back before the checks.
    const TShellServices saved = ShellServices();
    QList<QStringList> started;
    ShellServices().StartDetached = [&](const QString &P, const QStringList &A, const QString &) {
        started << (QStringList{P} + A);
        return true;
    };
    Start({});
    Run("ActWinExplore");
    Write("e.html", "x");
    // Opens e.html in the running window, after which Explore uses the temporary folder that holds
    // it.
    OpenFile(File("e.html"));
    Run("ActWinExplore");
    ShellServices() = saved;
    EXPECT_EQ(started, (QList<QStringList>{{QStringLiteral("xdg-open"), QDir::homePath()},
                                           {QStringLiteral("xdg-open"), m_dir.path()}}));
}

} // namespace
