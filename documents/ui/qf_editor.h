#pragma once
// Procedures on the active editor (the editor of the document manager's
// active document window): inserting text with the caret line's
// indentation, wrapping the selection, snippets, copy, cut and paste with
// the word at the caret, block indentation, word selection with "_" as a
// delimiter and bookmarks. Each does nothing without an open document unless
// said otherwise; the forms taking an editor act on that editor.
//
// Points are (column, line) from 0, the column in display columns; flat
// positions count each line break as two characters.
#include <QList>
#include <QPoint>
#include <QString>

#include <functional>

class TCustomEasyEdit;
class TEasyEdit;

TEasyEdit *GetActiveEditor();
// The code type at the caret of the active document (0 without one).
int GetActiveCodeData(QString &Word);

void InsertTextAtCaret(TCustomEasyEdit &Editor, const QString &Text);
void InsertTextAtCaret(const QString &Text);
void WrapSelectionWith(TCustomEasyEdit &Editor, const QString &Before, const QString &After);
void WrapSelectionWith(const QString &Before, const QString &After);
void InsertIndentedPair(TCustomEasyEdit &Editor, const QString &Before, const QString &After, const QString &Indent,
                        bool Lead);
// Trailing blanks and tabs of every line removed.
QString TrimLineEnds(const QString &Text);

// Asks the prompts of a snippet (the snippet library's prompt expansion);
// false when the user cancelled. Default: no prompts, the text as it is.
extern std::function<bool(QString &Text)> ExpandSnippetPromptsHook;
void InsertSnippetPair(TCustomEasyEdit &Editor, const QString &Before, const QString &After);
void InsertSnippetPair(const QString &Before, const QString &After);

// A template snippet of the snippet library or the code collections.
struct TTemplateSnippet
{
    QString CallWord;
    QString Title;
    QString Before;
    QString After;
};
// The template snippets: library first, then the two code collections.
// Default: none.
extern std::function<QList<TTemplateSnippet>()> TemplateSnippetsHook;
// Into Editor's template list, or (null) into every document window whose
// templates were loaded.
void LoadCodeTemplates(TCustomEasyEdit *Editor);

void PasteIntoActiveDocument();
void CopySelectionOrWord(TCustomEasyEdit &Editor);
void CutSelectionOrWord(TCustomEasyEdit &Editor);
void IndentSelection(TCustomEasyEdit &Editor);
void UnindentSelection(TCustomEasyEdit &Editor);
void SnapSelectionToLineStart(TCustomEasyEdit &Editor);
QString GetWordAtPointWithDelimiters(TCustomEasyEdit &Editor, QPoint Point, bool CheckWord);
void MarkWordWithDelimiters(TCustomEasyEdit &Editor);
void RefreshBookmarkLineStyles(TCustomEasyEdit &Editor);
void RefreshEditorsSharingSource(TCustomEasyEdit &Editor);
// A lies after B (line first, then column).
bool IsPointAfter(QPoint A, QPoint B);
// The nearest bookmark (0..9) strictly after (Before false) or before the
// point; the lowest number wins a tie; -1 when none.
int FindNearestBookmark(TCustomEasyEdit &Editor, QPoint Point, bool Before);
// Checks the bookmark actions N (0..9) for the active editor. The action
// module installs the hook; default: nothing.
extern std::function<void(int Number, bool Checked)> SetBookmarkActionCheckedHook;
void UpdateBookmarkActionStates();
