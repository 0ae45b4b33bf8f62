// Saving: failures leave the old file and the document as they were, the
// file's mode and links survive, backups, encodings the text does not fit,
// the outside-change question, and Save As onto another open document.
#include "appfolders.h"
#include "docfixture.h"
#include "docsave.h"
#include "doctext.h"
#include "fileage.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs SaveFile, WriteDocumentFile and the backup helpers from outside. Each test opens a file in
// a TFakeWindow through OpenFile, edits it with Type and saves. It then checks the bytes on disk,
// the file's mode, the modified flag, the prompts the TPromptRecorder caught and its count of
// document_before_save and document_after_save events. Failed saves must leave both the old file
// and the modified document as they were, and must not raise document_after_save. Checks that need
// a file-size limit or another user's identity run in a forked child, which reports through its
// exit code for the parent to assert. Settings such as Backups, BackupDir, OnChanged and AnsiUtf8
// are assigned inside each test before the calls that read them.
class Save : public TDocumentsTest
{
protected:
    // A window on a file holding Text, opened as the program opens it.
    std::unique_ptr<TFakeWindow> OpenFile(const QString &Name, const QByteArray &Bytes)
    {
        const QString file = Path(Name);
        WriteBytes(file, Bytes);
        auto w = std::make_unique<TFakeWindow>();
        EXPECT_TRUE(Open(*w, file));
        return w;
    }
    // Always inserts at the start of the first line, so the expected bytes are the typed text put
    // before the old content; typing 1 into first gives 1first.
    static void Type(TFakeWindow &W, const QString &Text)
    {
        W.Source().JumpTo(0, 0);
        W.Source().InsertString(Text);
    }
};

