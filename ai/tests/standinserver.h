/*
 * Starts a Python script named by AI_STANDIN as a child process, handing it a scenario JSON file
 * and a request log path inside a private temporary directory, then blocks until the script prints
 * the port it listens on. Tests point clients at Url(), then read back what was sent through
 * Requests(), RequestsTo() or RawLog(), which re-read the log file on every call. PumpUntil runs
 * the main thread's events while a test waits for an asynchronous reply. Ok() must be checked
 * after construction, since the wait can end without a port; the destructor kills the process.
 */
#pragma once
// The stand-in services (standin.py) on a free loopback port, for one test.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

class TStandIn
{
public:
    // The scenario defaults to an empty object; if the file cannot be opened nothing is written,
    // but the script is still started with that path.
    explicit TStandIn(const QJsonObject &Scenario = QJsonObject())
    {
        const QString scenario = FDir.path() + QStringLiteral("/scenario.json");
        QFile f(scenario);
        if (f.open(QIODevice::WriteOnly))
            f.write(QJsonDocument(Scenario).toJson());
        f.close();
        FLog = FDir.path() + QStringLiteral("/requests.log");
        // Standard error goes straight to the test's own error output, while standard output stays
        // readable here for the port line.
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(QStringLiteral("python3"), {QStringLiteral(AI_STANDIN), QStringLiteral("--scenario"), scenario,
                                                   QStringLiteral("--log"), FLog, QStringLiteral("--exit-with-stdin")});
        QElapsedTimer clock;
        clock.start();
        // Polls in 100 ms steps for up to 15 s, reading one line per pass; "PORT 43127" sets FPort
        // to 43127, and a line that does not parse leaves FPort at 0 so the loop keeps waiting.
        while (clock.elapsed() < 15000 && FPort == 0) {
            FProcess.waitForReadyRead(100);
            const QByteArray line = FProcess.readLine().trimmed();
            if (line.startsWith("PORT "))
                FPort = line.mid(5).toInt();
        }
    }
    // Kills the process rather than asking it to stop, then waits up to 3 s for it to finish.
    ~TStandIn()
    {
        FProcess.kill();
        FProcess.waitForFinished(3000);
    }
    bool Ok() const { return FPort != 0; }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }
    int Port() const { return FPort; }
    // Every request so far: {"path", "headers", "body"}.
    QList<QJsonObject> Requests() const
    {
        QList<QJsonObject> out;
        QFile f(FLog);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &line : f.readAll().split('\n'))
                if (!line.trimmed().isEmpty())
                    out << QJsonDocument::fromJson(line).object();
        return out;
    }
    // Matches by the end of the logged path only, so a prefix before it does not matter.
    QList<QJsonObject> RequestsTo(const QString &PathEnd) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &r : Requests())
            if (r.value(QStringLiteral("path")).toString().endsWith(PathEnd))
                out << r;
        return out;
    }
    QByteArray RawLog() const
    {
        QFile f(FLog);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir FDir;
    QString FLog;
    QProcess FProcess;
    // Zero means no port has been read yet; Ok() depends on it.
    int FPort = 0;
};

// Runs the main thread's events until Done holds or Ms ran out.
template <typename F> inline bool PumpUntil(F Done, int Ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    // Done is tested before the timeout, so a condition already true returns true even when Ms is
    // 0; each pass handles events for up to 5 ms and sleeps 1 ms.
    while (!Done()) {
        if (clock.elapsed() > Ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}
