// Undo, redo, macros and marks on the text source itself.
#include "easysource.h"
#include "easysourcemarks.h"
#include "sourcetesthelpers.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

namespace {

// Editor actions the way a view performs them: one outermost update each.
struct Editor {
    // Held by reference: the Editor does not own the source, which must outlive it.
    TCustomEasyEditSource &S;

    // Joins with LF whatever break each line keeps, so it compares text only; Bytes() shows the
    // stored breaks.
    QString Text() const { return LinesOf(S).join(u'\n'); }
    // The bytes a save would write.
    QByteArray Bytes() const
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        S.Strings().SaveToStream(buffer);
        return buffer.data();
    }
    // One key press per character; a surrogate pair arrives as one.
    void Type(const QString &text)
    {
        for (qsizetype i = 0; i < text.size();) {
            // A high surrogate followed by another unit makes a two-unit press. For example,
            // "\U0001F600" is one InsertString of two units and moves the caret two columns. A
            // lone high surrogate at the end goes alone.
            const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            S.BeginSourceUpdate(oprInsert);
            S.InsertString(text.mid(i, n));
            // Moves the caret past what was inserted, so the next press lands after it.
            S.Navigate(int(n), 0);
            S.EndSourceUpdate();
            i += n;
        }
    }
    void Enter()
    {
        S.BeginSourceUpdate(oprBreak);
        S.BreakString();
        // After the break, the caret goes to column 0 of the new line below.
        S.JumpTo(0, S.CurrentPosition().y() + 1);
        S.EndSourceUpdate();
    }
    void DeleteKey()
    {
        S.BeginSourceUpdate(oprDelete);
        // At or past the line end, Delete joins the next line onto this one; elsewhere it removes
        // one character.
        if (S.CurrentPosition().x() >= S.LineEndCol(S.CurrentPosition().y()))
            S.JoinStrings();
        else
            S.DeleteString(1);
        S.EndSourceUpdate();
    }
    void DeleteSelection(QPoint from, int len)
    {
        S.BeginSourceUpdate(oprDeleteBlock);
        // The lock makes the jump and the delete a single undo step, which the selection-delete
        // tests count on.
        S.LockUndo();
        S.JumpTo(from.x(), from.y());
        S.DeleteText(len);
        S.UnlockUndo();
        S.EndSourceUpdate();
    }
    void Paste(const QString &text)
    {
        S.BeginSourceUpdate(oprInsertBlock);
        S.LockUndo();
        S.InsertText(text);
        // Pasted lines are separated by CR LF. The caret ends after the text. For example, pasting
        // "a\r\nbc" at (3,5) leaves it at (2,6); one part only moves x by the text's length. This
        // reads CurrentPosition after InsertText, so it relies on the caret still being at the
        // insertion point.
        const QStringList parts = text.split(QStringLiteral("\r\n"));
        if (parts.size() == 1)
            S.JumpTo(S.CurrentPosition().x() + int(text.size()), S.CurrentPosition().y());
        else
            S.JumpTo(int(parts.last().size()), S.CurrentPosition().y() + int(parts.size()) - 1);
        S.UnlockUndo();
        S.EndSourceUpdate();
    }
    void UndoAll()
    {
        // The bound keeps the loop finite even if an Undo left the list unchanged.
        for (int i = 0; i < 100000 && !S.UndoManager().Undos().IsEmpty(); ++i)
            S.Undo();
    }
    void RedoAll()
    {
        for (int i = 0; i < 100000 && !S.UndoManager().Redos().IsEmpty(); ++i)
            S.Redo();
    }
};

// The tests' default options: srBeyondEol and srGroupUndo are off, and srUndoAfterSave is on. The
// save test clears srUndoAfterSave, and there a save empties the undo list.
constexpr TEasySourceOptions kOptions = (EasyDefaultSourceOptions & ~(srBeyondEol | srGroupUndo)) | srUndoAfterSave;

QPoint RandomPoint(const TCustomEasyEditSource &s, std::mt19937 &rnd)
{
    // Needs at least one line, or the modulo divides by zero. The column ranges over 0 to the line
    // length inclusive, so the line end can be picked.
    const int y = int(rnd() % s.Strings().Count());
    return QPoint(int(rnd() % (s.Strings().GetStr(y).size() + 1)), y);
}

// Flat length of a block from P (whole pairs and whole breaks only).
int BlockLength(const TCustomEasyEditSource &s, QPoint p, int want)
{
    // The result can exceed want by one when a pair straddles it. For example, from (1,0) over
    // "ab","x😀y" with want 5: "b" 1, break 3, "x" 4, pair 6. It stops short at the text's end.
    int len = 0, x = p.x(), y = p.y();
    while (len < want) {
        const QString l = s.Strings().GetStr(y);
        if (x < l.size()) {
            const int step = l[x].isHighSurrogate() && x + 1 < l.size() ? 2 : 1;
            x += step;
            len += step;
        } else if (y + 1 < s.Strings().Count()) {
            ++y;
            x = 0;
            // A line break counts as two units, the CR LF width the source's flat lengths use. The
            // delete tests below add their lengths the same way.
            len += 2;
        } else {
            break;
        }
    }
    return len;
}

void RandomEdit(Editor &e, std::mt19937 &rnd)
{
    // The words mix non-ASCII, a surrogate pair, a comment opener and a string, so edits change
    // highlighting states across lines.
    static const char16_t *const words[] = {u"var", u"x", u"if", u"é", u"\U0001F600", u"_a1", u"/*", u"\"s\""};
    const QString word = QString::fromUtf16(words[rnd() % 8]);
    TCustomEasyEditSource &s = e.S;
    // There are nine outcomes. Block deletes have two slots, and the default only moves the caret.
    // Cases 1 to 4 act wherever the caret already is.
    switch (rnd() % 9) {
    case 0: {
        const QPoint p = RandomPoint(s, rnd);
        s.JumpTo(p.x(), p.y());
        e.Type(word);
        break;
    }
    case 1:
        e.Type(QStringLiteral(" ") + word);
        break;
    case 2:
        e.Enter();
        break;
    case 3:
        e.DeleteKey();
        break;
    case 4:
        s.BeginSourceUpdate(oprDelete);
        s.DeleteLeft();
        s.EndSourceUpdate();
        break;
    case 5:
    case 6: {
        const QPoint p = RandomPoint(s, rnd);
        const int len = BlockLength(s, p, 1 + int(rnd() % 80));
        if (len > 0)
            e.DeleteSelection(p, len);
        break;
    }
    case 7: {
        const QPoint p = RandomPoint(s, rnd);
        s.JumpTo(p.x(), p.y());
        QString text = word;
        // Adds zero to two more words, each after a CR LF, so a paste adds up to two lines.
        for (int i = int(rnd() % 3); i > 0; --i)
            text += QStringLiteral("\r\n") + QString::fromUtf16(words[rnd() % 8]);
        e.Paste(text);
        break;
    }
    default: {
        const QPoint p = RandomPoint(s, rnd);
        s.JumpTo(p.x(), p.y());
        break;
    }
    }
}

