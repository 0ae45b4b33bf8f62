/*
 * Turns the tag dialogs' field values into HTML tag text and reads tags back into fields. Each
 * entry has an Open function that fills a TFieldSet (field name to text) with defaults and, when
 * editing, with the attributes parsed from Data.sData. A matching Confirm function builds the tag
 * text into TSetAppData. Hidden ".read." and ".orig." keys shadow fields, so a value the user
 * leaves untouched is written back exactly as it was read. EntryEdits decides editing the same way
 * on open and on confirm.
 */
#include "tagdialogs.h"

#include "colors.h"
#include "langutil_declarations.h"
#include "proclib.h"
#include "stringprocs.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

// Refusal texts returned through the Refusal argument and shown by the dialogs.
const QString MsgValidNumber = QStringLiteral("Please enter a valid number.");
const QString MsgUrlOrTarget = QStringLiteral("Please select a URL or Target.");
const QString MsgChoiceValue = QStringLiteral("Please specify Choice field value.");
const QString MsgMultipleChoices =
    QStringLiteral("Multiple choices are already selected. Please choose a single initial selection before turning "
                   "off multiple selections.");
// Qt file-dialog filter syntax: entries are separated by ";;", and each is a caption followed by
// its patterns in parentheses.
const QString ImageFileFilter = QStringLiteral(
    "All Image Files (*.gif *.jpg *.jpeg *.png *.svg *.webp *.bmp);;GIF and JPEG Images (*.gif *.jpg *.jpeg);;"
    "PNG Images (*.png);;SVG Images (*.svg);;WebP Images (*.webp);;Bitmap Images (*.bmp);;All Files (*)");
const QString AllFilesFilter = QStringLiteral("All Files (*)");

namespace {

// Every generated multi-line tag text uses CR LF line ends.
const QString CrLf = QStringLiteral("\r\n");

// Turns a char16_t literal into a QString; used by the many u"" tables of field and attribute
// names.
QString L(const char16_t *Text) { return QString::fromUtf16(Text); }

} // namespace

// ---- Config string ---------------------------------------------------------

QString BuildConfigString(const TConfigValues &V)
{
    // ProgramFolder is joined without a separator, so it must end with one. Every entry ends with
    // ';', which ReadConfigValue needs in order to find the last key. For example, folder "/app/"
    // and doctype "html5" start the string with "HTMLSpec=/app/data/mldefs/html5.ini;".
    const QString data = V.ProgramFolder + QStringLiteral("data/");
    QString c = QStringLiteral("HTMLSpec=") + data + QStringLiteral("mldefs/") + V.DoctypeName +
                QStringLiteral(".ini;");
    c += QStringLiteral("CSSSpec=") + data + QStringLiteral("cssdefs/") + V.CssProfile + QStringLiteral(".ini;");
    c += QStringLiteral("strURLHelp=") + V.HelpBase + u';';
    c += QStringLiteral("FOLDER_SETTINGS=") + V.SettingsFolder + u';';
    c += QStringLiteral("loCSSRuleFormat=") + QString::number(V.RuleFormat) + u';';
    // EntryEdits reads this key back; it appears only when editing.
    if (V.Edit)
        c += QStringLiteral("DoingReplace=true;");
    return c;
}

QString ReadConfigValue(const QString &Config, const QString &Key)
{
    // Keys compare without case and values keep theirs; the first matching piece wins. A piece
    // counts only when a ';' follows it, so in "a=1;b=2" key "b" gives "". The '=' is part of the
    // key, so key "a" does not match "ab=3".
    const QString key = Key.toLower() + u'=';
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = Config.indexOf(u';', from);
        if (end < 0)
            return QString();
        const QString piece = Config.mid(from, end - from);
        if (piece.toLower().startsWith(key))
            return piece.mid(key.size());
        from = end + 1;
    }
}

// ---- Attribute list --------------------------------------------------------

QList<TTagAttribute> ReadAttributeList(const QString &List)
{
    // The lines are taken one after the other as NextKeyValueLine takes them
    // off a buffer, without copying the rest of a long list for every line.
    QList<TTagAttribute> list;
    // Each line is "name=value". The name is lowercased and the value keeps everything after the
    // first '=' unchanged. Lines may end in LF or CR LF. For example, "HREF=a=b\r\n" gives href
    // with value "a=b", and a line "nowrap" gives a null value.
    qsizetype at = 0;
    const qsizetype size = List.size();
    while (at < size) {
        qsizetype lf = List.indexOf(u'\n', at);
        // next is the position after the LF, or the end of the text when no LF is left.
        const qsizetype next = lf < 0 ? size : lf + 1;
        if (lf < 0)
            lf = size;
        qsizetype end = lf;
        // Only one CR directly before the LF is dropped, so CR LF text reads the same as LF text.
        if (end > at && List[end - 1] == u'\r')
            --end;
        const QStringView line = QStringView(List).mid(at, end - at);
        at = next;
        const qsizetype eq = line.indexOf(u'=');
        const QStringView name = eq < 0 ? line : line.left(eq);
        // A blank line, or one starting with '=', has no name and adds no attribute.
        if (name.isEmpty()) {
            if (at >= size)
                break;
            continue; // "*unknown*": no attribute of any dialog
        }
        list << TTagAttribute{name.toString().toLower(), eq < 0 ? QString() : line.mid(eq + 1).toString()};
    }
    return list;
}

// ---- Tag text --------------------------------------------------------------

QString EscapeAttributeValue(const QString &Value)
{
    // "\G" anchors the match at offset i, so an '&' that already begins a character reference such
    // as "&amp;" or "&#x41;" stays as it is and is not escaped twice. A lone '&' becomes "&amp;".
    // For example, 5 < 6 & "x" becomes 5 &lt; 6 &amp; &quot;x&quot;. The characters '>' and "'"
    // are not changed.
    static const QRegularExpression reference(
        QStringLiteral("\\G&(?:#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);"));
    QString out;
    out.reserve(Value.size());
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value[i];
        if (c == u'"')
            out += QStringLiteral("&quot;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'&' && !reference.match(Value, i).hasMatch())
            out += QStringLiteral("&amp;");
        else
            out += c;
    }
    return out;
}

// Every value goes through EscapeAttributeValue before AddAttr sees it, so dialog text never needs
// escaping by hand.
void PutAttr(QString &Tag, const QString &Name, const QString &Value) { AddAttr(Tag, Name, EscapeAttributeValue(Value)); }

void PutAttrIfSet(QString &Tag, const QString &Name, const QString &Value)
{
    if (!Value.isEmpty())
        PutAttr(Tag, Name, Value);
}

void PutAttrToEither(QString &Tag, QString &Removal, bool LeaveOut, const QString &Value, const QString &Name)
{
    AddAttrToEither(Tag, Removal, LeaveOut, EscapeAttributeValue(Value), Name);
}

// ---- Lengths ---------------------------------------------------------------

TLengthParts SplitLength(const QString &Value)
{
    // Accepts an optional minus sign, digits with an optional fraction or a fraction that starts
    // with a dot, then letters or '%', with blanks allowed around them. "12.5 px" gives 12.5 and
    // px. Strings such as "auto", "+5" or "1e3" do not match, so Showable stays false and Number
    // and Unit stay empty.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(-?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+))\\s*([A-Za-z%]*)\\s*$"));
    TLengthParts p;
    const QRegularExpressionMatch m = re.match(Value);
    if (!m.hasMatch())
        return p;
    p.Showable = true;
    p.Number = m.captured(1);
    // "10." is shown as "10".
    if (p.Number.endsWith(u'.'))
        p.Number.chop(1);
    p.Unit = m.captured(2);
    return p;
}

