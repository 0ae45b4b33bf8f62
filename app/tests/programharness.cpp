/*
 * Drives the real program for tests: it starts a TProgram for the fresh user folder held in FUser,
 * waits for its first show, and then lets tests open files, send keys, run actions by object name
 * and query the active document's web preview. Every wait is a polling loop that keeps pumping the
 * event loop, so the program goes on running while a test waits. Dialogs are answered by 20 ms
 * timers that look for the active modal widget, because a modal dialog blocks the call that opened
 * it. TModalSteps uses the same timer approach to run a list of checks one after another while a
 * modal loop is running.
 */
#include "programharness.h"

#include "childform.h"
#include "childformmanager.h"
#include "dataactions.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "easystrings.h"
#include "mainform.h"
#include "qf_documents.h"
#include "startup.h"
#include "docrecovery.h"
#include "recovery.h"
#include "previewhost.h"
#include "webengine.h"

#include "appfolders.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QDirIterator>
#include <QMessageBox>
#include <QPainter>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QTimer>
#include <QWindow>
#include <QDateTime>
#include <QDialog>
#include <QTabBar>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QTest>

// FStarted records whether the start worked; tests check it through Started() before doing
// anything else.
TProgramHarness::TProgramHarness(const QStringList &Params) { FStarted = StartProgram(Params); }

TProgramHarness::~TProgramHarness()
{
    // Clearing every modified flag before Close means no save question can hold up the end of a
    // test.
    if (FProgram) {
        // Nothing may wait for an answer at the end of a test: whatever is
        // still modified is dropped with its window.
        for (TChildForm *w : DocumentManager().Children())
            if (w->EditSource())
                w->EditSource()->SetModified(false);
        FProgram->Close();
        FProgram.reset();
    }
}

// Fails at once without a valid user folder. A non-negative result from Start, or no main window,
// also counts as failure; otherwise it waits up to 30 s for the first show to finish.
bool TProgramHarness::StartProgram(const QStringList &Params)
{
    if (!FUser.IsValid())
        return false;
    auto start = std::make_unique<TProgramStart>(Params);
    FProgram = std::make_unique<TProgram>(std::move(start));
    if (FProgram->Start() >= 0 || !FProgram->Window())
        return false;
    TQuarnfold *w = FProgram->Window();
    return WaitFor([w] { return w->FirstShowFinished(); }, 30000);
}

TQuarnfold &TProgramHarness::Window() const { return *FProgram->Window(); }

// Parent folders are created first, so a name like "site/page.html" works. An empty result on an
// open failure or a short write makes a later Open of that path fail.
QString TProgramHarness::WriteFile(const QString &Name, const QByteArray &Bytes) const
{
    const QString path = FUser.FilePath(Name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Bytes) != Bytes.size())
        return QString();
    return path;
}

// If the program refuses to close, FProgram and FStarted are left as they are, so the harness
// still owns a running program.
bool TProgramHarness::Close()
{
    if (!FProgram)
        return true;
    if (!FProgram->Close())
        return false;
    FProgram.reset();
    FStarted = false;
    return true;
}

// The order matters: recovery data is written and the writer drained, the folder is copied into
// memory, the modified flags are cleared, and then the program closes. The files are written back
// after Close, so the next start finds them as a crash would leave them. Returns true only if at
// least one recovery file was captured.
bool TProgramHarness::Crash()
{
    if (!FProgram)
        return false;
    AutoSaveRecoveryData();
    RecoveryWriter().WaitIdle();
    // What the recovery folder holds now is what a crash leaves behind.
    const QString root = RecoveryFolder();
    QList<QPair<QString, QByteArray>> left;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            left.append({file, f.readAll()});
    }
    for (TChildForm *w : DocumentManager().Children())
        if (w->EditSource())
            w->EditSource()->SetModified(false);
    if (!Close())
        return false;
    for (const auto &[file, bytes] : left) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return false;
    }
    return !left.isEmpty();
}

