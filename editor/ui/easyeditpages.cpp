// The editor's pages, its print-copy switch and its rulers: the rulers
// follow the current page, and a dragged indentation changes the indents of
// the pages concerned.
#include "easyedit.h"
#include "easypages.h"
#include "easyruler.h"

#include <QPainter>

#include <algorithm>

namespace {

// QRect takes inclusive corners, so exclusive right and bottom edges need r - 1 and b - 1:
// RectLTRB(0, 0, 10, 5) is 10 by 5 pixels.
QRect RectLTRB(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }

} // namespace

// Page 0 is the default page and the only one ptNormal uses.
TEasyPage *TCustomEasyEdit::DefaultPage() const { return &FPages->Items(0); }

TEasyPage *TCustomEasyEdit::CurrentPage() const
{
    if (FPageType == TEasyPageType::ptNormal)
        return DefaultPage();
    // In any paged mode the current page is the one PageIndexOf finds for the caret.
    return &FPages->Items(FPages->PageIndexOf(CurrentPosition(), true));
}

void TCustomEasyEdit::SetPageType(TEasyPageType Value)
{
    if (Value == FPageType)
        return;
    // Every page layout is invalidated from page 0 before scrollbars, repaint and rulers follow;
    // an unchanged value does nothing.
    FPageType = Value;
    FPages->InvalidateFrom(0);
    UpdateScrollBars();
    InvalidateAll();
    UpdateRulers();
}

void TCustomEasyEdit::PageChanged(TEasyPage *Page)
{
    (void)Page;
    // Page changes matter only in a paged mode; the page argument is not used.
    if (FPageType == TEasyPageType::ptNormal)
        return;
    UpdateScrollBars();
    InvalidateAll();
    UpdateRulers();
}

void TCustomEasyEdit::SetDisableColorPrint(bool Value)
{
    if (Value == FDisableColorPrint)
        return;
    FDisableColorPrint = Value;
    InvalidateAll();
}

void TCustomEasyEdit::SetRulers(TEasyRuler *Horizontal, TEasyRuler *Vertical)
{
    FHorzRuler = Horizontal;
    FVertRuler = Vertical;
    // Each ruler given gets OnChange wired to RulerIndentChanged, replacing any handler it had;
    // the vertical one is forced to vertical orientation.
    for (TEasyRuler *r : {Horizontal, Vertical})
        if (r)
            r->OnChange = [this](TEasyRuler *Sender, void *Object) { RulerIndentChanged(Sender, Object); };
    if (Vertical)
        Vertical->SetOrientation(TEasyRulerOrientation::roVertical);
    UpdateRulers();
}

// The rulers are held as QPointer, so a deleted ruler reads back as null.
TEasyRuler *TCustomEasyEdit::HorzRuler() const { return FHorzRuler.data(); }
TEasyRuler *TCustomEasyEdit::VertRuler() const { return FVertRuler.data(); }

void TCustomEasyEdit::SyncRulerSwitch()
{
    QWidget *parent = FHost ? FHost->RulerParent() : nullptr;
    const TEasyEditorRulerOptions opts = FRuler->Options();
    bool changed = false;
    // Brings the rulers the editor creates itself in line with the ruler options: a wanted ruler
    // that is missing is created under the host's ruler parent and marked owned; an unwanted ruler
    // is deleted only if owned, so rulers given through SetRulers stay.
    const auto sync = [&](QPointer<TEasyRuler> &ruler, bool &own, bool wanted, bool vertical) {
        // Without a host ruler parent no ruler is created.
        if (wanted && !ruler && parent) {
            ruler = new TEasyRuler(parent);
            own = true;
            if (vertical)
                ruler->SetOrientation(TEasyRulerOrientation::roVertical);
            ruler->OnChange = [this](TEasyRuler *Sender, void *Object) { RulerIndentChanged(Sender, Object); };
            ruler->show();
            changed = true;
        } else if (!wanted && ruler && own) {
            delete ruler.data();
            ruler = nullptr;
            own = false;
            changed = true;
        }
        if (ruler && own) {
            // in characters a mark is a cell (a row on the vertical ruler)
            if (FRuler->Units() == TEasyRulerUnits::erCharacters)
                ruler->SetPixelsPerMark(vertical ? FPainter->GetDefaultLineHeight() : FPainter->GetDefaultCharWidth());
            // Units, and in character units the mark size, are copied to owned rulers on every
            // call, not only when created.
            ruler->SetUnits(FRuler->Units());
        }
    };
    sync(FHorzRuler, FOwnHorzRuler, opts & roHorzRuler, false);
    sync(FVertRuler, FOwnVertRuler, opts & roVertRuler, true);
    // The host places the rulers only when one was created or deleted in this call.
    if (changed && FHost)
        FHost->PlaceRulers(FHorzRuler.data(), FVertRuler.data());
}

