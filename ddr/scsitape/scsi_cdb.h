// The command descriptor blocks of the SCSI tape commands: the bytes each command builder
// puts in its request, with the direction and length of the data that goes with them.
// Lengths and addresses are cut to the CDB's field width, most significant byte first.
#pragma once

#include <cstdint>

struct ScsiCdb {
  enum Direction { None, In, Out };
  uint8_t bytes[10] = {};
  int length = 0;           // 6 or 10
  Direction direction = None;
  uint32_t dataLength = 0;  // bytes asked for or sent
};

ScsiCdb ScsiCdbTestUnitReady();
ScsiCdb ScsiCdbRewind();
ScsiCdb ScsiCdbRequestSense(uint32_t length);
ScsiCdb ScsiCdbReadBlockLimit();
// Fixed mode counts blocks of blockBytes; variable mode asks for byteCount bytes and
// suppresses the incorrect-length report.
ScsiCdb ScsiCdbRead(uint32_t blockCount, uint32_t byteCount, bool fixed);
ScsiCdb ScsiCdbWrite(uint32_t blockCount, uint32_t byteCount, bool fixed);
ScsiCdb ScsiCdbWriteFilemark(uint32_t count);
ScsiCdb ScsiCdbSpace(uint8_t code, uint32_t count);
ScsiCdb ScsiCdbInquiry(uint32_t length);
ScsiCdb ScsiCdbModeSelect(uint32_t length);
ScsiCdb ScsiCdbReserveUnit();
ScsiCdb ScsiCdbReleaseUnit();
// A length above 255 is cut to 255.
ScsiCdb ScsiCdbModeSense(uint32_t length, int pageControl, int pageCode, bool disableBlockDescriptors);
ScsiCdb ScsiCdbLoad(bool load);
ScsiCdb ScsiCdbReceiveDiagnostic(uint32_t length);
ScsiCdb ScsiCdbSendDiagnostic();
ScsiCdb ScsiCdbRemoval(bool allow);
ScsiCdb ScsiCdbLocate(bool changePartition, uint8_t partition, uint32_t block);
ScsiCdb ScsiCdbReadPosition(bool blockAddressType, bool vendor, uint32_t length);
ScsiCdb ScsiCdbLogSelect();
ScsiCdb ScsiCdbLogSense(uint32_t length, int pageControl, int pageCode);
