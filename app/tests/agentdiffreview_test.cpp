// An agent's proposed file change reviewed in the running program: the
// answers of openDiff for each decision of the user (reject, accept as
// proposed, edit on the page first), the reviews closed from the agent's
// side (close_tab, closeAllDiffTabs, a cancelled request, a lost
// connection; cancels keyed per connection), revealing the first change of
// an open document and navigating back, and a new file's review.
#include "agentdiffreview.h"
#include "agentbridge.h"
#include "agentmcp.h"
#include "childform.h"
#include "easysource.h"
#include "qf_documents.h"
#include "agentreview.h"
#include "easyeditwidget.h"
#include "frmaipreview.h"
#include "programharness.h"
#include "wsagent.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QWebEnginePage>

namespace {

// Returns the review dialog only while it is on screen, so a hidden dialog counts as no review at
// all; the steps below use this to wait for the dialog to appear.
TfmAIPreview *ShownReview()
{
    TfmAIPreview *f = ShownAIChangePreview();
    return f && f->isVisible() ? f : nullptr;
}

// Ready once the dialog's page has loaded and its title starts with "diff-ready". Steps that click
// Accept or run script wait on this, so they never act on a half-built page.
bool ReviewPageDrawn()
{
    TfmAIPreview *f = ShownReview();
    return f && f->PageLoaded() && f->Page()->title().startsWith(u"diff-ready");
}

// Runs Script in the dialog's page and pumps events until the callback fires or 10 seconds pass.
// On a timeout it returns an empty QVariant, so a caller reading toBool() gets false.
QVariant ReviewEval(TfmAIPreview *Form, const QString &Script)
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
    // Events are processed in slices of at most 5 ms, so the elapsed-time check runs often and the
    // wait ends soon after the answer arrives.
    while (!state->first && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return state->second;
}

// The old and new paths are the same file, so the review compares the file with the proposal. The
// tab name is what close_tab later matches against.
TAIJson OpenDiffArgs(const QString &File, const QString &Contents, const QString &Tab)
{
    return TAIJson::object({{"old_file_path", File.toStdString()},
                            {"new_file_path", File.toStdString()},
                            {"new_file_contents", Contents.toStdString()},
                            {"tab_name", Tab.toStdString()}});
}

// Collects the "text" of each content item, in order. A missing answer or one without "content"
// gives an empty list, which is how the unanswered rows compare with an empty Answer.
QStringList Texts(const std::optional<TAIJson> &Result)
{
    QStringList texts;
    if (Result && Result->contains("content"))
        for (const TAIJson &c : (*Result)["content"])
            texts << AIJsonString(c["text"]);
    return texts;
}

// Two agent connections; the reviews only compare them.
struct TConnectionIds
{
    // Only the addresses of A and B are used: two separate members give two distinct connection
    // pointers. Their values are never read.
    char A = 0, B = 0;
    TWsConn *ConnA() { return reinterpret_cast<TWsConn *>(&A); }
    TWsConn *ConnB() { return reinterpret_cast<TWsConn *>(&B); }
};

} // namespace

