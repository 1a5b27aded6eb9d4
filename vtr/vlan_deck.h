// The V-LAN deck driver as the deck table calls it. The driver itself is not built yet: its
// Init fails (with ENODEV), so a "VLAN" deck is reported at VtrInit.
#pragma once

#include <cstdint>

#include "vtr/vlan.h"
#include "vtr/vtr.h"

constexpr int VtrVlanHandleSize = int(sizeof(VlanStruct));

VtrFunctionStruct* VtrVlanInit(const char* port, int32_t standard);
// A V-LAN handle for a deck, cleared so that nothing is read from it before the library
// has set it (a lock released on an early failure included); null when memory is short.
void* VtrVlanHandleAllocate();
