// The HTML markup commands run through their actions on a real document
// window: inserted and wrapped tags by document kind, the Shift forms, the
// head section, headings and lists in Markdown, stamps, the function
// prompt, and the missing dialogs.
#include "plannedcommands.h"
#include "commandfixture.h"

namespace {

// Fixture for markup commands on a document window, built on CommandWindowTest. In the texts
// handed to OpenWith and read back by Shown, '|' marks the caret and brackets mark a selection.
class MarkupCommands : public CommandWindowTest
{
protected:
    // Clears the modified flag so closing asks nothing, closes the active document window if there
    // is one, and then flushes pending work.
    void Close()
    {
        if (TChildForm *w = DocumentManager().ActiveChild()) {
            w->EditSource()->SetModified(false);
            w->CloseWindow();
        }
        Flush();
    }
};

// The kinds index the spec and file-name tables in the loop below, so their order must match those
// tables. Markdown and SVG both run under "HTML 5" and differ only in file extension.
enum TKind { kHtml4, kXhtml, kHtml5, kMarkdown, kSvg };

// One table row. Text is the starting text with caret and selection marks, Shift and Upper set the
// fixture's flags, and Expected is the text after the command, with DATE and TIME as placeholders.
struct TCase
{
    TKind Kind;
    const char *Command;
    const char *Text;
    bool Shift;
    bool Upper;
    const char *Expected;
};

} // namespace

