// The AI Code Preview in the running program: a code action's answer opens
// the preview on its side-by-side diff page (the selection on the left, the
// answer on the right), an edit made on the page is what replaces the
// selection, and Cancel leaves the document alone.
#include "../../ai/tests/standinserver.h"
#include "constants.h"
#include "frmaipreview.h"
#include "programharness.h"
#include "interfacestyles.h"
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

// Returns the active modal widget only when it is a TfmAIPreview that is showing, and nullptr
// otherwise. The steps below poll this until the dialog is up, and the final wait uses nullptr to
// tell that the dialog has closed.
TfmAIPreview *ModalPreview()
{
    auto *f = qobject_cast<TfmAIPreview *>(QApplication::activeModalWidget());
    return f && f->isVisible() ? f : nullptr;
}

// Runs Script in the preview's page and spins the event loop in 5 ms slices until the callback has
// fired or 10 s have passed. On a timeout the result is an invalid QVariant, so a caller's
// toString() gives an empty string.
QVariant EvalInPreview(TfmAIPreview *Form, const QString &Script)
{
    // The answer may come after the wait gave up: it then lands in the
    // shared state, never in a gone frame.
    auto state = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    Form->Page()->runJavaScript(Script, [state](const QVariant &V) {
        state->second = V;
        state->first = true;
    });
    QElapsedTimer t;
    t.start();
    // The loop calls processEvents instead of sleeping because runJavaScript delivers its result
    // through this thread's event loop; a blocking wait would never see the callback run.
    while (!state->first && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return state->second;
}

} // namespace

TEST(AIChangePreview, ACodeActionsAnswerIsReviewedAndEditedOnTheDiffPage)
{
    // Two answers are queued because the action runs twice below: once for the cancelled preview
    // and once for the accepted one.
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
    // These two settings make the answer open in the preview on its diff page, which the second
    // step checks through currentWidget() == tsDiff.
    AIShowPreview = true;
    AIPreviewPreferDiff = true;
    const QString original = QStringLiteral("function add(a, b) {\n  return a + b;\n}\n");
    const QString file = h.WriteFile(QStringLiteral("site/sum.js"), original.toUtf8());
    ASSERT_NE(h.Open(file), nullptr);
    // Turns CRLF into LF so the comparisons hold whatever line ending the editor reports.
    const auto lf = [](QString T) { return T.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); };
    const QString before = lf(h.Text());
    // This checks a prefix rather than equality because the editor text may go on past the file's
    // content. The last check keeps that tail through before.mid(original.size()).
    ASSERT_TRUE(before.startsWith(original));

    // Cancel leaves the document as it was.
    {
        // This single step returns false while no preview is shown, so it is tried again. Once the
        // preview is up it clicks Cancel, and Done reaches 1.
        TModalSteps driver({[&] {
            TfmAIPreview *f = ModalPreview();
            if (!f)
                return false;
            f->btnCancel->click();
            return true;
        }});
        // Ctrl+A selects the whole document, so the action works on all of it and a full-text
        // comparison shows whether Cancel changed anything.
        h.Keys(QKeySequence(Qt::CTRL | Qt::Key_A));
        ASSERT_TRUE(h.Run(QStringLiteral("ActAISimplify")));
        ASSERT_TRUE(h.WaitFor([&] { return driver.Done == 1; }, 20000));
        EXPECT_FALSE(driver.Failed);
        EXPECT_EQ(lf(h.Text()).toStdString(), before.toStdString());
    }

    // The diff page shows the selection and the answer; the user edits the
    // answer there and presses OK.
    QString left, right, title;
    // The first step only waits. It turns true once the page has loaded and its title starts with
    // "diff-ready", so the second step reads a diff that has been drawn.
    TModalSteps driver({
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
            // .cm-merge-a is the left pane, which holds the selection, and .cm-merge-b is the
            // right pane, which holds the answer. The texts are stored here and checked after the
            // dialog has closed.
            left = EvalInPreview(f, QStringLiteral("document.querySelector('.cm-merge-a .cm-content').innerText"))
                       .toString();
            right = EvalInPreview(f, QStringLiteral("document.querySelector('.cm-merge-b .cm-content').innerText"))
                        .toString();
            title = EvalInPreview(f, QStringLiteral("document.getElementById('title2').textContent")).toString();
            h.Wait(600);
            f->grab().save(QStringLiteral(SCREENSHOT_DIR "/ai-preview-selection.png"));
            // Finds the editor view behind the right pane and replaces the first "a + b" (five
            // characters, from i to i+5) with "b + a". Traced on "const add = (a, b) => a + b;",
            // this gives "const add = (a, b) => b + a;", which is the line the last check expects
            // in the document.
            EvalInPreview(f, QStringLiteral("(function(){var v=DiffKit.EditorView.findFromDOM(document.querySelector("
                                            "'.cm-merge-b'));var t=v.state.doc.toString();var i=t.indexOf('a + b');"
                                            "v.dispatch({changes:{from:i,to:i+5,insert:'b + a'}});})()"));
            f->btnOK->click();
            return true;
        },
    });
    h.Keys(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_TRUE(h.Run(QStringLiteral("ActAISimplify")));
    // Done == 2 together with no modal preview means both steps ran and OK closed the dialog.
    ASSERT_TRUE(h.WaitFor([&] { return driver.Done == 2 && !ModalPreview(); }, 30000));
    EXPECT_FALSE(driver.Failed);
    EXPECT_TRUE(left.contains(QStringLiteral("return a + b;"))) << left.toStdString();
    EXPECT_TRUE(right.contains(QStringLiteral("const add = (a, b) => a + b;"))) << right.toStdString();
    EXPECT_EQ(title, QStringLiteral("Replace with this"));
    // The check waits because the replacement can reach the document only after the dialog has
    // gone.
    ASSERT_TRUE(h.WaitFor([&] { return lf(h.Text()).startsWith(QStringLiteral("const add")); }, 5000));
    // The whole text was selected: the edited answer takes its place.
    EXPECT_EQ(lf(h.Text()).toStdString(), ("const add = (a, b) => b + a;\n" + before.mid(original.size())).toStdString());
    // Accepting on the diff page leaves the preference for that page set.
    EXPECT_TRUE(AIPreviewPreferDiff);
}

