// The AI assistant in the running program, against the stand-in service:
// Explain on a selection asks the service and stores the conversation, which
// comes back after a restart and is listed, and deleted, by "AI Chat
// History..."; Ask Anything from the prompt dialog sends a file chosen in the
// picker; a blocking code action during a chat request cancels the chat
// request and leaves one consistent conversation.
#include "../../ai/tests/standinserver.h"
#include "chatpagehelpers.h"
#include "codeindexitems.h"
#include "codeindexscanner.h"
#include "projectcommands.h"
#include "projects.h"
#include "appfolders.h"
#include "constants.h"
#include "easyeditwidget.h"
#include "frmaiaddfile.h"
#include "frmaihistory.h"
#include "frmaiprogress.h"
#include "frmaiprompt.h"
#include "programharness.h"
#include "qf_ai.h"
#include "qf_ai_history.h"
#include "qf_ai_request.h"
#include "uitexts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>
#include <QStandardItemModel>

namespace {

QJsonObject Completed(const QString &Question, const QString &Answer)
{
    QJsonArray history;
    history.append(QJsonObject{{"role", "system"}, {"content", "You help."}});
    history.append(QJsonObject{{"role", "user"}, {"content", Question}});
    history.append(QJsonObject{{"role", "assistant"}, {"content", Answer}});
    return QJsonObject{{"status", 200},
                       {"json", QJsonObject{{"status", "completed"},
                                            {"response", "<p>" + Answer + "</p>"},
                                            {"history", history},
                                            {"remaining_credits", 77}}}};
}

// The member names of a JSON object text in the order written.
QStringList MemberOrder(const QString &Json)
{
    // The parsed object is walked in the order its members were written. A QJsonObject would not
    // serve, because it keeps its keys sorted. A text that is not an object gives an empty list.
    const TAIJson o = ParseAIJson(Json);
    QStringList keys;
    if (o.is_object())
        for (auto it = o.begin(); it != o.end(); ++it)
            keys << QString::fromStdString(it.key());
    return keys;
}

void Point(TProgramHarness &H, const TStandIn &S)
{
    AIServiceProtocol = QStringLiteral("builtin");
    AIServiceUrl = S.Url();
    AISchedule.Scale = 0.001;
    Q_UNUSED(H);
}

void SelectAll(TProgramHarness &H)
{
    // Ctrl+A in the focused editor selects the whole document, which the code actions then take as
    // their selection.
    H.Keys(QKeySequence(Qt::CTRL | Qt::Key_A));
}

} // namespace

