/*
 * Carries out the paint menu's actions on what the canvas shows: mask modes, the show image, save
 * and restore, previews, colour picking, mask reversal and the automatic mask. An action typically
 * saves the screen canvas into the frame buffers, changes a buffer or a mode, raises the modified
 * flags and redraws. The redraw goes through the geometry display on the graphics page and through
 * the brush buffers elsewhere. Saving comes before a mode change because the screen was drawn
 * under the old mode. IP_Buffer is scratch space shared by many of these steps, so its contents
 * last only until the next one that uses it.
 */
#include "paint/show.h"

#include <cstring>

#include "base/clock.h"
#include "base/message.h"
#include "ddr/ddr_menu.h"
#include "frames/frames.h"
#include "imgproc/colorspace.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "paint/brushdab.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/cursor.h"
#include "paint/entry.h"
#include "paint/frame_load.h"
#include "paint/geometry_mode.h"
#include "paint/lookup.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/parked.h"
#include "paint/result_clips.h"
#include "paint/runs.h"
#include "paint/save_buffers.h"
#include "paint/stroke_list.h"
#include "paint/stroke_update.h"
#include "paint/undo.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

int32_t MaskMode = 0;
// PaintShow as it stood when mask mode 1 was entered, put back on leaving that mode.
int32_t maskDrawSavedShow = 0;
uint32_t MaskColor = 0x008080FF;
int32_t PaintShow = 0, PaintShowTransp = 1, PaintBoth = 0;
int32_t PaintShowSource = 0;
int32_t DisplayDestMaskModified = 1;
int32_t PaintReverseMask = 0, PaintReverseMaskLock = 0;
NumericRecord PaintAutoGainNumeric = {{100}, {0}, {1000}, 1};

namespace {

constexpr int32_t KeyAltAlone = 4;

void copyFrame(void* to, const void* from) {
  // Null buffers and a copy onto itself are passed over, so callers need not test for them. The
  // size is that of a 32-bit frame.
  if (to && from && to != from) std::memcpy(to, from, size_t(FrameBufferSize));
}

int32_t tile() { return TileCurrent & 0xFFFF; }
bool graphicsPage() { return PaintMenu == 1; }
// Compares the whole status, so Alt held together with another key does not count.
bool altAlone() { return KeyboardCheckStatus() == KeyAltAlone; }
void markMaskViewIfIndexed() {
  if (!GraphicsRGB) DisplayDestMaskModified = 1;
}

// The canvas of the graphics page drawn again with its strokes, the menus too when asked.
void geometryRedisplay(int32_t menus) { p_displayGeometry(p_geometryRegenMode(), 1, menus, 1); }

// The canvas again after a change: the geometry on the graphics page, else the brush buffers
// rebuilt (or marked pending in colour-index graphics).
void refreshCanvas() {
  if (graphicsPage())
    geometryRedisplay(1);
  else
    PaintPrepareOrDefer();
}

// As refreshCanvas, with the buffers rebuilt at once.
void rebuildNow() {
  if (graphicsPage())
    geometryRedisplay(1);
  else
    PaintPrepareNow();
}

// The mask view depends on the show state: rebuilt after it changed.
void showChanged() {
  markMaskViewIfIndexed();
  if (graphicsPage()) {
    // The show image has to be loaded before the redisplay that may draw it.
    PaintShowLoad();
    geometryRedisplay(1);
  } else {
    PaintPrepareNow();
  }
}

// The screen canvas is saved with the value `name` had while it was drawn (before the toggle
// that ran the action), then the new value is put back.
void saveWithPrevious(int32_t& name) {
  const int32_t now = name;
  name = now ? 0 : 1;
  PaintSaveBuffers();
  name = now;
}

// Bytes 1 to 3 of the mask, as grey, into the picture buffer `into`.
void monochromeInto(uint8_t* into, const uint8_t* from) {
  // Goes through IP_Buffer and destroys what it held.
  IP_Monochrome_Buffer32(from, IP_Buffer);
  copyFrame(into, IP_Buffer);
}

uint8_t* colourSourceImage(int32_t source) {
  switch (source) {
    case 4: return PaintFront;
    case 5: return PaintBack;
    case 6:
      // PaintSave is read after this call, since the saved picture need not be in memory yet.
      SaveInMemory();
      return PaintSave;
    default: return PaintDestination;
  }
}

void reverseInMemory() {
  // Inverts in place, so the mask must already be in memory, and a second call brings the old one
  // back.
  IP_Negative_Buffer(PaintMask, PaintMask);
  copyFrame(PaintMaskSource, PaintDestination);
  MaskModified = 1;
  markMaskViewIfIndexed();
}

void pickAutoMaskColour(int32_t word) {
  const uint32_t packed = p_readScreenPixel();
  // word counts 32-bit palette entries: word 3 is stored at byte 12.
  if (Palette) px::store32(Palette + size_t(word) * 4, packed);
  CursorChange(1);
}

void autoMaskColourDisplay(int32_t word) {
  const uint32_t packed = Palette ? px::load32(Palette + size_t(word) * 4) : 0;
  // The top byte is alpha in a packed colour; it is forced to full whatever the palette holds.
  cpack(packed | 0xFF000000u);
  rectfs(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight, ButtonCanvasTop);
}

}  // namespace

