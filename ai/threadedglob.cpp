#include "threadedglob.h"

#include "aitools.h"
#include "paths.h"
#include "qf_ai.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {

const QString CRLF = QStringLiteral("\r\n");

qint64 Tick()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
}

QString AsciiLower(QString S)
{
    for (QChar &c : S)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return S;
}

QStringList SplitSegments(const QString &S)
{
    if (S.isEmpty())
        return {};
    QStringList parts = S.split(u'/');
    if (S.endsWith(u'/'))
        parts.removeLast();
    return parts;
}

} // namespace

bool MatchesGlob(const QString &Path, const QString &Pattern, bool CaseSensitive)
{
    QString path = BackslashesToSlashes(Path), pattern = BackslashesToSlashes(Pattern);
    if (!CaseSensitive) {
        path = AsciiLower(path);
        pattern = AsciiLower(pattern);
    }
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    if (pattern.startsWith(u'/'))
        pattern.remove(0, 1);
    QStringList chunks = pattern.split(QStringLiteral("**/"));
    if (pattern.startsWith(QStringLiteral("**/")))
        chunks.removeFirst();
    const QStringList segments = SplitSegments(path);
    qsizetype cursor = 0;
    for (const QString &chunk : chunks) {
        const QStringList parts = SplitSegments(chunk);
        qsizetype found = -1;
        for (qsizetype p = cursor; p + parts.size() <= segments.size(); ++p) {
            bool all = true;
            for (qsizetype k = 0; k < parts.size() && all; ++k)
                all = MatchesMask(segments[p + k], parts[k]);
            if (all) {
                found = p;
                break;
            }
        }
        if (found < 0)
            return false;
        cursor = found + parts.size();
    }
    if (pattern.endsWith(QStringLiteral("**")))
        return true;
    return cursor == segments.size();
}

TThreadedGlobber::~TThreadedGlobber()
{
    FStopRequested = true;
    wait();
}

bool TThreadedGlobber::CheckTimeout()
{
    if (TimeoutMs != 0 && !FTimedOut && quint64(Tick() - FStartTick) >= TimeoutMs) {
        FTimedOut = true;
        FStopRequested = true;
    }
    return FStopRequested;
}

void TThreadedGlobber::run()
{
    QString failure;
    try {
        Execute();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    if (!OnCompleted || isInterruptionRequested() || !QCoreApplication::instance())
        return;
    TGlobResults results;
    {
        std::lock_guard g(FLock);
        results = FResults;
    }
    const int total = FTotalFound, processed = FProcessedFiles, excluded = FExcludedFiles;
    const bool hit = FHitLimit, timedOut = FTimedOut;
    const TGlobCompletedEvent done = OnCompleted;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [=] { done(results, total, processed, excluded, hit, timedOut, failure); },
        Qt::QueuedConnection);
}

