// The mouse on the editor widget (QTest events on the viewport) and the
// core's URL, hint and macro rules behind it.
#include "easyeditwidget.h"
#include "edittesthelpers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds a shown, focused widget holding the given text, with the test font and insert mode set
// before loading. The helpers turn text points into viewport pixels and send raw mouse events to
// the viewport, so every test acts through the widget's own event handling.
struct MouseFixture
{
    TEasyEditWidget w;
    explicit MouseFixture(const QString &text)
    {
        // The font is set before the text is loaded, so Cw and Lh below give the cell and row
        // sizes the layout really uses.
        w.Editor().SetFont(TestEditFont());
        w.resize(640, 400);
        w.show();
        w.setFocus();
        // Insert mode, so each drop and paste below adds text and the expected lines are the old
        // text plus the inserted piece.
        w.Editor().SetOverwrite(false);
        LoadText(w.Editor(), text);
    }
    TEasyEdit &E() { return w.Editor(); }
    int Cw() { return E().Painter()->GetDefaultCharWidth(); }
    int Lh() { return E().Painter()->GetDefaultLineHeight(); }
    // The pixel a fraction Frac of a cell to the right of text point (Col, Line).
    QPoint At(int Col, int Line, double Frac = 0.5)
    {
        const QPoint p = E().TextToPixelPoint(QPoint(Col, Line), false);
        // TextToPixelPoint gives the cell's top-left corner; this adds Frac of a cell across
        // (truncated) and half a row down. With an 8-pixel cell, Frac 0.3 lands 2 pixels into the
        // cell and 0.7 lands 5 pixels in.
        return p + QPoint(int(Frac * Cw()), Lh() / 2);
    }
    void Send(QEvent::Type t, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier,
              Qt::MouseButton b = Qt::LeftButton)
    {
        // A release reports no held buttons and every other event holds b; a move also reports
        // NoButton as its own button, as Qt does for moves.
        const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
        QMouseEvent e(t, QPointF(p), QPointF(w.viewport()->mapToGlobal(p)), t == QEvent::MouseMove ? Qt::NoButton : b,
                      held, m);
        // sendEvent delivers at once, so the editor's state can be checked on the next line.
        QApplication::sendEvent(w.viewport(), &e);
    }
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers m = Qt::NoModifier,
              Qt::KeyboardModifiers atRelease = Qt::NoModifier)
    {
        // Press, a move to the midpoint, then a move to the target and the release. The release
        // takes atRelease only when it is not NoModifier, so a modifier can be added at the drop
        // but not dropped from the press.
        Send(QEvent::MouseButtonPress, from, m);
        Send(QEvent::MouseMove, (from + to) / 2, m);
        Send(QEvent::MouseMove, to, m);
        Send(QEvent::MouseButtonRelease, to, atRelease == Qt::NoModifier ? m : atRelease);
    }
};

TEST(EditMouse, AClickGoesToTheNearerCharacterBoundary)
{
    MouseFixture f(QStringLiteral("abcdef\nxyz"));
    // A point 0.3 into cell 2 is left of its middle and stays at column 2; 0.7 into the same cell
    // rounds up to column 3.
    QTest::mouseClick(f.w.viewport(), Qt::LeftButton, Qt::NoModifier, f.At(2, 0, 0.3));
    EXPECT_EQ(f.E().CurrentPosition(), QPoint(2, 0));
    QTest::mouseClick(f.w.viewport(), Qt::LeftButton, Qt::NoModifier, f.At(2, 0, 0.7));
    EXPECT_EQ(f.E().CurrentPosition(), QPoint(3, 0));
    QTest::mouseClick(f.w.viewport(), Qt::LeftButton, Qt::NoModifier, f.At(1, 1, 0.2));
    EXPECT_EQ(f.E().CurrentPosition(), QPoint(1, 1));
    EXPECT_EQ(f.E().SelType(), TEasySelType::slNone) << "a click selects nothing";
}

