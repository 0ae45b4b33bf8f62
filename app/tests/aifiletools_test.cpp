// The AI's file tools in the running program, against the stand-in service
// and a project folder on disk (the active document's folder): a path
// outside asks even when reading is allowed without asking, and Deny sends
// the refusal; search_content, glob and list_files answer; Stop on a running
// search answers with the partial result; apply_diff changes the file on
// disk keeping its final line break and shows the change; a new file in a
// read-only folder is reported as not saved; answer tags change nothing
// while the tools are off, and a write tag in an answer changes the file
// through the change preview and reports back to the AI.
#include "../../ai/tests/standinserver.h"
#include "chatpagehelpers.h"
#include "uitexts.h"
#include "aitoolround.h"
#include "aitoolsrun.h"
#include "constants.h"
#include "frmaipreview.h"
#include "programharness.h"
#include "projects.h"
#include "qf_ai.h"
#include "qf_ai_history.h"
#include "qf_ai_request.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QPalette>
#include <QScrollBar>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QProcess>

namespace {

// ToolAnswer builds one queued reply: a completed status with Text both as the last assistant
// history entry and as the HTML response wrapped in a paragraph. A non-empty ToolUse goes into the
// assistant entry parsed as a JSON array, but at the top level as the raw string. The same calls
// therefore travel in both shapes.
QJsonObject ToolAnswer(const QString &Text, const QString &ToolUse = QString())
{
    QJsonArray history;
    history.append(QJsonObject{{"role", "system"}, {"content", "You help."}});
    history.append(QJsonObject{{"role", "user"}, {"content", "Look at my site"}});
    QJsonObject assistant{{"role", "assistant"}, {"content", Text}};
    // An empty ToolUse leaves out both tool_use keys, giving a plain closing answer with no calls.
    if (!ToolUse.isEmpty())
        assistant.insert("tool_use", QJsonDocument::fromJson(ToolUse.toUtf8()).array());
    history.append(assistant);
    QJsonObject json{{"status", "completed"}, {"response", "<p>" + Text + "</p>"}, {"history", history},
                     {"remaining_credits", 50}};
    if (!ToolUse.isEmpty())
        json.insert("tool_use", ToolUse);
    return QJsonObject{{"status", 200}, {"json", json}};
}

// Calls turns each row of id, tool name and arguments into one function-call object and joins them
// into a compact JSON array string. The arguments stay a string of JSON text, not a nested object.
// Each row must hold three entries, since c[0] to c[2] are indexed without a check.
QString Calls(const QList<QStringList> &List)
{
    QStringList out;
    for (const QStringList &c : List)
        out << QString::fromUtf8(
            QJsonDocument(QJsonObject{{"id", c[0]},
                                      {"type", "function"},
                                      {"function", QJsonObject{{"name", c[1]}, {"arguments", c[2]}}}})
                .toJson(QJsonDocument::Compact));
    // An empty List yields "[]". That is not an empty string, so ToolAnswer still adds tool_use
    // keys that hold no calls.
    return u'[' + out.join(u',') + u']';
}

// ToolResults reads a request body's batch_items and keeps only items whose action is "tool",
// parsing each item's prompt string as a JSON object. The list keeps batch order, which the tests
// compare by index against the order of the calls.
QList<QJsonObject> ToolResults(const QJsonObject &Request)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : Request["batch_items"].toArray()) {
        const QJsonObject item = v.toObject();
        if (item["action"].toString() == u"tool")
            out << QJsonDocument::fromJson(item["prompt"].toString().toUtf8()).object();
    }
    return out;
}

// Chat gives the chat page's current text; the tests poll it until a status line appears.
QString Chat() { return ChatPageText(); }

