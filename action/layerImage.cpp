/*
 * Turns a layer's loaded front and matte into one picture in FrontBuffer32 and hands it to the
 * nodes that show it. ActionLayerCombineBuffers drives this: it compares the crop and blur
 * channels with the values last used, and on a difference starts again from the separate front and
 * matte buffers, since blur and crop overwrite the picture in place. AlphaChanged stays set until
 * ActionLayerGetShadowBuffer has rebuilt the shadow from the new alpha. ImageTaken and ShadowTaken
 * at 0 make ActionLayerGetCropExternal tell a consumer to fetch again. Clearing, box and viewer
 * handles share ActionLayerGetCropValues, so they agree on the margins.
 */
#include "action/layerImage.h"

#include <algorithm>
#include <cstring>

#include "action/actionLayer.h"
#include "action/layerLoad.h"
#include "colour/corrRender.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "imgproc/ip_filters.h"
#include "imgproc/mp.h"
#include "platform/irisgl/gl.h"
#include "render/render.h"
#include "scene/coDatabase.h"
#include "scene/coNode.h"
#include "shell/graphics.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

void (*ActionLayerIconChanged)(CoNode* node) = nullptr;

namespace {

// cpack takes alpha, blue, green and red from the high byte down, so this is opaque red.
constexpr uint32_t CropColour = 0xFF0000FFu;
// Reach of a handle from its corner in each direction; the drawn square spans twice this.
constexpr int32_t HandleSize = 2;
// Counted in shorts. Four handles with one name each need at most eight.
constexpr int32_t PickBufferSize = 100;

// The alpha clearing of a crop, shared by the processors of one fork.
uint8_t* ClearImage = nullptr;
// The forked worker takes no arguments, so Crop passes the inclusive box through these. The
// starting 0..-1 is an empty box.
int32_t ClearX0 = 0, ClearX1 = -1, ClearY0 = 0, ClearY1 = -1;

// Every row of the fork: the alpha of each pixel outside the kept box becomes 0.
void ClearAlphaOutsideWorker() {
  const int32_t w = FrameWidth, h = FrameHeight;
  // Rows come from MpForkNext until it gives one past the last. A row's work touches only that
  // row, so the order in which processors take them does not matter.
  for (int32_t y = MpForkNext(); y < h; y = MpForkNext()) {
    uint8_t* row = ClearImage + size_t(y) * size_t(w) * 4;
    const bool kept = y >= ClearY0 && y <= ClearY1;
    // Only byte 0, the alpha, is cleared; the colour under the cropped area stays.
    for (int32_t x = 0; x < w; ++x)
      if (!kept || x < ClearX0 || x > ClearX1) row[size_t(x) * 4] = 0;
  }
}

// The range is tested before narrowing, because 65536 cut to 16 bits would pass for layer 0.
ActionLayer* Present(int32_t i) {
  if (i < INT16_MIN || i > INT16_MAX) return nullptr;
  return ActionLayerGetFromIndex(int16_t(i));
}

// A margin or size from its channel: rounded to the nearest whole pixel (halves up).
int32_t Whole(ChannelStruct* leaf) { return int32_t(ChGetCurrentValue(leaf) + 0.5f); }

// Marks as well as answers: once set, CropDirty keeps the answer true until Crop has run, even if
// the channels return to the used values. With the crop or the long effects off the answer is
// false and the mark is left standing.
bool CropChanged(ActionLayer* layer, int16_t i) {
  if (!ActionLayerLongEffects || !layer || !layer->CropMode) return false;
  int32_t v[5];
  ActionLayerGetCropValues(i, v);
  if (v[0] != layer->CropUsed[0] || v[1] != layer->CropUsed[1] || v[2] != layer->CropUsed[2] ||
      v[3] != layer->CropUsed[3] || v[4] != layer->CropSoftnessUsed)
    layer->CropDirty = 1;
  return layer->CropDirty != 0;
}

// Works as CropChanged does. With both front and matte off the picture is plain white, so there is
// nothing to blur.
bool BlurChanged(ActionLayer* layer, int16_t i) {
  if (!ActionLayerLongEffects || !layer || (!layer->FrontMode && !layer->MatteMode)) return false;
  int32_t s[4];
  ActionLayerGetBlurSizes(i, s);
  for (int k = 0; k < 4; ++k)
    if (s[k] != layer->BlurUsed[k]) layer->BlurDirty = 1;
  return layer->BlurDirty != 0;
}

bool PictureFits(const ActionLayer* layer) {
  return layer->FrontBuffer32 && FramePixelSize > 0 && FrameWidth > 0 && FrameHeight > 0;
}

void BuildPicture(ActionLayer* layer) {
  // Without front and matte all four bytes of each pixel become 255: opaque white.
  if (!layer->FrontMode && !layer->MatteMode) {
    std::memset(layer->FrontBuffer32, 0xFF, size_t(FramePixelSize) * 4);
    return;
  }
  const uint8_t* front = layer->FrontMode ? layer->Front.Buffer : nullptr;
  const uint8_t* matte = layer->MatteMode ? layer->Matte.Buffer : nullptr;
  CorrRenderAddMatte(front, matte, layer->MatteMode == 2 ? 1 : 0, layer->FrontBuffer32);
}

void Blur(ActionLayer* layer, int16_t i) {
  int32_t s[4];
  ActionLayerGetBlurSizes(i, s);
  uint8_t* image = layer->FrontBuffer32;
  // Colour is blurred only when there is a front and alpha only when there is a matte, each with
  // its own sizes.
  if ((s[0] > 0 || s[1] > 0) && layer->FrontMode)
    IP_Channel_Rect_Filter(image, s[0], s[1], IP_RED | IP_GREEN | IP_BLUE, image, 32);
  if ((s[2] > 0 || s[3] > 0) && layer->MatteMode) {
    IP_Channel_Rect_Filter(image, s[2], s[3], IP_ALPHA, image, 32);
    layer->AlphaChanged = 1;
  }
  layer->BlurDirty = 0;
  // The sizes are recorded even when no filter ran, otherwise BlurChanged would report the same
  // difference on every call.
  std::copy(s, s + 4, layer->BlurUsed);
}

void Crop(ActionLayer* layer, int16_t i) {
  int32_t v[5];
  ActionLayerGetCropValues(i, v);
  // Margins become inclusive limits: in a frame 720 wide, left 10 and right 20 keep columns
  // 10..699. Margins that meet give x1 = x0 - 1, an empty box, and all alpha is cleared.
  const int32_t x0 = v[0], x1 = FrameWidth - v[1] - 1, y0 = v[2], y1 = FrameHeight - v[3] - 1;
  ClearImage = layer->FrontBuffer32;
  ClearX0 = x0, ClearX1 = x1, ClearY0 = y0, ClearY1 = y1;
  MpFork(ClearAlphaOutsideWorker, FramePixelSize, 0);
  // The workers read ClearImage, so it may be dropped only after the fork has ended.
  ClearImage = nullptr;
  if (v[4] > 0)
    RenderSoftenMatte(layer->FrontBuffer32, int16_t(v[4]), int16_t(x0), int16_t(x1), int16_t(y0),
                      int16_t(y1), 1);
  layer->CropDirty = 0;
  std::copy(v, v + 4, layer->CropUsed);
  layer->CropSoftnessUsed = v[4];
  layer->AlphaChanged = 1;
}

// The room of one pool buffer: a frame buffer, or more when the pool made its buffers larger.
size_t PoolBufferBytes() {
  return std::max<size_t>(size_t(uint32_t(FrameBufferSize)), size_t(MemoryBufferSize));
}

// The shadow buffer sits behind the 24-bit matte frame in the matte's buffer, where the
// buffer has room for it (frames of four bytes a pixel leave none).
uint8_t* ShadowBufferOf(ActionLayer* layer) {
  // A 24-bit matte takes three bytes a pixel and the shadow one, so a buffer of four bytes a pixel
  // just holds both.
  if (!layer->Matte.Buffer || FrameByteSize <= 0 || FramePixelSize <= 0) return nullptr;
  if (size_t(FrameByteSize) + size_t(FramePixelSize) > PoolBufferBytes()) return nullptr;
  return layer->Matte.Buffer + FrameByteSize;
}

// Cut to whole pixels, not rounded. Tests, filter and box all go through here, so that they
// compare and use the same number.
int32_t ShadowSoftness(ActionLayer* layer) { return int32_t(ChGetCurrentValue(layer->shadowSoftness)); }

// Whether the shadow softness moved since the shadow buffer was built; the change bit is
// looked at, not taken, so that the shadow buffer's own test still sees it.
bool ShadowSoftnessMoved(ActionLayer* layer) {
  const bool bit = layer->shadowSoftness && (layer->shadowSoftness->changed & 1) != 0;
  return bit || ShadowSoftness(layer) != layer->ShadowSoftnessUsed;
}

void Put(int32_t* out, int32_t value) {
  if (out) *out = value;
}

}  // namespace

