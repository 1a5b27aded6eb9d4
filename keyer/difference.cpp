/*
 * Builds a matte from the per-pixel difference between a front and a back picture, in RGB or YUV,
 * and previews, tunes and renders it. A selection points the picture variables at the frame
 * buffers and marks them unloaded; each frame then passes through load, YUV conversion when that
 * space is on, difference picture and matte, in that order. Tolerance, softness and the channel
 * switches act through DifferenceMatteTable, gain and lift through DifferenceOutputTable, so a
 * changed setting shows only after its table is rebuilt and the matte recomputed. The pixel loops
 * run in MpFork workers that read `job` and the tables. The menu table at the end binds fields and
 * buttons to these steps, and DifferenceProcess repeats them over a range of frames into the
 * destination clip.
 */
#include "keyer/difference.h"

#include <algorithm>
#include <cstring>

#include "base/clock.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "ddr/ddr_process.h"
#include "effects/filter.h"
#include "effects/module.h"
#include "effects/timeline.h"
#include "frames/frames.h"
#include "frames/memory.h"
#include "imgproc/ip_colour.h"
#include "imgproc/mp.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"

// 1 compares the YUV copies; any other value compares the RGB pictures. It also selects which
// three channels, gain and lift are in force.
int32_t DifferenceSpace = 1;
int32_t DifferenceShow = 2;
int32_t DifferenceInputMode = 0;
int32_t DifferenceEnable[DiffChannels] = {1, 1, 1, 1, 1, 1};
NumericRecord DifferenceTolerance[DiffChannels] = {
    {{0}, {0}, {255}, 1}, {{0}, {0}, {255}, 1}, {{0}, {0}, {255}, 1},
    {{0}, {0}, {255}, 1}, {{0}, {0}, {255}, 1}, {{0}, {0}, {255}, 1}};
NumericRecord DifferenceSoftness[DiffChannels] = {
    {{255}, {0}, {1000}, 1}, {{255}, {0}, {1000}, 1}, {{255}, {0}, {1000}, 1},
    {{255}, {0}, {1000}, 1}, {{255}, {0}, {1000}, 1}, {{255}, {0}, {1000}, 1}};
NumericRecord DifferenceGain[2] = {{{100}, {-10000}, {10000}, 1}, {{100}, {-10000}, {10000}, 1}};
NumericRecord DifferenceLift[2] = {{{0}, {-10000}, {10000}, 1}, {{0}, {-10000}, {10000}, 1}};
NumericRecord DifferenceFrame = {{1}, {1}, {10000}, 1};
NumericRecord DifferenceFrames = {{1}, {1}, {1000}, 1};

// These point at the buffers FrameA to FrameH from startSelection on and are not freed here. They
// are null before the first selection, which is why the compute and draw functions test them.
uint8_t *DifferenceFront = nullptr, *DifferenceBack = nullptr, *DifferenceBackground = nullptr,
        *DifferenceResult = nullptr, *DifferenceComposite = nullptr, *DifferencePicture = nullptr,
        *DifferenceFrontYUV = nullptr, *DifferenceBackYUV = nullptr;
// One byte for each front value, back value and slot, at (front * 256 + back) * 3 + slot. Front 2,
// back 5, slot 1 is entry 517 * 3 + 1 = 1552.
uint8_t DifferenceMatteTable[DifferenceMatteTableSize];
uint8_t DifferenceOutputTable[256 * 3];
// Absolute difference indexed by a - b + 255, so the range -255..255 maps to 0..510 without a
// negative index.
uint8_t DifferenceTable[511];
// Number of the frame each YUV copy was made from, or -1 for none. DifferenceComputePicture
// compares it with the loaded frame to avoid converting the same picture twice.
int32_t DifferenceFrontYUVFrame = -1, DifferenceBackYUVFrame = -1;
// The saved inputs of the last selection, one set for each input mode: 0 without a background
// clip, 1 with one. DifferenceSame brings back the set of the mode now in force.
ClipSet DifferenceClipSet[2]{};
// ClipSelectInd gets the address of this variable, not its value, so inputModeChanged can alter
// the roles while the pick is still running.
int16_t DifferenceClipSelectMask = 0x23;
Viewer* DifferenceViewer = nullptr;

char DifferenceDirectory[DifferencePathSize] = "";
char DifferenceExtension[LibraryExtensionSize] = "diff";
char DifferenceFileName[LibraryPathSize] = "Untitled";

// The load, save and remove descriptors share one file name, directory and extension, so a name
// set through one of them is also the name the other two see.
LibraryDescriptor DifferenceLibraryLoad = {{DifferenceFileName, LibraryPathSize, 0, DifferenceLoad},
                                           DifferenceDirectory, DifferenceExtension};
LibraryDescriptor DifferenceLibrarySave = {{DifferenceFileName, LibraryPathSize, 0, DifferenceSave},
                                           DifferenceDirectory, DifferenceExtension};
LibraryDescriptor DifferenceLibraryRemove = {
    {DifferenceFileName, LibraryPathSize, 0, [](char* name) { LibraryRemoveAll(name); }}, DifferenceDirectory,
    DifferenceExtension};