// The program with the stand-in answering first with Tools, then with a
// closing text, and a project folder "site" holding index.php (opened).
struct TToolsRun
{
    // Polls holds the answers given to the service in order under "queue-status": the first
    // carries the tool calls, the next closes the exchange.
    QJsonArray Polls;
    // Service is held by pointer so the constructor body can build it from Polls, which the
    // initializer list has already set.
    std::unique_ptr<TStandIn> Service;
    TProgramHarness H;
    // Site is the absolute project folder path with a trailing slash. The tests cut that slash
    // with left(size - 1) wherever the tools print the folder without it.
    QString Site;

    // Tools go into the first answer, and "Done looking." follows, so the request carrying the
    // round's results gets a reply.
    explicit TToolsRun(const QString &Tools) : TToolsRun(QJsonArray{ToolAnswer("Let me look.", Tools), ToolAnswer("Done looking.")}) {}
    // The stand-in gives Answers in turn.
    explicit TToolsRun(const QJsonArray &Answers) : Polls(Answers)
    {
        Service = std::make_unique<TStandIn>(QJsonObject{{"queue-status", Polls}});
    }
    // Project: "site" is made the current project (else the active
    // document's folder is the tools' base).
    bool Start(bool Project = false)
    {
        // Start fails early when the service or the harness did not come up, and every test
        // asserts on its result.
        if (!Service->Ok() || !H.Started())
            return false;
        // These settings are set only after the harness has started, and before any request is
        // sent by Ask.
        AIServiceProtocol = QStringLiteral("builtin");
        AIServiceUrl = Service->Url();
        AISchedule.Scale = 0.001;
        AIEnableTools = true;
        Site = H.Home() + QStringLiteral("/site/");
        // mkpath also makes the site folder itself, which src sits under.
        QDir().mkpath(Site + QStringLiteral("src"));
        Write(QStringLiteral("site/index.php"), "<?php\nrequire 'src/app.php';\necho greet('world');\n");
        Write(QStringLiteral("site/src/app.php"), "<?php\nfunction greet($who) {\n    return \"Hello, $who\";\n}\n");
        Write(QStringLiteral("site/src/style.css"), "body { color: #333; }\n");
        // outside.txt lies beside the site folder, not in it, so "../outside.txt" from the base
        // escapes the folder. Its text is what the deny test checks never reaches the AI.
        Write(QStringLiteral("outside.txt"), "private notes\n");
        if (Project) {
            // The project root is Site without its trailing slash, and its filter is "*.*"; the
            // remaining fields are left empty or false.
            WriteNewProject(QStringLiteral("Site"), Site.left(Site.size() - 1), QStringLiteral("*.*"), QString(), QString(),
                            QString(), QString(), false);
            SetCurrentProject(QStringLiteral("Site"));
        }
        // The chat page shows the cards.
        return ShowChatPage(H) && H.Open(H.Path(QStringLiteral("site/index.php")));
    }
    void Write(const QString &Rel, const QByteArray &Bytes) { H.WriteFile(Rel, Bytes); }
    void Ask()
    {
        // Starts a new conversation, so each test's round is the first of its exchange.
        SubmitAIRequest(QStringLiteral("Look at my site"), QStringLiteral("Look at my site"), aiaChat,
                        TPromptMetaAnalysisResult(), true, true, false, {}, {}, ahmNewConversation);
    }
    // Waits up to 20 s for exactly two /ai-prompt requests, the second being the one that carries
    // the tool results, and returns those results. On a timeout it returns an empty list, so the
    // callers' size assertions fail instead of indexing past the end.
    QList<QJsonObject> SecondRequestResults()
    {
        if (!H.WaitFor([&] { return Service->RequestsTo(QStringLiteral("/ai-prompt")).size() == 2; }, 20000))
            return {};
        return ToolResults(QJsonDocument::fromJson(
                               Service->RequestsTo(QStringLiteral("/ai-prompt"))[1]["body"].toString().toUtf8())
                               .object());
    }
    // Slot finds the slot with Id in the current round. It gives null when there is no round or
    // the Id is unknown, so callers check it before dereferencing.
    const TToolRoundSlot *Slot(const QString &Id)
    {
        const TToolRound *r = AIToolRounds().Round();
        const int i = r ? r->IndexOf(Id) : -1;
        return i < 0 ? nullptr : &r->Slots[size_t(i)];
    }
    // Clicks the card's button of Action in the page.
    void Click(const QString &Action, const QString &Id)
    {
        // The selector narrows the click to buttons inside the card whose data-slot equals Id.
        const QString card = QStringLiteral(".card[data-slot=\"%1\"] button").arg(Id);
        if (Action.startsWith(QStringLiteral("choice_"))) {
            // mid(7) skips the seven characters of "choice_", so "choice_2" clicks the button at
            // option 2 without matching any caption.
            const int option = Action.mid(7).toInt();
            EXPECT_TRUE(H.WaitFor([&] { return ClickInChat(card, QString(), option); }, 10000)) << Action.toStdString();
            return;
        }
        // Other actions match a button by its caption. Any action other than allow, deny or stop
        // falls through to the deny-with-message caption.
        const QString text = Action == u"allow" ? strAllow
                             : Action == u"deny" ? strDeny
                             : Action == u"stop" ? strRoundStop
                                                 : strDenyWithMessage;
        // Retried for up to 10 s, since the card may not be drawn yet when the round opens.
        EXPECT_TRUE(H.WaitFor([&] { return ClickInChat(card, text); }, 10000)) << Action.toStdString();
    }
};

} // namespace

