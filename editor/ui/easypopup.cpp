/*
 * Builds the editor's floating interface on Qt widgets. TEasyRtfPainter runs each RTF string
 * through the importer's OnParseText callback, measures every run with a cached font, and keeps
 * the items for the list delegate and the hint window to paint. TEasyHint drives its window
 * through a three-state machine on a 50 ms TEasyTimer. ShowEasyPopup moves a control into a new
 * TEasyPopup and records it in gOpenPopup, which makes it the single open popup. An
 * application-wide event filter closes the popup on outside presses or owner deactivation;
 * ClosePopup calls the callback, and the destructor returns the control to its former parent.
 */
#include "easypopup.h"

#include "easyeditdefs.h"
#include "easykeys.h"
#include "fontmanager.h"
#include "rtfimport.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSizeGrip>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

QFont::Style QtItalic(TEasyFontStyles s) { return (s & efsItalic) ? QFont::StyleItalic : QFont::StyleNormal; }

// All four flags are set or cleared, so a font reused across runs never keeps the previous run's
// styles.
void ApplyStyle(QFont &f, TEasyFontStyles s)
{
    f.setBold(s & efsBold);
    f.setStyle(QtItalic(s));
    f.setUnderline(s & efsUnderline);
    f.setStrikeOut(s & efsStrikeOut);
}

// Reads back only the four flags ApplyStyle sets; other font properties are ignored.
TEasyFontStyles StyleOf(const QFont &f)
{
    TEasyFontStyles s = 0;
    if (f.bold())
        s |= efsBold;
    if (f.italic())
        s |= efsItalic;
    if (f.underline())
        s |= efsUnderline;
    if (f.strikeOut())
        s |= efsStrikeOut;
    return s;
}

// The importer's base font. A pixel-sized font reports pointSize() -1, so the size falls back to
// 10. No colour means unstyled runs keep EasyNoColor, which PaintToCanvas draws in the window-text
// colour.
TEasyFont EasyFontOf(const QFont &f)
{
    TEasyFont r;
    r.Name = f.family();
    r.Size = f.pointSize() > 0 ? f.pointSize() : 10;
    r.Color = EasyNoColor;
    r.Style = StyleOf(f);
    return r;
}

// Layout turns an escaped "\|" run into the text "|" and marks it LiteralBar, so the flag is what
// tells a text bar from a column break.
bool IsColumnBar(const TEasyRtfInfo &r) { return r.FString == QLatin1String("|") && !r.LiteralBar; }

// Set by ShowEasyPopup, which refuses to open another while it is non-null; cleared by ClosePopup
// and by the popup's destructor.
TEasyPopup *gOpenPopup = nullptr;

} // namespace

int EasyScreenPixelsPerInch()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    // Never below 1; for example, 144 dpi gives 144, and ListTabWidth then gives 75.
    return s ? std::max(qRound(s->logicalDotsPerInchX()), 1) : 96;
}

// Integer division: 96 dpi gives 50, 120 dpi gives 6000 / 96 = 62.
int ListTabWidth() { return EasyScreenPixelsPerInch() * 50 / 96; }

