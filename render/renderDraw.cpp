// Layer drawing: the quick, full and final drawings of a context on the mesh path. The layer
// is a Gouraud-shaded mesh of quadrilateral strips whose vertices are the layer mesh and whose
// colours are the pixels of the prepared layer picture, drawn over the background with the
// shadow first; the final drawing honours video fields and anti-aliases by jittered passes.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_filters.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "render/render.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

// Runs a layer drawing from its entry points down to single strips. RenderQuick, RenderFull and
// RenderFinal set RenderViewer first, since the drawing state and boxes depend on it, prepare
// picture and mesh (wireframe skips this), and draw between RenderGLBegin and RenderGLEnd, by
// texture or by mesh. On the mesh path the order is background, view, shadow, layer, because each
// blends over what is already there. Picture and mesh share one pixel index, so a box of pixels
// selects both colours and vertices. The full mesh drawing can stop between strips and then
// returns 0.
float SubPixelJitter0[1][2] = {{0, 0}};
float SubPixelJitter1[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
float SubPixelJitter2[9][2] = {{-2, 2}, {0, 2}, {2, 2}, {-2, 0}, {0, 0}, {2, 0}, {-2, -2}, {0, -2}, {2, -2}};
float SubPixelJitter3[16][2] = {{-3, 3},  {-1, 3},  {1, 3},  {3, 3},  {-3, 1},  {-1, 1},  {1, 1},  {3, 1},
                                {-3, -1}, {-1, -1}, {1, -1}, {3, -1}, {-3, -3}, {-1, -3}, {1, -3}, {3, -3}};
// Indexed by anti-aliasing level minus one. The table for level n must hold n*n pairs, the count
// RenderPassJitter clamps its pass to. The offsets of a level sum to zero on both axes, so
// averaging the passes does not shift the picture.
float (*SubPixelJitter[4])[2] = {SubPixelJitter0, SubPixelJitter1, SubPixelJitter2, SubPixelJitter3};

namespace {

// Row-major index shared by picture and mesh; the caller multiplies by its own stride. With a
// frame 720 wide, (10, 2) gives 1450, which is byte 5800 of a 32-bit picture and float 4350 of the
// mesh. Negative coordinates would wrap in size_t, so they must be ruled out before the call.
size_t pixelIndex(int32_t x, int32_t y) { return size_t(y) * size_t(FrameWidth) + size_t(x); }

// One strip vertex: the layer pixel's colour, then its mesh vertex.
void stripVertex(const uint8_t* picture, const float* mesh, int32_t x, int32_t y) {
  const size_t i = pixelIndex(x, y);
  // The colour goes first because GL gives a vertex the colour current at that moment. The mesh
  // has three floats per vertex, but v2f reads only the first two.
  cpack(px::load32(picture + i * 4));
  v2f(mesh + i * 3);
}

// The strip between rows yA and yB over the columns, broken round the columns that are not
// visible.
template <class Visible>
void drawStrip(const uint8_t* picture, const float* mesh, const std::vector<int32_t>& columns, int32_t yA,
               int32_t yB, Visible visible) {
  // Tracks whether a strip is begun, so that each begin gets exactly one end even when visible
  // columns come in several runs. A run of one column sends two vertices and makes no
  // quadrilateral, which is why the culling tests also look at neighbouring columns.
  bool open = false;
  for (int32_t c : columns) {
    if (!visible(c)) {
      if (open) endqstrip();
      open = false;
      continue;
    }
    if (!open) bgnqstrip();
    open = true;
    stripVertex(picture, mesh, c, yA);
    stripVertex(picture, mesh, c, yB);
  }
  if (open) endqstrip();
}

const auto always = [](int32_t) { return true; };

std::vector<int32_t> columnRange(int32_t x0, int32_t x1) {
  std::vector<int32_t> columns;
  for (int32_t x = x0; x <= x1; ++x) columns.push_back(x);
  return columns;
}

// The box a drawing may index: inside the frame and in order; false when nothing is left.
bool frameBox(int16_t& x0, int16_t& x1, int16_t& y0, int16_t& y1) {
  // Must precede the clamps: std::clamp is undefined when its upper bound is below its lower one,
  // as FrameWidth - 1 would be for an empty frame.
  if (FrameWidth <= 0 || FrameHeight <= 0) return false;
  // A box wholly outside is moved to the border rather than refused: columns -20 to -5 become 0 to
  // 0. That still returns true, but a single column forms no quadrilateral.
  x0 = int16_t(std::clamp<int32_t>(x0, 0, FrameWidth - 1));
  x1 = int16_t(std::clamp<int32_t>(x1, 0, FrameWidth - 1));
  y0 = int16_t(std::clamp<int32_t>(y0, 0, FrameHeight - 1));
  y1 = int16_t(std::clamp<int32_t>(y1, 0, FrameHeight - 1));
  return x0 <= x1 && y0 <= y1;
}

// The quick mesh's grid: the box aligned to the steps with the unaligned edges kept.
struct QuickGrid {
  std::vector<int32_t> columns;
  std::vector<std::pair<int32_t, int32_t>> strips;
  int32_t alignedX0 = 0, alignedX1 = 0;
};

QuickGrid quickGrid(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t sx, int32_t sy) {
  QuickGrid g;
  // For x0 = 5, x1 = 22 and a step of 8, the remainders are 5 and 6, the aligned range is 8 to 16,
  // and the columns become 5, 8, 16, 22. Both edges of the box are thus drawn exactly, with
  // narrower cells beside them.
  const int32_t rx0 = x0 % sx, rx1 = x1 % sx, ry0 = y0 % sy, ry1 = y1 % sy;
  const int32_t ax0 = rx0 > 0 ? x0 + sx - rx0 : x0, ax1 = x1 - rx1;
  const int32_t ay0 = ry0 > 0 ? y0 + sy - ry0 : y0, ay1 = y1 - ry1;
  if (rx0 > 0) g.columns.push_back(x0);
  for (int32_t x = ax0; x <= ax1; x += sx) g.columns.push_back(x);
  if (rx1 > 0) g.columns.push_back(x1);
  // Rows 9 to 14 with a step of 8 give ay0 = 16 and ay1 = 8, so this branch makes the single strip
  // 9 to 14.
  if (ay0 > ay1) {
    // No step row inside the box: the edges would reach past it (and past the frame), so the
    // box is one strip.
    if (y0 < y1) g.strips.emplace_back(y0, y1);
  } else {
    if (ry0 > 0) g.strips.emplace_back(y0, ay0);
    for (int32_t y = ay0; y < ay1; y += sy) g.strips.emplace_back(y, y + sy);
    if (ry1 > 0) g.strips.emplace_back(ay1, y1);
  }
  // The culled drawing needs the aligned range to know which columns one step away still belong to
  // the regular grid.
  g.alignedX0 = ax0;
  g.alignedX1 = ax1;
  return g;
}

// Whether the user asks the full drawing to stop: the pen or button down, an event queued or
// a key held.
bool interrupted() { return PointerRead() != 0 || qtest() != 0 || KeyboardCheckStatus() != 0; }

// Column c of the one-pixel strip between rows y and yB (x0..x1) is visible when it or a
// neighbouring column has an opaque pixel on either row.
bool fullVisible(const uint8_t* picture, int32_t c, int32_t y, int32_t yB, int32_t x0, int32_t x1) {
  // Counting neighbours keeps the quadrilaterals on both sides of an opaque pixel. If only column
  // 5 is opaque, columns 4, 5 and 6 are visible and two cells are drawn; testing column 5 alone
  // would give a strip with no area.
  if (RenderPixelOpaque(picture, c, y) || RenderPixelOpaque(picture, c, yB)) return true;
  if (c + 1 <= x1 && (RenderPixelOpaque(picture, c + 1, y) || RenderPixelOpaque(picture, c + 1, yB))) return true;
  return c > x0 && (RenderPixelOpaque(picture, c - 1, y) || RenderPixelOpaque(picture, c - 1, yB));
}

// The rows of the final drawing: all of them for field 3, else those of the field's parity.
void finalRows(int16_t field, int32_t& y0, int32_t& y1, int32_t& step) {
  step = 1;
  if (field == 3) return;
  step = 2;
  const bool odd = IP_Field_Parity(field) != 0;
  // Moves both ends inward to rows of the field. For the odd field, rows 0 to 479 become 1 to 479,
  // giving strips 1-3, 3-5 and so on up to 477-479; for the even field they become 0 to 478.
  const auto wrong = [odd](int32_t y) { return odd ? y % 2 == 0 : y % 2 != 0; };
  if (wrong(y0)) ++y0;
  if (wrong(y1)) --y1;
}

template <class Visible>
void meshFinal(const uint8_t* picture, int16_t x0, int16_t x1, int16_t y0, int16_t y1, int16_t field,
               Visible visibleFor) {
  const float* mesh = RenderMeshVertices();
  if (!picture || !mesh || !frameBox(x0, x1, y0, y1)) return;
  int32_t first = y0, last = y1, step = 1;
  finalRows(field, first, last, step);
  const std::vector<int32_t> columns = columnRange(x0, x1);
  int32_t rows = 0;
  // Both ends have the field's parity, so y + step never passes the last row. When the adjustment
  // leaves first above last, nothing is drawn.
  for (int32_t y = first; y < last; y += step) {
    if (++rows % 101 == 0) CursorBusy();
    drawStrip(picture, mesh, columns, y, y + step, visibleFor(y, y + step));
  }
}

bool layerShown(const RenderContext* c) { return c->frontOn || c->matteOn; }

std::vector<int16_t> frameTiles() {
  int16_t tiles[4];
  // The vector is built from the range only after RenderFrameTiles has filled the array and
  // returned its count, so unfilled entries are never copied.
  return std::vector<int16_t>(tiles, tiles + RenderFrameTiles(tiles));
}

}  // namespace

int32_t RenderFrameTiles(int16_t tiles[4]) {
  // Tile 0 stands for the whole frame and 3 to 6 for its quarters; RenderSetViewport and
  // RenderVisibleBounds use the same numbers.
  if (!Tiles) {
    tiles[0] = 0;
    return 1;
  }
  for (int16_t i = 0; i < 4; ++i) tiles[i] = int16_t(3 + i);
  return 4;
}

// The limit of 4 matches the number of jitter tables, and the square of the level is the number of
// passes.
int32_t RenderAALevel(const RenderContext* c) { return c ? std::clamp<int32_t>(c->aaLevel, 1, 4) : 1; }

void RenderPassJitter(const RenderContext* c, int32_t k, float* x, float* y) {
  const int32_t n = RenderAALevel(c);
  // At level 3, pass 5 takes the pair (2, 0); a softness of 0.5 makes it (1, 0). Level 1 has only
  // the zero pair, so softness has no effect there.
  k = std::clamp(k, 0, n * n - 1);
  const float softness = c ? c->aaSoftness : 0.0f;
  *x = SubPixelJitter[n - 1][k][0] * softness;
  *y = SubPixelJitter[n - 1][k][1] * softness;
}

int32_t RenderPixelOpaque(const uint8_t* picture, int32_t x, int32_t y) {
  // Outside the frame the answer is 0 rather than a read, which lets the culling tests probe
  // neighbours beyond the border without checks of their own.
  if (!picture || x < 0 || y < 0 || x >= FrameWidth || y >= FrameHeight) return 0;
  // The first byte of the four decides, and any non-zero value counts, so faint edge pixels are
  // drawn and blended too.
  return picture[pixelIndex(x, y) * 4] != 0 ? 1 : 0;
}

int32_t RenderNeighbourOpaque(const uint8_t* picture, int32_t x, int32_t y, int32_t step) {
  return RenderPixelOpaque(picture, x, y) || RenderPixelOpaque(picture, x - step, y) ||
                 RenderPixelOpaque(picture, x + step, y)
             ? 1
             : 0;
}

void RenderClearBackground(RenderContext* c, int16_t tile) {
  if (!c) return;
  if (RenderViewer) {
    ViewingGraphicsFrameMask();
    cpack(MenuColors[7].Display);
  } else {
    GraphicsFrameMask();
    cpack(0);
  }
  clear();
  // Without a background picture, the colour just cleared is the background.
  if (!c->backOn || !c->backImage) return;
  const int16_t size = GraphicsRead24 ? 24 : 32;
  if (RenderViewer) ViewingRectWriteBuffer(c->backImage, tile, size);
  else lrectwriteBuffer(c->backImage, tile, size);
}

void RenderSetBlend(const RenderContext* c) {
  // Mode 1 adds the source unscaled, which suits colours already multiplied by their alpha. With
  // alpha 0.5, source 200 over 100 gives 250 in mode 1 and 150 otherwise. Callers set BF_ONE,
  // BF_ZERO again after drawing, so that later drawing overwrites.
  if (c && c->blendMode == 1) blendfunction(BF_ONE, BF_MSA);
  else blendfunction(BF_SA, BF_MSA);
}

void RenderMeshQuick(const uint8_t* picture, int16_t x0, int16_t x1, int16_t y0, int16_t y1, int16_t sx,
                     int16_t sy) {
  const float* mesh = RenderMeshVertices();
  // A step below 1 must be refused here: quickGrid takes remainders by it and advances its loops
  // with it.
  if (!picture || !mesh || sx < 1 || sy < 1 || !frameBox(x0, x1, y0, y1)) return;
  const QuickGrid g = quickGrid(x0, x1, y0, y1, sx, sy);
  for (auto [yA, yB] : g.strips) drawStrip(picture, mesh, g.columns, yA, yB, always);
}

void RenderMeshQuickCulled(const uint8_t* picture, int16_t x0, int16_t x1, int16_t y0, int16_t y1, int16_t sx,
                           int16_t sy) {
  const float* mesh = RenderMeshVertices();
  if (!picture || !mesh || sx < 1 || sy < 1 || !frameBox(x0, x1, y0, y1)) return;
  const QuickGrid g = quickGrid(x0, x1, y0, y1, sx, sy);
  for (auto [yA, yB] : g.strips) {
    // The two rows are copied into the closure by name because C++17 does not allow a lambda to
    // capture structured bindings directly.
    drawStrip(picture, mesh, g.columns, yA, yB, [&, yA = yA, yB = yB](int32_t c) {
      // A column stays visible if a grid sample near it is opaque. With steps of 4, column 8 of
      // strip 12-16 looks at columns 4, 8 and 12 on rows 8, 12 and 16, so cells around the matte's
      // edge are kept whole.
      return RenderPixelOpaque(picture, c, yA) || RenderPixelOpaque(picture, c, yB) ||
             (c - sx >= g.alignedX0 && RenderPixelOpaque(picture, c - sx, yA)) ||
             (c + sx <= g.alignedX1 && RenderPixelOpaque(picture, c + sx, yA)) ||
             RenderNeighbourOpaque(picture, c, yA - sy, sx) || RenderNeighbourOpaque(picture, c, yA + sy, sx);
    });
  }
}

int32_t RenderMeshFull(const uint8_t* picture, int16_t x0, int16_t x1, int16_t y0, int16_t y1) {
  const float* mesh = RenderMeshVertices();
  // Having nothing to draw counts as finished, not as interrupted, so the caller goes on with the
  // next part.
  if (!picture || !mesh || !frameBox(x0, x1, y0, y1)) return 1;
  const std::vector<int32_t> columns = columnRange(x0, x1);
  for (int32_t y = y0; y < y1; ++y) {
    // Asked between strips, when no strip is open, so leaving here needs no clean-up of GL's begin
    // and end pairs.
    if (interrupted()) return 0;
    drawStrip(picture, mesh, columns, y, y + 1, always);
  }
  return 1;
}

int32_t RenderMeshFullCulled(const uint8_t* picture, int16_t x0, int16_t x1, int16_t y0, int16_t y1) {
  const float* mesh = RenderMeshVertices();
  if (!picture || !mesh || !frameBox(x0, x1, y0, y1)) return 1;
  const std::vector<int32_t> columns = columnRange(x0, x1);
  for (int32_t y = y0; y < y1; ++y) {
    if (interrupted()) return 0;
    drawStrip(picture, mesh, columns, y, y + 1,
              [&](int32_t c) { return fullVisible(picture, c, y, y + 1, x0, x1); });
  }
  return 1;
}

void RenderMeshFinal(const uint8_t* picture, int16_t x0, int16_t x1, int16_t y0, int16_t y1, int16_t field) {
  meshFinal(picture, x0, x1, y0, y1, field, [](int32_t, int32_t) { return always; });
}

void RenderMeshFinalCulled(const uint8_t* picture, int16_t x0, int16_t x1, int16_t y0, int16_t y1,
                           int16_t field) {
  // meshFinal clamps its own copies, so these keep the limits as passed. The result is the same:
  // the visited columns lie in the frame, and RenderPixelOpaque answers 0 beyond it.
  int16_t bx0 = x0, bx1 = x1;
  meshFinal(picture, x0, x1, y0, y1, field, [picture, bx0, bx1](int32_t yA, int32_t yB) {
    // Captures by value because the closure is returned and used after yA and yB have gone out of
    // scope.
    return [=](int32_t c) { return fullVisible(picture, c, yA, yB, bx0, bx1); };
  });
}

void RenderDrawShadowQuick(RenderContext* c) {
  if (!c) return;
  int16_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  RenderDrawBox(c, 1, 0, &x0, &x1, &y0, &y1);
  // The shadow's transforms go onto a copy of the view matrix. After the pop the layer starts
  // again from the plain view; without it the layer would be placed relative to its shadow.
  pushmatrix();
  RenderApplyShadow(c);
  RenderSetBlend(c);
  if (c->matteOn) RenderMeshQuickCulled(c->shadowImage, x0, x1, y0, y1, c->resolution, c->resolution);
  else RenderMeshQuick(c->shadowImage, x0, x1, y0, y1, c->resolution, c->resolution);
  blendfunction(BF_ONE, BF_ZERO);
  popmatrix();
}

int32_t RenderDrawShadowFull(RenderContext* c) {
  if (!c) return 1;
  int16_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  RenderDrawBox(c, 1, 0, &x0, &x1, &y0, &y1);
  pushmatrix();
  RenderApplyShadow(c);
  RenderSetBlend(c);
  // The result is kept until blending and the matrix stack are restored, so an interrupted shadow
  // leaves the same state as a finished one.
  const int32_t result = c->matteOn ? RenderMeshFullCulled(c->shadowImage, x0, x1, y0, y1)
                                    : RenderMeshFull(c->shadowImage, x0, x1, y0, y1);
  blendfunction(BF_ONE, BF_ZERO);
  popmatrix();
  return result;
}

void RenderDrawShadowFinal(RenderContext* c, int16_t field) {
  if (!c) return;
  int16_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  RenderDrawBox(c, 1, 0, &x0, &x1, &y0, &y1);
  pushmatrix();
  RenderApplyShadow(c);
  RenderSetBlend(c);
  if (c->matteOn) RenderMeshFinalCulled(c->shadowImage, x0, x1, y0, y1, field);
  else RenderMeshFinal(c->shadowImage, x0, x1, y0, y1, field);
  blendfunction(BF_ONE, BF_ZERO);
  popmatrix();
}

void RenderDrawEdgePoints(const uint8_t* picture, int16_t x0, int16_t x1, int16_t y0, int16_t y1, int16_t step,
                          int16_t threshold) {
  const float* mesh = RenderMeshVertices();
  if (!picture || !mesh || step < 1 || !frameBox(x0, x1, y0, y1)) return;
  // Takes the third byte of a three-byte pixel, so this drawing expects 24-bit pictures, unlike
  // the mesh drawings with their four bytes a pixel.
  const auto red = [picture](int32_t x, int32_t y) { return int32_t(picture[pixelIndex(x, y) * 3 + 2]); };
  cpack(0xFFFFFFFFu);
  for (int32_t y = y0; y < y1; y += step) {
    bgnpoint();
    int32_t previous = red(x0, y);
    for (int32_t x = x0; x < x1; x += step) {
      const int32_t r = red(x, y);
      // Marks a change along the row. With a threshold of 10, the values 40, 40, 55, 58 give one
      // point, at 55; a difference of exactly 10 gives none. The first pixel is compared with
      // itself and never marked.
      if (std::abs(previous - r) > threshold) v2f(mesh + pixelIndex(x, y) * 3);
      previous = r;
    }
    endpoint();
  }
}

void RenderQuickWireframe(RenderContext* c) {
  if (!c) return;
  RenderClearBackground(c, 2);
  if (!layerShown(c)) return;
  pushviewport();
  pushmatrix();
  RenderSetView(c, 0, 0, 0);
  int16_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  RenderDrawBox(c, 0, 0, &x0, &x1, &y0, &y1);
  RenderApplyLayer(c);
  RenderDrawEdgePoints(c->matteOn ? c->matteImage : c->frontImage, x0, x1, y0, y1, 1, 10);
  popmatrix();
  popviewport();
}

void RenderQuickMesh(RenderContext* c) {
  if (!c) return;
  RenderClearBackground(c, 2);
  if (!layerShown(c)) return;
  pushviewport();
  pushmatrix();
  RenderSetView(c, 0, 0, 0);
  if (c->shadowMode) RenderDrawShadowQuick(c);
  int16_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  RenderDrawBox(c, 0, 0, &x0, &x1, &y0, &y1);
  RenderApplyLayer(c);
  RenderSetBlend(c);
  if (c->matteOn) RenderMeshQuickCulled(c->layerImage, x0, x1, y0, y1, c->resolution, c->resolution);
  else RenderMeshQuick(c->layerImage, x0, x1, y0, y1, c->resolution, c->resolution);
  blendfunction(BF_ONE, BF_ZERO);
  popmatrix();
  popviewport();
}

int32_t RenderFullTile(RenderContext* c, int16_t tile) {
  if (!c) return 0;
  RenderClearBackground(c, tile);
  if (!layerShown(c)) return 1;
  int16_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  RenderDrawBox(c, 0, tile, &x0, &x1, &y0, &y1);
  // Loads a fresh matrix for each tile, so the layer transforms of the previous tile do not pile
  // up although nothing is pushed here.
  RenderSetView(c, tile, 0, 0);
  int32_t result = 1;
  if (c->shadowMode) result = RenderDrawShadowFull(c);
  // An interrupted shadow ends the tile before the layer is begun.
  if (!result) return 0;
  RenderApplyLayer(c);
  RenderSetBlend(c);
  result = c->matteOn ? RenderMeshFullCulled(c->layerImage, x0, x1, y0, y1)
                      : RenderMeshFull(c->layerImage, x0, x1, y0, y1);
  blendfunction(BF_ONE, BF_ZERO);
  return result;
}

int32_t RenderFullMesh(RenderContext* c, uint8_t* destination) {
  if (!c) return 0;
  for (int16_t tile : frameTiles()) {
    // Tiles read back before an interruption stay in the destination, so after a 0 it may hold a
    // mix of new and old quarters.
    if (!RenderFullTile(c, tile)) return 0;
    readsource(SRC_AUTO);
    if (destination) lrectreadBuffer(destination, tile, 24);
  }
  return 1;
}

void RenderFinalPass(RenderContext* c, int16_t tile, int16_t field, float jitterX, float jitterY) {
  if (!c) return;
  RenderClearBackground(c, tile);
  if (!layerShown(c)) return;
  int16_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  RenderDrawBox(c, 0, tile, &x0, &x1, &y0, &y1);
  // The jitter reaches the picture only through the camera, so shadow and layer shift together
  // while the background, drawn before, stays still in every pass.
  RenderSetView(c, tile, jitterX, jitterY);
  if (c->shadowMode) RenderDrawShadowFinal(c, field);
  RenderApplyLayer(c);
  RenderSetBlend(c);
  if (c->matteOn) RenderMeshFinalCulled(c->layerImage, x0, x1, y0, y1, field);
  else RenderMeshFinal(c->layerImage, x0, x1, y0, y1, field);
  blendfunction(BF_ONE, BF_ZERO);
}

void RenderFinalMesh(RenderContext* c, uint8_t* destination, int16_t field) {
  if (!c) return;
  pushviewport();
  pushmatrix();
  const int32_t n = RenderAALevel(c), passes = n * n;
  // The software accumulator needs its buffer and the scratch frame; without them the frame
  // is drawn once, unjittered, rather than left unread.
  const bool software = !GraphicsAcbuf && IP_AcbufBuffer && IP_Buffer;
  const auto read = [](uint8_t* into, int16_t tile) {
    readsource(SRC_AUTO);
    if (into) lrectreadBuffer(into, tile, 24);
  };
  // One plain pass per tile is enough at level 1 or when only the background shows, since
  // averaging equal pictures would change nothing.
  if (n == 1 || !layerShown(c) || (!GraphicsAcbuf && !software)) {
    for (int16_t tile : frameTiles()) {
      RenderFinalPass(c, tile, field, 0, 0);
      read(destination, tile);
    }
  } else if (GraphicsAcbuf) {
    // The hardware buffer accumulates what is on screen, so all passes of one tile must be
    // finished and read back before the next tile is drawn.
    for (int16_t tile : frameTiles()) {
      acbuf(AC_CLEAR, 0.0f);
      for (int32_t k = 0; k < passes; ++k) {
        float jx, jy;
        RenderPassJitter(c, k, &jx, &jy);
        RenderFinalPass(c, tile, field, jx, jy);
        acbuf(AC_ACCUMULATE, 1.0f);
      }
      // Each pass was added at full weight, so the sum is divided by their number: level 3 returns
      // one ninth of nine passes.
      acbuf(AC_RETURN, 1.0f / float(passes));
      read(destination, tile);
    }
  } else {
    // The scratch frame holds 24-bit pixels, so the 24-bit accumulator takes it.
    auto* scratch = static_cast<uint8_t*>(IP_Buffer);
    IP_acbuf(IP_AC_CLEAR, 0.0f, scratch);
    for (int32_t k = 0; k < passes; ++k) {
      float jx, jy;
      RenderPassJitter(c, k, &jx, &jy);
      // The loops are swapped here: the software accumulator adds whole frames, so all tiles of a
      // pass are first gathered in the scratch frame.
      for (int16_t tile : frameTiles()) {
        RenderFinalPass(c, tile, field, jx, jy);
        read(scratch, tile);
      }
      IP_acbuf(IP_AC_ACCUMULATE, 1.0f, scratch);
    }
    if (destination) IP_acbuf(IP_AC_RETURN, 1.0f / float(passes), destination);
  }
  popmatrix();
  popviewport();
}

void RenderQuick(RenderContext* c) {
  if (!c) return;
  RenderViewer = 1;
  // Draws with the mesh as last built. polygonsDirty is not touched, so a pending change is still
  // picked up by the next drawing that computes the polygons.
  if (c->wireframe) {
    RenderGLBegin();
    RenderQuickWireframe(c);
    RenderGLEnd();
    return;
  }
  RenderGenerateFront(c, 1);
  // While the pen drags the whole-frame layer its mesh waits for the release.
  if (!(c->cropMode == 0 && PointerRead() != 0)) RenderComputePolygons(c);
  RenderGLBegin();
  if (c->renderType == 1) {
    // Only the texture path leaves single-matrix mode; RenderGLEnd puts MSINGLE back.
    mmode(MVIEWING);
    RenderQuickTexture(c);
  } else {
    RenderQuickMesh(c);
  }
  RenderGLEnd();
}

int32_t RenderFull(RenderContext* c, uint8_t* destination) {
  if (!c) return 0;
  RenderViewer = 0;
  RenderGenerateFront(c, 0);
  RenderComputePolygons(c);
  RenderGLBegin();
  // Only the mesh path can turn this to 0; the texture path always reports a finished drawing.
  int32_t result = 1;
  if (c->renderType == 1) {
    mmode(MVIEWING);
    RenderFullTexture(c, destination);
  } else {
    result = RenderFullMesh(c, destination);
  }
  RenderGLEnd();
  return result;
}

void RenderFinal(RenderContext* c, uint8_t* destination, int16_t field) {
  if (!c) return;
  RenderViewer = 0;
  RenderGenerateFront(c, 0);
  RenderComputePolygons(c);
  RenderGLBegin();
  if (c->renderType == 1) {
    mmode(MVIEWING);
    RenderFinalTexture(c, destination, field);
  } else {
    RenderFinalMesh(c, destination, field);
  }
  RenderGLEnd();
}
