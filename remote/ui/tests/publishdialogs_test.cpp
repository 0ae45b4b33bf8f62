// The publish dialog and its list: which files a project offers (masks,
// exclude filters, explicit files and folders, preview copies), upload
// dates and the "Unpublished" view, the remembered selection of
// "publish.ini", sorting, the Space key, marking as published, the ticked
// rows' colour in the pixels; the linked-files dialog and the file panel
// settings.
#include "constants.h"
#include "datafile.h"
#include "paths.h"
#include "projects.h"
#include "publishdialogs.h"
#include "remotelocation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Runs Act on the next modal dialog of type T once it shows.
template <class T>
void OnNextModal(std::function<void(T *)> Act)
{
    // Unlike OnNextDialog, this starts polling at once. It also waits until the active modal
    // widget is of type T and visible, every 10 ms.
    auto *t = new QTimer;
    QObject::connect(t, &QTimer::timeout, t, [t, Act] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget()); d && d->isVisible()) {
            t->stop();
            t->deleteLater();
            Act(d);
        }
    });
    t->start(10);
}

class PublishDialog : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    QString SavedSettings;
    QString Root;
    void SetUp() override
    {
        // The global settings folder points into the temporary directory, so publish.ini and the
        // upload state are written there. TearDown restores it.
        SavedSettings = SettingsFolder;
        SettingsFolder = Dir.path() + QStringLiteral("/settings/");
        QDir().mkpath(SettingsFolder);
        // Letter case of the root is kept everywhere.
        Root = Dir.path() + QStringLiteral("/My Site");
        // ShowPublishFilesDialog sets this global, so each test starts and ends with it empty.
        PublishRemoteSubPath.clear();
    }
    void TearDown() override
    {
        SettingsFolder = SavedSettings;
        PublishRemoteSubPath.clear();
    }
    // Write creates the parent folders and writes one byte. When Modified is valid, it reopens the
    // file to set its modification time. Rel may climb out of Root with "../", and the full path
    // is returned.
    QString Write(const QString &Rel, const QDateTime &Modified = QDateTime())
    {
        const QString path = Root + u'/' + Rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        if (Modified.isValid()) {
            f.open(QIODevice::ReadWrite);
            f.setFileTime(Modified, QFileDevice::FileModificationTime);
        }
        return path;
    }
    static QStringList Names(const QList<TMyFileRec> &L)
    {
        QStringList n;
        for (const TMyFileRec &r : L)
            n << r.FileName;
        return n;
    }
    // Project lists only html, css and png files and excludes anything under drafts.
    TProjectFolder Project() const
    {
        TProjectFolder p;
        p.Loaded = true;
        p.RootFolder = Root;
        p.FileTypes = QStringLiteral("*.html;*.css;*.png");
        p.ExcludeFilters = {QStringLiteral("drafts/*.*")};
        return p;
    }
};

} // namespace

// notes.txt fails the masks, drafts/old.html matches the exclude filter, and the preview copy is
// passed in as a file to skip. None of them may appear in the list.
TEST_F(PublishDialog, ListsProjectFilesExplicitEntriesAndNoPreviewCopies)
{
    Write(QStringLiteral("index.html"));
    Write(QStringLiteral("css/Main.css"));
    Write(QStringLiteral("img/logo.png")); // an image is listed too
    Write(QStringLiteral("notes.txt"));    // not in the masks
    Write(QStringLiteral("drafts/old.html"));
    const QString preview = Write(QStringLiteral("prev1~index.html"));
    // Explicit entries outside the root.
    const QString single = Write(QStringLiteral("../other/one.html"));
    Write(QStringLiteral("../other/deep/two.html"));

    TPublishSource s;
    s.ProjectFolder = Root;
    s.ProjectFilter = Project().FileTypes;
    s.ProjectExcludeFilters = Project().ExcludeFilters;
    // One explicit file and one explicit folder, both outside Root.
    s.PublishProjectFoldersAndFiles = {single, Dir.path() + QStringLiteral("/other/deep")};
    QStringList files, bases;
    ListPublishFiles(s, QDateTime(), {preview}, files, bases);
    // No upload times are given here, and the view is not limited to unpublished files.
    const QList<TMyFileRec> e = BuildPublishEntries(files, bases, QString(), {}, false, nullptr, QDateTime::currentDateTime());

    const struct
    {
        QString FileName, Folder, BaseDir;
    } expected[] = {
        {QStringLiteral("css/Main.css"), QStringLiteral("css/"), Root + u'/'},
        {QStringLiteral("img/logo.png"), QStringLiteral("img/"), Root + u'/'},
        {QStringLiteral("index.html"), QString(), Root + u'/'},
        // An explicit file has its own folder as base.
        {QStringLiteral("one.html"), QString(), Dir.path() + QStringLiteral("/other/")},
        // An explicit folder's files begin with the folder's own name.
        {QStringLiteral("deep/two.html"), QStringLiteral("deep/"), Dir.path() + QStringLiteral("/other/")},
    };
    ASSERT_EQ(e.size(), std::size(expected)) << qPrintable(Names(e).join(u','));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(e[i].FileName, expected[i].FileName) << i;
        EXPECT_EQ(e[i].Folder, expected[i].Folder) << i;
        EXPECT_EQ(e[i].BaseDir, expected[i].BaseDir) << i;
        // The full name is always the base folder plus the relative name. For example, Root + "/"
        // + "css/Main.css".
        EXPECT_EQ(e[i].FullName, e[i].BaseDir + e[i].FileName) << i;
        EXPECT_FALSE(e[i].DateUploaded.isValid());
    }
}

