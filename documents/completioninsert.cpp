/*
 * Turns a chosen completion item into the text the editor inserts, with its hint, follow-up action
 * and caret correction, and also answers the replaced range, the characters that continue a
 * completion word and the list row matching a typed word. PrepareCompletionInsert works in steps
 * on one TCompletionInsert: it cuts the markers, strips the prefixes, calls the plug-in signal,
 * and then applies one rule block per family of kinds. A kind changed by one step steers the later
 * ones; for example "#bool#" turns kind 1 into kind 5, which the markup block writes as
 * name="name". CSS and markup value entries go through CssValueEntry, which opens the matching
 * dialog callback and keeps the word at the caret when the callback is missing or cancelled.
 * CaretBack and HintCache come last, from the final kind and action.
 */
#include "completioninsert.h"

#include "constants.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Cuts Open ... Close out of Text; answers the trimmed text between.
QString CutMarker(QString &Text, const QString &Open, const QString &Close)
{
    // Without Open the text stays as it is and the answer is empty; without Close everything from
    // Open to the end is cut. Example: "a#HINTSTART# x #HINTEND#b" leaves "ab" and answers "x".
    const qsizetype a = Text.indexOf(Open);
    if (a < 0)
        return QString();
    const qsizetype b = Text.indexOf(Close, a + Open.size());
    const qsizetype end = b < 0 ? Text.size() : b + Close.size();
    const QString inner = Text.mid(a + Open.size(), (b < 0 ? Text.size() : b) - a - Open.size()).trimmed();
    Text.remove(a, end - a);
    return inner;
}

bool OneOf(int K, std::initializer_list<int> Set) { return std::find(Set.begin(), Set.end(), K) != Set.end(); }

QString Quoted(const QString &S, QChar Q) { return Q + S + Q; }

// The value from WordStart up to the first of Stops; *Stop the character
// that ended it (null at the text end).
QString ValueFrom(const QString &T, int WordStart, const QString &Stops, QChar *Stop)
{
    // WordStart is 1-based, so one less is the string index of the word's first character; a start
    // of 0 or below becomes 0.
    int i = std::max(0, WordStart - 1);
    const int from = i;
    while (i < T.size() && !Stops.contains(T.at(i)))
        ++i;
    *Stop = i < T.size() ? T.at(i) : QChar();
    return T.mid(from, i - from);
}

QString CssValueEntry(TCompletionInsert &In, const TCompletionDialogs &D, const QString &Text, bool Url)
{
    const QString v = In.ListItemAtCursor;
    QString result;
    // A missing or cancelled dialog answers the word at the caret, so nothing visible changes.
    auto run = [&](const std::function<bool(const QString &, QString &)> &Dialog, const QString &Value) {
        return Dialog && Dialog(Value, result) ? result : v;
    };
    if (Text == QLatin1String("Choose Image...") || Text == QLatin1String("Choose URL...")) {
        QString path;
        if (!D.ChooseFile || !D.ChooseFile(Text.startsWith(QLatin1String("Choose Image")), path))
            return v;
        // CSS entries wrap the path as url(...); the other callers take the bare path.
        const QString rel = DocumentRelativePath(In.DocumentFileName, path);
        return Url ? QStringLiteral("url(") + rel + u')' : rel;
    }
    if (Text == QLatin1String("Choose Font..."))
        return run(D.FontFamily, v);
    if (Text == QLatin1String("Text Shadow...")) {
        QChar stop;
        QString value = ValueFrom(In.DocumentText, In.WordStart, QStringLiteral("\r,:;}"), &stop);
        // Example: the document text "1px red\n color:" stops at the colon; "color" and then the
        // trailing blanks are cut off, which leaves "1px red".
        if (stop == u':') {
            // The next declaration's property name follows: leave it out.
            int e = int(value.size());
            while (e > 0 && (value.at(e - 1).isLetterOrNumber() || value.at(e - 1) == u'-'))
                --e;
            value.truncate(e);
        }
        while (!value.isEmpty() && (value.back() == u' ' || value.back() == u'\t' || value.back() == u'\n'))
            value.chop(1);
        // The replaced word grows to the whole old value, so the dialog's result replaces all of
        // it.
        In.WordLength = int(value.size());
        return run(D.TextShadow, value);
    }
    if (Text == QLatin1String("Box Shadow..."))
        return run(D.BoxShadow, v);
    if (Text == QLatin1String("Gradient..."))
        return run(D.Gradient, v);
    if (Text == QLatin1String("Choose Color...")) {
        QChar stop;
        // The scan is only for its stopping character: when a colon comes first, the dialog starts
        // empty and nothing is replaced.
        ValueFrom(In.DocumentText, In.WordStart, QStringLiteral("\r,:;{}"), &stop);
        QString value = v;
        if (stop == u':') {
            value.clear();
            In.WordLength = 0;
        }
        return run(D.Color, value);
    }
    auto edit = [&](int Kind, const QString &Units) {
        return D.EditValue && D.EditValue(Kind, Units, v, result) ? result : v;
    };
    if (Text == QLatin1String("Percentage..."))
        return edit(0, QString());
    if (Text == QLatin1String("Number..."))
        return edit(1, QString());
    static const char *const unitEntries[] = {"Length...",     "Time...",      "Angle...",
                                              "Frequency...",  "Resolution...", "Semitones...",
                                              "Decibel...",    "Flex factor..."};
    // Units[0] holds the "<number>" list, so entry i takes Units[i + 1]; "Length..." uses
    // Units[1].
    for (int i = 0; i < 8; ++i)
        if (Text == QLatin1String(unitEntries[i]))
            return edit(2, In.Units[size_t(i + 1)]);
    // Any other text is a plain value and goes in as chosen.
    return Text;
}

} // namespace