// Puts new texts into a few lines at once, as Replace All does when the
// line count stays: one step that keeps the old texts. Some lines keep
// their text (the exchange takes them anyway), some become empty.
void ExchangeSomeLines(Editor &e, std::mt19937 &rnd, QStringList &expected)
{
    static const char16_t *const words[] = {u"VALUE", u"", u" é", u"\U0001F600x", u"/* c", u"*/ d"};
    TCustomEasyEditSource &s = e.S;
    auto rec = std::make_shared<TEasyLineTextsRec>();
    const int n = s.Strings().Count();
    for (int y = int(rnd() % 3); y < n; y += 1 + int(rnd() % 40)) {
        // One line in five keeps its text unchanged. The others keep up to five leading units plus
        // a word, which may be empty.
        const QString text = rnd() % 5 == 0 ? s.Strings().GetStr(y)
                                            : s.Strings().GetStr(y).left(int(rnd() % 6))
                                                  + QString::fromUtf16(words[rnd() % 6]);
        rec->Lines.push_back(y);
        // After a successful exchange, each block holds the replaced line's old text, as the
        // refusal test checks with "a". That is how the step keeps old texts without copying the
        // whole document.
        rec->Blocks.push_back(s.Strings().NewLineBlock(text));
        // The expected list is updated in step, so the caller can compare it with the source
        // afterwards.
        expected[y] = text;
    }
    s.BeginSourceUpdate(oprOther);
    s.LockUndo();
    ASSERT_TRUE(s.ExchangeLineTexts(rec));
    s.UnlockUndo();
    s.EndSourceUpdate();
}

} // namespace

// Replace All's step keeps the replaced lines' texts instead of a copy of
// the whole text: mixed with every other edit, undo and redo give back each
// text exactly, line offsets stay right and the highlighting equals a fresh
// parse (the exchanged lines are tokenised again).
TEST(SourceUndo, LineTextExchangesMixWithEditsUndoAndRedo)
{
    TEasyParser parser;
    LoadCodeParser(parser);
    // Runs once without and once with srUndoOnlyChanges; all the checks must hold in both modes.
    for (bool onlyChanges : {false, true}) {
        SCOPED_TRACE(testing::Message() << "onlyChanges=" << onlyChanges);
        TEasyEditSource src;
        src.SetOptions(onlyChanges ? kOptions | srUndoOnlyChanges : kOptions);
        src.SetParser(&parser);
        QStringList start;
        for (int i = 0; i < 2600; ++i)
            start << (i % 7 == 0 ? QStringLiteral("/* open") : QStringLiteral("var v%1 = value;").arg(i));
        // Lines over a kilobyte live in blocks of their own.
        for (int i = 1; i < 2600; i += 401)
            start[i] = QStringLiteral("var long%1 = '%2';").arg(i).arg(QString(3000 + i, u'x'));
        src.SetStrings(start);
        // Highlights everything before editing, so the final comparison tests the incremental
        // re-highlighting against a fresh parse.
        src.ParseToLine(EasyMaxInt);
        Editor e{src};
        const QByteArray originalBytes = e.Bytes();
        // Fixed seeds, different per mode, keep each run repeatable.
        std::mt19937 rnd(onlyChanges ? 77 : 78);
        for (int step = 0; step < 120; ++step) {
            // Every fourth of the 120 steps is an exchange, 30 in all; the rest are random edits.
            if (step % 4 == 0) {
                QStringList expected = LinesOf(src);
                const QPoint caret = src.CurrentPosition();
                ExchangeSomeLines(e, rnd, expected);
                ASSERT_EQ(LinesOf(src), expected) << "step " << step;
                // An exchange leaves the caret where it was.
                EXPECT_EQ(src.CurrentPosition(), caret);
                EXPECT_TRUE(src.Modified());
            } else {
                RandomEdit(e, rnd);
            }
        }
        const QStringList final = LinesOf(src);
        const QByteArray finalBytes = e.Bytes();
        src.ParseToLine(EasyMaxInt);
        // FullParse gets the same options, so only the incremental path can differ.
        EXPECT_EQ(Snapshot(src), FullParse(final, &parser, src.Options()));
        e.UndoAll();
        // Undoing everything returns the starting lines. The starting state is unmodified, since
        // the history began after SetStrings.
        ASSERT_EQ(LinesOf(src), start);
        EXPECT_EQ(e.Bytes(), originalBytes);
        EXPECT_FALSE(src.Modified());
        src.ParseToLine(EasyMaxInt);
        EXPECT_EQ(Snapshot(src), FullParse(start, &parser, src.Options()));
        e.RedoAll();
        ASSERT_EQ(LinesOf(src), final);
        EXPECT_EQ(e.Bytes(), finalBytes);
        qint64 offset = 0;
        // Each line adds its length plus a two-unit break. For example, lines "ab" and "c" start
        // at offsets 0 and 4.
        for (int y = 0; y < src.Strings().Count(); ++y) {
            ASSERT_EQ(src.Strings().LineOffset(y, 2), offset) << "line " << y;
            offset += src.Strings().GetStr(y).size() + 2;
        }
        // Undo and redo of one exchange alone: one step each.
        QStringList expected = final;
        // After RedoAll the redo list is empty. One Undo must then take back this whole exchange,
        // and one Redo must put it back.
        ExchangeSomeLines(e, rnd, expected);
        src.Undo();
        EXPECT_EQ(LinesOf(src), final);
        src.Redo();
        EXPECT_EQ(LinesOf(src), expected);
    }
}

