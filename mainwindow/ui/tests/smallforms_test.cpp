// The splash window, the floating window, the about box and the open-URL
// dialog: their designed content, the floating window's docking and closing
// rules, and a language switch retranslating open windows.
#include "appfolders.h"
#include "datamain.h"
#include "linklabel.h"
#include "smallforms.h"
#include "startup.h"
#include "uitexts.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

TEST(Splash, BorderlessCentredAndPainted)
{
    TfmSplash splash;
    // The splash is 500 by 330 pixels and frameless. Its centre must lie within 2 pixels
    // (Manhattan distance) of the centre of the primary screen's available area.
    EXPECT_EQ(splash.size(), QSize(500, 330));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((splash.geometry().center() - area.center()).manhattanLength(), 2);
    // ShowAndPaint shows the window, and grab then renders it into an image for the pixel checks.
    splash.ShowAndPaint();
    EXPECT_TRUE(splash.isVisible());
    const QImage shot = splash.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(500, 330));
    // The border, the gradient (lighter at the top), and the white title.
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(0xF4, 0xBF, 0x75));
    EXPECT_GT(shot.pixelColor(10, 10).blue(), shot.pixelColor(10, 320).blue());
    // Counts pure white pixels over the full width for y from 60 to 159; more than 200 means the
    // title text was drawn there.
    int white = 0;
    for (int x = 0; x < 500; ++x)
        for (int y = 60; y < 160; ++y)
            white += shot.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_GT(white, 200);
}

