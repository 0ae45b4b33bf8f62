/*
 * Keeps per-project caches of the PHP, CSS and script items read from the project database, and
 * answers completion lookups by merging them with code library items. Each lookup first calls a
 * Load method: a change of the current project empties every cache and sets every refresh flag,
 * and a cache reloads only when its own flag or the scanner's flag for that kind is set. Scans,
 * renames and deletions of a project database go through the scanner, which is stopped before the
 * files are touched. TCodeIndex owns the scanner, the item caches and the libraries, points the
 * global pointers and hooks at them while it lives, and clears them all in its destructor.
 */
#include "codeindexitems.h"

#include "docwords.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

// Supplies the current project; when unset the project name is empty and no project items are
// loaded.
std::function<TCodeIndexProject()> CurrentProjectHook;
std::function<void(TPhpItems &Items)> LibraryPhpItemsHook;

// Appends a copy of each non-null item, so Dest owns items that outlive a reload of Source; Dest
// is not cleared first.
void CopyJsItemsDeep(const TPArrJsItems &Source, TPArrJsItems &Dest)
{
    for (const auto &Item : Source)
        if (Item)
            Dest.push_back(std::make_unique<TJsItem>(*Item));
}

// An empty Types set keeps every item; results are appended.
void FilterPhpItemsByType(const QSet<int> &Types, const TPhpItems &Items, TPhpItems &Result)
{
    for (const TPhpItem &Item : Items)
        if (Types.isEmpty() || Types.contains(int(Item.ItemType)))
            Result.append(Item);
}

TCodeIndexItems::TCodeIndexItems(TLibraryScannerThread *Scanner) : FScanner(Scanner) {}

static QString CurrentProjectName()
{
    return CurrentProjectHook ? CurrentProjectHook().Name : QString();
}

// Both flags are read before they are combined, so a call always consumes the scanner's flag and
// this object's flag together.
bool TCodeIndexItems::TakeFlag(TLibraryScannerThread::TRefreshKind Kind)
{
    // The scanner's flag says a pass ended; ours says the cache was emptied
    // for another reason (a new project, a scan request).
    const bool Scanner = FScanner ? FScanner->TakeRefreshFlag(Kind) : false;
    const bool Own = FRefresh[Kind];
    FRefresh[Kind] = false;
    return Scanner || Own;
}

// A cache is reloaded whenever a scan pass ended since its last load (also
// when it is not empty: a request made during a job must not keep the old
// state for good), or when it was emptied for a new project.
void TCodeIndexItems::LoadPhp()
{
    const QString Project = CurrentProjectName();
    // On a project switch the flags of all three kinds are set, so each cache loads once for the
    // new project, whatever the scanner reported.
    if (Project != FLoadedProject) {
        FLoadedProject = Project;
        ProjectPhpItems.clear();
        ProjectCssItems.clear();
        FreeJsItems(ProjectJsItems);
        FRefresh[0] = FRefresh[1] = FRefresh[2] = true;
    }
    if (TakeFlag(TLibraryScannerThread::rkPhp)) {
        ProjectPhpItems.clear();
        // With no current project the cache stays empty.
        if (!Project.isEmpty())
            LoadPhpItemsFromDatabase(ProjectPhpItems, true, Project);
    }
}

void TCodeIndexItems::LoadCss()
{
    // Calling LoadPhp first lets a project switch empty this cache before its own flag is read.
    LoadPhp(); // notices a project switch
    if (TakeFlag(TLibraryScannerThread::rkCss)) {
        ProjectCssItems.clear();
        if (!FLoadedProject.isEmpty())
            LoadCssItemsFromDatabase(ProjectCssItems, FLoadedProject);
    }
}

void TCodeIndexItems::LoadJs()
{
    LoadPhp();
    if (TakeFlag(TLibraryScannerThread::rkJs)) {
        FreeJsItems(ProjectJsItems);
        if (!FLoadedProject.isEmpty())
            LoadJsItemsFromDatabase(ProjectJsItems, FLoadedProject);
    }
}

