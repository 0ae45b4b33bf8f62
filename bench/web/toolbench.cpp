// Tool-runner benchmarks on a fresh runner; the time runs from the loaded
// page (its creation excluded) to the answer and includes sending the
// libraries:
//   vellumo_bench_web tool-beautify FILE OPTIONS OUT  beautifies FILE (HTML)
//     with the options file; prints "seconds=S chars=N" and writes the
//     result to OUT.
//   vellumo_bench_web tool-lint FILE OPTIONS OUT  checks FILE (JavaScript)
//     with JSHint and the ".jshintrc" OPTIONS; prints "seconds=S messages=N"
//     and writes one "line,character,code" line a message to OUT.
//   vellumo_bench_web tool-format-page PAGE OUT  every style block of the
//     page, then every script block, formatted by Prettier through the code
//     tools' front ends (the shipped options as the preview options), each
//     result spliced in indented like its tag; prints "seconds=S chars=N"
//     (the page's creation included) and writes the page (CR LF) to OUT.
#include "codetooldialogs.h"
#include "codetoolhooks.h"
#include "codetoolrunners.h"
#include "constants.h"
#include "jsexecuter.h"
#include "webengine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// The lines of a text with CR LF line breaks, a final one ending the last
// line (as the front ends take a page's text).
QStringList CrlfLines(const QString &Text)
{
    QStringList lines = Text.split(QStringLiteral("\r\n"));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int FormatPage(QApplication &App, const QString &Page, const QString &Out)
{
    QFile in(Page);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // The shipped options as the user's preview options.
    QTemporaryDir settings;
    SettingsFolder = settings.path();
    for (const auto &[shipped, preview] : {std::pair{"/prettier/.prettierrc.json", ".preview.prettierrc.json"},
                                           std::pair{"/prettier/.jsprettierrc.json", ".preview.jsprettierrc.json"}})
        if (!QFile::copy(ToolScriptsFolder() + QLatin1String(shipped), UserOptionsFile(QLatin1String(preview))))
            return 1;
    InstallCodeToolRunners();
    int rc = 1;
    QElapsedTimer timer;
    timer.start();
    auto fail = [&](const QString &Error) {
        std::fprintf(stderr, "%s\n", qPrintable(Error));
        App.quit();
    };
    const bool started = CodeToolHooks().RunPrettierCss(
        1,
        [&](const QString &Styled, const QString &Error, const TToolBlock &) {
            if (!Error.isEmpty())
                return fail(Error);
            CodeToolHooks().RunPrettierJs(
                0,
                [&](const QString &Result, const QString &Error, const TToolBlock &) {
                    if (!Error.isEmpty())
                        return fail(Error);
                    const double s = timer.nsecsElapsed() / 1e9;
                    QFile out(Out);
                    if (out.open(QIODevice::WriteOnly)) {
                        out.write(Result.toUtf8());
                        rc = 0;
                    }
                    std::printf("seconds=%.4f chars=%lld\n", s, static_cast<long long>(Result.size()));
                    App.quit();
                },
                CrlfLines(Styled), true);
        },
        lines, QStringLiteral("css"), true);
    if (!started)
        return 1;
    QTimer::singleShot(600000, &App, &QApplication::quit);
    App.exec();
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    PrepareWebEngine();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() >= 4 && a[1] == QLatin1String("tool-format-page"))
        return FormatPage(app, a[2], a[3]);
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
