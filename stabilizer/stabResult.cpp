// The stabilised or composited result image of one tracker at a frame, with the cache that
// spares recomputing an unchanged result.
#include <cstring>

#include "imgproc/ip.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "stabilizer/stabInternal.h"
#include "stabilizer/subpixel.h"
#include "zevezazave/frameGeometry.h"

namespace {

// The graphics state the image-processing kernels expect around them.
void kernelBuffers() {
  // Drawing and pixel reads are both pointed at the back buffer, and the full mask lets all four
  // components through. The shift and roll kernels get this state before they run, and it is set
  // again afterwards for whatever draws next.
  frontbuffer(0);
  backbuffer(1);
  readsource(SRC_BACK);
  wmpack(0xffffffffu);
}

bool black(const uint8_t colour[3]) { return colour[0] == 0 && colour[1] == 0 && colour[2] == 0; }

// The strip count of a move on one axis: the whole pixels it uncovers plus the partly covered one.
int32_t stripOf(float r) {
  // The cast truncates towards zero, so the extra pixel goes outwards on either side: 2.3 gives 3
  // and -2.3 gives -3. A whole move widens too, 2.0 giving 3. Zero would give -1, which is why
  // fillBorder tests for it before calling.
  const int32_t whole = int32_t(r);
  return r > 0 ? whole + 1 : whole - 1;
}

// The sign of the move picks the side. A positive move uncovers the low columns or rows and a
// negative one the high ones: with a width of 100, rx = -2 gives a strip of -3 and paints columns
// 97 to 99. When both axes move, the strips overlap in a corner, which is painted twice in the
// same colour.
void fillBorder(uint8_t* image, int32_t width, int32_t height, int32_t rowWidth, float rx, float ry,
                const uint8_t* pixel, int32_t bytes) {
  // Rows shorter than the visible width would make a strip run into the next row, so such a layout
  // is refused.
  if (!image || width < 1 || height < 1 || rowWidth < width) return;
  // Ranges are half open. Rows are rowWidth pixels apart, so padding beyond the visible width
  // stays untouched.
  const auto paint = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      uint8_t* p = image + (size_t(y) * size_t(rowWidth) + size_t(x0)) * size_t(bytes);
      for (int32_t x = x0; x < x1; ++x, p += bytes) std::memcpy(p, pixel, size_t(bytes));
    }
  };
  if (rx != 0.0f) {
    const int32_t n = stripOf(rx);
    // A strip as wide as the image or wider becomes the whole image. Without this, width + n could
    // fall below zero and the writes would start before the row.
    if (n >= width || -n >= width)
      paint(0, width, 0, height);
    else if (n > 0)
      paint(0, n, 0, height);
    else
      paint(width + n, width, 0, height);
  }
  if (ry != 0.0f) {
    const int32_t n = stripOf(ry);
    if (n >= height || -n >= height)
      paint(0, width, 0, height);
    else if (n > 0)
      paint(0, width, 0, n);
    else
      paint(0, width, height + n, height);
  }
}

// The movement of the result: the shift (none on a fixed axis) plus the offset when
// stabilising, the offset minus the shift when compositing.
void movement(StabStruct* ctx, int32_t tracker, int32_t frame, bool compositing, float* x, float* y) {
  // With a shift of 3 and an offset of 1, stabilising moves the picture by 4 and compositing moves
  // the front by -2. The sign turns because the front has to follow the motion that stabilising
  // cancels.
  const float sx = stGetAppliedShiftX(ctx, tracker, frame), sy = stGetAppliedShiftY(ctx, tracker, frame);
  const float ox = stGetOffsetX(ctx, tracker, frame), oy = stGetOffsetY(ctx, tracker, frame);
  *x = compositing ? ox - sx : sx + ox;
  *y = compositing ? oy - sy : sy + oy;
}

// Slot 0 holds the front, 1 the back or the picture to stabilise, 3 the result and 4 the work
// image. A front in slot 0 is what separates compositing from stabilising.
bool compositingSlots(const StabStruct* ctx) {
  return ctx->image[0].buffer && ctx->image[1].buffer && ctx->image[3].buffer && ctx->image[4].buffer;
}
bool stabilisingSlots(const StabStruct* ctx) {
  return ctx->image[1].buffer && ctx->image[3].buffer && ctx->image[4].buffer;
}