TEST_F(PublishDialog, DateFilterLimits)
{
    // In the expected limits, Today is now minus one day and Week is now minus seven days (31
    // March goes to 24 March).
    const QDateTime now(QDate(2024, 3, 31), QTime(12, 0));
    // Show All and Unpublished set no date limit, which is shown by an invalid QDateTime.
    EXPECT_FALSE(PublishDateLimit(pdfShowAll, now).isValid());
    EXPECT_FALSE(PublishDateLimit(pdfUnpublished, now).isValid());
    EXPECT_EQ(PublishDateLimit(pdfToday, now), QDateTime(QDate(2024, 3, 30), QTime(12, 0)));
    EXPECT_EQ(PublishDateLimit(pdfWeek, now), QDateTime(QDate(2024, 3, 24), QTime(12, 0)));
    // One calendar month back (February has no 31st).
    EXPECT_EQ(PublishDateLimit(pdfMonth, now), QDateTime(QDate(2024, 2, 29), QTime(12, 0)));

    // Only files changed after the limit are listed.
    const QDateTime real = QDateTime::currentDateTime();
    Write(QStringLiteral("new.html"));
    Write(QStringLiteral("old.html"), real.addDays(-3));
    TPublishSource s;
    s.ProjectFolder = Root;
    s.ProjectFilter = QStringLiteral("*");
    for (const auto &[filter, names] : {std::pair{int(pdfToday), QStringList{Root + QStringLiteral("/new.html")}},
                                        std::pair{int(pdfWeek), QStringList{Root + QStringLiteral("/new.html"),
                                                                            Root + QStringLiteral("/old.html")}}}) {
        QStringList files, bases;
        ListPublishFiles(s, PublishDateLimit(filter, real), {}, files, bases);
        // The listed files are full paths under Root.
        EXPECT_EQ(files, names) << filter;
    }
}

