// The layer picture: built from the front and matte by the modes, the crop and blur values,
// the alpha crop with its soft edge, box blurs, when a picture is rebuilt, the shadow buffer,
// the crop box the surfaces ask for and the images handed to the nodes.
#include <cstring>
#include <vector>

#include "action/layerImage.h"
#include "layer_picture_fixture.h"
#include "scene/coDatabase.h"
#include "scene/coNode.h"

namespace {

class LayerImage : public ::testing::Test, protected LayerPictures {
 protected:
  void SetUp() override {
    start();
    layer = present(0, clip(10), clip(10));
    ASSERT_NE(layer, nullptr);
    // Front: B 10 + x, G 20 + y, R 30; matte value 30 x + y.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        uint8_t* f = pixel24(layer->Front.Buffer, x, y);
        f[0] = uint8_t(10 + x), f[1] = uint8_t(20 + y), f[2] = 30;
        std::memset(pixel24(layer->Matte.Buffer, x, y), matteValue(x, y), 3);
      }
  }
  void TearDown() override { stop(); }

  // Steps of 30 per column and 1 per row give each pixel its own value. The largest, at x 7 and y
  // 3, is 213, so nothing wraps in the byte.
  static uint8_t matteValue(int x, int y) { return uint8_t(30 * x + y); }
  // Relies on the five crop attributes being numbered consecutively from ActionLayerCropLeft in
  // the order of v; reordering them would set the wrong margins without any error.
  void setCrop(float left, float right, float bottom, float top, float softness) {
    const float v[5] = {left, right, bottom, top, softness};
    for (int k = 0; k < 5; ++k) ActionLayerSetAttribute(0, ActionLayerCropLeft + k, v[k], 0, 1.0f);
  }
  void matteEverywhere(uint8_t value) { std::memset(layer->Matte.Buffer, value, Pixels * 3); }
  // The dirty front forces a build whatever else is unchanged. Tests that ask whether an attribute
  // change or a new matte alone triggers one call ActionLayerCombineBuffers directly instead.
  void rebuild() {
    layer->Front.Dirty = 1;
    ActionLayerCombineBuffers(nullptr, 0);
  }
  // Byte 0 of each pixel, row after row from the bottom, so pixel x, y is entry y * W + x.
  std::vector<uint8_t> alphas() {
    std::vector<uint8_t> a;
    for (size_t p = 0; p < Pixels; ++p) a.push_back(layer->FrontBuffer32[p * 4]);
    return a;
  }

  ActionLayer* layer = nullptr;
};

TEST_F(LayerImage, ThePictureFollowsTheModes) {
  struct Case {
    int32_t front, matte;
  };
  for (Case c : {Case{0, 0}, Case{1, 0}, Case{1, 1}, Case{1, 2}, Case{0, 1}, Case{0, 2}}) {
    layer->FrontMode = c.front, layer->MatteMode = c.matte;
    rebuild();
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const uint8_t* p = pixel32(layer->FrontBuffer32, x, y);
        const uint8_t m = matteValue(x, y);
        const bool card = c.front == 0 && c.matte == 0;
        // With the matte off the alpha is opaque whatever the matte buffer holds. At x 3, y 1 the
        // matte value is 91, so mode 1 gives 91 and mode 2 gives 164.
        const uint8_t alpha = card || c.matte == 0 ? 255 : c.matte == 2 ? uint8_t(255 - m) : m;
        const bool white = c.front == 0;
        // A front that is off turns white but keeps the matte's alpha: modes 0/1 at x 3, y 1 give
        // 91, 255, 255, 255.
        const uint8_t expected[4] = {alpha, uint8_t(white ? 255 : 10 + x), uint8_t(white ? 255 : 20 + y),
                                     uint8_t(white ? 255 : 30)};
        ASSERT_EQ(0, std::memcmp(p, expected, 4)) << "modes " << c.front << "/" << c.matte << " at " << x << "," << y;
      }
  }
  // An inverted white matte leaves nothing to see.
  layer->MatteMode = 2;
  matteEverywhere(255);
  rebuild();
  EXPECT_EQ(alphas(), std::vector<uint8_t>(Pixels, 0));
}

