#include "remotedragdata.h"

#include "sysprocs.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace {

const QString UriListType = QStringLiteral("text/uri-list");

} // namespace

TRemoteDragData::TRemoteDragData(const QString &PrivateType, const QByteArray &Token, TFetch Fetch)
    : FPrivateType(PrivateType), FToken(Token), FFetch(std::move(Fetch))
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool TRemoteDragData::eventFilter(QObject *Watched, QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // The widget's handler runs right after this; the mark goes once
        // the event loop turns.
        if (static_cast<QDropEvent *>(Event)->mimeData() == this && !FInProgramTarget) {
            FInProgramTarget = true;
            QMetaObject::invokeMethod(this, [this] { FInProgramTarget = false; }, Qt::QueuedConnection);
        }
        break;
    default: break;
    }
    return QMimeData::eventFilter(Watched, Event);
}

QStringList TRemoteDragData::formats() const { return {FPrivateType, UriListType}; }

bool TRemoteDragData::hasFormat(const QString &MimeType) const
{
    return MimeType == FPrivateType || MimeType == UriListType;
}

void TRemoteDragData::Fetch() const
{
    // A target may ask again (or for another type) while the download runs:
    // the outer request finishes it, the inner one gets nothing.
    if (FFetched || FFetching)
        return;
    FFetching = true;
    QStringList paths;
    QString error;
    const QString folder = NewRemoteDragFolder();
    bool ok = false;
    if (folder.isEmpty())
        error = QStringLiteral("Could not create a temporary folder for the dragged items.");
    else if (!FFetch)
        error = QStringLiteral("The dragged items cannot be downloaded.");
    else
        ok = FFetch(folder, paths, error);
    if (!ok) {
        if (error.isEmpty())
            error = QStringLiteral("The dragged items could not be downloaded.");
        paths.clear();
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
    }
    FPaths = paths;
    FError = error;
    FFetched = true;
    FFetching = false;
}

QVariant TRemoteDragData::retrieveData(const QString &MimeType, QMetaType Type) const
{
    if (MimeType == FPrivateType)
        return FToken;
    if (MimeType != UriListType || FInProgramTarget)
        return {};
    Fetch();
    if (FPaths.isEmpty())
        return {};
    if (Type.id() == QMetaType::QByteArray) {
        QByteArray list;
        for (const QString &p : std::as_const(FPaths))
            list += QUrl::fromLocalFile(p).toEncoded() + "\r\n";
        return list;
    }
    QVariantList urls;
    for (const QString &p : std::as_const(FPaths))
        urls << QUrl::fromLocalFile(p);
    return urls;
}

QString NewRemoteDragFolder()
{
    static std::unique_ptr<QTemporaryDir> runFolder;
    static int counter = 0;
    if (!runFolder || !runFolder->isValid()) {
        const QString base = GetTempDirectory();
        if (base.isEmpty())
            return {};
        runFolder = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("drag-XXXXXX")));
        if (!runFolder->isValid())
            return {};
    }
    const QString folder = runFolder->filePath(QString::number(++counter));
    if (!QDir().mkpath(folder))
        return {};
    return folder;
}