// NoButton destroys the timer and stops all answering. The timer is made once and reads FAnswer on
// each tick, so a later call only changes which button gets clicked.
void TProgramHarness::AnswerPrompts(int Button)
{
    FAnswer = Button;
    if (Button == QMessageBox::NoButton) {
        FAnswerTimer.reset();
        return;
    }
    if (!FAnswerTimer) {
        FAnswerTimer = std::make_unique<QTimer>();
        FAnswerTimer->setInterval(20);
        QObject::connect(FAnswerTimer.get(), &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                // If the box has no such standard button it is left open for the test and the tick
                // ends.
                if (QAbstractButton *b = box->button(QMessageBox::StandardButton(FAnswer))) {
                    ++FPrompts;
                    FPromptTexts << box->text();
                    b->click();
                }
                return;
            }
            // The program's own save question: the button that carries the
            // standard button's text. Other dialogs are the test's to answer.
            if (modal->objectName() != u"fmSaveConfirm")
                return;
            // Only Yes, No, Cancel and OK map to a label; any other answer gives an empty name, so
            // nothing in the save dialog is clicked.
            const auto name = [](int Button) -> QString {
                switch (Button) {
                case QMessageBox::Yes: return QStringLiteral("Yes");
                case QMessageBox::No: return QStringLiteral("No");
                case QMessageBox::Cancel: return QStringLiteral("Cancel");
                case QMessageBox::Ok: return QStringLiteral("OK");
                default: return QString();
                }
            }(FAnswer);
            for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
                if (!name.isEmpty() && b->isVisible() && b->text().remove(u'&') == name) {
                    ++FPrompts;
                    b->click();
                    return;
                }
        });
    }
    FAnswerTimer->start();
}

bool TProgramHarness::Restart(const QStringList &Params)
{
    if (!Close())
        return false;
    FStarted = StartProgram(Params);
    return FStarted;
}

// One-shot: the parentless timer polls every 20 ms until a modal widget appears. It stops and
// schedules its own deletion before calling Answer, so a dialog that Answer opens is not answered
// again.
void TProgramHarness::AnswerNextDialog(const std::function<void(QWidget *Dialog)> &Answer)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, Answer] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            Answer(w);
        }
    });
    timer->start(20);
}

