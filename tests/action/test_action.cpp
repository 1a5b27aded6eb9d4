// The Action module frame: the configuration line, the state start-up builds, entering from
// the effects menu, the layer load and delete rows, leaving, and the exclusion of texturing
// and multisampling.
#include "action/action.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "action/actionLayer.h"
#include "action/layerDisplay.h"
#include "action/layerLoad.h"
#include "action/layerRows.h"
#include "action/render.h"
#include "base/error.h"
#include "base/eval.h"
#include "channels/channel.h"
#include "frames/frames.h"
#include "imgproc/ip_buffer.h"
#include "model/clip.h"
#include "model/libclip.h"
#include "platform/irisgl/gl.h"
#include "scene/coEditor.h"
#include "scene/coIntList.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "shell/viewer.h"
#include "tests/action/action_fixture.h"
#include "tests/zevezazave/fixtures.h"
#include "zevezazave/frameRefMap.h"

namespace {

using ActionModuleTest = ActionFixture;

TEST_F(ActionModuleTest, ConfigurationLineSetsSetupAndImportDirectoriesAndExtension) {
  ASSERT_EQ(ActionConfig("Action /tmp/setups/action, act"), 1);
  EXPECT_STREQ(ActionDirectory, "/tmp/setups/action");
  EXPECT_STREQ(ActionImportDirectory, "/tmp/setups/action");
  EXPECT_STREQ(ActionExtension, "act");
  // Values too long for their fields are refused and the fields keep what they held.
  std::string longDirectory(1500, 'd'), longExtension(40, 'e');
  char* const saved[2] = {EvalChar[1], EvalChar[2]};
  EvalChar[1] = longDirectory.data();
  EvalChar[2] = longExtension.data();
  ActionPath();
  EvalChar[1] = saved[0];
  EvalChar[2] = saved[1];
  EXPECT_STREQ(ActionDirectory, "/tmp/setups/action");
  EXPECT_STREQ(ActionImportDirectory, "/tmp/setups/action");
  EXPECT_STREQ(ActionExtension, "act");
  ActionDirectory[0] = ActionImportDirectory[0] = '\0';
  std::strcpy(ActionExtension, "action");
}

TEST_F(ActionModuleTest, StartUpBuildsTheStateIntoTheModule) {
  ASSERT_NE(ActionEditor, nullptr);
  EXPECT_EQ(ActionChannelEditor, CoEditorGetChannelEditor(ActionEditor));
  ASSERT_NE(ActionLayers, nullptr);
  EXPECT_EQ(ChGetFather(ActionLayers->channel), CoNodeGetChannel(CoEditorGetRoot(ActionEditor)));
  EXPECT_NE(ActionLayersUsed, nullptr);
  EXPECT_EQ(ActionResultBuffer, FrameA);
  EXPECT_EQ(ActionViewBuffer, FrameB);
  EXPECT_EQ(ActionTextureBuffer, FrameK);
  EXPECT_EQ(ActionSpareBuffer, FrameJ);
  // The schematic has the single-buffered viewer, every other view the other one.
  ASSERT_NE(ActionViewers[0], ActionViewers[1]);
  for (int32_t camera = 0; camera <= 4; ++camera) {
    ActionCurrentSettings.CurrentCamera = camera;
    EXPECT_EQ(ActionCurrentViewer(), ActionViewers[camera == 4 ? 0 : 1]) << "camera " << camera;
  }
  ActionCurrentSettings.CurrentCamera = 0;

  // Surfaces report the pictures and shadows they took to the layers.
  ActionLayerRecord(1, NewClip(2), NewClip(2));
  CoSurfaceState* surfaces = CoSurfaceGetState();
  ASSERT_NE(surfaces, nullptr);
  ASSERT_NE(surfaces->layerLoadedCallback, nullptr);
  surfaces->layerLoadedCallback(1, 1);
  EXPECT_EQ(ActionLayers->Layers[1].ShadowTaken, 1);
  EXPECT_EQ(ActionLayers->Layers[1].ImageTaken, 0);
}

// The frame count is the longest input, the current frame the front's own plus one; layer 0
// takes the front and the matte, the back the back, and the layer rows show layer 0's modes
// whether or not the scene already maps layers.
TEST_F(ActionModuleTest, EnteringBindsThePickedClips) {
  for (const bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "scene with a surface" : "empty scene");
    if (mapped) {
      ASSERT_NE(CoNodeAllocate(Scene(), "image1", CO_NODE_SURFACE, 1), nullptr);
    }
    asked.clear();
    ActionFrontMode = ActionMatteMode = 7;
    picks.push_back({30, 50, 10, 4});
    ActionEffects();
    EXPECT_EQ(asked, (std::vector<std::pair<int16_t, int16_t>>{{39, 6}}));
    EXPECT_EQ(ActionFramesNumeric.Value, 50);
    EXPECT_EQ(ActionFrameNumeric.Value, 5);
    EXPECT_EQ(ActionFrameNumeric.Max, 50);
    EXPECT_EQ(ActionLayerGetCurrent(), 0);
    const ActionLayer* layer = ActionLayerGetFromIndex(0);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Front.ClipPtr, FrontClipPtr);
    EXPECT_EQ(layer->Matte.ClipPtr, MatteClipPtr);
    EXPECT_STREQ(layer->Front.ClipName, FrontClipPtr->Name);
    EXPECT_EQ(ActionLayers->Back.ClipPtr, BackClipPtr);
    EXPECT_EQ(ActionFrontMode, 1);
    EXPECT_EQ(ActionMatteMode, 1);
    EXPECT_EQ(CurrentFrontFrame, -1);
  }
}

