/*
 * Builds the conversation list for the history dialog from the index file and the folder contents,
 * and also filters the list, formats ages and deletes entries. LoadConversations takes index
 * titles and times for files that still exist. It calls ReadConversationInfo only for files the
 * index lacks, and it rewrites the index when either step changed it. DeleteConversation removes
 * the files before the index entry.
 */
#include "aihistorylist.h"

#include "appsettings.h"
#include "constants.h"
#include "qf_ai_history.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

bool ReadConversationInfo(const QString &FileName, TConversationItem &Item)
{
    // FileName and the default title are set even when reading later fails.
    Item.FileName = FileName;
    Item.Title = QStringLiteral("(no title)");
    try {
        const TAIJson root = ParseAIJson(ReadConversationText(FileName));
        if (!root.is_object())
            return false;
        auto title = root.find("conversation_title");
        // A missing, non-string or blank title keeps "(no title)".
        if (title != root.end() && title->is_string() && !AIJsonString(*title).trimmed().isEmpty())
            Item.Title = AIJsonString(*title);
        auto start = root.find("conversation_start");
        Item.StartTime = start != root.end() ? ParseConversationTime(AIJsonString(*start)) : QDateTime();
        // A start that is missing or gives no valid time is replaced by the current AIClock time.
        if (!Item.StartTime.isValid())
            Item.StartTime = AIClock();
        return true;
    } catch (...) {
        return false;
    }
}

TConversationItems LoadConversations()
{
    TConversationItems items;
    const QString folder = AIChatFolder();
    QDir dir(folder);
    if (!dir.exists())
        return items;
    const QString indexPath = folder + QStringLiteral("index.json");
    TConversationIndex index = TAIChatHistoryManager::LoadConversationIndex(indexPath);
    bool changed = false;
    TConversationIndexEntries kept;
    // Index entries whose file is gone are dropped here, and that marks the index for rewriting.
    for (const TConversationIndexEntry &e : index.Entries) {
        if (QFileInfo(folder + e.FileName).isFile()) {
            items.push_back({folder + e.FileName, e.Title, e.StartTime});
            kept.push_back(e);
        } else
            changed = true;
    }
    index.Entries = std::move(kept);
    // The scan skips the two state files, the companion ".api.json" files and any name the pruned
    // index already lists. Unreadable files stay out of the index, so they are tried again on the
    // next load.
    for (const QString &mask : {QStringLiteral("*.json"), QStringLiteral("*.json.gz")})
        for (const QString &name : dir.entryList({mask}, QDir::Files)) {
            if (name == u"current.json" || name == u"index.json" || name.contains(QStringLiteral(".api.json")))
                continue;
            if (std::any_of(index.Entries.begin(), index.Entries.end(),
                            [&](const TConversationIndexEntry &e) { return e.FileName == name; }))
                continue;
            TConversationItem item;
            if (!ReadConversationInfo(folder + name, item))
                continue;
            items.push_back(item);
            index.Entries.push_back({name, item.Title, item.StartTime});
            changed = true;
        }
    if (changed)
        TAIChatHistoryManager::SaveConversationIndex(indexPath, index);
    // Newest first. The sort is stable, so equal times keep index order, then scan order.
    std::stable_sort(items.begin(), items.end(),
                     [](const TConversationItem &a, const TConversationItem &b) { return a.StartTime > b.StartTime; });
    return items;
}

TConversationItems FilterConversations(const TConversationItems &Items, const QString &Search)
{
    const QString s = Search.trimmed().toLower();
    TConversationItems out;
    for (const TConversationItem &i : Items)
        if (s.isEmpty() || i.Title.toLower().contains(s))
            out.push_back(i);
    return out;
}

QString RelativeAge(const QDateTime &StartTime, const QDateTime &Now)
{
    // The absolute difference makes a future time read like a past one. Under a minute gives "0m
    // ago", 90 minutes give "1h ago" and 10 days give "1w ago".
    const qint64 seconds = std::llabs(StartTime.secsTo(Now));
    const qint64 minutes = seconds / 60, hours = seconds / 3600, days = seconds / 86400;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("m ago");
    if (hours < 24)
        return QString::number(hours) + QStringLiteral("h ago");
    if (days < 7)
        return QString::number(days) + QStringLiteral("d ago");
    return QString::number(days / 7) + QStringLiteral("w ago");
}

void DeleteConversation(const QString &FileName)
{
    const QString api = ApiFileNameFor(FileName);
    // exists() is false for a dangling symlink, so isSymLink() is checked too. A failed removal
    // throws before the index is touched, which leaves the entry listed.
    for (const QString &f : {FileName, api})
        if (QFileInfo(f).exists() || QFileInfo(f).isSymLink())
            if (!QFile::remove(f))
                throw std::runtime_error(("Cannot delete " + f).toStdString());
    const QString name = QFileInfo(FileName).fileName();
    TAIChatHistoryManager::RemoveConversationFromIndex(AIChatFolder() + QStringLiteral("index.json"), name);
    // When the deleted file was the current conversation, the cleared name is persisted at once
    // through SaveCurrentAIConversationFile.
    if (name == AICurrentConversationFile) {
        AICurrentConversationFile.clear();
        SaveCurrentAIConversationFile();
    }
}
