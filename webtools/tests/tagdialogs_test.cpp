// The tag dialogs' logic: every entry's result from its fields in insert and
// edit mode, the attribute list and config string, the length and value
// rules, and what a real HTML parser reads back from the tags written.
#include "tagdialogs.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Turns a UTF-8 literal into a QString, so table strings such as "Grüße" and "Search…" reach the
// dialogs with their non-ASCII characters intact.
QString U(const char *Text) { return QString::fromUtf8(Text); }

// Builds the data the dialogs receive as input. Edit decides whether BuildConfigString adds
// "DoingReplace=true;", which is what puts an entry into edit mode. The two-blank CodeIndent is
// why table rows come out as "  <tr>" and cells as "    <td>".
TGetAppData Snapshot(bool Edit, const QString &Attributes, bool Xhtml = false)
{
    TGetAppData d;
    TConfigValues c;
    // The folder ends in a slash because BuildConfigString appends "data/mldefs/" directly, as the
    // config test shows with "/p/" becoming "/p/data/mldefs/HTML 5.ini".
    c.ProgramFolder = QStringLiteral("/opt/vellumo/");
    c.DoctypeName = QStringLiteral("HTML 5");
    c.CssProfile = QStringLiteral("CSS Actual");
    c.Edit = Edit;
    d.ConfigString = BuildConfigString(c);
    d.sData = Attributes;
    d.DocIsXHTML = Xhtml;
    d.CodeIndent = QStringLiteral("  ");
    return d;
}

// The result of one dialog run. Ok and Refusal come from ConfirmTagFields, and R holds the three
// text buffers. Code is the entry code, or -1 when the input was refused. Fields is the field set
// after the edits, before confirming.
struct TRun
{
    // False until ConfirmTagFields accepts the fields.
    bool Ok = false;
    int Code = 0;
    TSetAppData R;
    QString Refusal;
    TFieldSet Fields;
};

// Opens the entry's fields, sets the given ones ("name=value" each) and
// confirms.
TRun RunEntry(TTagEntry Entry, bool Edit, const QString &Attributes, const QStringList &Set, bool Xhtml = false)
{
    // EntrySnapshot adjusts the snapshot for the given entry; for some entries it sets iData, as
    // TagDialogConfig checks. OpenTagFields, ConfirmTagFields and EntryCode all receive this
    // adjusted copy.
    const TGetAppData d = EntrySnapshot(Entry, Snapshot(Edit, Attributes, Xhtml));
    TRun r;
    // In edit mode this fills the fields from the attribute list in sData; in insert mode it gives
    // the entry's starting fields.
    r.Fields = OpenTagFields(Entry, d);
    for (const QString &s : Set) {
        // Only the first "=" splits a setting. A setting without "=" gives -1, and left(-1) and
        // mid(0) then both return the whole string, which is how "noshade" reaches its own branch.
        const qsizetype eq = s.indexOf(u'=');
        // An "+item=Choice|Yes|value" setting adds a list box row. Missing parts come back empty
        // from value(), so "Blue|No|" adds an unselected row with an empty value.
        if (s.left(eq) == u"+item") {
            const QStringList p = s.mid(eq + 1).split(u'|');
            ListBoxAdd(r.Fields, TListBoxItem{p.value(0), p.value(1) == u"Yes", p.value(2)});
        } else if (s == u"noshade") {
            // Ticks the box and then calls LineNoShading, so whatever that function derives from
            // the tick is in the fields before confirming. The expected <hr> height and background
            // colour in the line case come from this step.
            r.Fields[QStringLiteral("cbNoshade")] = Tick(true);
            LineNoShading(r.Fields);
        } else {
            r.Fields[s.left(eq)] = s.mid(eq + 1);
        }
    }
    // On success R's buffers are filled; on failure Refusal holds the message shown to the user.
    r.Ok = ConfirmTagFields(Entry, r.Fields, d, r.R, r.Refusal);
    // The entry code is asked for only after an accepted run; -1 marks a refusal.
    r.Code = r.Ok ? EntryCode(Entry, d) : -1;
    return r;
}

// One table row: the entry, the mode, the starting attribute list, the fields to set, and the
// XHTML flag. A, B and C are the expected TextBuffA, TextBuffB and TextBuffC, compared character
// for character, and Code is the expected entry code.
struct TEntryCase
{
    TTagEntry Entry;
    bool Edit;
    const char *Attributes;
    QStringList Set;
    bool Xhtml;
    const char *A, *B, *C;
    int Code;
};