TEST_F(ActionModuleTest, CancelledPickAbandonsEnteringAndChangesNothing) {
  ActionFrameNumeric.Value = 3;
  EXPECT_THROW(ActionEffects(), ErrorUnwind);
  EXPECT_THROW(ActionSame(), ErrorUnwind);
  EXPECT_EQ(asked, (std::vector<std::pair<int16_t, int16_t>>{{39, 6}, {32, 6}}));
  EXPECT_EQ(ActionFrameNumeric.Value, 3);
  EXPECT_EQ(ActionLayerGetCurrent(), -1);
}

// An empty clip still leaves one frame to work on.
TEST_F(ActionModuleTest, EnteringWithEmptyClipsKeepsOneFrame) {
  picks.push_back({0, 0, 0, 0});
  ActionEffects();
  EXPECT_EQ(ActionFramesNumeric.Value, 1);
  EXPECT_EQ(ActionFrameNumeric.Max, 1);
}

// Entering again with the same clips over a real frame store of 64 x 48 frames, after another
// module used Action's layer and back buffers as its own work space: clip objects on the desktop
// found by name, and plain desktop records, which have no identity to be found by.
class ActionSameTest : public ActionFixture {
 protected:
  static constexpr size_t Bytes = size_t(64) * 48 * 4;

