// The terminal panel's logic: dock names, file names quoted for sh (checked
// against a real sh), captions, file links, the page's init object and
// messages, the acknowledged output flow, and the agent log.
#include "agentlog.h"
#include "terminalcore.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <thread>

// "Codex 12" shows a blank becoming "_". The fourth row shows ".", "/" and the non-ASCII é each
// becoming "_".
TEST(TerminalCore, DockPanelNames)
{
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("claude"), QStringLiteral("dockPanelTerm_claude")},
        {QStringLiteral("codex-install"), QStringLiteral("dockPanelTerm_codex_install")},
        {QStringLiteral("Codex 12"), QStringLiteral("dockPanelTerm_Codex_12")},
        {QStringLiteral("a.b/\u00e9_c"), QStringLiteral("dockPanelTerm_a_b___c")},
    };
    for (const auto &[id, name] : rows)
        EXPECT_EQ(TerminalDockPanelName(id), name) << id.toStdString();
}

// Every name reaches sh as one word, unchanged; names of harmless
// characters stay as they are.
TEST(TerminalCore, QuotedNamesAreOneWordForSh)
{
    // The temporary folder is sh's working folder, so a "$(touch x)" that ran would leave a file x
    // there for the final check.
    QTemporaryDir dir;
    const struct
    {
        QString Name;
        bool Plain;
    } rows[] = {
        {QStringLiteral("/home/u/site/app.js"), true},
        {QStringLiteral("a-b_c.d:e@f%g+h=i,j"), true},
        {QStringLiteral("/tmp/with blank.txt"), false},
        {QStringLiteral("a;$(rm -rf ~)"), false},
        {QStringLiteral("$(touch x)"), false},
        {QStringLiteral("it's"), false},
        {QStringLiteral("`id`&|<>*?[]{}!#~\"\\"), false},
        {QStringLiteral("tab\there"), false},
        {QStringLiteral("caf\u00e9"), false},
        {QStringLiteral("line\nbreak"), false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.Name.toStdString());
        const QString q = QuoteIfNeeded(r.Name);
        // Plain rows must come back identical, and every other row must come back changed.
        EXPECT_EQ(q == r.Name, r.Plain) << q.toStdString();
        QProcess sh;
        sh.setWorkingDirectory(dir.path());
        // printf '%s|' prints each argument followed by "|". One intact word prints exactly Name
        // plus "|", while a split into several words adds bars and an executed substitution
        // changes the text.
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s|' ") + q});
        ASSERT_TRUE(sh.waitForFinished(5000));
        EXPECT_EQ(QString::fromUtf8(sh.readAllStandardOutput()), r.Name + u'|');
    }
    // The empty case is not run through sh, since sh would then get no argument at all.
    EXPECT_EQ(QuoteIfNeeded(QString()), QString());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x"))));
}

TEST(TerminalCore, Captions)
{
    // 61 characters are one over the limit and 60 are exactly at it.
    const QString t61(61, u'a');
    const QString t60(60, u'b');
    const struct
    {
        QString Page, Want;
    } rows[] = {
        {t61, QString(57, u'a') + QStringLiteral("...")},
        {t60, t60},
        {QString(), QStringLiteral("Claude Code")},
        {QStringLiteral("   "), QStringLiteral("Claude Code")},
        {QStringLiteral("  vim x.js  "), QStringLiteral("vim x.js")},
    };
    for (const auto &r : rows)
        EXPECT_EQ(TerminalCaption(r.Page, QStringLiteral("Claude Code")), r.Want) << r.Page.toStdString();
}

