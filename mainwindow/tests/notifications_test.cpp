/*
 * Tests the notification module: reading a JSON document of notifications, choosing one for an
 * event, building the request address, and remembering what the user did with a notification. Doc
 * and Found wrap parsing and searching so each table row stays on one line, and Found turns
 * "nothing chosen" into "-". The NotificationStore fixture points the registry at a file in a
 * temporary directory before each test and clears that path afterwards, so stored states never
 * outlive the test. Most checks are tables run through a loop, with the row's input streamed into
 * the failure message.
 */
#include "notifications.h"

#include "registry.h"
#include "settingsstore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Records a failure when Text is not a document and then returns an empty object, so the calling
// test still runs its checks.
TNotificationJson Doc(const char *Text)
{
    auto d = ParseNotificationDocument(QByteArray(Text));
    EXPECT_TRUE(d.has_value()) << Text;
    // value_or keeps the test going after the failure instead of throwing on an empty optional.
    return d.value_or(TNotificationJson::object());
}

// The predicate treats exactly the ids in Suppressed as suppressed, so rows can state which
// notifications the search must skip.
QString Found(const TNotificationJson &D, const QString &Event, const QStringList &Suppressed = {})
{
    const auto n = FindNotification(D, Event, [&](const QString &Id) { return Suppressed.contains(Id); });
    return n ? n->Id : QStringLiteral("-");
}

TEST(NotificationDocument, OnlyJsonObjectsAreDocuments)
{
    // Empty text, cut-off JSON and valid JSON that is not an object (array, string, number) are
    // all rejected, while the empty object below is accepted.
    for (const char *bad : {"", "[1,2]", "{\"a\":", "not json", "\"text\"", "42"})
        EXPECT_FALSE(ParseNotificationDocument(QByteArray(bad)).has_value()) << bad;
    EXPECT_TRUE(ParseNotificationDocument("{}").has_value());
}

TEST(NotificationDocument, ChoiceFollowsDocumentOrderAndRules)
{
    // "b" before "a": the order of the document, not of the names.
    const TNotificationJson d = Doc(R"({
        "b": {"when": "launch", "title": "B", "message": "mb"},
        "a": {"when": "launch", "title": "A", "message": "ma"},
        "t": {"when": 30, "title": "T", "message": "mt"},
        "s": {"when": "30", "title": "S", "message": "ms"},
        "x": {"when": "exit", "title": "X", "message": "mx"}
    })");
    // Each row is an event, the suppressed ids and the expected id. For example, "launch" with "b"
    // suppressed falls through to "a", and with both suppressed it finds none. Event "30" matches
    // the integer "when" of "t" first and the string "30" of "s" once "t" is suppressed.
    const struct { const char *Event; QStringList Suppressed; const char *Id; } cases[] = {
        {"launch", {}, "b"},
        {"launch", {QStringLiteral("b")}, "a"},
        {"launch", {QStringLiteral("a"), QStringLiteral("b")}, "-"},
        {"30", {}, "t"},
        {"30", {QStringLiteral("t")}, "s"},
        {"exit", {}, "x"},
        {"45", {}, "-"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Found(d, QString::fromLatin1(c.Event), c.Suppressed), QString::fromLatin1(c.Id)) << c.Event;
    // The integer 30 and the string "30" give a single timed event.
    EXPECT_EQ(TimedNotificationEvents(d), (QList<int>{30}));
}

