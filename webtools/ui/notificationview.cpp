/*
 * Creates a web view for a notification page whose new-window requests are handed to OpenExternal
 * rather than opened in the program. Each such request gets a throwaway TExternalLinkPage that
 * reports its first address and then deletes itself. After every load, the view zooms by the
 * screen's logical DPI over 96.
 */
#include "notificationview.h"

#include "webengine.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// A page for one new-window request: its first address goes outside.
class TExternalLinkPage : public QWebEnginePage
{
public:
    TExternalLinkPage(QObject *Parent, std::function<void(const QString &Url)> Open)
        : QWebEnginePage(Parent), FOpen(std::move(Open))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &Url, NavigationType, bool) override
    {
        // FDone keeps OpenExternal from running twice if more requests come before deleteLater
        // takes effect; every request is refused.
        if (FOpen && !FDone) {
            FDone = true;
            FOpen(Url.toString());
        }
        deleteLater();
        return false;
    }

private:
    std::function<void(const QString &Url)> FOpen;
    bool FDone = false;
};

class TNotificationPage : public QWebEnginePage
{
public:
    TNotificationPage(QObject *Parent, std::function<void(const QString &Url)> Open)
        : QWebEnginePage(Parent), FOpen(std::move(Open))
    {
    }

protected:
    // Each new-window request gets a page of its own, parented to this one and sharing the same
    // handler.
    QWebEnginePage *createWindow(WebWindowType) override { return new TExternalLinkPage(this, FOpen); }

private:
    std::function<void(const QString &Url)> FOpen;
};

} // namespace

QWidget *CreateNotificationWebView(QWidget *Parent, const QString &Url,
                                   std::function<void(const QString &Url)> OpenExternal)
{
    StartWebEngineGraphics();
    auto *view = new QWebEngineView(Parent);
    auto *page = new TNotificationPage(view, std::move(OpenExternal));
    view->setPage(page);
    QObject::connect(page, &QWebEnginePage::loadFinished, view, [view](bool) {
        // Falls back to the primary screen, then to 96 DPI; for example, 144 DPI gives a zoom of
        // 1.5.
        const QScreen *s = view->screen() ? view->screen() : QGuiApplication::primaryScreen();
        const qreal dpi = s ? s->logicalDotsPerInch() : 96.0;
        view->setZoomFactor(dpi / 96.0);
    });
    view->setUrl(QUrl(Url));
    return view;
}
