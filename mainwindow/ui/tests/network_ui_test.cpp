// The main window's network and settings-transfer commands, off-screen:
// documents from web addresses, the web link manager, the update check and
// the export of the settings at exit.
#include "../../tests/loopserver.h"

#include "childform.h"
#include "cmd_everyday.h"
#include "smallforms.h"
#include <QComboBox>
#include "childformmanager.h"
#include "dataactions.h"
#include "datamain.h"
#include "download.h"
#include "hooks.h"
#include "inputquery2.h"
#include "mainform.h"
#include "openurl.h"
#include "qf_documents.h"
#include "settingstransfer.h"
#include "statushelpers.h"
#include "weblinks.h"

#include "appfolders.h"
#include "constants.h"
#include "easyedit.h"
#include "easysource.h"
#include "easystrings.h"
#include "registry.h"
#include "services.h"
#include "settingsstore.h"
#include "sysprocs.h"
#include "uitexts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs events until Done or 10 s.
template <typename F> bool WaitFor(F Done, int Ms = 10000)
{
    // Polls every 20 ms through QTest::qWait, so queued signals and finished threads get handled
    // while waiting. Done is checked once more on return, so a condition that turns true just at
    // the time limit still counts as met.
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < Ms)
        QTest::qWait(20);
    return Done();
}

// Runs Act on the next modal dialog of type T once it is shown.
template <typename T> void WhenModal(std::function<void(T &)> Act)
{
    // The dialog's exec blocks whatever opens it, so this must be armed before the command that
    // shows the dialog. The timer has no parent and stays alive until a matching dialog appears.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, Act] {
        // activeModalWidget is the topmost modal widget. A modal of another type fails the cast,
        // and the timer keeps polling.
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // The timer is stopped before Act runs. Act may click buttons that open nested modal
            // loops, and a still-running timer would then call Act again on the same dialog.
            timer->stop();
            timer->deleteLater();
            Act(*w);
        }
    });
    timer->start();
}

// Answers the next input box with the two texts (Cancel when Ok is false).
void AnswerInputQuery(const QString &A, const QString &B, bool Ok = true)
{
    // Arms a watcher for the next TfmInputQuery2, so it must be called before the click that opens
    // the box. Inside a manager handler, this queues the answer for the box that the following
    // button click opens.
    WhenModal<TfmInputQuery2>([A, B, Ok](TfmInputQuery2 &Box) {
        Box.edField1->setText(A);
        Box.edField2->setText(B);
        (Ok ? Box.btnOK : Box.btnCancel)->click();
    });
}

// One captured call of DocumentPromptHook: its kind and text. The third hook argument is not kept.
struct TPrompt
{
    TDocPromptKind Kind;
    QString Text;
};

