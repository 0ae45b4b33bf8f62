#include "actionbinder.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "dataactions.h"

#include <QAction>

namespace {

// The caption as a tool button shows it: without "&" accelerators and
// trailing dots.
QString PlainCaption(QString Caption)
{
    Caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    Caption.remove(u'&');
    Caption.replace(u'\x01', u'&');
    while (Caption.endsWith(u'.'))
        Caption.chop(1);
    return Caption;
}

} // namespace

TActionBinder::TActionBinder(TDataActions &Module, QObject *Parent) : QObject(Parent), FModule(Module)
{
    for (TAction *a : Module.AllActions())
        Bind(a);
    connect(&Module, &TDataActions::ActionAdded, this, &TActionBinder::Bind);
    connect(&Module, &TDataActions::ActionRemoved, this, &TActionBinder::Unbind);
}

QString TActionBinder::MenuText(const TAction &Action)
{
    const QString key = ShortCutToText(Action.ShortCut());
    return key.isEmpty() ? Action.Caption() : Action.Caption() + u'\t' + key;
}

void TActionBinder::Bind(TAction *Action)
{
    if (FActions.contains(Action))
        return;
    auto *q = new QAction(this);
    q->setObjectName(Action->Name());
    FActions.insert(Action, q);
    FByName.insert(Action->Name(), q);
    Sync(Action);
    connect(Action, &TAction::Changed, this, [this, Action] { Sync(Action); });
    connect(q, &QAction::triggered, this, [this, Action] {
        // The module's look-up tells whether the action still exists (a
        // handler may remove a runtime action, its own included).
        const QString name = Action->Name();
        if (FModule.FindAction(name) != Action)
            return;
        FModule.Execute(*Action);
        if (FModule.FindAction(name) == Action)
            Sync(Action);
    });
}

void TActionBinder::Unbind(TAction *Action)
{
    QAction *q = FActions.take(Action);
    if (!q)
        return;
    disconnect(Action, nullptr, this, nullptr);
    if (FByName.value(q->objectName()) == q)
        FByName.remove(q->objectName());
    q->deleteLater();
}

void TActionBinder::Sync(const TAction *Action)
{
    QAction *q = FActions.value(Action);
    if (!q)
        return;
    const QString hint = Action->Hint();
    const qsizetype bar = hint.indexOf(u'|');
    const QString shortHint = bar >= 0 ? hint.left(bar) : hint;
    const QString longHint = bar >= 0 ? hint.mid(bar + 1) : hint;
    q->setText(MenuText(*Action));
    q->setIconText(PlainCaption(Action->Caption()));
    const QString toolTip = shortHint.isEmpty() ? PlainCaption(Action->Caption()) : shortHint;
    // A planned command tells why it is disabled, in the status bar and in
    // its tool tip under the short hint.
    if (Action->PlannedId().isEmpty()) {
        q->setToolTip(toolTip);
        q->setStatusTip(longHint);
    } else {
        const QString planned = PlannedCommandTip(Action->PlannedFeature());
        q->setToolTip(toolTip + u'\n' + planned);
        q->setStatusTip(planned);
    }
    // An icon of the action's own replaces the one the bar item was given.
    const QByteArray icon = Action->IconData();
    if (q->property("vellumoIconData").toByteArray() != icon) {
        q->setProperty("vellumoIconData", icon);
        q->setIcon(icon.isEmpty() ? QIcon() : QIcon(QPixmap::fromImage(QImage::fromData(icon, "PNG"))));
    }
    q->setCheckable(Action->Checkable());
    q->setChecked(Action->Checked());
    q->setVisible(Action->Visible());
    q->setEnabled(Action->CanExecute());
}

QAction *TActionBinder::QActionFor(const QString &Name) const { return FByName.value(Name, nullptr); }

QAction *TActionBinder::QActionFor(const TAction *Action) const { return FActions.value(Action, nullptr); }
