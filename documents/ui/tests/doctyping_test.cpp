// The typing aids in a real document window: keys typed into the editor
// close elements, pair quotes and brackets, split tag pairs and braces on
// Enter, and each aid is taken back by one undo.
#include "docwindowfixture.h"
#include "doctyping.h"

#include "codetext.h"
#include "constants.h"
#include "easyedit.h"
#include "editprocs_css.h"

namespace {

// One row of the typing table: the file name whose extension picks the document type, the text and
// caret before, the keys pressed, and the expected text and caret after.
struct TypingCase
{
    // Printed by PrintTo and turned into the test's name suffix by the instantiation below.
    const char *Name;
    const char *File;   // the extension decides the document type
    const char *Before; // "|" the caret; lines joined with "\n"
    const char *Keys;   // "\n" presses Enter
    // The "\t" here is widened by Expand to the editor's indent unit, so a row holds whichever
    // indent style is set.
    const char *After;  // "|" the caret; "\t" one indent unit
};

// Each row also fixes how its aid ends, e.g. "quote pair typed over" expects a single pair after
// typing a quote, x and a quote, so the closing quote is stepped over rather than doubled; the css
// brace row expects a trailing break because the aid adds a line after the rule, which Shown does
// not chop.
const TypingCase TypingCases[] = {
    {"end tag after >", "a.html", "<body>\n<div class=\"a\"|\n</body>", ">",
     "<body>\n<div class=\"a\">|</div>\n</body>"},
    {"void element stays alone", "a.html", "<p>\n<br|\n</p>", ">", "<p>\n<br>|\n</p>"},
    {"> inside a value is text", "a.html", "<a title=\"x|\">", ">", "<a title=\"x>|\">"},
    {"double quote pairs", "a.html", "<a href=|>", "\"", "<a href=\"|\">"},
    {"quote pair typed over", "a.html", "<a href=|>", "\"x\"", "<a href=\"x\"|>"},
    {"enter splits a tag pair", "a.html", "<div>|</div>", "\n", "<div>\n\t|\n</div>"},
    {"typed element split by enter", "a.html", "<ul|", ">\n", "<ul>\n\t|\n</ul>"},
    {"css brace, an empty line after the rule", "a.css", "a |", "{", "a {\n\t|\n}\n"},
    {"enter between css braces", "a.css", "a {|}", "\n", "a {\n\t|\n}"},
    {"round pair in javascript", "a.js", "f|", "(", "f(|)"},
};

// Lets gtest name a failing case by its Name instead of dumping the struct's bytes.
void PrintTo(const TypingCase &C, std::ostream *Os) { *Os << C.Name; }

// Each case runs in a fresh DocWindowTest host window; WithParamInterface hands one TypingCase to
// each run.
class DocumentTyping : public DocWindowTest, public ::testing::WithParamInterface<TypingCase>
{
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        // Installed after the base SetUp, which calls ResetDocumentHooks; installed earlier, the
        // hooks would be wiped.
        InstallDocumentTypingHooks();
    }

    static QString Expand(QString S)
    {
        // Every tab in the expected text becomes IndentUnit(), so the comparison does not depend
        // on tabs or spaces.
        S.replace(QLatin1String("\t"), IndentUnit());
        return S;
    }

    // The window's text with "|" at the caret, its breaks shown as "\n".
    static QString Shown(TChildForm *W)
    {
        // Reads the active window's editor directly rather than the saved file, so the caret can
        // be shown too.
        TEasyEdit &e = W->Editor->Editor();
        QString t = CodeText(*e.Lines());
        // The marker goes in before breaks are rewritten, because SelStart counts in the code text
        // whose breaks are two characters.
        t.insert(e.SelStart(), u'|');
        // Turns the code text's breaks into "\n" so the result compares with the table's strings.
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // The code text ends every line with a break, the last one too.
        if (t.endsWith(u'\n'))
            t.chop(1);
        return t;
    }

    TChildForm *OpenAt(const TypingCase &C)
    {
        QString text = QString::fromUtf8(C.Before);
        const qsizetype caret = text.indexOf(u'|');
        text.remove(caret, 1);
        TChildForm *w = Open(QString::fromUtf8(C.File), text.toUtf8());
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        // Pending layouts run before the caret is placed.
        Settle();
        const QString before = text.left(caret);
        // SelStart counts each break as two characters, so the LF offset gains one per break
        // before the caret: for "<p>\n<br|" the marker is at 7, one break precedes it, and
        // SelStart becomes 8.
        w->Editor->Editor().SetSelStart(int(caret + before.count(u'\n')));
        // QTest key events go to the widget with focus, so the editor must have it.
        w->Editor->setFocus();
        return w;
    }

