#include "paint/correct.h"

#include <algorithm>
#include <cstring>

#include "base/library_path.h"
#include "base/message.h"
#include "colour/colour.h"
#include "colour/corr.h"
#include "desktop/desktop.h"
#include "frames/frames.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "keyer/keyModule.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/entry.h"
#include "paint/frame_load.h"
#include "paint/parked.h"
#include "paint/paint.h"
#include "paint/paste.h"
#include "paint/stroke_update.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "shell/menu_dispatch.h"
#include "zevezazave/frameGeometry.h"

char paintCorrectPasteName[PaintNameSize] = "Linear";
char paintCorrectFrontName[PaintNameSize] = "Linear";
char paintCorrectBackName[PaintNameSize] = "Linear";
char paintCorrectDestName[PaintNameSize] = "Linear";
char paintCorrectMaskName[PaintNameSize] = "Linear";
char paintCorrectSaveName[PaintNameSize] = "Linear";
char paintCorrectMaskSaveName[PaintNameSize] = "Linear";

Correction *paintCorrectPaste = nullptr, *paintCorrectDest = nullptr, *paintCorrectFront = nullptr,
           *paintCorrectBack = nullptr, *paintCorrectMask = nullptr, *paintCorrectSave = nullptr,
           *paintCorrectMaskSave = nullptr;
int32_t paintCorrectBufferIndex = PaintCorrectDestIndex;
char paintKeyName[PaintNameSize] = "None";
int32_t paintKeySource = 0;

LibraryDescriptor paintCorrectPasteLibrary[PaintCorrectLibraries] = {
    {{paintCorrectPasteName, PaintNameSize, 0, p_correctLoadPaste}, ColourDirectory, ColourExtension},
    {{paintCorrectFrontName, PaintNameSize, 0, p_correctLoadFront}, ColourDirectory, ColourExtension},
    {{paintCorrectBackName, PaintNameSize, 0, p_correctLoadBack}, ColourDirectory, ColourExtension},
    {{paintCorrectDestName, PaintNameSize, 0, p_correctLoadDest}, ColourDirectory, ColourExtension},
    {{paintCorrectMaskName, PaintNameSize, 0, p_correctLoadMask}, ColourDirectory, ColourExtension},
    {{paintCorrectSaveName, PaintNameSize, 0, p_correctLoadSave}, ColourDirectory, ColourExtension},
    {{paintCorrectMaskSaveName, PaintNameSize, 0, p_correctLoadMaskSave}, ColourDirectory,
     ColourExtension},
    {{paintKeyName, PaintNameSize, 0, p_keyLoad}, KeyDirectory, KeyExtension},
};

