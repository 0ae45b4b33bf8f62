// The small pattern language of the syntax rules and of the editor's pattern
// search. It is not a general regular-expression engine: a pattern compiles to
// a flat list of elements and a match walks that list over one line, with a
// stack of backtrack points for repetitions.
//
// Operators: a character or "#nnn" (decimal code), "." (any character, the line
// end included), "[...]" / "[^...]" (codes 0..254 only), "^", "$", "{...}"
// groups, "{?=...}" / "{?!...}" look-aheads, "!" (negation), postfix "*", "+"
// and "|" on one element or one group, and "\" escapes. Their quirks are
// deliberate: "|" ends the whole match once its alternative matched, and a
// negated element that does not match ends the match successfully.
//
// Text is always given with its explicit end (a QStringView of the line); the
// position just past the last character is the line end. Nothing relies on a
// NUL terminator.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <exception>
#include <vector>

// Raised by the compiler: "%s is invalid mask at (%d)" with the pattern text
// and the 1-based position at which compiling stopped.
class EEasyRegExprError : public std::exception
{
public:
    EEasyRegExprError(const QString &Pattern, int Position1);
    const char *what() const noexcept override { return FUtf8.constData(); }
    QString Message;
    int Position = 0; // 1-based
private:
    QByteArray FUtf8;
};

enum class TEasyRegExprKind : uint8_t {
    Char = 0,
    Any = 1,
    Class = 2,
    LineStart = 3,
    LineEnd = 4,
    GroupOpen = 5,
    GroupClose = 6,
    Escape = 7,
    Plus = 8,
    Alt = 9,
    Star = 10,
};

struct TEasyRegExprNode
{
    int32_t Link = -1; // for each element of a repeated unit: index of the unit's last element
    bool Negated = false;
    TEasyRegExprKind Kind = TEasyRegExprKind::Char;
    char16_t Char = 0; // Char/Escape character; '{' or '}' for written groups; 0 otherwise
    bool ClassNegated = false;
    bool InLookahead = false;
    uint64_t Class[4] = {0, 0, 0, 0}; // members 0..254

    bool InClass(char16_t c) const { return c < 256 && ((Class[c >> 6] >> (c & 63)) & 1u); }
    bool IsEnd() const { return Kind == TEasyRegExprKind::Char && Char == 0; }
};

// Working memory of one match. Reused between matches, so matching allocates
// nothing once the vectors have grown. One scratch serves one match at a time.
struct TEasyRegExprScratch
{
    struct BackPoint
    {
        qsizetype Pos;
        int Element;
    };
    std::vector<BackPoint> Stack;
    std::vector<qsizetype> LookaheadStart;
    std::vector<int> CurrentlyCapturing;
    QStringList CaptureGroups; // captured texts, in the order their groups were entered
};

class TEasyRegExpr
{
public:
    // Compiles; throws EEasyRegExprError on a malformed pattern.
    TEasyRegExpr(const QString &RegExpr, bool CaseSensitive);
    virtual ~TEasyRegExpr() = default;

    const QString &Expression() const { return FRegExpr; }
    bool CaseSensitive() const { return FCaseSensitive; }
    const std::vector<TEasyRegExprNode> &Elements() const { return FList; }

    // Set by the owner before matching when capture groups are wanted.
    bool MustCaptureGroups = false;

    // Anchored match at index P (0-based) of Line. True with ALen = matched
    // length (at least 1) and LineEndMatched = whether a "$" matched on the
    // final path. This overload keeps its working memory in Scratch and
    // changes nothing in the object, so one compiled pattern may serve many
    // documents at once.
    bool StringMatch(QStringView Line, qsizetype P, bool LineStart, int &ALen, bool &LineEndMatched,
                     TEasyRegExprScratch &Scratch) const;
    // The same with the object's own working memory; captures in CaptureGroups().
    bool StringMatch(QStringView Line, qsizetype P, bool LineStart, int &ALen, bool &LineEndMatched);

