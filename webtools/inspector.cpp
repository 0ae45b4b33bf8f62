/*
 * Drives a property inspector grid for the HTML tag or CSS rule at the caret, without its widgets.
 * TInspector keeps its rows in one flat vector, FRows, linked by Parent and Children indexes, with
 * FTop listing top-level rows and FCategories mapping group names to category rows. TryLoadHTMLTag
 * and TryLoadCSS find the tag or rule through Env callbacks, LoadInspector rebuilds the rows from
 * a cached definition file, and FillValues writes the declared values in, spreading each shorthand
 * over its part rows. An edit returns through PostValue, which joins shorthand parts and writes
 * through Env only while the caret is still at FLoadedStart; LockMain and LockReload block reloads
 * meanwhile, and View callbacks tell the widgets what changed.
 */
#include "inspector.h"

#include "colors.h"
#include "datafile.h"
#include "langdefs.h"
#include "langutil_declarations.h"
#include "langutil_markup.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QUrl>

namespace {

// Category rows carry this prefix in their Name and as their FCategories key; FindParentRow adds
// it to look a group up.
const QString GroupPrefix = QStringLiteral("InspectorGroup_");

QString Folder(const QString &DataFolder)
{
    return DataFolder.endsWith(u'/') ? DataFolder : DataFolder + u'/';
}

bool ListHas(const QString &Hint, const QString &Piece)
{
    // An empty Piece never matches; otherwise case is ignored, so "<LENGTH>" is found in
    // "<length>|<percentage>".
    if (Piece.isEmpty())
        return false;
    for (QStringView p : QStringView(Hint).split(u'|'))
        if (p.compare(Piece, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The four sides (or corners) of a box shorthand in the order its values
// name them: the position of each part, -1 for every part when the parts
// are not exactly the four sides or corners.
std::vector<int> BoxPositions(const QStringList &Captions)
{
    // e.g. "margin-top", "margin-right", "margin-bottom", "margin-left" give {0, 1, 2, 3}; the
    // same captions in another order give each its own side index.
    static const char *const sides[] = {"top", "right", "bottom", "left"};
    static const char *const corners[] = {"top-left-radius", "top-right-radius", "bottom-right-radius",
                                          "bottom-left-radius"};
    // The result always has one entry per caption, so callers test box[0] for -1 as well as
    // emptiness.
    std::vector<int> positions(Captions.size(), -1);
    if (Captions.size() != 4)
        return positions;
    for (const auto *names : {sides, corners}) {
        bool all = true;
        std::vector<bool> seen(4, false);
        for (int i = 0; i < 4 && all; ++i) {
            int found = -1;
            for (int k = 0; k < 4; ++k)
                if (Captions[i].endsWith(u'-' + QLatin1String(names[k]), Qt::CaseInsensitive) && !seen[k])
                    found = k;
            all = found >= 0;
            if (all) {
                seen[found] = true;
                positions[i] = found;
            }
        }
        if (all)
            return positions;
        // Cleared before the corner names are tried, so a partial side match leaves nothing
        // behind.
        positions.assign(Captions.size(), -1);
    }
    return positions;
}

// The horizontal and vertical parts of a two-axis shorthand ("-x" then
// "-y"): 0 and 1 by part, empty when the parts are not these two.
std::vector<int> AxisPositions(const QStringList &Captions)
{
    if (Captions.size() != 2)
        return {};
    // e.g. "background-position-y", "background-position-x" give {1, 0}: part 0 takes the second
    // written word.
    const bool xy = Captions[0].endsWith(QLatin1String("-x")) && Captions[1].endsWith(QLatin1String("-y"));
    const bool yx = Captions[0].endsWith(QLatin1String("-y")) && Captions[1].endsWith(QLatin1String("-x"));
    if (xy)
        return {0, 1};
    if (yx)
        return {1, 0};
    return {};
}

// A comma outside brackets and strings (a list of layers).
bool HasTopLevelComma(const QString &Value)
{
    // A quote switches matching off until the same quote closes; a ")" with no open bracket is
    // ignored. "url(a,b) no-repeat" has no such comma, "url(a), url(b)" has one.
    int depth = 0;
    QChar quote;
    for (const QChar c : Value) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'')
            quote = c;
        else if (c == u'(')
            ++depth;
        else if (c == u')' && depth > 0)
            --depth;
        else if (c == u',' && depth == 0)
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Number kinds

TNumberTypes DefaultNumberTypes()
{
    // The nine kinds, each Name then Title; Typestr stays empty until ReadNumberTypes fills it.
    static const char *const names[9][2] = {
        {"<number>", "Number..."},       {"<length>", "Length..."},         {"<time>", "Time..."},
        {"<angle>", "Angle..."},         {"<frequency>", "Frequency..."},   {"<resolution>", "Resolution..."},
        {"<semitones>", "Semitones..."}, {"<decibel>", "Decibel..."},       {"<flex>", "Flex factor..."}};
    TNumberTypes t;
    for (int i = 0; i < 9; ++i)
        t[i] = {QString::fromLatin1(names[i][0]), QString::fromLatin1(names[i][1]), QString()};
    return t;
}

TNumberTypes ReadNumberTypes(const TCustomDataFile &Css)
{
    TNumberTypes t = DefaultNumberTypes();
    // Each kind's units come from section "%units" under its Name and are later matched with
    // ListHas, so they form a "|"-separated list; a missing key leaves Typestr empty, which
    // ShorthandWordKind skips.
    for (TNumberType &n : t)
        n.Typestr = Css.ReadString(QStringLiteral("%units"), n.Name, QString());
    return t;
}

int NumberTypeIndex(const TNumberTypes &Types, const QString &Name)
{
    // Compares Name exactly, case included.
    for (int i = 0; i < int(Types.size()); ++i)
        if (Types[i].Name == Name)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Definition files

std::shared_ptr<const TMemDataFile> InspectorDataFile(const QString &Path)
{
    // Entries are keyed by path and reloaded when the file's modification time or size differs
    // from the cached one.
    struct TEntry
    {
        QDateTime Modified;
        qint64 Size = -1;
        std::shared_ptr<const TMemDataFile> File;
    };
    // Static and guarded by a mutex, so all callers on all threads share one cache; a caller
    // holding the shared_ptr keeps the old file after a reload.
    static QMutex lock;
    static QHash<QString, TEntry> cache;
    const QFileInfo info(Path);
    QMutexLocker guard(&lock);
    // A path that is no longer a file drops its entry.
    if (!info.isFile()) {
        cache.remove(Path);
        return nullptr;
    }
    // operator[] creates an empty entry for a new path, and its empty File forces the load below.
    TEntry &e = cache[Path];
    if (!e.File || e.Modified != info.lastModified() || e.Size != info.size()) {
        try {
            e.File = std::make_shared<const TMemDataFile>(Path);
        } catch (const EDataFileError &) {
            // A file that fails to load leaves no entry, so the next call tries again.
            cache.remove(Path);
            return nullptr;
        }
        e.Modified = info.lastModified();
        e.Size = info.size();
    }
    return e.File;
}

QString InspectorCssProfileFile(const QString &Profile) { return CssProfileFileName(Profile); }

// ---------------------------------------------------------------------------
// Editors and list entries

TInspectorEditorChoice ChooseInspectorEditor(const QString &Kinds, const QString &Resolved, bool Css,
                                             const TNumberTypes &Types,
                                             const std::function<QStringList(int Kind)> &SelectorNames,
                                             const std::function<QStringList()> &FontNames)
{
    using E = TInspectorEditor;
    // A resolved value holding "|" (a list), holding no "<" (a plain keyword) or naming a number
    // kind gets a list editor with Resolved as its entries.
    if (Resolved.contains(u'|') || !Resolved.contains(u'<') || NumberTypeIndex(Types, Resolved) >= 0)
        return {E::List, Resolved};
    static const struct
    {
        const char *Kinds;
        E Editor;
    } buttons[] = {{"<url>", E::FileUrl},         {"<imageurl>", E::ImageUrl},   {"<color>", E::Color},
                   {"<text-shadow>", E::TextShadow}, {"<box-shadow>", E::BoxShadow}, {"<gradient>", E::Gradient},
                   {"<style>", E::StyleAttribute}};
    // Kinds must equal one of these exactly.
    for (const auto &b : buttons)
        if (Kinds == QLatin1String(b.Kinds))
            return {b.Editor, Kinds};
    // In CSS a font gets the font-family editor; in HTML a list of font names, empty when
    // FontNames is not set.
    if (Kinds == u"<font>") {
        if (Css)
            return {E::FontFamily, Kinds};
        return {E::List, FontNames ? FontNames().join(u'|') : QString()};
    }
    if (Kinds == u"<event>")
        return {E::Text, QString()};
    if (Kinds == u"<boolean>")
        return {E::CheckBox, QString()};
    if (Kinds == u"<class>" || Kinds == u"<id>") {
        // SelectorNames is asked with 1 for classes and 2 for ids; without it the list is empty.
        const QStringList names = SelectorNames ? SelectorNames(Kinds == u"<class>" ? 1 : 2) : QStringList();
        return {E::List, names.join(u'|')};
    }
    // Event attributes and any other kind get a plain text editor.
    return {E::Text, QString()};
}

QStringList InspectorListEntries(const QString &Hint, const TNumberTypes &Types)
{
    static const char *const left[] = {"<string>", "<ident>", "<bracketed-ident>", "<slash>", "<multiple-values>"};
    static const char *const named[][2] = {
        {"<color>", "Select Color..."},    {"<url>", "Select File..."},     {"<imageurl>", "Select Image..."},
        {"<text-shadow>", "Text Shadow..."}, {"<box-shadow>", "Box Shadow..."}, {"<gradient>", "Gradient..."},
        {"<percentage>", "Percentage..."}};
    QStringList entries;
    if (Hint.isEmpty())
        return entries;
    // Pieces in left give no entry, pieces in named become the entry opening their dialog, a
    // number kind becomes its Title: "auto|<length>|<color>|<string>" gives "auto", "Length...",
    // "Select Color...".
    for (const QString &piece : Hint.split(u'|')) {
        bool skip = false;
        for (const char *l : left)
            skip = skip || piece == QLatin1String(l);
        if (skip)
            continue;
        QString entry = piece;
        for (const auto &n : named)
            if (piece == QLatin1String(n[0]))
                entry = QString::fromLatin1(n[1]);
        const int number = NumberTypeIndex(Types, piece);
        if (number >= 0)
            entry = Types[number].Title;
        entries.append(entry);
    }
    return entries;
}

TListChoice InspectorListChoice(const QString &Entry, const TNumberTypes &Types, int &NumberType)
{
    // Reset first so callers see -1 whenever the entry is not a number kind.
    NumberType = -1;
    static const struct
    {
        const char *Entry;
        TListChoice Choice;
    } named[] = {{"Select Color...", TListChoice::Color}, {"Select File...", TListChoice::File},
                 {"Select Image...", TListChoice::Image}, {"Text Shadow...", TListChoice::TextShadow},
                 {"Box Shadow...", TListChoice::BoxShadow}, {"Gradient...", TListChoice::Gradient},
                 {"Percentage...", TListChoice::Percentage}};
    // Reverses InspectorListEntries, so these titles must match its named table word for word.
    for (const auto &n : named)
        if (Entry == QLatin1String(n.Entry))
            return n.Choice;
    for (int i = 0; i < int(Types.size()); ++i)
        if (Entry == Types[i].Title) {
            NumberType = i;
            return TListChoice::Number;
        }
    // Any other entry is a value to write as it stands.
    return TListChoice::Value;
}

// ---------------------------------------------------------------------------
// Vendor names

bool IsOutdatedVendorProperty(const TCustomDataFile &Compat, const QString &Property)
{
    if (!Property.startsWith(u'-'))
        return false;
    // The plain name follows the second "-": "-webkit-border-radius" gives "border-radius", which
    // needs its own section in Compat; a name without a leading "-" or a second "-" is never
    // outdated.
    const qsizetype second = Property.indexOf(u'-', 1);
    if (second < 0)
        return false;
    const QString plain = Property.mid(second + 1);
    if (plain.isEmpty() || !Compat.SectionExists(plain))
        return false;
    const auto version = [&](const char *Key) {
        // e.g. "4.2+" becomes "4.2", then "4", giving 4; a missing key gives "0" and an unreadable
        // one 0.
        QString v = Compat.ReadString(plain, QString::fromLatin1(Key), QStringLiteral("0")).trimmed();
        if (v.endsWith(u'+'))
            v.chop(1);
        // A minor version ("4.2") counts by its major number.
        if (const qsizetype dot = v.indexOf(u'.'); dot > 0)
            v.truncate(dot);
        bool ok = false;
        const int n = v.toInt(&ok);
        return ok ? n : 0;
    };
    const int ie = version("IE"), ff = version("FF"), ch = version("CH"), op = version("OP"), sf = version("SF"),
              ip = version("iP");
    // A browser with no known version keeps the vendor property.
    if (ie <= 0 || ff <= 0 || ch <= 0 || op <= 0 || sf <= 0 || ip <= 0)
        return false;
    // Outdated only when every browser supports the plain property from at most these versions;
    // e.g. IE 9, FF 4, CH 5, OP 10, SF 5 and iP 4 give true.
    return ie <= 11 && ff <= 40 && ch <= 45 && op < 32 && sf <= 9 && ip < 10;
}

// ---------------------------------------------------------------------------
// Shorthands

QString ShorthandWordKind(const QString &Word, const QString &Caption, const TNumberTypes &Types)
{
    // A word that is no number, colour, url or image returns itself, so a keyword such as "auto"
    // matches a hint that lists it.
    QString kind = Word;
    // A number: digits and dots, then its unit (a sign or a leading dot is
    // part of the number too).
    qsizetype p = 0;
    // A sign counts only before a digit or a dot, and a dot only before a digit: "-.5em" moves p
    // to 2 before the digits.
    if (p < Word.size() && (Word[p] == u'+' || Word[p] == u'-') && p + 1 < Word.size() &&
        (Word[p + 1].isDigit() || Word[p + 1] == u'.'))
        ++p;
    if (p < Word.size() && Word[p] == u'.' && p + 1 < Word.size() && Word[p + 1].isDigit())
        ++p;
    if (p < Word.size() && Word[p].isDigit() && Word[p].unicode() < 128) {
        ++p;
        while (p < Word.size() && ((Word[p].isDigit() && Word[p].unicode() < 128) || Word[p] == u'.'))
            ++p;
        // e.g. "12px" leaves unit "px", which returns the Name of the first kind whose Typestr
        // lists it; an unlisted unit keeps the word itself as kind.
        const QString unit = Word.mid(p);
        if (unit.isEmpty())
            kind = QStringLiteral("<number>");
        else if (unit == u"%")
            kind = QStringLiteral("<percentage>");
        else {
            for (const TNumberType &t : Types)
                if (!t.Typestr.isEmpty() && ListHas(t.Typestr, unit))
                    return t.Name;
        }
    }
    // Only the three characters after "#" are checked, so "#fff" and "#ffffff" both count.
    if (Word.size() > 3 && Word.startsWith(u'#') && Word.size() >= 4) {
        bool hex = true;
        for (int i = 1; i <= 3; ++i)
            hex = hex && (Word[i].isDigit() || (Word[i].toLower() >= u'a' && Word[i].toLower() <= u'f'));
        if (hex)
            return QStringLiteral("<color>");
    }
    if (!Word.startsWith(u'#') && LookupNamedColor(Word) != Word)
        return QStringLiteral("<color>");
    for (const char *f : {"rgb(", "hsl(", "rgba(", "hsla("})
        if (Word.startsWith(QLatin1String(f), Qt::CaseInsensitive))
            return QStringLiteral("<color>");
    // A url is an image url when the caption contains "image".
    if (Word.startsWith(QLatin1String("url("), Qt::CaseInsensitive))
        return Caption.contains(QLatin1String("image"), Qt::CaseInsensitive) ? QStringLiteral("<imageurl>")
                                                                               : QStringLiteral("<url>");
    static const char *const images[] = {"linear-gradient(", "radial-gradient(", "repeating-linear-gradient(",
                                         "repeating-radial-gradient("};
    for (const char *prefix : {"", "-webkit-", "-moz-", "-o-", "-ms-"})
        for (const char *image : images)
            if (Word.startsWith(QLatin1String(prefix) + QLatin1String(image), Qt::CaseInsensitive))
                return QStringLiteral("<imageurl>");
    // A unitless number under a margin, padding or border caption counts as a length, so "0" fills
    // a length part.
    if (kind == u"<number>" && (Caption.contains(QLatin1String("margin-")) ||
                                Caption.contains(QLatin1String("padding-")) ||
                                Caption.contains(QLatin1String("border-"))))
        return QStringLiteral("<length>");
    return kind;
}

bool SpreadShorthand(const QString &Caption, const QString &Value, std::vector<TShorthandPart> &Parts,
                     const TNumberTypes &Types)
{
    // All values are cleared first; every false return below leaves them all empty.
    for (TShorthandPart &part : Parts)
        part.Value.clear();
    const bool font = Caption.compare(QLatin1String("font"), Qt::CaseInsensitive) == 0;
    QString v = Value;
    // Tabs and line breaks become blanks so the word split treats them alike.
    for (QChar &c : v)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    // In "font" the word after the slash is the line height.
    qsizetype slash = -1;
    if (font) {
        // The slash before the line height, outside strings and brackets.
        int depth = 0;
        QChar quote;
        for (qsizetype i = 0; i < v.size(); ++i) {
            const QChar c = v[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'')
                quote = c;
            else if (c == u'(')
                ++depth;
            else if (c == u')' && depth > 0)
                --depth;
            else if (c == u'/' && depth == 0) {
                // The slash becomes a blank and its index is kept: in "bold 12px/1.5 Arial" it
                // sits at 9, two words precede it, so words[2], "1.5", is the line height.
                v[i] = u' ';
                slash = i;
                break;
            }
        }
    }
    // The url groups, cut out as written, in order.
    QStringList urls;
    // Each url group is cut out and appended after the words, so blanks inside it do not split it;
    // the search restarts at the same index since the text shifted. A group without ")" takes the
    // rest of the value.
    for (qsizetype at = v.indexOf(QLatin1String("url("), 0, Qt::CaseInsensitive); at >= 0;
         at = v.indexOf(QLatin1String("url("), at, Qt::CaseInsensitive)) {
        qsizetype end = v.indexOf(u')', at + 4);
        end = end < 0 ? v.size() : end + 1;
        urls.append(v.mid(at, end - at));
        v.remove(at, end - at);
    }
    // A slash in border-radius separates two radius sets, which four parts cannot hold.
    if (Caption.compare(QLatin1String("border-radius"), Qt::CaseInsensitive) == 0 && v.contains(u'/'))
        return false;
    // Layers separated by commas do not spread over one set of parts.
    if (!font && HasTopLevelComma(v))
        return false;
    // The words: blanks outside brackets and strings part them.
    QStringList words;
    SplitCssValueBySpaces(v, words);
    int lineHeight = -1;
    if (slash >= 0) {
        QStringList before;
        SplitCssValueBySpaces(v.left(slash), before);
        if (before.size() < words.size())
            lineHeight = int(before.size());
    }
    words += urls;
    // An empty value spreads as all parts empty and counts as success.
    if (words.isEmpty())
        return true;
    // The sides of a box: one to four values, top, right, bottom, left.
    QStringList captions;
    for (const TShorthandPart &part : Parts)
        captions << part.Caption;
    const std::vector<int> box = BoxPositions(captions);
    if (!box.empty() && box[0] >= 0) {
        if (words.size() > 4)
            return false;
        const int n = int(words.size());
        // pick[n - 1][side] is the word a side takes with n words: "1px 2px" gives top and bottom
        // 1px, right and left 2px; "1px 2px 3px" gives left 2px.
        const int pick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
        for (size_t i = 0; i < Parts.size(); ++i)
            Parts[i].Value = words[pick[n - 1][box[i]]];
        return true;
    }

    // Two axes: exactly "x y"; a single value or the three- and four-value
    // forms of positions name the axes by keywords, not by place.
    const std::vector<int> axes = AxisPositions(captions);
    if (!axes.empty()) {
        if (words.size() != 2)
            return false;
        const auto is = [](const QString &W, std::initializer_list<const char *> Names) {
            for (const char *n : Names)
                if (W.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        // A first word "top" or "bottom", or a second "left" or "right", names y first, so the
        // pair cannot go by position: "left top" spreads, "top left" does not.
        if (is(words[0], {"top", "bottom"}) || is(words[1], {"left", "right"}))
            return false;
        for (size_t i = 0; i < Parts.size(); ++i)
            Parts[i].Value = words[axes[i]];
        return true;
    }

    std::vector<bool> used(words.size(), false);
    // With a slash in a font value, the word after it goes only to the part captioned
    // "line-height".
    if (lineHeight >= 0)
        for (TShorthandPart &part : Parts)
            if (part.Caption.compare(QLatin1String("line-height"), Qt::CaseInsensitive) == 0) {
                part.Value = words[lineHeight];
                used[lineHeight] = true;
                break;
            }
    const auto kindFor = [&](int Word, const TShorthandPart &Part) {
        return ShorthandWordKind(words[Word], Part.Caption, Types);
    };
    // First pass: each word, in order, fills the first empty part whose Hint lists the word's kind
    // for that part's caption.
    for (int w = 0; w < int(words.size()); ++w)
        for (TShorthandPart &part : Parts)
            if (!used[w] && part.Value.isEmpty() && ListHas(part.Hint, kindFor(w, part))) {
                part.Value = words[w];
                used[w] = true;
                break;
            }
    // Second pass: a leftover word joins the first part whose Hint lists its kind, even a filled
    // one, after a blank.
    for (int w = 0; w < int(words.size()); ++w) {
        if (used[w])
            continue;
        for (TShorthandPart &part : Parts)
            if (ListHas(part.Hint, kindFor(w, part))) {
                part.Value = (part.Value + u' ' + words[w]).trimmed();
                used[w] = true;
                break;
            }
    }
    QStringList rest;
    for (int w = 0; w < int(words.size()); ++w)
        if (!used[w])
            rest.append(words[w]);
    if (!font) {
        // Outside font each remaining word fills the first empty part whatever its kind; a word
        // finding no empty part makes the whole spread fail.
        for (const QString &word : rest) {
            bool placed = false;
            for (TShorthandPart &part : Parts)
                if (part.Value.isEmpty()) {
                    part.Value = word;
                    placed = true;
                    break;
                }
            if (!placed) {
                for (TShorthandPart &part : Parts)
                    part.Value.clear();
                return false;
            }
        }
    } else if (!rest.isEmpty()) {
        // In font the remaining words are the family: "Arial," and "sans-serif" join to "Arial,
        // sans-serif", given to each empty part whose Hint lists "<font>".
        const QString family = rest.join(u' ');
        bool placed = false;
        for (TShorthandPart &part : Parts)
            if (part.Value.isEmpty() && ListHas(part.Hint, QStringLiteral("<font>"))) {
                part.Value = family;
                placed = true;
            }
        if (!placed) {
            for (TShorthandPart &part : Parts)
                part.Value.clear();
            return false;
        }
    }
    return true;
}

QString JoinShorthand(const QString &Caption, const QStringList &PartValues, const QStringList &PartCaptions)
{
    const bool font = Caption.compare(QLatin1String("font"), Qt::CaseInsensitive) == 0;
    const std::vector<int> box = BoxPositions(PartCaptions);
    // Four side parts are written in the shortest form: "1px 2px 1px 2px" gives "1px 2px", four
    // equal values give one.
    if (PartValues.size() == 4 && !box.empty() && box[0] >= 0) {
        QString side[4];
        for (int i = 0; i < 4; ++i)
            side[box[i]] = PartValues[i].trimmed();
        // The form shrinks while left equals right, then bottom equals top, then right equals top.
        if (!side[0].isEmpty() && !side[1].isEmpty() && !side[2].isEmpty() && !side[3].isEmpty()) {
            if (side[3] != side[1])
                return QStringList{side[0], side[1], side[2], side[3]}.join(u' ');
            if (side[2] != side[0])
                return QStringList{side[0], side[1], side[2]}.join(u' ');
            if (side[1] != side[0])
                return side[0] + u' ' + side[1];
            return side[0];
        }
        // Some sides empty: the others in their order.
        QStringList present;
        for (const QString &s : side)
            if (!s.isEmpty())
                present << s;
        return present.join(u' ');
    }
    const std::vector<int> axes = AxisPositions(PartCaptions);
    if (PartValues.size() == 2 && !axes.empty()) {
        QString axis[2];
        for (int i = 0; i < 2; ++i)
            axis[axes[i]] = PartValues[i].trimmed();
        // With one axis empty the other is written alone.
        if (axis[0].isEmpty() || axis[1].isEmpty())
            return axis[0] + axis[1];
        return axis[0] + u' ' + axis[1];
    }
    QString result;
    for (int i = 0; i < PartValues.size(); ++i) {
        QString text = PartValues[i];
        // In font a line-height part after the first gets a "/" and no blank before it: "12px",
        // "1.5", "Arial", the second captioned line-height, give "12px/1.5 Arial".
        if (font && i > 0 && i < PartCaptions.size() &&
            PartCaptions[i].compare(QLatin1String("line-height"), Qt::CaseInsensitive) == 0 && !text.isEmpty())
            text = u'/' + text;
        // Empty parts add neither text nor a blank.
        if (!result.isEmpty() && !text.isEmpty() && !text.startsWith(u'/'))
            result += u' ';
        result += text;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Values written

QString InspectorFileValue(const QString &Path, const QString &Relative, bool Image, bool Css)
{
    QString full = Path;
    // Both paths use slashes so the ".." test and the comparison with full see one form.
    full.replace(u'\\', u'/');
    QString value = Relative;
    value.replace(u'\\', u'/');
    // Only a file inside the document's folder tree is written relative.
    if (value.startsWith(QLatin1String("../")) || value == u"..")
        value = full;
    // A file written by full path becomes a percent-encoded file URL unless Image, where the plain
    // path stays; e.g. Relative "img\a.png" with Css gives "url(img/a.png)".
    if (!Image && value == full)
        value = QUrl::fromLocalFile(Path).toString(QUrl::FullyEncoded);
    return Css ? QStringLiteral("url(") + value + u')' : value;
}

QString StyleAttributeText(const QString &Declarations)
{
    // Double quotes become single quotes unless the text already holds a single quote, in which
    // case it is returned unchanged.
    if (Declarations.contains(u'\''))
        return Declarations;
    QString r = Declarations;
    r.replace(u'"', u'\'');
    return r;
}

// ---------------------------------------------------------------------------
// TInspector

TInspector::TInspector(TEnvironment Environment) : Env(std::move(Environment)) {}

QString TInspector::CssDefinitionPath() const
{
    // A CssProfileFile callback picks the file; otherwise "cssdefs/<profile>.ini" in the data
    // folder, "CSS Actual" for an empty profile.
    const QString profile = Env.CssProfile ? Env.CssProfile() : QString();
    if (Env.CssProfileFile)
        return Env.CssProfileFile(profile);
    return Folder(Env.DataFolder) + QStringLiteral("cssdefs/") +
           (profile.isEmpty() ? QStringLiteral("CSS Actual") : profile) + QStringLiteral(".ini");
}

QString TInspector::CompatPath() const { return Folder(Env.DataFolder) + QStringLiteral("cssdefs/compat.ini"); }

QString TInspector::HtmlDefinitionPath() const
{
    const QString doctype = Env.DoctypeName ? Env.DoctypeName() : QString();
    // An empty doctype name falls back to "HTML 5".
    return Folder(Env.DataFolder) + QStringLiteral("mldefs/") + (doctype.isEmpty() ? QStringLiteral("HTML 5") : doctype) +
           QStringLiteral(".ini");
}

bool TInspector::CompatibilityFileExists() const { return QFileInfo(CompatPath()).isFile(); }

std::vector<int> TInspector::GridOrder() const
{
    std::vector<int> order;
    order.reserve(FRows.size());
    // Depth-first, parent before children; reversed pushes keep stored order, so top rows {0, 3}
    // with row 0's children {1, 2} give 0, 1, 2, 3.
    std::vector<int> stack(FTop.rbegin(), FTop.rend());
    while (!stack.empty()) {
        const int r = stack.back();
        stack.pop_back();
        order.push_back(r);
        const auto &c = FRows[r].Children;
        stack.insert(stack.end(), c.rbegin(), c.rend());
    }
    return order;
}

bool TInspector::Editable(int Row) const
{
    // Category rows, read-only part rows of a shorthand that could not be spread and indexes out
    // of range are not editable.
    return Row >= 0 && Row < int(FRows.size()) && !FRows[Row].Category && !FRows[Row].ReadOnly;
}

int TInspector::AddRow(TInspectorRow Row, int Parent)
{
    // Rows are only appended, so an index stays valid until FRows is cleared; Parent must be an
    // existing row, or -1 for top level.
    Row.Parent = Parent;
    const int index = int(FRows.size());
    FRows.push_back(std::move(Row));
    if (Parent >= 0)
        FRows[Parent].Children.push_back(index);
    else
        FTop.push_back(index);
    return index;
}

int TInspector::FindParentRow(const QString &ParentName) const
{
    // Without sorting, group rows exist and are found by their prefixed name.
    const bool sort = Env.Sort && Env.Sort();
    if (!sort) {
        const auto it = FCategories.constFind(GroupPrefix + ParentName);
        if (it != FCategories.constEnd())
            return *it;
    }
    // The last row in grid order that is a category or an editor row of
    // that caption: the last top-level match, or a later one inside it.
    int found = -1;
    std::vector<int> order = GridOrder();
    for (int r : order)
        if (FRows[r].Caption == ParentName)
            found = r;
    // -1 when nothing matches, which AddRow takes as a top-level row.
    return found;
}

TInspectorRow TInspector::MakeRow(const TCustomDataFile &Defs, const QString &Caption, const QString &Kinds) const
{
    TInspectorRow row;
    row.Caption = Caption;
    row.Kinds = Kinds;
    int kind = -1;
    QString resolved;
    // ResolveMarkupValueType gives the kind number and the resolved value that choose the editor.
    ResolveMarkupValueType(Defs, Kinds, kind, resolved, 0);
    // CurrentType 3 is CSS, 1 HTML.
    const bool css = CurrentType == 3;
    // The item name is copied into the callback so it asks about the item whose rows are built.
    const QString tag = CurrentItem;
    const TInspectorEditorChoice choice = ChooseInspectorEditor(
        Kinds, resolved, css, NumberTypes,
        [this, tag](int Kind) { return Env.SelectorNames ? Env.SelectorNames(tag, Kind) : QStringList(); },
        Env.FontNames);
    row.Editor = choice.Editor;
    row.Hint = choice.Hint;
    // Only HTML rows take the kind number as ImageIndex; CSS rows get -1.
    row.ImageIndex = css ? -1 : kind;
    row.Vendor = Caption.startsWith(u'-');
    row.Color = Kinds.contains(QLatin1String("<color>"));
    return row;
}

void TInspector::BuildHtmlRows(const QString &TagName)
{
    TitleVisible = true;
    TitleText = QStringLiteral(" HTML ") + TagName;
    const std::shared_ptr<const TMemDataFile> defs = InspectorDataFile(HtmlDefinitionPath());
    if (!defs)
        return;
    QStringList lines;
    // Sections are named by the upper-case tag; references are expanded and event attributes moved
    // last before rows are made.
    defs->ReadSectionValues(TagName.toUpper(), lines);
    ExpandSectionReferences(*defs, lines);
    SortEventAttributesLast(lines);
    // The whole line, kinds included, is lower-cased unless the environment asks for upper-case
    // attributes.
    if (!(Env.UpperCaseAttributes && Env.UpperCaseAttributes()))
        for (QString &line : lines)
            line = line.toLower();
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        const QString name = eq < 0 ? line : line.left(eq);
        // Names holding "%" are skipped; every HTML row is top level.
        if (name.contains(u'%') || name.trimmed().isEmpty())
            continue;
        AddRow(MakeRow(*defs, StripAttributeFlags(name), eq < 0 ? QString() : line.mid(eq + 1)), -1);
    }
}

void TInspector::BuildCssRows()
{
    TitleVisible = false;
    TitleText.clear();
    const std::shared_ptr<const TMemDataFile> defs = InspectorDataFile(CssDefinitionPath());
    const std::shared_ptr<const TMemDataFile> compat = InspectorDataFile(CompatPath());
    // NumberTypes are reset on every build, to defaults when the definition file is missing, since
    // list entries and ShorthandWordKind read them.
    NumberTypes = defs ? ReadNumberTypes(*defs) : DefaultNumberTypes();
    if (!defs)
        return;
    const bool sort = Env.Sort && Env.Sort();
    if (!sort) {
        // Category rows come first so FindParentRow finds them as properties are added; each
        // "%groups" line is "name=caption" or a bare name used as both.
        QStringList groups;
        defs->ReadSectionValues(QStringLiteral("%groups"), groups);
        for (const QString &line : groups) {
            const qsizetype eq = line.indexOf(u'=');
            TInspectorRow row;
            row.Category = true;
            row.Name = GroupPrefix + (eq < 0 ? line : line.left(eq));
            row.Caption = eq < 0 ? line : line.mid(eq + 1);
            const QString name = row.Name;
            FCategories.insert(name, AddRow(std::move(row), -1));
        }
    }
    QStringList properties;
    defs->ReadSectionValues(QStringLiteral("%properties"), properties);
    for (const QString &p : properties) {
        const QString name = p.trimmed();
        // Properties the compatibility file marks as outdated vendor forms get no row; without
        // that file all are kept.
        if (name.isEmpty() || (compat && IsOutdatedVendorProperty(*compat, name)))
            continue;
        QString kinds = defs->ReadString(name, QStringLiteral("value"), QString());
        const QString group = defs->ReadString(name, QStringLiteral("group"), QString());
        // A value starting with "<mixed>" marks a shorthand; "<mixed>|", 8 characters, is cut so
        // the remaining kinds pick the editor.
        const bool shorthand = kinds.startsWith(QLatin1String("<mixed>"));
        if (shorthand && kinds.contains(QLatin1String("<mixed>|")))
            kinds.remove(kinds.indexOf(QLatin1String("<mixed>|")), 8);
        const int own = AddRow(MakeRow(*defs, name, kinds), group.isEmpty() ? -1 : FindParentRow(group));
        if (!shorthand)
            continue;
        // Parts come from keys sub1, sub2 ... up to the first missing one; a value is
        // "caption,kinds", and one without a comma is skipped without ending the loop.
        for (int i = 1;; ++i) {
            const QString key = QStringLiteral("sub") + QString::number(i);
            if (!defs->ValueExists(name, key))
                break;
            const QString sub = defs->ReadString(name, key, QString());
            const qsizetype comma = sub.indexOf(u',');
            if (comma < 0)
                continue;
            // The part goes under the property's own row.
            AddRow(MakeRow(*defs, sub.left(comma), sub.mid(comma + 1)), own);
        }
        // Shorthand rows start collapsed.
        FRows[own].Expanded = false;
    }
    // Categories reopen when RememberExpanded saved their caption.
    for (auto it = FCategories.constBegin(); it != FCategories.constEnd(); ++it)
        FRows[*it].Expanded = FExpandedItems.contains(FRows[*it].Caption);
}

void TInspector::TryLoadHTMLTag(const QString &Text)
{
    // Any tag load leaves style-attribute mode.
    FlagCSSValueMode = false;
    if (LockReload)
        return;
    QString tag;
    int start = 0;
    QStringList params;
    // A tag found at start 0 or below clears the grid.
    if (Env.TagAtCaret && Env.TagAtCaret(tag, start, params) && start > 0) {
        LoadInspector(tag, 1, Text);
        // LoadInspector does nothing while LockMain is set, so the type is checked before values
        // are filled.
        if (CurrentType != 1 || LockMain)
            return;
        // PostValue writes only while the caret's tag still starts here.
        FLoadedStart = start;
        FillValues(params, QString(), QString());
        ToolbarVisible = false;
        if (View.Layout)
            View.Layout();
    } else
        ClearInspector();
}

void TInspector::TryLoadCSS(const QString &Text, int Pos, bool InHtml)
{
    // For a style sheet search is the position after the caret, used by the rule search and
    // ParseStyleData; a style attribute searches from Pos and passes -1 to ParseStyleData.
    int search = -1;
    if (!InHtml) {
        FlagCSSValueMode = false;
        search = Pos + 1;
    }
    if (LockReload)
        return;
    const int start = FindEnclosingRuleStart(Text, InHtml ? Pos : search);
    // A rule start of 0 or below, or rule data that does not parse, hides the grid without
    // clearing its rows.
    if (start <= 0) {
        HideInspector();
        return;
    }
    QStringList params;
    TStyleData data;
    data.StyleStart = start;
    data.Params = &params;
    if (!ParseStyleData(Text, data, search)) {
        HideInspector();
        return;
    }
    // CSS loads always pass an empty name, so CSS rows are reused by later CSS loads until the
    // type changes or the grid is cleared.
    LoadInspector(QString(), 3, Text);
    if (CurrentType != 3 || LockMain)
        return;
    // For a style attribute FLoadedStart keeps the tag's start, which PostValue checks in style
    // mode.
    if (!InHtml)
        FLoadedStart = start;
    FillValues(params, data.SearchParam, data.SearchValue);
    ToolbarVisible = true;
    // The compatibility panel shows only when the compatibility file exists.
    PanelCSSVisible = CompatibilityFileExists();
    if (View.Layout)
        View.Layout();
}

void TInspector::LoadInspector(const QString &AName, int AType, const QString &)
{
    if (LockMain)
        return;
    GridVisible = true;
    // Same type and name: rows and values stay, only the layout is redone.
    if (AType == CurrentType && AName == CurrentItem) {
        if (View.Layout)
            View.Layout();
        return;
    }
    if (View.BeginReset)
        View.BeginReset();
    // Cleared without the view's reset: the rows are rebuilt inside it.
    const bool reload = LockReload;
    LockReload = false;
    FRows.clear();
    FTop.clear();
    FCategories.clear();
    FFocused = -1;
    StatusMarked = false;
    TitleVisible = false;
    TitleText.clear();
    ToolbarVisible = PanelCSSVisible = false;
    LockReload = reload;
    CurrentItem = AName;
    CurrentType = AType;
    if (AType == 1)
        BuildHtmlRows(AName);
    else
        BuildCssRows();
    if (View.EndReset)
        View.EndReset();
    // The first top row gets focus so the compatibility status follows it.
    if (!FTop.empty())
        SetFocusedRow(FTop.front());
    if (View.Layout)
        View.Layout();
}

void TInspector::SpreadRun(int Parent)
{
    TInspectorRow &p = FRows[Parent];
    std::vector<TShorthandPart> parts;
    parts.reserve(p.Children.size());
    // Each child becomes a part with its caption and hint in child order, the order
    // SpreadShorthand and JoinShorthand both rely on.
    for (int c : p.Children)
        parts.push_back({FRows[c].Caption, FRows[c].Hint, QString()});
    const bool spread = SpreadShorthand(p.Caption, p.Value, parts, NumberTypes);
    for (size_t i = 0; i < parts.size(); ++i) {
        TInspectorRow &child = FRows[FRows[Parent].Children[i]];
        // A child counts as changed when its value differs or its read-only state flips; a failed
        // spread leaves every child read-only and empty.
        const bool changed = child.Value != parts[i].Value || child.ReadOnly == spread;
        child.Value = parts[i].Value;
        child.ReadOnly = !spread;
        if (changed && View.ValueChanged)
            View.ValueChanged(FRows[Parent].Children[i]);
    }
}

void TInspector::FillValues(const QStringList &Params, const QString &ParamToSelect, const QString &ValueToSelect)
{
    // An open editor is cancelled first so its text is not posted over the new values.
    if (View.CancelEdit)
        View.CancelEdit();
    try {
        // Params are looked up by lower-case name, the first declaration winning.
        QHash<QString, QString> values;
        for (const QString &line : Params) {
            const qsizetype eq = line.indexOf(u'=');
            // Names are lower-cased and the first declaration kept; a line without "=" gives an
            // empty value.
            const QString name = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
            if (!values.contains(name))
                values.insert(name, eq < 0 ? QString() : line.mid(eq + 1));
        }
        int select = -1;
        for (int r : GridOrder()) {
            TInspectorRow &row = FRows[r];
            // Only top rows and rows under categories take values directly; shorthand parts get
            // theirs from SpreadRun.
            if (row.Category || (row.Parent >= 0 && !FRows[row.Parent].Category))
                continue;
            // A row with no declaration gets an empty value.
            const QString value = values.value(row.Caption.toLower());
            if (row.Value != value) {
                row.Value = value;
                if (View.ValueChanged)
                    View.ValueChanged(r);
            }
            if (!row.Children.empty())
                SpreadRun(r);
            // The row selected is the first in grid order whose caption matches ParamToSelect and,
            // when ValueToSelect is given, whose trimmed value equals it.
            if (select < 0 && !ParamToSelect.isEmpty() &&
                row.Caption.compare(ParamToSelect, Qt::CaseInsensitive) == 0 &&
                (ValueToSelect.isEmpty() || ValueToSelect == row.Value.trimmed()))
                select = r;
        }
        if (select >= 0) {
            // Every ancestor is expanded so the selected row is visible.
            for (int a = FRows[select].Parent; a >= 0; a = FRows[a].Parent)
                FRows[a].Expanded = true;
            SetFocusedRow(select);
            if (View.FocusRow)
                View.FocusRow(select);
        }
    } catch (...) {
    }
}

void TInspector::ClearInspector()
{
    // Does nothing while a value is written or reloads are locked.
    if (LockMain || LockReload)
        return;
    if (View.BeginReset)
        View.BeginReset();
    CurrentItem.clear();
    // CurrentType 0 matches no load, so the next tag or rule rebuilds the rows.
    CurrentType = 0;
    TitleVisible = false;
    TitleText.clear();
    LockReload = false;
    FRows.clear();
    FTop.clear();
    FCategories.clear();
    FFocused = -1;
    FLoadedStart = 0;
    PanelCSSVisible = ToolbarVisible = false;
    StatusMarked = false;
    if (View.EndReset)
        View.EndReset();
    if (View.Layout)
        View.Layout();
}

void TInspector::HideInspector()
{
    if (LockMain || LockReload)
        return;
    // Rows and the current item stay, so loading the same item again only shows the grid.
    TitleVisible = GridVisible = PanelCSSVisible = ToolbarVisible = false;
    if (View.Layout)
        View.Layout();
}

QString TInspector::CompatibilityName(int Row) const
{
    if (Row < 0 || Row >= int(FRows.size()) || FRows[Row].Category)
        return QString();
    const int parent = FRows[Row].Parent;
    // A shorthand part reports its parent's caption, since compatibility is read per property; a
    // category gives an empty name.
    if (parent >= 0 && !FRows[parent].Category)
        return FRows[parent].Caption;
    return FRows[Row].Caption;
}

void TInspector::SetFocusedRow(int Row)
{
    FFocused = Row;
    // Only CSS rows show compatibility.
    if (CurrentType != 3)
        return;
    const QString name = CompatibilityName(Row);
    if (name.isEmpty()) {
        StatusMarked = false;
        csstatus.fill(QString());
        return;
    }
    const std::shared_ptr<const TMemDataFile> compat = InspectorDataFile(CompatPath());
    // Without a compatibility file the panel hides; StatusMarked and csstatus keep their previous
    // content.
    if (!compat) {
        PanelCSSVisible = false;
        return;
    }
    // csstatus takes the six browsers in this order, "0" for a missing key.
    static const char *const keys[] = {"CH", "IE", "FF", "SF", "iP", "OP"};
    for (int i = 0; i < 6; ++i)
        csstatus[i] = compat->ReadString(name, QString::fromLatin1(keys[i]), QStringLiteral("0"));
    StatusMarked = true;
}

bool TInspector::PostValue(int Row, const QString &EditorText)
{
    LockReload = false;
    if (Row < 0 || Row >= int(FRows.size()) || !Editable(Row))
        return false;
    QString name;
    QString value;
    const int parent = FRows[Row].Parent;
    // Editing a shorthand part rebuilds the shorthand from all its parts, the edited one taking
    // EditorText, and writes the shorthand property rather than the part.
    if (parent >= 0 && !FRows[parent].Category) {
        QStringList texts, captions;
        for (int c : FRows[parent].Children) {
            texts.append(c == Row ? EditorText : FRows[c].Value);
            captions.append(FRows[c].Caption);
        }
        FRows[Row].Value = EditorText;
        FRows[parent].Value = JoinShorthand(FRows[parent].Caption, texts, captions);
        if (View.ValueChanged)
            View.ValueChanged(parent);
        name = FRows[parent].Caption;
        value = FRows[parent].Value;
    } else {
        FRows[Row].Value = EditorText;
        name = FRows[Row].Caption;
        value = EditorText;
    }
    // The tag or rule loaded must still be the one at the caret.
    if (CurrentType == 1 || FlagCSSValueMode) {
        // In style mode the tag check applies, since the style attribute belongs to the loaded
        // tag.
        if (Env.TagStartAtCaret && Env.TagStartAtCaret() != FLoadedStart)
            return false;
    } else if (CurrentType == 3) {
        if (Env.RuleStartAtCaret && Env.RuleStartAtCaret() != FLoadedStart)
            return false;
    } else
        return false;
    // While LockMain is set, LoadInspector, ClearInspector and HideInspector do nothing, so a
    // reload reached during the write cannot rebuild the rows.
    LockMain = true;
    bool changed = false;
    if (CurrentType == 1) {
        changed = Env.SetTagAttribute && Env.SetTagAttribute(name, value);
    } else if (FlagCSSValueMode) {
        // In style mode the property is set in ValueString and the whole text goes back as the
        // tag's style attribute.
        SetStyleProperty(ValueString, name, value);
        changed = Env.SetTagAttribute && Env.SetTagAttribute(QStringLiteral("style"), StyleAttributeText(ValueString));
    } else {
        changed = Env.SetCssProperty && Env.SetCssProperty(name.trimmed(), value);
    }
    LockMain = false;
    return changed;
}

void TInspector::EnterStyleMode()
{
    FlagCSSButtonClick = false;
    const int row = FFocused;
    // The focused row's value is taken as the style attribute's declarations; a category row or no
    // focus gives an empty text.
    ValueString = row >= 0 && row < int(FRows.size()) && !FRows[row].Category ? FRows[row].Value : QString();
    // The tag whose style attribute is edited stays the loaded one.
    TryLoadCSS(u'{' + ValueString + u'}', 1, true);
    // From here PostValue writes to the style attribute and ToggleSort reloads from ValueString.
    FlagCSSValueMode = true;
}

void TInspector::ToggleSort(const std::function<void()> &Refresh)
{
    // Clearing resets CurrentType so the reload rebuilds rows in the new order; under LockMain or
    // LockReload the clear does nothing.
    ClearInspector();
    if (FlagCSSValueMode) {
        TryLoadCSS(u'{' + ValueString + u'}', 1, true);
        FlagCSSValueMode = true;
    } else if (Refresh)
        Refresh();
}

void TInspector::RememberExpanded()
{
    // Only CSS category rows are remembered, by caption; BuildCssRows reads the list back, so this
    // must run before a rebuild.
    if (CurrentType != 3)
        return;
    FExpandedItems.clear();
    for (int r : FTop)
        if (FRows[r].Category && FRows[r].Expanded)
            FExpandedItems.append(FRows[r].Caption);
}

void TInspector::SetExpanded(int Row, bool Expanded)
{
    // An index out of range is ignored.
    if (Row >= 0 && Row < int(FRows.size()))
        FRows[Row].Expanded = Expanded;
}
