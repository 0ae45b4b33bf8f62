#pragma once
// Saving documents: the safe write, backup copies, and the save operation of
// a document window with its checks, markers, signals and renaming.
//
// A save never damages the file it replaces: the text goes to a temporary
// file in the same folder, is flushed to disk and renamed over the target;
// the target's permissions (and, where allowed, its owner) are kept; a
// symbolic link stays a link and the file it points to gets the text. Only
// when the folder is not writable but the file is, the file is written in
// place (after the whole text was encoded, so an encoding failure changes
// nothing), and then safely too: the old content is first kept in a flushed
// private copy in the user's state folder (InPlaceSaveFolder), the new size
// is reserved on the disk before the file is touched (a full disk fails
// with the file unchanged), and the copy goes only once the new text is
// flushed. A crash during the write leaves the copy, which the next start
// offers back (InterruptedSaves).
#include "docwindow.h"
#include "easystrings.h"

#include <QList>
#include <QString>

#include <functional>

class TEncoding;

// ---------------------------------------------------------------------------
// The write

enum class TWriteStatus : uint8_t {
    Written,      // the file holds the text
    CannotEncode, // the encoding cannot hold a character of the text; nothing written
    Failed,       // the file could not be written; the old file is as it was
};

struct TWriteResult
{
    TWriteStatus Status = TWriteStatus::Failed;
    bool InPlace = false;   // written in place (read-only folder)
    QString Error;          // the system's reason ("No space left on device")
};

// Writes the document text of Lines (see doctext.h: each line's own break,
// nothing added at the end) in Encoding, with the encoding's byte-order mark
// when it has one, to FileName as described above. A target that is a
// folder (or another non-regular file) fails, and so does a read-only file
// (one we may not write, or one without any write permission bit: that one
// also for the superuser).
TWriteResult WriteDocumentFile(const TEasyStrings &Lines, const QString &FileName, const TEncoding *Encoding);
// The same for a text (used for copies and tests).
TWriteResult WriteDocumentText(const QString &Text, const QString &FileName, const TEncoding *Encoding);

// "The file can not be saved." CR LF CR LF "Possible reasons:" CR LF "* File
// is locked by some other application or background service" CR LF "* File
// is read-only" CR LF "* The drive is full or write-protected".
QString CannotSaveFileMessage();
// The same followed by CR LF CR LF "The system reported: " and Reason (the
// system's reason the write failed); just the message when Reason is empty.
QString CannotSaveFileMessage(const QString &Reason);

// ---------------------------------------------------------------------------
// Saves in place that a crash interrupted

// The private folder (below the user's state folder, beside the recovery
// folder) that holds the old content of files being written in place; with
// a trailing "/".
QString InPlaceSaveFolder();

struct TInterruptedSave
{
    QString FileName;      // the file that was being written
    QString OldCopy;       // its whole content from before the save
    QString Record;        // the record naming both
    bool Finished = false; // the file already holds the whole new text
};
// The in-place saves whose process ended before they finished cleaning up;
// pieces nothing names (left by a kill before the record was written) are
// removed. A save under way holds a lock on its pieces (flock on
// "<key>.lock" in the folder, taken before its first piece is written and
// let go after its last one went): while a live process, this instance or
// another, holds it, its pieces are neither offered nor removed, and a save
// of the same file in place waits for it at most a few seconds and then
// fails ("Another save of this file is under way"), the file untouched.
QList<TInterruptedSave> InterruptedSaves();
// Deletes the copy and record of Save (not while a live save holds them).
void DropInterruptedSave(const TInterruptedSave &Save);

// ---------------------------------------------------------------------------
// Backups

