/*
 * Converts between the main window's bars and the sections of a data file, and works out small
 * layout decisions. These cover unique tab captions, hint placement and animation, toolbar rows
 * and order, and how shown items merge with stored links. SaveBarLayouts writes each bar's links
 * through SaveItemLinkToIni, and LoadBarLayouts reads them back through LoadItemLinkFromIni into a
 * copy that replaces Bars only when the whole file reads cleanly. Widths are scaled by
 * Denominator/Numerator on save and by Numerator/Denominator on load, so a save and load at the
 * same scale give back the same width. PlaceToolbars fills in the Row and Index values that
 * ToolbarOrder later sorts by.
 */
#include "uireplacements.h"

#include "datafile.h"

#include <algorithm>
#include <climits>
#include <optional>

// A negative N counts as 0, so only the last piece is kept. For "a/b/c/d" with N=1, take = min(4,
// 2) = 2 and the result is "c/d".
QString PathTail(const QString &Path, int N)
{
    const QStringList pieces = Path.split(QLatin1Char('/'));
    const int take = std::min<int>(int(pieces.size()), std::max(0, N) + 1);
    return pieces.mid(pieces.size() - take).join(QLatin1Char('/'));
}

// extra[i] is how many path pieces beyond the file name tab i shows. Each equal pair grows both
// captions one piece at a time until they differ or reach 10. The earlier tab then keeps the
// deepest tail any of its pairs needed. Later pairs compare the captions as already lengthened.
// For example, "x.txt" twice with files "/a/x.txt" and "/b/x.txt" become "a/x.txt" and "b/x.txt".
QStringList UniqueTabCaptions(const QStringList &Captions, const QStringList &FileNames)
{
    QStringList captions = Captions;
    if (FileNames.size() != Captions.size())
        return captions;
    QList<int> extra(captions.size(), 0);
    for (int j = 0; j < captions.size(); ++j)
        for (int k = j + 1; k < captions.size(); ++k) {
            if (captions[j] != captions[k])
                continue;
            while (captions[j] == captions[k] && extra[k] < 10) {
                ++extra[k];
                captions[j] = PathTail(FileNames[j], extra[k]);
                captions[k] = PathTail(FileNames[k], extra[k]);
            }
            extra[j] = std::max(extra[j], extra[k]);
            captions[j] = PathTail(FileNames[j], extra[j]);
        }
    return captions;
}

// For example, with a 1920x1080 monitor at 0,0 and a 100x100 rect at 1900,1000: growing gives
// height 104, the bottom clamp moves top to 976, and the right clamp moves left to 1820, giving
// (1820, 976, 100, 104).
QRect PlaceHint(QRect Rect, const QRect &Monitor)
{
    Rect.setBottom(Rect.bottom() + 4);
    // This is tested on the grown but not yet moved rectangle; when true it overrides the bottom
    // clamp below.
    const bool above = Rect.bottom() < Monitor.top();
    int w = std::min(Rect.width(), Monitor.width());
    int h = std::min(Rect.height(), Monitor.height());
    int left = Rect.left(), top = Rect.top();
    if (top + h > Monitor.top() + Monitor.height())
        top = Monitor.top() + Monitor.height() - h;
    if (left + w > Monitor.left() + Monitor.width())
        left = Monitor.left() + Monitor.width() - w;
    // w never exceeds the monitor width, so after the right-edge move this only catches a
    // rectangle that started left of the monitor.
    if (left < Monitor.left())
        left = Monitor.left();
    if (above)
        top = Monitor.top();
    return QRect(left, top, w, h);
}

THintAnimation ChooseHintAnimation(qint64 SinceLastMs, int TextLength, bool AnimateOn, bool FadeOn, int HintTop,
                                   int MouseY)
{
    // The "no animation" tests come first, so fade or slide is only chosen when all three pass.
    // For example, 300 ms, 20 characters, animation on, fading off, HintTop 500 and MouseY 480
    // give SlideDown.
    if (SinceLastMs <= 250 || TextLength >= 100 || !AnimateOn)
        return THintAnimation::None;
    if (FadeOn)
        return THintAnimation::Fade;
    return HintTop >= MouseY ? THintAnimation::SlideDown : THintAnimation::SlideUp;
}

namespace {

// Uppercase hex text. The reader in LoadItemLinkFromIni accepts either case.
QString HexBytes(const QByteArray &Bytes) { return QString::fromLatin1(Bytes.toHex().toUpper()); }

} // namespace

