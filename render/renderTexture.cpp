// The texture drawing path: the layer and shadow pictures go through an image-layer buffer
// into two textures, each drawn as one textured rectangle through its transform, with the
// layer's transparency as the rectangle's alpha and anti-aliasing by jittered passes in the
// accumulation buffer.
#include <algorithm>

#include "base/eval.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_filters.h"
#include "platform/irisgl/gl.h"
#include "render/render.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Keeps two textures in step with the layer and shadow pictures and draws them either straight to
// the screen or tile by tile with the result read back. A frame runs in a fixed order: the
// textures are defined, the pictures marked as changed are loaded, and the drawing then uses
// whatever the textures hold. The marks live in the render context, and loading a whole picture
// clears them.
constexpr int32_t TextureWidth = 1024;
constexpr int32_t LayerTexture = 1, ShadowTexture = 2;

// Bilinear minification and magnification, the board's own token, clamping, and the board's
// two pairs.
const float TextureProperties[] = {TX_MINFILTER, TX_BILINEAR, TX_MAGFILTER, TX_BILINEAR, 3840, TX_WRAP, TX_CLAMP,
                                   1536,         1632,        1792,         1808,        TX_NULL};
// Modulation multiplies the texture by the rectangle's colour, which is how the alpha packed in
// RenderDrawTexturedQuad fades the layer.
const float EnvironmentProperties[] = {TV_MODULATE, TV_NULL};

bool isField(int16_t field) { return field == 1 || field == 2; }

// Loads a texture from a picture, or from its field de-interlaced into the scratch buffer.
void loadPicture(int32_t index, const uint8_t* picture, int16_t field) {
  if (!picture) return;
  // Without the scratch buffer a field falls back to the whole picture.
  if (isField(field) && IP_Buffer) {
    IP_DeInterlace_Buffer_Software(picture, IP_Buffer, field, 0, 32);
    RenderLoadTexture(index, static_cast<const uint8_t*>(IP_Buffer));
  } else {
    RenderLoadTexture(index, picture);
  }
}

// The shadow (when on), then the layer, each as one rectangle over the crop box.
void drawPicture(RenderContext* c) {
  int16_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  RenderGetCropBox(c, &x0, &x1, &y0, &y1);
  // Transparency 0..100 becomes alpha 255..0: 20 gives 51 and so alpha 204.
  const int16_t alpha = int16_t(255 - std::clamp(EvalToInt32(c->transparency * 2.55f), 0, 255));
  if (c->shadowMode) {
    const int16_t s = c->shadowSoftness;
    pushmatrix();
    RenderApplyShadow(c);
    RenderSetBlend(c);
    // Alpha is 255 because the shadow picture already carries its own transparency. The box grows
    // by the softness to take in the blurred edge.
    RenderDrawTexturedQuad(255, int16_t(x0 - s), int16_t(x1 + s), int16_t(y0 - s), int16_t(y1 + s), ShadowTexture);
    blendfunction(BF_ONE, BF_ZERO);
    popmatrix();
  }
  // This transform stays on the matrix stack, so callers wrap the whole call in pushmatrix and
  // popmatrix.
  RenderApplyLayer(c);
  RenderSetBlend(c);
  RenderDrawTexturedQuad(alpha, x0, x1, y0, y1, LayerTexture, c->blendMode == 1);
  blendfunction(BF_ONE, BF_ZERO);
}

void readTiles(RenderContext* c, uint8_t* destination) {
  int16_t tiles[4];
  const int32_t count = RenderFrameTiles(tiles);
  for (int32_t i = 0; i < count; ++i) {
    const int16_t tile = tiles[i];
    RenderTextureTile(c, tile);
    GraphicsScreen();
    readsource(SRC_AUTO);
    if (destination) lrectreadBuffer(destination, tile, 24);
  }
}

}  // namespace

