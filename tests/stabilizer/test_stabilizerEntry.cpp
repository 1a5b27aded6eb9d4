// The module's entry: its configuration line, the buffers each mode lends, the frame read and
// write callbacks, and Select and Same with their saved selections.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "base/eval.h"

#include "tests/stabilizer/module_fixture.h"

namespace {

using stab_test::StabModule;

void resetPaths() {
  std::strcpy(StabilizerDirectory, "~/stabilizer");
  std::strcpy(StabilizerExtension, "stabilizer");
}

TEST(StabilizerConfigTest, LineSetsTheDirectoryAndExtension) {
  resetPaths();
  EXPECT_EQ(StabilizerConfig("Dve /film/dve,dve"), 0);
  EXPECT_STREQ(StabilizerDirectory, "~/stabilizer");
  EXPECT_EQ(StabilizerConfig("Stabilizer /film/stab,stb"), 1);
  EXPECT_STREQ(StabilizerDirectory, "/film/stab");
  EXPECT_STREQ(StabilizerExtension, "stb");
  resetPaths();
}

// The arguments as the parser hands them on: a value too long for its field is refused and
// the field keeps its value; the other argument is still taken.
TEST(StabilizerConfigTest, KeepsEveryValueTooLongForItsField) {
  std::string dir1023(1023, 'd'), dir1024(1024, 'd'), ext19(19, 'e'), ext20(20, 'e'), a = "/a", x = "x";
  struct Case {
    std::string *directory, *extension;
    const char *keptDirectory, *keptExtension;
  } cases[] = {
      {&dir1023, &ext19, dir1023.c_str(), ext19.c_str()},
      {&dir1024, &x, "~/stabilizer", "x"},
      {&a, &ext20, "/a", "stabilizer"},
  };
  for (const Case& c : cases) {
    resetPaths();
    EvalChar[1] = c.directory->data();
    EvalChar[2] = c.extension->data();
    StabilizerPath();
    EXPECT_STREQ(StabilizerDirectory, c.keptDirectory) << c.directory->size();
    EXPECT_STREQ(StabilizerExtension, c.keptExtension) << c.extension->size();
  }
  EvalChar[1] = EvalChar[2] = nullptr;
  resetPaths();
}

// Every mode lends areas that lie inside the seventeen buffers and never overlap.
TEST(StabilizerLayoutTest, LentAreasAreDisjointAndInsideThePool) {
  const uint64_t P = 720 * 486, buffer = 4 * P;
  for (int32_t mode : {0, 1, 2}) {
    const StabBufferLayout l = stBufferLayout(mode, P);
    ASSERT_GT(l.count, 0);
    for (int32_t i = 0; i < l.count; ++i) {
      const uint64_t a0 = uint64_t(l.area[i].buffer) * buffer, a1 = a0 + l.area[i].bytes;
      EXPECT_LE(a1, MemoryNamedBuffers * buffer) << "mode " << mode << " area " << i;
      for (int32_t j = i + 1; j < l.count; ++j) {
        const uint64_t b0 = uint64_t(l.area[j].buffer) * buffer, b1 = b0 + l.area[j].bytes;
        EXPECT_TRUE(a1 <= b0 || b1 <= a0) << "mode " << mode << " areas " << i << " and " << j;
      }
    }
  }
  EXPECT_EQ(stBufferLayout(3, P).count, 0);
}

TEST_F(StabModule, StabilisingLendsTheFftAreaClearOfThePatches) {
  enterStabilising(4);
  const uint8_t* fft0 = ctx->fftBuffer;
  const uint8_t* fft1 = fft0 + ctx->fftBufferSize;
  EXPECT_EQ(ctx->fftBufferSize, 40 * P);
  EXPECT_EQ(fft0, FrameE);
  // The patch area starts at the first tracker's patch; every tracker's lies inside it.
  const uint8_t* patch0 = ctx->trackers[0].patchBuffer;
  const uint8_t* patch1 = patch0 + ctx->patchBufferSize;
  ASSERT_NE(patch0, nullptr);
  EXPECT_TRUE(patch0 >= fft1 || patch1 <= fft0);
  EXPECT_LE(patch1, FrameQ + 4 * P);
  for (int i = 1; i < ctx->nbTrackers; ++i) {
    EXPECT_GE(ctx->trackers[i].patchBuffer, patch0) << "tracker " << i;
    EXPECT_LT(ctx->trackers[i].patchBuffer, patch1) << "tracker " << i;
  }
}

TEST_F(StabModule, ReadCallbacksClampToTheClipAndReadOnce) {
  enterStabilising(3);
  std::vector<uint8_t> buffer(size_t(P) * 3);
  served.clear();
  EXPECT_EQ(stReadFrame1(ctx, 7, buffer.data()), 1);
  EXPECT_EQ(stReadFrame1(ctx, 3, buffer.data()), 0);
  EXPECT_EQ(stReadFrame1(ctx, 2, buffer.data()), 1);
  EXPECT_EQ(served, (std::vector<int32_t>{1002, 1001}));
  EXPECT_EQ(ctx->loadedFrame[1], 1001);
}

TEST_F(StabModule, WritingAFrameGrowsOneNewClipPerEntry) {
  enterStabilising(10);
  std::vector<uint8_t> buffer(size_t(P) * 3);
  EXPECT_EQ(stWriteFrame(ctx, 5, buffer.data()), 1);
  ClipRecord* result = static_cast<ClipRecord*>(ctx->writeData);
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->Frames, 5);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(result->Frame[i].No, 8) << i;
  EXPECT_EQ(result->Frame[4].No, 5000);
  stWriteFrame(ctx, 5, buffer.data());
  stWriteFrame(ctx, 2, buffer.data());
  EXPECT_EQ(result->Frames, 5);
  EXPECT_EQ(result->Frame[1].No, 5001);
  EXPECT_EQ(written, (std::vector<int32_t>{5000, 5000, 5001}));
  const int16_t clips = ReelClipCount(DestinationReel);
  EXPECT_EQ(ReelClipAt(DestinationReel, DestinationClip), result);
  // A new entry starts a new result clip.
  stStart(0);
  stWriteFrame(ctx, 1, buffer.data());
  EXPECT_NE(ctx->writeData, nullptr);
  EXPECT_NE(ctx->writeData, result);
  EXPECT_EQ(ReelClipCount(DestinationReel), clips + 1);
}

