/*
 * Builds the site tree shown in the FTP windows and edits the sites behind it, then defines the
 * Options, permissions, Move and Bookmarks dialogs. The tree's top level is Quick Connect, an
 * optional project node and the sites root, whose children follow Settings.FtpSites row by row;
 * adding, editing and deleting keep the two aligned so a row index is also a settings index.
 * FillFtpSiteTree stores the provider and the project flag in file-level state, which
 * SiteTreeSitesRoot and the filter read afterwards, so a tree must be filled before the other tree
 * functions are used on it. The Options dialog copies TFtpSettings in and out, and the permissions
 * dialog keeps three octal digits and nine check boxes in step.
 */
#include "ftpsitedialogs.h"

#include "ftpdialogs.h"
#include "proclib.h"
#include "startup.h"
#include "transferwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "services.h"

namespace {

// The provider given to the last FillFtpSiteTree call, shared by every tree; filling another tree
// replaces it.
TFtpLocationProvider Provider;
// Set from the last filled tree; it decides whether the sites root sits at top-level row 2 (with
// the project node) or row 1.
bool HasProjectNode = false;

// Image 0 is the sites root, 1 a site or the project node, anything else Quick Connect; each takes
// the theme icon and falls back to a standard style icon.
QIcon SiteTreeIcon(int Image)
{
    QStyle *s = QApplication::style();
    switch (Image) {
    case 0: return QIcon::fromTheme(QStringLiteral("folder-remote"), s->standardIcon(QStyle::SP_DirIcon));
    case 1: return QIcon::fromTheme(QStringLiteral("network-server"), s->standardIcon(QStyle::SP_DriveNetIcon));
    default: return QIcon::fromTheme(QStringLiteral("network-connect"), s->standardIcon(QStyle::SP_BrowserReload));
    }
}

QTreeWidgetItem *AddSiteNode(QTreeWidgetItem *Root, const QString &Name)
{
    auto *n = new QTreeWidgetItem(Root, {Name});
    n->setIcon(0, SiteTreeIcon(1));
    return n;
}

// The selected node when it is a site node (a child of the sites root),
// with its index in the sites.
QTreeWidgetItem *SelectedSiteNode(QTreeWidget *Tree, int &Index)
{
    QTreeWidgetItem *n = Tree ? Tree->currentItem() : nullptr;
    // Only a selected current item with a parent counts, so the top-level nodes (Quick Connect,
    // project, sites root) are rejected.
    if (!n || !n->isSelected() || !n->parent())
        return nullptr;
    // The row under the sites root, which is also the site's index in Settings.FtpSites because
    // the tree is filled in that order.
    Index = n->parent()->indexOfChild(n);
    return n;
}

QLineEdit *PortBox(const QString &Value)
{
    auto *e = new QLineEdit(Value);
    e->setMaxLength(5);
    // Digits only, at most five; an empty box is accepted and reads back as port 0 through toInt.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), e));
    return e;
}

QLineEdit *MaskedBox()
{
    auto *e = new QLineEdit;
    e->setEchoMode(QLineEdit::Password);
    return e;
}

void Row(QFormLayout *Form, const QString &Caption, QWidget *Field)
{
    auto *l = new QLabel(Caption);
    // The buddy lets the caption's "&" mnemonic move focus to the field.
    l->setBuddy(Field);
    Form->addRow(l, Field);
}

// OK is the default button so Enter accepts; the returned layout has no parent until the caller
// adds it.
QHBoxLayout *OkCancelRow(QDialog *D, QPushButton *&Ok, QPushButton *&Cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    Ok = new QPushButton(QObject::tr("OK"));
    Ok->setObjectName(QStringLiteral("btnOK"));
    Ok->setDefault(true);
    Cancel = new QPushButton(QObject::tr("Cancel"));
    Cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(Ok);
    row->addWidget(Cancel);
    QObject::connect(Ok, &QPushButton::clicked, D, &QDialog::accept);
    QObject::connect(Cancel, &QPushButton::clicked, D, &QDialog::reject);
    return row;
}

// The Connect dialog as site editor.
void PrepareSiteEditor(TfrmConnect &F)
{
    F.setWindowTitle(QStringLiteral("Connection Settings"));
    F.btnOK->setText(QStringLiteral("Save"));
}

// Copies every editable field except Name, which callers set through MakeUniqueSiteName first.
void TakeSite(const TfrmConnect &F, TFtpSite &Site)
{
    Site.Host = F.edHost->text();
    Site.Port = F.edPort->text().toInt();
    // The combo index is clamped to 0..3, so no selection (-1) becomes server type 0.
    Site.ServerType = TFtpServerType(std::clamp(F.cbxServerType->currentIndex(), 0, 3));
    Site.Username = F.edUser->text();
    Site.Password = F.edPassword->text();
    Site.Passive = F.cbPassive->isChecked();
    Site.InitialDir = F.edInitialDir->text();
    Site.RemDir = F.cbRememberDir->isChecked();
    Site.KeyFile = F.edKeyFile->text();
    // The passphrase comes from the dialog object itself, not from a visible field.
    Site.KeyPassPhrase = F.KeyPassPhrase;
    // Each save through the editor drops any remembered password.
    Site.RememberedPassword.clear();
}

} // namespace

