// The editor control as a widget: a scroll area whose viewport shows one
// editor core (TEasyEdit). It only translates Qt events into the core's calls
// and implements the core's host (painting, pixel scrolling, the blinking
// caret, timers 11 to 15, scroll bars, clipboard). Input methods commit into
// the text as typed characters; AltGr characters type.
#pragma once

#include "easyedit.h"
#include "easyruler.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QBasicTimer>
#include <QMimeData>

#include <array>
#include <memory>

// The editor's shift state of Qt modifiers (mouse events).
TEasyShiftState MouseShiftOf(Qt::KeyboardModifiers m);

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
    // The same for a key event; with Ctrl or Alt held, a key of the digit
    // row counts as its digit whatever symbol the layout gives it with
    // Shift (its physical key, from the native key code).
    static uint16_t EasyKeyFromEvent(const QKeyEvent &Event, TEasyShiftState &Shift);
    // The digit ('0'..'9') of the digit-row key with this native key code
    // (X11 and Wayland key codes), or 0.
    static uint16_t DigitOfNativeKey(quint32 ScanCode);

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
    // Ready once the widget was shown and the layouts pending at that moment
    // were done (the turn of the event loop after its first show).
    bool ViewReady() const override { return FViewReady; }
    bool Enabled() const override { return isEnabled(); }
    int WheelScrollLines() const override;
    int DoubleClickTime() const override;
    QString ClipboardText() const override;
    bool SetClipboardText(const QString &Text, bool ColumnBlock) override;
    bool ClipboardHasText() const override;
    bool ClipboardColumnBlock() const override;
    void ShowScrollHint(const QString &Text, int MouseY) override;
    qint64 TickCount() const override;
    QWidget *PopupOwner() const override { return viewport(); }
    QWidget *RulerParent() const override { return const_cast<TEasyEditWidget *>(this); }
    void PlaceRulers(QWidget *Horizontal, QWidget *Vertical) override;

    // --- rulers: a horizontal one above the text and a vertical one on its
    // left, shown on request and kept in step with the current page.
    void SetRulersVisible(bool Horizontal, bool Vertical);
    TEasyRuler *HorzRuler() const { return FHorzRuler; }
    TEasyRuler *VertRuler() const { return FVertRuler; }

    // The caret rectangle in viewport pixels (empty when hidden).
    QRect CaretRect() const { return FCaretVisible ? QRect(FCaretPos, FCaretSize) : QRect(); }
    QString PreeditText() const { return FPreedit; }

    // ===== Mouse, drag and drop, URLs, hints, prompts =====
    bool OpenUrl(const QString &Url) override;
    void SetCursorShape(int Shape) override;
    void StartDrag(const QString &Text, bool ColumnBlock) override;
    void ShowHint(const QString &Text, QPoint Pos) override;
    void HideHint() override;
    bool HintVisible() const override;
    QPoint MapToScreen(QPoint P) const override { return viewport()->mapToGlobal(P); }
    // The data a drag of Text carries (the column flag travels with it).
    static QMimeData *CreateDragData(const QString &Text, bool ColumnBlock);
    // Inserts dropped data at viewport point Pos; Copy keeps a dragged
    // selection of this editor in place. Returns the action taken.
    Qt::DropAction DropData(const QMimeData *Data, QPoint Pos, bool Copy, bool FromSelf);
    // Called when a drag started here ended with Action on another widget.
    void FinishDrag(Qt::DropAction Action);
    // ===== end of mouse, drag and drop, URLs, hints, prompts =====
    QVariant inputMethodQuery(Qt::InputMethodQuery q) const override;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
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
    bool FViewReady = false;
    bool FBlinkOn = true;
    bool FInBarUpdate = false;
    QString FPreedit;
    void PositionRulers();
    QPointer<TEasyRuler> FHorzRuler; // made and freed by the editor's ruler switch
    QPointer<TEasyRuler> FVertRuler;
    // ===== Mouse, drag and drop, URLs, hints, prompts =====
    void InitMouse();
    std::unique_ptr<IEasyUserPrompt> FPrompt;
    bool FHintShown = false;
    // ===== end of mouse, drag and drop, URLs, hints, prompts =====
};