TEST(NotificationDocument, MissingFieldsEndTheSearch)
{
    const struct { const char *Json; const char *Event; const char *Id; } cases[] = {
        // A notification without "when" ends the search.
        {R"({"n": {"title": "N"}, "a": {"when": "launch", "title": "A", "message": "m"}})", "launch", "-"},
        // The chosen one lacks its title, or a popup its message.
        {R"({"a": {"when": "launch", "message": "m"}, "b": {"when": "launch", "title": "B", "message": "m"}})", "launch", "-"},
        {R"({"a": {"when": "launch", "title": "A"}})", "launch", "-"},
        // A web notification needs no message.
        {R"({"a": {"when": "launch", "title": "A", "url": "http://x/"}})", "launch", "a"},
        // An empty url is a popup, which needs its message.
        {R"({"a": {"when": "launch", "title": "A", "url": ""}})", "launch", "-"},
        // A button without caption.
        {R"({"a": {"when": "launch", "title": "A", "message": "m", "buttons": {"btnAction": {"action": "later"}}}})", "launch", "-"},
        // Notifications for other events before it do not matter.
        {R"({"x": {"when": "exit", "title": "X"}, "a": {"when": "launch", "title": "A", "message": "m"}})", "launch", "a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Found(Doc(c.Json), QString::fromLatin1(c.Event)), QString::fromLatin1(c.Id)) << c.Json;
    // The scan stops at "n", which has no "when", so the 7 of "b" is never reached.
    EXPECT_EQ(TimedNotificationEvents(Doc(R"({"a": {"when": 5}, "n": {}, "b": {"when": 7}})")), (QList<int>{5}));
    // String values holding digits count, a value already listed is not repeated, and the negative
    // -2 is left out.
    EXPECT_EQ(TimedNotificationEvents(Doc(R"({"a": {"when": 5}, "b": {"when": "5"}, "c": {"when": -2}, "d": {"when": "9"}})")),
              (QList<int>{5, 9}));
}

TEST(NotificationDocument, FieldsAndDefaults)
{
    // nullptr is passed as the suppression predicate, and the only notification is still found.
    const auto n = FindNotification(Doc(R"({"a": {"when": "launch", "title": "A", "message": "<b>m</b>",
        "buttons": {"btnAction": {"caption": "More", "action": "https://x.example/", "actionLaterDays": 2},
                    "btnCancel": {"caption": "Later", "actionLaterDays": "x"}},
        "closeLaterDays": 4, "width": 300, "height": "200"}})"),
                                    QStringLiteral("launch"), nullptr);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->Message, QStringLiteral("<b>m</b>"));
    EXPECT_TRUE(n->Action.Present);
    EXPECT_EQ(n->Action.Caption, QStringLiteral("More"));
    EXPECT_EQ(n->Action.Action, QStringLiteral("https://x.example/"));
    EXPECT_EQ(n->Action.LaterDays, 2);
    // A button without "action" gets "close", and a "actionLaterDays" that is not an integer reads
    // as -1.
    EXPECT_EQ(n->Cancel.Action, QStringLiteral("close"));
    EXPECT_EQ(n->Cancel.LaterDays, -1);   // present but not an integer
    // With no close action given, the action stays empty while "closeLaterDays" is still read.
    EXPECT_EQ(n->CloseAction, QString());
    EXPECT_EQ(n->CloseLaterDays, 4);
    // Click fields that the document does not mention default to "activate" and -1.
    EXPECT_EQ(n->ClickAction, QStringLiteral("activate"));
    EXPECT_EQ(n->ClickLaterDays, -1);
    EXPECT_EQ(n->Width, 300);
    // "height" is given as the string "200" and still reads as the number 200.
    EXPECT_EQ(n->Height, 200);
}

TEST(NotificationRequest, AddressAndExtra)
{
    // An empty base address gives an empty URL whatever the other arguments are.
    EXPECT_EQ(NotificationRequestUrl(QString(), 5, QStringLiteral("English"), QStringLiteral("6.1"), QString()), QString());
    // The query lists build, language and winversion. Spaces and parentheses in the language are
    // percent-encoded, and the extra text from NotificationExtra follows "&s=" unencoded.
    EXPECT_EQ(NotificationRequestUrl(QStringLiteral("https://h.example/notify/"), 120, QStringLiteral("Deutsch (DE)"),
                                     QStringLiteral("6.1.0-13-amd64"), NotificationExtra(QStringLiteral("a=1"), true)),
              QStringLiteral("https://h.example/notify/?build=120&language=Deutsch%20%28DE%29&winversion=6.1.0-13-amd64"
                             "&s=a=1&dark=1"));
    // With no extra text, only the dark flag is left, with no separator before it.
    EXPECT_EQ(NotificationExtra(QString(), false), QStringLiteral("dark=0"));
}

