// Very long lines and very large files in the running program: typing and
// painting do work in proportion to what changes and what shows, not to the
// size of the line or the file.
#include "programharness.h"

#include "livesyntaxcheck.h"

#include "childform.h"
#include "docrecovery.h"
#include "docsyntaxcheck.h"
#include "doctext.h"
#include "recovery.h"
#include "hooks.h"
#include "qf_documents.h"

#include "codecontext.h"
#include "codetext.h"
#include "completionengine.h"
#include "doctyping.h"
#include "jscompletion.h"
#include "tokenstyle.h"

#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"
#include "painter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <malloc.h>

#include <algorithm>


namespace {

// A minified script or page: one line of about Size bytes.
QByteArray MinifiedLine(qsizetype Size, bool Html)
{
    QByteArray line;
    line.reserve(Size + 64);
    for (int i = 0; line.size() < Size; ++i)
        line += Html ? "<div class=\"a\"><span>x" + QByteArray::number(i) + "</span></div>"
                     : "var a" + QByteArray::number(i) + "=function(b){return b+1;};";
    return line;
}

// Opens a 10 MB line of script (or markup) as Name and waits until the line
// is tokenised: its source, or null with the failure reported.
TCustomEasyEditSource *OpenTenMegabyteLine(TProgramHarness &H, const char *Name, bool Html = false)
{
    const QString file = H.WriteFile(QString::fromLatin1(Name), MinifiedLine(10 * 1024 * 1024, Html));
    if (!H.Open(file)) {
        ADD_FAILURE() << Name << " not opened";
        return nullptr;
    }
    TCustomEasyEditSource *src = H.Active()->EditSource();
    if (!H.WaitFor([src] { return !src->LineParsePending() && src->ParserStr() > 0; }, 60000)) {
        ADD_FAILURE() << Name << " not tokenised";
        return nullptr;
    }
    return src;
}

} // namespace

// A keystroke in the middle of a 10 MB line tokenises a few slices of the
// line, not all of it; the rest of the line gets its colours between events.
TEST(HugeText, AKeystrokeInATenMegabyteLineTokenisesASlice)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    for (const char *name : {"min.js", "min.html"}) {
        TCustomEasyEditSource *src = OpenTenMegabyteLine(h, name, QByteArray(name).endsWith("html"));
        ASSERT_NE(src, nullptr);
        h.SetCaret(5000000, 0);
        h.Wait(100);
        ASSERT_FALSE(src->LineParsePending()) << name;
        const quint64 before = src->TokenisedCharCount();
        h.Type(QStringLiteral("x"));
        const quint64 work = src->TokenisedCharCount() - before;
        EXPECT_EQ(h.Text().mid(5000000, 1), QStringLiteral("x")) << name;
        // A few slices (the edit, the paint, the questions at the caret),
        // whatever the length of the line: a tenth of it at most here.
        EXPECT_LE(work, quint64(16 * TCustomEasyEditSource::LineParseSlice)) << name << ": characters tokenised";
        // The rest follows when typing rests.
        EXPECT_TRUE(h.WaitFor([src] { return !src->LineParsePending(); }, 60000)) << name;
    }
}

namespace {

// Lines of a large text file, ending in a line break.
QByteArray ManyLines(qsizetype Size)
{
    QByteArray out;
    out.reserve(Size + 64);
    for (int i = 0; out.size() < Size; ++i)
        out += "line " + QByteArray::number(i) + " of a large log file, with some text after it\n";
    return out;
}

QProgressDialog *LoadProgress()
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("DocumentLoadProgress"))
            return qobject_cast<QProgressDialog *>(w);
    return nullptr;
}

} // namespace

// A large file is read on a worker thread: while it loads the program goes
// on with its events (a timer fires, the progress window exists), and it
// then opens at its first line with every line there.
TEST(HugeText, ALargeFileLoadsOnAWorkerWithProgress)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QByteArray bytes = ManyLines(LargeFileSize + (8 << 20));
    const QString file = h.WriteFile(QStringLiteral("big.log"), bytes);
    int ticksDuringLoad = 0;
    bool progressSeen = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++ticksDuringLoad;
        progressSeen = progressSeen || LoadProgress() != nullptr;
    });
    probe.start(0);
    // The open call itself: the ticks counted are those during the load.
    const bool opened = OpenFile(file, false);
    probe.stop();
    ASSERT_TRUE(opened);
    TChildForm *w = h.Open(file);
    ASSERT_NE(w, nullptr);
    EXPECT_GT(ticksDuringLoad, 0) << "the event loop ran while the file loaded";
    EXPECT_TRUE(progressSeen);
    EXPECT_EQ(LoadProgress(), nullptr) << "the progress window goes with the load";
    EXPECT_EQ(h.Caret(), QPoint(0, 0));
    EXPECT_EQ(w->EditSource()->Strings().Count(), bytes.count('\n') + 1);
    EXPECT_EQ(w->EditSource()->Strings().Get(1), QStringLiteral("line 1 of a large log file, with some text after it"));
    EXPECT_FALSE(h.Modified());
}

