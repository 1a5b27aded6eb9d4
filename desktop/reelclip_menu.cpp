// What the pen does on a reel and with the buttons around it: picking a frame, dragging
// the strip, scrubbing a clip in place, jogging and playing the reel, stepping from clip to
// clip or transition to transition, reel and desktop names, the latest result, and the
// recovery of frames that no clip names.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "desktop/desktop.h"
#include "desktop/play.h"
#include "desktop/reelclip_roles.h"
#include "desktop/softedit.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameIdMap.h"
#include "zevezazave/frameRefMap.h"

// Mode 2 lists the frames from FirstPictureFrame on without consulting their ids. Other values
// recover the ids first and list what the id scan returns; 0 differs from the rest only in the
// flag given to that scan.
int32_t RecoverMode = 0;

namespace {

constexpr int32_t PickBufferSize = 100;
constexpr int16_t ScrubPressureThreshold = 20;
constexpr int32_t FirstPictureFrame = 10;  // frames 0 to 9 hold data

// Gives -1 both when no item is picked and when its value names no reel, so callers need test only
// for a negative result.
int16_t pickedReel() {
  const int32_t n = PickItem ? MenuChoiceValue(PickItem) : -1;
  return int16_t(n >= 0 && n < ReelCount ? n : -1);
}

// The sign test comes first, so that the -1 from pickedReel does not index the reel table.
bool emptyReel(int16_t reel) { return reel < 0 || Reel[reel].ClipCount == 0; }

int32_t axisDelta(int16_t reel) { return Reel[reel].Vertical ? PointerDeltaY : PointerDeltaX; }

// Shows the whole screen of the back buffer in the front as well, after a press loop.
void settleScreen(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  backbuffer(TRUE);
  frontbuffer(FALSE);
  // The copy reads the front buffer and writes the back one, so both hold the last picture shown
  // and the next swap does not bring back an earlier step.
  readsource(SRC_FRONT);
  rectcopy(Screencoord(x1), Screencoord(y1), Screencoord(x2), Screencoord(y2), Screencoord(x1), Screencoord(y1));
  readsource(SRC_AUTO);
}

void settleReel(int16_t reel) {
  const ReelRecord& r = Reel[reel];
  settleScreen(r.X1, r.Y1, r.X2, r.Y2);
}

// Applies a movement along the reel in frame steps, showing each step.
void moveBy(int16_t reel, int32_t delta) {
  while (delta != 0) {
    const int32_t step = ReelMove(reel, delta);
    // A step of 0 means that the reel cannot move, for instance at a saturated Scroll; without
    // this exit the loop would not end.
    if (step == 0) break;
    delta -= step;
    swapbuffers();
  }
}

// A frame entry that transition navigation stops at.
bool transitionStop(int32_t state) { return (state & 0x40) || ((state & 0x20) && (state & 0x80)); }

// Kept for the life of the program because the keyboard editor is given a field's address, which a
// local in ReelNameEdit could not outlive.
TextFieldRecord ReelNameFields[ReelCount];
TextFieldRecord DesktopNameField = {DesktopName, DesktopNameSize, 0, nullptr};
int32_t ReelNameStatus = 0;

void BinEmptyDisplay() {
  if (!MenuItem) return;
  const int32_t n = MenuChoiceValue(MenuItem);
  MenuItem->Status = n >= 0 && n < ReelCount && Reel[n].ClipCount > 0 ? 1 : 0;
}

void BinEmptyPick() {
  // The status is brought up to date first, so that the rectangle is drawn for the reel's present
  // state.
  BinEmptyDisplay();
  MenuPickRect();
}

void ReelNameEdit() {
  const int16_t reel = pickedReel();
  if (reel < 0) return;
  ReelNameFields[reel] = TextFieldRecord{Reel[reel].Name, int16_t(ReelNameSize - 1), 0, nullptr};
  KeyboardEditInitNoClear(&ReelNameFields[reel], &ReelNameStatus);
}

void ReelNameDisplay() {
  if (!MenuItem) return;
  const int32_t n = MenuChoiceValue(MenuItem);
  if (n >= 0 && n < ReelCount) MenuDrawItemTitle(Reel[n].Name);
}

void ClipPlayResultSave() { ClipPlayResultCB(nullptr, 1); }

}  // namespace