void SaveItemLinkToIni(TCustomDataFile &File, const QString &Section, const TItemLink &Link, int Numerator,
                       int Denominator, bool StoreRecentState)
{
    File.WriteString(Section, QStringLiteral("ItemName"), Link.ItemName);
    File.WriteBool(Section, QStringLiteral("BeginGroup"), Link.BeginGroup);
    // UserDefine is written as two uppercase hex digits: udCaption|udWidth is 9 and is written
    // "09".
    File.WriteString(Section, QStringLiteral("UserDefine"),
                     QStringLiteral("%1").arg(Link.UserDefine, 2, 16, QLatin1Char('0')).toUpper());
    // Each optional value is written only when its bit is set in UserDefine, so the reader can
    // skip absent ones.
    if (Link.UserDefine & udCaption)
        File.WriteString(Section, QStringLiteral("UserCaption"), Link.UserCaption);
    if (Link.UserDefine & udPaintStyle)
        File.WriteInteger(Section, QStringLiteral("UserPaintStyle"), Link.UserPaintStyle);
    // Stored width = UserWidth * Denominator / Numerator, computed in 64 bits. For example, 150
    // pixels at scale 3/2 is stored as 100. A zero Numerator stores the width unscaled.
    if (Link.UserDefine & udWidth)
        File.WriteInteger(Section, QStringLiteral("UserWidth"),
                          Numerator ? int(qint64(Link.UserWidth) * Denominator / Numerator) : Link.UserWidth);
    if (Link.UserDefine & udGlyph)
        File.WriteString(Section, QStringLiteral("UserGlyph"), HexBytes(Link.UserGlyph));
    // Position values exist only for toolbar links; ViewLevels uses the same two-digit hex form as
    // UserDefine.
    if (Link.ToolbarLink) {
        File.WriteInteger(Section, QStringLiteral("ButtonGroup"), Link.ButtonGroup);
        File.WriteInteger(Section, QStringLiteral("Position"), Link.Position);
        File.WriteInteger(Section, QStringLiteral("ViewLayout"), Link.ViewLayout);
        File.WriteString(Section, QStringLiteral("ViewLevels"),
                         QStringLiteral("%1").arg(Link.ViewLevels, 2, 16, QLatin1Char('0')).toUpper());
        File.WriteBool(Section, QStringLiteral("Visible"), Link.Visible);
    }
    if (Link.RecentState) {
        File.WriteInteger(Section, QStringLiteral("UseCount"), Link.UseCount);
        File.WriteInteger(Section, QStringLiteral("RecentIndex"), Link.RecentIndex);
    }
    // MostRecentlyUsed is governed by the caller's StoreRecentState, not by the link's
    // RecentState.
    if (StoreRecentState)
        File.WriteBool(Section, QStringLiteral("MostRecentlyUsed"), Link.MostRecentlyUsed);
}

std::optional<TItemLink> LoadItemLinkFromIni(const TCustomDataFile &File, const QString &Section,
                                             const std::function<bool(const QString &Name)> &ItemExists,
                                             bool ToolbarLink, bool RecentState, int Numerator, int Denominator)
{
    TItemLink l;
    l.ItemName = File.ReadString(Section, QStringLiteral("ItemName"), QString());
    // An empty or missing name drops the link before anything else is read.
    if (l.ItemName.isEmpty())
        return std::nullopt;
    // With no ItemExists callback every name is accepted.
    if (ItemExists && !ItemExists(l.ItemName))
        return std::nullopt;
    l.BeginGroup = File.ReadBool(Section, QStringLiteral("BeginGroup"), false);
    // An older layout wrote one decimal digit; the current one two hex digits.
    const QString ud = File.ReadString(Section, QStringLiteral("UserDefine"), QString());
    bool ok = false;
    // A single character is read as decimal and anything longer as hex: "9" gives 9, "09" gives 9,
    // "1A" gives 26. A failed parse gives 0, so none of the flagged values are read.
    const int udValue = ud.size() == 1 ? ud.toInt(&ok, 10) : ud.toInt(&ok, 16);
    l.UserDefine = ok ? quint8(udValue & 0xFF) : 0;
    if (l.UserDefine & udCaption)
        l.UserCaption = File.ReadString(Section, QStringLiteral("UserCaption"), QString());
    // The paint style is read whether or not udPaintStyle is set, defaulting to 0 (psStandard).
    l.UserPaintStyle = File.ReadInteger(Section, QStringLiteral("UserPaintStyle"), 0);
    // A stored width is scaled by Numerator/Denominator, so 100 at 3/2 becomes 150. A missing
    // width gets 100 unscaled, and a zero Denominator leaves the stored value as is.
    if (File.ValueExists(Section, QStringLiteral("UserWidth"))) {
        const int w = File.ReadInteger(Section, QStringLiteral("UserWidth"), 100);
        l.UserWidth = Denominator ? int(qint64(w) * Numerator / Denominator) : w;
    } else {
        l.UserWidth = 100;
    }
    if (l.UserDefine & udGlyph) {
        const QString hex = File.ReadString(Section, QStringLiteral("UserGlyph"), QString());
        static const auto isHex = [](QChar c) { return c.isDigit() || (c.toUpper() >= u'A' && c.toUpper() <= u'F'); };
        // A glyph is accepted only as more than one byte of even-length hex; otherwise UserGlyph
        // stays empty.
        if (hex.size() > 2 && hex.size() % 2 == 0 && std::all_of(hex.begin(), hex.end(), isHex))
            l.UserGlyph = QByteArray::fromHex(hex.toLatin1());
    }
    // The kind of link comes from the caller, not from the file, so toolbar and recent values are
    // read only when asked for.
    l.ToolbarLink = ToolbarLink;
    if (ToolbarLink) {
        l.ButtonGroup = File.ReadInteger(Section, QStringLiteral("ButtonGroup"), 0);
        l.Position = File.ReadInteger(Section, QStringLiteral("Position"), 0);
        l.ViewLayout = File.ReadInteger(Section, QStringLiteral("ViewLayout"), 0);
        bool vok = false;
        const int v = File.ReadString(Section, QStringLiteral("ViewLevels"), QString()).toInt(&vok, 16);
        l.ViewLevels = vok ? quint8(v & 0xFF) : 0;
        l.Visible = File.ReadBool(Section, QStringLiteral("Visible"), true);
    }
    l.RecentState = RecentState;
    if (RecentState) {
        l.UseCount = File.ReadInteger(Section, QStringLiteral("UseCount"), 0);
        l.RecentIndex = File.ReadInteger(Section, QStringLiteral("RecentIndex"), -1);
    }
    return l;
}