void RenderDefineTextures(RenderContext* c) {
  if (!c || !c->textureDefDirty) return;
  // No pixels are given here; RenderLoadTexture fills the textures later.
  for (int32_t index : {LayerTexture, ShadowTexture})
    texdef2d(index, 4, TextureWidth, RenderTextureHeightLimit, nullptr, 0, TextureProperties);
  tevdef(1, 0, EnvironmentProperties);
  tevbind(TV_ENV0, 1);
  c->textureDefDirty = 0;
}

void RenderBindTexture(int32_t index) {
  texbind(TX_TEXTURE_0, index);
  tevbind(TV_ENV0, 1);
}

void RenderUnbindTexture() {
  texbind(TX_TEXTURE_0, 0);
  tevbind(TV_ENV0, 0);
}

void RenderLoadTexture(int32_t index, const uint8_t* picture) {
  if (!picture || FrameWidth <= 0 || FrameHeight <= 0) return;
  const auto w = Screencoord(FrameWidth), h = Screencoord(FrameHeight);
  const auto* pixels = reinterpret_cast<const uint32_t*>(picture);
  // Drawing and reading both move to the image-layer buffer, so the visible picture is not
  // disturbed. The picture must hold 32-bit pixels.
  ildraw(1);
  readsource(SRC_ILBUFFER_1);
  GraphicsScreenMask();
  pixmode(PM_SIZE, 32);
  pixmode(PM_SHIFT, 0);
  wmpack(0xFFFFFFFFu);
  cpack(0);
  clear();
  // The top row and the right column repeat one texel beyond the picture, so that bilinear
  // filtering at its edges does not take in black.
  lrectwrite(0, 1, Screencoord(w - 1), h, pixels);
  lrectwrite(1, 0, w, Screencoord(h - 1), pixels);
  // The unshifted copy goes last, over the two shifted ones, so only their outermost row and
  // column survive. For a 4 by 3 picture those are row 3 and column 4.
  lrectwrite(0, 0, Screencoord(w - 1), Screencoord(h - 1), pixels);
  RenderBindTexture(index);
  fbsubtexload(0, 0, TX_TEXTURE_0, index, 0.0f, 1.0f, 0.0f, 1.0f, 2);
  RenderUnbindTexture();
  // Later drawing and reading expect the normal buffers, so both are put back.
  ildraw(0);
  readsource(SRC_BACK);
}

// A field is loaded on every call, changed or not, as the texture may hold the other field.
void RenderUpdateFrontTexture(RenderContext* c, int16_t field) {
  if (!c) return;
  if (isField(field)) {
    loadPicture(LayerTexture, c->layerImage, field);
    c->frontTextureDirty = 1;  // the next frame loads the whole picture again
  } else if (c->frontTextureDirty) {
    loadPicture(LayerTexture, c->layerImage, field);
    c->frontTextureDirty = 0;
  }
}

void RenderUpdateShadowTexture(RenderContext* c, int16_t field) {
  if (!c) return;
  if (isField(field)) {
    loadPicture(ShadowTexture, c->shadowImage, field);
    // While the shadow is off a whole-frame load is skipped and the mark stays set, so the texture
    // catches up once the shadow is on.
    c->shadowTextureDirty = 1;
  } else if (c->shadowMode && c->shadowTextureDirty) {
    loadPicture(ShadowTexture, c->shadowImage, field);
    c->shadowTextureDirty = 0;
  }
}

