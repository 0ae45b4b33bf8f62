/*
 * Downloads one URL over HTTP or HTTPS with libcurl and returns its body, its HTTP code and an
 * error text, optionally decoding the body as text while it arrives. Fetch builds one easy handle
 * per call, WriteBody and StoreBody collect the body into the result or the decoder, and Progress
 * watches a cancel flag and an idle timeout; the callbacks record in the shared TTransfer why a
 * transfer stopped, so Fetch can choose the error text. TDownloadThr runs DownloadUrlText on its
 * own thread, is deleted later once finished, and hands its result to OnFinished on the main
 * thread through a blocking queued call. Every thread sits in a locked registry so StopAll can
 * cancel and wait for them, and the Blocked flag keeps handlers from running from StopAll until
 * UnblockHandlers.
 */
#include "download.h"

#include "textfile.h"
#include "textstream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QSet>

#include <curl/curl.h>

#include <mutex>

namespace {

// call_once runs the global set-up a single time, even when several threads start transfers at the
// same moment.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State shared by Fetch and the callbacks for one transfer; it lives on Fetch's stack while
// curl_easy_perform runs them.
struct TTransfer
{
    CURL *Curl = nullptr;
    QByteArray *Body = nullptr;
    // When set, a body answered with 200 is decoded as it arrives instead of
    // being kept in Body.
    TTextStreamDecoder *Decoder = nullptr;
    // The first chunk does the one-time set-up: the response-code check and the reservation.
    bool BodyStarted = false;
    bool Decoding = false;
    // The caller's flag; may be null, then the transfer cannot be cancelled.
    const std::atomic_bool *Cancel = nullptr;
    qint64 TimeoutMs = 0;
    QElapsedTimer Clock;
    // LastActivity is in milliseconds of Clock; LastReceived is the byte count seen at the
    // previous progress call.
    qint64 LastActivity = 0;
    curl_off_t LastReceived = 0;
    bool TimedOut = false;
    bool Cancelled = false;
    QString StoreError; // why the body could not be kept
};

// Called for each chunk; the code read on the first one decides for the whole body, so a 404 page
// goes into Body even when a decoder is set. Returning n lets the transfer go on.
size_t StoreBody(TTransfer *t, char *Data, size_t n)
{
    if (!t->BodyStarted && t->Curl) {
        t->BodyStarted = true;
        long code = 0;
        curl_easy_getinfo(t->Curl, CURLINFO_RESPONSE_CODE, &code);
        t->Decoding = t->Decoder && code == 200;
        // Room for the announced length at once (bounded, in case it lies).
        curl_off_t length = -1;
        if (curl_easy_getinfo(t->Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0) {
            // The reservation is capped at 1 GiB: an announced 5,000,000,000 bytes reserves
            // 1,073,741,824.
            const qsizetype room = qsizetype(std::min<curl_off_t>(length, 1LL << 30));
            try {
                if (t->Decoding)
                    t->Decoder->Reserve(room);
                else
                    t->Body->reserve(room);
            } catch (const std::bad_alloc &) {
                // No room at once: the body grows as it arrives.
            }
        }
    }
    if (t->Decoding)
        t->Decoder->Feed(QByteArrayView(Data, qsizetype(n)));
    else
        t->Body->append(Data, qsizetype(n));
    // A stored chunk counts as activity for the idle timeout.
    t->LastActivity = t->Clock.elapsed();
    return n;
}

// The write callback gets Size * Count bytes; returning any other count makes the library stop
// with a write error, which Fetch reports through StoreError.
size_t WriteBody(char *Data, size_t Size, size_t Count, void *User)
{
    auto *t = static_cast<TTransfer *>(User);
    const size_t n = Size * Count;
    // Nothing may be thrown through the network library: a body too large
    // for memory ends the transfer with an error.
    try {
        return StoreBody(t, Data, n);
    } catch (const std::bad_alloc &) {
        t->StoreError = QStringLiteral("Out of memory");
    } catch (const std::exception &e) {
        t->StoreError = QString::fromUtf8(e.what());
    } catch (...) {
        t->StoreError = QStringLiteral("Unexpected error");
    }
    return 0;
}

// Runs at least once a second while the transfer waits: the cancel flag, and
// the time since the last byte arrived.
int Progress(void *User, curl_off_t, curl_off_t Now, curl_off_t, curl_off_t)
{
    // A non-zero return aborts the transfer; the flags tell Fetch whether it was cancelled or idle
    // too long.
    auto *t = static_cast<TTransfer *>(User);
    if (t->Cancel && t->Cancel->load()) {
        t->Cancelled = true;
        return 1;
    }
    const qint64 now = t->Clock.elapsed();
    // The timeout measures idle time, not total time: with TimeoutMs 10000 a body arriving a byte
    // a second never times out. TimeoutMs 0 turns it off.
    if (Now != t->LastReceived) {
        t->LastReceived = Now;
        t->LastActivity = now;
    } else if (t->TimeoutMs > 0 && now - t->LastActivity > t->TimeoutMs) {
        t->TimedOut = true;
        return 1;
    }
    return 0;
}

// Every living TDownloadThr, guarded by RegistryLock; the set is created at first use.
QMutex RegistryLock;
QSet<TDownloadThr *> &Registry()
{
    static QSet<TDownloadThr *> set;
    return set;
}
// Set by StopAll, cleared by UnblockHandlers; checked on the worker and again on the main thread.
std::atomic_bool Blocked{false};

} // namespace

// A 404 with no error gives "404"; a timeout gives "Timeout was reached" even when a code was
// received.
QString TDownloadResult::StatusText() const
{
    return HttpCode > 0 && Error.isEmpty() ? QString::number(HttpCode) : Error;
}

// Only http and https, also on redirects; certificates and host names are checked; NOSIGNAL keeps
// timeouts from using signals in worker threads; an empty encoding asks for every encoding the
// library can decode.
void ApplyCurlNetworkDefaults(void *CurlHandle)
{
    InitCurlOnce();
    CURL *curl = static_cast<CURL *>(CurlHandle);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
}

QString NormalizeDownloadUrl(const QString &Url)
{
    const QString lower = Url.toLower();
    if (!lower.contains(QStringLiteral("http://")) && !lower.contains(QStringLiteral("https://")))
        return QStringLiteral("http://") + Url;
    return Url;
}

// One GET; with a decoder, a body answered with 200 goes into it.
static TDownloadResult Fetch(const QString &Url, int TimeoutMs, const std::atomic_bool *Cancel, TTextStreamDecoder *Decoder)
{
    TDownloadResult r;
    InitCurlOnce();
    CURL *curl = curl_easy_init();
    if (!curl) {
        r.Error = QStringLiteral("The network library could not be initialised");
        return r;
    }
    TTransfer t;
    t.Curl = curl;
    t.Body = &r.Body;
    t.Decoder = Decoder;
    t.Cancel = Cancel;
    t.TimeoutMs = TimeoutMs;
    t.Clock.start();
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray url = NormalizeDownloadUrl(Url).toUtf8();
    curl_slist *headers = nullptr;
    // These headers and FRESH_CONNECT make each call fetch anew instead of taking a cached answer
    // or reused connection.
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "InetURL:/1.0");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    ApplyCurlNetworkDefaults(curl);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // The timeout also bounds connecting; at least 1 ms, since 0 would give the library's default
    // wait.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(1, TimeoutMs)));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode code = curl_easy_perform(curl);
    // Read even on failure, as an aborted transfer may already have a code.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.HttpCode);
    // The callbacks' flags come first, because the library's own text would only say a callback
    // aborted.
    if (code != CURLE_OK) {
        if (t.Cancelled)
            r.Error = QStringLiteral("Cancelled");
        else if (t.TimedOut)
            r.Error = QStringLiteral("Timeout was reached");
        else if (!t.StoreError.isEmpty())
            r.Error = t.StoreError;
        else
            r.Error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
    }
    // Any code but 200 leaves Ok false with Error empty, so StatusText shows the number.
    r.Ok = code == CURLE_OK && r.HttpCode == 200;
    // The header list may only be freed after perform has used it.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}

TDownloadResult FetchUrl(const QString &Url, int TimeoutMs, const std::atomic_bool *Cancel)
{
    return Fetch(Url, TimeoutMs, Cancel, nullptr);
}

// Finish runs only on success; on failure the returned text is empty and the error is in Result,
// which may be null.
QString DownloadUrlText(const QString &Url, int TimeoutMs, const std::atomic_bool *Cancel, TDownloadResult *Result)
{
    // The body is decoded while it arrives, on this thread.
    TTextStreamDecoder decoder;
    TDownloadResult r = Fetch(Url, TimeoutMs, Cancel, &decoder);
    QString text;
    if (r.Ok) {
        try {
            const TEncoding *encoding = nullptr;
            bool detected = false;
            text = decoder.Finish(encoding, detected, 0, true);
        } catch (const std::exception &e) {
            r.Ok = false;
            r.Error = QString::fromUtf8(e.what());
        }
    }
    if (Result)
        *Result = std::move(r);
    return text;
}

// ---------------------------------------------------------------------------

TDownloadThr::TDownloadThr(int Timeout) : FTimeout(Timeout)
{
    // The object deletes itself through the event loop once run ends.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    QMutexLocker lock(&RegistryLock);
    Registry().insert(this);
}

TDownloadThr::~TDownloadThr()
{
    QMutexLocker lock(&RegistryLock);
    Registry().remove(this);
}

// Runs on the worker thread; the catch-all keeps any exception from leaving run.
void TDownloadThr::run()
{
    TDownloadResult r;
    try {
        FOutput = DownloadUrlText(FURL, FTimeout, &FCancel, &r);
    } catch (...) {
        FOutput.clear();
        r.Ok = false;
        r.Error = QStringLiteral("Unexpected error");
    }
    FSucceeded = r.Ok;
    Status = r.StatusText();
    // A failed download never passes on partly decoded text.
    if (!FSucceeded)
        FOutput.clear();
    DoOnFinished();
}

// The worker waits until the handler returns, so the handler can read this object; the flags are
// checked again inside because Cancel or StopAll may come between queueing and running. FInHandler
// tells StopAll not to wait for this thread.
void TDownloadThr::DoOnFinished()
{
    if (!OnFinished || FCancel || Blocked)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [this] {
            if (!Blocked && !FCancel && OnFinished) {
                FInHandler = true;
                OnFinished(*this);
                FInHandler = false;
            }
        },
        Qt::BlockingQueuedConnection);
}

