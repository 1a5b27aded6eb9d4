// The matte driver and the engine entry points: shrink, grow and erode through their tables,
// the mask rules of the front and back mattes, and whole mattes against a reference pipeline
// written from the formulas, with the engine's state left as it was.
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>

#include "colour/colour.h"
#include "imgproc/ip_buffer.h"
#include "keyer/keyPipeline.h"
#include "tests/keyer/key_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class KeyPipeline : public KeyFixture {
 protected:
  void SetUp() override {
    KeyFixture::SetUp();
    KeyBuildPipelineTables();
    sat.assign(size_t{uint32_t(FrameBufferSize)} * 2, 0);
    IP_Buffer = sat.data();
    KeyBuildOutputLut();
    KeyBuildMatteCurveTables(k);
  }
  void TearDown() override {
    IP_Buffer = nullptr;
    KeyFixture::TearDown();
  }

  // Runs the driver over a given raw matte: no key method, so the plane is what the key
  // worker would have left.
  Bytes refine(const Bytes& raw) {
    k->keyRange = 4;
    std::memcpy(KeyBuffers.matte, raw.data(), raw.size());
    KeyDirty.matteStale = 1;
    KeyComputeMatte();
    return Bytes(KeyBuffers.matte, KeyBuffers.matte + FramePixelSize);
  }
  static Bytes flat(uint8_t v) { return Bytes(size_t{uint32_t(FramePixelSize)}, v); }

  Bytes sat;
};

TEST_F(KeyPipeline, ShrinkAndGrowRunTruncatedWidthsOfTableSteps) {
  // Constant mattes keep their level through the blur, so only the tables act.
  struct Case {
    float width;
    uint8_t in, out;
  } cases[] = {
      {1, 255, 255}, {1, 128, 1}, {1, 127, 0},  // one shrink step
      {-1, 128, 255}, {-1, 100, 200},           // one grow step
      {2.5f, 250, 215},                         // three steps: 245, 235, 215
      {0.7f, 250, 250},                         // truncated to 0: none
      {-2, 60, 240},                            // two grow steps
  };
  k->shrinkOn = 1;
  for (const Case& c : cases) {
    ChSetValue(k->channels.shrinkWidth, c.width);
    const Bytes m = refine(flat(c.in));
    EXPECT_TRUE(std::all_of(m.begin(), m.end(), [&](uint8_t v) { return v == c.out; }))
        << c.width << " on " << int(c.in) << " gives " << int(m[size_t(W) * 8 + 16]);
  }
  // Switched off, the width does nothing.
  k->shrinkOn = 0;
  ChSetValue(k->channels.shrinkWidth, 3);
  EXPECT_EQ(refine(flat(128))[0], 128);
}

TEST_F(KeyPipeline, ErodeFadesByTheBlurredMatte) {
  EXPECT_EQ(KeyProductTable[255][0] + KeyProductTable[128][255], 128);  // opaque, blur 128
  EXPECT_EQ(KeyProductTable[0][255] + KeyProductTable[200][0], 0);      // a keyed pixel stays
  // Left half opaque, right half keyed: a pixel on the edge sees half of its box opaque.
  Bytes raw(size_t{uint32_t(FramePixelSize)});
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) raw[size_t(y * W + x)] = x < W / 2 ? 255 : 0;
  k->erodeOn = 1;
  ChSetValue(k->channels.erodeWidth, 2);
  const Bytes m = refine(raw);
  for (int y = 0; y < H; ++y) {
    EXPECT_EQ(m[size_t(y * W + 2)], 255) << y;          // the whole box opaque
    EXPECT_EQ(m[size_t(y * W + W / 2 - 1)], 153) << y;  // 3 of 5 columns: 153
    EXPECT_EQ(m[size_t(y * W + W / 2)], 0) << y;
  }
}

