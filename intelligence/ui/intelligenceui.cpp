#include "intelligenceui.h"

#include "completionengine.h"
#include "completionimages.h"
#include "doctyping.h"
#include "paramhintui.h"

#include <QFontDatabase>

void InstallIntelligenceUiHooks()
{
    ScreenFontsHook = [] {
        QStringList families = QFontDatabase::families();
        // Private families (names starting with '.') are not for pages.
        families.removeIf([](const QString &F) { return F.startsWith(u'.'); });
        return families;
    };
    // The completion rows show the program's completion images.
    CompletionImagesHook = [] { return &CompletionImages(); };
    // The document windows' parameter hint follows the caret and closes.
    InstallParameterHintHooks();
}
