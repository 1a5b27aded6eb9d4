// Loading layer pictures from a file-backed frame store: which clip frame a lock and a slip
// show, reading a frame once, the one-frame cache, external sources, the modes, the per-layer
// update with its keying and correcting, the reloads that animated keyers and live
// correction edits force, and a caller's back source working in the layers' buffers.
#include <cstring>
#include <string>
#include <vector>

#include "action/indirect.h"
#include "action/layerImage.h"
#include "action/layerRows.h"
#include "colour/corr.h"
#include "frames/frames.h"
#include "keyer/keyInstance.h"
#include "layer_picture_fixture.h"
#include "tests/zevezazave/fixtures.h"
#include "zevezazave/frameRefMap.h"

namespace {

class LayerLoad : public VolumeFixture, protected LayerPictures {
 protected:
  static constexpr int32_t ClipFrames = 10;
  static constexpr size_t BufferBytes = 4096;  // room for a frame's whole disk blocks

  void SetUp() override {
    VolumeFixture::SetUp();
    openVolumeOf(40, W, H);
    start(BufferBytes);
    // Two clips of ten stored frames; every byte of a picture tells its clip and index.
    for (int32_t c = 0; c < 2; ++c) {
      std::vector<int32_t> numbers;
      for (int32_t k = 0; k < ClipFrames; ++k) {
        const int32_t no = allocFreeFrame();
        ASSERT_GE(no, FramesDataFrames);
        store(no, mark(c, k));
        numbers.push_back(no);
      }
      stored[c] = clip(ClipFrames, numbers);
    }
    layer = present(0, stored[0], stored[1]);
    ASSERT_NE(layer, nullptr);
    calls.clear();
  }
  void TearDown() override {
    ActionBackSource = nullptr;
    stop();
    VolumeFixture::TearDown();
  }

  static uint8_t mark(int32_t clipIndex, int32_t k) { return uint8_t(1 + 100 * clipIndex + k); }
  static void store(int32_t no, uint8_t value) {
    std::vector<uint8_t> picture(BufferBytes, value);
    WriteFrame(no, picture.data());
  }
  // The clip index a buffer holds (-1 for none of the clip's).
  static int32_t shown(const uint8_t* buffer, int32_t clipIndex) {
    const int32_t k = int32_t(buffer[0]) - 1 - 100 * clipIndex;
    return k >= 0 && k < ClipFrames ? k : -1;
  }

  // Records the keying and correcting of freshly loaded pictures.
  static inline std::vector<std::string> calls;
  void record() {
    ActionLayerProcessors.keyFront = [](int16_t i, int32_t f, int32_t fromCache) {
      calls.push_back("keyFront " + std::to_string(i) + " " + std::to_string(f) + " " + std::to_string(fromCache));
    };
    ActionLayerProcessors.keyMatte = [](int16_t i, int32_t f) {
      calls.push_back("keyMatte " + std::to_string(i) + " " + std::to_string(f));
    };
    ActionLayerProcessors.correctFront = [](int16_t i, int32_t f) {
      calls.push_back("correctFront " + std::to_string(i) + " " + std::to_string(f));
    };
    ActionLayerProcessors.correctMatte = [](int16_t i, int32_t f) {
      calls.push_back("correctMatte " + std::to_string(i) + " " + std::to_string(f));
    };
  }