    static void Keys(TChildForm *W, const QString &Keys)
    {
        // Keys are sent one at a time so each aid acts between them; a "\n" becomes a Return key
        // press rather than typed text.
        for (QChar c : Keys) {
            if (c == u'\n')
                QTest::keyClick(W->Editor, Qt::Key_Return);
            else
                QTest::keyClicks(W->Editor, QString(c));
        }
    }
};

TEST_P(DocumentTyping, KeysInTheWindow)
{
    const TypingCase &c = GetParam();
    TChildForm *w = OpenAt(c);
    ASSERT_NE(w, nullptr);
    Keys(w, QString::fromUtf8(c.Keys));
    // The expected text is expanded before comparing, while the shown text keeps the editor's real
    // indentation.
    EXPECT_EQ(Shown(w), Expand(QString::fromUtf8(c.After)));
}

INSTANTIATE_TEST_SUITE_P(Cases, DocumentTyping, ::testing::ValuesIn(TypingCases),
                         [](const ::testing::TestParamInfo<TypingCase> &I) {
                             // Test names allow only letters, digits and underscores, so every
                             // other character becomes "_": "end tag after >" gives
                             // "end_tag_after__".
                             std::string n = I.param.Name;
                             for (char &ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// Reuses DocumentTyping's SetUp, so the typing hooks are installed for these unparameterized tests
// too; GetParam is never called here.
class DocumentTypingUndo : public DocumentTyping {};

TEST_F(DocumentTypingUndo, EachAidIsOneUndoStepAndKeepsAnLfDocumentLf)
{
    TChildForm *w = Open(QStringLiteral("u.html"), QByteArray("<p>\n<div\n</p>\n"));
    ASSERT_NE(w, nullptr);
    Settle();
    TEasyEdit &e = w->Editor->Editor();
    e.SetSelStart(9); // after "<div" on line 2 (breaks count two)
    w->Editor->setFocus();
    QTest::keyClicks(w->Editor, QStringLiteral(">"));
    EXPECT_EQ(Shown(w), QStringLiteral("<p>\n<div>|</div>\n</p>\n"));
    QTest::keyClick(w->Editor, Qt::Key_Return);
    EXPECT_EQ(Shown(w), Expand(QStringLiteral("<p>\n<div>\n\t|\n</div>\n</p>\n")));
    // Saved, the document keeps its LF breaks.
    ASSERT_TRUE(w->SaveFile(w->FName, 0, false));
    // The saved bytes carry no caret marker and still use bare LF breaks after both aids ran.
    EXPECT_EQ(Read(w->FName), Expand(QStringLiteral("<p>\n<div>\n\t\n</div>\n</p>\n")).toUtf8());
    // The first undo takes back only the Enter split, leaving the closing tag that the ">"
    // inserted.
    ASSERT_TRUE(e.Undo());
    EXPECT_EQ(Shown(w), QStringLiteral("<p>\n<div>|</div>\n</p>\n"));
    // The second undo removes the ">" together with its "</div>", so the closing tag was one undo
    // step; the caret is stripped because its position is not checked.
    ASSERT_TRUE(e.Undo());
    EXPECT_EQ(Shown(w).remove(u'|'), QStringLiteral("<p>\n<div\n</p>\n"));
}

TEST_F(DocumentTypingUndo, TheAidsOfTwoWindowsAreTheirOwn)
{
    TChildForm *a = Open(QStringLiteral("a.html"), QByteArray("<b"));
    TChildForm *b = Open(QStringLiteral("b.css"), QByteArray("x "));
    ASSERT_TRUE(a && b);
    Settle();
    // Of gives each window its own typing object; asking again for the same window returns the
    // same one.
    TDocumentTyping *ta = TDocumentTyping::Of(a);
    TDocumentTyping *tb = TDocumentTyping::Of(b);
    ASSERT_TRUE(ta && tb);
    EXPECT_NE(ta, tb);
    EXPECT_EQ(TDocumentTyping::Of(a), ta);
    EXPECT_EQ(ta->Host.DocumentType(), a->DocType);
    EXPECT_EQ(tb->Host.FileName(), b->FName);
    // The hooks act on the window that asks, whichever is active.
    a->Editor->Editor().SetSelStart(2);
    // AutoInsertClosingTag acts on the window passed, so b's text and caret stay as they were;
    // with nullptr it returns false.
    EXPECT_TRUE(AutoInsertClosingTag(a));
    EXPECT_EQ(Shown(a), QStringLiteral("<b>|</b>"));
    EXPECT_EQ(Shown(b), QStringLiteral("|x "));
    EXPECT_FALSE(AutoInsertClosingTag(nullptr));
}

TEST_F(DocumentTypingUndo, TheCompletionListOffersAttributesAndInsertsAnEmptyValue)
{
    TChildForm *w = Open(QStringLiteral("c.html"), QByteArray("<p>\n<div ></div>\n</p>"));
    ASSERT_NE(w, nullptr);
    Settle();
    TEasyEdit &e = w->Editor->Editor();
    // 3 for "<p>", 2 for the break, 5 for "<div " gives 10.
    e.SetSelStart(10); // after "<div "
    w->Editor->setFocus();
    // The true argument asks for the list at once instead of after the pause.
    RequestCompletion(w, u' ', true);
    ASSERT_TRUE(e.PopupListShowing());
    TDocumentTyping *t = TDocumentTyping::Of(w);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->Engine.CodeStrings.contains(QStringLiteral("class"))) << t->Engine.CodeStrings.join(u',').toStdString();
    EXPECT_EQ(t->Engine.ACType, 1);
    // Typing narrows the list and Return inserts "class" with an empty quoted value, the caret
    // between the quotes.
    QTest::keyClicks(w->Editor, QStringLiteral("clas"));
    QTest::keyClick(w->Editor, Qt::Key_Return);
    EXPECT_FALSE(e.PopupListShowing());
    EXPECT_EQ(Shown(w), QStringLiteral("<p>\n<div class=\"|\"></div>\n</p>"));
    // The key-up asks for the value list ("class" has none to offer).
    QTest::qWait(e.AutoCompletePause() + 200);
    EXPECT_FALSE(e.PopupListShowing());

    // A value list: "dir" offers its values, the chosen one goes between
    // the quotes.
    e.HidePopupListBox();
    e.SetSelStart(18); // after "<div class=\"\""
    // A space after the value starts a new attribute, and the list is asked for again.
    QTest::keyClick(w->Editor, Qt::Key_Space);
    RequestCompletion(w, u' ', true);
    ASSERT_TRUE(e.PopupListShowing());
    QTest::keyClicks(w->Editor, QStringLiteral("dir"));
    QTest::keyClick(w->Editor, Qt::Key_Return);
    EXPECT_EQ(Shown(w), QStringLiteral("<p>\n<div class=\"\" dir=\"|\"></div>\n</p>"));
    QTest::qWait(e.AutoCompletePause() + 200);
    // After "dir" the delayed request does show a list, whose strings include "rtl".
    ASSERT_TRUE(e.PopupListShowing());
    EXPECT_TRUE(t->Engine.CodeStrings.contains(QStringLiteral("rtl"))) << t->Engine.CodeStrings.join(u',').toStdString();
    e.HidePopupListBox();
}

TEST_F(DocumentTypingUndo, DollarContinuesTheWordOnlyInJavaScript)
{
    TChildForm *js = Open(QStringLiteral("a.js"), QByteArray("x"));
    TChildForm *css = Open(QStringLiteral("a.css"), QByteArray("x"));
    ASSERT_TRUE(js && css);
    for (TChildForm *w : {js, css}) {
        QChar c = u'$';
        bool stop = false;
        // Asserted first so the call below runs only when the callback is installed.
        ASSERT_TRUE(w->Editor->Editor().OnCodeParamChar);
        // stop is set only for the CSS document, so "$" stays part of a word in JavaScript alone.
        w->Editor->Editor().OnCodeParamChar(c, stop);
        EXPECT_EQ(stop, w == css);
    }
}

} // namespace

// A document window closed while its completion list shows closes the list
// with it.
TEST_F(DocumentTypingUndo, ClosingAWindowWithItsCompletionListOpen)
{
    TChildForm *w = Open(QStringLiteral("d.html"), QByteArray("<p>\n<div ></div>\n</p>"));
    ASSERT_NE(w, nullptr);
    Settle();
    TEasyEdit &e = w->Editor->Editor();
    e.SetSelStart(10);
    w->Editor->setFocus();
    RequestCompletion(w, u' ', true);
    ASSERT_TRUE(e.PopupListShowing());
    // QPointer turns null once the window object is deleted, which is what the test waits for.
    QPointer<TChildForm> alive(w);
    EXPECT_TRUE(w->CloseWindow());
    // Deferred deletions are flushed before and after the event loop and a short wait, so deletes
    // posted while closing the popup list are carried out as well.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    QTest::qWait(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}
