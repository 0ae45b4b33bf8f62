/*
 * Works out JavaScript completion lists and call-signature hints at the editor's caret.
 * GetJsCompletionContext takes a window of lines around the caret and walks back over the
 * expression using the editor's token styles. It splits that expression into dot-separated
 * segments, with a "%%%" placeholder for the member being typed, and parses the window's script
 * items. It then asks ResolveJsExpression for candidates. Long windows can be parsed on a worker
 * instead: the result lands in one mutex-guarded slot keyed by TWindowKey, and a repeat request
 * with the same key takes it. FillJsAttributeCompletion serves completion inside string attributes
 * over the whole text, and InstallJsCompletionHooks wires both into the completion host.
 */
#include "jscompletion.h"

#include "codeindexitems.h"
#include "completionengine.h"
#include "datafile.h"
#include "easystrings.h"
#include "jsparser.h"
#include "langdefs.h"
#include "langutil_funccall.h"
#include "langutil_scan.h"
#include "paramhints.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace {

// IdentChars admits "." and "-", so a dotted target such as "el.style.color" reads as one run.
// WordChars stops at each dot.
const TCharSet IdentChars = CharSets::LettersDigits + TCharSet("$-._");
const TCharSet WordChars = CharSets::LettersDigits + TCharSet("$-_");
// In hint mode the backward walk gives up once it is this many characters from the caret, which
// bounds the work on long lines.
constexpr int MaxCallLookback = 5000;

// Names of the editor's token styles; the expression walks compare them with the style at each
// position.
const QString StyleWhite = QStringLiteral("twhitespace");
const QString StyleString = QStringLiteral("tjsstring");
const QString StyleResWord = QStringLiteral("tjsresword");
const QString StyleIdent = QStringLiteral("tjsident");
const QString StyleInteger = QStringLiteral("tjsinteger");
const QString StyleNone = QStringLiteral("tnone");

