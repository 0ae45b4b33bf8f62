/*
 * Text helpers for reviewing an agent's proposed file change. They split lines on any break style,
 * compare the proposal with the user's final text, and build the notes passed back to the agent.
 * The functions hold no state and may be called in any order.
 */
#include "agentreview.h"

#include "constants.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

QStringList SplitLines(const QString &Text)
{
    static const QRegularExpression Breaks(QStringLiteral("\r\n|\r|\n"));
    // A trailing break yields a final empty element, so "a\n" gives two lines and differs in count
    // from "a".
    return Text.split(Breaks);
}

QString TrimRight(const QString &S)
{
    qsizetype n = S.size();
    while (n > 0 && S.at(n - 1).isSpace())
        --n;
    return S.left(n);
}

} // namespace

QString MatchLineBreaks(const QString &Proposed, const QString &Final)
{
    // Only a proposal that used bare LF forces LF; a proposal with any CR LF, or with CR alone,
    // leaves Final as it is.
    if (!Proposed.contains(QLatin1String("\r\n")) && Proposed.contains(u'\n')) {
        QString s = Final;
        s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return s;
    }
    return Final;
}

bool SameLinesIgnoringTrailingBlanks(const QString &A, const QString &B)
{
    const QStringList a = SplitLines(A), b = SplitLines(B);
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (TrimRight(a[i]) != TrimRight(b[i]))
            return false;
    return true;
}

int FirstChangedLine(const QString &OldText, const QString &NewText)
{
    const QStringList a = SplitLines(OldText), b = SplitLines(NewText);
    const qsizetype shorter = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < shorter; ++i)
        if (a[i] != b[i])
            return int(i);
    // Example: old "a\nb" and new "a\nb\nc" agree on both shared lines, so the result is 2, the
    // index of the added line.
    return a.size() != b.size() ? int(shorter) : -1;
}

QString UserEditNote(const QString &Path)
{
    return QStringLiteral("IDE note about the last edit of \"") + Path + QStringLiteral("\": the user ") +
           QStringLiteral("reviewed the proposed change in the IDE diff dialog and modified it before ") +
           QStringLiteral("accepting. The saved file must contain the user's version (as returned by ") +
           QStringLiteral("openDiff). Respect the user's modifications - do not re-apply what they ") +
           QStringLiteral("changed or removed.");
}

QString DenialEditNote(const QString &File, const QString &Message)
{
    const QString m = Message.trimmed();
    // An empty result tells the caller there is no note to pass on.
    if (m.isEmpty())
        return QString();
    return QStringLiteral("IDE note about the rejected edit of \"") + File + QStringLiteral("\": the user ") +
           QStringLiteral("rejected the change in the IDE diff dialog with this message: \"") + m +
           QStringLiteral("\". Address the user's feedback before retrying.");
}

QString EditNoteFile() { return SettingsFolder + QStringLiteral("claudecode_editnote.txt"); }
