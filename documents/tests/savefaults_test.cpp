// Saves under faults: kill -9 at random moments of saves in place (a file
// the user owns in a folder the user cannot write) leaves every file whole,
// old or new, or its old content kept for the next start; a full disk fails
// the save with the system's reason and leaves the file as it was.
#include "docfixture.h"
#include "docsave.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The unprivileged user the probes run as when the tests run as root.
const char *const kProbeUser = "vellumo-probe";

// The probe user's ids, creating the user when it does not exist; false
// (with Why) when there is none and none can be made.
bool ProbeUser(uid_t &Uid, gid_t &Gid, QString &Why)
{
    if (::geteuid() != 0) {
        Uid = ::geteuid();
        Gid = ::getegid();
        return true;
    }
    if (!::getpwnam(kProbeUser)) {
        QProcess add;
        add.start(QStringLiteral("useradd"), {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                              QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                                              QString::fromLatin1(kProbeUser)});
        add.waitForFinished(30000);
    }
    const passwd *pw = ::getpwnam(kProbeUser);
    if (!pw) {
        Why = QStringLiteral("no unprivileged user %1 and useradd could not make one").arg(QLatin1String(kProbeUser));
        return false;
    }
    Uid = pw->pw_uid;
    Gid = pw->pw_gid;
    return true;
}

void Own(const QString &Path, uid_t Uid, gid_t Gid)
{
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(QFile::encodeName(Path).constData(), Uid, Gid), 0) << Path.toStdString();
}

QByteArray Pattern(char Letter, qsizetype Lines)
{
    QByteArray line(63, Letter);
    line += '\n';
    return line.repeated(Lines);
}

// The two contents the probe writes by turns: different sizes, so that a
// file cut short or not cut is told apart from both.
QByteArray ContentA()
{
    return Pattern('a', 256 * 1024); // 16 MiB
}
QByteArray ContentB()
{
    return Pattern('b', 192 * 1024); // 12 MiB
}

// Whether the process Pid has stopped (waited for up to ten seconds).
bool Stopped(pid_t Pid)
{
    for (int i = 0; i < 1000; ++i) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close > 0 && close + 2 < line.size() && (line[close + 2] == 'T' || line[close + 2] == 't'))
            return true;
        QThread::msleep(10);
    }
    return false;
}

class SaveFaults : public TDocumentsTest
{
protected:
    void TearDown() override
    {
        if (FStateSet) {
            if (FSavedState.isNull())
                qunsetenv("XDG_STATE_HOME");
            else
                qputenv("XDG_STATE_HOME", FSavedState);
        }
        TDocumentsTest::TearDown();
    }

    // Kept copies of saves in place go to State (this process reads them as
    // the next start would) until the test ends.
    void UseStateFolder(const QString &State)
    {
        if (!FStateSet)
            FSavedState = qgetenv("XDG_STATE_HOME");
        FStateSet = true;
        qputenv("XDG_STATE_HOME", QFile::encodeName(State));
    }

