// The pick dialogue: which input a module wants, the wait for a press on a reel while the
// menus stay live, the roles filled from the pick, and the saved selections that a module's
// "Same" item finds again by identity or name.
#include <cstdio>
#include <cstring>
#include <exception>

#include "desktop/desktop.h"
#include "desktop/reelclip_roles.h"
#include "model/libclip.h"
#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"

int32_t ClipSelectFlag = 0, ReelSelectFlag = 0, ClipSelectResetFlag = 0;
int16_t SelectedReel = 0, SelectedClip = -1;
int32_t SelectedFrame = 0;
ClipSet ClipSelectSet;
char ClipViewName[64];
NumericRecord GotoFrameNumeric = {{1}, {1}, {100000}, 1.0f};

namespace {

struct RolePrompt {
  int16_t bit;
  int16_t cursor;
  int role;
};
// The input roles in the order they are picked, with their cursors.
constexpr RolePrompt InputRoles[5] = {
    {0x01, 2, DesktopRoleFront}, {0x02, 3, DesktopRoleBack},   {0x04, 4, DesktopRoleMatte},
    {0x08, 5, DesktopRoleEffect}, {0x10, 12, DesktopRoleView},
};

// The role a clip pick fills; anything but the five input bits is error 321.
const DesktopRole& inputRole(int16_t bit) {
  for (const RolePrompt& p : InputRoles)
    if (p.bit == bit) return DesktopRoles[p.role];
  Error(321);
}

void flushQueue() {
  if (GraphicsInitFlag) qreset();
}

// Waits with the menus live until a press ends the pending pick `flag`, or a module resets
// the pick. A press the menu engine handled without ending the pick keeps the wait going.
void waitForPick(int32_t& flag) {
  try {
    while (flag) {
      while (PointerRead() && !ClipSelectResetFlag) PointerIdle();
      while (!PointerRead() && !ClipSelectResetFlag) {
        MenuCheckGhost();
        NeighbourCall(ShellNeighbours.QueueCheck);
        PointerIdle();
      }
      if (ClipSelectResetFlag) return;
      flushQueue();
      if (MenuCheckOption() != MenuHandled) return;
    }
  } catch (const ErrorUnwind&) {
    // An error raised in the wait (a menu action, the menu editor) abandons the pick on its
    // way to the main loop's recovery: a flag left set would take the next reel press for it.
    flag = 0;
    throw;
  }
}

// A failed Front pick redraws the menus only when clearing the marks changed the reels.
void failedPick(bool always) {
  const int32_t shown = ClipClearSelectedFrames();
  if (always || shown) MenuDisplay();
  CursorChange(1);
}

// Whether the current menu holds one of the desktop's reel items, its conditional sub-menus
// followed as drawing follows them.
bool menuShowsReel() {
  bool found = false;
  MenuWalk(MenuCurrent, true, [&](int n) {
    MenuItemRecord* item = &MenuItems[n];
    MenuItemState(item, true);
    found = item->Function->Action.Plain == CheckReel;
    return !found;
  });
  return found;
}

// A pick waits on a page that shows the reels. From a page without any, the desktop's reels
// page stands in for the wait and the page the pick started on comes back however it ends. A
// pick inside another (the roles of a selection) finds the reels shown and pushes nothing.
class ReelsForPick {
 public:
  ReelsForPick() {
    if (MenuCurrent < 1 || MenuStackPointer >= MenuStackMax - 1 || menuShowsReel()) return;
    for (int m = 1; m < FlexMenuListCount && m < MenuListMax; ++m) {
      if (!MenuList[m].Name || std::strcmp(MenuList[m].Name, "ClipSelect") != 0) continue;
      PushMenu(int16_t(m));
      page_ = int16_t(m);
      depth_ = MenuStackPointer;
      return;
    }
  }
  ~ReelsForPick() noexcept(false) {
    // A menu opened from the reels page during the wait keeps its own way back.
    if (!page_ || MenuCurrent != page_ || MenuStackPointer != depth_) return;
    if (std::uncaught_exceptions() == unwinding_) {
      back();
      return;
    }
    // A report is on its way to the recovery: a second one from the redraw may not leave a
    // destructor while the first unwinds, which would end the program.
    try {
      back();
    } catch (...) {
    }
  }
  ReelsForPick(const ReelsForPick&) = delete;
  ReelsForPick& operator=(const ReelsForPick&) = delete;

