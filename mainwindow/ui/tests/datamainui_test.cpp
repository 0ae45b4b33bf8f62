// The widget side of the data module: clipboard listening, the save dialog's
// encoding box and type change, and the file-name prompt.
#include "datamain.h"
#include "datamainui.h"
#include "paths.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

TEST(ClipboardListener, NewTextsReachTheHistoryWhileListening)
{
    // The listener copies clipboard text into ClipboardBuff and the history only between Start and
    // Stop.
    TDataMain data;
    TClipboardListener listener(data);
    // Set and flushed before monitoring starts, so the history count of 1 proves this text was not
    // recorded; processEvents delivers each clipboard change.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QCoreApplication::processEvents();
    listener.StartClipboardMonitoring();
    EXPECT_TRUE(listener.IsMonitoring());
    QGuiApplication::clipboard()->setText(QStringLiteral("copied text"));
    QCoreApplication::processEvents();
    EXPECT_EQ(data.ClipboardBuff, QStringLiteral("copied text"));
    EXPECT_EQ(data.ClipboardHistory.Count(), 1);
    listener.StopClipboardMonitoring();
    QGuiApplication::clipboard()->setText(QStringLiteral("not seen"));
    QCoreApplication::processEvents();
    EXPECT_EQ(data.ClipboardBuff, QStringLiteral("copied text"));
}

TEST(SaveDialog, EncodingBoxAndTypeChange)
{
    // Pipe-separated description/pattern pairs become Qt filters, ';' between patterns turns into
    // a space, and the trailing '|' adds no entry.
    EXPECT_EQ(TSaveDialogModern::NameFilters(QStringLiteral("HTML|*.htm;*.html|All files|*.*|")),
              (QStringList{QStringLiteral("HTML (*.htm *.html)"), QStringLiteral("All files (*.*)")}));
    QTemporaryDir dir;
    // Encoding labels and the initially selected index, 1.
    TSaveDialogModern dialog(nullptr, QStringLiteral("&Encoding:"),
                             {QStringLiteral("ANSI"), QStringLiteral("UTF-8"), QStringLiteral("UTF-8 *")}, 1);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    ASSERT_NE(dialog.EncodingBox(), nullptr);
    EXPECT_EQ(dialog.EncodingBox()->count(), 3);
    EXPECT_EQ(dialog.EncodingBox()->currentIndex(), 1);
    dialog.SetPipeFilter(QStringLiteral("HTML|*.htm;*.html|CSS|*.css|All files|*.*|"));
    dialog.setDirectory(dir.path());
    dialog.show();
    // The name edit is found by its object name inside the Qt-drawn dialog checked above.
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    dialog.selectFile(QStringLiteral("page.htm"));
    dialog.selectNameFilter(QStringLiteral("All files (*.*)"));
    // Emitting filterSelected drives the type-change handler: "*.*" strips the extension
    // ("page.htm" becomes "page"), while CSS puts ".css" on and makes it the default suffix.
    emit dialog.filterSelected(QStringLiteral("All files (*.*)"));
    EXPECT_EQ(name->text(), QStringLiteral("page"));
    emit dialog.filterSelected(QStringLiteral("CSS (*.css)"));
    EXPECT_EQ(name->text(), QStringLiteral("page.css"));
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("css"));
    dialog.EncodingBox()->setCurrentIndex(2);
    dialog.accept();
    // The encoding chosen in the box is still readable after accept.
    EXPECT_EQ(dialog.SelectedEncoding(), 2);
    EXPECT_EQ(dialog.selectedFiles().value(0), QDir(dir.path()).filePath(QStringLiteral("page.css")));
}

