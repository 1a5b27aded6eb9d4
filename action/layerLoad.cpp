/*
 * Brings clip buffers to a frame, using the stored frame number in CurrentFrame as the record of
 * what a buffer holds. The change tests load nothing themselves: they set that record to -1, which
 * no stored picture matches, and the next ActionLayerClipLoad fills the buffer again.
 * ActionLayerUpdateFrame therefore runs the tests first, then the loads, then the keying and
 * correcting, and finally the combining into one picture. Keying and correcting work on the
 * buffers in place, so they run only on fresh pictures; running them again on an old one would
 * apply them twice.
 */
#include "action/layerLoad.h"

#include <cstring>

#include "action/action.h"
#include "action/actionLayer.h"
#include "action/layerImage.h"
#include "colour/corr.h"
#include "frames/frames.h"
#include "keyer/keyInstance.h"
#include "model/clip_desktop.h"
#include "scene/coEditor.h"
#include "zevezazave/frameGeometry.h"

Correction* ActionCorrectionSnapshot = nullptr;
Correction* ActionCorrectionSnapshotOf = nullptr;
ActionLayerProcessing ActionLayerProcessors = {nullptr, nullptr, nullptr, nullptr};

namespace {

// The frame number of a clip index, clamped to the clip's frames; -1 when the clip has none.
int32_t ClipFrameNumber(const ClipRecord* clip, int64_t index) {
  if (!clip || clip->Frames <= 0 || !clip->Frame) return -1;
  // Past either end the first or last frame is held: in a clip of 50 frames index 70 becomes 49
  // and index -3 becomes 0.
  if (index >= clip->Frames) index = clip->Frames - 1;
  if (index < 0) index = 0;
  return clip->Frame[index].No;
}

void CopyFrame(uint8_t* destination, const uint8_t* source) {
  // A negative size would turn into a huge count in size_t, hence the test.
  if (FrameByteSize > 0) std::memcpy(destination, source, size_t(FrameByteSize));
}

// Whether the correction's animated values differ between two frames.
int32_t MotionChanged(Correction* correction, int32_t frame, int32_t last) {
  // The comparison gives 0 when the values differ, so the answer is turned round.
  return CorrCompareMotionValues(correction, float(frame), float(last)) == 0 ? 1 : 0;
}

CoDatabase* Scene() { return ActionEditor ? CoEditorGetDatabase(ActionEditor) : nullptr; }

void KeyFront(int16_t i, int32_t frame) {
  // The 0 keys the buffer just loaded, not the cache.
  if (ActionLayerProcessors.keyFront) ActionLayerProcessors.keyFront(i, frame, 0);
}
void CorrectFront(int16_t i, int32_t frame) {
  if (ActionLayerProcessors.correctFront) ActionLayerProcessors.correctFront(i, frame);
}
void CorrectMatte(int16_t i, int32_t frame) {
  if (ActionLayerProcessors.correctMatte) ActionLayerProcessors.correctMatte(i, frame);
}

}  // namespace

// ---- one clip reference ----

int32_t ActionLayerClipLoad(uint8_t** buffer, ActionLayerClip* clip, int32_t frame, int32_t slip,
                            ActionBackSourceFunction source) {
  if (!clip) return 0;
  uint8_t* target = buffer && *buffer ? *buffer : clip->Buffer;
  if (buffer && !*buffer) *buffer = target;

  // A lock shows the same clip frame whatever frame is asked for.
  int64_t index = clip->Lock != -1 ? int64_t(clip->Lock) - 1 : int64_t(frame) - 1;

  // A caller driving Action supplies the frames itself: asked every time, never cached.
  if (clip->External) {
    if (source && target) source(int32_t(index + 1), target);
    // The record is dropped, so that the clip is read again once the outside source is gone.
    clip->CurrentFrame = -1;
    return 1;
  }

  // The slip also moves a locked clip: lock 12 with slip 3 gives index 14.
  if (slip) index += clip->Slip;
  const int32_t number = ClipFrameNumber(clip->ClipPtr, index);
  if (number < 0 || !target) return 0;
  // Frame numbers are compared, not indexes, so moving further past the end of a clip loads
  // nothing new.
  if (number == clip->CurrentFrame) return 0;

  if (clip->Cache && number == clip->CachedFrame) {
    CopyFrame(target, clip->Cache);
  } else {
    ReadFrame(number, target);
    // The cache is filled before the target can be keyed or corrected, so a forced reload of the
    // same frame gets the picture as read without another ReadFrame.
    if (clip->Cache) {
      CopyFrame(clip->Cache, target);
      clip->CachedFrame = number;
    }
  }
  clip->CurrentFrame = number;
  return 1;
}

// ---- front and matte ----

int32_t ActionLayerLoadFront(uint8_t* buffer, int16_t i, int32_t frame, int32_t slip) {
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (!layer || !layer->FrontMode) return 0;
  const int32_t loaded = ActionLayerClipLoad(&buffer, &layer->Front, frame, slip, nullptr);
  // Dirty is what makes ActionLayerCombineBuffers rebuild the picture.
  if (loaded) layer->Front.Dirty = 1;
  return loaded;
}

int32_t ActionLayerLoadMatte(int16_t i, int32_t frame, int32_t slip) {
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (!layer || !layer->MatteMode) return 0;
  uint8_t* buffer = nullptr;
  const int32_t loaded = ActionLayerClipLoad(&buffer, &layer->Matte, frame, slip, nullptr);
  if (loaded) {
    layer->Matte.Dirty = 1;
    // The layer's alpha comes from the matte, so the shadow buffer has to follow.
    layer->AlphaChanged = 1;
  }
  return loaded;
}