void p_reverseMaskClip(int32_t showProgress, int32_t interruptible) {
  if (PaintFrameLock) return;
  if (PaintClipSelect != PAINT_FRONT_MATTE_CLIP && PaintClipSelect != PAINT_FRONT_BACK_MATTE_CLIP) return;
  ProcessTimer timer{};
  // The timer needs its total before the mask clip is allocated below, so without a mask clip the
  // matte clip's count is used.
  const int32_t total = MaskClipAllocated && MaskFrames ? *MaskFrames : MatteFrames ? *MatteFrames : 0;
  if (showProgress) ProcessTimerStart(&timer, total);
  PaintAllocateMaskClip();
  PaintDetachMaskClip();
  if (!MaskClipAllocated || !MaskClipPtr) return;
  // Waits out the press that started the action, which would otherwise count as an interruption at
  // the first frame.
  if (interruptible) PointerWaitOff();
  const ClipFrame* frames = MaskFramePtr;
  const int32_t n = MaskClipPtr->Frames;
  for (int32_t i = 0; i < n; ++i) {
    bool seen = false;
    // Inverting a frame twice would undo it, so an entry whose number came earlier is skipped: of
    // entries 7, 8, 7 the third is left alone.
    for (int32_t j = 0; j < i && !seen; ++j) seen = frames[j].No == frames[i].No;
    if (seen) continue;
    ReadFrame(frames[i].No, IP_Buffer);
    IP_Negative_Buffer(IP_Buffer, IP_Buffer);
    WriteFrame(frames[i].No, IP_Buffer);
    if (showProgress) {
      ProcessTime(&timer);
      MessageDisplay(PaintMessageReverseMaskClip, n, i + 1, timer.minutesLeft, timer.secondsLeft);
    }
    // Tested between frames, so no frame is left half done, but those already written stay
    // inverted.
    if (interruptible && PointerRead()) return;
  }
  // Entries that name a frame already inverted show no line of their own, so a finished run
  // reads all its entries done after the loop.
  if (showProgress && n > 0) MessageDisplay(PaintMessageReverseMaskClip, n, n, 0, 0);
}

void PaintShowLoad() {
  if (PaintMaskSaveInMemory) {
    WriteMaskSave(PaintMaskSave);
    PaintMaskSaveInMemory = 0;
  }
  const int32_t f = PaintFrameNumeric.Value;
  uint8_t* show = PaintShowBuffer;
  if (!show) return;
  // A frame that cannot be loaded is replaced by a picture in memory, so the show buffer does not
  // keep the image of an earlier request.
  auto orCopy = [&](int32_t loaded, const uint8_t* fallback) {
    if (!loaded) copyFrame(show, fallback);
  };
  // Neighbouring frames are taken relative to the current one: at frame 10, source 3 loads front
  // frame 9 and source 4 front frame 11. Source 0 leaves the buffer as it is.
  switch (PaintShowSource) {
    case 1: orCopy(p_loadDestFrame(f - 1, show, 32), PaintDestination); break;
    case 2: orCopy(p_loadDestFrame(f + 1, show, 32), PaintDestination); break;
    case 3: orCopy(p_loadFrontFrame(f - 1, show, 32), PaintFront); break;
    case 4: orCopy(p_loadFrontFrame(f + 1, show, 32), PaintFront); break;
    case 5: copyFrame(show, PaintFront); break;
    case 6: orCopy(p_loadBackFrame(f - 1, show, 32), PaintFront); break;
    case 7: orCopy(p_loadBackFrame(f + 1, show, 32), PaintFront); break;
    case 8: orCopy(p_loadBackFrame(f, show, 32), PaintFront); break;
    case 9:
      SaveInMemory();
      copyFrame(show, PaintSave);
      break;
    default: break;
  }
}