namespace {

QString BarSection(const QString &Bar) { return QStringLiteral("Quarnfold.") + Bar; }
// For bar "X" and link 3 this gives "Quarnfold.X.Item3"; links are numbered from 0 with no gaps,
// which LoadBarLayouts relies on.
QString LinkSection(const QString &Bar, int N) { return BarSection(Bar) + QStringLiteral(".Item%1").arg(N); }

QString SideName(TToolbarSide Side)
{
    switch (Side) {
    case TToolbarSide::Bottom: return QStringLiteral("bottom");
    case TToolbarSide::Left: return QStringLiteral("left");
    case TToolbarSide::Right: return QStringLiteral("right");
    case TToolbarSide::Top: break;
    }
    // Top, and any value outside the enum, are written as "top".
    return QStringLiteral("top");
}

// The match ignores letter case; an unknown name gives nullopt, so the caller keeps its current
// side.
std::optional<TToolbarSide> SideOfName(const QString &Name)
{
    for (TToolbarSide s : {TToolbarSide::Top, TToolbarSide::Bottom, TToolbarSide::Left, TToolbarSide::Right})
        if (Name.compare(SideName(s), Qt::CaseInsensitive) == 0)
            return s;
    return std::nullopt;
}

} // namespace

bool SaveBarLayouts(const QString &FileName, const QList<TBarLayout> &Bars, int Numerator, int Denominator)
{
    try {
        // A new file, whatever stands in the old one.
        TMemDataFile f{QString()};
        // The file is built wholly in memory and only UpdateFile below writes it, so any failure
        // before that leaves FileName untouched.
        f.Rename(FileName, false);
        for (const TBarLayout &b : Bars) {
            const QString bar = BarSection(b.Name);
            if (b.Toolbar) {
                f.WriteBool(bar, QStringLiteral("Visible"), b.Visible);
                f.WriteString(bar, QStringLiteral("Side"), SideName(b.Side));
                f.WriteInteger(bar, QStringLiteral("Row"), b.Row);
                f.WriteInteger(bar, QStringLiteral("Index"), b.Index);
            }
            f.WriteInteger(bar, QStringLiteral("ItemCount"), int(b.Links.size()));
            for (int i = 0; i < b.Links.size(); ++i) {
                TItemLink l = b.Links[i];
                // Forcing the flag from the bar means toolbar values are written for exactly the
                // links of toolbars.
                l.ToolbarLink = b.Toolbar;
                SaveItemLinkToIni(f, LinkSection(b.Name, i), l, Numerator, Denominator);
            }
        }
        f.UpdateFile();
    } catch (const EDataFileError &) {
        return false;
    }
    return true;
}

