// The chat page in the running program, against the stand-in service: "AI
// Chat" shows the page; a message typed into it gets an answer whose PHP
// code has the editor's keyword colour, light and dark; the dock caption
// turns while the request runs; Abort cancels the polling request; after a
// restart the conversation is drawn again.
#include "../../ai/tests/standinserver.h"
#include "chatcodecolors.h"
#include "chatpagehelpers.h"
#include "colors.h"
#include "constants.h"
#include "datamain.h"
#include "interfacestyles.h"
#include "interfacestylesui.h"
#include "mainform.h"
#include "services.h"
#include "parserstyles.h"
#include "qf_ai.h"
#include "qf_ai_history.h"
#include "qf_ai_request.h"
#include "aisystemprompt.h"
#include "easyeditwidget.h"
#include "easyedit.h"
#include "frmaiaddfile.h"
#include "aitoolround.h"
#include "aiconversation.h"
#include "uitexts.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QProcess>
#include <QTimer>
#include <QTcpServer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QMessageBox>
#include <QApplication>
#include <QJsonArray>
#include <QRegularExpression>
#include <QWebEngineView>

namespace {

// Builds one canned poll result with a system, a user and an assistant turn. Html is passed
// through unchanged as the response the page draws, while Markdown goes into the history.
QJsonObject ChatAnswer(const QString &Question, const QString &Markdown, const QString &Html)
{
    QJsonArray history;
    history.append(QJsonObject{{"role", "system"}, {"content", "You help."}});
    history.append(QJsonObject{{"role", "user"}, {"content", Question}});
    history.append(QJsonObject{{"role", "assistant"}, {"content", Markdown}});
    return QJsonObject{{"status", 200},
                       {"json", QJsonObject{{"status", "completed"},
                                            {"response", Html},
                                            {"history", history},
                                            {"remaining_credits", 90}}}};
}

void UseStandIn(const TStandIn &S)
{
    AIServiceProtocol = QStringLiteral("builtin");
    AIServiceUrl = S.Url();
    AISchedule.Scale = 0.001;
}

// Puts Text into the page's input through JsStringLiteral, so quotes in Text stay inside a string
// literal. It then dispatches an Enter keydown for the page to act on. The trailing true is what
// Evaluate returns when the script runs to its end.
bool TypeIntoChat(const QString &Text)
{
    return AIChatPanel()
        ->Evaluate(QStringLiteral("var i=document.getElementById('input');i.value=%1;"
                                  "i.dispatchEvent(new KeyboardEvent('keydown',{key:'Enter',bubbles:true}));true")
                       .arg(JsStringLiteral(Text)))
        .toBool();
}

// The editor's colour of the style that colours "echo" in PHP, and the
// page's computed colour of the last such run, both as "#RRGGBB".
std::pair<QString, QString> EchoColours()
{
    // Colours "echo 1;" as PHP to learn which class the editor's colouring gives the keyword.
    // Capture 1 is the full class and capture 2 is the part after "hl-php-". When there is no
    // match, the first value starts "no span: ", so the caller's startsWith('#') check fails and
    // shows the markup.
    const QString coloured = ColorCodeText(QStringLiteral("echo 1;"), QStringLiteral("php"));
    static const QRegularExpression span(QStringLiteral("<span class=\"(hl-php-([^\"]+))\">echo</span>"));
    const auto m = span.match(coloured);
    if (!m.hasMatch())
        return {QStringLiteral("no span: ") + coloured, QString()};
    TEasyEditorParser *p = ChatParserFor(QStringLiteral("php"));
    QString expected;
    // Finds the parser style whose ident matches the captured one. EasyNoColor maps to
    // NoColorValue before it is turned into hex. If several styles match, the last one wins.
    for (int i = 0; i < p->Styles().Count(); ++i)
        if (ChatStyleIdent(p->Styles().GetItem(i).Name) == m.captured(2)) {
            const TEasyColor c = p->Styles().GetItem(i).FontColor();
            expected = ColorToHexResolved(c == EasyNoColor ? NoColorValue : TColor(qint32(c)));
        }
    // Takes the last span of that class, so after the second answer in the dark pass the newest
    // drawing is the one measured.
    const QString css = AIChatPanel()
                            ->Evaluate(QStringLiteral("var s=document.querySelectorAll('span.%1');"
                                                      "s.length?getComputedStyle(s[s.length-1]).color:''")
                                           .arg(m.captured(1)))
                            .toString();
    // Turns the computed "rgb(r, g, b)" into uppercase "#RRGGBB". For example, rgb(0, 128, 255)
    // becomes "#0080FF". Any other form, including the empty string, is returned as it stands, so
    // the comparison fails and shows it.
    static const QRegularExpression rgb(QStringLiteral("rgb\\((\\d+), (\\d+), (\\d+)\\)"));
    const auto c = rgb.match(css);
    const QString actual = c.hasMatch() ? QStringLiteral("#%1%2%3")
                                              .arg(c.captured(1).toInt(), 2, 16, QChar(u'0'))
                                              .arg(c.captured(2).toInt(), 2, 16, QChar(u'0'))
                                              .arg(c.captured(3).toInt(), 2, 16, QChar(u'0'))
                                              .toUpper()
                                        : css;
    return {expected, actual};
}

// Pixels of exactly that colour ("#RRGGBB") in the chat dock as the window
// shows it.
int DockPixelsOf(TProgramHarness &H, const QString &Hex)
{
    // Maps the dock's origin into window coordinates to cut the dock's area out of the
    // whole-window grab. The loops also stop at the shot's edges. Pixels must match exactly, with
    // no tolerance.
    QDockWidget *dock = H.Window().DockByName(QStringLiteral("dockPanelAIChat"));
    const QImage shot = H.Grab().convertToFormat(QImage::Format_RGB32);
    const QRect area(dock->mapTo(&H.Window(), QPoint(0, 0)), dock->size());
    const QRgb want = QColor(Hex).rgb();
    int n = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x)
            n += shot.pixel(x, y) == want ? 1 : 0;
    return n;
}

