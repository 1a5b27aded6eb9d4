// The texture cache: the board probe, the texture sizes, the memory definitions (lines,
// fields, mattes expanded over white, reuse and reloads), the eviction of the least recently
// used entries and of the untouched ones at the end of an image, the board's loads through
// the image buffer, and the cut of a region into overlapping pieces.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/calllog.h"
#include "platform/irisgl/gl.h"
#include "scene/coTextureCache.h"

namespace {

constexpr int32_t kDefaultTextureMemory = 16777216;

class TextureCache : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("TEXTURE_TEST_SIZE");
    irisgl::setTextureMemory(kDefaultTextureMemory);
    CoTextureTouchDefinition();
    CoTextureInit(nullptr);
  }
  void TearDown() override {
    irisgl::setCallLog(nullptr);
    unsetenv("TEXTURE_TEST_SIZE");
    irisgl::setTextureMemory(kDefaultTextureMemory);
    CoTextureTouchDefinition();
    CoTextureInit(nullptr);
    CoTextureInitializeFor("GL4DVGX-5.0", 720, 486);
  }
  // The memory path over a frame of w x h, with a scratch buffer of the frame's 32-bit size.
  void memoryBoard(int32_t w, int32_t h) {
    scratch.assign(size_t(w) * size_t(h) * 4, 0xee);
    CoTextureInit(scratch.data());
    CoTextureInitializeFor("GL4DVGX-5.0", w, h);
  }
  // A 32-bit or 8-bit image of the current frame whose bytes name their position.
  static std::vector<uint8_t> image(int components) {
    const CoTextureState* s = CoTextureGetState();
    std::vector<uint8_t> p(size_t(s->frameWidth) * size_t(s->frameHeight) * size_t(components));
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 7 + i / 64);
    return p;
  }
  std::vector<irisgl::GLCall> named(const char* name) const {
    std::vector<irisgl::GLCall> out;
    for (const auto& c : log)
      if (c.name == name) out.push_back(c);
    return out;
  }
  void record() {
    log.clear();
    irisgl::setCallLog(&log);
  }
  // The keys of the entries in use, in array order.
  static std::vector<const void*> keysInUse() {
    const CoTextureState* s = CoTextureGetState();
    std::vector<const void*> out;
    for (int32_t i = 0; i < s->count; ++i)
      if (s->entries[i].inUse) out.push_back(s->entries[i].key);
    return out;
  }

  std::vector<uint8_t> scratch;
  std::vector<irisgl::GLCall> log;
};

