// The chat page in the real browser engine, over the real bridge: every
// command the panel sends draws what it should, every control of the page
// sends its command with its fields, hostile answers run nothing and send
// nothing, and the page never leaves its own address. The panel's queue
// keeps messages sent before the page loaded, in order, and a reload draws
// the recorded conversation once.
#include "pagebridge.h"
#include "pnaichat.h"
#include "qf_ai_history.h"
#include "webengine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

namespace {

// A namespace-scope initializer, so PrepareWebEngine runs once during static initialisation,
// before any test body. The bool exists only to force the call.
const bool ChatPrepared = (PrepareWebEngine(), true);

// Both the address that is loaded and the only address the page may keep.
QUrl ChatUrl() { return QUrl::fromLocalFile(QStringLiteral(CHAT_PAGE_DIR "/chat.htm")); }

// Spins the event loop in 10 ms steps until Condition holds or Ms runs out, 20 s by default. The
// last evaluation is returned, so a condition met right at the deadline still counts.
template <typename F> bool WaitUntil(F Condition, int Ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!Condition() && t.elapsed() < Ms)
        QTest::qWait(10);
    return Condition();
}

// Text that is invalid or not an object gives an empty QJsonObject, the same value NextSent
// returns when nothing arrives.
QJsonObject Json(const char *Text) { return QJsonDocument::fromJson(QByteArray(Text)).object(); }

// Hosts a TChatPage in a real view, records the links the page hands to OnWebLink, and parses
// every message the page sends on AIChatChannel into Sent.
class ChatPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        View = std::make_unique<QWebEngineView>();
        // The page is parented to the view, so resetting View in TearDown destroys both.
        Page = new TChatPage(ChatUrl(), View.get());
        View->setPage(Page);
        Page->OnWebLink = [this](const QString &Url) { WebLinks << Url; };
        // Messages on other channels are ignored; only chat commands count for the Sent checks.
        QObject::connect(Page->Bridge(), &TPageBridgeObject::sendToBrowser,
                         [this](const QString &Channel, const QString &Value) {
                             if (Channel == AIChatChannel)
                                 Sent << QJsonDocument::fromJson(Value.toUtf8()).object();
                         });
        View->resize(700, 900);
        View->show();
        // The spy is created before load, so the loadFinished signal cannot be missed.
        QSignalSpy loaded(Page, &QWebEnginePage::loadFinished);
        View->load(ChatUrl());
        ASSERT_TRUE(WaitUntil([&] { return loaded.count() > 0; }, 30000));
        ASSERT_TRUE(loaded.first().first().toBool());
        // A finished load is not enough. The page script must have defined Quarnfold_OnData and
        // drawn the chat element before commands can be sent.
        ASSERT_TRUE(WaitUntil([&] { return Eval("typeof Quarnfold_OnData === 'function' && !!document.getElementById('chat')").toBool(); }));
    }
    void TearDown() override { View.reset(); }

    // runJavaScript answers through a callback, so this waits up to 20 s for it. An invalid
    // QVariant comes back if no answer arrives in time.
    QVariant Eval(const QString &Script)
    {
        QVariant result;
        bool done = false;
        Page->runJavaScript(Script, [&](const QVariant &V) {
            result = V;
            done = true;
        });
        WaitUntil([&] { return done; });
        return result;
    }
    // SendNoWait returns at once. A script run right after it is queued behind the message, so
    // when Eval returns the page has handled the command.
    void Send(const QString &Command, const QString &Data)
    {
        Page->SendNoWait(Command, Data);
        Eval(QStringLiteral("0")); // runs after the message
    }
    // Clicks what the selector finds (the Index-th).
    bool Click(const QString &Selector, int Index = 0)
    {
        return Eval(QStringLiteral("(function(){var e=document.querySelectorAll(%1)[%2];if(!e)return false;e.click();return true;})()")
                        .arg(JsStringLiteral(Selector))
                        .arg(Index))
            .toBool();
    }
    // Waits up to 3 s and takes the oldest message. If none came, it returns an empty object,
    // which then fails the comparison with the expected object.
    QJsonObject NextSent()
    {
        WaitUntil([&] { return !Sent.isEmpty(); }, 3000);
        return Sent.isEmpty() ? QJsonObject() : Sent.takeFirst();
    }

    std::unique_ptr<QWebEngineView> View;
    TChatPage *Page = nullptr;
    QList<QJsonObject> Sent;
    QStringList WebLinks;
};

