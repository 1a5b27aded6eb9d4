// The render context: creation, the setters with what each change marks, the touches and the
// dirty queries.
#include "render/render.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "zevezazave/frameGeometry.h"

RenderNeighbourHooks RenderNeighbours;
int32_t RenderTextureHeightLimit = 512;

namespace {

// The texture answer of a board with a full megatexel of texture memory.
constexpr int32_t FullTextureMemory = 16777216;
constexpr int32_t TextureWidthLimit = 1024;

// For a size of 720, 800 becomes 719 and -5 becomes 0. The inner maximum keeps the upper bound
// from falling below 0 when the frame has no size, as std::clamp needs ordered bounds.
int16_t clampTo(int16_t v, int32_t size) { return int16_t(std::clamp<int32_t>(v, 0, std::max(size - 1, 0))); }

// Stores v in field and tells whether it changed.
template <class T>
bool store(T& field, T v) {
  // The comparison must come before the assignment. Callers that combine several results have to
  // let each call run, since the call also does the storing.
  bool changed = field != v;
  field = v;
  return changed;
}

// The setters of a pair of values that mark nothing.
void storePair(RenderContext* c, float RenderContext::*a, float RenderContext::*b, float x, float y) {
  // The null check for all the pair setters, which pass their context on unchecked.
  if (!c) return;
  c->*a = x;
  c->*b = y;
}

}  // namespace

RenderContext* RenderAllocate() {
  // The record's own initialisers supply the rest, including dirty flags at 1, so a new context
  // starts with its preparation steps marked stale.
  auto* c = new (std::nothrow) RenderContext;
  if (!c) return nullptr;
  c->renderType = 0;
  // The texture path draws frames at most 1024 wide and as high as the board's limit.
  if (GraphicsILBuffers > 0 && FrameWidth <= TextureWidthLimit) {
    RenderTextureHeightLimit = getgdesc(GD_TEXTURE_MAX) == FullTextureMemory ? 1024 : 512;
    if (FrameHeight <= RenderTextureHeightLimit) c->renderType = 1;
  }
  // Crop and extent start as the whole frame in inclusive coordinates: a 720 wide frame gives 0 to
  // 719.
  c->cropX0 = 0;
  c->cropY0 = 0;
  c->cropX1 = int16_t(std::max(FrameWidth - 1, 0));
  c->cropY1 = int16_t(std::max(FrameHeight - 1, 0));
  c->extentX0 = c->cropX0;
  c->extentY0 = c->cropY0;
  c->extentX1 = c->cropX1;
  c->extentY1 = c->cropY1;
  RenderComputePolygons(c);
  return c;
}

// Takes the address of the caller's pointer to null it, so a second call does nothing. Only the
// record is deleted; the pictures belong to the frame pool.
void RenderDispose(RenderContext** context) {
  if (!context || !*context) return;
  delete *context;
  *context = nullptr;
}

int32_t RenderGetRenderType(const RenderContext* c) { return c ? c->renderType : 0; }

void RenderSetBuffers(RenderContext* c, uint8_t* front, uint8_t* back, uint8_t* matte, uint8_t* layer,
                      uint8_t* workMatte, uint8_t* shadow, uint8_t* shadowMatte) {
  if (!c) return;
  c->frontImage = front;
  c->backImage = back;
  c->matteImage = matte;
  c->layerImage = layer;
  c->workMatte = workMatte;
  c->shadowImage = shadow;
  c->shadowMatte = shadowMatte;
  // Marked without comparing the pointers, so setting the same buffers again also has the front
  // and the matte prepared anew.
  c->frontDirty = 1;
  c->matteDirty = 1;
}

void RenderSetModes(RenderContext* c, int32_t frontOn, int32_t backOn, int32_t matteOn, int32_t matteInvert,
                    int32_t shadowMode) {
  if (!c) return;
  if (store(c->frontOn, frontOn)) c->frontDirty = 1;
  c->backOn = backOn;
  // Stored in a statement of its own and tested last below, so that short-circuiting cannot skip
  // either assignment.
  bool matte = store(c->matteOn, matteOn);
  if (store(c->matteInvert, matteInvert) || matte) c->matteDirty = 1;
  // A change of shadow mode outdates the extent and both textures, but not the front or matte
  // pictures.
  if (store(c->shadowMode, shadowMode)) {
    c->extentDirty = 1;
    c->frontTextureDirty = 1;
    c->shadowTextureDirty = 1;
  }
}

