/*
 * Reads a list of rule lines into parser states and splits a line into token runs, one run per
 * call. ReadRules turns each line into state and token names, header data, literal words or
 * patterns, and files each literal and pattern in a per-state bucket picked by its first
 * character, so ApplyRule tests only the rules that can start at the current character.
 * ParseString takes a state and a 1-based position and tries the literal words first, then the
 * document's heredoc end rule, then the bucket's patterns from the last filed; failing all of
 * these, it skips a word and its blanks. Heredoc end words become per-document patterns kept in
 * TEasyParserDocState, sorted by the line that opened them and dropped when the rules are read
 * again. Pattern matching uses per-thread scratch memory, so one parser can serve several
 * documents at once.
 */
#include "easyparser.h"
#include "easyutils.h"

#include <QChar>

#include <algorithm>
#include <ranges>
#include <atomic>

namespace {

// Word characters of the rule reader: the shared set ("-", 0-9, A-Z, "_", a-z).
inline bool IsWordChar(char16_t c) { return c <= 255 && WordChars.test(c); }

// Uppercases one UTF-16 unit for case-insensitive keys: ASCII directly ('a' 97 becomes 'A' 65),
// other units through QChar::toUpper, keeping the unit when its uppercase lies outside 16 bits so
// a key never changes length.
inline char16_t Fold(char16_t c)
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
    const char32_t u = QChar::toUpper(char32_t(c));
    return u > 0xFFFF ? c : char16_t(u);
}

