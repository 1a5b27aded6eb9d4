// Front suppression by hue (the key colour's spill pulled out of one channel, saturation and
// gains changed by hue through six tables of the suppression curves), the front correction
// through the colour module, the front picture the result view composes, and the editing of
// the front correction in the colour module's menus on the keyer's pictures.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "channels/channel.h"
#include "colour/colour.h"
#include "ddr/ddr_process.h"
#include "desktop/desktop.h"
#include "effects/module.h"
#include "frames/frames.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "imgproc/mp.h"
#include "keyer/keyPipeline.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"

int32_t KeyCorrectingFront = 0;
decltype(&ColourIndirectCall) KeyColourEntry = ColourIndirectCall;

namespace {
// Set before the fork, only read by the workers.
uint8_t* SuppressDestination = nullptr;
int32_t SuppressChannel = 0;

// Hue byte of a blue, green, red pixel: red 42, green 128, blue 213.
inline int32_t Hue(int32_t c0, int32_t c1, int32_t c2) {
  const auto& L = IP_HueLut;
  if (c1 < c2) {
    if (c0 < c2) return c0 < c1 ? 42 + L[c2 - c0][c1 - c0] : 42 - L[c2 - c1][c0 - c1];
    return 213 + L[c0 - c1][c2 - c1];
  }
  if (c0 < c1) return c2 < c0 ? 128 + L[c1 - c2][c0 - c2] : 128 - L[c1 - c0][c2 - c0];
  return 213 - L[c0 - c2][c1 - c2];
}
}  // namespace

void KeyWorkerSuppress() {
  const float* S = KeySuppressTables[0];
  const float* T = KeySuppressTables[1];
  const float* G[3] = {KeySuppressTables[5], KeySuppressTables[4], KeySuppressTables[3]};
  const int32_t kc = SuppressChannel;
  while (MpSpanNext()) {
    int32_t offset = 0, pixels = 0, x = 0, y = 0;
    MpSpanInfo(&offset, &pixels, &x, &y);
    const uint8_t* src = KeyBuffers.front + 3 * size_t(offset);
    uint8_t* dst = SuppressDestination + 3 * size_t(offset);
    for (int32_t i = 0; i < pixels; ++i, src += 3, dst += 3) {
      int32_t c[3] = {src[0], src[1], src[2]};
      const int32_t h = std::clamp(Hue(c[0], c[1], c[2]), 0, 255);
      const int32_t r = kc == 0 ? std::min(c[1], c[2]) : std::min(c[0], c[2]);
      const float f = S[h];
      if (f <= 2.0f) {
        if (r < c[kc]) c[kc] = int32_t(float(c[kc]) * (1.0f - f) + float(r) * f);
      } else {
        c[kc] = int32_t(float(r) * (2.0f - f));
      }
      const float s = T[h];
      const int32_t m = int32_t((double(c[0] + c[1] + c[2]) / 3.0) * -double(s));
      for (int j = 0; j < 3; ++j) {
        const int32_t v = int32_t(float(c[j]) * (1.0f + s) + float(m));
        dst[j] = uint8_t(std::clamp(int32_t(float(v) * G[j][h]), 0, 255));
      }
    }
  }
}

void KeySuppressFront(uint8_t* destination) {
  KeyStruct* k = KeyCurrent;
  if (!k || !destination || !KeyBuffers.front) return;
  if (!k->curvesOn) {
    if (destination != KeyBuffers.front) std::memcpy(destination, KeyBuffers.front, size_t(FrameByteSize));
    return;
  }
  IP_MakeHueLut();
  SuppressDestination = destination;
  // Only bytes 0 (blue) and 1 (green) can be the suppressed channel.
  SuppressChannel = k->curvesSupp == 1 ? 1 : 0;
  // The front is suppressed over the whole frame even while the crop box restricts the spans
  // of the matte work: the picture outside the box is shown or handed on too. The box is saved
  // as given, so that one off the frame stays empty and one past it still follows the frame.
  const int32_t box = MpSpanModeBox;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  MpSpanGetCropAsGiven(&x1, &y1, &x2, &y2);
  MpSpanSetBox(0);
  MpFork(KeyWorkerSuppress, FramePixelSize, 0);
  MpSpanSetBox(box);
  if (box) MpSpanSetCrop(x1, y1, x2, y2);
}

void KeyCorrectFrontPicture(uint8_t* buffer) {
  KeyStruct* k = KeyCurrent;
  if (!k || !buffer) return;
  // A correction that writes nothing (none made, the colour contexts all taken) leaves the
  // front uncorrected, not what the result buffer held.
  if (k->correctFront && KeyBuffers.result &&
      ColourIndirectProcessBuffer(k->frontCorrection, buffer, nullptr, nullptr, KeyBuffers.result,
                                  KeyRows.frame.Value)) {
    KeyBuildAlphaPicture(KeyBuffers.frontMatte, KeyBuffers.result, 0, 0);
  } else {
    KeyBuildAlphaPicture(KeyBuffers.frontMatte, buffer, 0, 0);
  }
}

