// The chat's tool rounds without a page: cards and consent of every call,
// what the user's decisions do to the slots, the batch a resolved round
// queues, and the rounds that end without sending.
#include "aitooldefs.h"
#include "aitoolround.h"
#include "constants.h"
#include "qf_ai.h"
#include "qf_ai_history.h"
#include "qf_ai_request.h"
#include "uitexts.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

// One captured Send call: the command, its data parsed back to an object, and whether the page was
// asked to record it.
struct TPageMessage
{
    QString Command;
    QJsonObject Data;
    bool Recorded;
};

// Text that is not a JSON object gives an empty object, so callers can read values from any result
// without checking.
QJsonObject Obj(const QString &Text) { return QJsonDocument::fromJson(Text.toUtf8()).object(); }

// Builds one call in the function shape; the arguments stay a JSON string, and an empty Id leaves
// out the "id" key so the generated-id path runs.
QString Call(const QString &Id, const QString &Name, const QString &Args = QStringLiteral("{}"))
{
    QJsonObject c{{QStringLiteral("type"), QStringLiteral("function")},
                  {QStringLiteral("function"),
                   QJsonObject{{QStringLiteral("name"), Name}, {QStringLiteral("arguments"), Args}}}};
    if (!Id.isEmpty())
        c.insert(QStringLiteral("id"), Id);
    return QString::fromUtf8(QJsonDocument(c).toJson(QJsonDocument::Compact));
}

// Joins already serialised calls into the text of one JSON array.
QString Array(const QStringList &Calls) { return u'[' + Calls.join(u',') + u']'; }

// Three options, so only choice_0 to choice_2 are valid picks.
const QString Choice3 = QStringLiteral(R"({"question":"Which one?","options":["red","green","blue"]})");

// Resets every global the rounds read before each test: all four permissions at 1, tools on, every
// tool offered, no action running, an empty queue, and fresh hooks whose Send and AddError feed
// Page and Errors.
class ToolRound : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AIToolsReadPermission = AIToolsWritePermission = AIToolsSearchPermission = AIToolsBrowsePermission = 1;
        AIEnableTools = true;
        AIOfferedTools = AIToolNames();
        AIActionInProgress = false;
        AIRequestQueue.clear();
        AIToolRoundHooks = TAIToolRoundHooks();
        AIToolRoundHooks.Send = [this](const QString &C, const QString &D, bool R) { Page.push_back({C, Obj(D), R}); };
        AIToolRoundHooks.AddError = [this](const QString &T) { Errors << T; };
        // The hooks are set before this cancel, so anything it sends lands in Page, which is then
        // cleared; the test starts with no round and no messages.
        Rounds.CancelRoundSilently(QStringLiteral("test start"));
        Page.clear();
    }
    void TearDown() override
    {
        // Cancelling first, while the hooks still point at this fixture, then resetting them, so
        // no later call reaches a destroyed fixture.
        Rounds.CancelRoundSilently(QStringLiteral("test end"));
        AIToolRoundHooks = TAIToolRoundHooks();
        AIRequestQueue.clear();
        AIActionInProgress = false;
    }
    // Needs an open round, since Round() is dereferenced; at() fails loudly on a wrong index.
    const TToolRoundSlot &Slot(int I) const { return Rounds.Round()->Slots.at(size_t(I)); }
    QJsonObject Result(int I) const { return Obj(Slot(I).ResultJson); }
    QStringList Commands() const
    {
        QStringList c;
        for (const TPageMessage &m : Page)
            c << m.Command;
        return c;
    }
    // Searches newest first and gives nullptr when the command was never sent.
    const TPageMessage *Last(const QString &Command) const
    {
        for (auto it = Page.rbegin(); it != Page.rend(); ++it)
            if (it->Command == Command)
                return &*it;
        return nullptr;
    }
    // The queued items' prompts (tool results parsed).
    std::vector<QJsonObject> QueuedResults() const
    {
        std::vector<QJsonObject> out;
        for (const TAIRequestQueueItem &i : AIRequestQueue)
            if (i.Action == aiaToolResults)
                out.push_back(Obj(i.Prompt));
        return out;
    }

    TAIToolRounds Rounds;
    std::vector<TPageMessage> Page;
    QStringList Errors;
};