  void SetUp() override {
    ActionFixture::SetUp();
    PointArenaAt(dir.path);
    const std::string device = dir.path + "/volume", clipsDir = dir.path + "/clips";
    mkdir(clipsDir.c_str(), 0700);
    ASSERT_EQ(OpenVolume(device.c_str(), uint64_t(4) << 20, 1, 1), 0);
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clipsDir.c_str(), 60 * 19, uint32_t(GetVolumeHeaderDiskBlockSize()), 64,
                               48, 3, 1.0f, 1.0f, 3, 0),
              0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    ASSERT_EQ(OpenPartition(0), 0);
    opened = true;
    ReelInit();
    ModelNeighbours = ModelNeighbourHooks{};
    ModelNeighbours.incFrameRef = [](int32_t f) { incFrameRef(f); };
    ModelNeighbours.decFrameRef = [](int32_t f) { decFrameRef(f); };
    ModelNeighbours.allocFreeFrame = [] { return allocFreeFrame(); };
    DesktopWireModelHooks(ModelNeighbours);
    ShellNeighbours.clipMgtFindClip = [](const c_PbUId*, const char* name) -> MoClip* {
      for (int16_t r = 0; r < ReelCount; ++r)
        for (int16_t c = 0; c < Reel[r].ClipCount; ++c)
          if (MoClip* obj = Clip[r][c]->SoftClip; obj && name && std::strcmp(SoftClipGetName(obj, 0), name) == 0)
            return obj;
      return nullptr;
    };
    saved[0] = FramePixelSize, saved[1] = FrameByteSize, saved[2] = FrameBufferSize;
    FramePixelSize = 64 * 48, FrameByteSize = FramePixelSize * 3, FrameBufferSize = FramePixelSize * 4;
    savedWork = IP_Buffer, savedUsed = ActionLayersUsed, savedProcessors = ActionLayerProcessors;
    work.assign(Bytes, 0);
    IP_Buffer = work.data();
    // Every bound layer is brought to the frame, whatever the scene shows; nothing keys or corrects.
    ActionLayersUsed = nullptr;
    ActionLayerProcessors = {nullptr, nullptr, nullptr, nullptr};
    ActionServices = ActionFrameServices{};
  }

  void TearDown() override {
    ActionLayersUsed = savedUsed, ActionLayerProcessors = savedProcessors, IP_Buffer = savedWork;
    FramePixelSize = saved[0], FrameByteSize = saved[1], FrameBufferSize = saved[2];
    ShellNeighbours.clipMgtFindClip = nullptr;
    RemoveObjects();
    ReelInit();
    ModelNeighbours = ModelNeighbourHooks{};
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    if (opened) CloseVolume();
    ActionFixture::TearDown();
  }

  static void RemoveObjects() {
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) {
        MoClip* obj = Clip[r][Reel[r].ClipCount - 1]->SoftClip;
        obj->ref();
        obj->removeFromDesktop();
        obj->unref();
      }
  }
  // Stored frames of n pictures, every byte of picture k being first + k.
  static std::vector<int32_t> Store(int32_t n, uint8_t first) {
    std::vector<int32_t> numbers;
    for (int32_t k = 0; k < n; ++k) {
      numbers.push_back(allocFreeFrame());
      std::vector<uint8_t> picture(Bytes, uint8_t(first + k));
      WriteFrame(numbers.back(), picture.data());
    }
    return numbers;
  }
  // A clip object on reel 0 named `name` whose frames show Store(n, first).
  static ClipRecord* Object(const char* name, int32_t n, uint8_t first) {
    ClipRecord* rec = SoftAllocateClip(SoftVSourceCreate(), 0, n, -1);
    SoftClipSetName(rec->SoftClip, name);
    const std::vector<int32_t> numbers = Store(n, first);
    for (int32_t k = 0; k < n; ++k) rec->Frame[k].No = numbers[size_t(k)];
    return rec;
  }
  // A plain desktop record whose frames show Store(n, first).
  ClipRecord* Plain(int32_t n, uint8_t first) {
    ClipRecord* rec = NewClip(n);
    entries.emplace_back();
    for (int32_t no : Store(n, first)) entries.back().push_back(ClipFrame{}), entries.back().back().No = no;
    rec->Frame = entries.back().data();
    return rec;
  }

  ScratchDir dir;
  bool opened = false;
  std::vector<std::vector<ClipFrame>> entries;
  std::vector<uint8_t> work;
  ActionLayerProcessing savedProcessors{};
  CoIntList* savedUsed = nullptr;
  void* savedWork = nullptr;
  int32_t saved[3] = {};
};

