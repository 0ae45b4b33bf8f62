// The model-provider adapters: requests translated to each provider's form,
// streamed answers assembled into the service's answer shape, errors.
#include "aibackend.h"
#include "qf_ai.h"
#include "standinserver.h"

#include <gtest/gtest.h>

namespace {

// Builds a provider config whose model table maps display names to provider ids, one per line. The
// spaces around the second entry's equals sign are trimmed, since the goldens send model-5. The
// key is later checked to appear only in headers, and CreditsLeft comes back as remaining_credits.
TAIServiceConfig Provider(const QString &Protocol, const QString &Url)
{
    TAIServiceConfig c;
    c.Protocol = Protocol;
    c.BaseUrl = Url;
    c.Key = QStringLiteral("sk-secret-key");
    c.Models = QStringLiteral("Claude Sonnet=model-s\nOpenAI GPT-5 = model-5\n");
    c.Engine = QStringLiteral("OpenAI GPT-5");
    c.CreditsLeft = 55;
    return c;
}

// Invalid or non-object JSON gives an empty object, so a failed parse shows up as missing keys in
// the assertions.
QJsonObject Parse(const QByteArray &B) { return QJsonDocument::fromJson(B).object(); }
QJsonObject Parse(const QString &S) { return Parse(S.toUtf8()); }

// A conversation with a tool round and an image, in the service's shape.
QJsonObject ToolRoundRequest(bool CompactTools)
{
    // The call is in the OpenAI form with its arguments as a JSON string; the Anthropic golden
    // expects them parsed into an input object.
    const QJsonObject call{{QStringLiteral("id"), QStringLiteral("call_7")},
                           {QStringLiteral("type"), QStringLiteral("function")},
                           {QStringLiteral("function"), QJsonObject{{QStringLiteral("name"), QStringLiteral("read_file")},
                                                                    {QStringLiteral("arguments"), QStringLiteral("{\"path\":\"a.js\"}")}}}};
    // The system message stays a message for OpenAI but moves to the top-level system field for
    // Anthropic. The thinking block is dropped for OpenAI and leads the assistant's content for
    // Anthropic, signature included.
    const QJsonArray messages{
        QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), QStringLiteral("Be brief.")}},
        QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), QStringLiteral("Read a.js")}},
        QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                    {QStringLiteral("content"), QStringLiteral("Reading.")},
                    {QStringLiteral("tool_use"), QJsonArray{call}},
                    {QStringLiteral("thinking_blocks"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("thinking")},
                                                                               {QStringLiteral("thinking"), QStringLiteral("hm")},
                                                                               {QStringLiteral("signature"), QStringLiteral("sig")}}}}},
    };
    // The path field lives only on the service side: neither golden carries it.
    const QJsonObject image{{QStringLiteral("type"), QStringLiteral("image")},
                            {QStringLiteral("source"), QJsonObject{{QStringLiteral("type"), QStringLiteral("base64")},
                                                                   {QStringLiteral("media_type"), QStringLiteral("image/png")},
                                                                   {QStringLiteral("data"), QStringLiteral("iVBOR")},
                                                                   {QStringLiteral("path"), QStringLiteral("/p/shot.png")}}}};
    // Both tool shapes must translate to the same goldens, so the adapter accepts either and
    // rewrites it into each provider's own form.
    const QJsonObject tool = CompactTools
                                 ? QJsonObject{{QStringLiteral("name"), QStringLiteral("read_file")},
                                               {QStringLiteral("description"), QStringLiteral("Reads")},
                                               {QStringLiteral("input_schema"), QJsonObject{{QStringLiteral("type"), QStringLiteral("object")}}}}
                                 : QJsonObject{{QStringLiteral("type"), QStringLiteral("function")},
                                               {QStringLiteral("function"), QJsonObject{{QStringLiteral("name"), QStringLiteral("read_file")},
                                                                                        {QStringLiteral("description"), QStringLiteral("Reads")},
                                                                                        {QStringLiteral("parameters"), QJsonObject{{QStringLiteral("type"), QStringLiteral("object")}}}}}};
    // The tool batch item carries the tool result as a JSON string in its prompt. It becomes a
    // tool message for OpenAI and a tool_result block for Anthropic. Its attached image follows
    // it, as a separate user message for OpenAI or as a second block in the same user turn for
    // Anthropic.
    return QJsonObject{
        {QStringLiteral("batch_items"),
         QJsonArray{QJsonObject{{QStringLiteral("prompt"), QStringLiteral("{\"tool_use_id\":\"call_7\",\"name\":\"read_file\",\"content\":\"x=1\",\"is_error\":false}")},
                                {QStringLiteral("action"), QStringLiteral("tool")},
                                {QStringLiteral("content"), QJsonArray{image}}}}},
        {QStringLiteral("selcode"), QString()},
        {QStringLiteral("engine"), QStringLiteral("OpenAI GPT-5")},
        {QStringLiteral("messages"), messages},
        {QStringLiteral("tools"), QJsonArray{tool}},
    };
}

