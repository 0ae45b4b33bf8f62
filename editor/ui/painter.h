// The editor's painter: row and cell metrics, the mapping between pixels and
// text points, and the painting of one line at a time (syntax colours,
// selection, search match, bracket, special-word and find-word highlights,
// misspelling underlines, formatting marks, current-line highlight,
// separators, indent guides, line bookmarks) on a QPainter, and of the
// minimap, where each character is one pixel wide and each row two high.
//
// The painter is fixed-pitch: every cell has the same width and every row
// the same height. East Asian wide characters take two cells and a surrogate
// pair is one character (see fontmanager.h), so a run is as wide as its
// cells. Lines, rows and columns count from 0 unless a comment says
// 1-based. Colours are 0x00BBGGRR with EasyNoColor for "no colour".
#pragma once

#include "easyeditview.h"
#include "fontmanager.h"

#include <QFont>
#include <QImage>
#include <QRawFont>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <map>
#include <unordered_map>
#include <memory>
#include <vector>

// The characters of row text handed to the row painting so far, in every
// editor of the process (tests count the work of a paint with it).
qint64 PainterCharsPainted();

class QPainter;

// The geometry of one page of the view, filled by the view.
class TCustomPainterRecord
{
public:
    virtual ~TCustomPainterRecord() = default;
    QRect PaintRect;
    QRect LinesRect;
    QRect PageRect;
    int StartLine = 0;
    int StartChar = 0;
    int PageStartLine = 0;
    int PageStartChar = 0;
    int PageLeft = 0;
    int PageIndex = 0;
};

class TSimplePainterRecord : public TCustomPainterRecord
{
public:
    int BegChar = 0;
    int EndChar = 2147483647; // no right limit
};

// In and out values of GetTokenStyle.
struct TEasyTokenStyle
{
    // in
    uint16_t Code = 0;
    int Char = 0;          // first column of the row text
    int Line = 0;
    int WrapLine = 0;
    QString RowText;
    int Pos = 1;           // the run's 1-based position in the row text
    QString S;
    QString FmtS;
    // out
    TEasyColor BkColor = EasyNoColor;
    TEasyColor FontColor = EasyNoColor;
    TEasyFontStyles FontStyle = 0;
    TEasyColor LineBkColor = EasyNoColor; // in and out
};

// A token code with the misspelling mark decoded: codes 0x7FFF..0xFFFE mark a
// misspelled character whose own code is the mark minus 0x7FFF (0xFFFE
// standing for 0xFFFF).
uint16_t EasyDecodeTokenCode(uint16_t Code, bool &Misspelled);

class TCustomEasyPainter
{
public:
    explicit TCustomEasyPainter(IEasyEditView *AOwner);
    virtual ~TCustomEasyPainter();
    TCustomEasyPainter(const TCustomEasyPainter &) = delete;
    TCustomEasyPainter &operator=(const TCustomEasyPainter &) = delete;

    virtual const int32_t *AllocWidthBuffer(int Count);
    virtual void FreeWidthBuffer();
    virtual void GetTokenStyle(TEasyTokenStyle &Style) = 0;
    // A new page record of the painter's kind.
    virtual std::unique_ptr<TCustomPainterRecord> CreatePainterRecord() const;
    virtual int LinesOnPage(QPoint StartPos, const QRect &ARect, int &EndChar) = 0;
    virtual QSize ScrollPageSize(const QRect &ARect, bool ACurrentLine) = 0;
    virtual void InitWordWrap(int AWidth, const QString &ADelimiterSet);
    virtual void InitPainterRecord(TCustomPainterRecord &ARecord) = 0;
    // Paints the rows of line ALine from column AChar; s is the display text
    // (tabs expanded), FmtS the formatting-mark text of the same length or
    // empty. Returns the height painted.
    virtual int PaintLine(int AChar, int ALine, const QString &s, const QString &FmtS, QRect ARect,
                          bool ADrawEol) = 0;
    virtual int GetTopLineHeight() = 0;
    virtual int GetDefaultCharWidth() = 0;
    virtual int GetCharWidthDelta() = 0;
    virtual int GetDefaultLineHeight() = 0;
    virtual int GetLineHeight(int X, int Y, bool CheckLineEnd) = 0;
    virtual int GetCharWidth(int X, int Y) = 0;
    virtual int GetOffsetFromChar(int X) = 0;
    virtual QSize GetCaretSize() = 0;
    virtual void FontChanged() {}
    virtual int GetWrapLenForLine(int ALine, const QString &S, int Pos) = 0;
    virtual QPoint TextToPixelPoint(QPoint APoint, QPoint StartAt, bool Wrapped, bool EndOfLine) = 0;
    virtual QPoint PixelToTextPoint(QPoint APoint, QPoint StartAt, int MaxLine, bool Wrapped, bool CheckLineEnd,
                                    bool EndOfLine, bool Exact) = 0;
    virtual int PixelToTextChar(int &WrapLine, int X, bool CheckLineEnd, bool EndOfLine, bool Exact) = 0;

