/*
 * Fetches a notification document on a background thread and shows its notifications at launch,
 * after timed intervals in minutes, and at exit. TNotificationCenter owns the downloader, the
 * single-shot timers and the form currently shown, and FShowing lets only one notification show at
 * a time. A notification with a URL opens as a web dialog (TfmNotificationWeb); any other opens as
 * a frameless corner popup (TfmNotificationSimple) that can be clicked, dragged right to dismiss,
 * or timed out. Both forms report the user's choice through ProcessAction, which stores it, may
 * activate the main window or open a URL, and closes the form. Time is read only through the
 * clock, tick and minute hooks, so these can be replaced.
 */
#include "notificationcenter.h"

#include "download.h"

#include "services.h"
#include "sysprocs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QVBoxLayout>

#include <limits>

namespace {

// Returns milliseconds since the first call. The static timer starts on that first call, so the
// first result is about 0.
qint64 DefaultTick()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Only http and https links are ever opened from a notification; any other link is ignored.
bool IsWebAddress(const QString &Url)
{
    return Url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
           Url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

// Pixel values in this file are designed for 96 DPI and pass through here to match the screen.
int Scaled(int Value) { return ScaleToScreenDpi(Value); }

// The close box: a cross of two #CCCCCC lines on the form's colour.
class TCloseBox : public QWidget
{
public:
    // The widget is a 32 by 32 click target, while the cross itself is drawn in the central 16 by
    // 16 square.
    explicit TCloseBox(QWidget *Parent) : QWidget(Parent)
    {
        setFixedSize(Scaled(32), Scaled(32));
        setCursor(Qt::PointingHandCursor);
    }
    // Called on a left-button release inside the box. Nothing happens while it is unset.
    std::function<void()> Clicked;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int size = Scaled(16);
        // The square is centred in the widget. At 96 DPI it starts at (32 - 16) / 2 = 8 on each
        // axis.
        const QRect box((width() - size) / 2, (height() - size) / 2, size, size);
        p.fillRect(box, parentWidget()->palette().color(QPalette::Window));
        const int w = Scaled(2);
        QPen pen(QColor(0xCC, 0xCC, 0xCC), w);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        // The cross is inset by the pen width so its flat-capped lines stay inside the square. At
        // 96 DPI each stroke runs from 2 to 14 inside the 16-pixel square.
        const QRectF in = QRectF(box).adjusted(w, w, -w, -w);
        p.drawLine(in.topLeft(), in.bottomRight());
        p.drawLine(in.topRight(), in.bottomLeft());
    }
    void mouseReleaseEvent(QMouseEvent *Event) override
    {
        // The release must still be inside the box, so pressing and then dragging out cancels the
        // click.
        if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && Clicked)
            Clicked();
    }
};

const char *ButtonStyle = "QPushButton { background: #2983CC; color: white; border: none; padding: 6px 14px; }"
                          "QPushButton:hover { background: #59A2DE; }";

} // namespace

// Current time, used to decide whether a notification is suppressed and to store a choice with its
// date.
std::function<QDateTime()> NotificationClockHook = [] { return QDateTime::currentDateTime(); };
// Millisecond tick that drives the popup's 20-second timeout.
std::function<qint64()> NotificationTickHook = DefaultTick;
// Length of one minute of the timed-notification intervals.
int NotificationMinuteMs = 60000;
// When set, this builds the web dialog's view. If it is unset or returns null, the dialog shows a
// plain link instead.
std::function<QWidget *(QWidget *Parent, const QString &Url, std::function<void(const QString &Url)> OpenExternal)>
    NotificationWebViewHook;

// ---------------------------------------------------------------------------

void TNotificationDownloader::run()
{
    // The fetch waits at most 20 s and stops when Cancel is set. A failed fetch leaves FJs empty,
    // and TakeDocument then receives nothing.
    const TDownloadResult r = FetchUrl(FUrl, 20000, &Cancel);
    if (r.Ok)
        FJs = ParseNotificationDocument(r.Body);
}

// ---------------------------------------------------------------------------

