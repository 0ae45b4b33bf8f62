#include "cmd_css.h"

#include "childform.h"
#include "childformmanager.h"
#include "cmd_markup.h"
#include "codecontext.h"
#include "colorpicker.h"
#include "constants.h"
#include "dataactions.h"
#include "editprocs.h"
#include "editprocs_css.h"
#include "editprocs_html.h"
#include "hooks.h"
#include "qf_editor.h"

#include "easyedit.h"

#include <QApplication>

namespace {

TChildForm *ActiveWindow() { return DocumentManager().ActiveChild(); }

int ActiveDocType()
{
    TChildForm *w = ActiveWindow();
    return w ? w->DocType : 0;
}

void NotAvailable(const TAction &Sender)
{
    DocumentPrompt(TDocPromptKind::Information, NotAvailableText(FeatureNameOfCaption(Sender.Caption())), dpbOk);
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
    bool Toggle;
    // The markdown emphasis, empty when the markup is written as elsewhere.
    const char16_t *Markdown;
};

// The markup written outside rules and tags.
void MarkupFor(const TFormatCommand &C, bool Shift, QString &Before, QString &After)
{
    const QString name = QString::fromUtf16(C.Name);
    QString element;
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
    element = Shift ? QStringLiteral("div") : QStringLiteral("p");
    Before = u'<' + element + QStringLiteral(" style=\"") + QString::fromUtf16(C.Property) + QStringLiteral(": ") +
             QString::fromUtf16(C.Value) + QStringLiteral("\">");
    After = QStringLiteral("</") + element + u'>';
}

void Format(TDataActions &A, TEasyEdit &E, TAction &Sender, const TFormatCommand &C)
{
    if (C.Markdown && ActiveDocType() == dtMarkdown) {
        const QString mark = QString::fromUtf16(C.Markdown);
        WrapSelectionWith(E, mark, mark);
        return;
    }
    const QString property = QString::fromUtf16(C.Property);
    const QString value = QString::fromUtf16(C.Value);
    const TCaretContext where = CaretContext();
    if (where.InRule || where.OnTag) {
        const bool checked = where.InRule ? RuleHas(E, property, value) : Sender.Checked();
        const QString write = checked ? QString() : value;
        bool done = where.InRule && SetCssPropertyAtCaret(E, property, write);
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

} // namespace

void BindCssCommands(TDataActions &A)
{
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

    // Both ask for the new selector; until the selector dialog exists they say so.
    On(A, u"ActCSSSelector", [](TEasyEdit &E, TAction &Sender) {
        if (!ShowNewSelectorDialogHook)
            NotAvailable(Sender);
        else
            InsertNewCssRule(E, ActiveDocType());
    });
    On(A, u"ActCSSDuplicate", [](TEasyEdit &E, TAction &Sender) {
        if (!ShowNewSelectorDialogHook)
            NotAvailable(Sender);
        else
            DuplicateCssRuleAtCaret(E, ActiveDocType());
    });
    On(A, u"ActCSSDelete", [](TEasyEdit &E, TAction &) { DeleteCssRuleAtCaret(E, ActiveDocType()); });
    On(A, u"ActCSSSelProp", [](TEasyEdit &E, TAction &) { SelectRule(E, false); });
    On(A, u"ActCSSSelSel", [](TEasyEdit &E, TAction &) { SelectRule(E, true); });

    // Text shadow works in a rule only.
    On(A, u"ActCSSTextShadow", [](TEasyEdit &, TAction &Sender) {
        if (CaretContext().InRule)
            NotAvailable(Sender);
    });
    for (const char16_t *name : {u"ActCSSLine", u"ActCSSFont", u"ActCSSBox", u"ActCSSImport", u"ActCSSMedia",
                                 u"ActCSSW3Valid"})
        On(A, name, [](TEasyEdit &, TAction &Sender) { NotAvailable(Sender); });
    // The style-sheet wizard needs no document.
    A.Bind(QStringLiteral("ActCSSWizard"), [](TAction &Sender) { NotAvailable(Sender); });
}
