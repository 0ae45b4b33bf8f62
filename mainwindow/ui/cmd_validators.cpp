/*
 * Sends the active document to a W3 validation service and opens the returned page. On show, the
 * dialog starts a 100 ms single-shot timer. TimerTimer writes the document as UTF-8 to a temporary
 * upload file and posts it as a multipart form. Finished either retries after a failure or
 * rewrites the page with LocalW3Page, saves it, registers it for removal at exit and opens it. The
 * same file also adds CA certificates named by OpenSSL environment variables and binds the
 * validator commands.
 */
#include "cmd_validators.h"

#include "childform.h"
#include "childformmanager.h"
#include "cmd_everyday.h"
#include "csevalidator.h"
#include "dataactions.h"
#include "easysource.h"
#include "hooks.h"
#include "sysprocs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Result pages written during the run, removed when the application quits.
QStringList ResultPages;

void DeleteResultPagesAtExit(const QString &Page)
{
    // The quit handler is connected when the first page is added, while the list is still empty.
    if (ResultPages.isEmpty())
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            for (const QString &f : std::as_const(ResultPages))
                QFile::remove(f);
            ResultPages.clear();
        });
    // The result path is the same on every run, so this keeps a single entry.
    if (!ResultPages.contains(Page))
        ResultPages << Page;
}

QHttpPart FormField(const char *Name, const char *Value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(Name)));
    part.setBody(Value);
    return part;
}

void RunValidator(TW3ValidatorType Kind, QWidget *Owner)
{
    if (!DocumentManager().ActiveChild())
        return;
    // Modal and on the stack, so the dialog and its network objects go away when exec returns.
    TfmW3Validator dlg(Kind, Owner);
    dlg.exec();
}

} // namespace

TfmW3Validator::TfmW3Validator(TW3ValidatorType Kind, QWidget *Owner)
    : QDialog(Owner), ValidatorKind(Kind)
{
    setObjectName(QStringLiteral("fmW3Validator"));
    setWindowTitle(QStringLiteral("Connecting"));
    auto *layout = new QVBoxLayout(this);
    MsgLabel = new QLabel(this);
    MsgLabel->setObjectName(QStringLiteral("MsgLabel"));
    layout->addWidget(MsgLabel);
    Timer = new QTimer(this);
    // The timer gives a short delay after showing and between retries, so the label is drawn
    // before the upload.
    Timer->setInterval(100);
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &TfmW3Validator::TimerTimer);
    FHttp = new QNetworkAccessManager(this);
    // The system's proxy for https, when it names one.
    QString host;
    int port = 0;
    GetSystemProxyFor(QStringLiteral("https"), host, port);
    // A proxy is set only when a host and a positive port were found; otherwise the access
    // manager's default applies.
    if (!host.isEmpty() && port > 0)
        FHttp->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(port)));
}

TfmW3Validator::~TfmW3Validator()
{
    // A reply still pending at destruction is disconnected first, so Finished cannot run on a
    // destroyed dialog, and then aborted.
    if (FReply) {
        FReply->disconnect(this);
        FReply->abort();
    }
}

void TfmW3Validator::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Reset on each show, so every opening gets its own attempts.
    Retries = 0;
    MsgLabel->setText(QStringLiteral("Connecting to W3 %1 Validator...\r\nPlease wait a moment.")
                          .arg(ValidatorKind == TW3ValidatorType::w3CSS ? QStringLiteral("CSS") : QStringLiteral("HTML")));
    Timer->start();
}

