#pragma once
// The glob tool: a globber thread lists every file under a working folder
// (folder links are not entered) and matches each path, relative to that
// folder, against a glob pattern ("**/" any run of folders, "*", "?" and
// "[...]" within one name); the result arrives on the main thread. The
// folders are read by several walkers at once (one a core, four to eight),
// names are tested as the file system's bytes and only matching paths are
// made into strings.
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>

struct TGlobResult
{
    QString FilePath;
};
using TGlobResults = QList<TGlobResult>;

using TGlobProgressEvent = std::function<void(const QString &CurrentFile, int Processed, bool &Stop)>;
// Results, total found, processed, excluded by ignore patterns, hit limit,
// timed out; then the failure that ended the search (empty when none).
using TGlobCompletedEvent = std::function<void(const TGlobResults &Results, int TotalFound, int Processed,
                                               int Excluded, bool HitLimit, bool TimedOut, const QString &Failure)>;
using TGlobCompletedCallback = std::function<void(const QString &Text, bool Success)>;

// Path and Pattern relative, "/" separated (see the header comment).
bool MatchesGlob(const QString &Path, const QString &Pattern, bool CaseSensitive);

class TThreadedGlobber : public QThread
{
public:
    TThreadedGlobber() = default;
    ~TThreadedGlobber() override;

    QString Pattern;
    QString Cwd;
    QStringList Ignore;
    int MaxResults = 100;
    bool CaseSensitive = false;
    quint32 TimeoutMs = 0;
    TGlobProgressEvent OnProgress;
    TGlobCompletedEvent OnCompleted;

    void RequestStop() { FStopRequested = true; }

protected:
    void run() override;

private:
    void Execute();
    bool CheckTimeout();

    TGlobResults FResults;
    int FTotalFound = 0, FProcessedFiles = 0, FExcludedFiles = 0;
    bool FHitLimit = false;
    std::mutex FLock;
    std::atomic<bool> FStopRequested{false}, FTimedOut{false};
    qint64 FStartTick = 0;
};

TThreadedGlobber *StartGlobSearch(const QString &Pattern, const QString &Cwd, const QStringList &Ignore,
                                  int TimeoutSeconds, const TGlobCompletedEvent &OnCompleted,
                                  const TGlobProgressEvent &OnProgress, bool CaseSensitive, int MaxResults);
void GlobAsync(const QString &Pattern, const QString &Cwd, const QStringList &Ignore, const QString &Key,
               int TimeoutSeconds, const TGlobCompletedCallback &OnCompleted, bool CaseSensitive, int MaxResults);
void FormatGlobResults(const TGlobResults &Results, int MaxShow, bool HitLimit, QString &Text);
