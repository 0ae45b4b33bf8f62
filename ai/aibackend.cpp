/*
 * Turns the program's AI requests into a chat request in one of two wire forms, the "anthropic"
 * messages form or the "openai" chat completions form, sends it, and turns the answer back into
 * the program's own reply. RunProviderRequest drives the path: TranslateProviderRequest passes the
 * stored history and the new turns from NewTurns through TranslateMessage, AIHttpPost posts the
 * body, and TProviderAnswer collects the streamed or whole answer through Feed and then Finish.
 * The answer text is rendered to HTML by AnswerMarkdownToHtml. The new turns and the assistant
 * turn are appended to the history handed back to the caller. Tool calls are kept in one shape, a
 * "function" object with JSON-text arguments, whichever protocol produced them.
 */
#include "aibackend.h"

#include "aiestimate.h"
#include "qf_ai.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRegularExpression>

#include <md4c-html.h>

namespace {

// Objects and arrays become compact JSON text. Any other value goes through toString, so a string
// keeps its text while numbers, booleans, null and missing values all come out empty.
QString JsonText(const QJsonValue &V)
{
    if (V.isObject())
        return QString::fromUtf8(QJsonDocument(V.toObject()).toJson(QJsonDocument::Compact));
    if (V.isArray())
        return QString::fromUtf8(QJsonDocument(V.toArray()).toJson(QJsonDocument::Compact));
    return V.toString();
}

// The body of every failure answer RunProviderRequest builds itself; it is compacted with Compact
// before it is returned.
QJsonObject ErrorAnswer(const QString &Text)
{
    return QJsonObject{{QStringLiteral("is_error"), true}, {QStringLiteral("error"), Text}};
}

QString Compact(const QJsonObject &O)
{
    return QString::fromUtf8(QJsonDocument(O).toJson(QJsonDocument::Compact));
}

// Our own framing of a queued request as a user turn.
QString FrameBatchItem(const QString &Action, const QString &Prompt, const QString &SelCode, const QString &FileName,
                       int Line)
{
    QString head;
    if (Action == u"write")
        head = QStringLiteral("Write the code this request asks for, to be inserted at the caret. "
                              "Answer with exactly one fenced code block.");
    else if (Action == u"modify")
        head = QStringLiteral("Change the selected code as this request asks. Answer with exactly one fenced code "
                              "block that holds the whole changed code.");
    else if (Action == u"check")
        head = QStringLiteral("Check the selected code for issues.");
    else if (Action == u"explain")
        head = QStringLiteral("Explain the selected code.");
    else if (Action == u"simplify")
        head = QStringLiteral("Simplify the selected code. Answer with exactly one fenced code block.");
    else if (Action == u"comment")
        head = QStringLiteral("Add comments to the selected code. Answer with exactly one fenced code block.");
    else if (Action == u"compress")
        head = QStringLiteral("Summarize this conversation so that it can be continued from the summary alone.");
    QString text;
    // FileName and Line are only used together with code, and a Line of 0 or below leaves the line
    // number out.
    if (!SelCode.isEmpty()) {
        text += QStringLiteral("Selected code");
        if (!FileName.isEmpty())
            text += QStringLiteral(" from the file ") + FileName;
        if (Line > 0)
            text += QStringLiteral(", line ") + QString::number(Line);
        text += QStringLiteral(":\n```\n") + SelCode + QStringLiteral("\n```\n\n");
    }
    if (!head.isEmpty())
        text += head + QStringLiteral("\n\n");
    return text + Prompt;
}

// A content block of ours (image, document, text) in the provider's form.
QJsonValue TranslateBlock(const QJsonObject &Block, bool Anthropic)
{
    // A text block keeps only its type and text. A block of any type other than image or document
    // yields an undefined value, which ContentParts drops.
    const QString type = Block.value(QStringLiteral("type")).toString();
    if (type == u"text")
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), Block.value(QStringLiteral("text"))}};
    if (type != u"image" && type != u"document")
        return QJsonValue();
    const QJsonObject source = Block.value(QStringLiteral("source")).toObject();
    const QString data = source.value(QStringLiteral("data")).toString();
    const QString media = source.value(QStringLiteral("media_type")).toString();
    if (data.isEmpty())
        return QJsonValue(); // stored without its data and not read again
    // The "anthropic" form rebuilds the source with only type, media type and data, so the stored
    // path is not sent.
    if (Anthropic)
        return QJsonObject{{QStringLiteral("type"), type},
                           {QStringLiteral("source"), QJsonObject{{QStringLiteral("type"), QStringLiteral("base64")},
                                                                  {QStringLiteral("media_type"), media},
                                                                  {QStringLiteral("data"), data}}}};
    // The other protocol takes the data as a data URI; for example, media type "image/png" gives
    // "data:image/png;base64," followed by the data.
    const QString uri = QStringLiteral("data:") + media + QStringLiteral(";base64,") + data;
    if (type == u"image")
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("image_url")},
                           {QStringLiteral("image_url"), QJsonObject{{QStringLiteral("url"), uri}}}};
    // A document is sent as a file part named after the last segment of its stored path, split on
    // either slash. For example, "C:\docs\spec.pdf" gives "spec.pdf", and a block with no path
    // gets "document.pdf".
    QString name = source.value(QStringLiteral("path")).toString().section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    if (name.isEmpty())
        name = QStringLiteral("document.pdf");
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("file")},
                       {QStringLiteral("file"), QJsonObject{{QStringLiteral("filename"), name}, {QStringLiteral("file_data"), uri}}}};
}

