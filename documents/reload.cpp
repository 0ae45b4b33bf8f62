/*
 * Brings re-read file text into a document window. CheckDocumentChangedOutside decides whether to
 * reload from the file's age, its text and the user's answer. ReloadDocumentText then updates the
 * file age and replaces the text, either whole or through ReplaceMinimally. It restores the caret
 * and scroll position and sets the modified state and status. ReplaceMinimally compares the stored
 * lines with the split new text line by line, text and break together via SameLine, and edits only
 * the differing middle as one undo group.
 */
#include "reload.h"
#include "constants.h"
#include "docloader.h"
#include "doctext.h"
#include "easysource.h"
#include "fileage.h"
#include "hooks.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace {

// The break after line I of a line list with Breaks, -1 for the last line.
int BreakOf(const std::vector<TEasyLineBreak> &Breaks, int I)
{
    // An index past the vector's end yields -1, the value StoreBreakOf gives for the store's last
    // line, so a last line compares equal only with a line that has no break after it.
    return size_t(I) < Breaks.size() ? int(Breaks[size_t(I)]) : -1;
}

int StoreBreakOf(const TEasyStrings &Lines, int I)
{
    // The store's last line has no break after it, so it gives -1 without asking LineBreakAfter,
    // matching BreakOf's value past the end of its vector.
    return I + 1 < Lines.Count() ? int(LineBreakAfter(Lines, I)) : -1;
}

bool SameLine(const TEasyStrings &Lines, int Old, const QStringList &New, const std::vector<TEasyLineBreak> &Breaks,
              int NewIndex)
{
    const TEasyStringItem &item = Lines.Item(Old);
    const QString &text = New[NewIndex];
    // Lengths are compared first, then breaks, then characters, so the cheap tests reject most
    // differing lines before any text is compared.
    if (item.FText.TextLength() != text.size())
        return false;
    if (StoreBreakOf(Lines, Old) != BreakOf(Breaks, NewIndex))
        return false;
    return QStringView(item.FText.TextData(), item.FText.TextLength()) == QStringView(text);
}

} // namespace

