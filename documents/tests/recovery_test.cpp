// Recovery copies: names, bytes, the private write and the writer thread.
#include "recovery.h"

#include "myunicode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <sys/stat.h>

namespace {

// lstat reports a link's own mode rather than its target's. The 07777 mask keeps the setuid,
// setgid and sticky bits, so a 0700 check also catches any stray special bit. A missing path gives
// -1.
int Mode(const QString &Path)
{
    struct stat st {};
    if (lstat(QFile::encodeName(Path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Local paths are placed below the root. Untitled names become "@" plus the caption, with each
// slash turned into an underscore. FTP names become "ftp." plus the site, with slashes in the site
// turned into underscores, followed by the remote path. Extra ".." steps are clamped at the root,
// and a name with no file part gives an empty result.
TEST(RecoveryNames, CopiesLieBelowTheFolder)
{
    const QString root = QStringLiteral("/state/R/");
    struct Case
    {
        const char *name, *caption, *expected;
    } cases[] = {
        {"/home/u/site/index.htm", "", "/state/R/home/u/site/index.htm"},
        {"*.htm", "Untitled2.htm", "/state/R/@Untitled2.htm"},
        {"*.css", "Untitled1.css", "/state/R/@Untitled1.css"},
        {"tabs.dat", "", "/state/R/tabs.dat"},
        {"layout.dat", "", "/state/R/layout.dat"},
        // A caption never leads out of the folder.
        {"*.htm", "../../etc/passwd", "/state/R/@.._.._etc_passwd"},
        {"*.htm", "..", "/state/R/@.."},
        // ".." steps of a path are resolved inside the folder.
        {"/a/../../b/c.htm", "", "/state/R/b/c.htm"},
        {"FTP::site|/www/../../x/a.html", "", "/state/R/ftp.site/x/a.html"},
        {"FTP::si/te|/www/a.html", "", "/state/R/ftp.si_te/www/a.html"},
        // No usable file part: no copy.
        {"/a/..", "", ""},
        {"*.htm", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RecoveryCopyName(root, QString::fromUtf8(c.name), QString::fromUtf8(c.caption)),
                  QString::fromUtf8(c.expected))
            << c.name << " / " << c.caption;
}

// Text is kept in the document's encoding when that encoding can hold every character; otherwise
// it falls back to UTF-8 with a BOM. A null encoding also gives UTF-8 with a BOM, while
// NoBOMUtf8Encoding writes no mark.
TEST(RecoveryCopies, TextTheEncodingCannotHoldIsCopiedInUtf8WithMark)
{
    const TEncoding *ansi = EncodingFromType(0);
    EXPECT_EQ(EncodeRecoveryText(QStringLiteral("caf\u00e9"), ansi), QByteArray("caf\xe9"));
    // A character outside windows-1252: the copy keeps it in UTF-8 with BOM.
    EXPECT_EQ(EncodeRecoveryText(QStringLiteral("\u0416x"), ansi), QByteArray("\xef\xbb\xbf\xd0\x96x"));
    EXPECT_EQ(EncodeRecoveryText(QStringLiteral("a"), nullptr), QByteArray("\xef\xbb\xbf" "a"));
    EXPECT_EQ(EncodeRecoveryText(QStringLiteral("a"), NoBOMUtf8Encoding), QByteArray("a"));
}

// Every folder from the root down to the copy gets mode 0700 and the copy gets 0600. Writing again
// replaces the copy in place, and a target outside the root or one containing a ".." step is
// refused.
TEST(RecoveryCopies, FoldersArePrivateAndCopiesOwnerOnly)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("ZURuvarori/"));
    const QString copy = root + QStringLiteral("home/u/a.htm");
    QString error;
    ASSERT_TRUE(WriteRecoveryFile(root, copy, "one", &error)) << error.toStdString();
    EXPECT_EQ(ReadAll(copy), "one");
    // chopped(1) drops the root's trailing slash, so lstat looks at the folder itself.
    EXPECT_EQ(Mode(root.chopped(1)), 0700);
    EXPECT_EQ(Mode(root + QStringLiteral("home")), 0700);
    EXPECT_EQ(Mode(root + QStringLiteral("home/u")), 0700);
    EXPECT_EQ(Mode(copy), 0600);
    ASSERT_TRUE(WriteRecoveryFile(root, copy, "two"));
    EXPECT_EQ(ReadAll(copy), "two");
    // QDir::Hidden is included so that a leftover temporary file starting with a dot would also be
    // counted.
    EXPECT_EQ(QDir(root + QStringLiteral("home/u")).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no temporary file is left behind";
    // Not below the root, or a ".." step: refused.
    EXPECT_FALSE(WriteRecoveryFile(root, tmp.filePath(QStringLiteral("x")), "x"));
    EXPECT_FALSE(WriteRecoveryFile(root, root + QStringLiteral("a/../../x"), "x"));
}

// A symbolic link standing where a folder below the root should be makes the write fail. Nothing
// appears in the folder the link points to.
TEST(RecoveryCopies, ALinkInPlaceOfAFolderIsRefused)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("R/"));
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("elsewhere"))));
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(QFile::link(tmp.filePath(QStringLiteral("elsewhere")), root + QStringLiteral("home")));
    EXPECT_FALSE(WriteRecoveryFile(root, root + QStringLiteral("home/a.htm"), "x"));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("elsewhere/a.htm"))));
}

