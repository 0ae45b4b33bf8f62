// The File Transfer window against a real proftpd on 127.0.0.1: a document's
// text travels byte for byte, the transfer turn makes a second window wait,
// a missing folder and a missing file end as the window says, a cancelled
// password prompt starts nothing, and a publish records only the files the
// server confirmed.
#include "ftpsettings.h"
#include "myunicode.h"
#include "passwordprompt.h"
#include "remotelocation.h"
#include "remoteops.h"
#include "remotetestservers.h"
#include "transferwindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Answers message boxes with OK (their texts kept) and the password prompt
// with Password (or Cancel when it is empty).
struct TAnswers
{
    // Texts of the message boxes answered, in the order they appeared.
    QStringList Messages;
    // An empty value makes the password prompt get Cancel.
    QString Password;
    // Counts every prompt shown, whether it was cancelled or answered.
    int PasswordPrompts = 0;
    QTimer Timer;
    TAnswers()
    {
        // The timer fires inside a modal dialog's own exec() loop, so it can answer boxes and
        // prompts opened while the code under test is still inside its call.
        Timer.setInterval(20);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            QWidget *m = QApplication::activeModalWidget();
            // A modal widget that is not yet visible is left for a later tick.
            if (!m || !m->isVisible())
                return;
            if (auto *box = qobject_cast<QMessageBox *>(m)) {
                Messages << box->text();
                // Clicks OK when the box has one; otherwise reject() closes it.
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
            } else if (auto *p = qobject_cast<TfmInputPassword *>(m)) {
                ++PasswordPrompts;
                if (Password.isEmpty()) {
                    p->reject();
                } else {
                    p->edPassword->setText(Password);
                    p->OKbutt->click();
                }
            }
        });
        Timer.start();
    }
};

class TransferWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        // Skips instead of failing when proftpd cannot be run here.
        if (!Server.Available(&why))
            GTEST_SKIP() << qPrintable(why);
        QString error;
        ASSERT_TRUE(Server.Start(&error)) << qPrintable(error);
        // Creates the www folder on the server, so uploads into /www have a target while /nope
        // stays absent.
        Server.PutServerFile(QStringLiteral("www/keep.txt"), "x");
        // Settings are rebuilt for each test, so a port change or a cleared password does not
        // carry into the next test.
        FtpSettings = TFtpSettings();
        FtpSettings.Loaded = true;
        FtpSettings.AsciiExts = FtpDefaultAsciiExts();
        TFtpSite s;
        s.Name = QStringLiteral("t");
        s.Host = QStringLiteral("127.0.0.1");
        s.Port = Server.Port();
        s.Username = QStringLiteral("tester");
        s.Password = QStringLiteral("secret");
        s.Passive = true;
        FtpSettings.FtpSites << s;
        // Clears a turn that an earlier failing test might have left set.
        FtpTransferRunning = false;
    }
    void TearDown() override
    {
        // Waits up to 10 s for every window to close, then checks that the turn was handed back.
        WaitUntil([] { return TransferWindowCount() == 0; }, 10000);
        EXPECT_FALSE(FtpTransferRunning);
        DeleteFtpTempFiles();
    }
    // True once every transfer window has closed within 30 s; windows close only after their
    // finish callback, so the callbacks have run by then.
    static bool WaitDone() { return WaitUntil([] { return TransferWindowCount() == 0; }, 30000); }

    TProftpd Server;
};

} // namespace

TEST_F(TransferWindow, DocumentTextTravelsAsItsBytes)
{
    TAnswers answers;
    // UTF-16 LE with CR LF and a text ending in a lone LF: any ASCII-mode
    // conversion would change the bytes.
    const QString text = QStringLiteral("<p>\u00e9t\u00e9 \u20ac</p>\r\nline two\nend");
    QStringList saved;
    // Only the site, the /www folder and page.html matter here; the callback must be called
    // exactly once with that location.
    UploadTextToFtp(QStringLiteral("FTP::t\\/www|page.html"), text, TEncoding::Unicode(),
                    [&saved](const QString &Name) { saved << Name; });
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(saved, QStringList{QStringLiteral("FTP::t\\/www|page.html")});
    // The server must hold the encoding's preamble followed by the encoded text, with no line
    // ending changed.
    QByteArray expected = TEncoding::Unicode()->GetPreamble();
    QByteArray body;
    ASSERT_TRUE(TEncoding::Unicode()->GetBytes(text, body));
    expected += body;
    EXPECT_EQ(FileBytes(Server.Root() + QStringLiteral("/www/page.html")), expected);
    EXPECT_TRUE(answers.Messages.isEmpty()) << qPrintable(answers.Messages.join(u'\n'));

    QString got;
    const TEncoding *enc = nullptr;
    QString id;
    DownloadTextFromFtp(QStringLiteral("FTP::t\\/www|page.html"),
                        [&](const QString &Id, const QString &Text, bool, const TEncoding *Encoding) {
                            id = Id;
                            got = Text;
                            enc = Encoding;
                        },
                        false);
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(id, QStringLiteral("FTP::t\\/www|page.html"));
    EXPECT_EQ(got, text);
    // The encoding read back is the same one the upload used.
    EXPECT_EQ(enc, TEncoding::Unicode());
}

