// The matte driver: what is stale is recomputed, the crop box limits the work, the key worker
// pulls the raw matte, shrink or grow, erode and blur refine it, the mask and the matte curves
// make the front and back mattes; and the entry points through which other modules compute a
// matte or a front with their own instance.
#include <algorithm>
#include <cstring>
#include <vector>

#include "channels/channel.h"
#include "colour/colour.h"
#include "imgproc/ip_colour.h"
#include "imgproc/mp.h"
#include "keyer/keyPipeline.h"
#include "zevezazave/frameGeometry.h"

uint8_t KeyProductTable[256][256];
uint8_t KeyShrinkLut[256];
uint8_t KeyGrowLut[256];

namespace {
int32_t Trunc(ChannelStruct* c) { return int32_t(ChGetCurrentValue(c)); }

// Set before each fork, only read by the workers.
uint8_t* MapPlane = nullptr;
const uint8_t* MapTable = nullptr;
const uint8_t* ErodeBlur = nullptr;
const uint8_t* ViewSource = nullptr;  // 32-bit pixels, alpha first; null for the grey ramp

// The engine's matte plane when a caller's buffer has no room for it after the picture.
std::vector<uint8_t> EnginePlane;

void MapWorker() {
  int32_t offset = 0, count = 0;
  MpForkInfo(&offset, &count);
  for (uint8_t *p = MapPlane + offset, *end = p + count; p < end; ++p) *p = MapTable[*p];
}

void ErodeWorker() {
  int32_t offset = 0, count = 0;
  MpForkInfo(&offset, &count);
  for (int32_t i = offset; i < offset + count; ++i) {
    const uint8_t a = MapPlane[i], b = ErodeBlur[i];
    MapPlane[i] = uint8_t(KeyProductTable[a][255 - a] + KeyProductTable[b][a]);
  }
}

void ViewWorker() {
  int32_t offset = 0, count = 0;
  MpForkInfo(&offset, &count);
  uint8_t* view = KeyBuffers.view;
  for (int32_t p = offset; p < offset + count; ++p) {
    const uint8_t m = ViewSource ? ViewSource[4 * size_t(p)] : KeyBuffers.matte[p];
    std::memcpy(view + 3 * size_t(p), KeyGreyRamp[m], 3);
  }
}
}  // namespace

void KeyBuildPipelineTables() {
  for (int x = 0; x < 256; ++x)
    for (int y = 0; y < 256; ++y) KeyProductTable[x][y] = uint8_t(float(x) * float(double(y) / 255.0));
  for (int i = 0; i < 256; ++i) {
    KeyShrinkLut[i] = uint8_t(std::max(0, 2 * i - 255));
    KeyGrowLut[i] = uint8_t(std::min(255, 2 * i));
  }
  IP_MakeHueLut();
}

void KeyMapMatte(uint8_t* plane, const uint8_t* table) {
  MapPlane = plane;
  MapTable = table;
  MpFork(MapWorker, FramePixelSize, 0);
}

void KeyComputeMatte() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  KeyBufferSet& b = KeyBuffers;
  const KeyChannels& c = k->channels;
  if (KeyDirty.matteStale || KeyDirty.filterStale || KeyDirty.keyInStale) {
    LassoSet(k->cropLasso);
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (k->cropOn && LassoBoxGetImageCoordinates(&x1, &y1, &x2, &y2)) {
      std::memset(b.matte, 0, size_t(FramePixelSize));
      MpSpanSetBox(1);
      MpSpanSetCrop(x1, y1, x2, y2);
    } else {
      MpSpanSetBox(0);
    }
    KeyPrepareKeyIn();
    KeyRunKeyWorker();
    if (k->shrinkOn && Trunc(c.shrinkWidth) != 0) {
      const float w = ChGetCurrentValue(c.shrinkWidth);
      const float steps = w > 0 ? w : -w;
      const uint8_t* table = w > 0 ? KeyShrinkLut : KeyGrowLut;
      for (int32_t i = 0; float(i) < steps; ++i) {
        KeyBoxFilter(b.matte, 1, 1, b.matte);
        KeyMapMatte(b.matte, table);
      }
    }
    const int32_t erode = Trunc(c.erodeWidth);
    if (k->erodeOn && erode != 0) {
      KeyBoxFilter(b.matte, erode, erode, b.result);
      MapPlane = b.matte;
      ErodeBlur = b.result;
      MpFork(ErodeWorker, FramePixelSize, 0);
    }
    const int32_t bw = Trunc(c.matteBlurWidth), bh = Trunc(c.matteBlurHeight);
    if (k->matteFilter && (bw != 0 || bh != 0)) KeyBoxFilter(b.matte, bw, bh, b.matte);
    KeyDirty.outputsStale = KeyDirty.viewStale = 1;
    KeyDirty.matteStale = 0;
  }
  LassoSet(k->maskLasso);
  if (k->maskOn && (KeyDirty.maskStale || LassoIsModified())) {
    KeyDirty.maskStale = 1;
    KeyRenderMask();
    LassoSet(k->maskLasso);
    LassoSetModified(0);
    KeyDirty.outputsStale = 1;
  }
  if (KeyDirty.outputsStale || KeyDirty.maskStale) {
    if (KeyEngineMode) KeyBuildEngineMatte(KeyWantFrontMatte);
    else KeyBuildMatteOutputs();
    KeyDirty.maskStale = 0;
    KeyDirty.viewStale = 1;
  }
}