TEST_F(KeyPipeline, MaskRulesOfTheFrontAndBackMattes) {
  k->maskOn = 1;
  const uint8_t ks[3] = {0, 128, 255};
  Bytes matte(size_t{uint32_t(FramePixelSize)}), mask(size_t{uint32_t(FramePixelSize)});
  for (int p = 0; p < FramePixelSize; ++p) matte[size_t(p)] = uint8_t(p * 7), mask[size_t(p)] = ks[p % 3];
  auto cut = [](int c, int m) { return int(float(c) * float(1.0 - m / 255.0)); };
  auto add = [](int c, int m) { return int(float(m) + float(c) * float(1.0 - m / 255.0)); };
  for (int mode = 0; mode < 4; ++mode)
    for (int invert = 0; invert < 2; ++invert) {
      k->maskMode = mode, k->invertOn = invert;
      Bytes front(size_t{uint32_t(FrameBufferSize)}), back(size_t{uint32_t(FrameBufferSize)});
      KeyMatteOutput(0, matte.data(), front.data(), mask.data(), KeyMatteCurveTables[0].bytes);
      KeyMatteOutput(1, matte.data(), back.data(), mask.data(), KeyMatteCurveTables[1].bytes);
      // Modes 0 and 2 cut the front matte (add to the back) unless inverted; 1 and 3 the reverse.
      const bool frontCuts = (mode == 0 || mode == 2) != (invert != 0);
      for (int p = 0; p < FramePixelSize; ++p) {
        const int c = matte[size_t(p)], m = mask[size_t(p)];
        const int f = frontCuts ? cut(c, m) : add(c, m);
        const int b = frontCuts ? add(255 - c, m) : cut(255 - c, m);
        ASSERT_EQ(front[4 * size_t(p)], f) << mode << invert << " k " << m << " c " << c;
        ASSERT_EQ(back[4 * size_t(p)], b) << mode << invert << " k " << m << " c " << c;
      }
    }
  // Mode 0 under a full shape: front 0, back 255.
  k->maskMode = 0, k->invertOn = 0;
  std::fill(mask.begin(), mask.end(), uint8_t(255));
  Bytes front(size_t{uint32_t(FrameBufferSize)}), back(size_t{uint32_t(FrameBufferSize)});
  KeyMatteOutput(0, matte.data(), front.data(), mask.data(), KeyMatteCurveTables[0].bytes);
  KeyMatteOutput(1, matte.data(), back.data(), mask.data(), KeyMatteCurveTables[1].bytes);
  EXPECT_EQ(front[4 * 9], 0);
  EXPECT_EQ(back[4 * 9], 255);
}

// ---- the entry points against a reference ----

// The box mean over the frame-clipped window of radii rx, ry, truncated, for the pixels of the
// box [x1, x2) x [y1, y2); the rest keeps its bytes.
Bytes boxMean(const Bytes& in, int w, int h, int rx, int ry, int x1, int y1, int x2, int y2) {
  Bytes out = in;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) {
      uint32_t sum = 0, area = 0;
      for (int v = std::max(0, y - ry); v <= std::min(h - 1, y + ry); ++v)
        for (int u = std::max(0, x - rx); u <= std::min(w - 1, x + rx); ++u) sum += in[size_t(v * w + u)], ++area;
      out[size_t(y * w + x)] = uint8_t(sum / area);
    }
  return out;
}

class KeyEntryPoints : public KeyPipeline {
 protected:
  // A blue screen with a grey-ish subject and noise.
  Bytes blueScreen() {
    std::mt19937 random(87);
    Bytes p(size_t{uint32_t(FrameBufferSize)});
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        uint8_t* px = &p[3 * size_t(y * W + x)];
        const bool subject = x > 8 && x < 20 && y > 3 && y < 12;
        px[0] = uint8_t(subject ? 90 + random() % 40 : 200 + random() % 56);
        px[1] = uint8_t(subject ? 100 + random() % 60 : random() % 50);
        px[2] = uint8_t(subject ? 110 + random() % 60 : random() % 50);
      }
    return p;
  }

  // The processed front (or back) matte of the settings below, from the formulas.
  Bytes reference(const Bytes& keyIn, bool front) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    LassoSet(k->cropLasso);
    LassoBoxGetImageCoordinates(&x1, &y1, &x2, &y2);
    MpSpanSetCrop(x1, y1, x2, y2);
    MpSpanGetCrop(&x1, &y1, &x2, &y2);
    MpSpanSetBox(0);
    Bytes m(size_t{uint32_t(FramePixelSize)}, 0);
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) {
        const uint8_t* px = &keyIn[3 * size_t(y * W + x)];
        const int o = std::max(px[1], px[2]);
        m[size_t(y * W + x)] = uint8_t(std::clamp(int(255.0f - (float(px[0]) - float(o))), 0, 255));
      }
    m = boxMean(m, W, H, 1, 1, x1, y1, x2, y2);  // one shrink step
    for (auto& v : m) v = uint8_t(std::max(0, 2 * v - 255));
    const Bytes b = boxMean(m, W, H, 5, 5, x1, y1, x2, y2);  // erode 5
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) {
        const size_t p = size_t(y * W + x);
        const float a = m[p];
        m[p] = uint8_t(int(a * float(double(255 - a) / 255.0)) + int(float(b[p]) * float(double(a) / 255.0)));
      }
    m = boxMean(m, W, H, 2, 1, x1, y1, x2, y2);  // blur 2 x 1
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) {
        const size_t p = size_t(y * W + x);
        m[p] = front ? m[p] : uint8_t(255 - m[p]);
      }
    return m;
  }

  void shape() {
    k->keyRange = 3;
    k->chanChannel = 2;
    k->cropOn = 1;
    LassoSet(k->cropLasso);
    LassoBoxSetCoordinates(3, 2, 27, 14);
    k->cropLasso->Visible = 1;
    k->shrinkOn = 1;
    ChSetValue(k->channels.shrinkWidth, 1);
    k->erodeOn = 1;
    ChSetValue(k->channels.erodeWidth, 5);
    k->matteFilter = 1;
    ChSetValue(k->channels.matteBlurWidth, 2);
    ChSetValue(k->channels.matteBlurHeight, 1);
    k->displayMode = 2;
  }
};

