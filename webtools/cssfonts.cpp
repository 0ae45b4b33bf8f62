/*
 * Edits comma-separated CSS font family lists, keeps the user's favourite fonts in the [Fonts]
 * section of a settings text file, and connects to the web font page. For that page it builds the
 * query, turns the page's messages into @import code, and rewrites such code as an HTML link tag.
 * The list functions share FontListPieces, which unquotes each piece, and they compare names
 * without regard to letter case. Reading and writing favourites both find the section with
 * IsSectionLine, and the favourites feed the page query through FavouriteFamilies.
 */
#include "cssfonts.h"

#include "appsettings.h"
#include "settingsstore.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>

// Splits at every comma and trims each piece. A piece that starts with a quote loses its first and
// last character, so `"Open Sans", serif` gives Open Sans and serif.
QStringList FontListPieces(const QString &List)
{
    QStringList pieces;
    for (const QString &raw : List.split(u',')) {
        QString p = raw.trimmed();
        if (!p.isEmpty() && (p.front() == u'"' || p.front() == u'\''))
            p = p.mid(1, p.size() - 2);
        pieces << p;
    }
    return pieces;
}

QString QuotedFontFamily(const QString &Family)
{
    return Family.contains(u' ') ? u'"' + Family + u'"' : Family;
}

// Returns List unchanged when a piece already names the family in any letter case. Otherwise the
// family is appended, quoted when it has a blank: "Arial" plus Open Sans gives `Arial, "Open
// Sans"`.
QString AddFontToList(const QString &List, const QString &Name)
{
    for (const QString &p : FontListPieces(List))
        if (p.compare(Name, Qt::CaseInsensitive) == 0)
            return List;
    const QString quoted = QuotedFontFamily(Name);
    return List.isEmpty() ? quoted : List + QStringLiteral(", ") + quoted;
}

// Drops each piece whose unquoted name matches, and rejoins the rest with ", ". Spacing is
// therefore rewritten even when nothing is removed.
QString RemoveFontFromList(const QString &List, const QString &Name)
{
    QStringList kept;
    for (const QString &raw : List.split(u',')) {
        const QString written = raw.trimmed();
        const QStringList piece = FontListPieces(written);
        if (!piece.isEmpty() && piece.first().compare(Name, Qt::CaseInsensitive) == 0)
            continue;
        kept << written;
    }
    return kept.join(QStringLiteral(", "));
}

const QStringList &GenericFontFamilies()
{
    static const QStringList list = {QStringLiteral("serif"),   QStringLiteral("sans-serif"),
                                     QStringLiteral("cursive"), QStringLiteral("fantasy"),
                                     QStringLiteral("monospace"), QStringLiteral("system-ui")};
    return list;
}

// Removes all six generic families wherever they stand and appends Generic at the end. "Arial,
// serif" with monospace gives "Arial, monospace".
QString SetGenericFontFamily(const QString &List, const QString &Generic)
{
    QString out = List;
    for (const QString &g : GenericFontFamilies())
        out = RemoveFontFromList(out, g);
    return AddFontToList(out, Generic);
}