TfmNotificationSimple::TfmNotificationSimple(TNotificationCenter &Center, const TNotification &N,
                                             const QString &AppTitle)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), FormData(N), FCenter(Center)
{
    // The form deletes itself once closed. It appears without taking focus from the main window.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(AppTitle);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, QColor(0x33, 0x33, 0x33));
    setPalette(pal);
    setAutoFillBackground(true);
    lbApp = new QLabel(AppTitle, this);
    lbApp->setStyleSheet(QStringLiteral("color: #BBBBBB;"));
    lbTitle = new QLabel(N.Title, this);
    QFont big = lbTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    lbTitle->setFont(big);
    lbTitle->setWordWrap(true);
    lbMessage = new QLabel(this);
    lbMessage->setTextFormat(Qt::RichText);
    lbMessage->setWordWrap(true);
    lbMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbMessage->setText(N.Message);
    connect(lbMessage, &QLabel::linkActivated, this, [](const QString &Link) {
        if (IsWebAddress(Link))
            OpenWebUrl(Link);
    });
    btnAction = new QPushButton(N.Action.Present ? N.Action.Caption : QStringLiteral("More Info"), this);
    btnCancel = new QPushButton(N.Cancel.Present ? N.Cancel.Caption : QStringLiteral("Later"), this);
    for (QPushButton *b : {btnAction, btnCancel}) {
        b->setFlat(true);
        b->setStyleSheet(QString::fromLatin1(ButtonStyle));
        b->setCursor(Qt::PointingHandCursor);
    }
    btnAction->setVisible(N.Action.Present);
    btnCancel->setVisible(N.Cancel.Present);
    auto *box = new TCloseBox(this);
    // The close box, the two buttons and a click on the form each run their own action and
    // later-days value through Act.
    box->Clicked = [this] { Act(FormData.CloseAction, FormData.CloseLaterDays); };
    CloseBox = box;
    connect(btnAction, &QPushButton::clicked, this, [this] { Act(FormData.Action.Action, FormData.Action.LaterDays); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Act(FormData.Cancel.Action, FormData.Cancel.LaterDays); });

    // Layout at 96 DPI: 440 x 214, the message grows the form.
    const int width = Scaled(440);
    // At 96 DPI the form is 440 wide with 16 margins, which leaves an inner width of 408.
    const int margin = Scaled(16);
    const int inner = width - 2 * margin;
    // The application label stops 24 short of the inner width to leave room for the close box in
    // the top-right corner.
    lbApp->setGeometry(margin, Scaled(8), inner - Scaled(24), lbApp->sizeHint().height());
    CloseBox->move(width - CloseBox->width(), 0);
    const int titleTop = lbApp->geometry().bottom() + Scaled(8);
    // If heightForWidth gives no positive height, the title falls back to its size hint.
    const int titleHeight = lbTitle->heightForWidth(inner) > 0 ? lbTitle->heightForWidth(inner) : lbTitle->sizeHint().height();
    lbTitle->setGeometry(margin, titleTop, inner, titleHeight);
    const int messageTop = lbTitle->geometry().bottom() + Scaled(8);
    // The message gets whatever is left of the designed height of 214 after its top and 60
    // reserved below it. For example, a top of 80 leaves 214 - 80 - 60 = 74.
    const int designed = Scaled(214) - messageTop - Scaled(60);
    const int needed = std::max(lbMessage->heightForWidth(inner), 0);
    // A longer message grows the form by its excess. With 74 designed and 120 needed, the message
    // is 120 high and the form is 214 + 46 = 260 high.
    const int messageHeight = std::max(designed, needed);
    lbMessage->setGeometry(margin, messageTop, inner, messageHeight);
    const int buttonsTop = messageTop + messageHeight + Scaled(12);
    int x = margin;
    // Visible buttons are laid out from left to right, 8 apart, and hidden ones take no space.
    for (QPushButton *b : {btnAction, btnCancel}) {
        if (!b->isVisibleTo(this))
            continue;
        b->adjustSize();
        b->move(x, buttonsTop);
        x += b->width() + Scaled(8);
    }
    int height = Scaled(214) + (messageHeight - designed);
    // A form with neither button ends where the button row would start.
    if (!N.Action.Present && !N.Cancel.Present)
        height = buttonsTop;
    setFixedSize(width, height);
    // The labels cover most of the form, so their mouse events are routed through eventFilter into
    // the same drag and click handling.
    for (QWidget *w : {static_cast<QWidget *>(lbApp), static_cast<QWidget *>(lbTitle), static_cast<QWidget *>(lbMessage)})
        w->installEventFilter(this);

    // A 100 ms tick updates the opacity while dragging and counts the 20-second timeout.
    FTimer.setInterval(100);
    connect(&FTimer, &QTimer::timeout, this, &TfmNotificationSimple::Tick);
    FTimer.start();
}

// Places the form at the bottom-right of Available with a 10 gap. MoveArea is twice the form's
// width and the same height, and it limits DragMove.
void TfmNotificationSimple::PlaceIn(const QRect &Available)
{
    const int gap = Scaled(10);
    const QPoint pos(Available.x() + Available.width() - width() - gap, Available.y() + Available.height() - height() - gap);
    move(pos);
    StartPos = pos;
    MoveArea = QRect(pos.x(), pos.y(), 2 * width(), height());
}