TEST(AIAssistant, ExplainAsksTheServiceAndTheConversationIsStoredReopenedAndDeleted)
{
    TStandIn s(QJsonObject{{"queue-status", Completed("Explain the selected code.", "It adds two numbers.")}});
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    Point(h, s);
    const QString code = QStringLiteral("function add(a, b) {\n  return a + b;\n}\n");
    const QString file = h.WriteFile(QStringLiteral("site/add.js"), code.toUtf8());
    ASSERT_NE(h.Open(file), nullptr);
    SelectAll(h);
    ASSERT_TRUE(h.Run(QStringLiteral("ActAIExplain")));
    // A conversation file name appears only once the answer has been stored, so it marks the end
    // of the request.
    ASSERT_TRUE(h.WaitFor([] { return !AICurrentConversationFile.isEmpty(); }, 20000));

    // The request: golden member order, the action and the selection.
    const QList<QJsonObject> prompts = s.RequestsTo(QStringLiteral("/ai-prompt"));
    ASSERT_EQ(prompts.size(), 1);
    const QString body = prompts[0].value(QStringLiteral("body")).toString();
    // The order is checked on the raw body text, because parsing it with QJsonDocument below would
    // sort the members.
    EXPECT_EQ(MemberOrder(body), (QStringList{"batch_items", "selcode", "selcode_filename", "engine", "vers", "queue",
                                              "language", "messages", "tools"}));
    const QJsonObject request = QJsonDocument::fromJson(body.toUtf8()).object();
    // An Explain request sends an empty prompt with the action name; the code itself travels in
    // selcode.
    EXPECT_EQ(request["batch_items"].toArray()[0].toObject(),
              (QJsonObject{{"prompt", ""}, {"action", "explain"}}));
    // Line ends are normalized because the editor may hold the text with CR LF.
    EXPECT_EQ(request["selcode"].toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), code);
    EXPECT_EQ(request["selcode_filename"].toString(), file);
    EXPECT_EQ(request["messages"].toArray()[0].toObject()["role"].toString(), QStringLiteral("system"));

    // The answer in the chat panel, the conversation and its files.
    ASSERT_TRUE(ShowChatPage(h));
    EXPECT_TRUE(h.WaitFor([] { return ChatPageText().contains(QStringLiteral("It adds two numbers.")); }, 20000));
    ASSERT_EQ(AIConversation.size(), 3u);
    const QString folder = AIChatFolder();
    const QString name = AICurrentConversationFile;
    EXPECT_TRUE(ConversationFileTime(name).has_value()) << name.toStdString();
    // Each of the three files (the display conversation, its API twin and the folder's index) must
    // be plain ASCII and end with CR LF.
    for (const QString &f : {name, ApiFileNameFor(name), QStringLiteral("index.json")}) {
        ASSERT_TRUE(QFileInfo::exists(folder + f)) << f.toStdString();
        const QByteArray text = ReadConversationText(folder + f).toUtf8();
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; })) << f.toStdString();
        EXPECT_TRUE(text.endsWith("\r\n"));
    }

    // After a restart the same conversation is open and listed in bold,
    // started "0m ago"; Delete removes its files.
    ASSERT_TRUE(h.Restart());
    EXPECT_EQ(AICurrentConversationFile, name);
    EXPECT_EQ(AIConversation.size(), 3u);
    bool checked = false;
    // Replacing ConfirmDelete lets Delete go ahead with no message box. It is set back to null at
    // the end of the test.
    TfmAIHistory::ConfirmDelete = [](QWidget *) { return true; };
    TProgramHarness::AnswerNextDialog([&](QWidget *Dialog) {
        auto *d = qobject_cast<TfmAIHistory *>(Dialog);
        ASSERT_NE(d, nullptr);
        // Only the one conversation stored before the restart is listed.
        ASSERT_EQ(d->FFilteredConversations.size(), 1u);
        const QModelIndex row = d->List->model()->index(0, 0);
        // The three data roles hold the title, the age and the bold flag that marks the current
        // conversation.
        EXPECT_EQ(row.data(Qt::UserRole + 1).toString(), QStringLiteral("Explain the selected code."));
        EXPECT_EQ(row.data(Qt::UserRole + 2).toString(), QStringLiteral("0m ago"));
        EXPECT_TRUE(row.data(Qt::UserRole + 3).toBool());
        // Delete stays off until a row is current. EnableButtons is called after setting the row,
        // and only then is Delete expected to be on.
        EXPECT_FALSE(d->btnDelete->isEnabled());
        d->List->setCurrentIndex(row);
        d->EnableButtons();
        EXPECT_TRUE(d->btnDelete->isEnabled());
        d->btnDelete->click();
        EXPECT_EQ(d->List->model()->rowCount(), 0);
        checked = true;
        d->reject();
    });
    // Run's result is not asserted; the dialog answer sets checked, and the wait for that flag is
    // the check.
    h.Run(QStringLiteral("ActAILoadChat"));
    ASSERT_TRUE(h.WaitFor([&] { return checked; }, 10000));
    EXPECT_FALSE(QFileInfo::exists(folder + name));
    EXPECT_FALSE(QFileInfo::exists(folder + ApiFileNameFor(name)));
    // Deleting the current conversation also clears the current file name.
    EXPECT_TRUE(AICurrentConversationFile.isEmpty());
    TfmAIHistory::ConfirmDelete = nullptr;
}

