/*
 * Implements the operations shared by every user of the item tree: deep and shallow copies of
 * items, sorted insertion by a name key, ordering and removal of duplicates, recursive purges of
 * marked or reference items, and the collection of words written after a prefix in source text.
 * AddSourceTextItems chains CollectMemberWords and InsertJsItemSorted, so the words found after a
 * prefix become items unless their name is already listed. AddJsItem and InsertJsItemSorted always
 * store copies without children, so lists built through them never hold shared subtrees.
 */
#include "jsmodel.h"

#include "codetext.h"

#include <algorithm>

namespace {

// Characters of the sort key: letters, digits and "$", "-", ".", "_"; any other character, such as
// "(", ends the key.
const TCharSet KeyChars = CharSets::LettersDigits + TCharSet("$-._");

// The leading run of key characters of Name: "draw()" gives "draw" and "a.b(x)" gives "a.b"; a
// name that starts with another character gives an empty key.
QString SortKey(const QString &Name)
{
    qsizetype n = 0;
    while (n < Name.size() && KeyChars.Has(Name[n]))
        ++n;
    return Name.left(n);
}

// Replaces To with deep copies of From's items; each copy runs TJsItem's copy constructor, which
// copies its own children in turn. Null entries are left out.
void CopyChilds(const TPArrJsItems &From, TPArrJsItems &To)
{
    To.clear();
    To.reserve(From.size());
    for (const auto &c : From)
        if (c)
            To.push_back(std::make_unique<TJsItem>(*c));
}

// "a" sorts before "b"; of names equal ignoring case the greater one
// case-sensitively comes first.
bool NameBefore(const TJsItem &A, const TJsItem &B)
{
    // Example: "abc" against "ABC" compares equal ignoring case, and case-sensitively "abc" is
    // greater ('a' is 97, 'A' is 65), so "abc" sorts first.
    const int ci = QString::compare(A.Name, B.Name, Qt::CaseInsensitive);
    if (ci != 0)
        return ci < 0;
    return QString::compare(A.Name, B.Name, Qt::CaseSensitive) > 0;
}

} // namespace

// Copies the fields first and the subtree last, so the copy and Other never share a child.
TJsItem::TJsItem(const TJsItem &Other)
    : Name(Other.Name), Text(Other.Text), ObjClass(Other.ObjClass), ItemType(Other.ItemType), Start(Other.Start),
      Length(Other.Length), CodeLevel(Other.CodeLevel), Formatting(Other.Formatting),
      VersionNumber(Other.VersionNumber), FilePath(Other.FilePath), IsRef(Other.IsRef), IsConst(Other.IsConst)
{
    CopyChilds(Other.Childs, Childs);
}

TJsItem &TJsItem::operator=(const TJsItem &Other)
{
    // The full deep copy is built before anything is moved in, so *this changes only once the copy
    // exists; a self-assignment returns at once without copying the subtree.
    if (this != &Other) {
        TJsItem copy(Other);
        *this = std::move(copy);
    }
    return *this;
}

// The same fields as the copy constructor, with Childs left empty.
std::unique_ptr<TJsItem> TJsItem::CopyWithoutChilds() const
{
    auto c = std::make_unique<TJsItem>();
    c->Name = Name;
    c->Text = Text;
    c->ObjClass = ObjClass;
    c->ItemType = ItemType;
    c->Start = Start;
    c->Length = Length;
    c->CodeLevel = CodeLevel;
    c->Formatting = Formatting;
    c->VersionNumber = VersionNumber;
    c->FilePath = FilePath;
    c->IsRef = IsRef;
    c->IsConst = IsConst;
    return c;
}

PTJsItem AddJsItem(TPArrJsItems &Items, const TJsItem &Item)
{
    // The returned pointer stays valid while the item is in Items, because vector growth moves the
    // unique_ptr and not the item it owns.
    Items.push_back(Item.CopyWithoutChilds());
    return Items.back().get();
}