QRect EasyMonitorRect(QPoint P)
{
    // screenAt returns null for a point outside every screen; with no screen at all a 1024 x 768
    // area is assumed.
    QScreen *s = QGuiApplication::screenAt(P);
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

QRect EasyFitIntoMonitor(QRect R, const QRect &Monitor)
{
    // QRect::bottom() is top + height - 1, so bottom() + 1 is the exclusive edge. Example: monitor
    // height 768, R top 700 and height 100 gives 800 > 768, so top becomes 668. The left and top
    // checks run last, so a rect larger than the monitor ends at its top-left corner.
    if (R.top() + R.height() > Monitor.bottom() + 1)
        R.moveTop(Monitor.bottom() + 1 - R.height());
    if (R.left() + R.width() > Monitor.right() + 1)
        R.moveLeft(Monitor.right() + 1 - R.width());
    if (R.left() < Monitor.left())
        R.moveLeft(Monitor.left());
    if (R.top() < Monitor.top())
        R.moveTop(Monitor.top());
    return R;
}

bool EasyPopupPassesBottom(int Top, int Height, const QRect &Monitor)
{
    return Top + Height > Monitor.bottom() + 1;
}

// ------------------------------------------------------------ fonts and layout

int TEasyRtfFontManager::IndexOfFont(const TCustomEasyEditorAttributes &Attributes)
{
    // Linear search over every cached font; entries are only appended, so a returned index stays
    // valid for the manager's lifetime.
    for (size_t i = 0; i < FFontList.size(); ++i) {
        const Entry &e = FFontList[i];
        if (e.Name == Attributes.Name() && e.Size == Attributes.Size() && e.Style == Attributes.Style() &&
            e.Color == Attributes.Color())
            return int(i);
    }
    // An empty name or a size of 0 or less keeps the default QFont's family or size.
    Entry e{Attributes.Name(), Attributes.Size(), Attributes.Style(), Attributes.Color(), QFont()};
    if (!e.Name.isEmpty())
        e.Font.setFamily(e.Name);
    if (e.Size > 0)
        e.Font.setPointSize(e.Size);
    ApplyStyle(e.Font, e.Style);
    FFontList.push_back(std::move(e));
    return int(FFontList.size()) - 1;
}

TEasyRtfPainter::TEasyRtfPainter() { AssignFont(QFont()); }

TEasyRtfPainter::~TEasyRtfPainter() = default;

void TEasyRtfPainter::AssignFont(const QFont &AFont)
{
    // A new importer is built for each font change. The font cache is not reset, and items already
    // laid out keep the widths measured with the old font.
    FDefaultFont = AFont;
    const TEasyFont f = EasyFontOf(AFont);
    FParser = std::make_unique<TEasyRtfImporter>(&f);
}

TEasyRtfInfo TEasyRtfPainter::Layout(const QString &s)
{
    // The callback below captures head and the lambda by reference, so it is cleared once parsing
    // ends rather than left holding dangling references.
    TEasyRtfInfo head;
    head.ImageIndex = 0;
    auto addRun = [&](const QString &text, const TCustomEasyEditorAttributes *a, int fi, const QFont &font) {
        AddRun(head, text, a, fi, font);
    };
    FParser->OnParseText = [&](void *, const QString &text, TCustomEasyEditorAttributes *a, TCustomEasyParagraph *,
                               TCustomEasyEditorObject *) {
        // Null attributes come with paragraph and object reports, which add no run.
        if (!a)
            return; // paragraph and object reports
        const int fi = FFontManager.IndexOfFont(*a);
        const QFont &font = FFontManager.Font(fi);
        // A bare "|" arrives as a run of its own: the column break. An
        // escaped "\|" is a bar of the text.
        if (text.contains(QLatin1String("\\|"))) {
            // "a\|b" becomes "a|b", which is not exactly "|" and so never a column bar; only a run
            // that is exactly "\|" needs the LiteralBar mark.
            addRun(QString(text).replace(QLatin1String("\\|"), QLatin1String("|")), a, fi, font);
            if (text == QLatin1String("\\|"))
                head.Runs.back().LiteralBar = true;
            return;
        }
        addRun(text, a, fi, font);
    };
    FParser->ParseString(s);
    FParser->OnParseText = nullptr;
    return head;
}

// The head sums the run widths and keeps the largest height and baseline. Example: runs 30 x 14
// and 12 x 16 give a head of width 42 and height 16.
void TEasyRtfPainter::AddRun(TEasyRtfInfo &head, const QString &text, const TCustomEasyEditorAttributes *a, int fi,
                             const QFont &font)
{
    {
        TEasyRtfInfo run;
        PEasyFontInfo info = FontManagerFontInfo(font);
        if (!text.isEmpty()) {
            PEasyFontInfo wi = nullptr;
            // Only non-empty text is measured; an empty run keeps width 0 but still counts toward
            // the height.
            run.Width = FontManagerTextWidth(EasyFontHandle(font), text.constData(), int(text.size()), wi);
        }
        run.Height = info ? info->FontHeight : 0;
        run.BaseLine = info ? info->Ascent : 0;
        // The markup's background is stored, while the text colour comes from the font cache entry
        // that matched these attributes.
        run.FColor = a->BkColor();
        run.FFontColor = FFontManager.FontColor(fi);
        run.FStyle = a->Style();
        run.FString = text;
        head.Width += run.Width;
        head.Height = std::max(head.Height, run.Height);
        head.BaseLine = std::max(head.BaseLine, run.BaseLine);
        head.Runs.push_back(std::move(run));
    }
}

QString EasyRtfPlainText(const QString &Text)
{
    QString r;
    r.reserve(Text.size());
    // Example: "{x}" becomes "\{x\}", and "a|b" becomes "a\|b".
    for (QChar c : Text) {
        if (c == u'\\' || c == u'{' || c == u'}' || c == u'|')
            r += u'\\';
        r += c;
    }
    return r;
}

PEasyRtfInfo TEasyRtfPainter::AddRtfString(const QString &s)
{
    // Items are held by unique_ptr, so the returned pointer survives later insertions until that
    // item is deleted or the list cleared.
    FList.push_back(std::make_unique<TEasyRtfInfo>(Layout(s)));
    return FList.back().get();
}

PEasyRtfInfo TEasyRtfPainter::InsertRtfString(int Index, const QString &s)
{
    // An out-of-range index prepends or appends instead of failing.
    Index = std::clamp(Index, 0, Count());
    auto it = FList.insert(FList.begin() + Index, std::make_unique<TEasyRtfInfo>(Layout(s)));
    return it->get();
}

void TEasyRtfPainter::DeleteItem(int Index)
{
    if (Index >= 0 && Index < Count())
        FList.erase(FList.begin() + Index);
}

void TEasyRtfPainter::Clear() { FList.clear(); }

PEasyRtfInfo TEasyRtfPainter::Item(int Index) const
{
    // Null for any index outside the list, which callers such as the delegate test before drawing.
    return Index >= 0 && Index < Count() ? FList[size_t(Index)].get() : nullptr;
}

void TEasyRtfPainter::PaintToCanvas(QPainter &Canvas, QRect R, const TEasyRtfInfo *AInfo, bool AFill,
                                    bool ASelection, bool AUseImage) const
{
    if (!AInfo)
        return;
    int left = R.left();
    // The image square is as wide as the row is high, and the text starts 4 pixels past it. The
    // two strips' right edges are the absolute x values 2 and h + 4, so with R.left() at 0 they
    // frame the square on both sides.
    if (AUseImage) {
        const int h = R.height();
        const int textLeft = R.left() + h + 4;
        if (AFill) {
            // When selected, the strips use the window colour, so the image area is not drawn in
            // the highlight brush.
            const QBrush strip = ASelection ? QBrush(EasyQColor(EasySysColorWindow)) : Canvas.brush();
            Canvas.fillRect(QRect(QPoint(R.left(), R.top()), QPoint(2, R.bottom())), strip);
            Canvas.fillRect(QRect(QPoint(R.left() + h + 2, R.top()), QPoint(h + 4, R.bottom())), strip);
            Canvas.fillRect(QRect(QPoint(textLeft, R.top()), R.bottomRight()), Canvas.brush());
        }
        left = textLeft;
    } else if (AFill) {
        Canvas.fillRect(R, Canvas.brush());
    }
    // Only the style flags change per run. Text is drawn in the canvas font's family and size,
    // although its width was measured with the run's own font.
    QFont f = Canvas.font();
    for (const TEasyRtfInfo &run : AInfo->Runs) {
        // Column bars and empty runs are not drawn, but their width still advances left; this is
        // how the bar widths set by AdjustColumns become the gaps between columns.
        if (!IsColumnBar(run) && !run.FString.isEmpty()) {
            ApplyStyle(f, run.FStyle);
            Canvas.setFont(f);
            TEasyColor c = ASelection ? EasySysColorHighlightText
                                      : (run.FFontColor == EasyNoColor ? EasySysColorWindowText : run.FFontColor);
            Canvas.setPen(EasyQColor(c));
            const QFontMetrics fm(f);
            // Each run's baseline is R's top plus the ascent of the font being drawn.
            Canvas.drawText(QPoint(left, R.top() + fm.ascent()), run.FString);
        }
        left += run.Width;
    }
}

void TEasyRtfPainter::SimulateTab(int Index)
{
    const int tab = ListTabWidth();
    // Only widens: a first run already at least a tab wide is left alone. Example: tab 50 and a
    // first run of 30 make the run and the head 20 pixels wider.
    auto widen = [tab](TEasyRtfInfo &head) {
        if (head.Runs.empty())
            return;
        const int d = tab - head.Runs.front().Width;
        if (d > 0) {
            head.Runs.front().Width += d;
            head.Width += d;
        }
    };
    if (Index == -1) {
        for (auto &h : FList)
            widen(*h);
    } else if (PEasyRtfInfo h = Item(Index)) {
        widen(*h);
    }
}

QString TEasyRtfPainter::ReadCodeString(int ItemIndex, int Offset) const
{
    const PEasyRtfInfo h = Item(ItemIndex);
    // Offset 2 reads Runs[0], and Offset 3 reads Runs[1].
    if (!h || Offset <= 1 || Offset - 2 >= int(h->Runs.size()))
        return QString();
    return h->Runs[size_t(Offset - 2)].FString;
}

void TEasyRtfPainter::ImportExportList(TEasyRtfInfoList &Source, bool Import)
{
    if (Import) {
        // Import replaces every item, so pointers returned earlier by Item or AddRtfString no
        // longer point into the list.
        FList.clear();
        for (const TEasyRtfInfo &h : Source)
            FList.push_back(std::make_unique<TEasyRtfInfo>(h));
    } else {
        Source.clear();
        for (const auto &h : FList)
            Source.push_back(*h);
    }
}

// ------------------------------------------------------------ list box

class TEasyListModel : public QAbstractListModel
{
public:
    explicit TEasyListModel(TEasyListBox *Box) : QAbstractListModel(Box), FBox(Box) {}
    // The row count comes from SetRowCount, not from the item count, so rows and items can differ
    // in number.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : FRows; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Rows past the last item yield no data.
        if (role == Qt::DisplayRole && index.row() < FBox->Items().size())
            return FBox->Items().at(index.row());
        return QVariant();
    }
    void SetRows(int n)
    {
        // A full reset makes the view rebuild its rows and ask again for the size hint, which
        // ScaleForPPI relies on after changing the row height.
        beginResetModel();
        FRows = n;
        endResetModel();
    }

private:
    TEasyListBox *FBox;
    int FRows = 0;
};