// Content (string or our block array) as provider content parts.
QJsonArray ContentParts(const QJsonValue &Content, bool Anthropic)
{
    // A non-empty string becomes one text part. An array is translated block by block, leaving out
    // the blocks TranslateBlock rejects. An empty string or any other value yields no parts.
    QJsonArray parts;
    if (Content.isArray()) {
        for (const QJsonValue &b : Content.toArray()) {
            const QJsonValue t = TranslateBlock(b.toObject(), Anthropic);
            if (!t.isUndefined() && !t.isNull())
                parts.append(t);
        }
    } else if (!Content.toString().isEmpty()) {
        parts.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), Content.toString()}});
    }
    return parts;
}

QJsonValue ContentValue(const QJsonValue &Content, bool Anthropic)
{
    // A plain string stays a string rather than being wrapped in a part, which is the form the
    // "openai" path uses for simple content.
    if (!Content.isArray())
        return Content.toString();
    return ContentParts(Content, Anthropic);
}

// A tool call of either form: id, name and the arguments as JSON text.
struct TCall
{
    // Arguments always holds JSON text and is never empty once ReadCall has filled it.
    QString Id, Name, Arguments;
};
// An object with a "function" object is read in the "openai" shape: its arguments are usually a
// JSON string, but they are compacted when they arrive as an object. Otherwise the "anthropic"
// shape with name and input is read. Missing or empty arguments become "{}" so that both protocols
// receive an object.
TCall ReadCall(const QJsonObject &O)
{
    TCall c;
    c.Id = O.value(QStringLiteral("id")).toString();
    if (O.value(QStringLiteral("function")).isObject()) {
        const QJsonObject f = O.value(QStringLiteral("function")).toObject();
        c.Name = f.value(QStringLiteral("name")).toString();
        c.Arguments = f.value(QStringLiteral("arguments")).isString() ? f.value(QStringLiteral("arguments")).toString()
                                                                      : JsonText(f.value(QStringLiteral("arguments")));
    } else {
        c.Name = O.value(QStringLiteral("name")).toString();
        c.Arguments = JsonText(O.value(QStringLiteral("input")));
    }
    if (c.Arguments.isEmpty())
        c.Arguments = QStringLiteral("{}");
    return c;
}

// Tool definitions of either form in the provider's form.
QJsonArray TranslateTools(const QJsonArray &Tools, bool Anthropic)
{
    // Each tool is read in whichever form it comes, so one list may mix both forms. A tool without
    // a name is skipped, and a missing schema becomes an empty object.
    QJsonArray out;
    for (const QJsonValue &v : Tools) {
        const QJsonObject t = v.toObject();
        QString name, description;
        QJsonObject schema;
        if (t.value(QStringLiteral("function")).isObject()) {
            const QJsonObject f = t.value(QStringLiteral("function")).toObject();
            name = f.value(QStringLiteral("name")).toString();
            description = f.value(QStringLiteral("description")).toString();
            schema = f.value(QStringLiteral("parameters")).toObject();
        } else {
            name = t.value(QStringLiteral("name")).toString();
            description = t.value(QStringLiteral("description")).toString();
            schema = t.value(QStringLiteral("input_schema")).toObject();
        }
        if (name.isEmpty())
            continue;
        if (Anthropic)
            out.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("description"), description},
                                   {QStringLiteral("input_schema"), schema}});
        else
            out.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("function")},
                                   {QStringLiteral("function"), QJsonObject{{QStringLiteral("name"), name},
                                                                            {QStringLiteral("description"), description},
                                                                            {QStringLiteral("parameters"), schema}}}});
    }
    return out;
}

// Appends a message, merging it into the last one of the same role
// (the messages API wants alternating turns).
void AppendAnthropic(QJsonArray &Messages, const QString &Role, const QJsonArray &Content)
{
    // An empty block list adds nothing, so a turn that translated to no blocks leaves no empty
    // message behind.
    if (Content.isEmpty())
        return;
    if (!Messages.isEmpty()) {
        QJsonObject last = Messages.last().toObject();
        // Two user turns in a row, such as a tool result turn followed by a framed prompt, end up
        // as one user message that holds all their blocks in order.
        if (last.value(QStringLiteral("role")).toString() == Role) {
            QJsonArray merged = last.value(QStringLiteral("content")).toArray();
            for (const QJsonValue &c : Content)
                merged.append(c);
            last.insert(QStringLiteral("content"), merged);
            // last is a copy of the array element, so the merged object has to be written back in
            // place.
            Messages.replace(Messages.size() - 1, last);
            return;
        }
    }
    Messages.append(QJsonObject{{QStringLiteral("role"), Role}, {QStringLiteral("content"), Content}});
}