void RenderSetBlendingMode(RenderContext* c, int32_t mode) {
  if (c) c->blendMode = mode;
}

void RenderSetWireframeMode(RenderContext* c, int32_t mode) {
  if (c) c->wireframe = mode;
}

// Like the layer's own transform setters, this raises no flag: the values count only when a
// drawing reads them, and the prepared pictures are kept.
void RenderSetParentTransform(RenderContext* c, float x, float y, float rotation, float scaleX, float scaleY) {
  if (!c) return;
  c->parentX = x;
  c->parentY = y;
  c->parentRotation = rotation;
  c->parentScaleX = scaleX;
  c->parentScaleY = scaleY;
}

void RenderSetTranslation(RenderContext* c, float x, float y) {
  storePair(c, &RenderContext::translateX, &RenderContext::translateY, x, y);
}

void RenderSetRotation(RenderContext* c, float rotation) {
  if (c) c->rotation = rotation;
}

void RenderSetScaling(RenderContext* c, float x, float y) {
  storePair(c, &RenderContext::scaleX, &RenderContext::scaleY, x, y);
}

void RenderSetAxisOffset(RenderContext* c, float x, float y) {
  storePair(c, &RenderContext::axisOffsetX, &RenderContext::axisOffsetY, x, y);
}

void RenderSetShear(RenderContext* c, float x, float y) {
  storePair(c, &RenderContext::shearX, &RenderContext::shearY, x, y);
}

void RenderSetBlur(RenderContext* c, int16_t blur) {
  // Setting the same blur again returns here, so it costs no new preparation.
  if (!c || !store(c->blur, blur)) return;
  c->frontDirty = 1;
  c->extentDirty = 1;  // the matte extent's margin is twice the blur
}

void RenderSetTransparency(RenderContext* c, float transparency) {
  if (!c) return;
  // The texture path applies transparency as it draws; only the software path bakes it in.
  if (c->renderType == 0 && std::fabs(transparency - c->transparency) > 0.0001f) c->frontDirty = 1;
  // Stored even when the change is too small to mark the front, or when the texture path needs no
  // mark at all.
  c->transparency = transparency;
}

void RenderSetShadowTransparency(RenderContext* c, float transparency) {
  if (c && store(c->shadowTransparency, transparency)) c->shadowDirty = 1;
}

void RenderSetShadowSoftness(RenderContext* c, int16_t softness) {
  if (!c || !store(c->shadowSoftness, softness)) return;
  // Softness reaches further than the shadow's colour or transparency: the filtered matte has to
  // be made again as well as the shadow picture built from it, and the extent measured anew.
  c->shadowFilterDirty = 1;
  c->shadowDirty = 1;
  c->extentDirty = 1;
}

void RenderSetShadowColour(RenderContext* c, int16_t r, int16_t g, int16_t b) {
  if (!c) return;
  bool changed = store(c->shadowRed, r);
  // The store stands left of the || so that it runs even when red has already changed; the other
  // way round, green and blue would keep their old values.
  changed = store(c->shadowGreen, g) || changed;
  changed = store(c->shadowBlue, b) || changed;
  if (changed) c->shadowDirty = 1;
}

void RenderSetShadowTranslation(RenderContext* c, float x, float y) {
  storePair(c, &RenderContext::shadowTranslateX, &RenderContext::shadowTranslateY, x, y);
}

void RenderSetShadowRotation(RenderContext* c, float rotation) {
  if (c) c->shadowRotation = rotation;
}

void RenderSetShadowScaling(RenderContext* c, float x, float y) {
  storePair(c, &RenderContext::shadowScaleX, &RenderContext::shadowScaleY, x, y);
}

