// The soft edit's changes to the working montage: the deferred task that a field's action
// records and the main loop runs, the bounds of the offset fields by trim mode, the direct
// changes of a dissolve or timewarp, and the round trip of a dissolve curve through the
// dissolve module's editor.
#include <algorithm>

#include "channels/channel.h"
#include "desktop/editing.h"
#include "desktop/play.h"
#include "desktop/softedit.h"
#include "model/libclip.h"
#include "scene/coIntList.h"
#include "base/clock.h"
#include "base/error.h"
#include "shell/cursor.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"

// Applies soft-edit changes to the working montage, either at once or through a single deferred
// task slot. A field's action records a task number; SoftEditTaskProcess later takes it, compares
// the field with its Old value, changes the model and, when the model accepts, renders. Transition
// type, render mode and curve changes skip the slot and replace or alter the clip directly. Both
// routes render through SoftEditRender, which stops the player's read-ahead first and refreshes
// the clip pointers afterwards. currTrxNb and currTrx must name the same transition throughout,
// since one indexes the montage and the other supplies the parameters.
int32_t SoftEditTask = 0;
int32_t SoftEditTaskTimeToElaps = 0;
// The compute mode of the last forced render; SEForceRender does nothing while GlobalComputeMode
// still equals it.
int32_t SoftEditLastComputeMode = 1;

namespace {

// The lists run in parallel: the entry at which the key list holds a transition's index is that
// transition's entry in the four offset lists too.
constexpr int32_t KeyList = 0, InList = 1, OutList = 2, ScrollInList = 4, ScrollOutList = 5;

int32_t currentFrame() { return PlayFrameNumeric.Value; }

// A working clip that is null or not a montage counts as having no shots, so callers need no check
// of their own before indexing.
bool shotExists(long shot) {
  auto* m = SoftEditMontage && SoftEditMontage->isA(ClassIdMoMontage) ? static_cast<MoMontage*>(SoftEditMontage)
                                                                       : nullptr;
  return m && shot >= 0 && shot < m->getNbShots();
}
// Transition n joins shots n - 1 and n, so index 0 has no outgoing shot and is excluded: a montage
// of three shots has transitions 1 and 2.
bool transitionExists(long trx) { return trx > 0 && shotExists(trx); }

// min = v - p, max = v - q for the bounds (p, q) of a shot slide.
void shotBounds(NumericRecord& field, long shot, SlidingModes mode) {
  if (!shotExists(shot)) return;
  long p = 0, q = 0;
  montageGetBoundsSlideShot(SoftEditMontage, shot, mode, &p, &q);
  field.Min = int32_t(field.Value - p);
  field.Max = int32_t(field.Value - q);
}

int32_t entryOfCurrent() { return CoIntListFind(SoftEditOffsetLists[KeyList], currTrxNb); }

// The undo record takes what lists a and b hold for the current transition.
void recordUndo(int32_t a, int32_t b) {
  const int32_t entry = entryOfCurrent();
  SoftEditUndoRecord.Key = currTrxNb;
  SoftEditUndoRecord.List[0] = a;
  SoftEditUndoRecord.List[1] = b;
  SoftEditUndoRecord.Offset[0] = CoIntListGet(SoftEditOffsetLists[a], entry);
  SoftEditUndoRecord.Offset[1] = CoIntListGet(SoftEditOffsetLists[b], entry);
}

void storeOffset(int32_t list, int32_t value) { CoIntListReplace(SoftEditOffsetLists[list], entryOfCurrent(), value); }

MoTransition* current() { return const_cast<MoTransition*>(currTrx); }

// Looks up where the montage sits now, so that the render puts it back in the same place;
// SoftEditReel and -1 are the starting values handed to the lookup.
void renderInPlace() {
  if (!SoftEditMontage) return;
  short reel = SoftEditReel, index = -1;
  softGetCoordinates(SoftEditMontage, &reel, &index);
  SoftEditRender(SoftEditMontage, reel, index);
  ReelUpdate(SoftEditReel);
}

// The montage keeps its own copy of the dissolve and lets the one it replaces go: the current
// transition follows at once, so that a render that fails after this leaves it valid.
void setCurrentDissolve(MoClip* m, const MoTransition* d) {
  montageSetTrx(m, currTrxNb, d);
  currTrx = static_cast<MoMontage*>(m)->getTrx(currTrxNb);
}

// Puts a copy of the current dissolve with the given settings into the montage.
void replaceDissolve(long length, DissolveTypes type, RenderingModes mode, ChannelStruct* curve) {
  MoTransition* d = trxDup(current());
  // This reference keeps the duplicate alive while it is filled in and handed to the montage; the
  // matching objUnref gives it up.
  objRef(d);
  dissolveSetParameters(d, length, type, mode, curve);
  setCurrentDissolve(SoftEditMontage, d);
  objUnref(d);
}

// The model takes any slide; one beyond the bounds it gives would leave a shot outside its
// clip, so it is refused here as the model would refuse it.
int slideShot(MoClip* m, long shot, long delta, SlidingModes mode) {
  long max = 0, min = 0;
  montageGetBoundsSlideShot(m, shot, mode, &max, &min);
  if (delta > max || delta < min) return -1;
  return montageSlideShot(m, shot, delta, mode);
}

int slideTrx(MoClip* m, long trx, long delta) {
  long max = 0, min = 0;
  montageGetBoundsSlideTrx(m, trx, &max, &min);
  if (delta > max || delta < min) return -1;
  return montageSlideTrx(m, trx, delta);
}

// Guards the functions that read or replace the current transition: the montage must be open,
// currTrx set and its index in range.
bool dissolveCurrent() { return SoftEditMontage && currTrx && transitionExists(currTrxNb); }

// The shots joined by the current transition keep their frames: a length for which either
// shot, less the transition at its other end, has too few frames is refused with error 27, as
// the montage would not hold it.
void checkTransitionRoom(long length) {
  auto* m = static_cast<MoMontage*>(SoftEditMontage);
  const long n = currTrxNb;
  if (m->getShot(n - 1).getLength() - m->getTrxLength(n - 1) - length < 0) Error(27, "OUTGOING CLIP TOO SHORT.");
  if (m->getShot(n).getLength() - length - m->getTrxLength(n + 1) < 0) Error(27, "INCOMING CLIP TOO SHORT.");
}

}  // namespace

