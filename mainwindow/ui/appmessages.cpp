/*
 * Turns key presses into shortcut values and filters the application's key events. ShortCutOfKey
 * builds a text such as "Ctrl+Shift+F5" and converts it with TextToShortCut. Once Install has put
 * the filter on qApp, it handles Ctrl+Tab inside the active document by running the tab actions.
 * It matches other presses against the shortcuts of the previous and next view actions and calls
 * the owner's callbacks. The owner must set those callbacks; while MainWindow is empty or answers
 * nullptr, every event passes on.
 */
#include "appmessages.h"

#include "dataactions.h"
#include "shortcuttext.h"
#include "smallforms.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

TShortCut ShortCutOfKey(const QKeyEvent &Key)
{
    const int k = Key.key();
    QString name;
    // Qt's codes for letters and digits are their upper-case character codes, so QChar(k) is the
    // name; Key_A gives "A".
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        name = QChar(k);
    else if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        name = QStringLiteral("F%1").arg(k - Qt::Key_F1 + 1);
    else {
        static const std::pair<int, const char *> names[] = {
            {Qt::Key_PageUp, "PgUp"}, {Qt::Key_PageDown, "PgDn"}, {Qt::Key_Home, "Home"}, {Qt::Key_End, "End"},
            {Qt::Key_Left, "Left"},   {Qt::Key_Right, "Right"},   {Qt::Key_Up, "Up"},     {Qt::Key_Down, "Down"},
            {Qt::Key_Insert, "Ins"},  {Qt::Key_Delete, "Del"},    {Qt::Key_Tab, "Tab"},   {Qt::Key_Escape, "Esc"},
        };
        for (const auto &[key, text] : names)
            if (key == k)
                name = QLatin1String(text);
    }
    // A key outside these sets gives 0. The view check below never matches 0, because it requires
    // a non-zero shortcut.
    if (name.isEmpty())
        return 0;
    const Qt::KeyboardModifiers m = Key.modifiers();
    // Modifiers are always written Ctrl, Shift, Alt in that order, so Ctrl+Shift with F5 gives
    // "Ctrl+Shift+F5". Meta is not included.
    const QString text = QString::fromLatin1(m & Qt::ControlModifier ? "Ctrl+" : "")
        + QString::fromLatin1(m & Qt::ShiftModifier ? "Shift+" : "") + QString::fromLatin1(m & Qt::AltModifier ? "Alt+" : "")
        + name;
    return TextToShortCut(text);
}

namespace {

} // namespace

TAppMessageFilter::TAppMessageFilter(QObject *Parent) : QObject(Parent)
{
    // This is the default floating-window test; the owner may replace it.
    IsFloatingWindow = [](QWidget *w) { return qobject_cast<TfmFloating *>(w) != nullptr; };
}

TAppMessageFilter::~TAppMessageFilter()
{
    // The filter is removed only if it was installed and the application object still exists at
    // destruction.
    if (FInstalled && qApp)
        qApp->removeEventFilter(this);
}

void TAppMessageFilter::Install()
{
    // The flag makes a second call do nothing, so the filter is installed at most once.
    if (FInstalled)
        return;
    qApp->installEventFilter(this);
    FInstalled = true;
}

bool TAppMessageFilter::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::KeyPress && Event->type() != QEvent::ShortcutOverride)
        return false;
    QWidget *main = MainWindow ? MainWindow() : nullptr;
    if (!main)
        return false;
    // Each key press reaches the filter once per receiver in the parent
    // chain; only the focus widget's own event counts.
    if (Watched != QApplication::focusWidget() && Watched != QApplication::activeWindow())
        return false;
    auto *key = static_cast<QKeyEvent *>(Event);
    TDataActions *actions = DataActions();
    QWidget *document = ActiveDocument ? ActiveDocument() : nullptr;
    QWidget *active = QApplication::activeWindow();
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    if (ctrl && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && document && actions
        && (active == main || (IsFloatingWindow && IsFloatingWindow(active)))) {
        QWidget *focus = QApplication::focusWidget();
        if (focus && (focus == document || document->isAncestorOf(focus))) {
            // Accepting the override tells Qt the widget wants the key rather than a shortcut, so
            // the KeyPress that follows reaches this filter.
            if (Event->type() == QEvent::ShortcutOverride) {
                Event->accept();
                return true;
            }
            // Qt may report Shift+Tab as Key_Backtab, so both forms count as backward.
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            actions->Action(back ? ActionId::ActTabPrevious : ActionId::ActTabNext)->Execute();
            return true;
        }
    }
    // The view keys count only when the document's own window is the active window.
    if (Event->type() != QEvent::KeyPress || !actions || !document || active != document)
        return false;
    const TShortCut pressed = ShortCutOfKey(*key);
    // Pointers to the callback members are stored, so the callbacks as they stand at each press
    // are the ones called.
    const std::pair<ActionId, std::function<void()> *> views[] = {
        {ActionId::ActPreviousView, &PreviousCodeView}, {ActionId::ActNextView, &NextCodeView}};
    for (const auto &[id, run] : views) {
        const TShortCut sc = actions->Action(id)->ShortCut();
        // Actions without a shortcut and unset callbacks are skipped; the first match wins.
        if (sc != 0 && sc == pressed && *run) {
            (*run)();
            return true;
        }
    }
    return false;
}
