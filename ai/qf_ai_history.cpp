/*
 * Stores AI chat conversations on disk as one-line JSON files: a display file of timestamped
 * events and segments, kept by TAIChatHistoryManager, and an API file of model messages beside it,
 * both gzip-packed when the name ends in ".gz". Reads go through ReadConversationText, which
 * inflates with a size cap, and writes go through WriteConversationText or WriteConversationBytes,
 * which write via QSaveFile. The manager records events only after StartRecording and groups them
 * into segments against the API message count that SyncWithAPIMessageCount supplies;
 * DeleteLastMessages drops whole segments from the end. SaveAIConversation,
 * LoadCurrentAIConversation and CleanupConversationFolder tie the files, index.json and the global
 * conversation together, and each swallows every exception. AIClock supplies every time.
 */
#include "qf_ai_history.h"

#include "aiattach.h"
#include "appsettings.h"
#include "constants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zlib.h>

#include <future>

TAIChatHistoryManager AIChatHistory;
// Run by LoadCurrentAIConversation, when set, only after both the messages and the sent-file list
// have been restored.
std::function<void()> RestoreConversationHistoryHook;
// Every saved time, and every fallback for a missing or unreadable time, comes from this;
// replacing it fixes the times written.
std::function<QDateTime()> AIClock = [] { return QDateTime::currentDateTime(); };

namespace {

// 256 MiB: Inflate fails once its output passes this, so a small compressed file cannot expand
// without limit.
constexpr qint64 MaxInflated = qint64(256) * 1024 * 1024;
// Second precision, used for saved_at, conversation_start, start_time and updated_at;
// ParseConversationTime reads with the same pattern, so both must stay equal.
const char *const TimeFormat = "yyyy-MM-dd HH:mm:ss";
// Millisecond precision, only for display event timestamps, written and read with this one
// pattern.
const char *const EventTimeFormat = "yyyy-MM-dd HH:mm:ss.zzz";

QDateTime Now()
{
    return AIClock();
}

QString FromStd(const TAIJson &V)
{
    return AIJsonString(V);
}

std::string Std(const QString &S)
{
    return S.toStdString();
}

// Every read failure in this file becomes EConversationFileError; the index loader and the three
// conversation functions at the end catch it.
[[noreturn]] void Fail(const char *What)
{
    throw EConversationFileError(What);
}

// A missing member is an error here, never a default; callers that tolerate absence use find()
// instead.
const TAIJson &Need(const TAIJson &Object, const char *Key)
{
    auto it = Object.find(Key);
    if (it == Object.end())
        throw EConversationFileError(std::string("Missing key: ") + Key);
    return *it;
}

// Only integer JSON numbers pass, and the range check rejects a value such as 3000000000 instead
// of letting the cast wrap it.
int NeedInt(const TAIJson &Object, const char *Key)
{
    const TAIJson &v = Need(Object, Key);
    if (!v.is_number_integer())
        throw EConversationFileError(std::string("Not a number: ") + Key);
    const auto n = v.get<long long>();
    if (n < INT_MIN || n > INT_MAX)
        throw EConversationFileError(std::string("Out of range: ") + Key);
    return int(n);
}

QString NeedString(const TAIJson &Object, const char *Key)
{
    const TAIJson &v = Need(Object, Key);
    if (!v.is_string())
        throw EConversationFileError(std::string("Not a string: ") + Key);
    return FromStd(v);
}

// Window bits 15 + 32 make zlib detect a zlib or gzip header by itself. Output is collected in 64
// KiB rounds, and each failure path calls inflateEnd before throwing, so the zlib state is always
// released.
QByteArray Inflate(const QByteArray &Data)
{
    z_stream z{};
    if (inflateInit2(&z, 15 + 32) != Z_OK)
        Fail("Cannot inflate");
    QByteArray out;
    char buffer[65536];
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Data.constData()));
    z.avail_in = uInt(Data.size());
    int rc = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            Fail("The compressed file is damaged");
        }
        // Only the bytes produced in this round are kept: with 65536 bytes of room and avail_out
        // 1000 left, 64536 are appended.
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        // Checked after appending, so the output can pass the limit by up to one buffer before the
        // failure.
        if (out.size() > MaxInflated) {
            inflateEnd(&z);
            Fail("The compressed file is too large");
        }
        // All input is used, there is room left, and the stream has not ended: zlib needs bytes
        // that do not exist. Reporting it here gives the truncation message rather than a
        // "damaged" failure in the next round.
        if (rc != Z_STREAM_END && z.avail_in == 0 && z.avail_out != 0) {
            inflateEnd(&z);
            Fail("The compressed file is truncated");
        }
    } while (rc != Z_STREAM_END);
    inflateEnd(&z);
    return out;
}