TEST(AIAssistant, AskAnythingSendsTheFileChosenInThePicker)
{
    // One completed reply answers every poll; the question text in it is the one the test types.
    TStandIn s(QJsonObject{{"queue-status", Completed("What does it do?", "It greets.")}});
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    Point(h, s);
    const QString page = h.WriteFile(QStringLiteral("site/hello.js"), "console.log('hello from the picker');\n");
    ASSERT_NE(h.Open(page), nullptr);
    ASSERT_TRUE(h.Run(QStringLiteral("ActAIAsk")));
    TfmAIPrompt *d = AIPromptDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(h.WaitFor([&] { return d->isVisible(); }));
    // The dialog opens in Ask mode, and Submit stays off until there is a query.
    EXPECT_TRUE(d->tbAsk->isChecked());
    EXPECT_FALSE(d->btnSubmit->isEnabled());
    EXPECT_FALSE(d->tbFollowup->isVisible());
    EXPECT_TRUE(d->tbAsk->isVisible());
    // "Add files...": the open document is offered; the user checks it.
    TProgramHarness::AnswerNextDialog([&](QWidget *Dialog) {
        auto *picker = qobject_cast<TfmAIAddFile *>(Dialog);
        ASSERT_NE(picker, nullptr);
        // A negative id would mean the page is not in the picker's model.
        const int id = picker->Model->FirstNodeOf(page);
        ASSERT_GE(id, 0);
        // The page is offered under the open-documents category because it is open in the editor.
        EXPECT_EQ(picker->Model->Node(id).Category, fcOpen);
        picker->Model->SetChecked(id, true);
        picker->accept();
    });
    d->btnAddFiles->click();
    // After the picker is accepted, the dialog holds the chosen path and shows the count.
    EXPECT_EQ(d->FilesToSend, QStringList{page});
    EXPECT_EQ(d->lbFilesAdded->text(), QStringLiteral("1 file"));
    d->edQuery->setPlainText(QStringLiteral("What does it do?"));
    EXPECT_TRUE(d->btnSubmit->isEnabled());
    d->btnSubmit->click();
    // Submit hides the dialog at once; the request goes on without it.
    EXPECT_FALSE(d->isVisible());
    ASSERT_TRUE(h.WaitFor([] { return !AICurrentConversationFile.isEmpty(); }, 20000));
    const QList<QJsonObject> prompts = s.RequestsTo(QStringLiteral("/ai-prompt"));
    ASSERT_EQ(prompts.size(), 1);
    const QJsonObject request = QJsonDocument::fromJson(prompts[0]["body"].toString().toUtf8()).object();
    const QJsonArray messages = request["messages"].toArray();
    ASSERT_GE(messages.size(), 2);
    // The file goes as the last message, a user message marked by client_meta as file content
    // rather than a question.
    const QJsonObject files = messages.last().toObject();
    EXPECT_EQ(files["role"].toString(), QStringLiteral("user"));
    EXPECT_TRUE(files["content"].toString().startsWith(QStringLiteral("Included full content of file:")));
    EXPECT_TRUE(files["content"].toString().contains(QStringLiteral("console.log('hello from the picker');")));
    EXPECT_EQ(files["client_meta"].toObject(), (QJsonObject{{"is_file_content", true}}));
    EXPECT_EQ(request["batch_items"].toArray()[0].toObject()["action"].toString(), QStringLiteral("ask"));
    // The sent file is also recorded in AIFilesSent and at the head of RecentlySentFiles.
    EXPECT_EQ(AIFilesSent, QStringList{page});
    EXPECT_EQ(RecentlySentFiles.value(0), page);
    // The prompt is now the first recent prompt.
    TSavedPromptArr saved, recent;
    LoadPrompts(saved, recent);
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(recent[0].Prompt, QStringLiteral("What does it do?"));
}

