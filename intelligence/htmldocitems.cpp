/*
 * Scans an HTML text once and lists what it names and refers to as THtmlItems: tags (when asked
 * for), class and id values, form fields with their form, script and image sources, hyperlinks and
 * stylesheet links. Extractor matches against a lower-cased copy and takes values from the
 * original text. Its Run alternates between searching for the next "<" and reading a tag one
 * position at a time, with Sub choosing which attributes matter in the current tag. Comments,
 * declarations, "<? ?>" and "<% %>" blocks, quoted strings and script bodies are passed over. All
 * item positions are 1-based.
 */
#include "htmldocitems.h"
#include "jsxparser.h"
#include "searchutils.h"

namespace {

// Character 0 counts as blank, so the 0 that C returns beyond either end of the text reads as a
// blank.
bool IsBlank(char16_t c)
{
    return c == 0 || c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}
bool IsQuote(char16_t c)
{
    return c == u'"' || c == u'\'';
}
bool IsLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
enum TagKind { tkScript, tkImg, tkTable, tkA, tkBody, tkLink, tkTd, tkArea, tkForm, tkOther };

class Extractor
{
public:
    Extractor(const QString &Text, bool IncludeTags, THtmlItems &Items)
        : T(Text), L(LowerKeepingPositions(Text)), N(Text.size()), Tags(IncludeTags), Out(Items)
    {
    }

    // T is held by reference, so the caller's text must outlive the extractor. L has the same
    // indexes as T and is used for every comparison, so each string searched for must be lower
    // case.
    const QString &T;
    const QString L;
    const qsizetype N;
    const bool Tags;
    THtmlItems &Out;

    qsizetype P = 0; // 0-based
    int Sub = 0;     // 0 between tags, 1 class/id only, 2 full, 3 form tag
    TagKind Kind = tkOther;
    QString TagName;
    QString FieldType, FieldName, FormName;
    // FormCount counts every opening form tag, so a third form without a name is labelled "Form3".
    int FormCount = 0;
    // TagPos is the 0-based index of the current tag's "<", which makes TagPos + 2 the 1-based
    // position of the tag name.
    qsizetype TagPos = 0;
    bool InForm = false, InNoscript = false, InScript = false;
    bool RelStylesheet = false;
    // A link's href read before its rel attribute waits here until rel="stylesheet" turns up; the
    // next tag clears it.
    QString PendingHref;
    int PendingHrefStart = 0;

    char16_t C(qsizetype i) const { return i >= 0 && i < N ? L[i].unicode() : 0; }
    bool At(qsizetype i, QStringView s) const { return i >= 0 && QStringView(L).mid(i).startsWith(s); }

    void Add(const QString &Text, int Start, THtmlItemType Type, const QString &Form = {})
    {
        Out.push_back({Text, Start, Form, Type});
    }
    QString FormLabel() const { return FormName.isEmpty() ? QStringLiteral("Form%1").arg(FormCount) : FormName; }

    void SkipServer(qsizetype &p) const
    {
        // p is on "<". The block runs to "?>" when a "?" follows and to "%>" otherwise, and an
        // unclosed block takes the rest of the text.
        const qsizetype e = L.indexOf(C(p + 1) == u'?' ? u"?>" : u"%>", p + 2);
        p = e < 0 ? N : e + 2;
    }
    void SkipQuoted(qsizetype &p) const
    {
        const char16_t q = C(p);
        // There are no escapes: the string ends at the next identical quote or at the end of the
        // text.
        const qsizetype e = L.indexOf(QChar(q), p + 1);
        p = e < 0 ? N : e + 1;
    }