// Cancel in the progress window stops the load: no document, no error.
TEST(HugeText, CancellingTheLoadOfALargeFileOpensNothing)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("big.log"), ManyLines(LargeFileSize + (8 << 20)));
    h.AnswerPrompts(QMessageBox::Ok);
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // The user presses its Cancel button.
        if (QProgressDialog *p = LoadProgress())
            for (QPushButton *b : p->findChildren<QPushButton *>())
                if (b->text() == QLatin1String("Cancel"))
                    b->click();
    });
    probe.start(0);
    EXPECT_EQ(h.Open(file), nullptr);
    probe.stop();
    EXPECT_EQ(FindDocumentByFileName(file), nullptr);
    EXPECT_EQ(h.Prompts(), 0) << "a cancelled load is no error";
}

// Ctrl+End in a large file shows its end without tokenising every line
// before it on the spot: the lines come in slices between events.
TEST(HugeText, CtrlEndInALargeFileTokenisesOnlyWhatShows)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QByteArray bytes = ManyLines(40 << 20);
    const QString file = h.WriteFile(QStringLiteral("big.js"), bytes);
    ASSERT_NE(h.Open(file), nullptr);
    h.Wait(100);
    TCustomEasyEditSource *src = h.Active()->EditSource();
    const int lines = src->Strings().Count();
    const quint64 before = src->TokenisedLineCount();
    h.Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(h.Caret().y(), lines - 1);
    h.Type(QStringLiteral("x"));
    EXPECT_LE(src->TokenisedLineCount() - before, quint64(20000)) << "of " << lines << " lines";
}

// Typing a word at the end of a large script right after Ctrl+End: the
// code intelligence (the caret's context, the completion list, the
// doctype) reads lines near the caret only, never the whole text nor every
// line's tokens back to the start.
TEST(HugeText, TypingAtTheEndOfALargeScriptReadsNearTheCaret)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("big.js"), ManyLines(40 << 20));
    ASSERT_NE(h.Open(file), nullptr);
    h.Wait(100);
    h.Key(Qt::Key_End, Qt::ControlModifier);
    h.Key(Qt::Key_Return, Qt::NoModifier);
    const qint64 joined = CodeTextCharsJoined();
    const qint64 questions = TSourceTokenLines::TotalTokenQuestions();
    h.Type(QStringLiteral("va"));
    // The completion list comes after the typing pause.
    h.Wait(1500);
    EXPECT_EQ(h.Active()->EditSource()->Strings().Get(h.Caret().y()), QStringLiteral("va"));
    EXPECT_LE(CodeTextCharsJoined() - joined, qint64(8) * CodeWindowBudget) << "characters joined";
    EXPECT_LE(TSourceTokenLines::TotalTokenQuestions() - questions, qint64(16) * TokenStyleLookback)
        << "token questions";
}

// Typing a word in the middle of a 10 MB line of script: the completion and
// the typing aids read a part of the line around the caret, not the line.
TEST(HugeText, TypingInATenMegabyteLineReadsNearTheCaret)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TCustomEasyEditSource *src = OpenTenMegabyteLine(h, "min.js");
    ASSERT_NE(src, nullptr);
    // After a ";": a statement starts there.
    const int at = int(src->Strings().GetStr(0).indexOf(u';', 5000000)) + 1;
    h.SetCaret(at, 0);
    h.Wait(100);
    const qint64 joined = CodeTextCharsJoined();
    h.Type(QStringLiteral("va"));
    h.Wait(1500);
    EXPECT_EQ(src->Strings().GetStr(0).mid(at, 2), QStringLiteral("va"));
    EXPECT_LE(CodeTextCharsJoined() - joined, qint64(8) * CodeWindowBudget) << "characters joined";
}

namespace {

// A script of many short lines; a comment of several lines near the top
// makes the colours there depend on the lines before them.
QByteArray ManyScriptLines(qsizetype Size)
{
    QByteArray out = "/* a note\n   over several lines\n   var inside = \"not code\";\n*/\n";
    out.reserve(Size + 64);
    for (int i = 0; out.size() < Size; ++i)
        out += "var a" + QByteArray::number(i) + " = \"s\" + " + QByteArray::number(i % 97) + "; // count\n";
    return out;
}

} // namespace