// Two reads in one round, one inside the folder and one escaping it. With reading allowed without
// asking, the inside read finishes at once, while the outside read waits as pending with its
// consent set to ask.
TEST(AIFileTools, AnOutsidePathAsksEvenWhenReadingIsAllowedAndDenyRefuses)
{
    TToolsRun run(Calls({{"in", "read_file", R"({"filename":"src/app.php","line_from":2,"line_to":3})"},
                         {"out", "read_file", R"({"filename":"../outside.txt"})"}}));
    ASSERT_TRUE(run.Start());
    // Set after Start and before Ask, so the round is judged under this permission.
    AIToolsReadPermission = 2;
    run.Ask();
    ASSERT_TRUE(run.H.WaitFor([] { return AIToolRounds().HasOpenRound(); }, 20000));
    ASSERT_NE(run.Slot("out"), nullptr);
    EXPECT_EQ(run.Slot("in")->State, tsDone);
    EXPECT_EQ(run.Slot("out")->State, tsPending);
    EXPECT_EQ(run.Slot("out")->Consent, tcAsk);
    // canonicalFilePath resolves the "..", so the message is expected to name the file's real
    // absolute path.
    const QString real = QFileInfo(run.H.Path(QStringLiteral("outside.txt"))).canonicalFilePath();
    EXPECT_TRUE(run.Slot("out")->Message.contains(QStringLiteral("outside the project: ") + real))
        << run.Slot("out")->Message.toStdString();
    // The card's message shows its file as a link, not as markup.
    TpnAIChat *panel = AIChatPanel();
    ASSERT_NE(panel, nullptr);
    const QString link = QStringLiteral(".card[data-slot=\"out\"] .card-message a.file-link");
    // The "||{}" and "||''" turn a missing card into an empty string. WaitFor then keeps polling
    // instead of the script throwing.
    EXPECT_TRUE(run.H.WaitFor([&] { return panel->Evaluate(QStringLiteral("(document.querySelector(%1)||{}).textContent||''").arg(JsStringLiteral(link))).toString() == u"../outside.txt"; }, 10000));
    // The raw tag must not reach the page as text; it is drawn only as the link above.
    EXPECT_FALSE(Chat().contains(QStringLiteral("<file_link"))) << Chat().toStdString();
    run.Click(QStringLiteral("deny"), QStringLiteral("out"));
    const QList<QJsonObject> results = run.SecondRequestResults();
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0]["content"].toString(),
              QStringLiteral("<file>\r\n<path>app.php</path>\r\n<content lines=\"2-3\" format=\"[line-number] | "
                             "[line-content]\">\r\n  2 | function greet($who) {\r\n  3 |     return \"Hello, $who\";\r\n"
                             "</content>\r\n</file>"));
    // Deny sends this fixed text as the result, and the check below confirms the file's contents
    // never appear in it.
    EXPECT_EQ(results[1]["content"].toString(), QStringLiteral("Request denied by user."));
    EXPECT_FALSE(results[1]["content"].toString().contains(QStringLiteral("private notes")));
}

