#include "easystrings.h"
#include "easywrap.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

namespace {

QStringList Lines(const TEasyStrings &s)
{
    QStringList r;
    for (int i = 0; i < s.Count(); ++i)
        r << s.GetStr(i);
    return r;
}

// Six lines; lines 2 and 3 hidden.
void HideTwoOfSix(TEasyStrings &s)
{
    s.SetText(QStringLiteral("0\n1\n2\n3\n4\n5\n"));
    s.SetHideLines(true);
    s.SetLineVisible(2, false);
    s.SetLineVisible(3, false);
}

} // namespace

TEST(EasyStrings, EmptyStore)
{
    TEasyStrings s;
    int changes = 0;
    s.OnChange = [&](void *) { ++changes; };
    s.Clear();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(s.GetTextAsStr().isEmpty());
    EXPECT_EQ(s.VisibleCount(), 0);
    s.SetHideLines(true);
    EXPECT_EQ(s.LineToVisibleIndex(7, nullptr), 7);
    EXPECT_EQ(s.VisibleIndexToLine(7, nullptr), 7);
}

TEST(EasyStrings, TextSplitAndJoin)
{
    struct Case {
        QString text;
        QStringList lines;
        TEasyLineBreak lb;
        QString joined;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}, TEasyLineBreak::lbCRLF, "a\r\nb\r\n"},
        {"a\r\nb\r\n", {"a", "b"}, TEasyLineBreak::lbLF, "a\nb\n"},
        {"a\rb\nc", {"a", "b", "c"}, TEasyLineBreak::lbCR, "a\rb\rc\r"},
        {"\n\n", {"", ""}, TEasyLineBreak::lbLF, "\n\n"},
        {"x", {"x"}, TEasyLineBreak::lbCRLF, "x\r\n"},
        // A NUL is a character like any other.
        {QString::fromLatin1("a\0b\nc", 5), {QString::fromLatin1("a\0b", 3), "c"}, TEasyLineBreak::lbLF, QString::fromLatin1("a\0b\nc\n", 6)},
    };
    for (const Case &c : cases) {
        TEasyStrings s;
        s.SetText(c.text);
        s.SetLineBreak(c.lb);
        EXPECT_EQ(Lines(s), c.lines) << c.text.toStdString();
        EXPECT_EQ(s.GetTextAsStr(), c.joined) << c.text.toStdString();
    }
}

TEST(EasyStrings, OutOfRangeGettersAndSetters)
{
    TEasyStrings s;
    s.SetText("ab\ncd");
    s.PutData(0, 1, 2, 7);
    EXPECT_EQ(s.GetData(0, 2), 7);
    EXPECT_EQ(s.GetData(0, 3), 65535);
    EXPECT_EQ(s.GetData(0, 0), 65535);
    EXPECT_EQ(s.GetData(-1, 1), 65535);
    EXPECT_EQ(s.GetStr(2), QString());
    EXPECT_EQ(s.Get(-1), QString());
    EXPECT_EQ(s.GetState(5), 0);
    EXPECT_TRUE(s.GetVisible(9));
    EXPECT_FALSE(s.GetLineReadOnly(9));
    EXPECT_EQ(s.GetObject(9), nullptr);
    s.Put(2, "zz");
    s.Insert(3, "zz");  // Count + 1
    EXPECT_EQ(Lines(s), QStringList({"ab", "cd"}));
    s.Insert(2, "ef");  // Count: appends
    EXPECT_EQ(Lines(s), QStringList({"ab", "cd", "ef"}));
}

TEST(EasyStrings, PutDataLengthensToExactEnd)
{
    TEasyStrings s;
    s.Add("abcdefgh");
    s.PutData(0, 1, 2, 3);
    s.PutData(0, 5, 3, 9);
    ASSERT_EQ(s.GetStrData(0).size(), 7);
    EXPECT_EQ(s.GetData(0, 2), 3);
    for (int p = 5; p <= 7; ++p)
        EXPECT_EQ(s.GetData(0, p), 9);
    EXPECT_EQ(s.GetData(0, 8), 65535);
}

TEST(EasyStrings, ExchangeKeepsStatesWithPositions)
{
    TEasyStrings s;
    s.SetText("one\ntwo");
    int obj = 0;
    s.PutObject(0, &obj);
    s.PutData(0, 1, 3, 5);
    s.Item(0).FState = 11;
    s.Item(0).FItemState = istParsed;
    s.Item(0).SetParagraph(4);
    s.Item(0).SetAttribute(6);
    s.Item(1).FState = 22;
    s.Exchange(0, 1);
    EXPECT_EQ(Lines(s), QStringList({"two", "one"}));
    EXPECT_EQ(s.GetObject(1), &obj);
    EXPECT_EQ(s.GetData(1, 1), 5);
    EXPECT_EQ(s.GetData(0, 1), 65535);
    EXPECT_EQ(s.GetState(0), 11);
    EXPECT_EQ(s.GetState(1), 22);
    EXPECT_EQ(s.Item(0).FItemState, istParsed);
    EXPECT_EQ(s.Item(1).Paragraph(), 4);
    EXPECT_EQ(s.Item(0).Paragraph(), 65535);
    EXPECT_EQ(s.Item(0).Attribute(), 6);
}

TEST(EasyStrings, ChangeEventsAndRange)
{
    TEasyStrings s;
    s.SetText("a\nb\nc\nd");
    s.ResetChangedLines();
    int changing = 0, changed = 0;
    s.OnChanging = [&](void *) { ++changing; };
    s.OnChange = [&](void *) { ++changed; };
    s.Put(2, "x");
    EXPECT_EQ(s.FirstChangedLine(), 2);
    EXPECT_EQ(s.LastChangedLine(), 2);
    s.Exchange(3, 1);
    EXPECT_EQ(s.FirstChangedLine(), 1);
    EXPECT_EQ(s.LastChangedLine(), 3);
    s.Insert(1, "new");
    EXPECT_EQ(s.LastChangedLine(), EasyMaxInt);
    EXPECT_EQ(changing, 3);
    EXPECT_EQ(changed, 3);
    // A bracket fires OnChange once at its end and resets the range first.
    s.BeginUpdate();
    s.BeginUpdate();
    s.Put(0, "p");
    s.Delete(4);
    s.EndUpdate();
    EXPECT_EQ(changed, 3);
    s.EndUpdate();
    EXPECT_EQ(changed, 4);
    EXPECT_EQ(s.FirstChangedLine(), 0);
}

TEST(EasyStrings, OnGetHookForTabs)
{
    TEasyStrings s;
    QList<bool> calls;
    s.OnGet = [&](void *, QString &text, bool changeTabs) {
        calls << changeTabs;
        text.replace('\t', changeTabs ? QStringLiteral("  ") : QStringLiteral("_"));
    };
    s.Add("a\tb");
    EXPECT_EQ(s.GetStr(0), "a  b");  // stored text rewritten on insert
    s.Put(0, "\t");
    EXPECT_EQ(s.GetStr(0), "  ");
    s.Item(0).FText.SetText(u"c\td");
    EXPECT_EQ(s.Get(0), "c_d");      // the copy only
    EXPECT_EQ(s.GetStr(0), "c\td");
    EXPECT_EQ(calls, QList<bool>({true, true, false}));
}

// Line edits against a plain list model, with a fixed seed; edits cluster
// like typing so the gap moves both short and long distances.
TEST(EasyStrings, RandomEditsMatchListModel)
{
    std::mt19937 rnd(20260101);
    TEasyStrings s;
    QStringList model;
    int centre = 0;
    for (int step = 0; step < 20000; ++step) {
        const int n = int(model.size());
        if (rnd() % 50 == 0)
            centre = n ? int(rnd() % uint32_t(n)) : 0;
        int at = std::clamp(centre + int(rnd() % 21) - 10, 0, n);
        const int op = int(rnd() % 10);
        if (op < 5 || n == 0) {
            const QString text = QString::number(step);
            s.Insert(at, text);
            model.insert(at, text);
            s.PutData(at, 1, 1, uint16_t(step));
        } else if (op < 8) {
            at = std::min(at, n - 1);
            s.Delete(at);
            model.removeAt(at);
        } else if (op < 9) {
            at = std::min(at, n - 1);
            s.Put(at, "p" + QString::number(step));
            model[at] = "p" + QString::number(step);
        } else {
            const int b = int(rnd() % uint32_t(n));
            at = std::min(at, n - 1);
            s.Exchange(at, b);
            model.swapItemsAt(at, b);
        }
        ASSERT_EQ(s.Count(), model.size());
        if (step % 1000 == 0)
            ASSERT_EQ(Lines(s), model) << "step " << step;
    }
    EXPECT_EQ(Lines(s), model);
    // Token codes travel with their lines (each line's code is its number).
    for (int i = 0; i < s.Count(); ++i) {
        if (model[i].startsWith('p'))
            continue;
        EXPECT_EQ(s.GetData(i, 1), uint16_t(model[i].toInt()));
    }
}

