/*
 * Implements the GUI procedures. The clipboard reads and writes refuse to run unless OnGuiThread
 * holds, and they retry with growing sleeps. It also has the digit key filter, URL opening that
 * checks the scheme, and image loading that picks the decoder from the file's first bytes.
 */
#include "proclibui.h"

#include "proclib.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <QUrl>

#include <stdexcept>

namespace {

constexpr int ClipboardAttempts = 3;

bool OnGuiThread()
{
    // True only when the application object is a QGuiApplication (a plain QCoreApplication fails)
    // and the caller runs on its thread.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
           && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Before attempt n (from 1) the clipboard helpers wait n x 100 ms, from the
// second attempt on.
void WaitBeforeAttempt(int Attempt)
{
    // Attempt 1 does not wait, attempt 2 sleeps 200 ms and attempt 3 sleeps 300 ms: up to 500 ms
    // of blocking on the GUI thread.
    if (Attempt > 1)
        QThread::msleep(ulong(Attempt) * 100);
}

} // namespace

void SetClipboardUnicodeText(const QString &Text)
{
    if (!OnGuiThread()) {
        qWarning("SetClipboardUnicodeText: not on the GUI thread");
        return;
    }
    for (int attempt = 1; attempt <= ClipboardAttempts; ++attempt) {
        WaitBeforeAttempt(attempt);
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            continue;
        // New mime data replaces every format, so no stale HTML or rich text
        // from an earlier copy stays beside the text.
        auto *data = new QMimeData;
        data->setText(Text);
        // The clipboard takes ownership of the new mime data.
        clipboard->setMimeData(data, QClipboard::Clipboard);
        return;
    }
}

void GetClipboardUnicodeText(QString &Text)
{
    Text.clear();
    if (!OnGuiThread()) {
        qWarning("GetClipboardUnicodeText: not on the GUI thread");
        return;
    }
    for (int attempt = 1; attempt <= ClipboardAttempts; ++attempt) {
        WaitBeforeAttempt(attempt);
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            continue;
        const QMimeData *data = clipboard->mimeData(QClipboard::Clipboard);
        // A clipboard without text is retried as well. After three misses Text stays as cleared
        // above.
        if (data && data->hasText()) {
            Text = data->text();
            return;
        }
    }
}

void FilterDigitKey(QChar &Key)
{
    if (Key == QChar(8) || (Key >= u'0' && Key <= u'9'))
        return;
    Key = QChar(0);
    QApplication::beep();
}

bool OpenUrlWithSafeScheme(const QString &Url)
{
    // StrictMode makes malformed input fail isValid(). The scheme is lower-cased, so "HTTPS:"
    // passes too.
    const QUrl url(Url, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid()
        || !(scheme == QLatin1String("http") || scheme == QLatin1String("https")
             || scheme == QLatin1String("mailto") || scheme == QLatin1String("file")))
        return false;
    return QDesktopServices::openUrl(url);
}

void OpenHtmlSpecPage(const QString &Element)
{
    OpenUrlWithSafeScheme(HtmlSpecPageUrl(Element));
}

bool LoadImageToBitmap(const QString &FileName, QImage &Bitmap)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot open file \"%1\": %2").arg(FileName, f.errorString()).toStdString());
    // peek does not move the read position, so readAll below still gets the whole file.
    const QByteArray head = f.peek(8);
    const char *format = nullptr;
    if (head.startsWith("BM"))
        format = "BMP";
    else if (head == QByteArray("\x89PNG\r\n\x1a\n", 8))
        format = "PNG";
    else if (head.startsWith("GIF"))
        format = "GIF";
    else if (head.size() >= 2 && quint8(head[0]) == 0xFF && quint8(head[1]) == 0xD8)
        format = "JPEG";
    if (!format)
        return false;
    QImage image;
    // The format is given explicitly, so the decoder matches the bytes checked above. On failure
    // Bitmap is left untouched.
    if (!image.loadFromData(f.readAll(), format) || image.isNull())
        return false;
    Bitmap = image;
    return true;
}
