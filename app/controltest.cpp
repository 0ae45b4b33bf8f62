// The editor control's test window: opens the files named on the command
// line, one bare editor control per tab (no document windows), each
// highlighted by the definition of its file type, and saves the current tab
// with Ctrl+S in the encoding and with the line breaks it was read with.
//
//   controltest [--dark] [--screenshot PNG [--size WxH]] [--resave] FILE...
//   controltest --acceptance DIR FILE
//
// --screenshot paints the window into PNG and quits; the exit code is 0 only
// when the file was written and the window shows what a full paint of the
// editor gives (background, gutter and text colours at known places);
// --dark uses the dark colours; --resave saves every file as Ctrl+S would
// and quits. --acceptance drives the editor on FILE as a user would (the
// caret through wide characters, sideways scrolling, a column block dragged
// with Alt and pasted into a second editor, a folded block, page layout),
// checks after every step that the window shows exactly what a full paint
// gives, writes screenshots into DIR and exits 0 when every check held.
#include "appfolders.h"
#include "programfolder.h"
#include "constants.h"
#include "easyeditwidget.h"
#include "filetypes.h"
#include "myunicode.h"
#include "parserstyles.h"
#include "services.h"
#include "textfile.h"

#include "easypages.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeySequence>
#include <QMainWindow>
#include <QMessageBox>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Document
{
    QString FileName;
    const TEncoding *Encoding = nullptr;
    bool TrailingBreak = true;
    QString Break = QStringLiteral("\n");
    TEasyEditWidget *Widget = nullptr;
};

// The shared parsers of the ten file kinds.
struct Parsers
{
    std::vector<std::unique_ptr<TEasyEditorParser>> Owned;
    Parsers()
    {
        TEasyEditorParser **fields[] = {&DataMain.HTMLParser, &DataMain.CSSParser, &DataMain.SassParser,
                                       &DataMain.LessParser, &DataMain.JSParser, &DataMain.PHPParser,
                                       &DataMain.XMLParser, &DataMain.TxtParser, &DataMain.SVGParser,
                                       &DataMain.MarkdownParser};
        for (TEasyEditorParser **field : fields) {
            Owned.push_back(std::make_unique<TEasyEditorParser>());
            *field = Owned.back().get();
        }
        InitFileTypes();
    }
    // The parser of a file's type with its rules read, or null.
    TEasyEditorParser *ForFile(const QString &FileName)
    {
        const int docType = GetDocTypeForFile(FileName);
        for (const TSupportedFileType &t : SupportedFileTypes)
            if (t.DocType == docType && t.ParserDataIndex >= 0 && t.ParserDataIndex < ParserList.size()) {
                TEasyEditorParser *p = ParserList[t.ParserDataIndex].Parser;
                if (p)
                    InitParserScript(*p);
                return p;
            }
        return nullptr;
    }
};

void ApplyColours(TEasyEditWidget &w, bool dark)
{
    TEasyEdit &e = w.Editor();
    if (!dark) {
        e.SetColor(0xFFFFFF);
        e.SetFontColor(0x000000);
        TEasyBrush brush = e.Gutter()->Brush();
        brush.Color = 0xF0F0F0;
        e.Gutter()->SetBrush(brush);
        e.LineNumbers()->SetColor(0x808080);
        e.LineNumbers()->SetBackColor(0xF7F7F7);
        return;
    }
    e.SetColor(0x2B2B2B);
    e.SetFontColor(0xD4D4D4);
    TEasyBrush brush = e.Gutter()->Brush();
    brush.Color = 0x383838;
    e.Gutter()->SetBrush(brush);
    e.Gutter()->SetBackColor(0x2B2B2B);
    e.LineNumbers()->SetColor(0x9A9A9A);
    e.LineNumbers()->SetBackColor(0x303030);
    TEasyPen pen = e.Margin()->Pen();
    pen.Color = 0x505050;
    e.Margin()->SetPen(pen);
    e.Colors()->SetSelBackColor(0x6F4A26);
    e.Colors()->SetSelColor(0xFFFFFF);
}