TEST(Floating, OnlyDocumentsDockAndClosingStopsAtARefusal)
{
    // AcceptsDock is static, so documents are accepted and tool windows refused without any
    // instance.
    EXPECT_TRUE(TfmFloating::AcceptsDock(TDockClientKind::dkDocument));
    EXPECT_FALSE(TfmFloating::AcceptsDock(TDockClientKind::dkTool));

    TfmFloating floating;
    EXPECT_EQ(floating.windowTitle(), ApplicationTitle());
    EXPECT_TRUE(floating.isWindow());
    EXPECT_EQ(floating.FloatDockSite()->objectName(), QStringLiteral("FloatDockSite"));
    QWidget a, b, c;
    QStringList order;
    bool bRefuses = true;
    // Each document gets a close callback that records its name. b refuses while bRefuses is set.
    floating.RegisterDocument(&a, [&] { order << QStringLiteral("a"); return true; });
    floating.RegisterDocument(&b, [&] { order << QStringLiteral("b"); return !bRefuses; });
    floating.RegisterDocument(&c, [&] { order << QStringLiteral("c"); return true; });
    floating.show();
    // Closing asks the documents in reverse order of registration. c agrees and is removed, then b
    // refuses, so closing stops before a is asked. Two documents remain and the window stays open.
    EXPECT_FALSE(floating.close()); // b keeps a modified text
    EXPECT_EQ(order, (QStringList{QStringLiteral("c"), QStringLiteral("b")}));
    EXPECT_TRUE(floating.isVisible());
    EXPECT_EQ(floating.DocumentCount(), 2);
    bRefuses = false;
    order.clear();
    // On the second close, b and then a agree, so the window closes with no documents left.
    EXPECT_TRUE(floating.close());
    EXPECT_EQ(order, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(floating.DocumentCount(), 0);

    int moves = 0;
    // The callback counts only moves reported for the float dock site. Both a QTest move and an
    // explicitly sent MouseMove event are tried, and at least one must be reported.
    floating.DockSiteMouseMoved = [&](QWidget *site, const QPoint &) { moves += site == floating.FloatDockSite(); };
    floating.show();
    QTest::mouseMove(floating.FloatDockSite(), QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(6, 6), QPointF(6, 6), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(floating.FloatDockSite(), &move);
    EXPECT_GE(moves, 1);
}

TEST(About, TitleWithAmpersandShowsOnceAndLinksGetTheProductPages)
{
    const QString oldName = QGuiApplication::applicationDisplayName();
    // A display name with an ampersand checks that the title label shows it as plain text with no
    // buddy, so the & is shown as it is. The old name is restored at the end.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tom & Jerry Edit"));
    TfmAbout about;
    EXPECT_EQ(about.lbTitle->text(), QStringLiteral("Tom & Jerry Edit"));
    EXPECT_EQ(about.lbTitle->buddy(), nullptr);
    EXPECT_EQ(about.lbTitle->textFormat(), Qt::PlainText);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_TRUE(about.lbVersion->text().startsWith(QStringLiteral("Version ")));
    EXPECT_TRUE(about.lbVersion->text().endsWith(u')'));
    EXPECT_TRUE(about.lbVersion->text().contains(QStringLiteral(" (")));
    EXPECT_EQ(about.lbHomepage->text(), QStringLiteral("Website Home"));
    EXPECT_EQ(about.lbSupport->text(), QStringLiteral("Customer Support"));
    EXPECT_EQ(about.lbForum->text(), QStringLiteral("Customer Community Forum"));
    EXPECT_TRUE(about.mmCredits->isReadOnly());
    about.show();
    EXPECT_EQ(about.lbHomepage->Address(), strURLGeneral);
    EXPECT_EQ(about.lbSupport->Address(), strURLSupport);
    EXPECT_EQ(about.lbForum->Address(), strURLForum);
    QTest::mouseClick(about.btnOK, Qt::LeftButton);
    EXPECT_EQ(about.result(), QDialog::Accepted);
    QGuiApplication::setApplicationDisplayName(oldName);
}

TEST(OpenUrl, SuggestsFreesItselfAndOpensTheListWithArrowKeys)
{
    // QPointer becomes null once the dialog is deleted, which lets the end of the test see that
    // Cancel made the dialog free itself.
    QPointer<TfmURL> dialog = new TfmURL;
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Open URL"));
    EXPECT_EQ(dialog->gbAddress->title(), QStringLiteral("Enter address"));
    EXPECT_TRUE(dialog->btnOK->isDefault());
    dialog->SetHistory({QStringLiteral("https://example.com/a"), QStringLiteral("https://example.org/")});
    // Url is empty until something is typed, even with history entries present.
    EXPECT_TRUE(dialog->Url().isEmpty());
    dialog->show();
    // The Down arrow opens the combo box's list of history entries.
    QTest::keyClick(dialog->cbxURL, Qt::Key_Down);
    EXPECT_TRUE(dialog->cbxURL->view()->isVisible());
    dialog->cbxURL->hidePopup();
    dialog->cbxURL->setEditText(QStringLiteral("  https://typed.example/  "));
    // Url trims leading and trailing spaces from the typed text.
    EXPECT_EQ(dialog->Url(), QStringLiteral("https://typed.example/"));
    QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // The dialog's deletion is deferred, so those events are flushed before the pointer is
    // checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST(Retranslation, ALanguageSwitchReachesOpenWindows)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Languages.sib"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The Deutsch section translates the URL dialog's caption and group box, the about box caption
    // and the Document string. Its non-ASCII text is written as raw bytes.
    f.write("[Deutsch]\nfmURL.Caption=URL \xC3\xB6" "ffnen\nfmURL.gbAddress.Caption=Adresse eingeben\n"
            "fmAbout.Caption=Info\nDocument=Unbenannt\n");
    f.close();
    TDataMain data;
    // Installing the retranslation connects the language switch in data to the open windows. It
    // has to happen before SetActiveLanguage for the windows to be updated.
    InstallWindowRetranslation(data);
    data.siLang1.SetFileName(file);
    // The dialog is created with new and closed at the end, relying on it freeing itself as the
    // previous test shows.
    TfmURL *url = new TfmURL;
    TfmAbout about;
    url->show();
    data.siLang1.SetActiveLanguage(QStringLiteral("Deutsch"));
    EXPECT_EQ(url->windowTitle(), QStringLiteral("URL öffnen"));
    EXPECT_EQ(url->gbAddress->title(), QStringLiteral("Adresse eingeben"));
    // The Cancel button has no entry in the file, so it keeps its English text.
    EXPECT_EQ(url->btnCancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Info"));
    // The global Document string is retranslated too, and switching back to English restores
    // Untitled.
    EXPECT_EQ(Document, QStringLiteral("Unbenannt"));
    data.siLang1.SetActiveLanguage(QStringLiteral("English"));
    EXPECT_EQ(url->windowTitle(), QStringLiteral("Open URL"));
    EXPECT_EQ(Document, QStringLiteral("Untitled"));
    url->close();
}

} // namespace