// Ctrl+End in a large script and its highlighting through to the end: the
// lines keep token codes for a bounded part of the text, not one code for
// each character; the top shows the same colours when it comes back.
TEST(HugeText, AScriptHighlightedToItsEndKeepsCodesForABoundedPart)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("big.js"), ManyScriptLines(20 << 20));
    ASSERT_NE(h.Open(file), nullptr);
    TCustomEasyEditSource *src = h.Active()->EditSource();
    const TEasyStrings &lines = src->Strings();
    ASSERT_TRUE(h.WaitFor([src] { return src->ParserStr() > 40; }, 10000));
    h.Wait(200);
    QStringList top;
    for (int i = 0; i < 40; ++i)
        top << lines.GetStrData(i);
    ASSERT_EQ(top[2].size(), lines.GetStr(2).size());
    const QImage before = h.Grab();
    h.Key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(h.WaitFor([src, &lines] { return src->ParserStr() >= lines.Count(); }, 120000));
    qint64 codes = 0, text = 0;
    for (int i = 0; i < lines.Count(); ++i) {
        codes += lines.Item(i).FText.DataLength();
        text += lines.Item(i).FText.TextLength();
    }
    EXPECT_GT(text, 2 * src->CodesBudget());
    EXPECT_LE(codes, src->CodesBudget() + src->CodesBudget() / 4) << "of " << text << " characters";
    EXPECT_TRUE(lines.CodesDropped(2));
    h.Key(Qt::Key_Home, Qt::ControlModifier);
    h.Wait(200);
    EXPECT_EQ(h.Grab(), before) << "the top's colours";
    // The lines shown lose their codes again (a pass far below with no room
    // for codes), and the next paint makes them back while it paints.
    src->SetCodesBudget(0, 0);
    src->ParseLine(lines.Count() - 1, true);
    EXPECT_TRUE(lines.CodesDropped(2));
    EXPECT_EQ(h.Grab(), before) << "the top painted while its codes are made again";
    src->SetCodesBudget(TCustomEasyEditSource::DefaultCodesBudget);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(lines.GetStrData(i), top[i]) << "line " << i;
}

namespace {

// A script whose every line holds a dozen brackets.
QByteArray BracketScriptLines(qsizetype Size)
{
    QByteArray out = "f(function () {\n";
    out.reserve(Size + 64);
    for (int i = 0; out.size() < Size; ++i)
        out += "  a[" + QByteArray::number(i) + "] = {b: [(c), (d[e])]};\n";
    out += "});\n";
    return out;
}

// Bytes the process holds on its heap, every arena.
qint64 HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

} // namespace

// A large script full of brackets highlighted to its end, with the pair
// around the caret marked at its end and at its top: the heap grows by the
// token codes kept for a bounded part of the text, not by an entry for each
// bracket (8 bytes each, 10 million of them here).
TEST(HugeText, ABracketHeavyScriptHighlightedToItsEndHoldsNoEntryPerBracket)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QByteArray bytes = BracketScriptLines(28 << 20);
    const qint64 brackets = bytes.count('(') + bytes.count(')') + bytes.count('[') + bytes.count(']')
                            + bytes.count('{') + bytes.count('}');
    const QString file = h.WriteFile(QStringLiteral("brackets.js"), bytes);
    ASSERT_NE(h.Open(file), nullptr);
    TCustomEasyEditSource *src = h.Active()->EditSource();
    const TEasyStrings &lines = src->Strings();
    TEasyEdit &e = h.Editor()->Editor();
    ASSERT_TRUE(e.Options() & eoHighlightBrackets);
    ASSERT_TRUE(h.WaitFor([src] { return src->ParserStr() > 40; }, 10000));
    h.Wait(200);
    const qint64 before = HeapInUse();
    h.Key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(h.WaitFor([src, &lines] { return src->ParserStr() >= lines.Count(); }, 120000));
    const int last = lines.Count() - 2; // "});" before the empty last line
    ASSERT_EQ(lines.GetStr(last), QStringLiteral("});"));
    h.SetCaret(0, last);
    h.Wait(200);
    const qint64 grown = HeapInUse() - before;
    EXPECT_LE(grown, 2 * src->CodesBudget() + (qint64(16) << 20))
        << "heap grown by " << grown << " bytes for " << brackets << " brackets";
    // The pairs are marked all the same: near the end the index's brackets,
    // at the top the function's braces that span the whole text.
    h.SetCaret(5, last - 1);
    h.Wait(100);
    EXPECT_EQ(e.OpenBracket(), QPoint(3, last - 1));
    EXPECT_EQ(e.CloseBracket(), QPoint(int(lines.GetStr(last - 1).indexOf(u']')), last - 1));
    h.SetCaret(3, 5);
    h.Wait(100);
    EXPECT_EQ(e.OpenBracket(), QPoint(14, 0));
    EXPECT_EQ(e.CloseBracket(), QPoint(0, last));
}

// Typing at the end of a 10 MB line of script: each keystroke tokenises the
// line again only from shortly before the caret, and the caret's context
// reads the part of the line around the caret, not the whole line.
TEST(HugeText, TypingAtTheEndOfATenMegabyteLineTokenisesAndReadsNearTheCaret)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QByteArray line = MinifiedLine(10 * 1024 * 1024, false);
    const QString file = h.WriteFile(QStringLiteral("min.js"), line);
    ASSERT_NE(h.Open(file), nullptr);
    TCustomEasyEditSource *src = h.Active()->EditSource();
    ASSERT_TRUE(h.WaitFor([src] { return !src->LineParsePending() && src->ParserStr() > 0; }, 60000));
    h.Key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(h.WaitFor([src] { return !src->LineParsePending(); }, 60000));
    h.Wait(100);
    const quint64 most = 2 * quint64(TCustomEasyEditSource::RestartEvery + TCustomEasyEditSource::RestartMargin);
    for (const QString &typed : {QStringLiteral("v"), QStringLiteral("a"), QStringLiteral("r")}) {
        const quint64 tokenised = src->TokenisedCharCount();
        const qint64 read = TSourceTokenLines::TotalCharsRead();
        h.Type(typed);
        h.Wait(50);
        EXPECT_LE(src->TokenisedCharCount() - tokenised, most) << "characters tokenised for " << typed.toStdString();
        EXPECT_LE(TSourceTokenLines::TotalCharsRead() - read, qint64(2) * CodeSliceBudget)
            << "characters read for " << typed.toStdString();
        EXPECT_FALSE(src->LineParsePending());
    }
    const QString text = src->Strings().GetStr(0);
    EXPECT_TRUE(text.endsWith(QStringLiteral("var")));
    // The typed word has its colours.
    EXPECT_NE(src->Strings().GetData(0, int(text.size())), 65535);
}

