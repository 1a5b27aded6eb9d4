/*
 * Runs the interactive menu editor: MenuEdit loops on the input queue until its flag drops, and
 * MenuEditQueueCheck hands each event to item mode, grid mode or the pop-up menus. In item mode a
 * press first picks an item into EditGroup, then drags change the geometry or title offsets
 * straight in the menu's item records. Marks, labels and moving grid lines live in the pop-up
 * planes, so they are erased by drawing them again in colour 0 with unchanged values, which is why
 * each drag erases before it alters anything. The pop-up texts depend on the group, mode and
 * layout, and are rebuilt after these change. Errors leave by exception through MenuEdit, which
 * clears the marks and the flag.
 */
#include "shell/menu_edit.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/home.h"
#include "base/tools.h"
#include "shell/cursor.h"
#include "shell/flex.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"

// 0 edits items and 1 edits grid lines. MenuEditChoose stores the chosen pop-up value here
// unchanged, so the codes of those two entries have to agree with these numbers.
int32_t MenuEditMode = 0;
int32_t MenuLayoutNumber = 0;
// At 1 the grid lines are shown and drags snap to them; F10 toggles it.
int32_t MenuGrid = 1;

// Only the first EditGroupPointer entries count. Each points at a live item record, so an edit
// through the group changes the menu itself; the stored position and size are those at the time of
// the pick.
EditGroupEntry EditGroup[EditGroupMax];
int16_t EditGroupPointer = 0;
// The group member handled last. It keeps its value when the group is emptied, so a non-null
// pointer does not mean that something is selected.
MenuItemRecord* EditItem = nullptr;
MenuFunctionRecord* EditFunction = nullptr;
int16_t EditItemNo = -1;
int16_t EditGroupX = 0, EditGroupY = 0, EditGroupWidth = 0, EditGroupHeight = 0;

// Scratch text of the pop-up built last; every build overwrites it.
std::string MenuPup;
int32_t MenuEditPup = 0, MenuEditButtonPup = 0, MenuEditColorPup = 0, MenuEditNamePup = 0,
        MenuEditFunctionPup = 0, MenuEditGridPup = 0;

LibraryDescriptor MenuLibraryLoad = {{MenuFileName, LibraryPathSize, 0, MenuLoad},
                                     MenuDirectory, MenuExtension};
LibraryDescriptor MenuLibrarySave = {
    {MenuFileName, LibraryPathSize, 0, [](char* path) { MenuSave(path); }}, MenuDirectory,
    MenuExtension};
LibraryDescriptor MenuLibraryRemove = {{MenuFileName, LibraryPathSize, 0, MenuRemove},
                                       MenuDirectory, MenuExtension};

namespace {

// Modifier bits of KeyboardStatus. A test with == wants that key alone, a test with & accepts
// others held with it.
constexpr int32_t KeyCtrl = 0x1, KeyShift = 0x2, KeyAlt = 0x4;
constexpr int32_t KeyX = 0x40000, KeyY = 0x80000, KeySpace = 0x200000;
constexpr Colorindex PupClear = 0, PupText = 3;
constexpr int PickBufferSize = 100;

fmfonthandle editFont() { return MenuFonts[0].Handle; }

// The clamp keeps a layout number outside the table from indexing past MenuGrids.
MenuGridSlot* currentGrid() {
  return MenuGrids[std::clamp(MenuLayoutNumber, int32_t(0), int32_t(MenuGridsMax - 1))];
}

// Formats twice: the first pass only measures, the second writes into the grown string. The
// measuring pass uses up its argument list, hence the copy. Appending "15" to "ab" grows the
// string to 5 for the closing NUL, then trims it to 4.
void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list again;
  va_copy(again, ap);
  const int n = vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  if (n > 0) {
    const size_t at = out.size();
    out.resize(at + size_t(n) + 1);
    vsnprintf(out.data() + at, size_t(n) + 1, format, again);
    out.resize(at + size_t(n));
  }
  va_end(again);
}

// A name as a pop-up entry shows it: a "|" would split the entry and a "%" before t, x, l
// or m would be read as an entry code ("%m" takes a sub-menu argument that was never
// passed), so those become "/" and "% ".
std::string entryText(const char* name) {
  std::string out;
  for (const char* p = name ? name : ""; *p; p++) {
    if (*p == '|') {
      out += '/';
    } else if (*p == '%' && p[1] && strchr("txlm", p[1])) {
      // Only the "%" is replaced here; the letter follows on the next turn, so "50%max" becomes
      // "50% max". The p[1] test is needed because strchr also finds the terminating NUL, which
      // would match a "%" at the end.
      out += "% ";
    } else {
      out += *p;
    }
  }
  return out;
}

// Gives an empty string rather than null, so the result can go straight to the formatting calls.
const char* firstTitle(const MenuItemRecord* item) {
  return item->TitleCount > 0 && item->Titles && item->Titles[0] ? item->Titles[0] : "";
}

