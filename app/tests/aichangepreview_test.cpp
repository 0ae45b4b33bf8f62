// The AI Code Preview in the running program: a code action's answer opens
// the preview on its side-by-side diff page (the selection on the left, the
// answer on the right), an edit made on the page is what replaces the
// selection, and Cancel leaves the document alone.
#include "../../ai/tests/standinserver.h"
#include "constants.h"
#include "frmaipreview.h"
#include "programharness.h"
#include "qf_ai.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>

namespace {

QJsonObject PreviewAnswer(const QString &Question, const QString &Answer)
{
    QJsonArray history;
    history.append(QJsonObject{{"role", "user"}, {"content", Question}});
    history.append(QJsonObject{{"role", "assistant"}, {"content", Answer}});
    return QJsonObject{{"status", 200},
                       {"json", QJsonObject{{"status", "completed"},
                                            {"response", "<p>" + Answer + "</p>"},
                                            {"history", history},
                                            {"remaining_credits", 77}}}};
}

TfmAIPreview *ModalPreview()
{
    auto *f = qobject_cast<TfmAIPreview *>(QApplication::activeModalWidget());
    return f && f->isVisible() ? f : nullptr;
}

QVariant EvalInPreview(TfmAIPreview *Form, const QString &Script)
{
    QVariant result;
    bool done = false;
    Form->Page()->runJavaScript(Script, [&](const QVariant &V) {
        result = V;
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return result;
}

// Steps run one after another by a timer while the modal window runs; a
// stuck step cancels the window after 30 s.
struct TPreviewDriver
{
    explicit TPreviewDriver(QList<std::function<bool()>> Steps) : FSteps(std::move(Steps))
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (FBusy || Done >= FSteps.size())
                return;
            FBusy = true;
            if (FSteps[Done]()) {
                ++Done;
                FClock.restart();
            } else if (FClock.elapsed() > 30000) {
                Failed = true;
                Done = int(FSteps.size());
                if (TfmAIPreview *f = ModalPreview())
                    f->done(mrPreviewCancel);
            }
            FBusy = false;
        });
        FClock.start();
        FTimer.start(20);
    }
    QList<std::function<bool()>> FSteps;
    QTimer FTimer;
    QElapsedTimer FClock;
    bool FBusy = false;
    bool Failed = false;
    int Done = 0;
};

} // namespace

TEST(AIChangePreview, ACodeActionsAnswerIsReviewedAndEditedOnTheDiffPage)
{
    QJsonArray polls;
    polls.append(PreviewAnswer("Simplify the selected code.", "```js\nconst add = (a, b) => a + b;\n```"));
    polls.append(PreviewAnswer("Simplify the selected code.", "```js\nconst add = (a, b) => a + b;\n```"));
    TStandIn s(QJsonObject{{"queue-status", polls}});
    ASSERT_TRUE(s.Ok());
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    AIServiceProtocol = QStringLiteral("builtin");
    AIServiceUrl = s.Url();
    AISchedule.Scale = 0.001;
    AIShowPreview = true;
    AIPreviewPreferDiff = true;
    const QString original = QStringLiteral("function add(a, b) {\n  return a + b;\n}\n");
    const QString file = h.WriteFile(QStringLiteral("site/sum.js"), original.toUtf8());
    ASSERT_NE(h.Open(file), nullptr);
    const auto lf = [](QString T) { return T.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); };
    const QString before = lf(h.Text());
    ASSERT_TRUE(before.startsWith(original));

    // Cancel leaves the document as it was.
    {
        TPreviewDriver driver({[&] {
            TfmAIPreview *f = ModalPreview();
            if (!f)
                return false;
            f->btnCancel->click();
            return true;
        }});
        h.Keys(QKeySequence(Qt::CTRL | Qt::Key_A));
        ASSERT_TRUE(h.Run(QStringLiteral("ActAISimplify")));
        ASSERT_TRUE(h.WaitFor([&] { return driver.Done == 1; }, 20000));
        EXPECT_FALSE(driver.Failed);
        EXPECT_EQ(lf(h.Text()).toStdString(), before.toStdString());
    }

    // The diff page shows the selection and the answer; the user edits the
    // answer there and presses OK.
    QString left, right, title;
    TPreviewDriver driver({
        [&] {
            TfmAIPreview *f = ModalPreview();
            return f && f->PageLoaded() && f->Page()->title().startsWith(u"diff-ready");
        },
        [&] {
            TfmAIPreview *f = ModalPreview();
            EXPECT_EQ(f->windowTitle(), QStringLiteral("AI Code Preview"));
            EXPECT_EQ(f->PageControl->currentWidget(), f->tsDiff);
            EXPECT_TRUE(f->btnOK->isVisible());
            EXPECT_FALSE(f->btnAcceptFile->isVisible());
            left = EvalInPreview(f, QStringLiteral("document.querySelector('.cm-merge-a .cm-content').innerText"))
                       .toString();
            right = EvalInPreview(f, QStringLiteral("document.querySelector('.cm-merge-b .cm-content').innerText"))
                        .toString();
            title = EvalInPreview(f, QStringLiteral("document.getElementById('title2').textContent")).toString();
            EvalInPreview(f, QStringLiteral("(function(){var v=DiffKit.EditorView.findFromDOM(document.querySelector("
                                            "'.cm-merge-b'));var t=v.state.doc.toString();var i=t.indexOf('a + b');"
                                            "v.dispatch({changes:{from:i,to:i+5,insert:'b + a'}});})()"));
            f->btnOK->click();
            return true;
        },
    });
    h.Keys(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_TRUE(h.Run(QStringLiteral("ActAISimplify")));
    ASSERT_TRUE(h.WaitFor([&] { return driver.Done == 2 && !ModalPreview(); }, 30000));
    EXPECT_FALSE(driver.Failed);
    EXPECT_TRUE(left.contains(QStringLiteral("return a + b;"))) << left.toStdString();
    EXPECT_TRUE(right.contains(QStringLiteral("const add = (a, b) => a + b;"))) << right.toStdString();
    EXPECT_EQ(title, QStringLiteral("Replace with this"));
    ASSERT_TRUE(h.WaitFor([&] { return lf(h.Text()).startsWith(QStringLiteral("const add")); }, 5000));
    // The whole text was selected: the edited answer takes its place.
    EXPECT_EQ(lf(h.Text()).toStdString(), ("const add = (a, b) => b + a;\n" + before.mid(original.size())).toStdString());
    EXPECT_TRUE(AIPreviewPreferDiff);
}
