/*
 * Defines the one shared set of load, save and transfer-check hooks.
 */
#include "remotesettingshooks.h"

TRemoteSettingsHooks RemoteSettingsHooks;