TEST(AIFileTools, SearchGlobAndListAnswer)
{
    TToolsRun run(Calls({{"s", "search_content", R"({"text":"greet","filename_patterns":["*.php"]})"},
                         {"g", "glob", R"({"pattern":"**/*.php"})"},
                         {"l", "list_files", R"({"path":"src"})"}}));
    ASSERT_TRUE(run.Start());
    // With both kinds allowed without asking, no card waits, and the second request holds three
    // results in call order.
    AIToolsSearchPermission = AIToolsBrowsePermission = 2;
    run.Ask();
    const QList<QJsonObject> results = run.SecondRequestResults();
    ASSERT_EQ(results.size(), 3);
    const QString site = run.Site;
    // Each hit gives the absolute path and a 1-based line and column. "greet" follows "echo "
    // (five characters) and so sits at column 6; after "function " (nine characters) it sits at
    // column 10.
    EXPECT_EQ(results[0]["content"].toString(),
              QStringLiteral("File: ") + site + QStringLiteral("index.php\r\nLine: 3, Column: 6\r\necho greet('world');\r\n\r\n") +
                  QStringLiteral("File: ") + site + QStringLiteral("src/app.php\r\nLine: 2, Column: 10\r\nfunction greet($who) {\r\n\r\n"));
    // Glob groups matches by folder. The expected "Processed files: 3" equals all three files
    // under site, not the two matches.
    EXPECT_EQ(results[1]["content"].toString(),
              QStringLiteral("# Glob Search Results\r\n\r\nPattern: **/*.php\r\nWorking Directory: ") +
                  site.left(site.size() - 1) + QStringLiteral("\r\n\r\n[dir] ") + site + QStringLiteral("\r\n  index.php\r\n\r\n[dir] ") +
                  site + QStringLiteral("src/\r\n  app.php\r\n\r\nProcessed files: 3\r\n"));
    // "src" is taken relative to the base, listed with the default "*.*" pattern, so both files
    // appear.
    EXPECT_EQ(results[2]["content"].toString(),
              QStringLiteral("# Directory listing\r\nPath: src/\r\nPattern: *.*\r\n\r\n\r\n[dir] src/\r\n  app.php\r\n  style.css\r\n"));
}

TEST(AIFileTools, StopOnARunningSearchAnswersWithThePartialResult)
{
    // A slow search: an expression that backtracks up to its limit in every
    // one of two thousand files. The "y" after the "!" keeps the engine from
    // ruling a line out by its missing "y", so it tries every split of the
    // x's (about 1.5 ms a file).
    TToolsRun run(Calls({{"s", "search_content", R"({"text":"(x+x+)+y","is_regex":true})"}}));
    ASSERT_TRUE(run.Start());
    // The files are written after Start, inside the site folder, so a search over the base walks
    // all two thousand.
    for (int i = 0; i < 2000; ++i)
        run.Write(QStringLiteral("site/many/f%1.txt").arg(i), "y\n" + QByteArray(4000, 'x') + "!y\n");
    AIToolsSearchPermission = 2;
    run.Ask();
    // The round opens while the search still runs. Asserting the running state catches a search
    // that ended before Stop could be clicked.
    ASSERT_TRUE(run.H.WaitFor([] { return AIToolRounds().HasOpenRound(); }, 20000));
    ASSERT_EQ(run.Slot("s")->State, tsRunning);
    run.Click(QStringLiteral("stop"), QStringLiteral("s"));
    // The slot may already be gone once the round closes and its results are sent, so the wait
    // accepts either case. The state checks below run only if the slot remains.
    ASSERT_TRUE(run.H.WaitFor([&] { return !run.Slot("s") || run.Slot("s")->State != tsRunning; }, 20000));
    if (run.Slot("s")) {
        EXPECT_EQ(run.Slot("s")->State, tsStopped);
        EXPECT_EQ(run.Slot("s")->DisplayStatus, QStringLiteral("Stopped, partial result"));
    }
    const QList<QJsonObject> results = run.SecondRequestResults();
    // On failure the message prints the extra item; value(1) returns an empty object when it is
    // absent.
    ASSERT_EQ(results.size(), 1) << QJsonDocument(results.value(1)).toJson().toStdString();
    // A stopped search is not an error; its content begins with this notice, followed by what had
    // matched so far.
    EXPECT_TRUE(results[0]["content"].toString().startsWith(QStringLiteral("Search stopped by the user before it finished.")));
    EXPECT_FALSE(results[0]["is_error"].toBool());
    ASSERT_TRUE(run.H.WaitFor([] { return Chat().contains(QStringLiteral("Stopped, partial result")); }, 20000));
}

TEST(AIFileTools, ApplyDiffChangesTheFileKeepsItsFinalBreakAndShowsTheChange)
{
    TToolsRun run(Calls({{"d", "apply_diff",
                          R"({"filename":"src/app.php","diff_blocks":[{"search_content":"    return \"Hello, $who\";","replace_content":"    return \"Hi, $who!\";"}]})"}}));
    ASSERT_TRUE(run.Start(true));
    // Writing asks: the change preview shows the change and the user accepts it.
    AIToolsWritePermission = 1;
    QString caption;
    // The handler takes the next modal dialog, records its title and accepts the change so the
    // write proceeds. An ASSERT inside the lambda only returns from the lambda, leaving caption
    // empty so the check on it fails.
    TProgramHarness::AnswerNextDialog([&caption](QWidget *Dialog) {
        auto *preview = qobject_cast<TfmAIPreview *>(Dialog);
        ASSERT_NE(preview, nullptr);
        caption = preview->windowTitle();
        preview->btnAcceptFile->click();
    });
    run.Ask();
    // The results are sent only after the preview is accepted, so this wait also covers the
    // dialog.
    const QList<QJsonObject> results = run.SecondRequestResults();
    EXPECT_TRUE(caption.contains(QStringLiteral("src/app.php"))) << caption.toStdString();
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0]["content"].toString().startsWith(
        QStringLiteral("# Diff Application Result\r\n\r\nSuccessfully applied 1 diff(s) to file \"src/app.php\"")))
        << results[0]["content"].toString().toStdString();
    QFile f(run.H.Path(QStringLiteral("site/src/app.php")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The replace touches only the return line, and the expected bytes still end in "\n", the
    // file's final break.
    EXPECT_EQ(f.readAll(), QByteArray("<?php\nfunction greet($who) {\n    return \"Hi, $who!\";\n}\n"));
    // The changed document is the active one, its caret on the changed line.
    EXPECT_TRUE(run.H.Text().contains(QStringLiteral("Hi, $who!")));
    // The caret row is zero-based: "<?php" is row 0 and the changed return line is row 2.
    EXPECT_EQ(run.H.Caret().y(), 2);
    // Not modified means the change was saved to disk, not only placed in the editor.
    EXPECT_FALSE(run.H.Modified());
    ASSERT_TRUE(run.H.WaitFor([] { return Chat().contains(QStringLiteral("File rewritten successfully")); }, 20000));
    // The file in the card's status is a link, drawn in the link colour.
    TpnAIChat *panel = AIChatPanel();
    ASSERT_NE(panel, nullptr);
    const QString link = QStringLiteral(".card .card-state a.file-link");
    ASSERT_TRUE(run.H.WaitFor([&] { return panel->Evaluate(QStringLiteral("(document.querySelector(%1)||{}).textContent||''").arg(JsStringLiteral(link))).toString() == u"src/app.php"; }, 10000));
    // The link's colour must differ from the status text's colour, which shows the link styling is
    // applied and not inherited.
    EXPECT_NE(panel->Evaluate(QStringLiteral("getComputedStyle(document.querySelector(%1)).color").arg(JsStringLiteral(link))).toString(),
              panel->Evaluate(QStringLiteral("getComputedStyle(document.querySelector('.card-state')).color")).toString());
    // The screenshot is taken only when the variable is set and does not affect the outcome.
    if (const QByteArray dir = qgetenv("VELLUMO_SHOT_DIR"); !dir.isEmpty())
        run.H.Grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/aifiletools-window.png"));
    // Following it brings the file forward.
    ASSERT_TRUE(run.H.Open(run.H.Path(QStringLiteral("site/index.php"))));
    ASSERT_TRUE(ClickInChat(link, QStringLiteral("src/app.php")));
    ASSERT_TRUE(run.H.WaitFor([&] { return run.H.Text().contains(QStringLiteral("Hi, $who!")); }, 10000));
    EXPECT_TRUE(run.H.Text().contains(QStringLiteral("Hi, $who!")));
}

TEST(AIFileTools, TheChangedFileLinkOpensTheFileWithoutAProject)
{
    // No project: the tools' base is the active document's folder, and the
    // link in the card's status still finds the file in a subfolder.
    TToolsRun run(Calls({{"d", "apply_diff",
                          R"({"filename":"src/app.php","diff_blocks":[{"search_content":"    return \"Hello, $who\";","replace_content":"    return \"Hi, $who!\";"}]})"}}));
    ASSERT_TRUE(run.Start());
    // Writing without asking, so no preview dialog appears and no handler is queued.
    AIToolsWritePermission = 2;
    run.Ask();
    const QList<QJsonObject> results = run.SecondRequestResults();
    ASSERT_EQ(results.size(), 1);
    ASSERT_TRUE(results[0]["content"].toString().contains(QStringLiteral("Successfully applied 1 diff(s)")))
        << results[0]["content"].toString().toStdString();
    // The status text holds the link clicked below, so the test waits for it before going on.
    ASSERT_TRUE(run.H.WaitFor([] { return Chat().contains(QStringLiteral("successfully: ")); }, 20000)) << Chat().toStdString();
    ASSERT_TRUE(run.H.Open(run.H.Path(QStringLiteral("site/index.php"))));
    // Confirms index.php is the active document before the click, so a pass comes only from the
    // link.
    ASSERT_FALSE(run.H.Text().contains(QStringLiteral("Hi, $who")));
    // The prompts are answered and counted; the zero expected at the end shows the link opened the
    // file without an error box.
    run.H.AnswerPrompts(QMessageBox::Ok); // a file that cannot be opened would say so
    ASSERT_TRUE(ClickInChat(QStringLiteral(".card .card-state a.file-link")));
    EXPECT_TRUE(run.H.WaitFor([&] { return run.H.Text().contains(QStringLiteral("Hi, $who")); }, 10000)) << run.H.Text().toStdString();
    EXPECT_EQ(run.H.Prompts(), 0);
}

TEST(AIFileTools, ANewFileInAReadOnlyFolderIsReportedNotSaved)
{
    TToolsRun run(Calls({{"w", "write_entire_file", R"({"filename":"locked/new.php","content":"<?php echo 1;"})"}}));
    ASSERT_TRUE(run.Start());
    // Read-only even for the super-user: an immutable folder.
    const QString locked = run.Site + QStringLiteral("locked");
    QDir().mkpath(locked);
    // Removing write permission alone may not stop the super-user, so chattr +i makes the folder
    // immutable as well. The probe then decides whether the folder really refuses writes.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), locked});
    // If the probe can still be written, the test cannot make the save fail here, so it is
    // skipped.
    if (QFile probe(locked + QStringLiteral("/probe")); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        GTEST_SKIP() << "this file system lets the folder be written";
    }
    AIToolsWritePermission = 2;
    run.H.AnswerPrompts(QMessageBox::Ok); // the save's own error message
    run.Ask();
    const QList<QJsonObject> results = run.SecondRequestResults();
    EXPECT_GE(run.H.Prompts(), 1);
    // Write access comes back before the ASSERT below, which returns early and would otherwise
    // leave the folder locked.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), locked});
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0]["is_error"].toBool());
    EXPECT_TRUE(results[0]["content"].toString().contains(QStringLiteral("could not be saved")))
        << results[0]["content"].toString().toStdString();
    EXPECT_FALSE(QFile::exists(run.Site + QStringLiteral("locked/new.php")));
    // The content stays in the editor.
    EXPECT_TRUE(run.H.Text().startsWith(QStringLiteral("<?php echo 1;\n"))) << run.H.Text().toStdString();
    EXPECT_TRUE(run.H.Modified());
}

TEST(AIFileTools, AnswerTagsChangeNothingWhileFileChangesAreOff)
{
    // No calls: this test drives ProcessFileTags directly instead of through an answer.
    TToolsRun run(Calls({}));
    ASSERT_TRUE(run.Start(true));
    // The HTML carries two escaped tags: a full rewrite of src/app.php and a SEARCH/REPLACE diff
    // for index.php.
    const QString html = QStringLiteral("<p>Here:</p>&lt;write_to_ide_file_content name=\"src/app.php\"&gt;\nreplaced\n"
                                        "&lt;/write_to_ide_file_content&gt;"
                                        "&lt;apply_diff_content name=\"index.php\"&gt;&lt;diff&gt;\n<<<<<<< SEARCH\n-------\n"
                                        "echo greet('world');\n=======\necho greet('you');\n>>>>>>> REPLACE\n&lt;/diff&gt;"
                                        "&lt;/apply_diff_content&gt;");
    // Two ways of being off: tools disabled with writing allowed, and tools enabled with write
    // permission 0. Both must give one error line per tag, joined by CRLF.
    struct Row
    {
        bool Enabled;
        int Write;
    } rows[] = {{false, 2}, {true, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Write);
        AIEnableTools = r.Enabled;
        AIToolsWritePermission = r.Write;
        QString results, statuses;
        // The call returns false when no tag was carried out.
        EXPECT_FALSE(ProcessFileTags(html, results, statuses)) << results.toStdString();
        EXPECT_EQ(results, QStringLiteral("Error: file changes are switched off.\r\nError: file changes are switched off."));
        QFile a(run.H.Path(QStringLiteral("site/src/app.php"))), i(run.H.Path(QStringLiteral("site/index.php")));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && i.open(QIODevice::ReadOnly));
        EXPECT_FALSE(a.readAll().contains("replaced"));
        EXPECT_FALSE(i.readAll().contains("you"));
    }
    // With writing allowed without asking, both tags are carried out in order.
    AIEnableTools = true;
    AIToolsWritePermission = 2;
    QString results, statuses;
    EXPECT_TRUE(ProcessFileTags(html, results, statuses)) << results.toStdString();
    EXPECT_TRUE(results.contains(QStringLiteral("has been rewritten")));
    EXPECT_TRUE(results.contains(QStringLiteral("Successfully applied 1 diff(s)"))) << results.toStdString();
    QFile a(run.H.Path(QStringLiteral("site/src/app.php"))), i(run.H.Path(QStringLiteral("site/index.php")));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && i.open(QIODevice::ReadOnly));
    // The rewrite keeps only the tag's inner text between its breaks, giving "replaced\n".
    EXPECT_EQ(a.readAll(), QByteArray("replaced\n"));
    // Only the matched echo line changes; the lines around it stay byte for byte.
    EXPECT_EQ(i.readAll(), QByteArray("<?php\nrequire 'src/app.php';\necho greet('you');\n"));
}

