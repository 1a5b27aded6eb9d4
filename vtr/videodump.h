// The video dump of clips to and from a disk recorder through the Galileo board: its menu
// items, which become active once the board has started.
#pragma once

#include "shell/menu.h"

// Overwrites each row of RecordMenuFunctions that the dump's private table names with the
// dump's row.
void EnableVideoDumpMenu();
