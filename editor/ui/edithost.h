// The editor core's only way out to its window: invalidating and scrolling
// pixels, the caret, the window timers 11 to 15, the scroll bars, the
// clipboard and the few system settings it reads. The editor widget
// implements it; tests use a recording fake. Without a host the core has no
// window: timers, caret, scroll bars and rewrapping wait for one.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

class IEasyEditHost
{
public:
    virtual ~IEasyEditHost() = default;
    // The size of the client area (the viewport).
    virtual QSize ClientSize() const = 0;
    // Asks for R to be painted (no erase); an empty R asks for everything.
    virtual void Invalidate(const QRect &R) = 0;
    // Moves the pixels of R by (Dx, Dy) and invalidates the uncovered strip.
    virtual void ScrollClient(int Dx, int Dy, const QRect &R) = 0;
    // Paints what is invalid at once.
    virtual void UpdateNow() {}
    // Shows the caret of Size with its top left at Pos; Hide removes it.
    virtual void SetCaret(QPoint Pos, QSize Size) = 0;
    virtual void HideCaret() = 0;
    // Ids 11 to 15 are the control's timers; 16 highlights ahead in slices.
    virtual void StartTimer(int Id, int Ms) = 0;
    virtual void KillTimer(int Id) = 0;
    // Scroll-bar ranges as (Max, Page): the bar scrolls over 0..Max - Page + 1;
    // a Page of -1 removes the bar.
    virtual void SetScrollRange(bool Vertical, int Max, int Page) = 0;
    virtual void SetScrollPos(bool Vertical, int Pos) = 0;
    virtual bool HasFocus() const = 0;
    // Whether the client area has its laid-out size. Until then the editor
    // keeps scrolling to the caret and a restored first line for later, and
    // the host calls TCustomEasyEdit::ViewBecameReady once it is ready.
    virtual bool ViewReady() const { return true; }
    virtual bool Enabled() const { return true; }
    // Lines per wheel notch; -1 asks for a page per notch.
    virtual int WheelScrollLines() const { return 3; }
    virtual int DoubleClickTime() const { return 400; }
    virtual QString ClipboardText() const { return QString(); }
    // False when the clipboard could not be written.
    virtual bool SetClipboardText(const QString &Text, bool ColumnBlock)
    {
        (void)Text, (void)ColumnBlock;
        return false;
    }
    virtual bool ClipboardHasText() const { return false; }
    virtual bool ClipboardColumnBlock() const { return false; }
    // ===== Mouse, URLs, drag and drop, hints =====
    // Hands a checked URL to the system; false when it could not.
    virtual bool OpenUrl(const QString &Url)
    {
        (void)Url;
        return false;
    }
    // 0 the default cursor, 91 the hand over URLs, 2 the drag cursor.
    virtual void SetCursorShape(int Shape) { (void)Shape; }
    // Starts a platform drag of the selected text.
    virtual void StartDrag(const QString &Text, bool ColumnBlock) { (void)Text, (void)ColumnBlock; }
    // Shows Text as a hint with its top left at client point Pos.
    virtual void ShowHint(const QString &Text, QPoint Pos) { (void)Text, (void)Pos; }
    virtual void HideHint() {}
    virtual bool HintVisible() const { return false; }
    virtual int HintPause() const { return 500; }
    // Maps a client point to the screen (for placing message boxes).
    virtual QPoint MapToScreen(QPoint P) const { return P; }
    // ===== end of mouse, URLs, drag and drop, hints =====
    // The hint beside the vertical thumb (rich text); an empty text hides it.
    virtual void ShowScrollHint(const QString &Text, int MouseY) { (void)Text, (void)MouseY; }
    // Milliseconds of a steady clock (the minimap's fade).
    virtual qint64 TickCount() const { return 0; }

    // --- popups: the widget that completion lists and hints are placed
    // against (client coordinates map to the screen through it); null
    // without a window on screen.
    virtual QWidget *PopupOwner() const { return nullptr; }
    // The widget rulers are made in (null: no rulers), and the placing of
    // the rulers shown (either may be null) along its top and left edges.
    virtual QWidget *RulerParent() const { return nullptr; }
    virtual void PlaceRulers(QWidget *Horizontal, QWidget *Vertical) { (void)Horizontal, (void)Vertical; }
};