class TEasyListDelegate : public QStyledItemDelegate
{
public:
    explicit TEasyListDelegate(TEasyListBox *Box) : QStyledItemDelegate(Box), FBox(Box) {}
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // Every row is as wide as the viewport and FRowHeight high, which matches
        // setUniformItemSizes.
        return QSize(FBox->viewport()->width(), FBox->FRowHeight);
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.row();
        const PEasyRtfInfo info = FBox->FPainter.Item(row);
        if (!info)
            return;
        const bool selected = option.state & QStyle::State_Selected;
        const bool focused = FBox->currentIndex().row() == row;
        QRect cell = option.rect;
        // Highlighted only when the row is both selected and current, the same rule
        // GetSelectedIndex uses.
        const bool drawSelected = selected && focused;
        p->save();
        // The window colour is painted first in every case, so the style's own item background
        // never shows.
        p->fillRect(cell, EasyQColor(EasySysColorWindow));
        if (drawSelected) {
            QColor h = EasyQColor(EasySysColorHighlight);
            p->fillRect(cell, h);
        }
        p->setFont(FBox->font());
        const bool useImage = FBox->FImages != nullptr;
        QRect content = cell.adjusted(0, 1, 0, 0);
        // No fill: this delegate has already painted the cell's background.
        FBox->FPainter.PaintToCanvas(*p, content, info, false, drawSelected, useImage);
        const int ii = info->ImageIndex;
        if (useImage && ii >= 0 && ii < FBox->FImages->Count()) {
            const int h = cell.height();
            // Repaints the image square, measured from x 0, in the window colour, so the image
            // never sits on the highlight.
            p->fillRect(QRect(0, cell.top(), cell.left() + h + 1, h), EasyQColor(EasySysColorWindow));
            const QImage &img = FBox->FImages->Images[size_t(ii)];
            // Centres the image in the h x h square. Example: with h 20, an image 16 wide and
            // cell.left() 0, it goes at x 2.
            p->drawImage(QPoint((2 * cell.left() + h - img.width()) / 2,
                                (cell.top() + cell.bottom() - img.height()) / 2),
                         img);
        }
        p->restore();
    }

