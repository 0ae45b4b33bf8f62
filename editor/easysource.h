#pragma once
// The text source: the document model behind one or more editor views. It owns
// the line store and the tab stops, holds the caret, links a shared syntax
// parser, and is the only way the text is changed: every edit goes through its
// primitives, which keep the per-line highlighting, the undo records, the marks
// and every attached view consistent.
//
// Coordinates: a caret position is (X = column, Y = line), both from 0. When
// tabs are kept in the text (NeedTabs) X is a display column (tabs expanded to
// their stops); otherwise columns and character indexes coincide. A surrogate
// pair is one character for the caret and the primitives: the caret never
// rests between its halves and no edit splits it. IsDelimiter, IsSpellToken
// and IsStringToken take 1-based character positions ("CharPos", "Index").
//
// Change flow: every change runs between BeginSourceUpdate and EndSourceUpdate;
// brackets nest and only the outermost one notifies the attached views, once,
// with Param = nullptr; the views then read State, the changed range and the
// carets from the source. Coded notifications (oprNavigate, oprUpdateBlock,
// oprUpdateLines, oprLinesCollapsed) pass a TEasySourceNotification.
//
// Highlighting is lazy: ParseToLine tokenises up to the lines a view is about to
// show; after an edit only the lines whose start context (state, save state,
// save-state stack, JSX tag stacks) changed are tokenised again. The parser is
// shared by the documents of a language; this source owns its document's
// parser state (heredoc end rules).
#include "customparser.h"
#include "easymarks.h"
#include "easyoperations.h"
#include "easyundo.h"
#include "easyclasses.h"
#include "easyparser.h"
#include "easystrings.h"
#include "easyutils.h"
#include "tabstops.h"

#include <QIODevice>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>


// Source options; bit n = member of ordinal n.
enum TEasySourceOption : uint32_t {
    srAutoIndent = 1u << 0,
    srBackUnindents = 1u << 1,
    srUseTab = 1u << 2,
    srCursorThroughTabs = 1u << 3,
    srAlwaysOnTabs = 1u << 4,
    srOptimalFill = 1u << 5,
    srSmartTab = 1u << 6,
    srAllowUndo = 1u << 7,
    srGroupUndo = 1u << 8,
    srBeyondEof = 1u << 9,
    srBeyondEol = 1u << 10,
    srMoveUpAtLineBegin = 1u << 11,
    srLeaveTrailSpaces = 1u << 12,
    srLiveSpell = 1u << 13,
    srMoveDownAtLineEnd = 1u << 14,
    srAllowHiddenLines = 1u << 15,
    srHighlightUrls = 1u << 16,
    srUndoOnlyChanges = 1u << 17,
    srAutoCorrect = 1u << 18,
    srUndoAfterSave = 1u << 19,
    srLeaveTabs = 1u << 20,
    srPrevIndent = 1u << 21,
    srTabIndent = 1u << 22,
};
using TEasySourceOptions = uint32_t;
inline constexpr TEasySourceOptions EasyDefaultSourceOptions =
    srAutoIndent | srBackUnindents | srAllowUndo | srGroupUndo | srBeyondEol | srHighlightUrls; // 66947

// What changed during an update; bit n = member of ordinal n.
enum TEasyEditSourceState : uint16_t {
    csParagraphChanged = 1u << 0,
    csPositionChanged = 1u << 1,
    csParserChanged = 1u << 2,
    csEdit = 1u << 3,
    csCountChanged = 1u << 4,
    csUndo = 1u << 5,
    csBookMarkChanged = 1u << 6,
    csLineStyleChanged = 1u << 7,
    csReadOnlyChanged = 1u << 8,
    csBlockChanged = 1u << 9,
    csVisibleChanged = 1u << 10,
    csIncrementalSearchChanged = 1u << 11,
    csInsModeChanged = 1u << 12,
    csModifiedChanged = 1u << 13,
    csLineTrimmed = 1u << 14,
};
using TEasyEditSourceStates = uint16_t;