// Text and codes of one line around the sizes where a block changes form
// (a kilobyte; 65535 units), growing, shrinking and being copied and moved.
TEST(EasyLineBlock, TextAndCodesSurviveEveryResize)
{
    struct Case {
        int text;
        std::vector<int> codes;  // successive code counts
    };
    const Case cases[] = {
        {0, {1, 0, 3}},            // codes without text; back to no block
        {1, {1, 2, 600, 5, 0}},    // short, to long, shrinking inside the long block
        {29, {29, 30, 31, 29}},    // the common line; growth inside and beyond its cell
        {255, {255, 256, 300}},    // to exactly a kilobyte and past it
        {510, {0, 1}},             // fills a kilobyte cell with text alone
        {511, {511, 2}},           // long from the start
        {70000, {70000, 65535}},   // lengths beyond 16 bits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QString text(c.text, Qt::Uninitialized);
        for (int i = 0; i < c.text; ++i)
            text[i] = QChar(char16_t(u'a' + i % 26));
        TEasyLineBlock block;
        block.SetText(text);
        std::vector<uint16_t> model;
        for (const int n : c.codes) {
            block.ResizeData(n);
            model.resize(size_t(n), 0);
            for (int i = 0; i < n; i += 7)
                block.Data()[i] = model[size_t(i)] = uint16_t(i * 3 + n);
            ASSERT_EQ(block.Text(), text) << n;
            ASSERT_EQ(block.DataLength(), n);
            ASSERT_TRUE(std::equal(model.begin(), model.end(), block.Data())) << n;
        }
        // The codes stay when the text changes length either way.
        for (const QString &other : {text + text + QStringLiteral("x"), text.left(c.text / 3)}) {
            block.SetText(other);
            ASSERT_EQ(block.Text(), other);
            ASSERT_EQ(block.DataLength(), int(model.size()));
            ASSERT_TRUE(std::equal(model.begin(), model.end(), block.Data()));
        }
        // Setting the text from a view of itself.
        block.SetText(QStringView(block.TextData(), block.TextLength() / 2));
        const QString half = block.Text();
        TEasyLineBlock copy(block), assigned;
        assigned = block;
        for (const TEasyLineBlock *b : {&copy, &assigned}) {
            EXPECT_EQ(b->Text(), half);
            EXPECT_EQ(b->DataString(), block.DataString());
        }
        TEasyLineBlock moved(std::move(copy));
        EXPECT_EQ(moved.Text(), half);
        EXPECT_EQ(copy.TextLength(), 0);
        EXPECT_EQ(copy.DataLength(), 0);
        EXPECT_EQ(copy.Data(), nullptr);
    }
}

// A line's rarely used fields live beside its text; whatever happens to the
// text (replaced, moved out, swapped, assigned) must leave them with the line,
// and moving the line must take both.
TEST(EasyLineBlock, RareFieldsStayWithTheLine)
{
    TEasyStringItem a;
    a.FText.SetText(u"alpha");
    a.FText.ResizeData(2);
    a.FText.Data()[1] = 9;
    a.SetParagraph(3);
    a.SetHiddenMark(QStringLiteral("..."));
    a.SetSaveStateStack({1, 2});
    a.FState = 5;
    const auto expectRare = [](const TEasyStringItem &item) {
        ASSERT_NE(item.ExtraData(), nullptr);
        EXPECT_EQ(item.Paragraph(), 3);
        EXPECT_EQ(item.HiddenMark(), QStringLiteral("..."));
        EXPECT_EQ(item.SaveStateStack().ToVector(), (std::vector<int32_t>{1, 2}));
    };
    expectRare(a);
    EXPECT_EQ(a.FText.Text(), QStringLiteral("alpha"));
    EXPECT_EQ(a.FText.Data()[1], 9);

    a.FText.SetText(QString(700, u'z'));  // to a long block and back
    a.FText.SetText(u"beta");
    a.FText.ResizeData(800);
    expectRare(a);
    EXPECT_EQ(a.FText.Text(), QStringLiteral("beta"));
    EXPECT_EQ(a.FText.Data()[1], 9);

    TEasyLineBlock out = std::move(a.FText);
    EXPECT_EQ(out.Text(), QStringLiteral("beta"));
    EXPECT_EQ(a.FText.TextLength(), 0);
    expectRare(a);
    a.FText = out;
    EXPECT_EQ(a.FText.Text(), QStringLiteral("beta"));
    a.FText = TEasyLineBlock();
    EXPECT_EQ(a.FText.DataLength(), 0);
    expectRare(a);

    TEasyStringItem b;
    b.FText.SetText(u"gamma");
    a.FText.swap(b.FText);
    EXPECT_EQ(a.FText.Text(), QStringLiteral("gamma"));
    EXPECT_EQ(b.FText.TextLength(), 0);
    expectRare(a);
    EXPECT_EQ(b.ExtraData(), nullptr);

    TEasyStringItem c(std::move(a));
    expectRare(c);
    EXPECT_EQ(c.FText.Text(), QStringLiteral("gamma"));
    EXPECT_EQ(c.FState, 5);
    EXPECT_EQ(a.ExtraData(), nullptr);
    b = std::move(c);
    expectRare(b);
    EXPECT_EQ(b.FText.Text(), QStringLiteral("gamma"));
    b = TEasyStringItem();
    EXPECT_EQ(b.ExtraData(), nullptr);
    EXPECT_EQ(b.Paragraph(), 65535);
}

// Blocks of many sizes made and freed in random order, on several threads at
// once: no two live blocks may share memory, and memory freed by one thread
// is reused by others.
// Line contexts are shared: equal ones take no box, each line reads back its
// own through text changes, swaps and moves, a changed context leaves the
// other lines alone, and more distinct contexts than the shared table holds
// still come back exact.
// With room reserved for the codes, highlighting a line fills its block in
// place; the text and the codes read back whole either way.
TEST(EasyStrings, ReservedCodesKeepTheBlock)
{
    for (const bool reserve : {false, true}) {
        TEasyStrings s;
        s.SetReserveCodes(reserve);
        s.SetText(QStringLiteral("alpha\n\n") + QString(600, u'x'));
        for (int i = 0; i < s.Count(); ++i) {
            TEasyStringItem &it = s.Item(i);
            const QChar *before = it.FText.TextData();
            const int len = it.FText.TextLength();
            it.FText.ResizeData(len);
            std::fill_n(it.FText.Data(), len, uint16_t(7));
            if (reserve && i == 0)
                EXPECT_EQ(it.FText.TextData(), before);
            EXPECT_EQ(it.FText.DataLength(), len);
            EXPECT_EQ(s.GetStr(i), i == 0 ? QStringLiteral("alpha") : i == 1 ? QString() : QString(600, u'x'));
            EXPECT_EQ(s.GetData(i, 1), len ? 7 : 65535) << reserve << i;
        }
    }
}

TEST(EasyLineBlock, SharedContextsStayWithTheirLines)
{
    const TEasyLineContext common{TEasyStateStack{4}, 7, TEasyStateStack{4, 5}};
    std::vector<TEasyStringItem> lines(3);
    for (TEasyStringItem &it : lines) {
        it.FText.SetText(u"text");
        it.SetContext(common);
        EXPECT_EQ(it.ExtraData(), nullptr);
    }
    lines[1].SetSaveStateStack({9});
    EXPECT_EQ(lines[0].Context(), common);
    EXPECT_EQ(lines[1].SaveStateStack().ToVector(), std::vector<int32_t>{9});
    EXPECT_EQ(lines[1].Context().FPrevSaveState, 7);
    EXPECT_EQ(lines[2].Context(), common);

    lines[0].FText.SetText(QString(700, u'y'));  // to a long block and back
    lines[0].FText.SetText(u"z");
    lines[0].FText.ResizeData(3);
    lines[0].SetParagraph(2);  // boxed now: the context stays
    lines[0].FText.swap(lines[2].FText);
    EXPECT_EQ(lines[0].Context(), common);
    EXPECT_EQ(lines[2].FText.Text(), QStringLiteral("z"));
    TEasyStringItem moved(std::move(lines[0]));
    EXPECT_EQ(moved.Context(), common);
    EXPECT_EQ(moved.Paragraph(), 2);
    EXPECT_TRUE(lines[0].Context().IsDefault());
    moved.SetContext(TEasyLineContext());
    EXPECT_TRUE(moved.Context().IsDefault());
    EXPECT_EQ(lines[2].Context(), common);

    // Past the table's room, lines keep copies of their own.
    std::vector<TEasyStringItem> many(70000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i].SetContext({TEasyStateStack{int32_t(i)}, int32_t(i % 3), {}});
    for (size_t i = 0; i < many.size(); ++i) {
        ASSERT_EQ(many[i].SaveStateStack().ToVector(), std::vector<int32_t>{int32_t(i)}) << i;
        ASSERT_EQ(many[i].Context().FPrevSaveState, int32_t(i % 3)) << i;
    }
    many.clear();
    // Their indexes were freed with them: a new context is shared again.
    TEasyStringItem fresh;
    fresh.SetContext({TEasyStateStack{123456}, 0, {}});
    EXPECT_EQ(fresh.ExtraData(), nullptr);
    EXPECT_EQ(fresh.SaveStateStack().ToVector(), std::vector<int32_t>{123456});
}

