// The site tree and its editor (add, edit, delete, unique names, the Connect
// dialog's type rules and its memory for quick connections), the options
// dialog's round trip through the settings, the permissions dialog's value
// and boxes, and the bookmark editor's moves and deletions.
#include "ftpdialogs.h"
#include "ftpsitedialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Runs Act on the next visible modal dialog of type T.
template <class T>
void AnswerModal(std::function<void(T *)> Act)
{
    // A timer is used because the dialog is shown by the call under test after AnswerModal
    // returns; the timer keeps firing inside the dialog's modal event loop, polling every 10 ms.
    auto *t = new QTimer;
    QObject::connect(t, &QTimer::timeout, t, [t, Act] {
        // Only a visible modal widget of type T is taken; any other modal widget is passed over
        // and polling goes on.
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget()); d && d->isVisible()) {
            // The timer is stopped and scheduled for deletion before Act runs, so Act runs once
            // even if it opens another dialog.
            t->stop();
            t->deleteLater();
            Act(d);
        }
    });
    t->start(10);
}

// Text, when given, receives the message box's text before the button is clicked.
void AnswerQuestion(QMessageBox::StandardButton Button, QString *Text = nullptr)
{
    AnswerModal<QMessageBox>([Button, Text](QMessageBox *m) {
        if (Text)
            *Text = m->text();
        // Button must be one of the box's buttons: QMessageBox::button returns null for any other.
        m->button(Button)->click();
    });
}

// A minimal site with name, host and port 21; every other field keeps TFtpSite's default.
TFtpSite Site(const QString &Name, const QString &Host)
{
    TFtpSite s;
    s.Name = Name;
    s.Host = Host;
    s.Port = 21;
    return s;
}

// Flattens two levels: each top node's text, then each of its children prefixed with ">", e.g.
// {"Quick Connect", "FTP Connections", ">one", ">two"}; deeper nodes are not listed.
QStringList TopTexts(QTreeWidget &T)
{
    QStringList r;
    for (int i = 0; i < T.topLevelItemCount(); ++i) {
        r << T.topLevelItem(i)->text(0);
        for (int j = 0; j < T.topLevelItem(i)->childCount(); ++j)
            r << u'>' + T.topLevelItem(i)->child(j)->text(0);
    }
    return r;
}

QStringList SiteNames(const TFtpSettings &S)
{
    QStringList r;
    for (const TFtpSite &s : S.FtpSites)
        r << s.Name;
    return r;
}

// Makes the Index-th child of the sites root both current and selected; Index must be within its
// children.
void SelectSite(QTreeWidget &T, int Index)
{
    QTreeWidgetItem *n = SiteTreeSitesRoot(&T)->child(Index);
    T.setCurrentItem(n);
    n->setSelected(true);
}

} // namespace

// Without a location provider the tree has two top nodes; with one, "Current Project's FTP" is
// inserted second, and the provider is kept for later calls.
TEST(FtpSiteTree, RootsAndSitesInOrder)
{
    TFtpSettings s;
    s.FtpSites = {Site(QStringLiteral("one"), QStringLiteral("h1")), Site(QStringLiteral("two"), QStringLiteral("h2"))};
    QTreeWidget t;
    FillFtpSiteTree(&t, s, {});
    EXPECT_EQ(TopTexts(t), (QStringList{QStringLiteral("Quick Connect"), QStringLiteral("FTP Connections"),
                                        QStringLiteral(">one"), QStringLiteral(">two")}));
    // These queries take no tree, so they report what the most recent fill set up.
    EXPECT_FALSE(SiteTreeHasProjectNode());
    FillFtpSiteTree(&t, s, [] { return QStringLiteral("FTP::one\\/www|"); });
    EXPECT_EQ(TopTexts(t).mid(0, 3), (QStringList{QStringLiteral("Quick Connect"), QStringLiteral("Current Project's FTP"),
                                                  QStringLiteral("FTP Connections")}));
    EXPECT_TRUE(SiteTreeHasProjectNode());
    EXPECT_EQ(SiteTreeLocationProvider()(), QStringLiteral("FTP::one\\/www|"));
    EXPECT_EQ(SiteTreeSitesRoot(&t)->childCount(), 2);
}