void TCustomEasyEdit::UpdateRulers()
{
    SyncRulerSwitch();
    // Without a ruler or a host there is nothing to position.
    if ((!FHorzRuler && !FVertRuler) || !FHost)
        return;
    TEasyPage *page = CurrentPage();
    const bool paged = FPageType != TEasyPageType::ptNormal;
    const bool layout = FPageType == TEasyPageType::ptPageLayout;
    // In page layout a page not laid out yet, with outer height 0, is laid out first so its
    // rectangles hold.
    if (layout && page->OuterHeight() == 0)
        FPages->LayoutPage(FPages->IndexOf(page), true);
    // Page layout measures against the whole sheet; the other modes against the page's text
    // rectangle.
    const QRect r = layout ? page->ClientSheetRect() : page->PageRect();
    if (TEasyRuler *h = FHorzRuler) {
        h->SetPageStart(r.left());
        // Paged, the ruler ends one past the rectangle's right edge because QRect::right is
        // inclusive; otherwise it spans the client width.
        h->SetPageEnd(paged ? r.right() + 1 : ClientWidth());
        TEasyRulerOptions o = h->Options();
        // Sliders show only with word wrap, and indents can be dragged only in page layout, where
        // roFixedIndents is cleared.
        o = FWordWrap ? (o | roShowSliders) : (o & ~roShowSliders);
        o = layout ? (o & ~roFixedIndents) : (o | roFixedIndents);
        h->SetOptions(o);
        // The left indent includes the gutter width TextLeft(), which RulerIndentChanged subtracts
        // again.
        h->SetLeftPageIndent(layout ? TextLeft() + page->LeftIndent() : 0);
        h->SetRightPageIndent(layout ? page->RightIndent() : 0);
    }
    if (TEasyRuler *v = FVertRuler) {
        v->SetPageStart(paged ? r.top() : 0);
        v->SetPageEnd(paged ? r.bottom() + 1 : ClientHeight());
        v->SetOptions(layout ? (v->Options() & ~roFixedIndents) : (v->Options() | roFixedIndents));
        v->SetLeftPageIndent(layout ? page->TopIndent() : 0);
        v->SetRightPageIndent(layout ? page->BottomIndent() : 0);
    }
}

