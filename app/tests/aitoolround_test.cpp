// Tool calls in the running program, against the stand-in service: an
// answer asking for three tools shows three cards in the chat; the user's
// choice and Allow send one batch of three results in call order, and the
// final answer is shown. A forged card link in an answer decides nothing; a
// tool the request did not offer never runs; "AI Tools..." stores the
// permissions.
#include "../../ai/tests/standinserver.h"
#include "chatpagehelpers.h"
#include "aitoolround.h"
#include "constants.h"
#include "frmaiprompt.h"
#include "frmaisettings.h"
#include "programharness.h"
#include "qf_ai.h"
#include "qf_ai_history.h"
#include "qf_ai_request.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QToolButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QTimer>

namespace {

// Builds one queue-status reply. The history holds the system, user and assistant turns. When
// ToolUse is given, the calls appear twice: as a parsed array on the assistant turn, and as the
// raw string under json.tool_use. The whole reply is wrapped with status 200.
QJsonObject Answer(const QString &Text, const QString &ToolUse = QString())
{
    QJsonArray history;
    history.append(QJsonObject{{"role", "system"}, {"content", "You help."}});
    history.append(QJsonObject{{"role", "user"}, {"content", "Pick a colour"}});
    QJsonObject assistant{{"role", "assistant"}, {"content", Text}};
    // fromJson(...).array() yields an empty array if ToolUse is not a JSON array; every ToolUse
    // passed in this file is a bracketed list of ToolCall strings.
    if (!ToolUse.isEmpty())
        assistant.insert("tool_use", QJsonDocument::fromJson(ToolUse.toUtf8()).array());
    history.append(assistant);
    // Text goes into the response HTML without escaping, so the button markup in the first test
    // reaches the chat as real markup.
    QJsonObject json{{"status", "completed"}, {"response", "<p>" + Text + "</p>"}, {"history", history},
                     {"remaining_credits", 50}};
    if (!ToolUse.isEmpty())
        json.insert("tool_use", ToolUse);
    return QJsonObject{{"status", 200}, {"json", json}};
}

// Serialises one function call with arguments kept as a string. QJsonObject orders its keys, so
// ToolCall("x1", "paint_wall", "{}") gives
// {"function":{"arguments":"{}","name":"paint_wall"},"id":"x1","type":"function"}.
QString ToolCall(const QString &Id, const QString &Name, const QString &Args)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"id", Id},
                                  {"type", "function"},
                                  {"function", QJsonObject{{"name", Name}, {"arguments", Args}}}})
            .toJson(QJsonDocument::Compact));
}

// Aims the AI globals at S's URL with the builtin protocol and sets the schedule scale to 0.001;
// each test calls it after the harness has started.
void Point(const TStandIn &S)
{
    AIServiceProtocol = QStringLiteral("builtin");
    AIServiceUrl = S.Url();
    AISchedule.Scale = 0.001;
}

// The chat page's whole text, polled by the waits below until an expected string appears.
QString Chat() { return ChatPageText(); }

// The tool results of a prompt request, in order.
QList<QJsonObject> ToolResults(const QJsonObject &Request)
{
    // Only batch items whose action is "tool" count, in batch order. Each item's prompt is itself
    // JSON text. One that fails to parse becomes an empty object but keeps its place, so indices
    // still follow call order.
    QList<QJsonObject> out;
    for (const QJsonValue &v : Request["batch_items"].toArray()) {
        const QJsonObject item = v.toObject();
        if (item["action"].toString() != u"tool")
            continue;
        out << QJsonDocument::fromJson(item["prompt"].toString().toUtf8()).object();
    }
    return out;
}

} // namespace

