// The Open dialog's own list: every file of the shown folder under the chosen
// file type, names that are not UTF-8 included; Open takes the selected
// files by their real names, a selected folder is entered instead.
#include "openfiledialog.h"

#include "filenames.h"
#include "folderlistmodel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool TouchRawFile(const QByteArray &Path)
{
    const int fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QStringList ListedNames(const TFileChooser &D)
{
    QStringList names;
    QAbstractItemModel *m = D.FileListView()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        names << m->index(r, 0).data().toString();
    return names;
}

void SelectListed(TFileChooser &D, const QStringList &Names)
{
    QTreeView *v = D.FileListView();
    v->selectionModel()->clear();
    QAbstractItemModel *m = v->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (Names.contains(m->index(r, 0).data().toString()))
            v->selectionModel()->select(m->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

TEST(OpenFilesDialog, ListsTheFolderByFileTypeAndOpensTheSelectedFilesByTheirRealNames)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray dir = FileNameBytes(tmp.path());
    for (const char *n : {"/a.html", "/B.HTM", "/site.css", "/notes.txt", "/caf\xE9.html"})
        ASSERT_TRUE(TouchRawFile(dir + n));
    ASSERT_EQ(::mkdir((dir + "/pages").constData(), 0700), 0);
    ASSERT_TRUE(TouchRawFile(dir + "/pages/inner.html"));

    TFileChooser d(nullptr, QStringLiteral("Open"), tmp.path());
    d.setNameFilters({QStringLiteral("HTML documents (*.htm *.html)"), QStringLiteral("Style sheets (*.css)"),
                      QStringLiteral("All files (*)")});
    const QString cafe = QStringLiteral(u"caf\uFFFD.html");
    struct Case {
        QString filter;
        QStringList listed;
    } cases[] = {
        {QStringLiteral("HTML documents (*.htm *.html)"), {"pages", "a.html", "B.HTM", cafe}},
        {QStringLiteral("Style sheets (*.css)"), {"pages", "site.css"}},
        {QStringLiteral("All files (*)"), {"pages", "a.html", "B.HTM", cafe, "notes.txt", "site.css"}},
    };
    // The folder is read on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ListedNames(d).isEmpty(); }, 5000));
    for (const Case &c : cases) {
        d.selectNameFilter(c.filter);
        EXPECT_EQ(ListedNames(d), c.listed) << c.filter.toStdString();
    }

    // Two files selected: both open, the one that is not UTF-8 by its bytes.
    d.selectNameFilter(QStringLiteral("HTML documents (*.htm *.html)"));
    SelectListed(d, {QStringLiteral("a.html"), cafe});
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    QByteArrayList chosen;
    for (const QString &n : d.ChosenFiles())
        chosen << FileNameBytes(n);
    EXPECT_EQ(chosen, (QByteArrayList{dir + "/a.html", dir + "/caf\xE9.html"}));

    // A folder among the selected files is left out.
    d.setResult(QDialog::Rejected);
    SelectListed(d, {QStringLiteral("pages"), QStringLiteral("B.HTM")});
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.ChosenFiles(), QStringList{tmp.path() + QStringLiteral("/B.HTM")});

    // A folder selected alone is entered, and nothing is chosen; its name
    // never goes into the name box, which is empty in the folder entered.
    auto *nameBox = d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameBox, nullptr);
    d.setResult(QDialog::Rejected);
    SelectListed(d, {QStringLiteral("pages")});
    EXPECT_EQ(nameBox->text(), QString());
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ListedNames(d) == QStringList{QStringLiteral("inner.html")}; }, 5000))
        << ListedNames(d).join(u',').toStdString();
    EXPECT_EQ(d.directory().absolutePath(), tmp.path() + QStringLiteral("/pages"));
    EXPECT_EQ(nameBox->text(), QString());

    // The file then chosen in it opens (Enter in the name box).
    SelectListed(d, {QStringLiteral("inner.html")});
    EXPECT_EQ(nameBox->text(), QStringLiteral("inner.html"));
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.ChosenFiles(), QStringList{tmp.path() + QStringLiteral("/pages/inner.html")});

    ::unlink((dir + "/caf\xE9.html").constData());
}

