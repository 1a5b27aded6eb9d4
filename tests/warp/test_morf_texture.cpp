// The morph module's textures: the layout table on both graphics, the definitions and their
// property lists, the texel-block cache (same keys, least recently used, a pool too small to
// hold it), the in-memory build against the 10-bit nearest formula with fields, the choice of
// the textures a picture needs, and on the texture-capable graphics a picture loaded through
// the image layer into a cached block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imgproc/ip.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/calllog.h"
#include "shell/graphics.h"
#include "tests/warp/morf_fixture.h"
#include "warp/morf_frames.h"
#include "warp/morf_texture.h"

namespace {

// Frame geometry, graphics generation and pool set for a test and put back after it.
class MorfTextureTest : public MorfFixture {
 protected:
  void SetUp() override {
    MorfFixture::SetUp();
    if (HasFatalFailure()) return;
    saved = {FrameWidth, FrameHeight, FrameBufferSize, GraphicsVersion, FrameBuffers, MemoryTotalBuffers,
             FramePageSize, IP_AcbufBuffer};
    MorfMain = MorfOpen();
    ASSERT_NE(MorfMain, nullptr);
    MorfCurrent = MorfMain;
  }
  void TearDown() override {
    irisgl::setCallLog(nullptr);
    FrameWidth = saved.width, FrameHeight = saved.height, FrameBufferSize = saved.bufferSize;
    FrameBuffers = saved.buffers, MemoryTotalBuffers = saved.total, FramePageSize = saved.page;
    IP_AcbufBuffer = saved.acbuf;
    MorfTexCache.Count = 0;
    MorfRendering = 0;
    MorfSecondField = 0;
    if (GraphicsVersion != saved.version) {
      GraphicsVersion = saved.version;
      MorfInit();
    }
    MorfFixture::TearDown();
  }
  static void Capable(bool on) {
    GraphicsVersion = on ? 5 : 3;
    MorfInit();
  }
  static void Geometry(int16_t w, int16_t h) {
    FrameWidth = w, FrameHeight = h;
    FrameBufferSize = int32_t(w) * h * 4;
  }
  // A pool of `buffers` page-sized buffers; the cache over it from the first.
  int32_t pool(int32_t buffers, int32_t page, int32_t blockBytes) {
    memory.assign(size_t(buffers) * size_t(page), 0);
    table.resize(size_t(buffers));
    for (int32_t i = 0; i < buffers; ++i) table[size_t(i)] = memory.data() + size_t(i) * size_t(page);
    FrameBuffers = table.data(), MemoryTotalBuffers = int16_t(buffers), FramePageSize = page;
    return MorfTexCacheInit(table[0], blockBytes);
  }
  // A 24-bit frame-buffer picture of the current geometry with bytes that differ from pixel to
  // pixel.
  static std::vector<uint8_t> Picture(uint32_t seed) {
    const size_t row = px::rowBytes(size_t(FrameWidth), 24);
    std::vector<uint8_t> p(row * size_t(FrameHeight), 0);
    uint32_t s = seed;
    for (int32_t y = 0; y < FrameHeight; ++y)
      for (size_t x = 0; x < size_t(FrameWidth) * 3; ++x) {
        s = s * 1103515245u + 12345u;
        p[size_t(y) * row + x] = uint8_t(s >> 16);
      }
    return p;
  }
  static std::vector<irisgl::GLCall> Calls(const std::vector<irisgl::GLCall>& log, const char* name) {
    std::vector<irisgl::GLCall> out;
    for (const irisgl::GLCall& c : log)
      if (c.name == name) out.push_back(c);
    return out;
  }

  struct {
    int16_t width, height;
    int32_t bufferSize, version;
    uint8_t** buffers;
    int16_t total;
    int32_t page;
    int32_t* acbuf;
  } saved{};
  std::vector<uint8_t> memory;
  std::vector<uint8_t*> table;
};

}  // namespace