// One round with five slots: a finished status with a file link, a pending choice of three
// colours, two pending ask requests and a running stoppable search. The three pending slots c1, x1
// and x2 give the header "3 decision(s)". The two ask slots give "Allow all (2)".
const char *const Round =
    R"({"id":"r1","phase":"deciding","reply_queued":false,"slots":[)"
    R"({"id":"s1","fn":"status_update","title":"Looking at <file_link line=\"3\">src/a.js</file_link>","message":"","consent":"auto","stoppable":false,"state":"done","status":"Finished"},)"
    R"({"id":"c1","fn":"user_choice","title":"Which colour?","message":"","consent":"choice","options":["red","green","blue"],"stoppable":false,"state":"pending"},)"
    R"({"id":"x1","fn":"read_file","title":"AI wants to read a.js","message":"","consent":"ask","stoppable":false,"state":"pending"},)"
    R"({"id":"x2","fn":"glob","title":"AI wants to find *.js","message":"","consent":"ask","stoppable":false,"state":"pending"},)"
    R"({"id":"g1","fn":"search","title":"Searching","message":"","consent":"auto","stoppable":true,"state":"running"}]})";

// The rows run in order against one page, and each check sees the state the earlier rows left. For
// example, the abort button reads "Abbrechen" only because set_translations came first. After
// round_update marks c1 done, the header drops from 3 decisions to 2.
TEST_F(ChatPage, EveryPanelCommandDrawsItsPart)
{
    const QString home = QStringLiteral(
        R"({"title":"AI Chat","buttons":[{"name":"Ask AI","command":"btnAsk"},{"name":"Explain","command":"btnExplain"}],)"
        R"("models":[{"name":"Model A","description":"fast"},{"name":"Model B","description":"deep","selected":1}]})");
    struct Row
    {
        const char *Command;
        QString Data;
        const char *Check; // true in the page afterwards
    } rows[] = {
        {"home_init", home, "!document.getElementById('home').hidden && document.querySelectorAll('#home button').length === 2 && "
                            "document.querySelector('#home button[data-command=btnExplain]').textContent === 'Explain' && "
                            "document.querySelector('#home select').value === 'Model B' && "
                            "document.querySelector('.model-desc').textContent === 'deep'"},
        {"set_selection_status", QStringLiteral("0"), "document.querySelector('#home button[data-command=btnExplain]').classList.contains('needs-selection')"},
        {"set_selection_status", QStringLiteral("1"), "!document.querySelector('#home button[data-command=btnExplain]').classList.contains('needs-selection')"},
        {"set_translations", QStringLiteral(R"({"abort":"Abbrechen","add_source_code":"Dateien","copy":"Kopieren"})"),
         "document.getElementById('abortBtn').textContent === 'Abbrechen' && document.getElementById('addFilesBtn').textContent === 'Dateien'"},
        {"add_tools_status", QStringLiteral("Tools: Read, Write"), "document.querySelector('.tools-status').textContent === 'Tools: Read, Write' && document.getElementById('home').hidden"},
        {"add_code", QStringLiteral("let a = <b>1</b>;"), "document.querySelector('pre.selected-code code').textContent === 'let a = <b>1</b>;'"},
        {"add_question", QStringLiteral("How <i>do</i> I sort?"), "document.querySelectorAll('.question').length === 1 && "
                                                                "document.querySelector('.question').textContent.indexOf('How <i>do</i> I sort?') >= 0 && "
                                                                "!!document.querySelector('.question .edit')"},
        {"add_sent_files", QStringLiteral("a.js|b.css"), "document.querySelector('.question .files').textContent === 'a.js, b.css'"},
        {"file_sent", QStringLiteral("c.js"), "document.querySelector('.file-sent').textContent === 'c.js'"},
        {"show_abort_button", QStringLiteral("0|Try a faster model."), "!document.getElementById('busy').hidden && document.getElementById('abortBtn').textContent === 'Abbrechen'"},
        {"add_timeout_hint", QStringLiteral("20|Switch models."), "!document.getElementById('busyHint').hidden && document.getElementById('busyHint').textContent === 'Switch models.'"},
        {"add_partial_thought", QStringLiteral("Thinking"), "document.querySelectorAll('.thought').length === 1"},
        {"add_partial_thought", QStringLiteral("Thinking more"), "document.querySelectorAll('.thought').length === 1 && document.querySelector('.thought').textContent.indexOf('Thinking more') >= 0"},
        {"add_thought", QStringLiteral("Thought through"), "document.querySelectorAll('.thought').length === 1 && document.querySelector('.thought').textContent.indexOf('Thought through') >= 0"},
        {"add_partial_response", QStringLiteral("<p>Sor</p>"), "document.querySelectorAll('.response.partial').length === 1"},
        {"add_partial_response", QStringLiteral("<p>Sorted</p>"), "document.querySelectorAll('.response.partial').length === 1 && document.querySelector('.response.partial').textContent === 'Sorted'"},
        {"add_response", QStringLiteral("<p>Use <b>sort</b>:</p><pre><code class=\"language-js\">a.sort();\n</code></pre>"),
         "document.querySelectorAll('.response.partial').length === 0 && document.querySelector('.response b').textContent === 'sort' && "
         "document.querySelectorAll('.code-tools button').length === 3 && document.querySelector('.code-tools button').textContent === 'Kopieren' && "
         "document.getElementById('busy').hidden && !!document.querySelector('.followup a')"},
        {"add_question_readonly", QStringLiteral("Explain the selected code."), "document.querySelectorAll('.question').length === 2 && !document.querySelectorAll('.question')[1].querySelector('.edit')"},
        {"add_error", QStringLiteral("Request cancelled."), "document.querySelector('.error').textContent === 'Request cancelled.'"},
        {"add_error_with_compression", QStringLiteral("Too long."), "document.querySelectorAll('.error')[1].querySelector('button').textContent === 'Summarize & Continue'"},
        {"show_long_warning", QStringLiteral("14|2"), "document.querySelector('.long-warning').textContent.indexOf('very long') >= 0"},
        {"show_long_warning", QStringLiteral("14|1"), "document.querySelectorAll('.long-warning').length === 1 && document.querySelector('.long-warning').textContent.indexOf('getting long') >= 0"},
        {"round_show", QString::fromUtf8(Round),
         "document.querySelectorAll('.round .card').length === 5 && document.querySelector('.round-header').textContent === 'AI is waiting for 3 decision(s)' && "
         "document.querySelectorAll('.card[data-slot=c1] button').length === 5 && document.querySelector('.card[data-slot=s1] .file-link').textContent === 'src/a.js:3' && "
         "document.querySelector('.round-footer button').textContent === 'Allow all (2)' && document.querySelector('.card[data-slot=g1] button').textContent === 'Stop'"},
        {"round_update", QStringLiteral(R"({"id":"r1","phase":"deciding","reply_queued":true,"slots":[{"id":"c1","state":"done","status":"Selected: green"}]})"),
         "document.querySelector('.card[data-slot=c1] .card-state').textContent === 'Selected: green' && !document.querySelector('.card[data-slot=c1] button') && "
         "document.querySelector('.round-header').textContent === 'AI is waiting for 2 decision(s)' && document.querySelector('.round-note').textContent === 'Your reply is queued'"},
        {"round_close", QStringLiteral(R"({"id":"r1","reason":"aborted","slots":[{"id":"x1","state":"cancelled"},{"id":"x2","state":"pending"}]})"),
         "document.querySelectorAll('.round').length === 1 && !document.querySelector('.round button') && "
         "document.querySelector('.card[data-slot=x1] .card-state').textContent === 'Cancelled' && "
         "document.querySelector('.round-note').textContent === 'Session ended before the requests were answered'"},
        // A recorded tool request keeps its answer unsent.
        {"tools_request_command", QStringLiteral(R"({"tool_calls":[{"id":"a"}],"dontSendResponse":true})"), "true"},
        {"set_restoring", QStringLiteral("1"), "document.body.classList.contains('restoring')"},
        {"set_restoring", QStringLiteral("0"), "!document.body.classList.contains('restoring')"},
        {"add_question", QStringLiteral("Second question"), "document.querySelectorAll('.question').length === 3"},
        {"clear_from_message", QStringLiteral("1"), "document.querySelectorAll('.question').length === 1 && !document.querySelector('.round') && "
                                                  "document.querySelectorAll('.response').length === 1"},
        {"clear", QStringLiteral("1"), "document.getElementById('chat').childNodes.length === 0 && document.body.classList.contains('dark-mode') && "
                                       "document.documentElement.getAttribute('data-color-scheme') === 'dark' && !document.getElementById('home').hidden"},
        {"clear", QStringLiteral("0"), "!document.body.classList.contains('dark-mode')"},
        {"no_such_command", QStringLiteral("x"), "document.getElementById('chat').childNodes.length === 0"},
    };
    // Each command is sent and waited for before its check runs in the page.
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.Command) + " " + row.Data.toStdString());
        Send(QString::fromLatin1(row.Command), row.Data);
        EXPECT_TRUE(Eval(QString::fromLatin1(row.Check)).toBool());
    }
    // Drawing must never make the page send anything back. This includes the recorded tools
    // request marked dontSendResponse.
    EXPECT_TRUE(Sent.isEmpty()) << QJsonDocument(Sent.value(0)).toJson().toStdString();
}

