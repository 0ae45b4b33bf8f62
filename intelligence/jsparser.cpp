/*
 * Builds the JavaScript item tree in one forward scan, either of plain code or of a page's script
 * blocks. NextToken finds the next character or keyword that matters, ScanCode dispatches it to a
 * step, and the steps read declarations, assignments, functions, classes, imports and calls around
 * it. A stack of contexts (blocks, parentheses, functions, classes, declaration lists, object
 * literals and owner items) decides, through OwnerRule and Lookup, under which item Add files each
 * segment of a dotted name. Once the scan ends, ParseJavaScriptItems clears the stack, purges
 * replaced and optionally reference items, and reports the work done.
 */
#include "jsparser.h"

#include "jsxparser.h"
#include "langutil_markup.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Add refuses any new top-level item once this many exist.
constexpr int MaxTopItems = 600;
// Add refuses any new child once its owner holds this many.
constexpr int MaxChildItems = 300;
// "${" parts nested deeper than this are read as plain template text.
constexpr int MaxTemplateNesting = 64;
// Beyond this many open contexts only brackets are counted: nothing more is
// added, and every scan over the stack stays short.
constexpr int MaxContexts = 1024;
// A dotted name of more segments adds nothing (each segment would be an
// item holding the whole dotted text before it).
constexpr int MaxSegments = 32;
// Enclosing items looked into when a name is sought.
constexpr int MaxLookupScopes = 32;
// A parameter list read farther than this starts remembering where every
// bracket it meets closes, so no later read passes the same text again.
constexpr qsizetype MemoAfter = 4096;

// The kinds a context entry can hold; Push only ever receives these.
enum : uint8_t {
    ctxOwner = 0,
    ctxDeclList = 1,
    ctxFunction = 2,
    ctxBlock = 5,
    ctxParen = 7,
    ctxObject = 9,
    ctxClass = 10,
};

// One entry of the context stack: its kind, and for an owner entry the item whose members are
// being read.
struct TrJSCode
{
    // One of the ctx kinds.
    uint8_t item = 0;
    TJsItem *jsParsedItem = nullptr;
    // Names declared as local variables in this function or class context; VariableKind consults
    // them.
    QStringList locals;
    // Indexes of the nearest entries at or below this one (-1: none), kept
    // on push so that the questions asked of the stack take one step.
    int fc = -1;       // a function or class body
    int owner = -1;    // an owner item
    int block = -1;    // a block
    int nonOwner = -1; // any kind but an owner
    int nonPass = -1;  // a kind a ")" does not pass over (not owner, declaration list, object)
    int nonParen = -1; // any kind but a parenthesis
    int blocks = 0;    // blocks at or below
};

// ASCII letters only: any other letter counts as no letter.
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
// Letters, digits, "$", "-", "." and "_": a dotted name.
bool IsNameChar(char16_t c) { return IsLetter(c) || IsDigit(c) || c == u'$' || c == u'-' || c == u'.' || c == u'_'; }
// Characters around a whole-word token.
bool IsWordDelim(char16_t c)
{
    switch (c) {
    // The delimiters that must surround a keyword for ScanCode to treat it as a whole word.
    case u'\t': case u'\n': case u'\r': case u' ': case u'"': case u'#': case u'\'': case u'(': case u')':
    case u'*': case u'+': case u',': case u'.': case u'/': case u':': case u';': case u'=': case u'[':
    case u']': case u'`': case u'{': case u'|': case u'}':
        return true;
    default:
        return false;
    }
}
// The target expression before "=".
bool IsTargetChar(char16_t c)
{
    // Blanks count as target characters, so the text read back from "=" can span "a . b" and
    // spaces between names.
    return IsBlank(c) || IsLetter(c) || IsDigit(c) || c == u'$' || c == u'(' || c == u')' || c == u',' || c == u'-'
        || c == u'.' || c == u'[' || c == u']' || c == u'_';
}

bool IsKeyword(const QString &Lower)
{
    // The keywords and built-in object names that Add rejects as the first segment of a name. The
    // argument must already be lower-cased. "function" is among them, so an anonymous function is
    // added with NoKeywordCheck.
    static const QSet<QString> words = {
        "abstract", "boolean",  "break",     "byte",       "case",   "catch",     "char",         "class",
        "const",    "continue", "debugger",  "default",    "delete", "do",        "double",       "else",
        "enum",     "export",   "extends",   "false",      "final",  "finally",   "float",        "for",
        "function", "goto",     "if",        "implements", "import", "in",        "instanceof",   "int",
        "interface", "long",    "native",    "new",        "null",   "package",   "private",      "protected",
        "public",   "return",   "short",     "static",     "super",  "switch",    "synchronized", "this",
        "throw",    "throws",   "transient", "true",       "try",    "typeof",    "var",          "void",
        "volatile", "while",    "with"};
    static const QSet<QString> builtins = {"array",    "body",     "boolean", "date",   "document", "event",  "function",
                                         "history",  "location", "math",    "navigator", "number", "object", "option",
                                         "regexp",   "screen",   "string",  "style",  "text",     "window"};
    return words.contains(Lower) || builtins.contains(Lower);
}

bool IsScriptType(const QString &Type)
{
    // An empty or missing type counts as script, just as the listed types do.
    const QString t = Type.trimmed().toLower();
    static const QStringList js = {"text/javascript",        "module",
                                   "application/javascript", "application/ecmascript",
                                   "application/x-javascript", "text/ecmascript",
                                   "text/x-javascript",      "text/jscript",
                                   "text/livescript",        "application/x-ecmascript",
                                   "text/x-ecmascript",      "text/javascript1.0",
                                   "text/javascript1.1",     "text/javascript1.2",
                                   "text/javascript1.3",     "text/javascript1.4",
                                   "text/javascript1.5"};
    return t.isEmpty() || js.contains(t);
}

class Parser
{
public:
    // T refers to Text, so Text must outlive the parser. L is lowered only in A-Z, so it has T's
    // length and every index means the same character in both.
    Parser(const QString &Text, bool IsHtml, bool InferTypes, const QString &FilePath, TPArrJsItems &Items)
        : T(Text), L(Lower(Text)), N(Text.size()), Html(IsHtml), Infer(InferTypes), Path(FilePath), Top(Items)
    {
    }

    const QString &T; // the text as passed
    const QString L;  // A-Z lowered: keywords and tokens
    const qsizetype N;
    const bool Html;
    const bool Infer;
    const QString Path;
    TPArrJsItems &Top;

    qsizetype Pos = 0; // 0-based
    int Level = 0;
    // How many open declaration-list and object contexts let "," be a token; NextToken skips
    // commas while it is 0.
    int Commas = 0; // "," copies in the token list
    std::vector<TrJSCode> Stack;
    // Set while an object literal after "=" is open, so its closing brace can take back the comma
    // count Push added for the object.
    bool ObjectLiteral = false;
    // The caret index from the caller, or -1; CaretResult is the brace level at the first token
    // found after it.
    qsizetype CaretPos = -1; // 0-based index the caret stands before
    int CaretResult = -1;
    // Pushes refused at the depth limit; every matching Pop or closing bracket counts it down
    // first.
    qsizetype Overflow = 0;  // contexts opened beyond MaxContexts
    // Mutable, so the const readers can count.
    mutable qint64 Looks = 0; // characters looked at
    qsizetype PeakContexts = 0;
    // Where each "(" closes, once a long parameter list was read: 0 unknown,
    // -1 never, else the index of its ")" plus one.
    mutable std::vector<int32_t> ParenMatch;
    mutable std::vector<qsizetype> Opens; // MatchParen's brackets, kept between calls
    // Items stay listed here after Add renames them to the "removed__" marker, so lookups compare
    // the name again.
    QHash<QString, std::vector<TJsItem *>> TopByName; // items Add put at the top level

    // Lowers A-Z only, keeping the length and therefore every index.
    static QString Lower(const QString &S)
    {
        QString l = S;
        for (QChar &c : l)
            if (c.unicode() >= u'A' && c.unicode() <= u'Z')
                c = QChar(c.unicode() + 32);
        return l;
    }

    // Returns 0 outside the text, so callers may look before 0 or past N without a check; 0
    // matches no character class used here.
    char16_t C(qsizetype i) const
    {
        ++Looks;
        return i >= 0 && i < N ? L[i].unicode() : 0;
    }
    char16_t O(qsizetype i) const // original case
    {
        ++Looks;
        return i >= 0 && i < N ? T[i].unicode() : 0;
    }
    bool LowerAt(qsizetype i, QStringView s) const
    {
        // A negative index never matches; the counted length is the pattern's, whether or not it
        // matches.
        Looks += s.size();
        return i >= 0 && QStringView(L).mid(i).startsWith(s);
    }
    // indexOf in the lower-case text, counting what it passed.
    qsizetype Find(QStringView s, qsizetype from) const
    {
        const qsizetype e = L.indexOf(s, from);
        // A miss counts the rest of the text as passed.
        Looks += (e < 0 ? N : e) - from;
        return e;
    }

