// The colour module lent to other modules: one frame of a caller's correction over its
// buffers (exact copies, compositing through matte and crop, the stages it skips), the
// context stack around nested calls, and leaving an indirect edit.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "channels/chEdit.h"
#include "colour/vectorScope.h"
#include "tests/colour/colour_fixture.h"
#include "tests/effects/end_item_pick.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class ColourIndirectTest : public ColourFixture {
 protected:
  void SetUp() override {
    ColourFixture::SetUp();
    caller = CorrAllocate("caller");
    front = Picture(1), back = Picture(2), dest.assign(size_t(FrameBufferSize), 0xee);
  }
  void TearDown() override {
    CorrDispose(&caller);
    ColourFixture::TearDown();
  }
  // The 24-bit destination pixel at (x, y), channel c (0 blue, 1 green, 2 red).
  uint8_t at(const Bytes& b, int32_t x, int32_t y, int c) const { return b[size_t(y * FrameWidth + x) * 3 + size_t(c)]; }

  Correction* caller = nullptr;
  Bytes front, back, dest;
};

TEST_F(ColourIndirectTest, NeutralWithoutCompositingCopiesTheFrontExactly) {
  const Bytes matte = Matte([](int32_t x, int32_t) { return x * 4; });
  struct Case {
    const char* name;
    bool back, matte;
  } cases[] = {{"front alone", false, false}, {"back, no matte", true, false}, {"matte, no back", false, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::fill(dest.begin(), dest.end(), 0xee);
    stages.clear();
    uint8_t* b = k.back ? back.data() : nullptr;
    uint8_t* m = k.matte ? const_cast<uint8_t*>(matte.data()) : nullptr;
    EXPECT_EQ(ColourIndirectProcessBuffer(caller, front.data(), b, m, dest.data(), 1), 1);
    EXPECT_EQ(0, std::memcmp(dest.data(), front.data(), size_t(FrameByteSize)));
    EXPECT_EQ(stages, (std::vector<int32_t>{ColourStageTables, ColourStageCopy}));
    // The same through the render itself, on the module's own neutral correction.
    EXPECT_EQ(ColourRenderBuffer(front.data(), b, m, dest.data()), 0);
  }
}

TEST_F(ColourIndirectTest, NullArgumentsChangeNothing) {
  const Bytes before = dest;
  EXPECT_EQ(ColourIndirectProcessBuffer(nullptr, front.data(), nullptr, nullptr, dest.data(), 1), 0);
  EXPECT_EQ(ColourIndirectProcessBuffer(caller, nullptr, nullptr, nullptr, dest.data(), 1), 0);
  EXPECT_EQ(ColourIndirectProcessBuffer(caller, front.data(), nullptr, nullptr, nullptr, 1), 0);
  EXPECT_EQ(dest, before);
  EXPECT_EQ(ColourStackDepth, 0);
}

// Pixels of a neutral correction laid over the back: the front through the matte (or, with
// cropping, inside the box) and the back elsewhere.
TEST_F(ColourIndirectTest, BackWithMatteOrCropCompositesTheFrontOverTheBack) {
  const Bytes matte = Matte([](int32_t x, int32_t y) { return (x * 37 + y * 11) % 256; });
  ASSERT_EQ(ColourIndirectProcessBuffer(caller, front.data(), back.data(), const_cast<uint8_t*>(matte.data()),
                                        dest.data(), 1),
            1);
  int worst = 0;
  for (int32_t p = 0; p < FramePixelSize; ++p) {
    const int m = matte[size_t(p) * 3];
    for (int c = 0; c < 3; ++c) {
      const int f = front[size_t(p) * 3 + size_t(c)], b = back[size_t(p) * 3 + size_t(c)];
      const int want = (f * m + b * (255 - m) + 127) / 255;
      worst = std::max(worst, std::abs(int(dest[size_t(p) * 3 + size_t(c)]) - want));
    }
  }
  EXPECT_LE(worst, 1);

  // Cropping without a matte: the front inside the box, the back outside.
  CorrSetCropping(caller, 1, 10, 20, 5, 8);
  ASSERT_EQ(ColourIndirectProcessBuffer(caller, front.data(), back.data(), nullptr, dest.data(), 1), 1);
  for (int32_t y = 0; y < FrameHeight; ++y)
    for (int32_t x = 0; x < FrameWidth; ++x) {
      const bool inside = x >= 10 && x <= FrameWidth - 21 && y >= 5 && y <= FrameHeight - 9;
      const Bytes& want = inside ? front : back;
      ASSERT_EQ(at(dest, x, y, 1), at(want, x, y, 1)) << x << "," << y;
    }
}

TEST_F(ColourIndirectTest, CompositeAgreesWithImageMagickWithin1) {
  const char* composite = "/usr/bin/composite";
  if (access(composite, X_OK) != 0) GTEST_SKIP() << "ImageMagick missing";
  const Bytes matte = Matte([](int32_t x, int32_t y) { return (x * 5 + y * 3) % 256; });
  ASSERT_EQ(ColourIndirectProcessBuffer(caller, front.data(), back.data(), const_cast<uint8_t*>(matte.data()),
                                        dest.data(), 1),
            1);
  const fs::path dir = fs::path(ZELKO_TEST_TMP) / "colour_magick";
  fs::create_directories(dir);
  // Rows as they stand (bottom first) in both directions: the operation is per pixel.
  auto write = [&](const fs::path& path, const Bytes& b, bool grey) {
    std::ofstream f(path, std::ios::binary);
    f << (grey ? "P5\n" : "P6\n") << FrameWidth << " " << FrameHeight << "\n255\n";
    for (int32_t p = 0; p < FramePixelSize; ++p) {
      const uint8_t* px = &b[size_t(p) * 3];
      if (grey) f.put(char(px[0]));
      else f.put(char(px[2])), f.put(char(px[1])), f.put(char(px[0]));
    }
  };
  write(dir / "front.ppm", front, false);
  write(dir / "back.ppm", back, false);
  write(dir / "matte.pgm", matte, true);
  const fs::path out = dir / "out.ppm";
  std::string errors;
  ASSERT_EQ(RunProgram({composite, "-compose", "over", (dir / "front.ppm").string(), (dir / "back.ppm").string(),
                        (dir / "matte.pgm").string(), "-depth", "8", out.string()},
                       (dir / "stderr.txt").string(), &errors),
            0)
      << errors;
  std::ifstream in(out, std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GE(file.size(), size_t(FrameByteSize));
  const uint8_t* rgb = file.data() + (file.size() - size_t(FrameByteSize));
  int worst = 0;
  for (int32_t p = 0; p < FramePixelSize; ++p)
    for (int c = 0; c < 3; ++c)
      worst = std::max(worst, std::abs(int(dest[size_t(p) * 3 + size_t(2 - c)]) - int(rgb[size_t(p) * 3 + size_t(c)])));
  EXPECT_LE(worst, 1);
}

TEST_F(ColourIndirectTest, AMatteWithoutBackCorrectsOnlyUnderTheMatte) {
  CorrSetNegative(caller, 1);
  const Bytes matte = Matte([](int32_t x, int32_t) { return x < 32 ? 255 : 0; });
  ASSERT_EQ(ColourIndirectProcessBuffer(caller, front.data(), nullptr, const_cast<uint8_t*>(matte.data()),
                                        dest.data(), 1),
            1);
  for (int32_t y = 0; y < FrameHeight; y += 7)
    for (int32_t x = 0; x < FrameWidth; x += 3)
      for (int c = 0; c < 3; ++c) {
        const int f = at(front, x, y, c);
        ASSERT_EQ(at(dest, x, y, c), x < 32 ? 255 - f : f) << x << "," << y;
      }
}

// A correction of tables and negative alone goes through the frame in one pass; a matte that is
// 255 everywhere takes the stage-by-stage path and must give the same bytes.
TEST_F(ColourIndirectTest, ChannelOnlyCorrectionsMatchTheStageByStagePath) {
  const Bytes opaque = Matte([](int32_t, int32_t) { return 255; });
  struct Case {
    const char* name;
    void (*set)(Correction*);
  } cases[] = {
      {"red inverted by levels", [](Correction* c) {
         CorrSetHistMinOutput(c, 0, 1, 255);
         CorrSetHistMaxOutput(c, 0, 1, 0);
       }},
      {"blue gamma, green gain", [](Correction* c) {
         CorrSetGammaRGB(c, 0, 3, 1.8f);
         CorrSetGainRGB(c, 0, 2, 0.6f);
       }},
      {"negative", [](Correction* c) { CorrSetNegative(c, 1); }},
      {"shadow gamma and negative", [](Correction* c) {
         CorrSetGamma(c, 1, 0.5f);
         CorrSetNegative(c, 1);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CorrReset(caller);
    k.set(caller);
    Bytes staged(dest.size(), 0xee);
    ASSERT_EQ(ColourIndirectProcessBuffer(caller, front.data(), nullptr, const_cast<uint8_t*>(opaque.data()),
                                          staged.data(), 1),
              1);
    ASSERT_NE(0, std::memcmp(staged.data(), front.data(), size_t(FrameByteSize)));
    ASSERT_EQ(ColourIndirectProcessBuffer(caller, front.data(), nullptr, nullptr, dest.data(), 1), 1);
    EXPECT_EQ(0, std::memcmp(dest.data(), staged.data(), size_t(FrameByteSize)));
    // In place, the front as its own destination.
    Bytes same = front;
    ASSERT_EQ(ColourIndirectProcessBuffer(caller, same.data(), nullptr, nullptr, same.data(), 1), 1);
    EXPECT_EQ(0, std::memcmp(same.data(), staged.data(), size_t(FrameByteSize)));
    // An inverted matte that is missing leaves every pixel out.
    CorrSetInvertMatte(caller, 1);
    ASSERT_EQ(ColourIndirectProcessBuffer(caller, front.data(), nullptr, nullptr, dest.data(), 1), 1);
    EXPECT_EQ(0, std::memcmp(dest.data(), front.data(), size_t(FrameByteSize)));
  }
}

TEST_F(ColourIndirectTest, StagesRunOnlyWhenTheyChangeSomething) {
  struct Case {
    const char* name;
    void (*set)(Correction*);
    int32_t stage;
    bool runs;
  } cases[] = {
      {"hue shift 0.5", [](Correction* c) { CorrSetHueShift(c, 0, 0.5f); }, ColourStageHue, false},
      {"hue shift -0.9", [](Correction* c) { CorrSetHueShift(c, 0, -0.9f); }, ColourStageHue, false},
      {"hue shift 30", [](Correction* c) { CorrSetHueShift(c, 0, 30.0f); }, ColourStageHue, true},
      {"saturation 100", [](Correction* c) { CorrSetSaturation(c, 2, 100.0f); }, ColourStageSaturate, false},
      {"saturation 50", [](Correction* c) { CorrSetSaturation(c, 2, 50.0f); }, ColourStageSaturate, true},
      {"balance gain 0", [](Correction* c) { CorrSetHueBalance(c, 1, 90.0f); }, ColourStageBalance, false},
      {"balance gain 20", [](Correction* c) { CorrSetGainBalance(c, 1, 20.0f); }, ColourStageBalance, true},
      {"neutral tables", [](Correction*) {}, ColourStageLut, false},
      {"gamma 2", [](Correction* c) { CorrSetGamma(c, 0, 2.0f); }, ColourStageLut, true},
      {"no rewiring", [](Correction*) {}, ColourStageRewire, false},
      {"rewiring", [](Correction* c) { CorrRenderSetRewire(c, 2, 1, 0); }, ColourStageRewire, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CorrReset(caller);
    CorrRenderSetRewire(caller, 0, 1, 2);
    CorrSetNegative(caller, 1);  // some stage always runs
    k.set(caller);
    stages.clear();
    ASSERT_EQ(ColourIndirectProcessBuffer(caller, front.data(), nullptr, nullptr, dest.data(), 1), 1);
    EXPECT_EQ(ran(k.stage), k.runs);
    EXPECT_TRUE(ran(ColourStageNegative));
  }
}

// Crop margins of a damaged or hand-made setup, however far outside the frame, keep the box
// rule in the buffer render and in an edit's crop box: the corrected front inside, the back
// outside, the box empty or the whole frame where the margins say so.
TEST_F(ColourIndirectTest, CropMarginsFromASetupAtTheIntegerLimits) {
  constexpr int32_t Min = std::numeric_limits<int32_t>::min(), Max = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* text;
    int32_t left, right, bottom, top;  // as read
  } cases[] = {
      {"CropRight -2147483648\n", 0, Min, 0, 0},
      {"CropLeft -2147483648\nCropRight -2147483648\nCropBottom -2147483648\nCropTop -2147483648\n", Min, Min, Min, Min},
      {"CropLeft 10\nCropRight -2147483647\nCropBottom 5\nCropTop -1\n", 10, Min + 1, 5, -1},
      {"CropLeft -1\nCropRight 64\nCropTop -2147483648\n", -1, 64, 0, Min},
      {"CropLeft 2147483647\nCropRight 2147483647\nCropBottom 2147483647\nCropTop 2147483647\n", Max, Max, Max, Max},
      {"CropRight 0\nCropTop 48\n", 0, 0, 0, 48},
      // Through the rescale of a setup made at another frame size: the margins saturate.
      {"FrameWidth 1\nFrameHeight 48\nCropRight -40000000\n", 0, Min, 0, 0},
      {"FrameWidth 64\nFrameHeight 1\nCropLeft 3\nCropTop -50000000\n", 3, 0, 0, Min},
  };
  const std::string path = std::string(ZELKO_TEST_TMP) + "/crop_limits.correct";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    std::ofstream(path) << "CorrectionFileVersion 1.0\nCreationDate Sun Sep  9 01:46:40 2001\n\n\n"
                        << "CropBox yes\n" << k.text << "Negative yes\nEnd\n";
    ColourIndirectResetSetup(caller);
    ASSERT_EQ(ColourIndirectLoadSetup(path.c_str(), caller), 1);
    int32_t l = 0, r = 0, b = 0, t = 0;
    ASSERT_EQ(CorrGetCropping(caller, &l, &r, &b, &t), 1);
    ASSERT_EQ(std::vector<int32_t>({l, r, b, t}), std::vector<int32_t>({k.left, k.right, k.bottom, k.top}));
    ASSERT_EQ(ColourIndirectProcessBuffer(caller, front.data(), back.data(), nullptr, dest.data(), 1), 1);
    int wrong = 0;
    for (int32_t y = 0; y < FrameHeight; ++y)
      for (int32_t x = 0; x < FrameWidth; ++x) {
        const bool inside = x >= l && x <= int64_t(FrameWidth) - r - 1 && y >= b && y <= int64_t(FrameHeight) - t - 1;
        wrong += at(dest, x, y, 1) != (inside ? 255 - at(front, x, y, 1) : at(back, x, y, 1));
      }
    EXPECT_EQ(wrong, 0);
    // The same margins in an edit: its render and its crop box.
    uint8_t* w[10];
    for (int i = 0; i < 10; ++i) w[i] = work[i].data();
    ColourIndirectCall(caller, front.data(), back.data(), nullptr, w[3], w[4], w[5], w[6], w[7], w[8], w[9], nullptr,
                       nullptr, nullptr, nullptr, nullptr, 1, 1, 0, 0, nullptr, nullptr);
    EXPECT_EQ(ColourCropRight.Value, k.right);
    ColourDrawCropBox();
    ColourIndirectEnd();
  }
}

// ---- the context stack and indirect edits ----

int32_t endFrame = 0, endCalls = 0;
std::string endPath;
void endCallback(int32_t frame, char* path) {
  endFrame = frame, ++endCalls;
  endPath = path ? path : "(null)";
}
int32_t frontLoads = 0;
int32_t loadFront(int32_t, uint8_t*) { return ++frontLoads, 1; }
int32_t loadBack(int32_t, uint8_t*) { return 1; }

class ColourEditTest : public ColourIndirectTest {
 protected:
  void SetUp() override {
    ColourIndirectTest::SetUp();
    endFrame = endCalls = frontLoads = 0;
    endPath.clear();
  }
  void TearDown() override {
    MenuStackPointer = 0;
    MenuCurrent = 0;
    ColourIndirectTest::TearDown();
  }
  // An indirect edit of the caller's correction on buffers of its own, at frame 7 of 12.
  // With a backup the caller has opened the module's menu over its own.
  void call(int32_t backup, ColourLoader frontLoader = loadFront, ColourSink sink = nullptr) {
    if (backup) PushMenu(2);
    uint8_t* b[11];
    for (int i = 0; i < 11; ++i) {
      own[i].assign(size_t(FrameBufferSize), 0);
      b[i] = own[i].data();
    }
    ColourIndirectCall(caller, b[0], b[1], nullptr, b[3], b[4], b[5], b[6], b[7], b[8], b[9], frontLoader, loadBack,
                       nullptr, sink, endCallback, 7, 12, 0, backup, nullptr, nullptr);
  }
  // Leaves with the End item showing title, answering the confirmation with `confirm`.
  // Returns whether the pick was abandoned.
  bool end(int16_t title, bool confirm) {
    static MenuFunctionRecord yes{"Confirm", MENU_BUTTON, 0, nullptr, MenuCallConfirm, nullptr, 0, nullptr, nullptr, nullptr};
    static MenuFunctionRecord no{"Other", MENU_BUTTON, 0, nullptr, +[] {}, nullptr, 0, nullptr, nullptr, nullptr};
    constexpr int16_t Answer = MenuItemsMax - 1;
    MenuItems[Answer] = MenuItemRecord{};
    MenuItems[Answer].Function = confirm ? &yes : &no;
    MenuDispatch.pick = [] { return Answer; };
    MenuItemRecord endItem{};
    endItem.TitleCurrent = title;
    PickItem = &endItem;
    pen({{10, 10, 0}, {10, 10, 1018}});  // the confirmation waits for a new press
    bool abandoned = false;
    try {
      ColourEnd();
    } catch (const ErrorUnwind&) {
      abandoned = true;
    }
    ScriptedPen::script.clear();
    PickItem = nullptr;
    MenuItems[Answer] = MenuItemRecord{};
    return abandoned;
  }
  Bytes own[11];
};

TEST_F(ColourEditTest, AnIndirectEditTakesTheCallersCorrectionBuffersAndFrames) {
  call(0);
  EXPECT_EQ(ColourCurrent.correction, caller);
  EXPECT_EQ(ColourIndirect, 1);
  EXPECT_EQ(ColourStackDepth, 1);
  EXPECT_EQ(ColourFrame.Value, 7);
  EXPECT_EQ(ColourFrames.Value, 12);
  EXPECT_EQ(ColourSelectMode, 1);  // a back buffer and a back loader
  EXPECT_EQ(ColourCurrent.front, own[0].data());
  EXPECT_EQ(CeGetTopLevelChannel(ColourEditor), CorrGetChannel(caller));
  EXPECT_EQ(CeGetTopLevelChannel(ColourCurvesEditor), CorrGetCurves(caller));
  EXPECT_GE(frontLoads, 1);

  end(0, true);
  EXPECT_EQ(ColourCurrent.correction, ColourCorrection);
  EXPECT_EQ(ColourIndirect, 0);
  EXPECT_EQ(ColourStackDepth, 0);
  EXPECT_EQ(ColourFrame.Value, 1);
  EXPECT_EQ(CeGetTopLevelChannel(ColourEditor), CorrGetChannel(ColourCorrection));
  EXPECT_EQ(endCalls, 1);
  EXPECT_EQ(endFrame, 7);
  EXPECT_EQ(endPath, "(null)");
}

// The key steps follow the editor's current channel: during an edit that is a channel of the
// caller's tree or none, never the module's own channel the editor no longer holds.
TEST_F(ColourEditTest, KeyStepsDuringAnEditWalkTheCallersKeysAndAfterItTheModulesOwn) {
  auto keyed = [](ChannelStruct* ch, std::initializer_list<float> frames) {
    float v = 1.5f;
    for (float f : frames) ChSetValue(ch, v += 0.5f), ChKey(ch, f, 1);
  };
  ChannelStruct* moduleGamma = ColourCorrection->layer[0].gamma;
  ChannelStruct* callerGamma = caller->layer[0].gamma;
  keyed(moduleGamma, {5, 10});
  keyed(callerGamma, {3, 9});
  ColourFrames.Value = ColourFrame.Max = 12;
  CeSetCurrentChannel(ColourEditor, moduleGamma);
  ColourEditor->currentKey = 1;
  enum Do { Next, Previous, PickCallers, End };
  struct Step {
    const char* what;
    Do action;
    int32_t frame;  // the frame after it
  } steps[] = {
      {"edit opens at 7 with no channel picked: next", Next, 7},
      {"previous", Previous, 7},
      {"the caller's gamma picked", PickCallers, 7},
      {"next", Next, 9},
      {"next past the last key", Next, 9},
      {"previous", Previous, 3},
      {"previous before the first key", Previous, 3},
      {"end: the module's frame 1", End, 1},
      {"next", Next, 5},
      {"next", Next, 10},
      {"previous", Previous, 5},
  };
  call(0);
  EXPECT_EQ(CeGetCurrentChannel(ColourEditor), nullptr);
  EXPECT_EQ(ColourEditor->currentKey, -1);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    switch (s.action) {
      case Next: ColourNextKey(); break;
      case Previous: ColourPreviousKey(); break;
      case PickCallers: CeSetCurrentChannel(ColourEditor, callerGamma); break;
      case End:
        end(0, true);
        EXPECT_EQ(CeGetCurrentChannel(ColourEditor), moduleGamma);
        EXPECT_EQ(ColourEditor->currentKey, 1);
        break;
    }
    EXPECT_EQ(ColourFrame.Value, s.frame);
  }
  CeSetCurrentChannel(ColourEditor, nullptr);
  ColourEditor->currentKey = -1;
  ChClear(moduleGamma);
  ChSetValue(moduleGamma, 1);
}

// A caller's front loader that fills the buffer with its picture and, as a caller keeping the
// frame it shows, reports the frame it gave last as unchanged; and a sink keeping the first
// processed frame.
int32_t lastFront = 0;
int32_t loadPicture(int32_t frame, uint8_t* buffer) {
  if (frame == lastFront) return 0;
  lastFront = frame;
  const Bytes p = ColourFixture::Picture(7);
  std::memcpy(buffer, p.data(), size_t(FrameByteSize));
  return 1;
}
Bytes firstOutput;
void keepFirstFrame(uint8_t* buffer, int32_t start, int32_t end, int32_t) {
  if (!start && !end && firstOutput.empty()) firstOutput.assign(buffer, buffer + FrameBufferSize);
}

// The edit's first preview and its first processed frame carry the caller's channel rewiring,
// not the one the module's fields held before the call.
TEST_F(ColourEditTest, TheFirstPreviewAndFrameOfAnEditHaveTheCallersRewiring) {
  struct Case {
    const char* name;
    int32_t module[3], caller[3];  // source channels of red, green, blue
  } cases[] = {
      {"the caller's rewired, the module's not", {0, 1, 2}, {2, 0, 1}},
      {"the module's rewired, the caller's not", {1, 2, 0}, {0, 1, 2}},
  };
  const Bytes picture = Picture(7);
  // Pixels of a buffer of `depth` bits whose red, green and blue are not the picture's
  // channels the rewiring names (channel c of a pixel is its byte depth / 8 - 1 - c).
  auto notRewired = [&](const uint8_t* buffer, int32_t depth, const int32_t from[3]) {
    const int32_t size = depth / 8;
    int32_t bad = 0;
    for (int32_t i = 0; i < FramePixelSize; ++i) {
      const uint8_t* s = &picture[size_t(i) * 3];
      const uint8_t* d = buffer + size_t(i) * size_t(size);
      for (int32_t c = 0; c < 3; ++c)
        if (d[size - 1 - c] != s[2 - from[c]]) {
          ++bad;
          break;
        }
    }
    return bad;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CorrRenderSetRewire(ColourCorrection, k.module[0], k.module[1], k.module[2]);
    ColourValuesFromCorrection();
    CorrRenderSetRewire(caller, k.caller[0], k.caller[1], k.caller[2]);
    lastFront = 0;
    firstOutput.clear();
    call(0, loadPicture, keepFirstFrame);
    EXPECT_EQ(notRewired(ColourCurrent.result, 32, k.caller), 0) << "of " << FramePixelSize << " preview pixels";
    ColourProcess();
    ASSERT_EQ(firstOutput.size(), size_t(FrameBufferSize));
    EXPECT_EQ(notRewired(firstOutput.data(), GraphicsRead24 ? 24 : 32, k.caller), 0)
        << "of " << FramePixelSize << " pixels of the first processed frame";
    end(0, true);
  }
}

TEST_F(ColourEditTest, TheEndCallbackGetsTheLastSetupPath) {
  call(0);
  ColourSetupPath = strdup("/setups/warm.correct");
  end(0, true);
  EXPECT_EQ(endPath, "/setups/warm.correct");
}

TEST_F(ColourEditTest, ANestedBufferRenderLeavesTheEditAsItWas) {
  CorrSetGamma(caller, 0, 1.5f);
  call(0);
  ColourFrame.Value = 9;
  Correction* other = CorrAllocate("other");
  CorrSetNegative(other, 1);
  EXPECT_EQ(ColourIndirectProcessBuffer(other, front.data(), nullptr, nullptr, dest.data(), 3), 1);
  EXPECT_EQ(dest[0], uint8_t(255 - front[0]));
  EXPECT_EQ(ColourCurrent.correction, caller);
  EXPECT_EQ(ColourIndirect, 1);
  EXPECT_EQ(ColourStackDepth, 1);
  EXPECT_EQ(ColourFrame.Value, 9);
  EXPECT_EQ(ColourSelectMode, 1);
  EXPECT_EQ(CeGetTopLevelChannel(ColourEditor), CorrGetChannel(caller));
  EXPECT_FLOAT_EQ(ColourGamma.FloatValue, 1.5f);  // the fields show the edit's correction
  end(0, true);
  CorrDispose(&other);
}

TEST_F(ColourEditTest, CancellingAndConfirmingRestoresTheCallersCorrectionExactly) {
  CorrSetGamma(caller, 0, 1.25f);
  CorrSetSuppress(caller, 3, 1);
  Correction* before = CorrAllocate("before");
  CorrCopyAllValues(caller, before);
  struct Case {
    const char* name;
    int16_t title;
    bool confirm;
    bool restored;
    int32_t depthAfter;
    bool abandoned;  // the pick: a refusal leaves the menu where it is
  } cases[] = {
      {"cancel, confirmed", 1, true, true, 0, false},
      {"keep", 0, true, false, 0, false},
      {"cancel, refused: stays in the edit", 1, false, false, 1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CorrCopyAllValues(before, caller);
    call(1);
    CorrSetGamma(caller, 0, 3.0f);
    CorrSetNegative(caller, 1);
    CorrSetCropping(caller, 1, 4, 4, 4, 4);
    EXPECT_EQ(end(k.title, k.confirm), k.abandoned);
    EXPECT_EQ(CorrCompareCurrentValues(caller, before, CorrCompareAll), k.restored ? 1 : 0);
    EXPECT_EQ(ColourStackDepth, k.depthAfter);
    EXPECT_EQ(MenuStackPointer, k.depthAfter);  // leaving goes back to the caller's menu
    if (ColourStackDepth) end(0, true);
  }
  CorrDispose(&before);
}

// The End item as the shipped menu has it (two titles, PopMenu) over a caller's menu: leaving
// goes back to the caller once, with its end callback; a refused "Cancel" leaves the module on
// its menu, still editing the caller's correction.
TEST_F(ColourEditTest, TheEndItemLeavesForTheCallerOnlyWhenNotRefused) {
  MenuFunctionRecord* endRow = nullptr;
  for (MenuFunctionRecord* r = ColourMenuFunctions; r->Name[0]; ++r)
    if (std::string(r->Name) == "ColourEnd") endRow = r;
  ASSERT_NE(endRow, nullptr);
  Correction* before = CorrAllocate("before");
  CorrCopyAllValues(caller, before);
  struct Case {
    const char* what;
    int16_t title;
    EndItemPick::Answer answer;
    bool left;
    bool restored;  // the caller's correction as it was before the edit
  } cases[] = {
      {"Done", 0, EndItemPick::NotAsked, true, false},
      {"Cancel, confirmed", 1, EndItemPick::Confirmed, true, true},
      {"Cancel, refused", 1, EndItemPick::Refused, false, false},
  };
  constexpr int16_t Callers = 5, Module = 2;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CorrCopyAllValues(before, caller);
    MenuStackPointer = 0;
    MenuCurrent = Callers;
    endCalls = 0;
    call(1);
    ASSERT_EQ(MenuCurrent, Module);
    CorrSetGamma(caller, 0, 3.0f);
    EXPECT_EQ(EndItemPick::pick(endRow, k.title, k.answer), !k.left) << "a refusal abandons the pick";
    EXPECT_EQ(MenuCurrent, k.left ? Callers : Module);
    EXPECT_EQ(MenuStackPointer, k.left ? 0 : 1);
    EXPECT_EQ(endCalls, k.left ? 1 : 0);
    EXPECT_EQ(ColourIndirect, k.left ? 0 : 1);
    EXPECT_EQ(ColourCalledIndirect, k.left ? 0 : 1);
    EXPECT_EQ(ColourStackDepth, k.left ? 0 : 1);
    EXPECT_EQ(ColourCurrent.correction, k.left ? ColourCorrection : caller);
    EXPECT_EQ(ColourBackup != nullptr, !k.left) << "the backup a later Cancel restores from";
    EXPECT_EQ(CorrCompareCurrentValues(caller, before, CorrCompareAll), k.restored ? 1 : 0);
    if (k.left) continue;
    // Still the caller's edit: a later Done leaves it once, keeping the edit.
    EXPECT_FALSE(EndItemPick::pick(endRow, 0, EndItemPick::NotAsked));
    EXPECT_EQ(MenuCurrent, Callers);
    EXPECT_EQ(MenuStackPointer, 0);
    EXPECT_EQ(endCalls, 1);
    EXPECT_EQ(ColourStackDepth, 0);
    EXPECT_FLOAT_EQ(CorrGetGamma(caller, 0), 3.0f);
  }
  CorrDispose(&before);
}

// The undo copies an indirect edit takes hold the caller's correction: once the module is
// back on its own, an undo must not give those values to the module's correction.
TEST_F(ColourEditTest, AnUndoAfterAnIndirectEditLeavesTheModulesOwnCorrection) {
  ChannelStruct* moduleCurve = CorrGetCurves(ColourCorrection)->child;
  ChannelStruct* callerCurve = CorrGetCurves(caller)->child;
  CorrSetGamma(ColourCorrection, 0, 1.5f);
  CorrSetGamma(caller, 0, 2.0f);
  ChSetValue(callerCurve, 200);
  ChKey(callerCurve, 128, 1);
  call(0);
  CorrSetGamma(caller, 0, 3.0f);
  end(0, true);
  struct Case {
    const char* how;
    void (*back)();
  } cases[] = {
      {"undo straight after the edit", [] {}},
      {"undo after entering the module", [] { ColourStart(); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.how);
    k.back();
    CeChannelUndo(ColourEditor);
    CeChannelUndo(ColourCurvesEditor);
    EXPECT_FLOAT_EQ(CorrGetGamma(ColourCorrection, 0), 1.5f);
    EXPECT_EQ(ChGetSize(moduleCurve), 2) << "the module's curve keeps its own two keys";
    EXPECT_FLOAT_EQ(CorrGetGamma(caller, 0), 3.0f) << "the caller's edit stays";
  }
}

// Entering the module starts its undo afresh: the copy left by an earlier session is not
// undone into this one.
TEST_F(ColourEditTest, EnteringTheModuleTakesFreshUndoCopies) {
  ChannelStruct* curve = CorrGetCurves(ColourCorrection)->child;
  CeBackupChannel(ColourEditor);
  CeBackupChannel(ColourCurvesEditor);
  CorrSetGamma(ColourCorrection, 0, 1.5f);
  ChSetValue(curve, 200);
  ChKey(curve, 128, 1);
  ColourStart();
  CeChannelUndo(ColourEditor);
  CeChannelUndo(ColourCurvesEditor);
  EXPECT_FLOAT_EQ(CorrGetGamma(ColourCorrection, 0), 1.5f);
  EXPECT_EQ(ChGetSize(curve), 3);
}

TEST_F(ColourEditTest, TheEleventhPushIsRefused) {
  std::vector<Correction*> nested;
  for (int i = 0; i < ColourStackSize; ++i) {
    nested.push_back(CorrAllocate("nested"));
    ASSERT_EQ(ColourPushContext(nested.back()), 1);
  }
  Correction* eleventh = CorrAllocate("eleventh");
  EXPECT_EQ(ColourPushContext(eleventh), 0);
  EXPECT_EQ(ColourCurrent.correction, nested.back());
  EXPECT_EQ(ColourStackDepth, ColourStackSize);
  // Neither a buffer render nor an edit enters on a full stack.
  const Bytes before = dest;
  CorrSetNegative(eleventh, 1);
  EXPECT_EQ(ColourIndirectProcessBuffer(eleventh, front.data(), nullptr, nullptr, dest.data(), 1), 0);
  EXPECT_EQ(dest, before);
  ColourIndirectCall(eleventh, front.data(), nullptr, nullptr, dest.data(), dest.data(), dest.data(), dest.data(),
                     dest.data(), dest.data(), dest.data(), nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1, 0, 0,
                     nullptr, nullptr);
  EXPECT_EQ(ColourCurrent.correction, nested.back());
  EXPECT_EQ(ColourIndirect, 0);
  for (int i = ColourStackSize - 1; i >= 0; --i) {
    ColourPopContext();
    EXPECT_EQ(ColourCurrent.correction, i ? nested[size_t(i - 1)] : ColourCorrection);
  }
  for (Correction*& c : nested) CorrDispose(&c);
  CorrDispose(&eleventh);
}

TEST_F(ColourEditTest, SetupsLoadSaveAndReset) {
  const std::string path = std::string(ZELKO_TEST_TMP) + "/indirect.correct";
  CorrSetGamma(caller, 2, 0.75f);
  ASSERT_NE(ColourIndirectSaveSetup(path.c_str(), caller), 0);
  Correction* loaded = CorrAllocate("loaded");
  EXPECT_NE(ColourIndirectLoadSetup(path.c_str(), loaded), 0);
  EXPECT_EQ(CorrCompareCurrentValues(loaded, caller, CorrCompareAll), 1);
  ColourIndirectResetSetup(loaded);
  EXPECT_FLOAT_EQ(CorrGetGamma(loaded, 2), 1.0f);
  EXPECT_EQ(ColourIndirectLoadSetup((path + ".missing").c_str(), loaded), 0);
  // A link in place of the file is not followed, and the file it names keeps its mode.
  const std::string target = path + ".target", link = path + ".link";
  { std::ofstream(target) << "x"; }
  chmod(target.c_str(), 0600);
  unlink(link.c_str());
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(ColourIndirectSaveSetup(link.c_str(), caller), 0);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  std::ifstream t(target);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(t)), {}), "x");
  CorrDispose(&loaded);
}

