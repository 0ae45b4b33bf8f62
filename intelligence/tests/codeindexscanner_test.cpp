// The scanner thread: full scans of awkward trees, rescans that parse only
// changed files, saved-file jobs, the queue, aborts and the log.
#include "codeindexscanner.h"
#include "precachefiles.h"
#include "sqlitedb.h"

#include "../../foundation/constants.h"
#include "../../foundation/paths.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Each test gets a fresh settings folder and a site folder. The known file types are narrowed to
// CSS (css), JavaScript (js, jsx, mjs) and PHP (php, inc), so any other extension, such as .txt,
// is of no known type.
class CodeIndexScanner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // SettingsFolder and SupportedFileTypes are both globals read by the scanner, so they are
        // saved here and put back in TearDown.
        SavedSettings = SettingsFolder;
        SavedTypes = SupportedFileTypes;
        SettingsFolder = Dir.path() + QStringLiteral("/settings/");
        SupportedFileTypes = {{QStringLiteral("CSS"), QStringLiteral("css"), dtCSS},
                              {QStringLiteral("JavaScript"), QStringLiteral("js,jsx,mjs"), dtJavaScript},
                              {QStringLiteral("PHP"), QStringLiteral("php,inc"), dtPHP}};
        Root = Dir.path() + QStringLiteral("/site");
        QDir().mkpath(Root);
    }
    void TearDown() override
    {
        SettingsFolder = SavedSettings;
        SupportedFileTypes = SavedTypes;
        // A test may leave "locked" at mode 0, and giving it 0755 back lets QTemporaryDir remove
        // the tree. When the folder does not exist, chmod just fails and nothing changes.
        chmod(QFile::encodeName(Root + QStringLiteral("/locked")).constData(), 0755);
    }
    // Creates the parent folders first so nested names work. It returns the absolute path, which
    // is the form the scanner reports files in.
    QString Write(const QString &Name, const QByteArray &Data)
    {
        const QString Path = Root + QLatin1Char('/') + Name;
        QDir().mkpath(QFileInfo(Path).absolutePath());
        QFile F(Path);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Data);
        return Path;
    }
    // Polls up to 3000 × 10 ms = 30 s, then fails the test if the scanner is still busy.
    static void WaitIdle(TLibraryScannerThread &S)
    {
        for (int i = 0; i < 3000 && S.IsScanning(); ++i)
            QThread::msleep(10);
        ASSERT_FALSE(S.IsScanning());
    }
    // Each log line is taken to hold a header, then ": ", then the message. Lines whose message
    // starts with Prefix yield what follows the prefix. Example: "T: Started: /s/a.php" with
    // prefix "Started: " gives "/s/a.php". A missing log file yields an empty list.
    QStringList LogLines(const QString &Prefix)
    {
        QFile F(LogFile());
        if (!F.open(QIODevice::ReadOnly))
            return {};
        QStringList Out;
        for (const QString &Line : QString::fromUtf8(F.readAll()).split(QLatin1Char('\n'))) {
            const int At = Line.indexOf(QStringLiteral(": "));
            if (At > 0 && Line.mid(At + 2).startsWith(Prefix))
                Out << Line.mid(At + 2 + Prefix.size());
        }
        return Out;
    }
    QString LogFile() const { return Dir.path() + QStringLiteral("/library.log"); }
    // Asks for a full scan of project "site" over Root with mask "*.*". The result is
    // StartScanning's answer, which the job test shows is false when a full scan is already
    // waiting.
    bool Full(TLibraryScannerThread &S)
    {
        return S.StartScanning(QStringLiteral("site"), QStringLiteral("*.*"), {}, {Root}, {}, Root, false);
    }
    // Reads the stored PHP items of "site" from its database and sorts the names, so checks ignore
    // storage order.
    static QStringList PhpNames()
    {
        TPhpItems Items;
        LoadPhpItemsFromDatabase(Items, true, QStringLiteral("site"));
        QStringList Names;
        for (const TPhpItem &I : Items)
            Names << I.Name;
        Names.sort();
        return Names;
    }

    QTemporaryDir Dir;
    QString Root;
    QString SavedSettings;
    QList<TSupportedFileType> SavedTypes;
};

} // namespace