// One message of ours (history shape) in the provider's form.
void TranslateMessage(const QJsonObject &M, bool Anthropic, QJsonArray &Out, QStringList &System)
{
    // A message without a role is treated as a user turn. System text is read only as a string.
    const QString role = M.value(QStringLiteral("role")).toString(QStringLiteral("user"));
    const QJsonValue content = M.value(QStringLiteral("content"));
    if (role == u"system") {
        // For "anthropic" the system text is collected for the body's top-level system field
        // instead of being sent as a message.
        if (Anthropic)
            System << content.toString();
        else
            Out.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), content.toString()}});
        return;
    }
    // The results are read here but used only by the user branch below; assistant turns carry
    // calls rather than results.
    const QJsonArray results = M.value(QStringLiteral("tool_response")).toArray();
    if (role == u"assistant") {
        const QJsonArray calls = M.value(QStringLiteral("tool_use")).toArray();
        if (Anthropic) {
            QJsonArray blocks;
            // The order is thinking blocks first, then content parts, then tool_use blocks.
            // Arguments are parsed back into an object, and text that does not parse to an object
            // becomes an empty object.
            for (const QJsonValue &b : M.value(QStringLiteral("thinking_blocks")).toArray())
                blocks.append(b); // opaque: sent back as received
            for (const QJsonValue &p : ContentParts(content, true))
                blocks.append(p);
            for (const QJsonValue &c : calls) {
                const TCall call = ReadCall(c.toObject());
                blocks.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("tool_use")},
                                          {QStringLiteral("id"), call.Id},
                                          {QStringLiteral("name"), call.Name},
                                          {QStringLiteral("input"), QJsonDocument::fromJson(call.Arguments.toUtf8()).object()}});
            }
            AppendAnthropic(Out, QStringLiteral("assistant"), blocks);
        } else {
            // In the "openai" form the calls go into tool_calls with their arguments as JSON text,
            // and the key is added only when there is at least one call.
            QJsonObject o{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), ContentValue(content, false)}};
            QJsonArray toolCalls;
            for (const QJsonValue &c : calls) {
                const TCall call = ReadCall(c.toObject());
                toolCalls.append(QJsonObject{{QStringLiteral("id"), call.Id},
                                             {QStringLiteral("type"), QStringLiteral("function")},
                                             {QStringLiteral("function"), QJsonObject{{QStringLiteral("name"), call.Name},
                                                                                      {QStringLiteral("arguments"), call.Arguments}}}});
            }
            if (!toolCalls.isEmpty())
                o.insert(QStringLiteral("tool_calls"), toolCalls);
            Out.append(o);
        }
        return;
    }
    // A user turn: tool results first, then its content.
    if (Anthropic) {
        // The tool_result blocks come before the content parts. A result's content is sent as JSON
        // text when it is an object or array.
        QJsonArray blocks;
        for (const QJsonValue &r : results) {
            const QJsonObject ro = r.toObject();
            blocks.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("tool_result")},
                                      {QStringLiteral("tool_use_id"), ro.value(QStringLiteral("tool_use_id")).toString()},
                                      {QStringLiteral("content"), JsonText(ro.value(QStringLiteral("content")))},
                                      {QStringLiteral("is_error"), ro.value(QStringLiteral("is_error")).toBool()}});
        }
        for (const QJsonValue &p : ContentParts(content, true))
            blocks.append(p);
        AppendAnthropic(Out, QStringLiteral("user"), blocks);
        return;
    }
    // Each result becomes its own "tool" message, linked by tool_call_id, and these are placed
    // ahead of any user message from the same turn.
    for (const QJsonValue &r : results) {
        const QJsonObject ro = r.toObject();
        Out.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("tool")},
                               {QStringLiteral("tool_call_id"), ro.value(QStringLiteral("tool_use_id")).toString()},
                               {QStringLiteral("content"), JsonText(ro.value(QStringLiteral("content")))}});
    }
    const bool hasContent = content.isArray() ? !content.toArray().isEmpty() : !content.toString().isEmpty();
    // A turn that has only tool results adds no empty user message, but a turn with neither
    // results nor content still sends an empty user message.
    if (hasContent || results.isEmpty())
        Out.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), ContentValue(content, false)}});
}