// Saving and choosing folders: a name shown with U+FFFD gives its real
// name, a folder Qt's own dialog cannot show takes new names, and accepting
// nothing there never falls back on the folder Qt's dialog still shows.
TEST(OpenFilesDialog, SavesAndChoosesFoldersByTheirRealNames)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray dir = FileNameBytes(tmp.path());
    ASSERT_TRUE(TouchRawFile(dir + "/caf\xE9.html"));
    ASSERT_TRUE(TouchRawFile(dir + "/index.html"));
    ASSERT_EQ(::mkdir((dir + "/fold\xE9r").constData(), 0700), 0);
    const QString cafe = QStringLiteral(u"caf\uFFFD.html"), folder = QStringLiteral(u"fold\uFFFDr");
    struct TCase
    {
        const char *Name;
        TFileChooser::TMode Mode;
        QString Selected; // in the shown folder
        bool Enter;       // the selected folder is entered first
        QString Typed;    // then put in the name box
        QByteArray Chosen; // below the folder; empty: nothing is chosen
    };
    const TCase cases[] = {
        {"a listed file named as it is shown", TFileChooser::SaveFile, QString(), false, cafe, "/caf\xE9.html"},
        {"a selected file", TFileChooser::SaveFile, cafe, false, QString(), "/caf\xE9.html"},
        {"a new name in such a folder", TFileChooser::SaveFile, folder, true, QStringLiteral("new"),
         "/fold\xE9r/new.html"},
        {"no name in such a folder", TFileChooser::SaveFile, folder, true, QString(), ""},
        {"a selected folder", TFileChooser::PickFolder, folder, false, QString(), "/fold\xE9r"},
        {"the shown folder", TFileChooser::PickFolder, folder, true, QString(), "/fold\xE9r"},
        {"nothing named in such a folder", TFileChooser::OpenFile, folder, true, QString(), ""},
    };
    for (const TCase &c : cases) {
        TFileChooser d(nullptr, QStringLiteral("Choose"), QString(), c.Mode);
        d.setDefaultSuffix(QStringLiteral("html"));
        d.setOption(QFileDialog::DontConfirmOverwrite, true);
        d.Begin(tmp.path() + QStringLiteral("/index.html"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ListedNames(d).contains(folder); }, 5000)) << c.Name;
        if (!c.Selected.isEmpty())
            SelectListed(d, {c.Selected});
        if (c.Enter) {
            d.FileListView()->activated(d.FileListView()->selectionModel()->selectedRows().value(0));
            EXPECT_EQ(FileNameBytes(d.ShownFolder()), dir + "/fold\xE9r") << c.Name;
        }
        auto *edit = d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(edit);
        if (!c.Typed.isEmpty() || c.Enter)
            edit->setText(c.Typed);
        d.accept();
        if (c.Chosen.isEmpty()) {
            EXPECT_NE(d.result(), QDialog::Accepted) << c.Name;
            EXPECT_TRUE(d.ChosenFiles().isEmpty()) << c.Name;
            continue;
        }
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.Name;
        ASSERT_EQ(d.ChosenFiles().size(), 1) << c.Name;
        EXPECT_EQ(FileNameBytes(d.ChosenFiles().first()), dir + c.Chosen) << c.Name;
    }
    ::unlink((dir + "/caf\xE9.html").constData());
    ::rmdir((dir + "/fold\xE9r").constData());
}