// Window bits 15 + 16 give a gzip wrapper. The buffer is deflateBound plus 64 bytes, so a single
// Z_FINISH call must complete; any failure returns an empty array, which WriteConversationBytes
// treats as a failed write.
QByteArray Gzip(const QByteArray &Data)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray out;
    out.resize(qsizetype(deflateBound(&z, uLong(Data.size()))) + 64);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Data.constData()));
    z.avail_in = uInt(Data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    // total_out counts every byte written since deflateInit2 and is used to trim the oversized
    // buffer.
    const qsizetype written = qsizetype(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        return QByteArray();
    out.resize(written);
    return out;
}

// Case-insensitive, so "chat.JSON.GZ" is packed and unpacked too.
bool EndsGz(const QString &Name)
{
    return Name.endsWith(QStringLiteral(".gz"), Qt::CaseInsensitive);
}

} // namespace

QString FormatConversationTime(const QDateTime &Time)
{
    return Time.toString(QString::fromLatin1(TimeFormat));
}

// Returns an invalid QDateTime when the text does not match; the loaders replace it with Now().
QDateTime ParseConversationTime(const QString &Text)
{
    QDateTime t = QDateTime::fromString(Text, QString::fromLatin1(TimeFormat));
    return t;
}

// Compact one-line output with non-ASCII escaped; invalid UTF-8 is replaced instead of throwing.
// The CRLF ends the single line.
QByteArray ConversationJsonLine(const TAIJson &Value)
{
    std::string s = Value.dump(-1, ' ', true, TAIJson::error_handler_t::replace);
    s += "\r\n";
    return QByteArray::fromStdString(s);
}

// Throws when the file cannot be opened, and Inflate throws for bad ".gz" data; other names are
// read as plain UTF-8.
QString ReadConversationText(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EConversationFileError("Cannot open " + FileName.toStdString());
    QByteArray data = f.readAll();
    if (EndsGz(FileName))
        data = Inflate(data);
    return QString::fromUtf8(data);
}

// Chosen by the target name alone, so the same bytes are packed for "x.json.gz" and kept plain for
// "x.json".
QByteArray PackConversationText(const QString &FileName, const QByteArray &Text)
{
    return EndsGz(FileName) ? Gzip(Text) : Text;
}

// Text.isEmpty() lets an empty plain file be written, while a gzip failure on non-empty text
// (empty bytes) is still refused.
bool WriteConversationText(const QString &FileName, const QByteArray &Text)
{
    return WriteConversationBytes(FileName, PackConversationText(FileName, Text), Text.isEmpty());
}

