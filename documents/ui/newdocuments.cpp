/*
 * Creates new documents from the default template, a named template file or generated text, and
 * provides two dialogs. The template dialog lists template files by tab (one tab per template
 * subfolder) and opens the chosen one. The page wizard builds an HTML page or a style sheet from
 * its controls. Each control change calls Regenerate, which gathers the controls into
 * TWizardFields, builds the style sheet and the page from it, and shows a preview. The Show…
 * functions run the wizard modally and hand back the page text or the style sheet text.
 */
#include "newdocuments.h"

#include "colorpicker.h"

#include "childform.h"
#include "doctype.h"
#include "newdocs.h"
#include "qf_documents.h"

#include "colorpanel.h"
#include "colors.h"
#include "constants.h"
#include "myunicode.h"
#include "programfolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

std::function<bool(QWidget *, QString &, QString &)> FontDialogHook;

TChildForm *NewDocumentWithText(const QString &Name, const QString &Text, bool Modified)
{
    // New documents open with the default encoding, whatever the text holds.
    return CreateDocumentWindow(Name, QString(), Text, false, Modified, EncodingFromType(quint8(DefaultEncoding)));
}

TChildForm *NewDefaultDocument()
{
    // The window name is a wildcard built from DocType in lower case. For example, a DocType of
    // "HTML" gives "*.html". The type lookup uses DocType in its original case.
    const QString name = QStringLiteral("*.") + QString(::DocType).toLower();
    const int t = DocTypeForFileName(QStringLiteral("*.") + ::DocType);
    return NewDocumentWithText(name, DefaultDocumentText(t, DefTemplate, TemplatesFolder), false);
}

TChildForm *NewDocumentFromTemplate(const QString &FileType)
{
    const QString path = NewDocTemplatePath(NewDocIniFile(), FileType, TemplatesFolder);
    return NewDocumentWithText(QStringLiteral("*.") + FileType, ReadTemplateText(path, false), false);
}

void InstallUserTemplates()
{
    if (!TemplatesFolder.isEmpty())
        EnsureUserTemplates(TemplatesFolder, ProgramDataFolder() + QStringLiteral("/templates"));
    // The font list of the wizard is a setting the user may edit: seeded once.
    const QString fonts = CssFontsIniFile();
    // The copy runs only when the target file is missing, so a list the user has edited is never
    // overwritten.
    if (!fonts.isEmpty() && !QFileInfo::exists(fonts))
        QFile::copy(ProgramDataFolder() + QStringLiteral("/cssfonts.ini"), fonts);
}

// ---------------------------------------------------------------------------
// Template dialog

static QIcon TemplateIcon(int Image)
{
    // 0 other, 1 HTML, 2 CSS, 3 JavaScript, 4 PHP.
    static const QColor colors[] = {QColor(0x80, 0x80, 0x80), QColor(0xE3, 0x4C, 0x26), QColor(0x26, 0x4D, 0xE4),
                                    QColor(0xD4, 0xB8, 0x30), QColor(0x77, 0x7B, 0xB3)};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    // Out-of-range image numbers are clamped: negative ones get the grey icon, those above 4 get
    // the last colour.
    p.setBrush(colors[std::clamp(Image, 0, 4)]);
    p.drawRoundedRect(1, 1, 14, 14, 3, 3);
    return QIcon(pm);
}