TEST(AgentDiffReview, EachDecisionGivesItsAnswer)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString current = QStringLiteral("const a = 1;\nconst b = 2;\n");
    const QString file = h.WriteFile(QStringLiteral("site/app.js"), current.toUtf8());
    const QString proposal = QStringLiteral("const a = 1;\nconst b = 3;\n");
    TAgentDiffReviews reviews;
    TConnectionIds ids;
    auto shown = [] { return ShownReview() != nullptr; };
    // Builds two steps: wait until the diff page is drawn, then act on the shown dialog. The act
    // returns true, so it counts as done after one run.
    auto pageThen = [](std::function<void(TfmAIPreview *)> Act) -> QList<std::function<bool()>> {
        return {[] { return ReviewPageDrawn(); }, [Act] {
                    Act(ShownReview());
                    return true;
                }};
    };
    // One decision per row. Name also makes the tab name "t-" + Name, which the reject and close
    // answers echo. Answered is false when ToolOpenDiff returns no value. Note says whether the
    // user-edit note file must exist afterwards.
    const struct Row
    {
        const char *Name;
        QList<std::function<bool()>> Steps;
        bool Answered;
        QStringList Answer;
        bool Note;
    } rows[] = {
        {"reject", {[&] { if (!shown()) return false; ShownReview()->btnDenyFile->click(); return true; }}, true,
         {"DIFF_REJECTED", "t-reject"}, false},
        {"accept as proposed", pageThen([](TfmAIPreview *F) { F->btnAcceptFile->click(); }), true,
         {"FILE_SAVED", proposal}, false},
        {"accept edited",
         pageThen([](TfmAIPreview *F) {
             // Finds the merge view's right-hand editor (.cm-merge-b, the proposal) and appends a
             // line at the end of its document. The saved answer is then the proposal plus "const
             // c = 4;\n", and the edit note is written.
             ReviewEval(F, QStringLiteral("(function(){var v=DiffKit.EditorView.findFromDOM(document.querySelector("
                                          "'.cm-merge-b'));v.dispatch({changes:{from:v.state.doc.length,"
                                          "insert:'const c = 4;\\n'}});})()"));
             F->btnAcceptFile->click();
         }),
         true, {"FILE_SAVED", proposal + QStringLiteral("const c = 4;\n")}, true},
        {"close_tab",
         {[&] {
             if (!shown())
                 return false;
             // A close_tab for another tab name still answers TAB_CLOSED but must leave this
             // review open. Only the matching "t-close_tab" ends it, and openDiff then answers
             // DIFF_REJECTED with that tab name.
             EXPECT_EQ(Texts(reviews.ToolCloseTab(TAIJson::object({{"tab_name", "other"}}))),
                       QStringList{"TAB_CLOSED"});
             EXPECT_TRUE(shown());
             EXPECT_EQ(Texts(reviews.ToolCloseTab(TAIJson::object({{"tab_name", "t-close_tab"}}))),
                       QStringList{"TAB_CLOSED"});
             return true;
         }},
         true, {"DIFF_REJECTED", "t-close_tab"}, false},
        {"closeAllDiffTabs",
         {[&] {
             if (!shown())
                 return false;
             EXPECT_EQ(Texts(reviews.ToolCloseAllDiffTabs()), QStringList{"CLOSED_ALL_DIFF_TABS"});
             return true;
         }},
         true, {"DIFF_REJECTED", "t-closeAllDiffTabs"}, false},
        {"cancelled",
         {[&] {
             if (!shown())
                 return false;
             // The same id on another connection is another request.
             reviews.CancelRequest(ids.ConnB(), QStringLiteral("7"));
             EXPECT_TRUE(shown());
             // Same connection and same request id as the openDiff call: the review closes and
             // ToolOpenDiff returns no value.
             reviews.CancelRequest(ids.ConnA(), QStringLiteral("7"));
             return true;
         }},
         false, {}, false},
        {"connection lost",
         {[&] {
             if (!shown())
                 return false;
             // A lost connection cancels only that connection's reviews, so dropping B leaves A's
             // review shown until A itself goes.
             reviews.CancelDiffsOf(ids.ConnB());
             EXPECT_TRUE(shown());
             reviews.CancelDiffsOf(ids.ConnA());
             return true;
         }},
         false, {}, false},
    };
    // Every row opens the same file with request id "7" on connection A. The rows can reuse the id
    // only because each review is gone before the next row starts.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Name);
        // The note is removed first, so the note left by "accept edited" is not counted for a
        // later row.
        QFile::remove(EditNoteFile());
        // The steps are set up before ToolOpenDiff, because the call returns only once the review
        // has ended. The steps are what drive the open dialog.
        TModalSteps steps(row.Steps);
        const std::optional<TAIJson> answer =
            reviews.ToolOpenDiff(ids.ConnA(), QStringLiteral("7"),
                                 OpenDiffArgs(file, proposal, QStringLiteral("t-") + QString::fromLatin1(row.Name)));
        EXPECT_FALSE(steps.Failed);
        EXPECT_TRUE(steps.Finished());
        EXPECT_EQ(answer.has_value(), row.Answered);
        EXPECT_EQ(Texts(answer), row.Answer);
        // No review stays registered, whichever way it ended, including a cancel.
        EXPECT_EQ(reviews.Count(), 0);
        EXPECT_EQ(ShownReview(), nullptr);
        EXPECT_EQ(QFileInfo::exists(EditNoteFile()), row.Note);
        if (row.Note) {
            QFile note(EditNoteFile());
            ASSERT_TRUE(note.open(QIODevice::ReadOnly));
            // The note holds exactly the text UserEditNote gives for this file.
            EXPECT_EQ(QString::fromUtf8(note.readAll()), UserEditNote(file));
        }
        // The agent writes the file, not the IDE.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()), current);
    }
    // No path at all.
    EXPECT_EQ(Texts(reviews.ToolOpenDiff(ids.ConnA(), QStringLiteral("8"),
                                         TAIJson::object({{"new_file_contents", "x"}}))),
              QStringList{"openDiff: no file path provided"});
}