// Runs a request to the end on the calling thread with an abort that is never triggered. Each
// partial answer text is collected when a list is given, and the callback's first argument is
// ignored.
THttpRequestResult RunSync(const TAIServiceConfig &C, const QString &Method, const QJsonObject &Request,
                           QStringList *Partials = nullptr)
{
    TAIHttpAbort abort;
    return RunProviderRequest(C, Method, QString::fromUtf8(QJsonDocument(Request).toJson(QJsonDocument::Compact)), abort,
                              [Partials](const QString &, const QString &Response) {
                                  if (Partials)
                                      *Partials << Response;
                              });
}

// A one-prompt ask turn with selected code and its file name, which the adapter frames into the
// user message, behind a system message.
QJsonObject Ask(const QString &Prompt, const QString &Engine = QStringLiteral("OpenAI GPT-5"))
{
    return QJsonObject{{QStringLiteral("batch_items"), QJsonArray{QJsonObject{{QStringLiteral("prompt"), Prompt},
                                                                                {QStringLiteral("action"), QStringLiteral("ask")}}}},
                       {QStringLiteral("selcode"), QStringLiteral("let a = 1;")},
                       {QStringLiteral("selcode_filename"), QStringLiteral("src/a.js")},
                       {QStringLiteral("engine"), Engine},
                       {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                                                           {QStringLiteral("content"), QStringLiteral("Sys")}}}}};
}

} // namespace