// Each test starts with a fresh temporary folder that holds the registry file, the settings folder
// and XDG_STATE_HOME. The hooks replace document prompts, opening links and restarting, so no
// dialog of those kinds blocks and each call is recorded.
class NetworkWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // The registry and settings paths all point inside Dir, so no test touches the user's
        // stored settings.
        SetRegistryFilePath(Dir.filePath(QStringLiteral("registry.dat")));
        LayoutsFolder = Dir.filePath(QStringLiteral("layouts")) + u'/';
        SettingsFolder = Dir.filePath(QStringLiteral("settings")) + u'/';
        QDir().mkpath(SettingsFolder);
        SettingsFileFolder = SettingsFolder;
        // The old value is kept so TearDown can restore it.
        OldState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", Dir.filePath(QStringLiteral("state")).toUtf8());
        // Fixed starting values for these globals, so every test begins from the same state
        // whatever an earlier test left.
        StartOpen = 2;
        IsPortable = false;
        ImportRun = false;
        Data = std::make_unique<TDataMain>();
        Actions = std::make_unique<TDataActions>();
        Window = std::make_unique<TQuarnfold>(*Actions, QStringList());
        // The spy exists before show(), so a FirstShowDone emitted during show is not missed.
        // Setup fails if it is not emitted within 5 s.
        QSignalSpy done(Window.get(), &TQuarnfold::FirstShowDone);
        Window->show();
        ASSERT_TRUE(done.wait(5000));
        // Records every prompt and returns Answer, which a test sets before running the command
        // that prompts.
        DocumentPromptHook = [this](TDocPromptKind Kind, const QString &Text, int) {
            Prompts.push_back({Kind, Text});
            return Answer;
        };
        OpenUrlHook = [this](const QString &Url) { Opened << Url; };
        RestartProgramHook = [this] { ++Restarts; };
        // Saved because UpdateCheckAnswers points strURLGeneral at the loopback server.
        OldGeneral = strURLGeneral;
    }
    void TearDown() override
    {
        // Window can already be null, since the export and import tests reset it themselves to run
        // the exit work.
        if (Window)
            Window->close();
        // Window is built on *Actions, so it goes first. Posted deletions are then flushed, so
        // objects released with deleteLater are gone before Actions and Data are destroyed.
        Window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Actions.reset();
        Data.reset();
        DocumentPromptHook = nullptr;
        OpenUrlHook = nullptr;
        ChooseSettingsArchiveHook = nullptr;
        RestartProgramHook = nullptr;
        SettingsFileMode = false;
        IsPortable = false;
        strURLGeneral = OldGeneral;
        SetRegistryFilePath(QString());
        TDownloadThr::UnblockHandlers();
        // An unset old value and an empty one both end up unset.
        if (OldState.isEmpty())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", OldState);
    }
    // Looks the action up by its object name and returns what Execute reports.
    bool Run(const char *Action) { return Actions->FindAction(QString::fromLatin1(Action))->Execute(); }
    // Text of the main status pane, which the download tests match against HTTPOK and HTTPError
    // prefixes.
    QString Status() const { return Window->StatusPane(QStringLiteral("StatusPanelMain"))->text(); }

    // The loopback server, started by the first test that asks for it.
    TLoopServer &Server()
    {
        // Created lazily, so tests that need no network never start the python3 server. EXPECT
        // rather than ASSERT lets the test go on and fail at its own checks.
        if (!FServer)
            FServer = std::make_unique<TLoopServer>();
        EXPECT_TRUE(FServer->Ok()) << "python3 loopback server did not start";
        return *FServer;
    }

    // Declared first, so it is destroyed last, after everything that may still hold files inside
    // it.
    QTemporaryDir Dir;
    std::unique_ptr<TLoopServer> FServer;
    QByteArray OldState;
    QString OldGeneral;
    std::unique_ptr<TDataMain> Data;
    std::unique_ptr<TDataActions> Actions;
    std::unique_ptr<TQuarnfold> Window;
    std::vector<TPrompt> Prompts;
    // The default answer for every prompt unless a test changes it.
    TDocPromptButton Answer = dpbOk;
    QStringList Opened;
    int Restarts = 0;
};