void TfmNotificationSimple::Tick()
{
    const qint64 now = NotificationTickHook();
    // A negative start tick takes the first tick's time, so the 20 seconds count from the first
    // tick.
    if (FStartTick < 0)
        FStartTick = now;
    if (FMoved)
        setWindowOpacity(x() - StartPos.x() > width() / 5 ? 150.0 / 255.0 : 1.0);
    if (now - FStartTick >= 20000) {
        FTimer.stop();
        // Only a form without buttons acts on its own, with "timeout" and 0 days. A form with
        // buttons stays until the user chooses.
        if (!FormData.Action.Present && !FormData.Cancel.Present)
            Act(QStringLiteral("timeout"), 0);
    }
}

void TfmNotificationSimple::DragBegin(const QPoint &Global)
{
    FPressed = true;
    FMoved = false;
    FPressGlobal = Global;
    FPressPos = pos();
}

void TfmNotificationSimple::DragMove(const QPoint &Global)
{
    if (!FPressed)
        return;
    const QPoint delta = Global - FPressGlobal;
    // A movement shorter than the platform's drag distance, measured as a Manhattan length, is not
    // a drag, so the release still counts as a click.
    if (!FMoved && delta.manhattanLength() < QApplication::startDragDistance())
        return;
    FMoved = true;
    // Inside the movement area: at most one width to the right, no further
    // left than the start, and no vertical movement.
    const int left = std::clamp(FPressPos.x() + delta.x(), MoveArea.left(), MoveArea.left() + width());
    const int top = std::clamp(FPressPos.y() + delta.y(), MoveArea.top(), MoveArea.top() + MoveArea.height() - height());
    move(left, top);
}

void TfmNotificationSimple::DragEnd()
{
    if (!FPressed)
        return;
    FPressed = false;
    // A press and release without dragging runs the click action.
    if (!FMoved) {
        Act(FormData.ClickAction, FormData.ClickLaterDays);
        return;
    }
    FMoved = false;
    // Released more than a fifth of the width to the right, the form runs its close action.
    // Otherwise it snaps back to its start, opaque again.
    if (x() - StartPos.x() > width() / 5) {
        Act(FormData.CloseAction, FormData.CloseLaterDays);
    } else {
        move(StartPos);
        setWindowOpacity(1.0);
    }
}

void TfmNotificationSimple::Act(const QString &Action, int Days)
{
    // The timer is stopped first so that the timeout cannot run a second action. The center then
    // stores the choice and closes this form.
    FTimer.stop();
    FCenter.ProcessAction(this, FormData.Id, Days, Action);
}

void TfmNotificationSimple::paintEvent(QPaintEvent *Event)
{
    QWidget::paintEvent(Event);
    QPainter p(this);
    p.setPen(QColor(0xEE, 0xEE, 0xEE));
    // The rectangle is shrunk by one so its right and bottom edges fall inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Returns false for mouse events, so the labels still get them for link clicks and text selection
// after the drag handling has seen them.
bool TfmNotificationSimple::eventFilter(QObject *Watched, QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto *m = static_cast<QMouseEvent *>(Event);
        if (Event->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton)
            DragBegin(m->globalPosition().toPoint());
        else if (Event->type() == QEvent::MouseMove && (m->buttons() & Qt::LeftButton))
            DragMove(m->globalPosition().toPoint());
        else if (Event->type() == QEvent::MouseButtonRelease && m->button() == Qt::LeftButton) {
            // A click on a link of the message opens the link only.
            if (Watched == lbMessage && !lbMessage->hasSelectedText() && !FMoved &&
                lbMessage->cursor().shape() == Qt::PointingHandCursor)
                FPressed = false;
            // With FPressed cleared for a link click, DragEnd returns at once and no click action
            // runs.
            DragEnd();
        }
        return false;
    }
    default:
        return QWidget::eventFilter(Watched, Event);
    }
}

// Presses, moves and releases on the form's own area follow the same drag rules as those on the
// labels.
void TfmNotificationSimple::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton)
        DragBegin(Event->globalPosition().toPoint());
}

void TfmNotificationSimple::mouseMoveEvent(QMouseEvent *Event)
{
    if (Event->buttons() & Qt::LeftButton)
        DragMove(Event->globalPosition().toPoint());
}

void TfmNotificationSimple::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton)
        DragEnd();
}

// ---------------------------------------------------------------------------

