/*
 * Runs the code-tool commands on the active document and writes back what the tools answer.
 * StartTool maps the command name and the document type to a tool call and hands the editor's
 * lines to that tool's hook, together with a handler from MakeToolResultHandler. The handler runs
 * later, when the tool replies: it either shows the error through ShowToolError, moving the caret
 * to the reported line, or puts the result in place of the text through ReplaceWholeText. JSHint
 * replies go instead through MakeJsLintResultHandler into ShowToolMessages, as does CSS Check. The
 * same binder also wires the gradient background, the file lists, About and Lock Toolbars; Lock
 * Toolbars toggles the shared LockToolbars flag.
 */
#include "cmd_codetools.h"

#include "appfolders.h"
#include "childform.h"
#include "childformmanager.h"
#include "cmd_everyday.h"
#include "cmd_markup.h"
#include "codetext.h"
#include "codetoolgate.h"
#include "constants.h"
#include "dataactions.h"
#include "docrecovery.h"
#include "editprocs.h"
#include "editprocs_css.h"
#include "filenames.h"
#include "hooks.h"
#include "openfiledialog.h"
#include "qf_editor.h"
#include "smallforms.h"

#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QToolBar>

// Empty until the web tools install it; GradientBackground then returns false, so Gradient
// Background changes nothing.
std::function<bool(QString &Value)> ShowGradientDialogHook;
// Set by the output panel; when empty, ShowToolMessages falls back to an information box.
std::function<void(const QString &Title, const QStringList &Messages, const QList<int> &Images)>
    ShowToolMessagesHook;
// When empty, the file-list commands use TFileChooser's own save and open dialogs.
std::function<QString(bool Save)> FileListDialogHook;
// When empty, CheckCss returns at once.
std::function<bool(const QString &Text, const QString &Profile, bool Markup, QList<TCssCheckMessage> &Messages)>
    CssCheckHook;

namespace {

TChildForm *ActiveWindow() { return DocumentManager().ActiveChild(); }

// Collects the text line by line through GetStr; line breaks are not included.
QStringList EditorLines(TEasyEdit &E)
{
    QStringList lines;
    for (int i = 0; i < E.LineCount(); ++i)
        lines << E.Lines()->GetStr(i);
    return lines;
}

// Shows a tool's error; an "[n]" at the start of a line names the n-th line
// of the text sent, which began on the document's 0-based line BaseLine:
// the caret goes there and the marks leave the message.
void ShowToolError(TChildForm &Window, const QString &ErrorText, int BaseLine)
{
    TEasyEdit &E = Window.Editor->Editor();
    // The pattern is anchored to a line start with MultilineOption, so match() finds the first
    // "[n]" at the start of any line. The later remove() strips every such mark.
    static const QRegularExpression mark(QStringLiteral("^\\[[0-9]+\\]"), QRegularExpression::MultilineOption);
    QString text = ErrorText;
    const QRegularExpressionMatch m = mark.match(text);
    if (m.hasMatch()) {
        bool ok = false;
        // Takes the digits between the brackets: for "[12]" the length is 4, so mid(1, 2) gives
        // "12".
        int n = m.captured(0).mid(1, m.capturedLength(0) - 2).toInt(&ok);
        if (!ok)
            n = 1;
        text.remove(mark);
        const int line = std::clamp(BaseLine + n - 1, 0, std::max(0, E.LineCount() - 1));
        GoToTextPoint(E, QPoint(0, line), true);
    }
    DocumentErrorMessage(QStringLiteral("The operation could not be performed due to following error:\r\n\r\n") + text);
    Window.Editor->setFocus();
}

// Puts Text (CR LF or LF line breaks, one final break dropped; the
// document keeps its own final line break) in place of
// the editor's whole text in one undo step: the numbered bookmarks go, the
// caret goes to the start.
void ReplaceWholeText(TEasyEdit &E, const QString &Text)
{
    // Both texts are brought to LF form and stripped of one final break, so the comparison below
    // ignores line-break style.
    QString t = Text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (t.endsWith(u'\n'))
        t.chop(1);
    QString current = CodeText(*E.Lines());
    current.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (current.endsWith(u'\n'))
        current.chop(1);
    // A document that ends with a line break has an empty last line; it
    // keeps the break before it whatever the tool did with its last line.
    const int lines = E.LineCount();
    if (lines > 1 && E.Lines()->GetStr(lines - 1).isEmpty() && !t.endsWith(u'\n'))
        t += u'\n';
    // An unchanged result leaves the document alone: no undo step and no lost bookmarks.
    if (t == current)
        return;
    t.replace(u'\n', QStringLiteral("\r\n"));
    TCustomEasyEditSource *source = E.EditSource();
    source->ClearAllBookmarks();
    source->BeginSourceUpdate(oprOther);
    source->LockUndo();
    E.SetSelStart(0);
    // The selection covers the whole text except its last two characters, and is clamped at 0 for
    // a text shorter than that.
    E.SetSelLength(std::max(0, int(CodeText(*E.Lines()).size()) - 2));
    // The selection is replaced under LockUndo inside one source update, so the whole replacement
    // undoes as a single step.
    E.SetSelText(t);
    E.SetSelStart(0);
    source->UnlockUndo();
    source->EndSourceUpdate();
}

} // namespace

