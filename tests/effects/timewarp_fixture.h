// The timewarp over the effect framework's file-backed frame store: the frame store's work
// buffers, source clips of pictures that differ from frame to frame, counted reads and an
// interrupt after a chosen number of the pen's checks.
#pragma once

#include <map>
#include <vector>

#include "effects/random15.h"
#include "effects/timewarp.h"
#include "frames/memory.h"
#include "model/mo_video.h"
#include "tests/effects/module_fixture.h"

class TimewarpEngine : public ModuleFixture {
 protected:
  static inline std::map<int32_t, int> reads;
  static inline int interruptAfter = -1;

  void SetUp() override {
    ModuleFixture::SetUp();
    reads.clear();
    interruptAfter = -1;
    uint8_t** named[17] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI,
                           &FrameJ, &FrameK, &FrameL, &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};
    for (int i = 0; i < 17; ++i) {
      work[i].assign(size_t(FramePageSize), 0);
      kept[i] = *named[i];
      *named[i] = work[i].data();
    }
    ModelNeighbours.ReadFrame = [](int32_t no, void* b) {
      ::ReadFrame(no, b);
      ++reads[no];
    };
    ModelNeighbours.PointerGetUserInterrupt = [] { return int32_t(interruptAfter >= 0 && --interruptAfter < 0); };
    // The clip model's timewarp clips render through the engine and keep their curves in files.
    ModelNeighbours.TimewarpDoProcess = TimewarpDoProcess;
    ModelNeighbours.TimewarpSave = TimewarpSave;
    ModelNeighbours.TimewarpLoadChannel = TimewarpLoadChannel;
    ModelNeighbours.ChCopy = ChCopy;
    ModelNeighbours.ChDispose = ChDispose;
    ModelNeighbours.ChCompareChannels = ChCompareChannels;
    std::snprintf(TimewarpDirectory, sizeof TimewarpDirectory, "%s", ZELKO_TEST_TMP);
    TimewarpMakeChannels();
    TimewarpConstantSpeed = 1;
    TimewarpFieldMode = 0;
    TimewarpTrailMode = 0;
    TimewarpMixNumeric.FloatValue = 2.0f;
    EffectRandomSeed(1);
    TimewarpSetupRender();  // binds this test's work buffers
  }
  void TearDown() override {
    uint8_t** named[17] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI,
                           &FrameJ, &FrameK, &FrameL, &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};
    for (int i = 0; i < 17; ++i) *named[i] = kept[i];
    TimewarpSetupRender();  // lets go of them
    TimewarpDirectory[0] = 0;
    TimewarpSourceRelease();
    TimewarpSourceLength = 0;
    TimewarpSourceFrames = nullptr;
    TimewarpConstantSpeed = 1;
    TimewarpLengthNumeric.Value = 30;
    TimewarpFramesNumeric.Value = 10;
    TimewarpMixNumeric.FloatValue = 2.0f;
    TimewarpFieldMode = 0;
    TimewarpTrailMode = 0;
    TimewarpResetChannels();
    ModuleFixture::TearDown();
  }

  // Picture k of a source (k below 50): bytes vary across the frame and grow by 3 from one
  // source frame to the next, so that a weight off by one sample moves a blend by 0.03.
  static uint8_t byte(int32_t k, size_t i) { return uint8_t((i * 7 + i / 192 * 5) % 100 + size_t(k) * 3); }
  ClipRecord* pictures(int16_t reel, int32_t n) {
    ClipRecord* rec = ReelDoAllocateClip(reel, n, -1);
    std::vector<uint8_t> picture(size_t(FramePageSize), 0);
    for (int32_t k = 0; k < n; ++k) {
      const int32_t no = ::allocFreeFrame();
      for (size_t i = 0; i < size_t(FrameByteSize); ++i) picture[i] = byte(k, i);
      ::WriteFrame(no, picture.data());
      rec->Frame[k].No = no;
    }
    return rec;
  }
  // A desktop clip of n pictures with its clip object.
  MoVSource* sourceClip(int16_t reel, int32_t n) {
    auto* s = new MoVSource;
    ClipRecord* rec = s->allocateClip(reel, n, -1, 1);
    std::vector<uint8_t> p(size_t(FramePageSize), 0);
    for (int32_t k = 0; k < n; ++k) {
      const int32_t no = ::allocFreeFrame();
      for (size_t i = 0; i < size_t(FrameByteSize); ++i) p[i] = byte(k, i);
      ::WriteFrame(no, p.data());
      rec->Frame[k].No = no;
    }
    return s;
  }
  ClipRecord* result(int32_t n) { return ReelDoAllocateClip(3, n, -1); }
  std::vector<uint8_t> picture(const ClipRecord* clip, int32_t i) {
    std::vector<uint8_t> p(size_t(FramePageSize), 0);
    ::ReadFrame(clip->Frame[i].No, p.data());
    p.resize(size_t(FrameByteSize));
    return p;
  }
  // Source frame weights (1-based frame: percent) of the last render.
  static std::map<int, float> weights() {
    std::map<int, float> w;
    const float* all = TimewarpWeights();
    for (int32_t i = 0; i < 2 * TimewarpSourceLength; ++i)
      if (all[i] != 0.0f) w[i / 2 + 1] += all[i];
    return w;
  }
  void source(ClipRecord* clip) {
    TimewarpSourceLength = clip->Frames;
    TimewarpSourceFrames = clip->Frame;
  }

  std::vector<uint8_t> work[17];
  uint8_t* kept[17] = {};
};

