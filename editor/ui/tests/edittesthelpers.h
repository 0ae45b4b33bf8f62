// A recording host for the editor core and helpers that load a text with a
// caret mark and read it back.
//
// Texts: lines joined by "\n"; "|" marks the caret. A caret beyond the end
// of its line reads back as blanks up to it ("ab   |"); to load one, write
// "!" instead of "|" at the end: the blanks before it are not text.
#pragma once

#include "easyedit.h"

#include <QFont>
#include <QStringList>

#include <map>
#include <ostream>
#include <vector>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QPoint &p, std::ostream *os) { *os << '(' << p.x() << ", " << p.y() << ')'; }

class FakeHost : public IEasyEditHost
{
public:
    QSize size{800, 20 * 16};
    bool focus = true;
    std::vector<QRect> invalidated;
    int fullInvalidations = 0;
    struct Scroll
    {
        int dx, dy;
        QRect r;
    };
    std::vector<Scroll> scrolls;
    QPoint caretPos;
    QSize caretSize;
    bool caretShown = false;
    std::map<int, int> timers;
    std::map<bool, std::pair<int, int>> ranges;
    std::map<bool, int> positions;
    QString clipboard;
    bool clipboardColumn = false;
    bool clipboardWorks = true;
    int wheelLines = 3;
    qint64 tick = 1;
    QString hint;
    int hintY = -1;

    QSize ClientSize() const override { return size; }
    void Invalidate(const QRect &R) override
    {
        if (R.isEmpty())
            ++fullInvalidations;
        else
            invalidated.push_back(R);
    }
    void ScrollClient(int Dx, int Dy, const QRect &R) override { scrolls.push_back({Dx, Dy, R}); }
    void SetCaret(QPoint Pos, QSize Size) override
    {
        caretPos = Pos;
        caretSize = Size;
        caretShown = true;
    }
    void HideCaret() override { caretShown = false; }
    void StartTimer(int Id, int Ms) override { timers[Id] = Ms; }
    void KillTimer(int Id) override { timers.erase(Id); }
    void SetScrollRange(bool Vertical, int Max, int Page) override { ranges[Vertical] = {Max, Page}; }
    void SetScrollPos(bool Vertical, int Pos) override { positions[Vertical] = Pos; }
    bool HasFocus() const override { return focus; }
    int WheelScrollLines() const override { return wheelLines; }
    QString ClipboardText() const override { return clipboard; }
    bool SetClipboardText(const QString &Text, bool Column) override
    {
        if (!clipboardWorks)
            return false;
        clipboard = Text;
        clipboardColumn = Column;
        return true;
    }
    bool ClipboardHasText() const override { return !clipboard.isEmpty(); }
    bool ClipboardColumnBlock() const override { return clipboardColumn; }
    void ShowScrollHint(const QString &Text, int MouseY) override
    {
        hint = Text;
        hintY = MouseY;
    }
    qint64 TickCount() const override { return tick; }
    void Forget()
    {
        invalidated.clear();
        scrolls.clear();
        fullInvalidations = 0;
    }
};

// A fixed 8 x 16 cell: DejaVu Sans Mono at 13 px is 8 wide; tests read the
// real metrics from the painter anyway.
inline QFont TestEditFont()
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(13);
    return f;
}

// An editor on a fake host, with the test font, 20 rows high.
struct EditFixture
{
    FakeHost host;
    TEasyEdit edit{nullptr};
    EditFixture()
    {
        edit.SetFont(TestEditFont());
        const int lh = edit.Painter()->GetDefaultLineHeight();
        host.size = QSize(80 * edit.Painter()->GetDefaultCharWidth() + edit.TextLeft(), 20 * lh);
        edit.SetHost(&host);
        edit.SetOverwrite(false);
    }
    int Cw() { return edit.Painter()->GetDefaultCharWidth(); }
    int Lh() { return edit.Painter()->GetDefaultLineHeight(); }
};

// Loads Text ("|" = caret) into the source.
inline void LoadText(TEasyEdit &e, const QString &Text)
{
    QPoint caret(0, 0);
    QStringList lines = Text.split(u'\n');
    for (int y = 0; y < lines.size(); ++y) {
        const qsizetype i = lines[y].indexOf(u'|');
        if (i >= 0) {
            caret = QPoint(int(i), y);
            lines[y].remove(i, 1);
        }
        const qsizetype b = lines[y].indexOf(u'!');
        if (b >= 0 && b == lines[y].size() - 1) {
            caret = QPoint(int(b), y);
            lines[y].truncate(b);
            while (lines[y].endsWith(u' '))
                lines[y].chop(1);
        }
    }
    e.EditSource()->SetStrings(lines);
    e.EditSource()->JumpTo(caret.x(), caret.y());
}

// The text with "|" at the caret (display column; blanks fill beyond the end).
inline QString DumpText(const TEasyEdit &e)
{
    QStringList lines;
    const int n = e.Lines()->Count();
    for (int i = 0; i < n; ++i)
        lines << e.Lines()->Get(i);
    const QPoint c = e.CurrentPosition();
    while (lines.size() <= c.y())
        lines << QString();
    QString &l = lines[c.y()];
    if (l.size() < c.x())
        l += QString(c.x() - l.size(), u' ');
    l.insert(c.x(), u'|');
    return lines.join(u'\n');
}

// One keystroke: a key with its shift state, or (Key 0) typed text.
struct Stroke
{
    uint16_t Key = 0;
    TEasyShiftState Shift = 0;
    QString Text;
};

inline Stroke K(uint16_t key, TEasyShiftState shift = 0) { return {key, shift, QString()}; }
inline Stroke C(char c) { return {EasyKey::Char(c), EasyCtrl, QString()}; }
inline Stroke T(const QString &s) { return {0, 0, s}; }

// Sends strokes the way the widget does: key down, then the characters
// unless a binding took the key.
inline void Send(TEasyEdit &e, const std::vector<Stroke> &strokes)
{
    for (const Stroke &s : strokes) {
        if (s.Key == 0) {
            for (qsizetype i = 0; i < s.Text.size(); ++i) {
                const uint16_t key = s.Text[i].isLetterOrNumber() ? EasyKey::Char(char(s.Text[i].toUpper().unicode()))
                                                                  : 0;
                const bool consumed = key && e.KeyDown(key, 0);
                if (!consumed)
                    e.KeyPress(QString(s.Text[i]));
                e.KeyUp(key, 0);
            }
        } else {
            e.KeyDown(s.Key, s.Shift);
            e.KeyUp(s.Key, s.Shift);
        }
    }
}
