/*
 * Helpers for the editing commands: comment markers by code kind, PHP insertion pairs, the path
 * word at the caret, and the target of a linked file in a tag or PHP include, with the step that
 * opening it takes. They also list the local files a document links, for publishing. Apart from
 * file-existence checks and the optional ResolveInProject callback, results depend only on the
 * arguments.
 */
#include "cmd_editing.h"

#include "htmldocitems.h"
#include "paths.h"

#include <QDir>

#include <QFileInfo>
#include <QUrl>

#include <algorithm>

// Kinds with no line-comment marker give an empty string.
QString LineCommentPrefix(int Kind)
{
    switch (Kind) {
    case 4:
    case 6:
    case 10: return QStringLiteral("//");
    case 8: return QStringLiteral("#");
    default: return QString();
    }
}

TBlockCommentStyle BlockCommentStyle(int Kind)
{
    switch (Kind) {
    case 1:
    case 2:
    case 5: return TBlockCommentStyle::Markup;
    case 3:
    case 4:
    case 6:
    case 10: return TBlockCommentStyle::Block;
    case 8: return TBlockCommentStyle::HashLine;
    default: return TBlockCommentStyle::None;
    }
}

// TokenPrev is compared case-insensitively with token class names; HashLine and None never count
// as inside a comment.
bool CaretInComment(TBlockCommentStyle Style, const QString &TokenPrev)
{
    const QString t = TokenPrev.toLower();
    if (Style == TBlockCommentStyle::Markup)
        return t == QLatin1String("tcomment") || t == QLatin1String("sxmlcomment");
    if (Style == TBlockCommentStyle::Block)
        return t == QLatin1String("tcsscomment") || t == QLatin1String("tjscomment") ||
               t == QLatin1String("tphpcomment") || t == QLatin1String("tcshcomment");
    return false;
}

// Returns the text to put before and after the selection; an unknown action name gives an empty
// pair. E.g. ActPHPInclude in HTML with PhpTag: "<?php include(\"" and "\"); ?>".
TWrapPair PhpInsertion(const QString &ActionName, bool PhpTag, bool InHtml)
{
    const QString open = PhpTag ? QStringLiteral("<?php") : QStringLiteral("<?");
    const QString q = QStringLiteral("\"");
    if (ActionName == QLatin1String("ActPHPTag"))
        return {open + u' ', QStringLiteral(" ?>")};
    if (ActionName == QLatin1String("ActPHPOutput"))
        return {QStringLiteral("<?= "), QStringLiteral(" ?>")};
    if (ActionName == QLatin1String("ActPHPBlock"))
        return {open + QStringLiteral("\r\n"), QStringLiteral("\r\n?>")};
    const bool include = ActionName == QLatin1String("ActPHPInclude");
    if (!include && ActionName != QLatin1String("ActPHPRequire"))
        return {};
    const QString call = include ? QStringLiteral("include(") : QStringLiteral("require(");
    if (InHtml)
        return {open + u' ' + call + q, q + QStringLiteral("); ?>")};
    return {call + q, q + QStringLiteral(");")};
}

// When the caret is at the end or on a delimiter, the character before it is used, so a caret just
// after a word still finds it. In include("a/b.php"); caret 12 or 16 both give a/b.php; '/' and
// ';' are not delimiters.
QString PhpPathAtCaret(const QString &Line, int Caret)
{
    static const QString delimiters = QStringLiteral("\t\n\r \"'()*:<>?[]");
    auto isDelimiter = [&](int i) { return delimiters.contains(Line.at(i)); };
    const int n = int(Line.size());
    int at = std::clamp(Caret, 0, n);
    if (at == n || isDelimiter(at))
        --at;
    if (at < 0 || isDelimiter(at))
        return QString();
    int a = at, b = at;
    while (a > 0 && !isDelimiter(a - 1))
        --a;
    while (b < n && !isDelimiter(b))
        ++b;
    return Line.mid(a, b - a).trimmed();
}

// Compared case-insensitively; other tags give an empty name.
QString LinkedFileAttribute(const QString &Tag)
{
    const QString t = Tag.toLower();
    if (t == QLatin1String("img") || t == QLatin1String("script"))
        return QStringLiteral("src");
    if (t == QLatin1String("a") || t == QLatin1String("link"))
        return QStringLiteral("href");
    return QString();
}

namespace {

QString Decode(const QString &Value) { return QUrl::fromPercentEncoding(Value.toUtf8()); }

bool IsUrl(const QString &Target) { return Target.contains(QLatin1String("://")); }

// Only these schemes reach the desktop's opener; anything else (a script
// URL, an unknown handler) could run code.
bool SafeScheme(const QString &Target)
{
    const QString scheme = QUrl(Target).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto") ||
           scheme == QLatin1String("file");
}

QString Resolve(const QString &DocFile, const QString &Name)
{
    // A document with no name, or a name starting with '*', resolves only absolute names;
    // otherwise names resolve relative to the document's file.
    if (DocFile.isEmpty() || DocFile.startsWith(u'*'))
        return QFileInfo(Name).isAbsolute() ? Name : QString();
    return ResolveRelativePath(DocFile, Name);
}

} // namespace