// Typing in the last lines of a file of many lines counts the text's length
// for the status bar from sums the store keeps, not by a walk over every
// line, at each key and after the typing pause.
TEST(HugeText, TypingInALargeFileWalksNoLines)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("many.js"), ManyLines(20 << 20));
    ASSERT_NE(h.Open(file), nullptr);
    const TEasyStrings &lines = h.Active()->EditSource()->Strings();
    h.Key(Qt::Key_End, Qt::ControlModifier);
    h.Key(Qt::Key_Up, Qt::NoModifier);
    h.Key(Qt::Key_End, Qt::NoModifier);
    h.Wait(100);
    const int line = h.Caret().y();
    const QString before = lines.GetStr(line);
    const quint64 walked = lines.BreakWalkLines();
    for (const QString &typed : {QStringLiteral("v"), QStringLiteral("a"), QStringLiteral("r")}) {
        h.Type(typed);
        h.Wait(50);
    }
    h.Wait(800);
    EXPECT_EQ(lines.GetStr(line), before + QStringLiteral("var"));
    EXPECT_EQ(lines.BreakWalkLines(), walked) << "lines walked while typing, of " << lines.Count();
}

// Typing, breaking and joining lines near the end and in the middle of a
// file of many lines: the text's length (status bar, parser choices) and the
// caret's offset come from totals the store keeps up to date, not from a sum
// over every block of lines at each key.
TEST(HugeText, TypingInALargeFileReadsFewBlockTotals)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("many.js"), ManyLines(20 << 20));
    ASSERT_NE(h.Open(file), nullptr);
    const TEasyStrings &lines = h.Active()->EditSource()->Strings();
    const qint64 length = DocumentTextLength(lines);
    for (const bool middle : {false, true}) {
        SCOPED_TRACE(middle ? "middle" : "end");
        if (middle) {
            h.SetCaret(5, lines.Count() / 2);
        } else {
            h.Key(Qt::Key_End, Qt::ControlModifier);
            h.Key(Qt::Key_Up, Qt::NoModifier);
            h.Key(Qt::Key_End, Qt::NoModifier);
        }
        h.Wait(300);
        const int line = h.Caret().y();
        const QString before = lines.GetStr(line);
        const int at = h.Caret().x();
        const quint64 read = TEasyLineArray::BlockTotalsRead();
        const int keys = 6;
        h.Type(QStringLiteral("123"));
        h.Key(Qt::Key_Return, Qt::NoModifier);
        h.Key(Qt::Key_Backspace, Qt::NoModifier);
        h.Key(Qt::Key_Backspace, Qt::NoModifier);
        h.Wait(800);
        EXPECT_EQ(lines.GetStr(line), before.left(at) + QStringLiteral("12") + before.mid(at));
        EXPECT_EQ(DocumentTextLength(lines), length + (middle ? 4 : 2));
        // A handful of lookups per key, each reading a few totals (about
        // the logarithm of the blocks' number), never one per block.
        EXPECT_LE(TEasyLineArray::BlockTotalsRead() - read, quint64(keys) * 64)
            << "block totals read, of " << lines.Count() / 1024 << " blocks";
    }
}

// Typing and breaking lines at the end of a file of many lines lets go of
// the indent guides' entries of the lines painted, not of one entry per line
// of the text (which an edit and every change of the line count used to
// clear and allocate again, per key).
TEST(HugeText, AKeyAtTheEndOfALargeFileResetsOnlyTheIndentGuidesPainted)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("guides.js"), ManyLines(4 << 20));
    ASSERT_NE(h.Open(file), nullptr);
    TEasyEdit &e = h.Editor()->Editor();
    ASSERT_TRUE(e.Options2() & eoDrawIndentLines) << "the indent guides are drawn";
    const TEasyStrings &lines = h.Active()->EditSource()->Strings();
    ASSERT_GT(lines.Count(), 50000);
    h.Key(Qt::Key_End, Qt::ControlModifier);
    h.Wait(300);
    const TIndentPainter &guides = *e.IndentPainter();
    ASSERT_GT(guides.HeldLines(), 0) << "the guides of the lines shown were computed";
    const quint64 cleared = guides.EntriesCleared();
    int keys = 0;
    for (const auto &[key, text] : std::initializer_list<std::pair<Qt::Key, QString>>{
             {Qt::Key_unknown, QStringLiteral("v")}, {Qt::Key_Return, QString()},
             {Qt::Key_unknown, QStringLiteral("  a")}, {Qt::Key_Backspace, QString()}}) {
        if (key == Qt::Key_unknown)
            h.Type(text);
        else
            h.Key(key, Qt::NoModifier);
        keys += key == Qt::Key_unknown ? int(text.size()) : 1;
        h.Wait(50);
    }
    h.Wait(300);
    EXPECT_TRUE(h.Text().endsWith(QStringLiteral("it\nv\n  \n"))) << h.Text().right(12).toStdString();
    EXPECT_LE(guides.EntriesCleared() - cleared, quint64(keys) * 1000)
        << "indent entries let go for " << keys << " keys in " << lines.Count() << " lines";
    EXPECT_LE(guides.HeldLines(), 1000);
}