    // Draws one run of uniform attributes in R (see painter.cpp).
    void DoTextOut(QRect R, const QRect *BoundRect, const QString &S, const QFont *AFont,
                   TEasyFontStyles NewFontStyle, TEasyColor NewFontColor, TEasyColor NewColor, bool InSel,
                   bool InSearchRect, bool InFmtMark, TEasyColor AColor, TEasyColor ABkColor, int ALine, int AChar);
    // Fills Rect with ABkColor; EasyNoColor fills with the canvas brush
    // (nothing in minimap mode). An empty rectangle is skipped.
    void DoFillRect(const QRect &Rect, TEasyColor ABkColor);
    // Fills a row remainder whose pixel span ALeft..ARight is selected.
    void DoFillSelRect(const QRect &Rect, int ALeft, int ARight, TEasyColor AColor, TEasyColor ABkColor);
    void SetMinimapBitmap(QImage *AMinimapBitmap) { FMinimapDrawBitmap = AMinimapBitmap; }

    // The canvas painted on; setting it takes the view's font, font colour
    // and effective background as the canvas font, text colour, background
    // and brush.
    QPainter *DrawCanvas() const { return FDrawCanvas; }
    void SetDrawCanvas(QPainter *Canvas);
    // The canvas brush (EasyNoColor: clear), text and background colours.
    TEasyColor CanvasBrush() const { return FCanvasBrush; }
    void SetCanvasBrush(TEasyColor C) { FCanvasBrush = C; }
    TEasyColor CanvasTextColor() const { return FCanvasTextColor; }
    TEasyColor CanvasBkColor() const { return FCanvasBkColor; }

    std::vector<std::unique_ptr<TCustomPainterRecord>> &PagesList() { return FPagesList; }
    int Width() const { return FWidth; }
    TCustomPainterRecord *CurPainterRecord() const { return FCurPainterRecord; }
    void SetCurPainterRecord(TCustomPainterRecord *R) { FCurPainterRecord = R; }
    bool PaintBackground() const { return FPaintBackground; }
    void SetPaintBackground(bool V) { FPaintBackground = V; }
    bool NeedSpell() const { return FNeedSpell; }
    void SetNeedSpell(bool V) { FNeedSpell = V; }
    bool NeedUrls() const { return FNeedUrls; }
    void SetNeedUrls(bool V) { FNeedUrls = V; }
    bool SyntaxPaintEnabled() const { return FSyntaxPaint; }
    void SetSyntaxPaintEnabled(bool V) { FSyntaxPaint = V; }
    bool MinimapMode() const { return FMinimapMode; }
    void SetMinimapMode(bool V) { FMinimapMode = V; }
    int BeyondEof() const { return FBeyondEof; }
    IEasyEditView *Edit() const { return FEdit; }
    // Number of distinct minimap glyphs rendered so far.
    int MinimapGlyphCount() const { return int(FMinimapFontCache.size()); }

    // The view's effective background: the read-only colour for a read-only
    // view with eoUseReadOnlyColor, the disabled colour for a disabled view
    // with eoUseDisabledColor, else its Color.
    TEasyColor EffectiveBackColor() const;

protected:
    // Writes a run into the minimap bitmap at (X, Y), one pixel per character.
    void MinimapTextOut(int X, int Y, const QString &S, TEasyFontStyles Style, TEasyColor Fg, TEasyColor Bg);
    // Draws S from R's left, each character in its cells, clipped to Clip.
    void TextOut(const QRect &R, const QRect &Clip, const QString &S);

