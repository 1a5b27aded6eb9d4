// Saved selections: what a ClipSet keeps of the five input roles and how it finds the clips
// again, by name and then by identity, even off the desktop; a pick abandoned by an
// error in its wait; the reels page a pick from a page without reels waits on; an Alt pick's
// move to the input clip; and the System menu's label modes, status-file restore and renaming.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "clip_fixture.h"
#include "desktop_fixture.h"
#include "model/edit.h"
#include "shell/keyboard.h"
#include "shell/neighbours.h"

namespace {

// The clip look-up clip management gives, over the records of the reels: by the name alone
// when it is given one, else by the identity.
MoClip* FindOnReels(const c_PbUId* id, const char* name) {
  for (int16_t r = 0; r < ReelCount; ++r)
    for (int16_t c = 0; c < Reel[r].ClipCount; ++c) {
      MoClip* obj = Clip[r][c]->SoftClip;
      c_PbUId own{};
      if (!obj) continue;
      SoftClipGetID(obj, &own);
      if (name && *name ? std::strcmp(obj->getName(0), name) == 0
                        : id && std::memcmp(&own, id, sizeof own) == 0)
        return obj;
    }
  return nullptr;
}

class Selection : public ClipFixture {
 protected:
  void SetUp() override {
    ClipFixture::SetUp();
    ShellNeighbours.clipMgtFindClip = FindOnReels;
    for (int16_t* c : {&FrontClip, &BackClip, &MatteClip, &EffectClip, &ViewClip}) *c = -1;
    FrontClipPtr = BackClipPtr = MatteClipPtr = EffectClipPtr = ViewClipPtr = nullptr;
  }
  void TearDown() override {
    ShellNeighbours.clipMgtFindClip = nullptr;
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) {
        ClipStruct* rec = Clip[r][Reel[r].ClipCount - 1];
        if (rec->SoftClip) {
          MoClip* obj = rec->SoftClip;
          obj->ref();
          obj->removeFromDesktop();
          obj->unref();
        } else {
          ClipDoDelete(r, int16_t(Reel[r].ClipCount - 1));
        }
      }
    ClipFixture::TearDown();
  }
  // A clip object of `frames` frames placed at the end of `reel`, named `name`.
  static MoVSource* place(int16_t reel, int32_t frames, const char* name) {
    auto* s = new MoVSource;
    SoftAllocateClip(s, reel, frames, -1);
    s->rename(name);
    return s;
  }
  static void pick(int16_t& reelRole, int16_t& clipRole, int32_t& frameRole, ClipStruct*& ptr, int16_t reel,
                   int16_t clip, int32_t frame) {
    reelRole = reel, clipRole = clip, frameRole = frame, ptr = Clip[reel][clip];
  }
};

TEST_F(Selection, SavedRolesAreFoundAgainAfterTheyMoved) {
  place(2, 100, "front");
  place(2, 5, "back");
  place(4, 3, "view");
  pick(FrontReel, FrontClip, FrontFrame, FrontClipPtr, 2, 0, 120);
  pick(BackReel, BackClip, BackFrame, BackClipPtr, 2, 1, 2);
  pick(ViewReel, ViewClip, ViewFrame, ViewClipPtr, 4, 0, 1);
  ClipSet set{};
  ClipSetSave(&set);
  EXPECT_EQ(set.Valid, 1);
  EXPECT_STREQ(set.Entry[0].Name, "front");
  EXPECT_EQ(set.Entry[2].Id.host, 0);  // no Matte
  EXPECT_EQ(set.Entry[3].Id.host, 0);  // no Effect
  // The back clip moves to another reel, the front one is taken off the desktop.
  MoClip* back = Clip[2][1]->SoftClip;
  softMove(back, 7, -1);
  MoClip* front = Clip[2][0]->SoftClip;
  front->ref();
  SoftClipRemoveFromDesktop(front);
  ASSERT_EQ(Reel[ReelHidden].ClipCount, 1);
  DestinationReel = 9;
  for (int16_t* c : {&FrontClip, &BackClip, &ViewClip}) *c = -1;
  ClipSetFind(&set);
  EXPECT_EQ(FrontReel, 9);  // back on the desktop at the end of the destination reel
  EXPECT_EQ(FrontClip, 0);
  EXPECT_EQ(FrontFrame, 99);  // a frame past the end is the last frame
  EXPECT_EQ(FrontClipPtr, Clip[9][0]);
  EXPECT_EQ(CurrentFrontFrame, -1);
  EXPECT_EQ(BackReel, 7);
  EXPECT_EQ(BackFrame, 2);
  EXPECT_EQ(ViewReel, 4);
  EXPECT_EQ(SelectReel, 4);  // the last role found
  front->unref();
}

