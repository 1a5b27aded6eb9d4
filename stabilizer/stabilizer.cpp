#include "stabilizer/stabilizer.h"

// Set-up and shut-down of a module whose menus and state arrive with it; until then they
// have nothing to reserve or release.
void StabilizerInit() {}
void StabilizerUnInit() {}