// Two status_update calls need no consent and resolve at once; the round id is "r" plus the
// generation plus the first call's id, here "a".
TEST_F(ToolRound, AllAutomaticCallsResolveInOneTick)
{
    Rounds.ProcessToolsRequest(Array({Call(QStringLiteral("a"), QStringLiteral("status_update"),
                                           QStringLiteral(R"({"message":"  Reading  "})")),
                                      Call(QStringLiteral("b"), QStringLiteral("status_update"))}));
    ASSERT_TRUE(Rounds.HasOpenRound());
    EXPECT_EQ(Rounds.Round()->Id, QStringLiteral("r%1-a").arg(Rounds.Round()->Generation));
    // The title is the message with its spaces trimmed; the second call has no message and gets
    // the default text.
    EXPECT_EQ(Slot(0).Title, QStringLiteral("Reading"));
    EXPECT_EQ(Slot(1).Title, QStringLiteral("Reporting progress..."));
    EXPECT_TRUE(Rounds.SubmitPending());
    // The page saw the round with both slots running, recorded.
    ASSERT_EQ(Page.front().Command, QStringLiteral("round_show"));
    EXPECT_TRUE(Page.front().Recorded);
    for (const QJsonValue &s : Page.front().Data.value(QStringLiteral("slots")).toArray())
        EXPECT_EQ(s.toObject().value(QStringLiteral("state")).toString(), QStringLiteral("running"));

    // Queues one item per slot in slot order, each allowed to use tools, continuing the last
    // history and showing no prompt, then closes the round with reason "resolved".
    Rounds.SubmitResolvedRound();
    EXPECT_FALSE(Rounds.HasOpenRound());
    const auto results = QueuedResults();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].value(QStringLiteral("tool_use_id")).toString(), QStringLiteral("a"));
    EXPECT_EQ(results[1].value(QStringLiteral("tool_use_id")).toString(), QStringLiteral("b"));
    EXPECT_EQ(results[0].value(QStringLiteral("content")).toString(), QStringLiteral("Continue"));
    for (const TAIRequestQueueItem &i : AIRequestQueue) {
        EXPECT_TRUE(i.CanUseTools);
        EXPECT_EQ(i.HistoryMode, ahmContinueLast);
        EXPECT_TRUE(i.ShowPrompt.isEmpty());
    }
    const TPageMessage *close = Last(QStringLiteral("round_close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->Data.value(QStringLiteral("reason")).toString(), QStringLiteral("resolved"));
    EXPECT_TRUE(close->Recorded);
    // Updates are never recorded.
    for (const TPageMessage &m : Page)
        if (m.Command == u"round_update")
            EXPECT_FALSE(m.Recorded);
}

// read_file at permission 1 asks, while status_update runs at once: slot 1 is done while slot 0
// waits, the page is told "deciding", and SubmitPending stays false.
TEST_F(ToolRound, AskPlusAutoThenDeny)
{
    Rounds.ProcessToolsRequest(Array({Call(QStringLiteral("r1"), QStringLiteral("read_file"),
                                           QStringLiteral(R"({"filename":"a.php"})")),
                                      Call(QStringLiteral("s1"), QStringLiteral("status_update"))}));
    const QJsonArray shown = Page.front().Data.value(QStringLiteral("slots")).toArray();
    EXPECT_EQ(shown[0].toObject().value(QStringLiteral("state")).toString(), QStringLiteral("pending"));
    EXPECT_EQ(shown[0].toObject().value(QStringLiteral("consent")).toString(), QStringLiteral("ask"));
    EXPECT_EQ(shown[1].toObject().value(QStringLiteral("state")).toString(), QStringLiteral("running"));
    EXPECT_EQ(Page.front().Data.value(QStringLiteral("phase")).toString(), QStringLiteral("deciding"));
    EXPECT_EQ(Slot(1).State, tsDone);
    EXPECT_FALSE(Rounds.SubmitPending());

    // Denying ends the slot with a fixed content; the toBool(true) default makes the is_error
    // check fail if the key is missing.
    Rounds.HandleRoundAction(QStringLiteral("deny"), Rounds.Round()->Id, QStringLiteral("r1"));
    EXPECT_EQ(Slot(0).State, tsDenied);
    EXPECT_EQ(Result(0).value(QStringLiteral("content")).toString(), QStringLiteral("Request denied by user."));
    EXPECT_FALSE(Result(0).value(QStringLiteral("is_error")).toBool(true));
    EXPECT_TRUE(Rounds.SubmitPending());
    // After the last decision the phase turns to "sending" and the update carries one slot rather
    // than both.
    const TPageMessage *update = Last(QStringLiteral("round_update"));
    EXPECT_EQ(update->Data.value(QStringLiteral("phase")).toString(), QStringLiteral("sending"));
    EXPECT_EQ(update->Data.value(QStringLiteral("slots")).toArray().size(), 1);
}

// A decision with an old round id, an unknown action or an unknown call id changes no slot and
// sends no page message.
TEST_F(ToolRound, StaleAndUnknownDecisionsChangeNothing)
{
    Rounds.ProcessToolsRequest(Array({Call(QStringLiteral("r1"), QStringLiteral("read_file"),
                                           QStringLiteral(R"({"filename":"a.php"})"))}));
    const size_t before = Page.size();
    Rounds.HandleRoundAction(QStringLiteral("deny"), QStringLiteral("r0-old"), QStringLiteral("r1"));
    Rounds.HandleRoundAction(QStringLiteral("dance"), Rounds.Round()->Id, QStringLiteral("r1"));
    Rounds.HandleRoundAction(QStringLiteral("deny"), Rounds.Round()->Id, QStringLiteral("nope"));
    EXPECT_EQ(Slot(0).State, tsPending);
    EXPECT_EQ(Page.size(), before);
    // A result for an older generation is ignored.
    Rounds.FinishSlot(Rounds.Generation() - 1, QStringLiteral("r1"), {}, QString(), false, QStringLiteral("x"),
                      QStringLiteral("read_file"));
    EXPECT_EQ(Slot(0).State, tsPending);
}

// The AskText hook answers synchronously here; a blank or all-space reason falls back to the plain
// denial and leaves the status empty.
TEST_F(ToolRound, DenyWithMessage)
{
    struct Row
    {
        const char *Reason;
        const char *Content;
        const char *Status;
    } rows[] = {
        {"use the other file", "Request denied by user: use the other file", "Request denied: use the other file"},
        {"", "Request denied by user.", ""},
        {"   ", "Request denied by user.", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Reason);
        QString caption;
        AIToolRoundHooks.AskText = [&](const QString &Caption, const QString &,
                                       std::function<void(const QString &, const QStringList &)> Submit) {
            caption = Caption;
            Submit(QString::fromUtf8(row.Reason), {});
        };
        // Each row opens a new round, which replaces the previous row's round; deny_msg works with
        // an empty round id.
        Rounds.ProcessToolsRequest(Array({Call(QStringLiteral("r1"), QStringLiteral("read_file"),
                                               QStringLiteral(R"({"filename":"a.php"})"))}));
        Rounds.HandleRoundAction(QStringLiteral("deny_msg"), QString(), QStringLiteral("r1"));
        EXPECT_EQ(caption, strDenyRequest);
        EXPECT_EQ(Slot(0).State, tsDenied);
        EXPECT_EQ(Result(0).value(QStringLiteral("content")).toString(), QString::fromUtf8(row.Content));
        EXPECT_EQ(Slot(0).DisplayStatus, QString::fromUtf8(row.Status));
    }
    // An answer after the round has gone does nothing.
    std::function<void(const QString &, const QStringList &)> late;
    // Keeps the submit callback without calling it, so the answer can be given after the round is
    // gone.
    AIToolRoundHooks.AskText = [&](const QString &, const QString &, auto Submit) { late = Submit; };
    Rounds.ProcessToolsRequest(Array({Call(QStringLiteral("r1"), QStringLiteral("read_file"),
                                           QStringLiteral(R"({"filename":"a.php"})"))}));
    Rounds.HandleRoundAction(QStringLiteral("deny_all_msg"), QString(), QString());
    ASSERT_TRUE(late);
    // The new round reuses call id "r1", so the slot staying pending shows the late answer is tied
    // to its own round, not to the call id.
    Rounds.ProcessToolsRequest(Array({Call(QStringLiteral("r1"), QStringLiteral("read_file"),
                                           QStringLiteral(R"({"filename":"a.php"})"))}));
    late(QStringLiteral("too late"), {});
    EXPECT_EQ(Slot(0).State, tsPending);
}

// allow_all leaves a user_choice slot pending because it needs a pick; the unknown tool is allowed
// but ends in an error. deny_all, by contrast, denies both.
TEST_F(ToolRound, AllowAllSkipsChoicesDenyAllDoesNot)
{
    const QStringList calls = {Call(QStringLiteral("q"), QStringLiteral("user_choice"), Choice3),
                               Call(QStringLiteral("x"), QStringLiteral("mystery_tool"))};
    Rounds.ProcessToolsRequest(Array(calls));
    EXPECT_EQ(Slot(0).Consent, tcChoice);
    Rounds.HandleRoundAction(QStringLiteral("allow_all"), QString(), QString());
    EXPECT_EQ(Slot(0).State, tsPending);
    EXPECT_EQ(Slot(1).State, tsError);
    EXPECT_EQ(Result(1).value(QStringLiteral("content")).toString(),
              QStringLiteral("Unknown function: mystery_tool. This function is not supported."));

    Rounds.ProcessToolsRequest(Array(calls));
    Rounds.HandleRoundAction(QStringLiteral("deny_all"), QString(), QString());
    EXPECT_EQ(Slot(0).State, tsDenied);
    EXPECT_EQ(Slot(1).State, tsDenied);
}

// The auto slot is done at once, choice_1 picks index 1, "green", and the unknown tool errors
// after Allow; the three results still go out in slot order.
TEST_F(ToolRound, ChoiceAndAllowGoBackAsOneBatchInSlotOrder)
{
    Rounds.ProcessToolsRequest(Array({Call(QStringLiteral("s"), QStringLiteral("status_update")),
                                      Call(QStringLiteral("q"), QStringLiteral("user_choice"), Choice3),
                                      Call(QStringLiteral("x"), QStringLiteral("mystery_tool"))}));
    Rounds.HandleRoundAction(QStringLiteral("choice_1"), Rounds.Round()->Id, QStringLiteral("q"));
    EXPECT_EQ(Slot(1).DisplayStatus, QStringLiteral("Selected: green"));
    Rounds.HandleRoundAction(QStringLiteral("allow"), Rounds.Round()->Id, QStringLiteral("x"));
    Rounds.SubmitResolvedRound();
    const auto results = QueuedResults();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].value(QStringLiteral("tool_use_id")).toString(), QStringLiteral("s"));
    EXPECT_EQ(results[1].value(QStringLiteral("content")).toString(), QStringLiteral("User selected option: green"));
    EXPECT_TRUE(results[2].value(QStringLiteral("is_error")).toBool());
}

