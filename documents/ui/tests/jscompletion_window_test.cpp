// Script completion in a real document window: "." after a variable lists
// the members of its type from the program's definition file, and the
// chosen method goes in with its parentheses.
#include "docwindowfixture.h"
#include "doctyping.h"
#include "codetext.h"
#include "easyedit.h"

namespace {

class ScriptCompletionWindow : public DocWindowTest
{
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        InstallDocumentTypingHooks();
    }
};

TEST_F(ScriptCompletionWindow, DotAfterAVariableListsItsTypesMembers)
{
    TChildForm *w = Open(QStringLiteral("s.js"), QByteArray("var d = new Date();\nd\n"));
    ASSERT_NE(w, nullptr);
    Settle();
    TEasyEdit &e = w->Editor->Editor();
    e.SetSelStart(22); // after "d" on line 2 (breaks count two)
    w->Editor->setFocus();
    QTest::keyClicks(w->Editor, QStringLiteral("."));
    RequestCompletion(w, u'.', true);
    ASSERT_TRUE(e.PopupListShowing());
    TDocumentTyping *t = TDocumentTyping::Of(w);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Engine.ACType, 10);
    EXPECT_TRUE(t->Engine.CodeStrings.contains(QStringLiteral("getFullYear()")))
        << t->Engine.CodeStrings.join(u',').left(400).toStdString();
    QTest::keyClicks(w->Editor, QStringLiteral("getFullY"));
    QTest::keyClick(w->Editor, Qt::Key_Return);
    const QString text = CodeText(*e.Lines());
    EXPECT_TRUE(text.contains(QStringLiteral("d.getFullYear()"))) << text.toStdString();
    e.HidePopupListBox();
}

} // namespace