void TCustomEasyEdit::RulerIndentChanged(TEasyRuler *Ruler, void *Indentation)
{
    if (!Ruler)
        return;
    TEasyRulerIndentation *ind = nullptr;
    // The object pointer is compared by address with the ruler's own indentation entries.
    for (auto &i : Ruler->Indentations())
        if (&i == Indentation)
            ind = &i;
    if (!ind)
        return; // slider changes change nothing here
    int first, last;
    // With a selection every page from the one holding its start to the one holding its end
    // changes, clamped to the page range; otherwise only the current page.
    if (FSelType != TEasySelType::slNone) {
        first = std::max(FPages->PageIndexOf(SelRect().topLeft(), true), 0);
        last = std::min(FPages->PageIndexOf(SelRect().bottomRight(), true), FPages->Count() - 1);
    } else {
        first = last = FPages->IndexOf(CurrentPage());
    }
    if (last < first)
        return;
    // All pages concerned stay between BeginUpdate and EndUpdate while their indents change, then
    // one rewrap and one repaint follow for all.
    for (int i = first; i <= last; ++i)
        FPages->Items(i).BeginUpdate();
    const bool vertical = Ruler->Orientation() == TEasyRulerOrientation::roVertical;
    const bool right = ind->Orientation == TEasyIndentOrientation::ioRight;
    const int gutter = FPageType == TEasyPageType::ptPageLayout ? TextLeft() : 0;
    for (int i = first; i <= last; ++i) {
        TEasyPage &p = FPages->Items(i);
        // Vertical rulers set top and bottom indents, horizontal ones left and right, with ioRight
        // choosing bottom or right; e.g. a dragged left value 90 with TextLeft 40 stores 50.
        if (vertical)
            right ? p.SetBottomIndent(ind->Indent()) : p.SetTopIndent(ind->Indent());
        else
            right ? p.SetRightIndent(ind->Indent()) : p.SetLeftIndent(ind->Indent() - gutter);
    }
    for (int i = first; i <= last; ++i)
        FPages->Items(i).EndUpdate();
    RewrapAll();
    InvalidateAll();
}

void TCustomEasyEdit::PaintPageBreaks(QPainter &Canvas)
{
    if (FPageType != TEasyPageType::ptPageBreaks || !FHost)
        return;
    // Lay out the pages down to the last line shown.
    const QPoint last = PixelToTextPoint(QPoint(0, ClientHeight() - 1), false);
    // Asking for the page at the line after the last visible one lays pages out that far.
    FPages->GetPageIndexAt(QPoint(0, last.y() + 1), true);
    Canvas.save();
    QPen pen(EasyQColor(EasySysColorBtnShadow), 1, Qt::DotLine);
    Canvas.setPen(pen);
    const int lh = FPainter->GetDefaultLineHeight();
    // Only pages laid out so far, those below ChangedPageIndex, get a break line.
    for (int i = 0; i < FPages->ChangedPageIndex(); ++i) {
        const TEasyPage &p = FPages->Items(i);
        if (p.EndLine() >= LineCount() - 1 && p.EndChar() == TEasyPage::EasyMaxIntValue)
            break; // the text ends on this page
        // A page whose end char is EasyMaxIntValue uses column 0 of its end line; otherwise the
        // break follows the display row holding EndChar.
        const int endRow = DisplayRow(QPoint(p.EndChar() == TEasyPage::EasyMaxIntValue ? 0 : p.EndChar(), p.EndLine()));
        // The dotted line lies on the last pixel row of that display row: end row 12, FWindowLine
        // 10 and 16-pixel lines give Y 47.
        const int y = (endRow - FWindowLine + 1) * lh - 1;
        // Breaks above the window are skipped; the first one below it ends the loop, as later
        // pages lie lower.
        if (y < 0)
            continue;
        if (y >= ClientHeight())
            break;
        Canvas.drawLine(TextLeft(), y, TextRight(), y);
    }
    Canvas.restore();
}

// ------------------------------------------------------------ page layout on screen

