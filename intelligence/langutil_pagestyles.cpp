/*
 * Gathers the class, id and custom-property names a page or style sheet can offer, and the rules
 * that apply to an element. Sheets reach a shared handler through callbacks. ForEachLinkedSheet
 * walks the page's stylesheet link tags and ForEachImportedSheet walks its import rules. Each
 * resolves the address against the document's path, then reads and parses the file and passes on
 * the file name and rules. CollectStyleSelectors feeds those sheets, then the index items from the
 * installed hook, then the page's own style rules to one handler; CollectCssVariableItems does the
 * same for custom properties. Completion names are deduplicated, so the first source to offer a
 * name keeps it.
 */
#include "langutil_pagestyles.h"

#include "langutil_markup.h"
#include "langutil_scan.h"
#include "paths.h"

#include <QSet>

TGetLibItemsCSS GetLibItemsCSSHook;

bool GetLibItemsCSS(const QString &Text, const QList<TCSSItemType> &Types, TCSSItems &Items, bool IncludeProject,
                    bool IncludeLibraries)
{
    return GetLibItemsCSSHook ? GetLibItemsCSSHook(Text, Types, Items, IncludeProject, IncludeLibraries) : false;
}

namespace {

// The linked sheets of a page, in page order: file name and parsed rules.
void ForEachLinkedSheet(const QString &Html, const QString &DocumentPath,
                        const std::function<void(const QString &, const TStyleSelectors &)> &Visit)
{
    // Tags are searched in a lower-cased copy so "LINK" matches too, but parameters are parsed
    // from the original text so href keeps its case; this relies on both texts sharing positions.
    const QString lower = LowerCopy(Html);
    TMarkupTag tag;
    // Positions in these scanning helpers count from 1, the first character.
    int p = 1;
    while (FindNextTag(lower, p, QStringLiteral("link"), false, tag)) {
        QStringList params;
        TTagData data;
        data.TagStart = tag.Position;
        data.Params = &params;
        ParseTagParams(Html, data);
        // Without a length p could not move past this tag, so the loop ends instead of finding it
        // again.
        if (tag.Length == 0)
            break; // the tag runs to the end of the text
        p = tag.Position + tag.Length;
        if (GetTagParamValue(data, QStringLiteral("rel")).compare(QLatin1String("stylesheet"), Qt::CaseInsensitive) != 0)
            continue;
        const QString href = GetTagParamValue(data, QStringLiteral("href"));
        if (href.isEmpty())
            continue;
        // Files that can't be read, or are empty, are skipped without error.
        const QString path = ResolveLinkPath(DocumentPath, href);
        const QString text = ReadDocumentFile(path);
        if (text.isEmpty())
            continue;
        TStyleSelectors rules;
        ParseStyleSelectors(text, true, rules);
        Visit(path, rules);
    }
}

void ForEachImportedSheet(const QString &Text, const QString &DocumentPath, bool InsideStyleBlock,
                          const std::function<void(const QString &, const TStyleSelectors &)> &Visit)
{
    int offset = 1;
    for (;;) {
        int start = 0, length = 0;
        QString url;
        FindImportRule(Text, start, length, url, offset, InsideStyleBlock);
        // FindImportRule leaves start at 0 when no further rule exists, which ends the walk.
        if (start == 0)
            return;
        // Advancing at least one character ensures progress even for a rule reported with zero
        // length.
        offset = start + std::max(length, 1);
        if (url.isEmpty())
            continue;
        const QString path = ResolveLinkPath(DocumentPath, url);
        const QString text = ReadDocumentFile(path);
        if (text.isEmpty())
            continue;
        TStyleSelectors rules;
        ParseStyleSelectors(text, true, rules);
        Visit(path, rules);
    }
}

bool ContainsNoCase(const QStringList &List, const QString &Name)
{
    for (const QString &s : List) {
        if (s.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

void CollectStyleSelectors(const QString &Html, const QString &ElementName, const QString &DocumentPath,
                           TStyleSelectors &Selectors, const TStyleSearch &Search, int Kind, TCSSItems &Items,
                           bool Completion)
{
    Selectors.clear();
    Items.clear();
    if (Kind != 1 && Kind != 2)
        return;
    const QString element = ElementName.toLower();
    const QChar mark = Kind == 1 ? u'.' : u'#';
    const TCSSItemType type = Kind == 1 ? TCSSItemType::citCSSClass : TCSSItemType::citCSSId;
    // offered keeps names in order for the case-insensitive check against index items;
    // offeredExact gives exact lookups for names from the sheets.
    QStringList offered;
    QSet<QString> offeredExact;
    static const TCharSet selectorChars = CharSets::LettersDigits + TCharSet("-_");

    // Runs once per sheet: splits each selector into space-separated words and feeds each word to
    // completion and, when Search asks for it, to the search for rules that apply to the element.
    auto handle = [&](const QString &FileName, const TStyleSelectors &Rules) {
        for (const TStyleSelector &rule : Rules) {
            const QStringList words = rule.Name.split(u' ', Qt::SkipEmptyParts);
            for (const QString &word : words) {
                // A one-character word, such as a lone '.' or a one-letter tag, can't hold both a
                // mark and a name.
                if (word.size() < 2)
                    continue;
                if (Completion) {
                    const qsizetype at = word.indexOf(mark);
                    // A word offers its name when the mark starts it (".note"), follows a
                    // universal selector ("*.note") or follows the element's own tag ("p.note" for
                    // element p); "div.note" is ignored for p.
                    if (at >= 0
                        && (at == 0 || (at == 1 && word[0] == u'*') || word.left(at).toLower() == element)) {
                        QString name = word.mid(at + 1);
                        // Pseudo-classes are cut off: "a.btn:hover" offers "btn".
                        const qsizetype colon = name.indexOf(u':');
                        if (colon >= 0)
                            name.truncate(colon);
                        if (!name.isEmpty() && !offeredExact.contains(name)) {
                            offeredExact.insert(name);
                            offered.append(name);
                            // Sheet items carry the sheet's file name and position 0; the page's
                            // own rules pass an empty file name.
                            Items.append({type, element, name, FileName, 0});
                        }
                    }
                }
                if (Search.DoSearch) {
                    int p = 1;
                    // tag is the leading run of letters and digits, empty for a word like ".note".
                    const QString tag = ScanCharsInSet(word, CharSets::LettersDigits, p);
                    QString part;
                    qsizetype mk = -1;
                    for (qsizetype i = 0; i < word.size(); ++i) {
                        if (word[i] == u'.' || word[i] == u'#') {
                            mk = i;
                            break;
                        }
                    }
                    if (mk >= 0) {
                        // q is the 1-based position just after the mark, so part is the mark plus
                        // the name characters after it. Trace: "p.note:hover" gives tag "p", mk 1,
                        // q 3, part ".note"; with element p and sClass "note" the rule is kept.
                        int q = int(mk) + 2;
                        part = word[mk] + ScanCharsInSet(word, selectorChars, q);
                    }
                    if (tag.isEmpty() && part.isEmpty())
                        continue;
                    if (!tag.isEmpty() && tag.toLower() != element && tag != QLatin1String("*"))
                        continue;
                    // Only the first class or id of a word is compared, and case matters: "p.a.b"
                    // is checked as ".a".
                    if (!part.isEmpty() && part != QLatin1Char('.') + Search.sClass && part != QLatin1Char('#') + Search.sID)
                        continue;
                    TStyleSelector applying = rule;
                    applying.FileName = FileName;
                    Selectors.append(applying);
                }
            }
        }
    };

    // Links and imports are resolved against the document's path, so external sheets are read only
    // when it names an existing local file.
    if (!DocumentPath.isEmpty() && LocalFileExists(DocumentPath)) {
        ForEachLinkedSheet(Html, DocumentPath, handle);
        ForEachImportedSheet(Html, DocumentPath, true, handle);
    }
    if (Completion) {
        TCSSItems lib;
        // Index names are compared without case against every name offered so far, including
        // earlier index names.
        GetLibItemsCSS(element, {type}, lib, true, true);
        for (const TCSSItem &item : lib) {
            if (ContainsNoCase(offered, item.Name))
                continue;
            offered.append(item.Name);
            offeredExact.insert(item.Name);
            Items.append(item);
        }
    }
    // The page's own rules go last, so a name also found in a sheet keeps that sheet's file name.
    TStyleSelectors own;
    GetDocumentStyleSelectors(Html, true, own);
    handle(QString(), own);
}

void CollectCssVariableItems(const QString &CssText, const QString &DocumentPath, TCSSItems &Items)
{
    Items.clear();
    // The first source of a name wins: the sheet itself, then its imports, then the index.
    QSet<QString> offered; // lower case
    auto add = [&](const QString &FileName, const TStyleSelectors &Rules) {
        for (const TStyleSelector &rule : Rules) {
            for (const TCSSVariable &v : rule.Variables) {
                const QString key = v.VarName.toLower();
                if (offered.contains(key))
                    continue;
                offered.insert(key);
                // Own and imported variables carry the VarStart position of their name.
                Items.append({TCSSItemType::citCssVar, QString(), v.VarName, FileName, v.VarStart});
            }
        }
    };
    TStyleSelectors rules;
    ParseStyleSelectors(CssText, true, rules);
    add(QString(), rules);
    if (!DocumentPath.isEmpty() && LocalFileExists(DocumentPath))
        ForEachImportedSheet(CssText, DocumentPath, false, add);
    TCSSItems lib;
    GetLibItemsCSS(QString(), {TCSSItemType::citCssVar}, lib, true, true);
    for (const TCSSItem &item : lib) {
        const QString key = item.Name.toLower();
        if (offered.contains(key))
            continue;
        offered.insert(key);
        Items.append(item);
    }
}
