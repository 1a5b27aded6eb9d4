#include "paint/correct.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/error.h"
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
#include "paint/cursor.h"
#include "paint/entry.h"
#include "paint/frame_load.h"
#include "paint/geometry_mode.h"
#include "paint/lookup.h"
#include "paint/modes.h"
#include "paint/navigation.h"
#include "paint/prepare.h"
#include "paint/result_clips.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "paint/stroke_undo.h"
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
#include "shell/menu_window.h"
#include "shell/tile.h"
#include "shell/viewer.h"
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
PaintPaste* paintCorrectPasteCurrent = nullptr;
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

// The canvas after a setup changed: the geometry on the graphics page, else the planes.
void redrawCanvas() {
  if (PaintMenu == 1) {
    p_displayGeometry(2, 1, 0, 1);
  } else {
    PrepareBuffers();
  }
}

void loadSetup(int32_t index, char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(ColourDirectory, ColourExtension, name, path);
  CursorChange(0);
  Correction* record = p_correctRecord(index);
  // Whole or not at all: a file that cannot be read leaves the setup, its name included, as it
  // was, and a setup taken keeps the layer, frame and levels channels the record's edit shows.
  const int32_t ok = record && ColourIndirectLoadSetupWhole(path, record);
  if (!ok) {
    MessageDisplay(PaintMessageCorrectReadFailed, Library_File);
    return;
  }
  copyName(slots[index].name, Library_File);
  p_correctOneBuffer(PaintFrameNumeric.Value, 1, index);
  redrawCanvas();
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
  if (index == PaintCorrectDestIndex) PaintFrame(0);
  redrawCanvas();
}

// The canvas view as it stood after an edit was opened, put back when it closes.
struct EditView {
  int16_t panX, panY;
  int32_t zoom, tile;
};
EditView editView{};

void saveView() { editView = {TilePanX, TilePanY, PaintZoomNumeric.Value, TileCurrent}; }
void restoreView() {
  TilePanX = editView.panX, TilePanY = editView.panY;
  PaintZoomNumeric.Value = editView.zoom, TileCurrent = editView.tile;
  saveHomeValid = 0;
}

uint8_t** bufferOf(int32_t index) {
  static uint8_t** const of[6] = {&PaintDestination, &PaintFront, &PaintBack,
                                  &PaintMask,        &PaintSave,  &PaintMaskSave};
  return of[index];
}

// The colour module's frame loaders over the paint loaders at 24 bits.
int32_t loadFront(int32_t frame, uint8_t* buffer) { return p_loadFrontFrame_cc(frame, buffer, 0); }
int32_t loadBack(int32_t frame, uint8_t* buffer) { return p_loadBackFrame_cc(frame, buffer, 0); }
int32_t loadMask(int32_t frame, uint8_t* buffer) { return p_loadMaskFrame_cc(frame, buffer, 0); }
int32_t loadDest(int32_t frame, uint8_t* buffer) { return p_loadDestFrame_cc(frame, buffer, 0); }
int32_t keepMask(int32_t frame, uint8_t* buffer) { return p_getMaskFrame_cc(frame, buffer); }
// The colour module's processing over frames writes nothing back into paint.
void noOutput(uint8_t*, int32_t, int32_t, int32_t) { p_noOpCallback(nullptr, nullptr, nullptr, nullptr); }

// A 32-bit buffer as 24 bits in place, through IP_Buffer.
void to24(uint8_t* buffer) {
  IP_PixSizeChange_Buffer(buffer, IP_Buffer, 32, 24);
  std::memcpy(buffer, IP_Buffer, size_t(FrameByteSize));
}
// A grey 32-bit buffer's red channel as 24-bit grey in place.
void grey24(uint8_t* buffer) {
  IP_CopyChannel_Buffer(buffer, IP_Buffer, IP_RED, 7, 32, 24);
  std::memcpy(buffer, IP_Buffer, size_t(FrameByteSize));
}
// A buffer shown at 24 bits back at 32: its first FrameByteSize bytes converted.
void to32(uint8_t* buffer) {
  std::memcpy(IP_Buffer, buffer, size_t(FrameByteSize));
  IP_PixSizeChange_Buffer(IP_Buffer, buffer, 24, 32);
}

