/*
 * Drives the library picker dialog. On the first show, the list page gets its waiting HTML and the
 * hidden page loads the libraries address. When that load ends, a reader script runs in the
 * application world and its JSON reply becomes headings in ShowList; the built-in list is used
 * when nothing usable came back. The resulting build(...) call waits in FPendingScript until the
 * list page has finished loading, so the two loads may finish in either order. A click in the list
 * arrives as a console line with the select prefix, which fills Snippet and accepts the dialog.
 */
#include "jslibrarydialog.h"

#include "constants.h"
#include "webengine.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// The address the list page is shown under; no such page is ever fetched.
const QUrl ListPageUrl(QStringLiteral("https://vellumo.invalid/js-libraries/"));

// The list page: passes its own console lines on, nothing from elsewhere.
class TListPage : public QWebEnginePage
{
public:
    TListPage(QWebEngineProfile *Profile, QObject *Parent) : QWebEnginePage(Profile, Parent) {}
    // Set by the dialog; called with every console line the list page writes while it shows the
    // list address.
    std::function<void(const QString &)> OnSelect;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &Message, int,
                                  const QString &) override
    {
        // Lines count only while the page is at the list address, so a document reached some other
        // way cannot pick a library.
        if (OnSelect && url() == ListPageUrl)
            OnSelect(Message);
    }
    // Nothing in the list leads elsewhere.
    bool acceptNavigationRequest(const QUrl &, NavigationType Type, bool) override
    {
        // Link clicks and form submissions are refused; other navigation types, such as the
        // setHtml load itself, go through.
        return Type != NavigationTypeLinkClicked && Type != NavigationTypeFormSubmitted;
    }
};

// The hidden page: its console and popups go nowhere.
class TSecretPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // Console lines of the fetched remote page are dropped, so nothing it writes can reach
    // ConsoleMessage.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
};

} // namespace

QUrl TfmInsertJSLibrary::LibrariesPageUrl()
{
    const QString setting = HostedLibrariesURL.trimmed();
    // A blank or whitespace-only setting falls back to the public libraries page.
    return QUrl(setting.isEmpty() ? QStringLiteral("https://developers.google.com/speed/libraries") : setting);
}

TfmInsertJSLibrary::TfmInsertJSLibrary(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmInsertJSLibrary"));
    setWindowTitle(QStringLiteral("Insert Google Hosted JavaScript Library"));
    resize(560, 520);
    StartWebEngineGraphics();
    auto *layout = new QVBoxLayout(this);
    auto *pnlBrowser = new QWidget(this);
    pnlBrowser->setObjectName(QStringLiteral("pnlBrowser"));
    auto *browserLayout = new QVBoxLayout(pnlBrowser);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    // The hidden page has no view; the destructor deletes it explicitly.
    SecretBrowser = new TSecretPage(PreviewProfile(), this);
    WebkitBrowser = new QWebEngineView(pnlBrowser);
    WebkitBrowser->setObjectName(QStringLiteral("WebkitBrowser"));
    auto *list = new TListPage(PreviewProfile(), WebkitBrowser);
    // The list page is local HTML and may not reach remote addresses.
    list->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    list->OnSelect = [this](const QString &Message) { ConsoleMessage(Message); };
    WebkitBrowser->setPage(list);
    browserLayout->addWidget(WebkitBrowser);
    layout->addWidget(pnlBrowser, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Either page may finish loading first; this flag plus FPendingScript make the build call wait
    // for the list page whatever the order.
    connect(list, &QWebEnginePage::loadFinished, this, [this](bool) {
        FListPageReady = true;
        ApplyPending();
    });
    // A failed load arrives as Ok false, which leads to the built-in list.
    connect(SecretBrowser, &QWebEnginePage::loadFinished, this, [this](bool Ok) { ReadListThen(Ok); });
}

TfmInsertJSLibrary::~TfmInsertJSLibrary()
{
    // The pages go before the profile's users are torn down.
    delete SecretBrowser;
    SecretBrowser = nullptr;
}

void TfmInsertJSLibrary::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // The pages are set up only on the first show; later shows keep what is already there.
    if (FStarted)
        return;
    FStarted = true;
    // The waiting page first, then the libraries page behind it.
    WebkitBrowser->page()->setHtml(JsLibraryListPage(), ListPageUrl);
    SecretBrowser->load(LibrariesPageUrl());
}

void TfmInsertJSLibrary::ReadListThen(bool LoadOk)
{
    if (!LoadOk) {
        ShowList({});
        return;
    }
    // The reader's reply comes back asynchronously; the QPointer drops it if the dialog was
    // deleted meanwhile.
    QPointer<TfmInsertJSLibrary> self(this);
    SecretBrowser->runJavaScript(JsLibraryReaderScript(), QWebEngineScript::ApplicationWorld,
                                 [self](const QVariant &Result) {
                                     if (self)
                                         self->ShowList(JsLibraryGroupsFromJson(Result.toString().toUtf8()));
                                 });
}

void TfmInsertJSLibrary::ShowList(const QList<TJsLibraryGroup> &Groups)
{
    // Example: a reply holding zero groups gives FromPage false and Shown built from the built-in
    // list.
    FromPage = !Groups.isEmpty();
    Shown = JsLibraryHeadings(FromPage ? Groups : BuiltInJsLibraries());
    FPendingScript = QStringLiteral("build(") + JsLibraryHeadingsJson(Shown) + QStringLiteral(");");
    ApplyPending();
}

void TfmInsertJSLibrary::ApplyPending()
{
    if (!FListPageReady || FPendingScript.isEmpty())
        return;
    const QString script = FPendingScript;
    // Cleared before running, so a second ApplyPending call finds nothing and the build call runs
    // only once.
    FPendingScript.clear();
    QPointer<TfmInsertJSLibrary> self(this);
    // listShown is emitted once the build call has run in the page, whatever it returned.
    WebkitBrowser->page()->runJavaScript(script, [self](const QVariant &) {
        if (self)
            emit self->listShown();
    });
}

void TfmInsertJSLibrary::ConsoleMessage(const QString &Message)
{
    // Lines without the select prefix, such as the page's own logging, are ignored.
    if (!Message.startsWith(QString::fromUtf16(JsLibrarySelectPrefix)))
        return;
    Snippet = JsLibrarySnippetFromConsole(Message);
    accept();
}
