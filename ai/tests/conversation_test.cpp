// The AI conversation: cutting back to an edited question, transcripts,
// titles; its stored files (pair and index, clean-up, damaged and hostile
// files, names within one second, a writer killed between two writes).
#include "aiconversation.h"
#include "constants.h"
#include "qf_ai_history.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// A file-content message is marked both by the flag and by client_meta "is_file_content", so code
// reading either one sees it.
TAIMessage Msg(const char *Role, const QString &Content, bool FileContent = false)
{
    TAIMessage m;
    m.role = QString::fromLatin1(Role);
    m.content = Content;
    m.is_file_content = FileContent;
    if (FileContent)
        m.client_meta = TAIJson::object({{"is_file_content", true}});
    return m;
}

// A user message with empty content whose tool_response holds one result for the call Id.
TAIMessage ToolResult(const char *Id, const char *Content)
{
    TAIMessage m = Msg("user", QString());
    m.tool_response = TAIJson::array({TAIJson::object({{"tool_use_id", Id}, {"content", Content}})});
    return m;
}

// An assistant message with the text "Changing it." and one function-style tool call. Arguments
// stays a raw JSON string, as the transcript output shows it verbatim.
TAIMessage ToolCall(const char *Id, const char *Name, const char *Arguments)
{
    TAIMessage m = Msg("assistant", QStringLiteral("Changing it."));
    m.tool_use = TAIJson::array(
        {TAIJson::object({{"id", Id}, {"type", "function"}, {"function", {{"name", Name}, {"arguments", Arguments}}}})});
    return m;
}

// A settings folder of its own and a fixed clock.
class ConversationFiles : public ::testing::Test
{
protected:
    // Every piece of global state the tests touch is reset: settings folder, current file name,
    // history (cleared and not recording), conversation and sent files. Otherwise one test's saves
    // or loads would leak into the next.
    void SetUp() override
    {
        FOldFolder = SettingsFolder;
        SettingsFolder = FDir.path() + u'/';
        AICurrentConversationFile.clear();
        AIChatHistory.Clear();
        AIChatHistory.StopRecording();
        SetAIConversation(TAIMessagesHistory());
        AIFilesSent.clear();
        // The fixed time becomes the file-name stem "20250131_154502" in later tests and is the
        // reference point for the six-month clean-up.
        Now = QDateTime(QDate(2025, 1, 31), QTime(15, 45, 2));
        // The clock lambda captures this, so TearDown must put back the real clock before the
        // fixture is destroyed.
        AIClock = [this] { return Now; };
    }
    void TearDown() override
    {
        SettingsFolder = FOldFolder;
        AIClock = [] { return QDateTime::currentDateTime(); };
        AICurrentConversationFile.clear();
        AIChatHistory.Clear();
        SetAIConversation(TAIMessagesHistory());
    }
    // One question and its answer, as an answer leaves them.
    void Answered(const QString &Question, const QString &Answer)
    {
        // Replays what one answered question leaves behind. The question's display event uses
        // index -1 because no API message exists for it yet. The response event points at message
        // 2 after the history is told there are three API messages.
        AIChatHistory.Clear();
        AIChatHistory.StartRecording();
        AIChatHistory.SetConversationTitle(Question);
        AIChatHistory.BeginSegment(QStringLiteral("user_question"));
        AIChatHistory.RecordDisplayEvent(QStringLiteral("add_question"), Question, -1);
        AIChatHistory.EndSegment();
        SetAIConversation({Msg("system", QStringLiteral("sys")), Msg("user", Question), Msg("assistant", Answer)});
        AIChatHistory.BeginSegment(QStringLiteral("assistant_response"));
        AIChatHistory.SyncWithAPIMessageCount(3, 0);
        AIChatHistory.RecordDisplayEvent(QStringLiteral("add_response"), Answer, 2);
        AIChatHistory.EndSegment();
    }
    // Computed on each call because the chat folder follows SettingsFolder, which SetUp changes.
    QString Folder() const { return AIChatFolder(); }
    QTemporaryDir FDir;
    QString FOldFolder;
    QDateTime Now;
};

