// The recorder table's "No DDR selected" entry and the recorder calls through the slots of
// the selected recorder's device record.
#include <gtest/gtest.h>

#include <cstring>

#include "ddr/ddr.h"

namespace {

int records = 0, lastRecord = 0, lastGoTo = -1, lastInput = -1;
int32_t record(DdrFunctionStruct*, int32_t n) {
  ++records;
  lastRecord = n;
  return 0;
}
int32_t goTo(DdrFunctionStruct*, int32_t f) {
  lastGoTo = f;
  return 7;
}
int32_t videoIn(DdrFunctionStruct*, int32_t i) {
  lastInput = i;
  return 0;
}
int32_t where(DdrFunctionStruct*, int32_t* f) {
  *f = 1234;
  return 0;
}

TEST(DdrRecorder, EmptyEntryDoesNothing) {
  DdrTotal = 0;
  DdrInit();
  ASSERT_EQ(DdrTotal, 1);
  EXPECT_STREQ(Ddr[DdrNone].port, "No DDR selected");
  EXPECT_EQ(Ddr[DdrNone].frames, 30);
  EXPECT_EQ(Ddr[DdrNone].device, &DdrNullFunctions);
  EXPECT_EQ(DdrValid(), 0);
  EXPECT_EQ(DdrRecordFrames(1), 0);
  EXPECT_EQ(DdrGoTo(5), 0);
  EXPECT_EQ(DdrStop(), 0);
  EXPECT_EQ(DdrUpdateFrameNumber(), 0);
  EnableDdrMenus();
  EXPECT_EQ(DdrMenusEnabled, 1);
}

TEST(DdrRecorder, CallsGoThroughTheSelectedRecordersSlots) {
  static DdrFunctionStruct device = {};
  device.Record = record;
  device.GoTo = goTo;
  device.VideoIn = videoIn;
  device.LocationRequest = where;
  DdrTotal = 0;
  Ddr[0] = {};
  Ddr[0].valid = 1;
  Ddr[0].port = "/dev/ttyd2";
  Ddr[0].device = &device;
  DdrTotal = 1;
  DdrInit();
  ASSERT_EQ(DdrCurrent, 0);
  EXPECT_EQ(DdrValid(), 1);
  EXPECT_EQ(DdrRecordFrames(1), 0);
  EXPECT_EQ(records, 1);
  EXPECT_EQ(lastRecord, 1);
  EXPECT_EQ(DdrGoTo(42), 7);
  EXPECT_EQ(lastGoTo, 42);
  DdrVideoDisk();
  EXPECT_EQ(lastInput, 0);
  DdrVideoInput1();
  EXPECT_EQ(lastInput, 1);
  EXPECT_EQ(DdrUpdateFrameNumber(), 0);
  EXPECT_EQ(DdrFrameNumeric.Value, 1234);
  // Slots the driver left empty give 0.
  EXPECT_EQ(DdrStop(), 0);
  EXPECT_EQ(DdrLoop(1, 2, 0), 0);
  DdrCurrent = DdrNone;
  EXPECT_EQ(DdrRecordFrames(1), 0);
  EXPECT_EQ(records, 1);
}

}  // namespace
