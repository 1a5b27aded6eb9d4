// The menu editor in the real program, driven by replay scripts: F9 enters it, the pointer
// and the pop-up menus edit the live menus, "Save" writes the set "Auto", which the menu
// reader then reads back and compares with the shipped set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/irisgl/gl.h"
#include "base/error.h"
#include "base/eval.h"
#include "shell/flex.h"
#include "shell/graphics.h"
#include "program/program.h"
#include "tests/program/program_run.h"
#include "tests/shell/menu_dump.h"
#include "tests/support/png.h"

namespace fs = std::filesystem;

namespace {

const std::string EnterOrLeave = "press F9KEY\nrelease F9KEY\nidle\n";

// The main pop-up opened at (x, y): entry i (from 1, the title not counted) lies at
// y - 18 (i - 1); "Edit Grid" is entry 2, "Button" 3 and "Save" 8.
std::string MainPopUp(int x, int y, const std::string& moves, const std::string& beforeRelease = "",
                      const std::string& afterRelease = "") {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\npress RIGHTMOUSE\nidle\n" +
         moves + beforeRelease + "release RIGHTMOUSE\nidle\n" + afterRelease;
}

std::string Save() { return MainPopUp(640, 600, "move 640 474\nidle\n"); }

int32_t ScreenW = 1280, ScreenH = 1024, ScreenMM = 340;

class MenuEditor : public ProgramRun {
 protected:
  // Reads the file set `base` of the home's menu directory with the program's tables.
  std::string Read(const std::string& base) {
    ProgramWireModules();
    FlexScreenQuery = [](int32_t* w, int32_t* h, int32_t* mm) {
      *w = ScreenW;
      *h = ScreenH;
      *mm = ScreenMM;
    };
    snprintf(LutFileName, sizeof LutFileName, "1.0");
    GraphicsGamma = 1.0f;
    snprintf(MenuExtension, sizeof MenuExtension, "menu");
    snprintf(MenuDirectory, sizeof MenuDirectory, "%s", (home_ / "menu").c_str());
    snprintf(FlexDefault, sizeof FlexDefault, "%s", base.c_str());
    EvalReset();
    FlexRead("menu");
    return dumpMenus();
  }

  // The shipped set's reading with the lines holding `key` (the first that also holds
  // `from`) changed from `from` to `to`.
  struct Change {
    std::string key, from, to;
  };
  std::string Expected(const std::string& shipped, const std::vector<Change>& changes) {
    std::string out = shipped;
    for (const Change& c : changes) {
      size_t line = 0;
      bool done = false;
      while (!done && line < out.size()) {
        size_t end = out.find('\n', line);
        if (end == std::string::npos) end = out.size();
        const std::string text = out.substr(line, end - line);
        const size_t at = text.find(c.from);
        if (text.find(c.key) != std::string::npos && at != std::string::npos) {
          out.replace(line + at, c.from.size(), c.to);
          done = true;
        }
        line = end + 1;
      }
      EXPECT_TRUE(done) << "no line with " << c.key << " and " << c.from;
    }
    return out;
  }

  // Lines of `got` that differ from `want`, for the failure message.
  static std::string Differences(const std::string& want, const std::string& got) {
    std::istringstream a(want), b(got);
    std::string la, lb, out;
    for (;;) {
      const bool moreA = bool(std::getline(a, la)), moreB = bool(std::getline(b, lb));
      if (!moreA && !moreB) break;
      if (!moreA) la.clear();
      if (!moreB) lb.clear();
      if (la != lb) out += "- " + la + "\n+ " + lb + "\n";
    }
    return out;
  }

  void ExpectOnly(const std::vector<Change>& changes) {
    ErrorRead((home_ / "bin/res/error.res").c_str());
    const std::string shipped = Read("default");
    const std::string saved = Read("Auto");
    const std::string want = Expected(shipped, changes);
    EXPECT_EQ(saved, want) << Differences(want, saved);
  }
};

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  bool Read(const fs::path& path) { return ReadPngRgba(path.string(), &rgba, &w, &h); }
  // The colour of screen pixel (x, y), y counted from the bottom, as 0xRRGGBB.
  uint32_t At(int x, int y) const {
    const size_t i = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
    return uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2];
  }
};

constexpr uint32_t Outline = 0x00FF00, Label = 0x0000FF;