// Keeps the permission, setuid, setgid and sticky bits (07777) so results compare directly with
// chmod values; a failed stat returns 0, which no tested mode equals.
mode_t ModeOf(const QString &File)
{
    struct stat st;
    return ::stat(QFile::encodeName(File).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST_F(Save, FailedWritesKeepTheOldFileAndTheDocumentModified)
{
    TPromptRecorder prompts;
    prompts.Install();
    auto w = OpenFile(QStringLiteral("a.htm"), "old text\n");
    Type(*w, QStringLiteral("new "));
    // The target is a folder.
    const QString folder = Path(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Saving onto a folder's path must fail with the system text for EISDIR.
    EXPECT_FALSE(SaveFile(*w, folder));
    ASSERT_EQ(prompts.Asked.size(), 1u);
    EXPECT_EQ(prompts.Asked[0].Text, CannotSaveFileMessage(QStringLiteral("Is a directory")));
    EXPECT_EQ(prompts.Asked[0].Kind, TDocPromptKind::Error);
    EXPECT_TRUE(w->Source().Modified());
    // The window keeps its old name, so a failed save under another name renames nothing.
    EXPECT_EQ(w->Name, Path(QStringLiteral("a.htm")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // document_before_save fires even though the write then fails; document_after_save fires only
    // on success.
    EXPECT_EQ(prompts.Count(QStringLiteral("document_before_save")), 1);
    EXPECT_EQ(prompts.Count(QStringLiteral("document_after_save")), 0);
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("a.htm"))), QByteArray("old text\n"));
}

TEST_F(Save, AFullDiskLeavesTheOldFileIntact)
{
    // A child process whose files may not grow past 4 KiB stands for a full
    // disk (the limit holds for root too); SIGXFSZ is ignored so the write
    // fails with EFBIG instead of ending the process.
    const QString file = Path(QStringLiteral("big.txt"));
    WriteBytes(file, "the old content\n");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child's exit code is a bit set: 1 if the save wrongly succeeded, 2 for a wrong or extra
    // prompt, 4 if the modified flag was lost, 8 if document_after_save fired; 10 means the open
    // failed, and 0 that every check passed.
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are both 4096 bytes, and the 20000-character line inserted next
        // goes well past them.
        struct rlimit limit = {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        TPromptRecorder prompts;
        prompts.Install();
        TFakeWindow w;
        if (!Open(w, file))
            ::_exit(10);
        w.Source().JumpTo(0, 0);
        w.Source().InsertText(QString(20000, u'x') + QStringLiteral("\r\n"));
        const bool saved = SaveFile(w, file);
        int code = 0;
        if (saved)
            code |= 1;
        // File too large is the system text for EFBIG, passed through CannotSaveFileMessage.
        if (prompts.Asked.size() != 1 || prompts.Asked[0].Text != CannotSaveFileMessage(QStringLiteral("File too large")))
            code |= 2;
        if (!w.Source().Modified())
            code |= 4;
        if (prompts.Count(QStringLiteral("document_after_save")) != 0)
            code |= 8;
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(file), QByteArray("the old content\n"));
    // No temporary file is left behind.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("big.txt")});
}

TEST_F(Save, ReadOnlyFilesAreNotReplaced)
{
    TPromptRecorder prompts;
    prompts.Install();
    auto w = OpenFile(QStringLiteral("ro.txt"), "locked\n");
    ASSERT_EQ(::chmod(QFile::encodeName(w->Name).constData(), 0444), 0);
    Type(*w, QStringLiteral("change "));
    // Saving over the 0444 file must fail with Permission denied, leaving its bytes and its mode
    // as they were.
    EXPECT_FALSE(SaveFile(*w, w->Name));
    EXPECT_EQ(prompts.Asked.back().Text, CannotSaveFileMessage(QStringLiteral("Permission denied")));
    EXPECT_TRUE(w->Source().Modified());
    EXPECT_EQ(prompts.Count(QStringLiteral("document_after_save")), 0);
    EXPECT_EQ(ReadBytes(w->Name), QByteArray("locked\n"));
    EXPECT_EQ(ModeOf(w->Name), mode_t(0444));
    // A new file gets the usual permissions.
    const QString fresh = Path(QStringLiteral("fresh.txt"));
    ASSERT_EQ(WriteDocumentText(QStringLiteral("x"), fresh, NoBOMUtf8Encoding).Status, TWriteStatus::Written);
    // umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A new file gets 0666 less the umask; with umask 022 that is 0644.
    EXPECT_EQ(ModeOf(fresh), mode_t(0666 & ~mask));
}

TEST_F(Save, ModeAndSymbolicLinksSurvive)
{
    auto w = OpenFile(QStringLiteral("real.html"), "<p>one</p>\n");
    const QString real = Path(QStringLiteral("real.html"));
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    const QString link = Path(QStringLiteral("link.html"));
    ASSERT_TRUE(QFile::link(real, link));
    // Opened through the link.
    TFakeWindow viaLink;
    ASSERT_TRUE(Open(viaLink, link));
    Type(viaLink, QStringLiteral("x"));
    // The save goes through the link: link.html must stay a link, and the target gets the new
    // bytes and keeps 0640.
    ASSERT_TRUE(SaveFile(viaLink, link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(real), QByteArray("x<p>one</p>\n"));
    EXPECT_EQ(ModeOf(real), mode_t(0640));
    // The recorded age is the target's: no outside change is seen.
    EXPECT_FALSE(FileChangedOutside(link, viaLink.Age, true));
}

TEST_F(Save, WritableFileInReadOnlyFolderIsWrittenInPlace)
{
    // Folder permissions do not bind root: as root, the write runs in a
    // child that takes an ordinary user's identity.
    const bool root = ::geteuid() == 0;
    // As root, the child switches to this fixed user id; otherwise it keeps the test's own id.
    const uid_t user = root ? 65534 : ::geteuid();
    const QString folder = Path(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/a.txt");
    WriteBytes(file, "old\n");
    // The outer folder must be searchable by that user to reach the file.
    ASSERT_EQ(::chmod(QFile::encodeName(Dir.path()).constData(), 0755), 0);
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), user, gid_t(-1)), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    // With 0555, no new entry can be created in the folder, so the file cannot be replaced by a
    // new one beside it, and the write has to go into the existing file.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    // The old content is kept in the user's state folder during the write.
    const QString state = Path(QStringLiteral("state"));
    ASSERT_TRUE(QDir().mkpath(state));
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(state).constData(), user, gid_t(-1)), 0);
    }
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group is set first, because after setuid gives up root the group could no longer be
        // changed.
        if (root && (::setgid(user) != 0 || ::setuid(user) != 0))
            ::_exit(10);
        ::setenv("XDG_STATE_HOME", QFile::encodeName(state).constData(), 1);
        TEasyEditSource source;
        SetDocumentText(source.Strings(), QStringLiteral("new\n"), TEasyLineBreak::lbLF);
        // Text the encoding cannot hold changes nothing, also in place.
        TEasyEditSource wide;
        SetDocumentText(wide.Strings(), QStringLiteral("\u4e16"), TEasyLineBreak::lbLF);
        // Exit codes: 10 identity switch failed, 11 unencodable text was not refused, 12 the UTF-8
        // write failed or was not in place, 13 a kept copy or an interrupted-save record remained.
        if (WriteDocumentFile(wide.Strings(), file, TEncoding::ANSI()).Status != TWriteStatus::CannotEncode)
            ::_exit(11);
        const TWriteResult r = WriteDocumentFile(source.Strings(), file, NoBOMUtf8Encoding);
        if (r.Status != TWriteStatus::Written || !r.InPlace)
            ::_exit(12);
        // The kept copy went with the finished write.
        ::_exit(InterruptedSaves().isEmpty() && QDir(InPlaceSaveFolder()).isEmpty() ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(file), QByteArray("new\n"));
}

