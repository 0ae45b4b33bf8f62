/*
 * Keeps the catalogue of commands whose feature comes later, decides from a roadmap number whether
 * a feature is built, and marks catalogued commands on a TDataActions. ApplyPlannedCommands walks
 * PlannedCommands and looks up each action by name, while IsBuiltFeature needs only the number
 * string.
 */
#include "plannedcommands.h"

#include "dataactions.h"

const QList<TPlannedCommand> &PlannedCommands()
{
    // Function-local static: it is built on the first call and returned by reference, so the
    // reference stays valid for the rest of the program.
    static const QList<TPlannedCommand> list = {
    };
    return list;
}

bool IsBuiltFeature(const QString &FeatureId)
{
    // Entries are matched as whole strings, so "7.101" is found but "07.101" and "7.1010" are not,
    // and the order of the list does not matter.
    static const QStringList builtLater = {
        QStringLiteral("9.110"), QStringLiteral("9.111"), QStringLiteral("9.112"), QStringLiteral("9.113"),
        QStringLiteral("9.114"), QStringLiteral("9.115"), QStringLiteral("9.116"),
        QStringLiteral("9.120"), QStringLiteral("9.121"), QStringLiteral("9.122"), QStringLiteral("9.123"), QStringLiteral("9.124"),
        QStringLiteral("9.143"), QStringLiteral("9.146"), QStringLiteral("9.153"),
        QStringLiteral("9.130"), QStringLiteral("9.131"), QStringLiteral("9.132"), QStringLiteral("9.133"),
        QStringLiteral("9.134"), QStringLiteral("9.135"),
        QStringLiteral("6.101"), QStringLiteral("6.102"), QStringLiteral("6.103"), QStringLiteral("6.104"),
        QStringLiteral("6.105"), QStringLiteral("6.106"), QStringLiteral("6.107"), QStringLiteral("6.108"), QStringLiteral("6.109"), QStringLiteral("6.110"),
        QStringLiteral("6.111"), QStringLiteral("6.112"), QStringLiteral("6.113"), QStringLiteral("6.114"), QStringLiteral("6.115"), QStringLiteral("6.201"),
        QStringLiteral("6.202"), QStringLiteral("6.203"), QStringLiteral("6.204"), QStringLiteral("6.205"),
        QStringLiteral("6.206"), QStringLiteral("6.207"), QStringLiteral("6.209"), QStringLiteral("6.210"),
        QStringLiteral("6.211"), QStringLiteral("6.212"), QStringLiteral("6.213"), QStringLiteral("6.214"), QStringLiteral("6.215"),
        QStringLiteral("6.216"), QStringLiteral("6.217"), QStringLiteral("6.218"), QStringLiteral("6.219"),
        QStringLiteral("6.220"), QStringLiteral("6.223"), QStringLiteral("7.101"), QStringLiteral("7.102"),
        QStringLiteral("7.103"), QStringLiteral("7.104"), QStringLiteral("7.105"), QStringLiteral("7.106"),
        QStringLiteral("7.107"), QStringLiteral("7.108"), QStringLiteral("7.109"), QStringLiteral("7.110"),
        QStringLiteral("7.111"), QStringLiteral("7.112"), QStringLiteral("7.113"), QStringLiteral("7.114"),
        QStringLiteral("7.115"), QStringLiteral("7.116"), QStringLiteral("7.117"), QStringLiteral("7.118"),
        QStringLiteral("8.101"), QStringLiteral("8.102"), QStringLiteral("8.103"), QStringLiteral("8.104"),
        QStringLiteral("8.105"), QStringLiteral("8.106"), QStringLiteral("8.107"), QStringLiteral("8.108"),
        QStringLiteral("8.109"), QStringLiteral("8.110"), QStringLiteral("8.111"), QStringLiteral("8.112"),
        QStringLiteral("8.113"), QStringLiteral("8.114"), QStringLiteral("8.115"), QStringLiteral("8.116"), QStringLiteral("9.150"), QStringLiteral("9.151"), QStringLiteral("9.155"),
        QStringLiteral("9.154"), QStringLiteral("9.147"), QStringLiteral("9.144"),
        QStringLiteral("10.101"), QStringLiteral("10.102"), QStringLiteral("10.103"),
        QStringLiteral("10.104"), QStringLiteral("10.105"), QStringLiteral("10.106"),
        QStringLiteral("10.110"), QStringLiteral("10.112")};
    // The area is the text before the first dot. "7.101" gives dot 1 and area 7, which is above 5,
    // so builtLater decides. "3.999" gives area 3 and counts as built whatever follows the dot.
    const qsizetype dot = FeatureId.indexOf(u'.');
    bool ok = false;
    const int area = FeatureId.left(dot).toInt(&ok);
    // This rejects ids without a leading area. ".5" has dot 0 and an empty left part that fails
    // toInt. "12" has no dot, so dot is -1, and although "12" parses, the check on dot returns
    // false.
    if (!ok || dot <= 0)
        return false;
    return area <= 5 || builtLater.contains(FeatureId);
}

void ApplyPlannedCommands(TDataActions &Actions)
{
    // An action name that FindAction does not resolve is skipped without any message.
    for (const TPlannedCommand &c : PlannedCommands())
        if (TAction *a = Actions.FindAction(QString::fromUtf16(c.Action)))
            a->SetPlanned(QString::fromLatin1(c.FeatureId), QString::fromUtf16(c.Feature));
}
