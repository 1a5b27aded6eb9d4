/*
 * Checks SCSI command blocks byte for byte. Builders run with sample arguments while one table is
 * initialised, and a single loop then compares each finished block with the bytes, transfer
 * direction and data length written beside it. No device or shared state takes part.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ddr/scsitape/scsi_cdb.h"

namespace {

// Only the bytes in use are copied, so a block of the wrong length fails the comparison as surely
// as one with a wrong byte.
std::vector<uint8_t> bytes(const ScsiCdb& c) { return {c.bytes, c.bytes + c.length}; }

TEST(ScsiCdb, GoldenBlocks) {
  using D = ScsiCdb::Direction;
  // Multi-byte fields are big-endian: 70000 is 0x00011170 and fills bytes 3 to 6 of the locate
  // block as 00 01 11 70. A negative count is cut to 24 bits, so -2 becomes FF FF FE. Page 0x7F is
  // masked to six bits and joined with page control 2: 2 << 6 | 0x3F = 0xBF.
  const struct {
    const char* name;
    ScsiCdb cdb;
    std::vector<uint8_t> want;
    D direction;
    // Counted in bytes even where the block counts tape blocks: 2047 * 8192 = 16769024. A length
    // cut to fit its field is cut here too, as in the mode sense of 300.
    uint32_t dataLength;
  } cases[] = {
      {"locate to 70000", ScsiCdbLocate(false, 0, 70000), {0x2B, 0, 0, 0, 0x01, 0x11, 0x70, 0, 0, 0}, D::None, 0},
      {"locate, change to partition 3", ScsiCdbLocate(true, 3, 0xA1B2C3D4),
       {0x2B, 0x02, 0, 0xA1, 0xB2, 0xC3, 0xD4, 0, 3, 0}, D::None, 0},
      {"fixed read of 2047 blocks of 8192", ScsiCdbRead(2047, 2047 * 8192, true),
       {0x08, 0x01, 0x00, 0x07, 0xFF, 0x00}, D::In, 16769024},
      {"variable read of 1000 bytes", ScsiCdbRead(1, 1000, false), {0x08, 0x02, 0x00, 0x03, 0xE8, 0x00}, D::In, 1000},
      {"fixed write of 3 blocks", ScsiCdbWrite(3, 3 * 8192, true), {0x0A, 0x01, 0, 0, 3, 0}, D::Out, 24576},
      {"variable write of 1000 bytes", ScsiCdbWrite(1, 1000, false), {0x0A, 0x00, 0, 0x03, 0xE8, 0}, D::Out, 1000},
      {"mode sense of 300 asks 255", ScsiCdbModeSense(300, 0, 0, false), {0x1A, 0, 0, 0, 0xFF, 0}, D::In, 255},
      {"mode sense, page control 2, page 3Fh, no descriptors", ScsiCdbModeSense(108, 2, 0x7F, true),
       {0x1A, 0x08, 0xBF, 0, 108, 0}, D::In, 108},
      {"mode select of 12", ScsiCdbModeSelect(12), {0x15, 0x10, 0, 0, 12, 0}, D::Out, 12},
      {"read position with the vendor bit", ScsiCdbReadPosition(false, true, 28),
       {0x34, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}, D::In, 28},
      {"log sense of 1000, page 2", ScsiCdbLogSense(1000, 1, 2), {0x4D, 0, 0x42, 0, 0, 0, 0, 0x03, 0xE8, 0}, D::In, 1000},
      {"log select", ScsiCdbLogSelect(), {0x4C, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}, D::Out, 0},
      {"one filemark", ScsiCdbWriteFilemark(1), {0x10, 0, 0, 0, 1, 0}, D::Out, 0},
      {"space back 2 filemarks", ScsiCdbSpace(1, uint32_t(-2)), {0x11, 1, 0xFF, 0xFF, 0xFE, 0}, D::None, 0},
      {"request sense of 24", ScsiCdbRequestSense(24), {0x03, 0, 0, 0, 24, 0}, D::In, 24},
      {"inquiry of 36", ScsiCdbInquiry(36), {0x12, 0, 0, 0, 36, 0}, D::In, 36},
      {"receive diagnostic of 300", ScsiCdbReceiveDiagnostic(300), {0x1C, 0, 0, 0x01, 0x2C, 0}, D::In, 300},
      {"send diagnostic", ScsiCdbSendDiagnostic(), {0x1D, 0x04, 0, 0, 0, 0}, D::None, 0},
      {"load", ScsiCdbLoad(true), {0x1B, 0, 0, 0, 1, 0}, D::None, 0},
      {"unload", ScsiCdbLoad(false), {0x1B, 0, 0, 0, 0, 0}, D::None, 0},
      {"prevent removal", ScsiCdbRemoval(false), {0x1E, 0, 0, 0, 1, 0}, D::None, 0},
      {"read block limits", ScsiCdbReadBlockLimit(), {0x05, 0, 0, 0, 0, 0}, D::In, 6},
      {"test unit ready", ScsiCdbTestUnitReady(), {0, 0, 0, 0, 0, 0}, D::None, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bytes(c.cdb), c.want) << c.name;
    EXPECT_EQ(c.cdb.direction, c.direction) << c.name;
    EXPECT_EQ(c.cdb.dataLength, c.dataLength) << c.name;
  }
}

}  // namespace