// --------------------------------------------------------------- site tree

void FillFtpSiteTree(QTreeWidget *Tree, const TFtpSettings &Settings, const TFtpLocationProvider &LocationProvider)
{
    Provider = LocationProvider;
    // Any provider that converts to true adds the project node.
    HasProjectNode = bool(LocationProvider);
    // Repaints are held off while the whole tree is cleared and rebuilt.
    Tree->setUpdatesEnabled(false);
    Tree->clear();
    Tree->setHeaderHidden(true);
    auto *quick = new QTreeWidgetItem(Tree, {QObject::tr("Quick Connect")});
    quick->setIcon(0, SiteTreeIcon(2));
    if (HasProjectNode) {
        auto *project = new QTreeWidgetItem(Tree, {QObject::tr("Current Project's FTP")});
        project->setIcon(0, SiteTreeIcon(1));
    }
    // This order of top-level nodes is what SiteTreeSitesRoot relies on.
    auto *sites = new QTreeWidgetItem(Tree, {QStringLiteral("FTP Connections")});
    sites->setIcon(0, SiteTreeIcon(0));
    for (const TFtpSite &s : Settings.FtpSites)
        AddSiteNode(sites, s.Name);
    Tree->expandAll();
    // Icon size and row height are scaled to the screen DPI so rows stay proportional to the
    // icons.
    Tree->setIconSize(QSize(ScaleToScreenDpi(16), ScaleToScreenDpi(16)));
    Tree->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(ScaleToScreenDpi(20)));
    Tree->setUpdatesEnabled(true);
}

const TFtpLocationProvider &SiteTreeLocationProvider() { return Provider; }

bool SiteTreeHasProjectNode() { return HasProjectNode; }

QTreeWidgetItem *SiteTreeSitesRoot(QTreeWidget *Tree)
{
    // With the project node the top level is 0 Quick Connect, 1 project, 2 sites; without it the
    // sites root is row 1. Null when the tree has too few items, as before it is filled.
    const int i = HasProjectNode ? 2 : 1;
    return Tree && Tree->topLevelItemCount() > i ? Tree->topLevelItem(i) : nullptr;
}

