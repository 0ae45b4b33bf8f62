// Pages of an editor: the page settings (paper size and orientation,
// margins, gutters, header and footer with their macros) and the pagination
// of the text, laid out lazily from the first page on: a page is laid out
// when painting, scrolling, a lookup or printing reaches it, and edits lower
// the index up to which the layout is valid.
//
// Paper sizes are millimetres; margins and gutters are pixels of the
// screen; a page's real size is its paper size at the screen's logical
// pixels per inch. Text positions are (column, line) from 0, as the
// editor's; a page ends at (EndChar, EndLine), EndChar EasyMaxInt meaning the
// whole line.
//
// Header and footer texts may hold macros: "\[page]" (the page's number),
// "\[pages]" (the pages laid out so far), "\[date]", "\[time]" and
// "\[username]"; names are compared ignoring case, and any other bracketed
// name stays as written.
#pragma once

#include "customparser.h"
#include "easyeditdefs.h"
#include "easysettings.h"

#include <QDateTime>
#include <QFont>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TCustomEasyEdit;
class TEasyPages;
class TEasyPage;
class QPainter;

enum class TEasyPageSize : uint8_t {
    psLetter,
    psLegal,
    psExecutive,
    psA3,
    psA4,
    psA5,
    psEnvelope10,
    psEnvelopeDL,
    psEnvelopeC5,
    psEnvelopeMonarch,
    psOther,
};
enum class TEasyPageOrientation : uint8_t { pgPortrait, pgLandscape };

// Width x height in millimetres (psOther: 210 x 297).
QSize EasyPageSizeMillimetres(TEasyPageSize Size);

class TEasyHeader
{
public:
    explicit TEasyHeader(TEasyPage *Owner = nullptr);
    QString LeftText() const { return FLeftText; }
    QString RightText() const { return FRightText; }
    QString CenterText() const { return FCenterText; }
    void SetLeftText(const QString &Value);
    void SetRightText(const QString &Value);
    void SetCenterText(const QString &Value);
    QFont Font() const { return FFont; }
    void SetFont(const QFont &Value);
    TEasyColor FontColor() const { return FFontColor; }
    void SetFontColor(TEasyColor Value);
    // The three texts, the font and its colour.
    void Assign(const TEasyHeader &Source);

private:
    friend class TEasyPage;
    void Changed();
    QString FLeftText, FRightText, FCenterText;
    QFont FFont;
    TEasyColor FFontColor = EasySysColorBtnShadow;
    TEasyPage *FOwner;
};

class TEasyPage
{
public:
    explicit TEasyPage(TEasyPages *Owner);
    TEasyPage(const TEasyPage &) = delete;
    TEasyPage &operator=(const TEasyPage &) = delete;

    int Index() const;
    int PageWidth() const { return FPageWidth; }
    void SetPageWidth(int Value);
    int PageHeight() const { return FPageHeight; }
    void SetPageHeight(int Value);
    TEasyPageSize PageSize() const { return FPageSize; }
    void SetPageSize(TEasyPageSize Value);
    TEasyPageOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TEasyPageOrientation Value);
    int LeftIndent() const { return FLeftIndent; }
    void SetLeftIndent(int Value);
    int TopIndent() const { return FTopIndent; }
    void SetTopIndent(int Value);
    int RightIndent() const { return FRightIndent; }
    void SetRightIndent(int Value);
    int BottomIndent() const { return FBottomIndent; }
    void SetBottomIndent(int Value);
    int LeftGutterWidth() const { return FLeftGutterWidth; }
    void SetLeftGutterWidth(int Value);
    int TopGutterHeight() const { return FTopGutterHeight; }
    void SetTopGutterHeight(int Value);
    bool PaintHeader() const { return FPaintHeader; }
    void SetPaintHeader(bool Value);
    bool PaintFooter() const { return FPaintFooter; }
    void SetPaintFooter(bool Value);
    TEasyHeader &Header() { return FHeader; }
    TEasyHeader &Footer() { return FFooter; }
    const TEasyHeader &Header() const { return FHeader; }
    const TEasyHeader &Footer() const { return FFooter; }

    // Size, kind, orientation, indents, gutters, header and footer.
    void Assign(const TEasyPage &Source);
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    // The paper in pixels at the screen's logical pixels per inch (swapped
    // for landscape).
    QSize GetRealPageSize() const;
    // The sheet in layout pixels: (0, OuterTop) over OuterHeight.
    QRect SheetRect() const;
    // The sheet's text rectangle: the sheet less the four indents.
    QRect TextRect() const;
    // The page's text rectangle in the editor's client pixels.
    QRect PageRect() const;
    // The sheet in the editor's client pixels (page layout).
    QRect ClientSheetRect() const;

    // --- pagination (valid while Index() < the pages' ChangedPageIndex)
    int OuterTop() const { return FOuterTop; }
    int OuterHeight() const { return FOuterHeight; }
    int StartLine() const { return FStartLine; }
    int StartChar() const { return FStartChar; }
    int EndLine() const { return FEndLine; }
    int EndChar() const { return FEndChar; }
    // The space above the sheet in page layout.
    int TopGap() const;