    // ----- skippers

    void SkipLine(qsizetype &p) const
    {
        // Stops at the line break, leaving p on it.
        while (p < N && C(p) != u'\n' && C(p) != u'\r')
            ++p;
    }
    void SkipBlockComment(qsizetype &p) const // p at "/*"
    {
        const qsizetype e = Find(u"*/", p + 2);
        // An unclosed comment runs to the end of the text.
        p = e < 0 ? N : e + 2;
    }
    void SkipString(qsizetype &p) const // p at ' or "; a string ends at its line's end
    {
        const char16_t q = C(p);
        ++p;
        while (p < N) {
            const char16_t c = C(p);
            // An escape skips the next character whatever it is, including a quote or a line
            // break.
            if (c == u'\\') {
                p += 2;
                continue;
            }
            if (c == q) {
                ++p;
                return;
            }
            // An unclosed string stops on the line break, which the caller reads next.
            if (c == u'\n' || c == u'\r')
                return;
            ++p;
        }
        // An escape in the last character can step one past N.
        p = std::min(p, N);
    }
    // p at "`": to after the closing backtick; "${...}" parts skipped as code.
    void SkipTemplate(qsizetype &p, int Nesting) const
    {
        ++p;
        while (p < N) {
            const char16_t c = C(p);
            if (c == u'\\') {
                p += 2;
                continue;
            }
            if (c == u'`') {
                ++p;
                return;
            }
            // The code in "${...}" is skipped by brace count, so a backtick or a "}" inside a
            // nested string does not end the template early.
            if (c == u'$' && C(p + 1) == u'{' && Nesting < MaxTemplateNesting) {
                p += 2;
                SkipCodeToBrace(p, Nesting + 1);
                continue;
            }
            ++p;
        }
        p = std::min(p, N);
    }
    // Code up to after the "}" closing an already opened brace.
    void SkipCodeToBrace(qsizetype &p, int Nesting) const
    {
        // depth counts only braces opened inside; the first "}" found at depth 0 is the one that
        // closes.
        int depth = 0;
        while (p < N) {
            const char16_t c = C(p);
            if (c == u'{') {
                ++depth;
            } else if (c == u'}') {
                if (depth-- == 0) {
                    ++p;
                    return;
                }
            } else if (c == u'\'' || c == u'"') {
                SkipString(p);
                continue;
            } else if (c == u'`') {
                SkipTemplate(p, Nesting);
                continue;
            } else if (c == u'/' && C(p + 1) == u'/') {
                SkipLine(p);
                continue;
            } else if (c == u'/' && C(p + 1) == u'*') {
                SkipBlockComment(p);
                continue;
            }
            ++p;
        }
    }
    // p at "(": the text between it and its matching ")"; p moves after it.
    QString ReadCallArguments(qsizetype &p) const
    {
        const qsizetype open = p;
        // With no matching ")" the arguments run to the end of the text and p moves to N.
        const qsizetype close = MatchParen(open);
        if (close < 0) {
            p = N;
            return T.mid(open + 1);
        }
        p = close + 1;
        return T.mid(open + 1, close - open - 1);
    }
    // The index of the ")" that closes the "(" at Open, or -1. A read that
    // goes far records every bracket it meets: the scan from an inner "("
    // would see the same text the same way.
    qsizetype MatchParen(qsizetype Open) const
    {
        // A remembered answer for this "(" returns at once.
        if (!ParenMatch.empty() && ParenMatch[size_t(Open)] != 0)
            return ParenMatch[size_t(Open)] < 0 ? -1 : ParenMatch[size_t(Open)] - 1;
        // A member vector, reused so repeated calls keep its allocation.
        std::vector<qsizetype> &opens = Opens; // open brackets not yet closed
        opens.clear();
        qsizetype p = Open;
        auto record = [&](qsizetype At, qsizetype Close) {
            if (!ParenMatch.empty())
                ParenMatch[size_t(At)] = Close < 0 ? -1 : int32_t(Close + 1);
        };
        while (p < N) {
            // Once a scan runs more than MemoAfter characters past Open, a table with one slot per
            // index is allocated; from then on every ")" met records where its "(" closes.
            if (ParenMatch.empty() && p - Open > MemoAfter)
                ParenMatch.assign(size_t(N) + 1, 0);
            const char16_t c = C(p);
            if (c == u'(') {
                // An inner "(" whose answer is already known is jumped over: the stored value is
                // the index after its ")".
                if (!opens.empty() && !ParenMatch.empty() && ParenMatch[size_t(p)] != 0) {
                    if (ParenMatch[size_t(p)] < 0)
                        break; // never closes: neither does anything around it
                    p = ParenMatch[size_t(p)];
                    continue;
                }
                opens.push_back(p);
            } else if (c == u')') {
                if (!opens.empty()) {
                    // Records the pair before popping, so an inner "(" scanned later answers in
                    // one step.
                    record(opens.back(), p);
                    opens.pop_back();
                }
                // Emptying the list means the ")" closing Open itself was reached.
                if (opens.empty())
                    return p;
            } else if (c == u'\'' || c == u'"') {
                SkipString(p);
                continue;
            } else if (c == u'`') {
                SkipTemplate(p, 0);
                continue;
            }
            ++p;
        }
        // Every bracket still open at the end never closes; recording -1 spares later calls the
        // same scan.
        for (const qsizetype o : opens)
            record(o, -1);
        return -1;
    }
    void SkipServerBlock(qsizetype &p) const // p at "<?" or "<%"
    {
        // "<?" ends at "?>" and "<%" at "%>"; an unclosed block runs to the end of the text.
        const qsizetype e = Find(C(p + 1) == u'?' ? u"?>" : u"%>", p + 2);
        p = e < 0 ? N : e + 2;
    }
    qsizetype SkipWhiteFrom(qsizetype p) const
    {
        while (p < N && IsWhite(C(p)))
            ++p;
        return p;
    }
    // Returns the index after the last non-white character before p, or 0.
    qsizetype SkipWhiteBack(qsizetype p) const // p: index after the last char looked at
    {
        while (p > 0 && IsWhite(C(p - 1)))
            --p;
        return p;
    }
    qsizetype NameBack(qsizetype e) const
    {
        qsizetype s = e;
        // Name characters include "." and "-", so a dotted name such as "a.b" is read as one run.
        while (s > 0 && IsNameChar(C(s - 1)))
            --s;
        return s;
    }
    qsizetype NameForward(qsizetype p) const
    {
        while (p < N && IsNameChar(C(p)))
            ++p;
        return p;
    }

    // ----- contexts