// Goldens of the translated tool round: tool result, image after it, the
// assistant's call, tools in the provider's form, both tool forms.
TEST(Provider, TranslatedToolRound)
{
    // QJsonObject keeps its keys sorted, so the goldens list keys alphabetically and compare as
    // exact bytes. OpenAI requests ask for usage in the stream, and Anthropic requests carry a
    // max_tokens of 8192.
    const QString openaiGolden = QStringLiteral(
        R"({"messages":[{"content":"Be brief.","role":"system"},{"content":"Read a.js","role":"user"},)"
        R"({"content":"Reading.","role":"assistant","tool_calls":[{"function":{"arguments":"{\"path\":\"a.js\"}","name":"read_file"},"id":"call_7","type":"function"}]},)"
        R"({"content":"x=1","role":"tool","tool_call_id":"call_7"},)"
        R"({"content":[{"image_url":{"url":"data:image/png;base64,iVBOR"},"type":"image_url"}],"role":"user"}],)"
        R"("model":"model-5","stream":true,"stream_options":{"include_usage":true},)"
        R"("tools":[{"function":{"description":"Reads","name":"read_file","parameters":{"type":"object"}},"type":"function"}]})");
    const QString anthropicGolden = QStringLiteral(
        R"({"max_tokens":8192,"messages":[{"content":[{"text":"Read a.js","type":"text"}],"role":"user"},)"
        R"({"content":[{"signature":"sig","thinking":"hm","type":"thinking"},{"text":"Reading.","type":"text"},{"id":"call_7","input":{"path":"a.js"},"name":"read_file","type":"tool_use"}],"role":"assistant"},)"
        R"({"content":[{"content":"x=1","is_error":false,"tool_use_id":"call_7","type":"tool_result"},{"source":{"data":"iVBOR","media_type":"image/png","type":"base64"},"type":"image"}],"role":"user"}],)"
        R"("model":"model-5","stream":true,"system":"Be brief.",)"
        R"("tools":[{"description":"Reads","input_schema":{"type":"object"},"name":"read_file"}]})");
    // One error string is reused for all four translations and checked only at the end, so any
    // message left in it by either form shows up there.
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact tools" : "function tools");
        QString error;
        EXPECT_EQ(QString::fromUtf8(TranslateProviderRequest(Provider(QStringLiteral("openai"), QString()), QStringLiteral("ai-prompt"),
                                                             ToolRoundRequest(compact), error)),
                  openaiGolden);
        EXPECT_EQ(QString::fromUtf8(TranslateProviderRequest(Provider(QStringLiteral("anthropic"), QString()), QStringLiteral("ai-prompt"),
                                                             ToolRoundRequest(compact), error)),
                  anthropicGolden);
        EXPECT_TRUE(error.isEmpty());
    }
}

// A chat turn frames the selected code; a PDF becomes a file part or a
// document block; a model without a table entry is refused before sending.
TEST(Provider, TranslatedChatAndRefusal)
{
    QString error;
    // An empty base URL is enough here, since translation sends nothing.
    const QJsonObject o = Parse(TranslateProviderRequest(Provider(QStringLiteral("openai"), QString()), QStringLiteral("ai-prompt"),
                                                         Ask(QStringLiteral("Why?")), error));
    const QJsonArray m = o.value(QStringLiteral("messages")).toArray();
    // Only the system message and one user message are sent: the selected code is framed with its
    // file name in a plain fence ahead of the prompt.
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[1].toObject().value(QStringLiteral("content")).toString(),
              QStringLiteral("Selected code from the file src/a.js:\n```\nlet a = 1;\n```\n\nWhy?"));
    // No tools key is sent when the request offers none.
    EXPECT_FALSE(o.contains(QStringLiteral("tools")));

    QJsonObject pdf = Ask(QStringLiteral("Read"));
    QJsonArray msgs = pdf.value(QStringLiteral("messages")).toArray();
    // Appends a PDF document block in the service's shape; its path is used only by the OpenAI
    // form, as the file name.
    msgs.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                            {QStringLiteral("content"), QJsonArray{QJsonObject{
                                {QStringLiteral("type"), QStringLiteral("document")},
                                {QStringLiteral("source"), QJsonObject{{QStringLiteral("type"), QStringLiteral("base64")},
                                                                       {QStringLiteral("media_type"), QStringLiteral("application/pdf")},
                                                                       {QStringLiteral("data"), QStringLiteral("JVBER")},
                                                                       {QStringLiteral("path"), QStringLiteral("/d/spec.pdf")}}}}}}});
    pdf.insert(QStringLiteral("messages"), msgs);
    const QJsonObject po = Parse(TranslateProviderRequest(Provider(QStringLiteral("openai"), QString()), QStringLiteral("ai-prompt"), pdf, error));
    // Index 1 because the system message stays first for OpenAI; the document becomes a file part
    // with a data URL and the path's last segment as its file name.
    EXPECT_EQ(QJsonDocument(po.value(QStringLiteral("messages")).toArray()[1].toObject().value(QStringLiteral("content")).toArray()).toJson(QJsonDocument::Compact),
              QByteArray(R"([{"file":{"file_data":"data:application/pdf;base64,JVBER","filename":"spec.pdf"},"type":"file"}])"));
    const QJsonObject ao = Parse(TranslateProviderRequest(Provider(QStringLiteral("anthropic"), QString()), QStringLiteral("ai-prompt"), pdf, error));
    // Index 0 because the system message leaves the Anthropic list; the block keeps its shape and
    // only loses the path.
    EXPECT_EQ(QJsonDocument(ao.value(QStringLiteral("messages")).toArray()[0].toObject().value(QStringLiteral("content")).toArray()[0].toObject()).toJson(QJsonDocument::Compact),
              QByteArray(R"({"source":{"data":"JVBER","media_type":"application/pdf","type":"base64"},"type":"document"})"));

    TStandIn s;
    ASSERT_TRUE(s.Ok());
    // Claude Haiku is missing from the config's table, so the adapter answers 400 in the service's
    // error shape without contacting the server, as the empty request log confirms.
    const THttpRequestResult r = RunSync(Provider(QStringLiteral("openai"), s.Url()), QStringLiteral("ai-prompt"),
                                         Ask(QStringLiteral("Hi"), QStringLiteral("Claude Haiku")));
    EXPECT_EQ(r.Code, 400);
    EXPECT_EQ(Parse(r.Content).value(QStringLiteral("error")).toString(),
              QStringLiteral("The model \"Claude Haiku\" has no entry in the AI service's model table"));
    EXPECT_TRUE(Parse(r.Content).value(QStringLiteral("is_error")).toBool());
    EXPECT_TRUE(s.Requests().isEmpty());
}

