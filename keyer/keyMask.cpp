// The keyer's garbage mask (the animated shapes of maskLasso, timed by the channel "Shapes")
// and its crop box (cropLasso), their menu rows, the mask's rasterisation into the mask plane
// and the crop box's restriction of the span work.
#include <cstring>

#include "base/eval.h"
#include "channels/channel.h"
#include "imgproc/mp.h"
#include "keyer/keyInstance.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

// At most one of the two lassos becomes active, as setMenu cannot be both 0 and 1. With the values
// KeyOpen sets (setMenu 1, matteMenu 0) neither does. The crop lasso stays selected on return.
void KeyLassoActivate() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  LassoSet(k->maskLasso);
  LassoSetActive(k->setMenu == 1 && k->matteMenu == 3);
  LassoSet(k->cropLasso);
  LassoSetActive(k->setMenu == 0);
}

void KeyLassoDraw() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  // KeyOpen installs this function as the draw callback, so it can run while a caller is working
  // on a lasso; the selection is put back at the end.
  LassoStruct* const previous = LassoCurrent;
  LassoClear();
  LassoSet(k->maskLasso);
  LassoDraw(0);
  LassoSet(k->cropLasso);
  LassoDraw(0);
  LassoSet(previous);
}

void KeyCropVariables() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  k->cropX1 = LassoBoxGetX1();
  k->cropY1 = LassoBoxGetY1();
  k->cropX2 = LassoBoxGetX2();
  k->cropY2 = LassoBoxGetY2();
}

void KeyMaskShapeAtFrame() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  LassoSet(k->maskLasso);
  LassoKeyMotionIndex(ChGetInterpolatedValue(k->channels.maskShapes, KeyCurrentFrame()));
}

namespace {
// Adds `delta` to the value of every key of the channel whose value is at least `from`.
void Renumber(ChannelStruct* shapes, float from, float delta) {
  for (int32_t i = 0; ChKeyStruct* key = ChGetKeyFromIndex(shapes, i); ++i)
    if (ChKeyGetValue(key) >= from) ChKeySetValue(key, ChKeyGetValue(key) + delta);
}
}  // namespace

int32_t KeyMaskSetShapeKey() {
  KeyStruct* k = KeyCurrent;
  if (!k) return 0;
  ChannelStruct* shapes = k->channels.maskShapes;
  const float f = KeyCurrentFrame();
  // s counts the value-locked keys before this frame, which is the index of the shape here. Keys
  // without the lock own no shape. With locked keys at frames 1 and 20 and a plain key at 10, a
  // new shape at 15 gets index 1, and the key at 20 goes from value 1 to 2.
  int32_t s = 0;
  for (int32_t i = 0; ChKeyStruct* key = ChGetKeyFromIndex(shapes, i); ++i) {
    if (ChKeyGetFrame(key) >= f) break;
    if (ChKeyGetValueLock(key)) ++s;
  }
  LassoSet(k->maskLasso);
  if (ChGetKeyFromFrame(shapes, f)) {
    LassoKeyReplaceIndex(s);
    return 1;
  }
  // A full lasso takes no new shape: keying the channel anyway would put the timing out of
  // step with the shapes.
  if (k->maskLasso->NbKeys >= LassoMaxKeys) return 0;
  // Later keys make room before the new key exists; done afterwards, this would raise the new key
  // as well.
  Renumber(shapes, float(s), 1.0f);
  ChSetValue(shapes, float(s));
  ChKey(shapes, f, 1);
  ChKeyStruct* key = ChGetKeyFromFrame(shapes, f);
  // The value lock also marks the key as owning a shape: the count above and KeyMaskRemoveShapeKey
  // rely on it.
  ChKeySetValueLock(key, 1);
  ChKeySetDeleteLock(key, 1);
  LassoKeyBeforeIndex(s);
  return 1;
}

int32_t KeyMaskRemoveShapeKey() {
  KeyStruct* k = KeyCurrent;
  if (!k) return 1;
  ChannelStruct* shapes = k->channels.maskShapes;
  const float f = KeyCurrentFrame();
  ChKeyStruct* key = ChGetKeyFromFrame(shapes, f);
  if (!key) return 1;
  if (ChKeyGetValueLock(key)) {
    // A setup may hold any finite value here: it is held to the int range, and an index that
    // names no shape removes none.
    const int32_t i = EvalToInt32(ChKeyGetValue(key));
    LassoSet(k->maskLasso);
    LassoKeyRemoveIndex(i);
    // Keys of later shapes move down by one: values 0, 1, 2 without shape 1 become 0, 1. The key
    // itself is lowered too, but ChRemoveKey then takes it away.
    Renumber(shapes, float(i), -1.0f);
  }
  ChRemoveKey(shapes, f);
  return 1;
}