  ClipRecord* stored[2] = {nullptr, nullptr};
  ActionLayer* layer = nullptr;
};

TEST_F(LayerLoad, LockAndSlipChooseTheClipFrame) {
  struct Case {
    int32_t frame, slipOn, slip, lock;
    int32_t index;
  } cases[] = {
      {1, 1, 0, -1, 0},   {5, 1, 0, -1, 4},  {9, 1, 3, -1, 9},  // 11 is past the end: the last frame
      {2, 1, -3, -1, 0},  {5, 0, 3, -1, 4},  {25, 1, 0, -1, 9}, {0, 1, 0, -1, 0},
      {1, 1, 2, 4, 5},    {8, 1, 2, 4, 5},   {8, 0, 2, 4, 3},   {3, 1, 0, 40, 9},
  };
  for (const Case& c : cases) {
    ActionLayerClip& ref = layer->Front;
    ref.Slip = c.slip, ref.Lock = c.lock, ref.CurrentFrame = -1;
    uint8_t* buffer = nullptr;
    EXPECT_EQ(ActionLayerClipLoad(&buffer, &ref, c.frame, c.slipOn, nullptr), 1) << c.frame;
    EXPECT_EQ(buffer, ref.Buffer) << "its own buffer";
    EXPECT_EQ(shown(ref.Buffer, 0), c.index) << "frame " << c.frame << " slip " << c.slip << " lock " << c.lock;
    EXPECT_EQ(ref.CurrentFrame, stored[0]->Frame[c.index].No);
  }
}

TEST_F(LayerLoad, AFrameAlreadyThereIsNotReadAgain) {
  uint8_t* own = layer->Front.Buffer;
  EXPECT_EQ(ActionLayerClipLoad(&own, &layer->Front, 3, 1, nullptr), 1);
  store(stored[0]->Frame[2].No, 0xEE);
  EXPECT_EQ(ActionLayerClipLoad(&own, &layer->Front, 3, 1, nullptr), 0);
  EXPECT_EQ(shown(own, 0), 2) << "not read again";
  // Another buffer takes the picture of the frame asked for.
  std::vector<uint8_t> other(BufferBytes, 0);
  uint8_t* given = other.data();
  layer->Front.CurrentFrame = -1;
  EXPECT_EQ(ActionLayerClipLoad(&given, &layer->Front, 3, 1, nullptr), 1);
  EXPECT_EQ(other[0], 0xEE);
  EXPECT_EQ(shown(own, 0), 2);
}

TEST_F(LayerLoad, TheCacheServesItsFrameInsteadOfTheStore) {
  std::vector<uint8_t> cache(BufferBytes, 0);
  ActionLayerClipSetCache(&layer->Matte, cache.data(), 0);
  uint8_t* buffer = nullptr;
  EXPECT_EQ(ActionLayerClipLoad(&buffer, &layer->Matte, 4, 1, nullptr), 1);
  EXPECT_EQ(layer->Matte.CachedFrame, stored[1]->Frame[3].No);
  EXPECT_EQ(shown(cache.data(), 1), 3);
  EXPECT_EQ(cache[size_t(FrameByteSize)], 0) << "one frame's bytes";

  store(stored[1]->Frame[3].No, 0xEE);
  layer->Matte.CurrentFrame = -1;
  std::memset(layer->Matte.Buffer, 0, Pixels * 3);
  EXPECT_EQ(ActionLayerClipLoad(&buffer, &layer->Matte, 4, 1, nullptr), 1);
  EXPECT_EQ(shown(layer->Matte.Buffer, 1), 3) << "copied from the cache";
  EXPECT_EQ(ActionLayerClipLoad(&buffer, &layer->Matte, 5, 1, nullptr), 1);
  EXPECT_EQ(shown(layer->Matte.Buffer, 1), 4) << "another frame is read and cached";
  EXPECT_EQ(shown(cache.data(), 1), 4);
}

TEST_F(LayerLoad, AnExternalClipIsAskedEveryTime) {
  static std::vector<int32_t> asked;
  asked.clear();
  ActionLayerClip& back = ActionLayers->Back;
  back.External = 1;
  back.Slip = 5;
  std::memset(back.Buffer, 0x33, Pixels * 3);
  uint8_t* buffer = nullptr;
  EXPECT_EQ(ActionLayerClipLoad(&buffer, &back, 7, 1, nullptr), 1) << "no source";
  EXPECT_EQ(back.Buffer[0], 0x33) << "the buffer as the caller filled it";
  EXPECT_EQ(back.CurrentFrame, -1);

  auto source = [](int32_t frame, void* b) {
    asked.push_back(frame);
    static_cast<uint8_t*>(b)[0] = uint8_t(frame);
  };
  EXPECT_EQ(ActionLayerClipLoad(&buffer, &back, 7, 1, source), 1);
  EXPECT_EQ(ActionLayerClipLoad(&buffer, &back, 7, 1, source), 1) << "never cached";
  back.Lock = 2;
  EXPECT_EQ(ActionLayerClipLoad(&buffer, &back, 7, 1, source), 1);
  EXPECT_EQ(asked, (std::vector<int32_t>{7, 7, 2})) << "the lock applies, the slip does not";
  EXPECT_EQ(back.Buffer[0], 2);
  EXPECT_EQ(back.CurrentFrame, -1);
}

TEST_F(LayerLoad, NothingIsLoadedWithoutPicturesToLoad) {
  ActionLayerClip none{};
  ActionLayerClipInit(&none, 1);
  none.ClipPtr = clip(0);
  std::vector<uint8_t> target(BufferBytes, 0x44);
  uint8_t* buffer = target.data();
  EXPECT_EQ(ActionLayerClipLoad(&buffer, &none, 1, 1, nullptr), 0) << "a clip of no frames";
  EXPECT_EQ(target[0], 0x44);
  none.ClipPtr = stored[0];
  buffer = nullptr;
  EXPECT_EQ(ActionLayerClipLoad(&buffer, &none, 1, 1, nullptr), 0) << "no buffer";
  EXPECT_EQ(ActionLayerClipLoad(nullptr, nullptr, 1, 1, nullptr), 0);

  layer->FrontMode = 0;
  EXPECT_EQ(ActionLayerLoadFront(nullptr, 0, 1, 1), 0) << "front off";
  layer->MatteMode = 0;
  EXPECT_EQ(ActionLayerLoadMatte(0, 1, 1), 0) << "matte off";
  EXPECT_EQ(ActionLayerLoadMatteKeyed(0, 1), 0);
  EXPECT_EQ(ActionLayerLoadFront(nullptr, 3, 1, 1), 0) << "absent layer";
  EXPECT_EQ(ActionLayerUpdateFrame(3, 1), 0);

  layer->MatteMode = 2;
  layer->Matte.Dirty = layer->AlphaChanged = 0;
  EXPECT_EQ(ActionLayerLoadMatte(0, 2, 1), 1);
  EXPECT_EQ(layer->Matte.Dirty, 1);
  EXPECT_EQ(layer->AlphaChanged, 1);
}

TEST_F(LayerLoad, AnUpdateLoadsKeysCorrectsAndBuildsThePicture) {
  record();
  layer->Front.Slip = 1;
  EXPECT_EQ(ActionLayerUpdateFrame(0, 2), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"keyMatte 0 2", "keyFront 0 2 0", "correctFront 0 2", "correctMatte 0 2"}))
      << "the matte is keyed as it is loaded";
  EXPECT_EQ(layer->Loaded, 1);
  const uint8_t* p = layer->FrontBuffer32;
  EXPECT_EQ(p[0], mark(1, 1)) << "alpha from the matte";
  EXPECT_EQ(p[1], mark(0, 2)) << "colours from the slipped front";
  EXPECT_EQ(layer->Front.Dirty, 0);

  calls.clear();
  layer->Loaded = 0;
  EXPECT_EQ(ActionLayerUpdateFrame(0, 2), 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(layer->Loaded, 1) << "loaded though nothing changed";

  // A keyer needs its front again with a new matte ...
  layer->Keyer = KeyOpen();  // the list disposes it
  layer->Front.Lock = 2;  // with its slip of 1, the front already there
  EXPECT_EQ(ActionLayerUpdateFrame(0, 3), 1);
  EXPECT_EQ(shown(layer->Front.Buffer, 0), 2) << "the same front, read again";
  EXPECT_EQ(calls, (std::vector<std::string>{"keyMatte 0 3", "keyFront 0 3 0", "correctFront 0 3", "correctMatte 0 3"}));
  // ... and with a matte correction a new front needs the keyed matte again.
  calls.clear();
  layer->MatteCorrection = CorrAllocate("ActionMatte");
  layer->Matte.Lock = 3;
  layer->Front.Lock = 9;
  EXPECT_EQ(ActionLayerUpdateFrame(0, 3), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"keyMatte 0 3", "keyFront 0 3 0", "correctFront 0 3", "correctMatte 0 3"}));
  EXPECT_EQ(shown(layer->Front.Buffer, 0), 9);
}

