/*
 * Builds icons in heap memory and draws them on the screen. IconRead finds a picture file, has
 * FlexLoadIcon decode it and hands the pixel array to a record from IconAllocate; the IconMake
 * functions all end in IconMakeScaled, which replaces a record's pixels with a scaled copy of a
 * source buffer. Names and pixels come from the C allocator on both paths, so IconDispose can free
 * either kind. The inverse gamma ramps are applied while a file is loaded, so they must be filled
 * before that, and a later gamma change does not reach icons already loaded.
 */
#include "shell/icon.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/flex.h"
#include "base/library_path.h"
#include "shell/graphics.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"
#include "shell/menu.h"
#include "platform/image/sgiimage.h"

IconRecord* IconAllocate(const char* name) {
  // Zeroed memory leaves the pixels null and the size 0, a state that IconDraw skips and
  // IconDispose can free.
  IconRecord* icon = static_cast<IconRecord*>(calloc(1, sizeof(IconRecord)));
  if (!icon) return nullptr;
  icon->name = strdup(name ? name : "");
  if (!icon->name) {
    free(icon);
    return nullptr;
  }
  icon->depth = 24;
  icon->flag = 1;
  return icon;
}

uint32_t* FlexLoadIcon(const char* path, int16_t* width, int16_t* height, int16_t* depth) {
  SgiImage image;
  if (image.open(path) != SgiStatus::Ok) return nullptr;
  const uint32_t channels = image.channels();
  if (channels != 3 && channels != 4) return nullptr;
  // The record keeps 16-bit sizes; a few bytes of RLE rows must not claim gigabytes.
  const uint32_t w = image.width(), h = image.height();
  // The product is taken in size_t, after both sides are known to fit the 16-bit fields.
  if (w > 32767 || h > 32767 || size_t(w) * h * sizeof(uint32_t) > SgiMaxPictureBytes)
    return nullptr;
  // The extra byte keeps an empty picture from asking for 0 bytes, for which malloc may return
  // null and look like a lack of memory.
  uint32_t* pixels = static_cast<uint32_t*>(malloc(size_t(w) * h * sizeof(uint32_t) + 1));
  if (!pixels) return nullptr;
  // Holds one row with its channels one after another: w red bytes, then w green, w blue and, with
  // four channels, w alpha.
  std::vector<uint8_t> rows(size_t(w) * channels);
  for (uint32_t y = 0; y < h; y++) {
    for (uint32_t c = 0; c < channels; c++) {
      if (image.readRow(y, c, rows.data() + size_t(c) * w) != SgiStatus::Ok) {
        free(pixels);
        return nullptr;
      }
    }
    const uint8_t* r = rows.data();
    const uint8_t* g = r + w;
    const uint8_t* b = g + w;
    const uint8_t* a = channels == 4 ? b + w : nullptr;
    uint32_t* out = pixels + size_t(y) * w;
    for (uint32_t x = 0; x < w; x++) {
      // The channel values are bytes, so they cannot index past the 256 ramp entries. Without an
      // alpha channel the pixel becomes opaque.
      out[x] = px::pack(uint8_t(GraphicsGammaRampInverseR[r[x]]),
                        uint8_t(GraphicsGammaRampInverseG[g[x]]),
                        uint8_t(GraphicsGammaRampInverseB[b[x]]), a ? a[x] : 255);
    }
  }
  *width = int16_t(w);
  *height = int16_t(h);
  *depth = int16_t(channels == 4 ? 32 : 24);
  // The size and depth outputs are written only on this successful path.
  return pixels;
}

IconRecord* IconRead(const char* name) {
  std::string dir = std::string(MenuDirectory) + "/icons";
  char path[FlexPathSize];
  LibraryMakePath(dir.c_str(), "sgi", name, path, FlexPathSize);
  int16_t w = 0, h = 0, d = 0;
  uint32_t* pixels = FlexLoadIcon(path, &w, &h, &d);
  if (!pixels) return nullptr;
  IconRecord* icon = IconAllocate(name);
  if (!icon) {
    // No record has taken the array over yet, so it must be freed here.
    free(pixels);
    return nullptr;
  }
  icon->pixels = pixels;
  icon->width = w;
  icon->height = h;
  icon->depth = d;
  return icon;
}

