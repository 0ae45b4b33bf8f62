/*
 * Runs the AI's tool calls and the file tags embedded in its answers. RunAITool dispatches on the
 * function name: ide_info and search_php_symbols answer at once, search_content and glob run
 * asynchronously and report through SearchDone, read_file and list_files go to the file helpers,
 * and write_entire_file and apply_diff go through AIToolWriteFile and AIToolApplyDiff. Those two
 * show the change preview unless write permission is 2 and the path is inside the base folder,
 * then hand the text to ApplyTextToDocument, which puts it into an open or new document, saves it
 * and positions the caret. ProcessFileTags handles the HTML-escaped write and diff tags of an
 * answer in order, and InstallAIToolServices wires all of this into the hooks.
 */
#include "aitoolsrun.h"

#include "aiattach.h"
#include "aichangepreview.h"
#include "aiidetools.h"
#include "aitoolround.h"
#include "childform.h"
#include "codeindexitems.h"
#include "constants.h"
#include "dataactions.h"
#include "doctext.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "mainform.h"
#include "newdocuments.h"
#include "paths.h"
#include "programfolder.h"
#include "phpparser.h"
#include "qf_ai_request.h"
#include "qf_documents.h"
#include "childformmanager.h"
#include "docloader.h"
#include "projects.h"
#include "reload.h"
#include "shortcutsdialog.h"
#include "textfile.h"
#include "threadedglob.h"
#include "threadedsearch.h"
#include "uitexts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QTreeWidget>

#include <map>

namespace {

// Every result text built here uses CRLF line breaks.
const QString CRLF = QStringLiteral("\r\n");
// Appended to a result only after the file has been saved.
const QString NoteToAI = QStringLiteral("# Note to AI") + CRLF +
                         QStringLiteral("The file has been created/updated in the editor.") + CRLF +
                         QStringLiteral("DO NOT output the file content in your response - the user can already see it in the editor.") +
                         CRLF +
                         QStringLiteral("There is no need to show the content again or explain line by line what was written.");

// Replaces every "%s" in a copy of Format with A; for example Sf("a %s b %s", "x") gives "a x b
// x".
QString Sf(const QString &Format, const QString &A) { return QString(Format).replace(QStringLiteral("%s"), A); }

TChildForm *ActiveChild() { return DocumentManager().ActiveChild(); }

// Empty when W is null or has no edit source.
QString DocText(TChildForm *W) { return W && W->EditSource() ? DocumentText(W->EditSource()->Strings()) : QString(); }

// The change preview decides: 0 accepted (Final as accepted), 1 denied or
// cancelled, 2 denied with Message.
int Preview(const QString &Display, const QString &Old, const QString &New, QString &Message, QString &Final,
            bool IsNew)
{
    return ShowAIChangePreview(Display, Old, New, false, {}, Message, Final, IsNew);
}

// A path counts as inside only when the path check did not refuse it and reports it inside.
bool Inside(const QString &FileName)
{
    const TAIToolPathCheck c = CheckAIToolPath(FileName);
    return !c.Refused && c.Inside;
}

void CenterEditorOnLine(TEasyEdit &E, int Line)
{
    const int first = E.FirstVisibleLine();
    const int v = E.PageRows() - 1;
    if (v > 0)
        E.LineScroll(std::max(Line - v / 2, 0) - first, 0);
}

} // namespace

// ---- writing

