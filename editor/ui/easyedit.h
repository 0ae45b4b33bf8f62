// The editor control's core: one view of a text source with its own window
// origin, selection, wrap rows and painter. It holds the state and logic of
// the control (command handlers by their one-byte codes, coordinate mapping,
// rewrapping, scrolling maths, caret rules, the paint cycle on a QPainter)
// and reaches its window only through IEasyEditHost. The widget
// (easyeditwidget.h) turns Qt events into calls of this class.
//
// Coordinates: a text point is (X = display column, tabs expanded, Y = line);
// a wrap point (column in row, display row); both from 0. WindowLine is the
// first shown display row (a line, or a wrap row under word wrap, counting
// only visible lines), WindowChar the first shown column.
//
// Several views may show one source: each registers with the source's
// notifier list; every view repaints what changed, only the source's active
// view (the focused one) scrolls to the caret.
#pragma once

#include "displayoptions.h"
#include "easyeditview.h"
#include "easykeys.h"
#include "edithost.h"
#include "painter.h"
#include "userprompt.h"

#include "easymarks.h"
#include "easysettings.h"
#include "easysource.h"
#include "easywrap.h"
#include "easyrtf.h"
#include "drawhelpers.h"

#include <QFont>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>

#include <functional>
#include <memory>
#include <vector>

class TEasyListBox;
class TEasyHint;
struct TEasySpecialWordItem;
class TEasyPages;
class TEasyPage;
class TEasyRuler;
struct TEasyRtfInfo;

enum class TEasySelState : uint8_t { seNone, seSel, seDrag, seWord };
enum class TEasyBlockSelMode : uint8_t { bsStream, bsBlock, ebsNone, bsBoth };
enum class TEasyFormattingMark : uint8_t { fmSpace, fmTab, fmEol, fmEof };
enum class TEasyScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

// Scroll codes of the scroll bars and of ScrollVert/ScrollHorz.
enum TEasyScrollCode : int {
    scLineUp = 0,
    scLineDown = 1,
    scPageUp = 2,
    scPageDown = 3,
    scPosition = 4,
    scTrack = 5,
    scTop = 6,
    scBottom = 7,
    scEndScroll = 8,
};

struct TEasyLineEnd
{
    bool Pos = false;
    bool TopLeft = false;
    bool BottomRight = false;
};

class TCustomEasyEdit;
class TEasyEdit;

// The parts a control is made of. A derived control hands its own makers to
// the constructor (the parts are made while the base is constructed, before
// a derived class's virtual functions can answer); a maker left empty makes
// the standard part.
struct TEasyEditParts
{
    // The internal text source.
    std::function<std::unique_ptr<TCustomEasyEditSource>()> EditSource;
    // The list of display rows.
    std::function<std::unique_ptr<TEasyWrapList>()> WrapList;
    // The painter; it paints for View.
    std::function<std::unique_ptr<TEasyPainter>(IEasyEditView *View)> Painter;
};

// The background picture of the text area, as large as the client area.
class TEasyEditBackground : public TEasyControlBackground
{
public:
    explicit TEasyEditBackground(TCustomEasyEdit *Edit);
    QRect GetPaintRect() const override;
    QBrush GetPaintBrush() const override;

private:
    TCustomEasyEdit *FEdit;
};

class TCustomEasyEdit : public QObject, public IEasyEditView
{
public:
    explicit TCustomEasyEdit(IEasyEditHost *Host = nullptr, QObject *AOwner = nullptr,
                             const TEasyEditParts &Parts = TEasyEditParts());
    ~TCustomEasyEdit() override;
    TCustomEasyEdit(const TCustomEasyEdit &) = delete;
    TCustomEasyEdit &operator=(const TCustomEasyEdit &) = delete;

    // --- window
    IEasyEditHost *Host() const { return FHost; }
    // Attaching a host creates the window: the first layout runs.
    void SetHost(IEasyEditHost *Host);
    // The client area changed size.
    void Resized();
    void FocusIn();
    // ToOtherWidget: another widget of the program took the focus; a
    // parameter hint then closes.
    void FocusOut(bool ToOtherWidget = false);
    void TimerTick(int Id);

    // --- source
    TCustomEasyEditSource *EditSource() const { return FEditSource ? FEditSource : FInternalEditSource.get(); }
    // Attaches Source (null: back to the internal source).
    void SetEditSource(TCustomEasyEditSource *Value);
    TEasyStrings *Lines() const override { return &EditSource()->Strings(); }
    TCustomEasyParser *Parser() const override { return EditSource()->Parser(); }
    void SetParser(TCustomEasyParser *Value) { EditSource()->SetParser(Value); }
    bool ReadOnly() const override { return EditSource()->ReadOnly(); }
    void SetReadOnly(bool Value) { EditSource()->SetReadOnly(Value); }
    TEasySourceOptions SourceOptions() const { return EditSource()->Options(); }
    void SetSourceOptions(TEasySourceOptions Value) { EditSource()->SetOptions(Value); }
    bool Modified() const { return EditSource()->Modified(); }
    int LineCount() const { return Lines()->Count(); }