// Leaves the draw mode on the pop-up planes; each user has to end with normalDraw, or later menu
// drawing would land there too.
void popUpDraw() {
  GraphicsScreenMask();
  drawmode(PUPDRAW);
}

void normalDraw() { drawmode(NORMALDRAW); }

void clearPopUpPlanes() {
  popUpDraw();
  color(PupClear);
  clear();
  normalDraw();
}

// Sets the desktop's reel-redraw flag when the group holds a reel item.
void markReels() {
  for (int i = 0; i < EditGroupPointer; i++)
    if (EditGroup[i].Function && !strcasecmp(EditGroup[i].Function->Name, "reel"))
      NeighbourSet(ShellNeighbours.ReelReDraw, 1);
}

void emptyGroup() { EditGroupPointer = 0; }

// Walks the pick buffer, where each hit is a count followed by that many names, and keeps the last
// name of the last hit. What is drawn later therefore wins: 1, 5, 1, 7 with two hits gives 7. GL
// returns a negative hit count when the buffer overflowed; the hits that did fit are still read,
// and the bounds tests stop at a cut-off record.
int16_t lastPickName(const short* buffer, int32_t hits, int16_t none) {
  if (hits < 0) hits = -hits;
  int16_t name = none;
  int at = 0;
  for (int32_t h = 0; h < hits && at < PickBufferSize; h++) {
    const int count = buffer[at];
    if (count <= 0 || at + count >= PickBufferSize) break;
    name = buffer[at + count];
    at += count + 1;
  }
  return name;
}

// The handle points of the bounding box, for the names 2 to 9 in order.
void handlePoints(int16_t xs[8], int16_t ys[8]) {
  const int16_t left = EditGroupX, bottom = EditGroupY;
  const int16_t right = int16_t(EditGroupX + EditGroupWidth - 1);
  const int16_t top = int16_t(EditGroupY + EditGroupHeight - 1);
  const int16_t midX = int16_t(EditGroupX + EditGroupWidth / 2 - 1);
  const int16_t midY = int16_t(EditGroupY + EditGroupHeight / 2 - 1);
  // Runs clockwise from the bottom left corner, and MenuEditPick numbers the handles by this
  // order, so reordering the points would swap their actions. Edges are inclusive: X 100 with
  // width 50 gives left 100, middle 124 and right 149.
  const int16_t px[8] = {left, left, left, midX, right, right, right, midX};
  const int16_t py[8] = {bottom, midY, top, top, top, midY, bottom, bottom};
  std::copy(px, px + 8, xs);
  std::copy(py, py + 8, ys);
}

// Waits for the next change of input while the operator holds still.
bool moved() {
  if (PointerDeltaX || PointerDeltaY) return true;
  PointerIdle();
  return false;
}

