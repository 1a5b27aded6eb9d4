// What the deck front end uses of the disk-recorder subsystem's device lists: the device
// busy registry, and the SCSI, Ethernet and GIO transfer devices found by name, selected and
// loaded or saved. No transfer device is configured and no background transfer registers a
// device until those front ends are built: the lists are empty.
#pragma once

#include <cstdint>

#include "model/clip_desktop.h"

int32_t DeviceCheckBusy(const char* name);
// Raises error 750 when the device is registered; returns otherwise.
void DeviceErrorIfBusy(const char* name, const char* label);

int32_t ScsiGetId(const char* name);
int32_t EthernetGetId(const char* name);
int32_t GioGetId(const char* name);
void ScsiSelectDevice(int32_t id);
void EthernetSelectDevice(int32_t id);
void GioSelectDevice(int32_t id);
// Each gives the no-device error of its front end (SCSI 265, Ethernet 245, GIO 780).
int32_t ScsiReadFrames(ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t done, int32_t code, int32_t flag);
int32_t ScsiWriteFrames(ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t done, int32_t code, int32_t flag);
int32_t EthernetReadFrames(ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t done, int32_t code, int32_t flag);
int32_t EthernetWriteFrames(ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t done, int32_t code, int32_t flag);
int32_t GioReadFrames(ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t done, int32_t code, int32_t flag);
int32_t GioWriteFrames(ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t done, int32_t code, int32_t flag);

// The WSD command session of the Ethernet transfers: none is ever open yet.
int32_t EthernetWsdIsSOpen(const char* host);
void EthernetWsdSClose(const char* host);