TfmTemplates::TfmTemplates(QWidget *Parent) : QDialog(Parent), FFolder(TemplatesFolder)
{
    setObjectName(QStringLiteral("fmTemplates"));
    setWindowTitle(QStringLiteral("New from Template"));
    auto *lay = new QVBoxLayout(this);
    TabControl = new QTabBar(this);
    TabControl->setObjectName(QStringLiteral("TabControl"));
    TempList = new QTreeWidget(this);
    TempList->setObjectName(QStringLiteral("TempList"));
    TempList->setColumnCount(2);
    TempList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("File")});
    TempList->setRootIsDecorated(false);
    TempList->header()->setStretchLastSection(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    lay->addWidget(TabControl);
    lay->addWidget(TempList, 1);
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(TempList, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    // Tabs are added only when the templates folder exists as a directory; otherwise the dialog
    // shows an empty list.
    if (!FFolder.isEmpty() && QFileInfo(FFolder).isDir())
        for (const QString &tab : TemplateTabs(NewDocIniFile(), FFolder))
            TabControl->addTab(tab);
    // The signal is connected after the tabs are added, so adding the first tab does not fill the
    // list; FillList then runs once explicitly.
    connect(TabControl, &QTabBar::currentChanged, this, [this] { FillList(); });
    FillList();
    resize(460, 340);
}

void TfmTemplates::FillList()
{
    TempList->clear();
    const int tab = TabControl->currentIndex();
    if (tab < 0)
        return;
    const QString folder = FFolder + (FFolder.endsWith(u'/') ? QString() : QStringLiteral("/")) + TabControl->tabText(tab);
    for (const TTemplateEntry &e : ListTemplateFiles(folder)) {
        auto *it = new QTreeWidgetItem(TempList, {e.Caption, e.RelativePath});
        it->setIcon(0, TemplateIcon(e.Image));
        it->setData(0, Qt::UserRole, e.Image);
    }
    if (TempList->topLevelItemCount() > 0)
        TempList->setCurrentItem(TempList->topLevelItem(0));
}

TChildForm *TfmTemplates::Exec()
{
    QTreeWidgetItem *item = TempList->selectedItems().isEmpty() ? TempList->currentItem() : TempList->selectedItems().first();
    const int tab = TabControl->currentIndex();
    if (!item || tab < 0)
        return nullptr;
    const QString path = FFolder + (FFolder.endsWith(u'/') ? QString() : QStringLiteral("/")) + TabControl->tabText(tab) +
                         u'/' + item->text(1);
    const QString suffix = QFileInfo(path).suffix();
    return NewDocumentWithText(QStringLiteral("*") + (suffix.isEmpty() ? QString() : u'.' + suffix),
                               ReadTemplateText(path, false), false);
}

// ---------------------------------------------------------------------------
// Page wizard

static std::optional<unsigned> PanelColor(const TColorPanel *P)
{
    // A panel tagged 1 or holding NoColorValue gives no colour. Otherwise the stored 0x00BBGGRR
    // value is turned into 0xRRGGBB, so 0x00336699 becomes 0x996633.
    if (P->Tag() == 1 || P->Color() == NoColorValue)
        return std::nullopt;
    const TColor c = P->Color(); // 0x00BBGGRR
    return unsigned((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

void TfmNewDocument::SetupColor(TColorPanel *Panel, const QString &Name, const QString &Label, QGridLayout *Grid,
                                int Row)
{
    Panel->setObjectName(Name);
    Panel->setMinimumSize(90, 22);
    Panel->SetColor(NoColorValue);
    auto *reset = new QToolButton(this);
    // The reset button's name replaces the panel's three-letter prefix: "pnlBgColor" gives
    // "btnDefBgColor".
    reset->setObjectName(QStringLiteral("btnDef") + Name.mid(3));
    reset->setText(QStringLiteral("x"));
    reset->setToolTip(QStringLiteral("No colour"));
    Grid->addWidget(new QLabel(Label, this), Row, 0);
    Grid->addWidget(Panel, Row, 1);
    Grid->addWidget(reset, Row, 2);
    connect(Panel, &TColorPanel::clicked, this, [this, Panel] {
        // A panel with no colour opens the picker at white. The panel changes and the page is
        // rebuilt only when the picker is confirmed.
        TColor c = Panel->Color() == NoColorValue ? MakeColorRGB(255, 255, 255) : Panel->Color();
        if (ShowColorPickerForColor(this, c)) {
            Panel->SetColor(c);
            Regenerate();
        }
    });
    connect(reset, &QToolButton::clicked, this, [this, Panel] {
        Panel->SetColor(NoColorValue);
        Regenerate();
    });
}

TfmNewDocument::TfmNewDocument(bool IsHtml, QWidget *Parent) : QDialog(Parent), FIsHTML(IsHtml)
{
    // FLoading stays true until every control exists and the lists are filled. This keeps
    // Regenerate from reading controls that are not built yet.
    FLoading = true;
    setObjectName(QStringLiteral("fmNewDocument"));
    setWindowTitle(QStringLiteral("Create HTML Page"));
    auto *lay = new QVBoxLayout(this);
    auto *split = new QSplitter(Qt::Horizontal, this);
    Pages = new QTabWidget(split);

    auto *general = new QWidget(Pages);
    auto *gl = new QFormLayout(general);
    edTitle = new QLineEdit(general);
    cbxEncoding = new QComboBox(general);
    cbxDoctype = new QComboBox(general);
    cbStyle = new QCheckBox(QStringLiteral("Insert &STYLE block"), general);
    cbMeta = new QCheckBox(QStringLiteral("Insert &META Description and Keywords tags"), general);
    gl->addRow(QStringLiteral("Title:"), edTitle);
    gl->addRow(QStringLiteral("Encoding:"), cbxEncoding);
    gl->addRow(QStringLiteral("Doctype:"), cbxDoctype);
    gl->addRow(cbStyle);
    gl->addRow(cbMeta);

    auto *style = new QWidget(Pages);
    auto *sg = new QGridLayout(style);
    pnlBgColor = new TColorPanel(style);
    pnlTextColor = new TColorPanel(style);
    pnlLinkColor = new TColorPanel(style);
    pnlVlinkColor = new TColorPanel(style);
    pnlAlinkColor = new TColorPanel(style);
    SetupColor(pnlBgColor, QStringLiteral("pnlBgColor"), QStringLiteral("Background:"), sg, 0);
    SetupColor(pnlTextColor, QStringLiteral("pnlTextColor"), QStringLiteral("Text:"), sg, 1);
    SetupColor(pnlLinkColor, QStringLiteral("pnlLinkColor"), QStringLiteral("Link:"), sg, 2);
    SetupColor(pnlVlinkColor, QStringLiteral("pnlVlinkColor"), QStringLiteral("Visited link:"), sg, 3);
    SetupColor(pnlAlinkColor, QStringLiteral("pnlAlinkColor"), QStringLiteral("Mouse over:"), sg, 4);
    cbxFontSize = new QComboBox(style);
    cbxFontSize->setEditable(true);
    // The empty first entry means no font size. The list is editable, so any other size can be
    // typed.
    cbxFontSize->addItem(QString());
    for (int i = 10; i <= 18; ++i)
        cbxFontSize->addItem(QStringLiteral("%1px").arg(i));
    for (int i = 8; i <= 16; ++i)
        cbxFontSize->addItem(QStringLiteral("%1pt").arg(i));
    cbxFontSize->addItems({"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large", "larger",
                           "smaller"});
    cbxFont = new QComboBox(style);
    cbxFont->setEditable(true);
    btnFont = new QToolButton(style);
    btnFont->setText(QStringLiteral("..."));
    // The font button works only when a font dialog hook is set.
    btnFont->setEnabled(bool(FontDialogHook));
    cbUnderlineLinks = new QCheckBox(QStringLiteral("Underline links"), style);
    cbUnderlineHover = new QCheckBox(QStringLiteral("Underline links on mouse over"), style);
    cbUnderlineLinks->setChecked(true);
    cbUnderlineHover->setChecked(true);
    sg->addWidget(new QLabel(QStringLiteral("Font size:"), style), 5, 0);
    sg->addWidget(cbxFontSize, 5, 1, 1, 2);
    sg->addWidget(new QLabel(QStringLiteral("Font:"), style), 6, 0);
    sg->addWidget(cbxFont, 6, 1);
    sg->addWidget(btnFont, 6, 2);
    sg->addWidget(cbUnderlineLinks, 7, 0, 1, 3);
    sg->addWidget(cbUnderlineHover, 8, 0, 1, 3);
    sg->setRowStretch(9, 1);

    auto *layoutPage = new QWidget(Pages);
    auto *ll = new QFormLayout(layoutPage);
    edMargin = new QLineEdit(layoutPage);
    // The validator limits the margin to a whole number from 0 to 9999.
    edMargin->setValidator(new QIntValidator(0, 9999, edMargin));
    ll->addRow(QStringLiteral("Margin (pixels):"), edMargin);

    // For a style sheet the General page is hidden rather than left out, so Fields can still read
    // its controls.
    if (FIsHTML)
        Pages->addTab(general, QStringLiteral("General"));
    else
        general->hide();
    Pages->addTab(style, QStringLiteral("Style"));
    Pages->addTab(layoutPage, QStringLiteral("Layout"));

    Preview = new QPlainTextEdit(split);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setReadOnly(true);
    Preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    split->setStretchFactor(1, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    lay->addWidget(split, 1);
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Rebuilds FBody and FStyleSheet one last time, without touching the preview, so the
        // callers read text that matches the final control values.
        Regenerate(true);
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Showing: the lists of the data files, "<none>" first.
    cbxDoctype->addItem(QStringLiteral("<none>"));
    cbxDoctype->addItems(DataFileSectionNames(MiscIniFile(), QStringLiteral("Doctype")));
    cbxDoctype->setCurrentIndex(cbxDoctype->count() > 1 ? 1 : 0);
    cbxEncoding->addItem(QStringLiteral("<none>"));
    cbxEncoding->addItems(DataFileSectionNames(MiscIniFile(), QStringLiteral("Encoding")));
    cbxEncoding->setCurrentIndex(0);
    cbxFont->addItem(QString());
    for (const QString &l : DataFileSectionLines(CssFontsIniFile(), QStringLiteral("Fonts")))
        cbxFont->addItem(l);
    cbxFont->setCurrentIndex(0);
    edTitle->clear();
    edMargin->clear();

    connect(btnFont, &QToolButton::clicked, this, [this] {
        // The previous font code is cleared first, so cancelling the dialog leaves no stale code
        // behind.
        FFontCode.clear();
        QString family, code;
        if (FontDialogHook && FontDialogHook(this, family, code)) {
            cbxFont->setEditText(family);
            FFontCode = code;
        }
        Regenerate();
    });
    auto regen = [this] { Regenerate(); };
    connect(edTitle, &QLineEdit::textChanged, this, regen);
    connect(edMargin, &QLineEdit::textChanged, this, regen);
    for (QComboBox *c : {cbxEncoding, cbxDoctype, cbxFontSize, cbxFont})
        connect(c, &QComboBox::currentTextChanged, this, regen);
    for (QCheckBox *c : {cbStyle, cbMeta, cbUnderlineLinks, cbUnderlineHover})
        connect(c, &QCheckBox::toggled, this, regen);
    FLoading = false;
    Regenerate();
    resize(760, 420);
}

TWizardFields TfmNewDocument::Fields() const
{
    TWizardFields f;
    f.IsHtml = FIsHTML;
    f.Title = edTitle->text();
    if (cbxDoctype->currentIndex() > 0)
        f.DoctypeText = DataFileValue(MiscIniFile(), QStringLiteral("Doctype"), cbxDoctype->currentText());
    if (cbxEncoding->currentIndex() > 0)
        f.Charset = DataFileValue(MiscIniFile(), QStringLiteral("Encoding"), cbxEncoding->currentText());
    f.InsertStyle = cbStyle->isChecked();
    f.InsertMeta = cbMeta->isChecked();
    f.BgColor = PanelColor(pnlBgColor);
    f.TextColor = PanelColor(pnlTextColor);
    f.LinkColor = PanelColor(pnlLinkColor);
    f.VlinkColor = PanelColor(pnlVlinkColor);
    f.AlinkColor = PanelColor(pnlAlinkColor);
    f.Font = cbxFont->currentText().trimmed();
    f.FontSize = cbxFontSize->currentText().trimmed();
    f.Margin = edMargin->text().trimmed();
    f.UnderlineLinks = cbUnderlineLinks->isChecked();
    f.UnderlineHover = cbUnderlineHover->isChecked();
    f.FontCode = FFontCode;
    return f;
}

void TfmNewDocument::Regenerate(bool Final)
{
    if (FLoading)
        return;
    const TWizardFields f = Fields();
    // The style sheet is built first because the page embeds it. The preview is skipped on the
    // final pass.
    FStyleSheet = WizardStyleSheet(f, RuleFormat, CurrentIndentUnit());
    FBody = WizardPage(f, FStyleSheet);
    if (!Final)
        Preview->setPlainText(WizardPreviewPage(FBody));
}

bool ShowNewHtmlDocumentDialog(QString &Text, QWidget *Owner)
{
    TfmNewDocument d(true, Owner);
    // A cancelled dialog returns false and leaves Text unchanged.
    if (d.exec() != QDialog::Accepted)
        return false;
    Text = d.FBody;
    return true;
}

bool ShowNewStyleSheetDialog(QString &Text, QWidget *Owner)
{
    TfmNewDocument d(false, Owner);
    if (d.exec() != QDialog::Accepted)
        return false;
    Text = d.FStyleSheet;
    return true;
}
