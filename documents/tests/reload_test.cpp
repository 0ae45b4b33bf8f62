// Outside changes: the file identity, the check of an activated window and
// the minimal reload that one Undo reverts.
#include "docfixture.h"
#include "doctext.h"
#include "fileage.h"
#include "reload.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

class Reload : public TDocumentsTest
{
protected:
    static QByteArray Numbered(int Count, int Changed = -1)
    {
        QByteArray r;
        for (int i = 1; i <= Count; ++i)
            r += (i == Changed ? QByteArray("changed line ") : QByteArray("line ")) + QByteArray::number(i) + "\n";
        return r;
    }
};

// Sets the file's modification time to Seconds + Nanoseconds.
void SetMTime(const QString &File, time_t Seconds, long Nanoseconds)
{
    // Access and modification times are both set. Flag 0 makes utimensat follow links, and
    // AT_FDCWD resolves relative paths against the working directory.
    struct timespec times[2];
    times[0].tv_sec = Seconds;
    times[0].tv_nsec = Nanoseconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(File).constData(), times, 0), 0);
}

} // namespace

// The age records size, inode and nanosecond modification time, and a change in any one of them
// counts. The check answers false for an empty age, a missing file, an FTP name and an untitled
// name. With OnChanged 2 the third argument decides: false reports no change, true reports it.
TEST_F(Reload, TheAgeSeesSizeInodeAndNanosecondChanges)
{
    const QString file = Path(QStringLiteral("a.txt"));
    WriteBytes(file, "abc\n");
    SetMTime(file, 1700000000, 100);
    const TFileAge age = GetFileAge(file);
    EXPECT_FALSE(age.IsEmpty());
    TFileAge queried;
    ASSERT_TRUE(QueryFileAge(file, queried));
    EXPECT_EQ(queried, age);
    OnChanged = 0;
    EXPECT_FALSE(FileChangedOutside(file, age, false));
    // Touched within the same second.
    SetMTime(file, 1700000000, 200);
    EXPECT_TRUE(FileChangedOutside(file, age, false));
    // Rewritten with the same time (another inode after a safe save).
    const TFileAge touched = GetFileAge(file);
    const QString other = Path(QStringLiteral("b.txt"));
    WriteBytes(other, "abc\n");
    SetMTime(other, 1700000000, 200);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(other, file));
    EXPECT_TRUE(FileChangedOutside(file, touched, false));
    // The rules around the comparison.
    const TFileAge now = GetFileAge(file);
    TFileAge old = now;
    old.Size += 1;
    EXPECT_TRUE(FileChangedOutside(file, old, false));
    EXPECT_FALSE(FileChangedOutside(file, TFileAge(), true));            // not checked
    EXPECT_FALSE(FileChangedOutside(Path(QStringLiteral("gone")), old, true)); // vanished
    EXPECT_FALSE(FileChangedOutside(QStringLiteral("FTP::site|/a.txt"), old, true));
    EXPECT_FALSE(FileChangedOutside(QStringLiteral("*.htm"), old, true));
    OnChanged = 2;
    EXPECT_FALSE(FileChangedOutside(file, old, false));
    EXPECT_TRUE(FileChangedOutside(file, old, true));
}

TEST_F(Reload, LineFiveHundredOfAThousandIsOneUndoStep)
{
    const QString file = Path(QStringLiteral("doc.txt"));
    WriteBytes(file, Numbered(1000));
    TFakeWindow w;
    ASSERT_TRUE(Open(w, file));
    TCustomEasyEditSource &src = w.Source();
    src.JumpTo(4, 700);
    w.View.Caret = QPoint(4, 700);
    w.View.FirstLine = 650;
    w.View.FirstColumn = 2;
    WriteBytes(file, Numbered(1000, 500));
    SetMTime(file, 1700000100, 0);
    TPromptRecorder prompts;
    prompts.Install();
    // The document is unmodified, so the reload happens without any prompt.
    EXPECT_EQ(CheckDocumentChangedOutside(w), TOutsideChangeAction::Reloaded);
    EXPECT_TRUE(prompts.Asked.empty());
    EXPECT_EQ(src.Strings().GetStr(499), QStringLiteral("changed line 500"));
    // The text ends with a break, so the editor holds 1000 lines plus an empty one after the last
    // break.
    EXPECT_EQ(src.Strings().Count(), 1001);
    EXPECT_FALSE(src.Modified());
    EXPECT_EQ(w.Age, GetFileAge(file));
    // Caret and scroll kept.
    EXPECT_EQ(src.CurrentPosition(), QPoint(4, 700));
    EXPECT_EQ(w.View.Caret, QPoint(4, 700));
    EXPECT_EQ(w.View.FirstLine, 650);
    EXPECT_EQ(w.View.FirstColumn, 2);
    // One undo step brings the old line back, and only it.
    ASSERT_TRUE(src.UndoAvailable());
    src.Undo();
    EXPECT_EQ(DocumentText(src.Strings()), QString::fromLatin1(Numbered(1000)));
}