// Each case leaves Action on a frame and comes back on one whose clip frames are those it had
// loaded: the same frame, stills, or layers locked to a frame.
TEST_F(ActionSameTest, ComingBackReadsThePicturesAnotherModuleOverwrote) {
  struct Case {
    const char* name;
    int32_t frames, left, back, lock;  // clip length, frame left and frame come back to, layer lock
  };
  for (const Case& c : {Case{"same frame", 3, 2, 2, -1}, Case{"stills", 1, 1, 3, -1}, Case{"locked", 3, 1, 3, 2}}) {
    SCOPED_TRACE(c.name);
    RemoveObjects();
    ActionLayersInit(ActionLayers, 1);
    ClipRecord* back = Object("bg", c.frames, 200);
    ClipRecord* plainFront = Plain(c.frames, 10);
    ClipRecord* plainMatte = Plain(c.frames, 40);
    ClipRecord* objectFront = Object("plate", c.frames, 70);
    ClipRecord* objectMatte = Object("key", c.frames, 100);
    ActionLayerRecordBack(back);
    ActionLayerRecord(1, plainFront, plainMatte);
    ActionLayerRecord(2, objectFront, objectMatte);
    ActionLayer& plain = ActionLayers->Layers[1];
    ActionLayer& object = ActionLayers->Layers[2];
    plain.Front.Lock = plain.Matte.Lock = object.Front.Lock = object.Matte.Lock = c.lock;
    ActionFramesNumeric.Value = ActionFrameNumeric.Max = 3;
    ActionFrameNumeric.Value = c.left;
    ActionLayersLoadFrame(c.left, 1);
    // The clip frame each picture shows on both frames.
    const int32_t k = c.lock != -1 ? c.lock - 1 : std::min(c.back, c.frames) - 1;
    ASSERT_EQ(plain.Front.Buffer[0], 10 + k);
    ASSERT_EQ(object.Matte.Buffer[0], 100 + k);

    // Another module shows the clips at that frame in buffers of its own, works in Action's,
    // and leaves the desktop's record naming the frames it read.
    for (uint8_t* b : {plain.Front.Buffer, plain.Matte.Buffer, object.Front.Buffer, object.Matte.Buffer,
                       ActionLayers->Back.Buffer})
      std::memset(b, 0xEE, Bytes);
    CurrentFrontFrame = objectFront->Frame[k].No;
    CurrentMatteFrame = objectMatte->Frame[k].No;
    CurrentBackFrame = back->Frame[std::min(c.back, c.frames) - 1].No;

    picks.push_back({-1, -1, -1, 0});
    ActionFrameNumeric.Value = c.back;
    ActionSame();
    EXPECT_EQ(plain.Front.Buffer[0], 10 + k);
    EXPECT_EQ(plain.Matte.Buffer[0], 40 + k);
    EXPECT_EQ(object.Front.Buffer[0], 70 + k);
    EXPECT_EQ(object.Matte.Buffer[0], 100 + k);
    EXPECT_EQ(ActionLayers->Back.Buffer[0], 200 + std::min(c.back, c.frames) - 1);
    EXPECT_EQ(plain.Front.Buffer[FrameByteSize - 1], 10 + k);
  }
}

