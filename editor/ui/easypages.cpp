/*
 * Implements an editor's page settings, their change notices, lazy pagination, header and footer
 * painting, and the stored print settings. Header setters only request a repaint through the
 * owning page's Invalidate. Page geometry setters go through Changed, which is held back inside a
 * BeginUpdate bracket and otherwise reaches TEasyPages::PageChanged; that lowers FChangedPageIndex
 * and tells the editor. LayoutPage derives each page's band and text range from the page before
 * it, and LayoutAll and GetPageIndexAt extend the valid prefix forward on demand. FCachedPageIndex
 * remembers the last page a lookup hit.
 */
#include "easypages.h"

#include "easyedit.h"
#include "easypopup.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Sentinel for EndChar meaning "to the end of the line"; in normal view it also serves as an
// unbounded EndLine.
constexpr int kMax = TEasyPage::EasyMaxIntValue;

// Computes a*b/c, rounded by adding c/2 before dividing, in 64 bits so the product cannot overflow
// int; a zero divisor yields 0. Example: 2160*96 = 207360, plus 127 is 207487, divided by 254
// gives 816.
int MulDivRound(int a, int b, int c) { return c == 0 ? 0 : int((int64_t(a) * b + (c / 2)) / c); }

} // namespace

QSize EasyPageSizeMillimetres(TEasyPageSize Size)
{
    // Sizes are portrait width x height in millimetres; orientation is applied later by
    // GetRealPageSize.
    switch (Size) {
    case TEasyPageSize::psLetter: return {216, 279};
    case TEasyPageSize::psLegal: return {216, 357};
    case TEasyPageSize::psExecutive: return {184, 267};
    case TEasyPageSize::psA3: return {297, 420};
    case TEasyPageSize::psA4: return {210, 297};
    case TEasyPageSize::psA5: return {148, 210};
    case TEasyPageSize::psEnvelope10: return {105, 241};
    case TEasyPageSize::psEnvelopeDL: return {110, 220};
    case TEasyPageSize::psEnvelopeC5: return {162, 229};
    case TEasyPageSize::psEnvelopeMonarch: return {98, 191};
    // psOther has no size of its own, so it falls through to the A4 default below.
    case TEasyPageSize::psOther: break;
    }
    return {210, 297};
}

// ------------------------------------------------------------ header

TEasyHeader::TEasyHeader(TEasyPage *Owner) : FOwner(Owner) {}

// Header content does not affect pagination, so a change only asks for a repaint; a header with no
// owner notifies nobody.
void TEasyHeader::Changed()
{
    if (FOwner)
        FOwner->Invalidate();
}

void TEasyHeader::SetLeftText(const QString &Value)
{
    if (Value != FLeftText) {
        FLeftText = Value;
        Changed();
    }
}

void TEasyHeader::SetRightText(const QString &Value)
{
    if (Value != FRightText) {
        FRightText = Value;
        Changed();
    }
}

void TEasyHeader::SetCenterText(const QString &Value)
{
    if (Value != FCenterText) {
        FCenterText = Value;
        Changed();
    }
}

void TEasyHeader::SetFont(const QFont &Value)
{
    // Unlike the text setters, there is no equality check here, so every call notifies.
    FFont = Value;
    Changed();
}

void TEasyHeader::SetFontColor(TEasyColor Value)
{
    FFontColor = Value;
    Changed();
}

void TEasyHeader::Assign(const TEasyHeader &Source)
{
    // Copies field by field and notifies once at the end; FOwner is not copied, so the header
    // stays bound to its own page.
    FLeftText = Source.FLeftText;
    FRightText = Source.FRightText;
    FCenterText = Source.FCenterText;
    FFont = Source.FFont;
    FFontColor = Source.FFontColor;
    Changed();
}

// ------------------------------------------------------------ page

TEasyPage::TEasyPage(TEasyPages *Owner) : FOwner(Owner), FHeader(this), FFooter(this)
{
    // In the C++ literal a doubled backslash is a single one, so these hold the macros "\[date]"
    // and "\[page]"/"\[pages]" that EasyExpandHeaderMacros expands.
    FHeader.FRightText = QStringLiteral("\\[date]");
    FFooter.FCenterText = QStringLiteral("page \\[page] of \\[pages]");
    // Width and height are taken from the table for the default size, keeping the size kind and
    // the dimensions consistent.
    const QSize s = EasyPageSizeMillimetres(FPageSize);
    FPageWidth = s.width();
    FPageHeight = s.height();
}

