#pragma once
// Fetching the text behind a web address on a worker thread (libcurl).
//
// TDownloadThr fetches FURL and hands the result to OnFinished on the main
// thread: the worker waits until the handler has returned. Its creator sets
// FURL and OnFinished and calls start(); the object frees itself after the
// handler. FOutput is the decoded body, empty whenever the download failed;
// Status tells why (the HTTP code, or the network error's text), so a caller
// can tell a failure from an empty page. Cancel() sets a flag the transfer
// checks while it waits for data: a cancelled download runs no handler.
//
// Requests: agent "InetURL:/1.0", http and https only (also after a
// redirect, at most 10 redirects followed), no cached copy, the proxies of
// the environment (http_proxy, https_proxy, no_proxy), certificates checked.
// The time-out bounds the connection and every wait for the next byte; it
// is not a limit on the whole transfer. Only a final status 200 is a
// success; the body is decoded with the text decoder (encoding detection,
// the HTML meta charset scan, ANSI as the fallback).
#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

// What one request gave.
struct TDownloadResult
{
    bool Ok = false;      // status 200 and the whole body received
    long HttpCode = 0;    // the last response's code; 0 when none came
    QString Error;        // the network error's text; empty when a response came
    QByteArray Body;      // the bytes received (kept also for other codes)
    // The HTTP code as text ("404") when a response came, else Error.
    QString StatusText() const;
};

// The network set-up every web request of the program shares, applied to a
// libcurl easy handle (passed as void* so callers need not see libcurl here):
// libcurl initialised once per process, http and https only, the proxies of
// the environment, certificates checked (peer and host name), no signals
// (worker threads), a 256 KiB receive buffer and any content encoding.
// Redirects are the caller's choice.
void ApplyCurlNetworkDefaults(void *CurlHandle);

// The address as it is fetched: "http://" is put in front when the
// lower-cased address contains neither "http://" nor "https://".
QString NormalizeDownloadUrl(const QString &Url);

// One GET of Url (normalised as above) on the calling thread. TimeoutMs
// bounds the connection and each wait for data; Cancel (may be null) is
// read while the transfer runs and ends it with the error "Cancelled".
TDownloadResult FetchUrl(const QString &Url, int TimeoutMs, const std::atomic_bool *Cancel = nullptr);

// FetchUrl followed by decoding: the text on success, empty otherwise. A body
// answered with 200 is decoded while it arrives (the same text as decoding
// it whole), so Result's Body then stays empty; for other codes it holds the
// bytes as FetchUrl gives them.
QString DownloadUrlText(const QString &Url, int TimeoutMs, const std::atomic_bool *Cancel = nullptr,
                        TDownloadResult *Result = nullptr);

class TDownloadThr : public QThread
{
    Q_OBJECT

public:
    using TDownloadThrFinished = std::function<void(TDownloadThr &Sender)>;

    // A thread not yet started; every current creator passes 20000 ms.
    explicit TDownloadThr(int Timeout);
    ~TDownloadThr() override;

    QString FURL;
    QString FOutput;          // empty when the download failed
    int FTimeout = 20000;
    TDownloadThrFinished OnFinished;
    // "200" on success; otherwise the HTTP code or the network error.
    QString Status;
    // Whether the last request succeeded (final status 200).
    bool Succeeded() const { return FSucceeded; }

    // Asks the transfer to stop; the handler then does not run.
    void Cancel() { FCancel = true; }
    bool Cancelled() const { return FCancel; }

    // Cancels every running download and waits for them while serving the
    // main thread's events (not for one whose handler is running further
    // down the stack); from then on no handler runs (the main window calls
    // it as it is destroyed).
    static void StopAll();
    // Whether StopAll has run (handlers are then skipped).
    static bool HandlersBlocked();
    // Lets handlers run again (a new main window; tests).
    static void UnblockHandlers();
    // The downloads that are running now.
    static int RunningCount();

protected:
    void run() override;

private:
    void DoOnFinished();

    std::atomic_bool FCancel{false};
    std::atomic_bool FInHandler{false};
    bool FSucceeded = false;
};