// The lent images are frames of the store: they are walked at its size, never at the context's
// frameWidth and frameHeight, which a loaded setup sets to the size it was made for.
void composite(StabStruct* ctx, float dx, float dy, int32_t oversampling) {
  const StabImageSlot* s = ctx->image;
  stCompositeImage(s[0].buffer, s[0].width, s[1].buffer, s[1].width, s[3].buffer, s[3].width, s[4].buffer,
                   s[4].width, FrameWidth, FrameHeight, dx, dy, ctx->color, oversampling);
}

void stabilise(StabStruct* ctx, float sx, float sy, int32_t oversampling) {
  const StabImageSlot* s = ctx->image;
  // Rolling brings pixels back in at the opposite side, so it takes no border colour.
  if (ctx->wrapAround)
    stRollImage(s[1].buffer, s[1].width, s[3].buffer, s[3].width, s[4].buffer, s[4].width, FrameWidth,
                FrameHeight, sx, sy, 24, oversampling);
  else
    stShiftImage(s[1].buffer, s[1].width, s[3].buffer, s[3].width, s[4].buffer, s[4].width, FrameWidth,
                 FrameHeight, sx, sy, ctx->color, 24, oversampling);
}

// These five values are the key that stRefreshResult compares to decide whether slot 3 still holds
// the wanted image, so they are stored after the image has been made.
void record(StabStruct* ctx, int32_t tracker, int32_t frame, int32_t oversampling, float x, float y) {
  ctx->resultFrame = frame;
  ctx->resultTrack = tracker;
  ctx->resultOversampling = oversampling;
  ctx->resultShiftX = x;
  ctx->resultShiftY = y;
}

void recordStabilised(StabStruct* ctx, int32_t tracker, int32_t frame, int32_t oversampling, float x, float y) {
  record(ctx, tracker, frame, oversampling, x, y);
  // Wrap mode and colour also shape a stabilised image, so they join the key. The colour is copied
  // by value, since the context's own may be edited later.
  ctx->resultWrapAround = ctx->wrapAround;
  std::memcpy(ctx->resultColor, ctx->color, sizeof ctx->resultColor);
}

void borderOfResult(StabStruct* ctx, float sx, float sy) {
  // The move is rounded before the strip is measured: 2.4 becomes 2 and paints three columns,
  // while 0.4 becomes 0 and paints none.
  stFillBorder24(ctx->image[3].buffer, FrameWidth, FrameHeight, ctx->image[3].width,
                 float(stRound(sx)), float(stRound(sy)), ctx->color);
}

}  // namespace

void stFillBorder24(uint8_t* image, int32_t width, int32_t height, int32_t rowWidth, float rx, float ry,
                    const uint8_t colour[3]) {
  // Pixels store the components in reverse order: the colour {10, 20, 30} is written as the bytes
  // 30, 20, 10.
  const uint8_t pixel[3] = {colour[2], colour[1], colour[0]};
  fillBorder(image, width, height, rowWidth, rx, ry, pixel, 3);
}

void stFillBorder32(uint8_t* image, int32_t width, int32_t height, int32_t rowWidth, float rx, float ry,
                    const uint8_t colour[3]) {
  // The leading byte is the matte. At zero, the blend in stCompositeImage gives the border no
  // weight and the back shows through.
  const uint8_t pixel[4] = {0, colour[2], colour[1], colour[0]};
  fillBorder(image, width, height, rowWidth, rx, ry, pixel, 4);
}

