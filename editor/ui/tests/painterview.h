// A view for the painter tests: a line store, option objects, a selection
// over a column range, and a recorder of the custom-draw events.
#pragma once

#include "displayoptions.h"
#include "easystrings.h"
#include "easywrap.h"
#include "painter.h"
#include "tabstops.h"

#include <QPainter>

#include <functional>
#include <map>
#include <optional>
#include <memory>

// Styles: per token code a text colour, background and font style.
class TableParser : public TCustomEasyParser
{
public:
    // One entry per token code, looked up by GetFont and GetColor.
    struct Style
    {
        // The defaults are a colour of 0, a background of 0xFFFFFF and no font style. These are
        // the same values the lookups return for a code that has no entry.
        TEasyColor Fg = 0;
        TEasyColor Bg = 0xFFFFFF;
        TEasyFontStyles Font = 0;
    };
    std::map<int, Style> Styles;
    // GetStyleCount returns this value as it stands. It does not follow the size of Styles.
    int Count = 4;

    // Ignores every argument and always returns -1.
    int ParseString(int &, const QString &, int &, int &, TEasySpecialDirective &, TSpecialParamRec &) const override
    {
        return -1;
    }
    // A state missing from Styles gets colour 0 and font style 0.
    void GetFont(int State, TEasyColor &AFontColor, TEasyFontStyles &AFontStyle) const override
    {
        const auto it = Styles.find(State);
        AFontColor = it == Styles.end() ? 0 : it->second.Fg;
        AFontStyle = it == Styles.end() ? 0 : it->second.Font;
    }
    // A state missing from Styles gets 0xFFFFFF, the same as GetDefaultColor.
    TEasyColor GetColor(int State) const override
    {
        const auto it = Styles.find(State);
        return it == Styles.end() ? 0xFFFFFF : it->second.Bg;
    }
    TEasyColor GetDefaultColor() const override { return 0xFFFFFF; }
    int GetStyleCount() const override { return Count; }
};

// Holds the arguments of one DoCustomDraw call, in the order they were passed.
struct DrawCall
{
    QRect R;
    int Line;
    int Char;
    QString Text;
    TEasyDrawStates States;
};

class PainterView : public IEasyEditView
{
public:
    // The font family comes from the member initialiser, and its pixel size is set here. The
    // painter is made last, in the body, after every member, including those that take this, has
    // been initialised.
    PainterView()
    {
        font.setPixelSize(14);
        painter = std::make_unique<TEasyPainter>(this);
    }

    TEasyEditorOptions Options() const override { return options; }
    TEasyEditorOptions2 Options2() const override { return options2; }
    TEasyCollapseOptions CollapseOptions() const override { return collapseOptions; }
    bool WordWrap() const override { return wrap; }
    bool OverwriteMode() const override { return overwrite; }
    int BlockIndent() const override { return blockIndent; }
    int CaretLine() const override { return caretLine; }
    // The accessor is const but returns a mutable pointer to the member, so the painter can change
    // the lines through it.
    TEasyStrings *Lines() const override { return const_cast<TEasyStrings *>(&lines); }
    TEasyWrapList *WrapList() const override { return const_cast<TEasyWrapList *>(&wrapList); }
    TCustomEasyParser *Parser() const override { return parser; }
    const TTabStopList *TabStops() const override { return &tabs; }
    bool NeedTabs() const override { return needTabs; }
    bool AllowHiddenLines() const override { return hidden; }
    TEasySelRect SelectionRect() const override { return selRect; }
    void SelectionRows(int &First, int &Last) const override
    {
        First = firstRow;
        Last = lastRow;
    }
    void DeleteBlock() override { ++deleted; }
    bool Destroying() const override { return destroying; }
    bool LiveSpell() const override { return liveSpell; }
    // Only styledLine gets style index 0; every other line gets -1.
    int LineStyleIndex(int Line) const override { return Line == styledLine ? 0 : -1; }
    QFont Font() const override { return font; }
    TEasyColor FontColor() const override { return 0x000000; }
    TEasyColor Color() const override { return 0xFFFFFF; }
    TEasyEditorColors *Colors() const override { return const_cast<TEasyEditorColors *>(&colors); }
    TEasyLineDivider *LineDivider() const override { return const_cast<TEasyLineDivider *>(&divider); }
    TEasyLineStyles *LineStyles() const override { return const_cast<TEasyLineStyles *>(&styles); }
    TCustomEasyPainter *Painter() const override { return painter.get(); }
    TEasySelectionType SelectionType() const override { return selType; }
    // With both bounds at their default of 0 the search rectangle counts as empty.
    bool SearchRectEmpty() const override { return searchTo <= searchFrom; }
    bool InsideSearchRect(int Col, int Line) const override { return Line == 0 && Col >= searchFrom && Col < searchTo; }
    // With collapseMarkFrom left at EasyMaxInt, no smaller column is in the mark.
    bool InCollapseMark(int Col, int Line) const override { return Line == 0 && Col >= collapseMarkFrom; }
    const QImage *BackgroundImage() const override { return background; }
    // A half-open column range on the single line selLine.
    bool InsideBlock(int Col, int Line) const override
    {
        return Line == selLine && Col >= selFrom && Col < selTo;
    }
    // When rowSelection is set it decides alone: a row missing from the map has no selection.
    // Otherwise the range of selLine is returned in columns or in pixels. For example, selFrom 2
    // and selTo 5 with a character width of 8 give Left 16 and Right 40.
    bool GetRowSelection(int Row, int Line, int, int, bool InColumns, int &Left, int &Right) const override
    {
        if (rowSelection) {
            const auto it = rowSelection->find(Row);
            if (it == rowSelection->end())
                return false;
            Left = it->second.first;
            Right = it->second.second;
            return true;
        }
        if (Line != selLine || selType == TEasySelectionType::slNone)
            return false;
        const int cw = painter->GetDefaultCharWidth();
        Left = InColumns ? selFrom : selFrom * cw;
        Right = InColumns ? selTo : selTo * cw;
        return true;
    }
    // The line argument is ignored, and CurEnd is always -1.
    std::vector<TEasyPosRange> SpecialWordRanges(int, int &CurStart, int &CurEnd) const override
    {
        CurStart = curStart;
        CurEnd = -1;
        return special;
    }
    std::vector<TEasyPosRange> FindWordRanges(int Line) const override
    {
        // A findLine below 0 gives the same finds for every line.
        return findLine < 0 || Line == findLine ? finds : std::vector<TEasyPosRange>();
    }
    bool DrawLineBookmarks() const override { return !bookmarks.empty(); }
    std::vector<int> LineBookmarks(int Line) const override { return Line == 0 ? bookmarks : std::vector<int>(); }
    QPoint TextToPixel(QPoint p) const override
    {
        // Scales columns and rows by the default cell size. For example, (3, 2) with a width of 8
        // and a height of 16 gives (24, 32).
        return QPoint(p.x() * painter->GetDefaultCharWidth(), p.y() * painter->GetDefaultLineHeight());
    }
    // Custom drawing is on when a callback is set or when recording alone is wanted.
    bool HasCustomDraw() const override { return bool(onDraw) || recordDraws; }
    bool DoCustomDraw(QPainter &, const QRect &R, int Line, int Char, const QString &Text,
                      TEasyDrawStates States) override
    {
        // Every call is recorded before the callback runs, including calls the callback declines.
        // The callback gets the stored entry.
        draws.push_back({R, Line, Char, Text, States});
        return onDraw ? onDraw(draws.back()) : false;
    }

