/*
 * Wraps one editor core (TEasyEdit) in a scroll area: Qt key, mouse, wheel, focus and input-method
 * events become calls on the core, and the widget answers the core's host calls for painting,
 * pixel scrolling, the caret, timers, scroll bars and the clipboard. Key events go through
 * EasyKeyFromEvent to get the core's key code and shift state, and while the completion list shows
 * it gets each key before the editor does. Scroll bar writes that come from the core set
 * FInBarUpdate, so the valueChanged signal does not send the core's own position back as a scroll.
 * The caret is XOR-painted in paintEvent and switched on and off by the FBlink timer.
 */
#include "easyeditwidget.h"
#include "editorservices.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QToolTip>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>
#include <QTimerEvent>
#include <QShowEvent>
#include <QWheelEvent>

namespace {

// The private clipboard type that marks a column block (only our own
// process reads it).
const QString kColumnMime = QStringLiteral("application/x-vellumo-column-block");

} // namespace

// The editor services (keyboard state, desktop opener, screen metrics) come
// with the widget: this reference links them into every program that shows
// one, and they install themselves when the application object is made.
[[gnu::used]] static void (*const kInstallEditorServices)() = InstallEditorServices;

// The scroll bars start hidden and without tracking. SetScrollRange later sets their policy and
// tracking from the core's requests. FEditor is created after the signal connections, and SetHost
// links the core to this widget before InitMouse runs.
TEasyEditWidget::TEasyEditWidget(QWidget *Parent) : QAbstractScrollArea(Parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With tracking off, valueChanged comes only when the thumb is released, while sliderMoved
    // still reports every move for the scroll hint.
    verticalScrollBar()->setTracking(false);
    horizontalScrollBar()->setTracking(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) { BarValueChanged(true, v); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) { BarValueChanged(false, v); });
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int v) {
        // The cursor's y in viewport pixels lets the core place its hint level with the mouse.
        FEditor->DoScrollHint(scTrack, v, viewport()->mapFromGlobal(QCursor::pos()).y());
    });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this,
            [this] { FEditor->DoScrollHint(scEndScroll, 0, 0); });
    viewport()->setMouseTracking(true);
    FEditor = std::make_unique<TEasyEdit>(nullptr);
    FEditor->SetHost(this);
    InitMouse();
}

TEasyEditWidget::~TEasyEditWidget()
{
    // The host is cleared before reset, so the core is destroyed with no host set.
    FEditor->SetHost(nullptr);
    FEditor.reset();
}

// Letters map to uppercase ASCII, digits to ASCII digits, and F1..F24 to consecutive codes from
// EasyKey::F1, so Qt::Key_F3 gives EasyKey::F1 + 2. Modifiers are collected into Shift before the
// key is looked at, and Backtab adds Shift to Tab.
uint16_t TEasyEditWidget::EasyKeyFromQt(int Key, Qt::KeyboardModifiers Mods, TEasyShiftState &Shift)
{
    Shift = 0;
    if (Mods & Qt::ShiftModifier)
        Shift |= EasyShift;
    if (Mods & Qt::AltModifier)
        Shift |= EasyAlt;
    if (Mods & Qt::ControlModifier)
        Shift |= EasyCtrl;
    const bool keypad = Mods & Qt::KeypadModifier;
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z)
        return uint16_t('A' + (Key - Qt::Key_A));
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9)
        return uint16_t('0' + (Key - Qt::Key_0));
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24)
        return uint16_t(EasyKey::F1 + (Key - Qt::Key_F1));
    switch (Key) {
    case Qt::Key_Backspace: return EasyKey::Back;
    case Qt::Key_Tab: return EasyKey::Tab;
    case Qt::Key_Backtab:
        Shift |= EasyShift;
        return EasyKey::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return EasyKey::Return;
    case Qt::Key_Escape: return EasyKey::Escape;
    case Qt::Key_Space: return EasyKey::Space;
    case Qt::Key_PageUp: return EasyKey::Prior;
    case Qt::Key_PageDown: return EasyKey::Next;
    case Qt::Key_End: return EasyKey::End;
    case Qt::Key_Home: return EasyKey::Home;
    case Qt::Key_Left: return EasyKey::Left;
    case Qt::Key_Up: return EasyKey::Up;
    case Qt::Key_Right: return EasyKey::Right;
    case Qt::Key_Down: return EasyKey::Down;
    case Qt::Key_Insert: return EasyKey::Insert;
    case Qt::Key_Delete: return EasyKey::Delete;
    case Qt::Key_BracketLeft: return EasyKey::BracketLeft;
    case Qt::Key_BracketRight: return EasyKey::BracketRight;
    // Main-row *, + and - give 0 here, so a key-map binding for Multiply, Add or Subtract fires
    // from the keypad keys alone.
    case Qt::Key_Asterisk: return keypad ? EasyKey::Multiply : 0;
    case Qt::Key_Plus: return keypad ? EasyKey::Add : 0;
    case Qt::Key_Minus: return keypad ? EasyKey::Subtract : 0;
    // Shifted digits on a US layout keep their digit key (Alt+Shift+5 ...).
    case Qt::Key_Percent: return uint16_t('5');
    case Qt::Key_Ampersand: return uint16_t('7');
    default: return 0;
    }
}