// The hook, when set, takes everything, including the empty case.
void ShowToolMessages(const QString &Title, const QStringList &Messages, const QList<int> &Images)
{
    if (ShowToolMessagesHook) {
        ShowToolMessagesHook(Title, Messages, Images);
        return;
    }
    if (Messages.isEmpty()) {
        DocumentPrompt(TDocPromptKind::Information, Title + QStringLiteral(":\r\n\r\nNo problems were found."), dpbOk);
        return;
    }
    // Only the first 40 messages are listed. For example, 45 messages show 40 lines plus "... and
    // 5 more."
    constexpr int shown = 40;
    QStringList lines = Messages.mid(0, shown);
    if (Messages.size() > shown)
        lines << QStringLiteral("... and %1 more.").arg(Messages.size() - shown);
    DocumentPrompt(TDocPromptKind::Information, Title + QStringLiteral(":\r\n\r\n") + lines.join(QStringLiteral("\r\n")),
                   dpbOk);
}

// CSS Check: the style sheet, or every style block of a page, checked
// against the user's CSS profile; one line per message in document order
// with the rule's selector, line:column (as the editor counts them), kind
// and text.
void CheckCss()
{
    TChildForm *w = ActiveWindow();
    TEasyEdit *e = GetActiveEditor();
    if (!w || !e || !CssCheckHook)
        return;
    // Only the document types listed here are checked; any other type returns without a message.
    static const QList<int> types = {1, 3, 9, 10, 13, 14, 21, 22};
    if (!types.contains(w->DocType))
        return;
    // Lets pending events be handled before the editor's text is read.
    QApplication::processEvents();
    // Lines are joined with CR LF, so the Start positions in the replies count two characters per
    // line break, matching the editor's positions.
    const QString text = EditorLines(*e).join(QStringLiteral("\r\n"));
    QList<TCssCheckMessage> messages;
    // Markup is true for every type but dtCSS, so pages and the other listed types are scanned for
    // style blocks.
    if (!CssCheckHook(text, CSSSpec, w->DocType != dtCSS, messages)) {
        DocumentPrompt(TDocPromptKind::Information, QStringLiteral("There are no style blocks or they all are empty."),
                       dpbOk);
        return;
    }
    // An empty list shows nothing at all; the all-clear box of ShowToolMessages is not reached
    // from here.
    if (messages.isEmpty())
        return;
    QStringList lines;
    for (const TCssCheckMessage &m : messages) {
        // Start is 1-based, so it is lowered by one (not below 0) before being turned into a
        // 0-based column and line. Both get one added for display.
        const QPoint at = e->PosToTextPoint(qMax(0, m.Start - 1));
        const QString kind = m.Type == 0   ? QStringLiteral("Error")
                             : m.Type == 1 ? QStringLiteral("Warning")
                                           : QStringLiteral("Information");
        lines << QStringLiteral("%1  %2:%3  %4: %5")
                     .arg(m.Selector.isEmpty() ? QStringLiteral("-") : m.Selector)
                     .arg(at.y() + 1)
                     .arg(at.x() + 1)
                     .arg(kind, m.Text.trimmed());
    }
    ShowToolMessages(QStringLiteral("CSS Check"), lines);
}

