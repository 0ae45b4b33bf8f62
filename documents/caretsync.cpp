/*
 * Turns an editor caret into scripts for a preview page and turns the page's sync messages back
 * into editor positions. Start tags are found with FindNextTag and identified by name and
 * occurrence count, which the X-ray script receives as an XPath. Markdown lines are shifted by the
 * front-matter line count in both directions. ParsePageCommand splits "MD Sync:" and "QF Sync:"
 * messages into a number and a remainder, for MarkdownCommandLine or ElementCommandPosition to
 * map. The last two helpers convert between line/column pairs and text offsets, counting CR, LF
 * and CR LF each as one break.
 */
#include "caretsync.h"

#include "langutil_markup.h"

#include <algorithm>

namespace {

bool IsStartTagName(const QString &Name)
{
    // A name starting with "/", "!" or "?" belongs to an end tag, a declaration or comment, or a
    // processing instruction, so it is skipped; an empty name is skipped too.
    return !Name.isEmpty() && Name[0] != QLatin1Char('/') && Name[0] != QLatin1Char('!') && Name[0] != QLatin1Char('?');
}

// Calls Visit(tag) for every start tag in text order until it returns false.
template <typename F> void ForEachStartTag(const QString &Text, F Visit)
{
    TMarkupTag Tag;
    int From = 1;
    while (FindNextTag(Text, From, QString(), false, Tag)) {
        if (IsStartTagName(Tag.Name) && !Visit(Tag))
            return;
        // A non-positive length would leave From where it is and find the same tag forever, so the
        // walk stops instead.
        if (Tag.Length <= 0)
            return;
        From = Tag.Position + Tag.Length;
    }
}

} // namespace

bool IsPreviewSyncActive(bool SyncChecked, int Tab, int DocType)
{
    return SyncChecked && (Tab == 2 || Tab == 3) && (DocType == 1 || DocType == 22 || DocType == 23);
}

bool TagAtCaret(const QString &Text, int CaretPos, QString &Tag, int &Occurrence)
{
    QString Last;
    int LastIndex = -1;
    QList<QString> Names;
    // Collects every start tag that begins at or before the caret and stops at the first one after
    // it. Names are compared case-sensitively here, unlike in ElementCommandPosition.
    ForEachStartTag(Text, [&](const TMarkupTag &T) {
        if (T.Position > CaretPos)
            return false;
        Names << T.Name;
        Last = T.Name;
        LastIndex = int(Names.size()) - 1;
        return true;
    });
    if (Last.isEmpty())
        return false;
    Tag = Last;
    Occurrence = 0;
    // LastIndex is always the last collected name, so this counts every same-named tag up to the
    // caret, the caret's own included: with "<p>..<div>..<p>|" the result is ("p", 2), which is
    // the 1-based index XPath expects.
    for (int i = 0; i <= LastIndex; ++i)
        if (Names[i] == Last)
            ++Occurrence;
    return true;
}

QString XRaySyncScript(const QString &Text, int CaretPos, bool Init, const QString &XRayJs)
{
    QString Tag;
    int Occurrence = 0;
    if (TagAtCaret(Text, CaretPos, Tag, Occurrence)) {
        // Tag names are letters, digits, "-", "_", ":" and "."; anything else
        // would break the XPath text, so such a tag is not shown.
        for (const QChar c : Tag)
            if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_') && c != QLatin1Char(':') &&
                c != QLatin1Char('.'))
                return {};
        // For tag "p" with occurrence 2 this yields the XPath (//p)[2], wrapped in the hide call
        // and the X-ray script.
        return QStringLiteral("if (window.hideAll2) {hideAll2();}\r\n") + XRayJs + QStringLiteral("\r\nxRayElementByXPath(\"(//") +
               Tag + QStringLiteral(")[") + QString::number(Occurrence) + QStringLiteral("]\", 2);");
    }
    // With no start tag before the caret, only the initialising script is returned, and only when
    // Init is set.
    if (Init)
        return XRayJs + QStringLiteral("\r\nxRayInit(2);");
    return {};
}

int MarkdownPageLine(int CaretLine, int FrontMatterLines)
{
    const int Line = CaretLine - FrontMatterLines + 1;
    return Line < 1 ? 1 : Line;
}

QString SyncMarkdownScript(int CaretLine, int FrontMatterLines, bool Smooth)
{
    return QStringLiteral("syncMarkdownToElement(") + QString::number(MarkdownPageLine(CaretLine, FrontMatterLines)) +
           (Smooth ? QStringLiteral(", true);") : QStringLiteral(", false);"));
}

