/*
 * A dialog for building a CSS font-family list, with three tab pages: favourites kept in a file,
 * installed families with check boxes beside the generic families, and a web-font page shown in a
 * web view. The edFonts line edit holds the list being built. Each page edits it through list
 * helpers, and its textChanged signal re-runs UpdateButtons and StyleList. ReadFonts sets the
 * check boxes back from the text under FSyncing, so the itemChanged handler does not edit the text
 * in turn. The web page reports picks through console messages, handled queued in
 * HandlePageMessage; the catalogue is fetched separately and passed in by DeliverCatalogue. FCode
 * carries the list in and out, and edGoogleCode carries the import code out.
 */
#include "selectfont_ui.h"

#include "cssfonts.h"
#include "webengine.h"

#include "cmd_css.h"
#include "constants.h"
#include "newdocs.h"
#include "newdocuments.h"
#include "programfolder.h"
#include "appfolders.h"
#include "services.h"
#include "interfacestyles.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

template <class T> T *Named(T *W, const char *Name)
{
    // Naming and returning the same pointer lets creation, naming and member assignment fit in one
    // expression.
    W->setObjectName(QLatin1String(Name));
    return W;
}

// The same path is used both to load the page and to filter its console messages.
QString WebFontPageFile() { return ProgramDataFolder() + QStringLiteral("/googlefont/index.htm"); }

// The web-font page: its console messages reach the dialog only when its
// own document wrote them.
class TWebFontPage : public QWebEnginePage
{
public:
    TWebFontPage(QWebEngineProfile *Profile, QObject *Parent, std::function<void(const QString &)> OnMessage)
        : QWebEnginePage(Profile, Parent), FOnMessage(std::move(OnMessage))
    {
    }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &Message, int,
                                  const QString &Source) override
    {
        const QUrl source(Source);
        // A message passes only when its script is the page file itself and the page still shows
        // that file; messages from remote scripts or after navigating elsewhere are dropped.
        if (!source.isLocalFile() || source.toLocalFile() != WebFontPageFile() || url().toLocalFile() != WebFontPageFile())
            return;
        if (FOnMessage)
            FOnMessage(Message);
    }

private:
    std::function<void(const QString &)> FOnMessage;
};

// A generic family drawn in a font of its kind.
QFont GenericSampleFont(const QString &Generic, const QFont &Base)
{
    QFont f = Base;
    // system-ui returns the system font as it is, ignoring Base.
    if (Generic == QLatin1String("system-ui"))
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const struct
    {
        const char *Name;
        QFont::StyleHint Hint;
        const char *Family;
    } hints[] = {
        {"serif", QFont::Serif, "serif"},       {"sans-serif", QFont::SansSerif, "sans-serif"},
        {"monospace", QFont::Monospace, "monospace"}, {"cursive", QFont::Cursive, "cursive"},
        {"fantasy", QFont::Fantasy, "fantasy"},
    };
    // The table's names are distinct, so at most one entry matches; any other name returns Base
    // unchanged.
    for (const auto &h : hints)
        if (Generic == QLatin1String(h.Name)) {
            f.setFamilies({QLatin1String(h.Family)});
            f.setStyleHint(h.Hint);
        }
    return f;
}

} // namespace

