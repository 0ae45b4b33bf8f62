/*
 * Gives each document-window test a shown main window holding a document area, with the document
 * hooks replaced by scripted ones: prompts are answered from the Answers queue and recorded, Save
 * As takes names from SaveAsAnswers, and the temp timer hook starts a single-shot timer that
 * activates the active child. Tests write bytes into a temporary directory and open the path, then
 * call Settle or Flush to run pending layouts and deferred deletions. TearDown closes every open
 * window without questions, checks that no window and no queued answer is left, and resets hooks
 * and manager state.
 */
#pragma once
// A host window with the document area, the shared parsers, a scripted
// prompt service and Save As service, and file helpers for the document
// window tests.
#include "childform.h"
#include "childformmanager.h"
#include "documentarea.h"
#include "documentdialogs.h"
#include "doctext.h"
#include "hooks.h"
#include "qf_documents.h"
#include "sharedparsers.h"

#include "easyeditwidget.h"
#include "easysource.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <ostream>

// Makes gtest print QStrings in quotes in failure messages.
inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }

class DocWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Hooks and manager state are reset first so nothing carries over from an earlier test.
        ResetDocumentHooks();
        ResetDocumentManagerState();
        DocumentPromptHook = [this](TDocPromptKind, const QString &Text, int Buttons) {
            Asked << Text;
            AskedButtons << Buttons;
            // A question with nothing queued fails the test but still answers, with Cancel when
            // offered and otherwise No, so the code under test can go on.
            if (Answers.empty()) {
                ADD_FAILURE() << "unexpected question: " << Text.toStdString();
                return (Buttons & dpbCancel) ? dpbCancel : dpbNo;
            }
            const TDocPromptButton a = Answers.front();
            Answers.pop_front();
            return a;
        };
        SaveAsDialogHook = [this](const TSaveAsRequest &Request, TSaveAsAnswer &Answer) {
            // With no queued name the hook returns false; a given name keeps the request's
            // encoding index.
            SaveAsRequests << Request.Title;
            if (SaveAsAnswers.empty())
                return false;
            Answer.FileName = SaveAsAnswers.front();
            Answer.EncodingIndex = Request.EncodingIndex;
            SaveAsAnswers.pop_front();
            return true;
        };
        Host = std::make_unique<QMainWindow>();
        Area = new TDocumentArea(Host.get());
        Host->setCentralWidget(Area);
        // Only this test's host counts as the document host window.
        IsDocumentHostWindowHook = [this](const QWidget *w) { return w == Host.get(); };
        StartTmpTimerHook = [this] { TmpTimer.start(200); };
        TmpTimer.setSingleShot(true);
        // On timeout the window active at that moment is activated, not the one that started the
        // timer.
        QObject::connect(&TmpTimer, &QTimer::timeout, [] {
            if (TChildForm *w = DocumentManager().ActiveChild())
                w->OnActivateTimer();
        });
        Host->resize(800, 500);
        Host->show();
        ASSERT_TRUE(Dir.isValid());
    }

    void TearDown() override
    {
        // Whatever is still open closes without questions.
        for (TChildForm *w : DocumentManager().Children()) {
            // Clearing the modified flag keeps CloseWindow from asking; a question here would hit
            // an empty Answers queue and fail.
            w->EditSource()->SetModified(false);
            w->CloseWindow();
        }
        Flush();
        TmpTimer.stop();
        // The host, and with it the area, is destroyed between two flushes so deletions it posts
        // are run.
        Host.reset();
        Flush();
        EXPECT_EQ(DocumentManager().FormCount(), 0);
        // Any answer left in the queue means a question the test expected was never asked.
        EXPECT_TRUE(Answers.empty()) << "questions expected but not asked: " << Answers.size();
        ResetDocumentHooks();
        ResetDocumentManagerState();
        SaveAsDialogHook = nullptr;
    }

    // Deletes closed windows.
    static void Flush()
    {
        // Flushed on both sides of processEvents because handlers run there can post further
        // deletions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Lets pending layouts run.
    void Settle()
    {
        // Three rounds give layouts that post new layout requests a chance to run as well.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    QString Write(const QString &Name, const QByteArray &Bytes)
    {
        const QString path = Dir.filePath(Name);
        QFile f(path);
        // Truncate overwrites a file of the same name left earlier in the test.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Bytes);
        return path;
    }
    QByteArray Read(const QString &Path)
    {
        QFile f(Path);
        // An unreadable path gives an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TChildForm *Open(const QString &Name, const QByteArray &Bytes)
    {
        const QString path = Write(Name, Bytes);
        EXPECT_TRUE(OpenFile(path, false));
        // Null when opening failed and no document has this path.
        return FindDocumentByFileName(path);
    }

    // Types Text at the caret of the window's editor.
    static void Type(TChildForm *W, const QString &Text) { QTest::keyClicks(W->Editor, Text); }

    // The tab text of the window's panel.
    static QString TabText(TChildForm *W)
    {
        TDocumentPanel *p = W->Panel();
        // An empty string for a window without a panel or tab zone.
        if (!p || !p->TabZone())
            return QString();
        return p->TabZone()->tabText(p->TabZone()->indexOf(p));
    }

    TSharedParsers Parsers;
    QTemporaryDir Dir;
    std::unique_ptr<QMainWindow> Host;
    TDocumentArea *Area = nullptr;
    QTimer TmpTimer;
    // Consumed front first by the prompt hook, one answer per question.
    std::deque<TDocPromptButton> Answers;
    // Asked and AskedButtons grow together, one entry per question asked.
    QStringList Asked;
    QList<int> AskedButtons;
    std::deque<QString> SaveAsAnswers;
    QStringList SaveAsRequests;
};