// The left-button drags of the body and the handles.
void dragGroup(int16_t name) {
  // The point that follows the pointer is the corner being dragged: the top right one for that
  // handle, the bottom left one for the body and the bottom left handle.
  int16_t pointX = 0, pointY = 0;
  if (name == EditPickTopRight) {
    pointX = int16_t(EditGroupX + EditGroupWidth - 1);
    pointY = int16_t(EditGroupY + EditGroupHeight - 1);
  } else {
    pointX = EditGroupX;
    pointY = EditGroupY;
  }
  while (PointerMouseRead()) {
    if (!moved()) continue;
    gsync();
    // The marks are computed from the item fields, so they must be erased before those change;
    // afterwards the old outline could no longer be found. The call also refreshes the group's box
    // and sets EditItem to the last member.
    DrawMenuEditItem(0);
    MenuItemRecord* item = EditItem;
    switch (name) {
      case EditPickBody:
      case EditPickBottomLeft:
      case EditPickTopRight: {
        pointX = int16_t(pointX + PointerDeltaX);
        pointY = int16_t(pointY + PointerDeltaY);
        // The snapped point is kept, so the next movement counts from the grid line and not from
        // the pointer.
        if (MenuGrid == 1) SnapToGrid(&pointX, &pointY);
        const int16_t fromX = name == EditPickTopRight
                                  ? int16_t(EditGroupX + EditGroupWidth - 1)
                                  : EditGroupX;
        const int16_t fromY = name == EditPickTopRight
                                  ? int16_t(EditGroupY + EditGroupHeight - 1)
                                  : EditGroupY;
        // Measured against the box as it stands now, so a turn that snaps back to the same place
        // gives 0 and moves nothing.
        const int16_t dx = int16_t(pointX - fromX), dy = int16_t(pointY - fromY);
        for (int i = 0; i < EditGroupPointer; i++) {
          MenuItemRecord* m = EditGroup[i].Item;
          // Every member grows by the same number of pixels; sizes are not scaled in proportion to
          // the box.
          if (name == EditPickTopRight) {
            m->Width = int16_t(m->Width + dx);
            m->Height = int16_t(m->Height + dy);
            continue;
          }
          m->ScreenX = int16_t(m->ScreenX + dx);
          m->ScreenY = int16_t(m->ScreenY + dy);
          // Moving the corner while shrinking by the same amount holds the opposite edges still: X
          // 100, width 50 and dx 10 give X 110, width 40, with the right edge at 149 both times.
          if (name == EditPickBottomLeft) {
            m->Width = int16_t(m->Width - dx);
            m->Height = int16_t(m->Height - dy);
          }
        }
        break;
      }
      case EditPickLeft:
      case EditPickRight: {
        // The side handles sit on the group's box but resize one item only, EditItem, which is the
        // last member of the group.
        if (!item) break;
        int16_t right = int16_t(item->ScreenX + item->Width - 1);
        int16_t x = name == EditPickLeft ? int16_t(item->ScreenX + PointerDeltaX)
                                         : int16_t(right + PointerDeltaX);
        // SnapToGrid adjusts both coordinates; this copy takes the unwanted one so that the item's
        // own Y stays as it is.
        int16_t y = item->ScreenY;
        if (MenuGrid == 1) SnapToGrid(&x, &y);
        if (name == EditPickLeft) item->ScreenX = x;
        else right = x;
        // Width follows from the two inclusive edges. With the right edge at 149, moving the left
        // one from 100 to 104 changes the width from 50 to 46.
        item->Width = int16_t(right - item->ScreenX + 1);
        break;
      }
      case EditPickTop:
      case EditPickBottom: {
        if (!item) break;
        int16_t top = int16_t(item->ScreenY + item->Height - 1);
        int16_t x = item->ScreenX;
        int16_t y = name == EditPickBottom ? int16_t(item->ScreenY + PointerDeltaY)
                                           : int16_t(top + PointerDeltaY);
        if (MenuGrid == 1) SnapToGrid(&x, &y);
        if (name == EditPickBottom) item->ScreenY = y;
        else top = y;
        item->Height = int16_t(top - item->ScreenY + 1);
        break;
      }
      default:
        break;
    }
    DrawMenuEditItem(2);
  }
  // During the drag only the marks moved; this redraw shows the items themselves at their new
  // geometry.
  MenuEditDisplay();
}

// The label of the title drag: "x y" of one item at the pointer plus 20.
struct TitleLabel {
  int32_t x = 0, y = 0;
  int16_t titleX = 0, titleY = 0;
  // Erasing means calling this with PupClear before any field changes, since the position and both
  // numbers have to match what was printed.
  void draw(Colorindex c) const {
    popUpDraw();
    color(c);
    MenuPrintAt(editFont(), x, y, "%d %d", titleX, titleY);
    normalDraw();
  }
};

// The current grid's line in slot `name` (0 to 49 x, 50 to 99 y) and its label.
void drawGridLine(int16_t name, int16_t value, Colorindex c) {
  popUpDraw();
  color(c);
  if (name < MenuGridSlotsMax) {
    move2i(value, 0);
    draw2i(value, Icoord(GraphicsMaxY));
    MenuPrintAt(editFont(), value + 20, GraphicsMaxY / 2, "%d", value);
  } else {
    move2i(0, value);
    draw2i(Icoord(GraphicsMaxX), value);
    MenuPrintAt(editFont(), GraphicsMaxX / 2, value + 20, "%d", value);
  }
  normalDraw();
}

// The first empty slot of the current grid for x (`useX`) or y lines; error 356 when none.
int16_t freeSlot(bool useX) {
  // -1 marks an empty slot. Error does not come back here, so the caller never receives an invalid
  // index.
  MenuGridSlot* grid = currentGrid();
  for (int16_t s = 0; s < MenuGridSlotsMax; s++)
    if ((useX ? grid[s].X : grid[s].Y) == -1) return s;
  Error(356);
}