// The store runs out at the third frame: the clip keeps exactly the two frames written, and an
// entry already written is still rewritten in place, as it needs no new frame.
TEST_F(StabModule, AFullStoreLeavesTheClipWithTheFramesWritten) {
  enterStabilising(10);
  std::vector<uint8_t> buffer(size_t(P) * 3);
  static int32_t left;
  left = 2;
  ModelNeighbours.allocFreeFrame = [] { return left-- > 0 ? nextFree++ : -1; };
  stWriteFrame(ctx, 1, buffer.data());
  stWriteFrame(ctx, 2, buffer.data());
  ClipRecord* result = static_cast<ClipRecord*>(ctx->writeData);
  ASSERT_NE(result, nullptr);
  struct Case {
    int32_t frame, error;
  } cases[] = {{3, 113}, {6, 113}, {2, 0}};
  for (const Case& c : cases) {
    static int32_t frame;
    frame = c.frame;
    static StabStruct* context;
    context = ctx;
    EXPECT_EQ(errorOf([] {
                std::vector<uint8_t> b(size_t(P) * 3);
                stWriteFrame(context, frame, b.data());
              }),
              c.error)
        << "frame " << c.frame;
    ASSERT_EQ(result->Frames, 2) << "frame " << c.frame;
    EXPECT_EQ(result->Frame[0].No, 5000);
    EXPECT_EQ(result->Frame[1].No, 5001);
  }
  EXPECT_EQ(written, (std::vector<int32_t>{5000, 5001, 5001}));
}