TEST_F(PublishDialog, UploadStateGivesDatesAndTheUnpublishedView)
{
    const QDateTime changed = QDateTime::currentDateTime().addDays(-2);
    Write(QStringLiteral("css/a.css"), changed);
    Write(QStringLiteral("b.html"), changed);
    Write(QStringLiteral("c.html"), changed);
    // a.css uploaded after its change, b.html before it, c.html never.
    SaveProjectUploadState(QStringLiteral("site"),
                           {QStringLiteral("css/a.css=") + QString::number(DateTimeToFileDate(changed.addSecs(60))),
                            QStringLiteral("b.html=") + QString::number(DateTimeToFileDate(changed.addSecs(-60)))},
                           QString());
    const auto times = ReadUploadTimes(QStringLiteral("site"));
    QStringList files, bases;
    TPublishSource s;
    s.ProjectFolder = Root;
    s.ProjectFilter = QStringLiteral("*");
    ListPublishFiles(s, QDateTime(), {}, files, bases);

    const QList<TMyFileRec> all = BuildPublishEntries(files, bases, QString(), times, false, nullptr, QDateTime::currentDateTime());
    // Entries come sorted by name, so "b.html" sorts before "css/a.css".
    ASSERT_EQ(Names(all), (QStringList{QStringLiteral("b.html"), QStringLiteral("c.html"), QStringLiteral("css/a.css")}));
    EXPECT_TRUE(IsUnpublished(all[0]));
    EXPECT_TRUE(IsUnpublished(all[1]));
    EXPECT_FALSE(IsUnpublished(all[2]));
    // A file that was never uploaded shows "n/a" as its upload date.
    EXPECT_EQ(TPublishListModel::DateText(all[1].DateUploaded), QStringLiteral("n/a"));
    EXPECT_NE(TPublishListModel::DateText(all[2].DateUploaded), QStringLiteral("n/a"));

    // With the unpublished-only flag set, the already published css/a.css drops out.
    const QList<TMyFileRec> unpublished = BuildPublishEntries(files, bases, QString(), times, true, nullptr, QDateTime::currentDateTime());
    EXPECT_EQ(Names(unpublished), (QStringList{QStringLiteral("b.html"), QStringLiteral("c.html")}));

    // Under a sub-path the keys carry it.
    SaveProjectUploadState(QStringLiteral("site"),
                           {QStringLiteral("c.html=") + QString::number(DateTimeToFileDate(changed.addSecs(60)))},
                           PublishKeyPrefix(QStringLiteral("sub/dir")));
    const QList<TMyFileRec> sub = BuildPublishEntries(files, bases, QStringLiteral("sub/dir"), ReadUploadTimes(QStringLiteral("site")),
                                                      true, nullptr, QDateTime::currentDateTime());
    EXPECT_EQ(Names(sub), (QStringList{QStringLiteral("b.html"), QStringLiteral("css/a.css")}));
    EXPECT_EQ(PublishKey(QStringLiteral("sub/dir"), QStringLiteral("css/a.css")), QStringLiteral("sub/dir/css/a.css"));
}

TEST_F(PublishDialog, RememberedSelectionIsReplacedPerFolder)
{
    const auto rec = [](const QString &Name, bool Checked) {
        TMyFileRec r;
        r.FileName = Name;
        r.Checked = Checked;
        return r;
    };
    // A whole project: the section is written anew.
    SavePublishState(QStringLiteral("site"), QString(),
                     {rec(QStringLiteral("index.html"), true), rec(QStringLiteral("js/app.js"), true),
                      rec(QStringLiteral("x.html"), false)},
                     true, pdfWeek, false);
    EXPECT_EQ(ReadRememberedSelection(QStringLiteral("site")),
              (QStringList{QStringLiteral("index.html"), QStringLiteral("js/app.js")}));

    // The folder css under the sub-path css: only its lines are replaced,
    // again and again.
    for (const QString &second : {QStringLiteral("css/b.css"), QStringLiteral("css/c.css")}) {
        // Saving under the sub-path "css" stores names with the prefix "css/", giving
        // "css/css/a.css". The second pass replaces "css/css/b.css" with "css/css/c.css" rather
        // than adding to it.
        SavePublishState(QStringLiteral("site"), QStringLiteral("css"),
                         {rec(QStringLiteral("css/a.css"), true), rec(second, true)}, true, pdfWeek, false);
        EXPECT_EQ(ReadRememberedSelection(QStringLiteral("site")),
                  (QStringList{QStringLiteral("index.html"), QStringLiteral("js/app.js"), QStringLiteral("css/css/a.css"),
                               QStringLiteral("css/") + second}));
    }
    // Without Remember nothing is added; the project's other lines stay.
    SavePublishState(QStringLiteral("site"), QStringLiteral("css"), {rec(QStringLiteral("css/a.css"), true)}, false,
                     pdfWeek, false);
    EXPECT_EQ(ReadRememberedSelection(QStringLiteral("site")),
              (QStringList{QStringLiteral("index.html"), QStringLiteral("js/app.js")}));

    bool autoSelect = true;
    int filter = 0;
    // These are the options from the last save: auto select off and the Week filter.
    ReadPublishOptions(autoSelect, filter);
    EXPECT_FALSE(autoSelect);
    EXPECT_EQ(filter, int(pdfWeek));
    // Stored filters outside the list read as "Show All".
    for (int stored : {-1, -5, 5, 99}) {
        // An out-of-range value is written straight into publish.ini. Both the reader and the
        // dialog's filter box must fall back to entry 0, "Show All".
        TMemDataFile f(PublishIniFile());
        f.WriteInteger(QStringLiteral("General"), QStringLiteral("DateFilter"), stored);
        f.UpdateFile();
        ReadPublishOptions(autoSelect, filter);
        EXPECT_EQ(filter, 0) << stored;
        TfmPublishProject dlg;
        EXPECT_EQ(dlg.cbxFilter->currentText(), QStringLiteral("Show All")) << stored;
    }
}