// Each row ends the only slot in an error with its own text: a choice for the wrong tool,
// unreadable arguments, no options, an index of 7 or -1 against three options, or text that is not
// an integer.
TEST_F(ToolRound, ChoiceErrors)
{
    struct Row
    {
        const char *Name;
        QString CallJson;
        const char *Action;
        const char *Content;
    } rows[] = {
        {"not user_choice", Call(QStringLiteral("c"), QStringLiteral("read_file"), QStringLiteral(R"({"filename":"a"})")),
         "choice_0", "Error: a choice was sent for a tool that is not user_choice."},
        {"unreadable arguments", Call(QStringLiteral("c"), QStringLiteral("user_choice"), QStringLiteral("[1")),
         "choice_0", "Error: user_choice has no readable arguments."},
        {"no options", Call(QStringLiteral("c"), QStringLiteral("user_choice"), QStringLiteral(R"({"question":"?"})")),
         "choice_0", "Error: user_choice has no options array."},
        {"index 7 of three", Call(QStringLiteral("c"), QStringLiteral("user_choice"), Choice3), "choice_7",
         "Error: invalid option index."},
        {"negative index", Call(QStringLiteral("c"), QStringLiteral("user_choice"), Choice3), "choice_-1",
         "Error: invalid option index."},
        {"not a number", Call(QStringLiteral("c"), QStringLiteral("user_choice"), Choice3), "choice_x",
         "Error: Tool call failed: 'x' is not a valid integer value."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Name);
        Rounds.ProcessToolsRequest(u'[' + row.CallJson + u']');
        ASSERT_EQ(Rounds.Round()->Slots.size(), 1u);
        ASSERT_EQ(Slot(0).State, tsPending);
        Rounds.HandleRoundAction(QString::fromUtf8(row.Action), QString(), QStringLiteral("c"));
        EXPECT_EQ(Slot(0).State, tsError);
        EXPECT_EQ(Result(0).value(QStringLiteral("content")).toString(), QString::fromUtf8(row.Content));
    }
}

// A files-only reply, then two text replies, arrive while read_file asks; the asking slot becomes
// denied-replied, the automatic one is already done.
TEST_F(ToolRound, RepliesDenyPendingCardsAndFollowTheResults)
{
    Rounds.ProcessToolsRequest(Array({Call(QStringLiteral("r1"), QStringLiteral("read_file"),
                                           QStringLiteral(R"({"filename":"a.php"})")),
                                      Call(QStringLiteral("s1"), QStringLiteral("status_update"))}));
    Rounds.ReplyInsteadOfRound(QString(), QString(), aiaAddedFiles, {}, false, false);
    Rounds.ReplyInsteadOfRound(QStringLiteral("first"), QStringLiteral("first"), aiaChat, {}, true, true);
    Rounds.ReplyInsteadOfRound(QStringLiteral("second"), QStringLiteral("second"), aiaChat, {}, false, true);
    EXPECT_EQ(Slot(0).State, tsDeniedReplied);
    EXPECT_EQ(Slot(0).DisplayStatus, strRoundDeniedReplied);
    EXPECT_EQ(Result(0).value(QStringLiteral("content")).toString(),
              QStringLiteral("Request denied: the user replied with a new message instead."));
    EXPECT_TRUE(Last(QStringLiteral("round_update"))->Data.value(QStringLiteral("reply_queued")).toBool());
    // The queue then holds the two tool results followed by one merged reply, in that order.
    Rounds.SubmitResolvedRound();
    ASSERT_EQ(AIRequestQueue.size(), 3u);
    EXPECT_EQ(AIRequestQueue[0].Action, aiaToolResults);
    EXPECT_EQ(AIRequestQueue[1].Action, aiaToolResults);
    const TAIRequestQueueItem &reply = AIRequestQueue[2];
    EXPECT_EQ(reply.Action, aiaChat); // the files-only reply took the text's action
    // The parts are joined with "\r\n\r\n", so the empty first part leaves a leading separator in
    // the prompt, while the shown prompt leaves the empty part out; the files-only reply takes the
    // chat action of the text that followed it.
    EXPECT_EQ(reply.Prompt, QStringLiteral("\r\n\r\nfirst\r\n\r\nsecond"));
    EXPECT_EQ(reply.ShowPrompt, QStringLiteral("first\r\n\r\nsecond"));
    EXPECT_TRUE(reply.FromDialog);
    EXPECT_TRUE(reply.SendingFiles.isEmpty());
}

