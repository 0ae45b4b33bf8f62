// The rule-driven syntax parser: a state machine over integer states read from
// a syntax definition (named states, named tokens, and rules that give, for a
// state and a piece of text, the token and the next state).
//
// Definition lines (each trimmed):
//   // Language ... | // Copyright ... | // www... | // e@mail.x | // block name
//   CaseSensitive
//   State = name[, CaseSensitive]        (the order gives the state numbers)
//   Token = name {description}           (the order gives the token codes)
//   Delimiters = chars
//   state expr nextState token [SaveState|LoadState|Heredoc|Lookahead:Jsx|Lookahead:JsxEnded]
// where expr is 'literal words', "$" (the state's end-of-line rule) or a
// pattern (see easyregexpr.h).
//
// One parser serves every document of its language. ParseString keeps no state
// in the parser: the caller owns the state, the save state and its stack, the
// TSpecialParamRec of the run and, through it, the document's heredoc end rules
// (TEasyParserDocState). Rules are set before parsing starts; changing them
// while another thread parses is not allowed.
#pragma once

#include "customparser.h"
#include "easyregexpr.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct TEasyRule
{
    int32_t State = 0; // the next state
    int32_t Token = 0; // the token code
    TEasySpecialDirective Special = 0;
};

// A pattern rule: the compiled pattern with its rule and block.
class TEasyParserRegExpr : public TEasyRegExpr
{
public:
    TEasyParserRegExpr(const QString &RegExpr, bool CaseSensitive, bool Capture);
    TEasyRule Rule;
    int32_t Block = -1; // index into the state's Blocks, or -1
};

// A heredoc end rule, created while parsing, owned by one document.
struct TDynamicRule
{
    std::shared_ptr<const TEasyParserRegExpr> RulePtr; // shared by the heredocs with the same end rule
    int32_t LineAdded = 0;
    int32_t State = 0;
};

// What one document keeps across parse runs: the heredoc end rules its text
// created, in line order, each owned by the line that opened its heredoc. A
// line is tried only against the rule of the nearest opener above it, so an
// end word of a heredoc that closed earlier does not end a later one, and a
// long text with many heredocs costs one lookup per run. Dropped when the
// parser's rules are read again.
class TEasyParserDocState
{
public:
    TEasyParserDocState() = default;
    TEasyParserDocState(const TEasyParserDocState &) = delete;
    TEasyParserDocState &operator=(const TEasyParserDocState &) = delete;

    const std::vector<TDynamicRule> &DynamicRules() const { return FDynamicRules; }
    void Clear()
    {
        FDynamicRules.clear();
        FRuleStates.clear();
        FCompiled.clear();
    }
    // Drops the end rules that line Line created.
    void RemoveLine(int Line);
    // The end rule of the nearest line above Line that opened a heredoc, or
    // null.
    const TDynamicRule *RuleInForce(int Line) const;
    // Whether some end rule was ever made for State (since Clear).
    bool MayHaveRulesFor(int State) const
    {
        return State >= 0 && size_t(State) < FRuleStates.size() && FRuleStates[size_t(State)];
    }
    // Lines were inserted (Delta > 0) before Line, or lines Line .. Line - Delta - 1
    // were deleted (Delta < 0): the rules of deleted lines go, the rules below move.
    void LinesMoved(int Line, int Delta);
    // The end rules of line Line, as text, to see whether a new parse of the
    // line changed them.
    QString LineSignature(int Line) const;
    // Raised when a heredoc end rule was added: this document's text should be
    // highlighted again from the line that added it.
    std::function<void()> OnChanged;
    // Counts the changes above.
    quint64 Revision() const { return FRevision; }

private:
    friend class TEasyParser;
    // The rules of line Line (the vector is in line order).
    std::pair<std::vector<TDynamicRule>::iterator, std::vector<TDynamicRule>::iterator> LineRange(int Line);
    std::vector<TDynamicRule> FDynamicRules;
    std::vector<bool> FRuleStates;
    // End rules compiled so far, by pattern, case and rule: a text with many
    // heredocs of a few words compiles each once.
    QHash<QString, std::shared_ptr<const TEasyParserRegExpr>> FCompiled;
    quint64 FRulesGeneration = 0;
    quint64 FRevision = 0;
};

// A complaint of the definition reader: the 1-based line, its text and why.
struct TEasyRuleError
{
    int Line = 0;
    QString Text;
    QString Message;
};

class TEasyParserState;

// One first-character bucket of a state: the literal words starting with that
// character and the patterns that may start there.
class TEasyParserRule
{
public:
    struct Word
    {
        QString Text; // as written
        TEasyRule Rule;
    };

    bool CaseSensitive() const { return FCaseSensitive; }
    bool UseSpaces() const { return FUseSpaces; }
    int WordCount() const { return int(FWords.size()); }
    // The words in sort order.
    std::vector<const Word *> Values() const;
    const std::vector<const TEasyParserRegExpr *> &Expressions() const { return FExpressions; }

private:
    friend class TEasyParserState;
    friend class TEasyParser;

    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::u16string_view v) const { return std::hash<std::u16string_view>{}(v); }
    };
    struct Eq
    {
        using is_transparent = void;
        bool operator()(std::u16string_view a, std::u16string_view b) const { return a == b; }
    };

    void AddRule(const QString &W, const TEasyRule &R);
    // Literal lookup at Index of Line; on a hit returns the rule and the length.
    const TEasyRule *Find(QStringView Line, qsizetype Index, int &Len) const;

    bool FCaseSensitive = false;
    bool FUseSpaces = false;
    int FMaxWordLen = 0;
    // Key: the word, folded to upper case in a case-insensitive state.
    std::unordered_map<std::u16string, Word, Hash, Eq> FWords;
    // Words holding a character that is no word character (multi-word entries).
    std::vector<std::pair<const std::u16string *, const Word *>> FExtended;
    std::vector<const TEasyParserRegExpr *> FExpressions;
};

