/*
 * Holds the display settings of an editor view: gutter, margin, line numbers, line styles,
 * colours, line divider, minimap, ruler, popup window and code templates. Most objects keep a
 * pointer to their view, which may be null. Their setters store a value, then ask the view to
 * repaint, relayout or invalidate only what that setting affects, firing OnChange where the object
 * has one. Assign methods copy through the setters so the same reactions run. The minimap keeps
 * sorted dirty and check line ranges and per-row signatures for its redraw, and code templates are
 * read and written as JSON.
 */
#include "displayoptions.h"

#include "painter.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// Pens of the gutter, margin and divider are capped at this width.
constexpr int kMaxPenWidth = 2;

TEasyPen LimitPen(TEasyPen p)
{
    p.Width = std::min(p.Width, kMaxPenWidth);
    return p;
}

// Only a to z are folded, so comparisons ignore case for ASCII letters and are exact for
// everything else.
QChar AsciiUpper(QChar c) { return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c; }

bool AsciiSameText(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    return true;
}

bool AsciiStartsWith(QStringView s, QStringView prefix)
{
    return s.size() >= prefix.size() && AsciiSameText(s.first(prefix.size()), prefix);
}

// A null view is ignored, so settings work without an owner.
void Repaint(IEasyEditView *v)
{
    if (v)
        v->Invalidate();
}

} // namespace

QPen TEasyPen::ToQPen() const { return QPen(QBrush(EasyQColor(Color)), Width, Style); }

QBrush TEasyBrush::ToQBrush() const { return IsClear() ? QBrush(Qt::NoBrush) : QBrush(EasyQColor(Color), Style); }

TEasyImageList TEasyImageList::FromStrip(const QImage &Strip, int Width, int Height, TEasyColor TransparentColor)
{
    TEasyImageList list;
    list.Width = Width;
    list.Height = Height;
    // Width and Height are kept even when the list comes back empty.
    if (Strip.isNull() || Width <= 0 || Height <= 0)
        return list;
    QImage argb = Strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = EasyQColor(TransparentColor).rgb();
    // Pixels of the transparent colour, compared without alpha, become fully transparent; with
    // EasyNoColor no pixel is changed.
    for (int y = 0; TransparentColor != EasyNoColor && y < argb.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
    }
    // Cuts whole cells from left to right: a strip 40 wide with Width 16 gives two images and
    // drops the last 8 columns.
    for (int x = 0; x + Width <= argb.width(); x += Width)
        list.Images.push_back(argb.copy(x, 0, Width, Height));
    return list;
}

TEasyImageList EasyBookmarkImages()
{
    // Registers the editor resources before the image is loaded by path. The strip is cut into 16
    // by 16 images, with white as transparent.
    Q_INIT_RESOURCE(editor);
    QImage strip(QStringLiteral(":/EASYBOOKMARK"));
    return TEasyImageList::FromStrip(strip, 16, 16, EasyColorWhite);
}

// --- gutter

TEasyGutterBackground::TEasyGutterBackground(TEasyEditorGutter *Gutter) : FGutter(Gutter)
{
    // The background repaints the gutter's owner, if any.
    OnInvalidate = [this] { Repaint(FGutter->Owner()); };
}

QRect TEasyGutterBackground::GetPaintRect() const
{
    IEasyEditView *owner = FGutter->Owner();
    if (!owner || !owner->HandleAllocated())
        return QRect();
    // The rect spans the gutter width and, in height, the page height in page layout or else the
    // client height plus one. With no owner or no window handle it is empty.
    const int bottom = owner->PageType() == TEasyPageType::ptPageLayout ? owner->DefaultPageHeight()
                                                                          : owner->ClientHeight() + 1;
    return EasyRect(0, 0, FGutter->GetWidth(), bottom);
}

QBrush TEasyGutterBackground::GetPaintBrush() const { return FGutter->Brush().ToQBrush(); }

void TEasyGutterBackground::Paint()
{
    TEasyControlBackground::Paint();
    if (!NeedPaint() || FTempBackground.isNull())
        return;
    QPainter p(&FTempBackground);
    const int w = FTempBackground.width(), h = FTempBackground.height();
    // Draws two one-pixel columns on the right edge: the outermost in the gutter pen, the one
    // inside it in the gutter back colour.
    p.setPen(FGutter->Pen().ToQPen());
    p.drawLine(w - 1, 0, w - 1, h);
    p.setPen(QPen(EasyQColor(FGutter->BackColor()), 1));
    p.drawLine(w - 2, 0, w - 2, h);
}

