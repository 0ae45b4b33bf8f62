/*
 * Holds the name and list procedures of the PHP code model. Alias records
 * (pitNamespaceOrClassAlias) drive name qualification: ResolvePhpName tries a leading backslash
 * first, then StartsWithPhpAlias and ExpandPhpAlias, then the current namespace. ListPhpNamespaces
 * has its own small scanner from the first "<?". It steps over comments, strings, heredocs and
 * "?>" sections and counts braces, so it reports "namespace" keywords only at brace depth 0. The
 * duplicate filters key each item with PhpItemKey and keep the first item of each key.
 */
#include "phpmodel.h"

#include "langutil_funccall.h"
#include "langutil_scan.h"

#include <QSet>

namespace {

const TCharSet PhpNameChars = CharSets::LettersDigits + TCharSet("\\_");
const TCharSet WordChars = CharSets::LettersDigits + TCharSet("_");

// 1-based character access. An out-of-range position gives a null QChar, so a look-ahead past
// either end never matches a real character.
inline QChar Ch(const QString &T, qsizetype i) { return i >= 1 && i <= T.size() ? T[i - 1] : QChar(); }

} // namespace

bool StartsWithPhpAlias(const QString &Name, const TPhpItems &Items)
{
    for (const TPhpItem &it : Items) {
        if (it.ItemType != pitNamespaceOrClassAlias || it.Name.isEmpty())
            continue;
        // The second test indexes Name just past the alias. That index is in range because Name
        // starts with the alias and is not equal to it, so it is longer. Alias "Db" matches "Db"
        // and "Db\Conn" but not "DbConn".
        if (Name == it.Name || (Name.startsWith(it.Name) && Name[it.Name.size()] == u'\\'))
            return true;
    }
    return false;
}

QString ExpandPhpAlias(const QString &Name, const TPhpItems &Items)
{
    for (const TPhpItem &it : Items) {
        if (it.ItemType != pitNamespaceOrClassAlias || it.Name.isEmpty())
            continue;
        if (Name == it.Name)
            return it.Contents;
        // Items are tried in list order and the first matching alias wins. Example: an alias with
        // Name "Db" and Contents "App\Database" turns "Db\Conn" into "App\Database\Conn".
        if (Name.startsWith(it.Name) && Name[it.Name.size()] == u'\\')
            return it.Contents + Name.mid(it.Name.size());
    }
    return Name;
}

void ResolvePhpName(QString &Name, const QString &Namespace, const TPhpItems &Items)
{
    // A leading "\" marks a name as already qualified, so it is neither expanded nor prefixed.
    // With namespace "App" and no alias, "Foo" becomes "App\Foo" and "\Foo" becomes "Foo". An
    // empty Name stays empty.
    if (Name.startsWith(u'\\'))
        Name.remove(0, 1);
    else if (StartsWithPhpAlias(Name, Items))
        Name = ExpandPhpAlias(Name, Items);
    else if (!Namespace.isEmpty() && !Name.isEmpty())
        Name = Namespace + u'\\' + Name;
}

void AppendPhpItem(const TPhpItem &Item, TPhpItems &Items) { Items.append(Item); }

