// Completion in the editor widget: the pause before the list, narrowing,
// insertion as one undo step, the keys that close the list, code templates
// with their caret marker, and placement on the caret's monitor.
#include "easyeditwidget.h"
#include "easymarks.h"
#include "easypopup.h"
#include "edittesthelpers.h"

#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Shows one active editor widget. Its host anchors the completion list at the word start and
// answers each request with the fixture's items, code strings and filter flag as they are at
// request time, so a test can change them before triggering a request.
struct CompletionFixture
{
    TEasyEditWidget w;
    TEasyEdit &e = w.Editor();
    QStringList items{QStringLiteral("apple"), QStringLiteral("apricot"), QStringLiteral("banana")};
    QStringList code = items;
    bool filter = false;
    // calls counts the requests that reach OnAutoComplete, and lastKey keeps the character that
    // triggered the latest one.
    int calls = 0;
    QChar lastKey;

    CompletionFixture()
    {
        e.SetFont(TestEditFont());
        e.SetOverwrite(false);
        // A short pause keeps the timer-driven tests quick; a test that must observe the wait sets
        // a longer one.
        e.SetAutoCompletePause(60);
        w.resize(480, 300);
        w.show();
        w.setFocus();
        QApplication::setActiveWindow(&w);
        // The host anchors the list at the start of the word being typed.
        e.OnGetHintPos = [this](QPoint &p) {
            const QString line = e.Lines()->Get(p.y());
            // Steps left over letters and digits. For example, the caret at (2,0) after "ap" moves
            // to (0,0). The size check keeps a column past the line end from indexing the string.
            while (p.x() > 0 && p.x() <= line.size() && line[p.x() - 1].isLetterOrNumber())
                p.rx() -= 1;
        };
        e.OnAutoComplete = [this](QStringList &s, QChar key, bool &allow, bool &filterStrings) {
            ++calls;
            lastKey = key;
            s = items;
            // The code strings are handed to the popup directly, beside the items that are shown.
            e.PopupWindow()->CodeStrings() = code;
            allow = true;
            filterStrings = filter;
        };
    }
    ~CompletionFixture() { CloseEasyPopup(false); }
    QString Text() { return DumpText(e); }
    // The stored text (tabs as they are) with "|" at the caret's character.
    QString Stored()
    {
        TCustomEasyEditSource *src = e.EditSource();
        QStringList lines;
        for (int i = 0; i < e.LineCount(); ++i)
            lines << e.Lines()->GetStr(i);
        const QPoint c = e.CurrentPosition();
        // The caret's display column is converted to a character index, so the marker lands in the
        // stored text with tabs left unexpanded.
        lines[c.y()].insert(src->GetRealChar(c.y(), c.x()), u'|');
        return lines.join(u'\n');
    }
    // LoadText with the caret mark read as a character index.
    void LoadStored(const QString &text)
    {
        LoadText(e, text);
        const QPoint c = e.CurrentPosition();
        // LoadText leaves the caret at the marker's character index. Converting it with
        // GetRelativeChar moves the caret to the matching display column, which differs from the
        // index after a tab.
        e.EditSource()->JumpTo(e.EditSource()->GetRelativeChar(c.y(), c.x()), c.y());
    }
    TEasyListBox *List() { return e.PopupListBox(); }
    QStringList Shown()
    {
        QStringList r;
        // Only the rows currently shown are read, so under filtering this is the narrowed set.
        for (int i = 0; i < List()->RowCount(); ++i)
            r << List()->Items().at(i);
        return r;
    }
    QString Selected()
    {
        const int i = List()->GetSelectedIndex();
        // A negative index means no row is selected, which gives an empty string.
        return i < 0 ? QString() : List()->Items().at(i);
    }
    void Type(const QString &s) { QTest::keyClicks(&w, s); }
    void Key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(&w, k, m); }
};