TEST_F(PublishDialog, SortsByHeaderClicks)
{
    TPublishListModel m;
    const auto rec = [](const QString &Name, const QString &Folder, int Day) {
        TMyFileRec r;
        r.FileName = Name;
        r.Folder = Folder;
        r.DateModified = QDateTime(QDate(2024, 1, Day), QTime(10, 0));
        return r;
    };
    // The folders differ in letter case ("Z/" and "y/"), so the folder click below shows that
    // sorting ignores case.
    m.SetEntries({rec(QStringLiteral("b.html"), QStringLiteral("Z/"), 3), rec(QStringLiteral("A.html"), QStringLiteral("y/"), 1),
                  rec(QStringLiteral("c.html"), QString(), 2)});
    const auto names = [&] {
        QStringList n;
        for (const TMyFileRec &r : m.Entries())
            n << r.FileName;
        return n.join(u',');
    };
    // A second click on the same header reverses the order, and a third restores it. A click on a
    // new column starts ascending: "" < "y/" < "Z/" by folder, and days 1, 2, 3 by date.
    const struct
    {
        int Column;
        const char *Order;
    } clicks[] = {
        {TPublishListModel::ColFileName, "A.html,b.html,c.html"},
        {TPublishListModel::ColFileName, "c.html,b.html,A.html"},
        {TPublishListModel::ColFileName, "A.html,b.html,c.html"},
        {TPublishListModel::ColDirectory, "c.html,A.html,b.html"},
        {TPublishListModel::ColModified, "A.html,c.html,b.html"},
        {TPublishListModel::ColModified, "b.html,c.html,A.html"},
    };
    for (const auto &c : clicks) {
        m.SortByHeaderClick(c.Column);
        EXPECT_EQ(names(), QString::fromLatin1(c.Order)) << c.Column;
    }
}

