/*
 * Binds the text-case, bracket, clipboard, navigation, help, template, preview, image-size,
 * declaration and CSS-prefixing actions to their handlers. Nearly every handler works on the
 * active child document's editor and returns quietly when there is none. The case commands read
 * the selection as one text, with block rows joined by CR LF, and write it back only when it
 * changed. Block selections go back through ReplaceSelection, which re-pastes the rows at the
 * block's corner. SaveAsTemplate wraps SaveAsDialogHook for the length of one save and puts the
 * old hook back afterwards.
 */
#include "cmd_navigation_ui.h"

#include "appfolders.h"
#include "childform.h"
#include "childformmanager.h"
#include "cmd_everyday.h"
#include "codecontext.h"
#include "constants.h"
#include "dataactions.h"
#include "documentdialogs.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "editprocs.h"
#include "editprocs_html.h"
#include "editscope.h"
#include "hooks.h"
#include "codeindexitems.h"
#include "doctyping.h"
#include "langutil_funccall.h"
#include "langutil_markup.h"
#include "langutil_prefixes.h"
#include "mainform.h"
#include "myunicode.h"
#include "newdocuments.h"
#include "paths.h"
#include "phpcaret.h"
#include "proclib.h"
#include "programfolder.h"
#include "qf_documents.h"
#include "qf_editor.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QTabBar>
#include <QUrl>

// Gives UpdateImageSize the project root for src values starting with a slash; when unset or
// empty, such paths are resolved against the document instead.
std::function<QString()> SelectedProjectRootHook;