// An edit of a caller's correction shows and edits the caller's current layer: a typed and a
// dragged balance change that one layer, whatever layer the module was on; leaving the edit
// puts the module back on its own layer.
TEST_F(ColourEditTest, AnEditWorksOnTheCallersCurrentLayer) {
  struct Case {
    int32_t module, caller;
  } cases[] = {{2, 0}, {0, 3}, {3, 1}, {1, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "module " << k.module << ", caller " << k.caller);
    ColourLayer = k.module;
    ColourLayerChanged();
    CorrReset(caller);
    CorrSetCurrentLayer(caller, k.caller);
    call(0);
    EXPECT_EQ(ColourLayer, k.caller);
    EXPECT_EQ(VectorScopeGetCurrent(ColourVectorScope), k.caller);
    ColourBalanceGain.FloatValue = 30;
    ColourApplyBalance();
    VectorScopeSetHue(ColourVectorScope, 120);
    VectorScopeSetGain(ColourVectorScope, 60);
    ColourBalanceExpose(ColourVectorScope, 1);
    ColourBalanceExpose(ColourVectorScope, 0);
    EXPECT_EQ(CorrGetCurrentLayer(caller), k.caller);
    for (int32_t l = 0; l < 4; ++l) {
      EXPECT_FLOAT_EQ(CorrGetHueBalance(caller, l), l == k.caller ? 120.0f : 0.0f) << "layer " << l;
      EXPECT_FLOAT_EQ(CorrGetGainBalance(caller, l), l == k.caller ? 60.0f : 0.0f) << "layer " << l;
    }
    end(0, true);
    EXPECT_EQ(ColourLayer, k.module);
    EXPECT_EQ(VectorScopeGetCurrent(ColourVectorScope), k.module);
    EXPECT_EQ(CorrGetCurrentLayer(ColourCorrection), k.module);
    for (int32_t l = 0; l < 4; ++l) EXPECT_FLOAT_EQ(CorrGetGainBalance(ColourCorrection, l), 0.0f);
  }
  ColourLayer = 0;
  ColourLayerChanged();
}

}  // namespace
