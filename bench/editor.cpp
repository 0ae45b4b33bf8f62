// The editor control against a QPlainTextEdit (no highlighter), both in this
// program, off-screen, timed with QElapsedTimer:
//
//   editor-open-paint FILE DEFINITION   from an empty window to the first
//                                       painted screen of FILE
//   editor-keystroke FILE DEFINITION    1,000 characters typed in the middle
//                                       of FILE, each from the key event to
//                                       the end of the paint it causes
//   editor-scroll FILE DEFINITION       Ctrl+End, then 1,000 painted page-ups
//
// Each NAME-peer runs the same steps on the QPlainTextEdit. Every mode prints
// its inner figures as "phase=SECONDS" (keystroke: "p50=S p99=S").
// Highlighting and line numbers are on for the editor, bracket collection
// too while typing.
#include "benchcase.h"

#ifdef VELLUMO_BENCH_WIDGETS

#include "easyeditwidget.h"
#include "parserstyles.h"
#include "textfile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QSize kWindow(1280, 800);

// The widgets, telling when a paint of their viewport has ended.
struct OursWidget : TEasyEditWidget
{
    bool Painted = false;
    void paintEvent(QPaintEvent *e) override
    {
        TEasyEditWidget::paintEvent(e);
        Painted = true;
    }
};

struct PeerWidget : QPlainTextEdit
{
    bool Painted = false;
    void paintEvent(QPaintEvent *e) override
    {
        QPlainTextEdit::paintEvent(e);
        Painted = true;
    }
};

// The file as the editor opens it: encoding detected by the text-file reader.
QString ReadText(const QString &path)
{
    try {
        const TEncoding *encoding = nullptr;
        bool detected = false;
        return ReadTextFileEx(path, encoding, detected, true);
    } catch (const std::exception &) {
        return QString();
    }
}

struct Ours
{
    TEasyEditorParser parser;
    std::unique_ptr<OursWidget> w;

    bool LoadDefinition(const QString &def)
    {
        QFile f(def);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        QString text = QString::fromUtf8(f.readAll());
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        parser.SetRules(text.split(u'\n'));
        return true;
    }
    // Brackets are collected only where the benchmark asks for them.
    void Create(bool brackets)
    {
        w = std::make_unique<OursWidget>();
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(14);
        TEasyEdit &e = w->Editor();
        e.SetFont(font);
        e.LineNumbers()->SetVisible(true);
        e.SetScrollBars(TEasyScrollStyle::ssBoth);
        if (brackets)
            e.SetOptions(e.Options() | eoHighlightBrackets);
        e.SetParser(&parser);
        w->resize(kWindow);
        w->show();
        QCoreApplication::processEvents();
    }
    // Reads the file into the editor and paints the first screen.
    void OpenAndPaint(const QString &path)
    {
        const QString text = ReadText(path);
        TEasyStrings &lines = w->Editor().EditSource()->Strings();
        // The line array is sized once, from the count of line feeds.
        lines.SetCapacity(int(text.count(u'\n')) + 1);
        lines.SetText(text);
        w->viewport()->repaint();
    }
};

struct Peer
{
    std::unique_ptr<PeerWidget> w;
    void Create()
    {
        w = std::make_unique<PeerWidget>();
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(14);
        w->setFont(font);
        w->setLineWrapMode(QPlainTextEdit::NoWrap);
        w->resize(kWindow);
        w->show();
        QCoreApplication::processEvents();
    }
    void OpenAndPaint(const QString &path)
    {
        w->setPlainText(ReadText(path));
        w->viewport()->repaint();
    }
};

void Key(QWidget *target, int key, Qt::KeyboardModifiers mods, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
}

double Quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5));
    return v[i];
}

