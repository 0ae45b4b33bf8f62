// The display option objects an editor view owns: gutter, right margin,
// line-number column, named line styles, editor colours, line divider,
// minimap, ruler switch, completion popup settings and code templates.
//
// Each object is made with its view as owner (null: no owner, and every
// reaction that involves the owner is skipped). Assign copies another
// object's contents (the setters of a view copy the given object in), and a
// change asks the owner to repaint or re-lay-out what depends on it.
#pragma once

#include "drawhelpers.h"
#include "easyeditview.h"

#include <QImage>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A pen of the option objects (black, width 1, solid by default).
struct TEasyPen
{
    TEasyColor Color = EasyColorBlack;
    int Width = 1;
    Qt::PenStyle Style = Qt::SolidLine;
    bool operator==(const TEasyPen &) const = default;
    QPen ToQPen() const;
};

// A brush of the option objects (white, solid by default; NoBrush = clear).
struct TEasyBrush
{
    TEasyColor Color = EasyColorWhite;
    Qt::BrushStyle Style = Qt::SolidPattern;
    bool operator==(const TEasyBrush &) const = default;
    bool IsClear() const { return Style == Qt::NoBrush; }
    QBrush ToQBrush() const;
};

// A list of equally sized images.
struct TEasyImageList
{
    int Width = 16;
    int Height = 16;
    std::vector<QImage> Images;
    int Count() const { return int(Images.size()); }
    bool operator==(const TEasyImageList &o) const
    {
        return Width == o.Width && Height == o.Height && Images == o.Images;
    }
    // Cuts a strip of Height-high images; pixels of TransparentColor become
    // transparent (none for EasyNoColor).
    static TEasyImageList FromStrip(const QImage &Strip, int Width, int Height, TEasyColor TransparentColor);
};

// The gutter images: bookmarks 0-9, the wrap mark (10), the fold buttons
// collapsed (12) and expanded (13).
TEasyImageList EasyBookmarkImages();

class TEasyEditorGutter;

class TEasyGutterBackground : public TEasyControlBackground
{
public:
    explicit TEasyGutterBackground(TEasyEditorGutter *Gutter);
    QRect GetPaintRect() const override;
    QBrush GetPaintBrush() const override;
    void Paint() override;

private:
    TEasyEditorGutter *FGutter;
};

class TEasyEditorGutter
{
public:
    explicit TEasyEditorGutter(IEasyEditView *AOwner = nullptr);
    ~TEasyEditorGutter();
    // Copies Brush, Images, Width, Indent, Background and Pen.
    void Assign(const TEasyEditorGutter &Source);

    const TEasyPen &Pen() const { return FPen; }
    void SetPen(const TEasyPen &Value);
    const TEasyBrush &Brush() const { return FBrush; }
    void SetBrush(const TEasyBrush &Value);
    const TEasyImageList &Images() const { return FImages; }
    void SetImages(const TEasyImageList &Value);
    bool ImagesChanged() const { return FImagesChanged; }
    // The images as stored with the view's settings ("ImageData"): a PNG
    // strip, written only once the images were changed.
    QByteArray ImageData() const;
    // Reads a strip written by ImageData; false, with the images unchanged,
    // for data that is no such strip.
    bool SetImageData(const QByteArray &Data);
    TEasyColor BackColor() const { return FBackColor; }
    void SetBackColor(TEasyColor Value);
    // 0 without owner or without eoPaintGutter; else the width, or the
    // line-number width when numbers are painted on the gutter and wider.
    int GetWidth() const;
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    int Indent() const { return FIndent; }
    void SetIndent(int Value);
    int ButtonsIndent() const { return FButtonsIndent; }
    void SetButtonsIndent(int Value);
    TEasyGutterBackground &Background() { return *FBackground; }
    const TEasyGutterBackground &Background() const { return *FBackground; }
    void SetBackground(const TEasyControlBackground &Value) { FBackground->Assign(Value); }
    bool BackgroundStored() const { return FBackgroundStored; }
    void SetBackgroundStored(bool Value) { FBackgroundStored = Value; }
    IEasyEditView *Owner() const { return FOwner; }

    std::function<void()> OnChange;

private:
    void StyleChanged(bool ImagesChanged);
    void LayoutChanged(bool Backgrounds, bool Pages);

