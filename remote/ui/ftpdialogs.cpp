/*
 * Builds and runs the FTP client's small dialogs. TfrmConnect lays out the connection fields; the
 * server type box decides which fields are enabled and, when the user changes it, sets the port.
 * Its accept() fixes up the port and label and records the fields in the shared
 * QuickConnectMemory. ShowQuickConnect runs that dialog in quick mode and copies its fields into a
 * TFtpConnectionData. TfrmConfirm records in Tag which of its four buttons closed it, and
 * ConfirmFtpOverwrite turns that into an action and a for-all flag. The trust questions are
 * message boxes that default to No, and InstallTrustQuestions binds them to a worker's callbacks.
 */
#include "ftpdialogs.h"

#include "ftpsettings.h"
#include "openfiledialog.h"
#include "startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

// One record for the whole program, shared by every Connect dialog: accept() writes it whenever
// the port box holds only digits, and SetQuickMode reads it back.
TQuickConnectMemory QuickConnectMemory;

namespace {

// Default ports in the order of the server type box (FTP, SFTP, FTPS, FTPES). Every lookup clamps
// the index to 0..3 first.
const int PortForType[] = {21, 22, 990, 21};

} // namespace

TfrmConnect::TfrmConnect(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("frmConnect"));
    setWindowTitle(tr("Connect"));
    auto *outer = new QVBoxLayout(this);
    auto *labelRow = new QFormLayout;
    lbLabel = new QLabel(tr("&Label:"));
    edLabel = new QLineEdit;
    edLabel->setObjectName(QStringLiteral("edLabel"));
    lbLabel->setBuddy(edLabel);
    labelRow->addRow(lbLabel, edLabel);
    outer->addLayout(labelRow);

    pnFields = new QWidget;
    auto *form = new QFormLayout(pnFields);
    form->setContentsMargins(0, 0, 0, 0);
    edHost = new QLineEdit;
    edHost->setObjectName(QStringLiteral("edHost"));
    // The port starts at "21", and UpdateServerControls(false) at the end of the constructor keeps
    // it that way.
    edPort = new QLineEdit(QStringLiteral("21"));
    edPort->setObjectName(QStringLiteral("edPort"));
    edPort->setMaxLength(5);
    // The validator also accepts an empty box, so accept() still has to handle an empty port.
    edPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edPort));
    cbxServerType = new QComboBox;
    cbxServerType->setObjectName(QStringLiteral("cbxServerType"));
    cbxServerType->addItems({QStringLiteral("FTP"), QStringLiteral("SFTP (SSH)"), QStringLiteral("FTPS (TLS/SSL)"),
                             QStringLiteral("FTPES (TLS/SSL)")});
    edUser = new QLineEdit;
    edUser->setObjectName(QStringLiteral("edUser"));
    edPassword = new QLineEdit;
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edInitialDir = new QLineEdit;
    edInitialDir->setObjectName(QStringLiteral("edInitialDir"));
    lbInitialDir = new QLabel(tr("&Initial Dir:"));
    edKeyFile = new QLineEdit;
    edKeyFile->setObjectName(QStringLiteral("edKeyFile"));
    btnBrowse = new QPushButton(tr("Browse..."));
    cbPassive = new QCheckBox(tr("P&assive Mode"));
    cbPassive->setObjectName(QStringLiteral("cbPassive"));
    cbPassive->setChecked(true);
    // Each field gets a label whose buddy is the field, so the label's "&" shortcut moves focus to
    // that field.
    const auto row = [form](const QString &Caption, QWidget *Field) {
        auto *l = new QLabel(Caption);
        l->setBuddy(Field);
        form->addRow(l, Field);
    };
    row(tr("&Host:"), edHost);
    row(tr("P&ort:"), edPort);
    row(tr("&Server Type:"), cbxServerType);
    row(tr("&Username:"), edUser);
    row(tr("&Password:"), edPassword);
    lbInitialDir->setBuddy(edInitialDir);
    form->addRow(lbInitialDir, edInitialDir);
    auto *keyRow = new QHBoxLayout;
    keyRow->addWidget(edKeyFile);
    keyRow->addWidget(btnBrowse);
    form->addRow(new QLabel(tr("Key File:")), keyRow);
    form->addRow(QString(), cbPassive);
    outer->addWidget(pnFields);
    cbRememberDir = new QCheckBox(tr("&Remember Last Directory"));
    cbRememberDir->setObjectName(QStringLiteral("cbRememberDir"));
    // Remember is checked by default, so the initial folder box starts disabled; the toggled
    // handler below enables it again whenever the box is unchecked.
    cbRememberDir->setChecked(true);
    outer->addWidget(cbRememberDir);
    lbTip = new QLabel;
    lbTip->setObjectName(QStringLiteral("lbTip"));
    lbTip->setWordWrap(true);
    lbTip->setText(tr("Quick Connect does not save FTP site info. To avoid re-entering the data, add FTP site."));
    lbTip->hide();
    outer->addWidget(lbTip);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(tr("Connect"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);

    edInitialDir->setEnabled(false);
    lbInitialDir->setEnabled(false);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only a change made by the user rewrites the port, because this passes true. Picking "SFTP
    // (SSH)" sets 22.
    connect(cbxServerType, &QComboBox::currentIndexChanged, this, [this] { UpdateServerControls(true); });
    connect(edHost, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
    connect(edLabel, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
    connect(cbRememberDir, &QCheckBox::toggled, this, [this](bool On) {
        edInitialDir->setEnabled(!On);
        lbInitialDir->setEnabled(!On);
    });
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString f = TFileChooser::ChooseFileToOpen(this, QString(), edKeyFile->text(), tr("All files (*)"));
        if (!f.isEmpty())
            edKeyFile->setText(f);
    });
    // Every edit of the key file path runs KeyFileChanged, including text set by Browse or by
    // SetQuickMode.
    connect(edKeyFile, &QLineEdit::textChanged, this, [this] { KeyFileChanged(); });
    UpdateServerControls(false);
}