bool LoadBarLayouts(const QString &FileName, QList<TBarLayout> &Bars,
                    const std::function<bool(const QString &Name)> &ItemExists, int Numerator, int Denominator)
{
    std::optional<TMemDataFile> f;
    try {
        f.emplace(FileName);
    } catch (const EDataFileError &) {
        return false;
    }
    // All changes go into a copy, so each early return leaves Bars as it was.
    QList<TBarLayout> read = Bars;
    for (TBarLayout &b : read) {
        const QString bar = BarSection(b.Name);
        if (!f->SectionExists(bar))
            continue;
        bool ok = false;
        // This is read as text rather than with a default integer, so a missing or non-numeric
        // count fails ok and marks the file damaged. Counts above 10000 are rejected too.
        const int count = f->ReadString(bar, QStringLiteral("ItemCount"), QString()).trimmed().toInt(&ok);
        if (!ok || count < 0 || count > 10000)
            return false;
        QList<TItemLink> links;
        for (int i = 0; i < count; ++i) {
            // A missing link section means the file was cut off. A link that is present but
            // refused by LoadItemLinkFromIni is just skipped, so a bar can end with fewer links
            // than its count.
            if (!f->SectionExists(LinkSection(b.Name, i)))
                return false;
            if (auto l = LoadItemLinkFromIni(*f, LinkSection(b.Name, i), ItemExists, b.Toolbar, false, Numerator,
                                             Denominator))
                links.append(*l);
        }
        b.Links = links;
        if (b.Toolbar) {
            b.Visible = f->ReadBool(bar, QStringLiteral("Visible"), b.Visible);
            if (auto side = SideOfName(f->ReadString(bar, QStringLiteral("Side"), QString())))
                b.Side = *side;
            // Negative Row or Index values from the file are raised to 0.
            b.Row = std::max(0, f->ReadInteger(bar, QStringLiteral("Row"), b.Row));
            b.Index = std::max(0, f->ReadInteger(bar, QStringLiteral("Index"), b.Index));
        }
    }
    Bars = read;
    return true;
}

// ---------------------------------------------------------------------------

namespace {

QList<TItemLink> LinksOfItems(const TLayoutItem *Items, int Count, bool Toolbar)
{
    QList<TItemLink> links;
    for (int i = 0; i < Count; ++i) {
        TItemLink l;
        // Only the name, separator and kind are set; every user value keeps its default.
        l.ItemName = QString::fromUtf16(Items[i].Name);
        l.BeginGroup = Items[i].SeparatorBefore;
        l.ToolbarLink = Toolbar;
        links << l;
    }
    return links;
}

} // namespace

QList<TBarLayout> DesignedToolbarLayouts()
{
    QList<TBarLayout> bars;
    for (int i = 0; i < MainLayout::ToolbarCount(); ++i) {
        const TToolbarSpec &t = MainLayout::Toolbar(i);
        TBarLayout b;
        b.Name = QString::fromUtf16(t.Name);
        b.Toolbar = true;
        b.Links = LinksOfItems(t.Items, t.Count, true);
        b.Visible = t.ShownAtFirstStart;
        b.Side = t.Side;
        b.Row = t.Row;
        bars << b;
    }
    // Within a row the bars stand in their designed order.
    for (int i = 0; i < bars.size(); ++i)
        for (int j = 0; j < i; ++j)
            if (bars[j].Side == bars[i].Side && bars[j].Row == bars[i].Row)
                ++bars[i].Index;
    return bars;
}

TBarLayout DesignedPopupLayout(const QString &Name)
{
    TBarLayout b;
    b.Name = Name;
    // An unknown popup name gives a bar with that name and no links.
    if (const TMenuSpec *spec = MainLayout::FindPopup(Name))
        b.Links = LinksOfItems(spec->Items, spec->Count, false);
    return b;
}

QList<TShownItem> ShownItems(const QList<TItemLink> &Links)
{
    QList<TShownItem> shown;
    for (const TItemLink &l : Links)
        if (l.Visible)
            shown.append({l.ItemName, l.BeginGroup});
    return shown;
}