namespace {

void ShowMessages(const QString &Title, const QStringList &Messages) { ShowToolMessages(Title, Messages); }

// Starts the tool of Call on the active document; a tool that is not
// installed does nothing.
void StartTool(const QString &Action)
{
    TChildForm *w = ActiveWindow();
    if (!w)
        return;
    // The call carries the tool, its mode, its language and whether the text is markup;
    // TCodeTool::None means this command does not apply to this document type.
    const TCodeToolCall call = CodeToolCallFor(Action, w->DocType);
    if (call.Tool == TCodeTool::None)
        return;
    TEasyEdit *e = GetActiveEditor();
    // JsHint is the only tool that may run without an editor; it gets the document type rather
    // than the lines, so lines stay empty.
    if (!e && call.Tool != TCodeTool::JsHint)
        return;
    const TCodeToolHooks &hooks = CodeToolHooks();
    const QStringList lines = e ? EditorLines(*e) : QStringList();
    switch (call.Tool) {
    case TCodeTool::PrettierCss:
        if (!hooks.RunPrettierCss)
            return;
        // Each tool replies through a handler bound to this window, so the result goes back to the
        // document that sent the text even if another window is active by then.
        hooks.RunPrettierCss(call.Mode, MakeToolResultHandler(w), lines, call.Language, call.Markup);
        return;
    case TCodeTool::PrettierJs:
        if (!hooks.RunPrettierJs)
            return;
        hooks.RunPrettierJs(call.Mode, MakeToolResultHandler(w), lines, call.Markup);
        return;
    case TCodeTool::CSSComb:
        if (!hooks.RunCSSComb)
            return;
        hooks.RunCSSComb(call.Mode, MakeToolResultHandler(w), lines, call.Markup);
        return;
    case TCodeTool::CSSO:
        if (!hooks.RunCSSO)
            return;
        hooks.RunCSSO(MakeToolResultHandler(w), lines, call.Markup);
        return;
    case TCodeTool::JsHint: {
        if (!hooks.RunJsHint)
            return;
        bool started = false;
        // JsHint and Terser report through started whether they could run at all. When they could
        // not, a prompt says so; any later reply goes through the handler.
        hooks.RunJsHint(call.Mode, MakeJsLintResultHandler(), w->DocType, started);
        if (!started)
            DocumentPrompt(TDocPromptKind::Information, QString::fromUtf16(MsgJsHintNotStarted), dpbOk);
        return;
    }
    case TCodeTool::Terser: {
        if (!hooks.RunTerser)
            return;
        bool started = false;
        hooks.RunTerser(MakeToolResultHandler(w), lines, call.Markup, started);
        if (!started)
            DocumentPrompt(TDocPromptKind::Information, QString::fromUtf16(MsgTerserNotStarted), dpbOk);
        return;
    }
    case TCodeTool::None:
        return;
    }
}

bool GradientBackground(TEasyEdit &E)
{
    TChildForm *w = ActiveWindow();
    QString word;
    // Only a caret in CSS code qualifies; word is filled but not used here.
    if (GetActiveCodeData(word) != clCSS)
        return false;
    QString value;
    TStyleSelector rule;
    // Without a rule around the caret there is nothing to set the value in.
    if (!FindCssRuleAtCaret(E, w->DocType, rule))
        return false;
    // When several background-image declarations hold a linear gradient, the last one seeds the
    // dialog; otherwise the dialog starts empty.
    for (const TCSSProperty &p : rule.Properties)
        if (p.PropertyName.compare(QLatin1String("background-image"), Qt::CaseInsensitive) == 0
            && p.PropertyValue.toLower().startsWith(QLatin1String("linear-gradient")))
            value = p.PropertyValue;
    if (!ShowGradientDialogHook || !ShowGradientDialogHook(value))
        return false;
    TCustomEasyEditSource *source = E.EditSource();
    source->BeginSourceUpdate(oprOther);
    source->LockUndo();
    // If the write throws, the undo lock and the source update are closed before the exception
    // goes on, so the editor is not left inside an update.
    try {
        SetCssPropertyAtCaret(E, QStringLiteral("background-image"), value, {QStringLiteral("linear-gradient")});
    } catch (...) {
        source->UnlockUndo();
        source->EndSourceUpdate();
        throw;
    }
    source->UnlockUndo();
    source->EndSourceUpdate();
    // Returning true makes the ActCSSGradient command select the rule's declarations afterwards.
    return true;
}

} // namespace