int TCustomEasyEdit::LayoutHeight(bool Exact)
{
    if (!InPageLayout())
        return 0;
    // Exact lays out every page; otherwise at least the first page is laid out so one exists to
    // measure.
    if (Exact)
        FPages->LayoutAll();
    if (FPages->ChangedPageIndex() == 0)
        FPages->LayoutPage(0, true);
    const int laid = FPages->ChangedPageIndex();
    const TEasyPage &last = FPages->Items(laid - 1);
    // The laid-out part ends at the last laid page's outer bottom plus its top gap.
    qint64 height = last.OuterTop() + last.OuterHeight() + last.TopGap();
    // the pages not laid out yet are estimated from those that are
    const int rest = LineCount() - 1 - last.EndLine();
    if (rest > 0 && last.EndLine() != TEasyPage::EasyMaxIntValue) {
        const qint64 perPage = std::max<qint64>((qint64(last.EndLine()) + 1) / laid, 1);
        height += (rest + perPage - 1) / perPage * (qint64(last.OuterHeight()) + last.TopGap());
    }
    // 64-bit sums and a cap at half of EasyMaxInt keep the result within int.
    return int(std::min<qint64>(height, EasyMaxInt / 2));
}

int TCustomEasyEdit::LayoutWidth() const
{
    int w = 0;
    for (int i = 0; i < FPages->Count(); ++i) {
        const TEasyPage &p = FPages->Items(i);
        // The widest page over all pages, plus its gutter width on both sides.
        w = std::max(w, p.GetRealPageSize().width() + 2 * p.LeftGutterWidth());
    }
    return w;
}

int TCustomEasyEdit::PageAtLayoutY(int Y)
{
    // Y below 1 is raised to 1 and a negative index becomes 0, so points above the first sheet
    // land on page 0.
    const int i = FPages->GetPageIndexAt(QPoint(0, std::max(Y, 1)), false);
    return i < 0 ? 0 : i;
}

QPoint TCustomEasyEdit::PageLayoutTextToPixel(QPoint Pt, bool EndOfLine) const
{
    // The point is converted within the page that holds it, then shifted by that page's text
    // rectangle.
    const int index = FPages->PageIndexOf(Pt, true);
    const TEasyPage &page = FPages->Items(index);
    QPoint r = FPainter->TextToPixelPoint(Pt, QPoint(page.StartChar(), page.StartLine()), false, EndOfLine);
    const QRect text = page.PageRect(); // client pixels
    // EasyMaxInt coordinates pass through unshifted; the 64-bit clamp keeps the shifted value
    // within int.
    if (r.x() != EasyMaxInt)
        r.setX(int(std::clamp<qint64>(qint64(r.x()) + text.left(), -EasyMaxInt, EasyMaxInt)));
    if (r.y() != EasyMaxInt)
        r.setY(int(std::clamp<qint64>(qint64(r.y()) + text.top(), -EasyMaxInt, EasyMaxInt)));
    return r;
}

QPoint TCustomEasyEdit::PageLayoutPixelToText(QPoint Pt, bool CheckLineEnd, bool EndOfLine, bool Exact) const
{
    const int index = const_cast<TCustomEasyEdit *>(this)->PageAtLayoutY(Pt.y() + FWindowLine);
    const TEasyPage &page = FPages->Items(index);
    const QRect text = page.PageRect();
    // A point above, below or right of the page's text counts at its edge.
    const int y = std::clamp(Pt.y(), text.top(), text.bottom()) - text.top();
    const int x = std::min(Pt.x(), text.right()) - text.left();
    // The clamped point is now relative to the page's text rectangle and measured from the page's
    // first text point.
    return FPainter->PixelToTextPoint(QPoint(x, y), QPoint(page.StartChar(), page.StartLine()), text.height(), false,
                                      CheckLineEnd, EndOfLine, Exact);
}

