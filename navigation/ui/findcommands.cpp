/*
 * Wires the program's find commands to the one find window (TfmFind) and, when docking is on, to
 * its docked bar. The actions bound in BindFindCommands open the bar or the window, while Find
 * Next/Previous and Quick Find search through the window's DoSearchReplaceText. The toolbar's find
 * box feeds its text into the window, and the window's history back into the box. BindFindCommands
 * must run first: it stores the main window in a file-level pointer, creates the window and hooks
 * the toolbar box. Until then no box is found and no bar is created. Around each search, the bar's
 * controls are copied into the window and copied back afterwards, so the window holds the shared
 * state.
 */
#include "findcommands.h"

#include "findbar.h"
#include "findwindow.h"

#include "appsettings.h"
#include "constants.h"
#include "dataactions.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "mainform.h"
#include "popuppanel.h"
#include "qf_editor.h"
#include "storedlists.h"
#include "userprompt.h"

#include <QComboBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QCheckBox>

namespace {

// Guarded pointer: it turns null if the main window is destroyed, which every lambda here tests
// before using it.
QPointer<TQuarnfold> MainWindow;
TDataActions *Module = nullptr;

// Returns the window's Bar field, or null when there is no find window. With Create set and the
// main window present, a bar is built on first use in the search panel and given its way back to
// the editor.
TfmFindFlat *Bar(bool Create)
{
    TfmFind *w = TfmFind::Instance();
    if (!w)
        return nullptr;
    if (!w->Bar && Create && MainWindow) {
        auto *bar = new TfmFindFlat(*w, MainWindow->DockByName(QStringLiteral("dockPanelSearch")));
        bar->FocusEditor = [] {
            if (MainWindow)
                MainWindow->SetEditorFocus();
        };
        // Only a panel that is really hidden, not one merely covered by another tab, copies the
        // bar's controls into the window, so nothing typed in it is lost.
        if (QDockWidget *dock = MainWindow->DockByName(QStringLiteral("dockPanelSearch")))
            QObject::connect(dock, &QDockWidget::visibilityChanged, bar, [bar, dock](bool Visible) {
                if (!Visible && dock->isHidden())
                    bar->ControlsToFindDialog(false);
            });
    }
    return w->Bar;
}

// True only when the bar exists and both it and the search panel are visible; Bar(false) never
// creates one.
bool BarShown()
{
    TfmFindFlat *b = Bar(false);
    QDockWidget *dock = MainWindow ? MainWindow->DockByName(QStringLiteral("dockPanelSearch")) : nullptr;
    return b && dock && dock->isVisible() && b->isVisible();
}

// Looked up by name on each call; null before BindFindCommands or when the name finds no combo
// box.
QComboBox *FindBox() { return MainWindow ? qobject_cast<QComboBox *>(MainWindow->BoxByName(QStringLiteral("cbxFind"))) : nullptr; }

// Find (Mode 0) and Replace (Mode 1).
void OpenFind(int Mode)
{
    TfmFind *w = TfmFind::Instance();
    if (!w || !GetActiveEditor())
        return;
    // Ctrl+F or Ctrl+R pressed in the open bar: the history list typing
    // rolled down closes, and what the bar holds (a text typed but not yet
    // searched for, its options) reaches the window before the window's
    // state goes back to the bar.
    for (TPopupLookupPanel *p : {w->popFind, w->popReplace})
        if (p && p->isVisible())
            p->RollUp(false);
    if (TfmFindFlat *b = Bar(false); b && b->isVisible())
        b->ControlsToFindDialog(false);
    // The window is hidden and re-initialised before its mode and layout change. It is then shown
    // either as the docked bar (FindDocked) or as a window of its own.
    w->hide();
    w->FormInitialize();
    w->Mode = Mode;
    w->UpdateLayout();
    if (FindDocked && MainWindow) {
        if (TfmFindFlat *b = Bar(true))
            b->OpenDocked(true);
    } else {
        w->ShowWindow();
    }
}

// Refills the drop-down from the window's find history but keeps the text being edited. The
// blocker keeps clear and addItems from emitting signals to the box's handlers.
void FillFindBox()
{
    QComboBox *box = FindBox();
    TfmFind *w = TfmFind::Instance();
    if (!box || !w)
        return;
    const QString text = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(w->Engine.FindHistory);
    box->setEditText(text);
}

// Quick Find: the selection, or without one the text at the cursor, becomes the find text of the
// window and of the bar, and then Find Next or Previous runs. When both are empty, nothing
// happens.
void RunQuickFind(bool Backward)
{
    TEasyEdit *e = GetActiveEditor();
    TfmFind *w = TfmFind::Instance();
    if (!e || !w)
        return;
    QString what = e->SelText();
    if (what.isEmpty())
        what = e->EditSource()->TextAtCursor();
    if (what.isEmpty())
        return;
    w->SetFindText(what);
    if (TfmFindFlat *b = Bar(false))
        b->SetFindText(what);
    FindNextCommand(Backward);
}

// The toolbar's find box: Enter searches, Escape returns to the editor, the
// drop-down lists the find history and picking an entry searches at once.
class TFindBoxKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // On the first focus, while the history is still empty, it is loaded from the stored
        // recent list so that the drop-down has entries.
        if (Event->type() == QEvent::FocusIn) {
            TfmFind *w = TfmFind::Instance();
            if (w && w->Engine.FindHistory.isEmpty()) {
                LoadRecentList(w->Engine.FindHistory, ProductKey + QStringLiteral("MRU\\Find"), false);
                FillFindBox();
            }
        }
        if (Event->type() != QEvent::KeyPress)
            return QObject::eventFilter(Watched, Event);
        auto *k = static_cast<QKeyEvent *>(Event);
        // Enter with an empty box is swallowed without a search. FillFindBox afterwards puts the
        // new search into the drop-down.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            QComboBox *box = FindBox();
            if (TfmFind *w = TfmFind::Instance(); w && box && !box->currentText().isEmpty()) {
                w->SetFindText(box->currentText());
                FindNextCommand(false);
                FillFindBox();
            }
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            if (MainWindow)
                MainWindow->SetEditorFocus();
            return true;
        }
        return QObject::eventFilter(Watched, Event);
    }
};