private:
    friend class TEasyPages;
    friend class TEasyHeader;
    void Changed();
    void Invalidate();
    TEasyPages *FOwner;
    int FUpdateCount = 0;
    int FPageWidth = 216;
    int FPageHeight = 279;
    TEasyPageSize FPageSize = TEasyPageSize::psLetter;
    TEasyPageOrientation FOrientation = TEasyPageOrientation::pgPortrait;
    int FLeftIndent = 24, FTopIndent = 24, FRightIndent = 24, FBottomIndent = 24;
    int FLeftGutterWidth = 64;
    int FTopGutterHeight = 24;
    bool FPaintHeader = true;
    bool FPaintFooter = true;
    int FOuterTop = 0;
    int FOuterHeight = 0;
    int FStartLine = 0, FEndLine = EasyMaxIntValue, FStartChar = 0, FEndChar = EasyMaxIntValue;
    TEasyHeader FHeader;
    TEasyHeader FFooter;

public:
    static constexpr int EasyMaxIntValue = 0x7FFFFFFF;
};

class TEasyPages
{
public:
    explicit TEasyPages(TCustomEasyEdit *AEdit);
    ~TEasyPages();
    TCustomEasyEdit *Edit() const { return FEdit; }
    int Count() const { return int(FItems.size()); }
    TEasyPage &Items(int Index) { return *FItems.at(size_t(Index)); }
    const TEasyPage &Items(int Index) const { return *FItems.at(size_t(Index)); }
    // A new page with page 0's settings.
    TEasyPage &Add();
    int IndexOf(const TEasyPage *Page) const;
    // Pages before this index are laid out.
    int ChangedPageIndex() const { return FChangedPageIndex; }
    // The layout from page Index on is to be made again.
    void InvalidateFrom(int Index);
    // The same from the laid-out page that holds Line (an edit there).
    void InvalidateFromLine(int Line);
    // Lays out page Index (its geometry alone without WithText).
    void LayoutPage(int Index, bool WithText);
    // Lays out every page to the end of the text, adding pages as needed.
    void LayoutAll();
    // The page holding a text point (TextLines) or a layout pixel height;
    // -1 when none, and for (0, 0) or a point with both coordinates <= 0.
    int GetPageIndexAt(QPoint APoint, bool TextLines);
    TEasyPage *GetPageAt(QPoint APoint, bool TextLines);
    // The editor's lookup: outside paged views, and for -1, page 0.
    int PageIndexOf(QPoint APoint, bool TextLines);
    // Trailing pages that start beyond the last line go (page 0 stays).
    void DropTrailingPages();
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Pixels per inch of the paper sizes (the screen's unless set).
    int PixelsPerInchX() const { return FPpiX; }
    int PixelsPerInchY() const { return FPpiY; }
    void SetPixelsPerInch(int X, int Y);
    // Told when a page's settings changed (through the editor).
    void PageChanged(TEasyPage *Page);
    // Told when a header or footer needs painting again.
    std::function<void(TEasyPage *Page)> OnInvalidatePage;

private:
    bool Contains(const TEasyPage &P, QPoint Pt, bool TextLines) const;
    bool After(const TEasyPage &P, QPoint Pt, bool TextLines) const;
    bool ReachesEnd(const TEasyPage &P) const;
    TCustomEasyEdit *FEdit;
    std::vector<std::unique_ptr<TEasyPage>> FItems;
    int FUpdateCount = 0;
    int FCachedPageIndex = 0;
    int FChangedPageIndex = 0;
    int FPpiX = 96, FPpiY = 96;
};

// The text with its macros replaced.
QString EasyExpandHeaderMacros(const QString &Text, int PageIndex, int PageCount, const QDateTime &Now,
                               const QString &UserName);
// The signed-in user's name; empty when it cannot be read.
QString EasyUserName();

// The rooms of the three texts in a width W: left, centre, right.
struct TEasyHeaderRooms
{
    int Left, Center, Right;
};
TEasyHeaderRooms EasyHeaderRooms(int W, int LeftWidth, int CenterWidth, int RightWidth);

// Draws a header (Footer false) or footer of page PageIndex of PageCount:
// Sheet and TextRect in the canvas's coordinates.
void EasyPaintHeader(QPainter &Canvas, const TEasyHeader &Header, const QRect &Sheet, const QRect &TextRect,
                     bool Footer, int PageIndex, int PageCount, const QDateTime &Now);

// Print settings.
enum TEasyPrintOption : uint8_t {
    prLineNumbers = 1,
    prWrapLines = 2,
    prPrintColor = 4,
    prPrintHeader = 8,
    prPageNumbers = 16,
    prUsePrinterFont = 32,
    prPrintSyntax = 64,
    prDisplayProgress = 128,
};
using TEasyPrintOptions = uint8_t;
enum class TEasyPrintScope : uint8_t { psGlobal, psSelectedText };

// Kept with the editor's settings objects under the key "PrintSettings".
class TEasyPrintSettings : public TEasySettings
{
public:
    TEasyPrintSettings();
    TEasyPrintSettings(const TEasyPrintSettings &) = default;
    TEasyPrintSettings &operator=(const TEasyPrintSettings &) = default;
    TEasyPrintOptions Options = prWrapLines | prPrintColor | prPrintHeader | prPageNumbers | prPrintSyntax |
                                prDisplayProgress;
    int Indent = 0;
    TEasyPrintScope Scope = TEasyPrintScope::psGlobal;
    QString Header;
    QFont Font;
    // Options, scope and header (not indent and font), in an update bracket.
    void Assign(const TEasyPrintSettings &Source);
    QString GetKey() const override { return QStringLiteral("PrintSettings"); }
    void WriteProperties(const TPropertyWriter &write) const override;
    void ReadProperty(const QString &name, const QVariant &value) override;
};

// The process-wide print settings, made on first use.
TEasyPrintSettings &GlobalPrintSettings();