void TCustomEasyEdit::PaintPageLayout(QPainter &Canvas, const QRect &Area)
{
    const int lh = FPainter->GetDefaultLineHeight();
    // Around the sheets: the border colour.
    Canvas.fillRect(Area, EasyQColor(FBorderColor));
    const QImage *picture = BackgroundImage();
    const int count = LineCount();
    // One timestamp is taken for the whole paint, so every header and footer drawn here gets the
    // same value.
    const QDateTime now = QDateTime::currentDateTime();
    // pages are laid out as far as the window reaches
    const int lastShown = PageAtLayoutY(Area.bottom() + FWindowLine);
    // Only pages already laid out and not below the area are painted.
    const int pageCount = std::min(FPages->ChangedPageIndex(), lastShown + 1);
    const int pagesTotal = FPages->Count();
    auto &records = FPainter->PagesList();
    // The painter's page records are cleared at the start of each paint.
    records.clear();
    for (int index = PageAtLayoutY(Area.top() + FWindowLine); index < pageCount; ++index) {
        const TEasyPage &page = FPages->Items(index);
        const QRect sheet = page.ClientSheetRect();
        if (sheet.top() > Area.bottom())
            break;
        // The 2-pixel enlargement takes in the shadow drawn right of and below the sheet.
        if (!sheet.adjusted(0, 0, 2, 2).intersects(Area))
            continue;
        // the sheet, its frame and its shadow
        if (picture)
            Canvas.drawImage(sheet, *picture, sheet);
        else
            Canvas.fillRect(sheet, EasyQColor(FPainter->EffectiveBackColor()));
        Canvas.save();
        Canvas.setPen(QPen(Qt::black, 1));
        Canvas.setBrush(Qt::NoBrush);
        // The frame lies one pixel outside the sheet and the shadow two pixels right and below.
        Canvas.drawRect(sheet.adjusted(-1, -1, 0, 0));
        Canvas.drawLine(sheet.left() + 1, sheet.bottom() + 2, sheet.right() + 2, sheet.bottom() + 2);
        Canvas.drawLine(sheet.right() + 2, sheet.top() + 1, sheet.right() + 2, sheet.bottom() + 2);
        Canvas.restore();
        const QRect text = page.PageRect();
        const QRect indents(QPoint(sheet.left() + page.LeftIndent(), sheet.top() + page.TopIndent()),
                            QPoint(sheet.right() - page.RightIndent(), sheet.bottom() - page.BottomIndent()));
        // header and footer in the page-number font, in the header's colour
        for (const bool footer : {false, true}) {
            if (!(footer ? page.PaintFooter() : page.PaintHeader()))
                continue;
            // A copy gets the page-number font, so the page's own header and footer stay
            // unchanged.
            TEasyHeader h;
            h.Assign(footer ? page.Footer() : page.Header());
            h.SetFont(FPageNumFont);
            EasyPaintHeader(Canvas, h, sheet, indents, footer, index, pagesTotal, now);
        }
        // the text of the page
        auto rec = FPainter->CreatePainterRecord();
        rec->PageIndex = index;
        rec->PageRect = text;
        rec->LinesRect = text;
        // Only the part of the text rectangle inside the area is painted; when it is empty the
        // sheet, frame and headers are still drawn.
        rec->PaintRect = Area.intersected(text);
        rec->PageStartLine = page.StartLine();
        rec->PageStartChar = page.StartChar();
        rec->PageLeft = sheet.left();
        if (rec->PaintRect.isEmpty())
            continue;
        Canvas.save();
        // Clipping starts at the left indent so line numbers left of the text show, and intersects
        // any clip already set.
        Canvas.setClipRect(QRect(QPoint(indents.left(), text.top()), text.bottomRight()).intersected(Area),
                           Canvas.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        FPainter->SetDrawCanvas(&Canvas);
        FPainter->SetCurPainterRecord(rec.get());
        FPainter->SetPaintBackground(picture != nullptr);
        FPainter->InitPainterRecord(*rec);
        int line = rec->StartLine;
        // Only the first painted line may start mid-line, and only when it is the page's start
        // line.
        int startChar = line == page.StartLine() ? rec->StartChar : 0;
        // the first row painted starts where its text point lies
        const QPoint firstRow(rec->StartChar > 0 ? rec->StartChar - 1 : 0, line);
        int y = text.top() +
                FPainter->TextToPixelPoint(firstRow, QPoint(page.StartChar(), page.StartLine()), false, false).y();
        const bool numbers = FLineNumbers->Visible();
        // Painting stops at the page's or the area's bottom, the document's end or the page's last
        // line.
        while (y <= std::min(text.bottom(), Area.bottom()) && line < count) {
            // Hidden lines take no height and are skipped.
            if (AllowHiddenLines() && !Lines()->GetLineVisible(line)) {
                ++line;
                continue;
            }
            QString fmt;
            const QString s = DisplayLine(line, fmt);
            // PaintLine returns the pixels the line's rows used; 0 or less stops painting this
            // page.
            const int used = FPainter->PaintLine(startChar, line, s, fmt,
                                                 RectLTRB(rec->PaintRect.left(), y, text.right() + 1, text.bottom() + 1),
                                                 false);
            if (startChar == 0 && AllowHiddenLines() && (FCollapseOptions & coPaintCollapsedButtons) &&
                (Lines()->GetCollapsed(line) || Lines()->GetExpanded(line))) {
                // the fold button in the sheet's button column
                const int img = FGutter->Images().Count() > 0 ? FGutter->Images().Images.front().width() : 16;
                // The 9-pixel glyph is centred in the button column left of the text and
                // vertically within a default line height.
                const int glyph = 9;
                const int mid = text.left() - img - FGutter->ButtonsIndent() + img / 2;
                const QRect box(mid - glyph / 2, y + (lh - glyph) / 2, glyph, glyph);
                // A custom draw handler returning true replaces the box; the after-paint call
                // follows either way.
                if (!DoCustomDraw(Canvas, box, line, -1, QString(), csdBeforePaint | csdCollapsedLine)) {
                    Canvas.save();
                    Canvas.fillRect(box, EasyQColor(FPainter->EffectiveBackColor()));
                    Canvas.setPen(QPen(EasyQColor(FColors->CollapseLineColor()), 1));
                    Canvas.drawRect(box.adjusted(0, 0, -1, -1));
                    const int cy = box.top() + glyph / 2, cx = box.left() + glyph / 2;
                    Canvas.drawLine(box.left() + 2, cy, box.right() - 2, cy);
                    // A collapsed line gets a plus, an expanded one a minus.
                    if (Lines()->GetCollapsed(line))
                        Canvas.drawLine(cx, box.top() + 2, cx, box.bottom() - 2);
                    Canvas.restore();
                }
                DoCustomDraw(Canvas, box, line, -1, QString(), csdAfterPaint | csdCollapsedLine);
            }
            if (numbers && startChar == 0) {
                // the number left of the text, inside the sheet
                Canvas.save();
                Canvas.setFont(FFont);
                Canvas.setPen(EasyQColor(FLineNumbers->Color()));
                const QString n = QString::number(qint64(line) + FLineNumbers->StartFrom());
                const int buttons = AllowHiddenLines() && !(FCollapseOptions & coCollapseButtonOnGutter)
                                        ? (FGutter->Images().Count() > 0 ? FGutter->Images().Images.front().width() : 16) +
                                              FGutter->ButtonsIndent()
                                        : 0;
                // Numbers, offset by StartFrom, go right-aligned between the left indent and 4
                // pixels before the fold button column or the text.
                Canvas.drawText(QRect(indents.left(), y, std::max(text.left() - buttons - indents.left() - 4, 0), lh),
                                Qt::AlignRight | Qt::AlignVCenter, n);
                Canvas.restore();
            }
            if (used <= 0)
                break;
            y += used;
            // Lines after the first always start at column 0.
            startChar = 0;
            if (line >= page.EndLine())
                break;
            ++line;
        }
        // The painter's canvas and record are reset before the record goes out of scope at the end
        // of the iteration.
        FPainter->SetPaintBackground(false);
        FPainter->SetCurPainterRecord(nullptr);
        FPainter->SetDrawCanvas(nullptr);
        Canvas.restore();
    }
}
