// What the painter and the display option objects ask of the editor view
// that owns them. The editor control implements it; tests use a small fake.
// Every answer has a neutral default, so an implementation overrides only
// what it has.
//
// Lines and display rows count from 0; a column is a display column of a
// line (tabs expanded), from 0.
#pragma once

#include "easyeditdefs.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;
class TCustomEasyParser;
class TEasyStrings;
class TEasyWrapList;
class TTabStopList;
class TCustomEasyPainter;
class TEasyEditorColors;
class TEasyLineDivider;
class TEasyLineStyles;
class TEasyEditorGutter;
class TEasyLineNumbers;
class TEasyEditorMinimap;
class TEasyPopupWindow;
class TEasyControlBackground;

// A [Start, End) span of 1-based positions in a line's display text.
struct TEasyPosRange
{
    int Start = 0;
    int End = 0;
};

struct TEasySelRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

class IEasyEditView
{
public:
    virtual ~IEasyEditView() = default;

    // --- options and state
    virtual TEasyEditorOptions Options() const { return EasyDefaultEditorOptions; }
    virtual TEasyEditorOptions2 Options2() const { return 0; }
    virtual TEasyCollapseOptions CollapseOptions() const { return EasyDefaultCollapseOptions; }
    virtual TEasyPageType PageType() const { return TEasyPageType::ptNormal; }
    virtual bool PagesShown() const { return PageType() != TEasyPageType::ptNormal; }
    virtual bool WordWrap() const { return false; }
    virtual bool OverwriteMode() const { return false; }
    virtual bool ReadOnly() const { return false; }
    virtual bool Enabled() const { return true; }
    // Focused, or its completion list is visible and focused.
    virtual bool IsActive() const { return true; }
    virtual bool Focused() const { return true; }
    virtual bool HideSelection() const { return false; }
    virtual bool HandleAllocated() const { return true; }
    virtual bool Destroying() const { return false; }
    virtual int BlockIndent() const { return 2; }
    virtual int CaretLine() const { return -1; }
    virtual int PixelsPerInch() const { return 96; }
    virtual int ClientWidth() const { return 0; }
    virtual int ClientHeight() const { return 0; }
    // Printing without colours: black text on white.
    virtual bool DisableColorPrint() const { return false; }

    // --- the text source
    virtual TEasyStrings *Lines() const { return nullptr; }
    virtual TEasyWrapList *WrapList() const { return nullptr; }
    virtual const TTabStopList *TabStops() const { return nullptr; }
    virtual TCustomEasyParser *Parser() const { return nullptr; }
    virtual bool NeedTabs() const { return false; }
    virtual bool AllowHiddenLines() const { return false; }
    virtual bool LiveSpell() const { return false; }
    virtual bool HighlightUrls() const { return false; }
    // The line style index of Line, -1 for none.
    virtual int LineStyleIndex(int Line) const { return -1; }
    // Whether column Col lies in the collapsed-block mark after Line.
    virtual bool InCollapseMark(int Col, int Line) const { return false; }

    // --- font and colours
    virtual QFont Font() const { return QFont(); }
    virtual TEasyColor FontColor() const { return EasySysColorWindowText; }
    virtual TEasyColor Color() const { return EasySysColorWindow; }
    virtual TEasyEditorColors *Colors() const { return nullptr; }
    virtual TEasyLineDivider *LineDivider() const { return nullptr; }
    virtual TEasyLineStyles *LineStyles() const { return nullptr; }
    virtual TEasyEditorGutter *Gutter() const { return nullptr; }
    virtual TEasyLineNumbers *LineNumbers() const { return nullptr; }
    virtual TEasyEditorMinimap *Minimap() const { return nullptr; }
    virtual TEasyPopupWindow *PopupWindow() const { return nullptr; }
    virtual TCustomEasyPainter *Painter() const { return nullptr; }
    // Asked each time selected colours are chosen; false in the view itself.
    virtual bool InvertSelectionColors() const { return false; }

    // --- selection, search, brackets, special and find words
    virtual TEasySelectionType SelectionType() const { return TEasySelectionType::slNone; }
    virtual bool HasSelection() const { return SelectionType() != TEasySelectionType::slNone; }
    virtual bool InsideBlock(int Col, int Line) const { return false; }
    // Whether the selection covers part of display row Row of Line, and the
    // covered span in pixels (in columns when InColumns).
    virtual bool GetRowSelection(int Row, int Line, int StartChar, int EndChar, bool InColumns, int &Left,
                                 int &Right) const
    {
        return false;
    }
    // The selection: from column Left of line Top to column Right (the
    // column after the last selected one) of line Bottom.
    virtual TEasySelRect SelectionRect() const { return {}; }
    // With word wrap: the display rows of the selection's two corners.
    virtual void SelectionRows(int &FirstRow, int &LastRow) const { FirstRow = LastRow = 0; }
    // Deletes the selected text.
    virtual void DeleteBlock() {}
    virtual bool SearchRectEmpty() const { return true; }
    virtual bool InsideSearchRect(int Col, int Line) const { return false; }
    // The current open or close bracket lies at column Col of Line.
    virtual bool IsBracketCell(int Col, int Line) const { return false; }
    // Special-word spans of Line (block start and end words and invalid ones)
    // with the indexes of the current start and end spans (-1: none).
    virtual std::vector<TEasyPosRange> SpecialWordRanges(int Line, int &CurStart, int &CurEnd) const
    {
        CurStart = CurEnd = -1;
        return {};
    }
    virtual std::vector<TEasyPosRange> FindWordRanges(int Line) const { return {}; }
    virtual bool DrawLineBookmarks() const { return false; }
    // Columns of the bookmarks on Line.
    virtual std::vector<int> LineBookmarks(int Line) const { return {}; }
    // The view's pixel point of a text point (Col, Line).
    virtual QPoint TextToPixel(QPoint TextPoint) const { return QPoint(); }

    // --- events
    virtual bool HasCustomDraw() const { return false; }
    // True when the handler drew the run itself.
    virtual bool DoCustomDraw(QPainter &Canvas, const QRect &R, int Line, int Char, const QString &Text,
                              TEasyDrawStates States)
    {
        return false;
    }
    // A run must end before position Pos (1-based in the row text + first column).
    virtual bool SplitDraw(int Line, int Pos) { return false; }
    // May replace the token code drawn at (1-based) display column Char.
    virtual void GetDrawStyle(int Line, int Char, uint16_t &Code) {}

    // --- painting surfaces
    // The rendered background picture under the text, or null.
    virtual const QImage *BackgroundImage() const { return nullptr; }
    // The view's own canvas (rows composed off-screen are copied there).
    virtual QPainter *ViewCanvas() { return nullptr; }

    // --- reactions of the option objects
    virtual void Invalidate() {}
    virtual void InvalidateSelection() {}
    virtual void InvalidateSearchRect() {}
    virtual void InvalidateBackgrounds() {}
    virtual void RelayoutFirstPage() {}
    virtual void UpdateLineNumberWidth() {}
    virtual int LineNumberWidth() const { return 0; }
    virtual int DefaultPageHeight() const { return ClientHeight(); }
    virtual void UpdateRulers() {}
    virtual void ColorsChanged() {}

    // --- minimap
    virtual int MaxVisibleLine() const { return 0; }
    virtual int PageRows() const { return 0; }
    virtual int WindowLine() const { return 0; }
    virtual void SetWindowLine(int Value) {}
    virtual int PageSize() const { return 0; }
};