namespace {

// ---- Reading and writing fields with what was read -------------------------

QString Orig(const QString &Field) { return QStringLiteral(".orig.") + Field; }
// ".orig." holds the raw text read from the tag; ".read." holds what the field showed right after
// reading.
QString Read(const QString &Field) { return QStringLiteral(".read.") + Field; }

// A number field from an attribute: the number it shows, the raw value kept.
void ReadNumber(TFieldSet &F, const QString &Field, const QString &Value)
{
    // Field and .read. both get the shown number, and .orig. gets the raw value. So "50%" shows 50
    // and, left untouched, writes back "50%". An unreadable "auto" shows empty yet still writes
    // back "auto".
    const TLengthParts p = SplitLength(Value);
    QString shown = p.Showable ? p.Number : QString();
    if (!p.Showable && Value.trimmed().isEmpty())
        shown.clear();
    F[Field] = shown;
    F[Read(Field)] = shown;
    F[Orig(Field)] = Value;
}

// The value of a number field: as it was read while untouched.
QString NumberOut(const TFieldSet &F, const QString &Field)
{
    // The field is compared with .read. rather than .orig. So a field the user only looked at
    // writes the exact original text, and typed text is written once it differs. A field never
    // read has no .orig. and is written as it is.
    const QString v = F.value(Field);
    if (F.contains(Orig(Field)) && v == F.value(Read(Field)))
        return F.value(Orig(Field));
    return v;
}

// A length into a number field and its unit box. From an attribute only
// "%" reaches the unit box; from a declaration whatever follows the number.
void ReadLength(TFieldSet &F, const QString &Number, const QString &Unit, const QString &Value, bool FromAttribute)
{
    // Any earlier .orig. is dropped first. When an attribute and a style declaration are both read
    // for the same field, only the later one's raw text survives.
    const TLengthParts p = SplitLength(Value);
    F.remove(Orig(Number));
    if (!p.Showable) {
        F[Number].clear();
        F[Read(Number)].clear();
        // An unshowable length empties the field and keeps its trimmed raw text, which LengthOut
        // writes while the field stays empty.
        if (!Value.trimmed().isEmpty())
            F[Orig(Number)] = Value.trimmed();
        return;
    }
    F[Number] = p.Number;
    F[Read(Number)] = p.Number;
    // From an attribute the unit box keeps its default unless the value ends in '%': width="50%"
    // gives 50 and %, while width="50" keeps px. From a declaration the unit is taken as written,
    // even an empty one, so "0" gives number 0 and an empty unit.
    if (FromAttribute) {
        if (Value.trimmed().endsWith(u'%'))
            F[Unit] = QStringLiteral("%");
    } else {
        F[Unit] = p.Unit;
    }
}

// The length to write: number and unit; empty number: the unshowable value
// read while the field is untouched, else empty.
QString LengthOut(const TFieldSet &F, const QString &Number, const QString &Unit)
{
    // A number and its unit are joined, so 50 and "%" give "50%". An empty number falls back to
    // .orig., which exists only when the read value was unshowable.
    const QString n = F.value(Number);
    if (!n.isEmpty())
        return n + F.value(Unit);
    return F.value(Orig(Number));
}

void ReadColorAttribute(TFieldSet &F, const QString &Panel, const QString &Value)
{
    // The attribute colour goes through the hex round trip, and .orig. is removed, so ColorOut
    // writes the panel's value as it stands.
    F[Panel] = ColorToHex(HexToColor(LookupNamedColor(Value.trimmed())));
    F.remove(Orig(Panel));
}

void ReadColorDeclaration(TFieldSet &F, const QString &Panel, const QString &Value)
{
    // Text not starting with '#' is converted by ParseColorTextToHex before the round trip. The
    // trimmed declaration is kept under .orig., so a colour written as a name or function comes
    // back unchanged while the panel is untouched.
    const QString v = Value.trimmed();
    const QString hex = ColorToHex(HexToColor(v.startsWith(u'#') ? v : ParseColorTextToHex(v)));
    F[Panel] = hex;
    F[Read(Panel)] = hex;
    F[Orig(Panel)] = v;
}

QString ColorOut(const TFieldSet &F, const QString &Panel)
{
    // The same untouched rule as NumberOut, applied to a colour panel.
    const QString v = F.value(Panel);
    if (F.contains(Orig(Panel)) && v == F.value(Read(Panel)))
        return F.value(Orig(Panel));
    return v;
}

// A declaration from a field's text, written as it stood while the field
// is untouched.
void ReadDeclaration(TFieldSet &F, const QString &Field, const QString &Shown, const QString &Value)
{
    F[Field] = Shown;
    F[Read(Field)] = Shown;
    F[Orig(Field)] = Value;
}

QString DeclarationOut(const TFieldSet &F, const QString &Field, const QString &Written)
{
    // Written is used only after the user changed the field. Until then the declaration text read
    // from the style is returned as it stood.
    if (F.contains(Orig(Field)) && F.value(Field) == F.value(Read(Field)))
        return F.value(Orig(Field));
    return Written;
}

// The element's whole style attribute text, kept in the hidden field ".StyleValue" from Open to
// Confirm.
QString Style(const TFieldSet &F) { return F.value(QStringLiteral(".StyleValue")); }

// The trimmed value of one property of that style, or "" when the property is absent.
QString Prop(const TFieldSet &F, const char16_t *Name) { return GetStyleProperty(Style(F), L(Name)).trimmed(); }

// The first entry of List equal to Value, else Otherwise (Value itself when
// Otherwise is null).
QString Pick(const QStringList &List, const QString &Value, const QString &Otherwise = QString())
{
    // Comparison is exact, so callers lowercase the value first. For example, Pick(Targets(),
    // "_top", "_TOP") gives "_top", while "frame1" is not in the list and comes back as its
    // Otherwise text.
    for (const QString &e : List)
        if (e == Value)
            return e;
    return Otherwise.isNull() ? Value : Otherwise;
}

const QStringList &Targets()
{
    // Window targets offered in the target combo box.
    static const QStringList list = {QStringLiteral("_self"), QStringLiteral("_top"), QStringLiteral("_blank"),
                                     QStringLiteral("_parent")};
    return list;
}

const QStringList &Scrollbars()
{
    // "<default>" in these lists stands for writing no attribute or declaration.
    static const QStringList list = {QStringLiteral("<default>"), QStringLiteral("auto"), QStringLiteral("no"),
                                     QStringLiteral("yes")};
    return list;
}

const QStringList &TextBoxTypes()
{
    static const QStringList list = {QStringLiteral("<default>"), QStringLiteral("date"),
                                     QStringLiteral("datetime-local"), QStringLiteral("email"),
                                     QStringLiteral("file"), QStringLiteral("number"),
                                     QStringLiteral("password"), QStringLiteral("tel"),
                                     QStringLiteral("text"), QStringLiteral("time")};
    return list;
}

const QStringList &NumberStyles()
{
    // The first character of each entry is the ol type value; OpenList and ConfirmList rely on
    // that.
    static const QStringList list = {QStringLiteral("<default>"), QStringLiteral("1 (decimal)"),
                                     QStringLiteral("a (lower-alpha)"), QStringLiteral("A (upper-alpha)"),
                                     QStringLiteral("i (lower-roman)"), QStringLiteral("I (upper-roman)")};
    return list;
}

const QStringList &ListStyles()
{
    static const QStringList list = {
        QStringLiteral("<default>"), QStringLiteral("disc"), QStringLiteral("circle"), QStringLiteral("square"),
        QStringLiteral("decimal"), QStringLiteral("decimal-leading-zero"), QStringLiteral("lower-roman"),
        QStringLiteral("upper-roman"), QStringLiteral("lower-greek"), QStringLiteral("lower-alpha"),
        QStringLiteral("lower-latin"), QStringLiteral("upper-alpha"), QStringLiteral("upper-latin"),
        QStringLiteral("hebrew"), QStringLiteral("armenian"), QStringLiteral("georgian"),
        QStringLiteral("cjk-ideographic"), QStringLiteral("hiragana"), QStringLiteral("katakana"),
        QStringLiteral("hiragana-iroha"), QStringLiteral("katakana-iroha"), QStringLiteral("none")};
    return list;
}

// ---- Image -----------------------------------------------------------------

void OpenImage(TFieldSet &F, const TGetAppData &D, bool Edit, const QList<TTagAttribute> &A)
{
    // iData 1 selects the form-image variant. .FormField and .ResetGeneralTab both record it, the
    // second for ImageGeneralPageShown.
    const bool field = D.iData == 1;
    F[QStringLiteral(".FormField")] = Tick(field);
    F[QStringLiteral(".ResetGeneralTab")] = Tick(field);
    for (const char16_t *n : {u"edName", u"edID", u"edSource", u"edAlt", u"edWidth", u"edHeight", u"cbFix",
                              u"cbxTarget", u"cbxFloat", u"cbNoBorder", u"cbxVerticalAlign", u".StyleValue"})
        F[L(n)] = QString();
    F[QStringLiteral("edUrl")] = QStringLiteral("http://");
    if (!Edit)
        return;
    // .edgW and .edgH keep the width and height read at opening, so ImageGeneralPageShown can
    // restore them.
    F[QStringLiteral(".edgW")] = QString();
    F[QStringLiteral(".edgH")] = QString();
    for (const TTagAttribute &a : A) {
        if (a.Name == u"ahref") {
            F[QStringLiteral("edUrl")] = a.Value;
        } else if (a.Name == u"atarget") {
            F[QStringLiteral("cbxTarget")] = Pick(Targets(), a.Value.toLower(), a.Value);
        } else if (a.Name == u"src") {
            F[QStringLiteral("edSource")] = a.Value;
        } else if (a.Name == u"width") {
            ReadNumber(F, QStringLiteral("edWidth"), a.Value);
            F[QStringLiteral(".edgW")] = F[QStringLiteral("edWidth")];
        } else if (a.Name == u"height") {
            ReadNumber(F, QStringLiteral("edHeight"), a.Value);
            F[QStringLiteral(".edgH")] = F[QStringLiteral("edHeight")];
        } else if (a.Name == u"border") {
            // The border attribute ticks the box only when it is exactly "0".
            if (a.Value == u"0")
                F[QStringLiteral("cbNoBorder")] = Tick(true);
        } else if (a.Name == u"alt") {
            F[QStringLiteral("edAlt")] = a.Value;
        } else if (a.Name == u"id") {
            F[QStringLiteral("edID")] = a.Value;
        } else if (a.Name == u"name") {
            F[QStringLiteral("edName")] = a.Value;
        } else if (a.Name == u"style") {
            F[QStringLiteral(".StyleValue")] = a.Value;
        }
    }
    // A style border of "0", "0px" or "none" also ticks the box, and a tick already set from the
    // attribute is kept.
    const QString border = Prop(F, u"border");
    F[QStringLiteral("cbNoBorder")] =
        Tick(Ticked(F, QStringLiteral("cbNoBorder")) || border == u"0" || border == u"0px" || border == u"none");
    // The float and vertical-align boxes change only when the style has a value for them.
    if (!Prop(F, u"float").isEmpty())
        F[QStringLiteral("cbxFloat")] = Prop(F, u"float");
    if (!Prop(F, u"vertical-align").isEmpty())
        F[QStringLiteral("cbxVerticalAlign")] = Prop(F, u"vertical-align");
}

void ConfirmImage(const TFieldSet &F, const TGetAppData &D, bool Edit, TSetAppData &R)
{
    const bool field = Ticked(F, QStringLiteral(".FormField"));
    // a becomes TextBuffA and b becomes TextBuffB. b receives what PutAttrToEither routes to its
    // Removal side, and names put on it here with an empty value.
    QString a, b;
    if (field) {
        a = b = QStringLiteral("<input");
        PutAttrToEither(a, b, false, F.value(QStringLiteral("edID")), QStringLiteral("id"));
        PutAttr(a, QStringLiteral("name"), F.value(QStringLiteral("edName")));
        PutAttr(a, QStringLiteral("type"), QStringLiteral("image"));
    } else {
        a = b = QStringLiteral("<img");
    }
    PutAttr(a, QStringLiteral("src"), F.value(QStringLiteral("edSource")));
    PutAttrToEither(a, b, false, NumberOut(F, QStringLiteral("edWidth")), QStringLiteral("width"));
    PutAttrToEither(a, b, false, NumberOut(F, QStringLiteral("edHeight")), QStringLiteral("height"));
    QString style = Style(F);
    if (Ticked(F, QStringLiteral("cbNoBorder"))) {
        // With the box ticked, the border is written as the style declaration border:0, and
        // "border" goes onto b with an empty value.
        SetStyleProperty(style, QStringLiteral("border"), QStringLiteral("0"));
        PutAttr(b, QStringLiteral("border"), QString());
    }
    SetStyleProperty(style, QStringLiteral("float"), F.value(QStringLiteral("cbxFloat")).trimmed());
    SetStyleProperty(style, QStringLiteral("vertical-align"), F.value(QStringLiteral("cbxVerticalAlign")).trimmed());
    PutAttrToEither(a, b, false, style.trimmed(), QStringLiteral("style"));
    PutAttr(a, QStringLiteral("alt"), F.value(QStringLiteral("edAlt")));
    CloseTagText(a, D.DocIsXHTML);
    CloseTagText(b, D.DocIsXHTML);
    const QString url = F.value(QStringLiteral("edUrl"));
    if (!field && !url.isEmpty() && url != u"http://") {
        const QString target = F.value(QStringLiteral("cbxTarget"));
        QString link = QStringLiteral("<a");
        PutAttr(link, QStringLiteral("href"), url);
        PutAttrIfSet(link, QStringLiteral("target"), target);
        link += u'>';
        // Inserting wraps the tag in the link directly. Editing leaves a alone and puts the link's
        // opening tag, a CR LF and a marker tag in TextBuffC; the marker depends on whether a
        // target was chosen.
        if (!Edit)
            a = link + a + QStringLiteral("</a>");
        else
            R.TextBuffC = link + CrLf + (target.isEmpty() ? QStringLiteral("<a target=\"\">") : QStringLiteral("<a >"));
    }
    R.TextBuffA = a;
    R.TextBuffB = b;
}

// ---- Hyperlink -------------------------------------------------------------

void OpenLink(TFieldSet &F, bool Edit, const QList<TTagAttribute> &A)
{
    // Tab 0 is the URL page, 1 the mail page and 2 the bookmark page.
    F[QStringLiteral("TabControl")] = QStringLiteral("0");
    for (const char16_t *n : {u"edURL", u"edTo", u"edSubject", u"edName", u"cbxTarget", u"edTitle"})
        F[L(n)] = QString();
    F[QStringLiteral("rbLink")] = Tick(true);
    F[QStringLiteral("rbBookmark")] = QString();
    if (!Edit)
        return;
    // Only the first href decides the tab. '#...' gives 2, "mailto:" in any case gives 1, anything
    // else gives 0. A tag with no href stays on tab 2.
    int page = 2;
    for (const TTagAttribute &a : A)
        if (a.Name == u"href") {
            if (a.Value.startsWith(u'#'))
                page = 2;
            else if (a.Value.left(7).toLower() == u"mailto:")
                page = 1;
            else
                page = 0;
            break;
        }
    F[QStringLiteral("TabControl")] = QString::number(page);
    for (const TTagAttribute &a : A) {
        if (a.Name == u"target") {
            F[QStringLiteral("cbxTarget")] = a.Value;
        } else if (a.Name == u"title") {
            F[QStringLiteral("edTitle")] = a.Value;
        } else if (page == 2 && (a.Name == u"name" || a.Name == u"id")) {
            F[QStringLiteral("edName")] = a.Value;
            F[QStringLiteral("rbBookmark")] = Tick(true);
            F[QStringLiteral("rbLink")] = QString();
        } else if (page == 2 && a.Name == u"href") {
            F[QStringLiteral("edName")] = a.Value.startsWith(u'#') ? a.Value.mid(1) : a.Value;
            F[QStringLiteral("rbBookmark")] = QString();
            F[QStringLiteral("rbLink")] = Tick(true);
        } else if (page == 1 && a.Name == u"href") {
            const QString rest = a.Value.mid(7);
            const qsizetype q = rest.indexOf(u'?');
            const qsizetype amp = rest.indexOf(u'&');
            const qsizetype cut = q < 0 ? amp : (amp < 0 ? q : std::min(q, amp));
            QString subject;
            if (cut < 0) {
                F[QStringLiteral("edTo")] = rest;
            } else {
                F[QStringLiteral("edTo")] = rest.left(cut);
                const QString after = rest.mid(cut + 1);
                const qsizetype s = after.indexOf(QStringLiteral("subject="));
                if (s >= 0) {
                    subject = after.mid(s + 8);
                    const qsizetype end = subject.indexOf(u'&');
                    if (end >= 0)
                        subject = subject.left(end);
                }
            }
            F[QStringLiteral("edSubject")] = subject;
        } else if (page == 0 && a.Name == u"href") {
            F[QStringLiteral("edURL")] = a.Value;
        }
    }
}

void ConfirmLink(const TFieldSet &F, bool Edit, TSetAppData &R)
{
    QString a = QStringLiteral("<a"), b = a;
    // A tab text that is not a number gives 0, the URL page.
    const int page = F.value(QStringLiteral("TabControl")).toInt();
    if (page == 1) {
        // The mail link always carries "?subject=", even with an empty subject:
        // "mailto:a@b?subject=".
        PutAttrToEither(a, b, false,
                        QStringLiteral("mailto:") + F.value(QStringLiteral("edTo")) + QStringLiteral("?subject=") +
                            F.value(QStringLiteral("edSubject")),
                        QStringLiteral("href"));
    } else if (page == 2) {
        const QString name = F.value(QStringLiteral("edName"));
        // A bookmark is written as an id, not a name, and "href" goes onto b with an empty value.
        if (Ticked(F, QStringLiteral("rbBookmark"))) {
            PutAttrToEither(a, b, false, name, QStringLiteral("id"));
            PutAttr(b, QStringLiteral("href"), QString());
        } else {
            PutAttrToEither(a, b, false, u'#' + name, QStringLiteral("href"));
        }
    } else {
        PutAttrToEither(a, b, false, F.value(QStringLiteral("edURL")), QStringLiteral("href"));
    }
    PutAttrToEither(a, b, false, F.value(QStringLiteral("cbxTarget")), QStringLiteral("target"));
    PutAttrToEither(a, b, false, F.value(QStringLiteral("edTitle")), QStringLiteral("title"));
    a += u'>';
    b += u'>';
    R.TextBuffA = a;
    // When inserting, TextBuffB is the closing tag; when editing, it is b.
    R.TextBuffB = Edit ? b : QStringLiteral("</a>");
}

// ---- Table -----------------------------------------------------------------

void OpenTable(TFieldSet &F, bool Edit, const QList<TTagAttribute> &A)
{
    // The width, height and border unit boxes start at px.
    for (const char16_t *n : {u"edCellPad", u"edCellSp", u"edRows", u"edColumns", u"edBorder", u"edWidth",
                              u"edHeight", u"cbxFloat", u"pnlBgColor", u"pnlBorderColor", u"cbCollapse",
                              u".StyleValue"})
        F[L(n)] = QString();
    F[QStringLiteral("cbxWidth")] = QStringLiteral("px");
    F[QStringLiteral("cbxHeight")] = QStringLiteral("px");
    F[QStringLiteral("cbxBorder")] = QStringLiteral("px");
    if (!Edit)
        return;
    for (const TTagAttribute &a : A) {
        // Attributes are read first and style declarations after, so a style value overrides the
        // attribute of the same meaning.
        if (a.Name == u"width")
            ReadLength(F, QStringLiteral("edWidth"), QStringLiteral("cbxWidth"), a.Value, true);
        else if (a.Name == u"height")
            ReadLength(F, QStringLiteral("edHeight"), QStringLiteral("cbxHeight"), a.Value, true);
        else if (a.Name == u"cellpadding")
            ReadNumber(F, QStringLiteral("edCellPad"), a.Value);
        else if (a.Name == u"cellspacing")
            ReadNumber(F, QStringLiteral("edCellSp"), a.Value);
        else if (a.Name == u"bgcolor")
            ReadColorAttribute(F, QStringLiteral("pnlBgColor"), a.Value);
        else if (a.Name == u"bordercolor")
            ReadColorAttribute(F, QStringLiteral("pnlBorderColor"), a.Value);
        else if (a.Name == u"style")
            F[QStringLiteral(".StyleValue")] = a.Value;
    }
    // The style decides the collapse box outright; a missing border-collapse leaves it unticked.
    F[QStringLiteral("cbCollapse")] = Tick(Prop(F, u"border-collapse") == u"collapse");
    if (!Prop(F, u"background-color").isEmpty())
        ReadColorDeclaration(F, QStringLiteral("pnlBgColor"), Prop(F, u"background-color"));
    if (!Prop(F, u"border-color").isEmpty())
        ReadColorDeclaration(F, QStringLiteral("pnlBorderColor"), Prop(F, u"border-color"));
    // "border-size" was written by older versions; it is read when there is
    // no border-width.
    QString border = Prop(F, u"border-width");
    if (border.isEmpty())
        border = Prop(F, u"border-size");
    if (!border.isEmpty())
        ReadLength(F, QStringLiteral("edBorder"), QStringLiteral("cbxBorder"), border, false);
    if (!Prop(F, u"width").isEmpty())
        ReadLength(F, QStringLiteral("edWidth"), QStringLiteral("cbxWidth"), Prop(F, u"width"), false);
    if (!Prop(F, u"height").isEmpty())
        ReadLength(F, QStringLiteral("edHeight"), QStringLiteral("cbxHeight"), Prop(F, u"height"), false);
    F[QStringLiteral("cbxFloat")] = Prop(F, u"float");
}

// A rows or columns text: empty, or a whole number (a text of "-" only is
// no number).
bool CountText(const QString &Text, int &Count)
{
    // An empty text counts as 0 and is accepted. A value that toInt cannot convert, for example
    // one that overflows int, returns false. A negative whole number passes here and is refused by
    // ConfirmTable.
    Count = 0;
    if (Text.isEmpty())
        return true;
    if (!IsIntegerText(Text))
        return false;
    bool ok = false;
    Count = Text.toInt(&ok);
    return ok;
}

bool ConfirmTable(const TFieldSet &F, const TGetAppData &D, bool Edit, TSetAppData &R, QString &Refusal)
{
    int rows = 0, columns = 0;
    const QString rowsText = F.value(QStringLiteral("edRows")).trimmed();
    const QString columnsText = F.value(QStringLiteral("edColumns")).trimmed();
    // A refusal returns before anything is written, so ConfirmTagFields leaves R as it was.
    if (!CountText(rowsText, rows) || !CountText(columnsText, columns) || rows < 0 || columns < 0) {
        Refusal = MsgValidNumber;
        return false;
    }
    QString a = QStringLiteral("<table"), b = a;
    // The tag's width, height, bordercolor and bgcolor attributes are written here as style, and
    // their names go onto b with empty values.
    for (const char16_t *n : {u"width", u"height", u"bordercolor", u"bgcolor"})
        PutAttr(b, L(n), QString());
    const QString pad = NumberOut(F, QStringLiteral("edCellPad"));
    const QString spacing = NumberOut(F, QStringLiteral("edCellSp"));
    // cellpadding "1" and cellspacing "2" are passed with LeaveOut set.
    PutAttrToEither(a, b, pad == u"1", pad, QStringLiteral("cellpadding"));
    PutAttrToEither(a, b, spacing == u"2", spacing, QStringLiteral("cellspacing"));
    QString style = Style(F);
    const QString width = LengthOut(F, QStringLiteral("edWidth"), QStringLiteral("cbxWidth"));
    const QString height = LengthOut(F, QStringLiteral("edHeight"), QStringLiteral("cbxHeight"));
    const QString border = LengthOut(F, QStringLiteral("edBorder"), QStringLiteral("cbxBorder"));
    if (!width.isEmpty())
        SetStyleProperty(style, QStringLiteral("width"), width);
    if (!height.isEmpty())
        SetStyleProperty(style, QStringLiteral("height"), height);
    if (!border.isEmpty()) {
        // Reading accepted border-size when border-width was missing; writing clears border-size
        // and writes border-width.
        SetStyleProperty(style, QStringLiteral("border-size"), QString());
        SetStyleProperty(style, QStringLiteral("border-width"), border);
    }
    SetStyleProperty(style, QStringLiteral("float"), F.value(QStringLiteral("cbxFloat")).trimmed());
    SetStyleProperty(style, QStringLiteral("background-color"), ColorOut(F, QStringLiteral("pnlBgColor")));
    SetStyleProperty(style, QStringLiteral("border-color"), ColorOut(F, QStringLiteral("pnlBorderColor")));
    SetStyleProperty(style, QStringLiteral("border-collapse"),
                     Ticked(F, QStringLiteral("cbCollapse")) ? QStringLiteral("collapse") : QString());
    PutAttrToEither(a, b, false, style.trimmed(), QStringLiteral("style"));
    a += u'>';
    b += u'>';
    if (Edit) {
        R.TextBuffA = a;
        R.TextBuffB = b;
        return true;
    }
    QString body;
    // Rows are generated only when inserting. For example, rows 2 and columns 3 give two <tr>
    // blocks, each holding three <td></td> lines, indented with CodeIndent and ended with CR LF.
    // An empty rows text gives no rows, and zero columns give empty <tr></tr> blocks.
    if (!rowsText.isEmpty())
        for (int r = 0; r < rows; ++r) {
            body += D.CodeIndent + QStringLiteral("<tr>") + CrLf;
            if (!columnsText.isEmpty())
                for (int c = 0; c < columns; ++c)
                    body += D.CodeIndent + D.CodeIndent + QStringLiteral("<td></td>") + CrLf;
            body += D.CodeIndent + QStringLiteral("</tr>") + CrLf;
        }
    R.TextBuffA = a + CrLf + body + QStringLiteral("</table>");
    return true;
}

// ---- Table cell ------------------------------------------------------------

void OpenCell(TFieldSet &F, bool Edit, const QList<TTagAttribute> &A)
{
    // Both spans start at "1", the value ConfirmCell leaves out.
    F[QStringLiteral("edColSpan")] = QStringLiteral("1");
    F[QStringLiteral("edRowSpan")] = QStringLiteral("1");
    for (const char16_t *n : {u"edWidth", u"edHeight", u"cbNowrap", u"cbHCell", u"pnlBgColor", u"pnlBorderColor",
                              u"cbxTAlign", u"cbxVAlign", u".StyleValue"})
        F[L(n)] = QString();
    F[QStringLiteral("cbxWidth")] = QStringLiteral("px");
    F[QStringLiteral("cbxHeight")] = QStringLiteral("px");
    if (!Edit)
        return;
    for (const TTagAttribute &a : A) {
        // align and valign are lowercased, so ALIGN=CENTER shows "center".
        if (a.Name == u"align")
            F[QStringLiteral("cbxTAlign")] = a.Value.toLower();
        else if (a.Name == u"valign")
            F[QStringLiteral("cbxVAlign")] = a.Value.toLower();
        else if (a.Name == u"width")
            ReadLength(F, QStringLiteral("edWidth"), QStringLiteral("cbxWidth"), a.Value, true);
        else if (a.Name == u"height")
            ReadLength(F, QStringLiteral("edHeight"), QStringLiteral("cbxHeight"), a.Value, true);
        else if (a.Name == u"nowrap")
            F[QStringLiteral("cbNowrap")] = Tick(true);
        else if (a.Name == u"rowspan")
            ReadNumber(F, QStringLiteral("edRowSpan"), a.Value);
        else if (a.Name == u"colspan")
            ReadNumber(F, QStringLiteral("edColSpan"), a.Value);
        else if (a.Name == u"bgcolor")
            ReadColorAttribute(F, QStringLiteral("pnlBgColor"), a.Value);
        else if (a.Name == u"bordercolor")
            ReadColorAttribute(F, QStringLiteral("pnlBorderColor"), a.Value);
        else if (a.Name == u"style")
            F[QStringLiteral(".StyleValue")] = a.Value;
        else if (a.Name == u"#tag#")
            F[QStringLiteral("cbHCell")] = Tick(a.Value.toLower() == u"th");
    }
    // Style declarations are read after the attributes and override them.
    if (!Prop(F, u"background-color").isEmpty())
        ReadColorDeclaration(F, QStringLiteral("pnlBgColor"), Prop(F, u"background-color"));
    if (!Prop(F, u"border-color").isEmpty())
        ReadColorDeclaration(F, QStringLiteral("pnlBorderColor"), Prop(F, u"border-color"));
    if (!Prop(F, u"width").isEmpty())
        ReadLength(F, QStringLiteral("edWidth"), QStringLiteral("cbxWidth"), Prop(F, u"width"), false);
    if (!Prop(F, u"height").isEmpty())
        ReadLength(F, QStringLiteral("edHeight"), QStringLiteral("cbxHeight"), Prop(F, u"height"), false);
    if (!Prop(F, u"text-align").isEmpty())
        F[QStringLiteral("cbxTAlign")] = Prop(F, u"text-align");
    if (!Prop(F, u"vertical-align").isEmpty())
        F[QStringLiteral("cbxVAlign")] = Prop(F, u"vertical-align");
    // white-space:nowrap in the style ticks the box; any other value leaves an attribute-set tick
    // as it is.
    if (Prop(F, u"white-space") == u"nowrap")
        F[QStringLiteral("cbNowrap")] = Tick(true);
}

void ConfirmCell(const TFieldSet &F, bool Edit, TSetAppData &R)
{
    const QString element = Ticked(F, QStringLiteral("cbHCell")) ? QStringLiteral("th") : QStringLiteral("td");
    auto span = [&](const char16_t *Field) {
        QString v = NumberOut(F, L(Field));
        // A span of "0" is written as "1".
        return v == u"0" ? QStringLiteral("1") : v;
    };
    QString a = u'<' + element, b = a;
    for (const char16_t *n : {u"align", u"valign", u"width", u"height", u"nowrap"})
        PutAttr(b, L(n), QString());
    const QString colspan = span(u"edColSpan");
    const QString rowspan = span(u"edRowSpan");
    // A span of "1" is passed with LeaveOut set.
    PutAttrToEither(a, b, colspan == u"1", colspan, QStringLiteral("colspan"));
    PutAttrToEither(a, b, rowspan == u"1", rowspan, QStringLiteral("rowspan"));
    PutAttr(b, QStringLiteral("bordercolor"), QString());
    PutAttr(b, QStringLiteral("bgcolor"), QString());
    QString style = Style(F);
    const QString width = LengthOut(F, QStringLiteral("edWidth"), QStringLiteral("cbxWidth"));
    const QString height = LengthOut(F, QStringLiteral("edHeight"), QStringLiteral("cbxHeight"));
    if (!width.isEmpty())
        SetStyleProperty(style, QStringLiteral("width"), width);
    if (!height.isEmpty())
        SetStyleProperty(style, QStringLiteral("height"), height);
    SetStyleProperty(style, QStringLiteral("text-align"), F.value(QStringLiteral("cbxTAlign")).trimmed());
    SetStyleProperty(style, QStringLiteral("vertical-align"), F.value(QStringLiteral("cbxVAlign")).trimmed());
    SetStyleProperty(style, QStringLiteral("background-color"), ColorOut(F, QStringLiteral("pnlBgColor")));
    SetStyleProperty(style, QStringLiteral("border-color"), ColorOut(F, QStringLiteral("pnlBorderColor")));
    SetStyleProperty(style, QStringLiteral("white-space"),
                     Ticked(F, QStringLiteral("cbNowrap")) ? QStringLiteral("nowrap") : QString());
    PutAttrToEither(a, b, false, style.trimmed(), QStringLiteral("style"));
    a += u'>';
    b += u'>';
    R.TextBuffA = a;
    if (Edit) {
        R.TextBuffB = b;
        // When editing, TextBuffC is the bare element name, "td" or "th".
        R.TextBuffC = element;
    } else {
        R.TextBuffB = QStringLiteral("</") + element + u'>';
    }
}

// ---- List ------------------------------------------------------------------

void OpenList(TFieldSet &F, bool Edit, const QList<TTagAttribute> &A)
{
    // A new list starts as a bullet list with start value 1.
    F[QStringLiteral("Stylebox")] = QStringLiteral("<default>");
    F[QStringLiteral("Numberbox")] = QStringLiteral("<default>");
    F[QStringLiteral("edImageS")] = QString();
    F[QStringLiteral("Startvaled")] = QStringLiteral("1");
    F[QStringLiteral("btnBullet")] = Tick(true);
    F[QStringLiteral("btnNumber")] = QString();
    F[QStringLiteral(".StyleValue")] = QString();
    if (!Edit)
        return;
    // The element's name decides the kind before "type" is read, wherever
    // the caller put it in the list.
    for (const TTagAttribute &a : A)
        if (a.Name == u"#tag#") {
            const bool bullet = a.Value.toLower() == u"ul";
            F[QStringLiteral("btnBullet")] = Tick(bullet);
            F[QStringLiteral("btnNumber")] = Tick(!bullet);
        }
    for (const TTagAttribute &a : A) {
        if (a.Name == u"type") {
            // type is read only for numbered lists. It matches an entry's first character with its
            // case, so "a" gives lower-alpha and "A" gives upper-alpha; an unmatched type keeps
            // <default>.
            if (!Ticked(F, QStringLiteral("btnBullet")))
                for (const QString &e : NumberStyles())
                    if (e.left(1) == a.Value) {
                        F[QStringLiteral("Numberbox")] = e;
                        break;
                    }
        } else if (a.Name == u"start") {
            ReadNumber(F, QStringLiteral("Startvaled"), a.Value);
        } else if (a.Name == u"style") {
            F[QStringLiteral(".StyleValue")] = a.Value;
        }
    }
    const QString image = Prop(F, u"list-style-image");
    if (!image.isEmpty()) {
        // Colons, the url( ) wrapper and quotes are stripped for the field, so url('img/dot.png')
        // shows img/dot.png. ReadDeclaration keeps the whole declaration for an untouched
        // write-back.
        QString v = image;
        v.remove(u':');
        v = v.trimmed();
        if (v.startsWith(QLatin1String("url("), Qt::CaseInsensitive))
            v = v.mid(4);
        if (v.endsWith(u')'))
            v.chop(1);
        v.remove(u'"');
        v.remove(u'\'');
        ReadDeclaration(F, QStringLiteral("edImageS"), v.trimmed(), image);
    }
    const QString type = Prop(F, u"list-style-type");
    // An unknown list-style-type shows <default>, yet the raw declaration is written back while
    // the box is untouched.
    if (!type.isEmpty())
        ReadDeclaration(F, QStringLiteral("Stylebox"), Pick(ListStyles(), type.toLower(), QStringLiteral("<default>")),
                        type);
}

void ConfirmList(const TFieldSet &F, bool Edit, TSetAppData &R)
{
    const bool numbered = Ticked(F, QStringLiteral("btnNumber"));
    const QString element = numbered ? QStringLiteral("ol") : QStringLiteral("ul");
    // TextBuffC always carries the element name, "ol" or "ul".
    R.TextBuffC = element;
    const QString numberBox = F.value(QStringLiteral("Numberbox"));
    // "1 (decimal)" gives type "1"; <default> gives an empty type.
    const QString typeNum = numberBox == u"<default>" ? QString() : numberBox.left(1);
    const QString start = NumberOut(F, QStringLiteral("Startvaled"));
    // The element's other declarations stay; only the list's two change.
    QString style = Style(F);
    const QString styleBox = F.value(QStringLiteral("Stylebox"));
    const QString image = F.value(QStringLiteral("edImageS")).trimmed();
    SetStyleProperty(style, QStringLiteral("list-style-type"),
                     DeclarationOut(F, QStringLiteral("Stylebox"), styleBox == u"<default>" ? QString() : styleBox));
    SetStyleProperty(
        style, QStringLiteral("list-style-image"),
        DeclarationOut(F, QStringLiteral("edImageS"),
                       image.isEmpty() ? QString() : QStringLiteral("url('") + image + QStringLiteral("')")));
    QString a = u'<' + element, b = a;
    if (numbered) {
        PutAttrToEither(a, b, false, typeNum, QStringLiteral("type"));
        // A start of "1" is passed with LeaveOut set.
        PutAttrToEither(a, b, start == u"1", start, QStringLiteral("start"));
    } else {
        // A bullet list passes an empty imagesrc through PutAttrToEither.
        PutAttrToEither(a, b, false, QString(), QStringLiteral("imagesrc"));
    }
    PutAttrToEither(a, b, false, style.trimmed(), QStringLiteral("style"));
    a += u'>';
    b += u'>';
    R.TextBuffA = a;
    R.TextBuffB = Edit ? b : QStringLiteral("</") + element + u'>';
}

// ---- Horizontal line -------------------------------------------------------

void OpenLine(TFieldSet &F, bool Edit, const QList<TTagAttribute> &A)
{
    // Width starts in % and height in px.
    F[QStringLiteral("edWidth")] = QString();
    F[QStringLiteral("edHeight")] = QString();
    F[QStringLiteral("cbxWidth")] = QStringLiteral("%");
    F[QStringLiteral("cbxHeight")] = QStringLiteral("px");
    F[QStringLiteral("pnlColor")] = QString();
    F[QStringLiteral("cbNoshade")] = QString();
    F[QStringLiteral(".StyleValue")] = QString();
    if (!Edit)
        return;
    // Only the style attribute is read; width, height, colour and border all come from its
    // declarations.
    for (const TTagAttribute &a : A)
        if (a.Name == u"style")
            F[QStringLiteral(".StyleValue")] = a.Value;
    if (!Prop(F, u"width").isEmpty())
        ReadLength(F, QStringLiteral("edWidth"), QStringLiteral("cbxWidth"), Prop(F, u"width"), false);
    if (!Prop(F, u"height").isEmpty())
        ReadLength(F, QStringLiteral("edHeight"), QStringLiteral("cbxHeight"), Prop(F, u"height"), false);
    if (!Prop(F, u"background-color").isEmpty())
        ReadColorDeclaration(F, QStringLiteral("pnlColor"), Prop(F, u"background-color"));
    const QString border = Prop(F, u"border");
    // A border of none, 0 or 0px ticks no-shading, and LineNoShading then fills an empty height
    // and colour.
    if (border == u"none" || border == u"0" || border == u"0px") {
        F[QStringLiteral("cbNoshade")] = Tick(true);
        LineNoShading(F);
    }
}

void ConfirmLine(const TFieldSet &F, const TGetAppData &D, TSetAppData &R)
{
    QString a = QStringLiteral("<hr"), b = a;
    QString style = Style(F);
    SetStyleProperty(style, QStringLiteral("width"), LengthOut(F, QStringLiteral("edWidth"), QStringLiteral("cbxWidth")));
    SetStyleProperty(style, QStringLiteral("height"),
                     LengthOut(F, QStringLiteral("edHeight"), QStringLiteral("cbxHeight")));
    SetStyleProperty(style, QStringLiteral("background-color"), ColorOut(F, QStringLiteral("pnlColor")));
    // An unticked box leaves whatever border the style already had.
    if (Ticked(F, QStringLiteral("cbNoshade"))) {
        // A border that already shows no shading stays as written.
        const QString border = GetStyleProperty(style, QStringLiteral("border")).trimmed();
        if (border != u"none" && border != u"0" && border != u"0px")
            SetStyleProperty(style, QStringLiteral("border"), QStringLiteral("none"));
    }
    PutAttrToEither(a, b, false, style.trimmed(), QStringLiteral("style"));
    CloseTagText(a, D.DocIsXHTML);
    CloseTagText(b, D.DocIsXHTML);
    R.TextBuffA = a;
    R.TextBuffB = b;
}

// ---- Form controls ---------------------------------------------------------

// Reads the attributes a form dialog knows into its fields: Text names map
// to fields as they are, Numbers to number fields, Ticks to check boxes.
struct TFieldMap
{
    // Kind 0 stores the value as text, 1 reads it through ReadNumber, and 2 ticks a box.
    const char16_t *Attribute;
    const char16_t *Field;
    int Kind; // 0 text, 1 number, 2 tick
};

void ReadMapped(TFieldSet &F, const QList<TTagAttribute> &A, std::initializer_list<TFieldMap> Map)
{
    // Every map entry is checked for each attribute, so an attribute listed under two fields fills
    // both.
    for (const TTagAttribute &a : A)
        for (const TFieldMap &m : Map)
            if (a.Name == m.Attribute) {
                if (m.Kind == 1)
                    ReadNumber(F, L(m.Field), a.Value);
                else if (m.Kind == 2) {
                    // Present, whatever its value (HTML's rule); the value
                    // is written back as it stood while the box stays ticked.
                    F[L(m.Field)] = Tick(true);
                    F[Orig(L(m.Field))] = a.Value;
                }
                else
                    F[L(m.Field)] = a.Value;
            }
}

// Sets each named field to an empty string, creating it when missing.
void Clear(TFieldSet &F, std::initializer_list<const char16_t *> Names)
{
    for (const char16_t *n : Names)
        F[L(n)] = QString();
}

void TickAttr(QString &A, QString &B, const TFieldSet &F, const char16_t *Field, const char16_t *Name)
{
    // A box that is ticked and was read from the tag writes the attribute's original value.
    // Otherwise the value is the attribute's own name, so checked gives checked="checked", and
    // LeaveOut is set when the box is unticked.
    const bool ticked = Ticked(F, L(Field));
    if (ticked && F.contains(Orig(L(Field))))
        PutAttr(A, L(Name), F.value(Orig(L(Field))));
    else
        PutAttrToEither(A, B, !ticked, L(Name), L(Name));
}

// Passes the field's text to PutAttrToEither without LeaveOut.
void Either(QString &A, QString &B, const TFieldSet &F, const char16_t *Field, const char16_t *Name)
{
    PutAttrToEither(A, B, false, F.value(L(Field)), L(Name));
}

// Like Either, but takes the value through NumberOut, so an untouched number field keeps its raw
// text.
void EitherNumber(QString &A, QString &B, const TFieldSet &F, const char16_t *Field, const char16_t *Name)
{
    PutAttrToEither(A, B, false, NumberOut(F, L(Field)), L(Name));
}

void OpenForm(TFieldSet &F, bool Edit, const QList<TTagAttribute> &A)
{
    Clear(F, {u"edName", u"edID", u"cbxTarget", u"cbxMethod", u"cbxEncod"});
    F[QStringLiteral("edAction")] = QStringLiteral("http://");
    if (Edit)
        ReadMapped(F, A,
                   {{u"name", u"edName", 0}, {u"id", u"edID", 0}, {u"action", u"edAction", 0},
                    {u"method", u"cbxMethod", 0}, {u"target", u"cbxTarget", 0}, {u"enctype", u"cbxEncod", 0}});
}

void ConfirmForm(const TFieldSet &F, bool Edit, TSetAppData &R)
{
    QString a = QStringLiteral("<form"), b = a;
    Either(a, b, F, u"edID", u"id");
    Either(a, b, F, u"edName", u"name");
    PutAttr(a, QStringLiteral("action"), F.value(QStringLiteral("edAction")));
    Either(a, b, F, u"cbxMethod", u"method");
    Either(a, b, F, u"cbxEncod", u"enctype");
    Either(a, b, F, u"cbxTarget", u"target");
    a += u'>';
    b += u'>';
    // Inserting leaves two line ends inside the form for its content, and TextBuffB is the closing
    // tag.
    if (Edit) {
        R.TextBuffA = a;
        R.TextBuffB = b;
    } else {
        R.TextBuffA = a + CrLf + CrLf;
        R.TextBuffB = QStringLiteral("</form>");
    }
}

void OpenTextBox(TFieldSet &F, bool Edit, const QList<TTagAttribute> &A)
{
    Clear(F, {u"edName", u"edID", u"edValue", u"edPlaceholder", u"edWidth", u"edMaxlength", u"edTab", u"edStep",
              u"edMin", u"edMax", u"cbDisabled", u"cbReadonly"});
    F[QStringLiteral("cbxType")] = QStringLiteral("<default>");
    if (!Edit)
        return;
    ReadMapped(F, A,
               {{u"name", u"edName", 0}, {u"id", u"edID", 0}, {u"value", u"edValue", 0}, {u"size", u"edWidth", 1},
                {u"tabindex", u"edTab", 1}, {u"maxlength", u"edMaxlength", 1}, {u"disabled", u"cbDisabled", 2},
                {u"readonly", u"cbReadonly", 2}, {u"step", u"edStep", 0}, {u"min", u"edMin", 0},
                {u"max", u"edMax", 0}, {u"placeholder", u"edPlaceholder", 0}});
    // The type is lowercased. A type outside TextBoxTypes shows <default>, which ConfirmTextBox
    // passes with LeaveOut set.
    for (const TTagAttribute &a : A)
        if (a.Name == u"type")
            F[QStringLiteral("cbxType")] = Pick(TextBoxTypes(), a.Value.toLower(), QStringLiteral("<default>"));
}

void ConfirmTextBox(const TFieldSet &F, const TGetAppData &D, TSetAppData &R)
{
    QString a = QStringLiteral("<input"), b = a;
    Either(a, b, F, u"edID", u"id");
    // name is always written, even when empty.
    PutAttr(a, QStringLiteral("name"), F.value(QStringLiteral("edName")));
    const QString type = F.value(QStringLiteral("cbxType"));
    PutAttrToEither(a, b, type == u"<default>", type, QStringLiteral("type"));
    EitherNumber(a, b, F, u"edWidth", u"size");
    Either(a, b, F, u"edValue", u"value");
    EitherNumber(a, b, F, u"edTab", u"tabindex");
    EitherNumber(a, b, F, u"edMaxlength", u"maxlength");
    Either(a, b, F, u"edPlaceholder", u"placeholder");
    Either(a, b, F, u"edStep", u"step");
    Either(a, b, F, u"edMin", u"min");
    Either(a, b, F, u"edMax", u"max");
    TickAttr(a, b, F, u"cbDisabled", u"disabled");
    TickAttr(a, b, F, u"cbReadonly", u"readonly");
    CloseTagText(a, D.DocIsXHTML);
    CloseTagText(b, D.DocIsXHTML);
    R.TextBuffA = a;
    R.TextBuffB = b;
}

void OpenButton(TFieldSet &F, bool Edit, const QList<TTagAttribute> &A)
{
    Clear(F, {u"edName", u"edID", u"edValue", u"edTab", u"cbDisabled"});
    F[QStringLiteral("cbxType")] = QStringLiteral("button");
    if (!Edit)
        return;
    ReadMapped(F, A,
               {{u"name", u"edName", 0}, {u"id", u"edID", 0}, {u"value", u"edValue", 0}, {u"tabindex", u"edTab", 1},
                {u"disabled", u"cbDisabled", 2}});
    // Any type other than button, submit or reset shows "button".
    static const QStringList types = {QStringLiteral("button"), QStringLiteral("submit"), QStringLiteral("reset")};
    for (const TTagAttribute &a : A)
        if (a.Name == u"type")
            F[QStringLiteral("cbxType")] = Pick(types, a.Value.toLower(), QStringLiteral("button"));
}

void ConfirmButton(const TFieldSet &F, const TGetAppData &D, TSetAppData &R)
{
    QString a = QStringLiteral("<input"), b = a;
    Either(a, b, F, u"edID", u"id");
    PutAttr(a, QStringLiteral("name"), F.value(QStringLiteral("edName")));
    // type and value are always written, even when empty.
    PutAttr(a, QStringLiteral("type"), F.value(QStringLiteral("cbxType")));
    PutAttr(a, QStringLiteral("value"), F.value(QStringLiteral("edValue")));
    EitherNumber(a, b, F, u"edTab", u"tabindex");
    TickAttr(a, b, F, u"cbDisabled", u"disabled");
    CloseTagText(a, D.DocIsXHTML);
    CloseTagText(b, D.DocIsXHTML);
    R.TextBuffA = a;
    R.TextBuffB = b;
}

void OpenCheckRadio(TFieldSet &F, const TGetAppData &D, bool Edit, const QList<TTagAttribute> &A)
{
    Clear(F, {u"edName", u"edID", u"edValue", u"edTab", u"cbChecked", u"cbDisabled"});
    // iData 1 makes this a radio button, otherwise a checkbox.
    F[QStringLiteral(".Radio")] = Tick(D.iData == 1);
    if (Edit)
        ReadMapped(F, A,
                   {{u"name", u"edName", 0}, {u"id", u"edID", 0}, {u"value", u"edValue", 0},
                    {u"tabindex", u"edTab", 1}, {u"checked", u"cbChecked", 2}, {u"disabled", u"cbDisabled", 2}});
}

void ConfirmCheckRadio(const TFieldSet &F, const TGetAppData &D, TSetAppData &R)
{
    QString a = QStringLiteral("<input"), b = a;
    Either(a, b, F, u"edID", u"id");
    PutAttr(a, QStringLiteral("name"), F.value(QStringLiteral("edName")));
    PutAttr(a, QStringLiteral("type"),
            Ticked(F, QStringLiteral(".Radio")) ? QStringLiteral("radio") : QStringLiteral("checkbox"));
    Either(a, b, F, u"edValue", u"value");
    EitherNumber(a, b, F, u"edTab", u"tabindex");
    TickAttr(a, b, F, u"cbChecked", u"checked");
    TickAttr(a, b, F, u"cbDisabled", u"disabled");
    CloseTagText(a, D.DocIsXHTML);
    CloseTagText(b, D.DocIsXHTML);
    R.TextBuffA = a;
    R.TextBuffB = b;
}

void OpenHidden(TFieldSet &F, bool Edit, const QList<TTagAttribute> &A)
{
    Clear(F, {u"edName", u"edID", u"edValue"});
    if (Edit)
        ReadMapped(F, A, {{u"name", u"edName", 0}, {u"id", u"edID", 0}, {u"value", u"edValue", 0}});
}

void ConfirmHidden(const TFieldSet &F, const TGetAppData &D, TSetAppData &R)
{
    QString a = QStringLiteral("<input"), b = a;
    Either(a, b, F, u"edID", u"id");
    PutAttr(a, QStringLiteral("type"), QStringLiteral("hidden"));
    Either(a, b, F, u"edName", u"name");
    Either(a, b, F, u"edValue", u"value");
    CloseTagText(a, D.DocIsXHTML);
    CloseTagText(b, D.DocIsXHTML);
    R.TextBuffA = a;
    R.TextBuffB = b;
}

void OpenListBox(TFieldSet &F, bool Edit, const QList<TTagAttribute> &A)
{
    Clear(F, {u"edName", u"edID", u"ItemList", u"edTab", u"cbDisabled", u"cbMultiple"});
    // A new list box starts with a size of 1.
    F[QStringLiteral("edHeight")] = QStringLiteral("1");
    if (Edit)
        ReadMapped(F, A,
                   {{u"name", u"edName", 0}, {u"id", u"edID", 0}, {u"size", u"edHeight", 1},
                    {u"tabindex", u"edTab", 1}, {u"multiple", u"cbMultiple", 2}, {u"disabled", u"cbDisabled", 2}});
}

void ConfirmListBox(const TFieldSet &F, bool Edit, TSetAppData &R)
{
    QString a = QStringLiteral("<select"), b = a;
    Either(a, b, F, u"edID", u"id");
    const QString name = F.value(QStringLiteral("edName"));
    // When editing, an empty name is left out; when inserting, name is always written.
    if (!name.isEmpty() || !Edit)
        PutAttr(a, QStringLiteral("name"), name);
    EitherNumber(a, b, F, u"edHeight", u"size");
    EitherNumber(a, b, F, u"edTab", u"tabindex");
    TickAttr(a, b, F, u"cbMultiple", u"multiple");
    TickAttr(a, b, F, u"cbDisabled", u"disabled");
    a += u'>';
    b += u'>';
    if (Edit) {
        R.TextBuffA = a;
        R.TextBuffB = b;
        return;
    }
    // Options are generated only when inserting, one per line. value is written only when set, and
    // a selected item gets selected="selected".
    for (const TListBoxItem &item : ListBoxItems(F)) {
        a += CrLf + QStringLiteral("<option");
        if (!item.Value.isEmpty())
            PutAttr(a, QStringLiteral("value"), item.Value);
        if (item.Selected)
            PutAttr(a, QStringLiteral("selected"), QStringLiteral("selected"));
        // The choice is element text: '<' and a bare '&' escaped as in values.
        QString choice = EscapeAttributeValue(item.Choice);
        // As element text the choice needs no quote escaping, so "&quot;" is turned back into a
        // quote: Fish & "chips" gives Fish &amp; "chips".
        choice.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        a += u'>' + choice + QStringLiteral("</option>");
    }
    R.TextBuffA = a + CrLf + QStringLiteral("</select>");
    R.TextBuffB = b;
}

void OpenTextArea(TFieldSet &F, const TGetAppData &D, bool Edit, const QList<TTagAttribute> &A)
{
    Clear(F, {u"edName", u"edID", u"edPlaceholder", u"edWidth", u"edLines", u"edTab", u"cbDisabled", u"cbReadonly"});
    // The editor's selected text is the starting content.
    F[QStringLiteral("edValue")] = D.EditorSelText;
    if (!Edit)
        return;
    ReadMapped(F, A,
               {{u"name", u"edName", 0}, {u"id", u"edID", 0}, {u"cols", u"edWidth", 1}, {u"rows", u"edLines", 1},
                {u"tabindex", u"edTab", 1}, {u"disabled", u"cbDisabled", 2}, {u"readonly", u"cbReadonly", 2},
                {u"placeholder", u"edPlaceholder", 0}});
    QString &value = F[QStringLiteral("edValue")];
    // Each "value" pseudo-attribute is added on its own line after any content already present.
    // For example, values "a" and "b" give "a", CR LF, "b". An empty first value, with nothing
    // before it, becomes a lone CR LF.
    for (const TTagAttribute &a : A)
        if (a.Name == u"value") {
            if (!value.isEmpty())
                value += CrLf + a.Value;
            else
                value = a.Value.isEmpty() ? CrLf : a.Value;
        }
}

void ConfirmTextArea(const TFieldSet &F, bool Edit, TSetAppData &R)
{
    QString a = QStringLiteral("<textarea"), b = a;
    Either(a, b, F, u"edID", u"id");
    PutAttr(a, QStringLiteral("name"), F.value(QStringLiteral("edName")));
    EitherNumber(a, b, F, u"edLines", u"rows");
    EitherNumber(a, b, F, u"edWidth", u"cols");
    EitherNumber(a, b, F, u"edTab", u"tabindex");
    Either(a, b, F, u"edPlaceholder", u"placeholder");
    TickAttr(a, b, F, u"cbDisabled", u"disabled");
    TickAttr(a, b, F, u"cbReadonly", u"readonly");
    a += u'>';
    b += u'>';
    const QString value = F.value(QStringLiteral("edValue"));
    // Inserting puts non-empty content between line ends inside the element. Editing returns the
    // opening tag with its close in TextBuffA, b in TextBuffB, and the content with the closing
    // tag in TextBuffC.
    if (!Edit) {
        if (!value.isEmpty())
            a += CrLf + value + CrLf;
        R.TextBuffA = a + QStringLiteral("</textarea>");
        return;
    }
    R.TextBuffA = a + QStringLiteral("</textarea>");
    R.TextBuffB = b;
    R.TextBuffC = value.isEmpty() ? QStringLiteral("</textarea>") : CrLf + value + CrLf + QStringLiteral("</textarea>");
}

// ---- Frames, meta, base ----------------------------------------------------

void OpenIframe(TFieldSet &F, bool Edit, const QList<TTagAttribute> &A)
{
    Clear(F, {u"edName", u"edSource", u"edWidth", u"edHeight", u"cbxVAlign", u"cbSeamless", u".StyleValue"});
    F[QStringLiteral("cbxScrollbars")] = QStringLiteral("<default>");
    if (!Edit)
        return;
    // The style attribute goes straight into .StyleValue through the text kind.
    ReadMapped(F, A,
               {{u"width", u"edWidth", 1}, {u"height", u"edHeight", 1}, {u"name", u"edName", 0},
                {u"src", u"edSource", 0}, {u"style", u".StyleValue", 0}});
    for (const TTagAttribute &a : A) {
        if (a.Name == u"seamless")
            F[QStringLiteral("cbSeamless")] = Tick(true);
        else if (a.Name == u"scrolling")
            F[QStringLiteral("cbxScrollbars")] = Pick(Scrollbars(), a.Value, QStringLiteral("<default>"));
    }
    if (!Prop(F, u"vertical-align").isEmpty())
        F[QStringLiteral("cbxVAlign")] = Prop(F, u"vertical-align");
}

void ConfirmIframe(const TFieldSet &F, bool Edit, TSetAppData &R)
{
    QString a = QStringLiteral("<iframe"), b = a;
    Either(a, b, F, u"edName", u"name");
    Either(a, b, F, u"edSource", u"src");
    EitherNumber(a, b, F, u"edWidth", u"width");
    EitherNumber(a, b, F, u"edHeight", u"height");
    const QString scrolling = F.value(QStringLiteral("cbxScrollbars"));
    // <default> is passed with LeaveOut set.
    PutAttrToEither(a, b, scrolling == u"<default>", scrolling, QStringLiteral("scrolling"));
    TickAttr(a, b, F, u"cbSeamless", u"seamless");
    QString style = Style(F);
    SetStyleProperty(style, QStringLiteral("vertical-align"), F.value(QStringLiteral("cbxVAlign")).trimmed());
    PutAttrToEither(a, b, false, style.trimmed(), QStringLiteral("style"));
    a += u'>';
    b += u'>';
    R.TextBuffA = a;
    R.TextBuffB = Edit ? b : QStringLiteral("</iframe>");
}

void ConfirmFrame(const TFieldSet &F, const TGetAppData &D, TSetAppData &R)
{
    // The frame dialog only inserts, so the tag is written without a b side.
    QString a = QStringLiteral("<frame");
    PutAttrIfSet(a, QStringLiteral("name"), F.value(QStringLiteral("edName")));
    PutAttrIfSet(a, QStringLiteral("src"), F.value(QStringLiteral("edSource")));
    const QString w = F.value(QStringLiteral("edWidth")), h = F.value(QStringLiteral("edHeight"));
    // "12" and "16" are the margin defaults set in OpenTagFields; a value equal to its default is
    // omitted.
    if (w != u"12")
        PutAttrIfSet(a, QStringLiteral("marginwidth"), w);
    if (h != u"16")
        PutAttrIfSet(a, QStringLiteral("marginheight"), h);
    // An unticked resizable box writes noresize="noresize".
    if (!Ticked(F, QStringLiteral("cbResizable")))
        PutAttr(a, QStringLiteral("noresize"), QStringLiteral("noresize"));
    const QString scrolling = F.value(QStringLiteral("cbxScrollbars"));
    if (scrolling != u"<default>")
        PutAttrIfSet(a, QStringLiteral("scrolling"), scrolling);
    CloseTagText(a, D.DocIsXHTML);
    R.TextBuffA = a;
}

QString FramesetUnit(const QString &Unit)
{
    // "relative" gives the "*" suffix, "percent" gives "%", and pixels give no suffix.
    if (Unit == u"relative")
        return QStringLiteral("*");
    if (Unit == u"percent")
        return QStringLiteral("%");
    return QString();
}

void ConfirmFrameset(const TFieldSet &F, TSetAppData &R)
{
    QString a = QStringLiteral("<frameset");
    // The type box supplies the attribute name itself ("cols" by default). For example, 200 in
    // pixels and 1 relative give cols="200,1*".
    PutAttr(a, F.value(QStringLiteral("cbType")),
            F.value(QStringLiteral("edFrame1")) + FramesetUnit(F.value(QStringLiteral("cbF1"))) + u',' +
                F.value(QStringLiteral("edFrame2")) + FramesetUnit(F.value(QStringLiteral("cbF2"))));
    PutAttrIfSet(a, QStringLiteral("framespacing"), F.value(QStringLiteral("edSpacing")));
    PutAttrIfSet(a, QStringLiteral("border"), F.value(QStringLiteral("edWidth")));
    // Unticking the border box writes frameborder="0".
    if (!Ticked(F, QStringLiteral("cbBorder")))
        PutAttr(a, QStringLiteral("frameborder"), QStringLiteral("0"));
    R.TextBuffA = a + u'>' + CrLf;
    R.TextBuffB = CrLf + QStringLiteral("</frameset>");
}

void ConfirmMeta(const TFieldSet &F, const TGetAppData &D, TSetAppData &R)
{
    const bool system = Ticked(F, QStringLiteral(".System"));
    QString a = QStringLiteral("<meta");
    // The .System tick chooses http-equiv instead of name.
    PutAttr(a, system ? QStringLiteral("http-equiv") : QStringLiteral("name"), F.value(QStringLiteral("Named")));
    PutAttr(a, QStringLiteral("content"), F.value(QStringLiteral("Contented")));
    CloseTagText(a, D.DocIsXHTML);
    R.TextBuffA = a;
}

void ConfirmMetaRefresh(const TFieldSet &F, const TGetAppData &D, TSetAppData &R)
{
    QString content = F.value(QStringLiteral("edSec"));
    const QString url = F.value(QStringLiteral("edUrl"));
    if (!url.isEmpty() && url != u"http://")
        content += QStringLiteral("; url=") + url;
    QString a = QStringLiteral("<meta");
    PutAttr(a, QStringLiteral("http-equiv"), QStringLiteral("refresh"));
    PutAttr(a, QStringLiteral("content"), content);
    CloseTagText(a, D.DocIsXHTML);
    R.TextBuffA = a;
}

bool ConfirmBase(const TFieldSet &F, const TGetAppData &D, TSetAppData &R, QString &Refusal)
{
    const QString url = F.value(QStringLiteral("edURL")), target = F.value(QStringLiteral("edTarget"));
    // At least one of URL and target is required; otherwise the confirm is refused with
    // MsgUrlOrTarget.
    if (url.isEmpty() && target.isEmpty()) {
        Refusal = MsgUrlOrTarget;
        return false;
    }
    QString a = QStringLiteral("<base");
    PutAttrIfSet(a, QStringLiteral("href"), url);
    PutAttrIfSet(a, QStringLiteral("target"), target);
    CloseTagText(a, D.DocIsXHTML);
    R.TextBuffA = a;
    return true;
}

} // namespace