// A proposed change to an existing file in the dark and the light theme, as
// the user sees it (screenshots go to the build folder): the page takes the
// theme's background and marks the changed line on the proposed side.
TEST(AIChangePreview, ChangedLineInBothThemes)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // Sixty lines "  const value1 = 1;" to "  const value60 = 60;". Index 4 is then set to "
    // const value5 = 500;", so the old and new texts differ in exactly one line.
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("  const value%1 = %1;").arg(i);
    const QString oldText = QStringLiteral("function f() {\n") + lines.join(u'\n') + QStringLiteral("\n}\n");
    lines[4] = QStringLiteral("  const value5 = 500;");
    const QString newText = QStringLiteral("function f() {\n") + lines.join(u'\n') + QStringLiteral("\n}\n");
    // Compares two colours channel by channel. For example, (38,64,38) and (45,60,30) are near at
    // a tolerance of 10 but not at 3.
    auto near = [](QColor A, QColor B, int Tolerance) {
        return std::abs(A.red() - B.red()) <= Tolerance && std::abs(A.green() - B.green()) <= Tolerance &&
               std::abs(A.blue() - B.blue()) <= Tolerance;
    };
    // The dark theme runs first, then the light one. Each pass sets the theme before the preview
    // opens.
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        SetDarkMode(dark);
        QImage shot;
        QRect rightSide;
        TModalSteps driver({
            [&] {
                // ShownAIChangePreview is polled here instead of ModalPreview, because the dialog
                // comes from ShowAIChangePreview below.
                TfmAIPreview *f = ShownAIChangePreview();
                return f && f->isVisible() && f->PageLoaded() && f->Page()->title().startsWith(u"diff-ready");
            },
            [&] {
                h.Wait(600);
                TfmAIPreview *f = ShownAIChangePreview();
                // Grabs only the browser, converted to RGB32, so the pixel counts cover the page
                // and not the dialog around it.
                shot = f->WebkitBrowser->grab().toImage().convertToFormat(QImage::Format_RGB32);
                f->grab().save(QStringLiteral(SCREENSHOT_DIR "/ai-preview-%1.png").arg(dark ? u"dark" : u"light"));
                const QRect b = f->WebkitBrowser->rect();
                // The right half of the browser, where the proposed side of the diff is drawn.
                rightSide = QRect(b.width() / 2, 0, b.width() / 2, b.height());
                // Deny File closes the dialog, which makes ShowAIChangePreview return
                // AIPreviewDenied.
                f->btnDenyFile->click();
                return true;
            },
        });
        QString message, final;
        // The steps above run while this call is in progress. Its result is checked only after
        // Deny File has ended it.
        EXPECT_EQ(ShowAIChangePreview(QStringLiteral("values.js"), oldText, newText, false, nullptr, message, final,
                                      false),
                  AIPreviewDenied);
        EXPECT_FALSE(driver.Failed);
        ASSERT_FALSE(shot.isNull());
        const QColor background = dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white);
        // The changed line's green over the background.
        const QColor changed = dark ? QColor(38, 64, 38) : QColor(216, 244, 216);
        int changedPixels = 0, backgroundPixels = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Background pixels are counted across the whole shot at tolerance 3. Changed-line
                // pixels are counted only on the right half at tolerance 10. For an 800×600 shot,
                // the background has to pass 160000 pixels.
                backgroundPixels += near(c, background, 3);
                if (rightSide.contains(x, y))
                    changedPixels += near(c, changed, 10);
            }
        EXPECT_GT(changedPixels, 200);
        EXPECT_GT(backgroundPixels, shot.width() * shot.height() / 3);
    }
    // Light mode is restored so later tests start in the light theme.
    SetDarkMode(false);
}
