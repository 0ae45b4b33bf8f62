/*
 * Runs one AI HTTP request on a worker thread while a modal, always-on-top wait window with a busy
 * bar and Cancel holds the caller. RunBlockingRequest builds that window once and reuses it, and
 * records the thread pointer and its serial in the window; the window's event override closes with
 * accept only on a done event carrying exactly that pair. After exec returns, the thread's Done()
 * decides between collecting its result (waiting up to 15 seconds for the thread to end) and
 * cancelling with result -1. The two wrappers choose the API method, whether partial text is
 * forwarded, and whether a cancel marks the round.
 */
#include "frmaiprogress.h"

#include "qf_ai.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

TfmAIProgress *fmAIProgress = nullptr;
std::function<QWidget *()> AIProgressOwnerHook;

TfmAIProgress::TfmAIProgress(QWidget *Owner) : QDialog(Owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("fmAIProgress"));
    setWindowTitle(tr("Waiting for AI..."));
    setFixedSize(364, 99);
    auto *l = new QVBoxLayout(this);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 0); // marquee
    ProgressBar1->setTextVisible(false);
    l->addWidget(ProgressBar1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    btnCancel = new QPushButton(tr("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(btnCancel);
    row->addStretch();
    l->addLayout(row);
}

TfmAIProgress::~TfmAIProgress()
{
    // The shared pointer is cleared only when it points at this window, so the next request builds
    // a new window instead of using a deleted one.
    if (fmAIProgress == this)
        fmAIProgress = nullptr;
}

bool TfmAIProgress::event(QEvent *E)
{
    // Every done event is consumed here, even one from another thread or an older serial
    // (ExpectedThread is reset to null after each request); only a matching thread and serial
    // closes the window as accepted.
    if (E->type() == TAIThreadDoneEvent::EventType()) {
        const auto *done = static_cast<TAIThreadDoneEvent *>(E);
        if (ExpectedThread && done->Thread == ExpectedThread && done->Serial == ExpectedSerial)
            accept();
        return true;
    }
    return QDialog::event(E);
}

void RunBlockingRequest(const QString &ApiMethod, const QString &Json, THttpRequestResult &Result, bool WithPartials,
                        bool MarkRoundCancelled)
{
    // The first blocking request creates the window; its owner comes from AIProgressOwnerHook when
    // set, otherwise from the active window.
    if (!fmAIProgress) {
        QWidget *owner = AIProgressOwnerHook ? AIProgressOwnerHook() : QApplication::activeWindow();
        fmAIProgress = new TfmAIProgress(owner);
    }
    auto *thread = new qf_ai::THttpGetThread(ApiMethod, Json, nullptr, nullptr, false);
    if (WithPartials) {
        thread->SetPartialResponseCallback([](const QString &, const QString &Text) {
            if (AIPartialResponseHook)
                AIPartialResponseHook(Text);
        });
        thread->SetPartialThoughtCallback([](const QString &, const QString &Text) {
            if (AIPartialThoughtHook)
                AIPartialThoughtHook(Text);
        });
    }
    // The QPointer turns null if the window is destroyed during its modal loop, and the cleanup
    // guard checks it before clearing ExpectedThread.
    QPointer<TfmAIProgress> window(fmAIProgress);
    // Runs on every exit. Clearing ExpectedThread makes late done events from this thread be
    // ignored. A finished thread is deleted at once; one still running, for example after a
    // cancel, deletes itself when it finishes.
    auto cleanup = qScopeGuard([thread, window] {
        if (window)
            window->ExpectedThread = nullptr;
        if (thread->isFinished())
            delete thread;
        else
            QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    });
    // The expected pair is set before start(), so a done event that arrives quickly still matches.
    window->ExpectedThread = thread;
    window->ExpectedSerial = thread->Serial();
    thread->SetWaiter(window);
    thread->start();
    if (window->parentWidget())
        window->move(window->parentWidget()->geometry().center() - window->rect().center());
    window->exec();
    // If the thread does not report Done, the window was closed another way, such as Cancel or
    // Esc.
    if (thread->Done()) {
        // Wait for the thread's end, serving the calls it queues meanwhile.
        QElapsedTimer clock;
        clock.start();
        bool finished = false;
        // Polls in 10 ms steps. If 15000 ms pass without the thread ending, the result is -1 with
        // empty text even though the thread reported Done.
        while (clock.elapsed() < 15000) {
            if (thread->wait(10)) {
                finished = true;
                break;
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        }
        Result = finished ? thread->TmpResultRequest : THttpRequestResult{-1, QString()};
    } else {
        // Only the prompt path sets AIRoundCancelledByUser; the meta-analysis path passes false.
        if (MarkRoundCancelled)
            AIRoundCancelledByUser = true;
        thread->CancelRequest();
        Result = THttpRequestResult{-1, QString()};
    }
}

void AIServerRequestBlocking(const QString &Json, THttpRequestResult &Result)
{
    // Main prompt: partial answer and thought text go to their hooks, and a cancel marks the round
    // as cancelled by the user.
    RunBlockingRequest(QStringLiteral("ai-prompt"), Json, Result, true, true);
}

void AIServerMetaRequestBlocking(const QString &Json, THttpRequestResult &Result)
{
    // Meta-analysis: no partial output, and a cancel leaves AIRoundCancelledByUser untouched.
    RunBlockingRequest(QStringLiteral("ai-meta-analysis"), Json, Result, false, false);
}
