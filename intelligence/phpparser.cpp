/*
 * Parses PHP source into a flat list of TPhpItem records in one forward pass, TPhpPass. From the
 * first "<?", the pass looks for the next stop string with one of eight scanners chosen by its
 * state flags. It hands each stop to a handler that moves the 1-based cursor P and adds records.
 * Members of an open class wait in side lists and are appended when the class closes, while a
 * stack of open braces ties each "}" to the function whose length it ends. Options add parameter
 * records, a type search for one variable near the caret, and assignment chains resolved after the
 * scan.
 */
#include "phpparser.h"

#include "langutil_funccall.h"
#include "langutil_scan.h"

#include <QStringList>

#include <array>
#include <memory>

namespace {

const TCharSet WordChars = CharSets::LettersDigits + TCharSet("_");
const TCharSet VarChars = WordChars + TCharSet("$");
const TCharSet NameChars = WordChars + TCharSet("\\");
// TypeChars reads union and intersection types such as "A|B" and "A&B" as one word.
const TCharSet TypeChars = NameChars + TCharSet("&|");
const TCharSet ParamTypeChars = TypeChars + TCharSet("?");
const TCharSet SpaceTab = TCharSet(" \t");
const TCharSet Blanks = CharSets::Blanks;
// Checked on the lowered text right after a keyword: a following letter, digit or "_" means a
// longer word such as "included", not the keyword.
const TCharSet LowerWord = TCharSet::Range('a', 'z') + CharSets::Digits + TCharSet("_");

// 1-based character access. An out-of-range position gives a null QChar, so a look-ahead past
// either end never matches a real character.
inline QChar Ch(const QString &T, int i) { return i >= 1 && i <= T.size() ? T[i - 1] : QChar(); }

// Returns the first position at or after i whose character is not in S. At the end of the text
// this is size + 1.
int Skip(const QString &T, int i, const TCharSet &S)
{
    while (i >= 1 && i <= T.size() && S.Has(T[i - 1]))
        ++i;
    return i;
}

// Returns the last position at or before i whose character is not in S, or 0. That position is
// also the 0-based index of the run's first character, so callers pass it straight to mid.
int SkipBack(const QString &T, int i, const TCharSet &S)
{
    i = std::min(i, int(T.size()));
    while (i >= 1 && S.Has(T[i - 1]))
        --i;
    return i;
}

// Reads the run of S characters starting at i, leaves i just after it and returns it. An empty run
// leaves i unchanged, apart from clamping it to 1.
QString ReadRun(const QString &T, int &i, const TCharSet &S)
{
    const int s = std::max(i, 1);
    i = Skip(T, s, S);
    return T.mid(s - 1, i - s);
}

// A-Z lowered only: keywords are ASCII and positions stay aligned.
QString AsciiLower(const QString &S)
{
    QString r = S;
    for (QChar &c : r)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return r;
}

// The eight stop lists, built once (read only afterwards).
enum { fResolving = 1, fVariables = 2, fInClass = 4 };

// Flags is a bitmask from 0 to 7 and indexes the list directly. "$" and "fn" are stops only with
// fVariables, "var" and the visibility words only with fInClass, and "new" only with fResolving.
// The two fResolving lists without fInClass have no braces, so brace handling is off in those
// states.
const QStringList &StopStrings(int Flags)
{
    static const std::array<QStringList, 8> lists = [] {
        std::array<QStringList, 8> l;
        auto S = [](const char *Words) { return QString::fromLatin1(Words).split(u' '); };
        l[fVariables | fInClass] = S("$ { } // /* # \" ' ?> function include require const <<< class interface enum "
                                     "var public private protected define namespace use trait fn case");
        l[fVariables] = S("$ { } // /* # \" ' ?> function class interface enum include require const <<< define "
                          "namespace use trait fn case");
        l[fInClass] = S("{ } // /* # \" ' ?> function include require class interface enum var public private "
                        "protected const <<< define namespace use trait case");
        l[0] = S("{ } // /* # \" ' ?> function class interface enum include require const <<< define namespace use "
                 "trait case");
        l[fResolving | fInClass] = S("{ } // /* # \" ' ?> function include require class interface enum <<< var "
                                     "public private protected new const define namespace use trait case");
        l[fResolving] = S("// /* # \" ' ?> function class interface enum <<< include require new const define "
                          "namespace use trait case");
        l[fResolving | fVariables | fInClass] =
            S("$ { } // /* # \" ' ?> function include require class interface enum <<< var public private protected "
              "new const define namespace use trait fn case");
        l[fResolving | fVariables] = S("$ // /* # \" ' ?> function class interface enum <<< include require new const "
                                       "define namespace use trait fn case");
        return l;
    }();
    return lists[size_t(Flags)];
}

const TAnyStringScanner &StopScanner(int Flags)
{
    // One scanner per stop list, built on first use. The matchIndex a scanner returns indexes the
    // StopStrings list of the same flags.
    static const std::array<std::unique_ptr<TAnyStringScanner>, 8> scanners = [] {
        std::array<std::unique_ptr<TAnyStringScanner>, 8> s;
        for (int f = 0; f < 8; ++f)
            s[size_t(f)] = std::make_unique<TAnyStringScanner>(StopStrings(f));
        return s;
    }();
    return *scanners[size_t(Flags)];
}

// One parse of one text. P is a 1-based cursor into T, and L is the lowered copy used for keyword
// tests at the same positions. FMode starts as Opt.Mode and decides what Params records: 0
// nothing, 1 every parameter into Result, 2 the parameters of the function around the caret, 3
// only promoted constructor parameters. Mode 2 falls to 0 once the scan passes the caret.
class TPhpPass
{
public:
    TPhpPass(const QString &Text, const TPhpParseOptions &O, QString &FoundType)
        : T(Text), L(AsciiLower(Text)), Len(int(Text.size())), Opt(O), Found(FoundType), FMode(O.Mode)
    {
    }
    void Run(TPhpItems &Items);

private:
    const QString &T;
    const QString L;
    const int Len;
    const TPhpParseOptions &Opt;
    QString &Found;
    int FMode;
    int P = 1;

    // Result is the output. ClassProps, Methods and MethodVars hold the open class's properties,
    // methods and method locals until CloseOpenClass appends them. CaretParams holds mode 2
    // parameters until their function closes.
    TPhpItems Result, ClassProps, Methods, MethodVars, CaretParams;
    int Depth = 0;
    // One entry per open brace: -1 for a plain block, or the FunctionList index of the function
    // whose body it opens. Reserved is true while a function has pushed its entry and is waiting
    // for its "{".
    QList<int> BraceStack;
    bool Reserved = false;
    bool InClass = false;
    // Index in Result of the open class record. Later appends to Result while the class is open do
    // not move it.
    int ClassIdx = -1;
    QString ClassName, Namespace;
    bool InFunction = false;
    int FuncDepth = 0;
    bool InArrow = false;
    int ArrowDepth = 0;
    // Modifiers and doc block values seen before a declaration. They apply to the next variable or
    // function and are forgotten at most other stops.
    bool PendingProp = false, PendingStatic = false;
    TPhpItemScope PendingVis = pscUnknown;
    QString DocDesc, DocReturn, DocVar;

