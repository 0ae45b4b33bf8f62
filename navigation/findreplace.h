#pragma once
// Find and replace in the active document: one pass (DoSearchReplaceText),
// the pass loop over the current file, all open files or the selection
// (Run), and the replacement of a selection by a regular expression.
//
// The engine works on the document text with its lines joined by CR LF and
// a CR LF after every line, so that its offsets are the editor's flat
// positions (a line break counts two). Offsets of this interface are
// 0-based; the match quadruples of the search procedures (searchutils.h)
// keep their 1-based offsets.
#include "regexprocs.h"
#include "stringprocs.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TSavedSearchStore;

enum class TFindScope { CurrentFile, AllOpen, SelectedText };
enum class TFindOperation { FindNext, FindAll, Replace, ReplaceAll };

// The options in force: what the find window's controls show.
struct TFindOptions
{
    QString FindText, ReplaceText;
    bool CaseSensitive = false;
    bool WholeWords = false;
    bool Regex = false;
    bool PreserveCase = false;
    bool Backward = false;
    bool Wrap = false;
    bool FromCursor = false; // origin "From cursor", else "Entire scope"
    TFindScope Scope = TFindScope::CurrentFile;
};

// One replacement of Replace All: Length characters from Start (a flat
// position in the editor's Text()) become Text. Line and Column (0-based)
// are the line holding Start and Start's place in it; a Column past the
// line's length lies in the line's break, and a Column + Length past it
// reaches over the break (each break counts two).
struct TFindReplacement
{
    int Start = 0;
    int Line = 0;
    int Column = 0;
    int Length = 0;
    QString Text;
};
using TFindReplacements = std::vector<TFindReplacement>;

// Text with Replacements (ascending, not overlapping) applied.
QString ApplyFindReplacements(const QString &Text, const TFindReplacements &Replacements);

// The active document's editor as the engine sees it.
class IFindEditor
{
public:
    virtual ~IFindEditor() = default;
    // The lines joined with CR LF, one after every line; the same string
    // object as long as the document does not change.
    virtual const QString &Text() = 0;
    // The lines of Text() without their breaks, read in place, for an
    // editor that holds lines: Replace All of plain text then searches them
    // without joining them. -1 (the default): the engine reads Text().
    virtual int LineCount() const { return -1; }
    virtual QStringView LineText(int Line) const
    {
        (void)Line;
        return {};
    }
    // Up to Count lines from First (First + Count <= LineCount()) into Out;
    // answers how many (at least one). The default reads them one by one.
    virtual int LineTexts(int First, int Count, QStringView *Out) const;
    // The flat position where line Line starts (0 <= Line < LineCount()).
    // The default adds up the lines before it.
    virtual qint64 LineStart(int Line) const;
    virtual int Caret() const = 0;
    // Moves the caret to a flat position; the selection is dropped.
    virtual void SetCaret(int Pos) = 0;
    virtual int SelStart() const = 0;
    virtual int SelLength() const = 0;
    // Selects Length characters from Start (a stream selection).
    virtual void Select(int Start, int Length) = 0;
    // Selects a found match with the caret at its end, with navigate-back
    // marks before and after, scrolling it into the middle of the view when
    // it lies outside the visible lines.
    virtual void SelectMatch(int Start, int Length) = 0;
    // Replaces the selection (line breaks of Text become line breaks).
    virtual void ReplaceSelection(const QString &Text) = 0;
    // Replaces the whole text as one undoable edit: the caret and bookmarks
    // stay when the line count does not change; otherwise the bookmarks are
    // cleared and the caret goes to the start.
    virtual void ReplaceAllText(const QString &NewText) = 0;
    // Replace All's replacements (ascending, not overlapping; empty Text
    // deletes, Length 0 inserts) as one undoable step, the caret and
    // bookmarks as for ReplaceAllText. The default applies them to Text()
    // and calls ReplaceAllText.
    virtual void ReplaceMatches(const TFindReplacements &Replacements);
};

// The open documents.
class IFindDocuments
{
public:
    virtual ~IFindDocuments() = default;
    virtual int Count() const = 0;
    virtual int ActiveIndex() const = 0;
    virtual IFindEditor *ActiveEditor() = 0;
    // Activates and shows a document; with MoveCaret the caret goes to its
    // start or (AtEnd) to the end of its last line.
    virtual void Activate(int Index, bool AtEnd, bool MoveCaret = true) = 0;
    // The active document's caption ("*" first for an untitled one).
    virtual QString ActiveCaption() const = 0;
};

// What the engine tells the user and the windows around it; every member
// may be empty.
struct TFindReports
{
    std::function<void(const QString &Text)> Status;
    std::function<void()> Beep;
    // An information message captioned with the find window's caption.
    std::function<void(const QString &Text)> Message;
    // After a reported end: the focus to the visible find box.
    std::function<void()> FocusFindBox;
    // The toolbar's quick-find box: its text, and emptying it.
    std::function<QString()> QuickFindText;
    std::function<void()> ClearQuickFind;
    // Find All: the list is prepared, each document's matches are given
    // (caption, the text the offsets refer to, quadruples), and the run ends.
    std::function<void()> FindAllStart;
    std::function<void(const QString &Caption, const QString &Text, const TIntegerArray &Matches)> FindAllResults;
    std::function<void()> FindAllDone;
};

// A regular-expression replacement for a selected match. The match that
// starts at the selection's place in the whole text (so that look-behind,
// \b and ^ see the text before it) gives the expanded replacement. When none
// starts there: a replacement without a backslash is returned unchanged;
// otherwise the first match inside the selected text is replaced, and when
// that leaves the selected text unchanged the replacement is returned
// unchanged. \n, \r and \t give LF, CR and TAB. A bad pattern shows the
// regular-expression message (Wnd, see regexprocs.h) and returns the
// replacement unchanged. SelStart is 0-based in Text.
QString RegexReplaceInSelection(TSearchWnd Wnd, const QString &Text, int SelStart, const QString &SelText,
                                const QString &Replacement, const QString &Pattern, bool CaseSensitive);

class TFindReplace
{
public:
    static constexpr int MaxHistory = 10;

    TFindOptions Options;
    QStringList FindHistory, ReplaceHistory;
    // The single-line boxes are shown: their texts go to the histories.
    bool SingleLine = true;
    // Report the end of a search by a message (else a beep).
    bool NotifyFind = true;
    QString AppTitle;
    TSearchWnd Wnd = 0;
    TSavedSearchStore *Store = nullptr;
    IFindDocuments *Documents = nullptr;
    TFindReports Reports;

    // During the pass loop: the wrapped pass over the starting document, and
    // the 1-based flat position of the caret where the search began.
    bool SearchingAllOpenWithWrapAndCursor = false;
    int SearchingFirstFileAgainPos = 0;

    // The pass loop of the four buttons.
    void Run(TFindOperation Operation);
    // One pass in the active document; true when a match was selected
    // (never for Find All and Replace All).
    bool DoSearchReplaceText(bool Replace, bool ReplaceAll, bool FindAll, int &ReplCount);
    bool FindAndSelectInEditor(IFindEditor &Editor, bool FindAll, TIntegerArray &Matches);
    // Always false; Count: the replacements, Shrink: old length - new length.
    bool ReplaceAllInEditor(IFindEditor &Editor, int &Count, int &Shrink);

private:
    void Beep();
};