// The three work buffers the colour menu may draw in. With colour-index graphics they are the
// parked save, mask-save and mask buffers: each held in memory is written out first and read
// back by readWork; one that is not holds no picture, and its frame keeps the parked one. The
// mask source stands in for the one an edit shows, and the parked frame of that one keeps the
// mask source meanwhile.
struct WorkBuffers {
  uint8_t* at[3];
};
struct ParkedWork {
  uint8_t** buffer;
  int32_t* inMemory;
  void (*write)(void*);
  void (*read)(void*);
};
const ParkedWork parkedWork[3] = {
    {&PaintSave, &PaintSaveInMemory, WriteSave, ReadSave},
    {&PaintMaskSave, &PaintMaskSaveInMemory, WriteMaskSave, ReadMaskSave},
    {&PaintMask, &PaintMaskInMemory, WriteMask, ReadMask},
};
// Which of the three writeWork wrote out.
bool workWritten[3] = {};

uint8_t* workBuffer(int i, const uint8_t* shown) {
  uint8_t* buffer = *parkedWork[i].buffer;
  return buffer == shown ? PaintMaskSource : buffer;
}
WorkBuffers writeWork(const uint8_t* shown) {
  if (GraphicsRGB) return {{PaintPrevious1, PaintPrevious2, PaintPrevious3}};
  WorkBuffers w{};
  for (int i = 0; i < 3; ++i) {
    const ParkedWork& p = parkedWork[i];
    w.at[i] = workBuffer(i, shown);
    // The stand-in always: its frame is what brings the mask source back.
    workWritten[i] = *p.inMemory || *p.buffer == shown;
    if (workWritten[i]) p.write(w.at[i]);
  }
  DisplayDestMaskModified = 1;
  return w;
}
void readWorkOne(int i, const uint8_t* shown) {
  if (workWritten[i]) parkedWork[i].read(workBuffer(i, shown));
}
void readWork(const uint8_t* shown) {
  for (int i = 0; i < 3; ++i) readWorkOne(i, shown);
}

void openPaintWindow() {
  Window_openRGB(PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY,
                 ViewingGetBackColor(), &PaintGID, 0);
}
void mainWindowCurrent() {
  if (WindowGID > 0) winset(WindowGID);
}
void paintWindowCurrent() {
  if (!GraphicsRGB && PaintGID > 0) winset(PaintGID);
}

// The paste drawn alone on black at its place on the canvas and read back into PaintZBuffer
// at 24 bits; with tiles once per quarter that holds part of it.
void drawPasteAlone(const PaintPaste* paste) {
  CursorFunction = nullptr;
  paintWindowCurrent();
  p_backbufferActive();
  wmpack(0xFFFFFF);
  readsource(SRC_AUTO);  // the read-back takes what was drawn
  const int32_t zoom = PaintZoomNumeric.Value;
  PaintZoomNumeric.Value = 1;
  PaintGraphicsFrameMask();
  const int32_t x0 = int32_t(float(PaintImageBufferX) + paste->origin_x);
  const int32_t y0 = int32_t(float(PaintImageBufferY) + paste->origin_y);
  const auto drawAt = [&](int32_t x, int32_t y, int32_t tile) {
    blendfunction(BF_ONE, BF_ZERO);
    cpack(0);
    clear();
    blendfunction(BF_SA, BF_MSA);
    pixmode(PM_SIZE, 32);
    lrectwrite(Screencoord(x), Screencoord(y), Screencoord(x + paste->width - 1),
               Screencoord(y + paste->height - 1), reinterpret_cast<const uint32_t*>(paste->data));
    blendfunction(BF_ONE, BF_ZERO);
    if (GraphicsRGB) {
      PaintReadBuffer(PaintZBuffer, tile, 24, 0, 1, 1);
    } else {
      PaintReadBuffer(PaintZBuffer, tile, 32, 0, 1, 1);
      to24(PaintZBuffer);
    }
  };
  if (!Tiles) {
    drawAt(x0, y0, 0);
  } else {
    const int32_t halfW = FrameWidth / 2, halfH = FrameHeight / 2;
    const int32_t shift[4][2] = {{0, 0}, {-halfW, 0}, {0, -halfH}, {-halfW, -halfH}};
    for (int32_t t = 0; t < 4; ++t) {
      const int32_t x = x0 + shift[t][0], y = y0 + shift[t][1];
      if (p_boxInBox(x, y, x + paste->width - 1, y + paste->height - 1, PaintImageBufferX,
                     PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY))
        drawAt(x, y, t + 3);
    }
  }
  PaintWindowCloseAll();
  PaintZoomNumeric.Value = zoom;
}