// ---- Entries ---------------------------------------------------------------

const QList<TTagEntryInfo> &TagEntries()
{
    // An IData of -1 leaves the caller's iData as it is. 0 or 1 select a variant (form image,
    // radio, system meta) through EntrySnapshot.
    static const QList<TTagEntryInfo> list = {
        {TTagEntry::Link, u"LinkDialogEntry", u"Hyperlink", u"a", -1, 3, 6},
        {TTagEntry::Image, u"ImageDialogEntry", u"Image", u"img", 0, 2, 6},
        {TTagEntry::FormImage, u"FormImageDialogEntry", u"Image", u"img", 1, 2, 6},
        {TTagEntry::Table, u"TableDialogEntry", u"Table", u"table", -1, 2, 6},
        {TTagEntry::Cell, u"CellDialogEntry", u"Table Cell", u"td", -1, 3, 6},
        {TTagEntry::List, u"ListDialogEntry", u"List", u"ul", -1, 2, 6},
        {TTagEntry::Line, u"LineDialogEntry", u"Horizontal Line", u"hr", -1, 2, 6},
        {TTagEntry::Form, u"FormDialogEntry", u"Form", u"form", -1, 3, 6},
        {TTagEntry::TextBox, u"TextBoxDialogEntry", u"Text Box", u"input", -1, 2, 6},
        {TTagEntry::TextArea, u"TextAreaDialogEntry", u"Text Area", u"textarea", -1, 2, 7},
        {TTagEntry::Checkbox, u"CheckboxDialogEntry", u"Checkbox", u"input", 0, 2, 6},
        {TTagEntry::Radio, u"RadioDialogEntry", u"Checkbox", u"input", 1, 2, 6},
        {TTagEntry::Button, u"ButtonDialogEntry", u"Button", u"input", -1, 2, 6},
        {TTagEntry::Hidden, u"HiddenDialogEntry", u"Hidden Field", u"input", -1, 2, 6},
        {TTagEntry::ListBox, u"ListBoxDialogEntry", u"List Box", u"input", -1, 2, 6},
        {TTagEntry::Iframe, u"IframeDialogEntry", u"Inline Frame", u"iframe", -1, 3, 6},
        {TTagEntry::Frame, u"FrameDialogEntry", u"Frame", u"frame", -1, 2, 2},
        {TTagEntry::Frameset, u"FramesetDialogEntry", u"Frameset", u"frameset", -1, 3, 3},
        {TTagEntry::UserMeta, u"UserMetaDialogEntry", u"Meta Variable", u"meta", 0, 2, 2},
        {TTagEntry::SystemMeta, u"SystemMetaDialogEntry", u"Meta Variable", u"meta", 1, 2, 2},
        {TTagEntry::MetaRefresh, u"MetaRefreshDialogEntry", u"Meta Refresh", u"meta", -1, 2, 2},
        {TTagEntry::Base, u"BaseDialogEntry", u"Base", u"base", -1, 2, 2},
    };
    return list;
}

