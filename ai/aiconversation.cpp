/*
 * Keeps the assistant's shared conversation state (the message history, the files sent, the
 * request queue and an in-progress flag) and the helpers that read and rebuild it. JSON helpers
 * convert between QString and TAIJson values. SetAIConversation replaces the global history,
 * CopyAIConversationPrefix copies its start, and AIConversationBeforeUserMessage uses that copy to
 * cut the history just before a chosen user message. AIConversationTranscript renders a history as
 * labelled text that shows only file-writing tool calls and their results, and FormatAIText fills
 * the printf-like texts it uses.
 */
#include "aiconversation.h"

#include "uitexts.h"

TAIMessagesHistory AIConversation;
QStringList AIFilesSent;
TAIRequestQueue AIRequestQueue;
bool AIActionInProgress = false;

TAIJson ParseAIJson(const QString &Text)
{
    // The false argument turns exceptions off, so text that is not JSON returns a discarded value
    // instead of throwing.
    return TAIJson::parse(Text.toStdString(), nullptr, false);
}

QString AIJsonText(const TAIJson &Value)
{
    // Indent -1 gives compact one-line output, and invalid UTF-8 inside strings is replaced rather
    // than raising an exception.
    return QString::fromStdString(Value.dump(-1, ' ', false, TAIJson::error_handler_t::replace));
}

std::string AIJsonStd(const QString &Text)
{
    return Text.toStdString();
}

QString AIJsonString(const TAIJson &Value)
{
    // Any non-string value, null included, gives an empty string rather than its JSON text.
    return Value.is_string() ? QString::fromStdString(Value.get_ref<const std::string &>()) : QString();
}

int CountUserMessages(const TAIMessagesHistory &Messages)
{
    int n = 0;
    for (const TAIMessage &m : Messages)
        if (m.role == u"user")
            ++n;
    return n;
}

void FreeAIMessageObjects(TAIMessage &Message)
{
    Message.tool_use.reset();
    Message.tool_response.reset();
    Message.thinking_blocks.reset();
    Message.meta.reset();
    Message.client_meta.reset();
}

void FreeAIMessages(TAIMessagesHistory &Messages)
{
    for (TAIMessage &m : Messages)
        FreeAIMessageObjects(m);
    Messages.clear();
}

TAIMessage CloneAIMessage(const TAIMessage &Source)
{
    // The optional JSON values are values: a copy is already a deep copy.
    return Source;
}

void SetAIConversation(TAIMessagesHistory &&NewMessages)
{
    // A self-move would empty the history before it is read, so it is refused.
    if (&NewMessages == &AIConversation)
        return;
    // The old history is moved out before the new one is installed and only then released, so
    // AIConversation never holds a half-freed history.
    TAIMessagesHistory old = std::move(AIConversation);
    AIConversation = std::move(NewMessages);
    FreeAIMessages(old);
}

TAIMessagesHistory CopyAIConversationPrefix(int Count)
{
    TAIMessagesHistory out;
    // Count is clamped to the history size; a zero or negative Count gives an empty copy.
    for (int i = 0; i < Count && i < int(AIConversation.size()); ++i)
        out.push_back(CloneAIMessage(AIConversation[i]));
    return out;
}

namespace {

bool HasToolResponse(const TAIMessage &M)
{
    // Only a non-empty JSON array counts; a message whose tool_response is null, an object or []
    // is treated as plain text.
    return M.tool_response && M.tool_response->is_array() && !M.tool_response->empty();
}

} // namespace

