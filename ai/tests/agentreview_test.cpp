// The text rules of an agent's file-change review: line-break matching, the
// line-by-line comparison, the first changed line and the edit notes.
#include "agentlog.h"
#include "agentreview.h"
#include "constants.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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

TEST(AgentReviewText, EditNotesAreWrittenAndLogged)
{
    QTemporaryDir dir;
    const QString oldFolder = SettingsFolder;
    SettingsFolder = dir.path() + QStringLiteral("/");
    InitAgentLog(dir.path() + QStringLiteral("/agent.log"));
    const QString note = UserEditNote(QStringLiteral("/w/site/app.js"));
    EXPECT_EQ(note, QStringLiteral(
                        "IDE note about the last edit of \"/w/site/app.js\": the user reviewed the proposed change in "
                        "the IDE diff dialog and modified it before accepting. The saved file must contain the user's "
                        "version (as returned by openDiff). Respect the user's modifications - do not re-apply what "
                        "they changed or removed."));
    EXPECT_EQ(DenialEditNote(QStringLiteral("a.js"), QStringLiteral("  use ü  ")),
              QStringLiteral("IDE note about the rejected edit of \"a.js\": the user rejected the change in the IDE "
                             "diff dialog with this message: \"use ü\". Address the user's feedback before retrying."));
    EXPECT_EQ(DenialEditNote(QStringLiteral("a.js"), QStringLiteral(" \n ")), QString());

    // A later note replaces an earlier one; UTF-8 without byte-order mark.
    ASSERT_TRUE(WriteEditNote(QStringLiteral("first")));
    ASSERT_TRUE(WriteEditNote(QStringLiteral("zweite Änderung")));
    QFile f(EditNoteFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QStringLiteral("zweite Änderung").toUtf8());
    EXPECT_EQ(QFileInfo(EditNoteFile()).fileName(), QStringLiteral("claudecode_editnote.txt"));

    // A note that cannot be written is logged and answered false.
    SettingsFolder = dir.path() + QStringLiteral("/missing/folder/");
    EXPECT_FALSE(WriteEditNote(QStringLiteral("lost")));
    DoneAgentLog();
    QFile log(dir.path() + QStringLiteral("/agent.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("  edit note: zweite Änderung\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("  write failed: ") + dir.path() +
                              QStringLiteral("/missing/folder/claudecode_editnote.txt: ")));
    EXPECT_FALSE(text.contains(QStringLiteral("edit note: lost")));
    SettingsFolder = oldFolder;
}