TEST_F(Save, BackupsBesideTheFileAndInTheBackupFolder)
{
    // A shared setting, read by SaveFile and MakeBackupCopy.
    Backups = true;
    auto w = OpenFile(QStringLiteral("a.htm"), "first\n");
    const QString file = Path(QStringLiteral("a.htm"));
    Type(*w, QStringLiteral("1"));
    ASSERT_TRUE(SaveFile(*w, file));
    // The first save copies the file as it was on disk into file.bak before writing.
    EXPECT_EQ(ReadBytes(file + QStringLiteral(".bak")), QByteArray("first\n"));
    Type(*w, QStringLiteral("2"));
    ASSERT_TRUE(SaveFile(*w, file));
    EXPECT_EQ(ReadBytes(file + QStringLiteral(".bak")), QByteArray("1first\n")); // replaced
    // With a backup folder: its mirror of the file's folders.
    const QString backups = Path(QStringLiteral("bak"));
    ASSERT_TRUE(QDir().mkpath(backups));
    BackupDir = backups;
    // BackupSubfolderForFile gives the path below BackupDir that mirrors the file's folders; the
    // next check shows it starts with the file's absolute folder without its leading slash.
    const QString mirror = backups + u'/' + BackupSubfolderForFile(file) + QStringLiteral("a.htm");
    EXPECT_EQ(BackupCopyName(file), mirror);
    EXPECT_TRUE(mirror.startsWith(backups + u'/' + QDir::cleanPath(Dir.path()).mid(1)));
    Type(*w, QStringLiteral("3"));
    ASSERT_TRUE(SaveFile(*w, file));
    EXPECT_EQ(ReadBytes(mirror), QByteArray("21first\n"));
    // No backup of a file that does not exist yet, nor with backups off.
    EXPECT_FALSE(MakeBackupCopy(Path(QStringLiteral("none.htm"))));
    Backups = false;
    EXPECT_FALSE(MakeBackupCopy(file));
    // A BackupDir that does not exist falls back to the copy beside the file.
    BackupDir = Path(QStringLiteral("missing-folder"));
    EXPECT_EQ(BackupCopyName(file), file + QStringLiteral(".bak"));
}