bool IsQuote(QChar c)
{
    return c == u'"' || c == u'\'' || c == u'`';
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The text ending just before Pos (1-based) equals one of Names (lower case).
bool PrecededByAny(const QString &Lower, int Pos, std::initializer_list<const char *> Names)
{
    // The guard Pos - 1 >= len keeps mid from starting before the text. For "x.setattribute(" with
    // Pos 15 at the "(", len is 12 and the characters at 0-based 2..13 are compared.
    for (const char *n : Names) {
        const int len = int(qstrlen(n));
        if (Pos - 1 >= len && QStringView(Lower).mid(Pos - 1 - len, len) == QLatin1String(n))
            return true;
    }
    return false;
}

// The positions of the "." outside brackets and quotes, in order.
QList<int> TopLevelDots(const QString &Expression)
{
    // Quote tracking skips brackets and dots inside strings, and depth never drops below zero on a
    // stray closer. For "a(b.c).d" only the dot at index 6 is returned.
    QList<int> dots;
    int depth = 0;
    QChar quote;
    for (int i = 0; i < Expression.size(); ++i) {
        const QChar c = Expression.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (IsQuote(c)) {
            quote = c;
        } else if (c == u'(' || c == u'[') {
            ++depth;
        } else if ((c == u')' || c == u']') && depth > 0) {
            --depth;
        } else if (c == u'.' && depth == 0) {
            dots << i;
        }
    }
    return dots;
}

// Splits at "." outside brackets and quotes.
QStringList SplitSegments(const QString &Expression)
{
    // For example "a(b.c).d" gives "a(b.c)" and "d", and "a." gives "a" and an empty last segment.
    QStringList out;
    int from = 0;
    for (const int dot : TopLevelDots(Expression)) {
        out << Expression.mid(from, dot - from);
        from = dot + 1;
    }
    out << Expression.mid(from);
    return out;
}

// The last "." outside brackets and quotes; -1 when none.
int LastTopLevelDot(const QString &Expression)
{
    const QList<int> dots = TopLevelDots(Expression);
    return dots.isEmpty() ? -1 : dots.last();
}

void ParseDocument(const QString &Text, bool IsHtml, int Caret, bool KeepRefs, const QString &FilePath,
                   TPArrJsItems &Parsed, int &CaretLevel)
{
    // CaretLevel goes in as the caret position and comes back as whatever the parser leaves in it.
    // Project items from CodeIndexItems are appended after the document's own.
    CaretLevel = Caret;
    ParseJavaScriptItems(Text, IsHtml, CaretLevel, true, FilePath, KeepRefs, Parsed);
    if (CodeIndexItems)
        CodeIndexItems->GetProjectJsItems(Parsed);
}

bool HoldsNonRef(const TPArrJsItems &Items)
{
    for (const auto &i : Items)
        if (!i->IsRef)
            return true;
    return false;
}

void SortAndDedupe(TPArrJsItems &Items)
{
    // With zero or one item there is no range to sort, so only the dedupe runs.
    if (Items.size() > 1)
        SortJsItemsByName(Items, 0, int(Items.size()) - 1);
    RemoveDuplicateJsItems(Items);
}

// Running total of characters parsed on the calling thread. Each inline parse adds its window
// length, and JsCompletionCharsParsedInline reads it.
std::atomic<qint64> GCharsParsedInline{0};

// Which text a parse was made of: the line store and its change stamp (a
// stamp is never given twice), where the text starts, its length, the caret
// in it and how it was read.
struct TWindowKey
{
    const TEasyStrings *Source = nullptr;
    // Compared by ==, so once the store's stamp moves on, an older parse no longer matches.
    quint64 Stamp = 0;
    int Offset = 0;
    qsizetype Length = 0;
    int Caret = 0;
    bool IsHtml = false;
    QString FilePath;

    bool operator==(const TWindowKey &) const = default;
};

// The parse a worker made, kept until the request it was made for takes it,
// and the parse under way.
struct TWindowParses
{
    QMutex Mutex;
    // The slot holds only one finished parse: a newer one overwrites it whether or not the older
    // one was taken.
    bool HasReady = false;
    TWindowKey Ready;
    // Shared so the worker's queued call and the slot can hold the same list.
    std::shared_ptr<TPArrJsItems> Items;
    int CaretLevel = 0;
    bool HasRunning = false;
    TWindowKey Running;
};

TWindowParses &WindowParses()
{
    // A function-local static, created once on first use.
    static TWindowParses parses;
    return parses;
}

bool TakeWindowParse(const TWindowKey &Key, TPArrJsItems &Parsed, int &CaretLevel)
{
    TWindowParses &w = WindowParses();
    QMutexLocker lock(&w.Mutex);
    // Only an exact key match is taken. The items are moved out and the slot emptied, so each
    // worker parse serves one request.
    if (!w.HasReady || !(w.Ready == Key))
        return false;
    Parsed = std::move(*w.Items);
    CaretLevel = w.CaretLevel;
    w.HasReady = false;
    w.Items.reset();
    return true;
}

// Parses Text on a worker; Ready runs on the main thread when the parse is
// kept. A parse of the same text under way is not started again.
void StartWindowParse(const TWindowKey &Key, const QString &Text, const std::function<void()> &Ready)
{
    TWindowParses &w = WindowParses();
    {
        QMutexLocker lock(&w.Mutex);
        // The same key already running is not started twice. A different key replaces Running even
        // while another parse is still under way.
        if (w.HasRunning && w.Running == Key)
            return;
        w.HasRunning = true;
        w.Running = Key;
    }
    // The lambda captures its own QString, so the worker never reads the editor.
    QThreadPool::globalInstance()->start([Key, Text, Ready] {
        auto items = std::make_shared<TPArrJsItems>();
        int level = Key.Caret;
        // The worker keeps references (KeepRefs true), as an inline non-hint parse does; project
        // items are added later, on take.
        ParseJavaScriptItems(Text, Key.IsHtml, level, true, Key.FilePath, true, *items);
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) // the program is closing
            return;
        // The slot update and Ready run on the application object's thread through a queued call.
        QMetaObject::invokeMethod(
            app,
            [Key, items, level, Ready] {
                TWindowParses &w = WindowParses();
                {
                    QMutexLocker lock(&w.Mutex);
                    // HasRunning clears only if this parse is the latest started. An older parse
                    // still fills Ready, but its key will not match a newer request.
                    if (w.HasRunning && w.Running == Key)
                        w.HasRunning = false;
                    w.HasReady = true;
                    w.Ready = Key;
                    w.Items = items;
                    w.CaretLevel = level;
                }
                if (Ready)
                    Ready();
            },
            Qt::QueuedConnection);
    });
}

} // namespace

qint64 JsCompletionCharsParsedInline() { return GCharsParsedInline.load(); }

