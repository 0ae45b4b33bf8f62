#pragma once
// The word before the caret for word completion in any document, with the
// object written before it and the member names the document writes after
// that object; and the output of outside syntax checkers as messages: the PHP
// interpreter's lint mode ("php -l") and checkers whose messages start with
// "SyntaxError:" or "Warning:". The document window runs the checker and
// tells these parsers whether it started and how it ended.
#include "defaultacitems.h"

#include <QString>

#include <functional>

// How the checker process went.
struct TCheckerRun
{
    bool Started = true;  // false: the program could not be run (missing)
    bool Crashed = false; // it ended abnormally
    int ExitCode = 0;
};

// A checker message. Kept to the fields the checkers fill: Start holds the
// line number, MsgToShow the message, str1 the source line quoted by the
// checker and Length the length of the marker line below it.
enum TMsgTYPE { msgError, msgWarning, msgInfo };
struct TVldtnMsg
{
    int Start = 0;
    int Length = 0;
    TMsgTYPE MsgType = msgError;
    QString MsgToShow;
    QString str1;
};

// Reads "php -l" output. CheckerFound is false when the checker did not
// start (Message then is strPHPExeNotFound); Passed when the output says
// "No syntax errors detected" and the checker did not crash (Line and
// Message are then left alone). Otherwise Line is the error's line (0 when
// none is given) and Message its text: TempFileName (when not empty) shown
// as RealFileName, markup removed, the text before the message dropped
// (through "Parse error:", else through the first "error:"), one line;
// with StripFileName the file reference goes and braces are escaped ("\{").
void ParsePhpSyntaxCheckOutput(const QString &Output, const QString &TempFileName, const QString &RealFileName,
                               bool StripFileName, const TCheckerRun &Run, int &Line, QString &Message,
                               bool &CheckerFound, bool &Passed);

// Finds the next "SyntaxError:" (and, unless ErrorsOnly, "Warning:")
// message from the 1-based Pos of Output and fills Msg; Pos moves past the
// lines read. False when there is none.
bool ParseScriptCheckMessage(int &Pos, const QString &Output, bool ErrorsOnly, TVldtnMsg &Msg);

// Whether a script check passed: the checker ran, did not crash, and its
// output holds no syntax error; a checker that failed (non-zero exit) without
// any message has not passed either. Msg describes the first error.
bool ScriptSyntaxCheckPassed(TVldtnMsg &Msg, const QString &Output, const TCheckerRun &Run = {});

// The library items of a document type for an object ("" for none). Bound
// by the program to the code libraries; empty: no library items.
extern std::function<void(int DocType, const QString &Object, TDefaultACItems &Items)> DocumentLibraryItemsHook;

// Inserts Item before the first item whose itName is greater (ordinal), or
// at the end; an item of the same itName met before that place leaves Items
// unchanged.
void InsertCompletionItemSorted(const TDefaultACItem &Item, TDefaultACItems &Items);
// The member names written after Object elsewhere in Text (not at the
// 1-based ObjectPos) as "source text item" items, inserted sorted; true when
// there is any.
bool AddSourceWordItems(const QString &Text, const QString &Object, int ObjectPos, TDefaultACItems &Items);
// The word at the caret for word completion. Text is the code text (lines
// joined with CR LF), SelStart the caret's flat position, CaretColumn its
// 0-based column (beyond LineLength in virtual space). In virtual space or
// an empty text: WordStart = CaretColumn, LineOffset = CaretColumn -
// LineLength, no word, the library items without object. Otherwise Word is
// the run of word characters (letters, digits, "_", "[", "]") around the
// caret starting at the 1-based WordStart, and the object before it ("obj."
// "obj->", "A::") selects the library items and the document's own member
// names. Always true.
bool GetDocumentWordContext(const QString &Text, int SelStart, int CaretColumn, int LineLength, int DocType,
                            TDefaultACItems &Items, int &LineOffset, int &WordLength, int &WordStart, QString &Word);
