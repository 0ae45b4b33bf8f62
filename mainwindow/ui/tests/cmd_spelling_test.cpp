// The spelling commands on a document window with the system's en_US
// dictionary: the live underline, Spelling Check changing a word in one
// undo step, and Auto Spell Check switching the underline off.
#include "commandfixture.h"

#include "cmd_spelling.h"
#include "spellchecker.h"
#include "spelldialog.h"

#include "painter.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Fixture that turns Auto Spell Check on, empties the ignore list, loads the en_US dictionary into
// Checker and points the spelling service hook at Service before binding the commands. TearDown
// clears the hook before Service is destroyed and puts the saved switch back.
class SpellingCommands : public CommandWindowTest
{
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        OldAuto = SpellAutoCheck;
        SpellAutoCheck = true;
        ClearSpellIgnoreList();
        // A failed load is only recorded here, so a machine without the dictionary skips the test
        // instead of failing it.
        Loaded = Checker.Load(QStringLiteral("en_US"));
        SpellServiceHook = [this]() -> ISpellService * { return &Service; };
        BindSpellingCommands(Actions);
    }
    void TearDown() override
    {
        SpellServiceHook = nullptr;
        SpellAutoCheck = OldAuto;
        CommandWindowTest::TearDown();
    }
    // Reads the token code that the strings hold for the character under the zero-based Column
    // (GetData is asked for Column + 1) and returns its misspelled flag.
    static bool Underlined(TChildForm *W, int Line, int Column)
    {
        bool misspelled = false;
        EasyDecodeTokenCode(W->EditSource()->Strings().GetData(Line, Column + 1), misspelled);
        return misspelled;
    }

    bool OldAuto = false;
    bool Loaded = false;
    TSpellChecker Checker;
    // Declared after Checker, so Checker is already built when Service's lambda can first hand it
    // out.
    TSpellCheckerService Service{[this] { return &Checker; }};
};

} // namespace

TEST_F(SpellingCommands, RealDictionaryUnderlinesAndTheDialogChangesAWord)
{
    if (!Loaded)
        GTEST_SKIP() << "no en_US dictionary (hunspell-en-us) installed";
    // "teh" appears as an attribute value, a tag name and a word inside a comment; only the
    // comment's one is expected to be checked, and "short" is spelled right.
    const QString line = QStringLiteral("<p title=\"teh\">A short <teh>text</teh> <!-- teh note --></p>");
    TChildForm *w = OpenWith(QStringLiteral("s.html"), line + QStringLiteral("\n"));
    ASSERT_NE(w, nullptr);
    // Settle runs before any read, so the live check has marked the line first.
    Settle();
    EXPECT_TRUE(Underlined(w, 0, int(line.indexOf(QStringLiteral("teh note")))));
    EXPECT_FALSE(Underlined(w, 0, int(line.indexOf(QStringLiteral("\"teh\"")) + 1)));
    EXPECT_FALSE(Underlined(w, 0, int(line.indexOf(QStringLiteral("<teh>")) + 1)));
    EXPECT_FALSE(Underlined(w, 0, int(line.indexOf(QStringLiteral("short")))));
    // The modal dialog: "the" is offered, chosen and changed.
    QStringList offered;
    // The dialog is modal and Run blocks inside its loop, so this zero-delay timer acts from
    // within that loop: it reads the suggestions, types the replacement and presses Change.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<TfmSpellCheck *>(QApplication::activeModalWidget());
        if (!dlg) {
            ADD_FAILURE() << "no spelling dialog";
            return;
        }
        for (int i = 0; i < dlg->Suggestions->count(); ++i)
            offered << dlg->Suggestions->item(i)->text();
        dlg->ChangeTo->setText(QStringLiteral("the"));
        QTest::mouseClick(dlg->BtnChange, Qt::LeftButton);
    });
    // The queued dpbOk answers the completion message that follows the last word, which is then
    // the last entry in Asked.
    Answers.push_back(dpbOk);
    EXPECT_TRUE(Run(QStringLiteral("ActSpellCheck")));
    EXPECT_TRUE(offered.contains(QStringLiteral("the"))) << offered.join(u',').toStdString();
    EXPECT_EQ(Asked.last(), SpellCheckCompleteText());
    const QString changed = QString(line).replace(QStringLiteral("teh note"), QStringLiteral("the note"));
    EXPECT_EQ(w->EditSource()->Strings().Get(0), changed);
    EXPECT_FALSE(Underlined(w, 0, int(line.indexOf(QStringLiteral("teh note")))));
    // One Undo brings the original line back, so the change was a single undo step.
    ASSERT_TRUE(w->Editor->Editor().Undo());
    EXPECT_EQ(w->EditSource()->Strings().Get(0), line);
    // Auto Spell Check off: no underline left.
    EXPECT_TRUE(Run(QStringLiteral("ActAutoSpellCheck")));
    EXPECT_FALSE(SpellAutoCheck);
    EXPECT_FALSE(Underlined(w, 0, int(line.indexOf(QStringLiteral("teh note")))));
}
