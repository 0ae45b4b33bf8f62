// The Environment Layouts dialog.
#include "layoutsdialog.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Item texts in list order.
QStringList Entries(const TfmLayouts &D)
{
    QStringList l;
    for (int i = 0; i < D.List()->count(); ++i)
        l << D.List()->item(i)->text();
    return l;
}

class LayoutsDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Six empty files: the layouts "web" and "Coding", with web also having a picture, plus a
        // lone "left.lmd" that the list does not show.
        for (const char *name : {"web.lay", "web.lmd", "web.png", "Coding.lay", "Coding.lmd", "left.lmd"}) {
            QFile f(Dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QTemporaryDir Dir;
};

} // namespace

TEST_F(LayoutsDialog, DeleteRemovesTheLayoutAndItsEntry)
{
    TfmLayouts d(Dir.path());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Environment Layouts"));
    // The entries are names without extensions, "Coding" before "web".
    ASSERT_EQ(Entries(d), (QStringList{"Coding", "web"}));
    // Row 1 is "web".
    d.List()->setCurrentRow(1);
    d.DeleteButton()->click();
    EXPECT_EQ(Entries(d), QStringList{"Coding"});
    for (const char *gone : {"web.lay", "web.lmd", "web.png"})
        EXPECT_FALSE(QFile::exists(Dir.filePath(QString::fromLatin1(gone)))) << gone;
    // Only web's three files go; the files of Coding and left.lmd stay.
    EXPECT_TRUE(QFile::exists(Dir.filePath(QStringLiteral("Coding.lmd"))));
    EXPECT_TRUE(QFile::exists(Dir.filePath(QStringLiteral("left.lmd"))));
    EXPECT_TRUE(d.SelItem.isEmpty());
    // result stays 0: deleting does not close the dialog with an accepted result.
    EXPECT_EQ(d.result(), 0);
}

TEST_F(LayoutsDialog, ActivateClosesWithTheChosenName)
{
    TfmLayouts d(Dir.path());
    d.List()->setCurrentRow(1);
    d.ActivateButton()->click();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(d.SelItem, QStringLiteral("web"));

    // Without layouts nothing can be activated or deleted.
    QTemporaryDir empty;
    TfmLayouts none(empty.path());
    EXPECT_EQ(none.List()->count(), 0);
    // With an empty list, neither button sets a name or accepts the dialog.
    none.ActivateButton()->click();
    none.DeleteButton()->click();
    EXPECT_TRUE(none.SelItem.isEmpty());
    EXPECT_NE(none.result(), int(QDialog::Accepted));
}