TEST_F(LayerLoad, AnAnimatedKeyerRekeysTheMatteAtEveryFrame) {
  record();
  layer->Keyer = KeyOpen();  // the list disposes it
  ChannelStruct* softness = layer->Keyer->channels.softness;
  ASSERT_NE(softness, nullptr);
  ChSetValue(softness, 0.0f);
  ChKey(softness, 1.0f, 1);
  ChSetValue(softness, 40.0f);
  ChKey(softness, 10.0f, 1);
  layer->Matte.Lock = layer->Front.Lock = 1;
  ActionLayerUpdateFrame(0, 1);
  for (int32_t f = 2; f <= 4; ++f) {
    calls.clear();
    EXPECT_EQ(ActionLayerUpdateFrame(0, f), 1) << f;
    EXPECT_EQ(calls, (std::vector<std::string>{"keyMatte 0 " + std::to_string(f), "keyFront 0 " + std::to_string(f) + " 0",
                                               "correctFront 0 " + std::to_string(f),
                                               "correctMatte 0 " + std::to_string(f)}))
        << f;
  }
  // Past the last key nothing moves any more.
  ActionLayerUpdateFrame(0, 11);
  calls.clear();
  EXPECT_EQ(ActionLayerUpdateFrame(0, 12), 0);
  EXPECT_TRUE(calls.empty());
}