void KeyUpdateFront() {
  KeyStruct* k = KeyCurrent;
  if (!k || !KeyDirty.frontStale) return;
  if (k->curvesOn && KeyBuffers.cache) {
    KeySuppressFront(KeyBuffers.cache);
    KeyCorrectFrontPicture(KeyBuffers.cache);
  } else {
    KeyCorrectFrontPicture(KeyBuffers.front);
  }
  KeyDirty.frontStale = 0;
}

void KeyCorrectFrontRow() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  k->correctFront = KeyRows.correctFront;
  k->curvesSupp = KeyRows.curvesSupp;
  k->curvesOn = KeyRows.curvesOn;
  KeyDirty.frontStale = 1;
  ViewingDraw(1);
}

// ---- the front correction in the colour module ----

int32_t KeyCorrectFrontLoader(int32_t frame, uint8_t* buffer) {
  KeyRows.frame.Value = frame;
  CurrentFrontFrame = -1;
  const int32_t changed = KeyLoadFront(KeyBuffers.front);
  KeySuppressFront(buffer);
  return changed;
}

int32_t KeyCorrectBackLoader(int32_t frame, uint8_t* buffer) {
  KeyStruct* k = KeyCurrent;
  if (!k || !buffer) return 0;
  KeyRows.frame.Value = frame;
  if (k->displayMode == 5) {
    IP_Clear_Buffer(buffer, int32_t(k->compColour), 24);
    return 1;
  }
  CurrentBackFrame = -1;
  return KeyLoadBack(buffer);
}

namespace {
// An indirect keyer lends the colour module its own converted key-in as a working buffer, which
// the colour module overwrites while it processes; a held key-in is converted again instead.
void ReconvertLentKeyIn() {
  const KeyBufferSet& b = KeyBuffers;
  if (b.converted && std::find(std::begin(b.spare), std::end(b.spare), b.converted) != std::end(b.spare))
    KeyDirty.keyInStale = 1;
}
}  // namespace

int32_t KeyCorrectMatteLoader(int32_t frame, uint8_t* buffer) {
  KeyRows.frame.Value = frame;
  KeySetFrame(float(KeyRows.frame.Value), 0);
  const int32_t changed = KeyLoadKeyIn(KeyBuffers.keyIn);
  ReconvertLentKeyIn();
  KeyUpdateView();
  if (buffer && KeyBuffers.view && buffer != KeyBuffers.view)
    std::memcpy(buffer, KeyBuffers.view, size_t(FrameByteSize));
  return changed;
}

void KeyCorrectOutputSink(uint8_t* buffer, int32_t start, int32_t end, int32_t frame) {
  KeyRows.frame.Value = frame;
  if (start) {
    ReelAllocateClip(DestinationReel, 0, DestinationClip);
    DdrProcessBegin();
  } else if (end) {
    ReelCenterClip(DestinationReel, DestinationClip, 0);
    DdrProcessEnd(0, DestinationClipPtr ? DestinationClipPtr->Frames : 0);
  } else {
    // The clip is looked for and the frame taken before its entry is added: a full store (the
    // store's no-frame handler raises its error) leaves the clip with the frames written only,
    // and a clip that cannot take the entry gets no frame from the store.
    if (!DestinationClipPtr) FramesNoFrameHandler();
    const int32_t no = allocFreeFrame();
    if (no < 0) FramesNoFrameHandler();
    ModuleAddResultEntry(no);
    WriteFrame(no, buffer);
    DdrProcessRecordFrame(KeyBuffers.result, KeyRows.frame.Value);
  }
}

void KeyCorrectEnd(int32_t frame, char*) {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  if (frame >= 1 && frame <= KeyRows.frames.Value) KeyRows.frame.Value = frame;
  if (KeyViewer) ViewingSetViewer(KeyViewer);
  KeyCorrectingFront = 0;
  KeyDirty.frontStale = 1;
  LassoSet(k->maskLasso);
  LassoSetModified(1);
  KeySetFrame(float(frame), 0);
  CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
  KeyLoadInputs();
  ReconvertLentKeyIn();
  KeyDirty.matteStale = 1;
  KeyUpdateView();
}

void KeyCallCorrectFront() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  k->correctFront = KeyRows.correctFront = 1;
  MenuUpdate(&KeyRows.correctFront, 0);
  KeyCorrectingFront = 1;
  CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
  KeyDirty.viewStale = 1;
  KeyBufferSet& b = KeyBuffers;
  KeyColourEntry(k->frontCorrection, b.cache, b.back, b.view, b.result, b.viewer, b.spare[0], b.spare[1],
                 b.spare[2], b.spare[3], b.spare[4], KeyCorrectFrontLoader, KeyCorrectBackLoader,
                 KeyCorrectMatteLoader, KeyCorrectOutputSink, KeyCorrectEnd, KeyRows.frame.Value,
                 KeyRows.frames.Value, k->autoKey, 0, nullptr, nullptr);
}
