#include "intelligenceui.h"

#include "completionengine.h"

#include <QFontDatabase>

void InstallIntelligenceUiHooks()
{
    ScreenFontsHook = [] {
        QStringList families = QFontDatabase::families();
        // Private families (names starting with '.') are not for pages.
        families.removeIf([](const QString &F) { return F.startsWith(u'.'); });
        return families;
    };
}