// Returns the index of the interface style with that name, or -1 when no style has it.
int StyleNamed(const QString &Name)
{
    for (int i = 0; i < InterfaceStyleCount; ++i)
        if (QString::fromUtf16(InterfaceStyle(i).Name) == Name)
            return i;
    return -1;
}

} // namespace

TEST(AIChatPage, ATypedMessageGetsAnAnswerColouredLikeTheEditorLightAndDark)
{
    const QString markdown = QStringLiteral("Like this:\n```php\n<?php echo \"hi\"; ?>\n```\n");
    const QString html = QStringLiteral("<p>Like this:</p>\n<pre><code class=\"language-php\">&lt;?php echo &quot;hi&quot;; ?&gt;\n"
                                        "</code></pre>\n");
    // Two answers, one for each message typed in this test: the light one and the dark one.
    QJsonArray polls;
    polls.append(ChatAnswer(QStringLiteral("Say hi in PHP"), markdown, html));
    polls.append(ChatAnswer(QStringLiteral("Again"), markdown, html));
    TStandIn s(QJsonObject{{"queue-status", polls}});
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    UseStandIn(s);
    h.Window().resize(1300, 850);

    // "AI Chat" shows the panel with the page, no longer an empty pane.
    ASSERT_TRUE(ShowChatPage(h));
    QDockWidget *dock = h.Window().DockByName(QStringLiteral("dockPanelAIChat"));
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_NE(dock->findChild<TpnAIChat *>(), nullptr);
    EXPECT_NE(dock->findChild<QWebEngineView *>(), nullptr);
    // Eight buttons on the home view are taken as the sign that the page is ready for input.
    ASSERT_TRUE(h.WaitFor([] { return AIChatPanel()->Evaluate(QStringLiteral("document.querySelectorAll('#home button').length")).toInt() == 8; }, 10000));
    EXPECT_TRUE(ChatPageText().contains(QStringLiteral("AI Chat")));

    // A message typed into the page: the caption turns while it runs.
    bool turned = false;
    // Records whether any caption was one of the four quarter-circle marks, then a space, then "AI
    // Chat". For example, "◷ AI Chat" sets turned, while "AI Chat" alone does not.
    QObject::connect(dock, &QDockWidget::windowTitleChanged, [&turned](const QString &T) {
        turned = turned || (T.size() > 2 && QStringLiteral("\u25F4\u25F7\u25F6\u25F5").contains(T[0]) && T.mid(1) == u" AI Chat");
    });
    // No pixel of the keyword colour in the panel before the answer.
    const QString keyword = EchoColours().first;
    ASSERT_TRUE(keyword.startsWith(u'#')) << keyword.toStdString();
    // No keyword-coloured pixel appears before the answer, so the later count of more than 5 comes
    // from the answer's code.
    EXPECT_EQ(DockPixelsOf(h, keyword), 0);
    ASSERT_TRUE(TypeIntoChat(QStringLiteral("Say hi in PHP")));
    ASSERT_TRUE(h.WaitFor([] { return ChatPageText().contains(QStringLiteral("Like this:")); }, 20000));
    EXPECT_TRUE(ChatPageText().contains(QStringLiteral("Say hi in PHP")));
    // Exactly one prompt reached the service, and its body carries the typed text.
    const QList<QJsonObject> sent = s.RequestsTo(QStringLiteral("/ai-prompt"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0]["body"].toString().contains(QStringLiteral("Say hi in PHP")));
    EXPECT_TRUE(turned);
    // Five idle ticks later the caption is back as it was.
    ASSERT_TRUE(h.WaitFor([&] { return dock->windowTitle() == u"AI Chat"; }, 5000));

    const auto light = EchoColours();
    EXPECT_FALSE(light.first.isEmpty());
    EXPECT_EQ(light.second.toStdString(), light.first.toStdString());
    // The keyword's pixels in the panel have the editor's colour.
    EXPECT_TRUE(h.WaitFor([&] { return DockPixelsOf(h, light.first) > 5; }, 5000)) << light.first.toStdString();
    h.Grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/aichat-light.png"));

    // Dark: the page reloads with the dark class and draws the answer again
    // in the dark scheme's colours.
    const int dark = StyleNamed(QStringLiteral("Flat Dark"));
    ASSERT_GE(dark, 0);
    // Applies the dark style to the main window, then tells the panel that the page needs a
    // reload, as the page itself would.
    ApplyInterfaceStyle(&h.Window(), dark);
    h.Wait(200);
    ASSERT_TRUE(DarkThemeActive());
    AIChatPanel()->HandlePageMessage(QStringLiteral(R"({"command":"NeedsReload","text":""})"));
    // After the reload, the earlier answer has to be drawn again before the second message is
    // typed.
    ASSERT_TRUE(h.WaitFor([] { return AIChatPanel()->CanPreview() && ChatPageText().contains(QStringLiteral("Like this:")); }, 20000));
    EXPECT_TRUE(AIChatPanel()->Evaluate(QStringLiteral("document.body.classList.contains('dark-mode')")).toBool());
    ASSERT_TRUE(TypeIntoChat(QStringLiteral("Again")));
    // A second response marks the dark-scheme drawing of the answer that EchoColours then
    // measures.
    ASSERT_TRUE(h.WaitFor([] { return AIChatPanel()->Evaluate(QStringLiteral("document.querySelectorAll('.response').length")).toInt() == 2; }, 20000));
    const auto darkColours = EchoColours();
    EXPECT_EQ(darkColours.second.toStdString(), darkColours.first.toStdString());
    // The dark keyword colour has to differ from the light one, or the pixel check would not show
    // that the scheme changed.
    EXPECT_NE(darkColours.first, light.first);
    EXPECT_TRUE(h.WaitFor([&] { return DockPixelsOf(h, darkColours.first) > 5; }, 5000)) << darkColours.first.toStdString();
    h.Grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/aichat-dark.png"));
}