const TTagEntryInfo &TagEntryInfo(TTagEntry Entry)
{
    for (const TTagEntryInfo &e : TagEntries())
        if (e.Entry == Entry)
            return e;
    // An entry missing from the table falls back to the first one, the hyperlink.
    return TagEntries().front();
}

TGetAppData EntrySnapshot(TTagEntry Entry, const TGetAppData &Data)
{
    TGetAppData d = Data;
    const TTagEntryInfo &info = TagEntryInfo(Entry);
    // Returns a copy of Data with iData forced to the entry's IData when that is 0 or more.
    if (info.IData >= 0)
        d.iData = info.IData;
    return d;
}

bool EntryEdits(TTagEntry Entry, const TGetAppData &Data)
{
    const TTagEntryInfo &info = TagEntryInfo(Entry);
    // An entry edits only when its InsertCode and EditCode differ and the config's DoingReplace is
    // "true" (key matched without case).
    return info.InsertCode != info.EditCode && ReadConfigValue(Data.ConfigString, QStringLiteral("DoingReplace")) == u"true";
}

int EntryCode(TTagEntry Entry, const TGetAppData &Data)
{
    const TTagEntryInfo &info = TagEntryInfo(Entry);
    // Gives EditCode when EntryEdits is true and InsertCode otherwise.
    return EntryEdits(Entry, Data) ? info.EditCode : info.InsertCode;
}

