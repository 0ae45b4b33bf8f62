/*
 * Posts procedures to the application object's event queue and hands any exception they throw to
 * one process-wide handler, which a mutex guards so any thread may replace it.
 */
#include "delayqueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QtGlobal>

#include <exception>
#include <mutex>

namespace {

std::mutex handlerLock;
TExceptionHandler &Handler()
{
    static TExceptionHandler handler;
    return handler;
}

void RunQueuedProc(const TPassProc &proc)
{
    try {
        proc();
    } catch (const std::exception &e) {
        HandleApplicationException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        HandleApplicationException(QStringLiteral("Unknown error in a delayed procedure"));
    }
}

} // namespace

void RunDelayed(TPassProc Proc)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !Proc)
        return;
    // The lambda takes over the procedure; QueuedConnection makes it run later in the application
    // object's thread, never inside this call.
    QMetaObject::invokeMethod(app, [proc = std::move(Proc)] { RunQueuedProc(proc); }, Qt::QueuedConnection);
}

void SetApplicationExceptionHandler(TExceptionHandler Handler_)
{
    std::lock_guard<std::mutex> guard(handlerLock);
    Handler() = std::move(Handler_);
}

void HandleApplicationException(const QString &Message)
{
    TExceptionHandler handler;
    {
        std::lock_guard<std::mutex> guard(handlerLock);
        // The handler is copied under the lock and called after releasing it, so a handler that
        // installs another does not deadlock.
        handler = Handler();
    }
    if (handler)
        handler(Message);
    else
        qWarning("%s", qPrintable(Message));
}
