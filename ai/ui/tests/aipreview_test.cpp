// The AI change preview window with its real diff page: file mode for new
// and existing files (accepting, editing the proposal on the page, denying,
// denying with a message, closing), the form hook, the text rules of the
// window (languages, extensions, page messages, style variables) and
// selection mode's diff preference.
#include "aichangepreview.h"
#include "constants.h"
#include "easyeditwidget.h"
#include "frmaipreview.h"
#include "frmaiprompt.h"
#include "parserstyles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Before the application object: the engine's start-up settings.
const bool PreviewEnginePrepared = (PrepareWebEngine(), true);

// Spins the event loop until Done answers true, or returns false after Ms milliseconds. It does
// not send deferred deletes.
bool PumpUntil(const std::function<bool()> &Done, int Ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!Done()) {
        if (t.elapsed() > Ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs Steps one after another while a modal window runs; a step answers
// true when it is done. Failed is set when a step did not finish in time.
class TModalDriver : public QObject
{
public:
    // A 20 ms timer calls Tick, so the steps run inside whatever event loop is active, including
    // the one of a modal exec that blocks the test. FClock times the current step.
    explicit TModalDriver(QList<std::function<bool()>> Steps, int StepMs = 30000)
        : FSteps(std::move(Steps)), FStepMs(StepMs)
    {
        FTimer.setInterval(20);
        connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
        FTimer.start();
        FClock.start();
    }
    bool Failed = false;
    int Done = 0;

private:
    void Tick()
    {
        // A step can spin its own event loop (PageEval does), during which the timer fires again.
        // FRunning keeps that nested tick from starting the same step inside itself.
        if (FRunning || Done >= FSteps.size())
            return;
        FRunning = true;
        if (FSteps[Done]()) {
            ++Done;
            // The clock restarts for each finished step, so every step gets the full StepMs.
            FClock.restart();
        } else if (FClock.elapsed() > FStepMs) {
            Failed = true;
            // On timeout the remaining steps are skipped, and the shown preview is closed with
            // mrPreviewCancel so the blocking call returns instead of hanging.
            Done = int(FSteps.size());
            if (TfmAIPreview *f = ShownAIChangePreview())
                f->done(mrPreviewCancel);
        }
        FRunning = false;
    }
    QList<std::function<bool()>> FSteps;
    int FStepMs;
    QTimer FTimer;
    QElapsedTimer FClock;
    bool FRunning = false;
};

// Runs Script in the shown window's page and waits for its value.
QVariant PageEval(TfmAIPreview *Form, const QString &Script)
{
    // The answer may come after the wait gave up: it then lands in the
    // shared state, never in a gone frame.
    auto state = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    // The callback holds the shared state by value, so an answer that arrives after the wait gave
    // up still writes to live memory.
    Form->Page()->runJavaScript(Script, [state](const QVariant &V) {
        state->second = V;
        state->first = true;
    });
    // After ten seconds without an answer, the returned QVariant is the default, invalid one.
    PumpUntil([&] { return state->first; }, 10000);
    return state->second;
}

bool PageDrawn(TfmAIPreview *Form)
{
    // The page is taken as drawn only once it has loaded and its title begins with "diff-ready".
    return Form && Form->PageLoaded() && Form->Page() && Form->Page()->title().startsWith(u"diff-ready");
}

// Finds the editor view of the right-hand merge pane, the one holding the proposal.
const char *RightSideScript = "DiffKit.EditorView.findFromDOM(document.querySelector('.cm-merge-b'))";

} // namespace

class AIPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FOld = SettingsFolder;
        SettingsFolder = FDir.path() + QStringLiteral("/settings/");
        QDir().mkpath(SettingsFolder);
        // Reset so NewFileShowsOnlyCompleteAndAcceptsTheProposal can see the placement become
        // valid.
        AIPreviewPlacement = TWindowPlacementRec();
        InstallAIPreviewServices();
    }
    void TearDown() override { SettingsFolder = FOld; }
    QTemporaryDir FDir;
    QString FOld;
};