    int Innermost() const { return Stack.empty() ? -1 : Stack.back().nonOwner; }
    int InnermostFunctionOrClass() const { return Stack.empty() ? -1 : Stack.back().fc; }
    void Push(uint8_t Kind, TJsItem *Item = nullptr)
    {
        // At the depth limit, and for as long as earlier pushes were refused, a push is only
        // counted.
        if (Overflow > 0 || int(Stack.size()) >= MaxContexts) {
            ++Overflow;
            return;
        }
        // A declaration list or an object literal lets "," separate names; a parenthesis takes one
        // back, since commas in arguments separate no declarations, and CloseParen restores it.
        if (Kind == ctxDeclList || Kind == ctxObject)
            ++Commas;
        else if (Kind == ctxParen)
            Commas = std::max(0, Commas - 1);
        TrJSCode e{Kind, Item, {}};
        const int i = int(Stack.size());
        const TrJSCode *b = Stack.empty() ? nullptr : &Stack.back();
        // An entry of the sought kind points at itself, any other copies the index from the entry
        // below it. Example: on [block 0, function 1], a parenthesis gets fc 1, block 0 and
        // nonParen 1.
        auto nearest = [&](bool Is, int Below) { return Is ? i : (b ? Below : -1); };
        e.fc = nearest(Kind == ctxFunction || Kind == ctxClass, b ? b->fc : -1);
        e.owner = nearest(Kind == ctxOwner, b ? b->owner : -1);
        e.block = nearest(Kind == ctxBlock, b ? b->block : -1);
        e.nonOwner = nearest(Kind != ctxOwner, b ? b->nonOwner : -1);
        e.nonPass = nearest(Kind != ctxOwner && Kind != ctxDeclList && Kind != ctxObject, b ? b->nonPass : -1);
        e.nonParen = nearest(Kind != ctxParen, b ? b->nonParen : -1);
        e.blocks = (b ? b->blocks : 0) + (Kind == ctxBlock ? 1 : 0);
        Stack.push_back(std::move(e));
        PeakContexts = std::max(PeakContexts, qsizetype(Stack.size()));
    }
    // Takes back the context just pushed.
    void Pop()
    {
        // While pushes were refused, taking one back only counts the refusal down.
        if (Overflow > 0)
            --Overflow;
        else if (!Stack.empty())
            Stack.pop_back();
    }
    void Cut(qsizetype Size)
    {
        // Never grows the stack; a negative size empties it.
        if (Size < qsizetype(Stack.size()))
            Stack.resize(std::max<qsizetype>(0, Size));
    }
    void Semicolon()
    {
        // A statement's end also takes back one comma permission.
        Commas = std::max(0, Commas - 1);
        const int i = Innermost();
        // With no context but owners (or none at all), a statement at the top level ends and every
        // owner entry goes.
        if (i < 0) {
            Stack.clear();
            return;
        }
        const uint8_t k = Stack[i].item;
        // Drops everything above the innermost syntactic context, and that context itself when it
        // is a function or class that got no body, or a declaration list the ";" ends.
        Cut(k == ctxFunction || k == ctxClass || k == ctxDeclList ? i : i + 1);
    }
    void Comma()
    {
        // As in Semicolon, a stack of owners only is cleared.
        const int i = Innermost();
        if (i < 0) {
            Stack.clear();
            return;
        }
        // In an object literal the object and the one entry right above it stay; elsewhere
        // everything above the innermost syntactic context goes.
        Cut(Stack[i].item == ctxObject ? i + 2 : i + 1);
    }
    void RaiseLength(TJsItem *It, int Close, int Depth = 0)
    {
        // Depth is capped at 64 levels of children.
        if (!It || Depth > 64)
            return;
        // Close is the 1-based position of the "}", so Length reaches from Start to the brace.
        It->Length = std::max(It->Length, Close - It->Start);
        for (auto &c : It->Childs)
            RaiseLength(c.get(), Close, Depth + 1);
    }
    void CloseBrace()
    {
        // A "}" with no open block only lowers Level.
        const int b = Stack.empty() ? -1 : Stack.back().block;
        if (b >= 0) {
            if (ObjectLiteral && b + 1 < int(Stack.size()) && Stack[b + 1].item == ctxObject)
                Commas = std::max(0, Commas - 1);
            // Cuts from just above the nearest syntactic context below the block, so owner entries
            // pushed before the "{" go with it, and one step lower when that context is the
            // function or class the body belongs to. Example: [function 0, owner 1, block 2] gives
            // lowest 1, then 0, and all three go.
            int lowest = b > 0 ? Stack[b - 1].nonOwner + 1 : b;
            if (lowest > 0 && (Stack[lowest - 1].item == ctxFunction || Stack[lowest - 1].item == ctxClass))
                --lowest;
            if (Infer)
                for (int i = lowest; i < int(Stack.size()); ++i)
                    RaiseLength(Stack[i].jsParsedItem, int(Pos) + 1);
            Cut(lowest);
        }
        ObjectLiteral = false;
        Level = std::max(0, Level - 1);
    }
    void CloseParen()
    {
        // A ")" passes over owners, declaration lists and objects to reach its parenthesis; when
        // the nearest other context is not a parenthesis, nothing is cut.
        const int i = Stack.empty() ? -1 : Stack.back().nonPass;
        if (i >= 0 && Stack[i].item == ctxParen)
            Cut(i);
        const int in = Innermost();
        // Gives back the comma permission Push took for the parenthesis inside a declaration list.
        if (in >= 0 && Stack[in].item == ctxDeclList)
            ++Commas;
    }

    // ----- adding items

    struct Owner
    {
        TJsItem *Item = nullptr;
        bool TooDeep = false;
    };
    Owner OwnerRule(bool Member) const
    {
        // An empty stack files the item at the top level.
        if (Stack.empty())
            return {};
        const int idx = Stack.back().owner;
        // blocks counts the block contexts opened above the owner entry.
        int blocks = Stack.back().blocks - (idx >= 0 ? Stack[idx].blocks : 0);
        // Too many blocks above the owner: a plain name allows 10, a member only 1, and Add then
        // stops.
        if (blocks > (Member ? 1 : 10))
            return {nullptr, true};
        if (idx < 0)
            return {};
        Owner o{Stack[idx].jsParsedItem, false};
        if (!Member)
            return o;
        // For a member (after "this" or "prototype") the walk looks below the owner through the
        // non-parenthesis contexts to find the item the member belongs to.
        int funcs = 0, decls = 0, objs = 0;
        TJsItem *remembered = nullptr;
        for (int j = idx > 0 ? Stack[idx - 1].nonParen : -1; j >= 0; j = j > 0 ? Stack[j - 1].nonParen : -1) {
            if (funcs > 1 || decls > 0 || blocks >= 3)
                break; // none of the cases below can hold any more
            switch (Stack[j].item) {
            case ctxBlock: ++blocks; break;
            case ctxFunction: ++funcs; break;
            case ctxDeclList: ++decls; break;
            case ctxObject: ++objs; break;
            case ctxClass:
                // A class reached through exactly one function takes the members into the owner
                // remembered just above it. Trace for "class C { constructor(a) { this.x = 1 } }":
                // the walk from the constructor's owner meets the function, a block (blocks 2),
                // owner C (remembered) and the class, so x goes under C.
                if (funcs == 1 && blocks < 3 && decls == 0 && remembered)
                    return {remembered, false};
                break;
            case ctxOwner:
                // An owner reached through one function, one object and one block takes the
                // members itself.
                if (funcs == 1 && objs == 1 && blocks == 1 && decls == 0)
                    return {Stack[j].jsParsedItem, false};
                if (funcs == 1 && !remembered)
                    remembered = Stack[j].jsParsedItem;
                break;
            default: break;
            }
        }
        return o;
    }

    static bool Compatible(TJsItemType Found, TJsItemType New)
    {
        using enum TJsItemType;
        // The rules under which an existing item is reused rather than a new one added: a later
        // assignment to a local or parameter name, a local declared over a global, a method over a
        // property, or a variable assigned to a function, method or class name.
        if (Found == New)
            return true;
        if (New == jitGlobalVariable && (Found == jitLocalVariable || Found == jitParameter))
            return true;
        if (New == jitLocalVariable && Found == jitGlobalVariable)
            return true;
        if (New == jitMethod && Found == jitProperty)
            return true;
        if ((New == jitLocalVariable || New == jitGlobalVariable || New == jitParameter)
            && (Found == jitFunction || Found == jitMethod || Found == jitClass))
            return true;
        return false;
    }
    static TJsItem *FindIn(const TPArrJsItems &List, const QString &Name, TJsItemType Kind)
    {
        // The first item in list order that matches wins.
        for (const auto &c : List)
            if (c && c->Name == Name && Compatible(c->ItemType, Kind))
                return c.get();
        return nullptr;
    }
    TJsItem *Lookup(TJsItem *OwnerItem, const QString &Name, TJsItemType Kind) const
    {
        // The owner's own children come first, then the owner entries on the stack (at most
        // MaxLookupScopes of them), then the top level.
        if (OwnerItem)
            if (TJsItem *f = FindIn(OwnerItem->Childs, Name, Kind))
                return f;
        int scopes = 0;
        for (int i = Stack.empty() ? -1 : Stack.back().owner; i >= 0 && scopes < MaxLookupScopes;
             i = i > 0 ? Stack[i - 1].owner : -1, ++scopes)
            if (Stack[i].jsParsedItem && Stack[i].jsParsedItem != OwnerItem)
                if (TJsItem *f = FindIn(Stack[i].jsParsedItem->Childs, Name, Kind))
                    return f;
        // The top level by name (in list order): up to 600 items are sought
        // on nearly every add.
        if (const auto it = TopByName.constFind(Name); it != TopByName.cend())
            for (TJsItem *c : *it)
                if (c->Name == Name && Compatible(c->ItemType, Kind))
                    return c;
        return nullptr;
    }