TEST_F(LayerImage, CropAndBlurValuesInWholePixels) {
  struct Crop {
    float in[5];
    int32_t out[5];
  } crops[] = {
      {{1.4f, 2.5f, 0.5f, 0, 0}, {1, 3, 1, 0, 0}},
      // Margins meeting beyond the frame keep the left and bottom ones.
      {{6, 5, 0, 0, 0}, {6, 2, 0, 0, 0}},
      {{20, 0, 3, 3, 20}, {8, 0, 3, 1, 8}},
  };
  layer->CropMode = 1;
  // Halves round up, so 2.5 becomes 3 and 0.5 becomes 1. The frame is 8 by 4: a left margin of 6
  // leaves 2 columns, which cuts the right margin from 5 to 2, and a bottom of 3 cuts the top from
  // 3 to 1. The softness of 20 comes back as 8.
  for (const Crop& c : crops) {
    setCrop(c.in[0], c.in[1], c.in[2], c.in[3], c.in[4]);
    int32_t v[5];
    ActionLayerGetCropValues(0, v);
    EXPECT_EQ(std::vector<int32_t>(v, v + 5), std::vector<int32_t>(c.out, c.out + 5)) << c.in[0] << "," << c.in[1];
  }
  // The attributes still hold the last case's margins; the mode alone makes the values read as
  // zero.
  layer->CropMode = 0;
  int32_t off[5];
  ActionLayerGetCropValues(0, off);
  EXPECT_EQ(std::vector<int32_t>(off, off + 5), std::vector<int32_t>(5, 0)) << "crop off";

  // The matte sizes are offsets added to the colour blur: 3 with -5 would be -2 and becomes 0, 3
  // with 200 would be 203 and becomes 200, and 2.5 with 0 gives 3 for both.
  struct Blur {
    float x, y, mx, my;
    int32_t out[4];
  } blurs[] = {
      {3, 0, -5, 0, {3, 0, 0, 0}},        // the matte blur is relative and never negative
      {3, 1.49f, 200, 2, {3, 1, 200, 3}},  // and at most 200
      {2.5f, 0, 0, -1, {3, 0, 3, 0}},
  };
  for (const Blur& b : blurs) {
    const float v[4] = {b.x, b.y, b.mx, b.my};
    for (int k = 0; k < 4; ++k) ActionLayerSetAttribute(0, ActionLayerBlurX + k, v[k], 0, 1.0f);
    int32_t s[4];
    ActionLayerGetBlurSizes(0, s);
    EXPECT_EQ(std::vector<int32_t>(s, s + 4), std::vector<int32_t>(b.out, b.out + 4)) << b.x << "," << b.mx;
  }
  // Filled with nines so that the zeros prove the call writes its output for an absent layer too.
  int32_t none[4] = {9, 9, 9, 9};
  ActionLayerGetBlurSizes(3, none);
  EXPECT_EQ(std::vector<int32_t>(none, none + 4), std::vector<int32_t>(4, 0)) << "absent layer";
}

