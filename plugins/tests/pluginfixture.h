#pragma once
// A plug-ins folder of its own for each test, the host's prompts answered
// and its messages and output lines recorded, every plug-in unloaded after.
#include "constants.h"
#include "pluginhost.h"
#include "pluginloader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }

class PluginFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FOldPlugins = PluginsFolder;
        FOldPending = PluginsToInstallFolder;
        PluginsFolder = FDir.path() + QStringLiteral("/plugins/");
        PluginsToInstallFolder = FDir.path() + QStringLiteral("/plugins_to_install/");
        QDir().mkpath(PluginsFolder);
        FOldHost = PluginHost();
        PluginHost() = TPluginHost();
        PluginHost().Output = [this](const QString &Title, const QString &Text, bool) {
            Output << Title + QStringLiteral(" | ") + Text;
        };
        PluginHost().ShowMessage = [this](TPluginMessageKind, const QString &, const QString &Text) {
            Messages << Text;
        };
        PluginHost().Ask = [this](const QString &, const QString &Text, bool) {
            Questions << Text;
            return Answer;
        };
    }
    void TearDown() override
    {
        UnloadAllPlugins();
        // A plug-in unloaded by itself is freed once events run; here no
        // event loop runs, so its engine is freed now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PluginHost() = FOldHost;
        PluginsFolder = FOldPlugins;
        PluginsToInstallFolder = FOldPending;
    }
    // Writes a file below the plug-ins folder.
    void Write(const QString &Name, const QByteArray &Bytes)
    {
        const QString path = PluginsFolder + Name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    // A plug-in folder: manifest lines after the section header, and files.
    void Plugin(const QString &Folder, const QByteArray &Manifest, const QByteArray &Script = QByteArray(),
                const QString &Entry = QStringLiteral("init.js"))
    {
        Write(Folder + QStringLiteral("/plugin.ini"), "[Harrowmere Quarnfold Plugin]\n" + Manifest);
        if (!Script.isNull())
            Write(Folder + u'/' + Entry, Script);
    }
    QString Key(const QString &Folder, const QString &Name)
    {
        TPluginManifest m;
        QFile f(PluginsFolder + Folder + QStringLiteral("/plugin.ini"));
        f.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(f.readAll());
        for (const QString &line : text.split(u'\n'))
            if (line.startsWith(Name + u'='))
                return line.mid(Name.size() + 1).trimmed();
        return QStringLiteral("<none>");
    }

    QTemporaryDir FDir;
    QString FOldPlugins, FOldPending;
    TPluginHost FOldHost;
    QStringList Output, Messages, Questions;
    TPluginAnswer Answer = TPluginAnswer::Cancel;
};