// Streamed answers from both providers: text, a tool call split over chunks,
// thinking blocks, usage; the key only in the provider's header.
TEST(Provider, StreamedAnswers)
{
    TStandIn s;
    ASSERT_TRUE(s.Ok());
    for (const char *protocol : {"openai", "anthropic"}) {
        SCOPED_TRACE(protocol);
        const TAIServiceConfig c = Provider(QString::fromLatin1(protocol), s.Url() + QStringLiteral("/v1"));
        // With tools offered the model asks for list_files.
        QJsonObject q = Ask(QStringLiteral("What is here?"));
        // Only the tools array is borrowed from the tool-round request, in the function form.
        q.insert(QStringLiteral("tools"), ToolRoundRequest(false).value(QStringLiteral("tools")));
        const THttpRequestResult r = RunSync(c, QStringLiteral("ai-prompt"), q);
        ASSERT_EQ(r.Code, 200) << r.Content.toStdString();
        const QJsonObject a = Parse(r.Content);
        // The answer's markdown arrives already rendered as HTML.
        EXPECT_EQ(a.value(QStringLiteral("response")).toString(), QStringLiteral("<p>Let me look.</p>\n"));
        EXPECT_EQ(a.value(QStringLiteral("remaining_credits")).toInt(), 55);
        // 1200 in, 300 out for "OpenAI GPT-5" (600 tokens a credit): 0.5 + 0.5.
        EXPECT_EQ(a.value(QStringLiteral("credits_spent")).toInt(), 1);
        // In the answer, tool_use is a string holding a JSON array, while the history keeps it as
        // an array; the comparison below relies on both forms.
        const QJsonArray calls = QJsonDocument::fromJson(a.value(QStringLiteral("tool_use")).toString().toUtf8()).array();
        ASSERT_EQ(calls.size(), 1);
        // The arguments stay the exact string the model streamed, spaces included, even though
        // they arrived over several chunks.
        EXPECT_EQ(QJsonDocument(calls[0].toObject()).toJson(QJsonDocument::Compact),
                  QByteArray(R"({"function":{"arguments":"{\"path\": \".\", \"recursive\": false}","name":"list_files"},"id":"call_1","type":"function"})"));
        const QJsonArray history = a.value(QStringLiteral("history")).toArray();
        // The history holds the system message, the user turn and the assistant's reply with its
        // tool call.
        ASSERT_EQ(history.size(), 3);
        EXPECT_EQ(history[2].toObject().value(QStringLiteral("tool_use")).toArray(), calls);

        // The tool's result goes back; the model answers with it.
        QJsonObject round{{QStringLiteral("batch_items"),
                           QJsonArray{QJsonObject{{QStringLiteral("prompt"), QStringLiteral("{\"tool_use_id\":\"call_1\",\"name\":\"list_files\",\"content\":\"a.js b.css\",\"is_error\":false}")},
                                                  {QStringLiteral("action"), QStringLiteral("tool")}}}},
                          {QStringLiteral("engine"), QStringLiteral("OpenAI GPT-5")},
                          {QStringLiteral("messages"), history}};
        // The partials confirm that streamed text reaches the callback before the final answer.
        QStringList partials;
        const THttpRequestResult r2 = RunSync(c, QStringLiteral("ai-prompt"), round, &partials);
        ASSERT_EQ(r2.Code, 200) << r2.Content.toStdString();
        const QJsonObject a2 = Parse(r2.Content);
        EXPECT_EQ(a2.value(QStringLiteral("response")).toString(), QStringLiteral("<p>The folder holds: a.js b.css</p>\n"));
        EXPECT_FALSE(a2.contains(QStringLiteral("tool_use")));
        EXPECT_FALSE(partials.isEmpty());
        EXPECT_EQ(a2.value(QStringLiteral("history")).toArray().size(), 5);
    }
    // Thinking comes back as thought and opaque blocks, and goes out again.
    const TAIServiceConfig c = Provider(QStringLiteral("anthropic"), s.Url() + QStringLiteral("/v1"));
    const THttpRequestResult r = RunSync(c, QStringLiteral("ai-prompt"), Ask(QStringLiteral("Think")));
    const QJsonObject a = Parse(r.Content);
    EXPECT_EQ(a.value(QStringLiteral("thought")).toString(), QStringLiteral("Thinking it over."));
    const QJsonArray blocks = a.value(QStringLiteral("thinking_blocks")).toArray();
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].toObject().value(QStringLiteral("signature")).toString(), QStringLiteral("sig-17"));
    QString error;
    QJsonObject again = Ask(QStringLiteral("More"));
    again.insert(QStringLiteral("messages"), a.value(QStringLiteral("history")));
    // With the returned history fed back, the assistant message sits at index 1 once the system
    // message is lifted out. Its first block must equal the received one exactly.
    const QJsonObject out = Parse(TranslateProviderRequest(c, QStringLiteral("ai-prompt"), again, error));
    EXPECT_EQ(out.value(QStringLiteral("messages")).toArray()[1].toObject().value(QStringLiteral("content")).toArray()[0].toObject(),
              blocks[0].toObject());

    // Headers: the key only where the provider reads it; never in a body.
    for (const QJsonObject &q : s.Requests()) {
        const QJsonObject h = q.value(QStringLiteral("headers")).toObject();
        const bool anthropic = q.value(QStringLiteral("path")).toString().endsWith(QStringLiteral("/messages"));
        EXPECT_EQ(h.value(anthropic ? QStringLiteral("x-api-key") : QStringLiteral("Authorization")).toString(),
                  anthropic ? QStringLiteral("sk-secret-key") : QStringLiteral("Bearer sk-secret-key"));
        EXPECT_FALSE(q.value(QStringLiteral("body")).toString().contains(QStringLiteral("sk-secret-key")));
    }
}

