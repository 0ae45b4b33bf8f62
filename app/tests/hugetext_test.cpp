// Very long lines and very large files in the running program: typing and
// painting do work in proportion to what changes and what shows, not to the
// size of the line or the file.
#include "programharness.h"

#include "childform.h"

#include "easyedit.h"
#include "easyeditwidget.h"
#include "easysource.h"

#include <gtest/gtest.h>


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

} // namespace

// A keystroke in the middle of a 10 MB line tokenises a few slices of the
// line, not all of it; the rest of the line gets its colours between events.
TEST(HugeText, AKeystrokeInATenMegabyteLineTokenisesASlice)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    for (const char *name : {"min.js", "min.html"}) {
        const bool html = QByteArray(name).endsWith("html");
        const QString file = h.WriteFile(QString::fromLatin1(name), MinifiedLine(10 * 1024 * 1024, html));
        ASSERT_NE(h.Open(file), nullptr) << name;
        TCustomEasyEditSource *src = h.Active()->EditSource();
        ASSERT_TRUE(h.WaitFor([src] { return !src->LineParsePending() && src->ParserStr() > 0; }, 60000)) << name;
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
