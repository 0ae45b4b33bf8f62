#pragma once
// The stored sites in a site tree (Quick Connect, the current project's
// site, "FTP Connections" with one node per site) and the site editor that
// adds, edits and deletes them; the FTP options dialog; the permissions,
// target and bookmark dialogs of the remote file commands.
#include "ftpsettings.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// ------------------------------------------------------------- site tree

// Yields the current project's remote location ("FTP::site\folder|").
using TFtpLocationProvider = std::function<QString()>;

// Fills Tree with the roots "Quick Connect", "Current Project's FTP" (only
// with a Provider) and "FTP Connections" with one child per site, in the
// settings' order. Provider is remembered for the project node.
void FillFtpSiteTree(QTreeWidget *Tree, const TFtpSettings &Settings, const TFtpLocationProvider &Provider);
// The provider given to the last FillFtpSiteTree; empty when none.
const TFtpLocationProvider &SiteTreeLocationProvider();
// The "FTP Connections" root of a filled tree; null when missing.
QTreeWidgetItem *SiteTreeSitesRoot(QTreeWidget *Tree);
// Whether the last filled tree has the project node.
bool SiteTreeHasProjectNode();
// Shows in Filtered the sites of the filled tree All whose names hold Filter
// (letter case ignored), each keeping its index among the sites under
// IndexRole, and hides All; an empty Filter shows All again.
void ApplySiteTreeFilter(QTreeWidget *All, QTreeWidget *Filtered, const QString &Filter, int IndexRole);

// The site editor over the program's main window ("Connection Settings",
// "Save"): a new site appended (and its node); the selected site changed;
// the selected site deleted after the question. True when something changed:
// the caller then saves the settings.
bool AddFtpSite(QTreeWidget *Tree, TFtpSettings &Settings);
bool EditFtpSite(QTreeWidget *Tree, TFtpSettings &Settings);
bool DeleteFtpSite(QTreeWidget *Tree, TFtpSettings &Settings);

// ---------------------------------------------------------------- options

class TfrmOptions : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget *Owner = nullptr);
    QCheckBox *cbOverwritePrompt, *cbSafeOverwrite;
    QComboBox *edListFilter;
    QLineEdit *edExtension;
    QListWidget *lbExtensions;
    QPushButton *btnAdd, *btnRemove;
    QRadioButton *rbDirect, *rbFtpProxy, *rbSocks;
    QWidget *pnProxy, *pnSocks;
    QLineEdit *edProxyHost, *edProxyPort, *edProxyUser, *edProxyPassword;
    QComboBox *cbxProxyType;
    QLineEdit *edSocksHost, *edSocksPort, *edSocksUser, *edSocksPassword;
    QCheckBox *cbSocksAuth;
    QRadioButton *rbSocks4, *rbSocks5;
    QPushButton *btnOK, *btnCancel;

    void LoadFrom(const TFtpSettings &S);
    void SaveTo(TFtpSettings &S) const;
    // Shows the panel of the chosen connection kind and applies the SOCKS
    // version rule (no authentication with SOCKS 4).
    void UpdatePanels();
    void AddExtension();
    void RemoveExtension();
};

// The options dialog over Owner (the main window when null), filled from
// FtpSettings; OK writes them back. True on OK.
bool ShowFtpOptions(QWidget *Owner = nullptr);

// ------------------------------------------------------------ permissions

class TfrmChmod : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmChmod(QWidget *Owner = nullptr);
    QCheckBox *cbOR, *cbOW, *cbOE, *cbGR, *cbGW, *cbGE, *cbPR, *cbPW, *cbPE;
    QLineEdit *edChmod;
    QCheckBox *cbSetRecursively;
    QPushButton *btnOK, *btnCancel;
    // Shows a three-digit value: hundreds for Owner, tens for Group, units
    // for Public; 4 Read, 2 Write, 1 Execute.
    void SetChmod(int Value);
    // 400·OR + 200·OW + ... + 1·PE.
    int ChmodCheckBoxesToValue() const;

protected:
    void accept() override;

private:
    bool LockChmodUpdate = false;
};

// ---------------------------------------------------------- target / move

class TfrmMove : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMove(QWidget *Owner = nullptr);
    QLabel *lbMove;
    QComboBox *edMoveTo;
    QPushButton *btnOK, *btnCancel;
};

// -------------------------------------------------------------- bookmarks

class TfrmBookmarks : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBookmarks(QWidget *Owner = nullptr);
    QListWidget *List;
    QPushButton *btnClose, *btnDelete, *btnUp, *btnDown;
    // The bookmarks being edited: set before showing, read after.
    QStringList WorkItems;
    void UpdateButtons();
    void MoveSelected(int Delta);
    void DeleteSelected();

protected:
    void showEvent(QShowEvent *Event) override;
};