enum class TEasyWordSelType : uint8_t { wsWord, wsWordAndSpace, wsToNextWord };
enum class TEasySelType : uint8_t { slNone, slStream, slBlock };

// A coded notification. Rect, when set, points to a rectangle owned by the sender.
struct TEasySourceNotification {
    TEasyOperation Code = oprNavigate;
    QRect *Rect = nullptr;
    QPoint Delta;
    QPoint SentDelta;
};

class TCustomEasyEditSource;
class TEasyEditSourceMarks;

// A view's notification procedure: Param is null for the notification that
// ends an update. A view may change Param->Delta of oprNavigate.
using TEasySourceNotifyProc = std::function<void(TCustomEasyEditSource *Sender, TEasySourceNotification *Param)>;
using TWordSpellEvent = std::function<void(TCustomEasyEditSource *Sender, const QString &s, bool &Correct)>;
using TOnExecuteMacroEvent = std::function<void(int ID, int Code, void *AData)>;

// The payload of an undo record, as the primitives describe their change.
struct TEasyUndoPayload {
    QPoint Delta;        // oprNavigate: the caret move
    int Len = 0;         // oprInsert: inserted length; oprDelete: 0
    int RunClass = 0;    // oprInsert: 1 word char, 2 blanks, 0 other
    QString AString;     // oprDelete: the deleted text
    QString AData;       // oprDelete: the deleted characters' codes
    QPoint Pt;           // caret (display position)
    int Sel = 0;         // oprDelete: selection length to restore
    bool HasData = true; // false: the record carries no payload (nil)
    uint8_t OwnBreak = 0; // oprJoin: the own break the first line had
    QByteArray Breaks;    // oprDelete: the own break of each break in AString
    std::shared_ptr<TEasyLineTextsRec> Lines; // oprUpdateLine: the texts taken out
};

// Where the marks, brackets and special words of the source live. The source
// holds one and calls it while editing and highlighting; the default keeps
// nothing. Lines count from 0; CharPos from 1.
class TEasySourceMarks
{
public:
    virtual ~TEasySourceMarks() = default;
    // The caret (Pos) moved text by (DeltaX, DeltaY): answers the states to
    // raise (csBookMarkChanged, csLineStyleChanged) when a mark moved.
    virtual TEasyEditSourceStates ShiftMarks(TCustomEasyEditSource &, QPoint, int, int) { return 0; }
    // Clear: every bookmark goes.
    virtual void ClearMarks(TCustomEasyEditSource &) {}
    // Special-word collection is on and a special word is registered.
    virtual bool NeedSpecialWords(const TCustomEasyEditSource &) const { return false; }
    // A tokenised run of line Line; LineStart is set for the line's first offer,
    // which drops the line's old special words.
    virtual void OfferSpecialWord(TCustomEasyEditSource &, int Line, int CharPos, int Len, int Token, bool LineStart)
    {
        (void)Line, (void)CharPos, (void)Len, (void)Token, (void)LineStart;
    }
};

class TCustomEasyEditSource : public QObject
{
public:
    explicit TCustomEasyEditSource(QObject *AOwner = nullptr);
    ~TCustomEasyEditSource() override;

