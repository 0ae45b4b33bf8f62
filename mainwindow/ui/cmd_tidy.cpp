/*
 * Runs HTML Tidy as a separate process on a UTF-8 copy of the active editor's text and can write
 * its result back. RunTidyTask writes the text and a generated configuration to temporary files,
 * then starts the process under a timer. A single end handler reads the result, checks that the
 * document is unchanged, replaces the whole text and lists Tidy's messages. The file-level Running
 * flag allows one run at a time. TaskNames caches the sorted task list that ReloadTidyTaskList
 * refills. BindTidyCommands installs the dialog hook and binds the run and configure actions.
 */
#include "cmd_tidy.h"

#include "childform.h"
#include "childformmanager.h"
#include "cmd_codetools.h"
#include "constants.h"
#include "dataactions.h"
#include "datafile.h"
#include "hooks.h"
#include "sysprocs.h"
#include "tidydialogs.h"
#include "tidytasks.h"

#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "easystrings.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>

// Read when each run starts its timer, so a change takes effect from the next run.
int TidyTimeoutMs = 60000;
std::function<void(QWidget *Owner)> ShowTidyDialogHook;

namespace {

// Filled only by ReloadTidyTaskList; TidyTaskListNames hands out a copy.
QStringList TaskNames;
// Set just before the process starts and cleared in the end handler; while it is set, RunTidyTask
// only calls Done.
bool Running = false;

// A line's text in place (valid until the next change).
QStringView LineText(const TEasyStrings &Lines, int Index)
{
    // The view points into the line block itself, so it must not be kept past an edit.
    const TEasyLineBlock &b = Lines.Item(Index).FText;
    return QStringView(b.TextData(), b.TextLength());
}

// The editor's text with LF line breaks.
QString EditorText(TEasyEdit &E)
{
    const TEasyStrings &lines = *E.Lines();
    const int n = lines.Count();
    // n lines are joined by n-1 LF characters. For lines "ab" and "c" this gives 2+1+1 = 4. The
    // max keeps an empty list at 0.
    qsizetype size = std::max(0, n - 1);
    for (int i = 0; i < n; ++i)
        size += lines.Item(i).FText.TextLength();
    QString text;
    text.reserve(size);
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            text += u'\n';
        text += LineText(lines, i);
    }
    return text;
}

// Whether the editor's text is Text (LF line breaks), compared in place.
bool EditorTextIs(TEasyEdit &E, QStringView Text)
{
    const TEasyStrings &lines = *E.Lines();
    qsizetype at = 0;
    // Walks Text in step with the lines, expecting one LF before each line after the first. Lines
    // "ab" and "c" match "ab\nc". They fail against "ab\nc\n" at the final check, because at ends
    // at 4 while the size is 5.
    for (int i = 0; i < lines.Count(); ++i) {
        if (i > 0) {
            if (at >= Text.size() || Text[at] != u'\n')
                return false;
            ++at;
        }
        const QStringView line = LineText(lines, i);
        // The length test comes first so that sliced is never asked for characters past the end.
        if (Text.size() - at < line.size() || Text.sliced(at, line.size()) != line)
            return false;
        at += line.size();
    }
    return at == Text.size();
}

// Text with the editor's CR LF line breaks (CR LF, LF and a lone CR each
// one break), one final break dropped.
QString WithCrLf(QStringView Text)
{
    const QChar *d = Text.data();
    qsizetype n = Text.size();
    // Only one trailing break is dropped. "a\nb\r\n" keeps n = 3, and "a\n\n" still ends as
    // "a\r\n".
    if (n >= 2 && d[n - 2] == u'\r' && d[n - 1] == u'\n')
        n -= 2;
    else if (n >= 1 && (d[n - 1] == u'\n' || d[n - 1] == u'\r'))
        n -= 1;
    QString out;
    // This is an upper bound: each break grows by at most one character.
    out.reserve(n + Text.count(u'\n') + Text.count(u'\r'));
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        out.append(d + from, i - from);
        out.append(QLatin1String("\r\n"));
        // A CR followed by LF is a single break, so the LF is skipped. "a\r\nb" and "a\rb" both
        // become "a\r\nb".
        if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n')
            ++i;
        from = i + 1;
    }
    out.append(d + from, n - from);
    return out;
}

