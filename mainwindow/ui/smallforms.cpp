/*
 * Provides the smaller windows: a painted splash screen, a floating window that hosts a document
 * tab zone, the About box and the Open URL dialog. FormText looks up a window item in the data
 * module's siLang1 strings and falls back to the English text. InstallWindowRetranslation turns
 * each StringsUpdated signal into a LanguageChange event for every widget. The About and URL
 * dialogs answer that event by calling Retranslate. Title supplies the caption used by the
 * floating window and the About box.
 */
#include "smallforms.h"

#include "childform.h"
#include "documentarea.h"

#include "appfolders.h"
#include "datamain.h"
#include "linklabel.h"
#include "startup.h"
#include "sysprocs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Uses W's current size, so W must be sized first; when no screen is available at all, the widget
// stays where it is.
void CentreOnScreen(QWidget *W)
{
    // Falls back to the primary screen when the widget has no screen of its own yet.
    const QScreen *screen = W->screen() ? W->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    W->move(area.center() - QPoint(W->width() / 2, W->height() / 2));
}

QString Title()
{
    const QString display = QGuiApplication::applicationDisplayName();
    // The display name is used only when it is set and differs from the application name;
    // otherwise ApplicationTitle() is used.
    return display.isEmpty() || display == QCoreApplication::applicationName() ? ApplicationTitle() : display;
}

} // namespace

QString FormText(const QString &Window, const QString &Item, const QString &English)
{
    if (TDataMain *data = DataMainModule()) {
        // The key joins Window and Item with a dot, so "fmAbout" and "lbHomepage.Caption" look up
        // "fmAbout.lbHomepage.Caption"; an empty translation counts as missing.
        const QString t = data->siLang1.Text(Window + u'.' + Item);
        if (!t.isEmpty())
            return t;
    }
    return English;
}

void InstallWindowRetranslation(TDataMain &Data)
{
    // Using Data as the connection's context ends the connection together with the module; hidden
    // widgets receive the event as well.
    QObject::connect(&Data, &TDataMain::StringsUpdated, &Data, [] {
        for (QWidget *w : QApplication::allWidgets()) {
            QEvent e(QEvent::LanguageChange);
            QCoreApplication::sendEvent(w, &e);
        }
    });
}

// ---- Splash ----

TfmSplash::TfmSplash(QWidget *Parent)
    : QWidget(Parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fmSplash"));
    // The size is fixed before the picture is drawn and the window is centred, because both depend
    // on size().
    setFixedSize(500, 330);
    FPicture = MakePicture(size());
    CentreOnScreen(this);
}

void TfmSplash::ShowAndPaint()
{
    show();
    // repaint paints at once, and processEvents lets the window appear before startup continues
    // while clicks and keys are not handled.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QPixmap TfmSplash::MakePicture(const QSize &Size)
{
    QPixmap pm(Size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, Size.height());
    g.setColorAt(0, QColor(0x1C, 0x3D, 0x6B));
    g.setColorAt(1, QColor(0x0B, 0x1A, 0x33));
    // The gradient covers the whole pixmap, so no uninitialised pixels remain.
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(0xF4, 0xBF, 0x75));
    // Shrunk by one pixel so the right and bottom edges of the border fall inside the pixmap.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    QFont f = p.font();
    // Font sizes follow the height: at 330 pixels the title is 47 px (330/7) and the version line
    // is 15 px (330/22).
    f.setPixelSize(Size.height() / 7);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The title fills the top two thirds and the version the next sixth; at 500×330 that means
    // rows 0–220 and rows 220–275.
    p.drawText(QRect(0, 0, Size.width(), Size.height() * 2 / 3), Qt::AlignCenter, ApplicationTitle());
    f.setPixelSize(Size.height() / 22);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(0xD0, 0xD0, 0xD0));
    p.drawText(QRect(0, Size.height() * 2 / 3, Size.width(), Size.height() / 6), Qt::AlignCenter,
               TfmAbout::VersionText());
    return pm;
}

void TfmSplash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(rect(), FPicture); // stretched over the window
}

// ---- Floating window ----

