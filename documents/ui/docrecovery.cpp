#include "docrecovery.h"

#include "filenames.h"
#include "docsave.h"

#include "childform.h"
#include "childformmanager.h"
#include "docloader.h"
#include "documentarea.h"
#include "doctext.h"
#include "filelists.h"
#include "fileage.h"
#include "folding.h"
#include "hooks.h"
#include "memorystate.h"
#include "myunicode.h"
#include "qf_documents.h"
#include "recovery.h"

#include "constants.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "paths.h"
#include "uitexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <memory>

#include <algorithm>
#include <memory>

std::function<QString(TChildForm *)> PreviewFileChoiceHook;
std::function<void(TChildForm *, const QString &)> SetPreviewFileChoiceHook;

// ---------------------------------------------------------------------------
// Document memory

// The largest file read back to place the caret of discarded edits.
constexpr qint64 kMemoryRereadLimit = 64 * 1024 * 1024;

void SaveDocumentMemory(TChildForm *Form, bool SkipFolding)
{
    if (!Form || IsUntitledName(Form->FName) || !Form->EditSource() || !Form->Editor)
        return;
    const QString file = DocumentMemoryFileName();
    if (file.isEmpty())
        return;
    const TDocumentMemoryOptions opts = CurrentDocumentMemoryOptions();
    TEasyEdit &e = Form->Editor->Editor();
    TCustomEasyEditSource *s = Form->EditSource();
    TDocumentMemory m;
    m.Cursor = e.SelStart();
    m.TopLine = e.WindowLine();
    if (s->Modified() && !IsRemotePath(Form->FName)) {
        // Edits left unsaved (discarded on closing): the offset is the
        // caret's line and column in the file as it stays on disk.
        QString disk;
        const TEncoding *encoding = nullptr;
        // The line and the column in characters of the offset.
        const TEasyStrings &lines = s->Strings();
        // (from the line store's block totals, not a walk over the lines).
        const int count = lines.Count();
        qint64 start = 0;
        int line = lines.LineAtOffset(m.Cursor, 2, start);
        qint64 rest = m.Cursor - start;
        if (line >= count) {
            line = std::max(count - 1, 0);
            rest = m.Cursor - lines.LineOffset(line, 2);
        } else if (line + 1 < count && rest > lines.Item(line).FText.TextLength()) {
            ++line; // inside the break: the next line's start
            rest = 0;
        }
        if (QFileInfo(Form->FName).size() <= kMemoryRereadLimit &&
            ReadDocumentFile(Form->FName, disk, encoding, false))
            m.Cursor = MemoryOffsetInText(disk, line, int(std::max<qint64>(rest, 0)));
        else
            m.Cursor = 0; // nothing to hold it against: the file opens at its start
    }
    for (int n = 0; n < 10; ++n) {
        QPoint p;
        if (s->FindBookMark(n, p))
            m.Bookmarks[size_t(n)] = p.y();
    }
    if (!SkipFolding && opts.Folding)
        m.Folding = GetFoldingState(*s);
    if (PreviewFileChoiceHook)
        m.PreviewFile = PreviewFileChoiceHook(Form);
    WriteDocumentMemory(file, Form->FName, m, opts, SkipFolding);
}

void LoadDocumentMemory(TChildForm *Form)
{
    if (!Form || IsUntitledName(Form->FName) || !Form->EditSource() || !Form->Editor)
        return;
    TDocumentMemory m;
    if (!ReadDocumentMemory(DocumentMemoryFileName(), Form->FName, m))
        return;
    const TDocumentMemoryOptions opts = CurrentDocumentMemoryOptions();
    TEasyEdit &e = Form->Editor->Editor();
    TCustomEasyEditSource *s = Form->EditSource();
    if (opts.CursorPos) {
        // Stored offsets count every break as 2, whatever the file's breaks.
        if (MemoryCursorFits(m.Cursor, e.GetTextLen()))
            e.SetSelStart(m.Cursor);
        const int lines = e.LineCount();
        const int rows = lines > 0 ? e.DisplayRow(QPoint(0, lines - 1)) + 1 : 0;
        if (MemoryTopLineFits(m.TopLine, rows))
            e.SetRestoredWindowLine(m.TopLine);
        const QPoint caret = e.CurrentPosition();
        s->PlaceNavigateBackMark(caret.y(), caret.x(), caret, true);
    }
    if (opts.Bookmarks)
        for (int n = 0; n < 10; ++n)
            if (MemoryBookmarkFits(m.Bookmarks[size_t(n)], e.LineCount()))
                s->SetBookMark(n, QPoint(0, m.Bookmarks[size_t(n)]));
    if (opts.PreviewFile && !m.PreviewFile.isEmpty() && SetPreviewFileChoiceHook)
        SetPreviewFileChoiceHook(Form, m.PreviewFile);
    if (opts.Folding && !m.Folding.IncCollapse.isEmpty())
        SetFoldingState(*s, m.Folding);
}

