// The AI prompt dialog (keys, placeholder, callback copy, saved prompts),
// the file picker (project batches, closing while it lists, twins, marks
// and their colours) and the chat history dialog (index repair, ages,
// selection colour), as windows, with screenshots checked by pixels.
#include "aisystemprompt.h"
#include "constants.h"
#include "frmaiaddfile.h"
#include "frmaihistory.h"
#include "frmaiprompt.h"
#include "projects.h"
#include "qf_ai_history.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QToolBar>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

// Fixture that points the global SettingsFolder at a fresh temporary directory for each test and
// puts the old value back afterwards. Saved prompts, remembered selections, projects and chat
// files written by the dialogs therefore land under FDir and vanish with it.
class AIDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // FOld must be taken before SettingsFolder is overwritten, or TearDown would restore the
        // temporary path.
        FOld = SettingsFolder;
        SettingsFolder = FDir.path() + QStringLiteral("/settings/");
        QDir().mkpath(SettingsFolder);
        // These globals outlive a test and the dialogs write to them. Clearing them here means
        // each test starts with no selected project, no open conversation and no remembered file
        // selection, whatever ran before.
        SelectedProject.clear();
        AICurrentConversationFile.clear();
        AIRememberAddFileSelection = false;
        RememberedFileSelection.clear();
    }
    void TearDown() override
    {
        SettingsFolder = FOld;
        SelectedProject.clear();
        // HistoryListRepairAgesAndSelection freezes AIClock at a fixed instant. Resetting it to
        // the real time keeps later tests from seeing a stopped clock.
        AIClock = [] { return QDateTime::currentDateTime(); };
    }
    // Writes Size copies of Fill to site/Name and returns the full path, creating any sub folders
    // in Name first; "zeta/apple.css" makes site/zeta before the file. A failed open is reported,
    // but the path is still returned.
    QString MakeFile(const QString &Name, qint64 Size, char Fill = 'x')
    {
        const QString path = FDir.path() + QStringLiteral("/site/") + Name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(Size, Fill));
        return path;
    }
    // A project over the "site" folder with Count small files.
    void MakeProject(int Count)
    {
        const QString root = FDir.path() + QStringLiteral("/site");
        QDir().mkpath(root);
        for (int i = 0; i < Count; ++i) {
            // Files go into folders of a thousand: i / 1000 gives d0 for 0..999 and d1 for
            // 1000..1999, so 50000 files fill d0..d49.
            QFile f(root + QStringLiteral("/d%1/f%2.js").arg(i / 1000).arg(i));
            QDir().mkpath(QFileInfo(f).path());
            if (f.open(QIODevice::WriteOnly))
                f.write("x");
        }
        WriteNewProject(QStringLiteral("Site"), root, QStringLiteral("*.*"), QString(), QString(), QString(), QString(),
                        false);
        // Dialogs that read SelectedProject now see the project written just above.
        SelectedProject = QStringLiteral("Site");
    }
    // Spins the event loop until Done answers true, or returns false once Ms milliseconds have
    // passed. The default of twenty seconds covers the large project listings.
    static bool Pump(const std::function<bool()> &Done, int Ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!Done()) {
            if (t.elapsed() > Ms)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            // processEvents on its own does not run deferred deletes outside a nested event loop.
            // Sending them here lets objects freed with deleteLater really go, so a QPointer to
            // them becomes null.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return true;
    }
    // Pixels of Image inside Area that have exactly Colour.
    static int CountColour(const QImage &Image, const QRect &Area, const QColor &Colour)
    {
        int n = 0;
        // The area is clipped to the image, so a rectangle hanging off an edge is counted only
        // where it overlaps. Colours are compared by rgb() with no tolerance, and alpha is
        // ignored.
        for (int y = std::max(0, Area.top()); y <= std::min(Image.height() - 1, Area.bottom()); ++y)
            for (int x = std::max(0, Area.left()); x <= std::min(Image.width() - 1, Area.right()); ++x)
                if (Image.pixelColor(x, y).rgb() == Colour.rgb())
                    ++n;
        return n;
    }
    QTemporaryDir FDir;
    QString FOld;
};