// For example, native code 12 gives '1' + 2 = '3', and code 19 gives '0'. Any other code gives 0.
uint16_t TEasyEditWidget::DigitOfNativeKey(quint32 ScanCode)
{
    // Key codes of the digit row: 10 ("1") to 18 ("9"), then 19 ("0").
    if (ScanCode >= 10 && ScanCode <= 18)
        return uint16_t('1' + (ScanCode - 10));
    if (ScanCode == 19)
        return uint16_t('0');
    return 0;
}

uint16_t TEasyEditWidget::EasyKeyFromEvent(const QKeyEvent &Event, TEasyShiftState &Shift)
{
    // Digits, keys without Ctrl or Alt, and keypad keys keep the Qt mapping. Otherwise the
    // physical key decides: with Ctrl+Shift on native code 14, Qt may report a symbol that
    // EasyKeyFromQt maps to 0, and '1' + 4 = '5' is returned instead.
    const uint16_t key = EasyKeyFromQt(Event.key(), Event.modifiers(), Shift);
    if ((key >= '0' && key <= '9') || !(Event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ||
        (Event.modifiers() & Qt::KeypadModifier))
        return key;
    // X11 and Wayland both report these key codes; a platform without
    // native codes reports 0.
    if (const uint16_t digit = DigitOfNativeKey(Event.nativeScanCode()))
        return digit;
    return key;
}

// --- host

QSize TEasyEditWidget::ClientSize() const { return viewport()->size(); }

void TEasyEditWidget::Invalidate(const QRect &R)
{
    // An empty rectangle repaints the whole viewport.
    if (R.isEmpty())
        viewport()->update();
    else
        viewport()->update(R);
}

namespace {

// The pixels a caret covers, and one to either side: not the rows above and
// below it, which a key would otherwise draw again with its own row.
QRect CaretArea(const QRect &Caret)
{
    return Caret.adjusted(-1, 0, 1, 0);
}

} // namespace

void TEasyEditWidget::ScrollClient(int Dx, int Dy, const QRect &R)
{
    // The moved pixels carry the caret drawn before the scroll, so its area around FCaretPos is
    // painted again.
    viewport()->scroll(Dx, Dy, R);
    if (FCaretVisible)
        viewport()->update(CaretArea(QRect(FCaretPos, FCaretSize)));
}

void TEasyEditWidget::UpdateNow()
{
    // Painting happens on the next event-loop turn; nothing is forced here.
}

void TEasyEditWidget::SetCaret(QPoint Pos, QSize Size)
{
    // An empty Size hides the caret. Every move restarts the blink in its on phase at half the
    // platform flash time, so the caret shows at once. A flash time of 0 or less leaves FBlink as
    // it was. Both the old and the new caret areas are repainted, and the input method hears of
    // the new rectangle only while the widget has focus.
    const QRect old = CaretRect();
    FCaretPos = Pos;
    FCaretSize = Size;
    FCaretVisible = !Size.isEmpty();
    FBlinkOn = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0)
        FBlink.start(flash / 2, this);
    if (!old.isEmpty())
        viewport()->update(CaretArea(old));
    viewport()->update(CaretArea(CaretRect()));
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TEasyEditWidget::HideCaret()
{
    const QRect old = CaretRect();
    FCaretVisible = false;
    FBlink.stop();
    if (!old.isEmpty())
        viewport()->update(CaretArea(old));
}

void TEasyEditWidget::StartTimer(int Id, int Ms)
{
    // Core timer ids 11..16 map to FTimers slots 0..5, so id 13 uses FTimers[2]. Other ids are
    // ignored, and starting a running timer restarts it with the new interval.
    if (Id >= 11 && Id <= 16)
        FTimers[size_t(Id - 11)].start(Ms, this);
}

void TEasyEditWidget::KillTimer(int Id)
{
    if (Id >= 11 && Id <= 16)
        FTimers[size_t(Id - 11)].stop();
}

void TEasyEditWidget::SetScrollRange(bool Vertical, int Max, int Page)
{
    QScrollBar *bar = Vertical ? verticalScrollBar() : horizontalScrollBar();
    // Set during the writes so that a value change caused by a new range is not sent back to the
    // core as a scroll.
    FInBarUpdate = true;
    // Only what changed is written: every write repaints the bar.
    const Qt::ScrollBarPolicy policy = Page < 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn;
    if ((Vertical ? verticalScrollBarPolicy() : horizontalScrollBarPolicy()) != policy)
        Vertical ? setVerticalScrollBarPolicy(policy) : setHorizontalScrollBarPolicy(policy);
    if (Page >= 0) {
        // Max is the last content position and Page the visible count, so the highest value is Max
        // - Page + 1. For example, Max 99 and Page 20 give a range of 0..80, and a page of 0 still
        // gets page step 1.
        const int max = std::max(Max - Page + 1, 0);
        if (bar->minimum() != 0 || bar->maximum() != max)
            bar->setRange(0, max);
        if (bar->pageStep() != std::max(Page, 1))
            bar->setPageStep(std::max(Page, 1));
        if (bar->singleStep() != 1)
            bar->setSingleStep(1);
    }
    // Thumb tracking follows the core's eoThumbTracking option and is set on each range update.
    const bool tracking = FEditor && (FEditor->Options() & eoThumbTracking);
    if (bar->hasTracking() != tracking)
        bar->setTracking(tracking);
    FInBarUpdate = false;
}

void TEasyEditWidget::SetScrollPos(bool Vertical, int Pos)
{
    QScrollBar *bar = Vertical ? verticalScrollBar() : horizontalScrollBar();
    // Leaving early avoids repainting the bar and emitting valueChanged for a position it already
    // shows.
    if (bar->value() == Pos)
        return;
    FInBarUpdate = true;
    bar->setValue(Pos);
    FInBarUpdate = false;
}

void TEasyEditWidget::BarValueChanged(bool Vertical, int Value)
{
    // Changes made by the core itself are skipped; changes made by the user become absolute
    // (scPosition) scrolls, followed by a ruler update.
    if (FInBarUpdate || !FEditor)
        return;
    if (Vertical)
        FEditor->ScrollVert(scPosition, Value);
    else
        FEditor->ScrollHorz(scPosition, Value);
    FEditor->UpdateRulers();
}

int TEasyEditWidget::WheelScrollLines() const { return QApplication::wheelScrollLines(); }
int TEasyEditWidget::DoubleClickTime() const { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }

QString TEasyEditWidget::ClipboardText() const
{
    const QClipboard *cb = QGuiApplication::clipboard();
    // Without a clipboard object the text is empty.
    return cb ? cb->text() : QString();
}

bool TEasyEditWidget::SetClipboardText(const QString &Text, bool ColumnBlock)
{
    QClipboard *cb = QGuiApplication::clipboard();
    if (!cb)
        return false;
    // The column flag travels as a private format next to the plain text, and the clipboard takes
    // ownership of the data. Success means the text reads back unchanged.
    auto *data = new QMimeData;
    data->setText(Text);
    if (ColumnBlock)
        data->setData(kColumnMime, QByteArray("1"));
    cb->setMimeData(data);
    return cb->text() == Text;
}

bool TEasyEditWidget::ClipboardHasText() const
{
    const QClipboard *cb = QGuiApplication::clipboard();
    return cb && cb->mimeData() && cb->mimeData()->hasText();
}

bool TEasyEditWidget::ClipboardColumnBlock() const
{
    const QClipboard *cb = QGuiApplication::clipboard();
    // True only when the private column format is present, so text copied from other programs
    // pastes as a normal block.
    return cb && cb->mimeData() && cb->mimeData()->hasFormat(kColumnMime);
}

void TEasyEditWidget::ShowScrollHint(const QString &Text, int MouseY)
{
    // Empty text hides any hint shown.
    if (Text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // The hint's few rich-text words: bold on and off.
    QString html = Text;
    html.remove(QStringLiteral("\\rtf"));
    html.replace(QStringLiteral("\\b0 "), QStringLiteral("</b>")).replace(QStringLiteral("\\b "), QStringLiteral("<b>"));
    const QPoint at = viewport()->mapToGlobal(QPoint(viewport()->width(), MouseY));
    QToolTip::showText(at, html, this);
}

qint64 TEasyEditWidget::TickCount() const
{
    // The clock starts on the first call. Adding 1 keeps every reading at least 1, even right
    // after the start.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed() + 1;
}

// --- events

bool TEasyEditWidget::event(QEvent *e)
{
    // While the completion list is open every key goes to it first (Tab too).
    if (FEditor->PopupListShowing() && (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)) {
        // Accepting ShortcutOverride stops application shortcuts from taking the key, and Qt then
        // delivers it as a KeyPress, which goes straight to keyPressEvent.
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept();
            return true;
        }
        keyPressEvent(static_cast<QKeyEvent *>(e));
        return true;
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // A pending second stroke, or a key the map binds, stays with the editor.
        auto *k = static_cast<QKeyEvent *>(e);
        TEasyShiftState shift = 0;
        const uint16_t key = EasyKeyFromEvent(*k, shift);
        // Accepting the override here lets the key arrive in keyPressEvent instead of triggering a
        // shortcut.
        if (key && (FEditor->KeyState() != 0 || FEditor->Keys().FindKeyData(key, shift, FEditor->KeyState()))) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void TEasyEditWidget::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    // Order of layers: the text, then page breaks, then the uncommitted input-method text at the
    // caret with an underline, then the caret.
    FEditor->Paint(p, e->rect(), e->region());
    FEditor->PaintPageBreaks(p);
    if (!FPreedit.isEmpty() && FCaretVisible) {
        const QFontMetrics fm(FEditor->Font());
        const QRect r(FCaretPos, QSize(fm.horizontalAdvance(FPreedit) + 2, FCaretSize.height()));
        p.fillRect(r, palette().base());
        p.setFont(FEditor->Font());
        p.setPen(palette().text().color());
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, FPreedit);
        p.drawLine(r.bottomLeft(), r.bottomRight());
    }
    if (FCaretVisible && FBlinkOn && hasFocus()) {
        const QRect c = CaretRect();
        if (c.intersects(e->rect())) {
            // XOR with white inverts the pixels under the caret; the blink timer repaints the area
            // to show or clear it. The caret is drawn only while the blink is on and the widget
            // has focus.
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.fillRect(c, Qt::white);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
}

void TEasyEditWidget::showEvent(QShowEvent *e)
{
    QAbstractScrollArea::showEvent(e);
    if (FViewReady)
        return;
    // The lambda checks again, because by the time the zero-delay timer fires the widget may be
    // hidden or already ready. ViewBecameReady runs at most once.
    const auto ready = [this] {
        if (FViewReady || !isVisible())
            return;
        FViewReady = true;
        FEditor->ViewBecameReady();
    };
    if (isWindow()) {
        ready(); // a window of its own is laid out before it shows
        return;
    }
    // Inside a window the layouts that give the widget its size run later
    // in this turn of the event loop; they are done first.
    QTimer::singleShot(0, this, [this, ready] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ready();
    });
}

void TEasyEditWidget::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    FEditor->Resized();
    PositionRulers();
}

void TEasyEditWidget::SetRulersVisible(bool Horizontal, bool Vertical)
{
    TEasyEditorRulerOptions o = 0;
    if (Horizontal)
        o |= roHorzRuler;
    if (Vertical)
        o |= roVertRuler;
    FEditor->Ruler()->SetOptions(o);
}

void TEasyEditWidget::PlaceRulers(QWidget *Horizontal, QWidget *Vertical)
{
    FHorzRuler = dynamic_cast<TEasyRuler *>(Horizontal);
    FVertRuler = dynamic_cast<TEasyRuler *>(Vertical);
    // Each ruler that is present takes a 25-pixel margin above or to the left of the viewport. A
    // widget that is not a TEasyRuler casts to null and gets no margin.
    setViewportMargins(FVertRuler ? 25 : 0, FHorzRuler ? 25 : 0, 0, 0);
    PositionRulers();
}

void TEasyEditWidget::PositionRulers()
{
    // The rulers measure in the viewport's pixels: they start where it does.
    const QRect v = viewport()->geometry();
    // Each ruler lines up with the viewport's edge and spans its full width or height.
    if (FHorzRuler)
        FHorzRuler->setGeometry(v.left(), v.top() - 25, v.width(), 25);
    if (FVertRuler)
        FVertRuler->setGeometry(v.left() - 25, v.top(), 25, v.height());
    FEditor->UpdateRulers();
}

void TEasyEditWidget::keyPressEvent(QKeyEvent *e)
{
    TEasyShiftState shift = 0;
    const uint16_t key = EasyKeyFromEvent(*e, shift);
    // While the list shows, every key goes to PopupKeyDown first, and the key press stops here
    // whatever the list did with it.
    if (FEditor->PopupListShowing()) {
        if (key != 0)
            FEditor->PopupKeyDown(key, shift);
        const QString text = e->text();
        const bool ctrlAlt = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        // Characters follow their key down, as typed; Backspace too, so the
        // list widens again.
        const bool listKey = key == EasyKey::Return || key == EasyKey::Escape || key == EasyKey::Tab ||
                             (key >= EasyKey::Prior && key <= EasyKey::Down) || key == EasyKey::Insert ||
                             key == EasyKey::Delete;
        // The list is checked again because PopupKeyDown may have closed it; list navigation keys
        // and Ctrl or Alt chords send no text.
        if (!listKey && !ctrlAlt && !text.isEmpty() && FEditor->PopupListShowing())
            FEditor->PopupKeyPress(text);
        else
            FEditor->KeyPress(QString()); // clears a consumed-key flag
        e->accept();
        FBlinkOn = true;
        return;
    }
    // A key the core handles (a binding or a pending stroke) ends here with the caret shown.
    const bool consumed = key != 0 && FEditor->KeyDown(key, shift);
    if (consumed) {
        e->accept();
        FBlinkOn = true;
        return;
    }
    // When the core does not want tabs, the base class gets Tab, which can move focus to the next
    // widget.
    if (key == EasyKey::Tab && !FEditor->WantTabs()) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    const QString text = e->text();
    const Qt::KeyboardModifiers m = e->modifiers();
    // Ctrl or Alt alone make commands, not characters; AltGr (or Ctrl+Alt
    // where a layout reports it so) types.
    const bool ctrl = m & Qt::ControlModifier, alt = m & Qt::AltModifier;
    // For example, Ctrl+C is not typing, while Ctrl+Alt+Q, as some layouts report AltGr, is.
    const bool typing = (!ctrl && !alt) || (ctrl && alt) || (m & Qt::GroupSwitchModifier);
    if (text.isEmpty() || !typing) {
        FEditor->KeyPress(QString()); // clears a consumed-key flag
        e->ignore();
        return;
    }
    // Each character goes on its own; a surrogate pair is one character.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the BMP arrives as two UTF-16 units and is sent as one KeyPress of
        // length 2.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            FEditor->KeyPress(text.mid(i, 2));
            ++i;
        } else {
            FEditor->KeyPress(QString(text[i]));
        }
    }
    e->accept();
}