namespace {

// The minimal replacement; PlaceCaret, when set, puts the caret where the
// caller wants it inside the same undo group (a caret move after the group
// would be an undo step of its own).
bool ReplaceMinimally(TCustomEasyEditSource &Source, const QString &Text, const std::function<void()> &PlaceCaret)
{
    QStringList lines;
    std::vector<TEasyLineBreak> breaks;
    SplitDocumentText(Text, lines, breaks);
    TEasyStrings &store = Source.Strings();
    const int c = store.Count();
    const int n = int(lines.size());
    int h = 0;
    // h counts the equal leading lines. Example: stored lines a, b, c against new lines a, x, c
    // give h = 1.
    while (h < c && h < n && SameLine(store, h, lines, breaks, h))
        ++h;
    // Every line and every break is equal, so nothing is edited, not even the caret.
    if (h == c && h == n)
        return false;
    int t = 0;
    // t counts the equal trailing lines, limited to what the head left on both sides so that no
    // line is counted twice; for a, b, c against a, x, c it is 1.
    while (t < c - h && t < n - h && SameLine(store, c - 1 - t, lines, breaks, n - 1 - t))
        ++t;

    // The selection (start point and flat length, line breaks counting
    // two) and its replacement, lines separated by CR LF.
    int startLine = 0, startChar = 0;
    qint64 length = 0;
    QString replacement;
    const auto lineLength = [&store](int i) { return qint64(store.Item(i).FText.TextLength()); };
    // With no equal tail the range runs to the end of the text, where no break follows the last
    // line, so each deleted line is counted with the break before it instead of after it.
    if (t == 0) {
        if (h > 0) {
            startLine = h - 1;
            startChar = store.Item(h - 1).FText.TextLength();
            for (int i = h; i < c; ++i)
                length += 2 + lineLength(i);
            for (int i = h; i < n; ++i) {
                replacement += QStringLiteral("\r\n");
                replacement += lines[i];
            }
        } else {
            // Nothing is equal at either end, so the whole text is replaced from the start,
            // counting breaks only between lines.
            for (int i = 0; i < c; ++i)
                length += lineLength(i) + (i + 1 < c ? 2 : 0);
            for (int i = 0; i < n; ++i) {
                if (i)
                    replacement += QStringLiteral("\r\n");
                replacement += lines[i];
            }
        }
    } else {
        // A kept tail follows, so the range starts at column 0 of line h and each line goes with
        // the break after it. Example: a, x, z to a, y, w, z gives length 3 (x and its break) and
        // replacement y CR LF w CR LF.
        startLine = h;
        for (int i = h; i < c - t; ++i)
            length += lineLength(i) + 2;
        for (int i = h; i < n - t; ++i) {
            replacement += lines[i];
            replacement += QStringLiteral("\r\n");
        }
    }

    // Everything between LockUndo and UnlockUndo becomes a single undo step: deletion, insertion,
    // break kinds and caret placement.
    Source.BeginSourceUpdate(oprOther);
    Source.LockUndo();
    // The start line lies outside the store only when the store holds no line, and then character
    // 0 is used.
    Source.JumpTo(startLine < store.Count() ? Source.GetRelativeChar(startLine, startChar) : 0, startLine);
    if (length > 0)
        Source.DeleteText(int(std::min<qint64>(length, EasyMaxInt)));
    if (!replacement.isEmpty())
        Source.InsertText(replacement);
    // The replaced lines take their breaks from the new text (the edit gave
    // them the document's).
    if (store.Count() == n) {
        const TEasyLineBreak docBreak = store.LineBreak();
        // Only the lines from the one before the range through the first kept tail line can have
        // had their breaks written by the edit. The line-count check keeps these indexes in step
        // with the split text.
        for (int i = std::max(h - 1, 0); i <= std::min(n - t, n - 1); ++i) {
            const int kind = BreakOf(breaks, i);
            // A stored 0 means the line uses the document's break; any other break is stored as
            // its kind plus one. The last line, with kind -1, stores 0.
            store.Item(i).FLineBreakKind = kind >= 0 && kind != int(docBreak) ? uint8_t(kind + 1) : 0;
        }
        // The kinds were written directly into the items, so the store is told about them
        // afterwards.
        store.LineBreakKindsChanged();
    }
    if (PlaceCaret)
        PlaceCaret();
    else
        Source.JumpTo(Source.GetRelativeChar(startLine, startChar), startLine);
    Source.UnlockUndo();
    Source.EndSourceUpdate();
    return true;
}

} // namespace

bool ReplaceEditorTextMinimally(TCustomEasyEditSource &Source, const QString &Text)
{
    return ReplaceMinimally(Source, Text, {});
}

QString HugeLineWordWrapMessage()
{
    return QStringLiteral("Word wrap was turned off for this file because it contains a very long line.");
}