private:
    TEasyListBox *FBox;
};

TEasyListBox::TEasyListBox(QWidget *Parent) : QListView(Parent), FModel(new TEasyListModel(this))
{
    setModel(FModel);
    setItemDelegate(new TEasyListDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    // The list never takes keyboard focus; navigation comes through DefaultKeyDown.
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FPainter.AssignFont(font());
    // Computed once from the font at construction. Example: ascent 12 and descent 3 give 20. A
    // later font change does not update it.
    FRowHeight = ItemHeight() + 5; // the item's text and a small margin
    // clicked fires on a release over the same index that was pressed.
    connect(this, &QListView::clicked, this, [this](const QModelIndex &) {
        if (OnClick)
            OnClick();
    });
}

TEasyListBox::~TEasyListBox() = default;

void TEasyListBox::changeEvent(QEvent *e)
{
    // Only items added after the change are laid out with the new font.
    if (e->type() == QEvent::FontChange)
        FPainter.AssignFont(font());
    QListView::changeEvent(e);
}

// FItems and the painter's list stay parallel, index for index. No row is added here; the caller
// sets the row count afterwards.
int TEasyListBox::AddRtfString(const QString &s, int ImageIndex)
{
    PEasyRtfInfo h = FPainter.AddRtfString(s);
    h->ImageIndex = ImageIndex;
    FItems.append(s);
    return int(FItems.size()) - 1;
}

void TEasyListBox::InsertRtfString(int Index, const QString &s, int ImageIndex)
{
    // Clamped to the same range the painter uses, which keeps both lists parallel.
    Index = std::clamp(Index, 0, int(FItems.size()));
    PEasyRtfInfo h = FPainter.InsertRtfString(Index, s);
    h->ImageIndex = ImageIndex;
    FItems.insert(Index, s);
}

void TEasyListBox::DeleteItem(int Index)
{
    if (Index < 0 || Index >= FItems.size())
        return;
    FPainter.DeleteItem(Index);
    FItems.removeAt(Index);
}

void TEasyListBox::Clear()
{
    // The model drops its rows first, so no row is left asking for an item that is being removed.
    SetRowCount(0);
    FPainter.Clear();
    FItems.clear();
}

void TEasyListBox::ImportExportList(TEasyRtfInfoList &Source, bool Import, const QStringList *Strings)
{
    FPainter.ImportExportList(Source, Import);
    // Without Strings, or on export, FItems is left as it was; with Strings it holds no more
    // entries than there are items.
    if (Import && Strings) {
        FItems.clear();
        for (int i = 0; i < Strings->size() && i < FPainter.Count(); ++i)
            FItems.append(Strings->at(i));
    }
}

void TEasyListBox::SetRowCount(int Value)
{
    // A negative value is treated as 0.
    FRowCount = std::max(Value, 0);
    FModel->SetRows(FRowCount);
}

QString TEasyListBox::ReadCodeString(int Offset) const
{
    const int i = GetSelectedIndex();
    return i < 0 ? QString() : FPainter.ReadCodeString(i, Offset);
}

// The first pass takes, for each column, the widest text before a bar; a bar's own width counts
// toward the next column. The second pass sets each bar's width to the padding that brings the
// next column to that width. Example: item A is "ab" (20), a bar of 4, then "x"; item B is "abcd"
// (40), a bar of 4, then "y". Column 0 becomes 40, A's bar becomes 20 and B's bar becomes 0, so
// "x" and "y" both start at 40.
int TEasyListBox::AdjustColumns()
{
    std::vector<int> widths;
    const int extra = FImages ? 4 : 0;
    for (int i = 0; i < FPainter.Count(); ++i) {
        const TEasyRtfInfo &h = *FPainter.Item(i);
        int sum = 0, col = 0;
        auto need = [&](int c, int v) {
            if (int(widths.size()) <= c)
                widths.resize(size_t(c) + 1, 0);
            widths[size_t(c)] = std::max(widths[size_t(c)], v);
        };
        for (const TEasyRtfInfo &r : h.Runs) {
            if (IsColumnBar(r)) {
                need(col, sum);
                sum = 0;
                ++col;
            }
            sum += r.Width;
        }
        // With images, the last column also makes room for the square of the row height plus 4.
        need(col, sum + (FImages ? h.Height + extra : 0));
    }
    int total = 0;
    for (int w : widths)
        total += w;
    for (int i = 0; i < FPainter.Count(); ++i) {
        TEasyRtfInfo &h = *FPainter.Item(i);
        int sum = 0, col = 0;
        for (TEasyRtfInfo &r : h.Runs) {
            if (IsColumnBar(r)) {
                const int w = widths[size_t(col)] - sum;
                h.Width += w - r.Width;
                r.Width = w;
                sum = 0;
                ++col;
            }
            sum += r.Width;
        }
    }
    // The cap is 400 pixels at 96 dpi, scaled by the screen's dpi.
    return std::min(total, EasyScreenPixelsPerInch() * 400 / 96);
}

int TEasyListBox::ItemHeight() const
{
    PEasyFontInfo info = FontManagerFontInfo(font());
    // Ascent + descent from the font cache, or the Qt metrics height when the cache has no entry.
    return info ? info->Ascent + info->Descent : QFontMetrics(font()).height();
}

int TEasyListBox::GetSelectedIndex() const
{
    const QModelIndex c = currentIndex();
    if (!c.isValid() || !selectionModel() || !selectionModel()->isSelected(c))
        return -1;
    return c.row();
}

void TEasyListBox::SetSelectedIndex(int Index)
{
    // Indices at or past the row count are ignored. A negative index clears the current index,
    // which alone makes GetSelectedIndex return -1; only row 0 is explicitly deselected.
    if (Index < 0 || Index >= FRowCount) {
        if (Index < 0) {
            selectionModel()->clearCurrentIndex();
            selectionModel()->select(FModel->index(0), QItemSelectionModel::Deselect);
        }
        return;
    }
    setCurrentIndex(FModel->index(Index));
    // ClearAndSelect keeps at most one selected row.
    selectionModel()->select(FModel->index(Index), QItemSelectionModel::ClearAndSelect);
}

int TEasyListBox::GetImageIndex(int Index) const
{
    const PEasyRtfInfo h = Index >= 0 && Index < FItems.size() ? FPainter.Item(Index) : nullptr;
    return h ? h->ImageIndex : -1;
}

void TEasyListBox::SetImageIndex(int Index, int Value)
{
    if (PEasyRtfInfo h = Index >= 0 && Index < FItems.size() ? FPainter.Item(Index) : nullptr)
        h->ImageIndex = Value;
}

bool TEasyListBox::DefaultKeyDown(uint16_t Key)
{
    const int n = FRowCount;
    int cur = GetSelectedIndex();
    // With no rows, the navigation keys are still consumed but nothing moves.
    if (n == 0)
        return Key == EasyKey::Up || Key == EasyKey::Down || Key == EasyKey::Prior || Key == EasyKey::Next ||
               Key == EasyKey::Home || Key == EasyKey::End;
    // One page is the number of whole rows the viewport shows, at least 1. Example: 10 rows, a
    // page of 4, current row 8: Page Down gives 12, clamped to 9.
    const int page = std::max(viewport()->height() / std::max(FRowHeight, 1), 1);
    int to;
    switch (Key) {
    case EasyKey::Up: to = cur < 0 ? 0 : cur - 1; break;
    case EasyKey::Down: to = cur < 0 ? 0 : cur + 1; break;
    case EasyKey::Prior: to = cur < 0 ? 0 : cur - page; break;
    case EasyKey::Next: to = cur < 0 ? 0 : cur + page; break;
    case EasyKey::Home: to = 0; break;
    case EasyKey::End: to = n - 1; break;
    default: return false;
    }
    SetSelectedIndex(std::clamp(to, 0, n - 1));
    scrollTo(currentIndex());
    return true;
}

void TEasyListBox::ScaleForPPI(int NewPPI)
{
    const int prev = PreviousPPI == 0 ? 96 : PreviousPPI;
    if (NewPPI == prev)
        return;
    // Rounded to the nearest pixel in 64-bit arithmetic. A PreviousPPI of 0 counts as 96, so 20
    // pixels at 96 become (2880 + 48) / 96 = 30 at 144.
    FRowHeight = int((int64_t(FRowHeight) * NewPPI + prev / 2) / prev);
    PreviousPPI = NewPPI;
    FModel->SetRows(FRowCount);
}

// The image list is only referenced, not owned; no repaint is requested here.
void TEasyListBox::SetImages(const TEasyImageList *Value) { FImages = Value; }

void TEasyListBox::mousePressEvent(QMouseEvent *e)
{
    // The middle and right buttons select as the left one does.
    if (e->button() == Qt::MiddleButton || e->button() == Qt::RightButton) {
        // Handled here and not passed to QListView. The press is accepted even over empty space,
        // where nothing is selected.
        const QModelIndex i = indexAt(e->position().toPoint());
        if (i.isValid())
            SetSelectedIndex(i.row());
        e->accept();
        return;
    }
    QListView::mousePressEvent(e);
}

void TEasyListBox::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The base handling runs first, then the handler, which in a popup closes it.
    QListView::mouseDoubleClickEvent(e);
    if (OnDblClick)
        OnDblClick();
}

