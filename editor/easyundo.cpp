/*
 * Keeps the undo, redo and macro record lists for an editor and replays them against a host that
 * does the actual text changes. Edits arrive through the Add* methods, which stamp each record
 * with the host's current operation and its grouping state. Undo and Redo share one replay loop:
 * it takes records off the list RedoList() returns, or off the macro list's cursor while a macro
 * plays, and hands each to ExecuteUndoRecord inside paired host update calls. After each step
 * FinishReselect selects text that the step reinserted.
 */
#include "easyundo.h"

#include "easyclasses.h"

#include <cstring>

namespace {

// Maps each operation to its opposite, so a recorded macro replayed through the undo path repeats
// the original edit instead of reverting it; any other operation passes through unchanged.
TEasyOperation SwapMacroOperation(TEasyOperation op)
{
    switch (op) {
    case oprInsert: return oprDelete;
    case oprDelete: return oprInsert;
    case oprJoin: return oprBreak;
    case oprBreak: return oprJoin;
    default: return op;
    }
}

// True for macro operations whose data is a TEasyMacroCode rather than a length or string record.
bool CarriesCode(TEasyOperation op)
{
    return op == oprMacroNavigating || op == oprMacroDelete || op == oprMacroProcessBlock
           || op == oprMacroSetSelection || op == oprMacroProcessKey;
}

// Reads four bytes as a little-endian signed integer, so bytes 04 03 02 01 give 0x01020304.
int32_t ReadInt32(const uint8_t *p)
{
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return int32_t(v);
}

// Writes the value low byte first; -1 becomes four 0xFF bytes, and ReadInt32 turns them back into
// -1.
void WriteInt32(uint8_t *p, int32_t value)
{
    const uint32_t v = uint32_t(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Restores a flag when a run ends, also by an exception.
struct FlagRestore {
    // Refers to the caller's flag; the destructor writes back the value captured at construction.
    bool &flag;
    bool value;
    ~FlagRestore() { flag = value; }
};

// Restores the undo-run flag through its setter.
template <typename Set>
struct RunRestore {
    Set set;
    bool value;
    ~RunRestore() { set(value); }
};
// Lets a lambda setter be passed without naming its closure type.
template <typename Set>
RunRestore(Set, bool) -> RunRestore<Set>;

} // namespace

// Classifies inserted text: a single letter, digit, '-' or '_' gives 1; any other text with a
// character above 32 gives 0; text made only of characters at or below 32, or the empty string,
// gives 2. So "a" gives 1, "ab" gives 0 and " \t" gives 2.
uint8_t EasyInsertRunClass(const QString &s)
{
    if (s.size() == 1) {
        const char16_t c = s[0].unicode();
        if (c == u'-' || c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            return 1;
    }
    for (QChar c : s)
        if (c.unicode() > 32)
            return 0;
    return 2;
}

// Packs the selection into a fixed byte layout: the two selection types in bytes 0 and 1, the
// anchor as little-endian integers in bytes 4 to 7 and 8 to 11, the command in byte 12 and the
// line-end flag in byte 13. Bytes 2 and 3 keep whatever value Bytes starts with.
TEasyMacroSelectBlock TEasyMacroSelectBlock::Make(uint8_t oldSelType, uint8_t selType, QPoint anchor, uint8_t command,
                                                  bool lineEnd)
{
    TEasyMacroSelectBlock b;
    b.Bytes[0] = oldSelType;
    b.Bytes[1] = selType;
    WriteInt32(&b.Bytes[4], anchor.x());
    WriteInt32(&b.Bytes[8], anchor.y());
    b.Bytes[12] = command;
    b.Bytes[13] = lineEnd ? 1 : 0;
    return b;
}

QPoint TEasyMacroSelectBlock::Anchor() const
{
    return QPoint(ReadInt32(&Bytes[4]), ReadInt32(&Bytes[8]));
}

// Reads bytes 0 to 3 as one integer, so the old selection type lands in the low byte and the new
// type in the next one, together with bytes 2 and 3.
int32_t TEasyMacroSelectBlock::FirstValue() const
{
    return ReadInt32(&Bytes[0]);
}

// String records come from a pooled allocator because edits can create them in large numbers.
std::shared_ptr<TStoreStringRec> EasyNewStringRec()
{
    return std::allocate_shared<TStoreStringRec>(TPooledAllocator<TStoreStringRec>());
}

const TStoreStringRec *TEasyUndoRecord::StringRec() const
{
    const auto *p = std::get_if<std::shared_ptr<const TStoreStringRec>>(&Data);
    return p ? p->get() : nullptr;
}

// Gives the length from whichever form the record holds: a plain integer, a string record's Len,
// or 0 for anything else.
int TEasyUndoRecord::InsertLength() const
{
    if (const auto *n = std::get_if<int32_t>(&Data))
        return *n;
    if (const TStoreStringRec *rec = StringRec())
        return rec->Len;
    return 0;
}

// ---------------------------------------------------------------- list

const TEasyUndoRecord &TEasyUndoList::Get(int index) const
{
    if (index < 0 || index >= Count())
        EasyListIndexError(index);
    return FItems[size_t(index)];
}

// Replaces every record at once and moves the replay cursor back to the first one.
void TEasyUndoList::Assign(TEasyUndoRecords records)
{
    FItems = std::move(records);
    FCurItem = 0;
}

// Drops each record's shared data before the vector goes away.
void TEasyUndoList::Clear()
{
    for (int i = 0; i < Count(); ++i)
        FreeRecordData(i);
    // Swapping with an empty vector releases the capacity as well, which clear() would keep.
    TEasyUndoRecords().swap(FItems);
}

void TEasyUndoList::FreeRecordData(int index)
{
    if (index >= 0 && index < Count())
        FItems[size_t(index)].Data = std::monostate();
}

void TEasyUndoList::DeleteLast()
{
    if (FItems.empty())
        return;
    FreeRecordData(Count() - 1);
    FItems.pop_back();
}

// A negative start is treated as 0; an empty tail gives false.
bool TEasyUndoList::HasEditRecordFrom(int index) const
{
    for (size_t i = size_t(std::max(index, 0)); i < FItems.size(); ++i)
        if (FItems[i].IsEditRecord())
            return true;
    return false;
}

// Also true for an empty list, so bare caret markers alone never make undo or redo available.
bool TEasyUndoList::OnlyEmptyRecords() const
{
    for (const TEasyUndoRecord &r : FItems)
        if (!r.IsBare())
            return false;
    return true;
}

// ---------------------------------------------------------------- manager

TEasyUndoManager::TEasyUndoManager(TEasyUndoHost &host) : FHost(host)
{
}

// Builds an undo record stamped with the host's current operation and appends it to UndoList();
// each call clears FSingleOperation.
void TEasyUndoManager::AddUndoRecord(TEasyOperation operation, TEasyUndoData data, uint8_t multiCharUndo,
                                     uint8_t ownBreak)
{
    // Caret moves in a row inside a group are one move: replaying them
    // backwards passes through the same ends, and a replace-all over a large
    // file then keeps one move between two replacements, not three.
    const auto *move = std::get_if<TEasyNavigateDelta>(&data);
    // For example, grouped moves of (1,0) and then (2,-1) under one operation leave a single
    // record of (3,-1).
    if (move && operation == oprNavigate && FLockUndoCount > 0 && !FSingleOperation && !UndoList().IsEmpty()) {
        TEasyUndoRecord &last = UndoList().LastForUpdate();
        auto *before = std::get_if<TEasyNavigateDelta>(&last.Data);
        if (before && last.Operation == oprNavigate && last.Grouped && last.CurOperation == FHost.CurrentOperation()) {
            before->DeltaX += move->DeltaX;
            before->DeltaY += move->DeltaY;
            return;
        }
    }
    TEasyUndoRecord r;
    r.Operation = operation;
    r.CurOperation = FHost.CurrentOperation();
    r.Grouped = FLockUndoCount > 0;
    // Inside a group only the first record carries SingleOperation, which is the flag the replay
    // loop uses to end the step after it.
    r.SingleOperation = FSingleOperation && !(r.Grouped && FGroupHasRecord);
    if (r.Grouped)
        FGroupHasRecord = true;
    r.Data = std::move(data);
    r.MultiCharUndo = multiCharUndo;
    r.OwnBreak = ownBreak;
    UndoList().Add(std::move(r));
    FSingleOperation = false;
}

// Unlike AddUndoRecord, never merges caret moves and marks single-operation on every record made
// while the flag is set, grouped or not.
void TEasyUndoManager::AddMacroRecord(TEasyOperation operation, TEasyUndoData data, uint8_t multiCharUndo)
{
    TEasyUndoRecord r;
    r.Operation = operation;
    r.CurOperation = FHost.CurrentOperation();
    r.Grouped = FLockUndoCount > 0;
    r.SingleOperation = FSingleOperation;
    r.Data = std::move(data);
    r.MultiCharUndo = multiCharUndo;
    FMacroList.Add(std::move(r));
    FSingleOperation = false;
}

// With UndoOnlyChanges the length travels with the caret position, so replay can jump there before
// undoing; otherwise only the integer is kept.
void TEasyUndoManager::AddEditUndoRecord(TEasyOperation operation, int32_t value, uint8_t multiCharUndo)
{
    if (FHost.UndoOptions().UndoOnlyChanges) {
        auto rec = EasyNewStringRec();
        rec->Pt = FHost.CurrentPosition();
        rec->Len = value;
        AddUndoRecord(operation, std::shared_ptr<const TStoreStringRec>(std::move(rec)), multiCharUndo);
    } else {
        AddUndoRecord(operation, value, multiCharUndo);
    }
}

// Macro operations keep their value as a code and drop multiCharUndo; other operations store a
// length the same way AddEditUndoRecord does.
void TEasyUndoManager::AddMacroRecordEx2(TEasyOperation operation, int32_t len, uint8_t multiCharUndo)
{
    if (CarriesCode(operation)) {
        AddMacroRecord(operation, TEasyMacroCode{len, 0}, 0);
    } else if (FHost.UndoOptions().UndoOnlyChanges) {
        auto rec = EasyNewStringRec();
        rec->Pt = FHost.CurrentPosition();
        rec->Len = len;
        AddMacroRecord(operation, std::shared_ptr<const TStoreStringRec>(std::move(rec)), multiCharUndo);
    } else {
        AddMacroRecord(operation, len, multiCharUndo);
    }
}

// Copies the caller's record into a fresh pooled one, so later changes to rec do not reach the
// stored record.
void TEasyUndoManager::AddStringUndoRecord(TEasyOperation operation, const TStoreStringRec &rec,
                                           uint8_t multiCharUndo)
{
    auto copy = EasyNewStringRec();
    *copy = rec;
    AddUndoRecord(operation, std::shared_ptr<const TStoreStringRec>(std::move(copy)),
                  multiCharUndo);
}

// An unlock without a matching lock is ignored.
void TEasyUndoManager::UnlockUndo()
{
    if (FLockUndoCount <= 0)
        return;
    // Only the outermost unlock ends the group, and it closes it with a block marker, also in the
    // macro while one is being recorded.
    if (--FLockUndoCount == 0 && FHost.UndoOptions().AllowUndo) {
        AddUndoRecord(oprBlockUndo, std::monostate(), 0);
        if (Recording())
            AddMacroRecord(oprBlockUndo, std::monostate(), 0);
    }
}

// Needs undo allowed and at least one record that carries data.
bool TEasyUndoManager::UndoAvailable() const
{
    return FHost.UndoOptions().AllowUndo && !FUndoList.OnlyEmptyRecords();
}

bool TEasyUndoManager::RedoAvailable() const
{
    return FHost.UndoOptions().AllowUndo && !FRedoList.OnlyEmptyRecords();
}

void TEasyUndoManager::SetInUndo(bool value)
{
    FInUndo = value;
    FHost.InUndoChanged(value);
}

// Starting a recording discards the previous macro.
void TEasyUndoManager::StartRecordingMacro()
{
    FMacroList.Clear();
    FHost.SetMacroState(TEasyEditSourceMacroState::csRecordingMacro);
}

// Replays the recorded macro from its first record through the undo path; the macro state returns
// to csNoAction on every exit, exceptions included.
void TEasyUndoManager::PlayMacro()
{
    if (FHost.ReadOnly())
        return;
    struct StateRestore {
        TEasyUndoHost &host;
        ~StateRestore() { host.SetMacroState(TEasyEditSourceMacroState::csNoAction); }
    } restore{FHost};
    FHost.SetMacroState(TEasyEditSourceMacroState::csPlayingMacro);
    FMacroList.SetCurItem(0);
    const int n = FMacroList.Count();
    // Each Undo call consumes at least one record, so n calls is enough; once the cursor passes
    // the end, further calls return at once.
    for (int i = 0; i < n; ++i)
        Undo();
}

// Runs Undo in redo mode; both flags go back to their values from before the call on every exit.
void TEasyUndoManager::Redo()
{
    RunRestore restoreInUndo{[this](bool v) { SetInUndo(v); }, FInUndo};
    FlagRestore restoreRedoing{FRedoing, FRedoing};
    // Undo toggles FInUndo again, so the two toggles cancel and the replay runs with FInUndo at
    // its earlier value and FRedoing set.
    SetInUndo(!FInUndo);
    FRedoing = true;
    Undo();
}

// Replays one step: a run of bare caret markers, then records that share the first record's
// operation or are grouped, up to a block boundary or a single-operation break.
void TEasyUndoManager::Undo()
{
    const TEasyUndoOptions options = FHost.UndoOptions();
    const bool playing = Playing();
    // While a macro plays only its cursor counts.
    if (playing ? !(FMacroList.CurItem() >= 0 && FMacroList.CurItem() < FMacroList.Count())
                : !(options.AllowUndo && !UndoList().IsEmpty()))
        return;
    // The emptiness test above runs before FInUndo is toggled; records are then read from the list
    // RedoList() returns after the toggle.
    if (FHost.ReadOnly())
        return;

    RunRestore restoreInUndo{[this](bool v) { SetInUndo(v); }, FInUndo};
    if (!playing)
        SetInUndo(!FInUndo);
    TEasyUndoList &list = playing ? FMacroList : RedoList();
    auto atEnd = [&] { return playing ? list.CurItem() >= list.Count() : list.IsEmpty(); };
    auto current = [&]() -> const TEasyUndoRecord & { return playing ? list.Get(list.CurItem()) : list.Last(); };
    auto consume = [&] {
        if (playing)
            list.SetCurItem(list.CurItem() + 1);
        else
            list.DeleteLast();
    };

    // Leading caret-move markers without data go in one update of their own.
    // A block marker is not one of them: it opens its group's walk.
    if (current().IsBare() && current().Operation != oprBlockUndo) {
        FHost.BeginSourceUpdate(oprNavigate);
        try {
            while (!atEnd() && current().IsBare() && current().Operation != oprBlockUndo) {
                FHost.RaiseUndoState();
                // Copied because consume() may pop the record that current() refers to.
                const TEasyUndoRecord r = current();
                ExecuteUndoRecord(r);
                consume();
            }
        } catch (...) {
            FHost.EndSourceUpdate();
            throw;
        }
        FHost.EndSourceUpdate();
        if (atEnd()) {
            FinishReselect(oprNavigate);
            return;
        }
    }

    // The step's operation comes from its first record; a later record with another operation ends
    // the step unless it is grouped.
    const TEasyOperation first = current().CurOperation;
    bool startedWithBlock = current().Operation == oprBlockUndo;
    // 255 means no run class seen yet; the first nonzero MultiCharUndo becomes the step's run.
    uint8_t run = 255;
    FHost.BeginSourceUpdate(first);
    FHost.BeginBlockUpdate();
    try {
        while (!atEnd()) {
            FHost.RaiseUndoState();
            const TEasyUndoRecord r = current();
            if (r.CurOperation != first && !r.Grouped)
                break;
            if (run == 255 && r.MultiCharUndo != 0)
                run = r.MultiCharUndo;
            // A block marker is replayed only when it opens the step; once the first record is
            // done, the next marker ends the step.
            if (r.Operation == oprBlockUndo && !startedWithBlock)
                break;
            ExecuteUndoRecord(r);
            // A playing macro advances exactly one record per call.
            if (playing) {
                consume();
                break;
            }
            consume();
            // A group that began its action ends the step at its first record
            // unless updates of one operation are merged.
            if (r.SingleOperation && r.Grouped && !options.GroupUndo)
                break;
            // Typed characters of one run undo together. The record below a caret move decides
            // when the next record is a move: with run 1 and a next record of class 1 the loop
            // goes on, and with class 0 it stops unless SplitSurrogateAtCaret reports true.
            if (r.SingleOperation && !r.Grouped && !options.GroupUndo) {
                if (list.IsEmpty())
                    break;
                const TEasyUndoRecord &next = list.Last();
                bool sameRun;
                if (next.Operation != oprNavigate)
                    sameRun = next.MultiCharUndo == run;
                else
                    sameRun = list.Count() >= 2 && list.Get(list.Count() - 2).MultiCharUndo == run;
                // Never leave half of a surrogate pair behind.
                if (!sameRun && !FHost.SplitSurrogateAtCaret())
                    break;
            }
            startedWithBlock = false;
        }
    } catch (...) {
        // Unwinds in the same order as the normal exit before passing the exception on.
        FinishReselect(first);
        FHost.EndBlockUpdate();
        FHost.EndSourceUpdate();
        throw;
    }
    FinishReselect(first);
    FHost.EndBlockUpdate();
    FHost.EndSourceUpdate();
}

// When the step reinserted deleted text, selects from the first reinserted position over the
// deleted characters plus two per rebroken line; 5 characters and two line breaks give length 9.
// The length is 0 when nothing was selected, for oprOther, or after an insert or break was undone
// in the same step.
void TEasyUndoManager::FinishReselect(TEasyOperation operation)
{
    if (FDelUndoFixFlag) {
        const int length = FDelUndoFixLen < 1 || operation == oprOther || FDelUndoFixSpoiled
                               ? 0
                               : FDelUndoFixLen + FDelUndoFixNlLen;
        // The caret stays where the replayed records left it: later steps
        // count their caret moves from there.
        FHost.SelectAfterUndo(FDelUndoFixPos, length);
        FDelUndoFixFlag = false;
        FDelUndoFixLen = 0;
    }
    // These reset after every step, whether or not a selection was made.
    FDelUndoFixNlLen = 0;
    FDelUndoFixSpoiled = false;
}

void TEasyUndoManager::ExecuteUndoRecord(const TEasyUndoRecord &record)
{
    const bool playing = Playing();
    const TStoreStringRec *rec = record.StringRec();
    const TEasyUndoOptions options = FHost.UndoOptions();
    // Only stored-change records carry a position, so only they move the caret before replay.
    if (options.UndoOnlyChanges && !playing && rec
        && (record.Operation == oprInsert || record.Operation == oprDelete || record.Operation == oprJoin
            || record.Operation == oprBreak))
        FHost.JumpTo(rec->Pt.x(), rec->Pt.y());

    // A played macro runs each edit forward, so a recorded insert reinserts its string.
    const TEasyOperation op = playing ? SwapMacroOperation(record.Operation) : record.Operation;
    switch (op) {
    case oprNavigate:
        if (const auto *d = std::get_if<TEasyNavigateDelta>(&record.Data))
            FHost.Navigate(-d->DeltaX, -d->DeltaY);
        else
            AddUndoRecord(oprNavigate, std::monostate(), 0);
        break;
    case oprInsert:
        // Undoing an insert after a reinsert in the same step moves the text, so the pending
        // selection length is no longer trusted.
        FDelUndoFixSpoiled |= FDelUndoFixFlag;
        FHost.DeleteString(record.InsertLength());
        break;
    case oprDelete:
        // The first reinsert fixes the selection start; later ones in the step only add to its
        // length.
        if (rec) {
            FHost.InsertStringWithData(rec->AString, rec->AData, false, playing ? QByteArray() : rec->Breaks);
            if (!FDelUndoFixFlag) {
                FDelUndoFixPos = rec->Pt;
                FDelUndoFixFlag = true;
            }
            FDelUndoFixLen += rec->Sel;
        }
        break;
    case oprJoin:
        // Each rebroken line adds two to the selection length that FinishReselect uses.
        FDelUndoFixNlLen += 2;
        FHost.BreakString(playing ? 0 : record.OwnBreak);
        break;
    case oprBreak:
        FDelUndoFixSpoiled |= FDelUndoFixFlag;
        FHost.JoinStrings();
        break;
    case oprBlockUndo:
        // The marker is recorded again through AddUndoRecord, so the group keeps its boundary
        // there too.
        AddUndoRecord(oprBlockUndo, std::monostate(), 0);
        break;
    case oprUpdateLine:
        if (const auto *lines = std::get_if<std::shared_ptr<TEasyLineTextsRec>>(&record.Data); lines && *lines)
            FHost.ExchangeLineTexts(*lines);
        break;
    case oprUpdateData:
        if (rec) {
            FHost.PutDataAt(rec->Pt, rec->AData);
            FHost.ChangedLine(rec->Pt.y());
        }
        break;
    case oprMacroNavigating:
    case oprMacroProcessBlock:
    case oprMacroDelete:
    case oprMacroProcessKey:
    case oprMacroSetSelection: {
        // Turns the operation's offset from oprMacroNavigating into the id given to the macro
        // callback.
        static const int ids[] = {1, 4, 0, 2, 3, 6, 5}; // by op - oprMacroNavigating
        const auto *code = std::get_if<TEasyMacroCode>(&record.Data);
        ExecuteMacroOperation(ids[op - oprMacroNavigating], code ? code->Code : 0, TEasyUndoData());
        break;
    }
    case oprMacroSelectBlock: {
        const auto *block = std::get_if<TEasyMacroSelectBlock>(&record.Data);
        ExecuteMacroOperation(2, block ? block->FirstValue() : 0, record.Data);
        break;
    }
    case oprKeyPressDoInsertString:
        // The typed character travels in the string record.
        ExecuteMacroOperation(7, 0, record.Data);
        break;
    default:
        break;
    }
}

// Without a callback set, macro operations do nothing.
void TEasyUndoManager::ExecuteMacroOperation(int id, int code, const TEasyUndoData &data)
{
    if (OnExecuteMacroOperation)
        OnExecuteMacroOperation(id, code, data);
}

// Decides whether the text differs from the saved state, using FSaveModifiedIdx.
bool TEasyUndoManager::ComputeModified() const
{
    if (!FHost.UndoOptions().UndoAfterSave)
        return FUndoList.HasEditRecordFrom(0);
    // Without UndoAfterSave any edit record in the undo list means modified; with it only records
    // at or after the save index count.
    const int saved = FSaveModifiedIdx;
    if (saved <= FUndoList.Count())
        return FUndoList.HasEditRecordFrom(std::max(saved, 0));
    // The save point lies in the redo list: with 3 undo records, 4 redo records and a save index
    // of 5, redo records from index 2 are checked. A negative n means the save point is gone, so
    // the text counts as modified.
    const int n = FRedoList.Count() + FUndoList.Count() - saved;
    if (n < 0)
        return true;
    return FRedoList.HasEditRecordFrom(n);
}

void TEasyUndoManager::ClearAll()
{
    FUndoList.Clear();
    FRedoList.Clear();
    FMacroList.Clear();
}

// All three lists are cleared first, so no record in the old form stays in a list once the option
// changes.
void TEasyUndoManager::SetUndoOnlyChanges(bool value)
{
    ClearAll();
    FUndoList.SetUndoOnlyChanges(value);
    FRedoList.SetUndoOnlyChanges(value);
    FMacroList.SetUndoOnlyChanges(value);
}
