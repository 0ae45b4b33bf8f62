/*
 * Routes the file-mode consent dialog through hooks that the user interface installs, and holds
 * the stateless text rules that the preview and its diff page share: choosing a language and
 * extension, the JSON exchanged with the diff page, trimming a trailing line break, and the style
 * and dark-mode scripts injected into the page. ShowAIChangePreview and EndAIChangePreview only
 * forward to AIChangePreviewHooks, so with no hooks installed every proposal is denied and ending
 * a window does nothing. The language helpers feed PreviewDiffExtension, and its result feeds
 * PreviewDoDiffJson.
 */
#include "aichangepreview.h"

#include "colors.h"
#include "parserstyles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Starts with both callbacks empty; whatever installs the window fills them in, and each call
// below tests them before using them.
TAIChangePreviewHooks AIChangePreviewHooks;

int ShowAIChangePreview(const QString &DisplayName, const QString &OldText, const QString &NewText,
                        bool HideDenyWithMessage, const TAIPreviewFormHook &Hook, QString &UserMessage,
                        QString &FinalText, bool IsNewFile)
{
    if (AIChangePreviewHooks.Show)
        return AIChangePreviewHooks.Show(DisplayName, OldText, NewText, HideDenyWithMessage, Hook, UserMessage,
                                         FinalText, IsNewFile);
    // Without a Show hook the out parameters are still set, so callers can read UserMessage and
    // FinalText on every path.
    UserMessage.clear();
    FinalText = NewText;
    return AIPreviewDenied;
}

void EndAIChangePreview(TfmAIPreview *Form, int ModalResult)
{
    // A null form or a missing EndWith hook makes this call do nothing.
    if (Form && AIChangePreviewHooks.EndWith)
        AIChangePreviewHooks.EndWith(Form, ModalResult);
}

QString PreviewLanguageForDocType(int DocType)
{
    switch (DocType) {
    case 1:
    case 8: return QStringLiteral("html");
    case 2:
    case 22: return QStringLiteral("xml");
    case 3:
    case 19:
    case 20: return QStringLiteral("css");
    case 4: return QStringLiteral("javascript");
    case 6: return QStringLiteral("perl");
    case 9:
    case 16:
    case 21: return QStringLiteral("php");
    case 10:
    case 14: return QStringLiteral("asp");
    case 11: return QStringLiteral("sql");
    case 12:
    case 13: return QStringLiteral("ruby");
    case 17: return QStringLiteral("python");
    case 23: return QStringLiteral("markdown");
    default: return QString();
    }
}

QString PreviewLanguageForCodeContext(int CodeContext, int DocType)
{
    switch (CodeContext) {
    case 4: return QStringLiteral("javascript");
    case 3: return QStringLiteral("css");
    case 6: return QStringLiteral("php");
    // Only HTML context inside document type 9 becomes php-template; in any other document type
    // HTML context stays html.
    case 1: return DocType == 9 ? QStringLiteral("php-template") : QStringLiteral("html");
    default: return QString();
    }
}

QString PreviewDiffExtension(const QString &Language, bool FileMode, const QString &ActiveFileName)
{
    // The language is lower-cased first, so matching ignores case, and the fallback at the end
    // appends this lower-cased form.
    const QString l = Language.toLower();
    if (l == u"javascript" || l == u"js")
        return QStringLiteral(".js");
    if (l == u"php")
        return QStringLiteral(".php");
    if (l == u"php-template")
        return QStringLiteral(".php-template");
    if (l == u"css")
        return QStringLiteral(".css");
    if (l == u"html")
        return QStringLiteral(".html");
    if (l == u"markdown" || l == u"md")
        return QStringLiteral(".md");
    // For an unlisted language in selection mode, the active document's own extension is used: "
    // C:\web\Page.TPL" is trimmed, its last dot lies after the last backslash, and the result is
    // ".tpl"; in "C:\my.dir\Makefile" the dot comes before the slash, so the result is empty.
    if (!FileMode && !ActiveFileName.isEmpty()) {
        const QString name = ActiveFileName.trimmed();
        const qsizetype dot = name.lastIndexOf(u'.');
        const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
        return dot > slash ? name.mid(dot).toLower().trimmed() : QString();
    }
    // Reached in file mode or when there is no active document: "xml" gives ".xml", and an empty
    // language gives just ".".
    return QLatin1Char('.') + l;
}