// Shared by the table test and the parser test, so the tags that the parsers read are exactly the
// tags whose text was checked.
const QList<TEntryCase> &EntryCases()
{
    using E = TTagEntry;
    static const QList<TEntryCase> cases = {
        // Hyperlink: URL, e-mail and bookmark pages.
        {E::Link, false, "", {"edURL=http://example.com/?a=1&b=2", "cbxTarget=_blank", "edTitle=Say \"hi\" & <go>"}, false,
         "<a href=\"http://example.com/?a=1&amp;b=2\" target=\"_blank\" title=\"Say &quot;hi&quot; &amp; &lt;go>\">",
         "</a>", "", 3},
        {E::Link, false, "", {"TabControl=1", "edTo=me@x.org"}, false, "<a href=\"mailto:me@x.org?subject=\">", "</a>", "", 3},
        {E::Link, true, "href=mailto:a@b.c?subject=Hi there&cc=d@e.f\r\n", {}, false,
         "<a href=\"mailto:a@b.c?subject=Hi there\">", "<a target=\"\" title=\"\">", "", 6},
        {E::Link, true, "name=top\r\n", {}, false, "<a id=\"top\">", "<a href=\"\" target=\"\" title=\"\">", "", 6},
        {E::Link, true, "id=only\r\n", {}, false, "<a id=\"only\">", "<a href=\"\" target=\"\" title=\"\">", "", 6},
        {E::Link, true, "href=#part2\r\n", {}, false, "<a href=\"#part2\">", "<a target=\"\" title=\"\">", "", 6},
        // Upper-case names; the last of repeated attributes wins.
        {E::Link, true, "HREF=one.html\r\nTitle=x\r\nhref=two.html\r\n", {}, false, "<a href=\"two.html\" title=\"x\">",
         "<a target=\"\">", "", 6},
        // Image: link wrapped on insert, link texts in edit mode.
        {E::Image, false, "",
         {"edSource=pics/a b.png", "edAlt=Grüße", "edWidth=10", "edHeight=20", "edUrl=http://x.org", "cbxTarget=_top",
          "cbNoBorder=1"},
         false,
         "<a href=\"http://x.org\" target=\"_top\"><img src=\"pics/a b.png\" width=\"10\" height=\"20\" "
         "style=\"border: 0\" alt=\"Grüße\"></a>",
         "<img border=\"\">", "", 2},
        {E::Image, false, "", {"edSource=a.png"}, false, "<img src=\"a.png\" alt=\"\">",
         "<img width=\"\" height=\"\" style=\"\">", "", 2},
        {E::Image, true, "src=a.png\r\nborder=0\r\nwidth=100%\r\nahref=x.html\r\natarget=\r\n", {}, false,
         "<img src=\"a.png\" width=\"100%\" style=\"border: 0\" alt=\"\">", "<img height=\"\" border=\"\">",
         "<a href=\"x.html\">\r\n<a target=\"\">", 6},
        {E::FormImage, false, "", {"edName=go", "edSource=b.gif"}, true,
         "<input name=\"go\" type=\"image\" src=\"b.gif\" alt=\"\" />",
         "<input id=\"\" width=\"\" height=\"\" style=\"\" />", "", 2},
        // Table.
        {E::Table, false, "", {"edRows=2", "edColumns=3"}, false,
         "<table>\r\n  <tr>\r\n    <td></td>\r\n    <td></td>\r\n    <td></td>\r\n  </tr>\r\n  <tr>\r\n    <td></td>\r\n"
         "    <td></td>\r\n    <td></td>\r\n  </tr>\r\n</table>",
         "", "", 2},
        {E::Table, false, "", {"edWidth=1.5", "cbxWidth=em", "pnlBgColor=#FF0000", "cbCollapse=1", "edCellPad=1"}, false,
         "<table style=\"width: 1.5em; background-color: #FF0000; border-collapse: collapse\">\r\n</table>", "", "", 2},
        {E::Table, true, "width=80%\r\nbgcolor=red\r\ncellspacing=2\r\nstyle=border-size: 2px; float: left\r\n", {}, false,
         "<table style=\"float: left; width: 80%; border-width: 2px; background-color: #FF0000\">",
         "<table width=\"\" height=\"\" bordercolor=\"\" bgcolor=\"\" cellpadding=\"\" cellspacing=\"2\">", "", 6},
        // Cell: legacy attributes move into the style.
        {E::Cell, true, "align=center\r\nbgcolor=red\r\n#tag#=td\r\n", {}, false,
         "<td style=\"text-align: center; background-color: #FF0000\">",
         "<td align=\"\" valign=\"\" width=\"\" height=\"\" nowrap=\"\" colspan=\"1\" rowspan=\"1\" bordercolor=\"\" "
         "bgcolor=\"\">",
         "td", 6},
        {E::Cell, true, "colspan=2\r\n#tag#=td\r\n", {"cbHCell=1"}, false, "<th colspan=\"2\">",
         "<th align=\"\" valign=\"\" width=\"\" height=\"\" nowrap=\"\" rowspan=\"1\" bordercolor=\"\" bgcolor=\"\" "
         "style=\"\">",
         "th", 6},
        {E::Cell, false, "", {"edColSpan=0", "cbNowrap=1"}, false, "<td style=\"white-space: nowrap\">", "</td>", "", 3},
        // List.
        {E::List, false, "", {"btnNumber=1", "btnBullet=", "Startvaled=3", "Numberbox=a (lower-alpha)", "Stylebox=square",
                              "edImageS=b.png"}, false,
         "<ol type=\"a\" start=\"3\" style=\"list-style-type: square; list-style-image: url('b.png')\">", "</ol>", "ol", 2},
        {E::List, false, "", {"btnNumber=1", "btnBullet="}, false, "<ol>", "</ol>", "ol", 2},
        {E::List, true, "#tag#=ul\r\nstyle=color: red; list-style-type: circle\r\n", {}, false,
         "<ul style=\"color: red; list-style-type: circle\">", "<ul imagesrc=\"\">", "ul", 6},
        {E::List, true, "#tag#=ol\r\ntype=I\r\nstart=1\r\n", {}, false, "<ol type=\"I\">",
         "<ol start=\"1\" style=\"\">", "ol", 6},
        // The commands give the element's name last.
        {E::List, true, "type=a\r\nstart=3\r\n#tag#=ol\r\n", {}, false, "<ol type=\"a\" start=\"3\">",
         "<ol style=\"\">", "ol", 6},
        // Horizontal line.
        {E::Line, false, "", {"edWidth=50", "noshade"}, false,
         "<hr style=\"width: 50%; height: 1px; background-color: #000000; border: none\">", "<hr>", "", 2},
        {E::Line, true, "style=width: auto; height: 1.5em\r\n", {}, true, "<hr style=\"width: auto; height: 1.5em\" />",
         "<hr />", "", 6},
        // Form controls.
        {E::Form, false, "", {"edName=f", "edAction=mailto:a@b", "cbxMethod=POST"}, false,
         "<form name=\"f\" action=\"mailto:a@b\" method=\"POST\">\r\n\r\n", "</form>", "", 3},
        {E::Form, true, "id=f1\r\naction=/go\r\n", {}, false, "<form id=\"f1\" action=\"/go\">",
         "<form name=\"\" method=\"\" enctype=\"\" target=\"\">", "", 6},
        {E::TextBox, false, "", {"edName=q"}, true, "<input name=\"q\" />",
         "<input id=\"\" type=\"&lt;default>\" size=\"\" value=\"\" tabindex=\"\" maxlength=\"\" placeholder=\"\" "
         "step=\"\" min=\"\" max=\"\" disabled=\"disabled\" readonly=\"readonly\" />",
         "", 2},
        {E::TextBox, true, "NAME=q\r\nPLACEHOLDER=Search…\r\nTYPE=Email\r\nMaxLength=20\r\n", {}, false,
         "<input name=\"q\" type=\"email\" maxlength=\"20\" placeholder=\"Search…\">",
         "<input id=\"\" size=\"\" value=\"\" tabindex=\"\" step=\"\" min=\"\" max=\"\" disabled=\"disabled\" "
         "readonly=\"readonly\">",
         "", 6},
        {E::TextArea, false, "", {"edName=t", "edValue=line 1\r\nline 2"}, false,
         "<textarea name=\"t\">\r\nline 1\r\nline 2\r\n</textarea>", "", "", 2},
        {E::TextArea, true, "name=t\r\nrows=3\r\nvalue=a\r\nvalue=\r\nvalue=c\r\n", {}, false,
         "<textarea name=\"t\" rows=\"3\"></textarea>",
         "<textarea id=\"\" cols=\"\" tabindex=\"\" placeholder=\"\" disabled=\"disabled\" readonly=\"readonly\">",
         "\r\na\r\n\r\nc\r\n</textarea>", 7},
        {E::Checkbox, false, "", {"edName=c", "cbChecked=1"}, false, "<input name=\"c\" type=\"checkbox\" checked=\"checked\">",
         "<input id=\"\" value=\"\" tabindex=\"\" disabled=\"disabled\">", "", 2},
        {E::Checkbox, true, "type=checkbox\r\nname=c\r\nchecked=checked\r\n", {"cbChecked="}, false,
         "<input name=\"c\" type=\"checkbox\">",
         "<input id=\"\" value=\"\" tabindex=\"\" checked=\"checked\" disabled=\"disabled\">", "", 6},
        {E::Radio, false, "", {"edName=r", "edValue=1"}, true, "<input name=\"r\" type=\"radio\" value=\"1\" />",
         "<input id=\"\" tabindex=\"\" checked=\"checked\" disabled=\"disabled\" />", "", 2},
        // Boolean attributes count when present and keep their value.
        {E::TextBox, true, "name=q\r\nreadonly=\r\ndisabled=DISABLED\r\n", {}, false,
         "<input name=\"q\" disabled=\"DISABLED\" readonly=\"\">",
         "<input id=\"\" type=\"&lt;default>\" size=\"\" value=\"\" tabindex=\"\" maxlength=\"\" placeholder=\"\" "
         "step=\"\" min=\"\" max=\"\">",
         "", 6},
        {E::Button, true, "type=SUBMIT\r\nvalue=Send\r\nname=b\r\n", {}, false,
         "<input name=\"b\" type=\"submit\" value=\"Send\">", "<input id=\"\" tabindex=\"\" disabled=\"disabled\">", "", 6},
        {E::Hidden, false, "", {"edName=h", "edValue=a&b"}, false, "<input type=\"hidden\" name=\"h\" value=\"a&amp;b\">",
         "<input id=\"\">", "", 2},
        {E::ListBox, false, "", {"edName=colour", "+item=Red|Yes|r", "+item=Blue|No|"}, false,
         "<select name=\"colour\" size=\"1\">\r\n<option value=\"r\" selected=\"selected\">Red</option>\r\n"
         "<option>Blue</option>\r\n</select>",
         "<select id=\"\" tabindex=\"\" multiple=\"multiple\" disabled=\"disabled\">", "", 2},
        {E::ListBox, true, "size=4\r\nmultiple\r\n", {}, false, "<select size=\"4\" multiple=\"\">",
         "<select id=\"\" tabindex=\"\" disabled=\"disabled\">", "", 6},
        // Frames, meta, base.
        {E::Iframe, true, "src=a.html\r\nseamless=whatever\r\nscrolling=no\r\nstyle=vertical-align: top\r\n", {}, false,
         "<iframe src=\"a.html\" scrolling=\"no\" seamless=\"seamless\" style=\"vertical-align: top\">",
         "<iframe name=\"\" width=\"\" height=\"\">", "", 6},
        {E::Iframe, false, "", {"edSource=a.html", "edWidth=300"}, false, "<iframe src=\"a.html\" width=\"300\">",
         "</iframe>", "", 3},
        {E::Frame, false, "", {"edName=f", "edSource=a.html", "cbResizable=1"}, false, "<frame name=\"f\" src=\"a.html\">",
         "", "", 2},
        {E::Frame, false, "", {"edWidth=0", "cbxScrollbars=no"}, true,
         "<frame marginwidth=\"0\" noresize=\"noresize\" scrolling=\"no\" />", "", "", 2},
        {E::Frameset, false, "", {"edFrame1=30", "cbF1=percent", "edFrame2=1", "cbF2=relative"}, false,
         "<frameset cols=\"30%,1*\">\r\n", "\r\n</frameset>", "", 3},
        {E::Frameset, false, "", {"cbType=rows", "edFrame1=100", "edFrame2=200", "cbBorder="}, false,
         "<frameset rows=\"100,200\" frameborder=\"0\">\r\n", "\r\n</frameset>", "", 3},
        {E::UserMeta, false, "", {"Named=author", "Contented=Ann & Bob"}, false,
         "<meta name=\"author\" content=\"Ann &amp; Bob\">", "", "", 2},
        {E::SystemMeta, false, "", {"Named=content-type", "Contented=text/html; charset=utf-8"}, true,
         "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />", "", "", 2},
        {E::MetaRefresh, false, "", {"edSec=5"}, false, "<meta http-equiv=\"refresh\" content=\"5\">", "", "", 2},
        {E::MetaRefresh, false, "", {"edSec=0", "edUrl=next.html"}, false,
         "<meta http-equiv=\"refresh\" content=\"0; url=next.html\">", "", "", 2},
        {E::Base, false, "", {"edTarget=_blank"}, true, "<base target=\"_blank\" />", "", "", 2},
    };
    // A reference to the function-local static, valid for the rest of the program.
    return cases;
}

