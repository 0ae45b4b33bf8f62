#pragma once
// A private world for tests of the folders and the global settings: the XDG
// folders, PATH and the program's data folder point into a temporary folder,
// the registry file follows them, and the process-wide state the settings
// touch goes back to its start values before every test.
#include "appfolders.h"
#include "constants.h"
#include "services.h"
#include "settingsstore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

class AppEnvTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The fake program folder (holding "data/"), with a trailing "/".
    QString ProgramDir() const { return m_root.path() + QStringLiteral("/prog/"); }
    QString DataDir() const { return ProgramDir() + QStringLiteral("data/"); }
    QString Root() const { return m_root.path() + u'/'; }
    // Writes Bytes to Path (parents created).
    static void WriteFile(const QString &Path, const QByteArray &Bytes);
    static QByteArray ReadFile(const QString &Path);
    // Places "settings/settings.dat" beside the program and runs the start-up
    // sequence, which then chooses portable mode.
    void StartPortable();
    // Runs the start-up sequence without a settings file: registry mode.
    void StartInstalled();

private:
    QTemporaryDir m_root;
    std::vector<std::pair<const char *, QByteArray>> m_savedEnv;
};

// Brings every setting variable, the file-type lists, the placements and the
// data module's members back to the values they had when the program started.
void RestoreStartState();