TfmNotificationWeb::TfmNotificationWeb(TNotificationCenter &Center, const TNotification &N)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint), FormData(N), FCenter(Center)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(N.Title.isEmpty() ? QStringLiteral("Notification") : N.Title);
    const auto openExternal = [](const QString &Url) {
        if (IsWebAddress(Url))
            OpenWebUrl(Url);
    };
    // The hook's view is used when one is made. Otherwise a rich-text label shows the escaped URL
    // as its own link text.
    if (NotificationWebViewHook)
        View = NotificationWebViewHook(this, N.Url, openExternal);
    if (!View) {
        auto *label = new QLabel(this);
        label->setTextFormat(Qt::RichText);
        label->setAlignment(Qt::AlignCenter);
        label->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(N.Url.toHtmlEscaped()));
        connect(label, &QLabel::linkActivated, this, openExternal);
        View = label;
    }
    BottomBar = new QWidget(this);
    cbDontShow = new QCheckBox(N.CloseCheckboxTitle.isEmpty() ? QStringLiteral("Do not show this anymore")
                                                              : N.CloseCheckboxTitle,
                               BottomBar);
    cbDontShow->setChecked(N.CloseCheckboxChecked);
    cbDontShow->setVisible(!N.CloseCheckboxTitle.isEmpty());
    btnClose = new QPushButton(N.Cancel.Present ? N.Cancel.Caption : QStringLiteral("Close"), BottomBar);
    btnClose->setVisible(N.Cancel.Present);
    auto *bar = new QHBoxLayout(BottomBar);
    bar->addWidget(cbDontShow);
    bar->addStretch();
    bar->addWidget(btnClose);
    // The bottom bar is hidden when it would show neither the checkbox nor the button.
    BottomBar->setVisible(cbDontShow->isVisibleTo(BottomBar) || btnClose->isVisibleTo(BottomBar));
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(View, 1);
    main->addWidget(BottomBar);
    setMinimumWidth(Scaled(470));
    // A given width or height is scaled from 96 DPI. A missing one falls back to 551 by 421,
    // unscaled.
    resize(N.Width > 0 ? Scaled(N.Width) : 551, N.Height > 0 ? Scaled(N.Height) : 421);
    connect(btnClose, &QPushButton::clicked, this, [this] {
        QString action = FormData.Cancel.Action;
        int days = FormData.Cancel.LaterDays;
        // The checkbox's visibility and state are passed along with the cancel action and days for
        // ApplyCheckboxRule to adjust.
        ApplyCheckboxRule(cbDontShow->isVisible(), cbDontShow->isChecked(), action, days);
        // FActed is set before ProcessAction closes the dialog, so closeEvent does not store a
        // second action.
        FActed = true;
        FCenter.ProcessAction(this, FormData.Id, days, action);
    });
}

// Closing through the window frame stores the close action once. No form is passed because this
// dialog is already closing.
void TfmNotificationWeb::closeEvent(QCloseEvent *Event)
{
    if (!FActed) {
        FActed = true;
        QString action = FormData.CloseAction;
        int days = FormData.CloseLaterDays;
        ApplyCheckboxRule(cbDontShow->isVisible(), cbDontShow->isChecked(), action, days);
        FCenter.ProcessAction(nullptr, FormData.Id, days, action);
    }
    QDialog::closeEvent(Event);
}

// ---------------------------------------------------------------------------

TNotificationCenter::TNotificationCenter(QWidget *MainForm, const QString &Extra, const QString &Language,
                                         const QString &BaseUrl, const QString &RegistryKey, const QString &AppTitle)
    : FMainForm(MainForm), FKey(RegistryKey), FAppTitle(AppTitle)
{
    FUrl = NotificationRequestUrl(BaseUrl, GetExeBuildNumber(), Language, QSysInfo::kernelVersion(),
                                  Extra);
    // An empty request URL means no download, and therefore no notification during the whole run.
    if (FUrl.isEmpty())
        return;
    auto *d = new TNotificationDownloader(FUrl);
    FDownloader = d;
    // The thread deletes itself once finished.
    connect(d, &QThread::finished, d, &QObject::deleteLater);
    // finished is emitted on the worker thread, so this lambda, whose context is the center, runs
    // on the center's thread and takes the parsed document there.
    connect(d, &QThread::finished, this, [this, d] { TakeDocument(std::move(d->FJs)); });
    d->start();
}