    // Once a type is found, the pass stops using the resolving stop lists.
    bool Resolving() const { return Opt.ResolveMode && Found.isEmpty(); }
    QString QualifiedClass() const
    {
        // Example: Namespace "App" and ClassName "User" give "App\User". Without a namespace, the
        // bare class name is returned.
        return !Namespace.isEmpty() && !ClassName.isEmpty() ? Namespace + u'\\' + ClassName : ClassName;
    }
    void ForgetModifiers()
    {
        PendingProp = PendingStatic = false;
        PendingVis = pscUnknown;
    }
    void ResetDoc()
    {
        DocDesc.clear();
        DocReturn.clear();
        DocVar.clear();
    }
    // The character before P is a space, tab, CR or LF.
    bool Boundary() const { return Blanks.Has(Ch(T, P - 1)); }
    // A whole word at P, not a member or variable name.
    bool WholeWord(int Length) const
    {
        // Rejected when joined to a name ("renew", "$new", "\new") or used as a member after "->"
        // or "::", with blanks allowed in between. two is the pair of characters ending at the
        // last non-blank before P: with k = 5 it is mid(3, 2), that is positions 4 and 5.
        const QChar b = Ch(T, P - 1);
        if (WordChars.Has(b) || b == u'$' || b == u'\\')
            return false;
        const int k = SkipBack(T, P - 1, Blanks);
        const QString two = T.mid(std::max(k - 2, 0), std::min(k, 2));
        if (two == QLatin1String("->") || two == QLatin1String("::"))
            return false;
        return !WordChars.Has(Ch(T, P + Length));
    }
    // The lowercase letters just before At, skipping spaces and tabs but not line breaks. At the
    // "$" of "static $x" it gives "static"; a digit ends the word.
    QString WordBefore(int At) const
    {
        int e = SkipBack(L, At - 1, SpaceTab);
        int s = SkipBack(L, e, TCharSet::Range('a', 'z'));
        return L.mid(s, e - s);
    }
    // Functions of an open class go to Methods, so they land after the class record and its
    // properties.
    TPhpItems &FunctionList() { return InClass ? Methods : Result; }