// The filtered tree holds copies of matching sites; each copy stores its row in the sites root
// under IndexRole so a pick there maps back to Settings.FtpSites.
void ApplySiteTreeFilter(QTreeWidget *All, QTreeWidget *Filtered, const QString &Filter, int IndexRole)
{
    Filtered->clear();
    // An empty filter brings back the full tree.
    if (Filter.isEmpty()) {
        Filtered->setVisible(false);
        All->setVisible(true);
        return;
    }
    const QString needle = LowerCaseAttrNames(Filter);
    if (QTreeWidgetItem *root = SiteTreeSitesRoot(All))
        for (int i = 0; i < root->childCount(); ++i) {
            QTreeWidgetItem *site = root->child(i);
            // A case-insensitive substring test on the lower-cased site name, e.g. "Web" matches
            // "My web host".
            if (!site->text(0).toLower().contains(needle))
                continue;
            auto *copy = new QTreeWidgetItem(Filtered, {site->text(0)});
            copy->setIcon(0, site->icon(0));
            // The original row, not the filtered one: if only site 3 matches, the single copy
            // carries 3.
            copy->setData(0, IndexRole, i);
        }
    All->setVisible(false);
    Filtered->setVisible(true);
}

// On cancel nothing changes and false is returned; on OK the site is appended to settings and the
// tree together, keeping rows aligned.
bool AddFtpSite(QTreeWidget *Tree, TFtpSettings &Settings)
{
    TfrmConnect f(RemoteDialogOwner());
    PrepareSiteEditor(f);
    if (f.exec() != QDialog::Accepted)
        return false;
    TFtpSite s;
    // Passes -1 as the index, where editing passes the site's own index.
    s.Name = MakeUniqueSiteName(f.edLabel->text(), -1, Settings);
    TakeSite(f, s);
    Settings.FtpSites.append(s);
    if (QTreeWidgetItem *root = SiteTreeSitesRoot(Tree))
        AddSiteNode(root, s.Name);
    return true;
}

bool EditFtpSite(QTreeWidget *Tree, TFtpSettings &Settings)
{
    int index = -1;
    QTreeWidgetItem *node = SelectedSiteNode(Tree, index);
    // The bounds check also guards against the tree and settings being out of step.
    if (!node || index < 0 || index >= Settings.FtpSites.size())
        return false;
    // A reference into the settings; it is written only after OK.
    TFtpSite &s = Settings.FtpSites[index];
    TfrmConnect f(RemoteDialogOwner());
    PrepareSiteEditor(f);
    // The fields are filled between setting and clearing Updating, and UpdateServerControls then
    // runs once on the loaded values.
    f.Updating = true;
    f.edLabel->setText(s.Name);
    f.edHost->setText(s.Host);
    // The inverse of the clamped cast in TakeSite.
    f.cbxServerType->setCurrentIndex(int(s.ServerType));
    f.edPort->setText(QString::number(s.Port));
    f.edUser->setText(s.Username);
    f.edPassword->setText(s.Password);
    f.cbPassive->setChecked(s.Passive);
    f.edInitialDir->setText(s.InitialDir);
    f.cbRememberDir->setChecked(s.RemDir);
    f.KeyPassPhrase = s.KeyPassPhrase;
    f.edKeyFile->setText(s.KeyFile);
    f.Updating = false;
    f.UpdateServerControls(false);
    if (f.exec() != QDialog::Accepted)
        return false;
    // The site's own index is passed so it can keep its current name.
    s.Name = MakeUniqueSiteName(f.edLabel->text(), index, Settings);
    TakeSite(f, s);
    node->setText(0, s.Name);
    return true;
}