// At search permission 2 the call runs at once; the hook keeps the finish callback and never calls
// it, so the slot stays running until the abort.
TEST_F(ToolRound, AbortDuringASearchIgnoresItsLateResult)
{
    std::function<void(const QStringList &, const QString &, bool, const QString &)> finish;
    int stopAll = 0;
    AIToolsSearchPermission = 2;
    AIToolRoundHooks.RunTool = [&](const TAIToolCall &C) {
        finish = C.Finish;
        return true;
    };
    AIToolRoundHooks.StopAllSearches = [&] { ++stopAll; };
    Rounds.ProcessToolsRequest(Array({Call(QStringLiteral("s"), QStringLiteral("search_content"),
                                           QStringLiteral(R"({"text":"foo"})"))}));
    ASSERT_EQ(Slot(0).Consent, tcAuto);
    EXPECT_EQ(Slot(0).State, tsRunning);
    EXPECT_TRUE(Rounds.RoundHasRunningSlots());
    ASSERT_TRUE(finish);
    // Abort closes the round with reason "aborted", marks the running slot "cancelled" and stops
    // all searches once.
    Rounds.HandleRoundAction(QStringLiteral("abort"), QString(), QString());
    EXPECT_FALSE(Rounds.HasOpenRound());
    EXPECT_EQ(stopAll, 1);
    const TPageMessage *close = Last(QStringLiteral("round_close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->Data.value(QStringLiteral("reason")).toString(), QStringLiteral("aborted"));
    EXPECT_EQ(close->Data.value(QStringLiteral("slots")).toArray()[0].toObject().value(QStringLiteral("state")).toString(),
              QStringLiteral("cancelled"));
    const size_t before = Page.size();
    // The late finish sends nothing and, with no round open, SubmitResolvedRound queues nothing.
    finish({}, QString(), false, QStringLiteral("late"));
    EXPECT_EQ(Page.size(), before);
    Rounds.SubmitResolvedRound();
    EXPECT_TRUE(AIRequestQueue.empty());
}

// Calls without an id get "gen_" plus eight characters from the call's text; identical calls give
// the same base, so repeats take "_2" and "_3".
TEST_F(ToolRound, GeneratedIdsAreNumberedWhenCallsRepeat)
{
    const QString bare = Call(QString(), QStringLiteral("status_update"));
    Rounds.ProcessToolsRequest(Array({bare, bare, bare}));
    const QString first = Slot(0).ToolCallId;
    EXPECT_TRUE(first.startsWith(QStringLiteral("gen_")));
    EXPECT_EQ(first.size(), 12);
    EXPECT_EQ(Slot(1).ToolCallId, first + QStringLiteral("_2"));
    EXPECT_EQ(Slot(2).ToolCallId, first + QStringLiteral("_3"));
    // The id is written into the call and every slot ends.
    EXPECT_EQ(Obj(Slot(1).RequestJson).value(QStringLiteral("id")).toString(), first + QStringLiteral("_2"));
    // All three slots end at once, yet the queued results carry no tool_use_id key even though the
    // slots hold generated ids.
    EXPECT_TRUE(Rounds.SubmitPending());
    Rounds.SubmitResolvedRound();
    const auto results = QueuedResults();
    ASSERT_EQ(results.size(), 3u);
    for (const QJsonObject &r : results)
        EXPECT_FALSE(r.contains(QStringLiteral("tool_use_id")));
}

// A second request first closes the open round with reason "aborted", then shows the new one under
// a different id.
TEST_F(ToolRound, NewRoundCancelsTheOldOneFirst)
{
    Rounds.ProcessToolsRequest(Array({Call(QStringLiteral("r1"), QStringLiteral("read_file"),
                                           QStringLiteral(R"({"filename":"a.php"})"))}));
    const QString oldId = Rounds.Round()->Id;
    Rounds.ProcessToolsRequest(Array({Call(QStringLiteral("r2"), QStringLiteral("read_file"),
                                           QStringLiteral(R"({"filename":"b.php"})"))}));
    EXPECT_EQ(Commands(), (QStringList{QStringLiteral("round_show"), QStringLiteral("round_close"),
                                       QStringLiteral("round_show")}));
    EXPECT_EQ(Page[1].Data.value(QStringLiteral("id")).toString(), oldId);
    EXPECT_EQ(Page[1].Data.value(QStringLiteral("reason")).toString(), QStringLiteral("aborted"));
    EXPECT_NE(Rounds.Round()->Id, oldId);
}

// An array of non-objects opens a round with no slots, and its id has no call-id suffix; such a
// round submits only a stored reply, and with none it queues nothing.
TEST_F(ToolRound, ZeroSlotsSubmitOnlyAStoredReply)
{
    Rounds.ProcessToolsRequest(QStringLiteral("[1, \"x\", null]"));
    ASSERT_TRUE(Rounds.HasOpenRound());
    EXPECT_TRUE(Rounds.Round()->Slots.empty());
    EXPECT_EQ(Rounds.Round()->Id, QStringLiteral("r%1").arg(Rounds.Round()->Generation));
    EXPECT_TRUE(Rounds.SubmitPending());
    Rounds.ReplyInsteadOfRound(QStringLiteral("hi"), QStringLiteral("hi"), aiaChat, {}, true, true);
    Rounds.SubmitResolvedRound();
    ASSERT_EQ(AIRequestQueue.size(), 1u);
    EXPECT_EQ(AIRequestQueue[0].Prompt, QStringLiteral("hi"));

    AIRequestQueue.clear();
    Rounds.ProcessToolsRequest(QStringLiteral("[]"));
    Rounds.SubmitResolvedRound();
    EXPECT_TRUE(AIRequestQueue.empty());
}

// Input that is not an array opens no round; it goes back as one request made of
// strRequestErrorCheckJSON, CR LF and the original text, continuing the last history.
TEST_F(ToolRound, MalformedToolUseGoesBackAsAnError)
{
    Rounds.ProcessToolsRequest(QStringLiteral("{\"not\":\"an array\"}"));
    EXPECT_FALSE(Rounds.HasOpenRound());
    ASSERT_EQ(AIRequestQueue.size(), 1u);
    EXPECT_EQ(AIRequestQueue[0].ShowPrompt, QStringLiteral("Request error."));
    EXPECT_TRUE(AIRequestQueue[0].Prompt.startsWith(strRequestErrorCheckJSON + QStringLiteral("\r\n")));
    EXPECT_TRUE(AIRequestQueue[0].Prompt.endsWith(QStringLiteral("{\"not\":\"an array\"}")));
    EXPECT_EQ(AIRequestQueue[0].HistoryMode, ahmContinueLast);
}

// A queued chat follow-up becomes the new round's reply without denying its slot, a queued summary
// is dropped with an error, and a queued tool result stays.
TEST_F(ToolRound, QueuedUserRequestsMeetTheNewRound)
{
    TAIRequestQueueItem follow, summary, fresh, result;
    FillAIRequestQueueItem(QStringLiteral("more"), QStringLiteral("more"), aiaChat, follow, true, true, {}, ahmContinueLast);
    FillAIRequestQueueItem(QStringLiteral("sum"), QString(), aiaSummarize, summary, false, false, {}, ahmCustom);
    FillAIRequestQueueItem(QStringLiteral("r"), QString(), aiaToolResults, result, true, false, {}, ahmContinueLast);
    AIRequestQueue = {follow, summary, result};
    Rounds.ProcessToolsRequest(Array({Call(QStringLiteral("r1"), QStringLiteral("read_file"),
                                           QStringLiteral(R"({"filename":"a.php"})"))}));
    ASSERT_TRUE(Rounds.HasOpenRound());
    EXPECT_TRUE(Rounds.Round()->HasReply);
    EXPECT_EQ(Rounds.Round()->ReplyPrompt, QStringLiteral("more"));
    EXPECT_EQ(Slot(0).State, tsPending); // a queued reply does not deny
    EXPECT_EQ(Errors, QStringList{strCannotCompressDuringRound});
    ASSERT_EQ(AIRequestQueue.size(), 1u); // the tool result stays
    EXPECT_EQ(AIRequestQueue[0].Action, aiaToolResults);

    // A queued request that starts a new conversation stops the round from opening at all: no
    // round_show is sent and the request stays queued.
    FillAIRequestQueueItem(QStringLiteral("new"), QStringLiteral("new"), aiaAsk, fresh, true, true, {}, ahmNewConversation);
    AIRequestQueue = {fresh};
    Page.clear();
    Rounds.ProcessToolsRequest(Array({Call(QStringLiteral("r2"), QStringLiteral("read_file"),
                                           QStringLiteral(R"({"filename":"a.php"})"))}));
    EXPECT_FALSE(Rounds.HasOpenRound());
    EXPECT_FALSE(Commands().contains(QStringLiteral("round_show")));
    ASSERT_EQ(AIRequestQueue.size(), 1u);
    EXPECT_EQ(AIRequestQueue[0].Prompt, QStringLiteral("new"));
}

// A call without a "type" is invalid: its type reads as empty text and the slot ends in an error
// at once, so nothing is left to decide.
TEST_F(ToolRound, InvalidCallsEndAtOnce)
{
    Rounds.ProcessToolsRequest(QStringLiteral(R"([{"id":"t","function":{"name":"read_file"}}])"));
    EXPECT_EQ(Slot(0).Consent, tcInvalid);
    EXPECT_EQ(Slot(0).Title, QStringLiteral("Unsupported tool request type \"\""));
    EXPECT_EQ(Slot(0).State, tsError);
    EXPECT_EQ(Slot(0).DisplayStatus, strRoundErrorInvalidParams);
    EXPECT_EQ(Result(0).value(QStringLiteral("content")).toString(),
              QStringLiteral("Error: Invalid tool call parameters for \"\": Unsupported tool request type \"\". "
                             "Fix the parameter values/types and retry."));
    EXPECT_TRUE(Rounds.SubmitPending());
}

// Tools the request did not offer never run, whatever their stored
// permission; tools not built into this version say so.
TEST_F(ToolRound, ConsentByPermissionSwitchAndOfferedSet)
{
    // The runner hook records which tools ran and finishes each one synchronously with "ok".
    QStringList ran;
    AIToolRoundHooks.RunTool = [&](const TAIToolCall &C) {
        ran << C.FunctionName;
        C.Finish({}, QString(), false, QStringLiteral("ok"));
        return true;
    };
    // Permissions 0 and 1 both ask and 2 runs at once; a tool not offered gets no consent, never
    // runs and returns "not enabled" whatever its stored permission.
    struct Row
    {
        const char *Name;
        int Permission;
        bool Offered;
        TToolConsent Consent;
        bool Runs;
        const char *Content; // after Allow when it asks
    } rows[] = {
        {"permission 1 asks", 1, true, tcAsk, true, "ok"},
        {"permission 2 runs at once", 2, true, tcAuto, true, "ok"},
        {"permission 0 asks", 0, true, tcAsk, true, "ok"},
        {"not offered, stored 2", 2, false, tcNone, false, "Error: tool read_file is not enabled."},
        {"not offered, stored 1", 1, false, tcNone, false, "Error: tool read_file is not enabled."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Name);
        ran.clear();
        AIToolsReadPermission = row.Permission;
        AIOfferedTools = row.Offered ? AIToolNames() : QStringList{QStringLiteral("status_update")};
        Rounds.ProcessToolsRequest(Array({Call(QStringLiteral("r1"), QStringLiteral("read_file"),
                                               QStringLiteral(R"({"filename":"a.php"})"))}));
        EXPECT_EQ(Slot(0).Consent, row.Consent);
        // Only pending slots get an Allow; slots with no consent have already ended.
        if (Slot(0).State == tsPending)
            Rounds.HandleRoundAction(QStringLiteral("allow"), QString(), QStringLiteral("r1"));
        EXPECT_EQ(ran.size(), row.Runs ? 1 : 0);
        EXPECT_EQ(Result(0).value(QStringLiteral("content")).toString(), QString::fromUtf8(row.Content));
    }
    // With nothing offered at all, even consent-free tools do not run.
    AIOfferedTools.clear();
    Rounds.ProcessToolsRequest(Array({Call(QStringLiteral("s"), QStringLiteral("status_update"))}));
    EXPECT_EQ(Result(0).value(QStringLiteral("content")).toString(), QStringLiteral("Error: tool status_update is not enabled."));
    // A tool of the set without a runner in this version.
    AIOfferedTools = AIToolNames();
    // Without a runner hook a tool of the set ends in an error after Allow instead of running.
    AIToolRoundHooks.RunTool = nullptr;
    Rounds.ProcessToolsRequest(Array({Call(QStringLiteral("g"), QStringLiteral("glob"), QStringLiteral(R"({"pattern":"*"})"))}));
    Rounds.HandleRoundAction(QStringLiteral("allow"), QString(), QStringLiteral("g"));
    EXPECT_EQ(Slot(0).State, tsError);
    EXPECT_TRUE(Result(0).value(QStringLiteral("content")).toString().startsWith(QStringLiteral("Error: tool glob cannot run")));
}

// The write's runner never finishes on its own, so an action stays in progress; list_files and
// glob allowed meanwhile wait and then run in the order they were allowed, glob first, not in call
// order.
TEST_F(ToolRound, DeferredActionsRunInOrderAfterTheWrite)
{
    std::vector<TAIToolCall> calls;
    AIToolRoundHooks.RunTool = [&](const TAIToolCall &C) {
        calls.push_back(C);
        if (C.FunctionName != u"write_entire_file")
            C.Finish({}, QString(), false, C.FunctionName);
        return true;
    };
    AIToolsBrowsePermission = 1;
    Rounds.ProcessToolsRequest(
        Array({Call(QStringLiteral("w"), QStringLiteral("write_entire_file"),
                    QStringLiteral(R"({"filename":"a.txt","content":"x"})")),
               Call(QStringLiteral("l"), QStringLiteral("list_files")),
               Call(QStringLiteral("g"), QStringLiteral("glob"), QStringLiteral(R"({"pattern":"*.php"})"))}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(AIActionInProgress);
    // The appended line break follows the content's own (LF when it has none).
    EXPECT_EQ(calls[0].Arguments.value(QStringLiteral("content")).toString(), QStringLiteral("x\n"));
    Rounds.HandleRoundAction(QStringLiteral("allow"), QString(), QStringLiteral("g"));
    Rounds.HandleRoundAction(QStringLiteral("allow"), QString(), QStringLiteral("l"));
    ASSERT_EQ(Rounds.DeferredToolActions().size(), 2u);
    EXPECT_EQ(calls.size(), 1u);
    // Finishing the write clears the in-progress flag and only then runs the two waiting actions.
    calls[0].Finish({}, QStringLiteral("Saved"), false, QStringLiteral("written"));
    EXPECT_FALSE(AIActionInProgress);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].FunctionName, QStringLiteral("glob"));
    EXPECT_EQ(calls[2].FunctionName, QStringLiteral("list_files"));
    EXPECT_TRUE(Rounds.SubmitPending());
}

// The FileInProgress hook reports "busy.txt" as busy, so the automatic apply_diff is skipped with
// an error status and no action starts.
TEST_F(ToolRound, WriteCallsForAFileInProgressAreSkipped)
{
    AIToolRoundHooks.FileInProgress = [](const QString &F) { return F == u"busy.txt"; };
    AIToolRoundHooks.RunTool = [](const TAIToolCall &C) {
        C.Finish({}, QString(), false, QStringLiteral("written"));
        return true;
    };
    Rounds.ProcessToolsRequest(Array({Call(QStringLiteral("w"), QStringLiteral("apply_diff"),
                                           QStringLiteral(R"({"filename":"busy.txt"})"))}));
    EXPECT_EQ(Slot(0).State, tsError);
    EXPECT_EQ(Slot(0).DisplayStatus, QStringLiteral("Skipped"));
    EXPECT_FALSE(AIActionInProgress);
}

// The ids are compared as literal values: "gen_" plus eight uppercase, zero-padded hex digits, so
// any change to how the id is computed breaks these rows.
TEST(ToolCallId, Values)
{
    EXPECT_EQ(MakeToolCallId(QString()), QStringLiteral("gen_00000000"));
    EXPECT_EQ(MakeToolCallId(QStringLiteral("a")), QStringLiteral("gen_00000061"));
    EXPECT_EQ(MakeToolCallId(QStringLiteral("ab")), QStringLiteral("gen_00000C42"));
    EXPECT_EQ(MakeToolCallId(QStringLiteral(R"({"type":"function"})")), QStringLiteral("gen_FB155E9C"));
    // Rotation wraps the high bits; code units above Latin-1 count whole.
    EXPECT_EQ(MakeToolCallId(QStringLiteral("h\u00e9llo w\u00f6rld, a longer text")), QStringLiteral("gen_1BD2E126"));
}

TEST(ToolArgs, GetJsonArrayParam)
{
    struct Row
    {
        const char *Name;
        const char *Args;
        const char *Param;
        bool Ok;
        int Size;
    } rows[] = {
        {"missing", "{}", "files", false, 0},
        {"array", R"({"files":["a","b"]})", "files", true, 2},
        {"text of an array", R"({"files":" [\"a\"] "})", "files", true, 1},
        {"text with invoke tail", R"({"files":"[\"a\",\"b\",\"c\"] </invoke>"})", "files", true, 3},
        {"text not an array", R"({"files":"a, b"})", "files", false, 0},
        {"broken text", R"({"files":"[\"a\""})", "files", false, 0},
        {"broken but bracketed", R"({"files":"[a]"})", "files", false, 0},
        {"number", R"({"files":3})", "files", false, 0},
        {"diff blocks with keys", R"({"diff_blocks":"[{\"search_content\":\"a\",\"replace_content\":\"b\"}]"})",
         "diff_blocks", true, 1},
        {"diff blocks without keys", R"({"diff_blocks":"[{\"a\":1}]"})", "diff_blocks", false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Name);
        QJsonObject args = Obj(QString::fromUtf8(row.Args));
        QJsonArray arr;
        const QString p = QString::fromUtf8(row.Param);
        EXPECT_EQ(GetJsonArrayParam(args, p, arr), row.Ok);
        EXPECT_EQ(arr.size(), row.Size);
        if (row.Ok)
            EXPECT_TRUE(args.value(p).isArray()); // the text was replaced by the array
    }
    // Empty text, ".", "./", ".\\" and a spaced "." all mean the project root; "..", "/" and a
    // folder name do not.
    for (const char *p : {"", ".", "./", ".\\", "  .  "})
        EXPECT_TRUE(IsRootPathArg(QString::fromUtf8(p))) << p;
    for (const char *p : {"src", "..", "/"})
        EXPECT_FALSE(IsRootPathArg(QString::fromUtf8(p))) << p;
}

// The card of every tool and argument form.
TEST(ToolCards, TitlesMessagesAndConsent)
{
    // A plain TEST has no fixture, so the globals are set here; the ProjectRoot hook makes paths
    // under "/p/site/" show relative to it.
    AIToolsReadPermission = AIToolsWritePermission = AIToolsSearchPermission = AIToolsBrowsePermission = 1;
    AIOfferedTools = AIToolNames();
    AIToolRoundHooks = TAIToolRoundHooks();
    AIToolRoundHooks.ProjectRoot = [] { return QStringLiteral("/p/site/"); };
    struct Row
    {
        const char *Name;
        const char *Args;
        const char *Title;
        const char *Message;
        TToolConsent Consent;
        bool CanStop;
    } rows[] = {
        {"ide_info", "{}", "Get IDE info", "Get IDE info", tcNone, false},
        {"status_update", "not json", "Reporting progress...", "Reporting progress...", tcNone, false},
        {"search_php_symbols", R"({"symbol":"Foo"})", "Search PHP symbol \"Foo\"",
         "AI wants to search for PHP symbol \"Foo\"", tcAsk, false},
        {"search_php_symbols", "[]", "Search PHP symbol \"(invalid)\"",
         "AI wants to search for PHP symbols but provided invalid parameters", tcInvalid, false},
        {"search_content", R"({"text":"foo","files":["/p/site/a/b.php"]})",
         "Search for text \"foo\" in file <file_link>a/b.php</file_link>",
         "AI wants to search for text \"foo\" in file <file_link>a/b.php</file_link>", tcAsk, true},
        {"search_content", R"({"text":"f.o","is_regex":true,"files":"[\"x\",\"y\"]"})",
         "Search for regex pattern \"f.o\" in 2 specific files",
         "AI wants to search for regex pattern \"f.o\" in 2 specific files", tcAsk, true},
        {"search_content", R"({"text":"foo","directories":["./"],"filename_patterns":["*.php","*.js"]})",
         "Search for text \"foo\" in files (*.php, *.js)", "AI wants to search for text \"foo\" in files (*.php, *.js)",
         tcAsk, true},
        {"search_content", R"({"text":"foo","directories":["src"],"filename_patterns":["*.php"]})",
         "Search for text \"foo\" in files in directory \"src\" (*.php)",
         "AI wants to search for text \"foo\" in files in directory \"src\" (*.php)", tcAsk, true},
        {"search_content", R"({"text":"foo","directories":["a","b"]})", "Search for text \"foo\" in files in 2 directories",
         "AI wants to search for text \"foo\" in files in 2 directories", tcAsk, true},
        {"search_content", R"({"text":5})", "AI wants to search for content but provided invalid parameters",
         "AI wants to search for content but provided invalid parameters", tcInvalid, true},
        {"read_file", R"({"filename":"/p/site/index.php"})", "Read file <file_link>index.php</file_link>",
         "AI wants to read entire file <file_link>index.php</file_link>", tcAsk, false},
        {"read_file", R"({"filename":"/elsewhere/x.php","line_from":100,"line_to":20})",
         "Read file <file_link line=\"100\">/elsewhere/x.php</file_link> (lines 100-150)",
         "AI wants to read file <file_link line=\"100\">/elsewhere/x.php</file_link> (lines 100 to 150, 51 lines total)"
         " (outside the project: /elsewhere/x.php)",
         tcAsk, false},
        {"read_file", R"({"filename":"a.php","line_from":null})",
         "Read file <file_link line=\"1\">a.php</file_link> (lines 1-end)",
         "AI wants to read file <file_link line=\"1\">a.php</file_link> (from line 1 to end)", tcAsk, false},
        {"read_file", R"({"filename":"a.php","line_to":9})", "Read file <file_link>a.php</file_link> (lines 1-9)",
         "AI wants to read file <file_link>a.php</file_link> (from beginning to line 9)", tcAsk, false},
        {"read_file", R"({"filename":""})", "AI wants to read a file but provided invalid parameters",
         "AI wants to read a file but provided invalid parameters", tcInvalid, false},
        {"glob", R"({"pattern":"**/*.php","cwd":"."})", "Glob \"**/*.php\"",
         "AI wants to find files matching glob pattern \"**/*.php\" in project root", tcAsk, true},
        {"glob", R"({"pattern":"*.js","cwd":"lib"})", "Glob \"*.js\" in directory \"lib\"",
         "AI wants to find files matching glob pattern \"*.js\" in directory \"lib\"", tcAsk, true},
        {"glob", "{}", "AI wants to find files using glob pattern but provided invalid parameters",
         "AI wants to find files using glob pattern but provided invalid parameters", tcInvalid, true},
        {"list_files", "oops", "List all files (*.*)", "AI wants to list all files matching pattern \"*.*\" in project root",
         tcAsk, false},
        {"list_files", R"({"recursive":false,"pattern":"*.css","filename_regex":"^a"})",
         "List files (*.css) with regex filter \"^a\"",
         "AI wants to list files matching pattern \"*.css\" with regex filter \"^a\" in project root", tcAsk, false},
        {"list_files", R"({"path":"src"})", "List all files (*.*) in directory \"src\"",
         "AI wants to list all files matching pattern \"*.*\" in directory \"src\"", tcAsk, false},
        {"list_files", R"({"path":"src","filename_regex":"x"})",
         "List all files (*.*) with regex filter \"x\" in directory \"src\"",
         "AI wants to list all files matching pattern \"*.*\" with regex filter \"x\" in directory \"src\"", tcAsk, false},
        {"write_entire_file", R"({"filename":"/p/site/new.php","content":""})",
         "Receive File Content: <file_link>new.php</file_link>", "Receive File Content: <file_link>new.php</file_link>",
         tcAuto, false},
        {"apply_diff", R"({"filename":"/p/site"})", "Receive File Changes: <file_link>site</file_link>",
         "Receive File Changes: <file_link>site</file_link>", tcAuto, false},
        {"apply_diff", R"({"content":"x"})",
         "AI wants to write a file but provided invalid parameters: {\"content\":\"x\"}",
         "AI wants to write a file but provided invalid parameters: {\"content\":\"x\"}", tcInvalid, false},
        {"user_choice", R"({"question":"Pick","options":["a","b"]})", "Pick", "Pick", tcChoice, false},
        {"user_choice", R"({"question":"Sure?"})", "Sure?", "Sure?", tcAsk, false},
        {"user_choice", "nope", "AI wants to execute function: user_choice", "AI wants to execute function: user_choice",
         tcAsk, false},
        {"launch_rockets", "{}", "AI wants to execute function: launch_rockets",
         "AI wants to execute function: launch_rockets", tcAsk, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.Name) + " " + row.Args);
        // Each row goes through Call, so its arguments reach DescribeToolCall as a JSON string,
        // broken text included.
        const QJsonObject call = Obj(Call(QStringLiteral("id1"), QString::fromUtf8(row.Name), QString::fromUtf8(row.Args)));
        TToolRoundSlot slot;
        DescribeToolCall(call, slot);
        EXPECT_EQ(slot.Title, QString::fromUtf8(row.Title));
        EXPECT_EQ(slot.Message, QString::fromUtf8(row.Message));
        EXPECT_EQ(slot.Consent, row.Consent);
        EXPECT_EQ(slot.CanStop, row.CanStop);
        EXPECT_EQ(slot.FunctionName, QString::fromUtf8(row.Name));
    }
    // Calls whose type is not "function", that lack a function object or name, or that are flagged
    // as invalid requests are all invalid, and their title equals their message.
    struct Broken
    {
        const char *Json;
        const char *Message;
    } broken[] = {
        {R"({"type":"tool"})", "Unsupported tool request type \"tool\""},
        {R"({"type":"function"})", "Tool request without a function object"},
        {R"({"type":"function","function":{"name":""}})", "Tool request without a function name"},
        {R"({"type":"function","invalid_request":true,"function":{"name":"read_file","arguments":"{\"filename\":\"a\"}"}})",
         "AI wants to read a file but provided invalid parameters"},
    };
    for (const Broken &b : broken) {
        SCOPED_TRACE(b.Json);
        TToolRoundSlot slot;
        DescribeToolCall(Obj(QString::fromUtf8(b.Json)), slot);
        EXPECT_EQ(slot.Consent, tcInvalid);
        EXPECT_EQ(slot.Message, QString::fromUtf8(b.Message));
        EXPECT_EQ(slot.Title, slot.Message);
    }
    // Resets the hooks so the ProjectRoot set above does not reach later tests.
    AIToolRoundHooks = TAIToolRoundHooks();
}