TEasyEditorGutter::TEasyEditorGutter(IEasyEditView *AOwner)
    : FOwner(AOwner), FBackground(std::make_unique<TEasyGutterBackground>(this))
{
    FBrush.Color = EasySysColorBtnFace;
    const int ppi = AOwner ? AOwner->PixelsPerInch() : 96;
    // Width is 32 at 96 pixels per inch and scaled otherwise, so 144 ppi gives 48. Without an
    // owner, 96 is assumed.
    FWidth = ppi == 96 ? 32 : int(std::lround(ppi * 32.0 / 96.0));
    FImages = EasyBookmarkImages();
}

TEasyEditorGutter::~TEasyEditorGutter() = default;

void TEasyEditorGutter::Assign(const TEasyEditorGutter &Source)
{
    // Copies through the setters, so each one repaints and fires OnChange as a direct change
    // would.
    SetBrush(Source.FBrush);
    SetImages(Source.FImages);
    SetWidth(Source.FWidth);
    SetIndent(Source.FIndent);
    SetBackground(*Source.FBackground);
    SetPen(Source.FPen);
}

void TEasyEditorGutter::StyleChanged(bool ImagesChanged)
{
    // The pen width is capped on every style change. The images flag is only raised here, never
    // cleared.
    FPen = LimitPen(FPen);
    if (ImagesChanged)
        FImagesChanged = true;
    Repaint(FOwner);
    if (OnChange)
        OnChange();
}

void TEasyEditorGutter::SetPen(const TEasyPen &Value)
{
    FPen = Value;
    StyleChanged(false);
}

void TEasyEditorGutter::SetBrush(const TEasyBrush &Value)
{
    FBrush = Value;
    StyleChanged(false);
}

void TEasyEditorGutter::SetImages(const TEasyImageList &Value)
{
    FImages = Value;
    StyleChanged(true);
}