// The mask mode picks both what is saved and where: the picture goes to PaintSave, or in mask mode
// 1 the mask goes to PaintMaskSave. Alt alone swaps the destination, which lets a picture be kept
// as a mask or a mask as a picture. The flag set after each copy tells that the buffer in memory
// holds the save.
void SavePictureMask() {
  PaintSaveBuffers();
  const bool alt = altAlone();
  if (MaskMode != 1) {
    if (alt) {
      copyFrame(PaintMaskSave, PaintDestination);
      PaintMaskSaveInMemory = 1;
    } else {
      copyFrame(PaintSave, PaintDestination);
      PaintSaveInMemory = 1;
    }
    return;
  }
  MaskInMemory();
  // Works on PaintMask itself, so the current mask turns grey along with the saved copy.
  p_monochromeMask(PaintMask);
  if (alt) {
    copyFrame(PaintSave, PaintMask);
    PaintSaveInMemory = 1;
  } else {
    copyFrame(PaintMaskSave, PaintMask);
    PaintMaskSaveInMemory = 1;
  }
}

void RestorePicture() {
  const bool alt = altAlone();
  if (MaskMode != 1) {
    // The undo copy is taken before the restored image overwrites the picture.
    copyFrame(PaintUndoSave, PaintDestination);
    const uint8_t* from;
    if (alt) {
      MaskSaveInMemory();
      from = PaintMaskSave;
    } else {
      SaveInMemory();
      from = PaintSave;
    }
    copyFrame(PaintDestination, from);
    copyFrame(PaintMaskSource, from);
    // What was on the screen gives way to the restored image, so the screen no longer counts as
    // modified while the canvas does; both are set before the rebuild.
    ScreenModified = 0;
    CanvasModified = 1;
    rebuildNow();
    return;
  }
  copyFrame(PaintUndoMaskSave, PaintMask);
  if (alt) {
    SaveInMemory();
    // The picture save may be in colour, so it is turned to grey before it serves as a mask.
    monochromeInto(PaintMask, PaintSave);
  } else {
    MaskSaveInMemory();
    monochromeInto(PaintMask, PaintMaskSave);
  }
  PaintMaskInMemory = 1;
  ScreenModified = 0;
  MaskModified = 1;
  markMaskViewIfIndexed();
  rebuildNow();
}

// Shows an image over the canvas until the pen, or the button key, is released, then puts the
// canvas pixels back. Source 8 is the grey mask in every mode; in mask mode 1, source 6 is the
// saved mask and all others the current mask; otherwise colourSourceImage chooses.
void p_previewSource(int32_t waitRelease, int32_t key, int32_t source) {
  CursorChange(0);
  PaintSaveBuffers();
  const uint8_t* image;
  if (MaskMode == 1 && source != 6 && source != 8) {
    MaskInMemory();
    image = PaintMask;
  } else if (MaskMode == 1 && source == 6) {
    MaskSaveInMemory();
    image = PaintMaskSave;
  } else if (source == 8) {
    MaskInMemory();
    p_monochromeMask(PaintMask);
    image = PaintMask;
  } else {
    image = colourSourceImage(source);
  }
  if (!GraphicsRGB) Window_winset(PaintGID, 0, 0);
  readsource(SRC_AUTO);
  p_backbufferActive();
  // The canvas pixels wait in IP_Buffer until they are drawn back at the end. The image is chosen
  // earlier because loading or converting it may need scratch space.
  PaintReadBuffer(IP_Buffer, 0, 32, 0, 1, 0);
  if (MaskMode != 1) {
    PaintDisplayBuffer(image, tile(), 32, 0, 1);
  } else if (GraphicsRGB) {
    // In mask mode 1 the image is a mask, so it is shown over the destination picture rather than
    // by itself.
    PaintMakeDestMaskScreen(1, 1, 0, PaintDestination, nullptr, image);
  } else {
    PaintMakeDestMaskBuffer(PaintDestination, PaintFilterBuffer, image, MaskColor, 3);
    PaintDisplayBuffer(PaintFilterBuffer, tile(), 32, 0, 1);
  }
  if (GraphicsRGB) swapbuffers();
  CursorChange(1);
  if (waitRelease == 1)
    PointerWaitOff();
  else
    while (getbutton(Device(key))) PointerIdle();
  if (GraphicsRGB)
    swapbuffers();
  else
    Window_winset(PaintGID, 0, 0);
  // Opens all bit planes for writing; with a narrower write mask, parts of the preview would
  // remain under the restored pixels.
  wmpack(0xFFFFFFFF);
  PaintDisplayBuffer(IP_Buffer, 0, 32, 1, 0);
  if (WindowGID > 0) Window_winset(WindowGID, 0, 0);
}

