#pragma once
// Stored AI conversations. Each conversation is a pair of files in the
// "aichat" folder of the settings folder: a display file (what the chat
// showed, as display events grouped into segments) named by the time of its
// first save, "yyyymmdd_hhnnss.json.gz" (with "_2", "_3"... when that name is
// taken), and an API file (the messages and the files sent) named
// "....api.json.gz". "index.json" lists them with title and start time.
//
// Every file is one JSON line plus CR LF in plain ASCII (\u escapes);
// ".gz" names are gzip streams, read back as gzip or zlib. Every file is
// written to a temporary file and renamed into place, so a crash keeps the
// earlier file whole; a link in the place of a file is replaced, never
// written through. Dates are "yyyy-mm-dd hh:nn:ss" local time in any locale.
#include "aiconversation.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct TAIChatDisplayEvent
{
    QDateTime Timestamp;
    QString Command;
    QString Data;
    int APIMessageIndex = -1;
};

struct TAIChatConversationSegment
{
    int APIMessageStartIndex = 0;
    int APIMessageEndIndex = 0;
    int DisplayEventStartIndex = 0;
    int DisplayEventEndIndex = 0;
    QString SegmentType;
};

struct TAIChatHistory
{
    int APIMessageCount = 0;
    std::vector<TAIChatDisplayEvent> DisplayEvents;
    std::vector<TAIChatConversationSegment> Segments;
    int FilesSentCount = 0;
    QDateTime ConversationStartTime; // invalid: not set
    QString ConversationTitle;
};

struct TConversationIndexEntry
{
    QString FileName; // display file name without folder
    QString Title;
    QDateTime StartTime;
};
using TConversationIndexEntries = std::vector<TConversationIndexEntry>;

struct TConversationIndex
{
    QString Version = QStringLiteral("1.0");
    TConversationIndexEntries Entries;
};

// Reading a stored file failed (missing keys, wrong types, damaged data).
class EConversationFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TAIChatHistoryManager
{
public:
    TAIChatHistoryManager();

    void Clear();
    void ResetConversationStartTime();
    void StartRecording();
    void StopRecording() { FRecordingEnabled = false; }
    bool Recording() const { return FRecordingEnabled; }
    void BeginSegment(const QString &SegmentType);
    void EndSegment();
    void RecordDisplayEvent(const QString &Command, const QString &Data, int APIMessageIndex);
    void SyncWithAPIMessageCount(int APIMessageCount, int FilesSentCount);
    int GetCurrentAPIMessageCount() const { return FHistory.APIMessageCount; }
    void SetConversationTitle(const QString &Title) { FHistory.ConversationTitle = Title; }
    QString GetConversationTitle() const { return FHistory.ConversationTitle; }
    void DeleteLastMessages(int Count, int &DeletedAPICount, int &DeletedEventCount);
    std::vector<TAIChatDisplayEvent> GetDisplayEventsForReplay() const { return FHistory.DisplayEvents; }
    bool HasHistory() const { return !FHistory.DisplayEvents.empty() || FHistory.APIMessageCount > 0; }
    QString GetDefaultHistoryFilePath() const { return QString(); }
    const TAIChatHistory &History() const { return FHistory; }
    QDateTime ConversationStartTime() const { return FHistory.ConversationStartTime; }

    // The display file; throws EConversationFileError / returns false on
    // write failure.
    bool SaveToFile(const QString &FileName);
    // The display file's text (sets the start time when it is not set).
    QByteArray DisplayFileText();
    void LoadFromFile(const QString &FileName);

    static TConversationIndex LoadConversationIndex(const QString &IndexFilePath);
    static bool SaveConversationIndex(const QString &IndexFilePath, const TConversationIndex &Index);
    static void UpdateConversationInIndex(const QString &IndexFilePath, const QString &ConversationFileName,
                                          const QString &Title, const QDateTime &StartTime);
    static void RemoveConversationFromIndex(const QString &IndexFilePath, const QString &ConversationFileName);

private:
    void CloseSegment();
    TAIChatHistory FHistory;
    QString FCurrentSegmentType;
    int FCurrentSegmentStartAPIIndex = -1;
    int FCurrentSegmentStartDisplayIndex = -1;
    bool FRecordingEnabled = false;
};

extern TAIChatHistoryManager AIChatHistory;

// The "aichat" folder of the settings folder (with a trailing "/").
QString AIChatFolder();
// The API file of a display file: ".json.gz" -> ".api.json.gz", else the
// extension -> ".api.json".
QString ApiFileNameFor(const QString &FileName);
// The text of a stored file, inflated when the name ends ".gz" (gzip or
// zlib; more than 256 MiB inflated is damaged). Throws when unreadable.
QString ReadConversationText(const QString &FileName);
// Writes Text (ASCII) to FileName through a temporary file, gzipped when the
// name ends ".gz". False on failure.
bool WriteConversationText(const QString &FileName, const QByteArray &Text);
// The two halves of it: the bytes for the name (gzipped for ".gz"), and
// their writing (Empty: an empty text is meant).
QByteArray PackConversationText(const QString &FileName, const QByteArray &Text);
bool WriteConversationBytes(const QString &FileName, const QByteArray &Bytes, bool Empty);
// The one-line ASCII form of a JSON value plus CR LF.
QByteArray ConversationJsonLine(const TAIJson &Value);
QString FormatConversationTime(const QDateTime &Time);
QDateTime ParseConversationTime(const QString &Text); // invalid when malformed
// The time in a display file name, or nothing.
std::optional<QDateTime> ConversationFileTime(const QString &Name);
// The first free display-file name for Time in Folder.
QString NewConversationFileName(const QString &Folder, const QDateTime &Time);

// The open conversation to its files (nothing before the first answer).
void SaveAIConversation(const QString &FileName = QString());
void LoadCurrentAIConversation();
void CleanupConversationFolder();
// The message object of a stored or sent message (keys in order; content
// block arrays as their JSON, Stripped: without base64 data).
TAIJson AIMessageToJson(const TAIMessage &Message, bool ForStorage);
// The members after "content" that a stored and a sent message share, in
// their order: tool_use, tool_response, thought, thinking_blocks, meta,
// client_meta (each only when present).
void AppendAIMessageMembers(TAIJson &Object, const TAIMessage &Message);
// A message of a stored file or an answer's "history"; throws
// EConversationFileError when Strict and "role" or "content" is missing.
TAIMessage AIMessageFromJson(const TAIJson &Object, bool Strict);

// Set by the chat when it exists: replays a loaded conversation.
extern std::function<void()> RestoreConversationHistoryHook;
// The clock (tests move it).
extern std::function<QDateTime()> AIClock;
