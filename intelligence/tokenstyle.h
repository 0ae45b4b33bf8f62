#pragma once
// The token class (parser style name) of the characters of a text source:
// what the syntax parser made of the character at a point, with the step
// back over blank and unstyled characters that the caret-context rules use.
//
// Lines are read through TTokenLines, so a caller can count or limit what is
// read; TSourceTokenLines reads an editor's text source and parses the lines
// it is asked about on demand.
#include <QPoint>
#include <QString>

#include <QtGlobal>

class TCustomEasyEditSource;

class TTokenLines
{
public:
    virtual ~TTokenLines() = default;
    virtual int LineCount() const = 0;
    // The text of a line (without its break).
    virtual QString Line(int Index) const = 0;
    // Characters of a line, without reading its text.
    virtual int LineLength(int Index) const = 0;
    // Count characters of a line from From (0-based; clamped to the line),
    // without a copy of the whole line where the lines allow it.
    virtual QString LinePart(int Index, int From, int Count) const { return Line(Index).mid(From, Count); }
    // The token class name of character CharIndex (1-based) of a line; empty
    // outside the line or without a parser.
    virtual QString TokenNameAt(int Line, int CharIndex) const = 0;
    // The character index (0-based count of characters before it) of a
    // display column, tabs resolved.
    virtual int RealChar(int Line, int Column) const = 0;
    // False when no syntax parser styles the text.
    virtual bool HasParser() const = 0;
    // Where Line starts (0-based) when every line before it ends with a
    // break of BreakLength characters; this one adds up LineLength.
    virtual qint64 LinesOffset(int Line, int BreakLength) const;
};

class TSourceTokenLines : public TTokenLines
{
public:
    // Characters of line text read through every accessor of this kind
    // since the program started (statistics and tests).
    static qint64 TotalCharsRead();
    // Token questions (TokenNameAt) asked through every accessor of this kind.
    static qint64 TotalTokenQuestions();

    explicit TSourceTokenLines(TCustomEasyEditSource &Source) : FSource(Source) {}
    int LineCount() const override;
    QString Line(int Index) const override;
    int LineLength(int Index) const override;
    QString LinePart(int Index, int From, int Count) const override;
    // The token at a character; the lines up to it are tokenised first when
    // they are at most TokenQueryParseLines below the parse watermark (a
    // very long line a slice at a time), else the line answers with the
    // tokens it holds.
    QString TokenNameAt(int Line, int CharIndex) const override;
    static constexpr int TokenQueryParseLines = 2000;
    int RealChar(int Line, int Column) const override;
    bool HasParser() const override;
    // From the line store's per-block totals: no walk over every line.
    qint64 LinesOffset(int Line, int BreakLength) const override;

private:
    TCustomEasyEditSource &FSource;
};

// The class of the character at a point (column, line; 0-based, the column
// in display columns clamped to the line end): the character just before
// the column. Without AcceptNone, "tnone" and "twhitespace" characters (and
// line starts) are stepped back over, across lines, for at most
// TokenStyleLookback characters and line starts; empty at the start of the
// text, "tnone" when nothing styled lies within that reach.
inline constexpr qint64 TokenStyleLookback = 1 << 16;
QString GetTokenStyleNameAt(const TTokenLines &Lines, QPoint Point, bool AcceptNone);
// The same from a character index of a line (0-based count of characters
// before the point).
QString GetTokenStyleNameAtIndex(const TTokenLines &Lines, int Line, int CharIndex, bool AcceptNone);