    // The probe user's file big.js (content A) in a folder that user can
    // enter but not write, and the probe's state folder, which it owns.
    struct TProbeSite
    {
        uid_t Uid = 0;
        gid_t Gid = 0;
        QString Folder, State, File, Ready;
    };
    // Fatal failures or a skip end the calling test (check them there).
    void MakeProbeSite(TProbeSite &Site)
    {
        QString why;
        if (!ProbeUser(Site.Uid, Site.Gid, why))
            GTEST_SKIP() << why.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(Dir.path()).constData(), 0755), 0);
        Site.Folder = Path(QStringLiteral("site"));
        Site.State = Path(QStringLiteral("state"));
        ASSERT_TRUE(QDir().mkpath(Site.Folder));
        ASSERT_TRUE(QDir().mkpath(Site.State));
        Own(Site.State, Site.Uid, Site.Gid);
        Site.File = Site.Folder + QStringLiteral("/big.js");
        WriteBytes(Site.File, ContentA());
        Own(Site.File, Site.Uid, Site.Gid);
        ASSERT_EQ(::chmod(QFile::encodeName(Site.File).constData(), 0644), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(Site.Folder).constData(), 0555), 0);
        Site.Ready = Site.State + QStringLiteral("/ready");
        UseStateFolder(Site.State);
    }

    // Starts the saving child (as the probe user when this runs as root)
    // and waits until it has finished one save: its process number.
    void StartProbeChild(QProcess &Child, const TProbeSite &Site, pid_t &Pid)
    {
        char exe[4096] = {};
        ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
        QFile::remove(Site.Ready);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELLUMO_SAVE_PROBE"), Site.File);
        env.insert(QStringLiteral("VELLUMO_SAVE_PROBE_READY"), Site.Ready);
        env.insert(QStringLiteral("XDG_STATE_HOME"), Site.State);
        env.insert(QStringLiteral("HOME"), Site.State);
        Child.setProcessEnvironment(env);
        const QStringList args = {QStringLiteral("--gtest_filter=SaveProbeChild.*")};
        if (::geteuid() == 0)
            Child.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QString::fromLatin1(kProbeUser),
                                                               QStringLiteral("--"), QFile::decodeName(exe)}
                                                       + args);
        else
            Child.start(QFile::decodeName(exe), args);
        ASSERT_TRUE(Child.waitForStarted(10000));
        // The file is there once it holds the child's process number.
        for (int i = 0; i < 6000 && QFileInfo(Site.Ready).size() <= 0 && Child.state() != QProcess::NotRunning; ++i)
            QThread::msleep(10);
        QFile r(Site.Ready);
        ASSERT_TRUE(r.open(QIODevice::ReadOnly)) << Child.readAllStandardError().toStdString();
        Pid = pid_t(r.readAll().toInt());
        ASSERT_GT(Pid, 0);
    }

private:
    QByteArray FSavedState;
    bool FStateSet = false;
};

} // namespace

// The child side of the kill probe: saves the file named by the environment
// in place, A and B by turns, until it is killed. It runs only as that child.
TEST(SaveProbeChild, SavesByTurnsUntilKilled)
{
    const QByteArray file = qgetenv("VELLUMO_SAVE_PROBE");
    if (file.isEmpty())
        GTEST_SKIP() << "runs only as the child of SaveFaults.KillDuringSavesInPlaceLeavesEveryFileWhole";
    const QString name = QFile::decodeName(file);
    const QString a = QString::fromLatin1(ContentA()), b = QString::fromLatin1(ContentB());
    QFile ready(QFile::decodeName(qgetenv("VELLUMO_SAVE_PROBE_READY")));
    bool first = true;
    for (int i = 0;; ++i) {
        const TWriteResult r = WriteDocumentText(i % 2 ? a : b, name, NoBOMUtf8Encoding);
        if (r.Status != TWriteStatus::Written || !r.InPlace) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(r.Error));
            ::_exit(3);
        }
        if (first && ready.open(QIODevice::WriteOnly)) {
            ready.write(QByteArray::number(::getpid()));
            ready.close();
            first = false;
        }
    }
}

TEST_F(SaveFaults, KillDuringSavesInPlaceLeavesEveryFileWhole)
{
    TProbeSite site;
    MakeProbeSite(site);
    if (HasFatalFailure() || IsSkipped())
        return;
    const uid_t uid = site.Uid;
    const gid_t gid = site.Gid;
    const QString &folder = site.Folder, &file = site.File;
    const QByteArray a = ContentA(), b = ContentB();

    int interrupted = 0;
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        QProcess child;
        pid_t pid = 0;
        StartProbeChild(child, site, pid);
        if (HasFatalFailure())
            return;
        // A random moment of the saves that follow.
        QThread::msleep(QRandomGenerator::global()->bounded(5, 400));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        child.waitForFinished(10000);

        const QByteArray now = ReadBytes(file);
        const QList<TInterruptedSave> kept = InterruptedSaves();
        if (now == a || now == b) {
            // Whole; a copy left by a kill after the write is dropped at start.
            for (const TInterruptedSave &k : kept)
                DropInterruptedSave(k);
            continue;
        }
        // Cut by the kill: the old content is kept whole for the next start.
        ++interrupted;
        ASSERT_EQ(kept.size(), 1) << "file of " << now.size() << " bytes and no kept copy";
        EXPECT_EQ(kept[0].FileName, file);
        EXPECT_FALSE(kept[0].Finished);
        const QByteArray old = ReadBytes(kept[0].OldCopy);
        ASSERT_TRUE(old == a || old == b) << "kept copy of " << old.size() << " bytes";
        // What the start-up offer gives back, saved again.
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        WriteBytes(file, old);
        Own(file, uid, gid);
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        DropInterruptedSave(kept[0]);
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // Nor in the state folder: each kill's pieces went at the look after it.
    EXPECT_EQ(QDir(InPlaceSaveFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    // Nothing else was left in the folder (no temporary files can be made there).
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("big.js")});
    std::printf("kills that cut a file: %d of 30\n", interrupted);
}