namespace {

constexpr int MessageSelected = 340, MessageProgress = 341, MessageReset = 342;
constexpr int ErrorInterrupted = 5;
// Byte position of each slot within a 3-byte pixel, first for RGB, then for YUV. RGB pixels are
// stored blue first, so slot 0 (DiffR) is byte 2; in a YUV pixel slot 0 (DiffY) is byte 1.
constexpr int32_t SlotByte[2][3] = {{2, 1, 0}, {1, 0, 2}};

// What the workers of one fork read: set before it, constant during it.
struct Job {
  const uint8_t *a, *b;
  uint8_t* out;
  // Byte position of slots 0 to 2, read by matteWorker. differenceWorker treats all bytes alike
  // and ignores it.
  int32_t bytes[3];
};
Job job;

// Works on bytes, not pixels, because the same table serves every component. A share starting at
// pixel 1000 with 500 pixels covers bytes 3000 to 4499. With a = 10 and b = 30 the index is 235
// and the result 20.
void differenceWorker() {
  int32_t first = 0, count = 0;
  MpForkInfo(&first, &count);
  const size_t from = size_t(first) * 3, to = from + size_t(count) * 3;
  const uint8_t *a = job.a, *b = job.b;
  uint8_t* out = job.out;
  for (size_t i = from; i < to; ++i) out[i] = DifferenceTable[a[i] - b[i] + 255];
}

// Looks up each of the three components with its own slot of the matte table and keeps the
// largest, so one component that differs enough is sufficient to raise the matte. The result then
// goes through gain and lift and is written to all three bytes as grey.
void matteWorker() {
  int32_t first = 0, count = 0;
  MpForkInfo(&first, &count);
  const uint8_t *a = job.a + size_t(first) * 3, *b = job.b + size_t(first) * 3;
  uint8_t* out = job.out + size_t(first) * 3;
  const int32_t b0 = job.bytes[0], b1 = job.bytes[1], b2 = job.bytes[2];
  const uint8_t* t = DifferenceMatteTable;
  for (int32_t p = 0; p < count; ++p, a += 3, b += 3, out += 3) {
    const uint8_t c0 = t[(a[b0] * 256 + b[b0]) * 3];
    const uint8_t c1 = t[(a[b1] * 256 + b[b1]) * 3 + 1];
    const uint8_t c2 = t[(a[b2] * 256 + b[b2]) * 3 + 2];
    const uint8_t m = std::max(c0, std::max(c1, c2));
    // The three bytes of an output table entry are equal, so reading the first of them is enough.
    out[0] = out[1] = out[2] = DifferenceOutputTable[m * 3];
  }
}

// The pair of pictures the current space compares.
const uint8_t* frontSource() { return DifferenceSpace == 1 ? DifferenceFrontYUV : DifferenceFront; }
// In YUV space this is the converted copy, which is only as fresh as the last
// DifferenceComputePicture. Loading a new frame without that call would leave the matte working on
// the previous picture.
const uint8_t* backSource() { return DifferenceSpace == 1 ? DifferenceBackYUV : DifferenceBack; }

// A reference into the menu field, so assigning to it also moves the number the field shows.
// Frames are counted from 1 here, while clip entries count from 0.
int32_t& current() { return DifferenceFrame.Value; }
int32_t last() { return DifferenceFrames.Value; }

void redrawViewer() {
  if (DifferenceViewer && ViewingGetCurrentViewer() == DifferenceViewer) ViewingDraw(1);
}

// The frame of `clip` for the current frame: entry n - 1, or its last entry past its end.
int32_t clipFrame(const ClipStruct* clip) {
  // -1 for a missing or empty clip makes loadRole return early and keep the buffer as it is. With
  // a 10-frame clip, current frame 15 gives entry 9.
  if (!clip || clip->Frames <= 0 || !clip->Frame) return -1;
  const int32_t i = std::clamp(current() - 1, 0, clip->Frames - 1);
  return clip->Frame[i].No;
}

// `loaded` is the caller's record of the frame in the buffer, passed by reference. A frame already
// there is not read again, so holding on the last entry of a short clip costs no reads.
void loadRole(const ClipStruct* clip, uint8_t* buffer, int32_t& loaded) {
  const int32_t no = clipFrame(clip);
  if (no < 0 || !buffer || no == loaded) return;
  // A read that fails part-way leaves the buffer holding no known frame.
  loaded = -1;
  // The number is recorded only after ReadFrame has returned. If it throws, `loaded` stays -1 and
  // the next call reads again instead of trusting a half-filled buffer.
  ReadFrame(no, buffer);
  loaded = no;
}

void loadFront() { loadRole(FrontClipPtr, DifferenceFront, CurrentFrontFrame); }

// Loads the frame, computes the difference picture and the matte and shows them.
void showFrame() {
  DifferenceLoadFrame();
  DifferenceComputeMatte();
  MenuUpdate(&DifferenceFrame, 1);
  redrawViewer();
}

// The shorter clip holds its last frame for the rest of the range. The result is at least 1, so
// the frame field always has a valid range even without clips.
int32_t longerClip() {
  const int32_t f = FrontClipPtr ? FrontClipPtr->Frames : 0, b = BackClipPtr ? BackClipPtr->Frames : 0;
  return std::max({f, b, 1});
}

// Steps 2 to 4 of a selection, shared with a reuse of the last inputs.
void startSelection() {
  // The order matters below: the frame range is set before the current frame is clamped to it, and
  // the buffers, the tables and the -1 frame numbers must be in place before the first load and
  // matte.
  MessageDisplay(MessageSelected);
  current() = FrontFrame + 1;
  DifferenceFrames.Value = longerClip();
  // The last-frame field may hold any length the clips have, not only its first bound.
  DifferenceFrames.Max = std::max(1000, DifferenceFrames.Value);
  DifferenceFrame.Max = DifferenceFrames.Value;
  current() = std::clamp(current(), 1, DifferenceFrame.Max);
  DifferenceFront = FrameA, DifferenceBack = FrameB, DifferenceBackground = FrameC;
  DifferenceResult = FrameD, DifferenceComposite = FrameE, DifferencePicture = FrameF;
  DifferenceFrontYUV = FrameG, DifferenceBackYUV = FrameH;
  // With input mode 0 no clip is ever loaded into the background, so the composite would otherwise
  // show whatever the buffer held before. Clearing it puts the front over black.
  if (DifferenceBackground) std::memset(DifferenceBackground, 0, size_t(FrameByteSize));
  DifferenceFrontYUVFrame = DifferenceBackYUVFrame = -1;
  if (DifferenceViewer) ViewingSetViewer(DifferenceViewer);
  ViewingKeyboardSet(nullptr, DifferenceViewerEvent);
  VuSetBuffer(DifferenceFront);
  DifferenceBuildOutputTable();
  DifferenceBuildMatteTable();
  DifferenceBuildDifferenceTable();
  // Forces the next load to read its frames: the buffers were just assigned and their contents are
  // not known to match any frame number.
  CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
  DifferenceLoadFrame();
  DifferenceComputeMatte();
  CursorChange(1);
}

void drawPicture(const uint8_t* picture, int16_t tile) {
  if (picture) lrectwriteBuffer(picture, tile, 24);
}

// The picture a show mode other than the composite puts on the screen.
const uint8_t* shownPicture() {
  switch (DifferenceShow) {
    case 0: return DifferenceFront;
    case 1: return DifferenceBack;
    case 4: return DifferencePicture;
    // Modes 2 and 3 both land here, but DifferenceDisplay handles 3 itself, so in practice this is
    // the matte.
    default: return DifferenceResult;
  }
}

// A press inside the picture area of the screen.
bool insidePicture(int16_t x, int16_t y) {
  return x >= ViewingFrameBufferX && x <= ViewingFrameBufferXX && y >= ViewingFrameBufferY &&
         y <= ViewingFrameBufferYY;
}

// The frame pixel drawPicture puts at screen point (sx, sy) for the current tile, or false
// off the drawn picture. The pictures are written at the frame area, not through the viewer's
// zoom and pan, so the pen is mapped the same way to read the pixel shown under it.
bool drawnPixel(int16_t sx, int16_t sy, int32_t& x, int32_t& y) {
  // Outside the frame area there is no picture under the pen. Inside it dx and dy are never
  // negative, so before panning only the upper ends need the test at the end.
  if (sx < FrameBufferX || sx > FrameBufferXX || sy < FrameBufferY || sy > FrameBufferYY) return false;
  const int32_t dx = sx - FrameBufferX, dy = sy - FrameBufferY;
  x = dx, y = dy;
  switch (Tiles ? TileCurrent : 0) {
    // A 24-bit pan window starts on a multiple of 4 pixels.
    case 1: x = dx + TilePanX / 4 * 4, y = dy + TilePanY; break;
    // The picture is drawn at half size in this tile, so screen offset (100, 40) shows pixel (200,
    // 80).
    case 2: x = 2 * dx, y = 2 * dy; break;
    case 4: x = dx + FrameWidth / 2; break;
    case 5: y = dy + FrameHeight / 2; break;
    case 6: x = dx + FrameWidth / 2, y = dy + FrameHeight / 2; break;
    default: break;
  }
  return x < FrameWidth && y < FrameHeight;
}

// The difference picture's byte of `slot` under the pointer, or -1 off the picture.
int32_t sampledByte(int32_t slot) {
  int32_t x = 0, y = 0;
  if (!DifferencePicture || !drawnPixel(PointerX, PointerY, x, y)) return -1;
  // Rows are packed without padding at 3 bytes a pixel, and the slot is turned into a byte
  // position for the current space before it is added.
  return DifferencePicture[(size_t(y) * size_t(FrameWidth) + size_t(x)) * 3 + size_t(DifferenceSlotByte(slot))];
}

// The slot of a channel in the current space, or -1 when the channel belongs to the other.
int32_t slotOf(int32_t channel) {
  const int32_t s = channel - (DifferenceSpace == 1 ? DiffY : DiffR);
  return s >= 0 && s < 3 ? s : -1;
}

void tableChanged(int32_t channel) {
  // A disabled channel contributes 0 to the matte whatever its tolerance and softness are, so
  // nothing needs recomputing until it is switched on again.
  if (!DifferenceEnable[channel]) return;
  DifferenceBuildMatteTable();
  DifferenceComputeMatte();
  redrawViewer();
}

// The sampling loop of either button: `press` runs once when the pen goes down inside the
// picture, `sample` for every new position there with the byte under it; each returns true
// when it changed the setting.
template <class Press, class Sample>
void sampleLoop(int32_t channel, Press press, Sample sample) {
  // The field and both swatches of the channel show the change at once.
  auto show = [channel] {
    MenuUpdate(&DifferenceTolerance[channel], 1);
    MenuUpdate(&DifferenceSoftness[channel], 1);
  };
  CursorChange(10);
  PointerWaitOn();
  const int32_t slot = std::max(slotOf(channel), 0);
  if (insidePicture(PointerX, PointerY)) {
    press();
    show();
    // The matte follows the value the press sets, even when no sampled byte changes it.
    tableChanged(channel);
  }
  // Starting values off the picture make the first position read count as new, so a press without
  // movement is sampled too.
  int16_t x = -1, y = -1;
  while (PointerRead()) {
    if (PointerX == x && PointerY == y) continue;
    x = PointerX, y = PointerY;
    if (!insidePicture(x, y)) continue;
    const int32_t p = sampledByte(slot);
    // A sample that leaves the setting alone is dropped here, which spares rebuilding the 65536
    // entries of each slot and running the matte over the whole frame again.
    if (p < 0 || !sample(p)) continue;
    show();
    tableChanged(channel);
  }
  CursorChange(1);
}

void drawSwatch(int32_t level) {
  // Tolerance plus softness can reach 1255, so the level is limited before it is packed three
  // times into one grey colour word.
  const int32_t v = std::clamp(level, 0, 255);
  cpack(uint32_t(v) | uint32_t(v) << 8 | uint32_t(v) << 16);
  rectfi(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight, ButtonCanvasTop);
}

// Swatch display functions take no arguments. The channel comes from the Value column of the row
// being drawn, so that column has to hold the same channel as the row's data pointer.
int32_t rowChannel() { return MenuItem && MenuItem->Function ? MenuItem->Function->Value : 0; }

// Shows frames one by one in the given direction until the range ends or the pointer is pressed.
// The pointer is polled after a frame is shown, so playing moves at least one frame unless it
// starts at the end, and a press stops on the frame in view.
void play(int32_t step) {
  PointerWaitOff();
  for (;;) {
    const int32_t next = current() + step;
    if (next < 1 || next > last()) break;
    current() = next;
    showFrame();
    if (PointerRead()) break;
  }
}

// The composite of the current frame, drawn and read back over the frame's tiles.
void readComposite() {
  // Drawn into the back buffer and read from there.
  frontbuffer(0);
  backbuffer(1);
  readsource(SRC_BACK);
  GraphicsFrameMask();
  if (Tiles) {
    // Tiles 3 to 6 show the four quarters of the frame, at offsets (0, 0), half the width, half
    // the height, and both. Each one is read back before the next is drawn in the same place, and
    // together they fill the composite buffer.
    for (int16_t mode = 3; mode <= 6; ++mode) {
      DifferenceDrawComposite(mode);
      lrectreadBuffer(DifferenceComposite, mode, 24);
    }
  } else {
    DifferenceDrawComposite(int16_t(TileCurrent));
    lrectreadBuffer(DifferenceComposite, int16_t(TileCurrent), 24);
  }
}

ProcessTimer timer;

// Front, back and destination; with a background also the matte role.
int16_t selectMask() { return DifferenceInputMode == 1 ? 0x27 : 0x23; }

}  // namespace

