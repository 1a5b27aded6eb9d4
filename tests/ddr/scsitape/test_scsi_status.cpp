/*
 * Checks how SCSI outcomes are packed into one result word and how the debug report turns such a
 * word back into names. The low byte holds the library, interface or sense key code, the next byte
 * the additional sense or status byte class, and the bits above them the device code. The
 * translations are called directly with sample codes, and the name table is walked to its end. The
 * report depends on the global debug flag and on errno, which a helper sets around each call.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "ddr/scsitape/scsi_if.h"
#include "ddr/scsitape/scsi_status.h"

namespace {

constexpr int kDevscsi = 0x47;  // the request's ioctl failed

TEST(ScsiStatus, TranslationExamples) {
  const struct {
    const char* name;
    // A full sense combines three lookups: key 3 gives 0x61, additional code 11h/00h gives 0x1800
    // and device code 0008h gives 0x080000, together 0x00081861.
    ScsiResult got;
    ScsiResult want;
  } cases[] = {
      {"medium error, unrecovered read, device code 0008", ScsiStatusSenseKey(3, 0x11, 0x00, 0x0008),
       0x00081861},
      {"filemark: non-zero, primary code 0", ScsiStatusSenseKey(0, 0x00, 0x01, 0), 0x00000300},
      {"recovered error counts as no sense", ScsiStatusSenseKey(1, 0x17, 0x01, 0), 0x00002700},
      {"ASC 40h, any qualifier", ScsiStatusSenseAddn(0x40, 0x7F), 0x5200},
      {"ASC 40h, qualifier 0", ScsiStatusSenseAddn(0x40, 0x00), 0x5200},
      {"11/04 in no row", ScsiStatusSenseAddn(0x11, 0x04), 0x0100},
      {"last row", ScsiStatusSenseAddn(0x5B, 0x03), 0x6C00},
      {"device code 0012 reserved", ScsiStatusResultCode(0x0012), 0x120000},
      {"device code 0500 reserved", ScsiStatusResultCode(0x0500), 0x120000},
      {"device code 2100 paired", ScsiStatusResultCode(0x2100), 0x820000},
      {"device code 2101 reserved", ScsiStatusResultCode(0x2101), 0x120000},
      {"device code 002E its own", ScsiStatusResultCode(0x002E), 0x2E0000},
      {"device code FFFF reserved", ScsiStatusResultCode(0xFFFF), 0x120000},
      {"device code 4000 paired", ScsiStatusResultCode(0x4000), 0x870000},
      {"undefined sense key Ch", ScsiStatusSenseKey(0xC, 0x00, 0x00, 0), 0x00000269},
      {"failed ioctl", ScsiStatusReturn(kDevscsi, 0), 0x00008130},
      {"return code 20h", ScsiStatusReturn(0x20, 0) & 0xFF, SCSI_S_DSRT_UNIMPL},
      {"return code 50h", ScsiStatusReturn(0x50, 0) & 0xFF, SCSI_S_DSRT_UNKNOWN},
      {"time-out under BUSY", ScsiStatusReturn(0x31, 0x08), 0x823B},
      {"status byte -1", ScsiStatusSbyteAppend(-1), SCSI_S_SBYTE_APPEND_UNDEFINED},
      {"command terminated", ScsiStatusSbyteAppend(0x22), SCSI_S_SBYTE_APPEND_OK},
      {"reservation conflict", ScsiStatusSbyteAppend(0x18), SCSI_S_SBYTE_APPEND_UNIT_RESERVE},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// The tables as the translations rely on them: additional codes rising by one from 02h, one
// name for every value in each field.
TEST(ScsiStatus, TablesAreComplete) {
  // Row i must hold code i + 2, so a new row belongs at its numeric place and not at the end.
  for (int i = 0; i < ScsiAddnSenseRows; ++i) EXPECT_EQ(ScsiAddnSenseData[i].code, i + 2) << i;
  int rows[3] = {0, 0, 0};
  uint32_t last[3] = {0, 0, 0};
  int group = 0;
  // The table has no count of its own; a row with a null name ends it.
  for (const ScsiTranslateRow* r = ScsiStatusTranslateDebug; r->name; ++r) {
    int g = r->mask == 0xFF ? 0 : r->mask == 0xFF00 ? 1 : 2;
    // The group number may only grow: a row of an earlier field after a later one has begun ends
    // the test.
    ASSERT_GE(g, group) << r->name << ": groups in order";
    // The first row of a group has nothing to compare with. Equal neighbours are allowed because
    // 26h stands under two names.
    if (g == group && rows[g] > 0) {
      EXPECT_GE(r->value, last[g]) << r->name << ": rising values";
    }
    group = g;
    last[g] = r->value;
    ++rows[g];
  }
  // 41 library codes (26h twice), 22 interface codes, 10 sense key classes; 108 additional
  // sense codes and 5 status byte classes; 50 device codes.
  EXPECT_EQ(rows[0], 42 + 22 + 10);
  EXPECT_EQ(rows[1], 108 + 5);
  EXPECT_EQ(rows[2], 50);
}

// Returns what ScsiError prints for one result. errno is set after the capture has started,
// directly before the call, so that nothing in between can change it. The flag goes back to 0
// afterwards, which keeps later tests quiet.
std::string errorReport(int debug, ScsiResult result, int error) {
  ScsiIfDebugEnableFlag = debug;
  testing::internal::CaptureStdout();
  errno = error;
  int r = ScsiError(nullptr, result, "ScsiLibOpen: %s", "tape");
  ScsiIfDebugEnableFlag = 0;
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r, 0);
  return out;
}

TEST(ScsiStatus, ErrorReport) {
  EXPECT_EQ(errorReport(0, SCSI_S_MODESELECT_ERROR, EIO), "");
  // 0x26 | 0x8400 | 0x820000 gives 0x828426. Both names of 26h are printed, since the value alone
  // cannot tell them apart, and errno 0 adds no line.
  EXPECT_EQ(errorReport(1, SCSI_S_MODESELECT_ERROR | SCSI_S_SBYTE_APPEND_CHECK | 0x820000, 0),
            "ScsiError: [ScsiLibOpen: tape]\n"
            "ScsiError: translating r_status(0x828426):\n"
            "00000026 SCSI_S_UNSUPPORTED_DEVICE_TYPE\n"
            "00000026 SCSI_S_MODESELECT_ERROR\n"
            "00008400 SCSI_S_SBYTE_APPEND_CHECK\n"
            "00820000 SCSI_S_RC_2100_RS_COMMAND_ERROR\n");
  // A filemark word names only its additional code; a zero result names nothing.
  EXPECT_EQ(errorReport(1, SCSI_S_AS_FILEMARK_DETECT, 0),
            "ScsiError: [ScsiLibOpen: tape]\n"
            "ScsiError: translating r_status(0x300):\n"
            "00000300 SCSI_S_AS_FILEMARK_DETECT\n");
  // With a zero result the translation heading is left out as well, while errno is still reported.
  EXPECT_EQ(errorReport(1, 0, EIO),
            "ScsiError: [ScsiLibOpen: tape]\n"
            "errno non-zero(5): (Input/output error)\n");
}

}  // namespace