TEST(AIChatPage, AbortWhilePollingCancelsTheRequest)
{
    // The answer stays pending.
    TStandIn s(QJsonObject{{"queue-status", QJsonObject{{"status", 200}, {"json", QJsonObject{{"status", "processing"}}}}}});
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    UseStandIn(s);
    ASSERT_TRUE(ShowChatPage(h));
    ASSERT_TRUE(TypeIntoChat(QStringLiteral("Take your time")));
    // Two or more status polls show that the request is in its polling stage when Abort is
    // clicked.
    ASSERT_TRUE(h.WaitFor([&] { return s.RequestsTo(QStringLiteral("/queue-status")).size() >= 2; }, 20000));
    ASSERT_TRUE(h.WaitFor([] { return AIChatPanel()->Evaluate(QStringLiteral("!document.getElementById('busy').hidden")).toBool(); }, 10000));
    ASSERT_TRUE(ClickInChat(QStringLiteral("#abortBtn")));
    // Abort has to reach the service as a /queue-cancel request, then the page shows the cancelled
    // text and the busy bar hides.
    ASSERT_TRUE(h.WaitFor([&] { return !s.RequestsTo(QStringLiteral("/queue-cancel")).isEmpty(); }, 20000));
    ASSERT_TRUE(h.WaitFor([] { return ChatPageText().contains(strRequestCancelled); }, 20000));
    EXPECT_TRUE(h.WaitFor([] { return !IsAIBusy(); }, 10000));
    EXPECT_TRUE(AIChatPanel()->Evaluate(QStringLiteral("document.getElementById('busy').hidden")).toBool());
}

