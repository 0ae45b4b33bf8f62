#include "cmd_markup.h"

#include "childform.h"
#include "childformmanager.h"
#include "constants.h"
#include "dataactions.h"
#include "editprocs.h"
#include "editprocs_css.h"
#include "editprocs_html.h"
#include "hooks.h"
#include "qf_editor.h"
#include "tagprocs.h"
#include "codetext.h"
#include "docloader.h"
#include "documentdialogs.h"
#include "langutil_markup.h"
#include "myunicode.h"
#include "qf_documents.h"
#include "textfile.h"

#include "easysource.h"

#include "easyedit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLocale>
#include <QRegularExpression>

#include <initializer_list>
#include <utility>

std::function<QDateTime()> MarkupClockHook;
std::function<bool(const QString &, const QString &, QString &)> MarkupInputHook;

namespace {

const QString CrLf = QStringLiteral("\r\n");

QDateTime Now() { return MarkupClockHook ? MarkupClockHook() : QDateTime::currentDateTime(); }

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

TChildForm *ActiveWindow() { return DocumentManager().ActiveChild(); }

int ActiveDocType()
{
    TChildForm *w = ActiveWindow();
    return w ? w->DocType : 0;
}

using TAttributes = std::initializer_list<std::pair<const char16_t *, const char16_t *>>;

// "<" element, each attribute as name="value", without the end.
QString TagStart(const QString &Element, TAttributes Attributes)
{
    QString t = u'<' + Element;
    for (const auto &[name, value] : Attributes)
        t += u' ' + QString::fromUtf16(name) + QStringLiteral("=\"") + QString::fromUtf16(value) + u'"';
    return t;
}

// The element and its attributes as InsertEmptyTag takes them.
QString BareTag(const QString &Element, TAttributes Attributes) { return TagStart(Element, Attributes).mid(1); }

QString BreakTag() { return IsXhtmlSyntax() ? QStringLiteral("<br />") : QStringLiteral("<br>"); }

void NotAvailable(const TAction &Sender)
{
    DocumentPrompt(TDocPromptKind::Information, NotAvailableText(FeatureNameOfCaption(Sender.Caption())), dpbOk);
}

// Binds a handler that runs only with an active document and editor.
void On(TDataActions &A, const char16_t *Name, std::function<void(TEasyEdit &E, TAction &Sender)> Handler)
{
    A.Bind(QString::fromUtf16(Name), [Handler = std::move(Handler)](TAction &Sender) {
        if (!ActiveWindow())
            return;
        if (TEasyEdit *e = GetActiveEditor())
            Handler(*e, Sender);
    });
}

void Wrap(TDataActions &A, const char16_t *Name, const QString &Before, const QString &After)
{
    On(A, Name, [Before, After](TEasyEdit &E, TAction &) { WrapSelection(E, Before, After); });
}

// A command whose Shift form inserts a bare tag; its dialog is missing.
void ShiftTag(TDataActions &A, const char16_t *Name, const QString &Bare)
{
    On(A, Name, [Bare](TEasyEdit &, TAction &Sender) {
        if (!InsertEmptyTag(Bare, false))
            NotAvailable(Sender);
    });
}

// A command whose Shift form wraps the selection; its dialog is missing.
void ShiftWrap(TDataActions &A, const char16_t *Name, const QString &Before, const QString &After)
{
    On(A, Name, [Before, After](TEasyEdit &E, TAction &Sender) {
        if (ShiftKeyDown())
            WrapSelection(E, Before, After);
        else
            NotAvailable(Sender);
    });
}

// A head-section command: the Shift form puts the bare tag into the head.
void ShiftHead(TDataActions &A, const char16_t *Name, const QString &Bare)
{
    On(A, Name, [Bare](TEasyEdit &, TAction &Sender) {
        if (InsertEmptyTag(Bare, true)) {
            if (TChildForm *w = ActiveWindow())
                w->RefreshStatus();
        } else {
            NotAvailable(Sender);
        }
    });
}

void Dialog(TDataActions &A, const char16_t *Name)
{
    On(A, Name, [](TEasyEdit &, TAction &Sender) { NotAvailable(Sender); });
}

void Heading(TEasyEdit &E, int Level)
{
    if (ActiveDocType() == dtMarkdown) {
        WrapSelectionWith(E, QString(Level, u'#') + u' ', QString());
        return;
    }
    const QString n = QString::number(Level);
    WrapSelection(E, QStringLiteral("<h") + n + u'>', QStringLiteral("</h") + n + u'>');
}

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

void BigSmall(TEasyEdit &E, bool Big)
{
    if (IsHtml5Doctype()) {
        InsertSpanStyle(QStringLiteral("font-size"), Big ? QStringLiteral("larger") : QStringLiteral("smaller"));
        return;
    }
    const QString tag = Big ? QStringLiteral("big") : QStringLiteral("small");
    WrapSelection(E, u'<' + tag + u'>', QStringLiteral("</") + tag + u'>');
}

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
    if (E.SelType() == TEasySelType::slNone)
        return;
    QString text = E.SelText();
    if (text.isEmpty())
        return;
    text.replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")), BreakTag() + CrLf);
    E.SetSelText(ApplyTagCase(text));
}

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

