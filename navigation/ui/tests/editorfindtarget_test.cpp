// Replace All through the find engine into a real editor: the replacements
// go into the changed lines only, give what the engine gives on the joined
// text, and one undo step gives the document back byte for byte.
#include "editorfindtarget.h"
#include "findreplace.h"

#include "codetext.h"
#include "doctext.h"
#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "easystrings.h"
#include "searchutils.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct TReplaceCase
{
    const char16_t *Find, *Replace;
    bool Regex, CaseSensitive, WholeWord, PreserveCase;
};

enum class TReplaceScope { Entire, AfterCaret, BeforeCaret, Selection };

// The lines of a store joined with CR LF after each, built here (not
// through the shared joined-text cache, so that a join by Replace All shows).
QString JoinedLines(const TEasyStrings &Lines)
{
    QString r;
    for (int i = 0; i < Lines.Count(); ++i) {
        const TEasyLineBlock &b = Lines.Item(i).FText;
        r += QStringView(b.TextData(), b.TextLength());
        r += QLatin1String("\r\n");
    }
    return r;
}

// Text with each CR LF, lone CR and lone LF as a line break: its lines,
// each followed by CR LF.
QString AsLines(QString Text)
{
    if (Text.endsWith(QLatin1String("\r\n")))
        Text.chop(2);
    Text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return Text.replace(QLatin1Char('\n'), QLatin1String("\r\n")) + QLatin1String("\r\n");
}

} // namespace

TEST(EditorFindTarget, ReplaceAllChangesTheLinesAsTheEngineDoesOnTheJoinedTextAndUndoesExactly)
{
    const TReplaceCase cases[] = {
        {u"value", u"VALUE", false, true, false, false},
        {u"value", u"value", false, true, false, false}, // matches, nothing changes
        {u"VALUE", u"it", false, false, true, true},
        {u"\U0001F600", u"", false, true, false, false},
        {u"x", u"\r\n", false, true, false, false}, // new lines
        {u"v(a)l(ue)", u"$2<$1>", true, true, false, false},
        {u"\\bvalue\\b", u"\\U$0\\E!", true, false, false, false},
        {u"^x", u"", true, true, false, false},
        {u"x*", u"-", true, true, false, false},
        {u"e\\n", u"E ", true, true, false, false}, // joins lines
        {u"e$", u"e\\r\\n", true, true, false, false},
    };
    const QStringList words = {QStringLiteral("value"), QStringLiteral("Value"), QStringLiteral("VALUE"),
                               QStringLiteral("x"),     QStringLiteral("_"),     QStringLiteral(" "),
                               QStringLiteral("\t"),    QString::fromUtf16(u"\u00e9\U0001F600")};
    const QStringList breaks = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")};
    std::uint32_t seed = 3;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 12; ++round) {
        QString document;
        for (int line = int(next(6)); line >= 0; --line) {
            for (int k = int(next(8)); k > 0; --k)
                document += words[int(next(std::uint32_t(words.size())))];
            if (line > 0)
                document += breaks[int(next(3))];
        }
        for (const TReplaceCase &c : cases) {
            for (const TReplaceScope scope : {TReplaceScope::Entire, TReplaceScope::AfterCaret,
                                              TReplaceScope::BeforeCaret, TReplaceScope::Selection}) {
                TEasyEditWidget widget;
                TEasyEdit &edit = widget.Editor();
                TCustomEasyEditSource *src = edit.EditSource();
                SetDocumentText(src->Strings(), document, TEasyLineBreak::lbCRLF);
                // Placing the caret must not trim the spaces of the line it
                // leaves.
                src->SetOptions(src->Options() | srLeaveTrailSpaces);
                ASSERT_FALSE(src->Modified());
                TEditorFindTarget target(edit);
                const QString joined = JoinedLines(src->Strings());
                const int length = int(joined.size()) - 2;
                if (scope == TReplaceScope::Selection) {
                    const int start = int(next(std::uint32_t(length + 1)));
                    target.Select(start, int(next(std::uint32_t(length - start + 1))));
                } else {
                    target.SetCaret(int(next(std::uint32_t(length + 1))));
                }
                TFindReplace find;
                find.Options.FindText = QString::fromUtf16(c.Find);
                find.Options.ReplaceText = QString::fromUtf16(c.Replace);
                find.Options.Regex = c.Regex;
                find.Options.CaseSensitive = c.CaseSensitive;
                find.Options.WholeWords = c.WholeWord;
                find.Options.PreserveCase = c.PreserveCase;
                find.Options.Scope = scope == TReplaceScope::Selection ? TFindScope::SelectedText
                                                                       : TFindScope::CurrentFile;
                find.Options.FromCursor = scope == TReplaceScope::AfterCaret || scope == TReplaceScope::BeforeCaret;
                find.Options.Backward = scope == TReplaceScope::BeforeCaret;

                // What the engine gives on the joined text.
                const bool inSelection = scope == TReplaceScope::Selection;
                int expectedCount = 0;
                TIntegerArray unused;
                QString expected = SearchReplaceText(
                    0, find.Options.FindText, find.Options.ReplaceText, false, unused, 1, expectedCount,
                    target.Caret(), inSelection ? target.SelStart() : 0, c.WholeWord, c.PreserveCase, c.Regex,
                    c.CaseSensitive, !find.Options.FromCursor, !inSelection, !find.Options.Backward,
                    inSelection ? joined.mid(target.SelStart(), target.SelLength()) : QString(), joined);

                const QString where = QStringLiteral("round %1, find %2, scope %3")
                                          .arg(round)
                                          .arg(find.Options.FindText)
                                          .arg(int(scope));
                const qint64 joinedBefore = CodeTextCharsJoined();
                int count = -1, shrink = 0;
                find.ReplaceAllInEditor(target, count, shrink);
                // Plain text without a line break is searched in the lines:
                // the document is not joined into one text for it.
                if (!c.Regex && !find.Options.FindText.contains(QLatin1Char('\r')) &&
                    !find.Options.ReplaceText.contains(QLatin1Char('\n')))
                    EXPECT_EQ(CodeTextCharsJoined(), joinedBefore) << qPrintable(where);
                EXPECT_EQ(count, expectedCount) << qPrintable(where);
                // Every break of the new text is a line break; the last
                // line has one too.
                if (count == 0)
                    expected = joined;
                else
                    expected = AsLines(expected);
                EXPECT_EQ(JoinedLines(src->Strings()), expected) << qPrintable(where);
                const bool changed = expected != joined;
                EXPECT_EQ(src->Modified(), changed) << qPrintable(where);
                if (changed) {
                    // Lines kept: byte for byte, every line's own break too.
                    // Lines added or joined: the lines (the editor's undo of
                    // a deleted break gives the document's break back).
                    const bool sameLines = AsLines(joined).count(u'\n') == expected.count(u'\n');
                    src->Undo();
                    if (sameLines)
                        EXPECT_EQ(DocumentText(src->Strings()), document) << qPrintable(where);
                    else
                        EXPECT_EQ(JoinedLines(src->Strings()), joined) << qPrintable(where);
                    EXPECT_FALSE(src->Modified()) << qPrintable(where);
                }
            }
        }
    }
}

