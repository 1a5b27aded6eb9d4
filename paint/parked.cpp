#include "paint/parked.h"

#include <cstring>

#include "frames/frames.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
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

}  // namespace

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