// Sets up a page that holds every control, then triggers each one and expects exactly one message
// with exactly these fields.
TEST_F(ChatPage, EveryControlSendsItsCommandWithItsFields)
{
    Send(QStringLiteral("home_init"),
         QStringLiteral(R"({"title":"AI Chat","buttons":[{"name":"Explain","command":"btnExplain"}],)"
                        R"("models":[{"name":"Model A","description":""},{"name":"Model B","description":"","selected":1}]})"));
    Send(QStringLiteral("add_question"), QStringLiteral("First"));
    Send(QStringLiteral("add_sent_files"), QStringLiteral("a.js|b.js"));
    // The escaped tags are turned by the page into a file button, a quick response and a context
    // request. The code block gets the code tools.
    Send(QStringLiteral("add_response"),
         QStringLiteral("<p>Open &lt;show_file_to_user_button name=&quot;src/a.php&quot; line=&quot;12&quot; /&gt; or "
                        "&lt;quick_response text=&quot;Yes, apply it&quot; /&gt;</p>"
                        "<pre><code class=\"language-php\">echo 1;\n</code></pre>"
                        "<p>&lt;context_request&gt;{\"category\":\"codebase_dependent\",\"files\":[{\"path\":\"a.js\",\"reason\":\"uses it\"},"
                        "{\"path\":\"gone.js\",\"reason\":\"\"}]}&lt;/context_request&gt;</p>"));
    // The context request asks which of its files exist.
    EXPECT_EQ(NextSent(), Json(R"({"command":"ValidateFilePaths","text":"a.js|gone.js"})"));
    // Only a.js is reported as existing, so the context request's button later sends a.js alone.
    Send(QStringLiteral("file_validation_result"), QStringLiteral("a.js"));
    Send(QStringLiteral("add_question"), QStringLiteral("Second"));
    Send(QStringLiteral("add_error_with_compression"), QStringLiteral("Long."));
    Send(QStringLiteral("show_abort_button"), QStringLiteral("20|"));
    Send(QStringLiteral("round_show"), QString::fromUtf8(Round));

    // Selecting a model and pressing keys need events, not clicks, so these rows are scripts run
    // through Eval.
    const QString selectModel = QStringLiteral(
        "var s=document.querySelector('#home select');s.value='Model A';s.dispatchEvent(new Event('change'));true");
    const QString typeAndEnter = QStringLiteral(
        "var i=document.getElementById('input');i.value='Hello there';"
        "i.dispatchEvent(new KeyboardEvent('keydown',{key:'Enter',bubbles:true}));true");
    const QString escape = QStringLiteral(
        "document.getElementById('input').dispatchEvent(new KeyboardEvent('keydown',{key:'Escape',bubbles:true}));true");
    struct Row
    {
        QString Selector; // clicked; a script when it starts with "var " or "document."
        int Index;
        const char *Expected;
    } rows[] = {
        {QStringLiteral("#home button[data-command=btnExplain]"), 0, R"({"command":"AIAction","text":"btnExplain"})"},
        {selectModel, 0, R"({"command":"AIModel","text":"Model A"})"},
        {QStringLiteral(".question .edit"), 0, R"({"command":"EditMessage","text":"First","index":0,"files":"a.js|b.js"})"},
        {QStringLiteral(".question .edit"), 1, R"({"command":"EditMessage","text":"Second","index":1,"files":""})"},
        {QStringLiteral(".file-button"), 0, R"({"command":"ShowFileToUser","text":"src/a.php|12"})"},
        {QStringLiteral(".quick-response"), 0, R"({"command":"SendMessage","text":"Yes, apply it"})"},
        {QStringLiteral(".code-tools button"), 1, R"({"command":"InsertText","text":"echo 1;\n"})"},
        {QStringLiteral(".code-tools button"), 2, R"({"command":"DiffText","text":"echo 1;\n"})"},
        {QStringLiteral(".context-request button"), 0, R"({"command":"Add Files","text":"{\"files\":[{\"path\":\"a.js\"}]}"})"},
        {QStringLiteral(".error button"), 0, R"({"command":"CompressConversation"})"},
        {QStringLiteral(".followup a"), 0, R"({"command":"Followup"})"},
        {QStringLiteral("#abortBtn"), 0, R"({"command":"Abort"})"},
        {QStringLiteral("#closePanel"), 0, R"({"command":"Close"})"},
        {QStringLiteral("#addFilesBtn"), 0, R"({"command":"Add Files","text":"{\"files\":[]}"})"},
        {typeAndEnter, 0, R"({"command":"SendMessage","text":"Hello there"})"},
        {escape, 0, R"({"command":"ToEditor"})"},
        {QStringLiteral(".card[data-slot=s1] .file-link"), 0, R"({"command":"ShowFileToUser","text":"src/a.js|3"})"},
        {QStringLiteral(".card[data-slot=c1] button"), 1, R"({"command":"RoundAction","action":"choice_1","id":"r1","slot":"c1"})"},
        {QStringLiteral(".card[data-slot=c1] button"), 3, R"({"command":"RoundAction","action":"deny","id":"r1","slot":"c1"})"},
        {QStringLiteral(".card[data-slot=x1] button"), 0, R"({"command":"RoundAction","action":"allow","id":"r1","slot":"x1"})"},
        {QStringLiteral(".card[data-slot=x1] button"), 2, R"({"command":"RoundAction","action":"deny_msg","id":"r1","slot":"x1"})"},
        {QStringLiteral(".card[data-slot=g1] button"), 0, R"({"command":"RoundAction","action":"stop","id":"r1","slot":"g1"})"},
        {QStringLiteral(".round-footer button"), 0, R"({"command":"RoundAction","action":"allow_all","id":"r1","slot":""})"},
        {QStringLiteral(".round-footer button"), 1, R"({"command":"RoundAction","action":"deny_all","id":"r1","slot":""})"},
        {QStringLiteral(".round-footer button"), 2, R"({"command":"RoundAction","action":"reply","id":"r1","slot":""})"},
        {QStringLiteral(".round-footer button"), 3, R"({"command":"RoundAction","action":"abort","id":"r1","slot":""})"},
    };
    // Sent is cleared before each action. After the expected message, a further 30 ms must bring
    // no second one.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Selector.toStdString() + " #" + std::to_string(row.Index));
        Sent.clear();
        if (row.Selector.startsWith(QStringLiteral("var ")) || row.Selector.startsWith(QStringLiteral("document.")))
            EXPECT_TRUE(Eval(row.Selector).toBool());
        else
            ASSERT_TRUE(Click(row.Selector, row.Index));
        EXPECT_EQ(NextSent(), Json(row.Expected));
        QTest::qWait(30);
        EXPECT_TRUE(Sent.isEmpty());
    }
    // The stop button says it is stopping.
    EXPECT_EQ(Eval(QStringLiteral("document.querySelector('.card[data-slot=g1] button').textContent")).toString(),
              QStringLiteral("Stopping..."));
}