TEST_F(MorfTextureTest, TheLayoutIsAPowerOfTwoHoldingTheFrame) {
  struct Case {
    const char* name;
    bool capable;
    int32_t repeat;
    int16_t frameW, frameH;
    int32_t w, h;
    int32_t W, H, border, pictureW, pictureH;
  } cases[] = {
      {"repeat, capable: the frame stretched", true, 1, 720, 486, 720, 486, 1024, 512, 0, 1024, 512},
      {"repeat, other graphics", false, 1, 720, 486, 720, 486, 512, 256, 0, 512, 256},
      {"border, capable: the frame at its size", true, 0, 720, 486, 1024, 512, 1024, 512, 1, 720, 486},
      {"border, other graphics", false, 0, 720, 486, 1024, 512, 512, 256, 1, 510, 254},
      {"below 16, capable", true, 0, 720, 486, 5, 3, 16, 16, 1, 14, 14},
      {"below 16, other graphics", false, 1, 720, 486, 9, -4, 16, 16, 0, 16, 16},
      {"above the largest, capable", true, 1, 2048, 1556, 4000, 3000, 1024, 512, 0, 1024, 512},
      {"above the largest, other graphics", false, 1, 2048, 1556, 4000, 3000, 1024, 512, 0, 1024, 512},
      {"a small frame, other graphics", false, 0, 6, 4, 1024, 512, 16, 16, 1, 14, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Capable(c.capable);
    Geometry(c.frameW, c.frameH);
    R()->TextureRepeat = c.repeat;
    MorfTexParamRecord t{};
    MorfTexLayout(c.w, c.h, &t);
    EXPECT_EQ(t.Width, c.W);
    EXPECT_EQ(t.Height, c.H);
    EXPECT_EQ(t.BorderX, c.border);
    EXPECT_EQ(t.BorderY, c.border);
    EXPECT_FLOAT_EQ(t.ImageScaleX, float(c.pictureW) / float(c.frameW));
    EXPECT_FLOAT_EQ(t.ImageScaleY, float(c.pictureH) / float(c.frameH));
    const double sx = double(c.pictureW) / (double(c.W) * c.frameW), sy = double(c.pictureH) / (double(c.H) * c.frameH);
    EXPECT_FLOAT_EQ(t.CoordScaleX, float(sx));
    EXPECT_FLOAT_EQ(t.CoordScaleY, float(sy));
    // The centre of the first picture texel; on other graphics half a frame pixel before it.
    const double s0 = (c.border + 0.5) / c.W - (c.capable ? 0 : sx / 2);
    const double t0 = (c.border + 0.5) / c.H - (c.capable ? 0 : sy / 2);
    EXPECT_FLOAT_EQ(t.OffsetS, float(s0));
    EXPECT_FLOAT_EQ(t.OffsetT, float(t0));
    EXPECT_FLOAT_EQ(t.FieldOffsetT0, float(t0 + sy / 2));
    EXPECT_FLOAT_EQ(t.FieldOffsetT1, float(t0 - sy / 2));
  }
}

TEST_F(MorfTextureTest, DefinitionsCarryTheirPropertyLists) {
  const std::vector<double> capable = {0xF00, TX_MINFILTER, TX_BILINEAR, TX_MAGFILTER, TX_BILINEAR, TX_WRAP, TX_CLAMP,
                                       0x600, 0x660,        0x700,       0x710,        TX_NULL};
  Geometry(720, 486);
  Capable(true);
  R()->TextureRepeat = 0;
  MorfTextureXResNumeric.Value = 1024, MorfTextureYResNumeric.Value = 512;
  std::vector<irisgl::GLCall> log;
  irisgl::setCallLog(&log);
  MorfTexReset();
  irisgl::setCallLog(nullptr);
  const auto env = Calls(log, "tevdef");
  ASSERT_EQ(env.size(), 1u);
  EXPECT_EQ(env[0].args, (std::vector<double>{1, TV_MODULATE, TV_NULL}));
  const auto defs = Calls(log, "texdef2d");
  ASSERT_EQ(defs.size(), 4u);
  const int32_t components[4] = {3, 4, 3, 3};
  for (int32_t i = 0; i < 4; ++i) {
    std::vector<double> want = {double(i + 1), double(components[i]), 1024, 512, 0};
    want.insert(want.end(), capable.begin(), capable.end());
    EXPECT_EQ(defs[size_t(i)].args, want) << i;
  }
  EXPECT_EQ(MorfTexParam.Width, 1024);
  // On other graphics only the environment is defined; the textures come with their texels,
  // with the shorter list (here with repeat).
  Capable(false);
  R()->TextureRepeat = 1;
  log.clear();
  irisgl::setCallLog(&log);
  MorfTexReset();
  EXPECT_EQ(Calls(log, "texdef2d").size(), 0u);
  Geometry(64, 32);
  std::vector<int32_t> acbuf(64 * 32 * 4);
  IP_AcbufBuffer = acbuf.data();
  MorfTexLayout(64, 32, &MorfTexParam);
  const std::vector<uint8_t> picture = Picture(1);
  MorfTexBuild(MorfTexBack, 3, picture.data(), nullptr, &MorfTexParam);
  irisgl::setCallLog(nullptr);
  const auto built = Calls(log, "texdef2d");
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(built[0].args, (std::vector<double>{3, 3, 64, 32, 1, TX_MINFILTER, TX_BILINEAR, TX_MAGFILTER, TX_BILINEAR,
                                                TX_WRAP, TX_REPEAT, TX_NULL}));
}

TEST_F(MorfTextureTest, TheCacheGivesBlocksLeastRecentlyUsedFirst) {
  Capable(true);
  const int32_t block = 4096;
  // A pool of exactly four blocks holds three entries, one after the other from the base.
  ASSERT_EQ(pool(5, block, block), 3);
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(MorfTexCache.Table[k].Block, reinterpret_cast<uint32_t*>(table[size_t(k)]));
  EXPECT_EQ(MorfTexCache.BlockWords, block / 4);
  EXPECT_EQ(MorfTexCache.PoolBytes, 4 * block);
  const auto use = [](int32_t frame) {
    uint32_t* b = MorfTexCacheFind(frame, frame);
    return b != nullptr ? b : MorfTexCacheTake(frame, frame);
  };
  struct Step {
    int32_t frame;
    int32_t block;  // the block the frame is found in or given
  };
  const Step steps[] = {
      {10, 0}, {10, 0}, {11, 1}, {12, 2}, {10, 0},
      {13, 1},  // one more distinct frame than entries: 11, used longest ago, gives up its block
      {11, 2},  // then 12
      {10, 0}, {13, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.frame);
    EXPECT_EQ(use(s.frame), reinterpret_cast<uint32_t*>(table[size_t(s.block)]));
  }
  EXPECT_EQ(MorfTexCacheFind(12, 12), nullptr);
  // The two keys are told apart.
  EXPECT_EQ(MorfTexCacheFind(10, 11), nullptr);
  uint32_t* pair = MorfTexCacheTake(10, 11);
  EXPECT_EQ(MorfTexCacheFind(10, 11), pair);
  EXPECT_EQ(MorfTexCacheFind(11, 10), nullptr);
  // A free entry (a key of -1) is taken before the oldest.
  MorfTexCache.Table[2].Key2 = -1;
  EXPECT_EQ(MorfTexCacheTake(20, 20), reinterpret_cast<uint32_t*>(table[2]));

  // Starting the cache makes every input read again.
  CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = 5;
  struct Size {
    const char* name;
    int32_t buffers, blockBytes, entries;
  } sizes[] = {
      {"one block: bypassed", 2, block, 0},
      {"one and a half blocks: bypassed", 3, block * 4 / 3, 0},
      {"two blocks", 3, block, 1},
      {"at most 10000 entries", 11, 4, 10000},
  };
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(pool(s.buffers, block, s.blockBytes), s.entries);
    EXPECT_EQ(MorfTexCache.Count, s.entries);
    EXPECT_EQ(CurrentFrontFrame, -1);
    EXPECT_EQ(CurrentMatteFrame, -1);
  }
  // With no entries nothing is found and nothing is given.
  pool(2, block, block);
  EXPECT_EQ(MorfTexCacheTake(10, 10), nullptr);
  EXPECT_EQ(MorfTexCacheFind(10, 10), nullptr);
  // A base outside the pool leaves no room either.
  memory.assign(size_t(6) * block, 0);
  table = {memory.data(), memory.data() + block};
  FrameBuffers = table.data(), MemoryTotalBuffers = 2;
  EXPECT_EQ(MorfTexCacheInit(memory.data() + 3 * block, block), 0);
  // Other graphics have no cache: the block is FrameM.
  Capable(false);
  EXPECT_EQ(pool(5, block, block), 0);
  EXPECT_EQ(MorfTexCacheFind(10, 10), nullptr);
  EXPECT_EQ(MorfTexCacheTake(10, 10), reinterpret_cast<uint32_t*>(FrameM));
}

