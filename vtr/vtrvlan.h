// The V-LAN deck driver: a deck that is one node of a V-LAN edit-control network, driven
// through the controller's handle (vtr/vlan.h). Every operation is a short sequence of
// V-LAN commands; status and timecode come from a location poller, a child sharing the
// address space that keeps the deck's node record in the handle up to date. The poller is
// stopped or ended only while the caller holds the controller lock, so never in the middle
// of an exchange.
#pragma once

#include <cstdint>

#include "vtr/vlan.h"
#include "vtr/vtr.h"

constexpr int VtrVlanHandleSize = int(sizeof(VlanStruct));

extern VtrFunctionStruct VtrVlanFunctions;
extern int32_t VtrVlanDebug;
// The driver's naps (the poller's pause between readings, the settling of its stop or end):
// sginap, or a clock of a test's.
extern long (*VtrVlanNap)(long ticks);
void VtrVlanDebugEnable();
void VtrVlanDebugDisable();

// A new record for the deck on the controller at `port` (copied) in `standard`; null when
// memory is short.
VtrFunctionStruct* VtrVlanInit(const char* port, int32_t standard);
// A V-LAN handle for a deck, cleared so that nothing is read from it before the library
// has set it (a lock released on an early failure included); null when memory is short.
void* VtrVlanHandleAllocate();
// Closes what the library opened for the handle (its arena mapping) and frees it.
void VtrVlanHandleFree(void* handle);

// The deck's node read into rec: timecode, drop-frame flag, transport, the variable-play
// speed while in VAR PLAY, and the status word; gives 0 or a deck error number.
int32_t VtrVlanNodeInfo(VtrFunctionStruct* d, VlanNodeInfo* rec);
// The front end's status word for a node reading of node `node`: the transport's bits, the
// EDITING and VAR PLAY rules, and EE from the handle's own record of the node.
int32_t VtrVlanStatusWord(const VlanStruct* v, int32_t node, const VlanNodeInfo& rec);
// Measures the tape speed from the handle's previous reading to this timecode.
int32_t VtrVlanLastUpdate(VlanStruct* v, int32_t h, int32_t m, int32_t s, int32_t f);
// The poller's loop: reads the node, naps 8 ticks after a good reading and 100 after a
// failure, until it is killed.
void VtrVlanLocationChild(void* record);