    // --- options
    TEasyEditorOptions Options() const override { return FOptions; }
    void SetOptions(TEasyEditorOptions Value);
    TEasyEditorOptions2 Options2() const override { return FOptions2; }
    void SetOptions2(TEasyEditorOptions2 Value);
    TEasyCollapseOptions CollapseOptions() const override { return FCollapseOptions; }
    void SetCollapseOptions(TEasyCollapseOptions Value);
    bool WordWrap() const override { return FWordWrap; }
    void SetWordWrap(bool Value);
    TEasyKeyMapping KeyMapping() const { return FKeyMapping; }
    void SetKeyMapping(TEasyKeyMapping Value);
    TEasyKeyList &Keys() { return FKeys; }
    int KeyState() const { return FKeyState; }
    bool KeyProcessed() const { return FKeyProcessed; }
    TEasyScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TEasyScrollStyle Value);
    bool HideScrollBars() const { return FHideScrollBars; }
    void SetHideScrollBars(bool Value);
    int MaxScrollPos() const { return FMaxScrollPos; }
    void SetMaxScrollPos(int Value);
    bool HideCaret() const { return FHideCaret; }
    void SetHideCaret(bool Value);
    bool HideSelection() const override { return FHideSelection; }
    void SetHideSelection(bool Value);
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value) { FWantTabs = Value; }
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool Value) { FWantReturns = Value; }
    int BlockIndent() const override { return FBlockIndent; }
    void SetBlockIndent(int Value) { FBlockIndent = Value; }
    TEasyBlockSelMode BlockSelMode() const { return FBlockSelMode; }
    void SetBlockSelMode(TEasyBlockSelMode Value) { FBlockSelMode = Value; }
    // The process-wide overwrite mode shared by all editors.
    static bool Overwrite();
    void SetOverwrite(bool Value);
    bool OverwriteMode() const override { return Overwrite(); }
    bool DrawLineBookmarks() const override { return FDrawLineBookmarks; }
    void SetDrawLineBookmarks(bool Value);

    // --- font and colours
    QFont Font() const override { return FFont; }
    void SetFont(const QFont &Value);
    TEasyColor FontColor() const override { return FFontColor; }
    void SetFontColor(TEasyColor Value);
    TEasyColor Color() const override { return FColor; }
    void SetColor(TEasyColor Value);
    TEasyEditorColors *Colors() const override { return FColors.get(); }
    TEasyLineDivider *LineDivider() const override { return FLineDivider.get(); }
    TEasyLineStyles *LineStyles() const override { return FLineStyles.get(); }
    TEasyEditorGutter *Gutter() const override { return FGutter.get(); }
    TEasyEditorMargin *Margin() const { return FMargin.get(); }
    TEasyLineNumbers *LineNumbers() const override { return FLineNumbers.get(); }
    TEasyEditorMinimap *Minimap() const override { return FMiniMap.get(); }
    TEasyPopupWindow *PopupWindow() const override { return FPopupWindow.get(); }
    TCustomEasyPainter *Painter() const override { return FPainter.get(); }
    // The indent guides drawn by the painter.
    TIndentPainter *IndentPainter() const { return &FPainter->IndentPainter(); }

    // --- positions and window
    QPoint CurrentPosition() const { return EditSource()->CurrentPosition(); }
    void SetCurrentPosition(QPoint P) { EditSource()->SetCurrentPosition(P); }
    QPoint CharacterPos() const { return EditSource()->CharacterPos(); }
    QPoint CaretPos();
    int WindowLine() const override { return FWindowLine; }
    void SetWindowLine(int Value) override;
    int WindowChar() const { return FWindowChar; }
    void SetWindowChar(int Value);
    TEasyLineEnd &LineEnd() { return FLineEnd; }
    // Display rows of the text (wrap rows under word wrap).
    void GetWrapLines(QStringList &AStrings);
    TEasyWrapList *WrapList() const override { return FWrapList.get(); }

    // --- layout (client pixels)
    int TextLeft() const;
    int TextRight() const;
    int TextTop() const { return 0; }
    int LineNumberWidth() const override { return FLineNumberWidth; }
    // Columns (x) and rows (y) that fit into the text area.
    QPoint GetPageSize() const;
    int ClientWidth() const override;
    int ClientHeight() const override;
    // The highest display row (at least 0).
    int MaxVisibleLine() const override;
    int PageRows() const override { return GetPageSize().y(); }
    int PageSize() const override { return GetPageSize().y(); }
    // The width of the longest line in columns (rescanned lazily).
    int MaxLineWidth();

    // --- mapping
    QPoint TextToPixelPoint(QPoint Pt, bool EndOfLine) const;
    QPoint PixelToTextPoint(QPoint Pt, bool CheckLineEnd = true, bool EndOfLine = false, bool Exact = false) const;
    int PixelToChar(int &Row, int X, bool CheckLineEnd, bool EndOfLine, bool Exact) const;
    QPoint TextToPixel(QPoint TextPoint) const override { return TextToPixelPoint(TextPoint, false); }
    // The display row of a text point (wrap row, or visible index).
    int DisplayRow(QPoint Pt) const;

    // --- scrolling
    void ScrollVert(int Code, int Pos = 0);
    // While the thumb is dragged: the hint with the line (and page) at the top.
    void DoScrollHint(int Code, int TrackPos, int MouseY);
    std::function<void(int Line, int Page, QString &S)> OnScrollHint;
    // The mouse entered (true) or left the minimap strip, or moved onto its
    // page overlay; the strip fades between its lightnesses.
    void MinimapHover(bool Over, bool OnPage);
    bool MouseOverMinimap() const { return FMouseOverMinimap; }
    // The lightness of the minimap's page overlay at this moment.
    double MinimapLightness() const;
    void ScrollHorz(int Code, int Pos = 0);
    void MouseWheel(int Delta, bool ShiftOnly);
    void HorzMouseWheel(int Delta);
    void EnsureVisible(QPoint Pt);
    // A first display row brought back for a reopened document: kept inside
    // the text (never further down than the row that shows the text's last
    // row at the bottom of the window), then the caret is brought into view
    // (sideways only when it is out of view). Before the host's view is
    // ready this waits for ViewBecameReady.
    void SetRestoredWindowLine(int Row);
    // Called by the host once its client area has its laid-out size: the
    // scrolling kept until then is done.
    void ViewBecameReady();
    void EnsureCaretVisible() { EnsureVisible(CurrentPosition()); }
    void CenterCurrentLine(bool CheckVisible);
    bool IsCaretRowVisible();
    void UpdateScrollBars();
    void UpdateScrollPositions();

    // --- keys and characters
    // The key-down handling; returns whether a binding consumed the key.
    bool KeyDown(uint16_t Key, TEasyShiftState Shift);
    void KeyUp(uint16_t Key, TEasyShiftState Shift);
    // One typed character (a UTF-16 unit or a whole surrogate pair).
    void KeyPress(const QString &Ch);
    void KeyPressChar(QChar Key);
    // Text committed by an input method: inserted as typed, never dropped.
    void InsertCommittedText(const QString &S);

    // --- command handlers by code
    virtual void Navigate(uint8_t Code);
    virtual void DeleteStr(uint8_t Code);
    virtual void InsertStr(uint8_t Code);
    virtual void ProcessKey(uint8_t Code);
    virtual void ProcessBlock(uint8_t Code);
    void Toggle(uint8_t Code);
    void UndoOrRedo(uint8_t Code);
    virtual void ExecuteDialog(uint8_t Code);
    void FindNext(uint8_t Code) { FindNextEx(Code, false); }
    void SelectStreamBlock(uint8_t Code);
    void SelectSquareBlock(uint8_t Code);
    void ToggleBookMark(uint8_t Number);
    void GoToBookMark(uint8_t Number);
    virtual void ShowCodeTemplates();
    virtual void FindBracket();
    virtual void InitIncrementalSearch();
    void ToggleSelectionVisible();
    void CallKeyAction(TEasyKeyAction Action, uint8_t Param);

    // --- editing operations
    void MoveCaret(int DeltaX, int DeltaY);
    bool MovePage(bool Up);
    void InsertTypedText(const QString &S);
    void ProcessRange(int BeforeCode, int NavCode, bool RestorePos, int AfterCode);
    void NavigateWordEnd();
    virtual void DeleteText(int Line, int Char, int Count, bool Join);
    void EnTabBlock();
    void DeTabBlock();
    void ShiftBlockByIndent(int Code);
    void EnTabLine();
    void DeTabLine();
    int GetIndentPos(bool ForTab);
    void InsertTab();
    void AdjustWrapEnd(int Line, int &Char, bool CheckEnd);
    void ExecuteMacroOperation(int ID, int Code, void *AData);
    void AutoCorrectWord();
    void PushStoredPosition(QPoint Pt) { FStoredPositions.push_back(Pt); }
    QPoint PopStoredPosition();
    // Called by the widget when a key is released after typing.
    std::function<bool(const QString &Word, QString &CorrectWord)> OnWordAutoCorrect;

    // --- selection (the basics the commands need)
    TEasySelType SelType() const { return FSelType; }
    QRect SelRect() const { return FSelRect; }
    void SetSelection(QRect ASelRect, TEasySelType ASelType);
    void SetSelType(TEasySelType T) { SetSelection(FSelRect, T); }
    void SetSelRect(QRect R) { SetSelection(R, FSelType); }
    bool NeedDeleteBlock() const;
    virtual void DeleteBlock() override;
    virtual void CopyBlock();
    virtual void CutBlock();
    virtual void PasteBlock();
    QString SelText() const;
    void SelectCaretLine();
    QRect SearchRect() const { return FSearchRect; }
    void SetSearchRect(QRect R);
    bool IsMultiLineBlock() const;

    // ===== Selection, clipboard, mouse, search, folding, brackets =====
    // --- selection and blocks
    // The selection's anchor for keyboard and mouse extension.
    QPoint SelStartPoint() const { return FSelStart; }
    bool IsSelectionEdge(int Char, int Line) const;
    void ExtendSelection(TEasySelType OldSelType, TEasySelType ASelType, bool LineEnd,
                         const std::function<void()> &Proc, uint8_t NavCode, QPoint Anchor);
    void InvalidateSelectionRect(const QRect &Rect, TEasySelType Type);
    bool CanCopy() const { return FSelType != TEasySelType::slNone; }
    void CopyBriefBlock();
    void CutLine();
    // Inserts Strings at the caret as a stream or as a column block and
    // selects them.
    void PasteStrings(const QStringList &Strings, TEasySelType ASelType);
    // The clipboard's text as lines (a final line break gives a last empty line).
    QStringList ReadClipboardText() const;
    std::function<void(QStringList &Strings)> OnBeforePaste;
    void SelectLine();
    void SelectWrapLine();
    void MarkLine();
    void MarkWord();
    void MarkLineOrWord();
    void ApplyToSelectedLines(bool RestorePos, const std::function<QString(const QString &)> &Proc);
    // The selected text as lines (stream: the lines' parts; block: each row's
    // columns, padded with blanks).
    QStringList SelStrings() const;
    TEasySelType AdjustSelType(TEasySelType T) const;
    bool CanSelectBlock() const { return !FWordWrap; }
    void SetBlockSelModeEx(TEasyBlockSelMode Value);

    // --- flat offsets and selection access
    int GetTextLen() const;
    int GetRealChar(int Line, int Char) const;
    int GetRelativeChar(int Line, int Char) const;
    void SetSelText(const QString &Value);
    int SelStart() const;
    void SetSelStart(int Value);
    int SelLength() const { return int(SelText().size()); }
    void SetSelLength(int Value);
    void GetSelectionPoints(QPoint &PSelStart, QPoint &PSelEnd) const;
    void SetSelPoints(QPoint Val1, QPoint Val2);
    void SelectAll() { ProcessBlock(44); }
    void Redo() { EditSource()->Redo(); }
    void ClearUndo() { EmptyUndoBuffer(); }
    void Clear() { EditSource()->Clear(); }
    void SetModified(bool Value) { EditSource()->SetModified(Value); }
    // The focus-loss and then the focus-gain handling, without moving the focus.
    void ReFocus()
    {
        FocusOut();
        FocusIn();
    }
    void ClearSelection() { DeleteBlock(); }
    void CopyToClipboard() { CopyBlock(); }
    void CutToClipboard() { CutBlock(); }
    void PasteFromClipboard() { PasteBlock(); }

    // --- mouse (client pixels; Button 1 left, 2 right, 4 middle; Double for
    // the second press of a double click)
    void MouseDown(int Button, TEasyShiftState Shift, int X, int Y, bool Double = false);
    void MouseMove(TEasyShiftState Shift, int X, int Y);
    void MouseUp(int Button, TEasyShiftState Shift, int X, int Y);
    void DblClick();
    void SetPosByMouse(int X, int Y);
    QPoint PixelToTextPointEx(QPoint Pt, bool LineEnd, bool Exact) const;
    bool TextIsDragging() const { return FSelState == TEasySelState::seDrag; }
    TEasySelState SelState() const { return FSelState; }
    bool DropSelection(bool Move);
    bool PointOnGutter(QPoint Pt) const;
    // Where the gutter of the row at client point Pt begins (0 but in page
    // layout, where each sheet has its own).
    int GutterOrigin(QPoint Pt) const;
    bool PointOnFoldMark(QPoint Pt) const;
    bool PointOnCollapsedMark(QPoint Pt);
    int GutterIndexAt(QPoint Pt, int X) const;
    int GetStyleAt(QPoint Pt) const;
    bool IsUrlAt(QPoint Pt) const;
    void JumpToUrlAt(QPoint Pt);
    // Opens Url through OnUrlJump or the host; only http, https, ftp and
    // mailto URLs are ever handed to the host.
    bool JumpToUrl(const QString &Url);
    std::function<void(const QString &Url, bool &Handled)> OnUrlJump;
    std::function<void(int Line, int Index, TEasyShiftState Shift)> OnGutterClick;
    std::function<void(int Line, int Index)> OnGutterDblClick;
    virtual void DoGutterClick(int Line, int Index, TEasyShiftState Shift);
    // The text of the folded-block hint for the fold at FCollapseHintPos.
    QString CollapsedHintText() const;
    void ShowCollapsedHint();
    void StopHint();
    // Drag and drop from outside (or another editor): the text is inserted at
    // the text point under the pixel.
    void DropText(const QString &Text, QPoint Pixel, bool ColumnBlock);

    // --- find and replace
    IEasyUserPrompt *UserPrompt() const { return FUserPrompt; }
    void SetUserPrompt(IEasyUserPrompt *Value) { FUserPrompt = Value; }
    std::function<void(uint8_t Code, IEasyEditorDialog *&Dialog, bool &Handled)> OnBeforeCreateDialog;
    std::function<void(uint8_t Code, IEasyEditorDialog *Dialog)> OnAfterCreateDialog;
    virtual bool CreateDialog(uint8_t &Code, IEasyEditorDialog *&Dialog, bool &Modal);
    virtual void DoFindInTargets() {}
    virtual void DoReplaceInTargets() {}
    bool Find() { return FindEx(false); }
    bool FindEx(bool Silent);
    void FindNextEx(uint8_t Code, bool ARepeat);
    bool Replace()
    {
        int n = 0;
        return ReplaceEx(n);
    }
    bool ReplaceEx(int &Count);
    int OccurrenceCount();
    void GotoLine();
    bool DoSearch(int &Len, bool Silent, bool WrapAround);
    bool HighlightFindWords(const QString &StrToHighlight, bool CaseSensitive);
    void UnHighlightFindWords();
    void SelectHilightedNext(bool MoveDownwards);
    struct TEasyFindWordRec
    {
        int Char; // 1-based column of the first character
        int Line;
        int Len;
    };
    const std::vector<TEasyFindWordRec> &FindWords() const { return FWordsToHilight; }
    bool InIncrementalSearch() const { return FInIncrementalSearch; }
    QString IncrSearchString() const { return FIncrSearchString; }
    bool IncrementalSearchStep(const QString &Text, bool Shorten);
    void DoneIncrementalSearch();
    bool HasIncrSearchText() const { return FInIncrementalSearch && !FIncrSearchString.isEmpty(); }

    // --- folding
    void CollapseCode(const QStringList &StartTokens, const QStringList &EndTokens, const QStringList &TokenMarks,
                      const std::vector<int> &Tokens, bool CaseSensitive, bool UpdateCaret, bool KeepCollapsing,
                      bool UsePrevLine);
    void UnCollapseCode();

    // --- brackets and special words around the caret
    void HighlightBrackets();
    void ResetBrackets();
    void UpdateSpecialWords();
    void ClearSpecialWords();
    QPoint OpenBracket() const { return FOpenBracket; }
    QPoint CloseBracket() const { return FCloseBracket; }
    int SpecialWordStart() const { return FSpecialWordStart; }
    int SpecialWordEnd() const { return FSpecialWordEnd; }
    const std::vector<TEasySpecialWordItem> &SpecialWordsDisplayed() const { return FSpecialWordsDisplayed; }
    const std::vector<int> &SpecialWordsInvalid() const { return FSpecialWordsInvalid; }
    // The regions in which brackets pair, as start and end points (x, y,
    // x, y, ...); empty when there are more values than bracket
    // highlighting uses (MaxBracketIntervalValues).
    const std::vector<int> &BracketIntervals() const { return FBracketIntervals; }
    static constexpr size_t MaxBracketIntervalValues = 10000;
    // Matching words compared while pairing since creation: the source's
    // list is paired once whenever its order of kinds changes; a caret move
    // looks the pair holding it up and walks only that block's words.
    qint64 SpecialWordsRead() const { return FSpecialWordsRead; }
    bool IsBracketCell(int Col, int Line) const override;
    std::vector<TEasyPosRange> SpecialWordRanges(int Line, int &CurStart, int &CurEnd) const override;
    std::vector<TEasyPosRange> FindWordRanges(int Line) const override;
    bool InCollapseMark(int Col, int Line) const override;
    // ===== end of selection, clipboard, mouse, search, folding, brackets =====

    // --- flat offsets (each line break counts two) and the edit-control calls
    int TextPointToPos(QPoint Pt) const;
    QPoint PosToTextPoint(int Pos) const;
    // Selection as flat offsets, (0, 0) without one; no 16-bit limit.
    void GetSel(int &Start, int &End) const;
    // Start 0 with End -1 selects all; returns the selected length.
    int SetSel(int Start, int End);
    int LineIndex(int Line) const;
    int LineFromChar(int Pos) const { return PosToTextPoint(Pos).y(); }
    int FirstVisibleLine() const;
    // Characters of line Line; at most MaxLen (never writes a caller's buffer).
    QString GetLine(int Line, int MaxLen) const;
    // The text between two offsets (0, -1: all).
    QString GetTextRange(int Start, int End) const;
    bool LineScroll(int Rows, int Columns);
    bool CanUndo() const { return EditSource()->UndoAvailable(); }
    bool CanRedo() const { return EditSource()->RedoAvailable(); }
    // Undoes; answers whether there was something to undo.
    bool Undo();
    void EmptyUndoBuffer();
    // After an undo run: the caret goes to Pos and the Length restored
    // characters from there are selected (line breaks count two); a Length
    // of 0 or less drops the selection.
    virtual void SelectAfterUndo(QPoint Pos, int Length);

