// Completion lists: caret → ACType, the replaced range, rows and insert
// texts, over the definition files of the data folder.
#include "completionengine.h"
#include "datafile.h"
#include "fakeview.h"
#include "langdefs.h"
#include "langutil_scan.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Result
{
    bool Allow = false;
    QStringList Rows;
    QStringList Inserts;
    int ACType = 0;
    QString Replaced;
};

// Builds a fresh engine on the view and requests one list. It then copies the rows, the insert
// texts (CodeStrings) and ACType, and cuts the replaced text out of the view by ACWordStart and
// ACWordLength. For "<body>\n<inp|" that text is "inp". The checks make every call prove that
// rows, inserts and images stay parallel, and that the engine clears UserForcedAC once the request
// is done.
Result Complete(FakeView &View, QChar Key, bool Forced)
{
    CompletionEngine e(View);
    e.UserForcedAC = Forced;
    Result r;
    // RequestCompletion sets this flag through its reference; no test here reads it.
    bool images = false;
    r.Allow = e.RequestCompletion(r.Rows, Key, images);
    r.Inserts = e.CodeStrings;
    r.ACType = e.ACType;
    r.Replaced = CopyText(View.Text(), e.ACWordStart, e.ACWordLength);
    EXPECT_EQ(r.Rows.size(), r.Inserts.size());
    EXPECT_EQ(e.Images.size(), r.Inserts.size());
    EXPECT_FALSE(e.UserForcedAC);
    return r;
}

// One table row: the view text and code kind, the key typed, whether the list is forced, and what
// should come back. Css picks both the view's mode and its DocType.
struct ListCase
{
    const char *Name;
    const char *Text;
    bool Css;
    int Kind;   // code kind at the caret
    char Key;
    bool Forced;
    bool Allow;
    int ACType;
    const char *Replaced;
    const char *Insert; // an insert text the list holds
    int InsertIndex;    // where it is (-1: anywhere, -2: last)
};

// Explicit requests are written as key '!' with Forced true, and typed triggers as ' ' with Forced
// false. A key that is not a trigger ('x' in markup, ':' in CSS) must be refused when not forced.
// A code kind of 5 is refused even when forced.
const ListCase ListCases[] = {
    {"tag name", "<body>\n<inp|", false, 1, '!', true, true, 0, "inp", "input", -1},
    {"attribute name", "<body>\n<input |>", false, 1, ' ', false, true, 1, "", "type", -1},
    {"input types", "<input type=\"|\">", false, 1, '!', true, true, 2, "\"\"", "email", -1},
    {"colour value", "a{color:|}", true, 3, '!', true, true, 7, "", "Choose Color...", 0},
    {"colour value ends with !important", "a{color:|}", true, 3, '!', true, true, 7, "", "!important", -2},
    {"partial property", "a{bor|}", true, 3, '!', true, true, 6, "bor", "border", -1},
    {"property after a blank", "a{\n  color: red;\n |\n}", true, 3, ' ', false, true, 6, "", "margin", -1},
    {"shorthand values", "a{border: |}", true, 3, ' ', false, true, 8, "", "Length...", -1},
    {"svg tag", "<svg>\n<ci|", false, 1, '!', true, true, 0, "ci", "circle", -1},
    {"style attribute property", "<p style=\"color: red; mar|\">", false, 1, '!', true, true, 9, "mar", "margin",
     -1},
    {"markup key not a trigger", "<body>\n<input |>", false, 1, 'x', false, false, 0, "", nullptr, 0},
    {"css key not a trigger", "a{color:|}", true, 3, ':', false, false, 0, "", nullptr, 0},
    {"php block", "<?php str| ?>", false, 5, '!', true, false, 0, "", nullptr, 0},
};

// Each ListCase runs twice, once for each bool that FakeView gets as its crlf argument, so line
// breaks must not move the replaced range or change the list.
class CompletionList : public ::testing::TestWithParam<std::tuple<ListCase, bool>> {};

TEST_P(CompletionList, Case)
{
    const auto &[c, crlf] = GetParam();
    SCOPED_TRACE(c.Name);
    FakeView view(QString::fromUtf8(c.Text), c.Css, crlf);
    view.Kind = c.Kind;
    // DocType follows the same choice as Css: 3 for a sheet, 1 for markup.
    view.DocType = c.Css ? 3 : 1;
    const Result r = Complete(view, QChar(c.Key), c.Forced);
    ASSERT_EQ(r.Allow, c.Allow);
    // A refused request must also leave the rows empty, not just return false.
    if (!c.Allow) {
        EXPECT_TRUE(r.Rows.isEmpty());
        return;
    }
    EXPECT_EQ(r.ACType, c.ACType);
    EXPECT_EQ(r.Replaced, QString::fromUtf8(c.Replaced));
    const QString want = QString::fromUtf8(c.Insert);
    // QStringList::value gives an empty string past the end, so a short list fails the check
    // instead of reading out of range.
    if (c.InsertIndex == -1)
        EXPECT_TRUE(r.Inserts.contains(want)) << r.Inserts.join(u',').left(400).toStdString();
    else if (c.InsertIndex == -2)
        EXPECT_EQ(r.Inserts.last(), want);
    else
        EXPECT_EQ(r.Inserts.value(c.InsertIndex), want);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompletionList, ::testing::Combine(::testing::ValuesIn(ListCases), ::testing::Bool()));

