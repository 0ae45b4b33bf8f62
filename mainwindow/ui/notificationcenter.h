#pragma once
// The notification center: fetches the maker's notification document once
// per run on a worker thread, shows the notification of "launch" when it
// arrives, those of timed events while the program runs and that of "exit"
// as the center goes, at most one at a time: a popup in the lower right
// corner of the screen's available area, or a web page in a dialog.
#include "notifications.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

// The clock of the suppression dates. Default: the current time.
extern std::function<QDateTime()> NotificationClockHook;
// Milliseconds since an arbitrary start, for the popup's 20 s time-out.
// Default: a monotonic clock.
extern std::function<qint64()> NotificationTickHook;
// Milliseconds a timed notification's N stands for (N minutes). Default 60000.
extern int NotificationMinuteMs;
// The page view of the web dialog, showing Url; OpenExternal receives the
// links that would open a new window. Default (unset): a text with the
// address as a link.
extern std::function<QWidget *(QWidget *Parent, const QString &Url,
                               std::function<void(const QString &Url)> OpenExternal)>
    NotificationWebViewHook;

// The worker of the one request: fetches Url (certificates checked, 20 s
// without data ends it) and parses the body; Document stays empty on any
// failure.
class TNotificationDownloader : public QThread
{
    Q_OBJECT

public:
    explicit TNotificationDownloader(const QString &Url) : FUrl(Url) {}
    QString FUrl;
    std::optional<TNotificationJson> FJs;
    std::atomic_bool Cancel{false};

protected:
    void run() override;
};

class TNotificationCenter;

// The popup of a notification without an address.
class TfmNotificationSimple : public QWidget
{
    Q_OBJECT

public:
    TfmNotificationSimple(TNotificationCenter &Center, const TNotification &N, const QString &AppTitle);

    QLabel *lbApp, *lbTitle, *lbMessage;
    QPushButton *btnAction, *btnCancel;
    QWidget *CloseBox;
    TNotification FormData;
    // The rectangle the popup may be dragged in (its place and one width
    // to the right).
    QRect MoveArea;
    // Where it was placed.
    QPoint StartPos;

    // Places the popup in the lower right corner of Available.
    void PlaceIn(const QRect &Available);
    // One tick of the 100 ms timer (time-out and translucency while dragged).
    void Tick();
    // The drag as the mouse does it, in global coordinates.
    void DragBegin(const QPoint &Global);
    void DragMove(const QPoint &Global);
    void DragEnd();

protected:
    void paintEvent(QPaintEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    void Act(const QString &Action, int Days);

    TNotificationCenter &FCenter;
    QTimer FTimer;
    qint64 FStartTick = -1;
    bool FPressed = false, FMoved = false;
    QPoint FPressGlobal, FPressPos;
};

// The dialog of a notification with an address.
class TfmNotificationWeb : public QDialog
{
    Q_OBJECT

public:
    TfmNotificationWeb(TNotificationCenter &Center, const TNotification &N);

    QWidget *View = nullptr;
    QWidget *BottomBar;
    QCheckBox *cbDontShow;
    QPushButton *btnClose;
    TNotification FormData;

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    TNotificationCenter &FCenter;
    bool FActed = false;
};

class TNotificationCenter : public QObject
{
    Q_OBJECT

public:
    // Starts the request for BaseUrl (none when it is empty). RegistryKey: the
    // key under which suppression dates are kept.
    TNotificationCenter(QWidget *MainForm, const QString &Extra, const QString &Language, const QString &BaseUrl,
                        const QString &RegistryKey, const QString &AppTitle);
    // Hides the main form, stops the timers and shows the "exit"
    // notification modally unless SkipExitNotification is set.
    ~TNotificationCenter() override;

    bool SkipExitNotification = false;

    // The request address (empty: no request).
    QString RequestUrl() const { return FUrl; }
    // Takes a document (normally the downloader's), sets up the timers and
    // shows "launch".
    void TakeDocument(std::optional<TNotificationJson> Document);
    bool HasDocument() const { return FJs.has_value(); }
    // Shows the first eligible notification of the event.
    void ShowNotification(const QString &Action);
    // Carries out an action for the window showing Id, and closes it.
    void ProcessAction(QWidget *Form, const QString &Id, int LaterDays, const QString &Action);
    bool Showing() const { return FShowing; }
    // The window on screen (null when none).
    QWidget *Current() const { return FCurrent; }
    QString AppTitle() const { return FAppTitle; }
    // The downloader has delivered.
    bool Done() const { return FDone; }

signals:
    void DocumentArrived();

private:
    void SetupTimers();

    QPointer<QWidget> FMainForm;
    QString FUrl, FKey, FAppTitle;
    std::optional<TNotificationJson> FJs;
    QList<QPointer<QTimer>> FTimers;
    QPointer<TNotificationDownloader> FDownloader;
    QPointer<QWidget> FCurrent;
    bool FShowing = false;
    bool FDone = false;
};