void ScriptFile(TEasyEdit &E, TAction &Sender)
{
    if (ShiftKeyDown()) {
        const QString tag = IsHtml5Doctype() && ActiveDocType() != dtSVG
                                ? TagStart(QStringLiteral("script"), {{u"src", u""}})
                                : TagStart(QStringLiteral("script"), {{u"src", u""}, {u"type", u""}});
        InsertTagText(E, tag + u'>');
        return;
    }
    NotAvailable(Sender);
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
    int From = 0;
    int To = 0;
    QString Css;
};

QList<TStyleElement> StyleElements(const QString &Text)
{
    QList<TStyleElement> list;
    const QString lower = Text.toLower();
    TMarkupBlock block;
    int position = 1;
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
    if (!SaveAsDialogHook || !SaveAsDialogHook(request, answer) || answer.FileName.isEmpty())
        return;
    QString sheet = answer.FileName;
    if (QFileInfo(sheet).suffix().isEmpty())
        sheet += QStringLiteral(".css");
    // The sheet is written (atomically) before the page changes, so a
    // failed write leaves the page as it was.
    if (!WriteTextFile(css, sheet, EncodingFromType(quint8(DefaultEncoding)))) {
        DocumentErrorMessage(QStringLiteral("Cannot write the file \"%1\".").arg(QDir::toNativeSeparators(sheet)));
        return;
    }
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
        int to = elements[i].To;
        if (text.mid(to, 2) == CrLf)
            to += 2;
        E.SetSelStart(elements[i].From);
        E.SetSelLength(to - elements[i].From);
        E.SetSelText(QString());
    }
    E.SetSelStart(0);
    QString word;
    InsertInHeadSection(E, ApplyTagCase(link), QString(), GetActiveCodeData(word));
    source->UnlockUndo();
    source->EndSourceUpdate();
    w->RefreshStatus();
}

} // namespace


QString FeatureNameOfCaption(const QString &Caption)
{
    QString c = Caption;
    c.remove(u'&');
    while (c.endsWith(u'.'))
        c.chop(1);
    return c.trimmed();
}