// After a jump to the end of a large script its colours are made between
// events in slices of about ParseSliceUnits characters (whole lines), so a
// key typed meanwhile waits for one short slice, not for thousands of lines;
// the slices still reach the end of the text.
TEST(HugeText, HighlightingAheadGoesInSlicesOfBoundedCharacters)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QByteArray script;
    int longest = 0;
    for (int i = 0; script.size() < (4 << 20); ++i) {
        const QByteArray line = "var count" + QByteArray::number(i) + " = compute(item, \"text\", [" +
                                QByteArray::number(i % 97) + ", 2]); // the count\n";
        longest = std::max(longest, int(line.size()));
        script += line;
    }
    const QString file = h.WriteFile(QStringLiteral("ahead.js"), script);
    ASSERT_NE(h.Open(file), nullptr);
    TEasyEdit &e = h.Editor()->Editor();
    TCustomEasyEditSource *src = h.Active()->EditSource();
    const int lines = src->Strings().Count();
    h.Key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(h.WaitFor([&e] { return e.ParsePending(); }, 2000)) << "the colours up to the end follow in slices";
    ASSERT_TRUE(h.WaitFor([&e] { return !e.ParsePending(); }, 120000));
    EXPECT_GE(src->ParserStr(), lines - 1) << "the slices reached the end";
    EXPECT_GT(e.LargestParseSlice(), 0u);
    EXPECT_LE(e.LargestParseSlice(), quint64(TCustomEasyEdit::ParseSliceUnits + longest))
        << "characters tokenised by one slice between events";
}

// Typing at the start, near the start, in the middle and near the end of a
// 10 MB line of script: each key moves the shorter part of the line (before
// or after the key) with its codes, not the whole line, and tokenising the
// line again ends shortly after the key, where the context meets that of
// the line's last tokenising: the rest keeps its colours, moved with the
// text, and is not tokenised again when typing rests either.
TEST(HugeText, TypingInATenMegabyteLineMovesAndTokenisesOnlyNearTheKey)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString file = h.WriteFile(QStringLiteral("min.js"), MinifiedLine(10 * 1024 * 1024, false));
    ASSERT_NE(h.Open(file), nullptr);
    TCustomEasyEditSource *src = h.Active()->EditSource();
    const TEasyStrings &lines = src->Strings();
    ASSERT_TRUE(h.WaitFor([src, &lines] { return !src->LineParsePending() && src->ParserStr() >= lines.Count(); },
                          60000));
    const int len = int(lines.GetStr(0).size());
    // From the restart point before a key to the first kept point past it.
    const quint64 near =
        2 * quint64(TCustomEasyEditSource::RestartEvery + TCustomEasyEditSource::RestartMargin) + 256;
    const struct {
        const char *name;
        int at;
    } places[] = {{"start", 0}, {"near the start", 3000}, {"middle", len / 2}, {"near the end", len - 3000}};
    for (const auto &p : places) {
        SCOPED_TRACE(p.name);
        h.SetCaret(p.at, 0);
        h.Wait(100);
        const int far = std::min(p.at + 200000, len - 100);
        const QString farCodes = lines.GetStrData(0).mid(far, 60);
        const quint64 tokenised = src->TokenisedCharCount(), kept = src->KeptTokenCharCount();
        const quint64 moved = TEasyLineBlock::UnitsMoved();
        h.Type(QStringLiteral("abc"));
        // Typing rests: whatever was left for later is done.
        h.Wait(300);
        EXPECT_FALSE(src->LineParsePending());
        EXPECT_EQ(lines.GetStr(0).mid(p.at, 3), QStringLiteral("abc"));
        const quint64 shorter = quint64(std::min(p.at, len - p.at));
        EXPECT_LE(TEasyLineBlock::UnitsMoved() - moved, 3 * (2 * shorter + 4096)) << "units moved";
        EXPECT_LE(src->TokenisedCharCount() - tokenised, 3 * near) << "characters tokenised";
        if (const qint64 rest = qint64(len - p.at) - qint64(near); rest > 0)
            EXPECT_GE(src->KeptTokenCharCount() - kept, 3 * quint64(rest)) << "characters kept";
        // The colours past the key, moved with the text.
        EXPECT_EQ(lines.GetStrData(0).mid(far + 3, 60), farCodes);
        ASSERT_TRUE(h.WaitFor([src] { return !src->LineParsePending(); }, 60000));
    }
}