class TEasyParserState
{
public:
    TEasyParserState(class TEasyParser *Parser, bool CaseSensitive);
    ~TEasyParserState();

    bool CaseSensitive() const { return FCaseSensitive; }
    const QStringList &Blocks() const { return FBlocks; }

    // The bucket of character Ch (already folded), or null. Characters above
    // 255 have their own buckets when some rule starts with them; the others
    // share one bucket of the patterns that may start anywhere.
    const TEasyParserRule *FindBucket(char16_t Ch) const;
    // The same, creating the bucket when missing.
    TEasyParserRule *GetRuleEx(char16_t Ch);

    void AddRule(const QString &W, const TEasyRule &R);
    void AddExpression(std::unique_ptr<TEasyParserRegExpr> Expr, const QString &BlockName);

    int GetResWords(std::vector<std::pair<QString, TEasyRule>> &Strings) const;
    int GetExpressions(std::vector<std::pair<QString, const TEasyParserRegExpr *>> &Strings) const;
    void AssignResWords(const QStringList &ResWords, int AState, int AToken);

    const std::vector<std::unique_ptr<TEasyParserRegExpr>> &Expressions() const { return FExpressions; }
    const std::vector<std::unique_ptr<TEasyParserRegExpr>> &SpecialExpressions() const { return FSpecialExpr; }

private:
    friend class TEasyParser;
    void FileEverywhere(const TEasyParserRegExpr *E, bool AtFront);

    std::array<std::unique_ptr<TEasyParserRule>, 256> FRuleArray;
    std::unordered_map<char16_t, std::unique_ptr<TEasyParserRule>> FHighRules;
    TEasyParserRule FHighDefault; // patterns that may start at any character above 255
    std::vector<std::unique_ptr<TEasyParserRegExpr>> FExpressions;
    std::vector<std::unique_ptr<TEasyParserRegExpr>> FSpecialExpr;
    class TEasyParser *FParser;
    bool FCaseSensitive;
    QStringList FBlocks;
};

class TEasyParser : public TCustomEasyParser
{
public:
    explicit TEasyParser(QObject *AOwner = nullptr);
    ~TEasyParser() override;

    const QStringList &Rules() const { return FRules; }
    // Copies the lines and reads them (RulesChanged) once.
    void SetRules(const QStringList &Value);

    const QStringList &States() const { return FStates; }
    bool StateCaseSensitive(int Index) const;
    const QStringList &Tokens() const { return FTokens; }
    const QStringList &Descriptions() const { return FDescriptions; }
    const QString &Language() const { return FLanguage; }
    const QString &Copyright() const { return FCopyright; }
    const QString &EMail() const { return FEMail; }
    const QString &WWW() const { return FWWW; }
    bool CaseSensitive() const { return FCaseSensitive; }
    // Complaints of the last reading: refused lines, and the pattern error
    // that ended the reading early.
    const std::vector<TEasyRuleError> &RuleErrors() const { return FRuleErrors; }

    const TJsxLookaheadFunction &JsxLookaheadFunction() const { return FJsxLookaheadFunction; }
    void SetJsxLookaheadFunction(TJsxLookaheadFunction F) { FJsxLookaheadFunction = std::move(F); }

    // The state object, creating the missing ones up to State.
    TEasyParserState *GetParserState(int State);
    const TEasyParserState *ParserState(int State) const;
    int ParserStateCount() const { return int(FParserStates.size()); }

    int ParseString(int &State, const QString &s, int &Pos, int &SaveState, TEasySpecialDirective &Special,
                    TSpecialParamRec &SpecialParams) const override;
    void GetFont(int State, TEasyColor &AFontColor, TEasyFontStyles &AFontStyle) const override;
    TEasyColor GetColor(int State) const override;
    TEasyColor GetDefaultColor() const override;
    int GetStyleCount() const override;
    int GetStyleByName(const QString &AName) const override;

protected:
    virtual void RulesChanged();
    void ReadRules();

private:
    friend class TEasyParserState;
    void ReadRuleLine(const QString &Line, int LineNo);
    void AddRuleLine(const QString &Trimmed, int LineNo);
    int ApplyRule(const TEasyParserState &S, int StateNo, const QString &s, int &Pos, int &State, int &SaveState,
                  TEasySpecialDirective &Special, TSpecialParamRec &Params) const;
    void AddHeredocEndRule(int NewState, int Token, TSpecialParamRec &Params) const;

    QStringList FRules;
    QStringList FStates;
    std::vector<bool> FStateCase;
    QStringList FTokens;
    QStringList FDescriptions;
    std::vector<std::unique_ptr<TEasyParserState>> FParserStates;
    QString FLanguage, FCopyright, FEMail, FWWW;
    QString FCurrentBlock;
    bool FCaseSensitive = false;
    TJsxLookaheadFunction FJsxLookaheadFunction;
    std::vector<TEasyRuleError> FRuleErrors;
    quint64 FGeneration = 0;
};
