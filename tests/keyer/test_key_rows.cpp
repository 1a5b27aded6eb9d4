// The matte shaping rows: the blur-size clamp, what a row marks stale or recomputes, and the
// key-in pre-filter inside the crop box.
#include <algorithm>
#include <cstring>

#include "imgproc/ip_buffer.h"
#include "keyer/keyPipeline.h"
#include "tests/keyer/key_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Drives the menu row callbacks directly: a test writes a number or flag into the global menu
// fields, calls the row, then reads back the channels, the stale flags or the matte. The fixture
// points the global buffers at its own vectors and clears the stale flags, so a flag seen later
// comes from the test's own calls. The argument given to a numeric row tells a drag step (1), its
// release (2) and a typed value (3) apart.
class KeyRowsTest : public KeyFixture {
 protected:
  void SetUp() override {
    KeyFixture::SetUp();
    KeyBuildPipelineTables();
    sat.assign(size_t{uint32_t(FrameBufferSize)} * 2, 0);
    IP_Buffer = sat.data();
    for (auto& b : inputs) b.assign(size_t{uint32_t(FrameBufferSize)}, 0);
    KeyBuffers.keyIn = inputs[0].data();
    KeyBuffers.keyInFiltered = inputs[1].data();
    KeyDirty = {};
  }
  void TearDown() override {
    IP_Buffer = nullptr;
    KeyFixture::TearDown();
  }
  Bytes sat, inputs[2];
};

// The limit is half the frame side less one: 720 / 2 - 1 = 359 and 486 / 2 - 1 = 242. A typed 243
// drops to 242, while 242 and the negative -3 pass unchanged.
TEST_F(KeyRowsTest, BlurSizesStayBelowHalfTheFrame) {
  setGeometry(720, 486);
  struct Case {
    void (*row)(int32_t);
    NumericRecord* field;
    int32_t typed, kept;
  } cases[] = {{KeyFilterWidthRow, &KeyRows.filterWidth, 400, 359},
               {KeyFilterHeightRow, &KeyRows.filterHeight, 243, 242},
               {KeyFilterHeightRow, &KeyRows.filterHeight, 242, 242},
               {KeyMatteFilterWidthRow, &KeyRows.matteFilterWidth, 360, 359},
               {KeyMatteFilterHeightRow, &KeyRows.matteFilterHeight, -3, -3}};
  for (const Case& c : cases) {
    c.field->Value = c.typed;
    c.row(3);
    EXPECT_EQ(c.field->Value, c.kept) << c.typed;
  }
  EXPECT_EQ(value(k->channels.keyInBlurWidth), 359);
  EXPECT_EQ(value(k->channels.matteBlurWidth), 359);
  setGeometry(W, H);
}

TEST_F(KeyRowsTest, ABlurChangedWithItsFilterOffMarksNothing) {
  KeyRows.filterWidth.Value = 4;
  KeyFilterWidthRow(3);
  KeyRows.matteFilterHeight.Value = 3;
  KeyMatteFilterHeightRow(3);
  EXPECT_EQ(value(k->channels.keyInBlurWidth), 4);
  EXPECT_EQ(value(k->channels.matteBlurHeight), 3);
  EXPECT_EQ(KeyDirty.filterStale + KeyDirty.matteStale + KeyDirty.keyInStale, 0);
  // A drag step changes nothing; with the filter on the release marks it.
  k->keyInFilter = 1;
  KeyRows.filterWidth.Value = 6;
  KeyFilterWidthRow(1);
  EXPECT_EQ(value(k->channels.keyInBlurWidth), 4);
  // The field still holds 6 from the drag step, so the release alone carries it into the channel.
  KeyFilterWidthRow(2);
  EXPECT_EQ(value(k->channels.keyInBlurWidth), 6);
  EXPECT_EQ(KeyDirty.filterStale, 1);
}

TEST_F(KeyRowsTest, ErodeRecomputesBeforeTheRowReturns) {
  k->keyRange = 4;  // no key method: the plane below is the raw matte
  for (int p = 0; p < FramePixelSize; ++p) KeyBuffers.matte[p] = p % W < W / 2 ? 255 : 0;
  KeyRows.erodeWidth.Value = 2;
  KeyErodeWidthRow(3);  // off: the width alone recomputes nothing
  EXPECT_EQ(KeyBuffers.matte[W / 2 - 1], 255);
  KeyRows.erodeOn = 1;
  KeyErodeRow();
  EXPECT_EQ(KeyDirty.matteStale, 0);
  // Erode width 2 averages five columns, W/2 - 3 to W/2 + 1. Three are opaque, so the mean is 255
  // * 3 / 5 = 153, and an opaque pixel takes that mean.
  EXPECT_EQ(KeyBuffers.matte[W / 2 - 1], 153);
  // The front matte has four bytes per pixel, hence the factor 4.
  EXPECT_EQ(KeyBuffers.frontMatte[4 * (W / 2 - 1)], 153);
}