// An early return leaves maskStale as it is, so a mask that is off or has no plane yet is still
// rendered later.
void KeyRenderMask() {
  KeyStruct* k = KeyCurrent;
  if (!k || !k->maskOn || !KeyDirty.maskStale || !KeyBuffers.mask) return;
  LassoSet(k->maskLasso);
  LassoSetFeather(k->featherOn, float(k->featherWidth));
  if (k->maskMode == 0 || k->maskMode == 1) LassoRender(KeyBuffers.mask, 0xFFFFFF, 0, 8);
  else if (k->maskMode == 2 || k->maskMode == 3) LassoRender(KeyBuffers.mask, 0, 0xFFFFFF, 8);
  if (k->maskFilter)
    KeyBoxFilter(KeyBuffers.mask, int32_t(ChGetCurrentValue(k->channels.maskBlurWidth)),
                 int32_t(ChGetCurrentValue(k->channels.maskBlurHeight)), KeyBuffers.mask);
  KeyDirty.maskStale = 0;
}

void KeyClearOutsideCrop() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  if (KeyBuffers.matte) std::memset(KeyBuffers.matte, 0, size_t(FramePixelSize));
  if (KeyBuffers.view) std::memset(KeyBuffers.view, 0, size_t(FrameByteSize));
  // The box is lifted before the outputs are built, so that they cover the whole frame. It comes
  // back only if the crop is on and the box yields image coordinates.
  MpSpanSetBox(0);
  KeyDirty.outputsStale = 1;
  KeyBuildMatteOutputs();
  LassoSet(k->cropLasso);
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (k->cropOn && LassoBoxGetImageCoordinates(&x1, &y1, &x2, &y2)) {
    MpSpanSetBox(1);
    MpSpanSetCrop(x1, y1, x2, y2);
  }
  KeyDirty.filterStale = KeyDirty.matteStale = KeyDirty.viewStale = KeyDirty.frontStale = 1;
}

void KeyApplyCrop() {
  if (!KeyCurrent) return;
  KeyClearOutsideCrop();
  MenuDisplay();
}

// ---- rows ----

void KeyMaskRow() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  k->maskMode = KeyRows.maskMode;
  k->maskOn = KeyRows.maskOn;
  k->featherOn = KeyRows.featherOn;
  k->maskFilter = KeyRows.maskFilter;
  KeyLassoActivate();
  KeyDirty.maskStale = 1;
}

void KeyFeatherWidthRow(int32_t code) {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  k->featherWidth = KeyRows.featherWidth;
  if (code == 0) KeyBackup();
  // Codes 0 and 1 stop before the mask is marked stale; 5 and 6 also redraw the view.
  if (code == 0 || code == 1) return;
  KeyMaskRow();
  if (code == 5 || code == 6) ViewingDraw(1);
}

void KeyMaskInterpTypeRow() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  k->maskInterp = KeyRows.maskInterp;
  LassoSet(k->maskLasso);
  LassoKeyInterp(k->maskInterp);
  KeyMaskShapeAtFrame();
  KeyDirty.maskStale = 1;
}

void KeyMaskFilterRow() {
  if (!KeyCurrent) return;
  KeyCurrent->maskFilter = KeyRows.maskFilter;
  KeyMaskRow();
}

void KeyMaskFilterSizeRow(int32_t code, NumericRecord* field, int32_t frameSize) {
  if (!KeyCurrent || !field) return;
  if (code == 0) KeyBackup();
  if (code == 0 || code == 1) return;
  // The size is held below half the frame before the channel gets it: for a frame size of 720, 360
  // becomes 359 and 359 stays.
  if (field->Value >= frameSize / 2) field->Value = frameSize / 2 - 1;
  KeyIntFieldToChannel(field);
  if (KeyCurrent->maskFilter) KeyMaskRow();
  if (code == 5 || code == 6) ViewingDraw(1);
}

void KeyMaskDraw() {
  KeyStruct* k = KeyCurrent;
  if (!k || k->setMenu != 1 || k->matteMenu != 3) return;
  PointerWaitOn();
  LassoSet(k->maskLasso);
  if (!LassoHandleNew()) return;
  if (k->autoKey) LassoKeyAdd(KeyCurrentFrame());
  if (k->maskOn) {
    // The order matters: KeyRenderMask does nothing unless the flag is up, and the outputs need
    // the finished mask.
    KeyDirty.maskStale = 1;
    KeyRenderMask();
    KeyBuildMatteOutputs();
    MenuDisplay();
  }
}

void KeyMaskAddShape() {
  PointerWaitOff();
  KeyMaskSetShapeKey();
}

void KeyMaskRemoveShape() {
  PointerWaitOff();
  KeyMaskRemoveShapeKey();
}

void KeyCropRow() {
  if (!KeyCurrent) return;
  KeyCurrent->cropOn = KeyRows.cropOn;
  KeyLassoActivate();
  KeyLassoDraw();
  KeyApplyCrop();
}

void KeyCropDraw() {
  KeyStruct* k = KeyCurrent;
  if (!k || k->setMenu != 0) return;
  PointerWaitOn();
  LassoSet(k->cropLasso);
  // With the crop off, a changed box causes no rebuild until KeyCropRow applies it.
  if (LassoHandleNew() && k->cropOn) KeyApplyCrop();
}
