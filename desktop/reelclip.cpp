// The desktop reels and their clip records: creating, growing, moving, centring and
// deleting records for the clip model, the roles that follow them, and the desktop-wide
// operations (erasing, names, locks, collapse).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "desktop/audio.h"
#include "desktop/desktop.h"
#include "desktop/play.h"
#include "desktop/reelclip_roles.h"
#include "model/libclip.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/neighbours.h"
#include "zevezazave/frameRefMap.h"



ReelRecord Reel[ReelCount];
ClipStruct** Clip[ReelCount];
void (*ClipRecordGoingHook)(const ClipStruct* record) = nullptr;

#define DESKTOP_ROLE_DEFINITIONS(Role)   \
  int16_t Role##Reel = 0, Role##Clip = 0; \
  int32_t Role##Frame = 0;                \
  int32_t* Role##Frames = nullptr;        \
  ClipStruct* Role##ClipPtr = nullptr;    \
  ClipFrame* Role##FramePtr = nullptr;    \
  int32_t Current##Role##Frame = -1;
DESKTOP_ROLE_DEFINITIONS(Select)
DESKTOP_ROLE_DEFINITIONS(Front)
DESKTOP_ROLE_DEFINITIONS(Back)
DESKTOP_ROLE_DEFINITIONS(Matte)
DESKTOP_ROLE_DEFINITIONS(Effect)
DESKTOP_ROLE_DEFINITIONS(View)
DESKTOP_ROLE_DEFINITIONS(Destination)
#undef DESKTOP_ROLE_DEFINITIONS

ClipFrame* ClipFramePtr = nullptr;
int32_t ClipPlayResultEnable = 0;
char DesktopName[DesktopNameSize];