// The new user turns of a request, in our history shape.
QJsonArray NewTurns(const QString &Method, const QJsonObject &Request)
{
    QJsonArray turns;
    // The meta analysis sends a single user turn: the metaprompt directly followed by the framed
    // prompt and code, with no action line, file or line.
    if (Method == u"ai-meta-analysis") {
        turns.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                 {QStringLiteral("content"), Request.value(QStringLiteral("metaprompt")).toString()
                                                                 + FrameBatchItem(QString(), Request.value(QStringLiteral("prompt")).toString(),
                                                                                  Request.value(QStringLiteral("selcode")).toString(), QString(), 0)}});
        return turns;
    }
    const QString selcode = Request.value(QStringLiteral("selcode")).toString();
    const QString file = Request.value(QStringLiteral("selcode_filename")).toString();
    const int line = Request.value(QStringLiteral("selcode_line")).toInt();
    // The selected code goes only into the first non-tool item; later items carry just their
    // action and prompt.
    bool codeSent = false;
    QJsonArray results;
    QJsonArray resultBlocks;
    // Consecutive tool items are gathered into one user turn. Its content holds the blocks those
    // items returned, or an empty string when there are none.
    auto flushResults = [&] {
        if (results.isEmpty())
            return;
        QJsonObject m{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("tool_response"), results}};
        m.insert(QStringLiteral("content"), resultBlocks.isEmpty() ? QJsonValue(QString()) : QJsonValue(resultBlocks));
        turns.append(m);
        results = QJsonArray();
        resultBlocks = QJsonArray();
    };
    for (const QJsonValue &v : Request.value(QStringLiteral("batch_items")).toArray()) {
        const QJsonObject item = v.toObject();
        const QString action = item.value(QStringLiteral("action")).toString();
        const QString prompt = item.value(QStringLiteral("prompt")).toString();
        if (action == u"tool") {
            // The prompt of a tool item is parsed as a result object. Text that is not a JSON
            // object, or is an empty one, becomes the result's content. A result without an id
            // gets "gen_repair".
            QJsonObject result = QJsonDocument::fromJson(prompt.toUtf8()).object();
            if (result.isEmpty())
                result = QJsonObject{{QStringLiteral("content"), prompt}};
            if (!result.contains(QStringLiteral("tool_use_id")))
                result.insert(QStringLiteral("tool_use_id"), QStringLiteral("gen_repair"));
            results.append(result);
            for (const QJsonValue &b : item.value(QStringLiteral("content")).toArray())
                resultBlocks.append(b);
            continue;
        }
        // Pending results are flushed before a framed turn so the turns keep their order. Example:
        // items tool, tool, write give two turns, one holding both results and then the framed
        // write request.
        flushResults();
        const QString text = FrameBatchItem(action, prompt, codeSent ? QString() : selcode, file, line);
        codeSent = true;
        turns.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), text}});
    }
    flushResults();
    return turns;
}

bool IsContextLengthError(const QString &Code, const QString &Message)
{
    // The test is by substring on the lowercased message or by an exact code, so any provider
    // wording listed here counts.
    const QString m = Message.toLower();
    return Code == u"context_length_exceeded" || m.contains(QStringLiteral("context length"))
           || m.contains(QStringLiteral("context window")) || m.contains(QStringLiteral("prompt is too long"))
           || m.contains(QStringLiteral("maximum context")) || m.contains(QStringLiteral("too many tokens"));
}

// The provider's error text of an error body.
QString ProviderErrorText(const QByteArray &Body, long Status)
{
    // The message is taken, in order of preference, from error.message, from an error given as a
    // string, from the first 500 bytes of the body trimmed, and finally from the status text. The
    // code falls back to error.type.
    const QJsonObject o = QJsonDocument::fromJson(Body).object();
    QString message;
    QString code;
    const QJsonValue e = o.value(QStringLiteral("error"));
    if (e.isObject()) {
        message = e.toObject().value(QStringLiteral("message")).toString();
        code = e.toObject().value(QStringLiteral("code")).toString();
        if (code.isEmpty())
            code = e.toObject().value(QStringLiteral("type")).toString();
    } else if (e.isString()) {
        message = e.toString();
    }
    if (message.isEmpty())
        message = QString::fromUtf8(Body.left(500)).trimmed();
    if (message.isEmpty())
        message = HttpStatusText(Status);
    if (IsContextLengthError(code, message))
        return QStringLiteral("The conversation is too long for this model (") + message + QStringLiteral(")");
    return message;
}

} // namespace