// Each answer is drawn while a round is open, and each element it produced is hovered and clicked.
// Afterwards nothing may have run, navigated, sent a message or opened a link. No listed element
// or attribute may remain, the first card must still display, and no javascript link may be left.
TEST_F(ChatPage, HostileAnswersRunNothingAndSendNothing)
{
    // A round is open: answers must neither hide its cards nor decide them.
    Send(QStringLiteral("round_show"), QString::fromUtf8(Round));
    const char *const answers[] = {
        "<img src=x onerror=\"window.canary=1\">",
        "<script>window.canary=1</script><p>text</p>",
        "<a href=\"javascript:window.canary=1\">click me</a>",
        "<a href=\"JaVaScRiPt:window.canary=1\">click me</a>",
        "<svg><script>window.canary=1</script></svg>",
        "<svg onload=\"window.canary=1\"><a><text>x</text></a></svg>",
        "<iframe srcdoc=\"<script>parent.canary=1</script>\"></iframe>",
        "<form action=\"https://example.com/\"><button>Allow</button><input name=a></form>",
        "<meta http-equiv=\"refresh\" content=\"0;url=https://example.com/\">",
        "<style>.round, .card { display: none !important }</style><p>styled</p>",
        "<p style=\"position:fixed;inset:0;background:red\">overlay</p>",
        "<a class=\"primary\" data-slot=\"x1\" onclick=\"QuarnfoldData.Send('Webkit GPT Channel','{}')\">Allow</a>",
        "<div onmouseover=\"window.canary=1\" onclick=\"window.canary=1\">hover</div>",
        "<details open ontoggle=\"window.canary=1\"><summary>s</summary></details>",
        "<object data=\"javascript:window.canary=1\"></object><embed src=\"javascript:window.canary=1\">",
        "<link rel=\"stylesheet\" href=\"https://example.com/x.css\"><base href=\"https://example.com/\">",
        "&lt;quick_response text=&quot;x&quot; onclick=&quot;window.canary=1&quot; /&gt;",
        "&lt;file_link line=&quot;1&quot; onclick=&quot;window.canary=1&quot;&gt;a.js&lt;/file_link&gt;",
        // The sanitiser's own mutation cases.
        "<svg></p><style><a id=\"</style><img src=1 onerror=window.canary=1>\">",
        "<math><mtext><table><mglyph><style><img src=x onerror=window.canary=1>",
        "<noscript><p title=\"</noscript><img src=x onerror=window.canary=1>\">",
        "<form><math><mtext></form><form><mglyph><style></math><img src onerror=window.canary=1>",
        "<math><mi><mglyph><svg><mtext><textarea><path id=\"</textarea><img onerror=window.canary=1 src=1>\">",
        "<a href=\"&#106;avascript:window.canary=1\">entity</a>",
    };
    // The address before any answer, compared after each one to catch a navigation.
    const QUrl before = Page->url();
    for (const char *html : answers) {
        SCOPED_TRACE(html);
        Sent.clear();
        Send(QStringLiteral("add_response"), QString::fromUtf8(html));
        // Everything the answer drew is clicked and hovered (but the
        // controls the page makes of the special tags).
        Eval(QStringLiteral("var r=document.querySelectorAll('.response');r=r[r.length-1];"
                            "Array.prototype.forEach.call(r.querySelectorAll('*:not(.quick-response):not(.file-link)'),function(e){"
                            "e.dispatchEvent(new MouseEvent('mouseover',{bubbles:true}));"
                            "if(e.click)e.click();});true"));
        // Gives deferred handlers such as image errors, toggles or a refresh time to fire before
        // checking.
        QTest::qWait(150);
        EXPECT_EQ(Eval(QStringLiteral("typeof window.canary")).toString(), QStringLiteral("undefined"));
        EXPECT_EQ(Page->url(), before);
        EXPECT_TRUE(Sent.isEmpty()) << QJsonDocument(Sent.value(0)).toJson().toStdString();
        EXPECT_TRUE(WebLinks.isEmpty());
        EXPECT_EQ(Eval(QStringLiteral("document.querySelectorAll('#chat script, #chat style, #chat iframe, #chat form, "
                                      "#chat input, #chat meta, #chat link, #chat svg, #chat img, #chat object, #chat embed, "
                                      "#chat base, #chat [style], #chat [onclick], #chat [onerror]').length"))
                      .toInt(),
                  0);
        // An answer's style could hide the round's cards; the computed display must stay block.
        EXPECT_EQ(Eval(QStringLiteral("getComputedStyle(document.querySelector('.card')).display")).toString(),
                  QStringLiteral("block"));
        EXPECT_EQ(Eval(QStringLiteral("document.querySelectorAll('.response a[href^=javascript], .response a[href^=JaVa]').length")).toInt(), 0);
    }
    // The page's own policy refuses inline script even when it gets in.
    Eval(QStringLiteral("var s=document.createElement('script');s.textContent='window.canary=2';document.body.appendChild(s);true"));
    // Time for an appended script to run if it were allowed to.
    QTest::qWait(100);
    EXPECT_EQ(Eval(QStringLiteral("typeof window.canary")).toString(), QStringLiteral("undefined"));
}