void TEasyListBox::mouseReleaseEvent(QMouseEvent *e)
{
    QListView::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && OnMouseUp)
        OnMouseUp();
}

// ------------------------------------------------------------ timer

TEasyTimer::TEasyTimer()
{
    // Exceptions from the handler are caught and printed, so none leaves the Qt event loop and the
    // timer keeps running.
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        if (!FOnTimer)
            return;
        try {
            FOnTimer();
        } catch (const std::exception &ex) {
            std::fprintf(stderr, "timer: %s\n", ex.what());
        } catch (...) {
            std::fprintf(stderr, "timer: unknown error\n");
        }
    });
}

TEasyTimer::~TEasyTimer() { FTimer.stop(); }

void TEasyTimer::SetEnabled(bool Value)
{
    FEnabled = Value;
    UpdateTimer();
}

void TEasyTimer::SetInterval(unsigned Value)
{
    FInterval = Value;
    UpdateTimer();
}

void TEasyTimer::SetOnTimer(std::function<void()> Value)
{
    FOnTimer = std::move(Value);
    UpdateTimer();
}

void TEasyTimer::UpdateTimer()
{
    // Every setter restarts the full interval. The timer runs only with a non-zero interval, the
    // enabled flag and a handler. The interval is capped to int, which is the type QTimer takes.
    FTimer.stop();
    if (FInterval != 0 && FEnabled && FOnTimer)
        FTimer.start(int(std::min<unsigned>(FInterval, 0x7FFFFFFF)));
}

// ------------------------------------------------------------ hint window

TEasyHintWindow::TEasyHintWindow(QWidget *Parent)
    : QWidget(Parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // The window and its painter use the application's tooltip font.
    QFont f = QApplication::font("QToolTip");
    setFont(f);
    FPainter.AssignFont(f);
    setAutoFillBackground(false);
}

void TEasyHintWindow::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange)
        FPainter.AssignFont(font());
    QWidget::changeEvent(e);
}