// The whole text replaced in one undo step; the bookmarks are cleared and
// the caret goes to the start. The text goes to the source as it is, with
// no selection around it: a whole page selected would be copied out for
// every listener of the selection.
void ReplaceWholeText(TEasyEdit &E, const QString &Text)
{
    const QString t = WithCrLf(Text);
    TCustomEasyEditSource *source = E.EditSource();
    source->ClearAllBookmarks();
    E.SetSelStart(0);
    source->BeginSourceUpdate(oprOther);
    // Locking and options are undone in reverse order at the end (options, then undo, then the
    // update), so each begin has its matching end.
    source->LockUndo();
    const TEasySourceOptions options = source->Options();
    source->SetOptions(options | srLeaveTrailSpaces);
    source->JumpTo(0, 0);
    const int last = std::max(source->Strings().Count() - 1, 0);
    // The distance from the start to the end of the last line covers the whole text. For an empty
    // document it is 0, and nothing is deleted.
    const int length = E.TextPointToPos(QPoint(source->LineEndCol(last), last)) - E.TextPointToPos(QPoint(0, 0));
    if (length > 0)
        source->DeleteText(length);
    source->InsertText(t);
    source->JumpTo(0, 0);
    source->SetOptions(options);
    source->UnlockUndo();
    source->EndSourceUpdate();
    E.SetSelStart(0);
}

bool WriteBytes(const QString &Path, const QByteArray &Bytes)
{
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write or a failed flush counts as failure, just like a failed open.
    return f.write(Bytes) == Bytes.size() && f.flush();
}

void ListMessages(const QString &Output, const QString &TempPath, const QString &Caption)
{
    // Nothing is listed when there are no messages. With TidyErrorsOnly, messages are listed only
    // when they report problems.
    const QList<TTidyMessage> messages = ParseTidyMessages(Output, TempPath, Caption);
    if (messages.isEmpty())
        return;
    if (TidyErrorsOnly && !TidyReportedProblems(messages))
        return;
    QStringList rows;
    QList<int> images;
    for (const TTidyMessage &m : messages) {
        rows << m.Text;
        images << m.Icon;
    }
    ShowToolMessages(QStringLiteral("HTML Tidy"), rows, images);
}

} // namespace

QStringList TidyTaskListNames() { return TaskNames; }

void ReloadTidyTaskList()
{
    TaskNames = ReadTidyTaskNames();
    TaskNames.sort(Qt::CaseInsensitive);
}

bool TidyTaskRunning() { return Running; }