TEST_F(LayerImage, CropClearsTheAlphaOutsideAndSoftensItsEdge) {
  matteEverywhere(255);
  layer->CropMode = 1;
  const std::vector<uint8_t> o(W, 0);
  // With margins of 1 left and right and softness 2, the box keeps columns 1 to 6 and all four
  // rows. Its outer ring gets 0 of 2 parts and the next ring 1 of 2, which is 127. Rows 0 and 3
  // fade as well, although nothing is cropped there: the softness also works along the frame's own
  // edge.
  struct Case {
    float crop[5];
    std::vector<uint8_t> rows[4];  // bottom row first
  } cases[] = {
      {{1, 1, 0, 0, 0}, {{0, 255, 255, 255, 255, 255, 255, 0}, {0, 255, 255, 255, 255, 255, 255, 0},
                         {0, 255, 255, 255, 255, 255, 255, 0}, {0, 255, 255, 255, 255, 255, 255, 0}}},
      // The outer ring of the kept box fades to nothing, the next one to half.
      {{1, 1, 0, 0, 2}, {o, {0, 0, 127, 127, 127, 127, 0, 0}, {0, 0, 127, 127, 127, 127, 0, 0}, o}},
      {{0, 0, 0, 0, 0}, {std::vector<uint8_t>(W, 255), std::vector<uint8_t>(W, 255), std::vector<uint8_t>(W, 255),
                         std::vector<uint8_t>(W, 255)}},
      {{6, 5, 0, 0, 0}, {o, o, o, o}},
      {{0, 0, 1, 2, 0}, {o, std::vector<uint8_t>(W, 255), o, o}},
  };
  // The uncropped case comes after a soft one, so its full alpha shows that each build starts
  // again from the matte rather than from the alpha cropped before.
  for (const Case& c : cases) {
    setCrop(c.crop[0], c.crop[1], c.crop[2], c.crop[3], c.crop[4]);
    rebuild();
    std::vector<uint8_t> expected;
    for (const std::vector<uint8_t>& row : c.rows) expected.insert(expected.end(), row.begin(), row.end());
    EXPECT_EQ(alphas(), expected) << "crop " << c.crop[0] << "," << c.crop[1] << "," << c.crop[2] << ","
                                  << c.crop[3] << " soft " << c.crop[4];
    // The colours are never cropped.
    EXPECT_EQ(pixel32(layer->FrontBuffer32, 0, 0)[1], 10);
  }
}

TEST_F(LayerImage, BlurFiltersColoursAndMatteApart) {
  // One bright front pixel on black, a uniform matte.
  std::memset(layer->Front.Buffer, 0, Pixels * 3);
  std::memset(pixel24(layer->Front.Buffer, 3, 1), 200, 3);
  matteEverywhere(90);
  ActionLayerSetAttribute(0, ActionLayerBlurX, 1, 0, 1.0f);
  // The matte blur is relative to the colour blur, so 1 with -1 gives 0. Left at 0 it would follow
  // the colours and soften the matte too.
  ActionLayerSetAttribute(0, ActionLayerBlurMatteX, -1, 0, 1.0f);  // no matte blur
  rebuild();
  EXPECT_GT(pixel32(layer->FrontBuffer32, 2, 1)[1], 0) << "spread to the left";
  EXPECT_GT(pixel32(layer->FrontBuffer32, 4, 1)[3], 0) << "spread to the right";
  EXPECT_LT(pixel32(layer->FrontBuffer32, 3, 1)[2], 200);
  EXPECT_EQ(pixel32(layer->FrontBuffer32, 6, 1)[1], 0) << "beyond the box";
  EXPECT_EQ(pixel32(layer->FrontBuffer32, 3, 2)[1], 0) << "no blur across rows";
  EXPECT_EQ(alphas(), std::vector<uint8_t>(Pixels, 90)) << "the colour blur leaves the alpha";

  // A matte blur of a uniform matte changes nothing but marks the alpha changed; colours stay.
  ActionLayerSetAttribute(0, ActionLayerBlurX, 0, 0, 1.0f);
  ActionLayerSetAttribute(0, ActionLayerBlurMatteX, 2, 0, 1.0f);
  // Cleared so that the check below can only pass if the next build sets it. That build is
  // triggered by the blur attributes alone, as no buffer is marked dirty.
  layer->AlphaChanged = 0;
  ActionLayerCombineBuffers(nullptr, 0);
  EXPECT_EQ(alphas(), std::vector<uint8_t>(Pixels, 90));
  EXPECT_EQ(pixel32(layer->FrontBuffer32, 3, 1)[1], 200) << "rebuilt unblurred";
  EXPECT_EQ(layer->BlurUsed[2], 2);
  EXPECT_EQ(layer->AlphaChanged, 1);

  // The blurred matte of one white pixel spreads its alpha only.
  matteEverywhere(0);
  std::memset(pixel24(layer->Matte.Buffer, 3, 1), 255, 3);
  // The pixels were written straight into the buffer, so the flag has to announce them. With a
  // matte blur of 2 the alpha reaches x 5 from x 3, while the unblurred colours there stay black.
  layer->Matte.Dirty = 1;
  ActionLayerCombineBuffers(nullptr, 0);
  EXPECT_GT(pixel32(layer->FrontBuffer32, 5, 1)[0], 0);
  EXPECT_EQ(pixel32(layer->FrontBuffer32, 5, 1)[1], 0);
}