TEST(AIChatPage, AfterARestartTheConversationIsDrawnAgain)
{
    QJsonArray polls;
    polls.append(ChatAnswer(QStringLiteral("Name a colour"), QStringLiteral("Teal."), QStringLiteral("<p>Teal.</p>")));
    TStandIn s(QJsonObject{{"queue-status", polls}});
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    UseStandIn(s);
    ASSERT_TRUE(ShowChatPage(h));
    ASSERT_TRUE(TypeIntoChat(QStringLiteral("Name a colour")));
    ASSERT_TRUE(h.WaitFor([] { return ChatPageText().contains(QStringLiteral("Teal.")); }, 20000));
    // Waits until a conversation file has been set, so the restart has a saved conversation to
    // load.
    ASSERT_TRUE(h.WaitFor([] { return !AICurrentConversationFile.isEmpty(); }, 20000));
    ASSERT_TRUE(h.Restart());
    ASSERT_TRUE(ShowChatPage(h));
    ASSERT_TRUE(h.WaitFor([] { return ChatPageText().contains(QStringLiteral("Teal.")); }, 20000));
    const QString text = ChatPageText();
    EXPECT_TRUE(text.contains(QStringLiteral("Name a colour")));
    // One question and one response after the restart show that the conversation was drawn once
    // and not doubled.
    EXPECT_EQ(AIChatPanel()->Evaluate(QStringLiteral("document.querySelectorAll('.question').length")).toInt(), 1);
    EXPECT_EQ(AIChatPanel()->Evaluate(QStringLiteral("document.querySelectorAll('.response').length")).toInt(), 1);
}

// Page commands in the running program: each reaches its feature.
TEST(AIChatPage, PageCommandsReachTheirFeatures)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(ShowChatPage(h));
    TpnAIChat *panel = AIChatPanel();
    // Sends page commands straight to the panel's handler without going through the web page.
    const auto page = [panel](const QString &Json) { panel->HandlePageMessage(Json); };

    // A model of the list is selected; a name not in it changes nothing.
    const QStringList models = AIModelNames();
    ASSERT_GE(models.size(), 2);
    AIEngine = models[0];
    // The command carries the model's display name, and the engine is set to the model with that
    // name.
    page(QStringLiteral(R"({"command":"AIModel","text":%1})").arg(JsStringLiteral(AIModelDisplayName(models[1]))));
    EXPECT_EQ(AIEngine, models[1]);
    page(QStringLiteral(R"({"command":"AIModel","text":"No Such Model"})"));
    EXPECT_EQ(AIEngine, models[1]);

    // Insert replaces the selection with the code; Diff without a selection
    // says to select first.
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site/a.js"), "let a = 1;\nlet b = 2;\n")), nullptr);
    // The caret goes to the start of the second line, and Shift+End selects that line, so
    // InsertText replaces "let b = 2;".
    h.SetCaret(0, 1);
    h.Keys(QKeySequence(Qt::SHIFT | Qt::Key_End));
    page(QStringLiteral(R"({"command":"InsertText","text":"const b = 3;"})"));
    EXPECT_EQ(h.Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString(), "let a = 1;\nconst b = 3;\n\n");
    h.SetCaret(0, 0);
    QString told;
    // The next dialog's text is recorded and the dialog is accepted, so DiffText without a
    // selection does not block the test.
    TProgramHarness::AnswerNextDialog([&told](QWidget *Dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(Dialog)) {
            told = box->text();
            box->accept();
        }
    });
    page(QStringLiteral(R"({"command":"DiffText","text":"x"})"));
    EXPECT_EQ(told, NoSelText);
    EXPECT_EQ(h.Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString(), "let a = 1;\nconst b = 3;\n\n");

    // With a tool round open, Summarize & Continue is refused in the chat;
    // Abort empties the queue and closes the round.
    AIToolRounds().ProcessToolsRequest(
        QStringLiteral(R"([{"id":"q1","type":"function","function":{"name":"paint_wall","arguments":"{}"}}])"));
    ASSERT_TRUE(AIToolRounds().HasOpenRound());
    page(QStringLiteral(R"({"command":"CompressConversation"})"));
    ASSERT_TRUE(h.WaitFor([] { return ChatPageText().contains(strCannotCompressDuringRound); }, 10000));
    {
        // The queue is resized under AIRequestLock so that Abort has two queued entries to empty.
        std::lock_guard<std::recursive_mutex> lock(AIRequestLock);
        AIRequestQueue.resize(2);
    }
    page(QStringLiteral(R"({"command":"Abort"})"));
    EXPECT_TRUE(AIRequestQueue.empty());
    EXPECT_FALSE(AIToolRounds().HasOpenRound());
    EXPECT_TRUE(AIRoundCancelledByUser);
    // A decision for a round that is gone decides nothing.
    page(QStringLiteral(R"({"command":"RoundAction","action":"allow","id":"r-old","slot":"q1"})"));
    EXPECT_FALSE(AIToolRounds().HasOpenRound());

    // Close hides the dock; the panel stays.
    QDockWidget *dock = h.Window().DockByName(QStringLiteral("dockPanelAIChat"));
    // Close hides the dock and unchecks ActAIChat but keeps the same panel. Running ActAIChat
    // shows the dock again.
    page(QStringLiteral(R"({"command":"Close"})"));
    EXPECT_FALSE(dock->isVisible());
    EXPECT_FALSE(h.Action(QStringLiteral("ActAIChat"))->isChecked());
    EXPECT_EQ(AIChatPanel(), panel);
    ASSERT_TRUE(h.Run(QStringLiteral("ActAIChat")));
    EXPECT_TRUE(dock->isVisible());
}