// There is one slot, so a later request replaces one that has not run yet, and recording 0 drops
// it.
void SoftEditTaskDelay(int32_t task) {
  SoftEditTask = task;
  UsecRead(1);
}

// Bounds are relative to the fields' present values and the montage's present layout, so they must
// be worked out again after each slide and each change of trim mode. Modes other than 0 to 2 leave
// them alone.
void SoftEditTrimBounds(int32_t mode) {
  if (!SoftEditMontage || currTrxNb < 0) return;
  switch (mode) {
    case 0:
      shotBounds(SoftEditOutClipOffset, currTrxNb - 1, SLIDE_OUT);
      shotBounds(SoftEditInClipOffset, currTrxNb, SLIDE_IN);
      break;
    case 1: {
      if (!transitionExists(currTrxNb)) return;
      long p = 0, q = 0;
      montageGetBoundsSlideTrx(SoftEditMontage, currTrxNb, &p, &q);
      // Both fields move with the transition and the task slides by new value less old, so here
      // the signs are not reversed: at value 2 with slides from -4 to 6, the field runs from -2 to
      // 8.
      for (NumericRecord* field : {&SoftEditOutClipOffset, &SoftEditInClipOffset}) {
        field->Min = int32_t(field->Value + q);
        field->Max = int32_t(field->Value + p);
      }
      break;
    }
    case 2:
      shotBounds(SoftEditScrollOut, currTrxNb - 1, SLIDE_BOTH);
      shotBounds(SoftEditScrollIn, currTrxNb, SLIDE_BOTH);
      break;
    default:
      break;
  }
}

