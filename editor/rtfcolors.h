#pragma once
// How the RTF writer turns colours into the red, green and blue of its
// colour table. Kept apart from the rich-text objects so the view library
// can install a resolver next to its own colour helpers.
#include "customparser.h"

#include <functional>

// Resolves a colour to 0x00BBGGRR for writing: RGB values pass, a system
// colour goes through the installed resolver (the view library installs one
// over the application palette), else through a fixed light scheme.
using TEasyColorResolver = std::function<TEasyColor(TEasyColor)>;
TEasyColorResolver &EasyRtfColorResolver();
TEasyColor EasyRtfResolveColor(TEasyColor color);
