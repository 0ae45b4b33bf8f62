/*
 * Converts the items that the PHP, JavaScript and CSS parsers find, either in one given text or in
 * the global project index, into one list of TProjectSymbol, and ranks such a list against a
 * query. TextSymbols has the text, so it fills in the line and column of each symbol.
 * IndexedProjectSymbols passes a null text, so lines stay -1 and PHP and JavaScript positions are
 * marked as counting breaks as two. FilterSymbols then works on either list.
 */
#include "gotoanythingsymbols.h"

#include "fuzzy.h"

#include "codeindexitems.h"
#include "codeindexscanner.h"
#include "jsmodel.h"
#include "jsparser.h"
#include "langutil_css.h"
#include "langutil_cssitems.h"
#include "langutil_markup.h"
#include "phpmodel.h"
#include "phpparser.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// A non-empty Label replaces each item's own path. Item types outside the four cases are dropped,
// and a class name of "unknown" is shown as no class. Line and column are filled only when Text is
// not null and Start is positive; Start is 1-based, hence the minus one.
void AddPhp(const TPhpItems &Items, const QString &Label, const QString &Text, const QString &Excluded,
            QList<TProjectSymbol> &Out)
{
    for (const TPhpItem &item : Items) {
        const QString file = Label.isEmpty() ? item.FilePath : Label;
        if (!Excluded.isEmpty() && file == Excluded)
            continue;
        TProjectSymbol s;
        switch (item.ItemType) {
        case pitClass: s.SymbolType = stClass; break;
        case pitFunction: s.SymbolType = item.ClassName.isEmpty() ? stFunction : stClassMethod; break;
        case pitProperty: s.SymbolType = stClassProperty; break;
        case pitConstant: s.SymbolType = stOther; break;
        default: continue;
        }
        s.Name = item.Name;
        s.DispName = !item.ClassName.isEmpty() && item.ClassName != u"unknown"
                         ? item.ClassName + (item.isStatic ? QStringLiteral("::") : QStringLiteral("->")) + item.Name
                         : item.Name;
        s.FPath = file;
        s.Position = item.Start;
        s.BreaksAsTwo = Text.isNull();
        if (!Text.isNull() && item.Start > 0)
            TextPointOfOffset(Text, item.Start - 1, s.Line, s.Column);
        Out.append(s);
    }
}

// Null entries are skipped. Functions, methods and classes all become stFunction, so TypeBonus
// gives each of them 7.
void AddJs(const TPArrJsItems &Items, const QString &Label, const QString &Text, const QString &Excluded,
           QList<TProjectSymbol> &Out)
{
    for (const auto &item : Items) {
        if (!item)
            continue;
        const TJsItemType t = item->ItemType;
        if (t != TJsItemType::jitFunction && t != TJsItemType::jitFunction2 && t != TJsItemType::jitMethod &&
            t != TJsItemType::jitClass)
            continue;
        const QString file = Label.isEmpty() ? item->FilePath : Label;
        if (!Excluded.isEmpty() && file == Excluded)
            continue;
        TProjectSymbol s;
        s.Name = s.DispName = item->Name;
        s.SymbolType = stFunction;
        s.FPath = file;
        s.Position = item->Start;
        s.BreaksAsTwo = Text.isNull();
        if (!Text.isNull() && item->Start > 0)
            TextPointOfOffset(Text, item->Start - 1, s.Line, s.Column);
        Out.append(s);
    }
}

// Items without a path are dropped and BreaksAsTwo stays false. Classes get a "." prefix and ids a
// "#", so the query "#main" can find the id main.
void AddCss(const TCSSItems &Items, const QString &Text, const QString &Excluded, QList<TProjectSymbol> &Out)
{
    for (const TCSSItem &item : Items) {
        if (item.FilePath.isEmpty() || (!Excluded.isEmpty() && item.FilePath == Excluded))
            continue;
        TProjectSymbol s;
        s.Name = item.ItemType == TCSSItemType::citCSSClass ? QStringLiteral(".") + item.Name
                 : item.ItemType == TCSSItemType::citCSSId  ? QStringLiteral("#") + item.Name
                                                            : item.Name;
        s.DispName = s.Name;
        s.SymbolType = stCss;
        s.FPath = item.FilePath;
        s.Position = item.Start;
        if (!Text.isNull() && item.Start > 0)
            TextPointOfOffset(Text, item.Start - 1, s.Line, s.Column);
        Out.append(s);
    }
}

long double TypeBonus(TSymbolType T)
{
    switch (T) {
    case stClass: return 10;
    case stFunction: return 7;
    case stClassMethod: return 5;
    case stClassProperty: return 2;
    default: return 0;
    }
}

// An empty A never matches, so a symbol without a path gets no current-file bonus. cleanPath makes
// "a/./b.php" equal "a/b.php"; the comparison stays case-sensitive.
bool SameFile(const QString &A, const QString &B)
{
    return !A.isEmpty() && QDir::cleanPath(A) == QDir::cleanPath(B);
}

} // namespace

void TextPointOfOffset(const QString &Text, qsizetype Offset, int &Line, int &Column, bool BreaksAsTwo)
{
    const qsizetype n = Text.size();
    qsizetype i = 0, counted = 0, lineStart = 0;
    int line = 0;
    while (i < n && counted < Offset) {
        const QChar c = Text[i];
        if (c != u'\n' && c != u'\r') {
            ++i;
            ++counted;
            continue;
        }
        const qsizetype width = c == u'\r' && i + 1 < n && Text[i + 1] == u'\n' ? 2 : 1;
        i += width;
        counted += BreaksAsTwo ? 2 : width;
        ++line;
        lineStart = counted;
    }
    Line = line;
    Column = static_cast<int>(std::max<qsizetype>(counted - lineStart, 0));
}