TEST(EasyLineBlock, PooledBlocksNeverOverlap)
{
    const auto run = [](uint32_t seed, int steps, bool *ok) {
        std::mt19937 rnd(seed);
        std::vector<TEasyLineBlock> blocks(400);
        std::vector<int> ids(blocks.size(), -1);
        const auto fill = [](TEasyLineBlock &b, int id, int len) {
            b.SetText(QString(len, QChar(char16_t(0x100 + id % 1000))));
            b.ResizeData(len / 2 + id % 3);
            std::fill_n(b.Data(), b.DataLength(), uint16_t(id));
        };
        const auto intact = [](const TEasyLineBlock &b, int id) {
            const QChar c(char16_t(0x100 + id % 1000));
            for (int i = 0; i < b.TextLength(); ++i)
                if (b.TextData()[i] != c)
                    return false;
            return std::all_of(b.Data(), b.Data() + b.DataLength(), [id](uint16_t v) { return v == uint16_t(id); });
        };
        *ok = true;
        for (int step = 0; step < steps && *ok; ++step) {
            const size_t k = rnd() % blocks.size();
            if (ids[k] >= 0 && !intact(blocks[k], ids[k]))
                *ok = false;
            if (rnd() % 4 == 0) {
                blocks[k] = TEasyLineBlock();
                ids[k] = -1;
            } else {
                ids[k] = step;
                // Mostly short lines, some beyond a kilobyte.
                fill(blocks[k], step, rnd() % 10 == 0 ? int(rnd() % 2000) : int(rnd() % 200));
            }
        }
        for (size_t k = 0; k < blocks.size(); ++k)
            if (ids[k] >= 0 && !intact(blocks[k], ids[k]))
                *ok = false;
    };
    bool single = false;
    run(5, 40000, &single);
    EXPECT_TRUE(single);
    bool ok[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(run, uint32_t(100 + t), 20000, &ok[t]);
    for (std::thread &t : threads)
        t.join();
    for (bool b : ok)
        EXPECT_TRUE(b);
}

// Inserts, deletes and exchanges at random places in a line array with tiny
// blocks, so that blocks fill, split, empty and merge all the time; each
// record carries its text, a code, its states and an extra field, all of
// which must stay with the line wherever its block moves it.
TEST(EasyLineArray, RandomEditsAcrossBlockBoundaries)
{
    for (const int blockSize : {4, 5, 8, 64}) {
        SCOPED_TRACE(blockSize);
        std::mt19937 rnd(uint32_t(77 + blockSize));
        TEasyLineArray list(blockSize);
        QStringList model;
        const auto make = [](int id) {
            TEasyStringItem item;
            item.FText.SetText(QString::number(id));
            item.FText.ResizeData(1);
            item.FText.Data()[0] = uint16_t(id);
            item.FState = id;
            item.FSaveState = -id;
            if (id % 3 == 0)
                item.SetParagraph(uint16_t(id));
            return item;
        };
        const auto check = [&](int step) {
            ASSERT_EQ(list.Count(), model.size()) << "step " << step;
            // Forwards, backwards and at random, to use and miss the block cache.
            for (int i = 0; i < list.Count(); ++i)
                ASSERT_EQ(list[i].FText.Text(), model[i]) << "step " << step << " line " << i;
            for (int i = list.Count() - 1; i >= 0; --i) {
                const int id = model[i].toInt();
                const TEasyStringItem &item = list[i];
                ASSERT_EQ(item.FState, id);
                ASSERT_EQ(item.FSaveState, -id);
                ASSERT_EQ(item.FText.DataLength(), 1);
                ASSERT_EQ(item.FText.Data()[0], uint16_t(id));
                ASSERT_EQ(item.Paragraph(), id % 3 == 0 ? uint16_t(id) : uint16_t(65535));
            }
        };
        int next = 0;
        for (int step = 0; step < 6000; ++step) {
            const int n = int(model.size());
            // Grow to a few hundred lines, then shrink to nothing, then grow again.
            const bool growing = (step / 1500) % 2 == 0;
            const int op = int(rnd() % 10);
            if (n == 0 || (growing ? op < 7 : op < 3)) {
                // Ends, block edges and anywhere.
                const int at = op % 3 == 0 ? 0 : op % 3 == 1 ? n : int(rnd() % uint32_t(n + 1));
                list.Insert(at, make(next));
                model.insert(at, QString::number(next));
                ++next;
            } else if (op < 9) {
                const int at = rnd() % 4 == 0 ? n - 1 : int(rnd() % uint32_t(n));
                list.Erase(at);
                model.removeAt(at);
            } else {
                // A move: the record leaves one place and enters another.
                const int from = int(rnd() % uint32_t(n)), to = int(rnd() % uint32_t(n));
                TEasyStringItem item = std::move(list[from]);
                list.Erase(from);
                list.Insert(to, std::move(item));
                model.move(from, to);
            }
            if (step % 97 == 0 || n < 3)
                check(step);
            // Blocks never outgrow their size, and they stay few.
            ASSERT_LE(list.BlockCount(), 4 * list.Count() / blockSize + 2) << "step " << step;
        }
        check(-1);
        list.Clear();
        EXPECT_EQ(list.Count(), 0);
        list.Insert(0, make(1));
        EXPECT_EQ(list[0].FText.Text(), QStringLiteral("1"));
    }
}

TEST(EasyStrings, RowMappingWithHiddenLines)
{
    TEasyStrings s;
    HideTwoOfSix(s);
    EXPECT_EQ(s.VisibleCount(), 4);
    const int toRow[] = {0, 1, 2, 2, 2, 3};
    for (int line = 0; line < 6; ++line)
        EXPECT_EQ(s.LineToVisibleIndex(line, nullptr), toRow[line]) << line;
    const int toLine[] = {0, 1, 4, 5};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(s.VisibleIndexToLine(row, nullptr), toLine[row]) << row;
    s.SetHideLines(false);
    EXPECT_EQ(s.LineToVisibleIndex(4, nullptr), 4);
    EXPECT_EQ(s.VisibleCount(), 6);
    s.SetHideLines(true);  // rebuilt from the lines' hidden flags
    EXPECT_EQ(s.VisibleIndexToLine(2, nullptr), 4);
}

// Inserting a line before hidden lines moves them with their text; deleting
// one moves the rest back.
TEST(EasyStrings, HiddenLinesFollowInsertAndDelete)
{
    struct Case {
        const char *name;
        std::function<void(TEasyStrings &)> edit;
        QList<int> hidden;
    } cases[] = {
        {"insert before", [](TEasyStrings &s) { s.Insert(1, "n"); }, {3, 4}},
        {"insert at first hidden", [](TEasyStrings &s) { s.Insert(2, "n"); }, {3, 4}},
        {"insert between", [](TEasyStrings &s) { s.Insert(3, "n"); }, {2, 4}},
        {"insert after", [](TEasyStrings &s) { s.Insert(4, "n"); }, {2, 3}},
        {"delete hidden", [](TEasyStrings &s) { s.Delete(2); }, {2}},
        {"delete before", [](TEasyStrings &s) { s.Delete(0); }, {1, 2}},
    };
    for (const Case &c : cases) {
        TEasyStrings s;
        HideTwoOfSix(s);
        const QString hiddenText2 = s.GetStr(2);
        c.edit(s);
        EXPECT_EQ(QList<int>(s.InVisibleLines().Items().begin(), s.InVisibleLines().Items().end()), c.hidden)
            << c.name;
        for (int line = 0; line < s.Count(); ++line)
            EXPECT_EQ(s.GetLineVisible(line), !c.hidden.contains(line)) << c.name << " line " << line;
        if (QString(c.name).startsWith("insert"))
            EXPECT_FALSE(s.GetLineVisible(int(Lines(s).indexOf(hiddenText2)))) << c.name;
    }
}

TEST(EasyStrings, SetVisibleOnlyFlagsInsideOpenText)
{
    TEasyStrings s;
    s.SetText("0\n1\n2\n3\n4\n5\n6");
    s.SetHideLines(true);
    int changes = 0;
    bool sawVisibleChange = false;
    s.OnChange = [&](void *) {
        ++changes;
        sawVisibleChange = s.VisibleChanged();
    };
    s.SetVisible(5, false);  // line 4 visible and not collapsed
    EXPECT_FALSE(s.GetVisible(5));
    EXPECT_TRUE(s.GetLineVisible(5));
    EXPECT_EQ(changes, 0);
    s.SetVisible(0, false);  // the first line always shows the change
    EXPECT_FALSE(s.GetLineVisible(0));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(sawVisibleChange);
    EXPECT_FALSE(s.VisibleChanged());
}

// 0 fold (open)      level
// 1   hidden            1
// 2   fold (collapsed)  1
// 3     hidden          2
// 4   hidden            1
// 5 outside             0
TEST(EasyStrings, FoldPropagation)
{
    TEasyStrings s;
    s.SetText("0\n1\n2\n3\n4\n5");
    s.SetHideLines(true);
    for (int line : {1, 2, 3, 4}) {
        s.Item(line).FItemState |= istHidden;
        s.Item(line).FHiddenLevel = 1;
    }
    s.Item(3).FHiddenLevel = 2;
    s.Item(2).FItemState |= istCollapsed;

    s.SetCollapsed(0, true);
    EXPECT_TRUE(s.GetCollapsed(0));
    for (int line = 1; line <= 4; ++line)
        EXPECT_FALSE(s.GetLineVisible(line)) << line;
    EXPECT_TRUE(s.GetLineVisible(5));
    EXPECT_EQ(s.VisibleCount(), 2);

    s.SetExpanded(0, true);
    EXPECT_FALSE(s.GetCollapsed(0));
    EXPECT_TRUE(s.GetLineVisible(1));
    EXPECT_TRUE(s.GetLineVisible(2));
    EXPECT_FALSE(s.GetLineVisible(3));  // its own fold line is still collapsed
    EXPECT_TRUE(s.GetLineVisible(4));

    // The nearest collapsed fold line above is opened.
    s.ExpandPrevCollapsed(5);
    EXPECT_TRUE(s.GetExpanded(2));
    EXPECT_TRUE(s.GetLineVisible(3));
    EXPECT_TRUE(s.GetExpanded(0));

    // Inside a bracket the fold flag changes but nothing propagates.
    s.BeginUpdate();
    s.SetCollapsed(0, true);
    s.EndUpdate();
    EXPECT_TRUE(s.GetCollapsed(0));
    EXPECT_TRUE(s.GetLineVisible(1));
}

TEST(EasyStrings, NavigateBackMarks)
{
    TEasyStrings s;
    for (int i = 0; i < 200; ++i)
        s.Add(QString::number(i));
    auto &marks = s.NavigateBackLines();
    for (int line : {10, 20, 30, 40, 50, 60})
        s.PlaceNavigateBackMark(line, 2, QPoint(0, line + 100), false);
    ASSERT_EQ(marks.Count(), 5);  // the oldest (10) dropped
    EXPECT_EQ(marks[0]->Line, 20);

    int line = 0, chr = 0;
    s.NavigateBack(true, line, chr);
    EXPECT_EQ(line, 50);
    EXPECT_EQ(chr, 2);
    s.NavigateBack(true, line, chr);
    EXPECT_EQ(line, 40);
    for (int k = 0; k < 3; ++k)
        s.NavigateBack(true, line, chr);
    EXPECT_EQ(line, 60);  // wrapped from the oldest to the newest
    s.NavigateBack(false, line, chr);
    EXPECT_EQ(line, 20);  // and forwards from the newest to the oldest

    s.PlaceNavigateBackMark(100, 0, QPoint(0, 95), false);
    EXPECT_EQ(marks.FindByLine(100), -1);
    s.PlaceNavigateBackMark(100, 0, QPoint(0, 95), true);
    EXPECT_GE(marks.FindByLine(100), 0);
    s.ResetNavigateBackMarks();
    s.PlaceNavigateBackMark(100, 0, QPoint(0, 89), false);
    EXPECT_GE(marks.FindByLine(100), 0);

    s.ResetNavigateBackMarks();
    s.PutNavigateBackMark(10);
    s.PutNavigateBackMark(11);
    s.Delete(11);
    ASSERT_EQ(marks.Count(), 1);
    EXPECT_EQ(marks[0]->Line, 10);
    s.Insert(0, "top");
    EXPECT_EQ(marks[0]->Line, 11);

    s.ResetNavigateBackMarks();
    TEasyStrings empty;
    empty.NavigateBack(true, line, chr);
    EXPECT_EQ(line, -1);
    EXPECT_EQ(chr, -1);
}

TEST(EasyStrings, NavMarkAgeFromHook)
{
    TEasyStrings s;
    for (int i = 0; i < 50; ++i)
        s.Add("x");
    uint32_t shared = 100;
    s.OnNavMarkAdded = [&](void *sender, uint32_t &idx) {
        EXPECT_EQ(sender, &s);
        idx = ++shared;
    };
    s.PlaceNavigateBackMark(30, 0, QPoint(), true);
    s.PlaceNavigateBackMark(5, 0, QPoint(), true);
    EXPECT_EQ(s.NavigateBackLines()[1]->IDx, 101u);
    EXPECT_EQ(s.NavigateBackLines()[0]->IDx, 102u);
}

// Every byte of a file survives a load and a save.
TEST(EasyStrings, LoadSaveRoundTripByteForByte)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        TEasyTextEncoding encoding;
        int lines;
    } cases[] = {
        {"lf", "a\nb\n", TEasyTextEncoding::teAnsi, 2},
        {"crlf no final break", "a\r\nb", TEasyTextEncoding::teAnsi, 2},
        {"cr", "a\rb\r", TEasyTextEncoding::teAnsi, 2},
        {"nul inside", QByteArray("x\0y\nz\n", 6), TEasyTextEncoding::teAnsi, 2},
        {"tabs", "\tx\t\n", TEasyTextEncoding::teAnsi, 1},
        {"cp1252 all high bytes", QByteArray("\x80\x81\x8D\x8F\x90\x9D\xA0\xFF\xE9\n"), TEasyTextEncoding::teAnsi, 1},
        {"utf-8 without mark read as ansi", "caf\xC3\xA9\n", TEasyTextEncoding::teAnsi, 1},
        {"utf-8 mark", "\xEF\xBB\xBF" "caf\xC3\xA9\r\n", TEasyTextEncoding::teUtf8Bom, 1},
        {"bad utf-8 after mark", "\xEF\xBB\xBF\xC3(\n", TEasyTextEncoding::teAnsi, 1},
        {"utf-16 le mark", QByteArray("\xFF\xFE" "a\0\n\0b\0", 8), TEasyTextEncoding::teUtf16LE, 2},
        {"utf-16 mark, odd size", QByteArray("\xFF\xFE" "a\0b", 5), TEasyTextEncoding::teAnsi, 1},
        {"mixed breaks", "a\r\nb\nc\rd\r\n", TEasyTextEncoding::teAnsi, 4},
        {"mixed, no final break", "a\nb\r\n\rc", TEasyTextEncoding::teAnsi, 4},
        {"empty", "", TEasyTextEncoding::teAnsi, 0},
        {"utf-8 mark, four- and three-byte forms", "\xEF\xBB\xBF" "\xF0\x9F\x98\x80 \xE6\x9D\xB1\n",
         TEasyTextEncoding::teUtf8Bom, 1},
        {"overlong form after mark", "\xEF\xBB\xBF\xC0\xAF\n", TEasyTextEncoding::teAnsi, 1},
        {"encoded surrogate after mark", "\xEF\xBB\xBF\xED\xA0\x80\n", TEasyTextEncoding::teAnsi, 1},
        {"above U+10FFFF after mark", "\xEF\xBB\xBF\xF4\x90\x80\x80\n", TEasyTextEncoding::teAnsi, 1},
        {"sequence cut short at the end", "\xEF\xBB\xBF" "ab\xE6\x9D", TEasyTextEncoding::teAnsi, 1},
        {"mark alone", "\xEF\xBB\xBF", TEasyTextEncoding::teUtf8Bom, 0},
        {"lone cr at the end", "a\r", TEasyTextEncoding::teAnsi, 1},
        {"breaks only", "\n\r\n\r", TEasyTextEncoding::teAnsi, 3},
    };
    for (const Case &c : cases) {
        TEasyStrings s;
        QBuffer in;
        in.setData(c.bytes);
        in.open(QIODevice::ReadOnly);
        ASSERT_TRUE(s.LoadFromStream(in)) << c.name;
        EXPECT_EQ(s.Encoding(), c.encoding) << c.name;
        EXPECT_EQ(s.Count(), c.lines) << c.name;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(s.SaveToStream(out)) << c.name;
        EXPECT_EQ(out.data(), c.bytes) << c.name;
    }
}

