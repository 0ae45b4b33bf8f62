// The insertion rules of the completion list, by table: the chosen item in,
// the text, kind, follow-up and hint out; the CSS value entries with their
// dialogs scripted (or missing: cancelled); the replaced range; the word
// characters; the incremental search.
#include "completioninsert.h"

#include "constants.h"

#include <gtest/gtest.h>

namespace {

// One table row: Item, Kind, Kind0, ParenFollows and ListItem are copied into a TCompletionInsert,
// and Text, KindAfter, Action, HintCache and CaretBack are the fields expected after
// PrepareCompletionInsert; Name labels the case in output and in the generated test name.
struct InsertCase
{
    const char *Name;
    const char *Item;
    int Kind;
    // Goes into TCompletionInsert::Kind0; in the table it is nonzero only in the style attribute
    // row (1) and the tag-after-< row (4), and both change the text ("color" becomes ": color: ",
    // "div" becomes "div>").
    int Kind0;
    // Rows with true expect no brackets to be added: "alert(message)" gives "alert", not
    // "alert()".
    bool ParenFollows;
    // Becomes ListItemAtCursor; the one row that sets it ("count()x") expects "count" to get no
    // second pair of brackets.
    const char *ListItem;
    const char *Text;   // inserted
    int KindAfter;
    TACAction Action;
    const char *HintCache;
    // Rows whose text ends in an empty pair, "" or (), expect 1 and all other rows expect 0.
    int CaretBack;
};

using A = TACAction;

// Items carry markers that never reach the text: the #HINTSTART#…#HINTEND# part moves into
// HintCache only in some rows, and #ITEMTYPESTART#, #DOCSTART#, #bool# and #noex# sections are
// dropped or turned into attribute forms. The kind can change as well: 10 to 11 and 24 to 25 when
// () is added, 20 and 33 to 21, and "#noex#itemscope" goes from 1 to 40. Example: kind 19
// "count#HINTSTART#count(array)#HINTEND#" gives "count()" with hint "count(array)" and CaretBack
// 1.
const InsertCase InsertCases[] = {
    {"attribute gets an empty value", "class", 1, 0, false, "", "class=\"\"", 1, A::acaDisplayAC, "", 1},
    {"boolean attribute", "#bool#checked", 1, 0, false, "", "checked=\"checked\"", 5, A::acaReject, "", 0},
    {"attribute without value", "#noex#itemscope", 1, 0, false, "", "itemscope", 40, A::acaReject, "", 0},
    {"css property", "color", 6, 0, false, "", "color: ", 6, A::acaDisplayAC, "", 0},
    {"css property in a style attribute", "color", 9, 1, false, "", ": color: ", 9, A::acaDisplayAC, "", 0},
    {"css value ends with ;", "red", 7, 0, false, "", "red;", 7, A::acaReject, "", 0},
    {"css value in quotes", "serif", 17, 0, false, "", "\"serif\"", 17, A::acaReject, "", 0},
    {"attribute value in quotes", "_blank", 2, 0, false, "", "\"_blank\"", 2, A::acaReject, "", 0},
    {"attribute name with =", "href", 3, 0, false, "", "href=", 3, A::acaReject, "", 0},
    {"tag name after <", "div", 4, 4, false, "", "div>", 4, A::acaReject, "", 0},
    {"tag name gets its end tag", "div", 4, 0, false, "", "div", 4, A::acaAddClosing, "", 0},
    {"js function with parameters, ( follows", "alert(message)#HINTSTART#x#HINTEND#", 10, 0, true, "", "alert", 10,
     A::acaHint, "alert(message)", 0},
    {"js function with parameters", "alert(message)", 10, 0, false, "", "alert()", 11, A::acaHint,
     "alert(message)", 1},
    {"js function without parameters, ( follows", "blur()", 10, 0, true, "", "blur", 10, A::acaReject, "", 0},
    {"getElementById opens the list again", "getElementById(id)", 10, 0, false, "", "getElementById()", 11,
     A::acaDisplayAC, "", 1},
    {"js property", "length", 12, 0, false, "", "length", 12, A::acaReject, "", 0},
    {"js string kind", "\"abc\"", 15, 0, false, "", "'abc'", 15, A::acaReject, "", 0},
    {"php variable", "$name", 18, 0, false, "", "name", 18, A::acaNoRestriction, "", 0},
    {"function gets ()", "count#HINTSTART#count(array)#HINTEND#", 19, 0, false, "", "count()", 19, A::acaHint,
     "count(array)", 1},
    {"function, ( follows", "count#HINTSTART#count(array)#HINTEND#", 19, 0, true, "", "count", 19, A::acaHint, "",
     0},
    {"const gets no ()", "PI#ITEMTYPESTART# const #ITEMTYPEEND##HINTSTART#h#HINTEND#", 19, 0, false, "", "PI", 19,
     A::acaHint, "h", 0},
    {"class gets no ()", "Date#ITEMTYPESTART#class#ITEMTYPEEND#", 22, 0, false, "", "Date", 22, A::acaHint, "", 0},
    {"word with empty parameters already", "count", 19, 0, false, "count()x", "count", 19, A::acaHint, "", 0},
    {"method with signature becomes 21", "push(item)", 20, 0, false, "", "push(item)", 21, A::acaHint, "", 0},
    {"method (), ( follows", "pop()#HINTSTART#pop()#HINTEND#", 33, 0, true, "", "pop", 21, A::acaHint, "", 0},
    {"single quotes", "utf-8", 23, 0, false, "", "'utf-8'", 23, A::acaNoRestriction, "", 0},
    {"at-rule with call", "@@media()#HINTSTART#m#HINTEND#", 24, 0, false, "", "media()", 25, A::acaHint, "m", 1},
    {"kind 30 gets a value and the hint", "name#HINTSTART#n#HINTEND#", 30, 0, false, "", "name=\"\"", 30,
     A::acaHint, "n", 1},
    {"documentation dropped", "div#DOCSTART#the division#DOCEND#", 40, 0, false, "", "div", 40, A::acaReject, "",
     0},
    {"unknown kind as is", "x#HINTSTART#h#HINTEND#", 77, 0, false, "", "x", 77, A::acaNoRestriction, "", 0},
};

// gtest calls this to print a parameter in failure messages, so a failing row shows its Name
// instead of the struct's raw bytes.
void PrintTo(const InsertCase &C, std::ostream *Os) { *Os << C.Name; }

class CompletionInsert : public ::testing::TestWithParam<InsertCase> {};

// Default TCompletionDialogs has no callbacks set, and none of the table's items is a dialog
// entry.
TEST_P(CompletionInsert, TextKindAndFollowUp)
{
    const InsertCase &c = GetParam();
    TCompletionInsert in;
    in.Text = QString::fromUtf8(c.Item);
    in.Kind = c.Kind;
    in.Kind0 = c.Kind0;
    in.ParenFollows = c.ParenFollows;
    in.ListItemAtCursor = QString::fromUtf8(c.ListItem);
    PrepareCompletionInsert(in, TCompletionDialogs());
    EXPECT_EQ(in.Text, QString::fromUtf8(c.Text));
    EXPECT_EQ(in.Kind, c.KindAfter);
    EXPECT_EQ(in.ActionAfterAC, c.Action);
    EXPECT_EQ(in.HintCache, QString::fromUtf8(c.HintCache));
    EXPECT_EQ(in.CaretBack, c.CaretBack);
}

// gtest test names may hold only letters, digits and underscores, so every other character becomes
// '_'; "css value ends with ;" becomes "css_value_ends_with__".
INSTANTIATE_TEST_SUITE_P(Table, CompletionInsert, ::testing::ValuesIn(InsertCases),
                         [](const ::testing::TestParamInfo<InsertCase> &I) {
                             std::string n = I.param.Name;
                             // The cast keeps std::isalnum away from negative char values, which
                             // it does not accept.
                             for (char &ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// In contrast to the table's boolean row, turning AutoComplete off leaves "#bool#checked" and kind
// 1 as they are; only the hint section is cut, and its text goes into Hint rather than HintCache.
TEST(CompletionInsertRules, AutoCompleteOffKeepsTheItemButCutsMarkers)
{
    TCompletionInsert in;
    in.Text = QStringLiteral("#bool#checked#HINTSTART#h#HINTEND#");
    in.Kind = 1;
    in.AutoComplete = false;
    PrepareCompletionInsert(in, TCompletionDialogs());
    EXPECT_EQ(in.Text, QStringLiteral("#bool#checked"));
    EXPECT_EQ(in.Kind, 1);
    EXPECT_EQ(in.Hint, QStringLiteral("h"));
}

TEST(CompletionInsertRules, ImageEntriesGiveRelativePathsWrappedInUrlForUrlKinds)
{
    TCompletionDialogs d;
    d.ChooseFile = [](bool Image, QString &Path) {
        EXPECT_TRUE(Image);
        Path = QStringLiteral("/site/img/a b.png");
        return true;
    };
    struct
    {
        int Kind;
        const char *Doc;
        const char *Text;
    } cases[] = {
        {7, "/site/css/s.css", "url(../img/a b.png);"},
        {8, "/site/index.html", "url(img/a b.png)"},
        {16, "/site/index.html", "url(img/a b.png)"},
        {17, "/site/index.html", "\"url(img/a b.png)\""},
        {50, "/site/index.html", "url(img/a b.png)"},
        {0, "/site/index.html", "img/a b.png"},
        {2, "/site/index.html", "\"img/a b.png\""},
        {8, "*.html", "url(file:///site/img/a b.png)"},
    };
    for (const auto &c : cases) {
        TCompletionInsert in;
        in.Text = QStringLiteral("Choose Image...");
        in.Kind = c.Kind;
        in.DocumentFileName = QString::fromUtf8(c.Doc);
        PrepareCompletionInsert(in, d);
        EXPECT_EQ(in.Text, QString::fromUtf8(c.Text)) << c.Kind << " " << c.Doc;
    }
    // Cancelled: the word at the caret stays.
    TCompletionInsert in;
    in.Text = QStringLiteral("Choose Image...");
    in.Kind = 8;
    in.ListItemAtCursor = QStringLiteral("none");
    // With no ChooseFile callback, kind 8 gets neither url() nor ";": the text is exactly
    // ListItemAtCursor.
    PrepareCompletionInsert(in, TCompletionDialogs());
    EXPECT_EQ(in.Text, QStringLiteral("none"));
}

TEST(CompletionInsertRules, ValueDialogsOfferTheirUnits)
{
    // Each of the nine Units entries holds its own label, so the Units string that reaches
    // EditValue shows which entry an item picked.
    std::array<QString, 9> units;
    const char *keys[] = {"<number>", "<length>", "<time>", "<angle>", "<frequency>",
                          "<resolution>", "<semitones>", "<decibel>", "<flex>"};
    for (size_t i = 0; i < 9; ++i)
        units[i] = QString::fromUtf8(keys[i]);
    // Entry name, then the kind and units that EditValue is expected to receive; Percentage and
    // Number pass an empty units string with kinds 0 and 1, and the others pass kind 2 with their
    // own entry.
    const struct
    {
        const char *Entry;
        int Kind;
        const char *Units;
    } cases[] = {
        {"Semitones...", 2, "<semitones>"}, {"Decibel...", 2, "<decibel>"}, {"Length...", 2, "<length>"},
        {"Flex factor...", 2, "<flex>"},    {"Percentage...", 0, ""},       {"Number...", 1, ""},
    };
    for (const auto &c : cases) {
        int kind = -1;
        QString asked, seen;
        TCompletionDialogs d;
        d.EditValue = [&](int Kind, const QString &Units, const QString &Value, QString &Result) {
            kind = Kind;
            asked = Units;
            seen = Value;
            Result = QStringLiteral("3");
            return true;
        };
        TCompletionInsert in;
        in.Text = QString::fromUtf8(c.Entry);
        in.Kind = 7;
        in.Units = units;
        // The dialog sees this word as the current value ("2"), and its answer "3" comes back as
        // "3;" because kind 7 ends values with ";", as in the table's "red;" row.
        in.ListItemAtCursor = QStringLiteral("2");
        PrepareCompletionInsert(in, d);
        EXPECT_EQ(kind, c.Kind) << c.Entry;
        EXPECT_EQ(asked, QString::fromUtf8(c.Units)) << c.Entry;
        EXPECT_EQ(seen, QStringLiteral("2"));
        EXPECT_EQ(in.Text, QStringLiteral("3;"));
    }
}

TEST(CompletionInsertRules, ShadowAndColourValuesAreReadFromTheText)
{
    // The text-shadow value stops before the next declaration's property.
    QString seen;
    TCompletionDialogs d;
    d.TextShadow = [&](const QString &V, QString &R) {
        seen = V;
        R = QStringLiteral("1px 1px red");
        return true;
    };
    TCompletionInsert in;
    in.Text = QStringLiteral("Text Shadow...");
    in.Kind = 8;
    // Read from WordStart, the value drops the two trailing blanks and the CRLF before "color:",
    // giving "2px 2px", and its 7 characters become the WordLength to replace; kind 8 adds no ";".
    in.DocumentText = QStringLiteral("p { text-shadow: 2px 2px  \r\n color: red }");
    in.WordStart = 18;
    PrepareCompletionInsert(in, d);
    EXPECT_EQ(seen, QStringLiteral("2px 2px"));
    EXPECT_EQ(in.WordLength, 7);
    EXPECT_EQ(in.Text, QStringLiteral("1px 1px red"));

    // A colour at a property's end starts empty and replaces nothing.
    d.Color = [&](const QString &V, QString &R) {
        seen = V;
        R = QStringLiteral("#fff");
        return true;
    };
    TCompletionInsert c;
    c.Text = QStringLiteral("Choose Color...");
    c.Kind = 7;
    c.ListItemAtCursor = QStringLiteral("re");
    c.WordLength = 2;
    // Nothing follows the colon, so the dialog gets an empty string and WordLength drops from 2 to
    // 0, even though "re" was typed; the result is an insertion, and kind 7 adds ";".
    c.DocumentText = QStringLiteral("p { color:");
    c.WordStart = 5;
    PrepareCompletionInsert(c, d);
    EXPECT_EQ(seen, QString());
    EXPECT_EQ(c.WordLength, 0);
    EXPECT_EQ(c.Text, QStringLiteral("#fff;"));
}

TEST(CompletionInsertRules, SnippetPromptsAndTheirCancel)
{
    TCompletionDialogs d;
    // The callback edits the snippet text in place; returning true keeps its edits as the inserted
    // text.
    d.ExpandSnippetPrompts = [](QString &T) {
        T.replace(QStringLiteral("%name%"), QStringLiteral("box"));
        return true;
    };
    TCompletionInsert in;
    in.Text = QStringLiteral("<div id=\"%name%\">");
    in.Kind = 99;
    in.CurrentTemplateString = QStringLiteral("di");
    PrepareCompletionInsert(in, d);
    EXPECT_EQ(in.Text, QStringLiteral("<div id=\"box\">"));

    // A refused prompt drops the snippet: the text becomes the typed template string, or a single
    // space when that string is blank ("  " gives " ").
    d.ExpandSnippetPrompts = [](QString &) { return false; };
    for (const char *list : {"di", "  "}) {
        TCompletionInsert c;
        c.Text = QStringLiteral("<div>");
        c.Kind = 99;
        c.CurrentTemplateString = QString::fromUtf8(list);
        PrepareCompletionInsert(c, d);
        EXPECT_EQ(c.Text, QString::fromUtf8(list).trimmed().isEmpty() ? QStringLiteral(" ") : QStringLiteral("di"));
    }
}

TEST(CompletionInsertRules, ReplacedRange)
{
    // Kind, start, length, line offset, typed, selected -> replace, start, length, padding.
    const struct
    {
        // D is added to Length when positive: kind 1 with length 3 and D 2 gives 5, while kind 99
        // with D -1 keeps length 2. For kind 6, Offset goes into Padding, and it is added to Start
        // only when D is nonzero (10 + 4 = 14). Kind 19 with length 0, kind 60, and any selection
        // give no replacement.
        int Kind, Start, Length, Offset, D;
        bool Selected, Replace;
        int RStart, RLength, Padding;
    } cases[] = {
        {1, 10, 3, 0, 0, false, true, 10, 3, 0},
        {1, 10, 3, 0, 2, false, true, 10, 5, 0},
        {6, 10, 0, 4, 0, false, true, 10, 0, 4},
        {6, 10, 0, 4, 1, false, true, 14, 1, 4},
        {19, 10, 0, 0, 2, false, false, 0, 0, 0},
        {19, 10, 2, 0, 2, false, true, 10, 4, 0},
        {99, 10, 2, 0, -1, false, true, 10, 2, 0},
        {60, 10, 2, 0, 0, false, false, 0, 0, 0},
        {1, 10, 3, 4, 0, true, false, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const TCompletionRange r = CompletionReplacedRange(c.Kind, c.Start, c.Length, c.Offset, c.D, c.Selected);
        EXPECT_EQ(r.Replace, c.Replace) << c.Kind << " " << c.D;
        if (r.Replace) {
            EXPECT_EQ(r.Start, c.RStart) << c.Kind << " " << c.D;
            EXPECT_EQ(r.Length, c.RLength) << c.Kind << " " << c.D;
            EXPECT_EQ(r.Padding, c.Padding) << c.Kind << " " << c.D;
        }
    }
}

TEST(CompletionInsertRules, DollarContinuesAWordInJavaScriptOnly)
{
    // The third argument changes the answer for the same character and type: '$' continues a word
    // in HTML with 4 but not with 1.
    EXPECT_TRUE(ContinuesCompletionWord(u'$', dtJavaScript, 4));
    EXPECT_TRUE(ContinuesCompletionWord(u'$', dtHTML, 4));
    EXPECT_FALSE(ContinuesCompletionWord(u'$', dtHTML, 1));
    EXPECT_FALSE(ContinuesCompletionWord(u'$', dtCSS, 3));
    EXPECT_TRUE(ContinuesCompletionWord(u'\\', dtPHP, 6));
    EXPECT_FALSE(ContinuesCompletionWord(u'\\', dtJavaScript, 4));
    // The set includes '\b', the backspace character (code 8), which is expected to continue a
    // word like the letters do.
    for (QChar c : QStringLiteral("-_a9\b"))
        EXPECT_TRUE(ContinuesCompletionWord(c, dtCSS, 3)) << int(c.unicode());
    for (QChar c : QStringLiteral(" .:;(\""))
        EXPECT_FALSE(ContinuesCompletionWord(c, dtJavaScript, 4)) << int(c.unicode());
}

TEST(CompletionInsertRules, IncrementalSearch)
{
    // Row 0 is quoted and row 1 has a #bool# prefix; the cases show that both are matched by their
    // bare word.
    const QStringList rows = {QStringLiteral("\"auto\""), QStringLiteral("#bool#checked"),
                              QStringLiteral("color"), QStringLiteral("column-count")};
    const struct
    {
        int Kind;
        const char *Typed;
        const char *AtCursor;
        int Row;
        const char *AtCursorAfter;
    } cases[] = {
        {6, "colu", "", 3, ""},
        {6, " co ", "", 2, ""},
        {6, "CHE", "", 1, ""},
        {6, "au", "", 0, ""},
        {6, "x", "", -1, ""},
        {0, "x", "col", 2, "###"},  // the first search uses the word at the caret
        {4, "colu", "###", 3, "###"},
    };
    for (const auto &c : cases) {
        QString at = QString::fromUtf8(c.AtCursor);
        EXPECT_EQ(FindCompletionRow(rows, {}, c.Kind, QString::fromUtf8(c.Typed), at), c.Row) << c.Typed;
        EXPECT_EQ(at, QString::fromUtf8(c.AtCursorAfter)) << c.Typed;
    }
    // Kind 99 searches the second list: none of rows holds "di", so row 1 is "div".
    QString at;
    EXPECT_EQ(FindCompletionRow(rows, {QStringLiteral("table"), QStringLiteral("div")}, 99, QStringLiteral("di"), at),
              1);
}

} // namespace