void TEasyEditWidget::keyReleaseEvent(QKeyEvent *e)
{
    TEasyShiftState shift = 0;
    const uint16_t key = EasyKeyFromEvent(*e, shift);
    // The core gets every release, including keys that map to 0.
    FEditor->KeyUp(key, shift);
    QAbstractScrollArea::keyReleaseEvent(e);
}

void TEasyEditWidget::inputMethodEvent(QInputMethodEvent *e)
{
    // Committed text is inserted first. The preedit string is then kept for paintEvent to draw at
    // the caret, and the viewport repaints only when it changed.
    if (!e->commitString().isEmpty())
        FEditor->InsertCommittedText(e->commitString());
    const QString old = FPreedit;
    FPreedit = e->preeditString();
    if (old != FPreedit)
        viewport()->update();
    e->accept();
}

QVariant TEasyEditWidget::inputMethodQuery(Qt::InputMethodQuery q) const
{
    switch (q) {
    case Qt::ImCursorRectangle: {
        // The caret's viewport position is shifted by the viewport's offset into widget
        // coordinates. An empty caret reports a 1x16 rectangle.
        const QRect r(FCaretPos, FCaretSize.isEmpty() ? QSize(1, 16) : FCaretSize);
        return r.translated(viewport()->pos());
    }
    case Qt::ImFont: return FEditor->Font();
    case Qt::ImEnabled: return !FEditor->ReadOnly();
    // Cursor and anchor both give CharacterPos().x(), so the input method sees no selection. The
    // surrounding text is the current line.
    case Qt::ImCursorPosition: return FEditor->CharacterPos().x();
    case Qt::ImSurroundingText: return FEditor->Lines()->Get(FEditor->CurrentPosition().y());
    case Qt::ImAnchorPosition: return FEditor->CharacterPos().x();
    case Qt::ImHints: return int(Qt::ImhMultiLine);
    default: return QAbstractScrollArea::inputMethodQuery(q);
    }
}