TEST(TerminalCore, FileLinks)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("src"));
    // "src/app.js:0" exists as a real file. The line-0 row therefore shows that ":0" is not taken
    // as a line and the whole text resolves to that file.
    for (const char *name : {"src/app.js", "src/app.js:0", "notes.md"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Resolved relative paths are expected as the work folder plus "/" plus the text, as cleanPath
    // joins them.
    const QString w = dir.path() + u'/';
    // Each row gives the link text, then the expected path and line. The rows cover trailers, a
    // zero or negative or non-numeric line, a missing file (path kept relative), absolute paths,
    // and a colon at either end.
    const struct
    {
        QString Text, Path;
        int Line;
    } rows[] = {
        {QStringLiteral("src/app.js:42)."), w + QStringLiteral("src/app.js"), 42},
        {QStringLiteral("  src/app.js:7;]),  "), w + QStringLiteral("src/app.js"), 7},
        {QStringLiteral("src/app.js:0"), w + QStringLiteral("src/app.js:0"), 0},
        {QStringLiteral("src/app.js:-3"), QStringLiteral("src/app.js:-3"), 0},
        {QStringLiteral("src/app.js:12x"), QStringLiteral("src/app.js:12x"), 0},
        {QStringLiteral("notes.md"), w + QStringLiteral("notes.md"), 0},
        {QStringLiteral("missing.js:3"), QStringLiteral("missing.js"), 3},
        {QStringLiteral("/etc/hosts"), QStringLiteral("/etc/hosts"), 0},
        {QStringLiteral("/etc/hosts:2."), QStringLiteral("/etc/hosts"), 2},
        {QStringLiteral(":5"), QStringLiteral(":5"), 0},
        {QStringLiteral("a.js:"), QStringLiteral("a.js:"), 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.Text.toStdString());
        const TTerminalFileLink l = ParseTerminalFileLink(r.Text, dir.path());
        EXPECT_FALSE(l.Empty);
        EXPECT_EQ(l.Path, r.Path);
        EXPECT_EQ(l.Line, r.Line);
        EXPECT_EQ(l.LinkText(), r.Line ? r.Path + u'|' + QString::number(r.Line) : r.Path);
    }
    // Text made only of blanks and trailers leaves nothing, so the link is Empty.
    EXPECT_TRUE(ParseTerminalFileLink(QStringLiteral(" ).;] "), dir.path()).Empty);
    // Without a work folder a relative name stays relative.
    EXPECT_EQ(ParseTerminalFileLink(QStringLiteral("src/app.js:3"), QString()).Path, QStringLiteral("src/app.js"));
}

TEST(TerminalCore, InitObject)
{
    for (bool dark : {true, false}) {
        // A family containing quotes checks that the value is escaped into valid JSON.
        // ShiftEnterNewline is set to !dark so both values are seen.
        const QJsonObject o = QJsonDocument::fromJson(
                                  TerminalInitJson(dark, QStringLiteral("Mono \"X\""), 10, !dark).toUtf8())
                                  .object();
        ASSERT_FALSE(o.isEmpty());
        EXPECT_EQ(o.value(QStringLiteral("fontFamily")).toString(), QStringLiteral("Mono \"X\""));
        EXPECT_EQ(o.value(QStringLiteral("fontSize")).toInt(), 13); // 10 pt at 96 dpi
        EXPECT_EQ(o.value(QStringLiteral("dark")).toBool(), dark);
        EXPECT_EQ(o.value(QStringLiteral("shiftEnterNewline")).toBool(), !dark);
        const QJsonObject theme = o.value(QStringLiteral("theme")).toObject();
        EXPECT_EQ(theme.size(), 20);
        EXPECT_EQ(theme.value(QStringLiteral("red")).toString(), QStringLiteral("#cd3131"));
        EXPECT_EQ(theme.value(QStringLiteral("background")).toString(), dark ? "#1e1e1e" : "#ffffff");
        EXPECT_EQ(theme.value(QStringLiteral("brightWhite")).toString(), dark ? "#ffffff" : "#a5a5a5");
    }
    // The keys in the page's order.
    const QString theme = TerminalThemeJson(true);
    QStringList keys;
    // Only keys are followed by ":", so the matches list the theme's keys in the order written.
    for (const QRegularExpressionMatch &m : QRegularExpression(QStringLiteral("\"(\\w+)\":")).globalMatch(theme))
        keys << m.captured(1);
    EXPECT_EQ(keys.first(), QStringLiteral("background"));
    EXPECT_EQ(keys.at(4), QStringLiteral("black"));
    EXPECT_EQ(keys.last(), QStringLiteral("brightWhite"));
    // Worked conversions: 9 pt gives 12.0, so 12; 11 pt gives 14.67, so 15; 12 pt gives 16.0; 14
    // pt gives 18.67, so 19.
    const std::pair<int, int> sizes[] = {{9, 12}, {11, 15}, {12, 16}, {14, 19}};
    for (auto [pt, px] : sizes)
        EXPECT_EQ(QJsonDocument::fromJson(TerminalInitJson(true, {}, pt, false).toUtf8())
                      .object()
                      .value(QStringLiteral("fontSize"))
                      .toInt(),
                  px);
}

TEST(TerminalCore, PageMessagesAndScripts)
{
    // 5000000000 is past the int range and must still arrive whole in N. Absent "cols" stays -1.
    TTerminalPageMessage m = ParseTerminalPageMessage(QStringLiteral("{\"command\":\"Ack\",\"n\":5000000000,\"c\":7}"));
    EXPECT_TRUE(m.Valid);
    EXPECT_EQ(m.Command, QStringLiteral("Ack"));
    EXPECT_EQ(m.N, 5000000000LL);
    EXPECT_EQ(m.C, 7);
    EXPECT_EQ(m.Cols, -1);
    // "text" holds a number, not a string, so Text stays empty. Absent "n" stays -1.
    m = ParseTerminalPageMessage(QStringLiteral("{\"command\":\"Resize\",\"cols\":80,\"rows\":24,\"text\":3}"));
    EXPECT_EQ(m.Cols, 80);
    EXPECT_EQ(m.Rows, 24);
    EXPECT_EQ(m.Text, QString());
    EXPECT_EQ(m.N, -1);
    // The inputs are an array, a bare string, broken JSON and empty text; none is a JSON object.
    for (const char *bad : {"[1,2]", "\"Ack\"", "{command:", ""})
        EXPECT_FALSE(ParseTerminalPageMessage(QString::fromUtf8(bad)).Valid) << bad;
    // The expected script shows the quote escaped, "/" after "<" escaped, and the newline written
    // as \n, each inside a JavaScript string.
    EXPECT_EQ(TerminalPageScript(QStringLiteral("paste"), QStringLiteral("a\"</script>\n")),
              QStringLiteral("if(window.Quarnfold_OnData)Quarnfold_OnData(\"paste\",\"a\\\"<\\/script>\\n\");"));
}

TEST(TerminalCore, OutputFlowsOneChunkAtATime)
{
    TTerminalOutputFlow flow;
    QByteArray all;
    // Every byte is 0x80 or above, so the expected sums only agree if bytes are added as unsigned
    // values.
    for (int i = 0; i < 100000; ++i)
        all.append(char(0x80 + i % 128));
    flow.Append(all.left(60000));
    EXPECT_TRUE(flow.TakeChunk(false).isEmpty()); // page not ready
    QByteArray got = flow.TakeChunk(true);
    EXPECT_EQ(got.size(), 32768);
    EXPECT_TRUE(flow.TakeChunk(true).isEmpty()); // awaiting its ack
    // Output appended while a chunk is in flight joins what waits. The remaining 27232 bytes plus
    // 40000 make 67232, which go as 32768, 32768 and 1696.
    flow.Append(all.mid(60000));
    quint32 sum = 0;
    for (char b : got)
        sum += quint8(b);
    // The ack carries the exact totals of the first chunk, so it must match.
    EXPECT_TRUE(flow.Ack(32768, sum));
    QList<qsizetype> sizes{got.size()};
    while (true) {
        const QByteArray c = flow.TakeChunk(true);
        if (c.isEmpty())
            break;
        sizes << c.size();
        got += c;
        // An ack without totals only clears the in-flight flag, letting the loop drain the queue.
        EXPECT_TRUE(flow.Ack(-1, -1));
    }
    EXPECT_EQ(sizes, (QList<qsizetype>{32768, 32768, 32768, 1696}));
    EXPECT_TRUE(got == all);
    EXPECT_EQ(flow.SentBytes(), 100000);
    // The count is four: the chunk taken before the loop plus three inside it.
    EXPECT_EQ(flow.ChunkSeq(), 4);
    quint32 total = 0;
    for (char b : all)
        total += quint8(b);
    EXPECT_EQ(flow.SentSum(), total);
    // Totals that differ are a mismatch; the flow goes on.
    flow.Append("abc");
    EXPECT_EQ(flow.TakeChunk(true), QByteArray("abc"));
    // N matches the 100003 bytes sent, but C does not. The result is false, yet the flag is still
    // cleared.
    EXPECT_FALSE(flow.Ack(100003, 0));
    EXPECT_FALSE(flow.AwaitingAck());
    // A reloaded page counts from 0; a chunk in flight is not resent.
    flow.Append("xyz");
    EXPECT_EQ(flow.TakeChunk(true), QByteArray("xyz"));
    // After the reload the totals start again, and DropInFlight frees the slot "xyz" held. "12"
    // then gives totals 2 and 49 + 50 = 99, with sequence 1.
    flow.PageLoaded();
    flow.DropInFlight();
    flow.Append("12");
    EXPECT_EQ(flow.TakeChunk(true), QByteArray("12"));
    EXPECT_TRUE(flow.Ack(2, '1' + '2'));
    EXPECT_EQ(flow.ChunkSeq(), 1);
    // A new session drops what waited.
    flow.Append("old");
    // The queued "old" is discarded, leaving nothing to take.
    flow.NewSession();
    EXPECT_EQ(flow.Waiting(), 0);
    EXPECT_TRUE(flow.TakeChunk(true).isEmpty());
}

TEST(TerminalCore, TheSumWrapsAt32Bits)
{
    TTerminalOutputFlow flow;
    // 520 chunks of 32768 bytes are 17039360 bytes. At 255 each that is 4345036800, more than 2^32
    // = 4294967296.
    const QByteArray ff(TTerminalOutputFlow::ChunkSize, char(0xff));
    qint64 n = 0;
    quint32 c = 0;
    // 17 MB of 0xff bytes: the sum passes 2^32.
    for (int i = 0; i < 520; ++i) {
        flow.Append(ff);
        ASSERT_EQ(flow.TakeChunk(true).size(), ff.size());
        n += ff.size();
        // The expected sum is held in quint32 too, so it wraps at the same point as the flow's.
        c += quint32(ff.size()) * 0xffu;
        ASSERT_TRUE(flow.Ack(n, c));
    }
    EXPECT_GT(n * 255, qint64(1) << 32);
    // A stored sum below 2^32 after that much data shows the wrap happened.
    EXPECT_LT(flow.SentSum(), qint64(1) << 32);
}

TEST(AgentLog, LinesAndTruncation)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings/claudecode.log"));
    // This line is logged before InitAgentLog and "after the end" after DoneAgentLog. Neither text
    // may appear in the file.
    AgentLog(QStringLiteral("before the log exists"));
    InitAgentLog(file);
    AgentLog(QStringLiteral("term init sent [claude] dark=True"));
    std::vector<std::thread> writers;
    // Four threads of 100 lines plus the init line make the 401 lines. Each line is matched whole,
    // so interleaved writes would break the shape check.
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
                AgentLog(QStringLiteral("writer %1 line %2 ").arg(t).arg(i) + QString(200, u'x'));
        });
    for (std::thread &w : writers)
        w.join();
    DoneAgentLog();
    AgentLog(QStringLiteral("after the end"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.endsWith("\r\n"));
    // The final "\r\n" is cut before splitting on "\n". The remaining lines may keep a "\r", which
    // the pattern allows.
    const QList<QByteArray> lines = text.left(text.size() - 2).split('\n');
    ASSERT_EQ(lines.size(), 401);
    const QRegularExpression shape(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}  (term init sent \\[claude\\] dark=True|writer \\d line \\d+ x{200})\r?$"));
    for (const QByteArray &l : lines)
        EXPECT_TRUE(shape.match(QString::fromUtf8(l)).hasMatch()) << l.constData();
    EXPECT_FALSE(text.contains("before the log exists"));
    EXPECT_FALSE(text.contains("after the end"));

    // 4000 characters pass unchanged. 5000 are cut to 4000 and followed by the original length.
    EXPECT_EQ(TruncateForLog(QString(4000, u'a')), QString(4000, u'a'));
    EXPECT_EQ(TruncateForLog(QString(5000, u'b')), QString(4000, u'b') + QStringLiteral("...[5000 chars total]"));
}