    TEasyPen FPen;
    TEasyBrush FBrush;
    TEasyColor FBackColor = EasySysColorWindow;
    TEasyImageList FImages;
    int FWidth;
    IEasyEditView *FOwner;
    int FIndent = 0;
    int FButtonsIndent = 0;
    std::unique_ptr<TEasyGutterBackground> FBackground;
    bool FImagesChanged = false;
    bool FBackgroundStored = true;
};

class TEasyEditorMargin
{
public:
    explicit TEasyEditorMargin(IEasyEditView *AOwner = nullptr);
    void Assign(const TEasyEditorMargin &Source);
    const TEasyPen &Pen() const { return FPen; }
    void SetPen(const TEasyPen &Value);
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    std::function<void()> OnChange;

private:
    void Changed();
    TEasyPen FPen;
    int FPosition = 80;
    IEasyEditView *FOwner;
};

enum TEasyLineNumbersOption : uint8_t { lnPaintOnGutter = 1, lnPaintBeyondEof = 2 };
using TEasyLineNumbersOptions = uint8_t;
enum class TEasyLineNumbersAlign : uint8_t { lnLeft, lnRight };

class TEasyLineNumbers
{
public:
    explicit TEasyLineNumbers(IEasyEditView *AOwner = nullptr) : FOwner(AOwner) {}
    void Assign(const TEasyLineNumbers &Source);
    TEasyColor Color() const { return FColor; }
    void SetColor(TEasyColor Value);
    TEasyColor BackColor() const { return FBackColor; }
    void SetBackColor(TEasyColor Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TEasyLineNumbersOptions Options() const { return FOptions; }
    void SetOptions(TEasyLineNumbersOptions Value);
    TEasyLineNumbersAlign Alignment() const { return FAlignment; }
    void SetAlignment(TEasyLineNumbersAlign Value);
    int Indent() const { return FIndent; }
    void SetIndent(int Value);
    int LeftIndent() const { return FLeftIndent; }
    void SetLeftIndent(int Value);
    int StartFrom() const { return FStartFrom; }
    // Stores max(Value, 0).
    void SetStartFrom(int Value);

private:
    void Repaint();
    void Relayout();
    TEasyColor FColor = EasyColorBlack;
    TEasyColor FBackColor = EasySysColorWindow;
    bool FVisible = false;
    TEasyLineNumbersOptions FOptions = 0;
    TEasyLineNumbersAlign FAlignment = TEasyLineNumbersAlign::lnLeft;
    int FIndent = 2;
    int FLeftIndent = 0;
    int FStartFrom = 0;
    IEasyEditView *FOwner;
};

class TEasyLineStyles;

class TEasyLineStyle
{
public:
    explicit TEasyLineStyle(TEasyLineStyles *Collection) : FCollection(Collection) {}
    void Assign(const TEasyLineStyle &Source);
    TEasyColor Color() const { return FColor; }
    void SetColor(TEasyColor Value);
    TEasyColor BackColor() const { return FBackColor; }
    void SetBackColor(TEasyColor Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    bool IgnoreColors() const { return FIgnoreColors; }
    void SetIgnoreColors(bool Value);
    QString Name;

private:
    void Repaint(bool OnlyWithGutter);
    TEasyLineStyles *FCollection;
    TEasyColor FColor = EasySysColorWindow;
    TEasyColor FBackColor = EasySysColorHighlight;
    int FImageIndex = -1;
    bool FIgnoreColors = false;
};

class TEasyLineStyles
{
public:
    explicit TEasyLineStyles(IEasyEditView *AOwner = nullptr) : FOwner(AOwner) {}
    TEasyLineStyles(const TEasyLineStyles &) = delete;
    TEasyLineStyles &operator=(const TEasyLineStyles &) = delete;
    int Count() const { return int(FItems.size()); }
    TEasyLineStyle &GetItem(int Index) { return *FItems.at(size_t(Index)); }
    const TEasyLineStyle &GetItem(int Index) const { return *FItems.at(size_t(Index)); }
    void SetItem(int Index, const TEasyLineStyle &Value) { GetItem(Index).Assign(Value); }
    TEasyLineStyle &Add();
    void Delete(int Index);
    void Clear();
    void Assign(const TEasyLineStyles &Source);
    // The first style named s, comparing the letters A-Z in any case; -1.
    int IndexOfName(const QString &s) const;
    IEasyEditView *Owner() const { return FOwner; }

private:
    IEasyEditView *FOwner;
    std::vector<std::unique_ptr<TEasyLineStyle>> FItems;
};

// The sixteen editor colours, in their stored order.
enum class TEasyEditorColor : uint8_t {
    SelColor,
    SelBackColor,
    SearchMatchColor,
    SearchMatchBackColor,
    ReadOnlyColor,
    DisabledColor,
    InActiveSelColor,
    InActiveSelBackColor,
    LiveSpellColor,
    HyperStringColor,
    FmtMarkColor,
    CollapseLineColor,
    BracketMatchColor,
    BlockMatchColor,
    BlockMatchErrorColor,
    SelectedMatchColor,
};
inline constexpr int EasyEditorColorCount = 16;

class TCustomEasyEditorColors
{
public:
    virtual ~TCustomEasyEditorColors() = default;
    TEasyColor Get(TEasyEditorColor Which) const { return FColors[size_t(Which)]; }
    virtual void Set(TEasyEditorColor Which, TEasyColor Value) = 0;
    // The initial value of a colour, which is also its stored default.
    static TEasyColor InitialValue(TEasyEditorColor Which);

protected:
    TEasyColor FColors[EasyEditorColorCount];
};

class TEasyEditorColors : public TCustomEasyEditorColors
{
public:
    explicit TEasyEditorColors(IEasyEditView *AOwner = nullptr);
    void Assign(const TEasyEditorColors &Source);
    // Ignores an unchanged value; else stores it, repaints what shows the
    // colour and calls Changed.
    void Set(TEasyEditorColor Which, TEasyColor Value) override;
    // A colour is stored with the settings only when it differs from this.
    static TEasyColor StoredDefault(TEasyEditorColor Which) { return InitialValue(Which); }

#define EASY_COLOR_PROP(N)                                                                                           \
    TEasyColor N() const { return Get(TEasyEditorColor::N); }                                                       \
    void Set##N(TEasyColor Value) { Set(TEasyEditorColor::N, Value); }
    EASY_COLOR_PROP(SelColor)
    EASY_COLOR_PROP(SelBackColor)
    EASY_COLOR_PROP(SearchMatchColor)
    EASY_COLOR_PROP(SearchMatchBackColor)
    EASY_COLOR_PROP(ReadOnlyColor)
    EASY_COLOR_PROP(DisabledColor)
    EASY_COLOR_PROP(InActiveSelColor)
    EASY_COLOR_PROP(InActiveSelBackColor)
    EASY_COLOR_PROP(LiveSpellColor)
    EASY_COLOR_PROP(HyperStringColor)
    EASY_COLOR_PROP(FmtMarkColor)
    EASY_COLOR_PROP(CollapseLineColor)
    EASY_COLOR_PROP(BracketMatchColor)
    EASY_COLOR_PROP(BlockMatchColor)
    EASY_COLOR_PROP(BlockMatchErrorColor)
    EASY_COLOR_PROP(SelectedMatchColor)
#undef EASY_COLOR_PROP