QSize TEasyHintWindow::CalcHintSize(const QString &AHint)
{
    // Colour mode leaves the laid-out lines untouched.
    if (FMode == TEasyHintWindowMode::ehwmColor)
        return QSize(20, 20);
    // Replaces the lines that paintEvent draws, so measuring a text through TEasyHint::GetSize
    // also changes what a visible window shows. Lines break only at CR LF; a lone LF stays inside
    // a line.
    FPainter.Clear();
    FStrings = AHint.split(QStringLiteral("\r\n"));
    int w = 0, h = 0;
    for (const QString &line : std::as_const(FStrings)) {
        const PEasyRtfInfo info = FPainter.AddRtfString(line);
        w = std::max(w, info->Width);
        h += info->Height;
    }
    return QSize(w, h);
}

QString TEasyHintWindow::ShownText() const
{
    QStringList lines;
    for (int i = 0; i < FPainter.Count(); ++i) {
        QString line;
        // Run texts are joined as stored, so column bars and escaped bars both appear as "|".
        for (const TEasyRtfInfo &run : FPainter.Item(i)->Runs)
            line += run.FString;
        lines << line;
    }
    return lines.join(u'\n');
}

void TEasyHintWindow::SetHintText(const QString &s)
{
    // Layout is skipped only while ActivateHint has flagged the text as already laid out.
    if (FDisableUpdate && s == FText)
        return;
    FText = s;
    // Eight pixels of margin around the text. Colour mode gives 20 + 8 = 28.
    resize(CalcHintSize(s) + QSize(8, 8));
}

void TEasyHintWindow::ActivateHint(QRect Rect, const QString &AHint)
{
    // Reuse applies only to the same text in text mode with lines already laid out; the flag is
    // cleared at once, so any other call lays out again.
    FDisableUpdate = AHint == FText && FMode == TEasyHintWindowMode::ehwmHint && !FStrings.isEmpty();
    SetHintText(AHint);
    FDisableUpdate = false;
    if (FMode == TEasyHintWindowMode::ehwmColor)
        resize(28, 28);
    // Only Rect's top left is used; the size is the window's own.
    const QRect placed = EasyFitIntoMonitor(QRect(Rect.topLeft(), size()), EasyMonitorRect(Rect.topLeft()));
    const int left = placed.left(), top = placed.top();
    move(left, top);
    show();
    update();
}

void TEasyHintWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().color(QPalette::ToolTipBase));
    if (FMode == TEasyHintWindowMode::ehwmColor) {
        p.setPen(QPen(EasyQColor(EasyColorSilver), 1));
        p.setBrush(EasyQColor(FHintColor == EasyNoColor ? EasyColorWhite : FHintColor));
        // A swatch inset 4 pixels with a silver border; EasyNoColor is drawn white.
        p.drawRect(r.adjusted(4, 4, -5, -5));
    } else {
        p.setFont(font());
        int y = 2;
        for (int i = 0; i < FPainter.Count(); ++i) {
            const PEasyRtfInfo info = FPainter.Item(i);
            // Lines start 4 pixels in and 2 down, each as high as its head.
            FPainter.PaintToCanvas(p, QRect(4, y, r.width() - 4, info->Height), info, false, false, false);
            y += info->Height;
        }
    }
    // A raised edge round the window.
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// ------------------------------------------------------------ hint

int TEasyHint::HintPause = 500;
int TEasyHint::HintShortPause = 50;
int TEasyHint::HintHidePause = 2500;

TEasyHint::TEasyHint() : FHintWindow(std::make_unique<TEasyHintWindow>())
{
    CursorPos = [] { return QCursor::pos(); };
    // Disabled first, so setting the interval and handler does not start the timer. Each tick is
    // 50 ms.
    FTimer.SetEnabled(false);
    FTimer.SetInterval(50);
    FTimer.SetOnTimer([this] { TimerTick(); });
}

// Stops ticks while the hint is being destroyed.
TEasyHint::~TEasyHint() { FTimer.SetEnabled(false); }

bool TEasyHint::Visible() const { return FHintWindow && FHintWindow->isVisible(); }

void TEasyHint::SetVisible(bool Value)
{
    if (Value)
        ActivateHint(FCaption);
    else
        CancelHint();
}

void TEasyHint::SetCaption(const QString &Value)
{
    // An equal caption does nothing. A visible window is shown again at its current position with
    // the new text, fitted to the monitor.
    if (Value == FCaption)
        return;
    FCaption = Value;
    if (Visible()) {
        FHintWindow->ActivateHint(QRect(FHintWindow->pos(), FHintWindow->size()), FCaption);
        FHintWindow->update();
    }
}

void TEasyHint::ActivateHintAtPos(QPoint Point, const QString &s)
{
    // An empty text hides the hint instead of showing an empty window.
    if (s.isEmpty()) {
        CancelHint();
        return;
    }
    FHintWindow->SetMode(TEasyHintWindowMode::ehwmHint);
    const QSize sz = FHintWindow->CalcHintSize(s);
    // QRect(QPoint, QPoint) includes its corner, so a 100 x 20 text at (10, 10) gives a rect from
    // (10, 10) to (118, 38).
    FHintRect = QRect(Point, QPoint(Point.x() + sz.width() + 8, Point.y() + sz.height() + 8));
    FTimer.SetEnabled(true);
    FHintState = TEasyHintState::hstOnShow;
    // With the caption cleared, SetCaption never ignores the new text as unchanged.
    FCaption.clear(); // a new text always reaches the window
    SetCaption(s);
    HintDelta = 0;
    if (Immediate)
        TimerTick();
}