// Each row opens a fresh document of its kind, runs one command and compares the text, marks
// included. The kind changes the output: a break is "<br>" in HTML 4.01 and "<br />" in XHTML and
// SVG. Big and Small keep their tags in HTML 4.01 but become spans with a font-size style in HTML
// 5. Markdown headings and lists use "###", "-" and "1." instead of tags. A selection is wrapped,
// while a bare caret gets an empty pair with the caret inside.
TEST_F(MarkupCommands, InsertsAndWrapsByDocumentKind)
{
    const TCase cases[] = {
        {kHtml4, "ActHTMLBreak", "a|b", false, false, "a<br>|b"},
        {kXhtml, "ActHTMLBreak", "a|b", false, false, "a<br />|b"},
        {kSvg, "ActHTMLBreak", "a|b", false, false, "a<br />|b"},
        {kHtml5, "ActHTMLSpace", "a|b", false, false, "a&nbsp;|b"},
        {kHtml5, "ActHTMLParagraph", "[text]", false, false, "<p>[text]</p>"},
        {kHtml5, "ActHTMLParagraph", "a|b", false, true, "a<P>|</P>b"},
        {kHtml5, "ActHTMLRow", "|", false, false, "<tr>|</tr>"},
        {kHtml5, "ActHTMLCellTd", "|", false, false, "<td>|</td>"},
        {kHtml5, "ActHTMLSupScr", "|", false, false, "<sup>|</sup>"},
        {kHtml5, "ActHTMLSubScr", "|", false, false, "<sub>|</sub>"},
        {kHtml4, "ActHTMLNoframes", "|", false, false, "<noframes>|</noframes>"},
        {kHtml5, "ActNoscript", "|", false, false, "<noscript>\n|\n</noscript>"},
        {kHtml4, "ActHTMLBig", "[x]", false, false, "<big>[x]</big>"},
        {kHtml5, "ActHTMLBig", "[x]", false, false, "<span style=\"font-size: larger\">[x]</span>"},
        {kHtml4, "ActHTMLSmall", "|", false, false, "<small>|</small>"},
        {kHtml5, "ActHTMLSmall", "|", false, false, "<span style=\"font-size: smaller\">|</span>"},
        {kHtml5, "ActH1", "[Title]", false, false, "<h1>[Title]</h1>"},
        {kHtml5, "ActH6", "|", false, true, "<H6>|</H6>"},
        {kMarkdown, "ActH3", "|Title", false, false, "### |Title"},
        {kHtml5, "ActHTMLUList", "[one\ntwo]", false, false, "<ul>\n  <li>one</li>\n  <li>two</li>\n</ul>|"},
        {kHtml5, "ActHTMLOList", "|", false, false, "<ol>\n  <li>|</li>\n</ol>"},
        {kMarkdown, "ActHTMLUList", "[one\ntwo]", false, false, "\n- one\n- two\n|"},
        {kMarkdown, "ActHTMLOList", "[one\ntwo]", false, false, "\n1. one\n1. two\n|"},
        {kHtml5, "ActDocWrite", "|", false, false, "document.write(|)"},
        {kHtml5, "ActScriptAlert", "[Hi]", false, true, "alert(\"[Hi]\");"},
        {kHtml5, "ActScriptConfirm", "|", false, false, "confirm(\"|\")"},
        {kHtml5, "ActScriptPrompt", "|", false, false, "prompt(\"|\", \"\")"},
        {kHtml5, "ActHTMLDateStamp", "|", false, false, "<!--%DateStamp%-->DATE<!---->|"},
        {kHtml5, "ActHTMLTimeStamp", "|", false, false, "<!--%TimeStamp%-->DATE TIME<!---->|"},
        {kHtml4, "ActAddLineBreaks", "[a\nb]", false, false, "[a<br>\nb]"},
        {kXhtml, "ActAddLineBreaks", "[a\nb]", false, false, "[a<br />\nb]"},
        // Shift forms.
        {kHtml5, "ActHTMLLink", "[here]", true, false, "<a href=\"\">[here]</a>"},
        {kHtml5, "ActHTMLImage", "|", true, false, "<img src=\"\">|"},
        {kXhtml, "ActHTMLImage", "|", true, false, "<img src=\"\" />|"},
        {kHtml5, "ActHTMLLine", "|", true, true, "<HR>|"},
        {kHtml5, "ActHTMLTable", "|", true, false,
         "<table>\n  <tr>\n    <td>|</td>\n  </tr>\n</table>"},
        {kHtml5, "ActHTMLCell", "|", true, false, "<td>|</td>"},
        {kHtml5, "ActHTMLForm", "|", true, false, "<form action=\"\">\n|\n</form>"},
        {kHtml5, "ActHTMLTextBox", "|", true, false, "<input name=\"\">|"},
        {kHtml5, "ActHTMLTextArea", "|", true, false, "<textarea name=\"\">\n|\n</textarea>"},
        {kHtml5, "ActHTMLCheckBox", "|", true, false, "<input type=\"checkbox\" name=\"\">|"},
        {kHtml5, "ActHTMLRadioButt", "|", true, false, "<input type=\"radio\" name=\"\">|"},
        {kHtml5, "ActHTMLListBox", "|", true, false, "<select name=\"\" size=\"\">\n|\n</select>"},
        {kHtml5, "ActHTMLButton", "|", true, false, "<input type=\"button\" name=\"\" value=\"\">|"},
        {kHtml5, "ActHTMLFmImage", "|", true, false, "<input type=\"image\" name=\"\" src=\"\">|"},
        {kHtml5, "ActHTMLHidden", "|", true, false, "<input type=\"hidden\" name=\"\">|"},
        {kHtml4, "ActHTMLFrameset", "|", true, false, "<frameset>\n|\n</frameset>"},
        {kHtml4, "ActHTMLFrame", "|", true, false, "<frame src=\"\">|"},
        {kHtml5, "ActHTMLBase", "|", true, false, "<base href=\"\">|"},
        // Insert JavaScript by document kind.
        {kHtml5, "ActJavaScript", "|", false, false, "<script>\n|\n</script>"},
        {kHtml4, "ActJavaScript", "|", false, false,
         "<script type=\"text/javascript\">\n<!--\n|\n//-->\n</script>"},
        {kXhtml, "ActJavaScript", "|", false, false,
         "<script type=\"text/javascript\">\n/*<![CDATA[*/\n|\n/*]]>*/\n</script>"},
        {kSvg, "ActJavaScript", "|", false, false,
         "<script type=\"text/javascript\">\n// <![CDATA[\n|\n// ]]>\n</script>"},
        // Script file, Shift form.
        {kHtml5, "ActScript", "|", true, false, "<script src=\"\">|"},
        {kHtml4, "ActScript", "|", true, false, "<script src=\"\" type=\"\">|"},
    };
    // The stamp rows expect this date and time, in the system locale's short format, in place of
    // DATE and TIME.
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(QDate(2024, 3, 5), QLocale::ShortFormat);
    const QString time = locale.toString(QTime(14, 7), QLocale::ShortFormat);
    for (const TCase &c : cases) {
        const QString command = QString::fromLatin1(c.Command);
        // Each failure inside the loop is reported with the command and its starting text.
        SCOPED_TRACE(command.toStdString() + " on " + c.Text);
        static const char *specs[] = {"HTML 4.01", "XHTML 1.0", "HTML 5", "HTML 5", "HTML 5"};
        static const char *names[] = {"page.htm", "page.htm", "page.htm", "page.md", "page.svg"};
        HTMLSpec = QString::fromLatin1(specs[c.Kind]);
        // UpperCaseTags follows the row while UpperCaseTagNames stays off. With Upper set, the
        // paragraph row gives "<P>" and "</P>" around the caret.
        UpperCaseTags = c.Upper;
        UpperCaseTagNames = false;
        Shift = c.Shift;
        // Every row gets a new window, closed below with its modified flag cleared so closing asks
        // nothing.
        TChildForm *w = OpenWith(QString::fromLatin1(names[c.Kind]), QString::fromUtf8(c.Text));
        ASSERT_NE(w, nullptr);
        // Run returns true even when nothing is done, as NothingWithoutDocument shows, so the text
        // comparison is what checks the command.
        ASSERT_TRUE(Run(command));
        QString expected = QString::fromUtf8(c.Expected);
        expected.replace(QStringLiteral("DATE"), date).replace(QStringLiteral("TIME"), time);
        EXPECT_EQ(Shown().toStdString(), Std(expected));
        w->EditSource()->SetModified(false);
        w->CloseWindow();
        Flush();
    }
}