namespace {
// `rec` only tells whether there is a record to show; its address is read again after the move.
// SoftEditClip must be refreshed before the player is given the clip, as the render can have moved
// the record.
void showRendered(MoClip* montage, int16_t reel, int16_t index, ClipStruct* rec) {
  softMove(montage, reel, index);
  if (montage == SoftEditMontage) SoftEditClip = softGetCoordinates(montage, nullptr, nullptr);
  SoftEditViewClip(rec ? softGetCoordinates(montage, nullptr, nullptr) : nullptr);
}
}  // namespace

// A failed render still places the montage and refreshes the pointers, then passes the same
// exception on to the caller.
void SoftEditRender(MoClip* montage, int16_t reel, int16_t index) {
  // The render replaces the frames the player's read-ahead may be reading.
  KillPlayReadAhead();
  ClipStruct* rec = nullptr;
  try {
    rec = softRender(montage, ComputeModes(GlobalComputeMode));
  } catch (...) {
    // The render may have grown the record, which moves its entries, before it failed: the
    // player's tables must follow them all the same.
    showRendered(montage, reel, index, softGetCoordinates(montage, nullptr, nullptr));
    throw;
  }
  showRendered(montage, reel, index, rec);
}

void SoftEditTaskProcess() {
  const int32_t t = SoftEditTask;
  // Emptied before the work starts, so a task that throws is not run again and one recorded
  // meanwhile is kept.
  SoftEditTask = 0;
  if (!SoftEditMontage) return;
  // Some tasks render parts of the montage before renderInPlace does (the timewarp's layout,
  // a dissolve's neighbour shots): that grows and moves records the read-ahead reads. A task
  // that changes nothing lets the read-ahead go on.
  const bool reading = PlayReadAheadPid.load(std::memory_order_acquire) != -1;
  KillPlayReadAhead();
  CursorChange(0);
  // Taken before the switch, so the backup holds the montage as it stood before this task.
  SoftEditBackupMontage();
  long delta = 0;
  int result = 0;
  bool recentre = false;
  int32_t recentreFrame = 0;
  bool changed = false;
  MoClip* m = SoftEditMontage;
  switch (t) {
    case 1: {
      if (!dissolveCurrent()) break;
      // Read before the model changes, because the curve's scale below needs both lengths.
      const long oldLength = trxGetLength(current());
      const long newLength = SETrxLength.Value;
      if (oldLength == newLength) break;
      if (montageChangeTrxLength(m, currTrxNb, newLength) != 0) break;
      long length = 0;
      DissolveTypes type = DISSOLVE_BLEND;
      RenderingModes mode = RENDER_FRAMES;
      const ChannelStruct* curve = nullptr;
      dissolveGetParameters(current(), &length, &type, &mode, &curve);
      ChannelStruct** channels = EditingNeighbours.DissolveChannels;
      // A dissolve with a curve needs its keys stretched to the new length; without one, the
      // length change above is enough.
      if (curve && channels && *channels) {
        // Loads the current dissolve's curve into the dissolve module's channels. Scaling before
        // this would stretch whatever curve the module last held.
        SoftEditDissolveSetup();
        // Going from 9 frames to 19 scales by 20 / 10, that is 2.
        ChScaleFrames(*channels, 0.0f, float(newLength + 1) / float(oldLength + 1));
        MoTransition* d = trxDup(current());
        objRef(d);
        dissolveSetParameters(d, length, type, mode, *channels);
        if (SoftEditViewer) ViewingSetViewer(SoftEditViewer);
        setCurrentDissolve(m, d);
        objUnref(d);
      }
      changed = true;
      break;
    }
    case 2:
      if (!SoftEditCurrentTW) break;
      changed = timewarpSetMixFactor(SoftEditCurrentTW, SETWQuickMixNumeric.FloatValue) != 0;
      break;
    case 3: {
      if (!SoftEditCurrentTW || !SoftEditClip) break;
      TimewarpInfoStruct info{};
      timewarpGetInfo(SoftEditCurrentTW, &info);
      // A positive slide of the out point shortens the shot: from 100 frames to 80, d is 20 and
      // the shot ends 20 frames earlier. This is kept apart from `delta`, which stays 0 here.
      const long d = info.length - SETWQuickFramesNumeric.Value;
      if (d == 0) break;
      // Copied as a number because the render below can move the record SoftEditClip points to.
      const int32_t before = SoftEditClip->Frames;
      const long newLength = SETWQuickFramesNumeric.Value;
      // A length the timewarp refused leaves the shot as long as it is.
      if (!timewarpSetLength(SoftEditCurrentTW, newLength)) break;
      result = slideShot(m, SoftEditCurrentShot, d, SLIDE_OUT);
      // Only the layout is computed here, to learn the montage's new frame count; renderInPlace
      // does the full render later.
      ClipStruct* rec = softRender(m, COMPUTE_LAYOUT);
      // Keeps the player at the same proportion of the montage: frame 50 of 200 becomes frame 25
      // of 100. The 64-bit product cannot overflow.
      if (rec && before > 0) PlayFrameNumeric.Value = int32_t(int64_t(currentFrame()) * rec->Frames / before);
      // A timewarp driven by a curve has its keys scaled from the old length to the new one, then
      // takes the scaled channel back.
      if (info.channel) {
        const EditingNeighbourHooks& e = EditingNeighbours;
        if (e.TimewarpSoftEditCurveInit) e.TimewarpSoftEditCurveInit();
        if (e.TimewarpUpdateLastEditedLength) e.TimewarpUpdateLastEditedLength(newLength);
        if (e.TimewarpScaleChannel) e.TimewarpScaleChannel(info.length, newLength);
        if (e.TimewarpChannel && e.TimewarpChannel()) timewarpSetChannel(SoftEditCurrentTW, e.TimewarpChannel());
      }
      changed = true;
      break;
    }
    case 4:
      // Moves the transition itself. Out going from 2 to 6 gives 4: the transition falls 4 frames
      // later, and the reel is recentred 4 frames later to follow it.
      delta = SoftEditOutClipOffset.Value - SoftEditOutClipOffsetOld;
      if (delta == 0 || !transitionExists(currTrxNb)) {
        // Both fields go back, since the coupled one may have moved without the other.
        SoftEditOutClipOffset.Value = SoftEditOutClipOffsetOld;
        SoftEditInClipOffset.Value = SoftEditInClipOffsetOld;
        delta = 0;
        break;
      }
      recordUndo(OutList, InList);
      SoftEditOutClipOffsetOld = SoftEditOutClipOffset.Value;
      SoftEditInClipOffsetOld = SoftEditInClipOffset.Value;
      storeOffset(OutList, SoftEditOutClipOffsetOld);
      storeOffset(InList, SoftEditInClipOffsetOld);
      result = slideTrx(m, currTrxNb, delta);
      // Runs once the Old values are updated and the slide is done, so that the new bounds start
      // from the new layout.
      SoftEditTrimBounds(SoftEditTrimMode);
      recentre = true, recentreFrame = int32_t(currentFrame() + delta);
      changed = true;
      break;
    case 5:
      // Out going from 0 to 3 gives -3, which lengthens the outgoing shot by 3; the frame to
      // centre on is therefore the current one minus delta, 3 later. Index 0 has no outgoing shot.
      delta = SoftEditOutClipOffsetOld - SoftEditOutClipOffset.Value;
      if (delta == 0 || currTrxNb <= 0 || !shotExists(currTrxNb - 1)) {
        SoftEditOutClipOffset.Value = SoftEditOutClipOffsetOld;
        delta = 0;
        break;
      }
      recordUndo(OutList, InList);
      SoftEditOutClipOffsetOld = SoftEditOutClipOffset.Value;
      storeOffset(OutList, SoftEditOutClipOffsetOld);
      result = slideShot(m, currTrxNb - 1, delta, SLIDE_OUT);
      SoftEditTrimBounds(SoftEditTrimMode);
      recentre = true, recentreFrame = int32_t(currentFrame() - delta);
      changed = true;
      break;
    case 6:
      // Unlike task 5, this accepts index 0, where it trims the start of the first shot. The cut
      // stays where it is, so the current frame is centred again.
      delta = SoftEditInClipOffsetOld - SoftEditInClipOffset.Value;
      if (delta == 0 || !shotExists(currTrxNb)) {
        SoftEditInClipOffset.Value = SoftEditInClipOffsetOld;
        delta = 0;
        break;
      }
      recordUndo(OutList, InList);
      SoftEditInClipOffsetOld = SoftEditInClipOffset.Value;
      storeOffset(InList, SoftEditInClipOffsetOld);
      result = slideShot(m, currTrxNb, delta, SLIDE_IN);
      SoftEditTrimBounds(SoftEditTrimMode);
      recentre = true, recentreFrame = currentFrame();
      changed = true;
      break;
    case 7:
      // Slides both ends of the outgoing shot together, so its length and the place of the cut do
      // not change and no recentring is needed.
      delta = SoftEditScrollOutOld - SoftEditScrollOut.Value;
      if (delta == 0 || currTrxNb <= 0 || !shotExists(currTrxNb - 1)) {
        SoftEditScrollOut.Value = SoftEditScrollOutOld;
        delta = 0;
        break;
      }
      recordUndo(ScrollOutList, ScrollInList);
      SoftEditScrollOutOld = SoftEditScrollOut.Value;
      storeOffset(ScrollOutList, SoftEditScrollOutOld);
      result = slideShot(m, currTrxNb - 1, delta, SLIDE_BOTH);
      SoftEditTrimBounds(SoftEditTrimMode);
      changed = true;
      break;
    case 8:
      delta = SoftEditScrollInOld - SoftEditScrollIn.Value;
      if (delta == 0 || !shotExists(currTrxNb)) {
        SoftEditScrollIn.Value = SoftEditScrollInOld;
        delta = 0;
        break;
      }
      recordUndo(ScrollOutList, ScrollInList);
      SoftEditScrollInOld = SoftEditScrollIn.Value;
      storeOffset(ScrollInList, SoftEditScrollInOld);
      result = slideShot(m, currTrxNb, delta, SLIDE_BOTH);
      SoftEditTrimBounds(SoftEditTrimMode);
      changed = true;
      break;
    case 9:
      // The menu may have been closed between the request and this run.
      changed = SoftEditMenuEnabled != 0;
      break;
    default:
      break;
  }
  if (changed) {
    if (result != 0) {
      SoftEditInteraction.Bell();
    } else {
      // Only the offset tasks 4 to 8 leave delta nonzero; they change which frames meet in the
      // transition, so it is recomputed before the montage is rendered.
      if (delta != 0 && currTrx) trxRecompute(current(), ComputeModes(GlobalComputeMode));
      renderInPlace();
    }
    // After the render, so that the reel is centred on the new layout.
    if (recentre) SoftEditCentreReel(recentreFrame);
    SoftEditUpdateViewer();
    SoftEditUpdateMenus();
  } else if (reading) {
    StartPlayReadAhead(PlayReadAheadDir.load(std::memory_order_acquire));
  }
  CursorChange(1);
}