// Backspace, Delete and the arrow keys near either end of a 10 MB line of
// script (a line without a tab), also selecting: no key copies the line (to
// look for tabs to jump over or to unindent, or for the selected text and
// its other places), and each does what it should.
TEST(HugeText, DeletingAndMovingInATenMegabyteLineCopiesNoLine)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    TCustomEasyEditSource *src = OpenTenMegabyteLine(h, "min.js");
    ASSERT_NE(src, nullptr);
    const TEasyStrings &lines = src->Strings();
    const QString text = lines.GetStr(0);
    const int len = int(text.size());
    const struct {
        const char *name;
        int at;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString after; // the line's first or last 20 characters after three keys
        int caret;
    } cases[] = {
        {"Backspace at the end", len, Qt::Key_Backspace, Qt::NoModifier, text.mid(len - 23, 20), len - 3},
        {"Delete at the start", 0, Qt::Key_Delete, Qt::NoModifier, text.mid(3, 20), 0},
        {"Left at the end", len, Qt::Key_Left, Qt::NoModifier, text.right(20), len - 3},
        {"Right at the start", 0, Qt::Key_Right, Qt::NoModifier, text.left(20), 3},
        {"Shift+Right at the start", 0, Qt::Key_Right, Qt::ShiftModifier, text.left(20), 3},
        {"Shift+Left at the end", len, Qt::Key_Left, Qt::ShiftModifier, text.right(20), len - 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        h.SetCaret(c.at, 0);
        h.Wait(100);
        const quint64 copied = lines.CopiedUnits();
        for (int i = 0; i < 3; ++i)
            h.Key(c.key, c.mods);
        EXPECT_LE(lines.CopiedUnits() - copied, quint64(64 * 1024)) << "units copied";
        const QString now = lines.GetStr(0);
        EXPECT_EQ(c.at == 0 ? now.left(20) : now.right(20), c.after);
        EXPECT_EQ(h.Caret(), QPoint(c.caret, 0));
        if (c.mods & Qt::ShiftModifier)
            EXPECT_EQ(h.Editor()->Editor().SelText(), c.at == 0 ? text.left(3) : text.right(3));
        // Back as it was for the next case.
        while (src->UndoAvailable() && lines.GetStr(0).size() != len)
            src->Undo();
        ASSERT_EQ(lines.GetStr(0), text);
    }
}

// A key typed in a large script does work bounded by what it changes: the
// minimap draws the changed line again from its kept picture, the matching
// words are not paired anew (a letter changes no pairs), and the caret
// context answers from the tokens without reading the text around the caret.
TEST(HugeText, AKeyInALargeScriptRedrawsPairsAndReadsOnlyWhatItChanges)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QByteArray script;
    for (int i = 0; script.size() < (4 << 20); ++i)
        script += i % 3 == 0 ? "if (value" + QByteArray::number(i) + " > 3) { total = compute(item, [1, 2]); }\n"
                             : "var count" + QByteArray::number(i) + " = \"text\" + node(" + QByteArray::number(i)
                                   + ");\n";
    const QString file = h.WriteFile(QStringLiteral("large.js"), script);
    ASSERT_NE(h.Open(file), nullptr);
    TEasyEdit &e = h.Editor()->Editor();
    ASSERT_GT(e.Minimap()->GetWidth(), 0) << "the minimap is shown";
    h.Key(Qt::Key_Home, Qt::ControlModifier);
    h.Wait(1500); // the highlighting and the matching words settle
    const qint64 drawn = e.Minimap()->RenderedLines(), compared = e.SpecialWordsRead();
    const qint64 read = h.Active()->CodeDataCache.SliceCharacters();
    ASSERT_GT(drawn, 0) << "the minimap was drawn";
    const QString typed = QStringLiteral("abcd");
    for (const QChar c : typed) {
        h.Type(QString(c));
        h.Wait(60);
    }
    h.Wait(500);
    EXPECT_TRUE(h.Text().startsWith(typed + QStringLiteral("if (value0")));
    EXPECT_LE(e.Minimap()->RenderedLines() - drawn, 2 * typed.size()) << "minimap lines drawn for " << typed.size()
                                                                       << " keys";
    EXPECT_EQ(e.SpecialWordsRead() - compared, 0) << "matching words compared";
    EXPECT_EQ(h.Active()->CodeDataCache.SliceCharacters() - read, 0) << "characters read around the caret";
}

