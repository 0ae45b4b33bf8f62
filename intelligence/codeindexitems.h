#pragma once
// The code index as completion, hints and declaration lookup see it: the
// current project's indexed PHP, CSS and JavaScript items (three caches,
// reloaded from the project database after the scanner finished a pass)
// combined with the items of the enabled code libraries, plus the requests
// that start scans when a project becomes current or a file is saved.
// Main thread only.
#include "codeindexscanner.h"
#include "codelibraries.h"
#include "defaultacitems.h"
#include "phpmembers.h"
#include "precachefiles.h"

#include <QList>
#include <QSet>

#include <functional>
#include <list>
#include <memory>

// The current project as the index needs it; an empty Name means none.
struct TCodeIndexProject
{
    QString Name;
    QString RootFolder;
    QString FileTypes;       // ";"-separated masks
    QStringList ExcludeFilters;
    QStringList LibraryPaths; // the folders whose files are indexed
};
// Installed by the project subsystem. Default: no project.
extern std::function<TCodeIndexProject()> CurrentProjectHook;
// The PHP items of the enabled code libraries (LibName "[lib]", Start -1).
// Installed by the code libraries. Default: none.
extern std::function<void(TPhpItems &Items)> LibraryPhpItemsHook;

class TCodeIndexItems : public TPhpItemSource
{
public:
    // Scanner may be null (then the reload flags are kept here).
    explicit TCodeIndexItems(TLibraryScannerThread *Scanner);

    // Class, id and custom-property names of the project (fitting the
    // context element Text) and of the libraries of HTML documents, in name
    // order; a library name that the project has too is left out. True when any.
    bool GetLibItemsCSS(const QString &Text, const QList<TCSSItemType> &Types, TCSSItems &Items, bool IncludeProject,
                        bool IncludeLibraries);
    // Types empty: every kind. ClassName not empty: the members of that class
    // and of its ancestors (each class followed once), all reported with
    // ClassName. NoMembers: only items that belong to no class.
    bool GetPhpItems(const QSet<int> &Types, TPhpItems &Items, bool NoMembers, const QString &ClassName,
                     bool IncludeProject, bool IncludeLibraries);
    bool GetPhpItems(const QString &ClassName, const QSet<int> &Types, bool NoClassMembers,
                     TPhpItems &Items) const override;
    // Appends deep copies of the project's JavaScript items.
    void GetProjectJsItems(TPArrJsItems &Items);

    // Requests a scan (Folders joined by "|"): with FileName, that one file
    // when it lies under one of the folders (folder + "/" as a prefix, with
    // case); without, a full scan (EmptyFirst: the index is emptied first).
    void ScanProjectFiles(const QString &ProjectName, const QString &FileTypes, const QString &Folders,
                          const QString &FileName, const QStringList &ExcludeFilters, const QString &RootFolder,
                          bool EmptyFirst);
    // After a document was saved: queues it for the current project.
    void QueueSavedFileScan(const QString &FileName);
    // Another project became current.
    void InvalidateProjectItemCaches();
    // The next request reloads all three caches (the enabled libraries changed).
    void MarkItemCachesForReload();
    // A renamed project takes its index along: the database (with its
    // "-wal" and "-shm" files) moves to the new name, replacing a stale one
    // of that name; the legacy XML file goes. A running scan is stopped first.
    void RenameProjectLibraryFile(const QString &OldName, const QString &NewName);
    // A deleted project's index goes: its database files and the legacy XML.
    void DeleteProjectLibraryFile(const QString &Name);

private:
    bool TakeFlag(TLibraryScannerThread::TRefreshKind Kind);
    void LoadPhp();
    void LoadCss();
    void LoadJs();

    TLibraryScannerThread *FScanner;
    bool FRefresh[3] = {true, true, true};
    QString FLoadedProject;
    TPhpItems ProjectPhpItems;
    TCSSItems ProjectCssItems;
    TPArrJsItems ProjectJsItems;
};

// Appends copies of Source's items, each with a deep copy of its Childs.
void CopyJsItemsDeep(const TPArrJsItems &Source, TPArrJsItems &Dest);
// Copies of the items whose ItemType is in Types (all when empty), in order.
void FilterPhpItemsByType(const QSet<int> &Types, const TPhpItems &Items, TPhpItems &Result);

// The program's code index: the scanner thread, the code libraries and the
// item sources. Made once at program start, before the folders are set up
// (so that "-loglibrary" finds it); installs GetLibItemsCSSHook,
// CodeIndexLogFileHook, DocumentLibraryItemsHook, LibraryPhpItemsHook and
// GetLibItemsHTMLHook and sets LibraryScanner, CodeLibraries and
// CodeIndexItems. Its destruction ends the pre-cache threads, aborts the
// running job (waiting up to 5000 ms), ends the thread and removes the hooks.
class TCodeIndex
{
public:
    TCodeIndex();
    ~TCodeIndex();
    TCodeIndex(const TCodeIndex &) = delete;
    TCodeIndex &operator=(const TCodeIndex &) = delete;

    // Starts a pre-cache thread for the project (finished ones are dropped).
    void StartPreCacheFiles(const QString &ProjectName, const QStringList &Folders, const QString &FileTypes,
                            const QString &RootFolder, const QStringList &ExcludeFilters);

    TLibraryScannerThread Scanner;
    TCodeLibraries Libraries;
    TCodeIndexItems Items{&Scanner};

private:
    std::list<std::unique_ptr<TPreCacheFilesThread>> FPreCache;
};

// A library file that cannot be read (ELibraryFileError) while completion
// asks for library items: the request goes on without them. Default: a
// warning on the standard error output and a line in the code-index log.
extern std::function<void(const QString &Message)> CodeLibraryErrorHook;

// Starts a pre-cache thread of the program's code index (nothing before it exists).
void StartPreCacheFiles(const QString &ProjectName, const QStringList &Folders, const QString &FileTypes,
                        const QString &RootFolder, const QStringList &ExcludeFilters);

// The program's item sources; null before TCodeIndex exists.
extern TCodeIndexItems *CodeIndexItems;
