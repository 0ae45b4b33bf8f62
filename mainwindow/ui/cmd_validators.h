#pragma once
// The validator commands: W3C HTML and CSS Validator upload the active
// document over verified HTTPS and open the result page in the browser; CSS
// HTML Validator (a Windows program) says that it is not available here.
#include <QDialog>
#include <QString>

#include "w3validator.h"

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class TDataActions;

// The "Connecting" window: each tick of its timer makes one upload attempt;
// after a failed one the message "The remote web site could not be reached."
// is shown and the next attempt starts, at most three in all.
class TfmW3Validator : public QDialog
{
    Q_OBJECT

public:
    TfmW3Validator(TW3ValidatorType Kind, QWidget *Owner);
    ~TfmW3Validator() override;

    TW3ValidatorType ValidatorKind;
    int Retries = 0;
    QString TempFile; // the saved result page, empty when none
    QLabel *MsgLabel = nullptr;
    QTimer *Timer = nullptr;

protected:
    void showEvent(class QShowEvent *Event) override;

private:
    void TimerTimer();
    void Finished(QNetworkReply *Reply, const QString &UploadFile);
    QNetworkAccessManager *FHttp = nullptr;
    QNetworkReply *FReply = nullptr;
};

// Adds the certificates named by OpenSSL's SSL_CERT_FILE and SSL_CERT_DIR to
// the system's trusted ones (as OpenSSL programs do); nothing when neither is
// set.
void TrustOpenSslEnvironmentCertificates();

void BindValidatorCommands(TDataActions &Actions, QWidget *MainWindow);