// Empty bytes are written only when Empty says so. QSaveFile writes to a temporary and commit()
// replaces the target, so a failed or short write leaves the old file as it was.
bool WriteConversationBytes(const QString &FileName, const QByteArray &bytes, bool Empty)
{
    if (bytes.isEmpty() && !Empty)
        return false;
    // A link in the file's place is replaced, not written through.
    if (QFileInfo(FileName).isSymLink())
        QFile::remove(FileName);
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QString AIChatFolder()
{
    return SettingsFolder + QStringLiteral("aichat/");
}

// Swaps the last suffix for ".api.json", keeping ".gz": "chat.json.gz" gives "chat.api.json.gz" (8
// is the length of ".json.gz"), "chat.json" gives "chat.api.json", "a.b.txt" gives "a.b.api.json",
// and "chat" gives "chat.api.json".
QString ApiFileNameFor(const QString &FileName)
{
    if (FileName.endsWith(QStringLiteral(".json.gz"), Qt::CaseInsensitive))
        return FileName.left(FileName.size() - 8) + QStringLiteral(".api.json.gz");
    const QFileInfo fi(FileName);
    const QString suffix = fi.suffix();
    if (suffix.isEmpty())
        return FileName + QStringLiteral(".api.json");
    return FileName.left(FileName.size() - suffix.size() - 1) + QStringLiteral(".api.json");
}

// Reads the time from the first 15 characters of names shaped "yyyyMMdd_HHmmss"; anything after,
// such as "_2.json.gz", is ignored. A non-digit makes number() return -1, and a field such as
// month 13 fails isValid; both give nullopt.
std::optional<QDateTime> ConversationFileTime(const QString &Name)
{
    if (Name.size() < 15 || Name[8] != u'_')
        return std::nullopt;
    auto number = [&](int From, int Count) -> int {
        int v = 0;
        for (int i = From; i < From + Count; ++i) {
            if (Name[i] < u'0' || Name[i] > u'9')
                return -1;
            v = v * 10 + (Name[i].unicode() - '0');
        }
        return v;
    };
    const int y = number(0, 4), mo = number(4, 2), d = number(6, 2), h = number(9, 2), mi = number(11, 2),
              s = number(13, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0)
        return std::nullopt;
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

// The time is taken to the second. A taken name, or a dangling link (which exists() reports
// false), moves on to "_2", "_3" and so on: if stem.json.gz and stem_2.json.gz exist,
// stem_3.json.gz is returned.
QString NewConversationFileName(const QString &Folder, const QDateTime &Time)
{
    const QString stem = Time.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString name = stem + QStringLiteral(".json.gz");
    for (int n = 2; QFileInfo::exists(Folder + name) || QFileInfo(Folder + name).isSymLink(); ++n)
        name = stem + QStringLiteral("_%1.json.gz").arg(n);
    return name;
}

// ---- TAIChatHistoryManager

TAIChatHistoryManager::TAIChatHistoryManager()
{
    Clear();
}

// Resets the history and any open segment; FRecordingEnabled is left as it is.
void TAIChatHistoryManager::Clear()
{
    FHistory = TAIChatHistory();
    FCurrentSegmentType.clear();
    FCurrentSegmentStartAPIIndex = -1;
    FCurrentSegmentStartDisplayIndex = -1;
}

void TAIChatHistoryManager::ResetConversationStartTime()
{
    FHistory.ConversationStartTime = Now();
}

// An existing start time, such as one loaded from a file, is kept.
void TAIChatHistoryManager::StartRecording()
{
    FRecordingEnabled = true;
    if (!FHistory.ConversationStartTime.isValid())
        FHistory.ConversationStartTime = Now();
}

// End indices are the last API message and last event at close time. Started at API count 4 with
// 10 events and closed at count 6 with 10 events, it gives API 4..5 and display 10..9; it is kept
// because the API range is not empty. A segment with both ranges empty is dropped.
void TAIChatHistoryManager::CloseSegment()
{
    if (FCurrentSegmentType.isEmpty())
        return;
    TAIChatConversationSegment s;
    s.SegmentType = FCurrentSegmentType;
    s.APIMessageStartIndex = FCurrentSegmentStartAPIIndex;
    s.APIMessageEndIndex = FHistory.APIMessageCount - 1;
    s.DisplayEventStartIndex = FCurrentSegmentStartDisplayIndex;
    s.DisplayEventEndIndex = int(FHistory.DisplayEvents.size()) - 1;
    if (s.DisplayEventEndIndex >= s.DisplayEventStartIndex || s.APIMessageEndIndex >= s.APIMessageStartIndex)
        FHistory.Segments.push_back(s);
    FCurrentSegmentType.clear();
    FCurrentSegmentStartAPIIndex = -1;
    FCurrentSegmentStartDisplayIndex = -1;
}

// Any open segment is closed first, so segments never nest; the new one starts at the next API
// message and the next display event.
void TAIChatHistoryManager::BeginSegment(const QString &SegmentType)
{
    CloseSegment();
    FCurrentSegmentType = SegmentType;
    FCurrentSegmentStartAPIIndex = FHistory.APIMessageCount;
    FCurrentSegmentStartDisplayIndex = int(FHistory.DisplayEvents.size());
}

void TAIChatHistoryManager::EndSegment()
{
    CloseSegment();
}

// Dropped unless StartRecording has run; the timestamp comes from AIClock.
void TAIChatHistoryManager::RecordDisplayEvent(const QString &Command, const QString &Data, int APIMessageIndex)
{
    if (!FRecordingEnabled)
        return;
    FHistory.DisplayEvents.push_back({Now(), Command, Data, APIMessageIndex});
}

// The manager does not count messages itself: this value must be current when a segment closes,
// since CloseSegment derives the API end index from it.
void TAIChatHistoryManager::SyncWithAPIMessageCount(int APIMessageCount, int FilesSentCount)
{
    FHistory.APIMessageCount = APIMessageCount;
    FHistory.FilesSentCount = FilesSentCount;
}

// Count counts segments, not messages. With last segments API 4..5 / display 10..12 and API 6..9 /
// display 13..20, Count 2 gives 6 API messages and 11 events, cut from the tails. An open segment
// is not touched, and both counts are clamped at zero.
void TAIChatHistoryManager::DeleteLastMessages(int Count, int &DeletedAPICount, int &DeletedEventCount)
{
    DeletedAPICount = 0;
    DeletedEventCount = 0;
    if (Count < 1)
        return;
    for (int i = 0; i < Count && !FHistory.Segments.empty(); ++i) {
        const TAIChatConversationSegment &s = FHistory.Segments.back();
        DeletedAPICount += s.APIMessageEndIndex - s.APIMessageStartIndex + 1;
        DeletedEventCount += s.DisplayEventEndIndex - s.DisplayEventStartIndex + 1;
        FHistory.Segments.pop_back();
    }
    FHistory.APIMessageCount = std::max(0, FHistory.APIMessageCount - DeletedAPICount);
    const int keep = std::max(0, int(FHistory.DisplayEvents.size()) - DeletedEventCount);
    FHistory.DisplayEvents.resize(size_t(keep));
}

bool TAIChatHistoryManager::SaveToFile(const QString &FileName)
{
    return WriteConversationText(FileName, DisplayFileText());
}

// Also gives the history a start time when it has none, so saving changes state. The whole file is
// one JSON line built from the history's counts, events and segments.
QByteArray TAIChatHistoryManager::DisplayFileText()
{
    const QDateTime now = Now();
    if (!FHistory.ConversationStartTime.isValid())
        FHistory.ConversationStartTime = now;
    TAIJson root = TAIJson::object();
    root["version"] = "1.0";
    root["saved_at"] = Std(FormatConversationTime(now));
    root["conversation_start"] = Std(FormatConversationTime(FHistory.ConversationStartTime));
    root["conversation_title"] = Std(FHistory.ConversationTitle);
    root["api_message_count"] = FHistory.APIMessageCount;
    root["files_sent_count"] = FHistory.FilesSentCount;
    TAIJson events = TAIJson::array();
    for (const TAIChatDisplayEvent &e : FHistory.DisplayEvents) {
        TAIJson o = TAIJson::object();
        o["timestamp"] = Std(e.Timestamp.toString(QString::fromLatin1(EventTimeFormat)));
        o["command"] = Std(e.Command);
        o["data"] = Std(e.Data);
        o["api_message_index"] = e.APIMessageIndex;
        events.push_back(std::move(o));
    }
    root["display_events"] = std::move(events);
    TAIJson segments = TAIJson::array();
    for (const TAIChatConversationSegment &s : FHistory.Segments) {
        TAIJson o = TAIJson::object();
        o["type"] = Std(s.SegmentType);
        o["api_start"] = s.APIMessageStartIndex;
        o["api_end"] = s.APIMessageEndIndex;
        o["display_start"] = s.DisplayEventStartIndex;
        o["display_end"] = s.DisplayEventEndIndex;
        segments.push_back(std::move(o));
    }
    root["segments"] = std::move(segments);
    return ConversationJsonLine(root);
}

// An absent file leaves the history as it is; a non-object root leaves it cleared. A missing or
// mistyped member throws after Clear, so a failed load also leaves an empty history, because
// FHistory is only replaced at the end. A missing start time, title or timestamp is tolerated.
void TAIChatHistoryManager::LoadFromFile(const QString &FileName)
{
    if (!QFileInfo::exists(FileName))
        return;
    Clear();
    const TAIJson root = ParseAIJson(ReadConversationText(FileName));
    if (!root.is_object())
        return;
    TAIChatHistory h;
    h.APIMessageCount = NeedInt(root, "api_message_count");
    h.FilesSentCount = NeedInt(root, "files_sent_count");
    auto start = root.find("conversation_start");
    h.ConversationStartTime = start != root.end() ? ParseConversationTime(FromStd(*start)) : QDateTime();
    if (!h.ConversationStartTime.isValid())
        h.ConversationStartTime = Now();
    auto title = root.find("conversation_title");
    h.ConversationTitle = title != root.end() ? FromStd(*title) : QString();
    const TAIJson &events = Need(root, "display_events");
    if (!events.is_array())
        Fail("display_events is not an array");
    for (const TAIJson &e : events) {
        if (!e.is_object())
            Fail("A display event is not an object");
        TAIChatDisplayEvent ev;
        ev.Command = NeedString(e, "command");
        ev.Data = NeedString(e, "data");
        ev.APIMessageIndex = NeedInt(e, "api_message_index");
        auto ts = e.find("timestamp");
        ev.Timestamp = ts != e.end() ? QDateTime::fromString(FromStd(*ts), QString::fromLatin1(EventTimeFormat))
                                     : QDateTime();
        if (!ev.Timestamp.isValid())
            ev.Timestamp = Now();
        h.DisplayEvents.push_back(std::move(ev));
    }
    const TAIJson &segments = Need(root, "segments");
    if (!segments.is_array())
        Fail("segments is not an array");
    for (const TAIJson &s : segments) {
        if (!s.is_object())
            Fail("A segment is not an object");
        TAIChatConversationSegment seg;
        seg.SegmentType = NeedString(s, "type");
        seg.APIMessageStartIndex = NeedInt(s, "api_start");
        seg.APIMessageEndIndex = NeedInt(s, "api_end");
        seg.DisplayEventStartIndex = NeedInt(s, "display_start");
        seg.DisplayEventEndIndex = NeedInt(s, "display_end");
        h.Segments.push_back(std::move(seg));
    }
    FHistory = std::move(h);
}

// Never throws: a missing file gives an empty index, and any read or format error empties the
// entries, keeping Version only when it was read before the failure. An entry without a readable
// start_time gets the current time.
TConversationIndex TAIChatHistoryManager::LoadConversationIndex(const QString &IndexFilePath)
{
    TConversationIndex index;
    if (!QFileInfo::exists(IndexFilePath))
        return index;
    try {
        const TAIJson root = ParseAIJson(ReadConversationText(IndexFilePath));
        if (!root.is_object())
            return index;
        auto version = root.find("version");
        if (version != root.end())
            index.Version = version->is_string() ? FromStd(*version) : throw EConversationFileError("version");
        const TAIJson &list = Need(root, "conversations");
        if (!list.is_array())
            Fail("conversations is not an array");
        const QDateTime now = Now();
        for (const TAIJson &e : list) {
            if (!e.is_object())
                Fail("An index entry is not an object");
            TConversationIndexEntry entry;
            entry.FileName = NeedString(e, "filename");
            entry.Title = NeedString(e, "title");
            auto st = e.find("start_time");
            entry.StartTime = st != e.end() ? ParseConversationTime(FromStd(*st)) : QDateTime();
            if (!entry.StartTime.isValid())
                entry.StartTime = now;
            index.Entries.push_back(std::move(entry));
        }
    } catch (...) {
        index.Entries.clear();
    }
    return index;
}

// Rewrites the whole index in one line, with start times to the second; returns whether the write
// succeeded.
bool TAIChatHistoryManager::SaveConversationIndex(const QString &IndexFilePath, const TConversationIndex &Index)
{
    TAIJson root = TAIJson::object();
    root["version"] = Std(Index.Version);
    root["updated_at"] = Std(FormatConversationTime(Now()));
    TAIJson list = TAIJson::array();
    for (const TConversationIndexEntry &e : Index.Entries) {
        TAIJson o = TAIJson::object();
        o["filename"] = Std(e.FileName);
        o["title"] = Std(e.Title);
        o["start_time"] = Std(FormatConversationTime(e.StartTime));
        list.push_back(std::move(o));
    }
    root["conversations"] = std::move(list);
    return WriteConversationText(IndexFilePath, ConversationJsonLine(root));
}

// Load, change, save: the first entry with exactly this file name is updated, otherwise one is
// appended. Because a damaged index loads as empty, saving then leaves an index with only this
// entry.
void TAIChatHistoryManager::UpdateConversationInIndex(const QString &IndexFilePath, const QString &ConversationFileName,
                                                      const QString &Title, const QDateTime &StartTime)
{
    TConversationIndex index = LoadConversationIndex(IndexFilePath);
    bool found = false;
    for (TConversationIndexEntry &e : index.Entries)
        if (e.FileName == ConversationFileName) {
            e.Title = Title;
            e.StartTime = StartTime;
            found = true;
            break;
        }
    if (!found)
        index.Entries.push_back({ConversationFileName, Title, StartTime});
    SaveConversationIndex(IndexFilePath, index);
}

// Removes only the first matching entry, and saves even when none matched.
void TAIChatHistoryManager::RemoveConversationFromIndex(const QString &IndexFilePath, const QString &ConversationFileName)
{
    TConversationIndex index = LoadConversationIndex(IndexFilePath);
    for (auto it = index.Entries.begin(); it != index.Entries.end(); ++it)
        if (it->FileName == ConversationFileName) {
            index.Entries.erase(it);
            break;
        }
    SaveConversationIndex(IndexFilePath, index);
}

// ---- messages

void AppendAIMessageMembers(TAIJson &O, const TAIMessage &M)
{
    // Each optional member is written only when set and, for the arrays, only when it is a
    // non-empty array, so empty lists never reach the file.
    if (M.tool_use && M.tool_use->is_array() && !M.tool_use->empty())
        O["tool_use"] = *M.tool_use;
    if (M.tool_response && M.tool_response->is_array() && !M.tool_response->empty())
        O["tool_response"] = *M.tool_response;
    if (!M.thought.isEmpty())
        O["thought"] = Std(M.thought);
    if (M.thinking_blocks && M.thinking_blocks->is_array() && !M.thinking_blocks->empty())
        O["thinking_blocks"] = *M.thinking_blocks;
    if (M.meta)
        O["meta"] = *M.meta;
    if (M.client_meta)
        O["client_meta"] = *M.client_meta;
}

// ForStorage passes block-array content through StripContentBlockData before it is stored; other
// content is kept as it is.
TAIJson AIMessageToJson(const TAIMessage &M, bool ForStorage)
{
    TAIJson o = TAIJson::object();
    o["role"] = Std(M.role);
    QString content = M.content;
    if (ForStorage && IsContentBlockArray(content))
        content = StripContentBlockData(content);
    o["content"] = Std(content);
    AppendAIMessageMembers(o, M);
    return o;
}

// Strict requires string role and content and throws otherwise. Loose mode defaults the role to
// "user", flattens array content with AIJsonText and leaves other content empty. is_file_content
// comes from client_meta when that is an object, else from the top level only in strict mode.
TAIMessage AIMessageFromJson(const TAIJson &O, bool Strict)
{
    TAIMessage m;
    if (Strict) {
        m.role = NeedString(O, "role");
        m.content = NeedString(O, "content");
    } else {
        auto role = O.find("role");
        m.role = role != O.end() && role->is_string() ? FromStd(*role) : QStringLiteral("user");
        auto content = O.find("content");
        if (content != O.end()) {
            if (content->is_string())
                m.content = FromStd(*content);
            else if (content->is_array())
                m.content = AIJsonText(*content);
        }
    }
    auto nonEmptyArray = [&](const char *Key) -> std::optional<TAIJson> {
        auto it = O.find(Key);
        if (it != O.end() && it->is_array() && !it->empty())
            return *it;
        return std::nullopt;
    };
    m.tool_use = nonEmptyArray("tool_use");
    m.tool_response = nonEmptyArray("tool_response");
    m.thinking_blocks = nonEmptyArray("thinking_blocks");
    auto thought = O.find("thought");
    if (thought != O.end() && thought->is_string())
        m.thought = FromStd(*thought);
    auto meta = O.find("meta");
    if (meta != O.end() && meta->is_object())
        m.meta = *meta;
    auto clientMeta = O.find("client_meta");
    if (clientMeta != O.end() && clientMeta->is_object()) {
        m.client_meta = *clientMeta;
        auto f = clientMeta->find("is_file_content");
        m.is_file_content = f != clientMeta->end() && f->is_boolean() && f->get<bool>();
    } else if (Strict) {
        auto f = O.find("is_file_content");
        m.is_file_content = f != O.end() && f->is_boolean() && f->get<bool>();
    }
    return m;
}

// ---- the conversation's files

void SaveAIConversation(const QString &FileName)
{
    // Nothing is saved until there is history and at least one assistant message. A given file
    // name is cut to its file-name part, so it always lands in the chat folder; a newly made name
    // is stored and saved through SaveCurrentAIConversationFile before any write.
    try {
        if (!AIChatHistory.HasHistory())
            return;
        const bool answered = std::any_of(AIConversation.begin(), AIConversation.end(),
                                          [](const TAIMessage &m) { return m.role == u"assistant"; });
        if (!answered)
            return;
        const QString folder = AIChatFolder();
        if (!QDir().mkpath(folder))
            return;
        QString name;
        if (!FileName.isEmpty())
            name = QFileInfo(FileName).fileName();
        else if (!AICurrentConversationFile.isEmpty())
            name = AICurrentConversationFile;
        else {
            name = NewConversationFileName(folder, Now());
            AICurrentConversationFile = name;
            SaveCurrentAIConversationFile();
        }
        // The API file is made and packed beside the display file (both
        // only read the conversation); the files are written in order.
        const QString apiName = folder + ApiFileNameFor(name);
        // The API text is built on another thread while this one builds the display text; it
        // captures apiName by reference and is awaited below on every path that can return. An
        // exception inside it is rethrown by get() and caught at the end.
        auto api = std::async(std::launch::async, [&apiName] {
            TAIJson root = TAIJson::object();
            TAIJson messages = TAIJson::array();
            for (const TAIMessage &m : AIConversation)
                messages.push_back(AIMessageToJson(m, true));
            root["messages"] = std::move(messages);
            TAIJson files = TAIJson::array();
            for (const QString &f : AIFilesSent)
                files.push_back(Std(f));
            root["files_sent"] = std::move(files);
            return PackConversationText(apiName, ConversationJsonLine(root));
        });
        const QByteArray display = AIChatHistory.DisplayFileText();
        const bool written = WriteConversationBytes(folder + name, PackConversationText(name, display), false);
        const QByteArray apiBytes = api.get();
        // A failed display write leaves the index and the API file untouched; otherwise the index
        // is updated before the API file is written.
        if (!written)
            return;
        TAIChatHistoryManager::UpdateConversationInIndex(folder + QStringLiteral("index.json"), name,
                                                         AIChatHistory.GetConversationTitle(),
                                                         AIChatHistory.ConversationStartTime());
        // The API file's write result is not checked.
        WriteConversationBytes(apiName, apiBytes, false);
    } catch (...) {
    }
}

// Fills the manager from the display file, then the conversation and sent files from the API file.
// A missing display file forgets the current name; a missing API file leaves the display history
// loaded and the conversation as it was.
void LoadCurrentAIConversation()
{
    try {
        if (AICurrentConversationFile.isEmpty())
            return;
        const QString display = AIChatFolder() + AICurrentConversationFile;
        if (!QFileInfo::exists(display)) {
            AICurrentConversationFile.clear();
            return;
        }
        AIChatHistory.LoadFromFile(display);
        const QString api = ApiFileNameFor(display);
        if (!QFileInfo::exists(api))
            return;
        const TAIJson root = ParseAIJson(ReadConversationText(api));
        // Any older ".damaged" copies are removed first, because QFile::rename does not overwrite
        // an existing file.
        if (!root.is_object()) {
            // Kept aside for the user, never deleted.
            QFile::remove(display + QStringLiteral(".damaged"));
            QFile::remove(api + QStringLiteral(".damaged"));
            QFile::rename(display, display + QStringLiteral(".damaged"));
            QFile::rename(api, api + QStringLiteral(".damaged"));
            AIChatHistory.Clear();
            return;
        }
        const TAIJson &list = Need(root, "messages");
        if (!list.is_array())
            Fail("messages is not an array");
        TAIMessagesHistory messages;
        for (const TAIJson &o : list) {
            if (!o.is_object())
                Fail("A message is not an object");
            messages.push_back(AIMessageFromJson(o, true));
        }
        // The conversation is replaced before files_sent is checked, so a missing or bad
        // files_sent throws with the new messages set and the hook not run.
        SetAIConversation(std::move(messages));
        const TAIJson &files = Need(root, "files_sent");
        if (!files.is_array())
            Fail("files_sent is not an array");
        QStringList sent;
        for (const TAIJson &f : files)
            if (f.is_string())
                sent << FromStd(f);
        // Entries that are not strings are skipped.
        AIFilesSent = sent;
        if (RestoreConversationHistoryHook)
            RestoreConversationHistoryHook();
    } catch (...) {
    }
}

// Deletes display files whose name time is over six months old, with their API files, then removes
// index entries whose files are gone. The index, current.json, API files and the current
// conversation are never deleted, and names without a readable time are kept.
void CleanupConversationFolder()
{
    try {
        const QString folder = AIChatFolder();
        QDir dir(folder);
        if (!dir.exists())
            return;
        const QDateTime cutoff = Now().addMonths(-6);
        for (const QString &mask : {QStringLiteral("*.json"), QStringLiteral("*.json.gz")}) {
            for (const QString &name : dir.entryList({mask}, QDir::Files | QDir::Hidden)) {
                if (name.compare(QStringLiteral("index.json"), Qt::CaseInsensitive) == 0 ||
                    name.compare(QStringLiteral("current.json"), Qt::CaseInsensitive) == 0 ||
                    name.contains(QStringLiteral(".api.json"), Qt::CaseInsensitive) ||
                    name.compare(AICurrentConversationFile, Qt::CaseInsensitive) == 0)
                    continue;
                const auto time = ConversationFileTime(name);
                // Kept when the name has no time or the time is at or after the cutoff.
                if (!time || *time >= cutoff)
                    continue;
                QFile::remove(folder + name);
                const QString api = ApiFileNameFor(folder + name);
                if (QFileInfo::exists(api))
                    QFile::remove(api);
            }
        }
        const QString indexPath = folder + QStringLiteral("index.json");
        if (QFileInfo::exists(indexPath)) {
            TConversationIndex index = TAIChatHistoryManager::LoadConversationIndex(indexPath);
            const size_t before = index.Entries.size();
            // Only entries whose file is missing are removed, and the index is rewritten only when
            // something was removed.
            std::erase_if(index.Entries,
                          [&](const TConversationIndexEntry &e) { return !QFileInfo::exists(folder + e.FileName); });
            if (index.Entries.size() != before)
                TAIChatHistoryManager::SaveConversationIndex(indexPath, index);
        }
    } catch (...) {
    }
}