TEST_F(CodeIndexScanner, FullScanIndexesTheReadableRestOfABadTree)
{
    const QString A = Write(QStringLiteral("a.php"), "<?php\nclass Cart {\n  public function add($x) {}\n}\n");
    Write(QStringLiteral("js/b.js"), "class Shape {\n  draw() { this.color = 1; }\n}\nvar counter = 2;\n");
    Write(QStringLiteral("css/c.css"), ".btn { }\n#main { }\n:root { --gap: 1px; }\n");
    Write(QStringLiteral("notes.txt"), "class NotCode {}");
    Write(QStringLiteral("locked/hidden.php"), "<?php class Hidden {}");
    // Mode 0 makes the folder unreadable for any user but root.
    chmod(QFile::encodeName(Root + QStringLiteral("/locked")).constData(), 0);
    // A named pipe with a PHP extension. Opening it to read would block until a writer came, yet
    // the scan is expected to finish and count it.
    mkfifo(QFile::encodeName(Root + QStringLiteral("/pipe.php")).constData(), 0644);
    // A link back to Root inside Root; following it would revisit the tree without end.
    QFile::link(Root, Root + QStringLiteral("/loop"));
    {
        QFile Big(Root + QStringLiteral("/big.js"));
        ASSERT_TRUE(Big.open(QIODevice::WriteOnly));
        // resize extends the file without writing data. The scan must get through 100 MiB of
        // nothing and add no JS items for it.
        ASSERT_TRUE(Big.resize(100LL * 1024 * 1024)); // sparse
    }

    TLibraryScannerThread S;
    S.SetLogFileName(LogFile());
    S.ResetRefreshFlags(true, true, true);
    ASSERT_TRUE(Full(S));
    WaitIdle(S);
    // (root reads a folder of mode 0 all the same)
    const QStringList Expected = geteuid() == 0
                                     ? QStringList{QStringLiteral("Cart"), QStringLiteral("Hidden"), QStringLiteral("add")}
                                     : QStringList{QStringLiteral("Cart"), QStringLiteral("add")};
    // The names come only from .php files: the class in notes.txt is ignored because .txt is of no
    // known type.
    EXPECT_EQ(PhpNames(), Expected);
    TPhpItems Php;
    LoadPhpItemsFromDatabase(Php, true, QStringLiteral("site"));
    ASSERT_FALSE(Php.isEmpty());
    // The first stored PHP item comes from a.php and keeps the absolute path Write returned.
    EXPECT_EQ(Php[0].FilePath, A);

    TPArrJsItems Js;
    LoadJsItemsFromDatabase(Js, QStringLiteral("site"));
    // There are two top-level JS items: Shape and the variable counter. this.color is not one of
    // them, and draw is a child of Shape.
    ASSERT_EQ(Js.size(), 2u);
    EXPECT_EQ(Js[1]->Name, QStringLiteral("counter"));
    EXPECT_EQ(Js[0]->Name, QStringLiteral("Shape"));
    ASSERT_FALSE(Js[0]->Childs.empty());
    EXPECT_EQ(Js[0]->Childs[0]->Name, QStringLiteral("draw"));

    TCSSItems Css;
    LoadCssItemsFromDatabase(Css, QStringLiteral("site"));
    QStringList CssNames;
    for (const TCSSItem &I : Css)
        CssNames << I.Name;
    // The custom property from :root is stored by its name "--gap" next to the class and the id,
    // which lose their "." and "#".
    EXPECT_EQ(CssNames, (QStringList{QStringLiteral("--gap"), QStringLiteral("btn"), QStringLiteral("main")}));

    EXPECT_TRUE(S.SafeIsbRefreshPhpItemsFromFiles());
    EXPECT_TRUE(S.SafeIsbRefreshCSSItemsFromFiles());
    EXPECT_TRUE(S.SafeIsbRefreshJsItemsFromFiles());
    // a.php, b.js, c.css, big.js, pipe.php (the loop adds nothing)
    EXPECT_EQ(S.FScannedFilesCount.load(), geteuid() == 0 ? 6 : 5);

    // A rescan parses only the changed file; a vanished file loses its rows.
    QFile::remove(LogFile());
    {
        // Appending changes a.php's size, which makes it the one file the rescan must parse.
        QFile F(A);
        ASSERT_TRUE(F.open(QIODevice::Append));
        F.write("function extra() {}\n");
    }
    QFile::remove(Root + QStringLiteral("/css/c.css"));
    // The folder must be readable again before removeRecursively can delete its contents.
    chmod(QFile::encodeName(Root + QStringLiteral("/locked")).constData(), 0755);
    QDir(Root + QStringLiteral("/locked")).removeRecursively();
    ASSERT_TRUE(Full(S));
    WaitIdle(S);
    // The log was removed before the rescan, so the "Started" lines name only the files parsed by
    // it: a.php alone.
    EXPECT_EQ(LogLines(QStringLiteral("Started: ")), QStringList{A});
    EXPECT_EQ(PhpNames(), (QStringList{QStringLiteral("Cart"), QStringLiteral("add"), QStringLiteral("extra")}));
    Css.clear();
    LoadCssItemsFromDatabase(Css, QStringLiteral("site"));
    // c.css no longer exists, so its CSS rows are dropped and none remain.
    EXPECT_TRUE(Css.isEmpty());
}