// ---------------------------------------------------------------------------
// File lists

QStringList OpenDocumentListEntries(bool IncludeUntitled)
{
    QStringList out;
    QSet<const TCustomEasyEditSource *> done;
    for (TChildForm *w : DocumentManager().Children()) {
        if (w->FlagClosed || done.contains(w->EditSource()))
            continue;
        done.insert(w->EditSource());
        if (!IsUntitledName(w->FName))
            out << w->FName;
        else if (IncludeUntitled)
            out << RecoveryListLine(w->FName, w->Caption());
    }
    return out;
}

bool SaveOpenFileList(const QString &FileName, bool IncludeUntitled)
{
    return WriteFileList(FileName, OpenDocumentListEntries(IncludeUntitled));
}

// Untitled captions "UntitledN.ext": the counter of a new run starts above
// every restored N, so no new document takes a restored one's copy.
static void RaiseUntitledCounterPast(const QString &Caption)
{
    static const QRegularExpression re(QStringLiteral("^Untitled(\\d+)"));
    const QRegularExpressionMatch m = re.match(Caption);
    if (m.hasMatch()) {
        bool ok = false;
        const int n = m.captured(1).toInt(&ok);
        if (ok && n > UntitledCounter)
            UntitledCounter = n;
    }
}

int OpenFileList(const QString &FileName, bool Restore)
{
    QStringList lines;
    ReadFileList(FileName, lines);
    const QString folder = QFileInfo(FileName).absolutePath();
    int opened = 0;
    BeginOpenFilesBatch();
    for (const QString &line : lines) {
        if (Restore) {
            const TRecoveryListEntry e = ParseRecoveryListEntry(line);
            const QString copy = RecoveryCopyName(RecoveryFolder(), e.Name, e.Caption);
            if (!copy.isEmpty() && FileFacts(copy).Exists) {
                // A copy that cannot be read is named by the loader and kept.
                if (RestoreRecoveredDocument(copy, e.Name, e.Caption))
                    ++opened;
                continue;
            }
            if (IsUntitledName(e.Name))
                continue;
            if (IsRemotePath(e.Name) || IsRegularFilePath(e.Name))
                opened += OpenFile(e.Name, true) ? 1 : 0;
        } else {
            const QString name = ResolveListEntry(line, folder);
            if (IsUntitledName(name))
                continue;
            if (IsRemotePath(name) || IsRegularFilePath(name))
                opened += OpenFile(name, true) ? 1 : 0;
        }
    }
    EndOpenFilesBatch();
    return opened;
}

// ---------------------------------------------------------------------------
// Crash recovery

TRecoveryWriter &RecoveryWriter()
{
    static TRecoveryWriter *w = new TRecoveryWriter(); // lives for the whole process
    return *w;
}

QString DocumentRecoveryFileName(const QString &FName, const QString &Caption)
{
    const QString path = RecoveryCopyName(RecoveryFolder(), FName, Caption);
    if (!path.isEmpty())
        RecoveryWriter().Cancel(path);
    return path;
}

// Sources whose copy is being written (they stay dirty meanwhile).
static QSet<const TCustomEasyEditSource *> &PendingCopies()
{
    static QSet<const TCustomEasyEditSource *> s;
    return s;
}

static void MarkDirty(const TCustomEasyEditSource *Source)
{
    for (TChildForm *w : DocumentManager().Children())
        if (w->EditSource() == Source)
            w->FlagIsDirty = true;
}

// The zones of the document area as last written to "layout.dat".
static QByteArray &LastRecoveryLayout()
{
    static QByteArray xml;
    return xml;
}

// "layout.dat": the tabs and splits of the document area, rewritten when
// they changed since the last tick.
static void SaveRecoveryLayout(const QString &Root)
{
    TDocumentArea *area = TDocumentArea::Main();
    if (!area)
        return;
    const QByteArray xml = area->SaveZones();
    if (xml.isEmpty() || xml == LastRecoveryLayout())
        return;
    LastRecoveryLayout() = xml;
    RecoveryWriter().Submit(Root, Root + QStringLiteral("layout.dat"), QString::fromUtf8(xml), NoBOMUtf8Encoding,
                            [](bool Ok) {
                                if (!Ok)
                                    LastRecoveryLayout().clear();
                            });
}

