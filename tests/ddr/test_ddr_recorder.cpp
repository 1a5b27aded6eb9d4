// The recorder table: "Ddr" lines, start-up, opening, selection with its busy check and
// record window, and the look-ups the neighbours make.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstring>

#include "tests/ddr/a60_sim.h"
#include "tests/ddr/ddr_fixture.h"

namespace {

using namespace ddr_test;

TEST_F(DdrTest, WithoutDdrLinesOnlyTheNoneEntryIsThere) {
  DdrInit();
  ASSERT_EQ(DdrTotal, 1);
  EXPECT_EQ(DdrNone, 0);
  EXPECT_EQ(DdrCurrent, 0);
  EXPECT_EQ(Ddr[0].valid, 1);
  EXPECT_STREQ(Ddr[0].port, "No DDR selected");
  EXPECT_EQ(Ddr[0].frames, 30);
  EXPECT_EQ(Ddr[0].device, &DdrNullFunctions);
  EXPECT_EQ(DdrValid(), 0);
  EXPECT_EQ(DdrMenu, 0);
  EXPECT_STREQ(DdrGetName(), "No DDR selected");
  EXPECT_EQ(DdrFrameNumeric.Max, 30);
  EXPECT_EQ(DdrAutoRecord.startFrame.Max, 29);
  // Every operation on it calls nothing and gives 0.
  EXPECT_EQ(DdrRecordFrames(1), 0);
  EXPECT_EQ(DdrGoTo(5), 0);
  EXPECT_EQ(DdrStop(), 0);
  EXPECT_EQ(DdrUpdateFrameNumber(), 0);
  EXPECT_EQ(DdrSetNormMode(), 0);
  EXPECT_EQ(DdrUnInit(), 0);
}

TEST_F(DdrTest, DdrLinesFillTheTableAndPrintTheStartUpLine) {
  struct Case {
    const char* line;
    const char* printed;
  };
  const Case cases[] = {
      {"Ddr A60, /dev/ttyd2, -3, 1.0, 2, 749",
       "DDR        : A60 on /dev/ttyd2 delay -3 Version 1 Speed 2 Frames 749\n"},
      {"Ddr a65, /dev/ttyd3, 1.5, 1.4, 0", "DDR        : a65 on /dev/ttyd3 delay 1.5 Version 1.4 Speed 0\n"},
      {"Ddr VLAN, /dev/ttyd4, 0, 1, 0, 600, , , , , , , , , 5",
       "DDR        : VLAN on /dev/ttyd4 delay 0 Version 1 Speed 0 Frames 600 VLAN node 5\n"},
      {"Ddr ACCOM, host, 0, 2, 0, , , , , , , , , , , 3",
       "DDR        : ACCOM on host delay 0 Version 2 Speed 0 Vtr Connected to Input Port 3\n"},
      {"Ddr WSD, wsdhost, 2, 1, 1.5, 300, on, 10, 20, SCSI, 5, 60, 1, x, 7, 1",
       "DDR        : WSD on wsdhost delay 2 Version 1 Speed 1.5 Frames 300 VLAN node -1 Vtr Connected to Input "
       "Port 1\n"},
  };
  for (const Case& c : cases) {
    Configure({c.line});
    EXPECT_EQ(printed_, c.printed) << c.line;
  }
  ASSERT_EQ(DdrTotal, 5);
  const DdrStruct& a60 = Ddr[0];
  EXPECT_EQ(a60.valid, 1);
  EXPECT_EQ(a60.protocol, DDR_A60);
  EXPECT_STREQ(a60.port, "/dev/ttyd2");
  EXPECT_EQ(a60.frames, 749);
  EXPECT_FLOAT_EQ(a60.delay, -3.0f);
  EXPECT_FLOAT_EQ(a60.speed, 2.0f);
  EXPECT_EQ(a60.inputPort, 0);
  EXPECT_EQ(a60.vlanNode, -1);
  EXPECT_EQ(a60.windowStart, -1);
  EXPECT_EQ(a60.windowEnd, -1);
  EXPECT_EQ(a60.previewWindow, 0);
  EXPECT_EQ(a60.editInfo[0], -1);
  EXPECT_EQ(a60.editInfo[1], 30);
  EXPECT_EQ(a60.editInfo[2], 2);
  EXPECT_EQ(a60.baudRate, 0);
  EXPECT_NE(a60.title, nullptr);
  // Every entry has an empty record of its own until its recorder is opened.
  EXPECT_EQ(a60.device, DdrEmptyRecord(0));
  EXPECT_EQ(Ddr[1].protocol, DDR_A65);
  EXPECT_EQ(Ddr[1].frames, -1);
  EXPECT_FLOAT_EQ(Ddr[1].speed, 0.0f);
  EXPECT_EQ(Ddr[2].vlanNode, 5);
  EXPECT_EQ(Ddr[3].inputPort, 3);
  const DdrStruct& wsd = Ddr[4];
  EXPECT_EQ(wsd.previewWindow, 1);
  EXPECT_EQ(wsd.windowStart, 10);
  EXPECT_EQ(wsd.windowEnd, 30);
  EXPECT_EQ(wsd.recordPath, 3);
  EXPECT_EQ(DdrAutoRecord.recordPath, 3);
  EXPECT_EQ(wsd.editInfo[0], 5);
  EXPECT_EQ(wsd.editInfo[1], 60);
  EXPECT_EQ(wsd.editInfo[2], 1);
  EXPECT_EQ(wsd.vlanNode, -1);
  EXPECT_FLOAT_EQ(DdrSpeed, 1.5f);
  // A link word that is not one of the six leaves the record path as it was.
  Configure({"Ddr A60, /dev/ttyd5, 0, 1, 0, 100, off, , , scsi"});
  EXPECT_EQ(Ddr[5].recordPath, 3);
  EXPECT_EQ(Ddr[5].previewWindow, 0);
}

TEST_F(DdrTest, TheEleventhLineAndAnUnknownProtocolAreFatal) {
  std::vector<std::string> lines;
  for (int i = 0; i < 10; ++i) lines.push_back("Ddr A65, /dev/ttyd" + std::to_string(i) + ", 0, 1, 0, 100");
  Configure(lines);
  EXPECT_EQ(DdrTotal, 10);
  testing::internal::CaptureStdout();
  EXPECT_EQ(FatalOf([] { DdrConfig("Ddr A60, /dev/ttyd11, 0, 1, 0, 100"); }), 170);
  EXPECT_EQ(DdrTotal, 10);
  DdrTotal = 0;
  EXPECT_EQ(FatalOf([] { DdrConfig("Ddr A61, /dev/ttyd1, 0, 1, 0, 100"); }), 171);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(DdrTotal, 0);
}

TEST_F(DdrTest, APreviewWindowTurnsAutomaticRecordOffAtSelection) {
  Configure({"Ddr ACCOM, hostA, 0, 1, 0, 300, ON", "Ddr ACCOM, hostB, 0, 1, 0, 300"});
  DdrInit();
  EXPECT_EQ(DdrAutoRecord.on, 0);
  EXPECT_EQ(DdrAutoRecord.selected, 0);
  DdrCurrent = 1;
  DdrSelect();
  EXPECT_EQ(DdrAutoRecord.on, 1);
  EXPECT_EQ(DdrAutoRecord.selected, 1);
  EXPECT_EQ(DdrPrevious, 1);
}

// Without argument 6 the selection asks the recorder twice: once for the frame field's
// maximum, once for the entry; the window maxima of that selection come from -1.
TEST_F(DdrTest, WithoutAFrameCountTheRecorderIsAskedTwice) {
  Configure({"Ddr ACCOM, hostA, 1.5, 1, 0"});
  // Start-up opens the recorder, which tells its capacity.
  EXPECT_EQ(ErrorOf(DdrInit), 0);
  ASSERT_NE(Ddr[0].device, DdrEmptyRecord(0));
  EXPECT_EQ(DdrMenu, 1);
  EXPECT_EQ(Ddr[0].frames, 960);
  EXPECT_EQ(DdrFrameNumeric.Max, 960);
  // The record's own answer, asked of a selection that does not know it yet.
  Ddr[0].frames = -1;
  FreeDriverRecord(0);
  *Ddr[0].device = logged_;
  DdrCurrent = 0;
  EXPECT_EQ(ErrorOf(DdrSelect), 0);
  EXPECT_EQ(Count(Logged::calls, "Frames"), 2);
  EXPECT_EQ(DdrFrameNumeric.Max, 500);
  EXPECT_EQ(Ddr[0].frames, 500);
  EXPECT_EQ(DdrAutoRecord.startFrame.Max, -2);
  EXPECT_EQ(DdrAutoRecord.frameDuration.Max, -1);
  EXPECT_FLOAT_EQ(DdrPlayDelayNumeric.FloatValue, 1.5f);
  EXPECT_EQ(DdrEditFlag.editStart.Max, 470);
  EXPECT_EQ(DdrEditFlag.editDuration.Max, 500);
  EXPECT_EQ(DdrEditFlag.editDuration.Min, 30);
  // Known from then on: asked no more.
  Logged::calls.clear();
  DdrSelect();
  EXPECT_EQ(Count(Logged::calls, "Frames"), 0);
  EXPECT_EQ(DdrAutoRecord.startFrame.Max, 499);
}

TEST_F(DdrTest, TheSelectionSetsTheRecordWindow) {
  Configure({"Ddr ACCOM, hostA, 0, 1, 0, 300, , 10, 50", "Ddr ACCOM, hostB, 0, 1, 0, 40, , 5, 100",
             "Ddr ACCOM, hostC, 0, 1, 0, 300"});
  DdrAutoRecord.frameDuration.Value = 20;
  DdrInit();
  EXPECT_EQ(DdrAutoRecord.startFrame.Value, 10);
  EXPECT_EQ(DdrAutoRecord.frameDuration.Value, 50);
  // A window end past the recorder's frames is brought back to them.
  DdrCurrent = 1;
  DdrSelect();
  EXPECT_EQ(Ddr[1].windowEnd, 45);
  EXPECT_EQ(DdrAutoRecord.frameDuration.Value, 40);
  // Without a window the entry takes the fields' values.
  DdrCurrent = 2;
  DdrSelect();
  EXPECT_EQ(Ddr[2].windowStart, 5);
  EXPECT_EQ(Ddr[2].windowEnd, 44);
}

TEST_F(DdrTest, FewerThanThirtyFramesRaise179AfterTheSelection) {
  Configure({"Ddr ACCOM, hostA, 0, 1, 0, 300", "Ddr ACCOM, hostB, 0, 1, 0, 20"});
  DdrInit();
  DdrCurrent = 1;
  EXPECT_EQ(ErrorOf(DdrSelect), 179);
  EXPECT_EQ(DdrAutoRecord.selected, 1);
  EXPECT_EQ(DdrPrevious, 1);
}

TEST_F(DdrTest, LookUpsByPortAndProtocol) {
  SimA60 sim;
  Configure({"Ddr ACCOM, hostA, 0, 1, 0, 300, , , , , 12, 90, 3", "Ddr A65, /dev/ttyd2, 0, 1, 0, 300",
             "Ddr A65, " + sim.path() + ", 0, 1, 0, 300", "Ddr A60, " + sim.path() + ", 0, 1, 0, 300"});
  DdrInit();
  EXPECT_EQ(DdrExist(sim.path().c_str(), DDR_A60), 1);
  EXPECT_EQ(DdrExist(sim.path().c_str(), DDR_A65), 1);
  EXPECT_EQ(DdrExist("/dev/ttyd2", DDR_A65), 1);
  EXPECT_EQ(DdrExist("/dev/ttyd2", DDR_A60), 0);
  EXPECT_EQ(DdrExist("hostA", DDR_ACCOM), 1);
  EXPECT_EQ(DdrExist("HOSTA", DDR_ACCOM), 0);
  EXPECT_EQ(DdrExist("hostA", DDR_WSD), 0);
  EXPECT_EQ(DdrExist(nullptr, DDR_WSD), 0);
  int32_t* info = DdrGetEditInfo("HostA");
  ASSERT_EQ(info, Ddr[0].editInfo);
  EXPECT_EQ(info[0], 12);
  EXPECT_EQ(info[1], 90);
  EXPECT_EQ(info[2], 3);
  EXPECT_EQ(DdrGetEditInfo("/DEV/TTYD2"), Ddr[1].editInfo);
  EXPECT_EQ(ErrorOf([] { DdrGetEditInfo("hostB"); }), 172);
  EXPECT_STREQ(ERROR_Buffer, "DDR : No recorder on hostB");
  EXPECT_STREQ(DdrGetName(), "hostA");
  EXPECT_EQ(DdrVlanNode(), -1);  // the opened recorder is no V-LAN node
}

// A port that a background transfer holds: the check drops the selection to "No DDR
// selected", and selecting it is refused with the busy error, keeping the selection.
TEST_F(DdrTest, ABusyPortIsNeverSelected) {
  Configure({"Ddr ACCOM, hostA, 0, 1, 0, 300", "Ddr ACCOM, hostB, 0, 1, 0, 300"});
  DdrInit();
  ASSERT_EQ(DdrCurrent, 0);
  EXPECT_EQ(DdrCheckSelection(), 0);
  DeviceBusy("hostA", "Background save");  // checks the selections itself
  EXPECT_EQ(DdrCurrent, DdrNone);
  EXPECT_EQ(DdrPrevious, DdrNone);
  EXPECT_EQ(DdrValid(), 0);
  EXPECT_EQ(DdrCheckSelection(), 0);
  DdrCurrent = 1;
  DdrSelect();
  EXPECT_EQ(DdrPrevious, 1);
  DdrCurrent = 0;
  EXPECT_EQ(ErrorOf(DdrSelect), 750);
  EXPECT_EQ(DdrCurrent, 1);
  EXPECT_EQ(DdrPrevious, 1);
  EXPECT_STREQ(ERROR_Buffer, "DDR : Device hostA is busy with Background save");
  DeviceNotBusy("hostA");
  DdrCurrent = 0;
  EXPECT_EQ(ErrorOf(DdrSelect), 0);
}

// Start-up opens the first A60 and no other recorder; the second keeps its empty record.
TEST_F(DdrTest, StartUpOpensOneRecorder) {
  SimA60 first, second;
  Configure({"Ddr A60, " + first.path() + ", 0, 1, 0", "Ddr A60, " + second.path() + ", 0, 1, 0, 300"});
  DdrInit();
  ASSERT_NE(Ddr[0].device, DdrEmptyRecord(0));
  EXPECT_STREQ(Ddr[0].device->name, "Abekas A60");
  EXPECT_GT(Ddr[0].device->descriptor, 0);
  EXPECT_EQ(Ddr[0].device->vlanNode, -1);
  EXPECT_EQ(Ddr[0].device->standard, 0);
  EXPECT_EQ(DdrMenu, 1);
  EXPECT_EQ(Ddr[0].frames, 749);
  EXPECT_EQ(DdrFrameNumeric.Max, 749);
  EXPECT_EQ(Ddr[1].device, DdrEmptyRecord(1));
  EXPECT_EQ(Ddr[1].device->vlanNode, -1);
  EXPECT_EQ(Ddr[1].device->Stop, nullptr);
  // The unopened recorder can be selected; its operations call nothing.
  DdrCurrent = 1;
  EXPECT_EQ(ErrorOf(DdrSelect), 0);
  EXPECT_EQ(DdrGoTo(10), 0);
  EXPECT_EQ(DdrStop(), 0);
  ASSERT_TRUE(second.sync());
  EXPECT_TRUE(second.messages().empty());
  // The shut-down closes the open line.
  const int fd = Ddr[0].device->descriptor;
  EXPECT_EQ(DdrUnInit(), 0);
  EXPECT_EQ(Ddr[0].device->descriptor, -1);
  EXPECT_NE(fcntl(fd, F_GETFD), 0);
}

TEST_F(DdrTest, AnA60ThatCannotBeOpenedIsReported) {
  Configure({"Ddr A60, /nonexistent/ttyd9, 0, 1, 0, 300"});
  // Reported in the message line; start-up goes on.
  EXPECT_EQ(ErrorOf(DdrInit), 0);
  EXPECT_NE(std::strstr(MessageBuffer, "/nonexistent/ttyd9"), nullptr) << MessageBuffer;
  EXPECT_EQ(DdrTotal, 2);
  EXPECT_EQ(DdrMenu, 0);
  EXPECT_EQ(Ddr[0].device, DdrEmptyRecord(0));
}

}  // namespace
