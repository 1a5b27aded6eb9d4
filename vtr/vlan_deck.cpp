/*
 * Refuses every deck with ENODEV while still handing out zeroed handles.
 */
#include "vtr/vlan_deck.h"

#include <cerrno>
#include <cstdlib>

VtrFunctionStruct* VtrVlanInit(const char*, int32_t) {
  errno = ENODEV;
  return nullptr;
}

void* VtrVlanHandleAllocate() { return std::calloc(1, VtrVlanHandleSize); }