TEST_F(MorfTextureTest, TexelsFollowTheTenBitNearestFormula) {
  Capable(false);
  struct Case {
    const char* name;
    int16_t frameW, frameH;
    int32_t repeat, fields, secondField, index;
  } cases[] = {
      {"film into 1024 x 512, border off", 2048, 1556, 1, 0, 0, 1},
      {"film into 1024 x 512, border on", 2048, 1556, 0, 0, 0, 1},
      {"film, first field, front with matte", 2048, 1556, 0, 1, 0, 2},
      {"film, second field, border off", 2048, 1556, 1, 1, 1, 3},
      {"6 x 4 into 16 x 16, border on", 6, 4, 0, 0, 0, 1},
      {"6 x 4 into 16 x 16, border off, with matte", 6, 4, 1, 0, 0, 2},
      {"6 x 4 into 16 x 16, fields", 6, 4, 0, 1, 1, 4},
  };
  std::vector<int32_t> acbuf(1024 * 512);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Geometry(c.frameW, c.frameH);
    IP_AcbufBuffer = acbuf.data();
    MorfRecord* r = R();
    r->TextureRepeat = c.repeat, r->FieldMode = c.fields;
    MorfSecondField = c.secondField;
    MorfTexParamRecord t{};
    MorfTexLayout(1024, 512, &t);
    const std::vector<uint8_t> picture = Picture(7), matte = Picture(99);
    const int32_t components = c.index == 2 ? 4 : 3;
    const uint8_t* texels = MorfTexBuild(c.index, components, picture.data(), matte.data(), &t);
    ASSERT_NE(texels, nullptr);
    if (c.frameW == 2048) {
      EXPECT_EQ(texels, reinterpret_cast<uint8_t*>(acbuf.data()));  // the accumulator's memory
      EXPECT_EQ(t.Width, 1024);
      EXPECT_EQ(t.Height, 512);
    } else {
      EXPECT_EQ(t.Width, 16);
      EXPECT_EQ(t.Height, 16);
    }
    const int32_t W = t.Width, H = t.Height, b = c.repeat ? 0 : 1;
    const int32_t stepX = int32_t(1024.0 / t.ImageScaleX), stepY = int32_t(1024.0 / t.ImageScaleY);
    const int32_t p = IP_Field_Parity(c.secondField ? 2 : 1);
    const size_t rowIn = px::rowBytes(size_t(c.frameW), 24);
    const size_t rowOut = components == 4 ? size_t(W) * 4 : (size_t(W) * 3 + 3) & ~size_t(3);
    int32_t wrong = 0;
    for (int32_t y = 0; y < H && wrong < 5; ++y)
      for (int32_t x = 0; x < W && wrong < 5; ++x) {
        uint8_t want[4] = {uint8_t(components == 4 ? 255 : 0), 0, 0, 0};
        if (x >= b && x < W - b && y >= b && y < H - b) {
          const int32_t col = ((x - b) * stepX) >> 10;
          const int32_t row = c.fields ? 2 * (((y - b) * stepY) >> 11) + p : ((y - b) * stepY) >> 10;
          const uint8_t* pix = picture.data() + size_t(row) * rowIn + size_t(col) * 3;
          if (components == 4) {
            want[0] = matte[size_t(row) * rowIn + size_t(col) * 3 + 1];
            std::copy(pix, pix + 3, want + 1);
          } else {
            std::copy(pix, pix + 3, want);
          }
        }
        const uint8_t* got = texels + size_t(y) * rowOut + size_t(x) * size_t(components);
        if (!std::equal(want, want + components, got)) {
          ADD_FAILURE() << "texel (" << x << ", " << y << ")";
          ++wrong;
        }
      }
  }
  // A picture the size of the texture with repeat on is given as it is.
  Geometry(64, 32);
  R()->TextureRepeat = 1, R()->FieldMode = 0;
  MorfTexParamRecord t{};
  MorfTexLayout(64, 32, &t);
  const std::vector<uint8_t> picture = Picture(3);
  EXPECT_EQ(MorfTexBuild(1, 3, picture.data(), nullptr, &t), picture.data());
}