TToolResultHandler MakeToolResultHandler(TChildForm *Window)
{
    // QPointer turns null when the window is destroyed, so a reply that comes after the window is
    // gone finds no window and is dropped.
    QPointer<TChildForm> window(Window);
    return [window](const QString &Result, const QString &Error, const TToolBlock &Block) {
        // A closed window drops the reply.
        if (!window || window->FlagClosed || !window->Editor)
            return;
        TEasyEdit &e = window->Editor->Editor();
        const QString text = CodeText(*e.Lines());
        // An error wins over any result, and is shown even when the text has changed since.
        if (!Error.isEmpty()) {
            ShowToolError(*window, Error, Block.BaseLine);
            return;
        }
        // An empty Original skips the check. Otherwise any difference between the current whole
        // text and Original drops the result with a prompt.
        if (!Block.Original.isEmpty() && text != Block.Original) {
            DocumentPrompt(TDocPromptKind::Information,
                           QStringLiteral("The code changed while the tool was working; its result was not applied."),
                           dpbOk);
            return;
        }
        ReplaceWholeText(e, Result);
    };
}

TToolResultHandler MakeJsLintResultHandler()
{
    return [](const QString &Result, const QString &Error, const TToolBlock &) {
        if (!Error.isEmpty()) {
            DocumentErrorMessage(Error);
            return;
        }
        QJsonParseError parse;
        // Replies longer than 400000 characters are not parsed and end up reported as unreadable.
        const QJsonDocument doc = Result.size() <= 400000 ? QJsonDocument::fromJson(Result.toUtf8(), &parse)
                                                            : QJsonDocument();
        // The answer must be a JSON object whose "errors" member is an array. An empty array gives
        // an empty list, and ShowToolMessages handles that.
        if (!doc.isObject() || !doc.object().value(QLatin1String("errors")).isArray()) {
            DocumentErrorMessage(QStringLiteral("The JavaScript checker gave an answer that cannot be read."));
            return;
        }
        QStringList messages;
        for (const QJsonValue &v : doc.object().value(QLatin1String("errors")).toArray()) {
            const QJsonObject o = v.toObject();
            const QString code = o.value(QLatin1String("code")).toString();
            // The kind comes from the code's first letter: "E" gives Error, "W" gives Warning,
            // anything else Info. Missing line or character values read as 0.
            const QString kind = code.startsWith(u'E')   ? QStringLiteral("Error")
                                 : code.startsWith(u'W') ? QStringLiteral("Warning")
                                                         : QStringLiteral("Info");
            messages << QStringLiteral("%1: line %2, column %3: [%4] %5")
                            .arg(kind)
                            .arg(o.value(QLatin1String("line")).toInt())
                            .arg(o.value(QLatin1String("character")).toInt())
                            .arg(code, o.value(QLatin1String("reason")).toString());
        }
        ShowMessages(QStringLiteral("JavaScript Lint Errors and Warnings"), messages);
    };
}

void ApplyToolbarLock(QWidget *MainWindow)
{
    if (!MainWindow)
        return;
    // Every toolbar under the window, nested ones included, is made movable or fixed: locked means
    // not movable.
    for (QToolBar *bar : MainWindow->findChildren<QToolBar *>())
        bar->setMovable(!LockToolbars);
}