PTJsItem InsertJsItemSorted(TPArrJsItems &Items, const TJsItem &Item)
{
    if (Items.empty())
        return AddJsItem(Items, Item);
    // The lookup uses the key, not the full name: inserting "draw()" searches for an item named
    // exactly "draw".
    const QString key = SortKey(Item.Name);
    qsizetype low = 0, high = qsizetype(Items.size()) - 1;
    while (low <= high) {
        const qsizetype mid = (low + high) / 2;
        // Trace with names "alpha", "beta", "gamma" and key "beta2": mid 1 ("beta" < "beta2") sets
        // low 2; mid 2 ("gamma" > "beta2") sets high 1; the loop ends with low 2.
        const int c = QString::compare(Items[mid]->Name, key, Qt::CaseSensitive);
        if (c > 0)
            high = mid - 1;
        else if (c < 0)
            low = mid + 1;
        else
            return nullptr;
    }
    // low is the index where the new item keeps the order: in the trace above "beta2" goes between
    // "beta" and "gamma".
    auto it = Items.insert(Items.begin() + low, Item.CopyWithoutChilds());
    return it->get();
}

void InsertJsItemsSorted(TPArrJsItems &Items, const TPArrJsItems &Source)
{
    // Each item is inserted on its own, so a later item of Source whose key equals the name of an
    // item inserted earlier is dropped as well.
    for (const auto &s : Source)
        if (s)
            InsertJsItemSorted(Items, *s);
}

void DisposeJsItem(std::unique_ptr<TJsItem> &Item)
{
    // Resetting the unique_ptr frees the whole subtree through the Childs vectors.
    Item.reset();
}

void FreeJsItems(TPArrJsItems &Items)
{
    Items.clear();
}

void SortJsItemsByName(TPArrJsItems &Items, int First, int Last)
{
    // The range is clamped to the vector; a range of one item, an empty one or a reversed one
    // returns unchanged.
    First = std::max(First, 0);
    Last = std::min(Last, int(Items.size()) - 1);
    if (First >= Last)
        return;
    // Stable sort, so items with identical names keep their relative order; Last + 1 because Last
    // is inclusive.
    std::stable_sort(Items.begin() + First, Items.begin() + Last + 1,
                     [](const auto &a, const auto &b) { return NameBefore(*a, *b); });
}

void RemoveDuplicateJsItems(TPArrJsItems &Items)
{
    // An item is compared only with the last kept one, so duplicates that are not adjacent both
    // stay; null entries are dropped.
    TPArrJsItems kept;
    kept.reserve(Items.size());
    for (auto &it : Items) {
        if (!it)
            continue;
        if (!kept.empty() && kept.back()->Name == it->Name && kept.back()->Text == it->Text)
            continue; // freed with Items below
        kept.push_back(std::move(it));
    }
    Items = std::move(kept);
}

void PurgeRemovedJsItems(TPArrJsItems &Items)
{
    // Walks backwards so that an erase leaves the indexes still to visit in place. A marked item
    // goes with its subtree; any other item is searched in its children. Parser::Add writes this
    // marker on a reference item it replaced.
    for (qsizetype i = qsizetype(Items.size()) - 1; i >= 0; --i) {
        TJsItem *it = Items[i].get();
        if (!it)
            continue;
        if (it->Name == u"removed__" && it->Text == u"removed!")
            Items.erase(Items.begin() + i);
        else
            PurgeRemovedJsItems(it->Childs);
    }
}

void PurgeJsReferenceItems(TPArrJsItems &Items)
{
    // Walks backwards as above. A reference item goes with its whole subtree, including any
    // declared items under it.
    for (qsizetype i = qsizetype(Items.size()) - 1; i >= 0; --i) {
        TJsItem *it = Items[i].get();
        if (!it)
            continue;
        if (it->IsRef)
            Items.erase(Items.begin() + i);
        else
            PurgeJsReferenceItems(it->Childs);
    }
}