TEST_F(LayerImage, APictureIsRebuiltOnlyWhenSomethingFeedingItChanged) {
  layer->CropMode = 1;
  rebuild();
  EXPECT_EQ(layer->Front.Dirty, 0);
  EXPECT_EQ(layer->ImageTaken, 0);
  // The second argument tells what was taken: 0 the picture, 1 the shadow.
  ActionLayerSetLoaded(0, 0);
  uint8_t* const probe = pixel32(layer->FrontBuffer32, 4, 2);
  // The front gives 14 here, so 0xEE lasts just as long as nobody rebuilds the picture. Column 4
  // also lies inside the crops set below, though colours are not cropped anyway.
  probe[1] = 0xEE;
  ActionLayerCombineBuffers(nullptr, 0);
  EXPECT_EQ(probe[1], 0xEE) << "nothing changed";
  EXPECT_EQ(layer->ImageTaken, 1);

  setCrop(1, 0, 0, 0, 0);
  ActionLayerCombineBuffers(nullptr, 0);
  EXPECT_EQ(probe[1], 10 + 4) << "a crop change rebuilds the picture";
  EXPECT_EQ(pixel32(layer->FrontBuffer32, 0, 0)[0], 0);
  EXPECT_EQ(layer->ImageTaken, 0);

  // Long effects off: the crop changes nothing until the next frame, which is built without it.
  ActionLayerUpdateLongEffects(0);
  setCrop(3, 0, 0, 0, 0);
  probe[1] = 0xEE;
  ActionLayerCombineBuffers(nullptr, 0);
  EXPECT_EQ(probe[1], 0xEE);
  rebuild();
  EXPECT_EQ(pixel32(layer->FrontBuffer32, 0, 0)[0], matteValue(0, 0)) << "built uncropped";
  EXPECT_EQ(probe[1], 14);
}

TEST_F(LayerImage, TheShadowBufferIsTheAlphaSoftenedAndRebuiltOnlyWhenItChanged) {
  matteEverywhere(0);
  std::memset(pixel24(layer->Matte.Buffer, 3, 1), 255, 3);
  rebuild();
  EXPECT_EQ(layer->ShadowTaken, 0) << "a new alpha needs a new shadow";
  uint8_t* shadow = ActionLayerGetShadowBuffer(0);
  // The shadow has no buffer of its own, so the matte's must have room for one byte per pixel
  // after its frame.
  ASSERT_EQ(shadow, layer->Matte.Buffer + FrameByteSize) << "behind the matte frame";
  std::vector<uint8_t> expected(Pixels, 0);
  expected[1 * W + 3] = 255;
  EXPECT_EQ(std::vector<uint8_t>(shadow, shadow + Pixels), expected);
  // Fetching the shadow is what uses up the alpha change; the marker written next shows that a
  // second fetch returns the buffer as it is.
  EXPECT_EQ(layer->AlphaChanged, 0);

  shadow[0] = 0x55;
  EXPECT_EQ(ActionLayerGetShadowBuffer(0)[0], 0x55) << "unchanged alpha and softness";

  ActionLayerSetAttribute(0, ActionLayerShadowSoftness, 1, 0, 1.0f);
  shadow = ActionLayerGetShadowBuffer(0);
  EXPECT_EQ(shadow[0], 0) << "rebuilt for the new softness";
  // Unlike a blur in x, the softness spreads in both directions: to the next column here and to
  // the next row below.
  EXPECT_GT(shadow[1 * W + 4], 0);
  EXPECT_GT(shadow[2 * W + 3], 0);
  EXPECT_LT(shadow[1 * W + 3], 255);
  EXPECT_EQ(shadow[3 * W + 7], 0);
  EXPECT_EQ(layer->ShadowSoftnessUsed, 1);

  EXPECT_EQ(ActionLayerGetShadowBuffer(4), nullptr) << "absent layer";
  EXPECT_EQ(ActionLayerGetShadowBuffer(70000), nullptr);
}