TEST_F(NetworkWindow, DownloadsOpenAsDocumentsOrSayWhyNot)
{
    // Each case gives the address, the expected name pattern of the new document, its text, and a
    // status prefix. An empty Name means the download must fail with one error prompt.
    Server().Put(QStringLiteral("x.css"), "p { color: blue; }\n");
    Server().Put(QStringLiteral("page.asp2"), "<p>other</p>\n");
    // A loopback port that refuses connections. Its case expects only the bare HTTPError prefix,
    // with no code.
    const int closed = ClosedLoopbackPort();
    const struct {
        QString Url;
        QString Name;    // the new document's name; empty: no document
        QString Text;
        QString Status;
    } cases[] = {
        {Server().Address(QStringLiteral("/x.css")), QStringLiteral("*.css"), QStringLiteral("p { color: blue; }\n"),
         HTTPOK},
        {Server().Url(QStringLiteral("/page.asp2")), QStringLiteral("*.htm"), QStringLiteral("<p>other</p>\n"), HTTPOK},
        {Server().Url(QStringLiteral("/redirect")), QStringLiteral("*.htm"), QStringLiteral("p { color: blue; }\n"),
         HTTPOK},
        {Server().Url(QStringLiteral("/none.css")), QString(), QString(), HTTPError + QStringLiteral("404")},
        {QStringLiteral("http://127.0.0.1:%1/x.css").arg(closed), QString(), QString(), HTTPError},
        {Server().Url(QStringLiteral("/tofile")), QString(), QString(), HTTPError},
    };
    for (const auto &c : cases) {
        Prompts.clear();
        SetStatusText(QString());
        const int before = DocumentManager().FormCount();
        // StartOpenUrlDownload returns the thread and also stores it in OpenUrlThread. The finish
        // handler clears OpenUrlThread, which is what the wait watches.
        TDownloadThr *t = StartOpenUrlDownload(c.Url);
        EXPECT_EQ(OpenUrlThread, t);
        ASSERT_TRUE(WaitFor([] { return OpenUrlThread == nullptr; })) << qPrintable(c.Url);
        // Gives the queued finish work, such as the status text and the new document, time to land
        // after OpenUrlThread is cleared.
        QTest::qWait(50);
        EXPECT_TRUE(Status().startsWith(c.Status)) << qPrintable(c.Url) << " " << qPrintable(Status());
        if (c.Name.isEmpty()) {
            EXPECT_EQ(DocumentManager().FormCount(), before) << qPrintable(c.Url);
            ASSERT_EQ(Prompts.size(), 1u) << qPrintable(c.Url);
            EXPECT_EQ(Prompts[0].Kind, TDocPromptKind::Error);
            EXPECT_EQ(Prompts[0].Text, GetFailure);
            // Something must follow the HTTPError prefix, for example the code 404 or the error
            // description.
            EXPECT_GT(Status().size(), HTTPError.size()) << "the status names the error";
        } else {
            ASSERT_EQ(DocumentManager().FormCount(), before + 1) << qPrintable(c.Url);
            TChildForm *w = DocumentManager().ActiveChild();
            ASSERT_NE(w, nullptr);
            // Only the extension part of the pattern is compared: "*.css".mid(1) is ".css". The
            // /redirect case therefore holds the x.css text while its name ends in ".htm".
            EXPECT_TRUE(w->FName.endsWith(c.Name.mid(1))) << qPrintable(w->FName);
            EXPECT_EQ(w->Document().Source().Strings().Text().trimmed(), c.Text.trimmed());
            EXPECT_TRUE(Prompts.empty());
        }
    }
}

TEST_F(NetworkWindow, TheUrlBoxOpensAddressesAndFilesAndKeepsItsHistory)
{
    Server().Put(QStringLiteral("y.css"), "a { color: red; }\n");
    // The toolbar URL combo box. Pressing Return in its line edit runs the download path.
    auto *box = qobject_cast<QComboBox *>(Window->BoxByName(QStringLiteral("cbxURL")));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEnabled());
    const QString url = Server().Url(QStringLiteral("/y.css"));
    const auto enter = [box](const QString &Text) {
        box->setEditText(Text);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    };
    // Enter downloads the address into a new document; typed twice, the
    // history keeps one entry.
    for (int round = 0; round < 2; ++round) {
        const int before = DocumentManager().FormCount();
        enter(url);
        // The download is asynchronous, so the test waits for the new document rather than the
        // thread.
        ASSERT_TRUE(WaitFor([before] { return DocumentManager().FormCount() == before + 1; }));
        EXPECT_EQ(DocumentManager().ActiveChild()->Document().Source().Strings().Text().trimmed(),
                  QStringLiteral("a { color: red; }"));
    }
    // Entering the same address twice keeps one history entry, placed first. The combo's items
    // mirror that list.
    EXPECT_EQ(Window->Environment.RecentUrls.Items.count(url), 1);
    EXPECT_EQ(Window->Environment.RecentUrls.Items.value(0), url);
    EXPECT_EQ(box->count(), Window->Environment.RecentUrls.Items.size());

    // An existing file opens as itself.
    const QString file = Dir.filePath(QStringLiteral("local.html"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<p>local</p>\n");
    }
    // A path to an existing file opens that file directly, so FName equals the path, and the path
    // also goes to the front of the history.
    enter(file);
    ASSERT_NE(DocumentManager().ActiveChild(), nullptr);
    EXPECT_EQ(DocumentManager().ActiveChild()->FName, file);
    EXPECT_EQ(Window->Environment.RecentUrls.Items.value(0), file);

    // Run hands the address to the desktop and adds it again.
    QStringList started;
    // StartDetached is swapped for a recorder so no real program starts. The saved services are
    // restored right after the command.
    const TShellServices saved = ShellServices();
    ShellServices().StartDetached = [&started](const QString &Program, const QStringList &Arguments, const QString &) {
        started << Program + u' ' + Arguments.join(u' ');
        return true;
    };
    box->setEditText(url);
    EXPECT_TRUE(Run("ActOpenURL2"));
    ShellServices() = saved;
    // ActOpenURL2 adds the address again without removing the older entry, so the count becomes 2
    // here, unlike with Enter.
    EXPECT_EQ(Window->Environment.RecentUrls.Items.count(url), 2);
    ASSERT_EQ(started.size(), 1);
    // Program and arguments are joined with spaces, and the address must come last.
    EXPECT_TRUE(started[0].endsWith(url)) << qPrintable(started[0]);

    // An empty box does nothing.
    const int before = DocumentManager().FormCount();
    enter(QString());
    // The wait gives a wrongly started download time to show before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(DocumentManager().FormCount(), before);
}