QString DocumentRelativePath(const QString &Document, const QString &File)
{
    const QString file = QDir::fromNativeSeparators(File);
    if (Document.isEmpty() || Document.startsWith(u'*'))
        return QStringLiteral("file:///") + (file.startsWith(u'/') ? file.mid(1) : file);
    return QFileInfo(Document).absoluteDir().relativeFilePath(file);
}

void PrepareCompletionInsert(TCompletionInsert &In, const TCompletionDialogs &D)
{
    QString &T = In.Text;
    int &K = In.Kind;
    // 2. Markers.
    In.Hint = CutMarker(T, QStringLiteral("#HINTSTART#"), QStringLiteral("#HINTEND#"));
    CutMarker(T, QStringLiteral("#DOCSTART#"), QStringLiteral("#DOCEND#"));
    In.ItemType = CutMarker(T, QStringLiteral("#ITEMTYPESTART#"), QStringLiteral("#ITEMTYPEEND#"));
    QString &H = In.Hint;
    // 3.
    if (!In.AutoComplete)
        return;
    // 4.
    if (T.startsWith(QLatin1String("#bool#"))) {
        // Both prefixes are six characters long. "#bool#" turns kind 1 into 5 (name="name"), and
        // "#noex#" turns it into 40 (the bare name).
        T.remove(0, 6);
        if (K == 1)
            K = 5;
    } else if (T.startsWith(QLatin1String("#noex#"))) {
        T.remove(0, 6);
        if (K == 1)
            K = 40;
    }
    if (D.AutoCompleteInsertSignal) {
        bool handled = false;
        // A handled item gets kind 101, which no rule below matches; the range fields the plug-in
        // sets feed CompletionReplacedRange.
        D.AutoCompleteInsertSignal(K, In.ListItemAtCursor, T, handled, In.LineOffset, In.WordLength, In.WordStart);
        if (handled)
            K = 101;
    }
    // 5. Functions.
    if (K == 18) {
        if (T.startsWith(u'$'))
            T.remove(0, 1);
    } else if (OneOf(K, {19, 20, 22, 33, 34, 35})) {
        const QString &w = In.ListItemAtCursor;
        // With "()" just before the word's last character, brackets are neither added nor removed.
        const bool emptyParams = w.size() >= 3 && w.mid(w.size() - 3, 2) == QLatin1String("()");
        if (!T.isEmpty() && !emptyParams) {
            if (OneOf(K, {20, 33, 34, 35})) {
                if (T.endsWith(u')'))
                    K = 21;
                // A "(" already follows the word, so the item's own "()" goes and no hint is
                // shown.
                if (T.endsWith(QLatin1String("()")) && In.ParenFollows) {
                    T.chop(2);
                    H.clear();
                }
            } else if (In.ItemType != QLatin1String("const") && In.ItemType != QLatin1String("class")) {
                if (In.ParenFollows)
                    H.clear();
                else
                    T += QStringLiteral("()");
            }
        }
        In.ActionAfterAC = TACAction::acaHint;
    }
    // 6. JavaScript.
    if (K == 10 || OneOf(K, {12, 13, 14, 15})) {
        In.ActionAfterAC = TACAction::acaReject;
        if (K == 15) {
            T.remove(u'\'');
            T.remove(u'"');
            T = Quoted(CssValueEntry(In, D, T, false), u'\'');
        } else if (K == 10 && T.endsWith(u')')) {
            if (T.endsWith(QLatin1String("()"))) {
                if (In.ParenFollows)
                    T.chop(2);
            } else {
                // The full signature becomes the hint and only the name is inserted. Example:
                // "add(a, b)" with no "(" after it inserts "add()", and kind 11 later puts the
                // caret between the brackets.
                H = T;
                T = T.left(T.indexOf(u'('));
                if (!In.ParenFollows) {
                    T += QStringLiteral("()");
                    K = 11;
                }
                In.ActionAfterAC = TACAction::acaHint;
                const QString lower = T.toLower();
                if (lower.startsWith(QLatin1String("getelementsbyname"))
                    || lower.startsWith(QLatin1String("getelementbyid"))
                    || lower.startsWith(QLatin1String("getelementsbytagname"))) {
                    // These three reopen the list instead of showing a hint.
                    In.ActionAfterAC = TACAction::acaDisplayAC;
                    H.clear();
                }
            }
        }
    }
    // 7. CSS.
    if (OneOf(K, {6, 7, 8, 9, 16, 17, 50})) {
        In.ActionAfterAC = TACAction::acaReject;
        // Property names get ": " and reopen the list for the value; values get ";" for kind 7 and
        // double quotes for kind 17.
        if (K == 6 || K == 9) {
            T += QStringLiteral(": ");
            In.ActionAfterAC = TACAction::acaDisplayAC;
        } else {
            T = CssValueEntry(In, D, T, true);
            if (K == 7)
                T += u';';
            else if (K == 17)
                T = Quoted(T, u'"');
        }
        if (In.Kind0 == 1)
            T.prepend(QStringLiteral(": "));
    }
    // Markup.
    if (OneOf(K, {0, 1, 2, 3, 4, 5, 40})) {
        In.ActionAfterAC = TACAction::acaReject;
        switch (K) {
        case 0: T = CssValueEntry(In, D, T, false); break;
        case 1:
            T += QStringLiteral("=\"\"");
            In.ActionAfterAC = TACAction::acaDisplayAC;
            break;
        case 2: T = Quoted(CssValueEntry(In, D, T, false), u'"'); break;
        case 3: T = CssValueEntry(In, D, T, false) + u'='; break;
        case 4:
            // With Kind0 4 only ">" is added; otherwise the entry is a value, and with HTML
            // completion on, the end tag follows.
            if (In.Kind0 == 4) {
                T += u'>';
            } else {
                T = CssValueEntry(In, D, T, false);
                if (In.HtmlAutoComplete)
                    In.ActionAfterAC = TACAction::acaAddClosing;
            }
            break;
        // Example: "checked" becomes checked="checked".
        case 5: T = T + QStringLiteral("=\"") + T + u'"'; break;
        default: break;
        }
    }
    if (K == 23) {
        T = Quoted(T, u'\'');
    } else if (K == 24) {
        // At most two leading "@" are stripped; an item ending in ")" becomes kind 25 with a hint.
        for (int i = 0; i < 2 && T.startsWith(u'@'); ++i)
            T.remove(0, 1);
        if (T.endsWith(u')')) {
            K = 25;
            In.ActionAfterAC = TACAction::acaHint;
        }
    }
    if (OneOf(K, {28, 29, 30, 31, 32})) {
        In.ActionAfterAC = TACAction::acaReject;
        if (K == 30) {
            T += QStringLiteral("=\"\"");
            In.ActionAfterAC = TACAction::acaHint;
        }
    }
    // 8. Templates.
    if (K == 99) {
        QString expanded = T;
        // The prompts work on a copy. When they are cancelled or missing, the list's template text
        // goes in instead, and a blank one becomes a single space.
        if (D.ExpandSnippetPrompts && D.ExpandSnippetPrompts(expanded)) {
            T = expanded;
        } else {
            T = In.CurrentTemplateString;
            if (T.trimmed().isEmpty())
                T = QStringLiteral(" ");
        }
    }
    // 9.
    if (In.ActionAfterAC == TACAction::acaHint)
        In.HintCache = H;
    // The caret correction after the insertion: one character back (into
    // the `=""` or the brackets) unless the kind keeps the caret at the end
    // of the inserted text.
    const bool hint = In.ActionAfterAC == TACAction::acaHint;
    const bool call = (K >= 19 && K <= 22) || K == 25;
    // Example: kind 11 "add()" steps back one, into the brackets; kind 21 with an empty HintCache
    // keeps the caret after ")".
    const bool keeps = (hint && call && In.HintCache.isEmpty())
                       || (hint && (K == 19 || K == 21)
                           && (In.ItemType == QLatin1String("class") || In.ItemType == QLatin1String("const")));
    In.CaretBack = (K == 1 || K == 11 || K == 30 || (call && !keeps)) ? 1 : 0;
}

