/*
 * Finds and replaces within the editor's open documents. Single finds and replaces select the next
 * match through SearchReplaceText. Replace All either searches plain text line by line where the
 * lines are held (in slices on several threads for large documents) or takes regular-expression
 * pieces from SearchReplacePieces and gives each its line with TLineWalker. The pieces are then
 * applied in one rebuild of the text. Run drives the passes over one or all documents with
 * wrapping, and shares SearchingFirstFileAgainPos and SearchingAllOpenWithWrapAndCursor with
 * FindAndSelectInEditor so that a wrap ends where the search began; options it switches off for a
 * pass are restored at its end.
 */
#include "findreplace.h"

#include "pcreregex.h"
#include "savedsearches.h"
#include "searchutils.h"
#include "storedlists.h"

#include <array>
#include <iterator>
#include <limits>
#include <thread>

namespace {

// The region a search covers: the whole text (Global) or a part of it that
// starts at PartStart.
struct TRegion
{
    // True means the whole text is searched; false means only Part is, with PartStart its offset
    // in the text.
    bool Global = true;
    int PartStart = 0;
    QString Part;
};

// Gives flat positions, ascending, their line and column: lines are walked
// from the start, in place when the editor holds lines, else in Text().
class TLineWalker
{
public:
    explicit TLineWalker(IFindEditor &Editor) : FEditor(Editor), FLines(Editor.LineCount())
    {
        if (FLines < 0)
            FText = &Editor.Text();
        Length(0, 0, FLength);
    }

    void Place(TFindReplacement &R)
    {
        qsizetype next = 0;
        // Moving stops at the last line, so a position past its end stays on that line with a
        // column beyond its length.
        while (R.Start >= FStart + FLength + 2 && Length(FLine + 1, FStart + FLength + 2, next)) {
            FStart += FLength + 2;
            FLength = next;
            ++FLine;
        }
        R.Line = FLine;
        R.Column = int(R.Start - FStart);
    }

private:
    // The length of line Line starting at Start; false when there is none.
    bool Length(int Line, qsizetype Start, qsizetype &Result) const
    {
        Result = 0;
        if (FLines >= 0) {
            if (Line >= FLines)
                return false;
            Result = FEditor.LineText(Line).size();
            return true;
        }
        if (Line > 0 && Start >= FText->size())
            return false;
        const qsizetype at = FText->indexOf(QLatin1String("\r\n"), Start);
        // Without a further CR LF the line runs to the end of the text.
        Result = (at < 0 ? FText->size() : at) - Start;
        return true;
    }

    IFindEditor &FEditor;
    const int FLines;
    const QString *FText = nullptr;
    int FLine = 0;
    qsizetype FStart = 0, FLength = 0;
};

// From this many lines on, Replace All of plain text searches the lines in
// slices on several threads.
constexpr int SliceLines = 200000;

} // namespace

// Builds the result in one pass: it reserves the final size (the text plus each piece's growth),
// then copies the text between pieces and each piece's text. Pieces must be ascending by Start; a
// start before what was already copied is moved forward to it, and starts and ends past the text
// are held at its end. Example: "hello" with {Start 1, Length 3, "EY"} gives "h", "EY", then "o",
// so "hEYo".
QString ApplyFindReplacements(const QString &Text, const TFindReplacements &Replacements)
{
    qsizetype grows = 0;
    for (const TFindReplacement &r : Replacements)
        grows += r.Text.size() - r.Length;
    QString out;
    // The max keeps the reserve from going negative.
    out.reserve(std::max<qsizetype>(0, Text.size() + grows));
    qsizetype copied = 0;
    for (const TFindReplacement &r : Replacements) {
        const qsizetype start = std::clamp<qsizetype>(r.Start, copied, Text.size());
        out += QStringView(Text).mid(copied, start - copied);
        out += r.Text;
        copied = std::min<qsizetype>(start + r.Length, Text.size());
    }
    out += QStringView(Text).mid(copied);
    return out;
}

// Fills Out with Count views, one per line from First, through LineText; callers use only the
// returned count.
int IFindEditor::LineTexts(int First, int Count, QStringView *Out) const
{
    for (int k = 0; k < Count; ++k)
        Out[k] = LineText(First + k);
    return Count;
}

// The flat position of a line in the CR LF form: each earlier line's length plus 2 for its break,
// so the cost grows with Line.
qint64 IFindEditor::LineStart(int Line) const
{
    qint64 start = 0;
    for (int k = 0; k < Line; ++k)
        start += LineText(k).size() + 2;
    return start;
}