// Each rescan parses exactly the files whose state changed since the last
// scan: the listing's own file states decide, down to the nanosecond.
TEST_F(CodeIndexScanner, ARescanParsesExactlyTheFilesChangedSinceTheLastScan)
{
    // Sets both access and modification time with nanosecond precision. Flags 0 make utimensat
    // follow links, and the lambda returns whether it succeeded.
    const auto SetTime = [&](const QString &Path, time_t Sec, long NSec) {
        const struct timespec Times[2] = {{Sec, NSec}, {Sec, NSec}};
        return utimensat(AT_FDCWD, QFile::encodeName(Path).constData(), Times, 0) == 0;
    };
    const QString A = Write(QStringLiteral("a.php"), "<?php function a() {}\n");
    const QString B = Write(QStringLiteral("one/b.js"), "var b = 1;\n");
    const QString C = Write(QStringLiteral("one/two/c.css"), ".c { }\n");
    const QString D = Write(QStringLiteral("one/two/three/d.php"), "<?php function d() {}\n");
    // Outside sits beyond Root. It is passed to each scan as a requested file, not found by the
    // walk.
    const QString Outside = Dir.path() + QStringLiteral("/shared/lib.php");
    QDir().mkpath(QFileInfo(Outside).absolutePath());
    {
        QFile F(Outside);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("<?php function shared() {}\n");
    }
    const QString Alias = Root + QStringLiteral("/one/alias.php");
    // Alias is a link to D placed in another folder, and it is listed as a file of its own.
    ASSERT_TRUE(QFile::link(D, Alias));
    // Every real file gets the same time, 1700000000 s plus 500 ns; the link itself is not
    // touched.
    for (const QString &P : {A, B, C, D, Outside})
        ASSERT_TRUE(SetTime(P, 1700000000, 500));

    TLibraryScannerThread S;
    std::mutex Lock;
    QStringList Parsed;
    // The hook runs on the scanner's parsing threads, once for each file about to be parsed, hence
    // the mutex around Parsed.
    S.BeforeParseHook = [&](const QString &File) {
        std::lock_guard<std::mutex> G(Lock);
        Parsed << File;
    };
    // Clears the record, runs one full scan with Outside requested, waits for it and returns the
    // parsed files sorted.
    const auto Scan = [&]() {
        {
            std::lock_guard<std::mutex> G(Lock);
            Parsed.clear();
        }
        EXPECT_TRUE(S.StartScanning(QStringLiteral("site"), QStringLiteral("*.*"), {Outside}, {Root}, {}, Root, false));
        WaitIdle(S);
        std::lock_guard<std::mutex> G(Lock);
        QStringList Sorted = Parsed;
        Sorted.sort();
        return Sorted;
    };
    const auto Rewrite = [&](const QString &Path, const QByteArray &Data) {
        QFile F(Path);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Data);
    };
    QStringList All{A, Alias, B, C, D, Outside};
    All.sort();
    // The first scan has no earlier state, so every file is parsed, including the link and the
    // requested outside file.
    ASSERT_EQ(Scan(), All);

    struct
    {
        const char *Name;
        std::function<void()> Change;
        QStringList Expected;
    } Cases[] = {
        {"nothing changed", [] {}, {}},
        {"the same size in the same second, a nanosecond later",
         [&] {
             // "var c" has the same length as "var b", and the time moves by one nanosecond only.
             // Only the nanosecond part of the file state shows the change.
             Rewrite(B, "var c = 1;\n");
             SetTime(B, 1700000000, 501);
         },
         {B}},
        {"a line appended", [&] { Rewrite(C, ".c { }\n.e { }\n"); }, {C}},
        {"the target of a link: the file and the link",
         [&] { Rewrite(D, "<?php function e() {}\n"); },
         {Alias, D}},
        {"a new file deep down",
         [&] { Write(QStringLiteral("one/two/three/four/f.inc"), "<?php function f() {}\n"); },
         {Root + QStringLiteral("/one/two/three/four/f.inc")}},
        {"a requested file outside the folders", [&] { SetTime(Outside, 1700000001, 0); }, {Outside}},
        {"a file gone", [&] { QFile::remove(A); }, {}},
    };
    // The cases run in order on the same database, and each compares against the state the
    // previous case left.
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Change();
        QStringList Expected = C.Expected;
        Expected.sort();
        EXPECT_EQ(Scan(), Expected);
    }
    // (the link's copy of "e" is a duplicate of the job)
    EXPECT_EQ(PhpNames(), (QStringList{QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("shared")}));
    // The last scan's listing is the cached one (the requested file is no
    // part of it): a file made after the scan is not in it.
    const QString Late = Write(QStringLiteral("late.php"), "<?php\n");
    // Late.php exists on disk, yet the listing returned is the one cached by the last scan. It
    // holds neither Outside nor the removed a.php.
    const QStringList Cached = S.GetFilesList(QStringLiteral("site"), QStringLiteral("*.*"), {Root}, {}, Root);
    EXPECT_EQ(Cached, (QStringList{Alias, B, C, D, Root + QStringLiteral("/one/two/three/four/f.inc")}));
    // A second call gives the same cached listing.
    EXPECT_EQ(S.GetFilesList(QStringLiteral("site"), QStringLiteral("*.*"), {Root}, {}, Root), Cached);
    QFile::remove(Late);

    QList<qint64> Changed;
    QStringList ToParse;
    // Compared with the database, the cached files plus the requested one show nothing changed and
    // nothing to parse. The last scan therefore stored every file state it saw.
    ASSERT_TRUE(CompareIndexedFiles(QStringLiteral("site"), QStringList(Cached) << Outside, Changed, ToParse));
    EXPECT_TRUE(Changed.isEmpty());
    EXPECT_TRUE(ToParse.isEmpty());
}