    void OpenBrace();
    void CloseBrace();
    void LineComment();
    void BlockComment();
    void Heredoc();
    void QuotedString();
    void Variable();
    void AddVariable(TPhpItem &Item, TPhpItems &List, int After);
    QString Params(const QString &FunctionName, bool SkipVariables);
    void IncludeOrRequire();
    void Define();
    void ArrowFunction();
    void Function();
    void ClassLike(int KeywordLength, TPhpItemScope Kind);
    void ConstantOrCase(bool IsCase);
    void Modifier(const QString &Keyword);
    void New();
    void NamespaceStatement();
    void Use();
    void DocComment(const QString &Comment);
    QString Operand(int &Q);
    QString ResolveChain(const QString &Name, bool Property, int Depth);
    void CloseOpenClass(int EndPos);
    // The word before the keyword at KeywordStart (attributes passed over) is "new".
    bool AfterNew(int KeywordStart) const;
};

void TPhpPass::Run(TPhpItems &Items)
{
    // Items is cleared first, so an empty text or one without "<?" gives an empty list.
    Items.clear();
    if (Len == 0)
        return;
    const qsizetype open = L.indexOf(QLatin1String("<?"));
    if (open < 0)
        return;
    // First position after the "<?" opener.
    P = int(open) + 3;
    int previous = -1;
    // The loop also ends when a step leaves P where it was, so a handler that does not move P ends
    // the pass rather than repeating.
    while (P <= Len && P != previous) {
        previous = P;
        int flags = 0;
        if (Resolving())
            flags |= fResolving;
        // A pending property modifier turns on the "$" stop even when variables are not collected,
        // so "public $x" still gives a property.
        if (Opt.CollectVariables || PendingProp)
            flags |= fVariables;
        // In mode 2, unless resolving, the class stop list is used outside classes as well, so the
        // visibility words are stops there too.
        const bool classLike = InClass || (FMode == 2 && !(flags & fResolving));
        if (classLike)
            flags |= fInClass;
        int matchLength = 0, matchIndex = -1;
        // Find gives a 1-based position and the stop's index in the list. An index below zero
        // means no stop is left, which ends the pass.
        const int at = StopScanner(flags).Find(L, P, matchLength, matchIndex);
        if (matchIndex < 0)
            break;
        P = at;
        const QString &stop = StopStrings(flags).at(matchIndex);
        const QChar c0 = L[P - 1];
        // Stops that start with a quote, "?", a brace, "c", "i" or "r" drop pending modifiers:
        // strings, "?>", class, const, case, include, interface and require. Comments, attributes
        // and "function" keep them, so a "public static" still reaches Function.
        if (c0 == u'"' || c0 == u'\'' || c0 == u'?' || c0 == u'c' || c0 == u'i' || c0 == u'r' || c0 == u'{'
            || c0 == u'}')
            ForgetModifiers();
        if (stop == QLatin1String("{"))
            OpenBrace();
        else if (stop == QLatin1String("}"))
            CloseBrace();
        else if (stop == QLatin1String("#") || stop == QLatin1String("//"))
            LineComment();
        else if (stop == QLatin1String("/*"))
            BlockComment();
        else if (stop == QLatin1String("<<<"))
            Heredoc();
        else if (stop == QLatin1String("\"") || stop == QLatin1String("'"))
            QuotedString();
        else if (stop == QLatin1String("$"))
            Variable();
        else if (stop == QLatin1String("include") || stop == QLatin1String("require"))
            IncludeOrRequire();
        else if (stop == QLatin1String("define"))
            Define();
        else if (stop == QLatin1String("fn"))
            ArrowFunction();
        else if (stop == QLatin1String("function"))
            Function();
        else if (stop == QLatin1String("class"))
            ClassLike(5, pscUnknown);
        else if (stop == QLatin1String("trait"))
            ClassLike(5, pscTrait);
        else if (stop == QLatin1String("interface"))
            ClassLike(9, pscInterface);
        else if (stop == QLatin1String("enum"))
            ClassLike(4, pscUnknown);
        else if (stop == QLatin1String("const"))
            ConstantOrCase(false);
        else if (stop == QLatin1String("case"))
            ConstantOrCase(true);
        else if (stop == QLatin1String("var") || stop == QLatin1String("public") || stop == QLatin1String("private")
                 || stop == QLatin1String("protected"))
            Modifier(stop);
        else if (stop == QLatin1String("new"))
            New();
        else if (stop == QLatin1String("namespace"))
            NamespaceStatement();
        else if (stop == QLatin1String("use"))
            Use();
        else if (stop == QLatin1String("?>")) {
            // The text between "?>" and the next "<?" is not PHP. The doc block is dropped, and
            // the scan goes on past the next opener or ends.
            ResetDoc();
            const qsizetype e = L.indexOf(QLatin1String("<?"), P + 1);
            P = e < 0 ? Len + 1 : int(e) + 4;
        }
    }
    // A class still open at the end (a truncated or unfinished file) keeps
    // its members.
    if (InClass)
        CloseOpenClass(-1);
    // Chains are resolved only now, when every record, flushed class members included, is in
    // Result. Only the rewritten Contents of the records matter here; the returned string is not
    // used.
    if (Opt.TrackAssignments)
        ResolveChain(Opt.VarName, false, 0);
    Items = std::move(Result);
}

// Members go after everything already in Result, in the order properties, methods, method locals.
// An EndPos of -1 (class end unknown) leaves the class Length at 0 and skips the "$this" lookup.
void TPhpPass::CloseOpenClass(int EndPos)
{
    Result += ClassProps;
    Result += Methods;
    Result += MethodVars;
    ClassProps.clear();
    Methods.clear();
    MethodVars.clear();
    if (ClassIdx >= 0 && ClassIdx < Result.size() && EndPos > 0) {
        TPhpItem &cls = Result[ClassIdx];
        // EndPos is the position after the closing "}", so a class starting at 10 whose "}" is at
        // 50 gets Length 41.
        cls.Length = EndPos - cls.Start;
        // Resolving "$this": the class whose span holds the caret gives the answer, as the bare
        // ClassName without namespace.
        if (Opt.ResolveMode && Found.isEmpty() && Opt.VarName.compare(QLatin1String("this"), Qt::CaseInsensitive) == 0
            && cls.Start <= Opt.CaretPos && Opt.CaretPos <= EndPos)
            Found = ClassName;
    }
}

void TPhpPass::OpenBrace()
{
    ++P;
    ++Depth;
    // Mode 2 ends at the first brace at or past the caret when no parameters are waiting, so later
    // functions add nothing.
    if (FMode == 2 && P >= Opt.CaretPos && CaretParams.isEmpty())
        FMode = 0;
    // A function body's "{" reuses the entry that Function pushed; any other brace pushes -1.
    if (!Reserved)
        BraceStack.append(-1);
    Reserved = false;
}

void TPhpPass::CloseBrace()
{
    ++P;
    // A "}" at depth 0 leaves the depth at 0.
    Depth = std::max(0, Depth - 1);
    // Reserved still set here means the last function header never got a "{", as with an abstract
    // or interface method. Its entry is dropped before this brace's own entry is popped.
    if (Reserved && !BraceStack.isEmpty()) // a function without a body
        BraceStack.removeLast();
    Reserved = false;
    if (!BraceStack.isEmpty()) {
        const int idx = BraceStack.takeLast();
        TPhpItems &list = FunctionList();
        // A function's Length runs from its keyword to just after this "}". A -1 entry changes
        // nothing.
        if (idx >= 0 && idx < list.size())
            list[idx].Length = P - list[idx].Start;
    }
    // Mode 2: a body that closes before the caret drops its parameters, and the first one closing
    // at or after the caret commits them to Result and ends mode 2. With the caret at 120, a body
    // closing at 80 is dropped and one closing at 150 is kept.
    if (FMode == 2) {
        if (P < Opt.CaretPos) {
            CaretParams.clear();
        } else {
            Result += CaretParams;
            CaretParams.clear();
            FMode = 0;
        }
    }
    // A function ends when the depth is back to where its keyword stood. An arrow function ends
    // when the depth falls below its own.
    if (InFunction && Depth <= FuncDepth)
        InFunction = false;
    if (InArrow && Depth < ArrowDepth)
        InArrow = false;
    // Back at depth 0 nothing is open. The class's members are flushed with its end position, and
    // all class and function state is reset.
    if (Depth == 0) {
        if (InClass)
            CloseOpenClass(P);
        InClass = false;
        InFunction = false;
        InArrow = false;
        ClassIdx = -1;
        ClassName.clear();
    }
    ResetDoc();
}

void TPhpPass::LineComment()
{
    // "#[" starts an attribute, not a comment. The scan goes to the "]" that brings the bracket
    // count back to zero, stepping over quoted strings inside; with no such "]" it runs to the
    // end.
    if (L[P - 1] == u'#' && Ch(L, P + 1) == u'[') {
        // An attribute: to its matching "]", past strings.
        int depth = 0;
        while (P <= Len) {
            const QChar c = T[P - 1];
            if (c == u'"' || c == u'\'') {
                SkipQuotedString(T, P, c);
                continue;
            }
            if (c == u'[')
                ++depth;
            else if (c == u']' && --depth == 0) {
                ++P;
                return;
            }
            ++P;
        }
        return;
    }
    // To the line end, or before "?>" on the line.
    while (P <= Len && T[P - 1] != u'\r' && T[P - 1] != u'\n' && !(T[P - 1] == u'?' && Ch(T, P + 1) == u'>'))
        ++P;
    // Stopping before "?>" lets the main loop see it. The line breaks after a comment are stepped
    // over.
    P = Skip(T, P, TCharSet("\r\n"));
}

void TPhpPass::BlockComment()
{
    const int start = P;
    const qsizetype e = T.indexOf(QLatin1String("*/"), P + 1);
    P = e < 0 ? Len + 1 : int(e) + 3;
    if (Ch(T, start + 2) == u'*')
        DocComment(T.mid(start - 1, P - start));
}

void TPhpPass::Heredoc()
{
    P += 3;
    int q = Skip(T, P, SpaceTab);
    QString label = ReadRun(T, q, WordChars + TCharSet("\"'"));
    // A quoted label ("EOT" or 'EOT') loses its quotes. A label with a stray quote left is not a
    // heredoc, and only the "<<<" is skipped.
    if (label.size() >= 2 && (label.front() == u'"' || label.front() == u'\'') && label.back() == label.front())
        label = label.mid(1, label.size() - 2);
    if (label.isEmpty() || label.contains(u'"') || label.contains(u'\''))
        return; // no heredoc
    const int e = FindHeredocEnd(T, label, q);
    // A zero from FindHeredocEnd means no end label was found, and the rest of the text is
    // skipped.
    P = e == 0 ? Len + 1 : e + int(label.size());
}

void TPhpPass::QuotedString()
{
    // Looks for the next matching quote. It closes the string only when an even number of
    // backslashes precedes it, so a quote after one backslash is passed over and a quote after two
    // ends the string.
    const QChar quote = L[P - 1];
    int q = P + 1;
    while (true) {
        // q is 1-based, so q - 1 is the 0-based start of the search, which begins after the
        // opening quote.
        const qsizetype e = L.indexOf(quote, q - 1);
        if (e < 0) {
            P = Len + 1;
            return;
        }
        int slashes = 0;
        for (qsizetype b = e - 1; b >= 0 && L[b] == u'\\'; --b)
            ++slashes;
        if (slashes % 2 == 0) {
            // e is 0-based, so e + 2 is the position after the closing quote. An unclosed string
            // runs to the end.
            P = int(e) + 2;
            return;
        }
        q = int(e) + 2;
    }
}

QString TPhpPass::Operand(int &Q)
{
    return ReadRun(T, Q, VarChars);
}

void TPhpPass::Variable()
{
    // before is the word in front of the "$", checked below for "static".
    const QString before = WordBefore(P);
    TPhpItem it;
    it.Start = P;
    int q = P;
    it.Name = ReadRun(T, q, VarChars);
    const int after = q;
    // "$this->name" and "$this?->name" are member accesses, not variables. No record is made, and
    // the modifiers and doc block are dropped.
    if (it.Name == QLatin1String("$this")) {
        int r = after;
        if (Ch(T, r) == u'?')
            ++r;
        if (Ch(T, r) == u'-' && Ch(T, r + 1) == u'>' && WordChars.Has(Ch(T, r + 2))) {
            P = after;
            ForgetModifiers();
            ResetDoc();
            return;
        }
    }
    // A pending modifier makes this a property. The doc block's @var type becomes its type.
    it.ItemType = PendingProp ? pitProperty : pitVariable;
    it.Length = int(it.Name.size());
    it.ClassName = QualifiedClass();
    it.isStatic = PendingStatic;
    it.ItemScope = PendingVis;
    it.Returns = DocVar;
    // Only a plain "=" starts a chain: the run of "=" and ">" after the name must be exactly one
    // "=", so "==", "=>" and ">=" are skipped.
    if (Opt.TrackAssignments) {
        int r = Skip(T, after, Blanks);
        const int opStart = r;
        r = Skip(T, r, TCharSet("=>"));
        if (r - opStart == 1 && T[opStart - 1] == u'=') {
            r = Skip(T, r, Blanks);
            // The chain is the first operand, then any "->" or "?->" steps, each followed by "()"
            // when called, and at most one "::" step. "$r = $db->query($sql)->fetch();" gives
            // "$db->query()->fetch()", and "?->" is stored as "->".
            QString chain = Operand(r);
            // Steps over a call's argument list with Params. Params moves P, so P is saved and
            // restored, and x ends after the ")".
            auto call = [&](int &x) {
                int y = Skip(T, x, Blanks);
                if (Ch(T, y) == u'(') {
                    const int save = P;
                    P = y;
                    Params(QString(), true);
                    x = P + 1;
                    P = save;
                    chain += QLatin1String("()");
                }
            };
            if (!chain.isEmpty()) {
                call(r);
                while (true) {
                    int y = Skip(T, r, Blanks);
                    if (Ch(T, y) == u'?')
                        ++y;
                    if (Ch(T, y) == u'-' && Ch(T, y + 1) == u'>') {
                        y += 2;
                        const QString m = Operand(y);
                        if (m.isEmpty())
                            break;
                        chain += QLatin1String("->") + m;
                        r = y;
                        call(r);
                    } else if (Ch(T, y) == u':' && Ch(T, y + 1) == u':') {
                        y += 2;
                        const QString m = ReadRun(T, y, WordChars);
                        if (m.isEmpty())
                            break;
                        chain += QLatin1String("::") + m;
                        r = y;
                        call(r);
                        break;
                    } else {
                        break;
                    }
                }
            }
            // "$x = new Foo" gives no chain; New handles that form.
            if (chain.compare(QLatin1String("new"), Qt::CaseInsensitive) == 0)
                chain.clear();
            it.Contents = chain;
        }
    }
    P = after;
    // A lone "$" makes no record.
    if (it.Name != QLatin1String("$")) {
        // A "static $x" directly in a class body is a public static property, and it marks the
        // class static.
        if (InClass && !InFunction && !PendingProp && before == QLatin1String("static")) {
            it.ItemType = pitProperty;
            it.ItemScope = pscPublic;
            it.isStatic = true;
            if (ClassIdx >= 0 && ClassIdx < Result.size())
                Result[ClassIdx].isStatic = true;
            PendingProp = true;
            AddVariable(it, ClassProps, after);
        } else if (InClass && PendingProp) {
            AddVariable(it, ClassProps, after);
        } else if (InClass) {
            // Other variables in a class are method locals, kept only with IncludeLocals. The same
            // holds for variables of a function or arrow function outside a class. Top-level
            // variables are always kept.
            if (Opt.IncludeLocals)
                AddVariable(it, MethodVars, after);
        } else if (InFunction || InArrow) {
            if (Opt.IncludeLocals)
                AddVariable(it, Result, after);
        } else {
            AddVariable(it, Result, after);
        }
    }
    // Modifiers and the doc block belong to this one variable only.
    ForgetModifiers();
    ResetDoc();
}

void TPhpPass::AddVariable(TPhpItem &Item, TPhpItems &List, int After)
{
    // Grouping keeps one record per name. Every occurrence, the first included, is appended to
    // that record's Occurrs.
    if (Opt.GroupOccurrences) {
        for (TPhpItem &r : List)
            if (r.Name == Item.Name) {
                r.Occurrs.append(Item);
                return;
            }
        List.append(Item);
        List.last().Occurrs.append(Item);
        return;
    }
    // Resolve mode: a plain copy such as "$a = $b;" or "$a = &$b;" stores "$b" in ClassName. This
    // happens only when ";" follows right after the source variable.
    if (Opt.ResolveMode && Found.isEmpty() && Item.ClassName.isEmpty()) {
        int q = Skip(T, After, Blanks);
        if (Ch(T, q) == u'=') {
            q = Skip(T, q + 1, Blanks);
            if (Ch(T, q) == u'$' || Ch(T, q) == u'&') {
                QString v = ReadRun(T, q, VarChars + TCharSet("&"));
                v.remove(u'&');
                q = Skip(T, q, Blanks);
                if (Ch(T, q) == u';')
                    Item.ClassName = v;
            }
        }
    }
    List.append(Item);
}

QString TPhpPass::Params(const QString &FunctionName, bool SkipVariables)
{
    // Expects P before "(", with at most spaces and tabs in between; without a "(" it returns an
    // empty string. On return P is at the matching ")", at a nested "function" keyword, or past
    // the end. The text is the list from the saved start to ")", trimmed.
    const int remembered = P;
    P = Skip(T, P, SpaceTab);
    if (Ch(T, P) != u'(')
        return QString();
    ++P;
    int nest = 0;
    QString text;
    while (P <= Len) {
        const QChar c = L[P - 1];
        if (c == u'"' || c == u'\'') {
            QuotedString();
            continue;
        }
        // Parameters are read only when FMode is not 0. With SkipVariables, the "$" is just
        // stepped over.
        if (c == u'$' && FMode != 0) {
            if (SkipVariables) {
                ++P;
                continue;
            }
            TPhpItem it;
            it.ItemType = pitVariable;
            int k = P - 1;
            QString type;
            int declStart = P;
            // Walks back over the blank-separated words before the "$". Visibility words set the
            // scope, "readonly" is passed over, and the nearest other word is the type. "private
            // readonly ?Foo $x" gives scope private and type "?Foo". A non-blank right before the
            // "$" stops the walk, so "Foo &$x" has no type.
            while (true) {
                const int b = SkipBack(T, k, TCharSet(" \r\n\t"));
                if (b == k)
                    break; // no blank
                const int w = SkipBack(T, b, ParamTypeChars);
                if (w == b)
                    break; // no word
                const QString word = T.mid(w, b - w);
                if (word == QLatin1String("private"))
                    it.ItemScope = pscPrivate;
                else if (word == QLatin1String("public"))
                    it.ItemScope = pscPublic;
                else if (word == QLatin1String("protected"))
                    it.ItemScope = pscProtected;
                else if (word != QLatin1String("readonly") && type.isEmpty())
                    type = word;
                // declStart ends at the first word of the declaration. The caret must lie after it
                // for the type to count.
                declStart = w + 1;
                k = w;
            }
            // From "Foo & $x" the nearest word is "&", which is not kept as a type.
            if (type.startsWith(u'&'))
                type.clear();
            it.Start = P;
            it.Name = ReadRun(T, P, VarChars);
            it.Length = int(it.Name.size());
            it.ClassName = QualifiedClass();
            it.Returns = type;
            // Resolve target: the first typed parameter named $VarName that is declared before the
            // caret sets Found.
            if (!Opt.VarName.isEmpty() && it.Name == u'$' + Opt.VarName && !type.isEmpty()
                && declStart < Opt.CaretPos && Found.isEmpty())
                Found = type;
            // Mode 1 records every parameter, and mode 2 holds them until the function closes. In
            // modes 2 and 3, a constructor parameter with a visibility word is also recorded as a
            // promoted property.
            if (it.Name != QLatin1String("$")) {
                if (FMode == 1)
                    Result.append(it);
                if (FMode == 2)
                    CaretParams.append(it);
                if ((FMode == 2 || FMode == 3) && FunctionName == QLatin1String("__construct")
                    && it.ItemScope >= pscPrivate && it.ItemScope <= pscProtected) {
                    TPhpItem prop = it;
                    prop.ItemType = pitProperty;
                    ClassProps.append(prop);
                }
            }
            continue;
        }
        // Parentheses inside default values are counted, so only the matching ")" ends the list. A
        // "function" keyword inside stops the scan there.
        if (c == u'(') {
            ++nest;
        } else if (c == u')') {
            if (nest > 0) {
                --nest;
            } else {
                text = T.mid(remembered - 1, P - remembered + 1).trimmed();
                break;
            }
        } else if (c == u'f' && L.mid(P - 1, 8) == QLatin1String("function")) {
            break;
        }
        ++P;
    }
    // A closure's "use" list makes no records.
    int q = Skip(T, P + 1, TCharSet(" \r\n"));
    if (L.mid(q - 1, 3) == QLatin1String("use") && !WordChars.Has(Ch(L, q + 3)) && P <= Len) {
        const int save = P;
        P = q + 3;
        Params(QString(), true);
        if (P <= save)
            P = save;
    }
    return text;
}

void TPhpPass::IncludeOrRequire()
{
    // The keyword counts only after a space, tab or line break; otherwise P steps one character.
    if (!Boundary()) {
        ++P;
        return;
    }
    TPhpItem it;
    it.ItemType = L[P - 1] == u'i' ? pitInclude : pitRequire;
    it.Start = P;
    // "include" and "require" are both 7 letters, and "_once" adds 5.
    P += 7;
    if (L.mid(P - 1, 5) == QLatin1String("_once"))
        P += 5;
    // A further letter, digit or "_" makes it a longer word.
    if (LowerWord.Has(Ch(L, P))) {
        ++P;
        return;
    }
    P = Skip(T, P, SpaceTab);
    if (Ch(T, P) == u'(')
        P = Skip(T, P + 1, SpaceTab);
    // The expression runs to ";", a line break or an unmatched ")". A "(" right after the keyword
    // is stepped over first.
    const int exprStart = P;
    bool outside = false;
    int nest = 0;
    QString lastString;
    while (P <= Len) {
        const QChar c = T[P - 1];
        if (c == u'"' || c == u'\'') {
            const qsizetype e = T.indexOf(c, P);
            lastString = T.mid(P, (e < 0 ? Len : e) - P);
            P = e < 0 ? Len + 1 : int(e) + 2;
            continue;
        }
        if (c == u'(') {
            ++nest;
        } else if (c == u')') {
            if (nest == 0)
                break;
            --nest;
        } else if (c == u';' || c == u'\r' || c == u'\n') {
            break;
        } else if (!Blanks.Has(c)) {
            outside = true;
        }
        ++P;
    }
    // A single literal gives its text: "include 'a.php';" gives "a.php". Any non-blank outside
    // quotes keeps the whole expression, as in "__DIR__ . '/a.php'". An empty name makes no
    // record.
    it.Name = outside ? T.mid(exprStart - 1, P - exprStart).trimmed() : lastString;
    if (!it.Name.isEmpty())
        Result.append(it);
}

void TPhpPass::Define()
{
    // Only define("NAME", ...) with a literal first argument gives a constant. It is named by that
    // literal, is not namespaced, and P ends after its closing quote.
    if (!Boundary()) {
        ++P;
        return;
    }
    TPhpItem it;
    it.ItemType = pitConstant;
    it.Start = P;
    // "define" is 6 letters.
    P += 6;
    if (LowerWord.Has(Ch(L, P))) {
        ++P;
        return;
    }
    P = Skip(T, P, SpaceTab);
    if (Ch(T, P) != u'(')
        return;
    P = Skip(T, P + 1, SpaceTab);
    const QChar c = Ch(T, P);
    if (c != u'"' && c != u'\'')
        return;
    const qsizetype e = T.indexOf(c, P);
    it.Name = T.mid(P, (e < 0 ? Len : e) - P);
    P = e < 0 ? Len + 1 : int(e) + 2;
    if (!it.Name.isEmpty())
        Result.append(it);
}

void TPhpPass::ArrowFunction()
{
    const QChar a = Ch(L, P + 2);
    // Not a name ending in "fn", nor a method or variable named "fn".
    if (!(a == u' ' || a == u'\t' || a == u'&' || a == u'(') || WordChars.Has(Ch(L, P - 1))
        || Ch(L, P - 1) == u'$' || Ch(L, P - 1) == u'>') {
        ++P;
        return;
    }
    // Parameters go through Params as a function's do, then an optional return type is skipped. At
    // "=>" the body begins, and InArrow holds until a "}" takes the depth below ArrowDepth.
    P += 2;
    P = Skip(T, P, SpaceTab);
    if (Ch(T, P) == u'&')
        ++P;
    Params(QString(), false);
    if (Ch(T, P) == u')')
        ++P;
    P = Skip(T, P, Blanks);
    if (Ch(T, P) == u':') {
        P = Skip(T, P + 1, Blanks);
        ReadRun(T, P, TypeChars + TCharSet("?"));
        P = Skip(T, P, Blanks);
    }
    if (Ch(T, P) == u'=' && Ch(T, P + 1) == u'>') {
        P += 2;
        ArrowDepth = Depth;
        InArrow = true;
    }
}

void TPhpPass::Function()
{
    // Mode 2 ends at a function keyword that lies outside any function and at or after the caret.
    if (!InFunction && FMode == 2 && P >= Opt.CaretPos)
        FMode = 0;
    if (!Boundary()) {
        ++P;
        return;
    }
    const int start = P;
    const int saveDepth = Depth;
    P += 8;
    if (WordChars.Has(Ch(L, P))) // "functions"
        return;
    // "use function" imports are left to Use.
    if (WordBefore(start) == QLatin1String("use"))
        return;
    // InFunction is set even for closures, with FuncDepth at the keyword's depth, so their "$"
    // stops count as locals.
    InFunction = true;
    FuncDepth = saveDepth;
    if (!SpaceTab.Has(Ch(T, P)))
        return; // a closure
    P = Skip(T, P, SpaceTab);
    TPhpItem it;
    it.Start = start;
    it.ItemType = pitFunction;
    // "function &name()" returns by reference: the name is the word after the "&"
    if (Ch(T, P) == u'&')
        P = Skip(T, P + 1, Blanks);
    it.Name = ReadRun(T, P, WordChars);
    if (it.Name.isEmpty())
        return;
    // Params also records parameters as FMode says. Contents joins the name and the list: "find"
    // with "($id)" gives "find ($id)".
    const QString params = Params(it.Name, false);
    it.Contents = params.isEmpty() ? it.Name : it.Name + u' ' + params;
    it.ClassName = ClassName;
    // In a namespace, a method gets the qualified class name and a free function gets a qualified
    // name.
    if (!Namespace.isEmpty()) {
        if (InClass)
            it.ClassName = QualifiedClass();
        else
            it.Name = Namespace + u'\\' + it.Name;
    }
    it.Description = DocDesc;
    it.Returns = DocReturn;
    // Without an @return type, a ": Type" after the ")" is used, with a leading "?" dropped: "):
    // ?User" gives "User".
    if (it.Returns.isEmpty() && Ch(T, P) == u')') {
        int q = Skip(T, P + 1, Blanks);
        if (Ch(T, q) == u':') {
            q = Skip(T, q + 1, Blanks);
            if (Ch(T, q) == u'?')
                ++q;
            it.Returns = ReadRun(T, q, TypeChars);
            P = q;
        }
    }
    // "static" just before "function", or a static seen by Modifier, makes the function static. A
    // static method marks its class static.
    const int lastBlank = SkipBack(L, start - 1, Blanks);
    it.isStatic = (lastBlank >= 6 && L.mid(lastBlank - 6, 6) == QLatin1String("static")) || PendingStatic;
    if (it.isStatic && InClass && ClassIdx >= 0 && ClassIdx < Result.size())
        Result[ClassIdx].isStatic = true;
    it.ItemScope = PendingVis;
    ResetDoc();
    TPhpItems &list = FunctionList();
    // Reserved still set means the previous header never got a body, so its stack entry is reused.
    // The next "{" claims this entry through Reserved.
    if (Reserved && !BraceStack.isEmpty())
        BraceStack.last() = int(list.size()); // the previous function had no body
    else
        BraceStack.append(int(list.size()));
    Reserved = true;
    list.append(it);
    PendingStatic = false;
    PendingVis = pscUnknown;
}

void TPhpPass::ClassLike(int KeywordLength, TPhpItemScope Kind)
{
    // KeywordLength is the keyword's length: 5 for class and trait, 9 for interface, 4 for enum.
    if (!Boundary()) {
        ++P;
        return;
    }
    const int start = P;
    P += KeywordLength;
    // "new class" is an anonymous class and makes no record.
    if (Kind == pscUnknown && AfterNew(start))
        return; // an anonymous class: an expression in the code around it
    if (!SpaceTab.Has(Ch(T, P)))
        return;
    P = Skip(T, P, SpaceTab);
    int q = P;
    const QString name = ReadRun(T, q, WordChars);
    if (name.isEmpty())
        return; // an anonymous class
    const QString lowName = name.toLower();
    // A following "extends" or "implements" means there is no class name.
    if (lowName == QLatin1String("extends") || lowName == QLatin1String("implements"))
        return;
    P = q;
    // A class starting while one is open flushes the old one's members and leaves its Length at 0.
    if (InClass)
        CloseOpenClass(-1); // a class declared before the previous one closed
    ClassName = name;
    TPhpItem it;
    it.Start = start;
    it.ItemType = pitClass;
    it.Name = Namespace.isEmpty() ? name : Namespace + u'\\' + name;
    it.Description = DocDesc;
    if (Kind == pscUnknown) {
        // For class and enum, "abstract" or "final" just before the keyword sets the scope. An
        // "extends" name is resolved with the namespace and the aliases recorded so far.
        const int last = SkipBack(L, start - 1, Blanks);
        if (last >= 8 && L.mid(last - 8, 8) == QLatin1String("abstract"))
            it.ItemScope = pscAbstract;
        else if (last >= 5 && L.mid(last - 5, 5) == QLatin1String("final"))
            it.ItemScope = pscFinal;
        int r = Skip(T, P, Blanks);
        if (L.mid(r - 1, 7) == QLatin1String("extends") && !WordChars.Has(Ch(L, r + 7))) {
            r = Skip(T, r + 7, Blanks);
            QString parent = ReadRun(T, r, NameChars);
            ResolvePhpName(parent, Namespace, Result);
            it.ClassExtends = parent;
            P = r;
        }
    } else {
        it.ItemScope = Kind;
    }
    InClass = true;
    // ClassIdx points at the record about to be appended.
    ClassIdx = int(Result.size());
    Result.append(it);
    ResetDoc();
}

bool TPhpPass::AfterNew(int KeywordStart) const
{
    // Each "]" before the keyword jumps back to the last "#[" before it, so "new #[A] #[B] class"
    // still finds "new". A "]" with no "#[" before it is not an attribute.
    int last = SkipBack(L, KeywordStart - 1, Blanks);
    // Attributes between "new" and "class": #[A] #[B(1)]
    while (last >= 1 && Ch(L, last) == u']') {
        const qsizetype open = L.lastIndexOf(QLatin1String("#["), last - 1);
        if (open < 0)
            return false;
        last = SkipBack(L, int(open), Blanks);
    }
    // "new" must be a whole word, so "renew class" does not count.
    return last >= 3 && L.mid(last - 3, 3) == QLatin1String("new") && !WordChars.Has(Ch(L, last - 3));
}

void TPhpPass::ConstantOrCase(bool IsCase)
{
    if (!Boundary()) {
        ++P;
        return;
    }
    const int start = P;
    P += IsCase ? 4 : 5;
    // "case" counts only in a class body outside functions, as an enum case, so switch cases in
    // methods are skipped.
    if (IsCase && (!InClass || InFunction))
        return;
    // "use const" imports are left to Use.
    if (WordBefore(start) == QLatin1String("use"))
        return;
    if (!SpaceTab.Has(Ch(T, P)))
        return;
    int q = Skip(T, P, SpaceTab);
    // "const int X = 1" (typed class constants): the name is the last word before "=".
    QString name = ReadRun(T, q, WordChars);
    int r = Skip(T, q, SpaceTab);
    // Two words before the value mean a typed constant: "const int MAX = 3" gives "MAX", and
    // "const MAX = 3" also gives "MAX". Only the first name of a list is read.
    if (!IsCase && WordChars.Has(Ch(T, r))) {
        const QString second = ReadRun(T, r, WordChars);
        if (!second.isEmpty()) {
            name = second;
            q = r;
        }
    }
    if (name.isEmpty())
        return;
    P = q;
    TPhpItem it;
    it.Start = start;
    it.ItemType = pitConstant;
    it.Name = name;
    it.ClassName = ClassName;
    if (!Namespace.isEmpty()) {
        if (InClass)
            it.ClassName = QualifiedClass();
        else
            it.Name = Namespace + u'\\' + name;
    }
    // An enum case's type is its enum, the same qualified name as ClassName.
    if (IsCase)
        it.Returns = it.ClassName;
    Result.append(it);
    ResetDoc();
}

void TPhpPass::Modifier(const QString &Keyword)
{
    if (!Boundary()) {
        ++P;
        return;
    }
    const int start = P;
    P += int(Keyword.size());
    // A longer word such as "publicity" is not a modifier.
    if (WordChars.Has(Ch(L, P)))
        return;
    if (Keyword == QLatin1String("public"))
        PendingVis = pscPublic;
    else if (Keyword == QLatin1String("private"))
        PendingVis = pscPrivate;
    else if (Keyword == QLatin1String("protected"))
        PendingVis = pscProtected;
    // A space or tab after the keyword sets PendingProp, so the next "$" is recorded as a
    // property.
    if (SpaceTab.Has(Ch(T, P)))
        PendingProp = true;
    // "readonly" and "static" after the keyword are stepped over, and "static" sets PendingStatic.
    // A "static" before the keyword counts too, as in "static public".
    while (true) {
        const int q = Skip(T, P, SpaceTab);
        if (L.mid(q - 1, 8) == QLatin1String("readonly") && Blanks.Has(Ch(L, q + 8))) {
            P = q + 8;
        } else if (L.mid(q - 1, 6) == QLatin1String("static") && Blanks.Has(Ch(L, q + 6))) {
            PendingStatic = true;
            P = q + 6;
        } else {
            break;
        }
    }
    const int w = SkipBack(L, start - 1, SpaceTab);
    if (w >= 6 && L.mid(w - 6, 6) == QLatin1String("static") && Blanks.Has(Ch(L, w - 6)))
        PendingStatic = true;
}

void TPhpPass::New()
{
    // Only a whole word counts; otherwise P steps one character.
    if (!WholeWord(3)) {
        ++P;
        return;
    }
    const int start = P;
    P += 3;
    // Once a type is found, nothing more is done.
    if (!Found.isEmpty())
        return;
    const int e = SkipBack(T, start - 1, SpaceTab);
    // Only the form "name = new" counts. The character before "=" must not turn it into "==",
    // "!=", "<=" or ">=".
    if (Ch(T, e) != u'=')
        return;
    if (Ch(T, e - 1) == u'=' || Ch(T, e - 1) == u'!' || Ch(T, e - 1) == u'<' || Ch(T, e - 1) == u'>')
        return; // a comparison
    // The assigned name is the run of word characters and "\" before "=", so "$obj = new Foo"
    // gives "obj", without the "$".
    const int ne = SkipBack(T, e - 1, SpaceTab);
    const int ns = SkipBack(T, ne, NameChars);
    const QString assigned = T.mid(ns, ne - ns);
    if (assigned.isEmpty())
        return;
    P = Skip(T, P, SpaceTab);
    int q = P;
    const QString cls = ReadRun(T, q, TypeChars);
    // With assignment tracking, untyped records of that variable or property get the class as
    // written, unresolved.
    if (Opt.TrackAssignments && !cls.isEmpty()) {
        const QString var = u'$' + assigned;
        for (TPhpItem &it : Result)
            if (it.ItemType == pitVariable && it.Name == var && it.Returns.isEmpty())
                it.Returns = cls;
        for (TPhpItem &it : ClassProps)
            if (it.ItemType == pitProperty && it.Name == var && it.Returns.isEmpty())
                it.Returns = cls;
        for (TPhpItem &it : MethodVars)
            if (it.ItemType == pitVariable && it.Name == var && it.Returns.isEmpty())
                it.Returns = cls;
    }
    // When the assigned name is the wanted variable, ignoring case, its class is resolved against
    // the namespace and the aliases so far. With namespace "App", "$u = new User;" gives
    // "App\User".
    if (assigned.compare(Opt.VarName, Qt::CaseInsensitive) == 0) {
        q = P;
        QString name = ReadRun(T, q, NameChars);
        if (!name.isEmpty()) {
            ResolvePhpName(name, Namespace, Result);
            Found = name;
        }
    }
}

void TPhpPass::NamespaceStatement()
{
    // From here on, declarations get this namespace. A "namespace\f()" call is skipped, since a
    // blank must follow the keyword.
    if (!WholeWord(9)) {
        ++P;
        return;
    }
    P += 9;
    if (!SpaceTab.Has(Ch(T, P)) && !Blanks.Has(Ch(T, P)))
        return;
    P = Skip(T, P, Blanks);
    Namespace = ReadRun(T, P, NameChars);
}

void TPhpPass::Use()
{
    if (!WholeWord(3)) {
        ++P;
        return;
    }
    const int start = P;
    P += 3;
    if (!SpaceTab.Has(Ch(T, P)) && !Blanks.Has(Ch(T, P)))
        return;
    // Outside classes and functions, "use" imports aliases, recorded only with IncludeLocals. Each
    // clause may start with "function" or "const", which changes the record kind.
    if (!InClass && !InFunction && !InArrow) {
        if (!Opt.IncludeLocals)
            return;
        while (P <= Len) {
            P = Skip(T, P, Blanks);
            QString name = ReadRun(T, P, NameChars);
            TPhpItemType kind = pitNamespaceOrClassAlias;
            const QString low = name.toLower();
            if ((low == QLatin1String("function") || low == QLatin1String("const")) && Blanks.Has(Ch(T, P))) {
                kind = low == QLatin1String("function") ? pitFunctionAlias : pitConstant;
                P = Skip(T, P, Blanks);
                name = ReadRun(T, P, NameChars);
            }
            P = Skip(T, P, Blanks);
            // Without "as", the alias is the last segment: "use App\Models\User;" gives Name
            // "User" and Contents "App\Models\User". A leading "\" is dropped from Contents, and
            // Length runs from "use" to the clause's end.
            auto addClause = [&](const QString &Full, QString Alias, TPhpItemType Kind, int End) {
                if (Alias.isEmpty()) {
                    const qsizetype slash = Full.lastIndexOf(u'\\');
                    Alias = slash < 0 ? Full : Full.mid(slash + 1);
                }
                if (Alias.isEmpty() || Full.isEmpty())
                    return;
                TPhpItem it;
                it.ItemType = Kind;
                it.Start = start;
                it.Name = Alias;
                it.Contents = Full.startsWith(u'\\') ? Full.mid(1) : Full;
                it.Length = End - start;
                Result.append(it);
            };
            auto readAs = [&]() -> QString {
                if (L.mid(P - 1, 2) == QLatin1String("as") && Blanks.Has(Ch(L, P + 2))) {
                    P = Skip(T, P + 2, Blanks);
                    QString a = ReadRun(T, P, WordChars);
                    P = Skip(T, P, Blanks);
                    return a;
                }
                return QString();
            };
            if (Ch(T, P) == u'{') {
                // A group: "use A\{B, C as D};"
                QString prefix = name;
                // Each inner name gets the prefix with exactly one "\" and may carry its own
                // "function" or "const". "use A\{B, C as D};" gives B for "A\B" and D for "A\C".
                if (!prefix.endsWith(u'\\'))
                    prefix += u'\\';
                ++P;
                while (P <= Len) {
                    P = Skip(T, P, Blanks);
                    if (Ch(T, P) == u'}')
                        break;
                    QString inner = ReadRun(T, P, NameChars);
                    TPhpItemType innerKind = kind;
                    const QString il = inner.toLower();
                    if ((il == QLatin1String("function") || il == QLatin1String("const")) && Blanks.Has(Ch(T, P))) {
                        innerKind = il == QLatin1String("function") ? pitFunctionAlias : pitConstant;
                        P = Skip(T, P, Blanks);
                        inner = ReadRun(T, P, NameChars);
                    }
                    if (inner.isEmpty())
                        break;
                    P = Skip(T, P, Blanks);
                    const QString alias = readAs();
                    if (Ch(T, P) == u',')
                        ++P;
                    addClause(prefix + inner, alias, innerKind, P);
                }
                if (Ch(T, P) != u'}')
                    return;
                P = Skip(T, P + 1, Blanks);
                // A "," after the group goes on with the next clause. Otherwise a ";" is consumed
                // and the statement ends.
                if (Ch(T, P) == u',') {
                    ++P;
                    continue;
                }
                if (Ch(T, P) == u';')
                    ++P;
                return;
            }
            const QString alias = readAs();
            // On to the "," or ";" that ends the clause.
            int q = P;
            // The clause ends at the first ",", ";", brace or "?".
            while (q <= Len && T[q - 1] != u',' && T[q - 1] != u';' && T[q - 1] != u'{' && T[q - 1] != u'}'
                   && T[q - 1] != u'?')
                ++q;
            const QChar end = Ch(T, q);
            if (end == u',' || end == u';')
                ++q;
            addClause(name, alias, kind, q);
            P = std::max(P, q);
            // Only a "," after a named clause goes on to another clause.
            if (end != u',' || name.isEmpty())
                return;
        }
        return;
    }
    // In a class body, "use A, B;" appends ",A,B" to the class's ClassExtends, with the names as
    // written. A "{" of trait rules ends the list.
    if (InClass && !InFunction) {
        while (P <= Len) {
            P = Skip(T, P, Blanks);
            const QString trait = ReadRun(T, P, NameChars);
            if (trait.isEmpty())
                return;
            if (ClassIdx >= 0 && ClassIdx < Result.size())
                Result[ClassIdx].ClassExtends += u',' + trait;
            P = Skip(T, P, Blanks);
            if (Ch(T, P) != u',')
                return;
            ++P;
        }
    }
}

// The lines of a text broken at CR LF, CR or LF, empty ones kept (as a split
// at those breaks gives them, without making a pattern for every comment).
static QStringList SplitAtLineBreaks(const QString &Text)
{
    QStringList Lines;
    qsizetype Start = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar C = Text[i];
        if (C != u'\r' && C != u'\n')
            continue;
        Lines.append(Text.mid(Start, i - Start));
        // CR LF is one break, not two.
        if (C == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n')
            ++i;
        Start = i + 1;
    }
    // The last piece is always added, so empty text gives one empty line and a final break gives a
    // trailing empty one.
    Lines.append(Text.mid(Start));
    return Lines;
}

void TPhpPass::DocComment(const QString &Comment)
{
    QStringList lines = SplitAtLineBreaks(Comment);
    if (lines.isEmpty() || lines.first().trimmed() != QLatin1String("/**"))
        return;
    DocDesc.clear();
    DocReturn.clear();
    bool haveDesc = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        line.replace(u'\t', u' ');
        if (!line.startsWith(QLatin1String("* ")))
            continue;
        line = line.mid(1).trimmed();
        // The first line that is not a tag is the description.
        if (!line.startsWith(u'@')) {
            if (!haveDesc) {
                DocDesc = line;
                haveDesc = true;
            }
        } else if (line.startsWith(QLatin1String("@return "))) {
            // A tag keeps only its first word: "* @return User|null the user" gives "User|null".
            // DocVar is not cleared here.
            DocReturn = line.mid(8).trimmed().section(u' ', 0, 0);
        } else if (line.startsWith(QLatin1String("@var "))) {
            DocVar = line.mid(5).trimmed().section(u' ', 0, 0);
        }
    }
}