void PreviewBuffer() { p_previewSource(1, 0, BrushColorSource); }

// Lets the user pick a pixel: waits for the menu press to end, then for a new press, and reads
// what the screen shows there. The cursor is left at shape 10, so the caller has to change it
// back.
uint32_t p_readScreenPixel() {
  PointerWaitOff();
  RemovePaintCursor();
  CursorChange(10);
  while (!PointerRead()) PointerIdle();
  const int16_t x = PointerX, y = PointerY;
  readsource(SRC_FRONT);
  if (!GraphicsRGB) {
    // Without GraphicsRGB the image has a window of its own, so the window to read from depends on
    // whether the press fell within the image bounds.
    const bool inImage = PaintImageBufferX <= x && x <= PaintImageBufferXX && PaintImageBufferY <= y &&
                         y <= PaintImageBufferYY;
    Window_winset(inImage && PaintGID != -1 ? PaintGID : WindowGID, 0, 0);
  }
  // The pixel comes back in frame-memory order (A, B, G, R), not as a packed value.
  uint32_t pixel = 0;
  lrectread(x, y, x, y, &pixel);
  if (!GraphicsRGB) Window_winset(WindowGID, 0, 0);
  return px::load32(reinterpret_cast<const uint8_t*>(&pixel));
}

void PaintPlayFromDdr() {
  PaintSaveCurrentFrame();
  PaintWindowCloseAll();
  setAlternateFontMode(0);
  DdrStartPreview();
}

void PaintShowAction() {
  if (MaskMode == 1) return;
  if (PaintBoth == 1) {
    // Saved while PaintBoth is still 1, the state the canvas was drawn in, and cleared only then,
    // since the two displays exclude each other.
    if (!graphicsPage()) PaintSaveBuffers();
    PaintBoth = 0;
  }
  if (!graphicsPage()) saveWithPrevious(PaintShow);
  showChanged();
}

void PaintShowSourceAction() {
  // With the show image off and outside mask mode 1 there is nothing to redraw.
  if (MaskMode != 1 && PaintShow != 1) return;
  showChanged();
}

void PaintShowTranspAction() {
  // The lookup has to match the new transparency before the redraw below.
  if (!GraphicsRGB) p_buildMaskLookup(MaskColor, PaintShowTransp);
  PaintShowSourceAction();
}

void PaintBothAction() {
  if (MaskMode == 1) return;
  if (!graphicsPage()) saveWithPrevious(PaintBoth);
  // Cleared after the save, which needs PaintShow as it was when the canvas was drawn.
  PaintShow = 0;
  markMaskViewIfIndexed();
  refreshCanvas();
}

// Values 1 and 2 each toggle their own mask mode, and picking the other one switches straight
// across. With PaintShow at 1, picking 1 stores it and sets it to 0; picking 2 then puts back 1
// and enters mode 2; picking 2 again returns to mode 0.
void PaintMaskModeAction() {
  if (!graphicsPage()) PaintSaveBuffers();
  const int32_t value = PickFunction ? PickFunction->Value : 0;
  if (value == 1) {
    if (MaskMode == 1) {
      MaskMode = 0;
      PaintShow = maskDrawSavedShow;
    } else {
      MaskMode = 1;
      maskDrawSavedShow = PaintShow;
      PaintShow = 0;
      markMaskViewIfIndexed();
    }
  } else if (value == 2) {
    if (MaskMode == 2) {
      MaskMode = 0;
    } else {
      if (MaskMode == 1) PaintShow = maskDrawSavedShow;
      MaskMode = 2;
      copyFrame(PaintMaskSource, PaintDestination);
    }
  }
  if (graphicsPage()) {
    SaveBuffersMaskMode = MaskMode;
    p_updateStroke(20, 0, 0, 1);
    // With strokes present the redraw is left to the stroke update above.
    if (!paintStrokes) geometryRedisplay(1);
  } else {
    refreshCanvas();
  }
}

