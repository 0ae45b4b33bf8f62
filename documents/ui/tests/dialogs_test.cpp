// The save-changes question and the Save As dialog with its encoding box.
#include "documentdialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(SaveConfirm, KeysAnswerUpperCaseOnly)
{
    struct Case
    {
        char key;
        int result; // 0: still open
    };
    // Each case builds a fresh dialog, so one key press is judged on its own: upper-case keys must
    // close it with their result, and lower-case 'n' and 'y' must leave it open.
    for (const Case &c : {Case{'Y', TfmSaveConfirm::srYes}, Case{'N', TfmSaveConfirm::srNo},
                          Case{'C', TfmSaveConfirm::srCancel}, Case{'n', 0}, Case{'y', 0}}) {
        SCOPED_TRACE(c.key);
        TfmSaveConfirm dlg(QStringLiteral("page.html"));
        EXPECT_EQ(dlg.lbMessage->text(), QStringLiteral("Do you want to save the changes you made to page.html?"));
        dlg.show();
        QTest::keyClick(&dlg, c.key);
        EXPECT_EQ(dlg.result(), c.result);
        // A nonzero result must also hide the dialog, so it should be visible exactly when the
        // result is 0.
        EXPECT_EQ(dlg.isVisible(), c.result == 0);
    }
}

TEST(SaveConfirm, NoToAllButton)
{
    TfmSaveConfirm dlg(QStringLiteral("a.txt"));
    dlg.show();
    auto *b = dlg.findChild<QPushButton *>(QStringLiteral("btnNoToAll"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->text(), QStringLiteral("No to All"));
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), TfmSaveConfirm::srNoToAll);
}

// The real dialog: non-native, with the "Encoding:" box preset and read back.
TEST(SaveAsDialog, EncodingBox)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.css"));
    QString label;
    int preset = -1, count = 0;
    // The Save As dialog runs modally inside RunSaveAsDialog, so the checks are queued on a 50 ms
    // timer. It finds the open dialog as the active modal widget, records the encoding box's
    // preset and item count, picks index 3, reads the text of the label whose buddy is the box,
    // types the file name and accepts.
    QTimer::singleShot(50, [&] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // With no modal file dialog open, preset stays -1 and count stays 0, so the expectations
        // below fail.
        if (!dlg)
            return;
        auto *box = dlg->findChild<QComboBox *>(QStringLiteral("cbEncoding"));
        if (box) {
            preset = box->currentIndex();
            count = box->count();
            box->setCurrentIndex(3);
            for (QLabel *l : dlg->findChildren<QLabel *>())
                if (l->buddy() == box)
                    label = l->text();
        }
        if (auto *name = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(QStringLiteral("out.css"));
        QMetaObject::invokeMethod(dlg, "accept");
    });
    TSaveAsRequest req;
    req.Title = QStringLiteral("Save a.css As");
    req.FileName = dir.filePath(QStringLiteral("a.css"));
    // The entries are separated by the two characters backslash and n, not by a line break.
    req.Filter = QStringLiteral("CSS (*.css)\\nAll files (*)");
    req.FilterIndex = 1;
    req.EncodingIndex = 2;
    TSaveAsAnswer ans;
    // The answer carries the typed name inside dir and index 3 from the box, not the preset 2.
    ASSERT_TRUE(RunSaveAsDialog(req, ans, nullptr));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(preset, 2);
    EXPECT_EQ(label, QStringLiteral("Encoding:"));
    EXPECT_EQ(ans.FileName, target);
    EXPECT_EQ(ans.EncodingIndex, 3);
    // Four names to match count 4; index 3 is "UTF-16".
    EXPECT_EQ(SaveEncodingNames(), (QStringList{"ANSI", "UTF-8", "UTF-8 without BOM", "UTF-16"}));
}

} // namespace