void ApplyTextToDocument(QString &Status, const QString &FileName, const QString &NewText, QString &ResultText,
                         const TDiffRangeArray &Ranges, int WindowLine, int CaretLine, bool UserModified,
                         const QString &FullPath, const QString &DisplayName, bool *Failed)
{
    Q_UNUSED(FileName);
    // An existing file is opened if needed, gets NewText and is saved; a missing file becomes a
    // new document saved to FullPath. Status, ResultText and Failed report the outcome, and on a
    // failed save the text stays in the editor unsaved. After that the caret and view are placed
    // from CaretLine, WindowLine and Ranges.
    bool fail = false;
    TChildForm *w = nullptr;
    bool openedNow = false;
    if (QFileInfo(FullPath).isFile()) {
        if (!FindDocumentByFileName(FullPath)) {
            OpenFile(FullPath);
            // openedNow later forces the view onto the first changed range, since a freshly opened
            // document has no earlier view to keep.
            openedNow = true;
        }
        w = FindDocumentByFileName(FullPath);
        if (w) {
            w->Show();
            TCustomEasyEditSource *src = w->EditSource();
            ReplaceEditorTextMinimally(*src, NewText);
            // Flagging the source modified and the form dirty lets SaveFile write the new text
            // even when the replacement left nothing else marked.
            src->SetModified(true);
            w->FlagIsDirty = true;
            // The document that was changed is saved, whichever is active.
            const bool saved = w->SaveFile(w->FName, 0, false);
            ResultText = QStringLiteral("# File Update Result") + CRLF + CRLF;
            if (!saved) {
                fail = true;
                ResultText += QStringLiteral("Error: File \"") + DisplayName +
                              QStringLiteral("\" was changed in the editor but could not be saved. The change is kept in the editor, unsaved.") +
                              CRLF;
                Status = QStringLiteral("File could not be saved: ") + DisplayName;
            } else if (UserModified) {
                ResultText += QStringLiteral("File \"") + DisplayName + QStringLiteral("\" has been updated and is open in the editor.") + CRLF +
                              QStringLiteral("The user intentionally modified some of the proposed changes during review. Respect these selective edits and do not re-apply what was removed. Continue with other aspects of the task as needed.") +
                              CRLF;
                Status = QStringLiteral("File updated successfully: ") + AIToolFileLink(FullPath);
            } else {
                ResultText += QStringLiteral("File \"") + DisplayName + QStringLiteral("\" has been rewritten and is open in the editor.") + CRLF;
                Status = QStringLiteral("File rewritten successfully: ") + AIToolFileLink(FullPath);
            }
            if (saved)
                ResultText += CRLF + NoteToAI;
        } else {
            fail = true;
            ResultText = QStringLiteral("# File Update Result") + CRLF + CRLF + QStringLiteral("Unexpected error: File \"") +
                         DisplayName + QStringLiteral("\" could not be updated and opened in the editor.") + CRLF +
                         QStringLiteral("Suggest to user to open the file manually.");
            Status = QStringLiteral("File could not be opened: ") + DisplayName;
        }
    } else {
        // The new document's type comes from the lower-cased extension with any leading dots
        // removed; "/p/a.PHP" gives "php" and the template "*.php".
        QString ext = QFileInfo(FullPath).suffix().toLower();
        while (ext.startsWith(u'.'))
            ext.remove(0, 1);
        w = NewDocumentWithText(QStringLiteral("*.") + ext, NewText, true);
        openedNow = true;
        if (w) {
            const QString folder = QFileInfo(FullPath).absolutePath();
            // The folder is created first; when mkpath fails, saving is not tried and the error
            // names the folder.
            const bool made = QDir().mkpath(folder);
            const bool saved = made && w->SaveFile(FullPath, 0, false);
            if (!saved) {
                fail = true;
                ResultText = QStringLiteral("# File Creation Error") + CRLF + CRLF + QStringLiteral("File \"") + DisplayName +
                             QStringLiteral("\" could not be saved") +
                             (made ? QString() : QStringLiteral(" (its folder could not be created)")) +
                             QStringLiteral(". The content is kept in a new unsaved document in the editor.");
                Status = QStringLiteral("File could not be saved: ") + DisplayName;
            } else {
                ResultText = QStringLiteral("# File Creation Result") + CRLF + CRLF;
                if (UserModified)
                    ResultText += QStringLiteral("File \"") + DisplayName + QStringLiteral("\" has been created and opened in the editor.") + CRLF +
                                  QStringLiteral("The user intentionally modified some of the proposed content during preview. Respect these selective edits and do not re-apply what was removed. Continue with other aspects of the task as needed.") +
                                  CRLF;
                else
                    ResultText += QStringLiteral("File \"") + DisplayName + QStringLiteral("\" has been created, saved, and opened in the editor.") + CRLF;
                Status = QStringLiteral("File created successfully: ") + AIToolFileLink(FullPath);
                ResultText += CRLF + NoteToAI;
            }
        } else {
            fail = true;
            ResultText = QStringLiteral("# File Creation Error") + CRLF + CRLF + QStringLiteral("Failed to create document for file \"") +
                         DisplayName + QStringLiteral("\".");
            Status = QStringLiteral("File creation failed: ") + DisplayName;
        }
    }
    // Failed is reported before the caret work, which only moves the view and never changes the
    // outcome.
    if (Failed)
        *Failed = fail;
    // The caret and view are touched only when the document has an editor and there is a caret
    // line or at least one range.
    if (!w || !w->Editor || (CaretLine <= 0 && Ranges.isEmpty()))
        return;
    TEasyEdit &e = w->Editor->Editor();
    const QPoint old = e.CurrentPosition();
    if (CaretLine > 0) {
        // CaretLine is 1-based and is clamped to the last row: CaretLine 500 in a 120-line
        // document puts the caret on row 119.
        e.SetCurrentPosition(QPoint(0, std::min(CaretLine - 1, std::max(e.EditSource()->Strings().Count() - 1, 0))));
        // WindowLine is the 0-based top row to restore; if the caret then falls off the page, it
        // is centred instead.
        if (WindowLine >= 0) {
            e.LineScroll(WindowLine - e.FirstVisibleLine(), 0);
            const int caret = e.CurrentPosition().y();
            if (caret < e.FirstVisibleLine() || caret > e.FirstVisibleLine() + e.PageRows() - 1)
                CenterEditorOnLine(e, caret);
        }
        // A caret on the top row scrolls the view up by at most 5 rows, so some lines above it
        // stay in sight.
        if (e.CurrentPosition().y() == e.FirstVisibleLine())
            e.LineScroll(-std::min(5, e.FirstVisibleLine()), 0);
    }
    // When no range starts on the visible page, or the document was just opened, the caret jumps
    // to the earliest range start and that line is centred.
    if (!Ranges.isEmpty()) {
        int smallest = Ranges.first().StartLine;
        bool visible = false;
        for (const TDiffRange &r : Ranges) {
            smallest = std::min(smallest, r.StartLine);
            visible = visible || (r.StartLine >= e.FirstVisibleLine() && r.StartLine <= e.FirstVisibleLine() + e.PageRows() - 1);
        }
        if (!visible || openedNow) {
            e.SetCurrentPosition(QPoint(0, smallest));
            CenterEditorOnLine(e, smallest);
        }
    }
    // The caret goes to column 0; if it moved, a navigate-back mark at the old position lets the
    // user return there.
    e.SetCurrentPosition(QPoint(0, e.CurrentPosition().y()));
    if (e.CurrentPosition() != old)
        e.EditSource()->PlaceNavigateBackMark(e.CurrentPosition().y(), 0, old, true);
}