TEST(AgentDiffReview, AnAcceptedChangeFarDownIsShownAndNavigatingBackReturns)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    QStringList lines;
    for (int i = 1; i <= 400; ++i)
        lines << QStringLiteral("line %1").arg(i);
    const QString text = lines.join(u'\n') + u'\n';
    const QString file = h.WriteFile(QStringLiteral("site/long.txt"), text.toUtf8());
    ASSERT_NE(h.Open(file), nullptr);
    // The caret position that navigating back must restore.
    h.SetCaret(2, 3);
    const int rows = h.Editor()->Editor().GetPageSize().y();
    ASSERT_GT(rows, 5);
    ASSERT_LT(rows, 299);
    lines[299] = QStringLiteral("line 300 changed");
    const QString proposal = lines.join(u'\n') + u'\n';
    TAgentDiffReviews reviews;
    bool sawDocumentText = false;
    TModalSteps steps({[] { return ReviewPageDrawn(); },
                       [&] {
                           // The left side is the open document's text.
                           sawDocumentText = ReviewEval(ShownReview(), QStringLiteral(
                                                            "document.querySelector('.cm-merge-a .cm-content')"
                                                            ".innerText.indexOf('line 1\\n')===0"))
                                                 .toBool();
                           ShownReview()->btnAcceptFile->click();
                           return true;
                       }});
    // A null connection: the review is not tied to any agent connection.
    const std::optional<TAIJson> answer =
        reviews.ToolOpenDiff(nullptr, QStringLiteral("1"), OpenDiffArgs(file, proposal, QStringLiteral("long")));
    EXPECT_FALSE(steps.Failed);
    EXPECT_TRUE(sawDocumentText);
    EXPECT_EQ(Texts(answer), (QStringList{"FILE_SAVED", proposal}));
    // Line 300 (index 299) is in the middle of the view.
    EXPECT_EQ(h.Caret(), QPoint(0, 299));
    EXPECT_EQ(h.Editor()->Editor().FirstVisibleLine(), 299 - rows / 2);
    // Navigating back returns from the revealed change to the caret set before the review.
    ASSERT_TRUE(h.Run(QStringLiteral("ActNavigateBack")));
    EXPECT_EQ(h.Caret(), QPoint(2, 3));
}

