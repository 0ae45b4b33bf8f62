/*
 * Binds the CSS toolbar and menu commands. Most run through On, which runs them only with an
 * active window and editor. Where the change goes is chosen by CaretContext: inside a CSS rule the
 * rule's declaration is written, on an HTML tag its style attribute, and elsewhere new markup or a
 * span wraps the selection. The dialogs come from hooks installed elsewhere, and several commands
 * do nothing while their hook is empty; the two wizards fall back to built-in dialogs.
 * ApplyCssToolbarValue applies toolbar values by the same rule, and LeadingRuleInsertPosition
 * keeps inserted rules after a leading @charset.
 */
#include "cmd_css.h"
#include "newdocs.h"

#include "childform.h"
#include "childformmanager.h"
#include "cmd_markup.h"
#include "codecontext.h"
#include "colorpicker.h"
#include "constants.h"
#include "dataactions.h"
#include "editprocs.h"
#include "editscope.h"
#include "editprocs_css.h"
#include "editprocs_html.h"
#include "hooks.h"
#include "qf_editor.h"
#include "codetext.h"
#include "langutil_declarations.h"
#include "newdocuments.h"

#include "easyedit.h"

#include <QApplication>
#include <QRegularExpression>

std::function<bool(QString &, int, const QString &, bool)> ShowEditValueDialogHook;
std::function<bool(QString &, QString &)> ShowSelectFontDialogHook;
std::function<bool(QString &, const QString &)> ShowTextShadowDialogHook;
std::function<bool(QString &)> ShowBoxDialogHook;
std::function<bool(QString &)> ShowParagraphDialogHook;
std::function<bool(QString &)> ShowMediaQueryDialogHook;
std::function<bool(QString &)> NewPageWizardHook;
std::function<bool(QString &)> NewStyleSheetWizardHook;