TNotificationCenter::~TNotificationCenter()
{
    // Teardown order: the download is told to cancel and the main window is hidden. The timers are
    // then stopped and deleted so that no timed notice fires. The exit notice, unless the session
    // is ending, blocks until it is closed, and only then is any current form deleted.
    if (FDownloader)
        FDownloader->Cancel = true;
    if (FMainForm)
        FMainForm->hide();
    for (const QPointer<QTimer> &t : std::as_const(FTimers))
        if (t) {
            t->stop();
            delete t.data();
        }
    FTimers.clear();
    if (!SkipExitNotification)
        ShowNotification(QStringLiteral("exit"));
    if (FCurrent)
        delete FCurrent.data();
    FJs.reset();
}

void TNotificationCenter::TakeDocument(std::optional<TNotificationJson> Document)
{
    // FDone is set and DocumentArrived is emitted even when the fetch failed. Timers and the
    // launch notice only follow a document.
    FDone = true;
    FJs = std::move(Document);
    if (FJs) {
        SetupTimers();
        ShowNotification(QStringLiteral("launch"));
    }
    emit DocumentArrived();
}

void TNotificationCenter::SetupTimers()
{
    if (!FJs || !FMainForm)
        return;
    // One single-shot timer is made per minute count, named after it, as a direct child of the
    // main form. A name that already exists is skipped, so a repeated count gets only one timer.
    for (const int n : TimedNotificationEvents(*FJs)) {
        const QString name = QStringLiteral("notification_center_timer_%1").arg(n);
        if (FMainForm->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
            continue;
        auto *t = new QTimer(FMainForm);
        t->setObjectName(name);
        t->setSingleShot(true);
        // The interval is minutes times the minute length, capped at the largest int. For example,
        // 30 minutes gives 30 * 60000 = 1800000 ms.
        t->setInterval(int(std::min<qint64>(qint64(n) * NotificationMinuteMs, std::numeric_limits<int>::max())));
        connect(t, &QTimer::timeout, this, [this, t, n] {
            t->stop();
            ShowNotification(QString::number(n));
        });
        FTimers << t;
        t->start();
    }
}

void TNotificationCenter::ShowNotification(const QString &Action)
{
    // Only one notification shows at a time, and nothing shows before a document has arrived.
    if (FShowing || !FJs)
        return;
    const QDateTime now = NotificationClockHook ? NotificationClockHook() : QDateTime::currentDateTime();
    // FindNotification skips any id that the stored choices suppress at the current time.
    const std::optional<TNotification> n =
        FindNotification(*FJs, Action, [this, &now](const QString &Id) { return IsNotificationSuppressed(FKey, Id, now); });
    if (!n)
        return;
    QWidget *w = nullptr;
    // A notification with a URL becomes a web dialog centred on the primary screen. Any other
    // becomes a popup in the corner of the main window's screen, or of a 1024 by 768 area when
    // there is no screen.
    if (!n->Url.isEmpty()) {
        auto *dlg = new TfmNotificationWeb(*this, *n);
        if (QScreen *s = QGuiApplication::primaryScreen())
            dlg->move(s->availableGeometry().center() - dlg->rect().center());
        w = dlg;
    } else {
        auto *popup = new TfmNotificationSimple(*this, *n, FAppTitle);
        QScreen *s = FMainForm && FMainForm->screen() ? FMainForm->screen() : QGuiApplication::primaryScreen();
        popup->PlaceIn(s ? s->availableGeometry() : QRect(0, 0, 1024, 768));
        w = popup;
    }
    FShowing = true;
    FCurrent = w;
    // The exit notice is application modal, and a local event loop runs until the form is
    // destroyed through delete-on-close. This is why the destructor waits for the user.
    if (Action == u"exit") {
        QEventLoop loop;
        connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
        loop.exec();
        FShowing = false;
    } else {
        w->show();
    }
}

void TNotificationCenter::ProcessAction(QWidget *Form, const QString &Id, int LaterDays, const QString &Action)
{
    const QDateTime now = NotificationClockHook ? NotificationClockHook() : QDateTime::currentDateTime();
    // The choice is stored with its later-days value, and the returned effect says what else to
    // do. For OpenUrl, the action text itself is opened as the address.
    const TNotificationEffect effect = StoreNotificationAction(FKey, Id, Action, LaterDays, now);
    if (effect == TNotificationEffect::Activate && FMainForm) {
        FMainForm->showNormal();
        FMainForm->raise();
        FMainForm->activateWindow();
    } else if (effect == TNotificationEffect::OpenUrl) {
        OpenWebUrl(Action);
    }
    // FShowing is cleared before the form closes so that the next notification can show. A null
    // Form means the caller is already closing itself.
    FShowing = false;
    if (Form)
        Form->close();
}