TEST_F(MorfTextureTest, APictureLoadsTheTexturesItsLayersNeed) {
  Capable(false);
  Geometry(64, 32);
  std::vector<int32_t> acbuf(64 * 32 * 4);
  IP_AcbufBuffer = acbuf.data();
  MorfRecord* r = R();
  r->TextureInteract = 1, r->TextureRender = 1;
  MorfTexLayout(64, 32, &MorfTexParam);
  struct Case {
    const char* name;
    int32_t clipSelect, front, back, matte;
    std::vector<int32_t> loaded;  // texture indices, in order
  } cases[] = {
      {"front only", 0, 1, 1, 1, {1}},
      {"front only, layer off", 0, 0, 1, 1, {}},
      {"front and back", 1, 1, 1, 0, {1, 3}},
      {"front and back, back off", 1, 1, 0, 0, {1}},
      {"front and matte", 2, 1, 0, 1, {2}},
      {"front and matte, matte off", 2, 1, 0, 0, {1}},
      {"front and matte, front off", 2, 0, 0, 1, {4}},
      {"all three", 3, 1, 1, 1, {3, 2}},
      {"all three, front off", 3, 0, 1, 1, {3, 4}},
  };
  const auto loads = [] {
    std::vector<irisgl::GLCall> log;
    irisgl::setCallLog(&log);
    MorfTexLoadNeeded(&MorfTexParam);
    irisgl::setCallLog(nullptr);
    std::vector<int32_t> out;
    for (const irisgl::GLCall& k : Calls(log, "texdef2d")) out.push_back(int32_t(k.args[0]));
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r->ClipSelect = c.clipSelect, r->FrontLayerMode = c.front, r->BackLayerMode = c.back, r->MatteLayerMode = c.matte;
    std::fill(r->TextureValid, r->TextureValid + 4, 0);
    EXPECT_EQ(loads(), c.loaded);
    for (int32_t index : c.loaded) EXPECT_EQ(r->TextureValid[index - 1], 1);
    // Made once: the next picture loads nothing until a flag is cleared.
    EXPECT_EQ(loads(), std::vector<int32_t>{});
    // Rendering makes them again for every picture.
    MorfRendering = 1;
    EXPECT_EQ(loads(), c.loaded);
    MorfRendering = 0;
  }
  // Texturing off for interaction: nothing, whatever the flags; rendering follows its own switch.
  std::fill(r->TextureValid, r->TextureValid + 4, 0);
  r->TextureInteract = 0;
  EXPECT_EQ(loads(), std::vector<int32_t>{});
  r->TextureRender = 0;
  MorfRendering = 1;
  EXPECT_EQ(loads(), std::vector<int32_t>{});
}