void TEasyEditWidget::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    FEditor->FocusIn();
}

void TEasyEditWidget::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    // Another widget of the program took the focus (not a popup, not the
    // window losing its activation to a tool window of its own).
    const bool otherWidget = e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason;
    FEditor->FocusOut(otherWidget);
    // paintEvent draws the caret only with focus, so its area is repainted to clear it.
    viewport()->update(CaretArea(CaretRect()));
}

void TEasyEditWidget::wheelEvent(QWheelEvent *e)
{
    const QPoint d = e->angleDelta();
    // The flag is true only for Shift with no mouse button held. The horizontal delta is negated
    // before it goes to the core.
    const bool shiftOnly = e->modifiers() == Qt::ShiftModifier && e->buttons() == Qt::NoButton;
    if (d.y() != 0)
        FEditor->MouseWheel(d.y(), shiftOnly);
    if (d.x() != 0)
        FEditor->HorzMouseWheel(-d.x());
    e->accept();
}

void TEasyEditWidget::mouseMoveEvent(QMouseEvent *e)
{
    TEasyEdit &ed = *FEditor;
    const QPoint at = e->position().toPoint();
    ed.MouseMove(MouseShiftOf(e->modifiers()), at.x(), at.y());
    // The minimap occupies a strip GetFullWidth wide at the viewport's right edge, and hover over
    // it counts only when eoMinimap is set and its width is positive.
    const int stripLeft = viewport()->width() - ed.Minimap()->GetFullWidth();
    const bool over = (ed.Options2() & eoMinimap) && ed.Minimap()->GetWidth() > 0 && e->position().x() >= stripLeft;
    if (over || ed.MouseOverMinimap()) {
        const int y = int(e->position().y());
        // Each minimap line is 2 pixels high. With WindowLine 40, TopLine 10 and a page of 30
        // rows, the page band runs from y 60 up to 122, exclusive. MinimapHover is also called
        // after the mouse leaves the strip, so the core can clear the hover.
        const int pageTop = (ed.WindowLine() - ed.Minimap()->TopLine()) * 2;
        const bool onPage = over && y >= pageTop && y < pageTop + ed.GetPageSize().y() * 2 + 2;
        ed.MinimapHover(over, onPage);
    }
    QAbstractScrollArea::mouseMoveEvent(e);
}