TEST(Completion, TheListOpensAfterThePauseNarrowsAndEnterInsertsAsOneUndoStep)
{
    CompletionFixture f;
    // A 150 ms pause lets the first checks run before the timer fires.
    f.e.SetAutoCompletePause(150);
    f.Type(QStringLiteral("ap"));
    EXPECT_FALSE(f.e.PopupListShowing()) << "not before the pause";
    EXPECT_EQ(f.calls, 0);
    // Waits up to two seconds for the pause to open the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.e.PopupListShowing(); }, 2000));
    EXPECT_EQ(f.calls, 1);
    EXPECT_EQ(f.lastKey, QChar(u'p')) << "the last typed character asks";
    EXPECT_EQ(f.e.AutoCompletePos(), QPoint(0, 0)) << "moved by the host to the word start";
    EXPECT_EQ(f.Selected(), QStringLiteral("apple"));
    // Typing on goes into the text and selects the first item it starts.
    f.Type(QStringLiteral("r"));
    EXPECT_TRUE(f.e.PopupListShowing());
    EXPECT_EQ(f.Text(), QStringLiteral("apr|"));
    EXPECT_EQ(f.Selected(), QStringLiteral("apricot"));
    // Waiting longer than the pause shows that typing into the open list did not arm a new
    // request.
    QTest::qWait(250);
    EXPECT_EQ(f.calls, 1) << "typing in an open list starts no new completion";
    f.Key(Qt::Key_Return);
    EXPECT_FALSE(f.e.PopupListShowing());
    EXPECT_EQ(f.Text(), QStringLiteral("apricot|"));
    // Ctrl+Z takes out the whole completion at once and restores the typed prefix.
    f.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.Text(), QStringLiteral("apr|"));
}

