/*
 * Sends one JSON POST through libcurl and reports the status, body or error in a TAIHttpResult.
 * TTransfer holds the state shared by the callbacks during curl_easy_perform: Write collects or
 * streams the body and applies the size cap, and Progress checks for an abort and for read stalls.
 * TAIHttpAbort lets another thread stop the request. Its socket hooks record the connection's
 * descriptor under a mutex, so Abort can shut that descriptor down.
 */
#include "aihttp.h"

#include "download.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

void TAIHttpAbort::Abort()
{
    // The flag is set first, so Progress can stop the transfer even while this call waits for the
    // mutex. Shutting the socket down wakes a read blocked on it.
    FAborted = true;
    std::lock_guard<std::mutex> lock(FLock);
    if (FFd >= 0)
        ::shutdown(FFd, SHUT_RDWR);
}

int TAIHttpAbort::OpenSocket(int Domain, int Type, int Protocol)
{
    std::lock_guard<std::mutex> lock(FLock);
    // Refusing after an abort makes the OpenSocket callback below return CURL_SOCKET_BAD, so curl
    // fails the connect.
    if (FAborted)
        return -1;
    const int fd = ::socket(Domain, Type, Protocol);
    // Only the most recent descriptor is kept, and CloseSocket clears it only when it is that one.
    FFd = fd;
    return fd;
}

void TAIHttpAbort::CloseSocket(int Fd)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FFd == Fd)
        FFd = -1;
    ::close(Fd);
}

