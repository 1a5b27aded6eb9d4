/*
 * Points the canvas image pointers at pool buffers and, for a canvas with more pixels than the
 * frame, reserves one extra block for the wide planes. PaintSetupBuffers first tries the viewer's
 * rectangle and falls back to the frame buffer's rectangle when no block can be had. While the
 * block is held it also stands in for the kernels' IP_Buffer, so each set-up has to be paired with
 * PaintReleaseBuffers, which puts the saved pointer back and returns the block to where it came
 * from.
 */
#include "paint/buffers.h"

#include <cstdio>

#include "base/home.h"
#include "base/message.h"
#include "frames/memory.h"
#include "imgproc/ip_buffer.h"
#include "paint/alloc.h"
#include "paint/paint.h"
#include "shell/graphics.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

uint8_t *PaintDestination = nullptr, *PaintFront = nullptr, *PaintBack = nullptr, *PaintZBuffer = nullptr,
        *PaintBackBuffer = nullptr, *PaintUndoMaskSave = nullptr, *PaintSave = nullptr, *PaintMask = nullptr,
        *PaintMaskSave = nullptr, *PaintShowBuffer = nullptr, *PaintMaskSource = nullptr,
        *PaintUndoSave = nullptr, *PaintDestMaskBuffer = nullptr, *PaintTmp2 = nullptr,
        *PaintFilterBuffer = nullptr, *PaintPrevious1 = nullptr, *PaintPrevious2 = nullptr,
        *PaintPrevious3 = nullptr;

uint8_t* PaintIP_Buffer = nullptr;
void* PaintSaveIP_Buffer = nullptr;
uint8_t *PaintWideZBuffer = nullptr, *PaintWideBackBuffer = nullptr, *PaintWideShowBuffer = nullptr;
// Decides how PaintReleaseBuffers gives the block back, so it has to change together with
// PaintIP_Buffer.
int32_t gPaintUseMallocBuffers = 0;

namespace {

constexpr double BytesPerMegabyte = 1048576.0;

// The wide block of `bytes`: from the pool, else from the tracked allocator; null when
// neither has it.
uint8_t* reserveWide(int64_t bytes, const char* poolLine) {
  uint8_t* block = nullptr;
  if (p_getAuxMem(bytes, &block)) {
    if (Debug) std::printf(poolLine, double(bytes) / BytesPerMegabyte);
    return block;
  }
  // The flag below is set only once this succeeds, so after a failure it still selects the pool's
  // release path.
  block = static_cast<uint8_t*>(p_malloc(size_t(bytes)));
  if (block) {
    gPaintUseMallocBuffers = 1;
    if (Debug) std::printf("Paint Wide Screen Memory %5.2f MB\n", double(bytes) / BytesPerMegabyte);
  }
  return block;
}

}  // namespace

