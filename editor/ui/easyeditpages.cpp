// The editor's pages, its print-copy switch and its rulers: the rulers
// follow the current page, and a dragged indentation changes the indents of
// the pages concerned.
#include "easyedit.h"
#include "easypages.h"
#include "easyruler.h"

#include <QPainter>

TEasyPage *TCustomEasyEdit::DefaultPage() const { return &FPages->Items(0); }

TEasyPage *TCustomEasyEdit::CurrentPage() const
{
    if (FPageType == TEasyPageType::ptNormal)
        return DefaultPage();
    return &FPages->Items(FPages->PageIndexOf(CurrentPosition(), true));
}

void TCustomEasyEdit::SetPageType(TEasyPageType Value)
{
    if (Value == FPageType)
        return;
    FPageType = Value;
    FPages->InvalidateFrom(0);
    UpdateScrollBars();
    InvalidateAll();
    UpdateRulers();
}

void TCustomEasyEdit::PageChanged(TEasyPage *Page)
{
    (void)Page;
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
    for (TEasyRuler *r : {Horizontal, Vertical})
        if (r)
            r->OnChange = [this](TEasyRuler *Sender, void *Object) { RulerIndentChanged(Sender, Object); };
    if (Vertical)
        Vertical->SetOrientation(TEasyRulerOrientation::roVertical);
    UpdateRulers();
}

TEasyRuler *TCustomEasyEdit::HorzRuler() const { return FHorzRuler.data(); }
TEasyRuler *TCustomEasyEdit::VertRuler() const { return FVertRuler.data(); }

void TCustomEasyEdit::SyncRulerSwitch()
{
    QWidget *parent = FHost ? FHost->RulerParent() : nullptr;
    const TEasyEditorRulerOptions opts = FRuler->Options();
    bool changed = false;
    const auto sync = [&](QPointer<TEasyRuler> &ruler, bool &own, bool wanted, bool vertical) {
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
            ruler->SetUnits(FRuler->Units());
        }
    };
    sync(FHorzRuler, FOwnHorzRuler, opts & roHorzRuler, false);
    sync(FVertRuler, FOwnVertRuler, opts & roVertRuler, true);
    if (changed && FHost)
        FHost->PlaceRulers(FHorzRuler.data(), FVertRuler.data());
}

void TCustomEasyEdit::UpdateRulers()
{
    SyncRulerSwitch();
    if ((!FHorzRuler && !FVertRuler) || !FHost)
        return;
    TEasyPage *page = CurrentPage();
    const bool paged = FPageType != TEasyPageType::ptNormal;
    const bool layout = FPageType == TEasyPageType::ptPageLayout;
    if (layout && page->OuterHeight() == 0)
        FPages->LayoutPage(FPages->IndexOf(page), true);
    const QRect r = layout ? page->ClientSheetRect() : page->PageRect();
    if (TEasyRuler *h = FHorzRuler) {
        h->SetPageStart(r.left());
        h->SetPageEnd(paged ? r.right() + 1 : ClientWidth());
        TEasyRulerOptions o = h->Options();
        o = FWordWrap ? (o | roShowSliders) : (o & ~roShowSliders);
        o = layout ? (o & ~roFixedIndents) : (o | roFixedIndents);
        h->SetOptions(o);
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
    for (auto &i : Ruler->Indentations())
        if (&i == Indentation)
            ind = &i;
    if (!ind)
        return; // slider changes change nothing here
    int first, last;
    if (FSelType != TEasySelType::slNone) {
        first = std::max(FPages->PageIndexOf(SelRect().topLeft(), true), 0);
        last = std::min(FPages->PageIndexOf(SelRect().bottomRight(), true), FPages->Count() - 1);
    } else {
        first = last = FPages->IndexOf(CurrentPage());
    }
    if (last < first)
        return;
    for (int i = first; i <= last; ++i)
        FPages->Items(i).BeginUpdate();
    const bool vertical = Ruler->Orientation() == TEasyRulerOrientation::roVertical;
    const bool right = ind->Orientation == TEasyIndentOrientation::ioRight;
    const int gutter = FPageType == TEasyPageType::ptPageLayout ? TextLeft() : 0;
    for (int i = first; i <= last; ++i) {
        TEasyPage &p = FPages->Items(i);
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
    FPages->GetPageIndexAt(QPoint(0, last.y() + 1), true);
    Canvas.save();
    QPen pen(EasyQColor(EasySysColorBtnShadow), 1, Qt::DotLine);
    Canvas.setPen(pen);
    const int lh = FPainter->GetDefaultLineHeight();
    for (int i = 0; i < FPages->ChangedPageIndex(); ++i) {
        const TEasyPage &p = FPages->Items(i);
        if (p.EndLine() >= LineCount() - 1 && p.EndChar() == TEasyPage::EasyMaxIntValue)
            break; // the text ends on this page
        const int endRow = DisplayRow(QPoint(p.EndChar() == TEasyPage::EasyMaxIntValue ? 0 : p.EndChar(), p.EndLine()));
        const int y = (endRow - FWindowLine + 1) * lh - 1;
        if (y < 0)
            continue;
        if (y >= ClientHeight())
            break;
        Canvas.drawLine(TextLeft(), y, TextRight(), y);
    }
    Canvas.restore();
}