    // The word at p is an attribute name on its own: a blank before it and
    // a blank or "=" after it.
    bool AttrWord(qsizetype p, QStringView w) const
    {
        // The start of the text counts as a blank before the word, because C reads 0 there. A word
        // that ends the text is refused by the explicit length test, even though C would read a
        // blank after it.
        if (!At(p, w) || !IsBlank(C(p - 1)))
            return false;
        const char16_t a = C(p + w.size());
        return p + w.size() < N && (IsBlank(a) || a == u'=');
    }
    // After an attribute name at p: the value after "=", or false.
    bool ValueAfter(qsizetype &p, qsizetype NameLen, int &Start, QString &Value) const
    {
        qsizetype q = p + NameLen;
        while (q < N && IsBlank(C(q)))
            ++q;
        if (C(q) != u'=') {
            p += NameLen;
            return false;
        }
        // q + 2 is the 1-based position just after "=". ReadAttributeValue works in 1-based
        // positions, so p is turned back into a 0-based index afterwards.
        int pos = int(q) + 2;
        ReadAttributeValue(T, pos, Start, Value);
        p = pos - 1;
        return true;
    }
    // A quoted value after "=" only (ids, classes, form names).
    bool QuotedAfter(qsizetype &p, qsizetype NameLen, int &Start, QString &Value) const
    {
        qsizetype q = p + NameLen;
        while (q < N && IsBlank(C(q)))
            ++q;
        if (C(q) != u'=') {
            p += NameLen;
            return false;
        }
        ++q;
        while (q < N && IsBlank(C(q)))
            ++q;
        // An unquoted id, class or form name is not recorded. p stops on its first character, and
        // the scan then steps through it.
        if (!IsQuote(C(q))) {
            p = q;
            return false;
        }
        const qsizetype e = L.indexOf(QChar(C(q)), q + 1);
        const qsizetype end = e < 0 ? N : e;
        // q is the quote's 0-based index, so q + 2 is the 1-based position of the first character
        // inside the quotes. Without a closing quote the value runs to the end of the text.
        Start = int(q) + 2;
        Value = T.mid(q + 1, end - q - 1);
        p = e < 0 ? N : e + 1;
        return true;
    }

    void AddField()
    {
        if (FieldName.isEmpty())
            return;
        // select and textarea are decided by the tag name. An input is decided by its type
        // attribute, compared trimmed and in lower case; any other type, or none, stays
        // hltFormInput.
        THtmlItemType t = THtmlItemType::hltFormInput;
        if (TagName == u"select")
            t = THtmlItemType::hltFormSelect;
        else if (TagName == u"textarea")
            t = THtmlItemType::hltFormText;
        else {
            const QString ty = FieldType.trimmed().toLower();
            if (ty == u"radio")
                t = THtmlItemType::hltFormRadio;
            else if (ty == u"checkbox")
                t = THtmlItemType::hltFormCheck;
            else if (ty == u"hidden")
                t = THtmlItemType::hltFormHidden;
            else if (ty == u"button" || ty == u"submit" || ty == u"reset")
                t = THtmlItemType::hltFormButton;
            else if (ty == u"image")
                t = THtmlItemType::hltFormImage;
        }
        Add(FieldName, int(TagPos) + 2, t, FormLabel());
    }

    // A script body: strings, template strings, comments, regular
    // expressions and server blocks are passed over up to "</script>".
    void SkipScriptBody()
    {
        // The loop returns with P on the "<" of "</script" and InScript cleared, so Run next reads
        // it as a closing tag.
        while (P < N) {
            const char16_t c = C(P);
            if (c == u'<') {
                if (At(P, u"</script")) {
                    InScript = false;
                    return; // read as a closing tag
                }
                if (C(P + 1) == u'?' || C(P + 1) == u'%') {
                    SkipServer(P);
                    continue;
                }
                ++P;
            } else if (c == u'"' || c == u'\'') {
                qsizetype q = P + 1;
                // A quoted string ends at its quote or at the line end, and a backslash skips the
                // character after it.
                while (q < N && C(q) != c && C(q) != u'\n' && C(q) != u'\r')
                    q += C(q) == u'\\' ? 2 : 1;
                P = std::min(N, q + 1);
            } else if (c == u'`') {
                qsizetype q = P + 1;
                int depth = 0;
                // Inside a template, "${" raises the depth and "}" lowers it, and a backtick ends
                // the template only at depth 0.
                while (q < N && !(C(q) == u'`' && depth == 0)) {
                    if (C(q) == u'\\') {
                        q += 2;
                        continue;
                    }
                    if (C(q) == u'$' && C(q + 1) == u'{')
                        ++depth;
                    else if (C(q) == u'}' && depth > 0)
                        --depth;
                    ++q;
                }
                P = std::min(N, q + 1);
            } else if (c == u'/' && C(P + 1) == u'/') {
                while (P < N && C(P) != u'\n' && C(P) != u'\r' && !At(P, u"</script"))
                    ++P;
            } else if (c == u'/' && C(P + 1) == u'*') {
                const qsizetype e = L.indexOf(u"*/", P + 2);
                P = e < 0 ? N : e + 2;
            } else if (c == u'/') {
                if (C(P + 1) == u'=') {
                    P += 2;
                    continue;
                }
                qsizetype b = P;
                while (b > 0 && (C(b - 1) == u' ' || C(b - 1) == u'\t'))
                    --b;
                const char16_t pc = C(b - 1);
                // Looking back over blanks and tabs, a "/" after ")", "+", "-", a digit or a
                // letter is a division. After letters, a word that IsJsRegexKeyword accepts turns
                // it into a regular expression instead, as does any other character before it. So
                // "a / b" divides, while "x = /ab/" starts a regular expression.
                bool division = pc == u')' || pc == u'+' || pc == u'-' || IsDigit(pc) || (pc >= u'a' && pc <= u'z');
                if (division && pc >= u'a' && pc <= u'z') {
                    qsizetype w = b;
                    while (w > 0 && IsLetter(C(w - 1)))
                        --w;
                    division = !IsJsRegexKeyword(QStringView(L).mid(w, b - w));
                }
                if (division) {
                    ++P;
                    continue;
                }
                // A regular expression runs to the next unescaped "/" or to the line end.
                qsizetype q = P + 1;
                while (q < N && C(q) != u'/' && C(q) != u'\n' && C(q) != u'\r')
                    q += C(q) == u'\\' ? 2 : 1;
                P = std::min(N, q + 1);
            } else {
                // Any other text is skipped up to the next character that could start one of the
                // cases above.
                const qsizetype next = [&] {
                    qsizetype q = P + 1;
                    while (q < N) {
                        const char16_t d = C(q);
                        if (d == u'<' || d == u'"' || d == u'\'' || d == u'/' || d == u'`')
                            break;
                        ++q;
                    }
                    return q;
                }();
                P = next;
            }
        }
    }