int32_t DifferenceSlotChannel(int32_t slot) { return (DifferenceSpace == 1 ? DiffY : DiffR) + slot; }
int32_t DifferenceSlotByte(int32_t slot) { return SlotByte[DifferenceSpace == 1 ? 1 : 0][slot]; }

// ---- configuration and start-up ----

void DifferencePath() {
  // A missing argument keeps the default. The sizes passed are those of the target arrays, so they
  // stay right if an array is resized.
  if (EvalChar[1])
    ConfigCopyArgument(DifferenceDirectory, sizeof DifferenceDirectory, EvalChar[1], "Difference", "directory");
  if (EvalChar[2])
    ConfigCopyArgument(DifferenceExtension, sizeof DifferenceExtension, EvalChar[2], "Difference", "extension");
}

const ConfigCommand DifferenceConfigCommands[] = {{"Difference", 2, 0, DifferencePath}, {nullptr, 0, 0, nullptr}};
int DifferenceConfig(const char* line) { return ConfigParseCommands(line, DifferenceConfigCommands); }

void DifferenceInit() {
  DifferenceViewer = ViewingOpen();
  ViewingSetDisplayFunction(DifferenceDisplay);
}

void DifferenceUnInit() {}

// ---- tables and kernels ----

void DifferenceBuildDifferenceTable() {
  // Entry 255 is a difference of 0; both ends, 0 and 510, give 255.
  for (int i = 0; i < 511; ++i) DifferenceTable[i] = uint8_t(i < 255 ? 255 - i : i - 255);
}

