#pragma once
// The document windows' side of crash recovery, the document memory and
// file lists:
//  - the recovery tick, run every 3000 ms by the window that hosts the
//    documents (TRecoveryTimer), and the start-up offer of the copies left
//    by a run that did not end properly;
//  - saving and loading the open documents as a file list;
//  - the memory of a document (caret, first line, bookmarks, folds, preview
//    file) in memory.ini.
//
// InstallDocumentRecovery() puts these into the hooks of the document
// windows and of the save path.
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class TChildForm;
class TRecoveryWriter;

// --- document memory

// Writes the memory of Form's document (nothing for untitled documents);
// SkipFolding leaves the folding keys out (the recovery tick).
void SaveDocumentMemory(TChildForm *Form, bool SkipFolding);
// Reads the memory of Form's document into its view.
void LoadDocumentMemory(TChildForm *Form);
// The preview file box of a window: its text when another entry than the
// first ("Generate preview file") is chosen, else empty; and setting it.
// Defaults (no preview box yet): empty; nothing.
extern std::function<QString(TChildForm *Form)> PreviewFileChoiceHook;
extern std::function<void(TChildForm *Form, const QString &Text)> SetPreviewFileChoiceHook;

// --- file lists

// The entries of the open documents in manager order: titled names, and
// with IncludeUntitled the untitled ones as name ";" caption. Split views
// of one document give one entry.
QStringList OpenDocumentListEntries(bool IncludeUntitled);
// Writes the list; false when it could not be written.
bool SaveOpenFileList(const QString &FileName, bool IncludeUntitled);
// Opens the documents of a list, hidden but for the first when none was
// open. Restore: entries with a recovery copy are restored from it.
// Returns the number of documents opened or restored.
int OpenFileList(const QString &FileName, bool Restore);

// --- crash recovery

// The writer of recovery copies (one per run).
TRecoveryWriter &RecoveryWriter();
// The recovery copy of a document (no folder is made). A copy of it queued
// for writing is dropped first, so a caller may delete the copy.
QString DocumentRecoveryFileName(const QString &FName, const QString &Caption);
// One recovery tick (nothing when CrashRecovery is off). The copy of a
// document of more than RecoverySliceThreshold characters is gathered a
// slice of lines (about RecoverySliceUnits characters) at a time between
// events after the tick returns. The copy written is always one whole text
// the document held: an edit below the lines gathered so far (typing at the
// end) goes into it; an edit inside them that adds or removes no line
// (typing at the start) leaves it the text before that edit; edits of both
// kinds, or one that adds or removes gathered lines, drop it. The document
// stays dirty for one more copy after it (or for the next tick).
void AutoSaveRecoveryData();
extern qint64 RecoverySliceThreshold;
extern qint64 RecoverySliceUnits;
// The most characters of a document's text the main thread gathered in one
// piece for a recovery copy (tests count the work with it).
qint64 RecoveryLargestGather();
// The start-up offer; true when recovery data was loaded. Answer No empties
// the recovery folder; Yes restores the documents and keeps each restored
// copy until the next tick has rewritten it; copies that cannot be read are
// named and kept.
bool OfferCrashRecovery();
// The start-up offer of saves in place that a crash interrupted (docsave.h):
// for each file that does not hold its new text, the question
// InterruptedSaveQuestion; Yes opens the kept content as a modified document
// under the file's name (Save then writes it back). Either way, and for a
// save that had finished, the kept copy is deleted; a copy that cannot be
// read is named and kept. True when a document was opened.
bool OfferInterruptedSaves();
QString InterruptedSaveQuestion(const QString &FileName);
// A restored document: a hidden, modified window under Name and Caption
// with the text of RecoveryFile; null when the copy cannot be read.
TChildForm *RestoreRecoveredDocument(const QString &RecoveryFile, const QString &Name, const QString &Caption);
// The end of a normal run: queued copies are dropped and, with
// CrashRecovery on, the recovery folder is deleted.
void EndCrashRecovery();

// The 3000 ms recovery timer of the window that hosts the documents.
class TRecoveryTimer : public QObject
{
    Q_OBJECT
public:
    explicit TRecoveryTimer(QObject *Parent = nullptr);
    // At the host's first showing: marks the tabs changed and starts.
    void Start();
    QTimer Timer;
};

// Installs the memory hooks of the document windows and the recovery name
// of the save path.
void InstallDocumentRecovery();