bool DeleteFtpSite(QTreeWidget *Tree, TFtpSettings &Settings)
{
    int index = -1;
    QTreeWidgetItem *node = SelectedSiteNode(Tree, index);
    if (!node || index < 0 || index >= Settings.FtpSites.size())
        return false;
    // No is the default answer, so Enter does not delete.
    if (QMessageBox::question(RemoteDialogOwner(), ApplicationTitle(),
                              QObject::tr("Are you sure you want to delete the selected FTP site?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return false;
    // The node and the settings entry go at the same index, so later rows stay aligned.
    delete node;
    Settings.FtpSites.removeAt(index);
    return true;
}

// ----------------------------------------------------------------- options

TfrmOptions::TfrmOptions(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(tr("Options"));
    auto *outer = new QVBoxLayout(this);
    auto *pages = new QTabWidget;
    outer->addWidget(pages);

    auto *general = new QWidget;
    auto *g = new QVBoxLayout(general);
    cbOverwritePrompt = new QCheckBox(tr("&Display Overwrite prompt"));
    cbSafeOverwrite = new QCheckBox(tr("&Use safe overwrite"));
    g->addWidget(cbOverwritePrompt);
    g->addWidget(cbSafeOverwrite);
    auto *filterForm = new QFormLayout;
    edListFilter = new QComboBox;
    edListFilter->setEditable(true);
    // Preset LIST arguments; any other text can be typed.
    edListFilter->addItems({QStringLiteral("-al"), QStringLiteral("-a")});
    Row(filterForm, tr("&LIST Filter:"), edListFilter);
    g->addLayout(filterForm);
    g->addStretch();
    pages->addTab(general, tr("General"));

    auto *transfer = new QWidget;
    auto *t = new QVBoxLayout(transfer);
    auto *ascii = new QGroupBox(tr("ASCII Extensions"));
    auto *a = new QVBoxLayout(ascii);
    auto *info = new QLabel(tr("Only files with the following extensions will be transferred in ASCII mode."));
    info->setWordWrap(true);
    a->addWidget(info);
    auto *addRow = new QHBoxLayout;
    edExtension = new QLineEdit;
    btnAdd = new QPushButton(tr("Add"));
    addRow->addWidget(edExtension, 1);
    addRow->addWidget(btnAdd);
    a->addLayout(addRow);
    auto *listRow = new QHBoxLayout;
    lbExtensions = new QListWidget;
    // The list stays sorted, so added extensions do not keep their entry order.
    lbExtensions->setSortingEnabled(true);
    btnRemove = new QPushButton(tr("Remove"));
    listRow->addWidget(lbExtensions, 1);
    listRow->addWidget(btnRemove, 0, Qt::AlignTop);
    a->addLayout(listRow);
    t->addWidget(ascii);
    pages->addTab(transfer, tr("Transfer Mode"));

    auto *proxy = new QWidget;
    auto *p = new QVBoxLayout(proxy);
    rbDirect = new QRadioButton(tr("Direct Connection"));
    rbFtpProxy = new QRadioButton(tr("Use FTP Proxy"));
    rbSocks = new QRadioButton(tr("Use SOCKS Proxy"));
    p->addWidget(rbDirect);
    p->addWidget(rbFtpProxy);
    p->addWidget(rbSocks);
    pnProxy = new QWidget;
    pnProxy->setObjectName(QStringLiteral("pnProxy"));
    auto *pf = new QFormLayout(pnProxy);
    edProxyHost = new QLineEdit;
    edProxyPort = PortBox(QStringLiteral("8000"));
    edProxyUser = new QLineEdit;
    edProxyPassword = MaskedBox();
    cbxProxyType = new QComboBox;
    // Item order matches TFtpProxyType minus one, which LoadFrom and SaveTo rely on.
    cbxProxyType->addItems({QStringLiteral("USER user@site"), QStringLiteral("SITE site"), QStringLiteral("OPEN site"),
                            QStringLiteral("USER user@proxyuser@site"), QStringLiteral("Transparent")});
    Row(pf, tr("&Host:"), edProxyHost);
    Row(pf, tr("P&ort:"), edProxyPort);
    Row(pf, tr("U&sername:"), edProxyUser);
    Row(pf, tr("&Password:"), edProxyPassword);
    Row(pf, tr("&Auth Type:"), cbxProxyType);
    p->addWidget(pnProxy);
    pnSocks = new QWidget;
    pnSocks->setObjectName(QStringLiteral("pnSocks"));
    auto *sf = new QFormLayout(pnSocks);
    edSocksHost = new QLineEdit;
    edSocksPort = PortBox(QStringLiteral("1080"));
    edSocksUser = new QLineEdit;
    edSocksPassword = MaskedBox();
    cbSocksAuth = new QCheckBox(tr("Use &Authentication"));
    rbSocks4 = new QRadioButton(tr("SOCKS &4"));
    rbSocks5 = new QRadioButton(tr("SOCKS &5"));
    Row(sf, tr("&Host:"), edSocksHost);
    Row(sf, tr("P&ort:"), edSocksPort);
    Row(sf, tr("U&sername:"), edSocksUser);
    Row(sf, tr("&Password:"), edSocksPassword);
    sf->addRow(QString(), cbSocksAuth);
    auto *versions = new QHBoxLayout;
    versions->addWidget(rbSocks4);
    versions->addWidget(rbSocks5);
    versions->addStretch();
    sf->addRow(new QLabel(tr("Socks Version:")), versions);
    p->addWidget(pnSocks);
    p->addStretch();
    pages->addTab(proxy, tr("Proxy"));

    outer->addLayout(OkCancelRow(this, btnOK, btnCancel));
    // Defaults in case LoadFrom is not called before showing.
    rbDirect->setChecked(true);
    rbSocks4->setChecked(true);

    // Only the button turned on calls UpdatePanels, so one switch inside a group updates the
    // panels once.
    for (QRadioButton *b : {rbDirect, rbFtpProxy, rbSocks, rbSocks4, rbSocks5})
        connect(b, &QRadioButton::toggled, this, [this](bool On) {
            if (On)
                UpdatePanels();
        });
    connect(btnAdd, &QPushButton::clicked, this, &TfrmOptions::AddExtension);
    connect(edExtension, &QLineEdit::returnPressed, this, &TfrmOptions::AddExtension);
    connect(btnRemove, &QPushButton::clicked, this, &TfrmOptions::RemoveExtension);
    // With Direct checked, both proxy panels start hidden.
    UpdatePanels();
}

void TfrmOptions::LoadFrom(const TFtpSettings &S)
{
    lbExtensions->clear();
    // Comma-separated, blanks skipped and trimmed: "txt, ,htm " gives txt and htm.
    for (const QString &e : S.AsciiExts.split(u',', Qt::SkipEmptyParts))
        if (!e.trimmed().isEmpty())
            lbExtensions->addItem(e.trimmed());
    cbOverwritePrompt->setChecked(S.OverwritePrompt);
    cbSafeOverwrite->setChecked(S.SafeOverwrite);
    edListFilter->setEditText(S.ListFilter);
    (S.UseProxy == 1 ? rbFtpProxy : S.UseProxy == 2 ? rbSocks : rbDirect)->setChecked(true);
    edProxyHost->setText(S.ProxyHost);
    edProxyPort->setText(QString::number(S.ProxyPort));
    edProxyUser->setText(S.ProxyUser);
    edProxyPassword->setText(S.ProxyPassword);
    // ProxyType is stored 1-based: 1 selects "USER user@site" at index 0; 0 gives -1, which leaves
    // no item selected.
    cbxProxyType->setCurrentIndex(int(S.ProxyType) - 1);
    edSocksHost->setText(S.SocksHost);
    edSocksPort->setText(QString::number(S.SocksPort));
    edSocksUser->setText(S.SocksUser);
    edSocksPassword->setText(S.SocksPassword);
    cbSocksAuth->setChecked(S.SocksAuth);
    (S.SocksType == proxSocks4 ? rbSocks4 : rbSocks5)->setChecked(true);
    UpdatePanels();
}

void TfrmOptions::SaveTo(TFtpSettings &S) const
{
    QStringList exts;
    for (int i = 0; i < lbExtensions->count(); ++i)
        exts << lbExtensions->item(i)->text();
    // Joined with bare commas, the form LoadFrom splits.
    S.AsciiExts = exts.join(u',');
    S.OverwritePrompt = cbOverwritePrompt->isChecked();
    S.SafeOverwrite = cbSafeOverwrite->isChecked();
    S.ListFilter = edListFilter->currentText();
    S.UseProxy = rbFtpProxy->isChecked() ? 1 : rbSocks->isChecked() ? 2 : 0;
    S.ProxyHost = edProxyHost->text();
    // An empty port box gives 0.
    S.ProxyPort = edProxyPort->text().toInt();
    S.ProxyUser = edProxyUser->text();
    S.ProxyPassword = edProxyPassword->text();
    // The inverse of the 1-based mapping in LoadFrom.
    S.ProxyType = TFtpProxyType(cbxProxyType->currentIndex() + 1);
    S.SocksHost = edSocksHost->text();
    S.SocksPort = edSocksPort->text().toInt();
    S.SocksUser = edSocksUser->text();
    S.SocksPassword = edSocksPassword->text();
    S.SocksAuth = cbSocksAuth->isChecked();
    S.SocksType = rbSocks4->isChecked() ? proxSocks4 : proxSocks5;
}

void TfrmOptions::UpdatePanels()
{
    // The FTP proxy panel shows only with FTP proxy checked and the SOCKS panel only with SOCKS.
    pnProxy->setVisible(rbFtpProxy->isChecked());
    pnSocks->setVisible(rbSocks->isChecked());
    // While SOCKS is chosen, SOCKS 4 unchecks and disables authentication and SOCKS 5 enables it;
    // in other modes the check box is left as it is.
    if (rbSocks->isChecked()) {
        if (rbSocks4->isChecked())
            cbSocksAuth->setChecked(false);
        cbSocksAuth->setEnabled(!rbSocks4->isChecked());
    }
}

void TfrmOptions::AddExtension()
{
    const QString e = edExtension->text();
    // MatchFixedString compares without case, so "TXT" is not added when "txt" is listed.
    if (!e.isEmpty() && lbExtensions->findItems(e, Qt::MatchFixedString).isEmpty())
        lbExtensions->addItem(e);
    // The field is cleared even when the entry was empty or a duplicate.
    edExtension->clear();
    edExtension->setFocus();
}

void TfrmOptions::RemoveExtension()
{
    // With no current item this deletes a null pointer, which does nothing.
    delete lbExtensions->currentItem();
    lbExtensions->setFocus();
}

bool ShowFtpOptions(QWidget *Owner)
{
    // The global FtpSettings change only when the dialog ends with OK.
    TfrmOptions f(Owner ? Owner : RemoteDialogOwner());
    f.LoadFrom(FtpSettings);
    if (f.exec() != QDialog::Accepted)
        return false;
    f.SaveTo(FtpSettings);
    return true;
}

// ------------------------------------------------------------- permissions

TfrmChmod::TfrmChmod(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("frmChmod"));
    setWindowTitle(tr("Permissions / CHMOD"));
    auto *outer = new QVBoxLayout(this);
    auto *groups = new QHBoxLayout;
    // Builds one Read/Write/Execute group; a click on any of its boxes rebuilds the number from
    // all nine boxes unless SetChmod is running.
    const auto group = [this, groups](const QString &Caption, QCheckBox *&R, QCheckBox *&W, QCheckBox *&E) {
        auto *box = new QGroupBox(Caption);
        auto *l = new QVBoxLayout(box);
        R = new QCheckBox(tr("Read"));
        W = new QCheckBox(tr("Write"));
        E = new QCheckBox(tr("Execute"));
        for (QCheckBox *c : {R, W, E}) {
            l->addWidget(c);
            connect(c, &QCheckBox::clicked, this, [this] {
                if (!LockChmodUpdate)
                    edChmod->setText(QString::number(ChmodCheckBoxesToValue()));
            });
        }
        groups->addWidget(box);
    };
    group(tr("Owner"), cbOR, cbOW, cbOE);
    group(tr("Group"), cbGR, cbGW, cbGE);
    group(tr("Public"), cbPR, cbPW, cbPE);
    outer->addLayout(groups);
    edChmod = new QLineEdit(QStringLiteral("777"));
    edChmod->setObjectName(QStringLiteral("edChmod"));
    edChmod->setMaxLength(3);
    // Up to three octal digits; an empty box is allowed while typing but accept refuses it.
    edChmod->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-7]{0,3}")), edChmod));
    edChmod->setAlignment(Qt::AlignCenter);
    outer->addWidget(edChmod, 0, Qt::AlignHCenter);
    cbSetRecursively = new QCheckBox(tr("Set permissions recursively"));
    cbSetRecursively->hide();
    outer->addWidget(cbSetRecursively);
    outer->addLayout(OkCancelRow(this, btnOK, btnCancel));
    // Each edit moves the boxes: typing 7, 5, 5 gives 7, then 75 (group rwx, public r-x), then
    // 755.
    connect(edChmod, &QLineEdit::textChanged, this, [this](const QString &Text) {
        if (LockChmodUpdate || Text.isEmpty())
            return;
        SetChmod(Text.toInt());
    });
    // Starts at 777 with every box checked.
    SetChmod(777);
}

void TfrmChmod::SetChmod(int Value)
{
    // Held while the boxes and text change here, so neither the click handlers nor the textChanged
    // handler act on them.
    LockChmodUpdate = true;
    // The text is replaced only when its number differs, so a typed "07" stays as typed because it
    // reads as 7.
    if (edChmod->text() != QString::number(Value) && edChmod->text().toInt() != Value)
        edChmod->setText(QString::number(Value));
    // Each decimal digit is read as an octal digit: 754 gives 7, 5, 4, and bit 4 is read, 2 write,
    // 1 execute, so 5 is read and execute.
    const int digits[3] = {Value / 100 % 10, Value / 10 % 10, Value % 10};
    QCheckBox *boxes[3][3] = {{cbOR, cbOW, cbOE}, {cbGR, cbGW, cbGE}, {cbPR, cbPW, cbPE}};
    for (int i = 0; i < 3; ++i) {
        boxes[i][0]->setChecked(digits[i] & 4);
        boxes[i][1]->setChecked(digits[i] & 2);
        boxes[i][2]->setChecked(digits[i] & 1);
    }
    LockChmodUpdate = false;
}

int TfrmChmod::ChmodCheckBoxesToValue() const
{
    // Decimal weights that read back as octal digits: owner read and write plus group and public
    // read give 400+200+40+4 = 644.
    const std::pair<QCheckBox *, int> terms[] = {{cbOR, 400}, {cbOW, 200}, {cbOE, 100}, {cbGR, 40}, {cbGW, 20},
                                                 {cbGE, 10},  {cbPR, 4},   {cbPW, 2},   {cbPE, 1}};
    int v = 0;
    for (const auto &[box, value] : terms)
        if (box->isChecked())
            v += value;
    return v;
}

void TfrmChmod::accept()
{
    // An empty value beeps and keeps the dialog open.
    if (edChmod->text().isEmpty()) {
        QApplication::beep();
        edChmod->setFocus();
        return;
    }
    QDialog::accept();
}

// -------------------------------------------------------------------- move

TfrmMove::TfrmMove(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("frmMove"));
    setWindowTitle(tr("Move"));
    auto *outer = new QVBoxLayout(this);
    lbMove = new QLabel(tr("Target remote path:"));
    edMoveTo = new QComboBox;
    edMoveTo->setObjectName(QStringLiteral("edMoveTo"));
    edMoveTo->setEditable(true);
    // A typed path is not added to the combo's list.
    edMoveTo->setInsertPolicy(QComboBox::NoInsert);
    edMoveTo->setMinimumWidth(ScaleToScreenDpi(320));
    lbMove->setBuddy(edMoveTo);
    outer->addWidget(lbMove);
    outer->addWidget(edMoveTo);
    outer->addLayout(OkCancelRow(this, btnOK, btnCancel));
}

