/*
 * A six-page setup wizard on a QStackedWidget: welcome, file type of new documents, file
 * associations, workspace layout, interface style, finish. Each showing started by the program
 * resets it to the first page and loads it from DocType, UIStyle2 and the association list. Finish
 * is the only place that writes results back: it applies associations when they changed, stores
 * the file type and style, and copies the chosen layout's .lay and .lmd files over the default
 * pair. AssociationListHooks and WizardDpiHook are replaceable globals with working defaults.
 * RunWelcomeWizardIfWanted runs WelcomeWizardHook once while ShowWelcome is set.
 */
#include "welcomewizard.h"

#include "datamain.h"
#include "assoclist.h"

#include "appfolders.h"
#include "constants.h"
#include "programfolder.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QShowEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Each default hook hands the work to the association list functions; the Add hook passes a beep
// as its callback.
void DefaultFill(QListWidget &List) { ShowAssociationRows(List, FillAssociationList()); }

bool DefaultAdd(QListWidget &List, QLineEdit &Extension)
{
    return AddAssociationFromBox(List, Extension, [] { QApplication::beep(); });
}

void DefaultApply(QListWidget &List) { ApplyFileAssociations(AssociationRowsOf(List)); }

// A translatable text of the wizard: the language file's, else English.
QString WizardText(const char *Key, const char *English)
{
    // There may be no data module, and an empty translation counts as missing, so both cases fall
    // back to the English text.
    if (TDataMain *d = DataMainModule()) {
        const QString t = d->siLang1.Text(QString::fromLatin1(Key));
        if (!t.isEmpty())
            return t;
    }
    return QString::fromUtf8(English);
}

