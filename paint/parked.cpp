#include "paint/parked.h"

#include <cstring>

#include "frames/frames.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "paint/canvas.h"
#include "paint/entry.h"
#include "paint/runs.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "vtr/video.h"
#include "paint/buffers.h"
#include "zevezazave/frameGeometry.h"

int32_t PaintSaveInMemory = 0, PaintMaskSaveInMemory = 0, PaintMaskInMemory = 0;

namespace {

constexpr int32_t SaveFrame = 0, MaskSaveFrame = 1, MaskFrame = 2;

void writeParked(int32_t frame, const void* buffer) {
  IP_PixSizeChange_Buffer(buffer, IP_Buffer, 32, 24);
  WriteFrame(frame, IP_Buffer);
}

void readParked(int32_t frame, void* buffer, int32_t* flag) {
  ReadFrame(frame, buffer);
  std::memcpy(IP_Buffer, buffer, size_t(FrameByteSize));
  IP_PixSizeChange_Buffer(IP_Buffer, buffer, 24, 32);
  *flag = 1;
}

// Shows live video on the canvas until the pen is pressed; the frame then on screen is in the
// front buffer.
void grabLive() {
  PaintSaveBuffers();
  p_backbufferActive();
  PointerWaitOff();
  CursorChange(9);
  do {
    VideoGrabFrame(1);
    swapbuffers();
  } while (!PointerRead());
  CursorChange(1);
  CanvasModified = 1;
}

int32_t tile() { return TileCurrent & 0xffff; }

}  // namespace

void GrabPicture() {
  grabLive();
  if (MaskMode == 2) {
    // Where the mask is set the mask source stays: grabbed x (1 - m) + mask source x m.
    const Screencoord x0 = PaintImageBufferX, y0 = PaintImageBufferY, x1 = PaintImageBufferXX,
                      y1 = PaintImageBufferYY;
    p_backbufferActive();
    wmpack(0x00ffffff);
    PaintDisplayBuffer(PaintMaskSource, tile(), 32, 0, 1);
    wmpack(0xff000000);
    pixmode(PM_SHIFT, 24);
    PaintDisplayBuffer(PaintMask, tile(), 32, 0, 1);
    pixmode(PM_SHIFT, 0);
    wmpack(0x00ffffff);
    readsource(SRC_FRONT);
    blendfunction(BF_MDA, BF_DA);
    rectcopy(x0, y0, x1, y1, x0, y0);
    blendfunction(BF_ONE, BF_ZERO);
    wmpack(0xffffffff);
    PaintReadBuffer(PaintDestination, tile(), 32, SRC_BACK, 0, 1);
  } else {
    PaintReadBuffer(PaintDestination, tile(), 32, SRC_FRONT, 0, 1);
  }
  // The brush-loop planes were made from the canvas before the grab.
  PaintPrepareNow();
}

void GrabMask() {
  grabLive();
  PaintReadBuffer(IP_Buffer, tile(), 32, SRC_FRONT, 0, 1);
  IP_Monochrome_Buffer32(IP_Buffer, PaintMask);
  PaintMaskInMemory = 1;
  // The brush-loop planes were made from the mask before the grab.
  PaintPrepareNow();
}

void GrabCutout() {}

void SaveInMemory() {
  if (!PaintSaveInMemory) ReadSave(PaintSave);
}
void MaskSaveInMemory() {
  if (!PaintMaskSaveInMemory) ReadMaskSave(PaintMaskSave);
}
void MaskInMemory() {
  if (!PaintMaskInMemory) ReadMask(PaintMask);
}

void WriteSave(void* buffer) { writeParked(SaveFrame, buffer); }
void WriteMaskSave(void* buffer) { writeParked(MaskSaveFrame, buffer); }
void WriteMask(void* buffer) { writeParked(MaskFrame, buffer); }

void ReadSave(void* buffer) { readParked(SaveFrame, buffer, &PaintSaveInMemory); }
void ReadMaskSave(void* buffer) { readParked(MaskSaveFrame, buffer, &PaintMaskSaveInMemory); }
void ReadMask(void* buffer) { readParked(MaskFrame, buffer, &PaintMaskInMemory); }
