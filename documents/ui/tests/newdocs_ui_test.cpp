// New documents, the template dialog and the page wizard; screenshots of
// both dialogs.
#include "docwindowfixture.h"

#include "docloader.h"
#include "newdocs.h"
#include "newdocuments.h"

#include "colorpanel.h"
#include "constants.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

namespace {

// Saves the globals TemplatesFolder, DocType and DefTemplate, and restores them in TearDown.
// Templates are pointed at "templates/" in the temporary folder; the trailing slash matters
// because file names are appended to it directly. UntitledCounter is reset, so the first new
// document is Untitled1.
class NewDocTest : public DocWindowTest
{
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        OldTemplates = TemplatesFolder;
        OldDocType = ::DocType;
        OldDefTemplate = DefTemplate;
        TemplatesFolder = Dir.filePath(QStringLiteral("templates/"));
        DefTemplate.clear();
        UntitledCounter = 0;
    }
    void TearDown() override
    {
        // The base teardown runs before the globals are restored.
        DocWindowTest::TearDown();
        TemplatesFolder = OldTemplates;
        ::DocType = OldDocType;
        DefTemplate = OldDefTemplate;
    }
    QString OldTemplates, OldDocType, OldDefTemplate;
};

// Creates SCREENSHOT_DIR if needed and saves the image under Name; a failed save fails the test.
void SaveShot(const QImage &Image, const char *Name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    EXPECT_TRUE(Image.save(QStringLiteral(SCREENSHOT_DIR "/") + QLatin1String(Name)));
}

} // namespace

// The template folder is empty, so HTM gives the built-in page and CSS gives empty text. The
// "*.ext" file name marks an unsaved document, and neither counts as modified.
TEST_F(NewDocTest, NewWithoutTemplatesGivesTheBuiltInPageOrAnEmptyText)
{
    ::DocType = QStringLiteral("HTM");
    TChildForm *w = NewDefaultDocument();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->FName, QStringLiteral("*.htm"));
    // The counter was reset to 0 in SetUp, so this first untitled document is numbered 1.
    EXPECT_EQ(w->Caption(), QStringLiteral("Untitled1.htm"));
    EXPECT_EQ(DocumentText(w->EditSource()->Strings()), BuiltInHtmlPage());
    EXPECT_FALSE(w->EditSource()->Modified());
    ::DocType = QStringLiteral("CSS");
    TChildForm *c = NewDefaultDocument();
    EXPECT_EQ(c->FName, QStringLiteral("*.css"));
    EXPECT_EQ(DocumentText(c->EditSource()->Strings()), QString());
}

TEST_F(NewDocTest, TemplatesOfTheUserFolderFromNewAndNewdocIni)
{
    InstallUserTemplates();
    ASSERT_TRUE(QFileInfo(TemplatesFolder + QStringLiteral("PHP/Hello World.php")).isFile())
        << "the user's folder is filled from the program's templates";
    ::DocType = QStringLiteral("PHP");
    TChildForm *php = NewDefaultDocument();
    EXPECT_EQ(php->FName, QStringLiteral("*.php"));
    EXPECT_TRUE(DocumentText(php->EditSource()->Strings()).contains(QStringLiteral("Hello World")));
    EXPECT_TRUE(DocumentText(php->EditSource()->Strings()).endsWith(QStringLiteral("</html>\r\n\r\n")))
        << "the default template is read like a document: one CR LF appended";
    // "css" picks a template by key rather than by DocType. The result is still an unsaved "*.css"
    // document.
    TChildForm *css = NewDocumentFromTemplate(QStringLiteral("css"));
    EXPECT_EQ(css->FName, QStringLiteral("*.css"));
    EXPECT_TRUE(DocumentText(css->EditSource()->Strings()).startsWith(QStringLiteral("@charset")));
    EXPECT_TRUE(DocumentText(css->EditSource()->Strings()).endsWith(QStringLiteral("}\r\n")))
        << "a newdoc.ini template keeps its final line break, nothing appended";
}

