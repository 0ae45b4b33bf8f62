// Page items: links, style sheets, images, scripts, ids and classes, forms
// and their fields, tags; what comments, server blocks and scripts hide.
#include "htmldocitems.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using enum THtmlItemType;

// Listing runs ExtractHtmlItems and writes each item as "type:text@start", adding "/form" when the
// item belongs to a form, with items joined by single spaces, so an empty string means no items.
// Start counts from one: in " <a href='x.html'>" the x is at index 10, so it is listed as
// "1:x.html@11".
QString Listing(const QString &Text, bool Tags = false)
{
    THtmlItems items;
    ExtractHtmlItems(Text, Tags, items);
    QStringList out;
    for (const THtmlItem &i : items)
        out << QStringLiteral("%1:%2@%3%4")
                   .arg(int(i.ItemType))
                   .arg(i.Text)
                   .arg(i.Start)
                   .arg(i.Form.isEmpty() ? QString() : QStringLiteral("/") + i.Form);
    return out.join(u' ');
}

TEST(HtmlDocItems, AttributesGiveTheirItems)
{
    // Html is the page, Expected its Listing, and Tags is passed on to ExtractHtmlItems. A
    // stylesheet link is found whichever attribute comes first, and its position is that of the
    // href value (31 against 14). Without Tags, id and class items carry the tag as " (div)". With
    // Tags, a type-15 tag item at the '<' comes first and the suffix is dropped. Comments, "<?php
    // ?>" and "<% %>" blocks, script strings, template literals and regex literals hide ids, while
    // "a / b" opens no regex.
    const struct
    {
        const char *Html;
        const char *Expected;
        bool Tags;
    } cases[] = {
        {" <a href='x.html'>", "1:x.html@11", false},
        {"x<a href='x.html'>", "", false},
        {" <link rel='stylesheet' href='s.css'>", "2:s.css@31", false},
        {" <link href='s.css' rel='stylesheet'>", "2:s.css@14", false},
        {" <link rel='icon' href='s.css'>", "", false},
        {" <img src='a.png'>", "0:a.png@12", false},
        {" <script src='a.js'></script>", "3:a.js@15", false},
        {" <table background=bg.gif>", "0:bg.gif@20", false},
        {"<div class='a b' id='m'>", "5:a b (div)@13 4:m (div)@22", false},
        {"<div class='a b' id='m'>", "15:div@1 5:a b@13 4:m@22", true},
        // Longer attribute names are no ids or classes.
        {"<p data-valid='x' data-userid='y' subclass='z' classic='w'>", "", false},
        {"<!-- <div id='c'> --><?php echo '<p id=\"s\">'; ?><% x %><p id='k'>", "4:k (p)@63", false},
        {"<script>var s = \"<p id='a'>\"; var t = `<p id='b'>`; var r = /'/; x = a / b;</script><p id='k'>",
         "4:k (p)@92", false},
        {"<script>function f(s) { return /'/.test(s); }</script><i id='k'>", "4:k (i)@62", false},
        {"<noscript><b>x</b></noscript><i>", "15:noscript@1 15:i@30", true},
    };
    // The case's Html is printed with any failure.
    for (const auto &c : cases)
        EXPECT_EQ(Listing(QString::fromUtf8(c.Html), c.Tags), QString::fromUtf8(c.Expected)) << c.Html;
}