// ---- Field actions -------------------------------------------------------------------

void SETrxLengthChange() { SoftEditTaskDelay(1); }
void SETWMixChange() { SoftEditTaskDelay(2); }
void SETWLengthChange() { SoftEditTaskDelay(3); }

namespace {
// In trim mode 1 the other field follows by the same amount while it stays within bounds.
void coupled(NumericRecord& moved, int32_t movedOld, NumericRecord& other, int32_t otherOld) {
  // Worked out from both Old values, so several moves before the task runs do not add up: Out
  // going from 2 to 5 takes In from 1 to 4.
  const int32_t value = otherOld + (moved.Value - movedOld);
  if (value >= other.Min && value <= other.Max) other.Value = value;
  MenuUpdate(&other, 1);
}
}  // namespace

void SoftEditOutOffsetNC() {
  switch (SoftEditTrimMode) {
    case 0: SoftEditTaskDelay(5); break;
    case 1:
      coupled(SoftEditOutClipOffset, SoftEditOutClipOffsetOld, SoftEditInClipOffset, SoftEditInClipOffsetOld);
      SoftEditTaskDelay(4);
      break;
    // In mode 2 the scroll fields do the editing, so a change here only clears the slot.
    case 2: SoftEditTaskDelay(0); break;
    default: break;
  }
}