TfmFloating::TfmFloating(QWidget *Parent) : QWidget(Parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmFloating"));
    setWindowTitle(Title());
    // The dock site tracks the mouse, so moves arrive without a pressed button and are passed on
    // through DockSiteMouseMoved.
    FFloatDockSite = new QWidget(this);
    FFloatDockSite->setObjectName(QStringLiteral("FloatDockSite"));
    FFloatDockSite->setMouseTracking(true);
    FFloatDockSite->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FFloatDockSite);
    FZone = new TDocumentTabZone(FFloatDockSite);
    FZone->setObjectName(QStringLiteral("FloatDockZone"));
    auto *site = new QVBoxLayout(FFloatDockSite);
    site->setContentsMargins(0, 0, 0, 0);
    site->addWidget(FZone);
    connect(FZone, &TDocumentTabZone::Emptied, this, [this] {
        // When the zone loses its last document, the window is hidden rather than closed, and
        // ActiveChildOfForm is cleared.
        ActiveChildOfForm = nullptr;
        hide();
    });
}

void TfmFloating::RegisterDocument(QWidget *Document, std::function<bool()> Close)
{
    // Removing the widget first keeps one entry per widget; registering it again replaces its
    // close callback.
    UnregisterDocument(Document);
    FDocuments.push_back({Document, std::move(Close)});
}

void TfmFloating::UnregisterDocument(QWidget *Document)
{
    // Stops at the first match, which is the only one because RegisterDocument keeps entries
    // unique.
    for (auto it = FDocuments.begin(); it != FDocuments.end(); ++it)
        if (it->Widget == Document) {
            FDocuments.erase(it);
            return;
        }
}

bool TfmFloating::CloseDocuments()
{
    // Closes documents from the most recently registered backwards; the first refusal stops the
    // loop and leaves the rest registered, and a missing callback counts as success.
    while (!FDocuments.empty()) {
        // A copy is taken because UnregisterDocument erases the vector element.
        const Doc doc = FDocuments.back();
        if (doc.Close && !doc.Close())
            return false;
        UnregisterDocument(doc.Widget);
    }
    return true;
}

void TfmFloating::closeEvent(QCloseEvent *Event)
{
    // The window closes only when every document agreed to close.
    if (CloseDocuments())
        Event->accept();
    else
        Event->ignore();
}

bool TfmFloating::eventFilter(QObject *Watched, QEvent *Event)
{
    // Forwards mouse moves only from the dock site, and only while the hook is set.
    if (Watched == FFloatDockSite && Event->type() == QEvent::MouseMove && DockSiteMouseMoved)
        DockSiteMouseMoved(FFloatDockSite, static_cast<QMouseEvent *>(Event)->position().toPoint());
    return QWidget::eventFilter(Watched, Event);
}

// ---- About box ----

