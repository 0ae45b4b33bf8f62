// A small window of another program for looking at drags by hand under a
// real X server: it takes drops of text/uri-list as a file manager does,
// copying each dropped local file or folder into the folder given as its
// argument, and lists what it received in the window and on stdout.
//   remote_droptarget FOLDER [X Y]
// With X and Y the window is placed there; "ready" is printed once shown.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>

#include <cstdio>

namespace {

bool CopyTree(const QString &From, const QString &To)
{
    const QFileInfo info(From);
    if (info.isFile())
        return QFile::copy(From, To);
    if (!info.isDir() || !QDir().mkpath(To))
        return false;
    QDirIterator it(From, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    bool ok = true;
    while (it.hasNext()) {
        it.next();
        ok = CopyTree(it.filePath(), To + u'/' + it.fileName()) && ok;
    }
    return ok;
}

class TDropList : public QListWidget
{
public:
    explicit TDropList(const QString &Folder) : FFolder(Folder)
    {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("Drop target"));
        addItem(QStringLiteral("Drop files here; copies go to ") + Folder);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *Event) override
    {
        if (Event->mimeData()->hasUrls())
            Event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *Event) override
    {
        if (Event->mimeData()->hasUrls())
            Event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *Event) override
    {
        const QList<QUrl> urls = Event->mimeData()->urls();
        if (urls.isEmpty())
            Report(QStringLiteral("dropped: nothing"));
        for (const QUrl &u : urls) {
            const QString path = u.toLocalFile();
            const QString to = FFolder + u'/' + QFileInfo(path).fileName();
            const bool ok = !path.isEmpty() && CopyTree(path, to);
            Report(QStringLiteral("%1 %2 -> %3").arg(ok ? QStringLiteral("copied") : QStringLiteral("FAILED"),
                                                     u.toString(), to));
        }
        Event->acceptProposedAction();
    }

private:
    void Report(const QString &Line)
    {
        addItem(Line);
        std::printf("%s\n", qPrintable(Line));
        std::fflush(stdout);
    }
    QString FFolder;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = app.arguments().value(1, QDir::currentPath());
    QDir().mkpath(folder);
    TDropList w(folder);
    w.resize(400, 250);
    if (app.arguments().size() > 3)
        w.move(app.arguments().at(2).toInt(), app.arguments().at(3).toInt());
    w.show();
    QMetaObject::invokeMethod(&w, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    }, Qt::QueuedConnection);
    return app.exec();
}