// Even with the caret in the body, the viewport meta and the style sheet link land before
// "</head>" in XHTML form with " />", and the body stays empty.
TEST_F(MarkupCommands, HeadSectionShiftForms)
{
    HTMLSpec = QStringLiteral("XHTML 1.0");
    Shift = true;
    ASSERT_NE(OpenWith(QStringLiteral("page.htm"),
                       QStringLiteral("<html>\n<head>\n<title>t</title>\n</head>\n<body>|</body>\n</html>")),
              nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActHTMLMetaViewport")));
    ASSERT_TRUE(Run(QStringLiteral("ActHTMLSSLink")));
    // The caret mark is removed so the checks below look at the text only.
    const QString text = Shown().remove(u'|');
    EXPECT_TRUE(text.contains(QStringLiteral(
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0, maximum-scale=1.0\" />")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"\" />")));
    const qsizetype head = text.indexOf(QStringLiteral("</head>"));
    EXPECT_LT(text.indexOf(QStringLiteral("<meta")), head);
    EXPECT_LT(text.indexOf(QStringLiteral("<link")), head);
    EXPECT_TRUE(text.endsWith(QStringLiteral("<body></body>\n</html>")));
}

// An empty function name gets the "Please specify" message, answered OK, and the name is asked for
// again. The second answer, "init", gives the function skeleton, so two inputs are asked in all.
TEST_F(MarkupCommands, FunctionAsksUntilNamed)
{
    ASSERT_NE(OpenWith(QStringLiteral("app.htm"), QStringLiteral("|")), nullptr);
    // Input answers are used in order: an empty name first, then "init".
    InputAnswers = {QString(), QStringLiteral("init")};
    Answers = {dpbOk};
    ASSERT_TRUE(Run(QStringLiteral("ActFunJS")));
    EXPECT_EQ(Asked, QStringList{QStringLiteral("Please specify the name of the function.")});
    EXPECT_EQ(Inputs.size(), 2);
    EXPECT_EQ(Inputs.value(0), QStringLiteral("JavaScript Function/Function name:"));
    EXPECT_EQ(Shown().toStdString(), Std(QStringLiteral("function init()\n{\n\n}|")));
    // Cancelled: nothing changes.
    ASSERT_TRUE(Run(QStringLiteral("ActFunJS")));
    EXPECT_EQ(Shown().toStdString(), Std(QStringLiteral("function init()\n{\n\n}|")));
}

TEST_F(MarkupCommands, MissingDialogsDoNothing)
{
    ASSERT_NE(OpenWith(QStringLiteral("page.htm"), QStringLiteral("a|b")), nullptr);
    Shift = false;
    // Without the tag dialogs the commands ask nothing and change nothing;
    // they are built features, so the program does not show them planned.
    const QStringList dialogs = {QStringLiteral("ActHTMLLink"), QStringLiteral("ActHTMLImage"),
                                 QStringLiteral("ActHTMLIFrame"), QStringLiteral("ActHTMLTable"),
                                 QStringLiteral("ActHTMLForm"), QStringLiteral("ActHTMLMetaRef"),
                                 QStringLiteral("ActHTMLMetaViewport")};
    for (const QString &name : dialogs)
        ASSERT_TRUE(Run(name)) << name.toStdString();
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_EQ(Shown().toStdString(), Std(QStringLiteral("a|b")));
    // Once the planned commands are applied, these dialog commands still run and still ask and
    // change nothing.
    ApplyPlannedCommands(Actions);
    for (const QString &name : dialogs)
        EXPECT_TRUE(Run(name)) << name.toStdString();
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_EQ(Shown().toStdString(), Std(QStringLiteral("a|b")));
}

