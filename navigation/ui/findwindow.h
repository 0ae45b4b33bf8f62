#pragma once
// The one find and replace window of the run (TfmFind): its controls are the
// options in force for every search in a document, whether started here,
// from the docked find bar (which copies its controls into this window and
// presses its buttons) or by the find-next commands. It owns the search
// engine, the find and replace histories and the recent and saved searches.
#include "findreplace.h"
#include "savedsearches.h"

#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolBar;
class QToolButton;
class TPopupLookupPanel;
class TfmFindFlat;
class TOpenDocumentsTarget;

enum class TSearchDialogLayout { sdlSingleFind, sdlSingleReplace, sdlMultiFind, sdlMultiReplace };

class TfmFind : public QWidget
{
    Q_OBJECT

public:
    // The window is made once, owned by the main window, and kept.
    explicit TfmFind(QWidget *MainWindow);
    ~TfmFind() override;
    // The one window; null before it is made.
    static TfmFind *Instance();

    // 0 find, 1 find and replace.
    int Mode = 0;
    TSearchDialogLayout CurrentLayout = TSearchDialogLayout::sdlSingleFind;
    bool FlagLockDropDown = false;
    bool DoNotInitializeSearchField = false;
    TFindReplace Engine;
    TSavedSearchStore Store;
    // The docked bar, once made.
    TfmFindFlat *Bar = nullptr;

    QLineEdit *edFind = nullptr, *edReplace = nullptr;
    QPlainTextEdit *edFind2 = nullptr, *edReplace2 = nullptr;
    QLabel *lblReplace = nullptr;
    QCheckBox *cbMatchCase = nullptr, *cbWholeWord = nullptr, *cbRegExpr = nullptr, *cbPresCase = nullptr;
    QCheckBox *rbBackward = nullptr, *cbWrap = nullptr;
    QRadioButton *rbFromCursor = nullptr, *rbEntireScope = nullptr;
    QRadioButton *rbGlobal = nullptr, *rbAllOpen = nullptr, *rbSelectedText = nullptr;
    QPushButton *btnFind = nullptr, *btnFindAll = nullptr, *btnReplace = nullptr, *btnReplaceAll = nullptr;
    QPushButton *btnMulti = nullptr, *btnHelp = nullptr, *btnCancel = nullptr;
    QToolButton *btnRegexpr = nullptr;
    QToolBar *SideBar = nullptr;
    QAction *tbFind = nullptr, *tbReplace = nullptr, *tbFindInFiles = nullptr, *tbReplaceInFiles = nullptr,
            *tbDock = nullptr;
    QMenu *PopupMenu = nullptr;
    QAction *miSaveSearch = nullptr, *miEditSavedSearches = nullptr;
    TPopupLookupPanel *popFind = nullptr, *popReplace = nullptr;

    // One pass in the active document (the window's options in force).
    bool DoSearchReplaceText(bool Replace, bool ReplaceAll, bool FindAll, int &ReplCount);
    // The four buttons; any other sender is Find Next.
    void btnFindClick(QObject *Sender);
    void SetFindText(const QString &Text);
    void FormInitialize();
    void UpdateLayout();
    void InitiateControlValues();
    void AlignControls(TSearchDialogLayout Layout);
    bool MultiLine() const;
    QString VisibleFindText() const;
    QString VisibleReplaceText() const;
    // Shows the window as the find and replace commands do (FormShow).
    void ShowWindow();

    // Saved searches over any caller's controls.
    void SaveSearch(const QString &FindVal, bool HasReplace, const QString &ReplaceVal, bool CaseSensitive,
                    bool WholeWords, bool Regex, bool PreserveCase);
    void EditSavedSearches(QWidget *Owner);
    // Re-reads the lists and rebuilds the list items of Menu (items with a
    // non-zero "tag" property are removed first); a chosen item calls
    // OnItem with its tag.
    void LoadPopupValues(QMenu *Menu, const std::function<void(int Tag)> &OnItem);
    // Applies the search of a menu tag to a caller's controls; Memos may be
    // null, options are check boxes or checkable actions.
    void LoadSavedSearch(int Tag, QLineEdit *Find, QPlainTextEdit *Find2, QLineEdit *Replace,
                         QPlainTextEdit *Replace2, QObject *MatchCase, QObject *WholeWord, QObject *RegExpr,
                         QObject *PresCase);

    // Asks for a saved search's name (the program: an input box); false
    // when cancelled. Tests answer it.
    static std::function<bool(QWidget *Owner, QString &Name)> AskSearchName;
    // Shows an information message (the program: through the message prompt).
    static std::function<void(QWidget *Owner, const QString &Caption, const QString &Text)> Inform;

signals:
    void SearchDone();

protected:
    void showEvent(QShowEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ControlsToOptions();
    void OptionsToControls();
    void UpdateFindButton();
    void ApplyHistoryChoice(TPopupLookupPanel *Panel, bool Selected);
    int FMinSingleHeight = 0;
    std::unique_ptr<TOpenDocumentsTarget> FDocuments;
};

// The text selected in the active editor, else the word at the caret;
// empty without an active document.
QString GetFindTextAtCaret();