TEST_F(LayerImage, TheSurfacesCropBoxGrowsByTheShadowSoftnessWithinTheFrame) {
  struct Case {
    // The box holds the first and last pixel, both included. Margins 2 and 1 in 8 columns give 2
    // to 6, and a bottom of 1 gives rows 1 to 3. A shadow of softness 1 widens that to 1 to 7 and
    // 0 to 3, the top being held at the last row.
    int32_t cropMode;
    float crop[4];
    float softness;
    int32_t withShadow;
    int32_t box[4];  // left, bottom, right, top
  } cases[] = {
      {0, {2, 1, 1, 0}, 0, 0, {0, 0, 7, 3}},
      {1, {2, 1, 1, 0}, 0, 0, {2, 1, 6, 3}},
      {1, {2, 1, 1, 0}, 1, 1, {1, 0, 7, 3}},
      {1, {2, 1, 1, 0}, 1, 0, {2, 1, 6, 3}},
      {1, {2, 1, 1, 0}, 5, 1, {0, 0, 7, 3}},
  };
  for (const Case& c : cases) {
    layer->CropMode = c.cropMode;
    setCrop(c.crop[0], c.crop[1], c.crop[2], c.crop[3], 0);
    ActionLayerSetAttribute(0, ActionLayerShadowSoftness, c.softness, 0, 1.0f);
    int32_t b[4] = {-9, -9, -9, -9};
    ActionLayerGetCropExternal(0, c.withShadow, 0, &b[0], &b[1], &b[2], &b[3]);
    EXPECT_EQ(std::vector<int32_t>(b, b + 4), std::vector<int32_t>(c.box, c.box + 4))
        << "crop " << c.cropMode << " softness " << c.softness << " shadow " << c.withShadow;
  }
  int32_t b[4];
  EXPECT_EQ(ActionLayerGetCropExternal(3, 1, 0, &b[0], &b[1], &b[2], &b[3]), 0) << "absent layer";
  // The call reports nothing to take, yet still fills in the whole frame as the box.
  EXPECT_EQ(std::vector<int32_t>(b, b + 4), (std::vector<int32_t>{0, 0, 7, 3}));
}

TEST_F(LayerImage, TheSurfacesTakeAPictureOrShadowAgainOnlyWhenItChanged) {
  rebuild();
  int32_t b[4];
  // Returns 1 while the picture, or with shadow set the shadow, has to be taken again. The two are
  // tracked apart: taking the picture leaves the shadow outstanding.
  auto again = [&](int32_t shadow) { return ActionLayerGetCropExternal(0, shadow, 0, &b[0], &b[1], &b[2], &b[3]); };
  EXPECT_EQ(again(0), 1);
  ActionLayerSetLoaded(0, 0);
  EXPECT_EQ(again(0), 0);
  EXPECT_EQ(again(1), 1);
  ActionLayerGetShadowBuffer(0);
  ActionLayerSetLoaded(0, 1);
  EXPECT_EQ(again(1), 0);
  // A new softness needs a new shadow; asking does not hide the change from the shadow buffer.
  ActionLayerSetAttribute(0, ActionLayerShadowSoftness, 2, 0, 1.0f);
  EXPECT_EQ(again(1), 1);
  EXPECT_EQ(again(1), 1);
  ActionLayerGetShadowBuffer(0);
  ActionLayerSetLoaded(0, 1);
  EXPECT_EQ(again(1), 0);
  // A new frame with the same alpha keeps the shadow; a new matte does not.
  layer->Front.Dirty = 1;
  ActionLayerCombineBuffers(nullptr, 0);
  EXPECT_EQ(again(0), 1);
  EXPECT_EQ(again(1), 0);
  layer->Matte.Dirty = 1;
  ActionLayerCombineBuffers(nullptr, 0);
  EXPECT_EQ(again(1), 1);
}

