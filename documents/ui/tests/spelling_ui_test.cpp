// Spelling in document windows against a small fake dictionary: the live
// underline only in the words of spell tokens, the spelling dialog's
// changes (one undo step each, a range's end kept behind its text), Ignore
// repainting the line, and the command without a dictionary.
#include "docwindowfixture.h"
#include "spelldialog.h"

#include "constants.h"
#include "easyedit.h"
#include "painter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>

namespace {

class FakeDictionary : public ISpellService
{
public:
    QSet<QString> Bad{QStringLiteral("teh"), QStringLiteral("wrold"), QStringLiteral("mispelt")};
    QStringList Added;
    bool IsLoaded() const override { return true; }
    bool Check(const QString &Word) const override { return !Bad.contains(Word); }
    QStringList Suggest(const QString &Word) const override
    {
        if (Word == QStringLiteral("teh"))
            return {QStringLiteral("the"), QStringLiteral("tech")};
        if (Word == QStringLiteral("wrold"))
            return {QStringLiteral("world")};
        return {};
    }
    void AddWord(const QString &Word) override
    {
        Added << Word;
        Bad.remove(Word);
    }
};

class SpellingWindow : public DocWindowTest
{
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        OldAuto = SpellAutoCheck;
        SpellAutoCheck = true;
        ClearSpellIgnoreList();
        SpellServiceHook = [this] { return &Dictionary; };
    }
    void TearDown() override
    {
        SpellServiceHook = nullptr;
        ClearSpellIgnoreList();
        SpellAutoCheck = OldAuto;
        DocWindowTest::TearDown();
    }

    // Whether the character at the 0-based Column of Line carries the
    // misspelling mark.
    static bool Underlined(TChildForm *W, int Line, int Column)
    {
        W->EditSource()->ParseStrings(0, W->EditSource()->Strings().Count() - 1, true);
        bool misspelled = false;
        EasyDecodeTokenCode(W->EditSource()->Strings().GetData(Line, Column + 1), misspelled);
        return misspelled;
    }
    static QString LineText(TChildForm *W, int Line) { return W->EditSource()->Strings().Get(Line); }

    bool OldAuto = false;
    FakeDictionary Dictionary;
};

} // namespace