// ---- crop and blur values ----

void ActionLayerGetCropValues(int16_t i, int32_t values[5]) {
  // Zeroed first, so that the early return leaves valid margins.
  std::fill(values, values + 5, 0);
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (!layer || !layer->CropMode) return;
  const int32_t w = FrameWidth, h = FrameHeight;
  int32_t& left = values[0], &right = values[1], &bottom = values[2], &top = values[3];
  left = std::clamp(Whole(layer->cropLeaf[0]), 0, w);
  right = std::clamp(Whole(layer->cropLeaf[1]), 0, w);
  bottom = std::clamp(Whole(layer->cropLeaf[2]), 0, h);
  top = std::clamp(Whole(layer->cropLeaf[3]), 0, h);
  values[4] = std::clamp(Whole(layer->cropLeaf[4]), 0, w);
  // When opposite margins overlap, left and bottom win: in a width of 100, left 70 and right 50
  // become 70 and 30. The box can be empty but never reversed by more than that.
  if (left + right > w) right = w - left;
  if (bottom + top > h) top = h - bottom;
}

void ActionLayerGetBlurSizes(int16_t i, int32_t sizes[4]) {
  std::fill(sizes, sizes + 4, 0);
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (!layer) return;
  sizes[0] = Whole(layer->blurLeaf[0]);
  sizes[1] = Whole(layer->blurLeaf[1]);
  // The matte's sizes are offsets on the picture's: x 150 with a matte x of 80 gives 230, limited
  // to 200.
  sizes[2] = std::clamp(Whole(layer->blurLeaf[2]) + sizes[0], 0, 200);
  sizes[3] = std::clamp(Whole(layer->blurLeaf[3]) + sizes[1], 0, 200);
}