    // The selected text and background colours for the owner's activity.
    TEasyColor GetSelColor() const;
    TEasyColor GetSelBackColor() const;

    std::function<void()> OnChange;

protected:
    virtual void Changed();

private:
    IEasyEditView *FOwner;
};

enum TEasyLineDividerOption : uint8_t {
    ldSeparateLines = 1,
    ldSeparateWrapLines = 2,
    ldHighlightCurrentLine = 4,
    ldAlwaysHighlight = 8,
};
using TEasyLineDividerOptions = uint8_t;

class TEasyLineDivider
{
public:
    explicit TEasyLineDivider(IEasyEditView *AEdit = nullptr);
    virtual ~TEasyLineDivider() = default;
    void Assign(const TEasyLineDivider &Source);
    const TEasyPen &Pen() const { return FPen; }
    void SetPen(const TEasyPen &Value);
    const TEasyBrush &Brush() const { return FBrush; }
    void SetBrush(const TEasyBrush &Value);
    TEasyLineDividerOptions Options() const { return FOptions; }
    void SetOptions(TEasyLineDividerOptions Value);

protected:
    virtual void Changed();

private:
    IEasyEditView *FEdit;
    TEasyPen FPen;
    TEasyBrush FBrush;
    TEasyLineDividerOptions FOptions = 0;
};

class TEasyEditorMinimap
{
public:
    explicit TEasyEditorMinimap(IEasyEditView *AOwner = nullptr);
    void Assign(const TEasyEditorMinimap &Source);

