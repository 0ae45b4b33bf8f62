#pragma once
// Path arithmetic shared by the whole program: remote location strings,
// separators, links resolved against a document, file names and sizes, the
// ";"-separated file masks and folder filters of find in files and projects,
// the recursive file lister and the indented tree text of a file list.
//
// Paths use "/" only. Path comparisons are case-sensitive (this is a
// case-sensitive file system); file masks are matched without regard to case.
// A remote location string is "FTP::" + site + "|" + remote path; it is not a
// file-system path, so everything that shows or compares document paths goes
// through the procedures here.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// ---- Program and temporary locations ----

// The folder of the program file, with its trailing "/".
QString GetExeFolder();
// The program's private temporary folder (with its trailing "/") followed
// directly by Name.
QString TempFilePath(const QString &Name);

// ---- Remote location strings ----

// True when Path begins with "FTP::" in any letter case.
bool IsRemotePath(const QString &Path);
// The text after the first "|"; empty when there is none.
QString RemotePathPart(const QString &Path);
// The name shown on document tabs and in messages: for a remote path "FTP::"
// + its remote part (the whole Path when that part is empty), else the file
// name.
QString DisplayPathName(const QString &Path);
// The remote part of a remote path, else the local file name.
QString PathFileName(const QString &Path);

// ---- Separators and local paths ----

// Every "\" replaced by "/".
QString BackslashesToSlashes(const QString &S);
// Separators turned into the system's own; "/" here, so S comes back as it is.
QString SlashesToBackslashes(const QString &S);
// One trailing "/" removed.
QString ExcludeTrailingSlash(const QString &S);
// "/" appended unless S already ends with one (an empty S becomes "/").
QString IncludeTrailingSlash(const QString &S);
// Trimmed; an absolute path is brought to its plain full form ("." and ".."
// steps and doubled separators resolved). A relative path stays relative.
QString NormalizeLocalPath(const QString &Path);
// False for a path that begins with "//" (or is empty); else whether the file
// or folder exists.
bool LocalFileExists(const QString &Path);
// True when both, without their trailing separator, are the same text
// (case-sensitive).
bool SameFolder(const QString &A, const QString &B);
// Empty when Path is Folder itself; Path without the leading Folder part when
// it lies inside Folder; Path unchanged otherwise (case-sensitive).
QString PathRelativeToFolder(const QString &Folder, const QString &Path);
// FilePath relative to the folder of DocumentPath, with ".." steps where
// needed and "/" separators: the form written into links.
QString RelativeUrlPath(const QString &DocumentPath, const QString &FilePath);
// A Link that holds ":" (a URL) comes back unchanged; otherwise "\" becomes
// "/", one leading "/" is dropped, and the link is joined to the folder of
// DocumentPath and brought to its full form. Letter case is kept.
QString ResolveLinkPath(const QString &DocumentPath, const QString &Link);
// For a remote DocumentPath: its part before the first "|", then "/" and the
// Link's text before its last "/" (when it holds one), then "|" and the Link's
// text after its last "/". For a local one: Link joined to the folder of
// DocumentPath and brought to its full form.
QString ResolveRelativePath(const QString &DocumentPath, const QString &Link);

// ---- File names and sizes ----

// The nine characters a file name may not hold: / \ : * ? " < > |
extern const QString ForbiddenFileNameChars;
// True when Name is not empty and holds none of the forbidden characters.
bool IsValidFileName(const QString &Name);
// Each forbidden character replaced by "_".
QString SanitizeFileName(const QString &Name);
// "N bytes" below 1024, "x.xx kb" below 1048576, "x.xx mb" from there on, with
// the decimal separator of the user's locale. Sizes of any magnitude (64-bit).
QString FormatFileSize(qint64 Size);
// Splits a command line into the program and its parameters: the program ends
// after the first ".exe " or ".bat " (case-insensitive), else at the first
// quote followed by a blank when the line begins with a quote (the quotes stay
// part of Program), else before the first blank. Params keeps its leading
// blank. Without such an end Program is the whole (trimmed) line.
void SplitCommandLine(const QString &CommandLine, QString &Program, QString &Params);

// ---- Masks and filters ----

// Whether Name matches Mask, letter case ignored: "*" any run of characters,
// "?" any one character, "[abc]", "[a-z]" and "[!a-z]" one character of (or
// not of) the set; everything else stands for itself. An unclosed "[" stands
// for itself. "*.*" needs a dot in the name.
bool MatchesMask(const QString &Name, const QString &Mask);
// The same for a name held as Latin-1 bytes (ASCII names as the file system
// gives them), without making a string of it.
bool MatchesMask(QLatin1StringView Name, const QString &Mask);
// The file-name part of FileName tested against each mask of the
// ";"-separated list: true at the first mask that matches it, equals it, or is
// "*.*" while StarDotStarMatchesAll is set.
bool MatchesMaskList(const QString &FileName, const QString &Masks, bool StarDotStarMatchesAll = false);
// A folder filter is a mask list, optionally preceded by a folder part
// ("docs/*.md"). When Filter has a folder part, Path must begin with it
// (case-sensitive); then the file name of Path is tested against the filter's
// masks with "*.*" matching every name. A "\" in a filter counts as "/", so
// filters written with either separator keep working.
bool PathMatchesFilter(const QString &Path, const QString &Filter);
// True when PathMatchesFilter holds for BaseFolder (given a trailing "/" when
// not empty) + some filter.
bool MatchesAnyFilter(const QString &Path, const QStringList &Filters, const QString &BaseFolder);
// For folder paths: true when, for some filter that ends in "/*.*" (a whole
// folder), PathMatchesFilter holds for BaseFolder + that filter without its
// "/*.*". A folder of that name at any depth below BaseFolder is recognised.
bool InExcludedFolder(const QString &Path, const QStringList &Filters, const QString &BaseFolder);
// Deletes, from the last entry to the first, every entry that
// PathMatchesFilter matches for BaseFolder + some filter.
void RemoveFilteredPaths(QStringList &List, const QStringList &Filters, const QString &BaseFolder);