TFieldSet OpenTagFields(TTagEntry Entry, const TGetAppData &Data)
{
    TFieldSet F;
    const bool edit = EntryEdits(Entry, Data);
    // sData is parsed only when editing, so inserting never reads stale attributes.
    const QList<TTagAttribute> A = edit ? ReadAttributeList(Data.sData) : QList<TTagAttribute>();
    switch (Entry) {
    case TTagEntry::Link: OpenLink(F, edit, A); break;
    case TTagEntry::Image:
    case TTagEntry::FormImage: OpenImage(F, Data, edit, A); break;
    case TTagEntry::Table: OpenTable(F, edit, A); break;
    case TTagEntry::Cell: OpenCell(F, edit, A); break;
    case TTagEntry::List: OpenList(F, edit, A); break;
    case TTagEntry::Line: OpenLine(F, edit, A); break;
    case TTagEntry::Form: OpenForm(F, edit, A); break;
    case TTagEntry::TextBox: OpenTextBox(F, edit, A); break;
    case TTagEntry::TextArea: OpenTextArea(F, Data, edit, A); break;
    case TTagEntry::Checkbox:
    case TTagEntry::Radio: OpenCheckRadio(F, Data, edit, A); break;
    case TTagEntry::Button: OpenButton(F, edit, A); break;
    case TTagEntry::Hidden: OpenHidden(F, edit, A); break;
    case TTagEntry::ListBox: OpenListBox(F, edit, A); break;
    case TTagEntry::Iframe: OpenIframe(F, edit, A); break;
    case TTagEntry::Frame:
        // Frame, frameset, meta and base take their defaults here and read no attributes.
        Clear(F, {u"edName", u"edSource", u"cbResizable"});
        F[QStringLiteral("edWidth")] = QStringLiteral("12");
        F[QStringLiteral("edHeight")] = QStringLiteral("16");
        F[QStringLiteral("cbxScrollbars")] = QStringLiteral("<default>");
        break;
    case TTagEntry::Frameset:
        Clear(F, {u"edSpacing", u"edFrame1", u"edFrame2", u"edWidth"});
        F[QStringLiteral("cbType")] = QStringLiteral("cols");
        F[QStringLiteral("cbF1")] = QStringLiteral("pixels");
        F[QStringLiteral("cbF2")] = QStringLiteral("pixels");
        F[QStringLiteral("cbBorder")] = Tick(true);
        break;
    case TTagEntry::UserMeta:
    case TTagEntry::SystemMeta:
        Clear(F, {u"Named", u"Contented"});
        F[QStringLiteral(".System")] = Tick(Data.iData == 1);
        break;
    case TTagEntry::MetaRefresh:
        F[QStringLiteral("edSec")] = QStringLiteral("0");
        F[QStringLiteral("edUrl")] = QStringLiteral("http://");
        break;
    case TTagEntry::Base: Clear(F, {u"edURL", u"edTarget"}); break;
    }
    return F;
}