TEST(AIToolRound, ThreeCardsAChoiceAndAnAllowGoBackAsOneBatch)
{
    // Three calls in this order: a status update, a three-option choice, and paint_wall, which
    // needs the user's Allow.
    const QString tools = u'[' +
                          QStringList{ToolCall("s1", "status_update", R"({"message":"Looking at colours"})"),
                                      ToolCall("c1", "user_choice", R"({"question":"Which colour?","options":["red","green","blue"]})"),
                                      ToolCall("x1", "paint_wall", "{}")}
                              .join(u',') +
                          u']';
    // The first poll answers with the tool calls; the second is the final answer, expected only
    // after the tool results go back.
    QJsonArray polls;
    // The answer carries a button dressed as the cards' Allow.
    polls.append(Answer("Let me ask. <button class=\"primary\">Allow</button>", tools));
    polls.append(Answer("All done: green it is."));
    // The test relies on the polls being served in this order.
    TStandIn s(QJsonObject{{"queue-status", polls}});
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    Point(s);
    ASSERT_TRUE(ShowChatPage(h));
    // Starts a new chat conversation; the answer arrives asynchronously, so everything after this
    // waits on the harness.
    SubmitAIRequest(QStringLiteral("Pick a colour"), QStringLiteral("Pick a colour"), aiaChat, TPromptMetaAnalysisResult(),
                    true, true, false, {}, {}, ahmNewConversation);
    // The round opens once the first answer's calls are read.
    ASSERT_TRUE(h.WaitFor([] { return AIToolRounds().HasOpenRound(); }, 20000));
    const TToolRound *round = AIToolRounds().Round();
    ASSERT_EQ(round->Slots.size(), 3u);
    // The status update is settled at once; the choice and the permission card wait on the user.
    EXPECT_EQ(round->Slots[0].State, tsDone);
    EXPECT_EQ(round->Slots[1].State, tsPending);
    EXPECT_EQ(round->Slots[2].State, tsPending);
    ASSERT_TRUE(h.WaitFor([] { return Chat().contains(QStringLiteral("Which colour?")); }, 20000));
    const QString chat = Chat();
    EXPECT_TRUE(chat.contains(QStringLiteral("Looking at colours")));
    // The permission card names the function. After Allow, its result still comes back with
    // is_error set, as checked below.
    EXPECT_TRUE(chat.contains(QStringLiteral("AI wants to execute function: paint_wall")));
    // One card per call, including the already settled status update.
    EXPECT_EQ(AIChatPanel()->Evaluate(QStringLiteral("document.querySelectorAll('.card').length")).toInt(), 3);

    // The button written into the answer is not there to click.
    EXPECT_FALSE(ClickInChat(QStringLiteral(".response button")));
    // Gives a stray click time to act; slot 2 still pending shows it decided nothing.
    h.Wait(200);
    EXPECT_EQ(AIToolRounds().Round()->Slots[2].State, tsPending);

    // Option 2 and Allow, clicked on the cards.
    ASSERT_TRUE(ClickInChat(QStringLiteral(".card[data-slot=c1] button"), QStringLiteral("green")));
    // Waiting for the confirmation before clicking Allow means the choice is recorded before the
    // last card is answered.
    ASSERT_TRUE(h.WaitFor([] { return Chat().contains(QStringLiteral("Selected: green")); }, 20000));
    ASSERT_TRUE(ClickInChat(QStringLiteral(".card[data-slot=x1] button"), QStringLiteral("Allow")));
    // Exactly two prompt requests, the original and one more, show that all three results went out
    // as a single batch.
    ASSERT_TRUE(h.WaitFor([&] { return s.RequestsTo(QStringLiteral("/ai-prompt")).size() == 2; }, 20000));
    // The server keeps each request body as a string, so it is parsed here.
    const QJsonObject second =
        QJsonDocument::fromJson(s.RequestsTo(QStringLiteral("/ai-prompt"))[1]["body"].toString().toUtf8()).object();
    const QList<QJsonObject> results = ToolResults(second);
    // On failure, prints the whole second request.
    ASSERT_EQ(results.size(), 3) << QJsonDocument(second).toJson().toStdString();
    EXPECT_EQ(results[0]["tool_use_id"].toString(), QStringLiteral("s1"));
    EXPECT_EQ(results[1]["tool_use_id"].toString(), QStringLiteral("c1"));
    EXPECT_EQ(results[1]["content"].toString(), QStringLiteral("User selected option: green"));
    EXPECT_EQ(results[2]["tool_use_id"].toString(), QStringLiteral("x1"));
    EXPECT_TRUE(results[2]["is_error"].toBool());
    ASSERT_TRUE(h.WaitFor([] { return Chat().contains(QStringLiteral("All done: green it is.")); }, 20000));
    // The final answer closes the round.
    EXPECT_FALSE(AIToolRounds().HasOpenRound());
    EXPECT_TRUE(Chat().contains(QStringLiteral("Selected: green")));
}

TEST(AIToolRound, AToolTheRequestDidNotOfferNeverRuns)
{
    // A read_file call arrives although the request offered no tools.
    const QString tools = u'[' + ToolCall("r1", "read_file", R"({"filename":"secret.txt"})") + u']';
    QJsonArray polls;
    polls.append(Answer("Reading.", tools));
    polls.append(Answer("Fine."));
    TStandIn s(QJsonObject{{"queue-status", polls}});
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    Point(s);
    // Reading is allowed without asking, but the tools are switched off:
    // the request offers none.
    AIToolsReadPermission = 2;
    // With tools off, the read permission above must not matter.
    AIEnableTools = false;
    int ran = 0;
    // The hook counts calls and would finish the call with content. A count of 0 below shows the
    // call never reached a runner.
    AIToolRoundHooks.RunTool = [&ran](const TAIToolCall &C) {
        ++ran;
        C.Finish({}, QString(), false, QStringLiteral("the secret"));
        return true;
    };
    SubmitAIRequest(QStringLiteral("Pick a colour"), QStringLiteral("Pick a colour"), aiaChat, TPromptMetaAnalysisResult(),
                    true, true, false, {}, {}, ahmNewConversation);
    // A second request is still sent: the refused call gets an error result instead of leaving the
    // round open.
    ASSERT_TRUE(h.WaitFor([&] { return s.RequestsTo(QStringLiteral("/ai-prompt")).size() == 2; }, 20000));
    EXPECT_EQ(ran, 0);
    const QJsonObject second =
        QJsonDocument::fromJson(s.RequestsTo(QStringLiteral("/ai-prompt"))[1]["body"].toString().toUtf8()).object();
    const QList<QJsonObject> results = ToolResults(second);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0]["content"].toString(), QStringLiteral("Error: tool read_file is not enabled."));
    // Restores the normal runner for later tests.
    AIToolRoundHooks.RunTool = nullptr;
}