TEST(AIAssistant, BlockingCodeActionDuringAChatRequestCancelsItAndKeepsOneConversation)
{
    // The chat request's first answer comes late; the code action's comes at
    // once.
    QJsonArray prompts;
    // The first /ai-prompt reply, the chat request's, carries a delay of 3 before it gives q-1.
    // The second, the code action's, gives q-2 at once. The first poll reply completes the
    // simplify; the second holds the chat answer that must never be shown.
    prompts.append(QJsonObject{{"delay", 3}, {"status", 200}, {"json", QJsonObject{{"queue_id", "q-1"}}}});
    prompts.append(QJsonObject{{"status", 200}, {"json", QJsonObject{{"queue_id", "q-2"}}}});
    QJsonArray polls;
    polls.append(Completed("Simplify the selected code.", "```js\nconst add = (a, b) => a + b;\n```"));
    polls.append(Completed("Late chat question", "A late chat answer."));
    TStandIn s(QJsonObject{{"ai-prompt", prompts}, {"queue-status", polls}});
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    Point(h, s);
    // With the preview off, the simplified code goes into the editor directly, which the wait on
    // the editor text below relies on.
    AIShowPreview = false;
    const QString file = h.WriteFile(QStringLiteral("site/sum.js"), "function add(a, b) {\n  return a + b;\n}\n");
    ASSERT_NE(h.Open(file), nullptr);
    // The chat request is sent from code, not from the dialog, and opens a new conversation.
    SubmitAIRequest(QStringLiteral("Late chat question"), QStringLiteral("Late chat question"), aiaChat,
                    TPromptMetaAnalysisResult(), false, false, false, {}, {}, ahmNewConversation);
    ASSERT_TRUE(h.WaitFor([&] { return s.RequestsTo(QStringLiteral("/ai-prompt")).size() == 1; }, 10000));
    // Focus goes back to the editor so that Ctrl+A selects its text and not something else's.
    h.Editor()->setFocus();
    SelectAll(h);
    ASSERT_TRUE(h.Run(QStringLiteral("ActAISimplify")));
    // The code from the fenced block replaces the selection, so the editor text now starts with
    // it.
    ASSERT_TRUE(h.WaitFor([&] { return h.Text().startsWith(QStringLiteral("const add")); }, 20000));
    // Long enough for the late answer to have come, had it not been cancelled.
    h.Wait(4000);
    ASSERT_TRUE(ShowChatPage(h));
    const QString chat = ChatPageText();
    EXPECT_TRUE(chat.contains(strRequestCancelled)) << chat.toStdString();
    EXPECT_FALSE(chat.contains(QStringLiteral("A late chat answer.")));
    // The conversation holds the code action alone: the system message, its question and its
    // answer, with nothing from the chat request.
    ASSERT_EQ(AIConversation.size(), 3u);
    EXPECT_EQ(AIConversation[1].content, QStringLiteral("Simplify the selected code."));
    // The stored pair holds the same conversation on both sides.
    const QString folder = AIChatFolder();
    ASSERT_FALSE(AICurrentConversationFile.isEmpty());
    // Both stored files are read back: the API file must hold the same question, and the display
    // file must hold no trace of the chat question.
    const TAIJson api = ParseAIJson(ReadConversationText(folder + ApiFileNameFor(AICurrentConversationFile)));
    ASSERT_TRUE(api.is_object());
    EXPECT_EQ(AIJsonString(api["messages"][1]["content"]), QStringLiteral("Simplify the selected code."));
    const QString display = ReadConversationText(folder + AICurrentConversationFile);
    EXPECT_FALSE(display.contains(QStringLiteral("Late chat question")));
    // A single API file in the folder shows that the cancelled chat request left no second
    // conversation.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.api.json.gz")}).size(), 1);
}