namespace {

bool IsSectionLine(const QString &Line, QString *Name = nullptr)
{
    const QString t = Line.trimmed();
    if (!t.startsWith(u'[') || !t.endsWith(u']'))
        return false;
    if (Name)
        *Name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

} // namespace

// A missing file is not an error and gives no favourites. A path that is not a file, or cannot be
// opened, gives false. Favourites are the non-blank, non-";" lines of every section named Fonts in
// any case.
bool ReadFavouriteFonts(const QString &FileName, QStringList &Favourites)
{
    Favourites.clear();
    const QFileInfo info(FileName);
    if (!info.exists())
        return true;
    QFile f(FileName);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(f.readAll());
    bool inFonts = false;
    for (const QString &raw : text.split(u'\n')) {
        const QString line = QString(raw).remove(u'\r');
        QString name;
        if (IsSectionLine(line, &name)) {
            inFonts = name.compare(QLatin1String("Fonts"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const QString t = line.trimmed();
        if (inFonts && !t.isEmpty() && !t.startsWith(u';'))
            Favourites << t;
    }
    return true;
}

// Keeps everything outside the Fonts section. Lines before the first Fonts header, and the
// section's ";" lines, go in front, and lines after it follow the new entries. An existing file
// that cannot be read gives false and is not written.
bool WriteFavouriteFonts(const QString &FileName, const QStringList &Favourites)
{
    QStringList before, after;
    bool seen = false;
    if (QFileInfo(FileName).isFile()) {
        QFile f(FileName);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        bool inFonts = false;
        for (const QString &raw : QString::fromUtf8(f.readAll()).split(u'\n')) {
            const QString line = QString(raw).remove(u'\r');
            QString name;
            if (IsSectionLine(line, &name)) {
                inFonts = name.compare(QLatin1String("Fonts"), Qt::CaseInsensitive) == 0;
                // Once a Fonts section has been seen, every later line outside it, section headers
                // included, goes after the new section.
                seen = seen || inFonts;
                if (inFonts)
                    continue;
            }
            if (inFonts) {
                // Comments of the section stay in front of it.
                if (line.trimmed().startsWith(u';'))
                    before << line;
                continue;
            }
            (seen ? after : before) << line;
        }
        // Trailing blank lines are removed so they do not build up over repeated writes.
        while (!before.isEmpty() && before.last().isEmpty())
            before.removeLast();
        while (!after.isEmpty() && after.last().isEmpty())
            after.removeLast();
    }
    QStringList lines = before;
    lines << QStringLiteral("[Fonts]");
    for (const QString &f : Favourites)
        if (!f.trimmed().isEmpty())
            lines << f.trimmed();
    lines << after;
    // QSaveFile replaces FileName only on a successful commit, so a failed write leaves the old
    // file in place.
    QSaveFile out(FileName);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write((lines.join(u'\n') + u'\n').toUtf8());
    return out.commit();
}

// One favourite line may hold several families separated by commas. Each loses its double quotes
// and is trimmed.
QStringList FavouriteFamilies(const QStringList &Favourites)
{
    QStringList families;
    for (const QString &f : Favourites)
        for (const QString &piece : f.split(u',')) {
            const QString family = QString(piece).remove(u'"').trimmed();
            if (!family.isEmpty())
                families << family;
        }
    return families;
}

QString WebFontPageQuery(const QString &Size, const QString &Subset, bool OnlyFavourites,
                         const QStringList &Favourites, const QString &Filter, const QString &StyleSheets)
{
    // Commas are left unencoded, so the favourites list reads "A,B" in the query.
    auto enc = [](const QString &V) { return QString::fromLatin1(QUrl::toPercentEncoding(V, ",")); };
    QString q = QStringLiteral("size=") + enc(Size) + QStringLiteral("&subset=") + enc(Subset);
    if (OnlyFavourites)
        q += QStringLiteral("&favorites=") + enc(FavouriteFamilies(Favourites).join(u','));
    if (!Filter.isEmpty())
        q += QStringLiteral("&filter=") + enc(Filter.toLower());
    q += QStringLiteral("&css=") + enc(StyleSheets);
    return q;
}

namespace {

// Returns Default when the key cannot be opened, the value is absent or blank, or a std::exception
// is thrown.
QString WebFontSetting(const QString &Name, const QString &Default)
{
    try {
        TRegistryAPI reg(false);
        if (reg.OpenKey(ProductKey + QStringLiteral("Tools\\Web Fonts"), false) && reg.ValueExists(Name)) {
            const QString v = reg.ReadString(Name).trimmed();
            if (!v.isEmpty())
                return v;
        }
    } catch (const std::exception &) {
    }
    return Default;
}

// Accepts at most 100 characters of letters, digits, blanks and hyphens, with at least one that is
// not a blank.
bool IsFamilyName(const QString &Family)
{
    if (Family.trimmed().isEmpty() || Family.size() > 100)
        return false;
    for (const QChar c : Family)
        if (!(c.isLetterOrNumber() || c == u' ' || c == u'-'))
            return false;
    return true;
}

} // namespace

QString WebFontCatalogueAddress()
{
    return WebFontSetting(QStringLiteral("Catalogue"), QStringLiteral("https://fonts.google.com/metadata/fonts"));
}

QString WebFontStyleSheetAddress()
{
    return WebFontSetting(QStringLiteral("StyleSheets"), QStringLiteral("https://fonts.googleapis.com/css"));
}

// "font: Open Sans" gives "@import url(<StyleSheets>?family=Open+Sans);". Any other message, or
// one that fails its checks, returns the default-constructed message.
TWebFontMessage ReadWebFontMessage(const QString &Message, const QString &StyleSheets, const QString &Subset)
{
    TWebFontMessage m;
    const QString text = Message.trimmed();
    if (text.startsWith(QLatin1String("font:"))) {
        const QString family = text.mid(5).trimmed();
        if (!IsFamilyName(family))
            return m;
        m.What = TWebFontMessage::Font;
        m.Family = family;
        m.Import = QStringLiteral("@import url(") + StyleSheets + QStringLiteral("?family=") +
                   QString(family).replace(u' ', u'+') + QStringLiteral(");");
        return m;
    }
    if (text.startsWith(QLatin1String("code:"))) {
        QString address = text.mid(5).trimmed();
        // Only the service's own style sheets, and nothing that could end
        // the url() or the rule.
        if (!address.startsWith(StyleSheets + u'?') || address.contains(u'(') || address.contains(u')') ||
            address.contains(u';') || address.contains(u'"') || address.contains(u'\'') ||
            address.contains(u'<') || address.contains(u'>') || address.contains(u'\n'))
            return m;
        address.replace(u' ', u'+');
        // A subset other than latin is added together with latin: cyrillic appends
        // "&subset=latin,cyrillic".
        if (!Subset.isEmpty() && Subset != QLatin1String("latin"))
            address += QStringLiteral("&subset=latin,") + Subset;
        QString import = QStringLiteral("@import url(") + address + QStringLiteral(");");
        // The first ":regular" that comes directly before ")" or "&" is dropped, so
        // "family=Roboto:regular);" becomes "family=Roboto);".
        const qsizetype a = import.indexOf(QLatin1String(":regular)"));
        if (a >= 0)
            import.replace(a, 9, QStringLiteral(")"));
        const qsizetype b = import.indexOf(QLatin1String(":regular&"));
        if (b >= 0)
            import.replace(b, 9, QStringLiteral("&"));
        m.What = TWebFontMessage::Code;
        m.Import = import;
    }
    return m;
}

// Takes the address from the first "@import url(" (in any case) and removes the first ");", or
// else a final ")". Quotes around the address are removed when they match. The result is empty
// when there is no import or no address.
QString FontImportToLinkTag(const QString &ImportCode, bool Xhtml)
{
    QString text = ImportCode.trimmed();
    const qsizetype open = text.indexOf(QLatin1String("@import url("), 0, Qt::CaseInsensitive);
    if (open < 0)
        return QString();
    text.remove(open, 12);
    const qsizetype close = text.indexOf(QLatin1String(");"));
    if (close >= 0)
        text.remove(close, 2);
    else if (text.endsWith(u')'))
        text.chop(1);
    QString address = text.trimmed();
    if (address.size() >= 2 && (address.front() == u'"' || address.front() == u'\'') && address.back() == address.front())
        address = address.mid(1, address.size() - 2).trimmed();
    if (address.isEmpty())
        return QString();
    // The second replace undoes double escaping, so "a=1&amp;b=2" stays as it is while "a=1&b=2"
    // becomes "a=1&amp;b=2".
    address.replace(u'&', QStringLiteral("&amp;")).replace(QStringLiteral("&amp;amp;"), QStringLiteral("&amp;"));
    address.replace(u'"', QStringLiteral("&quot;"));
    return QStringLiteral("<link href=\"") + address + QStringLiteral("\" rel=\"stylesheet\" type=\"text/css\"") +
           (Xhtml ? QStringLiteral(" />") : QStringLiteral(">"));
}
