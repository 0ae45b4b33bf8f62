#pragma once
// The HTML tag dialogs and the call-in that runs them on the active
// document, and the paragraph, media query and meta viewport dialogs.
// Every tag dialog is a TTagForm: it gets a snapshot (TGetAppData), shows
// its fields (the field set of tagdialogs.h, one entry per control named
// like the control), and on OK hands back its texts and code.
// InstallTagDialogs puts them into the hooks of the insert-tag and CSS
// commands.
#include "tagdialogs.h"

#include <QDialog>
#include <QString>

class QPushButton;

class TTagForm : public QDialog
{
    Q_OBJECT
public:
    TTagForm(TTagEntry Entry, QWidget *Owner);

    TTagEntry Entry;
    TGetAppData Data;
    TFieldSet Fields;
    QString TextBuffA, TextBuffB, TextBuffC;
    qint32 CodeA = 0, CodeB = 0;
    QString BrowseDir;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnHelp = nullptr;

    bool EditMode() const { return EntryEdits(Entry, Data); }
    // Opening: the fields of the snapshot shown in the controls.
    virtual void Open();
    // The controls' texts into Fields (keys of no control stay).
    void Gather();
    // Fields into the controls.
    void Load();
    // OK: the result, or a refusal shown in a message box (the form stays).
    void Confirm();

protected:
    // A browse button: a file picked from BrowsePath, relative to the
    // document, into Field; true when one was chosen.
    bool Browse(const QString &Field, const QString &Filter, const QString &Caption);
    void ShowRefusal(const QString &Message);
    void FinishButtons(class QBoxLayout *Layout);
};

// Creates the form of an entry.
TTagForm *CreateTagForm(TTagEntry Entry, QWidget *Owner);

// The shared body of the entries: the form shown modally; on OK its buffers
// and OkCode, else empty texts and 0.
using TTagFormClass = TTagForm *(*)(TTagEntry, QWidget *);
int RunTagDialog(QObject *Application, const TGetAppData &Data, TSetAppData &Result, int OkCode, TTagEntry Entry);
// The entries.
int RunTagEntry(TTagEntry Entry, const TGetAppData &Data, TSetAppData &Result);

// The snapshot of the running program (Mode 1: edit mode).
TGetAppData BuildAppSnapshot(int Mode, const QString &Attributes);
// Builds the snapshot, runs the entry, hands the result on; returns its code.
int CallAppDataExtension(TTagEntry Entry, int Mode, const QString &Attributes, TReceivedData &Received);
// The same, then applies the result to the active editor; 0 when cancelled,
// else 1.
int RunAppDataExtension(TTagEntry Entry, int Mode, const QString &Attributes);
// Applies a result code to the active editor; false for codes that are not
// applied (0, 1, 8 ...).
bool ApplyReceivedData(int Code, const TReceivedData &Received);

// The paragraph dialog (Code: name=value lines in and out), the media query
// dialog (Code: the condition out) and the meta viewport dialog (Code: the
// tag out); false when cancelled.
bool ShowParagraphDialog(QString &Code);
bool ShowMediaQueryDialog(QString &Code);
bool ShowMetaViewportDialog(QString &Code, bool Xhtml);

void InstallTagDialogs();