QString Label(const TEntryCase &C)
{
    return QString::fromUtf16(TagEntryInfo(C.Entry).Name) + (C.Edit ? QStringLiteral(" edit ") : QStringLiteral(" insert ")) +
           C.Set.join(u',');
}

} // namespace

// Runs every row through the dialog logic and compares all three buffers and the code.
TEST(TagDialogEntries, EveryEntryInInsertAndEditMode)
{
    for (const TEntryCase &c : EntryCases()) {
        const TRun r = RunEntry(c.Entry, c.Edit, U(c.Attributes), c.Set, c.Xhtml);
        const QString label = Label(c);
        // ASSERT leaves the whole test at the first refused row and prints the refusal, since the
        // compared buffers would be meaningless.
        ASSERT_TRUE(r.Ok) << label.toStdString() << " " << r.Refusal.toStdString();
        // The buffers are compared as std::string so a failure prints both texts in readable form.
        EXPECT_EQ(r.R.TextBuffA.toStdString(), c.A) << label.toStdString();
        EXPECT_EQ(r.R.TextBuffB.toStdString(), c.B) << label.toStdString();
        EXPECT_EQ(r.R.TextBuffC.toStdString(), c.C) << label.toStdString();
        // A mismatch here is reported without stopping the test, like the buffer checks above it.
        EXPECT_EQ(r.Code, c.Code) << label.toStdString();
    }
}

// ---- What real parsers read back -------------------------------------------