// The dark scheme of a parser: backgrounds go dark and text colours are
// mirrored in lightness, so every token keeps its hue.
void DarkenParser(TEasyEditorParser &parser)
{
    TEasyParserStyles &styles = parser.Styles();
    styles.BeginUpdate();
    for (int i = 0; i < styles.Count(); ++i) {
        TEasyParserStyle &st = styles.GetItem(i);
        st.SetColor(0x2B2B2B);
        QColor fg = EasyQColor(EasyResolveColor(st.FontColor()));
        float h, sat, l;
        fg.getHslF(&h, &sat, &l);
        if (l < 0.6f)
            fg = QColor::fromHslF(h, sat, std::max(0.95f - l, 0.6f));
        st.SetFontColor(EasyFromQColor(fg));
    }
    styles.EndUpdate();
}

class TEditTestWindow : public QMainWindow
{
public:
    TEditTestWindow(bool Dark) : FDark(Dark)
    {
        setWindowTitle(QStringLiteral("Vellumo editor test"));
        FTabs = new QTabWidget(this);
        FTabs->setDocumentMode(true);
        setCentralWidget(FTabs);
        auto *save = new QShortcut(QKeySequence::Save, this);
        connect(save, &QShortcut::activated, this, [this] { SaveCurrent(); });
        // Clipboard keys as the main window gives them.
        auto *copy = new QShortcut(QKeySequence::Copy, this);
        connect(copy, &QShortcut::activated, this, [this] {
            if (TEasyEditWidget *w = Current())
                w->Editor().CopyBlock();
        });
        auto *cut = new QShortcut(QKeySequence::Cut, this);
        connect(cut, &QShortcut::activated, this, [this] {
            if (TEasyEditWidget *w = Current())
                w->Editor().CutBlock();
        });
        auto *paste = new QShortcut(QKeySequence::Paste, this);
        connect(paste, &QShortcut::activated, this, [this] {
            if (TEasyEditWidget *w = Current())
                w->Editor().PasteBlock();
        });
    }

    bool Open(const QString &FileName)
    {
        Document d;
        d.FileName = FileName;
        QString text;
        try {
            bool detected = false;
            text = ReadTextFileEx(FileName, d.Encoding, detected, true);
        } catch (const std::exception &ex) {
            std::fprintf(stderr, "controltest: %s: %s\n", qPrintable(FileName), ex.what());
            return false;
        }
        AddDocument(d, text, QFileInfo(FileName).fileName());
        return true;
    }

    // An empty, unnamed document in UTF-8 with LF breaks; Ctrl+S asks for a name.
    void OpenNew()
    {
        Document d;
        d.Encoding = NoBOMUtf8Encoding;
        AddDocument(d, QString(), QStringLiteral("Untitled"));
    }

    void AddDocument(Document d, const QString &text, const QString &title)
    {
        const QString &FileName = d.FileName;
        d.TrailingBreak = text.endsWith(u'\n') || text.endsWith(u'\r');
        // The text's first line break is the document's.
        const qsizetype br = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        if (br >= 0)
            d.Break = text.mid(br, 2) == QLatin1String("\r\n") ? QStringLiteral("\r\n") : QString(text[br]);
        auto *w = new TEasyEditWidget(FTabs);
        TEasyEdit &e = w->Editor();
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(14);
        e.SetFont(font);
        ApplyColours(*w, FDark);
        e.SetScrollBars(TEasyScrollStyle::ssBoth);
        e.SetWantTabs(true);
        e.LineNumbers()->SetVisible(true);
        e.LineNumbers()->SetStartFrom(1);
        e.Margin()->SetPosition(80);
        e.SetOptions(e.Options() | eoHighlightBrackets | eoThumbTracking);
        e.SetOptions2(e.Options2() | eoMinimap);
        TEasyEditorParser *parser = FParsers.ForFile(FileName);
        if (parser && FDark && !FDarkened.contains(parser)) {
            DarkenParser(*parser);
            FDarkened.insert(parser);
        }
        e.SetParser(parser);
        ApplyColours(*w, FDark);
        // Tabs stay tabs: a saved file changes only where it was edited.
        e.SetSourceOptions(e.SourceOptions() | srLeaveTabs);
        e.EditSource()->Strings().SetCapacity(int(text.count(u'\n')) + 1);
        e.EditSource()->Strings().SetText(text);
        e.EditSource()->SetFileName(FileName);
        e.EditSource()->SetModified(false);
        e.EditSource()->JumpTo(0, 0);
        d.Widget = w;
        FDocs.push_back(d);
        FTabs->addTab(w, title);
    }