// A left drag of "Debug" by 20 pixels and "Save": the set "Auto" differs from the shipped
// one in that item's position only. Before the drag the selected group shows its outline
// and handles in the pop-up planes over the menus, which stay as they were.
TEST_F(MenuEditor, DragAndSaveMoveOneItemAndMarksLeaveTheMenusIntact) {
  const fs::path shown = dir_ / "shown.png", selected = dir_ / "selected.png";
  const std::string script = "idle\n" + EnterOrLeave + "screenshot " + shown.string() + "\n" +
                             Click(300, 40) + "screenshot " + selected.string() + "\n" +
                             "press LEFTMOUSE\nidle\nmove 320 40\nidle\nrelease LEFTMOUSE\nidle\n" +
                             Save() + EnterOrLeave + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(fs::exists(home_ / "menu/Auto.menu"));
  ExpectOnly({{" Debug bits", "at 260,20", "at 280,20"}});

  Picture before, after;
  ASSERT_TRUE(before.Read(shown));
  ASSERT_TRUE(after.Read(selected));
  ASSERT_EQ(before.w, after.w);
  ASSERT_EQ(before.h, after.h);
  // "Debug": 260, 20, 200 x 40: right 459, top 59, middle x 359, middle y 39.
  const struct {
    int x, y;
  } marks[] = {{260, 30}, {459, 50}, {300, 59}, {300, 20}, {256, 16}, {264, 24},
               {355, 61}, {363, 55}, {463, 39}, {459, 63}, {359, 16}};
  for (const auto& m : marks) EXPECT_EQ(after.At(m.x, m.y), Outline) << m.x << "," << m.y;
  size_t outline = 0, label = 0, changed = 0;
  for (int y = 0; y < after.h; y++)
    for (int x = 0; x < after.w; x++) {
      const uint32_t p = after.At(x, y);
      if (p == Outline) outline++;
      else if (p == Label && y < 40 && x < 300) label++;
      else if (p != before.At(x, y)) changed++;
    }
  EXPECT_GT(outline, 2u * (200 + 40) + 8 * 16) << "outline and handles";
  EXPECT_GT(label, 50u) << "the X Y W H label";
  EXPECT_EQ(changed, 0u) << "menus under the marks changed";
}

// The Button sub-menu with Shift, Ctrl and no key held sets the active, both and the
// inactive shape of the group's items.
TEST_F(MenuEditor, ButtonChoiceWithShiftCtrlOrNoKey) {
  // The main pop-up opened at the left edge is placed at x 0; its sub-menus open beside it.
  fminit();
  fmfonthandle font = fmscalefont(fmfindfont("DejaVuSans"), 13);
  int width = 0;
  for (const char* t : {"Menu Edit", ">Edit Button", "Edit Grid", "Button", "Color", "Name",
                        "Function", "Layout", "Save", "Exit"})
    width = std::max(width, int(fmgetstrwidth(font, t)));
  width += 2 * 8 + 14;
  // "Button" is entry 3 at 600 - 36; "Sunken" (button 2) is the third entry of the sub-menu,
  // whose 34 entries of 18 pixels are held up off the bottom of the screen.
  const std::string toSunken = "move 10 564\nidle\nmove " + std::to_string(width + 10) + " 546\nidle\n";
  auto choose = [&](const char* key) {
    const std::string k = key;
    return MainPopUp(0, 600, toSunken, k.empty() ? "" : "press " + k + "\n",
                     k.empty() ? "" : "release " + k + "\n");
  };
  const std::string script = "idle\n" + EnterOrLeave + Click(300, 40) + choose("LEFTSHIFTKEY") +
                             Click(900, 40) + choose("LEFTCTRLKEY") + Click(1100, 40) +
                             choose("") + Save() + EnterOrLeave + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  // Buttons are written inactive/active; the three items were Raised (1) for both.
  ExpectOnly({{" Debug bits", "buttons 1/1", "buttons 1/2"},
              {"[About]", "buttons 1/1", "buttons 2/2"},
              {"[Menu files]", "buttons 1/1", "buttons 2/1"}});
}