bool AIAddressAllowed(const QString &Url, QString *Why)
{
    const QUrl url(Url);
    const QString scheme = url.scheme().toLower();
    auto fail = [Why](const QString &Text) {
        if (Why)
            *Why = Text;
        return false;
    };
    if (!url.isValid() || url.host().isEmpty())
        return fail(QStringLiteral("Invalid service address: %1").arg(Url));
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return fail(QStringLiteral("Unsupported service address (http or https only): %1").arg(Url));
    const QString host = url.host().toLower();
    static const QRegularExpression v4(QStringLiteral("^127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    if (host == u"localhost" || host == u"::1" || v4.match(host).hasMatch())
        return true;
    return fail(QStringLiteral("Plain http is allowed only to this computer; use https for %1").arg(url.host()));
}

QString HttpStatusText(long Status)
{
    return QStringLiteral("HTTP error %1").arg(Status);
}

namespace {

struct TTransfer
{
    const TAIHttpRequest *Request = nullptr;
    TAIHttpResult *Result = nullptr;
    CURL *Curl = nullptr;
    QElapsedTimer Clock;
    qint64 LastActivity = 0;
    // -1 makes the first progress call count as activity, which starts the stall clock.
    curl_off_t LastMoved = -1;
    bool TimedOut = false;
    bool TooLarge = false;
    bool Stopped = false;   // OnData asked to stop
    bool Streaming = false; // the answer is 2xx and goes to OnData
    bool Started = false;
    qint64 Received = 0;
};

size_t Write(char *Data, size_t Size, size_t Count, void *User)
{
    auto *t = static_cast<TTransfer *>(User);
    const size_t n = Size * Count;
    t->LastActivity = t->Clock.elapsed();
    // The headers are complete by the first body chunk, so the status is read once here. It
    // decides whether the whole body streams to OnData or is kept in Result->Body; a non-2xx body
    // is always kept.
    if (!t->Started) {
        t->Started = true;
        long code = 0;
        curl_easy_getinfo(t->Curl, CURLINFO_RESPONSE_CODE, &code);
        t->Streaming = t->Request->OnData && code >= 200 && code < 300;
    }
    t->Received += qint64(n);
    // The cap counts every received byte, streamed or kept.
    if (t->Request->MaxBody > 0 && t->Received > t->Request->MaxBody) {
        t->TooLarge = true;
        // Returning a count other than n makes curl stop with a write error.
        return 0;
    }
    try {
        if (t->Streaming) {
            if (!t->Request->OnData(Data, qsizetype(n))) {
                t->Stopped = true;
                return 0;
            }
        } else {
            t->Result->Body.append(Data, qsizetype(n));
        }
    } catch (...) {
        t->TooLarge = true;
        return 0;
    }
    return n;
}

int Progress(void *User, curl_off_t, curl_off_t DlNow, curl_off_t, curl_off_t UlNow)
{
    auto *t = static_cast<TTransfer *>(User);
    if (t->Request->Abort && t->Request->Abort->Aborted())
        return 1;
    const qint64 now = t->Clock.elapsed();
    const curl_off_t moved = DlNow + UlNow;
    // Activity means the byte totals changed or Write ran. With ReadTimeoutMs 30000, totals that
    // stay unchanged for over 30 s set TimedOut, and the nonzero return aborts the transfer.
    if (moved != t->LastMoved) {
        t->LastMoved = moved;
        t->LastActivity = now;
    } else if (t->Request->ReadTimeoutMs > 0 && now - t->LastActivity > t->Request->ReadTimeoutMs) {
        t->TimedOut = true;
        return 1;
    }
    return 0;
}

curl_socket_t OpenSocket(void *User, curlsocktype, struct curl_sockaddr *Address)
{
    auto *abort = static_cast<TAIHttpAbort *>(User);
    const int fd = abort->OpenSocket(Address->family, Address->socktype, Address->protocol);
    return fd < 0 ? CURL_SOCKET_BAD : fd;
}

int CloseSocket(void *User, curl_socket_t Fd)
{
    static_cast<TAIHttpAbort *>(User)->CloseSocket(Fd);
    return 0;
}

} // namespace

TAIHttpResult AIHttpPost(const TAIHttpRequest &Request)
{
    TAIHttpResult r;
    QString why;
    if (!AIAddressAllowed(Request.Url, &why)) {
        r.Error = why;
        return r;
    }
    if (Request.Abort && Request.Abort->Aborted()) {
        r.Cancelled = true;
        r.Error = QStringLiteral("Cancelled");
        return r;
    }
    CURL *curl = curl_easy_init();
    if (!curl) {
        r.Error = QStringLiteral("The network library could not be initialised");
        return r;
    }
    ApplyCurlNetworkDefaults(curl);
    TTransfer t;
    t.Request = &Request;
    t.Result = &r;
    t.Curl = curl;
    t.Clock.start();
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray url = Request.Url.toUtf8();
    curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
    // An empty "Expect:" header stops curl from waiting for a 100 Continue reply before it sends
    // the body.
    headers = curl_slist_append(headers, "Expect:");
    for (const QByteArray &h : Request.Headers)
        headers = curl_slist_append(headers, h.constData());
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vellumo-AI/1.0");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // curl does not copy POSTFIELDS, so the body is read straight from Request.Body during
    // perform.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, Request.Body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(Request.Body.size()));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // A fresh connection with no reuse means each request opens its own socket for the abort hooks
    // to record.
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    if (Request.ConnectTimeoutMs > 0)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(Request.ConnectTimeoutMs));
    if (Request.Tls12Only)
        curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // Without an abort object, curl handles sockets itself, and only the timeouts and the size cap
    // can end the request early.
    if (Request.Abort) {
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, Request.Abort);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &CloseSocket);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, Request.Abort);
    }
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.Status);
    // An abort outranks every other outcome. A completed transfer with a non-2xx status is not an
    // error here; only Status reports it.
    if (Request.Abort && Request.Abort->Aborted()) {
        r.Cancelled = true;
        r.Error = QStringLiteral("Cancelled");
    } else if (code != CURLE_OK) {
        if (t.TimedOut)
            r.Error = QStringLiteral("Read timed out");
        else if (t.TooLarge)
            r.Error = QStringLiteral("The answer is larger than %1 MB").arg(Request.MaxBody >> 20);
        else if (t.Stopped)
            r.Error = QStringLiteral("The answer could not be read");
        else
            r.Error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}
