// The dissolve effect: weights, kernels, transition frames in the frame store and the setup
// files through which a montage's dissolve keeps its curve.
#include <cmath>
#include <sstream>
#include <string>

#include "desktop/editing_curve.h"
#include "effects/dissolve.h"
#include "effects/effects.h"
#include "model/po_stream.h"
#include "base/neighbours.h"
#include "tests/desktop/edit_fixture.h"

#include "base/clock.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "tests/zevezazave/fixtures.h"
#include "frames/frames.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameStore.h"

namespace {

// Checks the dissolve at three levels: weights and pixel kernels on tiny pictures, whole
// transitions over an in-memory map of frames, and one render on a file-backed volume. The code
// under test reads its picture size, editor settings and neighbours from globals and hook tables,
// so a test sets these before it calls and restores them for the tests that follow. Data runs from
// a position in the transition to two field weights, then through the kernel into a result
// picture. The montage tests also write a transition to a stream, read it back and compare pixels,
// curves and reference counts.
constexpr double Pi = 3.14159265358979323846;

// A picture of 4 x 2 pixels, 3 bytes each unless told otherwise, in buffers of 4 bytes a pixel.
class Geometry {
 public:
  // Sets the derived sizes together with the dimensions so they agree: 4 x 2 x 3 gives 8 pixels,
  // 24 bytes of picture and a 32-byte buffer. A test must hold the object for as long as it calls
  // the kernels.
  explicit Geometry(int16_t width = 4, int16_t height = 2, int16_t depth = 3) {
    // The braces fill the members by position, so this list and the struct below must keep the
    // same order.
    saved = {FrameWidth, FrameHeight, FrameDepth, FramePixelSize, FrameByteSize, FrameByteSizeIO, FrameBufferSize};
    FrameWidth = width;
    FrameHeight = height;
    FrameDepth = depth;
    FramePixelSize = width * height;
    FrameByteSize = FramePixelSize * depth;
    FrameByteSizeIO = 0;
    FrameBufferSize = FramePixelSize * 4;
  }
  // Restoring in the destructor also covers a test that leaves early on a failed ASSERT.
  ~Geometry() {
    FrameWidth = saved.w;
    FrameHeight = saved.h;
    FrameDepth = saved.d;
    FramePixelSize = saved.p;
    FrameByteSize = saved.b;
    FrameByteSizeIO = saved.io;
    FrameBufferSize = saved.buffer;
  }