TfmAbout::TfmAbout(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmAbout"));
    lbTitle = new QLabel(this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    QFont tf = lbTitle->font();
    // The title uses 1.6 times the default point size, in bold.
    tf.setPointSizeF(tf.pointSizeF() * 1.6);
    tf.setBold(true);
    lbTitle->setFont(tf);
    lbVersion = new QLabel(this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setFixedSize(48, 48);
    lbHomepage = new THMLinkLabel(this);
    lbHomepage->setObjectName(QStringLiteral("lbHomepage"));
    lbSupport = new THMLinkLabel(this);
    lbSupport->setObjectName(QStringLiteral("lbSupport"));
    lbForum = new THMLinkLabel(this);
    lbForum->setObjectName(QStringLiteral("lbForum"));
    lbCopyright = new QLabel(QStringLiteral("Copyright \u00A9 2025 Dorwen Harrowmere"), this);
    lbCopyright->setObjectName(QStringLiteral("lbCopyright"));
    mmCredits = new QPlainTextEdit(this);
    mmCredits->setObjectName(QStringLiteral("mmCredits"));
    mmCredits->setReadOnly(true);
    mmCredits->setPlainText(QStringLiteral(
        "Built with Qt 6, PCRE2, zlib and Hunspell.\n"
        "Icons: the Breeze icon theme and our own.\n"
        "Thanks to everyone who reported a fault or suggested an improvement."));
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *head = new QHBoxLayout;
    head->addWidget(imgIcon);
    auto *titles = new QVBoxLayout;
    titles->addWidget(lbTitle);
    titles->addWidget(lbVersion);
    head->addLayout(titles, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(lbHomepage);
    layout->addWidget(lbSupport);
    layout->addWidget(lbForum);
    layout->addWidget(lbCopyright);
    layout->addWidget(mmCredits, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    layout->addLayout(buttons);

    // A label without a buddy shows "&" as it is: the title appears exactly
    // as written, never as an accelerator.
    lbTitle->setTextFormat(Qt::PlainText);
    lbTitle->setText(Title());
    lbVersion->setText(VersionText());
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        imgIcon->setPixmap(icon.pixmap(48, 48));
    // Fills the translatable captions now; changeEvent fills them again on every language change.
    Retranslate();
    resize(420, 380);
}

QString TfmAbout::VersionText()
{
    // Gives the short version followed by the executable version in parentheses.
    return QStringLiteral("Version ") + GetShortVersionText() + QStringLiteral(" (") + GetExeVersionText()
        + QStringLiteral(")");
}

void TfmAbout::showEvent(QShowEvent *Event)
{
    // The link addresses are set again on every show.
    lbHomepage->SetAddress(strURLGeneral);
    lbSupport->SetAddress(strURLSupport);
    lbForum->SetAddress(strURLForum);
    QDialog::showEvent(Event);
}

void TfmAbout::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::LanguageChange)
        Retranslate();
    QDialog::changeEvent(Event);
}

void TfmAbout::Retranslate()
{
    const QString w = QStringLiteral("fmAbout");
    setWindowTitle(FormText(w, QStringLiteral("Caption"), QStringLiteral("About")));
    lbHomepage->setText(FormText(w, QStringLiteral("lbHomepage.Caption"), QStringLiteral("Website Home")));
    lbSupport->setText(FormText(w, QStringLiteral("lbSupport.Caption"), QStringLiteral("Customer Support")));
    lbForum->setText(FormText(w, QStringLiteral("lbForum.Caption"), QStringLiteral("Customer Community Forum")));
    btnOK->setText(FormText(w, QStringLiteral("btnOK.Caption"), QStringLiteral("OK")));
}

// ---- Open URL ----

TfmURL::TfmURL(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmURL"));
    // The dialog deletes itself once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    gbAddress = new QGroupBox(this);
    gbAddress->setObjectName(QStringLiteral("gbAddress"));
    cbxURL = new QComboBox(gbAddress);
    cbxURL->setObjectName(QStringLiteral("cbxURL"));
    cbxURL->setEditable(true);
    // NoInsert keeps typed addresses out of the list; the list comes only from SetHistory.
    cbxURL->setInsertPolicy(QComboBox::NoInsert);
    cbxURL->setMinimumWidth(360);
    // Auto-suggest with prefix filtering.
    cbxURL->completer()->setCompletionMode(QCompleter::PopupCompletion);
    cbxURL->completer()->setFilterMode(Qt::MatchStartsWith);
    cbxURL->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    cbxURL->installEventFilter(this);
    // Both the combo box and its line edit are filtered, because while editing the key presses
    // reach the line edit.
    cbxURL->lineEdit()->installEventFilter(this);
    auto *group = new QVBoxLayout(gbAddress);
    group->addWidget(cbxURL);
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbAddress);
    layout->addLayout(buttons);
    // The fixed-size constraint lets the layout decide the window size; adjustSize applies it
    // before the dialog is centred.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Retranslate();
    adjustSize();
    CentreOnScreen(this);
}

void TfmURL::SetHistory(const QStringList &Urls)
{
    cbxURL->clear();
    cbxURL->addItems(Urls);
    // Index -1 and empty text make the box start blank instead of showing the first history entry.
    cbxURL->setCurrentIndex(-1);
    cbxURL->setEditText(QString());
}

// Leading and trailing whitespace is trimmed; the result is empty when nothing was typed.
QString TfmURL::Url() const { return cbxURL->currentText().trimmed(); }

bool TfmURL::eventFilter(QObject *Watched, QEvent *Event)
{
    if ((Watched == cbxURL || Watched == cbxURL->lineEdit()) && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        // Up and Down open the history list instead of stepping through it; with no history these
        // keys behave as usual.
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && cbxURL->count() > 0) {
            cbxURL->showPopup();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfmURL::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::LanguageChange)
        Retranslate();
    QDialog::changeEvent(Event);
}

void TfmURL::Retranslate()
{
    const QString w = QStringLiteral("fmURL");
    // Uses the same Window.Item lookup as the About box, with English fallbacks.
    setWindowTitle(FormText(w, QStringLiteral("Caption"), QStringLiteral("Open URL")));
    gbAddress->setTitle(FormText(w, QStringLiteral("gbAddress.Caption"), QStringLiteral("Enter address")));
    btnOK->setText(FormText(w, QStringLiteral("btnOK.Caption"), QStringLiteral("OK")));
    btnCancel->setText(FormText(w, QStringLiteral("btnCancel.Caption"), QStringLiteral("Cancel")));
}