void AIToolWriteFile(QString &Status, bool &IsError, const QString &FileName, QString &ResultText,
                     const QString &Content)
{
    // The outputs are cleared first, so any early return leaves only the texts it sets.
    Status.clear();
    ResultText.clear();
    IsError = false;
    QString display, full;
    const bool exists = ResolveAIToolFile(FileName, display, full);
    // A refused path is rejected even when it resolved to an existing file.
    if (IsRefusedToolPath(FileName)) {
        ResultText = QStringLiteral("Error: \"") + FileName.simplified() + QStringLiteral("\" is not a file path this editor can write.");
        Status = QStringLiteral("File write refused");
        IsError = true;
        return;
    }
    // A path that does not exist and did not resolve to an absolute one has no folder to be
    // created in, so the write stops.
    if (!exists && !full.startsWith(u'/')) {
        ResultText = QStringLiteral("Error: No project is open and no file is currently active. Open a project or file first.");
        Status = strAIOpenFileExpected;
        IsError = true;
        return;
    }
    if (exists && !IsRegularToolFile(full)) {
        ResultText = QStringLiteral("Error: \"") + display + QStringLiteral("\" is not a regular file; it is not written.");
        Status = QStringLiteral("File write refused");
        IsError = true;
        return;
    }
    QString old;
    // The old text comes from the open document, unsaved edits included, or else is decoded from
    // disk; for a new file it stays empty.
    if (exists) {
        if (TChildForm *w = FindDocumentByFileName(full))
            old = DocText(w);
        else {
            const TEncoding *enc = nullptr;
            bool detected = false;
            old = DecodeFileText(full, enc, detected);
        }
    }
    QString final = Content, message;
    int decision = 0;
    // Outside the base folder the user always sees the change first.
    if (AIToolsWritePermission != 2 || !Inside(FileName)) {
        // The preview is skipped only with permission 2 and a path inside; otherwise the decision
        // stays 0 and Content is written as given.
        decision = Preview(display, old, Content, message, final, !exists);
    }
    // Cancelling and denying are reported to the AI but leave IsError false.
    if (decision == 1) {
        ResultText = QStringLiteral("# File Update Cancelled") + CRLF + CRLF + QStringLiteral("User cancelled the file write operation for \"") +
                     display +
                     QStringLiteral("\" without providing a reason. Please explain what you were trying to accomplish with this file modification, then either continue with other parts of the task if possible, or ask the user for specific guidance about how to proceed.");
        Status = QStringLiteral("File write cancelled");
        return;
    }
    if (decision == 2) {
        ResultText = QStringLiteral("# File Update Denied") + CRLF + CRLF + QStringLiteral("User denied the file write operation for \"") +
                     display + QStringLiteral("\".");
        if (!message.isEmpty())
            ResultText += CRLF + QStringLiteral("User message: ") + message;
        Status = message.isEmpty() ? QStringLiteral("File write rejected") : QStringLiteral("File write rejected: ") + message;
        return;
    }
    bool failed = false;
    // UserModified is set when the accepted text differs from what the AI sent by more than
    // trailing blanks.
    ApplyTextToDocument(Status, FileName, final, ResultText, {}, -1, -1, !SameTextIgnoringTrailingBlanks(Content, final),
                        full, display, &failed);
    IsError = failed;
}