// Turns the settings of the three channels of the current space into a ramp: 0 up to the
// tolerance, 255 beyond tolerance plus softness, linear between. It must be rebuilt when the space
// changes as well, since the slots then stand for other channels.
void DifferenceBuildMatteTable() {
  for (int32_t slot = 0; slot < 3; ++slot) {
    const int32_t c = DifferenceSlotChannel(slot);
    const int32_t t = DifferenceTolerance[c].Value, s = DifferenceSoftness[c].Value, on = DifferenceEnable[c];
    // Softness 0 would divide by zero; with it every difference is either within the tolerance or
    // beyond the ramp, so the factor is never used. Tolerance 10 and softness 51 give 5, and a
    // difference of 30 becomes 20 * 5 = 100.
    const float k = s > 0 ? 255.0f / float(s) : 0.0f;
    for (int32_t i = 0; i < 256; ++i)
      for (int32_t j = 0; j < 256; ++j) {
        const int32_t d = i > j ? i - j : j - i;
        int32_t v = 0;
        if (!on || d <= t) v = 0;
        else if (d > t + s) v = 255;
        else v = int32_t(float(d - t) * k);
        DifferenceMatteTable[(i * 256 + j) * 3 + slot] = uint8_t(std::clamp(v, 0, 255));
      }
  }
}

