// Parameter hints: the bold parameter, overloads, escaping and the request.
#include "fakeview.h"
#include "paramhints.h"

#include <gtest/gtest.h>

namespace {

// One table row. Index is the zero-based argument at the caret, and a non-empty ParamName picks
// the parameter by name instead. Rtf is the expected markup.
struct CallCase
{
    const char *Name;
    const char *Signature;
    int Index;
    const char *ParamName;
    const char *Rtf;
};

// The bold group takes the comma after a parameter and the blank before it. Quoted commas, nested
// parentheses and the optional bracket do not count as separators, and a name must match as a
// whole word, dot included.
const CallCase CallCases[] = {
    {"first parameter and its comma", "f(a, b, c)", 0, "", "f({\\b a,} b, c)"},
    {"second parameter with its blank", "f(a, b, c)", 1, "", "f(a,{\\b  b,} c)"},
    {"last parameter", "f(a, b, c)", 2, "", "f(a, b,{\\b  c})"},
    {"beyond the list", "f(a)", 3, "", "f(a)"},
    {"comma in a quoted default", "f(a = \",\", b)", 1, "", "f(a = \",\",{\\b  b})"},
    {"comma in nested parentheses", "f(g(x, y), b)", 1, "", "f(g(x, y),{\\b  b})"},
    {"optional parameter bracket", "f(a[, b])", 1, "", "f(a[,{\\b  b}])"},
    {"no parentheses", "value", 0, "", "value"},
    {"by name", "f(alpha, beta)", 0, "beta", "f(alpha,{\\b  beta})"},
    {"name taken literally", "f(a.b, ab)", 0, "a.b", "f({\\b a.b,} ab)"},
    {"name dot does not match any", "f(axb, c)", 0, "a.b", "f(axb, c)"},
    {"name as a whole word", "f(items, item)", 0, "item", "f(items,{\\b  item})"},
    {"RTF characters escaped", "f(o = {}, p)", 1, "", "f(o = \\{\\},{\\b  p})"},
};

TEST(ParameterHints, CallCases)
{
    for (const auto &c : CallCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FormatCallHintRtf(QString::fromUtf8(c.Signature), c.Index, QString::fromUtf8(c.ParamName)),
                  QString::fromUtf8(c.Rtf));
    }
}

TEST(ParameterHints, OverloadsEachGetBoldAndDescription)
{
    // Signatures and descriptions alternate on CR LF lines. Each description is wrapped in grey
    // with its backslash doubled, and overloads are separated by a line holding one blank.
    const QString sigs = QStringLiteral("f(a, b)\r\nFirst\r\nf(a, b, c)\r\nSecond \\ one\r\n");
    EXPECT_EQ(FormatSignatureHint(sigs, 1),
              QStringLiteral("f(a,{\\b  b})\r\n{\\colortbl\\red128\\green128\\blue128}{\\cf0 First}\r\n \r\n"
                             "f(a,{\\b  b,} c)\r\n{\\colortbl\\red128\\green128\\blue128}{\\cf0 Second \\\\ one}"));
}

TEST(ParameterHints, RequestUsesTheModelAndSkipsComments)
{
    const auto saved = JsSignatureAtCaretHook;
    // Replaces the model lookup with a fixed answer. Start 3 comes back as HintPos, and the whole
    // answer is kept in HintCache.
    JsSignatureAtCaretHook = [](TCompletionHost &, bool, QString &S, int &I, int &Start) {
        S = QStringLiteral("alert(message)\r\nShows a message.\r\n");
        I = 0;
        Start = 3;
        return true;
    };
    FakeView view(QStringLiteral("x; alert(|)"), true);
    CompletionEngine engine(view);
    QString hint;
    // With x as the typed character, no hint is shown even though the hook would answer.
    EXPECT_FALSE(ShowJsParameterHint(view, engine, hint, u'x'));
    ASSERT_TRUE(ShowJsParameterHint(view, engine, hint, u'('));
    EXPECT_TRUE(hint.startsWith(QLatin1String("alert({\\b message})")));
    EXPECT_EQ(engine.HintPos, 3);
    EXPECT_EQ(engine.HintCache, QStringLiteral("alert(message)\r\nShows a message.\r\n"));
    JsSignatureAtCaretHook = saved;
    // With the saved hook back, a comma gives no hint and clears the earlier hint string.
    EXPECT_FALSE(ShowJsParameterHint(view, engine, hint, u','));
    EXPECT_TRUE(hint.isEmpty());
}

} // namespace