void BindMarkupCommands(TDataActions &A)
{
    // Inserted or wrapped in the tag case.
    On(A, u"ActHTMLBreak", [](TEasyEdit &E, TAction &) { InsertTagText(E, BreakTag()); });
    On(A, u"ActHTMLSpace", [](TEasyEdit &E, TAction &) { InsertTagText(E, QStringLiteral("&nbsp;")); });
    Wrap(A, u"ActHTMLParagraph", QStringLiteral("<p>"), QStringLiteral("</p>"));
    Wrap(A, u"ActHTMLRow", QStringLiteral("<tr>"), QStringLiteral("</tr>"));
    Wrap(A, u"ActHTMLCellTd", QStringLiteral("<td>"), QStringLiteral("</td>"));
    Wrap(A, u"ActHTMLSupScr", QStringLiteral("<sup>"), QStringLiteral("</sup>"));
    Wrap(A, u"ActHTMLSubScr", QStringLiteral("<sub>"), QStringLiteral("</sub>"));
    Wrap(A, u"ActHTMLNoframes", QStringLiteral("<noframes>"), QStringLiteral("</noframes>"));
    Wrap(A, u"ActNoscript", QStringLiteral("<noscript>") + CrLf, CrLf + QStringLiteral("</noscript>"));
    On(A, u"ActHTMLBig", [](TEasyEdit &E, TAction &) { BigSmall(E, true); });
    On(A, u"ActHTMLSmall", [](TEasyEdit &E, TAction &) { BigSmall(E, false); });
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
    Dialog(A, u"ActCharsToEntities");
    Dialog(A, u"ActEntitiesToChars");

    // Shift forms; the tag dialogs are not built yet.
    ShiftWrap(A, u"ActHTMLLink", TagStart(QStringLiteral("a"), {{u"href", u""}}) + u'>', QStringLiteral("</a>"));
    ShiftTag(A, u"ActHTMLImage", BareTag(QStringLiteral("img"), {{u"src", u""}}));
    ShiftTag(A, u"ActHTMLLine", QStringLiteral("hr"));
    Dialog(A, u"ActHTMLList");
    ShiftWrap(A, u"ActHTMLTable",
              QStringLiteral("<table>") + CrLf + IndentUnit() + QStringLiteral("<tr>") + CrLf + IndentUnit() +
                  IndentUnit() + QStringLiteral("<td>"),
              QStringLiteral("</td>") + CrLf + IndentUnit() + QStringLiteral("</tr>") + CrLf +
                  QStringLiteral("</table>"));
    ShiftWrap(A, u"ActHTMLCell", QStringLiteral("<td>"), QStringLiteral("</td>"));
    ShiftWrap(A, u"ActHTMLForm", TagStart(QStringLiteral("form"), {{u"action", u""}}) + u'>' + CrLf,
              CrLf + QStringLiteral("</form>"));
    ShiftTag(A, u"ActHTMLTextBox", BareTag(QStringLiteral("input"), {{u"name", u""}}));
    ShiftWrap(A, u"ActHTMLTextArea", TagStart(QStringLiteral("textarea"), {{u"name", u""}}) + u'>' + CrLf,
              CrLf + QStringLiteral("</textarea>"));
    ShiftTag(A, u"ActHTMLCheckBox", BareTag(QStringLiteral("input"), {{u"type", u"checkbox"}, {u"name", u""}}));
    ShiftTag(A, u"ActHTMLRadioButt", BareTag(QStringLiteral("input"), {{u"type", u"radio"}, {u"name", u""}}));
    ShiftWrap(A, u"ActHTMLListBox", TagStart(QStringLiteral("select"), {{u"name", u""}, {u"size", u""}}) + u'>' + CrLf,
              CrLf + QStringLiteral("</select>"));
    ShiftTag(A, u"ActHTMLButton",
             BareTag(QStringLiteral("input"), {{u"type", u"button"}, {u"name", u""}, {u"value", u""}}));
    ShiftTag(A, u"ActHTMLFmImage",
             BareTag(QStringLiteral("input"), {{u"type", u"image"}, {u"name", u""}, {u"src", u""}}));
    ShiftTag(A, u"ActHTMLHidden", BareTag(QStringLiteral("input"), {{u"type", u"hidden"}, {u"name", u""}}));
    ShiftWrap(A, u"ActHTMLFrameset", QStringLiteral("<frameset>") + CrLf, CrLf + QStringLiteral("</frameset>"));
    ShiftTag(A, u"ActHTMLFrame", BareTag(QStringLiteral("frame"), {{u"src", u""}}));
    ShiftTag(A, u"ActHTMLBase", BareTag(QStringLiteral("base"), {{u"href", u""}}));
    Dialog(A, u"ActHTMLIFrame");

    // Head section.
    ShiftHead(A, u"ActHTMLUserMetaVar", BareTag(QStringLiteral("meta"), {{u"name", u""}, {u"content", u""}}));
    ShiftHead(A, u"ActHTMLSysMetaVar", BareTag(QStringLiteral("meta"), {{u"http-equiv", u""}, {u"content", u""}}));
    ShiftHead(A, u"ActHTMLMetaRef",
              BareTag(QStringLiteral("meta"), {{u"http-equiv", u"refresh"}, {u"content", u"5"}}));
    ShiftHead(A, u"ActHTMLMetaViewport",
              BareTag(QStringLiteral("meta"),
                      {{u"name", u"viewport"},
                       {u"content", u"width=device-width, initial-scale=1.0, maximum-scale=1.0"}}));
    On(A, u"ActHTMLStyle", [](TEasyEdit &E, TAction &) { StyleBlock(E); });
    ShiftHead(A, u"ActHTMLSSLink",
              BareTag(QStringLiteral("link"), {{u"rel", u"stylesheet"}, {u"type", u"text/css"}, {u"href", u""}}));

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
    On(A, u"ActScript", [](TEasyEdit &E, TAction &Sender) { ScriptFile(E, Sender); });
    On(A, u"ActJavaScript", [](TEasyEdit &E, TAction &) { JavaScriptBlock(E); });
    On(A, u"ActFunJS", [](TEasyEdit &E, TAction &) { Function(E); });

    // Dialogs and tools of the web tools not built yet.
    A.Bind(QStringLiteral("ActHTMLNewDoc"), [](TAction &Sender) { NotAvailable(Sender); });
    On(A, u"ActHTMLConvertStyle", [](TEasyEdit &E, TAction &) { ConvertStyleBlocks(E); });
    for (const char16_t *name : {u"ActHTMLChar", u"ActHTMLFormatter",
                                 u"ActCSSParagraph"})
        Dialog(A, name);
}