TEST_F(KeyEntryPoints, ProcessMatteAndBackMatteMatchTheReference) {
  shape();
  const Bytes keyIn = blueScreen();
  for (int front = 1; front >= 0; --front) {
    SCOPED_TRACE(front ? "front" : "back");
    const Bytes expected = reference(keyIn, front);
    for (int workers : workerCounts()) {
      SCOPED_TRACE(workers);
      Workers pool(workers);
      Bytes in = keyIn, out(size_t{uint32_t(FrameBufferSize)}, 0x33), scratch(size_t{uint32_t(FrameBufferSize)}, 0x44);
      KeyNoHistogram = 0, KeyEngineMode = 0, KeyWantFrontMatte = 1;
      if (front) KeyProcessMatte(k, in.data(), out.data(), scratch.data(), 1);
      else KeyProcessBackMatte(k, in.data(), out.data(), scratch.data(), 1);
      for (int p = 0; p < FramePixelSize; ++p) {
        const uint8_t* px = &out[3 * size_t(p)];
        ASSERT_TRUE(px[0] == expected[size_t(p)] && px[1] == px[0] && px[2] == px[0])
            << "pixel " << p % W << "," << p / W << " " << int(px[0]) << " for " << int(expected[size_t(p)]);
      }
      EXPECT_EQ(in, keyIn);
      EXPECT_EQ(k->displayMode, 2);
      EXPECT_EQ(KeyNoHistogram, 0);
      EXPECT_EQ(KeyEngineMode, 0);
      EXPECT_EQ(KeyWantFrontMatte, 1);
      EXPECT_EQ(KeyCurrent, k);
      EXPECT_EQ(MpSpanModeBox, 0);  // the crop box was the call's only
    }
  }
}

// The matte-curve tables are shared between instances: each instance's matte takes its own
// curves, whichever instance built the tables last (another layer's render).
TEST_F(KeyEntryPoints, EachInstancesMatteTakesItsOwnCurves) {
  KeyStruct* other = KeyOpen();
  ChannelStruct* crushed = other->matteCurves.curve[0];  // front curve: every level to 0
  ChSetValue(crushed, 0);
  ChKey(crushed, 0, 1);
  ChKey(crushed, 255, 1);
  k->keyRange = 3;
  other->keyRange = 3;
  Bytes keyIn(size_t{uint32_t(FrameBufferSize)}, 0);
  for (int p = 0; p < FramePixelSize; ++p) keyIn[3 * size_t(p)] = p % 2 ? 255 : 0;
  auto matte = [&](KeyStruct* builtLast) {
    KeyBackMatteExists(builtLast);
    Bytes out(size_t{uint32_t(FrameBufferSize)}), scratch(size_t{uint32_t(FrameBufferSize)});
    KeyProcessMatte(k, keyIn.data(), out.data(), scratch.data(), 1);
    return Bytes(out.begin(), out.begin() + 3 * FramePixelSize);
  };
  const Bytes own = matte(k), afterOther = matte(other);
  EXPECT_EQ(own, afterOther);
  EXPECT_TRUE(std::any_of(own.begin(), own.end(), [](uint8_t v) { return v != 0; }));
  KeyClose(&other);
  KeyCurrent = k;
}

int ForkLines = 0;
void CountForkLines() {
  while (MpSpanNext()) ++ForkLines;
}