QString ProviderModelId(const QString &Models, const QString &Name)
{
    // Models is a table of "name=id" lines separated by CR or LF. The first line whose trimmed
    // name equals the trimmed Name wins. Example: "Fast = m-1" followed by "Big=m-2" gives "m-1"
    // for "Fast". A line with no "=", or one that starts with "=", is ignored. No match gives an
    // empty string.
    for (const QString &line : Models.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed() == Name.trimmed())
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

QList<QByteArray> ProviderHeaders(const TAIServiceConfig &Config)
{
    QList<QByteArray> h;
    // The two protocols carry the key in different headers, and no auth header is sent when the
    // key is empty. Every request asks for an event stream.
    if (Config.Protocol == u"anthropic") {
        if (!Config.Key.isEmpty())
            h << "x-api-key: " + Config.Key.toUtf8();
        h << "anthropic-version: 2023-06-01";
    } else if (!Config.Key.isEmpty()) {
        h << "Authorization: Bearer " + Config.Key.toUtf8();
    }
    h << "Accept: text/event-stream";
    return h;
}

QByteArray TranslateProviderRequest(const TAIServiceConfig &Config, const QString &Method, const QJsonObject &Request,
                                    QString &Error)
{
    // Error is cleared first, since the caller decides on failure by testing whether Error is
    // empty.
    Error.clear();
    const bool anthropic = Config.Protocol == u"anthropic";
    // The request's engine wins over the configured default, and it has to map to a model id
    // through the table.
    const QString engine = Request.value(QStringLiteral("engine")).toString(Config.Engine);
    const QString model = ProviderModelId(Config.Models, engine);
    if (model.isEmpty()) {
        Error = QStringLiteral("The model \"%1\" has no entry in the AI service's model table").arg(engine);
        return QByteArray();
    }
    QJsonArray messages;
    QStringList system;
    for (const QJsonValue &m : Request.value(QStringLiteral("messages")).toArray())
        TranslateMessage(m.toObject(), anthropic, messages, system);
    // The new turns go through the same translation after the history, so a trailing user turn in
    // the history merges with the first new one under "anthropic".
    for (const QJsonValue &m : NewTurns(Method, Request))
        TranslateMessage(m.toObject(), anthropic, messages, system);
    QJsonObject body{{QStringLiteral("model"), model}, {QStringLiteral("stream"), true}};
    if (anthropic) {
        if (!system.isEmpty())
            body.insert(QStringLiteral("system"), system.join(QStringLiteral("\n\n")));
        // The "anthropic" body sets a fixed output limit of 8192 tokens.
        body.insert(QStringLiteral("max_tokens"), 8192);
    } else {
        // With include_usage the "openai" stream ends with a chunk that carries token counts,
        // which Event reads.
        body.insert(QStringLiteral("stream_options"), QJsonObject{{QStringLiteral("include_usage"), true}});
    }
    body.insert(QStringLiteral("messages"), messages);
    const QJsonArray tools = TranslateTools(Request.value(QStringLiteral("tools")).toArray(), anthropic);
    // Tools are attached only to "ai-prompt" requests, even when the request lists some.
    if (!tools.isEmpty() && Method == u"ai-prompt")
        body.insert(QStringLiteral("tools"), tools);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// ---------------------------------------------------------------------------

void TProviderAnswer::Feed(const char *Data, qsizetype Size)
{
    // Bytes are buffered until something other than whitespace arrives. The first such character
    // decides between a stream and a whole JSON answer, and the buffer is then fed again through
    // the decided path.
    if (!FDecided) {
        // A stream begins with "data:", "event:" or a comment; a whole JSON
        // answer with "{".
        FPending.append(Data, Size);
        const QByteArray head = FPending.trimmed();
        if (head.isEmpty())
            return;
        FDecided = true;
        Streamed = !head.startsWith('{');
        QByteArray pending;
        pending.swap(FPending);
        Feed(pending.constData(), pending.size());
        return;
    }
    // A whole answer is only collected here; it is parsed in Finish.
    if (!Streamed) {
        FWhole.append(Data, Size);
        return;
    }
    // Only complete lines are handed to Line, and an unfinished tail waits in FPending for the
    // next chunk. Example: a chunk ending in "data: {\"a\"" is held until a later chunk supplies
    // ":1}" and the newline.
    FPending.append(Data, Size);
    qsizetype start = 0;
    for (;;) {
        const qsizetype nl = FPending.indexOf('\n', start);
        if (nl < 0)
            break;
        Line(FPending.mid(start, nl - start));
        start = nl + 1;
    }
    FPending.remove(0, start);
}

void TProviderAnswer::Finish()
{
    // If no data ever arrived, nothing is set, not even Error.
    if (!FDecided)
        return;
    if (!Streamed) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(FWhole, &error);
        if (!doc.isObject())
            Error = QStringLiteral("The AI service's answer is not a JSON object");
        else
            Whole(doc.object());
        return;
    }
    // A last line without a closing newline is still processed.
    if (!FPending.isEmpty())
        Line(FPending);
    FPending.clear();
    // Only "openai" calls sit in FCalls. Their accumulated arguments are put into the function
    // object here, with empty arguments becoming "{}". "anthropic" calls are already in ToolUse by
    // now.
    for (int i = 0; i < FCalls.size(); ++i) {
        QJsonObject call = FCalls[i];
        QJsonObject f = call.value(QStringLiteral("function")).toObject();
        f.insert(QStringLiteral("arguments"), FCallArgs[i].isEmpty() ? QStringLiteral("{}") : FCallArgs[i]);
        call.insert(QStringLiteral("function"), f);
        ToolUse.append(call);
    }
    FCalls.clear();
}

void TProviderAnswer::Line(const QByteArray &Raw)
{
    QByteArray line = Raw;
    // The CR of CRLF streams is dropped. Event, comment and blank lines are ignored because only
    // "data:" lines carry payloads.
    if (line.endsWith('\r'))
        line.chop(1);
    if (!line.startsWith("data:"))
        return;
    const QByteArray data = line.mid(5).trimmed();
    // The "[DONE]" terminator, empty payloads and JSON that is not an object are all skipped.
    if (data.isEmpty() || data == "[DONE]")
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    if (doc.isObject())
        Event(doc.object());
}

void TProviderAnswer::Event(const QJsonObject &O)
{
    // An error object in any event sets Error and ends the handling of that event, for both
    // protocols.
    if (O.value(QStringLiteral("error")).isObject()) {
        Error = O.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString(QStringLiteral("Stream error"));
        return;
    }
    if (!FAnthropic) {
        // Usage can appear in any chunk and overwrites the counts, so the final include_usage
        // chunk wins.
        const QJsonObject usage = O.value(QStringLiteral("usage")).toObject();
        if (!usage.isEmpty()) {
            InputTokens = usage.value(QStringLiteral("prompt_tokens")).toInteger();
            OutputTokens = usage.value(QStringLiteral("completion_tokens")).toInteger();
        }
        const QJsonArray choices = O.value(QStringLiteral("choices")).toArray();
        if (choices.isEmpty())
            return;
        // Only the first choice is followed. Both names of the reasoning field are appended to
        // Thought.
        const QJsonObject delta = choices.first().toObject().value(QStringLiteral("delta")).toObject();
        Text += delta.value(QStringLiteral("content")).toString();
        Thought += delta.value(QStringLiteral("reasoning_content")).toString();
        Thought += delta.value(QStringLiteral("reasoning")).toString();
        for (const QJsonValue &v : delta.value(QStringLiteral("tool_calls")).toArray()) {
            const QJsonObject c = v.toObject();
            // Call fragments are keyed by index, and a fragment with no index opens a new slot.
            // Indices outside 0 to 1000 are dropped so the slot list cannot grow without bound.
            const int index = c.value(QStringLiteral("index")).toInt(int(FCalls.size()));
            if (index < 0 || index > 1000)
                continue;
            // Missing slots up to the index are filled with empty calls so FCalls and FCallArgs
            // stay the same length.
            while (FCalls.size() <= index) {
                FCalls.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("function")}});
                FCallArgs.append(QString());
            }
            QJsonObject &call = FCalls[index];
            if (c.contains(QStringLiteral("id")) && !c.value(QStringLiteral("id")).toString().isEmpty())
                call.insert(QStringLiteral("id"), c.value(QStringLiteral("id")).toString());
            const QJsonObject f = c.value(QStringLiteral("function")).toObject();
            QJsonObject cf = call.value(QStringLiteral("function")).toObject();
            // Name fragments are concatenated and an id is taken only when it is non-empty.
            // Example: fragments "{\"p\"" and ":1}" for index 0 leave "{\"p\":1}" in FCallArgs[0].
            if (f.contains(QStringLiteral("name")))
                cf.insert(QStringLiteral("name"), cf.value(QStringLiteral("name")).toString() + f.value(QStringLiteral("name")).toString());
            call.insert(QStringLiteral("function"), cf);
            FCallArgs[index] += f.value(QStringLiteral("arguments")).toString();
        }
        return;
    }
    const QString type = O.value(QStringLiteral("type")).toString();
    if (type == u"message_start") {
        // input_tokens comes with message_start, while output_tokens comes with message_delta and
        // keeps its earlier value when that event omits it.
        InputTokens = O.value(QStringLiteral("message")).toObject().value(QStringLiteral("usage")).toObject()
                          .value(QStringLiteral("input_tokens")).toInteger();
    } else if (type == u"message_delta") {
        OutputTokens = O.value(QStringLiteral("usage")).toObject().value(QStringLiteral("output_tokens")).toInteger(OutputTokens);
    } else if (type == u"content_block_start") {
        const int index = O.value(QStringLiteral("index")).toInt();
        // Each content block is kept by its index until its stop event, and its tool JSON buffer
        // is reset.
        FBlocks[index] = O.value(QStringLiteral("content_block")).toObject();
        FBlockJson[index].clear();
        const QJsonObject b = FBlocks[index];
        Text += b.value(QStringLiteral("text")).toString();
        Thought += b.value(QStringLiteral("thinking")).toString();
    } else if (type == u"content_block_delta") {
        const int index = O.value(QStringLiteral("index")).toInt();
        const QJsonObject d = O.value(QStringLiteral("delta")).toObject();
        const QString dt = d.value(QStringLiteral("type")).toString();
        QJsonObject &b = FBlocks[index];
        if (dt == u"text_delta") {
            Text += d.value(QStringLiteral("text")).toString();
        } else if (dt == u"thinking_delta") {
            const QString t = d.value(QStringLiteral("thinking")).toString();
            Thought += t;
            // Thinking text goes both to Thought and into the stored block, so the complete block,
            // together with its accumulated signature, can be sent back unchanged in the next
            // request.
            b.insert(QStringLiteral("thinking"), b.value(QStringLiteral("thinking")).toString() + t);
        } else if (dt == u"signature_delta") {
            b.insert(QStringLiteral("signature"), b.value(QStringLiteral("signature")).toString()
                                                      + d.value(QStringLiteral("signature")).toString());
        } else if (dt == u"input_json_delta") {
            FBlockJson[index] += d.value(QStringLiteral("partial_json")).toString();
        }
    } else if (type == u"content_block_stop") {
        const int index = O.value(QStringLiteral("index")).toInt();
        // The block is taken out of the map. Thinking blocks are kept for the history. A tool_use
        // block becomes a call in the common shape, with its streamed JSON as arguments. Text
        // blocks need nothing here, because their text is already in Text.
        const QJsonObject b = FBlocks.take(index);
        const QString bt = b.value(QStringLiteral("type")).toString();
        if (bt == u"thinking" || bt == u"redacted_thinking") {
            ThinkingBlocks.append(b);
        } else if (bt == u"tool_use") {
            const QString args = FBlockJson.take(index);
            ToolUse.append(QJsonObject{{QStringLiteral("id"), b.value(QStringLiteral("id"))},
                                       {QStringLiteral("type"), QStringLiteral("function")},
                                       {QStringLiteral("function"), QJsonObject{{QStringLiteral("name"), b.value(QStringLiteral("name"))},
                                                                                {QStringLiteral("arguments"), args.isEmpty() ? QStringLiteral("{}") : args}}}});
        }
    } else if (type == u"error") {
        Error = O.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString(QStringLiteral("Stream error"));
    }
}