// With WindowBits 15 zlib writes a zlib wrapper; with 15 + 16 it writes a gzip wrapper. The output
// buffer is sized from deflateBound plus slack so one Z_FINISH call finishes the stream, and is
// then trimmed to total_out.
QByteArray Deflate(const QByteArray &Data, int WindowBits)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, WindowBits, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(Data.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Data.data()));
    z.avail_in = uInt(Data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// ASSERT_TRUE inside a void helper ends only this helper, so a failed open shows as a failure but
// the caller keeps running.
void Write(const QString &Path, const QByteArray &Bytes)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

} // namespace

TEST(Conversation, CutBackToAnEditedQuestion)
{
    // 0 system, 1 Q1, 2 A1, 3 file content, 4 Q2, 5 A2, 6 file content,
    // 7 file content, 8 Q3, 9 A3, 10 tool result, 11 Q3 again
    const TAIMessagesHistory conversation = {
        Msg("system", QStringLiteral("sys")),
        Msg("user", QStringLiteral("Q1")),
        Msg("assistant", QStringLiteral("A1")),
        Msg("user", QStringLiteral("Added files:\r\n---"), true),
        Msg("user", QStringLiteral("  Q2 ")),
        Msg("assistant", QStringLiteral("A2")),
        Msg("user", QStringLiteral("Included full content of file:"), true),
        Msg("user", QStringLiteral("Included full content of files:"), true),
        Msg("user", QStringLiteral("Q3")),
        Msg("assistant", QStringLiteral("A3")),
        ToolResult("c1", "done"),
        Msg("user", QStringLiteral("Q3")),
    };
    // Index picks which real question to cut at, counting only user questions (file-content
    // messages and tool results are skipped). Kept is how many messages remain. For example, "Q3"
    // index 2 is message 8, and its two file-content messages 6 and 7 are removed with it, leaving
    // 6.
    const struct
    {
        const char *Text;
        int Index;
        int Kept;
    } rows[] = {
        {"Q1", 0, 1},
        {"Q2", 1, 3},    // trimmed equal; the file content before it is not a question
        {"Q3", 2, 6},    // the two file-content messages before it go with it
        {"Q3", 3, 11},   // index 3 is the later "Q3": cut there
        {"Q3", 9, 11},   // no such index: the last user message with that text
        {"Q3", -1, 11},
        {"Changed", 1, 12}, // no match at all: the whole conversation
        {"Added files:\r\n---", -1, 3}, // backwards file-content messages count
    };
    for (const auto &row : rows) {
        // A fresh copy per row, since SetAIConversation takes the array by move.
        TAIMessagesHistory copy = conversation;
        SetAIConversation(std::move(copy));
        const TAIMessagesHistory cut = AIConversationBeforeUserMessage(QString::fromLatin1(row.Text), row.Index);
        EXPECT_EQ(int(cut.size()), row.Kept) << row.Text << " " << row.Index;
    }
    // Deep copies: changing the result leaves the conversation alone.
    TAIMessagesHistory withTool = {ToolCall("c1", "read_file", "{}")};
    SetAIConversation(std::move(withTool));
    // The prefix of one message is a deep copy: editing its tool_use id must leave the global
    // conversation's id as "c1".
    TAIMessagesHistory copy = CopyAIConversationPrefix(1);
    (*copy[0].tool_use)[0]["id"] = "changed";
    EXPECT_EQ(AIJsonString((*AIConversation[0].tool_use)[0]["id"]), QStringLiteral("c1"));
    // Setting the current array again keeps it.
    SetAIConversation(std::move(AIConversation));
    EXPECT_EQ(AIConversation.size(), 1u);
    SetAIConversation(TAIMessagesHistory());
}