// Lift is added before gain is applied as a percentage, then the result is limited to a byte.
// Matte 100 with lift 20 and gain 150 gives 180; lift -255 with gain -100 inverts the matte, 0
// becoming 255 and 255 becoming 0.
void DifferenceBuildOutputTable() {
  const int32_t space = DifferenceSpace == 1 ? 1 : 0;
  const int64_t g = DifferenceGain[space].Value, l = DifferenceLift[space].Value;
  for (int32_t i = 0; i < 256; ++i) {
    const int64_t v = std::clamp<int64_t>((i + l) * g / 100, 0, 255);
    DifferenceOutputTable[i * 3] = DifferenceOutputTable[i * 3 + 1] = DifferenceOutputTable[i * 3 + 2] = uint8_t(v);
  }
}

// Brings the YUV copies up to date and computes the picture the sampling tools read. Because of
// the first task it has to run before DifferenceComputeMatte whenever a frame or the space has
// changed.
void DifferenceComputePicture() {
  if (!DifferenceFront || !DifferenceBack || !DifferencePicture) return;
  if (DifferenceSpace == 1) {
    if (!DifferenceFrontYUV || !DifferenceBackYUV) return;
    CursorBusy();
    // A negative number means no copy exists yet. Copies are not refreshed while RGB is in use, so
    // a switch back to YUV converts again only if the loaded frame has changed meanwhile.
    if (DifferenceFrontYUVFrame < 0 || DifferenceFrontYUVFrame != CurrentFrontFrame) {
      IP_YUV_Buffer(DifferenceFront, DifferenceFrontYUV);
      DifferenceFrontYUVFrame = CurrentFrontFrame;
    }
    if (DifferenceBackYUVFrame < 0 || DifferenceBackYUVFrame != CurrentBackFrame) {
      IP_YUV_Buffer(DifferenceBack, DifferenceBackYUV);
      DifferenceBackYUVFrame = CurrentBackFrame;
    }
  }
  job = Job{frontSource(), backSource(), DifferencePicture, {0, 0, 0}};
  MpFork(differenceWorker, FramePixelSize, 0);
}

// Recomputes the matte from the pictures and tables as they stand and rebuilds neither. Callers
// that changed a setting build its table first.
void DifferenceComputeMatte() {
  const uint8_t *a = frontSource(), *b = backSource();
  if (!a || !b || !DifferenceResult) return;
  job = Job{a, b, DifferenceResult, {DifferenceSlotByte(0), DifferenceSlotByte(1), DifferenceSlotByte(2)}};
  MpFork(matteWorker, FramePixelSize, 0);
}

// For changes that touch everything, such as a new space or a reset. The picture comes first
// because it supplies the YUV copies, and both tables must be ready before the matte is run.
void DifferenceRecomputeAll() {
  DifferenceComputePicture();
  DifferenceBuildMatteTable();
  DifferenceBuildOutputTable();
  DifferenceComputeMatte();
  redrawViewer();
}

// ---- selection and frames ----

void DifferenceStart() { startSelection(); }

void DifferenceSelect() {
  DifferenceClipSelectMask = selectMask();
  if (!ClipSelectInd(&DifferenceClipSelectMask, 6)) ErrorAbort();
  // Saved only after the pick succeeded, so an aborted selection leaves the earlier set for
  // DifferenceSame.
  ClipSetSave(&DifferenceClipSet[DifferenceInputMode == 1 ? 1 : 0]);
  DifferenceStart();
}

// The inputs come back from the saved set: the desktop is asked for the destination only.
void DifferenceSame() {
  if (!ClipSelect(0x20, 6)) ErrorAbort();
  ClipSetFind(&DifferenceClipSet[DifferenceInputMode == 1 ? 1 : 0]);
  DifferenceStart();
}

namespace {
// A change of input mode while the desktop picks the inputs starts the pick again with the
// new roles, which it reads from the mask it was given.
void inputModeChanged() {
  const int16_t mask = selectMask();
  if (ClipSelectFlag && mask != DifferenceClipSelectMask) ClipSelectResetFlag = 1;
  DifferenceClipSelectMask = mask;
}
}  // namespace

void DifferenceLoadFrame() {
  loadFront();
  loadRole(BackClipPtr, DifferenceBack, CurrentBackFrame);
  // Without a background clip in the selection the matte clip pointer is left alone, and the
  // buffer keeps the black written at the start.
  if (DifferenceInputMode == 1) loadRole(MatteClipPtr, DifferenceBackground, CurrentMatteFrame);
  DifferenceComputePicture();
}

// ---- display ----

void DifferenceDrawComposite(int16_t tile) {
  wmpack(0x00ffffff);
  drawPicture(DifferenceBackground, tile);
  // The matte into alpha only: its first byte shifted to the alpha byte of each word.
  wmpack(0xff000000);
  pixmode(PM_SHIFT, 24);
  drawPicture(DifferenceResult, tile);
  pixmode(PM_SHIFT, 0);
  wmpack(0x00ffffff);
  blendfunction(BF_DA, BF_MDA);
  drawPicture(DifferenceFront, tile);
  // Blending and the write mask are lasting graphics state; left as they were, later drawing would
  // be mixed with the alpha or lose its alpha writes.
  blendfunction(BF_ONE, BF_ZERO);
  wmpack(0xffffffff);
}

void DifferenceDisplay() {
  if (DifferenceShow == 3) {
    DifferenceDrawComposite(int16_t(TileCurrent));
  } else {
    wmpack(0x00ffffff);
    drawPicture(shownPicture(), int16_t(TileCurrent));
    wmpack(0xffffffff);
  }
  ViewingKeyboardSet(nullptr, DifferenceViewerEvent);
}