TEST(AIPreviewText, LanguagesExtensionsAndLineBreaks)
{
    const struct
    {
        int DocType;
        const char *Language;
    } types[] = {{1, "html"},  {8, "html"},  {2, "xml"},   {22, "xml"},  {3, "css"},    {19, "css"},
                 {20, "css"},  {4, "javascript"}, {6, "perl"}, {9, "php"}, {16, "php"}, {21, "php"},
                 {10, "asp"},  {14, "asp"},  {11, "sql"},  {12, "ruby"}, {13, "ruby"},  {17, "python"},
                 {23, "markdown"}, {7, ""}, {0, ""}};
    for (const auto &t : types)
        EXPECT_EQ(PreviewLanguageForDocType(t.DocType), QString::fromLatin1(t.Language)) << t.DocType;

    EXPECT_EQ(PreviewLanguageForCodeContext(4, 1), QStringLiteral("javascript"));
    EXPECT_EQ(PreviewLanguageForCodeContext(3, 9), QStringLiteral("css"));
    EXPECT_EQ(PreviewLanguageForCodeContext(6, 9), QStringLiteral("php"));
    EXPECT_EQ(PreviewLanguageForCodeContext(1, 9), QStringLiteral("php-template"));
    EXPECT_EQ(PreviewLanguageForCodeContext(1, 1), QStringLiteral("html"));
    EXPECT_EQ(PreviewLanguageForCodeContext(2, 2), QString());

    const struct
    {
        const char *Language;
        bool FileMode;
        const char *Active;
        const char *Extension;
    } exts[] = {
        {"JavaScript", false, "", ".js"},     {"js", true, "", ".js"},          {"php", false, "/a/b.html", ".php"},
        {"php-template", true, "", ".php-template"}, {"CSS", true, "", ".css"}, {"html", false, "", ".html"},
        {"markdown", true, "", ".md"},        {"md", false, "", ".md"},
        // Other languages: the active document's extension in selection
        // mode, "." + language otherwise.
        {"python", false, "/w/Site.PY ", ".py"}, {"python", true, "/w/site.py", ".python"},
        {"python", false, "", ".python"},     {"sql", false, "/w.d/noext", ""},
    };
    for (const auto &e : exts)
        EXPECT_EQ(PreviewDiffExtension(QString::fromLatin1(e.Language), e.FileMode, QString::fromLatin1(e.Active)),
                  QString::fromLatin1(e.Extension))
            << e.Language << " " << e.Active;

    const struct
    {
        const char *Text;
        bool Ends;
        const char *NoCrLfOrLf;
        const char *NoBreak;
    } breaks[] = {{"a\r\n", true, "a", "a"},       {"a\n", true, "a", "a"},       {"a\r", true, "a\r", "a"},
                  {"a\n\n", true, "a\n", "a\n"},   {"a", false, "a", "a"},        {"", false, "", ""},
                  {"a\r\n\r\n", true, "a\r\n", "a\r\n"}};
    for (const auto &b : breaks) {
        const QString text = QString::fromLatin1(b.Text);
        EXPECT_EQ(EndsWithLineBreak(text), b.Ends) << b.Text;
        EXPECT_EQ(WithoutTrailingCrLfOrLf(text), QString::fromLatin1(b.NoCrLfOrLf)) << b.Text;
        EXPECT_EQ(WithoutTrailingLineBreak(text), QString::fromLatin1(b.NoBreak)) << b.Text;
    }
}

