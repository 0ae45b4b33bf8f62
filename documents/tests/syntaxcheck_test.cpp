// The background check's reply rules: the first real error marks its line
// (the line after the last marks the last), "Too many errors" alone is no
// error, a line the text lacks is never marked; a stale reply or one for
// another document is dropped; the status text comes and goes.
#include "syntaxcheck.h"

#include <gtest/gtest.h>

namespace {

TEST(SyntaxCheck, FirstErrorOfTheReply)
{
    const TLintMessage tooMany{5, 1, QStringLiteral("E043"), QStringLiteral("Too many errors. (50% scanned).")};
    const TLintMessage warning{1, 1, QStringLiteral("W033"), QStringLiteral("Missing semicolon.")};
    const TLintMessage e3{3, 7, QStringLiteral("E019"), QStringLiteral("Unmatched '{'.")};
    const TLintMessage after{11, 1, QStringLiteral("E041"), QStringLiteral("Unrecoverable syntax error.")};
    const TLintMessage beyond{13, 1, QStringLiteral("E041"), QStringLiteral("x")};
    const struct
    {
        const char *Name;
        QList<TLintMessage> Messages;
        int LineCount;
        bool Ok;
        int Line;
        const char *Message;
    } cases[] = {
        {"error on line 3", {warning, e3}, 10, false, 3, "Unmatched '{'."},
        {"warnings only", {warning}, 10, true, 0, ""},
        {"too many errors alone", {tooMany}, 10, true, 0, ""},
        {"too many errors, then an error", {tooMany, e3}, 10, false, 3, "Unmatched '{'."},
        {"line after the last", {after}, 10, false, 10, "Unrecoverable syntax error."},
        {"line after the last of an empty text", {after}, 0, true, 0, ""},
        {"line beyond the text", {beyond}, 10, true, 0, ""},
        {"no reply items", {}, 10, true, 0, ""},
    };
    for (const auto &c : cases) {
        const TSyntaxResult r = FirstSyntaxError(c.Messages, c.LineCount);
        EXPECT_EQ(r.Ok, c.Ok) << c.Name;
        EXPECT_EQ(r.Line, c.Line) << c.Name;
        EXPECT_EQ(r.Message, QString::fromUtf8(c.Message)) << c.Name;
    }
}

TEST(SyntaxCheck, StaleRepliesAndOtherDocumentsAreDropped)
{
    int a = 0, b = 0;
    const QString text = QStringLiteral("var x = {\r\n");
    const quint64 f = SyntaxCheckFingerprint(text);
    EXPECT_EQ(f, SyntaxCheckFingerprint(QString(text)));
    EXPECT_NE(f, SyntaxCheckFingerprint(text + u'}'));
    const TSyntaxCheckRequest req{&a, 7, f};
    EXPECT_TRUE(SyntaxReplyApplies(req, &a, 7, f));
    EXPECT_FALSE(SyntaxReplyApplies(req, &b, 7, f));      // another document
    EXPECT_FALSE(SyntaxReplyApplies(req, &a, 8, f));      // a newer request is out
    EXPECT_FALSE(SyntaxReplyApplies(req, &a, 7, SyntaxCheckFingerprint(text + u'}'))); // text changed
    EXPECT_FALSE(SyntaxReplyApplies(TSyntaxCheckRequest{}, nullptr, 0, 0));
}

TEST(SyntaxCheck, StatusText)
{
    int type = -1;
    EXPECT_EQ(SyntaxStatusText(3, 4, QString(), type), QStringLiteral("JavaScript error on line 3"));
    EXPECT_EQ(type, 1);
    EXPECT_EQ(SyntaxStatusText(3, -1, QString(), type), QStringLiteral("error on line 3"));
    // The fix clears the error text; another status text stays.
    EXPECT_EQ(SyntaxStatusText(0, 4, QStringLiteral("JavaScript error on line 3"), type), QString());
    EXPECT_EQ(type, 0);
    EXPECT_EQ(SyntaxStatusText(0, 4, QStringLiteral("Saved"), type), QStringLiteral("Saved"));
}

} // namespace