 private:
  static void back() {
    PushMenu(-1);
    MenuDisplay();
  }
  int16_t page_ = 0, depth_ = 0;
  const int unwinding_ = std::uncaught_exceptions();
};

}  // namespace

ClipSet* ClipSelect(int16_t mask, int16_t flags) {
  const ReelsForPick reels;
  if (!(flags & 1)) {
    FrontClipPtr = BackClipPtr = MatteClipPtr = EffectClipPtr = ViewClipPtr = nullptr;
    ClipSelectResetFlag = 0;
  }
  for (const RolePrompt& p : InputRoles) {
    if (!(mask & p.bit)) continue;
    if (!ClipFrameSelect(p.cursor, p.bit)) {
      failedPick(p.bit != 0x01);
      return nullptr;
    }
    if (p.bit == 0x10 && ViewClipPtr) std::snprintf(ClipViewName, sizeof ClipViewName, "%s", ViewClipPtr->Name);
  }
  for (int16_t bit : {int16_t(0x20), int16_t(0x40)}) {
    if (!(mask & bit)) continue;
    if (!ReelSelectPosition(bit == 0x20 ? 6 : 30, 0x20)) {
      failedPick(true);
      return nullptr;
    }
    ClipClearSelectedFrames();
  }
  if (ClipSelectResetFlag) return nullptr;
  if (!(flags & 8)) CursorChange(0);
  if (flags & 2) ClipClearSelectedFrames();
  if (flags & 4) NeighbourCall(ShellNeighbours.clipMgtSaveDesktop);
  ClipSetSave(&ClipSelectSet);
  return &ClipSelectSet;
}

ClipSet* ClipSelectInd(int16_t* mask, int16_t flags) {
  const ReelsForPick reels;
  for (;;) {
    const int16_t asked = *mask;
    ClipSet* set = ClipSelect(asked, flags);
    if (set || *mask == asked) return set;
  }
}

int32_t ClipFrameSelect(int16_t cursor, int16_t role) {
  const ReelsForPick reels;
  ClipSelectFlag = 1;
  SelectedClip = -1;
  CursorChange(cursor);
  MenuDisplay();
  waitForPick(ClipSelectFlag);
  if (ClipSelectFlag) {
    flushQueue();
    ClipSelectFlag = 0;
    if (!ClipSelectResetFlag) MessageDisplay(0, "");
    return 0;
  }
  if (SelectedClip == -1 || SelectedClip >= ReelClipCount(SelectedReel)) {
    flushQueue();
    return 0;
  }
  int16_t reel = SelectedReel, index = SelectedClip;
  int32_t frame = SelectedFrame;
  ClipStruct* rec = Clip[reel][index];
  if (frame >= 0 && frame < rec->Frames) rec->Frame[frame].State |= FrameFlagPicked;
  ReelDisplaySelectedFrames(reel);
  // With Alt an edit's frame is taken from the input clip that supplies it.
  if ((KeyboardCheckStatus() & 4) && rec->SoftClip) {
    long inputFrame = 0;
    if (MoClip* input = softGetInputClipAt(rec->SoftClip, frame, &inputFrame)) {
      short r = -1, p = -1;
      if (softGetCoordinates(input, &r, &p) && r >= 0 && r < ReelCount && p >= 0 && p < Reel[r].ClipCount) {
        reel = r;
        index = p;
        frame = int32_t(inputFrame);
        rec = Clip[reel][index];
      }
    }
  }
  const DesktopRole& target = inputRole(role);
  DesktopRoleFill(DesktopRoles[DesktopRoleSelect], reel, index, frame);
  if (LogActive) Log("\t\t\"%s\" (Frames=%d Frame=%d Clip=%d)\n", rec->Name, rec->Frames, frame, index);
  DesktopRoleFill(target, reel, index, frame);
  flushQueue();
  return 1;
}

