#include "pluginhost/pluginhost.h"

// Set-up and shut-down of a module whose menus and state arrive with it; until then they
// have nothing to reserve or release.
void BrivoInit() {}
void BrivoUnInit() {}