TEST(AIAssistant, ExplainThroughAnOpenAICompatibleService)
{
    TStandIn s;
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AIServiceProtocol = QStringLiteral("openai");
    AIServiceUrl = s.Url();
    AIServiceKey = QStringLiteral("sk-test");
    // The models setting maps a display name to a model id, so choosing "OpenAI GPT Luna" has to
    // send gpt-test, as the body check below confirms.
    AIServiceModels = QStringLiteral("OpenAI GPT Luna=gpt-test");
    AIEngine = QStringLiteral("OpenAI GPT Luna");
    // Tools are off for this request and switched on again at the end, with the builtin protocol,
    // for the tests that follow.
    AIEnableTools = false;
    const QString file = h.WriteFile(QStringLiteral("site/mul.js"), "const mul = (a, b) => a * b;\n");
    ASSERT_NE(h.Open(file), nullptr);
    SelectAll(h);
    ASSERT_TRUE(h.Run(QStringLiteral("ActAIExplain")));
    ASSERT_TRUE(h.WaitFor([] { return !AICurrentConversationFile.isEmpty(); }, 20000));
    const QList<QJsonObject> sent = s.RequestsTo(QStringLiteral("/chat/completions"));
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(sent[0]["body"].toString().toUtf8()).object();
    EXPECT_EQ(body["model"].toString(), QStringLiteral("gpt-test"));
    EXPECT_TRUE(sent[0]["body"].toString().contains(QStringLiteral("const mul")));
    ASSERT_TRUE(ShowChatPage(h));
    EXPECT_TRUE(h.WaitFor([] { return ChatPageText().contains(QStringLiteral("stand-in")); }, 20000));
    ASSERT_FALSE(AIConversation.empty());
    EXPECT_EQ(AIConversation.back().role, QStringLiteral("assistant"));
    AIServiceProtocol = QStringLiteral("builtin");
    AIEnableTools = true;
}

TEST(AIAssistant, WriteCodeWaitsAndPutsTheFencedCodeAtTheCaret)
{
    // The answer has prose before a fenced js block; only the code inside the fence is expected in
    // the editor.
    TStandIn s(QJsonObject{
        {"queue-status", Completed("Write a function that doubles", "Here it is:\n```js\nconst twice = (x) => x * 2;\n```\n")}});
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    Point(h, s);
    const QString file = h.WriteFile(QStringLiteral("site/w.js"), "// helpers\n\n// end\n");
    ASSERT_NE(h.Open(file), nullptr);
    // The caret goes on the empty second line. For example, "// helpers\n\n// end\n" is expected
    // to become "// helpers\nconst twice = (x) => x * 2;\n// end\n": the empty line gives way to
    // the inserted code.
    h.SetCaret(0, 1);
    const auto normal = [](QString T) { return T.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString(); };
    const std::string expected =
        QString::fromStdString(normal(h.Text()))
            .replace(QStringLiteral("// helpers\n\n"), QStringLiteral("// helpers\nconst twice = (x) => x * 2;\n"))
            .toStdString();
    ASSERT_TRUE(h.Run(QStringLiteral("ActAIWrite")));
    TfmAIPrompt *d = AIPromptDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->tbWrite->isChecked());
    d->edQuery->setPlainText(QStringLiteral("Write a function that doubles"));
    // The request blocks under the wait window until the answer is there.
    d->btnSubmit->click();
    // Submit returns only once the answer is in. The progress window exists but is hidden again,
    // and the editor text has already changed, with no wait loop between.
    EXPECT_NE(fmAIProgress, nullptr);
    EXPECT_FALSE(fmAIProgress && fmAIProgress->isVisible());
    EXPECT_EQ(normal(h.Text()), expected);
    const QJsonObject request =
        QJsonDocument::fromJson(s.RequestsTo(QStringLiteral("/ai-prompt")).value(0)["body"].toString().toUtf8()).object();
    EXPECT_EQ(request["batch_items"].toArray()[0].toObject()["action"].toString(), QStringLiteral("write"));
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved file matches the editor text once CR LF is turned into LF.
    EXPECT_EQ(normal(QString::fromUtf8(saved.readAll())), "// helpers\nconst twice = (x) => x * 2;\n// end\n");
}