void TProviderAnswer::Whole(const QJsonObject &O)
{
    if (O.value(QStringLiteral("error")).isObject()) {
        Error = O.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        return;
    }
    // The whole "openai" answer is read from the first choice's message, and its tool_calls are
    // copied as they are.
    if (!FAnthropic) {
        const QJsonObject message = O.value(QStringLiteral("choices")).toArray().first().toObject()
                                        .value(QStringLiteral("message")).toObject();
        Text = message.value(QStringLiteral("content")).toString();
        Thought = message.value(QStringLiteral("reasoning_content")).toString();
        for (const QJsonValue &c : message.value(QStringLiteral("tool_calls")).toArray())
            ToolUse.append(c);
        const QJsonObject usage = O.value(QStringLiteral("usage")).toObject();
        InputTokens = usage.value(QStringLiteral("prompt_tokens")).toInteger();
        OutputTokens = usage.value(QStringLiteral("completion_tokens")).toInteger();
        return;
    }
    // In the "anthropic" form, text blocks are concatenated, thinking blocks are both kept and
    // added to Thought, and tool input is compacted into JSON text for the common call shape.
    for (const QJsonValue &v : O.value(QStringLiteral("content")).toArray()) {
        const QJsonObject b = v.toObject();
        const QString bt = b.value(QStringLiteral("type")).toString();
        if (bt == u"text")
            Text += b.value(QStringLiteral("text")).toString();
        else if (bt == u"thinking" || bt == u"redacted_thinking") {
            Thought += b.value(QStringLiteral("thinking")).toString();
            ThinkingBlocks.append(b);
        } else if (bt == u"tool_use")
            ToolUse.append(QJsonObject{{QStringLiteral("id"), b.value(QStringLiteral("id"))},
                                       {QStringLiteral("type"), QStringLiteral("function")},
                                       {QStringLiteral("function"), QJsonObject{{QStringLiteral("name"), b.value(QStringLiteral("name"))},
                                                                                {QStringLiteral("arguments"), JsonText(b.value(QStringLiteral("input")))}}}});
    }
    const QJsonObject usage = O.value(QStringLiteral("usage")).toObject();
    InputTokens = usage.value(QStringLiteral("input_tokens")).toInteger();
    OutputTokens = usage.value(QStringLiteral("output_tokens")).toInteger();
}