TEST(Completion, KeysThatCloseTheList)
{
    struct Case
    {
        const char *name;
        Qt::Key key;
        QString after;
    };
    // The list was opened at "ap|" with "apple" selected.
    const Case cases[] = {
        {"Escape cancels", Qt::Key_Escape, QStringLiteral("ap|")},
        {"Tab accepts", Qt::Key_Tab, QStringLiteral("apple|")},
        {"Left closes and moves the caret", Qt::Key_Left, QStringLiteral("a|p")},
        {"Down moves in the list, Enter takes it", Qt::Key_Down, QStringLiteral("apricot|")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CompletionFixture f;
        LoadText(f.e, QStringLiteral("ap|"));
        // Opens the list immediately, without waiting for the pause.
        f.e.ExecAutoCompleteNow(u'p');
        ASSERT_TRUE(f.e.PopupListShowing());
        f.Key(c.key);
        // Down keeps the list open and only moves the selection, so Return is needed before the
        // text changes.
        if (c.key == Qt::Key_Down) {
            EXPECT_TRUE(f.e.PopupListShowing());
            f.Key(Qt::Key_Return);
        }
        EXPECT_FALSE(f.e.PopupListShowing());
        EXPECT_EQ(f.Text(), c.after);
    }
}

TEST(Completion, AFilteredListShowsOnlyItemsStartingWithTheWordIgnoringCase)
{
    CompletionFixture f;
    f.filter = true;
    // "Apex" checks case-insensitive matching: "a" and "aP" both keep it in the list.
    f.items << QStringLiteral("Apex");
    f.code = f.items;
    LoadText(f.e, QStringLiteral("x |"));
    // After the blank the word is empty, so all four items show.
    f.e.ExecAutoCompleteNow(u' ');
    ASSERT_TRUE(f.e.PopupListShowing());
    EXPECT_EQ(f.Shown().size(), 4);
    f.Type(QStringLiteral("a"));
    EXPECT_EQ(f.Shown(), QStringList({"apple", "apricot", "Apex"}));
    f.Type(QStringLiteral("P"));
    EXPECT_EQ(f.Shown(), QStringList({"apple", "apricot", "Apex"}));
    f.Type(QStringLiteral("r"));
    EXPECT_EQ(f.Shown(), QStringList({"apricot"}));
    EXPECT_EQ(f.Selected(), QStringLiteral("apricot"));
    f.Key(Qt::Key_Backspace);
    EXPECT_EQ(f.Shown(), QStringList({"apple", "apricot", "Apex"})) << "deleting back widens the list";
    // Backspace removed only the "r"; the case the user typed stays in the text.
    EXPECT_EQ(f.Text(), QStringLiteral("x aP|"));
}

TEST(Completion, AFilteredListWithFewerCodeTextsThanItemsNeverReadsPastThem)
{
    CompletionFixture f;
    f.filter = true;
    // One code string serves three items, and narrowing still has to work.
    f.code = {QStringLiteral("apple")}; // two items have no code text
    LoadText(f.e, QStringLiteral("|"));
    f.e.ExecAutoCompleteNow(u' ');
    ASSERT_TRUE(f.e.PopupListShowing());
    EXPECT_EQ(f.Shown().size(), 3) << "the empty word shows everything";
    f.Type(QStringLiteral("a"));
    EXPECT_EQ(f.Shown(), QStringList({"apple"}));
    f.Key(Qt::Key_Backspace);
    EXPECT_EQ(f.Shown().size(), 3);
}

TEST(Completion, AFilteredChoiceReachesTheHostAsTypeAndCodeText)
{
    CompletionFixture f;
    f.filter = true;
    // The item has a bold type part in braces followed by a name. The chosen item reaches
    // OnBeforeInsertPopup as the type between the two markers followed by the code text, and the
    // host's replacement is what gets inserted.
    f.items = {QStringLiteral("{\\b func}{fetch}")};
    f.code = {QStringLiteral("fetch")};
    QString seen;
    f.e.OnBeforeInsertPopup = [&](QString &s, bool &) {
        seen = s;
        s = QStringLiteral("fetch()");
    };
    LoadText(f.e, QStringLiteral("fe|"));
    f.e.ExecAutoCompleteNow(u'e');
    ASSERT_TRUE(f.e.PopupListShowing());
    f.Key(Qt::Key_Return);
    EXPECT_EQ(seen, QStringLiteral("#ITEMTYPESTART#func#ITEMTYPEEND#fetch"));
    EXPECT_EQ(f.Text(), QStringLiteral("fetch()|"));
}

TEST(Completion, NoListWithoutPermissionOrItemsAndAHintInstead)
{
    CompletionFixture f;
    // With no items no list opens, so the hint callback supplies a hint instead.
    f.items.clear();
    QString hint = QStringLiteral("fetch(url, options)");
    f.e.OnDisplayHint = [&](QString &s, QChar, bool &allow) {
        s = hint;
        allow = true;
    };
    LoadText(f.e, QStringLiteral("fetch(|"));
    f.e.ExecAutoCompleteNow(u'(');
    EXPECT_FALSE(f.e.PopupListShowing());
    EXPECT_TRUE(f.e.HintShowing());
    EXPECT_EQ(f.e.PopupHint()->Caption(), hint);
    // While the hint shows, only "!" asks again.
    f.calls = 0;
    f.e.ExecAutoCompleteNow(u'x');
    EXPECT_EQ(f.calls, 0);
    f.e.ExecAutoCompleteNow(u'!');
    EXPECT_EQ(f.calls, 1);
    // Typing hides a hint that was not kept.
    f.e.ShowPopupHintEx(hint, QPoint(10, 10), false, false);
    f.Type(QStringLiteral("u"));
    EXPECT_FALSE(f.e.HintShowing());
}

TEST(Completion, HintsAboveATextPointSitALineOr28PixelsHigherOrBelowItsRowAtTheTop)
{
    // With room above the row the hints sit above it; on the top rows they
    // would cover what lies above the editor (the document tabs), so they
    // go below the row, inside the editor.
    CompletionFixture f;
    LoadText(f.e, QStringLiteral("color: red;\nsecond line\nthird line\nfourth |line"));
    // Offsets are measured from the row's top. On row 3 the colour hint sits 28 pixels higher and
    // the text hint one line height higher. On row 0 both hints go one line height below.
    const int line = f.e.Painter()->GetDefaultLineHeight();
    struct TCase
    {
        QPoint At;
        int ColorDy, TextDy; // from the top of the point's row
    };
    const TCase cases[] = {
        {{7, 3}, -28, -line},
        {{7, 0}, line, line},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.At.y());
        // The expected anchor is the row's top-left corner in global coordinates.
        const QPoint top = f.w.viewport()->mapToGlobal(f.e.TextToPixelPoint(c.At, false));
        f.e.DisplayColorHintAbove(0x0000FF, false, c.At);
        ASSERT_TRUE(f.e.HintShowing());
        EXPECT_EQ(f.e.PopupHint()->HintRect().topLeft(), top + QPoint(0, c.ColorDy));
        EXPECT_EQ(f.e.PopupHint()->Mode(), TEasyHintWindowMode::ehwmColor);
        f.e.DisplayHintAbove(QStringLiteral("a hint"), false, c.At);
        EXPECT_EQ(f.e.PopupHint()->HintRect().topLeft(), top + QPoint(0, c.TextDy));
        EXPECT_EQ(f.e.PopupHint()->Mode(), TEasyHintWindowMode::ehwmHint);
        // Neither hint may start above the top of the viewport.
        EXPECT_GE(f.e.PopupHint()->HintRect().top(), f.w.viewport()->mapToGlobal(QPoint(0, 0)).y());
        f.e.HidePopupHint();
        EXPECT_FALSE(f.e.HintShowing());
    }
}