// ---- the picture ----

void ActionLayerCombineBuffers(CoDatabase* database, int16_t i) {
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (!layer) return;
  // Both tests run, so that each marks its own change.
  const bool crop = CropChanged(layer, i), blur = BlurChanged(layer, i);
  if (!layer->Front.Dirty && !layer->Matte.Dirty && !crop && !blur) return;
  // Leaving here keeps the dirty marks, so a later call still rebuilds once there is room for the
  // picture.
  if (!PictureFits(layer)) return;
  // Added to the flag rather than assigned, so an alpha change the shadow buffer has not yet used
  // is kept.
  layer->AlphaChanged |= layer->Matte.Dirty;

  BuildPicture(layer);
  // A new picture needs its blur and crop again.
  layer->BlurDirty = layer->CropDirty = 1;
  // Blur comes before crop, otherwise the alpha blur would spread across the fresh crop edge. With
  // the long effects off both marks stay set, and the first call after they are switched on
  // rebuilds the picture.
  if (BlurChanged(layer, i)) Blur(layer, i);
  if (CropChanged(layer, i)) Crop(layer, i);

  ActionLayerUpdateNodes(database, i);
  layer->ImageTaken = 0;
  // A rebuild that left the alpha alone, such as a new front without crop, does not make consumers
  // take the shadow again.
  layer->ShadowTaken = layer->AlphaChanged ? 0 : 1;
  layer->Front.Dirty = layer->Matte.Dirty = 0;
}

void ActionLayerUpdateAll(CoDatabase* database) {
  if (!ActionLayers) return;
  for (int16_t i = 0; i < ActionLayers->MaxLayers; ++i) ActionLayerCombineBuffers(database, i);
}

int32_t ActionLayerUpdateNode(CoNode* node, int16_t i) {
  int32_t layers[2];
  // The local arrays hold two slots, so the count is limited to that.
  const int32_t n = std::clamp(CoNodeGetLayers(node, layers, nullptr), 0, 2);
  void* images[2] = {nullptr, nullptr};
  int32_t mattes[2] = {0, 0};
  auto fill = [&](int32_t slot) {
    const int32_t l = layers[slot];
    const bool inRange = l >= INT16_MIN && l <= INT16_MAX;
    images[slot] = inRange ? ActionLayerGetImage(int16_t(l)) : nullptr;
    mattes[slot] = inRange ? ActionLayerGetMatteOn(int16_t(l)) : 0;
  };
  int32_t shows = 0;
  if (i == -1) {
    for (int32_t slot = 0; slot < n; ++slot) {
      fill(slot);
      // A slot holding -1 is empty and does not count as showing a layer.
      if (layers[slot] != -1) shows = 1;
    }
    if (n > 0) CoNodeSetImages(node, 0, n, images, mattes);
  } else {
    for (int32_t slot = 0; slot < n; ++slot) {
      if (layers[slot] != i) continue;
      fill(slot);
      CoNodeSetImages(node, slot, 1, images, mattes);
      shows = 1;
    }
  }
  if (ActionLayerIconChanged && node) ActionLayerIconChanged(node);
  return shows;
}

void ActionLayerUpdateNodes(CoDatabase* database, int16_t i) {
  const int32_t n = CoDatabaseGetSize(database);
  for (int32_t k = 0; k < n; ++k) ActionLayerUpdateNode(CoDatabaseGetNode(database, k), i);
}

// ---- shadow buffer and crop box for the surfaces ----