TAIMessagesHistory AIConversationBeforeUserMessage(const QString &Text, int Index)
{
    const QString wanted = Text.trimmed();
    int cut = -1;
    // First pass: Index counts only typed user messages, skipping tool results and attached-file
    // messages, and the hit is used only if its trimmed text equals Text; a mismatch ends this
    // pass at once.
    if (Index >= 0) {
        int number = 0;
        for (int i = 0; i < int(AIConversation.size()); ++i) {
            const TAIMessage &m = AIConversation[i];
            if (m.role != u"user" || HasToolResponse(m) || m.is_file_content)
                continue;
            if (number == Index) {
                if (m.content.trimmed() == wanted)
                    cut = i;
                break;
            }
            ++number;
        }
    }
    // Fallback: the last user message that is not a tool result and whose trimmed text matches;
    // unlike the first pass, this one does not skip file-content messages.
    if (cut < 0)
        for (int i = int(AIConversation.size()) - 1; i >= 0; --i) {
            const TAIMessage &m = AIConversation[i];
            if (m.role == u"user" && !HasToolResponse(m) && m.content.trimmed() == wanted) {
                cut = i;
                break;
            }
        }
    // With no match at all the whole history is kept.
    if (cut < 0)
        return CopyAIConversationPrefix(int(AIConversation.size()));
    // File messages attached just before the user message are cut with it: [system, file, "Hi",
    // assistant] with Text "Hi" and Index 0 gives cut 2, stepped back to 1, leaving [system].
    while (cut > 0 && AIConversation[cut - 1].role == u"user" && AIConversation[cut - 1].is_file_content)
        --cut;
    return CopyAIConversationPrefix(cut);
}

namespace {

// Each name lies between a ---CRLF marker and the next CRLF---CRLF and becomes a "- name" line
// after strFilesWereAttached; without one complete marker pair the content is returned unchanged.
QString FileNamesOfAddedFiles(const QString &Content)
{
    QStringList names;
    const QString open = QStringLiteral("---\r\n");
    const QString close = QStringLiteral("\r\n---\r\n");
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = Content.indexOf(open, from);
        if (start < 0)
            break;
        const qsizetype nameStart = start + open.size();
        const qsizetype end = Content.indexOf(close, nameStart);
        if (end < 0)
            break;
        names << QStringLiteral("- ") + Content.mid(nameStart, end - nameStart);
        from = end + 10;
    }
    if (names.isEmpty())
        return Content;
    return strFilesWereAttached + QStringLiteral("\r\n") + names.join(QStringLiteral("\r\n"));
}

QString FunctionName(const TAIJson &Call)
{
    if (!Call.is_object())
        return QString();
    auto f = Call.find("function");
    if (f == Call.end() || !f->is_object())
        return QString();
    auto n = f->find("name");
    return n == f->end() ? QString() : AIJsonString(*n);
}

bool IsFileWriteTool(const QString &Name)
{
    return Name == u"apply_diff" || Name == u"write_entire_file";
}

// A string field gives its text, a missing or null one gives empty text, and any other value gives
// its compact JSON, so numeric ids and object arguments still print.
QString JsonField(const TAIJson &Object, const char *Key)
{
    if (!Object.is_object())
        return QString();
    auto v = Object.find(Key);
    if (v == Object.end())
        return QString();
    if (v->is_string())
        return AIJsonString(*v);
    if (v->is_null())
        return QString();
    return AIJsonText(*v);
}

} // namespace

