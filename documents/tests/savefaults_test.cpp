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
    uid_t uid = 0;
    gid_t gid = 0;
    QString why;
    if (!ProbeUser(uid, gid, why))
        GTEST_SKIP() << why.toStdString();
    const bool root = ::geteuid() == 0;
    // A folder the probe user can enter but not write, holding the user's file.
    ASSERT_EQ(::chmod(QFile::encodeName(Dir.path()).constData(), 0755), 0);
    const QString folder = Path(QStringLiteral("site"));
    const QString state = Path(QStringLiteral("state"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(state));
    Own(state, uid, gid);
    const QString file = folder + QStringLiteral("/big.js");
    const QByteArray a = ContentA(), b = ContentB();
    WriteBytes(file, a);
    Own(file, uid, gid);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const QString ready = state + QStringLiteral("/ready");
    // This process reads the kept copies as the next start would.
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));

    char exe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    int interrupted = 0;
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        QFile::remove(ready);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELLUMO_SAVE_PROBE"), file);
        env.insert(QStringLiteral("VELLUMO_SAVE_PROBE_READY"), ready);
        env.insert(QStringLiteral("XDG_STATE_HOME"), state);
        env.insert(QStringLiteral("HOME"), state);
        child.setProcessEnvironment(env);
        const QStringList args = {QStringLiteral("--gtest_filter=SaveProbeChild.*")};
        if (root)
            child.start(QStringLiteral("runuser"),
                        QStringList{QStringLiteral("-u"), QString::fromLatin1(kProbeUser), QStringLiteral("--"),
                                    QFile::decodeName(exe)}
                            + args);
        else
            child.start(QFile::decodeName(exe), args);
        ASSERT_TRUE(child.waitForStarted(10000));
        // The child has finished one save: the next ones are under way.
        // (the file is there once it holds the child's process number).
        for (int i = 0; i < 6000 && QFileInfo(ready).size() <= 0; ++i) {
            if (child.state() == QProcess::NotRunning)
                break;
            QThread::msleep(10);
        }
        QFile r(ready);
        ASSERT_TRUE(r.open(QIODevice::ReadOnly)) << child.readAllStandardError().toStdString();
        const pid_t pid = pid_t(r.readAll().toInt());
        ASSERT_GT(pid, 0);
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
    if (savedState.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", savedState);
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
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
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
    if (savedState.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", savedState);
}

TEST_F(SaveFaults, TheLookAtAStartLeavesTheKeptCopyOfALiveSaveAlone)
{
    // Another instance saving in place holds its kept copy in the same state
    // folder: a start meanwhile (this process) must neither offer that save
    // as interrupted nor clear its pieces, and a save of the same file meanwhile
    // fails instead of waiting for it for good. The saver is stopped at
    // moments when its pieces are there, looked at, and let go on; killed,
    // its pieces are an interrupted save again.
    uid_t uid = 0;
    gid_t gid = 0;
    QString why;
    if (!ProbeUser(uid, gid, why))
        GTEST_SKIP() << why.toStdString();
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(QFile::encodeName(Dir.path()).constData(), 0755), 0);
    const QString folder = Path(QStringLiteral("site"));
    const QString state = Path(QStringLiteral("state"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(state));
    Own(state, uid, gid);
    const QString file = folder + QStringLiteral("/big.js");
    const QByteArray a = ContentA(), b = ContentB();
    WriteBytes(file, a);
    Own(file, uid, gid);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const QString ready = state + QStringLiteral("/ready");
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    const QString pieces = InPlaceSaveFolder();

    char exe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELLUMO_SAVE_PROBE"), file);
    env.insert(QStringLiteral("VELLUMO_SAVE_PROBE_READY"), ready);
    env.insert(QStringLiteral("XDG_STATE_HOME"), state);
    env.insert(QStringLiteral("HOME"), state);
    child.setProcessEnvironment(env);
    const QStringList args = {QStringLiteral("--gtest_filter=SaveProbeChild.*")};
    if (root)
        child.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QString::fromLatin1(kProbeUser),
                                                           QStringLiteral("--"), QFile::decodeName(exe)}
                                                   + args);
    else
        child.start(QFile::decodeName(exe), args);
    ASSERT_TRUE(child.waitForStarted(10000));
    for (int i = 0; i < 6000 && QFileInfo(ready).size() <= 0 && child.state() != QProcess::NotRunning; ++i)
        QThread::msleep(10);
    QFile r(ready);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly)) << child.readAllStandardError().toStdString();
    const pid_t pid = pid_t(r.readAll().toInt());
    ASSERT_GT(pid, 0);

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
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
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
    if (savedState.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", savedState);
}
