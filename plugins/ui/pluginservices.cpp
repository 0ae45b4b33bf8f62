/*
 * Connects the plug-in runtime to the Qt interface. InstallPluginServices fills the plug-in host's
 * callbacks with message boxes, input and folder dialogs, output-panel writes and desktop opening,
 * and sets the editor, project and startup hooks that forward events as plug-in signals. The hooks
 * must run in startup order: LoadAllPlugins clears WindowReady, so output written while plug-ins
 * load is queued. The first-show hooks set WindowReady again, and RaiseReadySignal replays the
 * queue into the output panel before raising the ready signal. ReleasePlugins unloads everything
 * and resets this state.
 */
#include "pluginservices.h"

#include "dataactions.h"
#include "freezewatchdog.h"
#include "openfiledialog.h"
#include "pluginscript.h"
#include "hooks.h"
#include "keyboardshortcuts.h"
#include "outputpanel.h"
#include "pluginhost.h"
#include "pluginloader.h"
#include "pluginmanager.h"
#include "plugininstall.h"
#include "pluginsignals.h"
#include "programfolder.h"
#include "projects.h"
#include "scriptcompletion.h"
#include "scriptdocuments.h"
#include "startup.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QTreeWidget>
#include <QUrl>

#include <utility>

namespace {

// Set whenever output is queued or written with AppReady false. The ready hook then shows the
// panel once and clears it.
bool MustShowOutputAfterStart = false;
// The plug-ins load while the main window is being made, before it can hold
// the output panel: their lines wait here and are listed at the first show.
bool WindowReady = false;
// Title and message pairs queued by Output until WindowReady is set; they are replayed in order
// with AppReady true.
QList<QPair<QString, QString>> WaitingOutput;

// Dialogs opened for plug-ins are parented to whichever window is active, which may be null.
QWidget *Owner() { return QApplication::activeWindow(); }

// Before WindowReady the line is only queued. After that, the panel is shown when AppReady is true
// or a panel already exists; otherwise it is only created. The list is reset to one column titled
// Title unless it already shows exactly that visible header, so lines with the same title build
// one list and a new title starts a fresh list.
void Output(const QString &Title, const QString &Msg, bool AppReady)
{
    if (!WindowReady) {
        WaitingOutput << qMakePair(Title, Msg);
        MustShowOutputAfterStart = true;
        return;
    }
    TpnOutput *panel = OutputPanel(false);
    if (AppReady || panel) {
        ShowOutputPanel();
        panel = OutputPanel(true);
    } else {
        panel = OutputPanel(true);
    }
    if (!panel)
        return;
    QTreeWidget *lv = panel->lvOutput;
    const bool same = lv->columnCount() == 1 && !lv->isHeaderHidden() && lv->headerItem()->text(0) == Title
                      && !lv->isHidden();
    if (!same) {
        panel->Initialize();
        lv->setColumnCount(1);
        lv->setHeaderHidden(false);
        lv->setHeaderLabels({Title});
        lv->header()->setStretchLastSection(true);
    }
    auto *item = new QTreeWidgetItem(lv, {Msg});
    lv->scrollToItem(item);
    if (!AppReady)
        MustShowOutputAfterStart = true;
}

QChar KeyChar(int Key, int Modifiers)
{
    // Letters follow Shift: Key_A with Shift gives 'A', without it 'a'. Other printable ASCII keys
    // map to their own character, and anything else gives a null QChar.
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z)
        return (Modifiers & Qt::ShiftModifier) ? QChar(Key) : QChar(Key).toLower();
    if (Key >= Qt::Key_Space && Key <= Qt::Key_AsciiTilde)
        return QChar(Key);
    return QChar();
}

} // namespace