    // Paints line Line into an image of W x rows rows with a fresh page record.
    QImage PaintLines(int W, int Rows, int From = 0, int Count = 1, const QString &Fmt = QString())
    {
        // Each PaintLine call returns the height it used, which moves top down for the next line.
        // The loop also stops at the last stored line.
        const int lh = painter->GetDefaultLineHeight();
        QImage img(W, Rows * lh, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        TSimplePainterRecord rec;
        rec.PageRect = rec.PaintRect = rec.LinesRect = img.rect();
        // The painter keeps pointers to the local record and QPainter.
        painter->SetCurPainterRecord(&rec);
        painter->SetDrawCanvas(&p);
        // Background painting is on only when a background image is set.
        painter->SetPaintBackground(background != nullptr);
        int top = 0;
        for (int line = From; line < From + Count && line < lines.Count(); ++line)
            top += painter->PaintLine(0, line, lines.GetStr(line), Fmt, QRect(0, top, W, img.height() - top),
                                      false);
        // These pointers are cleared before rec and p go out of scope, so the painter keeps no
        // pointer to them afterwards.
        painter->SetDrawCanvas(nullptr);
        painter->SetCurPainterRecord(nullptr);
        return img;
    }

    TEasyEditorOptions options = EasyDefaultEditorOptions;
    TEasyEditorOptions2 options2 = 0;
    TEasyCollapseOptions collapseOptions = 0;
    bool wrap = false, overwrite = false, liveSpell = false, recordDraws = false, needTabs = false, hidden = false,
         destroying = false;
    TEasySelRect selRect;
    int firstRow = 0, lastRow = 0, deleted = 0;
    int searchFrom = 0, searchTo = 0, collapseMarkFrom = EasyMaxInt;
    const QImage *background = nullptr;
    std::optional<std::map<int, std::pair<int, int>>> rowSelection; // row -> column span
    TTabStopList tabs;
    // Lines at -1 match no line, which leaves caret, line style and find behaviour at their
    // defaults.
    int blockIndent = 2, caretLine = -1, styledLine = -1, findLine = -1;
    TEasySelectionType selType = TEasySelectionType::slNone;
    int selLine = -1, selFrom = 0, selTo = 0;
    int curStart = -1;
    std::vector<TEasyPosRange> special, finds;
    std::vector<int> bookmarks;
    std::vector<DrawCall> draws;
    std::function<bool(const DrawCall &)> onDraw;
    QFont font{QStringLiteral("DejaVu Sans Mono")};
    TEasyStrings lines;
    TEasyWrapList wrapList;
    TCustomEasyParser *parser = nullptr;
    // Members are initialised in declaration order, so these three get this only after every
    // earlier member is set.
    TEasyEditorColors colors{this};
    TEasyLineDivider divider{this};
    TEasyLineStyles styles{this};
    // Created in the constructor body, not here.
    std::unique_ptr<TEasyPainter> painter;
};