QString ScrollMarkdownScript(int CaretLine, int FrontMatterLines)
{
    // The page script scrolls to the element whose data-source-line equals n or, failing that, to
    // the one with the largest line still below n, and swallows any exception.
    return QStringLiteral(
               "try{(function(n){var e=document.querySelector(\"[data-source-line='\"+n+\"']\");if(!e){var "
               "a=document.querySelectorAll(\"[data-source-line]\"),b=0;for(var i=0;i<a.length;i++){var "
               "k=parseInt(a[i].getAttribute(\"data-source-line\"));if(k<=n&&k>b){b=k;e=a[i];}}}if(e)e."
               "scrollIntoView({block:\"start\"});})(%1);}catch(x){}")
        .arg(MarkdownPageLine(CaretLine, FrontMatterLines));
}

TPageCommand ParsePageCommand(const QString &Message)
{
    TPageCommand Cmd;
    QString Rest;
    TPageCommand::TKind Kind = TPageCommand::None;
    if (Message.startsWith(QLatin1String("MD Sync:"))) {
        Kind = TPageCommand::MdSync;
        Rest = Message.mid(8);
    } else if (Message.startsWith(QLatin1String("QF Sync:"))) {
        Kind = TPageCommand::QfSync;
        Rest = Message.mid(8);
    } else {
        return Cmd;
    }
    // Both prefixes are 8 characters long. Without a further colon the command stays None; "MD
    // Sync: 12:x" gives Number 12 and Rest "x". An unreadable number falls back to 1 for MdSync
    // and 0 for QfSync.
    const qsizetype Colon = Rest.indexOf(QLatin1Char(':'));
    if (Colon < 0)
        return Cmd;
    bool Ok = false;
    const int N = Rest.left(Colon).trimmed().toInt(&Ok);
    Cmd.Kind = Kind;
    Cmd.Number = Ok ? N : (Kind == TPageCommand::MdSync ? 1 : 0);
    Cmd.Rest = Rest.mid(Colon + 1);
    return Cmd;
}

int MarkdownCommandLine(int PageLine, int FrontMatterLines, int LineCount)
{
    if (PageLine <= 0)
        return -1;
    const int Line = PageLine - 1 + FrontMatterLines;
    return Line >= 0 && Line < LineCount ? Line : -1;
}

int ElementCommandPosition(const QString &Text, int Occurrence, const QString &Tag)
{
    if (Occurrence <= 0 || Tag.isEmpty())
        return 0;
    // Matches names ignoring case and stops at the Occurrence-th match; with fewer matches, the
    // last one found is used. No match gives 0.
    const QString Name = Tag.toLower();
    int Found = 0, Seen = 0, Length = 0;
    ForEachStartTag(Text, [&](const TMarkupTag &T) {
        if (T.Name.toLower() != Name)
            return true;
        Found = T.Position;
        Length = T.Length;
        return ++Seen < Occurrence;
    });
    if (Found == 0)
        return 0;
    return Length > 0 ? Found + Length - 1 : Found;
}

int TextPosOfLineColumn(const QString &Text, int Line, int Column)
{
    qsizetype i = 0;
    const qsizetype n = Text.size();
    for (int l = 0; l < Line && i < n; ++l) {
        while (i < n && Text[i] != QLatin1Char('\r') && Text[i] != QLatin1Char('\n'))
            ++i;
        if (i < n && Text[i] == QLatin1Char('\r'))
            ++i;
        if (i < n && Text[i] == QLatin1Char('\n'))
            ++i;
    }
    qsizetype End = i;
    while (End < n && Text[End] != QLatin1Char('\r') && Text[End] != QLatin1Char('\n'))
        ++End;
    return int(std::min<qsizetype>(i + std::max(Column, 0), End)) + 1;
}

void LineColumnOfCaretOffset(const QString &Text, int Pos, int &Line, int &Column)
{
    const qsizetype Limit = std::clamp<qsizetype>(Pos, 0, Text.size());
    Line = 0;
    qsizetype LineStart = 0;
    for (qsizetype i = 0; i < Limit; ++i) {
        const QChar c = Text[i];
        if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && (i + 1 >= Text.size() || Text[i + 1] != QLatin1Char('\n')))) {
            ++Line;
            LineStart = i + 1;
        }
    }
    Column = int(Limit - LineStart);
}