TEST(AgentDiffReview, ANewFileIsReviewedWhole)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    // The path is only computed, not written: the file and its "new" folder do not exist.
    const QString file = h.Path(QStringLiteral("site/new/fresh.css"));
    TAgentDiffReviews reviews;
    bool newForm = false;
    TModalSteps steps({[&] {
        TfmAIPreview *f = ShownReview();
        if (!f)
            return false;
        // A new file's review has its own title and no diff tab, no browser view and no
        // deny-with-message button.
        newForm = f->windowTitle() == QStringLiteral("Create New File: fresh.css") &&
                  !f->PageControl->isTabVisible(f->PageControl->indexOf(f->tsDiff)) && !f->WebkitBrowser &&
                  !f->btnDenyWithMessage->isVisible();
        f->btnAcceptFile->click();
        return true;
    }});
    const std::optional<TAIJson> answer = reviews.ToolOpenDiff(
        nullptr, QStringLiteral("2"), OpenDiffArgs(file, QStringLiteral("a { color: red; }"), QStringLiteral("new")));
    EXPECT_FALSE(steps.Failed);
    EXPECT_TRUE(newForm);
    EXPECT_EQ(Texts(answer), (QStringList{"FILE_SAVED", "a { color: red; }"}));
    // Accepting answers with the contents but creates nothing. The agent, not the IDE, writes the
    // file.
    EXPECT_FALSE(QFileInfo::exists(file));
}

namespace {

// The WebSocket answers are JSON-RPC messages, so the content sits under "result". Any part
// missing gives an empty list.
QStringList AnswerTexts(const std::optional<TAIJson> &Message)
{
    QStringList texts;
    if (Message && Message->contains("result") && (*Message)["result"].contains("content"))
        for (const TAIJson &c : (*Message)["result"]["content"])
            texts << AIJsonString(c["text"]);
    return texts;
}

} // namespace

// The same reviews over the agent server's WebSocket, as Claude Code asks
// for them: the accepted proposal comes back byte for byte; a cancelled
// request and a dropped connection close the dialog unanswered; close_tab,
// handled while the dialog is open, answers at once and the review answers
// DIFF_REJECTED.
TEST(AgentDiffReview, OverTheAgentServersWebSocket)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    EnsureAgentServers();
    ASSERT_TRUE(AgentServerRunning());
    // CRLF line ends and trailing spaces in the proposal check that the accepted text comes back
    // byte for byte.
    const QString file = h.WriteFile(QStringLiteral("site/page.html"), "<p>one</p>\r\n<p>two</p>\r\n");
    const QString proposal = QStringLiteral("<p>one</p>\r\n<p>zwei</p>   \r\n");
    const TAIJson args = OpenDiffArgs(file, proposal, QStringLiteral("page-tab"));

    {
        TWsAgent agent;
        ASSERT_TRUE(h.WaitFor([&] { return agent.Lines.contains(QStringLiteral("OPEN")); }, 10000));
        // Accepted on the page as proposed.
        TModalSteps steps({[] { return ReviewPageDrawn(); },
                           [] {
                               ShownReview()->btnAcceptFile->click();
                               return true;
                           }});
        agent.Call(1, "openDiff", args);
        ASSERT_TRUE(h.WaitFor([&] { return agent.Answer(1).has_value(); }, 30000));
        EXPECT_FALSE(steps.Failed);
        EXPECT_EQ(AnswerTexts(agent.Answer(1)), (QStringList{"FILE_SAVED", proposal}));

        // close_tab while the review is open: it answers at once, the review
        // as rejected.
        TModalSteps closing({[&] {
                                 if (!ShownReview())
                                     return false;
                                 agent.Call(3, "close_tab", TAIJson::object({{"tab_name", "page-tab"}}));
                                 return true;
                             },
                             [&] { return agent.Answer(3).has_value(); }});
        agent.Call(2, "openDiff", args);
        ASSERT_TRUE(h.WaitFor([&] { return agent.Answer(2).has_value(); }, 30000));
        EXPECT_FALSE(closing.Failed);
        EXPECT_EQ(AnswerTexts(agent.Answer(3)), QStringList{"TAB_CLOSED"});
        EXPECT_EQ(AnswerTexts(agent.Answer(2)), (QStringList{"DIFF_REJECTED", "page-tab"}));

        // Cancelled by the agent: the dialog closes, no answer ever comes.
        TModalSteps cancel({[&] {
            if (!ShownReview())
                return false;
            // Cancels request 4 the way an MCP client does, by request id on this connection.
            agent.Send(QStringLiteral(
                R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":4}})"));
            return true;
        }});
        agent.Call(4, "openDiff", args);
        ASSERT_TRUE(h.WaitFor([&] { return cancel.Finished() && !ShownReview(); }, 30000));
        // Answer 5 is awaited so that any late answer to request 4 has had its chance to arrive
        // before its absence is checked.
        agent.Call(5, "closeAllDiffTabs", TAIJson::object());
        ASSERT_TRUE(h.WaitFor([&] { return agent.Answer(5).has_value(); }, 10000));
        EXPECT_FALSE(agent.Answer(4).has_value());

        // The connection drops while the dialog is open.
        TModalSteps drop({[&] {
            if (!ShownReview())
                return false;
            agent.Send(QStringLiteral("close"));
            return true;
        }});
        agent.Call(6, "openDiff", args);
        ASSERT_TRUE(h.WaitFor([&] { return drop.Finished() && !ShownReview(); }, 30000));
        EXPECT_FALSE(drop.Failed);
        EXPECT_FALSE(agent.Answer(6).has_value());
        // The dropped connection's review is unregistered from the server as well, not just closed
        // on screen.
        EXPECT_EQ(AgentServer()->FActiveDiffs.Count(), 0);
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // None of the reviews wrote the file, the accepted one included.
    EXPECT_EQ(f.readAll(), QByteArray("<p>one</p>\r\n<p>two</p>\r\n"));
}