void TfrmConnect::UpdateServerControls(bool SetPort)
{
    // currentIndex() is -1 when nothing is chosen, and the clamp turns that into 0. This keeps the
    // PortForType lookup in range.
    const int type = std::clamp(cbxServerType->currentIndex(), 0, 3);
    // The key file only applies to SFTP and passive mode only to the other types, so the two sets
    // of controls are enabled the opposite way.
    const bool sftp = type == fstSFTP;
    cbPassive->setEnabled(!sftp);
    edKeyFile->setEnabled(sftp);
    btnBrowse->setEnabled(sftp);
    if (SetPort)
        edPort->setText(QString::number(PortForType[type]));
}

void TfrmConnect::UpdateOkButton()
{
    // OK needs a host with at least one non-blank character; the label does not count, even though
    // its changes also trigger this check.
    btnOK->setEnabled(!edHost->text().trimmed().isEmpty());
}

void TfrmConnect::KeyFileChanged()
{
    // SetQuickMode sets Updating while it fills the fields, so a restored key file path does not
    // start a passphrase lookup.
    if (Updating)
        return;
    const QString key = edKeyFile->text();
    // Partial paths typed into the box, and folders, are skipped. Only an existing regular file
    // asks for a passphrase.
    if (!QFileInfo(key).isFile())
        return;
    // The previous passphrase is handed to ResolveKeyPassphrase, and whatever it returns replaces
    // it.
    KeyPassPhrase = ResolveKeyPassphrase(key, KeyPassPhrase);
}

void TfrmConnect::SetQuickMode()
{
    setWindowTitle(tr("Quick Connect"));
    btnOK->setText(tr("Connect"));
    lbLabel->hide();
    edLabel->hide();
    // Unchecking the hidden Remember box fires its toggled handler, which enables the initial
    // folder box that ShowQuickConnect fills.
    cbRememberDir->setChecked(false);
    cbRememberDir->hide();
    lbTip->show();
    // Nothing is restored until one Connect dialog has been closed with OK. The password is never
    // part of the memory.
    if (QuickConnectMemory.Set) {
        const TFtpConnectionData &m = QuickConnectMemory.Data;
        Updating = true;
        cbxServerType->setCurrentIndex(int(m.ServerType));
        edHost->setText(m.Server);
        // A port of 0 means none was recorded, so the box keeps its "21".
        if (m.Port != 0)
            edPort->setText(QString::number(m.Port));
        edUser->setText(m.Username);
        edKeyFile->setText(m.KeyFile);
        cbPassive->setChecked(m.Passive);
        Updating = false;
    }
    // The controls follow the restored type without overwriting the restored port.
    UpdateServerControls(false);
    UpdateOkButton();
}