TEST(AIFileTools, AWriteTagInTheAnswerChangesTheFileThroughThePreviewAndReportsBack)
{
    // The answer's HTML carries the tag escaped, its content too.
    const QString html = QStringLiteral("<p>Here is the new file:</p>&lt;write_to_ide_file_content name=\"src/app.php\" "
                                        "reason=\"shorter\"&gt;\n&lt;?php echo &quot;hi&quot; &amp;&amp; 1;\n"
                                        "&lt;/write_to_ide_file_content&gt;");
    // The reply keeps ToolAnswer's shape with no tool_use, so the escaped tag is the answer's only
    // file action.
    QJsonObject tagged = ToolAnswer("x");
    QJsonObject json = tagged["json"].toObject();
    json["response"] = html;
    tagged["json"] = json;
    TToolsRun run(QJsonArray{tagged, ToolAnswer("Noted.")});
    ASSERT_TRUE(run.Start(true));
    // Writing asks, so the tag's change passes through the preview dialog handled below.
    AIToolsWritePermission = 1;
    QString caption;
    TProgramHarness::AnswerNextDialog([&caption](QWidget *Dialog) {
        auto *preview = qobject_cast<TfmAIPreview *>(Dialog);
        ASSERT_NE(preview, nullptr);
        caption = preview->windowTitle();
        preview->btnAcceptFile->click();
    });
    run.Ask();
    // The results go back to the AI as the follow-up prompt.
    ASSERT_TRUE(run.H.WaitFor([&] { return run.Service->RequestsTo(QStringLiteral("/ai-prompt")).size() == 2; }, 20000));
    // The follow-up is the second /ai-prompt body, searched as plain text for the rewrite report.
    const QString followUp = run.Service->RequestsTo(QStringLiteral("/ai-prompt"))[1]["body"].toString();
    EXPECT_TRUE(followUp.contains(QStringLiteral("has been rewritten"))) << followUp.toStdString();
    EXPECT_TRUE(caption.contains(QStringLiteral("src/app.php"))) << caption.toStdString();
    QFile f(run.H.Path(QStringLiteral("site/src/app.php")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The entities are decoded: "&quot;" becomes a quote and "&amp;&amp;" becomes "&&". The break
    // right after the opening tag is dropped, while the one before the closing tag is kept.
    EXPECT_EQ(f.readAll(), QByteArray("<?php echo \"hi\" && 1;\n"));
    // The status stands under the answer, its file a link.
    ASSERT_TRUE(run.H.WaitFor([] { return Chat().contains(QStringLiteral("File rewritten successfully: src/app.php")); }, 20000))
        << Chat().toStdString();
    if (const QByteArray dir = qgetenv("VELLUMO_SHOT_DIR"); !dir.isEmpty()) {
        run.H.Wait(500); // the page paints a moment later
        run.H.Grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/aifiletags-window.png"));
    }
    ASSERT_TRUE(run.H.Open(run.H.Path(QStringLiteral("site/index.php"))));
    // The status link under the answer is retried, since the page may not have drawn it yet.
    ASSERT_TRUE(run.H.WaitFor([] { return ClickInChat(QStringLiteral(".file-tag-status a.file-link"), QStringLiteral("src/app.php")); }, 10000));
    EXPECT_TRUE(run.H.WaitFor([&] { return run.H.Text().contains(QStringLiteral("echo \"hi\"")); }, 10000)) << run.H.Text().toStdString();
}