    void OpenTag()
    {
        // A server block is skipped without changing Sub, so one inside a tag leaves the tag's
        // state as it was.
        if (C(P + 1) == u'?' || C(P + 1) == u'%') {
            SkipServer(P);
            return;
        }
        if (C(P + 1) == u'!') {
            if (At(P, u"<!--")) {
                const qsizetype e = L.indexOf(u"-->", P + 4);
                P = e < 0 ? N : e + 3;
            } else {
                const qsizetype e = L.indexOf(u'>', P + 1);
                P = e < 0 ? N : e + 1;
            }
            Sub = 0;
            return;
        }
        // Closing tags end form or noscript context and always leave script mode. SkipTagRest gets
        // the 1-based position of the "<" and steps past it before looking for ">".
        if (C(P + 1) == u'/') {
            if (At(P, u"</form"))
                InForm = false;
            if (At(P, u"</noscript"))
                InNoscript = false;
            int pos = int(P) + 1;
            SkipTagRest(T, pos);
            P = pos - 1;
            Sub = 0;
            InScript = false;
            return;
        }
        const qsizetype lt = P;
        qsizetype e = P + 1;
        while (e < N && !IsBlank(C(e)) && C(e) != u'>')
            ++e;
        // The name is read in lower case up to a blank or ">", with a trailing "/" dropped, so
        // "<BR/>" gives "br".
        TagName = L.mid(P + 1, e - P - 1);
        if (TagName.endsWith(u'/'))
            TagName.chop(1);
        Sub = 2;
        FieldType.clear();
        FieldName.clear();
        Kind = tkOther;
        RelStylesheet = false;
        PendingHref.clear();
        TagPos = lt;
        // A tag item is listed only when a letter follows "<", and never inside noscript. Its
        // Start is the 1-based position of the "<".
        if (Tags && !InNoscript && IsLetter(C(P + 1)))
            Add(TagName, int(lt) + 1, THtmlItemType::htTag);
        // blankAfter needs a real blank after the name; the 0 that C returns past the end does not
        // count. blankBefore also accepts a preceding ">" or the start of the text. The listed
        // resource tags need both, so the href in "x<a href=..." is not read, while a script tag
        // needs only the blank after its name.
        const bool blankAfter = IsBlank(C(e)) && e < N;
        const bool blankBefore = IsBlank(C(lt - 1)) || C(lt - 1) == u'>';
        if (TagName == u"noscript") {
            InNoscript = true;
            Sub = 1;
        } else if (TagName == u"form") {
            ++FormCount;
            InForm = true;
            Sub = 3;
            Kind = tkForm;
            FormName.clear();
        } else if (TagName == u"script" && blankAfter) {
            Kind = tkScript;
        } else if (blankAfter && blankBefore
                   && (TagName == u"a" || TagName == u"img" || TagName == u"td" || TagName == u"area"
                       || TagName == u"table" || TagName == u"link" || TagName == u"body")) {
            static const QString names[] = {"a", "img", "td", "area", "table", "link", "body"};
            static const TagKind kinds[] = {tkA, tkImg, tkTd, tkArea, tkTable, tkLink, tkBody};
            for (int i = 0; i < 7; ++i)
                if (TagName == names[i])
                    Kind = kinds[i];
        } else if (!(InForm && (TagName == u"input" || TagName == u"select" || TagName == u"textarea"))) {
            // This is reached by tags not matched above, except inputs, selects and textareas
            // inside a form, which keep Sub 2.
            Sub = 1;
        }
        P = e;
    }