namespace {

// One parse request for the script. Page is a whole document, and Element is the name the script
// looks for in it.
struct TParseCase
{
    QString Page;
    QString Element;
    // Filled only for tags ending in " />", because a lone opening tag is not well-formed XML.
    QString Xml; // the fragment for the XML parser, or empty
};

// Runs the parse script on the cases: per case the attributes html5lib,
// html.parser and xml.etree read (null when the element was not found).
QJsonArray ParseAll(const QList<TParseCase> &Cases)
{
    // One JSON object per case with the keys "html", "element" and "xml", in case order, so the
    // answer's indexes match the callers' parallel lists.
    QJsonArray in;
    for (const TParseCase &c : Cases)
        in.append(QJsonObject{{"html", c.Page}, {"element", c.Element}, {"xml", c.Xml}});
    QProcess p;
    // The script path is joined at compile time from TEST_DATA_DIR.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TEST_DATA_DIR "/tags/parse_tags.py")});
    // If Python does not start within 10 seconds the result is empty, and the callers' size
    // assertion then fails.
    if (!p.waitForStarted(10000))
        return {};
    // The whole request goes out as one line of compact JSON.
    p.write(QJsonDocument(in).toJson(QJsonDocument::Compact));
    // Closing the write channel lets the script see the end of its input; otherwise a script
    // reading stdin to the end would wait until the 60-second limit.
    p.closeWriteChannel();
    // The wait's result is not checked; a cut-short answer shows up as a wrong array size.
    p.waitForFinished(60000);
    // Any text on standard error is reported as a failure, but the test goes on to compare what
    // did come back.
    const QByteArray err = p.readAllStandardError();
    if (!err.isEmpty())
        ADD_FAILURE() << err.toStdString();
    // Output that is not a JSON array gives an empty array.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// Reads the letters and digits after the first character and lowercases them, so "<textarea
// name=…" gives "textarea" and "<a href=…" gives "a". A closing tag such as "</a>" gives an empty
// name, because "/" stops the scan.
QString FirstElementName(const QString &Tag)
{
    qsizetype i = 1;
    while (i < Tag.size() && Tag[i].isLetterOrNumber())
        ++i;
    return Tag.mid(1, i - 1).toLower();
}

// A page that puts the element where the parser keeps it.
QString PageFor(const QString &Element, const QString &Html)
{
    // A frameset belongs after the head, not in a body. The table's frameset text has no end tag,
    // so the page supplies "</frameset>".
    if (Element == u"frameset")
        return QStringLiteral("<!DOCTYPE html><html><head></head>") + Html + QStringLiteral("</frameset></html>");
    // A frame is kept only inside a frameset.
    if (Element == u"frame")
        return QStringLiteral("<!DOCTYPE html><html><head></head><frameset>") + Html +
               QStringLiteral("</frameset></html>");
    // HTML5 tree building drops a cell that stands outside a table row, so cells get a table and a
    // row around them.
    if (Element == u"td" || Element == u"th")
        return QStringLiteral("<!DOCTYPE html><html><body><table><tr>") + Html +
               QStringLiteral("</tr></table></body></html>");
    // meta and base go in the head, where the parser keeps them.
    if (Element == u"meta" || Element == u"base")
        return QStringLiteral("<!DOCTYPE html><html><head>") + Html + QStringLiteral("</head><body></body></html>");
    // Every other element is placed in the body.
    return QStringLiteral("<!DOCTYPE html><html><head></head><body>") + Html + QStringLiteral("</body></html>");
}

} // namespace

// Every tag text of the entry table reads the same in the HTML5 parser and
// in Python's html.parser; in XHTML documents the empty elements are
// well-formed XML with the same attributes.
TEST(TagDialogParsing, EveryTagTextReadsTheSameInRealParsers)
{
    // Parallel lists: the i-th case, label and parser answer belong to the same table row.
    QList<TParseCase> cases;
    QStringList labels;
    for (const TEntryCase &c : EntryCases()) {
        // Runs each row again in the same way as the table test, so the tags parsed are the ones
        // whose text that test checked.
        const TRun r = RunEntry(c.Entry, c.Edit, U(c.Attributes), c.Set, c.Xhtml);
        const QString element = FirstElementName(r.R.TextBuffA);
        // " />" marks an XHTML empty element; only these are also given to the XML parser.
        const bool empty = r.R.TextBuffA.endsWith(QLatin1String(" />"));
        // In XHTML insert mode every tag must be self-closing, except a and form, which wrap
        // content. The table's XHTML insert rows (form image, text box, radio, frame, system meta,
        // base) all end in " />".
        if (c.Xhtml && !c.Edit)
            EXPECT_TRUE(empty || element == u"a" || element == u"form") << Label(c).toStdString();
        cases << TParseCase{PageFor(element, r.R.TextBuffA), element, empty ? r.R.TextBuffA : QString()};
        labels << Label(c);
    }
    const QJsonArray out = ParseAll(cases);
    // A failed or missing script answer stops here, before the elements are indexed.
    ASSERT_EQ(out.size(), cases.size());
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QJsonObject o = out[i].toObject();
        // html5lib gives null when the element is missing, so this catches a page that put the
        // element where the parser discards it.
        ASSERT_TRUE(o["html5lib"].isObject()) << labels[i].toStdString();
        // The attribute maps are compared as whole JSON values: same names and same values.
        EXPECT_EQ(o["html5lib"], o["htmlparser"]) << labels[i].toStdString();
        if (!cases[i].Xml.isEmpty())
            EXPECT_EQ(o["html5lib"], o["xml"]) << labels[i].toStdString();
    }
}