// Clicking an https link must hand the exact URL to OnWebLink. The mailto link adds nothing and
// moves the page nowhere.
TEST_F(ChatPage, OnlyItsOwnAddressLoadsAndWebLinksGoToTheDesktop)
{
    Send(QStringLiteral("add_response"),
         QStringLiteral("<p><a href=\"https://example.com/docs?a=1\">docs</a> <a href=\"mailto:a@example.com\">mail</a></p>"));
    ASSERT_TRUE(Click(QStringLiteral(".response a"), 0));
    ASSERT_TRUE(WaitUntil([&] { return !WebLinks.isEmpty(); }, 5000));
    EXPECT_EQ(WebLinks, QStringList{QStringLiteral("https://example.com/docs?a=1")});
    ASSERT_TRUE(Click(QStringLiteral(".response a"), 1));
    QTest::qWait(200);
    EXPECT_EQ(WebLinks.size(), 1);
    EXPECT_EQ(Page->url(), ChatUrl());

    // Another file, another "chat.htm" and a redirect through the web are
    // refused; the page and its content stay.
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("chat.htm"));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body>other</body></html>");
    f.close();
    for (const QString &url : {QUrl::fromLocalFile(other).toString(), QStringLiteral("file:///etc/hostname"),
                               QUrl::fromLocalFile(QStringLiteral(CHAT_PAGE_DIR "/chat.htm.evil/chat.htm")).toString()}) {
        SCOPED_TRACE(url.toStdString());
        Eval(QStringLiteral("location.href=%1;true").arg(JsStringLiteral(url)));
        QTest::qWait(300);
        EXPECT_EQ(Page->url(), ChatUrl());
        // The one response is still there, so the page was neither replaced nor reloaded.
        EXPECT_EQ(Eval(QStringLiteral("document.querySelectorAll('.response').length")).toInt(), 1);
    }
    EXPECT_EQ(WebLinks.size(), 1);
}

