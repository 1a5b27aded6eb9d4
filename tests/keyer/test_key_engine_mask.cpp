// The engine mattes through a garbage mask drawn by the graphics: the front matte is cut and
// the back matte added where the shape lies, and the mask plane shares the scratch buffer.
#include <algorithm>
#include <cstring>

#include "keyer/keyPipeline.h"
#include "tests/imgproc/kernel_fixture.h"
#include "tests/keyer/lasso_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The mask polygon is feathered and the key-in has two halves, so one frame brings different mask
// levels together with soft and solid mattes.
class KeyEngineMask : public LassoScreenTest {
 protected:
  void SetUp() override {
    LassoScreenTest::SetUp();
    frame(360, 243, 0);
    setGeometry(360, 243);
    KeyBuildPipelineTables();
    k = KeyOpen();
    k->keyRange = 3;
    k->maskOn = 1;
    k->maskMode = 0;
    k->featherOn = 1;
    k->featherWidth = 8;
    // polygon takes no lasso argument, so the mask's lasso has to be made current first.
    LassoSet(k->maskLasso);
    polygon({{50, 50}, {300, 60}, {250, 200}, {75, 190}});
    keyIn.assign(size_t{uint32_t(FrameBufferSize)}, 0);
    for (int y = 0; y < FrameHeight; ++y)
      for (int x = 0; x < FrameWidth; ++x) {
        uint8_t* px = &keyIn[3 * size_t(y * FrameWidth + x)];
        const bool screen = x < FrameWidth / 2;
        // Bytes run blue, green, red. On the left, blue exceeds the others by 170, a matte of 85;
        // on the right, blue runs from 100 to 149 against 110, giving 255 down to 216.
        px[0] = uint8_t(screen ? 200 : 100 + x % 50), px[1] = uint8_t(screen ? 30 : 100), px[2] = uint8_t(screen ? 30 : 110);
      }
  }
  void TearDown() override {
    KeyClose(&k);
    KeyBuffers = {};
    LassoScreenTest::TearDown();
  }
  KeyStruct* k = nullptr;
  Bytes keyIn;
};

TEST_F(KeyEngineMask, TheShapeCutsTheFrontMatteAndAddsToTheBack) {
  for (int front = 1; front >= 0; --front) {
    Bytes out(size_t{uint32_t(FrameBufferSize)}), scratch(size_t{uint32_t(FrameBufferSize)});
    if (front) KeyProcessMatte(k, keyIn.data(), out.data(), scratch.data(), 1);
    else KeyProcessBackMatte(k, keyIn.data(), out.data(), scratch.data(), 1);
    // The mask as the renderer draws the lasso left by the call.
    Bytes mask(size_t(FramePixelSize) + 4);
    KeyBuffers.mask = mask.data();
    KeyDirty.maskStale = 1;
    KeyRenderMask();
    const auto [lo, hi] = std::minmax_element(mask.begin(), mask.begin() + FramePixelSize);
    // Without both extremes the loop below could pass on an empty or a full mask.
    ASSERT_EQ(*lo, 0);
    ASSERT_EQ(*hi, 255);
    for (int p = 0; p < FramePixelSize; ++p) {
      const uint8_t* px = &keyIn[3 * size_t(p)];
      const int c = std::clamp(int(255.0f - (float(px[0]) - float(std::max(px[1], px[2])))), 0, 255);
      const int m = mask[size_t(p)];
      const float keep = float(1.0 - double(m) / 255.0);
      // Under mask 255 the front is 0 and the back 255; under mask 0 the left half gives 85 and
      // 170. The match is exact, so the narrowing to float and the truncation to int count too.
      const int want = front ? int(float(c) * keep) : int(float(m) + float(255 - c) * keep);
      const uint8_t* o = &out[3 * size_t(p)];
      ASSERT_TRUE(o[0] == want && o[1] == want && o[2] == want)
          << (front ? "front" : "back") << " at " << p % FrameWidth << "," << p / FrameWidth << ": " << int(o[0])
          << " for " << want << " (matte " << c << ", mask " << m << ")";
    }
  }
}

}  // namespace