// With no document open, commands of every sort, including Shift forms and the function prompt,
// run without a message or an input prompt.
TEST_F(MarkupCommands, NothingWithoutDocument)
{
    Shift = true;
    for (const char *name : {"ActHTMLBreak", "ActH1", "ActHTMLLink", "ActHTMLMetaRef", "ActFunJS", "ActHTMLTable"})
        EXPECT_TRUE(Run(QString::fromLatin1(name)));
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_TRUE(Inputs.isEmpty());
}

// The page has two style blocks: one in the head wrapped in an HTML comment, and one in the body
// wrapped in CDATA. Both are written into one sheet at the path the Save As answer gives. The
// blocks are removed, and a link to the sheet, relative to the page, goes into the head.
TEST_F(MarkupCommands, ConvertStyleBlocksToASheet)
{
    const QString page = QStringLiteral("<html>\n<head>\n<title>t</title>\n<style type=\"text/css\">\n<!--\n"
                                        "p { color: red; }\n-->\n</style>\n</head>\n<body>\n"
                                        "<style>/*<![CDATA[*/ b { x: 1; } /*]]>*/</style>\n<p>x</p>\n</body>\n</html>");
    TChildForm *w = OpenWith(QStringLiteral("site.htm"), QStringLiteral("|") + page, false);
    ASSERT_NE(w, nullptr);
    const QString sheet = Dir.filePath(QStringLiteral("css/site.css"));
    // The css folder must exist for the sheet to be written; a path in a missing folder fails, as
    // the next test shows.
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("css")));
    SaveAsAnswers = {sheet};
    EXPECT_EQ(Std(Shown(false).remove(u'|')), Std(page));
    ASSERT_TRUE(Run(QStringLiteral("ActHTMLConvertStyle")));
    // The wrappers are stripped, and each block's rules go on their own line, each preceded by a
    // CR LF, the first line included.
    EXPECT_EQ(Std(QString::fromUtf8(Read(sheet))), Std(QStringLiteral("\r\np { color: red; }\r\nb { x: 1; }")));
    EXPECT_EQ(Std(Shown(false).remove(u'|')),
              Std(QStringLiteral("<html>\n<head>\n<title>t</title>\n"
                                 "<link rel=\"stylesheet\" href=\"css/site.css\" type=\"text/css\">\n"
                                 "</head>\n<body>\n<p>x</p>\n</body>\n</html>")));
    // One undo brings the page back.
    ASSERT_TRUE(GetActiveEditor()->Undo());
    EXPECT_EQ(Std(Shown(false).remove(u'|')), Std(page));
}

// Convert Style refuses in three cases: no block with content, an untitled document whose save is
// cancelled, and a sheet path that cannot be written. Asked keeps collecting across the three
// parts, so the messages sit at indexes 0, 1 and 2.
TEST_F(MarkupCommands, ConvertStyleNeedsBlocksAndASavedPage)
{
    // A block holding only a CDATA wrapper counts as empty.
    ASSERT_NE(OpenWith(QStringLiteral("a.htm"), QStringLiteral("<style>/*<![CDATA[*/ /*]]>*/</style>|"), false), nullptr);
    Answers = {dpbOk};
    ASSERT_TRUE(Run(QStringLiteral("ActHTMLConvertStyle")));
    EXPECT_EQ(Asked.value(0), QStringLiteral("There are no style blocks or they all are empty."));
    // No Save As dialog was requested.
    EXPECT_TRUE(SaveAsRequests.isEmpty());

    // Untitled and Cancel: nothing changes and no sheet is asked for.
    ASSERT_NE(CreateDocumentWindow(QStringLiteral("*.htm"), QString(), QStringLiteral("<style>p { a: b; }</style>"),
                                   false, true, nullptr),
              nullptr);
    // Answering Cancel to the must-be-saved message stops the command before any sheet is asked
    // for.
    Answers = {dpbCancel};
    ASSERT_TRUE(Run(QStringLiteral("ActHTMLConvertStyle")));
    EXPECT_TRUE(Asked.value(1).startsWith(QStringLiteral("The document must be saved before performing this action.")));
    EXPECT_TRUE(SaveAsRequests.isEmpty());
    EXPECT_EQ(Std(Shown(false).remove(u'|')), Std(QStringLiteral("<style>p { a: b; }</style>")));
    // The untitled window is closed so the next part starts with only its own document.
    Close();

    // A sheet that cannot be written leaves the page as it was.
    const QString text = QStringLiteral("<head></head><style>p { a: b; }</style>");
    ASSERT_NE(OpenWith(QStringLiteral("b.htm"), text, false), nullptr);
    // The folder named here is never created, so writing the sheet fails.
    SaveAsAnswers = {Dir.filePath(QStringLiteral("missing/folder/b.css"))};
    Answers = {dpbOk};
    ASSERT_TRUE(Run(QStringLiteral("ActHTMLConvertStyle")));
    EXPECT_TRUE(Asked.value(2).startsWith(QStringLiteral("Cannot write the file"))) << Std(Asked.value(2));
    EXPECT_EQ(Std(Shown(false).remove(u'|')), Std(text));
}

