/*
 * Works out what the PHP code at the caret is, for completion and go-to-declaration.
 * TPhpEditorAdapter gives the caret logic the text, selection and token style at a position, taken
 * from an editor and its token styles. GetPhpCaretContext tries the cases in a fixed order
 * (variable, member after "->" or "::", class after extends/new/use, plain word). It fills the
 * word span and the candidate items, and sets Context.Kind as an offset from the caller's base
 * kind or as one of the fixed PhpKind values. FindPhpDeclaration runs it forced and looks the
 * identifier up by the kind it got, answering a start position and a file.
 */
#include "phpcaret.h"

#include "codetext.h"
#include "langutil_funccall.h"
#include "langutil_scan.h"
#include "phpparser.h"

#include "easystrings.h"

#include <QRegularExpression>

namespace {

const TCharSet PhpName = CharSets::LettersDigits + TCharSet("\\_");
const TCharSet PhpOperator = TCharSet("()*+,-./;?{}");
const TCharSet Ident = CharSets::LettersDigits + TCharSet("_");

// 1-based access: Ch(T, 1) is the first character, and an index out of range gives a null QChar,
// so checks at the text edges need no bounds tests.
inline QChar Ch(const QString &T, int i) { return i >= 1 && i <= T.size() ? T[i - 1] : QChar(); }

// Returns the 1-based index of the character before the run of S that ends at i, or 0 when the run
// reaches the start; the same value is the 0-based index of the run's first character. Example:
// "$ab" with i 3 gives 1, the '$'.
int SkipBack(const QString &T, int i, const TCharSet &S)
{
    i = std::min(i, int(T.size()));
    while (i >= 1 && S.Has(T[i - 1]))
        --i;
    return i;
}

// Returns the 1-based index of the first character at or after i that is not in S, or size + 1 at
// the end of the text.
int SkipFwd(const QString &T, int i, const TCharSet &S)
{
    i = std::max(i, 1);
    while (i <= T.size() && S.Has(T[i - 1]))
        ++i;
    return i;
}

QString WithoutDollar(const QString &S) { return S.startsWith(u'$') ? S.mid(1) : S; }

} // namespace

// ------------------------------------------------------------------ adapter

TPhpEditorAdapter::TPhpEditorAdapter(const TEditorAccess &Editor, const TTokenStyleAccess &Styles)
    : FEditor(Editor), FStyles(Styles), FText(CodeText(Editor))
{
}

int TPhpEditorAdapter::SelStart() const { return FEditor.SelStart(); }
int TPhpEditorAdapter::SelLength() const { return FEditor.SelLength(); }

bool TPhpEditorAdapter::PointOf(int Position, int &Line, int &Col) const
{
    const TEasyStrings &lines = FStyles.Lines();
    int at = 1;
    for (int i = 0; i < lines.Count(); ++i) {
        const int len = int(lines.GetStr(i).size());
        if (Position <= at + len + 1) {
            Line = i;
            Col = std::min(Position - at + 1, len);
            return true;
        }
        at += len + 2;
    }
    return false;
}

QString TPhpEditorAdapter::StyleAt(int Position) const
{
    int line = 0, col = 0;
    if (!PointOf(Position, line, col))
        return QString();
    return GetTokenStyleNameAt(FStyles, col, line, false);
}

int TPhpEditorAdapter::CaretColumn() const
{
    int line = 0, col = 0;
    // A failed mapping leaves column 0.
    PointOf(FEditor.SelStart(), line, col);
    return col;
}

int TPhpEditorAdapter::LineEndColumn() const
{
    int line = 0, col = 0;
    if (!PointOf(FEditor.SelStart(), line, col))
        return 0;
    return int(FStyles.Lines().GetStr(line).size());
}

// ------------------------------------------------------------------ helpers

void AddPhpItemUnique(const TPhpItem &Item, TPhpItems &Items)
{
    // Names are compared without a leading '$', so "$x" and "x" count as one. An item named like
    // an existing function plus "()" is dropped too, which keeps a source word "foo()" out when
    // function foo is listed. Each call scans the whole list.
    const QString name = WithoutDollar(Item.Name);
    for (const TPhpItem &it : Items) {
        if (WithoutDollar(it.Name) == name)
            return;
        if (it.ItemType == pitFunction && it.Name + QLatin1String("()") == Item.Name)
            return;
    }
    Items.append(Item);
}