// Someone types at the end of a large document without a pause: its
// recovery copy (gathered a slice at a time) used to start over at every
// key and was never written. The keys go into the copy under way, which is
// written whole while the typing goes on: the file as opened and some of
// the keys.
TEST(HugeText, TheRecoveryCopyOfALargeDocumentIsWrittenWhileSomeoneKeepsTyping)
{
    const qint64 oldThreshold = RecoverySliceThreshold, oldSlice = RecoverySliceUnits;
    // A small document takes the path of a large one, in slices of about
    // 80 lines (some 250 slices: far more than fit between two keys).
    RecoverySliceThreshold = 1000;
    RecoverySliceUnits = 2000;
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + QByteArray::number(i) + " of a long log\n";
    TChildForm *w = h.Open(h.WriteFile(QStringLiteral("long.txt"), text));
    ASSERT_NE(w, nullptr);
    h.Keys(QKeySequence(Qt::CTRL | Qt::Key_End));
    const QString copy = RecoveryCopyName(RecoveryFolder(), w->FName, w->Caption());
    QFile::remove(copy);
    // A key every 30 ms for up to three recovery ticks.
    QByteArray written;
    int keys = 0;
    for (; keys < 300 && written.isEmpty(); ++keys) {
        h.Type(QStringLiteral("y"));
        h.Wait(30);
        QFile f(copy);
        if (f.open(QIODevice::ReadOnly))
            written = f.readAll();
    }
    RecoverySliceThreshold = oldThreshold;
    RecoverySliceUnits = oldSlice;
    ASSERT_FALSE(written.isEmpty()) << "no copy written during " << keys << " keys";
    ASSERT_TRUE(written.startsWith(text)) << "the copy holds another text";
    const QByteArray added = written.mid(text.size());
    EXPECT_GT(added.size(), 0);
    EXPECT_EQ(added, QByteArray(added.size(), 'y')) << "keys typed after the copy went in whole";
    EXPECT_LE(added.size(), keys);
}

// A script longer than the checker takes is not gathered, hashed or joined
// at a pause: the status bar says it is not checked, no mark stays; once it
// is short enough again, it is checked and the note goes.
TEST(HugeText, AScriptTooLongForTheCheckerIsNotGatheredAndSaysSo)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QByteArray script;
    for (int i = 0; script.size() < 1100000; ++i)
        script += "var a" + QByteArray::number(i) + " = { b: " + QByteArray::number(i) + " };\n";
    // Whole lines that bring it under the limit.
    const int cut = int(script.indexOf('\n', 200000)) + 1;
    script += "function f() {\n";
    TChildForm *w = h.Open(h.WriteFile(QStringLiteral("too-long.js"), script));
    ASSERT_NE(w, nullptr);
    TCustomEasyEditSource *s = w->EditSource();
    h.Wait(800);
    TDocSyntaxCheck *c = TDocSyntaxCheck::Of(w);
    ASSERT_NE(c, nullptr);
    const qint64 hashed = SyntaxCheckCharsHashedOnMainThread();
    const qint64 joined = CodeTextCharsJoined();
    const QString note = QStringLiteral("JavaScript is not checked while typing: the script is longer than 1000000 characters.");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        h.SetCaret(0, round);
        h.Type(QStringLiteral(" "));
        h.Key(Qt::Key_Down);
        ASSERT_TRUE(h.WaitFor([&] { return DocGetStatusText() == note; }, 5000)) << DocGetStatusText().toStdString();
        h.Wait(300);
        EXPECT_EQ(c->GatheredUnits, 0) << "characters gathered for a check that cannot run";
        EXPECT_EQ(SyntaxCheckCharsHashedOnMainThread() - hashed, 0);
        EXPECT_LE(CodeTextCharsJoined() - joined, qint64(8) * CodeWindowBudget) << "characters joined";
        EXPECT_EQ(s->InvalidSyntaxLine(), -1);
        EXPECT_EQ(DocGetStatusText(), note);
    }
    // Shorter than the limit: checked, the error at its end marked.
    TEasyEdit &e = w->Editor->Editor();
    e.SetSelStart(0);
    e.SetSelLength(cut + 2); // and the two blanks typed
    h.Key(Qt::Key_Delete);
    ASSERT_TRUE(h.WaitFor([s] { return s->InvalidSyntaxLine() >= 0; }, 30000)) << DocGetStatusText().toStdString();
    EXPECT_GE(s->InvalidSyntaxLine(), s->Strings().Count() - 2);
    EXPECT_TRUE(DocGetStatusText().startsWith(QStringLiteral("JavaScript error on line")))
        << DocGetStatusText().toStdString();
    EXPECT_GT(c->GatheredUnits, 0);
}

