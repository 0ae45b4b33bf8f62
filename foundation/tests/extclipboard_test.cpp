/*
 * Tests TExtClipBoard, a ring of recent texts with the newest at index 0 and at most 24 entries.
 * Add skips texts already held, texts longer than ExtClipBoardMaxTextLength, and the empty text in
 * a full ring; Remove closes the gap.
 */
#include "extclipboard.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Copies Items into a list so two states of the ring can be compared.
QStringList Filled(const TExtClipBoard &Ring)
{
    QStringList out;
    for (const QString &s : Ring.Items())
        out << s;
    return out;
}

TEST(ExtClipBoard, RingKeepsTheNewest24AndIgnoresRepeats)
{
    TExtClipBoard ring;
    for (int i = 1; i <= 25; ++i)
        ring.Add(QStringLiteral("t%1").arg(i));
    EXPECT_EQ(ring.Count(), 24);
    EXPECT_EQ(ring.Item(0), "t25");
    EXPECT_EQ(ring.Item(23), "t2"); // t1 dropped

    const QStringList before = Filled(ring);
    ring.Add("t10"); // already present: no reordering
    EXPECT_EQ(Filled(ring), before);
    ring.Add(QString()); // full ring: an empty text must not push out t2
    EXPECT_EQ(Filled(ring), before);
}

TEST(ExtClipBoard, SizeLimitIsInclusive)
{
    TExtClipBoard ring;
    ring.Add(QString(ExtClipBoardMaxTextLength + 1, u'x'));
    EXPECT_EQ(ring.Count(), 0);
    ring.Add(QString(ExtClipBoardMaxTextLength, u'x'));
    EXPECT_EQ(ring.Count(), 1);
    EXPECT_EQ(ring.Item(0).size(), ExtClipBoardMaxTextLength);
}

TEST(ExtClipBoard, RemoveShiftsUpAndIgnoresBadIndexes)
{
    TExtClipBoard ring;
    for (const char *s : {"c", "b", "a"})
        ring.Add(s);
    ring.Remove(1); // "b"
    EXPECT_EQ(ring.Item(0), "a");
    EXPECT_EQ(ring.Item(1), "c");
    EXPECT_EQ(ring.Count(), 2);
    for (int bad : {-1, 24, 100})
        ring.Remove(bad);
    EXPECT_EQ(ring.Count(), 2);

    for (int i = 0; i < 30; ++i)
        ring.Add(QString::number(i));
    ring.Remove(23);
    EXPECT_EQ(ring.Count(), 23);
    // After 30 adds the ring holds 29 down to 6; removing index 23, which held 6, leaves 7 last.
    // Indexes past the end read as empty.
    EXPECT_EQ(ring.Item(22), "7");
    EXPECT_TRUE(ring.Item(23).isEmpty());
    ring.Clear();
    EXPECT_EQ(ring.Count(), 0);
}

} // namespace