private:
    void ApplyUndoReselect();
    bool FUndoReselect = false;
    QPoint FUndoReselectPos;
    int FUndoReselectLength = 0;

public:
    // Plain text on the clipboard and a text that may change.
    bool CanPaste() const;
    // The client pixel point of a text point.
    QPoint TextPointToPixel(QPoint Pt) const { return TextToPixelPoint(Pt, false); }

    // --- painting
    // Paints Clip (the whole client area when empty). Region, when given, is
    // the exact area asked for (a paint event's, whose bounding rectangle is
    // Clip): only the text rows it touches are drawn, so a typed character
    // beside the minimap draws its own row, not every row down to the
    // minimap's bottom.
    void Paint(QPainter &Canvas, const QRect &Clip, const QRegion &Region = QRegion());
    QChar GetFormattingMark(int Line, TEasyFormattingMark Mark) const;
    std::function<void(int Line, TEasyFormattingMark Mark, QChar &FmtChar)> OnGetFormattingMark;
    std::function<bool(QPainter &, const QRect &, int Line, int Char, const QString &, TEasyDrawStates)>
        OnCustomDraw;
    void InvalidateRange(int FirstChar, int FirstLine, int LastChar, int LastLine);
    // Check: the lines may have changed; the minimap draws again those whose
    // text or colours differ from what it shows.
    void InvalidateMinimapLines(int From, int To, bool Check = false);
    // The first and last line (0-based) the minimap's strip shows.
    QPoint MinimapLineSpan() const;
    void InvalidateAll();

    // --- parts a derived control may replace
    // A new control of this control's own class (print copies are made of
    // it); the standard control here.
    virtual std::unique_ptr<TEasyEdit> CreateEditor(QObject *Owner) const;
    // Copies Source's lines, or with SelectionOnly its selected text, into
    // this control's lines.
    void AssignText(const TCustomEasyEdit &Source, bool SelectionOnly);
    // Rewrapping: called before each line is cut into rows (nothing here).
    virtual void BeforeWrapLine(int Line);
    // Appends one display row of Line: columns StartChar up to EndChar
    // (exclusive; MaxInt on the line's last row); S is the line's text, Row
    // the row's index in the list.
    virtual void AddWrapLine(const QString &S, int Line, int EndChar, int Row, int StartChar, bool Hidden);
    // True when the rows are wanted without word wrap too (each line one
    // row), rebuilt on font and parser changes; false here.
    virtual bool NeedWrapList() const { return false; }
    // Raise OnGetDrawStyle and OnSplitDraw.
    virtual void DoGetDrawStyle(int Line, int Char, uint16_t &Style);
    virtual bool DoSplitDraw(int Line, int Char);
    void GetDrawStyle(int Line, int Char, uint16_t &Code) override { DoGetDrawStyle(Line, Char, Code); }
    bool SplitDraw(int Line, int Pos) override { return DoSplitDraw(Line, Pos); }
    // The mouse left the control: the minimap's hover ends, a hint that
    // hides by itself or a folded-block hint goes, OnMouseLeave.
    void MouseLeave();

    // --- background, page views, rulers
    // The picture or gradient under the text (painted when it has one).
    TEasyEditBackground *Background() const { return FBackground.get(); }
    void SetBackground(const TEasyControlBackground &Value) { FBackground->Assign(Value); }
    const QImage *BackgroundImage() const override;
    // The font of page numbers, headers and footers in page views.
    QFont PageNumFont() const { return FPageNumFont; }
    void SetPageNumFont(const QFont &Value);
    // The colour around the sheets in page layout.
    TEasyColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TEasyColor Value);
    // The ruler switch: its options show and free the rulers.
    TEasyEditorRuler *Ruler() const { return FRuler.get(); }
    void SetRuler(const TEasyEditorRuler &Value) { FRuler->Assign(Value); }
    TEasyRuler *HorzRuler() const;
    TEasyRuler *VertRuler() const;

    // --- events
    std::function<void(int Line, int Char, uint16_t &Style)> OnGetDrawStyle;
    std::function<void(int Line, int Char, bool &Split)> OnSplitDraw;
    std::function<void()> OnMouseLeave;
    // Progress of loading and saving through the control (Pos of Size).
    TEasyProgressEvent OnFileLoad;
    TEasyProgressEvent OnFileSave;
    std::function<void(TEasyEditSourceStates)> OnSourceChanged;
    std::function<void()> OnSelectionChanged;
    std::function<void(bool Vertical, int Code)> OnScroll;
    std::function<void(bool Vertical, int Code, int Value)> OnBeforeScroll;

    // --- IEasyEditView
    bool Focused() const override { return FHost && FHost->HasFocus(); }
    bool IsActive() const override { return Focused(); }
    bool Enabled() const override { return !FHost || FHost->Enabled(); }
    bool HandleAllocated() const override { return FHost != nullptr; }
    int CaretLine() const override { return CurrentPosition().y(); }
    const TTabStopList *TabStops() const override { return &EditSource()->TabStopList(); }
    bool NeedTabs() const override { return EditSource()->NeedTabs(); }
    bool AllowHiddenLines() const override { return SourceOptions() & srAllowHiddenLines; }
    bool LiveSpell() const override { return EditSource()->IsSpellingActive(); }
    bool HighlightUrls() const override { return SourceOptions() & srHighlightUrls; }
    int LineStyleIndex(int Line) const override { return EditSource()->GetLineStyle(Line); }
    TEasySelectionType SelectionType() const override { return TEasySelectionType(uint8_t(FSelType)); }
    bool InsideBlock(int Col, int Line) const override;
    // The part of display row Row (of Line) the selection covers: client
    // pixels (the text's left edge, the horizontal scroll and wide characters
    // counted), or with InColumns characters of the row from StartChar.
    bool GetRowSelection(int Row, int Line, int StartChar, int EndChar, bool InColumns, int &Left,
                         int &Right) const override;
    // The screen column (cell) where column Col of Line begins.
    int ColumnCells(int Line, int Col) const;
    TEasySelRect SelectionRect() const override;
    bool SearchRectEmpty() const override { return FSearchRect.isNull(); }
    bool InsideSearchRect(int Col, int Line) const override;
    bool HasCustomDraw() const override { return bool(OnCustomDraw); }
    bool DoCustomDraw(QPainter &Canvas, const QRect &R, int Line, int Char, const QString &Text,
                      TEasyDrawStates States) override;
    std::vector<int> LineBookmarks(int Line) const override;
    void Invalidate() override { InvalidateAll(); }
    void InvalidateSelection() override;
    void InvalidateSearchRect() override;
    void UpdateLineNumberWidth() override { UpdateLineNumberWidthEx(false); }
    void ColorsChanged() override { InvalidateAll(); }

    // Highlighting ahead of what is shown: a near target is parsed at once,
    // a far one in slices between events (host timer 16) of at most
    // ParseSlice lines and about ParseSliceUnits characters (whole lines),
    // so a jump to the end of a long text paints at once and the colours
    // follow without holding up the window. Keys, the wheel and the scroll
    // bars put the slices off until input rests for ParseRestMs.
    void RequestParse(int ToLine);
    QString MinimapLineText(int Line, int Width) const;
    quint64 MinimapLineSignature(int Line, int Width) const;
    bool ParsePending() const { return FParseTarget >= 0; }
    // Called when a parse in slices has reached its target (or the text's
    // end).
    std::function<void()> OnParseAheadDone;
    static constexpr int ParseSlice = 2000;
    static constexpr qint64 ParseSliceUnits = 16384;
    static constexpr int ParseRestMs = 50;
    // The most characters one slice between events tokenised (statistics
    // for tests: a key waits at most for one slice).
    quint64 LargestParseSlice() const { return FLargestParseSlice; }

    // Statistics for tests and benchmarks: how many display rows were
    // handed to the painter by the last Paint.
    int LastPaintedRows() const { return FLastPaintedRows; }

