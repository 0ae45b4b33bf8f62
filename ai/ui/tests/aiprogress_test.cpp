// The wait window of blocking AI requests: its size and marquee, Esc
// cancelling, and the completion closing it.
#include "../../tests/standinserver.h"
#include "constants.h"
#include "frmaiprogress.h"
#include "qf_ai.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

namespace {

} // namespace

class AIProgress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FUrl = AIServiceUrl;
        FProtocol = AIServiceProtocol;
        AIServiceProtocol = QStringLiteral("builtin");
        AISchedule.Scale = 0.001;
        AIRoundCancelledByUser = false;
    }
    // Scale goes back to 1.0, not to a saved value.
    void TearDown() override
    {
        AIServiceUrl = FUrl;
        AIServiceProtocol = FProtocol;
        AISchedule.Scale = 1.0;
    }
    // Presses Esc in the wait window once it is shown.
    static void EscWhenShown(bool *Pressed)
    {
        // The timer has no parent and outlives this function. Nothing deletes it until its own
        // timeout finds the window, so it keeps polling across the event loop of the blocking
        // request that follows.
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, Pressed] {
            // Visible alone is not enough. The window must also be the active modal widget, so the
            // key reaches the modal loop of the running request rather than a window that is still
            // being shown.
            if (fmAIProgress && fmAIProgress->isVisible() && QApplication::activeModalWidget() == fmAIProgress) {
                // Stopped at once: a deferred delete alone would leave it
                // firing into the next request's window.
                timer->stop();
                timer->deleteLater();
                // The blocking call is then expected to return with Code -1 and empty content.
                QTest::keyClick(fmAIProgress, Qt::Key_Escape);
                *Pressed = true;
            }
        });
        // Polls every 20 ms until the condition at the top of the lambda holds.
        timer->start(20);
    }
    QString FUrl, FProtocol;
};

namespace {

} // namespace

// Builds the window on its own, without a request, to check its fixed 364x99 size, title, button
// text and stay-on-top flag. Minimum and maximum both 0 put QProgressBar into busy mode, which
// draws the marquee.
TEST_F(AIProgress, WindowAndMarquee)
{
    TfmAIProgress w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.size(), QSize(364, 99));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Waiting for AI..."));
    EXPECT_EQ(w.btnCancel->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.ProgressBar1->minimum(), 0);
    EXPECT_EQ(w.ProgressBar1->maximum(), 0);
    const QImage first = w.ProgressBar1->grab().toImage();
    // The marquee moves on its own timer; a busy machine may delay a step.
    QImage second = first;
    // Up to 30 polls of 100 ms, about 3 s at most. The loop stops at the first grab that differs
    // from the first image.
    for (int i = 0; i < 30 && second == first; ++i) {
        QTest::qWait(100);
        second = w.ProgressBar1->grab().toImage();
    }
    // The screenshot is saved before the check, so a failing run still leaves the image.
    w.grab().save(QStringLiteral(SCREENSHOT_DIR "/ai-progress.png"));
    // The style is named in the message because whether a busy bar animates depends on the style.
    EXPECT_NE(first, second) << "the marquee does not move in style " << w.style()->name().toStdString();
}

TEST_F(AIProgress, EscCancelsABlockingRequest)
{
    for (const bool prompt : {true, false}) {
        SCOPED_TRACE(prompt ? "ai-prompt" : "ai-meta-analysis");
        const QString method = prompt ? QStringLiteral("ai-prompt") : QStringLiteral("ai-meta-analysis");
        TStandIn s(QJsonObject{{method, QJsonObject{{QStringLiteral("stall"), 20}}}});
        ASSERT_TRUE(s.Ok());
        AIServiceUrl = s.Url();
        AIRoundCancelledByUser = false;
        bool pressed = false;
        EscWhenShown(&pressed);
        // Starts from Code 5 and Content "x", so the checks below prove that cancelling overwrote
        // both fields.
        THttpRequestResult r{5, QStringLiteral("x")};
        QElapsedTimer clock;
        clock.start();
        if (prompt)
            AIServerRequestBlocking(QStringLiteral("{}"), r);
        else
            AIServerMetaRequestBlocking(QStringLiteral("{}"), r);
        EXPECT_TRUE(pressed);
        // Under 5 s means the return came from Esc, not from the stall running out.
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(r.Code, -1);
        EXPECT_TRUE(r.Content.isEmpty());
        // Only the prompt path is expected to set AIRoundCancelledByUser. The flag was reset at
        // the top of each pass, so the meta pass must leave it false.
        EXPECT_EQ(bool(AIRoundCancelledByUser), prompt);
        // After the request returns, the window no longer expects any thread.
        EXPECT_EQ(fmAIProgress->ExpectedThread, nullptr);
    }
}

TEST_F(AIProgress, CompletionClosesTheWindow)
{
    const QJsonArray polls{
        QJsonObject{{QStringLiteral("json"), QJsonObject{{QStringLiteral("status"), QStringLiteral("running")},
                                                         {QStringLiteral("response"), QStringLiteral("<p>par</p>")}}}},
        QJsonObject{{QStringLiteral("json"), QJsonObject{{QStringLiteral("status"), QStringLiteral("completed")},
                                                         {QStringLiteral("response"), QStringLiteral("<p>all</p>")}}}}};
    TStandIn s(QJsonObject{{QStringLiteral("ai-prompt"), QJsonObject{{QStringLiteral("json"), QJsonObject{{QStringLiteral("queue_id"), QStringLiteral("q")}}}}},
                           {QStringLiteral("queue-status"), polls}});
    ASSERT_TRUE(s.Ok());
    AIServiceUrl = s.Url();
    QStringList partials;
    // Collects each text the request passes to the hook. It is reset to nullptr right after the
    // call, so later code never writes into this local list.
    AIPartialResponseHook = [&](const QString &Text) { partials << Text; };
    THttpRequestResult r;
    AIServerRequestBlocking(QStringLiteral("{}"), r);
    AIPartialResponseHook = nullptr;
    // The final content is the JSON of the completed poll. Partials hold both responses in poll
    // order, and the window is hidden with no cancel flagged.
    EXPECT_EQ(r.Code, 200);
    EXPECT_EQ(QJsonDocument::fromJson(r.Content.toUtf8()).object().value(QStringLiteral("response")).toString(), QStringLiteral("<p>all</p>"));
    EXPECT_EQ(partials, (QStringList{QStringLiteral("<p>par</p>"), QStringLiteral("<p>all</p>")}));
    EXPECT_FALSE(fmAIProgress->isVisible());
    EXPECT_FALSE(AIRoundCancelledByUser);
}