// Typed values come back exactly, whatever they hold; a character reference
// typed stays one (so a value read from the page is written back as it
// stood).
TEST(TagDialogParsing, ValuesComeBackAsTyped)
{
    // Typed text against what a parser must read back. A bare "&" or "a&b=c" is escaped so it
    // reads as typed. A complete reference such as "&amp;" or "x&#39;y" is kept and reads decoded,
    // as "&" and "x'y". "&copy 2026" must read back unchanged.
    const struct
    {
        const char *Typed, *Read;
    } values[] = {
        {"a\"b", "a\"b"},          {"it's", "it's"},   {"Tom & Jerry", "Tom & Jerry"}, {"&amp;", "&"},
        {"a<b>c", "a<b>c"},        {"Grüße — ü", "Grüße — ü"}, {"two  blanks ", "two  blanks "},
        {"&copy 2026", "&copy 2026"}, {"x&#39;y", "x'y"}, {"&", "&"}, {"a&b=c", "a&b=c"},
    };
    using E = TTagEntry;
    // The fields that carry typed text into an attribute. Set holds fields needed first, such as
    // the bookmark page for a link, and Prefix is the text the dialog puts before the value.
    const struct
    {
        E Entry;
        const char *Field, *Attribute;
        QStringList Set;
        const char *Prefix; // what the dialog writes before the value
    } fields[] = {
        {E::Link, "edURL", "href", {}, ""},
        {E::Link, "edTitle", "title", {}, ""},
        {E::Link, "edName", "href", {"TabControl=2"}, "#"},
        {E::Image, "edAlt", "alt", {}, ""},
        {E::Image, "edSource", "src", {}, ""},
        {E::FormImage, "edName", "name", {}, ""},
        {E::Form, "edAction", "action", {}, ""},
        {E::TextBox, "edValue", "value", {}, ""},
        {E::TextBox, "edPlaceholder", "placeholder", {}, ""},
        {E::TextArea, "edName", "name", {}, ""},
        {E::Checkbox, "edValue", "value", {}, ""},
        {E::Radio, "edID", "id", {}, ""},
        {E::Button, "edValue", "value", {}, ""},
        {E::Hidden, "edValue", "value", {}, ""},
        {E::ListBox, "edName", "name", {}, ""},
        {E::Iframe, "edSource", "src", {}, ""},
        {E::Frame, "edName", "name", {}, ""},
        {E::UserMeta, "Contented", "content", {}, ""},
        {E::SystemMeta, "Named", "http-equiv", {}, ""},
        {E::MetaRefresh, "edUrl", "content", {"edSec=0"}, "0; url="},
        {E::Base, "edURL", "href", {}, ""},
    };
    // With 21 fields, 11 values and two document kinds this builds 462 cases, all sent to the
    // script in one run.
    QList<TParseCase> cases;
    QStringList labels, want;
    // Pointers to the table's string literals, which live for the whole program.
    QList<const char *> attributes;
    for (const auto &f : fields)
        for (const auto &v : values)
            for (bool xhtml : {false, true}) {
                // The extra settings come first and the typed field last, so the page switch is
                // done before the value is typed.
                QStringList set = f.Set;
                set << U(f.Field) + u'=' + U(v.Typed);
                // Insert mode with an empty attribute list, so only the typed fields shape the
                // tag.
                const TRun r = RunEntry(f.Entry, false, QString(), set, xhtml);
                QString tag = r.R.TextBuffA;
                // The list box text spans several lines ending with "</select>"; only the opening
                // select tag on the first line is parsed.
                if (f.Entry == E::ListBox)
                    tag = tag.section(QStringLiteral("\r\n"), 0, 0);
                const QString element = FirstElementName(tag);
                // Only self-closing tags are also read as XML.
                cases << TParseCase{PageFor(element, tag), element, tag.endsWith(QLatin1String(" />")) ? tag : QString()};
                labels << QString::fromUtf16(TagEntryInfo(f.Entry).Name) + u' ' + U(f.Field) + u' ' + U(v.Typed) +
                              (xhtml ? QStringLiteral(" xhtml") : QString());
                // For the refresh entry with "edSec=0", the expected content is "0; url=" followed
                // by the read value.
                want << U(f.Prefix) + U(v.Read);
                attributes << f.Attribute;
            }
    const QJsonArray out = ParseAll(cases);
    ASSERT_EQ(out.size(), cases.size());
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QJsonObject o = out[i].toObject();
        const QString name = QString::fromLatin1(attributes[i]);
        // The lookup falls back to an empty string when the element or attribute is missing, so a
        // missing one shows as a value mismatch.
        EXPECT_EQ(o["html5lib"].toObject()[name].toString().toStdString(), want[i].toStdString())
            << labels[i].toStdString();
        EXPECT_EQ(o["htmlparser"].toObject()[name].toString().toStdString(), want[i].toStdString())
            << labels[i].toStdString();
        // Equal key lists in both HTML parsers show that no quote or "&" in the value split the
        // tag into extra attributes.
        EXPECT_EQ(o["html5lib"].toObject().keys(), o["htmlparser"].toObject().keys()) << labels[i].toStdString();
        if (!cases[i].Xml.isEmpty())
            EXPECT_EQ(o["xml"].toObject()[name].toString().toStdString(), want[i].toStdString())
                << labels[i].toStdString();
    }
}

// ---- Config string and attribute list --------------------------------------

TEST(TagDialogConfig, ReadsPairsEndedBySemicolons)
{
    // The key is matched without regard to case, but the value keeps its case. Each pair needs its
    // ";", the first of two equal keys wins, and a value may contain "=", since only the first "="
    // splits a pair.
    const struct
    {
        const char *Config, *Key, *Want;
    } cases[] = {
        {"a=1;DoingReplace=true;", "DoingReplace", "true"},
        {"a=1;doingreplace=True;", "DOINGREPLACE", "True"},
        {"a=1;b=2", "b", ""},            // the last pair lacks its ";"
        {"a=1;a=2;", "a", "1"},          // the first pair wins
        {"x=;", "x", ""},
        {"HTMLSpec=C:/x=y;", "htmlspec", "C:/x=y"},
        {"", "a", ""},
    };
    // Each failure is labelled with the config string it came from.
    for (const auto &c : cases)
        EXPECT_EQ(ReadConfigValue(U(c.Config), U(c.Key)).toStdString(), c.Want) << c.Config;

    // The config string lists these values in a fixed order: HTMLSpec from the folder and doctype,
    // CSSSpec from the folder and CSS profile, the help base, the settings folder, then the rule
    // format as a number.
    TConfigValues v;
    v.ProgramFolder = QStringLiteral("/p/");
    v.DoctypeName = QStringLiteral("HTML 5");
    v.CssProfile = QStringLiteral("CSS Actual");
    v.HelpBase = QStringLiteral("https://help/");
    v.SettingsFolder = QStringLiteral("/s/");
    v.RuleFormat = 2;
    EXPECT_EQ(BuildConfigString(v), QStringLiteral("HTMLSpec=/p/data/mldefs/HTML 5.ini;CSSSpec=/p/data/cssdefs/CSS "
                                                   "Actual.ini;strURLHelp=https://help/;FOLDER_SETTINGS=/s/;"
                                                   "loCSSRuleFormat=2;"));
    // Edit mode appends "DoingReplace=true;" after all other pairs.
    v.Edit = true;
    EXPECT_TRUE(BuildConfigString(v).endsWith(QLatin1String("loCSSRuleFormat=2;DoingReplace=true;")));
}

// Only "DoingReplace=true" makes an entry read the attribute list and give
// its edit code; entries whose two codes are equal never read it.
TEST(TagDialogConfig, EditModeOnlyWithTheExactValue)
{
    // Only the attribute list is set; each case below changes only the config string.
    TGetAppData d;
    d.sData = QStringLiteral("href=x.html\r\n");
    // The key may be in any case, but only the exact value "true" followed by ";" gives the edit
    // code. Frame, Frameset and Base return the same code in both modes.
    const struct
    {
        TTagEntry Entry;
        const char *Config;
        int Code;
    } cases[] = {
        {TTagEntry::Link, "DoingReplace=true;", 6},  {TTagEntry::Link, "DoingReplace=True;", 3},
        {TTagEntry::Link, "doingreplace=true;", 6},  {TTagEntry::Link, "DoingReplace=true", 3},
        {TTagEntry::TextArea, "DoingReplace=true;", 7}, {TTagEntry::Frame, "DoingReplace=true;", 2},
        {TTagEntry::Frameset, "DoingReplace=true;", 3}, {TTagEntry::Base, "DoingReplace=true;", 2},
    };
    for (const auto &c : cases) {
        d.ConfigString = U(c.Config);
        EXPECT_EQ(EntryCode(c.Entry, d), c.Code) << c.Config;
    }
    // With "True" the Link entry stays in insert mode and ignores the href in sData, so edURL
    // stays empty.
    d.ConfigString = QStringLiteral("DoingReplace=True;");
    EXPECT_EQ(OpenTagFields(TTagEntry::Link, d).value(QStringLiteral("edURL")), QString());
    // The entries that set iData.
    for (TTagEntry e : {TTagEntry::Image, TTagEntry::Checkbox, TTagEntry::UserMeta})
        EXPECT_EQ(EntrySnapshot(e, d).iData, 0);
    for (TTagEntry e : {TTagEntry::FormImage, TTagEntry::Radio, TTagEntry::SystemMeta})
        EXPECT_EQ(EntrySnapshot(e, d).iData, 1);
    // Entries outside those six leave iData as the caller set it, so 7 passes through the Table
    // entry.
    d.iData = 7;
    EXPECT_EQ(EntrySnapshot(TTagEntry::Table, d).iData, 7);
}

