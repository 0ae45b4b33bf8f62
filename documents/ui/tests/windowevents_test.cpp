// Document-window events beside the typing aids: the key release the CSS
// toolbar locks, navigate-back marks numbered across documents, the
// line-end mark among the hidden characters, and the jump to a preview
// script error.
#include "docwindowfixture.h"

#include "editprocs.h"
#include "previewerrorjump.h"

#include "easyedit.h"
#include "easystrings.h"

namespace {

class WindowEvents : public DocWindowTest
{
protected:
    static QList<uint32_t> MarkNumbers(TChildForm *W)
    {
        QList<uint32_t> out;
        TEasyNavigateBackLinesList &l = W->EditSource()->Strings().NavigateBackLines();
        for (int i = 0; i < l.Count(); ++i)
            out << l[i]->IDx;
        std::sort(out.begin(), out.end());
        return out;
    }
};

} // namespace

TEST_F(WindowEvents, ALockedKeyReleaseOnlyClearsTheLock)
{
    TChildForm *w = Open(QStringLiteral("k.html"), QByteArray("<p>x</p>\n"));
    ASSERT_NE(w, nullptr);
    Settle();
    QList<QChar> asked;
    RequestCompletionHook = [&](QObject *, QChar Trigger, bool) { asked << Trigger; };
    w->ActionAfterAC = TChildForm::acaDisplayAC;
    FlagLockEditorKeyUp = true;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    w->EditorKeyUp(&release);
    EXPECT_FALSE(FlagLockEditorKeyUp);
    EXPECT_EQ(w->ActionAfterAC, TChildForm::acaDisplayAC);
    EXPECT_TRUE(asked.isEmpty());
    // The next release acts: the list opens as for a space.
    w->EditorKeyUp(&release);
    EXPECT_EQ(asked, QList<QChar>{u' '});
    EXPECT_EQ(w->ActionAfterAC, TChildForm::acaReject);
}

TEST_F(WindowEvents, NavigateBackMarksOfAllDocumentsShareOneSequence)
{
    TChildForm *a = Open(QStringLiteral("a.txt"), QByteArray("one\ntwo\nthree\nfour\n"));
    TChildForm *b = Open(QStringLiteral("b.txt"), QByteArray("five\nsix\nseven\neight\n"));
    ASSERT_TRUE(a && b);
    Settle();
    GoToTextPoint(a->Editor->Editor(), QPoint(1, 3), true);
    GoToTextPoint(b->Editor->Editor(), QPoint(2, 2), true);
    GoToTextPoint(a->Editor->Editor(), QPoint(0, 1), true);
    const QList<uint32_t> na = MarkNumbers(a), nb = MarkNumbers(b);
    ASSERT_FALSE(na.isEmpty());
    ASSERT_FALSE(nb.isEmpty());
    // b's marks were numbered between a's first and last ones.
    EXPECT_GT(nb.first(), na.first());
    EXPECT_LT(nb.last(), na.last());
    QSet<uint32_t> all;
    for (uint32_t n : na + nb)
        all.insert(n);
    EXPECT_EQ(all.size(), na.size() + nb.size());
    // The main window may number them instead.
    uint32_t next = 500;
    NavBackItemCounterHook = [&next] { return ++next; };
    GoToTextPoint(b->Editor->Editor(), QPoint(0, 3), true);
    EXPECT_EQ(MarkNumbers(b).last(), next);
    EXPECT_GT(next, 500u);
}

TEST_F(WindowEvents, TheLineEndMarkShowsOnlyWhenAskedFor)
{
    TChildForm *w = Open(QStringLiteral("m.txt"), QByteArray("a b\tc\n"));
    ASSERT_NE(w, nullptr);
    TEasyEdit &e = w->Editor->Editor();
    EXPECT_TRUE(e.GetFormattingMark(0, TEasyFormattingMark::fmEol).isNull());
    EXPECT_FALSE(e.GetFormattingMark(0, TEasyFormattingMark::fmSpace).isNull());
    EXPECT_FALSE(e.GetFormattingMark(0, TEasyFormattingMark::fmTab).isNull());
    ShowNewlinesAsHiddenCharacters = true;
    EXPECT_EQ(e.GetFormattingMark(0, TEasyFormattingMark::fmEol), QChar(0x00B6));
}

TEST_F(WindowEvents, APreviewScriptErrorMovesTheCaretAfterAPause)
{
    QByteArray page("<p>1</p>\n<script>\n");
    for (int i = 0; i < 20; ++i)
        page += "  f();\n";
    page += "  var x = y.z;\n</script>\n";
    TChildForm *w = Open(QStringLiteral("j.html"), page);
    ASSERT_NE(w, nullptr);
    Settle();
    TEasyEdit &e = w->Editor->Editor();
    e.SetCurrentPosition(QPoint(0, 0));
    StartPreviewScriptErrorJump(w, 1, 2);
    // A second error before the pause ends wins.
    StartPreviewScriptErrorJump(w, 23, 11);
    EXPECT_TRUE(PreviewScriptErrorJumpPending(w));
    EXPECT_EQ(e.CurrentPosition(), QPoint(0, 0));
    QTest::qWait(250);
    EXPECT_EQ(e.CurrentPosition(), QPoint(10, 22));
    EXPECT_FALSE(PreviewScriptErrorJumpPending(w));
    EXPECT_EQ(w->TabSet->currentIndex(), 0);
    // The jump left a mark to come back to.
    EXPECT_GE(w->EditSource()->Strings().NavigateBackLines().Count(), 1);
    // A line beyond the text goes to the last line.
    StartPreviewScriptErrorJump(w, 99, 1);
    QTest::qWait(250);
    EXPECT_EQ(e.CurrentPosition().y(), e.LineCount() - 1);
}