TEST(Completion, TheListStaysOnTheCaretsMonitorAndFlipsAboveNearItsBottom)
{
    CompletionFixture f;
    const QRect mon = EasyMonitorRect(f.w.mapToGlobal(QPoint(0, 0)));
    // Moves the widget into the bottom-right corner of its monitor, leaving the list no room to
    // the right or below.
    f.w.move(mon.right() - f.w.width() + 1, mon.bottom() - f.w.height() + 1);
    QTest::qWait(20);
    f.items.clear();
    for (int i = 0; i < 40; ++i)
        f.items << QStringLiteral("item%1_with_a_long_name_for_a_wide_list").arg(i, 2, 10, QLatin1Char('0'));
    f.code = f.items;
    // Twelve line breaks and forty blanks put the caret low and far to the right.
    LoadText(f.e, QStringLiteral("\n\n\n\n\n\n\n\n\n\n\n\n                                        item|"));
    f.e.ExecAutoCompleteNow(u'm');
    ASSERT_TRUE(f.e.PopupListShowing());
    TEasyPopup *p = EasyOpenPopup();
    const QRect g = p->frameGeometry();
    EXPECT_LE(g.right(), mon.right()) << "kept left of the monitor's right edge";
    const QPoint caret = f.w.viewport()->mapToGlobal(f.e.TextToPixelPoint(f.e.CurrentPosition(), false));
    // The list's bottom must not go past the top of the caret's row.
    EXPECT_LE(g.bottom(), caret.y()) << "opened upwards, above the line";
    EXPECT_GE(g.top(), mon.top());
}

TEST(Completion, DestroyingTheEditorWithTheListOpenClosesIt)
{
    // Heap allocation lets the test destroy the editor while its popup is still open.
    auto w = std::make_unique<TEasyEditWidget>();
    w->show();
    bool closed = false;
    TEasyEdit &e = w->Editor();
    e.OnAutoComplete = [](QStringList &s, QChar, bool &allow, bool &) {
        s << QStringLiteral("apple");
        allow = true;
    };
    e.OnPopupClosed = [&] { closed = true; };
    LoadText(e, QStringLiteral("ap|"));
    e.ExecAutoCompleteNow(u'p');
    ASSERT_NE(EasyOpenPopup(), nullptr);
    // Destroying the editor closes the popup without ever calling OnPopupClosed.
    w.reset();
    EXPECT_EQ(EasyOpenPopup(), nullptr);
    EXPECT_FALSE(closed) << "no choice is reported from a dying editor";
    // Lets events queued by the teardown run before the test ends.
    QApplication::processEvents();
}