// The project listing is made in parts (a folder's own files, its
// sub-folders' files, the deeper trees) on several threads: at every depth it
// must hold what one walk of the whole tree holds, links to folders unwalked,
// links to files taken, filters applied.
TEST_F(CodeIndexScanner, TheProjectListingHoldsWhatOneWalkOfTheTreeHolds)
{
    // notes.txt and .keep are of no known type and stay out of the listing, and "empty/none" holds
    // no indexed file.
    for (const char *Name : {"a.php", "one/b.js", "one/notes.txt", "one/two/c.css", "one/two/three/d.php",
                             "one/two/three/four/e.inc", "one/two/three/four/five/f.mjs", "other/x/y.jsx",
                             "other/x/skip.php", "docs/g.css", "deep/er/est/h.php", "empty/none/.keep"})
        Write(QString::fromLatin1(Name), "x");
    // Links to folders at each depth (never walked, so no loop), links to files.
    QFile::link(Root, Root + QStringLiteral("/up"));
    // At deeper levels, "one/up" and "three/loop" point at Root and "two/back" at one of its own
    // ancestors. The walk must enter none of them.
    QFile::link(Root, Root + QStringLiteral("/one/up"));
    QFile::link(Root + QStringLiteral("/one"), Root + QStringLiteral("/one/two/back"));
    QFile::link(Root, Root + QStringLiteral("/one/two/three/loop"));
    // Links to files are taken as files, so alias.php and alias.js appear in the listing.
    QFile::link(Root + QStringLiteral("/a.php"), Root + QStringLiteral("/one/alias.php"));
    QFile::link(Root + QStringLiteral("/one/b.js"), Root + QStringLiteral("/one/two/three/four/alias.js"));

    struct
    {
        const char *Name;
        QStringList Folders;
        QStringList Filters;
    } Cases[] = {
        {"root", {Root}, {}},
        {"root with a slash", {Root + QStringLiteral("/")}, {}},
        {"two folders and filters",
         {Root + QStringLiteral("/one/two"), Root + QStringLiteral("/other")},
         {QStringLiteral("other/x/skip.php"), QStringLiteral("one/two/three/four/*.*")}},
        {"a folder of the tree and the tree", {Root + QStringLiteral("/deep"), Root}, {QStringLiteral("docs/*.*")}},
        {"a missing folder", {Root + QStringLiteral("/missing")}, {}},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        QStringList Expected;
        // The expected listing comes from a single ListFiles walk per folder. It is trimmed the
        // same way the filters and known extensions trim the scanner's listing.
        for (QString Folder : C.Folders) {
            // Trailing slashes are cut, keeping a lone "/", so "root with a slash" walks the same
            // folder as "root".
            while (Folder.size() > 1 && Folder.endsWith(QLatin1Char('/')))
                Folder.chop(1);
            QStringList Walk;
            int Excluded = 0;
            ListFiles(Folder, QStringLiteral("*.*"), true, TListProgress(), QDateTime(), true, Excluded, false, Walk,
                      nullptr);
            RemoveFilteredPaths(Walk, C.Filters, Root);
            for (const QString &File : Walk)
                if (QRegularExpression(QStringLiteral("\\.(php|inc|css|js|jsx|mjs)$")).match(File).hasMatch())
                    Expected << File;
        }
        Expected.sort(Qt::CaseSensitive);
        // In the fourth case "deep" lies inside Root, so its files would come twice. Sorting and
        // then removing duplicates leaves one entry each, in case-sensitive order.
        Expected.removeDuplicates();

        TLibraryScannerThread S;
        const QStringList Listing =
            S.GetFilesList(QStringLiteral("site"), QStringLiteral("*.*"), C.Folders, C.Filters, Root);
        EXPECT_EQ(Listing, Expected);
        // The listing also sets the project's file count to its length, so a missing folder gives
        // 0.
        EXPECT_EQ(S.FScannedFilesCount.load(), int(Expected.size()));
    }
    // The walk itself, by hand, for the whole tree.
    TLibraryScannerThread S;
    QStringList Relative;
    for (const QString &File : S.GetFilesList(QStringLiteral("site"), QStringLiteral("*.*"), {Root}, {}, Root))
        Relative << File.mid(Root.size() + 1);
    // These are the relative paths of the full listing. No path passes through up, back or loop,
    // while alias.php and alias.js are present.
    EXPECT_EQ(Relative, (QStringList{QStringLiteral("a.php"), QStringLiteral("deep/er/est/h.php"),
                                     QStringLiteral("docs/g.css"), QStringLiteral("one/alias.php"),
                                     QStringLiteral("one/b.js"), QStringLiteral("one/two/c.css"),
                                     QStringLiteral("one/two/three/d.php"), QStringLiteral("one/two/three/four/alias.js"),
                                     QStringLiteral("one/two/three/four/e.inc"),
                                     QStringLiteral("one/two/three/four/five/f.mjs"), QStringLiteral("other/x/skip.php"),
                                     QStringLiteral("other/x/y.jsx")}));
}

