#pragma once
// Playing recorded macros in an editor and the manager dialog "Edit & Run
// Macros" over the stored macros (macros.h).
#include "easyundo.h"

#include <QDialog>
#include <QString>

#include <functional>

class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class TEasyEdit;

// Plays the editor's recorded macro Count times (at least once), or with
// ToEnd until the end of the file (at most as many runs as lines; see
// PlayMacroToEnd). Nothing when there is no recorded macro. The editor
// takes the focus afterwards. Returns the number of runs.
int PlayMacro(TEasyEdit &Editor, int Count, bool ToEnd);

// The text of a 16-bit shortcut (key code, 0x2000 Shift, 0x4000 Ctrl,
// 0x8000 Alt): "Ctrl+Shift+M"; empty for 0.
QString MacroShortcutText(int Sh);

// Services of the key dispatch and its dialogs (built with the main
// window's key maps). Defaults: no shortcut dialog (the button is
// disabled); a key is taken when another stored macro holds it (the name of
// that macro); rebuilding the shortcut table does nothing.
extern std::function<bool(QWidget *Owner, int &Sh)> MacroShortcutDialogHook;
extern std::function<QString(int Sh, const QString &Macro)> ShortcutHolderHook;
extern std::function<void()> RebuildMacroShortcutsHook;
// The input box of Rename ("Enter Value", prompt "Macro Name:"); false when
// cancelled. Default: QInputDialog.
extern std::function<bool(QWidget *Owner, QString &Value)> MacroNameInputHook;

class TfmMacrosEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfmMacrosEdit(QWidget *Parent = nullptr);

    QTreeWidget *lvMacros = nullptr; // columns "Macro" and "Shortcut"
    QPushButton *btnRename = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnAssign = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QRadioButton *rbRunTimes = nullptr;
    QRadioButton *rbEndOfFile = nullptr;
    QSpinBox *sedRunCnt = nullptr;

    QString gsLastUsed;
    int giRunTimes = 1;
    bool gbRunTimes = true;
    bool gbSaveMacroAfterExec = false;
    TEasyUndoList MacroList;

    // The showing step: the run settings into the controls and the last
    // used macro selected.
    void ApplySettings();
    void Run();
    void Rename();
    void Delete();
    void AssignShortcut();
    void UpdateButtons();

protected:
    void showEvent(QShowEvent *e) override;
};