TEST_F(TransferWindow, SecondWindowWaitsForTheTurn)
{
    TAnswers answers;
    // The server restarts with STOR throttled, so the first 40000-character upload is still
    // running when both windows are checked.
    Server.Stop();
    Server.ExtraConfig = QStringLiteral("TransferRate STOR 64");
    QString error;
    ASSERT_TRUE(Server.Start(&error)) << qPrintable(error);
    // The restarted server may listen on another port.
    FtpSettings.FtpSites[0].Port = Server.Port();
    QStringList order;
    // Both calls return at once, each with its own window still working.
    UploadTextToFtp(QStringLiteral("FTP::t\\/www|a.txt"), QString(40000, u'a'), TEncoding::UTF8(),
                    [&order](const QString &) { order << QStringLiteral("first"); });
    UploadTextToFtp(QStringLiteral("FTP::t\\/www|a.txt"), QStringLiteral("second"), TEncoding::UTF8(),
                    [&order](const QString &) { order << QStringLiteral("second"); });
    QList<TfrmTransfer *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<TfrmTransfer *>(w))
            windows << t;
    // Exactly one window holds the turn; the other shows the waiting text.
    ASSERT_EQ(windows.size(), 2);
    EXPECT_TRUE(FtpTransferRunning);
    int holding = 0;
    for (TfrmTransfer *t : windows)
        if (t->HoldsTurn())
            ++holding;
        else
            EXPECT_EQ(t->lbStatus->text(), QStringLiteral("Waiting for other transfers to complete..."));
    EXPECT_EQ(holding, 1);
    ASSERT_TRUE(WaitDone());
    // The second job ran after the first, so the file holds only the second text.
    EXPECT_EQ(order, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(FileBytes(Server.Root() + QStringLiteral("/www/a.txt")), QByteArray("\xEF\xBB\xBFsecond"));
}

TEST_F(TransferWindow, MissingFolderFileAndCancelledPassword)
{
    TAnswers answers;
    int calls = 0;
    // A folder the server lacks: the window says so and calls nothing.
    UploadTextToFtp(QStringLiteral("FTP::t\\/nope|a.txt"), QStringLiteral("x"), TEncoding::UTF8(),
                    [&calls](const QString &) { ++calls; });
    ASSERT_TRUE(WaitDone());
    // The box is posted by a zero-delay timer and can appear after the window has closed.
    ASSERT_TRUE(WaitUntil([&] { return !answers.Messages.isEmpty(); }, 5000));
    EXPECT_EQ(answers.Messages, QStringList{QStringLiteral("FTP directory /nope does not exist. Please create it and try again.")});
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(QFileInfo::exists(Server.Root() + QStringLiteral("/nope")));

    // Deleting a remote file that is not there ends as success.
    answers.Messages.clear();
    // The css folder exists on the server, so only the file itself is missing.
    Server.PutServerFile(QStringLiteral("www/css/keep.css"), "k");
    QString local;
    ASSERT_TRUE(DeleteRemoteFileIfExists(QStringLiteral("gone.html"), QStringLiteral("/proj/"),
                                         QStringLiteral("FTP::t\\/www|"),
                                         [&local](const QString &, const QString &L) { local = L; }, QStringLiteral("p"),
                                         QStringLiteral("css/")));
    ASSERT_TRUE(WaitDone());
    // The path passed on is the local base, the subfolder and the name: "/proj/" + "css/" +
    // "gone.html".
    EXPECT_EQ(local, QStringLiteral("/proj/css/gone.html"));
    EXPECT_TRUE(answers.Messages.isEmpty()) << qPrintable(answers.Messages.join(u'\n'));

    // A project location whose site is not stored starts nothing.
    EXPECT_FALSE(DeleteRemoteFileIfExists(QStringLiteral("a"), QStringLiteral("/p/"), QStringLiteral("FTP::zz\\/www|"),
                                          nullptr, QStringLiteral("p"), QString()));
    // The call returns false before any window is made; the box about the folder still appears
    // later.
    EXPECT_EQ(TransferWindowCount(), 0);
    ASSERT_TRUE(WaitUntil([&] { return !answers.Messages.isEmpty(); }, 5000));
    EXPECT_TRUE(answers.Messages.last().startsWith(QStringLiteral("The project FTP directory has not been specified")));

    // Without a stored password the prompt asks; Cancel drops the job.
    FtpSettings.FtpSites[0].Password.clear();
    answers.Password.clear();
    UploadTextToFtp(QStringLiteral("FTP::t\\/www|b.txt"), QStringLiteral("x"), TEncoding::UTF8(),
                    [&calls](const QString &) { ++calls; });
    // The prompt is answered with Cancel inside the call, so the count is already 1 when it
    // returns.
    EXPECT_EQ(answers.PasswordPrompts, 1);
    EXPECT_EQ(TransferWindowCount(), 0);
    EXPECT_FALSE(FtpTransferRunning);
    // Typed once, it is remembered for the run.
    answers.Password = QStringLiteral("secret");
    UploadTextToFtp(QStringLiteral("FTP::t\\/www|b.txt"), QStringLiteral("x"), TEncoding::UTF8(),
                    [&calls](const QString &) { ++calls; });
    ASSERT_TRUE(WaitDone());
    UploadTextToFtp(QStringLiteral("FTP::t\\/www|b.txt"), QStringLiteral("y"), TEncoding::UTF8(),
                    [&calls](const QString &) { ++calls; });
    ASSERT_TRUE(WaitDone());
    // Two prompts in all, the cancelled one and the typed one; the third upload reuses the typed
    // password.
    EXPECT_EQ(answers.PasswordPrompts, 2);
    EXPECT_EQ(calls, 2);
    // The file holds the last upload's text, "y".
    EXPECT_EQ(FileBytes(Server.Root() + QStringLiteral("/www/b.txt")), QByteArray("\xEF\xBB\xBFy"));
}