    // 0 without owner, without eoMinimap or in page layout; else the owner's
    // client width div (cell width + 1).
    int GetWidth() const;
    int GetFullWidth() const;
    int PixelYToLine(int Y) const { return FTopLine + Y / 2 - 1; }
    QImage &GetPageBitmap(int W, int H);
    // Scrolls the owner while the page overlay is dragged to Y; a drag with
    // no span to move over leaves the view where it is.
    void DragPage(int Y);
    void RefreshShadowBitmap(TEasyColor Color);
    void InitDefaultValues();

    // The whole strip is to be drawn again.
    void InvalidateAll()
    {
        FDirty.assign(1, {0, 2147483647});
        FCheck.clear();
        FRowSigs.clear();
        FInvalidatedLinesStart = 0;
        FInvalidatedLinesEnd = 2147483647;
    }
    // Lines From..To (0-based, To included) are to be drawn again in the
    // kept picture; the other lines keep what it holds. Ranges that touch
    // are joined; past a few dozen ranges they make one span.
    void InvalidateLines(int From, int To);
    // Lines From..To may have changed: each is drawn again when what it
    // would draw (see RowSignature) differs from what its row holds.
    void CheckLines(int From, int To);
    // Line is among those to be drawn again.
    bool LineInvalid(int Line) const;
    bool LineToCheck(int Line) const;
    bool HasInvalidLines() const { return !FDirty.empty() || !FCheck.empty(); }
    // What the strip's row Row (from its top) was drawn from: the line and a
    // signature of its text and colours; 0 when unknown.
    quint64 RowSignature(int Row, int Line) const;
    void SetRowSignature(int Row, int Line, quint64 Signature);
    // How many lines were drawn into the kept picture so far (each line
    // once per drawing).
    qint64 RenderedLines() const { return FRenderedLines; }
    void CountRenderedLine() { ++FRenderedLines; }

    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value; }
    int Height() const { return FHeight; }
    void SetHeight(int Value) { FHeight = Value; }
    QImage &Bitmap() { return FBitmap; }
    const QImage &ShadowBitmap() const { return FShadowBitmap; }
    int TopLine() const { return FTopLine; }
    void SetTopLine(int Value) { FTopLine = Value; }
    double PageLightness() const { return FPageLightness; }
    void SetPageLightness(double Value) { FPageLightness = Value; }
    void StartDrag(int Y, int TopLine)
    {
        FDragStartY = Y;
        FDragStartTopLine = TopLine;
    }
    int InvalidatedLinesStart() const { return FInvalidatedLinesStart; }
    int InvalidatedLinesEnd() const { return FInvalidatedLinesEnd; }
    // One range replaces what was pending: (-1, -1) leaves nothing to draw,
    // a negative Start means from the first line, a negative End to the last.
    void SetInvalidatedLines(int Start, int End)
    {
        FDirty.clear();
        FCheck.clear();
        FInvalidatedLinesStart = FInvalidatedLinesEnd = -1;
        if (Start >= 0 || End >= 0)
            InvalidateLines(std::max(Start, 0), End < 0 ? 2147483647 : End);
    }
    int ShadowWidth() const { return FShadowWidth; }
    int PaddingWidth() const { return FPaddingWidth; }

private:
    int FWidth = 100;
    int FHeight = 0;
    IEasyEditView *FOwner;
    QImage FBitmap;
    QImage FShadowBitmap;
    TEasyColor FShadowBitmapCol = EasyNoColor;
    bool FShadowVisible = false;
    int FTopLine = 0;
    QImage FPageBitmap;
    double FPageLightness = 0;
    int FDragStartTopLine = 0;
    int FDragStartY = 0;
    int FInvalidatedLinesStart = 0;
    int FInvalidatedLinesEnd = 2147483647;
    std::vector<std::pair<int, int>> FDirty{{0, 2147483647}}; // sorted, apart
    std::vector<std::pair<int, int>> FCheck;                  // sorted, apart
    std::vector<std::pair<int, quint64>> FRowSigs;            // by row: line, signature
    qint64 FRenderedLines = 0;
    int FShadowWidth = 3;
    int FPaddingWidth = 2;
};

enum TEasyEditorRulerOption : uint8_t { roVertRuler = 1, roHorzRuler = 2 };
using TEasyEditorRulerOptions = uint8_t;
enum class TEasyRulerUnits : uint8_t { erMilimeters, erInches, erPixels, erCharacters };

// The switch for the view's rulers; the rulers themselves belong to the
// view, which is told (UpdateRulers) when anything here changes.
class TEasyEditorRuler
{
public:
    explicit TEasyEditorRuler(IEasyEditView *AEdit = nullptr) : FEdit(AEdit) {}
    void Assign(const TEasyEditorRuler &Source) { SetOptions(Source.FOptions); }
    TEasyEditorRulerOptions Options() const { return FOptions; }
    void SetOptions(TEasyEditorRulerOptions Value);
    TEasyRulerUnits Units() const { return FUnits; }
    void SetUnits(TEasyRulerUnits Value);
    int LeftIndent() const { return FLeftIndent; }
    void SetLeftIndent(int Value);
    int TopIndent() const { return FTopIndent; }
    void SetTopIndent(int Value);

private:
    void Update();
    TEasyEditorRulerOptions FOptions = 0;
    TEasyRulerUnits FUnits = TEasyRulerUnits::erMilimeters;
    int FLeftIndent = 0;
    int FTopIndent = 0;
    IEasyEditView *FEdit;
};

class TEasyPopupWindow
{
public:
    explicit TEasyPopupWindow(IEasyEditView *AOwner = nullptr);
    // Copies Height, Width, SizeAble, AdjustSize, DropDownCount and
    // CloseOnSingleClick.
    void Assign(const TEasyPopupWindow &Source);