// For "keypress", a non-zero Key is taken as the character code, passed to RaiseKeypressSignal,
// and the returned character is written back. For "keydown", the key becomes text plus a mask of
// Shift=1, Alt=2 and Ctrl=4, so Ctrl+Shift gives 5. If the scripts return the same text, nothing
// changes. An empty result cancels the key by setting Key to 0; otherwise the first returned
// character becomes the new key.
void RaiseKeySignalForDocument(const char *Name, int &Key, int &Modifiers)
{
    if (qstrcmp(Name, "keypress") == 0) {
        if (Key == 0)
            return;
        QChar c = QChar(char16_t(Key));
        RaiseKeypressSignal(c);
        Key = c.unicode();
        return;
    }
    const QChar c = KeyChar(Key, Modifiers);
    const QString text = c.isNull() ? QString() : QString(c);
    int shift = 0;
    if (Modifiers & Qt::ShiftModifier)
        shift |= 1;
    if (Modifiers & Qt::AltModifier)
        shift |= 2;
    if (Modifiers & Qt::ControlModifier)
        shift |= 4;
    const QString left = RaiseKeydownSignal(text, shift);
    if (left == text)
        return;
    if (left.isEmpty()) {
        Key = 0;
        return;
    }
    const QChar n = left[0];
    // Shift, Ctrl and Alt are dropped from the replacement key; Shift comes back only for an ASCII
    // capital letter.
    int mods = Modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (n.isLetter() && n.unicode() < 128) {
        // Example: a returned 'x' becomes Key_X with no modifiers, and 'X' becomes Key_X with
        // Shift. A non-letter such as '1' uses its character code, which equals Qt's key code for
        // ASCII.
        Key = Qt::Key_A + (n.toUpper().unicode() - u'A');
        if (n.isUpper())
            mods |= Qt::ShiftModifier;
    } else {
        Key = n.unicode();
    }
    Modifiers = mods;
}