// Builds the list in one merge pass over the project items, in their stored order, and the library
// items sorted by name. On equal names the project item is taken first. Library items are added
// only when their kind matches a requested type. Text is lowered to match an item's
// ContextElement; an item without a context matches any text.
bool TCodeIndexItems::GetLibItemsCSS(const QString &Text0, const QList<TCSSItemType> &Types, TCSSItems &Items,
                                     bool IncludeProject, bool IncludeLibraries)
{
    const QString Text = Text0.toLower();
    Items.clear();
    LoadCss();
    TDefaultACItems Lib;
    if (IncludeLibraries && DocumentLibraryItemsHook)
        DocumentLibraryItemsHook(1, QString(), Lib);
    // A stable sort keeps entries with the same name next to each other, so the merge can skip all
    // of them at once.
    std::stable_sort(Lib.begin(), Lib.end(),
                     [](const TDefaultACItem &A, const TDefaultACItem &B) { return A.itName < B.itName; });
    const TCSSItems &Project = ProjectCssItems;
    qsizetype j = 0;
    size_t i = 0;
    while (j < Project.size() || i < Lib.size()) {
        const QString P = j < Project.size() ? Project[j].Name : QString();
        const QString L = i < Lib.size() ? Lib[i].itName : QString();
        // An empty name marks a list that is used up, so the other side is forced. Example:
        // project list done, L "btn": c becomes -1 and the library branch runs.
        int c = QString::compare(L, P, Qt::CaseSensitive);
        if (L.isEmpty() && !P.isEmpty())
            c = 1;
        else if (P.isEmpty() && !L.isEmpty())
            c = -1;
        // c >= 0 means the project name sorts first or ties. Example: P "a", L "b" gives c > 0, so
        // "a" is taken before "b".
        if (!P.isEmpty() && c >= 0) {
            const TCSSItem &X = Project[j];
            const bool Add = IncludeProject && (X.ContextElement.isEmpty() || X.ContextElement == Text) &&
                             Types.contains(X.ItemType);
            if (Add) {
                Items.append(X);
                // When the project item was added, library entries with the same name are skipped,
                // so that name appears once.
                if (L == P)
                    while (i < Lib.size() && Lib[i].itName == P)
                        ++i;
            }
            ++j;
        } else if (!L.isEmpty()) {
            const TDefaultACItem &Y = Lib[i];
            const bool Wanted = (Y.itType == ditCssClass && Types.contains(TCSSItemType::citCSSClass)) ||
                                (Y.itType == ditCssId && Types.contains(TCSSItemType::citCSSId)) ||
                                (Y.itType == ditCssVar && Types.contains(TCSSItemType::citCssVar));
            if (IncludeLibraries && Wanted) {
                TCSSItem Item;
                Item.Name = Y.itName;
                // The library item's description is carried in FilePath.
                Item.FilePath = Y.description;
                Item.ItemType = Types.contains(TCSSItemType::citCSSClass) ? TCSSItemType::citCSSClass
                                : Types.contains(TCSSItemType::citCSSId)  ? TCSSItemType::citCSSId
                                                                          : TCSSItemType::citCssVar;
                Items.append(Item);
                const QString Name = Y.itName;
                // Each library name is added once, even when several entries share it.
                while (i < Lib.size() && Lib[i].itName == Name)
                    ++i;
            } else {
                ++i;
            }
        } else {
            // both empty names: step past them
            if (j < Project.size())
                ++j;
            else
                ++i;
        }
    }
    return !Items.isEmpty();
}

namespace {
// The parent named by a class item's inheritance note, up to its first ":".
QString ParentOf(const TPhpItem &Item)
{
    // Example: "Base:Iface" gives "Base"; a note without a colon is returned whole.
    const int Colon = Item.inheritanceInfo.indexOf(QLatin1Char(':'));
    return Colon < 0 ? Item.inheritanceInfo : Item.inheritanceInfo.left(Colon);
}

// With no class C, Types filters by kind. With a class, only the members of C pass and Types is
// not applied. NoMembers drops every member. A kept member is relabelled with the requested class,
// so members of a parent A appear under the asked class B.
void AddFiltered(const TPhpItem &X, const QString &C, const QSet<int> &Types, bool NoMembers, const QString &ClassName,
                 TPhpItems &Items)
{
    if (NoMembers && !X.ClassName.isEmpty())
        return;
    if (C.isEmpty() && !Types.isEmpty() && !Types.contains(int(X.ItemType)))
        return;
    if (!C.isEmpty() && X.ClassName != C)
        return;
    TPhpItem Copy = X;
    if (!ClassName.isEmpty() && !Copy.ClassName.isEmpty())
        Copy.ClassName = ClassName;
    Items.append(std::move(Copy));
}

// The members of ClassName and of its ancestors, each class walked once
// (notes naming each other as parents end the walk). True when the class
// item named ClassName names a parent.
bool WalkClasses(const TPhpItems &Source, const QSet<int> &Types, bool NoMembers, const QString &ClassName,
                 TPhpItems &Items, QSet<QString> &Visited)
{
    bool Found = false;
    QString C = ClassName;
    // Visited ends cycles: if A names B and B names A, the walk stops after B. With an empty
    // ClassName the loop runs once over all items.
    do {
        Visited.insert(C);
        QString Next;
        for (const TPhpItem &X : Source) {
            if (!C.isEmpty() && X.ItemType == pitClass && X.Name == C) {
                // When several class items share the name, the last one decides the next class to
                // walk.
                Next = ParentOf(X);
                if (C == ClassName && !Next.isEmpty())
                    Found = true;
            }
            AddFiltered(X, C, Types, NoMembers, ClassName, Items);
        }
        C = Visited.contains(Next) ? QString() : Next;
    } while (!C.isEmpty());
    return Found;
}
} // namespace

