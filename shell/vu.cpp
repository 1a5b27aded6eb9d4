/*
 * Places an image in a screen window at a zoom and pan, derives the matrices that carry the same
 * zoom and pan into GL drawing, and writes the image's pixels. State sits in contexts, and nearly
 * every call acts on the current one, doing nothing or returning a neutral value while there is
 * none. Setters that affect geometry run place again, and the drawing calls, the clipping query
 * and the matrix calls use its stored results. The software zoom also needs a scratch buffer and
 * its size, set by two separate calls; that scratch and the last reduced picture are shared by all
 * contexts.
 */
#include "shell/vu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/irisgl/gl.h"

VuContext* VuCurrent = nullptr;
// Scratch memory handed in by the caller. It is neither allocated nor freed here, so it must
// outlive the draws that use it, and VuBufferSize must give its true size in bytes.
void* VuBuffer = nullptr;
int32_t VuBufferSize = 0;

namespace {

// Contexts live to the end of the program; the layer keeps them.
std::vector<std::unique_ptr<VuContext>> Contexts;

// Truncation toward zero that stays defined for any zoom: values beyond 32 bits saturate.
int32_t toInt(double v) {
  // NaN fails both comparisons below, so without this test it would reach the cast, which is
  // undefined for it.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

void identity(mh3d_matrix m) {
  std::memset(m, 0, sizeof(mh3d_matrix));
  for (int i = 0; i < 4; ++i) m[i][i] = 1;
}

// Clearing WholeImageReduced makes reduce draw at the visible corner until it has again sampled a
// whole image.
void markChanged(VuContext& c) {
  c.Changed = 1;
  c.WholeImageReduced = 0;
}

// The anamorphic factor widens x alone: an applied zoom of 2 with factor 1.5 gives zx 3 and zy 2.
// At an applied zoom of 1 the same factor gives zx 1.5, so zx can be fractional while zy is whole.
void zooms(const VuContext& c, float* zx, float* zy) {
  *zy = c.AppliedZoom;
  *zx = c.Anamorphic ? c.AppliedZoom * c.AnamorphicFactor : c.AppliedZoom;
}

// Where the image lies after zoom and pan, what of it the window shows, and the matrices.
void place(VuContext& c) {
  float zx, zy;
  zooms(c, &zx, &zy);
  const int32_t l = c.ViewportLeft, b = c.ViewportBottom, r = c.ViewportRight, t = c.ViewportTop;
  const int32_t w = r - l + 1, h = t - b + 1;
  const float cx = c.ZoomCenterX, cy = c.ZoomCenterY;
  const int32_t wl = c.WindowLeft, wb = c.WindowBottom, wr = c.WindowRight, wt = c.WindowTop;

  // Pan is added before the zoom, so it counts in image units. With image and window both 0 to 99,
  // centre 49.5, no pan and zoom 2, L is -49.5 truncated to -49.
  const int32_t L = toInt((float(l) + c.PanX - cx) * zx + cx);
  const int32_t B = toInt((float(b) + c.PanY - cy) * zy + cy);
  // The far edge is measured from the rounded near edge, so at whole zooms the placed size stays w
  // * zx whatever the pan. In the example above R is -49 + 200 - 1 = 150.
  const int32_t R = toInt(float(L) + float(w) * zx - 1);
  const int32_t T = toInt(float(B) + float(h) * zy - 1);
  c.PlacedLeft = L;
  c.PlacedBottom = B;
  c.PlacedRight = R;
  c.PlacedTop = T;
  // Edges are inclusive, so an image that shares a single pixel row or column with the window
  // counts as visible.
  c.Visible = L <= wr && R >= wl && B <= wt && T >= wb;

  // Columns and rows count from the image's own corner and both ends are included. The example
  // gives columns 24 to 74. They describe a usable range only while Visible holds: for an image
  // wholly to the right of the window, LastColumn comes out zero or negative.
  c.FirstColumn = L >= wl ? 0 : toInt((float(wl) - float(L)) / zx);
  c.LastColumn = wr >= R ? r - l : toInt((float(wr) - float(L)) / zx);
  c.FirstRow = B >= wb ? 0 : toInt((float(wb) - float(B)) / zy);
  c.LastRow = wt >= T ? t - b : toInt((float(wt) - float(B)) / zy);
  // The screen position of the first visible column can lie just outside the window, since that
  // column may be cut by the edge: -49 + 24 * 2 = -1 in the example.
  c.VisibleX = toInt(float(L) + float(c.FirstColumn) * zx);
  c.VisibleY = toInt(float(B) + float(c.FirstRow) * zy);

  // The zoom and pan in normalised device coordinates of the GL viewport, with the zoom
  // that the rounded placement actually gives.
  const double nl = c.Normal[0], nr = c.Normal[1], nb = c.Normal[2], nt = c.Normal[3];
  // Maps pixel edges rather than pixel centres to -1 and 1: for a GL viewport of 0 to 99, -0.5
  // becomes -1 and 99.5 becomes 1.
  auto nx = [&](double v) { return 2.0 * (v - (nl - 0.5)) / (nr - nl + 1) - 1; };
  auto ny = [&](double v) { return 2.0 * (v - (nb - 0.5)) / (nt - nb + 1) - 1; };
  // The ratio of placed to original pixel counts, 200 / 100 = 2 in the example. At fractional
  // zooms it differs slightly from zx, and using it keeps the matrices in step with the truncated
  // edges.
  const double sx = ((R + 0.5) - (L - 0.5)) / ((r + 0.5) - (l - 0.5));
  const double sy = ((T + 0.5) - (B - 0.5)) / ((t + 0.5) - (b - 0.5));
  // Undoes the zoom for the rounded corner, giving the position before zooming that would land
  // exactly there: (-49 - 49.5) / 2 + 49.5 = 0.25.
  const double lx = (L - double(cx)) / zx + cx;
  const double ly = (B - double(cy)) / zy + cy;
  std::memset(c.Correction, 0, sizeof c.Correction);
  c.Correction[0][0] = float(sx * (c.Exact ? c.CorrectionX : 1.0));
  c.Correction[1][1] = float(sy * (c.Exact ? c.CorrectionY : 1.0));
  c.Correction[2][2] = 1;
  c.Correction[3][3] = 1;
  c.Correction[3][0] = float((nx(lx) - nx(l)) * sx + nx(cx));
  c.Correction[3][1] = float((ny(ly) - ny(b)) * sy + ny(cy));

  // Compares sizes only, so an image that fits but is panned partly out of the window still counts
  // as smaller. An image exactly as large as the window also passes, because R - L is one less
  // than its width.
  c.SmallerThanWindow = (R - L < wr - wl + 1) && (T - B < wt - wb + 1);
  mh3d_mul(c.Combined, c.Projection, c.Correction);
}

// A reference size of zero means no scaling. Otherwise the factor is reference over viewport size:
// a reference width of 640 with a viewport of 0 to 1279 gives 0.5. The factors are kept up to date
// even while Exact is off, so place can start using them as soon as it is set.
void corrections(VuContext& c) {
  c.CorrectionX = c.ReferenceWidth != 0 ? c.ReferenceWidth / (c.Normal[1] - c.Normal[0] + 1) : 1;
  c.CorrectionY = c.ReferenceHeight != 0 ? c.ReferenceHeight / (c.Normal[3] - c.Normal[2] + 1) : 1;
}

// Bytes of a buffer row of `width` pixels of `bytes` bytes: 3-byte rows are padded to 4.
size_t rowBytes(int32_t width, int bytes) {
  // Five 3-byte pixels take 15 bytes, rounded up to a row of 16.
  const size_t n = size_t(width) * size_t(bytes);
  return bytes == 3 ? (n + 3) & ~size_t(3) : n;
}

int pixelBytes(int32_t bits) { return bits == 32 ? 4 : bits == 16 ? 2 : bits == 8 ? 1 : 3; }

// The indices start at zero, so the last column of a fully visible image equals right minus left,
// not the pixel count.
bool partlyVisible(const VuContext& c) {
  return c.FirstColumn > 0 || c.FirstRow > 0 || c.LastColumn < c.ViewportRight - c.ViewportLeft ||
         c.LastRow < c.ViewportTop - c.ViewportBottom;
}

// The writers' scratch for `need` bytes: VuBuffer, unless those bytes overlap the picture
// being drawn (`srcBytes` from `src`), as when a viewer shows the frame held in its own scratch
// buffer. Then `own` serves instead, zero-filled, so that no pixel is overwritten before it is
// read and the picture is left as it was.
uint8_t* scratchFor(const uint8_t* src, size_t srcBytes, size_t need, std::vector<uint8_t>& own) {
  // The caller must already have checked that VuBuffer exists and can hold the bytes. The two
  // ranges are half-open, so a picture that begins exactly where the scratch ends does not overlap
  // it. A pointer into `own` stays valid until that vector is next assigned.
  auto* buffer = static_cast<uint8_t*>(VuBuffer);
  const auto s = reinterpret_cast<uintptr_t>(src), b = reinterpret_cast<uintptr_t>(buffer);
  if (need == 0 || s >= b + need || b >= s + srcBytes) return buffer;
  own.assign(need, 0);
  return own.data();
}

// Scratch of copyVisible and magnify, used when VuBuffer holds the picture.
std::vector<uint8_t> ownScratch;

// Bytes of the image being drawn: the viewport's rows.
size_t imageBytes(const VuContext& c, int bytes) {
  return rowBytes(c.ViewportRight - c.ViewportLeft + 1, bytes) *
         size_t(std::max(0, c.ViewportTop - c.ViewportBottom + 1));
}

// Copies the visible columns of the visible rows into the scratch, packed rows of the same
// pixel layout; returns the copy, or null when VuBuffer cannot hold it.
const uint32_t* copyVisible(const VuContext& c, const uint8_t* src, int bytes) {
  const int32_t w = c.ViewportRight - c.ViewportLeft + 1;
  const int32_t n = c.LastColumn - c.FirstColumn + 1, m = c.LastRow - c.FirstRow + 1;
  const size_t in = rowBytes(w, bytes), out = rowBytes(n, bytes);
  // The size limit is tested before the scratch is chosen, so it applies even when the copy goes
  // to the private one. On null the callers draw nothing.
  if (!VuBuffer || out * size_t(m) > size_t(VuBufferSize)) return nullptr;
  uint8_t* dst = scratchFor(src, imageBytes(c, bytes), out * size_t(m), ownScratch);
  for (int32_t j = 0; j < m; ++j)
    std::memcpy(dst + size_t(j) * out, src + size_t(c.FirstRow + j) * in + size_t(c.FirstColumn) * bytes,
                size_t(n) * bytes);
  return reinterpret_cast<const uint32_t*>(dst);
}

// Magnification in software: each visible row is widened by zx into the scratch and the
// hardware repeats it zy times; as many widened rows as VuBuffer holds go in one transfer.
// 3-byte pixels become 32-bit words whose bytes 1 to 3 take blue, green and red.
void magnify(VuContext& c, const uint8_t* src, int bytes) {
  float zx, zy;
  zooms(c, &zx, &zy);
  const int32_t w = c.ViewportRight - c.ViewportLeft + 1;
  const int32_t n = c.LastColumn - c.FirstColumn + 1, m = c.LastRow - c.FirstRow + 1;
  const int32_t dw = toInt(float(n) * zx);
  if (n <= 0 || m <= 0 || dw <= 0 || !VuBuffer) return;
  const int outBytes = bytes == 3 ? 4 : bytes;
  const size_t in = rowBytes(w, bytes), out = rowBytes(dw, outBytes);
  // A buffer of 1,000,000 bytes and 1,000 widened 4-byte pixels per row give 250 rows per
  // transfer. If not even one row fits, nothing is drawn.
  const int32_t rows = int32_t(size_t(VuBufferSize) / out);
  if (rows < 1) return;
  uint8_t* dst = scratchFor(src, imageBytes(c, bytes), size_t(std::min(rows, m)) * out, ownScratch);
  // The source column of each output pixel is the same for every row, so it is worked out once. At
  // zx 2 and first column 24 the table starts 24, 24, 25, 25.
  std::vector<int32_t> column(static_cast<size_t>(dw));
  const float step = 1.0f / zx;
  float position = 0;
  for (int32_t k = 0; k < dw; ++k) {
    // The position is a running float sum, so the limit keeps rounding at the far end from reading
    // past the row.
    column[size_t(k)] = std::min(c.FirstColumn + toInt(position), w - 1);
    position += step;
  }
  // Only y is left to the hardware, since x has already been widened. The pixel size must follow
  // the scratch format: 3-byte input has become 32-bit here, whatever PixSize says.
  rectzoom(1, zy);
  pixmode(PM_SIZE, outBytes == 4 ? 32 : outBytes * 8);
  int32_t y = c.VisibleY, batch = 0;
  auto flush = [&] {
    // The corners describe the unzoomed block; the hardware stretches it upward by zy. The next
    // batch therefore starts batch * zy higher: 250 rows at zy 2 move y by 500.
    lrectwrite(Screencoord(c.VisibleX), Screencoord(y), Screencoord(c.VisibleX + dw - 1),
               Screencoord(y + batch - 1), reinterpret_cast<const uint32_t*>(dst));
    y += toInt(float(batch) * zy);
    batch = 0;
  };
  for (int32_t j = 0; j < m; ++j) {
    const uint8_t* s = src + size_t(c.FirstRow + j) * in;
    uint8_t* d = dst + size_t(batch) * out;
    for (int32_t k = 0; k < dw; ++k) {
      const uint8_t* p = s + size_t(column[size_t(k)]) * bytes;
      uint8_t* q = d + size_t(k) * outBytes;
      if (bytes == 3) {
        q[1] = p[0];
        q[2] = p[1];
        q[3] = p[2];
      } else {
        std::memcpy(q, p, size_t(bytes));
      }
    }
    if (++batch == rows) flush();
  }
  if (batch) flush();
}

// Reduction in software: destination row i and column k take the source pixel at the
// first visible row + i / zy and column + k / zx. An image smaller than the window is
// reduced whole and drawn at its placed corner.
int32_t reducedWidth = 0, reducedHeight = 0;
// Where the last reduction is: VuBuffer, or reducedOwn when VuBuffer held the picture.
std::vector<uint8_t> reducedOwn;
// Remembered between calls, because a call with reuse does not choose the scratch again and must
// still find the earlier result.
bool reducedPrivately = false;

void reduce(VuContext& c, int32_t reuse, const uint8_t* src, int bytes, int32_t bits) {
  float zx, zy;
  zooms(c, &zx, &zy);
  const int32_t w = c.ViewportRight - c.ViewportLeft + 1, h = c.ViewportTop - c.ViewportBottom + 1;
  // With reuse set the sampling is skipped and the last reduction is drawn again. Its pixels and
  // size are shared by all contexts, so this suits only a caller that knows the last reduction was
  // of this picture and that the scratch has not been written since.
  if (!reuse || !VuBuffer) {
    int32_t first = c.FirstColumn, firstRow = c.FirstRow;
    int32_t dw = toInt(float(c.LastColumn - c.FirstColumn + 1) * zx);
    int32_t dh = toInt(float(c.LastRow - c.FirstRow + 1) * zy);
    int32_t whole = 0;
    // Sampling the whole image, including any part panned out of the window, ties the result to
    // the placed corner instead of to the visible range.
    if (c.SmallerThanWindow) {
      first = firstRow = 0;
      dw = toInt(float(w) * zx);
      dh = toInt(float(h) * zy);
      whole = 1;
    }
    // Zeroed before the checks, so that a reduction that fails leaves nothing for this call or a
    // later reuse to draw.
    reducedWidth = reducedHeight = 0;
    const size_t in = rowBytes(w, bytes), out = rowBytes(dw, bytes);
    if (dw <= 0 || dh <= 0 || !VuBuffer || out * size_t(dh) > size_t(VuBufferSize)) return;
    uint8_t* dst = scratchFor(src, imageBytes(c, bytes), out * size_t(dh), reducedOwn);
    reducedPrivately = dst != VuBuffer;
    for (int32_t i = 0; i < dh; ++i) {
      // At a zoom of one half, row 3 takes source row 6. The limit guards the last row, and
      // likewise the last column below, against rounding.
      const uint8_t* s = src + size_t(std::min(firstRow + toInt(float(i) / zy), h - 1)) * in;
      uint8_t* d = dst + size_t(i) * out;
      for (int32_t k = 0; k < dw; ++k)
        std::memcpy(d + size_t(k) * bytes,
                    s + size_t(std::min(first + toInt(float(k) / zx), w - 1)) * bytes, size_t(bytes));
    }
    reducedWidth = dw;
    reducedHeight = dh;
    c.WholeImageReduced = whole;
  }
  if (reducedWidth <= 0 || reducedHeight <= 0) return;
  const void* reduced = reducedPrivately ? static_cast<const void*>(reducedOwn.data()) : VuBuffer;
  const int32_t x = c.WholeImageReduced ? c.PlacedLeft : c.VisibleX;
  const int32_t y = c.WholeImageReduced ? c.PlacedBottom : c.VisibleY;
  rectzoom(1, 1);
  pixmode(PM_SIZE, bits);
  lrectwrite(Screencoord(x), Screencoord(y), Screencoord(x + reducedWidth - 1),
             Screencoord(y + reducedHeight - 1), static_cast<const uint32_t*>(reduced));
}

// The corners span w by h source pixels even when the image is zoomed, as the GL applies the zoom
// itself. The rectzoom and pixmode wanted must be set before the call.
void writeWhole(const VuContext& c, const void* buffer) {
  const int32_t w = c.ViewportRight - c.ViewportLeft + 1, h = c.ViewportTop - c.ViewportBottom + 1;
  lrectwrite(Screencoord(c.PlacedLeft), Screencoord(c.PlacedBottom),
             Screencoord(c.PlacedLeft + w - 1), Screencoord(c.PlacedBottom + h - 1),
             static_cast<const uint32_t*>(buffer));
}

// The software writers: 3-byte (and 1-byte) pixels, 2-byte pixels and 4-byte pixels.
void drawSoftware(int32_t reuse, const void* buffer, int bytes) {
  VuContext& c = *VuCurrent;
  float zx, zy;
  zooms(c, &zx, &zy);
  const auto* src = static_cast<const uint8_t*>(buffer);
  pixmode(PM_SIZE, c.PixSize);
  // An unzoomed image that fits goes straight from the caller's buffer, so this case works without
  // any scratch.
  if (zx == 1 && zy == 1 && c.SmallerThanWindow) {
    rectzoom(1, 1);
    writeWhole(c, buffer);
  } else if (c.AppliedZoom >= 1) {
    // The test is on zx because the anamorphic factor can make it fractional: zoom 2 with factor
    // 1.5 gives 3 and stays here, while zoom 1 gives 1.5 and goes to magnify.
    if (bytes == 4 && zx == std::trunc(zx)) {
      // Whole-number zooms of 32-bit pixels are left to the hardware.
      rectzoom(zx, zy);
      if (!partlyVisible(c)) {
        writeWhole(c, buffer);
      } else if (const uint32_t* visible = copyVisible(c, src, 4)) {
        lrectwrite(Screencoord(c.VisibleX), Screencoord(c.VisibleY),
                   Screencoord(c.VisibleX + c.LastColumn - c.FirstColumn),
                   Screencoord(c.VisibleY + c.LastRow - c.FirstRow), visible);
      }
    } else {
      magnify(c, src, bytes);
    }
  } else {
    // The choice rests on the applied zoom, not on zx: at one half with factor 2, zx is 1 but rows
    // must still be dropped.
    reduce(c, reuse, src, bytes, bytes == 3 ? 24 : bytes * 8);
  }
  // The GL keeps zoom and pixel size until they are set again, so they are put back for whatever
  // draws next.
  rectzoom(1, 1);
  pixmode(PM_SIZE, 32);
  c.Changed = 0;
}

}  // namespace

VuContext* VuOpen(int32_t left, int32_t bottom, int32_t right, int32_t top) {
  // Each context is allocated on its own, so pointers handed out earlier stay valid when the
  // vector grows.
  Contexts.push_back(std::make_unique<VuContext>());
  VuContext* c = Contexts.back().get();
  // Image and window start as the same rectangle. VuSetWindow later moves the window alone, and
  // VuComputeClipping the image alone.
  c->ViewportLeft = c->WindowLeft = left;
  c->ViewportBottom = c->WindowBottom = bottom;
  c->ViewportRight = c->WindowRight = right;
  c->ViewportTop = c->WindowTop = top;
  c->ZoomCenterX = float((left + right) * 0.5);
  c->ZoomCenterY = float((bottom + top) * 0.5);
  c->Normal[0] = float(left);
  c->Normal[1] = float(right);
  c->Normal[2] = float(bottom);
  c->Normal[3] = float(top);
  identity(c->Correction);
  // The half-pixel margin puts whole coordinates on pixel centres.
  mh3d_gl_ortho2(left - 0.5f, right + 0.5f, bottom - 0.5f, top + 0.5f, c->Projection);
  VuCurrent = c;
  markChanged(*c);
  place(*c);
  return c;
}

void VuSetViewer(VuContext* context) {
  if (!context) return;
  VuCurrent = context;
  // No placement is needed here, since each context keeps its own results from its last change.
  markChanged(*context);
}

void VuSetProjection(const float matrix[16]) {
  if (!VuCurrent) return;
  std::memcpy(VuCurrent->Projection, matrix, sizeof(mh3d_matrix));
  place(*VuCurrent);
  markChanged(*VuCurrent);
}

void VuGetProjection(float matrix[16]) {
  if (VuCurrent) std::memcpy(matrix, VuCurrent->Projection, sizeof(mh3d_matrix));
}

void VuGetCorrection(float matrix[16]) {
  if (VuCurrent) std::memcpy(matrix, VuCurrent->Correction, sizeof(mh3d_matrix));
}

void VuLoadMatrix() {
  if (VuCurrent) loadmatrix(VuCurrent->Combined);
}

// Sets only the GL viewport that the matrices are normalised to. The image rectangle stays as it
// was, so the raster placement does not move.
void VuSetViewport(int16_t left, int16_t right, int16_t bottom, int16_t top) {
  if (!VuCurrent) return;
  VuContext& c = *VuCurrent;
  c.Normal[0] = left;
  c.Normal[1] = right;
  c.Normal[2] = bottom;
  c.Normal[3] = top;
  corrections(c);
  markChanged(c);
  place(c);
}

// Like the exact flag, this alters only the matrices, never the raster, which is why neither call
// marks the context as changed.
void VuSetViewportReference(float width, float height) {
  if (!VuCurrent) return;
  VuCurrent->ReferenceWidth = width;
  VuCurrent->ReferenceHeight = height;
  corrections(*VuCurrent);
  place(*VuCurrent);
}

void VuSetViewportExact(int32_t flag) {
  if (!VuCurrent) return;
  VuCurrent->Exact = flag;
  place(*VuCurrent);
}

void VuSetAnamorphic(int32_t flag, float factor) {
  if (!VuCurrent) return;
  // Only the upper end is limited. The factor is stored even when the flag is off, but zooms
  // ignores it then.
  if (factor > VuAnamorphicMax) {
    std::fprintf(stderr, "VU: Aspect ratio wanted %g, maximum is %g.\n", double(factor),
                 double(VuAnamorphicMax));
    factor = VuAnamorphicMax;
  }
  VuCurrent->Anamorphic = flag;
  VuCurrent->AnamorphicFactor = factor;
  markChanged(*VuCurrent);
  place(*VuCurrent);
}

void VuSetWindow(int32_t left, int32_t bottom, int32_t right, int32_t top) {
  if (!VuCurrent) return;
  VuContext& c = *VuCurrent;
  c.WindowLeft = left;
  c.WindowBottom = bottom;
  c.WindowRight = right;
  c.WindowTop = top;
  // Setting the window also recentres the zoom, so a centre chosen with VuSetZoomCenter is lost
  // and has to be set again afterwards. For 0 to 1279 the new centre is 639.5.
  c.ZoomCenterX = float((left + right) * 0.5);
  c.ZoomCenterY = float((bottom + top) * 0.5);
  markChanged(c);
  place(c);
}

// Without a current context these return 0, which cannot be told from a real edge at zero.
int32_t VuGetWindowX1() { return VuCurrent ? VuCurrent->WindowLeft : 0; }
int32_t VuGetWindowY1() { return VuCurrent ? VuCurrent->WindowBottom : 0; }
int32_t VuGetWindowX2() { return VuCurrent ? VuCurrent->WindowRight : 0; }
int32_t VuGetWindowY2() { return VuCurrent ? VuCurrent->WindowTop : 0; }

void VuSetZoomCenter(float x, float y) {
  if (!VuCurrent) return;
  VuCurrent->ZoomCenterX = x;
  VuCurrent->ZoomCenterY = y;
  place(*VuCurrent);
  markChanged(*VuCurrent);
}

void VuGetZoomCenter(float* x, float* y) {
  if (!VuCurrent) return;
  *x = VuCurrent->ZoomCenterX;
  *y = VuCurrent->ZoomCenterY;
}

// Pan is in image units: a pan of 10 at zoom 4 shifts the picture by 40 screen pixels.
void VuSetPan(float x, float y) {
  if (!VuCurrent) return;
  VuCurrent->PanX = x;
  VuCurrent->PanY = y;
  place(*VuCurrent);
  markChanged(*VuCurrent);
}

void VuSetXPan(float x) {
  if (VuCurrent) VuSetPan(x, VuCurrent->PanY);
}

void VuSetYPan(float y) {
  if (VuCurrent) VuSetPan(VuCurrent->PanX, y);
}

float VuGetXPan() { return VuCurrent ? VuCurrent->PanX : 0; }
float VuGetYPan() { return VuCurrent ? VuCurrent->PanY : 0; }

// There is one saved pan per context, and a second save overwrites it. The recall goes through
// VuSetPan so that the placement is redone.
void VuSavePan() {
  if (!VuCurrent) return;
  VuCurrent->SavedPanX = VuCurrent->PanX;
  VuCurrent->SavedPanY = VuCurrent->PanY;
}

void VuRecallPan() {
  if (VuCurrent) VuSetPan(VuCurrent->SavedPanX, VuCurrent->SavedPanY);
}

void VuSetZoom(float zoom) {
  if (!VuCurrent) return;
  VuContext& c = *VuCurrent;
  // The request is kept unrounded beside the zoom in use, so a saved and recalled value leads to
  // the same result.
  c.Zoom = zoom;
  // Enlargements become whole factors and reductions one over a whole number. 2.7 applies as 2 and
  // 0.4 as 1/2, while 0.7 applies as 1. Zero and below count reduction steps: 0 gives 1/2, -1
  // gives 1/3 and -2 gives 1/4.
  if (zoom >= 1) c.AppliedZoom = std::trunc(zoom);
  else if (zoom > 0) c.AppliedZoom = 1 / std::trunc(1 / zoom);
  else c.AppliedZoom = 1 / std::trunc(2 - zoom);
  place(c);
  markChanged(c);
}

float VuGetZoom() { return VuCurrent ? VuCurrent->Zoom : 1; }
float VuGetAppliedZoom() { return VuCurrent ? VuCurrent->AppliedZoom : 1; }

void VuSetAppliedZoom(float applied) {
  if (!VuCurrent || !(applied > 0)) return;
  VuContext& c = *VuCurrent;
  if (applied >= 1) {
    c.Zoom = c.AppliedZoom = std::trunc(applied);
  } else {
    // Finds the step value that VuSetZoom would turn into the same factor: 0.25 gives t 4 and Zoom
    // -2. With 0.7, t is 1 and both values become 1.
    const float t = std::trunc(1 / applied);
    c.AppliedZoom = 1 / t;
    c.Zoom = 2 - t;
  }
  place(c);
  markChanged(c);
}

void VuSaveZoom() {
  if (VuCurrent) VuCurrent->SavedZoom = VuCurrent->Zoom;
}

void VuRecallZoom() {
  if (VuCurrent) VuSetZoom(VuCurrent->SavedZoom);
}

// The inverse of the placement formula, without its truncation: with centre 49.5, zoom 2 and no
// pan, window x 0 gives 24.75. The outputs are left untouched when there is no current context.
void VuWindowToViewer(int16_t x, int16_t y, float* vx, float* vy) {
  if (!VuCurrent) return;
  const VuContext& c = *VuCurrent;
  float zx, zy;
  zooms(c, &zx, &zy);
  *vx = (float(x) - c.ZoomCenterX) / zx + c.ZoomCenterX - c.PanX;
  *vy = (float(y) - c.ZoomCenterY) / zy + c.ZoomCenterY - c.PanY;
}

void VuViewerToWindow(float vx, float vy, int16_t* x, int16_t* y) {
  if (!VuCurrent) return;
  const VuContext& c = *VuCurrent;
  float zx, zy;
  zooms(c, &zx, &zy);
  // Positions beyond 16 bits saturate, so that a point far off screen stays off screen.
  auto window = [](double v) { return int16_t(std::clamp<int32_t>(toInt(v), -32768, 32767)); };
  *x = window((c.PanX + vx - c.ZoomCenterX) * zx + c.ZoomCenterX);
  *y = window((c.PanY + vy - c.ZoomCenterY) * zy + c.ZoomCenterY);
}

void VuSetBuffer(void* buffer) { VuBuffer = buffer; }
void VuSetBufferSize(int32_t size) { VuBufferSize = size; }

// Mode 0 selects the software writers and mode 2 the hardware zoom; other values leave the mode as
// it was.
void VuSetRasterMode(int32_t mode) {
  if (VuCurrent && (mode == 0 || mode == 2)) VuCurrent->RasterMode = mode;
}

void VuSetPixSize(int32_t bits) {
  if (!VuCurrent) return;
  VuCurrent->PixSize = bits;
  markChanged(*VuCurrent);
}

// Replaces the image rectangle and redoes the whole placement, so the matrices change along with
// the visible range.
void VuComputeClipping(int32_t left, int32_t bottom, int32_t right, int32_t top) {
  if (!VuCurrent) return;
  VuContext& c = *VuCurrent;
  c.ViewportLeft = left;
  c.ViewportBottom = bottom;
  c.ViewportRight = right;
  c.ViewportTop = top;
  place(c);
}

void VuGetClipping(int32_t* firstColumn, int32_t* firstRow, int32_t* lastColumn,
                   int32_t* lastRow) {
  if (!VuCurrent) return;
  *firstColumn = VuCurrent->FirstColumn;
  *firstRow = VuCurrent->FirstRow;
  *lastColumn = VuCurrent->LastColumn;
  *lastRow = VuCurrent->LastRow;
}

void VuRectWrite(int32_t left, int32_t bottom, int32_t right, int32_t top, const void* buffer) {
  if (!VuCurrent || !buffer) return;
  VuContext& c = *VuCurrent;
  // Visibility is that of the last placement: an image panned out of the window stays
  // undrawn until a placement brings it back.
  if (!c.Visible) return;
  if (left != c.ViewportLeft || bottom != c.ViewportBottom || right != c.ViewportRight ||
      top != c.ViewportTop) {
    // The new rectangle may miss the window altogether, so visibility is tested again; the writers
    // count on at least one visible row and column.
    VuComputeClipping(left, bottom, right, top);
    if (!c.Visible) return;
  }
  if (c.RasterMode == 0) {
    if (c.PixSize == 32) draw_buffer_indigo_32(0, buffer);
    else if (c.PixSize == 16) draw_buffer_indigo_16(0, buffer);
    else draw_buffer_indigo_24(0, buffer);
  } else {
    draw_buffer_zoom(0, buffer);
  }
}

void draw_buffer_zoom(int32_t, const void* buffer) {
  if (!VuCurrent) return;
  VuContext& c = *VuCurrent;
  float zx, zy;
  zooms(c, &zx, &zy);
  const int32_t w = c.ViewportRight - c.ViewportLeft + 1;
  pixmode(PM_SIZE, c.PixSize);
  rectzoom(zx, zy);
  // A picture within the hardware's width limit is sent whole, and so is any reduced one, leaving
  // clipping to the GL.
  if (c.Zoom < 1 || toInt(float(w) * zx) <= VuHardwareZoomWidth) {
    writeWhole(c, buffer);
  } else if (const uint32_t* visible =
                 copyVisible(c, static_cast<const uint8_t*>(buffer), pixelBytes(c.PixSize))) {
    // Too wide for one zoomed transfer: only the visible part goes.
    lrectwrite(Screencoord(c.VisibleX), Screencoord(c.VisibleY),
               Screencoord(c.VisibleX + c.LastColumn - c.FirstColumn),
               Screencoord(c.VisibleY + c.LastRow - c.FirstRow), visible);
  }
  rectzoom(1, 1);
  pixmode(PM_SIZE, 32);
  c.Changed = 0;
}

void draw_buffer_indigo_16(int32_t reuse, const void* buffer) {
  if (VuCurrent) drawSoftware(reuse, buffer, 2);
}

void draw_buffer_indigo_24(int32_t reuse, const void* buffer) {
  if (VuCurrent) drawSoftware(reuse, buffer, 3);
}

void draw_buffer_indigo_32(int32_t reuse, const void* buffer) {
  if (VuCurrent) drawSoftware(reuse, buffer, 4);
}

int32_t VuGetImageRgba(int16_t x, int16_t y, int32_t left, int32_t bottom, int32_t right,
                       int32_t top, const void* buffer, int32_t* red, int32_t* green,
                       int32_t* blue, int32_t* alpha) {
  if (!VuCurrent) return 0;
  float fx, fy;
  VuWindowToViewer(x, y, &fx, &fy);
  // The result is a position in the caller's rectangle, whose bottom row comes first in the
  // buffer.
  const int32_t vx = toInt(fx), vy = toInt(fy);
  if (vx < left || vx > right || vy < bottom || vy > top) return 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  // The 64-bit width keeps the byte offset below from overflowing on large pictures.
  const int64_t width = int64_t(right) - left + 1;
  if (VuCurrent->PixSize == 32) {
    p += (width * (vy - bottom) + (vx - left)) * 4;
    *red = p[3];
    *green = p[2];
    *blue = p[1];
    *alpha = p[0];
  } else if (VuCurrent->PixSize == 24) {
    // Rows are padded to 4 bytes as in rowBytes: a width of 5 gives (15 + 3) / 4 * 4 = 16. Alpha
    // is not written for this format, so the caller should give it a value beforehand.
    p += (vy - bottom) * ((width * 3 + 3) / 4) * 4 + 3 * int64_t(vx - left);
    *red = p[2];
    *green = p[1];
    *blue = p[0];
  }
  return 1;
}

int32_t VuGetBackRgba(int16_t x, int16_t y, int32_t* red, int32_t* green, int32_t* blue,
                      int32_t* alpha) {
  if (!VuCurrent) return 0;
  const VuContext& c = *VuCurrent;
  if (x < c.WindowLeft || x > c.WindowRight || y < c.WindowBottom || y > c.WindowTop) return 0;
  uint32_t block[16];
  // The read covers 4 by 4 pixels, 64 bytes, of which only the first, at x and y, is used. When
  // VuBuffer is large enough its first 64 bytes are overwritten, including any reduction kept
  // there for reuse.
  uint32_t* into = VuBuffer && VuBufferSize >= int32_t(sizeof block) ? static_cast<uint32_t*>(VuBuffer) : block;
  readsource(SRC_BACK);
  pixmode(PM_SIZE, 32);
  lrectread(x, y, Screencoord(x + 3), Screencoord(y + 3), into);
  const auto* p = reinterpret_cast<const uint8_t*>(into);
  *red = p[3];
  *green = p[2];
  *blue = p[1];
  *alpha = p[0];
  return 1;
}
