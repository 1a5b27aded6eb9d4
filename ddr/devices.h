// The device busy registry: the devices a background transfer holds, each with the owner
// text that registered it, so that no other front end drives them meanwhile. Names are
// compared exactly (case counts); a missing name is never busy and never registered.
// Every operation runs in the main process.
#pragma once

#include <cstdint>

#include "ddr/transfer.h"

struct DeviceBusyNode {
  char* name;
  char* owner;
  DeviceBusyNode* next;
};

// Head of the list, in registration order.
extern DeviceBusyNode* DeviceBusyList;

// Registers the device (the first owner stays when it is already there), then asks every
// front end to drop a selection that has become busy.
void DeviceBusy(const char* name, const char* owner);
void DeviceNotBusy(const char* name);
// Raises error 750 (label, name, owner) when the device is registered; returns otherwise.
void DeviceErrorIfBusy(const char* name, const char* label);
int32_t DeviceCheckBusy(const char* name);