namespace {

TChildForm *ActiveWindow() { return DocumentManager().ActiveChild(); }

// Gives 0 when no window is active.
int ActiveDocType()
{
    TChildForm *w = ActiveWindow();
    return w ? w->DocType : 0;
}

// Where the caret is: in a CSS rule, on an HTML tag, or elsewhere.
struct TCaretContext
{
    bool InRule = false;
    bool OnTag = false;
};

TCaretContext CaretContext()
{
    QString word;
    const int language = GetActiveCodeData(word);
    TCaretContext c;
    c.InRule = language == clCSS;
    // Being on a tag needs markup code and a non-empty word at the caret; markup without a word
    // counts as elsewhere.
    c.OnTag = language == clMarkup && !word.isEmpty();
    return c;
}

void On(TDataActions &A, const char16_t *Name, std::function<void(TEasyEdit &E, TAction &Sender)> Handler)
{
    A.Bind(QString::fromUtf16(Name), [Handler = std::move(Handler)](TAction &Sender) {
        if (!ActiveWindow())
            return;
        if (TEasyEdit *e = GetActiveEditor())
            Handler(*e, Sender);
    });
}

// The rule around the caret declares Property with Value (letter case
// ignored).
bool RuleHas(TEasyEdit &E, const QString &Property, const QString &Value)
{
    TStyleSelector rule;
    if (!FindCssRuleAtCaret(E, ActiveDocType(), rule))
        return false;
    // Both name and value must match, ignoring letter case. A missing rule or declaration gives
    // false.
    for (const TCSSProperty &p : rule.Properties)
        if (p.PropertyName.compare(Property, Qt::CaseInsensitive) == 0 &&
            p.PropertyValue.compare(Value, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

struct TFormatCommand
{
    const char16_t *Name;
    const char16_t *Property;
    const char16_t *Value;
    // True for bold, italic and underline, whose action check state is flipped after a change; the
    // alignment commands refresh the CSS toolbar instead.
    bool Toggle;
    // The markdown emphasis, empty when the markup is written as elsewhere.
    const char16_t *Markdown;
};

// The markup written outside rules and tags.
void MarkupFor(const TFormatCommand &C, bool Shift, QString &Before, QString &After)
{
    const QString name = QString::fromUtf16(C.Name);
    QString element;
    // Bold becomes strong and italic becomes em when the settings ask for it or Shift is held;
    // underline is always u.
    if (name == QLatin1String("ActCSSBold"))
        element = (UseStrong || Shift) ? QStringLiteral("strong") : QStringLiteral("b");
    else if (name == QLatin1String("ActCSSItalic"))
        element = (UseEm || Shift) ? QStringLiteral("em") : QStringLiteral("i");
    else if (name == QLatin1String("ActCSSUnderline"))
        element = QStringLiteral("u");
    if (!element.isEmpty()) {
        Before = u'<' + element + u'>';
        After = QStringLiteral("</") + element + u'>';
        return;
    }
    // Alignments wrap in a p, or a div with Shift. For example, ActCSSCenter gives <p
    // style="text-align: center"> and </p>.
    element = Shift ? QStringLiteral("div") : QStringLiteral("p");
    Before = u'<' + element + QStringLiteral(" style=\"") + QString::fromUtf16(C.Property) + QStringLiteral(": ") +
             QString::fromUtf16(C.Value) + QStringLiteral("\">");
    After = QStringLiteral("</") + element + u'>';
}

void Format(TDataActions &A, TEasyEdit &E, TAction &Sender, const TFormatCommand &C)
{
    // In a Markdown document the emphasis marks wrap the selection, so ** is written for bold;
    // commands without a Markdown mark go on as in other documents.
    if (C.Markdown && ActiveDocType() == dtMarkdown) {
        const QString mark = QString::fromUtf16(C.Markdown);
        WrapSelectionWith(E, mark, mark);
        return;
    }
    const QString property = QString::fromUtf16(C.Property);
    const QString value = QString::fromUtf16(C.Value);
    const TCaretContext where = CaretContext();
    if (where.InRule || where.OnTag) {
        // In a rule the current state is read from the rule itself; on a tag the action's checked
        // state stands in for it. When the value is already there, an empty value is written.
        const bool checked = where.InRule ? RuleHas(E, property, value) : Sender.Checked();
        const QString write = checked ? QString() : value;
        bool done = where.InRule && SetCssPropertyAtCaret(E, property, write);
        // When writing the rule declaration fails, or the caret is on a tag, the tag's style
        // attribute is tried; if neither changes anything, the check state is left as it is.
        if (!done)
            done = SetStyleAttributeProperty(E, property, write);
        if (!done)
            return;
        if (C.Toggle)
            Sender.SetChecked(!checked);
        else
            A.RefreshCSSToolbar();
        return;
    }
    QString before, after;
    MarkupFor(C, ShiftKeyDown(), before, after);
    WrapSelection(E, before, after);
}

void Colour(TEasyEdit &E, QString &Current, const QString &Property)
{
    // Current is a reference to the stored toolbar colour. It is updated only when the picker is
    // accepted, so the next pick starts from the last colour chosen.
    QString colour = Current;
    if (!ShowColorPickerForText(QApplication::activeWindow(), colour))
        return;
    Current = colour;
    const TCaretContext where = CaretContext();
    if (where.InRule)
        SetCssPropertyAtCaret(E, Property, colour);
    else if (where.OnTag)
        SetStyleAttributeProperty(E, Property, colour);
    else
        InsertSpanStyle(Property, colour);
}

void SelectRule(TEasyEdit &E, bool Whole)
{
    TStyleSelector rule;
    if (!FindCssRuleAtCaret(E, ActiveDocType(), rule))
        return;
    // StyleStart and StyleEnd are 1-based: the "{" ends at StyleStart, the
    // "}" is at StyleEnd.
    const int from = Whole ? std::max(1, rule.Start) - 1 : rule.StyleStart;
    const int to = Whole ? rule.StyleEnd : rule.StyleEnd - 1;
    E.SetSelStart(from);
    if (to > from)
        E.SetSelLength(to - from);
}


const QString CrLf = QStringLiteral("\r\n");

using editscope::OneStep;

// The declarations of the rule around the caret, one name=value a line.
QString RuleDeclarations(TEasyEdit &E, const QString &Skip = QString())
{
    TStyleSelector rule;
    QString lines;
    if (FindCssRuleAtCaret(E, ActiveDocType(), rule))
        for (const TCSSProperty &p : rule.Properties)
            if (Skip.isEmpty() || p.PropertyName.compare(Skip, Qt::CaseInsensitive) != 0)
                lines += p.PropertyName + u'=' + p.PropertyValue + CrLf;
    return lines;
}

QString RuleValue(TEasyEdit &E, const QString &Property)
{
    TStyleSelector rule;
    QString value;
    // When a property is declared more than once, the last value wins.
    if (FindCssRuleAtCaret(E, ActiveDocType(), rule))
        for (const TCSSProperty &p : rule.Properties)
            if (p.PropertyName.compare(Property, Qt::CaseInsensitive) == 0)
                value = p.PropertyValue;
    return value;
}

// The name=value lines of a dialog's answer.
QList<QPair<QString, QString>> DeclarationLines(const QString &Lines)
{
    QList<QPair<QString, QString>> list;
    // Any line-break style is accepted. The split is at the first '=', so a value may itself
    // contain '='. For example, " color = red " gives ("color", "red"), and a line starting with
    // '=' is dropped.
    for (const QString &line : Lines.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            list << qMakePair(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return list;
}

QString TagStyle(TEasyEdit &E)
{
    const TTagAtCaret tag = TagAtCaret(E);
    return tag.Found ? tag.Value(QStringLiteral("style")) : QString();
}

void LineHeight(TEasyEdit &E)
{
    if (!ShowEditValueDialogHook)
        return;
    QString value = CSSSettings.CurrCSSLineH;
    // The dialog starts from the stored line height, and the stored value is updated before it is
    // written.
    if (!ShowEditValueDialogHook(value, 1, QStringLiteral("%|pt|in|pc|mm|cm|px|em|ex"), false))
        return;
    CSSSettings.CurrCSSLineH = value;
    // On a tag too the value goes into a span around the selection.
    if (CaretContext().InRule)
        SetCssPropertyAtCaret(E, QStringLiteral("line-height"), value);
    else
        InsertSpanStyle(QStringLiteral("line-height"), value);
}

bool IsStyleSheet(int DocType) { return DocType == dtCSS || DocType == dtSASS || DocType == dtLESS; }

// The web font's snippet or link tag, each written once.
void AddFontImport(TEasyEdit &E, const QString &ImportCode, int Language)
{
    const QString text = CodeText(*E.Lines());
    static const QRegularExpression head(QStringLiteral("<head[\\s>]"), QRegularExpression::CaseInsensitiveOption);
    // A link tag is used for markup, and for any non-stylesheet document that has a <head element;
    // otherwise the snippet goes into the text as a CSS rule.
    if (Language == clMarkup || (!IsStyleSheet(ActiveDocType()) && head.match(text).hasMatch())) {
        // The web-font dialog's own rule makes the link element.
        const QString link = FontLinkTagHook ? FontLinkTagHook(ImportCode, IsXhtmlSyntax()) : QString();
        // Nothing is added when the hook is missing or gives nothing, or when the exact tag is
        // already in the text.
        if (link.isEmpty() || text.contains(link))
            return;
        E.SetSelLength(0);
        InsertInHeadSection(E, link, QString(), Language);
        return;
    }
    const QString snippet = ImportCode.trimmed();
    if (text.contains(snippet))
        return;
    // The caret is kept across the insertion. For example, caret 50, insert point 20 and a
    // 30-character snippet with its CR LF give caret 82; a caret before the insert point stays
    // where it is.
    const int caret = E.SelStart();
    const int at = LeadingRuleInsertPosition(text);
    const QString insert = snippet + CrLf;
    E.SetSelStart(at);
    E.SetSelLength(0);
    E.SetSelText(insert);
    E.SetSelStart(caret >= at ? caret + int(insert.size()) : caret);
}

void Font(TEasyEdit &E)
{
    if (!ShowSelectFontDialogHook)
        return;
    const TCaretContext where = CaretContext();
    QString family = where.InRule  ? RuleValue(E, QStringLiteral("font-family"))
                     : where.OnTag ? GetStyleProperty(TagStyle(E), QStringLiteral("font-family"))
                                   : QString();
    QString importCode;
    if (!ShowSelectFontDialogHook(family, importCode))
        return;
    QString word;
    // The language is taken before the font is written, and decides later where the import goes.
    const int language = GetActiveCodeData(word);
    if (where.InRule)
        SetCssPropertyAtCaret(E, QStringLiteral("font-family"), family);
    else if (where.OnTag)
        SetStyleAttributeProperty(E, QStringLiteral("font-family"), family);
    else
        InsertSpanStyle(QStringLiteral("font-family"), family);
    if (!importCode.trimmed().isEmpty())
        AddFontImport(E, importCode, language);
}

void TextShadow(TEasyEdit &E)
{
    // Works only inside a rule. The dialog also gets the rule's other declarations, for example
    // "color: red; margin: 0;".
    if (!CaretContext().InRule)
        return;
    if (!ShowTextShadowDialogHook)
        return;
    QString value = RuleValue(E, QStringLiteral("text-shadow"));
    QString others;
    for (const auto &[name, v] : DeclarationLines(RuleDeclarations(E, QStringLiteral("text-shadow"))))
        others += name + QStringLiteral(": ") + v + QStringLiteral("; ");
    if (!ShowTextShadowDialogHook(value, others.trimmed()))
        return;
    SetCssPropertyAtCaret(E, QStringLiteral("text-shadow"), value);
}

void Box(TEasyEdit &E)
{
    if (!ShowBoxDialogHook)
        return;
    QString declarations = RuleDeclarations(E);
    if (!ShowBoxDialogHook(declarations))
        return;
    // All declarations from the box dialog go in as one undo step.
    OneStep(E, [&] {
        for (const auto &[name, value] : DeclarationLines(declarations))
            SetCssPropertyAtCaret(E, name, value);
    });
}

void Paragraph(TEasyEdit &E)
{
    if (!ShowParagraphDialogHook)
        return;
    const TCaretContext where = CaretContext();
    QString declarations;
    if (where.InRule) {
        declarations = RuleDeclarations(E);
    } else if (where.OnTag) {
        QString style = TagStyle(E);
        // A style attribute such as "a: b; c: d" becomes the dialog's "a=b" and "c=d" lines; parts
        // without a name before a colon are skipped.
        for (const QString &part : style.split(u';', Qt::SkipEmptyParts)) {
            const qsizetype colon = part.indexOf(u':');
            if (colon > 0)
                declarations += part.left(colon).trimmed() + u'=' + part.mid(colon + 1).trimmed() + CrLf;
        }
    }
    if (!ShowParagraphDialogHook(declarations))
        return;
    const auto lines = DeclarationLines(declarations);
    if (where.InRule) {
        // Inside a rule each declaration is written in its own step.
        for (const auto &[name, value] : lines)
            OneStep(E, [&] { SetCssPropertyAtCaret(E, name, value); });
        return;
    }
    QString style = where.OnTag ? TagStyle(E) : QString();
    for (const auto &[name, value] : lines)
        SetStyleProperty(style, name, value);
    if (where.OnTag) {
        SetTagAttribute(E, QStringLiteral("style"), style, false, false);
    } else if (ShiftKeyDown() || style.trimmed().isEmpty()) {
        WrapSelection(E, QStringLiteral("<p>"), QStringLiteral("</p>"));
    } else {
        QString quoted = style.trimmed();
        quoted.replace(u'"', QStringLiteral("&quot;"));
        WrapSelection(E, QStringLiteral("<p style=\"") + quoted + QStringLiteral("\">"), QStringLiteral("</p>"));
    }
}

void ImportRule(TEasyEdit &E)
{
    const QString file =
        PickAssetFile(QStringLiteral("Open"), QStringLiteral("Cascading Style Sheets (*.css);;All Files (*)"));
    if (file.isEmpty())
        return;
    QString media;
    if (ShowMediaQueryDialogHook) {
        QString query;
        // The media query is optional. For example, "screen" gives @import url("x.css") screen;,
        // and an empty or cancelled query gives no media part.
        if (ShowMediaQueryDialogHook(query) && !query.trimmed().isEmpty())
            media = u' ' + query.trimmed();
    }
    InsertTextAtCaret(E, QStringLiteral("@import url(\"") + DocumentRelativePath(file) + QStringLiteral("\")") + media +
                             u';');
}

void MediaRule(TEasyEdit &E)
{
    if (!ShowMediaQueryDialogHook)
        return;
    QString query;
    if (!ShowMediaQueryDialogHook(query))
        return;
    // The query is used as given, even empty, and the selection goes between the brace lines.
    WrapSelectionWith(E, QStringLiteral("@media ") + query + u'{' + CrLf, CrLf + u'}');
}

// Insert Braces: after the rule around the caret (a blank line between),
// else at the caret, in the rule layout of the settings.
void InsertBraces(TDataActions &A, TEasyEdit &E)
{
    TCustomEasyEditSource *source = E.EditSource();
    const QPoint old = E.CurrentPosition();
    TStyleSelector rule;
    const bool inRule = FindCssRuleAtCaret(E, ActiveDocType(), rule);
    if (inRule) {
        E.SetSelLength(0);
        // The caret goes to StyleEnd, just after the rule's "}", so the new braces follow the
        // rule.
        E.SetSelStart(rule.StyleEnd);
    }
    ApplyCssDeclarations(E, QString(), QString(), inRule, true);
    const QPoint now = E.CurrentPosition();
    // Navigate-back marks are placed at the old and the new caret positions only when the caret
    // moved.
    if (now != old) {
        source->PlaceNavigateBackMark(old.y(), old.x(), QPoint(-1, -1), true);
        source->PlaceNavigateBackMark(now.y(), now.x(), QPoint(-1, -1), true);
    }
    // After the braces, the inspector and the completion list are invoked, and the toolbar is
    // refreshed for the new rule.
    A.InvokeCodeFeatures(CodeFeatures(TCodeFeature::cfInspector, TCodeFeature::cfAutoComplete));
    A.RefreshCSSToolbar();
}

void Wizard(const std::function<bool(QString &)> &Hook, bool Page)
{
    QString text;
    // The hook, when installed, replaces the built-in new-page and new-stylesheet dialogs; a
    // cancelled dialog creates no document.
    const bool ok = Hook ? Hook(text)
                         : (Page ? ShowNewHtmlDocumentDialog(text, QApplication::activeWindow())
                                 : ShowNewStyleSheetDialog(text, QApplication::activeWindow()));
    if (ok)
        NewDocumentWithText(Page ? QStringLiteral("*.htm") : QStringLiteral("*.css"), text, true);
}

} // namespace

int LeadingRuleInsertPosition(const QString &Text)
{
    // A byte-order mark or blanks may come first; the charset rule must
    // still be the first rule.
    static const QRegularExpression charset(QStringLiteral("^\\x{FEFF}?\\s*@charset\\s+[^;]*;[ \\t]*(\\r\\n|\\n|\\r)?"),
                                            QRegularExpression::CaseInsensitiveOption);
    // For example, "@charset \"utf-8\";\r\nbody{}" gives 19, just past the line break; text
    // without a leading charset rule gives 0.
    const QRegularExpressionMatch m = charset.match(Text);
    return m.hasMatch() ? int(m.capturedEnd()) : 0;
}

void BindCssCommands(TDataActions &A)
{
    // Static, so the references to c captured below stay valid after this function returns; A must
    // outlive the bindings too.
    static const TFormatCommand commands[] = {
        {u"ActCSSBold", u"font-weight", u"bold", true, u"**"},
        {u"ActCSSItalic", u"font-style", u"italic", true, u"*"},
        {u"ActCSSUnderline", u"text-decoration", u"underline", true, nullptr},
        {u"ActCSSLeft", u"text-align", u"left", false, nullptr},
        {u"ActCSSCenter", u"text-align", u"center", false, nullptr},
        {u"ActCSSRight", u"text-align", u"right", false, nullptr},
        {u"ActCSSJustify", u"text-align", u"justify", false, nullptr},
    };
    for (const TFormatCommand &c : commands)
        On(A, c.Name, [&A, &c](TEasyEdit &E, TAction &Sender) { Format(A, E, Sender, c); });

    On(A, u"ActCSSTextColor",
       [](TEasyEdit &E, TAction &) { Colour(E, CSSSettings.CurrCSSTextColor, QStringLiteral("color")); });
    On(A, u"ActCSSBgColor",
       [](TEasyEdit &E, TAction &) { Colour(E, CSSSettings.CurrCSSBgColor, QStringLiteral("background-color")); });

    // Both ask for the new selector; without the selector dialog they do nothing.
    On(A, u"ActCSSSelector", [](TEasyEdit &E, TAction &) {
        // Both commands need the new-selector dialog; without its hook they change nothing.
        if (ShowNewSelectorDialogHook)
            InsertNewCssRule(E, ActiveDocType());
    });
    On(A, u"ActCSSDuplicate", [](TEasyEdit &E, TAction &) {
        if (ShowNewSelectorDialogHook)
            DuplicateCssRuleAtCaret(E, ActiveDocType());
    });
    On(A, u"ActCSSDelete", [](TEasyEdit &E, TAction &) { DeleteCssRuleAtCaret(E, ActiveDocType()); });
    On(A, u"ActCSSSelProp", [](TEasyEdit &E, TAction &) { SelectRule(E, false); });
    On(A, u"ActCSSSelSel", [](TEasyEdit &E, TAction &) { SelectRule(E, true); });

    On(A, u"ActCSSBraces", [&A](TEasyEdit &E, TAction &) { InsertBraces(A, E); });
    On(A, u"ActCSSTextShadow", [](TEasyEdit &E, TAction &) { TextShadow(E); });
    On(A, u"ActCSSLine", [](TEasyEdit &E, TAction &) { LineHeight(E); });
    On(A, u"ActCSSFont", [](TEasyEdit &E, TAction &) { Font(E); });
    On(A, u"ActCSSBox", [](TEasyEdit &E, TAction &) { Box(E); });
    On(A, u"ActCSSParagraph", [](TEasyEdit &E, TAction &) { Paragraph(E); });
    On(A, u"ActCSSImport", [](TEasyEdit &E, TAction &) { ImportRule(E); });
    On(A, u"ActCSSMedia", [](TEasyEdit &E, TAction &) { MediaRule(E); });
    // The wizards need no document.
    A.Bind(QStringLiteral("ActCSSWizard"), [](TAction &) { Wizard(NewStyleSheetWizardHook, false); });
    A.Bind(QStringLiteral("ActHTMLNewDoc"), [](TAction &) { Wizard(NewPageWizardHook, true); });
}

void ApplyCssToolbarValue(const QString &Property, const QString &Value, bool Refresh, const QString &EmptySpanValue)
{
    TEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    const TCaretContext where = CaretContext();
    if (where.InRule || where.OnTag) {
        // Same order as the format commands: the rule first, then the style attribute when that
        // changed nothing or the caret is on a tag.
        bool done = where.InRule && SetCssPropertyAtCaret(*e, Property, Value);
        // In a rule where nothing changed the tag's style attribute is tried.
        if (!done)
            done = SetStyleAttributeProperty(*e, Property, Value);
        // The toolbar is refreshed only when a value was written and Refresh asks for it, and only
        // when DataActions() gives an object.
        if (done && Refresh)
            if (TDataActions *a = DataActions())
                a->RefreshCSSToolbar();
        return;
    }
    // Outside rules and tags an empty Value is replaced by EmptySpanValue; when both are empty no
    // span is inserted.
    const QString span = Value.isEmpty() ? EmptySpanValue : Value;
    if (!span.isEmpty())
        InsertSpanStyle(Property, span);
}
