#pragma once
// What the AI file picker knows apart from its window: the size classes of
// files, the shown texts, the relevance of a file for the filter, how a
// project's files are cut into batches, and the process-wide lists of files
// sent recently and of the last remembered selection.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

enum TFileCategory { fcAdditional, fcSuggested, fcRecentlySent, fcOpen, fcProject };
QString FileCategoryCaption(TFileCategory C);

enum TSortType { stNone, stName, stSize, stScore };

// One file of the picker (and of a project batch).
struct TFileNodeInfo
{
    QString FullName;
    QString FileName; // shown: relative to the project folder when inside it
    QString Folder;   // the folder part of FileName ("" when none)
    QString BaseDir;  // the lower-cased project folder with "/" when inside
    qint64 FileSize = 0;
    QDateTime DateModified;
    int ImageIndex = -1;
    bool AlreadySent = false;
    bool ExceedsSizeThreshold = false;
    bool ExceedsTooLargeThreshold = false;
};
using TFileNodeBatch = std::vector<TFileNodeInfo>;

constexpr qint64 DefaultSizeThreshold = 30720;
constexpr qint64 DefaultTooLargeThreshold = 204800;
qint64 SizeThresholdFor(const QString &FileName, qint64 TextThreshold);
qint64 TooLargeThresholdFor(const QString &FileName, qint64 TextThreshold);

// The file's node data: names against ProjectFolder (with trailing "/"),
// size and time from the disk, the flags by the thresholds.
TFileNodeInfo MakeFileNodeInfo(const QString &FullName, const QString &ProjectFolder, qint64 SizeThreshold,
                               qint64 TooLargeThreshold, const QStringList &AlreadySentLower);
// "name [TOO LARGE] [SENT]" and "12.50 KB".
QString FileNodeCaption(const TFileNodeInfo &Info);
QString FileSizeText(qint64 Size);
// The filter's relevance for a file (ten-fold when the filter is its name).
long double FilterScore(const QString &Filter, const QString &FileName, const QString &Folder);
bool FilterMatches(const QString &Filter, QStringView FileName, QStringView Folder);
// The batch size of a listing of Count files (Count ÷ 10 within 50..200)
// and the number of batches.
int ProjectBatchSize(int Count);
int ProjectBatchCount(int Count);
// The files of a project folder by its masks, without the excluded ones.
// Cancel may stop the walk.
QStringList ListProjectFiles(const QString &Root, const QString &FileTypes, const QStringList &ExcludeFilters,
                             std::atomic<bool> *Cancel);

// The ten files sent most recently, newest first, and the files checked when
// the picker was last confirmed with "Remember selection".
extern QStringList RecentlySentFiles;
extern QStringList RememberedFileSelection;
void AddRecentlySentFile(const QString &Path);

// The text of the chosen files in the block form of attachments.
QString SelectedFilesContent(const std::vector<TFileNodeInfo> &Files);