TEST_F(Selection, NamesFindClipsWhoseIdentityIsGone) {
  place(3, 4, "plate");
  ClipSet set{};
  set.Valid = 1;
  set.Entry[1] = ClipSetEntry{{77, 1, 2}, "plate", 1};
  ClipSetFind(&set);
  EXPECT_EQ(BackReel, 3);
  EXPECT_EQ(BackFrame, 1);
}

// A clip renamed since the selection was saved is found by its identity.
TEST_F(Selection, IdentitiesFindClipsRenamedSinceTheSave) {
  place(3, 4, "plate");
  pick(BackReel, BackClip, BackFrame, BackClipPtr, 3, 0, 2);
  ClipSet set{};
  ClipSetSave(&set);
  Clip[3][0]->SoftClip->rename("plate_v2");
  BackClip = -1;
  BackClipPtr = nullptr;
  EXPECT_EQ(ErrorOf([&] { ClipSetFind(&set); }), 0);
  EXPECT_EQ(BackReel, 3);
  EXPECT_EQ(BackClip, 0);
  EXPECT_EQ(BackFrame, 2);
  EXPECT_EQ(BackClipPtr, Clip[3][0]);
}

TEST_F(Selection, Errors) {
  ErrorRead((std::string(ZELKO_SOURCE_DIR) + "/home/bin/res/error.res").c_str());
  ClipSet never{};
  EXPECT_EQ(ErrorOf([&] { ClipSetFind(&never); }), 331);
  ClipSet missing{};
  missing.Valid = 1;
  missing.Entry[0] = ClipSetEntry{{5, 6, 7}, "gone", 0};
  EXPECT_EQ(ErrorOf([&] { ClipSetFind(&missing); }), 332);
  EXPECT_NE(std::string(ERROR_Buffer).find("gone"), std::string::npos);
  place(1, 2, "x");
  c_PbUId none{};
  EXPECT_EQ(ErrorOf([&] { ClipFind(0x20, &none, "x", 0); }), 321);
  EXPECT_EQ(ClipFindByNameOrID(1, &none, "nothing", 0), 0);
}

// An error raised inside a pick's wait (a report from the menu editor, or a menu action run
// while the menus stay live) abandons the pick on its way to the main loop's recovery: no
// pick flag may outlive it, or the next press on a reel is taken for a pick nobody awaits.
class PickWait : public DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    ClipSelectFlag = ReelSelectFlag = ClipSelectResetFlag = 0;
    ShellNeighbours.QueueCheck = failInWait;
  }
  void TearDown() override {
    ShellNeighbours.QueueCheck = nullptr;
    ClipSelectFlag = ReelSelectFlag = ClipSelectResetFlag = 0;
    DesktopFixture::TearDown();
  }
  static inline int32_t raised = 0;  // the error the wait raises; 0 aborts
  static inline int32_t clipWaiting = -1, reelWaiting = -1;
  static void failInWait() {
    clipWaiting = ClipSelectFlag, reelWaiting = ReelSelectFlag;
    if (raised) Error(raised);
    ErrorAbort();
  }
};

