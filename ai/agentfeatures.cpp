/*
 * Decides whether the coding-agent features are on: AgentAccountNames reads up to two names from
 * the program's data file, and AgentFeaturesEnabled checks the signed-in user name against them.
 */
#include "agentfeatures.h"

#include "constants.h"
#include "datafile.h"
#include "programfolder.h"

#include <QFileInfo>

QStringList AgentAccountNames()
{
    QStringList names;
    const QString path = ProgramDataFolder() + QStringLiteral("/product.dat");
    if (!QFileInfo(path).isFile())
        return names;
    try {
        const TMemDataFile file(path);
        for (const char *key : {"Account1", "Account2"}) {
            const QString name = file.ReadString(QStringLiteral("Agents"), QString::fromLatin1(key), QString()).trimmed();
            if (!name.isEmpty())
                names.append(name);
        }
    } catch (const std::exception &) {
        // An unreadable file names no account.
    }
    return names;
}

bool AgentFeaturesEnabled()
{
    // Without a stored token no account is signed in, so the data file is not read at all.
    if (AccountToken.isEmpty())
        return false;
    return AgentAccountNames().contains(AccountUsername.trimmed(), Qt::CaseInsensitive);
}