TEST(TagDialogConfig, AttributeListLines)
{
    // Names are lowercased, and a line without "=" is kept with an empty value. The value splits
    // at the first "=", so "alt=x=y" gives "x=y". A bare "\n" also ends a line, "=orphan" in the
    // middle is skipped, and the last line is read without an ending, which gives five attributes.
    const QList<TTagAttribute> a = ReadAttributeList(
        QStringLiteral("SRC=a.png\r\nnoequals\r\nalt=x=y\nWidth=\r\n=orphan\r\nlast=1"));
    ASSERT_EQ(a.size(), 5);
    EXPECT_EQ(a[0].Name, QStringLiteral("src"));
    EXPECT_EQ(a[1].Name, QStringLiteral("noequals"));
    EXPECT_EQ(a[1].Value, QString());
    EXPECT_EQ(a[2].Value, QStringLiteral("x=y"));
    EXPECT_EQ(a[3].Name, QStringLiteral("width"));
    EXPECT_EQ(a[4].Name, QStringLiteral("last"));
    // An empty name on the last line ends the list.
    EXPECT_EQ(ReadAttributeList(QStringLiteral("a=1\r\n=2")).size(), 1);
    // A line without "=" is skipped as an unknown name and reading goes on.
    const TFieldSet f = OpenTagFields(TTagEntry::Hidden, EntrySnapshot(TTagEntry::Hidden,
                                                                       Snapshot(true, QStringLiteral("junk\r\nname=n\r\n"))));
    // The skipped "junk" line does not stop the name on the next line from reaching edName.
    EXPECT_EQ(f.value(QStringLiteral("edName")), QStringLiteral("n"));
}

// Hostile lists: 10,000 lines and a 1 MB value are read whole and written
// back escaped.
TEST(TagDialogConfig, LongListsAndValues)
{
    // 10,000 "data-xN=vN" lines, each ended by CRLF, followed by one value line.
    QString list;
    for (int i = 0; i < 10000; ++i)
        list += QStringLiteral("data-x%1=v%1\r\n").arg(i);
    list += QStringLiteral("value=last\r\n");
    EXPECT_EQ(ReadAttributeList(list).size(), 10001);
    // The Hidden entry writes only the attributes it knows, so none of the 10,000 data attributes
    // appears in the tag.
    TRun r = RunEntry(TTagEntry::Hidden, true, list, {});
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.R.TextBuffA, QStringLiteral("<input type=\"hidden\" value=\"last\">"));

    // One MiB of double quotes, each of which must be escaped.
    const QString big = QString(1024 * 1024, u'"');
    r = RunEntry(TTagEntry::Hidden, true, QStringLiteral("value=") + big + QStringLiteral("\r\n"), {});
    ASSERT_TRUE(r.Ok);
    // Each quote becomes the six characters "&quot;", so the tag grows by 6 × 1,048,576 characters
    // over the empty-value tag.
    EXPECT_EQ(r.R.TextBuffA.size(), qsizetype(QStringLiteral("<input type=\"hidden\" value=\"\">").size()) +
                                        big.size() * qsizetype(6));
    // Offset 28 is the length of `<input type="hidden" value="`, so this slice is exactly the
    // escaped value, and no raw quote may be left in it.
    EXPECT_FALSE(r.R.TextBuffA.mid(28, big.size() * 6).contains(u'"'));
}

// ---- Refusals and dialog behaviours ----------------------------------------

TEST(TagDialogRules, RefusedInput)
{
    // Rows and columns refuse anything that is not a non-negative number, including "-", "--" and
    // "-3". Base needs a URL or a target.
    const struct
    {
        TTagEntry Entry;
        QStringList Set;
        const char *Refusal;
    } cases[] = {
        {TTagEntry::Table, {"edRows=--"}, "Please enter a valid number."},
        {TTagEntry::Table, {"edRows=2", "edColumns=-"}, "Please enter a valid number."},
        {TTagEntry::Table, {"edRows=x"}, "Please enter a valid number."},
        {TTagEntry::Table, {"edRows=-3"}, "Please enter a valid number."},
        {TTagEntry::Base, {}, "Please select a URL or Target."},
    };
    for (const auto &c : cases) {
        const TRun r = RunEntry(c.Entry, false, QString(), c.Set);
        EXPECT_FALSE(r.Ok) << c.Set.join(u',').toStdString();
        EXPECT_EQ(r.Refusal.toStdString(), c.Refusal);
    }
    // Empty rows give the opening tag and the end only.
    const TRun r = RunEntry(TTagEntry::Table, false, QString(), {});
    // With no row count the table gets only its opening and closing tags.
    EXPECT_EQ(r.R.TextBuffA, QStringLiteral("<table>\r\n</table>"));
}