void SoftEditInOffsetNC() {
  switch (SoftEditTrimMode) {
    case 0: SoftEditTaskDelay(6); break;
    case 1:
      coupled(SoftEditInClipOffset, SoftEditInClipOffsetOld, SoftEditOutClipOffset, SoftEditOutClipOffsetOld);
      // Task 4 takes its distance from the Out field alone. If Out could not follow, the distance
      // is 0 and the task puts In back as well.
      SoftEditTaskDelay(4);
      break;
    case 2: SoftEditTaskDelay(0); break;
    default: break;
  }
}

void SoftEditScrollOutNC() { SoftEditTaskDelay(7); }
void SoftEditScrollInNC() { SoftEditTaskDelay(8); }
void SoftEditTrimModeNC() { SoftEditTrimBounds(SoftEditTrimMode); }

void SEForceRender() {
  if (!SoftEditMenuEnabled || GlobalComputeMode == SoftEditLastComputeMode || !SoftEditMontage) return;
  SoftEditLastComputeMode = GlobalComputeMode;
  // The montage itself has not changed, so it is marked dirty for task 9 to have something to
  // render again.
  SetClipDirty(SoftEditMontage);
  SoftEditTaskDelay(9);
}

// ---- Direct changes ------------------------------------------------------------------

void SEDissRenderModeChange() {
  if (!dissolveCurrent()) return;
  CursorChange(0);
  long length = 0;
  DissolveTypes type = DISSOLVE_BLEND;
  RenderingModes mode = RENDER_FRAMES;
  const ChannelStruct* curve = nullptr;
  dissolveGetParameters(current(), &length, &type, &mode, &curve);
  SoftEditBackupMontage();
  // The length and type just read are handed back unchanged; only the render mode is new.
  replaceDissolve(length, type, RenderingModes(SEDissRenderMode), nullptr);
  renderInPlace();
  SoftEditUpdateViewer();
  SoftEditUpdateMenus();
  CursorChange(1);
}