QList<TProjectSymbol> TextSymbols(const QString &Text, const QString &FileName, bool IsHtml, bool IsStyleSheet)
{
    QList<TProjectSymbol> out;
    TPhpItems php, defs;
    ParsePhpItems(Text, false, false, php);
    FilterPhpItemsByType({pitClass, pitFunction, pitProperty, pitConstant}, php, defs);
    AddPhp(defs, FileName, Text, QString(), out);
    // Only style sheets skip the JavaScript pass.
    if (!IsStyleSheet) {
        TPArrJsItems js;
        int level = 0;
        ParseJavaScriptItems(Text, IsHtml, level, false, FileName, false, js);
        AddJs(js, FileName, Text, QString(), out);
        FreeJsItems(js);
    }
    TCSSItems css;
    // A text that is neither a style sheet nor HTML gets no CSS symbols.
    if (IsStyleSheet) {
        TStyleSelectors rules;
        ParseStyleSelectors(Text, true, rules);
        ExtractCSSItemsFromSelectors(rules, FileName, css, true);
    } else if (IsHtml) {
        // A page's own "<style>" blocks: each block's rules and custom
        // properties, their positions moved from the block into the page.
        TMarkupBlock block;
        // Each search starts at the previous block's end, and the max with p + 1 keeps the loop
        // moving even if TagEnd does not advance.
        for (int p = 1; GetNextMarkupBlock(Text, p, QStringLiteral("style"), block);
             p = std::max(block.TagEnd, p + 1)) {
            TStyleSelectors rules;
            ParseStyleSelectors(block.Contents, true, rules, TCssBlockDetail::VariablesOnly);
            // Position - 1 turns the 1-based starts inside the block into 1-based positions in the
            // page.
            const int offset = block.Position - 1;
            for (TStyleSelector &r : rules) {
                r.Start += offset;
                for (TCSSVariable &v : r.Variables)
                    v.VarStart += offset;
            }
            ExtractCSSItemsFromSelectors(rules, FileName, css, true);
        }
    }
    // Duplicates are removed across all blocks at once.
    RemoveDuplicateCSSItems(css);
    AddCss(css, Text, QString(), out);
    return out;
}

QList<TProjectSymbol> IndexedProjectSymbols(const QString &ExcludedFile)
{
    QList<TProjectSymbol> out;
    if (!CodeIndexItems)
        return out;
    TPhpItems php;
    CodeIndexItems->GetPhpItems({pitClass, pitFunction, pitProperty, pitConstant}, php, false, QString(), true, false);
    // A null text means no line or column for these symbols, and BreaksAsTwo is set.
    AddPhp(php, QString(), QString(), ExcludedFile, out);
    TPArrJsItems js;
    CodeIndexItems->GetProjectJsItems(js);
    AddJs(js, QString(), QString(), ExcludedFile, out);
    FreeJsItems(js);
    TCSSItems css;
    CodeIndexItems->GetLibItemsCSS(QString(), {TCSSItemType::citCSSClass, TCSSItemType::citCSSId, TCSSItemType::citCssVar},
                                   css, true, false);
    AddCss(css, QString(), ExcludedFile, out);
    return out;
}

// Trailing slashes are cut except for a lone one, and the path must go on with a slash after the
// root, so "/p" does not claim "/pa/x". Example: Root "/p/" and Path "/P/a.php" give the relative
// "a.php".
void SetSymbolPath(TProjectSymbol &Symbol, const QString &Path, const QString &Root)
{
    QString root = Root;
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    if (!root.isEmpty() && Path.startsWith(root + u'/', Qt::CaseInsensitive)) {
        Symbol.FPath = Path.mid(root.size() + 1);
        Symbol.IsRelativeFPath = true;
    } else {
        Symbol.FPath = Path;
        Symbol.IsRelativeFPath = false;
    }
}

TSymbolFilteringResults FilterSymbols(const QString &Filter, const QList<TProjectSymbol> &Symbols,
                                      const QString &CurrentFile, const QString &BasePath, int Limit)
{
    TSymbolFilteringResults results;
    // The filter is lowered once; Name is passed to the fuzzy functions as it stands.
    const QString s = Filter.toLower();
    if (s.isEmpty())
        return results;
    for (const TProjectSymbol &sym : Symbols) {
        if (!FuzzyPathMatches(s, sym.Name))
            continue;
        long double score = FuzzyPathScore(s, sym.Name) + TypeBonus(sym.SymbolType);
        // Relative paths are rebuilt under BasePath so they can be compared with CurrentFile.
        const QString file = sym.IsRelativeFPath ? BasePath + u'/' + sym.FPath : sym.FPath;
        if (SameFile(file, CurrentFile))
            score += 100;
        // After entries of equal score.
        const auto at = std::upper_bound(results.begin(), results.end(), score,
                                         [](long double Score, const TSymbolFilteringResult &R) { return Score > R.Score; });
        // upper_bound on the descending list places the new entry after all entries of equal
        // score, so ties keep list order.
        results.insert(at, {sym, score});
        // The scan stops as soon as Limit results are held, so only the first Limit matching
        // symbols in list order are ranked.
        if (results.size() > Limit - 1)
            break;
    }
    return results;
}
