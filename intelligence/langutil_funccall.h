#pragma once
// The function call around a position, the token style at a point of an
// editor, and the skippers that step over comments, strings and embedded
// server blocks in page and script texts.
//
// Positions are 1-based character indexes (see langutil_scan.h). Texts given
// by an editor are its code text (codetext.h, lines joined with CR LF); the
// skippers also accept LF and CR breaks.
#include <QString>

class TEasyStrings;
class TCustomEasyEditSource;

// The call that a position belongs to.
struct TFunctionData
{
    QString Name;         // called function; empty: no call found
    QString ObjName;      // JS: identifier before "."; PHP: variable of the chain; RUBY: object or class
    QString ObjClass;     // PHP: class of a static call
    QString ObjSignature; // PHP: the access chain before the name
    QString NamedParam;   // name of the named argument at the position ("name:")
    int Param = 0;        // 0-based argument index
    int Start = 0;        // 1-based position of the name (RUBY with an object: of the object)
};

// Language is "JS", "PHP" or "RUBY" (exact); any other value reads only the
// name. With InString the position lies inside a string literal. Returns
// true when a call was found (Data.Name not empty).
bool GetFunctionCallData(const QString &Text, int Position, bool InString, const QString &Language,
                         TFunctionData &Data);

// The identifier run before the "." that ends at DotPos ("a" for "a.f" and
// for "a[key].f"); empty when there is none.
QString GetJsCallObject(const QString &Text, int DotPos);

// What GetTokenStyleNameAt reads of an editor: its lines with their token
// codes and the style names of its syntax parser.
class TTokenStyleAccess
{
public:
    virtual ~TTokenStyleAccess() = default;
    // False when the editor has no syntax parser.
    virtual bool HasParser() const = 0;
    virtual const TEasyStrings &Lines() const = 0;
    virtual int StyleCount() const = 0;
    // Style number of a name (any case); -1 when unknown.
    virtual int StyleByName(const QString &Name) const = 0;
    virtual QString StyleName(int Style) const = 0;
    // Character index of column Col (0-based, tabs expanded) of line Line.
    virtual int RealChar(int Line, int Col) const = 0;
};

// The access over an editor's text source and its parser (TEasyParser style
// names; another parser kind gives no names).
class TEditSourceStyleAccess : public TTokenStyleAccess
{
public:
    explicit TEditSourceStyleAccess(const TCustomEasyEditSource &Source) : FSource(Source) {}
    bool HasParser() const override;
    const TEasyStrings &Lines() const override;
    int StyleCount() const override;
    int StyleByName(const QString &Name) const override;
    QString StyleName(int Style) const override;
    int RealChar(int Line, int Col) const override;

private:
    const TCustomEasyEditSource &FSource;
};

// Token codes at or above this offset stand for the style of the code minus it.
inline constexpr int TokenStyleOffset = 32767;

// The style name at column X (0-based; the character before the column is
// read), line Y (0-based). Unless Exact, blanks ("tnone", "twhitespace") are
// stepped back over to the nearest real token. Empty when nothing is found.
QString GetTokenStyleNameAt(const TTokenStyleAccess &Editor, int X, int Y, bool Exact = false);

// Skips the comment at Pos: Kind 1 a line comment (and the line breaks after
// it), 2 a block comment "/*...*/", 3 a markup comment "<!--...-->" (server
// blocks inside it are skipped whole); any other kind moves one on.
void SkipCommentSpan(const QString &Text, int &Pos, int Kind);
// From the opening quote at Pos to just past the next Quote, skipping server
// blocks. With StopAtEmptyLine an empty line (LF followed by CR or LF) ends
// the run with false, Pos on that LF. The end of the text ends it with true.
bool SkipQuotedRun(const QString &Text, int &Pos, QChar Quote, bool StopAtEmptyLine);
// As SkipQuotedRun, but a quote after an odd number of backslashes does not
// end the string.
void SkipQuotedString(const QString &Text, int &Pos, QChar Quote);
// From inside a server block to just past the "?>" (EndChar "?") or "%>"
// (EndChar "%") that ends it, skipping strings, comments and heredocs. A "//"
// comment ends at the line break, or before the block's end on its line.
void SkipServerBlock(const QString &Text, int &Pos, QChar EndChar);
// From the "(" at Pos to just past the matching ")". Args: the trimmed
// arguments joined by ", " (one argument without SplitAtCommas); Closed:
// the ")" was found.
void ReadCallArguments(const QString &Text, int &Pos, bool SplitAtCommas, QString &Args, bool &Closed);
// Splits "name(params)" at its first "(": returns the parameter text ("(" to
// the end) and writes the name. Without "(", or with "(" only at the end, the
// parameter text is empty and the name is the whole text.
QString SplitCallName(const QString &Text, QString &Name);

// From the ")" at Position back to its matching "(", skipping strings and
// block comments; a ";" stops. Returns true with Position on the "(".
bool SkipPhpArgumentsBack(const QString &Text, int &Position);
// The PHP access chain ending at Position (just after "->", "?->" or "::"):
// Chain is the chain text ("$a->make()->"), IsThis set when it starts at
// "$this", VarName the variable, ClassName the class of a static access,
// ChainStart the position of the leftmost link (-1 when none was read).
void ReadPhpMemberChain(const QString &Text, const QString &LowerText, int Position, QString &Chain, bool &IsThis,
                        QString &VarName, QString &ClassName, int &ChainStart);

// The position of the heredoc end label Label searched from From: the label
// at a line start after blanks, followed by a character that cannot continue
// a name. 0 when there is none.
int FindHeredocEnd(const QString &Text, const QString &Label, int From);
