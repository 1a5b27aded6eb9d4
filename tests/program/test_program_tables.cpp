// The program's lists of the modules' configuration functions and menu tables, and the
// shipped home read through them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "action/actionLayer.h"
#include "cliplib/cliplib.h"
#include "cliplib/oldClipMgt.h"
#include "desktop/desktop.h"
#include "effects/dissolve.h"
#include "imgproc/ip.h"
#include "base/neighbours.h"
#include "base/config.h"
#include "base/home.h"
#include "shell/flex.h"
#include "shell/menu.h"
#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/neighbours.h"
#include "program/program.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "vtr/videodump.h"
#include "vtr/vtr.h"
#include "ddr/ddr_recorder.h"
#include "ddr/devices.h"
#include "scene/coLight.h"
#include "tests/scene/draw_fixture.h"
#include "frames/frames.h"
#include "pluginhost/pluginhost.h"
#include "stabilizer/stabilizer.h"
#include "tests/support/file_environment.h"

namespace {

class ProgramTablesEnv : public ::testing::Environment {
 public:
  void SetUp() override { ProgramWireModules(); }
};
const auto* const Wired = ZELKO_FILE_ENVIRONMENT(new ProgramTablesEnv);

TEST(ProgramTables, ShippedDefaultConfigurationReads) {
  setenv("ZELKO_CONFIG", ZELKO_SOURCE_PATH("/home/cfg"), 1);
  testing::internal::CaptureStderr();
  ConfigParse();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ConfigOk, 1);
}

TEST(ProgramTables, EveryConfigurationFunctionInOrder) {
  int count = 0;
  while (ConfigFunctions[count]) ++count;
  EXPECT_EQ(count, 33);
  EXPECT_EQ(ConfigFunctions[0], MemoryConfig);
  EXPECT_EQ(ConfigFunctions[4], GraphicsConfig);
  EXPECT_EQ(ConfigFunctions[6], MenuConfig);
  EXPECT_EQ(ConfigFunctions[25], PointerConfig);
  EXPECT_EQ(ConfigFunctions[32], clipMgtConfig);
}

TEST(ProgramTables, RowNamesAreUniqueIgnoringCaseAcrossAllTables) {
  int tables = 0;
  for (MenuFunctionRecord* const* t = FlexFunctionsList; *t; t++) tables++;
  EXPECT_EQ(tables, 58);
  EXPECT_EQ(MenuCheckRowNames(), 0);
  // A second name in another case is found.
  const char* saved = MenuMenuFunctions[6].Name;
  MenuMenuFunctions[6].Name = "CONFIRM";
  EXPECT_EQ(MenuCheckRowNames(), 1);
  MenuMenuFunctions[6].Name = saved;
  for (MenuFunctionRecord* const* t = FlexFunctionsList; *t; t++) {
    MenuFunctionRecord* row = *t;
    while (row->Name[0]) row++;
    EXPECT_EQ(row->Kind, MENU_END) << "every table ends with an End row";
  }
}

}  // namespace

