// The frame-transfer front ends' tables: configuration, start-up, lookups and selection
// with the busy registry, and the refusal of devices that have no driver behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "ddr/ddr.h"
#include "ddr/devices.h"
#include "ddr/ethernet.h"
#include "base/error.h"

namespace {

// Runs f and gives the error number it raised, or 0 if it raised none. An exception that carries
// number 0 is reported by ERROR_Number instead.
template <typename F>
int32_t ErrorOf(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : ERROR_Number;
  }
  return 0;
}

// Empties all the slots, not just the first total ones. The names and titles are freed here, but a
// record is only let go: its driver is neither closed nor freed.
template <class Entry>
void Reset(Entry* table, int32_t& total, int32_t& current, int32_t& none, int32_t& previous) {
  for (int32_t i = 0; i < TransferEntries; ++i) {
    Entry& e = table[i];
    std::free(e.name);
    std::free(e.title);
    e.name = e.title = nullptr;
    e.valid = e.protocol = 0;
    e.record = nullptr;
    e.kind = TransferNone;
  }
  total = current = none = previous = 0;
}

int32_t uninits = 0;
int32_t countUnInit(EthernetFunctionStruct*) { return ++uninits; }
// Only the first operation is set and the other six are null, so the tests use this driver for
// start-up, selection, renames and shut-down, not for moving frames.
EthernetFunctionStruct a66Record{"A66", nullptr, 0, 0, nullptr, {countUnInit, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}};
void a66Init(EthernetStruct& e) { e.record = &a66Record; }

// Each test starts with empty tables and without drivers in Ethernet slots 1 and 2. A test that
// needs an A66 driver puts a66Init in slot 1 before it calls EthernetInit.
class Transfer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res")); }
  // No device configured, as at start-up.
  static void resetTables() {
    Reset(Ethernet, EthernetTotal, EthernetCurrent, EthernetNone, EthernetPrevious);
    Reset(Scsi, ScsiTotal, ScsiCurrent, ScsiNone, ScsiPrevious);
    Reset(Gio, GioTotal, GioCurrent, GioNone, GioPrevious);
  }
  void SetUp() override {
    resetTables();
    // The driver tables are copied before the slots below are cleared; the other way round,
    // teardown would put the nulls back for later tests.
    std::copy(std::begin(EthernetDriverInits), std::end(EthernetDriverInits), std::begin(ethernetInits));
    std::copy(std::begin(ScsiDriverInits), std::end(ScsiDriverInits), std::begin(scsiInits));
    EthernetDriverInits[1] = nullptr;
    EthernetDriverInits[2] = nullptr;  // the A60 slot stands for a protocol without a driver
    uninits = 0;
  }
  // The drivers go back as start-up has them: a later test's A66 device needs its own. The
  // devices configured here go too: a later registration would find them selected.
  void TearDown() override {
    while (DeviceBusyList) DeviceNotBusy(DeviceBusyList->name);
    resetTables();
    std::copy(std::begin(ethernetInits), std::end(ethernetInits), std::begin(EthernetDriverInits));
    std::copy(std::begin(scsiInits), std::end(scsiInits), std::begin(ScsiDriverInits));
  }
  EthernetDriverInit ethernetInits[EthernetProtocols]{};
  ScsiDriverInit scsiInits[ScsiProtocols]{};
};

// EthernetInit adds the "No device selected" entry itself, which is why the total is 1 with
// nothing configured.
TEST_F(Transfer, NoEthernetLineLeavesOnlyNoDeviceSelected) {
  EthernetInit();
  ASSERT_EQ(EthernetTotal, 1);
  EXPECT_EQ(EthernetNone, 0);
  EXPECT_EQ(EthernetCurrent, 0);
  EXPECT_EQ(Ethernet[0].valid, 1);
  EXPECT_STREQ(Ethernet[0].name, "No device selected");
  EXPECT_EQ(Ethernet[0].record, &EthernetEmptyRecord);
  EXPECT_STREQ(EthernetHostName, "No device selected");
}

