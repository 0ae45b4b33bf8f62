// The first-run wizard on fixture layouts folders, off-screen.
#include "welcomewizard.h"
#include "fileassoc.h"

#include "appfolders.h"
#include "constants.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The fixture points the layouts folder at a temporary directory and saves the globals the wizard
// writes, so TearDown can put them back. The DPI hook reads the Dpi field on each call, so a test
// can change Dpi before it builds the wizard.
class Wizard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        OldLayouts = LayoutsFolder;
        OldDocType = DocType;
        OldStyle = UIStyle2;
        OldAssoc = Associations;
        LayoutsFolder = Dir.path() + u'/';
        WizardDpiHook = [this] { return Dpi; };
    }
    void TearDown() override
    {
        LayoutsFolder = OldLayouts;
        DocType = OldDocType;
        UIStyle2 = OldStyle;
        Associations = OldAssoc;
        // The hook put back returns 96, the same value as the fixture's default Dpi.
        WizardDpiHook = [] { return 96.0; };
    }
    void Put(const QString &Name, const QByteArray &Bytes)
    {
        QFile f(Dir.filePath(Name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    // Writes a 60x40 PNG filled with one colour, so the preview can be checked by sampling any one
    // pixel.
    void Picture(const QString &Name, QColor Colour)
    {
        QImage img(60, 40, QImage::Format_RGB32);
        img.fill(Colour);
        ASSERT_TRUE(img.save(Dir.filePath(Name), "PNG"));
    }
    QByteArray Read(const QString &Name) const
    {
        QFile f(Dir.filePath(Name));
        // A file that can't be opened reads as an empty array, so a missing file never equals
        // written content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList LayoutNames(const TfmWelcome &W) const
    {
        QStringList names;
        for (int i = 0; i < W.lstLayouts->count(); ++i)
            names << W.lstLayouts->item(i)->text();
        return names;
    }

    QTemporaryDir Dir;
    QString OldLayouts, OldDocType, OldAssoc;
    int OldStyle = 0;
    qreal Dpi = 96;
};

// With no pictures the list holds only Default and is disabled. With pictures, only names that
// have both a .png and a .lay file are listed, and Normal is preselected.
TEST_F(Wizard, LayoutListFromThePictures)
{
    {
        TfmWelcome w;
        EXPECT_EQ(LayoutNames(w), QStringList{QStringLiteral("Default")});
        EXPECT_FALSE(w.lstLayouts->isEnabled());
    }
    Picture(QStringLiteral("Default.png"), Qt::red);
    Put(QStringLiteral("Default.lay"), "x");
    Picture(QStringLiteral("Normal.png"), Qt::green);
    Put(QStringLiteral("Normal.lay"), "x");
    Picture(QStringLiteral("Alone.png"), Qt::blue);   // no layout file: not offered
    Picture(QStringLiteral("Wide.png"), Qt::blue);
    Put(QStringLiteral("Wide.lay"), "x");
    TfmWelcome w;
    EXPECT_EQ(LayoutNames(w), (QStringList{QStringLiteral("Default"), QStringLiteral("Normal"), QStringLiteral("Wide")}));
    EXPECT_TRUE(w.lstLayouts->isEnabled());
    EXPECT_EQ(w.lstLayouts->currentItem()->text(), QStringLiteral("Normal"));
    // The preview follows the selection.
    ASSERT_FALSE(w.imgPreview->pixmap().isNull());
    // Normal's picture is solid green, so the centre pixel of the preview is green; selecting row
    // 0 (Default, solid red) turns even a corner pixel red.
    EXPECT_EQ(w.imgPreview->pixmap().toImage().pixelColor(w.imgPreview->pixmap().width() / 2,
                                                          w.imgPreview->pixmap().height() / 2),
              QColor(Qt::green));
    w.lstLayouts->setCurrentRow(0);
    EXPECT_EQ(w.imgPreview->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
}

// Clicks Next through every page, checking the title, Back, and the caption of Next on each one,
// and saves a screenshot of each page under SCREENSHOT_DIR.
TEST_F(Wizard, NavigationTitlesAndScreenshots)
{
    TfmWelcome w;
    w.show();
    QTest::qWait(20);
    EXPECT_EQ(w.PageIndex(), 0);
    EXPECT_TRUE(w.lbTitle->text().isEmpty());
    EXPECT_FALSE(w.btnBack->isEnabled());
    const QStringList titles = {QString(),
                                QStringLiteral("Step 1: Choose primary file type"),
                                QStringLiteral("Step 2: Set file associations"),
                                QStringLiteral("Step 3: Choose workspace layout"),
                                QStringLiteral("Step 4: Choose interface style"),
                                QStringLiteral("Finish")};
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    for (int i = 0; i < w.PageCount(); ++i) {
        EXPECT_EQ(w.PageIndex(), i);
        EXPECT_EQ(w.lbTitle->text(), titles.value(i));
        EXPECT_EQ(w.btnBack->isEnabled(), i > 0);
        EXPECT_EQ(w.btnNext->text(), i == w.PageCount() - 1 ? QStringLiteral("&Finish") : QStringLiteral("&Next >"));
        QTest::qWait(10);
        const QImage img = w.grab().toImage();
        img.save(QStringLiteral(SCREENSHOT_DIR "/wizard_page%1.png").arg(i));
        // The title line shows text on every page but the first.
        const QImage title = w.lbTitle->grab().toImage();
        // The title counts as showing text if any pixel differs from the top-left pixel; on page
        // 0, where the title is empty, the grab is one colour.
        bool ink = false;
        for (int y = 0; y < title.height() && !ink; ++y)
            for (int x = 0; x < title.width() && !ink; ++x)
                ink = title.pixelColor(x, y) != title.pixelColor(0, 0);
        EXPECT_EQ(ink, i > 0) << i;
        // Next is not clicked on the last page, because there it is the Finish button.
        if (i < w.PageCount() - 1)
            w.btnNext->click();
    }
    // One Back from the last page lands on index PageCount - 2.
    w.btnBack->click();
    EXPECT_EQ(w.PageIndex(), w.PageCount() - 2);
    // The thank-you text names the product.
    EXPECT_EQ(w.lbThanks->text(), QStringLiteral("Thank you for choosing <B>Vellumo</B>!"));
}

// Finish keeps the chosen type and style, rewrites Default.lay from Normal.lay with the whole line
// LargeIcons=1 turned to 0 while Name=LargeIcons=1x is left alone, and replaces Default.lmd with
// Normal.lmd byte for byte.
TEST_F(Wizard, FinishAppliesTheChoices)
{
    Picture(QStringLiteral("Normal.png"), Qt::green);
    Put(QStringLiteral("Normal.lay"), "[Bars]\r\nLargeIcons=1\r\nName=LargeIcons=1x\r\n");
    QByteArray state("\x00\x01\xff\xfe\r\nLargeIcons=1\r\n", 18);
    Put(QStringLiteral("Normal.lmd"), state);
    Put(QStringLiteral("Default.lay"), "old lay");
    Put(QStringLiteral("Default.lmd"), "old lmd");
    DocType = QStringLiteral("CSS");
    UIStyle2 = 6;
    // With the hook reporting 144 DPI, the layout written has LargeIcons=0.
    Dpi = 144;
    int applied = 0;
    const TAssociationListHooks oldHooks = AssociationListHooks;
    // The Apply hook only counts calls, so the test never writes real associations; the old hooks
    // are restored right after Finish.
    AssociationListHooks.Apply = [&applied](QListWidget &) { ++applied; };
    TfmWelcome w;
    w.show();
    QTest::qWait(20);
    EXPECT_EQ(w.cbDocType->currentText(), QStringLiteral("CSS"));
    EXPECT_EQ(w.grpStyles->checkedId(), 6);
    w.Finish();
    AssociationListHooks = oldHooks;
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_EQ(applied, 0);   // the associations were not touched
    EXPECT_EQ(DocType, QStringLiteral("CSS"));
    EXPECT_EQ(UIStyle2, 6);
    EXPECT_EQ(Read(QStringLiteral("Default.lay")), QByteArray("[Bars]\r\nLargeIcons=0\r\nName=LargeIcons=1x\r\n"));
    EXPECT_EQ(Read(QStringLiteral("Default.lmd")), state);
}

TEST_F(Wizard, ChoicesOnThePages)
{
    // A saved style with no matching button leaves button 0 checked.
    UIStyle2 = 3;   // not offered: Flat Blue shows checked
    Associations = QStringLiteral("css,xml");
    int applied = 0;
    const TAssociationListHooks oldHooks = AssociationListHooks;
    AssociationListHooks.Apply = [&applied](QListWidget &) { ++applied; };
    TfmWelcome w;
    w.show();
    QTest::qWait(20);
    EXPECT_EQ(w.grpStyles->checkedId(), 0);
    ASSERT_EQ(w.lstAssoc->count(), 2);
    EXPECT_EQ(w.lstAssoc->item(0)->text(), QStringLiteral("CSS"));
    EXPECT_FALSE(w.FlagNeedAssoc);
    // Select All sets FlagNeedAssoc, and that flag is what makes Finish call Apply exactly once.
    w.btnSelectAll->click();
    EXPECT_TRUE(w.FlagNeedAssoc);
    // The text typed into the editable combo box becomes DocType, even though it was not chosen
    // from the list.
    w.cbDocType->setEditText(QStringLiteral("JS"));
    w.grpStyles->button(5)->setChecked(true);
    w.Finish();
    AssociationListHooks = oldHooks;
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(DocType, QStringLiteral("JS"));
    EXPECT_EQ(UIStyle2, 5);
    // Only "Default" listed: no layout file is written.
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("Default.lay"))));
}

TEST_F(Wizard, TheAssociationPageWorksOnTheProgramsAssociations)
{
    // The desktop's lists in a temporary home: CSS opens with this program.
    QTemporaryDir xdg;
    // The XDG variables point the desktop's MIME defaults at a temporary home; there text/css
    // opens with the program's desktop entry, so the CSS row starts checked and XML does not.
    ASSERT_TRUE(xdg.isValid());
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME"), oldData = qgetenv("XDG_DATA_HOME"),
                     oldDirs = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_HOME", xdg.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", xdg.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", xdg.filePath(QStringLiteral("none")).toUtf8());
    QDir().mkpath(xdg.filePath(QStringLiteral("config")));
    {
        QFile f(xdg.filePath(QStringLiteral("config/mimeapps.list")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Default Applications]\ntext/css=vellumo.desktop;\n");
    }
    Associations = QStringLiteral("css,xml");
    QStringList started;
    // The hook records the arguments instead of starting a program. After Finish they hold the
    // program name and then one entry per row in list order, for example XML=0 for the unchecked
    // row.
    StartAssociationProgramHook = [&started](const QString &, const QStringList &Args) { started = Args; };
    {
        TfmWelcome w;
        w.show();
        QTest::qWait(20);
        ASSERT_EQ(w.lstAssoc->count(), 2);
        EXPECT_EQ(w.lstAssoc->item(0)->checkState(), Qt::Checked);   // CSS
        EXPECT_EQ(w.lstAssoc->item(1)->checkState(), Qt::Unchecked); // XML
        EXPECT_FALSE(w.FlagNeedAssoc);
        // An invalid extension is refused; a valid one becomes a checked row.
        w.edAssocExt->setText(QStringLiteral("a/b"));
        // The text a/b is refused and left in the box; tpl is upper-cased, appended as a checked
        // row, cleared from the box, and it sets FlagNeedAssoc.
        w.btnAdd->click();
        EXPECT_EQ(w.lstAssoc->count(), 2);
        EXPECT_EQ(w.edAssocExt->text(), QStringLiteral("a/b"));
        w.edAssocExt->setText(QStringLiteral("tpl"));
        w.btnAdd->click();
        ASSERT_EQ(w.lstAssoc->count(), 3);
        EXPECT_EQ(w.lstAssoc->item(2)->text(), QStringLiteral("TPL"));
        EXPECT_EQ(w.lstAssoc->item(2)->checkState(), Qt::Checked);
        EXPECT_TRUE(w.edAssocExt->text().isEmpty());
        EXPECT_TRUE(w.FlagNeedAssoc);
        w.Finish();
    }
    StartAssociationProgramHook = nullptr;
    // The environment is restored before the ASSERT below, which could otherwise return early and
    // leave it changed.
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_CONFIG_DIRS", oldDirs);
    // Associations are written back as upper-case extensions joined by commas, with the added TPL
    // last.
    EXPECT_EQ(Associations, QStringLiteral("CSS,XML,TPL"));
    ASSERT_EQ(started.size(), 4);
    EXPECT_EQ(started[0], QStringLiteral("Vellumo"));
    EXPECT_EQ(started[2], QStringLiteral("XML=0"));
    EXPECT_TRUE(started[3].startsWith(QStringLiteral("TPL=")));
}

TEST_F(Wizard, SkipChangesOnlyShowWelcome)
{
    DocType = QStringLiteral("HTM");
    UIStyle2 = 2;
    ShowWelcome = true;
    const auto oldHook = WelcomeWizardHook;
    // The hook stands in for the wizard run by RunWelcomeWizardIfWanted. The zero-delay timer only
    // fires once exec's event loop is running, so the lambda changes the choices and presses Skip
    // on the open dialog.
    WelcomeWizardHook = [](QWidget *) {
        TfmWelcome w;
        QTimer::singleShot(0, &w, [&w] {
            w.cbDocType->setEditText(QStringLiteral("PHP"));
            w.grpStyles->button(7)->setChecked(true);
            w.btnSkip->click();
        });
        EXPECT_EQ(w.exec(), int(QDialog::Rejected));
    };
    RunWelcomeWizardIfWanted(nullptr);
    WelcomeWizardHook = oldHook;
    // Skip drops the choices made on the pages but still sets ShowWelcome to false.
    EXPECT_FALSE(ShowWelcome);
    EXPECT_EQ(DocType, QStringLiteral("HTM"));
    EXPECT_EQ(UIStyle2, 2);
}

TEST(WizardLayoutText, LargeIconsLinesOnly)
{
    // Only whole LargeIcons=1 lines change: LargeIcons=10 and XLargeIcons=1 stay, CRLF endings are
    // kept, and every match changes, including a last line with no newline.
    const struct { const char *In, *Out; } cases[] = {
        {"a\nLargeIcons=1\nb", "a\nLargeIcons=0\nb"},
        {"LargeIcons=1\r\n", "LargeIcons=0\r\n"},
        {"LargeIcons=10\n", "LargeIcons=10\n"},
        {"XLargeIcons=1\n", "XLargeIcons=1\n"},
        {"LargeIcons=1\nLargeIcons=1", "LargeIcons=0\nLargeIcons=0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LayoutWithoutLargeIcons(QString::fromLatin1(c.In)), QString::fromLatin1(c.Out)) << c.In;
}

} // namespace
