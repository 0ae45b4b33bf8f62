/*
 * Turns the fetched JSON document into notifications and keeps one suppression date per
 * notification ID under the current user's registry. Text renders any JSON value as a string, so
 * "when", sizes and flags compare and convert the same way whatever their JSON type.
 * FindNotification and TimedNotificationEvents walk the members in document order, which
 * ordered_json preserves. IsNotificationSuppressed reads the date that StoreNotificationAction
 * writes. Registry failures are swallowed: a failed read counts as not suppressed, and a failed
 * write stores nothing.
 */
#include "notifications.h"

#include "settingsstore.h"

#include <QUrl>

namespace {

using json = TNotificationJson;

// A float holding a whole number prints without a fraction, so 30.0 gives "30" and matches event
// "30", while 2.5 gives "2.5". Arrays, objects and null give their JSON dump.
QString Text(const json &J)
{
    if (J.is_string())
        return QString::fromStdString(J.get<std::string>());
    if (J.is_number_integer())
        return QString::number(J.get<long long>());
    if (J.is_number_unsigned())
        return QString::number(J.get<unsigned long long>());
    if (J.is_number_float()) {
        const double d = J.get<double>();
        if (d == double(static_cast<long long>(d)))
            return QString::number(static_cast<long long>(d));
        return QString::number(d);
    }
    if (J.is_boolean())
        return J.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromStdString(J.dump());
}

// A member's text, or Default when it is missing.
QString Field(const json &Object, const char *Name, const QString &Default = QString())
{
    const auto it = Object.find(Name);
    // A member that is present but null counts as missing and yields Default.
    return it == Object.end() || it->is_null() ? Default : Text(*it);
}

// A day count: Default when missing, -1 when present but not an integer.
int Days(const json &Object, const char *Name, int Default)
{
    const auto it = Object.find(Name);
    if (it == Object.end())
        return Default;
    if (it->is_number_integer() || it->is_number_unsigned()) {
        const long long v = it->get<long long>();
        // Values below -1 or above 100000 become -1, which the store treats as never again. For
        // example 7 stays 7 and 200000 becomes -1. A non-integer such as 7.5 or "7" also gives -1.
        return v < -1 || v > 100000 ? -1 : int(v);
    }
    return -1;
}

// N of a "when" that reads as a positive integer; 0 otherwise.
int TimedWhen(const json &When)
{
    bool ok = false;
    const long long n = Text(When).toLongLong(&ok);
    // For example "30" and 30 both give 30. "launch", "0" and "-5" give 0, and so does anything at
    // or above 2^31, which keeps the result within int.
    return ok && n > 0 && n < (1LL << 31) ? int(n) : 0;
}

// Reads a button object; false when it lacks its caption.
bool ReadButton(const json &Buttons, const char *Name, TNotificationButton &Button)
{
    const auto it = Buttons.find(Name);
    // A missing button is acceptable and leaves Present false. A button that is present but is not
    // an object, or lacks its caption, fails the whole notification.
    if (it == Buttons.end())
        return true;
    if (!it->is_object() || !it->contains("caption"))
        return false;
    Button.Present = true;
    Button.Caption = Field(*it, "caption");
    Button.Action = Field(*it, "action", QStringLiteral("close"));
    Button.LaterDays = Days(*it, "actionLaterDays", 0);
    return true;
}

QString NotifyKey(QString Key)
{
    // Trailing backslashes are dropped so that "A\" and "A" both give "A\notify" with a single
    // separator.
    while (Key.endsWith(u'\\'))
        Key.chop(1);
    return Key + QStringLiteral("\\notify");
}

QString ValueName(const QString &Id)
{
    return QStringLiteral("notification-") + Id;
}

} // namespace

QString NotificationRequestUrl(const QString &BaseUrl, int Build, const QString &Language,
                               const QString &SystemVersion, const QString &Extra)
{
    if (BaseUrl.isEmpty())
        return QString();
    // Only the three parameter values are percent-encoded. Extra is appended as it is, so its
    // parts must already be encoded.
    const auto enc = [](const QString &S) { return QString::fromLatin1(QUrl::toPercentEncoding(S)); };
    QString url = BaseUrl + QStringLiteral("?build=") + enc(QString::number(Build)) + QStringLiteral("&language=") +
                  enc(Language) + QStringLiteral("&winversion=") + enc(SystemVersion);
    if (!Extra.isEmpty())
        url += u'&' + Extra;
    return url;
}

QString NotificationExtra(const QString &UsageText, bool Dark)
{
    QString extra;
    if (!UsageText.isEmpty())
        extra = QStringLiteral("s=") + UsageText + u'&';
    // For example usage text "abc" with Dark true gives "s=abc&dark=1", and an empty usage text
    // gives just "dark=1".
    return extra + QStringLiteral("dark=") + (Dark ? u'1' : u'0');
}