TEST(Conversation, Transcripts)
{
    // A message starting "Added files:" with "---" sections is shown in the transcript as the list
    // of headers ("src/a.js", "b.css"), not the contents.
    const QString added =
        QStringLiteral("Added files:\n\r---\r\nsrc/a.js\r\n---\r\nlet a;\r\n---\r\nb.css\r\n---\r\np{}\r\n---");
    // The rows show the rules. A leading system message is left out; a later one gets
    // "**System:**". An unknown role like "tool" is shown as bare text. An apply_diff call shows
    // name, id and arguments, and its result is labelled with the matching call's name. read_file
    // calls and results are dropped, leaving an empty user section.
    const struct
    {
        const char *Name;
        TAIMessagesHistory Messages;
        QString Transcript;
    } rows[] = {
        {"only a system message", {Msg("system", QStringLiteral("sys"))}, QString()},
        {"question and answer",
         {Msg("system", QStringLiteral("sys")), Msg("user", QStringLiteral("Hi")), Msg("assistant", QStringLiteral("Hello"))},
         QStringLiteral("**User:**\r\nHi\r\n\r\n**Assistant:**\r\nHello")},
        {"a later system message and another role",
         {Msg("user", QStringLiteral("Q")), Msg("system", QStringLiteral("S")), Msg("tool", QStringLiteral("T"))},
         QStringLiteral("**User:**\r\nQ\r\n\r\n**System:**\r\nS\r\n\r\nT")},
        {"file names instead of contents",
         {Msg("user", added)},
         QStringLiteral("**User:**\r\nFiles that were attached:\r\n- src/a.js\r\n- b.css")},
        {"a file list without separators is kept whole",
         {Msg("user", QStringLiteral("Added files: none"))},
         QStringLiteral("**User:**\r\nAdded files: none")},
        {"file-writing tool calls and their results",
         {ToolCall("c1", "apply_diff", "{\"path\":\"a.js\"}"), ToolResult("c1", "Applied.")},
         QStringLiteral("**Assistant:**\r\nChanging it.\r\nTool: apply_diff (id: c1)\r\n{\"path\":\"a.js\"}\r\n\r\n"
                        "**User:**\r\n\r\nTool response for apply_diff (id: c1):\r\nApplied.")},
        {"other tools are left out",
         {ToolCall("c2", "read_file", "{}"), ToolResult("c2", "text")},
         QStringLiteral("**Assistant:**\r\nChanging it.\r\n\r\n**User:**\r\n")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(AIConversationTranscript(row.Messages), row.Transcript) << row.Name;
}

TEST(Conversation, Titles)
{
    // Ends are trimmed. A run of line breaks and the spaces around it becomes one space, but a tab
    // is kept ("a \tb c"). Anything longer than 120 characters is cut to 120 plus "...", so 123
    // characters are cut too while exactly 120 stay whole.
    const struct
    {
        QString Prompt;
        QString Title;
    } rows[] = {
        {QString(200, u'x'), QString(120, u'x') + QStringLiteral("...")},
        {QString(123, u'y'), QString(120, u'y') + QStringLiteral("...")},
        {QString(120, u'z'), QString(120, u'z')},
        {QStringLiteral("two\r\n\r\nwords"), QStringLiteral("two words")},
        {QStringLiteral("  a\n\n\tb\r  c  "), QStringLiteral("a \tb c")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(MakeConversationTitle(row.Prompt), row.Title) << row.Prompt.toStdString();
    // The "..." is added beyond the 120-character limit, giving 123 characters in all.
    EXPECT_EQ(MakeConversationTitle(QString(200, u'x')).size(), 123);
}

TEST(Conversation, Segments)
{
    TAIChatHistoryManager m;
    m.StartRecording();
    m.BeginSegment(QStringLiteral("user_question"));
    // A segment is stored only if something was recorded while it was open.
    m.EndSegment(); // nothing recorded: no segment
    EXPECT_TRUE(m.History().Segments.empty());
    // Builds five segments, each holding two display events, with the API message count rising by
    // one per segment.
    for (int i = 0; i < 5; ++i) {
        m.BeginSegment(QStringLiteral("assistant_response"));
        m.RecordDisplayEvent(QStringLiteral("add_response"), QString::number(i), i);
        m.RecordDisplayEvent(QStringLiteral("add_thought"), QString::number(i), i);
        m.SyncWithAPIMessageCount(i + 1, 0);
        m.EndSegment();
    }
    const struct
    {
        int Count, Api, Events, SegmentsLeft;
    } rows[] = {{0, 0, 0, 5}, {-1, 0, 0, 5}, {2, 2, 4, 3}, {9, 3, 6, 0}};
    for (const auto &row : rows) {
        int api = -1, events = -1;
        m.DeleteLastMessages(row.Count, api, events);
        EXPECT_EQ(api, row.Api) << row.Count;
        EXPECT_EQ(events, row.Events) << row.Count;
        EXPECT_EQ(int(m.History().Segments.size()), row.SegmentsLeft) << row.Count;
    }
    EXPECT_EQ(m.GetCurrentAPIMessageCount(), 0);
    EXPECT_TRUE(m.History().DisplayEvents.empty());
    m.StopRecording();
    // Once recording has stopped, display events are ignored.
    m.RecordDisplayEvent(QStringLiteral("x"), QString(), 0);
    EXPECT_TRUE(m.History().DisplayEvents.empty());
}

TEST_F(ConversationFiles, FirstAnswerMakesPairAndIndexAndComesBack)
{
    // Questions without an answer are not stored.
    AIChatHistory.StartRecording();
    // A question with no answer yet: the save must not even create the chat folder.
    AIChatHistory.RecordDisplayEvent(QStringLiteral("add_question"), QStringLiteral("Q"), -1);
    SetAIConversation({Msg("user", QStringLiteral("Q"))});
    SaveAIConversation();
    EXPECT_FALSE(QDir(Folder()).exists());

    Answered(QStringLiteral("Caf\u00e9 question?"), QStringLiteral("Na\u00efve answer \u2713"));
    // An empty thought and an empty tool_use array are both left out of the stored message, as the
    // size check below shows.
    AIConversation[2].thought.clear();
    AIConversation[2].tool_use = TAIJson::array(); // empty: not stored
    AIFilesSent = {QStringLiteral("/p/a.js")};
    SaveAIConversation();
    // The name comes from the fixed clock, and SaveAIConversation stores it as the current file
    // for later saves and loads.
    EXPECT_EQ(AICurrentConversationFile, QStringLiteral("20250131_154502.json.gz"));
    for (const char *f : {"20250131_154502.json.gz", "20250131_154502.api.json.gz", "index.json"}) {
        // Each of the three files must be a single line ending "\r\n" and pure ASCII, so the
        // accented text has to be stored escaped yet come back intact.
        const QByteArray text = ReadConversationText(Folder() + QLatin1String(f)).toUtf8();
        EXPECT_TRUE(text.endsWith("\r\n")) << f;
        EXPECT_EQ(text.count('\n'), 1) << f;
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; })) << f;
    }
    const TAIJson api = ParseAIJson(ReadConversationText(Folder() + QStringLiteral("20250131_154502.api.json.gz")));
    // The stored assistant message holds only role and content.
    EXPECT_EQ(api["messages"][2].size(), 2u); // role and content only
    EXPECT_EQ(AIJsonString(api["messages"][2]["content"]), QStringLiteral("Na\u00efve answer \u2713"));
    const TConversationIndex index =
        TAIChatHistoryManager::LoadConversationIndex(Folder() + QStringLiteral("index.json"));
    ASSERT_EQ(index.Entries.size(), 1u);
    EXPECT_EQ(index.Entries[0].Title, QStringLiteral("Caf\u00e9 question?"));
    EXPECT_EQ(index.Entries[0].StartTime, Now);

    // Loaded again after a restart.
    SetAIConversation(TAIMessagesHistory());
    AIChatHistory.Clear();
    AIFilesSent.clear();
    // Loads the pair named by AICurrentConversationFile, which is still set from the save. It
    // restores messages, sent files, both display events, both segments and the title.
    LoadCurrentAIConversation();
    ASSERT_EQ(AIConversation.size(), 3u);
    EXPECT_EQ(AIConversation[1].content, QStringLiteral("Caf\u00e9 question?"));
    EXPECT_EQ(AIFilesSent, QStringList{QStringLiteral("/p/a.js")});
    EXPECT_EQ(AIChatHistory.History().DisplayEvents.size(), 2u);
    EXPECT_EQ(AIChatHistory.History().Segments.size(), 2u);
    EXPECT_EQ(AIChatHistory.GetConversationTitle(), QStringLiteral("Caf\u00e9 question?"));
}

TEST_F(ConversationFiles, TwoConversationsInOneSecondMakeTwoPairs)
{
    Answered(QStringLiteral("First"), QStringLiteral("1"));
    SaveAIConversation();
    const QString first = AICurrentConversationFile;
    // Clearing the current file name makes the next save start a new conversation instead of
    // overwriting the first.
    AICurrentConversationFile.clear();
    Answered(QStringLiteral("Second"), QStringLiteral("2"));
    SaveAIConversation();
    const QString second = AICurrentConversationFile;
    AICurrentConversationFile.clear();
    Answered(QStringLiteral("Third"), QStringLiteral("3"));
    SaveAIConversation();
    EXPECT_EQ(first, QStringLiteral("20250131_154502.json.gz"));
    // Saves in the same second get "_2", "_3" suffixes instead of replacing each other. The
    // suffixed name still parses to the same time.
    EXPECT_EQ(second, QStringLiteral("20250131_154502_2.json.gz"));
    EXPECT_EQ(AICurrentConversationFile, QStringLiteral("20250131_154502_3.json.gz"));
    EXPECT_EQ(ConversationFileTime(second), std::optional<QDateTime>(Now));
    // Each API file holds its own question, so no later save overwrote an earlier pair.
    for (const auto &[name, question] : {std::pair{first, "First"}, std::pair{second, "Second"}}) {
        const TAIJson api = ParseAIJson(ReadConversationText(Folder() + ApiFileNameFor(name)));
        EXPECT_EQ(AIJsonString(api["messages"][1]["content"]), QString::fromLatin1(question));
    }
    EXPECT_EQ(TAIChatHistoryManager::LoadConversationIndex(Folder() + QStringLiteral("index.json")).Entries.size(), 3u);
}

TEST_F(ConversationFiles, CleanUpAfterSixMonths)
{
    QDir().mkpath(Folder());
    const struct
    {
        const char *Name;
        bool Kept;
    } rows[] = {
        {"20240630_120000.json.gz", false},    // older than six months
        {"20240630_120000.api.json.gz", false}, // goes with it
        {"20240601_120000.json", false},        // uncompressed
        {"20240601_120000.api.json", false},
        {"20240815_120000.json.gz", true},      // not old enough (cut-off 2024-07-31)
        {"20240101_120000.json.gz", true},      // the current conversation
        {"notes.json", true},                   // no time in the name
        {"20241399_120000.json", true},         // no valid time
        {"current.json", true},
    };
    // Every file gets the same small content: clean-up decides by the time in the name, not by
    // what the file holds.
    for (const auto &row : rows)
        Write(Folder() + QLatin1String(row.Name), "{}\r\n");
    // This file is older than the cut-off but is the current conversation, so it must survive.
    AICurrentConversationFile = QStringLiteral("20240101_120000.json.gz");
    TConversationIndex index;
    // Both entries have the same StartTime, yet only "old" is removed. The index is pruned by
    // which files were deleted, not by the stored start time.
    index.Entries.push_back({QStringLiteral("20240630_120000.json.gz"), QStringLiteral("old"), Now});
    index.Entries.push_back({QStringLiteral("20240815_120000.json.gz"), QStringLiteral("kept"), Now});
    TAIChatHistoryManager::SaveConversationIndex(Folder() + QStringLiteral("index.json"), index);
    CleanupConversationFolder();
    for (const auto &row : rows)
        EXPECT_EQ(QFileInfo::exists(Folder() + QLatin1String(row.Name)), row.Kept) << row.Name;
    const TConversationIndex after = TAIChatHistoryManager::LoadConversationIndex(Folder() + QStringLiteral("index.json"));
    ASSERT_EQ(after.Entries.size(), 1u);
    EXPECT_EQ(after.Entries[0].Title, QStringLiteral("kept"));
}

TEST_F(ConversationFiles, IndexesThatReadEmptyOrInPart)
{
    const QString path = Folder() + QStringLiteral("index.json");
    QDir().mkpath(Folder());
    const struct
    {
        const char *Text;
        int Entries;
    } rows[] = {
        {"not json", 0},
        {"[1,2]", 0},
        {"{\"version\":\"1.0\"}", 0},                     // "conversations" missing
        {"{\"conversations\":{\"a\":1}}", 0},             // wrong type
        {"{\"conversations\":[{\"filename\":\"a\",\"title\":\"t\"},{\"filename\":7,\"title\":\"u\"}]}", 0},
        {"{\"conversations\":[{\"filename\":\"a\",\"title\":\"t\",\"start_time\":\"garbage\"}]}", 1},
        {"{\"version\":2,\"conversations\":[]}", 0},
    };
    for (const auto &row : rows) {
        Write(path, row.Text);
        const TConversationIndex index = TAIChatHistoryManager::LoadConversationIndex(path);
        EXPECT_EQ(int(index.Entries.size()), row.Entries) << row.Text;
        // An entry whose start_time cannot be parsed is kept, with its time taken from the clock.
        if (row.Entries == 1)
            EXPECT_EQ(index.Entries[0].StartTime, Now) << row.Text;
    }
    // A damaged index is replaced by one holding the updated conversation.
    Write(path, "{\"conversations\":[{\"filename\":3}]}");
    // The damaged index is not merged into; the result holds only the updated conversation.
    TAIChatHistoryManager::UpdateConversationInIndex(path, QStringLiteral("x.json.gz"), QStringLiteral("X"), Now);
    EXPECT_EQ(TAIChatHistoryManager::LoadConversationIndex(path).Entries.size(), 1u);
}

TEST_F(ConversationFiles, HostileAndDamagedFiles)
{
    QDir().mkpath(Folder());
    // 10 GB of zeros packed twice over (gzip of a gzip would be small; one
    // level of a long zero run is enough to pass the limit quickly).
    {
        // Level 9 with memLevel 9 packs 300 chunks of 1 MiB of zeros into under 1 MiB of gzip. The
        // inner loop keeps draining while deflate fills the whole buffer, and Z_FINISH is sent
        // only with the last chunk. Reading this file must throw instead of unpacking it all.
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
        QByteArray zeros(1 << 20, '\0'), out;
        QByteArray buffer(1 << 16, '\0');
        for (int i = 0; i < 300; ++i) { // 300 MiB, enough to pass 256 MiB
            z.next_in = reinterpret_cast<Bytef *>(zeros.data());
            z.avail_in = uInt(zeros.size());
            do {
                z.next_out = reinterpret_cast<Bytef *>(buffer.data());
                z.avail_out = uInt(buffer.size());
                deflate(&z, i == 299 ? Z_FINISH : Z_NO_FLUSH);
                out.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
        EXPECT_LT(out.size(), 1 << 20);
        Write(Folder() + QStringLiteral("bomb.json.gz"), out);
    }
    const QByteArray whole = Deflate("{\"a\":1}\r\n", 15 + 16);
    // Dropping the last 6 bytes cuts into the 8-byte gzip trailer (CRC and size), so the stream
    // never completes and reading must throw.
    Write(Folder() + QStringLiteral("truncated.json.gz"), whole.left(whole.size() - 6));
    // A zlib-wrapped stream is accepted as well, despite the .gz name.
    Write(Folder() + QStringLiteral("zlib.json.gz"), Deflate("{\"a\":2}\r\n", 15));
    Write(Folder() + QStringLiteral("gzip.json.gz"), whole);
    const struct
    {
        const char *Name;
        const char *Text; // nullptr: unreadable
    } rows[] = {
        {"bomb.json.gz", nullptr},
        {"truncated.json.gz", nullptr},
        {"zlib.json.gz", "{\"a\":2}\r\n"},
        {"gzip.json.gz", "{\"a\":1}\r\n"},
        {"missing.json.gz", nullptr},
    };
    // A missing file throws the same error as a damaged one.
    for (const auto &row : rows) {
        if (!row.Text)
            EXPECT_THROW(ReadConversationText(Folder() + QLatin1String(row.Name)), EConversationFileError) << row.Name;
        else
            EXPECT_EQ(ReadConversationText(Folder() + QLatin1String(row.Name)), QLatin1String(row.Text)) << row.Name;
    }

    // An API file that is not JSON: both files are put aside, none deleted.
    Answered(QStringLiteral("Q"), QStringLiteral("A"));
    SaveAIConversation();
    const QString name = AICurrentConversationFile;
    // Written through WriteConversationText, so the file is a valid compressed file whose text is
    // not JSON.
    WriteConversationText(Folder() + ApiFileNameFor(name), "garbage");
    SetAIConversation(TAIMessagesHistory());
    // The load leaves the conversation empty and renames both files of the pair with ".damaged",
    // deleting neither.
    LoadCurrentAIConversation();
    EXPECT_TRUE(AIConversation.empty());
    EXPECT_TRUE(QFileInfo::exists(Folder() + name + QStringLiteral(".damaged")));
    EXPECT_TRUE(QFileInfo::exists(Folder() + ApiFileNameFor(name) + QStringLiteral(".damaged")));

    // An index that is a link is replaced, its target left alone.
    const QString target = FDir.path() + QStringLiteral("/elsewhere.txt");
    Write(target, "precious");
    const QString index = Folder() + QStringLiteral("index.json");
    QFile::remove(index);
    // The index path becomes a symbolic link to a file outside the chat folder.
    ASSERT_TRUE(QFile::link(target, index));
    TAIChatHistoryManager::UpdateConversationInIndex(index, QStringLiteral("x.json.gz"), QStringLiteral("X"), Now);
    // After the update the index is an ordinary file, and the link target still holds its old
    // bytes.
    EXPECT_FALSE(QFileInfo(index).isSymLink());
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), QByteArray("precious"));
}

TEST_F(ConversationFiles, WriterKilledBetweenWritesLeavesALoadablePair)
{
    // A large conversation saved again and again by a child process, killed
    // at some moment: every file on disk is whole, and the pair loads.
    QString big(2 * 1024 * 1024, u'x');
    Answered(QStringLiteral("Q"), big);
    SaveAIConversation();
    const QString name = AICurrentConversationFile;
    for (int delayMs : {5, 40, 120}) {
        // The child saves forever with a changing answer and never returns. SIGKILL cannot be
        // caught, so it stops wherever it happens to be. The three delays hit different points in
        // the save.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                AIConversation[2].content = big + QString::number(i);
                SaveAIConversation();
            }
        }
        usleep(useconds_t(delayMs) * 1000);
        kill(child, SIGKILL);
        // Waiting reaps the child so its files are no longer being written before the parent reads
        // them.
        int status = 0;
        waitpid(child, &status, 0);
        // The child's changes lived only in its own memory, so the parent resets and reloads the
        // named pair purely from disk.
        SetAIConversation(TAIMessagesHistory());
        AICurrentConversationFile = name;
        LoadCurrentAIConversation();
        ASSERT_EQ(AIConversation.size(), 3u) << delayMs;
        // The answer is either the first save or one of the child's numbered versions; both start
        // with big. A half-written file would fail the load instead.
        EXPECT_TRUE(AIConversation[2].content.startsWith(big)) << delayMs;
        // Saving the same conversation again and again must not add index entries.
        EXPECT_EQ(ParseAIJson(ReadConversationText(Folder() + QStringLiteral("index.json")))["conversations"].size(), 1u);
        // Restores the in-memory conversation so the next child starts from the same state.
        Answered(QStringLiteral("Q"), big);
    }
}

TEST(ConversationNames, TimesInNames)
{
    const struct
    {
        const char *Name;
        bool Valid;
    } rows[] = {
        {"20250131_154502.json.gz", true}, {"20250131_154502_2.json.gz", true}, {"20250131_154502", true},
        {"2025013_154502.json", false},   {"20250131-154502.json", false},     {"20250230_154502.json", false},
        {"20250131_246000.json", false},  {"2025013a_154502.json", false},     {"index.json", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ConversationFileTime(QString::fromLatin1(row.Name)).has_value(), row.Valid) << row.Name;
    // ".api" is inserted before ".json", keeping the folder and any ".gz".
    EXPECT_EQ(ApiFileNameFor(QStringLiteral("/a/20250131_154502.json.gz")), QStringLiteral("/a/20250131_154502.api.json.gz"));
    EXPECT_EQ(ApiFileNameFor(QStringLiteral("/a/20250131_154502.json")), QStringLiteral("/a/20250131_154502.api.json"));
}