void TThreadedGlobber::Execute()
{
    FResults.clear();
    FTotalFound = FProcessedFiles = FExcludedFiles = 0;
    FHitLimit = false;
    FStartTick = Tick();
    if (AIProgramClosing.load() || FStopRequested)
        return;
    QString root = Cwd;
    if (root.isEmpty())
        root = QDir::currentPath();
    QFileInfo info(root);
    if (!info.isDir()) {
        if (!info.exists())
            throw std::runtime_error("the working folder no longer exists");
        root = info.absolutePath();
    }
    QStringList list;
    int seen = 0;
    WalkToolFiles(
        root, true,
        [&](const QString &Path) {
            list << Path;
            if (++seen % 100 == 0)
                CheckTimeout();
            return !AIProgramClosing.load();
        },
        &FStopRequested);
    // In the order of the full paths, letter case aside.
    std::sort(list.begin(), list.end(), [](const QString &A, const QString &B) {
        const int c = QString::compare(A, B, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : A < B;
    });
    const QString prefix = Cwd.isEmpty() ? QString() : Cwd + u'/';
    // A pattern that must end at the path's last name: that name is tested
    // against the pattern's last part first, which rejects most files at
    // once.
    QString p = BackslashesToSlashes(Pattern);
    const bool endsAnywhere = p.endsWith(QStringLiteral("**"));
    const QString lastPart = endsAnywhere ? QString() : p.mid(p.lastIndexOf(u'/') + 1);
    for (const QString &file : list) {
        CheckTimeout();
        if (AIProgramClosing.load() || FStopRequested)
            break;
        if (FTotalFound >= MaxResults) {
            FHitLimit = true;
            break;
        }
        QString rel;
        if (!prefix.isEmpty() && file.startsWith(prefix))
            rel = file.mid(prefix.size());
        else if (!Cwd.isEmpty() && file == Cwd)
            rel = file.mid(file.lastIndexOf(u'/') + 1);
        else
            rel = file;
        rel = BackslashesToSlashes(rel);
        const bool candidate = endsAnywhere || MatchesMask(rel.mid(rel.lastIndexOf(u'/') + 1), lastPart);
        if (candidate && MatchesGlob(rel, Pattern, CaseSensitive)) {
            bool ignored = false;
            for (const QString &ig : Ignore)
                if (MatchesGlob(rel, ig, CaseSensitive)) {
                    ignored = true;
                    break;
                }
            if (ignored)
                ++FExcludedFiles;
            else {
                {
                    std::lock_guard g(FLock);
                    FResults.append({file});
                }
                if (++FTotalFound >= MaxResults) {
                    FHitLimit = true;
                    break;
                }
            }
        }
        ++FProcessedFiles;
    }
}

TThreadedGlobber *StartGlobSearch(const QString &Pattern, const QString &Cwd, const QStringList &Ignore,
                                  int TimeoutSeconds, const TGlobCompletedEvent &OnCompleted,
                                  const TGlobProgressEvent &OnProgress, bool CaseSensitive, int MaxResults)
{
    auto *g = new TThreadedGlobber;
    g->Pattern = Pattern;
    g->Cwd = Cwd;
    g->Ignore = Ignore;
    g->TimeoutMs = quint32(std::max(TimeoutSeconds, 0)) * 1000u;
    g->OnCompleted = OnCompleted;
    g->OnProgress = OnProgress;
    g->CaseSensitive = CaseSensitive;
    g->MaxResults = MaxResults;
    g->start();
    return g;
}

void FormatGlobResults(const TGlobResults &Results, int MaxShow, bool HitLimit, QString &Text)
{
    const int n = std::min(int(Results.size()), MaxShow);
    if (n == 0) {
        Text = QStringLiteral("No files found matching the pattern.");
        return;
    }
    QString t, prev;
    for (int i = 0; i < n; ++i) {
        const QString &p = Results[i].FilePath;
        const QString folder = p.left(p.lastIndexOf(u'/') + 1);
        if (i == 0 || folder != prev) {
            if (i > 0)
                t += CRLF;
            t += QStringLiteral("[dir] ") + folder + CRLF;
            prev = folder;
        }
        t += QStringLiteral("  ") + p.mid(folder.size()) + CRLF;
    }
    if (MaxShow < Results.size())
        t += CRLF + QStringLiteral("...") + CRLF +
             QStringLiteral("Showing %1 of %2 total matches. Use a more specific pattern for complete results.")
                 .arg(n)
                 .arg(Results.size()) +
             CRLF;
    if (HitLimit)
        t += CRLF + QStringLiteral("Note: Search stopped after reaching the maximum result limit.") + CRLF;
    Text = t;
}

void GlobAsync(const QString &Pattern, const QString &Cwd, const QStringList &Ignore, const QString &Key,
               int TimeoutSeconds, const TGlobCompletedCallback &OnCompleted, bool CaseSensitive, int MaxResults)
{
    const QString head = QStringLiteral("# Glob Search Results") + CRLF;
    if (Pattern.isEmpty()) {
        OnCompleted(head + QStringLiteral("Empty pattern provided. Please specify a glob pattern.") + CRLF, false);
        return;
    }
    QString actual = IsRefusedToolPath(Cwd) ? QString() : ResolveAIToolPath(Cwd, AIToolBaseFolder());
    if (actual.isEmpty() && !IsRefusedToolPath(Cwd)) {
        OnCompleted(head + QStringLiteral("No project is open and no file is currently active. Open a project or file first."), true);
        return;
    }
    if (!actual.isEmpty())
        actual = NormalizeLocalPath(actual);
    if (actual.isEmpty() || !QFileInfo(actual).isDir()) {
        OnCompleted(head + QStringLiteral("Directory not found: ") + Cwd, true);
        return;
    }
    actual = ExcludeTrailingSlash(actual);
    const QStringList ignore = AIToolExcludeFilters() + Ignore;
    auto globber = std::make_shared<TThreadedGlobber *>(nullptr);
    const TGlobCompletedEvent done = [=](const TGlobResults &Results, int Total, int Processed, int Excluded,
                                         bool HitLimit, bool TimedOut, const QString &Failure) {
        TThreadedGlobber *g = *globber;
        if (AIProgramClosing.load()) {
            ReleaseGlobSearch(g);
            return;
        }
        QString text;
        bool ok = true;
        if (!Failure.isEmpty()) {
            text = QStringLiteral("Error: Tool call failed: ") + Failure +
                   QStringLiteral(". Check the parameter values/types and retry.");
            ok = false;
        } else if (TimedOut)
            text = head + QStringLiteral("Search timed out after %1 seconds. Please try a more specific pattern.").arg(TimeoutSeconds) + CRLF;
        else if (Total < 1) {
            text = head + QStringLiteral("No files found matching pattern \"") + Pattern + u'"' + CRLF;
            if (Processed > 0)
                text += QStringLiteral("Searched %1 files.").arg(Processed) + CRLF;
        } else {
            QString list;
            FormatGlobResults(Results, MaxResults, HitLimit, list);
            text = head + CRLF + QStringLiteral("Pattern: ") + Pattern + CRLF +
                   QStringLiteral("Working Directory: ") + actual + CRLF + CRLF + list + CRLF +
                   QStringLiteral("Processed files: %1").arg(Processed) + CRLF;
            if (Excluded > 0)
                text += QStringLiteral("Excluded by filters: %1").arg(Excluded) + CRLF;
        }
        OnCompleted(text, ok);
        ReleaseGlobSearch(g);
    };
    auto *g = new TThreadedGlobber;
    *globber = g;
    g->Pattern = Pattern;
    g->Cwd = actual;
    g->Ignore = ignore;
    g->TimeoutMs = quint32(std::max(TimeoutSeconds, 0)) * 1000u;
    g->OnCompleted = done;
    g->CaseSensitive = CaseSensitive;
    g->MaxResults = MaxResults;
    RegisterGlobSearch(g, Key);
    g->start();
}