TEST(AIPreviewText, PageMessagesAndStyleVariables)
{
    // With the last argument true, the file names get the given extension, the left side is
    // read-only, the right side is editable and the titles speak of file content.
    const QJsonObject diff = QJsonDocument::fromJson(PreviewDoDiffJson(QStringLiteral("old\n"), QStringLiteral("new\n"),
                                                                       QStringLiteral(".css"), true)
                                                         .toUtf8())
                                 .object();
    EXPECT_EQ(diff.value(QStringLiteral("filetext1")).toString(), QStringLiteral("old\n"));
    EXPECT_EQ(diff.value(QStringLiteral("filetext2")).toString(), QStringLiteral("new\n"));
    EXPECT_EQ(diff.value(QStringLiteral("filename1")).toString(), QStringLiteral("filename1.css"));
    EXPECT_EQ(diff.value(QStringLiteral("filename2")).toString(), QStringLiteral("filename2.css"));
    EXPECT_EQ(diff.value(QStringLiteral("leftReadOnly")), QJsonValue(true));
    EXPECT_EQ(diff.value(QStringLiteral("rightReadOnly")), QJsonValue(false));
    EXPECT_EQ(diff.value(QStringLiteral("filetitle1")).toString(), QStringLiteral("Current file content"));
    EXPECT_EQ(diff.value(QStringLiteral("filetitle2")).toString(), QStringLiteral("New file content"));
    // With false the titles speak of a selection and its replacement.
    const QJsonObject sel =
        QJsonDocument::fromJson(PreviewDoDiffJson(QString(), QString(), QString(), false).toUtf8()).object();
    EXPECT_EQ(sel.value(QStringLiteral("filetitle1")).toString(), QStringLiteral("Current selection"));
    EXPECT_EQ(sel.value(QStringLiteral("filetitle2")).toString(), QStringLiteral("Replace with this"));

    const struct
    {
        const char *Json;
        bool Ok;
        const char *Command;
        bool HasLines;
        QStringList Lines;
    } messages[] = {
        {R"({"command":"DiffContents","filetext2":["a",1,"b",null,""]})", true, "DiffContents", true,
         {QStringLiteral("a"), QStringLiteral("b"), QString()}},
        {R"({"command":"DiffContents"})", true, "DiffContents", false, {}},
        {R"({"command":"DiffContents","filetext2":"a"})", true, "DiffContents", false, {}},
        {R"({"command":"AskDiffContents"})", true, "AskDiffContents", false, {}},
        {R"(["command"])", false, "", false, {}},
        {R"({"command":)", false, "", false, {}},
    };
    for (const auto &m : messages) {
        TDiffPageMessage got;
        EXPECT_EQ(ParseDiffPageMessage(QString::fromLatin1(m.Json), got), m.Ok) << m.Json;
        EXPECT_EQ(got.Command, QString::fromLatin1(m.Command)) << m.Json;
        EXPECT_EQ(got.HasLines, m.HasLines) << m.Json;
        EXPECT_EQ(got.Lines, m.Lines) << m.Json;
    }

    // One parser with two styles: one bold red on the editor's background,
    // one italic underlined struck-out blue on yellow.
    TEasyEditorParser parser;
    parser.SetRules({QStringLiteral("Token = tone {One}"), QStringLiteral("Token = ttwo {Two}"),
                     QStringLiteral("State = sa")});
    TEasyParserStyles &styles = parser.Styles();
    const int one = styles.IndexOfName(QStringLiteral("tone"));
    const int two = styles.IndexOfName(QStringLiteral("ttwo"));
    ASSERT_GE(one, 0);
    ASSERT_GE(two, 0);
    // The colours are read with the low byte as red, as the expected values show: 0x0000FF becomes
    // "#FF0000" and 0x00FFFF becomes "#FFFF00".
    styles.GetItem(one).SetFontColor(0x0000FF);
    // This background equals the editor background passed below, so its variable is "transparent".
    styles.GetItem(one).SetColor(0xFFFFFF);
    styles.GetItem(one).SetFontStyle(efsBold);
    styles.GetItem(two).SetFontColor(0xFF0000);
    styles.GetItem(two).SetColor(0x00FFFF);
    styles.GetItem(two).SetFontStyle(efsItalic | efsUnderline | efsStrikeOut);
    // Each variable is named "--" language "-" style "-" property; the font comes last, quoted and
    // with a monospace fallback.
    const auto vars = PreviewStyleVariables({{QStringLiteral("css"), &parser}}, QStringLiteral("#ffffff"),
                                            QStringLiteral("Fira Code"));
    auto value = [&](const QString &Name) {
        for (const auto &[n, v] : vars)
            if (n == Name)
                return v;
        // A missing name yields "<missing>", so the failing expectation shows what was absent.
        return QStringLiteral("<missing>");
    };
    EXPECT_EQ(value(QStringLiteral("--css-tone-text")), QStringLiteral("#FF0000"));
    EXPECT_EQ(value(QStringLiteral("--css-tone-background")), QStringLiteral("transparent"));
    EXPECT_EQ(value(QStringLiteral("--css-tone-bold")), QStringLiteral("bold"));
    EXPECT_EQ(value(QStringLiteral("--css-tone-italic")), QStringLiteral("normal"));
    EXPECT_EQ(value(QStringLiteral("--css-tone-underline")), QStringLiteral("none"));
    EXPECT_EQ(value(QStringLiteral("--css-tone-strike")), QStringLiteral("none"));
    EXPECT_EQ(value(QStringLiteral("--css-ttwo-text")), QStringLiteral("#0000FF"));
    EXPECT_EQ(value(QStringLiteral("--css-ttwo-background")), QStringLiteral("#FFFF00"));
    EXPECT_EQ(value(QStringLiteral("--css-ttwo-bold")), QStringLiteral("normal"));
    EXPECT_EQ(value(QStringLiteral("--css-ttwo-italic")), QStringLiteral("italic"));
    EXPECT_EQ(value(QStringLiteral("--css-ttwo-underline")), QStringLiteral("underline"));
    EXPECT_EQ(value(QStringLiteral("--css-ttwo-strike")), QStringLiteral("line-through"));
    EXPECT_EQ(vars.last(), qMakePair(QStringLiteral("--editor-font"), QStringLiteral("'Fira Code',monospace")));
    // A value cannot break out of its string.
    const QString script = PreviewStyleVariablesScript({{QStringLiteral("--editor-font"), QStringLiteral("'a');x('")}});
    // The value sits inside a double-quoted string, so the single quotes in it stay text, and the
    // whole call is wrapped in try/catch.
    EXPECT_TRUE(script.startsWith(u"try { document.documentElement.style.setProperty(\"--editor-font\", "));
    EXPECT_TRUE(script.contains(QStringLiteral("\"'a');x('\"")));
    EXPECT_TRUE(script.endsWith(u"} catch(e) {}"));
}