// The whole text is rebuilt and handed over at once; one final CR LF of the result is dropped
// first.
void IFindEditor::ReplaceMatches(const TFindReplacements &Replacements)
{
    QString text = ApplyFindReplacements(Text(), Replacements);
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    ReplaceAllText(text);
}

// A match that begins exactly at SelStart in the whole text is tried first, so the pattern sees
// the text around the selection; the callback returns false, so only the first match from SelStart
// is looked at. Failing that, the selected text alone is searched and its first non-empty match
// replaced, keeping the rest of the selection. A bad pattern shows the message and yields the
// literal replacement.
QString RegexReplaceInSelection(TSearchWnd Wnd, const QString &Text, int SelStart, const QString &SelText,
                                const QString &Replacement, const QString &Pattern, bool CaseSensitive)
{
    try {
        const PcreRegex regex(Pattern, !CaseSensitive);
        const PcreReplacement replacement(Replacement, regex);
        QString expanded;
        bool found = false;
        if (SelStart >= 0 && SelStart <= Text.size()) {
            regex.ForEachMatch(Text, SelStart, [&](const PcreMatch &m) {
                if (m.Start() == SelStart && m.Length() > 0) {
                    expanded = replacement.Expand(Text, m);
                    found = true;
                }
                return false;
            });
        }
        if (found)
            return expanded;
        // Without a backslash there is nothing to expand, so the literal text is the result.
        if (!Replacement.contains(QLatin1Char('\\')))
            return Replacement;
        QString result;
        regex.ForEachMatch(SelText, 0, [&](const PcreMatch &m) {
            // Returning true goes on past empty matches.
            if (m.Length() == 0)
                return true;
            result = SelText.left(m.Start()) + replacement.Expand(SelText, m) + SelText.mid(m.End());
            found = true;
            return false;
        });
        if (!found || result == SelText)
            return Replacement;
        return result;
    } catch (const PcreRegexError &) {
        ShowRegexInvalidMessage(Wnd);
        return Replacement;
    }
}

void TFindReplace::Beep()
{
    if (Reports.Beep)
        Reports.Beep();
}

// Returns true only when a match was selected, never for Find All.
bool TFindReplace::FindAndSelectInEditor(IFindEditor &Editor, bool FindAll, TIntegerArray &Matches)
{
    Matches.clear();
    const QString &text = Editor.Text();
    const TFindOptions &o = Options;
    TRegion region;
    if (SearchingAllOpenWithWrapAndCursor) {
        // Clamping to 1..size+1 keeps left and mid in range even if the text became shorter after
        // the position was taken; forward, pos 11 searches the first 10 characters.
        const int pos = std::clamp(SearchingFirstFileAgainPos, 1, int(text.size()) + 1);
        region.Global = false;
        if (!o.Backward) {
            region.Part = text.left(pos - 1);
        } else {
            region.PartStart = pos - 1;
            region.Part = text.mid(pos - 1);
        }
    } else if (o.Scope == TFindScope::SelectedText) {
        region.Global = false;
        region.PartStart = Editor.SelStart();
        region.Part = text.mid(region.PartStart, Editor.SelLength());
    }
    int count = 0;
    SearchReplaceText(Wnd, o.FindText, QString(), !FindAll, Matches, 0, count, Editor.Caret(), region.PartStart,
                      o.WholeWords, o.PreserveCase, o.Regex, o.CaseSensitive, !o.FromCursor, region.Global,
                      !o.Backward, region.Part, text);
    if (FindAll || Matches.size() < 4)
        return false;
    Editor.SelectMatch(Matches[0] - 1, Matches[1]);
    return true;
}