// A name typed into the name box of another folder than the first one shown
// opens that file.
TEST(OpenFilesDialog, ANameTypedInAnotherFolderOpens)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray dir = FileNameBytes(tmp.path());
    ASSERT_EQ(::mkdir((dir + "/a").constData(), 0700), 0);
    ASSERT_EQ(::mkdir((dir + "/b").constData(), 0700), 0);
    ASSERT_TRUE(TouchRawFile(dir + "/a/index.html"));
    ASSERT_TRUE(TouchRawFile(dir + "/b/page.css"));
    TFileChooser d(nullptr, QStringLiteral("Open"), tmp.path() + QStringLiteral("/a"));
    d.setNameFilters({QStringLiteral("HTML documents (*.htm *.html)"), QStringLiteral("All files (*)")});
    d.setDirectory(tmp.path() + QStringLiteral("/b"));
    d.selectFile(QStringLiteral("\"page.css\""));
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.ChosenFiles(), QStringList{tmp.path() + QStringLiteral("/b/page.css")});
}

// Inside a folder whose name Qt's dialog cannot show, the "Look in" box
// shows that folder (U+FFFD for its stray byte) with the folders above it;
// going up with the box or with the parent folder button shows the folder
// above in the list and in the box, and the box then goes down again.
TEST(OpenFilesDialog, TheLookInBoxShowsTheListedFolderAndGoesUpFromIt)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray dir = FileNameBytes(tmp.path());
    ASSERT_EQ(::mkdir((dir + "/fold\xE9r").constData(), 0700), 0);
    ASSERT_TRUE(TouchRawFile(dir + "/fold\xE9r/inside.html"));
    ASSERT_TRUE(TouchRawFile(dir + "/index.html"));
    const QString shownFolder = tmp.path() + QStringLiteral(u"/fold\uFFFDr");
    enum TWay { Box, ParentButton };
    for (TWay way : {Box, ParentButton}) {
        TFileChooser d(nullptr, QStringLiteral("Open"), QString(), TFileChooser::OpenFiles);
        d.Begin(tmp.path() + QStringLiteral("/index.html"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ListedNames(d).contains(QStringLiteral(u"fold\uFFFDr")); }, 5000));
        SelectListed(d, {QStringLiteral(u"fold\uFFFDr")});
        d.FileListView()->activated(d.FileListView()->selectionModel()->selectedRows().value(0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ListedNames(d) == QStringList{QStringLiteral("inside.html")}; }, 5000));
        // The box beside the "Look in" label (its buddy): the one folder
        // box shown besides the file types.
        auto *label = d.findChild<QLabel *>(QStringLiteral("lookInLabel"));
        ASSERT_TRUE(label);
        QComboBox *box = nullptr;
        for (QComboBox *c : d.findChildren<QComboBox *>())
            if (c->isVisibleTo(&d) && c->objectName() != u"fileTypeCombo") {
                EXPECT_EQ(box, nullptr) << "one folder box";
                box = c;
            }
        ASSERT_TRUE(box);
        EXPECT_EQ(label->buddy(), box);
        EXPECT_EQ(box->currentText(), shownFolder) << way;
        EXPECT_EQ(box->itemText(box->currentIndex() + 1), tmp.path()) << way;
        if (way == Box) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Down);
        } else {
            auto *up = d.findChild<QToolButton *>(QStringLiteral("toParentButton"));
            ASSERT_TRUE(up);
            up->click();
        }
        EXPECT_EQ(d.ShownFolder(), tmp.path()) << way;
        EXPECT_TRUE(QTest::qWaitFor([&] { return ListedNames(d).contains(QStringLiteral("index.html")); }, 5000))
            << way << ListedNames(d).join(u',').toStdString();
        EXPECT_EQ(box->currentText(), tmp.path()) << way;
        // Up once more by the box: the list and Qt's dialog both go there.
        const QString above = tmp.path().section(u'/', 0, -2);
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(d.ShownFolder(), above) << way;
        EXPECT_EQ(d.directory().absolutePath(), above) << way;
        EXPECT_EQ(box->currentText(), above) << way;
    }
    ::unlink((dir + "/fold\xE9r/inside.html").constData());
    ::rmdir((dir + "/fold\xE9r").constData());
}