void InstallPluginServices()
{
    InstallDocumentScriptObjects();
    InstallCompletionSignals();
    // Freeze reports start with the line for the running plug-in.
    FreezeReportHeadHook = [] { return RunningPluginReportLine(); };
    TPluginHost &h = PluginHost();
    h.Ask = [](const QString &Caption, const QString &Text, bool Warning) {
        QMessageBox box(Warning ? QMessageBox::Warning : QMessageBox::NoIcon, Caption, Text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Owner());
        const int r = box.exec();
        // Any result other than Yes or No, such as closing the box, maps to Cancel.
        return r == QMessageBox::Yes ? TPluginAnswer::Yes : r == QMessageBox::No ? TPluginAnswer::No
                                                                                  : TPluginAnswer::Cancel;
    };
    h.ShowMessage = [](TPluginMessageKind Kind, const QString &Caption, const QString &Text) {
        // Error, Warning and Plain get the critical, warning and no icon; every other kind gets
        // the information icon.
        const QMessageBox::Icon icon = Kind == TPluginMessageKind::Error     ? QMessageBox::Critical
                                       : Kind == TPluginMessageKind::Warning ? QMessageBox::Warning
                                       : Kind == TPluginMessageKind::Plain   ? QMessageBox::NoIcon
                                                                             : QMessageBox::Information;
        QMessageBox box(icon, Caption, Text, QMessageBox::Ok, Owner());
        box.exec();
    };
    h.Confirm = [](const QString &Caption, const QString &Text) {
        QMessageBox box(QMessageBox::NoIcon, Caption, Text, QMessageBox::Ok | QMessageBox::Cancel, Owner());
        return box.exec() == QMessageBox::Ok;
    };
    h.Input = [](const QString &Caption, const QString &Prompt, const QString &Default, bool &Ok) {
        return QInputDialog::getText(Owner(), Caption, Prompt, QLineEdit::Normal, Default, &Ok);
    };
    h.Output = Output;
    h.ClearOutput = [] {
        if (TpnOutput *panel = OutputPanel(false)) {
            panel->lvOutput->clear();
            panel->lvOutput->setColumnCount(0);
        }
    };
    // The second argument is ignored. fromUserInput turns a plain path into a file URL, and an
    // error box appears if the desktop cannot open it.
    h.ExecuteFile = [](const QString &FileName, const QString &) {
        const QUrl url = QUrl::fromUserInput(FileName);
        if (!QDesktopServices::openUrl(url))
            QMessageBox::critical(Owner(), ApplicationTitle(), QStringLiteral("Cannot open ") + FileName);
    };
    // Folder is both input and output: it seeds the chooser and is replaced only when a folder is
    // picked. An empty choice returns false and leaves Folder unchanged.
    h.BrowseForFolder = [](QString &Folder, const QString &Title, bool AllowNewFolder) {
        const QString chosen = TFileChooser::ChooseFolder(Owner(), Title, Folder, AllowNewFolder);
        if (chosen.isEmpty())
            return false;
        Folder = chosen;
        return true;
    };
    RaiseDocumentSignalHook = [](const QString &Name, QObject *Document) {
        QVariant r;
        RaiseDocumentSignal(Name, Document, r);
    };
    RaiseKeySignalHook = [](const QString &Name, QObject *, int &Key, int &Modifiers) {
        // Any name other than "keypress" is treated as "keydown".
        RaiseKeySignalForDocument(Name == QLatin1String("keypress") ? "keypress" : "keydown", Key, Modifiers);
    };
    RaiseGutterImageSignalHook = [](int Line, int Char, const QRect &Rect, QPainter &Canvas) {
        RaiseGutterImageSignal(Line, Char, Rect, Canvas);
    };
    ProjectPluginSignalHook = [](const QString &Signal) {
        QVariant r;
        RaisePluginSignal(Signal, r);
    };
    // Clears WindowReady so output written during loading is queued. Shipped plug-ins are
    // installed only when IsSafeMode reports false; LoadAllPlugins runs either way with the same
    // parameters.
    PluginWindowHooks.LoadAllPlugins = [](const QStringList &Params) {
        WindowReady = false;
        if (!IsSafeMode(Params))
            InstallShippedPlugins(ProgramDataFolder() + QStringLiteral("/plugins"));
        LoadAllPlugins(Params);
    };
    PluginWindowHooks.RaiseExitSignal = [] { RaiseExitSignal(); };
    // Both first-show hooks set WindowReady, so whichever runs first ends the queueing. The
    // keyboard file is regenerated only when pending plug-ins were installed and an actions module
    // exists.
    FirstShowHooks.InstallWaitingPlugins = [] {
        WindowReady = true;
        if (InstallPendingPlugins() && DataActions())
            RegenerateKeyboardFile(*DataActions());
    };
    FirstShowHooks.RaiseReadySignal = [] {
        WindowReady = true;
        if (MustShowOutputAfterStart) {
            MustShowOutputAfterStart = false;
            ShowOutputPanel();
            // The queue is swapped out before the replay, so Output, now seeing WindowReady,
            // writes straight to the panel and the lines appear in their original order.
            const auto lines = std::exchange(WaitingOutput, {});
            for (const auto &[title, msg] : lines)
                Output(title, msg, true);
        }
        RaiseReadySignal();
    };
}

void BindPluginCommands(TDataActions &Actions, QWidget *MainWindow)
{
    // The manager opens modally over the main window passed in here, not over the active window.
    Actions.Bind(ActionId::ActManagePlugins, [MainWindow](TAction &) { ShowPluginManager(MainWindow); });
    Actions.Hooks.RaiseUpdateCodeTypeSignal = [](int Kind) { RaiseUpdateCodeTypeSignal(Kind); };
}

// Resets the startup state so a later load queues output from scratch; any lines still queued are
// dropped.
void ReleasePlugins()
{
    UnloadAllPlugins();
    MustShowOutputAfterStart = false;
    WindowReady = false;
    WaitingOutput.clear();
}
