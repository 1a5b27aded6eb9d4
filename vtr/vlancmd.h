// V-LAN commands: each checks its arguments, sends one line and reads and converts the
// controller's answer.
#pragma once

#include <cstdint>

#include "vtr/vlan.h"

int32_t VlanCmdReset(VlanStruct* v, const char* mode);
int32_t VlanCmdEchoOn(VlanStruct* v);
int32_t VlanCmdEchoOff(VlanStruct* v);
int32_t VlanCmdIdentify(VlanStruct* v, float* version, int32_t* standard);
int32_t VlanCmdNodeAddress(VlanStruct* v, char type, int32_t node);
int32_t VlanCmdLocnReq(VlanStruct* v, int32_t node, int32_t* h, int32_t* m, int32_t* s,
                       int32_t* f, int32_t* dropFrame);
int32_t VlanCmdPlay(VlanStruct* v);
int32_t VlanCmdStop(VlanStruct* v);
