// File names that are not UTF-8 (a byte 0xE9 alone, as old archives hold)
// keep their bytes: a second start hands such a file over to the running
// program, which opens, edits and saves that very file.
#include "programharness.h"

#include "childform.h"
#include "childformmanager.h"
#include "filenames.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Raw file access by the name's bytes, so that the test itself never goes
// through a name conversion.
bool WriteRaw(const QByteArray &Path, const QByteArray &Bytes)
{
    const int fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, Bytes.constData(), size_t(Bytes.size())) == Bytes.size();
    ::close(fd);
    return ok;
}

QByteArray ReadRaw(const QByteArray &Path)
{
    QByteArray out;
    const int fd = ::open(Path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(fd);
    return out;
}

bool ExistsRaw(const QByteArray &Path)
{
    struct stat st;
    return ::lstat(Path.constData(), &st) == 0;
}

TChildForm *DocumentNamed(const QString &Name)
{
    for (TChildForm *w : DocumentManager().Children())
        if (!w->FlagClosed && w->FName == Name)
            return w;
    return nullptr;
}

} // namespace

TEST(FileNames, ANameThatIsNotUtf8IsHandedOverOpenedEditedAndSaved)
{
    TProgramHarness h;
    ASSERT_TRUE(h.Started());
    h.AnswerPrompts(QMessageBox::Ok);
    const QByteArray home = FileNameBytes(h.Home());
    const QByteArray file = home + "/caf\xE9.html";
    ASSERT_TRUE(WriteRaw(file, "<p>menu</p>\n"));

    // A second start from the home folder with the relative name, its byte
    // given to the launcher as it is.
    QProcess second;
    second.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && exec \"$2\" \"$(printf 'caf\\351.html')\""),
                  QStringLiteral("sh"), h.Home(), QCoreApplication::applicationDirPath() + QStringLiteral("/vellumo")});
    ASSERT_TRUE(h.WaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();

    const QString name = FileNameFromBytes(file);
    ASSERT_TRUE(h.WaitFor([&] { return DocumentNamed(name) != nullptr; }, 10000))
        << h.PromptTexts().join(u'\n').toStdString();
    EXPECT_TRUE(h.PromptTexts().isEmpty()) << h.PromptTexts().join(u'\n').toStdString();
    ASSERT_TRUE(h.WaitFor([&] { return h.Active() == DocumentNamed(name); }));
    EXPECT_TRUE(h.Text().startsWith(QStringLiteral("<p>menu</p>\n")));

    h.SetCaret(3, 0);
    h.Type(QStringLiteral("daily "));
    ASSERT_TRUE(h.Run(QStringLiteral("ActFileSave")));
    EXPECT_FALSE(h.Modified());
    EXPECT_TRUE(h.PromptTexts().isEmpty()) << h.PromptTexts().join(u'\n').toStdString();
    EXPECT_EQ(ReadRaw(file), QByteArray("<p>daily menu</p>\n"));
    // Nothing was written under a mangled name.
    EXPECT_FALSE(ExistsRaw(home + "/caf\xEF\xBF\xBD.html"));
    EXPECT_FALSE(ExistsRaw(home + "/caf?.html"));
    // The home goes with the test; what cannot read the name would leave it.
    ::unlink(file.constData());
}