// After "a{ " the property list must hold more than 500 names. Once the first name starting with
// '-' appears, every later one must also start with '-'. Requiring firstPrefixed above 0 makes
// sure at least one plain name comes first.
TEST(CompletionLists, PropertyNamesPrefixedLastAndRowsParallel)
{
    FakeView view(QStringLiteral("a{ |}"), true);
    view.Kind = 3;
    view.DocType = 3;
    const Result r = Complete(view, u' ', false);
    ASSERT_TRUE(r.Allow);
    EXPECT_GT(r.Inserts.size(), 500);
    const qsizetype firstPrefixed = r.Inserts.indexOf(QRegularExpression(QStringLiteral("^-.*")));
    ASSERT_GT(firstPrefixed, 0);
    for (qsizetype i = firstPrefixed; i < r.Inserts.size(); ++i)
        ASSERT_TRUE(r.Inserts[i].startsWith(u'-')) << r.Inserts[i].toStdString();
}

// The element's own attributes show as bold RTF rows such as "{\rtf\b type }". Boolean attributes
// carry a "#bool#" prefix in their insert text, and the list ends with an attribute starting with
// "on".
TEST(CompletionLists, AttributeNamesBoldOwnAndMarkedBooleans)
{
    FakeView view(QStringLiteral("<input |>"), false);
    const Result r = Complete(view, u' ', false);
    const qsizetype type = r.Inserts.indexOf(QStringLiteral("type"));
    ASSERT_GE(type, 0);
    EXPECT_EQ(r.Rows[type], QStringLiteral("{\\rtf\\b type }"));
    EXPECT_TRUE(r.Inserts.contains(QStringLiteral("#bool#disabled")));
    // Global attributes are plain, event attributes come last.
    EXPECT_TRUE(r.Rows.contains(QStringLiteral("title")));
    EXPECT_TRUE(r.Inserts.last().startsWith(QLatin1String("on")));
}

// Typing '/' after "</" must set both ACType and ACType0 to 4. Void elements (br, img) are left
// out. The "p" is already closed, so the still-open "div" is the preselected item.
TEST(CompletionLists, ClosingTagsLeaveOutVoidElementsAndPreselectTheOpenOne)
{
    FakeView view(QStringLiteral("<div>\n<p>x</p>\n</|"), false);
    CompletionEngine e(view);
    QStringList rows;
    bool images = false;
    ASSERT_TRUE(e.RequestCompletion(rows, u'/', images));
    EXPECT_EQ(e.ACType, 4);
    EXPECT_EQ(e.ACType0, 4);
    EXPECT_FALSE(e.CodeStrings.contains(QStringLiteral("br")));
    EXPECT_FALSE(e.CodeStrings.contains(QStringLiteral("img")));
    EXPECT_TRUE(e.CodeStrings.contains(QStringLiteral("div")));
    EXPECT_EQ(e.ListItemAtCursorAC, QStringLiteral("div"));
}

// The braces in the sheet's file name test RTF escaping: the row must end with "si\{te\}.css". The
// class name is bold and comes after a grey colour table and a bar.
TEST(CompletionLists, ClassValuesComeFromTheLinkedSheetWithItsFileName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile sheet(dir.filePath(QStringLiteral("si{te}.css")));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write(".intro{color:red}\n");
    sheet.close();
    FakeView view(QStringLiteral("<link rel=\"stylesheet\" href=\"si{te}.css\">\n<p class=\"a |\">"), false);
    view.File = dir.filePath(QStringLiteral("page.html"));
    QFile page(view.File); // linked sheets are read for saved pages only
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    const Result r = Complete(view, u' ', false);
    ASSERT_TRUE(r.Allow);
    EXPECT_EQ(r.ACType, 0);
    const qsizetype intro = r.Inserts.indexOf(QStringLiteral("intro"));
    ASSERT_GE(intro, 0);
    EXPECT_EQ(r.Rows[intro], QStringLiteral("{\\colortbl\\red128\\green128\\blue128}{\\rtf\\cf0 | }{\\rtf\\b intro}  "
                                             "{\\cf0 si\\{te\\}.css}"));
}