void BindCodeToolCommands(TDataActions &A)
{
    // Each name is captured by value in its own closure; CodeToolCallFor later tells from the name
    // and the document type which tool runs.
    for (const char16_t *name : {u"ActCSSFormatter", u"ActCSSFormatterLegacyCssComb", u"ActCSSCompress",
                                 u"ActCSSCompressLegacy", u"ActJavaScriptFormat", u"ActJavaScriptLint",
                                 u"ActJavascriptMinify"}) {
        const QString action = QString::fromUtf16(name);
        A.Bind(action, [action](TAction &) { StartTool(action); });
    }
    A.Bind(QStringLiteral("ActCSSValidate"), [](TAction &) { CheckCss(); });
    A.Bind(QStringLiteral("ActCSSFormatterLegacy"),
           [](TAction &) { DocumentErrorMessage(QStringLiteral("Deprecated action")); });
    // Formatting PHP code was dropped; the command stays so that keyboard
    // files and scripts naming it still load, and it does nothing.
    A.Bind(QStringLiteral("ActPHPFormatLegacy"), [](TAction &) {});
    A.Bind(QStringLiteral("ActHTMLFormatter"), [](TAction &) {
        TChildForm *w = ActiveWindow();
        TEasyEdit *e = GetActiveEditor();
        if (!w || !e || !CodeToolHooks().RunHTMLBeautify)
            return;
        // Unlike StartTool, this passes the editor lines straight to the HTML beautifier hook with
        // a fixed first argument; no tool call is looked up.
        CodeToolHooks().RunHTMLBeautify(1, MakeToolResultHandler(w), EditorLines(*e));
    });
    // A is captured by reference, so the actions object must outlive this binding. It is used to
    // find and run ActCSSSelProp after a gradient was written.
    A.Bind(QStringLiteral("ActCSSGradient"), [&A](TAction &) {
        if (!ActiveWindow())
            return;
        TEasyEdit *e = GetActiveEditor();
        if (!e)
            return;
        if (GradientBackground(*e))
            if (TAction *select = A.FindAction(QStringLiteral("ActCSSSelProp")))
                select->Execute();
    });
    A.Bind(QStringLiteral("ActLockToolbars"), [](TAction &Sender) {
        // The flag is flipped first, and the action's checked state and every top-level main
        // window's toolbars follow the new value.
        LockToolbars = !LockToolbars;
        Sender.SetChecked(LockToolbars);
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow *>(top))
                ApplyToolbarLock(top);
    });
    A.Bind(QStringLiteral("ActHTMLRef"), [](TAction &) { OpenHtmlElementReference(QString()); });
    A.Bind(QStringLiteral("ActCSSRef"), [](TAction &) { OpenCssPropertyReference(QString()); });
    // The file lists of the open documents (untitled ones are left out).
    A.Bind(QStringLiteral("ActSaveFileList"), [](TAction &) {
        const QString name = FileListDialogHook
                                 ? FileListDialogHook(true)
                                 : TFileChooser::ChooseFileToSave(QApplication::activeWindow(),
                                                                   QStringLiteral("Save a List of Open Files"), QString(),
                                                                   QStringLiteral("File List File (*.flist)"));
        if (name.isEmpty())
            return;
        // ".flist" is added only when the last path segment has no dot. For example, "/a/list"
        // becomes "/a/list.flist", while "/a/list.txt" stays as it is.
        SaveOpenFileList(name.section(u'/', -1).contains(u'.') ? name : name + QStringLiteral(".flist"), false);
    });
    A.Bind(QStringLiteral("ActLoadFileList"), [](TAction &) {
        const QString name = FileListDialogHook
                                 ? FileListDialogHook(false)
                                 : TFileChooser::ChooseFileToOpen(QApplication::activeWindow(),
                                                                   QStringLiteral("Load a List of Files"), QString(),
                                                                   QStringLiteral("File List Files (*.flist)"));
        // A name that is not an existing file is ignored without a message.
        if (!name.isEmpty() && FileFacts(name).IsFile)
            OpenFileList(name, false);
    });
    A.Bind(QStringLiteral("ActAbout"), [](TAction &) {
        // Shown modally on the stack; it is destroyed when exec returns.
        TfmAbout about(QApplication::activeWindow());
        about.exec();
    });
}