// The editor's own find and replace dialogs open the program's.
class TEditorFindDialog : public IEasyEditorDialog
{
public:
    explicit TEditorFindDialog(int Mode) : FMode(Mode) {}
    // Created and Run report false; only Show acts, opening the program's find in this object's
    // mode.
    bool Created(TCustomEasyEdit &, uint8_t) override { return false; }
    void Show(TCustomEasyEdit &, uint8_t) override { OpenFind(FMode); }
    bool Run(TCustomEasyEdit &, uint8_t &) override { return false; }

private:
    int FMode;
};

} // namespace

void FindNextCommand(bool Backward)
{
    TfmFind *w = TfmFind::Instance();
    if (!w || !GetActiveEditor())
        return;
    // The text: the toolbar box while it has the focus, else the docked
    // bar's visible search box (Find Next only), else the window's own.
    QComboBox *box = FindBox();
    QString what;
    if (box && box->hasFocus())
        what = box->currentText();
    else if (!Backward && BarShown())
        what = w->Bar->VisibleFindText();
    if (!what.isEmpty())
        w->SetFindText(what);
    // The bar's text and options reach the window before the search; ControlsFromFindDialog at the
    // end returns the result to the bar.
    if (BarShown())
        w->Bar->ControlsToFindDialog(false);
    if (w->VisibleFindText().isEmpty())
        return;
    // The window's direction, scope and wrap are saved and then forced to from-cursor, the
    // requested direction and no wrap for one search. They are restored below, so F3 leaves the
    // user's options as they were.
    const bool backward = w->rbBackward->isChecked();
    const bool entire = w->rbEntireScope->isChecked();
    w->rbFromCursor->setChecked(true);
    w->rbBackward->setChecked(Backward);
    const bool wrap = w->cbWrap->isChecked();
    w->cbWrap->setChecked(false);
    int count = 0;
    bool found = w->DoSearchReplaceText(false, false, false, count);
    // The wrap is done here instead: the caret jumps to the start (forward) or to the end of the
    // last line (backward), and the search runs once more. For example, backward over three lines
    // whose last has 10 characters gives JumpTo(10, 2).
    if (!found && FindWrap) {
        if (TEasyEdit *e = GetActiveEditor()) {
            TCustomEasyEditSource *src = e->EditSource();
            e->SetSelType(TEasySelType::slNone);
            if (Backward) {
                // std::max keeps the index at 0 for a source with no lines.
                const int last = std::max(0, src->Strings().Count() - 1);
                src->JumpTo(int(src->Strings().GetStr(last).size()), last);
            } else {
                src->JumpTo(0, 0);
            }
            w->DoSearchReplaceText(false, false, false, count);
        }
    }
    w->cbWrap->setChecked(wrap);
    w->rbBackward->setChecked(backward);
    (entire ? static_cast<QRadioButton *>(w->rbEntireScope) : w->rbFromCursor)->setChecked(true);
    if (BarShown())
        w->Bar->ControlsFromFindDialog(false);
}

