/*
 * Shows the active document in an outside browser and runs the preview-related commands.
 * ExecFilePreview picks the file to show, either the rewritten preview file or the saved document
 * after prompting to save. It maps that file through PrepareWebserverIfNeeded and starts a given
 * launcher, a named browser or the desktop opener; each browser command only chooses the program.
 * Insert Color selects the colour value around the caret, lets the picker edit it and writes it
 * back. The preview switches flip a global setting, then apply it to the active document or to
 * every document window. The three hooks defined here start empty and are checked before each use.
 */
#include "cmd_preview.h"
#include "previewfiles.h"

#include "appfolders.h"
#include "codetext.h"
#include "langutil_declarations.h"
#include "childform.h"
#include "childformmanager.h"
#include "cmd_everyday.h"
#include "colorpicker.h"
#include "constants.h"
#include "dataactions.h"
#include "docloader.h"
#include "hooks.h"
#include "previewhost.h"
#include "qf_documents.h"
#include "qf_editor.h"

#include "easyedit.h"
#include "easysource.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTabBar>
#include <QUrl>

// Empty until installed elsewhere; the compare command then does nothing after choosing its file.
std::function<void(const QString &FileName)> CompareWithRemoteHook;
std::function<QString()> ProjectColorsHook;
std::function<void(QWidget *MainWindow)> ShowPreviewWindowHook;