    void InTag()
    {
        const char16_t c = C(P);
        int start = 0;
        QString value;
        // Inside a form, "type" and "name" are read; both are 4 letters long, and their first
        // letter tells them apart. On the form tag itself (Sub 3) only name is kept, as FormName.
        if (InForm && Sub >= 2 && (AttrWord(P, u"type") || AttrWord(P, u"name"))) {
            const bool isName = C(P) == u'n';
            if (QuotedAfter(P, 4, start, value)) {
                if (Sub == 3) {
                    if (isName)
                        FormName = value;
                } else if (isName) {
                    FieldName = value;
                } else {
                    FieldType = value;
                }
            }
            return;
        }
        const bool isClass = Sub != 3 && AttrWord(P, u"class");
        // Without tag items, the value is shown together with its tag, for example "main (div)".
        if (Sub != 3 && (isClass || AttrWord(P, u"id"))) {
            if (QuotedAfter(P, isClass ? 5 : 2, start, value))
                Add(Tags ? value : value + QStringLiteral(" (") + TagName + u')', start,
                    isClass ? THtmlItemType::hltClass : THtmlItemType::hltId);
            return;
        }
        if (IsQuote(c)) {
            SkipQuoted(P);
            return;
        }
        if (c == u'<') {
            OpenTag();
            return;
        }
        // "/>" records only an input field. It ends the tag without a form item and without
        // starting script mode.
        if (c == u'/' && C(P + 1) == u'>') {
            if (InForm && TagName == u"input")
                AddField();
            Sub = 0;
            P += 2;
            return;
        }
        // At ">", a field inside a form is added with whatever name and type were read, and a
        // field without a name adds nothing. A form tag adds its form item here instead. A script
        // tag that ends here starts script mode.
        if (c == u'>') {
            if (InForm) {
                if (TagName == u"input" || TagName == u"select" || TagName == u"textarea")
                    AddField();
                else if (Kind == tkForm)
                    Add(FormLabel(), int(TagPos) + 2, THtmlItemType::hltForm);
            }
            if (TagName == u"script")
                InScript = true;
            Sub = 0;
            ++P;
            return;
        }
        if (Sub == 2 && !InScript) {
            if (Kind == tkLink && AttrWord(P, u"rel")) {
                // rel must equal "stylesheet", ignoring case. It releases an href read earlier,
                // and it lets a later href be listed directly.
                if (ValueAfter(P, 3, start, value) && value.compare(u"stylesheet", Qt::CaseInsensitive) == 0) {
                    if (!PendingHref.isEmpty())
                        Add(PendingHref, PendingHrefStart, THtmlItemType::hltStyle);
                    PendingHref.clear();
                    RelStylesheet = true;
                }
                return;
            }
            // A script's src gives a script item, and an img, table or body src gives an image
            // item. The numbers passed are the attribute names' lengths.
            if ((Kind == tkScript || Kind == tkImg || Kind == tkTable || Kind == tkBody) && AttrWord(P, u"src")) {
                if (ValueAfter(P, 3, start, value))
                    Add(value, start, Kind == tkScript ? THtmlItemType::htlScript : THtmlItemType::hltImage);
                return;
            }
            if ((Kind == tkA || Kind == tkLink || Kind == tkArea) && AttrWord(P, u"href")) {
                if (ValueAfter(P, 4, start, value)) {
                    if (Kind != tkLink)
                        Add(value, start, THtmlItemType::hltHyperlink);
                    else if (RelStylesheet)
                        Add(value, start, THtmlItemType::hltStyle);
                    else {
                        PendingHref = value;
                        PendingHrefStart = start;
                    }
                }
                return;
            }
            if ((Kind == tkTable || Kind == tkBody || Kind == tkTd) && AttrWord(P, u"background")) {
                if (ValueAfter(P, 10, start, value))
                    Add(value, start, THtmlItemType::hltImage);
                return;
            }
        }
        // Any other character is passed one at a time, so an attribute name is recognised only at
        // its first letter, with a blank before it.
        ++P;
    }