TEST_F(LayerLoad, EditingACorrectionReloadsAtTheSameFrame) {
  layer->FrontCorrection = CorrAllocate("ActionFront");
  ASSERT_NE(layer->FrontCorrection, nullptr);
  EXPECT_EQ(ActionLayerUpdateFrame(0, 1), 1);
  EXPECT_EQ(ActionLayerUpdateFrame(0, 1), 0);

  Correction* snapshot = CorrAllocate("temp");
  CorrCopyCurrentValues(layer->FrontCorrection, snapshot);
  ActionCorrectionSnapshot = snapshot;
  ActionCorrectionSnapshotOf = layer->FrontCorrection;
  EXPECT_EQ(ActionLayerUpdateFrame(0, 1), 0) << "no edit yet";
  ChSetValue(layer->FrontCorrection->layer[0].gain, 150.0f);
  EXPECT_EQ(ActionLayerUpdateFrame(0, 1), 1) << "a live edit";
  EXPECT_EQ(ActionLayerUpdateFrame(0, 1), 0) << "the snapshot took the edit";
  EXPECT_EQ(ActionCorrectionChanged(layer->MatteCorrection, 1, 1), 0) << "no correction";
  ActionCorrectionSnapshot = ActionCorrectionSnapshotOf = nullptr;
  CorrDispose(&snapshot);

  // The back's correction forces the back to be read again when it is animated.
  ActionLayers->BackCorrection = CorrAllocate("ActionBack");
  ChannelStruct* gain = ActionLayers->BackCorrection->layer[0].gain;
  ChSetValue(gain, 100.0f);
  ChKey(gain, 1.0f, 1);
  ChSetValue(gain, 50.0f);
  ChKey(gain, 5.0f, 1);
  ActionLayers->BackCorrectionFrame = 1;
  ActionLayers->Back.CurrentFrame = 77;
  ActionBackCheckCorrection(1);
  EXPECT_EQ(ActionLayers->Back.CurrentFrame, 77);
  ActionBackCheckCorrection(3);
  EXPECT_EQ(ActionLayers->Back.CurrentFrame, -1);
}

