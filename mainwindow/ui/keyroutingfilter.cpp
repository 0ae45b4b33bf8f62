/*
 * An application-wide event filter that turns key events for the main window and the windows it
 * owns into TShortCut values and passes them to RouteKey. A Host of callbacks reports on the
 * active editor, the focus and the action lists. The ShortcutOverride and KeyPress events of one
 * key are tracked as a pair, so each key is routed once and a taken key is swallowed at every
 * widget it reaches. InstallKeyRouting creates the filter and fills the keyboard and macro hooks
 * that are still empty. PlayMacroOfShortcut loads the macro bound to a shortcut and plays it in
 * the active editor.
 */
#include "keyroutingfilter.h"

#include "childform.h"
#include "childformmanager.h"
#include "dataactions.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "keyboard.h"
#include "macros.h"
#include "macrosedit.h"
#include "qf_documents.h"
#include "shortcutsdialog.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>

namespace {

// Widgets mark their part in routing through the "vellumoKeyRole" dynamic property; an unset
// property reads as an empty string.
QString RoleOf(const QWidget *W) { return W ? W->property("vellumoKeyRole").toString() : QString(); }

// True when W or any of its parents carries Role; a null W gives false.
bool HasAncestorWithRole(const QWidget *W, const QString &Role)
{
    for (; W; W = W->parentWidget())
        if (RoleOf(W) == Role)
            return true;
    return false;
}

// A box that edits one line of text: a line edit, an editable combo box
// (its line edit gives the focus to the box) or a spin box.
bool IsOneLineBox(const QWidget *W)
{
    if (!W)
        return false;
    if (qobject_cast<const QLineEdit *>(W) || qobject_cast<const QAbstractSpinBox *>(W))
        return true;
    const auto *combo = qobject_cast<const QComboBox *>(W);
    // A combo box counts only when it is editable.
    return combo && combo->isEditable();
}

} // namespace

// The key code goes in the low bits and the modifier flags are ORed on top: Ctrl+Shift+F3 gives
// 0x70 + 2 = 0x72 with scCtrl and scShift. Keys with no code give 0, and callers ignore 0.
TShortCut ShortCutFromKey(int Key, Qt::KeyboardModifiers Modifiers)
{
    TShortCut mods = 0;
    if (Modifiers & Qt::ShiftModifier)
        mods |= scShift;
    if (Modifiers & Qt::ControlModifier)
        mods |= scCtrl;
    if (Modifiers & Qt::AltModifier)
        mods |= scAlt;
    const bool keypad = Modifiers & Qt::KeypadModifier;
    int code = 0;
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z)
        code = 'A' + (Key - Qt::Key_A);
    else if (Key >= Qt::Key_0 && Key <= Qt::Key_9)
        code = keypad ? 0x60 + (Key - Qt::Key_0) : '0' + (Key - Qt::Key_0);
    else if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24)
        code = 0x70 + (Key - Qt::Key_F1);
    else {
        switch (Key) {
        case Qt::Key_Backspace: code = 0x08; break;
        case Qt::Key_Tab: code = 0x09; break;
        // Backtab is Shift+Tab, so Shift is added even when the event does not carry it.
        case Qt::Key_Backtab: code = 0x09; mods |= scShift; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: code = 0x0D; break;
        case Qt::Key_Escape: code = 0x1B; break;
        case Qt::Key_Space: code = 0x20; break;
        case Qt::Key_PageUp: code = 0x21; break;
        case Qt::Key_PageDown: code = 0x22; break;
        case Qt::Key_End: code = 0x23; break;
        case Qt::Key_Home: code = 0x24; break;
        case Qt::Key_Left: code = 0x25; break;
        case Qt::Key_Up: code = 0x26; break;
        case Qt::Key_Right: code = 0x27; break;
        case Qt::Key_Down: code = 0x28; break;
        case Qt::Key_Insert: code = 0x2D; break;
        case Qt::Key_Delete: code = 0x2E; break;
        default:
            // Keypad operators get their own codes. On the main keyboard the same keys fall
            // through to the character lookup below.
            if (keypad) {
                switch (Key) {
                case Qt::Key_Asterisk: code = 0x6A; break;
                case Qt::Key_Plus: code = 0x6B; break;
                case Qt::Key_Minus: code = 0x6D; break;
                case Qt::Key_Period: code = 0x6E; break;
                case Qt::Key_Slash: code = 0x6F; break;
                default: break;
                }
            }
            if (!code && Key > 0x20 && Key < 0x7F) {
                // A punctuation key: the key of the US layout that types the
                // character (a shifted character carries Shift already).
                bool shift = false, ctrl = false, alt = false;
                // Only the virtual key is used. The modifier flags VirtualKeyForChar reports are
                // dropped.
                const int vk = VirtualKeyForChar(QChar(Key), shift, ctrl, alt);
                if (vk != NoVirtualKey)
                    code = vk;
            }
        }
    }
    return code ? TShortCut(code | mods) : TShortCut(0);
}