// --------------------------------------------------------------- bookmarks

TfrmBookmarks::TfrmBookmarks(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("frmBookmarks"));
    setWindowTitle(tr("Bookmarks"));
    setSizeGripEnabled(true);
    auto *outer = new QHBoxLayout(this);
    List = new QListWidget;
    List->setObjectName(QStringLiteral("List"));
    outer->addWidget(List, 1);
    auto *side = new QVBoxLayout;
    btnUp = new QPushButton(QIcon::fromTheme(QStringLiteral("go-up"), style()->standardIcon(QStyle::SP_ArrowUp)), QString());
    btnUp->setToolTip(tr("Move up"));
    btnDown = new QPushButton(QIcon::fromTheme(QStringLiteral("go-down"), style()->standardIcon(QStyle::SP_ArrowDown)), QString());
    btnDown->setToolTip(tr("Move down"));
    btnDelete = new QPushButton(tr("Delete"));
    btnClose = new QPushButton(tr("Close"));
    side->addWidget(btnUp);
    side->addWidget(btnDown);
    side->addWidget(btnDelete);
    side->addStretch();
    side->addWidget(btnClose);
    outer->addLayout(side);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(btnDelete, &QPushButton::clicked, this, &TfrmBookmarks::DeleteSelected);
    connect(List, &QListWidget::currentRowChanged, this, &TfrmBookmarks::UpdateButtons);
    connect(List, &QListWidget::itemSelectionChanged, this, &TfrmBookmarks::UpdateButtons);
    UpdateButtons();
}