// A node kind with two layer slots that records the images it is handed.
struct SlotNode {
  // Static because the node's callbacks are plain functions without a place for state; each case
  // must set the layers and clear the calls first. A layer of -1 is an empty slot.
  static inline int32_t layers[2] = {-1, -1};
  struct Call {
    int32_t first, count;
    void* images[2];
    int32_t mattes[2];
  };
  static inline std::vector<Call> calls;
  static int32_t GetLayers(CoNode*, int32_t out[2], int32_t*) {
    out[0] = layers[0], out[1] = layers[1];
    return 2;
  }
  static void SetImages(CoNode*, int32_t first, int32_t count, void** images, const int32_t* mattes) {
    Call c{first, count, {nullptr, nullptr}, {-1, -1}};
    // The arrays are indexed by the slot itself, not by its distance from first: a call for slot 1
    // alone reads images[1].
    for (int32_t k = first; k < first + count && k < 2; ++k) c.images[k] = images[k], c.mattes[k] = mattes[k];
    calls.push_back(c);
  }
};

TEST_F(LayerImage, NodesAreHandedThePicturesOfTheirSlots) {
  ActionLayer* second = present(1, clip(3), clip(3));
  ASSERT_NE(second, nullptr);
  // Makes the two layers differ in the matte entry handed over: 1 for layer 0 and 0 for this one.
  second->MatteMode = 0;
  CoDatabaseInit();
  CoDatabase* database = CoDatabaseAllocate();
  ASSERT_NE(database, nullptr);
  CoNode* node = CoDatabaseNewNode(database, "slots", CO_NODE_SURFACE, 1);
  ASSERT_NE(node, nullptr);
  node->node3D->getLayers = SlotNode::GetLayers;
  node->node3D->setImages = SlotNode::SetImages;

  // Layer -1 refreshes both slots in one call and hands null for empty ones. A given layer gets
  // one call of count 1 for each slot showing it, so slots 0, 0 make two calls and slots 1, 1 none
  // for layer 0.
  struct Case {
    int32_t slots[2];
    int16_t layer;
    int32_t shows;
    std::vector<int32_t> firsts;  // the slot of each call; all slots at once for -1
  } cases[] = {
      {{0, 1}, -1, 1, {0}},
      {{-1, -1}, -1, 0, {0}},
      {{1, 0}, 0, 1, {1}},
      {{0, 0}, 0, 1, {0, 1}},
      {{1, 1}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SlotNode::layers[0] = c.slots[0], SlotNode::layers[1] = c.slots[1];
    SlotNode::calls.clear();
    EXPECT_EQ(ActionLayerUpdateNode(node, c.layer), c.shows) << c.slots[0] << "," << c.slots[1] << " for " << c.layer;
    ASSERT_EQ(SlotNode::calls.size(), c.firsts.size()) << c.slots[0] << "," << c.slots[1];
    for (size_t k = 0; k < c.firsts.size(); ++k) {
      const SlotNode::Call& call = SlotNode::calls[k];
      EXPECT_EQ(call.first, c.firsts[k]);
      EXPECT_EQ(call.count, c.layer == -1 ? 2 : 1);
      for (int32_t s = call.first; s < call.first + call.count; ++s) {
        const int32_t l = c.slots[s];
        EXPECT_EQ(call.images[s], l == 0 ? layer->FrontBuffer32 : l == 1 ? second->FrontBuffer32 : nullptr) << s;
        EXPECT_EQ(call.mattes[s], l == 0 ? 1 : 0) << s;
      }
    }
  }
  // Through the database: every node, the root (no slots) included.
  SlotNode::layers[0] = 1, SlotNode::layers[1] = -1;
  SlotNode::calls.clear();
  ActionLayerUpdateNodes(database, 1);
  EXPECT_EQ(SlotNode::calls.size(), 1u);
  CoDatabaseDispose(&database);
}

}  // namespace