QByteArray TEasyEditorGutter::ImageData() const
{
    // Writes a header "width count\n" followed by a PNG with the images side by side. Three 16
    // pixel images give "16 3\n" and a 48 pixel wide strip. An empty list still gets a strip at
    // least 1 pixel wide.
    QImage strip(std::max(FImages.Width * FImages.Count(), 1), FImages.Height, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    {
        QPainter p(&strip);
        for (int i = 0; i < FImages.Count(); ++i)
            p.drawImage(i * FImages.Width, 0, FImages.Images[size_t(i)]);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    strip.save(&buffer, "PNG");
    bytes.prepend(QByteArray::number(FImages.Width) + ' ' + QByteArray::number(FImages.Count()) + '\n');
    return bytes;
}

bool TEasyEditorGutter::SetImageData(const QByteArray &Data)
{
    const int nl = int(Data.indexOf('\n'));
    // Reads the format of ImageData. A missing header line, a non-numeric or non-positive width, a
    // negative count, a bad PNG or a strip narrower than count cells all return false and leave
    // the images as they were.
    if (nl <= 0)
        return false;
    const QList<QByteArray> head = Data.left(nl).split(' ');
    bool okWidth = false, okCount = false;
    const int width = head.value(0).toInt(&okWidth), count = head.value(1).toInt(&okCount);
    QImage strip;
    if (!okWidth || !okCount || width <= 0 || count < 0 || !strip.loadFromData(Data.mid(nl + 1), "PNG") ||
        (count > 0 && strip.width() < width * count))
        return false;
    // Height comes from the PNG and no colour is made transparent. The list is then cut to count
    // images, none when count is 0.
    TEasyImageList list = TEasyImageList::FromStrip(strip, width, strip.height(), EasyNoColor);
    list.Images.resize(size_t(count));
    SetImages(list);
    return true;
}

void TEasyEditorGutter::SetBackColor(TEasyColor Value)
{
    if (Value == FBackColor)
        return;
    FBackColor = Value;
    if (!FOwner)
        return;
    // Repaints only when the gutter is painted, while the minimap is invalidated either way.
    if (FOwner->Options() & eoPaintGutter)
        FOwner->Invalidate();
    if (TEasyEditorMinimap *m = FOwner->Minimap())
        m->InvalidateAll();
}

int TEasyEditorGutter::GetWidth() const
{
    // Returns 0 when the gutter is not painted. When line numbers are drawn on it, the width grows
    // to the line number width if that is larger.
    if (!FOwner || !(FOwner->Options() & eoPaintGutter))
        return 0;
    const TEasyLineNumbers *numbers = FOwner->LineNumbers();
    if (numbers && numbers->Visible() && (numbers->Options() & lnPaintOnGutter))
        return std::max(FWidth, FOwner->LineNumberWidth());
    return FWidth;
}

void TEasyEditorGutter::LayoutChanged(bool Backgrounds, bool Pages)
{
    if (!FOwner)
        return;
    // Backgrounds drops cached backgrounds, and Pages relays out the first page when pages are
    // shown; the view and minimap are always repainted.
    if (Backgrounds)
        FOwner->InvalidateBackgrounds();
    if (Pages && FOwner->PagesShown())
        FOwner->RelayoutFirstPage();
    FOwner->Invalidate();
    if (TEasyEditorMinimap *m = FOwner->Minimap())
        m->InvalidateAll();
}

void TEasyEditorGutter::SetWidth(int Value)
{
    if (Value == FWidth)
        return;
    FWidth = Value;
    LayoutChanged(true, true);
}

void TEasyEditorGutter::SetIndent(int Value)
{
    if (Value == FIndent)
        return;
    FIndent = Value;
    LayoutChanged(false, true);
}

void TEasyEditorGutter::SetButtonsIndent(int Value)
{
    if (Value == FButtonsIndent)
        return;
    FButtonsIndent = Value;
    // The buttons indent affects page layout only when hidden lines are allowed.
    LayoutChanged(false, FOwner && FOwner->AllowHiddenLines());
}

// --- margin

TEasyEditorMargin::TEasyEditorMargin(IEasyEditView *AOwner) : FOwner(AOwner) { FPen.Color = EasySysColorBtnShadow; }

void TEasyEditorMargin::Assign(const TEasyEditorMargin &Source)
{
    SetPosition(Source.FPosition);
    SetPen(Source.FPen);
}

void TEasyEditorMargin::Changed()
{
    // Reacts even when the value is unchanged, capping the pen width each time.
    FPen = LimitPen(FPen);
    Repaint(FOwner);
    if (OnChange)
        OnChange();
}

void TEasyEditorMargin::SetPen(const TEasyPen &Value)
{
    FPen = Value;
    Changed();
}

void TEasyEditorMargin::SetPosition(int Value)
{
    FPosition = Value;
    Changed();
}

// --- line numbers

void TEasyLineNumbers::Assign(const TEasyLineNumbers &Source)
{
    SetColor(Source.FColor);
    SetBackColor(Source.FBackColor);
    SetVisible(Source.FVisible);
    SetOptions(Source.FOptions);
    SetAlignment(Source.FAlignment);
    SetIndent(Source.FIndent);
    SetLeftIndent(Source.FLeftIndent);
    SetStartFrom(Source.FStartFrom);
}

// The qualified name reaches the file's helper, which this member function would otherwise hide.
void TEasyLineNumbers::Repaint() { ::Repaint(FOwner); }

void TEasyLineNumbers::Relayout()
{
    if (!FOwner)
        return;
    // The line number width is recomputed before the first page is relaid out and the view
    // repainted.
    FOwner->UpdateLineNumberWidth();
    if (FOwner->PagesShown())
        FOwner->RelayoutFirstPage();
    FOwner->Invalidate();
}

// Generates setters that return early on an unchanged value. Colour and alignment setters only
// repaint, while visibility, options and indent setters relayout.
#define EASY_SETTER(Class, Name, Type, Field, Reaction)                                                              \
    void Class::Set##Name(Type Value)                                                                                \
    {                                                                                                                \
        if (Value == Field)                                                                                          \
            return;                                                                                                  \
        Field = Value;                                                                                               \
        Reaction();                                                                                                  \
    }
EASY_SETTER(TEasyLineNumbers, Color, TEasyColor, FColor, Repaint)
EASY_SETTER(TEasyLineNumbers, BackColor, TEasyColor, FBackColor, Repaint)
EASY_SETTER(TEasyLineNumbers, Alignment, TEasyLineNumbersAlign, FAlignment, Repaint)
EASY_SETTER(TEasyLineNumbers, Visible, bool, FVisible, Relayout)
EASY_SETTER(TEasyLineNumbers, Options, TEasyLineNumbersOptions, FOptions, Relayout)
EASY_SETTER(TEasyLineNumbers, Indent, int, FIndent, Relayout)
EASY_SETTER(TEasyLineNumbers, LeftIndent, int, FLeftIndent, Relayout)
#undef EASY_SETTER

void TEasyLineNumbers::SetStartFrom(int Value)
{
    // Negative starts are clamped to 0.
    Value = std::max(Value, 0);
    if (Value == FStartFrom)
        return;
    FStartFrom = Value;
    Relayout();
}

// --- line styles

void TEasyLineStyle::Assign(const TEasyLineStyle &Source)
{
    SetColor(Source.FColor);
    SetBackColor(Source.FBackColor);
    // The name is copied directly and causes no repaint.
    Name = Source.Name;
    SetImageIndex(Source.FImageIndex);
    SetIgnoreColors(Source.FIgnoreColors);
}

void TEasyLineStyle::Repaint(bool OnlyWithGutter)
{
    IEasyEditView *owner = FCollection ? FCollection->Owner() : nullptr;
    // With OnlyWithGutter, used for the image index, nothing is repainted while the gutter is not
    // painted. A style outside a collection never repaints.
    if (!owner || (OnlyWithGutter && !(owner->Options() & eoPaintGutter)))
        return;
    owner->Invalidate();
}

void TEasyLineStyle::SetColor(TEasyColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Repaint(false);
}

void TEasyLineStyle::SetBackColor(TEasyColor Value)
{
    if (Value == FBackColor)
        return;
    FBackColor = Value;
    Repaint(false);
}

void TEasyLineStyle::SetImageIndex(int Value)
{
    if (Value == FImageIndex)
        return;
    FImageIndex = Value;
    Repaint(true);
}

void TEasyLineStyle::SetIgnoreColors(bool Value)
{
    if (Value == FIgnoreColors)
        return;
    FIgnoreColors = Value;
    Repaint(false);
}

TEasyLineStyle &TEasyLineStyles::Add()
{
    // Items are held by unique_ptr, so a returned reference stays valid as more styles are added.
    FItems.push_back(std::make_unique<TEasyLineStyle>(this));
    return *FItems.back();
}

void TEasyLineStyles::Delete(int Index) { FItems.erase(FItems.begin() + Index); }

void TEasyLineStyles::Clear() { FItems.clear(); }

void TEasyLineStyles::Assign(const TEasyLineStyles &Source)
{
    // Self-assignment must return here, since clearing would destroy the source items before they
    // are copied.
    if (&Source == this)
        return;
    FItems.clear();
    for (const auto &item : Source.FItems)
        Add().Assign(*item);
    // Repaints once, after the whole copy.
    Repaint(FOwner);
}

int TEasyLineStyles::IndexOfName(const QString &s) const
{
    // Returns the first match by ASCII case-insensitive name, or -1.
    for (int i = 0; i < Count(); ++i)
        if (AsciiSameText(FItems[size_t(i)]->Name, s))
            return i;
    return -1;
}

// --- colours

TEasyColor TCustomEasyEditorColors::InitialValue(TEasyEditorColor Which)
{
    // Indexed by TEasyEditorColor, so the entries must follow its order; EasyEditorColorCount sets
    // the array length.
    static constexpr TEasyColor kInitial[EasyEditorColorCount] = {
        EasySysColorHighlightText, // SelColor
        EasySysColorHighlight,     // SelBackColor
        0x00FF00u,                 // SearchMatchColor
        0x000000u,                 // SearchMatchBackColor
        EasySysColorBtnFace,       // ReadOnlyColor
        EasySysColorBtnFace,       // DisabledColor
        EasySysColorWindowText,    // InActiveSelColor
        EasySysColorBtnFace,       // InActiveSelBackColor
        0x0000FFu,                 // LiveSpellColor
        0xFF0000u,                 // HyperStringColor
        EasySysColorBtnShadow,     // FmtMarkColor
        EasySysColorBtnShadow,     // CollapseLineColor
        0xFFCC99u,                 // BracketMatchColor
        0xBFFFBFu,                 // BlockMatchColor
        0xDCDCFFu,                 // BlockMatchErrorColor
        0x3CC7FFu,                 // SelectedMatchColor
    };
    return kInitial[size_t(Which)];
}

TEasyEditorColors::TEasyEditorColors(IEasyEditView *AOwner) : FOwner(AOwner)
{
    for (int i = 0; i < EasyEditorColorCount; ++i)
        FColors[i] = InitialValue(TEasyEditorColor(i));
}

void TEasyEditorColors::Assign(const TEasyEditorColors &Source)
{
    for (int i = 0; i < EasyEditorColorCount; ++i)
        Set(TEasyEditorColor(i), Source.FColors[i]);
}

void TEasyEditorColors::Set(TEasyEditorColor Which, TEasyColor Value)
{
    TEasyColor &field = FColors[size_t(Which)];
    if (field == Value)
        return;
    field = Value;
    // Only the part of the view that shows the colour is invalidated, and only when that part is
    // shown; the remaining colours repaint when hidden lines are allowed. OnChange fires after any
    // change, with or without an owner.
    if (IEasyEditView *o = FOwner) {
        const TEasyEditorOptions opts = o->Options();
        switch (Which) {
        case TEasyEditorColor::SelColor:
        case TEasyEditorColor::SelBackColor:
        case TEasyEditorColor::InActiveSelColor:
        case TEasyEditorColor::InActiveSelBackColor:
            if (o->HasSelection())
                o->InvalidateSelection();
            break;
        case TEasyEditorColor::SearchMatchColor:
        case TEasyEditorColor::SearchMatchBackColor:
            if ((opts & eoEnableSearchHighlight) && !o->SearchRectEmpty())
                o->InvalidateSearchRect();
            break;
        case TEasyEditorColor::ReadOnlyColor:
            if (opts & eoUseReadOnlyColor)
                o->Invalidate();
            break;
        case TEasyEditorColor::DisabledColor:
            if (opts & eoUseDisabledColor)
                o->Invalidate();
            break;
        case TEasyEditorColor::LiveSpellColor:
            if (o->LiveSpell())
                o->Invalidate();
            break;
        case TEasyEditorColor::HyperStringColor:
            if (o->HighlightUrls())
                o->Invalidate();
            break;
        case TEasyEditorColor::FmtMarkColor:
            if (opts & eoPaintFormattingMarks)
                o->Invalidate();
            break;
        default:
            if (o->AllowHiddenLines())
                o->Invalidate();
            break;
        }
    }
    Changed();
}

void TEasyEditorColors::Changed()
{
    if (OnChange)
        OnChange();
}

TEasyColor TEasyEditorColors::GetSelColor() const
{
    if (!FOwner)
        return SelColor();
    // When the two colours are equal, either branch gives the same value; otherwise an active view
    // gets SelColor and an inactive one InActiveSelColor.
    return FOwner->IsActive() && InActiveSelColor() != SelColor() ? SelColor() : InActiveSelColor();
}

TEasyColor TEasyEditorColors::GetSelBackColor() const
{
    if (!FOwner)
        return SelBackColor();
    return FOwner->IsActive() && InActiveSelBackColor() != SelBackColor() ? SelBackColor() : InActiveSelBackColor();
}

// --- line divider

TEasyLineDivider::TEasyLineDivider(IEasyEditView *AEdit) : FEdit(AEdit) { FBrush.Color = EasySysColorBtnShadow; }

void TEasyLineDivider::Assign(const TEasyLineDivider &Source)
{
    SetPen(Source.FPen);
    SetBrush(Source.FBrush);
    SetOptions(Source.FOptions);
}

void TEasyLineDivider::SetPen(const TEasyPen &Value)
{
    // Capped on every set; like the other divider setters, it repaints even for an unchanged
    // value.
    FPen = LimitPen(Value);
    Changed();
}

void TEasyLineDivider::SetBrush(const TEasyBrush &Value)
{
    FBrush = Value;
    Changed();
}

void TEasyLineDivider::SetOptions(TEasyLineDividerOptions Value)
{
    FOptions = Value;
    Changed();
}

void TEasyLineDivider::Changed() { Repaint(FEdit); }

// --- minimap

TEasyEditorMinimap::TEasyEditorMinimap(IEasyEditView *AOwner) : FOwner(AOwner) { InitDefaultValues(); }

void TEasyEditorMinimap::InitDefaultValues()
{
    const int ppi = FOwner ? FOwner->PixelsPerInch() : 96;
    // Width is 100 at 96 ppi and scaled otherwise, so 120 ppi gives 125. The bitmap is rebuilt at
    // that width, keeping its previous height (at least 1), then filled white and fully
    // invalidated.
    FWidth = ppi == 96 ? 100 : int(std::nearbyint(ppi * 100.0 / 96.0));
    FBitmap = QImage(std::max(FWidth, 1), std::max(FBitmap.height(), 1), QImage::Format_RGB32);
    FBitmap.fill(Qt::white);
    InvalidateAll();
}

// Copies only the bitmap, not the width or line ranges.
void TEasyEditorMinimap::Assign(const TEasyEditorMinimap &Source) { FBitmap = Source.FBitmap; }

namespace {

using TLineRanges = std::vector<std::pair<int, int>>;

// Adds From..To to sorted ranges that stay apart: ranges it overlaps or
// touches are joined; past a few dozen ranges they make one span.
void AddLineRange(TLineRanges &Ranges, int From, int To)
{
    // Negative starts are clamped to 0, and a reversed range is ignored.
    From = std::max(From, 0);
    if (To < From)
        return;
    // Finds the first range ending no earlier than From - 1, which is the first one From can
    // touch.
    auto it = std::lower_bound(Ranges.begin(), Ranges.end(), From,
                               [](const std::pair<int, int> &r, int v) { return r.second < v - 1; });
    // Absorbs every range starting at or before To + 1; the INT_MAX test keeps To + 1 from
    // overflowing. With {1,3},{8,9}, adding 4..6 gives {1,6},{8,9}, and then adding 7..7 gives
    // {1,9}.
    while (it != Ranges.end() && it->first <= (To == 2147483647 ? To : To + 1)) {
        From = std::min(From, it->first);
        To = std::max(To, it->second);
        it = Ranges.erase(it);
    }
    Ranges.insert(it, {From, To});
    // Above 64 ranges, everything collapses to one span from the first start to the last end.
    if (Ranges.size() > 64) {
        const int last = Ranges.back().second;
        Ranges.assign(1, {Ranges.front().first, last});
    }
}

bool InLineRanges(const TLineRanges &Ranges, int Line)
{
    // Binary search for the first range ending at or after Line, then a check that it starts by
    // Line.
    auto it = std::lower_bound(Ranges.begin(), Ranges.end(), Line,
                               [](const std::pair<int, int> &r, int v) { return r.second < v; });
    return it != Ranges.end() && it->first <= Line;
}

} // namespace

void TEasyEditorMinimap::InvalidateLines(int From, int To)
{
    AddLineRange(FDirty, From, To);
    if (!FDirty.empty()) {
        // The start and end cover all dirty ranges; with nothing dirty they keep their old values.
        FInvalidatedLinesStart = FDirty.front().first;
        FInvalidatedLinesEnd = FDirty.back().second;
    }
}

void TEasyEditorMinimap::CheckLines(int From, int To) { AddLineRange(FCheck, From, To); }

bool TEasyEditorMinimap::LineInvalid(int Line) const { return InLineRanges(FDirty, Line); }

bool TEasyEditorMinimap::LineToCheck(int Line) const { return InLineRanges(FCheck, Line); }

quint64 TEasyEditorMinimap::RowSignature(int Row, int Line) const
{
    // A return of 0 means no signature: the row is unknown or its signature belongs to another
    // line.
    if (Row < 0 || size_t(Row) >= FRowSigs.size() || FRowSigs[size_t(Row)].first != Line)
        return 0;
    return FRowSigs[size_t(Row)].second;
}

void TEasyEditorMinimap::SetRowSignature(int Row, int Line, quint64 Signature)
{
    // Rows past 100000 are not stored; new slots hold line -1 and signature 0.
    if (Row < 0 || Row > 100000)
        return;
    if (size_t(Row) >= FRowSigs.size())
        FRowSigs.resize(size_t(Row) + 1, {-1, 0});
    FRowSigs[size_t(Row)] = {Line, Signature};
}

int TEasyEditorMinimap::GetWidth() const
{
    if (!FOwner || !(FOwner->Options2() & eoMinimap) || FOwner->PageType() == TEasyPageType::ptPageLayout)
        return 0;
    const TCustomEasyPainter *p = FOwner->Painter();
    // The painter method is not const, hence the cast; without a painter the cell width is 1. A
    // client width of 800 with 7-pixel characters gives 100.
    const int cell = p ? const_cast<TCustomEasyPainter *>(p)->GetDefaultCharWidth() : 1;
    return FOwner->ClientWidth() / (cell + 1);
}

int TEasyEditorMinimap::GetFullWidth() const
{
    const int w = GetWidth();
    // Shadow and padding are added only when the minimap is shown.
    return w > 0 ? w + FShadowWidth + FPaddingWidth : w;
}

QImage &TEasyEditorMinimap::GetPageBitmap(int W, int H)
{
    // The bitmap is reused, contents included, while its size matches, so callers paint over it.
    if (FPageBitmap.isNull() || FPageBitmap.width() != W || FPageBitmap.height() != H)
        FPageBitmap = QImage(std::max(W, 1), std::max(H, 1), QImage::Format_ARGB32);
    return FPageBitmap;
}

void TEasyEditorMinimap::DragPage(int Y)
{
    if (!FOwner)
        return;
    const int maxLine = FOwner->MaxVisibleLine();
    const int rows = FOwner->PageRows();
    // span is the drag range in pixels, mapped onto the lines the window can scroll. With maxLine
    // 1000, rows 50 and bitmap height 600, span is 500, so a 50 pixel drag moves 50 / 500 * 950 =
    // 95 lines from the start line. The result is kept at 0 or more.
    const int span = std::min(2 * maxLine, FBitmap.height()) - 2 * rows;
    if (span == 0)
        return; // nothing to move over: the view stays where it is
    const double moved = double(Y - FDragStartY) / span * (maxLine - rows);
    const int line = std::max(0, int(std::nearbyint(moved)) + FDragStartTopLine);
    if (line != FOwner->WindowLine())
        FOwner->SetWindowLine(line);
}

void TEasyEditorMinimap::RefreshShadowBitmap(TEasyColor Color)
{
    const int width = FShadowWidth + FPaddingWidth;
    const bool visible = FOwner && FOwner->PageSize() > 0;
    // The first call always fills; later calls return when the colour and shadow visibility are
    // unchanged.
    const bool made = FShadowBitmap.isNull();
    if (made)
        FShadowBitmap = QImage(width, 1, QImage::Format_RGB32);
    if (!made && Color == FShadowBitmapCol && visible == FShadowVisible)
        return;
    FShadowBitmapCol = Color;
    FShadowVisible = visible;
    const QColor base = EasyQColor(Color);
    for (int x = 0; x < width; ++x)
        FShadowBitmap.setPixel(x, 0, base.rgb());
    if (!visible)
        return;
    // Up to three leftmost pixels are shaded, each step building on the last. A colour of
    // saturation 0.2 or less loses 0.01, then 0.02, then 0.03 lightness, or is scaled by the
    // factor when that would reach 0. A more saturated colour has its saturation scaled by 0.9,
    // then 0.7, then 0.5. Grey at lightness 0.5 gives 0.49, 0.47 and 0.44.
    float h = 0, s = 0, l = 0;
    base.getHslF(&h, &s, &l);
    static constexpr double kFactors[3][2] = {{0.99, 0.9}, {0.98, 0.7}, {0.97, 0.5}};
    double hs = s, hl = l;
    for (int i = 0; i < 3 && i < FShadowWidth; ++i) {
        if (hs <= 0.2) {
            if (hl - (1 - kFactors[i][0]) <= 0)
                hl *= kFactors[i][0];
            else
                hl -= 1 - kFactors[i][0];
        } else {
            hs *= kFactors[i][1];
        }
        // Qt reports hue -1 for achromatic colours; it is mapped to 0 for fromHslF.
        FShadowBitmap.setPixel(i, 0, QColor::fromHslF(h < 0 ? 0 : h, float(hs), float(hl)).rgb());
    }
}

// --- ruler

void TEasyEditorRuler::Update()
{
    // Ruler setters apply even unchanged values, and each asks the view to update its rulers.
    if (FEdit)
        FEdit->UpdateRulers();
}

void TEasyEditorRuler::SetOptions(TEasyEditorRulerOptions Value)
{
    FOptions = Value;
    Update();
}

void TEasyEditorRuler::SetUnits(TEasyRulerUnits Value)
{
    FUnits = Value;
    Update();
}

void TEasyEditorRuler::SetLeftIndent(int Value)
{
    FLeftIndent = Value;
    Update();
}

void TEasyEditorRuler::SetTopIndent(int Value)
{
    FTopIndent = Value;
    Update();
}

// --- popup window

TEasyPopupWindow::TEasyPopupWindow(IEasyEditView *AOwner) : FOwner(AOwner)
{
    // Defaults to a quarter of the primary screen in each direction; with no screen, the member
    // defaults stay.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        Height = screen->size().height() / 4;
        Width = screen->size().width() / 4;
    }
}

void TEasyPopupWindow::Assign(const TEasyPopupWindow &Source)
{
    // Copies the sizing and behaviour settings, not the strings or per-item arrays.
    Height = Source.Height;
    Width = Source.Width;
    SizeAble = Source.SizeAble;
    AdjustSize = Source.AdjustSize;
    DropDownCount = Source.DropDownCount;
    CloseOnSingleClick = Source.CloseOnSingleClick;
}

int TEasyPopupWindow::GetImageIndex(int Index) const
{
    // Returns -1 outside the stored indexes.
    return Index >= 0 && Index < int(FImageIndexes.size()) ? FImageIndexes[size_t(Index)] : -1;
}

void TEasyPopupWindow::SetImageIndex(int Index, int Value)
{
    if (Index < 0)
        return;
    // The array grows to cover both Index and every string, with new slots holding 0.
    const size_t size = size_t(std::max(Index + 1, int(FStrings.size())));
    if (FImageIndexes.size() < size)
        FImageIndexes.resize(size, 0);
    FImageIndexes[size_t(Index)] = Value;
}

bool TEasyPopupWindow::GetItemVisible(int Index) const
{
    return Index >= 0 && Index < int(FVisibleItems.size()) && FVisibleItems[size_t(Index)];
}

void TEasyPopupWindow::SetItemVisible(int Index, bool Value)
{
    if (Index < 0)
        return;
    // The array grows to cover both Index and every string, with new items hidden.
    const size_t size = size_t(std::max(Index + 1, int(FStrings.size())));
    if (FVisibleItems.size() < size)
        FVisibleItems.resize(size, false);
    FVisibleItems[size_t(Index)] = Value;
}

// --- code templates

TEasyCodeTemplate &TEasyCodeTemplates::Add()
{
    FItems.emplace_back();
    return FItems.back();
}

QString TEasyCodeTemplates::TemplateToString(const TEasyCodeTemplate &Item)
{
    // Joins the description and name into the display line shown for a template.
    return Item.Desc + QStringLiteral("|     {\\b ") + Item.Name + QLatin1Char('}');
}

std::vector<int> TEasyCodeTemplates::FindTemplates(const QString &S, bool &Exact) const
{
    // An empty S lists every template, with no exact match.
    Exact = false;
    std::vector<int> all(FItems.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    if (S.isEmpty())
        return all;
    std::vector<int> chosen;
    for (int i = 0; i < Count(); ++i) {
        // Names are matched by ASCII case-insensitive prefix. An exact name counts only if it is
        // the first match, and then it alone is returned: with "for" then "forr", S "for" gives
        // {0} and Exact, while in the order "forr", "for" both come back. No match returns every
        // template.
        if (!AsciiStartsWith(FItems[size_t(i)].Name, S))
            continue;
        if (chosen.empty() && AsciiSameText(FItems[size_t(i)].Name, S)) {
            Exact = true;
            return {i};
        }
        chosen.push_back(i);
    }
    return chosen.empty() ? all : chosen;
}

int TEasyCodeTemplates::TemplateToStrings(std::vector<std::pair<QString, int>> &Strings, const QString &S) const
{
    bool exact = false;
    const std::vector<int> chosen = FindTemplates(S, exact);
    TEasyPopupWindow *popup = FOwner ? FOwner->PopupWindow() : nullptr;
    // Appends to Strings without clearing it, pairing each display string with its template index,
    // and adds each name to the popup's code strings. A return of 0 means an exact match.
    for (int i : chosen) {
        Strings.emplace_back(TemplateToString(FItems[size_t(i)]), i);
        if (popup)
            popup->CodeStrings().append(FItems[size_t(i)].Name);
    }
    return exact ? 0 : -1;
}

bool TEasyCodeTemplates::LoadFromStream(QIODevice &Stream, QString *Error)
{
    QJsonParseError parseError;
    // The whole stream is read and parsed at once. The expected shape is an object whose
    // "templates" array holds objects with "name", "desc" and a "code" array of lines.
    const QJsonDocument doc = QJsonDocument::fromJson(Stream.readAll(), &parseError);
    const auto fail = [&](const QString &why) {
        if (Error)
            *Error = why;
        return false;
    };
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString());
    if (!doc.isObject() || !doc.object().value(QLatin1String("templates")).isArray())
        return fail(QStringLiteral("no template list"));
    // Templates are built in a local list and replace FItems only when all parse, so a failure
    // leaves the loaded set unchanged; missing fields become empty strings.
    std::vector<TEasyCodeTemplate> items;
    for (const QJsonValue &v : doc.object().value(QLatin1String("templates")).toArray()) {
        if (!v.isObject())
            return fail(QStringLiteral("a template is not an object"));
        const QJsonObject o = v.toObject();
        TEasyCodeTemplate t;
        t.Name = o.value(QLatin1String("name")).toString();
        t.Desc = o.value(QLatin1String("desc")).toString();
        for (const QJsonValue &line : o.value(QLatin1String("code")).toArray())
            t.Code.append(line.toString());
        items.push_back(std::move(t));
    }
    FItems = std::move(items);
    return true;
}

bool TEasyCodeTemplates::SaveToStream(QIODevice &Stream) const
{
    QJsonArray list;
    for (const TEasyCodeTemplate &t : FItems) {
        QJsonObject o;
        o.insert(QLatin1String("name"), t.Name);
        o.insert(QLatin1String("desc"), t.Desc);
        o.insert(QLatin1String("code"), QJsonArray::fromStringList(t.Code));
        list.append(o);
    }
    QJsonObject root;
    root.insert(QLatin1String("templates"), list);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // Succeeds only when every byte is written.
    return Stream.write(bytes) == bytes.size();
}

bool TEasyCodeTemplates::LoadFromFile(const QString &FileName, QString *Error)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (Error)
            *Error = f.errorString();
        return false;
    }
    return LoadFromStream(f, Error);
}

bool TEasyCodeTemplates::SaveToFile(const QString &FileName) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit; cancelWriting
    // after a failed write leaves any existing file as it was.
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (!SaveToStream(f)) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}