TEST_F(Save, BackupsKeepTheFilesPermissionsAndMirrorFoldersArePrivate)
{
    Backups = true;
    // A 022 umask would leave newly made folders public, so the 0700 checks show the backup code
    // sets the mode itself; the old mask is restored at the end.
    const mode_t mask = ::umask(022);
    struct TCase
    {
        const char *Name;
        mode_t FileMode;
        bool BackupFolder;
    };
    const TCase cases[] = {
        {"private beside", 0600, false},
        {"group beside", 0640, false},
        {"private mirrored", 0600, true},
        {"public mirrored", 0644, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString folder = Path(QString::fromLatin1(c.Name).replace(u' ', u'-'));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/a.htm");
        WriteBytes(file, "secret\n");
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.FileMode), 0);
        const QString backups = folder + QStringLiteral("/bak");
        // An empty BackupDir puts the copy beside the file.
        BackupDir = c.BackupFolder ? backups : QString();
        if (c.BackupFolder) {
            ASSERT_TRUE(QDir().mkpath(backups));
            ASSERT_EQ(::chmod(QFile::encodeName(backups).constData(), 0755), 0);
        }
        // An earlier, public copy is replaced by one with the file's mode.
        const QString copy = BackupCopyName(file);
        // Only beside the file is an older copy with the wider 0644 mode planted first.
        if (!c.BackupFolder) {
            WriteBytes(copy, "older\n");
            ASSERT_EQ(::chmod(QFile::encodeName(copy).constData(), 0644), 0);
        }
        ASSERT_TRUE(MakeBackupCopy(file));
        EXPECT_EQ(ReadBytes(copy), QByteArray("secret\n"));
        // The copy takes the file's mode even when it replaces an older copy with a wider mode.
        EXPECT_EQ(ModeOf(copy), c.FileMode);
        if (c.BackupFolder) {
            EXPECT_EQ(ModeOf(backups), mode_t(0755)) << "an existing folder keeps its mode";
            // Every folder made below the backup folder is private.
            for (QString f = QFileInfo(copy).absolutePath(); f != backups; f = QFileInfo(f).absolutePath())
                EXPECT_EQ(ModeOf(f), mode_t(0700)) << f.toStdString();
        }
    }
    ::umask(mask);
}

TEST_F(Save, TextTheEncodingCannotHoldOffersUtf8)
{
    TPromptRecorder prompts;
    prompts.Install();
    auto w = OpenFile(QStringLiteral("ansi.txt"), "caf\xe9\n");
    // The lone high byte is not valid UTF-8, so the file opens in the ANSI code page.
    ASSERT_EQ(w->Encoding, TEncoding::ANSI());
    w->Source().JumpTo(0, 0);
    // A character the ANSI code page cannot hold, which triggers the UTF-8 question.
    w->Source().InsertString(QStringLiteral("\u4e16"));
    // Declined: nothing written, still modified.
    prompts.Answers = {dpbNo};
    EXPECT_FALSE(SaveFile(*w, w->Name));
    ASSERT_EQ(prompts.Asked.size(), 1u);
    EXPECT_EQ(prompts.Asked[0].Kind, TDocPromptKind::Question);
    EXPECT_TRUE(prompts.Asked[0].Text.contains(QStringLiteral("UTF-8")));
    EXPECT_EQ(ReadBytes(w->Name), QByteArray("caf\xe9\n"));
    EXPECT_TRUE(w->Source().Modified());
    EXPECT_EQ(prompts.Count(QStringLiteral("document_after_save")), 0);
    // Accepted: written as UTF-8, and the document keeps that encoding.
    prompts.Answers = {dpbYes};
    EXPECT_TRUE(SaveFile(*w, w->Name));
    // The whole text is re-encoded, so both the new character and the old é become multibyte
    // UTF-8, written with no mark.
    EXPECT_EQ(ReadBytes(w->Name), QByteArray("\xe4\xb8\x96" "caf\xc3\xa9\n"));
    EXPECT_EQ(w->Encoding, NoBOMUtf8Encoding);
    EXPECT_FALSE(w->Source().Modified());
}

TEST_F(Save, ALoneSurrogateInUtf8IsAFailureNotAnOffer)
{
    TPromptRecorder prompts;
    prompts.Install();
    auto w = OpenFile(QStringLiteral("u.txt"), "\xc3\xa9\n");
    ASSERT_EQ(w->Encoding, NoBOMUtf8Encoding);
    w->Source().JumpTo(0, 0);
    // A lone high surrogate has no UTF-8 form, so switching encodings cannot help, and the save
    // simply fails with the message.
    w->Source().InsertString(QString(QChar(0xD800)));
    EXPECT_FALSE(SaveFile(*w, w->Name));
    ASSERT_EQ(prompts.Asked.size(), 1u);
    EXPECT_EQ(prompts.Asked[0].Text, CannotSaveFileMessage(QStringLiteral("The encoding cannot hold a character of the text")));
    EXPECT_EQ(ReadBytes(w->Name), QByteArray("\xc3\xa9\n"));
}

