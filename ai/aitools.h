#pragma once
// The AI's file tools, as far as they need no window: the base folder that
// relative tool paths are taken from, path resolution with confinement to
// that folder, read_file, list_files, the registry of running searches, the
// search-and-replace blocks of apply_diff and the file tags of answers.
//
// Line numbers that come in or go out of a tool are 1-based; the ranges of
// applied blocks (TDiffRange) are 0-based line indexes.
//
// Confinement: a tool path is joined to the canonical base folder, brought
// to its plain form and resolved through links (the real path of its longest
// existing part). It is inside only when that real path lies under the real
// base folder. Drive ("C:\x") and UNC ("\\server\share") forms and names
// holding control characters are refused outright.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// ---- base folder and paths

// The project's root folder when a project is current and loads, else the
// folder of the active local document, else empty; with a trailing "/".
QString AIToolBaseFolder();
// Path against Base: "\" read as "/", blanks trimmed, leading "./" pairs
// removed; empty or "." gives Base, an absolute path stays as it is, else
// Base + path (empty when Base is empty).
QString ResolveAIToolPath(const QString &Path, const QString &Base);
// ResolveAIToolPath with a trailing "/" on a non-empty result.
QString ResolveAIToolFolder(const QString &Path, const QString &Base);
// FullPath: the resolved, normalised path (empty without a base folder and
// a relative name, or for a refused form); DisplayName: the name as given
// while a project is current, else its file name. True when FullPath names
// an existing regular file.
bool ResolveAIToolFile(const QString &FileName, QString &DisplayName, QString &FullPath);
// A file link of the chat page, "name" or "name|line" (line 1-based): the
// name resolved against Base as the tools resolve theirs (the cards and the
// answers name files relative to it), the line part kept; an empty or
// refused name, or a relative one without a base, comes back unchanged.
QString ResolveAIChatFileLink(const QString &Link, const QString &Base);

struct TAIToolPathCheck
{
    QString Full;         // joined and normalised ("" without a base for a relative path)
    QString Real;         // resolved through links (Full when nothing of it exists)
    bool Refused = false; // drive or UNC form, control characters, a link loop
    bool Inside = false;  // Real lies in the real base folder
    bool NoBase = false;  // relative path and no base folder
};
// Checks Path against Base (AIToolBaseFolder() when Base is not given).
TAIToolPathCheck CheckAIToolPath(const QString &Path, const QString &Base);
TAIToolPathCheck CheckAIToolPath(const QString &Path);
// The real path of Path: every existing leading part resolved through links,
// the rest appended in plain form. Empty when a link cannot be resolved (a
// loop).
QString RealToolPath(const QString &Path);
// The outside paths a call of Name with Args would touch (real paths; a
// refused path as given). Empty when every path lies inside the base folder.
QStringList AIToolOutsidePaths(const QString &Name, const QJsonObject &Args);
// A drive form, a UNC form or a name with control characters.
bool IsRefusedToolPath(const QString &Path);

// ---- reading

// The frame of read_file (CR LF line breaks, none at the end). LineFrom and
// LineTo are 1-based; 0 means the first or the last line.
QString AIToolReadFile(const QString &FileName, int LineFrom, int LineTo);
// The listing of list_files (see the tool's description).
void AIToolListFiles(const QString &Path, const QString &Pattern, const QString &FilenameRegex, QString &Text,
                     int TimeoutSeconds, bool RespectExcludes, bool IncludeHidden, int MaxFiles, int MaxDepth,
                     bool Recursive);
// The project's exclude filters when a project is current and loads.
QStringList AIToolExcludeFilters();

// Files larger than this are not searched; images and PDFs above the
// picker's limits are not attached.
constexpr qint64 AIMaxSearchFileSize = 64ll * 1024 * 1024;
// A NUL byte in the first 64 KiB without a UTF-16 byte-order mark.
bool IsBinaryHead(const QByteArray &Head);
// A regular file that may be opened without blocking (no FIFO, device or
// socket); Size receives its size.
bool IsRegularToolFile(const QString &Path, qint64 *Size = nullptr);

// A pattern compiled for byte text (valid UTF-8 only)
// with match and depth limits, so that a runaway pattern ends with an error
// instead of hanging. Multi-line and dot-all as the editor's find.
class TToolRegex
{
public:
    // Throws std::runtime_error with the engine's message for a bad pattern.
    TToolRegex(const QString &Pattern, bool IgnoreCase);
    ~TToolRegex();
    TToolRegex(const TToolRegex &) = delete;
    TToolRegex &operator=(const TToolRegex &) = delete;
    // 1: a non-empty match (Start, Length in bytes), 0: none, -1: a limit
    // was hit or matching failed.
    int Find(const char *Data, size_t Size, size_t From = 0, size_t *Start = nullptr, size_t *Length = nullptr) const;
    // The same on a text (offsets in UTF-8 bytes of Text).
    int Find(const QString &Text) const;

private:
    void *FCode = nullptr;
};