void KeyBuildView() {
  KeyStruct* k = KeyCurrent;
  if (!k || !KeyBuffers.view) return;
  ViewSource = nullptr;
  if (!KeyEngineMode) {
    KeyDirty.viewShowsFront = k->displayMode == 4 || KeyCorrectingFront;
    ViewSource = KeyDirty.viewShowsFront ? KeyBuffers.frontMatte : KeyBuffers.backMatte;
    if (!ViewSource) return;
  }
  MpFork(ViewWorker, FramePixelSize, 0);
}

void KeyUpdateView() {
  KeyComputeMatte();
  if (!KeyDirty.viewStale) return;
  KeyBuildView();
  KeyDirty.viewStale = 0;
}

uint8_t* KeyEngineMattePlane(uint8_t* buffer) {
  uint8_t* plane = KeyMatteFromBuffer(buffer);
  if (size_t(plane - buffer) + size_t(FramePixelSize) <= size_t(uint32_t(FrameBufferSize))) return plane;
  EnginePlane.resize(size_t(FramePixelSize));
  return EnginePlane.data();
}

void KeyProcessMatte(KeyStruct* instance, uint8_t* keyIn, uint8_t* output, uint8_t* scratch, int32_t frame) {
  if (!instance || !keyIn || !output || !scratch) return;
  KeyEngineMode = 1;
  // The crop box restricts the spans of this call only: the caller's forks keep theirs, as
  // given (not clipped to this frame, and empty if it lies off the frame).
  const int32_t spanBox = MpSpanModeBox;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  MpSpanGetCropAsGiven(&x1, &y1, &x2, &y2);
  KeyBufferSet& b = KeyBuffers;
  b.keyIn = keyIn;
  b.keyInFiltered = b.view = b.frontMatte = output;
  b.result = b.converted = b.mask = scratch;
  b.matte = KeyEngineMattePlane(scratch);
  KeyCurrent = instance;
  const int32_t displayMode = instance->displayMode;
  instance->displayMode = 4;
  KeyRows.frame.Value = frame;
  KeyNoHistogram = 1;
  ChUpdateMotion(instance->channels.root, float(frame));
  if (instance->maskOn) {
    KeyMaskShapeAtFrame();
    LassoSet(instance->maskLasso);
    LassoSetModified(1);
  }
  if (instance->keyRange == 3) KeyBuildChanTable();
  else KeyBuildLuts();
  KeyBuildOutputLut();
  // The matte-curve tables are shared: the ones another instance built last would shape this
  // instance's matte.
  KeyBuildMatteCurveTables(instance);
  KeyDirty.filterStale = KeyDirty.keyInStale = KeyDirty.matteStale = 1;
  KeyDirty.maskStale = KeyDirty.outputsStale = 1;
  KeyUpdateView();
  instance->displayMode = displayMode;
  KeyNoHistogram = 0;
  KeyEngineMode = 0;
  MpSpanSetBox(spanBox);
  if (spanBox) MpSpanSetCrop(x1, y1, x2, y2);
}

void KeyProcessBackMatte(KeyStruct* instance, uint8_t* keyIn, uint8_t* output, uint8_t* scratch, int32_t frame) {
  KeyWantFrontMatte = 0;
  KeyProcessMatte(instance, keyIn, output, scratch, frame);
  KeyWantFrontMatte = 1;
}

int32_t KeyBackMatteExists(KeyStruct* instance) {
  if (!instance) return 0;
  KeyBuildMatteCurveTables(instance);
  return !instance->frontCurveIdentity || !instance->backCurveInverse;
}

int32_t KeyProcessFront(KeyStruct* instance, uint8_t* front, uint8_t* matte, uint8_t* output, uint8_t* scratch,
                        int32_t frame) {
  if (!instance || !front || !output) return 0;
  KeyCurrent = instance;
  if (instance->curvesOn) {
    KeyBuildSuppressTables(instance);
    KeyBuffers.front = front;
    if (instance->correctFront && scratch) {
      KeySuppressFront(scratch);
      // A correction that writes nothing (none made, the colour contexts all taken) leaves the
      // suppressed front, not whatever the output held.
      if (!ColourIndirectProcessBuffer(instance->frontCorrection, scratch, nullptr, matte, output, frame))
        KeySuppressFront(output);
    } else {
      KeySuppressFront(output);
    }
    return 1;
  }
  if (instance->correctFront)
    return ColourIndirectProcessBuffer(instance->frontCorrection, front, nullptr, matte, output, frame);
  return 0;
}