TEST_F(Transfer, ConfigurationLinesAndStartUpPrints) {
  struct Case {
    int (*config)(const char*);
    const char* line;
    const char* printed;
  } cases[] = {
      {EthernetConfig, "Ethernet a66,hostA,300,10",
       "ETHERNET   : Protocol A66 Device hostA Frames 300 Start Frame 10\n"},
      {ScsiConfig, "Scsi dst,/dev/scsi/sc0d3l0,1.5,750,0",
       "SCSI       : Protocol DST Device /dev/scsi/sc0d3l0 Version 1.5 Frames 750 Start Frame 0\n"},
      {GioConfig, "Gio wsd,wsd0|/dev/gio0,600,2", "GIO       : Protocol WSD Device wsd0|/dev/gio0 Frames 600 Start Frame 2\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(c.config(c.line), 1) << c.line;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
  }
  // The protocol name was typed as a66 and still found, and the line's last number, 10, sets both
  // the first frame and the start frame.
  EXPECT_EQ(Ethernet[0].protocol, 1);
  EXPECT_EQ(Ethernet[0].frames, 300);
  EXPECT_EQ(Ethernet[0].firstFrame, 10);
  EXPECT_EQ(Ethernet[0].startFrame, 10);
  EXPECT_FLOAT_EQ(Scsi[0].version, 1.5f);
  EXPECT_EQ(Gio[0].protocol, 1);
  EXPECT_EQ(GioMenuEnable, 0);
}

TEST_F(Transfer, ConfigurationFaultsAreFatal) {
  testing::internal::CaptureStdout();
  // The table takes 20 devices, even with the same name each time; the 21st line is fatal and
  // leaves the total at 20.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(ScsiConfig("Scsi A66,dev,100,0,0"), 1);
  int32_t fatal = 0;
  try {
    ScsiConfig("Scsi A66,dev21,100,0,0");
  } catch (const ErrorUnwind& e) {
    // An error that is not fatal gives -1 and no error gives 0, so 266 below proves both the
    // number and that it was fatal.
    fatal = e.fatal ? e.number : -1;
  }
  EXPECT_EQ(fatal, 266);
  EXPECT_EQ(ScsiTotal, 20);
  EXPECT_EQ(ErrorOf([] { EthernetConfig("Ethernet BETA,hostA,100,0"); }), 247);
  // The two 255s are unrelated: one is the length of the host name, the other the number of the
  // error raised.
  const std::string longName = "Ethernet A66," + std::string(255, 'h') + ",100,0";
  EXPECT_EQ(ErrorOf([&] { EthernetConfig(longName.c_str()); }), 255);
  EXPECT_EQ(EthernetTotal, 0);
  testing::internal::GetCapturedStdout();
}

// A frame count or start frame past the recorders' range leaves its line out, told on the
// error output, where the menu's frame rows overflowed working out their bounds.
TEST_F(Transfer, CountsPastTheRangeLeaveTheLineOut) {
  struct Case {
    int (*config)(const char*);
    const char* line;
    const char* told;
  } cases[] = {
      {EthernetConfig, "Ethernet A66,hostA,-3000000000,0", "frames -3e+09 is outside"},
      {EthernetConfig, "Ethernet A66,hostA,300,3000000000", "start frame 3e+09 is outside"},
      {ScsiConfig, "Scsi A66,dev,1,1e30,0", "frames 1e+30 is outside"},
      {GioConfig, "Gio wsd,wsd0|/dev/gio0,600,-1e12", "start frame -1e+12 is outside"},
  };
  testing::internal::CaptureStdout();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    testing::internal::CaptureStderr();
    // A line left out still returns 1, so only the message and the totals after the loop show that
    // no entry was made.
    EXPECT_EQ(c.config(c.line), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.told), std::string::npos);
  }
  EXPECT_EQ(EthernetTotal + ScsiTotal + GioTotal, 0);
  // Both ends of the range count as inside it: 268435456 frames and a start frame of -268435456
  // make an entry.
  EXPECT_EQ(EthernetConfig("Ethernet A66,hostA,268435456,-268435456"), 1);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(EthernetTotal, 1) << "the range's own ends are taken";
  EthernetInit();
}