void RenderDrawTexturedQuad(int16_t alpha, int16_t x0, int16_t x1, int16_t y0, int16_t y1, int32_t index,
                            bool weighted) {
  const int32_t w = FrameWidth, h = FrameHeight, limit = std::max(RenderTextureHeightLimit, 1);
  if (w <= 0 || h <= 0) return;
  const auto clampTo = [](int16_t v, int32_t size) { return int32_t(std::clamp<int32_t>(v, 0, size - 1)); };
  const int32_t cx0 = clampTo(x0, w), cx1 = clampTo(x1, w), cy0 = clampTo(y0, h), cy1 = clampTo(y1, h);
  // Pixel 0 maps to 0 and the last pixel to the picture's share of the texture: at width 720, x =
  // 719 gives 720 / 1024 = 0.703. The inner maximum avoids a division by zero for a picture one
  // pixel wide.
  const auto s = [&](int32_t x) { return float(x) / float(std::max(w - 1, 1)) * (float(w) / float(TextureWidth)); };
  const auto t = [&](int32_t y) { return float(y) / float(std::max(h - 1, 1)) * (float(h) / float(limit)); };
  wmpack(0xFFFFFFFFu);
  const uint32_t a = uint32_t(std::clamp<int32_t>(alpha, 0, 255));
  // A weighted layer needs its colour faded with its alpha, so alpha is repeated in each colour
  // byte: 128 packs as 0x80808080. Otherwise the colour stays white.
  cpack(a << 24 | (weighted ? a * 0x010101u : 0x00FFFFFFu));
  RenderBindTexture(index);
  const float corners[4][4] = {
      {float(cx0) - 0.5f, float(cy0) - 0.5f, s(cx0), t(cy0)},
      {float(cx1) + 0.5f, float(cy0) - 0.5f, s(cx1), t(cy0)},
      {float(cx1) + 0.5f, float(cy1) + 0.5f, s(cx1), t(cy1)},
      {float(cx0) - 0.5f, float(cy1) + 0.5f, s(cx0), t(cy1)},
  };
  bgnpolygon();
  for (const auto& k : corners) {
    // The texture coordinate must come first, since the vertex call takes the current one.
    t2f(k + 2);
    v2f(k);
  }
  endpolygon();
  RenderUnbindTexture();
}

void RenderQuickTextureDraw(RenderContext* c) {
  if (!c) return;
  RenderClearBackground(c, 2);
  // The background is already cleared, so switching the layer off leaves no old picture behind.
  if (!c->frontOn && !c->matteOn) return;
  pushviewport();
  pushmatrix();
  RenderSetView(c, 0, 0, 0);
  drawPicture(c);
  popmatrix();
  popviewport();
}

void RenderTextureTile(RenderContext* c, int16_t tile) {
  if (!c) return;
  pushviewport();
  pushmatrix();
  const int32_t n = RenderAALevel(c);
  const bool shown = c->frontOn || c->matteOn;
  if (n == 1 || !shown) {
    RenderClearBackground(c, tile);
    if (shown) {
      RenderSetView(c, tile, 0, 0);
      drawPicture(c);
    }
  } else {
    acbuf(AC_CLEAR, 0.0f);
    // Each pass redraws the background too, because the layer is blended over it. With n = 3, nine
    // passes are summed at full weight and returned at 1/9.
    for (int32_t k = 0; k < n * n; ++k) {
      float jx, jy;
      RenderPassJitter(c, k, &jx, &jy);
      RenderClearBackground(c, tile);
      RenderSetView(c, tile, jx, jy);
      drawPicture(c);
      acbuf(AC_ACCUMULATE, 1.0f);
    }
    acbuf(AC_RETURN, 1.0f / float(n * n));
  }
  popmatrix();
  popviewport();
}

void RenderQuickTexture(RenderContext* c) {
  if (!c) return;
  RenderDefineTextures(c);
  RenderUpdateFrontTexture(c, -1);
  RenderUpdateShadowTexture(c, -1);
  RenderQuickTextureDraw(c);
}

void RenderFullTexture(RenderContext* c, uint8_t* destination) { RenderFinalTexture(c, destination, -1); }

void RenderFinalTexture(RenderContext* c, uint8_t* destination, int16_t field) {
  if (!c) return;
  RenderDefineTextures(c);
  RenderUpdateFrontTexture(c, field);
  RenderUpdateShadowTexture(c, field);
  readTiles(c, destination);
}