// The row writes its choice to the dissolve module's own type, so the wanted type is read from
// there and compared with the montage's; an equal type costs no backup or render.
void SEUpdateTrxType() {
  MenuDisplay();
  if (!dissolveCurrent() || !EditingNeighbours.DissolveOperation) return;
  long length = 0;
  DissolveTypes type = DISSOLVE_BLEND;
  RenderingModes mode = RENDER_FRAMES;
  const ChannelStruct* curve = nullptr;
  dissolveGetParameters(current(), &length, &type, &mode, &curve);
  const int32_t wanted = *EditingNeighbours.DissolveOperation;
  if (type == wanted) return;
  CursorChange(0);
  SoftEditBackupMontage();
  replaceDissolve(length, DissolveTypes(wanted), mode, nullptr);
  renderInPlace();
  SoftEditUpdateViewer();
  SoftEditUpdateMenus();
  CursorChange(1);
}

void SETWRenderModeChange() {
  if (!SoftEditMontage) return;
  CursorChange(0);
  SoftEditBackupMontage();
  // Renders only when the timewarp accepts the mode.
  if (SoftEditCurrentTW && timewarpSetRenderMode(SoftEditCurrentTW, RenderingModes(SETWRenderMode))) {
    SoftEditRender(SoftEditMontage, SoftEditReel, -1);
    ReelUpdate(SoftEditReel);
    SoftEditUpdateMenus();
  }
  CursorChange(1);
}