// The tool bridge of a Codex session reviews and then saves the accepted
// file itself (also into a new folder); its guards refuse to save over a
// document or a file that changed while the user reviewed; a rejection
// carries the user's message; a cancelled review and close_tab close the
// dialog.
TEST(AgentDiffReview, TheBridgeSavesTheAcceptedFileItself)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    const QString root = h.Path(QStringLiteral("proj"));
    const QString existing = h.WriteFile(QStringLiteral("proj/main.js"), "let x = 1;\n");
    // The bridge works below "proj". Unlike the MCP reviews, it saves accepted files itself.
    TIDEAgentBridge bridge(root);
    // Request Id also names the tab "tab-" + Id, so the review of request 7 is the one that
    // close_tab "tab-7" closes.
    auto call = [&](const QString &Id, const QString &Path, const QString &Contents) {
        const ojson args = OpenDiffArgs(Path, Contents, QStringLiteral("tab-") + Id);
        return Texts(bridge.Call(Id, QStringLiteral("openDiff"), &args, QString()));
    };
    auto accept = [] {
        if (!ShownReview())
            return false;
        ShownReview()->btnAcceptFile->click();
        return true;
    };
    auto readFile = [](const QString &File) {
        QFile f(File);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
    };
    // The third text of every save answer, telling the agent not to write the file again.
    const QString savedNote = QStringLiteral("The IDE saved this content. Respect any user changes and do not write it again.");

    // A new file in a folder that does not exist yet.
    {
        TModalSteps steps({accept});
        // Two folder levels that do not exist yet: the save must create them.
        const QString fresh = root + QStringLiteral("/lib/new/util.js");
        EXPECT_EQ(call(QStringLiteral("1"), fresh, QStringLiteral("export const y = 2;\n")),
                  (QStringList{"FILE_SAVED", "export const y = 2;\n", savedNote}));
        EXPECT_FALSE(steps.Failed);
        EXPECT_EQ(readFile(fresh), QStringLiteral("export const y = 2;\n"));
    }
    // An existing file, accepted on the diff page: saved by the IDE, the
    // document open and saved.
    {
        TModalSteps steps({[] { return ReviewPageDrawn(); }, accept});
        EXPECT_EQ(call(QStringLiteral("2"), existing, QStringLiteral("let x = 2;\n")),
                  (QStringList{"FILE_SAVED", "let x = 2;\n", savedNote}));
        EXPECT_FALSE(steps.Failed);
        EXPECT_EQ(readFile(existing), QStringLiteral("let x = 2;\n"));
        ASSERT_NE(FindDocumentByFileName(existing), nullptr);
        // After the IDE saves, the file is open as a document with no unsaved changes.
        EXPECT_FALSE(FindDocumentByFileName(existing)->EditSource()->Modified());
    }
    // The guards: the open document edited, the file rewritten on disk.
    {
        TModalSteps steps({[&] {
                               if (!ShownReview())
                                   return false;
                               // Typing into the open document while the dialog is up trips the
                               // editor guard. Nothing is saved, so the file keeps "let x = 2;".
                               FindDocumentByFileName(existing)->Editor->Editor().SetSelText(QStringLiteral("// mine\n"));
                               return true;
                           },
                           accept});
        EXPECT_EQ(call(QStringLiteral("3"), existing, QStringLiteral("let x = 3;\n")),
                  QStringList{"Editor changed during review. Read it again and propose a fresh diff."});
        EXPECT_EQ(readFile(existing), QStringLiteral("let x = 2;\n"));
    }
    {
        const QString other = h.WriteFile(QStringLiteral("proj/other.js"), "a\n");
        TModalSteps steps({[&] {
                               if (!ShownReview())
                                   return false;
                               // The file is rewritten on disk behind the review, so the disk
                               // guard refuses the save and leaves "b\n".
                               h.WriteFile(QStringLiteral("proj/other.js"), "b\n");
                               return true;
                           },
                           accept});
        EXPECT_EQ(call(QStringLiteral("4"), other, QStringLiteral("c\n")),
                  QStringList{"File changed on disk during review. Read it again."});
        EXPECT_EQ(readFile(other), QStringLiteral("b\n"));
    }
    // Denied with a message; cancelled; closed by close_tab.
    {
        TModalSteps steps({[&] {
            TfmAIPreview *f = ShownReview();
            if (!f)
                return false;
            EXPECT_TRUE(f->btnDenyWithMessage->isVisible());
            // A denial message set on the form, then the dialog ended with mrPreviewAbort. The
            // answer carries the message as its second text.
            f->DenialMessage = QStringLiteral("keep it");
            f->done(mrPreviewAbort);
            return true;
        }});
        EXPECT_EQ(call(QStringLiteral("5"), existing, QStringLiteral("z\n")), (QStringList{"DIFF_REJECTED", "keep it"}));
    }
    {
        TModalSteps steps({[&] {
            if (!ShownReview())
                return false;
            // An unknown id cancels nothing and the review stays shown. Only id "6" ends it, with
            // the cancelled text.
            bridge.CancelRequest(QStringLiteral("other-id"));
            EXPECT_NE(ShownReview(), nullptr);
            bridge.CancelRequest(QStringLiteral("6"));
            return true;
        }});
        EXPECT_EQ(call(QStringLiteral("6"), existing, QStringLiteral("z\n")),
                  QStringList{"Diff review was cancelled; no file was saved."});
    }
    {
        TModalSteps steps({[&] {
            if (!ShownReview())
                return false;
            // Targets the review of request 7 through its tab name. The close_tab call itself runs
            // as request 8.
            const ojson args = ojson{{"tab_name", "tab-7"}};
            EXPECT_EQ(Texts(bridge.Call(QStringLiteral("8"), QStringLiteral("close_tab"), &args, QString())),
                      QStringList{"TAB_CLOSED"});
            return true;
        }});
        // Closed by close_tab, the review is rejected with an empty message.
        EXPECT_EQ(call(QStringLiteral("7"), existing, QStringLiteral("z\n")), (QStringList{"DIFF_REJECTED", ""}));
    }
    // After the guarded and refused reviews the file on disk still starts with the content saved
    // by request 2.
    EXPECT_TRUE(readFile(existing).startsWith(QStringLiteral("let x = 2;")));
}