TEST(FtpSiteTree, AddEditDeleteSites)
{
    TFtpSettings s;
    s.FtpSites = {Site(QStringLiteral("www"), QStringLiteral("a.example"))};
    QTreeWidget t;
    FillFtpSiteTree(&t, s, {});

    // Add with an empty label: the host names the site, made unique; every
    // field is taken, the typed password is not a remembered one.
    AnswerModal<TfrmConnect>([](TfrmConnect *f) {
        // Adding shows the connection dialog titled "Connection Settings" with its OK button
        // reading "Save".
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Connection Settings"));
        EXPECT_EQ(f->btnOK->text(), QStringLiteral("Save"));
        // Choosing SFTP sets the port to 22 before anything else is typed.
        f->cbxServerType->setCurrentIndex(fstSFTP);
        EXPECT_EQ(f->edPort->text(), QStringLiteral("22"));
        f->edHost->setText(QStringLiteral("WWW"));
        f->edUser->setText(QStringLiteral("ann"));
        f->edPassword->setText(QStringLiteral("pw"));
        f->cbRememberDir->setChecked(false);
        f->edInitialDir->setText(QStringLiteral("/srv"));
        f->btnOK->click();
    });
    // AnswerModal had to be queued first, since AddFtpSite blocks in the modal dialog until a
    // button is clicked.
    ASSERT_TRUE(AddFtpSite(&t, s));
    ASSERT_EQ(s.FtpSites.size(), 2);
    const TFtpSite &added = s.FtpSites[1];
    // Host "WWW" collides with the existing "www" though the case differs, so " (1)" is appended.
    EXPECT_EQ(added.Name, QStringLiteral("WWW (1)"));
    EXPECT_EQ(added.Host, QStringLiteral("WWW"));
    EXPECT_EQ(added.Port, 22);
    EXPECT_EQ(added.ServerType, fstSFTP);
    EXPECT_EQ(added.Username, QStringLiteral("ann"));
    EXPECT_EQ(added.Password, QStringLiteral("pw"));
    EXPECT_EQ(added.InitialDir, QStringLiteral("/srv"));
    // The unchecked remember box is saved as RemDir false, and the typed password is not stored as
    // a remembered one.
    EXPECT_FALSE(added.RemDir);
    EXPECT_TRUE(added.RememberedPassword.isEmpty());
    EXPECT_EQ(SiteTreeSitesRoot(&t)->child(1)->text(0), QStringLiteral("WWW (1)"));

    // Cancel adds nothing.
    AnswerModal<TfrmConnect>([](TfrmConnect *f) { f->btnCancel->click(); });
    // Cancel returns false and the list keeps its two sites.
    EXPECT_FALSE(AddFtpSite(&t, s));
    EXPECT_EQ(s.FtpSites.size(), 2);

    // Edit: the dialog shows the site; its own name is kept, another
    // site's name gets a number; a label with "\" is made safe.
    struct Row { const char *label; const char *name; } rows[] = {
        {"WWW (1)", "WWW (1)"}, {"www", "www (1)"}, {"a\\b", "a_b"}};
    // Each row edits the second site in turn: "WWW (1)" is its own name and is kept; "www" belongs
    // to site 0 and becomes "www (1)"; "a\b" becomes "a_b".
    for (const Row &r : rows) {
        SelectSite(t, 1);
        AnswerModal<TfrmConnect>([&r](TfrmConnect *f) {
            EXPECT_EQ(f->edHost->text(), QStringLiteral("WWW"));
            EXPECT_EQ(f->edPort->text(), QStringLiteral("22")); // not the type's default reset
            EXPECT_EQ(f->cbxServerType->currentIndex(), int(fstSFTP));
            EXPECT_EQ(f->edInitialDir->text(), QStringLiteral("/srv"));
            EXPECT_TRUE(f->edKeyFile->isEnabled());
            f->edLabel->setText(QString::fromUtf8(r.label));
            f->btnOK->click();
        });
        EXPECT_TRUE(EditFtpSite(&t, s)) << r.label;
        EXPECT_EQ(s.FtpSites[1].Name, QString::fromUtf8(r.name));
        EXPECT_EQ(SiteTreeSitesRoot(&t)->child(1)->text(0), QString::fromUtf8(r.name));
    }

    // Not a site node: neither edit nor delete.
    t.setCurrentItem(SiteTreeSitesRoot(&t));
    EXPECT_FALSE(EditFtpSite(&t, s));
    EXPECT_FALSE(DeleteFtpSite(&t, s));

    // Delete: No keeps, Yes removes the first; the later one moves down and
    // its node still matches its index.
    QString asked;
    SelectSite(t, 0);
    AnswerQuestion(QMessageBox::No, &asked);
    EXPECT_FALSE(DeleteFtpSite(&t, s));
    // The confirmation text is captured from the box before No is clicked.
    EXPECT_EQ(asked, QStringLiteral("Are you sure you want to delete the selected FTP site?"));
    EXPECT_EQ(s.FtpSites.size(), 2);
    SelectSite(t, 0);
    AnswerQuestion(QMessageBox::Yes);
    EXPECT_TRUE(DeleteFtpSite(&t, s));
    // After "www" is removed, "a_b" is at index 0 in both the settings and the tree.
    EXPECT_EQ(SiteNames(s), QStringList{QStringLiteral("a_b")});
    EXPECT_EQ(SiteTreeSitesRoot(&t)->childCount(), 1);
    EXPECT_EQ(SiteTreeSitesRoot(&t)->child(0)->text(0), QStringLiteral("a_b"));
}