 private:
  struct {
    int16_t w, h, d;
    int32_t p, b, io, buffer;
  } saved;
};

using Picture = std::vector<uint8_t>;

// 24 is the byte count of the default 4 x 2 x 3 geometry, so these helpers do not suit a test that
// picks another size.
Picture filled(uint8_t v) { return Picture(24, v); }

// One pixel (blue, green, red) repeated.
Picture pixels(uint8_t b, uint8_t g, uint8_t r) {
  Picture p(24);
  for (size_t i = 0; i < 24; i += 3) {
    p[i] = b;
    p[i + 1] = g;
    p[i + 2] = r;
  }
  return p;
}

// The result starts as 77 in each byte, which lets the table below recognise a call that wrote
// nothing.
Picture dissolved(const Picture& a, const Picture& b, float w1, float w2, int16_t type) {
  Picture d(24, 77);
  Dissolve(a.data(), b.data(), d.data(), w1, w2, type);
  return d;
}

TEST(DissolveWeights, SCurveAndComputeWithoutACurve) {
  for (float x : {0.1f, 0.25f, 0.5f, 0.75f, 0.9f})
    EXPECT_NEAR(SCurve(0.5f, 0.5f, x), (1 - std::cos(Pi * x)) / 2, 1e-6) << x;
  // Positions below 0 are held at the start of the curve; at 1 the result is exactly 1.
  EXPECT_EQ(SCurve(0.5f, 0.5f, -1.0f), 0.0f);
  EXPECT_EQ(SCurve(0.2f, 0.2f, 1.0f), 1.0f);
  EXPECT_NEAR(SCurve(0.2f, 0.2f, 0.5f), 0.5f, 1e-6);
  // A length-3 transition samples the S-curve at 0.25, 0.5 and 0.75.
  for (long j = 0; j < 3; ++j) {
    // The divisor is length + 1, so neither end of the curve is used: the pure A and pure B frames
    // lie outside the transition.
    double x = (j + 1) / 4.0;
    // No weight can be -1, so an output that is never written fails the comparison.
    float w1 = -1, w2 = -1;
    DissolveCompute(j, 3, RENDER_FRAMES, nullptr, &w1, &w2);
    EXPECT_NEAR(w1, (1 - std::cos(Pi * x)) / 2, 1e-6) << j;
    EXPECT_EQ(w2, w1);
    // With fields the second weight is sampled half a frame later: for j = 0 of 3 the first field
    // sits at 1 / 4 and the second at 1.5 / 4 = 0.375.
    DissolveCompute(j, 3, RENDER_FIELDS, nullptr, &w1, &w2);
    EXPECT_NEAR(w2, (1 - std::cos(Pi * (j + 1.5) / 4.0)) / 2, 1e-6) << j;
  }
  float w1 = 0, w2 = 0;
  // A single-frame transition samples at 1 / 2, the even mix.
  DissolveCompute(0, 1, RENDER_FRAMES, nullptr, &w1, &w2);
  EXPECT_FLOAT_EQ(w1, 0.5f);
}

TEST(DissolveWeights, ACurveHoldsTheOutgoingShare) {
  ChannelStruct* group = ChAllocate("Dissolve");
  ChannelStruct* mix = ChAllocate("Mix");
  ChSetFather(mix, group);
  ChSetInterpType(mix, ChInterpLinear);
  ChSetValue(mix, 100.0f);
  ChKey(mix, 0.0f, 1);
  ChSetValue(mix, 0.0f);
  // The last key is at length + 1 = 4, matching the positions DissolveCompute samples.
  ChKey(mix, 4.0f, 1);
  float w1 = 0, w2 = 0;
  // Frame 0 reads the curve at 1 and 1.5, where the line from 100 to 0 gives 75 and 62.5. Those
  // are percentages of the outgoing picture, so the incoming weights are 1 - 0.75 = 0.25 and 1 -
  // 0.625 = 0.375.
  DissolveCompute(0, 3, RENDER_FIELDS, group, &w1, &w2);
  EXPECT_NEAR(w1, 0.25f, 1e-5);
  EXPECT_NEAR(w2, 0.375f, 1e-5);
  ChDispose(&group);
}

TEST(DissolveKernels, BlendLighterAndDarker) {
  Geometry g;
  struct Case {
    const char* what;
    Picture a, b;
    float w1, w2;
    int16_t type;
    Picture want;
  };
  // By the luminance 79 r + 156 g + 21 b, dark is 2370 + 3120 + 210 = 5700 and light is 3950 +
  // 15600 + 4200 = 23750. Blue, green and red all differ, so a swapped or mixed channel shows.
  Picture dark = pixels(10, 20, 30), light = pixels(200, 100, 50);
  // The two even blends differ by one because each share is cut to a whole number: 255 -
  // int(127.5) = 128 when A is 255, but 0 + int(127.5) = 127 when B is.
  const Case cases[] = {
      {"blend at 0 gives A", filled(200), filled(40), 0.0f, 0.0f, 0, filled(200)},
      {"blend at 1 gives B", filled(200), filled(40), 1.0f, 1.0f, 0, filled(40)},
      {"blend of 255 and 0 at 0.5", filled(255), filled(0), 0.5f, 0.5f, 0, filled(128)},
      {"blend of 0 and 255 at 0.5", filled(0), filled(255), 0.5f, 0.5f, 0, filled(127)},
      {"lighter at 0 gives A", dark, light, 0.0f, 0.0f, 1, dark},
      {"lighter at 1 gives B", dark, light, 1.0f, 1.0f, 1, light},
      {"lighter at 0.5 keeps the brighter", dark, light, 0.5f, 0.5f, 1, light},
      {"lighter tie keeps A", dark, dark, 0.5f, 0.5f, 1, dark},
      {"darker at 0.5 keeps the darker", light, dark, 0.5f, 0.5f, 2, dark},
      {"unknown type leaves D", filled(1), filled(2), 0.5f, 0.5f, 3, filled(77)},
  };
  for (const Case& k : cases) EXPECT_EQ(dissolved(k.a, k.b, k.w1, k.w2, k.type), k.want) << k.what;
  // The answer is -1 when both fields are all A, 1 when both are all B, and 0 when the fields sit
  // at opposite ends, since no single picture can then stand for the frame.
  EXPECT_EQ(DissolveSpecialCase(0.0f, 0.0f), -1);
  EXPECT_EQ(DissolveSpecialCase(1.0f, 1.0f), 1);
  EXPECT_EQ(DissolveSpecialCase(1.0f, 0.0f), 0);
}

// Lighter and darker wins pick each pixel by the luminance (79 r + 156 g + 21 b) of its colour
// and take the winner whole. 32-bit pixels are alpha, blue, green, red: the alpha must neither
// decide nor be lost, and red must be written. At 0.5 both pictures are at full strength.
TEST(DissolveKernels, WinsChooseByColourAndTakeTheWholePixelAtBothDepths) {
  // The member order is the byte order of a 32-bit pixel in memory; at depth 3 the alpha is
  // dropped and the rest keeps its order.
  struct Pixel {
    uint8_t a, b, g, r;
  };
  struct Pair {
    const char* what;
    Pixel a, b;
    char lighter, darker;  // the winner of each
  };
  // The tie is exact: red 156 gives 79 x 156 = 12324 and green 79 gives 156 x 79 = 12324, so A
  // must win in both modes. In the blue case A has 21 x 255 = 5355 against 79 x 100 = 7900, but
  // would win if its 255 were weighted as green.
  const Pair pairs[] = {
      {"red against alpha and green", {255, 0, 0, 200}, {255, 0, 100, 0}, 'A', 'B'},
      {"alpha alone would turn it", {0, 50, 50, 60}, {200, 50, 50, 50}, 'A', 'B'},
      {"blue taken for green would turn it", {0, 255, 0, 0}, {0, 0, 0, 100}, 'B', 'A'},
      {"dark without alpha against light", {0, 10, 10, 10}, {255, 200, 200, 200}, 'B', 'A'},
      {"light against dark without alpha", {255, 90, 90, 90}, {0, 10, 10, 10}, 'A', 'B'},
      {"green against red", {128, 0, 200, 0}, {7, 0, 0, 255}, 'A', 'B'},
      {"equal luminance keeps A", {255, 0, 0, 156}, {0, 0, 79, 0}, 'A', 'A'},
      {"equal colour keeps A's alpha", {1, 20, 30, 40}, {250, 20, 30, 40}, 'A', 'A'},
  };
  const int n = int(sizeof pairs / sizeof pairs[0]);
  auto bytes = [](const Pixel& p, int depth) {
    return depth == 4 ? Picture{p.a, p.b, p.g, p.r} : Picture{p.b, p.g, p.r};
  };
  for (int depth : {3, 4}) {
    // One row holds one pair per pixel, so pixel i of the result answers for pairs[i].
    Geometry g(int16_t(n), 1, int16_t(depth));
    Picture a, b;
    for (const Pair& p : pairs) {
      for (uint8_t v : bytes(p.a, depth)) a.push_back(v);
      for (uint8_t v : bytes(p.b, depth)) b.push_back(v);
    }
    for (int16_t type : {1, 2}) {
      // 0xEE is 238, a value that occurs in none of the pairs, so a channel left unwritten cannot
      // pass as the winner's.
      Picture d(a.size(), 0xEE);
      Dissolve(a.data(), b.data(), d.data(), 0.5f, 0.5f, type);
      for (int i = 0; i < n; ++i) {
        const Pair& p = pairs[i];
        const Picture want = bytes((type == 1 ? p.lighter : p.darker) == 'A' ? p.a : p.b, depth);
        const Picture got(d.begin() + i * depth, d.begin() + (i + 1) * depth);
        EXPECT_EQ(got, want) << (type == 1 ? "lighter" : "darker") << ", depth " << depth << ": " << p.what;
      }
    }
  }
}

TEST(DissolveKernels, FieldsTakeTheirOwnWeights) {
  Geometry g;
  // The hooks hold pointers to these two locals, so they must be cleared before the test returns.
  int32_t standard = 1, dominance = 0;
  BaseNeighbours.VideoStandard = &standard;
  BaseNeighbours.VideoFieldDominance = &dominance;
  // NTSC with dominance 0: the even lines (0 at the bottom) are the first field.
  Picture d = dissolved(filled(0), filled(200), 0.0f, 1.0f, 0);
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(d[i], 0) << i;
  for (size_t i = 12; i < 24; ++i) EXPECT_EQ(d[i], 200) << i;
  // Weights on either side of 0.5 choose their own ramps in lighter wins.
  Picture l = dissolved(pixels(0, 0, 200), pixels(0, 255, 0), 0.25f, 0.75f, 1);
  EXPECT_EQ(l[0], 0);
  EXPECT_EQ(l[1], 127);  // line 0: B scaled by 0.5 is still brighter than A at full
  EXPECT_EQ(l[2], 0);
  EXPECT_EQ(l[12 + 1], 255);  // line 1: B at full strength
  BaseNeighbours = BaseNeighbourHooks{};
}

TEST(DissolveKernels, TheFasterBlendRunsAsTheLastRunsMeasured) {
  Geometry g;
  // Each blend restarts the clock, runs, then reads the time it took.
  static int32_t reads = 0, takes = 0;
  // Statics keep their values when the test is repeated in one process, and the fake clock needs
  // an even count at the start.
  reads = 0;
  // Even reads are the restart and return 0; odd reads return the duration chosen for the step. A
  // blend that read the clock once more or once less would shift all later steps.
  DissolveUsecRead = [](int) { return reads++ % 2 ? takes : 0; };
  const int32_t alpha = GraphicsAlpha, tiles = Tiles;
  GraphicsAlpha = 8;
  Tiles = 0;
  // Equal times choose the software blend, so zeroing both makes the first step run in software.
  DissolveTimeHardware = DissolveTimeSoftware = 0;
  // The software blend truncates B's share; the graphics round each byte: 255 over 0 at 0.5
  // is 128 in both, 0 over 255 is 127 and 128.
  const Picture soft = filled(127), hard = filled(128);
  struct Step {
    int32_t takes;
    const Picture* want;
  };
  // The choice uses the times before the step. Software takes 50; hardware, still at 0, then runs
  // at 20, 30 and 60, being below 50 each time it is chosen. At 60 it loses to 50, so software
  // runs at 10, and again at 5 because 10 is below 60.
  const Step steps[] = {{50, &soft}, {20, &hard}, {30, &hard}, {60, &hard}, {10, &soft}, {5, &soft}};
  for (const Step& s : steps) {
    Picture d(24, 0);
    Picture a = filled(0), b = filled(255);
    takes = s.takes;
    Dissolve(a.data(), b.data(), d.data(), 0.5f, 0.5f, 0);
    EXPECT_EQ(d, *s.want) << s.takes;
  }
  EXPECT_EQ(DissolveTimeSoftware, 5u);
  EXPECT_EQ(DissolveTimeHardware, 60u);
  // Without alpha planes, or with tiles, the software blend runs and nothing is measured.
  Tiles = 2;
  Picture d(24, 0), a = filled(0), b = filled(255);
  Dissolve(a.data(), b.data(), d.data(), 0.5f, 0.5f, 0);
  EXPECT_EQ(d, soft);
  EXPECT_EQ(DissolveTimeSoftware, 5u);
  GraphicsAlpha = alpha;
  Tiles = tiles;
  DissolveUsecRead = UsecRead;
  DissolveTimeHardware = DissolveTimeSoftware = 0;
  // Without alpha planes RealTimePossible answers 1 and leaves RealTimeProcess as it was; with 8
  // planes it sets it to 1. The old value is kept so that it can be put back.
  int32_t before = RealTimeProcess;
  GraphicsAlpha = 0;
  EXPECT_EQ(RealTimePossible(), 1);
  EXPECT_EQ(RealTimeProcess, before);
  GraphicsAlpha = 8;
  RealTimePossible();
  EXPECT_EQ(RealTimeProcess, 1);
  GraphicsAlpha = alpha;
  RealTimeProcess = before;
}

// The frame store as the frames module shows it to the effects: whole pictures by number.
class DissolveFixture : public EditFixture {
 protected:
  // Static because the hooks below are lambdas without captures and could not reach a member of
  // the fixture object.
  static inline std::map<int32_t, Picture> pictures;

