#include "plannedcommands.h"

#include "dataactions.h"

const QList<TPlannedCommand> &PlannedCommands()
{
    static const QList<TPlannedCommand> list = {
    };
    return list;
}

bool IsBuiltFeature(const QString &FeatureId)
{
    static const QStringList builtLater = {QStringLiteral("6.101"), QStringLiteral("6.102"), QStringLiteral("6.104")};
    const qsizetype dot = FeatureId.indexOf(u'.');
    bool ok = false;
    const int area = FeatureId.left(dot).toInt(&ok);
    if (!ok || dot <= 0)
        return false;
    return area <= 5 || builtLater.contains(FeatureId);
}

void ApplyPlannedCommands(TDataActions &Actions)
{
    for (const TPlannedCommand &c : PlannedCommands())
        if (TAction *a = Actions.FindAction(QString::fromUtf16(c.Action)))
            a->SetPlanned(QString::fromLatin1(c.FeatureId), QString::fromUtf16(c.Feature));
}