    // -1 outside the array.
    int GetImageIndex(int Index) const;
    // Grows the array to max(Index + 1, item count) (new entries 0), then
    // stores. A negative index is ignored.
    void SetImageIndex(int Index, int Value);
    bool GetItemVisible(int Index) const;
    void SetItemVisible(int Index, bool Value);

    const QStringList &Strings() const { return FStrings; }
    void SetStrings(const QStringList &Value)
    {
        FStrings = Value;
        FChanged = true;
    }
    QStringList &CodeStrings() { return FCodeStrings; }
    bool Changed() const { return FChanged; }
    void SetChanged(bool Value) { FChanged = Value; }

    int Height = 0;
    int Width = 0;
    bool SizeAble = true;
    bool AdjustSize = true;
    int DropDownCount = 8;
    bool CloseOnSingleClick = false;
    bool FilterStrings = false;
    const TEasyImageList *Images = nullptr;

private:
    IEasyEditView *FOwner;
    QStringList FStrings;
    QStringList FCodeStrings;
    bool FChanged = false;
    std::vector<int> FImageIndexes;
    std::vector<bool> FVisibleItems;
};

class TEasyCodeTemplates;

struct TEasyCodeTemplate
{
    QString Name;
    QString Desc;
    QStringList Code;
    bool operator==(const TEasyCodeTemplate &) const = default;
};

// Code templates. Files hold them as JSON: {"templates": [{"name", "desc",
// "code": [lines]}]}.
class TEasyCodeTemplates
{
public:
    explicit TEasyCodeTemplates(IEasyEditView *AOwner = nullptr) : FOwner(AOwner) {}
    int Count() const { return int(FItems.size()); }
    TEasyCodeTemplate &GetItem(int Index) { return FItems.at(size_t(Index)); }
    const TEasyCodeTemplate &GetItem(int Index) const { return FItems.at(size_t(Index)); }
    void SetItem(int Index, const TEasyCodeTemplate &Value) { GetItem(Index) = Value; }
    TEasyCodeTemplate &Add();
    void Delete(int Index) { FItems.erase(FItems.begin() + Index); }
    void Clear() { FItems.clear(); }
    void Assign(const TEasyCodeTemplates &Source) { FItems = Source.FItems; }

    // Desc + "|" + five blanks + "{\b " + Name + "}".
    static QString TemplateToString(const TEasyCodeTemplate &Item);
    // The indexes of the templates chosen for prefix S; Exact := S named one
    // template exactly.
    std::vector<int> FindTemplates(const QString &S, bool &Exact) const;
    // Fills Strings (text, collection index) and the owner's popup code
    // strings with the templates chosen for S. 0 when S named one exactly,
    // else -1.
    int TemplateToStrings(std::vector<std::pair<QString, int>> &Strings, const QString &S) const;

    bool LoadFromStream(QIODevice &Stream, QString *Error = nullptr);
    bool SaveToStream(QIODevice &Stream) const;
    // On failure the templates in memory stay as they were.
    bool LoadFromFile(const QString &FileName, QString *Error = nullptr);
    bool SaveToFile(const QString &FileName) const;

private:
    IEasyEditView *FOwner;
    std::vector<TEasyCodeTemplate> FItems;
};