// ---------------------------------------------------------------------------
// Tag dialogs editing the tag at the caret (a fake dialog answers).

namespace {

// Replaces both extension hooks with fakes. Each fake records "<dialog number> edit" or "<dialog
// number> insert" in Calls and keeps the offered attributes in Offered. The Call hook returns
// Answer; the Run hook returns nothing. The tests below expect the link dialog as 0 and the list
// dialog as 3.
class TagDialogCommands : public MarkupCommands
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the hooks and settings below are applied after it.
        MarkupCommands::SetUp();
        CallAppDataExtensionHook = [this](TTagDialog D, bool Edit, const QString &Attributes) {
            Calls << QStringLiteral("%1 %2").arg(int(D)).arg(Edit ? QStringLiteral("edit") : QStringLiteral("insert"));
            Offered = Attributes;
            return Answer;
        };
        RunAppDataExtensionHook = [this](TTagDialog D, bool Edit, const QString &Attributes) {
            Calls << QStringLiteral("%1 %2").arg(int(D)).arg(Edit ? QStringLiteral("edit") : QStringLiteral("insert"));
            Offered = Attributes;
        };
        HTMLSpec = QStringLiteral("HTML 5");
        UpperCaseTags = false;
        Shift = false;
    }
    void TearDown() override
    {
        // Both hooks capture this fixture, so they are cleared before the base fixture tears down.
        CallAppDataExtensionHook = nullptr;
        RunAppDataExtensionHook = nullptr;
        MarkupCommands::TearDown();
    }
    // Each test fills this in with braces: a number, the opening tag, the closing tag and a fourth
    // text. The image test uses the fourth text as the link's opening tag, and the list and cell
    // tests as the new tag name.
    TTagDialogAnswer Answer;
    QStringList Calls;
    QString Offered;
};

} // namespace