TEST_F(NetworkWindow, OpenFromWebAsksForTheAddressAndCancelDoesNothing)
{
    Server().Put(QStringLiteral("z.js"), "var z = 1;\n");
    const QString url = Server().Url(QStringLiteral("/z.js"));
    const int before = DocumentManager().FormCount();
    // Armed before Run, because the dialog's exec blocks Run. Rejecting must open nothing and
    // record no history.
    WhenModal<TfmURL>([](TfmURL &Dialog) { Dialog.reject(); });
    EXPECT_TRUE(Run("ActOpenURLMenu"));
    EXPECT_EQ(DocumentManager().FormCount(), before);
    EXPECT_TRUE(Window->Environment.RecentUrls.Items.isEmpty());

    WhenModal<TfmURL>([url](TfmURL &Dialog) {
        Dialog.cbxURL->setEditText(url);
        Dialog.accept();
    });
    EXPECT_TRUE(Run("ActOpenURLMenu"));
    ASSERT_TRUE(WaitFor([before] { return DocumentManager().FormCount() == before + 1; }));
    EXPECT_TRUE(DocumentManager().ActiveChild()->FName.endsWith(QStringLiteral(".js")));
    // Accepting opens the address and records it as the only history entry.
    EXPECT_EQ(Window->Environment.RecentUrls.Items, QStringList{url});
}

TEST_F(NetworkWindow, StopLeavesNoTraceAndOnlyTheNewestDownloadIsNamed)
{
    const int before = DocumentManager().FormCount();
    // A request that does not finish on its own. It runs for 200 ms before StopOpenUrlDownload,
    // which clears OpenUrlThread at once.
    StartOpenUrlDownload(Server().Url(QStringLiteral("/silent")));
    QTest::qWait(200);
    StopOpenUrlDownload();
    EXPECT_EQ(OpenUrlThread, nullptr);
    // The stopped thread may still be running. The checks wait until none is left, so a late
    // finish would show up as a document or a prompt.
    ASSERT_TRUE(WaitFor([] { return TDownloadThr::RunningCount() == 0; }));
    QTest::qWait(50);
    EXPECT_EQ(DocumentManager().FormCount(), before);
    EXPECT_TRUE(Prompts.empty());

    // An older download's end does not clear the reference to a newer one.
    Server().Put(QStringLiteral("a.css"), "a {}");
    // A thread built by hand with the same finish handler, started after the newer download so
    // OpenUrlThread points at the newer one. Its finish makes a document but must leave
    // OpenUrlThread on the newer thread.
    auto *older = new TDownloadThr(5000);
    older->FURL = Server().Url(QStringLiteral("/a.css"));
    older->OnFinished = OpenUrlDownloadFinished;
    TDownloadThr *newer = StartOpenUrlDownload(Server().Url(QStringLiteral("/silent")));
    older->start();
    ASSERT_TRUE(WaitFor([&] { return DocumentManager().FormCount() == before + 1; }));
    EXPECT_EQ(OpenUrlThread, newer);
    // Stops the still-pending /silent download, and the wait lets the test end with no thread
    // running.
    StopOpenUrlDownload();
    ASSERT_TRUE(WaitFor([] { return TDownloadThr::RunningCount() == 0; }));
}