TEST_F(Save, OutsideChangeBeforeSaveAsksAndNoWritesNothing)
{
    TPromptRecorder prompts;
    prompts.Install();
    // With 0, a file changed outside brings a question before the save.
    OnChanged = 0;
    auto w = OpenFile(QStringLiteral("o.txt"), "mine\n");
    // A second view on the same document, to show that the age is cleared and then set on every
    // view.
    auto view = w->Split();
    Type(*w, QStringLiteral("edit "));
    // Rewriting the file after it was opened makes its age differ from the age recorded at open.
    WriteBytes(w->Name, "theirs, longer\n");
    prompts.Answers = {dpbNo};
    EXPECT_FALSE(SaveFile(*w, w->Name));
    ASSERT_EQ(prompts.Asked.size(), 1u);
    EXPECT_EQ(prompts.Asked[0].Text, QStringLiteral("Another application has updated file\r\n%1\r\n"
                                                    "Do you want to continue with save?")
                                         .arg(w->Name));
    EXPECT_EQ(ReadBytes(w->Name), QByteArray("theirs, longer\n"));
    EXPECT_TRUE(w->Source().Modified());
    // Declining clears the recorded age on both views, and the next save then writes without
    // asking.
    EXPECT_TRUE(w->Age.IsEmpty());
    EXPECT_TRUE(view->Age.IsEmpty());
    EXPECT_EQ(LastStatusText, SaveStoppedStatusMessage());
    EXPECT_EQ(prompts.Count(QStringLiteral("document_after_save")), 0);
    // The next save writes without asking and records the new age.
    EXPECT_TRUE(SaveFile(*w, w->Name));
    EXPECT_EQ(prompts.Asked.size(), 1u);
    EXPECT_EQ(ReadBytes(w->Name), QByteArray("edit mine\n"));
    // A successful save records the file's new age on both views.
    EXPECT_EQ(w->Age, GetFileAge(w->Name));
    EXPECT_EQ(view->Age, w->Age);
    // OnChanged 1 stops without asking.
    OnChanged = 1;
    Type(*w, QStringLiteral("again "));
    WriteBytes(w->Name, "changed by another program\n");
    EXPECT_FALSE(SaveFile(*w, w->Name));
    EXPECT_EQ(prompts.Asked.size(), 1u);
    EXPECT_EQ(ReadBytes(w->Name), QByteArray("changed by another program\n"));
}

TEST_F(Save, SaveRenamesEveryViewAndRecordsTheAge)
{
    TPromptRecorder prompts;
    prompts.Install();
    int titles = 0;
    // Counts title refreshes; this save onto a new name with two views brings exactly two.
    UpdateAppTitleHook = [&titles] { ++titles; };
    auto w = OpenFile(QStringLiteral("one.txt"), "text\n");
    auto view = w->Split();
    Type(*w, QStringLiteral("more "));
    const QString other = Path(QStringLiteral("two.txt"));
    ASSERT_TRUE(SaveFile(*w, other));
    // Every view on the document takes the new name, caption and age, and loses its dirty mark.
    for (TFakeWindow *v : {w.get(), view.get()}) {
        EXPECT_EQ(v->Name, other);
        EXPECT_EQ(v->CaptionText, other);
        EXPECT_EQ(v->Age, GetFileAge(other));
        EXPECT_FALSE(v->Dirty);
    }
    EXPECT_EQ(titles, 2);
    EXPECT_EQ(prompts.Count(QStringLiteral("document_before_save")), 1);
    EXPECT_EQ(prompts.Count(QStringLiteral("document_after_save")), 1);
    EXPECT_EQ(w->SyntaxRestarts, 1);
}