TEST(FtpSiteTree, ConnectDialogTypesPortAndQuickMemory)
{
    // The quick-connect memory is global; it is reset at the start and at the end so no other test
    // sees this test's values.
    QuickConnectMemory = TQuickConnectMemory();
    {
        TfrmConnect f;
        // Per type: the default port, whether passive mode applies (the FTP types) and whether a
        // key file applies (SFTP only).
        struct Row { int type; const char *port; bool passive, key; } rows[] = {
            {fstSFTP, "22", false, true}, {fstFTP, "21", true, false}, {fstFTPSImplicit, "990", true, false},
            {fstFTPSExplicit, "21", true, false}};
        for (const Row &r : rows) {
            f.cbxServerType->setCurrentIndex(r.type);
            EXPECT_EQ(f.edPort->text(), QString::fromLatin1(r.port)) << r.type;
            EXPECT_EQ(f.cbPassive->isEnabled(), r.passive) << r.type;
            EXPECT_EQ(f.edKeyFile->isEnabled(), r.key) << r.type;
            EXPECT_EQ(f.btnBrowse->isEnabled(), r.key) << r.type;
        }
        // OK follows the trimmed host.
        f.edHost->setText(QStringLiteral("  "));
        EXPECT_FALSE(f.btnOK->isEnabled());
        f.edHost->setText(QStringLiteral("h"));
        EXPECT_TRUE(f.btnOK->isEnabled());
        // The remember box switches the initial folder.
        f.cbRememberDir->setChecked(false);
        EXPECT_TRUE(f.edInitialDir->isEnabled());
        f.cbRememberDir->setChecked(true);
        EXPECT_FALSE(f.edInitialDir->isEnabled());
    }

    // A confirmed dialog is remembered (never the password or folder) and
    // fills the next quick connection; an empty port becomes 21.
    TFtpSettings s;
    QTreeWidget t;
    FillFtpSiteTree(&t, s, {});
    AnswerModal<TfrmConnect>([](TfrmConnect *f) {
        f->cbxServerType->setCurrentIndex(fstFTPSExplicit);
        f->edHost->setText(QStringLiteral("ftp.example"));
        f->edPort->setText(QString());
        f->edUser->setText(QStringLiteral("bo"));
        f->edPassword->setText(QStringLiteral("secret"));
        f->cbPassive->setChecked(false);
        f->btnOK->click();
    });
    ASSERT_TRUE(AddFtpSite(&t, s));
    // The emptied port is saved as 21, and with no label the host names the site, unchanged since
    // no other site exists.
    EXPECT_EQ(s.FtpSites[0].Port, 21);
    EXPECT_EQ(s.FtpSites[0].Name, QStringLiteral("ftp.example"));
    // The next Quick Connect is prefilled from memory: host, port, type, user and passive box, but
    // an empty password.
    AnswerModal<TfrmConnect>([](TfrmConnect *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Quick Connect"));
        EXPECT_FALSE(f->edLabel->isVisible());
        EXPECT_FALSE(f->cbRememberDir->isVisible());
        EXPECT_TRUE(f->lbTip->isVisible());
        EXPECT_TRUE(f->edInitialDir->isEnabled());
        EXPECT_EQ(f->edHost->text(), QStringLiteral("ftp.example"));
        EXPECT_EQ(f->edPort->text(), QStringLiteral("21"));
        EXPECT_EQ(f->cbxServerType->currentIndex(), int(fstFTPSExplicit));
        EXPECT_EQ(f->edUser->text(), QStringLiteral("bo"));
        EXPECT_TRUE(f->edPassword->text().isEmpty());
        EXPECT_FALSE(f->cbPassive->isChecked());
        f->btnCancel->click();
    });
    QString dir;
    TFtpConnectionData d;
    // Cancelling Quick Connect returns false; dir and d only receive results.
    EXPECT_FALSE(ShowQuickConnect(nullptr, dir, d));
    QuickConnectMemory = TQuickConnectMemory();
}