bool GetJsCompletionContext(const TCodeEditorView &Editor, bool IsHtml, bool Forced, const QString &FilePath,
                            bool HintMode, const TMemDataFile &Defs, TJsCompletionContext &Ctx,
                            TJsDeferredParse *Defer)
{
    // Pending is reset here so the caller sees true only when this call deferred.
    if (Defer)
        Defer->Pending = false;
    // ACType is not reset: the caller's value is the base that the style branch adds to and the
    // request starts from.
    Ctx.WordStart = Ctx.WordLength = Ctx.LineOffset = Ctx.ParamIndex = Ctx.CallStart = 0;
    Ctx.Word.clear();
    Ctx.Items.clear();
    // The lines around the caret: in a very large document the request reads
    // and parses only near the caret. Positions below are 1-based in the
    // window; Base turns them into the editor's.
    const int selStart = Editor.SelStart();
    const int selLength = Editor.SelLength();
    const TEasyStrings *source = Editor.TextSource();
    // Without a text source the window is empty, so later walks find nothing.
    const TCodeTextWindow window = source ? CodeTextWindow(*source, selStart) : TCodeTextWindow();
    const QString &text = window.Text;
    const int Base = window.Offset;
    const QString lower = LowerCopy(text);
    const int len = int(text.size());
    // Converts the 0-based editor selection to a 1-based window position: selStart 1000 with Base
    // 900 gives caret 101.
    const int caret = selStart + 1 - Base;
    auto style = [&Editor, Base](int Pos) { return Editor.TokenStyleNameAt(Pos + Base); };
    // The syntax definitions leave blanks unstyled: a blank counts as white
    // space whatever its style.
    if (!Forced && !HintMode && caret > 1
        && (style(caret - 1) == StyleWhite || CharSets::Blanks.Has(text.at(caret - 2))))
        return false;

    // Where the expression ends (exclusive, 1-based).
    int exprEnd = caret;
    // Walks back from the just-typed character to the unclosed "(" of the call, counting commas at
    // the call's own level. In "f(a, g(b)," the commas at 10 and 4 give ParamIndex 2, "g(b)" is
    // passed over, and call is 2.
    if (HintMode) {
        // The character just typed ("(" or ",") is the walk's first.
        int p = caret - 1;
        int depth = 1;
        int braces = 0;
        int call = 0;
        for (; p >= 1; --p) {
            if (caret - p >= MaxCallLookback)
                return false;
            const QChar c = text.at(p - 1);
            if (c != u'(' && c != u')' && c != u',' && c != u'{' && c != u'}')
                continue;
            // Brackets and commas in strings and comments are text.
            const QString s = style(p);
            if (s == StyleString || s == QLatin1String("tjscomment"))
                continue;
            if (c == u'}') {
                ++braces;
            } else if (c == u'{') {
                // A "{" with no "}" after it means the caret sits in a block opened after the
                // nearest call, so no hint is given.
                if (--braces < 0)
                    return false;
            } else if (c == u')') {
                ++depth;
            } else if (c == u',') {
                if (depth == 1 && braces == 0)
                    ++Ctx.ParamIndex;
            } else if (--depth == 0) {
                // A "(" without an identifier before it, or one right after "function", opens
                // grouping or a parameter list. The walk resets its count and looks for an
                // enclosing call.
                const QChar before = p >= 2 ? text.at(p - 2) : QChar();
                if (!IdentChars.Has(before) || PrecededByAny(lower, p, {"function"})) {
                    depth = 1;
                    Ctx.ParamIndex = 0;
                    continue;
                }
                call = p;
                break;
            }
        }
        if (call < 1)
            return false;
        exprEnd = call;
        // Stored in editor coordinates; later positions also add Base.
        Ctx.CallStart = call + Base;
    } else {
        Ctx.LineOffset = Editor.CaretBeyondLineEnd();
    }

    // In the arguments of setAttribute?
    bool inSetAttribute = false;
    {
        // Looks back on the same line to the nearest "(", ";" or line break; setAttribute counts
        // only when that stop is a "(" right after the name, compared in lower case.
        int p = exprEnd - 1;
        while (p >= 1 && text.at(p - 1) != u'\n' && text.at(p - 1) != u'(' && text.at(p - 1) != u';')
            --p;
        inSetAttribute = p >= 1 && text.at(p - 1) == u'(' && PrecededByAny(lower, p, {"setattribute"});
    }

    // The walk back over the expression.
    int wordStart = 0;
    bool firstWord = true;
    bool dotSeen = false;
    int brackets = 0;
    // wordStart ends as the position after the rightmost "(", "." or "[" outside strings, that is,
    // where the completed word begins.
    int p = exprEnd - 1;
    while (p >= 1) {
        const QChar c = text.at(p - 1);
        const QString s = style(p);
        // Blanks styled as string, as in a selector such as "div p", belong to the expression.
        if (IsBlank(c) && s == StyleString) {
            if (!wordStart)
                wordStart = p + 1;
            --p;
            continue;
        }
        if (firstWord) {
            if (c == u'(' || c == u'[') {
                // Before any bracket is crossed, a "(" or "[" ends the expression unless it
                // follows one of the named DOM calls, or no dot was seen and a quote follows. So
                // "foo(x" yields "x", while "getElementById('ma" walks on through the call name.
                if ((dotSeen || !IsQuote(CharAt(text, p + 1)))
                    && !PrecededByAny(lower, p,
                                      {"getelementbyid", "getelementsbyname", "queryselector",
                                       "getelementsbytagname", "setattribute", "getattribute", "removeattribute"}))
                    break;
                firstWord = false;
            } else if (c == u')' || c == u']') {
                firstWord = false;
            } else if (c == u'.') {
                dotSeen = true;
            }
        }
        // "this" is passed as a four-character unit without the style test below.
        if (s == StyleResWord && p >= 4 && QStringView(text).mid(p - 4, 4) == QLatin1String("this")) {
            p -= 4;
            continue;
        }
        // Blanks inside a chain ("a . b") or the setAttribute arguments are
        // passed; before the chain's first name they end it, so that a word
        // such as "return" in front is no part of the expression.
        if ((dotSeen || inSetAttribute) && IsBlank(c)) {
            int q = p - 1;
            while (q >= 1 && IsBlank(text.at(q - 1)))
                --q;
            const QChar next = q >= 1 ? text.at(q - 1) : QChar();
            const QChar after = CharAt(text, p + 1);
            if (inSetAttribute || next == u'.' || next == u'(' || next == u',' || after == u'.') {
                if (!wordStart)
                    wordStart = p + 1;
                p = q;
                continue;
            }
            break;
        }
        const bool symbol = c == u'(' || c == u')' || c == u',' || c == u'-' || c == u'.' || c == u'[' || c == u']';
        // Numbers pass only inside brackets, as in "a[0]"; unstyled characters pass only once a
        // dot was seen.
        const bool passes = s == StyleString || s == StyleResWord || s == StyleIdent
                            || (s == StyleInteger && brackets > 0) || symbol || (c == u'$' && s == StyleNone)
                            || (dotSeen && s == StyleNone && !c.isSpace());
        if (!passes)
            break;
        // Brackets inside strings are not counted.
        if (s != StyleString) {
            if (c == u')' || c == u']')
                ++brackets;
            else if ((c == u'(' || c == u'[') && brackets > 0)
                --brackets;
        }
        if ((c == u'(' || c == u'.' || c == u'[') && s != StyleString && !wordStart)
            wordStart = p + 1;
        --p;
    }
    const int walkEnd = p + 1;
    QString expression = text.mid(walkEnd - 1, exprEnd - walkEnd).trimmed();
    // All blanks and line breaks are dropped, including those inside strings, so "a . b" becomes
    // "a.b".
    expression.remove(u' ').remove(u'\t').remove(u'\r').remove(u'\n');
    if (!wordStart)
        wordStart = walkEnd;
    // The word never starts after the caret.
    wordStart = std::min(wordStart, caret);

    // The first argument: no comma after the last "(", "," or "[".
    bool firstArgument = true;
    {
        // lastIndexOf gives -1 when a mark is absent, so the max picks the last mark present.
        // "f(a," ends on "," and is not a first argument; "f(" is.
        const int lastOpen = int(std::max({expression.lastIndexOf(u'('), expression.lastIndexOf(u','),
                                           expression.lastIndexOf(u'[')}));
        firstArgument = lastOpen < 0 || expression.at(lastOpen) != u',';
    }

    // A value assigned to a style property: el.style.color = "...
    bool assignment = false;
    {
        // Skips blanks and line breaks before the expression and looks for a single "=", not part
        // of "==", "!=", "<=" or ">=". The result also selects the keyword list later.
        int q = walkEnd - 1;
        while (q >= 1 && (IsBlank(text.at(q - 1)) || text.at(q - 1) == u'\r' || text.at(q - 1) == u'\n'))
            --q;
        const QChar before = q >= 2 ? text.at(q - 2) : QChar();
        if (q >= 1 && text.at(q - 1) == u'=' && before != u'=' && before != u'!' && before != u'<'
            && before != u'>') {
            assignment = true;
            int t = q - 1;
            while (t >= 1 && IsBlank(text.at(t - 1)))
                --t;
            const int targetEnd = t;
            while (t >= 1 && IdentChars.Has(text.at(t - 1)))
                --t;
            // For "el.style.color = 're" the target splits to el, style, color. Word becomes
            // "color" and ACType gains 6, or 7 when the value has no opening quote yet.
            const QStringList parts = text.mid(t, targetEnd - t).split(u'.');
            if (!HintMode && parts.size() >= 3 && parts.at(parts.size() - 2) == QLatin1String("style")
                && !parts.last().isEmpty()) {
                Ctx.Word = parts.last();
                Ctx.ACType += 6;
                const bool inString = walkEnd <= len && IsQuote(text.at(walkEnd - 1)) && walkEnd < caret;
                // Inside a quoted value the word starts after the quote.
                Ctx.WordStart = (inString ? walkEnd + 1 : walkEnd) + Base;
                if (!inString)
                    Ctx.ACType += 1;
                Ctx.WordLength = std::max(0, caret + Base - Ctx.WordStart);
                // A selection replaces the computed range; selStart + 1 is already in editor
                // coordinates.
                if (selLength > 0) {
                    Ctx.WordStart = selStart + 1;
                    Ctx.WordLength = selLength;
                }
                return true;
            }
        }
    }

    // The replaced range: the rest of the word after the caret.
    {
        // The replaced range runs on past the caret over identifier characters. If the word began
        // with a quote it runs through the closing quote, and a "()" that follows directly is
        // included too.
        const QChar open = CharAt(text, wordStart);
        const bool quoted = IsQuote(open);
        int end = caret;
        int q = caret;
        while (q <= len) {
            const QChar c = text.at(q - 1);
            const QString s = style(q);
            if (quoted && c == open) {
                end = q + 1;
                break;
            }
            if (s == StyleIdent || (quoted && s == StyleString)) {
                ++q;
                end = q;
                continue;
            }
            if (c == u'(' && CharAt(text, q + 1) == u')' && q == end)
                end = q + 2;
            break;
        }
        Ctx.WordStart = wordStart + Base;
        Ctx.WordLength = std::max(0, end - wordStart);
        if (selLength > 0) {
            Ctx.WordStart = selStart + 1;
            Ctx.WordLength = selLength;
        }
    }

    // Normalise the expression into segments.
    bool inArgument = false;
    {
        // When the last mark is "(" or "[" the caret is in an argument or index: "f(a" is, "a.b"
        // is not.
        const int lastMark = int(std::max({expression.lastIndexOf(u'('), expression.lastIndexOf(u'.'),
                                           expression.lastIndexOf(u'[')}));
        inArgument = lastMark >= 0 && expression.at(lastMark) != u'.';
    }
    bool resolveTypes = true;
    QString objectPart;
    bool placeholder = false;
    TJsResolveRequest request;
    if (!inArgument) {
        // The member being typed becomes "%%%": "a.b.c" resolves as "a.b.%%%" with objectPart
        // "a.b". In hint mode the expression is the call target, so its last name goes to
        // request.Member, and a bare "alert" becomes "%%%".
        const int dot = LastTopLevelDot(expression);
        if (dot >= 0) {
            if (HintMode)
                request.Member = expression.mid(dot + 1);
            objectPart = expression.left(dot);
            expression = objectPart + QStringLiteral(".%%%");
            placeholder = true;
        } else if (HintMode) {
            request.Member = expression;
            expression = QStringLiteral("%%%");
            placeholder = true;
        }
        if (!HintMode) {
            // Runs after the placeholder step, so "this.x" ends as "%%%". Type resolution is
            // turned off here and for ".prototype." (11 characters), which collapses to ".":
            // "Foo.prototype.bar" becomes "Foo.bar".
            if (expression.startsWith(QLatin1String("this."))) {
                expression.remove(0, 5);
                resolveTypes = false;
            }
            const int proto = int(expression.indexOf(QLatin1String(".prototype.")));
            if (proto >= 0) {
                expression.replace(proto, 11, QStringLiteral("."));
                resolveTypes = false;
            }
        }
    }
    QStringList segments = SplitSegments(expression);

    // The document's items visible at the caret and the page's elements.
    TPArrJsItems parsed, visible, locals;
    int caretLevel = 0;
    // The key holds the change stamp and caret, so any edit or caret move makes an earlier worker
    // parse unusable.
    const TWindowKey key{source, source ? source->ChangeStamp() : 0, Base, len, caret, IsHtml, FilePath};
    // A worker parse only ran the script parser, so project items are added here, as ParseDocument
    // does inline.
    if (!HintMode && source && TakeWindowParse(key, parsed, caretLevel)) {
        if (CodeIndexItems)
            CodeIndexItems->GetProjectJsItems(parsed);
    } else if (Defer && !HintMode && source && len > JsInlineParseLimit && QCoreApplication::instance()) {
        StartWindowParse(key, text, Defer->Ready);
        Defer->Pending = true;
        Ctx.Items.clear();
        return false;
    } else {
        // Hint requests parse without references (KeepRefs false).
        ParseDocument(text, IsHtml, caret, !HintMode, FilePath, parsed, caretLevel);
        GCharsParsedInline += len;
    }
    // Items visible at the caret's level are gathered, then the locals list is appended to them.
    CollectScopeItems(parsed, nullptr, locals, true, caretLevel, caret, true, visible);
    for (auto &l : locals)
        visible.push_back(std::move(l));
    locals.clear();
    TPDomElements elements;
    if (IsHtml)
        BuildDomElements(text, elements);

    request.Defs = &Defs;
    request.Parsed = &parsed;
    request.Visible = &visible;
    request.Elements = &elements;
    request.FilePath = FilePath;
    request.HintMode = HintMode;
    request.InArgument = inArgument;
    request.FirstArgument = firstArgument;
    request.Expression = objectPart;
    request.ACType = Ctx.ACType;

    bool answer = false;
    // ResolveJsExpression is called again while it reports a change, up to five calls; the fifth
    // passes true as its fourth argument. If a call changes nothing and gives no answer, any
    // non-reference item counts outside hint mode; otherwise one last call passes true, with type
    // resolution forced on in hint mode.
    for (int call = 1;; ++call) {
        bool changed = false;
        answer = ResolveJsExpression(segments, Ctx.Items, resolveTypes, call == 5, request, changed);
        if (answer)
            break;
        if (changed) {
            if (call < 5)
                continue;
            break;
        }
        if (!HintMode && HoldsNonRef(Ctx.Items))
            answer = true;
        else
            answer = ResolveJsExpression(segments, Ctx.Items, resolveTypes || HintMode, true, request, changed)
                     || HoldsNonRef(Ctx.Items);
        break;
    }
    Ctx.Word = request.Word;
    Ctx.ACType = request.ACType;

    if (!HintMode) {
        // When the request leaves ACType at 10 with at most one item and one segment, the list
        // becomes every visible item plus "%objects" members, keywords and library items.
        if (Ctx.Items.size() <= 1 && segments.size() <= 1 && Ctx.ACType == 10) {
            Ctx.Items.clear();
            for (const auto &v : visible)
                AddJsItem(Ctx.Items, *v);
            LoadObjectMembers(Defs, QStringLiteral("%objects"), Ctx.Items);
            LoadJsKeywords(Defs, assignment, Ctx.Items);
            AddLibraryJsItems(QString(), Ctx.Items);
            answer = true;
        }
        // After "obj." the source words following objectPart and library members of objectPart are
        // added; adding any makes the answer true.
        if (placeholder && !objectPart.isEmpty()) {
            const int objectStart = walkEnd;
            const bool words = AddSourceTextItems(text, objectPart, objectStart, Ctx.Items, QString(), FilePath,
                                                  style);
            const size_t before = Ctx.Items.size();
            AddLibraryJsItems(objectPart, Ctx.Items);
            answer = answer || words || Ctx.Items.size() > before;
        }
    }
    // Runs even when there is no answer, so Ctx.Items is sorted whatever is returned.
    SortAndDedupe(Ctx.Items);
    return answer;
}