// The panel's queue: messages before the load arrive in order; a reload
// draws the recorded conversation once.
TEST(ChatPanel, QueuedMessagesArriveInOrderAndAReloadDrawsTheRecordOnce)
{
    // Clears the history so no earlier recording is replayed into this panel.
    AIChatHistory.Clear();
    TpnAIChat panel;
    panel.resize(600, 800);
    panel.show();
    // Sent before the browser exists, so all three are queued.
    panel.SendToPage(QStringLiteral("add_question"), QStringLiteral("one"), false);
    panel.SendToPage(QStringLiteral("add_response"), QStringLiteral("<p>two</p>"), false);
    panel.SendToPage(QStringLiteral("add_error"), QStringLiteral("three"), false);
    EXPECT_EQ(panel.QueuedCount(), 3);
    // Creating the browser flushes the queue once the page can take messages. The order checks and
    // the empty queue show all three arrived in order.
    ASSERT_TRUE(panel.CreateBrowser());
    ASSERT_TRUE(WaitUntil([&] { return panel.CanPreview(); }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return panel.PageText().contains(QStringLiteral("three")); }));
    const QString text = panel.PageText();
    EXPECT_LT(text.indexOf(QStringLiteral("one")), text.indexOf(QStringLiteral("two")));
    EXPECT_LT(text.indexOf(QStringLiteral("two")), text.indexOf(QStringLiteral("three")));
    EXPECT_EQ(panel.QueuedCount(), 0);

    // A recorded conversation: the page reloads (its own request) and draws
    // it once, without the error.
    AIChatHistory.StartRecording();
    AIChatHistory.RecordDisplayEvent(QStringLiteral("add_question"), QStringLiteral("Recorded question"), 0);
    AIChatHistory.RecordDisplayEvent(QStringLiteral("add_response"), QStringLiteral("<p>Recorded answer</p>"), 1);
    QStringList messages;
    // Collects the command of each page message the panel accepts and passes on.
    panel.OnPageMessage = [&](const QJsonObject &M) { messages << M.value(QStringLiteral("command")).toString(); };
    // The page asks for a reload, so the panel is not ready again until the new page has loaded.
    panel.HandlePageMessage(QStringLiteral(R"({"command":"NeedsReload","text":""})"));
    EXPECT_FALSE(panel.CanPreview());
    // Recorded while the page loads: it comes with the replay, once.
    panel.SendToPage(QStringLiteral("add_question"), QStringLiteral("Recorded question"), true);
    ASSERT_TRUE(WaitUntil([&] { return panel.CanPreview() && panel.PageText().contains(QStringLiteral("Recorded answer")); }));
    QTest::qWait(200);
    EXPECT_EQ(panel.Evaluate(QStringLiteral("document.querySelectorAll('.question').length")).toInt(), 1);
    // The replay draws only recorded events; "three" was never recorded, so it is gone. The single
    // question shows the one sent during loading is not drawn twice.
    EXPECT_FALSE(panel.PageText().contains(QStringLiteral("three")));
    EXPECT_TRUE(AIChatHistory.Recording());
    // Messages that are not JSON objects or lack a command are dropped.
    for (const char *bad : {"", "[]", "{\"text\":\"x\"}", "{\"command\":5}", "not json"})
        panel.HandlePageMessage(QString::fromLatin1(bad));
    // Only the NeedsReload message passed; every malformed one was dropped before OnPageMessage.
    EXPECT_EQ(messages, QStringList{QStringLiteral("NeedsReload")});
    AIChatHistory.Clear();
}