// Count receives the replacements made and Shrink the characters the text lost (match lengths less
// replacement lengths, summed); the caller uses Shrink to keep a selection around the replaced
// text. Always returns false.
bool TFindReplace::ReplaceAllInEditor(IFindEditor &Editor, int &Count, int &Shrink)
{
    Count = 0;
    Shrink = 0;
    const TFindOptions &o = Options;
    const bool inSelection = o.Scope == TFindScope::SelectedText;
    TFindReplacements pieces;
    const int lines = Editor.LineCount();
    // Neither a regular expression nor a find text with a line break can be served line by line,
    // and a negative line count means no lines are held.
    if (lines >= 0 && !o.Regex && !o.FindText.contains(QLatin1Char('\r')) && !o.FindText.contains(QLatin1Char('\n'))) {
        // Plain text without a break cannot reach over one: the lines are
        // searched where they are, the searched part clipped to each; a
        // large document in slices on several threads.
        qint64 from = 0, to = std::numeric_limits<qint64>::max();
        if (inSelection) {
            from = std::max(Editor.SelStart(), 0);
            to = from + std::max(Editor.SelLength(), 0);
        } else if (o.FromCursor) {
            (o.Backward ? to : from) = std::max(Editor.Caret(), 0);
        }
        const TPlainFinder finder(o.FindText, !o.CaseSensitive, o.WholeWords);
        const qsizetype m = finder.Length();
        // Walks lines First to Last-1 in batches of up to 512 views, keeping start at each line's
        // flat position. Only the clipped part [a, b) of a line is searched, and only when it can
        // hold a whole match; matches do not overlap (the next search starts at at + m). Example:
        // a line at 100 of length 20 with from 105, to 150: a 105, b 120, a match at at 3 lands at
        // flat 108, column 8.
        auto scan = [&](int First, int Last, TFindReplacements &Out) {
            // Each slice has its own copy of the replacement, so that the
            // threads do not share its reference count.
            const QString replacement(o.ReplaceText.constData(), o.ReplaceText.size());
            qint64 start = Editor.LineStart(First);
            std::array<QStringView, 512> texts;
            // An empty find text (m of 0) searches nothing.
            for (int line = First; line < Last && start < to && m > 0;) {
                const int got = Editor.LineTexts(line, std::min(int(texts.size()), Last - line), texts.data());
                for (int k = 0; k < got && start < to; ++k, ++line) {
                    const QStringView text = texts[size_t(k)];
                    const qint64 end = start + text.size();
                    const qint64 a = std::max(from, start), b = std::min(to, end);
                    if (b - a >= m) {
                        const QStringView part = text.mid(a - start, b - a);
                        const int column = int(a - start);
                        for (qsizetype at = finder.Next(part, 0); at >= 0; at = finder.Next(part, at + m)) {
                            Out.push_back({int(a + at), line, column + int(at), int(m),
                                           o.PreserveCase
                                               ? MatchReplacementCase(part.mid(at, m).toString(), replacement)
                                               : replacement});
                        }
                    }
                    start = end + 2;
                }
            }
        };
        // hardware_concurrency may report 0, and the clamp then gives one slice. Example: 450000
        // lines on 4 slices give a step of 112500, slice k covering [k * step, (k + 1) * step)
        // held within lines.
        const int slices = lines < SliceLines ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        if (slices == 1) {
            scan(0, lines, pieces);
        } else {
            std::vector<TFindReplacements> found(size_t(slices - 1));
            std::vector<std::thread> threads;
            const int step = (lines + slices - 1) / slices;
            for (int k = 1; k < slices; ++k)
                threads.emplace_back(scan, std::min(lines, k * step), std::min(lines, (k + 1) * step),
                                     std::ref(found[size_t(k - 1)]));
            // The calling thread scans slice 0 into pieces; the other slices are appended after
            // the joins, in slice order, so the pieces stay ascending.
            scan(0, std::min(lines, step), pieces);
            for (std::thread &t : threads)
                t.join();
            size_t total = pieces.size();
            for (const TFindReplacements &f : found)
                total += f.size();
            pieces.reserve(total);
            for (TFindReplacements &f : found)
                std::move(f.begin(), f.end(), std::back_inserter(pieces));
        }
        Count = int(pieces.size());
    } else {
        // The regular-expression path works on the flat text; the walker then gives each piece its
        // line and column, which needs the pieces in ascending order.
        const QString &text = Editor.Text();
        const TTextReplacements found = SearchReplacePieces(
            Wnd, o.FindText, o.ReplaceText, Count, Editor.Caret(), inSelection ? Editor.SelStart() : 0,
            inSelection ? Editor.SelLength() : 0, o.WholeWords, o.PreserveCase, o.Regex, o.CaseSensitive,
            !o.FromCursor, !inSelection, !o.Backward, text);
        pieces.reserve(found.size());
        TLineWalker walker(Editor);
        for (const TTextReplacement &r : found) {
            pieces.push_back({int(r.Start), 0, 0, int(r.Length), r.Text});
            walker.Place(pieces.back());
        }
    }
    if (Count == 0)
        return false;
    // Summed in 64 bits before narrowing to int.
    qint64 shrink = 0;
    for (const TFindReplacement &r : pieces)
        shrink += r.Length - r.Text.size();
    Shrink = int(shrink);
    Editor.ReplaceMatches(pieces);
    return false;
}