void PaintSetupBuffers() {
  // Without this release a second entry would save the wide block in PaintSaveIP_Buffer and lose
  // the kernels' own buffer. It has to precede the next line, because releasing clears
  // PaintWideScreen.
  if (PaintIP_Buffer) PaintReleaseBuffers();
  PaintWideScreen = 1;
  // A pool of the named buffers alone (film frames in a small memory) has no auxiliary ones.
  p_initAuxMem(MemoryAuxBuffers, FramePageSize,
               FrameBuffers && MemoryAuxBuffers > 0 ? FrameBuffers[MemoryNamedBuffers] : nullptr);

  PaintFrameBufferX = ViewingFrameBufferX;
  PaintFrameBufferXX = ViewingFrameBufferXX;
  PaintFrameBufferY = ViewingFrameBufferY;
  // The canvas stops one row short of the viewer: viewer rows 0 to 1023 give canvas rows 0 to
  // 1022, a height of 1023.
  PaintFrameBufferYY = int16_t(ViewingFrameBufferYY - 1);
  PaintFrameBufferWidth = int16_t(PaintFrameBufferXX - PaintFrameBufferX + 1);
  PaintFrameBufferHeight = int16_t(PaintFrameBufferYY - PaintFrameBufferY + 1);

  // Computed in 64 bits because the multiples below can pass the 32-bit range. A canvas of 1280 by
  // 1023 has 1309440 pixels and needs 20951040 bytes at 16 a pixel.
  const int64_t area = int64_t(PaintFrameBufferWidth) * int64_t(PaintFrameBufferHeight);
  // A canvas with no more pixels than the frame gets no block, yet PaintWideScreen stays 1 and the
  // viewer's rectangle is kept.
  if (area > int64_t(FrameWidth) * int64_t(FrameHeight)) {
    if (GraphicsRGB) {
      PaintIP_Buffer = reserveWide(4 * area, "Paint Wide Screen use Aux Buf %5.2f MB\n");
    } else {
      PaintIP_Buffer = reserveWide(16 * area, "Paint Wide Screen using aux buf %5.2f MB\n");
      if (PaintIP_Buffer) {
        // The block is four planes of 4 * area bytes. The first has no pointer of its own, as it
        // starts at PaintIP_Buffer.
        PaintWideZBuffer = PaintIP_Buffer + 4 * area;
        PaintWideBackBuffer = PaintIP_Buffer + 8 * area;
        PaintWideShowBuffer = PaintIP_Buffer + 12 * area;
      }
    }
    if (!PaintIP_Buffer) {
      PaintWideScreen = 0;
      MessageDisplay(PaintMessageNoWideMemory);
      p_freeAllAuxMem();
      PaintWideZBuffer = PaintWideBackBuffer = PaintWideShowBuffer = nullptr;
    }
  }

  // Reached with 0 only when the reservation failed. The rectangle has to be replaced as a whole,
  // since the pool buffers used from here on go with the frame buffer's size.
  if (!PaintWideScreen) {
    PaintFrameBufferX = FrameBufferX;
    PaintFrameBufferXX = FrameBufferXX;
    PaintFrameBufferY = FrameBufferY;
    PaintFrameBufferYY = FrameBufferYY;
    PaintFrameBufferWidth = FrameBufferWidth;
    PaintFrameBufferHeight = FrameBufferHeight;
  }

  PaintDestination = FrameA;
  // The three planes with a wide version use it when it exists; the other images stay in the pool
  // in either case.
  PaintZBuffer = PaintWideZBuffer ? PaintWideZBuffer : FrameD;
  PaintBackBuffer = PaintWideBackBuffer ? PaintWideBackBuffer : FrameE;
  PaintUndoMaskSave = FrameF;
  PaintSave = FrameG;
  PaintMask = FrameH;
  // Both names share one buffer, so writing the show image destroys a saved mask and the reverse.
  PaintMaskSave = PaintShowBuffer = PaintWideShowBuffer ? PaintWideShowBuffer : FrameI;
  PaintMaskSource = FrameJ;
  PaintUndoSave = FrameK;
  PaintDestMaskBuffer = FrameL;
  PaintTmp2 = FrameM;
  PaintFilterBuffer = FrameN;
  PaintPrevious1 = FrameO;
  PaintPrevious2 = FrameP;
  PaintPrevious3 = FrameQ;
  // Saved before the replacement below, as this is the only copy of the kernels' pointer.
  PaintSaveIP_Buffer = IP_Buffer;
  if (PaintIP_Buffer) IP_Buffer = PaintIP_Buffer;
}

void PaintReleaseBuffers() {
  // PaintIP_Buffer being set is the sign that IP_Buffer was replaced, so this test has to come
  // before the pointer is cleared.
  if (PaintIP_Buffer) IP_Buffer = PaintSaveIP_Buffer;
  if (gPaintUseMallocBuffers) {
    p_free(&PaintIP_Buffer);
    gPaintUseMallocBuffers = 0;
  } else {
    p_freeAllAuxMem();
  }
  // The canvas pointers such as PaintZBuffer are not reset here. After a wide canvas they are to
  // be used again only once PaintSetupBuffers has pointed them anew.
  PaintIP_Buffer = nullptr;
  PaintWideZBuffer = PaintWideBackBuffer = PaintWideShowBuffer = nullptr;
  PaintWideScreen = 0;
}