void stShiftImage(const uint8_t* source, int32_t sourceWidth, uint8_t* destination, int32_t destinationWidth,
                  uint8_t* work, int32_t workWidth, int32_t width, int32_t height, float sx, float sy,
                  const uint8_t colour[3], int32_t bits, int32_t oversampling) {
  // Bad arguments leave the destination as it was. The work image is tested further down, because
  // the kernel path does without it.
  if (!source || !destination || (bits != 24 && bits != 32)) return;
  if (oversampling == 0) {
    kernelBuffers();
    // The kernel is told neither the size nor the row widths, so both buffers must already have
    // the layout it works with.
    IP_SubPixShift_Buffer(source, destination, sx, sy, int16_t(bits));
    kernelBuffers();
    // The strip can be painted only after the kernel has written the destination. For black, the
    // kernel's own border is kept.
    if (black(colour)) return;
    if (bits == 24)
      stFillBorder24(destination, width, height, destinationWidth, float(stRound(sx)), float(stRound(sy)), colour);
    else
      stFillBorder32(destination, width, height, destinationWidth, float(stRound(sx)), float(stRound(sy)), colour);
    return;
  }
  if (!work) return;
  // The resampler takes the exact shift and the border colour itself, so no strip is painted after
  // it.
  if (bits == 24)
    stabilizer::rgbcshift2d(source, width, sourceWidth, height, sx, sy, {colour[2], colour[1], colour[0]}, work,
                            workWidth, destination, destinationWidth);
  else
    stabilizer::rgbacshift2d(source, width, sourceWidth, height, sx, sy, {0, colour[2], colour[1], colour[0]},
                             work, workWidth, destination, destinationWidth);
}

void stRollImage(const uint8_t* source, int32_t sourceWidth, uint8_t* destination, int32_t destinationWidth,
                 uint8_t* work, int32_t workWidth, int32_t width, int32_t height, float sx, float sy, int32_t bits,
                 int32_t oversampling) {
  // Unlike a shift, a roll hands the work image to the kernel as well, so it is required on both
  // paths.
  if (!source || !destination || !work || (bits != 24 && bits != 32)) return;
  if (oversampling == 0) {
    kernelBuffers();
    IP_SubPixRoll_Buffer(source, destination, work, sx, sy, int16_t(bits));
    kernelBuffers();
  } else if (bits == 24) {
    stabilizer::rgbcroll2d(source, width, sourceWidth, height, sx, sy, work, workWidth, destination,
                           destinationWidth);
  } else {
    stabilizer::rgbacroll2d(source, width, sourceWidth, height, sx, sy, work, workWidth, destination,
                            destinationWidth);
  }
}

void stCompositeImage(const uint8_t* front, int32_t frontWidth, const uint8_t* back, int32_t backWidth,
                      uint8_t* result, int32_t resultWidth, uint8_t* work, int32_t workWidth, int32_t width,
                      int32_t height, float dx, float dy, const uint8_t colour[3], int32_t oversampling) {
  if (!front || !back || !result || !work) return;
  // The front with its matte moves into the work image; the result serves as the resampler's
  // temporary image until the blend is read back into it.
  stShiftImage(front, frontWidth, work, workWidth, result, resultWidth, width, height, dx, dy, colour, 32,
               oversampling);
  (void)backWidth;
  // This state must come after the shift, whose kernel path leaves the full write mask set. The
  // narrower mask keeps the fourth component out of the drawing.
  GraphicsFrameMask();
  backbuffer(1);
  frontbuffer(0);
  wmpack(0xffffffu);
  readsource(SRC_BACK);
  // With Tiles set, the picture passes through the back buffer in four parts, numbered 3 to 6;
  // otherwise tile 0 is the single pass.
  const int16_t first = Tiles ? 3 : 0, last = Tiles ? 6 : 0;
  for (int16_t tile = first; tile <= last; ++tile) {
    // The back goes down unblended, then the front is weighted by its matte: front 200 over back
    // 100 with a matte of 51 out of 255 gives 40 + 80 = 120. Blending must be reset before the
    // next tile, or its back would mix with what the buffer still holds.
    lrectwriteBuffer(back, tile, 24);
    blendfunction(BF_SA, BF_MSA);
    lrectwriteBuffer(work, tile, 32);
    blendfunction(BF_ONE, BF_ZERO);
    lrectreadBuffer(result, tile, 24);
  }
}

void stabShiftImage(const uint8_t* source, int32_t sourceWidth, uint8_t* destination, int32_t destinationWidth,
                    uint8_t* work, int32_t workWidth, int32_t width, int32_t height, float sx, float sy,
                    const uint8_t colour[3], int32_t bits, int32_t oversampling) {
  stShiftImage(source, sourceWidth, destination, destinationWidth, work, workWidth, width, height, sx, sy, colour,
               bits, oversampling);
}