int32_t ReelSelectPosition(int16_t cursor, int16_t role) {
  const ReelsForPick reels;
  ReelSelectFlag = 1;
  ClipSelectFlag = 0;
  CursorChange(cursor);
  MenuDisplay();
  waitForPick(ReelSelectFlag);
  if (ReelSelectFlag) {
    ReelSelectFlag = 0;
    flushQueue();
    if (!ClipSelectResetFlag) {
      MessageDisplay(0, "");
      MenuDisplay();
    }
    return 0;
  }
  if (role != 0x20) Error(320);
  ClipPlayResultEnable = 0;
  DestinationReel = SelectedReel;
  DestinationClip = SelectedClip;
  DestinationFrame = SelectedFrame;
  PointerWaitOff();
  flushQueue();
  return 1;
}

int32_t ClipClearSelectedFrames() {
  int32_t redrawn = 0;
  for (int16_t r = 0; r < ReelCount; ++r)
    if (ReelClearSelectedFrames(r)) redrawn = 1;
  return redrawn;
}

void ClipSetSave(ClipSet* set) {
  set->Valid = 1;
  for (int i = 0; i < 5; ++i) {
    const DesktopRole& role = DesktopRoles[InputRoles[i].role];
    ClipSetEntry& e = set->Entry[i];
    ClipStruct* rec = *role.clipPtr;
    if (rec && rec->SoftClip) {
      SoftClipGetID(rec->SoftClip, &e.Id);
      const char* name = SoftClipGetName(rec->SoftClip, 0);
      std::snprintf(e.Name, sizeof e.Name, "%s", name ? name : "");
      e.Frame = *role.frame;
    } else {
      e.Id.host = 0;
    }
  }
}

void ClipSetFind(ClipSet* set) {
  if (!set->Valid) Error(331);
  for (int i = 0; i < 5; ++i) {
    ClipSetEntry& e = set->Entry[i];
    if (e.Id.host != 0) ClipFind(InputRoles[i].bit, &e.Id, e.Name, e.Frame);
  }
}

void ClipFind(int16_t role, c_PbUId* id, const char* name, int32_t frame) {
  if (!ClipFindByNameOrID(role, id, name, frame)) Error(332, name && *name ? name : "<untitled>");
}

int32_t ClipFindByNameOrID(int16_t role, c_PbUId* id, const char* name, int32_t frame) {
  auto find = ShellNeighbours.clipMgtFindClip;
  MoClip* obj = find ? find(id, name) : nullptr;
  // Clip management searches by the name alone whenever it is given one. A clip renamed
  // since it was recorded, or recorded as "Untitled", keeps only its identity: that finds it.
  if (!obj && find && name && *name && id && id->host != 0) obj = find(id, "");
  if (!obj) return 0;
  short reel = -1, index = -1;
  if (!softGetCoordinates(obj, &reel, &index)) return 0;
  if (reel == ReelHidden) {
    softMove(obj, DestinationReel, -1);
    reel = DestinationReel;
    index = DestinationClip;
  }
  if (reel < 0 || reel >= ReelCount || index < 0 || index >= Reel[reel].ClipCount) return 0;
  const int32_t frames = Clip[reel][index]->Frames;
  if (frame >= frames) frame = frames - 1;
  if (frame < 0) frame = 0;
  const DesktopRole& target = inputRole(role);
  DesktopRoleFill(DesktopRoles[DesktopRoleSelect], reel, index, frame);
  DesktopRoleFill(target, reel, index, frame);
  return 1;
}

void Goto() {
  for (;;) {
    if (!ClipSelect(0x10, 2)) ErrorAbort();
    ReelCenterClip(ViewReel, ViewClip, GotoFrameNumeric.Value - 1);
  }
}
