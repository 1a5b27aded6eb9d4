// The keyer's three inputs at the current frame plus their slips: front, back and key-in, read
// from the desktop's clips (or through an indirect caller's loaders), the key-in converted for
// the key method, and the 32-bit pictures the viewer composes from.
#include <algorithm>
#include <climits>
#include <cstring>

#include "desktop/desktop.h"
#include "frames/frames.h"
#include "imgproc/ip_colour.h"
#include "imgproc/mp.h"
#include "keyer/keyPipeline.h"
#include "zevezazave/frameGeometry.h"

int32_t KeyDisplayNeedsFront = 0, KeyDisplayNeedsBack = 0, KeyDisplayNeedsKeyIn = 0;
int32_t KeyLoadedFront = -1, KeyLoadedBack = -1, KeyLoadedKeyIn = -1;

namespace {
// Set before the fork, only read by the workers.
uint8_t* AlphaDestination = nullptr;
const uint8_t* AlphaSource = nullptr;
int32_t AlphaSet = 0, AlphaValue = 0;

void KeyWorkerAlpha() {
  int32_t offset = 0, count = 0;
  MpForkInfo(&offset, &count);
  uint8_t* d = AlphaDestination + 4 * size_t(offset);
  const uint8_t* s = AlphaSource + 3 * size_t(offset);
  for (int32_t i = 0; i < count; ++i, d += 4, s += 3) {
    if (AlphaSet) d[0] = uint8_t(AlphaValue);
    d[1] = s[0], d[2] = s[1], d[3] = s[2];
  }
}

// The frame-store frame of a clip at frame index `index` (limited to the clip), or -1 for a
// clip without frames.
int32_t ClipFrameAt(const ClipStruct* clip, int32_t index) {
  if (!clip || !clip->Frame || clip->Frames <= 0) return -1;
  return clip->Frame[std::min(index, clip->Frames - 1)].No;
}

// Loads one input at the current frame plus `slip` into buffer; 1 when the buffer changed.
// `copyFrom`, when not null, is a buffer that holds frame `copyFrame` already.
int32_t LoadInput(uint8_t* buffer, int32_t slip, const ClipStruct* clip, int32_t& current, int32_t& loaded,
                  KeyInputLoader loader, const uint8_t* copyFrom = nullptr, int32_t copyFrame = -1) {
  if (!buffer) return 0;
  // A slip from a setup file or a caller is not bounded like a typed one: summed in 64 bits,
  // and kept so that index + 1 is still a frame number.
  const int32_t index =
      int32_t(std::clamp<int64_t>(int64_t(KeyRows.frame.Value) + slip - 1, 0, int64_t{INT32_MAX} - 1));
  if (KeyIndirect) return loader ? (loader(index + 1, buffer) != 0) : 0;
  const int32_t frame = ClipFrameAt(clip, index);
  loaded = frame;
  if (frame < 0 || frame == current) return 0;
  if (copyFrom && frame == copyFrame && copyFrom != buffer) std::memcpy(buffer, copyFrom, size_t(FrameByteSize));
  else if (ModelNeighbours.ReadFrame) ModelNeighbours.ReadFrame(frame, buffer);
  else ReadFrame(frame, buffer);
  current = frame;
  return 1;
}
}  // namespace

void KeyInputsNeeded() {
  const int32_t m = KeyCurrent ? KeyCurrent->displayMode : -1;
  KeyDisplayNeedsFront = m == 0 || m == 3 || m == 5;
  KeyDisplayNeedsBack = m == 1 || m == 3;
  KeyDisplayNeedsKeyIn = m >= 2 && m <= 6;
}

int32_t KeyLoadInputs() {
  KeyLoadedFront = KeyLoadedBack = KeyLoadedKeyIn = -1;
  KeyInputsNeeded();
  int32_t changed = 0;
  if (KeyDisplayNeedsFront) changed = KeyLoadFront(KeyBuffers.front);
  if (KeyDisplayNeedsBack) changed = KeyLoadBack(KeyBuffers.back);
  if (KeyDisplayNeedsKeyIn) changed = KeyLoadKeyIn(KeyBuffers.keyIn);
  return changed;
}

int32_t KeyLoadFront(uint8_t* buffer) {
  KeyStruct* k = KeyCurrent;
  if (!k) return 0;
  const int32_t changed =
      LoadInput(buffer, k->frontSlip, FrontClipPtr, CurrentFrontFrame, KeyLoadedFront, KeyIndirectLoaders.front);
  if (changed || k->correctFront) KeyDirty.frontStale = 1;
  return changed;
}

int32_t KeyLoadBack(uint8_t* buffer) {
  KeyStruct* k = KeyCurrent;
  if (!k) return 0;
  const int32_t changed =
      LoadInput(buffer, k->backSlip, BackClipPtr, CurrentBackFrame, KeyLoadedBack, KeyIndirectLoaders.back);
  const bool matteOnly = KeyNoHistogram && (k->displayMode == 4 || k->displayMode == 6);
  if (buffer && KeyBuffers.backMatte && !KeyCorrectingFront && !matteOnly)
    KeyBuildAlphaPicture(KeyBuffers.backMatte, buffer, 0, 0);
  return changed;
}

int32_t KeyLoadKeyIn(uint8_t* buffer) {
  KeyStruct* k = KeyCurrent;
  if (!k) return 0;
  const int32_t changed = LoadInput(buffer, k->keyInSlip, MatteClipPtr, CurrentMatteFrame, KeyLoadedKeyIn,
                                    KeyIndirectLoaders.keyIn, KeyBuffers.front, CurrentFrontFrame);
  if (changed) KeyDirty.filterStale = KeyDirty.keyInStale = KeyDirty.matteStale = 1;
  return changed;
}

void KeyPrepareKeyIn() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  KeyFilterKeyIn();
  if (!KeyDirty.keyInStale) return;
  const uint8_t* src = k->keyInFilter ? KeyBuffers.keyInFiltered : KeyBuffers.keyIn;
  uint8_t* dst = KeyBuffers.converted;
  if (src && dst) {
    if (k->keyRange == 1) IP_RGB_to_YUV_Buffer(src, dst);
    else if (k->keyRange == 2) IP_RGB_to_HLS_Buffer(src, dst);
    else if (src != dst) std::memcpy(dst, src, size_t(FrameByteSize));
  }
  KeyDirty.keyInStale = 0;
  KeyDirty.matteStale = 1;
}

void KeyBuildAlphaPicture(uint8_t* dst32, const uint8_t* src24, int32_t setAlpha, int32_t alpha) {
  if (!dst32 || !src24) return;
  AlphaDestination = dst32;
  AlphaSource = src24;
  AlphaSet = setAlpha;
  AlphaValue = alpha;
  MpFork(KeyWorkerAlpha, FramePixelSize, 0);
  KeyDirty.matteStale = KeyDirty.matteStale || setAlpha;
}