    // --- properties
    TEasySourceOptions Options() const { return FOptions; }
    void SetOptions(TEasySourceOptions Value);
    TCustomEasyParser *Parser() const { return FParser; }
    void SetParser(TCustomEasyParser *Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    TEasyStrings &Strings() { return *FStrings; }
    const TEasyStrings &Strings() const { return *FStrings; }
    // Assigns the lines into the owned store (an external replacement).
    void SetStrings(const QStringList &Lines);
    QString TabStops() const { return FTabStopList.TabStops(); }
    void SetTabStops(const QString &Value);
    const TTabStopList &TabStopList() const { return FTabStopList; }
    bool UseGlobalSettings() const { return FUseGlobalSettings; }
    // No global settings object exists in this program: only the flag is kept.
    void SetUseGlobalSettings(bool Value) { FUseGlobalSettings = Value; }
    TWordSpellEvent OnWordSpell;
    TOnBeforeNavItemAddEvent OnBeforeNavItemAdded;
    TOnExecuteMacroEvent OnExecuteMacroOperation;

    QPoint CurrentPosition() const { return FCurrentPosition; }
    void SetCurrentPosition(QPoint P) { JumpTo(P.x(), P.y()); }
    QPoint OldPosition() const { return FOldPosition; }
    // The caret as (character index, line).
    QPoint CharacterPos() const;
    const TEasyCharSet &Delimiters() const { return FDelimiters; }
    void SetDelimiters(const TEasyCharSet &Value) { FDelimiters = Value; }
    static TEasyCharSet DefaultDelimiters();
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &Value) { FFileName = Value; }
    bool Focused() const { return FFocused; }
    virtual void SetFocused(bool Value) { FFocused = Value; }
    bool Modified() const { return FModified; }
    void SetModified(bool Value);
    TEasyEditSourceStates State() const { return FChangedState; }
    int FirstChangedLine() const { return FFirstChangedLine; }
    int LastChangedLine() const { return FLastChangedLine; }
    int FirstChangedChar() const { return FFirstChangedChar; }
    int LastChangedChar() const { return FLastChangedChar; }
    int InvalidSyntaxLine() const { return FInvalidSyntaxLine; }
    void SetInvalidSyntaxLine(int Value)
    {
        FOldInvalidSyntaxLine = FInvalidSyntaxLine;
        FInvalidSyntaxLine = Value;
    }
    int OldInvalidSyntaxLine() const { return FOldInvalidSyntaxLine; }
    TEasyEditSourceMacroState MacroState() const { return FMacroState; }
    void SetMacroState(TEasyEditSourceMacroState Value) { FMacroState = Value; }
    const QStringList &SpellTokens() const { return FSpellTokens; }
    void SetSpellTokens(const QStringList &Value);
    const QStringList &StringTokens() const { return FStringTokens; }
    void SetStringTokens(const QStringList &Value);
    const TEasyCharSet &SupportedBrackets() const { return FSupportedBrackets; }
    void SetSupportedBrackets(const TEasyCharSet &Value);
    QString TextAtCursor() const { return GetTextAt(FCurrentPosition, true); }
    int UpdateCount() const { return FUpdateCount; }
    TEasyOperation CurOperation() const { return FCurOperation; }
    QObject *ActiveEdit() const { return FActiveEdit; }
    void SetActiveEdit(QObject *Edit) { FActiveEdit = Edit; }
    bool JumpToBookMarkFlag() const { return FJumpToBookMark; }
    bool UsePages() const { return FUsePages; }
    // Turning page mode on with the caret below the last line brings the
    // caret to the end of the last line.
    void SetUsePages(bool Value);
    bool UseCollapsingMarks() const { return FUseCollapsingMarks; }
    void SetUseCollapsingMarks(bool Value) { FUseCollapsingMarks = Value; }
    bool InUndo() const { return FInUndo; }
    // The undo-list length at the last save; -1 at creation, 0 after a load.
    int SavedPoint() const { return FSaveModifiedIdx; }
    // Marks, brackets and special words; never null (a TEasyEditSourceMarks by default).
    TEasySourceMarks &Marks() { return *FMarks; }
    void SetMarks(std::unique_ptr<TEasySourceMarks> Marks);
    // This document's parser state (heredoc end rules).
    TEasyParserDocState &ParserDocState() { return FDocState; }

    // Public flags set by the hosting application and the views.
    bool SourceHasChanged = false;
    bool SpecDeleted = false;
    bool FTemplateInsFlag = false;
    bool FDoNotExpandLinesAutomatically = false;