// ---- The dissolve curve --------------------------------------------------------------

void SoftEditDissolveSetup() {
  // Loads the dissolve module with the current transition. The shots are found from the player's
  // frame but the parameters come from currTrx, so the two must agree. Each hook is tested because
  // it may not be set.
  if (!dissolveCurrent()) return;
  const int32_t frame = currentFrame();
  MoClip* outgoing = nullptr;
  MoClip* incoming = nullptr;
  long outIn = 0, outOut = 0, inIn = 0, inOut = 0;
  montageGetShotAt(SoftEditMontage, frame, 1, &outgoing, &outIn, &outOut, nullptr);
  montageGetShotAt(SoftEditMontage, frame, 0, &incoming, &inIn, &inOut, nullptr);
  long length = 0;
  DissolveTypes type = DISSOLVE_BLEND;
  RenderingModes mode = RENDER_FRAMES;
  const ChannelStruct* curve = nullptr;
  dissolveGetParameters(current(), &length, &type, &mode, &curve);
  const EditingNeighbourHooks& e = EditingNeighbours;
  ClipStruct* first = outgoing ? softGetCoordinates(outgoing, nullptr, nullptr) : nullptr;
  ClipStruct* second = incoming ? softGetCoordinates(incoming, nullptr, nullptr) : nullptr;
  // The outgoing shot supplies its last `length` frames: ending at 100 with a length of 10, they
  // start at 91. The incoming shot starts at its in point.
  const int32_t outStart = int32_t(outOut - length + 1), inStart = int32_t(inIn);
  if (e.DissolveSetInputs) e.DissolveSetInputs(first, outStart, outStart, second, inStart, inStart);
  if (e.DissolveSetRenderMode) e.DissolveSetRenderMode(mode);
  if (e.DissolveSetup) e.DissolveSetup(length);
  // The curve is copied into the module's channels, so editing there leaves the montage's dissolve
  // alone until SoftEditTrxCurveSave.
  if (curve && e.DissolveChannels && *e.DissolveChannels)
    ChCopyInnars(const_cast<ChannelStruct*>(curve), *e.DissolveChannels);
  if (e.DissolveOperation) *e.DissolveOperation = type;
}

void SoftEditTrxCurve() {
  if (!dissolveCurrent()) return;
  // Remembered before the setup so that the task changing a dissolve's length can make this viewer
  // current again.
  SoftEditViewer = ViewingGetCurrentViewer();
  SoftEditDissolveSetup();
  if (EditingNeighbours.DissolveClearQuick) EditingNeighbours.DissolveClearQuick();
  SoftEditTrxCurveEditing = 1;
}

void SoftEditTrxCurveSave() {
  // The flag tells whose dissolve the editor holds: when it is clear, the request belongs to the
  // ordinary dissolve and is passed on.
  if (!SoftEditTrxCurveEditing) {
    EditingDissolveRequestDone();
    return;
  }
  if (!dissolveCurrent()) return;
  // The editor may return another length than it was given, so the room is checked before the
  // montage is touched.
  checkTransitionRoom(DissolveParams.Length);
  replaceDissolve(DissolveParams.Length, DissolveParams.Type, DissolveParams.Mode, DissolveParams.Curve);
  SoftEditUpdateMenus();
  renderInPlace();
}