QString PreviewDoDiffJson(const QString &Left, const QString &Right, const QString &Extension, bool FileMode)
{
    QJsonObject o;
    o[QStringLiteral("filetext1")] = Left;
    o[QStringLiteral("filetext2")] = Right;
    // Both sides get the same extension so the page highlights them alike; ".php" names them
    // filename1.php and filename2.php.
    o[QStringLiteral("filename1")] = QStringLiteral("filename1") + Extension;
    o[QStringLiteral("filename2")] = QStringLiteral("filename2") + Extension;
    o[QStringLiteral("leftReadOnly")] = true;
    o[QStringLiteral("rightReadOnly")] = false;
    o[QStringLiteral("filetitle1")] = FileMode ? QStringLiteral("Current file content") : QStringLiteral("Current selection");
    o[QStringLiteral("filetitle2")] = FileMode ? QStringLiteral("New file content") : QStringLiteral("Replace with this");
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool ParseDiffPageMessage(const QString &Json, TDiffPageMessage &Message)
{
    // Cleared first, so a false return leaves a default message and Lines from an earlier call
    // never carry over.
    Message = TDiffPageMessage();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(Json.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    Message.Command = o.value(QStringLiteral("command")).toString();
    const QJsonValue lines = o.value(QStringLiteral("filetext2"));
    // HasLines becomes true for any array, even an empty one; elements that are not strings are
    // dropped, so Lines can be shorter than the array.
    if (lines.isArray()) {
        Message.HasLines = true;
        for (const QJsonValue &v : lines.toArray())
            if (v.isString())
                Message.Lines << v.toString();
    }
    return true;
}

bool EndsWithLineBreak(const QString &Text)
{
    return Text.endsWith(u'\n') || Text.endsWith(u'\r');
}

QString WithoutTrailingCrLfOrLf(const QString &Text)
{
    // CR LF is tested before LF so that both characters go: "a\r\n" gives "a", while "a\n\n" loses
    // only its last LF.
    if (Text.endsWith(QLatin1String("\r\n")))
        return Text.left(Text.size() - 2);
    if (Text.endsWith(u'\n'))
        return Text.left(Text.size() - 1);
    return Text;
}

QString WithoutTrailingLineBreak(const QString &Text)
{
    // A lone trailing CR is removed here; "a\r\n" does not end with CR, so it falls through and
    // loses both characters.
    if (Text.endsWith(u'\r'))
        return Text.left(Text.size() - 1);
    return WithoutTrailingCrLfOrLf(Text);
}

QList<QPair<QString, QString>> PreviewStyleVariables(const QList<QPair<QString, const TEasyEditorParser *>> &Parsers,
                                                     const QString &EditorBackgroundHex, const QString &FontName)
{
    QList<QPair<QString, QString>> vars;
    for (const auto &[language, parser] : Parsers) {
        // Null parsers are skipped, so a language without a parser contributes no variables.
        if (!parser)
            continue;
        const TEasyParserStyles &styles = parser->Styles();
        for (int i = 0; i < styles.Count(); ++i) {
            const TEasyParserStyle &s = styles.GetItem(i);
            // For language "php" and a style shown as "Keyword" the names start with
            // "--php-Keyword-"; the display name is used unchanged, spaces included.
            const QString prefix = QStringLiteral("--") + language + QLatin1Char('-') + s.DisplayName() + QLatin1Char('-');
            vars.append({prefix + QStringLiteral("text"), ColorToHexResolved(TColor(s.FontColor()))});
            // A style with no colour, or one whose colour matches the editor background ignoring
            // case, lets the page's own background show through.
            QString bk = s.Color() == EasyNoColor ? QString() : ColorToHexResolved(TColor(s.Color()));
            if (bk.isEmpty() || bk.compare(EditorBackgroundHex, Qt::CaseInsensitive) == 0)
                bk = QStringLiteral("transparent");
            vars.append({prefix + QStringLiteral("background"), bk});
            const TEasyFontStyles f = s.FontStyle();
            vars.append({prefix + QStringLiteral("bold"), f & efsBold ? QStringLiteral("bold") : QStringLiteral("normal")});
            vars.append({prefix + QStringLiteral("italic"),
                         f & efsItalic ? QStringLiteral("italic") : QStringLiteral("normal")});
            vars.append({prefix + QStringLiteral("underline"),
                         f & efsUnderline ? QStringLiteral("underline") : QStringLiteral("none")});
            vars.append({prefix + QStringLiteral("strike"),
                         f & efsStrikeOut ? QStringLiteral("line-through") : QStringLiteral("none")});
        }
    }
    // The font name is single-quoted with monospace as the fallback, e.g. 'Consolas',monospace.
    vars.append({QStringLiteral("--editor-font"), QLatin1Char('\'') + FontName + QStringLiteral("',monospace")});
    return vars;
}

namespace {
// Compact JSON of a one-element array is ["..."] with the text escaped as a quoted string; cutting
// off the first and last characters leaves that quoted literal. Replacing </ with <\/ keeps the
// same string value in script, while a literal </script> can no longer close an enclosing script
// element.
QString JsLiteral(const QString &Text)
{
    // A one-element JSON array, less its brackets: a safe string literal.
    QString s = QString::fromUtf8(QJsonDocument(QJsonArray{Text}).toJson(QJsonDocument::Compact));
    s = s.mid(1, s.size() - 2);
    s.replace(QLatin1String("</"), QLatin1String("<\\/"));
    return s;
}
} // namespace

QString PreviewStyleVariablesScript(const QList<QPair<QString, QString>> &Variables)
{
    // All setProperty calls share one try block, so the first call that throws skips every later
    // one and nothing is reported.
    QString script = QStringLiteral("try { ");
    for (const auto &[name, value] : Variables)
        script += QStringLiteral("document.documentElement.style.setProperty(%1, %2);").arg(JsLiteral(name), JsLiteral(value));
    script += QStringLiteral("} catch(e) {}");
    return script;
}

QString PreviewDarkModeScript()
{
    // Sets both a body class and a root attribute, so page styles keyed on either one switch to
    // dark.
    return QStringLiteral("try { document.body.classList.add(\"dark-mode\"); "
                          "document.documentElement.setAttribute(\"data-color-scheme\", \"dark\"); } catch(e) {};");
}