    bool SaveCurrent() { return Save(FTabs->currentIndex()); }
    int Count() const { return int(FDocs.size()); }

    bool Save(int i)
    {
        if (i < 0 || i >= int(FDocs.size()))
            return false;
        Document &d = FDocs[size_t(i)];
        if (d.FileName.isEmpty()) {
            d.FileName = QFileDialog::getSaveFileName(this, windowTitle());
            if (d.FileName.isEmpty())
                return false;
            FTabs->setTabText(i, QFileInfo(d.FileName).fileName());
        }
        TEasyStrings &lines = d.Widget->Editor().EditSource()->Strings();
        // Each line keeps its own break; the last one only when the file had it.
        QString text;
        const auto brk = [](TEasyLineBreak b) {
            return b == TEasyLineBreak::lbCRLF ? QStringLiteral("\r\n")
                                               : b == TEasyLineBreak::lbCR ? QStringLiteral("\r") : QStringLiteral("\n");
        };
        for (int n = 0; n < lines.Count(); ++n) {
            text += lines.GetStr(n);
            if (n + 1 < lines.Count() || d.TrailingBreak) {
                const uint8_t kind = lines.Item(n).FLineBreakKind;
                text += kind == 0 ? d.Break : brk(TEasyLineBreak(kind - 1));
            }
        }
        if (!WriteTextFile(text, d.FileName, d.Encoding)) {
            QMessageBox::warning(this, windowTitle(), QStringLiteral("Cannot save %1").arg(d.FileName));
            return false;
        }
        d.Widget->Editor().EditSource()->SetJustSaved();
        statusBar()->showMessage(QStringLiteral("Saved %1").arg(d.FileName), 3000);
        return true;
    }

    TEasyEditWidget *Current() const { return FDocs.empty() ? nullptr : FDocs[size_t(FTabs->currentIndex())].Widget; }
    TEasyEditorParser *ParserFor(const QString &FileName) { return FParsers.ForFile(FileName); }
    // A new tab holding Text, highlighted as FileName would be.
    TEasyEditWidget *AddText(const QString &Text, const QString &FileName)
    {
        Document d;
        d.FileName = FileName;
        d.Encoding = NoBOMUtf8Encoding;
        AddDocument(d, Text, FileName);
        FDocs.back().FileName.clear(); // never saved
        return FDocs.back().Widget;
    }
    void Show(TEasyEditWidget *w)
    {
        FTabs->setCurrentWidget(w);
        QApplication::processEvents();
    }

private:
    bool FDark;
    QTabWidget *FTabs;
    Parsers FParsers;
    QSet<TEasyEditorParser *> FDarkened;
    std::vector<Document> FDocs;
};


// --- checks of what the window shows