TfmCssSelectFont::TfmCssSelectFont(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmCssSelectFont"));
    setWindowTitle(QStringLiteral("Select Font"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setMinimumSize(550, 400);
    setSizeGripEnabled(true);
    auto *main = new QVBoxLayout(this);
    // The pages are added to the stack in the same order as the tabs, so a tab index is the page
    // index and index 2 is the web-font page.
    MainTabs = Named(new QTabBar, "MainTabs");
    MainTabs->addTab(QStringLiteral("Favorites"));
    MainTabs->addTab(QStringLiteral("Custom"));
    MainTabs->addTab(QStringLiteral("Google Fonts"));
    main->addWidget(MainTabs);
    PageControlMain = Named(new QStackedWidget, "PageControlMain");
    main->addWidget(PageControlMain, 1);

    // Favourites.
    auto *tsPresets = Named(new QWidget, "tsPresets");
    auto *pg = new QGridLayout(tsPresets);
    auto *presetsLabel = new QLabel(QStringLiteral("Select &Favorite:"));
    cbxPresets = Named(new QListWidget, "cbxPresets");
    presetsLabel->setBuddy(cbxPresets);
    btnUp = Named(new QPushButton(QStringLiteral("Up")), "btnUp");
    btnDown = Named(new QPushButton(QStringLiteral("Down")), "btnDown");
    btnDelete = Named(new QPushButton(QStringLiteral("Delete Favorite")), "btnDelete");
    pg->addWidget(presetsLabel, 0, 0);
    pg->addWidget(cbxPresets, 1, 0, 4, 1);
    pg->addWidget(btnUp, 1, 1);
    pg->addWidget(btnDown, 2, 1);
    pg->addWidget(btnDelete, 3, 1);
    PageControlMain->addWidget(tsPresets);

    // Custom.
    auto *tsCustom = Named(new QWidget, "tsCustom");
    auto *cg = new QGridLayout(tsCustom);
    auto *fontsLabel = new QLabel(QStringLiteral("1. Pick from Installed &Fonts:"));
    cbxFonts = Named(new QListWidget, "cbxFonts");
    fontsLabel->setBuddy(cbxFonts);
    auto *genericLabel = new QLabel(QStringLiteral("2. Select &Generic Font:"));
    cbxGeneric = Named(new QListWidget, "cbxGeneric");
    genericLabel->setBuddy(cbxGeneric);
    for (const QString &g : GenericFontFamilies()) {
        auto *item = new QListWidgetItem(g, cbxGeneric);
        // Each generic name is shown in a font of its own kind, so the list doubles as a sample.
        item->setFont(GenericSampleFont(g, font()));
    }
    cg->addWidget(fontsLabel, 0, 0);
    cg->addWidget(cbxFonts, 1, 0);
    cg->addWidget(genericLabel, 0, 1);
    cg->addWidget(cbxGeneric, 1, 1);
    cg->setColumnStretch(0, 2);
    cg->setColumnStretch(1, 1);
    PageControlMain->addWidget(tsCustom);

    // Web fonts.
    auto *tsGoogle = Named(new QWidget, "tsGoogle");
    auto *gv = new QVBoxLayout(tsGoogle);
    pnlFilter = Named(new QWidget, "pnlFilter");
    auto *fl = new QHBoxLayout(pnlFilter);
    fl->setContentsMargins(0, 0, 0, 0);
    edFilter = Named(new QLineEdit, "edFilter");
    btnSearch = Named(new QPushButton(QStringLiteral("Search")), "btnSearch");
    cbOnlyFavorites = Named(new QCheckBox(QStringLiteral("Show only favorites")), "cbOnlyFavorites");
    cbxSubset = Named(new QComboBox, "cbxSubset");
    cbxSubset->addItems({QStringLiteral("latin"), QStringLiteral("latin-ext"), QStringLiteral("cyrillic"),
                         QStringLiteral("cyrillic-ext"), QStringLiteral("greek"), QStringLiteral("greek-ext"),
                         QStringLiteral("vietnamese")});
    cbxSize = Named(new QComboBox, "cbxSize");
    cbxSize->addItems({QStringLiteral("12px"), QStringLiteral("13px"), QStringLiteral("14px"), QStringLiteral("16px"),
                       QStringLiteral("18px"), QStringLiteral("24px"), QStringLiteral("28px"), QStringLiteral("36px")});
    cbxSize->setCurrentText(QStringLiteral("16px"));
    fl->addWidget(edFilter, 1);
    fl->addWidget(btnSearch);
    fl->addWidget(cbOnlyFavorites);
    fl->addWidget(cbxSubset);
    fl->addWidget(cbxSize);
    gv->addWidget(pnlFilter);
    pnlBack = Named(new QWidget, "pnlBack");
    auto *bl = new QHBoxLayout(pnlBack);
    bl->setContentsMargins(0, 0, 0, 0);
    btnBack = Named(new QPushButton(QStringLiteral("Back")), "btnBack");
    bl->addWidget(btnBack);
    bl->addWidget(new QLabel(QStringLiteral("Choose the styles you want to use.")), 1);
    // The Back bar and the code panel stay hidden until a web font is picked; HandlePageMessage
    // and UpdateButtons show them.
    pnlBack->hide();
    gv->addWidget(pnlBack);
    pnlChrome = Named(new QWidget, "pnlChrome");
    auto *chromeLayout = new QVBoxLayout(pnlChrome);
    chromeLayout->setContentsMargins(0, 0, 0, 0);
    gv->addWidget(pnlChrome, 1);
    pnlCode = Named(new QWidget, "pnlCode");
    auto *codeLayout = new QGridLayout(pnlCode);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    auto *warning = new QLabel;
    warning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    auto *note = new QLabel(QStringLiteral("For this font to work, you must <b>add the following to your CSS code</b>:"));
    edGoogleCode = Named(new QLineEdit, "edGoogleCode");
    edGoogleCode->setReadOnly(true);
    btnCopy = Named(new QPushButton(QStringLiteral("Copy")), "btnCopy");
    cbAddGoogleCode = Named(new QCheckBox(QStringLiteral("Add automatically")), "cbAddGoogleCode");
    // When this is unchecked, OK clears edGoogleCode, so the caller receives empty import code.
    cbAddGoogleCode->setChecked(true);
    codeLayout->addWidget(warning, 0, 0);
    codeLayout->addWidget(note, 0, 1, 1, 2);
    codeLayout->addWidget(edGoogleCode, 1, 0, 1, 2);
    codeLayout->addWidget(btnCopy, 1, 2);
    codeLayout->addWidget(cbAddGoogleCode, 2, 0, 1, 3);
    pnlCode->hide();
    gv->addWidget(pnlCode);
    PageControlMain->addWidget(tsGoogle);

    // Below the pages.
    auto *selectedLabel = new QLabel(QStringLiteral("&Selected Fonts:"));
    edFonts = Named(new QLineEdit, "edFonts");
    selectedLabel->setBuddy(edFonts);
    main->addWidget(selectedLabel);
    main->addWidget(edFonts);
    auto *buttons = new QHBoxLayout;
    btnAdd = Named(new QPushButton(QStringLiteral("Add Favorite")), "btnAdd");
    // Stays disabled until UpdateButtons sees text in edFonts.
    btnAdd->setEnabled(false);
    btnOK = Named(new QPushButton(QStringLiteral("OK")), "btnOK");
    btnOK->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");
    btnHelp = Named(new QPushButton(QStringLiteral("Help")), "btnHelp");
    btnHelp->setToolTip(QStringLiteral("Help"));
    buttons->addWidget(btnAdd);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    main->addLayout(buttons);

    // Rows are at least 25 pixels scaled by the device pixel ratio, for example 50 at ratio 2.
    const int row = qRound(25 * devicePixelRatioF());
    for (QListWidget *l : {cbxPresets, cbxFonts, cbxGeneric})
        l->setStyleSheet(QStringLiteral("QListWidget::item { min-height: %1px; padding-left: 5px; }").arg(row));

    // Wiring.
    connect(MainTabs, &QTabBar::currentChanged, PageControlMain, &QStackedWidget::setCurrentIndex);
    // The web view and its page are created on the first visit to the web-font tab only; later
    // visits keep the loaded page.
    connect(MainTabs, &QTabBar::currentChanged, this, [this](int Index) {
        if (Index == 2 && !WebkitBrowser)
            LoadWebFontPage();
    });
    connect(edFonts, &QLineEdit::textChanged, this, [this] {
        UpdateButtons();
        StyleList();
    });
    // A single click copies the favourite into edFonts and ticks the installed fonts it names.
    connect(cbxPresets, &QListWidget::itemClicked, this, [this](QListWidgetItem *Item) {
        edFonts->setText(Item->text());
        ReadFonts();
        UpdateButtons();
    });
    connect(cbxPresets, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    // A double click confirms through OK, so the import-code rule and the FCode update apply as
    // they do for a normal OK.
    connect(cbxPresets, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *Item) {
        edFonts->setText(Item->text());
        btnOK->click();
    });
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        // The text is appended as it stands, so the same favourite can appear twice; StyleList
        // gives the new item its sample font.
        new QListWidgetItem(edFonts->text(), cbxPresets);
        StyleList();
    });
    auto deleteFavourite = [this] {
        // Deleting the item removes it from the list widget; with no current item this deletes a
        // null pointer and does nothing.
        delete cbxPresets->currentItem();
        UpdateButtons();
    };
    connect(btnDelete, &QPushButton::clicked, this, deleteFavourite);
    // Moves stop at the ends: Up on row 0 gives -1 and returns. The item is taken out and
    // reinserted, then reselected so repeated clicks keep moving it.
    auto move = [this](int By) {
        const int row = cbxPresets->currentRow();
        const int to = row + By;
        if (row < 0 || to < 0 || to >= cbxPresets->count())
            return;
        QListWidgetItem *item = cbxPresets->takeItem(row);
        cbxPresets->insertItem(to, item);
        cbxPresets->setCurrentRow(to);
    };
    connect(btnUp, &QPushButton::clicked, this, [move] { move(-1); });
    connect(btnDown, &QPushButton::clicked, this, [move] { move(1); });
    connect(cbxFonts, &QListWidget::itemChanged, this, [this](QListWidgetItem *Item) {
        // FSyncing is set while ReadFonts changes the check states, so those changes do not write
        // back into edFonts.
        if (FSyncing)
            return;
        if (Item->checkState() == Qt::Checked)
            AddFont(Item->text());
        else
            RemoveFont(Item->text());
    });
    connect(cbxGeneric, &QListWidget::itemClicked, this, [this](QListWidgetItem *Item) {
        // SetGenericFontFamily decides how the clicked generic family enters the current list.
        edFonts->setText(SetGenericFontFamily(edFonts->text(), Item->text()));
    });
    auto reload = [this] {
        // Subset, size and the favourites filter reload only once the view exists; before the
        // first visit they just set the values the first load uses.
        if (WebkitBrowser)
            LoadWebFontPage();
    };
    connect(cbxSubset, &QComboBox::currentTextChanged, this, reload);
    connect(cbxSize, &QComboBox::currentTextChanged, this, reload);
    connect(cbOnlyFavorites, &QCheckBox::toggled, this, reload);
    // Search and Enter always load, creating the view if it is missing.
    connect(btnSearch, &QPushButton::clicked, this, [this] { LoadWebFontPage(); });
    connect(edFilter, &QLineEdit::returnPressed, this, [this] { LoadWebFontPage(); });
    // Back swaps the Back bar for the filter bar again and reloads the list page.
    connect(btnBack, &QPushButton::clicked, this, [this] {
        pnlFilter->show();
        pnlBack->hide();
        LoadWebFontPage();
    });
    connect(btnCopy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(edGoogleCode->text()); });
    connect(btnHelp, &QPushButton::clicked, this, [] { OpenWebUrl(OnlineHelpBase + QStringLiteral("css/dlgfont.htm")); });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // FCode is set only here, so Cancel leaves the caller's text untouched.
        if (!cbAddGoogleCode->isChecked())
            edGoogleCode->clear();
        FCode = edFonts->text();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The event filter lets the Delete key remove favourites.
    cbxPresets->installEventFilter(this);
}

