// Crash recovery, file lists and document memory with real document
// windows. The recovery and settings folders lie in a temporary folder.
#include "docwindowfixture.h"

#include "docloader.h"
#include "docrecovery.h"
#include "doctext.h"
#include "filelists.h"
#include "folding.h"
#include "memorystate.h"
#include "newdocuments.h"
#include "recovery.h"

#include "constants.h"
#include "datafile.h"
#include "easyedit.h"
#include "myunicode.h"
#include "uitexts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QProcess>

#include <sys/stat.h>
#include <utime.h>

namespace {

int Mode(const QString &Path)
{
    struct stat st {};
    if (lstat(QFile::encodeName(Path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

class RecoveryTest : public DocWindowTest
{
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        OldState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", Dir.filePath(QStringLiteral("state")).toUtf8());
        OldSettings = SettingsFolder;
        SettingsFolder = Dir.filePath(QStringLiteral("settings/"));
        QDir().mkpath(SettingsFolder);
        UntitledCounter = 0;
        CrashRecovery = true;
        OldDefaultEncoding = DefaultEncoding;
        DefaultEncoding = 1; // UTF-8 with BOM
        InstallDocumentRecovery();
        Root = RecoveryFolder();
    }
    void TearDown() override
    {
        DocWindowTest::TearDown();
        RecoveryWriter().WaitIdle();
        QCoreApplication::processEvents();
        qputenv("XDG_STATE_HOME", OldState);
        SettingsFolder = OldSettings;
        CrashRecovery = true;
        DefaultEncoding = OldDefaultEncoding;
        RememberBookmarks = RememberCursorPos = true;
        CodeCollapse2 = false;
    }
    // One recovery tick with its writes done and reported.
    static void Tick()
    {
        AutoSaveRecoveryData();
        RecoveryWriter().WaitIdle();
        QCoreApplication::processEvents();
    }
    static TChildForm *NewUntitled(const QString &Text)
    {
        TChildForm *w = NewDocumentWithText(QStringLiteral("*.htm"), QString(), false);
        Type(w, Text);
        return w;
    }
    // Closes every window without saving (as a crash leaves the copies).
    void CloseAllUnsaved()
    {
        for (TChildForm *w : DocumentManager().Children()) {
            w->EditSource()->SetModified(false);
            w->CloseWindow();
        }
        Flush();
    }
    QString Root;
    int OldDefaultEncoding = 0;
    QByteArray OldState;
    QString OldSettings;
};

} // namespace

TEST_F(RecoveryTest, TwoUntitledDocumentsGiveTheirCopiesAndListLines)
{
    TChildForm *a = NewUntitled(QStringLiteral("one"));
    TChildForm *b = NewUntitled(QStringLiteral("two"));
    EXPECT_EQ(a->Caption(), QStringLiteral("Untitled1.htm"));
    EXPECT_TRUE(a->FlagIsDirty);
    Tick();
    EXPECT_FALSE(a->FlagIsDirty);
    EXPECT_FALSE(b->FlagIsDirty);
    EXPECT_EQ(Read(Root + QStringLiteral("@Untitled1.htm")), QByteArray("\xef\xbb\xbfone"));
    EXPECT_EQ(Read(Root + QStringLiteral("@Untitled2.htm")), QByteArray("\xef\xbb\xbftwo"));
    EXPECT_EQ(Read(Root + QStringLiteral("tabs.dat")), QByteArray("*.htm;Untitled1.htm\r\n*.htm;Untitled2.htm\r\n"));
    EXPECT_EQ(Mode(Root.chopped(1)), 0700);
    EXPECT_EQ(Mode(Root + QStringLiteral("@Untitled1.htm")), 0600);
    EXPECT_EQ(Mode(Root + QStringLiteral("tabs.dat")), 0600);
    // Nothing changed: the next tick rewrites nothing.
    QFile::remove(Root + QStringLiteral("@Untitled1.htm"));
    Tick();
    EXPECT_FALSE(QFile::exists(Root + QStringLiteral("@Untitled1.htm")));
    // A save of a titled document deletes its copy.
    TChildForm *t = Open(QStringLiteral("t.htm"), "abc");
    Type(t, QStringLiteral("x"));
    Tick();
    const QString copy = RecoveryCopyName(Root, t->FName, t->Caption());
    EXPECT_EQ(Read(copy), "xabc");
    EXPECT_TRUE(t->SaveFile(t->FName, 0, false));
    EXPECT_FALSE(QFile::exists(copy));
}

TEST_F(RecoveryTest, OffMakesNoFolderAndOffersNothing)
{
    CrashRecovery = false;
    NewUntitled(QStringLiteral("x"));
    Tick();
    EXPECT_FALSE(QFileInfo::exists(Root));
    ASSERT_TRUE(WriteRecoveryFile(Root, Root + QStringLiteral("tabs.dat"), "*.htm;Untitled9.htm\r\n"));
    EXPECT_FALSE(OfferCrashRecovery());
    EXPECT_TRUE(Asked.isEmpty());
}

TEST_F(RecoveryTest, ClosingTheLastDocumentRemovesTheLists)
{
    TChildForm *w = NewUntitled(QStringLiteral("x"));
    Tick();
    ASSERT_TRUE(QFile::exists(Root + QStringLiteral("tabs.dat")));
    ASSERT_TRUE(WriteRecoveryFile(Root, Root + QStringLiteral("layout.dat"), "<zonelist/>"));
    w->EditSource()->SetModified(false);
    ASSERT_TRUE(w->CloseWindow());
    Flush();
    Tick();
    EXPECT_FALSE(QFile::exists(Root + QStringLiteral("tabs.dat")));
    EXPECT_FALSE(QFile::exists(Root + QStringLiteral("layout.dat")));
}

TEST_F(RecoveryTest, AFailedCopyKeepsTheDocumentDirtyUntilItIsWritten)
{
    ASSERT_TRUE(QDir().mkpath(Root + QStringLiteral("@Untitled1.htm")));
    TChildForm *w = NewUntitled(QStringLiteral("keep"));
    Tick();
    EXPECT_TRUE(w->FlagIsDirty) << "the copy could not be written";
    Tick();
    EXPECT_TRUE(w->FlagIsDirty) << "the next tick tries again";
    ASSERT_TRUE(QDir(Root + QStringLiteral("@Untitled1.htm")).removeRecursively());
    Tick();
    EXPECT_FALSE(w->FlagIsDirty);
    EXPECT_EQ(Read(Root + QStringLiteral("@Untitled1.htm")), QByteArray("\xef\xbb\xbfkeep"));
}

// The copy of a large document is gathered a slice at a time between events
// after the tick has returned (the tick itself copies nothing of it); an
// edit before it is complete drops it and leaves the document dirty, and
// the next tick writes the text as it then stands.
TEST_F(RecoveryTest, ALargeDocumentsCopyIsGatheredBetweenEvents)
{
    const qint64 oldThreshold = RecoverySliceThreshold, oldSlice = RecoverySliceUnits;
    RecoverySliceThreshold = 1000;
    RecoverySliceUnits = 500;
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("line %1 of a large document").arg(i);
    TChildForm *w = NewDocumentWithText(QStringLiteral("*.htm"), lines.join(u'\n'), false);
    Type(w, QStringLiteral("x"));
    ASSERT_TRUE(w->EditSource()->Modified());
    const QString copy = Root + QStringLiteral("@Untitled1.htm");
    const auto pump = [] {
        for (int i = 0; i < 2000 && RecoveryWriter().Pending() > 0; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        // The writer's report of the last copy, queued to this thread.
        QCoreApplication::processEvents();
    };

    // A line added among the lines already gathered drops the copy.
    AutoSaveRecoveryData();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QTest::keyClick(w->Editor, Qt::Key_Return);
    pump();
    EXPECT_EQ(RecoveryWriter().Pending(), 0);
    EXPECT_FALSE(QFileInfo::exists(copy)) << "an incomplete copy is never written";
    EXPECT_TRUE(w->FlagIsDirty);

    // Nothing is written until the events run: the tick made no copy.
    AutoSaveRecoveryData();
    QThread::msleep(300);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_GE(RecoveryWriter().Pending(), 1) << "the copy waits for its slices";
    pump();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->FlagIsDirty);
    EXPECT_EQ(Read(copy), QByteArray("\xef\xbb\xbf") + DocumentText(w->EditSource()->Strings()).toUtf8());
    EXPECT_GT(Read(copy).size(), 400 * 20);

    RecoverySliceThreshold = oldThreshold;
    RecoverySliceUnits = oldSlice;
}

// Typing while the copy of a large document is gathered no longer throws
// it away at every key (without a pause the copy never ended): keys at the
// end go into it, a key in a line already gathered leaves it the text from
// before that key. A copy mixing the two, or after lines were added among
// the gathered ones, would be a text the document never held: it goes. One
// more copy follows either way.
TEST_F(RecoveryTest, TypingWhileALargeCopyIsGatheredLeavesItWholeAndLetsItEnd)
{
    const qint64 oldThreshold = RecoverySliceThreshold, oldSlice = RecoverySliceUnits;
    RecoverySliceThreshold = 1000;
    RecoverySliceUnits = 30; // a line a step
    // One turn of the event loop, the writer given a moment.
    const auto turn = [] {
        QCoreApplication::processEvents();
        QThread::usleep(300);
    };
    const auto settle = [&turn] {
        QDeadlineTimer deadline(20000);
        while (RecoveryWriter().Pending() > 0 && !deadline.hasExpired())
            turn();
        for (int i = 0; i < 5; ++i)
            turn();
    };
    struct TCase
    {
        const char *Name;
        const char *AtTheStart; // typed at the start after the fifth key at the end (null: nothing)
        int KeysAtTheEnd;       // at most, while the copy is under way
        int LeastKeys;          // at least, for the case to hold
        bool Written;           // the copy under way is written
    };
    const TCase cases[] = {
        {"keys at the end", nullptr, 20, 2, true},
        {"keys at the end, then one in a gathered line", "!", 5, 5, true},
        {"a key in a gathered line, then more at the end", "!", 20, 6, false},
        {"a line added among the gathered ones", "\n", 5, 5, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList lines;
        for (int i = 0; i < 400; ++i)
            lines << QStringLiteral("line %1 of a large document").arg(i);
        TChildForm *w = NewDocumentWithText(QStringLiteral("*.htm"), lines.join(u'\n'), false);
        QTest::keyClick(w->Editor, Qt::Key_End, Qt::ControlModifier);
        Type(w, QStringLiteral("x"));
        const QString before = DocumentText(w->EditSource()->Strings());
        const QString copy = DocumentRecoveryFileName(w->FName, w->Caption());
        AutoSaveRecoveryData();
        // A key at the end at every turn while the copy is under way.
        int keys = 0;
        QString beforeStart;
        QDeadlineTimer deadline(20000);
        for (int i = 0; RecoveryWriter().Pending() > 0 && !deadline.hasExpired(); ++i) {
            turn();
            if (keys < c.KeysAtTheEnd) {
                Type(w, QStringLiteral("y"));
                if (++keys == 5 && c.AtTheStart) {
                    beforeStart = DocumentText(w->EditSource()->Strings());
                    QTest::keyClick(w->Editor, Qt::Key_Home, Qt::ControlModifier);
                    if (QLatin1String(c.AtTheStart) == QLatin1String("\n"))
                        QTest::keyClick(w->Editor, Qt::Key_Return);
                    else
                        Type(w, QString::fromLatin1(c.AtTheStart));
                    QTest::keyClick(w->Editor, Qt::Key_End, Qt::ControlModifier);
                }
            }
        }
        settle();
        ASSERT_GE(keys, c.LeastKeys) << "the copy ended before the keys were typed";
        EXPECT_TRUE(w->FlagIsDirty) << "one more copy follows";
        if (!c.Written) {
            EXPECT_FALSE(QFileInfo::exists(copy)) << "a copy mixing two texts is never written";
        } else {
            const QByteArray bytes = Read(copy);
            ASSERT_TRUE(bytes.startsWith("\xef\xbb\xbf")) << "no copy written";
            const QString written = QString::fromUtf8(bytes.mid(3));
            if (c.AtTheStart) {
                EXPECT_TRUE(written == beforeStart) << "not the text from before the key at the start";
            } else {
                // The keys at the end typed until its last slice, whole.
                ASSERT_TRUE(written.startsWith(before));
                const QString added = written.mid(before.size());
                EXPECT_GT(added.size(), 0) << "no key typed meanwhile went in";
                EXPECT_EQ(added, QString(added.size(), u'y'));
            }
        }
        // The next tick writes the text as it stands.
        AutoSaveRecoveryData();
        settle();
        EXPECT_FALSE(w->FlagIsDirty);
        EXPECT_EQ(Read(copy), QByteArray("\xef\xbb\xbf") + DocumentText(w->EditSource()->Strings()).toUtf8());
    }
    RecoverySliceThreshold = oldThreshold;
    RecoverySliceUnits = oldSlice;
}

// A script of a few megabytes (far below the size of a huge file) is copied
// in slices too: the main thread never gathers more than a slice of its
// text at once, so a key typed during a tick waits for one slice, not for the
// whole text.
TEST_F(RecoveryTest, AScriptOfAFewMegabytesIsCopiedASliceAtATime)
{
    QStringList lines;
    for (int i = 0; i < 40000; ++i)
        lines << QStringLiteral("if (value%1 > 5) { value%1 = count(value%1) + 8; }").arg(i);
    TChildForm *w = NewDocumentWithText(QStringLiteral("*.js"), lines.join(u'\n'), false);
    Type(w, QStringLiteral("x"));
    ASSERT_TRUE(w->EditSource()->Modified());
    const qint64 units = w->EditSource()->Strings().TextUnits();
    ASSERT_GT(units, 2 * RecoverySliceUnits);
    AutoSaveRecoveryData();
    for (int i = 0; i < 4000 && (RecoveryWriter().Pending() > 0 || w->FlagIsDirty); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    const QString copy = Root + QStringLiteral("@Untitled1.js");
    EXPECT_TRUE(Read(copy).endsWith(DocumentText(w->EditSource()->Strings()).toUtf8())) << "the whole text";
    EXPECT_LE(RecoveryLargestGather(), RecoverySliceUnits + 100) << "of " << units << " characters";
}

TEST_F(RecoveryTest, YesRestoresEveryDocumentAndKeepsTheCopiesUntilRewritten)
{
    TChildForm *titled = Open(QStringLiteral("page.htm"), "<p>disk</p>");
    Open(QStringLiteral("plain.css"), "a{}");
    Type(titled, QStringLiteral("new"));
    NewUntitled(QStringLiteral("scratch"));
    Tick();
    const QString titledName = titled->FName;
    CloseAllUnsaved();

    Answers = {dpbYes};
    ASSERT_TRUE(OfferCrashRecovery());
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked[0], strLoadRecovery);
    QList<TChildForm *> docs = DocumentManager().Children();
    ASSERT_EQ(docs.size(), 3);
    EXPECT_EQ(docs[0]->FName, titledName);
    EXPECT_EQ(docs[0]->Caption(), QStringLiteral("page.htm")) << "the display name of the path";
    EXPECT_TRUE(docs[0]->EditSource()->Modified());
    EXPECT_EQ(DocumentText(docs[0]->EditSource()->Strings()), QStringLiteral("new<p>disk</p>"));
    EXPECT_FALSE(docs[1]->EditSource()->Modified()) << "an unmodified document reopens from disk";
    EXPECT_EQ(docs[1]->Caption(), docs[1]->FName);
    EXPECT_EQ(docs[2]->FName, QStringLiteral("*.htm"));
    EXPECT_EQ(docs[2]->Caption(), QStringLiteral("Untitled1.htm"));
    EXPECT_TRUE(docs[2]->EditSource()->Modified());
    EXPECT_EQ(DocumentText(docs[2]->EditSource()->Strings()), QStringLiteral("scratch"));
    // The copies stay until the tick has rewritten them.
    EXPECT_TRUE(QFile::exists(Root + QStringLiteral("@Untitled1.htm")));
    EXPECT_TRUE(QFile::exists(Root + QStringLiteral("tabs.dat")));
    // A new untitled document never takes a restored one's caption.
    TChildForm *fresh = NewUntitled(QStringLiteral("other"));
    EXPECT_EQ(fresh->Caption(), QStringLiteral("Untitled2.htm"));
    Tick();
    EXPECT_EQ(Read(Root + QStringLiteral("@Untitled1.htm")), QByteArray("\xef\xbb\xbfscratch"));
    EXPECT_EQ(Read(Root + QStringLiteral("@Untitled2.htm")), QByteArray("\xef\xbb\xbfother"));
    // Saving the restored titled document writes its file.
    EXPECT_TRUE(docs[0]->SaveFile(docs[0]->FName, 0, false));
    EXPECT_EQ(Read(titledName), "new<p>disk</p>");
}

TEST_F(RecoveryTest, NoEmptiesTheFolderAndTheNextStartOffersNothing)
{
    NewUntitled(QStringLiteral("x"));
    Tick();
    CloseAllUnsaved();
    Answers = {dpbNo};
    EXPECT_FALSE(OfferCrashRecovery());
    EXPECT_EQ(DocumentManager().FormCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(Root));
    EXPECT_FALSE(OfferCrashRecovery());
    EXPECT_EQ(Asked.size(), 1);
}

TEST_F(RecoveryTest, AnUnreadableCopyIsNamedAndKept)
{
    NewUntitled(QStringLiteral("a"));
    NewUntitled(QStringLiteral("b"));
    Tick();
    CloseAllUnsaved();
    // The first copy cannot be read (a folder took its place).
    ASSERT_TRUE(QFile::remove(Root + QStringLiteral("@Untitled1.htm")));
    ASSERT_TRUE(QDir().mkpath(Root + QStringLiteral("@Untitled1.htm")));
    Answers = {dpbYes, dpbOk};
    ASSERT_TRUE(OfferCrashRecovery());
    ASSERT_EQ(Asked.size(), 2);
    EXPECT_TRUE(Asked[1].contains(QStringLiteral("@Untitled1.htm")));
    ASSERT_EQ(DocumentManager().FormCount(), 1);
    EXPECT_TRUE(QFileInfo(Root + QStringLiteral("@Untitled1.htm")).isDir()) << "kept";
}

TEST_F(RecoveryTest, ARestoredDocumentKeepsItsFilesEncodingAndNoticesANewerFile)
{
    TChildForm *t = Open(QStringLiteral("ansi.htm"), "caf\xe9");
    ASSERT_EQ(EncodingToType(t->TextEncoding, 99), 0);
    t->Editor->Editor().KeyPress(QStringLiteral("\u0416"));
    Tick();
    const QString name = t->FName;
    const QString copy = RecoveryCopyName(Root, name, t->Caption());
    EXPECT_TRUE(Read(copy).startsWith("\xef\xbb\xbf")) << "a text the encoding cannot hold is copied in UTF-8";
    CloseAllUnsaved();
    // The file changes after the crash.
    Write(QStringLiteral("ansi.htm"), "changed \xe9");
    const time_t later = time(nullptr) + 60;
    struct utimbuf times {later, later};
    ASSERT_EQ(utime(QFile::encodeName(name).constData(), &times), 0);

    Answers = {dpbYes};
    ASSERT_TRUE(OfferCrashRecovery());
    TChildForm *r = FindDocumentByFileName(name);
    ASSERT_TRUE(r);
    EXPECT_EQ(DocumentText(r->EditSource()->Strings()), QStringLiteral("\u0416caf\u00e9"));
    EXPECT_EQ(EncodingToType(r->TextEncoding, 99), 0) << "restoring never re-encodes the file";
    // The save asks before overwriting the newer file; No keeps it.
    Answers = {dpbNo};
    EXPECT_FALSE(r->SaveFile(r->FName, 0, false));
    ASSERT_EQ(Asked.size(), 2);
    EXPECT_TRUE(Asked[1].startsWith(QStringLiteral("Another application has updated file")));
    EXPECT_EQ(Read(name), "changed \xe9");
}

TEST_F(RecoveryTest, FileListsSaveAndOpenInOrder)
{
    const QString a = Write(QStringLiteral("a.htm"), "a");
    const QString b = Write(QStringLiteral("b.htm"), "b");
    const QString c = Write(QStringLiteral("\u00e9t\u00e9 \u0416.css"), "c");
    ASSERT_TRUE(OpenFile(a, false));
    ASSERT_TRUE(OpenFile(b, false));
    ASSERT_TRUE(OpenFile(c, false));
    NewUntitled(QStringLiteral("u"));
    const QString list = Dir.filePath(QStringLiteral("lists/open.flist"));
    ASSERT_TRUE(SaveOpenFileList(list, false));
    EXPECT_EQ(Read(list), (a + QStringLiteral("\r\n") + b + QStringLiteral("\r\n") + c + QStringLiteral("\r\n")).toUtf8());
    CloseAllUnsaved();
    // Relative entries, a deleted second entry, no final break, CR breaks.
    QFile::remove(b);
    Write(QStringLiteral("lists/rel.flist"), "../a.htm\r../b.htm\r\n" + QFileInfo(c).fileName().prepend("../").toUtf8());
    EXPECT_EQ(OpenFileList(Dir.filePath(QStringLiteral("lists/rel.flist")), false), 2);
    ASSERT_EQ(DocumentManager().FormCount(), 2);
    EXPECT_EQ(DocumentManager().GetChild(0)->FName, a);
    EXPECT_EQ(DocumentManager().GetChild(1)->FName, c);
    EXPECT_EQ(OpenFileList(Dir.filePath(QStringLiteral("lists/missing.flist")), false), 0);
}

// ---------------------------------------------------------------------------
// Document memory

TEST_F(RecoveryTest, MemoryBringsBackCaretBookmarksAndFolds)
{
    QByteArray text;
    for (int i = 0; i < 40; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    TChildForm *w = Open(QStringLiteral("m.txt"), text);
    const QString name = w->FName;
    TEasyEdit &e = w->Editor->Editor();
    e.SetSelStart(64);
    w->EditSource()->SetBookMark(3, QPoint(0, 10));
    w->EditSource()->SetBookMark(5, QPoint(0, 30));
    CodeCollapse2 = true;
    EnableHiddenLines(*w->EditSource(), true, true);
    CreateSelectionFold(*w->EditSource(), 20, 25);
    w->EditSource()->Strings().SetCollapsed(20, true);
    ASSERT_TRUE(w->CloseWindow());
    Flush();
    TDocumentMemory m;
    ASSERT_TRUE(ReadDocumentMemory(DocumentMemoryFileName(), name, m));
    EXPECT_EQ(m.Cursor, 64);
    EXPECT_EQ(m.Bookmarks[3], 10);
    EXPECT_EQ(m.Folding.IncCollapse, QStringLiteral("20"));

    ASSERT_TRUE(OpenFile(name, false));
    w = FindDocumentByFileName(name);
    EXPECT_EQ(w->Editor->Editor().SelStart(), 64);
    QPoint p;
    EXPECT_TRUE(w->EditSource()->FindBookMark(3, p));
    EXPECT_EQ(p.y(), 10);
    EXPECT_TRUE(w->EditSource()->FindBookMark(5, p));
    EXPECT_TRUE(w->EditSource()->Strings().GetCollapsed(20)) << "collapsed folds come back";
    // Bookmark 3 removed: its key goes.
    w->EditSource()->ClearBookmark(3);
    ASSERT_TRUE(w->CloseWindow());
    Flush();
    ASSERT_TRUE(ReadDocumentMemory(DocumentMemoryFileName(), name, m));
    EXPECT_EQ(m.Bookmarks[3], -1);
    // The file shrinks outside: caret and bookmark past the end are ignored.
    Write(QStringLiteral("m.txt"), "short\r\nfile\r\n");
    CodeCollapse2 = false;
    ASSERT_TRUE(OpenFile(name, false));
    w = FindDocumentByFileName(name);
    EXPECT_EQ(w->Editor->Editor().SelStart(), 0);
    EXPECT_FALSE(w->EditSource()->FindBookMark(5, p));
    // With both fold settings off the fold keys are written empty.
    ASSERT_TRUE(w->CloseWindow());
    Flush();
    ASSERT_TRUE(ReadDocumentMemory(DocumentMemoryFileName(), name, m));
    EXPECT_TRUE(m.HasFolding);
    EXPECT_TRUE(m.Folding.IsEmpty());
}

TEST_F(RecoveryTest, UntitledDocumentsHaveNoMemory)
{
    TChildForm *w = NewUntitled(QStringLiteral("abc"));
    w->EditSource()->SetModified(false);
    ASSERT_TRUE(w->CloseWindow());
    Flush();
    EXPECT_FALSE(QFile::exists(DocumentMemoryFileName()));
}

TEST_F(RecoveryTest, TheTickSavesTheMemoryOfAMovedCaret)
{
    TChildForm *w = Open(QStringLiteral("c.txt"), "abc\r\ndef\r\n");
    w->Editor->Editor().SetSelStart(5);
    w->FlagIsDirty = true; // the caret moved
    Tick();
    TDocumentMemory m;
    ASSERT_TRUE(ReadDocumentMemory(DocumentMemoryFileName(), w->FName, m));
    EXPECT_EQ(m.Cursor, 5);
    EXPECT_FALSE(m.HasFolding) << "the tick leaves the folding keys out";
    EXPECT_FALSE(QFile::exists(RecoveryCopyName(Root, w->FName, w->Caption()))) << "no copy of an unmodified text";
}

// ---------------------------------------------------------------------------
// The whole road with a process that is killed.

#ifdef RECOVERY_CHILD
namespace {

struct ChildRun
{
    QString Out;
    int Code = -1;
};

QProcessEnvironment ChildEnv(const QString &Base)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), Base + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), Base + QStringLiteral("/state"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Base + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Base + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

ChildRun RunChild(const QString &Base, const QStringList &Args)
{
    QProcess p;
    p.setProcessEnvironment(ChildEnv(Base));
    p.start(QStringLiteral(RECOVERY_CHILD), Args);
    p.waitForFinished(60000);
    return {QString::fromUtf8(p.readAllStandardOutput()), p.exitCode()};
}

} // namespace

TEST(RecoveryAfterKill, YesRestoresBothDocumentsAndNoForgetsThem)
{
    QTemporaryDir base;
    const QString file = base.filePath(QStringLiteral("site/page.htm"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<p>caf\xe9</p>"); // windows-1252
    }
    QString untitledEncoding;
    auto crash = [&] {
        QProcess p;
        p.setProcessEnvironment(ChildEnv(base.path()));
        p.start(QStringLiteral(RECOVERY_CHILD), {QStringLiteral("type"), file, QStringLiteral("typed ")});
        ASSERT_TRUE(p.waitForStarted(10000));
        QString out;
        for (int i = 0; i < 300 && !out.contains(QStringLiteral("ready")); ++i) {
            p.waitForReadyRead(100);
            out += QString::fromUtf8(p.readAllStandardOutput());
        }
        ASSERT_TRUE(out.contains(QStringLiteral("ready"))) << out.toStdString();
        untitledEncoding = out.section(QStringLiteral("enc "), 1).section(u'\n', 0, 0);
        p.kill(); // SIGKILL
        p.waitForFinished(10000);
    };
    crash();
    const QString root = base.filePath(QStringLiteral("state/Harrowmere/Vellumo/ZURuvarori"));
    EXPECT_EQ(Mode(root), 0700);
    EXPECT_EQ(Mode(root + QStringLiteral("/tabs.dat")), 0600);
    EXPECT_EQ(Mode(root + QStringLiteral("/@Untitled1.htm")), 0600);
    EXPECT_EQ(Mode(RecoveryCopyName(root + u'/', file, QString())), 0600);

    ChildRun yes = RunChild(base.path(), {QStringLiteral("restore"), QStringLiteral("yes"), QStringLiteral("--save")});
    EXPECT_EQ(yes.Code, 0);
    const QStringList lines = yes.Out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 5) << yes.Out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("asked The application did not close properly.")));
    EXPECT_EQ(lines[1], QStringLiteral("offer 1"));
    EXPECT_EQ(lines[2], QStringLiteral("doc\t%1\tpage.htm\t1\t0\ttyped <p>caf\u00e9</p>").arg(file));
    EXPECT_EQ(lines[3], QStringLiteral("doc\t*.htm\tUntitled1.htm\t1\t%1\ttyped ").arg(untitledEncoding));
    EXPECT_EQ(lines[4], QStringLiteral("saved 1"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("typed <p>caf\xe9</p>")) << "written in its own encoding";
    f.close();

    // Another crash, then No: the folder is emptied and nothing is offered.
    crash();
    ChildRun no = RunChild(base.path(), {QStringLiteral("restore"), QStringLiteral("no")});
    EXPECT_TRUE(no.Out.contains(QStringLiteral("offer 0"))) << no.Out.toStdString();
    EXPECT_FALSE(no.Out.contains(QStringLiteral("doc\t")));
    EXPECT_FALSE(QFileInfo::exists(root));
    ChildRun again = RunChild(base.path(), {QStringLiteral("restore"), QStringLiteral("yes")});
    EXPECT_EQ(again.Out, QStringLiteral("offer 0\n"));
}
#endif
