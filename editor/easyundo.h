#pragma once
// Undo, redo and keystroke macros of a text source. Every change the source
// makes is logged as a record; undo executes records from the top of the
// undo list through the source's ordinary edit primitives, which log their
// inverse into the redo list, so redo is the same procedure with the lists
// exchanged. A macro is a third list played forwards through the same
// executor with insert/delete and join/break swapped.
//
// Columns and lines count from 0. A deleted text may span lines: it then
// holds "\r\n" between them, and lengths count each break as 2 characters,
// so one record covers a whole block.
#include "easyoperations.h"
#include "largememory.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

// Text payload of deletes, data updates and typed macro characters.
struct TStoreStringRec {
    QString AString; // the text
    QString AData;   // one 16-bit data code per character of AString
    QPoint Pt;       // (column, line)
    int Len = 0;
    int Sel = 0; // selection length to restore after undoing a delete
    // The own break of each line break in AString, in order (0 = the
    // document's break, else TEasyLineBreak + 1); empty: all the document's.
    QByteArray Breaks;
};

// The caret move of a navigate record.
struct TEasyNavigateDelta {
    int32_t DeltaX = 0;
    int32_t DeltaY = 0;
    bool operator==(const TEasyNavigateDelta &) const = default;
};

// The editor command code of a view-level macro step (for
// oprMacroSetSelection the selection type); the second value is always 0.
struct TEasyMacroCode {
    int32_t Code = 0;
    int32_t Reserved = 0;
    bool operator==(const TEasyMacroCode &) const = default;
};

// A recorded selection step, 16 bytes: byte 0 old selection type, byte 1
// selection type, bytes 4-7 anchor column, 8-11 anchor line (little-endian),
// byte 12 navigation command code, byte 13 line-end flag.
struct TEasyMacroSelectBlock {
    std::array<uint8_t, 16> Bytes{};
    static TEasyMacroSelectBlock Make(uint8_t oldSelType, uint8_t selType, QPoint anchor, uint8_t command,
                                      bool lineEnd);
    uint8_t OldSelType() const { return Bytes[0]; }
    uint8_t SelType() const { return Bytes[1]; }
    QPoint Anchor() const;
    uint8_t Command() const { return Bytes[12]; }
    bool LineEnd() const { return Bytes[13] != 0; }
    // The first 32 bits, little-endian.
    int32_t FirstValue() const;
    bool operator==(const TEasyMacroSelectBlock &) const = default;
};

// Lines whose texts were exchanged in place (easystrings.h).
struct TEasyLineTextsRec;

// Payloads are never changed once recorded, so copies of a record (macro
// lists copied by the host) share them. The one exception is the line texts
// of an oprUpdateLine record: executing the record exchanges them back and
// hands the same payload, now holding the texts taken out, to the record of
// the other list; the executed record is removed at once.
using TEasyUndoData = std::variant<std::monostate, int32_t, TEasyNavigateDelta, TEasyMacroCode, TEasyMacroSelectBlock,
                                   std::shared_ptr<const TStoreStringRec>, std::shared_ptr<TEasyLineTextsRec>>;

struct TEasyUndoRecord {
    TEasyOperation Operation = oprNavigate;
    // The operation of the outermost update open when the record was added.
    TEasyOperation CurOperation = oprNavigate;
    // Added while LockUndo was in force.
    bool Grouped = false;
    // The first record of its user action.
    bool SingleOperation = false;
    TEasyUndoData Data;
    // Typing-run class: 1 one word character inserted, 2 blanks only, 0 other.
    uint8_t MultiCharUndo = 0;
    // oprJoin: the own break the first line had before the join (0 = the
    // document's break, else TEasyLineBreak + 1); undo gives it back.
    uint8_t OwnBreak = 0;

    bool HasData() const { return Data.index() != 0; }
    // Neither grouped nor carrying data.
    bool IsBare() const { return !Grouped && !HasData(); }
    bool IsEditRecord() const { return Operation != oprNavigate && Operation != oprBlockUndo; }
    const TStoreStringRec *StringRec() const;
    // The length an insert record took: its integer or its string record's Len.
    int InsertLength() const;
};

// Records are kept in chunks: a list that grows by a long group never moves
// or copies the records already in it. The chunks come from the pool of a
// large document's memory: a replace-all over a large file adds records by
// the hundred thousand.
using TEasyUndoRecords = std::deque<TEasyUndoRecord, TPooledAllocator<TEasyUndoRecord>>;

// A new string record, from the same pool.
std::shared_ptr<TStoreStringRec> EasyNewStringRec();