TEST_F(NetworkWindow, WebLinkManagerEditsTheMenuList)
{
    // Entries are stored as "Name=URL". The LstWebLinks menu list shows only the names.
    Window->Environment.WebLinks.Items = QStringList{QStringLiteral("One=http://one.example/"),
                                                     QStringLiteral("Two=http://two.example/")};
    // Cancel discards every change.
    WhenModal<TfmManager>([](TfmManager &M) {
        // The answer is armed before Add opens the input box. Cancel on the manager then throws
        // the added row away.
        AnswerInputQuery(QStringLiteral("Three"), QStringLiteral("http://three.example/"));
        M.btnAdd->click();
        M.btnCancel->click();
    });
    Run("ActWebLinksEdit");
    EXPECT_EQ(Window->ListEntries(QStringLiteral("LstWebLinks")), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));

    // Add, edit (a cancelled edit changes nothing), move and delete; OK stores the rows in order.
    WhenModal<TfmManager>([](TfmManager &M) {
        // No row is selected yet, so Edit starts disabled.
        EXPECT_FALSE(M.btnEdit->isEnabled());
        AnswerInputQuery(QStringLiteral("Three"), QStringLiteral("http://three.example/"));
        M.btnAdd->click();
        M.lvList->setCurrentItem(M.lvList->topLevelItem(0));
        EXPECT_TRUE(M.btnEdit->isEnabled());
        // Trace: after Add the rows are [One, Two, Three]. The cancelled edit leaves row 0 alone,
        // the second edit makes [Uno, Two, Three], and Down gives [Two, Uno, Three]. Up on row 2
        // gives [Two, Three, Uno], and deleting row 0 leaves [Three, Uno].
        AnswerInputQuery(QStringLiteral("ignored"), QStringLiteral("ignored"), false);
        M.btnEdit->click();
        AnswerInputQuery(QStringLiteral("Uno"), QStringLiteral("http://uno.example/"));
        M.btnEdit->click();
        M.btnDown->click();
        M.lvList->setCurrentItem(M.lvList->topLevelItem(2));
        M.btnUp->click();
        M.lvList->setCurrentItem(M.lvList->topLevelItem(0));
        M.btnDelete->click();
        // The row now at the deleted place is selected.
        EXPECT_EQ(M.lvList->currentItem()->text(0), QStringLiteral("Three"));
        M.btnOK->click();
    });
    Run("ActWebLinksEdit");
    // OK stores the rows in their final order and rebuilds the menu list from them.
    EXPECT_EQ(Window->Environment.WebLinks.Items,
              (QStringList{QStringLiteral("Three=http://three.example/"), QStringLiteral("Uno=http://uno.example/")}));
    EXPECT_EQ(Window->ListEntries(QStringLiteral("LstWebLinks")), (QStringList{QStringLiteral("Three"), QStringLiteral("Uno")}));
}