// Provider errors in the service's error shape.
TEST(Provider, Errors)
{
    struct Row
    {
        const char *Name;
        QJsonObject Reply;
        int Code;
        QString Error;
    };
    auto err = [](int Status, const char *Type, const char *Message) {
        return QJsonObject{{QStringLiteral("status"), Status},
                           {QStringLiteral("json"), QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("type"), QString::fromLatin1(Type)},
                                                                                                      {QStringLiteral("message"), QString::fromLatin1(Message)}}}}}};
    };
    // The provider's message becomes the error text. A too-long prompt is wrapped in a sentence of
    // its own, a redirect reports the status text of 302, and a 200 whose body is not JSON turns
    // into 502.
    const Row rows[] = {
        {"401", err(401, "invalid_api_key", "Incorrect API key provided"), 401, QStringLiteral("Incorrect API key provided")},
        {"429", err(429, "rate_limit_error", "Rate limit reached"), 429, QStringLiteral("Rate limit reached")},
        {"500 without JSON", QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("raw"), QStringLiteral("upstream broke")}}, 500,
         QStringLiteral("upstream broke")},
        {"context length", err(400, "invalid_request_error", "prompt is too long: 210000 tokens > 200000 maximum"), 400,
         QStringLiteral("The conversation is too long for this model (prompt is too long: 210000 tokens > 200000 maximum)")},
        {"redirect", QJsonObject{{QStringLiteral("redirect"), QStringLiteral("http://127.0.0.1:9/elsewhere")}}, 302, HttpStatusText(302)},
        {"not JSON", QJsonObject{{QStringLiteral("status"), 200}, {QStringLiteral("raw"), QStringLiteral("{oops")}}, 502,
         QStringLiteral("The AI service's answer is not a JSON object")},
    };
    for (const char *protocol : {"openai", "anthropic"})
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(protocol) + " " + row.Name);
            const QString key = QString::fromLatin1(protocol) == u"openai" ? QStringLiteral("completions") : QStringLiteral("messages");
            TStandIn s(QJsonObject{{key, row.Reply}});
            ASSERT_TRUE(s.Ok());
            const THttpRequestResult r = RunSync(Provider(QString::fromLatin1(protocol), s.Url()), QStringLiteral("ai-prompt"), Ask(QStringLiteral("Hi")));
            EXPECT_EQ(r.Code, row.Code);
            EXPECT_EQ(Parse(r.Content).value(QStringLiteral("error")).toString(), row.Error);
            EXPECT_TRUE(Parse(r.Content).value(QStringLiteral("is_error")).toBool());
        }
}

