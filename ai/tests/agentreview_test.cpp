// The text rules of an agent's file-change review: line-break matching, the
// line-by-line comparison, the first changed line and the edit notes.
#include "agentreview.h"
#include "constants.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Expected results of MatchLineBreaks: the final text is converted to LF only when the proposal
// uses LF alone. Expected results of SameLinesIgnoringTrailingBlanks and FirstChangedLine as well.
TEST(AgentReviewText, LineBreaksComparisonAndFirstChange)
{
    const struct
    {
        const char *Proposed;
        const char *Final;
        const char *Matched;
    } breaks[] = {
        {"a\nb\n", "a\r\nB\r\n", "a\nB\n"},     // LF proposal: the final text follows it
        {"a\r\nb\r\n", "a\r\nB\r\n", "a\r\nB\r\n"}, // CR LF proposal: unchanged
        {"a\r\nb\n", "a\r\nB\r\n", "a\r\nB\r\n"}, // mixed: unchanged
        {"ab", "a\r\nb", "a\r\nb"},              // no break at all: unchanged
    };
    // The proposal is streamed into the failure message to show which case failed.
    for (const auto &b : breaks)
        EXPECT_EQ(MatchLineBreaks(QString::fromLatin1(b.Proposed), QString::fromLatin1(b.Final)),
                  QString::fromLatin1(b.Matched))
            << b.Proposed;

    const struct
    {
        const char *A;
        const char *B;
        bool Same;
        int FirstChange;
    } pairs[] = {
        {"a\nb\n", "a\r\nb\r\n", true, -1},     {"a  \nb\t\n", "a\nb\n", true, 0},
        {"a\nb", "a\nb\n", false, 2},           {"a\nb\nc", "a\nX\nc", false, 1},
        {"a\rb", "a\nb", true, -1},             {" a\n", "a\n", false, 0},
        {"", "", true, -1},                     {"a\nb\nc\n", "a\nb\n", false, 2},
    };
    for (const auto &p : pairs) {
        const QString a = QString::fromLatin1(p.A), b = QString::fromLatin1(p.B);
        EXPECT_EQ(SameLinesIgnoringTrailingBlanks(a, b), p.Same) << p.A << " | " << p.B;
        EXPECT_EQ(FirstChangedLine(a, b), p.FirstChange) << p.A << " | " << p.B;
    }
}

TEST(AgentReviewText, EditNotes)
{
    // The temporary folder is deleted when the test ends. SettingsFolder points into it until it
    // is restored at the end.
    QTemporaryDir dir;
    const QString oldFolder = SettingsFolder;
    SettingsFolder = dir.path() + QStringLiteral("/");
    const QString note = UserEditNote(QStringLiteral("/w/site/app.js"));
    EXPECT_EQ(note, QStringLiteral(
                        "IDE note about the last edit of \"/w/site/app.js\": the user reviewed the proposed change in "
                        "the IDE diff dialog and modified it before accepting. The saved file must contain the user's "
                        "version (as returned by openDiff). Respect the user's modifications - do not re-apply what "
                        "they changed or removed."));
    // The message is trimmed before it is quoted in the note, and non-ASCII text is kept.
    EXPECT_EQ(DenialEditNote(QStringLiteral("a.js"), QStringLiteral("  use ü  ")),
              QStringLiteral("IDE note about the rejected edit of \"a.js\": the user rejected the change in the IDE "
                             "diff dialog with this message: \"use ü\". Address the user's feedback before retrying."));
    // A message made only of whitespace gives no note at all.
    EXPECT_EQ(DenialEditNote(QStringLiteral("a.js"), QStringLiteral(" \n ")), QString());

    // The note file is the settings folder path with the file name appended, so the folder needs
    // its trailing slash.
    EXPECT_EQ(EditNoteFile(), SettingsFolder + QStringLiteral("claudecode_editnote.txt"));
    SettingsFolder = oldFolder;
}
