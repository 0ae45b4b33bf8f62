// Our side of the agent-server benchmarks, in the running program (the
// end-to-end harness, off-screen): the documents are opened, the servers
// started, and the MCP SDK's client (bench/mcp/client.mjs) makes COUNT calls
// while the program serves them. Prints the client's "seconds=S bytes=N".
//   vellumo_bench_mcp ws DOCS-FOLDER COUNT    getOpenEditors, every file open
//   vellumo_bench_mcp http FILE COUNT         readDocument on a Codex server
#include "programharness.h"

#include "agentmcp.h"
#include "codexmcp.h"
#include "agentfeatures.h"
#include "constants.h"
#include "webengine.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: vellumo_bench_mcp ws|http DOCS-FOLDER|FILE COUNT\n");
        return 2;
    }
    qputenv("VELLUMO_TEST", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumo"));
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString target = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const QString count = QString::fromLocal8Bit(argv[3]);
    const QString client = QStringLiteral(VELLUMO_SOURCE_DIR "/bench/mcp/client.mjs");

    TProgramHarness h;
    if (!h.Started())
        return 1;
    QStringList args{client, mode};
    if (mode == u"ws") {
        for (const QFileInfo &f : QDir(target).entryInfoList(QDir::Files, QDir::Name))
            if (!h.Open(f.absoluteFilePath()))
                return 1;
        EnsureAgentServers();
        if (!AgentServerRunning())
            return 1;
        args << QString::number(AgentServerPort()) << AgentServer()->AuthToken() << QStringLiteral("getOpenEditors")
             << QStringLiteral("{}");
    } else {
        if (!h.Open(target))
            return 1;
        AccountToken = QStringLiteral("bench");
        AccountUsername = AgentAccountNames().value(0);
        QString url, token;
        if (!StartCodexServer(QStringLiteral("codex-external-bench"), QFileInfo(target).absolutePath(), QString(), url,
                              token))
            return 1;
        args << url << token << QStringLiteral("readDocument")
             << QStringLiteral("{\"filePath\":\"%1\"}").arg(QFileInfo(target).fileName());
    }
    args << count;
    QProcess p;
    p.setWorkingDirectory(QStringLiteral(VELLUMO_SOURCE_DIR));
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("node"), args);
    if (!p.waitForStarted(10000))
        return 1;
    // The program's own event loop serves the calls.
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    const QByteArray out = p.readAllStandardOutput();
    std::fputs(out.constData(), stdout);
    return p.exitCode() == 0 && out.startsWith("seconds=") ? 0 : 1;
}