TEST_F(CodeIndexScanner, ASavedFileIsIndexedAloneWithTheLogLines)
{
    const QString A = Write(QStringLiteral("a.php"), "<?php function one() {}\n");
    const QString Other = Write(QStringLiteral("other.php"), "<?php function two() {}\n");
    TLibraryScannerThread S;
    // A full scan first stores "one" and "two" and sets the file count to 2.
    ASSERT_TRUE(Full(S));
    WaitIdle(S);
    EXPECT_EQ(PhpNames(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));

    S.SetLogFileName(LogFile());
    Write(QStringLiteral("a.php"), "<?php function uno() {}\n");
    // Queues a.php alone after its contents change. Only that file is parsed, so "one" becomes
    // "uno" while other.php's "two" is left as it was.
    S.AddQueueItem(QStringLiteral("site"), A, QStringLiteral("*.*"), {}, Root);
    WaitIdle(S);
    EXPECT_EQ(PhpNames(), (QStringList{QStringLiteral("two"), QStringLiteral("uno")}));
    EXPECT_EQ(LogLines(QStringLiteral("Started: ")), QStringList{A});
    EXPECT_EQ(LogLines(QStringLiteral("Finished: ")), QStringList{A});
    // One saved-file job writes the project database once, logged as one "Saving project" line and
    // one "Finished saving project" line.
    EXPECT_EQ(LogLines(QStringLiteral("Saving project: ")), QStringList{QStringLiteral("site")});
    EXPECT_EQ(LogLines(QStringLiteral("Finished saving project: ")), QStringList{QStringLiteral("site")});
    // one-file jobs leave the project's file count alone
    EXPECT_EQ(S.FScannedFilesCount.load(), 2);

    // A queued file of another kind gets a files row and no items.
    const QString Txt = Write(QStringLiteral("readme.txt"), "function no() {}");
    // readme.txt is of no known type, yet once queued it is stored with a file row. The comparison
    // below therefore finds nothing to parse for it, and no PHP name is added.
    S.AddQueueItem(QStringLiteral("site"), Txt, QStringLiteral("*.*"), {}, Root);
    WaitIdle(S);
    QList<qint64> Changed;
    QStringList ToParse;
    ASSERT_TRUE(CompareIndexedFiles(QStringLiteral("site"), {A, Other, Txt}, Changed, ToParse));
    EXPECT_TRUE(ToParse.isEmpty());
    EXPECT_EQ(PhpNames(), (QStringList{QStringLiteral("two"), QStringLiteral("uno")}));
}

