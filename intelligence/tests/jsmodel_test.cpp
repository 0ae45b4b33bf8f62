// The JavaScript item tree: sorted insertion by key, deep copies, the purge
// passes, name sorting and duplicates, and the member words of a text.
#include "jsmodel.h"

#include <gtest/gtest.h>

namespace {

// Builds a loose TJsItem from a name, an optional text, a type and the reference flag, so
// insertion, purge and sort calls can be fed without running the parser.
TJsItem Item(const QString &Name, TJsItemType Type = TJsItemType::jitGlobalVariable, bool IsRef = false,
             const QString &Text = {})
{
    TJsItem i;
    i.Name = Name;
    i.Text = Text;
    i.ItemType = Type;
    i.IsRef = IsRef;
    return i;
}

// Flattens one level of a list into its names in list order, so a whole ordering is checked in one
// comparison; children are not visited.
QStringList Names(const TPArrJsItems &Items)
{
    QStringList out;
    for (const auto &i : Items)
        out << i->Name;
    return out;
}

// Pins several numeric values of the item type and its one-byte size, because those values are
// also handled as plain integers, for example when the parser tests write int(ItemType) into the
// recorded JSON.
TEST(JsModel, OrdinalsAreFixed)
{
    EXPECT_EQ(int(TJsItemType::jitExternal), 0);
    EXPECT_EQ(int(TJsItemType::jitString), 10);
    EXPECT_EQ(int(TJsItemType::jitSourceTextItem), 13);
    EXPECT_EQ(int(TJsItemType::jitKeyword), 19);
    EXPECT_EQ(int(TJsItemType::jitClass), 22);
    EXPECT_EQ(sizeof(TJsItemType), 1u);
}

TEST(JsModel, SortedInsertLooksUpTheKey)
{
    TPArrJsItems a;
    // Six names with one repeat give five items: the second "alpha" is refused. The result puts
    // "$x" and "Zed" before the lower-case names, an order by character code.
    for (const char *n : {"draw", "Zed", "alpha", "beta", "$x", "alpha"})
        InsertJsItemSorted(a, Item(QString::fromUtf8(n)));
    EXPECT_EQ(Names(a), (QStringList{"$x", "Zed", "alpha", "beta", "draw"}));
    EXPECT_EQ(InsertJsItemSorted(a, Item(QStringLiteral("draw()"))), nullptr); // key draw is there
    TPArrJsItems b;
    InsertJsItemSorted(b, Item(QStringLiteral("draw()")));
    EXPECT_NE(InsertJsItemSorted(b, Item(QStringLiteral("draw()"))), nullptr); // key draw != "draw()"
    EXPECT_EQ(b.size(), 2u);
    TPArrJsItems c;
    // Inserting a sorted list into an empty one item by item reproduces the same order.
    InsertJsItemsSorted(c, a);
    EXPECT_EQ(Names(c), Names(a));
}

// Copying a TJsItem copies its children as new objects, so renaming the copy's child leaves the
// original's child unchanged.
TEST(JsModel, CopiesNeverShareChildren)
{
    TJsItem parent = Item(QStringLiteral("o"));
    parent.Childs.push_back(std::make_unique<TJsItem>(Item(QStringLiteral("a"))));
    TJsItem copy = parent;
    ASSERT_EQ(copy.Childs.size(), 1u);
    EXPECT_NE(copy.Childs[0].get(), parent.Childs[0].get());
    copy.Childs[0]->Name = QStringLiteral("b");
    EXPECT_EQ(parent.Childs[0]->Name, QStringLiteral("a"));
    TPArrJsItems list;
    // AddJsItem stores the item without its children: the parent had one child and the added item
    // has none.
    PTJsItem added = AddJsItem(list, parent);
    EXPECT_TRUE(added->Childs.empty());
    EXPECT_EQ(added->Name, QStringLiteral("o"));
}

TEST(JsModel, PurgesRemoveMarkedAndReferenceItems)
{
    TPArrJsItems a;
    AddJsItem(a, Item(QStringLiteral("removed__"), TJsItemType::jitFunction, false, QStringLiteral("removed!")));
    PTJsItem half = AddJsItem(a, Item(QStringLiteral("removed__"), TJsItemType::jitFunction, false, QStringLiteral("x")));
    half->Childs.push_back(std::make_unique<TJsItem>(
        Item(QStringLiteral("removed__"), TJsItemType::jitProperty, false, QStringLiteral("removed!"))));
    half->Childs.push_back(std::make_unique<TJsItem>(Item(QStringLiteral("kept"))));
    AddJsItem(a, Item(QStringLiteral("other"), TJsItemType::jitFunction, false, QStringLiteral("removed!")));
    // An item goes only when its name is "removed__" and its text is "removed!". The "removed__"
    // with text "x" and the "other" with text "removed!" stay. The pass also reaches into
    // children, dropping the marked child and keeping "kept".
    PurgeRemovedJsItems(a);
    EXPECT_EQ(Names(a), (QStringList{"removed__", "other"}));
    EXPECT_EQ(Names(a[0]->Childs), QStringList{"kept"});

    TPArrJsItems r;
    PTJsItem ref = AddJsItem(r, Item(QStringLiteral("foo"), TJsItemType::jitFunction, true));
    ref->Childs.push_back(std::make_unique<TJsItem>(Item(QStringLiteral("notref"))));
    PTJsItem keep = AddJsItem(r, Item(QStringLiteral("bar"), TJsItemType::jitFunction));
    keep->Childs.push_back(std::make_unique<TJsItem>(Item(QStringLiteral("inner"), TJsItemType::jitFunction, true)));
    // The reference pass drops the reference item "foo" together with its non-reference child. It
    // also removes the reference child of the kept "bar", so it walks children too.
    PurgeJsReferenceItems(r);
    EXPECT_EQ(Names(r), QStringList{"bar"});
    EXPECT_TRUE(r[0]->Childs.empty());
}

TEST(JsModel, SortsByNameAndDropsDuplicates)
{
    TPArrJsItems a;
    for (const char *n : {"b", "ABC", "abc", "a", "b", "Abc"})
        AddJsItem(a, Item(QString::fromUtf8(n)));
    // The bounds are the first and last index, both inclusive. Names compare without case first,
    // then lower case before upper, so "ABC", "abc" and "Abc" end up as abc, Abc, ABC.
    SortJsItemsByName(a, 0, int(a.size()) - 1);
    EXPECT_EQ(Names(a), (QStringList{"a", "abc", "Abc", "ABC", "b", "b"}));
    // The second plain "b" goes; a "b" with another text stays.
    AddJsItem(a, Item(QStringLiteral("b"), TJsItemType::jitGlobalVariable, false, QStringLiteral("t")));
    // Seven items in, six out: of the three "b" items, one plain duplicate is dropped, while the
    // one with text "t" stays at the end. So duplicates are judged by name and text together.
    RemoveDuplicateJsItems(a);
    EXPECT_EQ(Names(a), (QStringList{"a", "abc", "Abc", "ABC", "b", "b"}));
    EXPECT_EQ(a.back()->Text, QStringLiteral("t"));
    SortJsItemsByName(a, 3, 100); // a range past the end is clamped
}

TEST(JsModel, MemberWordsOfAPrefix)
{
    const QString text = QStringLiteral("obj.a; obj.b(); myobj.c; obj.a\r\nobj..d; obj.");
    QStringList words;
    const TCharSet word = CharSets::LettersDigits + TCharSet("$-_");
    // From the caret 0 the result is a, b(, d. "myobj.c" is not taken, "obj.a" appears once, the
    // "(" after b is kept with its word, the extra dot in "obj..d" is passed over, and the bare
    // "obj." at the end adds nothing.
    CollectMemberWords(text, QStringLiteral("obj"), 0, {}, words, TCharSet("("), TCharSet("."), word);
    EXPECT_EQ(words, (QStringList{"a", "b(", "d"}));

    // Occurrences of another token style than the caret's or the given one
    // are passed over; so is the occurrence at the caret.
    const QString styled = QStringLiteral("obj.x; s = 'obj.y'; obj.z");
    // Positions are counted from 1, as in TokenStyleNameAt: 12 and 18 are the two quotes of
    // 'obj.y', so the whole string literal reads as string style.
    auto style = [&](int Pos) { return Pos >= 12 && Pos <= 18 ? QStringLiteral("tjsstring") : QStringLiteral("tjsident"); };
    words.clear();
    // The caret at 21 sits on the last "obj" (index 20). That occurrence is skipped, and "y" has
    // string style unlike the caret's ident style, so only "x" is left.
    CollectMemberWords(styled, QStringLiteral("obj"), 21, {}, words, TCharSet("("), TCharSet("."), word, style);
    EXPECT_EQ(words, (QStringList{"x"}));
    words.clear();
    // With the caret on the first "obj" and "tjsstring" given, "y" matches the given style and "z"
    // matches the caret's style. "x" is the occurrence at the caret.
    CollectMemberWords(styled, QStringLiteral("obj"), 1, QStringLiteral("tjsstring"), words, TCharSet("("),
                       TCharSet("."), word, style);
    EXPECT_EQ(words, (QStringList{"y", "z"}));
}

TEST(JsModel, SourceTextItemsSkipNamesPresent)
{
    TPArrJsItems items;
    // Unsorted items as completion gathers them: the bisection alone would
    // miss "zeta" and add it twice.
    AddJsItem(items, Item(QStringLiteral("zeta"), TJsItemType::jitBuiltInProperty));
    AddJsItem(items, Item(QStringLiteral("alpha"), TJsItemType::jitBuiltInProperty));
    AddJsItem(items, Item(QStringLiteral("beta"), TJsItemType::jitBuiltInProperty));
    // "zeta" is already listed and is not added again. "draw(" becomes "draw()" of type
    // jitFunction2. The unknown "gamma" becomes a source text item with a placeholder text, the
    // given file path and Start 0. The call returns true because something was added.
    EXPECT_TRUE(AddSourceTextItems(QStringLiteral("o.zeta; o.draw(1); o.gamma"), QStringLiteral("o"), 0, items, {},
                                   QStringLiteral("/p/a.js")));
    QStringList names = Names(items);
    EXPECT_EQ(names.count(QStringLiteral("zeta")), 1);
    ASSERT_TRUE(names.contains(QStringLiteral("draw()")));
    for (const auto &i : items) {
        if (i->Name == u"draw()")
            EXPECT_EQ(i->ItemType, TJsItemType::jitFunction2);
        if (i->Name == u"gamma") {
            EXPECT_EQ(i->ItemType, TJsItemType::jitSourceTextItem);
            EXPECT_EQ(i->Text, QStringLiteral("%source text item%"));
            EXPECT_EQ(i->FilePath, QStringLiteral("/p/a.js"));
            EXPECT_EQ(i->Start, 0);
        }
    }
    // A text with no "o." member adds nothing, and the call returns false.
    EXPECT_FALSE(AddSourceTextItems(QStringLiteral("nothing here"), QStringLiteral("o"), 0, items, {}, {}));
}

} // namespace