QString AIConversationTranscript(const TAIMessagesHistory &Messages)
{
    QString out;
    const QString crlf = QStringLiteral("\r\n");
    for (int i = 0; i < int(Messages.size()); ++i) {
        const TAIMessage &m = Messages[i];
        // Only a system message in first position is hidden; later system messages are printed
        // under their label.
        if (i == 0 && m.role == u"system")
            continue;
        if (!out.isEmpty())
            out += QStringLiteral("\r\n\r\n");
        if (m.role == u"user")
            out += QStringLiteral("**User:**") + crlf;
        else if (m.role == u"assistant")
            out += QStringLiteral("**Assistant:**") + crlf;
        else if (m.role == u"system")
            out += QStringLiteral("**System:**") + crlf;
        if (m.role == u"user" && m.content.contains(strAddedFiles))
            out += FileNamesOfAddedFiles(m.content);
        else
            out += m.content;
        // Only calls to apply_diff and write_entire_file are listed, each as the strTool line with
        // its name and id, followed by the raw arguments text.
        if (m.role == u"assistant" && m.tool_use && m.tool_use->is_array() && !m.tool_use->empty()) {
            QStringList entries;
            for (const TAIJson &call : *m.tool_use) {
                // A malformed call that throws while being read is skipped without losing the
                // other entries.
                try {
                    const QString name = FunctionName(call);
                    if (!IsFileWriteTool(name))
                        continue;
                    QString e = FormatAIText(strTool, {name, JsonField(call, "id")}) + crlf;
                    const QString args = JsonField(call.at("function"), "arguments");
                    if (!args.isEmpty())
                        e += args;
                    entries << e;
                } catch (...) {
                }
            }
            if (!entries.isEmpty())
                out += crlf + entries.join(QStringLiteral("\r\n\r\n"));
        }
        // Results are matched by tool_use_id against the calls of the directly preceding message;
        // a result is left out when its call is not found there, is not a file-write tool, or the
        // result has no content.
        if (m.role == u"user" && HasToolResponse(m)) {
            QStringList entries;
            const TAIMessage *previous = i > 0 ? &Messages[i - 1] : nullptr;
            for (const TAIJson &result : *m.tool_response) {
                try {
                    if (!result.is_object() || !result.contains("tool_use_id"))
                        continue;
                    const QString id = JsonField(result, "tool_use_id");
                    if (!previous || !previous->tool_use || !previous->tool_use->is_array())
                        continue;
                    for (const TAIJson &call : *previous->tool_use) {
                        if (!call.is_object() || JsonField(call, "id") != id)
                            continue;
                        const QString name = FunctionName(call);
                        if (IsFileWriteTool(name) && result.contains("content"))
                            entries << FormatAIText(strToolResponseFor, {name, id}) + crlf + JsonField(result, "content");
                        break;
                    }
                } catch (...) {
                }
            }
            if (!entries.isEmpty())
                out += crlf + entries.join(QStringLiteral("\r\n\r\n"));
        }
    }
    return out;
}

QString MakeConversationTitle(const QString &Text)
{
    // Line breaks become spaces and runs of spaces collapse to one: "  Fix\r\n\r\nthis  bug "
    // gives "Fix this bug"; text longer than 120 characters keeps its first 120 and gains "...".
    QString t = Text.trimmed();
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    while (t.contains(QStringLiteral("  ")))
        t.replace(QStringLiteral("  "), QStringLiteral(" "));
    if (t.size() > 120)
        t = t.left(120) + QStringLiteral("...");
    return t;
}

// %s and %d both take the next argument as plain text, and a missing argument yields empty text;
// %% gives one %, and any other % is copied as is: "%s of %d%%" with {"3","5"} gives "3 of 5%".
QString FormatAIText(const QString &Format, const QStringList &Args)
{
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < Format.size(); ++i) {
        if (Format[i] == u'%' && i + 1 < Format.size() && (Format[i + 1] == u's' || Format[i + 1] == u'd')) {
            out += Args.value(next++);
            ++i;
        } else if (Format[i] == u'%' && i + 1 < Format.size() && Format[i + 1] == u'%') {
            out += u'%';
            ++i;
        } else
            out += Format[i];
    }
    return out;
}

QString AIActionName(int Action)
{
    // Numbers not listed give an empty name; 100 and 101 share "custom".
    switch (Action) {
    case 0: return QStringLiteral("ask");
    case 1: return QStringLiteral("write");
    case 2: return QStringLiteral("modify");
    case 3: return QStringLiteral("check");
    case 4: return QStringLiteral("explain");
    case 5: return QStringLiteral("simplify");
    case 6: return QStringLiteral("comment");
    case 100:
    case 101: return QStringLiteral("custom");
    case 102: return QStringLiteral("tool");
    case 103: return QStringLiteral("compress");
    default: return QString();
    }
}