// A slice takes about a millisecond: a key typed meanwhile waits for one.
qint64 RecoverySliceUnits = qint64(256) << 10;
// A document longer than a slice is copied in slices (a 5 MB script copied
// at once held up the key typed during the tick for 10 to 40 ms).
qint64 RecoverySliceThreshold = RecoverySliceUnits;

namespace {
qint64 LargestGather = 0;
void NoteGather(qint64 Units)
{
    LargestGather = std::max(LargestGather, Units);
}
} // namespace

qint64 RecoveryLargestGather()
{
    return LargestGather;
}

namespace {

// Sources whose text the document's encoding could not hold in a copy.
QSet<const TCustomEasyEditSource *> &Utf8RecoveryCopies()
{
    static QSet<const TCustomEasyEditSource *> s;
    return s;
}

// The copy of a large document, gathered between events: each step copies
// and encodes about a slice of lines and hands the bytes to the writer, so
// the main thread never holds up input for the whole text, and at most a
// few slices wait in memory. The copy is always one whole text that the
// document held:
//  - an edit that begins at or after the first line not gathered yet (such
//    as typing at the end) goes into the copy as it goes on;
//  - an edit that stays inside the lines gathered so far and adds or
//    removes none (such as typing at the start) leaves the copy as the text
//    before it: the lines still to gather are as they were;
//  - after such an edit, an edit below the gathered lines, and any edit
//    that reaches across them, adds or removes gathered lines or whose
//    lines cannot be told, drops the copy (the next pause starts over).
// Either way the document stays dirty for one more copy after it. A cancel
// of its path or the document closing drops the copy too.
class TSlicedRecoveryCopy : public QObject
{
public:
    TSlicedRecoveryCopy(TChildForm *Form, TCustomEasyEditSource *Source, std::shared_ptr<TRecoveryPieces> Pieces)
        : FForm(Form), FSource(Source), FPieces(std::move(Pieces)), FStamp(Source->Strings().ChangeStamp()),
          FCount(Source->Strings().Count()),
          FEncoding(Form->TextEncoding && !Utf8RecoveryCopies().contains(Source) ? Form->TextEncoding
                                                                                : MyUtf8Encoding)
    {
        // The end of every change of the source tells where it began and
        // ended.
        Source->AddNotifier(this, [this](TCustomEasyEditSource *Sender, TEasySourceNotification *Param) {
            if (Param || FTouched)
                return;
            const quint64 stamp = Sender->Strings().ChangeStamp();
            if (stamp == FStamp)
                return;
            const int first = Sender->FirstChangedLine(), last = Sender->LastChangedLine();
            const int count = Sender->Strings().Count();
            if (!FBefore && first >= 0 && first >= FLine) {
                // Below the gathered lines: taken in.
                FStamp = stamp;
                FCount = count;
            } else if (first >= 0 && last >= first && last < FLine && count == FCount) {
                // Inside the gathered lines, none added or removed: the
                // copy is the text before this edit.
                FBefore = true;
                FStamp = stamp;
            } else {
                FTouched = true;
            }
        });
        FTimer.setSingleShot(true);
        connect(&FTimer, &QTimer::timeout, this, [this] { Step(); });
        FTimer.start(0);
    }
    ~TSlicedRecoveryCopy() override
    {
        if (FSource)
            FSource->RemoveNotifier(this);
    }

private:
    void Drop()
    {
        FPieces->Abort();
        if (FSource)
            FSource->RemoveNotifier(this);
        deleteLater();
    }

    void Step()
    {
        if (FPieces->Aborted() || !FForm || FForm->FlagClosed || !FSource || FForm->EditSource() != FSource ||
            FTouched || FSource->Strings().ChangeStamp() != FStamp) {
            Drop();
            return;
        }
        if (FPieces->Full()) {
            FTimer.start(2); // the writer catches up
            return;
        }
        const TEasyStrings &lines = FSource->Strings();
        const int count = lines.Count();
        QString text;
        const int first = FLine;
        while (FLine < count && (FLine == first || text.size() < RecoverySliceUnits)) {
            const TEasyStringItem &item = lines.Item(FLine);
            text.append(item.FText.TextData(), item.FText.TextLength());
            if (FLine + 1 < count || lines.TrailingLineBreak())
                text += LineBreakChars(LineBreakAfter(lines, FLine));
            ++FLine;
        }
        NoteGather(text.size());
        QByteArray bytes;
        if (!FEncoding->GetBytes(text, bytes)) {
            // A character the encoding has no code for: this copy goes, and
            // the next one is made in UTF-8 with a byte-order mark, as a
            // copy made at once would be.
            Utf8RecoveryCopies().insert(FSource);
            Drop();
            return;
        }
        if (first == 0)
            bytes.prepend(FEncoding->GetPreamble());
        FPieces->Push(std::move(bytes));
        if (FLine >= count) {
            FPieces->Finish();
            FSource->RemoveNotifier(this);
            deleteLater();
            return;
        }
        FTimer.start(0);
    }