// The entries of "MenuDirectory" named base + "." + an extension. The names come from the
// directory's own listing and are removed through its descriptor: a symbolic link is
// removed itself, never what it names, and directories are left alone.
void removeIncludeFiles(const char* base) {
  std::string dir = MenuDirectory;
  // A leading "~" stands for BaseDirectory: "~/menus" becomes that directory followed by "/menus".
  if (!dir.empty() && dir[0] == '~') dir = std::string(BaseDirectory) + dir.substr(1);
  if (dir.empty()) dir = ".";
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) ErrorUnix("%s", dir.c_str());
  DIR* listing = fdopendir(fd);
  if (!listing) {
    // close may overwrite errno, which the report still needs.
    const int e = errno;
    close(fd);
    errno = e;
    ErrorUnix("%s", dir.c_str());
  }
  // With the base "Auto", "Auto.menu" is taken, while "Autox.menu" fails the dot test and "Auto."
  // has no extension. Names are collected first so that nothing is unlinked while readdir is still
  // walking the directory.
  const size_t length = strlen(base);
  std::vector<std::string> names;
  while (dirent* entry = readdir(listing)) {
    const char* name = entry->d_name;
    // The extension holds no dot of its own: "Auto.v2.menu" belongs to the set "Auto.v2".
    if (strncmp(name, base, length) == 0 && name[length] == '.' && name[length + 1] != 0 &&
        strchr(name + length + 1, '.') == nullptr)
      names.push_back(name);
  }
  int failed = 0;
  std::string failedName;
  for (const std::string& name : names) {
    struct stat st {};
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
    // An entry that has vanished meanwhile counts as removed. Another failure does not stop the
    // loop: the first one is remembered and reported once the remaining names have been tried.
    if (unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT && !failed) {
      failed = errno;
      failedName = dir + "/" + name;
    }
  }
  // Also closes fd, which fdopendir handed over to the listing.
  closedir(listing);
  if (failed) {
    errno = failed;
    ErrorUnix("%s", failedName.c_str());
  }
}

}  // namespace

// ---- The editor's loop ------------------------------------------------------------------

void MenuEdit() {
  // Matched by CursorChange(1) on both ways out, the normal one and the exception.
  CursorChange(-1);
  MenuEditFlag = 1;
  emptyGroup();
  try {
    MenuEditDisplay();
    // The pop-ups must exist before the first right-button press opens them.
    MenuEditDefPup();
    while (MenuEditFlag == 1) {
      MenuEditQueueCheck();
      // Sleeps only when the queue is empty, so waiting events are handled without delay and an
      // idle editor does not spin.
      if (!qtest()) {
        PointerIdle();
        sginap(1);
      }
    }
  } catch (const ErrorUnwind&) {
    // A report (no free grid line, a failed save) leaves the editor for the main loop's
    // recovery: the editor's marks and flag must not outlive it.
    MenuEditFlag = 0;
    clearPopUpPlanes();
    CursorChange(1);
    throw;
  }
  clearPopUpPlanes();
  // Draws the plain menu, which replaces the picture with the grid lines.
  MenuDisplay();
  CursorChange(1);
}

// Handles at most one event per call. For buttons and keys the value is nonzero on the press and 0
// on the release; releases are taken from the queue and ignored.
void MenuEditQueueCheck() {
  PointerMouseRead();
  if (!qtest()) return;
  short value = 0;
  const int32_t device = qread(&value);
  switch (device) {
    case RIGHTMOUSE:
      if (value) {
        const int32_t chosen = dopup(MenuEditPup);
        // Read after the pop-up closes, because MenuEditChoose decides by the modifiers held at
        // the moment of choice.
        KeyboardCheckStatus();
        MenuEditChoose(chosen);
      }
      break;
    case MIDDLEMOUSE:
      if (value && MenuEditMode == 0) {
        MenuEditButtonCheck();
        MenuEditTitle();
        // The pick may have changed the group, on which the button, colour, name and function
        // lists depend.
        MenuEditDefPup();
      }
      break;
    case LEFTMOUSE:
      if (!value) break;
      if (MenuEditMode == 0) {
        MenuEditButtonCheck();
        MenuEditButton();
        MenuEditDefPup();
      } else {
        MenuEditGridCheck();
      }
      break;
    case F9KEY:
      // The loop in MenuEdit runs only while the flag is 1, so this ends the editor.
      if (value) MenuEditFlag = !MenuEditFlag;
      break;
    case F10KEY:
      if (value) {
        MenuGrid = !MenuGrid;
        MenuEditDisplay();
      }
      break;
    case INSERTKEY:
      // An orderly shut-down of every module, then the end of the process.
      NeighbourCall(ShellNeighbours.InitUnInitalise);
      // From here a termination signal ends the process directly instead of entering a handler
      // during the exit.
      signal(SIGTERM, SIG_DFL);
      fflush(nullptr);
      exit(ErrorShutdownStatus());
    default:
      break;
  }
}