TShortCut ShortCutFromKeyEvent(const QKeyEvent &Event) { return ShortCutFromKey(Event.key(), Event.modifiers()); }

// Looks up the active document on every call, so the Host callbacks always act on the editor shown
// now and do nothing when there is none.
TEasyEditWidget *TKeyRoutingFilter::ActiveEditor()
{
    TChildForm *f = DocumentManager().ActiveChild();
    return f ? f->Editor : nullptr;
}

TKeyRoutingFilter::TKeyRoutingFilter(QMainWindow *MainWindow, TDataActions &Module)
    : QObject(MainWindow), FMainWindow(MainWindow), FModule(Module)
{
    Host.FocusState = [this] { return FocusState(); };
    Host.EditorExists = [] { return ActiveEditor() != nullptr; };
    Host.EditorFocused = [] {
        TEasyEditWidget *e = ActiveEditor();
        QWidget *f = QApplication::focusWidget();
        // The editor counts as focused when the focus widget is the editor itself or any widget
        // inside it.
        return e && f && (f == e || e->isAncestorOf(f));
    };
    Host.PopupListShown = [] {
        TEasyEditWidget *e = ActiveEditor();
        return e && e->Editor().PopupListShowing();
    };
    Host.HidePopupList = [] {
        if (TEasyEditWidget *e = ActiveEditor())
            e->Editor().HidePopupListBox();
    };
    Host.Copy = [] {
        if (TEasyEditWidget *e = ActiveEditor())
            e->Editor().CopyToClipboard();
    };
    Host.Cut = [] {
        if (TEasyEditWidget *e = ActiveEditor())
            e->Editor().CutToClipboard();
    };
    Host.Paste = [] {
        if (TEasyEditWidget *e = ActiveEditor())
            e->Editor().PasteFromClipboard();
    };
    Host.CloseDocument = [this] {
        if (TAction *a = FModule.FindAction(QStringLiteral("ActClose")))
            FModule.Execute(*a);
    };
    // RouteKey can ask whether the data module's actions claim a shortcut.
    Host.ActionLists = [this](TShortCut ShortCut) { return FModule.IsShortCut(ShortCut); };
    // The filter sees the events of every object in the application; eventFilter narrows them to
    // the main window's windows.
    qApp->installEventFilter(this);
}

TKeyRoutingFilter::~TKeyRoutingFilter()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

TKeyFocusState TKeyRoutingFilter::FocusState() const
{
    TKeyFocusState s;
    const QWidget *active = QApplication::activeWindow();
    const QWidget *focus = QApplication::focusWidget();
    s.FindPanelFocused = HasAncestorWithRole(focus, QStringLiteral("FindPanel"));
    s.FindWindowActive = RoleOf(active) == QStringLiteral("FindWindow");
    s.TextBoxFocused = HasAncestorWithRole(focus, QStringLiteral("TextBox"));
    s.PromptWindowActive = RoleOf(active) == QStringLiteral("PromptWindow");
    s.ModalActive = active && (active->isModal() || QApplication::activeModalWidget() == active);
    // A one-line box inside a key capture box does not count as a line edit.
    s.LineEditFocused = IsOneLineBox(focus) && !HasAncestorWithRole(focus, QStringLiteral("KeyCapture"));
    return s;
}

bool TKeyRoutingFilter::OwnsActiveWindow() const
{
    if (!FMainWindow)
        return false;
    // Climbs from the active window through its owners. A dialog whose parent lies inside the main
    // window counts as owned; a window with no parent chain to it does not.
    for (const QWidget *w = QApplication::activeWindow(); w; w = w->parentWidget()) {
        if (w == FMainWindow)
            return true;
        w = w->window();
        if (w == FMainWindow)
            return true;
    }
    return false;
}

bool TKeyRoutingFilter::Route(const QKeyEvent &Event)
{
    const TShortCut sc = ShortCutFromKeyEvent(Event);
    // A key with no code is not routed and leaves FLastRoute as it was.
    if (!sc)
        return false;
    FLastRoute = RouteKey(sc, Host);
    return KeyRouteHandled(FLastRoute);
}