// In grid mode the Y key and a left press add a y line; dragged below the screen it stays
// at 0 (so 30 pixels back up it is at 30).
TEST_F(MenuEditor, GridLineDraggedBelowTheScreenStaysAtZero) {
  const std::string script = "idle\n" + EnterOrLeave + MainPopUp(640, 600, "move 640 582\nidle\n") +
                             "press YKEY\nmove 400 100\npress LEFTMOUSE\nidle\n"
                             "move 400 -100\nidle\nmove 400 -70\nidle\nrelease LEFTMOUSE\nidle\n"
                             "release YKEY\n" +
                             Save() + EnterOrLeave + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string saved = ReadFile(home_ / "menu/Auto.menu");
  EXPECT_NE(saved.find("GridY 0, 30\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("GridY 0, 512\n"), std::string::npos) << saved;
}

TEST_F(MenuEditor, InsertEndsTheProgramWithZero) {
  Outcome run = Start({}, "idle\n" + EnterOrLeave + "press INSERTKEY\nidle\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(ReadFile(home_ / ".log").find("LOG END at "), std::string::npos);
}

// Ctrl and a press add an outside item to the group, and nothing when the item is already
// in it; a plain press inside the group's bounding box (here over "Confirm", which is not in
// the group) then drags the whole group.
TEST_F(MenuEditor, CtrlGathersAGroupThatMovesTogether) {
  const std::string ctrlClick = "press LEFTCTRLKEY\n";
  const std::string script = "idle\n" + EnterOrLeave + Click(300, 40) + ctrlClick + Click(900, 40) +
                             Click(300, 40) + "release LEFTCTRLKEY\nidle\n" +
                             "move 600 40\npress LEFTMOUSE\nidle\nmove 620 40\nidle\n"
                             "release LEFTMOUSE\nidle\n" +
                             Save() + EnterOrLeave + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectOnly({{" Debug bits", "at 260,20", "at 280,20"}, {"[About]", "at 840,20", "at 860,20"}});
}

// The middle button moves the title inside the item.
TEST_F(MenuEditor, MiddleDragMovesTheTitle) {
  const std::string script = "idle\n" + EnterOrLeave +
                             "move 300 40\npress MIDDLEMOUSE\nidle\nmove 305 43\nidle\n"
                             "release MIDDLEMOUSE\nidle\n" +
                             Save() + EnterOrLeave + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectOnly({{" Debug bits", "text 0,0", "text 5,3"}});
}

// A drag that brings a left edge within 4 pixels of the grid line at x 640 stops it there;
// with the grid switched off by F10 it does not.
TEST_F(MenuEditor, DragsSnapToTheGridUnlessF10SwitchedItOff) {
  const std::string f10 = "press F10KEY\nrelease F10KEY\nidle\n";
  auto drag = [](int x, int to) {
    return "move " + std::to_string(x) + " 40\npress LEFTMOUSE\nidle\nmove " +
           std::to_string(to) + " 40\nidle\nrelease LEFTMOUSE\nidle\n";
  };
  // Debug 260 + 377 = 637 with the grid off; About 840 - 197 = 643 with it on again.
  const std::string script = "idle\n" + EnterOrLeave + f10 + drag(300, 677) + f10 +
                             drag(900, 703) + Save() + EnterOrLeave + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectOnly({{" Debug bits", "at 260,20", "at 637,20"}, {"[About]", "at 840,20", "at 640,20"}});
}

// The Menu files page: Remove lists the sets; picking one and confirming removes its main
// file and every other file of the set, a symbolic link itself but not what it names, and
// no set whose name only begins the same.
TEST_F(MenuEditor, RemovingASetFromTheMenuFilesPage) {
  auto listing = [this] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(home_ / "menu")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  std::vector<std::string> shipped = listing();
  shipped.push_back("Auto1.menu");
  std::sort(shipped.begin(), shipped.end());
  for (const char* e : {"menu", "shell", "keypad"})
    fs::copy_file(home_ / "menu" / ("default." + std::string(e)), home_ / "menu" / ("Auto." + std::string(e)));
  WriteFile(home_ / "menu/Auto1.menu", "end\n");
  WriteFile(dir_ / "victim", "keep");
  fs::create_symlink(dir_ / "victim", home_ / "menu/Auto.link");
  // Menu files, Remove, the first set listed ("Auto"), Confirm.
  const std::string script = "idle\n" + Click(1160, 40) + Click(610, 900) + Click(400, 815) +
                             Click(640, 40) + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(listing(), shipped);
  EXPECT_EQ(ReadFile(dir_ / "victim"), "keep");
}

}  // namespace