QString TPhpPass::ResolveChain(const QString &Name, bool Property, int Depth)
{
    QString result;
    // Depth 20 caps chains that refer to each other. "this" and an already found type end the
    // work.
    if (Depth > 20 || Name.isEmpty() || Name == QLatin1String("this") || !Found.isEmpty())
        return result;
    const QString var = u'$' + Name;
    const TPhpItemType kind = Property ? pitProperty : pitVariable;
    int target = -1;
    // Records of $Name of the wanted kind are read in order. A typed one sets the answer to
    // "Type::", and the first with a chain becomes the target.
    for (int i = 0; i < Result.size(); ++i) {
        const TPhpItem &it = Result[i];
        if (it.Name != var || it.ItemType != kind)
            continue;
        if (!it.Returns.isEmpty()) {
            result = it.Returns + QLatin1String("::");
            continue;
        }
        if (!it.Contents.isEmpty()) {
            target = i;
            break;
        }
    }
    if (target < 0)
        return result;
    const QString contents = Result[target].Contents;
    const TCharSet stops("()-:>?");
    int q = 1;
    bool viaThis = false;
    // first is the chain's leading operand, up to the first of those characters.
    QString first = ScanUntilCharInSet(contents, stops, q);
    int opPos = q;
    // A chain that starts with "$this->prop" is looked up as the property "$prop".
    if (first == QLatin1String("$this") && contents.mid(q - 1, 2) == QLatin1String("->")) {
        viaThis = true;
        q += 2;
        const int s = q;
        first = ScanUntilCharInSet(contents, stops, q);
        opPos = q;
        first.prepend(u'$');
        Q_UNUSED(s);
    }
    const bool called = Ch(contents, opPos) == u'(';
    // A leading operand that is not a variable gives the whole chain when it is called, such as
    // "makeUser()".
    if (!first.startsWith(u'$')) {
        if (called)
            return contents;
        return result;
    }
    QString rest = contents.mid(opPos - 1);
    // For "$x->m...", the type of $x is found recursively and the chain is rewritten. With $db
    // typed "Db" and $r's chain "$db->query()", $r's Contents becomes "Db::query()" and the result
    // is "Db::query()->".
    if (!called && (rest.startsWith(QLatin1String("->")) || rest.startsWith(QLatin1String("?->")))) {
        QString answer = ResolveChain(first.mid(1), viaThis, Depth + 1);
        if (answer.endsWith(QLatin1String("::")))
            answer.chop(2);
        else if (answer.endsWith(QLatin1String("->")))
            answer.chop(2);
        if (!answer.isEmpty()) {
            if (rest.startsWith(u'?'))
                rest.remove(0, 1);
            Result[target].Contents = answer + QLatin1String("::") + rest.mid(2);
            result = Result[target].Contents + QLatin1String("->");
        }
    }
    return result;
}

} // namespace

