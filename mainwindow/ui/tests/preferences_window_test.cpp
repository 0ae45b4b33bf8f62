// The Preferences commands of the real main window.
#include "cmd_preferences.h"
#include "preferences.h"

#include "constants.h"
#include "dataactions.h"
#include "datamain.h"
#include "childform.h"
#include "documentarea.h"
#include "mainform.h"
#include "registry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

TEST(PreferencesWindow, TheCommandsOpenTheDialogAndOkReachesTheWindow)
{
    // The temporary directory takes the registry file, the layouts and settings folders and the
    // XDG state directory, so the window reads and writes nothing from the real user configuration
    // while it runs.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetRegistryFilePath(dir.filePath(QStringLiteral("registry.dat")));
    LayoutsFolder = dir.filePath(QStringLiteral("layouts")) + u'/';
    SettingsFolder = dir.filePath(QStringLiteral("settings")) + u'/';
    // The old value is kept so the end of the test can put it back; an empty value is treated as
    // unset and removed rather than written back.
    const QByteArray oldState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
    // ShowTabClose and StartOpen are globals, so their values are saved here and restored after
    // the inner block has destroyed the window.
    const bool tabClose = ShowTabClose;
    const int startOpen = StartOpen;
    StartOpen = 2;
    // The setting starts on, so unchecking it in the dialog is a change the test can observe.
    ShowTabClose = true;
    {
        // The inner block ends the window, actions and data before the globals are restored; the
        // window is reset explicitly first, and actions and data then go in reverse order of
        // creation.
        auto data = std::make_unique<TDataMain>();
        auto actions = std::make_unique<TDataActions>();
        auto window = std::make_unique<TQuarnfold>(*actions, QStringList());
        // The spy waits up to 5000 ms for FirstShowDone, so the commands below run only after the
        // first show has finished.
        QSignalSpy done(window.get(), &TQuarnfold::FirstShowDone);
        window->show();
        ASSERT_TRUE(done.wait(5000));
        // The close buttons are forced on, so the false expected later can only come from the OK
        // in the dialog.
        window->DocumentArea()->FirstTabZone()->SetCloseButtons(true);

        // Configure Browsers opens on the browsers page.
        QString page;
        // The expectation after Execute needs the page name already set, so Execute does not
        // return until the dialog closes; this zero-delay timer fires in the event loop that runs
        // meanwhile. An ASSERT inside the lambda only leaves the lambda.
        QTimer::singleShot(0, [&] {
            auto *d = TfmPreferences::Current();
            ASSERT_NE(d, nullptr);
            page = d->CurrentPageName();
            // Reject closes the dialog without applying anything, which lets Execute return.
            d->reject();
        });
        actions->FindAction(QStringLiteral("ActConfigureBrowsers"))->Execute();
        EXPECT_EQ(page.toStdString(), "Preview - Browsers");

        // Preferences: the tab close buttons go off with OK.
        QTimer::singleShot(0, [&] {
            auto *d = TfmPreferences::Current();
            ASSERT_NE(d, nullptr);
            // Control finds a control by its object name and returns a plain widget pointer, so it
            // is cast to QCheckBox before being unchecked.
            static_cast<QCheckBox *>(d->Control(QStringLiteral("chkShowTabClose")))->setChecked(false);
            QTest::mouseClick(d->btnOK, Qt::LeftButton);
        });
        actions->FindAction(QStringLiteral("ActPreferences"))->Execute();
        // Deferred deletions run only inside an event loop, so they are flushed here before
        // Current is expected to be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(TfmPreferences::Current(), nullptr); // freed when closed
        EXPECT_FALSE(ShowTabClose);
        EXPECT_FALSE(window->DocumentArea()->FirstTabZone()->tabsClosable());
        window->close();
        window.reset();
        // A second flush runs the window's deferred deletions before the globals and hooks below
        // are reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ShowTabClose = tabClose;
    StartOpen = startOpen;
    // PreferencesHooks is reset to its default, so later tests start without hooks.
    PreferencesHooks = {};
    SetRegistryFilePath(QString());
    if (oldState.isEmpty())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", oldState);
}
