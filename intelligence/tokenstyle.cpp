#include "tokenstyle.h"

#include "customparser.h"
#include "easyparser.h"
#include "easysource.h"
#include "easystrings.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<qint64> GCharsRead{0};
std::atomic<qint64> GTokenQuestions{0};
}

qint64 TSourceTokenLines::TotalCharsRead() { return GCharsRead.load(); }

qint64 TSourceTokenLines::TotalTokenQuestions() { return GTokenQuestions.load(); }

int TSourceTokenLines::LineCount() const { return FSource.Strings().Count(); }

QString TSourceTokenLines::Line(int Index) const
{
    if (Index < 0 || Index >= LineCount())
        return QString();
    QString s = FSource.Strings().GetStr(Index);
    GCharsRead += s.size();
    return s;
}

qint64 TTokenLines::LinesOffset(int Line, int BreakLength) const
{
    qint64 offset = 0;
    for (int i = 0; i < Line; ++i)
        offset += qint64(LineLength(i)) + BreakLength;
    return offset;
}

qint64 TSourceTokenLines::LinesOffset(int Line, int BreakLength) const
{
    return FSource.Strings().LineOffset(std::clamp(Line, 0, LineCount()), BreakLength);
}

QString TSourceTokenLines::LinePart(int Index, int From, int Count) const
{
    if (Index < 0 || Index >= LineCount())
        return QString();
    const QStringView line = FSource.Strings().GetStrView(Index);
    const qsizetype from = std::clamp<qsizetype>(From, 0, line.size());
    QString s = line.mid(from, std::clamp<qsizetype>(Count, 0, line.size() - from)).toString();
    GCharsRead += s.size();
    return s;
}

int TSourceTokenLines::LineLength(int Index) const
{
    if (Index < 0 || Index >= LineCount())
        return 0;
    return FSource.Strings().Item(Index).FText.TextLength();
}

QString TSourceTokenLines::TokenNameAt(int Line, int CharIndex) const
{
    GTokenQuestions.fetch_add(1, std::memory_order_relaxed);
    const auto *parser = dynamic_cast<const TEasyParser *>(FSource.Parser());
    if (!parser || Line < 0 || Line >= LineCount() || CharIndex < 1 || CharIndex > LineLength(Line))
        return QString();
    // A very long line is tokenised in slices between events: until the
    // last one its tokens from before answer (an edit keeps them in place),
    // so a question at the caret never tokenises the whole line at once.
    // Likewise a line far below what is tokenised (a jump to the end of a
    // large file) is not reached by tokenising every line before it here:
    // the views do that between events, and until then the line answers
    // with what it holds.
    if (Line - FSource.ParserStr() <= TokenQueryParseLines)
        FSource.ParseToLineInSlices(Line);
    const uint16_t code = FSource.Strings().GetData(Line, CharIndex);
    if (code == 65535)
        return parser->Tokens().value(0);
    return parser->Tokens().value(code);
}

int TSourceTokenLines::RealChar(int Line, int Column) const
{
    if (Line < 0 || Line >= LineCount())
        return 0;
    return FSource.GetRealChar(Line, Column);
}

bool TSourceTokenLines::HasParser() const { return dynamic_cast<const TEasyParser *>(FSource.Parser()) != nullptr; }

QString GetTokenStyleNameAtIndex(const TTokenLines &Lines, int Line, int CharIndex, bool AcceptNone)
{
    if (Line < 0 || Line >= Lines.LineCount())
        return QString();
    int y = Line;
    int i = std::clamp(CharIndex, 0, Lines.LineLength(y));
    if (AcceptNone)
        return i >= 1 ? Lines.TokenNameAt(y, i) : QString();
    // The walk back is bounded: far below what the parser has reached (a jump
    // to the end of a large file) every line answers "tnone", and an unbounded
    // walk would read the whole text back to its start.
    // Giving up there answers "tnone": unstyled as far as is known.
    qint64 budget = TokenStyleLookback;
    for (;;) {
        if (i >= 1) {
            if (--budget < 0)
                return QStringLiteral("tnone");
            const QString name = Lines.TokenNameAt(y, i);
            if (name != QLatin1String("tnone") && name != QLatin1String("twhitespace"))
                return name;
            --i;
            continue;
        }
        if (y == 0)
            return QString();
        if (--budget < 0)
            return QStringLiteral("tnone");
        --y;
        i = Lines.LineLength(y);
    }
}

QString GetTokenStyleNameAt(const TTokenLines &Lines, QPoint Point, bool AcceptNone)
{
    if (Point.y() < 0 || Point.y() >= Lines.LineCount())
        return QString();
    const int len = Lines.LineLength(Point.y());
    const int i = std::clamp(Lines.RealChar(Point.y(), std::max(0, Point.x())), 0, len);
    return GetTokenStyleNameAtIndex(Lines, Point.y(), i, AcceptNone);
}