bool AddPhpSourceWordItems(const TCollectMemberWords &Collect, const QString &Text, const QString &ObjectText,
                           int Position, TPhpItems &Items)
{
    if (!Collect || ObjectText.isEmpty())
        return false;
    QStringList words;
    Collect(Text, ObjectText, Position, words);
    // Words that open a call get their closing parenthesis, so they match the "name()" form that
    // AddPhpItemUnique compares against functions.
    for (QString w : words) {
        if (w.endsWith(u'('))
            w += u')';
        TPhpItem it;
        it.ItemType = pitSourceTextItem;
        it.Name = w;
        it.Contents = QStringLiteral("%source text item%");
        AddPhpItemUnique(it, Items);
    }
    // True whenever the collector gave words, even if every one was a duplicate.
    return !words.isEmpty();
}

// ------------------------------------------------------------------ context

bool GetPhpCaretContext(const TPhpCaretEditor &Editor, bool Forced, bool AllowPlainWord, bool IncludeLibraries,
                        const TPhpLookupSources &Sources, const QString &FileName,
                        const TCollectMemberWords &Collect, TPhpCaretContext &Context)
{
    // The caller's Kind is the base that the results are offset from; it survives the reset.
    const int base = Context.Kind;
    Context = TPhpCaretContext();
    Context.Kind = base;
    const QString text = Editor.Text();
    if (text.trimmed().isEmpty())
        return false;
    const int sel = Editor.SelStart();
    const int P = sel + 1;
    // c1 and c2 are the two characters before the caret, and Ch(text, P) is the one at it; with
    // "$a->" and the caret at the end, c1c2 is "->".
    const QChar c1 = Ch(text, sel - 1), c2 = Ch(text, sel);
    const QString c1c2 = QString(c1) + c2;
    const bool beyondLine = Editor.CaretColumn() > Editor.LineEndColumn();
    TPhpLookupSources sources = Sources;
    if (!IncludeLibraries)
        sources.Index = nullptr;

    {
        TPhpItems ns;
        ListPhpNamespaces(text, ns);
        // The namespace is the last listed one that starts before the caret.
        for (const TPhpItem &it : ns)
            if (it.Start < P)
                Context.Namespace = it.Name;
    }
    const QString S = Editor.StyleAt(sel);
    const int runStart = SkipBack(text, sel, PhpName);
    // A name right after "::" that is not styled as a variable counts as a static member, so the
    // variable branch skips it.
    const bool staticWord = S != QLatin1String("tphpvar") && Ch(text, runStart) == u':' && Ch(text, runStart - 1) == u':';

    // A variable.
    if ((S == QLatin1String("tphpvar") || S == QLatin1String("tphpstringvar")) && !staticWord) {
        const QChar after = Ch(text, P);
        // Unless forced, a character at the caret that continues the name means the caret is
        // inside a word, and no context is given.
        if (!Forced && !after.isNull() && !CharSets::Blanks.Has(after) && !PhpOperator.Has(after))
            return false;
        if (Ch(text, runStart) != u'$')
            return false;
        // WordStart is the 1-based index of the first name character, and Word is the name without
        // '$'. Example: "$ab" with the caret at the end gives runStart 1, WordStart 2, e 4 and
        // Word "ab".
        Context.WordStart = runStart + 1;
        const int e = SkipFwd(text, runStart + 1, PhpName);
        Context.Word = text.mid(runStart, e - runStart - 1);
        Context.WordLength = int(Context.Word.size());
        return true;
    }

    bool classLike = false;
    bool found = false;
    // A member after "->" or "::".
    if (staticWord || S == QLatin1String("tphpsymbol") || (c1 == u':' && S == QLatin1String("tnone"))
        || (S == QLatin1String("tphpident") && !beyondLine)) {
        Context.WordStart = P;
        Context.WordLength = 0;
        // The name is taken only when the caret touches it; otherwise the word stays empty at the
        // caret.
        const bool touches = PhpName.Has(c2) || PhpName.Has(Ch(text, P));
        if (touches || staticWord) {
            int s = runStart;
            // For "::$prop" the '$' becomes part of the word.
            if (staticWord && Ch(text, s) == u'$')
                --s;
            int e = SkipFwd(text, P, PhpName);
            Context.WordStart = s + 1;
            Context.Word = text.mid(s, e - s - 1);
            // A call keeps "()" on the word, and the span runs to where ReadCallArguments stopped.
            if (Ch(text, e) == u'(') {
                int q = e;
                QString args;
                bool closed = false;
                ReadCallArguments(text, q, false, args, closed);
                Context.Word += QLatin1String("()");
                e = q;
            }
            Context.WordLength = e - Context.WordStart;
            const int after = SkipFwd(text, e, TCharSet(" \t"));
            // If "::" follows, or a variable follows after spaces or tabs (as in "Foo $x"), the
            // word is a class name for the class branch.
            classLike = (Ch(text, e) == u':' && Ch(text, e + 1) == u':') || Ch(text, after) == u'$';
        }
        // The span always reaches the caret; a selection replaces it with the selected text,
        // starting at the caret.
        Context.WordLength = std::max(Context.WordLength, P - Context.WordStart);
        if (Editor.SelLength() > 0) {
            Context.WordStart = P;
            Context.WordLength = Editor.SelLength();
        }
        QString chain, varName, className;
        bool isThis = false;
        int chainStart = -1;
        const int wordStart = runStart + 1;
        // The chain is read from both the text and its lowercase copy, from the name before the
        // caret.
        ReadPhpMemberChain(text, LowerCopy(text), wordStart, chain, isThis, varName, className, chainStart);
        if (!chain.isEmpty() || isThis || !varName.isEmpty() || !className.isEmpty()) {
            TPhpItems members;
            QString cls = className;
            const QString var = isThis ? QStringLiteral("this") : WithoutDollar(varName);
            GetPhpObjectMembers(text, P, var, false, true, cls, FileName, members, chain, sources);
            Context.ClassName = cls;
            // Filtering applies only after "::", ":$" or "->". After ':' only static members and
            // constants pass. After $this-> only instance members pass. After other objects,
            // public or unscoped instance members and static functions pass, never constants.
            const bool filtered = c1c2 == QLatin1String("::") || c1c2 == QLatin1String(":$")
                                  || c1c2 == QLatin1String("->");
            for (const TPhpItem &m : members) {
                bool pass = true;
                if (filtered) {
                    if (c1 == u':')
                        pass = m.isStatic || m.ItemType == pitConstant;
                    else if (isThis)
                        pass = !m.isStatic && m.ItemType != pitConstant;
                    else
                        pass = m.ItemType != pitConstant
                               && ((!m.isStatic && (m.ItemScope == pscUnknown || m.ItemScope == pscPublic))
                                   || (m.isStatic && m.ItemType == pitFunction));
                }
                if (pass)
                    AddPhpItemUnique(m, Context.Items);
            }
            Context.Kind = base + 2;
            found = !Context.Items.isEmpty();
        }
        // Words the source text uses after the same object expression are added as well, and they
        // can give a context even when the member lookup found nothing.
        if (chainStart > 0) {
            Context.Kind = base + 2;
            if (AddPhpSourceWordItems(Collect, text, text.mid(chainStart - 1, wordStart - chainStart), P,
                                      Context.Items))
                found = true;
        }
        // With no items, control falls through to the class and plain-word checks, with Kind
        // already set to base + 2.
        if (found)
            return true;
    }

    // A class after a keyword.
    if (S == QLatin1String("tphpsymbol") || (S == QLatin1String("tphpident") && !beyondLine)) {
        const int s = runStart;
        const int e = SkipFwd(text, P, PhpName);
        const QString word = text.mid(s, e - s - 1);
        // The keyword is the identifier before the blanks before the word; kwEnd < s needs at
        // least one blank between them, and the keyword itself must follow a blank or the text
        // start.
        const int kwEnd = SkipBack(text, s, CharSets::Blanks);
        const int kwStart = SkipBack(text, kwEnd, Ident);
        const QString keyword = text.mid(kwStart, kwEnd - kwStart).toLower();
        const QChar beforeKw = Ch(text, kwStart);
        const bool blankBefore = CharSets::Blanks.Has(beforeKw) || kwStart == 0;
        auto listed = [&]() {
            TPhpItems items;
            GetPhpItemsWithIncludes(text, FileName, {int(pitClass), int(pitNamespaceOrClassAlias)}, items, true, P,
                                    sources);
            return items;
        };
        auto setWord = [&]() {
            Context.WordStart = s + 1;
            Context.Word = word;
            Context.WordLength = int(word.size());
        };
        if (keyword == QLatin1String("extends") && blankBefore && kwEnd < s) {
            setWord();
            Context.Kind = PhpKindExtends;
            // The class being declared.
            const int ce = SkipBack(text, kwStart, CharSets::Blanks);
            // Example: in "class B extends A" the identifier before "extends" is B, so B itself
            // and final classes are left out.
            const int cs = SkipBack(text, ce, Ident);
            const QString declared = text.mid(cs, ce - cs);
            for (const TPhpItem &it : listed())
                if (it.ItemScope != pscFinal && it.Name.section(u'\\', -1).compare(declared, Qt::CaseInsensitive) != 0)
                    Context.Items.append(it);
            return true;
        }
        // "new" may also follow '=' directly, as in "$x=new Foo"; a word the member branch found
        // to be classLike also ends up here.
        if ((keyword == QLatin1String("new") && kwEnd < s && (blankBefore || beforeKw == u'=')) || classLike) {
            setWord();
            Context.Kind = base + 4;
            // With an argument list the span covers it; a following "::" gives the PhpKindExtends
            // kind instead.
            if (Ch(text, e) == u'(') {
                int q = e;
                QString args;
                bool closed = false;
                ReadCallArguments(text, q, false, args, closed);
                Context.WordLength = q - Context.WordStart;
            }
            if (Ch(text, e) == u':' && Ch(text, e + 1) == u':')
                Context.Kind = PhpKindExtends;
            // Abstract classes are left out.
            for (const TPhpItem &it : listed())
                if (it.ItemScope != pscAbstract)
                    Context.Items.append(it);
            return true;
        }
        if (keyword == QLatin1String("use") && blankBefore && kwEnd < s) {
            setWord();
            static const QRegularExpression classWord(QStringLiteral("\\sclass\\s"));
            // A whitespace-delimited "class" anywhere before the caret makes this a trait use, so
            // only traits are offered; otherwise only non-trait classes, for a namespace use.
            const bool inClass = text.left(sel).contains(classWord);
            Context.Kind = inClass ? PhpKindTraitUse : PhpKindNamespaceUse;
            TPhpItems items;
            GetPhpItemsWithIncludes(text, FileName, {int(pitClass)}, items, true, P, sources);
            for (const TPhpItem &it : items)
                if ((it.ItemScope == pscTrait) == inClass)
                    Context.Items.append(it);
            return true;
        }
    }

    // A plain word.
    if (Forced || AllowPlainWord) {
        Context.Kind = base + 1;
        const QChar before = c2, after = Ch(text, P);
        auto sep = [](QChar c) { return c.isNull() || CharSets::Blanks.Has(c) || PhpOperator.Has(c); };
        // Caret past the end of the line: no word, and LineOffset holds how far beyond the end the
        // caret is.
        if (beyondLine) {
            Context.WordStart = Editor.CaretColumn();
            Context.LineOffset = Editor.CaretColumn() - Editor.LineEndColumn();
            return true;
        }
        // Between separators the word is empty, at the caret.
        if (sep(before) && sep(after)) {
            Context.WordStart = P;
            return true;
        }
        int at = sel;
        if (CharSets::Blanks.Has(before) && PhpName.Has(after))
            at = SkipFwd(text, P, PhpName) - 1; // into the word after a blank caret
        const QString style = Editor.StyleAt(at);
        const int s = SkipBack(text, at, PhpName);
        const bool afterBlank = CharSets::Blanks.Has(Ch(text, s));
        if (style == QLatin1String("tphpident") || style == QLatin1String("tphpresword")
            || style == QLatin1String("tnone") || (style == QLatin1String("tphpsymbol") && afterBlank)) {
            const int e = SkipFwd(text, s + 1, PhpName);
            QString word = text.mid(s, e - s - 1);
            // Unless forced, the letters of an opening "<?php" tag give no word.
            if (!Forced && Ch(text, s) == u'?' && Ch(text, s - 1) == u'<'
                && QStringLiteral("php").startsWith(word, Qt::CaseInsensitive))
                word.clear();
            if (!word.isEmpty()) {
                Context.WordStart = s + 1;
                Context.WordLength = int(word.size());
                Context.Word = word;
                // A name directly followed by "()" keeps it, the form functions are listed in.
                if (text.mid(e - 1, 2) == QLatin1String("()"))
                    Context.Word += QLatin1String("()");
                return true;
            }
        }
    }
    // On failure the context is cleared but keeps the Kind a branch last set, for example base + 2
    // after a member chain with no items.
    const int kind = Context.Kind;
    Context = TPhpCaretContext();
    Context.Kind = kind;
    return false;
}