TEST(CodeTemplates, ExpandWithTheCaretMarkerAndTheLineIndentation)
{
    struct Case
    {
        const char *name;
        QString before;
        QString after;
    };
    // In template code, \x01 marks where the caret goes. After a leading tab, the following lines
    // are indented with a tab. After "x = ", they get four blanks to reach the column, and then
    // the template's own tab.
    const Case cases[] = {
        {"after tabs the lines take the tabs", QStringLiteral("\t|"), QStringLiteral("\tfor (|) {\n\t\tgo;\n\t}")},
        {"after text the lines keep the column", QStringLiteral("x = |"),
         QStringLiteral("x = for (|) {\n    \tgo;\n    }")},
        {"the rest of the line follows the last line", QStringLiteral("| tail"),
         QStringLiteral("for (|) {\n\tgo;\n} tail")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CompletionFixture f;
        f.e.OnAutoComplete = [](QStringList &s, QChar, bool &allow, bool &) {
            s << QStringLiteral("for");
            allow = true;
        };
        TEasyCodeTemplate &t = f.e.CodeTemplates()->Add();
        t.Name = QStringLiteral("for");
        t.Desc = QStringLiteral("for loop");
        t.Code = {QStringLiteral("for (\x01) {"), QStringLiteral("\tgo;"), QStringLiteral("}")};
        // srUseTab keeps tabs in the stored text, so Stored shows them as they are.
        f.e.SetSourceOptions(f.e.SourceOptions() | srUseTab);
        f.LoadStored(c.before);
        f.Type(QStringLiteral("for"));
        const QString typed = f.Stored();
        // Ctrl+J expands the template named by the typed word; with a single match it inserts
        // without opening a list.
        f.Key(Qt::Key_J, Qt::ControlModifier);
        EXPECT_FALSE(f.e.PopupListShowing());
        EXPECT_EQ(f.Stored(), c.after);
        f.Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(f.Stored(), typed) << "one undo step";
    }
}

TEST(CodeTemplates, SeveralMatchesOfferAListAndTheChoiceIsInserted)
{
    CompletionFixture f;
    f.e.OnAutoComplete = [](QStringList &s, QChar, bool &allow, bool &) {
        s << QStringLiteral("i");
        allow = true;
    };
    // "i" matches "if" and "ife" but not "while", so Ctrl+J opens a list with two rows, flagged as
    // a template callback.
    for (const char *name : {"if", "ife", "while"}) {
        TEasyCodeTemplate &t = f.e.CodeTemplates()->Add();
        t.Name = QString::fromLatin1(name);
        t.Code = {t.Name + QStringLiteral(" \x01")};
    }
    LoadText(f.e, QStringLiteral("i|"));
    f.Key(Qt::Key_J, Qt::ControlModifier);
    ASSERT_TRUE(f.e.PopupListShowing());
    EXPECT_TRUE(f.e.InTemplateCallBack());
    EXPECT_EQ(f.List()->RowCount(), 2);
    // Down moves to the second row, "ife", and Return inserts it with the caret at the marker.
    f.Key(Qt::Key_Down);
    f.Key(Qt::Key_Return);
    EXPECT_EQ(f.Text(), QStringLiteral("ife |"));
    EXPECT_FALSE(f.e.InTemplateCallBack());
}

TEST(MissingWord, TheUnmatchedWordNearTheCaret)
{
    // Unmatched words as the special-word highlighting reports them.
    struct Edit : TEasyEdit
    {
        std::vector<TEasySpecialWordItem> words;
        // Returns pointers into words, which stay valid only while the vector is left unchanged.
        std::vector<const TEasySpecialWordItem *> UnmatchedSpecialWords() const override
        {
            std::vector<const TEasySpecialWordItem *> r;
            for (const auto &w : words)
                r.push_back(&w);
            return r;
        }
    } e;
    LoadText(e, QStringLiteral("function f\n  while x\n    x--\nendwhile\nendfunction\n"));
    auto word = [](int x, int y, int len, bool open) {
        TEasySpecialWordItem w;
        w.FPoint = QPoint(x, y);
        w.FLength = len;
        w.FOpen = open;
        return w;
    };
    // The opening words are "function" at (0,0) and "while" at (2,1); the closing words are
    // "endwhile" at (0,3) and "endfunction" at (0,4).
    e.words = {word(0, 0, 8, true), word(2, 1, 5, true), word(0, 3, 8, false), word(0, 4, 11, false)};
    struct Case
    {
        QPoint caret;
        int type;
        QString result;
    };
    // In these cases type 1 yields closing words, type 2 yields opening words, and type 3 yields
    // nothing.
    const Case cases[] = {
        {QPoint(3, 2), 1, "endwhile"}, {QPoint(3, 2), 2, "while"},
        {QPoint(5, 3), 1, "endwhile"}, // on the caret's line, reaching it
        {QPoint(2, 4), 2, "while"},    // the opening words before the first reaching one
        {QPoint(0, 5), 1, ""},         {QPoint(0, 5), 2, "while"}, // none reaches: the last opening word
        {QPoint(3, 2), 3, ""},
    };
    for (const Case &c : cases) {
        e.EditSource()->JumpTo(c.caret.x(), c.caret.y());
        EXPECT_EQ(e.GetMissingWordForInvalide(c.type), c.result) << c.caret.x() << "," << c.caret.y() << " " << c.type;
    }
    e.words.clear();
    // With no unmatched words left, the result is empty.
    EXPECT_EQ(e.GetMissingWordForInvalide(1), QString());
}

TEST(CodeTemplates, CustomSortOrdersByNameIgnoringCaseKeepingTies)
{
    TEasyEdit e;
    // "A" is added before "a"; the sort keeps that order for the tie and moves "b" to the end.
    for (const char *name : {"b", "A", "a"})
        e.CodeTemplates()->Add().Name = QString::fromLatin1(name);
    e.TemplatesCustomSort();
    QStringList names;
    for (int i = 0; i < e.CodeTemplates()->Count(); ++i)
        names << e.CodeTemplates()->GetItem(i).Name;
    EXPECT_EQ(names, QStringList({"A", "a", "b"}));
}

TEST(CompletionScreenshot, TheListOpenUnderTheCaret)
{
    CompletionFixture f;
    // Each item pairs a bold type part with a padded name; the code strings hold the names alone.
    f.items = {QStringLiteral("{\\b function}|     fetch"), QStringLiteral("{\\b var}|     fetchCount"),
               QStringLiteral("{\\b const}|     FETCH_LIMIT")};
    f.code = {QStringLiteral("fetch"), QStringLiteral("fetchCount"), QStringLiteral("FETCH_LIMIT")};
    LoadText(f.e, QStringLiteral("const data = await fe|"));
    f.e.ExecAutoCompleteNow(u'e');
    ASSERT_TRUE(f.e.PopupListShowing());
    QTest::qWait(20);
    TEasyPopup *p = EasyOpenPopup();
    ASSERT_NE(p, nullptr) << "still open";
    // The extra 40 pixels of height leave room in the picture for a list that reaches below the
    // widget.
    QImage shot(f.w.size() + QSize(0, 40), QImage::Format_RGB32);
    shot.fill(Qt::darkGray);
    {
        QPainter painter(&shot);
        painter.drawPixmap(0, 0, f.w.grab());
        // Places the popup at its offset from the widget's global origin.
        painter.drawPixmap(p->pos() - f.w.mapToGlobal(QPoint(0, 0)), p->grab());
    }
    const QPoint rel = p->pos() - f.w.viewport()->mapToGlobal(QPoint(0, 0));
    // Column 19 is where "fe" starts in "const data = await fe".
    const QPoint caret = f.e.TextToPixelPoint(QPoint(19, 0), false);
    EXPECT_EQ(rel.x(), caret.x()) << "the list starts at the completed word";
    // The list's top sits one default line height below the row's top, directly under the line.
    EXPECT_EQ(rel.y(), caret.y() + f.e.Painter()->GetDefaultLineHeight());
    EXPECT_TRUE(shot.save(QDir::current().absoluteFilePath(QStringLiteral("completion-list.png"))));
}

} // namespace