// Equal lines at the start and end are kept, and only the middle is replaced, as one undo step.
// The call returns true when it changes something and false when the new text equals the old.
TEST_F(Reload, MinimalReplacementKeepsEqualHeadAndTail)
{
    struct TCase
    {
        const char *Old;
        const char *New;
    };
    const TCase cases[] = {
        {"a\nb\nc\n", "a\nb\nc\nd\ne\n"},  // appended at the end
        {"a\nb\nc\n", "x\na\nb\nc\n"},     // inserted at the start
        {"a\nb\nc\n", "a\nc\n"},           // a line removed
        {"a\nb\nc\n", "a\nb\n"},           // the tail removed
        {"a\nb\nc", "q"},                  // all different
        {"a\r\nb\r\nc\r\n", "a\r\nb\nc\r\n"}, // only a break differs
        {"", "a\n"},
        {"a\n", ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Old) + " -> " + c.New);
        TEasyEditSource src;
        SetDocumentText(src.Strings(), QString::fromLatin1(c.Old), TEasyLineBreak::lbLF);
        EXPECT_TRUE(ReplaceEditorTextMinimally(src, QString::fromLatin1(c.New)));
        EXPECT_EQ(DocumentText(src.Strings()), QString::fromLatin1(c.New));
        src.Undo();
        // Carriage returns are stripped before comparing, so only line contents are checked, not
        // the kind of break.
        EXPECT_EQ(DocumentText(src.Strings()).remove(u'\r'), QString::fromLatin1(c.Old).remove(u'\r'));
        EXPECT_FALSE(ReplaceEditorTextMinimally(src, DocumentText(src.Strings())));
    }
}

TEST_F(Reload, ModifiedDocumentsAskOnceAndTouchedFilesOnlyRedate)
{
    OnChanged = 0;
    const QString file = Path(QStringLiteral("m.txt"));
    WriteBytes(file, Numbered(10));
    TFakeWindow w;
    ASSERT_TRUE(Open(w, file));
    auto view = w.Split();
    TPromptRecorder prompts;
    prompts.Install();
    // A touch without a content change: only the age is taken over.
    SetMTime(file, 1700000200, 5);
    // Only the time changed, so the new age is accepted in both the window and the split view, and
    // no question is asked.
    EXPECT_EQ(CheckDocumentChangedOutside(w), TOutsideChangeAction::AcceptedAge);
    EXPECT_EQ(w.Age, GetFileAge(file));
    EXPECT_EQ(view->Age, w.Age);
    EXPECT_TRUE(prompts.Asked.empty());
    // Modified document, file changed: asked; No keeps the text and stops
    // further checks.
    w.Source().JumpTo(0, 0);
    w.Source().InsertString(QStringLiteral("mine "));
    WriteBytes(file, Numbered(10, 3));
    SetMTime(file, 1700000300, 0);
    prompts.Answers = {dpbNo};
    EXPECT_EQ(CheckDocumentChangedOutside(w), TOutsideChangeAction::Declined);
    ASSERT_EQ(prompts.Asked.size(), 1u);
    EXPECT_EQ(prompts.Asked[0].Text, QStringLiteral("Another application has updated file\r\n%1\r\n"
                                                    "Load it and discard your unsaved changes?")
                                         .arg(file));
    EXPECT_EQ(w.Source().Strings().GetStr(0), QStringLiteral("mine line 1"));
    EXPECT_TRUE(w.Age.IsEmpty());
    EXPECT_TRUE(view->Age.IsEmpty());
    EXPECT_EQ(CheckDocumentChangedOutside(w), TOutsideChangeAction::None);
    EXPECT_EQ(prompts.Asked.size(), 1u);
    // With OnChanged 1 a modified document reloads without a question.
    OnChanged = 1;
    // The refused reload left the age empty, which stops further checks. Reading it back from the
    // file lets the next check compare again.
    w.Age = GetFileAge(file);
    WriteBytes(file, Numbered(10, 4));
    SetMTime(file, 1700000400, 0);
    EXPECT_EQ(CheckDocumentChangedOutside(w), TOutsideChangeAction::Reloaded);
    EXPECT_EQ(prompts.Asked.size(), 1u);
    EXPECT_EQ(w.Source().Strings().GetStr(3), QStringLiteral("changed line 4"));
    EXPECT_FALSE(w.Source().Modified());
    // With OnChanged 2 an unmodified document is still reloaded.
    OnChanged = 2;
    WriteBytes(file, Numbered(10, 5));
    SetMTime(file, 1700000500, 0);
    EXPECT_EQ(CheckDocumentChangedOutside(w), TOutsideChangeAction::Reloaded);
    EXPECT_EQ(w.Source().Strings().GetStr(4), QStringLiteral("changed line 5"));
    // ... and a modified one is not checked.
    w.Source().JumpTo(0, 0);
    w.Source().InsertString(QStringLiteral("x"));
    WriteBytes(file, Numbered(10, 6));
    SetMTime(file, 1700000600, 0);
    EXPECT_EQ(CheckDocumentChangedOutside(w), TOutsideChangeAction::None);
}