// The viewport as the window shows it: the window's pixels (the backing
// store), so partial repaints are what is compared.
QImage Shown(TEasyEditWidget *w)
{
    QApplication::processEvents();
    QWidget *win = w->window();
    const QImage img = win->screen()->grabWindow(win->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = w->viewport()->mapTo(win, QPoint(0, 0));
    return img.copy(QRect(at, w->viewport()->size()));
}

// A fresh full paint of the editor, as its widget paints without a caret.
QImage FullPaint(TEasyEditWidget *w)
{
    QImage img(w->viewport()->size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    w->Editor().Paint(p, img.rect());
    w->Editor().PaintPageBreaks(p);
    return img;
}

struct Checker
{
    QStringList failures;
    QString shots;
    int shotCount = 0;
    void Fail(const QString &what) { failures << what; }
    bool Expect(bool ok, const QString &what)
    {
        if (!ok)
            Fail(what);
        return ok;
    }
    // The window equals a full paint (the first difference is reported).
    bool SameAsFullPaint(TEasyEditWidget *w, const QString &what)
    {
        w->clearFocus(); // a click gives the focus: no caret in the comparison
        const QImage shown = Shown(w), full = FullPaint(w);
        if (shown.size() != full.size())
            return Expect(false, what + QStringLiteral(": the window image has another size"));
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != full.pixel(x, y)) {
                    if (!shots.isEmpty()) {
                        shown.save(QDir(shots).filePath(QStringLiteral("differs-shown.png")));
                        full.save(QDir(shots).filePath(QStringLiteral("differs-full.png")));
                    }
                    return Expect(false, QStringLiteral("%1: the window differs from a full paint at (%2, %3)")
                                             .arg(what)
                                             .arg(x)
                                             .arg(y));
                }
        return true;
    }
    void Shot(TEasyEditWidget *w, const QString &name)
    {
        if (!shots.isEmpty())
            Shown(w).save(QDir(shots).filePath(QStringLiteral("%1-%2.png").arg(++shotCount, 2, 10, QLatin1Char('0')).arg(name)));
    }
};

void Key(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

void Mouse(QWidget *viewport, QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), button, buttons, mods);
    QApplication::sendEvent(viewport, &e);
}

bool Near(QRgb a, QRgb b) { return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 24; }

// What the screenshot test asserts: the window is a full paint, the
// background shows where no text is, the gutter has its colour.
bool CheckScreenshot(TEasyEditWidget *w, QStringList &failures)
{
    Checker c;
    w->clearFocus(); // no caret in the comparison
    TEasyEdit &e = w->Editor();
    c.SameAsFullPaint(w, QStringLiteral("screenshot"));
    const QImage shown = Shown(w);
    const int lh = e.Painter()->GetDefaultLineHeight();
    // far right on the first row: past every line of the sample
    const QPoint empty(e.TextRight() - 3, lh / 2);
    c.Expect(Near(shown.pixel(empty), EasyQColor(EasyResolveColor(e.Color())).rgb()),
             QStringLiteral("the background colour beyond the text"));
    if (e.Options() & eoPaintGutter)
        c.Expect(Near(shown.pixel(2, lh / 2), EasyQColor(EasyResolveColor(e.Gutter()->Brush().Color)).rgb()),
                 QStringLiteral("the gutter colour"));
    // the line number "1" in its column: some ink in the number's colour
    bool ink = false;
    const QColor numbers = EasyQColor(EasyResolveColor(e.LineNumbers()->Color()));
    for (int y = 0; y < lh; ++y)
        for (int x = e.Gutter()->GetWidth(); x < e.TextLeft(); ++x)
            ink |= Near(shown.pixel(x, y), numbers.rgb());
    c.Expect(ink, QStringLiteral("the first line's number"));
    failures << c.failures;
    return c.failures.isEmpty();
}