TfmCssSelectFont::~TfmCssSelectFont() = default;

// The key is consumed only when a favourite is selected; otherwise it goes on to the normal
// handling.
bool TfmCssSelectFont::eventFilter(QObject *Watched, QEvent *Event)
{
    // Delete in the favourites removes the selected one.
    if (Watched == cbxPresets && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Delete && cbxPresets->currentItem()) {
        btnDelete->click();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

QStringList TfmCssSelectFont::InstalledFonts() const
{
    QStringList out;
    for (int i = 0; i < cbxFonts->count(); ++i)
        out << cbxFonts->item(i)->text();
    return out;
}

void TfmCssSelectFont::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // The lists are filled on the first show only, after ShowSelectFontDialog has set FCode, so
    // the initial text and check boxes come from the caller's list.
    if (FShown)
        return;
    FShown = true;
    QStringList favourites;
    // An unreadable favourites file is remembered, so done() does not overwrite it with the empty
    // list read here.
    FFavouritesUnreadable = !ReadFavouriteFonts(CssFontsIniFile(), favourites);
    cbxPresets->addItems(favourites);
    // The installed scalable families, sorted, each once.
    QStringList families;
    for (const QString &f : QFontDatabase::families()) {
        if (!QFontDatabase::isSmoothlyScalable(f) && !QFontDatabase::isScalable(f))
            continue;
        // The generic aliases the font system adds ("Sans Serif", "Serif",
        // "Monospace") stand for another family: not installed fonts.
        if (QFontInfo(QFont(f)).family().compare(f, Qt::CaseInsensitive) != 0)
            continue;
        families << f;
    }
    // The families are sorted case-insensitively before removeDuplicates drops repeated names.
    families.sort(Qt::CaseInsensitive);
    families.removeDuplicates();
    for (const QString &f : families) {
        auto *item = new QListWidgetItem(f, cbxFonts);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        QFont sample(f);
        // Each family is shown in itself at the dialog's point size.
        sample.setPointSizeF(font().pointSizeF());
        item->setFont(sample);
    }
    // The caller's list goes into the edit, and ReadFonts then ticks the installed fonts it names.
    edFonts->setText(FCode);
    edFonts->deselect();
    ReadFonts();
    StyleList();
    UpdateButtons();
}

void TfmCssSelectFont::done(int Result)
{
    // The favourites go back to their file, unless it could not be read.
    if (!FFavouritesUnreadable) {
        QStringList favourites;
        for (int i = 0; i < cbxPresets->count(); ++i)
            favourites << cbxPresets->item(i)->text();
        const QString file = CssFontsIniFile();
        // With no file path, nothing is written.
        if (!file.isEmpty())
            WriteFavouriteFonts(file, favourites);
    }
    QDialog::done(Result);
}

void TfmCssSelectFont::ReadFonts()
{
    FSyncing = true;
    // An installed font is ticked when any piece of the list matches it case-insensitively;
    // "arial, serif" ticks "Arial".
    const QStringList pieces = FontListPieces(edFonts->text());
    for (int i = 0; i < cbxFonts->count(); ++i) {
        QListWidgetItem *item = cbxFonts->item(i);
        bool on = false;
        for (const QString &p : pieces)
            on = on || p.compare(item->text(), Qt::CaseInsensitive) == 0;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    FSyncing = false;
}

void TfmCssSelectFont::StyleList()
{
    const bool dark = DarkMode;
    // Ticked fonts are shown in blue, lighter in dark mode; the others are reset to the default
    // brush.
    const QColor checked = dark ? QColor(0x66, 0xAC, 0xE9) : QColor(0, 0, 0xFF);
    for (int i = 0; i < cbxFonts->count(); ++i) {
        QListWidgetItem *item = cbxFonts->item(i);
        item->setForeground(item->checkState() == Qt::Checked ? QBrush(checked) : QBrush());
    }
    const QStringList installed = InstalledFonts();
    for (int i = 0; i < cbxPresets->count(); ++i) {
        QListWidgetItem *item = cbxPresets->item(i);
        QFont f = font();
        // Each favourite is drawn in the first of its families that is installed, otherwise in the
        // dialog font; "Foo, Arial, sans-serif" with Arial installed is drawn in Arial.
        for (const QString &p : FontListPieces(item->text()))
            if (installed.contains(p, Qt::CaseInsensitive)) {
                f.setFamilies({p});
                break;
            }
        item->setFont(f);
    }
}

void TfmCssSelectFont::UpdateButtons()
{
    btnAdd->setEnabled(!edFonts->text().isEmpty());
    const bool selected = cbxPresets->currentItem() != nullptr;
    btnDelete->setEnabled(selected);
    btnUp->setEnabled(selected);
    btnDown->setEnabled(selected);
    bool hasFont = false;
    // The code panel shows only while the last picked web font (GoogleFont) is still one of the
    // list's pieces, so deleting it from the text hides the panel.
    if (!GoogleFont.isEmpty())
        for (const QString &p : FontListPieces(edFonts->text()))
            hasFont = hasFont || p.compare(GoogleFont, Qt::CaseInsensitive) == 0;
    pnlCode->setVisible(hasFont);
}

void TfmCssSelectFont::AddFont(const QString &Name)
{
    edFonts->setText(AddFontToList(edFonts->text(), Name));
}

void TfmCssSelectFont::RemoveFont(const QString &Name)
{
    edFonts->setText(RemoveFontFromList(edFonts->text(), Name));
}

void TfmCssSelectFont::EnsureBrowser()
{
    if (WebkitBrowser)
        return;
    StartWebEngineGraphics();
    WebkitBrowser = Named(new QWebEngineView(pnlChrome), "WebkitBrowser");
    // The callback only queues HandlePageMessage, so the dialog reacts after the page's console
    // handling has returned.
    auto *page = new TWebFontPage(PreviewProfile(), WebkitBrowser, [this](const QString &Message) {
        QMetaObject::invokeMethod(this, [this, Message] { HandlePageMessage(Message); }, Qt::QueuedConnection);
    });
    // The page reads the service's catalogue and style sheets.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    WebkitBrowser->setPage(page);
    pnlChrome->layout()->addWidget(WebkitBrowser);
    // The catalogue is delivered again on every load, because each new search, subset or size
    // loads a fresh document that needs it.
    connect(page, &QWebEnginePage::loadFinished, this, [this] { DeliverCatalogue(); });
    // The catalogue, read once per dialog (the page itself may not reach
    // another origin).
    QNetworkRequest request{QUrl(WebFontCatalogueAddress())};
    // A stalled transfer ends after 20 seconds with an error, which makes the state 2.
    request.setTransferTimeout(20000);
    QNetworkReply *reply = FNetwork.get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const QByteArray data = reply->readAll();
        // FCatalogueState is 0 while pending, 1 when loaded and 2 after an error or an empty body.
        FCatalogueState = reply->error() == QNetworkReply::NoError && !data.isEmpty() ? 1 : 2;
        FCatalogue = QString::fromUtf8(data);
        // DeliverCatalogue runs both here and on each page load, so the catalogue arrives
        // whichever finishes last; the "window.showCatalogue &&" guard skips the call while the
        // page's function is not defined yet.
        DeliverCatalogue();
    });
}