// A click the way a mouse gives it, through the browser's remote debugging
// (the engine started with it on a loopback port); false when the element
// is not found or the click did not reach the page.
namespace {

// The test below sets this port before the engine starts. MouseClick hands it to the script.
int DebugPort = 0;

bool MouseClick(TProgramHarness &H, const QString &Selector, const QString &Text)
{
    QProcess p;
    // Runs cdpclick.py with the debug port, the page path, the selector and the button text. Its
    // exit code tells whether the click reached the page.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(TEST_DATA_DIR "/cdpclick.py"), QString::number(DebugPort), QStringLiteral("/chat.htm"),
             Selector, Text});
    // The browser answers on this thread: wait without blocking it.
    if (!H.WaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000))
        return false;
    // On a non-zero exit, the script's output is added to the test failure.
    if (p.exitCode() != 0)
        ADD_FAILURE() << p.readAll().toStdString() << p.readAllStandardError().toStdString();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// One tool call as compact JSON with its id, the type "function", the name and the argument
// string.
QString ToolCallText(const QString &Id, const QString &Name, const QString &Args)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"id", Id},
                                                        {"type", "function"},
                                                        {"function", QJsonObject{{"name", Name}, {"arguments", Args}}}})
                                 .toJson(QJsonDocument::Compact));
}

// Builds a completed answer. When ToolUse is not empty, the assistant turn gets it as a parsed
// array and the job's JSON gets it as the raw string. An empty ToolUse gives a plain answer.
QJsonObject ToolAnswer(const QString &Text, const QString &ToolUse)
{
    QJsonArray history;
    history.append(QJsonObject{{"role", "system"}, {"content", "You help."}});
    history.append(QJsonObject{{"role", "user"}, {"content", "Paint it"}});
    QJsonObject assistant{{"role", "assistant"}, {"content", Text}};
    QJsonObject json{{"status", "completed"}, {"response", "<p>" + Text + "</p>"}, {"remaining_credits", 50}};
    if (!ToolUse.isEmpty()) {
        assistant.insert("tool_use", QJsonDocument::fromJson(ToolUse.toUtf8()).array());
        json.insert("tool_use", ToolUse);
    }
    history.append(assistant);
    json.insert("history", history);
    return QJsonObject{{"status", 200}, {"json", json}};
}

} // namespace