// In the ChangeReelMenu row two functions form a pair: ChangeReelMenu records what stands at each
// reel's centre, and ResetReelPositions puts it back under the new layout.
MenuFunctionRecord ReelMenuFunctions[] = {
    {"BinEmpty", MENU_BUTTON, 0x0, nullptr, nullptr, nullptr, 0, BinEmptyDisplay, BinEmptyPick, nullptr},
    {"Reel", MENU_BUTTON, 0x2, nullptr, CheckReel, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"Jog", MENU_BUTTON, 0x2, nullptr, JogReel, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"JogNextClip", MENU_BUTTON, 0x2, nullptr, JogNextClip, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"JogPrevClip", MENU_BUTTON, 0x2, nullptr, JogPrevClip, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PlayReel", MENU_BUTTON, 0x2, nullptr, PlayReel, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ReverseReel", MENU_BUTTON, 0x2, nullptr, ReverseReel, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"Goto", MENU_BUTTON, 0x9a, nullptr, Goto, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"GotoFrameNumber", MENU_INT, 0x226, &GotoFrameNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ReelLayout", MENU_BUTTON, 0x202, nullptr, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ReelMenu", MENU_INT, 0x0, &ReelMenu, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ChangeReelMenu", MENU_INT, 0x213, &ReelMenu, ChangeReelMenu, ResetReelPositions, 0, nullptr, MenuPickRect,
     nullptr},
    {"ReelName", MENU_BUTTON, 0x202, nullptr, ReelNameEdit, nullptr, 0, ReelNameDisplay, MenuPickRect, nullptr},
    {"DesktopName", MENU_STRING, 0x606, &DesktopNameField, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipExists", MENU_TOGGLE, 0x0, &ClipPlayResultEnable, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ClipPlayResultSave", MENU_BUTTON, 0x1a, nullptr, ClipPlayResultSave, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ClipDeleteResult", MENU_BUTTON, 0x1a, nullptr, ClipDeleteResult, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipSelect", MENU_TOGGLE, 0x0, &ClipSelectFlag, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ClipViewName", MENU_TEXT, 0x2, ClipViewName, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ReelSelect", MENU_TOGGLE, 0x0, &ReelSelectFlag, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"Recover", MENU_BUTTON, 0x9a, nullptr, Recover, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"RecoverMode", MENU_INT, 0x213, &RecoverMode, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};

// Reel selection is tried first, then clip selection, then scrubbing in place, then dragging. A
// press between frames, or on a clip of a single frame, ends in a drag because the scrub reports
// 0.
void CheckReel() {
  const int16_t reel = pickedReel();
  if (reel < 0) return;
  if (ReelSelectFlag) {
    ReelPickFrame(reel);
    // Cleared whether or not a frame was hit, since ReelPickFrame has set SelectedReel in either
    // case.
    ReelSelectFlag = 0;
    return;
  }
  if (ClipSelectFlag) {
    // An empty reel can still be chosen: the clip is -1 and the request counts as met. On a filled
    // reel a miss keeps the flag set and goes on to the drag below.
    if (emptyReel(reel)) {
      SelectedReel = reel;
      SelectedClip = -1;
      ClipSelectFlag = 0;
      return;
    }
    if (ReelPickFrame(reel)) return;
  }
  if (!emptyReel(reel) && ReelPickFrame(reel) && CheckFrameHotKeys()) {
    PointerWaitOff();
    return;
  }
  if (!emptyReel(reel)) {
    while (PointerRead()) {
      const int32_t delta = axisDelta(reel);
      if (delta == 0) PointerIdle();
      else moveBy(reel, delta);
    }
  }
  settleScreen(0, 0, GraphicsMaxX, GraphicsMaxY);
  // The player's frame, the picture and the soft-edit rows follow the frame dragged to.
  if (SoftEditMenuEnabled) {
    SoftEditUpdateViewer();
    SoftEditUpdateMenus();
  }
}

// Finds the frame under the pen by drawing the cells in pick mode, each named by clip and place.
// On a miss SelectedReel keeps the reel while the clip and frame are -1.
int32_t ReelPickFrame(int16_t reel) {
  SelectedReel = reel;
  SelectedClip = -1;
  SelectedFrame = -1;
  if (reel < 0 || reel >= ReelCount || !GraphicsInitFlag) return 0;
  const ReelRecord& r = Reel[reel];
  if (r.FrameWidth == 0 || r.ClipCount == 0) return 0;
  short buffer[PickBufferSize];
  GraphicsPick(buffer, PickBufferSize);
  scrmask(r.X1, r.X2, r.Y1, r.Y2);
  initnames();
  const int32_t s = ReelFrameSize(reel);
  const int32_t farEdge = r.Vertical ? r.Y1 : r.X1, nearEdge = r.Vertical ? r.Y2 : r.X2;
  bool done = false;
  for (int16_t c = 0; c < r.ClipCount && !done; ++c) {
    loadname(c);
    // Makes room for a second name above the clip's, so a hit record reads as count, clip, place.
    // popname must match it for each clip, which is why the inner loop leaves by break and not by
    // return.
    pushname(0);
    for (int32_t f = 0; f < Clip[reel][c]->Frames; ++f) {
      loadname(short(f));
      const int32_t p = ClipGetFramePosition(reel, c, f);
      if (p < farEdge - s) {
        done = true;
        break;
      }
      if (p >= nearEdge) continue;
      if (r.Vertical) rectfi(r.X1, p, r.X1 + r.FrameWidth - 1, p + r.FrameHeight - 1);
      else rectfi(p, r.Y1, p + r.FrameWidth - 1, r.Y1 + r.FrameHeight - 1);
    }
    popname();
  }
  const int32_t hits = endpick(buffer);
  GraphicsScreen();
  GraphicsScreenMask();
  // A negative result from endpick means that the hits overflowed the buffer, and it is treated as
  // a miss. A record with fewer than two names lacks the frame.
  if (hits <= 0 || buffer[0] < 2) return 0;
  // Reading as unsigned undoes the sign that short gave to larger numbers: place 40000 is stored
  // as -25536 and comes back as 40000.
  const uint16_t clip = uint16_t(buffer[1]), frame = uint16_t(buffer[2]);
  if (clip >= r.ClipCount || frame >= Clip[reel][clip]->Frames) return 0;
  SelectedClip = int16_t(clip);
  SelectedFrame = frame;
  ClipSelectFlag = 0;
  return 1;
}

// Runs through the selected clip inside one cell while the pen is down. Returns 0, with nothing
// drawn, when there is no valid selection or the clip has at most one frame; CheckReel then lets
// the press drag the strip.
int32_t CheckFrameHotKeys() {
  const int16_t reel = SelectedReel;
  if (reel < 0 || SelectedClip < 0 || SelectedClip >= Reel[reel].ClipCount) return 0;
  const ReelRecord& r = Reel[reel];
  ClipStruct* rec = Clip[reel][SelectedClip];
  if (rec->Frames <= 1) return 0;
  CursorChange(0);
  frontbuffer(FALSE);
  backbuffer(TRUE);
  if (GraphicsAlpha) blendfunction(BF_MDA, BF_DA);
  wmpack(0xFFFFFF);
  scrmask(r.X1, r.X2, r.Y1, r.Y2);
  const bool collapsed = rec->Display & ClipDisplayCollapsed;
  if (collapsed) SelectedFrame = 0;
  // Taken once and kept: each frame shown during the scrub is drawn at this spot while the strip
  // around it stands still.
  const int32_t p = ClipGetFramePosition(reel, SelectedClip, SelectedFrame);
  int32_t index = SoftEditMenuEnabled ? rec->Frames - SelectedFrame : SelectedFrame - 1;
  // A clip is long when it has more frames than half the screen width in pixels, so on a screen
  // 1280 wide from 641 frames up.
  const bool longClip = rec->Frames > getgdesc(GD_XPMAX) / 2;
  // The first pass steps onto the picked frame itself; pressing harder on a long clip then
  // runs through it faster.
  PointerDeltaX = 1;
  bool first = true;
  for (bool pressed = true; pressed; pressed = PointerRead() != 0) {
    if (PointerDeltaX == 0) {
      PointerIdle();
      continue;
    }
    const int16_t pressure = PointerReadPressure();
    const bool fast = !first && pressure >= ScrubPressureThreshold && longClip;
    // At pressure 30, a pen movement of 2 on a long clip advances 20 frames instead of 2.
    index += fast ? PointerDeltaX * (pressure / 3) : PointerDeltaX;
    first = false;
    if (index < 0) index = 0;
    if (index > rec->Frames - 1) index = rec->Frames - 1;
    if (auto draw = ShellNeighbours.FramesKelmariDisplay) {
      if (r.Vertical) draw(rec, index, reel, 1, r.Scale, r.X1, int16_t(p), 0, 0);
      else draw(rec, index, reel, 0, r.Scale, int16_t(p), r.Y1, 0, 0);
    }
    swapbuffers();
    // Reset so that a pass in which the pen rests does not repeat the last movement.
    PointerDeltaX = 0;
  }
  if (GraphicsAlpha) blendfunction(BF_ONE, BF_ZERO);
  GraphicsScreenMask();
  // The strip is moved so that the frame last shown stands at the same p, and nothing jumps when
  // the pen lifts. The loop drew outside the off-screen image, so the reel is then redrawn there.
  ClipSetFramePosition(reel, SelectedClip, SoftEditMenuEnabled ? rec->Frames - 1 - index : index, p);
  ReelUpdate(reel);
  if (SoftEditMenuEnabled) {
    SoftEditUpdateViewer();
    SoftEditUpdateMenus();
  } else {
    MenuDisplay();
  }
  CursorChange(1);
  return 1;
}

void JogReel() {
  const int16_t reel = pickedReel();
  if (emptyReel(reel) || !PickItem) return;
  CursorChange(0);
  const ReelRecord& r = Reel[reel];
  const MenuItemRecord& item = *PickItem;
  const float centre = r.Vertical ? float(item.ScreenY + (item.ScreenY + item.Height - 1)) / 2
                                  : float(item.ScreenX + (item.ScreenX + item.Width - 1)) / 2;
  // Full speed is reached at nine tenths of the way from the centre to the item's end, so the pen
  // need not touch the border.
  const float range = float(r.Vertical ? item.Height : item.Width) * 0.5f * 0.9f;
  const int32_t t = ReelFrameStep(reel);
  while (PointerRead()) {
    // The further the pen is from the centre, the shorter the wait between steps: a ratio of 0.5
    // naps 10 ticks, and 1 or more does not nap. The sign chooses the direction, and exactly 0
    // goes with the negative side.
    float ratio = (float(r.Vertical ? PointerY : PointerX) - centre) / range;
    long nap;
    if (ratio > 0) {
      ReelMove(reel, -t);
      if (ratio > 1.0f) ratio = 1.0f;
      nap = long((1.0f - ratio) * 20);
    } else {
      ReelMove(reel, t);
      if (ratio < -1.0f) ratio = -1.0f;
      nap = long((ratio + 1.0f) * 20);
    }
    swapbuffers();
    if (nap > 0) sginap(nap);
    PointerIdle();
  }
  settleReel(reel);
  CursorChange(1);
}

namespace {
// Takes one frame step per pass while the pen is down. A positive direction raises Scroll, which
// brings later frames to the centre.
void runReel(int32_t direction) {
  const int16_t reel = pickedReel();
  if (emptyReel(reel)) return;
  const int32_t t = ReelFrameStep(reel);
  while (PointerRead()) {
    ReelMove(reel, direction * t);
    swapbuffers();
    PointerIdle();
  }
  settleReel(reel);
}
}  // namespace

void PlayReel() { runReel(1); }
void ReverseReel() { runReel(-1); }

void JogNextClip() {
  const int16_t reel = pickedReel();
  if (reel >= 0) ReelNavigate(reel, 1);
}

void JogPrevClip() {
  const int16_t reel = pickedReel();
  if (reel >= 0) ReelNavigate(reel, 0);
}

void ReelNavigate(int16_t reel, int32_t forwards) {
  // The test comes last, so even a short tap makes one step. The keyboard is read on each pass, so
  // the kind of step can change while the pen stays down.
  do {
    if (KeyboardCheckStatus() & 4) ReelNavigateTransition(reel, forwards);
    else ReelNavigateClip(reel, forwards);
    PointerNap(10);
  } while (PointerRead());
}

void ReelNavigateClip(int16_t reel, int32_t forwards) {
  if (forwards) CenterNextClip(reel);
  else CenterPreviousClip(reel);
}

// The soft-edit reel shows its clip last frame first: there the walk starts from the
// player's frame and the frame reached is centred at its mirrored place.
void ReelNavigateTransition(int16_t reel, int32_t forwards) {
  // Stays -1 when GetCenterClipAndFrame finds nothing at the centre or the soft-edit reel is
  // empty; the step then goes from clip to clip.
  int16_t clip = -1;
  int32_t frame = 0;
  const bool soft = SoftEditMenuEnabled != 0;
  if (soft) {
    reel = SoftEditReel;
    if (Reel[reel].ClipCount > 0 && Clip[reel][0]->Frames > 0) {
      const int32_t last = Clip[reel][0]->Frames - 1;
      clip = 0;
      // The player's number may lie outside this clip, so it is bounded before it is used as an
      // index.
      frame = std::clamp(PlayFrameNumeric.Value, 0, last);
    }
  } else {
    GetCenterClipAndFrame(reel, &clip, &frame);
  }
  if (clip < 0) {
    ReelNavigateClip(reel, forwards);
    return;
  }
  const ClipStruct* rec = Clip[reel][clip];
  const int32_t frames = rec->Frames;
  int32_t target;
  if (forwards) {
    if (frame >= frames - 1) {
      target = 0;
    } else {
      // Without a further stop the walk goes to the clip's end, one past its last frame. From the
      // last frame it wraps to 0.
      target = frames;
      for (int32_t f = frame + 1; f < frames; ++f)
        if (transitionStop(rec->Frame[f].State)) {
          target = f;
          break;
        }
    }
  } else {
    if (frame == 0) {
      target = frames - 1;
    } else {
      target = 0;
      // Frame 0 needs no test because it is already the fallback.
      for (int32_t f = frame - 1; f >= 1; --f)
        if (transitionStop(rec->Frame[f].State)) {
          target = f;
          break;
        }
    }
  }
  // Happens for a clip of one frame, where the wrap leads back to the same frame, so the step goes
  // to the neighbouring clip instead.
  if (target == frame) {
    ReelNavigateClip(reel, forwards);
    return;
  }
  // `target` may be one past the end. In a soft-edit clip of 100 frames, target 100 becomes 99,
  // which lies at mirrored place 0.
  const int32_t reached = std::min(target, frames - 1);
  ReelCenterClip(reel, clip, soft ? frames - 1 - reached : target);
  // A soft-edit reel without a layout gives no frame back to the player: it is set here.
  if (soft && ReelFrameStep(reel) <= 0) PlayFrameNumeric.Value = reached;
  MenuDisplay();
}

// Builds a new clip at the start of the destination reel from recovered frame numbers, then
// registers those numbers in the frame reference map. The reel and clip index are kept in locals
// for the centring or deletion at the end.
void Recover() {
  if (!ClipSelect(0x20, 2)) ErrorAbort();
  ClipStruct* rec = ReelAllocateClip(DestinationReel, 0, -1);
  const int16_t reel = DestinationReel, index = DestinationClip;
  const int32_t total = FramesTotal > 0 ? FramesTotal : 0;
  // The extra entry keeps the request above zero, since calloc may return null for an empty one
  // and that would look like a failure.
  auto* table = static_cast<int32_t*>(std::calloc(size_t(total) + 1, sizeof(int32_t)));
  if (!table) Error(326);
  int32_t count = 0;
  if (RecoverMode == 2) {
    for (int32_t f = FirstPictureFrame; f < total; ++f) {
      ClipAllocateFrames(rec, 1);
      // ClipFramePtr is taken to point at the entry just added, so the number must be stored
      // before the next allocation.
      ClipFramePtr->No = f;
      table[count++] = f;
    }
    if (count > 0) updateFrameRefMap(table, count);
  } else {
    // Ids are recovered for the whole range before the scan below reads the map.
    for (int32_t f = FirstPictureFrame; f < total; ++f) {
      recoverFrameId(f);
      // Progress is shown every hundred frames; frame 500 of 2000 gives 25. Working in double
      // keeps the product from overflowing.
      if (f % 100 == 0) MessageDisplay(93, int(double(f) * 100.0 / double(total)));
    }
    MessageDisplay(94);
    count = total > 0 ? scanFrameIdMap(table, total, RecoverMode == 0 ? 1 : 0) : 0;
    // A negative count is a failed scan. The table is freed before Error because nothing after
    // that call is counted on to run.
    if (count < 0) {
      std::free(table);
      Error(326);
    }
    for (int32_t i = 0; i < count; ++i) {
      ClipAllocateFrames(rec, 1);
      ClipFramePtr->No = table[i];
    }
    if (count > 0) {
      updateFrameRefMap(table, count);
      saveFrameIdMap();
    }
  }
  std::free(table);
  CursorChange(1);
  // With nothing recovered, the new clip is removed again before the error is raised, so no empty
  // clip is left on the reel.
  if (rec->Frames == 0) {
    ClipDelete(reel, index);
    Error(327);
  }
  ReelCenterClip(reel, index, 0);
}

// The four arguments are ignored; the one effect is to ask the clip manager to save the desktop,
// and the result is 0 regardless.
int32_t EditSoftTransition(void*, void*, void*, void*) {
  NeighbourCall(ShellNeighbours.clipMgtSaveDesktop);
  return 0;
}