// An endless stream ends at once on Abort, without an answer.
TEST(Provider, AbortEndsAnEndlessStream)
{
    TStandIn s(QJsonObject{{QStringLiteral("completions"), QJsonObject{{QStringLiteral("endless"), true}}}});
    ASSERT_TRUE(s.Ok());
    TAIServiceConfig c = Provider(QStringLiteral("openai"), s.Url());
    qf_ai::THttpGetThread t(QStringLiteral("ai-prompt"),
                            QString::fromUtf8(QJsonDocument(Ask(QStringLiteral("Go"))).toJson(QJsonDocument::Compact)), nullptr,
                            nullptr, false, c);
    QStringList partials;
    t.SetPartialResponseCallback([&](const QString &, const QString &Text) { partials << Text; });
    t.start();
    // Waits up to 10 s for two partial texts, which shows the stream is flowing before the cancel.
    ASSERT_TRUE(PumpUntil([&] { return partials.size() >= 2; }, 10000));
    QElapsedTimer clock;
    clock.start();
    // The cancel must end the thread within 500 ms. Result code -1 marks a request with no answer,
    // while the last partial still holds the text streamed so far.
    t.CancelRequest();
    ASSERT_TRUE(PumpUntil([&] { return t.isFinished(); }, 5000));
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_EQ(t.TmpResultRequest.Code, -1);
    EXPECT_TRUE(partials.last().startsWith(QStringLiteral("<p>more more")));
}