TEST(AIChatPage, OptionTwoAndAllowClickedWithTheMouseSendOneBatchInSlotOrder)
{
    {
        // Listening on port 0 gets a free loopback port. The probe closes when it goes out of
        // scope, so the engine can bind that port.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        DebugPort = probe.serverPort();
    }
    // Before the engine starts (the harness's program starts it).
    qputenv("QTWEBENGINE_REMOTE_DEBUGGING", QByteArray("127.0.0.1:") + QByteArray::number(DebugPort));
    // Three tool calls in slot order s1, c1, x1: a status update, a choice between three colours,
    // and a tool that needs permission.
    const QString tools = u'[' +
                          QStringList{ToolCallText("s1", "status_update", R"({"message":"Looking at the wall"})"),
                                      ToolCallText("c1", "user_choice", R"({"question":"Which colour?","options":["red","green","blue"]})"),
                                      ToolCallText("x1", "paint_wall", "{}")}
                              .join(u',') +
                          u']';
    QJsonArray polls;
    polls.append(ToolAnswer("Let me ask.", tools));
    polls.append(ToolAnswer("Painted it green.", QString()));
    TStandIn s(QJsonObject{{"queue-status", polls}});
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    UseStandIn(s);
    h.Window().resize(1300, 850);
    ASSERT_TRUE(ShowChatPage(h));
    ASSERT_TRUE(TypeIntoChat(QStringLiteral("Paint it")));
    // One card for each tool call.
    ASSERT_TRUE(h.WaitFor([] { return AIChatPanel()->Evaluate(QStringLiteral("document.querySelectorAll('.card').length")).toInt() == 3; }, 20000));
    const QString text = ChatPageText();
    EXPECT_TRUE(text.contains(QStringLiteral("Looking at the wall")));
    EXPECT_TRUE(text.contains(QStringLiteral("Which colour?")));
    EXPECT_TRUE(text.contains(QStringLiteral("paint_wall")));
    h.Grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/aichat-cards.png"));

    ASSERT_TRUE(MouseClick(h, QStringLiteral(".card[data-slot=c1] button"), QStringLiteral("green")));
    ASSERT_TRUE(h.WaitFor([] { return ChatPageText().contains(QStringLiteral("Selected: green")); }, 20000));
    // After the choice alone, still only one prompt has been sent. The answers go out only once
    // the last open card is decided.
    EXPECT_EQ(s.RequestsTo(QStringLiteral("/ai-prompt")).size(), 1);
    ASSERT_TRUE(MouseClick(h, QStringLiteral(".card[data-slot=x1] button"), QStringLiteral("Allow")));
    ASSERT_TRUE(h.WaitFor([&] { return s.RequestsTo(QStringLiteral("/ai-prompt")).size() == 2; }, 20000));
    const QJsonObject second =
        QJsonDocument::fromJson(s.RequestsTo(QStringLiteral("/ai-prompt"))[1]["body"].toString().toUtf8()).object();
    QStringList ids;
    // Collects tool_use_id from each batch item whose action is "tool". The expected s1, c1, x1 is
    // slot order, and it includes s1 even though s1 was never clicked.
    for (const QJsonValue &v : second["batch_items"].toArray())
        if (v.toObject()["action"].toString() == u"tool")
            ids << QJsonDocument::fromJson(v.toObject()["prompt"].toString().toUtf8()).object()["tool_use_id"].toString();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("s1"), QStringLiteral("c1"), QStringLiteral("x1")}));
    ASSERT_TRUE(h.WaitFor([] { return ChatPageText().contains(QStringLiteral("Painted it green.")); }, 20000));
    // Nothing runs any more: the busy bar is gone.
    EXPECT_TRUE(h.WaitFor([] { return AIChatPanel()->Evaluate(QStringLiteral("document.getElementById('busy').hidden")).toBool(); }, 3000));
    h.Grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/aichat-after-cards.png"));
}

