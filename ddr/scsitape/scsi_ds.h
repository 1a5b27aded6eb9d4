// The command builders: each fills the command block and the request of the tape's record,
// executes it and returns the SCSI status byte, or -1 when the request could not be entered
// or its tries ran out.
#pragma once

#include <cstdint>

#include "ddr/scsitape/scsi_tape.h"

constexpr uint32_t ScsiDsTimeout = 180000;  // ms, the least every command runs with
constexpr int ScsiDsTries = 3;

// The pause after BUSY or RESERVATION CONFLICT before the next try (2 s); tests replace it.
extern void (*ScsiDsBusyPause)();

// Submits a filled request up to ScsiDsTries times: again at once after no selection, after
// the pause after BUSY or RESERVATION CONFLICT. A failed ioctl returns -1 at once with the
// return code DSRT_DEVSCSI.
int ScsiDsDoScsiReq(int fd, dsreq* request);

int ScsiDsTestUnitReady(ScsiTapeStruct* t);
int ScsiDsRewind(ScsiTapeStruct* t);
int ScsiDsRequestSense(ScsiTapeStruct* t, uint8_t* buffer, uint32_t length);
int ScsiDsReadBlockLimit(ScsiTapeStruct* t);
int ScsiDsRead(ScsiTapeStruct* t, uint8_t* buffer, uint32_t blocks, uint32_t bytes, int fixed);
int ScsiDsWrite(ScsiTapeStruct* t, const uint8_t* buffer, uint32_t blocks, uint32_t bytes, int fixed);
int ScsiDsWriteFilemark(ScsiTapeStruct* t, uint32_t count);
int ScsiDsSpace(ScsiTapeStruct* t, uint8_t code, int32_t count);
int ScsiDsInquiry(ScsiTapeStruct* t, uint8_t* buffer, uint32_t length);
int ScsiDsModeSelect(ScsiTapeStruct* t, const uint8_t* list, uint32_t length);
int ScsiDsReserveUnit(ScsiTapeStruct* t);
int ScsiDsReleaseUnit(ScsiTapeStruct* t);
int ScsiDsModeSense(ScsiTapeStruct* t, uint8_t* buffer, uint32_t length, int pageControl, int pageCode,
                    int disableBlockDescriptors);
int ScsiDsLoad(ScsiTapeStruct* t, int load);
int ScsiDsReceiveDiagnostic(ScsiTapeStruct* t, uint8_t* buffer, uint32_t length);
int ScsiDsSendDiagnostic(ScsiTapeStruct* t);
int ScsiDsRemoval(ScsiTapeStruct* t, int allow);
int ScsiDsLocate(ScsiTapeStruct* t, int newPartition, int partition, uint32_t block);
int ScsiDsReadPosition(ScsiTapeStruct* t, int blockAddressType, int vendor, uint8_t* buffer,
                       uint32_t length);
int ScsiDsLogSelect(ScsiTapeStruct* t);
int ScsiDsLogSense(ScsiTapeStruct* t, uint8_t* buffer, uint32_t length, int pageControl, int pageCode);