QString LayoutsDir()
{
    // A folder gets a trailing slash so names can be appended; an empty folder stays empty, so the
    // paths built from it are plain file names.
    QString dir = LayoutsFolder;
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QByteArray ReadBytes(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteBytes(const QString &Path, const QByteArray &Bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, short write or commit leaves the old file as it was and returns false.
    QSaveFile f(Path);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size() && f.commit();
}

const char *DocTypes[] = {"HTM", "HTML", "CSS", "ASP", "PHP", "PL", "JS", "VBS", "XML", "WML"};

} // namespace

// Any of the three hooks may be null; the wizard checks each one before calling it.
TAssociationListHooks AssociationListHooks = {DefaultFill, DefaultAdd, DefaultApply};

// The primary screen's logical DPI, or 96 when there is no screen; Finish compares it with 120.
std::function<qreal()> WizardDpiHook = [] {
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInch() : 96.0;
};

const QList<TWizardStyle> &WizardStyles()
{
    // Each index is both the radio button's id and the value stored in UIStyle2; they are not
    // contiguous, and the first one must stay 0 because the constructor checks button 0.
    static const QList<TWizardStyle> styles = {
        {u"Flat Blue", 0},         {u"Flat Dark", 2},        {u"Modern Blue", 4},
        {u"Classic", 5},           {u"Classic Colorful", 6}, {u"Classic Flat", 7},
    };
    return styles;
}

QString LayoutWithoutLargeIcons(const QString &Text)
{
    // Only a whole line reading exactly LargeIcons=1 is changed, with or without a CR before the
    // line end; "LargeIcons=10" or an indented line stays as it is.
    static const QRegularExpression line(QStringLiteral("^LargeIcons=1(?=\\r?$)"),
                                         QRegularExpression::MultilineOption);
    QString out = Text;
    out.replace(line, QStringLiteral("LargeIcons=0"));
    return out;
}

TfmWelcome::TfmWelcome(QWidget *Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("Configuration Wizard"));
    lbTitle = new QLabel(this);
    QFont f = lbTitle->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    lbTitle->setFont(f);
    Pages = new QStackedWidget(this);

    // Page 0: welcome.
    auto *p0 = new QWidget;
    imgLogo = new QLabel(p0);
    const QString logo = ProgramDataFolder() + QStringLiteral("/resources/logo.png");
    // The logo is shown only when its file exists; otherwise the label stays empty.
    if (QFileInfo(logo).isFile())
        imgLogo->setPixmap(QPixmap(logo));
    lbWelcome = new QLabel(p0);
    lbWelcome->setWordWrap(true);
    lbWelcome->setTextFormat(Qt::RichText);
    lbWelcome->setText(QStringLiteral(
        "<p>Welcome! This wizard sets up the editor in four short steps: the file type of new documents, the "
        "file associations, the workspace layout and the interface style.</p>"
        "<p>Click <a href=\"next\">Next</a> to begin, or <a href=\"cancel\">skip the wizard</a> to keep the "
        "defaults. Everything can be changed later in the preferences.</p>"));
    auto *l0 = new QVBoxLayout(p0);
    l0->addWidget(imgLogo, 0, Qt::AlignHCenter);
    l0->addWidget(lbWelcome);
    l0->addStretch();

    // Page 1: file type.
    auto *p1 = new QWidget;
    cbDocType = new QComboBox(p1);
    cbDocType->setEditable(true);
    for (const char *t : DocTypes)
        cbDocType->addItem(QString::fromLatin1(t));
    // This starting text is replaced by DocType each time the wizard is shown.
    cbDocType->setEditText(QStringLiteral("PHP"));
    auto *l1 = new QVBoxLayout(p1);
    l1->addWidget(new QLabel(QStringLiteral("File type of new documents:"), p1));
    l1->addWidget(cbDocType);
    l1->addStretch();

    // Page 2: associations.
    auto *p2 = new QWidget;
    lbAssoc = new QLabel(p2);
    lbAssoc->setWordWrap(true);
    lbAssoc->setTextFormat(Qt::RichText);
    // The %s marker is swapped for the program name.
    lbAssoc->setText(QStringLiteral("Check the file types that %s should open. To add another type, click "
                                    "<a href=\"add\">Add</a>.")
                         .replace(QStringLiteral("%s"), QStringLiteral("Vellumo")));
    lstAssoc = new QListWidget(p2);
    edAssocExt = new QLineEdit(p2);
    edAssocExt->setObjectName(QStringLiteral("edAssocExt"));
    btnAdd = new QPushButton(QStringLiteral("Add"), p2);
    btnSelectAll = new QPushButton(QStringLiteral("Select All"), p2);
    btnDeselectAll = new QPushButton(QStringLiteral("Deselect All"), p2);
    auto *l2 = new QGridLayout(p2);
    l2->addWidget(lbAssoc, 0, 0, 1, 2);
    // The list spans rows 1 to 5 of the first column, beside the box and the three buttons; row 5
    // takes the spare height.
    l2->addWidget(lstAssoc, 1, 0, 5, 1);
    l2->addWidget(edAssocExt, 1, 1);
    l2->addWidget(btnAdd, 2, 1);
    l2->addWidget(btnSelectAll, 3, 1);
    l2->addWidget(btnDeselectAll, 4, 1);
    l2->setRowStretch(5, 1);

    // Page 3: layouts.
    auto *p3 = new QWidget;
    lstLayouts = new QListWidget(p3);
    lstLayouts->setObjectName(QStringLiteral("lstLayouts"));
    imgPreview = new QLabel(p3);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setMinimumSize(240, 160);
    imgPreview->setAlignment(Qt::AlignCenter);
    auto *l3 = new QHBoxLayout(p3);
    l3->addWidget(lstLayouts, 1);
    l3->addWidget(imgPreview, 2);

    // Page 4: interface style.
    auto *p4 = new QWidget;
    grpStyles = new QButtonGroup(this);
    auto *l4 = new QVBoxLayout(p4);
    for (const TWizardStyle &s : WizardStyles()) {
        auto *r = new QRadioButton(QString::fromUtf16(s.Caption), p4);
        grpStyles->addButton(r, s.Index);
        l4->addWidget(r);
    }
    // Checks the first style by default; showEvent later selects the stored one.
    grpStyles->button(0)->setChecked(true);
    l4->addStretch();

    // Last page: finish.
    auto *p5 = new QWidget;
    lbThanks = new QLabel(p5);
    lbThanks->setTextFormat(Qt::RichText);
    lbThanks->setText(QStringLiteral("Thank you for choosing <B>%s</B>!").replace(QStringLiteral("%s"), QStringLiteral("Vellumo")));
    auto *l5 = new QVBoxLayout(p5);
    l5->addWidget(lbThanks);
    l5->addWidget(new QLabel(QStringLiteral("Click Finish to apply your choices."), p5));
    l5->addStretch();

    for (QWidget *p : {p0, p1, p2, p3, p4, p5})
        Pages->addWidget(p);

    btnBack = new QPushButton(QStringLiteral("< &Back"), this);
    btnNext = new QPushButton(QStringLiteral("&Next >"), this);
    btnSkip = new QPushButton(QStringLiteral("Skip"), this);
    btnNext->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnSkip);
    auto *main = new QVBoxLayout(this);
    main->addWidget(lbTitle);
    main->addWidget(Pages, 1);
    main->addLayout(buttons);
    resize(560, 400);

    // The layouts: "Default", then every picture with a layout file.
    lstLayouts->addItem(QStringLiteral("Default"));
    const QDir dir(LayoutsDir());
    for (const QFileInfo &png : dir.entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        const QString name = png.completeBaseName();
        // Default is skipped in any case because Finish writes Default.lay and Default.lmd itself,
        // and the list already starts with Default.
        if (name.compare(QStringLiteral("default"), Qt::CaseInsensitive) == 0)
            continue;
        // Only pictures with a .lay file of the same name are listed; the .lmd file is checked
        // only in Finish.
        if (QFileInfo(dir.filePath(name + QStringLiteral(".lay"))).isFile())
            lstLayouts->addItem(name);
    }
    const QList<QListWidgetItem *> normal = lstLayouts->findItems(QStringLiteral("Normal"), Qt::MatchExactly);
    connect(lstLayouts, &QListWidget::currentRowChanged, this, &TfmWelcome::LayoutChanged);
    // The connection is made first so this selection updates the preview; Normal is chosen when
    // present, else Default.
    lstLayouts->setCurrentItem(normal.isEmpty() ? lstLayouts->item(0) : normal.first());
    // With Default as the only entry there is nothing to choose, so the list is disabled.
    lstLayouts->setEnabled(lstLayouts->count() > 1);
    // Called directly as well, so the preview is set even if setting the item did not change the
    // row.
    LayoutChanged();

    connect(btnNext, &QPushButton::clicked, this, &TfmWelcome::GoNext);
    connect(btnBack, &QPushButton::clicked, this, &TfmWelcome::GoBack);
    connect(btnSkip, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbWelcome, &QLabel::linkActivated, this, &TfmWelcome::LinkActivated);
    connect(lbAssoc, &QLabel::linkActivated, this, &TfmWelcome::LinkActivated);
    connect(btnAdd, &QPushButton::clicked, this, [this] { LinkActivated(QStringLiteral("add")); });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lstAssoc->count(); ++i)
            lstAssoc->item(i)->setCheckState(Qt::Checked);
    });
    connect(btnDeselectAll, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lstAssoc->count(); ++i)
            lstAssoc->item(i)->setCheckState(Qt::Unchecked);
    });
    // Any item change, including check toggles from Select All and Deselect All, marks the
    // associations for applying; showEvent fills the list with signals blocked so loading does
    // not.
    connect(lstAssoc, &QListWidget::itemChanged, this, [this] { FlagNeedAssoc = true; });
    // When the language strings change, titles are rebuilt and the current page's title is set
    // again.
    if (TDataMain *d = DataMainModule())
        connect(d, &TDataMain::StringsUpdated, this, [this] {
            LoadTitles();
            UpdateButtons();
        });
    LoadTitles();
    Pages->setCurrentIndex(0);
    UpdateButtons();
}