TEST_F(PublishDialog, DialogReturnsTickedFilesAndMarksPublished)
{
    const QDateTime changed = QDateTime::currentDateTime().addDays(-2);
    Write(QStringLiteral("a.html"), changed);
    Write(QStringLiteral("b.html"), changed);
    Write(QStringLiteral("c.html"), changed);
    // Only b.html has an upload after its change, so a.html and c.html are unpublished.
    SaveProjectUploadState(QStringLiteral("site"),
                           {QStringLiteral("b.html=") + QString::number(DateTimeToFileDate(changed.addSecs(60)))}, QString());

    QStringList files, bases;
    // second starts true so that the test sees the nested call return false.
    bool second = true;
    OnNextModal<TfmPublishProject>([&](TfmPublishProject *d) {
        // One dialog at a time.
        QStringList f2, b2;
        // A second publish dialog requested while one is open must return false at once.
        second = ShowPublishProjectDialog(nullptr, f2, b2, Project(), QStringLiteral("site"));
        // Auto selection ticked the two unpublished files.
        QStringList ticked, tb;
        d->TickedFiles(ticked, tb);
        EXPECT_EQ(ticked, (QStringList{QStringLiteral("a.html"), QStringLiteral("c.html")}));
        // Space on a selection of a (ticked, focused) and b: both unticked.
        d->VST->setCurrentIndex(d->Model->index(0, 0));
        d->VST->selectionModel()->select(d->Model->index(1, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClick(d->VST, Qt::Key_Space);
        EXPECT_FALSE(d->Model->Entries()[0].Checked);
        EXPECT_FALSE(d->Model->Entries()[1].Checked);
        QTest::keyClick(d->VST, Qt::Key_Space);
        EXPECT_TRUE(d->Model->Entries()[0].Checked);
        EXPECT_TRUE(d->Model->Entries()[1].Checked);
        d->cbRemember->setChecked(true);
        d->btnPublish->click();
    });
    ASSERT_TRUE(ShowPublishProjectDialog(nullptr, files, bases, Project(), QStringLiteral("site")));
    EXPECT_FALSE(second);
    // The global dialog pointer is cleared once the dialog closes.
    EXPECT_EQ(fmPublishProject, nullptr);
    EXPECT_EQ(files, (QStringList{QStringLiteral("a.html"), QStringLiteral("b.html"), QStringLiteral("c.html")}));
    // Every file has Root with a trailing slash as its base, and the names stay relative to it.
    EXPECT_EQ(bases, QStringList(3, Root + u'/'));
    EXPECT_EQ(ReadRememberedSelection(QStringLiteral("site")), files);

    // The "Unpublished" view: marking a.html as published takes it out and
    // records it; the next dialog no longer lists it there.
    OnNextModal<TfmPublishProject>([&](TfmPublishProject *d) {
        // Filter indexes equal the pdf values, so this picks the Unpublished view.
        d->cbxFilter->setCurrentIndex(pdfUnpublished);
        QStringList shown;
        for (const TMyFileRec &r : d->Model->Entries())
            shown << r.FileName;
        EXPECT_EQ(shown, (QStringList{QStringLiteral("a.html"), QStringLiteral("c.html")}));
        d->VST->selectionModel()->select(d->Model->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Marking a.html as published removes it from this view and records an upload time for it.
        d->cmdMarkAsPublished->trigger();
        ASSERT_EQ(d->Model->rowCount(), 1);
        EXPECT_EQ(d->Model->Entries()[0].FileName, QStringLiteral("c.html"));
        d->btnCancel->click();
    });
    files.clear();
    // Cancel returns false and leaves the output list empty.
    EXPECT_FALSE(ShowPublishProjectDialog(nullptr, files, bases, Project(), QStringLiteral("site")));
    EXPECT_TRUE(files.isEmpty());
    EXPECT_GT(ReadUploadTimes(QStringLiteral("site")).value(QStringLiteral("a.html")), 0u);
}

TEST_F(PublishDialog, TickedRowsArePaintedBlue)
{
    Write(QStringLiteral("a.html"));
    Write(QStringLiteral("b.html"));
    TfmPublishProject d;
    d.ProjectName = QStringLiteral("site");
    d.ProjectFolder = Root;
    d.ProjectFilter = QStringLiteral("*");
    // Auto select is off, so nothing is ticked until row 0 is ticked by hand.
    d.cbAutoSelect->setChecked(false);
    d.LoadList();
    ASSERT_EQ(d.Model->rowCount(), 2);
    d.Model->SetChecked(0, true);
    d.show();
    QApplication::processEvents();
    // The "Uploaded" column of each row: blue text on the ticked one only.
    const auto bluePixels = [&](int Row) {
        const QRect r = d.VST->visualRect(d.Model->index(Row, TPublishListModel::ColUploaded));
        const QImage img = d.VST->viewport()->grab(r).toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c.blue() > 200 && c.red() < 90 && c.green() < 90;
            }
        return n;
    };
    EXPECT_GT(bluePixels(0), 5);
    EXPECT_EQ(bluePixels(1), 0);
    // The first column takes the rest of the width.
    EXPECT_EQ(d.VST->columnWidth(0), d.VST->width() - 200 - 120 - 120 - 25);
}

TEST_F(PublishDialog, PublishFilesDialogOfChosenFolders)
{
    Write(QStringLiteral("css/a.css"));
    Write(QStringLiteral("css/b.css"));
    QStringList files, bases;
    OnNextModal<TfmPublishProject>([&](TfmPublishProject *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Publish files to FTP"));
        // Without a project there are no upload dates, so the Uploaded column is hidden.
        EXPECT_TRUE(d->VST->isColumnHidden(TPublishListModel::ColUploaded));
        // Without a project: no boxes and no project commands.
        EXPECT_FALSE(d->cbRemember->isVisible());
        EXPECT_FALSE(d->cmdMarkAsPublished->isEnabled());
        EXPECT_FALSE(d->cmdCompareWithRemote->isEnabled());
        d->btnPublish->click();
    });
    // The arguments are: no project name, the remote sub-path "up", and one chosen folder whose
    // files are listed relative to its parent.
    ASSERT_TRUE(ShowPublishFilesDialog(nullptr, files, bases, true, QString(), QStringLiteral("up"),
                                       {Root + QStringLiteral("/css")}));
    EXPECT_EQ(PublishRemoteSubPath, QStringLiteral("up"));
    EXPECT_EQ(files, (QStringList{QStringLiteral("css/a.css"), QStringLiteral("css/b.css")}));
    EXPECT_EQ(bases, QStringList(2, Root + u'/'));
    // Nothing remembered without a project.
    EXPECT_TRUE(ReadRememberedSelection(QString()).isEmpty());
}

TEST(LinkedFiles, SkipLeavesTheListEmptyOkGivesTheTicked)
{
    const QStringList given = {QStringLiteral("a.css"), QStringLiteral("img/b.png"), QStringLiteral("c.js")};
    const struct
    {
        const char *Case;
        std::function<void(TfmPublish *)> Act;
        QStringList Expected;
    } cases[] = {
        {"skip", [](TfmPublish *d) { d->btnSkip->click(); }, {}},
        {"ok without ticks", [](TfmPublish *d) { d->btnOK->click(); }, {}},
        {"mark all",
         [](TfmPublish *d) {
             d->btnMarkAll->click();
             d->btnOK->click();
         },
         given},
        {"two ticked",
         [](TfmPublish *d) {
             // Rows are ticked in reverse order, yet the result keeps list order: a.css, then
             // c.js.
             d->lvFiles->topLevelItem(2)->setCheckState(0, Qt::Checked);
             d->lvFiles->topLevelItem(0)->setCheckState(0, Qt::Checked);
             // A ticked row's text takes the same colour as ticked rows in the publish list.
             EXPECT_EQ(d->lvFiles->topLevelItem(0)->foreground(0).color(), TPublishListModel::CheckedColor());
             d->btnOK->click();
         },
         {QStringLiteral("a.css"), QStringLiteral("c.js")}},
    };
    for (const auto &c : cases) {
        QStringList files = given;
        // The watcher is set up before the blocking call, and files and c live until that call
        // returns.
        OnNextModal<TfmPublish>([&](TfmPublish *d) {
            EXPECT_EQ(d->lvFiles->topLevelItemCount(), 3);
            c.Act(d);
        });
        ChooseLinkedFilesToUpload(nullptr, files);
        EXPECT_EQ(files, c.Expected) << c.Case;
    }
}

TEST(FilexSettings, OpensOnTheRootAndKeepsItForAMissingFolder)
{
    QTemporaryDir dir;
    const struct
    {
        QString Root;
        const char *Chosen;
        bool PickCustom;   // the user chooses "Custom Folder:"
        QString Typed;     // the folder box on OK
        QString Expected;  // FilexTreeRoot after OK
    } cases[] = {
        {QString(), "computer", false, QString(), QString()},
        {QStringLiteral("Desktop"), "desktop", false, QString(), QStringLiteral("Desktop")},
        // Only the exact word is the desktop.
        {QStringLiteral("desktop"), "custom", false, dir.path(), dir.path()},
        {dir.path(), "custom", false, dir.path() + QStringLiteral("/missing"), dir.path()},
        {QStringLiteral("Desktop"), "desktop", true, dir.path() + QStringLiteral("/missing"), QStringLiteral("Desktop")},
        {QStringLiteral("Desktop"), "desktop", true, dir.path(), dir.path()},
    };
    for (const auto &c : cases) {
        FilexTreeRoot = c.Root;
        FilexFilter = QStringLiteral("*.css");
        ShowHiddenFiles = true;
        TfmFilexSettings d;
        const QString chosen = d.rbComputer->isChecked() ? QStringLiteral("computer")
                               : d.rbDesktop->isChecked() ? QStringLiteral("desktop")
                                                          : QStringLiteral("custom");
        EXPECT_EQ(chosen, QString::fromLatin1(c.Chosen)) << qPrintable(c.Root);
        EXPECT_EQ(d.cbxFilter->currentText(), QStringLiteral("*.css"));
        EXPECT_TRUE(d.cbHidden->isChecked());
        if (c.PickCustom)
            d.rbCustom->click();
        if (!c.Typed.isEmpty())
            d.edFolder->setText(c.Typed);
        // The filter and hidden-file settings are saved on OK in every case.
        d.cbHidden->setChecked(false);
        d.cbxFilter->setCurrentText(QStringLiteral("*.gif;*.jpg;*.png;"));
        d.btnOK->click();
        EXPECT_EQ(FilexTreeRoot, c.Expected) << qPrintable(c.Root);
        EXPECT_EQ(FilexFilter, QStringLiteral("*.gif;*.jpg;*.png;"));
        EXPECT_FALSE(ShowHiddenFiles);
    }
    // These globals are reset so that later tests do not see this test's root and filter.
    FilexTreeRoot.clear();
    FilexFilter = QStringLiteral("*");
}