bool FillJsAttributeCompletion(const TCodeEditorView &Editor, int &WordStart, int &WordLength,
                               const QString &FilePath, TPArrJsItems &Items)
{
    const QString text = CodeText(Editor);
    const int caret = Editor.SelStart() + 1;
    // Only when the caret's token is styled "tstring"; text of blanks alone gives nothing.
    if (text.trimmed().isEmpty() || GetTokenStyleNameAt(Editor, caret, true) != QLatin1String("tstring"))
        return false;
    const int len = int(text.size());
    int s = caret;
    while (s > 1 && WordChars.Has(text.at(s - 2)))
        --s;
    WordStart = std::min(s, caret);
    // For a caret after "app.ui.sho", s is the "s" of "sho" and pathStart the "a". The object text
    // "app.ui" is cut to "ui" below.
    int pathStart = s;
    while (pathStart > 1 && (WordChars.Has(text.at(pathStart - 2)) || text.at(pathStart - 2) == u'.'))
        --pathStart;
    int e = caret;
    while (e <= len && WordChars.Has(text.at(e - 1)))
        ++e;
    // A call right after the word is covered up to its matching ")", or up to a double quote or
    // line break if that comes first: "sho|w(1)" covers "w(1)".
    if (e <= len && text.at(e - 1) == u'(') {
        int depth = 0;
        while (e <= len) {
            const QChar c = text.at(e - 1);
            ++e;
            if (c == u'(')
                ++depth;
            else if (c == u')' && --depth == 0)
                break;
            else if (c == u'"' || c == u'\n')
                break;
        }
    }
    WordLength = std::max(0, e - WordStart);
    QString object;
    if (s - 1 > pathStart)
        object = text.mid(pathStart - 1, s - 1 - pathStart);
    if (object.contains(u'.'))
        object = object.mid(object.lastIndexOf(u'.') + 1);
    const int objectStart = s - 1 - int(object.size());

    TPArrJsItems parsed, locals;
    int caretLevel = 0;
    // The whole text is parsed as HTML with the caret at its end, so scope items are those visible
    // at the end of the text.
    ParseDocument(text, true, len, true, FilePath, parsed, caretLevel);
    CollectScopeItems(parsed, nullptr, locals, false, caretLevel, len, true, Items);
    if (!object.isEmpty()) {
        // Source words are limited to "tjsident" tokens. Positions here are whole-text positions,
        // so the style lambda needs no offset.
        AddSourceTextItems(text, object, objectStart, Items, QStringLiteral("tjsident"), FilePath,
                           [&Editor](int Pos) { return Editor.TokenStyleNameAt(Pos); });
    }
    AddLibraryJsItems(object, Items);
    SortAndDedupe(Items);
    return true;
}