// Events are handled until the widget has painted (or 200 ms passed).
template <class W> void UntilPainted(W &w)
{
    QElapsedTimer guard;
    guard.start();
    while (!w.Painted && guard.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Types 1,000 characters on the middle line, timing each one from its key
// event to the end of the paint it causes.
template <class W> std::vector<double> TypeInMiddle(W &w)
{
    std::vector<double> t;
    t.reserve(1000);
    const QString word = QStringLiteral("value(x) ");
    QElapsedTimer timer;
    for (int i = 0; i < 1000; ++i) {
        const QChar c = word[i % word.size()];
        QCoreApplication::processEvents();
        w.Painted = false;
        timer.start();
        Key(&w, c == u'(' ? Qt::Key_ParenLeft : c == u')' ? Qt::Key_ParenRight : c == u' ' ? Qt::Key_Space : Qt::Key_A,
            Qt::NoModifier, QString(c));
        UntilPainted(w);
        t.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    return t;
}

int OpenPaint(const QStringList &args, bool peer)
{
    QElapsedTimer timer;
    if (peer) {
        Peer p;
        p.Create();
        timer.start();
        p.OpenAndPaint(args.value(0));
        std::printf("phase=%.4f lines=%d\n", double(timer.nsecsElapsed()) / 1e9, p.w->blockCount());
        return 0;
    }
    Ours o;
    if (!o.LoadDefinition(args.value(1)))
        return 1;
    o.Create(false);
    timer.start();
    o.OpenAndPaint(args.value(0));
    std::printf("phase=%.4f lines=%d\n", double(timer.nsecsElapsed()) / 1e9, o.w->Editor().LineCount());
    return 0;
}

int Keystroke(const QStringList &args, bool peer)
{
    std::vector<double> t;
    if (peer) {
        Peer p;
        p.Create();
        p.OpenAndPaint(args.value(0));
        QTextCursor c = p.w->textCursor();
        c.movePosition(QTextCursor::Start);
        c.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, p.w->blockCount() / 2);
        p.w->setTextCursor(c);
        p.w->setFocus();
        QCoreApplication::processEvents();
        t = TypeInMiddle(*p.w);
    } else {
        Ours o;
        if (!o.LoadDefinition(args.value(1)))
            return 1;
        o.Create(true);
        o.OpenAndPaint(args.value(0));
        const int middle = o.w->Editor().LineCount() / 2;
        o.w->Editor().EditSource()->JumpTo(0, middle);
        o.w->setFocus();
        // typing starts once the text up to the middle has its colours
        while (o.w->Editor().ParsePending())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        t = TypeInMiddle(*o.w);
    }
    std::printf("p50=%.6f p99=%.6f\n", Quantile(t, 0.5), Quantile(t, 0.99));
    return 0;
}

template <class W> double PageUps(W &w)
{
    QElapsedTimer timer;
    timer.start();
    w.Painted = false;
    Key(&w, Qt::Key_End, Qt::ControlModifier);
    UntilPainted(w);
    const double end = double(timer.nsecsElapsed()) / 1e9;
    for (int i = 0; i < 1000; ++i) {
        w.Painted = false;
        Key(&w, Qt::Key_PageUp, Qt::NoModifier);
        UntilPainted(w);
    }
    const double all = double(timer.nsecsElapsed()) / 1e9;
    std::printf("ctrl-end=%.4f page-ups=%.4f ", end, all - end);
    return all;
}

int Scroll(const QStringList &args, bool peer)
{
    double s = 0;
    if (peer) {
        Peer p;
        p.Create();
        p.OpenAndPaint(args.value(0));
        p.w->setFocus();
        s = PageUps(*p.w);
    } else {
        Ours o;
        if (!o.LoadDefinition(args.value(1)))
            return 1;
        o.Create(false);
        o.OpenAndPaint(args.value(0));
        o.w->setFocus();
        s = PageUps(*o.w);
    }
    std::printf("phase=%.4f\n", s);
    return 0;
}

int OpenPaintOurs(const QStringList &a) { return OpenPaint(a, false); }
int OpenPaintPeer(const QStringList &a) { return OpenPaint(a, true); }
int KeystrokeOurs(const QStringList &a) { return Keystroke(a, false); }
int KeystrokePeer(const QStringList &a) { return Keystroke(a, true); }
int ScrollOurs(const QStringList &a) { return Scroll(a, false); }
int ScrollPeer(const QStringList &a) { return Scroll(a, true); }

} // namespace

VELLUMO_BENCH("editor-open-paint", OpenPaintOurs);
VELLUMO_BENCH("editor-open-paint-peer", OpenPaintPeer);
VELLUMO_BENCH("editor-keystroke", KeystrokeOurs);
VELLUMO_BENCH("editor-keystroke-peer", KeystrokePeer);
VELLUMO_BENCH("editor-scroll", ScrollOurs);
VELLUMO_BENCH("editor-scroll-peer", ScrollPeer);

#endif