TEST(EasyStrings, Utf16Detection)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool unicode;
        QStringList lines;
    } cases[] = {
        {"le without mark", QByteArray("h\0i\0\n\0", 6), true, {"hi"}},
        {"be mark", QByteArray("\xFE\xFF\0h\0i", 6), true, {"hi"}},
        // Short single-byte texts are never taken for UTF-16.
        {"two ansi letters", "ab", false, {"ab"}},
        {"four ansi letters", "abcd", false, {"abcd"}},
        {"odd length with nul", QByteArray("a\0b", 3), false, {QString::fromLatin1("a\0b", 3)}},
        {"nul at even offset", QByteArray("\0a\0b", 4), false, {QString::fromLatin1("\0a\0b", 4)}},
        {"lone surrogate", QByteArray("a\0\0\xD8" "b\0", 6), false, {}},
    };
    for (const Case &c : cases) {
        TEasyStrings s;
        QBuffer in;
        in.setData(c.bytes);
        in.open(QIODevice::ReadOnly);
        s.LoadFromStream(in);
        EXPECT_EQ(s.LoadSaveAsUnicode(), c.unicode) << c.name;
        if (!c.lines.isEmpty())
            EXPECT_EQ(Lines(s), c.lines) << c.name;
    }
    // UTF-16 without a mark, or big-endian, is written as UTF-16 LE with a mark.
    for (const QByteArray &bytes : {QByteArray("h\0i\0\n\0", 6), QByteArray("\xFE\xFF\0h\0i\0\n", 8)}) {
        TEasyStrings s;
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        s.LoadFromStream(in);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        s.SaveToStream(out, TEasyTextEncoding::teAnsi);  // UTF-16 wins over the given encoding
        EXPECT_EQ(out.data(), QByteArray("\xFF\xFE" "h\0i\0\n\0", 8));
    }
}

TEST(EasyStrings, SaveWritesStoredTextAndRefusesLoss)
{
    TEasyStrings s;
    s.OnGet = [](void *, QString &text, bool changeTabs) {
        if (!changeTabs)
            text.replace('\t', "    ");
    };
    s.SetText("\ta\n\tb");
    s.SetLineBreak(TEasyLineBreak::lbCRLF);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(s.SaveToStream(out, TEasyTextEncoding::teUtf8));
    EXPECT_EQ(out.data(), QByteArray("\ta\r\n\tb\r\n"));

    // A character that windows-1252 cannot hold: nothing is written.
    s.Put(0, QString::fromUtf8("東京"));
    QBuffer ansi;
    ansi.open(QIODevice::WriteOnly);
    EXPECT_FALSE(s.SaveToStream(ansi, TEasyTextEncoding::teAnsi));
    EXPECT_TRUE(ansi.data().isEmpty());
    // Half of a surrogate pair has no UTF-8 form either.
    s.Put(0, QString(QChar(0xD83D)));
    QBuffer utf8;
    utf8.open(QIODevice::WriteOnly);
    EXPECT_FALSE(s.SaveToStream(utf8, TEasyTextEncoding::teUtf8));

    // Setting the document's break turns a mixed text's breaks into it.
    TEasyStrings mixed;
    QBuffer in;
    in.setData("a\r\nb\nc\rd");
    in.open(QIODevice::ReadOnly);
    mixed.LoadFromStream(in);
    EXPECT_EQ(mixed.LineBreak(), TEasyLineBreak::lbCRLF);
    mixed.Insert(1, "new");  // a new line takes the document's break
    QBuffer kept;
    kept.open(QIODevice::WriteOnly);
    mixed.SaveToStream(kept);
    EXPECT_EQ(kept.data(), QByteArray("a\r\nnew\r\nb\nc\rd"));
    mixed.SetLineBreak(TEasyLineBreak::lbLF);
    QBuffer converted;
    converted.open(QIODevice::WriteOnly);
    mixed.SaveToStream(converted);
    EXPECT_EQ(converted.data(), QByteArray("a\nnew\nb\nc\nd"));

    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    s.Put(0, "ok");
    ASSERT_TRUE(s.SaveToFile(path));
    TEasyStrings back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(Lines(back), Lines(s));
    EXPECT_EQ(back.LineBreak(), TEasyLineBreak::lbCRLF);
    EXPECT_FALSE(back.LoadFromFile(dir.filePath("missing")));
}

