#include "ddr/devices.h"

int32_t DeviceCheckBusy(const char*) { return 0; }
void DeviceErrorIfBusy(const char*, const char*) {}

int32_t ScsiGetId(const char*) { return -1; }
int32_t EthernetGetId(const char*) { return -1; }
int32_t GioGetId(const char*) { return -1; }
void ScsiSelectDevice(int32_t) {}
void EthernetSelectDevice(int32_t) {}
void GioSelectDevice(int32_t) {}

int32_t ScsiReadFrames(ClipRecord*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 265; }
int32_t ScsiWriteFrames(ClipRecord*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 265; }
int32_t EthernetReadFrames(ClipRecord*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 245; }
int32_t EthernetWriteFrames(ClipRecord*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 245; }
int32_t GioReadFrames(ClipRecord*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 780; }
int32_t GioWriteFrames(ClipRecord*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 780; }

int32_t EthernetWsdIsSOpen(const char*) { return 0; }
void EthernetWsdSClose(const char*) {}