uint8_t* ActionLayerGetShadowBuffer(int32_t i) {
  ActionLayer* layer = Present(i);
  if (!layer) return nullptr;
  uint8_t* shadow = ShadowBufferOf(layer);
  // Without a picture there is no alpha to build from, and the buffer is returned as it stands.
  if (!shadow || !layer->FrontBuffer32) return shadow;
  const int32_t soft = ShadowSoftness(layer);
  // ChCheckChanged stands first so that it always runs and takes the change bit; a bit left behind
  // would cause another rebuild.
  const bool moved = ChCheckChanged(layer->shadowSoftness, 1) != 0 || soft != layer->ShadowSoftnessUsed;
  if (!layer->AlphaChanged && !moved) return shadow;
  // The box filter needs IP_Buffer for its sum table. Without it, or at softness 0, the shadow is
  // a plain copy of the alpha.
  if (soft > 0 && IP_Buffer) {
    uint32_t* table = static_cast<uint32_t*>(IP_Buffer);
    IP_Sum_Area_Table_Channel(layer->FrontBuffer32, table, 0, 4, 0);
    IP_Rect_Filter_UChar(table, soft, soft, shadow, 1);
  } else {
    IP_Channel_To_UChar(layer->FrontBuffer32, shadow, 0, 4, 0);
  }
  layer->AlphaChanged = 0;
  layer->ShadowTaken = 0;
  layer->ShadowSoftnessUsed = soft;
  return shadow;
}

int32_t ActionLayerGetCropExternal(int32_t i, int32_t withShadow, int32_t load, int32_t* left,
                                   int32_t* bottom, int32_t* right, int32_t* top) {
  const bool index16 = i >= INT16_MIN && i <= INT16_MAX;
  // Loading comes before the flags are read, because it can rebuild the picture and so change the
  // answer.
  if (load && index16) ActionLayerLoadLayerIfNecessary(int16_t(i));
  int32_t v[5] = {0, 0, 0, 0, 0};
  if (index16) ActionLayerGetCropValues(int16_t(i), v);
  const int32_t w = FrameWidth, h = FrameHeight;
  // An absent layer has zero margins, so its box is the whole frame and the answer 0.
  int32_t x0 = v[0], y0 = v[2], x1 = w - v[1] - 1, y1 = h - v[3] - 1;
  ActionLayer* layer = Present(i);
  int32_t answer = 0;
  if (layer && withShadow) {
    const int32_t s = ShadowSoftness(layer);
    // The softness widens the box, held to the frame: a left edge of 3 with softness 5 becomes 0.
    x0 = std::max(x0 - s, 0);
    y0 = std::max(y0 - s, 0);
    x1 = std::min(x1 + s, w - 1);
    y1 = std::min(y1 + s, h - 1);
    answer = layer->ShadowTaken && !ShadowSoftnessMoved(layer) ? 0 : 1;
  } else if (layer) {
    answer = layer->ImageTaken ? 0 : 1;
  }
  Put(left, x0), Put(bottom, y0), Put(right, x1), Put(top, y1);
  return answer;
}

// ---- the crop rectangle over the viewer ----

void ActionLayerCropDisplay(int32_t pick) {
  const int16_t i = ActionLayerGetCurrent();
  const ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (!layer || !layer->CropMode) return;
  int32_t v[5];
  ActionLayerGetCropValues(i, v);
  int16_t x0, y0, x1, y1;
  ViewingImageToWindow(float(v[0]), float(v[2]), &x0, &y0);
  // No 1 is subtracted here, unlike in the inclusive box: the outline runs along the outer edge of
  // the last kept pixel.
  ViewingImageToWindow(float(FrameWidth - v[1]), float(FrameHeight - v[3]), &x1, &y1);
  // In pick mode the outline is left out, so that only handles can be hit.
  if (!pick) {
    cpack(CropColour);
    recti(x0, y0, x1, y1);
  }
  // The position in this table is the pick name ActionLayerCropPick returns, so reordering it
  // changes which corner is reported.
  const int16_t corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  for (short k = 0; k < 4; ++k) {
    if (pick) loadname(k);
    rectfi(corners[k][0] - HandleSize, corners[k][1] - HandleSize, corners[k][0] + HandleSize,
           corners[k][1] + HandleSize);
  }
}

int32_t ActionLayerCropPick() {
  // Picking alters the viewport and matrix, so both are saved here and restored after endpick.
  pushviewport();
  pushmatrix();
  short buffer[PickBufferSize] = {};
  picksize(10, 10);
  GraphicsPick(buffer, PickBufferSize);
  initnames();
  ActionLayerCropDisplay(1);
  const int32_t hits = endpick(buffer);
  popmatrix();
  popviewport();
  // A hit record is its name count, then the names.
  return hits > 0 && buffer[0] > 0 ? buffer[1] : -1;
}
