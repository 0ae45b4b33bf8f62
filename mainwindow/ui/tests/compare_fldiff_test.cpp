// Compare With through a real side-by-side diff program on a virtual X
// display: the program's window names both files and shows the changed
// line marked in both halves.
#include "cmd_everyday.h"
#include "hooks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QString RunTool(const QString &Program, const QStringList &Args, const QByteArray &Display)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(Display));
    p.setProcessEnvironment(env);
    p.start(Program, Args);
    if (!p.waitForFinished(10000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Rows of the image (inside its left or right half) holding a run of
// highlight pixels: strong yellow, as the diff program marks changes.
QList<int> MarkedRows(const QImage &Image, bool RightHalf)
{
    QList<int> rows;
    const int from = RightHalf ? Image.width() / 2 : 0, to = RightHalf ? Image.width() : Image.width() / 2;
    for (int y = 0; y < Image.height(); ++y) {
        int run = 0;
        for (int x = from; x < to; ++x) {
            const QColor c = Image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() < 80)
                ++run;
        }
        if (run >= 10)
            rows << y;
    }
    return rows;
}

}

TEST(CompareWithDiffProgram, BothFilesSideBySideOnAVirtualDisplay)
{
    for (const char *tool : {"Xvfb", "fldiff", "xdotool", "import"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is missing (scripts/test installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const char *Name, const QByteArray &Data) {
        QFile f(dir.filePath(QString::fromLatin1(Name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Data);
        return f.fileName();
    };
    const QString left = write("left.txt", "alpha\nbeta\ngamma\ndelta\n");
    const QString right = write("right.txt", "alpha\nBETA changed\ngamma\ndelta\n");

    // A display of our own: Xvfb picks a free number and writes it out.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                         QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp")});
    ASSERT_TRUE(xvfb.waitForStarted());
    QByteArray number;
    QElapsedTimer t;
    t.start();
    while (!number.endsWith('\n') && t.elapsed() < 10000 && xvfb.waitForReadyRead(int(10000 - t.elapsed())))
        number += xvfb.readAllStandardOutput();
    ASSERT_TRUE(number.endsWith('\n')) << "Xvfb gave no display number";
    const QByteArray display = ":" + number.trimmed();
    const QByteArray oldDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", display);

    std::optional<TEverydayDocument> doc = TEverydayDocument{left, false, false};
    EverydayServices() = TEverydayServices{};
    EverydayServices().ActiveDocument = [&doc]() { return doc; };
    EverydayServices().ChooseCompareFile = [&right](const QString &) { return right; };
    DocumentPromptHook = [](TDocPromptKind, const QString &Text, int) {
        ADD_FAILURE() << Text.toStdString();
        return TDocPromptButton(dpbCancel);
    };
    const bool started = CompareWithOtherFile(QStringLiteral("fldiff %file1 %file2"));
    DocumentPromptHook = nullptr;
    EverydayServices() = TEverydayServices{};
    if (oldDisplay.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", oldDisplay);
    ASSERT_TRUE(started);

    // The diff window appears, named after both files.
    QString window;
    t.restart();
    while (window.isEmpty() && t.elapsed() < 15000) {
        window = RunTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QStringLiteral("fldiff")},
                     display).section(u'\n', 0, 0);
        if (window.isEmpty())
            QThread::msleep(100);
    }
    ASSERT_FALSE(window.isEmpty()) << "no diff window";
    QThread::msleep(500); // its first paint
    const QString title = RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window}, display);
    EXPECT_TRUE(title.contains(left) && title.contains(right)) << title.toStdString();
    const QString shot = dir.filePath(QStringLiteral("fldiff.png"));
    RunTool(QStringLiteral("import"), {QStringLiteral("-window"), window, shot}, display);
    const QImage image(shot);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    ASSERT_FALSE(image.isNull()) << "no screenshot";
#ifdef SCREENSHOT_DIR
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    image.save(QStringLiteral(SCREENSHOT_DIR "/compare-fldiff.png"));
#endif
    // The changed line is marked in both halves, on the same rows, and only
    // there (one band, not the whole window).
    const QList<int> l = MarkedRows(image, false), r = MarkedRows(image, true);
    ASSERT_FALSE(l.isEmpty());
    ASSERT_FALSE(r.isEmpty());
    EXPECT_TRUE(l.contains(r.first()) || r.contains(l.first()));
    EXPECT_LT(r.size(), image.height() / 4);
}