bool ConfirmTagFields(TTagEntry Entry, const TFieldSet &F, const TGetAppData &D, TSetAppData &R, QString &Refusal)
{
    const bool edit = EntryEdits(Entry, D);
    // Results are built in a local r and copied to R only on success, so a refusal leaves R as it
    // was.
    TSetAppData r;
    switch (Entry) {
    case TTagEntry::Link: ConfirmLink(F, edit, r); break;
    case TTagEntry::Image:
    case TTagEntry::FormImage: ConfirmImage(F, D, edit, r); break;
    case TTagEntry::Table:
        if (!ConfirmTable(F, D, edit, r, Refusal))
            return false;
        break;
    case TTagEntry::Cell: ConfirmCell(F, edit, r); break;
    case TTagEntry::List: ConfirmList(F, edit, r); break;
    case TTagEntry::Line: ConfirmLine(F, D, r); break;
    case TTagEntry::Form: ConfirmForm(F, edit, r); break;
    case TTagEntry::TextBox: ConfirmTextBox(F, D, r); break;
    case TTagEntry::TextArea: ConfirmTextArea(F, edit, r); break;
    case TTagEntry::Checkbox:
    case TTagEntry::Radio: ConfirmCheckRadio(F, D, r); break;
    case TTagEntry::Button: ConfirmButton(F, D, r); break;
    case TTagEntry::Hidden: ConfirmHidden(F, D, r); break;
    case TTagEntry::ListBox: ConfirmListBox(F, edit, r); break;
    case TTagEntry::Iframe: ConfirmIframe(F, edit, r); break;
    case TTagEntry::Frame: ConfirmFrame(F, D, r); break;
    case TTagEntry::Frameset: ConfirmFrameset(F, r); break;
    case TTagEntry::UserMeta:
    case TTagEntry::SystemMeta: ConfirmMeta(F, D, r); break;
    case TTagEntry::MetaRefresh: ConfirmMetaRefresh(F, D, r); break;
    case TTagEntry::Base:
        if (!ConfirmBase(F, D, r, Refusal))
            return false;
        break;
    }
    R = r;
    return true;
}