// ---- Listing ----

// The image, archive, program and media types a text search never opens.
extern const QString ListFilesSkipMasks;

// Called every 100 entries of a listing. Setting Cancel to true stops it.
using TListProgress = std::function<void(bool &Cancel)>;

// Replaces List with the full paths (Folder + "/" + name) of the files under
// Folder whose names match one of the ";"-separated Masks ("*" when empty).
// Recurse walks sub-folders too (their files come before the folder's own;
// links to folders are not followed, so a loop of links cannot trap the walk).
// A file is taken only when ModifiedAfter is invalid or the file changed
// later. With SkipBinary, names matching ListFilesSkipMasks are refused.
// ExcludedCount counts every refused file. The list is sorted without regard
// to case (names that differ only in case are both kept).
//
// Every 100 entries Progress is called (when given) and, when InThread is
// false and this is the main thread, pending events are handled. Cancel may be
// set from any thread: the walk stops after the current entry. A missing or
// unreadable folder simply finds nothing; files found before an error or a
// cancel are still handed over. Found (when given) is called on the walking
// thread with each file taken, as the walk meets it, so that work on the
// files can start before the sorted list is complete.
void ListFiles(const QString &Folder, const QString &Masks, bool Recurse, const TListProgress &Progress,
               const QDateTime &ModifiedAfter, bool InThread, int &ExcludedCount, bool SkipBinary,
               QStringList &List, std::atomic<bool> *Cancel,
               const std::function<void(const QString &Path)> &Found = {});

// The order of ListFiles' list: without regard to case, then by case.
bool ListPathLess(const QString &A, const QString &B);

// One folder as ListFiles reads it, for walks that share their folders among
// several threads (Read may run on several threads at once). Read appends
// the full paths of Folder's files that pass the masks (and, with
// SkipBinary, are not on ListFilesSkipMasks) to Files and of its sub-folders
// to SubFolders; a link to a file counts as that file, links to folders are
// left out. Returns the number of files refused; a folder that cannot be
// read gives nothing.
class TFolderLister
{
public:
    TFolderLister(const QString &Masks, bool SkipBinary);
    ~TFolderLister();
    TFolderLister(const TFolderLister &) = delete;
    TFolderLister &operator=(const TFolderLister &) = delete;
    // With Ids, each file taken also gets the device and inode its name
    // leads to (links followed), or {0, 0} when they cannot be read.
    int Read(const QString &Folder, std::vector<QString> &Files, std::vector<QString> &SubFolders,
             std::vector<std::pair<quint64, quint64>> *Ids = nullptr) const;

private:
    struct TMasks;
    std::unique_ptr<const TMasks> F;
};

// A listed file with its status, read relative to its open folder as the
// walk meets it (links followed).
struct TListedFile
{
    QString Path;
    bool Exists = true;    // false only for a path added by hand that names nothing
    bool Regular = false;  // a regular file
    qint64 ModifiedNs = 0; // modification time, nanoseconds since the epoch
    qint64 Size = 0;
};
// The files ListFiles finds in a thread (no progress, time filter or binary
// skip) that also pass Accept (given the full path; every file when empty),
// each with its status; appended to List in no particular order. A file
// whose status cannot be read (gone since the folder was read) is left out.
// Without Recurse, SubFolders (when given) receives the full paths of the
// folder's sub-folders, those a recursive listing would walk.
void ListFilesWithStatus(const QString &Folder, const QString &Masks, bool Recurse,
                         const std::function<bool(const QString &Path)> &Accept, std::vector<TListedFile> &List,
                         std::atomic<bool> *Cancel, QStringList *SubFolders = nullptr);

// List cleared; when Folder (ending with "/") exists, the names of all its
// entries (files and folders) that match Mask, each without its extension.
void ListFileNamesNoExt(QStringList &List, const QString &Folder, const QString &Mask);

// The indented tree text of a file list: each path loses BaseFolder (first
// occurrence, case-insensitive) and one leading "/"; folders are written once,
// when first met, indented by 4 blanks per level, files under them indented by
// 4 blanks per folder; within a folder its files come before its sub-folders.
// Lines end with CR LF.
QString PathsToTreeText(const QStringList &Paths, const QString &BaseFolder);