protected:
    virtual void EditSourceChanged();
    // Routes the undo list's re-selection to the source's active view.
    void InstallUndoReselect();
    virtual void EditSourceNotify(TCustomEasyEditSource *Sender, TEasySourceNotification *Param);
    virtual void SelectionChanged();
    void DoScroll(bool Vertical, int Code);
    void DoBeforeScroll(bool Vertical, int Code, int Value);
    bool Rewrap(int From, int To, bool UpdateView);
    void RewrapAll() { Rewrap(0, EasyMaxInt, true); }
    void UpdateCaret();
    void RecreateCaret();
    void UpdateLineNumberWidthEx(bool Force);
    void ScrollClientArea(int OldLine, int OldChar);
    void ShiftPoint(QPoint &P, const TEasySourceNotification &N) const;

    // --- completion, hints and code templates (easycompletion.cpp)
public:
    // The completion list, made on first use (hidden, child of the host's
    // popup owner).
    TEasyListBox *PopupListBox();
    // The hint, made on first use.
    TEasyHint *PopupHint();
    TEasyCodeTemplates *CodeTemplates() const { return FCodeTemplates.get(); }
    void ShowPopupListBox(const QStringList &AStrings, bool UseCurrentPos, bool FilterStrings);
    void HidePopupListBox();
    // The completion list is open.
    bool PopupListShowing() const;
    void ShowPopupHint(const QString &s, QPoint Point, bool AutoHide);
    void ShowPopupHintEx(const QString &s, QPoint Point, bool AutoHide, bool KeepActive);
    void ShowPopupColorHint(TEasyColor c, QPoint Point, bool AutoHide);
    void ShowPopupColorHintEx(TEasyColor c, QPoint Point, bool AutoHide, bool KeepActive);
    // Text points are (column, line); the hint goes above the point's row
    // (a line higher; the colour hint 28 pixels higher), below the row when
    // it has no room above it inside the editor.
    void DisplayHintAbove(const QString &S, bool AutoHide, QPoint HintPos);
    void DisplayColorHintAbove(TEasyColor C, bool AutoHide, QPoint HintPos);
    void HidePopupHint();
    bool HintShowing() const;
    // Schedules completion (timer 12) for Key; ...Now runs it at once.
    void ExecAutoComplete(QChar Key);
    void ExecAutoCompleteNow(QChar Key);
    void TemplatesCustomSort();
    void TempHighlightLineWithStyle(int Index, const QString &StyleName);
    // The text of the unmatched special word near the caret: WType 1, the
    // first closing word that reaches the caret; 2, the last opening word
    // before it (the last one when none reaches it). Empty otherwise.
    QString GetMissingWordForInvalide(int WType);
    // The special words without a partner, in text order (filled by the
    // special-word highlighting around the caret; none by default).
    virtual std::vector<const TEasySpecialWordItem *> UnmatchedSpecialWords() const { return {}; }
    int AutoCompletePause() const { return FAutoCompletePause; }
    void SetAutoCompletePause(int Value) { FAutoCompletePause = std::max(Value, 0); }
    QString CodeParamChars() const { return FCodeParamChars; }
    void SetCodeParamChars(const QString &Value) { FCodeParamChars = Value; }
    // (key, shift) of the code-parameter shortcut; key 0 for none.
    void SetCodeParamShortCut(uint16_t Key, TEasyShiftState Shift) { FCodeParamShortCut = {Key, Shift}; }
    QPoint AutoCompletePos() const { return FAutoCompletePos; }
    // Moves the start (and end) of the text the completion replaces; the
    // window's insertion handler sets it to the word the item replaces.
    void SetAutoCompletePos(QPoint P)
    {
        FAutoCompletePos = P;
        FAutoCompletePosEnd = P;
    }
    bool InTemplateCallBack() const { return FInTemplateCallBack; }
    // Keys while the list is open: the widget forwards them here. KeyDown
    // answers whether the key was handled (always while the list is open).
    bool PopupKeyDown(uint16_t Key, TEasyShiftState Shift);
    void PopupKeyPress(const QString &Key);
    // Runs completion (timer 12's tick).
    bool DoAutoComplete();
    // Called from OnAutoComplete: the items of this request are still being
    // gathered, so no hint is shown in place of the list; the window calls
    // ResumeAutoComplete when they are there, which runs the same request
    // again unless the list shows already or the caret left its line.
    void DeferAutoComplete() { FAutoCompleteDeferred = true; }
    void ResumeAutoComplete();

    std::function<void(QStringList &Strings, QChar AKey, bool &AllowPopup, bool &FilterStrings)> OnAutoComplete;
    std::function<void(QString &s, QChar AKey, bool &AllowPopup)> OnDisplayHint;
    std::function<void(QString &s, bool &UpdatePos)> OnBeforeInsertPopup;
    std::function<void()> OnAfterInsertPopup;
    std::function<void(const QStringList &Strings, const QString &s, int &Index, bool &Handled)> OnFindStringInPopup;
    std::function<void(QPoint &HintPos)> OnGetHintPos;
    std::function<void(QChar &Key, bool &IsStopChar)> OnCodeParamChar;
    std::function<void(uint16_t Key, TEasyShiftState Shift, bool &IsCodeParameterShortCut)> OnCodeParamShortCut;
    std::function<void()> OnPopupListChanged;
    std::function<void()> OnPopupDropped;
    std::function<void()> OnPopupClosed;
    std::function<void(QChar Key, bool &IsPopupKey)> OnQueryPopupChar;
    std::function<void(uint16_t &Key, TEasyShiftState Shift)> OnPopupKeyDown;
    std::function<void(QString &s)> OnGetACWord;