  void SetUp() override {
    EditFixture::SetUp();
    pictures.clear();
    ModelNeighbourHooks& m = ModelNeighbours;
    m.DissolveCompute = DissolveCompute;
    // The label is set after the render because r->No may be filled in by it: a result without a
    // frame is given one there. The renders count lets a test tell a restored frame from one
    // computed again.
    m.DissolveRenderFrame = [](DissolveTypes type, ClipFrame* a, ClipFrame* b, float w1, float w2, ClipFrame* r) {
      ++renders;
      DissolveRenderFrame(type, a, b, w1, w2, r);
      label[r->No] = "T";
    };
    m.DissolveSaveTransition = DissolveSaveTransition;
    m.DissolveLoadTransition = DissolveLoadTransition;
    m.ReadFrame = [](int32_t f, void* buffer) {
      // A frame never written appears here as an empty picture and is padded to 24 zero bytes, so
      // the copy has a full picture to read.
      Picture& p = pictures[f];
      p.resize(24);
      std::copy(p.begin(), p.end(), static_cast<uint8_t*>(buffer));
    };
    m.WriteFrame = [](int32_t f, void* buffer) {
      auto* p = static_cast<uint8_t*>(buffer);
      pictures[f].assign(p, p + 24);
    };
    std::snprintf(DissolveDirectory, sizeof DissolveDirectory, "%s", ZELKO_TEST_TMP);
  }
  void TearDown() override {
    std::snprintf(DissolveDirectory, sizeof DissolveDirectory, "%s", "");
    EditFixture::TearDown();
  }