void TEasyEditWidget::leaveEvent(QEvent *e)
{
    FEditor->MouseLeave();
    QAbstractScrollArea::leaveEvent(e);
}

void TEasyEditWidget::timerEvent(QTimerEvent *e)
{
    if (e->timerId() == FBlink.timerId()) {
        // Each tick flips the phase and repaints the caret area if a caret is shown.
        FBlinkOn = !FBlinkOn;
        if (FCaretVisible)
            viewport()->update(CaretArea(CaretRect()));
        return;
    }
    for (int i = 0; i < int(FTimers.size()); ++i)
        if (e->timerId() == FTimers[size_t(i)].timerId()) {
            // The slot index maps back to the core's id, so FTimers[2] ticks as timer 13.
            FEditor->TimerTick(11 + i);
            return;
        }
    QAbstractScrollArea::timerEvent(e);
}

bool TEasyEditWidget::focusNextPrevChild(bool Next)
{
    // When the core wants tabs, Tab and Backtab never move focus away from the editor.
    if (FEditor->WantTabs())
        return false;
    return QAbstractScrollArea::focusNextPrevChild(Next);
}

void TEasyEditWidget::changeEvent(QEvent *e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        // Enabling or disabling clears the selection type, and disabling also hides the caret. The
        // text repaints when eoUseDisabledColor makes its colours depend on the enabled state.
        FEditor->SetSelType(TEasySelType::slNone);
        if (!isEnabled())
            HideCaret();
        if (FEditor->Options() & eoUseDisabledColor)
            viewport()->update();
    }
}