// Appends the project walk, then the library walk. If the library has no class item of that name
// naming a parent, it falls back to the library's ClassExtends lists. The library walk runs even
// when IncludeLibraries is false; Lib is then empty.
bool TCodeIndexItems::GetPhpItems(const QSet<int> &Types, TPhpItems &Items, bool NoMembers, const QString &ClassName,
                                  bool IncludeProject, bool IncludeLibraries)
{
    Items.clear();
    LoadPhp();
    TPhpItems Lib;
    if (IncludeLibraries && LibraryPhpItemsHook)
        LibraryPhpItemsHook(Lib);
    QSet<QString> Walked;
    if (IncludeProject)
        WalkClasses(ProjectPhpItems, Types, NoMembers, ClassName, Items, Walked);
    // Reset so the library walk starts fresh; what it visits then keeps the fallback from listing
    // those classes twice.
    Walked.clear();
    const bool Found = WalkClasses(Lib, Types, NoMembers, ClassName, Items, Walked);
    if (!Found && !ClassName.isEmpty()) {
        // ClassName may list several classes separated by "/". Parents found on the way are
        // appended to Names, so the loop reaches them too. Example: "X/Y" with X extending "P,Q"
        // walks X, Y, P and Q.
        QStringList Names = ClassName.split(QLatin1Char('/'));
        QString PreviousBase;
        for (int k = 0; k < Names.size(); ++k) {
            const QString Name = Names[k];
            QString Base;
            for (const TPhpItem &X : Lib)
                if (X.ItemType == pitClass && X.Name == Name) {
                    Base = X.ClassExtends;
                    break;
                }
            // a class the walk above went through has its members listed already
            for (const TPhpItem &X : Lib)
                if (X.ClassName == Name && !Walked.contains(Name))
                    AddFiltered(X, Name, Types, NoMembers, ClassName, Items);
            if (!Base.isEmpty() && Base != PreviousBase) {
                // Pieces already in Names are not appended again, which keeps the loop finite.
                const QStringList Pieces = Base.split(QLatin1Char(','));
                PreviousBase = Pieces.first();
                for (const QString &Piece : Pieces)
                    if (!Piece.isEmpty() && !Names.contains(Piece))
                        Names.append(Piece);
            }
        }
    }
    return !Items.isEmpty();
}

bool TCodeIndexItems::GetPhpItems(const QString &ClassName, const QSet<int> &Types, bool NoClassMembers,
                                  TPhpItems &Items) const
{
    // The lookups of the PHP members append; the caches are the index's own state.
    TPhpItems Found;
    // The const_cast is needed because loading updates the caches; unlike the other overload, this
    // one appends to Items instead of clearing it.
    const_cast<TCodeIndexItems *>(this)->GetPhpItems(Types, Found, NoClassMembers, ClassName, true, true);
    Items.append(Found);
    return !Found.isEmpty();
}

void TCodeIndexItems::GetProjectJsItems(TPArrJsItems &Items)
{
    LoadJs();
    CopyJsItemsDeep(ProjectJsItems, Items);
}

void TCodeIndexItems::ScanProjectFiles(const QString &ProjectName, const QString &FileTypes, const QString &Folders,
                                       const QString &FileName, const QStringList &ExcludeFilters,
                                       const QString &RootFolder, bool EmptyFirst)
{
    // Folders holds "|"-separated entries; empty entries are dropped.
    if (ProjectName.isEmpty())
        return;
    QStringList FolderList;
    for (const QString &F : Folders.split(QLatin1Char('|')))
        if (!F.isEmpty())
            FolderList << F;
    const QString Legacy = GetProjectLibraryXmlFile(ProjectName);
    if (QFileInfo::exists(Legacy))
        QFile::remove(Legacy);
    CreateProjectDatabase(ProjectName);
    if (!FScanner)
        return;
    // With a FileName, only that file is queued, and only when it lies under a listed folder.
    // Example: folder "src//" is trimmed to "src"; "src/a.php" is queued, "srcx/a.php" is not.
    if (!FileName.isEmpty()) {
        for (QString Folder : FolderList) {
            while (Folder.size() > 1 && Folder.endsWith(QLatin1Char('/')))
                Folder.chop(1);
            if (FileName.startsWith(Folder + QLatin1Char('/'))) {
                FScanner->AddQueueItem(ProjectName, FileName, FileTypes, ExcludeFilters, RootFolder);
                break;
            }
        }
        return;
    }
    // A full scan stops any running scan before the database may be emptied, so no job writes into
    // it meanwhile.
    FScanner->AbortScanningAndWait(5000);
    if (EmptyFirst)
        ClearProjectDatabase(ProjectName);
    FScanner->StartScanning(ProjectName, FileTypes, {}, FolderList, ExcludeFilters, RootFolder, false);
}