// Repeats until no running thread is left outside a handler: each is cancelled, events are pumped
// so workers blocked on a queued handler get through (the lambda sees Blocked and returns), then
// each is waited for briefly. QPointer because a finished thread may be deleted during
// processEvents. Blocked stays set afterwards.
void TDownloadThr::StopAll()
{
    Blocked = true;
    for (;;) {
        QList<QPointer<TDownloadThr>> running;
        {
            QMutexLocker lock(&RegistryLock);
            for (TDownloadThr *t : std::as_const(Registry()))
                // A thread whose handler is on the stack below (a modal
                // dialog) ends once that handler returns; waiting for it here
                // would never end.
                if (t->isRunning() && !t->FInHandler) {
                    t->Cancel();
                    running << t;
                }
        }
        if (running.isEmpty())
            return;
        // A worker may be waiting for the main thread to run its handler.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        for (const QPointer<TDownloadThr> &t : std::as_const(running))
            if (t)
                t->wait(5);
    }
}

bool TDownloadThr::HandlersBlocked() { return Blocked; }

void TDownloadThr::UnblockHandlers() { Blocked = false; }

// Counts only running threads: one not yet started, or finished but not yet deleted, is left out.
int TDownloadThr::RunningCount()
{
    QMutexLocker lock(&RegistryLock);
    int n = 0;
    for (TDownloadThr *t : std::as_const(Registry()))
        n += t->isRunning() ? 1 : 0;
    return n;
}

// The thread class's meta-object code is compiled here, so that a program
// using only the download links none of the main window's other classes.
#include "moc_download.cpp"