TEST_F(Reload, AReloadOfAHugeLineTurnsWrapOff)
{
    WordWrap = true;
    const QString file = Path(QStringLiteral("h.txt"));
    WriteBytes(file, "small\n");
    TFakeWindow w;
    ASSERT_TRUE(Open(w, file));
    // With WordWrap on, a single line of 1,000,001 characters turns wrapping off for the window.
    // The status shows HugeLineWordWrapMessage with kind 1.
    ReloadDocumentText(w, QString(1000001, u'y'), false, true, false);
    EXPECT_TRUE(w.HugeWrapOff);
    EXPECT_EQ(LastStatusText, HugeLineWordWrapMessage());
    EXPECT_EQ(LastStatusKind, 1);
    EXPECT_EQ(w.Shows, 1);
    // A whole-text reload: modified when asked, undo history dropped.
    ReloadDocumentText(w, QStringLiteral("other\ntext"), true, false, true);
    EXPECT_EQ(DocumentText(w.Source().Strings()), QStringLiteral("other\ntext"));
    EXPECT_TRUE(w.Source().Modified());
    EXPECT_TRUE(w.Dirty);
    EXPECT_FALSE(w.Source().UndoAvailable());
    EXPECT_EQ(w.Shows, 1);
}

TEST_F(Reload, AGuessedEncodingOfTheNewFileReachesEveryView)
{
    const QString file = Path(QStringLiteral("e.txt"));
    WriteBytes(file, "plain\n");
    AnsiUtf8 = false; // the ASCII file opens as ANSI
    TFakeWindow w;
    ASSERT_TRUE(Open(w, file));
    auto view = w.Split();
    ASSERT_EQ(w.Encoding, TEncoding::ANSI());
    const TEncoding *shown = nullptr;
    ShowStatusEncodingHook = [&shown](const TEncoding *E) { shown = E; };
    // The size goes from 6 to 9 bytes, so the age differs without setting the time. The two bytes
    // C3 A9 then decode as é under UTF-8.
    WriteBytes(file, "plain \xc3\xa9\n");
    EXPECT_EQ(CheckDocumentChangedOutside(w), TOutsideChangeAction::Reloaded);
    EXPECT_EQ(w.Source().Strings().GetStr(0), QStringLiteral("plain \u00e9"));
    EXPECT_EQ(w.Encoding, NoBOMUtf8Encoding);
    EXPECT_EQ(view->Encoding, NoBOMUtf8Encoding);
    EXPECT_EQ(shown, NoBOMUtf8Encoding);
    // A mark is no guess: the document keeps its encoding.
    WriteBytes(file, QByteArray("\xff\xfe" "a\0\n\0", 6));
    EXPECT_EQ(CheckDocumentChangedOutside(w), TOutsideChangeAction::Reloaded);
    EXPECT_EQ(w.Source().Strings().GetStr(0), QStringLiteral("a"));
    EXPECT_EQ(w.Encoding, NoBOMUtf8Encoding);
}
