/*
 * Holds the single program-wide hook set, created empty on first call.
 */
#include "codetoolhooks.h"

TCodeToolHooks &CodeToolHooks()
{
    static TCodeToolHooks hooks;
    return hooks;
}
