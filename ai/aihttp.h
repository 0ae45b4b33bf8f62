#pragma once
// One POST of the AI and account clients (libcurl, on the calling thread).
//
// The request shares the program's network set-up (proxies, certificate
// checks). Redirects are never followed (the key must not travel to another
// address), plain http goes only to this computer (127.0.0.1, ::1,
// localhost), and the read time-out means "no byte moved for that long".
// A transfer can be ended from another thread at once: Abort() shuts the
// connection's socket, and the cancel flag is looked at while it waits.
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

// The result of every AI service and account request.
struct THttpRequestResult
{
    // HTTP status; -1 when there is no result (not finished or cancelled);
    // 0 for a failure without an HTTP status.
    int Code = -1;
    // The body, the error body of an HTTP error, or an error text.
    QString Content;
};
using PHttpRequestResult = THttpRequestResult *;

// A connection another thread may cut.
class TAIHttpAbort
{
public:
    // Sets the cancel flag and shuts the open socket, if any.
    void Abort();
    bool Aborted() const { return FAborted.load(); }
    // Used by the transfer.
    int OpenSocket(int Domain, int Type, int Protocol);
    void CloseSocket(int Fd);

private:
    std::atomic_bool FAborted{false};
    std::mutex FLock;
    int FFd = -1;
};

struct TAIHttpRequest
{
    QString Url;
    QByteArray Body;
    QList<QByteArray> Headers;  // besides the content type
    int ConnectTimeoutMs = 0;   // 0: the library's default
    int ReadTimeoutMs = 30000;  // no byte moved for this long ends it
    bool Tls12Only = false;
    TAIHttpAbort *Abort = nullptr;
    // When set, every piece of the body of a 2xx answer goes here instead of
    // into the result's body; returning false ends the transfer.
    std::function<bool(const char *Data, qsizetype Size)> OnData;
    qint64 MaxBody = qint64(64) << 20; // a longer answer is an error
};

struct TAIHttpResult
{
    long Status = 0;     // 0 when no answer came
    QByteArray Body;
    QString Error;       // the transfer's error; empty when an answer came
    bool Cancelled = false;
    bool Ok2xx() const { return Error.isEmpty() && Status >= 200 && Status < 300; }
};

TAIHttpResult AIHttpPost(const TAIHttpRequest &Request);

// Whether the address may be used: https anywhere, http only to this
// computer. Why when not.
bool AIAddressAllowed(const QString &Url, QString *Why = nullptr);

// The text an HTTP error status gives when its body is empty.
QString HttpStatusText(long Status);