void TCodeIndexItems::QueueSavedFileScan(const QString &FileName)
{
    if (!CurrentProjectHook)
        return;
    const TCodeIndexProject P = CurrentProjectHook();
    // The library paths are joined with "|" because ScanProjectFiles splits them on that
    // character.
    ScanProjectFiles(P.Name, P.FileTypes, P.LibraryPaths.join(QLatin1Char('|')), FileName, P.ExcludeFilters,
                     P.RootFolder, false);
}

// Only the PHP cache is emptied; CSS is only flagged, and the script cache is neither emptied nor
// flagged here.
void TCodeIndexItems::InvalidateProjectItemCaches()
{
    ProjectPhpItems.clear();
    FRefresh[TLibraryScannerThread::rkPhp] = true;
    FRefresh[TLibraryScannerThread::rkCss] = true;
}

// The caches keep their items until the next request for each kind reloads them.
void TCodeIndexItems::MarkItemCachesForReload()
{
    for (bool &f : FRefresh)
        f = true;
}

namespace {
// The SQLite main file and its write-ahead log and shared-memory files, which are moved or removed
// together.
const char *const DatabaseFileSuffixes[] = {"", "-wal", "-shm"};
}

void TCodeIndexItems::RenameProjectLibraryFile(const QString &OldName, const QString &NewName)
{
    // The legacy file is no longer read: it only goes.
    QFile::remove(GetProjectLibraryXmlFile(OldName));
    const QString Old = GetProjectDatabaseFile(OldName);
    const QString New = GetProjectDatabaseFile(NewName);
    if (Old == New)
        return;
    // The scanner is stopped before files are moved, so no job writes to the old name during the
    // rename.
    if (FScanner)
        FScanner->AbortScanningAndWait(5000);
    if (QFileInfo::exists(Old)) {
        // Existing target files go first, so a leftover "-wal" of the new name is never paired
        // with the moved main file.
        for (const char *Suffix : DatabaseFileSuffixes)
            QFile::remove(New + QLatin1String(Suffix));
        for (const char *Suffix : DatabaseFileSuffixes)
            if (QFileInfo::exists(Old + QLatin1String(Suffix)))
                QFile::rename(Old + QLatin1String(Suffix), New + QLatin1String(Suffix));
    }
    InvalidateProjectItemCaches();
}

void TCodeIndexItems::DeleteProjectLibraryFile(const QString &Name)
{
    QFile::remove(GetProjectLibraryXmlFile(Name));
    // Stopped first, so a running job does not write to files being removed.
    if (FScanner)
        FScanner->AbortScanningAndWait(5000);
    const QString File = GetProjectDatabaseFile(Name);
    for (const char *Suffix : DatabaseFileSuffixes)
        QFile::remove(File + QLatin1String(Suffix));
    InvalidateProjectItemCaches();
}

#include "completionengine.h"
#include "jstypes.h"
#include "../foundation/constants.h"
#include "langutil_pagestyles.h"

#include "../foundation/appfolders.h"

// Points at the Items of the live TCodeIndex; null otherwise.
TCodeIndexItems *CodeIndexItems = nullptr;

std::function<void(const QString &Message)> CodeLibraryErrorHook;
// Lets the free StartPreCacheFiles reach the live TCodeIndex.
static TCodeIndex *ProgramCodeIndex = nullptr;

namespace {
void ReportLibraryError(const ELibraryFileError &Error)
{
    // When CodeLibraryErrorHook is set it alone receives the message; otherwise the message goes
    // to the warning output and the code-index log.
    const QString Message = QStringLiteral("Code library file not read: ") + QString::fromStdString(Error.what());
    if (CodeLibraryErrorHook) {
        CodeLibraryErrorHook(Message);
        return;
    }
    qWarning("%s", qPrintable(Message));
    if (CodeIndexLogHook)
        CodeIndexLogHook(Message);
}
} // namespace