TEST(FileNamePrompt, AsksAgainForAnInvalidNameAndConfirmsAnExistingFile)
{
    // Empty names and names with path separators, ':' or wildcard and quoting characters are
    // rejected.
    for (const char *bad : {"", "a/b", "a:b", "x*", "q?", "\"", "<", ">", "|", "a\\b"})
        EXPECT_FALSE(IsValidFileName(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(IsValidFileName(QStringLiteral("layout one.lay")));

    QTemporaryDir dir;
    QFile existing(dir.filePath(QStringLiteral("taken.lay")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // Answers the dialogs as they come: each step handles one modal window.
    QStringList script;
    QStringList seen;
    QTimer driver;
    // Polls every 20 ms while SaveFileFromIQ runs its modal loops; it does nothing when no modal
    // window is up or the script is used up.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || script.isEmpty())
            return;
        const QString step = script.takeFirst();
        if (auto *input = qobject_cast<QInputDialog *>(modal)) {
            seen << QStringLiteral("ask:") + input->textValue();
            if (step == QLatin1String("cancel")) {
                input->reject();
            } else {
                input->setTextValue(step);
                input->accept();
            }
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen << QStringLiteral("message");
            // A step that is neither "yes" nor "no" presses Ok; a box without that button is
            // rejected.
            const QMessageBox::StandardButton which = step == QLatin1String("yes") ? QMessageBox::Yes
                : step == QLatin1String("no")                                     ? QMessageBox::No
                                                                                  : QMessageBox::Ok;
            if (QAbstractButton *b = box->button(which))
                b->click();
            else
                box->reject();
        }
    });
    driver.start(20);

    // An invalid name brings a message, acknowledged with Ok, and the prompt reopens holding the
    // rejected name; a valid name returns its full path in the folder.
    script = {QStringLiteral("bad:name"), QStringLiteral("ok"), QStringLiteral("good.lay")};
    EXPECT_EQ(SaveFileFromIQ(QStringLiteral("Save"), QStringLiteral("Name:"), QStringLiteral("start"), dir.path()),
              dir.filePath(QStringLiteral("good.lay")));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("ask:start"), QStringLiteral("message"),
                                 QStringLiteral("ask:bad:name")}));

    seen.clear();
    // An existing name asks for confirmation: No gives an empty result, Yes gives the path, also
    // when the folder ends with '/'.
    script = {QStringLiteral("taken.lay"), QStringLiteral("no")};
    EXPECT_TRUE(SaveFileFromIQ(QStringLiteral("Save"), QStringLiteral("Name:"), QString(), dir.path()).isEmpty());
    script = {QStringLiteral("taken.lay"), QStringLiteral("yes")};
    EXPECT_EQ(SaveFileFromIQ(QStringLiteral("Save"), QStringLiteral("Name:"), QString(), dir.path() + u'/'),
              dir.filePath(QStringLiteral("taken.lay")));
    // Cancelling the prompt gives an empty result.
    script = {QStringLiteral("cancel")};
    EXPECT_TRUE(SaveFileFromIQ(QStringLiteral("Save"), QStringLiteral("Name:"), QString(), dir.path()).isEmpty());
}

TEST(DpiScale, NeverBelowOne)
{
    InitDpiScaleFactor();
    // After initialisation the scale factor is at least 1.
    EXPECT_GE(DpiScaleFactor, 1.0);
}

} // namespace

#include <QTreeWidget>

namespace {

TEST(TreeText, DepthFirstWithFourSpacesPerLevel)
{
    // A null tree gives empty text; otherwise each item is a CRLF-ended line, indented four spaces
    // per depth, with children listed before the next sibling.
    EXPECT_TRUE(TreeViewToText(nullptr).isEmpty());
    QTreeWidget tree;
    auto *html = new QTreeWidgetItem(&tree, {QStringLiteral("html")});
    auto *head = new QTreeWidgetItem(html, {QStringLiteral("head")});
    new QTreeWidgetItem(head, {QStringLiteral("title")});
    new QTreeWidgetItem(html, {QStringLiteral("body")});
    new QTreeWidgetItem(&tree, {QStringLiteral("second root")});
    EXPECT_EQ(TreeViewToText(&tree),
              QStringLiteral("html\r\n    head\r\n        title\r\n    body\r\nsecond root\r\n"));
}

} // namespace
