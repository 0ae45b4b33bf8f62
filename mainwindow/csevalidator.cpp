#include "csevalidator.h"

int LoadCseLibrary()
{
    // The library is built for Windows only; nothing on Linux provides it.
    return 1;
}