TEST(AIToolRound, AIToolsStoresThePermissions)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // Starting values that the two clicks below are expected to change.
    AIToolsWritePermission = 1;
    AIEnableTools = true;
    bool seen = false;
    // Queued before h.Run, so it fires while the dialog is up. It finds the visible TfmAISettings
    // among the top-level windows, changes both boxes and confirms.
    QTimer::singleShot(200, [&seen] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfmAISettings *>(w); d && d->isVisible()) {
                seen = true;
                // Per the expectations below, this click moves the write permission from 1 to 2,
                // and the next one turns AIEnableTools off.
                d->chkWriteFilesAsk->click();
                d->chkDisableAITools->click();
                d->btnOK->click();
            }
    });
    ASSERT_TRUE(h.Run(QStringLiteral("ActAITools")));
    EXPECT_TRUE(seen);
    EXPECT_EQ(AIToolsWritePermission, 2);
    EXPECT_FALSE(AIEnableTools);
    // The menu action's check mark follows the stored setting.
    EXPECT_TRUE(h.Action(QStringLiteral("ActAIToolsDisable"))->isChecked());
    // Stored with the settings: a restart keeps them.
    ASSERT_TRUE(h.Restart());
    EXPECT_EQ(AIToolsWritePermission, 2);
    EXPECT_FALSE(AIEnableTools);
}

TEST(AIToolRound, EditingTheFirstQuestionStartsANewPairOfFiles)
{
    QJsonArray polls;
    polls.append(Answer("Red."));
    polls.append(Answer("Blue."));
    TStandIn s(QJsonObject{{"queue-status", polls}});
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    Point(s);
    ASSERT_TRUE(ShowChatPage(h));
    SubmitAIRequest(QStringLiteral("Pick a colour"), QStringLiteral("Pick a colour"), aiaChat, TPromptMetaAnalysisResult(),
                    true, true, false, {}, {}, ahmNewConversation);
    // The conversation file name is set once the first request is under way; it is kept for the
    // comparisons below.
    ASSERT_TRUE(h.WaitFor([] { return !AICurrentConversationFile.isEmpty(); }, 20000));
    const QString first = AICurrentConversationFile;
    ASSERT_TRUE(h.WaitFor([] { return Chat().contains(QStringLiteral("Red.")); }, 20000));
    // The question's edit control opens the prompt window with that question.
    ASSERT_TRUE(ClickInChat(QStringLiteral(".question .edit")));
    ASSERT_TRUE(h.WaitFor([] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfmAIPrompt *>(w); d && d->isVisible())
                return true;
        return false;
    }, 10000));
    // Takes the visible TfmAIPrompt the wait above found.
    TfmAIPrompt *edit = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TfmAIPrompt *>(w); d && d->isVisible())
            edit = d;
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->edQuery->toPlainText(), QStringLiteral("Pick a colour"));
    EXPECT_TRUE(edit->tbAsk->isChecked());
    edit->edQuery->setPlainText(QStringLiteral("Pick a dark colour"));
    // Submits directly through the handler rather than a click.
    edit->btnSubmitClick();
    // A different, non-empty name shows a new conversation was started instead of the old one
    // being rewritten.
    ASSERT_TRUE(h.WaitFor([&] { return !AICurrentConversationFile.isEmpty() && AICurrentConversationFile != first; },
                          20000));
    ASSERT_TRUE(h.WaitFor([] { return Chat().contains(QStringLiteral("Blue.")); }, 20000));
    // The chat starts again from the edited question; the old conversation
    // keeps its files.
    EXPECT_FALSE(Chat().contains(QStringLiteral("Red.")));
    EXPECT_TRUE(Chat().contains(QStringLiteral("Pick a dark colour")));
    // Conversation file names are relative to AIChatFolder().
    EXPECT_TRUE(QFileInfo::exists(AIChatFolder() + first));

    // A new chat empties the page; the conversation stays stored.
    const QString second = AICurrentConversationFile;
    // The current name is emptied at once, while the page clears asynchronously, hence the wait
    // below.
    ClearAIChat();
    EXPECT_TRUE(AICurrentConversationFile.isEmpty());
    EXPECT_TRUE(h.WaitFor([] { return !Chat().contains(QStringLiteral("Blue.")); }, 10000));
    EXPECT_TRUE(QFileInfo::exists(AIChatFolder() + second));
}
