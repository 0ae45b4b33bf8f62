#pragma once
// New documents: the New command, new documents of a file type from
// "newdoc.ini", the template dialog and the page wizard ("Create HTML
// Page", also the style-sheet wizard).
//
// The wizard shows its preview as the generated page's text in a read-only
// view.
#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TChildForm;
class TColorPanel;
struct TWizardFields;

// A new untitled document (Name "*.ext") with Text, in the encoding of
// DefaultEncoding, shown and active.
TChildForm *NewDocumentWithText(const QString &Name, const QString &Text, bool Modified);
// The New command: a document of the type DocType from the default template.
TChildForm *NewDefaultDocument();
// A new document of a file-type extension ("php") from its template in
// "newdoc.ini".
TChildForm *NewDocumentFromTemplate(const QString &FileType);

// Fills the user's templates folder from the program's templates when it is
// missing or empty (at start-up).
void InstallUserTemplates();

// The template dialog.
class TfmTemplates : public QDialog
{
    Q_OBJECT
public:
    explicit TfmTemplates(QWidget *Parent = nullptr);
    QTabBar *TabControl = nullptr;
    QTreeWidget *TempList = nullptr; // columns: caption, file (relative to the tab folder)
    // Opens the chosen template (the selected item, else the current one)
    // as a new document; null without an item.
    TChildForm *Exec();
    // The templates folder the dialog reads (TemplatesFolder).
    QString Folder() const { return FFolder; }

private:
    void FillList();
    QString FFolder;
};

// The font dialog of the web tools: the chosen family and its import code.
// Default (null): the wizard's "..." button is disabled.
extern std::function<bool(QWidget *Owner, QString &Family, QString &Code)> FontDialogHook;

// The page wizard.
class TfmNewDocument : public QDialog
{
    Q_OBJECT
public:
    // IsHtml: page mode; false: style-sheet mode.
    explicit TfmNewDocument(bool IsHtml, QWidget *Parent = nullptr);

    bool FIsHTML = true;
    QString FBody;
    QString FStyleSheet;
    QString FFontCode;

    QTabWidget *Pages = nullptr;
    QLineEdit *edTitle = nullptr;
    QComboBox *cbxEncoding = nullptr;
    QComboBox *cbxDoctype = nullptr;
    QCheckBox *cbStyle = nullptr;
    QCheckBox *cbMeta = nullptr;
    TColorPanel *pnlBgColor = nullptr;
    TColorPanel *pnlTextColor = nullptr;
    TColorPanel *pnlLinkColor = nullptr;
    TColorPanel *pnlVlinkColor = nullptr;
    TColorPanel *pnlAlinkColor = nullptr;
    QComboBox *cbxFontSize = nullptr;
    QComboBox *cbxFont = nullptr;
    QToolButton *btnFont = nullptr;
    QCheckBox *cbUnderlineLinks = nullptr;
    QCheckBox *cbUnderlineHover = nullptr;
    QLineEdit *edMargin = nullptr;
    QPlainTextEdit *Preview = nullptr;

    // The fields of the controls (doctype and charset read from "misc.ini").
    TWizardFields Fields() const;
    // Regenerates the style sheet, the page and (unless Final) the preview.
    void Regenerate(bool Final = false);

private:
    void SetupColor(TColorPanel *Panel, const QString &Name, const QString &Label, class QGridLayout *Grid, int Row);
    bool FLoading = false;
};

// Run the wizard; true and the generated text on OK.
bool ShowNewHtmlDocumentDialog(QString &Text, QWidget *Owner = nullptr);
bool ShowNewStyleSheetDialog(QString &Text, QWidget *Owner = nullptr);