namespace {

// The gamma set-up reads LUT files through the image files' reader, which the program wires.
TEST(ProgramTables, GammaSetUpReadsLutFilesThroughTheImageFiles) {
  const std::string dir = ZELKO_TEST_TMP;
  std::string ramp = "LUT: 3 256\n";
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) ramp += std::to_string(c == 1 ? 255 - i : i) + "\n";
  std::FILE* f = std::fopen((dir + "/wired.lut").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(ramp.c_str(), f);
  std::fclose(f);
  ASSERT_EQ(GraphicsConfig(("Lut " + dir + ",lut").c_str()), 1);
  ASSERT_EQ(GraphicsConfig("Gamma wired"), 1);
  GraphicsCalculateGamma();
  EXPECT_EQ(GraphicsGammaRampR[10], 10);
  EXPECT_EQ(GraphicsGammaRampG[10], 245);
  ASSERT_EQ(GraphicsConfig("Gamma 1.0"), 1);
}

// A location request through the recorder sets where a dump out starts recording on it.
TEST(ProgramTables, LocatingTheRecorderAsTheDeckSetsTheDumpOutStartFrame) {
  ProgramWireModules();
  static DdrFunctionStruct parked{};
  parked.LocationRequest = [](DdrFunctionStruct*, int32_t* frame) -> int32_t {
    *frame = 1234;
    return 0;
  };
  const DdrStruct saved = Ddr[0];
  const int32_t total = DdrTotal, current = DdrCurrent, device = DdrDevice, none = DdrNone, deck = VtrDevice;
  Ddr[0].valid = 1;
  Ddr[0].device = &parked;
  DdrTotal = 1, DdrNone = 1, DdrCurrent = 0, DdrDevice = 1, VtrDevice = 0;
  DdrRecordStartFrameNumeric.Value = 0;
  VtrLocationRequest(0);
  EXPECT_EQ(DdrFrameNumeric.Value, 1234);
  EXPECT_EQ(VideoDumpOutStartFrame(), 1234);
  Ddr[0] = saved;
  DdrTotal = total, DdrCurrent = current, DdrDevice = device, DdrNone = none, VtrDevice = deck;
}

// A desktop record that is deleted is forgotten by each module that keeps records beside the
// roles: Action's layer lists, the plug-in inputs and the stabilizer's read callbacks. The
// other record stays everywhere.
TEST(ProgramTables, ADeletedClipIsForgottenByTheModulesThatKeepIt) {
  ProgramWireModules();
  const int16_t at = ReelClipCount(0);
  ClipRecord* going = ReelDoAllocateClip(0, 2, -1);
  ClipRecord* staying = ReelDoAllocateClip(0, 2, -1);
  ASSERT_EQ(ReelClipAt(0, at), going);

  ActionLayerList* layers = ActionLayersAllocate();
  ASSERT_NE(layers, nullptr);
  ActionLayersInit(layers, 1);
  layers->Layers[0].Front.ClipPtr = going;
  layers->Layers[0].Matte.ClipPtr = staying;
  layers->Back.ClipPtr = going;

  ClipRecord* inputs[2] = {going, staying};
  int32_t loaded[2] = {7, 8};
  ClipRecord** const savedInputs = BrivoClipPtrs;
  int32_t* const savedLoaded = BrivoCurrentFrame;
  const uint32_t savedMax = BrivoMaxClips;
  BrivoClipPtrs = inputs, BrivoCurrentFrame = loaded, BrivoMaxClips = 2;

  StabStruct* const savedContext = StabilizerContext;
  StabilizerContext = stabOpen(1);
  ASSERT_NE(StabilizerContext, nullptr);
  stabSetCallbacks(StabilizerContext, stReadFrame0, going, stReadFrame1, staying, nullptr, nullptr, nullptr,
                   nullptr, nullptr);

  ClipRecord* const savedContents = ocmArchivesContentsClip;
  ocmArchivesContentsClip = going;
  DissolveInfo.clip[0] = going;
  DissolveInfo.clip[1] = staying;

  ClipDelete(0, at);
  ASSERT_EQ(ReelClipAt(0, at), staying);
  EXPECT_EQ(ocmArchivesContentsClip, nullptr) << "the archives contents clip";
  EXPECT_EQ(DissolveInfo.clip[0], nullptr) << "the dissolve's outgoing clip";
  EXPECT_EQ(DissolveInfo.clip[1], staying);
  EXPECT_EQ(layers->Layers[0].Front.ClipPtr, nullptr);
  EXPECT_EQ(layers->Layers[0].Matte.ClipPtr, staying);
  EXPECT_EQ(layers->Back.ClipPtr, nullptr);
  EXPECT_EQ(inputs[0], nullptr);
  EXPECT_EQ(loaded[0], -1);
  EXPECT_EQ(inputs[1], staying);
  EXPECT_EQ(loaded[1], 8);
  EXPECT_EQ(StabilizerContext->readFrame[0].data, nullptr);
  EXPECT_EQ(StabilizerContext->readFrame[1].data, staying);

  stabClose(StabilizerContext);
  StabilizerContext = savedContext;
  BrivoClipPtrs = savedInputs, BrivoCurrentFrame = savedLoaded, BrivoMaxClips = savedMax;
  ActionLayersDispose(&layers);
  ocmArchivesContentsClip = savedContents;
  DissolveInfo.clip[1] = nullptr;
  ClipDelete(0, at);
}

class ProgramSceneLights : public drawfix::DrawTest {};

// A lit scene draw binds the scene's own light, here one of pure red.
TEST_F(ProgramSceneLights, ALitDrawBindsTheScenesLight) {
  ProgramWireModules();
  CoNode* node = CoLightAllocate(db_, "red");
  ASSERT_NE(node, nullptr);
  CoLight* light = CoLightGet(node);
  CoLightSetAttribute(light, CO_LIGHT_COLOUR_G, 0, 0, 0);
  CoLightSetAttribute(light, CO_LIGHT_COLOUR_B, 0, 0, 0);
  ASSERT_EQ(CoLightIsActive(light), 1);
  startLog();
  CoDrawAll(db_, 0, 1, 0, 0, -1);
  stopLog();
  std::vector<std::vector<double>> defined;
  for (const auto& args : logged("lmdef"))
    if (args.at(0) == DEFLIGHT) defined.push_back(args);
  ASSERT_EQ(defined.size(), 1u);
  EXPECT_EQ(defined[0][3], 1.0) << "red";
  EXPECT_EQ(defined[0][4], 0.0) << "green";
  EXPECT_EQ(defined[0][5], 0.0) << "blue";
}

// The set-up menu refuses to reopen the partition while a transfer moves frames in a process
// of its own: the program tells it of an open tape transfer and of a device that a background
// recorder transfer holds busy.
TEST(ProgramTables, TheSetUpSeesTapeAndBackgroundTransfers) {
  ProgramWireModules();
  ASSERT_EQ(DeviceBusyList, nullptr);
  const int32_t devices = TapeTotalDevices, configured = Tape[0].configured, loadFd = Tape[0].loadFd,
                saveFd = Tape[0].saveFd;
  TapeTotalDevices = 1;
  Tape[0].configured = 1;
  Tape[0].loadFd = Tape[0].saveFd = -1;
  EXPECT_FALSE(SetupTransfersRunning());
  for (int32_t* fd : {&Tape[0].loadFd, &Tape[0].saveFd}) {
    *fd = 7;
    EXPECT_TRUE(SetupTransfersRunning()) << "a tape " << (fd == &Tape[0].loadFd ? "load" : "save");
    *fd = -1;
  }
  DeviceBusy("hostA", "Ethernet Save");
  EXPECT_TRUE(SetupTransfersRunning()) << "a background transfer";
  DeviceNotBusy("hostA");
  EXPECT_FALSE(SetupTransfersRunning());
  TapeTotalDevices = devices, Tape[0].configured = configured, Tape[0].loadFd = loadFd, Tape[0].saveFd = saveFd;
}

// A destructive change of the current partition empties the desktop's reels through the
// set-up's hook whatever the keys: with Shift held and read, the clips on the frames being
// discarded still go, and nothing is listed.
TEST(ProgramTables, TheSetUpEmptiesTheReelsWhateverTheKeys) {
  ProgramWireModules();
  ASSERT_TRUE(ShellNeighbours.ReelsEmpty);
  ReelDoAllocateClip(3, 1, -1);
  ReelDoAllocateClip(17, 2, -1);
  irisgl::detail::pushEvent(LEFTSHIFTKEY, 1);
  KeyboardStatus = 2;
  testing::internal::CaptureStdout();
  ShellNeighbours.ReelsEmpty();
  const std::string listed = testing::internal::GetCapturedStdout();
  irisgl::detail::pushEvent(LEFTSHIFTKEY, 0);
  KeyboardStatus = 0;
  EXPECT_EQ(Reel[3].ClipCount + Reel[17].ClipCount, 0);
  EXPECT_EQ(listed, "");
}

TEST(ProgramTables, KernelsReadTheVideoAndGraphicsStateOfTheirOwners) {
  EXPECT_EQ(BaseNeighbours.VideoFieldDominance, &VideoFieldDominance);
  EXPECT_EQ(BaseNeighbours.VideoBufferY, &VideoBufferY);
  EXPECT_EQ(IpNeighbours.GraphicsAcbuf, &GraphicsAcbuf);
  EXPECT_EQ(IpNeighbours.GraphicsAlpha, &GraphicsAlpha);
  EXPECT_EQ(IpNeighbours.TileCurrent, &TileCurrent);
  EXPECT_EQ(IpNeighbours.TileMarginYY, &TileMarginYY);
  EXPECT_EQ(IpNeighbours.lrectwriteBufferAt, &lrectwriteBufferAt);
  EXPECT_EQ(IpNeighbours.lrectreadBuffer, &lrectreadBuffer);
}

}  // namespace