void TfrmConnect::accept()
{
    QString port = edPort->text();
    bool digitsOnly = true;
    // An empty string passes this loop with digitsOnly still true, so the emptiness check below is
    // needed too. For example, "" becomes "21" and is then recorded, while "2x" also becomes "21"
    // but is not recorded.
    for (QChar c : port)
        if (!c.isDigit())
            digitsOnly = false;
    if (!digitsOnly || port.isEmpty())
        edPort->setText(QStringLiteral("21"));
    // An unnamed connection takes the host as its label.
    if (edLabel->text().isEmpty())
        edLabel->setText(edHost->text());
    // The memory is only updated when the typed port was digits only. By this point the box holds
    // a number or "21".
    if (digitsOnly) {
        TFtpConnectionData &m = QuickConnectMemory.Data;
        m.ServerType = TFtpServerType(std::clamp(cbxServerType->currentIndex(), 0, 3));
        m.Server = edHost->text();
        bool ok = false;
        const int p = edPort->text().toInt(&ok);
        // Any five digits parse here; 0 is stored only when parsing fails.
        m.Port = ok ? p : 0;
        m.Username = edUser->text();
        m.KeyFile = edKeyFile->text();
        m.Passive = cbPassive->isChecked();
        QuickConnectMemory.Set = true;
    }
    QDialog::accept();
}

bool ShowQuickConnect(QWidget *Owner, QString &InitialDir, TFtpConnectionData &Data)
{
    // The dialog is a stack object, so it is destroyed when this function returns.
    TfrmConnect f(Owner);
    f.SetQuickMode();
    f.edInitialDir->setText(InitialDir);
    if (f.exec() != QDialog::Accepted)
        return false;
    InitialDir = f.edInitialDir->text();
    // Starting from a default TFtpConnectionData means every field not copied below keeps its
    // default value.
    Data = TFtpConnectionData();
    Data.Server = f.edHost->text().trimmed();
    // accept() has already replaced an empty or non-numeric port with "21", so this normally gets
    // a number.
    Data.Port = f.edPort->text().toInt();
    Data.ServerType = TFtpServerType(std::clamp(f.cbxServerType->currentIndex(), 0, 3));
    Data.Passive = f.cbPassive->isChecked();
    Data.Username = f.edUser->text();
    // The password and passphrase go back to the caller only; accept() never puts them in
    // QuickConnectMemory.
    Data.Password = f.edPassword->text();
    Data.KeyFile = f.edKeyFile->text();
    Data.KeyPassPhrase = f.KeyPassPhrase;
    return true;
}

// ------------------------------------------------------------------ confirm

TfrmConfirm::TfrmConfirm(QWidget *Owner) : QDialog(Owner)
{
    // A question dialog whose four buttons each record their code in Tag before accepting, so a
    // caller reads Tag rather than exec()'s result.
    setObjectName(QStringLiteral("frmConfirm"));
    setWindowTitle(tr("Confirm"));
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel;
    const int s = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(s, s));
    top->addWidget(icon, 0, Qt::AlignTop);
    lbText = new QLabel;
    lbText->setWordWrap(true);
    lbText->setObjectName(QStringLiteral("lbText"));
    top->addWidget(lbText, 1);
    outer->addLayout(top);
    cbDontShow = new QCheckBox(tr("Do not show this confirmation"));
    outer->addWidget(cbDontShow);
    auto *row = new QHBoxLayout;
    // Each button stores its own code in Tag and then closes the dialog with accept.
    const auto button = [this, row](const QString &Caption, int Tag) {
        auto *b = new QPushButton(Caption);
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, Tag] {
            this->Tag = Tag;
            accept();
        });
        return b;
    };
    // The codes match the ones listed on Tag: 1 Overwrite, 3 Overwrite All, 2 Skip, 4 Skip All.
    btnOverwrite = button(tr("&Overwrite"), 1);
    btnOverwrite->setDefault(true);
    btnOverwriteAll = button(tr("Overwrite &All"), 3);
    btnSkip = button(tr("&Skip"), 2);
    btnSkipAll = button(tr("S&kip All"), 4);
    // The setting changes as soon as the box is toggled, even if the dialog is then closed without
    // a button.
    connect(cbDontShow, &QCheckBox::toggled, this, [](bool On) { FtpSettings.OverwritePrompt = !On; });
}