void TProgramHarness::AnswerNextFileDialog(const QStringList &Paths)
{
    // A dialog that is not a file picker, or an empty path list, is rejected instead of accepted.
    AnswerNextDialog([Paths](QWidget *Dialog) {
        auto *picker = qobject_cast<QFileDialog *>(Dialog);
        if (!picker || Paths.isEmpty()) {
            if (auto *d = qobject_cast<QDialog *>(Dialog))
                d->reject();
            return;
        }
        const QFileInfo first(Paths.first());
        if (first.isDir()) {
            // The folder shown, with nothing selected in it and nothing
            // typed, is the folder chosen.
            picker->setDirectory(first.absoluteFilePath());
            for (QAbstractItemView *view : picker->findChildren<QAbstractItemView *>())
                if (view->selectionModel())
                    view->selectionModel()->clear();
            if (auto *name = picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->clear();
        } else {
            picker->setDirectory(first.absolutePath());
            QStringList names;
            for (const QString &p : Paths)
                names << QLatin1Char('"') + QFileInfo(p).fileName() + QLatin1Char('"');
            picker->selectFile(names.join(QLatin1Char(' ')));
            // Qt leaves a name box that has the focus as it is.
            if (auto *name = picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(names.join(QLatin1Char(' ')));
        }
        // Invoked by name so that accept runs just as if the user had confirmed the dialog.
        QMetaObject::invokeMethod(picker, "accept");
    });
}

// The path is made absolute because the comparison is with the child's FName. Waits with the
// default timeout until the active child has that name and a visible editor; nullptr on timeout.
TChildForm *TProgramHarness::Open(const QString &FileName)
{
    const QString path = QFileInfo(FileName).absoluteFilePath();
    if (!OpenFile(path, false))
        return nullptr;
    TChildForm *found = nullptr;
    WaitFor([&] {
        TChildForm *w = DocumentManager().ActiveChild();
        if (w && w->FName == path && w->Editor && w->Editor->isVisible())
            found = w;
        return found != nullptr;
    });
    return found;
}

TChildForm *TProgramHarness::Active() const { return DocumentManager().ActiveChild(); }

TEasyEditWidget *TProgramHarness::Editor() const
{
    TChildForm *w = Active();
    return w ? w->Editor : nullptr;
}

QString TProgramHarness::Text() const
{
    TChildForm *w = Active();
    return w && w->EditSource() ? w->EditSource()->Strings().Text() : QString();
}

QPoint TProgramHarness::Caret() const
{
    TEasyEditWidget *e = Editor();
    return e ? e->Editor().CurrentPosition() : QPoint(-1, -1);
}

bool TProgramHarness::Modified() const
{
    TChildForm *w = Active();
    return w && w->EditSource() && w->EditSource()->Modified();
}

// Takes the column first and then the line; pumping events lets the editor show the new caret
// before the next step.
void TProgramHarness::SetCaret(int Column, int Line)
{
    if (TEasyEditWidget *e = Editor())
        e->Editor().SetCurrentPosition(QPoint(Column, Line));
    QCoreApplication::processEvents();
}

// Searches only the main window's descendants and returns the first object-name match, so actions
// owned by another top-level window are not found here.
QAction *TProgramHarness::Action(const QString &Name) const
{
    for (QAction *a : Window().findChildren<QAction *>())
        if (a->objectName() == Name)
            return a;
    return nullptr;
}

// False when the action is missing or disabled. Events are pumped only once, so effects that are
// queued for later may still be pending when it returns.
bool TProgramHarness::Run(const QString &Name)
{
    QAction *a = Action(Name);
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
    QCoreApplication::processEvents();
    return true;
}

// Keys go to the focused widget, or else to the editor's viewport. A newline is sent as the Return
// key, and events are pumped after each character.
void TProgramHarness::Type(const QString &Text)
{
    QWidget *target = QApplication::focusWidget();
    if (!target && Editor())
        target = Editor()->viewport();
    if (!target)
        return;
    for (const QChar c : Text) {
        if (c == u'\n')
            QTest::keyClick(target, Qt::Key_Return);
        else
            QTest::keyClicks(target, QString(c));
        QCoreApplication::processEvents();
    }
}

void TProgramHarness::Key(Qt::Key K, Qt::KeyboardModifiers Modifiers)
{
    QWidget *target = QApplication::focusWidget();
    if (!target && Editor())
        target = Editor()->viewport();
    if (target)
        QTest::keyClick(target, K, Modifiers);
    QCoreApplication::processEvents();
}

namespace {

// Keys sent to the QWindow of the active top-level window take the same path as keys from the
// window system; the main window is the fallback.
QWindow *KeyWindow(TProgramHarness &H)
{
    QWidget *top = QApplication::activeWindow();
    if (!top)
        top = &H.Window();
    return top->window()->windowHandle();
}

} // namespace

void TProgramHarness::SystemKey(Qt::Key K, Qt::KeyboardModifiers Modifiers)
{
    if (QWindow *w = KeyWindow(*this))
        QTest::keyClick(w, K, Modifiers);
    QCoreApplication::processEvents();
}

void TProgramHarness::SystemType(const QString &Text)
{
    for (const QChar c : Text) {
        if (QWindow *w = KeyWindow(*this))
            QTest::keyClick(w, c.toLatin1());
        QCoreApplication::processEvents();
    }
}

// Each key combination of the sequence is sent in turn with its own modifiers.
void TProgramHarness::Keys(const QKeySequence &Sequence)
{
    for (int i = 0; i < Sequence.count(); ++i) {
        const QKeyCombination k = Sequence[i];
        Key(k.key(), k.keyboardModifiers());
    }
}

// The condition is checked before the deadline, so one that already holds returns true without
// waiting. Each round pumps events for up to 20 ms and then waits 5 ms.
bool TProgramHarness::WaitFor(const std::function<bool()> &Condition, int TimeoutMs)
{
    QDeadlineTimer deadline(TimeoutMs);
    while (!Condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

// Runs a nested event loop instead of pumping by hand, checking the condition every 5 ms. The
// result is a final check of the condition, so one that became true just as the limit ran out
// still counts.
bool TProgramHarness::RunUntil(const std::function<bool()> &Condition, int TimeoutMs)
{
    if (Condition())
        return true;
    QEventLoop loop;
    QTimer poll, limit;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (Condition())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(5);
    limit.setSingleShot(true);
    limit.start(TimeoutMs);
    loop.exec();
    return Condition();
}

void TProgramHarness::Wait(int Ms) { QTest::qWait(Ms); }

QImage TProgramHarness::Grab() const { return Window().grab().toImage(); }

// Visible tooltips and popups are painted over the main window grab at their offset from its
// global origin; e.g. a popup at global (300,200), with the window at (100,50), lands at
// (200,150).
QImage TProgramHarness::GrabScreen() const
{
    QImage image = Grab();
    QPainter painter(&image);
    const QPoint origin = Window().mapToGlobal(QPoint(0, 0));
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w == &Window() || !w->isVisible() || (type != Qt::ToolTip && type != Qt::Popup))
            continue;
        painter.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - origin, w->grab());
    }
    return image;
}

namespace {

// Null when the active child has no preview host or its engine is not a TWebEnginePreview.
TWebEnginePreview *ActivePreviewEngine()
{
    TPreviewHost *host = TPreviewHost::Of(DocumentManager().ActiveChild());
    return host ? dynamic_cast<TWebEnginePreview *>(host->Engine()) : nullptr;
}

} // namespace

// Tab is an index into the child's tab set. Success needs a non-empty URL that is not an about:
// page and a document whose readyState is complete.
bool TProgramHarness::ShowPreview(int Tab, int TimeoutMs)
{
    TChildForm *w = Active();
    if (!w || !w->TabSet)
        return false;
    w->TabSet->setCurrentIndex(Tab);
    return WaitFor(
        [this] {
            const QUrl url = PreviewUrl();
            return !url.isEmpty() && url.scheme() != QLatin1String("about") &&
                   PreviewScript(QStringLiteral("document.readyState"), 1000).toString() == QLatin1String("complete");
        },
        TimeoutMs);
}

// The answer lives in a shared_ptr so that a callback arriving after the timeout still writes to
// valid memory. An invalid QVariant means there was no view or no answer in time.
QVariant TProgramHarness::PreviewScript(const QString &Script, int TimeoutMs)
{
    TWebEnginePreview *engine = ActivePreviewEngine();
    if (!engine || !engine->View())
        return {};
    auto answer = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    engine->View()->page()->runJavaScript(Script, [answer](const QVariant &v) {
        answer->first = true;
        answer->second = v;
    });
    WaitFor([&] { return answer->first; }, TimeoutMs);
    return answer->second;
}

QUrl TProgramHarness::PreviewUrl() const
{
    TWebEnginePreview *engine = ActivePreviewEngine();
    return engine ? engine->Url() : QUrl();
}

QImage TProgramHarness::GrabPreview() const
{
    TWebEnginePreview *engine = ActivePreviewEngine();
    return engine && engine->View() ? engine->View()->grab().toImage() : QImage();
}

// Polling starts at construction, every 20 ms; each step gets StepMs counted from the moment the
// step before it passed.
TModalSteps::TModalSteps(QList<std::function<bool()>> Steps, int StepMs)
    : FSteps(std::move(Steps)), FStepMs(StepMs), FTimer(std::make_unique<QTimer>())
{
    FStepStart = QDateTime::currentMSecsSinceEpoch();
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] { Tick(); });
    FTimer->start(20);
}

TModalSteps::~TModalSteps() = default;

void TModalSteps::Tick()
{
    // FBusy blocks re-entry: a step that opens a modal dialog starts a nested event loop, and that
    // loop would fire Tick again.
    if (FBusy || Finished())
        return;
    FBusy = true;
    if (FSteps[Done]()) {
        ++Done;
        FStepStart = QDateTime::currentMSecsSinceEpoch();
    } else if (QDateTime::currentMSecsSinceEpoch() - FStepStart > FStepMs) {
        Failed = true;
        Done = int(FSteps.size());
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->reject();
    }
    FBusy = false;
}

