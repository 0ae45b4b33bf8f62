/*
 * Wraps one TFtpThread with handlers that log each callback's name in Events, keep error texts,
 * the latest listing and progress, and answer overwrite, certificate and host-key questions from
 * public fields set beforehand. Run posts one operation and pumps the event loop until a new Ready
 * arrives, or a disconnect or connection-ending error once no command is pending. Tests read the
 * recorded fields after Run or WaitUntil returns.
 */
#pragma once
// A worker with every event recorded, for the tests: Events() in order,
// Errors() as texts, WaitIdle() until OnReady/OnError/OnDisconnected.
#include "ftpthread.h"
#include "remotetestservers.h"

#include <QStringList>

#include <memory>

class TWorkerProbe
{
public:
    TWorkerProbe()
    {
        W = new TFtpThread;
        W->FOnConnected = [this](TFtpThread *) { Events << QStringLiteral("Connected"); };
        W->FOnDisconnected = [this](TFtpThread *) { Events << QStringLiteral("Disconnected"); };
        W->FOnBusy = [this](TFtpThread *) { Events << QStringLiteral("Busy"); };
        // Readies is what Run compares against; a count tells a new Ready from earlier ones in
        // Events.
        W->FOnReady = [this](TFtpThread *) { Events << QStringLiteral("Ready"); ++Readies; };
        W->FOnNeedRefresh = [this](TFtpThread *) { Events << QStringLiteral("NeedRefresh"); };
        W->FOnList = [this](TFtpThread *T) { Events << QStringLiteral("List"); Listing = T->FFileList; };
        W->FOnFileReceived = [this](TFtpThread *) { Events << QStringLiteral("FileReceived"); };
        W->FOnFileNotReceived = [this](TFtpThread *) { Events << QStringLiteral("FileNotReceived"); };
        W->FOnFileSent = [this](TFtpThread *) { Events << QStringLiteral("FileSent"); };
        W->FOnFileDeleted = [this](TFtpThread *) { Events << QStringLiteral("FileDeleted"); };
        W->FOnError = [this](TFtpThread *, TFtpError, const QString &Msg) { Errors << Msg; Events << QStringLiteral("Error"); };
        W->FOnProgress = [this](TFtpThread *T, qint64 Total, qint64 Done, qint64, qint64, const QString &, TFtpInfoType) {
            ++ProgressCount;
            LastTotal = Total;
            LastDone = Done;
            // AbortAtBytes is cleared before Abort so the abort is asked for once, however much
            // progress follows.
            if (AbortAtBytes > 0 && Done >= AbortAtBytes) {
                AbortAtBytes = 0;
                T->Abort();
            }
        };
        W->FOnOverwrite = [this](TFtpThread *, const QString &, TFtpOverwriteAction &A, bool &, const QString &, const QString &) {
            ++Questions;
            A = Answer;
        };
        W->FOnCertificate = [this](TFtpThread *, const QString &, const QString &Sha, const QString &, bool &Accept) {
            CertQuestions << Sha;
            Accept = AcceptCertificate;
        };
        W->FOnHostKey = [this](TFtpThread *, const QString &, const QString &Sha, bool &Accept) {
            HostKeyQuestions << Sha;
            Accept = AcceptHostKey;
        };
        W->Start();
    }
    ~TWorkerProbe()
    {
        TFtpThread *w = W;
        w->Detach();
        w->Terminate();
        // Waits up to 5 s for the thread to finish; W is not deleted here.
        WaitUntil([w] { return w->Finished(); }, 5000);
        QCoreApplication::processEvents(); // the deferred delete
    }
    // Runs Post, then waits until the worker raised OnReady once more, or an
    // error or disconnect arrived and the worker is idle again.
    bool Run(const std::function<void()> &Post, int TimeoutMs = 60000)
    {
        const int readies = Readies;
        const qsizetype events = Events.size();
        Post();
        // Only events after the call count. An error while still connected does not end the wait,
        // so a failing step that keeps the connection waits for Ready or the timeout.
        return WaitUntil([&] {
            if (Readies > readies)
                return true;
            for (qsizetype i = events; i < Events.size(); ++i)
                if (Events[i] == u"Disconnected" || (Events[i] == u"Error" && !W->Connected()))
                    return W->PendingCommand() == fcNone;
            return false;
        }, TimeoutMs);
    }
    QString LastError() const { return Errors.isEmpty() ? QString() : Errors.last(); }

    TFtpThread *W;
    QStringList Events, Errors, CertQuestions, HostKeyQuestions;
    TRemoteFileList Listing;
    int Readies = 0, Questions = 0, ProgressCount = 0;
    qint64 LastTotal = 0, LastDone = 0, AbortAtBytes = 0;
    TFtpOverwriteAction Answer = foaOverwrite;
    bool AcceptCertificate = false, AcceptHostKey = false;
};