namespace {

constexpr char Linear[] = "Linear";

struct Slot {
  Correction** record;
  const char* recordName;
  char* name;
};

// By buffer index: destination, front, back, mask, save, mask save.
const Slot slots[6] = {
    {&paintCorrectDest, "PaintTarget", paintCorrectDestName},
    {&paintCorrectFront, "PaintFront", paintCorrectFrontName},
    {&paintCorrectBack, "PaintBack", paintCorrectBackName},
    {&paintCorrectMask, "PaintMask", paintCorrectMaskName},
    {&paintCorrectSave, "PaintSave", paintCorrectSaveName},
    {&paintCorrectMaskSave, "PaintMaskSave", paintCorrectMaskSaveName},
};

bool known(int32_t index) { return index >= 0 && index < 6; }
bool linear(const char* name) { return std::strcmp(name, Linear) == 0; }

// At most PaintNameSize - 1 characters, the rest of the field zeroed.
void copyName(char* to, const char* from) {
  const size_t n = strnlen(from, PaintNameSize - 1);
  std::memcpy(to, from, n);
  std::memset(to + n, 0, PaintNameSize - n);
}

// The correction of a 24-bit picture into PaintTmp2; 1 when it corrected.
int32_t correct(int32_t index, uint8_t* source, int32_t frame) {
  return ColourIndirectProcessBuffer(p_correctRecord(index), source, nullptr, nullptr, PaintTmp2,
                                     frame);
}

// A grey buffer's red channel as 24-bit grey in IP_Buffer, corrected and put back as 32 bits;
// grey again in both cases, so that a setup that tints it leaves no colour in a mask.
void correctGrey(int32_t index, uint8_t* buffer, int32_t frame) {
  uint8_t* ip = static_cast<uint8_t*>(IP_Buffer);
  IP_CopyChannel_Buffer(buffer, ip, IP_RED, 7, 32, 24);
  if (correct(index, ip, frame)) IP_PixSizeChange_Buffer(PaintTmp2, buffer, 24, 32);
  IP_Monochrome_Buffer32(buffer, buffer);
}

// A colour buffer converted to 24 bits in IP_Buffer, corrected and put back as 32 bits.
void correctColour(int32_t index, uint8_t* buffer, int32_t frame) {
  uint8_t* ip = static_cast<uint8_t*>(IP_Buffer);
  IP_PixSizeChange_Buffer(buffer, ip, 32, 24);
  if (correct(index, ip, frame)) IP_PixSizeChange_Buffer(PaintTmp2, buffer, 24, 32);
}

// Frame `frame` of a clip role read afresh at 24 bits into IP_Buffer (its last frame past its
// end); 0 for an empty role.
int32_t readFresh(const ClipFrame* frames, const int32_t* count, int32_t frame) {
  if (!frames || !count || *count < 1 || frame < 1) return 0;
  ReadFrame(frames[std::min(frame, *count) - 1].No, IP_Buffer);
  return 1;
}

void loadSetup(int32_t index, char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(ColourDirectory, ColourExtension, name, path);
  CursorChange(0);
  Correction* record = p_correctRecord(index);
  // Read into a record of its own, so that a file that cannot be read leaves the setup, its
  // name included, as it was.
  Correction* read = CorrAllocate(slots[index].recordName);
  const int32_t ok = record && read && ColourIndirectLoadSetup(path, read);
  if (ok) {
    CorrCopyAllValues(read, record);
    copyName(slots[index].name, Library_File);
  } else {
    MessageDisplay(PaintMessageCorrectReadFailed, Library_File);
  }
  CorrDispose(&read);
  if (ok) p_correctOneBuffer(PaintFrameNumeric.Value, 1, index);
}

void resetSetup(int32_t index) {
  Correction* record = p_correctRecord(index);
  copyName(slots[index].name, Linear);
  ColourIndirectResetSetup(record);
}

void confirmReset(int32_t index) {
  MessageDisplay(PaintMessageCorrectReset);
  if (!MenuCheckConfirm(nullptr)) return;
  resetSetup(index);
  p_correctOneBuffer(PaintFrameNumeric.Value, 1, index);
}

}  // namespace

Correction* p_correctRecord(int32_t index) {
  if (!known(index)) return nullptr;
  Correction** record = slots[index].record;
  if (!*record) *record = CorrAllocate(slots[index].recordName);
  return *record;
}

char* p_correctName(int32_t index) { return known(index) ? slots[index].name : nullptr; }

const char* p_correctRecordName(int32_t index) {
  return known(index) ? slots[index].recordName : nullptr;
}