void MenuEditChoose(int32_t value) {
  if (value == MenuEditChooseButtons || value == MenuEditChooseGrid) {
    MenuEditMode = value;
    MenuEditDefPup();
  } else if (value == MenuEditChooseSave) {
    MenuSave("Auto");
    MenuEditDisplay();
  } else if (value == MenuEditChooseExit) {
    MenuEditFlag = 0;
  } else if (value >= MenuEditLayoutValue && value < MenuEditLayoutValue + MenuGridsMax) {
    MenuLayoutNumber = value - MenuEditLayoutValue;
    MenuEditDefPup();
    // Button values end where colour values begin, and the index check below rejects numbers
    // beyond the table, so MenuButtonsMax may not outgrow the gap between the two bases.
    MenuEditDisplay();
  } else if (value >= MenuEditButtonValue && value < MenuEditColorValue) {
    const int32_t b = value - MenuEditButtonValue;
    if (EditGroupPointer == 0 || b >= MenuButtonsMax) return;
    for (int i = 0; i < EditGroupPointer; i++) {
      MenuItemRecord* item = EditGroup[i].Item;
      // Shift sets the active button only, Ctrl sets both, and no modifier sets the inactive one.
      // Shift wins when both keys are held.
      if (KeyboardStatus & KeyShift) {
        item->ActiveButton = uint8_t(b);
      } else if (KeyboardStatus & KeyCtrl) {
        item->InActiveButton = uint8_t(b);
        item->ActiveButton = uint8_t(b);
      } else {
        item->InActiveButton = uint8_t(b);
      }
      EditItem = item;
      EditFunction = EditGroup[i].Function;
    }
    MenuEditDefPup();
    MenuEditDisplay();
  } else if (value >= MenuEditColorValue) {
    const int32_t c = value - MenuEditColorValue;
    if (EditGroupPointer == 0 || c >= MenuColorsMax) return;
    for (int i = 0; i < EditGroupPointer; i++) {
      MenuItemRecord* item = EditGroup[i].Item;
      // Colours have no Ctrl case: without Shift only the inactive colour changes.
      if (KeyboardStatus & KeyShift) item->ActiveColor = uint8_t(c);
      else item->InActiveColor = uint8_t(c);
      EditItem = item;
      EditFunction = EditGroup[i].Function;
    }
    MenuEditDefPup();
    MenuEditDisplay();
  }
}

// ---- Pop-up menus ---------------------------------------------------------------------

std::string MenuEditPupText(MenuEditPupKind kind) {
  std::string text;
  const bool empty = EditGroupPointer == 0 || !EditItem;
  switch (kind) {
    case MenuEditPupKind::Button:
      if (empty) return "None%x-1";
      // ">" in front marks the item's inactive button and "<" behind marks its active one. Unnamed
      // buttons are skipped, but the %x value carries the table index, so the choice does not
      // depend on the position in the list.
      for (int b = 0; b < MenuButtonsMax; b++)
        if (MenuButtons[b].Name)
          appendf(text, "%c%s%c%%x%d|", EditItem->InActiveButton == b ? '>' : ' ',
                  entryText(MenuButtons[b].Name).c_str(), EditItem->ActiveButton == b ? '<' : ' ',
                  MenuEditButtonValue + b);
      return text;
    case MenuEditPupKind::Color:
      if (empty) return "None%x-1";
      for (int c = 0; c < MenuColorsMax; c++)
        if (MenuColors[c].Name)
          appendf(text, "%c%s%c%%x%d|", EditItem->InActiveColor == c ? '>' : ' ',
                  entryText(MenuColors[c].Name).c_str(), EditItem->ActiveColor == c ? '<' : ' ',
                  MenuEditColorValue + c);
      return text;
    case MenuEditPupKind::Name:
      if (EditGroupPointer == 0) return "None%x-1";
      // The value -1 makes these entries information only; a nonzero OwnValue follows the title,
      // as in "Title, 7".
      for (int i = 0; i < EditGroupPointer; i++) {
        const MenuItemRecord* item = EditGroup[i].Item;
        const std::string title = entryText(firstTitle(item));
        if (item->OwnValue != 0) appendf(text, "%s, %d%%x-1|", title.c_str(), int(item->OwnValue));
        else appendf(text, "%s%%x-1|", title.c_str());
      }
      return text;
    case MenuEditPupKind::Function:
      if (EditGroupPointer == 0) return "None%x-1";
      for (int i = 0; i < EditGroupPointer; i++)
        appendf(text, "%s%%x-1|",
                entryText(EditGroup[i].Function ? EditGroup[i].Function->Name : "").c_str());
      return text;
    case MenuEditPupKind::Layout:
      for (int n = 0; n < MenuGridsMax; n++)
        appendf(text, "%s%c%d%%x%d%%l", n ? "|" : "", n == MenuLayoutNumber ? '>' : ' ', n,
                n + MenuEditLayoutValue);
      return text;
    case MenuEditPupKind::Main:
      // Each %m takes the next sub-menu argument of defpup, so the order Button, Color, Name,
      // Function, Layout must match the call in MenuEditDefPup.
      appendf(text,
              "Menu Edit%%t|%cEdit Button%%x%d|%cEdit Grid%%x%d|Button%%m|Color%%m|Name%%m|"
              "Function%%m|Layout%%m|Save%%x%d|Exit%%x%d",
              MenuEditMode == 0 ? '>' : ' ', MenuEditChooseButtons,
              MenuEditMode == 1 ? '>' : ' ', MenuEditChooseGrid, MenuEditChooseSave,
              MenuEditChooseExit);
      return text;
  }
  return text;
}