namespace {

// ASCII only, unlike QChar::isLetterOrNumber, so an accented letter ends a hex value.
bool IsLatinOrDigit(QChar C)
{
    return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}

// Selects the colour value at the caret, when there is one.
void SelectColourAtCaret(TEasyEdit &E)
{
    const QPoint caret = E.CurrentPosition();
    const QString line = E.Lines()->GetStr(caret.y());
    const int column = E.GetRealChar(caret.y(), caret.x());
    int lineStart = 0;
    // The flat offset of the line start counts two break characters after each earlier line; e.g.
    // lines "ab" and "cdef" before the caret's line give 4 + 6 = 10.
    for (int i = 0; i < caret.y(); ++i)
        lineStart += int(E.Lines()->GetStr(i).size()) + 2;
    // The last colour function that starts before the caret.
    int function = -1;
    // Every occurrence of each of the four names before the caret is checked and the largest start
    // kept; e.g. in "rgb(1,2,3) hsl(4,5%,6%)" with the caret at 18 the function starts at 11.
    for (const char16_t *name : {u"rgb(", u"rgba(", u"hsl(", u"hsla("}) {
        const QString n = QString::fromUtf16(name);
        for (qsizetype p = line.indexOf(n); p >= 0 && p < column; p = line.indexOf(n, p + 1))
            function = std::max(function, int(p));
    }
    // Without a function, a hex-like word is selected only when nothing is selected and the caret
    // sits inside it: the character before must be '#' or a Latin letter or digit, and the one
    // after a Latin letter or digit.
    if (function < 0) {
        if (E.SelLength() > 0 || line.isEmpty() || column <= 0 || column >= line.size())
            return;
        const QChar before = line.at(column - 1);
        if (!(before == u'#' || IsLatinOrDigit(before)) || !IsLatinOrDigit(line.at(column)))
            return;
        // Widens both ways over Latin letters and digits, then takes in one '#' before the word;
        // e.g. "color:#a1b2c3;" with the caret after "a1" selects "#a1b2c3".
        int from = column, to = column;
        while (from > 0 && IsLatinOrDigit(line.at(from - 1)))
            --from;
        while (to < line.size() && IsLatinOrDigit(line.at(to)))
            ++to;
        if (from > 0 && line.at(from - 1) == u'#')
            --from;
        E.SetSelStart(lineStart + from);
        E.SetSelLength(to - from);
        return;
    }
    // The function is selected only when the caret lies before the first ')' after its start; the
    // selection then runs from the name through that ')', e.g. 10 characters for "rgb(1,2,3)".
    // With the caret past the ')', nothing is selected, and the hex fallback is not tried.
    const qsizetype close = line.indexOf(u')', function);
    if (close >= 0 && column < close) {
        E.SetSelStart(lineStart + function);
        E.SetSelLength(int(close) + 1 - function);
    }
}

void InsertColour(TEasyEdit &E)
{
    SelectColourAtCaret(E);
    // The picker keeps the notation of the text it is given.
    QString colour = E.SelText();
    // The picker gets the active document's colours and the project's as its lists. On cancel the
    // text stays as it was; on accept the selection, or the caret when nothing was selected,
    // receives the chosen colour.
    if (!ShowColorPickerForText(QApplication::activeWindow(), colour, LoadCSSColors(1), LoadCSSColors(2)))
        return;
    E.SetSelText(colour);
}

bool IsAddress(const QString &Name)
{
    const qsizetype colon = Name.indexOf(u"://");
    if (colon <= 1)
        return false;
    for (qsizetype i = 0; i < colon; ++i)
        if (!Name.at(i).isLetterOrNumber() && Name.at(i) != u'+' && Name.at(i) != u'-' && Name.at(i) != u'.')
            return false;
    return true;
}

// Edge without a stored path: the program of that name on the PATH.
bool LaunchEdgeFromPath(const QString &Name)
{
    // The first of the two names found on the PATH is started with the preview argument, in its
    // own folder. If that start fails, the second name is not tried and the error is shown.
    for (const char *program : {"microsoft-edge", "microsoft-edge-stable"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (found.isEmpty())
            continue;
        TShellServices &sh = ShellServices();
        if (sh.StartDetached && sh.StartDetached(found, {BrowserPreviewArgument(Name)}, QFileInfo(found).absolutePath()))
            return true;
        break;
    }
    DocumentPrompt(TDocPromptKind::Error, QStringLiteral("Launching Edge browser failed."), dpbOk);
    return false;
}

void PreviewIn(const QString &Path) { ExecFilePreview(Path); }

// The four preview switches: flip the check, store it, apply it.
bool ToggleSetting(TAction &Sender, bool &Setting)
{
    // The new value is the opposite of the action's current check, not of the old setting, so the
    // stored value always matches the check shown.
    Setting = !Sender.Checked();
    Sender.SetChecked(Setting);
    return Setting;
}

// The local side of a comparison with the remote copy: the saved document,
// or a temporary copy of an untitled one; empty when the user declined.
QString CompareFileOfActiveDocument()
{
    TChildForm *w = DocumentManager().ActiveChild();
    if (!w)
        return QString();
    // The comparison tool is checked before any save prompt, so without one nothing is saved.
    if (DiffPath.trimmed().isEmpty()) {
        DocumentPrompt(TDocPromptKind::Information,
                       QStringLiteral("You must first specify an external file comparison tool in Preferences."), dpbOk);
        return QString();
    }
    QString name = w->FName;
    // A document that is not a file on disk is first written to a temporary copy when that service
    // exists; its name counts only if the copy is a file.
    if (!QFileInfo(name).isFile() && EverydayServices().SaveTempCopy)
        name = EverydayServices().SaveTempCopy(QString());
    if (!QFileInfo(name).isFile()) {
        if (DocumentPrompt(TDocPromptKind::Information,
                           QStringLiteral("You must save this file before you can compare it with other files.\r\n\r\n"
                                          "Would you like to save it now?"),
                           dpbOk | dpbCancel) != dpbOk)
            return QString();
        SaveActiveDocument();
        // Saving may fail, be cancelled or change the active window; the compare goes on only if
        // the same window now names a real file.
        if (DocumentManager().ActiveChild() != w || !QFileInfo(w->FName).isFile())
            return QString();
        name = w->FName;
    }
    if (w->EditSource() && w->EditSource()->Modified()) {
        if (DocumentPrompt(TDocPromptKind::Information,
                           QStringLiteral("The document has changed since the last save. You must save the changes "
                                          "before you can compare it with other files.\r\n\r\n"
                                          "Save changes and continue?"),
                           dpbOk | dpbCancel) != dpbOk)
            return QString();
        if (!SaveActiveDocument())
            return QString();
        // After this save an untitled document keeps the temporary copy's name; otherwise the
        // freshly saved file is compared.
        if (!IsUntitledName(w->FName))
            name = w->FName;
    }
    return name;
}

} // namespace

QString LoadCSSColors(int Scope)
{
    // Any scope other than 1 asks the project hook, and without that hook the result is empty.
    if (Scope != 1)
        return ProjectColorsHook ? ProjectColorsHook() : QString();
    TChildForm *w = DocumentManager().ActiveChild();
    TEasyEdit *e = GetActiveEditor();
    if (!w || !e)
        return QString();
    // Only the listed document types are scanned; every other type gives an empty list.
    switch (w->DocType) {
    case 1: case 3: case 9: case 10: case 13: case 14: case 22:
        break;
    default:
        return QString();
    }
    QStringList colours;
    CollectStyleColors(CodeText(*e->Lines()), colours);
    // Sorting puts equal colours side by side and removeDuplicates keeps one of each; e.g. "#fff",
    // "#000", "#fff" becomes "#000\n#fff".
    colours.sort();
    colours.removeDuplicates();
    return colours.join(u'\n');
}

QString BrowserPreviewArgument(const QString &Name)
{
    if (IsAddress(Name))
        return Name;
    // A relative name is made absolute first, so the browser always gets a full file URL.
    return QUrl::fromLocalFile(QFileInfo(Name).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

QString PrepareWebserverIfNeeded(const QString &FileName, int DocType)
{
    return PreviewAddressFor(FileName, DocType);
}

bool ExecFilePreview(const QString &AppPath, const std::function<bool(const QString &Name)> &Launcher)
{
    TChildForm *w = DocumentManager().ActiveChild();
    if (!w) {
        // With no document window, a given program is started on its own and nothing else happens.
        if (!AppPath.isEmpty())
            return ShellOpenReportErrors(AppPath);
        return false;
    }
    QString name;
    TPreviewHost *host = TPreviewHost::Of(w);
    // The preview file is used when saving before preview is off or for style sheets, but only if
    // the window has a preview host; otherwise the saved document is shown.
    if ((NoSavePrev || w->DocType == dtCSS) && host) {
        host->UpdatePreviewFile(false, QString());
        name = host->PreviewDocument().PName;
    } else {
        // An untitled document must be saved first; the preview stops if the user declines, the
        // save fails or another window became active.
        if (IsUntitledName(w->FName)) {
            if (DocumentPrompt(TDocPromptKind::Information,
                               QStringLiteral("You must save the document before previewing it.\r\n\r\n"
                                              "Would you like to save it now?"),
                               dpbOk | dpbCancel) != dpbOk)
                return false;
            SaveActiveDocument();
            if (DocumentManager().ActiveChild() != w || IsUntitledName(w->FName))
                return false;
        } else if (w->EditSource() && w->EditSource()->Modified()) {
            if (DocumentPrompt(TDocPromptKind::Information,
                               QStringLiteral("Document has changed.\r\n\r\n"
                                              "Would you like to save it and preview the new version?"),
                               dpbYes | dpbNo) == dpbYes)
                SaveActiveDocument();
        }
        name = w->FName;
    }
    if (name.isEmpty())
        return false;
    name = PrepareWebserverIfNeeded(name, w->DocType);
    // A launcher receives the mapped name itself, not its file URL.
    if (Launcher)
        return Launcher(name);
    const QString argument = BrowserPreviewArgument(name);
    if (!AppPath.isEmpty())
        return ShellOpenReportErrors(AppPath, {argument});
    // The desktop's opener gets a URL, so a page with the executable bit is
    // shown, never run.
    return ShellOpenReportErrors(argument);
}

void BindPreviewCommands(TDataActions &A, QWidget *MainWindow)
{
    A.Bind(QStringLiteral("ActPreviewFull"), [MainWindow](TAction &) {
        if (ShowPreviewWindowHook)
            ShowPreviewWindowHook(MainWindow);
    });
    A.Bind(QStringLiteral("ActPreview"), [](TAction &) { PreviewIn(DefPreview); });
    A.Bind(QStringLiteral("ActPreviewFireFox"), [](TAction &) { PreviewIn(FireFoxPath); });
    A.Bind(QStringLiteral("ActPreviewOpera"), [](TAction &) { PreviewIn(OperaPath); });
    A.Bind(QStringLiteral("ActPreviewChrome"), [](TAction &) { PreviewIn(ChromePath); });
    A.Bind(QStringLiteral("ActPreviewEdge"), [](TAction &) {
        // Without a stored Edge path, the program is looked up on the PATH.
        if (EdgePath.isEmpty())
            ExecFilePreview(QString(), LaunchEdgeFromPath);
        else
            PreviewIn(EdgePath);
    });
    A.Bind(QStringLiteral("ActCompareWithRemote"), [](TAction &) {
        const QString name = CompareFileOfActiveDocument();
        if (name.isEmpty())
            return;
        if (CompareWithRemoteHook)
            CompareWithRemoteHook(name);
    });
    A.Bind(QStringLiteral("ActPreviewToolbar"), [](TAction &Sender) {
        // The setting changes even without an active document; only showing or hiding the bar
        // needs an editor.
        const bool on = ToggleSetting(Sender, PreviewToolbar);
        TChildForm *w = DocumentManager().ActiveChild();
        if (!w || !GetActiveEditor())
            return;
        if (QWidget *bar = w->findChild<QWidget *>(QStringLiteral("PreviewToolbar")))
            bar->setVisible(on);
    });
    A.Bind(QStringLiteral("ActPreviewRulers"), [](TAction &Sender) {
        const bool on = ToggleSetting(Sender, PreviewRulers);
        if (TChildForm *w = DocumentManager().ActiveChild(); w && GetActiveEditor())
            if (TPreviewHost *host = TPreviewHost::Of(w))
                host->SetShowRulers(on);
    });
    A.Bind(QStringLiteral("ActPreviewSynch"), [](TAction &Sender) {
        const bool on = ToggleSetting(Sender, PreviewSynch);
        // Switching reloads the page, which sets up its caret handler again.
        if (TChildForm *w = DocumentManager().ActiveChild(); w && GetActiveEditor())
            if (TPreviewHost *host = TPreviewHost::Of(w))
                host->SetSynchronize(on);
    });
    A.Bind(QStringLiteral("ActPreviewTabs"), [](TAction &Sender) {
        const bool on = ToggleSetting(Sender, PreviewTabs);
        // Every document window follows, not only the active one. Turning tabs off also returns to
        // the first tab, and a type that cannot use preview tabs keeps them hidden even when on.
        for (TChildForm *w : DocumentManager().Children()) {
            if (!w->TabSet)
                continue;
            w->TabSet->setVisible(on && TPreviewHost::CanUsePreviewTabs(w->DocType));
            if (!on)
                w->TabSet->setCurrentIndex(0);
        }
    });

    A.Bind(QStringLiteral("ActColToHex"), [](TAction &) {
        if (!DocumentManager().ActiveChild())
            return;
        if (TEasyEdit *e = GetActiveEditor())
            InsertColour(*e);
    });
}