TCodeIndex::TCodeIndex()
{
    // The globals and hooks capture this object; the destructor resets each of them.
    ProgramCodeIndex = this;
    LibraryScanner = &Scanner;
    CodeIndexItems = &Items;
    CodeLibraries = &Libraries;
    GetLibItemsCSSHook = [this](const QString &Text, const QList<TCSSItemType> &Types, TCSSItems &Found,
                                bool IncludeProject, bool IncludeLibraries) {
        return Items.GetLibItemsCSS(Text, Types, Found, IncludeProject, IncludeLibraries);
    };
    CodeIndexLogFileHook = [this](const QString &LogFile) { Scanner.SetLogFileName(LogFile); };
    // The index's own lines join the scanner's in the log file ("-loglibrary").
    CodeIndexLogHook = [this](const QString &Line) { Scanner.WriteLog(Line); };
    // A malformed library file costs its items, never the request.
    DocumentLibraryItemsHook = [this](int DocType, const QString &Object, TDefaultACItems &Found) {
        TPArrJsItems Js;
        TPhpItems Php;
        try {
            // Only Found is kept; the script and PHP items gathered here are discarded.
            Libraries.GetLibraryItems(Object, {DocType}, Found, Js, Php);
        } catch (const ELibraryFileError &Error) {
            // On a malformed library file Found is emptied, dropping partial results and anything
            // already in it.
            Found.clear();
            ReportLibraryError(Error);
        }
    };
    LibraryPhpItemsHook = [this](TPhpItems &Found) {
        TDefaultACItems Default;
        TPArrJsItems Js;
        TPhpItems Php;
        try {
            Libraries.GetLibraryItems(QString(), {dtPHP}, Default, Js, Php);
            // Found is appended to only after the read succeeds, so an error leaves it unchanged.
            Found.append(Php);
        } catch (const ELibraryFileError &Error) {
            ReportLibraryError(Error);
        }
    };
    GetLibItemsHTMLHook = [this](bool Tags, bool Attributes, THtmlItems &Found) {
        try {
            return Libraries.GetLibItemsHTML(Tags, Attributes, Found);
        } catch (const ELibraryFileError &Error) {
            ReportLibraryError(Error);
            return false;
        }
    };
    // Script completion: the members of a library object (every kind).
    LibraryJsItemsHook = [this](const QString &ObjectName, TPArrJsItems &Found) {
        try {
            Libraries.GetLibraryJsItems({}, Found, ObjectName);
        } catch (const ELibraryFileError &Error) {
            ReportLibraryError(Error);
        }
    };
}

TCodeIndex::~TCodeIndex()
{
    // The hooks and globals are reset before the threads stop, so no lookup reaches members being
    // destroyed.
    GetLibItemsCSSHook = nullptr;
    CodeIndexLogFileHook = nullptr;
    CodeIndexLogHook = nullptr;
    DocumentLibraryItemsHook = nullptr;
    LibraryPhpItemsHook = nullptr;
    GetLibItemsHTMLHook = nullptr;
    LibraryJsItemsHook = nullptr;
    CodeLibraries = nullptr;
    CodeIndexItems = nullptr;
    ProgramCodeIndex = nullptr;
    LibraryScanner = nullptr;
    // The pre-cache threads end before the scanner they ask: a listing under
    // way stops at the abort flag.
    Scanner.AbortFlag = true;
    for (auto &Thread : FPreCache)
        Thread->Terminate();
    FPreCache.clear();
    // Scanner's destructor aborts and joins.
}

void TCodeIndex::StartPreCacheFiles(const QString &ProjectName, const QStringList &Folders, const QString &FileTypes,
                                    const QString &RootFolder, const QStringList &ExcludeFilters)
{
    // Finished threads are dropped first, so the list holds only threads that may still run.
    FPreCache.remove_if([](const std::unique_ptr<TPreCacheFilesThread> &T) { return T->Finished(); });
    auto Thread = std::make_unique<TPreCacheFilesThread>(Scanner, ProjectName, Folders, FileTypes, ExcludeFilters,
                                                         RootFolder);
    Thread->Start();
    FPreCache.push_back(std::move(Thread));
}

void StartPreCacheFiles(const QString &ProjectName, const QStringList &Folders, const QString &FileTypes,
                        const QString &RootFolder, const QStringList &ExcludeFilters)
{
    // Does nothing while no TCodeIndex exists.
    if (ProgramCodeIndex)
        ProgramCodeIndex->StartPreCacheFiles(ProjectName, Folders, FileTypes, RootFolder, ExcludeFilters);
}