TEST(AIAssistant, AQuestionAskedWhileAnotherRunsWaitsAndGoesOutAfterIt)
{
    QJsonArray prompts;
    // The first reply is held back one second, so the second request is still queued when the
    // queue is checked right after both are submitted.
    prompts.append(QJsonObject{{"delay", 1}, {"status", 200}, {"json", QJsonObject{{"queue_id", "q-1"}}}});
    prompts.append(QJsonObject{{"status", 200}, {"json", QJsonObject{{"queue_id", "q-2"}}}});
    QJsonArray polls;
    polls.append(Completed("First", "First answer."));
    polls.append(Completed("Second", "Second answer."));
    TStandIn s(QJsonObject{{"ai-prompt", prompts}, {"queue-status", polls}});
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    Point(h, s);
    // The first request opens a new conversation and the second asks to continue the last one. The
    // second's body is expected to carry the first's answer.
    SubmitAIRequest(QStringLiteral("First"), QStringLiteral("First"), aiaChat, TPromptMetaAnalysisResult(), false, false,
                    false, {}, {}, ahmNewConversation);
    SubmitAIRequest(QStringLiteral("Second"), QStringLiteral("Second"), aiaChat, TPromptMetaAnalysisResult(), false,
                    false, false, {}, {}, ahmContinueLast);
    // The second waits in the queue while the first runs.
    EXPECT_EQ(AIRequestQueue.size(), 1u);
    EXPECT_TRUE(IsAIBusy());
    ASSERT_TRUE(h.WaitFor([&] { return s.RequestsTo(QStringLiteral("/ai-prompt")).size() == 2; }, 20000));
    // The last message being the second answer shows that both requests finished, in order.
    ASSERT_TRUE(h.WaitFor([] { return !AIConversation.empty() && AIConversation.back().content == u"Second answer."; },
                          20000));
    ASSERT_TRUE(ShowChatPage(h));
    ASSERT_TRUE(h.WaitFor([] { return ChatPageText().contains(QStringLiteral("Second answer.")); }, 20000));
    const QString chat = ChatPageText();
    EXPECT_TRUE(chat.contains(QStringLiteral("First answer.")));
    // The first answer comes before the second in the chat panel.
    EXPECT_LT(chat.indexOf(QStringLiteral("First answer.")), chat.indexOf(QStringLiteral("Second answer.")));
    // The second request carried the first answer's conversation.
    const QJsonObject second =
        QJsonDocument::fromJson(s.RequestsTo(QStringLiteral("/ai-prompt"))[1]["body"].toString().toUtf8()).object();
    // The last message the second request carried is the first answer, so continuing the last
    // conversation took in the finished first exchange.
    EXPECT_EQ(second["messages"].toArray().last().toObject()["content"].toString(), QStringLiteral("First answer."));
}

// Opening the prompt dialog lists the current project ahead for the code
// index: once the index's listing is gone (a scan cut short drops it), the
// dialog lists the project again, a file added since included; the system
// message then calls a project of more than 500 files large when the
// assistant may search.
TEST(AIAssistant, ThePromptDialogListsTheProjectAheadAndALargeProjectIsNamedInTheSystemMessage)
{
    TStandIn s(QJsonObject{{"queue-status", Completed("Where is the menu built?", "In menu.js.")}});
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // 601 is more than the 500 at which the system message calls a project large.
    constexpr int files = 601;
    for (int i = 0; i < files; ++i)
        h.WriteFile(QStringLiteral("shop/src/part%1.js").arg(i), "var x = 1;\n");
    const QString root = EncodePortablePath(h.Path(QStringLiteral("shop")));
    WriteNewProject(QStringLiteral("Shop"), root, QStringLiteral("*.js"), QString(), QString(), root, QString(), false);
    SwitchProject(h.Window(), QStringLiteral("Shop"));
    // The test waits for the full count and then for the scanner to go idle, so the listing is
    // complete before the new file is written.
    ASSERT_TRUE(h.WaitFor([] { return LibraryScanner->FScannedFilesCount.load() == files; }, 20000));
    ASSERT_TRUE(h.WaitFor([] { return !LibraryScanner->IsScanning(); }, 20000));
    // menu.js is written after the scan and the scanner is stopped at once. The count staying at
    // 601 shows the new file is not yet listed.
    const QString page = h.WriteFile(QStringLiteral("shop/src/menu.js"), "function menu() {}\n");
    LibraryScanner->AbortScanningAndWait(0);
    h.Wait(200);
    ASSERT_EQ(LibraryScanner->FScannedFilesCount.load(), files);
    Point(h, s);
    // Search permission and tools are on, because the large-project line appears only when the
    // assistant may search.
    AIToolsSearchPermission = 1;
    AIEnableTools = true;
    ASSERT_NE(h.Open(page), nullptr);
    ASSERT_TRUE(h.Run(QStringLiteral("ActAIAsk")));
    TfmAIPrompt *d = AIPromptDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(h.WaitFor([&] { return d->isVisible(); }));
    // Opening the dialog lists the project again, and a count of 602 shows that menu.js was taken
    // in.
    ASSERT_TRUE(h.WaitFor([] { return LibraryScanner->FScannedFilesCount.load() == files + 1; }, 20000))
        << LibraryScanner->FScannedFilesCount.load();
    d->edQuery->setPlainText(QStringLiteral("Where is the menu built?"));
    d->btnSubmit->click();
    ASSERT_TRUE(h.WaitFor([&] { return !s.RequestsTo(QStringLiteral("/ai-prompt")).isEmpty(); }, 20000));
    const QJsonObject request =
        QJsonDocument::fromJson(s.RequestsTo(QStringLiteral("/ai-prompt"))[0]["body"].toString().toUtf8()).object();
    const QString system = request["messages"].toArray()[0].toObject()["content"].toString();
    // The message names 602+, the count at the time of listing, and its lines are joined with CR
    // LF.
    EXPECT_TRUE(system.contains(QStringLiteral("\r\n- Large project (602+ files): when searching, narrow scope")))
        << system.toStdString();
}

