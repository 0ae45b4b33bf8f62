#pragma once
// The AI prompt dialog: a small stay-on-top tool window over the editor in
// which a prompt is typed, its kind chosen (ask, write code, modify the
// selection, follow up), the model chosen, files added or dropped or an
// image pasted, and sent. It keeps the recent and the saved prompts.
// Also "Saved Prompts", which renames, reorders and deletes saved prompts.
#include "aisavedprompts.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;
class TfmAIAddFile;

using TSubmitCallback = std::function<void(const QString &Prompt, const QStringList &Files)>;

// The prompt box: the placeholder is the box's own; Enter sends, Shift+Enter
// breaks the line, Ctrl+V with an image in the clipboard attaches it.
class TAIPromptEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
    std::function<bool()> PasteImage;
    std::function<void()> Submit;
    bool AllowNextNewline = false;

protected:
    void keyPressEvent(QKeyEvent *E) override;
};

class TfmAIPrompt : public QDialog
{
    Q_OBJECT

public:
    explicit TfmAIPrompt(QWidget *Owner = nullptr);
    ~TfmAIPrompt() override;

    void Reset();
    void SelectPromptMode(QToolButton *Btn);
    void SetModeVisible(QToolButton *Btn, bool Visible);
    void UpdateFilesAddedLabel();
    void UpdateSubmit();
    void BuildPromptsMenu();
    bool PasteClipboardImage();
    void btnAddFilesClick();
    void btnSubmitClick();
    // Adds the dropped local files to the picker and opens it.
    void TakeDroppedFiles(const QStringList &Paths);

    QToolBar *tbModes = nullptr;
    QToolButton *tbAsk = nullptr;
    QToolButton *tbWrite = nullptr;
    QToolButton *tbModify = nullptr;
    QToolButton *tbFollowup = nullptr;
    TAIPromptEdit *edQuery = nullptr;
    QToolButton *btnHelp = nullptr;
    QToolButton *btnFavorites = nullptr;
    QComboBox *cbxAIEngine = nullptr;
    QLabel *lbFilesAdded = nullptr;
    QPushButton *btnAddFiles = nullptr;
    QPushButton *btnSubmit = nullptr;
    QMenu *PopupMenu = nullptr;
    QWidget *DropOverlay = nullptr;

    QString DefaultPlaceholderText;
    QString CustomPlaceholderText;
    TSavedPromptArr SavedPrompts;
    TSavedPromptArr RecentPrompts;
    QPointer<TfmAIAddFile> fmAIAddFileLocal;
    TSubmitCallback FSubmitCallback;
    bool FFreeOnClose = false;
    int DefaultAIPromptType = 0;
    QStringList FilesToSend;
    QStringList FDroppedFiles;
    QTimer *FDropTimer = nullptr;

protected:
    void showEvent(QShowEvent *E) override;
    void keyPressEvent(QKeyEvent *E) override;
    void closeEvent(QCloseEvent *E) override;
    void done(int Result) override;
    void dragEnterEvent(QDragEnterEvent *E) override;
    void dragLeaveEvent(QDragLeaveEvent *E) override;
    void dropEvent(QDropEvent *E) override;
    void resizeEvent(QResizeEvent *E) override;

private:
    void EnsurePicker();
    void RememberSentFiles();
    void ApplyPlaceholder();
    void PlaceOverEditor();
};

class TfmSavedPrompts : public QDialog
{
    Q_OBJECT

public:
    explicit TfmSavedPrompts(QWidget *Owner = nullptr);
    void SetItems(const TSavedPromptArr &Items);
    void UpdateButtons();
    void Rename();
    void MoveUp();
    void MoveDown();
    void Delete();

    QListWidget *List = nullptr;
    QPushButton *btnRename = nullptr;
    QToolButton *btnUp = nullptr;
    QToolButton *btnDown = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnClose = nullptr;
    TSavedPromptArr WorkItems;
    // Asks for a name (tests answer it); default: an input box.
    static std::function<bool(QWidget *Owner, QString &Name)> AskName;
};

// The one dialog of the AI commands (created on first use), null before.
TfmAIPrompt *AIPromptDialog();
// The entry of the AI commands: types 0, 1, 2 and 100 open the dialog,
// 3 to 6 send the selection at once.
void ShowAIPromptForAction(int PromptType);
// A follow-up-only dialog whose Submit calls Callback; frees itself.
TfmAIPrompt *ShowAIPromptWithCallback(TSubmitCallback Callback, const QString &Caption, const QString &Placeholder);
// Pasted images of this run (deleted at the end of the program).
QStringList &AIPastedImageFiles();
