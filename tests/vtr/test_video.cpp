// The video front end without a board: the configuration lines, the monitor timing and the
// monitor program's runs, the picture rectangle, the dispatch with no board and the
// retrace counter.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/irisgl/gl.h"
#include "shell/menu.h"
#include "desktop/desktop.h"
#include "video_fixture.h"

namespace {

// Drives the front end through its global variables: a test feeds a configuration line or sets
// globals, calls the function under test and compares the globals, the printed text and the
// monitor program's logged arguments. SetUp reads the error resource after the base fixture is
// ready, since several tests compare the text left in ERROR_Buffer. Configuration errors arrive as
// an ErrorUnwind exception, which config passes on to its caller. The globals outlive a test, so
// tests that depend on a starting value set it first, and several put back what they changed.
class VideoFrontEnd : public VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  }
  // Feeds one configuration line and gives what it printed.
  std::string config(const char* line) {
    testing::internal::CaptureStdout();
    int taken = 0;
    try {
      taken = VideoConfig(line);
    } catch (...) {
      // The capture has to end on this path too: googletest allows one stdout capture at a time,
      // so a line that raises an error would otherwise make the next call of config abort.
      testing::internal::GetCapturedStdout();
      throw;
    }
    EXPECT_EQ(taken, 1) << line;
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(VideoFrontEnd, ConfigurationLines) {
  struct Case {
    // Fields are separated by commas and matched in any case. An empty field keeps its default:
    // "Sync , SYNC" leaves the input and output sync at 2 and changes the monitor sync alone. An
    // empty format also ends the reading of a Video line, so the 0x10 after it leaves the address
    // at 0.
    const char* line;
    const char* printed;
    // The whole state is listed, so a line that disturbs a setting it does not name fails. The
    // device is -1 until a Video line picks one. The address follows the C prefixes (0x10 gives
    // 16, 010 gives 8), and the dominance is stored one lower than written, so "FieldDominance 2"
    // gives 1.
    int32_t device, inFormat, outFormat, address, standard, inSync, outSync, monitorSync,
        dominance, sirius;
  } cases[] = {
      {"Video GALILEO", "VIDEO      : GALILEO Format PARALLEL1\n", 1, 6, 6, 0, 1, 2, 2, 2, 0, 0},
      {"Video sirius, svideo, 0x10", "VIDEO      : SIRIUS Format SVIDEO\n", 0, 1, 1, 16, 1, 2, 2,
       2, 0, 1},
      {"Video Galileo, Composite, 010", "VIDEO      : GALILEO Format COMPOSITE\n", 1, 0, 0, 8,
       1, 2, 2, 2, 0, 0},
      {"Video GALILEO, , 0x10", "VIDEO      : GALILEO Format PARALLEL1\n", 1, 6, 6, 0, 1, 2, 2,
       2, 0, 0},
      {"Standard pal", "STANDARD   : PAL\n", -1, 6, 6, 0, 0, 2, 2, 2, 0, 0},
      {"Sync HOUSE, rgb", "SYNC       : HOUSE, RGB\n", -1, 6, 6, 0, 1, 1, 1, 1, 0, 0},
      {"Sync , SYNC", "SYNC       : DIGITAL1, SYNC\n", -1, 6, 6, 0, 1, 2, 2, 0, 0, 0},
      {"Sync component", "SYNC       : COMPONENT, GREEN\n", -1, 6, 6, 0, 1, 6, 6, 2, 0, 0},
      {"FieldDominance 2", "", -1, 6, 6, 0, 1, 2, 2, 2, 1, 0},
      {"FieldDominance 1", "", -1, 6, 6, 0, 1, 2, 2, 2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Without the reset a row would see the settings of the row before it, and its default columns
    // would prove nothing.
    VideoResetGlobals();
    EXPECT_EQ(config(c.line), c.printed);
    EXPECT_EQ(VideoDevice, c.device);
    EXPECT_EQ(VideoInputFormat, c.inFormat);
    EXPECT_EQ(VideoOutputFormat, c.outFormat);
    EXPECT_EQ(VideoDeviceAddress, c.address);
    EXPECT_EQ(VideoStandard, c.standard);
    EXPECT_EQ(VideoInSync, c.inSync);
    EXPECT_EQ(VideoOutSync, c.outSync);
    EXPECT_EQ(VideoMonitorSync, c.monitorSync);
    EXPECT_EQ(VideoFieldDominance, c.dominance);
    EXPECT_EQ(VideoSiriusMenu, c.sirius);
  }
}

TEST_F(VideoFrontEnd, WrongConfigurationEndsTheProgram) {
  struct Case {
    const char* line;
    int32_t error;
    const char* text;
  } cases[] = {
      {"Video NONE", 130, "VIDEO : Unknown video board NONE"},
      {"Standard SECAM", 131, "VIDEO : Unknown video standard SECAM"},
      {"Video GALILEO, VHS", 132, "VIDEO : Unknown video format VHS"},
      {"Sync NONE", 133, "VIDEO : Unknown sync NONE"},
      {"Sync HOUSE, BLUE", 133, "VIDEO : Unknown sync BLUE"},
      {"FieldDominance 3", 134, "VIDEO : Field dominance 3 must be 1 or 2"},
      {"FieldDominance 0", 134, "VIDEO : Field dominance 0 must be 1 or 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Stays false when the line is accepted, so the check after the catch fails for a missing
    // error as well as for one that is not fatal.
    bool fatal = false;
    try {
      config(c.line);
    } catch (const ErrorUnwind& e) {
      fatal = e.fatal;
      EXPECT_EQ(e.number, c.error);
      // The text names the offending word, which tells a wrong first field from a wrong second one
      // where both raise 133.
      EXPECT_STREQ(ERROR_Buffer, c.text);
    }
    EXPECT_TRUE(fatal);
  }
}

TEST_F(VideoFrontEnd, HiResNames) {
  EXPECT_EQ(config("HiRes 50hzf"), "HIRES RATE : 50HZF\n");
  EXPECT_EQ(VideoHiresRate, 4);
  // A name that matches no entry selects slot 9 and keeps its own spelling, whereas "50hzf" above
  // is found in the table and printed in capitals.
  EXPECT_EQ(config("HiRes Custom"), "HIRES RATE : CUSTOM - Custom\n");
  EXPECT_EQ(VideoHiresRate, 9);
  EXPECT_STREQ(VideoHiresRates[9], "Custom");
  // The custom name is no table entry even when it spells one beyond entry 8.
  EXPECT_EQ(config("HiRes 1600x1200_60"), "HIRES RATE : CUSTOM - 1600x1200_60\n");
  EXPECT_STREQ(VideoHiresRateCustom, "1600x1200_60");
}

TEST_F(VideoFrontEnd, LongCustomNameStaysInsideItsBuffer) {
  // The longest name a configuration line carries is kept whole and ended.
  std::string name(1000, 'x');
  config(("HiRes " + name).c_str());
  EXPECT_EQ(std::strlen(VideoHiresRateCustom), name.size());
  EXPECT_EQ(VideoHiresRate, 9);
}

TEST_F(VideoFrontEnd, RateTable) {
  struct Case {
    int32_t rate;
    float frameRate;  // 0: left as it was
    int32_t fps;
    const char* timing;  // the monitor program's timing, or null: not run
    int32_t monitor;     // what getmonitor answers afterwards
  } cases[] = {
      {0, 30.0f, 30, nullptr, 1},
      {1, 29.97f, 30, "1280x1024_60f", irisgl::MonitorCustom},
      {2, 29.97f, 30, "1280x1024_30f", irisgl::MonitorCustom},
      {3, 25.0f, 25, nullptr, 24},
      {4, 25.0f, 25, "1280x1024_50f", irisgl::MonitorCustom},
      {5, 25.0f, 25, "1280x1024_25f", irisgl::MonitorCustom},
      {6, 24.0f, 24, nullptr, 23},
      {7, 0, 25, "1280x960_76", irisgl::MonitorCustom},
      {8, 25.0f, 25, "1200x900_100f", irisgl::MonitorCustom},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    // Removing the log makes runs() count this row's run alone.
    std::remove(log_.c_str());
    // Starts from a known fixed code, so rate 0, which sets no monitor, must still answer 1 while
    // rates 3 and 6 must change it to 24 and 23.
    setmonitor(1);
    VideoHiresRate = c.rate;
    // No rate in the table gives 12.5, so finding it afterwards shows that the frame rate was left
    // alone, as rate 7 does.
    VideoFrameRate = 12.5f;
    // -1 stands for a value not yet set; only then is the rounded rate filled in, 29.97 giving 30.
    FramesPerSecondNumeric.Value = -1;
    VideoSetHiresRate();
    EXPECT_FLOAT_EQ(VideoFrameRate, c.frameRate ? c.frameRate : 12.5f);
    EXPECT_EQ(FramesPerSecondNumeric.Value, c.fps);
    auto r = runs();
    if (c.timing) {
      ASSERT_EQ(r.size(), 1u);
      EXPECT_EQ(r[0], (std::vector<std::string>{"-n", "-g", c.timing}));
      EXPECT_STREQ(irisgl::displayTiming(), c.timing);
    } else {
      EXPECT_TRUE(r.empty());
    }
    EXPECT_EQ(getmonitor(), c.monitor);
  }
  // A set value of the deck menu's rate is kept.
  FramesPerSecondNumeric.Value = 24;
  VideoHiresRate = 3;
  VideoSetHiresRate();
  EXPECT_EQ(FramesPerSecondNumeric.Value, 24);
  // "76HZ" leaves a monitor already at code 25 alone.
  std::remove(log_.c_str());
  setmonitor(25);
  VideoHiresRate = 7;
  VideoSetHiresRate();
  EXPECT_TRUE(runs().empty());
  FramesPerSecondNumeric.Value = 25;
}

TEST_F(VideoFrontEnd, CustomRates) {
  FramesPerSecondNumeric.Value = -1;
  config("HiRes custom");
  // With a custom rate the frame rate comes from the standard: 0 gives 25, and 1, used further
  // down, gives 29.97. The bare word "custom" names no timing, so no program runs.
  VideoStandard = 0;
  VideoSetHiresRate();
  EXPECT_TRUE(runs().empty());
  EXPECT_FLOAT_EQ(VideoFrameRate, 25.0f);
  EXPECT_EQ(FramesPerSecondNumeric.Value, 25);

  // A name with blanks and a command separator reaches the program as one argument.
  std::string marker = std::string(ZELKO_TEST_TMP) + "/ran";
  // Were the name handed to a shell, the part after the semicolon would create the marker file;
  // its absence and the single logged argument show that it is not.
  std::string name = "my timing; touch " + marker;
  config(("HiRes " + name).c_str());
  VideoStandard = 1;
  VideoSetHiresRate();
  auto r = runs();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], (std::vector<std::string>{"-n", "-g", name}));
  EXPECT_FLOAT_EQ(VideoFrameRate, 29.97f);
  FILE* f = std::fopen(marker.c_str(), "r");
  EXPECT_EQ(f, nullptr);
  if (f) std::fclose(f);
  EXPECT_STREQ(irisgl::displayTiming(), name.c_str());
  FramesPerSecondNumeric.Value = 25;
}

// A fixed monitor set meanwhile (a standard without a custom timing) gives way when the
// monitor program sets the custom timing it set before.
TEST_F(VideoFrontEnd, TheSameCustomTimingSetAgainAfterAFixedMonitorIsTaken) {
  const int32_t before = getmonitor();
  config("HiRes 1600x1200_50");
  VideoStandard = 1;
  VideoSetHiresRate();
  EXPECT_STREQ(irisgl::displayTiming(), "1600x1200_50");
  setmonitor(24);
  EXPECT_EQ(getmonitor(), 24) << "the timing read before is not taken again";
  VideoSetHiresRate();
  EXPECT_EQ(runs().size(), 2u);
  EXPECT_EQ(getmonitor(), irisgl::MonitorCustom);
  EXPECT_STREQ(irisgl::displayTiming(), "1600x1200_50");
  // The custom code describes a timing the monitor program has set, so the fixed code 1 is set in
  // its place when the test began with it.
  setmonitor(short(before == irisgl::MonitorCustom ? 1 : before));
}

// The program ignores SIGCHLD, so the monitor program's end leaves nothing to wait for: the
// timing it set still counts as run.
TEST_F(VideoFrontEnd, MonitorProgramRunsWhileEndedChildrenAreIgnored) {
  auto previous = signal(SIGCHLD, SIG_IGN);
  std::remove(log_.c_str());
  VideoHiresRate = 2;
  EXPECT_EQ(ErrorOf(VideoSetHiresRate), 0) << ERROR_Buffer;
  EXPECT_EQ(runs().size(), 1u);
  EXPECT_STREQ(irisgl::displayTiming(), "1280x1024_30f");
  // The signal disposition belongs to the whole process, so later tests would inherit the ignored
  // SIGCHLD.
  signal(SIGCHLD, previous);
  FramesPerSecondNumeric.Value = 25;
}

TEST_F(VideoFrontEnd, MonitorProgramThatCannotStartRaises136) {
  setenv("ZELKO_SETMON", "/nonexistent/setmon", 1);
  VideoHiresRate = 1;
  EXPECT_EQ(ErrorOf(VideoSetHiresRate), 136);
  EXPECT_STREQ(ERROR_Buffer,
               "VIDEO : Cannot run the monitor program: /nonexistent/setmon -n -g 1280x1024_60f");
  // The message differs by kind of rate: a table rate reports the whole command, a custom one just
  // its name.
  config("HiRes odd name");
  EXPECT_EQ(ErrorOf(VideoSetHiresRate), 136);
  EXPECT_STREQ(ERROR_Buffer, "VIDEO : Cannot run the monitor program: odd name");
  // "100HZF" does not check its run.
  VideoHiresRate = 8;
  EXPECT_EQ(ErrorOf(VideoSetHiresRate), 0);
  unsetenv("ZELKO_SETMON");
}

TEST_F(VideoFrontEnd, PictureRectangleFromTheFrameCentre) {
  struct Case {
    int32_t standard;
    int16_t cx, cy;
    int16_t width, height;
    int32_t bytes;
    int32_t rate, dominance;
  } cases[] = {
      {0, 640, 511, 720, 576, 1244160, 3, 0},
      {1, 640, 511, 720, 486, 1049760, 0, 1},
      {0, 641, 400, 720, 576, 1244160, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.standard);
    VideoResetGlobals();
    VideoStandard = c.standard;
    // -1 leaves the dominance open, so VideoInit chooses it from the standard: 0 for standard 0, 1
    // for standard 1.
    VideoFieldDominance = -1;
    MenuFrameCenterX = c.cx;
    MenuFrameCenterY = c.cy;
    VideoInit(0);
    EXPECT_EQ(VideoWidth, c.width);
    EXPECT_EQ(VideoHeight, c.height);
    EXPECT_EQ(VideoBufferX, c.cx - c.width / 2);
    EXPECT_EQ(VideoBufferY, c.cy - c.height / 2);
    // The right and lower edges are inclusive, hence the -1. A centre of 640 and a width of 720
    // give 280 to 999; a centre of 511 and a height of 576 give 223 to 798.
    EXPECT_EQ(VideoBufferXX, c.cx - c.width / 2 + c.width - 1);
    EXPECT_EQ(VideoBufferYY, c.cy - c.height / 2 + c.height - 1);
    // Three bytes a pixel: 720 x 576 x 3 = 1244160.
    EXPECT_EQ(videoFrmByteSize, c.bytes);
    EXPECT_EQ(VideoHiresRate, c.rate);
    EXPECT_EQ(VideoFieldDominance, c.dominance);
  }
}

TEST_F(VideoFrontEnd, NoBoardDoesNothingButStoresSettings) {
  VideoInit(0);
  VideoInit(1);
  EXPECT_FALSE(vl::sim::serverOpen());
  VideoSetInFormat(3);
  VideoSetOutFormat(9);
  VideoSetInSync(0);
  VideoSetOutSync(7);
  EXPECT_EQ(VideoInputFormat, 3);
  EXPECT_EQ(VideoOutputFormat, 9);
  EXPECT_EQ(VideoInSync, 0);
  EXPECT_EQ(VideoOutSync, 7);
  VideoOutput(1);
  VideoChangeOutput(1);
  VideoGrabFrame(1);
  VideoGrabField();
  VideoSetInput(1);
  VideoSetOutput();
  EXPECT_EQ(VideoOutputStatus, 0);
  EXPECT_TRUE(vl::sim::paths().empty());
  // Nothing counts frames here, so both counters are given values by hand to show that the reset
  // clears them.
  VideoDroppedFrame = 4;
  VideoDisplayedFrame = 2;
  VideoResetDropped();
  EXPECT_EQ(VideoDroppedFrame, 0);
  EXPECT_EQ(VideoDisplayedFrame, 0);
  VideoUnInit();
}

TEST_F(VideoFrontEnd, RetraceCounter) {
  VideoFrameCountSet(1000);
  int32_t now = VideoFrameCountGet(0);
  // The counter runs on by itself, so one retrace may pass between setting and reading it; an
  // exact comparison would fail now and then.
  EXPECT_GE(now, 1000);
  EXPECT_LE(now, 1001);
  // Argument 1 waits for a later retrace, so the answer must be greater, while 0 reads the count
  // at once.
  int32_t next = VideoFrameCountGet(1);
  EXPECT_GT(next, now);
  EXPECT_EQ(VideoFrameCountGet(0) - next <= 1, true);
}

TEST_F(VideoFrontEnd, FieldDominanceRow) {
  MenuFunctionRecord* row = &VideoMenuFunctions[1];
  // Checked with an assertion that ends the test, because the lines below write through this row
  // and a moved table would have them change another entry.
  ASSERT_STREQ(row->Name, "FieldDominance");
  PickFunction = row;
  ReelReDraw = 0;
  row->Value = 0;
  VideoFieldDominanceSet();
  EXPECT_EQ(ReelReDraw, 0);
  row->Value = 1;
  VideoFieldDominanceSet();
  EXPECT_EQ(VideoFieldDominance, 1);
  EXPECT_EQ(ReelReDraw, 1);
  // The picked row and the redraw flag are shared globals, so both are cleared for the tests that
  // follow.
  PickFunction = nullptr;
  ReelReDraw = 0;
}

TEST_F(VideoFrontEnd, MenuTable) {
  const char* names[] = {"VideoDeviceSirius", "FieldDominance",    "EngInFormat",
                         "EngOutFormat",      "EngInSync",         "EngOutSync",
                         "VideoDroppedFrame", "VideoDisplayedFrame", "VideoBumpField"};
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_STREQ(VideoMenuFunctions[i].Name, names[i]);
  // An empty name closes the table, here at index 9, right after the last listed row; an added row
  // has to go before it and into the list above.
  EXPECT_STREQ(VideoMenuFunctions[std::size(names)].Name, "");
  EXPECT_EQ(VideoMenuFunctions[0].Data, &VideoSiriusMenu);
  EXPECT_EQ(VideoMenuFunctions[0].Value, 1);
  EXPECT_EQ(VideoMenuFunctions[2].Attributes, 0x2213u);
  EXPECT_EQ(VideoMenuFunctions[8].Attributes, 0x229au);
}

}  // namespace