class TEasyUndoList
{
public:
    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    const TEasyUndoRecord &Get(int index) const;
    const TEasyUndoRecord &operator[](int index) const { return Get(index); }
    const TEasyUndoRecord &Last() const { return Get(Count() - 1); }
    // The last record for a change in place (nothing but merging caret
    // moves); the list must not be empty.
    TEasyUndoRecord &LastForUpdate() { return FItems.back(); }
    const TEasyUndoRecords &Items() const { return FItems; }
    void Add(TEasyUndoRecord record) { FItems.push_back(std::move(record)); }
    // Replaces the whole list (a host restoring a stored macro).
    void Assign(TEasyUndoRecords records);

    // Releases every payload, then empties the list.
    void Clear();
    // Releases the payload of record Index; its Data becomes empty.
    void FreeRecordData(int index);
    // Removes the last record (nothing on an empty list).
    void DeleteLast();
    // Some record at an index >= max(Index, 0) is an edit record.
    bool HasEditRecordFrom(int index) const;
    // Every record is bare.
    bool OnlyEmptyRecords() const;

    bool UndoOnlyChanges() const { return FUndoOnlyChanges; }
    void SetUndoOnlyChanges(bool value) { FUndoOnlyChanges = value; }
    // The play cursor of a macro.
    int CurItem() const { return FCurItem; }
    void SetCurItem(int value) { FCurItem = value; }

private:
    TEasyUndoRecords FItems;
    bool FUndoOnlyChanges = false;
    int FCurItem = 0;
};

// The source options undo reads.
struct TEasyUndoOptions {
    bool AllowUndo = true;
    bool GroupUndo = true;
    bool UndoOnlyChanges = false;
    bool UndoAfterSave = false;
};

// What undo needs from the text source: its edit primitives (which record
// their own inverse through TEasyUndoManager::AddUndoRecord), its update
// brackets and the caret.
class TEasyUndoHost
{
public:
    virtual ~TEasyUndoHost() = default;
    virtual TEasyUndoOptions UndoOptions() const = 0;
    virtual bool ReadOnly() const = 0;
    // The operation of the outermost open update.
    virtual TEasyOperation CurrentOperation() const = 0;
    virtual QPoint CurrentPosition() const = 0;
    virtual void JumpTo(int x, int y) = 0;
    virtual void Navigate(int deltaX, int deltaY) = 0;
    // Breaks: the own break of each line break in S (see TStoreStringRec).
    virtual void InsertStringWithData(const QString &s, const QString &data, bool disableSpellingCheck,
                                      const QByteArray &breaks) = 0;
    virtual void DeleteString(int len) = 0;
    virtual void JoinStrings() = 0;
    // The line before the new break ends with OwnBreak (0 = the document's).
    virtual void BreakString(uint8_t ownBreak) = 0;
    virtual void PutDataAt(QPoint pt, const QString &codes) = 0;
    // Puts the texts Rec holds into its lines and keeps the texts taken out
    // in Rec, recording the inverse (a host that never records line texts
    // has nothing to do).
    virtual void ExchangeLineTexts(const std::shared_ptr<TEasyLineTextsRec> &rec) { (void)rec; }
    virtual void BeginSourceUpdate(TEasyOperation operation) = 0;
    virtual void EndSourceUpdate() = 0;
    virtual void BeginBlockUpdate() = 0;
    virtual void EndBlockUpdate() = 0;
    // Raises the undo state for the current update.
    virtual void RaiseUndoState() = 0;
    virtual TEasyEditSourceMacroState MacroState() const = 0;
    virtual void SetMacroState(TEasyEditSourceMacroState value) = 0;
    // An undo run began (true) or ended: new records go to the redo list.
    virtual void InUndoChanged(bool) {}
    // The changed range widens to Line as an edit.
    virtual void ChangedLine(int line) = 0;
    // The active view drops its selection and selects Length characters
    // (line breaks counting 2) from Pos; Length 0 only drops it. The caret
    // does not move.
    virtual void SelectAfterUndo(QPoint pos, int length) = 0;
    // The character before the caret is a high surrogate without its low
    // half, or the one at the caret a low surrogate without its high half.
    virtual bool SplitSurrogateAtCaret() const = 0;
};

// The three lists of a source and the undo, redo and macro procedures.
class TEasyUndoManager
{
public:
    explicit TEasyUndoManager(TEasyUndoHost &host);

    // The list new records go to: the redo list while an undo runs, else the
    // undo list. RedoList is the other one.
    TEasyUndoList &UndoList() { return FInUndo ? FRedoList : FUndoList; }
    TEasyUndoList &RedoList() { return FInUndo ? FUndoList : FRedoList; }
    // The lists themselves, whatever runs.
    TEasyUndoList &Undos() { return FUndoList; }
    TEasyUndoList &Redos() { return FRedoList; }
    TEasyUndoList &MacroList() { return FMacroList; }
    bool InUndo() const { return FInUndo; }