void TfmWelcome::LoadTitles()
{
    // One title per page, by page index; each %d is replaced by its step number, e.g. the layout
    // page reads step 3.
    FTitles = {
        WizardText("strPageWelcome", "Welcome"),
        WizardText("strPageFileType", "Step %d: Choose primary file type").replace(QStringLiteral("%d"), QStringLiteral("1")),
        WizardText("strPageAssoc", "Step %d: Set file associations").replace(QStringLiteral("%d"), QStringLiteral("2")),
        WizardText("strPageLayout", "Step %d: Choose workspace layout").replace(QStringLiteral("%d"), QStringLiteral("3")),
        WizardText("strPageStyle", "Step %d: Choose interface style").replace(QStringLiteral("%d"), QStringLiteral("4")),
        WizardText("strPageFinish", "Finish"),
    };
}

void TfmWelcome::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Shows caused by the window system, such as restoring from minimised, keep the wizard's
    // state; only shows started by the program reset it.
    if (Event->spontaneous())
        return;
    lbTitle->clear();
    Pages->setCurrentIndex(0);
    cbDocType->setEditText(DocType);
    lstAssoc->blockSignals(true);
    if (AssociationListHooks.Fill)
        AssociationListHooks.Fill(*lstAssoc);
    lstAssoc->blockSignals(false);
    FlagNeedAssoc = false;
    // An unknown UIStyle2 value has no matching button, so the first style is checked instead.
    QAbstractButton *style = grpStyles->button(UIStyle2);
    (style ? style : grpStyles->button(0))->setChecked(true);
    UpdateButtons();
}

