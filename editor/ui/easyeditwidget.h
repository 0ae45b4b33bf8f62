// The editor control as a widget: a scroll area whose viewport shows one
// editor core (TEasyEdit). It only translates Qt events into the core's calls
// and implements the core's host (painting, pixel scrolling, the blinking
// caret, timers 11 to 15, scroll bars, clipboard). Input methods commit into
// the text as typed characters; AltGr characters type.
#pragma once

#include "easyedit.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>

#include <array>
#include <memory>

class TEasyEditWidget : public QAbstractScrollArea, public IEasyEditHost
{
public:
    explicit TEasyEditWidget(QWidget *Parent = nullptr);
    ~TEasyEditWidget() override;

    TEasyEdit &Editor() { return *FEditor; }
    const TEasyEdit &Editor() const { return *FEditor; }

    // Translates a Qt key (with its modifiers) into the editor's key code and
    // shift state; 0 for a key the key maps never name.
    static uint16_t EasyKeyFromQt(int Key, Qt::KeyboardModifiers Mods, TEasyShiftState &Shift);

    // --- IEasyEditHost
    QSize ClientSize() const override;
    void Invalidate(const QRect &R) override;
    void ScrollClient(int Dx, int Dy, const QRect &R) override;
    void UpdateNow() override;
    void SetCaret(QPoint Pos, QSize Size) override;
    void HideCaret() override;
    void StartTimer(int Id, int Ms) override;
    void KillTimer(int Id) override;
    void SetScrollRange(bool Vertical, int Max, int Page) override;
    void SetScrollPos(bool Vertical, int Pos) override;
    bool HasFocus() const override { return hasFocus(); }
    bool Enabled() const override { return isEnabled(); }
    int WheelScrollLines() const override;
    int DoubleClickTime() const override;
    QString ClipboardText() const override;
    bool SetClipboardText(const QString &Text, bool ColumnBlock) override;
    bool ClipboardHasText() const override;
    bool ClipboardColumnBlock() const override;
    void ShowScrollHint(const QString &Text, int MouseY) override;
    qint64 TickCount() const override;

    // The caret rectangle in viewport pixels (empty when hidden).
    QRect CaretRect() const { return FCaretVisible ? QRect(FCaretPos, FCaretSize) : QRect(); }
    QString PreeditText() const { return FPreedit; }
    QVariant inputMethodQuery(Qt::InputMethodQuery q) const override;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void timerEvent(QTimerEvent *e) override;
    void scrollContentsBy(int, int) override {}
    bool focusNextPrevChild(bool Next) override;
    void changeEvent(QEvent *e) override;

private:
    void BarValueChanged(bool Vertical, int Value);
    std::unique_ptr<TEasyEdit> FEditor;
    std::array<QBasicTimer, 6> FTimers; // ids 11..15, and 16 for highlighting ahead
    QBasicTimer FBlink;
    QPoint FCaretPos;
    QSize FCaretSize;
    bool FCaretVisible = false;
    bool FBlinkOn = true;
    bool FInBarUpdate = false;
    QString FPreedit;
};