bool FindPhpDeclaration(const TPhpCaretEditor &Editor, int BaseKind, const QString &FileName,
                        const TPhpLookupSources &Sources, const TCollectMemberWords &Collect, int &Position,
                        QString &DeclFile)
{
    Position = 0;
    DeclFile.clear();
    const QString text = Editor.Text();
    // The caret is at least 1, so the backward scan starts inside the text; a '$' before the
    // identifier is kept in it.
    const int caret = std::max(Editor.SelStart(), 1);
    int s = SkipBack(text, caret, Ident);
    if (Ch(text, s) == u'$')
        --s;
    const int e = SkipFwd(text, caret + 1, Ident);
    const QString ident = text.mid(s, e - s - 1);
    if (ident.isEmpty())
        return false;
    TPhpCaretContext ctx;
    ctx.Kind = BaseKind;
    // Forced, with plain words and libraries allowed, so that most identifiers get a context; its
    // Kind picks the lookup below.
    if (!GetPhpCaretContext(Editor, true, true, true, Sources, FileName, Collect, ctx))
        return false;
    TPhpItems own;
    ParsePhpItems(text, false, false, own);
    QString qualified = ident;
    ResolvePhpName(qualified, ctx.Namespace, own);
    // A declaration without a file path of its own is in the current file.
    auto answer = [&](const TPhpItem &It) {
        Position = It.Start;
        DeclFile = It.FilePath.isEmpty() ? FileName : It.FilePath;
        return true;
    };
    const int k = ctx.Kind;
    // Variable kind: variables parsed up to the caret, matched against the identifier including
    // any '$'.
    if (k == BaseKind) {
        TPhpItems vars;
        QString found;
        ParsePhpSource(text, true, false, false, true, false, caret, QString(), found, 1, vars);
        for (const TPhpItem &it : vars)
            if (it.ItemType == pitVariable && it.Name == ident)
                return answer(it);
    } else if (k == BaseKind + 4 || k == PhpKindExtends || k == PhpKindTraitUse || k == PhpKindNamespaceUse) {
        // Class kinds: the classes the context listed, matched by resolved or plain name.
        for (const TPhpItem &it : ctx.Items)
            if (it.ItemType == pitClass && (it.Name == qualified || it.Name == ident))
                return answer(it);
    } else if (k == BaseKind + 1) {
        TPhpItems items;
        GetPhpItemsWithIncludes(text, FileName, {int(pitFunction), int(pitConstant)}, items, true,
                                Editor.SelStart(), Sources);
        // A match on the name resolved against the namespace and the file's own items wins over a
        // plain-name match anywhere in the list.
        for (const TPhpItem &it : items)
            if (it.Name == qualified)
                return answer(it);
        for (const TPhpItem &it : items)
            if (it.Name == ident)
                return answer(it);
    } else if (k == BaseKind + 2) {
        // Members may be listed with a leading '$', so both forms are tried.
        for (const TPhpItem &it : ctx.Items)
            if (it.Name == ident || it.Name == u'$' + ident)
                return answer(it);
    }
    return false;
}