protected:
    virtual void DoGetHintPos(QPoint &HintPos);
    virtual bool IsCodeParamChar(QChar &Key);
    virtual bool IsCodeParamShortCut(uint16_t Key, TEasyShiftState Shift);
    virtual bool IsPopupChar(QChar Key);
    virtual bool DoFindStringInPopup(const QStringList &Strings, const QString &s, int &Index);
    virtual void DoPopupDropped();
    virtual void DoPopupClosed();
    virtual void DoBeforeInsertPopup(QString &s, bool &UpdatePos);
    virtual void DoAfterInsertPopup();
    void CancelAutoCompleteTimer();
    void StartAutoCompleteTimer();
    void ShowCompletionList(const QStringList &Strings, bool Editing, bool FilterStrings, bool UseCurrentPos);
    void CompletionChosen(bool Accepted);
    void InsertCodeTemplate(int Index);
    void SelectTemplateWord();
    void UpdatePopupList(TEasyListBox *List);
    int FindInPopup(const QStringList &Strings, const QString &Word);
    void SizePopup(TEasyListBox *List);
    bool IsEditorActive() const;
    // Typing: a character may schedule completion (after it is inserted).
    void TypedCharCompletion(bool Before, QChar Key, bool &A);

private:
    QPoint ScreenPoint(QPoint ClientPt) const;
    void DestroyCompletion();
    TEasyListBox *FPopupListBox = nullptr; // owned through Qt parenting or the popup
    std::unique_ptr<TEasyHint> FPopupHint;
    std::unique_ptr<TEasyCodeTemplates> FCodeTemplates = std::make_unique<TEasyCodeTemplates>(this);
    bool FDestroying = false;
    std::unique_ptr<std::vector<TEasyRtfInfo>> FAcItemsRtfCopy1;
    std::vector<int> FTemplateIndexes;
    QPoint FAutoCompletePos;
    QPoint FAutoCompletePosEnd;
    QChar FAutoCompleteChar;
    bool FAutoCompleteDeferred = false;
    int FAutoCompletePause = 500;
    bool FInTemplateCallBack = false;
    bool FKeepHint = false;
    bool FCollapsedHint = false;
    QString FCodeParamChars = QStringLiteral(".");
    std::pair<uint16_t, TEasyShiftState> FCodeParamShortCut{0, 0};
    // --- end of completion, hints and code templates

    // --- pages, print copies and rulers (easyeditpages.cpp)