// Without an owner this is 0; an owner that does not list the page gives -1 from IndexOf.
int TEasyPage::Index() const { return FOwner ? FOwner->IndexOf(this) : 0; }

void TEasyPage::Changed()
{
    // While a BeginUpdate bracket is open, changes are not reported; EndUpdate sends a single
    // Changed when the count returns to zero.
    if (FUpdateCount > 0)
        return;
    if (FOwner)
        FOwner->PageChanged(this);
}

void TEasyPage::Invalidate()
{
    if (FOwner && FOwner->OnInvalidatePage)
        FOwner->OnInvalidatePage(this);
}

void TEasyPage::EndUpdate()
{
    // An unbalanced EndUpdate at count 0 does nothing, so the count never goes negative.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

// Each generated setter clamps negative values to 0, ignores an unchanged value and otherwise
// notifies; e.g. SetLeftIndent(-5) stores 0.
#define EASY_PAGE_SETTER(Name, Field)                                                                                 \
    void TEasyPage::Set##Name(int Value)                                                                               \
    {                                                                                                                  \
        Value = std::max(Value, 0);                                                                                    \
        if (Value == Field)                                                                                            \
            return;                                                                                                    \
        Field = Value;                                                                                                 \
        Changed();                                                                                                     \
    }
EASY_PAGE_SETTER(LeftIndent, FLeftIndent)
EASY_PAGE_SETTER(TopIndent, FTopIndent)
EASY_PAGE_SETTER(RightIndent, FRightIndent)
EASY_PAGE_SETTER(BottomIndent, FBottomIndent)
EASY_PAGE_SETTER(LeftGutterWidth, FLeftGutterWidth)
EASY_PAGE_SETTER(TopGutterHeight, FTopGutterHeight)
#undef EASY_PAGE_SETTER

void TEasyPage::SetPageWidth(int Value)
{
    Value = std::max(Value, 0);
    if (Value == FPageWidth)
        return;
    FPageWidth = Value;
    // A custom dimension no longer matches a named size, so the kind becomes psOther.
    FPageSize = TEasyPageSize::psOther;
    Changed();
}

void TEasyPage::SetPageHeight(int Value)
{
    Value = std::max(Value, 0);
    if (Value == FPageHeight)
        return;
    FPageHeight = Value;
    FPageSize = TEasyPageSize::psOther;
    Changed();
}

// Selecting a kind overwrites both dimensions from the table; selecting psOther therefore resets
// them to 210 x 297.
void TEasyPage::SetPageSize(TEasyPageSize Value)
{
    if (Value == FPageSize)
        return;
    FPageSize = Value;
    const QSize s = EasyPageSizeMillimetres(Value);
    FPageWidth = s.width();
    FPageHeight = s.height();
    Changed();
}

void TEasyPage::SetOrientation(TEasyPageOrientation Value)
{
    if (Value == FOrientation)
        return;
    // Width and height stay in portrait terms; only GetRealPageSize swaps them.
    FOrientation = Value;
    Changed();
}

void TEasyPage::SetPaintHeader(bool Value)
{
    if (Value != FPaintHeader) {
        FPaintHeader = Value;
        // Header and footer visibility does not change pagination, so only a repaint is requested.
        Invalidate();
    }
}

void TEasyPage::SetPaintFooter(bool Value)
{
    if (Value != FPaintFooter) {
        FPaintFooter = Value;
        Invalidate();
    }
}

void TEasyPage::Assign(const TEasyPage &Source)
{
    // The bracket collapses the field changes into one Changed at the end; if an outer bracket is
    // open, that notice waits for it. Header and footer Assign still call Invalidate directly.
    BeginUpdate();
    FPageWidth = Source.FPageWidth;
    FPageHeight = Source.FPageHeight;
    FPageSize = Source.FPageSize;
    FOrientation = Source.FOrientation;
    FLeftIndent = Source.FLeftIndent;
    FTopIndent = Source.FTopIndent;
    FRightIndent = Source.FRightIndent;
    FBottomIndent = Source.FBottomIndent;
    FLeftGutterWidth = Source.FLeftGutterWidth;
    FTopGutterHeight = Source.FTopGutterHeight;
    FHeader.Assign(Source.FHeader);
    FFooter.Assign(Source.FFooter);
    EndUpdate();
}

QSize TEasyPage::GetRealPageSize() const
{
    // Without an owner, 96 pixels per inch is assumed on both axes.
    const int px = FOwner ? FOwner->PixelsPerInchX() : 96, py = FOwner ? FOwner->PixelsPerInchY() : 96;
    // Millimetres times 10 over 254 gives inches, scaled by ppi. Example: A4 at 96 ppi gives
    // 2100*96/254 = 794 by 2970*96/254 = 1123, or 1123 x 794 in landscape.
    const int w = MulDivRound(FPageWidth * 10, px, 254), h = MulDivRound(FPageHeight * 10, py, 254);
    return FOrientation == TEasyPageOrientation::pgLandscape ? QSize(h, w) : QSize(w, h);
}

int TEasyPage::TopGap() const
{
    // The editor's rulers lie outside its client area, so page 0 needs no
    // more room than the others.
    return FTopGutterHeight;
}

QRect TEasyPage::SheetRect() const
{
    // The left edge is 0, and the height is the laid-out FOuterHeight rather than the paper
    // height, so the rectangle is empty until LayoutPage has run.
    return QRect(0, FOuterTop, GetRealPageSize().width(), FOuterHeight);
}

QRect TEasyPage::TextRect() const
{
    const QSize s = GetRealPageSize();
    // This is in sheet-local coordinates. Because QRect built from two points is inclusive, the
    // right edge is width - indent - 1; A4 at 96 ppi with 24 px indents gives 24..769.
    return QRect(QPoint(FLeftIndent, FTopIndent), QPoint(s.width() - FRightIndent - 1, s.height() - FBottomIndent - 1));
}

QRect TEasyPage::ClientSheetRect() const
{
    TCustomEasyEdit *e = FOwner ? FOwner->Edit() : nullptr;
    if (!e)
        return SheetRect();
    // the layout's origin is counted in pixels
    return SheetRect().translated(FLeftGutterWidth - e->WindowChar(), -e->WindowLine());
}

QRect TEasyPage::PageRect() const
{
    TCustomEasyEdit *e = FOwner ? FOwner->Edit() : nullptr;
    if (!e)
        return TextRect();
    const int cw = e->Painter()->GetDefaultCharWidth();
    // In page layout, the text area is the client sheet less the four indents, shifted further by
    // the editor's TextLeft.
    if (e->PageType() == TEasyPageType::ptPageLayout) {
        const QRect sheet = ClientSheetRect();
        QRect r(QPoint(sheet.left() + FLeftIndent, sheet.top() + FTopIndent),
                QPoint(sheet.right() - FRightIndent, sheet.bottom() - FBottomIndent));
        r.setLeft(r.left() + e->TextLeft());
        return r;
    }
    // In the other paged views, the horizontal scroll is in characters and is converted with the
    // default character width. The top comes from the pixel position of the page's first text
    // point, and the height is the laid-out FOuterHeight.
    const int left = e->TextLeft() - e->WindowChar() * cw;
    const int right = e->PageType() == TEasyPageType::ptNormal
                          ? e->TextRight()
                          : left + GetRealPageSize().width() - FLeftIndent - FRightIndent;
    const int top = e->TextToPixelPoint(QPoint(FStartChar, FStartLine), false).y();
    return QRect(QPoint(left, top), QPoint(right, top + FOuterHeight - 1));
}

// ------------------------------------------------------------ pages

TEasyPages::TEasyPages(TCustomEasyEdit *AEdit) : FEdit(AEdit)
{
    // There is always at least one page; both axes start at the screen's pixels per inch.
    FPpiX = FPpiY = EasyScreenPixelsPerInch();
    FItems.push_back(std::make_unique<TEasyPage>(this));
}

TEasyPages::~TEasyPages() = default;

void TEasyPages::SetPixelsPerInch(int X, int Y)
{
    // Values are kept at 1 or more. Every real page size depends on them, so the whole layout
    // becomes invalid.
    FPpiX = std::max(X, 1);
    FPpiY = std::max(Y, 1);
    InvalidateFrom(0);
}

TEasyPage &TEasyPages::Add()
{
    auto page = std::make_unique<TEasyPage>(this);
    // A new page copies page 0's settings, so all pages share one geometry.
    if (!FItems.empty())
        page->Assign(*FItems.front());
    FItems.push_back(std::move(page));
    return *FItems.back();
}

int TEasyPages::IndexOf(const TEasyPage *Page) const
{
    // Linear search by identity; -1 means the page is not in this list.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == Page)
            return int(i);
    return -1;
}

void TEasyPages::InvalidateFrom(int Index)
{
    // The valid prefix can only shrink here, and is clamped to 0..Count. Example: with index 5,
    // InvalidateFrom(3) gives 3 while InvalidateFrom(7) leaves 5. A cached index inside the
    // invalid part falls back to 0.
    FChangedPageIndex = std::clamp(std::min(FChangedPageIndex, Index), 0, Count());
    if (FCachedPageIndex >= FChangedPageIndex)
        FCachedPageIndex = 0;
}

void TEasyPages::InvalidateFromLine(int Line)
{
    int i = 0;
    while (i < FChangedPageIndex && Items(i).FEndLine < Line)
        ++i;
    InvalidateFrom(i);
}

void TEasyPages::PageChanged(TEasyPage *Page)
{
    // A page not in the list (-1) invalidates from page 0.
    InvalidateFrom(std::max(IndexOf(Page), 0));
    if (FEdit)
        FEdit->PageChanged(Page);
}

void TEasyPages::EndUpdate()
{
    // Scroll bars depend on the total page height only in page layout, and are refreshed once when
    // the outermost bracket closes.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FEdit && FEdit->PageType() == TEasyPageType::ptPageLayout)
        FEdit->UpdateScrollBars();
}

void TEasyPages::LayoutPage(int Index, bool WithText)
{
    TEasyPage &p = Items(Index);
    const TEasyPageType type = FEdit ? FEdit->PageType() : TEasyPageType::ptNormal;
    // Normal view is one unbounded page covering all text, with no band.
    if (type == TEasyPageType::ptNormal) {
        p.FOuterTop = p.FOuterHeight = 0;
        p.FStartLine = p.FStartChar = 0;
        p.FEndLine = p.FEndChar = kMax;
        return;
    }
    const bool layout = type == TEasyPageType::ptPageLayout;
    const QSize real = p.GetRealPageSize();
    p.FOuterTop = 0;
    // Page layout bands span the whole sheet. The other paged view uses the text height first and
    // replaces it below with the rows actually shown.
    p.FOuterHeight = layout ? real.height() : real.height() - p.FTopIndent - p.FBottomIndent;
    QPoint start(0, 0);
    if (Index == 0) {
        if (layout)
            p.FOuterTop = p.TopGap();
    } else {
        TEasyPage &prev = Items(Index - 1);
        // Layout runs from the front. A predecessor that was never sized or lies outside the valid
        // prefix is laid out first, which can recurse back to page 0.
        if (prev.FOuterHeight == 0 || Index - 1 >= FChangedPageIndex)
            LayoutPage(Index - 1, WithText);
        p.FOuterTop = prev.FOuterTop + prev.FOuterHeight + (layout ? p.TopGap() : 0);
        // A page that ended mid-line continues at the next column of the same line; otherwise the
        // next page starts at column 0 of the following line.
        start = prev.FEndChar != kMax ? QPoint(prev.FEndChar + 1, prev.FEndLine) : QPoint(0, prev.FEndLine + 1);
    }
    // A geometry-only layout neither fills the text range nor extends the valid prefix.
    if (!WithText)
        return;
    p.FStartLine = start.y();
    p.FStartChar = start.x();
    const QRect text(0, 0, real.width() - p.FLeftIndent - p.FRightIndent,
                     real.height() - p.FTopIndent - p.FBottomIndent);
    int endChar = kMax;
    const int count = FEdit->Painter()->LinesOnPage(start, text, endChar);
    p.FEndLine = start.y() + std::max(count, 1) - 1;
    p.FEndChar = endChar;
    if (!layout) {
        const int lh = FEdit->Painter()->GetDefaultLineHeight();
        // Wrapped display rows times the default line height. Example: rows 100 to 120 give 21
        // rows, or 336 px at 16 px per line.
        const int rows = FEdit->DisplayRow(QPoint(p.FEndChar == kMax ? 0 : p.FEndChar, p.FEndLine)) -
                         FEdit->DisplayRow(start) + 1;
        p.FOuterHeight = std::max(rows, 1) * lh;
    }
    // Only raises the prefix; pages before Index are already valid through the recursion above.
    FChangedPageIndex = std::max(FChangedPageIndex, Index + 1);
}

bool TEasyPages::ReachesEnd(const TEasyPage &P) const
{
    // A page reaches the end when it covers the whole last line; with an empty text, LineCount - 1
    // is -1 and any page qualifies.
    return P.FEndLine >= FEdit->LineCount() - 1 && P.FEndChar == kMax;
}

void TEasyPages::LayoutAll()
{
    if (!FEdit || FEdit->PageType() == TEasyPageType::ptNormal)
        return;
    BeginUpdate();
    // The loop reads page FChangedPageIndex - 1, so page 0 must be laid out first.
    if (FChangedPageIndex == 0)
        LayoutPage(0, true);
    while (!ReachesEnd(Items(FChangedPageIndex - 1))) {
        if (FChangedPageIndex >= Count())
            Add();
        LayoutPage(FChangedPageIndex, true);
    }
    DropTrailingPages();
    EndUpdate();
}

void TEasyPages::DropTrailingPages()
{
    // Pages are trimmed only once the last valid page reaches the end of the text.
    if (FChangedPageIndex == 0 || !ReachesEnd(Items(FChangedPageIndex - 1)))
        return;
    // Pages past the last valid one are removed, but at least one page is always kept.
    while (Count() > 1 && Count() > FChangedPageIndex)
        FItems.pop_back();
    FChangedPageIndex = std::min(FChangedPageIndex, Count());
}

bool TEasyPages::Contains(const TEasyPage &P, QPoint Pt, bool TextLines) const
{
    // In pixel mode, a page's band reaches up over the gap above it, so a point in the gap between
    // sheets belongs to the page below.
    if (!TextLines)
        return Pt.y() >= P.FOuterTop - P.TopGap() && Pt.y() < P.FOuterTop + P.FOuterHeight;
    // Text points are ordered by line, then column.
    const auto before = [](int l1, int c1, int l2, int c2) { return l1 < l2 || (l1 == l2 && c1 < c2); };
    if (before(Pt.y(), Pt.x(), P.FStartLine, P.FStartChar))
        return false;
    // When EndChar is kMax, any column on EndLine is still inside the page.
    if (P.FEndChar == kMax)
        return Pt.y() <= P.FEndLine;
    return !before(P.FEndLine, P.FEndChar, Pt.y(), Pt.x());
}

bool TEasyPages::After(const TEasyPage &P, QPoint Pt, bool TextLines) const
{
    if (!TextLines)
        return Pt.y() >= P.FOuterTop + P.FOuterHeight;
    if (P.FEndChar == kMax)
        return Pt.y() > P.FEndLine;
    return Pt.y() > P.FEndLine || (Pt.y() == P.FEndLine && Pt.x() > P.FEndChar);
}

int TEasyPages::GetPageIndexAt(QPoint APoint, bool TextLines)
{
    if (!FEdit || Count() == 0)
        return -1;
    // Negative coordinates are clamped to 0, so (-3, -7) is treated as (0, 0) and returns -1 once
    // page 0 exists.
    APoint = QPoint(std::max(APoint.x(), 0), std::max(APoint.y(), 0));
    if (FChangedPageIndex == 0)
        LayoutPage(0, true);
    if (APoint == QPoint(0, 0))
        return -1;
    if (FCachedPageIndex < FChangedPageIndex - 1) {
        // Checks the cached page and its two neighbours first, which covers sequential moves such
        // as scrolling without a search.
        for (int i : {FCachedPageIndex, FCachedPageIndex - 1, FCachedPageIndex + 1})
            if (i >= 0 && i < FChangedPageIndex && Contains(Items(i), APoint, TextLines))
                return FCachedPageIndex = i;
    }
    // Lay out further pages while the point lies beyond the valid ones.
    bool added = false;
    BeginUpdate();
    int result = -1;
    while (true) {
        const TEasyPage &last = Items(FChangedPageIndex - 1);
        if (!After(last, APoint, TextLines))
            break;
        // A point past the end of the text belongs to the last page.
        if (ReachesEnd(last)) {
            result = FChangedPageIndex - 1;
            break;
        }
        if (FChangedPageIndex >= Count()) {
            Add();
            added = true;
        }
        LayoutPage(FChangedPageIndex, true);
    }
    // Scroll bars are refreshed only when pages were added; otherwise the bracket closes without
    // EndUpdate's side effect.
    if (added)
        EndUpdate();
    else
        --FUpdateCount;
    if (result >= 0)
        return FCachedPageIndex = result;
    // Binary search over the valid pages, which are ordered and contiguous; -1 if no page contains
    // the point.
    int lo = 0, hi = FChangedPageIndex - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const TEasyPage &p = Items(mid);
        if (Contains(p, APoint, TextLines))
            return FCachedPageIndex = mid;
        if (After(p, APoint, TextLines))
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

TEasyPage *TEasyPages::GetPageAt(QPoint APoint, bool TextLines)
{
    const int i = GetPageIndexAt(APoint, TextLines);
    // The pointer refers to an element of FItems and is invalidated if DropTrailingPages removes
    // that page.
    return i < 0 ? nullptr : &Items(i);
}

int TEasyPages::PageIndexOf(QPoint APoint, bool TextLines)
{
    if (!FEdit || FEdit->PageType() == TEasyPageType::ptNormal)
        return 0;
    if (!TextLines)
        APoint.setX(std::max(APoint.x(), 0));
    // A failed lookup (-1) is folded into page 0.
    return std::max(GetPageIndexAt(APoint, TextLines), 0);
}

// ------------------------------------------------------------ headers

QString EasyUserName()
{
    // Looks up the effective user's account entry; a failed lookup gives an empty name.
    const passwd *pw = getpwuid(geteuid());
    return pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

QString EasyExpandHeaderMacros(const QString &Text, int PageIndex, int PageCount, const QDateTime &Now,
                               const QString &UserName)
{
    // Matches a backslash, "[", a name of letters, digits or underscores, and "]". The regex is
    // compiled once.
    static const QRegularExpression re(QStringLiteral("\\\\\\[([a-zA-Z_0-9]+)\\]"));
    QString out;
    qsizetype at = 0;
    auto it = re.globalMatch(Text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Text between matches is copied unchanged. Example: "page \[Page] of \[pages]" with
        // PageIndex 2 and PageCount 7 becomes "page 3 of 7".
        out += Text.mid(at, m.capturedStart() - at);
        const QString name = m.captured(1).toLower();
        if (name == QLatin1String("page"))
            out += QString::number(PageIndex + 1);
        else if (name == QLatin1String("pages"))
            out += QString::number(PageCount);
        else if (name == QLatin1String("date"))
            out += QLocale().toString(Now.date(), QLocale::ShortFormat);
        else if (name == QLatin1String("time"))
            out += QLocale().toString(Now.time(), QLocale::ShortFormat);
        else if (name == QLatin1String("username"))
            out += UserName;
        else
            out += m.captured(0);
        at = m.capturedEnd();
    }
    out += Text.mid(at);
    return out;
}

TEasyHeaderRooms EasyHeaderRooms(int W, int LeftWidth, int CenterWidth, int RightWidth)
{
    // Room for a side text: if there is centre text, W minus the smaller of half the centre width
    // and W/3; else, if the opposite side has text, W minus the smaller of its width and W/2; each
    // less an 8 px margin, and otherwise the full W.
    auto side = [W, CenterWidth](int other) {
        if (CenterWidth > 0)
            return W - std::min(CenterWidth / 2, W / 3) - 8;
        if (other > 0)
            return W - std::min(other, W / 2) - 8;
        return W;
    };
    // Example: W 600, left 100, centre 200, right 0 gives left room 600-100-8 = 492, right room
    // 492 and centre room 600-100-8 = 492.
    const int center = (LeftWidth > 0 || RightWidth > 0) ? W - std::min(std::max(LeftWidth, RightWidth), W / 3) - 8 : W;
    return {side(RightWidth), center, side(LeftWidth)};
}

void EasyPaintHeader(QPainter &Canvas, const TEasyHeader &Header, const QRect &Sheet, const QRect &TextRect,
                     bool Footer, int PageIndex, int PageCount, const QDateTime &Now)
{
    // The user name is read once per call and shared by the three expansions.
    const QString user = EasyUserName();
    const QString l = EasyExpandHeaderMacros(Header.LeftText(), PageIndex, PageCount, Now, user);
    const QString c = EasyExpandHeaderMacros(Header.CenterText(), PageIndex, PageCount, Now, user);
    const QString r = EasyExpandHeaderMacros(Header.RightText(), PageIndex, PageCount, Now, user);
    // Saving and restoring the painter keeps this font and pen from leaking into later painting.
    Canvas.save();
    Canvas.setFont(Header.Font());
    Canvas.setPen(EasyQColor(Header.FontColor()));
    const QFontMetrics fm(Canvas.font());
    const int W = TextRect.width();
    const TEasyHeaderRooms rooms =
        EasyHeaderRooms(W, fm.horizontalAdvance(l), fm.horizontalAdvance(c), fm.horizontalAdvance(r));
    // A header fills the band from the sheet top to the text top; a footer fills the band from
    // below the text to the sheet bottom.
    const int top = Footer ? TextRect.bottom() + 1 : Sheet.top();
    const int bottom = Footer ? Sheet.bottom() + 1 : TextRect.top();
    // Centres the font vertically in the band. Example: a band of 0..24 with height 14 and ascent
    // 11 gives a baseline at 16.
    const int y = (top + bottom - fm.height()) / 2 + fm.ascent();
    auto fit = [&fm](const QString &s, int room) {
        // A text wider than its room is shortened in the middle.
        return fm.horizontalAdvance(s) > room ? fm.elidedText(s, Qt::ElideMiddle, std::max(room, 0)) : s;
    };
    if (!l.isEmpty())
        Canvas.drawText(QPoint(TextRect.left() + 2, y), fit(l, rooms.Left));
    if (!c.isEmpty()) {
        const QString t = fit(c, rooms.Center);
        Canvas.drawText(QPoint(TextRect.left() + (W - fm.horizontalAdvance(t)) / 2, y), t);
    }
    if (!r.isEmpty()) {
        const QString t = fit(r, rooms.Right);
        Canvas.drawText(QPoint(TextRect.right() - 2 - fm.horizontalAdvance(t), y), t);
    }
    Canvas.restore();
}

// ------------------------------------------------------------ print settings

TEasyPrintSettings::TEasyPrintSettings()
{
    // The default print font is 10-point Courier New.
    Font = QFont(QStringLiteral("Courier New"));
    Font.setPointSize(10);
}

void TEasyPrintSettings::Assign(const TEasyPrintSettings &Source)
{
    BeginUpdate();
    Options = Source.Options;
    Scope = Source.Scope;
    Header = Source.Header;
    EndUpdate();
}

void TEasyPrintSettings::WriteProperties(const TPropertyWriter &write) const
{
    // The font is stored only as its family and point size.
    write(QStringLiteral("Options"), int(Options));
    write(QStringLiteral("Indent"), Indent);
    write(QStringLiteral("Scope"), int(Scope));
    write(QStringLiteral("Header"), Header);
    write(QStringLiteral("Font.Name"), Font.family());
    write(QStringLiteral("Font.Size"), Font.pointSize());
}

void TEasyPrintSettings::ReadProperty(const QString &name, const QVariant &value)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    // Each key is range-checked. Options must fit the 8-bit set, negative Indent becomes 0, Scope
    // must be 0 or 1, and an empty family or non-positive size is ignored. Unknown names and
    // non-numeric values leave the settings unchanged.
    if (name == u"Options" && ok && v >= 0 && v <= 255)
        Options = TEasyPrintOptions(v);
    else if (name == u"Indent" && ok)
        Indent = std::max(v, 0);
    else if (name == u"Scope" && ok && (v == 0 || v == 1))
        Scope = TEasyPrintScope(v);
    else if (name == u"Header")
        Header = value.toString();
    else if (name == u"Font.Name" && !value.toString().isEmpty())
        Font.setFamily(value.toString());
    else if (name == u"Font.Size" && ok && v > 0)
        Font.setPointSize(v);
}

TEasyPrintSettings &GlobalPrintSettings()
{
    // A function-local static is built on the first call, and C++ guarantees that initialisation
    // runs only once.
    static TEasyPrintSettings settings;
    return settings;
}