void DifferenceViewerEvent(int16_t device) {
  // F1 to F4 show front, back, composite and matte; the last two are swapped against the mode
  // numbers. The difference picture, mode 4, has no key here.
  static constexpr int32_t Modes[4] = {0, 1, 3, 2};
  if (device < F1KEY || device > F4KEY) return;
  DifferenceShow = Modes[device - F1KEY];
  if (DifferenceShow >= 2) DifferenceComputeMatte();
  MenuUpdate(&DifferenceShow, 1);
  redrawViewer();
}

// ---- processing ----

void DifferenceProcess() {
  PointerWaitOff();
  // The range is fixed before the loop because the loop itself moves the current frame. It runs
  // from the current frame, not from 1, and is empty when the last frame lies before it.
  const int32_t first = current(), final = last();
  ReelAllocateClip(DestinationReel, 0, DestinationClip);
  DdrProcessBegin();
  CursorBusy();
  ProcessTimerStart(&timer, std::max(final - first + 1, 0));
  // Ends the run for the clip and the recorder. It must happen once on each way out: after the
  // last frame, on an interrupt, or on an error.
  auto finish = [&] {
    ReelCenterClip(DestinationReel, DestinationClip, 0);
    DdrProcessEnd(0, DestinationClipPtr ? DestinationClipPtr->Frames : 0);
  };
  bool interrupted = false;
  try {
    for (int32_t n = first; n <= final; ++n) {
      // The frame is taken before its entry is added: a full store ends the run through the
      // store's no-frame handler with the frames written so far. The entry names the frame at
      // once, so that an error raised while it is loaded or written leaves it in the clip, not
      // lost behind a black entry. A clip missing or unable to take the entry leaves no frame
      // taken.
      if (!DestinationClipPtr) FramesNoFrameHandler();
      const int32_t no = allocFreeFrame();
      if (no < 0) FramesNoFrameHandler();
      ModuleAddResultEntry(no);
      current() = n;
      DifferenceLoadFrame();
      DifferenceComputeMatte();
      if (DifferenceShow == 3) {
        readComposite();
        WriteFrame(no, DifferenceComposite);
      } else {
        WriteFrame(no, DifferenceResult);
      }
      ProcessTime(&timer);
      // Totals are relative to the start of the run: from frame 5 to 14, frame 7 is reported as 3
      // of 10.
      MessageDisplay(MessageProgress, final - first + 1, n - first + 1, timer.minutesLeft, timer.secondsLeft);
      MenuUpdate(&DifferenceFrame, 1);
      if (FrameBufferY < ViewingFrameBufferY) MenuDisplay();
      else redrawViewer();
      DdrProcessRecordFrame(DifferenceResult, n - 1);
      if (PointerRead()) {
        // Set before finish so that the handler below does not end the run a second time, whether
        // the exception comes from finish, the reload or the final Error.
        interrupted = true;
        finish();
        CursorChange(1);
        DifferenceLoadFrame();
        DifferenceComputeMatte();
        Error(ErrorInterrupted);
      }
    }
  } catch (...) {
    // An interrupt has ended the run already; any other error ends it here.
    if (!interrupted) {
      finish();
      CursorChange(1);
    }
    throw;
  }
  finish();
  DifferenceLoadFrame();
  DifferenceComputeMatte();
  CursorChange(1);
}

// ---- reset, navigation and the time line ----

void DifferenceResetSettings() {
  for (int c = 0; c < DiffChannels; ++c) {
    DifferenceEnable[c] = 1;
    DifferenceTolerance[c].Value = 0;
    DifferenceSoftness[c].Value = 255;
  }
  for (int s = 0; s < 2; ++s) DifferenceGain[s].Value = 100, DifferenceLift[s].Value = 0;
}

void DifferenceReset() {
  MessageDisplay(MessageReset);
  // A refusal leaves settings, tables and pictures untouched.
  if (!MenuCheckConfirm(nullptr)) return;
  DifferenceResetSettings();
  DifferenceRecomputeAll();
  MenuDisplay();
}

void DifferenceFirst() {
  current() = 1;
  showFrame();
}

void DifferenceLast() {
  current() = std::max(last(), 1);
  showFrame();
}

void DifferenceStepBackward() {
  if (current() <= 1) return;
  --current();
  showFrame();
}

void DifferenceStepForward() {
  if (current() >= last()) return;
  ++current();
  showFrame();
}

void DifferenceBackward() { play(-1); }
void DifferenceForward() { play(1); }

// While the pen is dragged only the front picture is loaded and shown, which skips the back clip,
// the conversion and the matte. The full chain runs once at the end through showFrame.
void DifferenceTimeLine() {
  const int32_t left = PickItem ? PickItem->ScreenX : 0, width = PickItem ? PickItem->Width : 1;
  if (DifferenceViewer) DifferenceViewer->DisplayFunction = [] {
      wmpack(0x00ffffff);
      drawPicture(DifferenceFront, int16_t(TileCurrent));
      wmpack(0xffffffff);
    };
  // The module's display comes back however the scrub ends, a failed read included.
  struct RestoreDisplay {
    ~RestoreDisplay() {
      if (DifferenceViewer) DifferenceViewer->DisplayFunction = DifferenceDisplay;
    }
  } restore;
  int16_t x = PointerX;
  bool first = true;
  while (PointerRead()) {
    // The first pass is let through even without movement, so a plain click on the time line also
    // moves the frame.
    if (!first && PointerX == x) continue;
    first = false;
    x = PointerX;
    const int32_t f = std::clamp(FilterTimeLineFrame(x, left, width, std::max(last(), 1)), 1, std::max(last(), 1));
    if (f == current()) continue;
    current() = f;
    loadFront();
    MenuUpdate(&DifferenceFrame, 1);
    redrawViewer();
  }
  // The guard object acts only when the function returns, which is too late for the redraw inside
  // showFrame; without this line the last redraw would show the plain front.
  if (DifferenceViewer) DifferenceViewer->DisplayFunction = DifferenceDisplay;
  showFrame();
}