// Inside "var(--" the engine must switch to ACType 50 and offer every custom property defined in
// the sheet. The replaced range is the "--" already typed.
TEST(CompletionLists, CustomPropertiesInsideVar)
{
    FakeView view(QStringLiteral(":root{--main-color:red;--gap:2px}\na{color:var(--|)}"), true);
    view.Kind = 3;
    view.DocType = 3;
    CompletionEngine e(view);
    e.UserForcedAC = true;
    QStringList rows;
    bool images = false;
    ASSERT_TRUE(e.RequestCompletion(rows, u'!', images));
    EXPECT_EQ(e.ACType, 50);
    EXPECT_TRUE(e.CodeStrings.contains(QStringLiteral("--main-color")));
    EXPECT_TRUE(e.CodeStrings.contains(QStringLiteral("--gap")));
    EXPECT_EQ(CopyText(view.Text(), e.ACWordStart, e.ACWordLength), QStringLiteral("--"));
}

// The hook is saved and put back after the request. The attribute value here is empty, so the hook
// sees "" (and records "!"). The hook's single row must then be the whole list, which shows that
// an event attribute of a video element reaches it.
TEST(CompletionLists, AnyEventTypedAttributeGetsScriptCompletion)
{
    const auto saved = FillJsAttributeCompletionHook;
    QString seen;
    FillJsAttributeCompletionHook = [&](TCompletionHost &, const QString &Value, QStringList &Strings,
                                        QStringList &Code, QList<int> &Images, int &, int &) {
        seen = Value + u'!';
        Strings << QStringLiteral("alert");
        Code << QStringLiteral("alert");
        Images << 10;
        return true;
    };
    FakeView view(QStringLiteral("<video onplaying=\"|\">"), false);
    const Result r = Complete(view, u'!', true);
    FillJsAttributeCompletionHook = saved;
    EXPECT_EQ(seen, QStringLiteral("!"));
    EXPECT_TRUE(r.Allow);
    EXPECT_EQ(r.Inserts, QStringList{QStringLiteral("alert")});
}

// The page defines form "b" before "a", but the list must come back sorted as a, b.
TEST(CompletionLists, FormAttributeListsThePageForms)
{
    FakeView view(QStringLiteral("<form id=\"b\"></form><form id=\"a\"></form>\n<input form=\"|\">"), false);
    const Result r = Complete(view, u'!', true);
    ASSERT_TRUE(r.Allow);
    EXPECT_EQ(r.Inserts, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// RtfEscape must prefix backslash and both braces with a backslash, and leave other text
// unchanged.
TEST(RtfEscape, SpecialCharacters)
{
    EXPECT_EQ(RtfEscape(QStringLiteral("a\\b{c}")), QStringLiteral("a\\\\b\\{c\\}"));
    EXPECT_EQ(RtfEscape(QStringLiteral("plain")), QStringLiteral("plain"));
}

} // namespace

// The library hook adds one item per call and must never be asked for tags and attributes at once.
// The tag "Ion-Card" must appear lower-cased and sorted between "input" and "kbd". The attribute
// "x-ripple" must get a plain row (not bold) after "type".
TEST(CompletionLists, LibraryTagsAndAttributesJoinTheSortedLists)
{
    GetLibItemsHTMLHook = [](bool Tags, bool Attributes, THtmlItems &Items) {
        EXPECT_NE(Tags, Attributes); // one kind at a time
        Items.push_back({Tags ? QStringLiteral("Ion-Card") : QStringLiteral("x-ripple"), 0, QString(),
                         Tags ? THtmlItemType::htTag : THtmlItemType::htAttribute});
        return true;
    };
    FakeView tag(QStringLiteral("<body>\n<i|"), false);
    tag.Kind = 1;
    tag.DocType = 1;
    const Result t = Complete(tag, u'!', true);
    // lower-cased with the rest, in sorted place
    const qsizetype ion = t.Inserts.indexOf(QStringLiteral("ion-card"));
    ASSERT_GE(ion, 0);
    EXPECT_LT(t.Inserts.indexOf(QStringLiteral("input")), ion);
    EXPECT_GT(t.Inserts.indexOf(QStringLiteral("kbd")), ion);

    FakeView attr(QStringLiteral("<body>\n<input |>"), false);
    attr.Kind = 1;
    attr.DocType = 1;
    const Result a = Complete(attr, u' ', false);
    GetLibItemsHTMLHook = nullptr;
    const qsizetype ripple = a.Inserts.indexOf(QStringLiteral("x-ripple"));
    ASSERT_GE(ripple, 0);
    EXPECT_EQ(a.Rows[ripple], QStringLiteral("x-ripple"));
    // the whole list is sorted then
    EXPECT_LT(a.Inserts.indexOf(QStringLiteral("type")), ripple);
}