void TEasyHint::ActivateColorHintAtPos(QPoint Point, TEasyColor Col)
{
    FHintWindow->SetMode(TEasyHintWindowMode::ehwmColor);
    FHintWindow->SetHintColor(Col);
    FHintRect = QRect(Point, QPoint(Point.x() + 28, Point.y() + 28));
    FTimer.SetEnabled(true);
    FHintState = TEasyHintState::hstOnShow;
    // The colour hint has no text; the window paints the swatch instead.
    FCaption.clear();
    HintDelta = 0;
    if (Immediate)
        TimerTick();
}

void TEasyHint::ActivateHint(const QString &s)
{
    ActivateHintAtPos(CursorPos(), s);
    // With Immediate, the first showing happens inside the call above with a delta of 0; the
    // 20-pixel drop applies to showings made by later ticks.
    HintDelta = 20;
}

QSize TEasyHint::GetSize(const QString &s) { return FHintWindow->CalcHintSize(s) + QSize(8, 8); }

void TEasyHint::CancelHint()
{
    // Unlike HideHintWindow, this raises no OnVisibleChanged and leaves FHintState as it was.
    FHintWindow->hide();
    FTimerDelay = 0;
    FTimer.SetEnabled(false);
}

void TEasyHint::HideHintWindow()
{
    if (Visible())
        FHintWindow->hide();
    // Raised even when the window was already hidden.
    VisibleChanged();
}

void TEasyHint::VisibleChanged()
{
    if (OnVisibleChanged)
        OnVisibleChanged();
}

bool TEasyHint::CursorInHint(const QRect &HintRect, QPoint P) const
{
    // Without UseHintRect every point counts as inside, so AutoHide never fires because the
    // pointer left.
    if (!UseHintRect)
        return true;
    const int l = HintRect.left(), t = HintRect.top(), r = HintRect.left() + HintRect.width(),
              b = HintRect.top() + HintRect.height();
    // The range reaches one rect height above the top. Example: top 100 and height 30 accept y
    // from 70 up to 129.
    return P.x() >= l && P.x() < r && P.y() >= 2 * t - b && P.y() < b;
}

void TEasyHint::ShowWindow()
{
    const bool was = Visible();
    // Shown HintDelta pixels below the rect. OnVisibleChanged is raised only on a change from
    // hidden to shown.
    FHintWindow->ActivateHint(FHintRect.translated(0, HintDelta), FCaption);
    if (!was)
        VisibleChanged();
}

// FTimerDelay counts ticks in each state. With a 50 ms interval, HintPause 500 shows the window on
// the tick where the count reaches 10, and HintHidePause 2500 hides it once the count passes 50
// while the pointer stays inside. Without AutoHide, the hint stays shown until cancelled. In the
// hide state the timer keeps ticking until the pointer leaves the rect.
void TEasyHint::TimerTick()
{
    const int I = int(FTimer.Interval());
    const bool inside = CursorInHint(FHintRect, CursorPos());
    switch (FHintState) {
    case TEasyHintState::hstOnShow: {
        if (AutoHide && !inside) {
            FHintState = TEasyHintState::hstHide;
            break;
        }
        // A window already visible re-shows after the short pause.
        const int pause = (UseShortPause || Visible()) ? HintShortPause : HintPause;
        if (Immediate || I * FTimerDelay >= pause) {
            ShowWindow();
            FTimerDelay = 0;
            FHintState = TEasyHintState::hstShow;
        } else {
            ++FTimerDelay;
        }
        break;
    }
    case TEasyHintState::hstShow:
        if (!AutoHide || (inside && I * FTimerDelay <= HintHidePause)) {
            ++FTimerDelay;
        } else {
            HideHintWindow();
            FTimerDelay = 0;
            FHintState = TEasyHintState::hstHide;
        }
        break;
    case TEasyHintState::hstHide:
        if (Visible())
            HideHintWindow();
        FTimerDelay = 0;
        if (!inside)
            FTimer.SetEnabled(false);
        break;
    }
}

// ------------------------------------------------------------ popup

TEasyPopup::TEasyPopup()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint)
{
    // A stay-on-top tool window that is never activated, so the editor keeps the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetNoConstraint); // the caller sizes the popup
    hide();
}

TEasyPopup::~TEasyPopup()
{
    qApp->removeEventFilter(this);
    if (FPopupControl) {
        QWidget *c = FPopupControl;
        c->hide();
        c->setParent(FOldParent);
        c->setGeometry(FOldRect);
        // The control is shown again only if it was visible and its former parent still exists;
        // QPointer is null once that parent is destroyed.
        c->setVisible(FOldVisible && FOldParent);
        if (auto *list = dynamic_cast<TEasyListBox *>(c)) {
            // These handlers capture this popup, so they are cleared before it goes away.
            list->OnDblClick = nullptr;
            list->OnMouseUp = nullptr;
        }
    }
    Unhook();
    // Covers a popup deleted without passing through ClosePopup.
    if (gOpenPopup == this)
        gOpenPopup = nullptr;
}

void TEasyPopup::Hook(QWidget *Form)
{
    // FHookedForm is the owner window that eventFilter compares against.
    FHookedForm = Form;
    // One application-wide filter sees presses elsewhere and the owner
    // window's activation and visibility.
    qApp->installEventFilter(this);
}

void TEasyPopup::Unhook()
{
    qApp->removeEventFilter(this);
    FHookedForm = nullptr;
}

void TEasyPopup::SetPopupControl(QWidget *AControl)
{
    FPopupControl = AControl;
    // The owner window must be read before ShowEasyPopup reparents the control; afterwards its
    // parent would be the popup.
    Hook(AControl->parentWidget() ? AControl->parentWidget()->window() : nullptr);
}