    TJsItem *Add(const TJsItem &Item, bool OpenContext, bool ContextIfExists = false, bool NoKeywordCheck = false)
    {
        using enum TJsItemType;
        if (Overflow > 0)
            return nullptr;
        if (Item.ItemType == jitExternal) {
            // A module repeated right after itself, with the same name and text, returns the item
            // already there; external items never enter TopByName.
            if (!Top.empty() && Top.back()->ItemType == jitExternal && Top.back()->Name == Item.Name
                && Top.back()->Text == Item.Text)
                return Top.back().get();
            if (int(Top.size()) >= MaxTopItems)
                return nullptr;
            TJsItem *it = AddJsItem(Top, Item);
            it->FilePath = Path;
            return it;
        }
        // Segments with their offsets in the name.
        qsizetype b = 0, e = Item.Name.size();
        // Leading and trailing dots are ignored; a name of dots only, or one starting with
        // anything but a letter, "$" or "_", adds nothing.
        while (b < e && Item.Name[b] == u'.')
            ++b;
        while (e > b && Item.Name[e - 1] == u'.')
            --e;
        if (b >= e)
            return nullptr;
        const QChar first = Item.Name[b];
        if (!(IsLetter(first.unicode()) || first == u'$' || first == u'_'))
            return nullptr;
        struct Seg
        {
            QString Name;
            qsizetype Offset;
        };
        std::vector<Seg> segs;
        for (qsizetype s = b; s <= e;) {
            // The loop stops as soon as one segment more than MaxSegments is collected, and the
            // whole name is then refused.
            if (segs.size() > size_t(MaxSegments))
                break;
            qsizetype d = Item.Name.indexOf(u'.', s);
            if (d < 0 || d > e)
                d = e;
            segs.push_back({Item.Name.mid(s, d - s), s});
            s = d + 1;
        }
        if (segs.size() > size_t(MaxSegments))
            return nullptr;
        // A trailing "prototype" adds nothing: "A.prototype" is A.
        if (segs.size() > 1 && segs.back().Name == u"prototype")
            segs.pop_back();
        // Only the first segment is checked: "if", "new" or "3x" are refused, while "a.default"
        // stays.
        if (!NoKeywordCheck && segs[0].Name != u"this") {
            const QString l = segs[0].Name.toLower();
            if (IsKeyword(l) || (!l.isEmpty() && IsDigit(l[0].unicode())))
                return nullptr;
        }
        // A segment with unpaired quotes or brackets refuses the whole name.
        for (const Seg &s : segs)
            if (s.Name.count(u'"') % 2 || s.Name.count(u'\'') % 2 || s.Name.count(u'(') != s.Name.count(u')')
                || s.Name.count(u'[') != s.Name.count(u']'))
                return nullptr;

        const bool multi = segs.size() > 1;
        bool memberMode = false;
        bool ownerSearched = false;
        TJsItem *owner = nullptr;
        TJsItem *result = nullptr;
        QString dotted;
        for (size_t i = 0; i < segs.size(); ++i) {
            const Seg &s = segs[i];
            const bool last = i + 1 == segs.size();
            dotted += (dotted.isEmpty() ? QString() : QStringLiteral(".")) + s.Name;
            // After "this" (as first segment) or any "prototype" the next segments are members of
            // their owner.
            if ((i == 0 && s.Name == u"this") || s.Name == u"prototype") {
                memberMode = true;
                continue;
            }
            TJsItemType kind = Item.ItemType;
            if (memberMode) {
                if (kind == jitGlobalVariable || kind == jitLocalVariable)
                    kind = jitProperty;
                else if (kind == jitFunction)
                    kind = jitMethod;
            }
            // In a dotted name the first segment is a variable, middle segments are properties and
            // a final function is a method. Example: function "A.prototype.draw" gives A as a
            // global variable and draw as a method under A.
            if (multi) {
                if (i == 0 && (kind == jitFunction || kind == jitClass || kind == jitProperty || kind == jitMethod))
                    kind = jitGlobalVariable;
                else if (i > 0 && !last && (kind == jitFunction || kind == jitMethod || kind == jitClass))
                    kind = jitProperty;
                if (i > 0 && kind == jitGlobalVariable)
                    kind = jitProperty;
                if (i > 0 && last && kind == jitFunction)
                    kind = jitMethod;
            }
            // The owner is chosen once, at the first segment that is neither "this" nor
            // "prototype"; later segments nest under the item just found or made.
            if (!ownerSearched && !owner) {
                ownerSearched = true;
                const Owner o = OwnerRule(kind == jitProperty || kind == jitMethod);
                if (o.TooDeep)
                    return result;
                owner = o.Item;
            }
            TJsItem *found = nullptr;
            // "function" as a name is never looked up, so each anonymous function becomes a new
            // item.
            const bool anonymous = s.Name == u"function"
                && (kind == jitFunction || kind == jitGlobalVariable || kind == jitMethod);
            if (!anonymous)
                found = Lookup(owner, s.Name, kind);
            // A global segment is not filed under the owner: when it is not found, it goes to the
            // top level.
            if (kind == jitGlobalVariable)
                owner = nullptr;
            // An existing declaration is reused, and so is a reference when this item is itself a
            // reference; a declaration replacing a reference falls through and is made anew.
            if (found && (!found->IsRef || Item.IsRef)) {
                if (found->IsRef && found->ItemType == jitMethod)
                    found->ItemType = jitGlobalVariable;
                // With ContextIfExists the existing item becomes the owner of what follows, e.g.
                // the members of an object literal.
                if (OpenContext && ContextIfExists && last)
                    Push(ctxOwner, found);
                owner = found;
                result = found;
                continue;
            }
            auto made = Item.CopyWithoutChilds();
            made->Name = s.Name;
            made->ItemType = kind;
            made->Start = Item.Start + int(s.Offset);
            made->CodeLevel = Level;
            made->FilePath = Path;
            // A segment before the last holds the dotted text up to it, e.g. in "a.b.c" b gets
            // "a.b", and neither the value's class nor const.
            if (!last) {
                made->Text = dotted;
                made->ObjClass.clear();
                made->IsConst = false;
            }
            // The new declaration takes over the reference's members; the reference is renamed to
            // the marker that PurgeRemovedJsItems removes once the parse is over.
            if (found && found->IsRef && !Item.IsRef) {
                made->Childs = std::move(found->Childs);
                found->Childs.clear();
                found->Name = QStringLiteral("removed__");
                found->Text = QStringLiteral("removed!");
            }
            TJsItem *added = nullptr;
            if (owner) {
                if (int(owner->Childs.size()) >= MaxChildItems)
                    return nullptr;
                owner->Childs.push_back(std::move(made));
                added = owner->Childs.back().get();
            } else {
                // A member with no owner (e.g. "this.x" at the top level) is dropped.
                if (kind == jitProperty)
                    return result;
                if (int(Top.size()) >= MaxTopItems)
                    return nullptr;
                Top.push_back(std::move(made));
                added = Top.back().get();
                TopByName[s.Name].push_back(added);
            }
            owner = added;
            result = added;
            if (OpenContext && last)
                Push(ctxOwner, added);
            // A local is recorded in its function or class so that later uses of the name count as
            // local.
            if (kind == jitLocalVariable)
                if (const int f = InnermostFunctionOrClass(); f >= 0)
                    Stack[f].locals << s.Name;
        }
        return result;
    }

    TJsItemType VariableKind(const QString &Name, bool Declaration) const
    {
        using enum TJsItemType;
        const int f = InnermostFunctionOrClass();
        const int in = Innermost();
        // Inside a function or class a name is local when a declaration list is innermost, or when
        // it was declared local there before.
        if (f >= 0 && ((in >= 0 && Stack[in].item == ctxDeclList) || Stack[f].locals.contains(Name)))
            return jitLocalVariable;
        // Declared in a function outside a declaration list: a property in an object literal,
        // otherwise global.
        if (Declaration && f >= 0)
            return in >= 0 && Stack[in].item == ctxObject ? jitProperty : jitGlobalVariable;
        return jitGlobalVariable;
    }

    static TJsItem Fresh()
    {
        TJsItem i;
        i.ItemType = TJsItemType::jitGlobalVariable;
        // Start 1 until the step sets the name's real position.
        i.Start = 1;
        return i;
    }

    // ----- steps

    qsizetype StepOverNew(qsizetype p) const
    {
        // "new" counts only as a whole word; the value after it is read from its first non-white
        // character.
        if (LowerAt(p, u"new") && (p + 3 >= N || IsWhite(C(p + 3)) || IsWordDelim(C(p + 3))))
            return SkipWhiteFrom(p + 3);
        return p;
    }
    bool StartsWithFunction(qsizetype p) const
    {
        // Accepts "function" followed by a delimiter, "*" or the end of the text.
        return LowerAt(p, u"function") && (p + 8 >= N || IsWordDelim(C(p + 8)) || C(p + 8) == u'*');
    }