TEST_F(NetworkWindow, UpdateCheckAnswers)
{
    // The update check fetches chkver/vellumo.ver under strURLGeneral, so pointing it at the
    // server root makes the server answer.
    strURLGeneral = Server().Url(QStringLiteral("/"));
    const int own = GetExeBuildNumber();
    const QString ask = QStringLiteral("Could not retrieve the update information. Would you like to visit the product website?");
    const QString latest = QStringLiteral("You are already using the latest version.");
    // A build equal to the program's own, or 0, means no update. A Build value that is not a
    // number, a missing Build, or no file at all leads to the ask prompt.
    const struct { QByteArray File; bool Serve; QString Prompt; } cases[] = {
        {"Build=" + QByteArray::number(own) + "\r\nMessage=m\r\nURL=http://dl.example/\r\n", true, latest},
        {"Build=0\n", true, latest},
        {"Build=abc\n", true, ask},
        {"Message=no build\n", true, ask},
        {"", false, ask},
    };
    for (const auto &c : cases) {
        Prompts.clear();
        Opened.clear();
        // Removed every round, so the last case really gets no file instead of the previous one.
        QFile::remove(Server().Root() + QStringLiteral("/chkver/vellumo.ver"));
        if (c.Serve)
            Server().Put(QStringLiteral("chkver/vellumo.ver"), c.File);
        // Yes to the ask prompt must open strURLGeneral through OpenUrlHook. The latest-version
        // prompt opens nothing.
        Answer = dpbYes;
        Run("ActNewVersion");
        ASSERT_TRUE(WaitFor([this] { return !Prompts.empty(); })) << c.File.constData();
        EXPECT_EQ(Prompts[0].Text, c.Prompt) << c.File.constData();
        EXPECT_EQ(Opened, c.Prompt == ask ? QStringList{strURLGeneral} : QStringList()) << c.File.constData();
        // Waits for the check thread to end, so the next round's check does not overlap this one.
        ASSERT_TRUE(WaitFor([] { return UpdateCheckThread == nullptr; }));
    }
    // A higher build shows the notice; OK opens its address.
    Prompts.clear();
    Opened.clear();
    // Build own+1 is higher than the program's own, so the Updates dialog replaces the prompt.
    Server().Put(QStringLiteral("chkver/vellumo.ver"),
               "Build=" + QByteArray::number(own + 1) + "\nMessage=Version 2 is out\nURL=http://dl.example/v2\n");
    QString shown;
    bool inked = false;
    WhenModal<TfmUpdates>([&shown, &inked](TfmUpdates &D) {
        shown = D.lbText->text();
        EXPECT_EQ(D.windowTitle(), QStringLiteral("Updates"));
        // The notice shows its message: the label's area holds text pixels.
        const QImage img = D.grab().toImage();
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        img.save(QStringLiteral(SCREENSHOT_DIR "/update_notice.png"));
        const QRect r = D.lbText->geometry();
        const QColor ground = img.pixelColor(r.topLeft());
        for (int y = r.top(); y <= r.bottom() && !inked; ++y)
            for (int x = r.left(); x <= r.right() && !inked; ++x)
                inked = img.pixelColor(x, y) != ground;
        D.btnOK->click();
    });
    Run("ActNewVersion");
    // OK opens the notice's URL asynchronously, so the test waits for Opened.
    ASSERT_TRUE(WaitFor([this] { return !Opened.isEmpty(); }));
    EXPECT_EQ(shown, QStringLiteral("Version 2 is out"));
    EXPECT_TRUE(inked);
    EXPECT_EQ(Opened, QStringList{QStringLiteral("http://dl.example/v2")});
    EXPECT_TRUE(Prompts.empty());
}

TEST_F(NetworkWindow, ExportAtExitPacksTheSettingsFolder)
{
    const QString archive = Dir.filePath(QStringLiteral("out.szip"));
    {
        // A file in the settings folder that the archive must contain.
        QFile f(SettingsFolder + QStringLiteral("keyboard.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[keys]\nmine=1\n");
    }
    // Set so the archive can be checked to leave these account values out.
    AccountPassword = QStringLiteral("secret");
    AccountToken = QStringLiteral("token");
    // Gives the archive path only to the save dialog. An open request gets an empty string.
    ChooseSettingsArchiveHook = [archive](QWidget *, bool Save) { return Save ? archive : QString(); };
    Answer = dpbYes;
    Run("ActExportSettings");
    // The export is only scheduled: the flag is set and import is disabled until exit.
    EXPECT_TRUE(ExportSettingsOnExit);
    EXPECT_FALSE(Actions->FindAction(QStringLiteral("ActImportSettings"))->Enabled());
    ASSERT_EQ(Prompts.size(), 1u);
    EXPECT_EQ(Prompts[0].Text, strSettingsExportClose);
    // Yes closes the window.
    ASSERT_TRUE(WaitFor([this] { return !Window->isVisible(); }));
    Window.reset();
    AccountPassword.clear();
    AccountToken.clear();
    ASSERT_TRUE(QFileInfo(archive).isFile());
    // A registry installation keeps no settings file.
    EXPECT_FALSE(QFileInfo::exists(SettingsFolder + QStringLiteral("settings.dat")));
    // The script prints the sorted entry names, then the settings.dat text with any UTF-8 BOM
    // removed.
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); print('\\n'.join(sorted(z.namelist()))); "
                            "sys.stdout.write(z.read('settings.dat').decode('utf-8-sig'))"),
             archive});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // That text begins with a "[" section line, so splitting at the first "\n[" separates the
    // names from it. For example, "keyboard.ini\nsettings.dat\n[HKEY..." yields the two names.
    const QStringList names = out.section(QStringLiteral("\n["), 0, 0).split(u'\n');
    EXPECT_TRUE(names.contains(QStringLiteral("keyboard.ini"))) << qPrintable(out);
    EXPECT_TRUE(names.contains(QStringLiteral("settings.dat"))) << qPrintable(out);
    // Either spelling of the true value is accepted.
    EXPECT_TRUE(out.contains(QStringLiteral("EditorExportMode=1")) || out.contains(QStringLiteral("EditorExportMode=True")))
        << qPrintable(out);
    EXPECT_FALSE(out.contains(QStringLiteral("AccountPassword"))) << qPrintable(out);
    EXPECT_FALSE(out.contains(QStringLiteral("AccountToken"))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("[HKEY_CURRENT_USER\\Software\\Dorwen Harrowmere"))) << qPrintable(out);
    // Exporting never asks for a restart.
    EXPECT_EQ(Restarts, 0);
}