// ---- Dialog behaviours -----------------------------------------------------

void ImageSourceTyped(TFieldSet &F, const QString &DocFileName)
{
    // While cbFix is ticked, typing a source leaves the size fields alone.
    if (Ticked(F, QStringLiteral("cbFix")))
        return;
    const QString source = F.value(QStringLiteral("edSource")).trimmed();
    // An address (a scheme, or "//") is no file beside the document.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    // A source with a scheme, such as http: or data:, or one starting with "//", is not a file
    // next to the document.
    if (source.isEmpty() || source.startsWith(QLatin1String("//")) || scheme.match(source).hasMatch())
        return;
    const QFileInfo doc(DocFileName);
    // A relative source needs an absolute document path whose folder exists.
    if (DocFileName.isEmpty() || !doc.isAbsolute() || !doc.dir().exists())
        return;
    QString path = doc.dir().filePath(source);
    // The source is tried as written, then percent-decoded, so "my%20pic.png" finds "my pic.png".
    // If neither is a file, width and height are cleared.
    if (!QFileInfo(path).isFile()) {
        // A source written as a URL path ("%20" for a blank).
        const QString decoded = doc.dir().filePath(QUrl::fromPercentEncoding(source.toUtf8()));
        if (!QFileInfo(decoded).isFile()) {
            F[QStringLiteral("edWidth")].clear();
            F[QStringLiteral("edHeight")].clear();
            return;
        }
        path = decoded;
    }
    int w = -1, h = -1;
    GetImageFileSize(path, w, h);
    // The size is set only when GetImageFileSize reports both sides as 0 or more; otherwise the
    // fields keep their values.
    if (w >= 0 && h >= 0) {
        F[QStringLiteral("edWidth")] = QString::number(w);
        F[QStringLiteral("edHeight")] = QString::number(h);
    }
}