// A clip bound as the front, the matte or the back leaves the desktop (emptied by a short load
// and swept): the module's list and a setup's list kept for another module lose the binding but
// keep the clip's name and identity, the layer lists as missing, the next frame reads neither
// clip of a layer that lost one, and a clip of that name put back is found again by Same.
TEST_F(ActionSameTest, AClipLeavingTheDesktopIsUnboundAndFoundAgain) {
  struct HookInstalled {
    HookInstalled() { ClipRecordGoingHook = ActionLayerClipGoing; }
    ~HookInstalled() { ClipRecordGoingHook = nullptr; }
  } hook;
  enum Which { FrontGoes, MatteGoes, BackGoes };
  struct Case {
    const char* name;
    Which goes;
    const char* listed;
    uint32_t colour;
    uint8_t front, matte, back;  // first byte of each buffer at frame 5
  };
  const Case cases[] = {
      {"front", FrontGoes, "plate / key (6)", 0x2D2DD9u, 70, 100, 204},
      {"matte", MatteGoes, "plate (6) / key", 0x2D2DD9u, 70, 100, 204},
      {"back", BackGoes, "plate (6) / key (6)", 0u, 74, 104, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveObjects();
    ActionLayersInit(ActionLayers, 1);
    ClipRecord* back = Object("bg", 6, 200);
    ClipRecord* front = Object("plate", 6, 70);
    ClipRecord* matte = Object("key", 6, 100);
    FrontClipPtr = front, FrontFrames = &front->Frames, FrontFramePtr = front->Frame, FrontReel = 0, FrontClip = 1;
    MatteClipPtr = matte, MatteFrames = &matte->Frames, MatteFramePtr = matte->Frame, MatteReel = 0, MatteClip = 2;
    BackClipPtr = back, BackFrames = &back->Frames, BackFramePtr = back->Frame, BackReel = 0, BackClip = 0;
    picks.push_back({-1, -1, -1, 0});
    ActionEffects();
    ActionLayersLoadFrame(1, 1);
    ActionLayerList* live = ActionLayers;
    ActionLayerList* kept = ActionLayersAllocate();
    ASSERT_NE(kept, nullptr);
    ActionLayersInit(kept, 1);
    ActionLayers = kept;
    ActionLayerRecord(1, front, matte);
    ActionLayerRecordBack(back);
    ActionLayers = live;

    ClipRecord* gone = c.goes == FrontGoes ? front : c.goes == MatteGoes ? matte : back;
    for (int32_t k = 0; k < gone->Frames; ++k) decFrameRef(gone->Frame[k].No);
    gone->Frames = 0;
    ReelRemoveEmptyClips();
    ASSERT_EQ(Reel[0].ClipCount, 2);

    const struct {
      const ActionLayerClip &front, &matte, &back;
    } lists[] = {{live->Layers[0].Front, live->Layers[0].Matte, live->Back},
                 {kept->Layers[1].Front, kept->Layers[1].Matte, kept->Back}};
    for (const auto& l : lists) {
      EXPECT_EQ(l.front.ClipPtr, c.goes == FrontGoes ? nullptr : front);
      EXPECT_EQ(l.matte.ClipPtr, c.goes == MatteGoes ? nullptr : matte);
      EXPECT_EQ(l.back.ClipPtr, c.goes == BackGoes ? nullptr : back);
      EXPECT_STREQ(l.front.ClipName, "plate");
      EXPECT_STREQ(l.matte.ClipName, "key");
      EXPECT_STREQ(l.back.ClipName, "bg");
      EXPECT_NE(l.front.ClipID.host, 0);
      EXPECT_NE(l.back.ClipID.host, 0);
    }
    ActionLayersDispose(&kept);
    EXPECT_EQ(ActionLayerIsPresent(&live->Layers[0]), c.goes == BackGoes ? 1 : 0);
    char text[200];
    uint32_t colour = 0;
    EXPECT_EQ(ActionLayerListDescribe(0, text, sizeof text, &colour), 1);
    EXPECT_STREQ(text, c.listed);
    EXPECT_EQ(colour, c.colour);

    ActionFrameNumeric.Value = 5;
    ActionLayersLoadFrame(5, 1);
    ActionLayer& layer = live->Layers[0];
    EXPECT_EQ(layer.Front.Buffer[0], c.front);
    EXPECT_EQ(layer.Matte.Buffer[0], c.matte);
    EXPECT_EQ(live->Back.Buffer[0], c.back);

    // Put back under its name, the clip is bound again.
    ClipRecord* again = Object(c.goes == FrontGoes ? "plate" : c.goes == MatteGoes ? "key" : "bg", 6, 30);
    picks.push_back({-1, -1, -1, 0});
    ActionSame();
    EXPECT_EQ(c.goes == FrontGoes ? layer.Front.ClipPtr : c.goes == MatteGoes ? layer.Matte.ClipPtr : live->Back.ClipPtr,
              again);
    EXPECT_EQ(ActionLayerIsPresent(&layer), 1);
  }
}

class ActionLayerRowsTest : public ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    // The clip pick runs in a menu the row pushed; the row returns from it.
    PushMenu(0);
  }
  void TearDown() override {
    while (MenuStackPointer > 0) PushMenu(-1);
    ActionLayerListTop = 0;
    ActionFixture::TearDown();
  }

  // The row of the module's menu table named so, null when there is none.
  static const MenuFunctionRecord* Row(const char* name) {
    for (const MenuFunctionRecord* r = ActionMenuFunctions; r->Kind != MENU_END; ++r)
      if (std::strcmp(r->Name, name) == 0) return r;
    return nullptr;
  }
};

TEST_F(ActionLayerRowsTest, LoadingWithoutACurrentLayerIsRefusedBeforeAnyPick) {
  try {
    ActionLoadLayerCheck();
    FAIL() << "no error";
  } catch (const ErrorUnwind& e) {
    EXPECT_EQ(e.number, 455);
  }
  EXPECT_TRUE(asked.empty());
}