TEST_F(CodeIndexScanner, AFullScanRequestedAsAJobEndsIsNotLost)
{
    const QString A = Write(QStringLiteral("a.php"), "<?php function one() {}\n");
    TLibraryScannerThread S;
    std::promise<void> Reached;
    std::promise<void> Release;
    std::shared_future<void> ReleaseF = Release.get_future().share();
    std::atomic_int Calls{0};
    // Only the first job's hook blocks. It signals that the job ended, then waits for the release,
    // which holds the scanner between that job's end and its look at the queue.
    S.AfterJobHook = [&] {
        if (Calls++ == 0) {
            Reached.set_value();
            ReleaseF.wait();
        }
    };
    S.AddQueueItem(QStringLiteral("site"), A, QStringLiteral("*.*"), {}, Root);
    Reached.get_future().wait();
    // Between the first job's end and its queue check: a full scan and two
    // queued files (one of them twice, one for a second project).
    const QString B = Write(QStringLiteral("b.php"), "<?php function two() {}\n");
    // The first request is taken; a second one, made while a full scan already waits, is refused.
    EXPECT_TRUE(Full(S));
    EXPECT_FALSE(Full(S)); // one full scan waits already
    S.AddQueueItem(QStringLiteral("site"), B, QStringLiteral("*.*"), {}, Root);
    // The same file queued twice for the same project counts once. The same file for "other" is a
    // separate item, giving 2.
    S.AddQueueItem(QStringLiteral("site"), B, QStringLiteral("*.*"), {}, Root);
    S.AddQueueItem(QStringLiteral("other"), B, QStringLiteral("*.*"), {}, Root);
    EXPECT_EQ(S.QueueLength(), 2);
    Release.set_value();
    WaitIdle(S);
    EXPECT_EQ(PhpNames(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    // The count comes from the full scan's listing of a.php and b.php; the one-file jobs leave it
    // alone.
    EXPECT_EQ(S.FScannedFilesCount.load(), 2);
    // Four jobs ran: a.php, the full scan, b.php for "site" and b.php for "other".
    EXPECT_EQ(Calls.load(), 4);
}

TEST_F(CodeIndexScanner, AbortStopsTheJobAndHoldsTheQueueUntilTheNextScan)
{
    for (int i = 0; i < 4; ++i)
        Write(QStringLiteral("f%1.php").arg(i), "<?php class C" + QByteArray::number(i) + " { function m() {} }\n");
    TLibraryScannerThread S;
    S.AbortScanningAndWait(5000); // idle: returns at once
    S.ResetRefreshFlags(true, true, true);
    std::promise<void> Reached;
    std::promise<void> Release;
    std::shared_future<void> ReleaseF = Release.get_future().share();
    std::atomic_int Calls{0};
    // The hook blocks on the second file to be parsed, so the abort arrives mid-job.
    S.BeforeParseHook = [&](const QString &) {
        if (Calls++ == 1) {
            Reached.set_value();
            ReleaseF.wait();
        }
    };
    ASSERT_TRUE(Full(S));
    Reached.get_future().wait();
    // The release comes 200 ms later from another thread while AbortScanningAndWait is waiting.
    // The abort must therefore wait for the blocked parse to return within its 5 s limit.
    std::thread Releaser([&] {
        QThread::msleep(200);
        Release.set_value();
    });
    S.AbortScanningAndWait(5000);
    Releaser.join();
    EXPECT_TRUE(PhpNames().isEmpty()); // nothing of the aborted job was stored
    // The PHP refresh flag reads false after the aborted job and true after the full scan below.
    EXPECT_FALSE(S.SafeIsbRefreshPhpItemsFromFiles());
    const QString A = Root + QStringLiteral("/f0.php");
    S.AddQueueItem(QStringLiteral("site"), A, QStringLiteral("*.*"), {}, Root);
    QThread::msleep(50);
    // After an abort the queued file is not run on its own; it stays in the queue.
    EXPECT_EQ(S.QueueLength(), 1); // held, not spun on
    // The next full scan also empties the queue. Its 8 names are the classes C0 to C3 and one "m"
    // from each.
    ASSERT_TRUE(Full(S));
    WaitIdle(S);
    EXPECT_EQ(S.QueueLength(), 0);
    EXPECT_TRUE(S.SafeIsbRefreshPhpItemsFromFiles());
    EXPECT_EQ(PhpNames().size(), 8);
}

TEST_F(CodeIndexScanner, AScanOfManyFilesParsedOnSeveralThreadsStoresEveryFileOrNothing)
{
    QStringList Expected;
    for (int i = 0; i < 40; ++i) {
        // 40 files spread over the folders d0, d1 and d2, each defining one class, K0 to K39.
        Write(QStringLiteral("d%1/f%2.php").arg(i % 3).arg(i), "<?php class K" + QByteArray::number(i) + " {}\n");
        Expected << QStringLiteral("K%1").arg(i);
    }
    Expected.sort();
    TLibraryScannerThread S;
    std::promise<void> Reached;
    std::promise<void> Release;
    std::shared_future<void> ReleaseF = Release.get_future().share();
    std::atomic_int Calls{0};
    // Blocking on the sixth parse holds one parsing thread mid-job while the abort is requested.
    S.BeforeParseHook = [&](const QString &) {
        if (Calls++ == 5) {
            Reached.set_value();
            ReleaseF.wait();
        }
    };
    ASSERT_TRUE(Full(S));
    Reached.get_future().wait();
    std::thread Releaser([&] {
        QThread::msleep(100);
        Release.set_value();
    });
    S.AbortScanningAndWait(5000); // the other parsing threads stop too
    Releaser.join();
    // The abort leaves no class from the files parsed before it.
    EXPECT_TRUE(PhpNames().isEmpty());
    ASSERT_TRUE(Full(S));
    WaitIdle(S);
    EXPECT_EQ(PhpNames(), Expected);
    // the file rows follow the sorted listing, whichever thread parsed a file
    TSqlDatabase Db;
    // Reads the files table directly from the project database, opened read only.
    Db.Open(GetProjectDatabaseFile(QStringLiteral("site")), TSqlDatabase::omReadOnly);
    TSqlStatement Q(Db.Handle(), QStringLiteral("SELECT filename FROM files ORDER BY id"));
    QStringList Rows;
    while (Q.Step())
        Rows << Q.ColumnText(0);
    QStringList Sorted = Rows;
    Sorted.sort(Qt::CaseSensitive);
    EXPECT_EQ(Rows.size(), 40);
    // Rows read by id come out in case-sensitive sorted order, so rows are written in listing
    // order whichever thread parsed each file.
    EXPECT_EQ(Rows, Sorted);
}

TEST_F(CodeIndexScanner, PreCacheListsTheProjectAheadAndStopsInItsPause)
{
    Write(QStringLiteral("a.php"), "<?php\n");
    Write(QStringLiteral("js/b.js"), "var x;\n");
    Write(QStringLiteral("readme.txt"), "text\n");
    TLibraryScannerThread S;
    {
        // ended during its pause: lists nothing
        TPreCacheFilesThread T(S, QStringLiteral("site"), {Root}, QStringLiteral("*.*"), {}, Root);
        T.Start();
        // Terminate right after Start ends the thread before it lists anything, so the file count
        // stays 0.
        T.Terminate();
        T.WaitFor();
        EXPECT_TRUE(T.Finished());
        EXPECT_EQ(S.FScannedFilesCount.load(), 0);
    }
    TPreCacheFilesThread T(S, QStringLiteral("site"), {Root}, QStringLiteral("*.*"), {}, Root);
    T.Start();
    T.WaitFor();
    // a.php and js/b.js are counted, while readme.txt is of no known type.
    EXPECT_EQ(S.FScannedFilesCount.load(), 2); // the project's size is known
    // the listing is cached for the project and masks: a file made now is
    // not seen until the cache is dropped
    Write(QStringLiteral("c.css"), ".a {}\n");
    const QStringList Cached = S.GetFilesList(QStringLiteral("site"), QStringLiteral("*.*"), {Root}, {}, Root);
    EXPECT_EQ(Cached, (QStringList{Root + QStringLiteral("/a.php"), Root + QStringLiteral("/js/b.js")}));
    // A different mask lists the files afresh and finds c.css too, so the cache is kept per
    // project and mask.
    EXPECT_EQ(S.GetFilesList(QStringLiteral("site"), QStringLiteral("*.php;*.css;*.js"), {Root}, {}, Root).size(), 3);
}

TEST(CodeIndexScannerDuplicates, CssItemsAreFilteredByKeyWithoutCase)
{
    TCSSItems Items;
    // Appends one CSS item of the given type, context and name.
    auto Add = [&](TCSSItemType T, const char *Ctx, const char *Name) {
        TCSSItem I;
        I.ItemType = T;
        I.ContextElement = QString::fromLatin1(Ctx);
        I.Name = QString::fromLatin1(Name);
        Items << I;
    };
    Add(TCSSItemType::citCSSClass, "div", "Btn");
    // The key is type, context and name, compared without case. "div"/"Btn" and "DIV"/"btn"
    // therefore match, and the first one, "Btn", is kept.
    Add(TCSSItemType::citCSSClass, "DIV", "btn");  // same key
    Add(TCSSItemType::citCSSId, "div", "btn");     // an id: kept
    Add(TCSSItemType::citCSSClass, "", "btn");     // no context: kept
    Add(TCSSItemType::citCssVar, "", "--Gap");
    Add(TCSSItemType::citCssVar, "", "--gap");     // same key
    for (int i = 0; i < 60000; ++i)
        Add(TCSSItemType::citCSSClass, "", QByteArray("c" + QByteArray::number(i)).constData());
    Add(TCSSItemType::citCSSClass, "", "c5"); // beyond 60000 and still a duplicate
    RemoveDuplicateCSSItems(Items);
    // Four of the first six items are kept, since the second class and the second variable drop.
    // The 60000 distinct "c" names are added to those, and the late "c5" drops.
    ASSERT_EQ(Items.size(), 4 + 60000);
    EXPECT_EQ(Items[0].Name, QStringLiteral("Btn"));
    // The first item of each key is kept, so index 3 holds "--Gap", not the later "--gap".
    EXPECT_EQ(Items[3].Name, QStringLiteral("--Gap"));
}