#define DESKTOP_ROLE_REFS(Role) \
  {&Role##Reel, &Role##Clip, &Role##Frame, &Role##Frames, &Role##ClipPtr, &Role##FramePtr, &Current##Role##Frame}
const DesktopRole DesktopRoles[DesktopRoleCount] = {
    DESKTOP_ROLE_REFS(Select), DESKTOP_ROLE_REFS(Front), DESKTOP_ROLE_REFS(Back),
    DESKTOP_ROLE_REFS(Matte),  DESKTOP_ROLE_REFS(Effect), DESKTOP_ROLE_REFS(View),
    DESKTOP_ROLE_REFS(Destination),
};
#undef DESKTOP_ROLE_REFS

void DesktopRoleFill(const DesktopRole& role, int16_t reel, int16_t index, int32_t frame) {
  ClipStruct* rec = Clip[reel][index];
  *role.reel = reel;
  *role.clip = index;
  *role.frame = frame;
  *role.clipPtr = rec;
  *role.framePtr = rec->Frame;
  *role.frames = &rec->Frames;
  *role.current = -1;
}

namespace {

bool hiddenReel(int16_t reel) { return reel == ReelHidden || reel == ReelHiddenSecond; }
bool validReel(int16_t reel) { return reel >= 0 && reel < ReelCount; }
bool validPlace(int16_t reel, int16_t index) {
  return validReel(reel) && index >= 0 && index < Reel[reel].ClipCount;
}

// Makes room for `needed` clips on the reel; the 16-bit counts hold at most 32750.
void growReel(int16_t reel, int32_t needed) {
  ReelRecord& r = Reel[reel];
  if (needed <= r.ClipAlloc) return;
  if (needed > ReelClipLimit) Error(322);
  const int32_t alloc = (needed + ReelClipStep - 1) / ReelClipStep * ReelClipStep;
  void* grown = std::realloc(Clip[reel], size_t(alloc) * sizeof(ClipStruct*));
  if (!grown) Error(322);
  Clip[reel] = static_cast<ClipStruct**>(grown);
  r.ClipAlloc = int16_t(alloc);
}

void openGap(int16_t reel, int16_t at) {
  ReelRecord& r = Reel[reel];
  std::memmove(&Clip[reel][at + 1], &Clip[reel][at], size_t(r.ClipCount - at) * sizeof(ClipStruct*));
  r.ClipCount++;
}

void closeGap(int16_t reel, int16_t at) {
  ReelRecord& r = Reel[reel];
  std::memmove(&Clip[reel][at], &Clip[reel][at + 1], size_t(r.ClipCount - at - 1) * sizeof(ClipStruct*));
  r.ClipCount--;
  if (r.ClipCount == 0) r.Name[0] = 0;
}

// The input roles whose index an insertion or a move keeps pointing at the same record.
enum : unsigned { RoleBitFront = 1u << DesktopRoleFront, RoleBitsBackMatteView =
                      (1u << DesktopRoleBack) | (1u << DesktopRoleMatte) | (1u << DesktopRoleView) };

void shiftRoles(unsigned roles, int16_t reel, int16_t low, int16_t high, int16_t by) {
  for (int i = 0; i < DesktopRoleCount; ++i) {
    if (!(roles & (1u << i))) continue;
    const DesktopRole& role = DesktopRoles[i];
    if (*role.reel == reel && *role.clip >= low && *role.clip <= high) *role.clip = int16_t(*role.clip + by);
  }
}

void becomeDestination(int16_t reel, ClipStruct* rec) {
  if (hiddenReel(reel)) return;
  DestinationReel = reel;
  DestinationFrame = 0;
  CurrentDestinationFrame = -1;
  DestinationClipPtr = rec;
  DestinationFramePtr = rec->Frame;
  DestinationFrames = &rec->Frames;
}

// The records of the clips background transfers use, once for each transfer.
std::vector<const ClipStruct*> busyRecords;

// Error 33 (the clip is in use by the system) when a clip of the reel is busy, before any
// of the reel's clips goes.
void refuseBusyReel(int16_t reel) {
  for (int16_t c = 0; c < Reel[reel].ClipCount; ++c)
    if (ReelClipIsBusy(Clip[reel][c])) Error(33);
}

// A record the desktop alone made (no clip object) is freed directly; any other goes
// through the clip model, whose object then frees it. A busy record is refused.
void deleteRecord(int16_t reel, int16_t index) {
  ClipStruct* rec = Clip[reel][index];
  if (ReelClipIsBusy(rec)) Error(33);
  if (rec->SoftClip) SoftClipRemoveFromDesktop(rec->SoftClip);
  else ClipDoDelete(reel, index);
}

}  // namespace

// ---- The clip model's callbacks ----------------------------------------------------------

ClipStruct* ReelDoAllocateClip(int16_t reel, int32_t frames, int16_t position) {
  if (!validReel(reel)) return nullptr;
  ReelRecord& r = Reel[reel];
  growReel(reel, r.ClipCount + 1);
  auto* rec = static_cast<ClipStruct*>(std::calloc(1, sizeof(ClipStruct)));
  if (!rec) Error(322);
  rec->Tag = ClipRecordTag;
  const NumericRecord* fps = ShellNeighbours.FramesPerSecondNumeric;
  rec->FramesPerSecond = int16_t(fps ? fps->Value : 0);
  if (frames != 0) {
    try {
      ClipAllocateFrames(rec, frames);
    } catch (...) {
      std::free(rec->Frame);
      std::free(rec);
      throw;
    }
  }
  const int16_t at = r.ClipCount == 0 || position < 0 || position >= r.ClipCount ? r.ClipCount
                                                                                  : int16_t(position + 1);
  shiftRoles(RoleBitFront | RoleBitsBackMatteView, reel, at, INT16_MAX - 1, 1);
  openGap(reel, at);
  Clip[reel][at] = rec;
  DestinationClip = at;
  becomeDestination(reel, rec);
  const int16_t* buffers = ShellNeighbours.MemoryTotalBuffers;
  ClipPlayResultEnable = getNbFreeFrames() >= 2 * (buffers ? *buffers : 0) ? 1 : 0;
  r.Dirty = 1;
  return rec;
}

ClipFrame* ClipAllocateFrames(ClipStruct* clip, int32_t n) {
  if (!clip) return nullptr;
  const int64_t spare = int64_t(clip->Allocated) - clip->Frames;
  if (n > spare) {
    const int64_t growth = (int64_t(n) - spare - 1) / ClipFrameStep * ClipFrameStep + ClipFrameStep;
    const int64_t allocated = clip->Allocated + growth;
    if (allocated > INT32_MAX) Error(323);
    // Roles holding the entries alone (the player leaves the front role's on the clip it
    // shows) are found by the array's former address, kept as a number across the move.
    const uintptr_t old = reinterpret_cast<uintptr_t>(clip->Frame);
    void* grown = std::realloc(clip->Frame, size_t(allocated) * sizeof(ClipFrame));
    if (!grown) Error(323);
    clip->Frame = static_cast<ClipFrame*>(grown);
    for (int64_t i = clip->Allocated; i < allocated; ++i) {
      clip->Frame[i] = ClipFrame{};
      clip->Frame[i].No = FrameBlack;
    }
    clip->Allocated = int32_t(allocated);
    // Roles holding the record or its entries follow them to their new place.
    if (reinterpret_cast<uintptr_t>(clip->Frame) != old)
      for (const DesktopRole& role : DesktopRoles)
        if (*role.clipPtr == clip || (old && reinterpret_cast<uintptr_t>(*role.framePtr) == old))
          *role.framePtr = clip->Frame;
  }
  ClipFramePtr = clip->Frame ? &clip->Frame[clip->Frames] : nullptr;
  // A shortening leaves the entries and their references to the caller.
  const int64_t frames = int64_t(clip->Frames) + n;
  clip->Frames = int32_t(frames < 0 ? 0 : frames);
  return clip->Frame;
}

namespace {

// Moves the record to index `at` of the target reel, counted before it leaves its place.
ClipStruct* moveRecord(int16_t sourceReel, int16_t sourceIndex, int16_t targetReel, int16_t at) {
  ClipStruct* rec = Clip[sourceReel][sourceIndex];
  ReelRecord& t = Reel[targetReel];
  if (sourceReel != targetReel) {
    growReel(targetReel, t.ClipCount + 1);
    shiftRoles(RoleBitsBackMatteView, targetReel, at, INT16_MAX - 1, 1);
    openGap(targetReel, at);
    closeGap(sourceReel, sourceIndex);
  } else if (at > sourceIndex) {
    at--;
    std::memmove(&Clip[sourceReel][sourceIndex], &Clip[sourceReel][sourceIndex + 1],
                 size_t(at - sourceIndex) * sizeof(ClipStruct*));
    shiftRoles(RoleBitsBackMatteView, sourceReel, int16_t(sourceIndex + 1), at, -1);
  } else if (at < sourceIndex) {
    std::memmove(&Clip[sourceReel][at + 1], &Clip[sourceReel][at], size_t(sourceIndex - at) * sizeof(ClipStruct*));
    shiftRoles(RoleBitsBackMatteView, sourceReel, at, int16_t(sourceIndex - 1), 1);
  }
  Clip[targetReel][at] = rec;
  DestinationClip = at;
  becomeDestination(targetReel, rec);
  Reel[sourceReel].Dirty = 1;
  t.Dirty = 1;
  return rec;
}

}  // namespace

ClipStruct* ClipDoMove(int16_t sourceReel, int16_t sourceIndex, int16_t targetReel, int16_t position) {
  if (!validPlace(sourceReel, sourceIndex) || !validReel(targetReel)) return nullptr;
  const int16_t count = Reel[targetReel].ClipCount;
  return moveRecord(sourceReel, sourceIndex, targetReel,
                    count == 0 || position < 0 || position >= count ? count : int16_t(position + 1));
}

void ReelDoCenterClip(int16_t reel, int16_t index, int32_t frame) {
  if (!validPlace(reel, index)) return;
  ReelRecord& r = Reel[reel];
  r.Dirty = 1;
  const int32_t frames = Clip[reel][index]->Frames;
  if (frame > frames - 1) frame = frames - 1;
  if (frame < 0) frame = 0;
  int64_t before = 0;
  for (int16_t c = 0; c < index; ++c) before += ReelClipSpan(reel, c);
  r.Scroll = ReelClampPosition(r.Home + before + int64_t(ReelFrameStep(reel)) * frame);
}

void ClipDoDelete(int16_t reel, int16_t index) {
  if (!validPlace(reel, index)) return;
  ClipStruct* rec = Clip[reel][index];
  // The player's read-ahead streams the viewed entries: it stops before they go.
  if (ViewClipPtr == rec || (rec->Frame && ViewFramePtr == rec->Frame)) KillPlayReadAhead();
  if (rec->Frame)
    for (int32_t i = 0; i < rec->Frames; ++i) clipstore::decFrameRef(rec->Frame[i].No);
  // No role keeps a pointer into the freed record; its indices stay as they were. A role
  // may hold the entries alone (the player points the front role's at the clip it shows).
  for (const DesktopRole& role : DesktopRoles)
    if (*role.clipPtr == rec) {
      *role.clipPtr = nullptr;
      *role.framePtr = nullptr;
      *role.frames = nullptr;
    } else if (rec->Frame && *role.framePtr == rec->Frame) {
      *role.framePtr = nullptr;
    }
  // Nor does the sound track's time line, which draws from the clip it was set up for.
  if (AudioClipPtr == rec) AudioClipPtr = nullptr;
  // Nor do the copies the modules keep of their own.
  if (ClipRecordGoingHook) ClipRecordGoingHook(rec);
  std::free(rec->Frame);
  std::free(rec);
  closeGap(reel, index);
  Reel[reel].Dirty = 1;
}

void DesktopWireModelHooks(ModelNeighbourHooks& m) {
  m.ReelDoAllocateClip = ReelDoAllocateClip;
  m.ClipAllocateFrames = [](ClipRecord* clip, int32_t n) { ClipAllocateFrames(clip, n); };
  m.ClipDoMove = [](int16_t a, int16_t b, int16_t c, int16_t d) { ClipDoMove(a, b, c, d); };
  m.ClipDoDelete = ClipDoDelete;
  m.ReelDoCenterClip = ReelDoCenterClip;
  m.SetAbbreviatedClipName = SetAbbreviatedClipName;
  m.ReelDisplayDirty = ReelDisplayDirty;
  m.resetAudioParams = resetAudioParams;
  m.ReelClipCount = ReelClipCount;
  m.ReelClipAt = ReelClipAt;
  m.DestinationClip = &DestinationClip;
}

// ---- Desktop operations ------------------------------------------------------------------

void ReelInit() {
  for (int16_t r = 0; r < ReelCount; ++r) {
    std::free(Clip[r]);
    Clip[r] = nullptr;
    Reel[r] = ReelRecord{};
    Reel[r].DefaultVisible = 1;
  }
  ReelReDraw = 1;
}

ClipStruct* ReelAllocateClip(int16_t reel, int32_t frames, int16_t position) {
  MoClip* clip = SoftVSourceCreate();
  try {
    return SoftAllocateClip(clip, reel, frames, position);
  } catch (...) {
    // A reel that refuses the record (full) leaves the new object with no record and no
    // holder: it goes here.
    objRef(clip);
    objUnref(clip);
    throw;
  }
}

ClipStruct* ReelAllocateNamedClip(const char* name) {
  ClipStruct* clip = ReelAllocateClip(DestinationReel, 0, DestinationClip);
  if (!clip) return nullptr;
  std::snprintf(clip->Name, sizeof clip->Name, "%s", name ? name : "");
  SetAbbreviatedClipName(clip);
  return clip;
}

void ClipDelete(int16_t reel, int16_t index) {
  ClipPlayResultEnable = 0;
  if (validPlace(reel, index)) deleteRecord(reel, index);
}

void ReelClipSetBusy(const ClipStruct* clip, bool busy) {
  if (!clip) return;
  if (busy) {
    busyRecords.push_back(clip);
    return;
  }
  auto it = std::find(busyRecords.begin(), busyRecords.end(), clip);
  if (it != busyRecords.end()) busyRecords.erase(it);
}

bool ReelClipIsBusy(const ClipStruct* clip) {
  return clip && std::find(busyRecords.begin(), busyRecords.end(), clip) != busyRecords.end();
}

void ReelCenterClip(int16_t reel, int16_t index, int32_t frame) {
  if (!validReel(reel) || Reel[reel].ClipCount == 0) return;
  if (index < 0 || index >= Reel[reel].ClipCount) index = int16_t(Reel[reel].ClipCount - 1);
  ClipStruct* rec = Clip[reel][index];
  if (rec->SoftClip) softCenter(rec->SoftClip, frame);
  else ReelDoCenterClip(reel, index, frame);
}

ClipStruct* ClipMoveFirst(int16_t reel, int16_t index) {
  if (!validPlace(reel, index)) return nullptr;
  return moveRecord(reel, index, reel, 0);
}

void ReelCenterLastClip(int16_t reel) {
  if (!validReel(reel) || Reel[reel].ClipCount == 0) return;
  const int16_t last = int16_t(Reel[reel].ClipCount - 1);
  if (Clip[reel][last]->Frames == 0) deleteRecord(reel, last);
  if (Reel[reel].ClipCount == 0) return;
  ReelDoCenterClip(reel, int16_t(Reel[reel].ClipCount - 1), 0);
}

void ReelRemoveEmptyClips() {
  for (int16_t r = 0; r < ReelDesktopCount; ++r)
    for (int16_t c = 0; c < Reel[r].ClipCount; ++c)
      if (Clip[r][c]->Frames == 0) {
        std::printf("Empty Clip ! Reel %d Clip %d\n", r, c);
        deleteRecord(r, c);
        break;
      }
}

void ReelErase(int16_t reel) {
  if (!validReel(reel)) return;
  refuseBusyReel(reel);
  while (Reel[reel].ClipCount > 0) {
    const int16_t before = Reel[reel].ClipCount;
    deleteRecord(reel, int16_t(before - 1));
    // A record whose object lives on stays on reel 18; one that will not go ends the loop.
    if (Reel[reel].ClipCount >= before) break;
  }
  Reel[reel].Dirty = 1;
}

void ReelEraseFront() { ReelErase(FrontReel); }

void ReelsClear() {
  if (KeyboardCheckStatus() & 2) {
    std::printf("\n--------------------------------------------\n");
    for (int16_t r = 0; r < ReelCount; ++r) {
      if (Reel[r].ClipCount == 0) continue;
      for (int16_t c = 0; c < Reel[r].ClipCount; ++c) {
        MoClip* obj = Clip[r][c]->SoftClip;
        std::printf("%02d/%d -> %p,  Ref: %d\n", r, c, static_cast<void*>(obj), obj ? objNRefs(obj) : 0);
      }
      std::printf("--------------------------------------------\n");
    }
    return;
  }
  ReelsEmpty();
}

void ReelsEmpty() {
  for (int16_t r = 0; r < ReelDesktopCount; ++r) refuseBusyReel(r);
  for (int16_t r = 0; r < ReelDesktopCount; ++r) {
    ReelErase(r);
    Reel[r].Scroll = Reel[r].Home;
    Reel[r].Name[0] = 0;
  }
  DesktopName[0] = 0;
  ReelReDraw = 1;
}

void ReelsErase() {
  NeighbourCall(ShellNeighbours.clipMgtSaveDesktop);
  ReelsClear();
}

void ReelsEraseConfirm() {
  MessageDisplay(61);
  if (MenuCheckConfirm(nullptr)) ReelsErase();
}

void ReelEraseFrontConfirm() {
  MessageDisplay(63);
  if (MenuCheckConfirm(nullptr)) ReelEraseFront();
}

const char* getDesktopName() { return DesktopName; }

void renameDesktop(const char* name) {
  if (!name) return;
  std::snprintf(DesktopName, sizeof DesktopName, "%.64s", name);
}

void SetAbbreviatedClipName(ClipStruct* clip) {
  const size_t n = strnlen(clip->Name, sizeof clip->Name);
  if (n < size_t(ClipAbbreviatedNameSize)) {
    std::memcpy(clip->AbbreviatedName, clip->Name, n);
    clip->AbbreviatedName[n] = 0;
  } else {
    std::snprintf(clip->AbbreviatedName, sizeof clip->AbbreviatedName, "... %.19s", clip->Name + n - 19);
  }
}

void SetTimeCode(ClipStruct* clip, int hours, int minutes, int seconds, int frames, FrameCodeModes mode) {
  if (!clip || !clip->SoftClip) return;
  const FrameCodeModes m = ValidateFCM(mode);
  char text[32];
  std::snprintf(text, sizeof text, m == FrameCodeModes(-1) ? "%02d;%02d;%02d;%02d" : "%02d:%02d:%02d:%02d",
                hours, minutes, seconds, frames);
  softSetTimecode(clip->SoftClip, 0, text, m);
}

namespace {
void setLock(ClipStruct* clip, int32_t state) {
  if (clip->SoftClip) clip->SoftClip->setLockState(state);
  clip->Lock = state;
}
}  // namespace

void ReelClipToggleLock(ClipStruct* clip) {
  if (!clip) return;
  const bool alt = (KeyboardCheckStatus() & 4) != 0;
  switch (clip->Lock) {
    case 0: setLock(clip, 1); break;
    case 1: setLock(clip, 0); break;
    case 2:
    case 3:
      if (!alt) Error(31);
      setLock(clip, 0);
      break;
    case 4: Error(32);
    case 5:
      if (!alt) Error(33);
      MessageDisplay(95);
      if (MenuCheckConfirm(nullptr)) setLock(clip, 0);
      break;
    default: break;
  }
}

void ReelClipToggleCollapsed(ClipStruct* clip) {
  if (!clip || clip->Frames < 2) return;
  clip->Display ^= ClipDisplayCollapsed;
}

// Deletes the record the play-result button plays. The destination index alone does not
// designate it: taking an edit's input off the desktop or finding a reel's centre moves the
// index elsewhere. A result already gone, or no longer on the destination reel, leaves
// everything as it is.
void ClipDeleteResult() {
  if (!ClipPlayResultEnable) return;
  ClipPlayResultEnable = 0;
  ClipStruct* const result = DestinationClipPtr;
  if (!result) return;
  for (int16_t c = 0; c < ReelClipCount(DestinationReel); ++c)
    if (Clip[DestinationReel][c] == result) {
      ClipDelete(DestinationReel, c);
      ReelDisplayDirty(DestinationReel);
      return;
    }
}

// Plays the destination clip, then clears the overlay planes and draws normally again.
void ClipPlayResultCB(void (*endCallback)(), int32_t saveBuffers) {
  PlayDestination(endCallback, saveBuffers);
  drawmode(OVERDRAW);
  GraphicsScreenMask();
  color(0);
  clear();
  drawmode(NORMALDRAW);
}

int16_t ReelClipCount(int16_t reel) { return validReel(reel) ? Reel[reel].ClipCount : 0; }

ClipStruct* ReelClipAt(int16_t reel, int16_t index) { return validPlace(reel, index) ? Clip[reel][index] : nullptr; }