std::optional<TNotificationJson> ParseNotificationDocument(const QByteArray &Bytes)
{
    try {
        // A parse error throws and becomes none, as does a top level that is valid JSON but not an
        // object.
        json doc = json::parse(Bytes.constData(), Bytes.constData() + Bytes.size());
        if (!doc.is_object())
            return std::nullopt;
        return doc;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<TNotification> FindNotification(const TNotificationJson &Document, const QString &Event,
                                               const std::function<bool(const QString &Id)> &Suppressed)
{
    if (!Document.is_object())
        return std::nullopt;
    for (auto it = Document.begin(); it != Document.end(); ++it) {
        const json &n = it.value();
        // A malformed entry ends the search, even when a later entry would match the event.
        if (!n.is_object() || !n.contains("when"))
            return std::nullopt;
        if (Text(n["when"]) != Event)
            continue;
        const QString id = QString::fromStdString(it.key());
        // Suppression is checked before the required fields. A suppressed entry that lacks a field
        // is therefore skipped rather than ending the search.
        if (Suppressed && Suppressed(id))
            continue;
        TNotification r;
        r.Id = id;
        if (!n.contains("title"))
            return std::nullopt;
        r.Title = Field(n, "title");
        r.Url = Field(n, "url");
        // "message" is required only when there is no "url", that is, only for a popup.
        if (r.Url.isEmpty() && !n.contains("message"))
            return std::nullopt;
        r.Message = Field(n, "message");
        // Text that is not a number converts to 0, which means the dialog's own size.
        r.Width = Field(n, "width").toInt();
        r.Height = Field(n, "height").toInt();
        r.CloseCheckboxTitle = Field(n, "closeCheckboxTitle");
        if (const auto c = n.find("closeCheckboxChecked"); c != n.end())
            r.CloseCheckboxChecked = c->is_boolean() ? c->get<bool>() : Text(*c) == u"true";
        if (const auto b = n.find("buttons"); b != n.end() && b->is_object())
            if (!ReadButton(*b, "btnAction", r.Action) || !ReadButton(*b, "btnCancel", r.Cancel))
                return std::nullopt;
        r.CloseAction = Field(n, "closeAction");
        r.CloseLaterDays = Days(n, "closeLaterDays", 0);
        // Without "action", the click keeps its defaults "activate" and -1 days. With "action" but
        // no "actionLaterDays", the days become 0.
        if (n.contains("action")) {
            r.ClickAction = Field(n, "action");
            r.ClickLaterDays = Days(n, "actionLaterDays", 0);
        }
        return r;
    }
    return std::nullopt;
}

QList<int> TimedNotificationEvents(const TNotificationJson &Document)
{
    QList<int> events;
    if (!Document.is_object())
        return events;
    for (auto it = Document.begin(); it != Document.end(); ++it) {
        const json &n = it.value();
        // A malformed entry stops the listing, so the entries after it are not listed.
        if (!n.is_object() || !n.contains("when"))
            break;
        const int when = TimedWhen(n["when"]);
        // Duplicate values are dropped, and each value keeps the position of its first appearance.
        if (when > 0 && !events.contains(when))
            events << when;
    }
    return events;
}

bool IsNotificationSuppressed(const QString &Key, const QString &Id, const QDateTime &Now)
{
    try {
        TRegistryAPI reg(false);
        reg.SetRootKey(HKEY_CURRENT_USER);
        // A missing key or a missing value means the notification is not suppressed.
        if (!reg.OpenKey(NotifyKey(Key), false) || !reg.ValueExists(ValueName(Id)))
            return false;
        // The notification stays suppressed while Now is before the stored date; from that moment
        // on it shows again.
        return Now < reg.ReadDate(ValueName(Id));
    } catch (...) {
        return false;
    }
}

TNotificationEffect StoreNotificationAction(const QString &Key, const QString &Id, const QString &Action, int Days,
                                            const QDateTime &Now)
{
    TNotificationEffect effect = TNotificationEffect::None;
    bool store = true;
    // "later" and "activate" keep the Days they were given, so a "later" whose day count came back
    // as -1 also suppresses for good.
    if (Action.isEmpty() || Action == u"close") {
        Days = -1;
    } else if (Action == u"later") {
    } else if (Action == u"activate") {
        effect = TNotificationEffect::Activate;
    } else if (Action.startsWith(QStringLiteral("http:")) || Action.startsWith(QStringLiteral("https:"))) {
        effect = TNotificationEffect::OpenUrl;
        Days = -1;
    } else {
        store = false;
    }
    if (store) {
        // For example Days 3 stores Now plus 259200 seconds, and -1 stores a date 2400 months
        // ahead.
        const QDateTime until = Days < 0 ? Now.addMonths(2400) : Now.addSecs(qint64(Days) * 24 * 3600);
        try {
            TRegistryAPI reg(false);
            reg.SetRootKey(HKEY_CURRENT_USER);
            // A key that cannot be opened leaves nothing stored.
            if (reg.OpenKey(NotifyKey(Key), true))
                reg.WriteDate(ValueName(Id), until);
        } catch (...) {
            // Not remembered: it shows again next time.
        }
    }
    return effect;
}

void ApplyCheckboxRule(bool BoxShown, bool Checked, QString &Action, int &Days)
{
    // Only the actions "close", "later" and "" are rewritten, and only when the box is shown.
    // "activate" and address actions pass through unchanged.
    if (!BoxShown || !(Action.isEmpty() || Action == u"close" || Action == u"later"))
        return;
    if (Checked) {
        Action = QStringLiteral("close");
        Days = -1;
    } else {
        Action = QStringLiteral("later");
        Days = 0;
    }
}
