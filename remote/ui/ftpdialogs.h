#pragma once
// The small dialogs of the built-in FTP client: the Connect dialog (quick
// connection, or the editor of a stored site), the overwrite question, and
// the questions about an untrusted FTPS certificate and an unknown SFTP host
// key that a worker asks while it connects.
#include "ftpthread.h"
#include "ftptypes.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TfrmConnect : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmConnect(QWidget *Owner = nullptr);
    QLabel *lbLabel;
    QLineEdit *edLabel;
    QWidget *pnFields;
    QLineEdit *edHost, *edPort, *edUser, *edPassword, *edInitialDir, *edKeyFile;
    QLabel *lbInitialDir;
    QComboBox *cbxServerType;
    QPushButton *btnBrowse;
    QCheckBox *cbPassive, *cbRememberDir;
    QLabel *lbTip;
    QPushButton *btnOK, *btnCancel;
    // The passphrase that belongs to the key file.
    QString KeyPassPhrase;
    // Being filled: key file changes are not examined.
    bool Updating = false;
    // Quick mode: caption "Quick Connect", no label and no remember box, the
    // tip shown, the last confirmed connection's fields filled in.
    void SetQuickMode();
    // The server type index: the controls follow it (and the port, unless
    // KeepPort).
    void UpdateServerControls(bool SetPort);

protected:
    void accept() override;

private:
    void UpdateOkButton();
    void KeyFileChanged();
};

// The last Connect dialog closed with OK (server type, host, port, user,
// key file, passive; never the password, passphrase or initial folder).
struct TQuickConnectMemory
{
    bool Set = false;
    TFtpConnectionData Data;
};
extern TQuickConnectMemory QuickConnectMemory;

// The quick-connect dialog over Owner, its initial folder box starting with
// InitialDir. OK: true with the connection data (host, port, type, passive,
// user, password, key file and passphrase) and the folder in InitialDir.
bool ShowQuickConnect(QWidget *Owner, QString &InitialDir, TFtpConnectionData &Data);

class TfrmConfirm : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmConfirm(QWidget *Owner = nullptr);
    QLabel *lbText;
    QPushButton *btnOverwrite, *btnOverwriteAll, *btnSkip, *btnSkipAll;
    QCheckBox *cbDontShow;
    // 1 Overwrite, 2 Skip, 3 Overwrite All, 4 Skip All; 0 closed otherwise.
    int Tag = 0;
};

// The overwrite question of a transfer (without asking when the setting
// says not to): Action and ForAll are set from the answer; closing the
// question without a button leaves Action and sets ForAll false.
void ConfirmFtpOverwrite(QWidget *Owner, const QString &FileName, TFtpOverwriteAction &Action, bool &ForAll,
                         const QString &LocalDate, const QString &RemoteDate);

// The questions a connecting worker asks. An accepted certificate is kept
// with the stored site (SiteName, when there is one) for later connections.
void AskFtpCertificate(QWidget *Owner, const QString &SiteName, const QString &Host, const QString &Sha256,
                       const QString &Problem, bool &Accept);
void AskSftpHostKey(QWidget *Owner, const QString &Host, const QString &Sha256, bool &Accept);
// Installs both questions as the worker's handlers.
void InstallTrustQuestions(TFtpThread *Worker, QWidget *Owner, const QString &SiteName);