void TfmW3Validator::TimerTimer()
{
    // Counts attempts. Finished gives up once three have failed, showing an error after each.
    ++Retries;
    Timer->stop();
    TChildForm *w = DocumentManager().ActiveChild();
    // With no document left to send, the dialog closes as rejected.
    if (!w || !w->EditSource()) {
        reject();
        return;
    }
    // The document's text, in UTF-8 without byte-order mark.
    const QString upload = GetTempDirectory() + W3UploadFileName(ValidatorKind);
    {
        QFile f(upload);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // A null reply counts as a failed attempt and goes through the same retry path.
            Finished(nullptr, upload);
            return;
        }
        // The inner scope closes the file before it is read back for the upload.
        f.write(w->EditSource()->Strings().Text().toUtf8());
    }
    QFile data(upload);
    data.open(QIODevice::ReadOnly);
    const QByteArray bytes = data.readAll();
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    const bool css = ValidatorKind == TW3ValidatorType::w3CSS;
    if (css) {
        form->append(FormField("submit", "Check"));
        form->append(FormField("usermedium", "all"));
    }
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentTypeHeader, css ? QStringLiteral("text/css") : QStringLiteral("text/html"));
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(W3UploadFileName(ValidatorKind)));
    file.setBody(bytes);
    form->append(file);
    QNetworkRequest request{QUrl(W3ServiceAddress(ValidatorKind))};
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/5.0 (compatible; Vellumo)"));
    // Redirects are followed only when they do not lower security, for example not from https to
    // http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(20000);
    FReply = FHttp->post(request, form);
    // The form belongs to the reply and is deleted with it.
    form->setParent(FReply);
    QNetworkReply *reply = FReply;
    // The local reply is captured because FReply changes when another attempt starts.
    connect(reply, &QNetworkReply::finished, this, [this, reply, upload] { Finished(reply, upload); });
}

void TfmW3Validator::Finished(QNetworkReply *Reply, const QString &UploadFile)
{
    QString page;
    if (Reply) {
        // Clearing FReply keeps the destructor from aborting a finished reply. deleteLater keeps
        // it readable below.
        FReply = nullptr;
        Reply->deleteLater();
        if (Reply->error() == QNetworkReply::NoError)
            page = QString::fromUtf8(Reply->readAll());
    }
    QFile::remove(UploadFile);
    // An empty body counts as failure even without a network error.
    if (page.isEmpty()) {
        DocumentPrompt(TDocPromptKind::Error, QStringLiteral("The remote web site could not be reached."), dpbOk);
        if (Retries >= 3)
            accept();
        else
            Timer->start();
        return;
    }
    TChildForm *w = DocumentManager().ActiveChild();
    // The document's path is passed only when it names an existing file; an unsaved document
    // passes an empty string.
    const QString document = w && QFileInfo(w->FName).isFile() ? w->FName : QString();
    page = LocalW3Page(page, W3UploadFileName(ValidatorKind), document, W3BaseAddress(ValidatorKind));
    const QString result = GetTempDirectory() + QStringLiteral("w3valid.htm");
    QFile f(result);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // The page is readable and writable by its owner only.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(page.toUtf8());
        f.close();
        DeleteResultPagesAtExit(result);
        TempFile = result;
        ShellOpenReportErrors(result);
    }
    // The dialog closes as accepted even if the page could not be written.
    accept();
}

void TrustOpenSslEnvironmentCertificates()
{
    const QString file = qEnvironmentVariable("SSL_CERT_FILE");
    const QString dir = qEnvironmentVariable("SSL_CERT_DIR");
    QList<QSslCertificate> extra;
    if (!file.isEmpty() && QFileInfo(file).isFile())
        extra += QSslCertificate::fromPath(file, QSsl::Pem);
    // SSL_CERT_DIR is a colon-separated list of directories; each file in them is read as PEM.
    for (const QString &d : dir.split(u':', Qt::SkipEmptyParts))
        if (QFileInfo(d).isDir())
            for (const QFileInfo &fi : QDir(d).entryInfoList(QDir::Files))
                extra += QSslCertificate::fromPath(fi.absoluteFilePath(), QSsl::Pem);
    // When nothing was found, the default configuration is left alone; otherwise the found
    // certificates are added to the system ones.
    if (extra.isEmpty())
        return;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    QSslConfiguration::setDefaultConfiguration(conf);
}

void BindValidatorCommands(TDataActions &Actions, QWidget *MainWindow)
{
    Actions.Bind(QStringLiteral("ActCseValidator"), [](TAction &) {
        // A nonzero result from LoadCseLibrary shows the not-available message.
        if (LoadCseLibrary() != 0)
            DocumentPrompt(TDocPromptKind::Information, QString::fromUtf16(MsgCseNotAvailable), dpbOk);
    });
    Actions.Bind(QStringLiteral("ActHTMLW3Valid"),
                 [MainWindow](TAction &) { RunValidator(TW3ValidatorType::w3HTML, MainWindow); });
    Actions.Bind(QStringLiteral("ActCSSW3Valid"),
                 [MainWindow](TAction &) { RunValidator(TW3ValidatorType::w3CSS, MainWindow); });
}