// The result clip's entries cannot grow (here they would pass the int range, as a failed
// allocation would refuse them): the write fails, and the store frame taken for the new entry
// goes back to the store, as no entry names it.
TEST_F(StabModule, AClipThatCannotGrowGivesItsNewFrameBack) {
  enterStabilising(10);
  std::vector<uint8_t> buffer(size_t(P) * 3);
  stWriteFrame(ctx, 1, buffer.data());
  auto* result = static_cast<ClipRecord*>(ctx->writeData);
  ASSERT_NE(result, nullptr);
  static std::vector<int32_t> taken, givenBack;
  taken.clear(), givenBack.clear();
  ModelNeighbours.allocFreeFrame = [] {
    taken.push_back(nextFree);
    return nextFree++;
  };
  ModelNeighbours.decFrameRef = [](int32_t no) { givenBack.push_back(no); };
  const int32_t frames = result->Frames, allocated = result->Allocated;
  result->Frames = result->Allocated = INT32_MAX - 5;
  static StabStruct* context;
  context = ctx;
  const int32_t error = errorOf([] {
    std::vector<uint8_t> b(size_t(P) * 3);
    stWriteFrame(context, INT32_MAX - 1, b.data());
  });
  EXPECT_EQ(result->Frames, INT32_MAX - 5);
  result->Frames = frames, result->Allocated = allocated;
  EXPECT_EQ(error, 323);
  EXPECT_EQ(taken, std::vector<int32_t>{5001});
  EXPECT_EQ(givenBack, taken) << "store frames taken that no clip entry names";
  EXPECT_EQ(written, std::vector<int32_t>{5000});
}

// Compositing with a matte clip of one, two or three frames against a three-frame front:
// every front frame takes the matte its frame reads as alpha, also when the matte read
// reports the frame it already holds (a still matte, or the last frame of a shorter one).
TEST_F(StabModule, EveryFrontFrameTakesTheMatteAsAlpha) {
  const int32_t pixels = FramePixelSize;
  FramePixelSize = int32_t(P);
  // Front and back frames 1000.. are filled with 10 + their index, matte frames 2000.. with
  // 200 + theirs.
  ModelNeighbours.ReadFrame = [](int32_t no, void* b) {
    std::memset(b, no >= 2000 ? 200 + (no - 2000) : 10 + (no - 1000), size_t(P) * 3);
  };
  for (int32_t matteFrames : {1, 2, 3}) {
    SCOPED_TRACE("matte of " + std::to_string(matteFrames) + " frames");
    FrontClipPtr = clip(1, 3);
    FrontFrames = &FrontClipPtr->Frames;
    BackClipPtr = clip(2, 3);
    BackFrames = &BackClipPtr->Frames;
    MatteClipPtr = clip(3, matteFrames);
    for (int32_t i = 0; i < matteFrames; ++i) MatteClipPtr->Frame[i].No = 2000 + i;
    FrontFrame = BackFrame = 0;
    stStart(1);
    ASSERT_EQ(ctx->mode, StabModeCompositing);
    const uint8_t* front = ctx->image[0].buffer;
    for (int32_t frame = 1; frame <= 3; ++frame) {
      if (frame > 1) uiStepForward();
      ASSERT_EQ(ctx->currentFrame, frame);
      const int32_t alpha = 200 + std::min(frame, matteFrames) - 1;
      for (size_t at : {size_t(0), size_t(P / 2), size_t(P - 1)}) {
        EXPECT_EQ(int(front[at * 4]), alpha) << "frame " << frame << " pixel " << at;
        EXPECT_EQ(int(front[at * 4 + 1]), 10 + frame - 1) << "frame " << frame << " pixel " << at;
      }
    }
    stabFlush(ctx, StabFlushAll);
  }
  FramePixelSize = pixels;
}

