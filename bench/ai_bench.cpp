// Our side of the AI benchmarks:
//   ai-picker-filter LIST QUERY  the file picker's filter over a list of
//     paths (one a line, taken below "/"): match, score, sort and the bold
//     highlight of the rows a window shows; prints the matches best first.
//   ai-conv-save API DISPLAY FOLDER  a stored conversation read from its two
//     JSON texts and saved as the pair of gzipped files in FOLDER.
//   ai-search FOLDER TEXT [regex]  the search_content tool's search over a
//     project folder (every file, case-sensitive); prints the matches found.
//   ai-glob FOLDER PATTERN  the glob tool's search without a result limit;
//     prints the files found.
#include "aifilepicker.h"
#include "aitoolround.h"
#include "threadedglob.h"
#include "threadedsearch.h"
#include "benchcase.h"
#include "constants.h"
#include "fuzzy.h"
#include "qf_ai_history.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

int PickerFilter(const QStringList &Args)
{
    if (Args.size() != 2)
        return 2;
    QFile f(Args[0]);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromUtf8(f.readAll());
    const QString filter = Args[1].trimmed().toLower();
    struct TRow
    {
        QString Name, Folder;
        long double Score;
    };
    std::vector<TRow> rows;
    for (const QStringView line : QStringView(text).tokenize(u'\n', Qt::SkipEmptyParts)) {
        const QString name = line.mid(1).toString();
        const qsizetype slash = name.lastIndexOf(u'/');
        const QString folder = slash >= 0 ? name.left(slash + 1) : QString();
        if (!FilterMatches(filter, name, folder))
            continue;
        rows.push_back({name, folder, FilterScore(filter, name, folder)});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const TRow &a, const TRow &b) {
        if (a.Score != b.Score)
            return a.Score > b.Score;
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
    // The rows a window of the picker shows.
    QString shown;
    for (size_t i = 0; i < std::min<size_t>(rows.size(), 40); ++i)
        shown += HighlightFuzzyMatchHtml(filter, rows[i].Name);
    QByteArray out;
    for (const TRow &r : rows) {
        out += r.Name.toUtf8();
        out += '\n';
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fprintf(stderr, "%lld\n", static_cast<long long>(shown.size()));
    std::fflush(stdout);
    std::_Exit(0);
}

int ConvSave(const QStringList &Args)
{
    if (Args.size() != 3)
        return 2;
    auto read = [](const QString &Name) {
        QFile f(Name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const TAIJson api = ParseAIJson(read(Args[0]));
    const TAIJson display = ParseAIJson(read(Args[1]));
    if (!api.is_object() || !display.is_object())
        return 1;
    TAIMessagesHistory messages;
    for (const TAIJson &m : api["messages"])
        messages.push_back(AIMessageFromJson(m, true));
    SetAIConversation(std::move(messages));
    for (const TAIJson &f : api["files_sent"])
        AIFilesSent << AIJsonString(f);
    AIChatHistory.StartRecording();
    for (const TAIJson &e : display["display_events"])
        AIChatHistory.RecordDisplayEvent(AIJsonString(e["command"]), AIJsonString(e["data"]),
                                         int(e["api_message_index"].get<long long>()));
    AIChatHistory.SyncWithAPIMessageCount(int(AIConversation.size()), int(AIFilesSent.size()));
    SettingsFolder = Args[2] + u'/';
    AICurrentConversationFile = QStringLiteral("20250101_000000.json.gz");
    SaveAIConversation();
    std::printf("%d\n", int(AIConversation.size()));
    std::fflush(stdout);
    std::_Exit(0);
}

int ToolSearch(const QStringList &Args)
{
    if (Args.size() < 2)
        return 2;
    const QString root = Args[0];
    AIToolRoundHooks.ProjectRoot = [root] { return root; };
    QEventLoop loop;
    int found = -1;
    // Results are capped as the tool caps them; the count of the answer's
    // "File:" lines shows the work was done.
    SearchContentAsync(Args[1], Args.value(2) == QStringLiteral("regex"), true, QStringLiteral("bench"), 1000, {}, 10,
                       300, 100, {}, {}, [&](const QString &Text, bool) {
                           found = int(Text.count(QStringLiteral("File: ")));
                           loop.quit();
                       });
    if (found < 0)
        loop.exec();
    std::printf("matches=%d\n", found);
    return 0;
}

int ToolGlob(const QStringList &Args)
{
    if (Args.size() < 2)
        return 2;
    const QString root = Args[0];
    AIToolRoundHooks.ProjectRoot = [root] { return root; };
    QEventLoop loop;
    qsizetype found = -1;
    GlobAsync(Args[1], QString(), {}, QStringLiteral("bench"), 300,
              [&](const QString &Text, bool) {
                  found = Text.count(QStringLiteral("\n  "));
                  loop.quit();
              },
              false, 100000000);
    if (found < 0)
        loop.exec();
    std::printf("files=%lld\n", static_cast<long long>(found));
    return 0;
}

} // namespace

VELLUMO_BENCH("ai-search", ToolSearch);
VELLUMO_BENCH("ai-glob", ToolGlob);
VELLUMO_BENCH("ai-picker-filter", PickerFilter);
VELLUMO_BENCH("ai-conv-save", ConvSave);