void AIToolApplyDiff(QString &Status, const QString &FileName, const TDiffEditArray &Blocks, QString &ResultText,
                     int High, bool *IsError)
{
    // Applies Blocks up to index High; for example High 2 applies the first three blocks. A
    // missing or non-regular file returns before IsError is touched.
    QString display, full;
    const bool exists = ResolveAIToolFile(FileName, display, full);
    if (!exists || !IsRegularToolFile(full)) {
        ResultText = QStringLiteral("# Diff Application Error") + CRLF + CRLF + QStringLiteral("File not found: ") + display;
        Status = QStringLiteral("File not found");
        return;
    }
    QString old;
    int caret = -1, top = -1;
    // The caret row and top row of an open document are read before the change, so they can be
    // carried through it.
    if (TChildForm *w = FindDocumentByFileName(full)) {
        old = DocText(w);
        if (w->Editor) {
            caret = w->Editor->Editor().CurrentPosition().y();
            top = w->Editor->Editor().FirstVisibleLine();
        }
    } else {
        const TEncoding *enc = nullptr;
        bool detected = false;
        old = DecodeFileText(full, enc, detected);
    }
    // The diff is applied to a copy of the text; on failure its own result and status are passed
    // straight back.
    const TDiffOutcome o = ApplyDiffBlocksToText(old, Blocks.mid(0, High + 1));
    if (!o.Ok) {
        ResultText = o.ResultText;
        Status = o.Status;
        return;
    }
    QString final = o.Working, message;
    int decision = 0;
    if (AIToolsWritePermission != 2 || !Inside(FileName)) {
        decision = Preview(display, old, o.Working, message, final, false);
    }
    if (decision == 1) {
        ResultText = QStringLiteral("# Diff Application Rejected") + CRLF + CRLF + QStringLiteral("User rejected the diff application for \"") +
                     display + QStringLiteral("\" without providing a reason. ") +
                     QStringLiteral("Do not immediately retry this exact same diff. Please explain what you were trying to accomplish with this file modification, ") +
                     QStringLiteral("then either continue with other parts of the task if possible, or ask the user for specific guidance about how to proceed.");
        Status = QStringLiteral("Diff rejected");
        return;
    }
    if (decision == 2) {
        ResultText = QStringLiteral("# Diff Application Rejected") + CRLF + CRLF + QStringLiteral("User rejected the diff application for \"") +
                     display + QStringLiteral("\".");
        if (!message.isEmpty())
            ResultText += CRLF + CRLF + QStringLiteral("User message: ") + message;
        Status = message.isEmpty() ? QStringLiteral("Diff rejected") : QStringLiteral("Diff rejected: ") + message;
        return;
    }
    // Top and caret rows are mapped through the changed ranges so they keep pointing at the same
    // text; the caret is then passed 1-based, or LastStartLine when the file was not open.
    const int mappedTop = top >= 0 && !o.Ranges.isEmpty() ? MapLineThroughRanges(top, o.Ranges) : top;
    const int mappedCaret = caret >= 0 && !o.Ranges.isEmpty() ? MapLineThroughRanges(caret, o.Ranges) : caret;
    QString discarded;
    bool failed = false;
    // On success the document result text is dropped and replaced by the diff summary below; on
    // failure it becomes the body of the error.
    ApplyTextToDocument(Status, FileName, final, discarded, o.Ranges, mappedTop,
                        caret >= 0 ? mappedCaret + 1 : o.LastStartLine, false, full, display, &failed);
    if (failed) {
        // The change stays in the editor; the AI hears that it is not on disk.
        ResultText = QStringLiteral("# Diff Application Error") + CRLF + CRLF + discarded;
        if (IsError)
            *IsError = true;
        return;
    }
    ResultText = QStringLiteral("# Diff Application Result") + CRLF + CRLF;
    // The result reads as full success when the accepted text equals the diffed text, ignoring
    // trailing blanks; any other text means the user kept only part of the change.
    if (final == o.Working || SameTextIgnoringTrailingBlanks(final, o.Working))
        ResultText += QStringLiteral("Successfully applied %1 diff(s) to file \"%2\"").arg(Blocks.size()).arg(display);
    else
        ResultText += QStringLiteral("Partially applied diffs to file \"%1\" - user selectively accepted only some changes and intentionally rejected others. Respect these selective edits and do not re-apply what was rejected. Continue with other aspects of the task as needed.")
                          .arg(display) +
                      CRLF + QStringLiteral("Failed diffs:");
}

void ApplyDiffJson(QString &Status, bool &IsError, const QString &FileName, QString &ResultText,
                   const QJsonArray &Blocks, const QString &Reason)
{
    Q_UNUSED(Reason);
    Status.clear();
    ResultText.clear();
    IsError = false;
    // An empty array is an error before any parsing.
    if (Blocks.isEmpty()) {
        ResultText = QStringLiteral("Error: No diff blocks provided");
        Status = QStringLiteral("No diffs to apply");
        IsError = true;
        return;
    }
    TDiffEditArray blocks;
    QStringList errors;
    // Object blocks take start_line (default 0), search_content and replace_content; an empty
    // search_content ends the whole call with an error naming the 1-based block number. Non-object
    // entries are still added as default blocks.
    for (int i = 0; i < Blocks.size(); ++i) {
        const QJsonValue v = Blocks[i];
        TDiffEdit b;
        if (v.isObject()) {
            const QJsonObject o = v.toObject();
            b.StartLine = o.value(QStringLiteral("start_line")).toInt(0);
            b.SearchContent = o.value(QStringLiteral("search_content")).toString();
            b.ReplaceContent = o.value(QStringLiteral("replace_content")).toString();
            if (b.SearchContent.isEmpty()) {
                errors << QStringLiteral("Error: Empty search_content in diff block %1").arg(i + 1);
                ResultText = errors.join(CRLF);
                Status = QStringLiteral("Invalid diff blocks");
                IsError = true;
                return;
            }
        } else
            errors << QStringLiteral("Error: Invalid diff block at index %1").arg(i);
        blocks << b;
    }
    // The High argument is the last index, so every parsed block is applied.
    AIToolApplyDiff(Status, FileName, blocks, ResultText, int(blocks.size()) - 1, &IsError);
}

// ---- answer tags