void DifferenceDisplayTimeLine() {
  // With one frame the marker stands at the left edge.
  const int16_t offset =
      TimeLineMarkerOffset(current(), 1, last(), ButtonCanvasLeft, ButtonCanvasRight);
  const int16_t x = int16_t(ButtonCanvasLeft + offset);
  uint8_t colour = 0;
  if (MenuItem) colour = MenuItem->Status == 1 ? MenuItem->ActiveColor : MenuItem->InActiveColor;
  cpack(MenuColors[colour].Display);
  rectfi(x, ButtonCanvasBottom, x + 4, ButtonCanvasTop);
}

// ---- sampling ----

void DifferenceSampleTolerance(int32_t channel) {
  NumericRecord& t = DifferenceTolerance[channel];
  sampleLoop(
      channel, [&] { t.Value = 0; },
      [&](int32_t p) {
        if (p <= t.Value) return false;
        t.Value = std::min(p, t.Max);
        return true;
      });
}

// Finds the smallest difference above the tolerance, so that the ramp ends there. With tolerance
// 10 the press sets 255; sample 60 gives softness 50, then 40 gives 30, and 55 is ignored as
// already beyond the ramp. Samples within the tolerance are skipped, which keeps the softness at 1
// or more.
void DifferenceSampleSoftness(int32_t channel) {
  NumericRecord& s = DifferenceSoftness[channel];
  const int32_t t = DifferenceTolerance[channel].Value;
  sampleLoop(
      channel, [&] { s.Value = 255; },
      [&](int32_t p) {
        if (p <= t || p >= t + s.Value) return false;
        s.Value = p - t;
        return true;
      });
}

// ---- menu table ----

namespace {

constexpr uint32_t Button = MENU_BUTTON, Toggle = MENU_TOGGLE, Int = MENU_INT;

// The menu hands over only a code, so the channel is fixed as a template argument, one function
// for each. Softness fields use it too, as both swatches depend on the tolerance.
template <int C>
void toleranceChanged(int32_t code) {
  if (code == 0 || code == 1) return;
  // The swatches of the channel follow the field.
  MenuUpdate(&DifferenceTolerance[C], 1);
  MenuUpdate(&DifferenceSoftness[C], 1);
  tableChanged(C);
}
// Does not go through tableChanged, which returns at once for a disabled channel: switching a
// channel off must rebuild the table as well, to remove its share from the matte.
template <int C>
void enableChanged() {
  DifferenceBuildMatteTable();
  DifferenceBuildOutputTable();
  DifferenceComputeMatte();
  redrawViewer();
}
template <int C>
void sampleTolerance() { DifferenceSampleTolerance(C); }
template <int C>
void sampleSoftness() { DifferenceSampleSoftness(C); }

void gainChanged(int32_t code) {
  if (code == 0 || code == 1) return;
  DifferenceBuildOutputTable();
  DifferenceComputeMatte();
  redrawViewer();
}

void frameChanged(int32_t code) {
  if (code == 0 || code == 1) return;
  showFrame();
}

void showChanged() {
  DifferenceComputeMatte();
  redrawViewer();
}
void showOnly() { redrawViewer(); }

void spaceChanged() { DifferenceRecomputeAll(); }

void toleranceSwatch() { drawSwatch(DifferenceTolerance[rowChannel()].Value); }
// Shows the level at which the matte becomes full, tolerance plus softness, next to the tolerance
// swatch that shows where it begins.
void softnessSwatch() {
  const int32_t c = rowChannel();
  drawSwatch(DifferenceTolerance[c].Value + DifferenceSoftness[c].Value);
}

void nothing() {}

// Writes the six rows of one setting, naming them by joined strings: suffix "Tolerance" gives
// "DifferenceRTolerance" and so on. Each row repeats its channel as data index, template argument
// and value, and the three have to agree.
#define DIFF_CHANNEL_ROWS(suffix, kind, data, action, display)                                           \
  {"Difference" "R" suffix, kind, 0x226, &data[DiffR], action<DiffR>, nullptr, DiffR, display, MenuPickRect, nullptr}, \
  {"Difference" "G" suffix, kind, 0x226, &data[DiffG], action<DiffG>, nullptr, DiffG, display, MenuPickRect, nullptr}, \
  {"Difference" "B" suffix, kind, 0x226, &data[DiffB], action<DiffB>, nullptr, DiffB, display, MenuPickRect, nullptr}, \
  {"Difference" "Y" suffix, kind, 0x226, &data[DiffY], action<DiffY>, nullptr, DiffY, display, MenuPickRect, nullptr}, \
  {"Difference" "U" suffix, kind, 0x226, &data[DiffU], action<DiffU>, nullptr, DiffU, display, MenuPickRect, nullptr}, \
  {"Difference" "V" suffix, kind, 0x226, &data[DiffV], action<DiffV>, nullptr, DiffV, display, MenuPickRect, nullptr}
// As above, but the channel letter ends the name, as in "DifferenceSampleTolR", and the action
// takes no code because these are buttons.
#define DIFF_SAMPLE_ROWS(prefix, data, action, display)                                                        \
  {prefix "R", Button, 0x21a, &data[DiffR], action<DiffR>, nullptr, DiffR, display, MenuPickRect, nullptr},               \
  {prefix "G", Button, 0x21a, &data[DiffG], action<DiffG>, nullptr, DiffG, display, MenuPickRect, nullptr},               \
  {prefix "B", Button, 0x21a, &data[DiffB], action<DiffB>, nullptr, DiffB, display, MenuPickRect, nullptr},               \
  {prefix "Y", Button, 0x21a, &data[DiffY], action<DiffY>, nullptr, DiffY, display, MenuPickRect, nullptr},               \
  {prefix "U", Button, 0x21a, &data[DiffU], action<DiffU>, nullptr, DiffU, display, MenuPickRect, nullptr},               \
  {prefix "V", Button, 0x21a, &data[DiffV], action<DiffV>, nullptr, DiffV, display, MenuPickRect, nullptr}

}  // namespace

