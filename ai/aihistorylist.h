#pragma once
// The list of stored conversations behind the history dialog: read from the
// index, repaired against the folder (entries of missing files dropped,
// unlisted display files added), newest first; filtered by title; deleted.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

struct TConversationItem
{
    QString FileName; // full path of the display file
    QString Title;
    QDateTime StartTime;
};
using TConversationItems = std::vector<TConversationItem>;

// Everything stored in the "aichat" folder, the index rewritten when it was
// repaired.
TConversationItems LoadConversations();
// Title and start of a display file; false when it cannot be read.
bool ReadConversationInfo(const QString &FileName, TConversationItem &Item);
// The items whose title holds the trimmed search text, in any case.
TConversationItems FilterConversations(const TConversationItems &Items, const QString &Search);
// "5m ago", "3h ago", "2d ago", "1w ago".
QString RelativeAge(const QDateTime &StartTime, const QDateTime &Now);
// Deletes both files and the index entry; clears AICurrentConversationFile
// when it names the file. Throws std::runtime_error on failure.
void DeleteConversation(const QString &FileName);