// Non-URL values are percent-decoded, then resolved against the document, with the project lookup
// as an alternative. An image path counts as usable even when the file is missing, so for images
// the document-relative path wins unless it is empty.
TLinkedFileStep LinkedFileStep(const QString &Tag, const QString &Value, const QString &DocFile,
                               const std::function<QString(const QString &Name)> &ResolveInProject)
{
    TLinkedFileStep step;
    const bool img = Tag.compare(QLatin1String("img"), Qt::CaseInsensitive) == 0;
    QString target = Value.trimmed();
    QString alternative;
    if (target.isEmpty())
        return step;
    if (!IsUrl(target)) {
        const QString decoded = Decode(target);
        target = Resolve(DocFile, decoded);
        if (ResolveInProject)
            alternative = ResolveInProject(decoded);
    }
    auto usable = [img](const QString &T) { return !T.isEmpty() && (IsUrl(T) || img || QFileInfo(T).isFile()); };
    // The alternative is taken only when the target is unusable and the alternative is usable;
    // e.g. href "x.css" missing beside the document but found by the project lookup.
    const QString chosen = usable(target) || !usable(alternative) ? target : alternative;
    step.Target = chosen;
    if (IsUrl(chosen)) {
        // A URL whose scheme SafeScheme rejects is refused, not opened.
        step.Kind = SafeScheme(chosen) ? TLinkedFileStep::OpenUrl : TLinkedFileStep::Refused;
        return step;
    }
    if (img) {
        step.Kind = QFileInfo(chosen).isFile() ? TLinkedFileStep::OpenFile : TLinkedFileStep::NotFound;
        // With no path at all, the decoded value is kept as Target for the not-found report.
        if (chosen.isEmpty())
            step.Target = Decode(Value.trimmed());
        return step;
    }
    if (!chosen.isEmpty() && QFileInfo(chosen).isFile()) {
        step.Kind = TLinkedFileStep::OpenDocument;
        return step;
    }
    step.Kind = TLinkedFileStep::NotFound;
    // Target falls back to the decoded value, so the not-found report always names something.
    if (step.Target.isEmpty())
        step.Target = Decode(Value.trimmed());
    return step;
}

// Tries the document-relative path first, then the project lookup; NotFound carries the resolved
// path, or the decoded name when there is none. A blank name gives a default step.
TLinkedFileStep PhpLinkedFileStep(const QString &Name, const QString &DocFile,
                                  const std::function<QString(const QString &Name)> &ResolveInProject)
{
    TLinkedFileStep step;
    if (Name.trimmed().isEmpty())
        return step;
    const QString decoded = Decode(Name.trimmed());
    const QString path = Resolve(DocFile, decoded);
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return {TLinkedFileStep::OpenDocument, path};
    if (ResolveInProject) {
        const QString p = ResolveInProject(decoded);
        if (!p.isEmpty() && QFileInfo(p).isFile())
            return {TLinkedFileStep::OpenDocument, p};
    }
    return {TLinkedFileStep::NotFound, path.isEmpty() ? decoded : path};
}

QStringList PublishLinkedFiles(const QString &DocFile, const QString &Text)
{
    QStringList out;
    // Unnamed documents (empty or '*'-prefixed) have no folder to publish from.
    if (DocFile.isEmpty() || DocFile.startsWith(u'*'))
        return out;
    const QString base = QFileInfo(DocFile).absolutePath() + u'/';
    THtmlItems items;
    ExtractHtmlItems(Text, false, items);
    for (const THtmlItem &item : items) {
        if (item.ItemType != THtmlItemType::hltImage && item.ItemType != THtmlItemType::hltStyle &&
            item.ItemType != THtmlItemType::htlScript)
            continue;
        const QString link = item.Text.trimmed();
        // Only relative, non-URL links to images, style sheets and scripts are candidates.
        if (link.isEmpty() || link.startsWith(u'/') || link.startsWith(u'\\') || IsUrl(link))
            continue;
        const QString path = QDir::cleanPath(base + QString(link).replace(u'\\', u'/'));
        // After cleaning, a path must still lie under the document's folder: for /w/index.html,
        // "css\s.css" gives css/s.css, while "../x.js" becomes /x.js and is skipped.
        if (!path.startsWith(base) || !QFileInfo(path).isFile())
            continue;
        const QString rel = path.mid(base.size());
        // Duplicates are listed once, in the order first seen.
        if (!out.contains(rel))
            out << rel;
    }
    return out;
}