TEST_F(PickWait, AnErrorInTheWaitEndsThePick) {
  struct Case {
    const char* what;
    void (*pick)();
    int32_t error;
    int32_t clipFlag, reelFlag;  // as the wait saw them
  } cases[] = {
      {"front clip", [] { ClipFrameSelect(2, 0x01); }, 356, 1, 0},
      {"view clip, aborted", [] { ClipFrameSelect(12, 0x10); }, 0, 1, 0},
      {"destination", [] { ReelSelectPosition(6, 0x20); }, 356, 0, 1},
      {"destination, aborted", [] { ReelSelectPosition(30, 0x20); }, 0, 0, 1},
      {"a selection's back clip", [] { ClipSelect(0x02, 1); }, 321, 1, 0},
      {"a selection's destination", [] { ClipSelect(0x40, 0); }, 356, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    raised = k.error;
    clipWaiting = reelWaiting = -1;
    bool unwound = false;
    try {
      k.pick();
    } catch (const ErrorUnwind& e) {
      unwound = true;
      EXPECT_EQ(e.number, k.error);
    }
    EXPECT_TRUE(unwound) << "the error reaches the main loop";
    EXPECT_EQ(clipWaiting, k.clipFlag);
    EXPECT_EQ(reelWaiting, k.reelFlag);
    EXPECT_EQ(ClipSelectFlag, 0);
    EXPECT_EQ(ReelSelectFlag, 0);
    EXPECT_EQ(ClipSelectResetFlag, 0);
  }
}

// A pick with Alt held goes from an edit's frame to the input clip and frame that supply it;
// without Alt it stays on the edit. The key held at the pick counts, not the mask of the last
// read.
TEST_F(Selection, AltPickReadsTheKeyHeldAtThePick) {
  MoVSource* plate = place(1, 4, "plate");
  MoClip* reversed = timewarpCreate(plate, 0.0f, RENDER_FRAMES, -4, nullptr, 0);
  SoftAllocateClip(reversed, 0, 4, -1);
  struct Case {
    const char* name;
    int32_t stale;  // the mask as last read
    int16_t key;    // held at the pick, 0: none
    int16_t reel, clip;
    int32_t frame;
  };
  const Case cases[] = {
      {"Alt held, the mask read without it", 0, LEFTALTKEY, 1, 0, 2},
      {"Alt let go, the mask read with it", 4, 0, 0, 0, 1},
      {"no key", 0, 0, 0, 0, 1},
  };
  // The press on frame 1 of the edit, as the reel's item takes it while the pick waits.
  ShellNeighbours.QueueCheck = [] {
    SelectedReel = 0, SelectedClip = 0, SelectedFrame = 1;
    ClipSelectFlag = 0;
    PointerReProcess(0, 0);
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ViewReel = ViewClip = -1;
    KeyboardStatus = k.stale;
    HeldKey key(k.key);
    ASSERT_EQ(ClipFrameSelect(12, 0x10), 1);
    EXPECT_EQ(ViewReel, k.reel);
    EXPECT_EQ(ViewClip, k.clip);
    EXPECT_EQ(ViewFrame, k.frame);
    EXPECT_EQ(SelectReel, k.reel);
  }
  ShellNeighbours.QueueCheck = nullptr;
  KeyboardStatus = 0;
}

// A pick waits on a page that shows the reels. Started from a page without any (a module's
// own page), the desktop's "ClipSelect" reels page stands in for the wait, once for a whole
// selection, and the page the pick started on comes back however the wait ends. Menus: 1 a
// module page, 2 the reels page, 3 a page with a reel of its own; the module page was opened
// from menu 3, and its ghost function counts the times it comes back.
class PickPage : public DesktopFixture {
 protected:
  enum End { Complete, Abandon, Fail };
  void SetUp() override {
    DesktopFixture::SetUp();
    fill(0, 1);
    ClipSelectFlag = ReelSelectFlag = ClipSelectResetFlag = 0;
    const char* names[] = {"Keyer", "ClipSelect", "Effects"};
    for (int m = 1; m <= 3; ++m) {
      MenuList[m] = MenuListEntry{uint16_t(10 * m), 0, names[m - 1], nullptr, 0, 0, nullptr, 0};
      MenuItems[10 * m] = MenuItemRecord{};
      MenuItems[10 * m].Function = m == 1 ? &buttonRow : &reelRow;
      MenuItems[10 * m + 1] = MenuItemRecord{};
      MenuItems[10 * m + 1].Function = &endRow;
    }
    FlexMenuListCount = 4;
    MenuStack[1] = MenuStackEntry{};
    MenuStack[1].Menu = 3;
    MenuStackPointer = 1;
    ShellNeighbours.QueueCheck = inWait;
  }
  void TearDown() override {
    ShellNeighbours.QueueCheck = nullptr;
    MenuGhostFunction = nullptr;
    for (int m = 1; m <= 3; ++m) MenuList[m] = MenuListEntry{}, MenuItems[10 * m] = MenuItems[10 * m + 1] = {};
    FlexMenuListCount = 0;
    MenuCurrent = 0;
    MenuStackPointer = 0;
    ClipSelectFlag = ReelSelectFlag = ClipSelectResetFlag = 0;
    DesktopFixture::TearDown();
  }
  static void back(int32_t) { ++returns; }
  // The wait notes the page shown and the menu stack's depth, then ends as `how` says: a
  // press on reel 0's clip, a press on the background, or an error.
  static void inWait() {
    shown.push_back({MenuCurrent, MenuStackPointer});
    if (how == Fail) Error(356);
    if (how == Complete) {
      SelectedReel = 0, SelectedClip = 0, SelectedFrame = 0;
      ClipSelectFlag = ReelSelectFlag = 0;
    }
    PointerReProcess(0, 0);
  }
  static inline MenuFunctionRecord reelRow{"Reel", MENU_BUTTON, 0, nullptr, CheckReel, nullptr, 0, nullptr, nullptr,
                                           nullptr};
  static inline MenuFunctionRecord buttonRow{"KeySelect", MENU_BUTTON, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                             nullptr};
  static inline MenuFunctionRecord endRow = MENU_TABLE_END;
  static inline End how = Complete;
  static inline int returns = 0;
  static inline int16_t mask = 0;
  static inline std::vector<std::pair<int16_t, int16_t>> shown;
};

TEST_F(PickPage, APickFromAPageWithoutReelsWaitsOnTheReelsPage) {
  using Seen = std::vector<std::pair<int16_t, int16_t>>;
  struct Case {
    const char* what;
    int16_t from;
    void (*pick)();
    End how;
    Seen shown;   // page and stack depth in each wait
    int returns;  // times the module page came back
  } cases[] = {
      {"front clip", 1, [] { ClipFrameSelect(2, 0x01); }, Complete, {{2, 2}}, 1},
      {"front clip, abandoned", 1, [] { ClipFrameSelect(2, 0x01); }, Abandon, {{2, 2}}, 1},
      {"front clip, an error", 1, [] { ClipFrameSelect(2, 0x01); }, Fail, {{2, 2}}, 1},
      {"destination", 1, [] { ReelSelectPosition(6, 0x20); }, Complete, {{2, 2}}, 1},
      {"destination, abandoned", 1, [] { ReelSelectPosition(6, 0x20); }, Abandon, {{2, 2}}, 1},
      {"destination, an error", 1, [] { ReelSelectPosition(6, 0x20); }, Fail, {{2, 2}}, 1},
      {"three roles", 1, [] { ClipSelect(0x23, 0); }, Complete, {{2, 2}, {2, 2}, {2, 2}}, 1},
      {"three roles, an error", 1, [] { ClipSelect(0x23, 0); }, Fail, {{2, 2}}, 1},
      {"three roles asked again, abandoned", 1, [] { ClipSelectInd(&(mask = 0x23), 0); }, Abandon, {{2, 2}}, 1},
      {"from a page with a reel", 3, [] { ClipSelect(0x23, 0); }, Complete, {{3, 1}, {3, 1}, {3, 1}}, 0},
      {"from the reels page", 2, [] { ReelSelectPosition(6, 0x20); }, Complete, {{2, 1}}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MenuCurrent = k.from;
    MenuGhostFunction = back;
    how = k.how;
    returns = 0;
    shown.clear();
    const int32_t error = ErrorOf(k.pick);
    EXPECT_EQ(error, k.how == Fail ? 356 : 0);
    EXPECT_EQ(shown, k.shown);
    EXPECT_EQ(returns, k.returns);
    EXPECT_EQ(MenuCurrent, k.from);
    EXPECT_EQ(MenuStackPointer, 1);
    EXPECT_EQ(MenuStack[1].Menu, 3);
    EXPECT_EQ(ClipSelectFlag, 0);
    EXPECT_EQ(ReelSelectFlag, 0);
  }
}

// Without a reels page in the menu set the pick waits on the page it started on, as before.
TEST_F(PickPage, WithoutAReelsPageThePickStaysOnItsPage) {
  MenuList[2].Name = "Reels";
  MenuCurrent = 1;
  how = Complete;
  shown.clear();
  EXPECT_EQ(ClipFrameSelect(2, 0x01), 1);
  EXPECT_EQ(shown, (std::vector<std::pair<int16_t, int16_t>>{{1, 1}}));
  EXPECT_EQ(MenuCurrent, 1);
  EXPECT_EQ(MenuStackPointer, 1);
}

class SystemMenu : public DesktopFixture {
 protected:
  void TearDown() override {
    ClipDisplayMode = 0x7;
    ClipDisplayNameMode = 3;
    ClipDisplayTCMode = 1;
    DesktopFixture::TearDown();
  }
};

TEST_F(SystemMenu, LabelModesSetTheirBits) {
  struct Case {
    int32_t tcMode, nameMode, bits;
  };
  for (Case k : {Case{0, 0, 0x0}, Case{1, 1, 0x5}, Case{2, 2, 0xA}, Case{3, 3, 0x13}, Case{4, 0, 0x18},
                 Case{7, 9, 0x18}}) {
    ClipDisplayTCMode = k.tcMode;
    ClipDisplayNameMode = k.nameMode;
    ReelReDraw = 0;
    SystemTCDisplayChange();
    SystemNameDisplayChange();
    EXPECT_EQ(ClipDisplayMode, k.bits) << k.tcMode << " " << k.nameMode;
    EXPECT_EQ(ReelReDraw, 1);
  }
  // Stepping the timecode mode from 4 comes back to 0, which clears all three bits.
  ClipDisplayTCMode = 4;
  SystemToggleTimeStamp();
  EXPECT_EQ(ClipDisplayTCMode, 0);
  EXPECT_EQ(ClipDisplayMode & 0x1C, 0);
  SystemToggleTimeStamp();
  EXPECT_EQ(ClipDisplayMode & 0x1C, 0x4);
}

TEST_F(SystemMenu, StatusFileModesAreRestored) {
  struct Case {
    int32_t mode, name, tc;
  };
  for (Case k : {Case{0x0B, 3, 2}, Case{0x05, 1, 1}, Case{0x1A, 2, 4}, Case{0x12, 2, 3}, Case{0x1C, 0, 0},
                 Case{0x0, 0, 0}}) {
    SystemRestoreDisplayVariables(k.mode);
    EXPECT_EQ(ClipDisplayNameMode, k.name) << k.mode;
    EXPECT_EQ(ClipDisplayTCMode, k.tc) << k.mode;
  }
}

TEST_F(SystemMenu, RenamingKeepsSixtyThreeCharacters) {
  fill(5, 1);
  FrontReel = 5, FrontClip = 0, FrontClipPtr = Clip[5][0];
  std::string name;
  for (int i = 0; i < 70; ++i) name += char('a' + i % 26);
  ClipNameChange(name.data());
  EXPECT_EQ(std::string(Clip[5][0]->Name), name.substr(0, 63));
  EXPECT_EQ(std::string(Clip[5][0]->AbbreviatedName), "... " + name.substr(44, 19));
}

// The Rename item shows the name being typed (its text field's buffer); once the name is
// entered the buffer is empty, so the item reads "Rename" again rather than a name it no
// longer edits. The name reaches the clip whether it comes as a copy or as the buffer itself.
TEST_F(SystemMenu, AnEnteredNameLeavesTheRenameFieldEmpty) {
  fill(5, 1);
  FrontReel = 5, FrontClip = 0, FrontClipPtr = Clip[5][0];
  std::snprintf(ClipName, sizeof ClipName, "%s", "take 7");
  std::string copy = ClipName;
  ClipNameChange(copy.data());
  EXPECT_EQ(std::string(Clip[5][0]->Name), "take 7");
  EXPECT_STREQ(ClipName, "");
  std::snprintf(ClipName, sizeof ClipName, "%s", "take 8");
  ClipNameChange(ClipName);
  EXPECT_EQ(std::string(Clip[5][0]->Name), "take 8");
  EXPECT_STREQ(ClipName, "");
}

}  // namespace