    // The outermost update began: the next record is the first of an action.
    void BeginOutermostUpdate() { FSingleOperation = true; }
    void AddUndoRecord(TEasyOperation operation, TEasyUndoData data, uint8_t multiCharUndo, uint8_t ownBreak = 0);
    void AddMacroRecord(TEasyOperation operation, TEasyUndoData data, uint8_t multiCharUndo);
    // With UndoOnlyChanges the value travels in a string record with the
    // caret as Pt and Value as Len.
    void AddEditUndoRecord(TEasyOperation operation, int32_t value, uint8_t multiCharUndo);
    // Code-carrying macro steps get a (Len, 0) block; others are wrapped as
    // by AddEditUndoRecord.
    void AddMacroRecordEx2(TEasyOperation operation, int32_t len, uint8_t multiCharUndo);
    // A string record (deletes, data updates) for the undo list.
    void AddStringUndoRecord(TEasyOperation operation, const TStoreStringRec &rec, uint8_t multiCharUndo = 0);

    void LockUndo()
    {
        if (FLockUndoCount++ == 0)
            FGroupHasRecord = false;
    }
    // Leaves a group without recording its marker (a source that records
    // the marker itself).
    void LeaveUndoGroup()
    {
        if (FLockUndoCount > 0)
            --FLockUndoCount;
    }
    // Closing the outermost group adds a block marker (also to a recorded macro).
    void UnlockUndo();
    int LockUndoCount() const { return FLockUndoCount; }

    void Undo();
    void Redo();
    bool UndoAvailable() const;
    bool RedoAvailable() const;

    TEasyEditSourceMacroState MacroState() const { return FHost.MacroState(); }
    bool Recording() const { return FHost.MacroState() == TEasyEditSourceMacroState::csRecordingMacro; }
    bool Playing() const { return FHost.MacroState() == TEasyEditSourceMacroState::csPlayingMacro; }
    void StartRecordingMacro();
    void StopRecordingMacro() { FHost.SetMacroState(TEasyEditSourceMacroState::csNoAction); }
    void PlayMacro();

    virtual void ExecuteUndoRecord(const TEasyUndoRecord &record);
    void ExecuteMacroOperation(int id, int code, const TEasyUndoData &data);
    // A restored selection goes to the active view: the caret does not move.
    std::function<void(QPoint pos, int length)> OnSelectAfterUndo;
    // Replays view-level macro steps: ID 1 navigating, 2 select block, 3
    // process block, 4 delete, 5 key, 6 set selection (Code = the command
    // code or selection type), 7 typed string (Data = the string record).
    std::function<void(int id, int code, const TEasyUndoData &data)> OnExecuteMacroOperation;

    // Saved point := undo-list length.
    void SetJustSaved() { FSaveModifiedIdx = FUndoList.Count(); }
    int SaveModifiedIdx() const { return FSaveModifiedIdx; }
    // Modified as the two lists tell it after an edit.
    bool ComputeModified() const;
    // Empties all three lists (a new text, a change of UndoOnlyChanges).
    void ClearAll();
    void SetUndoOnlyChanges(bool value);

    // While a delete runs inside Undo (not Redo): the selection length to
    // record is 0 when the view had no selection.
    bool UndoingNotRedoing() const { return FInUndo && !FRedoing; }

    virtual ~TEasyUndoManager() = default;

private:
    void FinishReselect(TEasyOperation operation);
    void SetInUndo(bool value);

    TEasyUndoHost &FHost;
    TEasyUndoList FUndoList;
    TEasyUndoList FRedoList;
    TEasyUndoList FMacroList;
    bool FInUndo = false;
    bool FRedoing = false;
    int FLockUndoCount = 0;
    bool FSingleOperation = false;
    // A record was added since the outermost LockUndo: a group is one user
    // action, so only its first record may begin one.
    bool FGroupHasRecord = false;
    int FSaveModifiedIdx = -1;
    bool FDelUndoFixFlag = false;
    int FDelUndoFixLen = 0;
    int FDelUndoFixNlLen = 0;
    // Text was taken away after the re-selected text came back: its place
    // is no longer known, nothing is selected.
    bool FDelUndoFixSpoiled = false;
    QPoint FDelUndoFixPos;
};

// Run class of an inserted text: 1 for one word character (- 0-9 A-Z _ a-z),
// 2 for blanks only (characters <= 32), else 0.
uint8_t EasyInsertRunClass(const QString &s);