void MenuEditDefPup() {
  auto build = [](int32_t* handle, MenuEditPupKind kind) {
    MenuPup = MenuEditPupText(kind);
    if (*handle) freepup(*handle);
    *handle = defpup(MenuPup.c_str());
  };
  // Sub-menus come before the main menu, which takes their handles. Until the main menu is rebuilt
  // it still refers to freed handles, so no pop-up may be opened in between.
  build(&MenuEditButtonPup, MenuEditPupKind::Button);
  build(&MenuEditColorPup, MenuEditPupKind::Color);
  build(&MenuEditNamePup, MenuEditPupKind::Name);
  build(&MenuEditFunctionPup, MenuEditPupKind::Function);
  build(&MenuEditGridPup, MenuEditPupKind::Layout);
  MenuPup = MenuEditPupText(MenuEditPupKind::Main);
  if (MenuEditPup) freepup(MenuEditPup);
  MenuEditPup = defpup(MenuPup.c_str(), MenuEditButtonPup, MenuEditColorPup, MenuEditNamePup,
                       MenuEditFunctionPup, MenuEditGridPup);
}

// ---- Item mode ------------------------------------------------------------------------

void MenuEditButtonCheck() {
  KeyboardCheckStatus();
  // An existing group is kept for dragging; only Ctrl held alone goes on to pick a further item.
  if (EditGroupPointer > 0 && KeyboardStatus != KeyCtrl) return;
  EditItemNo = MenuEditPickAny();
  if (EditItemNo == -1) {
    MenuEditDisplay();
    emptyGroup();
    return;
  }
  // Erases the old box while the group still has its old extent; adding an item changes the box.
  if (EditGroupPointer > 0) DrawMenuEditItem(0);
  EditItem = &MenuItems[EditItemNo];
  EditFunction = EditItem->Function;
  for (int i = 0; i < EditGroupPointer; i++)
    if (EditGroup[i].Item == EditItem) return;
  // A full group takes no further item, and the redraw below sets EditItem back to the last
  // member.
  if (EditGroupPointer < EditGroupMax) {
    EditGroup[EditGroupPointer++] = {EditItem, EditFunction, EditItem->ScreenX,
                                     EditItem->ScreenY, EditItem->Width, EditItem->Height};
  }
  DrawMenuEditItem(2);
  // The pause lets a short click merely select; a drag begins only if the button is still down
  // afterwards.
  sginap(25);
}

void MenuEditButton() {
  while (EditGroupPointer > 0 && PointerMouseRead()) {
    EditGroupExtent();
    markReels();
    const int16_t name = MenuEditPick();
    // A press outside the box drops the group and picks afresh. The erase has to precede
    // emptyGroup, since an empty group has no box to draw. If nothing is found the group stays
    // empty and the loop ends.
    if (name == EditPickNone) {
      DrawMenuEditItem(0);
      emptyGroup();
      MenuEditButtonCheck();
      continue;
    }
    // This handle has no action; the loop just waits for the release.
    if (name == EditPickTopLeft) {
      PointerIdle();
      continue;
    }
    if (name == EditPickBottomRight) return;
    dragGroup(name);
    return;
  }
}

void MenuEditTitle() {
  if (EditGroupPointer == 0) return;
  PointerMouseRead();
  EditGroupExtent();
  markReels();
  if (MenuEditPick() == EditPickNone) {
    DrawMenuEditItem(0);
    emptyGroup();
    MenuEditButtonCheck();
    return;
  }
  TitleLabel label;
  label.x = PointerX + 20;
  label.y = PointerY + 20;
  label.titleX = EditGroup[0].Item->TitleX;
  label.titleY = EditGroup[0].Item->TitleY;
  label.draw(PupText);
  while (PointerMouseRead()) {
    if (!moved()) continue;
    KeyboardCheckStatus();
    const MenuItemRecord* first = EditGroup[0].Item;
    // One label serves the whole group: it is erased with the previous values and redrawn for each
    // member, so it ends up showing the last.
    for (int i = 0; i < EditGroupPointer; i++) {
      MenuItemRecord* item = EditGroup[i].Item;
      label.draw(PupClear);
      // With Space held, the later members take over the title offset of the first, which has
      // already moved in this pass. A first title at 10, 4 moved by 2, 0 puts them all at 12, 4.
      if (i > 0 && (KeyboardStatus & KeySpace)) {
        item->TitleX = first->TitleX;
        item->TitleY = first->TitleY;
      } else {
        item->TitleX = int16_t(item->TitleX + PointerDeltaX);
        item->TitleY = int16_t(item->TitleY + PointerDeltaY);
      }
      label.x = PointerX + 20;
      label.y = PointerY + 20;
      label.titleX = item->TitleX;
      label.titleY = item->TitleY;
      label.draw(PupText);
      MenuUpdateItem(item, 1);
      EditItem = item;
      EditFunction = EditGroup[i].Function;
    }
  }
  // This wipes the group's marks along with the label, so they are drawn again.
  clearPopUpPlanes();
  DrawMenuEditItem(2);
}