void TEasyPopup::PopupAt(int X, int Y)
{
    // Recorded for SetPopupDirectionUp.
    FOriginalPopupPos = QPoint(X, Y);
    move(X, Y);
    show();
}

void TEasyPopup::SetPopupDirectionUp()
{
    const QPoint p = FOriginalPopupPos;
    // Example: an original y of 500, a height of 200 and a line height of 16 give a top of 284.
    // The original position is then restored, so repeated calls do not keep climbing.
    PopupAt(p.x(), p.y() - height() - FLineHeight);
    FOriginalPopupPos = p;
}

bool TEasyPopup::PopupKey(uint16_t Key, uint8_t Shift)
{
    // Any modifier declines the key.
    if (Shift != 0)
        return false;
    if (Key == EasyKey::Return || Key == EasyKey::Tab) {
        ClosePopup(true, false);
        return true;
    }
    if (Key == EasyKey::Escape) {
        ClosePopup(false, false);
        return true;
    }
    return false;
}

void TEasyPopup::ClosePopup(bool Accept, bool FreeNow)
{
    // Guards re-entry from the callback, the hide event and the event filter.
    if (FIsClosing)
        return;
    FIsClosing = true;
    FAccepted = Accept;
    if (QWidget *g = QWidget::mouseGrabber())
        g->releaseMouse();
    // Called before the popup hides, while the control is still inside it.
    if (FCallBack)
        FCallBack(FPopupControl, Accept);
    if (gOpenPopup == this)
        gOpenPopup = nullptr;
    hide();
    // After FreeNow the popup no longer exists; deleteLater suits calls made from the popup's own
    // event handlers, such as the list's double click.
    if (FreeNow)
        delete this;
    else
        deleteLater();
}

void TEasyPopup::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (FGrip) {
        // Keeps the grip in the bottom-right corner, above the control.
        FGrip->move(width() - FGrip->width(), height() - FGrip->height());
        FGrip->raise();
    }
}

void TEasyPopup::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    // Hidden by the system while sizeable: the choice is cancelled.
    if (FSizeable && !FIsClosing && e->spontaneous())
        ClosePopup(false, false);
}

bool TEasyPopup::eventFilter(QObject *Watched, QEvent *e)
{
    // Every event goes on to its target; the filter only watches.
    if (FIsClosing)
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress: {
        auto *w = qobject_cast<QWidget *>(Watched);
        // Presses inside the popup or its children are left alone; a press anywhere else, the
        // editor included, closes it.
        if (w && (w == this || isAncestorOf(w)))
            return false;
        // A press anywhere else cancels the choice.
        ClosePopup(false, false);
        return false;
    }
    case QEvent::WindowDeactivate:
        if (Watched == FHookedForm) {
            // Another window of ours or of another program took over; our
            // own floating windows (this popup, hints) do not count.
            QWidget *next = QApplication::activeWindow();
            const bool floating =
                next && (next == this || next->windowType() == Qt::Tool || next->windowType() == Qt::ToolTip ||
                         next->windowType() == Qt::Popup);
            // No active window, which means another program, also closes the popup.
            if (!floating && next != FHookedForm)
                ClosePopup(false, false);
        }
        return false;
    case QEvent::Hide:
        if (Watched == FHookedForm && isVisible())
            QWidget::hide();
        return false;
    case QEvent::Show:
        if (Watched == FHookedForm && !isVisible() && FPopupControl)
            show();
        return false;
    default: return false;
    }
}

TEasyPopup *EasyOpenPopup() { return gOpenPopup; }

void ShowEasyPopup(QWidget *AControl, QWidget *AOwner, int X, int Y, TEasyPopupEvent ACallBack, int ALineHeight,
                   bool AHandleClick, bool ASizeable)
{
    // Silently does nothing while a popup is open or without a control.
    if (gOpenPopup || !AControl)
        return;
    auto *p = new TEasyPopup();
    gOpenPopup = p;
    p->FCallBack = std::move(ACallBack);
    p->FLineHeight = ALineHeight;
    p->FSizeable = ASizeable;
    // The parent, visibility and geometry are saved before reparenting so that the destructor can
    // restore them.
    p->FOldParent = AControl->parentWidget();
    p->FOldVisible = AControl->isVisible();
    p->FOldRect = AControl->geometry();
    p->resize(std::max(AControl->width(), 1), 1);
    // Must come before setParent, so the hook finds the control's original window.
    p->SetPopupControl(AControl);
    AControl->setParent(p);
    p->layout()->addWidget(AControl);
    AControl->show();
    if (ASizeable) {
        p->FGrip = new QSizeGrip(p);
        // Positioned by resizeEvent; only sizeable popups get one.
        p->FGrip->setFixedSize(10, 10);
    }
    if (auto *list = dynamic_cast<TEasyListBox *>(AControl)) {
        list->OnDblClick = [p] { p->ClosePopup(true, false); };
        p->FHandleClick = AHandleClick;
        if (AHandleClick)
            list->OnMouseUp = [p] { p->ClosePopup(true, false); };
    }
    // Without an owner, (X, Y) is taken as a screen point. The popup is not fitted to the monitor
    // here.
    const QPoint g = AOwner ? AOwner->mapToGlobal(QPoint(X, Y)) : QPoint(X, Y);
    p->PopupAt(g.x(), g.y());
}

void CloseEasyPopup(bool Accept)
{
    // Frees the popup at once, which returns the control to its former parent through the
    // destructor.
    if (gOpenPopup)
        gOpenPopup->ClosePopup(Accept, true);
}