void p_correctOneBuffer(int32_t frame, int32_t reload, int32_t index) {
  if (!known(index)) return;
  const bool active = !linear(slots[index].name);
  const size_t bytes = size_t(FrameBufferSize);
  switch (index) {
    case PaintCorrectDestIndex: {
      if (!active) return;
      std::memcpy(PaintUndoSave, PaintDestination, bytes);
      std::memcpy(PaintTmp2, PaintDestination, bytes);
      IP_PixSizeChange_Buffer(PaintTmp2, PaintDestination, 32, 24);
      if (correct(index, PaintDestination, frame)) {
        IP_PixSizeChange_Buffer(PaintTmp2, PaintDestination, 24, 32);
        std::memcpy(PaintMaskSource, PaintDestination, bytes);
      } else {
        std::memcpy(PaintDestination, PaintUndoSave, bytes);
      }
      return;
    }
    case PaintCorrectFrontIndex:
    case PaintCorrectBackIndex: {
      if (!active) return;
      const bool front = index == PaintCorrectFrontIndex;
      uint8_t* buffer = front ? PaintFront : PaintBack;
      // A reload corrects the clip's frame as read, not the buffer, which may hold the last
      // correction; without the clip the buffer is all there is.
      if (reload && readFresh(front ? FrontFramePtr : BackFramePtr,
                              front ? FrontFrames : BackFrames, PaintFrameNumeric.Value)) {
        if (correct(index, static_cast<uint8_t*>(IP_Buffer), frame))
          IP_PixSizeChange_Buffer(PaintTmp2, buffer, 24, 32);
        return;
      }
      correctColour(index, buffer, frame);
      return;
    }
    case PaintCorrectMaskIndex:
      if (!active) return;
      if (reload) p_loadMaskFrame(PaintFrameNumeric.Value, PaintMask, 32);
      std::memcpy(PaintUndoMaskSave, PaintMask, bytes);
      correctGrey(index, PaintMask, frame);
      return;
    case PaintCorrectSaveIndex:
      if (reload) SaveInMemory();
      if (active) correctColour(index, PaintSave, frame);
      return;
    default:
      if (reload) MaskSaveInMemory();
      if (active) correctGrey(index, PaintMaskSave, frame);
      return;
  }
}

void p_correctBuffers(int32_t reload, int32_t single, int32_t index) {
  const int32_t frame = PaintFrameNumeric.Value, clips = PaintClipSelect;
  const bool front = clips != PAINT_NO_CLIP;
  const bool back = clips == PAINT_FRONT_BACK_CLIP || clips == PAINT_FRONT_BACK_MATTE_CLIP;
  const bool mask = clips == PAINT_FRONT_MATTE_CLIP || clips == PAINT_FRONT_BACK_MATTE_CLIP;
  if (single == 0) {
    if (front) p_correctOneBuffer(frame, reload, PaintCorrectFrontIndex);
    if (back) p_correctOneBuffer(frame, reload, PaintCorrectBackIndex);
    if (mask) p_correctOneBuffer(frame, reload, PaintCorrectMaskIndex);
    return;
  }
  switch (index) {
    case PaintCorrectFrontIndex:
      if (front) p_correctOneBuffer(frame, reload, index);
      return;
    case PaintCorrectBackIndex:
      if (back) p_correctOneBuffer(frame, reload, index);
      return;
    case PaintCorrectMaskIndex:
      if (mask) p_correctOneBuffer(frame, reload, index);
      return;
    default:
      p_correctOneBuffer(frame, reload, index);
      return;
  }
}

void p_correctLoadFront(char* name) { loadSetup(PaintCorrectFrontIndex, name); }
void p_correctLoadBack(char* name) { loadSetup(PaintCorrectBackIndex, name); }
void p_correctLoadDest(char* name) { loadSetup(PaintCorrectDestIndex, name); }
void p_correctLoadMask(char* name) { loadSetup(PaintCorrectMaskIndex, name); }
void p_correctLoadSave(char* name) { loadSetup(PaintCorrectSaveIndex, name); }
void p_correctLoadMaskSave(char* name) { loadSetup(PaintCorrectMaskSaveIndex, name); }

void p_correctLoadPaste(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(ColourDirectory, ColourExtension, name, path);
  CursorChange(0);
  copyName(paintCorrectPasteName, Library_File);
  p_updateStroke(47, 1, 1, 0);  // the selected strokes take the new name
}

void p_correctResetFront() { confirmReset(PaintCorrectFrontIndex); }
void p_correctResetBack() { confirmReset(PaintCorrectBackIndex); }
void p_correctResetDest() { confirmReset(PaintCorrectDestIndex); }
void p_correctResetMask() { confirmReset(PaintCorrectMaskIndex); }
void p_correctResetSave() { confirmReset(PaintCorrectSaveIndex); }
void p_correctResetMaskSave() { confirmReset(PaintCorrectMaskSaveIndex); }

void p_correctResetPaste() {
  MessageDisplay(PaintMessageCorrectReset);
  if (!MenuCheckConfirm(nullptr)) return;
  copyName(paintCorrectPasteName, Linear);
  p_updateStroke(47, 1, 1, 0);
}

