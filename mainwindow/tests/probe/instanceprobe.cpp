// A start of the program reduced to its single-instance part, for the tests:
//
//   instanceprobe --dir DIR --log FILE [--answer-timeout MS] [--once] PARAM...
//
// Prints "role=instance|further|handed-over|failed" on a line of its own.
// Handed over: ends with 0; failed: ends with 2. With --once every other
// role ends at once with 0. Otherwise an instance listens, becomes ready and
// runs: every opened queue entry is appended to FILE as "open:NAME", every
// activation as "activate:TOKEN", every refused frame as "refused:REASON".
#include "handover.h"
#include "pendingfiles.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString dir, log;
    int timeout = 10000;
    bool once = false;
    QStringList params;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            dir = args[++i];
        else if (args[i] == QLatin1String("--log") && i + 1 < args.size())
            log = args[++i];
        else if (args[i] == QLatin1String("--answer-timeout") && i + 1 < args.size())
            timeout = args[++i].toInt();
        else if (args[i] == QLatin1String("--once"))
            once = true;
        else
            params << args[i];
    }
    auto write = [&log](const QString &line) {
        QFile f(log);
        if (f.open(QIODevice::Append)) {
            f.write(line.toUtf8() + '\n');
            f.close();
        }
    };
    TSingleInstance instance(dir);
    instance.AnswerTimeoutMs = timeout;
    QString message;
    const TInstanceRole role = instance.Start(params, &message);
    static const char *const names[] = {"instance", "further", "handed-over", "failed"};
    std::printf("role=%s\n", names[int(role)]);
    std::fflush(stdout);
    if (!message.isEmpty())
        std::fprintf(stderr, "instanceprobe: %s\n", qPrintable(message));
    if (role == TInstanceRole::HandedOver)
        return 0;
    if (role == TInstanceRole::Failed)
        return 2;
    if (once)
        return 0;
    TPendingFiles pending;
    OpenFileHook = [&](const QString &name) { write(QStringLiteral("open:") + name); };
    pending.Activate = [&](const QString &token) { write(QStringLiteral("activate:") + token); };
    QObject::connect(&instance.Server(), &THandOverServer::Received, &pending, &TPendingFiles::HandOverReceived);
    QObject::connect(&instance.Server(), &THandOverServer::Refused,
                     [&](const QString &reason) { write(QStringLiteral("refused:") + reason); });
    if (role == TInstanceRole::Instance) {
        QString error;
        if (!instance.Listen(&error))
            std::fprintf(stderr, "instanceprobe: %s\n", qPrintable(error));
        instance.SetReady();
    }
    pending.Add(FileParams(params));
    write(QStringLiteral("ready"));
    return app.exec();
}