public:
    TEasyPages *Pages() const { return FPages.get(); }
    // Page 0, whose settings new pages copy.
    TEasyPage *DefaultPage() const;
    // The page of the caret (page 0 outside paged views).
    TEasyPage *CurrentPage() const;
    TEasyPageType PageType() const override { return FPageType; }
    void SetPageType(TEasyPageType Value);
    // A page's settings changed: its layout and the view are renewed.
    virtual void PageChanged(TEasyPage *Page);
    bool DisableColorPrint() const override { return FDisableColorPrint; }
    void SetDisableColorPrint(bool Value);
    // The rulers shown with this view (either may be null); their drags
    // reach RulerIndentChanged.
    void SetRulers(TEasyRuler *Horizontal, TEasyRuler *Vertical);
    void UpdateRulers() override;
    virtual void RulerIndentChanged(TEasyRuler *Ruler, void *Indentation);
    // With page breaks: a dotted line under the last row of each page in
    // the client area (pages are laid out as far as the window shows).
    void PaintPageBreaks(QPainter &Canvas);
    // Page layout: WindowLine and WindowChar count pixels of the layout,
    // where each page is a sheet below the one before.
    bool InPageLayout() const { return FPageType == TEasyPageType::ptPageLayout && !FPrintCopy; }
    // A print copy is paginated as its pages say but painted page by page
    // by its printer: its window stays in rows and columns.
    bool PrintCopy() const { return FPrintCopy; }
    void SetPrintCopy(bool Value) { FPrintCopy = Value; }
    // The height of the whole layout and the width of the widest sheet with
    // the space left and right of it, in pixels.
    // Estimated from the pages laid out while the others are not, unless
    // Exact (every page is laid out then).
    int LayoutHeight(bool Exact = false);
    int LayoutWidth() const;
    // The width rows are wrapped to on a sheet: its text less the gutter.
    int PageTextWidth(const TEasyPage &Page) const;
    // Cuts every line into display rows again.
    void RewrapAllRows() { RewrapAll(); }
    // The page whose sheet (or the gap above it) holds layout height Y; the
    // last page below the end.
    int PageAtLayoutY(int Y);

