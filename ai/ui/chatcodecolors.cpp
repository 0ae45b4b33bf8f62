/*
 * Colours the code blocks of chat answer HTML with the editor's own parsers, and builds the script
 * that gives the page those parsers' style colours. ColorCodeBlocks finds each block of a known
 * language, unescapes its text and hands it to ColorCodeText. ColorCodeText tokenises it with a
 * private copy of that language's shared parser, kept per key in static tables, and wraps each
 * non-blank token in a span named after its style. SyntaxColorsScript reads the same styles to
 * emit custom properties, and both names pass through ChatStyleIdent so classes and properties
 * match.
 */
#include "chatcodecolors.h"

#include "colors.h"
#include "constants.h"
#include "pagebridge.h"
#include "parserstyles.h"
#include "services.h"

#include <QHash>
#include <QRegularExpression>

#include <memory>

namespace {

QString Escape(const QString &Text) { return Text.toHtmlEscaped(); }

QString Unescape(QString Html)
{
    // "&amp;" is replaced last so that escaped entities survive: "&amp;lt;" becomes the text
    // "&lt;", not "<".
    Html.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&#x27;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return Html;
}

// Only EasyNoColor is mapped to NoColorValue; every other value is cast straight to TColor.
TColor ToColor(TEasyColor C) { return C == EasyNoColor ? NoColorValue : TColor(qint32(C)); }

// A private copy of a shared parser: tokenising never touches the stream
// state of the parser the editors use.
TEasyEditorParser *PrivateCopy(const QString &Key, TEasyEditorParser *Shared)
{
    // Copies are kept per page key, next to the rule list each was built from, so a copy is
    // rebuilt once the shared parser's rules change.
    static QHash<QString, std::shared_ptr<TEasyEditorParser>> copies;
    static QHash<QString, QStringList> rulesOf;
    InitParserScript(*Shared);
    // A parser with at most one rule gives no copy, and the caller falls back to plain escaped
    // text.
    if (Shared->Rules().size() <= 1)
        return nullptr;
    std::shared_ptr<TEasyEditorParser> &copy = copies[Key];
    if (!copy || rulesOf.value(Key) != Shared->Rules()) {
        copy = std::make_shared<TEasyEditorParser>();
        // When SetRules throws, the slot is emptied, so the next call tries to build the copy
        // again.
        try {
            copy->SetRules(Shared->Rules());
        } catch (...) {
            copy.reset();
            return nullptr;
        }
        rulesOf[Key] = Shared->Rules();
    }
    // Styles are copied only when the counts match, so that token numbers index the same styles as
    // in the shared parser.
    if (copy->Styles().Count() == Shared->Styles().Count())
        copy->SetStyles(Shared->Styles());
    return copy.get();
}

} // namespace

QString ChatCodeLanguageKey(const QString &Language)
{
    const QString l = Language.trimmed().toLower();
    if (l == u"html" || l == u"htm" || l == u"xhtml")
        return QStringLiteral("html");
    if (l == u"php" || l == u"phtml")
        return QStringLiteral("php");
    if (l == u"css")
        return QStringLiteral("css");
    if (l == u"js" || l == u"javascript" || l == u"jsx" || l == u"mjs")
        return QStringLiteral("javascript");
    return QString();
}

QString ChatStyleIdent(const QString &StyleName)
{
    QString s;
    // Non-ASCII letters also become "_": "Réserved Word" gives "R_served_Word".
    for (QChar c : StyleName)
        s += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' || c == u'-' ? c : QChar(u'_');
    return s;
}

TEasyEditorParser *ChatParserFor(const QString &Key)
{
    // The shared parsers of the data module (null until it exists).
    if (Key == u"html")
        return DataMain.HTMLParser;
    if (Key == u"php")
        return DataMain.PHPParser;
    if (Key == u"css")
        return DataMain.CSSParser;
    if (Key == u"javascript")
        return DataMain.JSParser;
    return nullptr;
}

