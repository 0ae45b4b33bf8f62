#pragma once
// Model providers behind the transport: an OpenAI-compatible chat-completions
// endpoint or an Anthropic-style messages endpoint. A request of the AI
// service's own shape ("ai-prompt", "ai-meta-analysis") is translated to the
// provider's, streamed back, and answered in the service's answer shape, so
// the rest of the AI client does not know which service it talks to.
#include "aihttp.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>

struct TAIServiceConfig;

// Thought and answer text so far; called at most every 250 ms while the
// answer streams in, and once at its end.
using TAIProviderPartial = std::function<void(const QString &Thought, const QString &Response)>;

THttpRequestResult RunProviderRequest(const TAIServiceConfig &Config, const QString &Method, const QString &Json,
                                      TAIHttpAbort &Abort, const TAIProviderPartial &Partial);

// The provider model id of a model name from the "name=id" lines; empty when
// the table has no entry.
QString ProviderModelId(const QString &Models, const QString &Name);

// The provider request body for a service request (exposed for the tests).
// Error: why the request cannot be sent (empty when it can).
QByteArray TranslateProviderRequest(const TAIServiceConfig &Config, const QString &Method, const QJsonObject &Request,
                                    QString &Error);
// The HTTP headers that carry the key to the provider.
QList<QByteArray> ProviderHeaders(const TAIServiceConfig &Config);

// Reads a provider's streamed (SSE) or whole JSON answer piece by piece.
class TProviderAnswer
{
public:
    explicit TProviderAnswer(bool Anthropic) : FAnthropic(Anthropic) {}
    // Feeds bytes as they arrive.
    void Feed(const char *Data, qsizetype Size);
    // Ends the stream (a last line without a line break).
    void Finish();

    QString Text;      // the answer text
    QString Thought;   // reasoning text
    QJsonArray ToolUse;         // function form: {"id","type":"function","function":{"name","arguments"}}
    QJsonArray ThinkingBlocks;  // provider thinking blocks, kept opaque
    qint64 InputTokens = 0;
    qint64 OutputTokens = 0;
    QString Error;     // an error event of the stream
    bool Streamed = false;

private:
    void Line(const QByteArray &Line);
    void Event(const QJsonObject &Object);
    void Whole(const QJsonObject &Object);
    bool FAnthropic;
    QByteArray FPending;
    QByteArray FWhole;
    bool FDecided = false;
    // Tool calls and content blocks being assembled, by index.
    QList<QJsonObject> FCalls;
    QList<QString> FCallArgs;
    QMap<int, QJsonObject> FBlocks;
    QMap<int, QString> FBlockJson;
};

// Markdown to HTML with raw HTML escaped; the file tags of answers
// (write_to_ide_file_content, apply_diff_content) are kept as text with only
// <, > and & escaped.
QString AnswerMarkdownToHtml(const QString &Markdown);