void ImageGeneralPageShown(TFieldSet &F, bool Edit)
{
    // Runs once per opening, since .ResetGeneralTab is cleared below.
    if (!Ticked(F, QStringLiteral(".ResetGeneralTab")))
        return;
    for (const char16_t *n : {u"edWidth", u"edHeight"})
        if (F.value(L(n)) == u"0")
            F[L(n)].clear();
    F[QStringLiteral(".ResetGeneralTab")].clear();
    if (Edit) {
        // When editing, the width and height read at opening are restored, overriding the cleared
        // zeros.
        F[QStringLiteral("edWidth")] = F.value(QStringLiteral(".edgW"));
        F[QStringLiteral("edHeight")] = F.value(QStringLiteral(".edgH"));
    }
}

QString LinkQuickPick(const QString &Url, const QString &Prefix)
{
    QString u = Url;
    for (const char16_t *p : {u"http://", u"https://", u"ftp://", u"mailto:"})
        if (u.startsWith(L(p)))
            u = u.mid(L(p).size());
    return Prefix + u;
}

void LineNoShading(TFieldSet &F)
{
    // An unshaded line with no height would not show, so an empty or 0 height becomes 1 and an
    // empty colour becomes #000000.
    const QString h = F.value(QStringLiteral("edHeight"));
    if (h.isEmpty() || h == u"0")
        F[QStringLiteral("edHeight")] = QStringLiteral("1");
    if (F.value(QStringLiteral("pnlColor")).isEmpty())
        F[QStringLiteral("pnlColor")] = QStringLiteral("#000000");
}

bool TextBoxMaxLengthEnabled(const QString &Type)
{
    static const QStringList types = {QStringLiteral("text"), QStringLiteral("search"), QStringLiteral("tel"),
                                      QStringLiteral("url"),  QStringLiteral("email"),  QStringLiteral("password")};
    // Exact, case-sensitive match on the type name.
    return types.contains(Type);
}

bool TextBoxRangeShown(const QString &Type)
{
    // number, date and datetime-local show the step, min and max fields.
    return Type == u"number" || Type == u"date" || Type == u"datetime-local";
}

QList<TListBoxItem> ListBoxItems(const TFieldSet &F)
{
    QList<TListBoxItem> items;
    // ItemList holds one line per item: choice, "Yes" or "No", and value, separated by tabs. Only
    // "No" unselects, so a line holding just "Apple" is a selected item with no value.
    const QString text = F.value(QStringLiteral("ItemList"));
    if (text.isEmpty())
        return items;
    for (const QString &line : text.split(u'\n')) {
        const QStringList parts = line.split(u'\t');
        TListBoxItem item;
        item.Choice = parts.value(0);
        item.Selected = parts.value(1) != u"No";
        item.Value = parts.value(2);
        items << item;
    }
    return items;
}

void SetListBoxItems(TFieldSet &F, const QList<TListBoxItem> &Items)
{
    QStringList lines;
    for (const TListBoxItem &i : Items) {
        QString choice = i.Choice, value = i.Value;
        // One line and three columns per item.
        for (QString *s : {&choice, &value})
            s->replace(u'\t', u' ').replace(u'\n', u' ').remove(u'\r');
        lines << choice + u'\t' + (i.Selected ? QStringLiteral("Yes") : QStringLiteral("No")) + u'\t' + value;
    }
    F[QStringLiteral("ItemList")] = lines.join(u'\n');
}

void ListBoxAdd(TFieldSet &F, const TListBoxItem &Item)
{
    QList<TListBoxItem> items = ListBoxItems(F);
    // Without multiple selection, adding a selected item unselects all the others.
    if (Item.Selected && !Ticked(F, QStringLiteral("cbMultiple")))
        for (TListBoxItem &i : items)
            i.Selected = false;
    items << Item;
    SetListBoxItems(F, items);
}

bool ListBoxMayClearMultiple(const TFieldSet &F)
{
    int selected = 0;
    for (const TListBoxItem &i : ListBoxItems(F))
        selected += i.Selected ? 1 : 0;
    // True while at most one item is selected.
    return selected < 2;
}

// ---- Paragraph -------------------------------------------------------------

namespace {

// Links a style property to the number field and unit box that show it.
struct TParagraphLength
{
    const char16_t *Property;
    const char16_t *Number;
    const char16_t *Unit;
};

const TParagraphLength ParagraphLengths[] = {
    {u"margin-left", u"edMarginLeft", u"cbxMarginLeft"},     {u"margin-right", u"edMarginRight", u"cbxMarginRight"},
    {u"margin-top", u"edMarginTop", u"cbxMarginTop"},        {u"margin-bottom", u"edMarginBottom", u"cbxMarginBottom"},
    {u"word-spacing", u"edWordSpacing", u"cbxWordSpacing"}, {u"text-indent", u"edTextIndent", u"cbxTextIndent"},
};

} // namespace

// Code holds property=value lines. The first occurrence of a property wins, and values are
// trimmed.
TFieldSet OpenParagraphFields(const QString &Code)
{
    TFieldSet F;
    F[QStringLiteral("edTextAlign")] = QString();
    F[QStringLiteral("edLineHeight")] = QString();
    for (const TParagraphLength &l : ParagraphLengths) {
        F[L(l.Number)] = QString();
        F[L(l.Unit)] = QStringLiteral("px");
    }
    QMap<QString, QString> values;
    for (const TTagAttribute &a : ReadAttributeList(Code))
        if (!values.contains(a.Name))
            values[a.Name] = a.Value.trimmed();
    for (const TParagraphLength &l : ParagraphLengths) {
        const QString v = values.value(L(l.Property));
        if (!v.isEmpty())
            ReadLength(F, L(l.Number), L(l.Unit), v, false);
    }
    F[QStringLiteral("edTextAlign")] = values.value(QStringLiteral("text-align"));
    F[QStringLiteral("edLineHeight")] = values.value(QStringLiteral("line-height"));
    return F;
}

QString ConfirmParagraphFields(const TFieldSet &F)
{
    // Every key is written even when empty, so an empty margin gives "margin-left=" followed by CR
    // LF.
    QString code = QStringLiteral("text-align=") + F.value(QStringLiteral("edTextAlign")) + CrLf;
    for (const TParagraphLength &l : ParagraphLengths)
        code += L(l.Property) + u'=' + LengthOut(F, L(l.Number), L(l.Unit)) + CrLf;
    code += QStringLiteral("line-height=") + F.value(QStringLiteral("edLineHeight")) + CrLf;
    return code;
}

// ---- Media query -----------------------------------------------------------

const QStringList &MediaTypeNames()
{
    // The order here is also the order used when writing a media query.
    static const QStringList list = {QStringLiteral("all"),        QStringLiteral("braille"), QStringLiteral("embossed"),
                                     QStringLiteral("handheld"),   QStringLiteral("print"),   QStringLiteral("projection"),
                                     QStringLiteral("screen"),     QStringLiteral("speech"),  QStringLiteral("tty"),
                                     QStringLiteral("tv")};
    return list;
}

QString MediaTypeDescription(const QString &Type)
{
    // Parallel to MediaTypeNames by index.
    static const QStringList info = {
        QStringLiteral("Suitable for all devices."),
        QStringLiteral("Intended for braille tactile feedback devices."),
        QStringLiteral("Intended for paged braille printers."),
        QStringLiteral("Intended for handheld devices (typically small screen, monochrome, limited bandwidth)."),
        QStringLiteral("Intended for paged, opaque material and for documents viewed on screen in print preview mode."),
        QStringLiteral("Intended for projected presentations, for example projectors or print to transparencies."),
        QStringLiteral("Intended primarily for color computer screens."),
        QStringLiteral("Intended for speech synthesizers."),
        QStringLiteral("Intended for media using a fixed-pitch character grid, such as teletypes, terminals, or "
                       "portable devices with limited display capabilities. Authors should not use pixel units with "
                       "the \"tty\" media type."),
        QStringLiteral("Intended for television-type devices (low resolution, color, limited-scrollability screens, "
                       "sound available)."),
    };
    const qsizetype i = MediaTypeNames().indexOf(Type);
    // An unknown type gives "".
    return i < 0 ? QString() : info.value(i);
}

QString MediaQueryCondition(const TFieldSet &F)
{
    // cbxMediaTypes is a comma-separated list of ticked types. The output follows MediaTypeNames
    // order, not ticked order, and unknown or repeated names are dropped.
    const QStringList ticked = F.value(QStringLiteral("cbxMediaTypes")).split(u',', Qt::SkipEmptyParts);
    QStringList types;
    for (const QString &t : MediaTypeNames())
        if (ticked.contains(t))
            types << t;
    QString c = types.join(QStringLiteral(", "));
    const struct
    {
        const char16_t *Field, *Before, *After;
    } parts[] = {
        {u"edMaxWidth", u"(max-width:", u"px)"},
        {u"edMinWidth", u"(min-width: ", u"px)"},
        {u"edMaxDeviceWidth", u"(max-device-width: ", u"px)"},
        {u"edMinDeviceWidth", u"(min-device-width: ", u"px)"},
        {u"cbxOrientation", u"(orientation: ", u")"},
    };
    // Empty fields are skipped, and each added condition is joined with " and ". For example,
    // screen and print ticked with max width 600 give "print, screen and (max-width:600px)".
    for (const auto &p : parts) {
        const QString v = F.value(L(p.Field)).trimmed();
        if (v.isEmpty())
            continue;
        if (!c.isEmpty())
            c += QStringLiteral(" and ");
        c += L(p.Before) + v + L(p.After);
    }
    return c;
}

// ---- Meta viewport ---------------------------------------------------------

void TypicalViewport(TFieldSet &F)
{
    // Fills width=device-width and initial and maximum scale 1.0.
    F[QStringLiteral("edWidth")] = QStringLiteral("device-width");
    F[QStringLiteral("edInitialScale")] = QStringLiteral("1.0");
    F[QStringLiteral("edMaximumScale")] = QStringLiteral("1.0");
}

QString MetaViewportTag(const TFieldSet &F, bool Xhtml)
{
    QStringList parts;
    const struct
    {
        const char16_t *Field, *Name;
    } fields[] = {{u"edWidth", u"width="},
                  {u"edInitialScale", u"initial-scale="},
                  {u"edMaximumScale", u"maximum-scale="},
                  {u"edMinimumScale", u"minimum-scale="}};
    // Empty fields add nothing. For example, width device-width and initial scale 1.0 give
    // "width=device-width, initial-scale=1.0".
    for (const auto &f : fields) {
        const QString v = F.value(L(f.Field)).trimmed();
        if (!v.isEmpty())
            parts << L(f.Name) + v;
    }
    // An unticked cbUserScalable adds "user-scalable=no".
    if (!Ticked(F, QStringLiteral("cbUserScalable")))
        parts << QStringLiteral("user-scalable=no");
    QString tag = QStringLiteral("<meta");
    PutAttr(tag, QStringLiteral("name"), QStringLiteral("viewport"));
    PutAttr(tag, QStringLiteral("content"), parts.join(QStringLiteral(", ")));
    CloseTagText(tag, Xhtml);
    return tag;
}