    std::vector<std::unique_ptr<TCustomPainterRecord>> FPagesList;
    int FWidth = 0;
    TCustomPainterRecord *FCurPainterRecord = nullptr;
    QPainter *FDrawCanvas = nullptr;
    bool FPaintBackground = false;
    bool FNeedSpell = false;
    bool FNeedUrls = false;
    IEasyEditView *FEdit;
    std::vector<int32_t> FBuffer;
    int FBeyondEof = 0;
    bool FSyntaxPaint = true;
    bool FMinimapMode = false;
    QImage *FMinimapDrawBitmap = nullptr;

    // The canvas state a run starts from.
    QFont FCanvasFont;
    TEasyFontStyles FCanvasFontStyle = 0;
    TEasyColor FCanvasTextColor = EasyColorBlack;
    TEasyColor FCanvasBkColor = EasyColorWhite;
    TEasyColor FCanvasBrush = EasyColorWhite;
    bool FCanvasOpaque = true;
    // Recorded by DoTextOut for the minimap and the underline.
    TEasyFontStyles FRunFontStyle = 0;
    TEasyColor FRunTextColor = EasyNoColor;
    TEasyColor FRunBkColor = EasyNoColor;

private:
    // Per canvas font: the cell-spaced copy used for plain runs and the
    // metrics TextOut needs, so a run does not resolve its font again.
    struct TextFont
    {
        QFont Base;
        QFont Spaced;
        int Cell = 0;
        int Ascent = 0;
        bool Uniform = false; // every ASCII advance is the same
        QRawFont Raw;         // glyphs of printable ASCII, placed cell by cell
        std::array<quint32, 128> Glyphs{};
    };
    const TextFont &TextFontFor(const QFont &Font, int CellWidth);
    std::vector<TextFont> FTextFonts;
    struct GlyphKey
    {
        QString Face;
        int Weight;
        TEasyFontStyles Style;
        TEasyColor Bg, Fg;
        char32_t Ch;
        bool operator<(const GlyphKey &o) const;
    };
    std::map<GlyphKey, std::pair<QRgb, QRgb>> FMinimapFontCache;
};

// The indent guides of a view: dotted vertical lines at every BlockIndent
// column up to a line's indent (empty lines take the indent around them).
class TIndentPainter
{
public:
    explicit TIndentPainter(IEasyEditView *AOwner) : FEditor(AOwner) {}
    // Forgets every computed indent (after an edit).
    void EditorSourceChanged();
    // Draws the guides of line LineNum in R from column StartChar.
    void PaintLine(int StartChar, int LineHeight, QPainter &ACanvas, int LineNum, const QRect &R);
    TEasyColor Color() const { return FColor; }
    void SetColor(TEasyColor Value) { FColor = Value; }
    // Leading blanks of a line, -2 for a blank line (computed lazily).
    int LineIndent(int Line);
    // The depth up to which guides are drawn on a line.
    int DrawIndent(int Line);

    // Entries let go by edits, changes of the line count and the bound on
    // what is held, since creation (statistics for tests): an edit costs the
    // entries held, not one per line of the text.
    quint64 EntriesCleared() const { return FEntriesCleared; }
    // The lines whose indents are held now.
    int HeldLines() const { return int(FEntries.size()); }
    // At most this many lines are held; past it the cache starts over.
    static constexpr size_t MaxHeldLines = 1 << 16;

private:
    // The indents computed since the last edit, for the lines painted and
    // those read around them (-1: not computed yet).
    struct TEntry {
        int16_t Indent = -1;
        int16_t Draw = -1;
    };
    void CheckCount();
    void Reset();
    TEntry &Entry(int Line);
    std::unordered_map<int, TEntry> FEntries;
    int FLineCount = -1;
    quint64 FEntriesCleared = 0;
    IEasyEditView *FEditor;
    TEasyColor FColor = EasyColorSilver;
};

class TEasyPainter : public TCustomEasyPainter
{
public:
    explicit TEasyPainter(IEasyEditView *AOwner);
    ~TEasyPainter() override;

