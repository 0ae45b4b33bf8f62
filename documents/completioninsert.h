#pragma once
// What a chosen completion item becomes before the editor inserts it: the
// markers cut out ("#HINTSTART#" ... "#HINTEND#" the hint, "#DOCSTART#" ...
// "#DOCEND#" dropped, "#ITEMTYPESTART#" ... "#ITEMTYPEEND#" the item type,
// a leading "#bool#" or "#noex#"), then the rule of the completion kind
// (quotes, "()" for functions, an empty attribute value, ": " after a CSS
// property, the CSS value entries that open a dialog, snippet prompts), the
// follow-up (list again, parameter hint, end tag) and the replaced range.
//
// Pure: the dialogs come in as callbacks; a missing callback counts as a
// cancelled dialog, so the word at the caret stays. Positions are flat and
// 1-based (each line break counting two).
#include "completionengine.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// The dialogs a CSS value entry or a snippet may open. Each answers false
// when cancelled.
struct TCompletionDialogs
{
    // A picture (Image) or any document: the chosen file's full path.
    std::function<bool(bool Image, QString &Path)> ChooseFile;
    std::function<bool(const QString &Value, QString &Result)> FontFamily;
    std::function<bool(const QString &Value, QString &Result)> TextShadow;
    std::function<bool(const QString &Value, QString &Result)> BoxShadow;
    std::function<bool(const QString &Value, QString &Result)> Gradient;
    std::function<bool(const QString &Value, QString &Result)> Color;
    // The value dialog: Kind 0 a percentage, 1 a plain number, 2 a number
    // with one of Units (the unit list of the CSS profile).
    std::function<bool(int Kind, const QString &Units, const QString &Value, QString &Result)> EditValue;
    // The prompts of a code template; false when cancelled.
    std::function<bool(QString &Text)> ExpandSnippetPrompts;
    // The plug-ins' "auto_complete_insert" signal, after the "#bool#" and
    // "#noex#" prefixes: the plug-in may change the kind, the text and the
    // range fields; Handled makes the kind 101 (the plug-in did the work).
    std::function<void(int &Kind, const QString &ListItemAtCursor, QString &Text, bool &Handled, int &LineOffset,
                       int &WordLength, int &WordStart)>
        AutoCompleteInsertSignal;
};

struct TCompletionInsert
{
    // In.
    QString Text;               // the chosen item
    int Kind = 0;               // ACType
    int Kind0 = 0;              // ACType0
    bool AutoComplete = true;   // the general completion setting
    bool HtmlAutoComplete = true;
    bool ParenFollows = false;  // a "(" follows the replaced word in the text
    QString ListItemAtCursor;   // the word at the caret when the list opened
    QString CurrentTemplateString; // the list's text of a template completion
    QString DocumentText;       // the code text (text-shadow and colour values)
    QString DocumentFileName;   // empty or "*..." when unsaved
    int WordStart = 0;          // ACWordStart
    int WordLength = 0;         // ACWordLength
    int LineOffset = 0;         // ACLineOffset
    // Unit lists of "<number>", "<length>", "<time>", "<angle>",
    // "<frequency>", "<resolution>", "<semitones>", "<decibel>", "<flex>".
    std::array<QString, 9> Units;
    // Out.
    QString ItemType;           // ACItemType
    QString Hint;               // the hint text of the item (H)
    QString HintCache;          // the hint shown after the insertion
    TACAction ActionAfterAC = TACAction::acaNoRestriction;
    // Characters from the inserted text's end back to where the caret goes
    // (1: between the quotes of an empty attribute value, between the
    // brackets of a chosen function).
    int CaretBack = 0;
};

// Rewrites In.Text and the fields after it.
void PrepareCompletionInsert(TCompletionInsert &In, const TCompletionDialogs &Dialogs);

// The relative path of File seen from the folder of Document; "file:///"
// and the path with forward slashes when the document has no folder.
QString DocumentRelativePath(const QString &Document, const QString &File);

// The range the insertion replaces. D: characters typed since the list
// opened; Selected: the editor has a selection (LineOffset then counts 0).
struct TCompletionRange
{
    bool Replace = false; // false: the editor's own range stays
    int Start = 0;        // flat, 1-based
    int Length = 0;
    int Padding = 0;      // blanks put in front (the caret stood beyond the line end)
};
TCompletionRange CompletionReplacedRange(int Kind, int WordStart, int WordLength, int LineOffset, int D,
                                         bool Selected);

// Whether C continues the completion word (else it ends it). DocType of the
// document, CodeKind the code type at the caret.
bool ContinuesCompletionWord(QChar C, int DocType, int CodeKind);

// The incremental search of the list: the first row whose start equals the
// typed word W (ignoring case, quotes and the "#bool#"/"#noex#" markers;
// Names: the template names for kind 99), or -1. For kinds 0 and 4 the
// first search uses ListItemAtCursor, which then becomes "###".
int FindCompletionRow(const QStringList &Rows, const QStringList &Names, int Kind, const QString &Typed,
                      QString &ListItemAtCursor);