bool RunAcceptance(TEditTestWindow &window, TEasyEditWidget *w, const QString &dir, QStringList &failures)
{
    Checker c;
    c.shots = dir;
    TEasyEdit &e = w->Editor();
    QWidget *vp = w->viewport();
    w->clearFocus(); // keys go to the widget directly; no caret is drawn
    QApplication::processEvents();
    const int cw = e.Painter()->GetDefaultCharWidth(), lh = e.Painter()->GetDefaultLineHeight();
    c.SameAsFullPaint(w, QStringLiteral("first paint"));
    c.Shot(w, QStringLiteral("wide"));

    // 1. The caret through the text with the arrow keys, selecting on the way.
    for (int line = 0; line < e.LineCount(); ++line) {
        for (int i = 0; i < 40; ++i) {
            Key(w, Qt::Key_Right, (i / 8) % 2 ? Qt::ShiftModifier : Qt::NoModifier);
            c.SameAsFullPaint(w, QStringLiteral("right on line %1").arg(line + 1));
        }
        Key(w, Qt::Key_Down);
        Key(w, Qt::Key_Home);
        c.SameAsFullPaint(w, QStringLiteral("down to line %1").arg(line + 2));
    }
    // 2. Sideways and back.
    for (int i = 0; i < 12; ++i) {
        e.ScrollHorz(scLineDown);
        c.SameAsFullPaint(w, QStringLiteral("scroll right %1").arg(i + 1));
    }
    c.Shot(w, QStringLiteral("scrolled"));
    for (int i = 0; i < 12; ++i) {
        e.ScrollHorz(scLineUp);
        c.SameAsFullPaint(w, QStringLiteral("scroll left %1").arg(i + 1));
    }

    // 3. A column block dragged with Alt over lines of different lengths.
    e.SetCurrentPosition(QPoint(0, 0));
    const QPoint from = e.TextToPixelPoint(QPoint(3, 3), false) + QPoint(1, lh / 2);
    const QPoint to = e.TextToPixelPoint(QPoint(0, 8), false) + QPoint(14 * cw + 1, lh / 2);
    Mouse(vp, QEvent::MouseButtonPress, from, Qt::AltModifier);
    for (int k = 1; k <= 10; ++k) {
        Mouse(vp, QEvent::MouseMove, from + (to - from) * k / 10, Qt::AltModifier);
        c.SameAsFullPaint(w, QStringLiteral("alt+drag step %1").arg(k));
    }
    Mouse(vp, QEvent::MouseButtonRelease, to, Qt::AltModifier);
    c.SameAsFullPaint(w, QStringLiteral("alt+drag end"));
    c.Shot(w, QStringLiteral("column-block"));
    if (c.Expect(e.SelType() == TEasySelType::slBlock, QStringLiteral("Alt+drag selects a column block"))) {
        // drawn where the mouse went, on every row, beyond short lines too
        const QImage shown = Shown(w);
        const QRgb sel = EasyQColor(EasyResolveColor(e.Colors()->GetSelBackColor())).rgb();
        for (int line = 3; line <= 8; ++line) {
            const int y = e.TextToPixelPoint(QPoint(0, line), false).y(); // the row's first pixel row
            for (int x = from.x() + cw; x < to.x() - cw; x += cw)
                c.Expect(Near(shown.pixel(x, y), sel), QStringLiteral("the block on line %1 at x %2").arg(line + 1).arg(x));
            c.Expect(!Near(shown.pixel(from.x() - 2 * cw, y), sel), QStringLiteral("left of the block on line %1").arg(line + 1));
            c.Expect(!Near(shown.pixel(to.x() + 3 * cw, y), sel), QStringLiteral("right of the block on line %1").arg(line + 1));
        }
        QStringList block = e.SelStrings();
        Key(w, Qt::Key_Insert, Qt::ControlModifier); // the control's copy (the window's Ctrl+C calls the same)
        // pasted into a second editor: the same block
        TEasyEditWidget second;
        second.resize(400, 300);
        second.Editor().SetFont(e.Font());
        second.show();
        QApplication::processEvents();
        Key(&second, Qt::Key_Insert, Qt::ShiftModifier);
        QStringList pasted;
        for (int i = 0; i < second.Editor().LineCount(); ++i)
            pasted << second.Editor().Lines()->Get(i);
        while (pasted.size() > block.size() && pasted.last().isEmpty())
            pasted.removeLast();
        // the editor keeps no trailing blanks: the block's padding goes
        for (QString &l : block)
            while (l.endsWith(u' '))
                l.chop(1);
        c.Expect(pasted == block, QStringLiteral("the pasted block equals the copied one (%1 against %2)")
                                      .arg(pasted.join(u'|'), block.join(u'|')));
    }
    e.SetSelType(TEasySelType::slNone);

    // 4. A folded block: the mark after the text, framed in its colour.
    {
        TEasyEditorParser *js = window.ParserFor(QStringLiteral("fold.js"));
        TEasyEditWidget *f = window.AddText(QStringLiteral("if (ready) {\n  start();\n  go();\n}\ndone();"),
                                            QStringLiteral("fold.js"));
        f->clearFocus();
        TEasyEdit &fe = f->Editor();
        fe.SetSourceOptions(fe.SourceOptions() | srAllowHiddenLines);
        fe.Colors()->SetFmtMarkColor(0x0000FF);
        int brace = -1;
        if (js) {
            // the token kind the definition gives a brace
            const QStringList probe{QStringLiteral("{")};
            js->SetStrings(&probe);
            js->Reset();
            brace = js->NextToken();
            js->SetStrings(static_cast<const QStringList *>(nullptr));
            fe.EditSource()->ParseToLine(fe.LineCount());
        }
        fe.CollapseCode({QStringLiteral("{")}, {QStringLiteral("}")}, {QStringLiteral("{...}")}, {brace}, true, false,
                        false, false);
        window.Show(f);
        if (c.Expect(fe.Lines()->GetCollapsed(0), QStringLiteral("the block folds"))) {
            const QImage shown = Shown(f);
            const QPoint mark = fe.TextToPixelPoint(QPoint(fe.Lines()->Get(0).size(), 0), false);
            const QRgb red = qRgb(255, 0, 0);
            c.Expect(shown.pixel(mark.x(), mark.y() + lh / 2) == red, QStringLiteral("the fold mark's frame, left"));
            c.Expect(shown.pixel(mark.x() + cw, mark.y()) == red, QStringLiteral("the fold mark's frame, top"));
            c.Expect(shown.pixel(mark.x() - 2, mark.y() + lh / 2) != red, QStringLiteral("the mark comes after the text"));
            c.SameAsFullPaint(f, QStringLiteral("folded"));
            c.Shot(f, QStringLiteral("folded"));
        }
        window.Show(w);
    }

    // 5. Page layout: sheets, header and footer, page moves, clicks (on a
    // text of several pages: the sample twenty times).
    {
        QStringList text;
        for (int i = 0; i < e.LineCount(); ++i)
            text << e.Lines()->GetStr(i);
        QStringList many;
        for (int k = 0; k < 20; ++k)
            many << text;
        e.EditSource()->SetStrings(many);
    }
    e.DefaultPage()->Header().SetLeftText(QStringLiteral("wide.txt"));
    e.SetPageType(TEasyPageType::ptPageLayout);
    QApplication::processEvents();
    c.SameAsFullPaint(w, QStringLiteral("page layout"));
    c.Shot(w, QStringLiteral("page-layout"));
    {
        const QImage shown = Shown(w);
        const QRect sheet = e.Pages()->Items(0).ClientSheetRect();
        c.Expect(Near(shown.pixel(sheet.left() / 2, sheet.top() + 40), EasyQColor(EasyResolveColor(e.BorderColor())).rgb()),
                 QStringLiteral("the border colour around the sheet"));
        c.Expect(shown.pixel(sheet.left() - 1, sheet.top() + 40) == qRgb(0, 0, 0), QStringLiteral("the sheet's frame"));
        bool header = false;
        for (int y = sheet.top(); y < sheet.top() + e.DefaultPage()->TopIndent(); ++y)
            for (int x = sheet.left(); x < sheet.left() + 160; ++x)
                header |= !Near(shown.pixel(x, y), EasyQColor(EasyResolveColor(e.Color())).rgb()) &&
                          x > sheet.left() + 2 && y > sheet.top() + 1;
        c.Expect(header, QStringLiteral("the header is shown"));
    }
    e.SetCurrentPosition(QPoint(2, 1));
    const int top = e.WindowLine();
    Key(w, Qt::Key_PageDown);
    const int expected = std::min(w->viewport()->height() - lh, std::max(e.LayoutHeight(true) - w->viewport()->height(), 0) - top);
    c.Expect(e.WindowLine() - top == expected, QStringLiteral("PageDown moves by a window less a row (%1 from %2, not %3)")
                                                   .arg(e.WindowLine() - top)
                                                   .arg(top)
                                                   .arg(expected));
    c.SameAsFullPaint(w, QStringLiteral("page down"));
    e.SetWindowLine(0);
    const QPoint target(5, 2);
    const QPoint at = e.TextToPixelPoint(target, false) + QPoint(cw / 4, lh / 2);
    Mouse(vp, QEvent::MouseButtonPress, at, Qt::NoModifier);
    Mouse(vp, QEvent::MouseButtonRelease, at, Qt::NoModifier);
    c.Expect(e.CurrentPosition() == target, QStringLiteral("a click on the sheet puts the caret under the mouse"));
    c.SameAsFullPaint(w, QStringLiteral("page click"));
    e.SetPageType(TEasyPageType::ptNormal);
    failures << c.failures;
    return c.failures.isEmpty();
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool dark = false, resave = false;
    QString shot, acceptance;
    QSize size(1000, 640);
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--resave")) {
            resave = true;
        } else if (args[i] == QLatin1String("--acceptance") && i + 1 < args.size()) {
            acceptance = args[++i];
        } else if (args[i] == QLatin1String("--dark")) {
            dark = true;
        } else if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size()) {
            shot = args[++i];
        } else if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
            const QStringList wh = args[++i].split(u'x');
            if (wh.size() == 2)
                size = QSize(wh[0].toInt(), wh[1].toInt());
        } else {
            files << args[i];
        }
    }
    if (dark)
        DarkThemeActiveHook = [] { return true; };
    TEditTestWindow window(dark);
    bool any = false;
    for (const QString &f : files)
        any |= window.Open(f);
    if (!files.isEmpty() && !any) {
        std::fprintf(stderr, "usage: controltest [--dark] [--screenshot PNG [--size WxH]] [--resave] [FILE...]\n");
        return 2;
    }
    if (files.isEmpty())
        window.OpenNew();
    window.resize(size);
    if (resave) {
        // What Ctrl+S does, for the tests: save every tab unchanged.
        bool ok = true;
        for (int i = 0; i < window.Count(); ++i)
            ok &= window.Save(i);
        return ok ? 0 : 1;
    }
    if (!shot.isEmpty()) {
        window.show();
        app.processEvents();
        if (!window.grab().save(shot))
            return 1;
        QStringList failures;
        if (TEasyEditWidget *w = window.Current())
            CheckScreenshot(w, failures);
        for (const QString &f : failures)
            std::fprintf(stderr, "controltest: %s\n", qPrintable(f));
        return failures.isEmpty() ? 0 : 1;
    }
    if (!acceptance.isEmpty()) {
        QDir().mkpath(acceptance);
        window.show();
        app.processEvents();
        QStringList failures;
        if (TEasyEditWidget *w = window.Current())
            RunAcceptance(window, w, acceptance, failures);
        else
            failures << QStringLiteral("no file");
        for (const QString &f : failures.mid(0, 40))
            std::fprintf(stderr, "controltest: %s\n", qPrintable(f));
        if (failures.size() > 40)
            std::fprintf(stderr, "controltest: ... %d more\n", int(failures.size() - 40));
        return failures.isEmpty() ? 0 : 1;
    }
    window.show();
    return app.exec();
}