TEST_F(SaveFaults, AFullDiskFailsWithTheSystemsReasonAndTheFileUnchanged)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const QString mountPoint = Path(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=1m,mode=0755") != 0)
        GTEST_SKIP() << "mounting a tmpfs is not permitted here: " << std::strerror(errno);
    struct TUnmount
    {
        QByteArray Point;
        ~TUnmount() { ::umount2(Point.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(mountPoint)};
    uid_t uid = 0;
    gid_t gid = 0;
    QString why;
    const bool haveUser = ProbeUser(uid, gid, why);
    ASSERT_EQ(::chmod(QFile::encodeName(Dir.path()).constData(), 0755), 0);

    const QByteArray old = Pattern('o', 6 * 1024); // 384 KiB of 1 MiB
    // 1152 KiB: fits neither beside the old file nor in its place.
    const QString text = QString::fromLatin1(Pattern('n', 18 * 1024));
    struct TCase
    {
        const char *Name;
        bool InPlace; // the folder is not writable for the saver
    };
    for (const TCase c : {TCase{"temporary file beside", false}, TCase{"in place", true}}) {
        SCOPED_TRACE(c.Name);
        if (c.InPlace && !haveUser) {
            std::printf("in-place case skipped: %s\n", qPrintable(why));
            continue;
        }
        const QString folder = mountPoint + u'/' + QString::fromLatin1(c.Name).replace(u' ', u'-');
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/page.html");
        WriteBytes(file, old);
        const QString state = Path(QStringLiteral("state-") + QString::number(int(c.InPlace)));
        ASSERT_TRUE(QDir().mkpath(state));
        if (c.InPlace) {
            Own(file, uid, gid);
            Own(state, uid, gid);
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        }
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (c.InPlace && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
                ::_exit(10);
            ::setenv("XDG_STATE_HOME", QFile::encodeName(state).constData(), 1);
            TPromptRecorder prompts;
            prompts.Install();
            TFakeWindow w;
            if (!Open(w, file))
                ::_exit(11);
            SetDocumentText(w.Source().Strings(), text, TEasyLineBreak::lbLF);
            w.Source().SetModified(true);
            int code = 0;
            if (SaveFile(w, file))
                code |= 1;
            if (prompts.Asked.size() != 1
                || prompts.Asked[0].Text != CannotSaveFileMessage(QStringLiteral("No space left on device"))) {
                std::fprintf(stderr, "message: %s\n",
                             prompts.Asked.empty() ? "none" : qPrintable(prompts.Asked.back().Text));
                code |= 2;
            }
            if (!w.Source().Modified())
                code |= 4;
            if (!InterruptedSaves().isEmpty())
                code |= 8; // the kept copy went with the failed save
            ::_exit(code);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(ReadBytes(file), old);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("page.html")});
        QFile::remove(file);
    }
}

TEST_F(SaveFaults, PiecesOfASaveKilledBeforeItsRecordAreClearedAtTheNextStart)
{
    // A kill while the old content was being kept leaves a copy without a
    // record, or a copy's temporary: nothing names them, so the look at
    // the next start clears them. A whole record and its copy stay offered.
    const QString state = Path(QStringLiteral("state"));
    UseStateFolder(state);
    const QString folder = InPlaceSaveFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = Path(QStringLiteral("page.html"));
    WriteBytes(file, "<p>new, cut sh");
    WriteBytes(folder + QStringLiteral("aaaa.old"), "<p>old</p>\n");
    WriteBytes(folder + QStringLiteral("aaaa.save"), "file=" + QFile::encodeName(file).toHex() + "\nsize=40\nsha256=00\n");
    const char *const leftovers[] = {"bbbb.old", "bbbb.old.Xy12Ab", "aaaa.old.Qw34Er", "cccc.save.Zx56Cv"};
    for (const char *name : leftovers)
        WriteBytes(folder + QString::fromLatin1(name), QByteArray(4096, 'o'));

    const QList<TInterruptedSave> kept = InterruptedSaves();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].FileName, file);
    EXPECT_FALSE(kept[0].Finished);
    EXPECT_EQ(ReadBytes(kept[0].OldCopy), QByteArray("<p>old</p>\n"));
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("aaaa.old"), QStringLiteral("aaaa.save")}));
    DropInterruptedSave(kept[0]);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(SaveFaults, TheLookAtAStartLeavesTheKeptCopyOfALiveSaveAlone)
{
    // Another instance saving in place holds its kept copy in the same state
    // folder: a start meanwhile (this process) must neither offer that save
    // as interrupted nor clear its pieces, and a save of the same file meanwhile
    // fails instead of waiting for it for good. The saver is stopped at
    // moments when its pieces are there, looked at, and let go on; killed,
    // its pieces are an interrupted save again.
    TProbeSite site;
    MakeProbeSite(site);
    if (HasFatalFailure() || IsSkipped())
        return;
    const QString &folder = site.Folder, &file = site.File;
    const QByteArray a = ContentA(), b = ContentB();
    const QString pieces = InPlaceSaveFolder();

    QProcess child;
    pid_t pid = 0;
    StartProbeChild(child, site, pid);
    if (HasFatalFailure())
        return;

    // Stops with the old content kept (a copy and, for most, its record).
    const auto entries = [&] {
        QStringList e = QDir(pieces).entryList(QDir::Files | QDir::Hidden | QDir::System);
        e.sort();
        return e;
    };
    int withRecord = 0, withCopyOnly = 0;
    for (int tries = 0; tries < 400 && (withRecord < 3 || withCopyOnly < 1); ++tries) {
        QThread::msleep(QRandomGenerator::global()->bounded(1, 30));
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        ASSERT_TRUE(Stopped(pid));
        const QStringList before = entries();
        const bool record = before.filter(QRegularExpression(QStringLiteral("\\.save$"))).size() == 1;
        const bool copy = before.filter(QRegularExpression(QStringLiteral("\\.old"))).size() >= 1;
        if (record || copy) {
            SCOPED_TRACE(before.join(u' ').toStdString());
            EXPECT_TRUE(InterruptedSaves().isEmpty()) << "a live save offered as interrupted";
            EXPECT_EQ(entries(), before) << "pieces of a live save cleared";
            withRecord += record;
            withCopyOnly += copy && !record;
        }
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
    }
    EXPECT_GE(withRecord, 3);
    // A second save of the same file while the first one hangs (stopped
    // with its record written) waits a moment, then fails with its reason
    // and touches neither the file nor the first one's pieces.
    bool held = false;
    for (int tries = 0; tries < 400 && !held; ++tries) {
        QThread::msleep(QRandomGenerator::global()->bounded(1, 30));
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        ASSERT_TRUE(Stopped(pid));
        held = entries().filter(QRegularExpression(QStringLiteral("\\.save$"))).size() == 1;
        if (!held)
            ASSERT_EQ(::kill(pid, SIGCONT), 0);
    }
    ASSERT_TRUE(held);
    const QStringList pieceNames = entries();
    const QByteArray during = ReadBytes(file);
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(site.Gid) != 0 || ::setuid(site.Uid) != 0))
            ::_exit(10);
        const TWriteResult r = WriteDocumentText(QStringLiteral("other\n"), file, NoBOMUtf8Encoding);
        if (r.Status == TWriteStatus::Written)
            ::_exit(11);
        ::_exit(r.Error == QLatin1String("Another save of this file is under way") ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(entries(), pieceNames);
    EXPECT_TRUE(ReadBytes(file) == during) << "the second save wrote the file";
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    // Killed: a save cut short is offered, or its pieces go.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    child.waitForFinished(10000);
    const QByteArray now = ReadBytes(file);
    const QList<TInterruptedSave> kept = InterruptedSaves();
    if (now != a && now != b) {
        ASSERT_EQ(kept.size(), 1);
        const QByteArray old = ReadBytes(kept[0].OldCopy);
        EXPECT_TRUE(old == a || old == b);
    }
    for (const TInterruptedSave &k : kept)
        DropInterruptedSave(k);
    EXPECT_EQ(entries(), QStringList{});
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}