bool TKeyRoutingFilter::eventFilter(QObject *Watched, QEvent *Event)
{
    const QEvent::Type t = Event->type();
    if (t != QEvent::ShortcutOverride && t != QEvent::KeyPress)
        return false;
    // Events for non-widgets or for windows the main window does not own pass untouched.
    if (!Watched->isWidgetType() || !OwnsActiveWindow())
        return false;
    // A key capture box records every key as typed.
    if (RoleOf(QApplication::focusWidget()) == QStringLiteral("KeyCapture"))
        return false;
    auto *k = static_cast<QKeyEvent *>(Event);
    // Key events travel up the parent chain while no one accepts them; the
    // routing runs once, where the event is first delivered: the focus
    // widget, or the window when nothing has the focus.
    QWidget *w = static_cast<QWidget *>(Watched);
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : w->window();
    if (t == QEvent::ShortcutOverride) {
        // At parents that receive the propagated override, the answer repeats the target's, so a
        // taken key stays blocked there too.
        if (w != target)
            return FPending && FPendingTaken;
        // The key press that follows goes to the same widget.
        FPending = true;
        FPendingKey = k->key();
        FPendingModifiers = k->modifiers();
        // The key press that follows is matched by key and modifiers rather than routed again.
        FPendingTaken = Route(*k);
        if (FPendingTaken)
            k->accept(); // no shortcut map; the key press comes and is swallowed
        return FPendingTaken;
    }
    // A key press: announced by an override, or sent on its own (then routed
    // once).
    if (FPending && FPendingKey == k->key() && FPendingModifiers == k->modifiers()) {
        if (w == target)
            FPending = false;
        return FPendingTaken;
    }
    // An unannounced press is routed only at its target. Copies delivered to parents pass through.
    if (w != target)
        return false;
    return Route(*k);
}

// The filter belongs to MainWindow as its QObject parent. Each hook is filled only when empty, so
// on a second call the first filter's hooks stay in place.
TKeyRoutingFilter *InstallKeyRouting(QMainWindow *MainWindow, TDataActions &Module)
{
    auto *filter = new TKeyRoutingFilter(MainWindow, Module);
    if (!KeyFocusStateHook)
        KeyFocusStateHook = [filter = QPointer<TKeyRoutingFilter>(filter)] {
            return filter ? filter->FocusState() : TKeyFocusState();
        };
    if (!KeyboardHooks.DocumentActive)
        KeyboardHooks.DocumentActive = [] { return DocumentManager().ActiveChild() != nullptr; };
    if (!KeyboardHooks.RunMacro)
        KeyboardHooks.RunMacro = PlayMacroOfShortcut;
    if (!KeyboardHooks.ShowInformation)
        KeyboardHooks.ShowInformation = [w = QPointer<QMainWindow>(MainWindow)](const QString &Text) {
            QString t = Text;
            // CR LF line breaks become plain LF before the message box shows the text.
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            QMessageBox::information(w, w ? w->windowTitle() : QString(), t);
        };
    if (!MacroShortcutDialogHook)
        InstallMacroShortcutServices();
    return filter;
}

bool PlayMacroOfShortcut(int Shortcut)
{
    TEasyEditWidget *e = TKeyRoutingFilter::ActiveEditor();
    TCustomEasyEditSource *s = e ? e->Editor().EditSource() : nullptr;
    // Nothing plays without an editor with a source, or while the source's macro state is anything
    // other than csNoAction.
    if (!s || s->MacroState() != TEasyEditSourceMacroState::csNoAction)
        return false;
    QString title;
    TEasyUndoList list;
    bool saveAfter = false;
    // The macros are read from the file again on every call, so the latest saved bindings are
    // used.
    Macros().LoadMacrosFromFile();
    if (!Macros().ReadMacro(title, Shortcut, list, saveAfter))
        return false;
    // The stored undo list becomes the source's macro list, and PlayMacro replays that list using
    // the run count from MacroSettings.
    CopyUndoList(list, s->MacroList());
    PlayMacro(e->Editor(), MacroSettings.giMacroRunTimes, !MacroSettings.gbMacroRunTimes);
    // The macro's own flag decides whether the document is saved after the run.
    if (saveAfter)
        SaveActiveDocument();
    MacroSettings.gsMacroLastUsed = title;
    return true;
}
