#pragma once
// "Insert Google Hosted JavaScript Library": reads the public page of hosted
// libraries in a hidden page (plain data only: names, labels and snippet
// texts), shows them in a list page of our own as clickable headings, and
// closes with the clicked library's script tag in Snippet. When the page
// cannot be read, or holds no libraries, a built-in list is shown.
//
// The remote page gets no bridge and its console is not listened to; the
// list page builds its headings with textContent, and only its own console
// line "JS_LIB_SELECT:" counts as a click.
#include "jslibraries.h"

#include <QDialog>
#include <QUrl>

class QWebEnginePage;
class QWebEngineView;

class TfmInsertJSLibrary : public QDialog
{
    Q_OBJECT
public:
    explicit TfmInsertJSLibrary(QWidget *Parent = nullptr);
    ~TfmInsertJSLibrary() override;

    // The address of the libraries page (the setting, or the public page).
    static QUrl LibrariesPageUrl();

    QString Snippet;
    QWebEnginePage *SecretBrowser = nullptr;
    QWebEngineView *WebkitBrowser = nullptr;
    // The headings shown last; FromPage: they came from the libraries page.
    QList<TJsLibraryHeading> Shown;
    bool FromPage = false;

signals:
    // The list page shows Shown.
    void listShown();

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void ReadListThen(bool LoadOk);
    void ShowList(const QList<TJsLibraryGroup> &Groups);
    void ApplyPending();
    void ConsoleMessage(const QString &Message);
    bool FStarted = false;
    bool FListPageReady = false;
    QString FPendingScript;
};
