// The hardware inventory walk: one item per device of the host, handed to a callback in turn.
// On Linux the items are the kernel's SCSI disks at lun 0 (/sys/class/scsi_disk, host number as
// the controller, target as the unit, with the channel kept); ZELKO_INVENT_SYSFS names another
// directory to read in place of /sys/class/scsi_disk. A simulated inventory replaces them when
// ZELKO_INVENT_SCSI="adapter:target[:tape][;...]" is set: each entry a SCSI disk (or a SCSI
// tape), in the order given.
#pragma once

#include <cstddef>
#include <string>

constexpr int INV_DISK = 2;
constexpr int INV_TAPE = 4;
constexpr int INV_SCSIDRIVE = 2;
constexpr int INV_SCSIQIC = 1;

struct inventory_t {
  int inv_class;
  int inv_type;
  int inv_controller;
  int inv_unit;
  int inv_state;
  int inv_channel;  // the kernel's SCSI channel; 0 in a simulated inventory
};

// Calls fun for every item until it returns non-zero; returns that value, or 0, or -1 when
// the inventory cannot be read.
int scaninvent(int (*fun)(inventory_t*, void*), void* arg);

// The device a program opens for SCSI requests to (adapter, target, lun) on `channel`: the
// disk's SCSI generic device on Linux, "/dev/scsi/sc<adapter>d<target>l<lun>" in a simulated
// inventory (where simulated targets are named) or where the host has no such disk.
std::string ScsiDevicePath(int adapter, int target, int lun, int channel = 0);