// The texture-capable graphics with a screen the image layer's rows 512 to 1023 fit on.
class MorfTextureCapableTest : public MorfTextureTest {
 protected:
  static void SetUpTestSuite() {
    ModuleFixture::SetUpTestSuite();
    winclose(window);
    irisgl::setScreenSize(1280, 1024);
    prefposition(0, 1279, 0, 1023);
    noborder();
    window = winopen("morph");
    RGBmode();
    doublebuffer();
    gconfig();
    GraphicsMaxX = 1279;
    GraphicsMaxY = 1023;
  }
  static void TearDownTestSuite() {
    ModuleFixture::TearDownTestSuite();
    GraphicsMaxX = W - 1;
    GraphicsMaxY = H - 1;
  }
};

TEST_F(MorfTextureCapableTest, APictureLoadsThroughTheImageLayerIntoItsBlock) {
  Capable(true);
  Geometry(720, 486);
  MorfRecord* r = R();
  r->TextureRepeat = 0, r->FieldMode = 0;
  MorfTexDefine(1024, 512);
  ASSERT_EQ(MorfTexParam.Width, 1024);
  ASSERT_EQ(MorfTexParam.Height, 512);
  const int32_t block = 1024 * 512 * 4;
  ASSERT_EQ(pool(4, block, block), 2);
  const std::vector<uint8_t> picture = Picture(11);
  MorfFrontInputFrame = 123;
  std::vector<irisgl::GLCall> log;
  irisgl::setCallLog(&log);
  MorfTexLoad(MorfTexFront, picture.data(), nullptr, &MorfTexParam);
  irisgl::setCallLog(nullptr);
  const uint8_t* texels = reinterpret_cast<const uint8_t*>(MorfTexCacheFind(123, 123));
  ASSERT_NE(texels, nullptr);
  EXPECT_EQ(Calls(log, "fbsubtexload").size(), 1u);
  // The picture byte for byte from texel (1, 1), black around it.
  const size_t rowOut = 1024 * 3, rowIn = 720 * 3;
  int32_t wrong = 0;
  for (int32_t y = 0; y < 512 && wrong < 5; ++y)
    for (int32_t x = 0; x < 1024 && wrong < 5; ++x) {
      const uint8_t* got = texels + size_t(y) * rowOut + size_t(x) * 3;
      const bool inside = x >= 1 && x <= 720 && y >= 1 && y <= 486;
      const uint8_t black[3] = {0, 0, 0};
      const uint8_t* want = inside ? picture.data() + size_t(y - 1) * rowIn + size_t(x - 1) * 3 : black;
      if (!std::equal(want, want + 3, got)) {
        ADD_FAILURE() << "texel (" << x << ", " << y << ")";
        ++wrong;
      }
    }
  // The same input again is defined from the block, with nothing drawn.
  log.clear();
  irisgl::setCallLog(&log);
  MorfTexLoad(MorfTexFront, picture.data(), nullptr, &MorfTexParam);
  irisgl::setCallLog(nullptr);
  const auto defs = Calls(log, "texdef2d");
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_EQ(defs[0].args[4], 1.0);
  EXPECT_TRUE(Calls(log, "ildraw").empty());
  // Rendering bypasses the cache: drawn and loaded, nothing read back into a block.
  MorfRendering = 1;
  MorfFrontInputFrame = 124;
  log.clear();
  irisgl::setCallLog(&log);
  MorfTexLoad(MorfTexFront, picture.data(), nullptr, &MorfTexParam);
  irisgl::setCallLog(nullptr);
  EXPECT_EQ(Calls(log, "fbsubtexload").size(), 1u);
  EXPECT_TRUE(Calls(log, "lrectread").empty());
  EXPECT_EQ(MorfTexCacheFind(124, 124), nullptr);
  // So does a pool too small to hold the cache: every load draws afresh.
  MorfRendering = 0;
  ASSERT_EQ(pool(2, block, block), 0);
  for (int32_t k = 0; k < 2; ++k) {
    log.clear();
    irisgl::setCallLog(&log);
    MorfTexLoad(MorfTexFront, picture.data(), nullptr, &MorfTexParam);
    irisgl::setCallLog(nullptr);
    EXPECT_EQ(Calls(log, "fbsubtexload").size(), 1u);
    EXPECT_TRUE(Calls(log, "lrectread").empty());
  }
}