TEST_F(TextureCache, TheProbeSetsSizesMemoryAndCapabilitiesByBoard) {
  struct Case {
    const char* name;
    const char* version;
    int32_t boardMemory;
    const char* testSize;  // TEXTURE_TEST_SIZE, null: unset
    int32_t kind, hardwareLoad, maxW, maxH, memory, budget, capabilities;
    float offset;
  } cases[] = {
      {"texture-loading board, 16 MB", "GL4DRE-2", 16777216, nullptr, 2, 1, 1024, 1024, 4194304, 2097152, 7, 0.0f},
      {"texture-loading board, less memory", "GL4DRE", 8388608, nullptr, 2, 1, 1024, 512, 1048576, 524288, 7, 0.0f},
      {"test size 0.5", "GL4DRE-2", 16777216, "0.5", 2, 1, 512, 512, 4194304, 262144, 7, 0.0f},
      {"test size 0 is ignored", "GL4DRE-2", 16777216, "0", 2, 1, 1024, 1024, 4194304, 2097152, 7, 0.0f},
      {"test size above 1 is ignored", "GL4DRE-2", 16777216, "1.5", 2, 1, 1024, 1024, 4194304, 2097152, 7, 0.0f},
      {"first family: the frame", "GL4DVGX-5.0", 16777216, "0.5", 1, 0, 720, 486, 349920, 262144, 0, 0.0f},
      {"other board", "GL4DXG", 16777216, nullptr, 0, 0, 720, 486, 349920, 262144, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    irisgl::setTextureMemory(c.boardMemory);
    if (c.testSize)
      setenv("TEXTURE_TEST_SIZE", c.testSize, 1);
    else
      unsetenv("TEXTURE_TEST_SIZE");
    CoTextureInitializeFor(c.version, 720, 486);
    const CoTextureState* s = CoTextureGetState();
    EXPECT_EQ(s->hardwareKind, c.kind);
    EXPECT_EQ(s->hardwareLoad, c.hardwareLoad);
    EXPECT_EQ(s->maxTextureWidth, c.maxW);
    EXPECT_EQ(s->maxTextureHeight, c.maxH);
    EXPECT_EQ(s->textureMemory, c.memory);
    EXPECT_EQ(s->texelBudget, c.budget);
    EXPECT_EQ(s->capabilities, c.capabilities);
    EXPECT_EQ(texture_offset, c.offset);
  }
  // This platform's board is of the first family.
  CoTextureInitialize(720, 486);
  EXPECT_EQ(CoTextureGetState()->hardwareKind, 1);
}

TEST_F(TextureCache, FieldAndShadowTexturesFollowTheScratchBufferWithoutBoardLoads) {
  CoTextureInitializeFor("GL4DVGX-5.0", 64, 32);
  EXPECT_EQ(CoTextureCapabilities(CoTextureFieldsTextured), 0);
  std::vector<uint8_t> buffer(64 * 32 * 4);
  CoTextureInit(buffer.data());
  EXPECT_EQ(CoTextureCapabilities(CoTextureFieldsTextured | CoTextureShadowTextured), 1);
  EXPECT_EQ(CoTextureCapabilities(CoTextureSubRegion), 0);
  // Without the buffer a matte cannot be expanded: it is defined as the one byte it is, never
  // read as four.
  CoTextureInit(nullptr);
  EXPECT_EQ(CoTextureCapabilities(CoTextureShadowTextured), 0);
  std::vector<uint8_t> matte = image(1);
  record();
  ASSERT_NE(CoTextureLoadOne(matte.data(), 1, 0, -1, -1, -1, -1, 0), nullptr);
  ASSERT_EQ(named("texdef2d").size(), 1u);
  EXPECT_EQ(named("texdef2d")[0].args[1], 1);
  // A board that loads textures keeps all three.
  CoTextureInitializeFor("GL4DRE", 64, 32);
  CoTextureInit(nullptr);
  EXPECT_EQ(CoTextureCapabilities(7), 1);
}

TEST_F(TextureCache, TextureSizes) {
  struct Case {
    const char* version;
    int32_t w, h, tw, th;
  } cases[] = {
      {"GL4DRE", 720, 486, 1024, 512}, {"GL4DVGX-5.0", 720, 486, 720, 486}, {"GL4DRE", 100, 100, 128, 128},
      {"GL4DRE", 10, 10, 32, 32},      {"GL4DRE", 2000, 3, 1024, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
    CoTextureInitializeFor(c.version, 720, 486);
    int32_t tw = 0, th = 0;
    CoTextureComputeSize(c.w, c.h, 1, 0, &tw, &th);
    EXPECT_EQ(tw, c.tw);
    EXPECT_EQ(th, c.th);
  }
}

TEST_F(TextureCache, MemoryDefinitionsHoldWholeLinesWithMargins) {
  memoryBoard(64, 32);
  std::vector<uint8_t> picture = image(4);
  record();
  // The box's columns are widened to whole lines, its lines by the margin of 2.
  CoTextureEntry* e = CoTextureLoadOne(picture.data(), 4, 0, 10, 10, 20, 20, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->x0, 0);
  EXPECT_EQ(e->x1, 63);
  EXPECT_EQ(e->y0, 8);
  EXPECT_EQ(e->y1, 22);
  EXPECT_EQ(e->textureWidth, 64);
  EXPECT_EQ(e->textureHeight, 15);
  float so, ss, to, ts;
  CoTextureGetCoords(e, &so, &ss, &to, &ts);
  EXPECT_FLOAT_EQ(ss, 1.0f / 64);
  EXPECT_FLOAT_EQ(so, 0.0f);  // the region starts at column 0
  EXPECT_FLOAT_EQ(ts, 1.0f / 15);
  EXPECT_FLOAT_EQ(to, -8.0f / 15);  // and at line 8
  auto defs = named("texdef2d");
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_EQ(defs[0].args, (std::vector<double>{1, 4, 64, 15, 1, 256, 544, 512, 544, 768, 770, 0}));
  ASSERT_EQ(named("tevdef").size(), 1u);
  EXPECT_EQ(named("tevdef")[0].args, (std::vector<double>{1, 257, 0}));

  // The same box again is resident and loaded: nothing is defined; a reload defines it again,
  // the environment stays.
  record();
  EXPECT_EQ(CoTextureLoadOne(picture.data(), 4, 0, 10, 10, 20, 20, 0), e);
  EXPECT_EQ(named("texdef2d").size(), 0u);
  EXPECT_EQ(CoTextureLoadOne(picture.data(), 4, 0, 10, 10, 20, 20, 1), e);
  EXPECT_EQ(named("texdef2d").size(), 1u);
  EXPECT_EQ(named("tevdef").size(), 0u);
}

TEST_F(TextureCache, FieldsAndMattesAreConvertedIntoTheScratchBuffer) {
  memoryBoard(8, 12);
  std::vector<uint8_t> picture = image(4), matte = image(1);
  const size_t row4 = 8 * 4;
  struct Case {
    const char* name;
    int components, mode, y0, y1;
    int16_t regionY0, field, lines;
  } cases[] = {
      // A top margin that would leave the image is left out whole, keeping the field's parity.
      {"first field from line 1", 4, CoTextureModeField, 1, 5, 1, 1, 4},
      {"field from line 4", 4, CoTextureModeField, 4, 11, 2, 0, 5},
      {"matte frame", 1, 0, 3, 6, 1, -1, 8},
      {"matte field", 1, CoTextureModeField, 5, 7, 3, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(scratch.begin(), scratch.end(), 0xee);
    record();
    CoTextureEntry* e = CoTextureLoadOne(c.components == 4 ? (const void*)picture.data() : matte.data(),
                                         c.components, c.mode, 0, c.y0, 7, c.y1, 0);
    irisgl::setCallLog(nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->y0, c.regionY0);
    EXPECT_EQ(e->field, c.field);
    EXPECT_EQ(e->textureHeight, c.lines);
    EXPECT_EQ(e->components, 4);
    ASSERT_EQ(named("texdef2d").size(), 1u);
    EXPECT_EQ(named("texdef2d")[0].args[3], c.lines);
    const int step = c.field >= 0 ? 2 : 1;
    for (int i = 0; i < c.lines; ++i) {
      const int line = c.regionY0 + i * step;
      for (int x = 0; x < 8; ++x) {
        const uint8_t* got = &scratch[size_t(i) * row4 + size_t(x) * 4];
        std::vector<uint8_t> want;
        if (c.components == 4)
          want.assign(&picture[size_t(line) * row4 + size_t(x) * 4], &picture[size_t(line) * row4 + size_t(x) * 4 + 4]);
        else
          want = {matte[size_t(line) * 8 + size_t(x)], 0xff, 0xff, 0xff};  // white, the matte as alpha
        ASSERT_EQ(std::vector<uint8_t>(got, got + 4), want) << "texture line " << i << " x " << x;
      }
    }
    // Nothing beyond the texture's lines is written.
    EXPECT_EQ(scratch[size_t(c.lines) * row4], 0xee);
  }
}

TEST_F(TextureCache, TheOldestEntriesGoWhenMemoryRunsShort) {
  memoryBoard(64, 64);  // 4096 texels: four textures of 64 x 16
  std::vector<std::vector<uint8_t>> pictures(6, image(4));
  auto load = [&](int i, int32_t y0 = 2, int32_t y1 = 13) {
    return CoTextureLoadOne(pictures[size_t(i)].data(), 4, 0, 0, y0, 63, y1, 0);
  };
  auto key = [&](int i) { return static_cast<const void*>(pictures[size_t(i)].data()); };
  for (int i = 0; i < 4; ++i) ASSERT_NE(load(i), nullptr);
  EXPECT_EQ(load(0)->size, 1024);  // used again: now the newest
  record();
  ASSERT_NE(load(4), nullptr);
  EXPECT_EQ(keysInUse(), (std::vector<const void*>{key(0), key(4), key(2), key(3)}));
  // The freed texture goes back to the graphics library; its entry (and texture index) is
  // taken again.
  ASSERT_EQ(named("texbind").size(), 1u);
  EXPECT_EQ(named("texbind")[0].args, (std::vector<double>{TX_TEXTURE_IDLE, 2}));
  EXPECT_EQ(named("texdef2d").at(0).args[0], 2);

  // Entries touched for the current image are evicted all the same, oldest first. A texture
  // taken while room was made keeps the stamp of the entry it took, so it is the oldest.
  CoTextureStartImage();
  const CoTextureState* s = CoTextureGetState();
  for (int32_t i = 0; i < s->count; ++i) CoTextureBind(&s->entries[i]);
  ASSERT_NE(load(5), nullptr);
  EXPECT_EQ(keysInUse(), (std::vector<const void*>{key(0), key(5), key(2), key(3)}));

  // An entry that grows makes room from the others, never from itself.
  CoTextureEntry* grown = load(5, 0, 63);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown->id, 2);
  EXPECT_EQ(grown->size, 4096);
  EXPECT_EQ(keysInUse(), (std::vector<const void*>{key(5)}));
}

TEST_F(TextureCache, TheEndOfAnImageEvictsWhatItDidNotUse) {
  memoryBoard(64, 64);
  std::vector<std::vector<uint8_t>> pictures(3, image(4));
  for (auto& p : pictures) ASSERT_NE(CoTextureLoadOne(p.data(), 4, 0, 0, 2, 63, 13, 0), nullptr);
  CoTextureStartImage();
  CoTextureTouchImage();
  CoTextureEndImage();
  EXPECT_EQ(keysInUse().size(), 3u);

  CoTextureStartImage();
  CoTextureBind(CoTextureLoadOne(pictures[1].data(), 4, 0, 0, 2, 63, 13, 0));
  CoTextureEndImage();
  EXPECT_EQ(keysInUse(), (std::vector<const void*>{pictures[1].data()}));
  // An evicted texture is defined again when its image comes back.
  record();
  ASSERT_NE(CoTextureLoadOne(pictures[0].data(), 4, 0, 0, 2, 63, 13, 0), nullptr);
  EXPECT_EQ(named("texdef2d").size(), 1u);
}

TEST_F(TextureCache, TheBoardLoadsThroughTheImageBufferAndOwesASecondLoad) {
  CoTextureInitializeFor("GL4DRE", 64, 64);
  std::vector<uint8_t> picture = image(4), matte = image(1);
  record();
  CoTextureEntry* e = CoTextureLoadOne(picture.data(), 4, 0, 10, 10, 20, 20, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->x0, 8);  // a sub-rectangle: the columns keep to the box
  EXPECT_EQ(e->textureWidth, 32);
  std::vector<std::string> sequence;
  for (const auto& c : log) sequence.push_back(c.name);
  EXPECT_EQ(sequence, (std::vector<std::string>{"texdef2d", "tevdef",  "zbuffer",  "ildraw",  "readsource",
                                                "viewport", "wmpack",  "cpack",    "clear",   "pixmode",
                                                "pixmode",  "pixmode", "lrectwrite", "pixmode", "pixmode",
                                                "pixmode",  "pixmode", "pixmode",  "texbind", "tevbind",
                                                "fbsubtexload", "texbind", "tevbind", "ildraw", "zbuffer",
                                                "readsource"}));
  EXPECT_EQ(named("texdef2d")[0].args,
            (std::vector<double>{1, 4, 32, 32, 0, 256, 544, 512, 544, 3840, 768, 770, 1536, 1632, 1792, 1808, 0}));
  EXPECT_EQ(named("readsource")[0].args[0], SRC_ILBUFFER_1);
  EXPECT_EQ(named("viewport")[0].args, (std::vector<double>{0, 31, 0, 31}));
  EXPECT_EQ(named("cpack")[0].args[0], double(0x00ffffffu));
  EXPECT_EQ(named("pixmode")[2].args, (std::vector<double>{PM_STRIDE, 64}));
  EXPECT_EQ(named("lrectwrite")[0].args, (std::vector<double>{0, 0, 14, 14}));
  EXPECT_EQ(named("fbsubtexload")[0].args, (std::vector<double>{0, 0, 0, 1, 0, 1, 0, 1, 2}));
  EXPECT_EQ(named("readsource")[1].args[0], SRC_BACK);
  EXPECT_EQ(e->sOffset, -8.0f / 32);  // no texel-centre offset on this board

  // A new size leaves one more load owed; then the texture stays.
  record();
  CoTextureLoadOne(picture.data(), 4, 0, 10, 10, 20, 20, 0);
  CoTextureLoadOne(picture.data(), 4, 0, 10, 10, 20, 20, 0);
  EXPECT_EQ(named("fbsubtexload").size(), 1u);
  EXPECT_EQ(named("texdef2d").size(), 0u);
  // A texture of a new size beside it owes it two loads, and so does a traversal whose
  // evictions changed the largest sizes.
  auto big = [&](int i) { return CoTextureFindMatch(matte.data() + i, 4, 0, 1024, 1024, -1); };
  auto loadsOfThree = [&] {
    record();
    for (int i = 0; i < 3; ++i) CoTextureLoadOne(picture.data(), 4, 0, 10, 10, 20, 20, 0);
    return named("fbsubtexload").size();
  };
  big(1), big(2), big(3);
  EXPECT_EQ(loadsOfThree(), 2u);
  CoTextureStartTraversal();
  big(4);  // takes the oldest entry's place: the same size owes nothing
  EXPECT_EQ(loadsOfThree(), 0u);
  CoTextureEndTraversal();
  EXPECT_EQ(CoTextureGetState()->lastMaxWidth, 1024);
  EXPECT_EQ(loadsOfThree(), 2u);

  // A matte field: each byte over white, every other line of the frame, from the bit of its
  // first pixel.
  record();
  CoTextureEntry* m = CoTextureLoadOne(matte.data(), 1, CoTextureModeField, 5, 11, 30, 20, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->field, 1);
  EXPECT_EQ(m->components, 4);
  auto modes = named("pixmode");
  ASSERT_GE(modes.size(), 5u);
  EXPECT_EQ(modes[0].args, (std::vector<double>{PM_SIZE, 8}));
  EXPECT_EQ(modes[1].args, (std::vector<double>{PM_SHIFT, 24}));
  EXPECT_EQ(modes[2].args, (std::vector<double>{PM_ADD24, -1}));
  EXPECT_EQ(modes[3].args, (std::vector<double>{PM_STRIDE, 2 * 16}));
  EXPECT_EQ(modes[4].args, (std::vector<double>{PM_OFFSET, ((9 * 64 + 3) & 3) * 8}));
  EXPECT_EQ(named("lrectwrite")[0].args, (std::vector<double>{0, 0, 29, 6}));

  // A texture freed at the end of an image is defined again before its entry is loaded for
  // another image, even at the same size.
  CoTextureStartImage();
  const CoTextureState* s = CoTextureGetState();
  for (int32_t i = 0; i < s->count; ++i)
    if (s->entries[i].key != picture.data()) CoTextureBind(&s->entries[i]);
  CoTextureEndImage();
  std::vector<uint8_t> other = image(4);
  record();
  CoTextureEntry* again = CoTextureLoadOne(other.data(), 4, 0, 10, 10, 20, 20, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->id, 1);
  EXPECT_EQ(named("texdef2d").size(), 1u);
  EXPECT_EQ(named("fbsubtexload").size(), 1u);
}

TEST_F(TextureCache, ASmallerTextureTakesTheSameRegionAgain) {
  CoTextureInitializeFor("GL4DRE", 64, 64);
  std::vector<uint8_t> picture = image(4);
  CoTextureEntry* e = CoTextureLoadOne(picture.data(), 4, 0, 10, 10, 20, 20, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->zoomed, 0);
  EXPECT_FLOAT_EQ(e->sExtent, 15.0f / 32);
  setenv("TEXTURE_TEST_SIZE", "0.01", 1);  // textures of at most 10 x 10
  CoTextureInitializeFor("GL4DRE", 64, 64);
  e = CoTextureLoadOne(picture.data(), 4, 0, 10, 10, 20, 20, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->textureWidth, 10);
  EXPECT_EQ(e->zoomed, 1);
  EXPECT_FLOAT_EQ(e->zoomX, 10.0f / 15);
  EXPECT_FLOAT_EQ(e->sExtent, 1.0f);
  EXPECT_FLOAT_EQ(e->sScale, 1.0f / 15);
}

TEST_F(TextureCache, RegionsCutIntoPiecesThatShareTheirEdges) {
  // Without the board's loads, or when asked, a region is one piece.
  CoTextureInitializeFor("GL4DVGX-5.0", 720, 486);
  int32_t count = 0;
  CoTextureSubdiv* one = CoTextureGetSubdiv(0, 3, 4, 700, 480, 1, 10, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(one[0].x1, 700);
  EXPECT_EQ(one[0].lastInRow + one[0].lastRow, 2);
  CoTextureDisposeSubdiv(&one);
  EXPECT_EQ(one, nullptr);

  setenv("TEXTURE_TEST_SIZE", "0.125", 1);  // textures of at most 128 x 128
  CoTextureInitializeFor("GL4DRE", 720, 486);
  struct Case {
    int32_t x0, y0, x1, y1, step;
  } cases[] = {{0, 0, 719, 485, 10}, {5, 3, 719, 485, 10}, {17, 9, 400, 300, 1}, {1, 1, 250, 130, 3},
               {0, 0, 100, 100, 4},  {33, 0, 600, 120, 25}, {6, 0, 664, 100, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " step " + std::to_string(c.step));
    CoTextureSubdiv* pieces = CoTextureGetSubdiv(0, c.x0, c.y0, c.x1, c.y1, 1, c.step, &count);
    ASSERT_NE(pieces, nullptr);
    ASSERT_GT(count, 0);
    // Rows of pieces: each starts where the one before ended, the first at the region's
    // start, the last at its end; the flags mark the ends.
    int32_t y = c.y0;
    for (int32_t i = 0; i < count;) {
      const int32_t rowY0 = pieces[i].y0, rowY1 = pieces[i].y1;
      EXPECT_EQ(rowY0, y);
      int32_t x = c.x0;
      for (;; ++i) {
        ASSERT_LT(i, count);
        EXPECT_EQ(pieces[i].x0, x);
        EXPECT_EQ(pieces[i].y0, rowY0);
        EXPECT_EQ(pieces[i].y1, rowY1);
        EXPECT_LT(pieces[i].x0, pieces[i].x1);
        // The piece with its margins fits one texture.
        EXPECT_LE(pieces[i].x1 - pieces[i].x0 + 5, 128);
        EXPECT_LE(pieces[i].y1 - pieces[i].y0 + 5, 128);
        x = pieces[i].x1;
        if (pieces[i].lastInRow) break;
      }
      EXPECT_EQ(x, c.x1);
      const bool last = pieces[i].lastRow;
      y = rowY1;
      ++i;
      if (last) {
        EXPECT_EQ(i, count);
        break;
      }
    }
    EXPECT_EQ(y, c.y1);
    CoTextureDisposeSubdiv(&pieces);
  }
}

}  // namespace