// The steps share one state and depend on their order: hostB, once registered busy, stays so to
// the end, and hostA is registered and released along the way.
TEST_F(Transfer, LookupsSelectionAndBusyFallback) {
  testing::internal::CaptureStdout();
  EthernetConfig("Ethernet A66,hostA,300,10");
  EthernetConfig("Ethernet A60,hostB,100,5");
  ScsiConfig("Scsi A66,/dev/scsi/sc0d1l0,1,200,0");
  testing::internal::GetCapturedStdout();
  EthernetDriverInits[1] = a66Init;
  EthernetInit();
  // The lookups by name need no SCSI driver (the A66's would want a "label|file" name).
  const ScsiDriverInit a66 = ScsiDriverInits[1];
  ScsiDriverInits[1] = nullptr;
  ScsiInit();
  ScsiDriverInits[1] = a66;
  EXPECT_EQ(Ethernet[0].record, &a66Record);
  EXPECT_EQ(Ethernet[1].record, &EthernetEmptyRecord);  // no A60 driver yet
  // The two configured devices hold entries 0 and 1, so the "no device" entry follows them at 2.
  EXPECT_EQ(EthernetNone, 2);

  // A lookup ignores case and also selects the entry it finds, as the current index shows.
  EXPECT_EQ(ScsiGetId("/DEV/SCSI/SC0D1L0"), 0);
  EXPECT_EQ(ScsiCurrent, 0);
  EXPECT_EQ(EthernetGetId("HOSTB"), 1);
  EXPECT_EQ(EthernetCurrent, 1);
  EXPECT_EQ(EthernetStartFrame.Value, 5);
  EXPECT_EQ(EthernetStartFrame.Min, 5);
  // The last start frame comes from the frame count alone: hostB has 100 frames, so it is 99, not
  // 5 + 100 - 1 = 104.
  EXPECT_EQ(EthernetStartFrame.Max, 99);
  EXPECT_EQ(EthernetFrames.Max, 100);
  EXPECT_STREQ(EthernetHostName, "hostB");
  EXPECT_EQ(EthernetGetId("hostC"), -1);

  // A background transfer elsewhere takes hostB: the selection falls back.
  DeviceBusy("hostB", "SCSI Save");
  EXPECT_EQ(EthernetCurrent, EthernetNone);
  // The previous selection falls back too, so a later refusal cannot bring the busy device back.
  EXPECT_EQ(EthernetPrevious, EthernetNone);

  // Choosing a busy device raises 750 and keeps the previous selection.
  EXPECT_EQ(ErrorOf([] { EthernetSelectDevice(1); }), 750);
  EXPECT_EQ(EthernetCurrent, EthernetNone);
  EXPECT_NE(std::strstr(ERROR_Buffer, "ETHERNET"), nullptr) << ERROR_Buffer;
  EXPECT_NE(std::strstr(ERROR_Buffer, "SCSI Save"), nullptr) << ERROR_Buffer;

  // Registering again still runs the checks: a device selected meanwhile is dropped.
  EthernetSelectDevice(0);
  // With no transfer of its own, entry 0 counts hostA's registration as someone else's and loses
  // the selection. The same registration with TransferLoad set, further down, leaves it selected.
  Ethernet[0].kind = TransferNone;
  DeviceBusy("hostA", "Ethernet Load");
  EXPECT_EQ(EthernetCurrent, EthernetNone);
  // The indexes are set directly because EthernetSelectDevice would refuse hostA, still busy here.
  // Registering hostB then drops hostA: the check looks at the selected device, not only at the
  // name being registered.
  EthernetCurrent = EthernetPrevious = 0;
  DeviceBusy("hostB", "GIO Save");
  EXPECT_EQ(EthernetCurrent, EthernetNone);

  // A device that transfers itself keeps its selection.
  DeviceNotBusy("hostA");
  EthernetSelectDevice(0);
  Ethernet[0].kind = TransferLoad;
  DeviceBusy("hostA", "Ethernet Load");
  EXPECT_EQ(EthernetCurrent, 0);
  Ethernet[0].kind = TransferNone;

  // Shut-down leaves a busy device's driver open.
  EthernetUnInit();
  // The count stays 0 while hostA is registered busy and goes to 1 at the next shut-down, once the
  // name is released.
  EXPECT_EQ(uninits, 0);
  DeviceNotBusy("hostA");
  EthernetUnInit();
  EXPECT_EQ(uninits, 1);
  EthernetSelectDevice(57);  // out of range: ignored
  EXPECT_EQ(EthernetCurrent, 0);
}

// Name and title are each cut to TransferNameSize - 1 characters. The title also holds the "A66 :
// " prefix, so it keeps fewer characters of a long name.
TEST_F(Transfer, TypedNameRewritesNameAndTitle) {
  testing::internal::CaptureStdout();
  EthernetConfig("Ethernet A66,hostA,300,10");
  testing::internal::GetCapturedStdout();
  EthernetDriverInits[1] = a66Init;
  EthernetInit();
  std::snprintf(EthernetHostName, sizeof EthernetHostName, "%s", std::string(400, 'x').c_str());
  EthernetHostNameChanged();
  EXPECT_EQ(std::strlen(Ethernet[0].name), size_t(TransferNameSize - 1));
  EXPECT_EQ(std::strlen(Ethernet[0].title), size_t(TransferNameSize - 1));
  std::snprintf(EthernetHostName, sizeof EthernetHostName, "hostZ");
  EthernetHostNameChanged();
  EXPECT_STREQ(Ethernet[0].title, "A66 : hostZ");
}

TEST_F(Transfer, EmptyRecordIsRefusedAsNoDevice) {
  EthernetInit();
  ScsiInit();
  GioInit();
  // The clip is null, so the refusal has to come before the clip is looked at. Reads and writes on
  // the Ethernet front end give the same number.
  EXPECT_EQ(EthernetReadFrames(nullptr, 0, 5, 5, 0, 381), 245);
  EXPECT_EQ(EthernetWriteFrames(nullptr, 0, 5, 5, 0, 380), 245);
  EXPECT_EQ(ScsiReadFrames(nullptr, 0, 5, 5, 0, 393), 265);
  EXPECT_EQ(GioWriteFrames(nullptr, 0, 5, 5, 0, 882), 780);
  uint8_t frame[4] = {};
  // The transfer of one record raises its error instead of returning it. The name of the "no
  // device" entry and a name that matches no entry are both refused as no device.
  EXPECT_EQ(ErrorOf([&] { ScsiProcessRecord("No device selected", 0, frame); }), 265);
  EXPECT_EQ(ErrorOf([&] { GioProcessRecord("nothing", 0, frame); }), 780);
  GioUnInit();
}

}  // namespace