// The strokes a paste edit works on: those of the geometry page shown; off the geometry pages
// (the set-up is reached from the paint page) the list kept for the cut-and-paste or the
// geometry page that holds a selected paste stroke.
PaintStroke* pasteStrokes() {
  if (paintStrokes) return paintStrokes;
  for (PaintStroke* kept : {paintCutPasteStrokes, paintGeometryStrokes})
    if (p_getFirstSelectedStroke(kept, 6, 0)) return kept;
  return nullptr;
}

// The paste setup name given to the selected strokes (code 47), kept ones included, and the
// geometry redrawn with it.
void namePasteStrokes() {
  if (!paintStrokes) {
    if (PaintStroke* kept = pasteStrokes()) {
      PaintStrokeArgs args{};
      p_loadStrokeArgs(&args);
      args.code = 47;
      p_updateStrokeArgs(1, kept, &args);
    }
  }
  p_updateStroke(47, 1, 1, 0);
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

void p_loadFramesCorrected() {
  PaintLoadFrames();
  p_keyBuffers(0);
  p_correctBuffers(0, 0, 0);
}

void p_correctLoadFront(char* name) { loadSetup(PaintCorrectFrontIndex, name); }
void p_correctLoadBack(char* name) { loadSetup(PaintCorrectBackIndex, name); }
void p_correctLoadDest(char* name) { loadSetup(PaintCorrectDestIndex, name); }
void p_correctLoadMask(char* name) { loadSetup(PaintCorrectMaskIndex, name); }
void p_correctLoadSave(char* name) { loadSetup(PaintCorrectSaveIndex, name); }
void p_correctLoadMaskSave(char* name) { loadSetup(PaintCorrectMaskSaveIndex, name); }

void p_correctLoadPaste(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(ColourDirectory, ColourExtension, name, path);  // sets Library_File
  CursorChange(0);
  copyName(paintCorrectPasteName, Library_File);
  if (!GraphicsRGB) openPaintWindow();
  namePasteStrokes();
  mainWindowCurrent();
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
  namePasteStrokes();
}

void p_correctResetAll() {
  copyName(paintCorrectPasteName, Linear);
  for (int32_t index : {PaintCorrectDestIndex, PaintCorrectFrontIndex, PaintCorrectBackIndex,
                        PaintCorrectMaskIndex, PaintCorrectSaveIndex, PaintCorrectMaskSaveIndex})
    resetSetup(index);
  if (PaintMenu == 1) p_displayGeometry(2, 1, 0, 1);
  if (PaintMenu == 4) PaintFrame(0);
}

namespace {
void openBufferEdit(int32_t index) {
  paintCorrectBufferIndex = index;
  p_correctBufferEdit();
}
}  // namespace

void p_correctFront() { openBufferEdit(PaintCorrectFrontIndex); }
void p_correctBack() { openBufferEdit(PaintCorrectBackIndex); }
void p_correctDest() { openBufferEdit(PaintCorrectDestIndex); }
void p_correctMask() { openBufferEdit(PaintCorrectMaskIndex); }
void p_correctSave() { openBufferEdit(PaintCorrectSaveIndex); }
void p_correctMaskSave() { openBufferEdit(PaintCorrectMaskSaveIndex); }

namespace {
// Whether an edit's buffer is a picture of the paint frame, which the colour menu's frame
// loader replaces by the frame it moves to: the destination, the front and the back, and the
// mask of a matte mode.
bool ofPaintFrame(int32_t index) {
  if (index == PaintCorrectMaskIndex)
    return PaintClipSelect == PAINT_FRONT_MATTE_CLIP || PaintClipSelect == PAINT_FRONT_BACK_MATTE_CLIP;
  return index == PaintCorrectDestIndex || index == PaintCorrectFrontIndex || index == PaintCorrectBackIndex;
}

// The paint frame's picture of an edited buffer read again at 32 bits from its clip (the
// destination's as the edit stored it when it opened).
void reloadPaintFrame(int32_t index) {
  const int32_t frame = PaintFrameNumeric.Value;
  switch (index) {
    case PaintCorrectDestIndex: p_loadDestFrame(frame, PaintDestination, 32); return;
    case PaintCorrectFrontIndex: p_loadFrontFrame(frame, PaintFront, 32); return;
    case PaintCorrectBackIndex: p_loadBackFrame(frame, PaintBack, 32); return;
    case PaintCorrectMaskIndex: p_loadMaskFrame(frame, PaintMask, 32); return;
    default: return;
  }
}

// The canvas redrawn and the paint window and cursor back, once the colour menu is gone.
void resumePaint() {
  redrawCanvas();
  CursorFunction = PaintCursorFunction;
  if (!GraphicsRGB) {
    openPaintWindow();
    PaintDisplayBuffer(PaintDestination, int16_t(TileCurrent), 32, 0, 1);
  }
}

// The end of a buffer edit once the buffer is back at 32 bits: the work buffers read back, the
// setup applied, the canvas redrawn and the paint window and cursor back.
void finishBufferEdit(int32_t frame, int32_t index, uint8_t* buffer) {
  if (!GraphicsRGB) readWork(buffer);
  p_correctOneBuffer(frame, 0, index);
  if (index == PaintCorrectDestIndex) {
    CanvasModified = 1;
    PaintSaveCurrentFrame();
  }
  if (PaintMenu == 1) geometryUndoBufferValid = 1;
  resumePaint();
}
}  // namespace

void p_correctBufferEdit() {
  const int32_t index = paintCorrectBufferIndex;
  if (!known(index)) return;
  Correction* record = p_correctRecord(index);
  if (!record) return;
  PaintSaveCurrentFrame();
  if (!GraphicsRGB)
    Window_close(PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY,
                 nullptr, ViewingGetBackColor(), &PaintGID);
  CursorFunction = nullptr;

  uint8_t* buffer = *bufferOf(index);
  const int32_t frame = PaintFrameNumeric.Value;
  int32_t shownFrame = frame, frames = PaintFramesNumeric.Value;
  ColourLoader loader = loadFront;
  if (index == PaintCorrectSaveIndex) SaveInMemory();
  if (index == PaintCorrectMaskSaveIndex) MaskSaveInMemory();
  // The 32-bit buffer is kept in PaintZBuffer, the colour module's source, which an edit it
  // takes fills itself: an edit it refuses puts the buffer back from there as it was.
  const size_t bytes = size_t(FrameBufferSize);
  std::memcpy(PaintZBuffer, buffer, bytes);
  switch (index) {
    case PaintCorrectDestIndex:
      to24(buffer);
      loader = loadDest;
      break;
    case PaintCorrectFrontIndex:
    case PaintCorrectBackIndex: {
      // The clip's frame as read, so that the edit starts from the uncorrected picture; a role
      // without a frame shows the buffer as it is.
      const bool front = index == PaintCorrectFrontIndex;
      loader = front ? loadFront : loadBack;
      if (!loader(frame, buffer)) to24(buffer);
      break;
    }
    case PaintCorrectMaskIndex: {
      PaintSaveCurrentFrame();
      grey24(buffer);
      const bool clip = PaintClipSelect == PAINT_FRONT_MATTE_CLIP ||
                        PaintClipSelect == PAINT_FRONT_BACK_MATTE_CLIP;
      loader = clip ? loadMask : keepMask;
      if (!clip) shownFrame = frames = 1;
      break;
    }
    case PaintCorrectSaveIndex:
      to24(buffer);
      break;
    default:
      grey24(buffer);
      break;
  }
  const WorkBuffers work = writeWork(buffer);
  ColourIndirectCall(record, buffer, nullptr, nullptr, PaintTmp2, work.at[0], work.at[1],
                     work.at[2], PaintZBuffer, PaintFilterBuffer, PaintDestMaskBuffer, loader,
                     nullptr, nullptr, noOutput, p_correctBufferExit, shownFrame, frames,
                     paintGeometryAutoKey, 0, nullptr, nullptr);
  // A colour module that could not take the edit (its nesting full) will not call the exit
  // hook: the buffer goes back at once as it was, with no setup applied again, no undo copy
  // taken and nothing stored, since nothing was edited.
  if (!ColourIndirect || ColourCurrent.correction != record) {
    std::memcpy(buffer, PaintZBuffer, bytes);
    if (!GraphicsRGB) readWork(buffer);
    resumePaint();
    return;
  }
  saveView();
}

void p_correctBufferExit(int32_t frame, char* name) {
  const int32_t index = paintCorrectBufferIndex;
  if (!known(index)) return;
  uint8_t* buffer = *bufferOf(index);
  restoreView();
  CursorChange(0);
  to32(buffer);
  // Left on another frame, the buffer holds that frame: the setup is applied to the paint
  // frame's picture, at the paint frame, and only that is stored.
  if (frame != PaintFrameNumeric.Value && ofPaintFrame(index)) {
    frame = PaintFrameNumeric.Value;
    reloadPaintFrame(index);
  }
  char path[LibraryPathSize];
  int failed = 0;
  if (name) {
    copyName(slots[index].name, Library_File);
  } else {
    const char* recordName = slots[index].recordName;
    MessageDisplay(PaintMessageCorrectSave, recordName);
    if (MenuCheckConfirmOnly(nullptr)) {
      copyName(slots[index].name, recordName);
      LibraryMakePath(ColourDirectory, ColourExtension, recordName, path);
      if (!ColourIndirectSaveSetup(path, p_correctRecord(index))) failed = errno ? errno : EIO;
    }
  }
  finishBufferEdit(frame, index, buffer);
  // The edit is finished either way; a correction that was not saved is said so.
  if (failed) {
    errno = failed;
    ErrorUnix("%s", path);
  }
}

void p_correctPaste() {
  PaintSaveBuffers();
  paintCorrectPasteCurrent = nullptr;
  if (!paintCorrectPaste) paintCorrectPaste = CorrAllocate("Paste");
  if (!paintCorrectPaste) return;
  PaintPaste* paste = nullptr;
  if (PaintStroke* stroke = p_getFirstSelectedStroke(pasteStrokes(), 6, 0))
    paste = p_getPasteBySequenceName(stroke->paste_name, PaintFrameNumeric.Value - 1);
  // A paste without a 4-byte image cannot be drawn: the menu shows black.
  if (paste && (!paste->data || paste->depth != 4)) paste = nullptr;
  if (!paste) {
    PaintWindowCloseAll();
    std::memset(PaintZBuffer, 0, size_t(FrameByteSize));
  } else {
    paintCorrectPasteCurrent = paste;
    drawPasteAlone(paste);
  }
  const WorkBuffers work = writeWork(nullptr);
  ColourIndirectCall(paintCorrectPaste, PaintZBuffer, nullptr, nullptr, PaintTmp2, work.at[0],
                     work.at[1], work.at[2], PaintDestMaskBuffer, PaintFilterBuffer,
                     PaintMaskSource, nullptr, nullptr, nullptr, noOutput, p_correctPasteExit,
                     PaintFrameNumeric.Value, PaintFramesNumeric.Value, paintGeometryAutoKey, 0,
                     nullptr, nullptr);
  if (!ColourIndirect || ColourCurrent.correction != paintCorrectPaste) {
    // The colour module could not take the edit: paint goes on as it was.
    paintCorrectPasteCurrent = nullptr;
    if (!GraphicsRGB) {
      openPaintWindow();
      readWork(nullptr);
      DisplayDestMaskModified = 1;
    }
    CursorFunction = PaintCursorFunction;
    mainWindowCurrent();
    return;
  }
  saveView();
}

void p_correctPasteExit(int32_t, char* name) {
  restoreView();
  // With colour-index graphics the parked save was the menu's work buffer and is read back
  // when it was written out; otherwise the frame store may hold an older save.
  if (!GraphicsRGB) readWorkOne(0, nullptr);
  char path[LibraryPathSize];
  int failed = 0;
  if (name) {
    copyName(paintCorrectPasteName, Library_File);
  } else {
    const bool wasLinear = linear(paintCorrectPasteName);
    if (wasLinear) copyName(paintCorrectPasteName, "Paste");
    MessageDisplay(PaintMessageCorrectSave, paintCorrectPasteName);
    if (MenuCheckConfirm(nullptr)) {
      LibraryMakePath(ColourDirectory, ColourExtension, paintCorrectPasteName, path);
      if (!ColourIndirectSaveSetup(path, paintCorrectPaste)) failed = errno ? errno : EIO;
      if (paintCorrectPasteCurrent) p_setPasteCorrectName(paintCorrectPasteCurrent, Linear);
    } else if (wasLinear) {
      copyName(paintCorrectPasteName, Linear);
    }
  }
  if (!GraphicsRGB) {
    openPaintWindow();
    readWorkOne(1, nullptr);
    readWorkOne(2, nullptr);
    DisplayDestMaskModified = 1;
  }
  namePasteStrokes();
  CursorFunction = PaintCursorFunction;
  mainWindowCurrent();
  if (failed) {
    errno = failed;
    ErrorUnix("%s", path);
  }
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