// Adds a sub-folder file to the installed templates. The HTML tab must then list it with its
// relative path in column 1, ahead of Default.
TEST_F(NewDocTest, TemplateDialogReadsTheUserFolderAndSubFolders)
{
    InstallUserTemplates();
    QDir().mkpath(Dir.filePath(QStringLiteral("templates/HTML/Parts")));
    Write(QStringLiteral("templates/HTML/Parts/Card.html"), "<div class=card></div>\r\n");
    TfmTemplates dlg;
    EXPECT_EQ(dlg.Folder(), TemplatesFolder) << "the same folder as New";
    ASSERT_GE(dlg.TabControl->count(), 6);
    EXPECT_EQ(dlg.TabControl->tabText(0), QStringLiteral("HTML"));
    ASSERT_EQ(dlg.TempList->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.TempList->topLevelItem(0)->text(0), QStringLiteral("Card"));
    EXPECT_EQ(dlg.TempList->topLevelItem(0)->text(1), QStringLiteral("Parts/Card.html"));
    EXPECT_EQ(dlg.TempList->topLevelItem(1)->text(0), QStringLiteral("Default"));
    dlg.resize(420, 300);
    dlg.show();
    Settle();
    const QImage shot = dlg.grab().toImage();
    SaveShot(shot, "documents-templates.png");
    // The HTML icon in the second row (not the current one, so drawn as it
    // is): its colour lies at the left of the row, nowhere on the right.
    const QRect row = dlg.TempList->visualItemRect(dlg.TempList->topLevelItem(1));
    const QPoint origin = dlg.TempList->viewport()->mapTo(&dlg, row.topLeft());
    // Scans the full row height between columns x0 and x1 for that exact colour. Columns 0–30 hold
    // the icon; from 40 to the row's width it must not appear.
    auto hasIconColour = [&](int x0, int x1) {
        for (int y = 0; y < row.height(); ++y)
            for (int x = x0; x < x1; ++x)
                if (shot.pixelColor(origin + QPoint(x, y)) == QColor(0xE3, 0x4C, 0x26))
                    return true;
        return false;
    };
    const bool found = hasIconColour(0, 30);
    EXPECT_FALSE(hasIconColour(40, row.width()));
    EXPECT_TRUE(found) << "the HTML icon is drawn in the first row";
    // The file of the sub-folder opens with its text.
    dlg.TempList->setCurrentItem(dlg.TempList->topLevelItem(0));
    TChildForm *w = dlg.Exec();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->FName, QStringLiteral("*.html"));
    EXPECT_EQ(DocumentText(w->EditSource()->Strings()), QStringLiteral("<div class=card></div>\r\n"));
    // Another tab lists its own files.
    dlg.TabControl->setCurrentIndex(dlg.TabControl->count() - 1);
    EXPECT_EQ(dlg.TempList->topLevelItem(0)->text(1), QStringLiteral("Empty.txt"));
}

// When the folder does not exist there are no tabs and no rows, and Exec returns nullptr instead
// of a window.
TEST_F(NewDocTest, TemplateDialogWithoutAFolderStaysEmpty)
{
    TemplatesFolder = Dir.filePath(QStringLiteral("none/"));
    TfmTemplates dlg;
    EXPECT_EQ(dlg.TabControl->count(), 0);
    EXPECT_EQ(dlg.TempList->topLevelItemCount(), 0);
    EXPECT_EQ(dlg.Exec(), nullptr);
}

TEST_F(NewDocTest, PageWizardGeneratesAndPreviews)
{
    TfmNewDocument dlg(true);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Create HTML Page"));
    EXPECT_EQ(dlg.cbxDoctype->itemText(0), QStringLiteral("<none>"));
    EXPECT_EQ(dlg.cbxDoctype->currentText(), QStringLiteral("HTML 5")) << "the first doctype is chosen";
    EXPECT_EQ(dlg.cbxEncoding->currentIndex(), 0);
    EXPECT_TRUE(dlg.cbUnderlineLinks->isChecked());
    EXPECT_TRUE(dlg.cbUnderlineHover->isChecked());
    EXPECT_TRUE(dlg.FStyleSheet.isEmpty());
    EXPECT_FALSE(dlg.FBody.contains(QStringLiteral("<style")));
    dlg.edTitle->setText(QStringLiteral("Shop"));
    // Worked through: 0x00FF00 read as 0x00BBGGRR is BB=00, GG=FF, RR=00, which is pure green.
    // That matches the CSS "#00FF00" and the QColor(0, 0xFF, 0) checked below.
    dlg.pnlBgColor->SetColor(0x00FF00); // green (colours are 0x00BBGGRR)
    // Regenerate is called explicitly after these edits. The doctype change below must regenerate
    // by itself.
    dlg.Regenerate();
    EXPECT_TRUE(dlg.FStyleSheet.contains(QStringLiteral("background-color: #00FF00")));
    EXPECT_TRUE(dlg.FBody.contains(QStringLiteral("<title>Shop</title>")));
    EXPECT_TRUE(dlg.Preview->toPlainText().contains(QStringLiteral("This is sample body text.")));
    dlg.cbxDoctype->setCurrentText(QStringLiteral("XHTML 1.0 Strict"));
    EXPECT_TRUE(dlg.FBody.contains(QStringLiteral("/*<![CDATA[*/"))) << "every change regenerates";
    dlg.Pages->setCurrentIndex(1);
    dlg.resize(760, 420);
    dlg.show();
    Settle();
    const QImage shot = dlg.grab().toImage();
    SaveShot(shot, "documents-page-wizard.png");
    const QPoint c = dlg.pnlBgColor->mapTo(&dlg, dlg.pnlBgColor->rect().center());
    // Samples a third of the panel's width right of its centre, in the same dialog grab.
    EXPECT_EQ(shot.pixelColor(c + QPoint(dlg.pnlBgColor->width() / 3, 0)), QColor(0, 0xFF, 0))
        << "the background panel shows its colour";
    // The preview shows the page's text.
    const QPoint p = dlg.Preview->viewport()->mapTo(&dlg, QPoint(4, 4));
    // Counts pixels with a grey value under 128 in a 200×40 area starting 4 px inside the
    // preview's viewport. More than 20 of them are taken as drawn text.
    int dark = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            dark += qGray(shot.pixel(p + QPoint(x, y))) < 128;
    EXPECT_GT(dark, 20) << "text in the preview";
}
