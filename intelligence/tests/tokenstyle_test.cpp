// The token class at a point: the character before the column, the step
// back over blank and unstyled characters across lines, and the clamps.
#include "tokenstyle.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Each line is given twice: its text and one class letter per character
// (n tnone, w twhitespace, s tstring, y tsymbol).
class TFakeLines : public TTokenLines
{
public:
    TFakeLines(QStringList Text, QStringList Classes) : FText(std::move(Text)), FClasses(std::move(Classes)) {}
    int LineCount() const override { return int(FText.size()); }
    QString Line(int Index) const override { return FText.value(Index); }
    int LineLength(int Index) const override { return int(FText.value(Index).size()); }
    QString TokenNameAt(int Line, int CharIndex) const override
    {
        const QString c = FClasses.value(Line).mid(CharIndex - 1, 1);
        if (c == QLatin1String("n"))
            return QStringLiteral("tnone");
        if (c == QLatin1String("w"))
            return QStringLiteral("twhitespace");
        if (c == QLatin1String("s"))
            return QStringLiteral("tstring");
        if (c == QLatin1String("y"))
            return QStringLiteral("tsymbol");
        return QString();
    }
    // A tab counts four columns.
    int RealChar(int Line, int Column) const override
    {
        const QString t = FText.value(Line);
        int col = 0, i = 0;
        while (i < t.size() && col < Column) {
            col += t[i] == u'\t' ? 4 : 1;
            ++i;
        }
        return i;
    }
    bool HasParser() const override { return true; }

private:
    QStringList FText, FClasses;
};

} // namespace

TEST(TokenStyle, ClassAtAPointStepsBackOverBlanksAcrossLines)
{
    const TFakeLines lines({QStringLiteral("a=\"x\""), QString(), QStringLiteral("  \tb")},
                           {QStringLiteral("nysss"), QString(), QStringLiteral("wwwn")});
    struct TCase
    {
        QPoint Point;
        bool AcceptNone;
        const char *Expected;
    };
    const TCase cases[] = {
        {{2, 0}, false, "tsymbol"},   // the "=" before column 2
        {{5, 0}, false, "tstring"},
        {{99, 0}, false, "tstring"},  // clamped to the line end
        {{1, 0}, true, "tnone"},
        {{1, 0}, false, ""},          // "a" is tnone, nothing before it
        {{0, 2}, false, "tstring"},   // back over the empty line
        {{6, 2}, false, "tstring"},   // after the tab: blanks stepped over
        {{6, 2}, true, "twhitespace"},
        {{7, 2}, true, "tnone"},
        {{0, 0}, false, ""},
        {{0, 5}, false, ""},          // no such line
    };
    for (const TCase &c : cases)
        EXPECT_EQ(GetTokenStyleNameAt(lines, c.Point, c.AcceptNone), QString::fromLatin1(c.Expected))
            << c.Point.x() << "," << c.Point.y() << " " << c.AcceptNone;
}

namespace {

// Many lines of unstyled text below one styled line (what a jump to the end
// of a large file sees before the parser gets there); counts the questions.
class TUnstyledLines : public TTokenLines
{
public:
    explicit TUnstyledLines(int Count) : FCount(Count) {}
    int LineCount() const override { return FCount; }
    QString Line(int) const override { return QString(50, u'x'); }
    int LineLength(int) const override { return 50; }
    QString TokenNameAt(int Line, int) const override
    {
        ++Asked;
        return Line == 0 ? QStringLiteral("tstring") : QStringLiteral("tnone");
    }
    int RealChar(int, int Column) const override { return Column; }
    bool HasParser() const override { return true; }
    mutable qint64 Asked = 0;

private:
    int FCount;
};

} // namespace

TEST(TokenStyle, StepBackIsBoundedFarFromStyledText)
{
    // Near the styled line the step back still reaches it; a million lines
    // below, it gives up after a bounded reach instead of reading every line
    // and answers that the text there is unstyled.
    struct TCase
    {
        int Line;
        const char *Expected;
    };
    const TCase cases[] = {{3, "tstring"}, {999999, "tnone"}};
    for (const TCase &c : cases) {
        TUnstyledLines lines(1000000);
        EXPECT_EQ(GetTokenStyleNameAt(lines, {50, c.Line}, false), QString::fromLatin1(c.Expected)) << c.Line;
        EXPECT_LE(lines.Asked, TokenStyleLookback + 1) << c.Line;
    }
}
