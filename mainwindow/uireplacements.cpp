#include "uireplacements.h"

#include "datafile.h"

#include <algorithm>
#include <optional>

QString PathTail(const QString &Path, int N)
{
    const QStringList pieces = Path.split(QLatin1Char('/'));
    const int take = std::min<int>(int(pieces.size()), std::max(0, N) + 1);
    return pieces.mid(pieces.size() - take).join(QLatin1Char('/'));
}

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

QRect PlaceHint(QRect Rect, const QRect &Monitor)
{
    Rect.setBottom(Rect.bottom() + 4);
    const bool above = Rect.bottom() < Monitor.top();
    int w = std::min(Rect.width(), Monitor.width());
    int h = std::min(Rect.height(), Monitor.height());
    int left = Rect.left(), top = Rect.top();
    if (top + h > Monitor.top() + Monitor.height())
        top = Monitor.top() + Monitor.height() - h;
    if (left + w > Monitor.left() + Monitor.width())
        left = Monitor.left() + Monitor.width() - w;
    if (left < Monitor.left())
        left = Monitor.left();
    if (above)
        top = Monitor.top();
    return QRect(left, top, w, h);
}

THintAnimation ChooseHintAnimation(qint64 SinceLastMs, int TextLength, bool AnimateOn, bool FadeOn, int HintTop,
                                   int MouseY)
{
    if (SinceLastMs <= 250 || TextLength >= 100 || !AnimateOn)
        return THintAnimation::None;
    if (FadeOn)
        return THintAnimation::Fade;
    return HintTop >= MouseY ? THintAnimation::SlideDown : THintAnimation::SlideUp;
}

namespace {

QString HexBytes(const QByteArray &Bytes) { return QString::fromLatin1(Bytes.toHex().toUpper()); }

} // namespace

void SaveItemLinkToIni(TCustomDataFile &File, const QString &Section, const TItemLink &Link, int Numerator,
                       int Denominator, bool StoreRecentState)
{
    File.WriteString(Section, QStringLiteral("ItemName"), Link.ItemName);
    File.WriteBool(Section, QStringLiteral("BeginGroup"), Link.BeginGroup);
    File.WriteString(Section, QStringLiteral("UserDefine"),
                     QStringLiteral("%1").arg(Link.UserDefine, 2, 16, QLatin1Char('0')).toUpper());
    if (Link.UserDefine & udCaption)
        File.WriteString(Section, QStringLiteral("UserCaption"), Link.UserCaption);
    if (Link.UserDefine & udPaintStyle)
        File.WriteInteger(Section, QStringLiteral("UserPaintStyle"), Link.UserPaintStyle);
    if (Link.UserDefine & udWidth)
        File.WriteInteger(Section, QStringLiteral("UserWidth"),
                          Numerator ? int(qint64(Link.UserWidth) * Denominator / Numerator) : Link.UserWidth);
    if (Link.UserDefine & udGlyph)
        File.WriteString(Section, QStringLiteral("UserGlyph"), HexBytes(Link.UserGlyph));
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
    if (StoreRecentState)
        File.WriteBool(Section, QStringLiteral("MostRecentlyUsed"), Link.MostRecentlyUsed);
}

std::optional<TItemLink> LoadItemLinkFromIni(const TCustomDataFile &File, const QString &Section,
                                             const std::function<bool(const QString &Name)> &ItemExists,
                                             bool ToolbarLink, bool RecentState, int Numerator, int Denominator)
{
    TItemLink l;
    l.ItemName = File.ReadString(Section, QStringLiteral("ItemName"), QString());
    if (l.ItemName.isEmpty())
        return std::nullopt;
    if (ItemExists && !ItemExists(l.ItemName))
        return std::nullopt;
    l.BeginGroup = File.ReadBool(Section, QStringLiteral("BeginGroup"), false);
    // An older layout wrote one decimal digit; the current one two hex digits.
    const QString ud = File.ReadString(Section, QStringLiteral("UserDefine"), QString());
    bool ok = false;
    const int udValue = ud.size() == 1 ? ud.toInt(&ok, 10) : ud.toInt(&ok, 16);
    l.UserDefine = ok ? quint8(udValue & 0xFF) : 0;
    if (l.UserDefine & udCaption)
        l.UserCaption = File.ReadString(Section, QStringLiteral("UserCaption"), QString());
    l.UserPaintStyle = File.ReadInteger(Section, QStringLiteral("UserPaintStyle"), 0);
    if (File.ValueExists(Section, QStringLiteral("UserWidth"))) {
        const int w = File.ReadInteger(Section, QStringLiteral("UserWidth"), 100);
        l.UserWidth = Denominator ? int(qint64(w) * Numerator / Denominator) : w;
    } else {
        l.UserWidth = 100;
    }
    if (l.UserDefine & udGlyph) {
        const QString hex = File.ReadString(Section, QStringLiteral("UserGlyph"), QString());
        static const auto isHex = [](QChar c) { return c.isDigit() || (c.toUpper() >= u'A' && c.toUpper() <= u'F'); };
        if (hex.size() > 2 && hex.size() % 2 == 0 && std::all_of(hex.begin(), hex.end(), isHex))
            l.UserGlyph = QByteArray::fromHex(hex.toLatin1());
    }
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
QString LinkSection(const QString &Bar, int N) { return BarSection(Bar) + QStringLiteral(".Item%1").arg(N); }

} // namespace

bool SaveBarLayouts(const QString &FileName, const QList<TBarLayout> &Bars, int Numerator, int Denominator)
{
    try {
        TMemDataFile f(FileName);
        for (const TBarLayout &b : Bars) {
            const int old = f.ReadInteger(BarSection(b.Name), QStringLiteral("ItemCount"), 0);
            for (int i = 0; i < std::max(old, int(b.Links.size())); ++i)
                f.EraseSection(LinkSection(b.Name, i));
            f.EraseSection(BarSection(b.Name));
            f.WriteInteger(BarSection(b.Name), QStringLiteral("ItemCount"), int(b.Links.size()));
            for (int i = 0; i < b.Links.size(); ++i) {
                TItemLink l = b.Links[i];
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
    for (TBarLayout &b : Bars) {
        if (!f->SectionExists(BarSection(b.Name)))
            continue;
        const int count = f->ReadInteger(BarSection(b.Name), QStringLiteral("ItemCount"), 0);
        QList<TItemLink> links;
        for (int i = 0; i < count && i < 10000; ++i)
            if (auto l = LoadItemLinkFromIni(*f, LinkSection(b.Name, i), ItemExists, b.Toolbar, false, Numerator,
                                             Denominator))
                links.append(*l);
        b.Links = links;
    }
    return true;
}