TEST(FtpOptions, RoundTripPanelsAndExtensions)
{
    // FtpSettings is global; it is saved here and restored at the end so the test leaves it as
    // found.
    const TFtpSettings saved = FtpSettings;
    FtpSettings = TFtpSettings();
    FtpSettings.AsciiExts = QStringLiteral("HTML,CSS,JS");
    // UseProxy 2 is shown as the SOCKS choice; after rbFtpProxy is chosen it is saved as 1.
    FtpSettings.UseProxy = 2;
    FtpSettings.SocksType = proxSocks5;
    FtpSettings.SocksAuth = true;
    FtpSettings.SocksHost = QStringLiteral("socks.local");
    FtpSettings.ProxyType = proxOpen;
    AnswerModal<TfrmOptions>([](TfrmOptions *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Options"));
        // The comma list is shown sorted, so "CSS" comes first of "HTML,CSS,JS".
        EXPECT_EQ(f->lbExtensions->item(0)->text(), QStringLiteral("CSS")); // sorted
        EXPECT_TRUE(f->rbSocks->isChecked());
        EXPECT_TRUE(f->rbSocks5->isChecked());
        EXPECT_EQ(f->cbxProxyType->currentText(), QStringLiteral("OPEN site"));
        // With SOCKS chosen the proxy panel is hidden and the SOCKS panel shown; the FTP proxy
        // choice swaps them.
        EXPECT_FALSE(!f->pnProxy->isHidden());
        EXPECT_TRUE(!f->pnSocks->isHidden());
        EXPECT_TRUE(f->cbSocksAuth->isEnabled());
        EXPECT_TRUE(f->cbSocksAuth->isChecked());
        // SOCKS 4 has no authentication.
        f->rbSocks4->setChecked(true);
        EXPECT_FALSE(f->cbSocksAuth->isChecked());
        EXPECT_FALSE(f->cbSocksAuth->isEnabled());
        f->rbFtpProxy->setChecked(true);
        EXPECT_TRUE(!f->pnProxy->isHidden());
        EXPECT_FALSE(!f->pnSocks->isHidden());
        // A known extension in another case is not added twice.
        f->edExtension->setText(QStringLiteral("css"));
        f->btnAdd->click();
        f->edExtension->setText(QStringLiteral("PHP"));
        f->btnAdd->click();
        EXPECT_TRUE(f->edExtension->text().isEmpty());
        // Removing "JS" leaves CSS, HTML and PHP, saved sorted as "CSS,HTML,PHP".
        f->lbExtensions->setCurrentRow(f->lbExtensions->row(f->lbExtensions->findItems(QStringLiteral("JS"), Qt::MatchExactly).first()));
        f->btnRemove->click();
        f->cbSafeOverwrite->setChecked(false);
        f->edListFilter->setEditText(QStringLiteral("-a"));
        f->edProxyHost->setText(QStringLiteral("proxy.local"));
        f->edProxyPort->setText(QStringLiteral("3128"));
        // The test expects this index to be saved as proxTransparent.
        f->cbxProxyType->setCurrentIndex(4);
        f->btnOK->click();
    });
    EXPECT_TRUE(ShowFtpOptions(nullptr));
    EXPECT_EQ(FtpSettings.AsciiExts, QStringLiteral("CSS,HTML,PHP"));
    EXPECT_EQ(FtpSettings.UseProxy, 1);
    EXPECT_FALSE(FtpSettings.SafeOverwrite);
    // OverwritePrompt is not touched in the dialog and is expected true.
    EXPECT_TRUE(FtpSettings.OverwritePrompt);
    EXPECT_EQ(FtpSettings.ListFilter, QStringLiteral("-a"));
    EXPECT_EQ(FtpSettings.ProxyHost, QStringLiteral("proxy.local"));
    EXPECT_EQ(FtpSettings.ProxyPort, 3128);
    EXPECT_EQ(FtpSettings.ProxyType, proxTransparent);
    // The SOCKS settings are saved even though the FTP proxy is the chosen mode: SOCKS 4,
    // authentication off (cleared by SOCKS 4), host kept.
    EXPECT_EQ(FtpSettings.SocksType, proxSocks4);
    EXPECT_FALSE(FtpSettings.SocksAuth);
    EXPECT_EQ(FtpSettings.SocksHost, QStringLiteral("socks.local"));

    // Cancel changes nothing.
    const TFtpSettings before = FtpSettings;
    AnswerModal<TfrmOptions>([](TfrmOptions *f) {
        f->rbDirect->setChecked(true);
        f->cbOverwritePrompt->setChecked(false);
        f->btnCancel->click();
    });
    EXPECT_FALSE(ShowFtpOptions(nullptr));
    EXPECT_EQ(FtpSettings.UseProxy, before.UseProxy);
    EXPECT_TRUE(FtpSettings.OverwritePrompt);
    // Restores the settings saved at the start of the test.
    FtpSettings = saved;
}

