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
#include "easystrings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <atomic>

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

namespace {

std::atomic<qint64> GPhpCharsWrittenOnMainThread{0};

// The copy the interpreter reads: Text as UTF-8 in a private temporary
// folder (made on the checker's worker; counted when made on the main
// thread). Null when it cannot be written.
std::shared_ptr<QTemporaryDir> WritePhpCheckCopy(const QString &Text, QString &File)
{
    if (QCoreApplication *app = QCoreApplication::instance(); app && QThread::currentThread() == app->thread())
        GPhpCharsWrittenOnMainThread += Text.size();
    auto dir = std::make_shared<QTemporaryDir>();
    if (!dir->isValid())
        return nullptr;
    File = dir->filePath(QStringLiteral("vellumo-check.php"));
    QFile f(File);
    if (!f.open(QIODevice::WriteOnly) || f.write(Text.toUtf8()) < 0)
        return nullptr;
    return dir;
}

// Runs the interpreter on the copy File (main thread) and delivers its first
// parse error for Request.
void RunPhpCheck(const std::shared_ptr<QTemporaryDir> &Dir, const QString &File, const QString &Shown,
                 const TSyntaxCheckRequest &Request)
{
    auto *p = new QProcess(QCoreApplication::instance());
    p->setProcessChannelMode(QProcess::MergedChannels);
    // Errors once, on the output the parser reads; no user ini file.
    p->setArguments({QStringLiteral("-n"), QStringLiteral("-d"), QStringLiteral("display_errors=1"),
                     QStringLiteral("-d"), QStringLiteral("log_errors=0"), QStringLiteral("-l"), File});
    p->setProgram(PhpInterpreter());
    QObject::connect(p, &QProcess::errorOccurred, p, [p](QProcess::ProcessError Error) {
        // No interpreter: nothing is marked and nothing cleared.
        if (Error == QProcess::FailedToStart)
            p->deleteLater();
    });
    QObject::connect(p, &QProcess::finished, p,
                     [p, Dir, File, Shown, Request](int ExitCode, QProcess::ExitStatus Status) {
                         p->deleteLater();
                         const QString out = QString::fromUtf8(p->readAll());
                         int line = 0;
                         QString message;
                         bool found = true, passed = false;
                         ParsePhpSyntaxCheckOutput(out, File, Shown, true,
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
}

} // namespace

qint64 PhpCheckCharsWrittenOnMainThread() { return GPhpCharsWrittenOnMainThread; }

int StartPhpSyntaxCheck(TChildForm *Form, const TSyntaxCheckRequest &Request, const QString &Text)
{
    // The copy is encoded and written on a worker; the interpreter starts
    // from the main thread once it is there, unless a newer request of the
    // same window has been sent meanwhile (its reply is the one wanted).
    const QString shown = Form->FName;
    QPointer<TChildForm> form(Form);
    QThreadPool::globalInstance()->start([form, shown, Request, Text] {
        QString file;
        std::shared_ptr<QTemporaryDir> dir = WritePhpCheckCopy(Text, file);
        if (!dir)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [form, shown, Request, dir, file] {
                if (!form || form->FlagClosed)
                    return;
                const TDocSyntaxCheck *check = TDocSyntaxCheck::Of(form);
                if (!check || check->Sequence != Request.Sequence)
                    return;
                RunPhpCheck(dir, file, shown, Request);
            },
            Qt::QueuedConnection);
    });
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

QString LiveSyntaxCheckRefusal(QObject *Document, const TEasyStrings &Lines)
{
    auto *f = qobject_cast<TChildForm *>(Document);
    if (!f || f->FlagClosed || !f->EditSource())
        return QString();
    if (f->DocType == dtPHP) {
        QString word;
        if (!SilentSyntaxChckJavaScript || f->GetCodeData(word) != clJavaScript)
            return QString(); // the interpreter takes it
    }
    // The least the request holds: its two header lines, and each line with
    // its line feed (a script's text whole; in a page only the script block
    // keeps its text, the other lines are sent empty).
    const int count = Lines.Count();
    const qint64 least = 2 + (f->DocType == dtJavaScript ? Lines.LineOffset(count, 1) : qint64(count));
    if (least <= LintPayloadLimit)
        return QString();
    return QStringLiteral("JavaScript is not checked while typing: the script is longer than %1 characters.")
        .arg(LintPayloadLimit);
}

void InstallLiveSyntaxCheck()
{
    StartSyntaxCheckHook = StartLiveSyntaxCheck;
    SyntaxCheckRefusalHook = LiveSyntaxCheckRefusal;
}