    QPointer<TChildForm> FForm;
    QPointer<TCustomEasyEditSource> FSource;
    std::shared_ptr<TRecoveryPieces> FPieces;
    // The line store's stamp of the text the copy agrees with below the
    // gathered lines, and the number of lines then.
    quint64 FStamp;
    int FCount;
    // A gathered line changed: the copy goes at the next step.
    bool FTouched = false;
    // The copy is the text before an edit of gathered lines.
    bool FBefore = false;
    const TEncoding *FEncoding;
    int FLine = 0;
    QTimer FTimer;
};

} // namespace

void AutoSaveRecoveryData()
{
    if (!CrashRecovery)
        return;
    const QString root = RecoveryFolder();
    QSet<const TCustomEasyEditSource *> written;
    int open = 0;
    for (TChildForm *w : DocumentManager().Children()) {
        if (w->FlagClosed)
            continue;
        ++open;
        TCustomEasyEditSource *s = w->EditSource();
        try {
            if (s && written.contains(s)) {
                w->FlagIsDirty = false;
                continue;
            }
            switch (RecoveryStepFor(s != nullptr, s && s->Modified(), w->FlagIsDirty, PendingCopies().contains(s))) {
            case TRecoveryStep::Skip:
                continue;
            case TRecoveryStep::WriteCopy: {
                written.insert(s);
                const QString path = RecoveryCopyName(root, w->FName, w->Caption());
                if (!path.isEmpty()) {
                    PendingCopies().insert(s);
                    const auto done = [s](bool Ok) {
                        PendingCopies().remove(s);
                        if (!Ok)
                            MarkDirty(s);
                    };
                    if (s->Strings().TextUnits() > RecoverySliceThreshold) {
                        auto pieces = std::make_shared<TRecoveryPieces>();
                        RecoveryWriter().SubmitPieces(root, path, pieces, done);
                        new TSlicedRecoveryCopy(w, s, pieces);
                    } else {
                        const QString text = DocumentText(s->Strings());
                        NoteGather(text.size());
                        RecoveryWriter().Submit(root, path, text, w->TextEncoding, done);
                    }
                }
                break;
            }
            case TRecoveryStep::SaveMemory:
                SaveDocumentMemory(w, true);
                break;
            case TRecoveryStep::Nothing:
                break;
            }
            w->FlagIsDirty = false;
        } catch (...) {
            // This window stays dirty; the next one goes on.
        }
    }
    switch (RecoveryListStepFor(open, DocumentTabsChanged)) {
    case TRecoveryListStep::WriteTabs: {
        const QString tabs = root + QStringLiteral("tabs.dat");
        RecoveryWriter().SubmitBytes(root, tabs, FileListBytes(OpenDocumentListEntries(true)),
                                [](bool Ok) {
                                    if (!Ok)
                                        DocumentTabsChanged = true;
                                });
        DocumentTabsChanged = false;
        break;
    }
    case TRecoveryListStep::DeleteLists:
        LastRecoveryLayout().clear();
        for (const char *name : {"tabs.dat", "layout.dat"}) {
            const QString path = root + QLatin1String(name);
            if (QFileInfo::exists(path)) {
                RecoveryWriter().Cancel(path);
                QFile::remove(path);
            }
        }
        DocumentTabsChanged = false;
        break;
    case TRecoveryListStep::Nothing:
        break;
    }
    if (open > 0)
        SaveRecoveryLayout(root);
}