TEST(FtpChmod, ValueAndBoxes)
{
    TfrmChmod f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Permissions / CHMOD"));
    // The recursive box is hidden unless shown explicitly.
    EXPECT_FALSE(f.cbSetRecursively->isVisibleTo(&f));
    // Each digit is one triple, owner, group, public; 754 gives 7 RWE, 5 R-E, 4 R--; 7 reads as
    // 007.
    struct Row { int value; const char *boxes; } rows[] = {
        {754, "RWE R-E R--"}, {640, "RW- R-- ---"}, {7, "--- --- RWE"}, {777, "RWE RWE RWE"}, {0, "--- --- ---"}};
    for (const Row &r : rows) {
        f.SetChmod(r.value);
        QCheckBox *b[9] = {f.cbOR, f.cbOW, f.cbOE, f.cbGR, f.cbGW, f.cbGE, f.cbPR, f.cbPW, f.cbPE};
        QString shown;
        // A box shows its letter from "RWE" at i % 3 when ticked, "-" otherwise, with a space
        // after the third and sixth box.
        for (int i = 0; i < 9; ++i)
            shown += (b[i]->isChecked() ? QStringLiteral("RWE").at(i % 3) : u'-') + QString(i % 3 == 2 && i < 8 ? QStringLiteral(" ") : QString());
        EXPECT_EQ(shown, QString::fromLatin1(r.boxes)) << r.value;
        EXPECT_EQ(f.edChmod->text(), QString::number(r.value));
        EXPECT_EQ(f.ChmodCheckBoxesToValue(), r.value);
    }
    // A click on a box writes the value; typing a value ticks the boxes;
    // only 0-7 are accepted.
    f.SetChmod(644);
    // Ticking group write on 644 turns the middle 4 into 6, giving 664.
    f.cbGW->click();
    EXPECT_EQ(f.edChmod->text(), QStringLiteral("664"));
    f.edChmod->clear();
    // In "7958" the 9 and 8 are refused, leaving "75", read as 075: owner 0, group 7, public 5.
    QTest::keyClicks(f.edChmod, QStringLiteral("7958"));
    EXPECT_EQ(f.edChmod->text(), QStringLiteral("75"));
    EXPECT_TRUE(f.cbGR->isChecked() && f.cbGW->isChecked() && f.cbGE->isChecked());
    EXPECT_TRUE(f.cbPR->isChecked() && !f.cbPW->isChecked() && f.cbPE->isChecked());
    EXPECT_FALSE(f.cbOR->isChecked());

    // An empty value cannot be confirmed.
    f.show();
    f.edChmod->clear();
    f.btnOK->click();
    EXPECT_TRUE(f.isVisible());
    // The result stays 0 because the empty value was not accepted.
    EXPECT_EQ(f.result(), 0);
    f.edChmod->setText(QStringLiteral("700"));
    f.btnOK->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
}

