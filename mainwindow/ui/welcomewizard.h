#pragma once
// The first-run configuration wizard: the file type of new documents, the
// file associations, the workspace layout and the interface style. Only
// Finish applies anything; Skip leaves every setting as it was.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// The association list of the wizard's page: Fill fills it, checking the
// extensions that open with this program; Add takes the extension box's
// text and adds a checked row (true when one was added; an invalid
// extension beeps); Apply stores the list and registers the rows with the
// association program. Defaults: the program's file associations.
struct TAssociationListHooks
{
    std::function<void(QListWidget &List)> Fill;
    std::function<bool(QListWidget &List, QLineEdit &Extension)> Add;
    std::function<void(QListWidget &List)> Apply;
};
extern TAssociationListHooks AssociationListHooks;

// The screen's dots per inch for the layout's icon size. Default: the
// primary screen's logical DPI.
extern std::function<qreal()> WizardDpiHook;

// The wizard's styles: caption and the interface style index it stores.
struct TWizardStyle
{
    const char16_t *Caption;
    int Index;
};
const QList<TWizardStyle> &WizardStyles();

// Every "LargeIcons=1" line of a layout text becomes "LargeIcons=0".
QString LayoutWithoutLargeIcons(const QString &Text);

class TfmWelcome : public QDialog
{
    Q_OBJECT

public:
    explicit TfmWelcome(QWidget *Owner = nullptr);

    // The page titles in the current language.
    void LoadTitles();
    void GoNext();
    void GoBack();
    // Finish: applies the choices and closes with OK.
    void Finish();
    int PageIndex() const;
    int PageCount() const;

    QLabel *lbTitle, *lbWelcome, *imgLogo, *lbAssoc, *lbThanks, *imgPreview;
    QStackedWidget *Pages;
    QComboBox *cbDocType;
    QListWidget *lstAssoc, *lstLayouts;
    QLineEdit *edAssocExt;
    QPushButton *btnAdd, *btnSelectAll, *btnDeselectAll;
    QButtonGroup *grpStyles;
    QPushButton *btnBack, *btnNext, *btnSkip;
    bool FlagNeedAssoc = false;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void UpdateButtons();
    void LayoutChanged();
    void LinkActivated(const QString &Link);
    QStringList FTitles;
};

// The main window's start: when ShowWelcome is set, the wizard runs (the
// splash window hidden first) and ShowWelcome becomes false whatever the
// result. The program installs ShowWelcomeWizard here; unset, no wizard.
extern std::function<void(QWidget *Owner)> WelcomeWizardHook;
void ShowWelcomeWizard(QWidget *Owner);
void RunWelcomeWizardIfWanted(QWidget *Owner);