int TfmWelcome::PageIndex() const { return Pages->currentIndex(); }
int TfmWelcome::PageCount() const { return Pages->count(); }

void TfmWelcome::GoNext()
{
    // On the last page Next acts as Finish.
    if (PageIndex() == PageCount() - 1) {
        Finish();
        return;
    }
    Pages->setCurrentIndex(PageIndex() + 1);
    UpdateButtons();
}

void TfmWelcome::GoBack()
{
    if (PageIndex() > 0)
        Pages->setCurrentIndex(PageIndex() - 1);
    UpdateButtons();
}

void TfmWelcome::UpdateButtons()
{
    const int i = PageIndex();
    btnNext->setText(i == PageCount() - 1 ? QStringLiteral("&Finish") : QStringLiteral("&Next >"));
    btnBack->setEnabled(i > 0);
    // The welcome page and any index without a title show an empty heading.
    lbTitle->setText(i > 0 && i < FTitles.size() ? FTitles.at(i) : QString());
}

void TfmWelcome::LayoutChanged()
{
    QListWidgetItem *it = lstLayouts->currentItem();
    // The preview file is the item text plus .png, so the Default entry looks for Default.png and
    // clears the preview when it is absent.
    const QString png = it ? LayoutsDir() + it->text() + QStringLiteral(".png") : QString();
    if (!png.isEmpty() && QFileInfo(png).isFile())
        imgPreview->setPixmap(QPixmap(png).scaled(imgPreview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        imgPreview->clear();
}

void TfmWelcome::LinkActivated(const QString &Link)
{
    // The links come from the welcome and association labels, and "add" also from the Add button.
    if (Link == u"next") {
        GoNext();
    } else if (Link == u"cancel") {
        reject();
    } else if (Link == u"add") {
        // The flag is set only when the Add hook reports that it added a row.
        if (AssociationListHooks.Add && AssociationListHooks.Add(*lstAssoc, *edAssocExt))
            FlagNeedAssoc = true;
    }
}

void TfmWelcome::Finish()
{
    // Associations are written only if the list changed since it was loaded.
    if (FlagNeedAssoc && AssociationListHooks.Apply)
        AssociationListHooks.Apply(*lstAssoc);
    DocType = cbDocType->currentText();
    const int row = lstLayouts->currentRow();
    // Row 0 is Default, so choosing it copies nothing and keeps the current default layout.
    if (row > 0) {
        const QString dir = LayoutsDir();
        const QString name = lstLayouts->item(row)->text();
        QString lay = QString::fromUtf8(ReadBytes(dir + name + QStringLiteral(".lay")));
        // The byte-order mark left after UTF-8 decoding is dropped so it is not written back.
        if (lay.startsWith(QChar(0xFEFF)))
            lay.remove(0, 1);
        const QByteArray lmd = ReadBytes(dir + name + QStringLiteral(".lmd"));
        // Above 120 dots per inch, large icons in the copied layout are turned off.
        if (WizardDpiHook && WizardDpiHook() > 120)
            lay = LayoutWithoutLargeIcons(lay);
        // Both files or neither: a missing or empty one keeps the current default.
        if (!lay.isEmpty() && !lmd.isEmpty() && WriteBytes(dir + QStringLiteral("Default.lay"), lay.toUtf8()))
            WriteBytes(dir + QStringLiteral("Default.lmd"), lmd);
    }
    // checkedId is -1 when no button is checked, and UIStyle2 is then kept.
    if (grpStyles->checkedId() >= 0)
        UIStyle2 = grpStyles->checkedId();
    accept();
}

// ---------------------------------------------------------------------------

std::function<void(QWidget *Owner)> WelcomeWizardHook;

void ShowWelcomeWizard(QWidget *Owner)
{
    // Modal; all results are stored by Finish before exec returns.
    TfmWelcome dlg(Owner);
    dlg.exec();
}

void RunWelcomeWizardIfWanted(QWidget *Owner)
{
    // Both ShowWelcome and a hook are needed; otherwise nothing happens and ShowWelcome is left as
    // it was.
    if (!ShowWelcome || !WelcomeWizardHook)
        return;
    // Visible windows whose class inherits TfmSplash are hidden so they do not cover the wizard.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("TfmSplash") && w->isVisible())
            w->hide();
    WelcomeWizardHook(Owner);
    // Cleared after the hook returns, whatever the wizard's result, so it runs once.
    ShowWelcome = false;
}
