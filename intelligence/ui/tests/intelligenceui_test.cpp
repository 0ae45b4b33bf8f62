// The desktop hooks: font values list the installed families.
#include "completionengine.h"
#include "intelligenceui.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

TEST(IntelligenceUi, FontHookListsInstalledFamilies)
{
    InstallIntelligenceUiHooks();
    const QStringList fonts = ScreenFontsHook();
    const QStringList installed = QFontDatabase::families();
    // Without installed families the containment loop below would pass with nothing to check.
    ASSERT_FALSE(installed.isEmpty());
    EXPECT_FALSE(fonts.isEmpty());
    // Each listed name must be installed; order and completeness are not checked.
    for (const QString &f : fonts)
        EXPECT_TRUE(installed.contains(f));
}
