/*
 * Keeps open, unmodified local documents in step with their files on disk while an agent is
 * attached. Each ReloadTimerTick refreshes the watch list through Watch, takes and clears the flag
 * that the watcher's signals set, and runs ScanDocuments when that flag was set or on every fourth
 * tick. ScanDocuments walks a snapshot of the document windows held through QPointer and reads
 * each file whose age differs from the recorded one. When the lines match, it records the new age;
 * otherwise it replaces the text and updates the encoding, the ages of same-name windows and the
 * previews. FInReload keeps a scan from starting inside another one.
 */
#include "agentreload.h"

#include "agentlog.h"
#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "doctext.h"
#include "docwindow.h"
#include "easysource.h"
#include "fileage.h"
#include "hooks.h"
#include "myunicode.h"
#include "paths.h"
#include "reload.h"
#include "textfile.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace {

bool LocalFileDocument(const TChildForm *W)
{
    // Names starting with '*' and remote paths are excluded, so such windows are neither watched
    // nor scanned.
    return !W->FName.isEmpty() && !W->FName.startsWith(u'*') && !IsRemotePath(W->FName);
}

bool AsciiOnly(const QString &Text)
{
    // Any code unit above 0x7F fails the test; an empty text passes.
    for (QChar c : Text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

// The document's lines equal the lines of the file's text (the way a load
// splits it), breaks aside.
bool SameLines(const TEasyStrings &Lines, const QString &Text)
{
    QStringList disk;
    std::vector<TEasyLineBreak> breaks;
    // The breaks are thrown away, so a file that differs only in its line endings counts as the
    // same.
    SplitDocumentText(Text, disk, breaks);
    if (disk.size() != Lines.Count())
        return false;
    for (int i = 0; i < Lines.Count(); ++i)
        if (Lines.Get(i) != disk[i])
            return false;
    return true;
}

void SetAgeOfSameName(const QString &Name, const TFileAge &Age)
{
    // Every window showing the same file name gets the age, so none of them reads the file again
    // on a later scan.
    for (TChildForm *w : DocumentManager().Children())
        if (w->FName == Name)
            w->FAge = Age;
}

} // namespace

TAgentAutoReload::TAgentAutoReload(QObject *Parent) : QObject(Parent)
{
    // A signal only sets a flag; the next tick decides, so a burst of notifications leads to at
    // most one scan per tick.
    connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, [this] { FChanged = true; });
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { FChanged = true; });
}

void TAgentAutoReload::Watch(const QString &Root)
{
    // The folders and files wanted now: the root, and every open local
    // document's file and folder. A file replaced by a rename drops out of
    // the watcher; it is added again here.
    QSet<QString> wanted;
    if (!Root.isEmpty())
        wanted.insert(Root);
    for (TChildForm *w : DocumentManager().Children())
        if (LocalFileDocument(w) && QFileInfo::exists(w->FName)) {
            wanted.insert(w->FName);
            wanted.insert(QFileInfo(w->FName).absolutePath());
        }
    // The paths watched now; stale ones are removed and only new ones are added, so paths that are
    // still wanted are never re-registered.
    const QStringList now = FWatcher.files() + FWatcher.directories();
    QStringList stale;
    for (const QString &p : now)
        if (!wanted.contains(p))
            stale << p;
    if (!stale.isEmpty())
        FWatcher.removePaths(stale);
    const QSet<QString> have(now.begin(), now.end());
    QStringList add;
    for (const QString &p : wanted)
        if (!have.contains(p))
            add << p;
    // addPaths returns the paths it could not watch; the root is checked against them below.
    const QStringList failed = add.isEmpty() ? QStringList() : FWatcher.addPaths(add);
    // The fallback note is logged once per change of root, not on every tick.
    if (Root != FWatchedRoot) {
        FWatchedRoot = Root;
        if (Root.isEmpty() || failed.contains(Root) || !QFileInfo(Root).isDir())
            AgentLog(QStringLiteral("change notification unavailable for ") + Root +
                     QStringLiteral(" - falling back to slow polling"));
    }
}

void TAgentAutoReload::ReloadTimerTick(bool Attached, const QString &Root)
{
    // 1.
    if (!Attached || ApplicationClosing)
        return;
    // 2. to 4.
    Watch(Root);
    // The flag is taken and cleared together, so a change reported after this point counts toward
    // the next tick.
    const bool changed = FChanged;
    FChanged = false;
    // 5. and 6.
    ++FReloadTick;
    // Example: with no notifications, ticks 4, 8 and 12 scan; a notification before tick 5 makes
    // tick 5 scan too. A tick that arrives while a scan is still running is skipped.
    if ((changed || FReloadTick % 4 == 0) && !FInReload)
        ScanDocuments();
}

void TAgentAutoReload::ScanDocuments()
{
    FInReload = true;
    // The guard clears the flag on every exit from the scan, including an exception.
    auto done = qScopeGuard([this] { FInReload = false; });
    // 7.
    for (const QPointer<TChildForm> &w : [] {
             QList<QPointer<TChildForm>> list;
             for (TChildForm *c : DocumentManager().Children())
                 list << c;
             return list;
         }()) {
        if (!w)
            continue;
        // a.
        const QString name = w->FName;
        // Windows with no recorded age, or whose file is gone, are left alone.
        if (!LocalFileDocument(w) || w->FAge.IsEmpty() || !QFileInfo::exists(name))
            continue;
        // b.
        if (GetFileAge(name) == w->FAge || !w->EditSource() || w->EditSource()->Modified())
            continue;
        // c.
        const TEncoding *encoding = nullptr;
        bool detected = false;
        QString text;
        try {
            // A read that throws skips this window; its age still differs, so a later scan tries
            // again.
            text = ReadTextFileEx(name, encoding, detected, true);
        } catch (const std::exception &) {
            continue;
        }
        // With AnsiUtf8 set, a file detected as single-byte but holding only ASCII is taken as
        // UTF-8 without BOM, so the document is not switched to the single-byte encoding.
        if (AnsiUtf8 && encoding && encoding->IsSingleByte() && AsciiOnly(text))
            encoding = NoBOMUtf8Encoding;
        // d.
        const TFileAge age = GetFileAge(name);
        // e. The same lines: only the new age is recorded.
        if (SameLines(w->EditSource()->Strings(), text)) {
            // Recording the age makes the next scan's age comparison match, so the file is not
            // read again until it changes.
            SetFileAgeAllViews(w->Document(), age);
            SetAgeOfSameName(name, age);
            continue;
        }
        // f.
        AgentLog(QStringLiteral("auto-reload (changed on disk while CLI connected): ") + name);
        // The reload can destroy the window, hence the check just after it.
        ReloadDocumentText(w->Document(), text, false, true, true);
        ++FReloads;
        if (!w)
            continue;
        // The encoding is changed only when one was detected and it differs from the window's.
        if (detected && encoding && encoding != w->TextEncoding)
            SetTextEncodingAllViews(w->Document(), encoding);
        // The window's age after the reload is copied to the other windows of the same file.
        SetAgeOfSameName(name, w->FAge);
        RefreshVisiblePreviews(name);
    }
}
