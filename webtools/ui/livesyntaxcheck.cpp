#include "livesyntaxcheck.h"

#include "childform.h"
#include "codecontext.h"
#include "constants.h"
#include "docwords.h"
#include "doctype.h"
#include "docsyntaxcheck.h"
#include "jsexecuter.h"
#include "jslint.h"
#include "toolrunner.h"

#include "easyedit.h"
#include "easyeditwidget.h"
#include "easypopup.h"
#include "easysource.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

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

QString PhpInterpreter() { return QStringLiteral("php"); }

int StartPhpSyntaxCheck(TChildForm *Form, const TSyntaxCheckRequest &Request, const QString &Text)
{
    auto dir = std::make_shared<QTemporaryDir>();
    if (!dir->isValid())
        return 0;
    const QString file = dir->filePath(QStringLiteral("vellumo-check.php"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(Text.toUtf8()) < 0)
            return 0;
    }
    const QString shown = Form->FName;
    auto *p = new QProcess(QCoreApplication::instance());
    p->setProcessChannelMode(QProcess::MergedChannels);
    // Errors once, on the output the parser reads; no user ini file.
    p->setArguments({QStringLiteral("-n"), QStringLiteral("-d"), QStringLiteral("display_errors=1"),
                     QStringLiteral("-d"), QStringLiteral("log_errors=0"), QStringLiteral("-l"), file});
    p->setProgram(PhpInterpreter());
    QObject::connect(p, &QProcess::errorOccurred, p, [p](QProcess::ProcessError Error) {
        // No interpreter: nothing is marked and nothing cleared.
        if (Error == QProcess::FailedToStart)
            p->deleteLater();
    });
    QObject::connect(p, &QProcess::finished, p,
                     [p, dir, file, shown, Request](int ExitCode, QProcess::ExitStatus Status) {
                         p->deleteLater();
                         const QString out = QString::fromUtf8(p->readAll());
                         int line = 0;
                         QString message;
                         bool found = true, passed = false;
                         ParsePhpSyntaxCheckOutput(out, file, shown, true,
                                                   {true, Status == QProcess::CrashExit, ExitCode}, line, message,
                                                   found, passed);
                         if (!found || Status == QProcess::CrashExit)
                             return;
                         QList<TLintMessage> messages;
                         if (!passed)
                             messages.append({line, 0, QStringLiteral("E"), message});
                         DeliverSyntaxCheckReply(Request, messages);
                     });
    p->start();
    return SyntaxCheckStartedPhp;
}

bool ReadJsHintReply(const QString &Reply, QList<TLintMessage> &Messages)
{
    if (!ParseJsLintResults(Reply, Messages))
        return false;
    // The hint lays its text out as RTF: "Unmatched '{'." keeps its brace.
    for (TLintMessage &m : Messages)
        m.Reason = EasyRtfPlainText(m.Reason);
    return true;
}

int StartLiveSyntaxCheck(QObject *Document, const TSyntaxCheckRequest &Request, const TSyntaxCheckText &Text)
{
    auto *f = qobject_cast<TChildForm *>(Document);
    if (!f || f->FlagClosed || !f->EditSource())
        return 0;
    if (f->DocType == dtPHP) {
        // The script block at the caret goes to the JavaScript checker, the
        // rest of a PHP document to the interpreter.
        QString word;
        if (!SilentSyntaxChckJavaScript || f->GetCodeData(word) != clJavaScript)
            return StartPhpSyntaxCheck(f, Request, Text.Text);
    }
    if (!JsHintFilesPresent()) {
        // Later edits do not try again.
        SilentSyntaxChckJavaScript = false;
        return 0;
    }
    if (Text.Blank)
        return 0;
    const TEasyEdit &e = f->Editor->Editor();
    const TJsLintText lint = JsLintText(f->DocType, Text.Lines, e.SelStart(), e.SelLength(), true);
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
            if (!ReadJsHintReply(Value, messages))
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