// Two text lines wrapped into rows: line 0 -> rows [0,4) [4,max), line 1 -> one row.
TEST(EasyWrap, RowMapping)
{
    TEasyWrapList wrap;
    int wrapCalls = 0;
    wrap.OnWrap = [&](void *, int first, int last) {
        ++wrapCalls;
        EXPECT_GE(last, first + 256);
        if (first <= 0 && last >= 0) {
            wrap.Add(new TEasyWrapItem{0, 4, 0, false});
            wrap.Add(new TEasyWrapItem{0, EasyMaxInt, 4, false});
        }
        if (first <= 1 && last >= 1)
            wrap.Add(new TEasyWrapItem{1, EasyMaxInt, 0, false});
    };
    EXPECT_EQ(wrap.PointToWrapPoint(QPoint(5, 0), false), QPoint(1, 1));
    EXPECT_EQ(wrapCalls, 1);
    EXPECT_EQ(wrap.PointToWrapPoint(QPoint(2, 0), false), QPoint(2, 0));
    EXPECT_EQ(wrap.PointToWrapPoint(QPoint(4, 0), true), QPoint(4, 0));   // row end with CheckEnd
    EXPECT_EQ(wrap.PointToWrapPoint(QPoint(4, 0), false), QPoint(0, 1));  // next row without
    EXPECT_EQ(wrap.WrapPointToPoint(QPoint(1, 1)), QPoint(5, 0));
    EXPECT_EQ(wrap.WrapPointToPoint(QPoint(3, 2)), QPoint(3, 1));
    EXPECT_EQ(wrap.WrapPointToPointEx(QPoint(0, 5)), QPoint(0, 4));

    // Line 0 hidden: its rows drop out of the display rows.
    TEasyStrings s;
    s.SetText("abcdefgh\nx");
    s.SetHideLines(true);
    s.SetLineVisible(0, false);
    s.SynchronizeHiddenLinesWithWrapList(&wrap);
    EXPECT_TRUE(wrap.AnyLineHidden());
    EXPECT_EQ(wrap.GetHiddenCount(), 2);
    EXPECT_EQ(s.VisibleIndexToLine(0, &wrap), 1);
    EXPECT_EQ(s.LineToVisibleIndex(1, &wrap), 0);

    wrap.ClearLines(0, 0);
    EXPECT_EQ(wrap.Count(), 1);
    EXPECT_EQ(wrap[0]->Line, 1);
    wrap.ClearList();
    EXPECT_EQ(wrap.Count(), 0);
    EXPECT_FALSE(wrap.AnyLineHidden());
}

// The parsed limit stays at or past every line marked parsed, whatever lines
// are inserted or deleted around it, and drops to nothing when the store is
// emptied or refilled.
TEST(EasyStrings, ParsedLimitCoversEveryParsedLine)
{
    TEasyStrings s;
    s.SetText(QStringLiteral("a\nb\nc\nd\ne\nf"));
    EXPECT_EQ(s.ParsedLimit(), 0);
    auto parse = [&](int i) {
        s.Item(i).FItemState |= istParsed;
        s.NoteParsed(i);
    };
    auto lastParsed = [&] {
        int last = -1;
        for (int i = 0; i < s.Count(); ++i)
            if (s.Item(i).FItemState & istParsed)
                last = i;
        return last;
    };
    parse(0);
    parse(1);
    parse(2);
    EXPECT_EQ(s.ParsedLimit(), 3);
    s.Insert(1, QStringLiteral("new")); // above the limit: the parsed lines move down
    EXPECT_EQ(lastParsed(), 3);
    EXPECT_GT(s.ParsedLimit(), lastParsed());
    s.Insert(6, QStringLiteral("below")); // below it: nothing moves
    EXPECT_EQ(s.ParsedLimit(), 4);
    s.Delete(0);
    s.Delete(4);
    EXPECT_EQ(lastParsed(), 2);
    EXPECT_GT(s.ParsedLimit(), lastParsed());
    for (int i = 3; i < 6; ++i)
        EXPECT_FALSE(s.Item(i).FItemState & istParsed) << i;
    s.SetText(QStringLiteral("x\ny"));
    EXPECT_EQ(s.ParsedLimit(), 0);
    EXPECT_EQ(lastParsed(), -1);
}

// Runs of records inserted and erased at once, across block boundaries, in
// tiny blocks: every record stays with its text, and the blocks stay few.
// The per-block text totals answer line offsets as a recount of every line
// would, through every kind of change: single and range inserts and
// erases across block edges, text replaced (short and long blocks) and
// swapped, a whole array swapped in, and cleared.
TEST(EasyLineArray, OffsetsMatchARecountThroughEdits)
{
    for (const int blockSize : {4, 7, 32}) {
        SCOPED_TRACE(blockSize);
        std::mt19937 rnd(uint32_t(911 + blockSize));
        TEasyLineArray list(blockSize);
        QStringList model;
        const auto text = [&] {
            // Empty lines, short ones and a few long enough for a long block.
            const uint32_t kind = rnd() % 10;
            const int len = kind < 2 ? 0 : kind < 9 ? int(rnd() % 40) : 600 + int(rnd() % 900);
            return QString(len, QChar(u'a' + int(rnd() % 26)));
        };
        const auto item = [](const QString &t) {
            TEasyStringItem it;
            it.FText.SetText(t);
            return it;
        };
        const auto check = [&](int step) {
            ASSERT_EQ(list.Count(), model.size()) << "step " << step;
            qint64 before = 0;
            for (int i = 0; i <= list.Count(); ++i) {
                ASSERT_EQ(list.TextUnitsBefore(i), before) << "step " << step << " line " << i;
                if (i < list.Count())
                    before += model[i].size();
            }
            ASSERT_EQ(list.TextUnits(), before) << "step " << step;
            for (const int breakLength : {0, 1, 2}) {
                // Every line start, the last unit of a line and of its
                // break, and past the end.
                qint64 start = 0;
                for (int i = 0; i < list.Count(); ++i) {
                    const qint64 size = model[i].size() + breakLength;
                    for (const qint64 at : {start, start + size - 1}) {
                        if (size == 0 || at < start)
                            continue;
                        qint64 got = -1;
                        ASSERT_EQ(list.LineAtOffset(at, breakLength, got), i)
                            << "step " << step << " offset " << at << " break " << breakLength;
                        ASSERT_EQ(got, start);
                    }
                    start += size;
                }
                qint64 got = -1;
                ASSERT_EQ(list.LineAtOffset(start + 5, breakLength, got), list.Count());
                ASSERT_EQ(got, start);
            }
        };
        for (int step = 0; step < 2500; ++step) {
            const int n = int(model.size());
            const bool growing = (step / 600) % 2 == 0;
            const uint32_t op = rnd() % 12;
            if (n == 0 || (growing ? op < 4 : op < 2)) {
                const int at = op % 2 ? n : int(rnd() % uint32_t(n + 1));
                const QString t = text();
                list.Insert(at, item(t));
                model.insert(at, t);
            } else if (op < 5) {
                const int at = int(rnd() % uint32_t(n + 1));
                std::vector<TEasyStringItem> items;
                for (int k = 1 + int(rnd() % uint32_t(3 * blockSize)); k > 0; --k) {
                    const QString t = text();
                    model.insert(at + int(items.size()), t);
                    items.push_back(item(t));
                }
                list.InsertRange(at, std::move(items));
            } else if (op < 7) {
                const int at = int(rnd() % uint32_t(n));
                list.Erase(at);
                model.removeAt(at);
            } else if (op < 8) {
                const int at = int(rnd() % uint32_t(n));
                const int count = std::min(n - at, 1 + int(rnd() % uint32_t(3 * blockSize)));
                list.EraseRange(at, count);
                model.remove(at, count);
            } else if (op < 10) {
                const int at = int(rnd() % uint32_t(n));
                const QString t = text();
                list.SetText(at, t, int(rnd() % 3));
                model[at] = t;
            } else if (op < 11) {
                const int a = int(rnd() % uint32_t(n)), b = int(rnd() % uint32_t(n));
                list.SwapText(a, b);
                model.swapItemsAt(a, b);
            } else if (step % 50 == 0) {
                // A load: the lines of another array taken whole.
                TEasyLineArray other(blockSize);
                QStringList loaded;
                for (int k = int(rnd() % uint32_t(5 * blockSize)); k > 0; --k) {
                    loaded << text();
                    other.Insert(other.Count(), item(loaded.last()));
                }
                list.Swap(other);
                model = loaded;
                // The totals went with the lines, both ways.
                qint64 left = 0;
                for (int i = 0; i < other.Count(); ++i)
                    left += other[i].FText.TextLength();
                EXPECT_EQ(other.TextUnits(), left);
            }
            if (step % 7 == 0 || n < 3)
                check(step);
        }
        check(-1);
        list.Clear();
        model.clear();
        check(-2);
    }
}