void InstallJsCompletionHooks()
{
    FillJsAttributeCompletionHook = [](TCompletionHost &Host, const QString &, QStringList &Strings,
                                       QStringList &CodeStrings, QList<int> &Images, int &WordStart,
                                       int &WordLength) {
        TPArrJsItems items;
        int start = 0, length = 0;
        // A name starting with "*" is passed as an empty file path.
        const QString file = Host.FileName().startsWith(u'*') ? QString() : Host.FileName();
        if (!FillJsAttributeCompletion(Host, start, length, file, items))
            return false;
        WordStart = start;
        WordLength = length;
        AddJsItemRows(items, Strings, CodeStrings, Images, nullptr);
        return true;
    };
    JsSignatureAtCaretHook = [](TCompletionHost &Host, bool InString, QString &Signatures, int &ParamIndex,
                                int &CallStart) {
        TFunctionData call;
        const QString text = CodeText(Host);
        // The call start found by GetFunctionCallData wins when it is positive; otherwise the
        // context's CallStart is used.
        GetFunctionCallData(text, Host.SelStart(), InString, QStringLiteral("JS"), call);
        const auto defs = DefinitionFile(JsDefinitionFileName());
        TJsCompletionContext ctx;
        // Any document type other than 4 is read as HTML. With hint mode on and no Defer argument,
        // the window is parsed inline.
        if (!GetJsCompletionContext(Host, Host.DocumentType() != 4, false, Host.FileName(), true, *defs, ctx))
            return false;
        Signatures = ctx.Word;
        ParamIndex = ctx.ParamIndex;
        CallStart = call.Start > 0 ? call.Start : ctx.CallStart;
        return !Signatures.isEmpty();
    };
}