class NotificationStore : public ::testing::Test
{
protected:
    // Every test in the fixture gets a fresh registry file in its own temporary directory.
    void SetUp() override { SetRegistryFilePath(Dir.filePath(QStringLiteral("registry.dat"))); }
    void TearDown() override { SetRegistryFilePath(QString()); }
    QTemporaryDir Dir;
    // The key under which the notification states are stored.
    const QString Key = QStringLiteral("\\Software\\Dorwen Harrowmere\\Vellumo\\14.0");
};

TEST_F(NotificationStore, ActionsStoreTheirDates)
{
    // A fixed moment, so that each expiry can be checked to the minute.
    const QDateTime now(QDate(2026, 3, 1), QTime(10, 0));
    const struct {
        const char *Action;
        int Days;
        TNotificationEffect Effect;
        qint64 SuppressedHours;   // -1: for good; 0: not at all
    } cases[] = {
        {"later", 3, TNotificationEffect::None, 72},
        {"later", 0, TNotificationEffect::None, 0},
        {"later", -1, TNotificationEffect::None, -1},
        {"close", 5, TNotificationEffect::None, -1},
        {"", 0, TNotificationEffect::None, -1},
        {"activate", 1, TNotificationEffect::Activate, 24},
        {"https://x.example/", 2, TNotificationEffect::OpenUrl, -1},
        {"timeout", 0, TNotificationEffect::None, 0},
    };
    // Each row gets its own id, so states stored by earlier rows do not affect later ones.
    int i = 0;
    for (const auto &c : cases) {
        const QString id = QStringLiteral("n%1").arg(i++);
        // "later" hides a notification for Days×24 hours (3 → 72), not at all for 0, and for good
        // for -1. "close" and "" hide it for good whatever the days. "activate" returns Activate
        // and hides it for one day. A URL returns OpenUrl and hides it for good. "timeout" hides
        // nothing.
        EXPECT_EQ(StoreNotificationAction(Key, id, QString::fromUtf8(c.Action), c.Days, now), c.Effect) << c.Action;
        EXPECT_EQ(IsNotificationSuppressed(Key, id, now), c.SuppressedHours != 0) << c.Action;
        if (c.SuppressedHours > 0) {
            // One minute before the end of the period, the notification is still hidden; one
            // minute after, it shows again. For 72 hours that is 259140 and 259260 seconds.
            EXPECT_TRUE(IsNotificationSuppressed(Key, id, now.addSecs(c.SuppressedHours * 3600 - 60))) << c.Action;
            EXPECT_FALSE(IsNotificationSuppressed(Key, id, now.addSecs(c.SuppressedHours * 3600 + 60))) << c.Action;
        } else if (c.SuppressedHours < 0) {
            // 150 years later stands in for "for good".
            EXPECT_TRUE(IsNotificationSuppressed(Key, id, now.addYears(150))) << c.Action;
        }
    }
    // An id with no stored state is never suppressed.
    EXPECT_FALSE(IsNotificationSuppressed(Key, QStringLiteral("never-stored"), now));
}

TEST(NotificationCheckbox, BoxDecidesRememberedState)
{
    // When the box is shown and checked, "later" becomes "close" with -1. When it is shown and
    // unchecked, "close" or "" becomes "later" with 0. "activate" and URLs pass through unchanged,
    // and with no box shown nothing changes.
    const struct { bool Shown, Checked; const char *In; int InDays; const char *Out; int OutDays; } cases[] = {
        {true, true, "later", 3, "close", -1},  {true, false, "close", -1, "later", 0},
        {true, false, "", 0, "later", 0},       {true, true, "activate", 2, "activate", 2},
        {false, true, "later", 3, "later", 3},  {true, true, "https://x/", 0, "https://x/", 0},
    };
    for (const auto &c : cases) {
        QString action = QString::fromLatin1(c.In);
        int days = c.InDays;
        ApplyCheckboxRule(c.Shown, c.Checked, action, days);
        EXPECT_EQ(action, QString::fromLatin1(c.Out)) << c.In;
        EXPECT_EQ(days, c.OutDays) << c.In;
    }
}

} // namespace