// Replacing part of a line keeps its text and moves its codes with their
// characters, for lines in pool cells, lines that grow into or shrink out
// of a block of their own, and long lines changed in place (growing and
// shrinking move the text and both parts of the codes in opposite orders).
TEST(EasyLineBlock, ReplacingPartOfALineKeepsTextAndCodes)
{
    struct Case {
        const char *name;
        int length, pos, removed, inserted;
    };
    const Case cases[] = {
        {"short insert", 10, 3, 0, 2},        {"short delete", 10, 3, 4, 0},
        {"short grows long", 500, 250, 0, 40}, {"long shrinks short", 520, 0, 30, 0},
        {"long insert at end", 5000, 5000, 0, 1}, {"long insert at start", 5000, 0, 0, 7},
        {"long delete inside", 5000, 1200, 300, 0}, {"long replace", 5000, 10, 3, 9},
        {"long replace all", 3000, 0, 3000, 2},  {"clamped past the end", 600, 590, 50, 1},
        {"long replace shorter", 5000, 2000, 40, 3}, {"long delete at start", 5000, 0, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        for (int i = 0; i < c.length; ++i)
            text += QChar(u'a' + i % 26);
        for (const int codes : {0, c.length, c.length / 2, c.length + 3}) {
            SCOPED_TRACE(codes);
            TEasyLineBlock b;
            b.SetText(text);
            b.ResizeData(codes);
            std::vector<uint16_t> want;
            for (int i = 0; i < codes; ++i) {
                b.Data()[i] = uint16_t(1000 + i);
                want.push_back(uint16_t(1000 + i));
            }
            const QString insert(c.inserted, u'#');
            QString wantText = text;
            const int pos = std::min(c.pos, int(text.size()));
            const int removed = std::min(c.removed, int(text.size()) - pos);
            wantText.replace(pos, removed, insert);
            // The model: codes reaching past the removed units follow their
            // characters, the inserted ones take their neighbour's code;
            // shorter codes keep those before the edit.
            if (codes > 0 && codes >= pos + removed) {
                const uint16_t fill = pos > 0 ? want[size_t(pos - 1)] : codes > removed ? want[size_t(removed)] : 0;
                want.erase(want.begin() + pos, want.begin() + pos + removed);
                want.insert(want.begin() + pos, size_t(c.inserted), fill);
            } else if (codes > pos) {
                want.resize(size_t(pos));
            }
            b.ReplaceText(c.pos, c.removed, insert);
            ASSERT_EQ(b.Text(), wantText);
            ASSERT_EQ(b.DataLength(), int(want.size()));
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(b.Data()[i], want[i]) << "code " << i;
            // And once more on the changed block.
            b.ReplaceText(0, 1, u"xy");
            ASSERT_EQ(b.Text(), wantText.isEmpty() ? QStringLiteral("xy") : QStringLiteral("xy") + wantText.mid(1));
        }
    }
}

// Many edits of one long line, near its start, its end and in between, that
// grow it, shrink it and outgrow the room kept on either side of its text
// and codes: text and codes always equal those of a plain model (the codes
// following their characters), with codes as long as the text, shorter or
// none.
TEST(EasyLineBlock, ManyEditsOfALongLineMatchAModel)
{
    for (const int length : {3000, 70000, 300000}) {
        for (const int codeShare : {0, 2, 1}) { // none, half, all
            SCOPED_TRACE(length);
            SCOPED_TRACE(codeShare);
            std::mt19937 rnd(unsigned(length + codeShare));
            auto pick = [&](int n) { return n <= 0 ? 0 : int(rnd() % unsigned(n)); };
            QString text;
            for (int i = 0; i < length; ++i)
                text += QChar(u'a' + i % 26);
            const int codes = codeShare ? length / codeShare : 0;
            std::vector<uint16_t> model;
            TEasyLineBlock b;
            b.SetText(text);
            b.ResizeData(codes);
            for (int i = 0; i < codes; ++i) {
                b.Data()[i] = uint16_t(i);
                model.push_back(uint16_t(i));
            }
            for (int step = 0; step < 400; ++step) {
                const int len = int(text.size());
                int pos;
                switch (pick(4)) {
                case 0: pos = pick(40); break;                        // near the start
                case 1: pos = len - pick(40); break;                  // near the end
                default: pos = pick(len + 1); break;
                }
                pos = std::clamp(pos, 0, len);
                const int removed = std::min(pick(3) == 0 ? pick(200) : pick(3), len - pos);
                const int inserted = pick(10) == 0 ? 1000 + pick(40000) : pick(4);
                const QString insert(inserted, QChar(u'A' + step % 26));
                const int have = int(model.size());
                if (have > 0 && have >= pos + removed) {
                    const uint16_t fill = pos > 0 ? model[size_t(pos - 1)] : have > removed ? model[size_t(removed)] : 0;
                    model.erase(model.begin() + pos, model.begin() + pos + removed);
                    model.insert(model.begin() + pos, size_t(inserted), fill);
                } else if (have > pos) {
                    model.resize(size_t(pos));
                }
                text.replace(pos, removed, insert);
                b.ReplaceText(pos, removed, insert);
                ASSERT_EQ(b.TextLength(), text.size()) << "step " << step;
                ASSERT_TRUE(QStringView(b.TextData(), b.TextLength()) == text) << "step " << step;
                ASSERT_EQ(b.DataLength(), int(model.size())) << "step " << step;
                ASSERT_TRUE(std::equal(model.begin(), model.end(), b.Data())) << "step " << step;
                // Now and then the codes grow to the text's length, as a
                // highlighter does, with new codes 0.
                if (pick(25) == 0 && int(model.size()) < b.TextLength()) {
                    b.ResizeData(b.TextLength());
                    model.resize(size_t(b.TextLength()), 0);
                    ASSERT_TRUE(std::equal(model.begin(), model.end(), b.Data())) << "step " << step;
                }
            }
        }
    }
}

// A line found plain (no tab, every unit one display cell) stays known as
// plain through replacements of plain text in it, and no longer when a tab,
// a combining mark, a wide character or a surrogate pair comes in, however
// the line changes.
TEST(EasyStrings, PlainLinesFollowEveryChange)
{
    TEasyStrings s;
    s.SetText(QStringLiteral("abc\ndef\n"));
    EXPECT_TRUE(s.LineIsPlain(0));
    s.ReplaceInLine(0, 3, 0, u"xyz");
    EXPECT_TRUE(s.LineIsPlain(0));
    EXPECT_EQ(s.GetStr(0), QStringLiteral("abcxyz"));
    const struct {
        const char16_t *text;
        bool plain;
    } inserts[] = {{u"\t", false}, {u"\u0301", false}, {u"\u4E2D", false}, {u"\U0001F600", false},
                   {u"~", true},   {u"\u02FF", true}};
    for (const auto &c : inserts) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        s.SetText(QStringLiteral("abc\ndef\n"));
        ASSERT_TRUE(s.LineIsPlain(0));
        s.ReplaceInLine(0, 1, 0, QString::fromUtf16(c.text));
        EXPECT_EQ(s.LineIsPlain(0), c.plain);
        s.ReplaceInLine(0, 0, 0, u"z");
        EXPECT_EQ(s.LineIsPlain(0), c.plain) << "a later plain insert keeps the answer";
        // Through Put, Insert and Exchange.
        s.Put(0, QStringLiteral("plain"));
        EXPECT_TRUE(s.LineIsPlain(0));
        s.Put(0, QString::fromUtf16(c.text));
        EXPECT_EQ(s.LineIsPlain(0), c.plain);
        s.Insert(0, QStringLiteral("top"));
        EXPECT_TRUE(s.LineIsPlain(0));
        EXPECT_EQ(s.LineIsPlain(1), c.plain);
        s.Exchange(0, 1);
        EXPECT_EQ(s.LineIsPlain(0), c.plain);
        EXPECT_TRUE(s.LineIsPlain(1));
    }
}

// Exchanging many lines runs in parts on several threads, each over blocks
// of its own; whatever the spread of the lines, every line gets its new
// text, the old one comes back, only the asked state bits clear, and the
// blocks' totals (offsets) stay exact.
TEST(EasyLineArray, ExchangeTextsInParts)
{
    struct TCase
    {
        const char *Name;
        int BlockSize, Lines, Every;
        bool Shuffled;
    };
    const TCase cases[] = {
        {"every line, tiny blocks", 5, 260000, 1, false},
        {"every third line", 7, 400000, 3, false},
        {"whole blocks skipped between lines", 4, 950000, 9, false},
        {"every line, default blocks", TEasyLineArray::DefaultBlockSize, 230000, 1, false},
        {"few lines, one part", 4, 1000, 2, false},
        {"out of order", 6, 120000, 1, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TEasyLineArray list(c.BlockSize);
        std::vector<TEasyStringItem> items(size_t(c.Lines));
        for (int i = 0; i < c.Lines; ++i) {
            items[size_t(i)].FText.SetText(QString(1 + i % 5, QLatin1Char('a')));
            items[size_t(i)].FItemState = istParsed | istExpanded;
        }
        list.InsertRange(0, std::move(items));
        std::vector<int> lines;
        for (int i = 0; i < c.Lines; i += c.Every)
            lines.push_back(i);
        if (c.Shuffled)
            std::shuffle(lines.begin(), lines.end(), std::mt19937(5));
        std::vector<TEasyLineBlock> blocks(lines.size());
        for (size_t k = 0; k < lines.size(); ++k)
            blocks[k].SetText(QString::number(lines[k]));
        list.ExchangeTexts(lines, blocks, istParsed);
        for (size_t k = 0; k < lines.size(); ++k)
            ASSERT_EQ(blocks[k].Text(), QString(1 + lines[k] % 5, QLatin1Char('a'))) << lines[k];
        qint64 before = 0;
        for (int i = 0; i < c.Lines; ++i) {
            const bool exchanged = i % c.Every == 0;
            const TEasyStringItem &item = list[i];
            const QString text = exchanged ? QString::number(i) : QString(1 + i % 5, QLatin1Char('a'));
            ASSERT_EQ(item.FText.Text(), text) << i;
            ASSERT_EQ(item.FItemState, exchanged ? istExpanded : istParsed | istExpanded) << i;
            if (i % 997 == 0 || i == c.Lines - 1)
                ASSERT_EQ(list.TextUnitsBefore(i), before) << i;
            before += text.size();
        }
        EXPECT_EQ(list.TextUnits(), before);
    }
}

// Blocks made on several threads at once, each under a lease, keep their
// texts when another thread frees some of them and makes new ones in the
// freed cells, and the leased cells are shared again afterwards.
TEST(EasyLineArray, BlocksMadeUnderLeases)
{
    constexpr int threads = 4, perThread = 20000;
    std::vector<std::vector<TEasyLineBlock>> made(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&made, t] {
            const TEasyBlockLease lease;
            for (int i = 0; i < perThread; ++i) {
                TEasyLineBlock b;
                const QString text = QStringLiteral("%1:%2").arg(t).arg(i);
                QChar *out = b.NewText(int(text.size()), 0);
                std::copy(text.begin(), text.end(), out);
                made[size_t(t)].push_back(std::move(b));
            }
        });
    for (std::thread &w : workers)
        w.join();
    // Every other block freed and made again here, without a lease.
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; i += 2)
            made[size_t(t)][size_t(i)].SetText(QStringLiteral("again %1:%2").arg(t).arg(i));
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; ++i)
            ASSERT_EQ(made[size_t(t)][size_t(i)].Text(),
                      (i % 2 ? QStringLiteral("%1:%2") : QStringLiteral("again %1:%2")).arg(t).arg(i))
                << t << " " << i;
}