TEST_F(AIPreview, NewFileShowsOnlyCompleteAndAcceptsTheProposal)
{
    QList<TfmAIPreview *> hooked;
    QStringList captions;
    bool onlyComplete = false, createLabel = false;
    // One step: wait until the preview is visible, record what it shows, then accept.
    TModalDriver driver({[&] {
        TfmAIPreview *f = ShownAIChangePreview();
        if (!f || !f->isVisible())
            return false;
        captions << f->windowTitle();
        // Only the "Complete" tab is shown and current, and no browser has been created.
        onlyComplete = f->PageControl->isTabVisible(0) && !f->PageControl->isTabVisible(1) &&
                       f->PageControl->currentWidget() == f->tsNormal && !f->WebkitBrowser;
        createLabel = f->lbCreateFile->isVisible() && !f->lbReplaceFile->isVisible() &&
                      !f->lbReplaceSelected->isVisible() && f->btnAcceptFile->isVisible() &&
                      f->btnDenyFile->isVisible() && f->btnDenyWithMessage->isVisible() && !f->btnOK->isVisible();
        f->btnAcceptFile->click();
        return true;
    }});
    // message starts as "stale" so the test can prove that accepting clears it.
    QString message = QStringLiteral("stale"), final;
    const int r = ShowAIChangePreview(QStringLiteral("new.js"), QString(), QStringLiteral("let a = 1;\r\nlet b = 2;"),
                                      false, [&](TfmAIPreview *F) { hooked << F; }, message, final, true);
    EXPECT_FALSE(driver.Failed);
    EXPECT_EQ(r, AIPreviewAccepted);
    EXPECT_EQ(final, QStringLiteral("let a = 1;\r\nlet b = 2;"));
    EXPECT_EQ(message, QString());
    EXPECT_EQ(captions, QStringList{QStringLiteral("Create New File: new.js")});
    EXPECT_TRUE(onlyComplete);
    EXPECT_TRUE(createLabel);
    // The hook is called twice, first with the form and then with nullptr.
    ASSERT_EQ(hooked.size(), 2);
    EXPECT_NE(hooked[0], nullptr);
    EXPECT_EQ(hooked[1], nullptr);
    // The window placement was saved when the window closed.
    EXPECT_TRUE(AIPreviewPlacement.Valid);
}