    // Searches Line from AStart (1-based) forwards (Direction true) or
    // backwards; true with AStart = 1-based start of the match and ALen = its
    // length.
    bool Find(QStringView Line, int &AStart, int &ALen, bool Direction);
    bool FindString(const QString &s, int &AStart, int &ALen, bool Direction)
    {
        return Find(QStringView(s), AStart, ALen, Direction);
    }

    // True when the pattern text is exactly "^", "$" or "^$".
    bool EmptyLine() const;

    // Index of the element that decides which first characters a match can
    // start with, or -1 when there is none.
    int FirstElement() const;

    const QStringList &CaptureGroups() const { return FScratch.CaptureGroups; }

private:
    struct Ctx;
    enum class Res { Fail, End, ZeroWidth, Consumed };

    void Compile();
    // Finds the quick refusal below from the compiled elements.
    void ComputeStartFilter();
    // Whether element E, tried on character Ch (0 at the line end), fails.
    bool RefusesChar(const TEasyRegExprNode &E, char16_t Ch) const;
    // The characters a character or class element accepts, as a table: the
    // codes below 256 (0 standing for the line end), and for the others
    // all, none, or ask RefusesChar.
    struct Accept
    {
        uint64_t Low[4] = {0, 0, 0, 0};
        uint8_t High = 0; // 0 none, 1 all, 2 ask
    };
    bool Accepts(int Element, char16_t Ch) const
    {
        const Accept &a = FAccept[size_t(Element)];
        if (Ch < 256)
            return (a.Low[Ch >> 6] >> (Ch & 63)) & 1u;
        return a.High == 1 || (a.High == 2 && !RefusesChar(FList[size_t(Element)], Ch));
    }
    // The match at P of a pattern of a fast form, its prefix accepted and
    // inside the line: 1 with the match's end in End, 0 when there is none,
    // -1 when only the full walk can tell.
    int FastFormMatch(QStringView Line, qsizetype P, qsizetype &End) const;
    Res MatchElement(int Idx, qsizetype &P, Ctx &C) const;
    bool MatchRange(int R, int L, qsizetype &P, Ctx &C) const;
    bool OneRepetition(int R, int L, qsizetype &P, Ctx &C) const;
    // From element FromElement at position From (the elements before it
    // already matched from P on without side effects), or from the start.
    bool MatchAt(qsizetype P, qsizetype LineStartPos, bool LineStart, int &ALen, bool &LineEndMatched,
                 QStringView Line, TEasyRegExprScratch &S, int FromElement = 0, qsizetype From = -1) const;

    std::vector<TEasyRegExprNode> FList;
    // A match must begin at the line start (a leading "^"), and the elements
    // that consume the first characters one by one, before anything that
    // repeats, branches, negates or looks ahead: where one of them refuses
    // its character the pattern cannot match, so no match is set up.
    bool FNeedsLineStart = false;
    std::vector<int> FPrefix;
    int FAfterPrefix = 0; // the element after the last of FPrefix
    // Patterns that are the prefix alone (1), or the prefix and one repeated
    // single element (2, that unit's first element in FFastUnit), before the
    // end: their match is the prefix and the longest run the unit accepts.
    int FFastForm = 0;
    int FFastUnit = -1;
    // The one character the first prefix element accepts, or -1: a search
    // then skips to its next occurrence at once.
    int FFirstUnit = -1;
    // Form 3: the prefix, one repeated single element and then the character
    // and class elements FSuffix before the end ("\"[^\"]*\""): the longest
    // run after which the suffix matches, as backtracking finds it.
    std::vector<int> FSuffix;
    std::vector<Accept> FAccept; // per element (character and class elements only)
    // Per element: it opens a repeated unit of one plain character or class
    // element ("x*", "[a-z]+"), whose repetitions are counted in one scan.
    std::vector<uint8_t> FSingleUnit;
    bool FCaseSensitive;
    QString FRegExpr;
    TEasyRegExprScratch FScratch;
};