namespace {

// Returns the text between Name=" and the next quote; for OpenTag «&lt;t name="a.php"&gt;» and
// Name "name" it gives "a.php". Empty when the key is absent or its quote is never closed.
QString Attribute(const QString &OpenTag, const QString &Name)
{
    const QString key = Name + QStringLiteral("=\"");
    const qsizetype i = OpenTag.indexOf(key);
    if (i < 0)
        return QString();
    const qsizetype s = i + key.size();
    const qsizetype e = OpenTag.indexOf(u'"', s);
    return e < 0 ? QString() : OpenTag.mid(s, e - s);
}

// Removes exactly one leading line break: CRLF, LF or CR.
void DropLeadingBreak(QString &S)
{
    if (S.startsWith(CRLF))
        S.remove(0, 2);
    else if (S.startsWith(u'\n') || S.startsWith(u'\r'))
        S.remove(0, 1);
}

// File tags may change files only while tools are enabled and the write permission is not 0.
bool ChangesAllowed() { return AIEnableTools && AIToolsWritePermission != 0; }

// Finds the first escaped tag "&lt;Name ...&gt;body&lt;/Name&gt;" of Text;
// gives its opening tag and its body. False when Text holds none.
bool FindEscapedTag(const QString &Text, const QString &Name, QString &OpenTag, QString &Body)
{
    // The body ends at the first closing tag after the opening; 4 is the length of "&gt;". False
    // also when the opening's "&gt;" comes after that closing tag.
    const qsizetype a = Text.indexOf(QStringLiteral("&lt;") + Name);
    if (a < 0)
        return false;
    const qsizetype c = Text.indexOf(QStringLiteral("&lt;/") + Name + QStringLiteral("&gt;"), a);
    const qsizetype g = Text.indexOf(QStringLiteral("&gt;"), a);
    if (c < 0 || g < 0 || g > c)
        return false;
    OpenTag = Text.mid(a, g + 4 - a);
    Body = Text.mid(g + 4, c - g - 4);
    return true;
}

const QString SwitchedOff = QStringLiteral("Error: file changes are switched off.");

} // namespace

// Returns true only when a write was attempted; a missing name or switched-off changes return
// false with an error in ResultText. The leading break is dropped before unescaping, so an escaped
// break stays in the content.
bool ProcessWriteTag(const QString &Text, QString &ResultText, QString &Status)
{
    ResultText.clear();
    Status.clear();
    QString openTag, content;
    if (!FindEscapedTag(Text, QStringLiteral("write_to_ide_file_content"), openTag, content))
        return false;
    DropLeadingBreak(content);
    content = UnescapeHtmlEntities(content);
    const QString name = Attribute(openTag, QStringLiteral("name"));
    const QString endsWithout = Attribute(openTag, QStringLiteral("ends_without_newline")).toLower();
    if (name.isEmpty()) {
        ResultText = QStringLiteral("Error: No filename provided in the write_to_ide_file_content tag.");
        Status = QStringLiteral("Response error: No filename provided");
        return false;
    }
    if (!ChangesAllowed()) {
        ResultText = SwitchedOff;
        Status = QStringLiteral("File changes are switched off");
        return false;
    }
    // When AddFileInProgress refuses the name, nothing is written and both texts stay empty;
    // otherwise the name is marked for the duration of the write.
    if (!AddFileInProgress(name))
        return false;
    // ends_without_newline "true" or "yes", in any case, removes one trailing CRLF, LF or CR from
    // the content.
    if (endsWithout == u"true" || endsWithout == u"yes") {
        if (content.endsWith(CRLF))
            content.chop(2);
        else if (content.endsWith(u'\n') || content.endsWith(u'\r'))
            content.chop(1);
    }
    bool isError = false;
    AIToolWriteFile(Status, isError, name, ResultText, content);
    RemoveFileInProgress(name);
    return true;
}

// Malformed block text and text that parses to no blocks give different error results.
void ApplyDiffText(QString &Status, const QString &FileName, const QString &BlockText, QString &ResultText)
{
    QString error;
    if (!ValidateSearchReplaceBlocks(BlockText, error)) {
        ResultText = DiffFormatErrorText(error);
        Status = QStringLiteral("Invalid diff format");
        return;
    }
    TDiffEditArray blocks;
    ParseSearchReplaceBlocks(BlockText, blocks);
    if (blocks.isEmpty()) {
        ResultText = QStringLiteral("# Diff Application Error") + CRLF + CRLF +
                     QStringLiteral("No valid diff blocks found in the provided content.");
        Status = QStringLiteral("Invalid diff format");
        return;
    }
    AIToolApplyDiff(Status, FileName, blocks, ResultText, int(blocks.size()) - 1);
}

bool ProcessApplyDiffTag(const QString &Text, QString &ResultText, QString &Status)
{
    ResultText.clear();
    Status.clear();
    QString openTag, body;
    if (!FindEscapedTag(Text, QStringLiteral("apply_diff_content"), openTag, body))
        return false;
    // The diff body runs from the first «&lt;diff&gt;» to the last «&lt;/diff&gt;»; 12 is the
    // length of «&lt;diff&gt;».
    const qsizetype d1 = body.indexOf(QStringLiteral("&lt;diff&gt;")), d2 = body.lastIndexOf(QStringLiteral("&lt;/diff&gt;"));
    if (d1 < 0 || d2 < 0 || d2 < d1) {
        ResultText = QStringLiteral("Error: Invalid apply_diff_content tag structure - missing <diff> tags.");
        Status = QStringLiteral("Response error: Invalid diff structure");
        return false;
    }
    QString blockText = body.mid(d1 + 12, d2 - d1 - 12);
    DropLeadingBreak(blockText);
    blockText = UnescapeHtmlEntities(blockText);
    const QString name = Attribute(openTag, QStringLiteral("name"));
    if (name.isEmpty()) {
        ResultText = QStringLiteral("Error: No filename provided in the apply_diff_content tag.");
        Status = QStringLiteral("Response error: No filename provided");
        return false;
    }
    if (!ChangesAllowed()) {
        ResultText = SwitchedOff;
        Status = QStringLiteral("File changes are switched off");
        return false;
    }
    if (!AddFileInProgress(name))
        return false;
    ApplyDiffText(Status, name, blockText, ResultText);
    RemoveFileInProgress(name);
    // True unless the result starts with "Error:".
    return !ResultText.startsWith(QStringLiteral("Error:"));
}

