// The completion list of a real document window: the chosen item replaces
// the word it completes, Show Auto Complete offers the document's words
// where no other list applies, and plug-ins see the list, the insertion and
// the hint.
#include "docwindowfixture.h"
#include "doctyping.h"

#include "codetext.h"
#include "constants.h"
#include "easyedit.h"

namespace {

class CompletionWindow : public DocWindowTest
{
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        InstallDocumentTypingHooks();
        OldAuto = AutoComplete;
        AutoComplete = true;
    }
    void TearDown() override
    {
        AutoComplete = OldAuto;
        DocWindowTest::TearDown();
    }
    // The window's text with "|" at the caret, breaks shown as "\n".
    static QString Shown(TChildForm *W)
    {
        TEasyEdit &e = W->Editor->Editor();
        QString t = CodeText(*e.Lines());
        t.insert(e.SelStart(), u'|');
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return t;
    }
    TChildForm *OpenAt(const QString &Name, const QString &Text)
    {
        const qsizetype caret = Text.indexOf(u'|');
        QString t = Text;
        t.remove(caret, 1);
        TChildForm *w = Open(Name, t.toUtf8());
        if (!w)
            return nullptr;
        Settle();
        w->Editor->Editor().SetSelStart(int(caret + t.left(caret).count(u'\n')));
        w->Editor->setFocus();
        return w;
    }
    bool OldAuto = true;
};

} // namespace

TEST_F(CompletionWindow, TheChosenItemReplacesTheWordItCompletes)
{
    TChildForm *w = OpenAt(QStringLiteral("r.html"), QStringLiteral("<p>\n<div cl|></div>\n</p>"));
    ASSERT_NE(w, nullptr);
    TEasyEdit &e = w->Editor->Editor();
    InsReplTxtWithAC(w);
    ASSERT_TRUE(e.PopupListShowing());
    TDocumentTyping *t = TDocumentTyping::Of(w);
    EXPECT_EQ(t->Engine.ACType, 1);
    EXPECT_EQ(t->Engine.ACWordLength, 2);
    QTest::keyClicks(w->Editor, QStringLiteral("a"));
    QTest::keyClick(w->Editor, Qt::Key_Return);
    EXPECT_EQ(Shown(w), QStringLiteral("<p>\n<div class=\"|\"></div>\n</p>\n"));
    e.HidePopupListBox();
    // The word, the typed letter and the item are one step back.
    ASSERT_TRUE(e.Undo());
    EXPECT_EQ(CodeText(*e.Lines()), QStringLiteral("<p>\r\n<div cla></div>\r\n</p>\r\n"));
}

TEST_F(CompletionWindow, ShowAutoCompleteOffersTheDocumentsWords)
{
    // The names the document writes after the same object.
    TChildForm *w = OpenAt(QStringLiteral("w.txt"), QStringLiteral("obj.alphabet = 1; obj.alpine = 2;\nobj.al|"));
    ASSERT_NE(w, nullptr);
    TEasyEdit &e = w->Editor->Editor();
    // Typing alone opens nothing in a text document.
    RequestCompletion(w, u' ', true);
    EXPECT_FALSE(e.PopupListShowing());
    InsReplTxtWithAC(w);
    ASSERT_TRUE(e.PopupListShowing());
    TDocumentTyping *t = TDocumentTyping::Of(w);
    EXPECT_EQ(t->Engine.ACType, -1);
    EXPECT_TRUE(t->Engine.CodeStrings.contains(QStringLiteral("alphabet")))
        << t->Engine.CodeStrings.join(u',').toStdString();
    EXPECT_TRUE(t->Engine.CodeStrings.contains(QStringLiteral("alpine")));
    QTest::keyClicks(w->Editor, QStringLiteral("pi"));
    QTest::keyClick(w->Editor, Qt::Key_Return);
    EXPECT_EQ(Shown(w), QStringLiteral("obj.alphabet = 1; obj.alpine = 2;\nobj.alpine|\n"));
    e.HidePopupListBox();
}

TEST_F(CompletionWindow, PlugInsSeeTheListTheInsertionAndTheHint)
{
    TChildForm *w = OpenAt(QStringLiteral("p.txt"), QStringLiteral("one two\nx|"));
    ASSERT_NE(w, nullptr);
    TEasyEdit &e = w->Editor->Editor();
    QList<int> codes;
    RaiseAutoCompleteSignalHook = [&](QObject *D, int Code, int, QStringList &Strings, bool &, bool &Allow, QChar) {
        EXPECT_EQ(D, w);
        codes << Code;
        Strings = QStringList{QStringLiteral("xylophone"), QStringLiteral("xenon")};
        Allow = true;
    };
    RaiseAutoCompleteInsertSignalHook = [&](QObject *, int &, const QString &, QString &Text, bool &Handled, int &,
                                            int &, int &) {
        Text = Text.toUpper();
        Handled = true;
    };
    RequestCompletion(w, u' ', true);
    ASSERT_TRUE(e.PopupListShowing());
    ASSERT_EQ(codes.size(), 1);
    QTest::keyClicks(w->Editor, QStringLiteral("e"));
    QTest::keyClick(w->Editor, Qt::Key_Return);
    TDocumentTyping *t = TDocumentTyping::Of(w);
    EXPECT_EQ(t->Engine.ACType, 101);
    EXPECT_EQ(Shown(w), QStringLiteral("one two\nXENON|\n"));
    e.HidePopupListBox();
    // The hint request reaches the plug-ins with the code type.
    QString text;
    int hintCode = -1;
    RaiseShowHintSignalHook = [&](QObject *, int Code, QString &Text, QChar, bool &Allow) {
        hintCode = Code;
        Text = QStringLiteral("from a plug-in");
        Allow = true;
    };
    bool allow = false;
    ASSERT_TRUE(e.OnDisplayHint);
    e.OnDisplayHint(text, u'(', allow);
    EXPECT_EQ(hintCode, codes.first());
    EXPECT_TRUE(allow);
    EXPECT_EQ(text, QStringLiteral("from a plug-in"));
}