    QString InferClass(qsizetype p) const
    {
        // A string literal gives String, a "[" Array.
        const char16_t c = C(p);
        if (c == u'\'' || c == u'"' || c == u'`')
            return QStringLiteral("String");
        if (c == u'[')
            return QStringLiteral("Array");
        const qsizetype s = p;
        while (p < N) {
            const char16_t d = C(p);
            if (d == u'\'' || d == u'"') {
                SkipString(p);
                continue;
            }
            if (!IsTargetChar(d))
                break;
            ++p;
        }
        // Otherwise the run of target characters, strings included, is the class: "new Date()"
        // (after StepOverNew) gives "Date()", and "3.14" gives Number below.
        const QString v = T.mid(s, p - s).trimmed();
        if (v.isEmpty())
            return {};
        if (std::all_of(v.begin(), v.end(), [](QChar ch) { return IsDigit(ch.unicode()) || ch == u',' || ch == u'.'; }))
            return QStringLiteral("Number");
        return v;
    }

    QString ResolveModule(const QString &M) const
    {
        // With no file path, a path starting with "*" or an empty module, the name stays as
        // written.
        if (Path.isEmpty() || Path.startsWith(u'*') || M.isEmpty())
            return M;
        const QString d = QFileInfo(Path).absolutePath() + u'/';
        const bool absolute = QDir::isAbsolutePath(M);
        // Tried in order: as written relative to the file's folder, with ".js", under node_modules
        // with ".js", as a folder's index.js, and under node_modules as a folder. Example: path
        // "/p/app.js" and "./util" gives "/p/util.js" when that file exists. With none found the
        // name stays as written.
        const QStringList candidates = {absolute ? M : d + M,
                                        (absolute ? M : d + M) + QStringLiteral(".js"),
                                        d + QStringLiteral("node_modules/") + M + QStringLiteral(".js"),
                                        d + M + QStringLiteral("/index.js"),
                                        d + QStringLiteral("node_modules/") + M + QStringLiteral("/index.js")};
        for (const QString &c : candidates) {
            const QString clean = QDir::cleanPath(c);
            if (QFileInfo(clean).isFile())
                return clean;
        }
        return M;
    }

    // E: the expression; EStart its 0-based start; After: index right after
    // it; Value: where the value begins (after "=", or After).
    bool TargetStep(QString E, qsizetype EStart, qsizetype After, qsizetype Value, bool IsRef)
    {
        using enum TJsItemType;
        // A compound operator such as "-=" leaves its sign at the end of the target; it is cut
        // off.
        if (!E.isEmpty() && QStringLiteral("%*+-/").contains(E.back()) && C(After) == u'=')
            E.chop(1);
        const bool hasBlank = E.contains(u' ') || E.contains(u'\t');
        const bool lacks = !E.contains(u'.') || !E.contains(u',') || !E.contains(u'(') || !E.contains(u')')
            || !E.contains(u'[') || !E.contains(u']');
        // With blanks in the target, only the text after the last blank is kept, unless the target
        // holds all of ".", ",", "(", ")", "[" and "]". Example: " obj.x" read back from "b; obj.x
        // = 5" becomes "obj.x".
        if (hasBlank && lacks) {
            const qsizetype sp = std::max(E.lastIndexOf(u' '), E.lastIndexOf(u'\t'));
            EStart += sp + 1;
            E = E.mid(sp + 1);
        }
        // The name is then the first run of quotes, "$", "-", ".", digits, letters and "_": "(a"
        // gives "a" and "a[0]" gives "a".
        auto keep = [](QChar ch) {
            const char16_t c = ch.unicode();
            return c == u'"' || c == u'\'' || c == u'`' || c == u'$' || c == u'-' || c == u'.' || IsDigit(c)
                || IsLetter(c) || c == u'_';
        };
        qsizetype lead = 0;
        while (lead < E.size() && !keep(E[lead]))
            ++lead;
        EStart += lead;
        E = E.mid(lead);
        qsizetype run = 0;
        while (run < E.size() && keep(E[run]))
            ++run;
        E.truncate(run);

        TJsItem item = Fresh();
        item.IsRef = IsRef;
        qsizetype v = SkipWhiteFrom(Value);
        // Only a value after "=" opens an object literal: a "{" right after
        // a read expression (class {, else {) is code the scan reads itself.
        if (C(v) == u'{' && Value > After) {
            if (!E.isEmpty()) {
                item.Name = item.Text = E;
                item.ObjClass = QStringLiteral("Array");
                item.ItemType = VariableKind(E, false);
                item.Start = int(EStart) + 1;
                Add(item, true, true);
            }
            Push(ctxBlock);
            ++Level;
            Push(ctxObject);
            // The first member's name is read here, since no "," comes before it; later members
            // are read at each comma.
            const qsizetype m = SkipWhiteFrom(v + 1);
            const qsizetype me = NameForward(m);
            if (me > m) {
                TJsItem member = Fresh();
                member.Name = member.Text = T.mid(m, me - m);
                member.ItemType = jitProperty;
                member.Start = int(m) + 1;
                Add(member, false);
            }
            ObjectLiteral = true;
            // The scan resumes inside the literal; true tells AssignmentStep that the value is
            // taken.
            Pos = v + 1;
            return true;
        }
        v = StepOverNew(v);
        // A function value is left to FunctionStep, which reads the name back before "=".
        if (StartsWithFunction(v))
            return false;
        if (Infer && Value > After) // a value after "=", not the call of a used name
            item.ObjClass = InferClass(v);
        if (E.isEmpty())
            return false;
        item.Name = item.Text = E;
        item.Start = int(EStart) + 1;
        const qsizetype after = EStart + E.size();
        // A name followed at once by "(" is a call: "f(" gives the function item "f()".
        if (C(after) == u'(') {
            item.ItemType = jitFunction;
            item.Text = E + QStringLiteral("()");
            const QString le = E.toLower();
            const qsizetype arg = SkipWhiteFrom(after + 1);
            // require or import of a string literal in a reference gives a module item, named by
            // its resolved path.
            if ((le == u"require" || le == u"import") && IsRef && (C(arg) == u'\'' || C(arg) == u'"' || C(arg) == u'`')) {
                qsizetype q = arg;
                if (C(q) == u'`')
                    SkipTemplate(q, 0);
                else
                    SkipString(q);
                const QString m = T.mid(arg + 1, std::max<qsizetype>(0, q - arg - 2));
                item.ItemType = jitExternal;
                item.Name = ResolveModule(m);
                item.IsRef = false;
                item.ObjClass.clear();
            }
        } else {
            item.ItemType = VariableKind(E, false);
            // A reference is never a local variable.
            if (item.ItemType == jitLocalVariable && IsRef)
                item.ItemType = jitGlobalVariable;
        }
        Add(item, false);
        return false;
    }

    void ExpressionStep(qsizetype From)
    {
        // Reads one name starting at From, strings inside included, and records it as a used name.
        qsizetype s = SkipWhiteFrom(From);
        qsizetype p = s;
        while (p < N) {
            const char16_t c = C(p);
            if (c == u'\'' || c == u'"') {
                SkipString(p);
                continue;
            }
            if (!IsNameChar(c))
                break;
            ++p;
        }
        if (p > s)
            TargetStep(T.mid(s, p - s), s, p, p, true);
    }

    void AssignmentStep(qsizetype Eq)
    {
        // The target is read back from "=" over target characters and quotes.
        const qsizetype e = SkipWhiteBack(Eq);
        qsizetype s = e;
        while (s > 0) {
            const char16_t c = C(s - 1);
            if (IsTargetChar(c) || c == u'\'' || c == u'"') {
                --s;
                continue;
            }
            break;
        }
        const bool opened = TargetStep(T.mid(s, e - s), s, e, Eq + 1, false);
        // Unless an object literal was opened, the value's leading name is recorded as used, and
        // the scan resumes after "=", so the value is read as code.
        if (!opened) {
            ExpressionStep(Eq + 1);
            Pos = Eq + 1;
        }
    }