TEST(EditMouse, DoubleClickSelectsAWordAndATripleClickTheLine)
{
    MouseFixture f(QStringLiteral("one two three\nnext"));
    // The third click selects the line only with eoTripleClickLine set.
    f.E().SetOptions(f.E().Options() | eoTripleClickLine);
    const QPoint p = f.At(5, 0);
    QTest::mouseDClick(f.w.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(f.E().SelText(), QStringLiteral("two"));
    // A single click at the same point right after the double click counts as the third click; the
    // line comes with its "\r\n" break.
    QTest::mouseClick(f.w.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(f.E().SelText(), QStringLiteral("one two three\r\n")) << "the third click takes the line";
}

TEST(EditMouse, ShiftClickExtendsFromTheOldCaretOrTheAnchor)
{
    MouseFixture f(QStringLiteral("abcdefgh"));
    f.E().SetCurrentPosition(QPoint(2, 0));
    // The anchor stays at the caret's old column 2: the clicks at 5, 7 and then 0 give "cde",
    // "cdefg" and, reversed, "ab".
    QTest::mouseClick(f.w.viewport(), Qt::LeftButton, Qt::ShiftModifier, f.At(5, 0, 0.1));
    EXPECT_EQ(f.E().SelText(), QStringLiteral("cde")) << "from the old caret";
    QTest::mouseClick(f.w.viewport(), Qt::LeftButton, Qt::ShiftModifier, f.At(7, 0, 0.1));
    EXPECT_EQ(f.E().SelText(), QStringLiteral("cdefg")) << "from the same anchor";
    QTest::mouseClick(f.w.viewport(), Qt::LeftButton, Qt::ShiftModifier, f.At(0, 0, 0.1));
    EXPECT_EQ(f.E().SelText(), QStringLiteral("ab")) << "and backwards from it";
}

TEST(EditMouse, DraggingSelectsAStreamAndWithAltAColumnBlock)
{
    MouseFixture f(QStringLiteral("abcdef\nghijkl\nmnopqr"));
    f.Drag(f.At(1, 0, 0.1), f.At(3, 2, 0.1));
    EXPECT_EQ(f.E().SelType(), TEasySelType::slStream);
    EXPECT_EQ(f.E().SelText(), QStringLiteral("bcdef\r\nghijkl\r\nmno"));
    // The click clears the stream selection, so the next press does not start a drag of selected
    // text.
    QTest::mouseClick(f.w.viewport(), Qt::LeftButton, Qt::NoModifier, f.At(5, 2)); // off the selection
    f.Drag(f.At(1, 0, 0.1), f.At(3, 2, 0.1), Qt::AltModifier);
    EXPECT_EQ(f.E().SelType(), TEasySelType::slBlock);
    EXPECT_EQ(f.E().SelRect(), QRect(QPoint(1, 0), QPoint(3, 2)));
    EXPECT_EQ(f.E().SelText(), QStringLiteral("bcd\r\nhij\r\nnop"));
}

TEST(EditMouse, DragAndDropInsideOneDocumentMovesOrWithCtrlCopies)
{
    MouseFixture f(QStringLiteral("abc def ghi"));
    f.E().SetSelection(QRect(QPoint(0, 0), QPoint(3, 0)), TEasySelType::slStream);
    // The press at column 1 is inside the selection "abc", so it starts a drag and drop; the drop
    // before column 7 of "abc def ghi" lands after "def", and removing "abc" gives " defabc ghi".
    f.Drag(f.At(1, 0), f.At(7, 0, 0.1));
    EXPECT_EQ(f.E().Lines()->Get(0), QStringLiteral(" defabc ghi"));
    f.E().EditSource()->Undo();
    EXPECT_EQ(f.E().Lines()->Get(0), QStringLiteral("abc def ghi")) << "the move is one undo step";

    f.E().SetSelection(QRect(QPoint(0, 0), QPoint(3, 0)), TEasySelType::slStream);
    // Ctrl is held only at the release, and the drop at column 11 appends a copy at the line's
    // end.
    f.Drag(f.At(1, 0), f.At(11, 0, 0.1), Qt::NoModifier, Qt::ControlModifier);
    EXPECT_EQ(f.E().Lines()->Get(0), QStringLiteral("abc def ghiabc")) << "Ctrl at the drop copies";

    f.E().SetSelection(QRect(QPoint(0, 0), QPoint(3, 0)), TEasySelType::slStream);
    // A drop at column 2 falls inside the dragged text "abc" itself, so the text stays and the
    // selection is dropped.
    f.Drag(f.At(1, 0), f.At(2, 0));
    EXPECT_EQ(f.E().Lines()->Get(0), QStringLiteral("abc def ghiabc")) << "a drop on itself changes nothing";
    EXPECT_EQ(f.E().SelType(), TEasySelType::slNone);
}

TEST(EditMouse, DragAndDropBetweenTwoEditors)
{
    MouseFixture a(QStringLiteral("move me|"));
    MouseFixture b(QStringLiteral("into: "));
    // The copy runs first, then the move, both at column 6 of b: "into: " becomes "into: move" and
    // then "into: movemove". Only FinishDrag with MoveAction removes the text from a.
    for (bool copy : {true, false}) {
        a.E().SetSelection(QRect(QPoint(0, 0), QPoint(4, 0)), TEasySelType::slStream);
        std::unique_ptr<QMimeData> data(TEasyEditWidget::CreateDragData(a.E().SelText(), false));
        const Qt::DropAction act = b.w.DropData(data.get(), b.At(6, 0, 0.1), copy, false);
        a.w.FinishDrag(act);
        EXPECT_EQ(act, copy ? Qt::CopyAction : Qt::MoveAction);
    }
    EXPECT_EQ(b.E().Lines()->Get(0), QStringLiteral("into: movemove"));
    EXPECT_EQ(a.E().Lines()->Get(0), QStringLiteral(" me")) << "only the moving drop took the text";

    // a column block keeps its shape in the other editor
    MouseFixture c(QStringLiteral("ab\ncd"));
    std::unique_ptr<QMimeData> block(TEasyEditWidget::CreateDragData(QStringLiteral("X\nY"), true));
    c.w.DropData(block.get(), c.At(1, 0, 0.1), true, false);
    EXPECT_EQ(c.E().Lines()->Get(0), QStringLiteral("aXb"));
    EXPECT_EQ(c.E().Lines()->Get(1), QStringLiteral("cYd"));
}

TEST(EditClipboard, ColumnCopiesTravelAsBlocksOtherTextAsStreams)
{
    MouseFixture a(QStringLiteral("abcd\nefgh"));
    MouseFixture b(QStringLiteral("12\n34\n"));
    // The block covers columns 1 to 2 of both lines, that is "bc" and "fg", and b takes it back as
    // a block at (1,0).
    a.E().SetSelection(QRect(QPoint(1, 0), QPoint(2, 1)), TEasySelType::slBlock);
    a.E().CopyToClipboard();
    b.E().SetCurrentPosition(QPoint(1, 0));
    b.E().PasteFromClipboard();
    EXPECT_EQ(b.E().Lines()->Get(0), QStringLiteral("1bc2"));
    EXPECT_EQ(b.E().Lines()->Get(1), QStringLiteral("3fg4")) << "pasted as a block through the system clipboard";
    // the same text written by another program carries no column flag
    QGuiApplication::clipboard()->setText(QStringLiteral("bc\nfg"));
    MouseFixture c(QStringLiteral("12\n34"));
    c.E().SetCurrentPosition(QPoint(1, 0));
    c.E().PasteFromClipboard();
    EXPECT_EQ(c.E().Lines()->Get(0), QStringLiteral("1bc"));
    EXPECT_EQ(c.E().Lines()->Get(1), QStringLiteral("fg2"));
}

// --- the core behind the mouse

struct UrlHost : FakeHost
{
    // Records each URL handed to the host and reports it as opened.
    QStringList opened;
    bool OpenUrl(const QString &Url) override
    {
        opened << Url;
        return true;
    }
};

TEST(EditMouseCore, OnlyWebFtpAndMailAddressesAreOpened)
{
    UrlHost host;
    TEasyEdit e(nullptr);
    e.SetHost(&host);
    // By this table only http, https and ftp URLs (in any case) and mail addresses reach the host,
    // a bare address gaining a "mailto:" prefix. File URLs, paths, program names, other schemes,
    // text with a line break and "a@b" are all held back.
    struct
    {
        const char *text;
        const char *opened; // null: nothing is handed on
    } cases[] = {
        {"https://example.org/a?b=1", "https://example.org/a?b=1"},
        {"HTTP://example.org", "HTTP://example.org"},
        {"ftp://example.org/pub", "ftp://example.org/pub"},
        {"file:///tmp/x.txt", nullptr},
        {"file:///usr/bin/xterm", nullptr},
        {"someone@example.org", "mailto:someone@example.org"},
        {"MAILTO:someone@example.org", "MAILTO:someone@example.org"},
        {"/usr/bin/xterm", nullptr},
        {"calc.exe", nullptr},
        {"javascript:alert(1)", nullptr},
        {"smb://host/share", nullptr},
        {"https://ok.org\n/bin/sh", nullptr},
        {"a@b", nullptr},
    };
    for (const auto &c : cases) {
        host.opened.clear();
        e.JumpToUrl(QString::fromUtf8(c.text));
        if (c.opened)
            EXPECT_EQ(host.opened, QStringList{QString::fromUtf8(c.opened)}) << c.text;
        else
            EXPECT_TRUE(host.opened.isEmpty()) << c.text;
    }
    bool asked = false;
    // The handler marks the jump as handled, so JumpToUrl passes nothing on to the host.
    e.OnUrlJump = [&](const QString &, bool &handled) { asked = handled = true; };
    host.opened.clear();
    e.JumpToUrl(QStringLiteral("https://example.org"));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(host.opened.isEmpty()) << "a handler that handles it opens nothing";
    e.SetHost(nullptr);
}

TEST(EditMouseCore, AClickOnAUrlOpensExactlyItsText)
{
    UrlHost host;
    TEasyEdit e(nullptr);
    e.SetFont(TestEditFont());
    e.SetHost(&host);
    e.SetSourceOptions(e.SourceOptions() | srHighlightUrls);
    LoadText(e, QStringLiteral("see https://example.org/a_b\nrun /bin/sh now"));
    // URL highlighting needs the option and a parse up to the last line before IsUrlAt can find
    // the token; the ASSERT stops the test if highlighting is not active.
    e.EditSource()->ParseToLine(e.LineCount());
    ASSERT_TRUE(e.EditSource()->IsUrlHighlightingActive());
    const QPoint onUrl = e.TextToPixelPoint(QPoint(10, 0), false) + QPoint(2, 2);
    ASSERT_TRUE(e.IsUrlAt(onUrl));
    e.MouseDown(1, 0, onUrl.x(), onUrl.y());
    e.MouseUp(1, 0, onUrl.x(), onUrl.y());
    EXPECT_EQ(host.opened, QStringList{QStringLiteral("https://example.org/a_b")}) << "the token at the line's end";
    // Column 6 of "run /bin/sh now" lies inside "/bin/sh", which is not highlighted as a URL, so
    // the click opens nothing.
    const QPoint plain = e.TextToPixelPoint(QPoint(6, 1), false) + QPoint(2, 2);
    EXPECT_FALSE(e.IsUrlAt(plain));
    host.opened.clear();
    e.MouseDown(1, 0, plain.x(), plain.y());
    e.MouseUp(1, 0, plain.x(), plain.y());
    EXPECT_TRUE(host.opened.isEmpty());
    e.SetHost(nullptr);
}

TEST(EditMouseCore, AClickWhileRecordingKeepsTheMacro)
{
    EditFixture f;
    LoadText(f.edit, QStringLiteral("|\n"));
    TCustomEasyEditSource *src = f.edit.EditSource();
    src->StartRecordingMacro();
    f.edit.KeyPress(QStringLiteral("a"));
    f.edit.KeyPress(QStringLiteral("b"));
    const QPoint p = f.edit.TextToPixelPoint(QPoint(2, 0), false) + QPoint(1, 1);
    f.edit.MouseDown(1, 0, p.x(), p.y());
    f.edit.MouseUp(1, 0, p.x(), p.y());
    f.edit.KeyPress(QStringLiteral("c"));
    src->StopRecordingMacro();
    f.edit.SetCurrentPosition(QPoint(0, 1));
    src->PlayMacro();
    EXPECT_EQ(f.edit.Lines()->Get(1), QStringLiteral("abc")) << "the steps before the click are still there";
}

TEST(EditMouseCore, MinimapClickCentresAndTheOverlayDrags)
{
    EditFixture f;
    f.edit.SetOptions2(f.edit.Options2() | eoMinimap);
    QStringList many;
    for (int i = 0; i < 1000; ++i)
        many << QStringLiteral("line %1 with some text").arg(i);
    LoadText(f.edit, many.join(u'\n'));
    const int w = f.edit.Minimap()->GetFullWidth();
    ASSERT_GT(w, 0);
    // The middle of the minimap strip, which lies at the right edge of the client area.
    const int x = f.edit.ClientWidth() - w / 2;
    QImage canvas(f.host.size, QImage::Format_RGB32);
    {
        QPainter p(&canvas);
        f.edit.Paint(p, QRect(QPoint(0, 0), f.host.size)); // lays the strip out
    }
    const int rows = f.edit.GetPageSize().y();
    // a click below the page overlay: that line comes to the middle
    const int y = 2 * (rows + 40);
    const int line = f.edit.Minimap()->PixelYToLine(y);
    f.edit.MouseDown(1, 0, x, y);
    f.edit.MouseUp(1, 0, x, y);
    EXPECT_EQ(f.edit.WindowLine(), std::max(0, line - rows / 2));
    // a press on the overlay and a drag down scrolls down
    const int top = 2 * (f.edit.WindowLine() - f.edit.Minimap()->TopLine()) + 2;
    const int before = f.edit.WindowLine();
    f.edit.MouseDown(1, 0, x, top);
    EXPECT_EQ(f.edit.WindowLine(), before) << "pressing the overlay does not jump";
    // A 40-pixel drag covers 20 minimap rows, which scrolls the window down.
    f.edit.MouseMove(0, x, top + 40);
    f.edit.MouseUp(1, 0, x, top + 40);
    EXPECT_GT(f.edit.WindowLine(), before);
}

TEST(EditMouseCore, FoldHintShowsAtMostTwentyLines)
{
    for (int body : {3, 20, 25}) {
        EditFixture f;
        f.edit.SetSourceOptions(f.edit.SourceOptions() | srAllowHiddenLines);
        QStringList text{QStringLiteral("start {")};
        for (int i = 1; i <= body; ++i)
            text << QStringLiteral("line %1").arg(i);
        text << QStringLiteral("}") << QStringLiteral("after");
        LoadText(f.edit, text.join(u'\n'));
        TEasyStrings *lines = f.edit.Lines();
        lines->SetCollapsed(0, true);
        for (int i = 1; i <= body + 1; ++i)
            lines->SetVisible(i, false);
        // the mouse on the mark right after "start {"
        const QPoint p = f.edit.TextToPixelPoint(QPoint(8, 0), false) + QPoint(1, 2);
        ASSERT_TRUE(f.edit.PointOnCollapsedMark(p));
        const QStringList shown = f.edit.CollapsedHintText().split(u'\n');
        const int hidden = body + 1;
        EXPECT_EQ(shown.size(), std::min(hidden, 20)) << body;
        EXPECT_EQ(shown.front(), QStringLiteral("line 1"));
        if (hidden > 20)
            EXPECT_EQ(shown.back(), QStringLiteral("line 20...")) << "more follows";
        else
            EXPECT_EQ(shown.back(), QStringLiteral("}"));
    }
}

} // namespace
