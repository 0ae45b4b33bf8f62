// The remote file commands on real servers (proftpd over FTP, OpenSSH over
// SFTP), driven through the list view's selection and the dialogs answered:
// rename (the same or an empty name queues nothing), duplicate, create with
// the encoding's preamble, the two delete questions answered apart, CHMOD,
// move, upload under the file's own name, download, and the copied address.
#include "../../tests/workerprobe.h"
#include "ftpsettings.h"
#include "ftpsitedialogs.h"
#include "myunicode.h"
#include "remotecommands.h"
#include "remotelistviews.h"
#include "remotelocation.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Polls every 10 ms until the active modal widget is a visible T, then stops the timer, schedules
// its deletion and calls Act once. It must be armed before the command that shows the dialog,
// because the command is still running while the dialog is open and the timer fires from within
// the dialog's event loop.
template <class T>
void WhenModal(std::function<void(T *)> Act)
{
    auto *t = new QTimer;
    QObject::connect(t, &QTimer::timeout, t, [t, Act] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget()); d && d->isVisible()) {
            t->stop();
            t->deleteLater();
            Act(d);
        }
    });
    t->start(10);
}

// Answers the next input dialog with Text and accepts it. An empty Text accepts an empty answer;
// it does not cancel.
void Type(const QString &Text)
{
    WhenModal<QInputDialog>([Text](QInputDialog *d) {
        d->setTextValue(Text);
        d->accept();
    });
}

// Answers the next questions in order, recording their texts.
void Answers(QList<QMessageBox::StandardButton> Buttons, QStringList *Asked)
{
    // An empty list arms nothing. For {No, Yes}, the first box records its text and gets No; only
    // after that click is a new watcher armed, so Yes goes to the second question, and answers
    // follow the order of the questions.
    if (Buttons.isEmpty())
        return;
    WhenModal<QMessageBox>([Buttons, Asked](QMessageBox *m) {
        if (Asked)
            *Asked << m->text();
        m->button(Buttons.first())->click();
        Answers(Buttons.mid(1), Asked);
    });
}

// Name becomes the suffix of each instantiated test's name; Sftp chooses OpenSSH over proftpd for
// every step of the fixture.
struct TServerKind
{
    const char *Name;
    bool Sftp;
};

} // namespace