TEST_F(Save, SaveAsOntoAnOpenModifiedDocumentClosesItOnlyAfterTheWrite)
{
    TPromptRecorder prompts;
    prompts.Install();
    AnsiUtf8 = false; // the ASCII file stays ANSI, so a kept encoding shows
    auto w = OpenFile(QStringLiteral("a.txt"), "a\n");
    auto view = w->Split();
    auto other = OpenFile(QStringLiteral("b.html"), "b\n");
    Type(*other, QStringLiteral("unsaved "));
    bool closed = false;
    // Cancel: nothing happens.
    prompts.Answers = {dpbCancel};
    // Saving onto the name of another open document with unsaved changes asks first; Cancel
    // returns Cancelled, writes nothing and never calls the close callback.
    EXPECT_EQ(SaveFileUnderChosenName(*w, other->Name, EncodingUtf8, other.get(), [&] { closed = true; }),
              TSaveAsOutcome::Cancelled);
    EXPECT_FALSE(closed);
    EXPECT_EQ(ReadBytes(other->Name), QByteArray("b\n"));
    EXPECT_EQ(prompts.Asked.back().Text,
              QStringLiteral("File b.html is already open and has unsaved changes. Do you want to replace it?"));
    // OK, but the write fails (the target became a folder): the other
    // document stays open and modified, this one keeps its name.
    const QString target = other->Name;
    ASSERT_TRUE(QFile::remove(target));
    // A folder now stands where the target file was, so the write fails after OK.
    ASSERT_TRUE(QDir().mkpath(target));
    prompts.Answers = {dpbOk};
    EXPECT_EQ(SaveFileUnderChosenName(*w, target, EncodingUtf8, other.get(), [&] { closed = true; }),
              TSaveAsOutcome::Failed);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(other->Source().Modified());
    EXPECT_EQ(w->Name, Path(QStringLiteral("a.txt")));
    EXPECT_EQ(w->Encoding, TEncoding::ANSI());
    // No document type was set up again, which shows a failed Save As changes nothing about this
    // window.
    EXPECT_TRUE(w->DocTypeInits.empty());
    // OK and a good write: renamed, retyped (both views), the other closed.
    ASSERT_TRUE(QDir(target).removeRecursively());
    prompts.Answers = {dpbOk};
    // Choosing EncodingUtf8Bom writes the mark, and both views take MyUtf8Encoding.
    EXPECT_EQ(SaveFileUnderChosenName(*w, target, EncodingUtf8Bom, other.get(), [&] { closed = true; }),
              TSaveAsOutcome::Saved);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(other->Source().Modified());
    EXPECT_EQ(ReadBytes(target), QByteArray("\xEF\xBB\xBF" "a\n"));
    for (TFakeWindow *v : {w.get(), view.get()}) {
        EXPECT_EQ(v->Name, target);
        EXPECT_EQ(v->Encoding, MyUtf8Encoding);
        // One type setup is recorded on each view after the rename.
        EXPECT_EQ(v->DocTypeInits, std::vector<bool>{false});
    }
    // The saved name goes first in the reopen list and its folder first in the open-from list.
    EXPECT_EQ(ReopenList().value(0), target);
    EXPECT_EQ(OpenFromList().value(0), QFileInfo(target).absolutePath());
}

TEST_F(Save, UntitledAndRemoteSavesTellTheTruth)
{
    TPromptRecorder prompts;
    prompts.Install();
    TFakeWindow w;
    SetDocumentText(w.Source().Strings(), QStringLiteral("new"), TEasyLineBreak::lbLF);
    w.Name = QStringLiteral("*.htm");
    w.CaptionText = NextUntitledCaption(w.Name);
    EXPECT_TRUE(w.CaptionText.startsWith(QStringLiteral("Untitled")));
    EXPECT_TRUE(w.CaptionText.endsWith(QStringLiteral(".htm")));
    // A cancelled Save As: false.
    EXPECT_FALSE(SaveFile(w, w.Name));
    EXPECT_EQ(w.SaveAsCalls, 1);
    EXPECT_EQ(prompts.Count(QStringLiteral("document_after_save")), 0);
    EXPECT_EQ(LastStatusText, NotSavedStatusMessage());
    // Remote without remote support: the saver's message, false.
    w.Name = QStringLiteral("FTP::site|/www/a.htm");
    // Without SaveTextToFtpHook, a name in the FTP:: form fails with the general save message.
    EXPECT_FALSE(SaveFile(w, w.Name));
    EXPECT_EQ(prompts.Asked.back().Text, CannotSaveFileMessage());
    // With an upload service: true once it started; its end marks saved.
    TFtpSaveCallback done;
    // The hook stores the callback instead of calling it, so SaveFile's true result comes from
    // starting the upload alone.
    SaveTextToFtpHook = [&](const QString &, const QString &Text, const TEncoding *, TFtpSaveCallback Done) {
        EXPECT_EQ(Text, QStringLiteral("new"));
        done = Done;
        return true;
    };
    w.Source().SetModified(true);
    EXPECT_TRUE(SaveFile(w, w.Name, true));
    EXPECT_TRUE(w.CloseAfterFtp);
    ASSERT_TRUE(done);
    // Calling the stored callback with the document's name marks it saved.
    done(w.Name);
    EXPECT_FALSE(w.Source().Modified());
}