void InstallFindServices()
{
    // Static, so the objects handed to the editor live until the program ends; 0 opens Find, 1
    // Replace.
    static TEditorFindDialog find(0), replace(1);
    SetEasyEditorDialog(TEasyDialogKind::dkFind, &find);
    SetEasyEditorDialog(TEasyDialogKind::dkReplace, &replace);
}

void BindFindCommands(TDataActions &Actions, TQuarnfold &Window)
{
    MainWindow = &Window;
    Module = &Actions;
    // The one find window, owned by the main window as its Qt parent. The engine reads and clears
    // the toolbar box through the two callbacks below.
    auto *w = new TfmFind(&Window);
    w->Engine.Reports.QuickFindText = [] {
        QComboBox *box = FindBox();
        return box ? box->currentText() : QString();
    };
    w->Engine.Reports.ClearQuickFind = [] {
        if (QComboBox *box = FindBox())
            box->setEditText(QString());
    };
    // Each finished search refreshes the toolbar box's drop-down.
    QObject::connect(w, &TfmFind::SearchDone, &Window, [] { FillFindBox(); });

    Actions.Bind(QStringLiteral("ActFind"), [](TAction &) { OpenFind(0); });
    Actions.Bind(QStringLiteral("ActReplace"), [](TAction &) { OpenFind(1); });
    Actions.Bind(QStringLiteral("ActFindNext"), [](TAction &) { FindNextCommand(false); });
    Actions.Bind(QStringLiteral("ActFindPrev"), [](TAction &) { FindNextCommand(true); });
    Actions.Bind(QStringLiteral("ActFindQNext"), [](TAction &) { RunQuickFind(false); });
    Actions.Bind(QStringLiteral("ActFindQPrev"), [](TAction &) { RunQuickFind(true); });
    // Closing the find dialog hides the window and, when it is shown, closes the search panel too.
    Actions.Hooks.CloseFindDialog = [] {
        if (TfmFind *f = TfmFind::Instance())
            f->hide();
        if (BarShown())
            Bar(false)->CloseSearchPanel();
    };

    if (QComboBox *box = FindBox()) {
        // NoInsert: typed text never becomes an entry by itself; the list comes only from
        // FillFindBox.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setProperty("vellumoKeyRole", QStringLiteral("TextBox"));
        auto *keys = new TFindBoxKeys(box);
        // Installed on both the box and its line edit, because the key presses of an editable
        // combo box go to its line edit.
        box->installEventFilter(keys);
        if (box->lineEdit())
            box->lineEdit()->installEventFilter(keys);
        // Picking a history entry searches at once; typing does not.
        QObject::connect(box, &QComboBox::activated, box, [box](int Index) {
            const QString text = box->itemText(Index);
            if (TfmFind *f = TfmFind::Instance(); f && !text.isEmpty()) {
                f->SetFindText(text);
                FindNextCommand(false);
            }
        });
    }
}