    // --- update protocol and views
    virtual void BeginSourceUpdate(TEasyOperation Operation);
    virtual void EndSourceUpdate();
    void ExtendChangedRange(int FirstChar, int LastChar, int FirstLine, int LastLine, bool AddEdit);
    // Raises states in the pending update (callers that re-marked lines raise
    // csParagraphChanged; the views raise csBlockChanged and the like).
    void RaiseState(TEasyEditSourceStates States) { FChangedState |= States; }
    void InvalidateLines(int FromLine, int ToLine);
    // A view registers its procedure once; adding the same View again replaces it.
    void AddNotifier(const void *View, TEasySourceNotifyProc Proc);
    void RemoveNotifier(const void *View);
    int NotifierCount() const { return FNotifierList.Count(); }
    virtual void BeginBlockUpdate();
    virtual void EndBlockUpdate();
    void LinesCollapseChanged();
    virtual void ParserChanged();

    // --- editing primitives (at the caret; they leave the caret where it is)
    virtual void InsertString(const QString &S, bool DisableSpellingCheck = false);
    virtual void InsertStringWithData(const QString &S, const QString &Data, bool DisableSpellingCheck = false);
    // Deletes Len columns at the caret within its line (EasyMaxInt: to the line end).
    virtual void DeleteString(int Len);
    // Joins the caret line with the next: the joined line ends with the
    // break the next line had.
    virtual void JoinStrings();
    // Splits the caret line: the new line below ends with the line's own
    // break, the caret line with OwnBreak (0 = the document's break; see
    // TEasyStrings::OwnBreak).
    virtual void BreakString(uint8_t OwnBreak = 0);
    virtual void AddString(int Index, const QString &S);
    virtual void Clear();

    // --- caret
    void Navigate(int DeltaX, int DeltaY);
    void JumpTo(int Char, int Line);
    void JumpToLine(int Line) { JumpTo(FCurrentPosition.x(), Line); }
    void JumpToChar(int Char) { JumpTo(Char, FCurrentPosition.y()); }
    void MoveLeft();
    void MoveRight() { MoveRightEx(false); }
    void MoveRightEx(bool Force);
    void DeleteLeft();
    void AutoIndentTo(bool Apply, int Col);
    int BackUnindentPos() const;
    bool TrimTrailingSpaces(bool Undoable);
    bool InCollapseMark(int Col, int Line, bool Strict, int &ALen, int &Dif) const;

    // --- queries
    int LineEndCol(int Line) const;
    int GetRealChar(int Line, int Char) const;
    int GetRelativeChar(int Line, int Char) const;
    int GetRelativeCharCache(int Line, int Char, int LenS, int &cacheRes, int &cacheLen, int &cacheP) const;
    bool IsDelimiter(QStringView s, int Index) const;
    void GetWord(QPoint APoint, int &ABegin, int &AEnd, TEasyWordSelType AType) const;
    QString GetTextAt(QPoint Pt, bool CheckWord) const;
    virtual bool NeedTabs() const { return (FOptions & (srUseTab | srLeaveTabs)) != 0; }

    // --- line styles (line -> style index of the view's table)
    int GetLineStyle(int Index) const;
    void SetLineStyle(int Index, int Value);
    void ToggleLineStyle(int Index, int Value);
    virtual void TempHighlightLine(int Index, int StyleIndex);
    virtual void TempUnhighlightLine();

    // --- files
    // False when the stream cannot be read (the text is then unchanged).
    virtual bool LoadFromStream(QIODevice &Stream);
    bool LoadFromFile(const QString &FileName);
    virtual bool SaveToStream(QIODevice &Stream);
    bool SaveToFile(const QString &FileName);
    bool SafeSaveToFile(const QString &FileName) const;
    void SetJustSaved();

    // --- undo groups (the lists live in the undo manager, see UndoManager)
    void LockUndo();
    void UnlockUndo();