private:
    std::unique_ptr<TEasyPages> FPages;
    TEasyPageType FPageType = TEasyPageType::ptNormal;
    bool FDisableColorPrint = false;
    QPointer<TEasyRuler> FHorzRuler;
    QPointer<TEasyRuler> FVertRuler;
    std::unique_ptr<TEasyEditorRuler> FRuler;
    bool FOwnHorzRuler = false; // made by the ruler switch
    bool FOwnVertRuler = false;
    // Shows and frees the rulers as the ruler switch says.
    void SyncRulerSwitch();
    std::unique_ptr<TEasyEditBackground> FBackground;
    QFont FPageNumFont;
    TEasyColor FBorderColor = EasySysColorBtnShadow;
    bool FPrintCopy = false;
    // --- end of pages, print copies and rulers

private:
    int WrapWidth() const;

    int LineOfRow(int Row) const;
    // After Line's end state changed: tokenises the lines shown below it now;
    // the last line tokenised again (Line when none was), or kMaxInt when the
    // lines shown could not all be made current at once.
    int TokeniseShownLinesBelow(int Line);
    // The row of the text the minimap's strip starts with.
    int MinimapTopRow() const;
    int RowOfLine(int Line) const;
    QString DisplayLine(int Line, QString &FmtS) const;
    void PaintGutter(QPainter &Canvas, const QRect &Area, int FirstRow);
    void PaintPageLayout(QPainter &Canvas, const QRect &Area);
    QPoint PageLayoutTextToPixel(QPoint Pt, bool EndOfLine) const;
    QPoint PageLayoutPixelToText(QPoint Pt, bool CheckLineEnd, bool EndOfLine, bool Exact) const;
    void PaintMinimap(QPainter &Canvas, const QRect &Area);
    bool FMinimapCheckBelow = false; // see EditSourceNotify
    void WordLeft();
    void WordRight();
    void LineStartMove();
    void LineEndMove(uint8_t Code);
    QString TrimmedLine(int Line) const;
    int LineEndOf(int Line) const;
    void ExtendSelectionBy(uint8_t Code, TEasySelType Kind);
    void Indent(bool Unindent);
    void CaseBlock(int Kind);
    void SetCaretInternal(QPoint P) { EditSource()->SetCurrentPosition(P); }

    IEasyEditHost *FHost = nullptr;
    std::unique_ptr<TCustomEasyEditSource> FInternalEditSource;
    TCustomEasyEditSource *FEditSource = nullptr;
    std::unique_ptr<TEasyWrapList> FWrapList;
    std::unique_ptr<TEasyEditorColors> FColors;
    std::unique_ptr<TEasyEditorGutter> FGutter;
    std::unique_ptr<TEasyEditorMargin> FMargin;
    std::unique_ptr<TEasyEditorMinimap> FMiniMap;
    std::unique_ptr<TEasyLineNumbers> FLineNumbers;
    std::unique_ptr<TEasyLineStyles> FLineStyles;
    std::unique_ptr<TEasyLineDivider> FLineDivider;
    std::unique_ptr<TEasyPopupWindow> FPopupWindow;
    std::unique_ptr<TEasyPainter> FPainter;
    TEasyKeyList FKeys;
    TEasyKeyMapping FKeyMapping = TEasyKeyMapping::kmDefault;
    int FKeyState = 0;
    bool FKeyProcessed = false;
    bool FWantTabs = false;
    bool FWantReturns = true;
    bool FHideCaret = false;
    bool FHideScrollBars = false;
    bool FHideSelection = false;
    TEasyScrollStyle FScrollBars = TEasyScrollStyle::ssNone;
    int FWindowLine = 0;
    int FWindowChar = 0;
    bool FStorePageFlag = false;
    // Kept until the host's view is ready: a restored first row (-1: none)
    // and whether the caret is to be brought into view.
    int FPendingWindowLine = -1;
    bool FPendingEnsure = false;
    QPoint FStorePosition;
    bool FInScrollUpdate = false;
    int FWrapLine = -1;
    bool FWordWrap = false;
    bool FInWordWrapUpdate = false;
    bool FSkipNavigate = false;
    int FEndOfLineUpdateCount = 0;
    TEasyLineEnd FLineEnd;
    bool FVertNavigateFlag = false;
    int FVertNavigateX = 0;
    int FVertNavigateChar = 0;
    int FLineNumberLength = 0;
    int FLineNumberWidth = 0;
    QSize FCaretSize;
    bool FCaretShown = false;
    QRect FSelRect;
    QPoint FBlockStart{-1, -1};
    QRect FSearchRect;
    TEasySelType FSelType = TEasySelType::slNone;
    int FSelUpdateCount = 0;
    int FSearchUpdateCount = 0;
    TEasySelState FSelState = TEasySelState::seNone;
    QPoint FSelStart;
    TEasyColor FColor = EasySysColorWindow;
    TEasyColor FFontColor = EasySysColorWindowText;
    QFont FFont;
    bool FInLengthUpdate = false;
    int FUpdateCount = 0;
    bool FDisableUpdate = false;
    std::vector<QPoint> FStoredPositions;
    int FBlockIndent = 2;
    TEasyEditorOptions FOptions = EasyDefaultEditorOptions;
    TEasyEditorOptions2 FOptions2 = 0;
    TEasyCollapseOptions FCollapseOptions = EasyDefaultCollapseOptions;
    int FWheelDelta = 0;
    int FMaxScrollPos = 255;
    TEasyBlockSelMode FBlockSelMode = TEasyBlockSelMode::bsBoth;
    QString FIndentStr;
    int FFirstScrollLine = -1;
    int FLastScrollLine = -1;
    int FMaxLineWidth = 0;
    int FMaxLineIdx = -1;
    QChar FLastKey;
    QString FAutoCorrectDelims = QStringLiteral(" .,;:\t");
    bool FPopupFlag = false;
    bool FDrawLineBookmarks = false;
    int FCachedPageSize = -1;
    int FLastPaintedRows = 0;
    double FMinimapPaintedLightness = 0;
    bool FMouseOverMinimap = false;
    bool FMouseOnMinimapPage = false;
    qint64 FMouseOverMinimapTime = 0;
    bool FMiniMapTimerEnabled = false;
    QSize FLastClientSize;

    // ===== Selection, clipboard, mouse, search, folding, brackets =====
    void UpdateMouseSelection(QPoint Cursor, TEasyShiftState Shift);
    void PlaceByWord();
    void AdjustWordSelection(QRect &R, TEasySelType T) const;
    void EndMouseSelection();
    void StartTripleClick(QPoint Pos);
    void EndTripleClick();
    bool PointOnMinimap(QPoint Pt) const;
    bool LineEndAt(QPoint Pt) const;
    void ShowFoundText(bool SelScope, bool Forward, bool CaretAtEnd, int Len, QPoint Pt);
    bool DoReplace(int &Count, bool WrapAround);
    bool ReplaceOnce(int &Count, bool WrapAround, int &AllBrackets);
    bool ReplaceAllFound(int &Count, bool WrapAround, int &AllBrackets);
    void ShowSearchMessage(TEasyPromptKind Kind, const QString &Text);
    void PrepareTextToFind();
    QPoint PointToSelPoint(QPoint P) const;
    QPoint SelPointToPoint(QPoint P) const;
    void InvalidateFindWords();
    void CheckIncrementalSearch();
    void InvalidateBracketCells();
    void InvalidateSpecialWords();
    void MatchSpecialWords(QPoint P);
    // The pairing of the source's matching words, independent of the caret
    // (indexes into the list, pairs in the order of their closing words).
    struct TSpecialPairing
    {
        const void *List = nullptr;
        quint64 Layout = 0;
        int Count = -1;
        std::vector<int> Open, Close;
        std::vector<char> Crossed;   // closes a second-dimension pair across a first-dimension opening
        std::vector<int> Pending;    // unmatched, in text order
        int LastPair = -1;           // the last word closes the outermost opening
        std::vector<int> LastInner;  // the openings left inside that pair
        int Leaves = 0;
        std::vector<int> PlainTree, CrossedTree; // least opening index per range of pairs
        std::vector<int> TopIntervals; // words bounding the bracket regions when no pair holds the caret
    };
    void PairSpecialWords();
    TSpecialPairing FSpecialPairing;
    qint64 FSpecialWordsRead = 0;
    bool FSelectionStored = false;
    bool FKeepSelStart = false; // a marking command set the anchor
    QRect FStoredSelRect;
    TEasySelType FStoredSelType = TEasySelType::slNone;
    QPoint FSelEnd;
    bool FSelDirection = false;
    bool FUpdateSelection = false;
    bool FSelectionUpdated = false;
    bool FDragFlag = false;
    bool FStartDrag = false;
    bool FTripleClickSelection = false;
    QPoint FTripleClickPos;
    bool FMouseOnGutter = false;
    bool FMouseOnMinimap = false;
    bool FMinimapDragging = false; // the press was on the minimap's page overlay
    bool FUrlUnderCursor = false;
    QPoint FCollapseHintPos;
    TEasyShiftState FMouseShift = 0;
    int FCursorShape = 0;
    QPoint FMousePos;
    IEasyUserPrompt *FUserPrompt = nullptr;
    std::vector<TEasyFindWordRec> FWordsToHilight;
    std::unique_ptr<TEasySearchSettings> FIncrementalSettings;
    QString FIncrSearchString;
    bool FIncrSearchFlag = false;
    bool FInIncrementalSearch = false;
    QPoint FOpenBracket{-1, -1};
    QPoint FCloseBracket{-1, -1};
    QPoint FOpenBracket2{-1, -1};
    QPoint FCloseBracket2{-1, -1};
    std::vector<TEasySpecialWordItem> FSpecialWordsDisplayed;
    int FSpecialWordStart = -1;
    int FSpecialWordEnd = -1;
    std::vector<int> FSpecialWordsInvalid;
    std::vector<int> FBracketIntervals;
    // ===== end of selection, clipboard, mouse, search, folding, brackets =====
    int FParseTarget = -1;
    quint64 FLargestParseSlice = 0;
    int FInputDepth = 0;
    // Input is being handled: pending slices wait until it rests.
    struct InputScope
    {
        TCustomEasyEdit &e;
        explicit InputScope(TCustomEasyEdit &x);
        ~InputScope() { --e.FInputDepth; }
    };
};

// The published class: the same control.
class TEasyEdit : public TCustomEasyEdit
{
public:
    using TCustomEasyEdit::TCustomEasyEdit;
};