// Markdown answers: raw HTML escaped, file tags kept with only <, >, & escaped.
TEST(Provider, AnswerHtml)
{
    // The third row shows the file tag kept outside any paragraph while the text around it still
    // gets paragraphs. The fence's language becomes a language- class on the code element.
    const struct
    {
        const char *Markdown;
        const char *Html;
    } rows[] = {
        {"Hello **you**", "<p>Hello <strong>you</strong></p>\n"},
        {"<script>x</script>", "<p>&lt;script&gt;x&lt;/script&gt;</p>\n"},
        {"Text\n\n<write_to_ide_file_content name=\"a.js\">\nif (a < b && c) {}\n</write_to_ide_file_content>\n\nEnd",
         "<p>Text</p>\n&lt;write_to_ide_file_content name=\"a.js\"&gt;\nif (a &lt; b &amp;&amp; c) {}\n&lt;/write_to_ide_file_content&gt;\n<p>End</p>\n"},
        {"```js\nlet a = 1;\n```", "<pre><code class=\"language-js\">let a = 1;\n</code></pre>\n"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(AnswerMarkdownToHtml(QString::fromUtf8(row.Markdown)), QString::fromUtf8(row.Html)) << row.Markdown;
}

// A drip-fed stream is assembled whole, its partial texts at most every
// 250 ms; a redirect is never followed, so its target never sees the key.
TEST(Provider, DripFeedAndRedirect)
{
    // Thirty chunks, 0.03 s apart, give about 0.9 s of stream before the DONE line.
    QJsonArray lines;
    for (int i = 0; i < 30; ++i)
        lines.append(QStringLiteral("data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"w%1 \"}}]}").arg(i));
    lines.append(QStringLiteral("data: [DONE]"));
    TStandIn drip(QJsonObject{{QStringLiteral("completions"), QJsonObject{{QStringLiteral("sse"), lines}, {QStringLiteral("gap"), 0.03}}}});
    ASSERT_TRUE(drip.Ok());
    QStringList partials;
    QElapsedTimer clock;
    clock.start();
    const THttpRequestResult r = RunSync(Provider(QStringLiteral("openai"), drip.Url()), QStringLiteral("ai-prompt"), Ask(QStringLiteral("Go")), &partials);
    ASSERT_EQ(r.Code, 200) << r.Content.toStdString();
    QString all;
    for (int i = 0; i < 30; ++i)
        all += QStringLiteral("w%1 ").arg(i);
    EXPECT_EQ(Parse(r.Content).value(QStringLiteral("response")).toString(), QStringLiteral("<p>") + all.trimmed() + QStringLiteral("</p>\n"));
    // About 0.9 s of stream: a few partial texts, the last one whole.
    EXPECT_GE(partials.size(), 2);
    // Partials come at most every 250 ms, so the bound is elapsed quarter seconds plus two; for
    // example, 950 ms allows at most 3 + 2 = 5.
    EXPECT_LE(partials.size(), int(clock.elapsed() / 250) + 2);
    // The last partial equals the whole rendered answer, not a fragment of it.
    EXPECT_EQ(partials.last(), Parse(r.Content).value(QStringLiteral("response")).toString());

    TStandIn target;
    ASSERT_TRUE(target.Ok());
    TStandIn redirecting(QJsonObject{{QStringLiteral("messages"), QJsonObject{{QStringLiteral("redirect"), target.Url() + QStringLiteral("/v1/messages")}}}});
    ASSERT_TRUE(redirecting.Ok());
    const THttpRequestResult moved = RunSync(Provider(QStringLiteral("anthropic"), redirecting.Url()), QStringLiteral("ai-prompt"), Ask(QStringLiteral("Go")));
    EXPECT_EQ(moved.Code, 302);
    // Only the one request reaches the redirecting server, and the adapter passes its 302 back.
    EXPECT_EQ(redirecting.Requests().size(), 1);
    // Gives a followed request time to arrive before checking that the target is untouched.
    QThread::msleep(200);
    EXPECT_TRUE(target.Requests().isEmpty());
    // The raw log is checked as well as the parsed requests, so the key must not reach the target
    // in any form.
    EXPECT_FALSE(target.RawLog().contains("sk-secret-key"));
}
