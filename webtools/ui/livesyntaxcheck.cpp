#include "livesyntaxcheck.h"

#include "childform.h"
#include "constants.h"
#include "docsyntaxcheck.h"
#include "jsexecuter.h"
#include "jslint.h"
#include "toolrunner.h"

#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <memory>

QString JsHintDriverFile()
{
    return ToolScriptsFolder() + QStringLiteral("/jshint/script.js");
}

bool JsHintFilesPresent()
{
    return QFileInfo(JsHintDriverFile()).isFile() &&
           QFileInfo(ToolScriptsFolder() + QStringLiteral("/jshint/jshint.js")).isFile();
}

int StartLiveSyntaxCheck(QObject *Document, const TSyntaxCheckRequest &Request, const QString &Text)
{
    auto *f = qobject_cast<TChildForm *>(Document);
    if (!f || f->FlagClosed || !f->EditSource())
        return 0;
    if (!JsHintFilesPresent()) {
        // Later edits do not try again.
        SilentSyntaxChckJavaScript = false;
        return 0;
    }
    if (Text.trimmed().isEmpty())
        return 0;
    QStringList lines = Text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const TEasyEdit &e = f->Editor->Editor();
    const TJsLintText lint = JsLintText(f->DocType, lines, e.SelStart(), e.SelLength(), true);
    if (!lint.Started)
        return 0;
    if (!GetJsExecuter())
        CreateJsExecuter(QCoreApplication::instance());
    TChromiumJsExecuter *runner = GetJsExecuter();
    if (!runner)
        return 0;
    const QString options =
        JsHintOptionsFile(ToolScriptsFolder() + QStringLiteral("/jshint/.jshintrc"),
                          SettingsFolder.isEmpty() ? QString() : SettingsFolder + QStringLiteral("/.jshintrc"), f->FName,
                          true);
    static quint64 channelCounter = 0;
    const QString tag = QStringLiteral("bg%1").arg(++channelCounter);
    const QString results = ResultsChannel(QString::fromLatin1(JsHintChannel) + QLatin1Char(':') + tag);
    QPointer<TChromiumJsExecuter> guard(runner);
    runner->RegisterEvent(
        results,
        [guard, results, Request](const QString &, const QString &Value, const QString &Error,
                                  const std::shared_ptr<void> &) {
            if (guard)
                guard->UnregisterEvent(results);
            // A failed run marks nothing and clears nothing.
            if (!Error.isEmpty())
                return;
            QList<TLintMessage> messages;
            if (!ParseJsLintResults(Value, messages))
                return;
            DeliverSyntaxCheckReply(Request, messages);
        });
    runner->ExecJsLint(JsHintDriverFile(), options, lint.Lines, 999, f->FName, tag);
    return 2;
}

void InstallLiveSyntaxCheck()
{
    StartSyntaxCheckHook = StartLiveSyntaxCheck;
}