// ---------------------------------------------------------------------------

namespace {

void AppendHtml(const MD_CHAR *Text, MD_SIZE Size, void *User)
{
    // The md4c output callback: User is the QByteArray passed to md_html, and each piece of HTML
    // is appended to it.
    static_cast<QByteArray *>(User)->append(Text, qsizetype(Size));
}

QString EscapeTag(const QString &Text)
{
    QString s = Text;
    // "&" is replaced first so that the entities produced for "<" and ">" are not escaped a second
    // time.
    s.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
    return s;
}

} // namespace

QString AnswerMarkdownToHtml(const QString &Markdown)
{
    // The file tags are cut out first, each replaced by a marker paragraph.
    static const QRegularExpression tags(
        QStringLiteral("<(write_to_ide_file_content|apply_diff_content)\\b.*?</\\1>"),
        QRegularExpression::DotMatchesEverythingOption);
    // The regular expression matches a file tag through its own closing tag, across lines and as
    // little as possible. The "\b" keeps a longer tag name from matching. The tags are cut out so
    // their contents are not rendered as markdown.
    QStringList kept;
    QString text;
    qsizetype at = 0;
    auto it = tags.globalMatch(Markdown);
    while (it.hasNext()) {
        const auto m = it.next();
        text += Markdown.mid(at, m.capturedStart() - at);
        // Blank lines around the marker make md4c emit it as a paragraph of its own. The trailing
        // "X" keeps marker 1 from matching inside marker 10.
        text += QStringLiteral("\n\nVLMFILETAG%1X\n\n").arg(kept.size());
        kept << m.captured(0);
        at = m.capturedEnd();
    }
    text += Markdown.mid(at);
    const QByteArray input = text.toUtf8();
    QByteArray html;
    md_html(input.constData(), MD_SIZE(input.size()), &AppendHtml, &html,
            MD_DIALECT_GITHUB | MD_FLAG_NOHTML, 0);
    QString out = QString::fromUtf8(html);
    for (int i = kept.size() - 1; i >= 0; --i) {
        const QString marker = QStringLiteral("VLMFILETAG%1X").arg(i);
        const QString paragraph = QStringLiteral("<p>") + marker + QStringLiteral("</p>");
        // The whole marker paragraph is replaced by the escaped tag text when md4c produced one.
        // Otherwise only the marker is replaced, wherever it ended up.
        if (out.contains(paragraph))
            out.replace(paragraph, EscapeTag(kept[i]));
        else
            out.replace(marker, EscapeTag(kept[i]));
    }
    return out;
}