TCompletionRange CompletionReplacedRange(int Kind, int WordStart, int WordLength, int LineOffset, int D,
                                         bool Selected)
{
    TCompletionRange r;
    if (Selected)
        LineOffset = 0;
    const bool always = (Kind >= 0 && Kind <= 17) || (Kind >= 28 && Kind <= 32) || Kind == 40 || Kind == 50;
    const bool withWord = (Kind >= 18 && Kind <= 27) || (Kind >= 33 && Kind <= 35) || Kind == 99 || Kind == 101
                          || Kind == -1;
    // With a selection the editor's own range stays. The "always" kinds replace even an empty
    // word, while the withWord kinds need one that is not empty.
    if (!(always || (withWord && WordLength != 0)) || Selected)
        return r;
    r.Replace = true;
    // Characters typed since the list opened widen the range, and only then does the line offset
    // move its start. Example: WordStart 10, WordLength 3, D 2 and LineOffset 4 give Start 14,
    // Length 5 and Padding 4.
    r.Start = WordStart + (D != 0 ? LineOffset : 0);
    r.Length = std::max(D, 0) + WordLength;
    r.Padding = LineOffset;
    return r;
}

bool ContinuesCompletionWord(QChar C, int DocType, int CodeKind)
{
    if (C == u'\b' || C == u'-' || C == u'_' || C.isLetterOrNumber())
        return true;
    if (C == u'\\')
        return DocType == dtPHP;
    // '$' continues the word in JavaScript, and in HTML or SVG only at code kind 4.
    if (C == u'$')
        return DocType == dtJavaScript || ((DocType == dtHTML || DocType == dtSVG) && CodeKind == 4);
    return false;
}

int FindCompletionRow(const QStringList &Rows, const QStringList &Names, int Kind, const QString &Typed,
                      QString &ListItemAtCursor)
{
    auto clean = [](QString S) {
        S.remove(u'"');
        S.remove(u'\'');
        return S;
    };
    QString w = clean(Typed.trimmed().toUpper());
    // The first search of kinds 0 and 4 matches on the word at the caret; "###" then marks it
    // used, so later calls match on Typed.
    if ((Kind == 0 || Kind == 4) && ListItemAtCursor != QLatin1String("###")) {
        w = clean(ListItemAtCursor.toUpper());
        ListItemAtCursor = QStringLiteral("###");
    }
    // For kind 99 with names, the answered index counts in Names.
    const QStringList &rows = Kind == 99 && !Names.isEmpty() ? Names : Rows;
    for (int i = 0; i < rows.size(); ++i) {
        QString r = rows.at(i);
        if (r.startsWith(QLatin1String("#bool#")) || r.startsWith(QLatin1String("#noex#")))
            r.remove(0, 6);
        r = clean(r);
        // A case-blind prefix match: an empty word matches row 0, and a row shorter than the word
        // never matches.
        if (r.left(w.size()).compare(w, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
