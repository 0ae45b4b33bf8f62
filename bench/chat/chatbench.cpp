// Replaying a stored conversation into the chat page: from the start of the
// replay until its last event is in the page's document. The page is loaded
// before the clock starts. The events are a JSON array of
// {"command", "data"} objects whose last answer holds "END-OF-REPLAY".
//   vellumo_bench_chat RUNS EVENTS.json [DUMP.html]
// Prints the seconds of each run, one per line; with DUMP.html the page's
// final document is written there as a static page (no scripts) beside the
// page's style sheet.
#include "pnaichat.h"
#include "qf_ai_history.h"
#include "sharedparsers.h"
#include "webengine.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

template <class Cond> bool WaitFor(Cond C, int Ms)
{
    QDeadlineTimer dl(Ms);
    while (!C()) {
        if (dl.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

bool ReplayDone(TpnAIChat &Panel)
{
    bool done = false, answered = false;
    Panel.Page()->runJavaScript(QStringLiteral("document.body.textContent.indexOf('END-OF-REPLAY') >= 0"),
                                [&](const QVariant &V) {
                                    done = V.toBool();
                                    answered = true;
                                });
    WaitFor([&] { return answered; }, 10000);
    return done;
}

} // namespace

int main(int argc, char **argv)
{
    PrepareWebEngine();
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: vellumo_bench_chat RUNS EVENTS.json [DUMP.html]\n");
        return 2;
    }
    QFile f(args[1]);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    const QJsonArray events = QJsonDocument::fromJson(f.readAll()).array();
    // The editor's parsers colour the code of the answers.
    TSharedParsers parsers;
    const int runs = args[0].toInt();
    for (int i = 0; i < runs; ++i) {
        AIChatHistory.Clear();
        TpnAIChat panel;
        panel.resize(700, 900);
        panel.show();
        panel.CreateBrowser();
        if (!WaitFor([&] { return panel.CanPreview(); }, 60000)) {
            std::fprintf(stderr, "the chat page did not load\n");
            return 1;
        }
        WaitFor([] { return false; }, 200);
        AIChatHistory.StartRecording();
        int index = 0;
        for (const QJsonValue &v : events) {
            const QJsonObject e = v.toObject();
            AIChatHistory.RecordDisplayEvent(e.value(QStringLiteral("command")).toString(),
                                             e.value(QStringLiteral("data")).toString(), index++);
        }
        QElapsedTimer t;
        t.start();
        panel.RestoreConversationHistory();
        if (!WaitFor([&] { return ReplayDone(panel); }, 120000)) {
            std::fprintf(stderr, "the replay did not end\n");
            return 1;
        }
        std::printf("%.4f\n", t.nsecsElapsed() / 1e9);
        std::fflush(stdout);
        if (args.size() > 2 && i == 0) {
            const QString html =
                panel.Evaluate(QStringLiteral("(function(){var d=document.documentElement.cloneNode(true);"
                                              "Array.prototype.forEach.call(d.querySelectorAll('script,meta[http-equiv]'),"
                                              "function(s){s.remove();});"
                                              "var l=d.querySelector('link[rel=stylesheet]');"
                                              "if(l)l.setAttribute('href',%1);"
                                              "return '<!DOCTYPE html>'+d.outerHTML;})()")
                                   .arg(JsStringLiteral(QUrl(panel.DefaultUrl()).resolved(QUrl(QStringLiteral("chat.css"))).toString())),
                               30000)
                    .toString();
            QFile out(args[2]);
            if (!out.open(QIODevice::WriteOnly) || out.write(html.toUtf8()) < 0)
                return 1;
        }
    }
    return 0;
}