// Where the backup copy of FileName goes: with the setting BackupDir set
// and an existing folder, BackupDir + BackupSubfolderForFile(FileName) + the
// file name ("/bak" and "/site/a.htm" give "/bak/site/a.htm"); otherwise the
// path + ".bak" ("a.htm.bak").
QString BackupCopyName(const QString &FileName);
// Before a local write: nothing when the setting Backups is off or the file
// does not exist; otherwise copies the file to BackupCopyName (missing
// folders created private, mode 0700; an earlier copy replaced; the copy
// written safely as above and with the file's own mode, so a private file's
// copy stays private). True when a copy was made; failures are ignored by the caller.
bool MakeBackupCopy(const QString &FileName);

// ---------------------------------------------------------------------------
// The save operation of a document window

// The status message of a save that the outside-change check stopped.
QString SaveStoppedStatusMessage();
// The status message of a save that ended without writing otherwise (Save
// As cancelled, UTF-8 declined).
QString NotSavedStatusMessage();

// Saves Window's document under FileName (usually its own FName), in this
// order:
//  1. plug-in signal "document_before_save";
//  2. only when FileName is the document's own file: the outside-change
//     check (FileChangedOutside(FName, FAge, false)); on a change all views'
//     ages are cleared, then with OnChanged 1, or OnChanged 0 and the answer
//     No to "Another application has updated file\r\n%s\r\nDo you want to
//     continue with save?", the save stops: nothing written, status message,
//     result false, no "document_after_save";
//  3. date and time stamp markers refreshed (savemarkers.h);
//  4. untitled ("*..."): the window's SaveFileAs(false) decides the result
//     (NotSavedStatusMessage when it ends without writing);
//     remote: the upload is started (true when it started; its end marks
//     the document saved);
//     local: include markers refreshed against the document's folder,
//     MakeBackupCopy, WriteDocumentFile with TextEncoding. When the encoding
//     (other than UTF-8) cannot hold the text the user is asked whether to
//     save as UTF-8 (without BOM); No writes nothing (result false, still
//     modified, NotSavedStatusMessage); Yes gives every view UTF-8. A
//     failed write shows CannotSaveFileMessage, result false, no further
//     step, no "document_after_save". After a good write: modified mark
//     off, the source's save point set, FlagIsDirty false, recovery copy
//     deleted (CrashRecovery on), tab captions refreshed, all views' ages
//     set to the new file's age, every view renamed to FileName (caption =
//     full path, app title refreshed), preview hook, project re-index when a
//     project is selected;
//  5. the window's background check restarted;
//  6. plug-in signal "document_after_save".
// The view's caret, selection and scroll position are kept across the
// marker refresh. True only when the file was written or the upload started.
bool SaveFile(IDocumentWindow &Window, const QString &FileName, bool WillCloseAfterSave = false);

// What Save As does once the user chose a name.
enum class TSaveAsOutcome : uint8_t {
    Saved,      // written under the chosen name; the document now has that name
    Cancelled,  // the user declined replacing another open modified document
    NotSaved,   // the save stopped without writing (outside change, declined UTF-8)
    Failed,     // the write failed (message shown): the dialog should open again
};
// Steps after the Save As dialog: ChosenName is the trimmed chosen path,
// EncodingType the "Encoding:" box index (0 ANSI, 1 UTF-8, 2 UTF-8 without
// BOM, 3 UTF-16). Other is another open window whose FName equals
// ChosenName (case-sensitive; nullptr when none): when its source is
// modified the user is asked "File %s is already open and has unsaved
// changes. Do you want to replace it?" (OK / Cancel; Cancel gives
// Cancelled). CloseOther closes that window; it is called only after the
// write succeeded (its modified state cleared first), never before. The
// document's encoding, name, type (InitDocType(false)), save point, caption,
// recent lists (Reopen 12, Open From 5), title, status encoding and code
// features change only after a good write; on any other outcome the window
// keeps its name, type and encoding.
TSaveAsOutcome SaveFileUnderChosenName(IDocumentWindow &Window, const QString &ChosenName, int EncodingType,
                                       IDocumentWindow *Other, const std::function<void()> &CloseOther);

// The save dialog's title: "Save %s As" with the display name of Caption.
QString SaveAsDialogTitle(const QString &Caption);