TEST_F(LayerLoad, LoadingALoadedLayerStillRebuildsItsPicture) {
  const int32_t current = ActionFrameNumeric.Value;
  ActionFrameNumeric.Value = 2;
  ActionLayerLoadLayerIfNecessary(0);
  EXPECT_EQ(layer->Loaded, 1);
  EXPECT_EQ(layer->FrontBuffer32[0], mark(1, 1));
  // A crop made since shows at the next load of the same frame.
  layer->CropMode = 1;
  ActionLayerSetAttribute(0, ActionLayerCropLeft, 2, 0, 1.0f);
  ActionLayerLoadLayerIfNecessary(0);
  EXPECT_EQ(layer->FrontBuffer32[0], mark(1, 1)) << "loaded layers are left alone";
  ActionLayerLoad(0);
  EXPECT_EQ(layer->FrontBuffer32[0], 0) << "cropped";
  EXPECT_EQ(layer->FrontBuffer32[2 * 4], mark(1, 1));
  ActionFrameNumeric.Value = current;
}

// A caller's back source (Batch processing its graph for the edited setup's back) works in the
// pool's buffers, the layers' own among them. A layer whose clip frame stays the same from one
// frame to the next is read again all the same, and its picture and shadow built from it; a
// layer with its front or matte off gets its white picture and its shadow back as well.
TEST_F(LayerLoad, ALayerIsReadAgainAfterTheCallersBackSourceUsedThePool) {
  const struct Case {
    const char* what;
    int32_t lock, index;  // index: the clip frame both frames show
    bool still;
    int32_t frame;        // loaded, then the next
    int32_t frontMode, matteMode;
  } cases[] = {{"a one-frame clip", -1, 4, true, 1, 1, 1},
               {"a locked clip", 3, 2, false, 1, 1, 1},
               {"past the clip's end", -1, ClipFrames - 1, false, 12, 1, 1},
               {"no front, no matte", -1, 4, true, 1, 0, 0},
               {"front without matte", -1, 4, true, 1, 1, 0}};
  static int32_t backs;
  ActionBackSource = [](int32_t, void* buffer) {
    for (uint8_t* work : {FrameC, FrameD, FrameE, FrameF, FrameG, FrameH, FrameI}) std::memset(work, 0xEE, BufferBytes);
    std::memset(buffer, 0x40, size_t(FrameByteSize));
    ++backs;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.still)
      layer = present(0, clip(1, {stored[0]->Frame[c.index].No}), clip(1, {stored[1]->Frame[c.index].No}));
    else
      layer = present(0, stored[0], stored[1]);
    layer->Front.Lock = layer->Matte.Lock = c.lock;
    layer->FrontMode = c.frontMode, layer->MatteMode = c.matteMode;
    ActionLayers->Back.External = 1;
    // The picture is A, B, G, R: the matte's alpha (white without one), the front's colour
    // (white without one); the shadow is the picture's alpha.
    const uint8_t alpha = c.matteMode ? mark(1, c.index) : 0xFF, colour = c.frontMode ? mark(0, c.index) : 0xFF;
    backs = 0;
    for (int32_t frame : {c.frame, c.frame + 1}) {
      SCOPED_TRACE(frame);
      ActionLayersLoadFrame(frame, 1);
      ActionLayerUpdateAll(nullptr);
      EXPECT_EQ(backs, frame - c.frame + 1);
      EXPECT_EQ(ActionLayers->Back.Buffer[0], 0x40);
      if (c.frontMode) {
        EXPECT_EQ(shown(layer->Front.Buffer, 0), c.index);
      }
      if (c.matteMode) {
        EXPECT_EQ(shown(layer->Matte.Buffer, 1), c.index);
      }
      const uint8_t expected[4] = {alpha, colour, colour, colour};
      EXPECT_EQ(std::vector<uint8_t>(layer->FrontBuffer32, layer->FrontBuffer32 + 4),
                std::vector<uint8_t>(expected, expected + 4))
          << "the picture built from them";
      const uint8_t* shadow = ActionLayerGetShadowBuffer(0);
      ASSERT_NE(shadow, nullptr);
      EXPECT_EQ(shadow[0], alpha) << "the shadow built from the picture";
    }
  }
}

}  // namespace