void stabRollImage(const uint8_t* source, int32_t sourceWidth, uint8_t* destination, int32_t destinationWidth,
                   uint8_t* work, int32_t workWidth, int32_t width, int32_t height, float sx, float sy,
                   int32_t bits, int32_t oversampling) {
  stRollImage(source, sourceWidth, destination, destinationWidth, work, workWidth, width, height, sx, sy, bits,
              oversampling);
}

void stabCompositeImage(const uint8_t* front, int32_t frontWidth, const uint8_t* back, int32_t backWidth,
                        uint8_t* result, int32_t resultWidth, uint8_t* work, int32_t workWidth, int32_t width,
                        int32_t height, float dx, float dy, const uint8_t colour[3], int32_t oversampling) {
  stCompositeImage(front, frontWidth, back, backWidth, result, resultWidth, work, workWidth, width, height, dx, dy,
                   colour, oversampling);
}

int32_t stRefreshResult(StabStruct* ctx, int32_t tracker, int32_t frame, int32_t oversampling) {
  // The answer is 1 when slot 3 was changed and 0 when it was left alone, whether because it is
  // current, the view is another one or buffers are missing.
  if (!ctx || StabilizerView != 3) return 0;
  float x = 0, y = 0;
  if (compositingSlots(ctx)) {
    movement(ctx, tracker, frame, true, &x, &y);
    // Exact float comparison works because an unchanged setup repeats the same arithmetic. The key
    // holds nothing about the pixels of the input slots, so new pictures under the same frame
    // number go unnoticed here.
    if (frame == ctx->resultFrame && oversampling == ctx->resultOversampling && tracker == ctx->resultTrack &&
        x == ctx->resultShiftX && y == ctx->resultShiftY)
      return 0;
    composite(ctx, x, y, oversampling);
    record(ctx, tracker, frame, oversampling, x, y);
    return 1;
  }
  if (!stabilisingSlots(ctx)) return 0;
  movement(ctx, tracker, frame, false, &x, &y);
  if (frame == ctx->resultFrame && oversampling == ctx->resultOversampling && ctx->wrapAround == ctx->resultWrapAround &&
      tracker == ctx->resultTrack && x == ctx->resultShiftX && y == ctx->resultShiftY) {
    // A rolled image has no border, so a new colour does not make it stale.
    if (ctx->wrapAround || std::memcmp(ctx->color, ctx->resultColor, sizeof ctx->resultColor) == 0) return 0;
    // Only the border colour changed: the strip alone is repainted.
    borderOfResult(ctx, x, y);
    // The rest of the key has just been found equal, so the colour alone needs storing.
    std::memcpy(ctx->resultColor, ctx->color, sizeof ctx->resultColor);
    return 1;
  }
  stabilise(ctx, x, y, oversampling);
  // The strip goes over the finished image, black included, so that a later change of colour
  // repaints the same pixels.
  if (!ctx->wrapAround) borderOfResult(ctx, x, y);
  recordStabilised(ctx, tracker, frame, oversampling, x, y);
  return 1;
}

void stRenderResult(StabStruct* ctx, int32_t tracker, int32_t frame) {
  if (!ctx) return;
  // Unlike stRefreshResult, this loads the frame's inputs itself and renders whatever the view or
  // the recorded key. Loading has to precede the movement and the drawing, which read those slots.
  stLoadInputs(ctx, frame);
  float x = 0, y = 0;
  if (compositingSlots(ctx)) {
    movement(ctx, tracker, frame, true, &x, &y);
    composite(ctx, x, y, ctx->oversampling);
  } else if (stabilisingSlots(ctx)) {
    movement(ctx, tracker, frame, false, &x, &y);
    stabilise(ctx, x, y, ctx->oversampling);
  } else {
    return;
  }
  // Recording the key lets a following stRefreshResult with the same settings keep this image.
  recordStabilised(ctx, tracker, frame, ctx->oversampling, x, y);
}