TEST_F(AIDialogs, PromptBoxPlaceholderKeysAndSubmit)
{
    TfmAIPrompt d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.edQuery->placeholderText(), QStringLiteral("Enter your prompt..."));
    EXPECT_FALSE(d.btnSubmit->isEnabled());
    EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
    // The engine combo must list at least ten entries.
    EXPECT_GE(d.cbxAIEngine->count(), 10);
    // Grey placeholder pixels at the empty box's top left.
    const QImage shot = d.grab().toImage();
    shot.save(QStringLiteral(SCREENSHOT_DIR) + QStringLiteral("/ai-prompt-empty.png"));
    // The rectangle is in the dialog's logical coordinates: the top-left of the editor's viewport,
    // mapped into the dialog, with a 160 by 24 area.
    const QRect box(d.edQuery->viewport()->mapTo(&d, QPoint(0, 0)), QSize(160, 24));
    int grey = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            // grab() returns device pixels, so logical coordinates are scaled by the ratio; at a
            // ratio of 2, logical (10, 5) reads pixel (20, 10).
            const QColor c = shot.pixelColor(x * shot.devicePixelRatio(), y * shot.devicePixelRatio());
            // Grey, neither the white of the box nor the black of text.
            if (qAbs(c.red() - c.green()) < 12 && qAbs(c.green() - c.blue()) < 12 && c.value() > 60 && c.value() < 215)
                ++grey;
        }
    // More than twenty grey pixels shows that placeholder text was drawn, not just an empty white
    // box.
    EXPECT_GT(grey, 20);

    // Enter in an empty box sends nothing; Shift+Enter breaks the line.
    int sent = 0;
    // This callback only counts calls, so the check after an empty Enter proves nothing was
    // submitted.
    d.FSubmitCallback = [&](const QString &, const QStringList &) { ++sent; };
    d.edQuery->setFocus();
    QTest::keyClick(d.edQuery, Qt::Key_Return);
    EXPECT_EQ(sent, 0);
    QTest::keyClicks(d.edQuery, QStringLiteral("one"));
    // Shift+Enter must insert a line break, not submit; the text then reads "one\ntwo".
    QTest::keyClick(d.edQuery, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(d.edQuery, QStringLiteral("two"));
    EXPECT_EQ(d.edQuery->toPlainText(), QStringLiteral("one\ntwo"));
    EXPECT_TRUE(d.btnSubmit->isEnabled());
    QString got;
    // The callback is replaced to also capture the text, so the next Enter can be checked for its
    // exact content.
    d.FSubmitCallback = [&](const QString &P, const QStringList &) {
        ++sent;
        got = P;
    };
    QTest::keyClick(d.edQuery, Qt::Key_Return);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(got, QStringLiteral("one\ntwo"));
    EXPECT_FALSE(d.isVisible());
    // Esc closes.
    d.show();
    d.edQuery->setFocus();
    QTest::keyClick(d.edQuery, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(AIDialogs, CallbackDialogShowsOnlyFollowupAndFreesItself)
{
    QString got;
    // The returned pointer is a QPointer because the dialog frees itself after submitting, and a
    // raw pointer would then dangle.
    QPointer<TfmAIPrompt> d = ShowAIPromptWithCallback([&](const QString &P, const QStringList &) { got = P; },
                                                       QStringLiteral("Deny Request"), QStringLiteral("Why not?"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Deny Request"));
    EXPECT_EQ(d->edQuery->placeholderText(), QStringLiteral("Why not?"));
    // In callback mode the follow-up button starts checked and the mode buttons are hidden.
    EXPECT_TRUE(d->tbFollowup->isChecked());
    EXPECT_FALSE(d->tbModes->isVisible());
    d->edQuery->setPlainText(QStringLiteral("Too risky"));
    d->btnSubmit->click();
    EXPECT_EQ(got, QStringLiteral("Too risky"));
    // After submitting, the dialog must delete itself within five seconds; Pump delivers the
    // deferred delete that nulls d.
    ASSERT_TRUE(Pump([&] { return d.isNull(); }, 5000));
    // Submitting also stores the text as a recent prompt. The settings folder is fresh, so exactly
    // one recent entry is expected.
    TSavedPromptArr saved, recent;
    LoadPrompts(saved, recent);
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].Prompt, QStringLiteral("Too risky"));
}

TEST_F(AIDialogs, SavedPromptsDeleteKeepsASelection)
{
    const struct
    {
        int Count, Delete, Selected;
    } rows[] = {{3, 1, 1}, {3, 2, 1}, {1, 0, -1}, {3, 0, 0}};
    for (const auto &row : rows) {
        TfmSavedPrompts d;
        TSavedPromptArr items;
        for (int i = 0; i < row.Count; ++i)
            items.push_back({QStringLiteral("n%1").arg(i), QStringLiteral("p%1").arg(i)});
        d.SetItems(items);
        d.List->setCurrentRow(row.Delete);
        d.Delete();
        EXPECT_EQ(d.List->currentRow(), row.Selected) << row.Count << " " << row.Delete;
        EXPECT_EQ(int(d.WorkItems.size()), row.Count - 1);
        EXPECT_EQ(d.btnDelete->isEnabled(), row.Selected >= 0);
    }
    TfmSavedPrompts d;
    d.SetItems({{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2")}});
    d.List->setCurrentRow(1);
    // On the last row Down is disabled; after MoveUp the moved item is at row 0, where Up is
    // disabled.
    EXPECT_FALSE(d.btnDown->isEnabled());
    d.MoveUp();
    EXPECT_EQ(d.WorkItems[0].Name, QStringLiteral("b"));
    EXPECT_EQ(d.List->currentRow(), 0);
    EXPECT_FALSE(d.btnUp->isEnabled());
    // AskName is a static hook. Replacing it means Rename shows no dialog and takes "renamed" as
    // the answer.
    TfmSavedPrompts::AskName = [](QWidget *, QString &Name) {
        Name = QStringLiteral("renamed");
        return true;
    };
    d.Rename();
    EXPECT_EQ(d.WorkItems[0].Name, QStringLiteral("renamed"));
    EXPECT_EQ(d.List->item(0)->text(), QStringLiteral("renamed"));
}

TEST_F(AIDialogs, PickerHandsProjectsOverInBatches)
{
    const struct
    {
        int Files, Batches;
    } rows[] = {{1000, 10}, {100, 2}, {5000, 25}};
    for (const auto &row : rows) {
        // The previous row's files are removed so the project holds exactly row.Files files.
        QDir(FDir.path() + QStringLiteral("/site")).removeRecursively();
        MakeProject(row.Files);
        TfmAIAddFile picker;
        picker.LoadProjectFilesAsync(QStringLiteral("Site"), fcProject, false);
        // The load runs in the background, so the picker reports loading right after the call
        // returns.
        EXPECT_TRUE(picker.IsLoadingProject());
        ASSERT_TRUE(Pump([&] { return !picker.IsLoadingProject(); })) << row.Files;
        EXPECT_EQ(picker.BatchesTaken, row.Batches) << row.Files;
        // After the last batch, every file of the project is a visible row of the project
        // category.
        EXPECT_EQ(int(picker.Model->VisibleRows(fcProject).size()), row.Files);
    }
}

TEST_F(AIDialogs, ClosingThePickerWhileItListsFiftyThousandFiles)
{
    MakeProject(50000);
    // The dialog is deleted straight away, after 30 ms and after 300 ms, catching the listing at
    // different stages.
    for (int waitMs : {0, 30, 300}) {
        // Heap-allocated so the delete itself can be timed.
        auto *picker = new TfmAIAddFile;
        picker->show();
        picker->LoadProjectFilesAsync(QStringLiteral("Site"), fcProject, false);
        QTest::qWait(waitMs);
        QElapsedTimer t;
        t.start();
        delete picker; // stops and joins the lister
        // Deleting while 50000 files are being listed must return within five seconds.
        EXPECT_LT(t.elapsed(), 5000) << waitMs;
        QApplication::processEvents(); // batches queued for the gone dialog are dropped
    }
}

TEST_F(AIDialogs, PickerTwinsMarksAndColours)
{
    // Sizes are picked to land in different marks: 100 bytes, 40 KiB and 300 KiB, plus a small
    // file reported as already sent.
    const QString small = MakeFile(QStringLiteral("small.js"), 100);
    const QString large = MakeFile(QStringLiteral("large.js"), 40 * 1024);
    const QString tooLarge = MakeFile(QStringLiteral("huge.js"), 300 * 1024);
    const QString sent = MakeFile(QStringLiteral("sent.js"), 100);
    for (bool dark : {false, true}) {
        TfmAIAddFile picker;
        picker.Model->Dark = dark;
        picker.resize(900, 500);
        const QStringList all = {small, large, tooLarge, sent};
        // PopulateList takes the paths joined by newlines.
        picker.PopulateList(all.join(u'\n'), fcOpen, false);
        // The same small file also appears as a suggested file, with the last argument true.
        picker.PopulateList(small, fcSuggested, true);
        picker.SetAlreadySentFiles(sent);
        // The suggested copy came checked: its twin among the open files is
        // checked too, and the list shows it once.
        const int open = picker.Model->FirstNodeOf(small);
        EXPECT_EQ(picker.GetSelectedFilesFullPath(), QStringList{small});
        EXPECT_EQ(picker.lbAddedFiles->count(), 1);
        // Unchecking the open copy also unchecks its suggested twin, so nothing is selected. The
        // next line checks it again for the screenshot.
        picker.Model->SetChecked(open, false);
        EXPECT_TRUE(picker.GetSelectedFilesFullPath().isEmpty());
        picker.Model->SetChecked(open, true);
        // Too large cannot be checked.
        const int huge = picker.Model->FirstNodeOf(tooLarge);
        // Checking the too-large file is refused: its node stays unchecked.
        picker.Model->SetChecked(huge, true);
        EXPECT_FALSE(picker.Model->Node(huge).Checked);
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        // Every row is expanded and selection and current index are cleared, so no highlight
        // covers the row colours counted below.
        picker.VST->expandAll();
        picker.VST->clearSelection();
        picker.VST->setCurrentIndex(QModelIndex());
        QApplication::processEvents();
        const QImage shot = picker.VST->viewport()->grab().toImage();
        shot.save(QStringLiteral(SCREENSHOT_DIR) + (dark ? QStringLiteral("/ai-picker-dark.png") : QStringLiteral("/ai-picker-light.png")));
        const struct
        {
            QString Path;
            QColor Light, Dark;
            const char *Mark;
        } rows[] = {
            {tooLarge, QColor(255, 0, 0), QColor(255, 96, 96), " [TOO LARGE]"},
            {large, QColor(128, 128, 0), QColor(255, 255, 0), " [LARGE]"},
            {small, QColor(0, 0, 255), QColor(102, 174, 233), ""},
            {sent, QColor(128, 128, 128), QColor(192, 192, 192), " [SENT]"},
        };
        // The rows of the "Open Files" category.
        QModelIndex category;
        // The "Open Files" category is found by its text among the top-level rows.
        for (int r = 0; r < picker.Model->rowCount(); ++r)
            if (picker.Model->index(r, 0).data().toString() == u"Open Files")
                category = picker.Model->index(r, 0);
        ASSERT_TRUE(category.isValid());
        for (const auto &row : rows) {
            QModelIndex index;
            for (int r = 0; r < picker.Model->rowCount(category); ++r) {
                const QModelIndex i = picker.Model->index(r, 0, category);
                // Qt::UserRole holds the node number, which gives the file's full path.
                if (picker.Model->Node(i.data(Qt::UserRole).toInt()).Info.FullName == row.Path)
                    index = i;
            }
            ASSERT_TRUE(index.isValid()) << row.Mark;
            EXPECT_TRUE(index.data().toString().endsWith(QLatin1String(row.Mark))) << index.data().toString().toStdString();
            const QColor expected = dark ? row.Dark : row.Light;
            EXPECT_EQ(index.data(Qt::ForegroundRole).value<QColor>(), expected);
            const QRect rect = picker.VST->visualRect(index);
            const qreal ratio = shot.devicePixelRatio();
            // visualRect is in logical pixels, while the grabbed image is in device pixels, so the
            // rectangle is scaled by the image's ratio.
            const QRect area(QPoint(int(rect.left() * ratio), int(rect.top() * ratio)),
                             QSize(int(rect.width() * ratio), int(rect.height() * ratio)));
            // More than three pixels of the exact colour inside the row show that the text was
            // drawn in that colour.
            EXPECT_GT(CountColour(shot, area, expected), 3) << row.Mark << (dark ? " dark" : " light");
        }
    }
}

TEST_F(AIDialogs, PickerFilterRemembersAndDrops)
{
    const QString a = MakeFile(QStringLiteral("app.js"), 10);
    const QString b = MakeFile(QStringLiteral("zeta/apple.css"), 10);
    const QString c = MakeFile(QStringLiteral("other.txt"), 10);
    {
        TfmAIAddFile picker;
        picker.PopulateList(QStringList{a, b}.join(u'\n'), fcOpen, false);
        picker.PopulateList(c, fcSuggested, false);
        // "app.js" matches app.js only; "apple.css" and "other.txt" do not contain it, so the
        // suggested category is left without matches.
        picker.edFilter->setText(QStringLiteral("app.js"));
        // The category without matches is hidden; the exact name comes first.
        ASSERT_EQ(picker.Model->rowCount(), 1);
        EXPECT_EQ(picker.Model->index(0, 0).data().toString(), QStringLiteral("Open Files"));
        const auto &rows = picker.Model->VisibleRows(fcOpen);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(picker.Model->Node(rows[0]).Info.FullName, a);
        // The first row's Qt::UserRole + 1 text carries bold markup around the matched part.
        EXPECT_TRUE(picker.Model->index(0, 0, picker.Model->index(0, 0)).data(Qt::UserRole + 1).toString().contains(
            QStringLiteral("<b>")));
        picker.edFilter->clear();
        // With the filter cleared, both categories show again.
        EXPECT_EQ(picker.Model->rowCount(), 2);
        // Remember the selection.
        picker.Model->SetChecked(picker.Model->FirstNodeOf(b), true);
        picker.cbRemember->setChecked(true);
        // Accepting with "remember" ticked writes the checked files to the global selection
        // checked just after the block.
        picker.accept();
    }
    EXPECT_TRUE(AIRememberAddFileSelection);
    EXPECT_EQ(RememberedFileSelection, QStringList{b});
    TfmAIAddFile again;
    again.PopulateList(QStringList{a, b}.join(u'\n'), fcOpen, false);
    // A new picker checks the remembered file again as soon as the same open files are listed.
    EXPECT_EQ(again.GetSelectedFilesFullPath(), QStringList{b});
    // Added by hand (as a drop does): checked in "Manually Added Files";
    // folders and missing paths are refused.
    again.AddFilesByHand({c, FDir.path(), FDir.path() + QStringLiteral("/missing.js")});
    EXPECT_TRUE(again.Model->Lists(fcAdditional, c));
    // The hand-added file comes before the remembered one in the selection.
    EXPECT_EQ(again.GetSelectedFilesFullPath(), (QStringList{c, b}));
    // Each file becomes a "---" line, its name, a "---" line and its content, joined with CR LF
    // and ending in "---". The hand-added file is named "other.txt" and the open file by its full
    // path.
    EXPECT_EQ(again.GetSelectedFilesContent(), QStringLiteral("---\r\nother.txt\r\n---\r\nxxxxxxxxxx\r\n---\r\n") + b +
                                                   QStringLiteral("\r\n---\r\nxxxxxxxxxx\r\n---"));
    // SetUp clears this too; resetting it here keeps it from carrying over into later tests.
    AIRememberAddFileSelection = false;
}

TEST_F(AIDialogs, HistoryListRepairAgesAndSelection)
{
    const QDateTime now(QDate(2025, 3, 10), QTime(12, 0, 0));
    // With a fixed clock, every age below can be computed exactly.
    AIClock = [now] { return now; };
    const QString folder = AIChatFolder();
    QDir().mkpath(folder);
    // Writes a single-line conversation file holding only a start time and a title.
    auto display = [&](const QString &Name, const QString &Title, const QDateTime &Start) {
        TAIJson o = TAIJson::object();
        o["conversation_start"] = FormatConversationTime(Start).toStdString();
        o["conversation_title"] = Title.toStdString();
        WriteConversationText(folder + Name, ConversationJsonLine(o));
    };
    // Three readable conversations, 30 seconds, 90 minutes and 8 days old (the last without a
    // title), plus a file that is not JSON.
    display(QStringLiteral("20250310_113000.json.gz"), QStringLiteral("Indexed"), now.addSecs(-30));
    display(QStringLiteral("20250310_103000.json.gz"), QStringLiteral("Not in the index"), now.addSecs(-90 * 60));
    display(QStringLiteral("20250302_120000.json.gz"), QString(), now.addDays(-8));
    WriteConversationText(folder + QStringLiteral("broken.json.gz"), "no json");
    TConversationIndex index;
    // The index lists one real file and one that is not on disk, and leaves out the other two
    // readable files.
    index.Entries.push_back({QStringLiteral("20250310_113000.json.gz"), QStringLiteral("Indexed"), now.addSecs(-30)});
    index.Entries.push_back({QStringLiteral("gone.json.gz"), QStringLiteral("Gone"), now});
    TAIChatHistoryManager::SaveConversationIndex(folder + QStringLiteral("index.json"), index);
    // The open conversation is the one whose row must be bold.
    AICurrentConversationFile = QStringLiteral("20250310_113000.json.gz");

    TfmAIHistory d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // Three rows remain: the broken file is skipped, the gone entry is dropped and the unindexed
    // file is added.
    ASSERT_EQ(d.FConversations.size(), 3u);
    const struct
    {
        const char *Title, *Age;
        bool Bold;
    } rows[] = {{"Indexed", "0m ago", true}, {"Not in the index", "1h ago", false}, {"(no title)", "1w ago", false}};
    for (int i = 0; i < 3; ++i) {
        const QModelIndex r = d.List->model()->index(i, 0);
        EXPECT_EQ(r.data(Qt::UserRole + 1).toString(), QLatin1String(rows[i].Title));
        EXPECT_EQ(r.data(Qt::UserRole + 2).toString(), QLatin1String(rows[i].Age));
        EXPECT_EQ(r.data(Qt::UserRole + 3).toBool(), rows[i].Bold);
    }
    // The index now lists what is on disk and nothing else.
    const TConversationIndex repaired = TAIChatHistoryManager::LoadConversationIndex(folder + QStringLiteral("index.json"));
    EXPECT_EQ(repaired.Entries.size(), 3u);
    // Search by title, any case.
    d.edtSearch->setText(QStringLiteral("  INDEX "));
    EXPECT_EQ(d.List->model()->rowCount(), 2);
    d.edtSearch->clear();
    // The selected row in the highlight colour.
    d.List->setCurrentIndex(d.List->model()->index(1, 0));
    d.EnableButtons();
    EXPECT_TRUE(d.btnLoad->isEnabled());
    QApplication::processEvents();
    const QImage shot = d.List->viewport()->grab().toImage();
    shot.save(QStringLiteral(SCREENSHOT_DIR) + QStringLiteral("/ai-history.png"));
    const QRect rect = d.List->visualRect(d.List->model()->index(1, 0));
    const QColor highlight = d.List->palette().color(QPalette::Highlight);
    // More than half of the selected row's device pixels must be exactly the palette's highlight
    // colour.
    EXPECT_GT(CountColour(shot, QRect(rect.topLeft() * shot.devicePixelRatio(), rect.size() * shot.devicePixelRatio()),
                          highlight),
              rect.width() * rect.height() / 2);

    // Deleting the open conversation clears the setting; the list shrinks.
    TfmAIHistory::ConfirmDelete = [](QWidget *) { return true; };
    d.List->setCurrentIndex(d.List->model()->index(0, 0));
    // Row 0 is the open conversation. Deleting it removes its file and clears
    // AICurrentConversationFile.
    d.btnDeleteClick();
    EXPECT_TRUE(AICurrentConversationFile.isEmpty());
    EXPECT_EQ(d.List->model()->rowCount(), 2);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("20250310_113000.json.gz")));
    TfmAIHistory::ConfirmDelete = nullptr;

    // Ages.
    const struct
    {
        qint64 Seconds;
        const char *Age;
    } ages[] = {{30, "0m ago"}, {59 * 60 + 59, "59m ago"}, {90 * 60, "1h ago"}, {23 * 3600, "23h ago"},
                {3 * 86400, "3d ago"}, {8 * 86400, "1w ago"}, {-120, "2m ago"}};
    for (const auto &a : ages)
        EXPECT_EQ(RelativeAge(now.addSecs(-a.Seconds), now), QLatin1String(a.Age)) << a.Seconds;
}
