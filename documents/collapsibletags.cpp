/*
 * Answers whether a tag name folds, from a set read lazily from an INI-style file or a built-in
 * list. The set and the path override are function-local statics; ResetCollapsibleTags empties the
 * set so the next IsCollapsibleTag reads again, from the given path or the data folder's file.
 */
#include "collapsibletags.h"

#include "programfolder.h"

#include <QFile>
#include <QSet>
#include <QTextStream>

#include <optional>

namespace {

std::optional<QSet<QString>> &CollapsibleSet()
{
    // Empty until the first query fills it.
    static std::optional<QSet<QString>> set;
    return set;
}

QString &CollapsibleFile()
{
    static QString file;
    return file;
}

} // namespace


void ResetCollapsibleTags(const QString &File)
{
    CollapsibleSet().reset();
    CollapsibleFile() = File;
}

bool IsCollapsibleTag(const QString &Name)
{
    std::optional<QSet<QString>> &set = CollapsibleSet();
    if (!set) {
        QSet<QString> names;
        const QString path = CollapsibleFile().isEmpty()
                                 ? ProgramDataFolder() + QStringLiteral("/collapsibletags.ini")
                                 : CollapsibleFile();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            bool inSection = false;
            QTextStream in(&f);
            while (!in.atEnd()) {
                const QString line = in.readLine().trimmed();
                if (line.isEmpty() || line.startsWith(u';'))
                    continue;
                if (line.startsWith(u'[')) {
                    // The header compares ignoring letter case, and any other header ends the
                    // section.
                    inSection = line.compare(QLatin1String("[Collapsible]"), Qt::CaseInsensitive) == 0;
                    continue;
                }
                if (inSection) {
                    // The key before '=' is the name, or the whole line when it has no '='.
                    // Example: "div = yes" gives "div".
                    const QString name = line.section(u'=', 0, 0).trimmed();
                    if (!name.isEmpty())
                        names.insert(name);
                }
            }
        }
        // An empty result, from a missing file or a section without entries, takes the built-in
        // names.
        if (names.isEmpty())
            for (const char *n : {"head", "body", "article", "section", "nav", "aside", "header", "footer", "div",
                                  "table", "ul", "ol"})
                names.insert(QString::fromLatin1(n));
        set = names;
    }
    // The lookup is exact, letter case included.
    return set->contains(Name);
}