    // --- highlighting
    // Tokenises lines FromIndex to ToIndex. A line longer than LineParseSlice
    // characters is tokenised in slices of that many: a call ends after one
    // slice of such a line and the next call resumes it where it stopped
    // (unless the text changed meanwhile: then it starts again), so an edit
    // or a paint never tokenises a whole very long line at once; until its
    // last slice the rest of the line keeps its earlier tokens. Returns the
    // last line completely tokenised (FromIndex - 1 when none). With Units
    // above 0 the call also ends with the line at which Units characters
    // have been tokenised (a slice of work between events).
    int ParseStrings(int FromIndex, int ToIndex, bool NeedParse, qint64 Units = 0);
    // Tokenises up to ToLine completely (long lines included).
    void ParseToLine(int ToLine);
    // The same for a view: at most one slice of a long line per call
    // (LineParsePending tells that more is to come), and with Units above 0
    // whole lines up to about Units characters (ParserStr tells how far).
    void ParseToLineInSlices(int ToLine, qint64 Units = 0);
    void ParseLine(int Index, bool NeedParse) { ParseStrings(Index, Index, NeedParse); }
    bool ReparseLine(int Index);
    static constexpr int LineParseSlice = 65536;
    // While a line longer than a slice is tokenised, the context before
    // every RestartEvery-th character is kept; an edit inside the line keeps
    // the points at least RestartMargin characters before it (a rule may read
    // a little past the token it makes), and the line is tokenised again
    // from the last of them, not from its start.
    static constexpr int RestartEvery = 4096;
    static constexpr int RestartMargin = 1024;
    // A long line is tokenised only in part so far.
    bool LineParsePending() const { return FLineResume.Line >= 0; }
    // Characters tokenised since creation (statistics and tests).
    quint64 TokenisedCharCount() const { return FTokenisedChars; }
    // Characters whose tokens an edit kept, since creation: after an edit
    // inside a long line, tokenising ends where the context meets that of
    // the line's last tokenising again (see FRestarts).
    quint64 KeptTokenCharCount() const { return FTokensKeptAhead; }
    // Token codes are kept for about Budget characters (units) of the text:
    // past that, the codes of lines far from those being tokenised are let
    // go (TEasyStrings::DropCodes), the oldest by position first, so that a
    // very large document once highlighted does not hold a code for every
    // character. A line whose codes went keeps its states; its codes are
    // made again, from the start state it was tokenised from, when they are
    // read. Lines longer than LineParseSlice keep their codes.
    // KeepLines: the lines kept on either side of those being tokenised.
    static constexpr qint64 DefaultCodesBudget = qint64(8) << 20;
    static constexpr int DefaultCodesKeepLines = 1024;
    qint64 CodesBudget() const { return FCodesBudget; }
    void SetCodesBudget(qint64 Units, int KeepLines = DefaultCodesKeepLines);
    // Codes held by the lines, as counted while tokenising (an estimate
    // between sweeps; exact after a sweep that walked every line).
    qint64 CodesHeld() const { return FCodesHeld; }
    // The parse watermark: the first line that may still need highlighting.
    int ParserStr() const { return FParserStr; }
    bool IsSpellingActive() const;
    bool IsUrlHighlightingActive() const;
    virtual bool CheckWordSpelling(const QString &s);
    int UrlStyle() const;
    bool IsSpellToken(int Line, int CharPos) const;
    bool IsStringToken(int Line, int CharPos) const;
    // Lines tokenised since creation (for the views' statistics and tests).
    quint64 TokenisedLineCount() const { return FTokenisedLines; }
    // The first and last line (0-based) tokenised since the last
    // ForgetTokenisedRange, (-1, -1) when none: the lines whose colours may
    // have changed. Lines passed over with their codes as they were are not in it.
    QPoint TokenisedRange() const { return QPoint(FTokenisedFrom, FTokenisedTo); }
    void ForgetTokenisedRange() { FTokenisedFrom = FTokenisedTo = -1; }