// The file picker opens where the user last left it, over the prompt dialog.
TEST(AIAssistant, TheFilePickerOpensWhereItWasLastClosedOverThePromptDialog)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(h.Run(QStringLiteral("ActAIAsk")));
    TfmAIPrompt *d = AIPromptDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(h.WaitFor([&] { return d->isVisible(); }));
    // A place that fits the test screen (800 x 600) and the picker's least
    // width (800).
    const QRect moved(0, 140, 800, 380);
    QRect first, second, frame;
    QWindow *popupParent = nullptr;
    TProgramHarness::AnswerNextDialog([&](QWidget *Dialog) {
        // The place of a fresh picker is recorded before the move, so it can be compared with the
        // moved place.
        first = Dialog->geometry();
        Dialog->setGeometry(moved);
        QCoreApplication::processEvents();
        // The frame is read after events are processed, because the test screen adds it only a
        // moment after the move. The frame sets the tolerance below.
        frame = Dialog->frameGeometry();
        qobject_cast<QDialog *>(Dialog)->reject();
    });
    d->btnAddFiles->click();
    ASSERT_FALSE(first.isNull());
    // A new picker stands elsewhere.
    EXPECT_GT((first.topLeft() - moved.topLeft()).manhattanLength() + std::abs(first.height() - moved.height()), 20);
    TProgramHarness::AnswerNextDialog([&](QWidget *Dialog) {
        second = Dialog->geometry();
        // The picker's transient parent is expected to be the prompt dialog's window, which puts
        // it over the dialog.
        popupParent = Dialog->windowHandle() ? Dialog->windowHandle()->transientParent() : nullptr;
        qobject_cast<QDialog *>(Dialog)->reject();
    });
    d->btnAddFiles->click();
    // The test screen puts the frame around the picker a moment after a
    // move, and the framed picker is a few pixels wider than the screen:
    // places agree within the frame's width.
    const int margin = std::max(4, frame.width() - moved.width());
    auto near = [margin](QPoint A, QPoint B) { return (A - B).manhattanLength() <= 2 * margin; };
    EXPECT_EQ(second.size(), moved.size());
    EXPECT_TRUE(near(second.topLeft(), moved.topLeft())) << second.x() << "," << second.y();
    EXPECT_EQ(popupParent, d->windowHandle());
    // The place is a setting: kept for the next run.
    EXPECT_TRUE(AIAddFilePlacement.Valid);
    EXPECT_EQ(QSize(AIAddFilePlacement.Width, AIAddFilePlacement.Height), moved.size());
    EXPECT_TRUE(near(QPoint(AIAddFilePlacement.Left, AIAddFilePlacement.Top), moved.topLeft()));
}
