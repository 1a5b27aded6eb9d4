// The configuration and disk-mark routines the heal and mark tools share: the driver's whole
// configuration read into tables of the caller's, its disk table printed, and one disk of the
// array marked sick, well or dead.
#pragma once

#include "zevezazave/vrxDriver.h"

typedef enum { MARK_DISK_SICK = 0, MARK_DISK_WELL = 1, MARK_DISK_DEAD = 2 } vrx_mark_disk_cmd;

extern "C" {
// Reads the configuration of the device open on fd: null on any failure.
vrx_config* vrx_config_alloc(int fd);
// Frees the configuration's lists, tables and record, and clears *dc_p.
void vrx_array_free(vrx_config** dc_p);
void print_disk_config(vrx_config* dc_p);
// 0 when the driver accepted the mark, -1 otherwise.
int vrx_mark_disk(const char* device_char_p, vrx_mark_disk_cmd command, vrx_disk* disk_p);
}

// The index of the disk with exactly this adapter, target and lun in the disk table; -1 when
// there is none.
int VrxFindDisk(const vrx_config& config, const vrx_disk& disk);

// Reads "adapter,target[,lun]" (decimal, lun 0 when left out) into *disk. A value without a
// comma prints "expected value for ADAPTER", one with nothing after its first comma "expected
// value for TARGET"; both give false.
bool VrxParseDisk(const char* value, vrx_disk* disk);
