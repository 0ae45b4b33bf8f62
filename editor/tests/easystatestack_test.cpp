// The shared saved-state stacks: interning, the stored-depth bound, freeing;
// and deep nesting highlighted with the shipped definitions, which must cost
// one stack node per level, not a copy of the stack per line.
#include "easystatestack.h"
#include "sourcetesthelpers.h"
#include "syntaxrun.h"

#include <gtest/gtest.h>

namespace {

TEST(EasyStateStack, EqualStacksAreOneNode)
{
    TEasyStateStack a{3, 4}, b;
    b.push_back(3);
    EXPECT_NE(a, b);
    b.push_back(4);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash());
    EXPECT_EQ(b.ToVector(), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(b.back(), 4);
    EXPECT_EQ(b.size(), 2u);
    b.pop_back();
    EXPECT_EQ(b, TEasyStateStack{3});
    b.pop_back();
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b, TEasyStateStack());
    b.pop_back();  // nothing on an empty stack
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.back(), 0);
    // Same values in another order are another stack.
    EXPECT_NE(TEasyStateStack({4, 3}), a);
}

TEST(EasyStateStack, PushesBeyondTheStoredDepthAreCounted)
{
    const uint32_t max = TEasyStateStack::MaxStoredDepth;
    TEasyStateStack s;
    for (uint32_t i = 0; i < max; ++i)
        s.push_back(int32_t(i % 5));
    const TEasyStateStack full = s;
    const size_t nodes = TEasyStateStack::NodeCount();
    s.push_back(70);
    s.push_back(71);
    EXPECT_EQ(s.size(), size_t(max) + 2);
    EXPECT_EQ(s.StoredSize(), size_t(max));
    // Not stored: the top stored value stands in for them.
    EXPECT_EQ(s.back(), int32_t((max - 1) % 5));
    const std::vector<int32_t> v = s.ToVector();
    ASSERT_EQ(v.size(), size_t(max) + 2);
    EXPECT_EQ(v[max], int32_t((max - 1) % 5));
    // The count is part of the stack's identity.
    TEasyStateStack t = full;
    t.push_back(99);
    EXPECT_NE(t, s);
    t.push_back(98);
    EXPECT_EQ(t, s);
    EXPECT_LE(TEasyStateStack::NodeCount(), nodes + 2);
    s.pop_back();
    s.pop_back();
    EXPECT_EQ(s, full);
    s.pop_back();
    EXPECT_EQ(s.size(), size_t(max) - 1);
    EXPECT_EQ(s.back(), int32_t((max - 2) % 5));
}

TEST(EasyStateStack, NodesGoWithTheirLastHolder)
{
    const size_t before = TEasyStateStack::NodeCount();
    {
        std::vector<TEasyStateStack> held;
        TEasyStateStack s;
        for (int i = 0; i < 1000; ++i) {
            s.push_back(i);
            if (i % 100 == 0)
                held.push_back(s);
        }
        EXPECT_EQ(TEasyStateStack::NodeCount(), before + 1000);
        s.clear();
        held.resize(3);  // keeps stacks of depth 1, 101 and 201
        EXPECT_EQ(TEasyStateStack::NodeCount(), before + 201);
    }
    EXPECT_EQ(TEasyStateStack::NodeCount(), before);
}

// Lines of Open, then as many of Close.
QStringList Nested(int Depth, const QString &Open, const QString &Close)
{
    QStringList l;
    for (int i = 0; i < Depth; ++i)
        l << Open;
    for (int i = 0; i < Depth; ++i)
        l << Close;
    return l;
}

struct DeepCase
{
    const char *Parser;
    const char *Open;
    const char *Close;
};

class DeepNesting : public ::testing::TestWithParam<DeepCase>
{
};

TEST_P(DeepNesting, CostsOneNodePerLevelAndKeepsTheTokens)
{
    const DeepCase &c = GetParam();
    syntaxrun::Highlighter ref(QString::fromLatin1(c.Parser));
    ASSERT_TRUE(ref.Ok());
    // Deeper than the stored depth, so that counted pushes are taken too.
    const int depth = int(TEasyStateStack::MaxStoredDepth) + 300;
    const QStringList lines = Nested(depth, QString::fromLatin1(c.Open), QString::fromLatin1(c.Close));
    const size_t nodesBefore = TEasyStateStack::NodeCount();

    TEasyEditSource src;
    src.SetParser(&ref.Parser);
    src.SetStrings(lines);
    src.ParseToLine(EasyMaxInt);
    // One node (or one count) per level, shared by the lines of that level.
    EXPECT_LE(TEasyStateStack::NodeCount(), nodesBefore + size_t(depth) + 8);
    const TEasyStrings &st = src.Strings();
    EXPECT_EQ(st.Item(depth - 1).SaveStateStack().size(), size_t(depth));
    EXPECT_EQ(st.Item(depth - 1).SaveStateStack().StoredSize(), size_t(TEasyStateStack::MaxStoredDepth));
    EXPECT_TRUE(st.Item(2 * depth - 1).SaveStateStack().empty());
    // A line starts from the very stack its predecessor ended with.
    for (int i = 1; i < st.Count(); ++i)
        ASSERT_EQ(st.Item(i).Context().FPrevSaveStateStack, st.Item(i - 1).SaveStateStack()) << i;

    // The tokens and end states are those of an unbounded stack.
    const auto want = ref.Tokenize(lines);
    for (int i = 0; i < st.Count(); ++i) {
        int col = 0;
        for (const syntaxrun::TokenRun &r : want[size_t(i)])
            for (int k = 0; k < r.Text.size(); ++k, ++col)
                ASSERT_EQ(st.GetData(i, col + 1), r.Token) << "line " << i << " col " << col;
    }
    EXPECT_EQ(st.GetState(2 * depth - 1), ref.State);

    // An edit deep inside gives what a full parse gives.
    src.JumpTo(0, depth / 2);
    src.InsertString(QStringLiteral("x"));
    src.ParseToLine(EasyMaxInt);
    const auto full = FullParse(LinesOf(src), &ref.Parser, src.Options());
    const auto got = Snapshot(src);
    ASSERT_EQ(got.size(), full.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], full[i]) << "line " << i;
}

INSTANTIATE_TEST_SUITE_P(Languages, DeepNesting,
                         ::testing::Values(DeepCase{"JSParser", "{", "}"}, DeepCase{"CSSParser", "a {", "}"},
                                           DeepCase{"JSParser", "`${", "}`"}, DeepCase{"LessParser", "a {", "}"}),
                         [](const auto &info) { return std::to_string(info.index); });

} // namespace