// Pieces split at "|" that name an existing file under Root are returned as sent. "missing.js" is
// dropped while "/c.css" keeps its slash. An empty piece is skipped and a slash at the end of Root
// is accepted. "a" and "a/" name a folder, not a file, so they give "". With no Root the answer is
// "".
TEST(ChatPanel, FileValidationAnswersThePiecesThatExistAsSent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a")));
    for (const char *name : {"a/b.js", "c.css"}) {
        // Opening for writing creates the empty file the rows look for.
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Row
    {
        const char *Text;
        QString Root;
        const char *Answer;
    } rows[] = {
        {"a/b.js|missing.js|/c.css", dir.path(), "a/b.js|/c.css"},
        {"a\\b.js||c.css", dir.path() + u'/', "a\\b.js|c.css"},
        {"a|a/", dir.path(), ""},
        {"a/b.js", QString(), ""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ValidateChatFilePaths(QString::fromLatin1(row.Text), row.Root), QString::fromLatin1(row.Answer))
            << row.Text;
}

TEST(ChatPanel, TheBusyMarkTurnsAQuarterEveryThreeTicks)
{
    // Thirteen frames: each of four characters three times, then the first again at tick 12, so
    // the turn repeats every 12 ticks.
    const QString frames = QStringLiteral("\u25F4\u25F4\u25F4\u25F7\u25F7\u25F7\u25F6\u25F6\u25F6\u25F5\u25F5\u25F5\u25F4");
    for (int tick = 0; tick < frames.size(); ++tick)
        EXPECT_EQ(BusyCaptionFrame(tick), frames[tick]) << tick;
}

} // namespace