  // A source whose frame i is filled with value(i).
  static MoVSource* paintedSource(char letter, int n, uint8_t (*value)(int)) {
    MoVSource* s = source(letter, n);
    // Pictures are keyed by store frame number, not by position in the source, so the number is
    // looked up first.
    for (int i = 0; i < n; ++i) pictures[s->GetInfoOnFrame(i, nullptr)->No] = filled(value(i));
    return s;
  }

  // As a member it is built before SetUp and destroyed after TearDown, so the 4 x 2 x 3 sizes hold
  // through both.
  Geometry geometry;
};

TEST_F(DissolveFixture, TransitionFramesAreTheBlendOfTheirSources) {
  MoVSource* a = paintedSource('A', 6, [](int) { return uint8_t(255); });
  MoVSource* b = paintedSource('B', 6, [](int) { return uint8_t(0); });
  MoMontage* m = MoMontage::dissolve(a, 0, 5, b, 0, 5, 3, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
  m->ref();
  // The 3 transition frames overlap the last 3 of A's 6 frames and the first 3 of B's, leaving A0
  // to A2 and B3 to B5: 6 + 6 - 3 = 9 frames.
  EXPECT_EQ(frames(m), "A0 A1 A2 T T T B3 B4 B5");
  ClipRecord* rec = m->getClipStructPtr(nullptr, nullptr);
  for (int j = 0; j < 3; ++j) {
    double w = (1 - std::cos(Pi * (j + 1) / 4.0)) / 2;
    // This repeats the kernel's arithmetic, including the float product and the truncation. For j
    // = 0 the weight is 0.1464, 255 x 0.1464 = 37.3 is cut to 37, and the picture is 218.
    int tb = int(0 * w), ta = 255 - int(float(255) * float(w));
    EXPECT_EQ(pictures[rec->Frame[3 + j].No], filled(uint8_t(ta + tb))) << j;
  }
  // The middle frame mixes 255 and 0 at 0.5.
  EXPECT_EQ(pictures[rec->Frame[4].No], filled(128));
  expectCountsMatchAllHolders({m});
  m->unref();
  expectNothingReferenced();
}

TEST_F(DissolveFixture, AWrittenMontageRendersTheSameAndKeepsItsCurve) {
  MoVSource* a = paintedSource('A', 8, [](int i) { return uint8_t(30 * i); });
  MoVSource* b = paintedSource('B', 8, [](int i) { return uint8_t(250 - 20 * i); });
  a->ref();
  b->ref();
  PoServer<MoClip> server;
  MoClipPointer::setServer(&server);
  server.registerObject(a);
  server.registerObject(b);

  // The transition keeps its own curve and settings, whatever the dissolve editor holds.
  DissolveInit();
  // The editor is set to darker while the montage uses lighter, so a transition that saved the
  // editor's state instead of its own would be caught.
  DissolveOperation = DISSOLVE_DARKER;
  ChannelStruct* curve = ChAllocate("Dissolve");
  ChSetInterpType(curve, ChInterpLinear);
  ChSetValue(curve, 100.0f);
  ChKey(curve, 0.0f, 1);
  ChSetValue(curve, 0.0f);
  // The end key is at 5, one past the transition's length of 4.
  ChKey(curve, 5.0f, 1);
  ChannelStruct* editor = ChCopy(DissolveChannels);
  // A gives frames 0 to 5 and B gives 2 to 7, so the result is A0 A1, four transition frames, then
  // B6 B7.
  MoMontage* m = MoMontage::dissolve(a, 0, 5, b, 2, 7, 4, DISSOLVE_LIGHTER, RENDER_FIELDS, curve);
  m->ref();
  std::string want = frames(m);
  std::vector<Picture> wantPictures;
  // Copies the pixels now, since comparing frame numbers alone would not notice a frame whose
  // contents changed later.
  for (int32_t i = 0; i < m->GetLength(); ++i) wantPictures.push_back(pictures[m->GetInfoOnFrame(i, nullptr)->No]);

  PoDeviceMemory dev(16, 64);
  {
    PoOutput out(dev);
    out.put(m);
  }
  long count = 0;
  // The array belongs to the caller, which frees it with delete[] after the restore. It lists the
  // 4 rendered transition frames, not those of the sources.
  long* saved = m->getFramesToSave(count);
  ASSERT_EQ(count, 4);
  // The montage read back will share these frames with m, and each of the two releases them when
  // it goes. The extra reference pays for the second holder; without it the counts would not match
  // the holders.
  for (long j = 0; j < count; ++j) map->incRef(int32_t(saved[j]));
  DissolveResetAll();  // the module moves on to other work
  ChSetValue(DissolveChannels, 30.0f);
  ChKey(DissolveChannels, 2.0f, 1);
  // Taken after the edit, this copy differs from both the transition's curve and the earlier
  // editor copy, so each possible mix-up shows in a comparison.
  ChannelStruct* edited = ChCopy(DissolveChannels);

  std::istringstream is(std::string(reinterpret_cast<const char*>(dev.data()), dev.size()));
  PoBase* got = nullptr;
  {
    PoInput in(is);
    in >> got;
    EXPECT_FALSE(in.corrupt());
  }
  auto* back = dynamic_cast<MoMontage*>(got);
  ASSERT_NE(back, nullptr);
  // Hands the kept frames to the new montage, so the labels must match with no further render;
  // renders is compared for that below.
  back->restoreFromSavedFrames(ReelHidden, -1, saved, count);
  delete[] saved;
  int before = renders;
  EXPECT_EQ(frames(back), want);
  EXPECT_EQ(renders, before);
  for (int32_t i = 0; i < back->GetLength(); ++i)
    EXPECT_EQ(pictures[back->GetInfoOnFrame(i, nullptr)->No], wantPictures[size_t(i)]) << i;
  auto* d = static_cast<MoDissolve*>(back->getTrx(1));
  EXPECT_EQ(d->type, DISSOLVE_LIGHTER);
  EXPECT_EQ(d->renderMode, RENDER_FIELDS);
  ASSERT_NE(d->getCurve(), nullptr);
  EXPECT_TRUE(ChCompareChannels(d->getCurve(), curve));
  EXPECT_FALSE(ChCompareChannels(d->getCurve(), editor));
  // Reading the transition's curve left the editor's edit alone.
  EXPECT_TRUE(ChCompareChannels(DissolveChannels, edited));
  // 0 is what the editor held after its reset. Loading the lighter transition must not write its
  // type here.
  EXPECT_EQ(DissolveOperation, 0);
  // Computed again from the stored curve, the frames are the same pictures.
  d->recompute(COMPUTE_MISSING);
  long n = 0;
  // The transition starts after A0 and A1, so its frame j is picture 2 + j of the whole montage.
  for (long j = 0; j < 4; ++j) EXPECT_EQ(pictures[d->getFrames(n)[j].No], wantPictures[size_t(2 + j)]) << j;
  expectCountsMatchAllHolders({m, back});

  back->unref();
  m->unref();
  ChDispose(&curve);
  ChDispose(&editor);
  ChDispose(&edited);
  DissolveResetAll();
  server.unregisterAll();
  // The server is a local of this test, so the static pointer to it must be cleared before it goes
  // out of scope.
  MoClipPointer::setServer(nullptr);
  a->unref();
  b->unref();
  expectNothingReferenced();
}

TEST_F(DissolveFixture, SetupFilesReadBackAndAMissingOneGivesNoCurve) {
  DissolveInit();
  DissolveResetAll();
  DissolveOperation = 2;
  DissolveInfo.fieldMode = 1;
  DissolveMixParam.numeric.FloatValue = 0.5f;
  DissolveRateNumeric.Value = 12;
  ModuleFramesNumeric.Value = 30;
  ChSetValue(DissolveChannels, 42.0f);
  ChKey(DissolveChannels, 3.0f, 1);
  // A copy is needed because the load writes into DissolveChannels itself and returns that same
  // object, so the result must not be disposed of separately.
  ChannelStruct* want = ChCopy(DissolveChannels);
  EXPECT_STREQ(DissolveSave("", "fallback", 1), "fallback");
  // The reset and the two zeroes wipe the values just saved, so what the checks find afterwards
  // has come from the file.
  DissolveResetAll();
  DissolveRateNumeric.Value = 0;
  ModuleFramesNumeric.Value = 0;
  ChannelStruct* got = DissolveLoadChannel("fallback", 0);
  ASSERT_EQ(got, DissolveChannels);
  EXPECT_TRUE(ChCompareChannels(got, want));
  EXPECT_EQ(DissolveOperation, 2);
  EXPECT_EQ(DissolveInfo.fieldMode, 1);
  EXPECT_EQ(DissolveRateNumeric.Value, 12);
  EXPECT_EQ(ModuleFramesNumeric.Value, 30);
  EXPECT_FLOAT_EQ(DissolveMixParam.numeric.FloatValue, 0.5f);
  EXPECT_EQ(DissolveLoadChannel("no such setup", 0), nullptr);
  DissolveInfo.fieldMode = 0;
  DissolveResetAll();
  // The load left 30 in the frame count; these fields are globals that later tests also see.
  ModuleFramesNumeric = {{10}, {1}, {10000}, 1};
  ModuleFrameNumeric = {{1}, {1}, {10000}, 1};

  // A transition whose setup file is gone falls back to the S-curve.
  MoDissolve d(2, DISSOLVE_BLEND, RENDER_FRAMES, want);
  std::string path = std::string(ZELKO_TEST_TMP) + "/" + d.getSetupName() + ".dissolve";
  // std::remove returns 0 only for a file that existed, so this also proves that the transition
  // had written its setup under that name.
  ASSERT_EQ(std::remove(path.c_str()), 0) << path;
  MoDissolve e(d);
  PoDeviceMemory dev(16, 64);
  {
    PoOutput out(dev);
    out.put(&e);
  }
  std::istringstream is(std::string(reinterpret_cast<const char*>(dev.data()), dev.size()));
  PoBase* back = nullptr;
  {
    PoInput in(is);
    in >> back;
  }
  auto* r = dynamic_cast<MoDissolve*>(back);
  ASSERT_NE(r, nullptr);
  // A null curve is the value for which DissolveCompute takes the S-curve, so the transition can
  // still be rendered.
  EXPECT_EQ(r->getCurve(), nullptr);
  back->unref();
  ChDispose(&want);
}

// A dissolve on a file-backed store of 720 x 486 x 3 frames: 1,049,760 bytes of picture in
// 2,051 blocks of 512, so the store moves 352 bytes more than the picture into and out of
// every buffer of the dissolve.
class DissolveStore : public VolumeFixture {
 protected:
  // Adding 511 makes the division round up: (1049760 + 16 + 511) / 512 = 2051.
  static constexpr uint32_t kBlocks = (720 * 486 * 3 + 16 + 511) / 512;
  void SetUp() override {
    VolumeFixture::SetUp();
    device = dir.path + "/volume";
    clips = dir.path + "/clips";
    mkdir(clips.c_str(), 0700);
    // 24 << 20 bytes are 49152 blocks of 512; the partition below takes 16 x 2051 = 32816 of them
    // after the header, so it fits.
    ASSERT_EQ(OpenVolume(device.c_str(), uint64_t(24) << 20, 1, 1), 0);
    // The partition starts where the volume header ends, so the two do not overlap.
    const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 16 * kBlocks, first, 720, 486, 3, 1.333f, 1.0f, 3, 0), 0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    ASSERT_EQ(OpenPartition(0), 0);
    ScreenMAX_X = 1279;
    ScreenMAX_Y = 1023;
    MenuFrameCenterX = 640;
    MenuFrameCenterY = 512;
    Tiles = 0;
    ZevezAzavePartition = 0;
    FramesMainPid = getpid();
    FramesSetGeometry(1);
    ModelNeighbourHooks& m = ModelNeighbours;
    // Clears the whole table first, so that no hook of the in-memory fixture stays behind; here
    // reads and writes must reach the real store.
    m = ModelNeighbourHooks{};
    m.allocFreeFrame = [] { return ::allocFreeFrame(); };
    m.FrameByteSize = &FrameByteSize;
    m.ReadFrame = [](int32_t f, void* b) { ::ReadFrame(f, b); };
    m.WriteFrame = [](int32_t f, void* b) { ::WriteFrame(f, b); };
  }
  void TearDown() override {
    ModelNeighbours = ModelNeighbourHooks{};
    VolumeFixture::TearDown();
  }
  // A new frame of the store filled with v.
  int32_t stored(uint8_t v) {
    const int32_t no = ::allocFreeFrame();
    // The buffer has the transfer size, not the picture size, because the store reads whole blocks
    // from it and would run 352 bytes past a buffer of FrameByteSize.
    std::vector<uint8_t> picture(FrameTransferSize(), v);
    ::WriteFrame(no, picture.data());
    return no;
  }
};

TEST_F(DissolveStore, TheMiddleOfAFrameNotAWholeNumberOfBlocks) {
  ASSERT_EQ(FrameByteSize, 1049760);
  // The test means something only while a transfer is larger than the picture; this stops it if
  // the geometry ever makes them equal.
  ASSERT_GT(FrameByteSizeIO, FrameByteSize);
  ClipFrame outgoing{}, incoming{}, result{};
  outgoing.No = stored(255);
  incoming.No = stored(0);
  // -1 stands for no frame yet: the render has to allocate one and store its number here.
  result.No = -1;
  DissolveRenderFrame(DISSOLVE_BLEND, &outgoing, &incoming, 0.5f, 0.5f, &result);
  ASSERT_GE(result.No, FramesDataFrames);
  // Filled with 1 so that bytes the read does not deliver cannot count as 128.
  std::vector<uint8_t> back(FrameTransferSize(), 1);
  ::ReadFrame(result.No, back.data());
  // 255 - int(127.5) + 0 = 128 in each picture byte. The count stops at FrameByteSize because the
  // bytes after it are block padding, not picture.
  EXPECT_EQ(std::count(back.begin(), back.begin() + FrameByteSize, uint8_t(128)), FrameByteSize);
}

}  // namespace
