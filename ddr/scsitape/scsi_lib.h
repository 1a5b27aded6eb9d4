// The device operations: one each, with the retry policy; block runs split into commands of
// at most `max_blocks` blocks.
#pragma once

#include <cstdint>

#include "ddr/scsitape/scsi_tape.h"

constexpr int ScsiLibRetries = 5;  // after the first attempt

// Clears the record, applies the device type (2: fixed blocks, 2047 a command; 1: neither;
// others refused) and opens the device.
ScsiResult ScsiLibInit(ScsiTapeStruct* t, const char* path, int32_t deviceType);
ScsiResult ScsiLibOpen(ScsiTapeStruct* t, const char* path);
ScsiResult ScsiLibClose(ScsiTapeStruct* t);
// TEST UNIT READY, INQUIRY, MODE SENSE of the default values of all pages.
ScsiResult ScsiLibDataInit(ScsiTapeStruct* t);

ScsiResult ScsiLibReadBlock(ScsiTapeStruct* t, uint8_t* buffer, int32_t blocks, int32_t bytes, int fixed,
                            uint32_t* transferred);
ScsiResult ScsiLibWriteBlock(ScsiTapeStruct* t, const uint8_t* buffer, int32_t blocks, int32_t bytes,
                             int fixed);
// The next chunk of a run of `total` blocks after `done` blocks went: what remains, the
// chunk's blocks and bytes, and the buffer offset. Always 0.
ScsiResult ScsiReadPtrUpd(ScsiTapeStruct* t, int32_t total, int32_t done, int32_t* remaining,
                          int32_t* chunkBlocks, int32_t* chunkBytes, int64_t* offset);
ScsiResult ScsiWritePtrUpd(ScsiTapeStruct* t, int32_t total, int32_t done, int32_t* remaining,
                           int32_t* chunkBlocks, int32_t* chunkBytes, int64_t* offset);
ScsiResult ScsiLibWriteFilemark(ScsiTapeStruct* t, uint32_t count);
ScsiResult ScsiLibReset(ScsiTapeStruct* t);
ScsiResult ScsiLibSetBlockSize(ScsiTapeStruct* t, int32_t size);

// Retrying operations: at most 1 + ScsiLibRetries attempts.
ScsiResult ScsiLibTestUnitReady(ScsiTapeStruct* t);
ScsiResult ScsiLibInquiry(ScsiTapeStruct* t);
ScsiResult ScsiLibModeSense(ScsiTapeStruct* t, int pageControl, int pageCode, int disableBlockDescriptors);
ScsiResult ScsiLibModeSelect(ScsiTapeStruct* t, const uint8_t* list, uint32_t length);
ScsiResult ScsiLibLoad(ScsiTapeStruct* t);
ScsiResult ScsiLibUnload(ScsiTapeStruct* t);
ScsiResult ScsiLibReadBlockLimit(ScsiTapeStruct* t);
ScsiResult ScsiLibRequestSense(ScsiTapeStruct* t);
ScsiResult ScsiLibReserveUnit(ScsiTapeStruct* t);
ScsiResult ScsiLibReleaseUnit(ScsiTapeStruct* t);
ScsiResult ScsiLibRemovalAllow(ScsiTapeStruct* t);
ScsiResult ScsiLibRemovalPrevent(ScsiTapeStruct* t);
ScsiResult ScsiLibReceiveDiagnostic(ScsiTapeStruct* t);
ScsiResult ScsiLibLogSelect(ScsiTapeStruct* t);
ScsiResult ScsiLibLogSensePage(ScsiTapeStruct* t, uint8_t* buffer, uint32_t length, int pageControl,
                               int pageCode);
ScsiResult ScsiLibLocate(ScsiTapeStruct* t, int newPartition, int partition, int32_t block);
ScsiResult ScsiLibReadPosition(ScsiTapeStruct* t, int blockAddressType, int vendor);
ScsiResult ScsiLibRewind(ScsiTapeStruct* t);
ScsiResult ScsiLibSpace(ScsiTapeStruct* t, uint8_t code, int32_t count);
ScsiResult ScsiLibSendDiagnostic(ScsiTapeStruct* t);

// Buffers, files, format, log pages and the device flags.
ScsiResult ScsiLibReadBuffer(ScsiTapeStruct* t, uint8_t* buffer, int32_t bytes, uint32_t* transferred);
ScsiResult ScsiLibWriteBuffer(ScsiTapeStruct* t, const uint8_t* buffer, int32_t bytes, int32_t bufferSize);
ScsiResult ScsiLibReadFile(ScsiTapeStruct* t, const char* path, uint8_t* buffer, int32_t bufferSize);
ScsiResult ScsiLibWriteFile(ScsiTapeStruct* t, const char* path, uint8_t* buffer, int32_t bufferSize);
constexpr int ScsiFormatListBytes = 80;
// The MODE SELECT parameter list that formats the medium with `volume` (first 6 characters).
void ScsiFormatList(const char* volume, uint8_t list[ScsiFormatListBytes]);
ScsiResult ScsiLibFormat(ScsiTapeStruct* t, const char* volume);
constexpr int ScsiLogPagesMax = 6;
ScsiResult ScsiLibLogSenseAll(ScsiTapeStruct* t, int pageControl);
ScsiResult ScsiLibDsSetFlag(ScsiTapeStruct* t, uint32_t flags);
ScsiResult ScsiLibDsClrFlag(ScsiTapeStruct* t, uint32_t flags);
ScsiResult ScsiDsConfigDataGet(ScsiTapeStruct* t);