void ParsePhpSource(const QString &Text, const TPhpParseOptions &Options, QString &FoundType, TPhpItems &Items)
{
    // FoundType is the caller's string; the pass writes a found type into it in place.
    TPhpPass pass(Text, Options, FoundType);
    pass.Run(Items);
}

// Builds the options from positional arguments.
void ParsePhpSource(const QString &Text, bool CollectVariables, bool GroupOccurrences, bool ResolveMode,
                    bool IncludeLocals, bool TrackAssignments, int CaretPos, const QString &VarName,
                    QString &FoundType, int Mode, TPhpItems &Items)
{
    TPhpParseOptions o;
    o.CollectVariables = CollectVariables;
    o.GroupOccurrences = GroupOccurrences;
    o.ResolveMode = ResolveMode;
    o.IncludeLocals = IncludeLocals;
    o.TrackAssignments = TrackAssignments;
    o.CaretPos = CaretPos;
    o.VarName = VarName;
    o.Mode = Mode;
    ParsePhpSource(Text, o, FoundType, Items);
}

// Lists a file's items with locals included. Mode 3 records only promoted constructor parameters,
// and the found type is dropped.
void ParsePhpItems(const QString &Text, bool CollectVariables, bool GroupOccurrences, TPhpItems &Items)
{
    TPhpParseOptions o;
    o.CollectVariables = CollectVariables;
    o.GroupOccurrences = GroupOccurrences;
    o.IncludeLocals = true;
    o.Mode = 3;
    QString found;
    ParsePhpSource(Text, o, found, Items);
}