// The caller's crop box is put back as it was given: one off the frame still walks nothing, and
// one reaching past the frame walks the lines of a larger frame again.
TEST_F(KeyEntryPoints, TheCallersCropBoxIsPutBackAsGiven) {
  struct Case {
    const char* name;
    int32_t x1, y1, x2, y2;
    int forkW, forkH;  // geometry of the caller's next fork
    int lines;
  } cases[] = {
      {"box off the frame", 100, 100, 200, 200, W, H, 0},
      {"box past the frame, then a larger frame", 0, 0, 200, 200, 4 * W, 4 * H, 4 * H},
  };
  const Bytes keyIn = blueScreen();
  Bytes in = keyIn, out(size_t{uint32_t(FrameBufferSize)}), scratch(size_t{uint32_t(FrameBufferSize)});
  const std::pair<const char*, std::function<void()>> entries[] = {
      {"matte", [&] { KeyProcessMatte(k, in.data(), out.data(), scratch.data(), 1); }},
      {"suppress", [&] {
         KeyCurrent = k, k->curvesOn = 1, KeyBuffers.front = in.data();
         KeySuppressFront(out.data());
       }},
  };
  for (const auto& [entry, run] : entries)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(entry) + ": " + c.name);
      setGeometry(W, H);
      Workers pool(1);
      MpSpanSetBox(1);
      MpSpanSetCrop(c.x1, c.y1, c.x2, c.y2);
      run();
      setGeometry(c.forkW, c.forkH);
      ForkLines = 0;
      MpFork(CountForkLines, FramePixelSize, 0);
      EXPECT_EQ(ForkLines, c.lines);
      EXPECT_EQ(MpSpanModeBox, 1);
      setGeometry(W, H);
      MpSpanSetBox(0);
    }
}

TEST_F(KeyEntryPoints, BackMatteExistsOnlyForChangedCurvesAndFrontWithNothingOnIsUntouched) {
  EXPECT_EQ(KeyBackMatteExists(k), 0);
  ChannelStruct* frontCurve = k->matteCurves.curve[0];
  ChSetValue(frontCurve, 127);
  ChKey(frontCurve, 128, 1);
  EXPECT_EQ(KeyBackMatteExists(k), 1);

  Bytes front = blueScreen(), out(size_t{uint32_t(FrameBufferSize)}, 0x5C), scratch(size_t{uint32_t(FrameBufferSize)});
  k->curvesOn = 0, k->correctFront = 0;
  EXPECT_EQ(KeyProcessFront(k, front.data(), nullptr, out.data(), scratch.data(), 1), 0);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0x5C; }));
  // With suppression on and neutral curves the output is the front.
  k->curvesOn = 1;
  EXPECT_EQ(KeyProcessFront(k, front.data(), nullptr, out.data(), scratch.data(), 1), 1);
  EXPECT_EQ(0, std::memcmp(out.data(), front.data(), size_t(3 * FramePixelSize)));
  // Corrected too, with every colour context taken, the correction writes nothing: the output
  // holds the suppressed front.
  k->correctFront = 1;
  std::fill(out.begin(), out.end(), 0x5C);
  const int32_t depth = ColourStackDepth;
  ColourStackDepth = ColourStackSize;
  EXPECT_EQ(KeyProcessFront(k, front.data(), nullptr, out.data(), scratch.data(), 1), 1);
  ColourStackDepth = depth;
  EXPECT_EQ(0, std::memcmp(out.data(), front.data(), size_t(3 * FramePixelSize)));
}

TEST(KeyEnginePlane, AFramePixelCountNotAMultipleOfFourStaysInsideTheBuffer) {
  // 5 x 3: the plane after the picture would start at 48 and end at 63, past 60 bytes.
  setGeometry(5, 3);
  KeyStruct* k = KeyOpen();
  KeyBuildPipelineTables();
  std::vector<uint8_t> sat(size_t{uint32_t(FrameBufferSize)} * 2);
  IP_Buffer = sat.data();
  k->keyRange = 3;
  std::vector<uint8_t> keyIn(size_t{uint32_t(FrameBufferSize)}, 0), out(size_t{uint32_t(FrameBufferSize)}), scratch(size_t{uint32_t(FrameBufferSize)});
  for (int p = 0; p < FramePixelSize; ++p) keyIn[3 * size_t(p)] = p % 2 ? 255 : 0;  // blue or black
  KeyProcessMatte(k, keyIn.data(), out.data(), scratch.data(), 1);
  for (int p = 0; p < FramePixelSize; ++p) EXPECT_EQ(out[3 * size_t(p)], p % 2 ? 0 : 255) << p;
  EXPECT_EQ(KeyEngineMattePlane(scratch.data()), KeyEngineMattePlane(scratch.data()));
  setGeometry(4, 3);
  EXPECT_EQ(KeyEngineMattePlane(scratch.data()), scratch.data() + 36);
  IP_Buffer = nullptr;
  KeyBuffers = {};
  KeyClose(&k);
}

}  // namespace
