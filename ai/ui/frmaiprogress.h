#pragma once
// The wait window of blocking AI requests ("Waiting for AI..."): a marquee
// and Cancel (Esc). RunBlockingRequest shows it modally while a request
// thread works and returns the thread's result.
#include "aihttp.h"

#include <QDialog>

class QProgressBar;
class QPushButton;

class TfmAIProgress : public QDialog
{
    Q_OBJECT

public:
    explicit TfmAIProgress(QWidget *Owner = nullptr);
    ~TfmAIProgress() override;

    QObject *ExpectedThread = nullptr;
    quint64 ExpectedSerial = 0; // ExpectedThread's Serial()
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    bool event(QEvent *E) override;
};

// The one wait window (null until the first blocking request).
extern TfmAIProgress *fmAIProgress;
// Its owner (the main window); default: the active window.
extern std::function<QWidget *()> AIProgressOwnerHook;

void RunBlockingRequest(const QString &ApiMethod, const QString &Json, THttpRequestResult &Result, bool WithPartials,
                        bool MarkRoundCancelled);
void AIServerRequestBlocking(const QString &Json, THttpRequestResult &Result);
void AIServerMetaRequestBlocking(const QString &Json, THttpRequestResult &Result);