    const int32_t *AllocWidthBuffer(int Count) override;
    void GetTokenStyle(TEasyTokenStyle &Style) override;
    std::unique_ptr<TCustomPainterRecord> CreatePainterRecord() const override;
    int LinesOnPage(QPoint StartPos, const QRect &ARect, int &EndChar) override;
    QSize ScrollPageSize(const QRect &ARect, bool ACurrentLine) override;
    void InitWordWrap(int AWidth, const QString &ADelimiterSet) override;
    void InitPainterRecord(TCustomPainterRecord &ARecord) override;
    int PaintLine(int AChar, int ALine, const QString &s, const QString &FmtS, QRect ARect, bool ADrawEol) override;
    int GetTopLineHeight() override { return GetDefaultLineHeight(); }
    int GetDefaultCharWidth() override;
    int GetCharWidthDelta() override;
    int GetDefaultLineHeight() override;
    int GetLineHeight(int, int, bool) override { return GetDefaultLineHeight(); }
    int GetCharWidth(int, int) override { return GetDefaultCharWidth(); }
    int GetOffsetFromChar(int X) override;
    QSize GetCaretSize() override;
    void FontChanged() override;
    int GetWrapLenForLine(int, const QString &, int) override { return FWrapLen; }
    QPoint TextToPixelPoint(QPoint APoint, QPoint StartAt, bool Wrapped, bool EndOfLine) override;
    QPoint PixelToTextPoint(QPoint APoint, QPoint StartAt, int MaxLine, bool Wrapped, bool CheckLineEnd,
                            bool EndOfLine, bool Exact) override;
    int PixelToTextChar(int &WrapLine, int X, bool CheckLineEnd, bool EndOfLine, bool Exact) override;

    // Cells of S times the cell width, whatever the font.
    virtual int GetTextWidth(const QFont *AFont, const QString &S);
    virtual int GetRowHeight(int ARow) { return GetDefaultLineHeight(); }
    int BaseLine();
    int WrapLen() const { return FWrapLen; }
    // The indent-guide painter used for eoDrawIndentLines.
    TIndentPainter &IndentPainter() { return FIndentPainter; }

    // Paints the row text split into runs of equal token, bracket flag and
    // highlight state. Char is the first column of S.
    void SyntaxPaint(const QString &s, const QString &FmtS, int Char, int Line, int WrapLine, TEasyColor AColor,
                     TEasyColor ABkColor, QRect ARect);
    // The token code at 1-based display column Char of Line (tab expansion
    // applied), after the view's draw-style hook.
    uint16_t GetSyntaxData(int Line, int Char);
    // The same for a left-to-right scan of one row: set the three cache
    // integers to -1 before the row's first column.
    uint16_t GetSyntaxDataCache(int Line, int Char, int &CacheNextP, int &CacheLen, int &CacheP);

protected:
    // Paints one display row; returns its height, 0 below the lines area.
    int PaintRow(int AStartChar, int AEndChar, bool ADrawEol, QRect &ARect, const QString &FmtS, const QString &S,
                 TEasyColor ALineBkColor, TEasyColor ALineColor, int ARow, int ALine);
    virtual void PaintRowText(QRect &ARect, int AStartChar, const QString &S, const QString &FmtS, int ALine,
                              int ARow, TEasyColor ALineColor, TEasyColor ALineBkColor);
    void PaintTextRun(QRect ARect, const QRect *BoundRect, const QString &S, const QString &FmtS,
                      TEasyFontStyles NewFontStyle, TEasyColor NewFontColor, TEasyColor NewColor, int AChar,
                      int ALine, int ABaseLine, bool AMisspelled, TEasyColor ALineColor, TEasyColor ALineBkColor);
    void PaintAfterText(bool AInSelection, QRect ARect, int AChar, int ALine, TEasyColor ALineColor,
                        TEasyColor ALineBkColor, int ASelLeft, int ASelRight);

private:
    int FLineHeight = 0;
    int FCharWidth = 0;
    int FBaseLine = 0;
    int FWrapLen = 0;
    int FCharWidthDelta = 0;
    TIndentPainter FIndentPainter;
};