// An exchange that would touch a read-only line, an unsorted or
// out-of-range list, or a read-only source changes nothing and records
// nothing.
TEST(SourceUndo, LineTextExchangeRefusesWhatItMustNotChange)
{
    TEasyEditSource src;
    src.SetOptions(kOptions);
    const QStringList start{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    struct TCase
    {
        const char *Name;
        std::vector<int> Lines;
        int ReadOnlyLine;
        bool ReadOnlySource;
        bool Done;
    };
    const TCase cases[] = {
        {"two lines", {0, 2}, -1, false, true},
        {"read-only line", {0, 2}, 2, false, false},
        {"unsorted", {2, 0}, -1, false, false},
        {"repeated", {1, 1}, -1, false, false},
        {"past the end", {1, 3}, -1, false, false},
        {"read-only source", {1}, -1, true, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        src.SetStrings(start);
        src.SetReadOnly(c.ReadOnlySource);
        if (c.ReadOnlyLine >= 0)
            src.Strings().SetLineReadOnly(c.ReadOnlyLine, true);
        auto rec = std::make_shared<TEasyLineTextsRec>();
        for (const int y : c.Lines) {
            rec->Lines.push_back(y);
            rec->Blocks.push_back(src.Strings().NewLineBlock(QStringLiteral("X")));
        }
        // The undo count before the call shows that a refused exchange records nothing.
        const int undos = src.UndoManager().Undos().Count();
        EXPECT_EQ(src.ExchangeLineTexts(rec), c.Done);
        if (c.Done) {
            EXPECT_EQ(LinesOf(src), (QStringList{QStringLiteral("X"), QStringLiteral("b"), QStringLiteral("X")}));
            EXPECT_EQ(rec->Blocks[0].Text(), QStringLiteral("a"));
        } else {
            EXPECT_EQ(LinesOf(src), start);
            EXPECT_EQ(src.UndoManager().Undos().Count(), undos);
        }
        // Puts the source back to writable, so the next case starts from an editable text.
        src.SetReadOnly(false);
    }
}

TEST(SourceUndo, RandomEditsUndoToOriginalAndRedoToFinal)
{
    TEasyParser parser;
    LoadCodeParser(parser);
    for (bool onlyChanges : {false, true}) {
        for (unsigned seed : {5u, 6u}) {
            SCOPED_TRACE(testing::Message() << "onlyChanges=" << onlyChanges << " seed=" << seed);
            TEasyEditSource src;
            src.SetOptions(onlyChanges ? kOptions | srUndoOnlyChanges : kOptions);
            src.SetParser(&parser);
            // The start has a string, a comment spanning two lines, an empty line and a surrogate
            // pair. Random edits therefore cross highlighting states and pairs.
            src.SetStrings({"var a = \"x\";", "/* note", "   end */ if (a) {", "", "  \U0001F600 b;", "}"});
            Editor e{src};
            const QString original = e.Text();
            const QByteArray originalBytes = e.Bytes();
            std::mt19937 rnd(seed);
            for (int i = 0; i < 500; ++i)
                RandomEdit(e, rnd);
            const QString final = e.Text();
            const QByteArray finalBytes = e.Bytes();
            // Guards against a run that changed nothing, which would make the undo and redo checks
            // trivial.
            ASSERT_NE(final, original);
            EXPECT_TRUE(src.Modified());
            e.UndoAll();
            // Compared as std::string so a failure prints readable text.
            ASSERT_EQ(e.Text().toStdString(), original.toStdString());
            EXPECT_EQ(e.Bytes(), originalBytes);
            EXPECT_FALSE(src.Modified());
            e.RedoAll();
            ASSERT_EQ(e.Text().toStdString(), final.toStdString());
            EXPECT_EQ(e.Bytes(), finalBytes);

            // Save, edit, undo: back at the saved text.
            src.SetJustSaved();
            // Typed as two presses; one Undo below takes both back, as typed runs undo together in
            // the steps test.
            e.Type(QStringLiteral("zz"));
            EXPECT_TRUE(src.Modified());
            src.Undo();
            EXPECT_EQ(e.Text(), final);
            EXPECT_FALSE(src.Modified());
            // The highlighting after all this equals a fresh parse.
            src.ParseToLine(EasyMaxInt);
            EXPECT_EQ(Snapshot(src), FullParse(LinesOf(src), &parser, src.Options()));
        }
    }
}

// Line offsets come from the line store's block totals: after typing,
// breaks, joins, multi-line deletes and pastes across the store's blocks, and
// undo and redo of them, they equal a recount of the lines.
TEST(SourceUndo, LineOffsetsMatchARecountThroughEditsUndoAndRedo)
{
    TEasyEditSource src;
    src.SetOptions(kOptions);
    QStringList start;
    for (int i = 0; i < 2600; ++i)
        start << QString(i % 13, QChar(u'a' + i % 26)) + QString::number(i);
    src.SetStrings(start);
    Editor e{src};
    std::mt19937 rnd(4242);
    // Samples lines at random gaps of 1 to 60. For each one, LineOffset must equal the running
    // sum. LineAtOffset, given a point inside the line's break (start + length + 1), must return
    // the line and set at to its start. For example, a line "ab" at offset 10 is asked about
    // offset 13. The check draws from rnd too, so changing when checks run changes the edits that
    // follow.
    const auto check = [&](int step) {
        const TEasyStrings &lines = src.Strings();
        qint64 offset = 0;
        int next = 0;
        for (int y = 0; y < lines.Count(); ++y) {
            if (y == next) {
                ASSERT_EQ(lines.LineOffset(y, 2), offset) << "step " << step << " line " << y;
                qint64 at = -1;
                ASSERT_EQ(lines.LineAtOffset(offset + lines.GetStr(y).size() + 1, 2, at), y) << "step " << step;
                ASSERT_EQ(at, offset);
                next += 1 + int(rnd() % 60);
            }
            offset += lines.GetStr(y).size() + 2;
        }
        // Past the last line, each missing line counts as an empty line with a two-unit break:
        // Count()+3 gives the total plus 6.
        ASSERT_EQ(lines.LineOffset(lines.Count(), 2), offset) << "step " << step;
        ASSERT_EQ(lines.LineOffset(lines.Count() + 3, 2), offset + 6) << "step " << step;
    };
    for (int step = 0; step < 400; ++step) {
        // Of ten outcomes: six random edits, one large delete, one paste, one run of up to five
        // undos, and one run of up to five redos.
        const uint32_t op = rnd() % 10;
        if (op < 6) {
            RandomEdit(e, rnd);
        } else if (op < 7) {
            // A large multi-line delete, across a block edge now and then.
            const QPoint p = RandomPoint(src, rnd);
            const int len = BlockLength(src, p, 200 + int(rnd() % 20000));
            if (len > 0)
                e.DeleteSelection(p, len);
        } else if (op < 8) {
            const QPoint p = RandomPoint(src, rnd);
            src.JumpTo(p.x(), p.y());
            QStringList paste;
            // Counts down to 0 inclusive, so the paste has between 1 and 1500 numbered lines.
            for (int k = int(rnd() % 1500); k >= 0; --k)
                paste << QString::number(rnd() % 100000);
            e.Paste(paste.join(QStringLiteral("\r\n")));
        } else if (op < 9) {
            for (int k = 1 + int(rnd() % 5); k > 0 && !src.UndoManager().Undos().IsEmpty(); --k)
                src.Undo();
        } else {
            for (int k = 1 + int(rnd() % 5); k > 0 && !src.UndoManager().Redos().IsEmpty(); --k)
                src.Redo();
        }
        if (step % 5 == 0)
            check(step);
    }
    // Negative step numbers mark the final checks: after the loop, after UndoAll and after
    // RedoAll.
    check(-1);
    e.UndoAll();
    ASSERT_EQ(LinesOf(src), start);
    check(-2);
    e.RedoAll();
    check(-3);
}

// The text's length is a total the line store keeps up to date, read
// without summing its blocks: after every kind of change (typing, breaks and
// joins, multi-line deletes and pastes across blocks, line texts exchanged,
// undo and redo, a load, a load taken from another store, clearing) it
// equals a recount of the lines.
TEST(SourceUndo, TextLengthMatchesARecountThroughEveryKindOfChange)
{
    TEasyEditSource src;
    src.SetOptions(kOptions);
    // Line i gets ((i+seed) mod 17) copies of a letter, then i; the seed varies the lengths of
    // each load.
    const auto manyLines = [](int count, int seed) {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << QString((i + seed) % 17, QChar(u'a' + (i + seed) % 26)) + QString::number(i);
        return lines;
    };
    src.SetStrings(manyLines(3000, 0));
    Editor e{src};
    QStringList expected;
    std::mt19937 rnd(777);
    const auto check = [&](int step, uint32_t op) {
        const TEasyStrings &lines = src.Strings();
        qint64 units = 0;
        for (int y = 0; y < lines.Count(); ++y)
            units += lines.GetStr(y).size();
        // The counter is read after the recount and before TextUnits. If it stays unchanged,
        // TextUnits came from a kept total rather than a sum over blocks.
        const quint64 read = TEasyLineArray::BlockTotalsRead();
        ASSERT_EQ(lines.TextUnits(), units) << "step " << step << " op " << op;
        ASSERT_EQ(TEasyLineArray::BlockTotalsRead(), read) << "block totals summed, step " << step;
        // The line offsets (and the line at an offset) follow from the same
        // totals.
        const int y = lines.Count() ? int(rnd() % uint32_t(lines.Count())) : 0;
        qint64 before = 0;
        for (int k = 0; k < y; ++k)
            before += lines.GetStr(k).size() + 2;
        ASSERT_EQ(lines.LineOffset(y, 2), before) << "step " << step << " op " << op;
        qint64 at = -1;
        ASSERT_EQ(lines.LineAtOffset(before, 2, at), y) << "step " << step << " op " << op;
        ASSERT_EQ(at, before);
    };
    for (int step = 0; step < 600; ++step) {
        // Clear can leave zero lines, and RandomPoint needs at least one, so an empty line is put
        // back first.
        if (src.Strings().Count() == 0)
            src.SetStrings({QString()});
        // Of twenty outcomes: nine random edits, one large delete, one paste and one exchange.
        // Four are runs of undos or redos, split evenly. Then come a load, a load taken from
        // another store, a clear and an undo of everything.
        const uint32_t op = rnd() % 20;
        if (op < 9) {
            RandomEdit(e, rnd);
        } else if (op < 10) {
            const QPoint p = RandomPoint(src, rnd);
            const int len = BlockLength(src, p, 200 + int(rnd() % 30000));
            if (len > 0)
                e.DeleteSelection(p, len);
        } else if (op < 11) {
            const QPoint p = RandomPoint(src, rnd);
            src.JumpTo(p.x(), p.y());
            QStringList paste;
            for (int k = int(rnd() % 2500); k >= 0; --k)
                paste << QString::number(rnd() % 100000);
            e.Paste(paste.join(QStringLiteral("\r\n")));
        } else if (op < 12) {
            // An exchange needs three lines here. With fewer, continue skips the step and also its
            // check.
            if (src.Strings().Count() < 3)
                continue;
            expected = LinesOf(src);
            ExchangeSomeLines(e, rnd, expected);
        } else if (op < 14) {
            for (int k = 1 + int(rnd() % 5); k > 0 && !src.UndoManager().Undos().IsEmpty(); --k)
                src.Undo();
        } else if (op < 16) {
            for (int k = 1 + int(rnd() % 5); k > 0 && !src.UndoManager().Redos().IsEmpty(); --k)
                src.Redo();
        } else if (op < 17) {
            // A load starts a new history, as opening a file does: from a
            // text, or from bytes in parts on several threads whose lines
            // are joined.
            const QString text = manyLines(1 + int(rnd() % 5000), int(rnd() % 100)).join(u'\n');
            if (rnd() % 2) {
                src.Strings().SetText(text);
            } else {
                TEasyStrings::TParallelLoad parts;
                // Three threads and 1000-byte parts split a long text into many parts, whose lines
                // must join into one store.
                parts.Threads = 3;
                parts.PartBytes = 1000;
                src.Strings().LoadFromBytesParallel(text.toUtf8(), parts);
            }
            // Clears the history so no undo record refers to the text the load replaced. An undo
            // of everything then stops at this load.
            src.UndoManager().ClearAll();
        } else if (op < 18) {
            TEasyStrings loaded;
            loaded.Assign(manyLines(1 + int(rnd() % 5000), int(rnd() % 100)));
            src.Strings().TakeLines(loaded);
            src.UndoManager().ClearAll();
            // TakeLines moves the lines out of loaded, whose kept total must then be zero.
            ASSERT_EQ(loaded.TextUnits(), 0);
        } else if (op < 19) {
            src.Strings().Clear();
            src.UndoManager().ClearAll();
            // Checked right after Clear, with zero lines, before the next step refills the store.
            check(step, op);
        } else {
            e.UndoAll();
        }
        check(step, op);
    }
}

TEST(SourceUndo, StepsRunsAndReselection)
{
    TEasyEditSource src;
    src.SetOptions(kOptions);
    Editor e{src};
    e.Type(QStringLiteral("hello world"));
    // The typed run undoes in three steps: "world", then the space, then "hello".
    for (const char *want : {"hello ", "hello", ""}) {
        src.Undo();
        EXPECT_EQ(e.Text(), QLatin1String(want));
    }
    src.Redo();
    EXPECT_EQ(e.Text(), QStringLiteral("hello"));

    src.SetStrings({"abc", "def", "ghi"});
    QPoint selStart(-1, -1);
    int selLength = -1;
    // The callback receives the start and flat length of the text an undo puts back, so a view can
    // select it.
    src.UndoManager().OnSelectAfterUndo = [&](QPoint p, int n) {
        selStart = p;
        selLength = n;
    };
    e.DeleteSelection(QPoint(1, 0), 10); // "bc", break, "def", break, "g"
    EXPECT_EQ(e.Text(), QStringLiteral("ahi"));
    int edits = 0;
    // The whole block delete holds a single edit record.
    for (const TEasyUndoRecord &r : src.UndoManager().Undos().Items())
        edits += r.IsEditRecord();
    EXPECT_EQ(edits, 1);
    src.Undo();
    EXPECT_EQ(e.Text(), QStringLiteral("abc\ndef\nghi"));
    // The reported selection matches the delete: it starts at (1,0) and is 10 units long.
    EXPECT_EQ(selStart, QPoint(1, 0));
    EXPECT_EQ(selLength, 10);
    src.Redo();
    EXPECT_EQ(e.Text(), QStringLiteral("ahi"));

    // Data codes written past the line's codes come back as they were.
    const uint16_t before = src.Strings().GetData(0, 2);
    src.BeginSourceUpdate(oprOther);
    src.PutDataAt(QPoint(1, 0), QStringLiteral("\x05\x06"));
    src.EndSourceUpdate();
    EXPECT_EQ(src.Strings().GetData(0, 2), 5);
    EXPECT_EQ(src.Strings().GetData(0, 3), 6);
    src.Undo();
    EXPECT_EQ(src.Strings().GetData(0, 2), before);
    // Undoing the code change restores the codes and leaves the text alone.
    EXPECT_EQ(e.Text(), QStringLiteral("ahi"));
}

TEST(SourceUndo, MacroReplaysOnAnotherSource)
{
    // The handler treats id 7 as a typed string, and id 1 with this code as a move to the start of
    // the next line.
    constexpr int kNextLineStart = 7;
    auto install = [](TCustomEasyEditSource &s, Editor &e) {
        // Captures the source and the Editor by reference; both must live as long as the macro can
        // play.
        s.OnExecuteMacroOperation = [&s, &e](int id, int code, void *data) {
            const auto *d = static_cast<const TEasyUndoData *>(data);
            if (id == 7)
                e.Type(std::get<std::shared_ptr<const TStoreStringRec>>(*d)->AString);
            else if (id == 1 && code == kNextLineStart)
                s.JumpTo(0, s.CurrentPosition().y() + 1);
        };
    };
    auto recordType = [](TCustomEasyEditSource &s, Editor &e, const QString &text) {
        for (QChar c : text) {
            auto rec = std::make_shared<TStoreStringRec>();
            rec->AString = QString(c);
            rec->Pt = s.CurrentPosition();
            // The record is added before the press is performed, and it carries the caret position
            // from before the press.
            s.AddMacroRecord(oprKeyPressDoInsertString, std::shared_ptr<const TStoreStringRec>(rec), 0);
            e.Type(QString(c));
        }
    };
    TEasyEditSource rec;
    rec.SetOptions(kOptions);
    Editor re{rec};
    install(rec, re);
    rec.SetStrings({"first", "second"});
    rec.JumpTo(5, 0);
    rec.StartRecordingMacro();
    recordType(rec, re, QStringLiteral(";"));
    re.DeleteKey(); // join
    re.Enter();     // break
    // Only recorded, with no move. On playback the handler's jump puts the caret where "# " must
    // be typed.
    rec.AddMacroRecordEx2(oprMacroNavigating, kNextLineStart, 0);
    recordType(rec, re, QStringLiteral("# "));
    rec.StopRecordingMacro();
    ASSERT_EQ(re.Text(), QStringLiteral("first;\n# second"));

    TEasyEditSource play;
    play.SetOptions(kOptions);
    Editor pe{play};
    install(play, pe);
    play.SetStrings({"alpha", "beta", "gamma"});
    play.JumpTo(5, 0);
    // Copies the recorded steps to a source with different text, so playback must act relative to
    // its own caret.
    play.MacroList().Assign(rec.MacroList().Items());
    play.PlayMacro();
    EXPECT_EQ(pe.Text(), QStringLiteral("alpha;\n# beta\ngamma"));
    // Once playback ends, the source reports no macro activity.
    EXPECT_EQ(play.MacroState(), TEasyEditSourceMacroState::csNoAction);
}

// A save empties the undo list only: the redo list and a macro recorded
// before the save stay, and the macro then plays as it would without the save.
TEST(SourceUndo, SaveKeepsRedoAndTheRecordedMacro)
{
    auto run = [](bool save) {
        TEasyEditSource s;
        // Without srUndoAfterSave, a save empties the undo list, which the checks below expect.
        s.SetOptions(kOptions & ~srUndoAfterSave);
        Editor e{s};
        s.OnExecuteMacroOperation = [&e](int id, int, void *data) {
            if (id == 7)
                e.Type(std::get<std::shared_ptr<const TStoreStringRec>>(*static_cast<const TEasyUndoData *>(data))
                           ->AString);
        };
        s.SetStrings({"one", "two"});
        s.JumpTo(3, 0);
        s.StartRecordingMacro();
        for (QChar c : QStringLiteral("!?")) {
            auto rec = std::make_shared<TStoreStringRec>();
            rec->AString = QString(c);
            rec->Pt = s.CurrentPosition();
            s.AddMacroRecord(oprKeyPressDoInsertString, std::shared_ptr<const TStoreStringRec>(rec), 0);
            e.Type(QString(c));
        }
        s.StopRecordingMacro();
        s.Undo();  // "?" goes to the redo list
        const int macroLen = s.MacroList().Count();
        EXPECT_GT(macroLen, 0);
        if (save) {
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            EXPECT_TRUE(s.SaveToStream(out));
            // The undo left "one!" on the first line, and the save writes that text.
            EXPECT_TRUE(out.data().startsWith("one"));
            EXPECT_FALSE(s.UndoAvailable());
            EXPECT_TRUE(s.RedoAvailable());
            EXPECT_EQ(s.MacroList().Count(), macroLen);
        }
        s.Redo();
        // Replays at the end of "two", so both lines must end in "!?" whether or not a save
        // happened in between.
        s.JumpTo(3, 1);
        s.PlayMacro();
        return e.Text();
    };
    const QString without = run(false);
    EXPECT_EQ(without, QStringLiteral("one!?\ntwo!?"));
    EXPECT_EQ(run(true), without);
}

TEST(SourceMarks, BookmarksFollowEdits)
{
    struct Case {
        const char *what;
        QPoint mark;
        std::function<void(Editor &)> edit;
        QPoint want;
    } cases[] = {
        {"typing before", {4, 2}, [](Editor &e) { e.S.JumpTo(1, 2); e.Type("ab"); }, {6, 2}},
        {"typing after", {4, 2}, [](Editor &e) { e.S.JumpTo(5, 2); e.Type("ab"); }, {4, 2}},
        {"break before", {7, 2}, [](Editor &e) { e.S.JumpTo(3, 2); e.Enter(); }, {4, 3}},
        {"break after", {2, 2}, [](Editor &e) { e.S.JumpTo(3, 2); e.Enter(); }, {2, 2}},
        {"join", {4, 3}, [](Editor &e) { e.S.JumpTo(10, 2); e.DeleteKey(); }, {14, 2}},
        {"delete on an empty line", {0, 1}, [](Editor &e) { e.S.JumpTo(0, 1); e.DeleteKey(); }, {0, 1}},
        {"block delete above", {2, 3}, [](Editor &e) { e.DeleteSelection({0, 0}, 4 + 2 + 0 + 2 + 10 + 2); }, {2, 0}},
    };
    for (const Case &c : cases) {
        TEasyEditSource src;
        src.SetOptions(kOptions | srLeaveTrailSpaces);
        src.SetStrings({"zero", "", "0123456789", "third line"});
        Editor e{src};
        src.SetBookMark(1, c.mark);
        c.edit(e);
        QPoint p;
        ASSERT_TRUE(src.FindBookMark(1, p)) << c.what;
        EXPECT_EQ(p, c.want) << c.what;
        // Undoing the edit brings the mark back where the text around it
        // tells where it was.
        if (c.mark.x() > 0 && c.want.y() >= 2) {
            e.UndoAll();
            ASSERT_TRUE(src.FindBookMark(1, p));
            EXPECT_EQ(p, c.mark) << c.what;
        }
    }
}

// Special words of lines below an edit that adds or removes lines move with
// their lines: after the changed lines are highlighted again, the words are
// those a fresh highlighting of the same text finds (the lines below were
// left at their old line numbers).
TEST(SourceMarks, SpecialWordsMoveWithTheirLines)
{
    TEasyParser parser;
    LoadCodeParser(parser);
    auto prepare = [&parser](TEasyEditSource &src, const QStringList &lines) {
        src.SetOptions(kOptions | srLeaveTrailSpaces);
        src.SetParser(&parser);
        src.AddSpecialSearchWord("if", "tkeyword", 1, 1, 0, false, true, true);
        src.AddSpecialSearchWord("var", "tkeyword", 2, 0, 0, false, true, false);
        src.SetNeedSpecialWords(true);
        src.SetStrings(lines);
        src.ParseToLine(EasyMaxInt);
    };
    auto words = [](TEasyEditSource &src) {
        std::vector<QPoint> out;
        for (const TEasySpecialWordItem *w : src.EditMarks()->SpecialWords().SpecialWords().Items())
            out.push_back(w->FPoint);
        return out;
    };
    const struct
    {
        const char *what;
        std::function<void(Editor &)> edit;
    } cases[] = {
        {"two breaks at the top", [](Editor &e) { e.S.JumpTo(0, 0); e.Enter(); e.Enter(); }},
        {"a break inside a line", [](Editor &e) { e.S.JumpTo(2, 1); e.Enter(); }},
        {"a join", [](Editor &e) { e.S.JumpTo(5, 0); e.DeleteKey(); }},
        {"a block of lines deleted", [](Editor &e) { e.DeleteSelection({0, 1}, 4 + 2 + 5 + 2); }},
        {"lines pasted", [](Editor &e) { e.S.JumpTo(0, 1); e.Paste(QStringLiteral("if z\r\nvar d\r\n")); }},
    };
    // One special word per line, five in all.
    const QStringList start{"var a", "if x", "var b", "if y", "var c"};
    for (const auto &c : cases) {
        TEasyEditSource src;
        prepare(src, start);
        ASSERT_EQ(words(src).size(), 5u) << c.what;
        Editor e{src};
        c.edit(e);
        // Re-highlights the changed lines before comparing with a source built fresh from the same
        // text.
        src.ParseToLine(EasyMaxInt);
        QStringList now;
        for (int i = 0; i < src.Strings().Count(); ++i)
            now << src.Strings().Get(i);
        TEasyEditSource fresh;
        prepare(fresh, now);
        EXPECT_EQ(words(src), words(fresh)) << c.what << ": " << now.join(u'|').toStdString();
    }
}

// Line styles follow the text as bookmarks at column 0 of their lines do.
TEST(SourceMarks, LineStylesFollowEdits)
{
    struct Case {
        const char *what;
        std::function<void(Editor &)> edit;
        std::map<int, int> want;  // line -> style
    } cases[] = {
        {"break at column 0 carries the style down", [](Editor &e) { e.S.JumpTo(0, 2); e.Enter(); },
         {{3, 5}, {4, 6}}},
        {"break inside the line keeps it", [](Editor &e) { e.S.JumpTo(3, 2); e.Enter(); }, {{2, 5}, {4, 6}}},
        {"break above moves both", [](Editor &e) { e.S.JumpTo(0, 0); e.Enter(); }, {{3, 5}, {4, 6}}},
        {"join brings the joined line's style up", [](Editor &e) { e.S.JumpTo(10, 2); e.DeleteKey(); },
         {{2, 5}}},
        {"join onto an unstyled line", [](Editor &e) { e.S.JumpTo(0, 1); e.DeleteKey(); }, {{1, 5}, {2, 6}}},
        {"typing moves nothing", [](Editor &e) { e.S.JumpTo(0, 2); e.Type("ab"); }, {{2, 5}, {3, 6}}},
        {"block delete over styled lines", [](Editor &e) { e.DeleteSelection({0, 1}, 2 + 10 + 2 + 3); },
         {{1, 5}}},
    };
    for (const Case &c : cases) {
        TEasyEditSource src;
        src.SetOptions(kOptions | srLeaveTrailSpaces);
        src.SetStrings({"zero", "", "0123456789", "third line"});
        Editor e{src};
        src.SetLineStyle(2, 5);
        src.SetLineStyle(3, 6);
        c.edit(e);
        std::map<int, int> got;
        // Reads two lines past the end to show that no style sits beyond the text.
        for (int i = 0; i < src.Strings().Count() + 2; ++i)
            if (src.GetLineStyle(i) >= 0)
                got[i] = src.GetLineStyle(i);
        EXPECT_EQ(got, c.want) << c.what;
    }
}

// Backspace at column 0 and page mode's caret.
TEST(SourceEdit, BackspaceAtColumnZeroAndPageMode)
{
    for (bool up : {false, true}) {
        TEasyEditSource s;
        // Turns srMoveUpAtLineBegin on or off per pass, always with srBackUnindents.
        s.SetOptions((kOptions & ~srMoveUpAtLineBegin) | (up ? TEasySourceOptions(srMoveUpAtLineBegin) : TEasySourceOptions(0)) | srBackUnindents);
        s.SetStrings({"ab", "cd"});
        s.JumpTo(0, 1);
        s.BeginSourceUpdate(oprDelete);
        s.DeleteLeft();
        s.EndSourceUpdate();
        EXPECT_EQ(LinesOf(s), (QStringList{"ab", "cd"})) << up;
        // Backspace at column 0 joins nothing either way. With srMoveUpAtLineBegin the caret goes
        // to the end of the line above, (2,0); without it, it stays.
        EXPECT_EQ(s.CurrentPosition(), up ? QPoint(2, 0) : QPoint(0, 1)) << up;
        s.JumpTo(0, 0);
        s.DeleteLeft();
        EXPECT_EQ(LinesOf(s), (QStringList{"ab", "cd"})) << up;
        EXPECT_EQ(s.CurrentPosition(), QPoint(0, 0)) << up;
    }
    TEasyEditSource s;
    s.SetOptions(kOptions | srBeyondEof);
    s.SetStrings({"one", "three"});
    // srBeyondEof lets the caret go below the last line. Turning pages on then brings it back to
    // the end of the last line, (5,1).
    s.JumpTo(2, 6);
    ASSERT_GT(s.CurrentPosition().y(), 1);
    s.SetUsePages(true);
    EXPECT_EQ(s.CurrentPosition(), QPoint(5, 1));
    s.JumpTo(0, 0);
    s.SetUsePages(false);
    s.SetUsePages(true);  // caret within the text: stays
    EXPECT_EQ(s.CurrentPosition(), QPoint(0, 0));
}

TEST(SourceMarks, BookmarkCommandsAndNavigateBackMarks)
{
    TEasyEditSource src;
    src.SetOptions(kOptions);
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("line %1").arg(i);
    src.SetStrings(lines);
    FakeView view(src);

    src.ToggleBookMark(1, QPoint(0, 5));
    EXPECT_EQ(src.GetLineBookMark(5), 1);
    // The last notification that ended an update carries csBookMarkChanged in its state.
    EXPECT_TRUE(view.Ends().back().State & csBookMarkChanged);
    src.ToggleBookMark(1, QPoint(0, 5));
    QPoint p;
    EXPECT_FALSE(src.FindBookMark(1, p));
    // A failed search sets the point to (-1,-1).
    EXPECT_EQ(p, QPoint(-1, -1));
    src.ToggleBookMark(1, QPoint(0, 5));
    src.ToggleBookMark(1, QPoint(2, 9)); // another line: the mark moves
    EXPECT_EQ(src.GetLineBookMark(5), -1);
    EXPECT_EQ(src.GetLineBookMark(9), 1);
    src.SetLineBookMark(12, 4);
    EXPECT_EQ(src.MaxBookMarkNumber(), 4);
    src.GoToBookmark(4);
    EXPECT_EQ(src.CurrentPosition(), QPoint(0, 12));
    src.ToggleBookMark(-1, QPoint(0, 1));
    EXPECT_EQ(src.GetLineBookMark(1), -1);
    src.ClearAllBookmarks();
    EXPECT_EQ(src.MaxBookMarkNumber(), -1);

    // A navigate-back mark follows its line through breaks and joins above.
    TEasyNavigateBackLinesList &marks = src.Strings().NavigateBackLines();
    src.ResetNavigateBackMarks();
    src.PlaceNavigateBackMark(20, 3, QPoint(0, 0), true);
    ASSERT_GE(marks.FindByLine(20), 0);
    Editor e{src};
    src.JumpTo(2, 4);
    e.Enter();
    EXPECT_GE(marks.FindByLine(21), 0);
    EXPECT_LT(marks.FindByLine(20), 0);
    src.JumpTo(6, 4);
    src.BeginSourceUpdate(oprDelete);
    src.JoinStrings();
    src.EndSourceUpdate();
    EXPECT_GE(marks.FindByLine(20), 0);
    // Three whole lines "line N" of six units, each with a two-unit break, total 24 units, so the
    // mark moves from 20 to 17.
    e.DeleteSelection(QPoint(0, 1), BlockLength(src, QPoint(0, 1), 2 * 3 + 6 * 3));
    EXPECT_GE(marks.FindByLine(17), 0);
}

TEST(SourceMarks, BracketsAndSpecialWordsFromHighlighting)
{
    TEasyParser parser;
    LoadCodeParser(parser);
    TEasyEditSource src;
    src.SetOptions(kOptions);
    src.SetParser(&parser);
    src.SetStrings({"f(a, /* ) */ b)", "if (x) { \"}\" }", "var"});
    src.SetNeedBrackets(true);
    src.ParseToLine(EasyMaxInt);
    TEasyEditSourceMarks *marks = src.EditMarks();
    ASSERT_NE(marks, nullptr);
    // The plain sequences hold the one in the comment; the matchers skip it.
    auto count = [&](TEasyBracketKind kind) {
        int n = 0;
        TEasyBracketItem item;
        // Each search restarts one column after the bracket just found.
        for (QPoint at(0, 0); marks->Brackets(src).Next(kind, at, item); at = item.FPoint + QPoint(1, 0))
            ++n;
        return n;
    };
    EXPECT_EQ(count(TEasyBracketKind::Round), 5);
    EXPECT_EQ(count(TEasyBracketKind::Curly), 3);

    QPoint p(1, 0);
    ASSERT_TRUE(src.FindCloseBracket(u'(', p));
    EXPECT_EQ(p, QPoint(14, 0)); // not the ")" in the comment
    ASSERT_TRUE(src.FindOpenBracket(u')', p));
    EXPECT_EQ(p, QPoint(1, 0));
    p = QPoint(3, 1);
    ASSERT_TRUE(src.FindCloseBracket(u'(', p));
    EXPECT_EQ(p, QPoint(5, 1));

    // A token name the parser does not know is refused with -1. Accepted words get indices 0 and 1
    // in order.
    EXPECT_EQ(src.AddSpecialSearchWord("if", "tnosuch", 1, 1, 0, false, true, true), -1);
    EXPECT_EQ(src.AddSpecialSearchWord("if", "tkeyword", 1, 1, 0, false, true, true), 0);
    EXPECT_EQ(src.AddSpecialSearchWord("var", "tkeyword", 2, 0, 0, false, true, false), 1);
    src.SetNeedSpecialWords(true);
    src.ParseToLine(EasyMaxInt);
    TEasySpecialWordsList &words = marks->SpecialWords().SpecialWords();
    ASSERT_EQ(words.Count(), 2);
    EXPECT_EQ(words[0]->FPoint, QPoint(0, 1));
    EXPECT_TRUE(words[0]->FOpen);
    EXPECT_EQ(words[1]->FPoint, QPoint(0, 2));
    EXPECT_FALSE(words[1]->FOpen);
    // Editing a line rebuilds that line's words.
    src.JumpTo(0, 2);
    src.InsertString(QStringLiteral("if "));
    src.ParseToLine(EasyMaxInt);
    ASSERT_EQ(words.Count(), 3);
    EXPECT_EQ(words[1]->FPoint, QPoint(0, 2));
    EXPECT_EQ(words[2]->FPoint, QPoint(3, 2));
    EXPECT_EQ(marks->SpecialWords().SpecialCollapseWords().Count(), 2);
}


// A block delete keeps the deleted text and its codes in one record (codes
// missing past a line's own filled with 65535, a surrogate pair never cut),
// and undo puts back exactly the lines it took, a lone CR inside a line
// included.
TEST(SourceUndo, BlockDeleteRecordAndRestore)
{
    const QString pair = QString::fromUtf16(u"\U0001F600");
    struct Case {
        const char *name;
        QStringList lines;
        QPoint from;
        int len;
        QString deleted;
        QString left;
    } cases[] = {
        {"whole lines", {"ab", "cd", "ef"}, {0, 0}, 8, "ab\r\ncd\r\n", "ef"},
        {"ends inside a pair", {"ab", "x" + pair + "y"}, {1, 0}, 1 + 2 + 2, "b\r\nx" + pair, "ay"},
        {"lone CR kept", {"a\rb", "c\rd", "e"}, {1, 0}, 2 + 2 + 3 + 2, "\rb\r\nc\rd\r\n", "ae"},
        {"to the end", {"ab", "cd"}, {1, 1}, 100, "d", "ab\nc"},
    };
    for (const Case &c : cases) {
        TCustomEasyEditSource src;
        // The base source is used, with undo allowed and srBeyondEol off.
        src.SetOptions((src.Options() | srAllowUndo) & ~srBeyondEol);
        Editor e{src};
        src.SetStrings(c.lines);
        // Line 0 has codes for its first character only, line 1 for all.
        src.Strings().PutData(0, 1, 1, 7);
        src.Strings().PutData(1, 1, int(c.lines[1].size()), 9);
        const QString before = e.Text();
        e.DeleteSelection(c.from, c.len);
        EXPECT_EQ(e.Text(), c.left) << c.name;
        const TStoreStringRec *rec = nullptr;
        // Takes the last oprDelete record, the one the block delete just made.
        for (const TEasyUndoRecord &r : src.UndoManager().Undos().Items())
            if (r.Operation == oprDelete)
                rec = r.StringRec();
        ASSERT_NE(rec, nullptr) << c.name;
        EXPECT_EQ(rec->AString, c.deleted) << c.name;
        ASSERT_EQ(rec->AData.size(), rec->AString.size()) << c.name;
        // Code of each deleted character as the lines had it.
        QPoint at = c.from;
        for (qsizetype i = 0; i < rec->AString.size(); ++i) {
            if (rec->AString.mid(i, 2) == QStringLiteral("\r\n")) {
                EXPECT_EQ(rec->AData[i].unicode(), 0xFFFF) << c.name << " " << i;
                EXPECT_EQ(rec->AData[i + 1].unicode(), 0xFFFF) << c.name << " " << i;
                ++i;
                at = QPoint(0, at.y() + 1);
                continue;
            }
            const uint16_t want = at.y() == 0 ? (at.x() == 0 ? 7 : 0xFFFF) : at.y() == 1 ? 9 : 0xFFFF;
            EXPECT_EQ(rec->AData[i].unicode(), want) << c.name << " " << i;
            at.rx()++;
        }
        src.Undo();
        EXPECT_EQ(e.Text(), before) << c.name;
        EXPECT_EQ(LinesOf(src), c.lines) << c.name;
        src.Redo();
        EXPECT_EQ(e.Text(), c.left) << c.name;
    }
}

// A group between LockUndo and UnlockUndo undoes as one step even when it
// spans several actions (a replacement, then caret moves of their own).
TEST(SourceUndo, AGroupOfSeveralActionsIsOneStep)
{
    TEasyEditSource src;
    src.SetOptions(kOptions);
    Editor e{src};
    src.SetStrings({"hello world", "second"});
    // The outer lock spans the block delete's own lock and unlock, the insert and the caret moves.
    // All of them undo together.
    src.LockUndo();
    e.DeleteSelection(QPoint(6, 0), 5);
    src.BeginSourceUpdate(oprInsert);
    src.InsertString(QStringLiteral("WORLD"));
    src.EndSourceUpdate();
    for (const QPoint p : {QPoint(0, 1), QPoint(3, 0), QPoint(6, 0)}) {
        src.BeginSourceUpdate(oprNavigate);
        src.JumpTo(p.x(), p.y());
        src.EndSourceUpdate();
    }
    src.UnlockUndo();
    EXPECT_EQ(e.Text(), QStringLiteral("hello WORLD\nsecond"));
    src.Undo();
    EXPECT_EQ(e.Text(), QStringLiteral("hello world\nsecond"));
    src.Redo();
    EXPECT_EQ(e.Text(), QStringLiteral("hello WORLD\nsecond"));
}

// DeleteText counts characters also on a line with tabs, where a tab spans
// several display columns; undo brings the text back.
TEST(SourceEdit, DeleteTextCountsCharactersOverTabs)
{
    const struct
    {
        const char *Line;
        int From, Len;
        const char *Left;
    } cases[] = {
        {"\tab\tcd", 0, 6, ""},
        {"\tab\tcd", 0, 3, "\tcd"},
        {"before\tcd", 0, 9, ""},
        {"x\ty", 1, 1, "xy"},
        {"plain", 1, 3, "pn"},
    };
    for (const auto &c : cases) {
        TEasyEditSource src;
        src.SetOptions(kOptions | srUseTab);
        Editor e{src};
        src.SetStrings({QString::fromLatin1(c.Line)});
        src.BeginSourceUpdate(oprDeleteBlock);
        src.JumpTo(src.GetRelativeChar(0, c.From), 0);
        src.DeleteText(c.Len);
        src.EndSourceUpdate();
        EXPECT_EQ(e.Text(), QString::fromLatin1(c.Left)) << c.Line << " " << c.From << "+" << c.Len;
        src.Undo();
        EXPECT_EQ(e.Text(), QString::fromLatin1(c.Line)) << c.Line;
    }
}

// A text with LF and CR LF lines (and a lone CR) keeps each line's own
// break through edits: a join keeps the break that remains, a split gives the
// new line below the break the line had, and undo and redo give back the
// saved bytes exactly.
TEST(SourceUndo, MixedLineBreaksSurviveEditsUndoAndRedo)
{
    using Step = std::function<void(Editor &)>;
    const QByteArray mixed = "one\r\ntwo\nthree\r\nfour\rfive\nsix\r\n";
    // Replace All the way the editor does it: one group of a block delete
    // and an insert per match, from the last match to the first.
    const auto replaceAll = [](const QString &find, const QString &with) {
        return [find, with](Editor &e) {
            // Flat text always uses CR LF between lines, whatever breaks the lines keep, so
            // positions match the two-unit break the source counts.
            const QString flat = LinesOf(e.S).join(QStringLiteral("\r\n"));
            e.S.BeginSourceUpdate(oprOther);
            e.S.LockUndo();
            // Goes from the last match back, so earlier positions stay valid after later ones
            // change. At 0 the loop stops explicitly, because a negative start would make
            // lastIndexOf search from the end again.
            for (qsizetype at = flat.lastIndexOf(find); at >= 0; at = at ? flat.lastIndexOf(find, at - 1) : -1) {
                const int line = int(flat.left(at).count(QStringLiteral("\r\n")));
                const int col = int(at - (line ? flat.lastIndexOf(QStringLiteral("\r\n"), at - 1) + 2 : 0));
                e.S.JumpTo(col, line);
                e.S.DeleteText(int(find.size()));
                e.S.InsertText(with);
            }
            e.S.UnlockUndo();
            e.S.EndSourceUpdate();
        };
    };
    struct Case {
        const char *name;
        QByteArray text;
        Step edit;
        QByteArray after;
    } cases[] = {
        {"join with Delete keeps the second line's break", mixed,
         [](Editor &e) { e.S.JumpTo(3, 0); e.DeleteKey(); }, "onetwo\nthree\r\nfour\rfive\nsix\r\n"},
        {"join of an LF line with a CR LF line", mixed,
         [](Editor &e) { e.S.JumpTo(3, 1); e.DeleteKey(); }, "one\r\ntwothree\r\nfour\rfive\nsix\r\n"},
        {"Enter in a CR LF line of an LF text", "a\nbc\r\nd\n",
         [](Editor &e) { e.S.JumpTo(1, 1); e.Enter(); }, "a\nb\nc\r\nd\n"},
        {"Enter at the end of a CR line", mixed,
         [](Editor &e) { e.S.JumpTo(4, 3); e.Enter(); e.Type(QStringLiteral("x")); },
         "one\r\ntwo\nthree\r\nfour\r\nx\rfive\nsix\r\n"},
        {"block delete over three breaks", mixed,
         [](Editor &e) { e.DeleteSelection({1, 1}, 2 + 2 + 5 + 2 + 2); }, "one\r\ntur\rfive\nsix\r\n"},
        {"block delete to a line's end", mixed,
         [](Editor &e) { e.DeleteSelection({0, 0}, 3 + 2 + 3); }, "\nthree\r\nfour\rfive\nsix\r\n"},
        {"multi-line paste inside a CR LF line", mixed,
         [](Editor &e) { e.S.JumpTo(2, 2); e.Paste(QStringLiteral("X\r\nY\r\nZ")); },
         "one\r\ntwo\nthX\r\nY\r\nZree\r\nfour\rfive\nsix\r\n"},
        {"Replace All that removes lines", mixed, replaceAll(QStringLiteral("o\r\nt"), QStringLiteral("-")),
         "one\r\ntw-hree\r\nfour\rfive\nsix\r\n"},
        {"Replace All that adds lines", mixed, replaceAll(QStringLiteral("i"), QStringLiteral("<\r\n>")),
         "one\r\ntwo\nthree\r\nfour\rf<\r\n>ve\ns<\r\n>x\r\n"},
    };
    for (const Case &c : cases) {
        TCustomEasyEditSource src;
        src.SetOptions(kOptions);
        Editor e{src};
        QBuffer in;
        in.setData(c.text);
        in.open(QIODevice::ReadOnly);
        ASSERT_TRUE(src.LoadFromStream(in)) << c.name;
        // The stream loads and saves back byte for byte before any edit.
        ASSERT_EQ(e.Bytes(), c.text) << c.name;
        c.edit(e);
        EXPECT_EQ(e.Bytes(), c.after) << c.name;
        e.UndoAll();
        EXPECT_EQ(e.Bytes(), c.text) << c.name << ": undo";
        e.RedoAll();
        EXPECT_EQ(e.Bytes(), c.after) << c.name << ": redo";
        e.UndoAll();
        EXPECT_EQ(e.Bytes(), c.text) << c.name << ": undo after redo";
    }
}
