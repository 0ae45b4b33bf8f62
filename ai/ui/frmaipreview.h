#pragma once
// "AI Code Preview": before AI-written code reaches a document or a file,
// the user sees it here and decides.
//
// Selection mode (SetPreview, GetPreview): code that is to replace the
// active editor's selection; OK / Cancel. File mode (SetPreviewForFile, and
// ShowAIChangePreview in aichangepreview.h): a whole file an AI tool or a
// coding agent wants to write; "Accept and Save", "Deny", "Deny with
// message...".
//
// "Complete" shows the proposal read-only with highlighting; "Diff" shows
// it beside the current text on the program's page "diff/diff.htm", where
// the proposed side may be edited before accepting (the accepted text is
// what the page hands back).
#include "aichangepreview.h"
#include "webengine.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QPointer>

#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class QWebEngineView;
class TEasyEditWidget;
class TEasyEditorParser;

// A flag the window's queued callbacks look at: cleared when the window
// goes, so a late page message does nothing.
class TLiveToken
{
public:
    bool Alive() const { return FAlive; }
    void Kill() { FAlive = false; }

private:
    bool FAlive = true;
};
using ILiveToken = std::shared_ptr<TLiveToken>;

class TfmAIPreview : public QDialog
{
    Q_OBJECT

public:
    explicit TfmAIPreview(QWidget *Owner = nullptr);
    ~TfmAIPreview() override;

    // Selection mode: the code to replace the selection with, its language
    // ("" derives it from the caret's context), and whether only the diff
    // is shown.
    void SetPreview(const QString &CodeFragment, const QString &Langname, bool DiffOnlyMode);
    // The text to insert, adapted to the active editor as a paste would be.
    QString GetPreview();
    // File mode: the current and the proposed content.
    void SetPreviewForFile(const QString &OldContent, const QString &NewContent, const QString &Langname,
                           bool IsNewFile);
    // The preview editor's text (every line followed by its line break).
    QString PreviewText() const;

    // Handlers.
    void PageControlChange();
    void BrowserMessageTimerTimer();
    void btnOKClick();
    void btnAcceptFileClick();
    void btnDenyFileClick();
    void btnDenyWithMessageClick();
    // A message of the diff page on its channel (main thread).
    void HandlePageMessage(const QString &Json);

    // Components.
    QTabWidget *PageControl = nullptr;
    QWidget *tsNormal = nullptr;
    QWidget *tsDiff = nullptr;
    QLabel *lbReplaceSelected = nullptr;
    QLabel *lbReplaceFile = nullptr;
    QLabel *lbCreateFile = nullptr;
    QWidget *pnlContainer = nullptr;
    TEasyEditWidget *EditorExample = nullptr;
    QWidget *pnlDiffContainer = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnAcceptFile = nullptr;
    QPushButton *btnDenyFile = nullptr;
    QPushButton *btnDenyWithMessage = nullptr;
    QTimer *BrowserMessageTimer = nullptr;

    // State.
    QPointer<QWebEngineView> WebkitBrowser;
    bool CanPreview = false;
    bool FormShown = false;
    // Page messages waiting for the page: (command, data).
    QList<QPair<QString, QString>> MsgQueue;
    QString PreviewCodeLangName;
    bool DiffOnlyMode = false;
    bool FileMode = false;
    QString DenialMessage;
    ILiveToken FLive;
    bool FBrowserRequested = false;
    bool FClosing = false;
    // "request_contents" went to the page; its answer ends the window.
    bool AwaitingContents = false;

    // What tests look at.
    TOwnPage *Page() const { return FPage; }
    bool PageLoaded() const { return CanPreview; }
    // Scripts and messages sent to the page so far, in order.
    const QStringList &SentToPage() const { return FSent; }

    // Ends the window with a modal result (saving its placement).
    void done(int Result) override;

protected:
    void showEvent(QShowEvent *E) override;

private:
    void SetHighlighting(const QString &Language);
    QString ResolveLanguage(const QString &Langname);
    void EnsureDiffBrowser();
    void RequestBrowser();
    void PageLoadEnd();
    void SendToPage(const QString &Command, const QString &Data);
    void ApplyEditorStyleVariables();
    void RunScript(const QString &Script);
    void SetFileButtonsEnabled(bool Enabled);

    QPointer<TOwnPage> FPage;
    std::unique_ptr<TEasyEditorParser> FOwnParser;
    QStringList FSent;
};

// The folder of the diff page: the program's data folder + "scripts/diff/".
QString DiffScriptsFolder();
// The window of ShowAIChangePreview that is shown now, or null.
TfmAIPreview *ShownAIChangePreview();
// Installs AIChangePreviewHooks and the selection-mode preview of AI answers.
void InstallAIPreviewServices();