// The list is rebuilt from WorkItems on each show, so callers fill WorkItems before exec and read
// the edited order afterwards. Rows are 1.3 font heights tall, scaled by DPI.
void TfrmBookmarks::showEvent(QShowEvent *Event)
{
    List->clear();
    List->addItems(WorkItems);
    const int h = qRound(List->fontMetrics().height() * 1.3 * ScreenDpiScale());
    for (int i = 0; i < List->count(); ++i)
        List->item(i)->setSizeHint(QSize(0, h));
    UpdateButtons();
    QDialog::showEvent(Event);
}

void TfrmBookmarks::UpdateButtons()
{
    // A current row without a selection counts as none, which disables all three buttons.
    const int i = List->selectedItems().isEmpty() ? -1 : List->currentRow();
    btnUp->setEnabled(i > 0);
    btnDown->setEnabled(i >= 0 && i < List->count() - 1);
    btnDelete->setEnabled(i >= 0);
}

void TfrmBookmarks::MoveSelected(int Delta)
{
    const int i = List->selectedItems().isEmpty() ? -1 : List->currentRow();
    const int j = i + Delta;
    // Bounds are checked against both the list and WorkItems so the two cannot drift apart.
    if (i < 0 || j < 0 || j >= List->count() || i >= WorkItems.size() || j >= WorkItems.size())
        return;
    // WorkItems and the list move together: moving row 2 up swaps items 2 and 1 and reinserts the
    // list item at row 1.
    WorkItems.swapItemsAt(i, j);
    QListWidgetItem *it = List->takeItem(i);
    List->insertItem(j, it);
    List->setCurrentRow(j);
    UpdateButtons();
}

void TfrmBookmarks::DeleteSelected()
{
    const int i = List->selectedItems().isEmpty() ? -1 : List->currentRow();
    if (i < 0 || i >= WorkItems.size())
        return;
    WorkItems.removeAt(i);
    delete List->takeItem(i);
    // The same row stays current, or the new last row when the last was deleted: deleting row 4 of
    // 5 selects row 3.
    if (List->count() > 0)
        List->setCurrentRow(std::min(i, List->count() - 1));
    UpdateButtons();
}