QList<TItemLink> MergeShownLinks(const QList<TShownItem> &Shown, const QList<TItemLink> &Built)
{
    QList<bool> used(Built.size(), false);
    QList<int> origin; // per result link: the index in Built it came from, -1 for a new one
    QList<TItemLink> links;
    for (const TShownItem &item : Shown) {
        int from = -1;
        // Duplicates of one name pair up with Built links in order; visible Built links that no
        // shown item claims are left out of the result.
        for (int k = 0; k < Built.size() && from < 0; ++k)
            if (!used[k] && Built[k].Visible && Built[k].ItemName == item.Name)
                from = k;
        TItemLink l;
        if (from >= 0) {
            used[from] = true;
            l = Built[from];
        } else {
            l.ItemName = item.Name;
        }
        l.BeginGroup = item.SeparatorBefore;
        l.Visible = true;
        links << l;
        origin << from;
    }
    // Hidden links go back after the link they followed.
    for (int k = 0; k < Built.size(); ++k) {
        if (Built[k].Visible)
            continue;
        // The hidden link goes right after the result position of the nearest earlier Built link
        // already placed, matched or hidden; with none it goes first. For example, Built A, h
        // (hidden), B with Shown B, A gives B, A, h.
        int at = 0;
        for (int p = k - 1; p >= 0; --p)
            if (const int pos = int(origin.indexOf(p)); pos >= 0) {
                at = pos + 1;
                break;
            }
        links.insert(at, Built[k]);
        // origin is kept in step so that a run of hidden links keeps its order.
        origin.insert(at, k);
    }
    return links;
}

void PlaceToolbars(QList<TBarLayout> &Bars, const QList<TToolbarSpot> &Spots)
{
    // With duplicate names the first spot wins; bars without a spot are not touched.
    const auto spotOf = [&Spots](const QString &Name) -> const TToolbarSpot * {
        for (const TToolbarSpot &s : Spots)
            if (s.Name == Name)
                return &s;
        return nullptr;
    };
    for (TToolbarSide side : {TToolbarSide::Top, TToolbarSide::Bottom, TToolbarSide::Left, TToolbarSide::Right}) {
        // The lines of shown bars on this side, from the edge inwards.
        QList<int> across;
        for (const TToolbarSpot &s : Spots)
            if (s.Shown && s.Side == side && !across.contains(s.Across))
                across << s.Across;
        std::sort(across.begin(), across.end());
        // Each line keeps the lowest row its bars had on this side (so the
        // hidden bars stay in the rows they shared), rising line by line.
        QList<int> rows;
        for (int line : std::as_const(across)) {
            int row = rows.isEmpty() ? 0 : rows.last() + 1;
            int had = INT_MAX;
            for (const TBarLayout &b : std::as_const(Bars))
                if (const TToolbarSpot *s = spotOf(b.Name); s && s->Shown && s->Side == side && s->Across == line
                                                             && b.Side == side)
                    had = std::min(had, b.Row);
            if (had != INT_MAX)
                row = std::max(row, had);
            rows << row;
        }
        for (TBarLayout &b : Bars) {
            const TToolbarSpot *s = spotOf(b.Name);
            if (!s || s->Side != side)
                continue;
            b.Side = side;
            b.Visible = s->Shown;
            if (!s->Shown)
                continue;
            // The line is always found, since it was collected from this same shown spot.
            b.Row = rows.at(across.indexOf(s->Across));
            b.Index = 0;
            for (const TToolbarSpot &o : Spots)
                if (o.Shown && o.Side == side && o.Across == s->Across && o.Along < s->Along)
                    ++b.Index;
        }
    }
}

QList<TToolbarSlot> ToolbarOrder(const QList<TBarLayout> &Bars)
{
    QList<TToolbarSlot> order;
    for (TToolbarSide side : {TToolbarSide::Top, TToolbarSide::Bottom, TToolbarSide::Left, TToolbarSide::Right}) {
        QList<const TBarLayout *> bars;
        for (const TBarLayout &b : Bars)
            if (b.Toolbar && b.Side == side && b.Name != u"barMainMenu")
                bars << &b;
        // A stable sort, so bars with equal Row and Index keep their order in Bars. Example: (row
        // 0, index 1), (0, 0), (1, 0) come out second, first, third, with BreakBefore only on the
        // third.
        std::stable_sort(bars.begin(), bars.end(), [](const TBarLayout *A, const TBarLayout *B) {
            return A->Row != B->Row ? A->Row < B->Row : A->Index < B->Index;
        });
        for (int i = 0; i < bars.size(); ++i)
            order.append({bars[i]->Name, side, i > 0 && bars[i]->Row != bars[i - 1]->Row});
    }
    return order;
}

Qt::ToolButtonStyle ToolButtonStyleOf(int PaintStyle, bool HasIcon)
{
    if (!HasIcon)
        return Qt::ToolButtonTextOnly;
    switch (PaintStyle) {
    case psCaption: return Qt::ToolButtonTextOnly;
    case psCaptionGlyph: return Qt::ToolButtonTextBesideIcon;
    // psStandard, psCaptionInMenu and any unknown value show the icon alone.
    default: return Qt::ToolButtonIconOnly;
    }
}