class RemoteCommands : public ::testing::TestWithParam<TServerKind>
{
protected:
    // Skips rather than fails when the server can't run here. Root is the server's "dir" folder as
    // a local filesystem path, which the checks read directly; RemoteDir gives the same folder as
    // the client sees it.
    void SetUp() override
    {
        QString why, error;
        if (GetParam().Sftp) {
            if (!Sshd.Available(&why))
                GTEST_SKIP() << qPrintable(why);
            ASSERT_TRUE(Sshd.Start(&error)) << qPrintable(error);
            m_oldHome = qgetenv("HOME");
            // HOME points at a per-test temporary folder for the SFTP run and is put back in
            // TearDown.
            qputenv("HOME", QFile::encodeName(m_home.path()));
            Root = Sshd.Home() + QStringLiteral("/dir");
        } else {
            if (!Ftpd.Available(&why))
                GTEST_SKIP() << qPrintable(why);
            ASSERT_TRUE(Ftpd.Start(&error)) << qPrintable(error);
            Root = Ftpd.Root() + QStringLiteral("/dir");
        }
        // FtpSettings is shared global state, reset for each test before the default ASCII
        // extensions are set.
        FtpSettings = TFtpSettings();
        FtpSettings.AsciiExts = FtpDefaultAsciiExts();
        // a.txt serves the rename, b.txt (with CRLF) the duplicate and CHMOD, keep.txt the move,
        // and the sub and old folders the download and the folder delete.
        Put(QStringLiteral("a.txt"), "alpha");
        Put(QStringLiteral("b.txt"), "bravo\r\nline");
        Put(QStringLiteral("keep.txt"), "k");
        Put(QStringLiteral("sub/c.txt"), "c");
        Put(QStringLiteral("old/d.txt"), "d");
    }
    void TearDown() override
    {
        if (GetParam().Sftp)
            qputenv("HOME", m_oldHome);
        MoveTargetHistory.clear();
        DuplicateTargetHistory.clear();
        DeleteFtpTempFiles();
    }
    // For FTP the server helper writes the file relative to its root. For SFTP it is written
    // straight into Root with mode 0644, the mode the CHMOD dialog is expected to show later. The
    // whole home is then given to the SSH user so that its login can rename, change and delete the
    // files.
    void Put(const QString &Rel, const QByteArray &Data)
    {
        if (!GetParam().Sftp) {
            Ftpd.PutServerFile(QStringLiteral("dir/") + Rel, Data);
            return;
        }
        const QString path = Root + u'/' + Rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Data);
        f.close();
        ::chmod(QFile::encodeName(path).constData(), 0644);
        RunTool(QStringLiteral("chown"), {QStringLiteral("-R"), Sshd.User(), Sshd.Home()});
    }
    QString RemoteDir() const { return GetParam().Sftp ? Root : QStringLiteral("/dir"); }
    // Returns true only when the run finished and the worker reports itself connected. The SFTP
    // probe accepts the server's host key without asking.
    bool Connect(TWorkerProbe &P)
    {
        TFtpConnectionData c;
        c.Server = QStringLiteral("127.0.0.1");
        if (GetParam().Sftp) {
            c.ServerType = fstSFTP;
            c.Port = Sshd.Port();
            c.Username = Sshd.User();
            c.Password = Sshd.Password();
            P.AcceptHostKey = true;
        } else {
            c.Port = Ftpd.Port();
            c.Username = QStringLiteral("tester");
            c.Password = QStringLiteral("secret");
        }
        P.W->SetConnection(c);
        P.W->SetInitialDirectory(RemoteDir());
        return P.Run([&] { P.W->Connect(); }) && P.W->Connected();
    }
    // Lists the worker's folder into the view.
    void Refresh(TWorkerProbe &P, TFileListViewHelper &H)
    {
        ASSERT_TRUE(P.Run([&] { P.W->List(); }));
        H.PopulateList(P.W->FFileList);
    }
    // Clears the selection, then selects the whole row of every entry whose Name is listed. Names
    // not in the model are skipped without error, so Refresh must run after each server change.
    void Select(QTreeView &V, TFileListViewHelper &H, const QStringList &Names)
    {
        V.selectionModel()->clearSelection();
        for (int r = 0; r < H.ListModel()->rowCount(); ++r)
            if (Names.contains(H.ListModel()->Item(r).Name))
                V.selectionModel()->select(H.ListModel()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Lists the server folder from the filesystem, sorted by name and including hidden entries.
    QStringList ServerNames() const
    {
        return QDir(Root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    TProftpd Ftpd;
    TSshd Sshd;
    QString Root;
    QTemporaryDir m_home, m_local;
    QByteArray m_oldHome;
};

TEST_P(RemoteCommands, EachCommandOnTheServer)
{
    TWorkerProbe p;
    ASSERT_TRUE(Connect(p)) << qPrintable(p.LastError());
    QTreeView view;
    TFileListViewHelper h(&view);
    Refresh(p, h);

    // Rename to the same or an empty name queues nothing; a new name renames.
    for (const QString &answer : {QStringLiteral("a.txt"), QString()}) {
        Select(view, h, {QStringLiteral("a.txt")});
        Type(answer);
        // Readies before the command; 200 ms later it must be unchanged, so nothing reached the
        // worker for an unchanged or empty name.
        const int readies = p.Readies;
        RenameRemoteSelection(p.W, &h);
        EXPECT_EQ(p.W->PendingCommand(), fcNone);
        // The predicate is never true, so this is only a 200 ms wait that keeps events flowing.
        WaitUntil([] { return false; }, 200);
        EXPECT_EQ(p.Readies, readies) << qPrintable(answer);
    }
    Select(view, h, {QStringLiteral("a.txt")});
    Type(QStringLiteral("a2.txt"));
    // a.txt becomes a2.txt; the download, delete and final name checks below expect a2.txt.
    ASSERT_TRUE(p.Run([&] { RenameRemoteSelection(p.W, &h); }));
    EXPECT_EQ(FileBytes(Root + QStringLiteral("/a2.txt")), QByteArray("alpha"));

    // Duplicate: "copy of" in the current folder, bytes unchanged, no
    // temporary file left on the server.
    Refresh(p, h);
    Select(view, h, {QStringLiteral("b.txt")});
    WhenModal<TfrmMove>([this](TfrmMove *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Duplicate"));
        EXPECT_EQ(f->lbMove->text(), QStringLiteral("Target file name:"));
        EXPECT_EQ(f->edMoveTo->currentText(), RemoteDir() + QStringLiteral("/copy of b.txt"));
        f->btnOK->click();
    });
    // No temporary name appears in the ServerNames check near the end, which shows nothing was
    // left on the server; TearDown removes the local temporary files.
    const QString temp = NewFtpTempFileName();
    ASSERT_TRUE(p.Run([&] { DuplicateRemoteSelection(p.W, &h, temp); })) << qPrintable(p.LastError());
    EXPECT_EQ(FileBytes(Root + QStringLiteral("/copy of b.txt")), QByteArray("bravo\r\nline"));
    // The chosen target is kept as the only entry of the duplicate history, which TearDown clears.
    EXPECT_EQ(DuplicateTargetHistory, QStringList{RemoteDir() + QStringLiteral("/copy of b.txt")});

    // A new file carries its encoding's preamble.
    Type(QStringLiteral("new.html"));
    ASSERT_TRUE(p.Run([&] { CreateRemoteFile(p.W, TEncoding::UTF8()); }));
    // With UTF-8 the new file holds only the 3-byte UTF-8 byte-order mark; with a null encoding it
    // is empty.
    EXPECT_EQ(FileBytes(Root + QStringLiteral("/new.html")), QByteArray("\xEF\xBB\xBF"));
    Type(QStringLiteral("plain.txt"));
    ASSERT_TRUE(p.Run([&] { CreateRemoteFile(p.W, nullptr); }));
    EXPECT_EQ(FileBytes(Root + QStringLiteral("/plain.txt")), QByteArray());

    // A new folder, then keep.txt moved into it.
    Type(QStringLiteral("moved"));
    ASSERT_TRUE(p.Run([&] { CreateRemoteFolder(p.W); }));
    Refresh(p, h);
    Select(view, h, {QStringLiteral("keep.txt")});
    WhenModal<TfrmMove>([this](TfrmMove *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Move"));
        // The move dialog starts at the current folder with a trailing "/"; the target is then
        // changed to the folder created just above.
        EXPECT_EQ(f->edMoveTo->currentText(), RemoteDir() + u'/');
        f->edMoveTo->setEditText(RemoteDir() + QStringLiteral("/moved"));
        f->btnOK->click();
    });
    ASSERT_TRUE(p.Run([&] { MoveRemoteSelection(p.W, &h); })) << qPrintable(p.LastError());
    EXPECT_EQ(FileBytes(Root + QStringLiteral("/moved/keep.txt")), QByteArray("k"));
    EXPECT_FALSE(QFileInfo::exists(Root + QStringLiteral("/keep.txt")));

    // CHMOD 754 from the dialog that starts at the file's 644.
    Refresh(p, h);
    Select(view, h, {QStringLiteral("b.txt")});
    WhenModal<TfrmChmod>([](TfrmChmod *f) {
        // Starts at 644 as written by Put; 754 is owner rwx, group r-x, others r--, which the
        // checkbox expectations mirror. The recursive box stays hidden for a file.
        EXPECT_EQ(f->edChmod->text(), QStringLiteral("644"));
        EXPECT_FALSE(f->cbSetRecursively->isVisible());
        f->edChmod->setText(QStringLiteral("754"));
        EXPECT_TRUE(f->cbOE->isChecked() && f->cbGE->isChecked() && !f->cbGW->isChecked() && f->cbPR->isChecked());
        f->btnOK->click();
    });
    ASSERT_TRUE(p.Run([&] { ChangeRemoteSelectionPermissions(p.W, &h); })) << qPrintable(p.LastError());
    EXPECT_EQ(FileModeOf(Root + QStringLiteral("/b.txt")), 0754);

    // Upload under the file's own name, not its local path.
    const QString local = m_local.filePath(QStringLiteral("up.css"));
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("body{}\n");
    f.close();
    ASSERT_TRUE(p.Run([&] { UploadLocalFiles(p.W, {local}); })) << qPrintable(p.LastError());
    EXPECT_EQ(FileBytes(Root + QStringLiteral("/up.css")), QByteArray("body{}\n"));

    // Download a file and a folder without the folder picker.
    Refresh(p, h);
    Select(view, h, {QStringLiteral("a2.txt"), QStringLiteral("sub")});
    // The folder sub comes down with its content, so sub/c.txt must exist locally.
    ASSERT_TRUE(p.Run([&] { DownloadRemoteItems(p.W, &h, m_local.path(), true); })) << qPrintable(p.LastError());
    EXPECT_EQ(FileBytes(m_local.filePath(QStringLiteral("a2.txt"))), QByteArray("alpha"));
    EXPECT_EQ(FileBytes(m_local.filePath(QStringLiteral("sub/c.txt"))), QByteArray("c"));

    // The address of one folder ends with "/".
    Select(view, h, {QStringLiteral("sub")});
    // The URL is returned and also put on the clipboard, which is compared next.
    const QString url = CopyRemoteUrl(p.W, &h);
    EXPECT_TRUE(url.endsWith(QStringLiteral("/dir/sub/"))) << qPrintable(url);
    EXPECT_TRUE(url.startsWith(GetParam().Sftp ? QStringLiteral("sftp://") : QStringLiteral("ftp://"))) << qPrintable(url);
    EXPECT_EQ(QApplication::clipboard()->text(), url);

    // Delete a file and two folders: No to the file, Yes to the folders.
    Select(view, h, {QStringLiteral("a2.txt"), QStringLiteral("sub"), QStringLiteral("old")});
    QStringList asked;
    // Files and folders are asked about separately, file first: No keeps a2.txt and Yes deletes
    // sub and old.
    Answers({QMessageBox::No, QMessageBox::Yes}, &asked);
    ASSERT_TRUE(p.Run([&] { DeleteRemoteSelection(p.W, &h); })) << qPrintable(p.LastError());
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], QStringLiteral("Are you sure you want to delete the selected file \"a2.txt\"?"));
    EXPECT_EQ(asked[1], QStringLiteral("Are you sure you want to delete selected 2 directories?\r\n\r\n"
                                       "Warning: All the contents of the selected directories will be deleted."));
    // a.txt became a2.txt, keep.txt is inside moved, and sub and old are gone; no other entry may
    // remain.
    EXPECT_EQ(ServerNames(), (QStringList{QStringLiteral("a2.txt"), QStringLiteral("b.txt"), QStringLiteral("copy of b.txt"),
                                          QStringLiteral("moved"), QStringLiteral("new.html"), QStringLiteral("plain.txt"),
                                          QStringLiteral("up.css")}));

    // Select All and Delete with ".." listed: the parent stays.
    Refresh(p, h);
    // A ".." entry is added by hand; a delete that took it would remove Root's parent, so Root
    // must still exist and be empty afterwards.
    TRemoteFileItem up;
    up.Name = QStringLiteral("..");
    up.ItemType = ritDirectory;
    h.AddFileItem(up);
    view.selectAll();
    // One Yes for the files and one for the folders.
    Answers({QMessageBox::Yes, QMessageBox::Yes}, nullptr);
    ASSERT_TRUE(p.Run([&] { DeleteRemoteSelection(p.W, &h); })) << qPrintable(p.LastError());
    EXPECT_FALSE(h.SelectedDirs.contains(QStringLiteral("..")));
    EXPECT_TRUE(ServerNames().isEmpty()) << qPrintable(ServerNames().join(u','));
    EXPECT_TRUE(QFileInfo(Root).isDir());
}

// With nothing selected, each command shows one message with its own text and queues no worker
// command.
TEST_P(RemoteCommands, NothingSelectedSaysSo)
{
    TWorkerProbe p;
    ASSERT_TRUE(Connect(p)) << qPrintable(p.LastError());
    QTreeView view;
    TFileListViewHelper h(&view);
    Refresh(p, h);
    struct Row { std::function<void()> run; const char *text; } rows[] = {
        {[&] { DuplicateRemoteSelection(p.W, &h, QString()); }, "Please select a file to duplicate."},
        {[&] { MoveRemoteSelection(p.W, &h); }, "Please select a file or directory."},
        {[&] { DeleteRemoteSelection(p.W, &h); }, "Please select a file or directory to delete."},
        {[&] { DownloadRemoteItems(p.W, &h, m_local.path(), true); }, "Please select a file or folder to download."},
    };
    for (const Row &r : rows) {
        view.selectionModel()->clearSelection();
        QStringList asked;
        // One Ok answers the single message of each row.
        Answers({QMessageBox::Ok}, &asked);
        r.run();
        EXPECT_EQ(asked, QStringList{QString::fromLatin1(r.text)});
        EXPECT_EQ(p.W->PendingCommand(), fcNone);
    }
}

// Runs each test twice, named by the Name suffix "Ftp" or "Sftp".
INSTANTIATE_TEST_SUITE_P(Servers, RemoteCommands, ::testing::Values(TServerKind{"Ftp", false}, TServerKind{"Sftp", true}),
                         [](const ::testing::TestParamInfo<TServerKind> &I) { return std::string(I.param.Name); });
