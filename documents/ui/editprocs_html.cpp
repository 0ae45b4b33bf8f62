/*
 * Carries out HTML edits on an editor view: doctype detection from the first lines, tag insertion
 * with the tag case option, elements placed into the head section, and attributes of the tag
 * around the caret set, removed or renamed. Most edits read the whole text again, find the tag
 * with FindEnclosingTagStart and ParseTagParams, which give 1-based positions and 0 or less when
 * missing, and rewrite a span with ReplaceRange. Attribute lists given as tag text are parsed into
 * "name=value" lines and applied by one SetTagAttribute call each. Each call reads the text again,
 * so earlier edits cannot shift the offsets of later ones. The overloads without an editor use the
 * active one and do nothing, or return false, without it.
 */
#include "editprocs_html.h"

#include "childform.h"
#include "childformmanager.h"
#include "codetext.h"
#include "constants.h"
#include "editprocs.h"
#include "hooks.h"
#include "langutil_declarations.h"
#include "langutil_scan.h"
#include "proclib.h"
#include "programfolder.h"
#include "qf_editor.h"
#include "services.h"

#include "easyedit.h"
#include "easyeditwidget.h"
#include "easystrings.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <optional>

#include "editscope.h"

namespace {

using editscope::TSourceUpdate;
using editscope::TUndoGroup;
using editscope::Text;
using editscope::ReplaceRange;
using editscope::Select;






bool IsTagBlank(QChar C) { return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n'; }

// Only double quotes are escaped, so the value fits between double quotes: a"b becomes a&quot;b.
QString QuoteValue(const QString &Value)
{
    QString v = Value;
    v.replace(u'"', QStringLiteral("&quot;"));
    return v;
}

} // namespace

// ---------------------------------------------------------------------------
// Doctype and syntax

bool IsActiveDocumentSvg()
{
    TChildForm *f = DocumentManager().ActiveChild();
    return f && f->DocType == dtSVG;
}

QString DoctypeNameOf(TCustomEasyEdit *Editor)
{
    // When UseDoctype is off, or there is no editor or no lines, the default HTMLSpec is used.
    if (UseDoctype && Editor && Editor->Lines()) {
        // The declaration stands at the top: the search reads the leading
        // lines only, never the whole of a large document.
        const TEasyStrings &lines = *Editor->Lines();
        QString head;
        // Each line adds at most DoctypeSearchChars characters plus a line break, and reading
        // stops once head holds that many.
        for (int i = 0; i < lines.Count() && head.size() < DoctypeSearchChars; ++i) {
            const TEasyLineBlock &b = lines.Item(i).FText;
            head.append(b.TextData(), std::min<qsizetype>(b.TextLength(), DoctypeSearchChars));
            head += QLatin1String("\r\n");
        }
        const QString name = GetDoctypeName(head);
        // A name that is not in KnownHtmlSpecs falls back to HTMLSpec.
        if (!name.isEmpty() && KnownHtmlSpecs.contains(name))
            return name;
    }
    return HTMLSpec;
}

QString GetActiveDoctypeName() { return DoctypeNameOf(GetActiveEditor()); }

bool IsHtml5Doctype() { return GetActiveDoctypeName() == QLatin1String("HTML 5"); }

// SVG documents count as XHTML syntax whatever their doctype.
bool IsXhtmlSyntax() { return IsActiveDocumentSvg() || GetActiveDoctypeName().contains(QLatin1String("XHTML")); }

// ---------------------------------------------------------------------------
// Inserting tags

QString ApplyTagCase(const QString &Text)
{
    // Unchanged unless UpperCaseTags; UpperCaseTagNames goes to ConvertTagCase as its option.
    if (!UpperCaseTags)
        return Text;
    return ConvertTagCase(Text, true, UpperCaseTagNames);
}

void InsertTagText(TCustomEasyEdit &E, const QString &Text) { InsertTextAtCaret(E, ApplyTagCase(Text)); }

void InsertTagText(const QString &Text)
{
    if (TEasyEdit *e = GetActiveEditor())
        InsertTagText(*e, Text);
}

// Each half gets the tag case on its own before the selection is wrapped.
void WrapSelection(TCustomEasyEdit &E, const QString &Before, const QString &After)
{
    WrapSelectionWith(E, ApplyTagCase(Before), ApplyTagCase(After));
}

void WrapSelection(const QString &Before, const QString &After)
{
    if (TEasyEdit *e = GetActiveEditor())
        WrapSelection(*e, Before, After);
}

bool InsertEmptyTag(const QString &Name, bool IntoHead)
{
    // Returns false and inserts nothing while Shift is up. Example: "br" gives "<br />" under
    // XHTML syntax and "<br>" otherwise; IntoHead sends it to the head section.
    if (!ShiftKeyDown())
        return false;
    const QString tag = u'<' + Name + (IsXhtmlSyntax() ? QStringLiteral(" />") : QStringLiteral(">"));
    if (IntoHead)
        InsertInHeadSection(tag, QString());
    else
        InsertTagText(tag);
    return true;
}

void InsertInHeadSection(TCustomEasyEdit &E, const QString &Before, const QString &After, int Language)
{
    // 2.
    QString text = Text(E);
    const int s = E.SelStart();
    TMarkupBlock head;
    // The head block is searched in a lowercased copy from position 1.
    const bool hasHead = GetNextMarkupBlock(LowerCopy(text), 1, QStringLiteral("head"), head);
    // The head is used when it exists and the caret, 1-based as s + 1, is outside it, or whenever
    // Language is not 1. With the caret inside the head of a language-1 document, the pair is
    // wrapped at the caret instead.
    const bool useHead = hasHead && (head.TagStart >= s + 1 || s + 1 >= head.TagEnd || Language != 1);
    // 3.
    if (E.SelType() != TEasySelType::slNone)
        E.DeleteBlock();
    // 4.
    TMarkupTag end;
    // The text is read again because deleting the selection moved the offsets; p is the point of
    // "<" in "</head>".
    if (useHead && FindNextTag(LowerCopy(text = Text(E)), 1, QStringLiteral("/head"), false, end)) {
        const QPoint p = E.PosToTextPoint(end.Position - 1);
        const QString line = E.Lines()->GetStr(p.y());
        const int index = E.GetRealChar(p.y(), p.x());
        // When text stands before "</head>" on its line, the pair goes right there with line
        // breaks around it, so the new element gets a line of its own and "</head>" moves to the
        // next one.
        if (!line.left(index).trimmed().isEmpty()) {
            GoToTextPoint(E, p, true);
            WrapSelectionWith(E, QStringLiteral("\r\n") + ApplyTagCase(Before),
                              ApplyTagCase(After) + QStringLiteral("\r\n"));
        } else if (p.y() > 0) {
            const QString above = E.Lines()->GetStr(p.y() - 1);
            int n = 0;
            while (n < above.size() - 1 && above[n] == u' ')
                ++n;
            // At the start of the line: the blanks before "</head>" stay its own.
            GoToTextPoint(E, QPoint(0, p.y()), true);
            InsertIndentedPair(E, ApplyTagCase(Before), ApplyTagCase(After), QString(n, u' '), true);
        }
        return;
    }
    // 5.
    WrapSelection(E, Before, After);
}

void InsertInHeadSection(const QString &Before, const QString &After)
{
    TEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    QString word;
    // The active document's language number decides whether a caret inside the head keeps the pair
    // there.
    const int language = GetActiveCodeData(word);
    InsertInHeadSection(*e, Before, After, language);
}

void InsertSpanStyle(const QString &Property, const QString &Value)
{
    if (!GetActiveEditor())
        return;
    QString v = Value;
    // Double quotes become single ones, so the value cannot end the style attribute.
    v.replace(u'"', u'\'');
    WrapSelection(QStringLiteral("<span style=\"") + Property + QStringLiteral(": ") + v + QStringLiteral("\">"),
                  QStringLiteral("</span>"));
}

// ---------------------------------------------------------------------------
// Attributes

bool ReadTagAroundCaret(const TCustomEasyEdit &E, TTagData &Tag, QStringList &Params)
{
    const QString text = Text(E);
    Params.clear();
    // Tag.Params keeps the address of Params, so Tag is usable only while Params lives.
    Tag.Params = &Params;
    Tag.TagStart = FindEnclosingTagStart(text, E.SelStart());
    return Tag.TagStart > 0 && ParseTagParams(text, Tag);
}

bool HasTagParam(const QStringList &Params, const QString &Name)
{
    // Compares the part before "=", trimmed and ignoring case: ' Class = "x"' matches "class".
    for (const QString &p : Params)
        if (p.section(u'=', 0, 0).trimmed().compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool SetStyleAttributeProperty(TCustomEasyEdit &E, const QString &Property, const QString &Value)
{
    TTagData tag;
    QStringList params;
    if (!ReadTagAroundCaret(E, tag, params))
        return false;
    // The property is changed in the style text, double quotes are turned single, and the text is
    // written back unforced, so a style left empty removes the attribute.
    QString style = GetTagParamValue(tag, QStringLiteral("style"));
    SetStyleProperty(style, Property, Value);
    style.replace(u'"', u'\'');
    return SetTagAttribute(E, QStringLiteral("style"), style, false, false);
}

bool SetStyleAttributeProperty(const QString &Property, const QString &Value)
{
    TChildForm *f = DocumentManager().ActiveChild();
    if (!f)
        return false;
    QString word;
    f->GetCodeData(word);
    // GetCodeData is called before the cache is checked; the tag is edited only when the cache
    // holds valid HTML tag data with a start.
    if (!f->CodeDataCache.Data().Valid || f->CodeDataCache.Data().HtmlTagData.TagStart <= 0)
        return false;
    return SetStyleAttributeProperty(f->Editor->Editor(), Property, Value);
}

bool SetTagAttribute(TCustomEasyEdit &E, const QString &Name, const QString &Value, bool Force, bool RenameTag)
{
    // 1.
    const QString text = Text(E);
    TTagData tag;
    tag.TagStart = FindEnclosingTagStart(text, E.SelStart());
    if (tag.TagStart <= 0)
        return false;
    // 2.
    tag.SearchParam = Name;
    ParseTagParams(text, tag);
    // Nothing changes when there is no tag name or the tag's end does not come after its start.
    if (tag.TagName.isEmpty() || tag.TagEnd <= tag.TagStart)
        return false;
    // A value is written when there is one, or when Force is set with an empty value; otherwise
    // the attribute is removed.
    if (!Value.isEmpty() || Force) {
        // 3.
        const QString written = QuoteValue(Value);
        if (RenameTag) {
            // TagStart is the 1-based position of "<", so as a 0-based index it is the name's
            // first character. The new name goes in unescaped.
            ReplaceRange(E, tag.TagStart, int(tag.TagName.size()), Value);
            Select(E, tag.TagStart, int(Value.size()));
        } else if (tag.SearchValueLength > 0) {
            // The existing value span is replaced by the escaped value in double quotes, and the
            // selection, one past the replace start, covers only the value.
            ReplaceRange(E, tag.SearchValueStart - 1, tag.SearchValueLength, u'"' + written + u'"');
            Select(E, tag.SearchValueStart, int(written.size()));
        } else {
            QString name = Name;
            // Attribute names are upper-cased only when tags are upper-cased but tag names are
            // not.
            if (UpperCaseTags && !UpperCaseTagNames)
                name = name.toUpper();
            // Before "/>" or " />" (the blank stays out), else before ">".
            int at = tag.TagEnd - 1; // 0-based index of ">"
            if (text.size() > at && text[at] == u'>' && at > 0 && text[at - 1] == u'/') {
                --at;
                if (at > 0 && text[at - 1] == u' ')
                    --at;
            }
            const QString insert = u' ' + name + QStringLiteral("=\"") + written + u'"';
            ReplaceRange(E, at, 0, insert);
            Select(E, at + int(name.size()) + 3, int(written.size()));
        }
        return true;
    }
    // 4.
    if (tag.SearchValueLength > 0) {
        // Removal runs from the name, with the blanks before it kept, through the end of the
        // value. An attribute without a value is left alone, yet the result is still true.
        int from = tag.SearchParamStart; // 1-based, blanks before the name included
        while (from <= text.size() && IsTagBlank(text[from - 1]))
            ++from;
        const int to = tag.SearchValueStart + tag.SearchValueLength; // 1-based, after the value
        ReplaceRange(E, from - 1, to - from, QString());
        E.SetSelType(TEasySelType::slNone);
    }
    return true;
}

bool SetTagAttribute(const QString &Name, const QString &Value, bool Force, bool RenameTag)
{
    TEasyEdit *e = GetActiveEditor();
    return e && SetTagAttribute(*e, Name, Value, Force, RenameTag);
}

namespace {

bool ParseAttributeList(const QString &TagText, QStringList &Params)
{
    TTagData d;
    // The first "<" of TagText becomes a 1-based start; text without "<" gives 0 and fails.
    d.TagStart = int(TagText.indexOf(u'<')) + 1;
    d.Params = &Params;
    return d.TagStart > 0 && ParseTagParams(TagText, d);
}

void ClampCaretIntoTag(TCustomEasyEdit &E, int Caret)
{
    const QString text = Text(E);
    TTagData tag;
    // The tag is looked up at the current selection, and failing that at the saved caret.
    tag.TagStart = FindEnclosingTagStart(text, E.SelStart());
    if (tag.TagStart <= 0)
        tag.TagStart = FindEnclosingTagStart(text, Caret);
    if (tag.TagStart <= 0 || !ParseTagParams(text, tag))
        return;
    int p = Caret;
    // The caret is kept inside the tag. Example: with TagStart 1 and TagEnd 10, caret 0 becomes 2,
    // caret 12 becomes 9, and caret 5 stays.
    if (p <= tag.TagStart - 1)
        p = tag.TagStart + 1;
    else if (p > tag.TagEnd)
        p = tag.TagEnd - 1;
    E.SetSelStart(p);
}

void MergeAttributes(TCustomEasyEdit &E, const QString &NewTag, const QString &RemovalTag, bool Force,
                     bool &RemovalParsed)
{
    QStringList add, remove;
    RemovalParsed = false;
    if (!ParseAttributeList(NewTag, add))
        return;
    // Each parsed "name=value" line is set in turn. A line without "=" gives an empty value, which
    // Force writes and which otherwise removes the attribute.
    for (const QString &line : add) {
        const qsizetype eq = line.indexOf(u'=');
        SetTagAttribute(E, line.left(eq), eq < 0 ? QString() : line.mid(eq + 1), Force, false);
    }
    // Every attribute named in RemovalTag is removed; RemovalParsed reports whether RemovalTag
    // could be parsed.
    if (ParseAttributeList(RemovalTag, remove)) {
        RemovalParsed = true;
        for (const QString &line : remove)
            SetTagAttribute(E, line.section(u'=', 0, 0), QString(), false, false);
    }
}

} // namespace

void ReplaceTagAttributes(TCustomEasyEdit &E, const QString &NewTag, const QString &RemovalTag, bool KeepCaretInTag)
{
    TCustomEasyEditSource *src = E.EditSource();
    // The caret is saved before any edit, and nothing happens unless NewTag parses.
    const int caret = E.SelStart();
    QStringList probe;
    if (!ParseAttributeList(NewTag, probe))
        return;
    // The undo group and the source update live until the function returns, so they span every
    // edit below.
    TUndoGroup g(src);
    TSourceUpdate u(src);
    bool removal = false;
    // Forced, so attributes with empty values are written rather than removed. The caret goes back
    // into the tag only when asked and when RemovalTag parsed.
    MergeAttributes(E, NewTag, RemovalTag, true, removal);
    if (KeepCaretInTag && removal)
        ClampCaretIntoTag(E, caret);
}

void ApplyTagAttributesAndContent(TCustomEasyEdit &E, const QString &NewTag, const QString &RemovalTag,
                                  const QString &Content)
{
    TCustomEasyEditSource *src = E.EditSource();
    const int caret = E.SelStart();
    QStringList probe;
    if (!ParseAttributeList(NewTag, probe))
        return;
    TUndoGroup g(src);
    TSourceUpdate u(src);
    bool removal = false;
    // Unforced, so empty values remove their attributes; without a parsed RemovalTag the content
    // stays as it is.
    MergeAttributes(E, NewTag, RemovalTag, false, removal);
    if (!removal)
        return;
    const QString text = Text(E);
    TTagData tag;
    tag.TagStart = FindEnclosingTagStart(text, E.SelStart());
    if (tag.TagStart <= 0 || !ParseTagParams(text, tag))
        return;
    TMarkupBlock block;
    // The enclosing block with the same name is searched from just after the opening tag, in a
    // lowercased copy.
    if (!GetEnclosingMarkupBlock(LowerCopy(text), tag.TagEnd + 1, tag.TagName.toLower(), block))
        return;
    // From after the opening tag through the end of the closing tag.
    ReplaceRange(E, tag.TagEnd, block.TagEnd - 1 - tag.TagEnd, Content);
    E.SetSelType(TEasySelType::slNone);
    ClampCaretIntoTag(E, caret);
}

bool GetTagDataAtCaret(TTagData &Data, QString &ParamText)
{
    ParamText.clear();
    TChildForm *f = DocumentManager().ActiveChild();
    if (!f)
        return false;
    // Read from the cache rather than parsed again. Data.Params is cleared so it keeps no pointer
    // into the cache, and every parameter line, the last one too, is followed by \r\n.
    const TCodeStatusData &d = f->CodeDataCache.Data();
    if (!d.Valid || d.HtmlTagData.TagName.isEmpty())
        return false;
    Data = d.HtmlTagData;
    Data.Params = nullptr;
    for (const QString &line : f->CodeDataCache.Params())
        ParamText += line + QStringLiteral("\r\n");
    return true;
}

// ---------------------------------------------------------------------------
// Doctype, character set, lists

void InsertDoctype(TCustomEasyEdit &E, const QString &Doctype)
{
    TCustomEasyEditSource *src = E.EditSource();
    const QPoint old = E.CurrentPosition();
    // The caret is marked before the change and again after it.
    src->PlaceNavigateBackMark(old.y(), old.x(), QPoint(-1, -1), true);
    int start = 0, length = 0;
    FindDoctype(Text(E), start, length);
    // With no doctype found (start 0), the new one goes at the top followed by a blank line;
    // otherwise the old one, whose start is 1-based, is replaced. Markup data is reloaded
    // afterwards.
    if (start == 0)
        ReplaceRange(E, 0, 0, Doctype + QStringLiteral("\r\n\r\n"));
    else
        ReplaceRange(E, start - 1, length, Doctype);
    E.SetSelType(TEasySelType::slNone);
    const QPoint now = E.CurrentPosition();
    src->PlaceNavigateBackMark(now.y(), now.x(), QPoint(-1, -1), true);
    ReloadMarkupData(-1);
}

void SetMetaCharset(TCustomEasyEdit &E, const QString &Charset, bool Html5, bool Xhtml)
{
    const QString close = Xhtml ? QStringLiteral(" />") : QStringLiteral(">");
    const QString text = Text(E);
    const QString lower = LowerCopy(text);
    TMarkupTag meta;
    int from = 1;
    QString word;
    // Each meta tag is found in the lowercased copy and parsed on the original text. Under HTML 5
    // the hit is one with a charset value; otherwise it is one whose http-equiv is content-type.
    while (FindNextTag(lower, from, QStringLiteral("meta"), false, meta)) {
        TTagData d;
        d.TagStart = meta.Position;
        d.SearchParam = Html5 ? QStringLiteral("charset") : QStringLiteral("http-equiv");
        ParseTagParams(text, d);
        const bool hit = Html5 ? d.SearchValueLength > 0
                               : d.SearchValueLength > 0 && d.SearchValue.toLower() == QLatin1String("content-type");
        if (hit) {
            if (Html5) {
                // The caret moves to the found value first, so SetTagAttribute works on this meta
                // tag.
                GoToTextPosition(E, d.SearchValueStart, true);
                SetTagAttribute(E, QStringLiteral("charset"), Charset, false, false);
            } else {
                GoToTextPosition(E, d.SearchValueStart, true);
                SetTagAttribute(E, QStringLiteral("content"), QStringLiteral("text/html; charset=") + Charset, false,
                                false);
            }
            return;
        }
        // A zero-length match ends the scan; otherwise it goes on after the tag.
        if (meta.Length == 0)
            break;
        from = meta.Position + meta.Length;
    }
    QString language;
    // The language comes from the active document only when E is its editor; any other editor uses
    // 1.
    const int lang = DocumentManager().ActiveChild() && GetActiveEditor() == &E ? GetActiveCodeData(language) : 1;
    if (Html5)
        InsertInHeadSection(E, QStringLiteral("<meta charset=\"") + Charset + u'"' + close, QString(), lang);
    else
        InsertInHeadSection(E,
                            QStringLiteral("<meta http-equiv=\"content-type\" content=\"text/html; charset=") +
                                Charset + u'"' + close,
                            QString(), lang);
}

void SetMetaCharset(const QString &Charset)
{
    if (TEasyEdit *e = GetActiveEditor())
        SetMetaCharset(*e, Charset, IsHtml5Doctype(), IsXhtmlSyntax());
}

void InsertListFromLines(TCustomEasyEdit &E, const QString &ListOpen, const QString &ItemOpen,
                         const QString &ItemClose, const QString &ListClose)
{
    const QString sel = E.SelText();
    if (E.SelType() != TEasySelType::slNone && !sel.isEmpty()) {
        // Each line of the selection, split at any break style and trimmed, becomes one item, and
        // the final break is chopped. Example: "a\r\n b" with ul and li tags gives
        // "<ul>\r\n<li>a</li>\r\n<li>b</li>\r\n</ul>".
        QStringList lines = sel.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        QString out = ListOpen + QStringLiteral("\r\n");
        for (const QString &l : lines)
            out += ItemOpen + l.trimmed() + ItemClose + QStringLiteral("\r\n");
        out += ListClose + QStringLiteral("\r\n");
        out.chop(2);
        InsertTagText(E, out);
        return;
    }
    // Otherwise the list and item tags are wrapped around the selection, so any selected text
    // becomes its one item.
    WrapSelection(E, ListOpen + QStringLiteral("\r\n") + ItemOpen, ItemClose + QStringLiteral("\r\n") + ListClose);
}