TEST_F(ActionLayerRowsTest, LoadingBindsTheCurrentLayerOnlyWhenClipsWerePicked) {
  ActionLayerSetCurrent(1, &ActionFrontMode, &ActionMatteMode, &ActionCropMode);
  ActionLoadLayerCheck();
  EXPECT_EQ(ActionLoadLayerPick(), 0);
  EXPECT_EQ(ActionLayerGetFromIndex(1), nullptr);
  EXPECT_EQ(MenuStackPointer, 0);

  PushMenu(0);
  picks.push_back({12, -1, 12, 0});
  EXPECT_EQ(ActionLoadLayerPick(), 1);
  EXPECT_EQ(asked.back(), (std::pair<int16_t, int16_t>{5, 2}));
  const ActionLayer* layer = ActionLayerGetFromIndex(1);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->Front.ClipPtr, FrontClipPtr);
  EXPECT_EQ(layer->Matte.ClipPtr, MatteClipPtr);
  EXPECT_EQ(MenuStackPointer, 0);

  ActionDeleteLayer();
  EXPECT_EQ(ActionLayerGetFromIndex(1), nullptr);
  EXPECT_EQ(ActionLayerGetCurrent(), -1);
}

// The layer list row drawn in a canvas of 300 x 250: a pick makes the layer under the pointer
// current, also after the current one was deleted, so that a layer can be loaded again; the
// scroll rows move the rows the list shows.
TEST_F(ActionLayerRowsTest, TheLayerListRowsPickAndScrollTheLayerToLoad) {
  const MenuFunctionRecord* list = Row("ActionLayerList");
  const MenuFunctionRecord* up = Row("ActionLayerUp");
  const MenuFunctionRecord* down = Row("ActionLayerDown");
  ASSERT_NE(list, nullptr);
  ASSERT_NE(up, nullptr);
  ASSERT_NE(down, nullptr);
  ASSERT_NE(list->Display, nullptr);
  // The canvas and the pointer go back as they were however the test ends.
  struct Restore {
    int16_t canvas[4] = {ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop};
    int32_t pointer[2] = {getvaluator(MOUSEX), getvaluator(MOUSEY)};
    ~Restore() {
      ButtonCanvasLeft = canvas[0], ButtonCanvasRight = canvas[1];
      ButtonCanvasBottom = canvas[2], ButtonCanvasTop = canvas[3];
      setvaluator(MOUSEX, short(pointer[0]), -32768, 32767);
      setvaluator(MOUSEY, short(pointer[1]), -32768, 32767);
    }
  } restore;
  ButtonCanvasLeft = 10, ButtonCanvasRight = 310, ButtonCanvasBottom = 20, ButtonCanvasTop = 270;
  list->Display();
  // Row r has its baseline at height - 30 - 25 r and is picked up to 20 units above it.
  auto pickRow = [list](int r) {
    setvaluator(MOUSEX, 100, 0, 639);
    setvaluator(MOUSEY, short(20 + 250 - 30 - 25 * r + 10), 0, 479);
    list->Action();
  };
  ASSERT_EQ(ActionLayers->MaxLayers, 3);
  ClipRecord* first = NewClip(5);
  ActionLayerRecord(0, first, first);
  ActionLayerRecord(2, NewClip(5), NewClip(5));
  ActionLayers->Layers[2].FrontMode = 2;
  ActionLayers->Layers[2].Front.Slip = 7;

  // The rows show the picked layer.
  pickRow(2);
  EXPECT_EQ(ActionLayerGetCurrent(), 2);
  EXPECT_EQ(ActionFrontMode, 2);
  EXPECT_EQ(ActionLayerFrontSlipNumeric.Value, 7);

  // An empty slot picked takes the next load; the others keep theirs.
  pickRow(1);
  EXPECT_EQ(ActionLayerGetCurrent(), 1);
  EXPECT_EQ(ActionFrontMode, 0);
  ActionLoadLayerCheck();
  picks.push_back({12, -1, 12, 0});
  EXPECT_EQ(ActionLoadLayerPick(), 1);
  ASSERT_NE(ActionLayerGetFromIndex(1), nullptr);
  EXPECT_EQ(ActionLayerGetFromIndex(1)->Front.ClipPtr, FrontClipPtr);
  EXPECT_EQ(ActionLayerGetFromIndex(0)->Front.ClipPtr, first);

  // After a delete there is no current layer until one is picked; a pick below the last
  // layer picks none.
  ActionDeleteLayer();
  ASSERT_EQ(ActionLayerGetCurrent(), -1);
  pickRow(3);
  EXPECT_EQ(ActionLayerGetCurrent(), -1);
  pickRow(0);
  EXPECT_EQ(ActionLayerGetCurrent(), 0);
  EXPECT_NO_THROW(ActionLoadLayerCheck());
  PushMenu(0);
  picks.push_back({12, -1, 12, 0});
  EXPECT_EQ(ActionLoadLayerPick(), 1);
  EXPECT_EQ(ActionLayerGetFromIndex(0)->Front.ClipPtr, FrontClipPtr);

  // A longer list scrolls by four: its first row is then layer 4.
  ActionLayers->MaxLayers = 20;
  down->Action();
  EXPECT_EQ(ActionLayerListTop, 4);
  pickRow(0);
  EXPECT_EQ(ActionLayerGetCurrent(), 4);
  up->Action();
  EXPECT_EQ(ActionLayerListTop, 0);
}