// Typing in a long line while the short lines around it are painted reads
// the long line once: neither the plain test nor the tab search of a short
// line pushes out the long line's kept answer.
TEST(EasyStrings, ShortLinesKeepTheLongLinesScanAnswer)
{
    const int longLength = 200000;
    const struct {
        const char *name;
        bool (*ask)(const TEasyStrings &, int);
    } questions[] = {
        {"plain", [](const TEasyStrings &s, int line) { return s.LineIsPlain(line); }},
        {"tab-free", [](const TEasyStrings &s, int line) { return s.LineHasNoTab(line); }},
    };
    for (const auto &q : questions) {
        SCOPED_TRACE(q.name);
        TEasyStrings s;
        s.SetText(QStringLiteral("short\n") + QString(longLength, u'a') + QStringLiteral("\nend\n"));
        ASSERT_TRUE(q.ask(s, 1));
        const quint64 first = s.LineScanUnits();
        for (int key = 0; key < 20; ++key) {
            s.ReplaceInLine(1, key, 0, u"x");
            ASSERT_TRUE(q.ask(s, 0));
            ASSERT_TRUE(q.ask(s, 1));
            ASSERT_TRUE(q.ask(s, 2));
        }
        EXPECT_LT(s.LineScanUnits() - first, quint64(longLength)) << "the long line was read again";
        // A tab typed into the long line is still seen.
        s.ReplaceInLine(1, 5, 0, u"\t");
        EXPECT_FALSE(q.ask(s, 1));
        EXPECT_TRUE(q.ask(s, 0));
    }
}

// The length of the text (lines and breaks) is that of the text loaded,
// whatever breaks its lines have, and typing in a line keeps the sum of the
// breaks without walking over every line again.
// A line given its own break (a join or an undo in a text of mixed breaks)
// counts in the kept sum of the breaks at once.
TEST(EasyStrings, BreakUnitsFollowALinesOwnBreak)
{
    TEasyStrings s;
    s.SetLineBreak(TEasyLineBreak::lbLF);
    s.SetText(QStringLiteral("ab\ncd\nef\n"));
    s.SetTrailingLineBreak(true);
    ASSERT_EQ(s.BreakUnits(), 3);
    s.SetOwnBreak(1, uint8_t(int(TEasyLineBreak::lbCRLF) + 1));
    EXPECT_EQ(s.BreakUnits(), 4);
    s.SetOwnBreak(1, 0);
    EXPECT_EQ(s.BreakUnits(), 3);
}

TEST(EasyStrings, BreakUnitsFollowTheLinesWithoutAWalkPerKeystroke)
{
    const struct {
        const char *text;
        TEasyLineBreak store;
        bool trailing;
    } cases[] = {
        {"ab\r\ncd\r\nef\r\n", TEasyLineBreak::lbCRLF, true},
        {"ab\ncd\nef", TEasyLineBreak::lbLF, false},
        {"ab\ncd\r\nef\rgh\n", TEasyLineBreak::lbLF, true},
        {"ab\r\ncd\ref\ngh", TEasyLineBreak::lbCRLF, false},
        {"\r\r\r", TEasyLineBreak::lbCR, true},
        {"", TEasyLineBreak::lbLF, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TEasyStrings s;
        s.SetLineBreak(c.store);
        s.SetText(QString::fromLatin1(c.text));
        s.SetTrailingLineBreak(c.trailing);
        EXPECT_EQ(s.TextUnits() + s.BreakUnits(), qint64(qstrlen(c.text)));
    }

    TEasyStrings s;
    s.SetLineBreak(TEasyLineBreak::lbCRLF);
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    s.SetText(text);
    s.SetTrailingLineBreak(true);
    ASSERT_EQ(s.BreakUnits(), 10000);
    const quint64 walked = s.BreakWalkLines();
    for (int key = 0; key < 50; ++key) {
        s.ReplaceInLine(2500, 0, 0, u"x");
        ASSERT_EQ(s.BreakUnits(), 10000);
    }
    EXPECT_EQ(s.BreakWalkLines(), walked) << "typing walked over the lines";
    // Changes of lines and of breaks are counted again.
    s.Insert(10, QStringLiteral("new"));
    EXPECT_EQ(s.BreakUnits(), 10002);
    s.SetLineBreak(TEasyLineBreak::lbLF);
    EXPECT_EQ(s.BreakUnits(), 5001);
    s.SetTrailingLineBreak(false);
    EXPECT_EQ(s.BreakUnits(), 5000);
    s.Item(0).FLineBreakKind = uint8_t(int(TEasyLineBreak::lbCRLF) + 1);
    s.LineBreakKindsChanged();
    EXPECT_EQ(s.BreakUnits(), 5001);
}

TEST(EasyLineArray, RangeEditsAcrossBlockBoundaries)
{
    for (const int blockSize : {4, 5, 16}) {
        SCOPED_TRACE(blockSize);
        std::mt19937 rnd(uint32_t(31 + blockSize));
        TEasyLineArray list(blockSize);
        QStringList model;
        int next = 0;
        for (int step = 0; step < 3000; ++step) {
            const int n = int(model.size());
            const bool growing = (step / 500) % 2 == 0;
            if (n == 0 || rnd() % 10 < (growing ? 6u : 3u)) {
                const int at = step % 5 == 0 ? n : step % 5 == 1 ? 0 : int(rnd() % uint32_t(n + 1));
                const int count = 1 + int(rnd() % uint32_t(3 * blockSize));
                std::vector<TEasyStringItem> items;
                items.resize(size_t(count));
                for (int i = 0; i < count; ++i) {
                    items[size_t(i)].FText.SetText(QString::number(next));
                    items[size_t(i)].FState = next;
                    model.insert(at + i, QString::number(next++));
                }
                list.InsertRange(at, std::move(items));
            } else {
                const int at = int(rnd() % uint32_t(n));
                const int count = std::min(n - at, 1 + int(rnd() % uint32_t(3 * blockSize)));
                list.EraseRange(at, count);
                model.remove(at, count);
            }
            ASSERT_EQ(list.Count(), model.size()) << "step " << step;
            for (int i = 0; i < list.Count(); ++i) {
                ASSERT_EQ(list[i].FText.Text(), model[i]) << "step " << step << " line " << i;
                ASSERT_EQ(list[i].FState, model[i].toInt());
            }
            // Reading backwards misses the block cache.
            for (int i = list.Count() - 1; i >= 0; i -= 7)
                ASSERT_EQ(list[i].FText.Text(), model[i]) << "step " << step << " line " << i;
            ASSERT_LE(list.BlockCount(), 4 * list.Count() / blockSize + 2) << "step " << step;
        }
        // Inserting and erasing single records still works after range edits.
        list.Insert(0, TEasyStringItem());
        list.Erase(list.Count() - 1);
        EXPECT_EQ(list.Count(), model.size());
    }
}

// InsertLines and DeleteLines leave the store as line-by-line Insert and
// Delete would (text, hidden lines, navigate-back marks, change range,
// parsed limit), but
// fire one change.
TEST(EasyStrings, LineRunsMatchLineByLineEdits)
{
    struct Case {
        const char *name;
        int index;
        int count; // < 0: insert -count lines
    } cases[] = {
        {"insert before hidden", 1, -3}, {"insert at hidden", 2, -2},  {"insert at end", 6, -4},
        {"delete across hidden", 1, 3},  {"delete hidden only", 2, 2}, {"delete to end", 3, 3},
        {"delete all", 0, 6},
    };
    for (const Case &c : cases) {
        TEasyStrings bulk, single;
        for (TEasyStrings *s : {&bulk, &single}) {
            HideTwoOfSix(*s);
            for (int line : {1, 4, 5})
                s->PlaceNavigateBackMark(line, 0, QPoint(0, line + 100), true);
            s->NoteParsed(3);
            s->ResetChangedLines();
        }
        int changes = 0;
        bulk.OnChange = [&](void *) { ++changes; };
        QStringList added;
        for (int i = 0; i < -c.count; ++i)
            added << QStringLiteral("n%1").arg(i);
        if (c.count < 0) {
            bulk.InsertLines(c.index, QList<QStringView>(added.begin(), added.end()));
            for (int i = 0; i < added.size(); ++i)
                single.Insert(c.index + i, added[i]);
        } else {
            bulk.DeleteLines(c.index, c.count);
            for (int i = 0; i < c.count; ++i)
                single.Delete(c.index);
        }
        EXPECT_EQ(changes, 1) << c.name;
        EXPECT_EQ(Lines(bulk), Lines(single)) << c.name;
        EXPECT_EQ(bulk.InVisibleLines().Items(), single.InVisibleLines().Items()) << c.name;
        for (int line = 0; line < bulk.Count(); ++line)
            EXPECT_EQ(bulk.GetLineVisible(line), single.GetLineVisible(line)) << c.name << " line " << line;
        ASSERT_EQ(bulk.NavigateBackLines().Count(), single.NavigateBackLines().Count()) << c.name;
        for (int i = 0; i < bulk.NavigateBackLines().Count(); ++i)
            EXPECT_EQ(bulk.NavigateBackLines()[i]->Line, single.NavigateBackLines()[i]->Line) << c.name;
        EXPECT_EQ(bulk.FirstChangedLine(), single.FirstChangedLine()) << c.name;
        EXPECT_EQ(bulk.LastChangedLine(), single.LastChangedLine()) << c.name;
        EXPECT_EQ(bulk.ParsedLimit(), single.ParsedLimit()) << c.name;
    }
}

namespace {

// A device that tells no size and hands out its bytes a little at a time,
// as a pipe does.
class Pipe : public QIODevice
{
public:
    explicit Pipe(QByteArray data) : FData(std::move(data)) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return FData.size() - FAt + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min<qint64>({max, FData.size() - FAt, 65536});
        std::memcpy(out, FData.constData() + FAt, size_t(n));
        FAt += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray FData;
    qint64 FAt = 0;
};

// Lines of mixed one-, two-, three- and four-byte UTF-8, one of them longer
// than a piece of the writer, so that the text crosses many pieces.
QStringList MixedLines()
{
    const QStringList words{QStringLiteral("plain"), QString::fromUtf8("café"), QString::fromUtf8("東京"),
                            QString::fromUtf8("emoji😀"), QStringLiteral("\t")};
    QStringList lines;
    std::mt19937 rnd(7);
    for (int i = 0; i < 60000; ++i) {
        QString line;
        for (int k = int(rnd() % 6); k > 0; --k)
            line += words[rnd() % words.size()] + u' ';
        lines << line;
    }
    lines[30000] = QString(1500000, u'x') + QString::fromUtf8("東");
    return lines;
}

} // namespace

// Large texts are read straight into lines and written in pieces; every
// character and byte comes through, in each encoding.
TEST(EasyStrings, LargeTextsRoundTripThroughPieces)
{
    const QStringList lines = MixedLines();
    const QString text = lines.join(u'\n') + u'\n';
    struct Case {
        const char *name;
        QByteArray bytes;
        TEasyTextEncoding encoding;
    } cases[] = {
        {"utf-8 with mark", "\xEF\xBB\xBF" + text.toUtf8(), TEasyTextEncoding::teUtf8Bom},
        {"utf-16 le", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2),
         TEasyTextEncoding::teUtf16LE},
    };
    for (const Case &c : cases) {
        TEasyStrings s;
        s.LoadFromBytes(c.bytes);
        EXPECT_EQ(s.Encoding(), c.encoding) << c.name;
        ASSERT_EQ(s.Count(), lines.size()) << c.name;
        EXPECT_EQ(Lines(s), lines) << c.name;
        bool ok = false;
        EXPECT_EQ(s.EncodeText(s.Encoding(), &ok), c.bytes) << c.name;
        EXPECT_TRUE(ok) << c.name;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(s.SaveToStream(out)) << c.name;
        EXPECT_EQ(out.data(), c.bytes) << c.name;
    }
    // The same text as windows-1252 (what it can hold of it).
    QString ansi = text;
    ansi.replace(QString::fromUtf8("東京"), QStringLiteral("\u20ac")).replace(QString::fromUtf8("😀"), "\u0178");
    ansi.replace(QString::fromUtf8("東"), QStringLiteral("\u2122"));
    QByteArray ansiBytes;
    for (QChar ch : ansi) {
        static const QString high = QStringLiteral("\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160"
                                                   "\u2039\u0152\u008d\u017d\u008f\u0090\u2018\u2019\u201c\u201d\u2022"
                                                   "\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178");
        const qsizetype k = high.indexOf(ch);
        ansiBytes += k >= 0 ? char(0x80 + k) : char(ch.unicode());
    }
    TEasyStrings s;
    s.LoadFromBytes(ansiBytes);
    EXPECT_EQ(s.Encoding(), TEasyTextEncoding::teAnsi);
    EXPECT_EQ(s.GetTextAsStr(), ansi);
    bool ok = false;
    EXPECT_EQ(s.EncodeText(TEasyTextEncoding::teAnsi, &ok), ansiBytes);
    EXPECT_TRUE(ok);
}