void ReloadDocumentText(IDocumentWindow &Window, const QString &Text, bool Modified, bool Minimal, bool Silent)
{
    TCustomEasyEditSource &source = Window.Source();
    TEasyStrings &lines = source.Strings();
    // The view state is taken before any edit, because the edit moves the caret and can shift
    // lines.
    const TDocumentViewState state = Window.ViewState();
    const QString fname = Window.FileName();
    // The age is taken only for an existing regular file, and before the text changes.
    if (IsRegularFilePath(fname))
        Window.SetFileAge(GetFileAge(fname));
    // The caret goes back to its line (to the line's end when shorter) when
    // that line still exists; it is placed inside the replacement's undo
    // group, so that one Undo reverts the reload.
    TDocumentViewState restored = state;
    bool caretBack = false;
    const auto placeCaret = [&] {
        const int line = state.Caret.y();
        // If the line no longer exists, the caret stays where the edit put it and caretBack stays
        // false, so no view state is restored later.
        if (line < 0 || line >= lines.Count())
            return;
        // A caret column beyond the line's end comes back at that line's end column.
        restored.Caret = QPoint(std::min(state.Caret.x(), source.LineEndCol(line)), line);
        source.JumpTo(restored.Caret.x(), restored.Caret.y());
        caretBack = true;
    };
    if (DocumentText(lines) != Text) {
        // Word wrap is switched off whether or not the message shows; the message needs the
        // WordWrap setting on and a reload that is not silent.
        if (GetLongestLineLength(Text) > HugeWordWrapLineLength) {
            Window.DisableWordWrapForHugeLine();
            if (WordWrap && !Silent)
                DocSetStatusText(HugeLineWordWrapMessage(), 1);
        }
        if (Minimal) {
            ReplaceMinimally(source, Text, placeCaret);
        } else {
            source.BeginSourceUpdate(oprOther);
            // The whole text is set with the store's current break. The undo history no longer
            // matches the text and is cleared, so this path cannot be undone.
            SetDocumentText(lines, Text, lines.LineBreak());
            source.JumpTo(0, 0);
            placeCaret();
            source.UndoManager().ClearAll();
            source.EndSourceUpdate();
        }
    } else {
        // The texts are equal, so there is no edit and only the caret is put back.
        placeCaret();
    }
    if (Modified) {
        source.SetModified(true);
        Window.SetFlagIsDirty(true);
    } else {
        // An unmodified reload makes the new text the save point and clears the window's dirty
        // flag.
        source.SetJustSaved();
        Window.SetFlagIsDirty(false);
        Window.UpdateDocumentPanel(1);
    }
    if (caretBack) {
        if (state.FirstLine >= lines.Count())
            restored.FirstLine = -1; // that line is gone: the scroll stays
        restored.SelStart = -1;      // no selection: the caret alone comes back
        restored.SelLength = 0;
        Window.RestoreViewState(restored);
    }
    if (!Silent) {
        DocShowStatusModified(source.Modified());
        DocShowStatusSize(DocumentTextLength(lines));
        Window.ManageActions(true);
        Window.ShowWindow();
    }
}

TOutsideChangeAction CheckDocumentChangedOutside(IDocumentWindow &Window)
{
    TCustomEasyEditSource &source = Window.Source();
    const QString fname = Window.FileName();
    const bool modified = source.Modified();
    // Nothing happens when the file is not reported as changed since the stored age.
    if (!FileChangedOutside(fname, Window.FileAge(), !modified))
        return TOutsideChangeAction::None;
    QString text;
    const TEncoding *encoding = nullptr;
    bool guessed = false;
    // A file that cannot be read is treated like an unchanged one.
    if (!ReadDocumentText(fname, text, encoding, guessed))
        return TOutsideChangeAction::None;
    if (text == DocumentText(source.Strings())) {
        // With the same text, all views take the file's new age so the same change is not reported
        // again; nothing is reloaded.
        SetFileAgeAllViews(Window, GetFileAge(fname));
        return TOutsideChangeAction::AcceptedAge;
    }
    if (modified) {
        // All views' ages are cleared before the decision, whatever it turns out to be.
        SetFileAgeAllViews(Window, TFileAge());
        // OnChanged 1 reloads without asking and 0 asks; any other value keeps the document, as if
        // the user had answered No.
        bool reload = OnChanged == 1;
        if (OnChanged == 0)
            reload = DocumentPrompt(TDocPromptKind::Question,
                                    QStringLiteral("Another application has updated file\r\n%1\r\n"
                                                   "Load it and discard your unsaved changes?")
                                        .arg(fname),
                                    dpbYes | dpbNo)
                     == dpbYes;
        if (!reload)
            return TOutsideChangeAction::Declined;
    }
    // This point is reached for an unmodified document without asking, or after the reload was
    // accepted. The text is replaced minimally, marked saved and reported in the status.
    ReloadDocumentText(Window, text, false, true, false);
    // The file's encoding is taken over only when it was guessed from the content and differs from
    // the window's.
    if (guessed && encoding != Window.TextEncoding()) {
        SetTextEncodingAllViews(Window, encoding);
        DocShowStatusEncoding(encoding);
    }
    RefreshVisiblePreviews(fname);
    return TOutsideChangeAction::Reloaded;
}