// The write fails while a folder sits at the copy's path, and that folder is left intact. Once the
// folder is removed, the same write succeeds.
TEST(RecoveryCopies, ACopyWhoseTargetIsAFolderFailsUntilTheFolderIsGone)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("R/"));
    const QString copy = root + QStringLiteral("@Untitled1.htm");
    ASSERT_TRUE(QDir().mkpath(copy));
    EXPECT_FALSE(WriteRecoveryFile(root, copy, "x"));
    EXPECT_TRUE(QFileInfo(copy).isDir());
    ASSERT_TRUE(QDir(copy).removeRecursively());
    EXPECT_TRUE(WriteRecoveryFile(root, copy, "x"));
    EXPECT_EQ(ReadAll(copy), "x");
}

// From the cases: with no source the step is Skip, and a pending write is also Skip while the
// document stays dirty. Dirty and modified means WriteCopy, dirty but unmodified means SaveMemory,
// and not dirty means Nothing. For the lists, a first argument of zero deletes them whatever the
// flag; otherwise the flag decides between WriteTabs and Nothing.
TEST(RecoveryTick, StepsOfADocument)
{
    struct Case
    {
        bool source, modified, dirty, pending;
        TRecoveryStep step;
    } cases[] = {
        {false, true, true, false, TRecoveryStep::Skip},
        {true, true, true, true, TRecoveryStep::Skip}, // copy still being written: stays dirty
        {true, true, true, false, TRecoveryStep::WriteCopy},
        {true, false, true, false, TRecoveryStep::SaveMemory},
        {true, true, false, false, TRecoveryStep::Nothing},
        {true, false, false, false, TRecoveryStep::Nothing},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RecoveryStepFor(c.source, c.modified, c.dirty, c.pending), c.step);
    EXPECT_EQ(RecoveryListStepFor(0, true), TRecoveryListStep::DeleteLists);
    EXPECT_EQ(RecoveryListStepFor(0, false), TRecoveryListStep::DeleteLists);
    EXPECT_EQ(RecoveryListStepFor(2, true), TRecoveryListStep::WriteTabs);
    EXPECT_EQ(RecoveryListStepFor(2, false), TRecoveryListStep::Nothing);
}

TEST(RecoveryWriter, WritesInOrderAndReportsOnTheMainThread)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("R/"));
    // Submitted writes run in submission order. WaitIdle returns once the queue is empty, but Done
    // callbacks only run when the event loop processes them.
    TRecoveryWriter w;
    QList<bool> results;
    w.Submit(root, root + QStringLiteral("a"), QStringLiteral("first"), NoBOMUtf8Encoding,
             [&](bool Ok) { results << Ok; });
    w.Submit(root, root + QStringLiteral("a"), QStringLiteral("second"), NoBOMUtf8Encoding,
             [&](bool Ok) { results << Ok; });
    // Creating R/dir makes the third target a folder, so that write reports false, as in the
    // folder case above.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("dir")));
    w.Submit(root, root + QStringLiteral("dir"), QStringLiteral("x"), NoBOMUtf8Encoding,
             [&](bool Ok) { results << Ok; });
    w.WaitIdle();
    EXPECT_TRUE(results.isEmpty()) << "results arrive through the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(results, (QList<bool>{true, true, false}));
    EXPECT_EQ(ReadAll(root + QStringLiteral("a")), "second");
}