// KeepMailParameters carries cc, bcc and body over from the old mailto address onto the new one
// and drops subject. The new address's own parameters win and come first: an old
// "?cc=c&subject=s&body=x" with a new "?subject=t" gives "?subject=t&cc=c&body=x". The scheme and
// keys match in any case and keep their spelling. When the old address is not mailto, the new one
// comes back unchanged.
TEST(MailParameters, KeptFromTheOldAddress)
{
    const struct
    {
        const char *Old, *New, *Expected;
    } cases[] = {
        {"mailto:a@x.org?body=x", "mailto:b@y.org", "mailto:b@y.org?body=x"},
        {"mailto:a@x.org?cc=c&subject=s&body=x", "mailto:b@y.org", "mailto:b@y.org?cc=c&body=x"},
        {"mailto:a@x.org?cc=c&subject=s&body=x", "mailto:b@y.org?subject=t", "mailto:b@y.org?subject=t&cc=c&body=x"},
        {"mailto:a@x.org?body=x", "mailto:b@y.org?body=y", "mailto:b@y.org?body=y"},
        {"mailto:a@x.org?subject=s", "mailto:b@y.org", "mailto:b@y.org"},
        {"MAILTO:a@x.org?Subject=s&BCC=d", "mailto:b@y.org", "mailto:b@y.org?BCC=d"},
        {"mailto:a@x.org", "mailto:b@y.org", "mailto:b@y.org"},
        {"http://x.org/?body=x", "http://y.org/", "http://y.org/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Std(KeepMailParameters(QString::fromLatin1(c.Old), QString::fromLatin1(c.New))), c.Expected)
            << c.Old << " -> " << c.New;
}

// With the caret in an "<a" tag, the link dialog opens for edit with the tag's attributes. Its
// answer replaces the tag, and the old mail address's cc and body are kept while its subject is
// dropped.
TEST_F(TagDialogCommands, LinkEditKeepsMailParameters)
{
    ASSERT_NE(OpenWith(QStringLiteral("m.htm"), QStringLiteral("<a| href=\"mailto:a@x.org?cc=c&subject=s&body=x\">M</a>")),
              nullptr);
    Answer = {6, QStringLiteral("<a href=\"mailto:b@y.org\">"), QString(), QString()};
    ASSERT_TRUE(Run(QStringLiteral("ActHTMLLink")));
    EXPECT_EQ(Calls, QStringList{QStringLiteral("0 edit")});
    EXPECT_TRUE(Offered.contains(QStringLiteral("href="))) << Std(Offered);
    EXPECT_EQ(Std(Shown(false).remove(u'|')), "<a href=\"mailto:b@y.org?cc=c&body=x\">M</a>");
    // Not on a link: the dialog inserts.
    ASSERT_NE(OpenWith(QStringLiteral("n.htm"), QStringLiteral("<p>|</p>")), nullptr);
    Calls.clear();
    ASSERT_TRUE(Run(QStringLiteral("ActHTMLLink")));
    EXPECT_EQ(Calls, QStringList{QStringLiteral("0 insert")});
}

// With the caret in an image tag, the image dialog edits it. When the image sits in a link, the
// link's attributes are offered too, as "a"-prefixed name=value lines ending in CR LF. A non-empty
// fourth answer text changes the link while keeping the attributes it does not name, or wraps an
// unlinked image. An empty one removes the link, or leaves an unlinked image alone.
TEST_F(TagDialogCommands, ImageLinkChangedRemovedAdded)
{
    const struct
    {
        const char *Text;
        const char *LinkAnswer;
        const char *Expected;
    } cases[] = {
        {"<a href=\"p.htm\" target=\"_top\"><img| src=\"a.png\"></a>", "<a href=\"q.htm\">",
         "<a href=\"q.htm\" target=\"_top\"><img src=\"b.png\"></a>"},
        {"<a href=\"p.htm\" target=\"_top\"><img| src=\"a.png\"></a>", "", "<img src=\"b.png\">"},
        {"<p><img| src=\"a.png\"></p>", "<a href=\"r.htm\">", "<p><a href=\"r.htm\"><img src=\"b.png\"></a></p>"},
        {"<p><img| src=\"a.png\"></p>", "", "<p><img src=\"b.png\"></p>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        const QString start = QString::fromUtf8(c.Text);
        TChildForm *w = OpenWith(QStringLiteral("i.htm"), start);
        ASSERT_NE(w, nullptr);
        Answer = {6, QStringLiteral("<img src=\"b.png\">"), QString(), QString::fromUtf8(c.LinkAnswer)};
        ASSERT_TRUE(Run(QStringLiteral("ActHTMLImage")));
        const bool linked = start.startsWith(QStringLiteral("<a"));
        // Only rows that start inside a link must offer the link's attributes.
        EXPECT_EQ(Offered.contains(QStringLiteral("ahref=p.htm\r\natarget=_top\r\n")), linked) << Std(Offered);
        const QString after = Shown(false);
        EXPECT_EQ(Std(QString(after).remove(u'|')), c.Expected);
        // The caret stays in the image tag.
        EXPECT_LT(after.indexOf(QStringLiteral("<img")), after.indexOf(u'|'));
        EXPECT_GT(after.indexOf(QStringLiteral("src")), after.indexOf(u'|'));
        // One undo step restores the page.
        GetActiveEditor()->Undo();
        EXPECT_EQ(Std(Shown(false).remove(u'|')), Std(QString(start).remove(u'|')));
        Close();
    }
}

// In edit mode a list or cell dialog gets the current tag name as the last offered line, such as
// "#tag#=ul". A new name from the answer renames the opening tag and its matching closing tag and
// leaves nested lists alone. Giving "TH" for a "th" cell keeps the name as written and takes only
// the new attributes.
TEST_F(TagDialogCommands, ListAndCellRenameBothTags)
{
    const struct
    {
        const char *Command;
        const char *Text;
        const char *TextA;
        const char *NewName;
        const char *Tag;
        const char *Expected;
    } cases[] = {
        {"ActHTMLList", "<ul| class=\"k\">\n<li>x</li>\n</ul>", "<ul class=\"k\">", "ol", "ul",
         "<ol class=\"k\">\n<li>x</li>\n</ol>"},
        {"ActHTMLList", "<ol|>\n<li><ol><li>y</li></ol></li>\n</ol>", "<ol id=\"n\">", "ul", "ol",
         "<ul id=\"n\">\n<li><ol><li>y</li></ol></li>\n</ul>"},
        {"ActHTMLCell", "<table><tr><td| id=\"c\">x</td></tr></table>", "<td id=\"c\">", "th", "td",
         "<table><tr><th id=\"c\">x</th></tr></table>"},
        {"ActHTMLCell", "<tr><th|>x</th></tr>", "<th class=\"h\">", "TH", "th", "<tr><th class=\"h\">x</th></tr>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        ASSERT_NE(OpenWith(QStringLiteral("l.htm"), QString::fromUtf8(c.Text)), nullptr);
        Answer = {6, QString::fromUtf8(c.TextA), QString(), QString::fromUtf8(c.NewName)};
        ASSERT_TRUE(Run(QString::fromLatin1(c.Command)));
        EXPECT_TRUE(Offered.endsWith(QStringLiteral("#tag#=") + QString::fromLatin1(c.Tag) + QStringLiteral("\r\n")))
            << Std(Offered);
        EXPECT_EQ(Std(Shown(false).remove(u'|')), c.Expected);
        Close();
    }
    // Inserting a list puts the dialog's list around the lines.
    ASSERT_NE(OpenWith(QStringLiteral("l.htm"), QStringLiteral("[a\nb]")), nullptr);
    // The insert answer carries both the opening and the closing tag. Each selected line becomes
    // an item indented by two spaces.
    Answer = {2, QStringLiteral("<ol type=\"i\">"), QStringLiteral("</ol>"), QString()};
    Calls.clear();
    ASSERT_TRUE(Run(QStringLiteral("ActHTMLList")));
    EXPECT_EQ(Calls, QStringList{QStringLiteral("3 insert")});
    EXPECT_EQ(Std(Shown(false).remove(u'|')), "<ol type=\"i\">\n  <li>a</li>\n  <li>b</li>\n</ol>");
}

// Each dialog edits only its own kind of tag at the caret; otherwise it inserts and offers no
// attributes. The text box edits an input of type Email or one with no type, but not a checkbox.
// The button dialog takes "reset" but leaves "image" to the image-field dialog. Frame, base and
// frameset tags are inserted even on their own tags, and a text area without its closing tag is
// not edited.
TEST_F(TagDialogCommands, DialogsEditTheirKindOfTag)
{
    const struct
    {
        const char *Command;
        const char *Text;
        bool Edit;
    } cases[] = {
        {"ActHTMLTextBox", "<input| type=\"Email\" name=\"e\">", true},
        {"ActHTMLTextBox", "<input| name=\"e\">", true},
        {"ActHTMLTextBox", "<input| type=\"checkbox\">", false},
        {"ActHTMLCheckBox", "<input| type=\"checkbox\">", true},
        {"ActHTMLButton", "<input| type=\"reset\">", true},
        {"ActHTMLButton", "<input| type=\"image\">", false},
        {"ActHTMLFmImage", "<input| type=\"image\">", true},
        {"ActHTMLHidden", "<input| type=\"hidden\">", true},
        {"ActHTMLRadioButt", "<input| type=\"radio\">", true},
        {"ActHTMLLine", "<hr|>", true},
        {"ActHTMLTable", "<table| border=\"1\"></table>", true},
        {"ActHTMLForm", "<form| action=\"x\"></form>", true},
        {"ActHTMLListBox", "<select|></select>", true},
        {"ActHTMLIFrame", "<iframe| src=\"x\"></iframe>", true},
        {"ActHTMLFrame", "<frame| src=\"x\">", false},
        {"ActHTMLBase", "<base| href=\"x\">", false},
        {"ActHTMLFrameset", "<frameset|></frameset>", false},
        {"ActHTMLLine", "<p|>", false},
        {"ActHTMLTextArea", "<textarea| name=\"t\">", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Command) + " " + c.Text);
        ASSERT_NE(OpenWith(QStringLiteral("d.htm"), QString::fromUtf8(c.Text)), nullptr);
        Calls.clear();
        ASSERT_TRUE(Run(QString::fromLatin1(c.Command)));
        ASSERT_EQ(Calls.size(), 1);
        // The one call made must be an edit exactly when the row says so.
        EXPECT_EQ(Calls[0].endsWith(QStringLiteral("edit")), c.Edit);
        if (!c.Edit)
            EXPECT_TRUE(Offered.isEmpty()) << Std(Offered);
        Close();
    }
    // A text area's content goes as value lines.
    ASSERT_NE(OpenWith(QStringLiteral("t.htm"), QStringLiteral("<textarea| name=\"t\">\nline 1\nline 2\n</textarea>")),
              nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActHTMLTextArea")));
    // Each content line is offered as its own "value=" line after the tag's attributes.
    EXPECT_TRUE(Offered.endsWith(QStringLiteral("value=line 1\r\nvalue=line 2\r\n"))) << Std(Offered);
}

// The script and style sheet commands ask for a file through MarkupOpenFileHook and write its path
// relative to the document. The script tag follows the kind: HTML 5 has no type, and SVG uses
// href. HTML 4.01 takes the type from the extension: ".js" gives text/javascript, ".vbs" gives
// text/vbscript, and any other extension an empty type. An empty pick is a cancel.
TEST_F(TagDialogCommands, ScriptFileAndStyleSheetLinkPickAFile)
{
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("js")));
    QString picked;
    QStringList folders;
    // The fake picker logs the folder it starts in and returns the current picked path; the file
    // itself need not exist.
    MarkupOpenFileHook = [&](const QString &, const QString &, const QString &Folder) {
        folders << Folder;
        return picked;
    };
    // The remembered browse folder is cleared before and after, so the first pick starts in the
    // document's folder.
    SetAssetsBrowseDir(QString());
    const struct
    {
        const char *Spec;
        const char *Name;
        const char *File;
        const char *Expected;
    } cases[] = {
        {"HTML 5", "page.htm", "js/app.js", "<script src=\"js/app.js\"></script>|"},
        {"HTML 4.01", "page.htm", "js/app.js", "<script src=\"js/app.js\" type=\"text/javascript\"></script>|"},
        {"HTML 5", "pic.svg", "js/app.js", "<script href=\"js/app.js\" type=\"text/javascript\"></script>|"},
        {"HTML 4.01", "page.htm", "js/old.vbs", "<script src=\"js/old.vbs\" type=\"text/vbscript\"></script>|"},
        {"HTML 4.01", "page.htm", "js/data.txt", "<script src=\"js/data.txt\" type=\"\"></script>|"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Spec) + " " + c.File);
        HTMLSpec = QString::fromLatin1(c.Spec);
        ASSERT_NE(OpenWith(QString::fromLatin1(c.Name), QStringLiteral("|")), nullptr);
        picked = Dir.filePath(QString::fromLatin1(c.File));
        ASSERT_TRUE(Run(QStringLiteral("ActScript")));
        EXPECT_EQ(Std(Shown()), c.Expected);
        Close();
    }
    // The first pick starts in the document's folder, the later ones in the
    // folder of the file picked last.
    ASSERT_GE(folders.size(), 2);
    EXPECT_EQ(folders[0], QDir(Dir.path()).absolutePath());
    EXPECT_EQ(folders[1], QDir(Dir.filePath(QStringLiteral("js"))).absolutePath());

    // A cancelled pick changes nothing.
    ASSERT_NE(OpenWith(QStringLiteral("page.htm"), QStringLiteral("a|")), nullptr);
    picked.clear();
    ASSERT_TRUE(Run(QStringLiteral("ActScript")));
    EXPECT_EQ(Std(Shown()), "a|");
    Close();

    // The style sheet link goes into the head, or edits the link at the caret.
    HTMLSpec = QStringLiteral("HTML 5");
    picked = Dir.filePath(QStringLiteral("css/site.css"));
    ASSERT_NE(OpenWith(QStringLiteral("page.htm"),
                       QStringLiteral("<html>\n<head>\n<title>t</title>\n</head>\n<body>|</body>\n</html>")),
              nullptr);
    // With the caret in the body, the new link is still placed before "</head>".
    ASSERT_TRUE(Run(QStringLiteral("ActHTMLSSLink")));
    QString text = Shown(false).remove(u'|');
    EXPECT_LT(text.indexOf(QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"css/site.css\">")),
              text.indexOf(QStringLiteral("</head>")))
        << Std(text);
    EXPECT_TRUE(text.contains(QStringLiteral("<link")));
    Close();
    ASSERT_NE(OpenWith(QStringLiteral("page.htm"), QStringLiteral("<link| rel=\"StyleSheet\" href=\"old.css\">")),
              nullptr);
    ASSERT_TRUE(Run(QStringLiteral("ActHTMLSSLink")));
    text = Shown(false).remove(u'|');
    EXPECT_TRUE(text.contains(QStringLiteral("href=\"css/site.css\""))) << Std(text);
    // The link at the caret is edited in place, not added a second time.
    EXPECT_EQ(text.count(QStringLiteral("<link")), 1);
    MarkupOpenFileHook = nullptr;
    SetAssetsBrowseDir(QString());
}