TEST(FtpBookmarks, MoveAndDeleteKeepSelection)
{
    TfrmBookmarks f;
    // Set before show; once shown, the list holds the three entries.
    f.WorkItems = {QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")};
    f.show();
    ASSERT_EQ(f.List->count(), 3);
    // With no current row, Delete is disabled.
    EXPECT_FALSE(f.btnDelete->isEnabled());
    f.List->setCurrentRow(0);
    EXPECT_FALSE(f.btnUp->isEnabled());
    EXPECT_TRUE(f.btnDown->isEnabled());
    EXPECT_TRUE(f.btnDelete->isEnabled());
    // Down swaps the entry in both WorkItems and the list, and the moved entry stays current.
    f.btnDown->click();
    EXPECT_EQ(f.WorkItems, (QStringList{QStringLiteral("/b"), QStringLiteral("/a"), QStringLiteral("/c")}));
    EXPECT_EQ(f.List->item(1)->text(), QStringLiteral("/a"));
    EXPECT_EQ(f.List->currentRow(), 1);
    f.btnUp->click();
    EXPECT_EQ(f.WorkItems, (QStringList{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")}));
    EXPECT_EQ(f.List->currentRow(), 0);

    // Deleting the middle selects the entry that moved into its place;
    // deleting the last selects the new last.
    f.List->setCurrentRow(1);
    f.btnDelete->click();
    EXPECT_EQ(f.WorkItems, (QStringList{QStringLiteral("/a"), QStringLiteral("/c")}));
    EXPECT_EQ(f.List->currentItem()->text(), QStringLiteral("/c"));
    EXPECT_FALSE(f.btnDown->isEnabled());
    // The current entry "/c" is the last, so after deleting it the new last "/a" is current.
    f.btnDelete->click();
    EXPECT_EQ(f.WorkItems, QStringList{QStringLiteral("/a")});
    EXPECT_EQ(f.List->currentItem()->text(), QStringLiteral("/a"));
    // Deleting the only entry empties the list and disables Delete.
    f.btnDelete->click();
    EXPECT_TRUE(f.WorkItems.isEmpty());
    EXPECT_FALSE(f.btnDelete->isEnabled());
}