    // --- undo, redo and macros (easysourceundo.cpp). Undo takes back the
    // last user action: a typed run, a group between LockUndo and UnlockUndo,
    // or (with srGroupUndo) every update of one operation in a row.
    void Undo();
    void Redo();
    bool UndoAvailable() const;
    bool RedoAvailable() const;
    // The list new records go to (the redo list while an undo runs) and the other one.
    TEasyUndoList &UndoList();
    TEasyUndoList &RedoList();
    TEasyUndoList &MacroList();
    TEasyUndoManager &UndoManager() { return *FUndo; }
    void StartRecordingMacro();
    void StopRecordingMacro();
    void PlayMacro();
    void AddMacroRecord(TEasyOperation AOperation, TEasyUndoData AData, uint8_t AMultiCharUndo);
    void AddMacroRecordEx2(TEasyOperation AOperation, int ALen, uint8_t AMultiCharUndo);
    // Writes data codes from character Pt.X (from 0) of line Pt.Y, lengthening
    // the line's codes with 65535 where needed; undoable.
    void PutDataAt(QPoint Pt, const QString &Codes);
    // Inserts a text whose lines are separated by CR LF at the caret as one
    // change (one undo record); the caret stays.
    // Breaks: the own break of each line break of S, in order (as
    // TEasyStrings::OwnBreak; missing ones are the document's); the last line
    // of S ends with the break the caret line had.
    void InsertText(const QString &S, const QString &Data = QString(), const QByteArray &Breaks = QByteArray());
    // Deletes Len characters from the caret, each line break counting 2, as
    // one change (one undo record). Only whole line breaks and whole
    // surrogate pairs are taken.
    void DeleteText(int Len);
    // Puts new texts into lines in place as one change with one undo record
    // (oprUpdateLine) that keeps the texts taken out, moved, not copied:
    // Rec holds the lines (ascending) and their new stored texts, and
    // afterwards the old ones. The line count, the caret and the marks stay.
    // False, with nothing changed, when the source or one of the lines is
    // read-only or Rec is not such a list.
    bool ExchangeLineTexts(const std::shared_ptr<TEasyLineTextsRec> &Rec);

    // --- bookmarks, brackets and special words (easysourcemarks.cpp)
    void SetBookMark(int Number, QPoint APoint);
    void ClearBookmark(int Number);
    void ClearAllBookmarks();
    void GoToBookmark(int Number);
    void ToggleBookMark(int Number, QPoint Point);
    bool FindBookMark(int Number, QPoint &APoint) const;
    int MaxBookMarkNumber() const;
    int GetLineBookMark(int Index) const;
    void SetLineBookMark(int Index, int Value);
    void LineMarksChanged(int Line);
    // Null when another marks keeper was installed with SetMarks.
    TEasyEditSourceMarks *EditMarks() const;
    void PlaceNavigateBackMark(int Line, int Char, QPoint OldPos, bool Forced);
    void ResetNavigateBackMarks();
    void NavigateBack(bool MoveUp, int &Line, int &Char);
    // Text-scanning matchers: APoint is the bracket's position (column, line);
    // brackets in comments are skipped.
    bool FindCloseBracket(QChar Ch, QPoint &APoint) const;
    bool FindOpenBracket(QChar Ch, QPoint &APoint) const;
    void SetNeedBrackets(bool Value);
    void SetNeedSpecialWords(bool Value);
    int AddSpecialSearchWord(const QString &SpecWord, const QString &TokenType, uint16_t WordType,
                             uint16_t WordTypeMatch, uint16_t Dimension, bool IsHTMLToken, bool IsHighlighted,
                             bool IsUsedInCollapse);
    void ClearSpecialSearchWords();