// A clip the entry lent the read callbacks leaves the desktop (deleted, or emptied by a short
// load and swept): its callback reads nothing from then on, and the next frame reads only the
// clips still there.
TEST_F(StabModule, AClipLeavingTheDesktopIsReadNoMore) {
  struct HookInstalled {
    HookInstalled() { ClipRecordGoingHook = stClipGoing; }
    ~HookInstalled() { ClipRecordGoingHook = nullptr; }
  } hook;
  enum Role { Front, Back, Matte };
  struct Case {
    const char* name;
    int32_t mode;
    Role goes;
    bool swept;
    std::vector<int32_t> served;  // at frame 5
  };
  const Case cases[] = {
      {"stabilising, the front deleted", 0, Front, false, {}},
      {"stabilising, the front swept", 0, Front, true, {}},
      {"compositing, the back swept", 1, Back, true, {1004, 3004}},
      {"compositing, the matte deleted", 1, Matte, false, {1004, 2004}},
      {"compositing, the front deleted", 1, Front, false, {2004, 3004}},
  };
  const int32_t pixels = FramePixelSize;
  FramePixelSize = int32_t(P);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Front frames 1000.., back 2000.., matte 3000.., each on its own reel.
    ClipRecord* clips[3] = {};
    for (int16_t r = 0; r < 3; ++r) {
      clips[r] = clip(int16_t(r + 1), 6);
      for (int32_t i = 0; i < 6; ++i) clips[r]->Frame[i].No = 1000 * (r + 1) + i;
    }
    FrontClipPtr = clips[Front], FrontFrames = &clips[Front]->Frames;
    BackClipPtr = clips[Back], BackFrames = &clips[Back]->Frames;
    MatteClipPtr = clips[Matte];
    FrontFrame = BackFrame = 0;
    stStart(c.mode);
    // The slots the entry lent each clip.
    const std::vector<std::pair<int32_t, Role>> slots =
        c.mode == 0 ? std::vector<std::pair<int32_t, Role>>{{1, Front}}
                    : std::vector<std::pair<int32_t, Role>>{{0, Front}, {1, Back}, {2, Matte}};
    for (const auto& [slot, role] : slots) ASSERT_EQ(ctx->readFrame[slot].data, clips[role]) << "slot " << slot;

    const int16_t reel = int16_t(c.goes + 1);
    if (c.swept) {
      clips[c.goes]->Frames = 0;
      ReelRemoveEmptyClips();
    } else {
      ClipDelete(reel, 0);
    }
    ASSERT_EQ(Reel[reel].ClipCount, 0);
    for (const auto& [slot, role] : slots)
      EXPECT_EQ(ctx->readFrame[slot].data, role == c.goes ? nullptr : clips[role]) << "slot " << slot;

    served.clear();
    uiSetFrame(ctx, 5);
    std::vector<int32_t> got = served;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.served);
    stabFlush(ctx, StabFlushAll);
    for (int16_t r = 1; r <= 3; ++r)
      while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
  }
  FramePixelSize = pixels;
}

void pickFront() {
  FrontClipPtr = StabModule::clip(1, 6);
  FrontFrames = &FrontClipPtr->Frames;
}
void pickBackAndMatte() {
  BackClipPtr = StabModule::clip(2, 6);
  BackFrames = &BackClipPtr->Frames;
  MatteClipPtr = StabModule::clip(3, 6);
}
void pickNothing() {}

TEST_F(StabModule, SelectAsksForTheRolesOfTheModeAndSavesTheirSet) {
  picks = {pickFront, pickBackAndMatte};
  StabilizerModuleMode = 1;
  stSelect();
  EXPECT_EQ(asked, (std::vector<Asked>{{0x1, 10}, {0x26, 5}}));
  EXPECT_EQ(ctx->mode, StabModeCompositing);
  EXPECT_NE(StabilizerCompClipSet.Valid, 0);
  EXPECT_EQ(StabilizerClipSet.Valid, 0);

  asked.clear();
  picks = {pickFront};
  StabilizerModuleMode = 0;
  EXPECT_EQ(errorOf(stSelect), ERROR_Number) << "a cancelled pick abandons the item";
  EXPECT_EQ(asked, (std::vector<Asked>{{0x1, 10}, {0x20, 5}}));
  EXPECT_EQ(StabilizerClipSet.Valid, 0);
}

TEST_F(StabModule, SameInStabiliseModeFallsBackToTheCompositeSelection) {
  StabilizerModuleMode = 0;
  picks = {pickNothing};
  ctx->mode = StabModeTracking;
  EXPECT_EQ(errorOf(stSame), 331);
  EXPECT_EQ(ctx->mode, StabModeTracking) << "nothing starts after the error";

  picks = {pickFront, pickBackAndMatte};
  StabilizerModuleMode = 1;
  stSelect();
  asked.clear();
  StabilizerModuleMode = 0;
  picks = {pickFront};
  EXPECT_EQ(errorOf(stSame), 0);
  EXPECT_EQ(asked, (std::vector<Asked>{{0x20, 6}}));
  EXPECT_EQ(ctx->mode, StabModeStabilizing);

  StabilizerCompClipSet = ClipSet{};
  StabilizerModuleMode = 1;
  picks = {pickNothing};
  EXPECT_EQ(errorOf(stSame), 331) << "composite mode uses only its own selection";
}

}  // namespace
