#pragma once
// What the save, reload and outside-change procedures need of a document
// window. The window class of the user interface implements it; tests use a
// plain fake. Several windows (split views) may show one text source: they
// keep the same file name, age and caption, and SharingViews lists them.
#include "fileage.h"

#include <QList>
#include <QPoint>
#include <QString>

class QObject;
class TCustomEasyEditSource;
class TEncoding;

// Caret, selection and scroll position of one view. Caret and the first
// visible line and column are 0-based (column, line); SelStart is a flat
// 0-based position (every line break counted as two), SelLength its length.
// Given back to RestoreViewState: SelStart below 0 means no selection (the
// caret alone is placed); FirstLine below 0 leaves the scroll position.
struct TDocumentViewState
{
    QPoint Caret;
    int FirstLine = 0;
    int FirstColumn = 0;
    int SelStart = 0;
    int SelLength = 0;
};

class IDocumentWindow
{
public:
    virtual ~IDocumentWindow() = default;

    // The text source (shared by the split views of a document).
    virtual TCustomEasyEditSource &Source() = 0;
    // The window as passed to plug-in signals and the preview hooks.
    virtual QObject *DocumentObject() = 0;

    // FName: full path, "FTP::" location, or "*.ext" for an untitled document.
    virtual QString FileName() const = 0;
    virtual void SetFileName(const QString &Name) = 0;
    virtual QString Caption() const = 0;
    virtual void SetCaption(const QString &Caption) = 0;
    // FAge of this window only.
    virtual TFileAge FileAge() const = 0;
    virtual void SetFileAge(const TFileAge &Age) = 0;
    virtual const TEncoding *TextEncoding() const = 0;
    virtual void SetTextEncoding(const TEncoding *Encoding) = 0;
    virtual void SetFlagIsDirty(bool Dirty) = 0;

    // Every registered window that shows the same text source, this one
    // included, in registration order.
    virtual QList<IDocumentWindow *> SharingViews() = 0;

    // The Save As command of the window: asks for a name (the Save As
    // service), then saves through SaveFileUnderChosenName. True only when
    // the document was written (or its upload started).
    virtual bool SaveFileAs(bool NoChDir) = 0;
    // Refreshes the tab caption(s) of this window (Kind 1: captions).
    virtual void UpdateDocumentPanel(int Kind) = 0;
    // Chooses the document type and parser from the file name (see doctype.h).
    virtual void InitDocType(bool ResetParser) = 0;
    // After a save: when the window's LastEditedLineForSyntaxCheck is 0 or
    // more, clear the error mark and restart the background check.
    virtual void RestartSyntaxCheckAfterSave() = 0;
    // A remote save that is followed by closing the window.
    virtual void SetShouldCloseAfterFtpSave(bool Value) = 0;
    // Sets HugeDisableWordWrap and switches word wrap off in the view.
    virtual void DisableWordWrapForHugeLine() = 0;
    // The window's command states (ManageActns).
    virtual void ManageActions(bool Force) = 0;
    // Brings the window to the front (TChildForm.Show).
    virtual void ShowWindow() = 0;

    virtual TDocumentViewState ViewState() const = 0;
    // Puts the caret, selection and scroll position back (each clamped to
    // the text).
    virtual void RestoreViewState(const TDocumentViewState &State) = 0;
};

// FAge := Age for Window and every window sharing its text source.
void SetFileAgeAllViews(IDocumentWindow &Window, const TFileAge &Age);
// TextEncoding := Encoding for Window and every window sharing its source.
void SetTextEncodingAllViews(IDocumentWindow &Window, const TEncoding *Encoding);
// The user's choice of another encoding for the document (the status bar's
// encoding menu): every view takes Encoding and, when it differs from the
// document's, the document counts as modified (tabs marked, status bar,
// recovery copy due), since its file no longer holds what a save writes.
// True when the encoding changed.
bool ChangeDocumentEncoding(IDocumentWindow &Window, const TEncoding *Encoding);