    // --- extension points of descendants
    virtual void BeforeLineChange(int Pos, int Line, const QString &Data, int Len, TEasyOperation Operation)
    {
        (void)Pos, (void)Line, (void)Data, (void)Len, (void)Operation;
    }
    virtual void AfterLineChange(int Pos, int Line, TEasyOperation Operation) { (void)Pos, (void)Line, (void)Operation; }
    virtual bool IsReadOnly() const { return FReadOnly; }
    virtual void EmptyHook() {}
    virtual bool DataIsHighlighting() const { return true; }
    virtual bool CanChange(TEasyOperation Operation, const QString &Data) { return (void)Operation, (void)Data, true; }

protected:
    // The one place the primitives record an undo record (only with
    // srAllowUndo); the undo lists live in the undo manager.
    virtual void AddUndoRecord(TEasyOperation Operation, const TEasyUndoPayload &Payload);
    // Empties the undo, redo and macro lists.
    virtual void ClearUndoLists();
    // Empties the undo list only (a save): redo and a recorded macro stay.
    virtual void ClearUndoList();
    virtual void ClearRedoList();
    virtual int UndoCount() const;
    virtual int RedoCount() const;
    // Whether record Index of the undo (Redo false) or redo list is an edit.
    virtual bool IsEditRecord(bool Redo, int Index) const;
    virtual bool HasUndoLists() const { return true; }
    virtual void ShiftPositions(int DeltaX, int DeltaY);
    void SpellTokensChanged();
    void StringTokensChanged();
    bool FInUndo = false;
    bool FPosFlag = false;
    TEasyEditSourceMacroState FMacroState = TEasyEditSourceMacroState::csNoAction;

private:
    void StringsChanged();
    void OnGetString(QString &s, bool ChangeTabs) const;
    void SendCoded(TEasySourceNotification &N);
    void UpdateDelimiters();
    void UpdateTokenLookups();
    void ExpandAllTabs();
    bool ComputeModified() const;
    void PutOwnLine(int Line, const QString &S);
    void RecordUndo(TEasyOperation Operation, const TEasyUndoPayload &Payload);
    void CreateUndoManager();
    bool LineIsReadOnly(int Line) const;
    // A character index that does not fall between the halves of a surrogate
    // pair: moved forward when Forward, else back.
    static int PairSafe(QStringView s, int Index, bool Forward);
    // The stored text of a line, read in place (valid until it changes).
    QStringView LineView(int Line) const;
    // Whether a line holds a tab: without one, display columns are
    // character indexes. The answer for the last line found without a tab
    // is kept while the text is unchanged (and across an insert of text
    // without a tab into it), so that typing in a long line does not search
    // it again at every key.
    bool LineHasTab(int Line) const;
    // Put of a line with Removed characters at Pos replaced by Text, in
    // place when the stored text can take Text as it is.
    void ReplaceOwnLine(int Line, int Pos, int Removed, const QString &Text);
    int SnapColumn(int Line, int Col, bool Forward) const;
    void InsertSpaces(int Count);
    // Highlighting passes.
    // Marks the addresses and misspelt words of a line (those that meet
    // the characters From..To, 0-based, To excluded: the part tokenised
    // again) in its codes.
    void MarkLineUrls(int Line, int From = 0, int To = EasyMaxInt);
    void CheckLineSpelling(int Line, int From = 0, int To = EasyMaxInt);

    std::unique_ptr<TEasyStrings> FStrings;
    mutable int FTabFreeLine = -1;
    mutable quint64 FTabFreeStamp = 0;
    TEasyNotifierList FNotifierList;
    TEasySourceNotification *FSentNotification = nullptr;
    TTabStopList FTabStopList;
    std::unique_ptr<TEasySourceMarks> FMarks;
    std::unique_ptr<TEasyUndoHost> FUndoHost;
    std::unique_ptr<TEasyUndoManager> FUndo;
    friend class TEasySourceUndoHost;
    TEasyParserDocState FDocState;
    std::map<int, int> FLineStyles;
    TCustomEasyParser *FParser = nullptr;
    QMetaObject::Connection FParserDestroyed;
    QPointer<QObject> FActiveEdit;