// ---- Grid mode ------------------------------------------------------------------------

void MenuEditGridCheck() {
  KeyboardCheckStatus();
  int16_t name = MenuEditPickGrid();
  MenuGridSlot* grid = currentGrid();
  if (name < 0) {
    // A new line is made only when the press hit none. With X and Y both held, one of each is
    // made, but the name ends as that of the y line, so only that one follows the drag.
    if (KeyboardStatus & KeyX) {
      const int16_t s = freeSlot(true);
      grid[s].X = PointerX;
      name = s;
    }
    if (KeyboardStatus & KeyY) {
      const int16_t s = freeSlot(false);
      grid[s].Y = PointerY;
      name = int16_t(MenuGridSlotsMax + s);
    }
    if (name < 0) return;
  }
  GraphicsScreen();
  const bool isX = name < MenuGridSlotsMax;
  int16_t* value = isX ? &grid[name].X : &grid[name - MenuGridSlotsMax].Y;
  // Ctrl deletes the line by writing the empty mark, which frees the slot for freeSlot.
  if (KeyboardStatus & KeyCtrl) {
    *value = -1;
    MenuEditDisplay();
    return;
  }
  drawGridLine(name, *value, PupText);
  while (PointerMouseRead()) {
    const int16_t delta = isX ? PointerDeltaX : PointerDeltaY;
    if (delta == 0) {
      PointerIdle();
      continue;
    }
    // The old value is needed to erase the line. The new one is held at 0 or above, so a line at 3
    // moved by -10 stops at 0 and cannot turn into the empty mark -1.
    drawGridLine(name, *value, PupClear);
    *value = int16_t(std::max(0, *value + delta));
    drawGridLine(name, *value, PupText);
  }
  drawGridLine(name, *value, PupClear);
  normalDraw();
  MenuEditDisplay();
}

// ---- Snapping, marks and picking -------------------------------------------------------

void SnapToGrid(int16_t* x, int16_t* y) {
  KeyboardCheckStatus();
  if (KeyboardStatus == KeyCtrl) return;
  // Alt alone snaps 4 pixels before the line. For a line at 200, x 203 becomes 200 without Alt,
  // and x 198 becomes 196 with it.
  const int offset = KeyboardStatus == KeyAlt ? 4 : 0;
  const MenuGridSlot* grid = currentGrid();
  for (int s = 0; s < MenuGridSlotsMax; s++) {
    const int lineX = grid[s].X, lineY = grid[s].Y;
    if (lineX != -1 && lineX != 0 && std::abs(*x - lineX + offset) < 5) *x = int16_t(lineX - offset);
    if (lineY != -1 && lineY != 0 && std::abs(*y - lineY + offset) < 5) *y = int16_t(lineY - offset);
  }
}

// Besides the box this sets EditItem and EditFunction to the last member, which the drags and the
// position text rely on. Items at X 100 width 50 and X 120 width 80 give left 100, right 199 and
// width 100.
void EditGroupExtent() {
  if (EditGroupPointer == 0) {
    EditGroupX = EditGroupY = EditGroupWidth = EditGroupHeight = 0;
    return;
  }
  int left = 0, bottom = 0, right = 0, top = 0;
  for (int i = 0; i < EditGroupPointer; i++) {
    const MenuItemRecord* item = EditGroup[i].Item;
    const int r = item->ScreenX + item->Width - 1, t = item->ScreenY + item->Height - 1;
    if (i == 0 || item->ScreenX < left) left = item->ScreenX;
    if (i == 0 || item->ScreenY < bottom) bottom = item->ScreenY;
    if (i == 0 || r > right) right = r;
    if (i == 0 || t > top) top = t;
    EditItem = EditGroup[i].Item;
    EditFunction = EditGroup[i].Function;
  }
  EditGroupX = int16_t(left);
  EditGroupY = int16_t(bottom);
  EditGroupWidth = int16_t(right - left + 1);
  EditGroupHeight = int16_t(top - bottom + 1);
}

void DrawHandle(int16_t x, int16_t y) { recti(x - 4, y - 4, x + 4, y + 4); }

// Filled, unlike the drawn handle, so that a press inside the outline is a hit as well.
void DrawHandleBox(int16_t x, int16_t y) { rectfi(x - 4, y - 4, x + 4, y + 4); }