void CollectMemberWords(const QString &Text, const QString &Prefix, int Caret, const QString &StyleName,
                        QStringList &Words, const TCharSet &CallChars, const TCharSet &DotChars,
                        const TCharSet &WordChars, const TTokenStyleNameAt &StyleAt)
{
    // An empty prefix yields nothing, because indexOf would match at every position.
    if (Prefix.isEmpty())
        return;
    // The caret's style is read once. With no StyleAt the style test below is skipped for every
    // occurrence.
    const QString caretStyle = StyleAt ? StyleAt(Caret) : QString();
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = Text.indexOf(Prefix, from);
        if (at < 0)
            return;
        // Searching on from at + 1 also finds occurrences that overlap the one just seen.
        from = at + 1;
        const int start = int(at) + 1;                 // 1-based start of the occurrence
        qsizetype e = at + Prefix.size();              // 0-based index just after it
        // The occurrence at the caret is the one being typed and adds nothing.
        if (start == Caret)
            continue;
        // A word character before the match means Prefix is the tail of a longer name, as "obj" in
        // "myobj".
        if (at > 0 && WordChars.Has(Text[at - 1]))
            continue;
        if (StyleAt) {
            const QString style = StyleAt(start);
            if (style != caretStyle && style != StyleName)
                continue;
        }
        // At least one DotChars character must follow the prefix at once; a run of them is then
        // skipped.
        if (e >= Text.size() || !DotChars.Has(Text[e]))
            continue;
        while (e < Text.size() && DotChars.Has(Text[e]))
            ++e;
        const qsizetype w = e;
        while (e < Text.size() && WordChars.Has(Text[e]))
            ++e;
        QString word = Text.mid(w, e - w);
        if (word.isEmpty())
            continue;
        // Example: Text "obj.foo(1); obj.bar" with prefix "obj" gives "foo(" from the first
        // occurrence and "bar" from the second.
        if (e < Text.size() && CallChars.Has(Text[e]))
            word += Text[e];
        // Each word is kept once, in the order it was first found.
        if (!Words.contains(word))
            Words << word;
    }
}

void CollectMemberWords(const TEditorAccess &Editor, const QString &Prefix, int Caret, const QString &StyleName,
                        QStringList &Words, const TCharSet &CallChars, const TCharSet &DotChars,
                        const TCharSet &WordChars, const TTokenStyleNameAt &StyleAt)
{
    CollectMemberWords(CodeText(Editor), Prefix, Caret, StyleName, Words, CallChars, DotChars, WordChars, StyleAt);
}

bool AddSourceTextItems(const QString &Text, const QString &Prefix, int Caret, TPArrJsItems &Items,
                        const QString &StyleName, const QString &FilePath, const TTokenStyleNameAt &StyleAt)
{
    QStringList words;
    // Here DotChars is only "." and WordChars lacks ".", so in "a.b.c" the prefix "a" yields only
    // "b".
    CollectMemberWords(Text, Prefix, Caret, StyleName, words, TCharSet("("), TCharSet("."),
                       CharSets::LettersDigits + TCharSet("$-_"), StyleAt);
    for (const QString &w : words) {
        TJsItem item;
        // A word that ends in "(" becomes a function item, e.g. "foo(" is named "foo()".
        if (w.endsWith(u'(')) {
            item.Name = w + u')';
            item.ItemType = TJsItemType::jitFunction2;
        } else {
            item.Name = w;
            item.ItemType = TJsItemType::jitSourceTextItem;
        }
        item.Text = QStringLiteral("%source text item%");
        item.FilePath = FilePath;
        // Items may come unsorted (built-ins, page items), where the
        // bisection of the sorted insert cannot see an equal name.
        const bool present = std::any_of(Items.begin(), Items.end(),
                                         [&](const auto &i) { return i && i->Name == item.Name; });
        if (!present)
            InsertJsItemSorted(Items, item);
    }
    // True whenever words were found, even if every one of them was already in Items.
    return !words.isEmpty();
}

bool AddSourceTextItems(const TEditorAccess &Editor, const QString &Prefix, int Caret, TPArrJsItems &Items,
                        const QString &StyleName, const QString &FilePath, const TTokenStyleNameAt &StyleAt)
{
    return AddSourceTextItems(CodeText(Editor), Prefix, Caret, Items, StyleName, FilePath, StyleAt);
}