TEST_F(SpellingWindow, OnlyWordsOfSpellTokensAreUnderlined)
{
    TChildForm *w = Open(QStringLiteral("u.html"),
                         QByteArray("<html><!-- teh note --><teh class=\"teh\">wrold te teh2 teh_x</teh>\n"
                                    "<p>end teh</p>\n"));
    ASSERT_NE(w, nullptr);
    Settle();
    const QString l0 = LineText(w, 0);
    struct Case
    {
        const char *Name;
        int Line;
        int Column;
        bool Marked;
    } const cases[] = {
        {"in a comment", 0, int(l0.indexOf(QStringLiteral("teh note"))), true},
        {"a tag name", 0, int(l0.indexOf(QStringLiteral("<teh")) + 1), false},
        {"an attribute value", 0, int(l0.indexOf(QStringLiteral("\"teh\"")) + 1), false},
        {"text", 0, int(l0.indexOf(QStringLiteral("wrold"))), true},
        {"two letters", 0, int(l0.indexOf(QStringLiteral(" te ")) + 1), false},
        {"with a digit", 0, int(l0.indexOf(QStringLiteral("teh2"))), false},
        {"joined by an underscore", 0, int(l0.indexOf(QStringLiteral("teh_x"))), false},
        {"a correct word", 0, int(l0.indexOf(QStringLiteral("note"))), false},
        {"at the line end", 1, int(LineText(w, 1).indexOf(QStringLiteral("teh"))), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Underlined(w, c.Line, c.Column), c.Marked) << c.Name;
}

TEST_F(SpellingWindow, TheDialogChangesWordsInOneUndoStepEach)
{
    TChildForm *w = Open(QStringLiteral("d.html"), QByteArray("<p>teh cat</p>\n<!-- <b>teh</b> -->\n<p>wrold</p>\n"));
    ASSERT_NE(w, nullptr);
    Settle();
    TfmSpellCheck dlg(w, Dictionary);
    ASSERT_TRUE(dlg.Start());
    EXPECT_EQ(dlg.CurrentWord(), QStringLiteral("teh"));
    EXPECT_EQ(w->Editor->Editor().SelText(), QStringLiteral("teh"));
    EXPECT_EQ(dlg.ChangeTo->text(), QStringLiteral("the"));
    EXPECT_EQ(dlg.Suggestions->count(), 2);
    EXPECT_TRUE(dlg.LineLabel->text().contains(QStringLiteral("<font color=\"red\">teh</font>")));
    QTest::mouseClick(dlg.BtnChange, Qt::LeftButton);
    EXPECT_EQ(LineText(w, 0), QStringLiteral("<p>the cat</p>"));
    // The comment's word is checked: the "b" tag inside it is comment too.
    EXPECT_EQ(dlg.CurrentWord(), QStringLiteral("teh"));
    dlg.Suggestions->setCurrentRow(1);
    QTest::mouseClick(dlg.BtnChange, Qt::LeftButton);
    EXPECT_EQ(LineText(w, 1), QStringLiteral("<!-- <b>tech</b> -->"));
    EXPECT_EQ(dlg.CurrentWord(), QStringLiteral("wrold"));
    QTest::mouseClick(dlg.BtnClose, Qt::LeftButton);
    EXPECT_FALSE(dlg.Finished());
    // Each change is one step back.
    ASSERT_TRUE(w->Editor->Editor().Undo());
    EXPECT_EQ(LineText(w, 1), QStringLiteral("<!-- <b>teh</b> -->"));
    EXPECT_EQ(LineText(w, 0), QStringLiteral("<p>the cat</p>"));
    ASSERT_TRUE(w->Editor->Editor().Undo());
    EXPECT_EQ(LineText(w, 0), QStringLiteral("<p>teh cat</p>"));
}

TEST_F(SpellingWindow, ChangeAllInASelectionKeepsItsEndBehindTheSameText)
{
    // Only the selection is checked; its end is on the last line, after two
    // words that grow.
    TChildForm *w = Open(QStringLiteral("r.txt"), QByteArray("teh one\nteh teh wrold teh\n"));
    ASSERT_NE(w, nullptr);
    Settle();
    TEasyEdit &e = w->Editor->Editor();
    // From the start to just after "wrold" on line 2.
    e.SetCurrentPosition(QPoint(0, 0));
    e.SetSelection(QRect(QPoint(0, 0), QPoint(13, 1)), TEasySelType::slStream);
    ASSERT_EQ(e.SelText(), QStringLiteral("teh one\r\nteh teh wrold"));
    TfmSpellCheck dlg(w, Dictionary);
    ASSERT_TRUE(dlg.Start());
    dlg.ChangeTo->setText(QStringLiteral("theory"));
    QTest::mouseClick(dlg.BtnChangeAll, Qt::LeftButton);
    // Every "teh" up to the range's end changed as the walk met it; the
    // range end moved with the text, so "wrold" is still inside it.
    EXPECT_EQ(LineText(w, 0), QStringLiteral("theory one"));
    EXPECT_EQ(dlg.CurrentWord(), QStringLiteral("wrold"));
    EXPECT_EQ(LineText(w, 1), QStringLiteral("theory theory wrold teh"));
    EXPECT_EQ(dlg.Parser().EndPoint(), QPoint(19, 1));
    QTest::mouseClick(dlg.BtnIgnore, Qt::LeftButton);
    // The "teh" after the range is left alone.
    EXPECT_TRUE(dlg.Finished());
    EXPECT_EQ(LineText(w, 1), QStringLiteral("theory theory wrold teh"));
}

TEST_F(SpellingWindow, IgnoreAllAndAddRepaintTheLine)
{
    TChildForm *w = Open(QStringLiteral("i.txt"), QByteArray("teh wrold mispelt\nteh\n"));
    ASSERT_NE(w, nullptr);
    Settle();
    ASSERT_TRUE(Underlined(w, 0, 0));
    ASSERT_TRUE(Underlined(w, 0, 4));
    TfmSpellCheck dlg(w, Dictionary);
    ASSERT_TRUE(dlg.Start());
    QTest::mouseClick(dlg.BtnIgnoreAll, Qt::LeftButton);
    // The line was marked for painting again: "teh" lost its underline
    // without a parse of ours.
    bool misspelled = true;
    EasyDecodeTokenCode(w->EditSource()->Strings().GetData(0, 1), misspelled);
    EXPECT_FALSE(misspelled);
    EXPECT_TRUE(Underlined(w, 0, 4));
    EXPECT_EQ(dlg.CurrentWord(), QStringLiteral("wrold"));
    QTest::mouseClick(dlg.BtnAdd, Qt::LeftButton);
    EXPECT_EQ(Dictionary.Added, QStringList{QStringLiteral("wrold")});
    EXPECT_FALSE(Underlined(w, 0, 4));
    // Ignore skips one occurrence only; the ignored "teh" of line 2 is not
    // offered again.
    EXPECT_EQ(dlg.CurrentWord(), QStringLiteral("mispelt"));
    QTest::mouseClick(dlg.BtnIgnore, Qt::LeftButton);
    EXPECT_TRUE(dlg.Finished());
    EXPECT_TRUE(Underlined(w, 0, 11));
}

TEST_F(SpellingWindow, TheCommandSaysWhenNoDictionaryIsInstalledAndWhenItIsDone)
{
    SpellServiceHook = nullptr;
    TChildForm *w = Open(QStringLiteral("n.txt"), QByteArray("teh wrold\n"));
    ASSERT_NE(w, nullptr);
    Settle();
    EXPECT_FALSE(Underlined(w, 0, 0));
    Answers.push_back(dpbOk);
    SpellCheckDocument(w);
    EXPECT_EQ(Asked, QStringList{NoSpellDictionaryText()});
    // With a dictionary and nothing misspelt: no dialog, the end message.
    SpellServiceHook = [this] { return &Dictionary; };
    Dictionary.Bad.clear();
    Answers.push_back(dpbOk);
    SpellCheckDocument(w);
    EXPECT_EQ(Asked.last(), SpellCheckCompleteText());
}