// The check of a large script after an edit: the main thread copies its
// lines a slice per turn of the event loop and hashes none of it (a worker
// does), nor does it encode or write the copy the PHP interpreter reads;
// the error is still marked and shown.
TEST(HugeText, TheSyntaxCheckOfALargeScriptLeavesTheMainThreadFree)
{
    QByteArray script, php = "<?php\n";
    for (int i = 0; script.size() < 900000; ++i) // under the checker's payload limit
        script += "var a" + QByteArray::number(i) + " = { b: " + QByteArray::number(i) + " };\n";
    for (int i = 0; php.size() < 900000; ++i)
        php += "$a" + QByteArray::number(i) + " = array('b' => " + QByteArray::number(i) + ");\n";
    script += "function f() {\n";
    struct TCase
    {
        const char *Name;
        QByteArray Bytes;
        QPoint At;       // where a character is typed (column, line)
        const char *Typed;
        int MarkFromEnd; // the mark lies on or after this line from the end; -1: on the edited line
        const char *Status;
    };
    const TCase cases[] = {
        {"big-check.js", script, {0, 0}, " ", 2, "JavaScript error on line"},
        {"big-check.php", php, {0, 1}, "}", -1, "error on line 2"},
    };
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.Name);
        TChildForm *w = h.Open(h.WriteFile(QString::fromLatin1(k.Name), k.Bytes));
        ASSERT_NE(w, nullptr);
        TCustomEasyEditSource *s = w->EditSource();
        const int count = s->Strings().Count();
        h.Wait(1500); // a PHP file is checked as it opens
        ASSERT_EQ(s->InvalidSyntaxLine(), -1);
        const qint64 hashed = SyntaxCheckCharsHashedOnMainThread();
        const qint64 written = PhpCheckCharsWrittenOnMainThread();
        const qint64 joined = CodeTextCharsJoined();
        // An edit, then the caret leaves the line.
        h.SetCaret(k.At.x(), k.At.y());
        h.Type(QString::fromLatin1(k.Typed));
        h.Key(Qt::Key_Down);
        ASSERT_TRUE(h.WaitFor([s] { return s->InvalidSyntaxLine() >= 0; }, 30000));
        if (k.MarkFromEnd < 0)
            EXPECT_EQ(s->InvalidSyntaxLine(), k.At.y());
        else
            EXPECT_GE(s->InvalidSyntaxLine(), count - k.MarkFromEnd);
        EXPECT_TRUE(DocGetStatusText().startsWith(QString::fromLatin1(k.Status))) << DocGetStatusText().toStdString();
        EXPECT_EQ(SyntaxCheckCharsHashedOnMainThread() - hashed, 0) << "characters hashed on the main thread";
        EXPECT_EQ(PhpCheckCharsWrittenOnMainThread() - written, 0) << "characters encoded on the main thread";
        EXPECT_LE(CodeTextCharsJoined() - joined, qint64(8) * CodeWindowBudget) << "characters joined";
        const TDocSyntaxCheck *c = TDocSyntaxCheck::Of(w);
        ASSERT_NE(c, nullptr);
        EXPECT_GT(c->LargestSlice, 0);
        EXPECT_LE(c->LargestSlice, SyntaxCheckSliceUnits + 64) << "characters copied in one turn";
    }
}

// The completion list after a typing pause in a large script: the script
// around the caret is parsed on a worker, not on the main thread, and the
// list that follows offers exactly what a parse made for the request
// itself offers, at the end of the script and in its middle.
TEST(HugeText, TheCompletionInALargeScriptParsesOffTheMainThread)
{
    QByteArray script;
    int lines = 0;
    for (; script.size() < (4 << 20); ++lines)
        script += lines % 3 == 0 ? "if (value" + QByteArray::number(lines) + " > 3) { total = compute(item, [1, 2]); }\n"
                                 : "var count" + QByteArray::number(lines) + " = \"text\" + node("
                                       + QByteArray::number(lines) + ");\n";
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    ASSERT_NE(h.Open(h.WriteFile(QStringLiteral("large.js"), script)), nullptr);
    TEasyEdit &e = h.Editor()->Editor();
    for (const int line : {lines, lines / 2}) {
        SCOPED_TRACE(line);
        h.SetCaret(0, line);
        h.Key(Qt::Key_Return);
        h.Key(Qt::Key_Up);
        h.Wait(500);
        ASSERT_FALSE(e.PopupListShowing());
        const qint64 parsed = JsCompletionCharsParsedInline();
        h.Type(QStringLiteral("co"));
        ASSERT_TRUE(h.WaitFor([&] { return e.PopupListShowing(); }, 10000)) << "the list shows";
        EXPECT_EQ(JsCompletionCharsParsedInline() - parsed, 0) << "characters parsed on the main thread";
        // The same request answered by a parse of its own.
        TDocumentTyping *t = TDocumentTyping::Of(h.Active());
        ASSERT_NE(t, nullptr);
        CompletionEngine fresh(t->Host);
        fresh.Settings = t->Engine.Settings;
        QStringList rows;
        bool images = false;
        ASSERT_TRUE(fresh.RequestCompletion(rows, u'o', images));
        EXPECT_GT(JsCompletionCharsParsedInline() - parsed, 0) << "the fresh request parsed for itself";
        EXPECT_FALSE(rows.isEmpty());
        EXPECT_EQ(e.PopupWindow()->Strings(), rows);
        EXPECT_EQ(e.PopupWindow()->CodeStrings(), fresh.CodeStrings);
        EXPECT_TRUE(std::any_of(rows.cbegin(), rows.cend(),
                                [](const QString &r) { return r.contains(QLatin1String("count")); }))
            << "the script's own names are offered";
        h.Key(Qt::Key_Escape);
        ASSERT_TRUE(h.WaitFor([&] { return !e.PopupListShowing(); }));
        h.Key(Qt::Key_Backspace);
        h.Key(Qt::Key_Backspace);
    }
}