TEST_F(AIPreview, ExistingFileIsEditedOnTheDiffPage)
{
    const QString oldText = QStringLiteral("function a() {\n  return 1;\n}\n");
    const QString proposal = QStringLiteral("function a() {\n  return 2;\n}\n");
    QString changedLine, edited;
    TModalDriver driver({
        [&] { return PageDrawn(ShownAIChangePreview()); },
        [&] {
            TfmAIPreview *f = ShownAIChangePreview();
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Update File: lib.js"));
            EXPECT_EQ(f->PageControl->currentWidget(), f->tsDiff);
            EXPECT_TRUE(f->lbReplaceFile->isVisible() || !f->tsNormal->isVisible());
            // Both sides as given; the changed line is marked on the right.
            EXPECT_EQ(PageEval(f, QStringLiteral("document.getElementById('title1').textContent")).toString(),
                      QStringLiteral("Current file content"));
            changedLine =
                PageEval(f, QStringLiteral("(document.querySelector('.cm-merge-b .cm-changedLine')||{}).textContent"))
                    .toString();
            // The user changes the proposal on the page.
            edited = PageEval(f, QStringLiteral("(function(){var v=") + QString::fromLatin1(RightSideScript) +
                                     QStringLiteral(";v.dispatch({changes:{from:0,to:8,insert:'async function'}});"
                                                    "return v.state.doc.toString();})()"))
                         .toString();
            f->btnAcceptFile->click();
            return true;
        },
    });
    QString message, final;
    const int r = ShowAIChangePreview(QStringLiteral("lib.js"), oldText, proposal, true, nullptr, message, final, false);
    EXPECT_FALSE(driver.Failed);
    EXPECT_EQ(r, AIPreviewAccepted);
    EXPECT_EQ(changedLine, QStringLiteral("  return 2;"));
    EXPECT_EQ(edited, QStringLiteral("async function a() {\n  return 2;\n}\n"));
    // The accepted text is what the page now holds, not the proposal that was passed in.
    EXPECT_EQ(final, QStringLiteral("async function a() {\n  return 2;\n}\n"));
}

TEST_F(AIPreview, DenyingClosingAndDenyingWithAMessage)
{
    struct Row
    {
        const char *Name;
        std::function<bool()> Act;
        int Answer;
        const char *Message;
    };
    QPointer<TfmAIPrompt> prompt;
    bool disabledWhileAsked = false, enabledAfterEmpty = false;
    // Answers the shown, visible preview, or nullptr while none is up yet.
    auto shown = [] { TfmAIPreview *f = ShownAIChangePreview(); return f && f->isVisible() ? f : nullptr; };
    const Row rows[] = {
        {"deny", [&] { if (!shown()) return false; shown()->btnDenyFile->click(); return true; }, AIPreviewDenied, ""},
        {"close box", [&] { if (!shown()) return false; shown()->close(); return true; }, AIPreviewDenied, ""},
        {"outside", [&] { if (!shown()) return false; EndAIChangePreview(shown(), mrPreviewNo); return true; },
         AIPreviewDenied, ""},
        {"with a message",
         [&] {
             TfmAIPreview *f = shown();
             if (!f)
                 return false;
             f->btnDenyWithMessage->click();
             // The reason prompt opens as a child of the preview, which is how the test finds it.
             prompt = f->findChild<TfmAIPrompt *>();
             if (!prompt)
                 return true;
             disabledWhileAsked = !f->btnAcceptFile->isEnabled() && !f->btnDenyFile->isEnabled() &&
                                  !f->btnDenyWithMessage->isEnabled();
             EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Deny Request"));
             EXPECT_EQ(prompt->edQuery->placeholderText(),
                       QStringLiteral("Enter reason for denying this request or tell AI what to do differently..."));
             // An empty answer gives the buttons back; the window stays.
             prompt->FSubmitCallback(QString(), {});
             // The first prompt is deleted so that findChild below finds the new one.
             delete prompt;
             enabledAfterEmpty = f->isVisible() && f->btnAcceptFile->isEnabled() && f->btnDenyFile->isEnabled() &&
                                 f->btnDenyWithMessage->isEnabled();
             f->btnDenyWithMessage->click();
             prompt = f->findChild<TfmAIPrompt *>();
             if (!prompt)
                 return true;
             prompt->edQuery->setPlainText(QStringLiteral("Use a constant instead"));
             prompt->btnSubmit->click();
             return true;
         },
         AIPreviewDeniedWithMessage, "Use a constant instead"},
    };
    for (const Row &row : rows) {
        // Each row runs its own modal preview under its own driver.
        TModalDriver driver({row.Act});
        QString message, final = QStringLiteral("stale");
        const int r = ShowAIChangePreview(QStringLiteral("a.txt"), QString(), QStringLiteral("proposal"), false,
                                          nullptr, message, final, true);
        EXPECT_FALSE(driver.Failed) << row.Name;
        EXPECT_EQ(r, row.Answer) << row.Name;
        EXPECT_EQ(message, QString::fromLatin1(row.Message)) << row.Name;
        // final starts as "stale", yet every way of denying leaves it holding the proposal.
        EXPECT_EQ(final, QStringLiteral("proposal")) << row.Name;
    }
    EXPECT_TRUE(disabledWhileAsked);
    EXPECT_TRUE(enabledAfterEmpty);
}