// Rows that share a data pointer, as the five show modes and the two spaces do, differ in the
// value they carry. Those numbers must match the tests on DifferenceShow and DifferenceSpace in
// the code above.
MenuFunctionRecord DifferenceMenuFunctions[] = {
    {"DifferenceSelect", Button, 0x29a, nullptr, DifferenceSelect, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceSame", Button, 0x21a, nullptr, DifferenceSame, ErrorAbort, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceEnd", Button, 0x29a, nullptr, nothing, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceDisplay", Button, 0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay, ViewingMenuPickBuffer,
     [](int32_t) { ViewingGhost(); }},
    {"DifferenceProcess", Button, 0x1a, nullptr, DifferenceProcess, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceClipSelect", Toggle, 0x213, &DifferenceInputMode, inputModeChanged, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceReset", Button, 0x21a, nullptr, DifferenceReset, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceLoad", MENU_STRING, 0x28e, &DifferenceLibraryLoad, LibraryFileInit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceSave", MENU_STRING, 0x28e, &DifferenceLibrarySave, LibraryFileInit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceRemove", MENU_STRING, 0x28e, &DifferenceLibraryRemove, LibraryFileInit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceShowFront", Int, 0x213, &DifferenceShow, showOnly, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceShowBack", Int, 0x213, &DifferenceShow, showOnly, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"DifferenceShowResult", Int, 0x213, &DifferenceShow, showChanged, nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"DifferenceShowComp", Int, 0x213, &DifferenceShow, showChanged, nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"DifferenceShowDiff", Int, 0x213, &DifferenceShow, showChanged, nullptr, 4, nullptr, MenuPickRect, nullptr},
    {"DifferenceRGB", Int, 0x213, &DifferenceSpace, spaceChanged, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceYUV", Int, 0x213, &DifferenceSpace, spaceChanged, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"DifferenceR", Toggle, 0x213, &DifferenceEnable[DiffR], enableChanged<DiffR>, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"DifferenceG", Toggle, 0x213, &DifferenceEnable[DiffG], enableChanged<DiffG>, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"DifferenceB", Toggle, 0x213, &DifferenceEnable[DiffB], enableChanged<DiffB>, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"DifferenceY", Toggle, 0x213, &DifferenceEnable[DiffY], enableChanged<DiffY>, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"DifferenceU", Toggle, 0x213, &DifferenceEnable[DiffU], enableChanged<DiffU>, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"DifferenceV", Toggle, 0x213, &DifferenceEnable[DiffV], enableChanged<DiffV>, nullptr, 1, nullptr, MenuPickRect, nullptr},
    DIFF_CHANNEL_ROWS("Tolerance", Int, DifferenceTolerance, toleranceChanged, nullptr),
    DIFF_CHANNEL_ROWS("Softness", Int, DifferenceSoftness, toleranceChanged, nullptr),
    DIFF_SAMPLE_ROWS("DifferenceSampleTol", DifferenceTolerance, sampleTolerance, toleranceSwatch),
    DIFF_SAMPLE_ROWS("DifferenceSampleSoft", DifferenceSoftness, sampleSoftness, softnessSwatch),
    {"DifferenceRGBGain", Int, 0x226, &DifferenceGain[0], gainChanged, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceYUVGain", Int, 0x226, &DifferenceGain[1], gainChanged, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceRGBLift", Int, 0x226, &DifferenceLift[0], gainChanged, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceYUVLift", Int, 0x226, &DifferenceLift[1], gainChanged, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceFrame", Int, 0x226, &DifferenceFrame, frameChanged, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceFrames", Int, 0x226, &DifferenceFrames, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceTimeLine", Button, 0x212, &DifferenceFrame, DifferenceTimeLine, nullptr, 0, DifferenceDisplayTimeLine,
     MenuPickRect, nullptr},
    {"DifferenceFirst", Button, 0x21a, nullptr, DifferenceFirst, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferencePreviousKey", Button, 0x21a, nullptr, nothing, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceStepBackward", Button, 0x21a, nullptr, DifferenceStepBackward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceBackward", Button, 0x21a, nullptr, DifferenceBackward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceForward", Button, 0x21a, nullptr, DifferenceForward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceStepForward", Button, 0x21a, nullptr, DifferenceStepForward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceNextKey", Button, 0x21a, nullptr, nothing, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceLast", Button, 0x21a, nullptr, DifferenceLast, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};