    void DeclarationStep(bool AtComma, bool IsConst, qsizetype After)
    {
        TJsItem item = Fresh();
        // Only the first name of a const declaration is marked const; the comma steps pass false.
        item.IsConst = IsConst && !AtComma;
        qsizetype p = After;
        // At a comma the stack is cut back to the declaration list or object, and the name is read
        // after the comma (Pos stands on it).
        if (AtComma) {
            Comma();
            p = Pos + 1;
        } else {
            Push(ctxDeclList);
        }
        p = SkipWhiteFrom(p);
        const qsizetype ns = p;
        p = NameForward(p);
        const QString name = T.mid(ns, p - ns);
        p = SkipWhiteFrom(p);
        bool hasValue = false;
        qsizetype eq = -1;
        // Only a single "=" starts a value: "==" and "=>" do not.
        if (C(p) == u'=' && C(p + 1) != u'=' && C(p + 1) != u'>') {
            eq = p;
            hasValue = true;
            qsizetype v = SkipWhiteFrom(p + 1);
            if (C(v) == u'{') {
                // Pos stays on "=", so ScanCode hands it to AssignmentStep, which reads the object
                // literal.
                Pos = eq; // the assignment step reads the object literal
                return;
            }
            v = StepOverNew(v);
            // Pos stops at "function", so FunctionStep finds this name before "=".
            if (StartsWithFunction(v)) {
                Pos = v; // the function step takes the name before "="
                return;
            }
            if (Infer)
                item.ObjClass = InferClass(v);
        }
        if (!name.isEmpty()) {
            item.Name = item.Text = name;
            item.ItemType = VariableKind(name, true);
            item.Start = int(ns) + 1;
            Add(item, false);
        }
        if (hasValue) {
            // The value's leading name is recorded as used, and the scan resumes after "=" to read
            // it.
            ExpressionStep(eq + 1);
            Pos = eq + 1;
        } else if (name.isEmpty()) {
            // No name here (a quoted key, a bracket...): the scan reads what
            // stands there itself, so a string is skipped whole.
            Pos = ns;
        } else {
            // Otherwise the scan resumes after the name, and never before ns + 1.
            Pos = std::max(p, ns + 1);
        }
    }

    void AddParameters(TJsItem *Fn, const QString &Params)
    {
        if (!Fn)
            return;
        // Each comma-separated piece, trimmed, is one parameter; empty pieces are skipped.
        for (const QString &piece : Params.split(u',')) {
            const QString t = piece.trimmed();
            if (t.isEmpty())
                continue;
            TJsItem p = Fresh();
            p.Name = t;
            p.ItemType = TJsItemType::jitParameter;
            p.Start = Fn->Start;
            // Owned by the function: its context entry is on the stack.
            Add(p, false);
        }
    }

    // At the keyword (KeywordPos) or, for a method of a class body, with the
    // name given (GivenN0, GivenN0Start) and p at its "(".
    void FunctionStep(qsizetype KeywordPos, const QString &GivenN0 = {}, qsizetype GivenN0Start = -1)
    {
        using enum TJsItemType;
        const bool method = GivenN0Start >= 0;
        // A method's name is given and p starts at its "("; after the keyword a generator's "*"
        // and white space are skipped before the name.
        qsizetype p = method ? Pos : KeywordPos + 8;
        QString n1;
        qsizetype n1Start = -1;
        if (!method) {
            while (p < N && (IsWhite(C(p)) || C(p) == u'*'))
                ++p;
            n1Start = p;
            while (p < N && (IsLetter(C(p)) || IsDigit(C(p)) || C(p) == u'$' || C(p) == u'-' || C(p) == u'_'))
                ++p;
            n1 = T.mid(n1Start, p - n1Start);
            p = SkipWhiteFrom(p);
        }
        QString params;
        bool hasParams = false;
        if (C(p) == u'(') {
            params = ReadCallArguments(p);
            hasParams = true;
        }
        const QString paramText = hasParams ? params : QString();
        QString n0 = GivenN0;
        qsizetype n0Start = GivenN0Start;
        TJsItem item = Fresh();
        const int fc = InnermostFunctionOrClass();
        if (method) {
            item.ItemType = jitMethod;
        } else {
            // Reads back from the keyword over "new", ":" or "=" to the name before it; a ":"
            // (object member) or a class body around makes a method.
            qsizetype b = SkipWhiteBack(KeywordPos);
            if (b >= 3 && LowerAt(b - 3, u"new"))
                b -= 3;
            if (fc >= 0 && Stack[fc].item == ctxClass)
                item.ItemType = jitMethod;
            b = SkipWhiteBack(b);
            if (C(b - 1) == u':')
                item.ItemType = jitMethod;
            if (C(b - 1) == u'=' || C(b - 1) == u':')
                --b;
            b = SkipWhiteBack(b);
            n0Start = NameBack(b);
            n0 = T.mid(n0Start, b - n0Start);
        }
        TJsItem *fn = nullptr;
        // With no name either side the function is anonymous: NoKeywordCheck lets the name
        // "function" pass, and the pushed context is taken back when Add refuses it.
        if (n0.isEmpty() && n1.isEmpty()) {
            item.Name = QStringLiteral("function");
            item.ItemType = jitFunction;
            item.Start = int(KeywordPos) + 1;
            Push(ctxFunction);
            fn = Add(item, true, false, true);
            if (fn)
                fn->Text = QStringLiteral("function(") + paramText + u')';
            else
                Pop();
        } else if (!n1.isEmpty()) {
            item.Name = n1;
            item.Text = n1 + u'(' + paramText + u')';
            if (item.ItemType != jitMethod)
                item.ItemType = jitFunction;
            item.Start = int(n1Start) + 1;
            // The function context is pushed before Add, so the owner entry Add opens lies above
            // it and the body's "}" closes both.
            Push(ctxFunction);
            fn = Add(item, true);
        } else {
            item.Name = n0;
            if (item.ItemType != jitMethod)
                item.ItemType = VariableKind(n0, false);
            item.Start = int(n0Start) + 1;
            Push(ctxFunction);
            fn = Add(item, true);
            // A name before "=" may be dotted, e.g. "A.prototype.f = function": a member turns
            // into a method, anything else into a function.
            if (fn) {
                if (fn->ItemType == jitProperty)
                    fn->ItemType = jitMethod;
                else if (fn->ItemType != jitMethod)
                    fn->ItemType = jitFunction;
                fn->Text = n0 + u'(' + paramText + u')';
            } else {
                Pop();
            }
        }
        // Parameters go under the function, whose owner entry is now on top of the stack.
        if (fn) {
            AddParameters(fn, paramText);
            UpdateConstructor(fn);
        }
        // Skips to after the parameter list, so the body's "{" is the next token; for a method Pos
        // is left to its caller.
        if (!method)
            Pos = std::max(p, KeywordPos + 8);
    }

    // A constructor gives its class its parameter list.
    void UpdateConstructor(TJsItem *Fn)
    {
        // Only a method named constructor counts, and only the nearest class owner on the stack is
        // updated.
        if (Fn->Name != u"constructor" || Fn->ItemType != TJsItemType::jitMethod)
            return;
        for (int i = int(Stack.size()) - 1; i >= 0; --i) {
            TJsItem *c = Stack[i].jsParsedItem;
            if (Stack[i].item == ctxOwner && c && c != Fn && c->ItemType == TJsItemType::jitClass) {
                // "constructor" has 11 letters, so "constructor(a, b)" gives the class C the text
                // "C(a, b)"; a class that already has parameters is left as it is.
                if (c->Text.endsWith(QStringLiteral("()")) && !Fn->Text.endsWith(QStringLiteral("()")))
                    c->Text = c->Name + Fn->Text.mid(11).trimmed();
                return;
            }
        }
    }

    void ClassStep(qsizetype KeywordPos)
    {
        using enum TJsItemType;
        qsizetype p = SkipWhiteFrom(KeywordPos + 5);
        const qsizetype ns = p;
        while (p < N && (IsLetter(C(p)) || IsDigit(C(p)) || C(p) == u'$' || C(p) == u'-' || C(p) == u'_'))
            ++p;
        const QString name = T.mid(ns, p - ns);
        TJsItem item = Fresh();
        // "class extends Base" has no name of its own: it is treated as an anonymous class.
        if (!name.isEmpty() && name.toLower() != u"extends") {
            item.Name = name;
            item.Text = name + QStringLiteral("()");
            item.ItemType = jitClass;
            item.Start = int(ns) + 1;
            Push(ctxClass);
            Add(item, true);
        } else {
            // An anonymous class takes the name before "=" or ":".
            qsizetype b = SkipWhiteBack(KeywordPos);
            if (C(b - 1) == u'=' || C(b - 1) == u':')
                --b;
            b = SkipWhiteBack(b);
            const qsizetype n0s = NameBack(b);
            const QString n0 = T.mid(n0s, b - n0s);
            if (!n0.isEmpty()) {
                item.Name = n0;
                item.ItemType = VariableKind(n0, false);
                item.Start = int(n0s) + 1;
                Push(ctxClass);
                // The name may already stand as a variable (const C = class):
                // it becomes the class the body belongs to.
                if (TJsItem *c = Add(item, true, true)) {
                    c->ItemType = jitClass;
                    c->Text = n0 + QStringLiteral("()");
                } else {
                    Pop();
                }
            }
        }
        // Resumes after the class name, so "extends" and the body are read as code.
        Pos = std::max(p, KeywordPos + 5);
    }