// Colour 0 erases and a nonzero colour draws. The position text is printed before EditGroupExtent
// can change EditItem, and erasing it needs the same numbers as when it was printed.
void DrawMenuEditItem(int16_t colour) {
  popUpDraw();
  if (EditItem) {
    color(colour ? PupText : PupClear);
    MenuPrintAt(editFont(), 10, 10, "X %d Y %d W %d H %d", EditItem->ScreenX, EditItem->ScreenY,
                EditItem->Width, EditItem->Height);
  }
  color(Colorindex(colour));
  EditGroupExtent();
  if (EditGroupPointer > 0) {
    recti(EditGroupX, EditGroupY, EditGroupX + EditGroupWidth - 1,
          EditGroupY + EditGroupHeight - 1);
    int16_t xs[8], ys[8];
    handlePoints(xs, ys);
    for (int h = 0; h < 8; h++) DrawHandle(xs[h], ys[h]);
  }
  // For a single item the group's box is already its outline.
  if (EditGroupPointer >= 2) {
    for (int i = 0; i < EditGroupPointer; i++) {
      const MenuItemRecord* item = EditGroup[i].Item;
      recti(item->ScreenX, item->ScreenY, item->ScreenX + item->Width - 1,
            item->ScreenY + item->Height - 1);
      EditItem = EditGroup[i].Item;
      EditFunction = EditGroup[i].Function;
    }
  }
  normalDraw();
}

int16_t MenuEditPick() {
  EditGroupExtent();
  short buffer[PickBufferSize] = {};
  GraphicsPick(buffer, PickBufferSize);
  initnames();
  // The body comes first and the handles after it, because lastPickName takes the last hit: where
  // they overlap, the handle wins.
  loadname(EditPickBody);
  rectfi(EditGroupX, EditGroupY, EditGroupX + EditGroupWidth - 1,
         EditGroupY + EditGroupHeight - 1);
  int16_t xs[8], ys[8];
  handlePoints(xs, ys);
  for (int h = 0; h < 8; h++) {
    loadname(short(EditPickBottomLeft + h));
    DrawHandleBox(xs[h], ys[h]);
  }
  const int32_t hits = endpick(buffer);
  GraphicsScreen();
  return lastPickName(buffer, hits, EditPickNone);
}

int16_t MenuEditPickGrid() {
  const MenuGridSlot* grid = currentGrid();
  short buffer[PickBufferSize] = {};
  // A wider pick area makes the thin lines easier to hit; it is set back to 1 by 1 below so that
  // other picks stay exact.
  picksize(5, 5);
  GraphicsPick(buffer, PickBufferSize);
  initnames();
  // An empty slot (-1) lies off the screen, where nothing can pick it; it is not drawn, so
  // that a press at the screen's edge cannot take it either.
  for (int s = 0; s < MenuGridSlotsMax; s++) {
    loadname(short(s));
    if (grid[s].X == -1) continue;
    move2i(grid[s].X, 0);
    draw2i(grid[s].X, Icoord(GraphicsMaxY));
  }
  for (int s = 0; s < MenuGridSlotsMax; s++) {
    loadname(short(MenuGridSlotsMax + s));
    if (grid[s].Y == -1) continue;
    move2i(0, grid[s].Y);
    draw2i(Icoord(GraphicsMaxX), grid[s].Y);
  }
  const int32_t hits = endpick(buffer);
  GraphicsScreen();
  picksize(1, 1);
  return lastPickName(buffer, hits, -1);
}

void MenuEditDisplay() {
  MenuDisplay();
  if (MenuGrid != 1 || !GraphicsInitFlag) return;
  const MenuGridSlot* grid = currentGrid();
  GraphicsScreen();
  // Drawn into both buffers, so the lines stay visible whichever one is shown.
  frontbuffer(TRUE);
  backbuffer(TRUE);
  // The mask leaves the alpha bits alone, and the packed colour is pure red. Both the mask and the
  // back-buffer drawing are restored afterwards for the normal menu drawing.
  wmpack(0xffffff);
  cpack(0x000000ff);
  for (int s = 0; s < MenuGridSlotsMax; s++) {
    move2i(grid[s].X, 0);
    draw2i(grid[s].X, Icoord(GraphicsMaxY));
    move2i(0, grid[s].Y);
    draw2i(Icoord(GraphicsMaxX), grid[s].Y);
  }
  frontbuffer(FALSE);
  backbuffer(TRUE);
  wmpack(0xffffffff);
}

// ---- The menu file library ------------------------------------------------------------

void MenuLoad(char*) {
  // A menu description file set is read only at start-up.
}

void MenuRemove(char* path) {
  LibraryRemoveAll(path);
  char* base = StrBaseName(path);
  // An empty base would match every dot file with a single dot, such as ".profile", so it must not
  // reach the removal.
  if (base && *base) {
    try {
      removeIncludeFiles(base);
    } catch (...) {
      // removeIncludeFiles reports failures by exception, and the base name is owned here, so it
      // is freed on this way out too.
      free(base);
      throw;
    }
  }
  free(base);
}