// A request whose items are still being gathered shows neither the list nor
// a hint in its place; resumed, the same request shows the list. A key
// typed before the resume drops the request (its own pause asks again).
TEST(Completion, ADeferredRequestShowsItsListWhenResumedUnlessAKeyCameFirst)
{
    CompletionFixture f;
    bool ready = false;
    int hints = 0;
    f.e.OnAutoComplete = [&](QStringList &s, QChar, bool &allow, bool &) {
        ++f.calls;
        // While not ready, the host defers the request and returns without allowing anything.
        if (!ready) {
            f.e.DeferAutoComplete();
            return;
        }
        s = f.items;
        f.e.PopupWindow()->CodeStrings() = f.code;
        allow = true;
    };
    f.e.OnDisplayHint = [&](QString &s, QChar, bool &allow) {
        ++hints;
        s = QStringLiteral("a hint");
        allow = true;
    };
    f.Type(QStringLiteral("ap"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.calls == 1; }, 2000));
    EXPECT_FALSE(f.e.PopupListShowing());
    EXPECT_FALSE(f.e.HintShowing());
    // The deferred first request opens no list and does not fall back to the hint callback.
    EXPECT_EQ(hints, 0) << "no hint in place of the list being gathered";
    ready = true;
    // Resume reruns the host (call 2), which now answers, so the list opens.
    f.e.ResumeAutoComplete();
    EXPECT_TRUE(f.e.PopupListShowing());
    EXPECT_EQ(f.calls, 2);
    // A second resume finds no pending request and does nothing.
    f.e.ResumeAutoComplete();
    EXPECT_EQ(f.calls, 2) << "a request is resumed once";
    f.Key(Qt::Key_Escape);
    ASSERT_FALSE(f.e.PopupListShowing());

    ready = false;
    // The pause after " ab" asks again (call 3), and that request is deferred.
    f.Type(QStringLiteral(" ab"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.calls == 3; }, 2000));
    ready = true;
    // "c" arrives before the resume and drops request 3, so the resume does nothing. The pause
    // after "c" then makes call 4, which is answered.
    f.Type(QStringLiteral("c"));
    f.e.ResumeAutoComplete();
    EXPECT_EQ(f.calls, 3) << "the key dropped the request under way";
    EXPECT_FALSE(f.e.PopupListShowing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.e.PopupListShowing(); }, 2000)) << "the key's own request";
    EXPECT_EQ(f.calls, 4);
    EXPECT_EQ(hints, 0);
}