// The full form carries consent and, for write_entire_file only, the raw arguments; the short form
// carries just id, state and status; status is left out when empty and options only appear when
// set.
TEST(ToolCards, SlotJsonForThePage)
{
    TAIToolRounds rounds;
    TToolRoundSlot s;
    s.ToolCallId = QStringLiteral("w1");
    s.FunctionName = QStringLiteral("write_entire_file");
    s.Arguments = QStringLiteral("{\"filename\":\"a\"}");
    s.Consent = tcAuto;
    s.State = tsDone;
    s.DisplayStatus = QStringLiteral("Saved");
    const QJsonObject full = rounds.SlotToJson(s, true);
    EXPECT_EQ(full.value(QStringLiteral("args")).toString(), s.Arguments);
    EXPECT_EQ(full.value(QStringLiteral("consent")).toString(), QStringLiteral("auto"));
    EXPECT_FALSE(full.contains(QStringLiteral("options")));
    const QJsonObject small = rounds.SlotToJson(s, false);
    EXPECT_EQ(small.keys(), (QStringList{QStringLiteral("id"), QStringLiteral("state"), QStringLiteral("status")}));
    s.FunctionName = QStringLiteral("read_file");
    s.Options = QStringList{QStringLiteral("x")};
    s.DisplayStatus.clear();
    const QJsonObject read = rounds.SlotToJson(s, true);
    EXPECT_FALSE(read.contains(QStringLiteral("args")));
    EXPECT_FALSE(read.contains(QStringLiteral("status")));
    EXPECT_EQ(read.value(QStringLiteral("options")).toArray().size(), 1);
}

} // namespace

