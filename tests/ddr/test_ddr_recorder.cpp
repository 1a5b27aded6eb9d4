// The recorder table: "Ddr" lines, start-up, opening, selection with its busy check and
// record window, and the look-ups the neighbours make.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstring>

#include "tests/ddr/a60_sim.h"
#include "tests/ddr/ddr_fixture.h"
#include "vtr/vtr.h"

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

// A speed whose per-frame pause in the video dump no long can count, or a record delay,
// capacity or window that the capture's or the window's int arithmetic cannot hold, refuses
// the line with a message naming the value; the largest accepted ones are taken, and start without overflow. A speed of 0 or
// below is not taken, however far below.
TEST_F(DdrTest, ASpeedCapacityOrWindowOutOfRangeRefusesTheLine) {
  const std::string most = std::to_string(DdrMostFrames);
  const std::string fastest = std::to_string(DdrMostSpeed);
  struct Case {
    std::string arguments;    // 5 to 9
    const char* refused;      // the value named, or null: accepted
    float speed;              // DdrSpeed afterwards
    std::string delay = "0";  // argument 3
  };
  const Case cases[] = {
      {"1e10, 300", "speed 1e+10", 1.0f},
      {"1e30, 300", "speed 1e+30", 1.0f},
      {"1e39, 300", "speed 3.40282e+38", 1.0f},
      {"-1e10", nullptr, 1.0f},  // at or below 0: accepted, not taken
      {"0, 300", "delay 1e+30", 1.0f, "1e30"},
      {"0, 300", "delay -3e+09", 1.0f, "-3000000000"},
      {"0, 300", "delay 3.40282e+38", 1.0f, "1e39"},
      {"0, 3000000000", "frames 3e+09", 1.0f},
      {"0, -3000000000", "frames -3e+09", 1.0f},
      {"0, 2000000000, , 2000000000, 100", "frames 2e+09", 1.0f},
      {"0, 300, , 2000000000, 100", "window start 2e+09", 1.0f},
      {"0, 300, , -3000000000", "window start -3e+09", 1.0f},
      {"0, 300, , 10, 3000000000", "window length 3e+09", 1.0f},
      {"0, 300, , 10, -3000000000", "window length -3e+09", 1.0f},
      {fastest + ", " + most + ", , " + most + ", " + most, nullptr, float(DdrMostSpeed), most},
      {"-" + fastest + ", -" + most + ", , -" + most + ", -" + most, nullptr, 1.0f, "-" + most},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    const std::string line = "Ddr ACCOM, hostA, " + c.delay + ", 1, " + c.arguments;
    testing::internal::CaptureStderr();
    Configure({line});
    const std::string complaint = testing::internal::GetCapturedStderr();
    if (c.refused) {
      EXPECT_EQ(DdrTotal, 0) << line;
      EXPECT_NE(complaint.find(c.refused), std::string::npos) << line << ": " << complaint;
      EXPECT_NE(complaint.find("hostA"), std::string::npos) << complaint;
    } else {
      EXPECT_EQ(DdrTotal, 1) << line;
      EXPECT_EQ(complaint, "") << line;
    }
    EXPECT_EQ(DdrSpeed, c.speed) << line;
    // Start-up, the selection and a start (on the logging record): no overflow.
    ErrorOf(DdrInit);
    if (c.refused) {
      ErrorOf(DdrStart);
      continue;
    }
    FreeDriverRecord(0);
    *Ddr[0].device = logged_;
    ErrorOf(DdrSelect);
    ErrorOf(DdrStart);
    if (Ddr[0].frames == DdrMostFrames) {
      EXPECT_EQ(Ddr[0].windowLength, DdrMostFrames) << line;
      EXPECT_EQ(Ddr[0].windowEnd, DdrMostFrames - 1) << line;
      EXPECT_EQ(Ddr[0].loopOut, DdrMostFrames) << line;
    }
  }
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

// A background transfer that takes the selected recorder's host after "No DDR selected" was
// ended: the check falls back to that emptied entry, whose refusal (179) is reported, not
// raised out of the registration, so the checks after it still run.
TEST_F(DdrTest, ABusyCheckReportsTheRefusedFallBack) {
  struct SavedDecks {
    VtrStruct first = Vtr[0], second = Vtr[1];
    int32_t total = VtrTotal, current = VtrCurrent, none = VtrNoneIndex, name = VtrNameSelection;
    VtrNeighbourHooks hooks = VtrNeighbours;
    ~SavedDecks() {
      Vtr[0] = first;
      Vtr[1] = second;
      VtrTotal = total;
      VtrCurrent = current;
      VtrNoneIndex = none;
      VtrNameSelection = name;
      VtrNeighbours = hooks;
    }
  } saved;
  char deckPort[] = "hostA";
  Vtr[0] = {};
  Vtr[1] = {};
  Vtr[0].port = deckPort;
  VtrTotal = 2;
  VtrCurrent = VtrNameSelection = 0;
  VtrNoneIndex = 1;
  VtrNeighbours = {};
  VtrNeighbours.DeviceCheckBusy = DeviceCheckBusy;

  Configure({"Ddr ACCOM, hostA, 0, 1, 0, 300"});
  DdrInit();
  DdrCurrent = DdrNone;
  DdrSelect();
  DdrEnd();
  DdrCurrent = 0;
  ASSERT_EQ(ErrorOf(DdrSelect), 0);
  MessageBuffer[0] = 0;
  EXPECT_EQ(ErrorOf([] { DeviceBusy("hostA", "Ethernet Load"); }), 0);
  EXPECT_EQ(DeviceCheckBusy("hostA"), 1);
  EXPECT_EQ(DdrCurrent, DdrNone);
  EXPECT_EQ(DdrPrevious, DdrNone);
  EXPECT_EQ(DdrValid(), 0);
  EXPECT_NE(std::strstr(MessageBuffer, "fewer than 30 frames"), nullptr) << MessageBuffer;
  EXPECT_EQ(VtrCurrent, 1);  // the deck on the same host is dropped too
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

// The recorder button on a second recorder that start-up left unopened: the start opens it
// and asks its capacity before it builds the window, so the window and what the transport
// sends lie on the recorder's frames.
TEST_F(DdrTest, AStartOpensTheRecorderBeforeItBuildsTheWindow) {
  SimA60 first, second;
  Configure({"Ddr A60, " + first.path() + ", 0, 1, 0", "Ddr A60, " + second.path() + ", 0, 1, 0"});
  DdrInit();
  ASSERT_EQ(Ddr[0].frames, 749);
  DdrEnd();
  ASSERT_EQ(DdrMenu, 0);
  DdrCurrent = 1;
  EXPECT_EQ(ErrorOf(DdrSelect), 179);  // its empty record cannot tell its capacity
  EXPECT_EQ(ErrorOf(DdrStart), 0);
  EXPECT_EQ(ErrorOf(DdrSelect), 0);
  ASSERT_NE(Ddr[1].device, DdrEmptyRecord(1));
  EXPECT_EQ(DdrMenu, 1);
  const DdrStruct& e = Ddr[1];
  EXPECT_EQ(e.frames, 749);
  EXPECT_EQ(e.windowStart, 0);
  EXPECT_EQ(e.windowEnd, 748);
  EXPECT_EQ(e.windowLength, 749);
  EXPECT_EQ(e.loopIn, 0);  // a start after an end
  EXPECT_EQ(e.loopOut, 748);
  EXPECT_EQ(DdrAutoRecord.outPoint.Value, 748);
  EXPECT_EQ(DdrFrameNumeric.Max, 749);
  // The window's last frame, in fields.
  DdrAutoRecord.repeat = 0;
  DdrAutoRecord.previewWindow = 1;
  DdrLast();
  ASSERT_TRUE(second.sync());
  EXPECT_EQ(second.fields(), 2 * 748);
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