TEST(AIChatPage, TheBusyMarkOutlivesFourIdleTicksAndGivesTheCaptionBack)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_TRUE(ShowChatPage(h));
    TpnAIChat *panel = AIChatPanel();
    // Ticked by hand here.
    panel->findChild<QTimer *>(QStringLiteral("AIRequestQueueTimer"))->stop();
    QDockWidget *dock = h.Window().DockByName(QStringLiteral("dockPanelAIChat"));
    // A custom caption shows that the mark is put in front of whatever caption the dock has, and
    // that this caption comes back.
    dock->setWindowTitle(QStringLiteral("AI Chat (mine)"));
    const QString base = dock->windowTitle();
    // Each tick sets the busy flag and updates the caption once, then returns the caption.
    const auto tick = [&](bool Busy) {
        AIActionInProgress = Busy;
        panel->UpdateBusyCaption();
        return dock->windowTitle();
    };
    const QString quarter[] = {QStringLiteral("\u25F4 "), QStringLiteral("\u25F7 "), QStringLiteral("\u25F6 ")};
    // The first two busy ticks show the same quarter and the third moves it on to the next one.
    EXPECT_EQ(tick(true), quarter[0] + base);
    EXPECT_EQ(tick(true), quarter[0] + base);
    EXPECT_EQ(tick(true), quarter[1] + base);
    // Four idle ticks: the mark stays and keeps turning.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(tick(false).endsWith(u' ' + base)) << i;
    EXPECT_TRUE(panel->BusyCaptionOn());
    // After the four idle ticks, the mark has reached the third quarter.
    EXPECT_EQ(dock->windowTitle(), quarter[2] + base);
    // Busy again, then five idle ticks: the caption is as it was.
    tick(true);
    // Four idle ticks keep a mark; the fifth gives back the plain caption and turns the busy
    // caption off. A further idle tick leaves the caption plain.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(tick(false), base) << i;
    EXPECT_EQ(tick(false), base);
    EXPECT_FALSE(panel->BusyCaptionOn());
    EXPECT_EQ(tick(false), base);
}

TEST(AIChatPage, TheSelectionStatusIsSentWhenItChanges)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("site/s.js"), "let a = 1;\n")), nullptr);
    ASSERT_TRUE(ShowChatPage(h));
    // Recording keeps the display events, which sent() reads for set_selection_status messages.
    AIChatHistory.StartRecording();
    const auto sent = [] {
        QStringList out;
        for (const TAIChatDisplayEvent &e : AIChatHistory.GetDisplayEventsForReplay())
            if (e.Command == u"set_selection_status")
                out << e.Data;
        return out;
    };
    // True while the Explain button on the home view carries the needs-selection class.
    const auto marked = [] {
        return AIChatPanel()
            ->Evaluate(QStringLiteral("document.querySelector('#home button[data-command=btnExplain]').classList.contains('needs-selection')"))
            .toBool();
    };
    // With no selection the button starts marked.
    ASSERT_TRUE(h.WaitFor(marked, 10000));
    h.SetCaret(0, 0);
    h.Keys(QKeySequence(Qt::SHIFT | Qt::Key_End));
    // Selecting the line clears the mark and sends "1" once.
    ASSERT_TRUE(h.WaitFor([&] { return !marked(); }, 10000));
    EXPECT_EQ(sent(), QStringList{QStringLiteral("1")});
    // The same state again sends nothing.
    AIChatPanel()->SelectionUpdated();
    h.Keys(QKeySequence(Qt::SHIFT | Qt::Key_Left));
    EXPECT_EQ(sent(), QStringList{QStringLiteral("1")});
    // Dropping the selection marks the button again and sends "0".
    h.SetCaret(0, 0);
    ASSERT_TRUE(h.WaitFor(marked, 10000));
    EXPECT_EQ(sent(), (QStringList{QStringLiteral("1"), QStringLiteral("0")}));
}