// Walks the files under Folder (depth first, every folder's entries in the
// order the file system gives them). Links to folders are not entered, so a
// loop of links cannot trap the walk; links to files are handed over. Found
// gets each file's full path; the walk ends when Stop is set or Found
// answers false. Safe on any thread.
void WalkToolFiles(const QString &Folder, bool Recurse, const std::function<bool(const QString &Path)> &Found,
                   const std::atomic<bool> *Stop);
// A folder the walkers hold open while sub-folders found in it wait, so
// that those are opened from it by their name (a short lookup); closed with
// its last holder. Kept counts the folders held open: a walk keeps at most
// a few (Keep answers null beyond them) and opens the rest by their path.
class TToolOpenFolder
{
public:
    TToolOpenFolder(int Fd, std::atomic<int> *Kept) : FFd(Fd), FKept(Kept) {}
    TToolOpenFolder(const TToolOpenFolder &) = delete;
    TToolOpenFolder &operator=(const TToolOpenFolder &) = delete;
    ~TToolOpenFolder();
    int Fd() const { return FFd; }
    // Fd held open for the sub-folders of its folder, or null when Kept has
    // reached its limit (Fd is then the caller's to close).
    static std::shared_ptr<TToolOpenFolder> Keep(int Fd, std::atomic<int> &Kept);

private:
    int FFd;
    std::atomic<int> *FKept;
};

// The kind a walk gives the entry Name of the open folder Fd whose listing
// gave Type: Type itself when the listing knew it and it is no link; else
// DT_DIR for a folder, DT_REG for a file or a link to a file, 0 to skip (a
// link to a folder, which is not entered, a broken link, an entry gone).
unsigned char ToolEntryKind(int Fd, const char *Name, unsigned char Type);

// Reads a regular file of at most MaxSize bytes without blocking on FIFOs
// or devices: 1 read (Bytes filled), 0 not a regular file or unreadable,
// -1 larger than MaxSize.
int ReadToolFile(const QString &Path, qint64 MaxSize, QByteArray &Bytes);
// The same for Name inside the open folder Folder (AT_FDCWD: the current
// folder), with the file system's bytes of the name.
int ReadToolFileAt(int Folder, const char *Name, qint64 MaxSize, QByteArray &Bytes);

// ---- registry of running searches (main thread)

class TThreadedSearcher;
class TThreadedGlobber;
void RegisterContentSearch(TThreadedSearcher *Searcher, const QString &Key);
void ReleaseContentSearch(TThreadedSearcher *Searcher);
bool StopContentSearch(const QString &Key);
void RegisterGlobSearch(TThreadedGlobber *Globber, const QString &Key);
void ReleaseGlobSearch(TThreadedGlobber *Globber);
bool StopGlobSearch(const QString &Key);
void MarkToolSearchCancelled(const QString &Key);
bool TakeToolSearchCancelled(const QString &Key);
void StopAllToolSearches();
bool AnyToolSearchRunning();
// Stops, waits for and frees every registered search (program end).
void FinalizeToolSearches();

// ---- search-and-replace blocks

struct TDiffEdit
{
    int StartLine = 0; // 1-based; 0 when not given
    QString SearchContent;
    QString ReplaceContent;
    bool Applied = false;
    QString ErrorMsg; // "MISSING_SEPARATOR" from the text-block parser
};
using TDiffEditArray = QList<TDiffEdit>;

struct TDiffRange
{
    int StartLine = 0; // 0-based
    int EndLine = 0;
    int LinesAdded = 0;
};
using TDiffRangeArray = QList<TDiffRange>;

// Cut at every CR LF, lone CR and lone LF; a final break starts no line.
QStringList TextToLines(const QString &Text);
bool SameTextIgnoringTrailingBlanks(const QString &A, const QString &B);
int MapLineThroughRanges(int Line, const TDiffRangeArray &Ranges);
// One block against Text (replaced on success). The joined lines carry the
// text's own line break (CR LF when it has none), and a final line break of
// the old text is kept.
bool ApplyDiffBlock(QString &Text, const TDiffEdit &Block, QString &Error, TDiffRange &Range);

// The outcome of applying every block to a text (nothing is written here).
struct TDiffOutcome
{
    bool Ok = false;
    QString Working;
    TDiffRangeArray Ranges;
    int LastStartLine = 0;
    QString ResultText; // the failure text when not Ok
    QString Status;
};
TDiffOutcome ApplyDiffBlocksToText(const QString &OldText, TDiffEditArray Blocks);

// The line break of Text: CR LF, LF or CR by the first one found; Default
// when it has none.
QString LineBreakOf(const QString &Text, const QString &Default);

// ---- file tags of answers

bool HasFileTags(const QString &Html);
QString UnescapeHtmlEntities(const QString &Text);
QString UnescapeDiffMarkers(const QString &Text);
bool ValidateSearchReplaceBlocks(const QString &BlockText, QString &Error);
bool ParseSearchReplaceBlocks(const QString &BlockText, TDiffEditArray &Blocks);
// The advice sent back for a block text that fails validation.
QString DiffFormatErrorText(const QString &Error);

// ---- files being changed by answer tags

bool IsFileInProgress(const QString &FileName);
// False when the name was already in the set.
bool AddFileInProgress(const QString &FileName);
void RemoveFileInProgress(const QString &FileName);