void ListPhpNamespaces(const QString &Text, TPhpItems &Items)
{
    Items.clear();
    const QString low = LowerCopy(Text);
    const int len = int(Text.size());
    // Without a "<?" opener there is no PHP code, and Items stays empty after the clear above.
    qsizetype open = low.indexOf(QLatin1String("<?"));
    if (open < 0)
        return;
    // p is 1-based while open is 0-based, so open + 3 is the first character after "<?".
    int p = int(open) + 3;
    int depth = 0;
    while (p <= len) {
        const QChar c = low[p - 1];
        const QChar n = Ch(low, p + 1);
        if ((c == u'/' && n == u'/') || c == u'#') {
            // To the line end, or before "?>" on the line.
            while (p <= len && low[p - 1] != u'\r' && low[p - 1] != u'\n'
                   && !(low[p - 1] == u'?' && Ch(low, p + 1) == u'>'))
                ++p;
        } else if (c == u'/' && n == u'*') {
            const qsizetype e = low.indexOf(QLatin1String("*/"), p + 1);
            p = e < 0 ? len + 1 : int(e) + 3;
        } else if (c == u'<' && n == u'<' && Ch(low, p + 2) == u'<') {
            // Heredoc or nowdoc: the label is read from Text after optional spaces or tabs and one
            // optional quote.
            int q = p + 3;
            while (Ch(low, q) == u' ' || Ch(low, q) == u'\t')
                ++q;
            if (Ch(low, q) == u'"' || Ch(low, q) == u'\'')
                ++q;
            const int ls = q;
            while (WordChars.Has(Ch(Text, q)))
                ++q;
            const QString label = Text.mid(ls - 1, q - ls);
            // With no label, only the three "<" characters are stepped over.
            if (label.isEmpty()) {
                p += 3;
                continue;
            }
            const int e = FindHeredocEnd(Text, label, q);
            // A zero from FindHeredocEnd means no closing label was found, and the scan ends.
            p = e == 0 ? len + 1 : e + int(label.size());
        } else if (c == u'"' || c == u'\'') {
            SkipQuotedString(low, p, c);
        } else if (c == u'{') {
            ++depth;
            ++p;
        } else if (c == u'}') {
            // Depth never goes below zero, so a stray "}" does not hide later top-level
            // declarations.
            depth = std::max(0, depth - 1);
            ++p;
        } else if (c == u'?' && n == u'>') {
            // The text between "?>" and the next "<?" is not PHP. The scan resumes after the next
            // opener, or ends if there is none.
            const qsizetype e = low.indexOf(QLatin1String("<?"), p + 1);
            p = e < 0 ? len + 1 : int(e) + 3;
        } else if (depth == 0 && c == u'n' && low.mid(p - 1, 9) == QLatin1String("namespace")
                   && !WordChars.Has(Ch(low, p - 1)) && Ch(low, p - 1) != u'$' && Ch(low, p - 1) != u'>'
                   && Ch(low, p - 1) != u':' && CharSets::Blanks.Has(Ch(low, p + 9))) {
            // A declaration counts only at depth 0 and only as a keyword. The character before it
            // must not be a word character, "$", ">" (as in "->") or ":" (as in "::"), and a blank
            // must follow it.
            int q = p + 9;
            while (CharSets::Blanks.Has(Ch(Text, q)))
                ++q;
            const int ns = q;
            while (PhpNameChars.Has(Ch(Text, q)))
                ++q;
            TPhpItem it;
            it.ItemType = pitNamespaceDeclaration;
            it.Name = Text.mid(ns - 1, q - ns);
            // Start is the 1-based position of the "namespace" keyword.
            it.Start = p;
            Items.append(it);
            while (CharSets::Blanks.Has(Ch(Text, q)))
                ++q;
            // A namespace without a block runs to the end of the file, so the list ends here. With
            // a block, the scan goes on at the "{", which raises the depth so that nothing inside
            // the block is taken.
            if (Ch(Text, q) != u'{')
                return;
            p = q;
        } else {
            ++p;
        }
    }
}

QString PhpItemKey(const TPhpItem &Item)
{
    // The NUL keeps Name and ClassName apart: Name "ab" with ClassName "c" and Name "a" with
    // ClassName "bc" get different keys.
    return QString::number(int(Item.ItemType)) + Item.Name + QChar(0) + Item.ClassName;
}

void RemoveDuplicatePhpItems(TPhpItems &Items)
{
    TPhpItems out;
    // Merging into an empty list keeps the first item of each key, in order.
    MergePhpItemsUnique(out, Items);
    Items = std::move(out);
}

void MergePhpItemsUnique(TPhpItems &Dest, const TPhpItems &Source)
{
    QSet<QString> seen;
    TPhpItems out;
    out.reserve(Dest.size() + Source.size());
    // Dest is read before Source, so on equal keys the Dest item wins. Keys compare
    // case-sensitively.
    for (const TPhpItems *list : std::initializer_list<const TPhpItems *>{&Dest, &Source})
        for (const TPhpItem &it : *list)
            if (!seen.contains(PhpItemKey(it))) {
                seen.insert(PhpItemKey(it));
                out.append(it);
            }
    Dest = std::move(out);
}
