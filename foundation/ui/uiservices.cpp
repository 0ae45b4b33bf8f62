/*
 * Routes every message meant for the user through one replaceable prompt, and when the application
 * object is made it connects the core's hooks to Qt. The prompt lives in a function-local static
 * guarded by promptLock. SetMessagePrompt replaces it, and ShowMessagePrompt copies it under the
 * lock before calling it. Without a prompt, messages go to a non-blocking message box when a
 * QApplication exists, else to the log. The message handlers are installed only with a
 * QApplication; the font, screen, scale and colour hooks need only a QGuiApplication.
 */
#include "uiservices.h"

#include "delayqueue.h"
#include "regexprocs.h"
#include "services.h"
#include "syscolors.h"
#include "sysprocs.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <mutex>

namespace {

std::mutex promptLock;

TMessagePrompt &Prompt()
{
    // Built on first use, so it exists before any handler calls it, and its construction is
    // thread-safe; it starts empty, which makes ShowMessagePrompt fall back.
    static TMessagePrompt prompt;
    return prompt;
}

void DefaultPrompt(QMessageBox::Icon Icon, const QString &Caption, const QString &Text, QWidget *Parent)
{
    if (!Parent)
        Parent = QApplication::activeWindow();
    // No Parent and no active window leaves the box parentless. open() returns at once, and
    // WA_DeleteOnClose frees the box when the user closes it.
    auto *box = new QMessageBox(Icon, Caption, Text, QMessageBox::Ok, Parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool HaveWidgets()
{
    // A plain QCoreApplication, or none at all, makes both checks false; a QApplication passes
    // both.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

bool HaveGui()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

void SetMessagePrompt(TMessagePrompt Prompt_)
{
    std::lock_guard<std::mutex> guard(promptLock);
    Prompt() = std::move(Prompt_);
}

void ShowMessagePrompt(QMessageBox::Icon Icon, const QString &Caption, const QString &Text, QWidget *Parent)
{
    // The prompt is copied under the lock and called after the lock is released, so a prompt that
    // calls SetMessagePrompt itself cannot deadlock on the non-recursive mutex.
    TMessagePrompt prompt;
    {
        std::lock_guard<std::mutex> guard(promptLock);
        prompt = Prompt();
    }
    if (prompt)
        prompt(Icon, Caption, Text, Parent);
    else if (HaveWidgets())
        DefaultPrompt(Icon, Caption, Text, Parent);
    else
        qWarning("%s: %s", qPrintable(Caption), qPrintable(Text));
}

void InstallFoundationUiServices()
{
    if (HaveWidgets()) {
        SetSystemMessageHandler([](const QString &Caption, const QString &Text) {
            ShowMessagePrompt(QMessageBox::Critical, Caption, Text);
        });
        // The search procedures name their window by its id.
        SetSearchPromptHook([](TSearchWnd Wnd, const QString &Caption, const QString &Text) {
            // QWidget::find gives null when no widget has that id, and the message then goes to
            // the active window.
            ShowMessagePrompt(QMessageBox::Information, Caption, Text, QWidget::find(WId(Wnd)));
        });
        // An error a delayed procedure raised: logged, and shown.
        SetApplicationExceptionHandler([](const QString &Message) {
            qWarning("%s", qPrintable(Message));
            ShowMessagePrompt(QMessageBox::Critical, QStringLiteral("Error"), Message);
        });
    }
    if (HaveGui()) {
        // System colours (FF in the top byte) follow the application palette.
        InstallPaletteSystemColors();
        FontInstalledHook = [](const QString &Family) {
            return QFontDatabase::families().contains(Family, Qt::CaseInsensitive);
        };
        ScreenSizeHook = [] {
            const QScreen *s = QGuiApplication::primaryScreen();
            // Without a primary screen (none attached yet), 1920 x 1080 is reported.
            return s ? s->size() : QSize(1920, 1080);
        };
        // Sizes given for 96 dots per inch grow with the screen's logical dots.
        ScreenDpiScaleHook = [] {
            const QScreen *s = QGuiApplication::primaryScreen();
            // For example, 144 logical dots per inch gives a scale of 1.5; with no screen the
            // scale is 1.
            return s ? s->logicalDotsPerInch() / 96.0 : 1.0;
        };
        DesktopSizeHook = [] {
            const QScreen *s = QGuiApplication::primaryScreen();
            return s ? s->virtualSize() : QSize(1920, 1080);
        };
    }
}

// Runs when the application object is made.
Q_COREAPP_STARTUP_FUNCTION(InstallFoundationUiServices)
