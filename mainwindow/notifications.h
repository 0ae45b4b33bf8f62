#pragma once
// The logic of the notification center: the request address, the document
// of notifications (a JSON object whose members, in document order, are the
// notifications by ID), the choice of the notification for an event, the
// timed events, and the suppression dates with the actions that set them.
//
// Event names: "launch", "exit", or the decimal text of a positive number N
// (a timed notification, shown N minutes after the document arrived).
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

using TNotificationJson = nlohmann::ordered_json;

// BaseUrl + "?build=" + Build + "&language=" + Language + "&winversion=" +
// SystemVersion (those three URL-parameter encoded), then "&" + Extra when
// Extra is not empty. Empty when BaseUrl is empty (no request then).
QString NotificationRequestUrl(const QString &BaseUrl, int Build, const QString &Language,
                               const QString &SystemVersion, const QString &Extra);
// The Extra part the main window sends: "s=" + the command usage text + "&"
// when that text is not empty, then "dark=" + "1" or "0".
QString NotificationExtra(const QString &UsageText, bool Dark);

// The document in Bytes; none unless it is a JSON object.
std::optional<TNotificationJson> ParseNotificationDocument(const QByteArray &Bytes);

// One notification ready to show.
struct TNotificationButton
{
    bool Present = false;
    QString Caption;
    QString Action = QStringLiteral("close");
    int LaterDays = 0;
};

struct TNotification
{
    QString Id;
    QString Title;
    QString Message;
    QString Url;                 // not empty: a web notification
    int Width = 0, Height = 0;   // 0: the dialog's own size (96-DPI pixels)
    QString CloseCheckboxTitle;  // empty: no check box
    bool CloseCheckboxChecked = false;
    TNotificationButton Action;  // "btnAction" ("More Info")
    TNotificationButton Cancel;  // "btnCancel" ("Later" / "Close")
    QString CloseAction;         // empty counts as "close"
    int CloseLaterDays = 0;
    QString ClickAction = QStringLiteral("activate");
    int ClickLaterDays = -1;
};

// The first notification for Event, in document order, whose ID Suppressed
// does not name. A notification without "when", or a chosen one lacking a
// required field ("title"; "message" for a popup; "caption" of a button),
// ends the search with none. "when" compares as a value: 30 equals "30".
std::optional<TNotification> FindNotification(const TNotificationJson &Document, const QString &Event,
                                               const std::function<bool(const QString &Id)> &Suppressed);
// The distinct N of the timed notifications in document order; a
// notification without "when" ends the list.
QList<int> TimedNotificationEvents(const TNotificationJson &Document);

// ---- Suppression ----

// Until when Id is suppressed: a date-time under Key + "\notify", value
// "notification-" + Id. Missing or unreadable: not suppressed.
bool IsNotificationSuppressed(const QString &Key, const QString &Id, const QDateTime &Now);

// What an action asks of the window beyond closing the notification.
enum class TNotificationEffect { None, Activate, OpenUrl };
// Carries out Action for Id: "close" or "": never again; "later": not again
// for Days days; "activate": the same, and the main window comes back; an
// "http:" or "https:" address: opened, never again; anything else (the
// popup's "timeout"): nothing stored. Days -1 means never again (now + 2400
// months); D days store now + D x 24 hours.
TNotificationEffect StoreNotificationAction(const QString &Key, const QString &Id, const QString &Action, int Days,
                                            const QDateTime &Now);
// The check box rule of the web dialog: for "close", "later" or "" with the
// box shown, checked gives "close" with -1 days, unchecked "later" with 0.
void ApplyCheckboxRule(bool BoxShown, bool Checked, QString &Action, int &Days);