TEST_F(AIPreview, SelectionModeRemembersTheDiffPreference)
{
    // OK on "Complete" clears the preference; on "Diff" the page's contents
    // end the window and the preference is set; a diff-only window leaves it.
    AIPreviewPreferDiff = true;
    {
        TfmAIPreview form;
        // With AIPreviewPreferDiff set, a "javascript" preview opens on the diff tab with the
        // browser created, and shows OK instead of the file buttons.
        form.SetPreview(QStringLiteral("a = 1;\n"), QStringLiteral("javascript"), false);
        EXPECT_EQ(form.PageControl->currentWidget(), form.tsDiff);
        EXPECT_TRUE(form.WebkitBrowser);
        EXPECT_TRUE(form.btnOK->isVisibleTo(&form));
        EXPECT_FALSE(form.btnAcceptFile->isVisibleTo(&form));
        // Switching to "Complete" before OK makes OK clear the preference and return the text as
        // given.
        form.PageControl->setCurrentWidget(form.tsNormal);
        TModalDriver driver({[&] { if (!form.isVisible()) return false; form.btnOK->click(); return true; }});
        EXPECT_EQ(form.exec(), mrPreviewOK);
        EXPECT_FALSE(AIPreviewPreferDiff);
        EXPECT_EQ(form.GetPreview(), QStringLiteral("a = 1;\n"));
    }
    {
        TfmAIPreview form;
        form.SetPreview(QStringLiteral("b = 2;\n"), QStringLiteral("js"), false);
        // The previous block cleared the preference, so this preview opens on the normal tab.
        EXPECT_EQ(form.PageControl->currentWidget(), form.tsNormal);
        form.PageControl->setCurrentWidget(form.tsDiff);
        // The page answers "request_contents" itself (it got no texts: no
        // editor is active here).
        form.btnOK->click();
        // This step never finishes. Failed staying false shows that exec returned within the
        // step's time, through the page's answer rather than the driver's cancel.
        TModalDriver watchdog({[] { return false; }});
        EXPECT_EQ(form.exec(), mrPreviewOK);
        EXPECT_FALSE(watchdog.Failed);
        EXPECT_TRUE(AIPreviewPreferDiff);
        EXPECT_TRUE(form.SentToPage().contains(QStringLiteral("request_contents ")));
    }
    {
        TfmAIPreview form;
        form.SetPreview(QStringLiteral("c"), QString(), true);
        // With the last argument true, the first tab is hidden, and OK leaves the preference as it
        // was.
        EXPECT_FALSE(form.PageControl->isTabVisible(0));
        AIPreviewPreferDiff = false;
        form.btnOK->click();
        EXPECT_FALSE(AIPreviewPreferDiff);
    }
}