TEST(RecoveryWriter, ACancelledCopyIsNotWrittenAfterASaveDeletedIt)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("R/"));
    const QString copy = root + QStringLiteral("a.htm");
    TRecoveryWriter w;
    std::atomic<bool> release{false};
    std::atomic<int> writes{0};
    // The hook stands in for the writer's file step. It holds the "block" write until release is
    // set and counts every write that reaches it.
    w.WriteHook = [&](const QString &Root, const QString &Path, const QByteArray &Bytes) {
        if (Path.endsWith(QLatin1String("block")))
            while (!release)
                std::this_thread::yield();
        ++writes;
        return WriteRecoveryFile(Root, Path, Bytes);
    };
    w.Submit(root, root + QStringLiteral("block"), QStringLiteral("b"), NoBOMUtf8Encoding, nullptr);
    w.Submit(root, copy, QStringLiteral("stale"), NoBOMUtf8Encoding, nullptr);
    // The save deletes the copy: the queued write of it must not bring it back.
    std::thread canceller([&] { w.Cancel(copy); });
    // Cancel waits for the write in progress; let it end once the cancel
    // has been recorded.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    release = true;
    canceller.join();
    // The save's deletion is mimicked here. The existence check below can then only fail if the
    // writer created the copy again.
    QFile::remove(copy);
    w.Submit(root, root + QStringLiteral("later"), QStringLiteral("l"), NoBOMUtf8Encoding, nullptr);
    w.WaitIdle();
    EXPECT_FALSE(QFileInfo::exists(copy));
    // The two counted writes are "block" and "later". The queued "stale" write was dropped by the
    // cancel.
    EXPECT_EQ(writes.load(), 2);
    // A copy queued after the cancel is written again.
    w.Submit(root, copy, QStringLiteral("new"), NoBOMUtf8Encoding, nullptr);
    w.WaitIdle();
    EXPECT_EQ(ReadAll(copy), "new");
}

// A copy handed over in pieces: written whole once finished; dropped (the
// previous copy kept, Done false) when aborted; and a wait for the writer,
// or a cancel of the path, from the thread that would push the pieces ends
// the copy instead of waiting for itself.
TEST(RecoveryWriter, CopiesInPiecesAreWrittenWholeOrNotAtAll)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("R/"));
    const QString copy = root + QStringLiteral("big.js");
    TRecoveryWriter w;
    QList<bool> results;
    const auto done = [&](bool Ok) { results << Ok; };

    // The pieces object is shared by this thread, which pushes the text, and the writer, which
    // consumes it.
    auto pieces = std::make_shared<TRecoveryPieces>();
    w.SubmitPieces(root, copy, pieces, done);
    QByteArray whole;
    for (int i = 0; i < 20; ++i) {
        // Full() makes the pusher wait here until the writer has drained room.
        while (pieces->Full())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Each piece begins with its number, so any reordering would change the file's bytes.
        const QByteArray piece = QByteArray::number(i) + QByteArray(1000, 'x') + '\n';
        whole += piece;
        pieces->Push(piece);
    }
    // Finish ends the stream. WaitIdle then lets the write complete, and processEvents delivers
    // Done true.
    pieces->Finish();
    w.WaitIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(ReadAll(copy), whole);
    EXPECT_EQ(results, QList<bool>{true});

    // Done: false leaves the document dirty; a cancel (a save deleted the
    // copy) answers true as for a copy made at once; a copy dropped by
    // CancelAll may never answer.
    struct Case {
        const char *name;
        std::function<void(TRecoveryPieces &)> end;
        QList<QList<bool>> done;
    };
    // Each way of ending leaves the pieces aborted. The lists give the Done answers that are
    // allowed: CancelAll may produce no answer at all or a false one.
    const Case cases[] = {
        {"aborted by the gatherer", [](TRecoveryPieces &p) { p.Abort(); }, {{false}}},
        {"the writer awaited", [&](TRecoveryPieces &) { w.WaitIdle(); }, {{false}}},
        {"the path cancelled", [&](TRecoveryPieces &) { w.Cancel(copy); }, {{true}}},
        {"every copy cancelled", [&](TRecoveryPieces &) { w.CancelAll(); }, {{}, {false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        auto p = std::make_shared<TRecoveryPieces>();
        w.SubmitPieces(root, copy, p, done);
        // Only part of a text is pushed before the copy is ended, so nothing new may reach the
        // file.
        p->Push(QByteArray("half of a new text"));
        c.end(*p);
        EXPECT_TRUE(p->Aborted());
        w.WaitIdle();
        QCoreApplication::processEvents();
        EXPECT_EQ(ReadAll(copy), whole) << "the previous copy stays";
        EXPECT_TRUE(c.done.contains(results)) << results.size();
        EXPECT_EQ(QDir(root).entryList(QDir::Files).size(), 1) << "no temporary file is left";
    }
}

TEST(RecoveryCopies, DeletingTheFolderTakesEverything)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("R/"));
    ASSERT_TRUE(WriteRecoveryFile(root, root + QStringLiteral("x/y/z"), "1"));
    ASSERT_TRUE(WriteRecoveryFile(root, root + QStringLiteral("tabs.dat"), "1"));
    // The whole root is removed, nested folders and files included. A second call on the
    // now-missing folder still returns true.
    EXPECT_TRUE(DeleteRecoveryFolder(root));
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(DeleteRecoveryFolder(root)) << "a missing folder is no error";
}