TEST(TagDialogRules, LinkQuickPicksAndName)
{
    const struct
    {
        const char *Url, *Prefix, *Want;
    } cases[] = {
        {"http://a.org/x", "https://", "https://a.org/x"}, {"a.org", "ftp://", "ftp://a.org"},
        {"mailto:me@x", "http://", "http://me@x"},         {"HTTP://a", "https://", "https://HTTP://a"},
        {"", "mailto:", "mailto:"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LinkQuickPick(U(c.Url), U(c.Prefix)).toStdString(), c.Want);
}

TEST(TagDialogRules, ListBoxMarks)
{
    // Without the multiple box, adding a second selected row clears the first, so at most one row
    // is selected.
    TFieldSet f = OpenTagFields(TTagEntry::ListBox, Snapshot(false, QString()));
    ListBoxAdd(f, {QStringLiteral("A"), true, QString()});
    ListBoxAdd(f, {QStringLiteral("B"), true, QString()});
    QList<TListBoxItem> items = ListBoxItems(f);
    EXPECT_FALSE(items[0].Selected);
    EXPECT_TRUE(items[1].Selected);
    // Clearing multiple is allowed while no more than one row is selected.
    EXPECT_TRUE(ListBoxMayClearMultiple(f));
    f[QStringLiteral("cbMultiple")] = Tick(true);
    // With multiple ticked, earlier selections stay. A tab in the choice and a line break in the
    // value each become a blank, so one row stays on one line.
    ListBoxAdd(f, {QStringLiteral("C\tx"), true, QStringLiteral("v\nw")});
    items = ListBoxItems(f);
    EXPECT_TRUE(items[1].Selected);
    EXPECT_TRUE(items[2].Selected);
    EXPECT_EQ(items[2].Choice, QStringLiteral("C x"));
    EXPECT_EQ(items[2].Value, QStringLiteral("v w"));
    // Two selected rows now block clearing multiple.
    EXPECT_FALSE(ListBoxMayClearMultiple(f));
}

TEST(TagDialogRules, TextBoxTypeRule)
{
    // maxlength is enabled only for the text-like input types.
    for (const char *t : {"text", "search", "tel", "url", "email", "password"})
        EXPECT_TRUE(TextBoxMaxLengthEnabled(U(t))) << t;
    for (const char *t : {"<default>", "number", "date", "file", "time"})
        EXPECT_FALSE(TextBoxMaxLengthEnabled(U(t))) << t;
    // The min, max and step range is shown for number and date types, not for text.
    for (const char *t : {"number", "date", "datetime-local"})
        EXPECT_TRUE(TextBoxRangeShown(U(t))) << t;
    EXPECT_FALSE(TextBoxRangeShown(QStringLiteral("text")));
}

// ---- The image size rule -----------------------------------------------------

namespace {

// Builds only the start of a PNG: a 16-byte prefix, then width and height as four bytes each, most
// significant byte first, then five more bytes and four zero bytes, 33 bytes in all with no image
// data. Png(640, 480) writes the width as 00 00 02 80.
QByteArray Png(int W, int H)
{
    QByteArray b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (int v : {W, H})
        for (int s : {24, 16, 8, 0})
            b += char((v >> s) & 0xFF);
    b += QByteArray("\x08\x06\0\0\0", 5);
    return b + QByteArray(4, '\0');
}

// Creates any missing folders first. The ASSERT returns only from this helper, so a failed open is
// recorded but the calling test keeps running.
void Write(const QString &Path, const QByteArray &Bytes)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

} // namespace

TEST(TagDialogImageSize, OnlyTypingTheSourceReadsTheFile)
{
    // The temporary folder and its files are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("site/page.html"));
    Write(page, "<p>");
    // A name with a blank, "#" and "ü" checks that both the plain and the percent-encoded sources
    // reach this file.
    Write(dir.filePath(QStringLiteral("site/img/a b#1 ü.png")), Png(640, 480));
    // Png(9, 9).left(18) keeps the 16-byte prefix and only two bytes of the width, so the header
    // is cut short.
    Write(dir.filePath(QStringLiteral("site/cut.png")), Png(9, 9).left(18));
    Write(dir.filePath(QStringLiteral("site/cut.jpg")), QByteArray("\xFF\xD8\xFF\xE0\0\x10JF", 8));
    Write(dir.filePath(QStringLiteral("outside.png")), Png(3, 4));
    const struct
    {
        const char *Source;
        bool Fix;
        const char *Doc; // "" the saved page, "-" no folder
        const char *W, *H;
    } cases[] = {
        {"img/a b#1 ü.png", false, "", "640", "480"},
        {"img/a%20b%231%20%C3%BC.png", false, "", "640", "480"},
        {"img/missing.png", false, "", "", ""},
        {"img/a b#1 ü.png", true, "", "7", "8"},
        {"cut.png", false, "", "7", "8"},          // a header cut short: sizes untouched
        {"cut.jpg", false, "", "7", "8"},
        {"../outside.png", false, "", "3", "4"},   // outside the site, still a file beside
        {"../../../../../../nonexistent/x.png", false, "", "", ""},
        {"http://example.com/a.png", false, "", "7", "8"},
        {"//cdn.example.com/a.png", false, "", "7", "8"},
        {"data:image/png;base64,AAAA", false, "", "7", "8"},
        {"img/missing.png", false, "-", "7", "8"}, // an unsaved document
    };
    // Every case starts from 7 and 8, so an unread source shows as "7" and "8", while a missing
    // local file empties both fields.
    for (const auto &c : cases) {
        TFieldSet f = OpenTagFields(TTagEntry::Image, Snapshot(false, QString()));
        f[QStringLiteral("edWidth")] = QStringLiteral("7");
        f[QStringLiteral("edHeight")] = QStringLiteral("8");
        // With cbFix ticked, typing an existing source still leaves 7 and 8 in place.
        f[QStringLiteral("cbFix")] = Tick(c.Fix);
        f[QStringLiteral("edSource")] = U(c.Source);
        // "-" stands for a document that has not been saved; a bare name has no folder, so a
        // relative source cannot be resolved and the sizes stay.
        ImageSourceTyped(f, QLatin1String(c.Doc) == QLatin1String("-") ? QStringLiteral("Untitled1.html") : page);
        EXPECT_EQ(f.value(QStringLiteral("edWidth")).toStdString(), c.W) << c.Source;
        EXPECT_EQ(f.value(QStringLiteral("edHeight")).toStdString(), c.H) << c.Source;
    }
    // Reading an edited image keeps the sizes read before "src", even when
    // the source is missing or an address.
    for (const char *list : {"width=40\r\nheight=30\r\nsrc=img/missing.png\r\n",
                             "width=40\r\nheight=30\r\nsrc=http://x.org/a.png\r\n"}) {
        TGetAppData d = EntrySnapshot(TTagEntry::Image, Snapshot(true, U(list)));
        d.DocFileName = page;
        const TFieldSet f = OpenTagFields(TTagEntry::Image, d);
        EXPECT_EQ(f.value(QStringLiteral("edWidth")), QStringLiteral("40")) << list;
        EXPECT_EQ(f.value(QStringLiteral("edHeight")), QStringLiteral("30")) << list;
    }
}

TEST(TagDialogImageSize, FormFieldGeneralPage)
{
    // The form image opens in edit mode with only "width=12" in its list; the fields are then set
    // to 0.
    TFieldSet f = OpenTagFields(TTagEntry::FormImage,
                                EntrySnapshot(TTagEntry::FormImage, Snapshot(true, QStringLiteral("width=12\r\n"))));
    f[QStringLiteral("edWidth")] = QStringLiteral("0");
    f[QStringLiteral("edHeight")] = QStringLiteral("0");
    // The first call takes the sizes from the attribute list again: width 12, and an empty height
    // because the list has none.
    ImageGeneralPageShown(f, true);
    EXPECT_EQ(f.value(QStringLiteral("edWidth")), QStringLiteral("12"));
    EXPECT_EQ(f.value(QStringLiteral("edHeight")), QString());
    // Only the first time.
    f[QStringLiteral("edWidth")] = QStringLiteral("0");
    // A second call leaves the fields as the user left them.
    ImageGeneralPageShown(f, true);
    EXPECT_EQ(f.value(QStringLiteral("edWidth")), QStringLiteral("0"));
}

// ---- Lengths: decimal points and values the fields cannot show ------------

TEST(TagDialogLengths, SplitKeepsOneDecimalPoint)
{
    // A value is showable only as one number with an optional unit. Keywords, calc(), a second
    // decimal point and an empty value are not showable, and they give an empty number and unit.
    const struct
    {
        const char *Value;
        bool Showable;
        const char *Number, *Unit;
    } cases[] = {
        {"1.5em", true, "1.5", "em"}, {"-10px", true, "-10", "px"}, {"50%", true, "50", "%"},
        {"2", true, "2", ""},         {".5rem", true, ".5", "rem"}, {"auto", false, "", ""},
        {"calc(100% - 2px)", false, "", ""}, {"1.2.3em", false, "", ""}, {"", false, "", ""},
    };
    for (const auto &c : cases) {
        const TLengthParts p = SplitLength(U(c.Value));
        EXPECT_EQ(p.Showable, c.Showable) << c.Value;
        EXPECT_EQ(p.Number.toStdString(), c.Number) << c.Value;
        EXPECT_EQ(p.Unit.toStdString(), c.Unit) << c.Value;
    }
}

TEST(TagDialogParagraph, ReadsAndWritesTheEightLines)
{
    // The result always lists the same eight properties in a fixed order, whatever order the input
    // used, with empty values for those not set.
    const struct
    {
        const char *Code;
        QStringList Set;
        const char *Want;
    } cases[] = {
        {"", {}, "text-align=\r\nmargin-left=\r\nmargin-right=\r\nmargin-top=\r\nmargin-bottom=\r\nword-spacing=\r\n"
                 "text-indent=\r\nline-height=\r\n"},
        {"margin-left=-10px\r\nmargin-top=2em\r\ntext-indent=1.5em\r\nline-height=1.2\r\ntext-align=center\r\n", {},
         "text-align=center\r\nmargin-left=-10px\r\nmargin-right=\r\nmargin-top=2em\r\nmargin-bottom=\r\n"
         "word-spacing=\r\ntext-indent=1.5em\r\nline-height=1.2\r\n"},
        // Keywords and calc() stay while their fields are untouched.
        {"margin-left=auto\r\nword-spacing=calc(1em + 2px)\r\n", {},
         "text-align=\r\nmargin-left=auto\r\nmargin-right=\r\nmargin-top=\r\nmargin-bottom=\r\n"
         "word-spacing=calc(1em + 2px)\r\ntext-indent=\r\nline-height=\r\n"},
        {"margin-left=auto\r\n", {"edMarginLeft=4", "cbxMarginLeft=em"},
         "text-align=\r\nmargin-left=4em\r\nmargin-right=\r\nmargin-top=\r\nmargin-bottom=\r\nword-spacing=\r\n"
         "text-indent=\r\nline-height=\r\n"},
        // A unit without a number is emptied.
        {"", {"cbxMarginTop=em"}, "text-align=\r\nmargin-left=\r\nmargin-right=\r\nmargin-top=\r\nmargin-bottom=\r\n"
                                  "word-spacing=\r\ntext-indent=\r\nline-height=\r\n"},
    };
    // Each case opens the fields from its code, applies its settings, and checks the written
    // lines.
    for (const auto &c : cases) {
        TFieldSet f = OpenParagraphFields(U(c.Code));
        for (const QString &s : c.Set)
            f[s.section(u'=', 0, 0)] = s.section(u'=', 1);
        EXPECT_EQ(ConfirmParagraphFields(f).toStdString(), c.Want) << c.Code;
    }
    // Opening splits each showable length into a number field and a unit field, so "-10px" gives
    // "-10" and "px".
    const TFieldSet f = OpenParagraphFields(QStringLiteral("margin-left=-10px\r\nmargin-right=2em\r\n"));
    EXPECT_EQ(f.value(QStringLiteral("edMarginLeft")), QStringLiteral("-10"));
    EXPECT_EQ(f.value(QStringLiteral("cbxMarginLeft")), QStringLiteral("px"));
    EXPECT_EQ(f.value(QStringLiteral("edMarginRight")), QStringLiteral("2"));
    EXPECT_EQ(f.value(QStringLiteral("cbxMarginRight")), QStringLiteral("em"));
}

TEST(TagDialogMedia, ConditionAndViewport)
{
    // Media types come before the features, and the written condition lists print before screen. A
    // feature without a media type stands alone with no "and", and no fields give an empty
    // condition.
    const struct
    {
        QStringList Set;
        const char *Want;
    } cases[] = {
        {{"cbxMediaTypes=screen,print", "edMaxWidth=600", "cbxOrientation=landscape"},
         "print, screen and (max-width:600px) and (orientation: landscape)"},
        {{"edMinWidth=320"}, "(min-width: 320px)"},
        {{"cbxMediaTypes=all", "edMaxDeviceWidth=1024", "edMinDeviceWidth=100"},
         "all and (max-device-width: 1024px) and (min-device-width: 100px)"},
        {{}, ""},
    };
    for (const auto &c : cases) {
        // A bare field set with no dialog behind it; fields that are not set count as empty.
        TFieldSet f;
        for (const QString &s : c.Set)
            f[s.section(u'=', 0, 0)] = s.section(u'=', 1);
        EXPECT_EQ(MediaQueryCondition(f).toStdString(), c.Want);
    }
    // Ten media type names are offered.
    EXPECT_EQ(MediaTypeNames().size(), 10);
    EXPECT_TRUE(MediaTypeDescription(QStringLiteral("tty")).endsWith(
        QLatin1String("Authors should not use pixel units with the \"tty\" media type.")));

    // TypicalViewport fills in the common width and scale values. With user scaling ticked, no
    // "user-scalable" part is written.
    TFieldSet v{{QStringLiteral("cbUserScalable"), Tick(true)}};
    TypicalViewport(v);
    EXPECT_EQ(MetaViewportTag(v, false),
              QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0, "
                             "maximum-scale=1.0\">"));
    // With only a minimum scale and no tick, "user-scalable=no" is added, and the XHTML flag
    // closes the tag with " />".
    TFieldSet m{{QStringLiteral("edMinimumScale"), QStringLiteral("0.5")}};
    EXPECT_EQ(MetaViewportTag(m, true),
              QStringLiteral("<meta name=\"viewport\" content=\"minimum-scale=0.5, user-scalable=no\" />"));
}