// Letters whose lower case is longer ("İ" lowers to "i" and a combining
// dot) or shorter in QString::toLower leave every later position where it is.
TEST(HtmlDocItems, CaseFoldingKeepsPositions)
{
    // Html is UTF-16 so that letters outside Latin-1 reach the extractor unchanged. Expected
    // positions count in the original text: in the first case "<meta content=\"" is 15 characters,
    // "İstanbul\"> " brings it to 26, and "<a href='" to 35, so x.html is at 36.
    const struct
    {
        const char16_t *Html;
        const char *Expected;
    } cases[] = {
        {u"<meta content=\"İstanbul\"> <a href='x.html'>", "1:x.html@36"},
        {u"<p title='İİ'> <a href='ab.html'> <img src='c.png'>", "1:ab.html@25 0:c.png@45"},
        {u"<P TITLE='İ'><DIV ID='main' CLASS='İx'>", "4:main (div)@23 5:İx (div)@36"},
        {u"<!-- İ --><form name='f'><input name='q'></form>", "6:f@12 7:q@27/f"},
        {u"<a href='İ.html'><link rel='stylesheet' href='s.css'>", "1:İ.html@10 2:s.css@47"},
    };
    for (const auto &c : cases) {
        const QString html = QString::fromUtf16(c.Html);
        EXPECT_EQ(Listing(html).toStdString(), c.Expected) << html.toStdString();
    }
}

// A form without a name is listed as "Form1", and each named field gets the name of its form in
// Form. The second input has no name and gives no item, so six items remain. Form and field
// positions point at the tag name, not at the value: "form" starts at 2 and the first "input" at
// 8. A select, a checkbox input and a textarea each get their own item type.
TEST(HtmlDocItems, FormsAndFields)
{
    const QString page = QStringLiteral("<form><input name='q' type='text'><input type='text'></form>\n"
                                        "<form name=\"search\"><select name='s'></select>"
                                        "<input type=\"checkbox\" name=\"c\"/><textarea name='t'></textarea></form>");
    THtmlItems items;
    ExtractHtmlItems(page, false, items);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0], (THtmlItem{QStringLiteral("Form1"), 2, {}, hltForm}));
    EXPECT_EQ(items[1], (THtmlItem{QStringLiteral("q"), 8, QStringLiteral("Form1"), hltFormInput}));
    EXPECT_EQ(items[2].Text, QStringLiteral("search"));
    EXPECT_EQ(items[2].ItemType, hltForm);
    EXPECT_EQ(items[3].ItemType, hltFormSelect);
    EXPECT_EQ(items[3].Form, QStringLiteral("search"));
    EXPECT_EQ(items[4].ItemType, hltFormCheck);
    EXPECT_EQ(items[5].ItemType, hltFormText);
}

// Positions count from one. Position 3 is the blank after '='; the reader skips it, puts start at
// 5 on the x and leaves pos at 9, just past the closing quote. An unquoted value keeps a "<?= ?>"
// block whole, with its blank and its '>', and ends at the tag's own '>'.
TEST(HtmlDocItems, ValuesAndTagEnds)
{
    const QString s = QStringLiteral("a= \"x y\" b");
    int pos = 3, start = 0;
    QString v;
    ReadAttributeValue(s, pos, start, v);
    EXPECT_EQ(v, QStringLiteral("x y"));
    EXPECT_EQ(start, 5);
    EXPECT_EQ(pos, 9);
    const QString bare = QStringLiteral("a=x<?= $y ?>z>");
    pos = 3;
    ReadAttributeValue(bare, pos, start, v);
    EXPECT_EQ(v, QStringLiteral("x<?= $y ?>z"));
    // SkipTagRest steps over the quoted '>' and leaves pos on the 'r' of "rest", one past the '>'
    // that really closes the tag, so mid(pos - 1) starts there.
    const QString tag = QStringLiteral("<a title='>' x>rest");
    pos = 1;
    SkipTagRest(tag, pos);
    EXPECT_EQ(tag.mid(pos - 1), QStringLiteral("rest"));
    THtmlItems items;
    // Cut-off or broken inputs (nothing, a lone '<', unclosed quotes, a bare '/' in a script, a
    // lone high surrogate) are only run to see that extraction returns; nothing is checked on
    // items.
    for (const QString &h : {QString(), QStringLiteral("<"), QStringLiteral("<a href='"), QStringLiteral("<form name='"),
                             QStringLiteral("<script>/"), QStringLiteral("<p id=") + QChar(0xD800)}) {
        ExtractHtmlItems(h, true, items);
    }
}

} // namespace
