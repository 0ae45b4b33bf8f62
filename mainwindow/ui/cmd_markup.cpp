/*
 * Binds the markup commands (tags, head-section entries, scripts, style blocks, letter case and
 * entities) to the data actions, and every handler runs against the active document's editor. Most
 * tag commands share one path. TagAtCaret reads the start tag under the caret and gives 0-based
 * offsets. The command then either inserts or wraps fixed text, or passes the tag's attribute
 * lines to a tag dialog and applies the answer through ReplaceTagAttributes. The global hooks can
 * replace the clock, text prompts, file chooser and dialogs; the dialog commands do nothing while
 * their hook is unset. The last asset folder is kept in one static string and also handed to
 * StoreAssetsBrowseDirHook.
 */
#include "cmd_markup.h"

#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "dataactions.h"
#include "editprocs.h"
#include "editscope.h"
#include "editprocs_css.h"
#include "editprocs_html.h"
#include "hooks.h"
#include "openfiledialog.h"
#include "qf_editor.h"
#include "tagprocs.h"
#include "codetext.h"
#include "codecontext.h"
#include "appfolders.h"
#include "cmd_authoring.h"
#include "docloader.h"
#include "doctype.h"
#include "documentdialogs.h"
#include "langutil_markup.h"
#include "myunicode.h"
#include "qf_documents.h"
#include "textfile.h"

#include "easysource.h"

#include "easyedit.h"
#include "easykeys.h"
#include "searchutils.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

#include <initializer_list>
#include <utility>

// When set, Now() reads the time from this hook instead of the system clock, so the date and time
// stamps follow it.
std::function<QDateTime()> MarkupClockHook;
// Runs a tag dialog that returns nothing to this code; RunDialog reports false while it is unset.
std::function<void(TTagDialog, bool, const QString &)> RunAppDataExtensionHook;
// Runs a tag dialog and returns its answer, of which Code and TextA to TextC are read here.
std::function<TTagDialogAnswer(TTagDialog, bool, const QString &)> CallAppDataExtensionHook;
// Gets the finished viewport tag in the string; the flag passed is IsXhtmlSyntax(); false or an
// empty tag means nothing is inserted.
std::function<bool(QString &, bool)> ShowMetaViewportDialogHook;
// Receives every folder that SetAssetsBrowseDir stores.
std::function<void(const QString &)> StoreAssetsBrowseDirHook;
// Takes the caption, filter and start folder and replaces TFileChooser in PickAssetFile; an empty
// result counts as cancelled.
std::function<QString(const QString &, const QString &, const QString &)> MarkupOpenFileHook;
// Replaces QInputDialog in AskText with the same contract: Value comes in as the initial text, and
// the return says whether it was confirmed.
std::function<bool(const QString &, const QString &, QString &)> MarkupInputHook;