void TfmCssSelectFont::DeliverCatalogue()
{
    // Before the view exists or the reply arrives there is nothing to deliver.
    if (!WebkitBrowser || FCatalogueState == 0)
        return;
    if (FCatalogueState == 2) {
        WebkitBrowser->page()->runJavaScript(QStringLiteral("window.catalogueFailed && catalogueFailed();"));
        return;
    }
    // The text as a string literal: nothing in it runs.
    const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{FCatalogue}).toJson(QJsonDocument::Compact));
    // The compact JSON of a one-string array is, for example, ["a\"b"]; mid(1, size-2) strips the
    // brackets and leaves the escaped, quoted string as the call's argument.
    WebkitBrowser->page()->runJavaScript(QStringLiteral("window.showCatalogue && showCatalogue(") +
                                         literal.mid(1, literal.size() - 2) + QStringLiteral(");"));
}

void TfmCssSelectFont::LoadWebFontPage()
{
    EnsureBrowser();
    // The favourites go into the page's query together with the size, subset, favourites-only
    // flag, filter text and style-sheet address.
    QStringList favourites;
    for (int i = 0; i < cbxPresets->count(); ++i)
        favourites << cbxPresets->item(i)->text();
    QUrl url = QUrl::fromLocalFile(WebFontPageFile());
    url.setQuery(WebFontPageQuery(cbxSize->currentText(), cbxSubset->currentText(), cbOnlyFavorites->isChecked(),
                                  favourites, edFilter->text(), WebFontStyleSheetAddress()),
                 QUrl::StrictMode);
    WebkitBrowser->load(url);
}

