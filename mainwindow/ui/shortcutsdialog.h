#pragma once
// The Keyboard Shortcuts dialog (every command with its key; assign, clear,
// take over; sorted by a column; found by caption) and the Assign Shortcut
// dialog with its one-combination key capture box.
//
// The dialog reads the actions' keys when it is shown (or by LoadShortcuts)
// and writes "keyboard.ini" on closing only when a key was changed; the
// Keyboard Shortcuts command then applies the file (LoadKeyboardShortcuts).
#include "keyboardshortcuts.h"

#include <QDialog>
#include <QLineEdit>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class TDataActions;

// A box that records one key combination (not a chord). Backspace, Enter
// and Space are taken only with a modifier held; alone, Backspace clears
// the box, Enter reaches the dialog's default button and Space does
// nothing. A modifier alone records nothing.
class TShortcutCaptureBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit TShortcutCaptureBox(QWidget *Parent = nullptr);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);

protected:
    bool event(QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    TShortCut FShortCut = 0;
};

class TfmShortcutAssign : public QDialog
{
    Q_OBJECT
public:
    explicit TfmShortcutAssign(QWidget *Parent = nullptr);
    QLabel *lblPrompt = nullptr;      // "Press desired shortcut key combination."
    TShortcutCaptureBox *hkShortcut = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;
};

// Asks for a combination, starting from ShortCut; false when cancelled.
// Replaceable (tests script it). Default: TfmShortcutAssign.
extern std::function<bool(QWidget *Owner, TShortCut &ShortCut)> AssignShortcutDialogHook;
bool AskShortcut(QWidget *Owner, TShortCut &ShortCut);
// The Yes/No question of taking a key over; true for Yes. Default: a
// message box with the dialog's caption.
extern std::function<bool(QWidget *Owner, const QString &Text)> ShortcutTakeOverHook;

class TfmShortcuts : public QDialog
{
    Q_OBJECT
public:
    explicit TfmShortcuts(TDataActions &Module, QWidget *Parent = nullptr);

    QLineEdit *edFind = nullptr;          // "&Find Command:"
    QPushButton *btnFindNext = nullptr;
    QTreeWidget *lvShortcuts = nullptr;   // "Command", "Shortcut"
    QPushButton *btnAssign = nullptr;     // "Assign Shortcut..."
    QPushButton *btnClose = nullptr;

    int SortedColumn = -1;
    bool Descending = false;
    QString ActionToSelect;
    // The keyboard file written on closing; empty: KeyboardFilePath().
    QString FileName;

    void LoadShortcuts();
    // Rebuilds the table and writes the file; false when it cannot be written,
    // when the rows were never loaded, or when no row has a key while the
    // file holds keys (the file is then left as it was).
    bool SaveShortcuts();
    // True once a key was assigned or cleared since the rows were loaded.
    bool Changed() const { return FChanged; }
    // The rows in their current order.
    const QList<TShortcutRow> &Rows() const { return FRows; }
    // The row of the selected item; -1 for none.
    int SelectedRow() const;
    void SelectRow(int Row);
    void SortBy(int Column);
    void FindNext();
    void FindFrom(int Start);
    // Assigns a key to the selected row (the assign button, a double click,
    // Enter on a row).
    void AssignShortcut();

    void done(int Result) override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void Fill();
    TDataActions &FModule;
    QList<TShortcutRow> FRows;
    bool FLoaded = false;
    bool FChanged = false;
    bool FSaved = false;
};

// The dialog filled and saved without being shown (after plug-ins came or
// went), so the file lists the new commands' keys.
bool RegenerateKeyboardFileFromDialog(TDataActions &Module, const QString &FileName = QString());

// The macro editor's key services over the user table: the Assign Shortcut
// dialog, the holder of a key, the table rebuilt after changes.
void InstallMacroShortcutServices();