void MaskColorAction() {
  PaintSaveBuffers();
  // The colour picked for the mask arrives in PaintColor. Once taken, the brush gets its former
  // colour back, and the YUV form is computed again so that both agree.
  MaskColor = PaintColor;
  PaintColor = OldPaintColor;
  PaintColorYuv = RgbToYuvPack(OldPaintColor);
  if (!GraphicsRGB) {
    p_buildMaskLookup(MaskColor, PaintShowTransp);
    DisplayDestMaskModified = 1;
  }
  refreshCanvas();
}

void ReverseMask() {
  PaintSaveBuffers();
  MaskInMemory();
  reverseInMemory();
  refreshCanvas();
  // Unless locked, the button springs back, and the menu is drawn afterwards to show it.
  if (!PaintReverseMaskLock) PaintReverseMask = 0;
  MenuDisplay();
}

void PaintReverseMaskAction() { ReverseMask(); }

void PaintReverseMaskLockAction() { PaintReverseMask = 0; }

void ReverseMaskClip() {
  const int16_t cursor = CursorCurrent;
  CursorChange(0);
  PaintSaveCurrentFrame();
  // Loaded before the clip is inverted: read afterwards, the mask could arrive already inverted
  // and reverseInMemory would turn it back.
  MaskInMemory();
  p_reverseMaskClip(1, 1);
  reverseInMemory();
  refreshCanvas();
  CursorChange(cursor);
}

void PaintAutoMaskColour1() { pickAutoMaskColour(PaintAutoMaskWord1); }
void PaintAutoMaskColour2() { pickAutoMaskColour(PaintAutoMaskWord2); }
void PaintAutoMaskColour1Display() { autoMaskColourDisplay(PaintAutoMaskWord1); }
void PaintAutoMaskColour2Display() { autoMaskColourDisplay(PaintAutoMaskWord2); }

// Makes a mask from the brightness of the source image between those of the two picked colours.
// AutoMatte gets the bounds in rising order, so the order of picking is kept in invert: brightness
// 200 then 60 gives bounds 60 and 200 and a negative mask. Equal values are not inverted.
void PaintAutoMask() {
  auto luma = [](int32_t word) {
    const uint32_t packed = Palette ? px::load32(Palette + size_t(word) * 4) : 0;
    return int32_t(RgbToYuvPack(packed) >> 8 & 0xFF);
  };
  const int32_t l1 = luma(PaintAutoMaskWord1), l2 = luma(PaintAutoMaskWord2);
  const int32_t lower = l1 < l2 ? l1 : l2, upper = l1 < l2 ? l2 : l1;
  const bool invert = l2 < l1;
  // Strokes still on the screen have to reach the buffers before the source image is read.
  PaintSaveBuffers();
  copyFrame(PaintUndoMaskSave, PaintMask);
  const uint8_t* source = colourSourceImage(BrushColorSource);
  // The matte is computed on 24-bit pixels, while the paint buffers hold 32.
  IP_PixSizeChange_Buffer(source, IP_Buffer, 32, 24);
  AutoMatte(IP_Buffer, PaintMask, float(lower), float(upper), float(PaintAutoGainNumeric.Value));
  if (invert) IP_Negative_Buffer(PaintMask, PaintMask);
  // The matte is moved to IP_Buffer so that widening it back to 32 bits reads from one buffer and
  // writes to another.
  std::memcpy(IP_Buffer, PaintMask, size_t(FrameByteSize));
  IP_PixSizeChange_Buffer(IP_Buffer, PaintMask, 24, 32);
  copyFrame(PaintMaskSource, PaintDestination);
  markMaskViewIfIndexed();
  if (graphicsPage())
    geometryRedisplay(0);
  else
    PaintPrepareNow();
  PaintMaskInMemory = 1;
  MaskModified = 1;
}
