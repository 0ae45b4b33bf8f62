// Kept apart from the picture code: the view's colour definitions and the
// rich-text objects both name the same system colours.
#include "easyeditdefs.h"
#include "rtfcolors.h"

void InstallEasyRtfColorResolver()
{
    EasyRtfColorResolver() = [](TEasyColor c) { return EasyResolveColor(c); };
}