    void ImportStep(qsizetype KeywordPos)
    {
        qsizetype p = SkipWhiteFrom(KeywordPos + 6);
        // "(": a dynamic import, handled as a call; ":", "." and the like:
        // a property or member named import (import.meta, {import: x}).
        if (QStringView(u"(:.,;=)]}?").contains(QChar(C(p)))) {
            Pos = KeywordPos + 6;
            return;
        }
        // Reads a quoted string from q into Out without its quotes and returns the index after it.
        auto quoted = [&](qsizetype q, QString &Out) -> qsizetype {
            const qsizetype s = q;
            SkipString(q);
            Out = T.mid(s + 1, std::max<qsizetype>(0, q - s - 2));
            return q;
        };
        QString module;
        if (C(p) == u'\'' || C(p) == u'"') {
            p = quoted(p, module);
        } else {
            qsizetype q = p;
            // Looks up to the next ";" for a whole word "from" followed by white space, or
            // preceded by "}". Example: import { a } from "./m.js" gives the module "./m.js".
            while (q < N && C(q) != u';' && !(LowerAt(q, u"from") && IsWhite(C(q + 4))
                                              && (q == 0 || IsWordDelim(C(q - 1)) || C(q - 1) == u'}')))
                ++q;
            if (q < N && C(q) != u';')
                q = SkipWhiteFrom(q + 4);
            if (C(q) == u'\'' || C(q) == u'"')
                p = quoted(q, module);
            else
                p = q;
        }
        // The module is kept as written: only require and import calls get a resolved path.
        if (!module.isEmpty()) {
            TJsItem item = Fresh();
            item.ItemType = TJsItemType::jitExternal;
            item.Name = module;
            item.Text = QStringLiteral("import");
            item.Start = int(KeywordPos) + 1;
            Add(item, false);
        }
        Pos = std::max(p, KeywordPos + 6);
    }

    void CallOrMethodStep()
    {
        // Only blanks, not line breaks, may stand between a name and its "(".
        const qsizetype e = [&] {
            qsizetype b = Pos;
            while (b > 0 && IsBlank(C(b - 1)))
                --b;
            return b;
        }();
        const qsizetype s = NameBack(e);
        // No name, or one starting or ending with ".", adds nothing: in "x).then(" the name read
        // back is ".then".
        if (s == e || C(s) == u'.' || C(e - 1) == u'.')
            return;
        const qsizetype keep = Pos;
        const int fc = InnermostFunctionOrClass();
        // Directly in a class body, a name before "(" defines a method; anywhere else it is a
        // call, e.g. "if(" gives "if", which Add refuses as a keyword.
        if (fc >= 0 && Stack[fc].item == ctxClass) {
            FunctionStep(-1, T.mid(s, e - s), s);
        } else {
            ExpressionStep(s);
        }
        // Pos goes back to the "(", which ScanCode pushes next, whatever the steps did.
        Pos = keep;
    }

    void RegexOrDivision()
    {
        // "/=" is an operator: only the "/" is passed, and the "=" then goes to the comparison
        // branch.
        if (C(Pos + 1) == u'=') {
            Pos += 1;
            return;
        }
        qsizetype b = Pos;
        while (b > 0 && IsBlank(C(b - 1)))
            --b;
        const char16_t pc = C(b - 1);
        // After the end of an operand ("_" and "$" end names as letters do,
        // "]" ends an index) a "/" divides.
        if (pc == u')' || pc == u']' || pc == u'+' || pc == u'-' || pc == u'_' || pc == u'$' || IsDigit(pc)
            || IsLetter(pc)) {
            qsizetype ws = b;
            while (ws > 0 && IsLetter(C(ws - 1)))
                --ws;
            const bool keyword = IsLetter(pc) && (ws == 0 || !(IsNameChar(C(ws - 1))))
                && IsJsRegexKeyword(QStringView(L).mid(ws, b - ws));
            if (!keyword) {
                Pos += 1;
                return;
            }
        }
        // A regular expression ends at the first "/" outside a character class; a line break ends
        // it too, and escapes skip a character.
        qsizetype p = Pos + 1;
        bool inClass = false;
        while (p < N) {
            const char16_t c = C(p);
            if (c == u'\n' || c == u'\r')
                break;
            if (c == u'\\') {
                p += 2;
                continue;
            }
            if (c == u'[')
                inClass = true;
            else if (c == u']')
                inClass = false;
            else if (c == u'/' && !inClass) {
                ++p; // a "//" right after it is a comment the scan skips
                break;
            }
            ++p;
        }
        Pos = std::min(p, N);
    }

    void JsxStep()
    {
        const qsizetype e = SkipWhiteBack(Pos);
        const qsizetype s = NameBack(e);
        const QStringView word = QStringView(L).mid(s, e - s);
        // "<" at the start of an expression (no name before it, or return, yield or await) may
        // open a JSX element; CheckJsxFullTagString takes and moves a 1-based position, hence the
        // conversions.
        if (word.isEmpty() || word == u"return" || word == u"yield" || word == u"await") {
            int p = int(Pos) + 1;
            if (TJsxParser::CheckJsxFullTagString(T, p)) {
                Pos = p - 1;
                return;
            }
        }
        // Otherwise the "<" is an operator and the scan steps over it.
        Pos += 1;
    }

    // The next token of the list from Pos; N when none.
    qsizetype NextToken(qsizetype p, QStringView &Token) const
    {
        // Only these characters and keyword starts are tokens; every other character is passed
        // over. Keywords match as prefixes ("variable" gives "var"), so ScanCode tests for a whole
        // word.
        for (; p < N; ++p) {
            switch (C(p)) {
            case u'{': case u'}': case u'(': case u')': case u'\'': case u'"': case u'/': case u'?': case u'%':
            case u';': case u'=': case u'`':
                Token = QStringView(L).mid(p, 1);
                return p;
            case u'<':
                // "</script>" is a token only in a page; anywhere else "<" stands alone.
                Token = Html && LowerAt(p, u"</script>") ? QStringView(u"</script>") : QStringView(u"<");
                return p;
            case u',':
                // A "," is a token only while a declaration list or object permits commas.
                if (Commas > 0) {
                    Token = u",";
                    return p;
                }
                break;
            case u'f':
                if (LowerAt(p, u"function")) {
                    Token = u"function";
                    return p;
                }
                break;
            case u'c':
                if (LowerAt(p, u"class")) {
                    Token = u"class";
                    return p;
                }
                if (LowerAt(p, u"const")) {
                    Token = u"const";
                    return p;
                }
                break;
            case u'i':
                if (LowerAt(p, u"import")) {
                    Token = u"import";
                    return p;
                }
                break;
            case u'v':
                if (LowerAt(p, u"var")) {
                    Token = u"var";
                    return p;
                }
                break;
            case u'l':
                if (LowerAt(p, u"let")) {
                    Token = u"let";
                    return p;
                }
                break;
            default:
                break;
            }
        }
        return N;
    }