TEST(EditorFindTarget, ALargeDocumentIsSearchedAndRebuiltInSlicesWithTheSameResult)
{
    // Enough lines and changed lines for the search and the rebuilding to
    // run in slices on several threads; every slice's matches and lines
    // land where the engine puts them on the joined text.
    QString document;
    const QStringList forms = {QStringLiteral("var value%1 = value;"), QStringLiteral("\tVALUE %1"),
                               QStringLiteral("none %1"), QStringLiteral("Value-%1-value")};
    for (int i = 0; i < 240000; ++i) {
        document += forms[i % forms.size()].arg(i);
        document += i % 7 == 0 ? QStringLiteral("\n") : QStringLiteral("\r\n");
    }
    TEasyEditWidget widget;
    TCustomEasyEditSource *src = widget.Editor().EditSource();
    SetDocumentText(src->Strings(), document, TEasyLineBreak::lbCRLF);
    TEditorFindTarget target(widget.Editor());
    const QString joined = JoinedLines(src->Strings());

    TFindReplace find;
    find.Options.FindText = QStringLiteral("value");
    find.Options.ReplaceText = QStringLiteral("item");
    find.Options.PreserveCase = true;
    int expectedCount = 0;
    TIntegerArray unused;
    const QString expected = SearchReplaceText(0, find.Options.FindText, find.Options.ReplaceText, false, unused, 1,
                                               expectedCount, 0, 0, false, true, false, false, true, true, true,
                                               QString(), joined);
    int count = 0, shrink = 0;
    find.ReplaceAllInEditor(target, count, shrink);
    EXPECT_EQ(count, expectedCount);
    EXPECT_EQ(count, 300000);
    EXPECT_TRUE(JoinedLines(src->Strings()) == expected);
    src->Undo();
    EXPECT_TRUE(DocumentText(src->Strings()) == document);
    EXPECT_FALSE(src->Modified());
}
