#pragma once
// The road from a file name to a shown document and the operations that
// walk the open documents: open (or bring forward, or revert), create and
// dock a window, split views, save all, close all, and the panel captions.
//
// Paths compare case-sensitively. Lines and columns given to OpenFileAtLine
// are 1-based for the line and 0-based for the column, as the callers (find
// results, command line) pass them.
#include <QString>
#include <QStringList>

#include <Qt>

class TChildForm;
class TEncoding;

// Puts Form into a new panel of the document area (the tab zone of the
// active document, else the first one) and, unless Hidden, shows it and
// activates it; a hidden one is docked without being brought forward.
void DockDocumentWindow(TChildForm *Form, bool Hidden);
// Mode 0 closes the window's panel, 1 refreshes the caption (display name +
// " *" while modified) and hint of every panel showing the same document,
// 2 shows the panel. DocumentTabsChanged is set in every case.
void UpdateDocumentPanel(TChildForm *Form, int Mode);
// The caption and hint a panel of Form shows.
QString DocumentPanelCaption(const TChildForm *Form);
QString DocumentPanelHint(const TChildForm *Form);

// The open window whose FName equals FileName (case-sensitive); of several
// views the last registered one; null when none.
TChildForm *FindDocumentByFileName(const QString &FileName);
bool IsDocumentOpen(const QString &FileName);

// Opens a file, or brings its document forward (asking "Do you want to
// revert to the last saved version of %s ?" when it differs from the disk).
// Hidden creates the window without showing or activating it. True when a
// local document is open afterwards; false after a failed read and for
// remote names (their window comes later through the download callback).
bool OpenFile(const QString &FileName, bool Hidden = false);

// Creates, fills and docks a window for Text (new documents, downloaded
// files). Name "*.ext" makes an untitled document ("UntitledN.ext" when
// Caption is empty).
TChildForm *CreateDocumentWindow(const QString &Name, const QString &Caption, const QString &Text, bool Hidden,
                                 bool Modified, const TEncoding *Encoding);

// The main window's road for a downloaded text: reloads the open document
// of that name, else creates a window for it.
// Files of this size or more are opened on a worker thread with a progress
// window (shown after LargeFileProgressDelayMs) whose Cancel stops the load.
inline constexpr qint64 LargeFileSize = qint64(16) << 20;
inline constexpr int LargeFileProgressDelayMs = 300;

TChildForm *OpenDocumentWithText(const QString &Name, const QString &Text, const TEncoding *Encoding, bool Hidden);

// Brings forward or opens a document, then moves the caret to Line (1-based)
// and Column (0-based) when Line > 0. True when a document was found or opened.
bool OpenFileAtLine(const QString &FileName, int Line, int Column);

// A new view of Form's document beside it (Horizontal) or below it, in a
// tab zone of its own. The views share the text source.
TChildForm *CreateSplitView(TChildForm *Form, Qt::Orientation Orientation);

// Save for every window (registration order) whose document is modified;
// each document once.
void SaveAllModifiedDocuments();
// Saves the active document; false when there is none or it was not saved.
bool SaveActiveDocument();

// Close All: closes the documents from the last to the first, stopping at
// the first that stays open. True when every document closed.
bool CloseAllDocuments();
// Close Other: every document but the active one, last first, stopping at
// the first that stays open.
void CloseOtherDocuments();
// The main window's close: ApplicationClosing set, documents closed last
// first, stopping when one stays open (ApplicationClosing is then clear).
// True when the program may end.
bool CloseDocumentsForShutdown();

QString ActiveDocumentFileName();
int GetActiveDocType();
// Every window's editor takes the settings again (after a settings change).
void RefreshAllDocumentEditors();
// The FName of every titled window.
QStringList ListOpenFileNames();