// Repeatedly takes whichever tag kind comes first in the rest of the text, runs it, and appends
// its result and status with CRLF between entries. The rest is then cut after that kind's next
// closing tag; a tag without a closing tag ends the scan. The return is true when at least one
// handler returned true with a non-empty result.
bool ProcessFileTags(const QString &Html, QString &Results, QString &Statuses)
{
    Results.clear();
    Statuses.clear();
    bool any = false;
    QString rest = Html;
    const QString w = QStringLiteral("&lt;write_to_ide_file_content"), d = QStringLiteral("&lt;apply_diff_content");
    for (;;) {
        const qsizetype wi = rest.indexOf(w), di = rest.indexOf(d);
        if (wi < 0 && di < 0)
            break;
        const bool write = wi >= 0 && (di < 0 || wi < di);
        QString result, status;
        const bool done = write ? ProcessWriteTag(rest, result, status) : ProcessApplyDiffTag(rest, result, status);
        if (!result.isEmpty()) {
            Results += (Results.isEmpty() ? QString() : CRLF) + result;
            any = any || done;
        }
        if (!status.isEmpty())
            Statuses += (Statuses.isEmpty() ? QString() : CRLF) + status;
        const QString close = write ? QStringLiteral("&lt;/write_to_ide_file_content&gt;") : QStringLiteral("&lt;/apply_diff_content&gt;");
        const qsizetype ci = rest.indexOf(close, write ? wi : di);
        if (ci < 0)
            break;
        rest = rest.mid(ci + close.size());
        if (rest.isEmpty())
            break;
    }
    return any;
}

// ---- the dispatcher

namespace {

// Numbers are truncated to int and numeric strings are parsed after trimming; "  25 " gives 25,
// while "abc", a missing key or any other type gives Default.
int IntArg(const QJsonObject &A, const char *Key, int Default)
{
    const QJsonValue v = A.value(QString::fromLatin1(Key));
    if (v.isDouble())
        return int(v.toDouble());
    if (v.isString()) {
        bool ok = false;
        const int i = v.toString().trimmed().toInt(&ok);
        return ok ? i : Default;
    }
    return Default;
}

// Accepts a JSON bool or the strings "true" and "false" in any case with surrounding blanks;
// anything else gives Default.
bool BoolArg(const QJsonObject &A, const char *Key, bool Default)
{
    const QJsonValue v = A.value(QString::fromLatin1(Key));
    if (v.isBool())
        return v.toBool();
    if (v.isString()) {
        const QString s = v.toString().trimmed().toLower();
        if (s == u"true")
            return true;
        if (s == u"false")
            return false;
    }
    return Default;
}

// Only string elements are kept; a missing or unusable array gives an empty list.
QStringList StringsArg(QJsonObject &A, const char *Key)
{
    QJsonArray arr;
    QStringList out;
    if (GetJsonArrayParam(A, QString::fromLatin1(Key), arr))
        for (const QJsonValue &v : arr)
            if (v.isString())
                out << v.toString();
    return out;
}

// Partial results are judged present by the "File: " and "[dir] " markers in the search text.
bool HoldsResults(const QString &Text)
{
    return Text.contains(QStringLiteral("File: ")) || Text.contains(QStringLiteral("[dir] "));
}

// Checked in order: a closing program drops the result; a user stop sets the slot to stopped with
// any partial results; the catch-all error prefix passes on as an error; a successful non-empty
// text is the result; anything else becomes a not-found message, flagged as an error only when
// Success is false.
void SearchDone(const TAIToolCall &Call, const QString &What, const QString &Text, bool Success, bool Glob)
{
    if (AIToolRoundHooks.ProgramClosing && AIToolRoundHooks.ProgramClosing())
        return;
    if (TakeToolSearchCancelled(Call.ToolCallId)) {
        const QString content =
            HoldsResults(Text) ? QStringLiteral("Search stopped by the user before it finished. Partial results:") + CRLF + Text
                               : QStringLiteral("Search stopped by the user before it finished. No matches found so far.");
        AIToolRounds().SetSlotResult(Call.Generation, Call.ToolCallId, tsStopped, {}, strRoundStoppedPartial,
                                     MakeToolResultJSON(Call.ToolCallId, Call.FunctionName, content, false));
        return;
    }
    if (Text.startsWith(QStringLiteral("Error: Tool call failed: "))) {
        Call.Finish({}, QString(), true, Text);
        return;
    }
    if (Success && !Text.isEmpty()) {
        Call.Finish({}, QString(), false, Text);
        return;
    }
    Call.Finish({}, QString(), !Success,
                (Glob ? strNoFilesFoundMatchingPattern : strNoTextMatchesFoundFor) + QStringLiteral(" \"") + What +
                    QStringLiteral("\"."));
}

} // namespace