TEST_F(NetworkWindow, PortableExportKeepsTheLiveStore)
{
    // The settings file is the live store: it stays, with its values and
    // without the export marker; the archive has the marker, not the account.
    IsPortable = true;
    const QString archive = Dir.filePath(QStringLiteral("portable.szip"));
    AccountToken = QStringLiteral("live-token");
    ChooseSettingsArchiveHook = [archive](QWidget *, bool Save) { return Save ? archive : QString(); };
    // No keeps the window open, so the archive must not exist until the window closes.
    Answer = dpbNo;
    Run("ActExportSettings");
    EXPECT_TRUE(ExportSettingsOnExit);
    // No: the archive waits for the exit.
    EXPECT_FALSE(QFileInfo::exists(archive));
    // Closing and destroying the window runs the deferred export. The globals are restored only
    // afterwards so the exit sees the portable setting.
    Window->close();
    Window.reset();
    IsPortable = false;
    AccountToken.clear();
    const QString live = SettingsFolder + QStringLiteral("settings.dat");
    QFile f(live);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray liveText = f.readAll();
    // The live file keeps the token and has no export marker. The packed copy has the marker and
    // neither the token nor its key.
    EXPECT_TRUE(liveText.contains("live-token"));
    EXPECT_FALSE(liveText.contains("EditorExportMode"));
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read('settings.dat').decode('utf-8-sig'))"),
             archive});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString packed = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(packed.contains(QStringLiteral("EditorExportMode="))) << qPrintable(packed.left(400));
    EXPECT_FALSE(packed.contains(QStringLiteral("live-token")));
    EXPECT_FALSE(packed.contains(QStringLiteral("AccountToken")));
}

TEST_F(NetworkWindow, ImportChoiceRestartsAtExit)
{
    const QString archive = Dir.filePath(QStringLiteral("in.szip"));
    QProcess p;
    // The helper script writes an archive at the given path in its "ok" mode. The test waits up to
    // 30 s for it.
    p.start(QStringLiteral("python3"), {QDir::cleanPath(QStringLiteral(TEST_DATA_DIR "/../../../tests/data/hostilezip.py")),
                                        QStringLiteral("ok"), archive});
    ASSERT_TRUE(p.waitForFinished(30000));
    // Gives the archive only to the open dialog. A save request gets an empty string.
    ChooseSettingsArchiveHook = [archive](QWidget *, bool Save) { return Save ? QString() : archive; };
    Answer = dpbNo;
    Run("ActImportSettings");
    // Answering No schedules the import without a restart, and export is disabled while the import
    // is pending.
    EXPECT_TRUE(ImportSettingsOnExit);
    EXPECT_FALSE(RestartOnExit);
    EXPECT_FALSE(Actions->FindAction(QStringLiteral("ActExportSettings"))->Enabled());
    ASSERT_EQ(Prompts.size(), 1u);
    EXPECT_EQ(Prompts[0].Text, strSettingsImportRestart);
    // No: the import waits for the next exit, which needs no restart.
    Window->close();
    Window.reset();
    EXPECT_EQ(Restarts, 0);
    QFile f(SettingsFolder + QStringLiteral("keyboard.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[keys]\nimported=1\n"));
}

} // namespace