    // Scans code until the end, or in a page until "</script>" (true).
    bool ScanCode()
    {
        qsizetype last = -1;
        const qsizetype blockStart = Pos; // a script block starts as the text does
        while (Pos < N) {
            // A step that left Pos where the last round started would loop for ever; one character
            // is skipped instead.
            if (Pos == last)
                ++Pos;
            last = Pos;
            QStringView tok;
            const qsizetype t = NextToken(Pos, tok);
            if (t >= N) {
                Pos = N;
                break;
            }
            Pos = t;
            last = t;
            const char16_t c = C(t), n = C(t + 1), p = C(t - 1);
            // Only whether the word is longer than 2 matters (a keyword
            // token is 3 or more): a long identifier is not read to its end.
            qsizetype we = t;
            while (we < N && we - t < 3 && (IsLetter(C(we)) || IsDigit(C(we)) || C(we) == u'_'))
                ++we;
            const qsizetype wlen = we - t;
            // The first token past the caret records the brace level the caret stands at.
            if (CaretResult < 0 && CaretPos >= 0 && CaretPos < t)
                CaretResult = Level;
            // A token is a whole word when a delimiter (or the start of the script block) is
            // before it and a delimiter (or the end) after it.
            const bool whole = (t == blockStart || IsWordDelim(p)) && (t + tok.size() >= N || IsWordDelim(C(t + tok.size())));
            if (c == u'<' && (n == u'?' || n == u'%')) {
                SkipServerBlock(Pos);
            } else if (tok == u"</script>") {
                // A script block ends: the stack, the depth counter and the comma permissions
                // start afresh, and control returns to ScanPage.
                Pos = t + 9;
                Stack.clear();
                Overflow = 0;
                Commas = 0;
                return true;
            } else if (c == u'/' && n == u'/') {
                SkipLine(Pos);
            } else if (c == u'/' && n == u'*') {
                SkipBlockComment(Pos);
            } else if (c == u'/') {
                RegexOrDivision();
            } else if (c == u'\'' || c == u'"') {
                SkipString(Pos);
            } else if (c == u'`') {
                SkipTemplate(Pos, 0);
            } else if (Overflow > 0 && (c == u')' || c == u'}')) {
                // Too deep: only the brackets are counted until it is over.
                --Overflow;
                if (c == u'}')
                    Level = std::max(0, Level - 1);
                Pos = t + 1;
            } else if (Overflow > 0 && c != u'(' && c != u'{' && c != u'<') {
                Pos = t + std::max<qsizetype>(1, tok.size());
            } else if (c == u'(') {
                // At the depth limit the name before "(" is not read, but the "(" is still counted
                // by Push.
                if (Overflow == 0)
                    CallOrMethodStep();
                Push(ctxParen);
                Pos = t + 1;
            } else if (c == u')') {
                CloseParen();
                Pos = t + 1;
            } else if (c == u'}') {
                CloseBrace();
                Pos = t + 1;
            } else if (c == u'{') {
                Push(ctxBlock);
                ++Level;
                Pos = t + 1;
            } else if (c == u';') {
                Semicolon();
                Pos = t + 1;
            } else if (tok == u"function" && whole) {
                FunctionStep(t);
            } else if (tok == u"class" && whole) {
                ClassStep(t);
            } else if (tok == u"import" && whole) {
                ImportStep(t);
            } else if (c == u'=') {
                // Comparison and arrow operators ("<=", "==", "!=", "=>") are no assignment: the
                // "=" run is skipped.
                if (p == u'<' || p == u'=' || p == u'>' || n == u'<' || n == u'=' || n == u'>' || p == u'!') {
                    Pos = t + 1;
                    while (Pos < N && C(Pos) == u'=')
                        ++Pos;
                } else {
                    AssignmentStep(t);
                    Pos = std::max(Pos, t + 1);
                }
            } else if (c == u',') {
                const int in = Innermost();
                // A comma in a declaration list or an object literal starts the next name;
                // elsewhere it is passed.
                if (in >= 0 && (Stack[in].item == ctxDeclList || Stack[in].item == ctxObject))
                    DeclarationStep(true, false, t + 1);
                Pos = std::max(Pos, t + 1);
            } else if (c == u'<') {
                JsxStep();
            } else if ((tok == u"var" || tok == u"let" || tok == u"const") && whole) {
                DeclarationStep(false, tok == u"const", t + tok.size());
                Pos = std::max(Pos, t + tok.size());
            } else if (wlen > 2 && !whole) {
                Pos = t + 1;
            } else {
                // Any other token is passed whole, or by one character for a sign such as "?" or
                // "%".
                Pos = t + std::max<qsizetype>(1, wlen);
            }
        }
        return false;
    }

    void ScanPage()
    {
        // The next occurrence of each opener, sought again only once passed.
        const char16_t *openers[] = {u"<script", u"<!--", u"<?", u"<%"};
        // Each opener's next index is sought again only once Pos has passed it, so each search
        // goes over the text about once.
        qsizetype next[] = {-1, -1, -1, -1};
        while (Pos < N) {
            qsizetype best = N;
            for (int k = 0; k < 4; ++k) {
                if (next[k] < Pos) {
                    const qsizetype i = Find(QStringView(openers[k]), Pos);
                    next[k] = i < 0 ? N : i;
                }
                best = std::min(best, next[k]);
            }
            if (best >= N)
                return;
            Pos = best;
            // Server blocks are skipped whole; comments "<!--" to their "-->", so a script tag
            // inside one is not read.
            if (C(Pos + 1) == u'?' || C(Pos + 1) == u'%') {
                SkipServerBlock(Pos);
                continue;
            }
            if (C(Pos + 1) == u'!') {
                const qsizetype e = Find(u"-->", Pos + 4);
                Pos = e < 0 ? N : e + 3;
                continue;
            }
            // "<script" must end its name here ("<scripts" is another tag).
            const char16_t after = C(Pos + 7);
            // "<script" must end its tag name: "<scripts" is another tag and only the "<" is
            // passed.
            if (!(IsWhite(after) || after == u'>' || after == u'/')) {
                Pos += 1;
                continue;
            }
            TTagData tag;
            tag.TagStart = int(Pos) + 1;
            tag.SearchParam = QStringLiteral("type");
            QStringList params;
            tag.Params = &params;
            // A tag that cannot be parsed is passed by one character.
            if (!ParseTagParams(T, tag) || tag.TagEnd <= tag.TagStart) {
                Pos += 1;
                continue;
            }
            const qsizetype tagStart = Pos;
            // TagEnd is the 1-based position of ">", which is the 0-based index after it.
            Pos = tag.TagEnd; // 1-based ">" -> the 0-based index after it
            // A block of another type is passed over; its content is only searched for openers.
            if (!IsScriptType(tag.SearchValue))
                continue;
            TTagData src;
            src.TagStart = int(tagStart) + 1;
            src.SearchParam = QStringLiteral("src");
            ParseTagParams(T, src);
            // A non-empty src attribute gives a module item at the attribute value's position.
            if (src.SearchValueStart > 0 && !src.SearchValue.trimmed().isEmpty()) {
                TJsItem item = Fresh();
                item.ItemType = TJsItemType::jitExternal;
                item.Name = src.SearchValue.trimmed();
                item.Start = src.SearchValueStart;
                Add(item, false);
            }
            // Reads the block's code up to its "</script>", then looks for the next opener.
            ScanCode();
        }
    }
};

} // namespace

namespace {

// Sums the lengths of Name, Text and ObjClass over the whole tree, walked with a list of vectors
// still to visit rather than by recursion.
qint64 ItemChars(const TPArrJsItems &Items)
{
    qint64 n = 0;
    std::vector<const TPArrJsItems *> todo{&Items};
    while (!todo.empty()) {
        const TPArrJsItems *list = todo.back();
        todo.pop_back();
        for (const auto &i : *list) {
            n += i->Name.size() + i->Text.size() + i->ObjClass.size();
            todo.push_back(&i->Childs);
        }
    }
    return n;
}

} // namespace

// The same parse with the work statistics discarded.
void ParseJavaScriptItems(const QString &Text, bool IsHtml, int &CaretLevel, bool InferTypes,
                          const QString &FilePath, bool KeepRefs, TPArrJsItems &Items)
{
    TJsParseWork work;
    ParseJavaScriptItems(Text, IsHtml, CaretLevel, InferTypes, FilePath, KeepRefs, Items, work);
}

void ParseJavaScriptItems(const QString &Text, bool IsHtml, int &CaretLevel, bool InferTypes,
                          const QString &FilePath, bool KeepRefs, TPArrJsItems &Items, TJsParseWork &Work)
{
    // Items is emptied first, so it ends up holding this parse only.
    FreeJsItems(Items);
    Parser p(Text, IsHtml, InferTypes, FilePath, Items);
    // CaretLevel comes in as the 1-based caret position (0 or less: none) and goes out as the
    // brace level at the first token after it, or the level at the end when no token follows.
    p.CaretPos = CaretLevel > 0 ? CaretLevel - 1 : -1;
    if (IsHtml)
        p.ScanPage();
    else
        p.ScanCode();
    // The stack points into Items, so it is emptied before the purges remove items.
    p.Stack.clear();
    CaretLevel = p.CaretResult >= 0 ? p.CaretResult : p.Level;
    PurgeRemovedJsItems(Items);
    // Reference items stay only when KeepRefs asks for them.
    if (!KeepRefs)
        PurgeJsReferenceItems(Items);
    Work.Looks = p.Looks;
    Work.PeakContexts = p.PeakContexts;
    // Bytes of the parenthesis table; 0 when no parameter list was read far enough to allocate it.
    Work.MemoBytes = qint64(p.ParenMatch.size() * sizeof(int32_t));
    Work.ItemChars = ItemChars(Items);
}