void RenderSetShadowShear(RenderContext* c, float x, float y) {
  storePair(c, &RenderContext::shadowShearX, &RenderContext::shadowShearY, x, y);
}

void RenderSetCrop(RenderContext* c, int32_t mode, int16_t softness, int16_t x0, int16_t y0, int16_t x1,
                   int16_t y1) {
  if (!c) return;
  // A box reaching past the frame would have the softening and the mesh index outside their
  // buffers and tables: it is taken as its part inside the frame.
  x0 = clampTo(x0, FrameWidth);
  x1 = clampTo(x1, FrameWidth);
  y0 = clampTo(y0, FrameHeight);
  y1 = clampTo(y1, FrameHeight);
  if (c->cropMode == 2 && mode != 2) c->extentDirty = 1;
  // Compared with the stored box after clamping, so a request that differs only outside the frame
  // counts as no change.
  bool boxChanged = x0 != c->cropX0 || y0 != c->cropY0 || x1 != c->cropX1 || y1 != c->cropY1;
  if (softness != c->cropSoftness) c->matteDirty = 1;
  // A moved box alters the matte only while its edges are softened. Testing the old softness is
  // enough, because a change of softness has marked the matte in the line above.
  if (c->cropSoftness > 0 && boxChanged) c->matteDirty = 1;
  // The square shape, 0, needs no new mesh for another box; the disc shapes do.
  if ((mode != c->cropMode || boxChanged) && c->shape != 0) c->polygonsDirty = 1;
  c->cropMode = mode;
  c->cropSoftness = softness;
  c->cropX0 = x0;
  c->cropY0 = y0;
  // A reversed box shrinks to its first edge: x0 100 with x1 50 is kept as 100 to 100.
  c->cropX1 = std::max(x0, x1);
  c->cropY1 = std::max(y0, y1);
}

void RenderSetAA(RenderContext* c, int16_t level, float softness) {
  if (!c) return;
  // Stored as given; the level is held to its range where the drawings ask for it.
  c->aaLevel = level;
  c->aaSoftness = softness;
}

void RenderSetResolution(RenderContext* c, int16_t resolution) {
  // Held to at least 2, so a request of 0 or 1 is stored as 2.
  if (c) c->resolution = std::max<int16_t>(resolution, 2);
}

void RenderSetShape(RenderContext* c, int32_t shape, float factor) {
  if (!c) return;
  // The factor has no effect on a square, so changing it there marks nothing. It is still stored,
  // and a later switch to a disc marks the mesh through the change of shape.
  if (shape != c->shape || (factor != c->shapeFactor && c->shape != 0)) c->polygonsDirty = 1;
  c->shape = shape;
  c->shapeFactor = factor;
}

// For a picture whose contents changed in place: the buffer pointer stays the same, so no setter
// would notice. The other touches serve the matte, mesh and textures in the same way.
void RenderTouchFront(RenderContext* c) {
  if (c) c->frontDirty = 1;
}

void RenderTouchMatte(RenderContext* c) {
  if (c) c->matteDirty = 1;
}

void RenderTouchPolygons(RenderContext* c) {
  if (c) c->polygonsDirty = 1;
}

void RenderTouchTexture(RenderContext* c) {
  if (!c) return;
  c->frontTextureDirty = 1;
  c->shadowTextureDirty = 1;
}

void RenderTouchTextureDefinition(RenderContext* c) {
  if (!c) return;
  c->textureDefDirty = 1;
  // New definitions also need their pictures, so both textures are marked for loading along with
  // the definition.
  RenderTouchTexture(c);
}

// A stale front counts only while the front is switched on. The query leaves the flag as it is, so
// the work stays pending until a preparation step clears it.
int32_t RenderIsFrontDirty(const RenderContext* c) { return c && c->frontOn && c->frontDirty ? 1 : 0; }
int32_t RenderIsMatteDirty(const RenderContext* c) { return c && c->matteOn && c->matteDirty ? 1 : 0; }
// The mesh has no switch of its own, so its flag is returned directly.
int32_t RenderIsPolygonsDirty(const RenderContext* c) { return c ? c->polygonsDirty : 0; }
