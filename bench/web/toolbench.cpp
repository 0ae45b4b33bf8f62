// Tool-runner benchmarks on a fresh runner; the time runs from the loaded
// page (its creation excluded) to the answer and includes sending the
// libraries:
//   vellumo_bench_web tool-beautify FILE OPTIONS OUT  beautifies FILE (HTML)
//     with the options file; prints "seconds=S chars=N" and writes the
//     result to OUT.
//   vellumo_bench_web tool-lint FILE OPTIONS OUT  checks FILE (JavaScript)
//     with JSHint and the ".jshintrc" OPTIONS; prints "seconds=S messages=N"
//     and writes one "line,character,code" line a message to OUT.
#include "jsexecuter.h"
#include "webengine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    PrepareWebEngine();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const bool lint = a.size() >= 5 && a[1] == QLatin1String("tool-lint");
    if (a.size() < 5 || (a[1] != QLatin1String("tool-beautify") && !lint)) {
        std::fprintf(stderr, "usage: vellumo_bench_web tool-beautify|tool-lint FILE OPTIONS OUT\n");
        return 2;
    }
    QFile in(a[2]);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    TChromiumJsExecuter runner;
    QElapsedTimer timer;
    int rc = 1;
    auto lintReply = [&](const QString &, const QString &value, const QString &error, const std::shared_ptr<void> &) {
        const QJsonArray errors = QJsonDocument::fromJson(value.toUtf8()).object().value(QStringLiteral("errors")).toArray();
        QByteArray text;
        for (const QJsonValue &e : errors) {
            const QJsonObject o = e.toObject();
            text += QByteArray::number(o.value(QStringLiteral("line")).toInt()) + ',' +
                    QByteArray::number(o.value(QStringLiteral("character")).toInt()) + ',' +
                    o.value(QStringLiteral("code")).toString().toUtf8() + '\n';
        }
        const double s = timer.nsecsElapsed() / 1e9;
        QFile out(a[4]);
        if (error.isEmpty() && out.open(QIODevice::WriteOnly)) {
            out.write(text);
            rc = 0;
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(error));
        }
        std::printf("seconds=%.4f messages=%lld\n", s, static_cast<long long>(errors.size()));
        app.quit();
    };
    if (lint)
        runner.RegisterEvent(QStringLiteral("QF_EXEC_JSHINT_RESULTS"), lintReply);
    runner.RegisterEvent(QStringLiteral("QF_EXEC_HTMLBEAUTIFY_RESULTS"),
                         [&](const QString &, const QString &value, const QString &error, const std::shared_ptr<void> &) {
                             const double s = timer.nsecsElapsed() / 1e9;
                             QFile out(a[4]);
                             if (error.isEmpty() && out.open(QIODevice::WriteOnly)) {
                                 out.write(value.toUtf8());
                                 rc = 0;
                             } else {
                                 std::fprintf(stderr, "%s\n", qPrintable(error));
                             }
                             std::printf("seconds=%.4f chars=%lld\n", s, (long long)value.size());
                             app.quit();
                         });
    QObject::connect(&runner, &TChromiumJsExecuter::Ready, [&] {
        timer.start();
        if (lint)
            runner.ExecJsLint(ToolScriptsFolder() + QStringLiteral("/jshint/script.js"), a[3], lines, 0);
        else
            runner.ExecHTMLBeautify(ToolScriptsFolder() + QStringLiteral("/beautifyhtml/script.js"), a[3], lines);
    });
    QTimer::singleShot(600000, &app, &QApplication::quit);
    app.exec();
    return rc;
}