QString ColorCodeText(const QString &Code, const QString &Key)
{
    TEasyEditorParser *shared = ChatParserFor(Key);
    TEasyEditorParser *p = shared ? PrivateCopy(Key, shared) : nullptr;
    if (!p)
        return Escape(Code);
    QStringList lines = Code.split(u'\n');
    // "a\n" splits into "a" and an empty last line; that empty line is dropped, and the break is
    // added back after joining.
    const bool trailingBreak = Code.endsWith(u'\n');
    if (trailingBreak)
        lines.removeLast();
    // PHP code without its opening tag is still PHP.
    const int skip = Key == u"php" && !Code.contains(QStringLiteral("<?")) ? 1 : 0;
    if (skip)
        lines.prepend(QStringLiteral("<?php"));
    QStringList out(lines.size());
    QStringList rebuilt(lines.size());
    try {
        p->SetStrings(&lines);
        p->Reset();
        while (!p->EndOfSource()) {
            const int token = p->NextToken();
            if (token < 0)
                break;
            const int line = p->GetLineIndex();
            // Tokens reported outside the known lines are dropped rather than indexing past the
            // lists.
            if (line < 0 || line >= lines.size())
                continue;
            const QString text = p->TokenString();
            rebuilt[line] += text;
            // Whitespace-only tokens and token numbers beyond the style list are escaped without a
            // span.
            if (token < p->Styles().Count() && !text.trimmed().isEmpty())
                out[line] += QStringLiteral("<span class=\"hl-") + Key + u'-' +
                             ChatStyleIdent(p->Styles().GetItem(token).Name) + QStringLiteral("\">") + Escape(text) +
                             QStringLiteral("</span>");
            else
                out[line] += Escape(text);
        }
    } catch (...) {
        // The parser is detached from the local list on both paths, so it never keeps a pointer to
        // it after return.
        p->SetStrings(static_cast<const QStringList *>(nullptr));
        return Escape(Code);
    }
    p->SetStrings(static_cast<const QStringList *>(nullptr));
    QStringList result;
    for (int i = skip; i < lines.size(); ++i)
        // A line whose tokens do not give it back is shown plain.
        result << (rebuilt[i] == lines[i] ? out[i] : Escape(lines[i]));
    return result.join(u'\n') + (trailingBreak ? QStringLiteral("\n") : QString());
}

QString ColorCodeBlocks(const QString &Html)
{
    // The match is non-greedy, so each block ends at its own first "</code></pre>".
    static const QRegularExpression block(
        QStringLiteral("<pre><code class=\"language-([A-Za-z0-9_+-]+)\">(.*?)</code></pre>"),
        QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype at = 0;
    auto it = block.globalMatch(Html);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString key = ChatCodeLanguageKey(m.captured(1));
        // A block of an unknown language is skipped without moving at, so it is later copied
        // unchanged with the text around it.
        if (key.isEmpty())
            continue;
        out += Html.mid(at, m.capturedStart() - at);
        out += QStringLiteral("<pre><code class=\"language-") + m.captured(1) + QStringLiteral("\">") +
               ColorCodeText(Unescape(m.captured(2)), key) + QStringLiteral("</code></pre>");
        at = m.capturedEnd();
    }
    return out + Html.mid(at);
}

QString SyntaxColorsScript(const QString &Channel)
{
    // If the page has lost its message function, it asks through the channel for a reload.
    QString s = QStringLiteral("if (typeof Quarnfold_OnData !== 'function') { QuarnfoldData.Send(") +
                JsStringLiteral(Channel) +
                QStringLiteral(", JSON.stringify({command: 'NeedsReload', text: ''})); }\n");
    const auto set = [&s](const QString &Name, const QString &Value) {
        s += QStringLiteral("document.documentElement.style.setProperty(") + JsStringLiteral(Name) + u',' +
             JsStringLiteral(Value) + QStringLiteral(");\n");
    };
    for (const QString &key : {QStringLiteral("html"), QStringLiteral("php"), QStringLiteral("css"),
                               QStringLiteral("javascript")}) {
        TEasyEditorParser *p = ChatParserFor(key);
        if (!p)
            continue;
        InitParserScript(*p);
        // Every style gives six properties; a PHP style "Key Word" gives "--php-Key_Word-text" and
        // so on, matching the class "hl-php-Key_Word".
        for (int i = 0; i < p->Styles().Count(); ++i) {
            const TEasyParserStyle &st = p->Styles().GetItem(i);
            const QString prefix = QStringLiteral("--") + key + u'-' + ChatStyleIdent(st.Name) + u'-';
            const TEasyFontStyles f = st.FontStyle();
            set(prefix + QStringLiteral("text"), ColorToHexResolved(ToColor(st.FontColor())));
            set(prefix + QStringLiteral("background"), ColorToHexResolved(ToColor(st.Color())));
            set(prefix + QStringLiteral("bold"), f & efsBold ? QStringLiteral("bold") : QStringLiteral("normal"));
            set(prefix + QStringLiteral("italic"), f & efsItalic ? QStringLiteral("italic") : QStringLiteral("normal"));
            set(prefix + QStringLiteral("underline"), f & efsUnderline ? QStringLiteral("underline") : QStringLiteral("none"));
            set(prefix + QStringLiteral("strike"), f & efsStrikeOut ? QStringLiteral("line-through") : QStringLiteral("none"));
        }
    }
    set(QStringLiteral("--editor-font"), u'\'' + EditorFontName + QStringLiteral("',monospace"));
    // The whole statement list sits in one try, so a failing statement silently skips the rest.
    return QStringLiteral("try { ") + s + QStringLiteral("} catch(e) {}");
}