    void Run()
    {
        while (P < N) {
            if (Sub == 0) {
                if (InScript) {
                    SkipScriptBody();
                    continue;
                }
                // Between tags only "<" matters; with none left, the scan ends.
                const qsizetype lt = L.indexOf(u'<', P);
                if (lt < 0)
                    return;
                P = lt;
                OpenTag();
            } else {
                InTag();
            }
        }
    }
};

} // namespace

// Pos comes in as the 1-based position after "=", and only blanks and tabs are skipped before the
// value. A quoted value runs to the matching quote (or to the end of the text), is trimmed, and
// leaves Pos after the quote. ValueStart is the 1-based position of the first character inside the
// quotes, taken before trimming.
void ReadAttributeValue(const QString &Text, int &Pos, int &ValueStart, QString &Value)
{
    const qsizetype n = Text.size();
    qsizetype p = std::max(0, Pos - 1);
    while (p < n && (Text[p] == u' ' || Text[p] == u'\t'))
        ++p;
    qsizetype start = p;
    if (p < n && IsQuote(Text[p].unicode())) {
        const QChar q = Text[p];
        start = p + 1;
        qsizetype e = Text.indexOf(q, start);
        if (e < 0)
            e = n;
        ValueStart = int(start) + 1;
        Value = Text.mid(start, e - start).trimmed();
        Pos = int(std::min(n, e + 1)) + 1;
        return;
    }
    // An unquoted value ends at a blank, "<", ">" or a quote, but a server block is taken whole,
    // so href=a.php?id=<?=$i?> keeps the block in the value.
    while (p < n) {
        const char16_t c = Text[p].unicode();
        if ((c == u'<') && p + 1 < n && (Text[p + 1] == u'?' || Text[p + 1] == u'%')) {
            const qsizetype e = Text.indexOf(Text[p + 1] == u'?' ? u"?>" : u"%>", p + 2);
            p = e < 0 ? n : e + 2;
            continue;
        }
        if (IsBlank(c) || c == u'>' || c == u'<' || IsQuote(c))
            break;
        ++p;
    }
    ValueStart = int(start) + 1;
    Value = Text.mid(start, p - start).trimmed();
    Pos = int(p) + 1;
}

// Starting from the 1-based Pos on a tag's "<", this steps one character unless it is already on
// ">". It then runs to just past the next ">" that lies outside quotes and server blocks, and Pos
// ends 1-based after it, or at length + 1.
void SkipTagRest(const QString &Text, int &Pos)
{
    const qsizetype n = Text.size();
    qsizetype p = std::max(0, Pos - 1);
    if (p < n && Text[p] != u'>')
        ++p;
    while (p < n) {
        const char16_t c = Text[p].unicode();
        if (c == u'>') {
            ++p;
            break;
        }
        if (c == u'<' && p + 1 < n && (Text[p + 1] == u'?' || Text[p + 1] == u'%')) {
            const qsizetype e = Text.indexOf(Text[p + 1] == u'?' ? u"?>" : u"%>", p + 2);
            p = e < 0 ? n : e + 2;
            continue;
        }
        if (IsQuote(c)) {
            const qsizetype e = Text.indexOf(Text[p], p + 1);
            p = e < 0 ? n : e + 1;
            continue;
        }
        ++p;
    }
    Pos = int(p) + 1;
}

void AppendHtmlItem(THtmlItems &Items, const THtmlItem &Item)
{
    Items.push_back(Item);
}

// Items is emptied first, so it holds only this text's items. They are in text order, except that
// a link href held back for its rel attribute is listed when the rel attribute comes.
void ExtractHtmlItems(const QString &Text, bool IncludeTags, THtmlItems &Items)
{
    Items.clear();
    Extractor(Text, IncludeTags, Items).Run();
}