THttpRequestResult RunProviderRequest(const TAIServiceConfig &Config, const QString &Method, const QString &Json,
                                      TAIHttpAbort &Abort, const TAIProviderPartial &Partial)
{
    // Failures follow fixed status conventions: 400 for a bad protocol, request or model, -1 with
    // an empty body on cancel, 0 with the raw error text on a transport failure, the HTTP status
    // on a provider error, and 502 when the answer itself carried an error.
    const bool anthropic = Config.Protocol == u"anthropic";
    if (!anthropic && Config.Protocol != u"openai")
        return THttpRequestResult{400, Compact(ErrorAnswer(QStringLiteral("Unknown AI service protocol: ") + Config.Protocol))};
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(Json.toUtf8(), &parseError);
    if (!doc.isObject())
        return THttpRequestResult{400, Compact(ErrorAnswer(QStringLiteral("The request is not a JSON object")))};
    const QJsonObject request = doc.object();
    QString error;
    const QByteArray body = TranslateProviderRequest(Config, Method, request, error);
    if (!error.isEmpty())
        return THttpRequestResult{400, Compact(ErrorAnswer(error))};

    TProviderAnswer answer(anthropic);
    QElapsedTimer sinceShown;
    sinceShown.start();
    TAIHttpRequest q;
    q.Url = Config.BaseUrl + (anthropic ? QStringLiteral("/messages") : QStringLiteral("/chat/completions"));
    q.Body = body;
    q.Headers = ProviderHeaders(Config);
    // A read timeout of 120000 ms is two minutes.
    q.ReadTimeoutMs = 120000;
    q.Abort = &Abort;
    // The partial callback runs at most every 250 ms, and only for streams. It receives the
    // thought and the rendered HTML of the text so far. Returning true lets the transfer continue.
    q.OnData = [&](const char *Data, qsizetype Size) {
        answer.Feed(Data, Size);
        if (Partial && answer.Streamed && sinceShown.elapsed() >= 250) {
            sinceShown.restart();
            Partial(answer.Thought, answer.Text.isEmpty() ? QString() : AnswerMarkdownToHtml(answer.Text));
        }
        return true;
    };
    AITrace(QStringLiteral("POST ") + q.Url);
    const TAIHttpResult r = AIHttpPost(q);
    if (r.Cancelled)
        return THttpRequestResult{-1, QString()};
    if (!r.Error.isEmpty())
        return THttpRequestResult{0, r.Error};
    if (r.Status < 200 || r.Status >= 300)
        return THttpRequestResult{int(r.Status), Compact(ErrorAnswer(ProviderErrorText(r.Body, r.Status)))};
    // Finish runs only after a 2xx status, because error bodies are parsed by ProviderErrorText
    // instead.
    answer.Finish();
    if (!answer.Error.isEmpty())
        return THttpRequestResult{502, Compact(ErrorAnswer(answer.Error))};
    // The meta analysis returns the raw answer text without any HTML or history.
    if (Method == u"ai-meta-analysis")
        return THttpRequestResult{200, Compact(QJsonObject{{QStringLiteral("analysis"), answer.Text}})};

    const QString html = AnswerMarkdownToHtml(answer.Text);
    // A final partial call delivers the complete HTML, so the shown answer does not stop at the
    // last throttled update.
    if (Partial)
        Partial(answer.Thought, html);
    // The history is the request's messages, then the new turns, then the assistant turn. The
    // assistant turn keeps the raw text and the thinking blocks so that TranslateMessage can send
    // them back next time.
    QJsonArray history = request.value(QStringLiteral("messages")).toArray();
    for (const QJsonValue &m : NewTurns(Method, request))
        history.append(m);
    QJsonObject turn{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), answer.Text}};
    if (!answer.Thought.isEmpty())
        turn.insert(QStringLiteral("thought"), answer.Thought);
    if (!answer.ToolUse.isEmpty())
        turn.insert(QStringLiteral("tool_use"), answer.ToolUse);
    if (!answer.ThinkingBlocks.isEmpty())
        turn.insert(QStringLiteral("thinking_blocks"), answer.ThinkingBlocks);
    history.append(turn);
    const QString engine = request.value(QStringLiteral("engine")).toString(Config.Engine);
    // The remaining credits are passed on from the config, and the spent credits are estimated
    // from the token counts.
    QJsonObject out{{QStringLiteral("response"), html},
                    {QStringLiteral("history"), history},
                    {QStringLiteral("remaining_credits"), Config.CreditsLeft},
                    {QStringLiteral("credits_spent"), EstimateCredits(engine, answer.InputTokens, answer.OutputTokens)}};
    if (!answer.Thought.isEmpty())
        out.insert(QStringLiteral("thought"), answer.Thought);
    if (!answer.ToolUse.isEmpty())
        out.insert(QStringLiteral("tool_use"), JsonText(answer.ToolUse));
    if (!answer.ThinkingBlocks.isEmpty())
        out.insert(QStringLiteral("thinking_blocks"), answer.ThinkingBlocks);
    return THttpRequestResult{200, Compact(out)};
}