void p_correctResetAll() {
  copyName(paintCorrectPasteName, Linear);
  for (int32_t index : {PaintCorrectDestIndex, PaintCorrectFrontIndex, PaintCorrectBackIndex,
                        PaintCorrectMaskIndex, PaintCorrectSaveIndex, PaintCorrectMaskSaveIndex})
    resetSetup(index);
}

int32_t p_correctPasteBuffer(const char* name, PaintPaste* paste) {
  if (!name || !paste || linear(name)) return 0;
  // The paste is packed into the frame-sized work buffers at 3 bytes a pixel and corrected as
  // a frame: one larger than the corrected frame would run past them.
  const int64_t pixels = int64_t(paste->width) * paste->height;
  if (!paste->data || paste->depth != 4 || pixels < 1 || pixels * 3 > int64_t(FrameByteSize))
    return 0;
  if (!paintCorrectPaste) paintCorrectPaste = CorrAllocate("Paste");
  if (!paintCorrectPaste) return 0;
  char path[LibraryPathSize];
  LibraryMakePath(ColourDirectory, ColourExtension, name, path);
  if (!ColourIndirectLoadSetup(path, paintCorrectPaste)) return 0;
  if (paste->cdata && paste->correct_name && std::strcmp(paste->correct_name, name) == 0) return 1;
  if (p_allocatePasteCorrectData(paste) != 1 || p_setPasteCorrectName(paste, name) != 1) return 0;

  if (!GraphicsRGB && PaintGID != -1) winset(PaintGID);
  const int32_t drawn = getbuffer();
  const int32_t mask = getwritemask();
  p_backbufferActive();
  readsource(SRC_AUTO);
  blendfunction(BF_ONE, BF_ZERO);
  wmpack(0xFFFFFF);
  PaintReadBuffer(PaintBackBuffer, 0, 32, 0, 1, 0);

  const size_t count = size_t(pixels);
  const uint8_t* image = paste->data;
  for (size_t i = 0; i < count; ++i) {
    PaintMaskSource[i * 3] = image[i * 4 + 1];
    PaintMaskSource[i * 3 + 1] = image[i * 4 + 2];
    PaintMaskSource[i * 3 + 2] = image[i * 4 + 3];
  }
  const int32_t done = ColourIndirectProcessBuffer(paintCorrectPaste, PaintMaskSource, nullptr,
                                                   nullptr, PaintZBuffer, PaintFrameNumeric.Value);
  if (!done) std::memcpy(PaintZBuffer, PaintMaskSource, size_t(FrameByteSize));

  if (!GraphicsRGB && PaintGID != -1) winset(PaintGID);
  p_backbufferActive();
  wmpack(0xFFFFFF);
  PaintGraphicsFrameMask();
  blendfunction(BF_ONE, BF_ZERO);
  PaintDisplayBuffer(PaintBackBuffer, 0, 32, 1, 0);

  uint8_t* corrected = paste->cdata;
  for (size_t i = 0; i < count; ++i) {
    corrected[i * 4] = image[i * 4];
    corrected[i * 4 + 1] = PaintZBuffer[i * 3];
    corrected[i * 4 + 2] = PaintZBuffer[i * 3 + 1];
    corrected[i * 4 + 3] = PaintZBuffer[i * 3 + 2];
  }
  // A texture holding the earlier corrected pixels no longer shows them: the next definition
  // loads the new ones.
  if (paste->corrected == 1) paste->corrected = -1;

  backbuffer(FALSE);
  frontbuffer(FALSE);
  zdraw(FALSE);
  if (drawn & BCKBUFFER) backbuffer(TRUE);
  if (drawn & FRNTBUFFER) frontbuffer(TRUE);
  if (drawn & DRAWZBUFFER) zdraw(TRUE);
  wmpack(uint32_t(mask));
  // An image that could not be corrected holds the plain colours: it is not taken for the
  // correction, and the next call tries again.
  if (!done) {
    p_setPasteCorrectName(paste, Linear);
    return 0;
  }
  return 1;
}

void p_key() {}
void p_keyBuffers(int32_t) {}
void p_callKeyBuffers() {}
void p_keyLoad(char*) {}
void p_resetKey() {}
