#pragma once
// What kind of code the caret of a document is in: the code type (markup,
// XML, CSS, JavaScript, PHP, ...), the word the caret is in for that code
// type, the token classes around the caret, and the markup tag or CSS
// declaration block around it. Computed from the syntax parser's token
// classes and the text, and cached per document window until the caret or
// the text changes.
//
// Only a slice of the text around the caret is read (about 1 MB, whole lines),
// so a caret move in a huge document never copies the whole text. Positions
// in HtmlTagData and CssData are 1-based indexes into the whole code text
// (the lines joined with CR LF, see CodeText), SliceOffset already added.
#include "langutil_css.h"
#include "langutil_declarations.h"
#include "langutil_markup.h"

#include <QPoint>
#include <QString>
#include <QStringList>

class TTokenLines;

// Code types of the caret.
enum TCodeLanguage : int {
    clNone = 0,
    clMarkup = 1,
    clXML = 2,
    clCSS = 3,
    clJavaScript = 4,
    clPHP = 6,
    clRuby = 8,     // token classes "trb..."
    clSmarty = 9,   // token classes "tsm..."
    clCSharp = 10,  // token classes "tcsh..."
};

struct TCodeStatusData
{
    bool Valid = false;
    int LanguageType = 0;
    QString CodeWord;
    QString TokenPrev;  // class of the nearest non-blank character before the caret
    QString TokenNext;  // class of the character after the caret
    TTagData HtmlTagData;
    TStyleData CssData;
};

// A run of whole lines around the caret, joined with CR LF (each line
// followed by CR LF), and where it starts in the whole code text. A caret
// line longer than the budget gives only the part of it around the caret
// (Skipped characters left out before it, no break after it unless the
// part reaches the line's end).
struct TCodeSlice
{
    QString Text;
    int Offset = 0;   // flat position (0-based) of the slice's first character
    int Caret = 0;    // the caret's flat position within the slice
    int FirstLine = 0;
    int LastLine = -1;
    int Skipped = 0;  // characters of FirstLine before the slice's text
};
// The default amount of text read around the caret.
inline constexpr int CodeSliceBudget = 1 << 20;
// Lines around CaretLine, about Budget characters in all (half before, half
// after, the whole caret line when it fits in the budget, else the part of
// it within half the budget on either side of the caret). CaretIndex is the
// caret's character index in its line.
// Without WithOffset the slice's Offset is -1 (see CodeLinesOffset).
TCodeSlice MakeCodeSlice(const TTokenLines &Lines, int CaretLine, int CaretIndex, int Budget = CodeSliceBudget,
                         bool WithOffset = true);
// The flat position (0-based) where Line starts: the lines before it each
// with a two-character break (TTokenLines::LinesOffset: from the line
// store's block totals for an editor's lines).
int CodeLinesOffset(const TTokenLines &Lines, int Line);

// The caret-context cache of one document window.
class TCodeContext
{
public:
    TCodeContext();
    TCodeContext(const TCodeContext &) = delete;
    TCodeContext &operator=(const TCodeContext &) = delete;

    const TCodeStatusData &Data() const { return FData; }
    // The attribute and declaration lists of HtmlTagData and CssData (one
    // list shared by both: the last fill wins).
    const QStringList &Params() const { return FParams; }
    // How many times the context was computed (tests, statistics).
    int ComputeCount() const { return FComputeCount; }
    // Characters read into slices around the caret so far.
    qint64 SliceCharacters() const { return FSliceCharacters; }
    // Where the slice of the last computation began; -1 when no position
    // found in it needed that.
    int SliceOffset() const { return FSliceOffset; }

    // Clears the cache (every key-down, mouse-down, selection and text change).
    void Reset();
    // The code type at the caret (Caret: column in display columns, line) of
    // a document of type DocType; CodeWord gets the word. A valid cache
    // answers at once while Caret is the point it was computed for; another
    // point computes again. Without a parser the answer is 0 and the cache stays
    // invalid. Advanced: the enclosing tag search skips quoted values and
    // "<?" "?>" blocks.
    int GetCodeData(const TTokenLines &Lines, QPoint Caret, int DocType, bool Advanced, QString &CodeWord,
                    int Budget = CodeSliceBudget);

private:
    TCodeStatusData FData;
    QPoint FCaret;
    QStringList FParams;
    int FComputeCount = 0;
    qint64 FSliceCharacters = 0;
    int FSliceOffset = 0;
};

// The token class at the caret: Before true the character before the caret,
// false the character after it (the point one character on, empty lines
// skipped). AcceptNone: take "tnone" and "twhitespace" as they are.
QString GetCurrentToken(const TTokenLines &Lines, QPoint Caret, bool AcceptNone, bool Before);