void TfmCssSelectFont::HandlePageMessage(const QString &Message)
{
    const TWebFontMessage m = ReadWebFontMessage(Message, WebFontStyleSheetAddress(), cbxSubset->currentText());
    if (m.What == TWebFontMessage::Font) {
        GoogleFont = m.Family;
        edGoogleCode->setText(m.Import);
        const QString family = QuotedFontFamily(m.Family);
        // A selection is replaced by the family: "Arial, serif" with "Arial" selected and family
        // Roboto gives "Roboto, serif". Empty text gets the family alone; otherwise the family is
        // put first. The family stays selected, so the next pick replaces it.
        if (edFonts->hasSelectedText()) {
            const int start = edFonts->selectionStart();
            QString text = edFonts->text();
            text.replace(start, edFonts->selectedText().size(), family);
            edFonts->setText(text);
            edFonts->setSelection(start, int(family.size()));
        } else if (edFonts->text().isEmpty()) {
            edFonts->setText(family);
            edFonts->selectAll();
        } else {
            edFonts->setText(family + QStringLiteral(", ") + edFonts->text());
            edFonts->setSelection(0, int(family.size()));
        }
        // After a pick, the filter bar gives way to the Back bar until Back is pressed.
        pnlFilter->hide();
        pnlBack->show();
        UpdateButtons();
    } else if (m.What == TWebFontMessage::Code) {
        // A Code message only updates the import code; the font list is left as it is.
        edGoogleCode->setText(m.Import);
    }
}

bool ShowSelectFontDialog(QString &Code, QString &WebFontCode, QWidget *Owner)
{
    // WebFontCode is cleared first, so a false return leaves it empty.
    WebFontCode.clear();
    // Without an owner, the active window becomes the dialog's parent.
    TfmCssSelectFont dialog(Owner ? Owner : QApplication::activeWindow());
    dialog.FCode = Code;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Code = dialog.FCode;
    WebFontCode = dialog.edGoogleCode->text();
    return true;
}

void InstallSelectFontDialog()
{
    // ShowSelectFontDialogHook passes no owner, so the dialog falls back to the active window;
    // FontDialogHook passes its owner through.
    ShowSelectFontDialogHook = [](QString &Family, QString &ImportCode) {
        return ShowSelectFontDialog(Family, ImportCode);
    };
    FontDialogHook = [](QWidget *Owner, QString &Family, QString &Code) {
        return ShowSelectFontDialog(Family, Code, Owner);
    };
    // The link-tag hook converts the dialog's import code through FontImportToLinkTag, with Xhtml
    // passed through.
    FontLinkTagHook = [](const QString &Code, bool Xhtml) { return FontImportToLinkTag(Code, Xhtml); };
}