    TEasyEditSourceStates FChangedState = 0;
    int FUpdateCount = 0;
    QPoint FOldPosition;
    QPoint FCurrentPosition;
    TEasyCharSet FDelimiters;
    bool FUseGlobalSettings = false;
    int FInvalidSyntaxLine = -1, FOldInvalidSyntaxLine = -1;
    int FFirstChangedLine = -1, FLastChangedLine = -1, FFirstChangedChar = -1, FLastChangedChar = -1;
    int FLinesCount = 0;
    QString FFileName;
    bool FJumpFlag = false;
    TEasyOperation FCurOperation = oprOther;
    int FLockUndoCount = 0;
    bool FSingleOperation = false;
    TEasySourceOptions FOptions = EasyDefaultSourceOptions;
    bool FModified = false;
    bool FSkipModifyFlag = false;
    int FStringUpdateCount = 0;
    int FBlockUpdateCount = 0;
    int FParserStr = 0;
    bool FReadOnly = false;
    bool FJumpToBookMark = false;
    bool FUsePages = false;
    QStringList FSpellTokens;
    std::vector<int> FSpellTokenStyles;
    QStringList FStringTokens;
    std::vector<bool> FStringTokensArray;
    int FUrlStyle = -1;
    bool FFocused = false;
    bool FDisableSpellChange = false;
    TEasyCharSet FSpellDelims;
    TEasyCharSet FSupportedBrackets;
    bool FUseCollapsingMarks = false;
    int FTempHighlightStr = -1, FTempHighlightIdx = -1;
    bool FUnhighlighting = false;
    int FSaveModifiedIdx = -1;
    bool FInParse = false;
    bool FSpecialLineStart = false;
    bool FHeredocWidened = false;
    quint64 FTokenisedLines = 0;
    int FTokenisedFrom = -1;
    int FTokenisedTo = -1;
    quint64 FTokenisedChars = 0;
    // Token codes kept (see CodesBudget): the count, the budget, the count
    // that starts the next sweep, where the last sweep stopped, and the line
    // whose codes are being made again (it starts from its own start state).
    qint64 FCodesHeld = 0;
    qint64 FCodesBudget = DefaultCodesBudget;
    qint64 FCodesLimit = DefaultCodesBudget;
    int FCodesSweep = 0;
    int FCodesKeepLines = DefaultCodesKeepLines;
    int FRemakeLine = -1;
    // Lets the codes of lines outside KeepFrom..KeepTo go, from where the
    // last sweep stopped, until three quarters of the budget are held.
    void SweepCodes(int KeepFrom, int KeepTo);
    // Makes the codes of a line whose codes were let go again.
    void RemakeCodes(int Line);
    // Restart points of the long line tokenised last (see RestartEvery);
    // they hold while the store's change stamp is Stamp. Ahead: the points
    // of the line's last complete tokenising that lie at least
    // RestartMargin characters past an edit since, moved with the text
    // after it. Tokenising the line again from before the edit ends at the
    // first of them it reaches in the same context: from there on the
    // tokens, the codes (which move with their characters) and the line's
    // end state are those of the last tokenising.
    struct TLineRestarts
    {
        struct TPoint
        {
            int Pos;
            int State;
            int SaveState;
            TEasyStateStack Stack, JsxOpening, JsxClosing;
        };
        int Line = -1;
        quint64 Stamp = 0;
        std::vector<TPoint> Points;
        std::vector<TPoint> Ahead;
    } FRestarts;
    // Characters the last complete tokenising of a long line ended early
    // at a point of FRestarts.Ahead (statistics and tests).
    quint64 FTokensKeptAhead = 0;
    // Where the tokenising of a long line stopped.
    struct TLineResume
    {
        int Line = -1;
        int Pos = 1;
        quint64 Stamp = 0;
        int State = 0;
        int SaveState = 0;
        TEasyStateStack Stack, JsxOpening, JsxClosing;
        QString RulesBefore;
        TEasyLineContext LineContext;
    } FLineResume;
};

// The same class; the published properties are those of the base.
class TEasyEditSource : public TCustomEasyEditSource
{
public:
    using TCustomEasyEditSource::TCustomEasyEditSource;
};