void ConfirmFtpOverwrite(QWidget *Owner, const QString &FileName, TFtpOverwriteAction &Action, bool &ForAll,
                         const QString &LocalDate, const QString &RemoteDate)
{
    if (!FtpSettings.OverwritePrompt) {
        // The same answer for every file: the worker need not ask again.
        Action = foaOverwrite;
        ForAll = true;
        return;
    }
    TfrmConfirm f(Owner);
    // The translated text uses a "%s" placeholder, so it is filled with replace() instead of
    // arg().
    QString text = QObject::tr("File %s already exists.").replace(QLatin1String("%s"), FileName);
    // The dates are only added when a remote date is known.
    if (!RemoteDate.isEmpty())
        text += QStringLiteral("\r\n\r\n") + QObject::tr("Local version: %1\r\nRemote version: %2").arg(LocalDate, RemoteDate);
    f.lbText->setText(text);
    // exec()'s result is not used. If the dialog is closed without a button, Tag stays 0.
    f.exec();
    // With Tag 0 no case matches, so Action keeps the value the caller passed in, and ForAll
    // becomes false below.
    switch (f.Tag) {
    case 1: case 3: Action = foaOverwrite; break;
    case 2: case 4: Action = foaCancel; break;
    default: break;
    }
    ForAll = f.Tag == 3 || f.Tag == 4;
}

// ------------------------------------------------------------------- trust

void AskFtpCertificate(QWidget *Owner, const QString &SiteName, const QString &Host, const QString &Sha256,
                       const QString &Problem, bool &Accept)
{
    // The host, the problem text and the fingerprint go into the message in that order.
    const QString text = QObject::tr("The certificate of %1 is not trusted: %2\r\n\r\nSHA-256 fingerprint:\r\n%3\r\n\r\n"
                                     "Connect anyway and trust this certificate for this site?")
                             .arg(Host, Problem, Sha256);
    // No is the default button, so pressing Enter or closing the box refuses the certificate.
    Accept = QMessageBox::warning(Owner, ApplicationTitle(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
             == QMessageBox::Yes;
    // The fingerprint is stored only on the in-memory site entry found by name. A quick connection
    // has no stored site (index -1), so nothing is kept for it.
    if (Accept) {
        const int i = FindFtpSite(SiteName, FtpSettings);
        if (i >= 0)
            FtpSettings.FtpSites[i].CertSha256 = Sha256;
    }
}

void AskSftpHostKey(QWidget *Owner, const QString &Host, const QString &Sha256, bool &Accept)
{
    const QString text = QObject::tr("The host key of %1 is not known.\r\n\r\nSHA-256 fingerprint:\r\n%2\r\n\r\n"
                                     "Trust this key (it is added to your known hosts) and connect?")
                             .arg(Host, Sha256);
    // This only asks; nothing is stored here.
    Accept = QMessageBox::question(Owner, ApplicationTitle(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
             == QMessageBox::Yes;
}

void InstallTrustQuestions(TFtpThread *Worker, QWidget *Owner, const QString &SiteName)
{
    // If the owner widget is destroyed before the worker asks, the QPointer becomes null and the
    // question opens without a parent.
    QPointer<QWidget> owner(Owner);
    // SiteName is captured by value, so the handler still finds the site when the certificate
    // question comes later.
    Worker->FOnCertificate = [owner, SiteName](TFtpThread *, const QString &Host, const QString &Sha, const QString &Problem,
                                               bool &Accept) {
        AskFtpCertificate(owner, SiteName, Host, Sha, Problem, Accept);
    };
    Worker->FOnHostKey = [owner](TFtpThread *, const QString &Host, const QString &Sha, bool &Accept) {
        AskSftpHostKey(owner, Host, Sha, Accept);
    };
}