namespace {

TChildForm *Active() { return DocumentManager().ActiveChild(); }


void ReplaceSelection(TEasyEdit &E, const QString &Text)
{
    if (E.SelType() != TEasySelType::slBlock) {
        E.SetSelText(Text);
        return;
    }
    // A block: converted, pasted back as a block at its corner, the caret
    // where it was and the block selected again (one undo step).
    const QPoint caret = E.CurrentPosition();
    const QRect block = E.SelRect();
    TCustomEasyEditSource *src = E.EditSource();
    src->LockUndo();
    src->BeginSourceUpdate(oprInsert);
    E.DeleteBlock();
    src->JumpTo(block.left(), block.top());
    // The rows come from splitting on CR LF, the same separator SelectedText joins with, so each
    // converted row fills the block row it came from.
    E.PasteStrings(Text.split(QStringLiteral("\r\n")), TEasySelType::slBlock);
    src->EndSourceUpdate();
    src->UnlockUndo();
    src->JumpTo(caret.x(), caret.y());
    E.SetSelection(block, TEasySelType::slBlock);
}

// Block rows are joined with CR LF so that ReplaceSelection can split them back into the same
// rows.
QString SelectedText(const TEasyEdit &E)
{
    return E.SelType() == TEasySelType::slBlock ? E.SelStrings().join(QStringLiteral("\r\n")) : E.SelText();
}

// Hidden or disabled editors are skipped. NavigateBack leaves line at -1 when there is no mark. A
// line past the end, for example after text was deleted, is also ignored.
void NavigateMark(bool Back)
{
    TChildForm *w = Active();
    if (!w || !w->Editor || !w->Editor->isVisible() || !w->Editor->isEnabled())
        return;
    TEasyEdit &e = w->Editor->Editor();
    int line = -1, chr = 0;
    e.EditSource()->NavigateBack(Back, line, chr);
    if (line < 0 || line > e.LineCount() - 1)
        return;
    e.EditSource()->JumpTo(chr, line);
    e.EnsureCaretVisible();
    w->Editor->setFocus();
}

// GetCodeData returns the code kind at the caret and fills the word; a selection stands in when no
// word is found. Only markup and CSS kinds open a reference.
void HelpForCurrentItem()
{
    TChildForm *w = Active();
    if (!w || !w->Editor)
        return;
    QString word;
    const int kind = w->GetCodeData(word);
    const TEasyEdit &e = w->Editor->Editor();
    if (word.isEmpty() && e.SelType() != TEasySelType::slNone)
        word = e.SelText();
    if (kind == clMarkup) {
        OpenHtmlElementReference(word);
    } else if (kind == clCSS) {
        if (w->DocType == 19 && w->CodeDataCache.Data().TokenPrev == QLatin1String("tcssfunction"))
            OpenSassFunctionReference(word);
        else
            OpenCssPropertyReference(word);
    }
}

// The caret goes to the declaration of the PHP name at the caret: in this
// document, in an open document of the declaring file, or in that file
// opened now.
void FindDeclaration()
{
    TChildForm *w = Active();
    if (!w || !w->Editor || w->FlagClosed)
        return;
    TDocumentTyping *typing = TDocumentTyping::Of(w);
    TCustomEasyEditSource *source = w->EditSource();
    if (!typing || !source)
        return;
    // FindPhpDeclaration returns a 1-based offset, which is turned into a 0-based offset for
    // GoToTextPosition below.
    int position = 0; // 1-based
    QString declFile;
    {
        const TEditSourceStyleAccess styles(*source);
        const TPhpEditorAdapter editor(typing->Host, styles);
        const TPhpLookupSources sources{CodeIndexItems, nullptr};
        if (!FindPhpDeclaration(editor, 18, w->FName, sources, {}, position, declFile))
            return;
    }
    TEasyEdit &e = w->Editor->Editor();
    const QPoint caret = e.CurrentPosition();
    // The back mark is placed before the jump, so ActNavigateBack returns to this caret, even when
    // the file then fails to open.
    source->PlaceNavigateBackMark(caret.y(), caret.x(), QPoint(-1, -1), true);
    // File names are compared without case. An empty declFile or the same file means the jump
    // stays in this document.
    if (!declFile.isEmpty() && declFile.compare(w->FName, Qt::CaseInsensitive) != 0) {
        bool shown = false;
        for (TChildForm *other : DocumentManager().Children())
            if (!other->FlagClosed && other->FName.compare(declFile, Qt::CaseInsensitive) == 0) {
                other->Show();
                other->FormShow();
                shown = true;
            }
        if (!shown && !OpenFile(declFile))
            return;
    }
    // The active child is read again because showing or opening the declaring file can change
    // which document is active.
    TChildForm *target = Active();
    if (!target || !target->Editor)
        return;
    // Example: position 1 becomes offset 0; a position of 0 is clamped to 0 instead of -1.
    GoToTextPosition(target->Editor->Editor(), std::max(position - 1, 0), true);
    target->Editor->setFocus();
}

void UpdateImageSize()
{
    TChildForm *w = Active();
    if (!w || !w->Editor)
        return;
    QString word;
    if (w->GetCodeData(word) != clMarkup || word != QLatin1String("img"))
        return;
    TEasyEdit &e = w->Editor->Editor();
    TTagData tag;
    QStringList params;
    if (!ReadTagAroundCaret(e, tag, params) || !HasTagParam(params, QStringLiteral("src")))
        return;
    // The src is percent-decoded, so "my%20pic.png" is looked up as "my pic.png".
    const QString src = QUrl::fromPercentEncoding(GetTagParamValue(tag, QStringLiteral("src")).toUtf8());
    QString path;
    const QString root = SelectedProjectRootHook ? SelectedProjectRootHook() : QString();
    if ((src.startsWith(u'/') || src.startsWith(u'\\')) && !root.isEmpty())
        path = QDir::cleanPath(root + QString(src).replace(u'\\', u'/'));
    // Names starting with "*" belong to untitled documents, which have no folder to resolve
    // against.
    if (path.isEmpty() && !w->FName.startsWith(u'*'))
        path = ResolveRelativePath(w->FName, src);
    int width = 0, height = 0;
    if (path.isEmpty() || !QFileInfo(path).isFile() || !GetImageFileSize(path, width, height)) {
        DocumentPrompt(TDocPromptKind::Information,
                       QStringLiteral("Unable to calculate image size. Image file does not exist or it is invalid."),
                       dpbOk);
        return;
    }
    // TagStart is 1-based. The offset of "<" is taken before the attributes are written; inserting
    // width and height only shifts text after it, so the caret can go back to the tag's start.
    const int tagStart = tag.TagStart - 1; // the "<", 0-based
    SetTagAttribute(e, QStringLiteral("width"), QString::number(width), false, false);
    SetTagAttribute(e, QStringLiteral("height"), QString::number(height), false, false);
    e.SetSelStart(tagStart);
}

void PrefixizeCss()
{
    TChildForm *w = Active();
    if (!w || !w->Editor)
        return;
    // Only these document types are handled. Type 3 is prefixed as a whole style sheet, the others
    // through PrefixizeHtmlStyles.
    static const QList<int> types = {1, 3, 9, 10, 13, 14, 21, 22};
    if (!types.contains(w->DocType))
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on every return path, including the early return when
    // nothing changed.
    struct Restore
    {
        ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    TEasyEdit &e = w->Editor->Editor();
    const QString data = ProgramDataFolder();
    const QString rules = QDir(data).filePath(QStringLiteral("prefixizer.ini"));
    const QString colors = QDir(data).filePath(QStringLiteral("colors.ini"));
    const QString text = editscope::Text(e);
    const QString out = w->DocType == 3 ? PrefixizeCSS(text, rules, colors) : PrefixizeHtmlStyles(text, rules, colors);
    // Unchanged text leaves the document untouched, so no undo step is made and the bookmarks are
    // kept.
    if (out == text)
        return;
    // The whole text is replaced, so the bookmark positions would no longer point anywhere
    // meaningful.
    e.EditSource()->ClearAllBookmarks();
    e.SelectAll();
    e.SetSelText(out);
}

void SaveAsTemplate()
{
    TChildForm *w = Active();
    if (!w)
        return;
    // The Save dialog starts in the templates folder for this save only.
    auto previous = SaveAsDialogHook;
    // The wrapper changes a copy of the request: it keeps only the file name and sets the
    // templates folder. When no earlier hook exists it returns false.
    SaveAsDialogHook = [previous](const TSaveAsRequest &Request, TSaveAsAnswer &Answer) {
        TSaveAsRequest r = Request;
        r.Folder = TemplatesFolder;
        r.FileName = QFileInfo(Request.FileName).fileName();
        return previous && previous(r, Answer);
    };
    // Back restores the earlier hook when the function exits, so later saves use the normal
    // dialog.
    struct Back
    {
        decltype(previous) &Hook;
        decltype(previous) Old;
        ~Back() { Hook = Old; }
    } back{SaveAsDialogHook, previous};
    QDir().mkpath(TemplatesFolder);
    w->SaveFileAs(false);
}

} // namespace

// Upper and lower case follow the system locale. Text that does not change is not written back, so
// no undo step is made.
void ConvertSelectionCase(bool Upper)
{
    TEasyEdit *e = GetActiveEditor();
    if (!e || e->SelType() == TEasySelType::slNone)
        return;
    const QString sel = SelectedText(*e);
    const QLocale locale = QLocale::system();
    const QString to = Upper ? locale.toUpper(sel) : locale.toLower(sel);
    if (to != sel)
        ReplaceSelection(*e, to);
}

// Only stream selections are handled; block and line selections are left as they are.
void CapitalizeSelection()
{
    TEasyEdit *e = GetActiveEditor();
    if (!e || e->SelType() != TEasySelType::slStream)
        return;
    const QString sel = e->SelText();
    const QString to = CapitalizeWords(sel);
    if (to != sel)
        e->SetSelText(to);
}

// Example cycle on a stream selection: "abc" becomes "Abc", which is mixed and becomes "ABC",
// which becomes "abc". Text without letters equals both its upper and lower forms, so it goes the
// lower-case way and nothing changes. A lower-case block does nothing here, because
// CapitalizeSelection needs a stream.
void ToggleSelectionCase()
{
    TEasyEdit *e = GetActiveEditor();
    if (!e || e->SelType() == TEasySelType::slNone)
        return;
    const QString sel = SelectedText(*e);
    const QLocale locale = QLocale::system();
    if (locale.toUpper(sel) == sel)
        ConvertSelectionCase(false);
    else if (locale.toLower(sel) == sel)
        CapitalizeSelection();
    else
        ConvertSelectionCase(true);
}

void BindNavigationCommands(TDataActions &Actions, QWidget *MainWindow)
{
    Actions.Bind(QStringLiteral("ActUpperCaseText"), [](TAction &) { ConvertSelectionCase(true); });
    Actions.Bind(QStringLiteral("ActLowerCaseText"), [](TAction &) { ConvertSelectionCase(false); });
    Actions.Bind(QStringLiteral("ActCapitalize"), [](TAction &) { CapitalizeSelection(); });
    Actions.Bind(QStringLiteral("ActToggleCase"), [](TAction &) { ToggleSelectionCase(); });

    Actions.Bind(QStringLiteral("ActBraceSelectText"), [](TAction &) {
        if (TEasyEdit *e = GetActiveEditor())
            SelectBetweenBrackets(*e);
    });
    Actions.Bind(QStringLiteral("ActBraceLeft"), [](TAction &) {
        if (TEasyEdit *e = GetActiveEditor())
            JumpToMatchingBracket(*e, false);
    });
    Actions.Bind(QStringLiteral("ActBraceRight"), [](TAction &) {
        if (TEasyEdit *e = GetActiveEditor())
            JumpToMatchingBracket(*e, true);
    });

    // Paste over the word at the caret when nothing is selected.
    Actions.Bind(QStringLiteral("ActSmartPaste"), [](TAction &) {
        TEasyEdit *e = GetActiveEditor();
        if (!e)
            return;
        if (e->SelType() == TEasySelType::slNone || e->SelText().isEmpty())
            e->MarkWord();
        PasteIntoActiveDocument();
    });
    // The mirror actions of the editor's menu run the same commands.
    const std::pair<const char *, const char *> mirrors[] = {
        {"CutMirror", "ActCut"}, {"CopyMirror", "ActCopy"}, {"PasteMirror", "ActPaste"}};
    // Each mirror looks up its target by name when it runs, so it calls whatever handler the
    // target has at that moment. Actions is captured by reference, so it must outlive these
    // handlers.
    for (const auto &[mirror, target] : mirrors) {
        const QString t = QString::fromLatin1(target);
        Actions.Bind(QString::fromLatin1(mirror), [&Actions, t](TAction &) {
            if (TAction *a = Actions.FindAction(t); a && a->OnExecute())
                a->OnExecute()(*a);
        });
    }

    Actions.Bind(QStringLiteral("ActNavigateBack"), [](TAction &) { NavigateMark(true); });
    Actions.Bind(QStringLiteral("ActNavigateForward"), [](TAction &) { NavigateMark(false); });
    Actions.Bind(QStringLiteral("ActToolbarSearch"), [MainWindow](TAction &) {
        if (QWidget *box = MainWindow->findChild<QWidget *>(QStringLiteral("cbxFind")))
            box->setFocus(Qt::ShortcutFocusReason);
    });
    Actions.Bind(QStringLiteral("ActShowFunctionHint"), [](TAction &) {
        if (TEasyEdit *e = GetActiveEditor())
            e->ExecAutoCompleteNow(QLatin1Char('('));
    });
    // The view-switch actions are bound only when the main window is a TQuarnfold; otherwise they
    // keep whatever handler they had.
    if (auto *main = qobject_cast<TQuarnfold *>(MainWindow)) {
        Actions.Bind(QStringLiteral("ActNextView"), [main](TAction &) { main->NextCodeView(); });
        Actions.Bind(QStringLiteral("ActPreviousView"), [main](TAction &) { main->PreviousCodeView(); });
    }

    Actions.Bind(QStringLiteral("ActFileSaveTemplate"), [](TAction &) { SaveAsTemplate(); });
    Actions.Bind(QStringLiteral("ActFileTemplates"), [MainWindow](TAction &) {
        TfmTemplates dlg(MainWindow);
        // The templates dialog is shown only when it has at least one tab. dlg.Exec runs only
        // after the dialog was accepted.
        if (dlg.TabControl && dlg.TabControl->count() > 0) {
            if (dlg.exec() == QDialog::Accepted)
                dlg.Exec();
            return;
        }
        DocumentPrompt(TDocPromptKind::Error,
                       QStringLiteral("There are no templates available. Please reinstall the software to restore "
                                      "default templates."),
                       dpbOk);
    });
    Actions.Bind(QStringLiteral("ActRefreshPreview"), [](TAction &) { RefreshVisiblePreviews(QString()); });

    Actions.Bind(QStringLiteral("ActHelpTopics"), [](TAction &) { ShellOpenReportErrors(strURLHelp); });
    Actions.Bind(QStringLiteral("ActWebSite"), [](TAction &) { ShellOpenReportErrors(strURLGeneral); });
    Actions.Bind(QStringLiteral("ActOnlineSupport"), [](TAction &) { ShellOpenReportErrors(strURLSupport); });
    Actions.Bind(QStringLiteral("ActHelpCode"), [](TAction &) { HelpForCurrentItem(); });

    Actions.Bind(QStringLiteral("ActUpdateImageSize"), [](TAction &) { UpdateImageSize(); });
    Actions.Bind(QStringLiteral("ActFindDeclaration"), [](TAction &) { FindDeclaration(); });
    Actions.Bind(QStringLiteral("ActCSSPrefixize"), [](TAction &) { PrefixizeCss(); });
    // Edit this tag hands off to RunActionRef of the same action set.
    Actions.Bind(QStringLiteral("ActEditThisTag"), [&Actions](TAction &) { Actions.RunActionRef(); });
}