// One operation on the active editor, in this order: record the search in the recent lists, clear
// a differing quick find, replace the current selection for a single Replace, move the caret to
// one end of the selection, then find or replace all. Returns true only when a match was selected.
bool TFindReplace::DoSearchReplaceText(bool Replace, bool ReplaceAll, bool FindAll, int &ReplCount)
{
    ReplCount = 0;
    IFindEditor *e = Documents ? Documents->ActiveEditor() : nullptr;
    if (!e)
        return false;
    const TFindOptions &o = Options;
    const bool replacing = Replace || ReplaceAll;
    if (Store)
        Store->AddRecentFind(o.FindText, replacing, o.ReplaceText, o.CaseSensitive, o.WholeWords, o.Regex,
                             o.PreserveCase);
    if (Reports.QuickFindText && Reports.ClearQuickFind) {
        const QString quick = Reports.QuickFindText();
        if (!quick.isEmpty() && quick != o.FindText)
            Reports.ClearQuickFind();
    }
    if (SingleLine) {
        AddToRecentList(FindHistory, o.FindText, MaxHistory);
        if (replacing)
            AddToRecentList(ReplaceHistory, o.ReplaceText, MaxHistory);
    }
    // A single Replace acts on the selection as it stands; a regular expression is expanded
    // against the whole text so its context counts.
    if (Replace && !ReplaceAll && e->SelLength() > 0) {
        const QString selected = e->Text().mid(e->SelStart(), e->SelLength());
        QString replacement = o.ReplaceText;
        if (o.Regex)
            replacement = RegexReplaceInSelection(Wnd, e->Text(), e->SelStart(), selected, replacement, o.FindText,
                                                  o.CaseSensitive);
        if (o.PreserveCase)
            replacement = MatchReplacementCase(selected, replacement);
        e->ReplaceSelection(replacement);
    }
    // Find and Replace forward continue after the selection so the same match is not found again,
    // backward before it; Replace All does the opposite, so the selection is included.
    if (e->SelLength() > 0 && o.Scope != TFindScope::SelectedText) {
        const int start = e->SelStart(), end = start + e->SelLength();
        const bool toEnd = ReplaceAll ? o.Backward : !o.Backward;
        e->SetCaret(toEnd ? end : start);
    }
    bool result = false;
    TIntegerArray matches;
    if (!ReplaceAll) {
        result = FindAndSelectInEditor(*e, FindAll, matches);
    } else {
        const bool inSelection = o.Scope == TFindScope::SelectedText;
        const int start = inSelection ? e->SelStart() : 0, length = inSelection ? e->SelLength() : 0;
        int shrink = 0;
        ReplaceAllInEditor(*e, ReplCount, shrink);
        // The selection keeps its start and loses Shrink characters: 10 characters with two "abc"
        // replaced by "x" shrink by 4 to 6.
        if (inSelection)
            e->Select(start, std::max(0, length - shrink));
    }
    if (FindAll) {
        if (!matches.isEmpty() && Reports.FindAllResults)
            Reports.FindAllResults(Documents->ActiveCaption(), e->Text(), matches);
        if (Reports.FindAllDone)
            Reports.FindAllDone();
    }
    // The end-of-search report is given here only without wrapping and outside the all-open scope;
    // Run reports the other cases.
    if (!result && !FindAll && o.Scope != TFindScope::AllOpen && !o.Wrap) {
        if (Reports.Status)
            Reports.Status(ReplaceAll ? QStringLiteral("Replace operation complete, %1 replacements were made.")
                                            .arg(ReplCount)
                                      : QStringLiteral("%1 has finished searching the document(s).").arg(AppTitle));
        if (!NotifyFind)
            Beep();
        else if (Reports.Message)
            Reports.Message(ReplaceAll ? QStringLiteral("%1 replacements were made.").arg(ReplCount)
                                       : QStringLiteral("Search string not found."));
        if (Reports.FocusFindBox)
            Reports.FocusFindBox();
    }
    return result;
}