void IconDispose(IconRecord** icon) {
  if (!icon || !*icon) return;
  free((*icon)->name);
  free((*icon)->pixels);
  free(*icon);
  *icon = nullptr;
}

// The pixel array must match the record's size, and neither side may be negative, since the
// product is taken in size_t.
void IconFill(IconRecord* icon, uint32_t colour) {
  size_t n = size_t(icon->width) * size_t(icon->height);
  for (size_t i = 0; i < n; i++) icon->pixels[i] = colour;
}

namespace {

// Nearest-pixel scaling with 8.8 fixed-point steps; `take` turns one source pixel into a
// packed value.
template <class Take>
void scale(IconRecord* icon, const uint8_t* source, int sourceWidth, int sourceHeight,
           int bytes, Take take) {
  const int w = icon->width, h = icon->height;
  if (w <= 0 || h <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
  // The step is rounded down, which keeps the last index inside the source. Scaling 720 pixels to
  // 100 gives a step of 1843, and column 99 reads pixel 99 * 1843 / 256 = 712.
  const uint32_t stepX = uint32_t(double(sourceWidth) * 256.0 / w);
  const uint32_t stepY = uint32_t(double(sourceHeight) * 256.0 / h);
  const size_t rowBytes = size_t(sourceWidth) * size_t(bytes);
  uint32_t* out = icon->pixels;
  uint32_t fy = 0;
  for (int r = 0; r < h; r++, fy += stepY) {
    const uint8_t* row = source + size_t(fy >> 8) * rowBytes;
    uint32_t fx = 0;
    for (int c = 0; c < w; c++, fx += stepX) *out++ = take(row + size_t(fx >> 8) * bytes);
  }
}

}  // namespace

void IconScale24(IconRecord* icon, const uint8_t* source, int sourceWidth, int sourceHeight) {
  // Source bytes are in the order B, G, R, so red is the third; alpha is set to opaque.
  scale(icon, source, sourceWidth, sourceHeight, 3,
        [](const uint8_t* p) { return px::pack(p[2], p[1], p[0], 255); });
}

void IconScale32(IconRecord* icon, const uint8_t* source, int sourceWidth, int sourceHeight) {
  scale(icon, source, sourceWidth, sourceHeight, 4,
        [](const uint8_t* p) { return px::load32(p); });
}

void IconMakeScaled(IconRecord* icon, const uint8_t* source, int sourceWidth, int sourceHeight,
                    int depth, int width, int height) {
  // Refused depths and sizes return before the free below, so the icon keeps its old picture.
  if (!icon || (depth != 24 && depth != 32)) return;
  if (width < 0 || height < 0 || width > 32767 || height > 32767) return;
  // The old pixels go first, so the source must not point into this icon's own array.
  free(icon->pixels);
  icon->pixels = static_cast<uint32_t*>(malloc(size_t(width) * size_t(height) * 4 + 1));
  // When memory runs out the size becomes 0 as well, so that it agrees with the null pixels.
  icon->width = int16_t(icon->pixels ? width : 0);
  icon->height = int16_t(icon->pixels ? height : 0);
  icon->depth = 32;
  if (!icon->pixels) return;
  if (!source) IconFill(icon, 0xFF000000u);
  else if (depth == 24) IconScale24(icon, source, sourceWidth, sourceHeight);
  else IconScale32(icon, source, sourceWidth, sourceHeight);
}

void IconMakeVarSize(IconRecord* icon, const uint8_t* source, int sourceWidth,
                     int sourceHeight, int depth, int width, int height) {
  IconMakeScaled(icon, source, sourceWidth, sourceHeight, depth, width, height);
}

// The source must hold a whole frame of FrameWidth x FrameHeight pixels at the given depth.
void IconMake(IconRecord* icon, const uint8_t* source, int depth, int width, int height) {
  IconMakeScaled(icon, source, FrameWidth, FrameHeight, depth, width, height);
}

void IconDraw(const IconRecord* icon, int16_t x, int16_t y, float zoom, int shadow, int frame,
              int yellow, int labelMode, int circle, const char* label) {
  if (!icon || !icon->pixels) return;
  const int hw = icon->width / 2, hh = icon->height / 2;
  const int zw = int(hw * zoom), zh = int(hh * zoom);

  // The whole screen with a pixel-centred 2D projection and an identity model matrix;
  // drawing stays inside the current viewer's window.
  const int32_t mode = getmmode();
  pushviewport();
  // In single-matrix mode one stack serves projection and model, so one push saves everything.
  // Otherwise the projection and viewing matrices are saved separately.
  if (mode == MSINGLE) {
    pushmatrix();
  } else {
    mmode(MPROJECTION);
    pushmatrix();
  }
  viewport(0, Screencoord(GraphicsMaxX), 0, Screencoord(GraphicsMaxY));
  // Must follow viewport, which in IRIS GL also resets the screen mask to the whole viewport.
  ViewingGraphicsFrameMask();
  ortho2(-0.5f, float(GraphicsMaxX) + 0.5f, -0.5f, float(GraphicsMaxY) + 0.5f);
  if (mode != MSINGLE) {
    mmode(MVIEWING);
    pushmatrix();
    const Matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    loadmatrix(identity);
  }

  if (shadow) {
    // The shadow falls to the right and down, and its offset grows with the zoom: 5 pixels at zoom
    // 1, 10 at zoom 2.
    const int s = int(5 * zoom);
    cpack(0xFF282828u);
    rectfi(x - zw + s, y - zh - s, x + zw + s - 1, y + zh - s - 1);
    // Pictures with alpha can have holes, so a black backing keeps the shadow from showing through
    // them.
    if (icon->depth != 24) {
      cpack(0xFF000000u);
      rectfi(x - zw, y - zh, x + zw - 1, y + zh);
    }
  }

  // The pixels go out as 32-bit frame memory (A, B, G, R); pictures of depth 24 carry
  // alpha 255 in every pixel, so they show whole.
  std::vector<uint32_t> memory(size_t(icon->width) * size_t(icon->height));
  uint8_t* bytes = reinterpret_cast<uint8_t*>(memory.data());
  for (size_t i = 0; i < memory.size(); i++) px::store32(bytes + 4 * i, icon->pixels[i]);
  // Pixels with alpha 0 fail this test and leave the screen as it was.
  afunction(0, AF_GREATER);
  rectzoom(zoom, zoom);
  pixmode(PM_SIZE, 32);
  // The zoom grows from the lower left corner, so that corner moves out to keep the icon centred.
  // With x 300, half width 50 and zoom 2, left is 300 - 50 - 50 = 200.
  const int left = x - hw - int((double(zoom) - 1.0) * hw);
  const int bottom = y - hh - int((double(zoom) - 1.0) * hh);
  lrectwrite(Screencoord(left), Screencoord(bottom), Screencoord(left + icon->width - 1),
             Screencoord(bottom + icon->height - 1), memory.data());
  // Zoom and alpha test are global drawing state and would otherwise affect whatever is drawn
  // next.
  rectzoom(1, 1);
  afunction(0, AF_ALWAYS);

  if (frame) {
    cpack(yellow ? 0xFF00FFFFu : 0xFFFFFFFFu);
    // The circle's radius comes from the width alone.
    if (circle) circi(x, y, zw);
    else recti(x - zw, y - zh, x + zw - 1, y + zh - 1);
  }

  if (label && MenuFonts[2].Handle) {
    fmsetfont(MenuFonts[2].Handle);
    const int textX = x - fmgetstrwidth(MenuFonts[2].Handle, label) / 2;
    // The label sits 1.6 half heights below the centre: with zh 50 that is 80 down, 30 below the
    // icon's lower edge.
    const int baseline = y + int(zh * -1.6);
    if (labelMode == 0) {
      cpack(0xFF000000u);
      // The black copy is drawn first, one pixel right and down, so the white text lands on top of
      // it.
      cmov2i(textX + 1, baseline - 1);
      fmprstr(label);
      cpack(0xFFFFFFFFu);
    } else if (labelMode == 1) {
      // Dimmed rather than black: a black name would vanish on the dark viewer background.
      cpack(0xFF8C8C8Cu);
    } else {
      cpack(0xFF0000FFu);
    }
    cmov2i(textX, baseline);
    fmprstr(label);
  }

  if (mode != MSINGLE) {
    // The viewing stack is still selected, so it is popped first, then the projection, and last
    // the caller's matrix mode returns.
    popmatrix();
    mmode(MPROJECTION);
    popmatrix();
    mmode(short(mode));
  } else {
    popmatrix();
  }
  popviewport();
}
