#pragma once
// Completion and parameter hints in scripts: which items the list shows at
// the caret and which text the chosen entry replaces; in hint mode, which
// call the caret stands in, which parameter is current and the call's hint.
// The expression before the caret is read with the editor's token styles,
// split at its dots, the document is parsed and the resolver (jstypes.h)
// finds the members. Where a script needs another kind of list (tag names,
// attribute names or values, CSS values) the answer is a completion kind.
//
// Positions are 1-based indexes into the editor's code text (line breaks
// count two).
#include "jstypes.h"
#include "langutil_tokenstyle.h"

#include <functional>

class TMemDataFile;

struct TJsCompletionContext
{
    // For the kinds 13 .. 17 the tag, "tag#attribute" or the style property;
    // in hint mode the hint text (pairs of lines).
    QString Word;
    // Sorted by name without letter case, no consecutive duplicates.
    TPArrJsItems Items;
    // 10 script items; 13 attribute names, 14 tag names, 15 an attribute's
    // values, 16 a style value in a string, 17 a style value outside one.
    int ACType = 10;
    int ParamIndex = 0; // hint mode: commas before the caret at the call's level
    int WordStart = 0;  // the replaced text
    int WordLength = 0;
    int LineOffset = 0; // columns the caret stands beyond its line's end
    int CallStart = 0;  // hint mode: the call's "("
};

// A list request that may leave the parse of a large script to a worker.
// When the text around the caret holds more than JsInlineParseLimit
// characters and its parse is not at hand, the request starts the parse on
// a worker, sets Pending and answers false; Ready then runs on the
// application's main thread once the parse is there, and the same request
// made again (same text, same caret) answers from it, exactly as a parse of
// its own would.
struct TJsDeferredParse
{
    std::function<void()> Ready; // in
    bool Pending = false;        // out
};
inline constexpr int JsInlineParseLimit = 1 << 14;

// The items (or in hint mode the hint) at the editor's caret. IsHtml: the
// document is a page (its scripts are parsed). False when there is nothing
// to offer (white space before the caret unless forced, no call found, a
// call 5000 or more characters back), or when Defer was given and the parse
// went to a worker (Defer->Pending).
bool GetJsCompletionContext(const TCodeEditorView &Editor, bool IsHtml, bool Forced, const QString &FilePath,
                            bool HintMode, const TMemDataFile &Defs, TJsCompletionContext &Context,
                            TJsDeferredParse *Defer = nullptr);
// Characters of script that GetJsCompletionContext parsed on its caller's
// thread since the program started (statistics and tests).
qint64 JsCompletionCharsParsedInline();

// Script completion inside a markup attribute value (event handlers): the
// page's functions and variables, and the words written after the object
// before the caret. False outside an attribute value.
bool FillJsAttributeCompletion(const TCodeEditorView &Editor, int &WordStart, int &WordLength,
                               const QString &FilePath, TPArrJsItems &Items);

// Binds the completion engine's script hooks (event attribute values and the
// signatures of parameter hints) to the functions above. The program calls
// it at start-up.
void InstallJsCompletionHooks();
