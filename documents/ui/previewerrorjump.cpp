/*
 * Defers moving the code editor's caret to a script error reported by the preview, using a
 * single-shot 100 ms timer kept as a named child of the window. Each new request overwrites the
 * stored position and restarts that timer, so only the last request within the interval is acted
 * on. When it fires, the timer removes itself and the window switches to its editor tab before the
 * caret moves.
 */
#include "previewerrorjump.h"

#include "childform.h"
#include "editprocs.h"

#include "easyedit.h"
#include "easyeditwidget.h"

#include <QPointer>
#include <QTabBar>
#include <QTimer>

namespace {

const char *const TimerName = "TempTimer";

QTimer *PendingTimer(TChildForm *Form)
{
    return Form ? Form->findChild<QTimer *>(QLatin1String(TimerName), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void StartPreviewScriptErrorJump(TChildForm *Form, int Line, int Column)
{
    if (!Form || Form->FlagClosed)
        return;
    QTimer *timer = PendingTimer(Form);
    if (!timer) {
        timer = new QTimer(Form);
        timer->setObjectName(QLatin1String(TimerName));
        timer->setSingleShot(true);
        timer->setInterval(100);
    }
    // TempJumpX and TempJumpY: the last error asked for wins.
    timer->setProperty("TempJumpX", Column - 1);
    timer->setProperty("TempJumpY", Line - 1);
    // Drops the handler of an earlier request, so one firing performs one jump.
    timer->disconnect();
    QPointer<TChildForm> form(Form);
    QObject::connect(timer, &QTimer::timeout, Form, [form, timer] {
        const int x = timer->property("TempJumpX").toInt();
        const int y = timer->property("TempJumpY").toInt();
        timer->stop();
        timer->deleteLater();
        // Clearing the name at once makes PendingTimer stop finding this timer before deleteLater
        // has run.
        timer->setObjectName(QString());
        if (!form || form->FlagClosed || !form->Editor)
            return;
        if (form->TabSet)
            form->TabSet->setCurrentIndex(0);
        TEasyEdit &e = form->Editor->Editor();
        // Clamped to the editor's existing rows; an empty editor gives row 0.
        const int line = std::clamp(y, 0, std::max(0, e.LineCount() - 1));
        GoToTextPoint(e, QPoint(std::max(0, x), line), false);
    });
    timer->start();
}

bool PreviewScriptErrorJumpPending(TChildForm *Form)
{
    QTimer *t = PendingTimer(Form);
    return t && t->isActive();
}