TEST_F(TransferWindow, PublishRecordsConfirmedFilesOnly)
{
    TAnswers answers;
    QTemporaryDir local;
    const QString base = local.path() + u'/';
    // A css subfolder gives the publish a nested path.
    QDir().mkpath(base + QStringLiteral("css"));
    const QStringList names = {QStringLiteral("index.html"), QStringLiteral("css/site.css"), QStringLiteral("empty.txt"),
                               QStringLiteral("missing.html")};
    // Only the first three files are created; missing.html is never written, and empty.txt is
    // opened but left at zero bytes.
    for (int i = 0; i < 3; ++i) {
        QFile f(base + names[i]);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (i < 2)
            f.write(PatternBytes(3000 + i, i));
    }
    QStringList results;
    bool called = false;
    ASSERT_TRUE(PublishFilesToFtp(names.mid(0, 3), {base, base, base}, QStringLiteral("FTP::t\\/www|"), nullptr,
                                  [&](const QString &Id, const QStringList &R, void *) {
                                      EXPECT_EQ(Id, QStringLiteral("proj"));
                                      results = R;
                                      called = true;
                                  },
                                  QStringLiteral("proj")));
    ASSERT_TRUE(WaitDone());
    ASSERT_TRUE(called);
    QStringList got;
    for (const QString &r : results)
        got << r.section(u'=', 0, 0);
    got.sort();
    // The empty file counts once it is on the server.
    EXPECT_EQ(got, QStringList({QStringLiteral("css/site.css"), QStringLiteral("empty.txt"), QStringLiteral("index.html")}));
    for (const QString &r : results)
        EXPECT_GT(r.section(u'=', 1).toUInt(), 0u) << qPrintable(r);
    EXPECT_EQ(FileBytes(Server.Root() + QStringLiteral("/www/css/site.css")), PatternBytes(3001, 1));
    EXPECT_EQ(FileBytes(Server.Root() + QStringLiteral("/www/empty.txt")), QByteArray());

    // A file that fails is never recorded; the callback still runs.
    called = false;
    // Publishes only the file that does not exist.
    ASSERT_TRUE(PublishFilesToFtp({names[3]}, {base}, QStringLiteral("FTP::t\\/www|"), nullptr,
                                  [&](const QString &, const QStringList &R, void *) {
                                      results = R;
                                      called = true;
                                  },
                                  QStringLiteral("proj")));
    ASSERT_TRUE(WaitDone());
    EXPECT_TRUE(called);
    EXPECT_TRUE(results.isEmpty()) << qPrintable(results.join(u','));
}