TEST(AIChatPage, SummarizeAndContinueClickedInThePageSummarizesTheConversation)
{
    QJsonArray polls;
    polls.append(ChatAnswer(QStringLiteral("Name a colour"), QStringLiteral("Teal."), QStringLiteral("<p>Teal.</p>")));
    // The second answer wraps its summary in display_summary, which the page shows after the
    // summarized notice.
    polls.append(ChatAnswer(QStringLiteral("Summarize"), QStringLiteral("<display_summary>We picked teal.</display_summary>"),
                            QStringLiteral("<p>&lt;display_summary&gt;We picked teal.&lt;/display_summary&gt;</p>")));
    TStandIn s(QJsonObject{{"queue-status", polls}});
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    UseStandIn(s);
    ASSERT_TRUE(ShowChatPage(h));
    ASSERT_TRUE(TypeIntoChat(QStringLiteral("Name a colour")));
    ASSERT_TRUE(h.WaitFor([] { return ChatPageText().contains(QStringLiteral("Teal.")); }, 20000));
    // The long-conversation warning offers the summary.
    AIChat::ShowLongWarning(14, true);
    // The click is retried until the warning's button with the strSummarizeContinue text exists.
    ASSERT_TRUE(h.WaitFor([] { return ClickInChat(QStringLiteral(".long-warning button"), strSummarizeContinue); }, 10000));
    ASSERT_TRUE(h.WaitFor([&] { return s.RequestsTo(QStringLiteral("/ai-prompt")).size() == 2; }, 20000));
    const QJsonObject second =
        QJsonDocument::fromJson(s.RequestsTo(QStringLiteral("/ai-prompt"))[1]["body"].toString().toUtf8()).object();
    // The summary request carries the earlier answer "Teal.".
    EXPECT_TRUE(QJsonDocument(second).toJson().contains("Teal.")) << QJsonDocument(second).toJson().toStdString();
    ASSERT_TRUE(h.WaitFor([] { return ChatPageText().contains(QStringLiteral("Conversation summarized and ready to continue")); },
                          20000));
    EXPECT_TRUE(ChatPageText().contains(QStringLiteral("We picked teal.")));
    // The chat starts afresh from the summary.
    EXPECT_FALSE(ChatPageText().contains(QStringLiteral("Name a colour")));
}

TEST(AIChatPage, FilesThePageSuggestsAreSentAfterThePicker)
{
    // A single answer for the one prompt this test expects.
    TStandIn s(QJsonObject{{"queue-status", ChatAnswer(QStringLiteral("files"), QStringLiteral("Got them."),
                                                        QStringLiteral("<p>Got them.</p>"))}});
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    UseStandIn(s);
    const QString util = h.WriteFile(QStringLiteral("site/util.js"), "export const twice = (x) => x * 2;\n");
    ASSERT_TRUE(ShowChatPage(h));
    TpnAIChat *panel = AIChatPanel();

    // A suggestion list that is not what the page sends does nothing.
    bool pickerShown = false;
    // Four payloads that do not have the form the page sends: files as a string, an item without a
    // path, a number item, and no files key at all.
    for (const char *bad : {R"({"files":"a.js"})", R"({"files":[{"name":"a.js"}]})", R"({"files":[1]})", R"({"other":[]})"}) {
        // A 300 ms timer rejects any modal dialog and records that the picker was shown. The 400
        // ms wait lets the timer fire before the check.
        QTimer::singleShot(300, [&pickerShown] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                pickerShown = true;
                d->reject();
            }
        });
        panel->HandlePageMessage(QString::fromUtf8(QJsonDocument(QJsonObject{{"command", "Add Files"}, {"text", QString::fromUtf8(bad)}})
                                                       .toJson(QJsonDocument::Compact)));
        h.Wait(400);
        EXPECT_FALSE(pickerShown) << bad;
    }
    EXPECT_TRUE(s.RequestsTo(QStringLiteral("/ai-prompt")).isEmpty());

    // A suggested file comes checked; OK sends it.
    TProgramHarness::AnswerNextDialog([&](QWidget *Dialog) {
        auto *picker = qobject_cast<TfmAIAddFile *>(Dialog);
        ASSERT_NE(picker, nullptr);
        const int id = picker->Model->FirstNodeOf(util);
        ASSERT_GE(id, 0);
        EXPECT_EQ(picker->Model->Node(id).Category, fcSuggested);
        EXPECT_TRUE(picker->Model->Node(id).Checked);
        picker->accept();
    });
    // The command's text is itself JSON, {"files":[{"path":...}]}, given as a string inside the
    // command message.
    panel->HandlePageMessage(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"command", "Add Files"},
                                  {"text", QString::fromUtf8(QJsonDocument(QJsonObject{{"files", QJsonArray{QJsonObject{{"path", util}}}}})
                                                                 .toJson(QJsonDocument::Compact))}})
            .toJson(QJsonDocument::Compact)));
    // One prompt goes out, and its body holds the file's content.
    ASSERT_TRUE(h.WaitFor([&] { return s.RequestsTo(QStringLiteral("/ai-prompt")).size() == 1; }, 20000));
    const QString body = s.RequestsTo(QStringLiteral("/ai-prompt"))[0]["body"].toString();
    EXPECT_TRUE(body.contains(QStringLiteral("export const twice"))) << body.toStdString();
    ASSERT_TRUE(h.WaitFor([] { return ChatPageText().contains(QStringLiteral("Got them.")); }, 20000));
}