// Devices that tell no size (pipes, files of /proc) are read to their end.
TEST(EasyStrings, ReadsDevicesOfUnknownSize)
{
    const QByteArray bytes = QString(3 * 1024 * 1024, u'y').toLatin1() + "\nlast";
    Pipe pipe(bytes);
    pipe.open(QIODevice::ReadOnly);
    TEasyStrings s;
    ASSERT_TRUE(s.LoadFromStream(pipe));
    ASSERT_EQ(s.Count(), 2);
    EXPECT_EQ(s.GetStr(0).size(), 3 * 1024 * 1024);
    EXPECT_EQ(s.GetStr(1), QStringLiteral("last"));

    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        TEasyStrings p;
        ASSERT_TRUE(p.LoadFromStream(status));
        EXPECT_GT(p.Count(), 3);
        EXPECT_TRUE(p.GetStr(0).startsWith(QStringLiteral("Name:")));
    }

    QBuffer closed;
    EXPECT_FALSE(s.LoadFromStream(closed));
    EXPECT_EQ(s.Count(), 2);  // a device that cannot be read changes nothing
}

// A save that cannot be completed leaves the file as it was, also when
// pieces of the new text were already on their way.
TEST(EasyStrings, FailedSaveKeepsTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old text\n");
    }
    TEasyStrings s;
    ASSERT_TRUE(s.LoadFromFile(path));
    ASSERT_EQ(s.Encoding(), TEasyTextEncoding::teAnsi);
    for (int i = 0; i < 50000; ++i)
        s.Add(QStringLiteral("a line of plain text that fills the pieces"));
    s.Add(QString::fromUtf8("東京"));  // no windows-1252 code
    EXPECT_FALSE(s.SaveToFile(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old text\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.txt"});
}

// A file goes through the reader a few megabytes at a time: lines longer
// than a piece, a CR LF cut by a piece's end and UTF-8 that turns bad after
// the first piece read exactly as the whole file read at once does.
TEST(EasyStrings, PieceByPieceReadingMatchesTheWholeFile)
{
    const qsizetype piece = qsizetype(4) << 20;
    QByteArray crlfAtEdge = "\xEF\xBB\xBF" "caf\xC3\xA9\r\n";
    crlfAtEdge += QByteArray(piece - 1 - crlfAtEdge.size(), 'x');
    crlfAtEdge += "\r\nnext\rlast";
    QByteArray badLater = "\xEF\xBB\xBF" + QByteArray(piece + 1000, 'y') + "\n\xC3(\n";
    QByteArray longLines = QByteArray(3 * piece, 'z') + "\n" + QByteArray(piece / 2, 'w') + "\r\n";
    struct Case {
        const char *name;
        QByteArray bytes;
        TEasyTextEncoding encoding;
    } cases[] = {
        {"crlf cut at a piece's end", crlfAtEdge, TEasyTextEncoding::teUtf8Bom},
        {"bad utf-8 after the first piece", badLater, TEasyTextEncoding::teAnsi},
        {"lines longer than a piece", longLines, TEasyTextEncoding::teAnsi},
    };
    for (const Case &c : cases) {
        TEasyStrings whole;
        whole.LoadFromBytes(c.bytes);
        QBuffer file;
        file.setData(c.bytes);
        file.open(QIODevice::ReadOnly);
        TEasyStrings pieces;
        ASSERT_TRUE(pieces.LoadFromStream(file)) << c.name;
        EXPECT_EQ(pieces.Encoding(), c.encoding) << c.name;
        EXPECT_EQ(whole.Encoding(), c.encoding) << c.name;
        ASSERT_EQ(pieces.Count(), whole.Count()) << c.name;
        EXPECT_TRUE(Lines(pieces) == Lines(whole)) << c.name;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(pieces.SaveToStream(out)) << c.name;
        EXPECT_TRUE(out.data() == c.bytes) << c.name;
    }
}

// Closing a large document frees its lines' cells in batches; a batch that
// empties more than a hundred slabs gives pages back to the system in the
// middle of the batch. The slabs given back must each be taken once: two
// stores filled afterwards never share a cell (each reads back its own
// lines), however often large stores come and go.
TEST(EasyStrings, LargeStoresFreedAndRefilledKeepTheirOwnLines)
{
    const auto fill = [](QChar Mark) {
        QString text;
        for (int i = 0; i < 120000; ++i)
            text += QStringLiteral("<p>line %1 of the page, %2%2%2%2</p>\n").arg(i, 6, 10, QLatin1Char('0')).arg(Mark);
        return text;
    };
    const QString a = fill(u'a'), b = fill(u'b');
    TEasyStrings kept;
    kept.SetText(fill(u'k'));
    for (int round = 0; round < 3; ++round) {
        auto first = std::make_unique<TEasyStrings>();
        first->SetText(a);
        first.reset();
        TEasyStrings one, two;
        one.SetText(a);
        two.SetText(b);
        ASSERT_EQ(one.Count(), 120000);
        ASSERT_EQ(two.Count(), 120000);
        for (int i = 0; i < one.Count(); i += 997) {
            ASSERT_TRUE(one.Get(i).endsWith(QStringLiteral("aaaa</p>"))) << round << " " << i;
            ASSERT_TRUE(two.Get(i).endsWith(QStringLiteral("bbbb</p>"))) << round << " " << i;
        }
    }
    for (int i = 0; i < kept.Count(); i += 997)
        ASSERT_TRUE(kept.Get(i).endsWith(QStringLiteral("kkkk</p>"))) << i;
}

// Bytes already in memory are made into lines a piece at a time, telling
// how far the lines have come: at every piece size (breaks of every kind
// cut by a piece's end, lines longer than a piece, a final CR) the lines,
// their breaks and the encoding are those of a load at once, and the
// point told only moves forward, to the end.
TEST(EasyStrings, LoadingInPiecesTellsTheRestAndMatchesTheWholeLoad)
{
    const QByteArray texts[] = {
        "one\r\ntwo\nthree\rfour\r\n\r\nlongest line of them all\n",
        "\xEF\xBB\xBF" "caf\xC3\xA9\r\nna\xC3\xAFve\r\n\r",
        "no break at all in this text",
        "\r\r\n\n\r",
        "caf\xE9 windows-1252\nend",
    };
    for (const QByteArray &bytes : texts)
        for (qsizetype piece = 1; piece <= 12; ++piece) {
            TEasyStrings whole;
            whole.LoadFromBytes(bytes);
            TEasyStrings pieces;
            const char *last = bytes.constData();
            bool forward = true;
            pieces.LoadFromBytes(
                bytes,
                [&](const char *Rest) {
                    forward = forward && Rest >= last;
                    last = Rest;
                },
                piece);
            SCOPED_TRACE(bytes.toStdString() + " piece " + std::to_string(piece));
            EXPECT_TRUE(forward);
            EXPECT_EQ(last, bytes.constData() + bytes.size());
            EXPECT_EQ(pieces.Encoding(), whole.Encoding());
            EXPECT_TRUE(Lines(pieces) == Lines(whole));
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            ASSERT_TRUE(pieces.SaveToStream(out));
            EXPECT_TRUE(out.data() == bytes);
        }
}