// Returns false only for a name it does not know, leaving that call to the caller. Each known
// branch calls Finish directly, or for the two searches from their completion callback.
bool RunAITool(const TAIToolCall &Call)
{
    const QString &name = Call.FunctionName;
    static const QStringList known = {QStringLiteral("ide_info"),    QStringLiteral("search_php_symbols"),
                                      QStringLiteral("search_content"), QStringLiteral("glob"),
                                      QStringLiteral("read_file"),   QStringLiteral("list_files"),
                                      QStringLiteral("write_entire_file"), QStringLiteral("apply_diff")};
    if (!known.contains(name))
        return false;
    QJsonObject a = Call.Arguments;
    // Gives an empty string for a missing or non-string argument.
    const auto str = [&a](const char *K) { return a.value(QString::fromLatin1(K)).toString(); };
    // False for an invalid request and for a missing, non-string or empty argument.
    const auto has = [&a, &Call](const char *K) {
        return !Call.InvalidRequest && a.value(QString::fromLatin1(K)).isString() &&
               !a.value(QString::fromLatin1(K)).toString().isEmpty();
    };
    // Finishes the call with a parameter error and returns true, so "return bad(...)" ends the
    // call as handled.
    const auto bad = [&](const QString &Param) {
        Call.Finish({}, QString(), true,
                    QStringLiteral("Error: Invalid or missing parameter \"%1\" for %2 function.").arg(Param, name));
        return true;
    };
    try {
        if (name == u"ide_info") {
            QString text;
            AIToolIdeInfo(str("keywords").trimmed(), text);
            Call.Finish({}, QString(), false, text);
        } else if (name == u"search_php_symbols") {
            if (!has("symbol"))
                return bad(QStringLiteral("symbol"));
            QString text;
            SearchPhpSymbols(str("symbol"), text);
            if (text.isEmpty())
                text = QStringLiteral("No PHP symbols found matching \"") + str("symbol") + QStringLiteral("\". ") +
                       QStringLiteral("If you're certain this symbol exists, consider using search_content instead, ") +
                       QStringLiteral("as the symbol index may not include all files or might need updating.");
            Call.Finish({}, QString(), false, text);
        } else if (name == u"search_content") {
            // Here an empty text is accepted; it only has to be a string.
            if (Call.InvalidRequest || !a.value(QStringLiteral("text")).isString())
                return bad(QStringLiteral("text"));
            // max_results falls back to 20 below 1 and is capped at 100: 0 gives 20 and 250 gives
            // 100. max_line_length works the same way with 1000 and 10000.
            int maxResults = IntArg(a, "max_results", 20);
            if (maxResults < 1)
                maxResults = 20;
            maxResults = std::min(maxResults, 100);
            int maxLine = IntArg(a, "max_line_length", 1000);
            if (maxLine < 1)
                maxLine = 1000;
            maxLine = std::min(maxLine, 10000);
            const QString text = str("text");
            // The callback runs after RunAITool returns, so it holds its own copies of the call
            // and the search text.
            const TAIToolCall call = Call;
            SearchContentAsync(text, BoolArg(a, "is_regex", false), BoolArg(a, "case_sensitive", true), Call.ToolCallId,
                               maxLine, StringsArg(a, "files"), 10, 300, maxResults, StringsArg(a, "filename_patterns"),
                               StringsArg(a, "directories"),
                               [call, text](const QString &T, bool Ok) { SearchDone(call, text, T, Ok, false); });
        } else if (name == u"glob") {
            if (!has("pattern"))
                return bad(QStringLiteral("pattern"));
            // max_results for glob falls back to 100 below 1 and is capped at 500.
            int maxResults = IntArg(a, "max_results", 100);
            if (maxResults < 1)
                maxResults = 100;
            maxResults = std::min(maxResults, 500);
            const QString pattern = str("pattern");
            const TAIToolCall call = Call;
            GlobAsync(pattern, str("cwd"), StringsArg(a, "ignore"), Call.ToolCallId, 30,
                      [call, pattern](const QString &T, bool Ok) { SearchDone(call, pattern, T, Ok, true); },
                      BoolArg(a, "case_sensitive", false), maxResults);
        } else if (name == u"read_file") {
            if (!has("filename"))
                return bad(QStringLiteral("filename"));
            const QString file = str("filename");
            // Visual attachments are sent as files, not as text, with a limit of 32 MB for a PDF
            // and 5 MB for anything else; a 6 MB image is refused.
            if (IsVisualAttachment(file)) {
                QString display, full;
                if (ResolveAIToolFile(file, display, full) && IsRegularToolFile(full)) {
                    qint64 size = 0;
                    IsRegularToolFile(full, &size);
                    const bool pdf = file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
                    if (size > (pdf ? 32ll : 5ll) * 1024 * 1024)
                        Call.Finish({}, QString(), true,
                                    QStringLiteral("Error: \"%1\" is too large to attach (%2 bytes; the limit is %3 MB).")
                                        .arg(display)
                                        .arg(size)
                                        .arg(pdf ? 32 : 5));
                    else
                        Call.Finish({full}, QString(), false, QStringLiteral("Here is the content of ") + display);
                } else
                    Call.Finish({}, QString(), true, Sf(strErrorReadingFile, file));
                return true;
            }
            // Missing keys give 0, numbers are truncated and an unparseable string gives 1.
            const auto line = [&a](const char *K) {
                const QString k = QString::fromLatin1(K);
                if (!a.contains(k))
                    return 0;
                const QJsonValue v = a.value(k);
                if (v.isDouble())
                    return int(v.toDouble());
                bool ok = false;
                const int i = v.toString().trimmed().toInt(&ok);
                return ok ? i : 1;
            };
            int from = line("line_from"), to = line("line_to");
            // With both bounds set, a reversed range becomes 50 lines from line_from and the span
            // is capped at 5000: from 10 to 8000 becomes 10 to 5010.
            if (from > 0 && to > 0) {
                if (to < from)
                    to = from + 50;
                if (to - from > 5000)
                    to = from + 5000;
            }
            QString text = AIToolReadFile(file, from, to);
            // An empty read is reported as a read error, though the call is not flagged as failed.
            if (text.isEmpty())
                text = Sf(strErrorReadingFile, file);
            Call.Finish({}, QString(), false, text);
        } else if (name == u"list_files") {
            // The pattern defaults to "*.*"; depth is 1 to 20 (default 5) and the file count 1 to
            // 1000 (default 200).
            QString pattern = str("pattern");
            if (pattern.isEmpty())
                pattern = QStringLiteral("*.*");
            int depth = IntArg(a, "max_depth", 5);
            if (depth < 1)
                depth = 5;
            depth = std::min(depth, 20);
            int maxFiles = IntArg(a, "max_files", 200);
            if (maxFiles < 1)
                maxFiles = 200;
            maxFiles = std::min(maxFiles, 1000);
            QString text;
            AIToolListFiles(str("path"), pattern, str("filename_regex"), text, 60, true,
                            BoolArg(a, "include_hidden", false), maxFiles, depth, BoolArg(a, "recursive", true));
            if (text.isEmpty())
                text = str("path").isEmpty()
                           ? QStringLiteral("No files found matching the specified criteria in the project root.")
                           : Sf(strNoFilesFoundInDirectory, str("path"));
            Call.Finish({}, QString(), false, text);
        } else if (name == u"write_entire_file") {
            if (!has("filename"))
                return bad(QStringLiteral("filename"));
            // The content only has to be a string; an empty string writes an empty file.
            if (!a.value(QStringLiteral("content")).isString()) {
                Call.Finish({}, QString(), true, QStringLiteral("Error: Missing content for write_entire_file function."));
                return true;
            }
            QString status, result;
            bool isError = false;
            AIToolWriteFile(status, isError, str("filename"), result, str("content"));
            Call.Finish({}, status, isError, result);
        } else if (name == u"apply_diff") {
            if (!has("filename"))
                return bad(QStringLiteral("filename"));
            QJsonArray blocks;
            // The diff_blocks array has to exist and hold at least one block.
            if (!GetJsonArrayParam(a, QStringLiteral("diff_blocks"), blocks) || blocks.isEmpty()) {
                Call.Finish({}, QString(), true,
                            QStringLiteral("Error: Missing or empty diff_blocks array for apply_diff function."));
                return true;
            }
            QString status, result;
            bool isError = false;
            ApplyDiffJson(status, isError, str("filename"), result, blocks, str("reason"));
            Call.Finish({}, status, isError, result);
        }
    } catch (const std::exception &e) {
        // An exception from any branch becomes an error result; SearchDone also treats this prefix
        // as an error.
        Call.Finish({}, QString(), true,
                    QStringLiteral("Error: Tool call failed: ") + QString::fromUtf8(e.what()) +
                        QStringLiteral(". Check the parameter values/types and retry."));
    }
    return true;
}