namespace {

// Every line break this file inserts is CRLF, and dialog texts and textarea content are split on
// CRLF as well.
const QString CrLf = QStringLiteral("\r\n");

QDateTime Now() { return MarkupClockHook ? MarkupClockHook() : QDateTime::currentDateTime(); }

// Value is both the initial text and the result, and it is only overwritten on confirm, so a
// cancel leaves the caller's text as it was.
bool AskText(const QString &Caption, const QString &Prompt, QString &Value)
{
    if (MarkupInputHook)
        return MarkupInputHook(Caption, Prompt, Value);
    bool ok = false;
    const QString v =
        QInputDialog::getText(QApplication::activeWindow(), Caption, Prompt, QLineEdit::Normal, Value, &ok);
    if (ok)
        Value = v;
    return ok;
}

// Null when no document is open; callers that use it outside On must check for that.
TChildForm *ActiveWindow() { return DocumentManager().ActiveChild(); }

// Gives 0 when no document is open, which matches none of the dt* types compared here.
int ActiveDocType()
{
    TChildForm *w = ActiveWindow();
    return w ? w->DocType : 0;
}

using TAttributes = std::initializer_list<std::pair<const char16_t *, const char16_t *>>;

// "<" element, each attribute as name="value", without the end.
QString TagStart(const QString &Element, TAttributes Attributes)
{
    // For example, TagStart("a", {{href, ""}}) gives <a href="" with no closing '>', and BareTag
    // drops the '<' to give a href="".
    QString t = u'<' + Element;
    for (const auto &[name, value] : Attributes)
        t += u' ' + QString::fromUtf16(name) + QStringLiteral("=\"") + QString::fromUtf16(value) + u'"';
    return t;
}

// The element and its attributes as InsertEmptyTag takes them.
QString BareTag(const QString &Element, TAttributes Attributes) { return TagStart(Element, Attributes).mid(1); }

// XHTML syntax needs the self-closing form.
QString BreakTag() { return IsXhtmlSyntax() ? QStringLiteral("<br />") : QStringLiteral("<br>"); }

// Binds a handler that runs only with an active document and editor.
void On(TDataActions &A, const char16_t *Name, std::function<void(TEasyEdit &E, TAction &Sender)> Handler)
{
    // The check runs at each call and not at binding, so a command fired without an open document
    // or editor does nothing.
    A.Bind(QString::fromUtf16(Name), [Handler = std::move(Handler)](TAction &Sender) {
        if (!ActiveWindow())
            return;
        if (TEasyEdit *e = GetActiveEditor())
            Handler(*e, Sender);
    });
}

// Before and After are captured by value, so the texts built at binding time are reused on every
// call.
void Wrap(TDataActions &A, const char16_t *Name, const QString &Before, const QString &After)
{
    On(A, Name, [Before, After](TEasyEdit &E, TAction &) { WrapSelection(E, Before, After); });
}


// ---------------------------------------------------------------------------
// The tag at the caret and the tag dialogs

class TEditAccess : public TEditorAccess
{
public:
    // Adapts the editor to the interface ReadTagAtCaret reads. It holds a reference only, so it
    // lives on the stack inside TagAtCaret.
    explicit TEditAccess(TEasyEdit &E) : FE(E) {}
    const TEasyStrings *TextSource() const override { return FE.Lines(); }
    int SelStart() const override { return FE.SelStart(); }
    int SelLength() const override { return FE.SelLength(); }

private:
    TEasyEdit &FE;
};

// Called after a dialog has changed a tag, so that the code features are refreshed.
void RefreshInspector() { InvokeCodeFeatures(1u); }

// Without the tag dialogs installed nothing is run (false).
bool RunDialog(TTagDialog Dialog, bool Edit, const QString &Attributes)
{
    if (!RunAppDataExtensionHook)
        return false;
    RunAppDataExtensionHook(Dialog, Edit, Attributes);
    return true;
}

// Answer is left untouched when the hook is unset, so callers test the return before reading it.
bool CallDialog(TTagDialog Dialog, bool Edit, const QString &Attributes, TTagDialogAnswer &Answer)
{
    if (!CallAppDataExtensionHook)
        return false;
    Answer = CallAppDataExtensionHook(Dialog, Edit, Attributes);
    return true;
}

using editscope::OneStep;

// From is a 0-based offset; a Length of 0 inserts Text and an empty Text deletes.
void ReplaceText(TEasyEdit &E, int From, int Length, const QString &Text)
{
    E.SetSelStart(From);
    E.SetSelLength(Length);
    E.SetSelText(Text);
}

// The href value of a tag text and where it sits (-1 when none).
qsizetype HrefValue(const QString &TagText, QString &Value, qsizetype &Length)
{
    // Matches a double-quoted or single-quoted href, compiled once. Group 2 is the double-quoted
    // value and group 3 the single-quoted one; an unquoted href does not match and gives -1.
    static const QRegularExpression re(QStringLiteral("\\bhref\\s*=\\s*(\"([^\"]*)\"|'([^']*)')"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(TagText);
    if (!m.hasMatch())
        return -1;
    // capturedStart gives -1 for a group whose branch did not match. For <a href='x.htm'> group 3
    // is used: Value is "x.htm", Length is 5, and the return is the offset of the x.
    const int group = m.capturedStart(2) >= 0 ? 2 : 3;
    Value = m.captured(group);
    Length = m.capturedLength(group);
    return m.capturedStart(group);
}

// Shift wraps the selection in an empty link; a caret outside an "a" start tag opens the insert
// dialog; otherwise the edit dialog's answer rewrites the tag.
void EditLink(TEasyEdit &E)
{
    if (ShiftKeyDown()) {
        WrapSelection(E, TagStart(QStringLiteral("a"), {{u"href", u""}}) + u'>', QStringLiteral("</a>"));
        return;
    }
    const TTagAtCaret tag = TagAtCaret(E);
    if (!tag.Found || tag.Name != QLatin1String("a")) {
        RunDialog(TTagDialog::Hyperlink, false, QString());
        return;
    }
    TTagDialogAnswer a;
    // Only answer code 6 leads to an edit. TextA is the new tag, and TextB goes to
    // ReplaceTagAttributes as its second argument.
    if (!CallDialog(TTagDialog::Hyperlink, true, tag.AttributeText, a) || a.Code != 6)
        return;
    QString newTag = a.TextA;
    QString href;
    qsizetype length = 0;
    const QString oldHref = tag.Value(QStringLiteral("href"));
    // Keeps the old mailto: parameters. With old mailto:a@x?cc=b@x and new mailto:c@x, the new
    // tag's href value becomes mailto:c@x?cc=b@x.
    if (oldHref.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
        const qsizetype at = HrefValue(newTag, href, length);
        if (at >= 0)
            newTag.replace(at, length, KeepMailParameters(oldHref, href));
    }
    ReplaceTagAttributes(E, newTag, a.TextB, true);
    RefreshInspector();
}

// The "a" start tag right before the image at ImageStart (0-based), with
// its closing tag right after the image's end; false when the image is not
// linked that way.
bool EnclosingLink(const QString &Text, int ImageStart, int ImageEnd, TMarkupTag &Open, TMarkupTag &Close)
{
    // The tag finders work in 1-based positions, which is why Position - 1 is used here as a
    // 0-based offset.
    TMarkupTag prev;
    if (!FindPrevTag(Text, ImageStart, QString(), prev) || prev.Name.compare(QLatin1String("a"), Qt::CaseInsensitive) != 0)
        return false;
    // Only whitespace may lie between the end of the "a" start tag and the image. Example:
    // Position 11 and Length 15 end at offset 25, so with the image at 26 only the one character
    // at 25 is checked.
    if (!Text.mid(prev.Position - 1 + prev.Length, ImageStart - (prev.Position - 1 + prev.Length)).trimmed().isEmpty())
        return false;
    Open = prev;
    TMarkupTag close;
    // The closing tag only has to be the next tag after the image; the text between them is not
    // checked for whitespace.
    if (!FindNextTag(Text, ImageEnd + 2, QString(), false, close)
        || close.Name.compare(QLatin1String("/a"), Qt::CaseInsensitive) != 0)
        return false;
    Close = close;
    return true;
}

// Works like EditLink, and also passes the surrounding link to the dialog and lets the answer add,
// change or remove that link.
void EditImage(TEasyEdit &E)
{
    if (ShiftKeyDown()) {
        InsertEmptyTag(BareTag(QStringLiteral("img"), {{u"src", u""}}), false);
        return;
    }
    const TTagAtCaret tag = TagAtCaret(E);
    if (!tag.Found || tag.Name != QLatin1String("img")) {
        RunDialog(TTagDialog::Image, false, QString());
        return;
    }
    // Read before the dialog; the link's href and target go in as ahref= and atarget= lines next
    // to the image's own attributes.
    QString text = CodeText(*E.Lines());
    TMarkupTag open, close;
    const bool linked = EnclosingLink(text, tag.Start, tag.End, open, close);
    QString attributes = tag.AttributeText;
    if (linked) {
        TTagData link;
        QStringList params;
        link.TagStart = open.Position;
        link.Params = &params;
        ParseTagParams(text, link);
        // A TTagAtCaret is filled only to reuse Value's quote-stripping lookup over the link's
        // parameters.
        TTagAtCaret l;
        l.Params = params;
        attributes += QStringLiteral("ahref=") + l.Value(QStringLiteral("href")) + CrLf + QStringLiteral("atarget=") +
                      l.Value(QStringLiteral("target")) + CrLf;
    }
    TTagDialogAnswer a;
    if (!CallDialog(TTagDialog::Image, true, attributes, a) || a.Code != 6)
        return;
    OneStep(E, [&] {
        // Measured before the replace so the caret can be put back at the same distance inside the
        // tag afterwards.
        const int caretInTag = E.SelStart() - tag.Start;
        ReplaceTagAttributes(E, a.TextA, a.TextB, true);
        // The replace has shifted the offsets, so the text is read again and the image is found
        // again at the caret.
        text = CodeText(*E.Lines());
        TTagAtCaret image = TagAtCaret(E);
        // TextC holds the link's start tag on its first line and the link attributes to remove on
        // the rest.
        const QString linkTag = a.TextC.section(CrLf, 0, 0);
        const QString linkRemove = a.TextC.section(CrLf, 1);
        if (image.Found && image.Name == QLatin1String("img")) {
            TMarkupTag o, c;
            const bool stillLinked = linked && EnclosingLink(text, image.Start, image.End, o, c);
            // The image is still linked and the dialog gives a tag, so the link's attributes are
            // replaced. o.Position, 1-based, used as a 0-based caret lands just after the link's
            // '<'.
            if (stillLinked && !linkTag.isEmpty()) {
                E.SetSelStart(o.Position);
                ReplaceTagAttributes(E, linkTag, linkRemove, true);
            } else if (!linked && !linkTag.isEmpty()) {
                ReplaceText(E, image.End + 1, 0, ApplyTagCase(QStringLiteral("</a>")));
                ReplaceText(E, image.Start, 0, ApplyTagCase(linkTag));
            } else if (stillLinked && linkTag.isEmpty()) {
                ReplaceText(E, c.Position - 1, c.Length, QString());
                ReplaceText(E, o.Position - 1, o.Length, QString());
            }
        }
        // Back into the image tag at the same place.
        text = CodeText(*E.Lines());
        // The image may have moved, so the <img match nearest the old tag.Start is taken. With
        // tag.Start 100 and matches at 40 and 106, the one at 106 wins.
        static const QRegularExpression img(QStringLiteral("<img\\b"), QRegularExpression::CaseInsensitiveOption);
        qsizetype at = -1;
        for (QRegularExpressionMatchIterator it = img.globalMatch(text); it.hasNext();) {
            const qsizetype p = it.next().capturedStart();
            if (at < 0 || std::abs(p - tag.Start) < std::abs(at - tag.Start))
                at = p;
        }
        // A caret that was at or before the '<' is placed 3 characters into the tag instead.
        if (at >= 0)
            E.SetSelStart(int(at) + (caretInTag > 0 ? caretInTag : 3));
    });
    RefreshInspector();
}

// List and cell: the dialog may change the tag's name.
void EditRenamable(TEasyEdit &E, TTagDialog Dialog, const QStringList &Names)
{
    // Used for lists and cells. Outside a matching tag, a cell opens the insert dialog; a list's
    // insert answer builds list items from the selected lines, and any positive code accepts it.
    const TTagAtCaret tag = TagAtCaret(E);
    if (!tag.Found || !Names.contains(tag.Name)) {
        if (Dialog == TTagDialog::Cell) {
            RunDialog(Dialog, false, QString());
            return;
        }
        TTagDialogAnswer a;
        if (CallDialog(Dialog, false, QString(), a) && a.Code > 0)
            InsertListFromLines(E, a.TextA, IndentUnit() + QStringLiteral("<li>"), QStringLiteral("</li>"), a.TextB);
        return;
    }
    TTagDialogAnswer a;
    // The tag's current name goes to the dialog as an extra #tag#= line after the attributes.
    if (!CallDialog(Dialog, true, tag.AttributeText + QStringLiteral("#tag#=") + tag.Name + CrLf, a)
        || a.Code != 6)
        return;
    OneStep(E, [&] {
        const int caret = E.SelStart();
        ReplaceTagAttributes(E, a.TextA, a.TextB, true);
        // TextC is the new name; an empty one, or the same name in any letter case, changes only
        // the attributes.
        const QString name = a.TextC.trimmed();
        if (name.isEmpty() || name.compare(tag.Name, Qt::CaseInsensitive) == 0)
            return;
        // The closing tag first, so the start tag's offsets stay valid.
        const QString text = LowerKeepingPositions(CodeText(*E.Lines()));
        TMarkupTag close;
        if (FindMatchingClosingTag(text, tag.End + 2, tag.Name, close))
            ReplaceText(E, close.Position, int(tag.Name.size()) + 1, ApplyTagCase(u'/' + name));
        // The old name is read from the current text so that its exact letters are replaced;
        // tag.Start + 1 skips the '<'.
        const QString original = CodeText(*E.Lines()).mid(tag.Start + 1, tag.Name.size());
        ReplaceText(E, tag.Start + 1, int(original.size()), ApplyTagCase(name));
        E.SetSelStart(caret);
    });
    RefreshInspector();
}

// The input types a command edits ("" is an input without a type).
bool InputTypeIs(const TTagAtCaret &Tag, const QStringList &Types)
{
    // Value gives "" both for a missing type and for type="", so both count as the empty type in
    // Types.
    if (!Tag.Found || Tag.Name != QLatin1String("input"))
        return false;
    return Types.contains(Tag.Value(QStringLiteral("type")).toLower());
}

// A dialog command: the Shift form (Bare: an empty tag; else Before/After
// wrap), and the dialog editing the tag at the caret when Edits says so.
void DialogCommand(TDataActions &A, const char16_t *Name, TTagDialog Dialog,
                   std::function<void(TEasyEdit &)> ShiftForm, std::function<bool(const TTagAtCaret &)> Edits)
{
    // ShiftForm may be null, and then Shift is ignored and the dialog runs. Edits may be null, and
    // then the dialog only ever inserts.
    On(A, Name, [Dialog, ShiftForm, Edits](TEasyEdit &E, TAction &Sender) {
        if (ShiftForm && ShiftKeyDown()) {
            ShiftForm(E);
            return;
        }
        const TTagAtCaret tag = TagAtCaret(E);
        bool edit = Edits && Edits(tag);
        QString attributes = edit ? tag.AttributeText : QString();
        if (edit && Dialog == TTagDialog::TextArea) {
            // A text area is edited with its closing tag; its content goes
            // to the dialog as value lines.
            const QString text = CodeText(*E.Lines());
            TMarkupBlock block;
            // Without a matching </textarea> the command falls back to inserting, with no
            // attributes.
            edit = GetEnclosingMarkupBlock(LowerKeepingPositions(text), tag.End + 2, QStringLiteral("textarea"), block);
            if (!edit)
                attributes.clear();
            else {
                QString content = text.mid(block.Position - 1, block.Contents.size());
                // One CRLF at each end is dropped, the ones the Shift form wraps with.
                // "\r\nab\r\ncd\r\n" gives value=ab and value=cd lines.
                if (content.startsWith(CrLf))
                    content.remove(0, 2);
                if (content.endsWith(CrLf))
                    content.chop(2);
                for (const QString &line : content.split(CrLf))
                    attributes += QStringLiteral("value=") + line + CrLf;
            }
        }
        RunDialog(Dialog, edit, attributes);
    });
}

// The name is compared exactly with the lowercased tag name, so callers pass lowercase names.
std::function<bool(const TTagAtCaret &)> TagIs(const char *Name)
{
    const QString n = QString::fromLatin1(Name);
    return [n](const TTagAtCaret &T) { return T.Found && T.Name == n; };
}

std::function<void(TEasyEdit &)> EmptyTag(const QString &Bare)
{
    return [Bare](TEasyEdit &) { InsertEmptyTag(Bare, false); };
}

std::function<void(TEasyEdit &)> WrapWith(const QString &Before, const QString &After)
{
    return [Before, After](TEasyEdit &E) { WrapSelection(E, Before, After); };
}

// A head-section command: Shift puts the bare tag into the head, else the
// dialog's two texts go there.
void HeadCommand(TDataActions &A, const char16_t *Name, const QString &Bare, TTagDialog Dialog)
{
    // The dialog here only inserts and never edits a tag. A cancelled dialog (code 0 or less)
    // returns before the status refresh.
    On(A, Name, [Bare, Dialog](TEasyEdit &E, TAction &Sender) {
        if (ShiftKeyDown()) {
            InsertEmptyTag(Bare, true);
        } else {
            TTagDialogAnswer a;
            if (!CallDialog(Dialog, false, QString(), a) || a.Code <= 0)
                return;
            QString word;
            InsertInHeadSection(E, a.TextA, a.TextB, GetActiveCodeData(word));
        }
        if (TChildForm *w = ActiveWindow())
            w->RefreshStatus();
    });
}

// Level comes from the action's Tag. In Markdown, level 3 gives the prefix "### " and nothing
// after the selection.
void Heading(TEasyEdit &E, int Level)
{
    if (ActiveDocType() == dtMarkdown) {
        WrapSelectionWith(E, QString(Level, u'#') + u' ', QString());
        return;
    }
    const QString n = QString::number(Level);
    WrapSelection(E, QStringLiteral("<h") + n + u'>', QStringLiteral("</h") + n + u'>');
}

// Markdown gets a per-line prefix with no enclosing list tags; HTML gets <ol> or <ul> with
// indented <li> items.
void List(TEasyEdit &E, bool Ordered)
{
    if (ActiveDocType() == dtMarkdown) {
        InsertListFromLines(E, QString(), Ordered ? QStringLiteral("1. ") : QStringLiteral("- "), QString(),
                            QString());
        return;
    }
    InsertListFromLines(E, Ordered ? QStringLiteral("<ol>") : QStringLiteral("<ul>"),
                        IndentUnit() + QStringLiteral("<li>"), QStringLiteral("</li>"),
                        Ordered ? QStringLiteral("</ol>") : QStringLiteral("</ul>"));
}

// An HTML5 doctype gets a span with a font-size style; any other gets a big or small element.
void BigSmall(TEasyEdit &E, bool Big)
{
    if (IsHtml5Doctype()) {
        InsertSpanStyle(QStringLiteral("font-size"), Big ? QStringLiteral("larger") : QStringLiteral("smaller"));
        return;
    }
    const QString tag = Big ? QStringLiteral("big") : QStringLiteral("small");
    WrapSelection(E, u'<' + tag + u'>', QStringLiteral("</") + tag + u'>');
}

// Uses the system locale's short formats. The text sits between a marker comment (DateStamp or
// TimeStamp) and an empty <!----> comment.
void Stamp(TEasyEdit &E, bool WithTime)
{
    const QLocale locale = QLocale::system();
    const QDateTime now = Now();
    QString text = locale.toString(now.date(), QLocale::ShortFormat);
    if (WithTime)
        text += u' ' + locale.toString(now.time(), QLocale::ShortFormat);
    InsertTagText(E, (WithTime ? QStringLiteral("<!--%TimeStamp%-->") : QStringLiteral("<!--%DateStamp%-->")) + text +
                         QStringLiteral("<!---->"));
}

void AddLineBreaks(TEasyEdit &E)
{
    // Every CRLF, CR or LF becomes a break tag plus CRLF, so "a\nb" becomes "a<br>\r\nb" without
    // XHTML syntax.
    if (E.SelType() == TEasySelType::slNone)
        return;
    QString text = E.SelText();
    if (text.isEmpty())
        return;
    text.replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")), BreakTag() + CrLf);
    E.SetSelText(ApplyTagCase(text));
}

// XHTML wraps the CSS in commented CDATA marks; the block goes into the head section and not at
// the caret.
void StyleBlock(TEasyEdit &E)
{
    QString before = ApplyTagCase(TagStart(QStringLiteral("style"), {{u"type", u"text/css"}}) + u'>') + CrLf;
    QString after = CrLf + ApplyTagCase(QStringLiteral("</style>"));
    if (IsXhtmlSyntax()) {
        before += QStringLiteral("/*<![CDATA[*/") + CrLf;
        after = CrLf + QStringLiteral("/*]]>*/") + after;
    }
    QString word;
    InsertInHeadSection(E, before, after, GetActiveCodeData(word));
    if (TChildForm *w = ActiveWindow())
        w->RefreshStatus();
}

// SVG is tested first, so an SVG document never gets the bare HTML5 <script> form.
void JavaScriptBlock(TEasyEdit &E)
{
    const QString start = TagStart(QStringLiteral("script"), {{u"type", u"text/javascript"}}) + u'>';
    QString before, after;
    if (ActiveDocType() == dtSVG) {
        before = start + CrLf + QStringLiteral("// <![CDATA[");
        after = QStringLiteral("// ]]>") + CrLf + QStringLiteral("</script>");
    } else if (IsHtml5Doctype()) {
        before = QStringLiteral("<script>");
        after = QStringLiteral("</script>");
    } else if (IsXhtmlSyntax()) {
        before = start + CrLf + QStringLiteral("/*<![CDATA[*/");
        after = QStringLiteral("/*]]>*/") + CrLf + QStringLiteral("</script>");
    } else {
        before = start + CrLf + QStringLiteral("<!--");
        after = QStringLiteral("//-->") + CrLf + QStringLiteral("</script>");
    }
    WrapSelection(E, before + CrLf, CrLf + after);
}

// Asks again until the name is not blank or the prompt is cancelled; the typed text is kept
// between tries.
void Function(TEasyEdit &E)
{
    QString name;
    for (;;) {
        if (!AskText(QStringLiteral("JavaScript Function"), QStringLiteral("Function name:"), name))
            return;
        if (!name.trimmed().isEmpty())
            break;
        DocumentPrompt(TDocPromptKind::Warning, QStringLiteral("Please specify the name of the function."), dpbOk);
    }
    InsertTextAtCaret(E, QStringLiteral("function ") + name.trimmed() + QStringLiteral("()") + CrLf + u'{' + CrLf +
                             CrLf + u'}');
}

// Shift inserts an empty script tag, and it omits type only for an HTML5 non-SVG document.
// Otherwise the picked file is linked by its path relative to the page.
void ScriptFile(TEasyEdit &E)
{
    if (ShiftKeyDown()) {
        const QString tag = IsHtml5Doctype() && ActiveDocType() != dtSVG
                                ? TagStart(QStringLiteral("script"), {{u"src", u""}})
                                : TagStart(QStringLiteral("script"), {{u"src", u""}, {u"type", u""}});
        InsertTagText(E, tag + u'>');
        return;
    }
    const QString file = PickAssetFile(
        QStringLiteral("Open"),
        QStringLiteral("All Script Files (*.js *.vbs *.vb);;JavaScript (*.js);;VBScript (*.vbs *.vb);;All Files (*)"));
    if (file.isEmpty())
        return;
    const bool svg = ActiveDocType() == dtSVG;
    // SVG script elements use href, while HTML uses src.
    QString tag = u'<' + QStringLiteral("script ") + (svg ? QStringLiteral("href") : QStringLiteral("src")) +
                  QStringLiteral("=\"") + DocumentRelativePath(file) + u'"';
    // Doc type 5 or a .vbs or .vb suffix gives the vbscript type; for other files an HTML5 non-SVG
    // page gets no type.
    const int fileType = DocTypeForFileName(file);
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (fileType == 5 || suffix == QLatin1String("vbs") || suffix == QLatin1String("vb"))
        tag += QStringLiteral(" type=\"text/vbscript\"");
    else if (!IsHtml5Doctype() || svg)
        tag += fileType == dtJavaScript ? QStringLiteral(" type=\"text/javascript\"") : QStringLiteral(" type=\"\"");
    InsertTagText(E, tag + QStringLiteral("></script>"));
}

// On a stylesheet link the picked file replaces that tag's attributes; otherwise a new link goes
// into the head. A cancelled pick returns before the status refresh.
void StyleSheetLink(TEasyEdit &E)
{
    const QString bare =
        BareTag(QStringLiteral("link"), {{u"rel", u"stylesheet"}, {u"type", u"text/css"}, {u"href", u""}});
    if (ShiftKeyDown()) {
        InsertEmptyTag(bare, true);
    } else {
        const TTagAtCaret tag = TagAtCaret(E);
        const bool edit = tag.Found && tag.Name == QLatin1String("link") &&
                          tag.Value(QStringLiteral("rel")).compare(QLatin1String("stylesheet"), Qt::CaseInsensitive) == 0;
        const QString file = PickAssetFile(QStringLiteral("Open"), QStringLiteral("CSS (*.css);;All Files (*)"));
        if (file.isEmpty())
            return;
        const QString link = TagStart(QStringLiteral("link"), {{u"rel", u"stylesheet"}, {u"type", u"text/css"}}) +
                             QStringLiteral(" href=\"") + DocumentRelativePath(file) + u'"' +
                             (IsXhtmlSyntax() ? QStringLiteral(" />") : QStringLiteral(">"));
        if (edit) {
            ReplaceTagAttributes(E, link, QString(), true);
        } else {
            QString word;
            InsertInHeadSection(E, ApplyTagCase(link), QString(), GetActiveCodeData(word));
        }
    }
    if (TChildForm *w = ActiveWindow())
        w->RefreshStatus();
}

// The selection with its special characters turned into entities or back.
void ConvertEntities(TEasyEdit &E, bool EntitiesToChars)
{
    // Does nothing without a selection or without the hook. An unchanged result leaves the
    // selection as it was; otherwise the converted text is selected again.
    if (E.SelLength() <= 0)
        return;
    const QString text = E.SelText();
    if (!ReplaceCharEntitiesHook)
        return;
    const QString converted = ReplaceCharEntitiesHook(text, EntitiesToChars);
    if (converted == text)
        return;
    const int start = E.SelStart();
    E.SetSelText(converted);
    E.SetSelStart(start);
    E.SetSelLength(int(converted.size()));
}

void TagCase(TEasyEdit &E, bool Upper, bool OnlyNames)
{
    UpperTags(E, ActiveDocType(), Upper, OnlyNames);
    if (TChildForm *w = ActiveWindow())
        w->RefreshStatus();
}

// The style elements of Text in order: each one's 0-based start and end
// (after its closing tag) and its content without comment and CDATA marks.
struct TStyleElement
{
    // From and To are 0-based; To is the offset just after </style>.
    int From = 0;
    int To = 0;
    QString Css;
};

// Returns an empty list when the text has no style element.
QList<TStyleElement> StyleElements(const QString &Text)
{
    QList<TStyleElement> list;
    const QString lower = LowerKeepingPositions(Text);
    TMarkupBlock block;
    int position = 1;
    // Positions are 1-based. The loop also stops when TagEnd does not move past position, so a
    // block that does not advance cannot loop forever.
    while (GetNextMarkupBlock(lower, position, QStringLiteral("style"), block) && block.TagEnd > position) {
        TStyleElement e;
        e.From = block.TagStart - 1;
        e.To = block.TagEnd - 1;
        QString css = Text.mid(block.Position - 1, block.Contents.size());
        for (const char16_t *mark : {u"<!--", u"-->", u"/*<![CDATA[*/", u"/*]]>*/"})
            css.remove(QString::fromUtf16(mark));
        e.Css = css.trimmed();
        list << e;
        position = block.TagEnd;
    }
    return list;
}

// Writes the content of all style elements to one chosen .css file, deletes the elements from the
// page, and links the sheet in the head.
void ConvertStyleBlocks(TEasyEdit &E)
{
    TChildForm *w = ActiveWindow();
    const QString text = CodeText(*E.Lines());
    const QList<TStyleElement> elements = StyleElements(text);
    QString css;
    for (const TStyleElement &e : elements)
        css += CrLf + e.Css;
    if (css.trimmed().isEmpty()) {
        DocumentPrompt(TDocPromptKind::Information, QStringLiteral("There are no style blocks or they all are empty."),
                       dpbOk);
        return;
    }
    // The link's href is relative to the page's folder, so an untitled page must be saved first.
    // Afterwards the window must still be active and titled.
    if (IsUntitledName(w->FName)) {
        if (DocumentPrompt(TDocPromptKind::Question,
                           QStringLiteral("The document must be saved before performing this action.\r\n\r\n"
                                          "Would you like to save it now?"),
                           dpbOk | dpbCancel) != dpbOk)
            return;
        SaveActiveDocument();
        if (DocumentManager().ActiveChild() != w || IsUntitledName(w->FName))
            return;
    }
    TSaveAsRequest request;
    request.Title = QStringLiteral("Save As");
    request.Folder = QFileInfo(w->FName).absolutePath();
    request.Filter = QStringLiteral("Cascading Style Sheets (*.css)\nAll Files (*.*)");
    request.FilterIndex = 1;
    request.DefaultSuffix = QStringLiteral("css");
    TSaveAsAnswer answer;
    // Without the save dialog hook the command ends quietly.
    if (!SaveAsDialogHook || !SaveAsDialogHook(request, answer) || answer.FileName.isEmpty())
        return;
    QString sheet = answer.FileName;
    // A name without any suffix gets .css, so a name such as "main" becomes "main.css".
    if (QFileInfo(sheet).suffix().isEmpty())
        sheet += QStringLiteral(".css");
    // The sheet is written (atomically) before the page changes, so a
    // failed write leaves the page as it was.
    if (!WriteTextFile(css, sheet, EncodingFromType(quint8(DefaultEncoding)))) {
        DocumentErrorMessage(QStringLiteral("Cannot write the file \"%1\".").arg(QDir::toNativeSeparators(sheet)));
        return;
    }
    // For a page in /site and a sheet at /site/css/a.css, href is "css/a.css".
    const QString href = QDir(QFileInfo(w->FName).absolutePath()).relativeFilePath(sheet);
    const QString link = TagStart(QStringLiteral("link"), {{u"rel", u"stylesheet"}}) + QStringLiteral(" href=\"") +
                         href + QStringLiteral("\" type=\"text/css\"") +
                         (IsXhtmlSyntax() ? QStringLiteral(" />") : QStringLiteral(">"));
    // One undo step restores the page.
    TCustomEasyEditSource *source = E.EditSource();
    source->BeginSourceUpdate(oprOther);
    source->LockUndo();
    // Every style element goes, each with the line break right after it;
    // from the last one so the earlier positions stay valid.
    for (qsizetype i = elements.size() - 1; i >= 0; --i) {
        // The offsets come from the text read before any deletion; the CRLF after an element is
        // removed with it.
        int to = elements[i].To;
        if (text.mid(to, 2) == CrLf)
            to += 2;
        E.SetSelStart(elements[i].From);
        E.SetSelLength(to - elements[i].From);
        E.SetSelText(QString());
    }
    // The caret is moved to the start before the head-section insert.
    E.SetSelStart(0);
    QString word;
    InsertInHeadSection(E, ApplyTagCase(link), QString(), GetActiveCodeData(word));
    source->UnlockUndo();
    source->EndSourceUpdate();
    w->RefreshStatus();
}

} // namespace


// Found stays false when there is no tag at the caret, when the name is empty, or when it is a
// closing tag. Start and End turn the reader's 1-based positions into 0-based offsets.
TTagAtCaret TagAtCaret(TEasyEdit &E)
{
    TTagAtCaret t;
    TEditAccess access(E);
    TTagData data;
    QStringList params;
    data.Params = &params;
    if (!ReadTagAtCaret(&access, data, t.AttributeText) || data.TagName.isEmpty() || data.TagName.startsWith(u'/'))
        return t;
    t.Found = true;
    t.Name = data.TagName.toLower();
    t.Start = data.TagStart - 1;
    t.End = data.TagEnd - 1;
    t.Params = params;
    return t;
}

// Params lines are name=value, matched by name in any letter case, and the first match wins.
// Matching outer quotes are stripped, so href="a.htm" gives a.htm. An attribute without '=' and a
// missing one both give "".
QString TTagAtCaret::Value(const QString &Attribute) const
{
    for (const QString &line : Params) {
        const qsizetype eq = line.indexOf(u'=');
        if ((eq < 0 ? line : line.left(eq)).compare(Attribute, Qt::CaseInsensitive) == 0) {
            QString v = eq < 0 ? QString() : line.mid(eq + 1);
            if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return QString();
}

// With no document or an untitled one, File is returned whole, with forward slashes.
QString DocumentRelativePath(const QString &File)
{
    TChildForm *w = DocumentManager().ActiveChild();
    if (!w || IsUntitledName(w->FName))
        return QDir::fromNativeSeparators(File);
    return QDir(QFileInfo(w->FName).absolutePath()).relativeFilePath(File);
}

namespace {
// A function-local static, so the folder starts empty and lasts for the life of the program.
QString &BrowseDirValue()
{
    static QString dir;
    return dir;
}
} // namespace

const QString &AssetsBrowseDir() { return BrowseDirValue(); }

// The hook is called on every set, even when the folder has not changed.
void SetAssetsBrowseDir(const QString &Folder)
{
    BrowseDirValue() = Folder;
    if (StoreAssetsBrowseDirHook)
        StoreAssetsBrowseDirHook(Folder);
}

// Starts in the remembered folder if it still exists, else in the page's folder, else in "". A
// picked file makes its folder the new remembered one.
QString PickAssetFile(const QString &Caption, const QString &Filter)
{
    QString folder = AssetsBrowseDir();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        TChildForm *w = ActiveWindow();
        folder = w && !IsUntitledName(w->FName) ? QFileInfo(w->FName).absolutePath() : QString();
    }
    const QString file = MarkupOpenFileHook
                             ? MarkupOpenFileHook(Caption, Filter, folder)
                             : TFileChooser::ChooseFileToOpen(QApplication::activeWindow(), Caption, folder, Filter);
    if (!file.isEmpty())
        SetAssetsBrowseDir(QFileInfo(file).absolutePath());
    return file;
}

// Adds the old mailto: parameters that are not subject and that the new href does not set,
// comparing names trimmed and in lowercase. Old ?subject=Hi&cc=b@x with new mailto:c@x gives
// mailto:c@x?cc=b@x; a new href that has its own cc keeps the old cc out.
QString KeepMailParameters(const QString &OldHref, const QString &NewHref)
{
    if (!OldHref.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return NewHref;
    const qsizetype q = OldHref.indexOf(u'?');
    if (q < 0)
        return NewHref;
    auto nameOf = [](const QString &Parameter) { return Parameter.section(u'=', 0, 0).trimmed().toLower(); };
    QStringList taken;
    const qsizetype nq = NewHref.indexOf(u'?');
    if (nq >= 0)
        for (const QString &p : NewHref.mid(nq + 1).split(u'&', Qt::SkipEmptyParts))
            taken << nameOf(p);
    QStringList kept;
    for (const QString &p : OldHref.mid(q + 1).split(u'&', Qt::SkipEmptyParts)) {
        const QString name = nameOf(p);
        if (name != QLatin1String("subject") && !taken.contains(name))
            kept << p;
    }
    if (kept.isEmpty())
        return NewHref;
    QString result = NewHref;
    // A new href with no '?' gets one; otherwise '&' is added unless the href already ends in '?'
    // or '&'.
    if (nq < 0)
        result += u'?';
    else if (!result.endsWith(u'?') && !result.endsWith(u'&'))
        result += u'&';
    return result + kept.join(u'&');
}

// "&Find..." gives "Find". Trailing dots are chopped before trimming, so "Find... " keeps its
// dots.
QString FeatureNameOfCaption(const QString &Caption)
{
    QString c = Caption;
    c.remove(u'&');
    while (c.endsWith(u'.'))
        c.chop(1);
    return c.trimmed();
}

// True for JavaScript documents and for JavaScript or PHP code at the caret.
bool TypesPlainKeys(int DocType, int CodeKind)
{
    return DocType == dtJavaScript || CodeKind == clJavaScript || CodeKind == clPHP;
}

// Called once with the action list; each command is bound by its action name.
void BindMarkupCommands(TDataActions &A)
{
    // Inserted or wrapped in the tag case.
    // In script and server code (and JavaScript documents) their keys,
    // Shift+Enter and Shift+Space, type what they type without Shift.
    On(A, u"ActHTMLBreak", [](TEasyEdit &E, TAction &) {
        QString word;
        if (TypesPlainKeys(GetActiveDocType(), GetActiveCodeData(word)))
            E.KeyDown(EasyKey::Return, 0);
        else
            InsertTagText(E, BreakTag());
    });
    On(A, u"ActHTMLSpace", [](TEasyEdit &E, TAction &) {
        QString word;
        if (TypesPlainKeys(GetActiveDocType(), GetActiveCodeData(word)))
            E.KeyPress(QStringLiteral(" "));
        else
            InsertTagText(E, QStringLiteral("&nbsp;"));
    });
    Wrap(A, u"ActHTMLParagraph", QStringLiteral("<p>"), QStringLiteral("</p>"));
    Wrap(A, u"ActHTMLRow", QStringLiteral("<tr>"), QStringLiteral("</tr>"));
    Wrap(A, u"ActHTMLCellTd", QStringLiteral("<td>"), QStringLiteral("</td>"));
    Wrap(A, u"ActHTMLSupScr", QStringLiteral("<sup>"), QStringLiteral("</sup>"));
    Wrap(A, u"ActHTMLSubScr", QStringLiteral("<sub>"), QStringLiteral("</sub>"));
    Wrap(A, u"ActHTMLNoframes", QStringLiteral("<noframes>"), QStringLiteral("</noframes>"));
    Wrap(A, u"ActNoscript", QStringLiteral("<noscript>") + CrLf, CrLf + QStringLiteral("</noscript>"));
    On(A, u"ActHTMLBig", [](TEasyEdit &E, TAction &) { BigSmall(E, true); });
    On(A, u"ActHTMLSmall", [](TEasyEdit &E, TAction &) { BigSmall(E, false); });
    // The level comes from each action's Tag and not from the order of this array.
    const char16_t *headings[] = {u"ActH1", u"ActH2", u"ActH3", u"ActH4", u"ActH5", u"ActH6"};
    for (const char16_t *h : headings)
        On(A, h, [](TEasyEdit &E, TAction &Sender) { Heading(E, Sender.Tag()); });
    On(A, u"ActHTMLUList", [](TEasyEdit &E, TAction &) { List(E, false); });
    On(A, u"ActHTMLOList", [](TEasyEdit &E, TAction &) { List(E, true); });
    Wrap(A, u"ActDocWrite", QStringLiteral("document.write("), QStringLiteral(")"));
    // The script calls keep their letter case.
    On(A, u"ActScriptAlert",
       [](TEasyEdit &E, TAction &) { WrapSelectionWith(E, QStringLiteral("alert(\""), QStringLiteral("\");")); });
    On(A, u"ActScriptConfirm",
       [](TEasyEdit &E, TAction &) { WrapSelectionWith(E, QStringLiteral("confirm(\""), QStringLiteral("\")")); });
    On(A, u"ActScriptPrompt", [](TEasyEdit &E, TAction &) {
        WrapSelectionWith(E, QStringLiteral("prompt(\""), QStringLiteral("\", \"\")"));
    });
    On(A, u"ActHTMLDateStamp", [](TEasyEdit &E, TAction &) { Stamp(E, false); });
    On(A, u"ActHTMLTimeStamp", [](TEasyEdit &E, TAction &) { Stamp(E, true); });
    On(A, u"ActAddLineBreaks", [](TEasyEdit &E, TAction &) { AddLineBreaks(E); });
    On(A, u"ActCharsToEntities", [](TEasyEdit &E, TAction &) { ConvertEntities(E, false); });
    On(A, u"ActEntitiesToChars", [](TEasyEdit &E, TAction &) { ConvertEntities(E, true); });

    // Tag commands: Shift forms, the dialogs inserting a tag or editing the
    // one at the caret.
    On(A, u"ActHTMLLink", [](TEasyEdit &E, TAction &) { EditLink(E); });
    On(A, u"ActHTMLImage", [](TEasyEdit &E, TAction &) { EditImage(E); });
    DialogCommand(A, u"ActHTMLLine", TTagDialog::Line, EmptyTag(QStringLiteral("hr")), TagIs("hr"));
    On(A, u"ActHTMLList", [](TEasyEdit &E, TAction &) {
        EditRenamable(E, TTagDialog::List, {QStringLiteral("ul"), QStringLiteral("ol")});
    });
    DialogCommand(A, u"ActHTMLTable", TTagDialog::Table,
                  WrapWith(QStringLiteral("<table>") + CrLf + IndentUnit() + QStringLiteral("<tr>") + CrLf +
                               IndentUnit() + IndentUnit() + QStringLiteral("<td>"),
                           QStringLiteral("</td>") + CrLf + IndentUnit() + QStringLiteral("</tr>") + CrLf +
                               QStringLiteral("</table>")),
                  TagIs("table"));
    On(A, u"ActHTMLCell", [](TEasyEdit &E, TAction &) {
        if (ShiftKeyDown())
            WrapSelection(E, QStringLiteral("<td>"), QStringLiteral("</td>"));
        else
            EditRenamable(E, TTagDialog::Cell, {QStringLiteral("td"), QStringLiteral("th")});
    });
    DialogCommand(A, u"ActHTMLForm", TTagDialog::Form,
                  WrapWith(TagStart(QStringLiteral("form"), {{u"action", u""}}) + u'>' + CrLf,
                           CrLf + QStringLiteral("</form>")),
                  TagIs("form"));
    // The text box edits an input without a type and the text-like input types listed.
    DialogCommand(A, u"ActHTMLTextBox", TTagDialog::TextBox, EmptyTag(BareTag(QStringLiteral("input"), {{u"name", u""}})),
                  [](const TTagAtCaret &T) {
                      return InputTypeIs(T, {QString(), QStringLiteral("date"), QStringLiteral("datetime-local"),
                                             QStringLiteral("email"), QStringLiteral("file"),
                                             QStringLiteral("password"), QStringLiteral("tel"),
                                             QStringLiteral("text"), QStringLiteral("time")});
                  });
    DialogCommand(A, u"ActHTMLTextArea", TTagDialog::TextArea,
                  WrapWith(TagStart(QStringLiteral("textarea"), {{u"name", u""}}) + u'>' + CrLf,
                           CrLf + QStringLiteral("</textarea>")),
                  [](const TTagAtCaret &T) { return T.Found && T.Name == QLatin1String("textarea"); });
    DialogCommand(A, u"ActHTMLCheckBox", TTagDialog::CheckBox,
                  EmptyTag(BareTag(QStringLiteral("input"), {{u"type", u"checkbox"}, {u"name", u""}})),
                  [](const TTagAtCaret &T) { return InputTypeIs(T, {QStringLiteral("checkbox")}); });
    DialogCommand(A, u"ActHTMLRadioButt", TTagDialog::RadioButton,
                  EmptyTag(BareTag(QStringLiteral("input"), {{u"type", u"radio"}, {u"name", u""}})),
                  [](const TTagAtCaret &T) { return InputTypeIs(T, {QStringLiteral("radio")}); });
    DialogCommand(A, u"ActHTMLListBox", TTagDialog::ListBox,
                  WrapWith(TagStart(QStringLiteral("select"), {{u"name", u""}, {u"size", u""}}) + u'>' + CrLf,
                           CrLf + QStringLiteral("</select>")),
                  TagIs("select"));
    // The button dialog also edits submit and reset inputs.
    DialogCommand(A, u"ActHTMLButton", TTagDialog::Button,
                  EmptyTag(BareTag(QStringLiteral("input"), {{u"type", u"button"}, {u"name", u""}, {u"value", u""}})),
                  [](const TTagAtCaret &T) {
                      return InputTypeIs(T, {QStringLiteral("button"), QStringLiteral("submit"), QStringLiteral("reset")});
                  });
    DialogCommand(A, u"ActHTMLFmImage", TTagDialog::FormImage,
                  EmptyTag(BareTag(QStringLiteral("input"), {{u"type", u"image"}, {u"name", u""}, {u"src", u""}})),
                  [](const TTagAtCaret &T) { return InputTypeIs(T, {QStringLiteral("image")}); });
    DialogCommand(A, u"ActHTMLHidden", TTagDialog::Hidden,
                  EmptyTag(BareTag(QStringLiteral("input"), {{u"type", u"hidden"}, {u"name", u""}})),
                  [](const TTagAtCaret &T) { return InputTypeIs(T, {QStringLiteral("hidden")}); });
    // These pass no Edits, so their dialogs always insert, even with the caret on such a tag.
    DialogCommand(A, u"ActHTMLFrameset", TTagDialog::Frameset,
                  WrapWith(QStringLiteral("<frameset>") + CrLf, CrLf + QStringLiteral("</frameset>")), nullptr);
    DialogCommand(A, u"ActHTMLFrame", TTagDialog::Frame, EmptyTag(BareTag(QStringLiteral("frame"), {{u"src", u""}})),
                  nullptr);
    DialogCommand(A, u"ActHTMLBase", TTagDialog::Base, EmptyTag(BareTag(QStringLiteral("base"), {{u"href", u""}})),
                  nullptr);
    // No Shift form, so the dialog runs with or without Shift.
    DialogCommand(A, u"ActHTMLIFrame", TTagDialog::IFrame, nullptr, TagIs("iframe"));

    // Head section.
    HeadCommand(A, u"ActHTMLUserMetaVar", BareTag(QStringLiteral("meta"), {{u"name", u""}, {u"content", u""}}),
                TTagDialog::UserMeta);
    HeadCommand(A, u"ActHTMLSysMetaVar", BareTag(QStringLiteral("meta"), {{u"http-equiv", u""}, {u"content", u""}}),
                TTagDialog::SysMeta);
    HeadCommand(A, u"ActHTMLMetaRef",
                BareTag(QStringLiteral("meta"), {{u"http-equiv", u"refresh"}, {u"content", u"5"}}),
                TTagDialog::MetaRefresh);
    On(A, u"ActHTMLMetaViewport", [](TEasyEdit &E, TAction &) {
        if (ShiftKeyDown()) {
            InsertEmptyTag(BareTag(QStringLiteral("meta"),
                                   {{u"name", u"viewport"},
                                    {u"content", u"width=device-width, initial-scale=1.0, maximum-scale=1.0"}}),
                           true);
        } else {
            // Without the hook nothing happens, not even the status refresh.
            if (!ShowMetaViewportDialogHook)
                return;
            QString tag;
            if (!ShowMetaViewportDialogHook(tag, IsXhtmlSyntax()) || tag.isEmpty())
                return;
            QString word;
            InsertInHeadSection(E, tag, QString(), GetActiveCodeData(word));
        }
        if (TChildForm *w = ActiveWindow())
            w->RefreshStatus();
    });
    On(A, u"ActHTMLStyle", [](TEasyEdit &E, TAction &) { StyleBlock(E); });
    On(A, u"ActHTMLSSLink", [](TEasyEdit &E, TAction &) { StyleSheetLink(E); });

    // Tags at the caret.
    On(A, u"ActSelectTag", [](TEasyEdit &E, TAction &) { SelectTag(E); });
    On(A, u"ActSelectContent", [](TEasyEdit &E, TAction &) { SelectTextBetweenTags(E); });
    On(A, u"ActSelectTagBlock", [](TEasyEdit &E, TAction &) { FindClosingTag(E); });
    On(A, u"ActDeleteTag", [](TEasyEdit &E, TAction &) { DelTag(E); });
    On(A, u"ActUpperTag", [](TEasyEdit &E, TAction &) { TagCase(E, true, false); });
    On(A, u"ActUpperTagName", [](TEasyEdit &E, TAction &) { TagCase(E, true, true); });
    On(A, u"ActLowerTag", [](TEasyEdit &E, TAction &) { TagCase(E, false, false); });
    On(A, u"ActLowerTagName", [](TEasyEdit &E, TAction &) { TagCase(E, false, true); });

    // Scripts.
    On(A, u"ActScript", [](TEasyEdit &E, TAction &) { ScriptFile(E); });
    On(A, u"ActJavaScript", [](TEasyEdit &E, TAction &) { JavaScriptBlock(E); });
    On(A, u"ActFunJS", [](TEasyEdit &E, TAction &) { Function(E); });

    // Style blocks to a style sheet, and the character map.
    On(A, u"ActHTMLConvertStyle", [](TEasyEdit &E, TAction &) { ConvertStyleBlocks(E); });
    // The character map only opens through its hook; the editor is not used.
    On(A, u"ActHTMLChar", [](TEasyEdit &, TAction &) {
        if (ShowSpecialCharactersHook)
            ShowSpecialCharactersHook();
    });
}