void RunTidyTask(const QString &TaskName, std::function<void()> Done)
{
    // Called on each early return and once from the end handler, so a caller waiting on Done is
    // released.
    auto finish = [Done] {
        if (Done)
            Done();
    };
    TChildForm *w = DocumentManager().ActiveChild();
    if (!w || !w->Editor || Running) {
        finish();
        return;
    }
    TEasyEdit &e = w->Editor->Editor();
    // The file names are appended directly to the temporary directory's path.
    const QString temp = GetTempDirectory();
    const QString docPath = temp + QStringLiteral("tidy.htm.tmp");
    const QString cfgPath = temp + QStringLiteral("tidy.cfg.tmp");
    QStringList values;
    {
        TMemDataFile store(TidyTaskFile());
        store.ReadSectionValues(TaskName, values);
    }
    // Tidy reads and writes its copy as UTF-8 whatever the document's own
    // encoding, so no character depends on Tidy's guess.
    const TTidyConfig config = MakeTidyConfig(values, true);
    // Kept so the end handler can tell whether the document changed during the run.
    const QString original = EditorText(e);
    // If either file cannot be written, both are removed and Done runs; no process is started and
    // Running stays false.
    if (!WriteBytes(docPath, original.toUtf8()) || !WriteBytes(cfgPath, config.Text.toUtf8())) {
        DocumentErrorMessage(QStringLiteral("The temporary files for HTML Tidy could not be written in %1.").arg(temp));
        QFile::remove(docPath);
        QFile::remove(cfgPath);
        finish();
        return;
    }
    // When tidy is not on the PATH, the bare name is started anyway and the FailedToStart path
    // reports it.
    QString program = QStandardPaths::findExecutable(QStringLiteral("tidy"));
    const QString shown = program.isEmpty() ? QStringLiteral("tidy") : program;
    Running = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Parented to the application, not the document window, so closing the document does not kill
    // the run; end releases it with deleteLater.
    auto *process = new QProcess(qApp);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // As a child of the process, the timer goes away together with it.
    auto *timer = new QTimer(process);
    timer->setSingleShot(true);
    // These are shared because the lambdas hold copies. ended makes end run only once if both
    // errorOccurred and finished fire. timedOut lets finished tell a kill from a normal exit.
    auto timedOut = std::make_shared<bool>(false);
    auto ended = std::make_shared<bool>(false);
    // Becomes null if the window is destroyed before Tidy ends.
    QPointer<TChildForm> window(w);
    const QString caption = w->Caption();
    const bool writeBack = config.WriteBack;
    auto end = [=](TTidyEnd how, int status) {
        if (*ended)
            return;
        *ended = true;
        timer->stop();
        const QString output = QString::fromLocal8Bit(process->readAll());
        process->deleteLater();
        QApplication::restoreOverrideCursor();
        Running = false;
        // Exit statuses 0 to 2 stay Finished; anything higher is treated as a bad status.
        if (how == TTidyEnd::Finished && status > 2)
            how = TTidyEnd::BadStatus;
        // Each failure shows a message; only a bad status also lists the output, since Tidy did
        // run.
        if (how != TTidyEnd::Finished) {
            DocumentErrorMessage(TidyFailureMessage(how, status, shown));
            if (how == TTidyEnd::BadStatus)
                ListMessages(output, docPath, caption);
        } else {
            QFile f(docPath);
            bool readable = f.open(QIODevice::ReadOnly);
            QString result;
            if (readable) {
                QStringDecoder utf8(QStringDecoder::Utf8);
                result = utf8.decode(f.readAll());
                // Invalid UTF-8 in Tidy's output marks the result unreadable instead of applying
                // replacement characters.
                readable = !utf8.hasError();
            }
            // Write-back needs the task's setting, a live and open window with its editor, and
            // status 0 or 1. Status 2 only lists messages.
            if (writeBack && window && !window->FlagClosed && window->Editor && (status == 0 || status == 1)) {
                TEasyEdit &ed = window->Editor->Editor();
                // Any edit made during the run leaves the document as it is.
                if (!EditorTextIs(ed, original))
                    DocumentErrorMessage(QStringLiteral(
                        "The document changed while HTML Tidy was working; its result was not applied."));
                else if (!TidyResultReplaces(status, result, readable, original))
                    DocumentErrorMessage(
                        QStringLiteral("HTML Tidy gave no readable result; the document was not changed."));
                else if (result != original)
                    ReplaceWholeText(ed, result);
            }
            ListMessages(output, docPath, caption);
        }
        // The temporary files are removed whichever way a run that reached this handler ended.
        QFile::remove(docPath);
        QFile::remove(cfgPath);
        finish();
    };
    // Killing the process leads to finished, where timedOut turns the end into TimedOut.
    QObject::connect(timer, &QTimer::timeout, process, [process, timedOut] {
        *timedOut = true;
        process->kill();
    });
    QObject::connect(process, &QProcess::finished, process, [=](int code, QProcess::ExitStatus status) {
        if (*timedOut)
            end(TTidyEnd::TimedOut, code);
        else if (status == QProcess::CrashExit)
            end(TTidyEnd::Crashed, code);
        else
            end(TTidyEnd::Finished, code);
    });
    // Only a failed start is handled here; other errors still end through finished.
    QObject::connect(process, &QProcess::errorOccurred, process, [=](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(TTidyEnd::FailedToStart, -1);
    });
    // The timer starts before the process so that a hanging start is covered as well.
    timer->start(TidyTimeoutMs);
    // No shell and no quoting: the arguments go to the program as they are.
    process->start(shown, {QStringLiteral("-config"), cfgPath, docPath});
}

void BindTidyCommands(TDataActions &Actions, QWidget *MainWindow)
{
    ShowTidyDialogHook = ShowTidyDialog;
    ReloadTidyTaskList();
    // With no active document nothing happens; otherwise the default task runs, or the user is
    // offered the dialog.
    Actions.Bind(QStringLiteral("ActTidyRun"), [MainWindow](TAction &) {
        if (!DocumentManager().ActiveChild())
            return;
        const QString task = GetDefaultTidyTask();
        if (!task.isEmpty()) {
            RunTidyTask(task);
            return;
        }
        if (DocumentPrompt(TDocPromptKind::Information,
                           QStringLiteral("The default HTML Tidy task is not set. Would you like to set it now?"),
                           dpbYes | dpbNo)
                == dpbYes
            && ShowTidyDialogHook) {
            ShowTidyDialogHook(MainWindow);
            ReloadTidyTaskList();
        }
    });
    // The list is reloaded even when no dialog hook is set.
    Actions.Bind(QStringLiteral("ActTidyConfig"), [MainWindow](TAction &) {
        if (ShowTidyDialogHook)
            ShowTidyDialogHook(MainWindow);
        ReloadTidyTaskList();
    });
}