void InstallAIToolServices()
{
    AIToolRoundHooks.RunTool = RunAITool;
    // A stop first tries the content searches, then the glob searches.
    AIToolRoundHooks.StopSearch = [](const QString &Id) { return StopContentSearch(Id) || StopGlobSearch(Id); };
    AIToolRoundHooks.StopAllSearches = [] { StopAllToolSearches(); };
    AIToolRoundHooks.FileInProgress = [](const QString &F) { return IsFileInProgress(F); };
    AIToolRoundHooks.ActiveDocumentFile = [] {
        TChildForm *w = ActiveChild();
        // Untitled documents count as no active file.
        return w && !IsUntitledName(w->FName) ? w->FName : QString();
    };
    AIEditorHooks.SearchesRunning = [] { return AnyToolSearchRunning(); };
    // File tags of an answer: carried out in order; their results go back to
    // the AI as the follow-up prompt and their statuses are shown under the
    // answer (file names as links).
    ProcessFileTagsHook = [](QString &Html, QString &Prompt) {
        QString results, statuses;
        ProcessFileTags(Html, results, statuses);
        Prompt = results;
        // Statuses are HTML-escaped and their CRLFs become <br> before they are added to the
        // answer as a status block.
        if (!statuses.isEmpty())
            Html += QStringLiteral("<div class=\"file-tag-status\">") +
                    statuses.toHtmlEscaped().replace(CRLF, QStringLiteral("<br>")) + QStringLiteral("</div>");
    };
}