namespace {

// Uses the global rounds object; ReplayedEventData decides which stored page events are sent again
// on replay and may rewrite their data.
TEST(ToolRoundReplay, EventsAsAReplaySendsThem)
{
    AIToolRoundHooks = TAIToolRoundHooks();
    AIOfferedTools = AIToolNames();
    AIToolRounds().ProcessToolsRequest(
        QStringLiteral(R"([{"id":"q","type":"function","function":{"name":"read_file","arguments":"{\"filename\":\"a\"}"}}])"));
    // While this round is open its own round_show and round_close are held back, while an older
    // round's show goes through.
    const QString open = AIToolRounds().Round()->Id;
    struct Row
    {
        const char *Command;
        QString Data;
        bool Sent;
        QString Out;
    } rows[] = {
        {"add_question", QStringLiteral("hi"), true, QStringLiteral("hi")},
        {"add_response", QStringLiteral("<p>a</p>"), true, QStringLiteral("<p>a</p>")},
        {"add_error", QStringLiteral("boom"), false, QString()},
        {"add_error_with_compression", QStringLiteral("long"), false, QString()},
        {"show_abort_button", QStringLiteral("20|"), false, QString()},
        {"show_long_warning", QStringLiteral("12|1"), false, QString()},
        {"set_restoring", QStringLiteral("1"), false, QString()},
        {"home_init", QStringLiteral("{}"), false, QString()},
        {"add_partial_response", QStringLiteral("<p>a</p>"), false, QString()},
        {"round_update", QStringLiteral("{}"), false, QString()},
        {"round_show", QStringLiteral("{\"id\":\"%1\"}").arg(open), false, QString()},
        {"round_close", QStringLiteral("{\"id\":\"%1\"}").arg(open), false, QString()},
        {"round_show", QStringLiteral("{\"id\":\"r1-old\"}"), true, QStringLiteral("{\"id\":\"r1-old\"}")},
        {"tools_request_command", QStringLiteral("{\"a\":1}"), true, QStringLiteral("{\"a\":1,\"dontSendResponse\":true}")},
        // A stored false could send tool requests again: replayed as true.
        {"tools_request_command", QStringLiteral("{\"dontSendResponse\":false}"), true,
         QStringLiteral("{\"dontSendResponse\":true}")},
        {"tools_request_command", QStringLiteral("[1,2]"), true, QStringLiteral("[1,2]")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.Command) + " " + row.Data.toStdString());
        QString out;
        EXPECT_EQ(ReplayedEventData(QString::fromUtf8(row.Command), row.Data, out), row.Sent);
        if (row.Sent)
            EXPECT_EQ(out, row.Out);
    }
    // Once the round is cancelled, its stored round_show is replayed like any other.
    AIToolRounds().CancelRoundSilently(QStringLiteral("test end"));
    QString out;
    EXPECT_TRUE(ReplayedEventData(QStringLiteral("round_show"), QStringLiteral("{\"id\":\"%1\"}").arg(open), out));
}

} // namespace