// Runs one operation over the documents of its scope. Replace All over all open documents starts
// at the first (backward, the last) and makes the remembered document active again at the end.
void TFindReplace::Run(TFindOperation Operation)
{
    if (!Documents || !Documents->ActiveEditor())
        return;
    TFindOptions &o = Options;
    const bool replaceAll = Operation == TFindOperation::ReplaceAll;
    const bool findAll = Operation == TFindOperation::FindAll;
    const bool replace = Operation == TFindOperation::Replace || replaceAll;

    int remembered = -1;
    if (replaceAll && o.Scope == TFindScope::AllOpen) {
        remembered = Documents->ActiveIndex();
        if (Documents->Count() > 0) {
            if (o.Backward)
                Documents->Activate(Documents->Count() - 1, true);
            else
                Documents->Activate(0, false);
        }
    }
    bool switchedOrigin = false, switchedWrap = false;
    if (replaceAll && o.Scope == TFindScope::CurrentFile) {
        // Replace All in the current file with wrapping becomes a single whole-file pass with no
        // wrap; both switches are undone at the end.
        if (o.FromCursor && o.Wrap) {
            o.FromCursor = false;
            switchedOrigin = true;
        }
        if (!o.FromCursor && o.Wrap) {
            o.Wrap = false;
            switchedWrap = true;
        }
    }
    if (findAll) {
        o.FromCursor = false;
        if (Reports.FindAllStart)
            Reports.FindAllStart();
    }
    const bool startedFromCursor = o.FromCursor;
    // The 1-based caret at the start, where a wrap that comes back to the first document stops.
    SearchingFirstFileAgainPos = Documents->ActiveEditor()->Caret() + 1;
    SearchingAllOpenWithWrapAndCursor = false;

    int firstDoc = -1, passCounter = 0, total = 0;
    // A guard against a document list that changes under the loop: no run
    // needs more passes than two per document and two wraps.
    for (int guard = 2 * Documents->Count() + 4; guard > 0; --guard) {
        if (!Documents->ActiveEditor())
            break;
        // Back at the first document after wrapping from the cursor, only the part before
        // (backward, after) the origin is searched.
        if (o.Wrap && startedFromCursor && (o.Scope == TFindScope::AllOpen || Documents->Count() == 1) &&
            Documents->ActiveIndex() == firstDoc)
            SearchingAllOpenWithWrapAndCursor = true;
        int count = 0;
        const bool found = DoSearchReplaceText(replace, replaceAll, findAll, count);
        if (firstDoc < 0)
            firstDoc = Documents->ActiveIndex();
        total += count;
        if (!o.FromCursor)
            o.FromCursor = true;

        // A found match, or any scope but all open, ends the loop, except that a current-file wrap
        // gives one more pass from the top; a single document searched from the top gets none, as
        // its first pass covered everything.
        if (found || o.Scope != TFindScope::AllOpen) {
            if (!found && o.Scope == TFindScope::CurrentFile && o.Wrap && !findAll) {
                o.FromCursor = false;
                ++passCounter;
                if (passCounter == 1 && !(Documents->Count() == 1 && !startedFromCursor))
                    continue;
                Beep();
            }
            break;
        }

        const int index = Documents->ActiveIndex(), n = Documents->Count();
        const bool further = o.Backward ? index > 0 : index < n - 1;
        if (further) {
            // Reaching the first document again after a wrap means every document was searched.
            if (startedFromCursor && index == firstDoc && passCounter > 0) {
                Beep();
                break;
            }
            Documents->Activate(o.Backward ? index - 1 : index + 1, o.Backward);
            // A search that began at the top of the first document has covered every document once
            // it comes back to it.
            if (!startedFromCursor && Documents->ActiveIndex() == firstDoc) {
                Beep();
                break;
            }
            continue;
        }

        // At the last document: Replace All from the cursor ends here, as does a search that
        // already wrapped back to its first document; otherwise the search wraps to the first
        // (backward, the last) document from its top.
        bool end = (replaceAll && startedFromCursor) ||
                   (startedFromCursor && index == firstDoc && passCounter > 0);
        if (!end) {
            Documents->Activate(o.Backward ? n - 1 : 0, o.Backward);
            o.FromCursor = false;
            if (!replaceAll && passCounter > 0)
                end = true;
            if (!startedFromCursor && Documents->ActiveIndex() == firstDoc)
                end = true;
        }
        if (end) {
            Beep();
            if (replaceAll && Reports.Status)
                Reports.Status(QStringLiteral("Replace operation complete, %1 replacements were made.").arg(total));
            break;
        }
        ++passCounter;
    }

    // The remembered index is used only when it still exists.
    if (remembered >= 0 && remembered < Documents->Count())
        Documents->Activate(remembered, false, false);
    SearchingAllOpenWithWrapAndCursor = false;
    if (switchedOrigin)
        o.FromCursor = true;
    if (switchedWrap)
        o.Wrap = true;
}