TEST_F(ActionLayerRowsTest, BackIsTheCallersWhileWorkingForAnotherModule) {
  ActionCurrentSettings.Indirect = 1;
  try {
    ActionLoadBackLayerCheck();
    FAIL() << "no error";
  } catch (const ErrorUnwind& e) {
    EXPECT_EQ(e.number, 459);
  }
  EXPECT_EQ(ActionLoadBackLayerPick(), 0);
  EXPECT_TRUE(asked.empty());

  ActionCurrentSettings.Indirect = 0;
  ActionLoadBackLayerCheck();
  picks.push_back({-1, 20, -1, 0});
  EXPECT_EQ(ActionLoadBackLayerPick(), 1);
  EXPECT_EQ(asked.back(), (std::pair<int16_t, int16_t>{2, 2}));
  EXPECT_EQ(ActionLayers->Back.ClipPtr, BackClipPtr);
  EXPECT_EQ(ActionLayers->Back.Lock, -1);
}

TEST_F(ActionModuleTest, LeavingRemovesTheHooksAndEndsAnIndirectEdit) {
  IdleFunction = [] {};
  MenuGhostFunction = [](int32_t) {};
  ActionEnd();
  EXPECT_EQ(IdleFunction, nullptr);
  EXPECT_EQ(MenuGhostFunction, nullptr);

  PushMenu(0);
  ActionCalledIndirect = 1;
  ActionEnd();
  EXPECT_EQ(ActionCalledIndirect, 0);
  EXPECT_EQ(MenuStackPointer, 0);  // back in the caller's menu

  // Left by an item that returns to the menu before it itself, the row leaves that to it.
  MenuItemRecord done{};
  done.Bits = ITEM_POP;
  MenuItemRecord* const picked = PickItem;
  PickItem = &done;
  PushMenu(0);
  ActionCalledIndirect = 1;
  ActionEnd();
  PickItem = picked;
  EXPECT_EQ(ActionCalledIndirect, 0);
  EXPECT_EQ(MenuStackPointer, 1);
  PushMenu(-1);
}

// Where the graphics cannot texture and multisample at once, switching one on switches the
// other off.
TEST_F(ActionModuleTest, TexturingAndMultisamplingExcludeEachOther) {
  ASSERT_FALSE(GraphicsMSandTexture());
  ActionCurrentSettings.TextureMode = 1;
  GraphicsMultiSampleEnable = 1;
  ActionMultiSampleStateChange();
  EXPECT_EQ(ActionCurrentSettings.TextureMode, 0);
  EXPECT_EQ(GraphicsMultiSampleEnable, 1);

  ActionCurrentSettings.TextureMode = 1;
  ActionTextureModeChange();
  EXPECT_EQ(GraphicsMultiSampleEnable, 0);
  EXPECT_EQ(ActionCurrentSettings.TextureMode, 1);

  // Either alone stays on.
  ActionMultiSampleStateChange();
  EXPECT_EQ(ActionCurrentSettings.TextureMode, 1);
}

}  // namespace