TEST_F(KeyRowsTest, WithCropAndFilterOnlyTheBoxIsFiltered) {
  const Bytes keyIn = randomBytes(inputs[0].size(), 3);
  inputs[0] = keyIn;
  // Assigning the vector may move its storage, so the global pointer is taken again.
  KeyBuffers.keyIn = inputs[0].data();
  k->keyInFilter = 1;
  k->cropOn = 1;
  ChSetValue(k->channels.keyInBlurWidth, 2);
  ChSetValue(k->channels.keyInBlurHeight, 1);
  MpSpanSetBox(1);
  MpSpanSetCrop(5, 4, 20, 10);
  KeyDirty.filterStale = 1;
  KeyFilterKeyIn();
  EXPECT_EQ(inputs[0], keyIn);
  int inside = 0, differs = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool in = x >= 5 && x < 20 && y >= 4 && y < 10;
      const size_t p = 3 * size_t(y * W + x);
      const bool same = std::equal(&keyIn[p], &keyIn[p] + 3, &inputs[1][p]);
      // The filtered buffer started as zeros, so equality out here shows that the pixels were
      // copied across, not skipped.
      if (!in) {
        ASSERT_TRUE(same) << x << "," << y;
      }
      inside += in, differs += in && !same;
    }
  // The box holds 15 x 6 = 90 pixels. Some may keep their value through the blur by chance, so
  // only more than half must differ.
  EXPECT_GT(differs, inside / 2);
  EXPECT_EQ(KeyDirty.filterStale, 0);
  EXPECT_EQ(KeyDirty.keyInStale, 1);
}

TEST_F(KeyRowsTest, ComponentRowsShareOneFlagAndTakeABackup) {
  k->keyRange = 0;
  // Fills the menu fields from the instance first, so that clearing one flag is the only change
  // the row carries back.
  KeyToMenus();
  KeyRows.rgb.flag[0] = 0;
  KeyComponentRow();
  EXPECT_EQ(k->rgb.flag1, 0);
  EXPECT_EQ(k->rgb.flag2, 1);
  // Undo can bring the flag back only if the row saved the state before writing to it.
  KeyUndo();
  EXPECT_EQ(k->rgb.flag1, 1);
}

}  // namespace

namespace {

TEST_F(KeyRowsTest, ThirdComponentSoftnessRowsFollowTheKeyMethod) {
  struct Case {
    int32_t range;
    void (*row)(int32_t);
    const char* leaf;  // null: the row is inert
  } cases[] = {{0, KeyThirdLowSoftnessRow, "Key_Range/RGB/B/Low_Soft"},
               {1, KeyThirdHighSoftnessRow, "Key_Range/YUV/V/High_Soft"},
               {2, KeyThirdLowSoftnessRow, "Key_Range/HLS/S/Low_Soft"},
               {3, KeyThirdLowSoftnessRow, nullptr}};
  KeySpaceFields* fields[3] = {&KeyRows.rgb, &KeyRows.yuv, &KeyRows.hls};
  for (const Case& c : cases) {
    k->keyRange = c.range;
    // Every key space gets the same 33, so in the inert case a write to any of the three low
    // softness leaves would show.
    for (KeySpaceFields* f : fields) f->lowSoft[2].Value = f->highSoft[2].Value = 33;
    KeyDirty.matteStale = 0;
    c.row(3);
    if (c.leaf) {
      EXPECT_EQ(value(at(c.leaf)), 33) << c.leaf;
      EXPECT_EQ(KeyDirty.matteStale, 1) << c.leaf;  // the flag is on: the tables are rebuilt
    } else {
      EXPECT_EQ(KeyDirty.matteStale, 0);
      for (const char* leaf : {"Key_Range/RGB/B/Low_Soft", "Key_Range/YUV/V/Low_Soft", "Key_Range/HLS/S/Low_Soft"})
        EXPECT_NE(value(at(leaf)), 33) << leaf;
    }
    // Back to 0, or the 33 left by an earlier case would fail the inert case's check.
    if (c.leaf) ChSetValue(at(c.leaf), 0);
  }
}

}  // namespace
