#pragma once
// The Select Font dialog: a CSS font-family list built from the user's
// favourites (cssfonts.ini of the settings folder), the installed families
// and one generic family, or a web font picked on the program's web-font
// page (data/googlefont/index.htm), which also gives the "@import" line the
// style sheet needs.
#include <QDialog>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QWebEngineView;
class QWidget;

class TfmCssSelectFont : public QDialog
{
public:
    explicit TfmCssSelectFont(QWidget *Owner);
    ~TfmCssSelectFont() override;

    // The list passed in and out.
    QString FCode;
    // The family last picked on the web-font page.
    QString GoogleFont;

    QTabBar *MainTabs;
    QStackedWidget *PageControlMain;
    QListWidget *cbxPresets, *cbxFonts, *cbxGeneric;
    QPushButton *btnUp, *btnDown, *btnDelete;
    QLineEdit *edFilter;
    QPushButton *btnSearch;
    QCheckBox *cbOnlyFavorites;
    QComboBox *cbxSubset, *cbxSize;
    QWidget *pnlFilter, *pnlBack, *pnlChrome, *pnlCode;
    QPushButton *btnBack;
    QLineEdit *edGoogleCode;
    QPushButton *btnCopy;
    QCheckBox *cbAddGoogleCode;
    QLineEdit *edFonts;
    QPushButton *btnAdd, *btnOK, *btnCancel, *btnHelp;
    QWebEngineView *WebkitBrowser = nullptr;

    // A message of the web-font page (only the page's own count).
    void HandlePageMessage(const QString &Message);
    // The web-font page loaded with the current filter, subset, size and
    // favourites.
    void LoadWebFontPage();
    // The installed families shown.
    QStringList InstalledFonts() const;
    // The favourites could not be read: closing leaves the file alone.
    bool FavouritesUnreadable() const { return FFavouritesUnreadable; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;

private:
    void ReadFonts();
    void UpdateButtons();
    void StyleList();
    void AddFont(const QString &Name);
    void RemoveFont(const QString &Name);
    void EnsureBrowser();
    void DeliverCatalogue();

    bool FShown = false;
    bool FFavouritesUnreadable = false;
    bool FSyncing = false;
    QNetworkAccessManager FNetwork;
    QString FCatalogue;
    int FCatalogueState = 0; // 0 not read yet, 1 read, 2 failed
};

// Code: in-out font list; WebFontCode: out, the "@import" line of a picked
// web font (empty unless one was picked and "Add automatically" stayed
// checked). False when cancelled.
bool ShowSelectFontDialog(QString &Code, QString &WebFontCode, QWidget *Owner = nullptr);

// Installs ShowSelectFontDialogHook, FontDialogHook and FontLinkTagHook.
void InstallSelectFontDialog();
