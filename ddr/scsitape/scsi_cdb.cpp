/*
 * Builds the SCSI tape command blocks as plain values, without touching a device. Each builder
 * lists its bytes, opcode first, and make turns the list into a ScsiCdb with the data direction
 * and length beside it. Small helpers split wide numbers into single bytes, so a value too large
 * for its field loses its high bits unless the builder limits it first.
 */
#include "ddr/scsitape/scsi_cdb.h"

#include <initializer_list>

namespace {

// The list's size becomes the CDB length, so reserved bytes must be written out as zeros; more
// than ten entries would run past c.bytes.
ScsiCdb make(std::initializer_list<uint8_t> bytes, ScsiCdb::Direction direction = ScsiCdb::None,
             uint32_t dataLength = 0) {
  ScsiCdb c;
  for (uint8_t b : bytes) c.bytes[c.length++] = b;
  c.direction = direction;
  c.dataLength = dataLength;
  return c;
}

// b2, b1 and b0 give the low 24 bits: 0x12345678 becomes 0x34, 0x56, 0x78.
uint8_t b2(uint32_t v) { return uint8_t(v >> 16); }
uint8_t b1(uint32_t v) { return uint8_t(v >> 8); }
uint8_t b0(uint32_t v) { return uint8_t(v); }
// Page control 1 with page code 0x0F gives 1 x 64 + 15 = 0x4F.
uint8_t page(int pageControl, int pageCode) { return uint8_t((pageControl & 3) * 64 + (pageCode & 0x3F)); }

}  // namespace

ScsiCdb ScsiCdbTestUnitReady() { return make({0x00, 0, 0, 0, 0, 0}); }
ScsiCdb ScsiCdbRewind() { return make({0x01, 0, 0, 0, 0, 0}); }
ScsiCdb ScsiCdbRequestSense(uint32_t length) {
  return make({0x03, 0, 0, 0, b0(length), 0}, ScsiCdb::In, length);
}
ScsiCdb ScsiCdbReadBlockLimit() { return make({0x05, 0, 0, 0, 0, 0}, ScsiCdb::In, 6); }

ScsiCdb ScsiCdbRead(uint32_t blockCount, uint32_t byteCount, bool fixed) {
  // Four blocks of 512 bytes in fixed mode put 4 in the CDB, while dataLength stays 2048.
  uint32_t n = fixed ? blockCount : byteCount;
  return make({0x08, uint8_t(fixed ? 0x01 : 0x02), b2(n), b1(n), b0(n), 0}, ScsiCdb::In, byteCount);
}

ScsiCdb ScsiCdbWrite(uint32_t blockCount, uint32_t byteCount, bool fixed) {
  uint32_t n = fixed ? blockCount : byteCount;
  return make({0x0A, uint8_t(fixed ? 0x01 : 0x00), b2(n), b1(n), b0(n), 0}, ScsiCdb::Out, byteCount);
}

ScsiCdb ScsiCdbWriteFilemark(uint32_t count) {
  return make({0x10, 0, b2(count), b1(count), b0(count), 0}, ScsiCdb::Out, 0);
}
ScsiCdb ScsiCdbSpace(uint8_t code, uint32_t count) {
  return make({0x11, code, b2(count), b1(count), b0(count), 0});
}
ScsiCdb ScsiCdbInquiry(uint32_t length) {
  return make({0x12, 0, 0, 0, b0(length), 0}, ScsiCdb::In, length);
}
ScsiCdb ScsiCdbModeSelect(uint32_t length) {
  return make({0x15, 0x10, 0, 0, b0(length), 0}, ScsiCdb::Out, length);
}
ScsiCdb ScsiCdbReserveUnit() { return make({0x16, 0, 0, 0, 0, 0}); }
ScsiCdb ScsiCdbReleaseUnit() { return make({0x17, 0, 0, 0, 0, 0}); }

ScsiCdb ScsiCdbModeSense(uint32_t length, int pageControl, int pageCode, bool disableBlockDescriptors) {
  // Keeps the one-byte field and dataLength equal: 300 becomes 255 in both, where b0(300) alone
  // would ask for 44.
  if (length > 255) length = 255;
  return make({0x1A, uint8_t(disableBlockDescriptors ? 0x08 : 0x00), page(pageControl, pageCode), 0,
               b0(length), 0},
              ScsiCdb::In, length);
}

ScsiCdb ScsiCdbLoad(bool load) { return make({0x1B, 0, 0, 0, uint8_t(load ? 1 : 0), 0}); }
ScsiCdb ScsiCdbReceiveDiagnostic(uint32_t length) {
  return make({0x1C, 0, 0, b1(length), b0(length), 0}, ScsiCdb::In, length);
}
ScsiCdb ScsiCdbSendDiagnostic() { return make({0x1D, 0x04, 0, 0, 0, 0}); }
// The CDB bit means prevent, hence the inversion: allowing removal sends 0.
ScsiCdb ScsiCdbRemoval(bool allow) { return make({0x1E, 0, 0, 0, uint8_t(allow ? 0 : 1), 0}); }

ScsiCdb ScsiCdbLocate(bool changePartition, uint8_t partition, uint32_t block) {
  return make({0x2B, uint8_t(changePartition ? 0x02 : 0x00), 0, uint8_t(block >> 24), b2(block),
               b1(block), b0(block), 0, partition, 0});
}

// This CDB has no length field here; length only sizes the data transfer.
ScsiCdb ScsiCdbReadPosition(bool blockAddressType, bool vendor, uint32_t length) {
  return make({0x34, uint8_t(blockAddressType ? 0x01 : 0x00), 0, 0, 0, 0, 0, 0, 0,
               uint8_t(vendor ? 0x80 : 0x00)},
              ScsiCdb::In, length);
}

ScsiCdb ScsiCdbLogSelect() { return make({0x4C, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}, ScsiCdb::Out, 0); }

ScsiCdb ScsiCdbLogSense(uint32_t length, int pageControl, int pageCode) {
  return make({0x4D, 0, page(pageControl, pageCode), 0, 0, 0, 0, b1(length), b0(length), 0},
              ScsiCdb::In, length);
}
