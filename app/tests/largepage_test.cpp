// A large page opened and closed again and again in the running program:
// closing it frees its lines' memory in batches, and the next page must not
// be given memory that another page still holds.
#include "programharness.h"

#include "childform.h"
#include "childformmanager.h"

#include <gtest/gtest.h>

TEST(LargePage, OpensClosesAndOpensAgain)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QByteArray page;
    for (int i = 0; i < 96000; ++i)
        page += QStringLiteral("<p>line %1 of the remote page, edited in place</p>\n").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
    const QString file = h.WriteFile(QStringLiteral("page5m.html"), page);
    const QString small = h.WriteFile(QStringLiteral("small.html"), "<p>kept</p>\n");
    TChildForm *kept = h.Open(small);
    ASSERT_NE(kept, nullptr);
    for (int round = 0; round < 4; ++round) {
        TChildForm *c = h.Open(file);
        ASSERT_NE(c, nullptr) << round;
        // (The line after the final line break counts too.)
        ASSERT_EQ(c->EditSource()->Strings().Count(), 96001);
        EXPECT_EQ(c->EditSource()->Strings().Get(95999),
                  QStringLiteral("<p>line 095999 of the remote page, edited in place</p>"));
        ASSERT_TRUE(c->CloseWindow());
        h.Wait(20);
    }
    EXPECT_EQ(kept->EditSource()->Strings().Get(0), QStringLiteral("<p>kept</p>"));
}