static bool IsPlainAscii(const QString &Text)
{
    for (QChar c : Text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

TChildForm *RestoreRecoveredDocument(const QString &RecoveryFile, const QString &Name, const QString &Caption)
{
    QString text;
    const TEncoding *enc = nullptr;
    if (!ReadDocumentFile(RecoveryFile, text, enc, true))
        return nullptr;
    const bool titled = !IsUntitledName(Name) && !IsRemotePath(Name);
    const bool fileExists = titled && IsRegularFilePath(Name);
    if (fileExists) {
        // The document keeps the encoding of its file: restoring never
        // re-encodes it (a text the file's encoding cannot hold is offered
        // as UTF-8 at the save).
        QString disk;
        const TEncoding *diskEnc = nullptr;
        if (ReadDocumentFile(Name, disk, diskEnc, false) && diskEnc)
            enc = diskEnc;
    }
    if (!fileExists && enc && enc->IsSingleByte() && IsPlainAscii(text) && !RecoveryFile.isEmpty()) {
        // A plain ASCII copy tells nothing of the document's encoding: it
        // keeps the one of new documents.
        enc = EncodingFromType(quint8(DefaultEncoding));
    }
    TChildForm *w = CreateDocumentWindow(Name, Caption, text, true, true, enc);
    if (!w)
        return nullptr;
    if (IsUntitledName(Name))
        RaiseUntitledCounterPast(Caption);
    if (fileExists) {
        // A file changed after the copy was written counts as changed
        // outside: the next save asks before overwriting it.
        const TFileAge fileAge = GetFileAge(Name);
        const TFileAge copyAge = GetFileAge(RecoveryFile);
        if (fileAge.MTimeNs > copyAge.MTimeNs) {
            TFileAge stale = fileAge;
            stale.MTimeNs = copyAge.MTimeNs;
            w->SetFileAgeAllViews(stale);
        }
    }
    return w;
}

bool OfferCrashRecovery()
{
    if (!CrashRecovery)
        return false;
    const QString root = RecoveryFolder();
    const QString tabs = root + QStringLiteral("tabs.dat");
    if (!IsRegularFilePath(tabs))
        return false;
    const TDocPromptButton answer = DocumentPrompt(TDocPromptKind::Information, strLoadRecovery, dpbYes | dpbNo);
    if (answer != dpbYes) {
        DeleteRecoveryFolder(root);
        return false;
    }
    OpenFileList(tabs, true);
    // The tabs and splits of the lost run, once the documents are placed.
    QFile layout(root + QStringLiteral("layout.dat"));
    if (layout.open(QIODevice::ReadOnly)) {
        const QByteArray xml = layout.readAll();
        if (TDocumentArea *area = TDocumentArea::Main())
            QTimer::singleShot(0, area, [area, xml] {
                if (area->LoadZones(xml))
                    if (TChildForm *w = DocumentManager().ActiveChild(); w && w->Editor)
                        w->Editor->setFocus();
            });
    }
    LastRecoveryLayout().clear();
    DocumentTabsChanged = true;
    return true;
}

QString InterruptedSaveQuestion(const QString &FileName)
{
    return QStringLiteral("Saving the file\r\n%1\r\nwas interrupted, so the file may be incomplete.\r\n\r\n"
                          "Would you like to load its content from before the save?")
        .arg(FileName);
}

bool OfferInterruptedSaves()
{
    bool opened = false;
    for (const TInterruptedSave &save : InterruptedSaves()) {
        if (!save.Finished) {
            if (DocumentPrompt(TDocPromptKind::Question, InterruptedSaveQuestion(save.FileName), dpbYes | dpbNo)
                == dpbYes) {
                QString text;
                const TEncoding *enc = nullptr;
                if (!ReadDocumentFile(save.OldCopy, text, enc, true))
                    continue; // named by the loader and kept
                if (CreateDocumentWindow(save.FileName, save.FileName, text, false, true, enc))
                    opened = true;
                else
                    continue;
            }
        }
        DropInterruptedSave(save);
    }
    return opened;
}

void EndCrashRecovery()
{
    RecoveryWriter().CancelAll();
    LastRecoveryLayout().clear();
    PendingCopies().clear();
    if (CrashRecovery)
        DeleteRecoveryFolder(RecoveryFolder());
}

TRecoveryTimer::TRecoveryTimer(QObject *Parent) : QObject(Parent)
{
    Timer.setInterval(3000);
    connect(&Timer, &QTimer::timeout, this, [] { AutoSaveRecoveryData(); });
}

void TRecoveryTimer::Start()
{
    DocumentTabsChanged = true;
    Timer.start();
}

void InstallDocumentRecovery()
{
    LoadDocumentMemoryHook = [](TChildForm *Form) { LoadDocumentMemory(Form); };
    SaveDocumentMemoryHook = [](TChildForm *Form, bool SkipFolding) { SaveDocumentMemory(Form, SkipFolding); };
    GetRecoveryFileNameHook = [](const QString &FName, const QString &Caption) {
        return DocumentRecoveryFileName(FName, Caption);
    };
}