int32_t ActionLayerLoadMatteKeyed(int16_t i, int32_t frame) {
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (!layer) return 0;
  const int32_t loaded = ActionLayerLoadMatte(i, frame, 1);
  // A matte that was not reloaded is already keyed and must not be keyed again.
  if (loaded) {
    if (ActionLayerProcessors.keyMatte) ActionLayerProcessors.keyMatte(i, frame);
    layer->AlphaChanged = 1;
    layer->Matte.Dirty = 1;
  }
  return loaded;
}

// ---- change tests ----

int32_t ActionCorrectionChanged(Correction* correction, float frame, float last) {
  if (!correction) return 0;
  // Live edits of the correction being edited change no key, only its current values.
  if (ActionCorrectionSnapshot && ActionCorrectionSnapshotOf == correction &&
      CorrCompareCurrentValues(correction, ActionCorrectionSnapshot, 0) == 0) {
    // The snapshot takes the new values, so one edit is reported once; the next call falls through
    // to the comparison between frames.
    CorrCopyCurrentValues(correction, ActionCorrectionSnapshot);
    return 1;
  }
  return CorrCompareMotionValues(correction, frame, last) == 0 ? 1 : 0;
}

void ActionLayerCheckCorrections(int16_t i, int32_t frame) {
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (!layer) return;
  // The comparison is with the frame the correction was last applied at. Only CurrentFrame is
  // dropped, so the reload can come from the cache.
  if (layer->FrontCorrection &&
      ActionCorrectionChanged(layer->FrontCorrection, float(frame), float(layer->FrontCorrectionFrame)))
    layer->Front.CurrentFrame = -1;
  if (layer->MatteCorrection &&
      ActionCorrectionChanged(layer->MatteCorrection, float(frame), float(layer->MatteCorrectionFrame)))
    layer->Matte.CurrentFrame = -1;
}

void ActionLayerCheckKeyer(int16_t i, int32_t frame, int32_t update) {
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (!layer || !layer->Keyer) return;
  KeyStruct* keyer = layer->Keyer;
  ChannelStruct* tree = keyer->channels.root;
  // The channels must stand at the frame before the test below, so that animated keyer settings
  // count as changes.
  if (update) ChUpdateMotion(tree, float(frame));
  if (ChCheckChanged(tree, 1)) layer->Matte.CurrentFrame = -1;
  // A changed front correction inside the keyer drops the cached front too, so the front comes
  // from ReadFrame again.
  if (keyer->correctFront && keyer->frontCorrection &&
      MotionChanged(keyer->frontCorrection, frame, layer->KeyerCorrectionFrame)) {
    layer->Front.CurrentFrame = -1;
    layer->Front.CachedFrame = -1;
  }
}

void ActionLayerCheckChanges(int16_t i, int32_t frame) {
  ActionLayerCheckCorrections(i, frame);
  ActionLayerCheckKeyer(i, frame, 1);
}

void ActionBackCheckCorrection(int32_t frame) {
  ActionLayerList* list = ActionLayers;
  if (!list || !list->BackCorrection) return;
  if (ActionCorrectionChanged(list->BackCorrection, float(frame), float(list->BackCorrectionFrame)))
    list->Back.CurrentFrame = -1;
}

// ---- the per-layer update ----

int32_t ActionLayerUpdateFrame(int16_t i, int32_t frame) {
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (!layer) return 0;
  ActionLayerCheckChanges(i, frame);
  int32_t front = ActionLayerLoadFront(nullptr, i, frame, 1);
  int32_t matte = ActionLayerLoadMatteKeyed(i, frame);

  // The keyer takes its front with the new matte, and a corrected matte feeds the keyed front.
  if (matte && !front && layer->Keyer && layer->FrontMode) {
    layer->Front.CurrentFrame = -1;
    front = ActionLayerLoadFront(nullptr, i, frame, 1);
  } else if (front && !matte && layer->Keyer && layer->MatteCorrection && layer->MatteMode) {
    layer->Matte.CurrentFrame = -1;
    matte = ActionLayerLoadMatteKeyed(i, frame);
  }

  if (front) {
    // The front is keyed first, so its correction works on the keyed result. The matte's
    // correction waits until after that, so a fresh matte is still uncorrected while the front is
    // keyed.
    KeyFront(i, frame);
    CorrectFront(i, frame);
  }
  if (matte) CorrectMatte(i, frame);
  if (front || matte) {
    ActionLayerCombineBuffers(Scene(), i);
    ActionResultInvalidate();
  }
  // Set even when nothing was loaded, so that ActionLayerLoadLayerIfNecessary does not try again
  // at each call.
  layer->Loaded = 1;
  return front || matte ? 1 : 0;
}

void ActionLayerLoad(int16_t i) {
  // An update that loaded something has already combined the picture and invalidated the result;
  // the lines below serve the case where only modes, crop or blur changed.
  if (ActionLayerUpdateFrame(i, ActionFrameNumeric.Value)) return;
  ActionLayerCombineBuffers(Scene(), i);
  ActionResultInvalidate();
}

void ActionLayerLoadLayerIfNecessary(int16_t i) {
  const ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (layer && !layer->Loaded) ActionLayerLoad(i);
}