// Blanks and control characters off both ends.
QString TrimControl(const QString &s)
{
    // Any code up to 32 counts as blank, so tabs and line-end characters go too; an all-blank
    // string gives an empty result.
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

// Linear, case-insensitive search used for state and token names; the first equal name wins, so a
// name defined twice always resolves to its first index.
int IndexOfNoCase(const QStringList &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Builds the lookup key of a literal from the word's UTF-16 units, each folded when the rule set
// is case-insensitive, so "Begin" and "BEGIN" share a key there.
std::u16string FoldedKey(const QString &w, bool caseSensitive)
{
    std::u16string k(reinterpret_cast<const char16_t *>(w.utf16()), size_t(w.size()));
    if (!caseSensitive)
        for (char16_t &c : k)
            c = Fold(c);
    return k;
}

// Pattern characters that must be escaped to stand for themselves.
QString EscapePattern(const QString &w)
{
    QString r;
    r.reserve(w.size() * 2);
    for (QChar c : w) {
        // Each listed character gets one backslash in front; the reserve covers the case where
        // every character is escaped.
        if (QStringView(u"!$*+.[]\\^{|}#").contains(c))
            r.append(u'\\');
        r.append(c);
    }
    return r;
}

// Each ReadRules draws a new value from this process-wide counter, so a document state filled
// under other rules carries a generation different from the parser's.
std::atomic<quint64> RulesGenerationCounter{0};

// Working memory of the pattern matcher, one per thread, so that a shared
// parser can serve several documents (and threads) at once.
TEasyRegExprScratch &Scratch()
{
    thread_local TEasyRegExprScratch scratch;
    return scratch;
}

} // namespace

// ---------------------------------------------------------------------------

TEasyParserRegExpr::TEasyParserRegExpr(const QString &RegExpr, bool CaseSensitive, bool Capture)
    : TEasyRegExpr(RegExpr, CaseSensitive)
{
    // Capture groups are kept only when asked for; ApplyRule reads the first one for a heredoc
    // start.
    MustCaptureGroups = Capture;
}

// ---------------------------------------------------------------------------

std::vector<const TEasyParserRule::Word *> TEasyParserRule::Values() const
{
    // Lists this bucket's literal words ordered by text under the bucket's case rule, breaking
    // ties between case-insensitively equal texts by exact comparison, so GetResWords gets a fixed
    // order.
    std::vector<const Word *> r;
    r.reserve(FWords.size());
    for (const auto &kv : FWords)
        r.push_back(&kv.second);
    const Qt::CaseSensitivity cs = FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    std::sort(r.begin(), r.end(), [cs](const Word *a, const Word *b) {
        const int c = a->Text.compare(b->Text, cs);
        return c != 0 ? c < 0 : a->Text < b->Text;
    });
    return r;
}

void TEasyParserRule::AddRule(const QString &W, const TEasyRule &R)
{
    // A literal already filed under the same folded key only gets its rule replaced and keeps its
    // first spelling as Text; e.g. adding "BEGIN" after "begin" in a case-insensitive state
    // changes what the word does but still lists "begin".
    std::u16string key = FoldedKey(W, FCaseSensitive);
    auto it = FWords.find(key);
    if (it != FWords.end()) {
        it->second.Rule = R;
        return;
    }
    auto ins = FWords.emplace(std::move(key), Word{W, R}).first;
    // These facts steer Find: FMaxWordLen skips the exact lookup for runs too long to be any
    // entry, FUseSpaces enables the scan of FExtended, and FExtended holds every key with a
    // character outside the word set, since such a key can never equal a single run of word
    // characters.
    FMaxWordLen = std::max(FMaxWordLen, int(W.size()));
    if (W.contains(u' '))
        FUseSpaces = true;
    if (std::any_of(ins->first.begin(), ins->first.end(), [](char16_t c) { return !IsWordChar(c); }))
        FExtended.emplace_back(&ins->first, &ins->second);
}

const TEasyRule *TEasyParserRule::Find(QStringView Line, qsizetype Index, int &Len) const
{
    // Only a word character can start a literal match here; l then measures the whole run of word
    // characters, because a single-word entry must cover the run exactly and never matches just
    // its beginning.
    if (FWords.empty() || Index >= Line.size() || !IsWordChar(Line[Index].unicode()))
        return nullptr;
    const qsizetype size = Line.size();
    qsizetype l = 0;
    while (Index + l < size && IsWordChar(Line[Index + l].unicode()))
        ++l;
    const TEasyRule *best = nullptr;
    qsizetype bestLen = 0;
    if (l <= FMaxWordLen) {
        // The per-thread buffer is reused across calls, so folding the run needs no new
        // allocation; the lookup matches the whole run exactly.
        thread_local std::u16string buf;
        buf.resize(size_t(l));
        for (qsizetype k = 0; k < l; ++k) {
            const char16_t c = Line[Index + k].unicode();
            buf[size_t(k)] = FCaseSensitive ? c : Fold(c);
        }
        auto it = FWords.find(std::u16string_view(buf));
        if (it != FWords.end()) {
            best = &it->second.Rule;
            bestLen = l;
        }
    }
    // Entries of several words match only where the text's word ends; the
    // longest such entry wins ("end if" over "end").
    if (FUseSpaces) {
        for (const auto &[key, word] : FExtended) {
            const qsizetype e = qsizetype(key->size());
            // Entries shorter than the run, no longer than the best so far, or running past the
            // line end are skipped. Example: at "end if x" the run "end" has l = 3 and finds
            // "end"; the entry "end if" has e = 6, is followed by a blank and matches, so Len
            // becomes 6.
            if (e < l || e <= bestLen || Index + e > size)
                continue;
            if (Index + e < size && IsWordChar(Line[Index + e].unicode()))
                continue;
            bool same = true;
            for (qsizetype k = 0; k < e && same; ++k) {
                const char16_t c = Line[Index + k].unicode();
                same = (FCaseSensitive ? c : Fold(c)) == (*key)[size_t(k)];
            }
            if (same) {
                best = &word->Rule;
                bestLen = e;
            }
        }
    }
    // Len is 0 whenever nullptr is returned.
    Len = int(bestLen);
    return best;
}

// ---------------------------------------------------------------------------

TEasyParserState::TEasyParserState(TEasyParser *Parser, bool CaseSensitive)
    : FParser(Parser), FCaseSensitive(CaseSensitive)
{
    // FHighDefault is the bucket for characters above 255 that have no bucket of their own; it
    // never receives literal words, as AddRule always goes through GetRuleEx, which gives such a
    // character its own bucket.
    FHighDefault.FCaseSensitive = CaseSensitive;
}

TEasyParserState::~TEasyParserState() = default;

const TEasyParserRule *TEasyParserState::FindBucket(char16_t Ch) const
{
    // A character below 256 with no rules yields nullptr, and ApplyRule then tries only the
    // document's heredoc end rule before skipping text.
    if (Ch < 256)
        return FRuleArray[Ch].get();
    if (!FHighRules.empty()) {
        auto it = FHighRules.find(Ch);
        if (it != FHighRules.end())
            return it->second.get();
    }
    return &FHighDefault;
}

// Creates a bucket on first use with the state's case rule; every literal or pattern filed under a
// character lands in the bucket returned here.
TEasyParserRule *TEasyParserState::GetRuleEx(char16_t Ch)
{
    if (Ch < 256) {
        auto &slot = FRuleArray[Ch];
        if (!slot) {
            slot = std::make_unique<TEasyParserRule>();
            slot->FCaseSensitive = FCaseSensitive;
        }
        return slot.get();
    }
    auto &slot = FHighRules[Ch];
    if (!slot) {
        // A new bucket above 255 starts with the patterns that may start anywhere.
        slot = std::make_unique<TEasyParserRule>();
        slot->FCaseSensitive = FCaseSensitive;
        slot->FExpressions = FHighDefault.FExpressions;
    }
    return slot.get();
}

void TEasyParserState::AddRule(const QString &W, const TEasyRule &R)
{
    if (W.isEmpty())
        return;
    // The first character is folded like the lookup character in ApplyRule, so in a
    // case-insensitive state "begin" is filed under 'B' and found when the text starts with 'b'.
    char16_t c = W[0].unicode();
    if (!FCaseSensitive)
        c = Fold(c);
    GetRuleEx(c)->AddRule(W, R);
}

void TEasyParserState::FileEverywhere(const TEasyParserRegExpr *E, bool AtFront)
{
    // ApplyRule tries a bucket's patterns from the back, so AtFront makes a pattern the last one
    // tried and appending makes it the first.
    auto put = [&](TEasyParserRule *b) {
        if (AtFront)
            b->FExpressions.insert(b->FExpressions.begin(), E);
        else
            b->FExpressions.push_back(E);
    };
    // Filing everywhere creates all 256 low buckets, so after such a pattern FindBucket no longer
    // returns nullptr below 256; high buckets created later inherit it by copying FHighDefault.
    for (int c = 0; c < 256; ++c)
        put(GetRuleEx(char16_t(c)));
    put(&FHighDefault);
    for (auto &kv : FHighRules)
        put(kv.second.get());
}

void TEasyParserState::AddExpression(std::unique_ptr<TEasyParserRegExpr> Expr, const QString &BlockName)
{
    // Patterns of the "reswords" block get Block -1; any other block name gets its index in
    // FBlocks, appended on first use, so blocks are numbered in the order their first pattern
    // appears.
    if (BlockName.compare(QLatin1String("reswords"), Qt::CaseInsensitive) == 0) {
        Expr->Block = -1;
    } else {
        int b = int(FBlocks.indexOf(BlockName));
        if (b < 0) {
            FBlocks.append(BlockName);
            b = int(FBlocks.size()) - 1;
        }
        Expr->Block = b;
    }
    const TEasyParserRegExpr *e = Expr.get();
    // A pattern that is exactly "$" is kept apart and never filed in a bucket; ParseString applies
    // the rule of the state's last one when a run reaches the line end.
    if (Expr->Expression() == QLatin1String("$")) {
        FSpecialExpr.push_back(std::move(Expr));
        return;
    }
    // Filing follows the pattern's first element; a negated one may start almost anywhere, so it
    // goes to every bucket at the front and is tried last.
    const int fe = e->FirstElement();
    if (fe >= 0) {
        const TEasyRegExprNode &n = e->Elements()[size_t(fe)];
        if (n.Negated) {
            FileEverywhere(e, true);
        } else {
            switch (n.Kind) {
            // An escaped first character files the pattern under the Char of the element that
            // follows the escape.
            case TEasyRegExprKind::Escape:
                if (size_t(fe + 1) < e->Elements().size())
                    GetRuleEx(e->Elements()[size_t(fe + 1)].Char)->FExpressions.push_back(e);
                break;
            case TEasyRegExprKind::Char:
                GetRuleEx(n.Char)->FExpressions.push_back(e);
                break;
            case TEasyRegExprKind::Any:
            case TEasyRegExprKind::Star:
                FileEverywhere(e, false);
                break;
            // A class files the pattern under each character below 256 that it accepts.
            case TEasyRegExprKind::Class:
                for (int c = 0; c < 256; ++c)
                    if (n.InClass(char16_t(c)) != n.ClassNegated)
                        GetRuleEx(char16_t(c))->FExpressions.push_back(e);
                if (n.ClassNegated) { // every character above 255 is outside the class
                    FHighDefault.FExpressions.push_back(e);
                    for (auto &kv : FHighRules)
                        kv.second->FExpressions.push_back(e);
                }
                break;
            // Any other first element, or none at all, leaves the pattern out of every bucket:
            // ApplyRule never tries it, yet GetExpressions still lists it.
            default:
                break;
            }
        }
    }
    // The state's FExpressions owns every pattern; buckets keep only raw pointers, so a pattern
    // lives as long as its state.
    FExpressions.push_back(std::move(Expr));
}

int TEasyParserState::GetResWords(std::vector<std::pair<QString, TEasyRule>> &Strings) const
{
    // Words come from the low characters first, in character order, then from the high buckets
    // sorted by character, each bucket in its Values order; the result is the number listed.
    Strings.clear();
    auto take = [&](const TEasyParserRule *b) {
        if (!b)
            return;
        for (const TEasyParserRule::Word *w : b->Values())
            Strings.emplace_back(w->Text, w->Rule);
    };
    for (const auto &b : FRuleArray)
        take(b.get());
    std::vector<char16_t> high;
    for (const auto &kv : FHighRules)
        high.push_back(kv.first);
    std::sort(high.begin(), high.end());
    for (char16_t c : high)
        take(FHighRules.at(c).get());
    return int(Strings.size());
}

int TEasyParserState::GetExpressions(std::vector<std::pair<QString, const TEasyParserRegExpr *>> &Strings) const
{
    // Filed patterns come first, in the order added, then the "$" patterns.
    Strings.clear();
    for (const auto &e : FExpressions)
        Strings.emplace_back(e->Expression(), e.get());
    for (const auto &e : FSpecialExpr)
        Strings.emplace_back(e->Expression(), e.get());
    return int(Strings.size());
}

void TEasyParserState::AssignResWords(const QStringList &ResWords, int AState, int AToken)
{
    // Only literal words are dropped and every pattern stays in its buckets; the new words share
    // one rule: next state AState, token AToken, no directive.
    auto clearWords = [](TEasyParserRule *b) {
        if (!b)
            return;
        b->FExtended.clear();
        b->FWords.clear();
        b->FUseSpaces = false;
        b->FMaxWordLen = 0;
    };
    for (auto &b : FRuleArray)
        clearWords(b.get());
    for (auto &kv : FHighRules)
        clearWords(kv.second.get());
    for (const QString &w : ResWords)
        if (!w.isEmpty())
            AddRule(w, TEasyRule{AState, AToken, 0});
    if (FParser)
        FParser->Changed();
}

// ---------------------------------------------------------------------------

TEasyParser::TEasyParser(QObject *AOwner) : TCustomEasyParser(AOwner) {}

TEasyParser::~TEasyParser() = default;

void TEasyParser::SetRules(const QStringList &Value)
{
    // Setting the rules always reads them again from scratch, even when the list is unchanged.
    FRules = Value;
    RulesChanged();
}

void TEasyParser::RulesChanged()
{
    ReadRules();
}

bool TEasyParser::StateCaseSensitive(int Index) const
{
    // An index outside the defined states counts as case-insensitive.
    return Index >= 0 && size_t(Index) < FStateCase.size() && FStateCase[size_t(Index)];
}

TEasyParserState *TEasyParser::GetParserState(int State)
{
    // A negative State gives nullptr; otherwise all missing states up to State are created in
    // index order, each with its own case flag.
    if (State < 0)
        return nullptr;
    while (int(FParserStates.size()) <= State) {
        const int n = int(FParserStates.size());
        FParserStates.push_back(std::make_unique<TEasyParserState>(this, StateCaseSensitive(n)));
    }
    return FParserStates[size_t(State)].get();
}

const TEasyParserState *TEasyParser::ParserState(int State) const
{
    // Unlike GetParserState this never creates a state; an index beyond those created gives
    // nullptr, which ParseString treats as an unknown state.
    if (State < 0 || size_t(State) >= FParserStates.size())
        return nullptr;
    return FParserStates[size_t(State)].get();
}

void TEasyParser::ReadRules()
{
    // Reading starts over: states, tokens, header data, block name and errors are dropped first.
    FTokens.clear();
    FStates.clear();
    FStateCase.clear();
    FDescriptions.clear();
    FParserStates.clear();
    FLanguage.clear();
    FCopyright.clear();
    FEMail.clear();
    FWWW.clear();
    FCurrentBlock.clear();
    FCaseSensitive = false;
    FRuleErrors.clear();
    FGeneration = ++RulesGenerationCounter; // drops every document's heredoc end rules
    // Lines are handled in order and numbered from 1 for FRuleErrors; a State or Token line must
    // come before any rule line naming it, since AddRuleLine looks names up as they stand so far.
    // An empty-literal error is recorded without stopping.
    for (int i = 0; i < FRules.size(); ++i) {
        try {
            ReadRuleLine(FRules[i], i + 1);
        } catch (const EEasyRegExprError &e) {
            // A pattern that does not compile ends the reading at its line.
            FRuleErrors.push_back({i + 1, FRules[i], e.Message});
            break;
        }
    }
    FCurrentBlock.clear();
    // Every defined state exists, with or without rules.
    if (!FStates.isEmpty())
        GetParserState(int(FStates.size()) - 1);
}

void TEasyParser::ReadRuleLine(const QString &Line, int LineNo)
{
    const QString t = TrimControl(Line);
    if (t.startsWith(QLatin1String("//"))) {
        const QString after = t.mid(2);
        qsizetype k = t.indexOf(QLatin1String("Language"));
        if (k >= 0) {
            FLanguage = TrimControl(t.mid(k + 9));
            return;
        }
        k = t.indexOf(QLatin1String("Copyright"));
        if (k >= 0) {
            FCopyright = TrimControl(t.mid(k + 9));
            return;
        }
        static const char *const prefixes[] = {"WWW.", "HTTP://", "HTTPS://", "GOPHER://", "FTP://", "FILE://"};
        for (const char *p : prefixes) {
            // The prefixes are tested case-insensitively on the text right after the slashes,
            // before trimming, and that untrimmed text is stored.
            if (after.startsWith(QLatin1String(p), Qt::CaseInsensitive)) {
                FWWW = after;
                return;
            }
        }
        const qsizetype at = t.indexOf(u'@');
        // The text counts as an address only with exactly one '@', not at the end, a '.' somewhere
        // after it and a letter, digit or '_' right after it.
        if (at >= 0 && t.count(u'@') == 1 && at < t.size() - 1 && t.lastIndexOf(u'.') > at) {
            const QChar c = t[at + 1];
            if (c.isLetterOrNumber() || c == u'_') {
                FEMail = after;
                return;
            }
        }
        // Otherwise the comment sets the block name given to patterns added after it; e.g. "//
        // Numbers" files them under "Numbers".
        FCurrentBlock = TrimControl(after);
        return;
    }
    {
        // A line that is just "CaseSensitive", with blanks around it at most, makes the whole
        // parser case-sensitive; with other text it falls through to the key tests.
        const qsizetype k = t.indexOf(QLatin1String("CaseSensitive"));
        if (k >= 0) {
            QString rest = t;
            rest.remove(k, 13);
            if (TrimControl(rest).isEmpty()) {
                FCaseSensitive = true;
                return;
            }
        }
    }
    const qsizetype eq = t.indexOf(u'=');
    if (eq >= 0) {
        const QString key = TrimControl(t.left(eq));
        const QString value = TrimControl(t.mid(eq + 1));
        if (key.compare(QLatin1String("State"), Qt::CaseInsensitive) == 0) {
            QString name = value;
            bool cs;
            const qsizetype comma = value.indexOf(u',');
            if (comma >= 0) {
                name = TrimControl(value.left(comma));
                // With a comma, only a "CaseSensitive" after it, in any case, marks the state;
                // without one, the exact word anywhere in the line does. Each State line adds a
                // state numbered by its order, and a case-sensitive state also sets the
                // parser-wide flag.
                cs = TrimControl(value.mid(comma + 1)).compare(QLatin1String("CaseSensitive"), Qt::CaseInsensitive)
                    == 0;
            } else {
                cs = t.contains(QLatin1String("CaseSensitive"));
            }
            FStates.append(name);
            FStateCase.push_back(cs);
            if (cs)
                FCaseSensitive = true;
            return;
        }
        if (key.compare(QLatin1String("Token"), Qt::CaseInsensitive) == 0) {
            QString name = value;
            QString desc;
            // Braces give a description; e.g. "Token=Keyword {Reserved words}" yields name
            // "Keyword" and description "Reserved words". Without braces the whole value is the
            // name and the description is empty.
            const qsizetype open = value.indexOf(u'{');
            const qsizetype close = value.indexOf(u'}');
            if (open >= 0 && close > open) {
                desc = value.mid(open + 1, close - open - 1);
                const qsizetype blank = value.indexOf(u' ');
                if (blank >= 0)
                    name = value.left(blank);
            }
            FTokens.append(name);
            FDescriptions.append(name + u'=' + desc);
            // The description becomes the block name of the patterns that follow, so a Token line
            // without braces clears it.
            FCurrentBlock = desc;
            return;
        }
        if (key.compare(QLatin1String("Delimiters"), Qt::CaseInsensitive) == 0) {
            FDelimiters = value;
            return;
        }
    }
    AddRuleLine(t, LineNo);
}

void TEasyParser::AddRuleLine(const QString &Trimmed, int LineNo)
{
    QString words[5];
    QString rest = Trimmed;
    // Splits the line into at most five fields: start state, expression, next state, token,
    // directive. A quoted field runs to its next quote, so a quoted literal may hold blanks; an
    // unquoted field ends at the first blank, so an unquoted pattern never holds one.
    for (QString &w : words) {
        if (rest.isEmpty())
            break;
        if (rest.startsWith(u'\'')) {
            const qsizetype close = rest.indexOf(u'\'', 1);
            if (close >= 0) {
                w = rest.left(close + 1);
                rest = rest.mid(close + 2); // the character after the closing quote goes too
            } else {
                w = rest;
                rest.clear();
            }
        } else {
            const qsizetype blank = rest.indexOf(u' ');
            if (blank >= 0) {
                w = rest.left(blank);
                rest = rest.mid(blank + 1);
            } else {
                w = rest;
                rest.clear();
            }
        }
        rest = TrimControl(rest);
    }
    // E.g. "Normal 'begin' Normal Keyword" gives the fields "Normal", "'begin'", "Normal",
    // "Keyword". An unknown state or token name, or a missing expression, drops the line with no
    // error recorded.
    const int st = IndexOfNoCase(FStates, words[0]);
    const int ns = IndexOfNoCase(FStates, words[2]);
    const int tk = IndexOfNoCase(FTokens, words[3]);
    if (st < 0 || ns < 0 || tk < 0 || words[1].isEmpty())
        return;
    TEasySpecialDirective dir = 0;
    // Directive names must match exactly, case included; any other fifth field means no directive.
    if (words[4] == QLatin1String("SaveState"))
        dir = sdSaveState;
    else if (words[4] == QLatin1String("LoadState"))
        dir = sdLoadState;
    else if (words[4] == QLatin1String("Heredoc"))
        dir = sdHeredoc;
    else if (words[4] == QLatin1String("Lookahead:Jsx"))
        dir = sdLookaheadJsx;
    else if (words[4] == QLatin1String("Lookahead:JsxEnded"))
        dir = sdLookaheadJsxEnded;
    const TEasyRule rule{ns, tk, dir};
    TEasyParserState *S = GetParserState(st);
    const QString &expr = words[1];
    // A quoted expression is a literal word added without its quotes; a lone "'" counts as the
    // empty literal, which is recorded as an error and skipped.
    if (expr.startsWith(u'\'') && expr.endsWith(u'\'')) {
        const QString literal = expr.size() >= 2 ? expr.mid(1, expr.size() - 2) : QString();
        if (literal.isEmpty()) {
            FRuleErrors.push_back({LineNo, Trimmed,
                                   QStringLiteral("Empty literal '' in rule line %1: %2").arg(LineNo).arg(Trimmed)});
            return;
        }
        S->AddRule(literal, rule);
        return;
    }
    // Anything else is compiled as a pattern under the state's case rule, keeping capture groups
    // only for a heredoc, whose first group gives the end word.
    auto e = std::make_unique<TEasyParserRegExpr>(expr, S->CaseSensitive(), (dir & sdHeredoc) != 0);
    e->Rule = rule;
    S->AddExpression(std::move(e), FCurrentBlock);
}

// ---------------------------------------------------------------------------

int TEasyParser::ParseString(int &State, const QString &s, int &Pos, int &SaveState, TEasySpecialDirective &Special,
                             TSpecialParamRec &SpecialParams) const
{
    const int len = int(s.size());
    const TEasyParserState *S = ParserState(State);
    if (!S) {
        // An unknown state consumes the rest of the line: Pos becomes len + 1 and -1 is returned.
        Pos = len + 1;
        Special = 0;
        return -1;
    }
    // Pos counts from 1; any value below 1 starts at the first character.
    if (Pos < 1)
        Pos = 1;
    // A document state filled under older rules drops its heredoc end rules before use.
    if (TEasyParserDocState *doc = SpecialParams.Document; doc && doc->FRulesGeneration != FGeneration) {
        doc->Clear();
        doc->FRulesGeneration = FGeneration;
    }
    // State goes in twice: by value, as the state this run starts in, and by reference, to receive
    // the next state; the heredoc end rule is then filed for the state reached.
    int token = ApplyRule(*S, State, s, Pos, State, SaveState, Special, SpecialParams);
    if (Special & sdHeredoc)
        AddHeredocEndRule(State, token, SpecialParams);
    // When a run reaches the end without a "$"-anchored match, the last "$" pattern of the state
    // reached sets the next state and replaces the run's token. E.g. with len 10, a run over
    // characters 9 and 10 leaves Pos 11, so that rule applies.
    if (!(Special & sdLineEndMatched) && Pos > len) {
        const TEasyParserState *next = ParserState(State);
        if (next && !next->FSpecialExpr.empty()) {
            const TEasyRule &r = next->FSpecialExpr.back()->Rule;
            State = r.State;
            token = r.Token;
        }
    }
    return token;
}

int TEasyParser::ApplyRule(const TEasyParserState &S, int StateNo, const QString &s, int &Pos, int &State,
                           int &SaveState, TEasySpecialDirective &Special, TSpecialParamRec &Params) const
{
    const QStringView line(s);
    const qsizetype size = line.size();
    // at is the 0-based index; past the end, as on an empty line, character 0 picks the bucket.
    const qsizetype at = Pos - 1;
    char16_t c = at < size ? line[at].unicode() : char16_t(0);
    if (!S.FCaseSensitive)
        c = Fold(c);
    // Special stays 0 after a literal match, so only the save and load directives act on literals.
    Special = 0;
    const TEasyParserRule *bucket = S.FindBucket(c);
    int token = 0;
    int run = 0;
    bool matched = false;

    if (bucket) {
        int l = 0;
        if (const TEasyRule *r = bucket->Find(line, at, l)) {
            State = r->State;
            token = r->Token;
            if (r->Special & sdSaveState)
                SaveState = State; // a literal saves the state it moves to
            if (r->Special & sdLoadState)
                State = SaveState;
            run = l;
            matched = true;
        }
    }

    if (!matched) {
        TEasyRegExprScratch &scratch = Scratch();
        // A pattern that needs the line start can match only at Pos 1.
        const bool lineStart = Pos == 1;
        auto tryPattern = [&](const TEasyParserRegExpr *e) -> bool {
            int l = 0;
            bool lineEnd = false;
            if (!e->StringMatch(line, at, lineStart, l, lineEnd, scratch))
                return false;
            TEasySpecialDirective eff = e->Rule.Special;
            if (lineEnd)
                eff |= sdLineEndMatched; // a property of this match only
            // Each try starts with empty StringData, and SaveState changes only once a pattern is
            // accepted.
            Params.StringData.clear();
            int newSave = SaveState;
            if ((eff & sdSaveState) && !(eff & sdLookaheadJsx))
                newSave = State; // a pattern saves the state it leaves
            if (eff & sdHeredoc) {
                // For a heredoc start, StartToken keeps the state before the match and StringData
                // the first captured group, empty when there is none; AddHeredocEndRule turns them
                // into the end rule.
                Params.StartToken = State;
                Params.StringData = scratch.CaptureGroups.isEmpty() ? QString() : scratch.CaptureGroups.first();
            }
            if (eff & sdLookaheadJsx) {
                // A JSX lookahead pattern counts only when FJsxLookaheadFunction accepts it, and
                // the state is saved only when the last entry of JsxIsOpeningTag is true; a
                // rejected pattern lets the next one be tried.
                eff &= ~sdSaveState;
                Params.StringData.clear();
                bool opening = false, closing = false;
                if (!FJsxLookaheadFunction || !FJsxLookaheadFunction(eff, Params, line, at, opening, closing))
                    return false;
                if (!Params.JsxIsOpeningTag.empty() && Params.JsxIsOpeningTag.back()) {
                    eff |= sdSaveState;
                    newSave = State;
                }
            }
            if (eff & sdLookaheadJsxEnded) {
                eff &= ~sdLoadState;
                if (!FJsxLookaheadFunction)
                    return false;
                // For the end of a JSX tag the function gets the matched text, cut at the line
                // end; the load directive is put back only when it accepts.
                Params.StringData = line.mid(at, qMin<qsizetype>(l, size - at)).toString();
                bool opening = false, closing = false;
                if (!FJsxLookaheadFunction(eff, Params, line, at, opening, closing))
                    return false;
                eff |= sdLoadState;
            }
            SaveState = newSave;
            State = e->Rule.State;
            token = e->Rule.Token;
            Special = eff;
            // Loading reads the SaveState just set, so a pattern with both save and load
            // directives moves back to its own start state.
            if (eff & sdLoadState)
                State = SaveState;
            // A zero-length match still consumes one character, so parsing always advances.
            run = qMax(l, 1);
            return true;
        };
        // The end rule of the heredoc in force comes first: the one the
        // nearest line above opened, when it opened a heredoc of this state.
        // The words of heredocs closed before it end nothing here.
        if (const TEasyParserDocState *doc = Params.Document; doc && doc->MayHaveRulesFor(StateNo)) {
            // The end rule is tried even where the character has no bucket, so an end word may
            // start with any character.
            if (const TDynamicRule *d = doc->RuleInForce(Params.Line); d && d->State == StateNo)
                matched = tryPattern(d->RulePtr.get());
        }
        // Bucket patterns are tried from the last filed, so among patterns appended to a bucket, a
        // later rule line wins over an earlier one matching at the same place.
        if (!matched && bucket) {
            const auto &ex = bucket->FExpressions;
            for (auto it = ex.rbegin(); it != ex.rend(); ++it)
                if (tryPattern(*it)) {
                    matched = true;
                    break;
                }
        }
    }

    if (!matched) {
        Special = 0;
        // With no match, a run of word characters plus the blanks or control characters after it
        // becomes token 0, at least one character long; e.g. in "foo  +" the run from 'f' is 5,
        // and at '+' it is 1.
        qsizetype k = at;
        while (k < size && IsWordChar(line[k].unicode()))
            ++k;
        while (k < size && line[k].unicode() >= 1 && line[k].unicode() <= 32)
            ++k;
        run = int(qMax<qsizetype>(k - at, 1));
        token = 0;
    }
    Pos += run;
    return token;
}

void TEasyParser::AddHeredocEndRule(int NewState, int Token, TSpecialParamRec &Params) const
{
    TEasyParserDocState *doc = Params.Document;
    // Nothing is filed without a document state or for a state not yet created.
    const TEasyParserState *S = ParserState(NewState);
    if (!doc || !S)
        return;
    // The end word is taken literally, whatever pattern characters it holds.
    const QString expr = QStringLiteral("^[#9#32]*") + EscapePattern(Params.StringData)
        + QStringLiteral("{?![a-z_A-Z0-9]}");
    // The end rule applies in the state the heredoc start moved to and leads back to the state it
    // started from, with the start's token and the sdHeredocend directive.
    const int begin = Params.StartToken;
    const auto [lineFrom, lineTo] = doc->LineRange(Params.Line);
    for (const TDynamicRule &d : std::ranges::subrange(lineFrom, lineTo)) {
        const TEasyRule &r = d.RulePtr->Rule;
        // If the same rule is already filed for this line, nothing changes, so reparsing an
        // unchanged line neither bumps FRevision nor calls OnChanged.
        if (d.LineAdded == Params.Line && d.State == NewState && r.State == begin && r.Token == Token
            && r.Special == sdHeredocend && d.RulePtr->Expression() == expr)
            return;
    }
    // Otherwise the line's earlier rules are dropped, so each line keeps at most one end rule.
    doc->RemoveLine(Params.Line);
    auto &dyn = doc->FDynamicRules;
    const QString key = QStringLiteral("%1/%2/%3/").arg(int(S->CaseSensitive())).arg(begin).arg(Token) + expr;
    // Compiled end patterns are shared per document, keyed by case rule, start state, token and
    // expression; a compile failure removes the empty slot and files nothing.
    std::shared_ptr<const TEasyParserRegExpr> &e = doc->FCompiled[key];
    if (!e) {
        try {
            auto made = std::make_shared<TEasyParserRegExpr>(expr, S->CaseSensitive(), false);
            made->Rule = TEasyRule{begin, Token, sdHeredocend};
            e = std::move(made);
        } catch (const EEasyRegExprError &) {
            doc->FCompiled.remove(key);
            return;
        }
    }
    // Inserting after any rules of the same line keeps FDynamicRules sorted by LineAdded, which
    // RuleInForce and LineRange rely on.
    const auto at = std::upper_bound(dyn.begin(), dyn.end(), Params.Line,
                                     [](int Line, const TDynamicRule &d) { return Line < d.LineAdded; });
    dyn.insert(at, TDynamicRule{e, Params.Line, NewState});
    if (doc->FRuleStates.size() <= size_t(NewState))
        doc->FRuleStates.resize(size_t(NewState) + 1);
    // FRuleStates marks each state that has gained an end rule.
    doc->FRuleStates[size_t(NewState)] = true;
    ++doc->FRevision;
    if (doc->OnChanged)
        doc->OnChanged();
}

const TDynamicRule *TEasyParserDocState::RuleInForce(int Line) const
{
    auto it = std::lower_bound(FDynamicRules.begin(), FDynamicRules.end(), Line,
                               [](const TDynamicRule &d, int L) { return d.LineAdded < L; });
    return it == FDynamicRules.begin() ? nullptr : &*(it - 1);
}

void TEasyParserDocState::RemoveLine(int Line)
{
    const auto [from, to] = LineRange(Line);
    FDynamicRules.erase(from, to);
}

std::pair<std::vector<TDynamicRule>::iterator, std::vector<TDynamicRule>::iterator>
TEasyParserDocState::LineRange(int Line)
{
    // The rules of one line lie next to each other in the sorted list; the range is empty when the
    // line has none.
    auto from = std::lower_bound(FDynamicRules.begin(), FDynamicRules.end(), Line,
                                 [](const TDynamicRule &d, int L) { return d.LineAdded < L; });
    auto to = from;
    while (to != FDynamicRules.end() && to->LineAdded == Line)
        ++to;
    return {from, to};
}

void TEasyParserDocState::LinesMoved(int Line, int Delta)
{
    if (Delta < 0) {
        const qint64 end = qint64(Line) - Delta;
        std::erase_if(FDynamicRules, [&](const TDynamicRule &d) { return d.LineAdded >= Line && d.LineAdded < end; });
    }
    for (TDynamicRule &d : FDynamicRules)
        if (d.LineAdded >= Line)
            d.LineAdded += Delta;
}

QString TEasyParserDocState::LineSignature(int Line) const
{
    // Encodes each end rule of the line as start state, target state, token and expression, each
    // closed by a NUL character, so two lines with equal signatures hold the same rules in the
    // same order.
    QString sig;
    const auto [from, to] = const_cast<TEasyParserDocState *>(this)->LineRange(Line);
    for (const TDynamicRule &d : std::ranges::subrange(from, to))
        if (d.LineAdded == Line) {
            const TEasyRule &r = d.RulePtr->Rule;
            sig += QStringLiteral("%1/%2/%3/").arg(d.State).arg(r.State).arg(r.Token) + d.RulePtr->Expression()
                + QChar(0);
        }
    return sig;
}

// With no colour data of its own, this parser gives no colour and no style for any token.
void TEasyParser::GetFont(int, TEasyColor &AFontColor, TEasyFontStyles &AFontStyle) const
{
    AFontColor = EasyNoColor;
    AFontStyle = 0;
}

TEasyColor TEasyParser::GetColor(int) const { return EasyNoColor; }
TEasyColor TEasyParser::GetDefaultColor() const { return EasyNoColor; }
// Styles are the tokens in definition order; a name is looked up case-insensitively, -1 when
// unknown.
int TEasyParser::GetStyleCount() const { return int(FTokens.size()); }
int TEasyParser::GetStyleByName(const QString &AName) const { return IndexOfNoCase(FTokens, AName); }
