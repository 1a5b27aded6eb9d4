/*
 * Turns menu item records into pixels on the double-buffered screen. MenuDisplay redraws the whole
 * menu, MenuAdd lays a further menu's items over it, and MenuUpdate and MenuUpdateItem redraw
 * items in place. These walks go through drawItem, which picks a title by the row's kind and hands
 * it to MenuDrawItem, the interpreter of a button's shape commands. Row display functions take no
 * arguments: they find their item in MenuItem and MenuFunction and its rectangle in the
 * ButtonCanvas variables, so those must be set before the call. Entry points save and restore the
 * two globals because a draw can be started from inside another.
 */
#include "shell/menu_draw.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/timecode.h"
#include "platform/bytes/pixel.h"
#include "base/error.h"
#include "shell/graphics.h"
#include "zevezazave/frameGeometry.h"
#include "base/message.h"
#include "shell/screen.h"
#include "shell/tile.h"
#include "base/tools.h"
#include "shell/library.h"
#include "shell/neighbours.h"
#include "shell/numeric.h"

// Cleared by every full redraw; the file library sets it while its browser is drawn.

const int8_t MenuShapeArguments[18] = {0, 1, 0, 4, 4, 3, 3, 6, 4, 4, 0, 2, 4, 1, 1, 1, 1, 1};

// Inclusive pixel bounds, so a width is right - left + 1. They begin as the item's rectangle, and
// a SHAPE_CANVAS command can narrow them before the row's display function reads them.
int16_t ButtonCanvasLeft = 0, ButtonCanvasRight = 0, ButtonCanvasBottom = 0, ButtonCanvasTop = 0;
fmfonthandle MenuCurrentFont = nullptr;
int16_t MenuCurrentFontHeight = 0;
void (*AltStrPtrFunc)(int32_t, int32_t, const char*, int32_t) = nullptr;
int16_t inAFontMode = 0, useAFont = 0, useAFontNo = 0;

namespace {

// The top byte of a packed colour is alpha: this mask writes it, while ColourPlanes leaves the
// stored alpha alone.
constexpr uint32_t AllPlanes = 0xFFFFFFFF;
constexpr uint32_t ColourPlanes = 0xFFFFFF;

// Display is the full redraw: it adds the drop-frame mark and notes video items. Add must return
// to drawing in both buffers after a display function, the other two to the back buffer.
enum class Walk { Display, Add, Update };

// Cleared by MenuDisplay before its walk and set when the walk meets a MENU_VIDEO row; afterwards
// it decides whether video output is switched off before the swap or on after it.
bool MenuShowsVideo = false;

bool drawable() { return GraphicsInitFlag != 0; }

// The drawing state a walk returns to after a display function.
void backState() {
  GraphicsScreenMask();
  frontbuffer(FALSE);
  backbuffer(TRUE);
  readsource(SRC_BACK);
  wmpack(AllPlanes);
}

// Added items go straight into both buffers, since no swap or copy follows to bring them to the
// front. The write mask is left as it stands.
void addState() {
  GraphicsScreenMask();
  frontbuffer(TRUE);
  backbuffer(TRUE);
  readsource(SRC_BACK);
}

// Maps a shape coordinate to the screen. A negative value counts back from the far side, which
// lets one shape fit buttons of different sizes: with origin 100 and size 50, 5 gives 105 and -1
// gives 149, the last pixel.
int16_t edge(int16_t origin, int16_t size, int16_t v) {
  return int16_t(v >= 0 ? origin + v : origin + size + v);
}

// Shows a finished item by copying its rectangle from the back buffer to the same place in the
// front, so the drawing steps are not seen. It returns to back-buffer drawing but leaves the mask
// at ColourPlanes.
void copyItemToFront(const MenuItemRecord* item) {
  frontbuffer(TRUE);
  backbuffer(FALSE);
  readsource(SRC_BACK);
  wmpack(ColourPlanes);
  rectcopy(item->ScreenX, item->ScreenY, Screencoord(item->ScreenX + item->Width - 1),
           Screencoord(item->ScreenY + item->Height - 1), item->ScreenX, item->ScreenY);
  frontbuffer(FALSE);
  backbuffer(TRUE);
}

void runPostDisplay() {
  if (!MenuPostDisplayFunction) return;
  frontbuffer(TRUE);
  backbuffer(FALSE);
  void (*fn)() = MenuPostDisplayFunction;
  // The hook runs once per request. It is cleared before the call, not after, so that a hook which
  // installs a successor does not have it wiped out.
  MenuPostDisplayFunction = nullptr;
  fn();
}

// A row without data reads as 0. MENU_TIMECODE rows come here too; their data is a
// NumericTcStruct, so the value read is its first 32 bits.
int32_t boundInt(const MenuFunctionRecord* row) {
  return row->Data ? *static_cast<const int32_t*>(row->Data) : 0;
}

// Draws the title of a value item under the rules of its kind; false when none is drawn.
bool valueTitle(MenuItemRecord* item, char* out) {
  const MenuFunctionRecord* row = item->Function;
  // Relies on Status being fresh, which is why drawItem calls MenuItemState first. These two tests
  // match valuePickable in the dispatcher: an item that loses its title here also stops being
  // pickable, and a change to one side needs the other.
  if (item->Status == 0 && (row->Attributes & ATTR_ACTIVE_ONLY)) return false;
  if (row->Kind != MENU_MASK && (item->Bits & ITEM_NO_TITLE)) return false;
  switch (row->Kind) {
    case MENU_INT:
    case MENU_TIMECODE:
      if (row->Attributes & ATTR_FORMAT) MenuFormatTitleInt(out, MenuTitleSize, item, boundInt(row));
      else snprintf(out, MenuTitleSize, "%s", MenuCurrentTitle(item));
      return true;
    case MENU_FLOAT:
      if (row->Attributes & ATTR_FORMAT)
        MenuFormatTitleDouble(out, MenuTitleSize, item,
                              row->Data ? double(*static_cast<const float*>(row->Data)) : 0.0);
      else snprintf(out, MenuTitleSize, "%s", MenuCurrentTitle(item));
      return true;
    default:
      snprintf(out, MenuTitleSize, "%s", MenuCurrentTitle(item));
      return true;
  }
}

// Draws a text row's title formatted whole, however long the text.
void drawTextTitle(const MenuItemRecord* item, const char* text) {
  MenuDrawItemTitle(MenuFormatTitleTextWhole(item, text).c_str());
}

// An item drawn without a title still gives its display function its own rectangle as the
// canvas, not the one of the item drawn before it.
void setItemCanvas(const MenuItemRecord* item) {
  ButtonCanvasLeft = item->ScreenX;
  ButtonCanvasRight = int16_t(item->ScreenX + item->Width - 1);
  ButtonCanvasBottom = item->ScreenY;
  ButtonCanvasTop = int16_t(item->ScreenY + item->Height - 1);
}

// Draws one item of a walk: state rule, title by kind, then the display function, after which
// the walk's drawing state is restored unless `restore` is false (MenuUpdate's mode 2 draws
// every item with the buffers as its caller set them).
void drawItem(MenuItemRecord* item, Walk walk, bool restore = true) {
  MenuFunctionRecord* row = item->Function;
  // Set before any drawing, because MenuDrawItemTitle and the row's display function take the item
  // from these globals.
  MenuItem = item;
  MenuFunction = row;
  setItemCanvas(item);
  // The state must be refreshed before the title: Status selects the active or inactive button and
  // can suppress the title altogether.
  if (MenuKindIsValue(row->Kind)) MenuItemState(item, true);
  char title[MenuTitleSize];
  if (row->Attributes & ATTR_TITLE) {
    switch (row->Kind) {
      case MENU_CHANGE: {
        // A menu-change item is lit when its target is the menu now shown, whatever its Status.
        // The cast brings the signed MenuCurrent to the unsigned type of SubMenu.
        const bool active = item->SubMenu == uint16_t(MenuCurrent);
        MenuDrawItem(active ? item->ActiveButton : item->InActiveButton, item->Icon, item->ScreenX,
                     item->ScreenY, item->Width, item->Height, MenuCurrentTitle(item), item->TitleX,
                     item->TitleY, active ? item->ActiveColor : item->InActiveColor, item->Bits);
        break;
      }
      case MENU_BUTTON:
      case MENU_COLOR:
        MenuDrawItemTitle(MenuCurrentTitle(item));
        break;
      case MENU_TEXT:
        drawTextTitle(item, static_cast<const char*>(row->Data));
        break;
      case MENU_STRING:
        // A MENU_STRING row's data is the address of a text pointer, so it is dereferenced once
        // more than the MENU_TEXT data above, which is the text itself.
        drawTextTitle(item, row->Data ? *static_cast<char* const*>(row->Data) : nullptr);
        break;
      case MENU_MASK:
      case MENU_TOGGLE:
      case MENU_INT:
      case MENU_TIMECODE:
      case MENU_FLOAT:
        if (valueTitle(item, title)) {
          // A full redraw marks a drop-frame timecode field.
          if (walk == Walk::Display && row->Kind == MENU_TIMECODE && (row->Attributes & ATTR_FORMAT) &&
              row->Data) {
            const auto* tc = static_cast<const NumericTcStruct*>(row->Data);
            // The size passed is the room left after the text and its terminator, so a title that
            // already fills the buffer gets no mark instead of overrunning it.
            if (tc->Fcm && *tc->Fcm == FCM_30_DROP) strncat(title, ";", sizeof title - strlen(title) - 1);
          }
          MenuDrawItemTitle(title);
        }
        break;
      case MENU_VIDEO:
      case MENU_END:
      case MENU_INCLUDE:
        break;
      default:
        Error(352);
    }
  }
  // Video rows end here: a full redraw only records that one exists, and a display function on
  // such a row is not called.
  if (row->Kind == MENU_VIDEO) {
    if (walk == Walk::Display) MenuShowsVideo = true;
    return;
  }
  if (row->Display) {
    MenuItem = item;
    MenuFunction = row;
    row->Display();
    // A display function may leave other buffers, masks or sources selected, so the state is put
    // back before the next item is drawn.
    if (walk == Walk::Add) addState();
    else if (restore) backState();
  }
}

// An item drawn by MenuUpdate: into the back buffer, and copied to the front in mode 1; in
// mode 2 into the buffers set.
void updateDrawn(MenuItemRecord* item, int32_t mode) {
  drawItem(item, Walk::Update, mode != 2);
  if (mode != 2) {
    frontbuffer(FALSE);
    backbuffer(TRUE);
    wmpack(ColourPlanes);
  }
  if (mode == 1) copyItemToFront(item);
}

// An update that draws items under an open editor (the keypad over the page) draws the
// whole editor again, so that it stays on top: its items stand over one another.
class EditorOnTop {
 public:
  // With no numeric or colour editor open the list stays empty, which turns drew and redraw into
  // no-ops.
  EditorOnTop() {
    if (!NumericActive && !ColorPickerActive) return;
    if (const int editor = MenuEditorShown()) items_ = MenuEditorItems(editor);
  }
  // Notes whether an item just drawn overlaps some part of the editor. The editor's own items do
  // not count as covering it. Once covered, the flag holds until redraw, so further items need no
  // test.
  void drew(const MenuItemRecord* item) {
    if (covered_ || items_.empty()) return;
    bool mine = false, over = false;
    for (int n : items_) {
      mine = mine || &MenuItems[n] == item;
      over = over || MenuItemsOverlap(*item, MenuItems[n]);
    }
    covered_ = over && !mine;
  }
  // Call it after the last page item is drawn; done earlier, a later item could cover the editor
  // again. Items are drawn in list order because they overlap one another.
  void redraw(int32_t mode) {
    if (!covered_) return;
    covered_ = false;
    for (int n : items_) updateDrawn(&MenuItems[n], mode);
  }

 private:
  std::vector<int> items_;
  bool covered_ = false;
};

// A number out of range keeps the font already selected.
void fontOf(int16_t n) {
  if (n < 0 || n >= MenuFontsMax) return;
  MenuCurrentFont = MenuFonts[n].Handle;
  MenuCurrentFontHeight = MenuFonts[n].Height;
}

// Without a font, each character counts as 8 pixels, so titles can still be measured and cut.
int32_t fontWidth(fmfonthandle font, const char* text) {
  return font ? fmgetstrwidth(font, text) : int32_t(strlen(text)) * 8;
}

// The icon's pixels stretched over the canvas, blended by their alpha.
void drawCanvasIcon(int16_t icon) {
  if (icon <= 0 || icon >= MenuIconsMax) return;
  const IconRecord& rec = MenuIcons[icon];
  if (!rec.pixels || rec.width <= 0 || rec.height <= 0) return;
  std::vector<uint32_t> memory(size_t(rec.width) * size_t(rec.height));
  uint8_t* bytes = reinterpret_cast<uint8_t*>(memory.data());
  for (size_t i = 0; i < memory.size(); i++) px::store32(bytes + 4 * i, rec.pixels[i]);
  // The bounds are inclusive, hence the + 1: a canvas from 10 to 41 is 32 pixels wide, and a
  // 16-pixel icon is zoomed by 2.
  const float zx = float(ButtonCanvasRight - ButtonCanvasLeft + 1) / float(rec.width);
  const float zy = float(ButtonCanvasTop - ButtonCanvasBottom + 1) / float(rec.height);
  rectzoom(zx, zy);
  blendfunction(BF_SA, BF_MSA);
  pixmode(PM_SIZE, 32);
  lrectwrite(ButtonCanvasLeft, ButtonCanvasBottom, Screencoord(ButtonCanvasLeft + rec.width - 1),
             Screencoord(ButtonCanvasBottom + rec.height - 1), memory.data());
  // Blending and zoom are lasting GL state. rectzoom also scales rectcopy, so a zoom left on would
  // distort the next copy of an item to the front buffer.
  blendfunction(BF_ONE, BF_ZERO);
  rectzoom(1, 1);
}

}  // namespace

// Cuts a title to `room` pixels, from the right by default or from the left behind "..." with
// ITEM_TRUNCATE_LEFT. At 8 pixels a character and a room of 56, "abcdefgh" becomes "abcdefg" or
// "...efgh". When nothing fits, the right cut ends empty, but the left cut still returns "...",
// which may be wider than the room. A null title is treated as empty.
void MenuTruncateTitle(char* out, int size, const char* title, int room, fmfonthandle font,
                       uint32_t bits, int32_t (*width)(fmfonthandle, const char*)) {
  if (size <= 0) return;
  if (!width) width = fontWidth;
  std::string text = title ? title : "";
  if (width(font, text.c_str()) > room) {
    if (bits & ITEM_TRUNCATE_LEFT) {
      size_t drop = 1;
      std::string shown;
      do {
        // `drop` can reach the text's length on the last try, leaving the dots alone.
        shown = "..." + (drop < text.size() ? text.substr(drop) : std::string());
      } while (width(font, shown.c_str()) > room && drop++ < text.size());
      text = shown;
    } else {
      while (!text.empty() && width(font, text.c_str()) > room) text.pop_back();
    }
  }
  snprintf(out, size_t(size), "%s", text.c_str());
}

// Runs the button's shape, a list of int16 codes each followed by a fixed number of arguments,
// until SHAPE_END or the end of the list. The canvas is set first, so it is valid even when the
// button has no shape. Pattern, dither and useAFont are reset on entry because a list that ends
// without SHAPE_END leaves them changed.
void MenuDrawItem(uint8_t button, int16_t icon, int16_t x, int16_t y, int16_t width,
                  int16_t height, const char* title, int16_t titleX, int16_t titleY,
                  uint8_t colour, uint32_t bits) {
  ButtonCanvasLeft = x;
  ButtonCanvasRight = int16_t(x + width - 1);
  ButtonCanvasBottom = y;
  ButtonCanvasTop = int16_t(y + height - 1);
  int16_t dx = 0, dy = 0;
  setpattern(0);
  dither(1);
  useAFont = 0;
  if (button >= MenuButtonsMax) return;
  const MenuButtonEntry& entry = MenuButtons[button];
  const int16_t* s = entry.Shape;
  if (!s) return;
  const int32_t length = entry.Length;
  auto X = [&](int16_t v) { return edge(x, width, v); };
  auto Y = [&](int16_t v) { return edge(y, height, v); };
  for (int32_t i = 0; i < length;) {
    const int16_t code = s[i];
    // The code indexes MenuShapeArguments, so it must be checked first. An unknown one ends the
    // program: without its argument count the next command cannot be found.
    if (code < 0 || code > SHAPE_PATTERN) {
      fprintf(stderr, "MENU       : button %d has an unknown shape command %d\n", button, code);
      exit(1);
    }
    // A command whose arguments would run past the list ends the drawing before any of them is
    // read.
    if (i + 1 + MenuShapeArguments[code] > length) break;
    const int16_t* a = s + i + 1;
    i += 1 + MenuShapeArguments[code];
    switch (code) {
      case SHAPE_END:
        setpattern(0);
        dither(1);
        useAFont = 0;
        useAFontNo = 0;
        return;
      case SHAPE_COLOR:
        // An index out of range keeps the current colour.
        if (a[0] >= 0 && a[0] < MenuColorsMax) cpack(MenuColors[a[0]].Display);
        break;
      case SHAPE_ACTIVE:
        cpack(MenuColors[colour].Display);
        break;
      case SHAPE_RECT:
        recti(X(a[0]), Y(a[1]), X(a[2]), Y(a[3]));
        break;
      case SHAPE_RECTF:
        rectfi(X(a[0]), Y(a[1]), X(a[2]), Y(a[3]));
        break;
      case SHAPE_CIRC:
        // The centre follows the edge rule, but the radius is taken as it is.
        circi(X(a[0]), Y(a[1]), a[2]);
        break;
      case SHAPE_CIRCF:
        circfi(X(a[0]), Y(a[1]), a[2]);
        break;
      case SHAPE_TRIANGLEF: {
        const Icoord points[3][2] = {{X(a[0]), Y(a[1])}, {X(a[2]), Y(a[3])}, {X(a[4]), Y(a[5])}};
        polf2i(3, points);
        break;
      }
      case SHAPE_LINE:
        move2i(X(a[0]), Y(a[1]));
        draw2i(X(a[2]), Y(a[3]));
        break;
      case SHAPE_CANVAS:
        // Moves the canvas for what follows: the icon here, and later the row's display function,
        // which runs after the title has been drawn.
        ButtonCanvasLeft = X(a[0]);
        ButtonCanvasBottom = Y(a[1]);
        ButtonCanvasRight = X(a[2]);
        ButtonCanvasTop = Y(a[3]);
        if (icon) drawCanvasIcon(icon);
        break;
      case SHAPE_NAME: {
        if (!title || !*title) break;
        // A negative offset from SHAPE_NAMEAT counts from the right edge, or the top for dy. With
        // width 80, dx -20 and titleX 4, ox is 60 and the title has 80 - 4 - 60 = 16 pixels of
        // room.
        const int16_t ox = dx >= 0 ? dx : int16_t(width + dx);
        const int16_t oy = dy >= 0 ? dy : int16_t(height + dy);
        // Room for the whole title and the "..." of a left cut, whatever the title's length.
        std::vector<char> text(strlen(title) + 4);
        MenuTruncateTitle(text.data(), int(text.size()), title, width - titleX - ox,
                          MenuCurrentFont, bits);
        // The title goes through "%s" so that a percent sign in it is printed and not read as a
        // format.
        MenuPrintAt(MenuCurrentFont, x + titleX + ox, y + titleY + oy, "%s", text.data());
        break;
      }
      case SHAPE_NAMEAT:
        // Affects only SHAPE_NAME commands that come later in the list; until then the offset is
        // 0, 0.
        dx = a[0];
        dy = a[1];
        break;
      case SHAPE_SELECT: {
        // With no planes writable the rectangle changes no pixel. The previous mask is read back
        // and restored because walks run with different masks.
        const int32_t mask = getwritemask();
        wmpack(0);
        rectfi(X(a[0]), Y(a[1]), X(a[2]), Y(a[3]));
        wmpack(uint32_t(mask));
        break;
      }
      case SHAPE_FONT:
        fontOf(a[0]);
        break;
      case SHAPE_AFONT:
        useAFont = a[0];
        break;
      case SHAPE_DITHER:
        dither(a[0] ? 1 : 0);
        break;
      case SHAPE_AFONTNO:
        useAFontNo = a[0];
        break;
      case SHAPE_PATTERN:
        setpattern(a[0]);
        break;
    }
  }
}

// Formats into a fixed buffer, so output beyond 1023 characters is cut. The alternate printer is
// used with 1 when useAFont and inAFontMode are both set, otherwise with 0 when useAFontNo is set.
// Failing both, or with no alternate printer installed, the given font is used; a null font then
// prints nothing.
void MenuPrintAt(fmfonthandle font, int32_t x, int32_t y, const char* format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (useAFont && inAFontMode && AltStrPtrFunc) {
    AltStrPtrFunc(x, y, text, 1);
  } else if (useAFontNo && AltStrPtrFunc) {
    AltStrPtrFunc(x, y, text, 0);
  } else if (font) {
    fmsetfont(font);
    cmov2i(x, y);
    fmprstr(text);
  }
}

// Returns the function it replaces, so a caller can put it back afterwards.
MenuAltTextFunction SetAltStrPrtFunc(MenuAltTextFunction fn) {
  MenuAltTextFunction previous = AltStrPtrFunc;
  AltStrPtrFunc = fn;
  return previous;
}

void setAlternateFontMode(int16_t mode) { inAFontMode = mode; }

namespace {

// Button shape and colour switch together between the item's active and inactive pair.
void drawPair(const MenuItemRecord* item, bool active, int16_t x, int16_t y, int16_t w, int16_t h,
              const char* title) {
  MenuDrawItem(active ? item->ActiveButton : item->InActiveButton, item->Icon, x, y, w, h, title,
               item->TitleX, item->TitleY, active ? item->ActiveColor : item->InActiveColor,
               item->Bits);
}

}  // namespace

void MenuDrawItemTitle(const char* title) {
  if (!MenuItem) return;
  drawPair(MenuItem, MenuItem->Status == 1, MenuItem->ScreenX, MenuItem->ScreenY, MenuItem->Width,
           MenuItem->Height, title);
}

void MenuDrawItemTitleActive(const char* title) { MenuDrawItemTitleStatus(title, 1); }

// Draws with the state given instead of the item's own Status; any value other than 1 looks
// inactive.
void MenuDrawItemTitleStatus(const char* title, int32_t state) {
  if (!MenuItem) return;
  drawPair(MenuItem, state == 1, MenuItem->ScreenX, MenuItem->ScreenY, MenuItem->Width,
           MenuItem->Height, title);
}

// Draws the item's button in another rectangle. The canvas follows that rectangle, so a display
// function that fills the canvas afterwards fills there.
void MenuDrawItemSize(int16_t x, int16_t y, int16_t width, int16_t height, const char* title) {
  if (!MenuItem) return;
  drawPair(MenuItem, MenuItem->Status == 1, x, y, width, height, title);
}

// Frames the image area with 5 pixels on each side: the origin moves by -5 and the size grows by
// 10. With Tiles at 2, a 720-pixel frame gives a width of 720 / 2 + 10 = 370.
void MenuDrawItemBuffer() {
  if (!MenuItem) return;
  int16_t w = int16_t(FrameWidth + 10), h = int16_t(FrameHeight + 10);
  if (Tiles) {
    w = int16_t(FrameWidth / Tiles + 10);
    h = int16_t(FrameHeight / Tiles + 10);
  }
  drawPair(MenuItem, false, int16_t(FrameBufferX - 5), int16_t(FrameBufferY - 5), w, h,
           MenuCurrentTitle(MenuItem));
}

void MenuDrawItemRestrict() {
  if (MenuItem) MenuDrawItemTitle(MenuCurrentTitle(MenuItem));
}

// Meant for pick mode: the rectangle registers a hit under the item number pickWalk loaded as the
// name. It uses PickItem, not MenuItem, since picking and drawing track their items separately.
void MenuPickRect() {
  if (!PickItem) return;
  rectfi(PickItem->ScreenX, PickItem->ScreenY, PickItem->ScreenX + PickItem->Width - 1,
         PickItem->ScreenY + PickItem->Height - 1);
}

void MenuPickRectRestrict() { MenuPickRect(); }

void MenuPickBuffer() { rectfi(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY); }

void MenuDrawColor() {
  if (!MenuFunction || !MenuFunction->Data) return;
  // Alpha is forced to full, so a stored 0x0000FF is drawn as 0xFF0000FF whatever the top byte
  // held.
  cpack(*static_cast<const uint32_t*>(MenuFunction->Data) | 0xFF000000u);
  rectfi(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight, ButtonCanvasTop);
}

// Runs before a full redraw so that the reels are laid out by the time items are drawn. The walk
// also rejects unknown row kinds and refreshes each visited item's state.
void MenuDisplayReelCheck() {
  if (MenuCurrent < 1) return;
  MenuItemRecord* savedItem = MenuItem;
  MenuFunctionRecord* savedRow = MenuFunction;
  bool first = true;
  MenuWalk(MenuCurrent, true, [&](int n) {
    MenuItemRecord* item = &MenuItems[n];
    MenuFunctionRecord* row = item->Function;
    if (!MenuKindKnown(row->Kind)) Error(352);
    MenuItemState(item, true);
    // The desktop's reel items: rows whose action is CheckReel lay the reels out.
    const auto& desk = ShellNeighbours;
    if (desk.CheckReel && row->Action.Plain == desk.CheckReel) {
      // The reset happens once, ahead of the first reel item; a menu without any leaves the reel
      // layout untouched.
      if (first) NeighbourCall(desk.ReelReset);
      first = false;
      MenuItem = item;
      MenuFunction = row;
      NeighbourCall(desk.ReelDisplayInit);
    }
    return true;
  });
  MenuItem = savedItem;
  MenuFunction = savedRow;
}

void MenuDisplay() {
  if (!drawable()) return;
  LibraryActive = 0;
  // The swipe flags are switched on again by the display functions of the swipe rows during the
  // walk, so a menu without such rows has no edge swipe.
  MenuSwipeXEnable = 0;
  MenuSwipeYEnable = 0;
  MenuItemRecord* savedItem = MenuItem;
  MenuFunctionRecord* savedRow = MenuFunction;
  CallFunction(MenuPreDisplayFunction);
  MenuDisplayReelCheck();
  // Menu 0 or a number beyond the list still clears to screen 0, but no items are walked.
  const bool haveMenu = MenuCurrent >= 1 && MenuCurrent < FlexMenuListCount;
  DisplayScreen(int16_t(haveMenu ? MenuList[MenuCurrent].Screen : 0));
  backState();
  MenuShowsVideo = false;
  if (haveMenu)
    MenuWalk(MenuCurrent, false, [](int n) {
      drawItem(&MenuItems[n], Walk::Display);
      return true;
    });
  HelpDisplay(0);
  // Video is turned off before the new picture appears, and turned on only after the swap, once
  // the menu around it is visible.
  if (!MenuShowsVideo && ShellNeighbours.VideoOutput) ShellNeighbours.VideoOutput(0);
  swapbuffers();
  frontbuffer(FALSE);
  backbuffer(TRUE);
  readsource(SRC_FRONT);
  // After the swap the back buffer no longer holds the picture shown. Copying the front into it
  // makes the two match, which the in-place updates need because they draw over the back buffer
  // and copy out single rectangles.
  rectcopy(0, 0, Screencoord(GraphicsMaxX), Screencoord(GraphicsMaxY), 0, 0);
  readsource(SRC_BACK);
  runPostDisplay();
  // The menu's prompt or progress stays in its box across redraws.
  MessageReDisplay();
  if (MenuShowsVideo && ShellNeighbours.VideoOutput) ShellNeighbours.VideoOutput(1);
  // Cleared after the drawing, so a redraw requested by a display function during this pass is
  // taken as done.
  MenuReDraw = 0;
  MenuItem = savedItem;
  MenuFunction = savedRow;
  GraphicsClearOverlay();
  backState();
}

void MenuAdd(uint16_t menu) {
  if (!drawable()) return;
  MenuItemRecord* savedItem = MenuItem;
  MenuFunctionRecord* savedRow = MenuFunction;
  addState();
  MenuWalk(menu, false, [](int n) {
    drawItem(&MenuItems[n], Walk::Add);
    return true;
  });
  runPostDisplay();
  MenuItem = savedItem;
  MenuFunction = savedRow;
  backState();
}

// Redraws the current menu's items bound to `data`, matched by address and not by value, so one
// variable shown in several places is refreshed in each. Mode 1 also copies each item to the
// front; mode 2 draws into the buffers the caller selected.
void MenuUpdate(const void* data, int32_t mode) {
  if (!data || !drawable() || MenuCurrent < 1) return;
  MenuItemRecord* savedItem = MenuItem;
  MenuFunctionRecord* savedRow = MenuFunction;
  GraphicsScreenMask();
  if (mode != 2) {
    frontbuffer(FALSE);
    backbuffer(TRUE);
  }
  wmpack(ColourPlanes);
  EditorOnTop editor;
  MenuWalk(MenuCurrent, false, [&](int n) {
    MenuItemRecord* item = &MenuItems[n];
    MenuFunctionRecord* row = item->Function;
    // Done before the match, so value items bound to other data get a current Status too, though
    // they are not redrawn.
    if (MenuKindIsValue(row->Kind)) MenuItemState(item, true);
    if (row->Data != data || row->Kind == MENU_CHANGE || row->Kind == MENU_VIDEO) return true;
    updateDrawn(item, mode);
    editor.drew(item);
    return true;
  });
  // Waits for the end of the walk, when no later page item can cover the editor.
  editor.redraw(mode);
  runPostDisplay();
  MenuItem = savedItem;
  MenuFunction = savedRow;
  if (mode != 2) backState();
}

void MenuUpdateItem(MenuItemRecord* item, int32_t mode) {
  if (!item || !item->Function || !drawable()) return;
  MenuItemRecord* savedItem = MenuItem;
  MenuFunctionRecord* savedRow = MenuFunction;
  GraphicsScreenMask();
  frontbuffer(FALSE);
  backbuffer(TRUE);
  wmpack(ColourPlanes);
  MenuItem = item;
  MenuFunction = item->Function;
  // A hidden item is left undrawn, and the post-display hook stays pending for a later draw.
  if (!(item->Bits & ITEM_HIDDEN)) {
    MenuFunctionRecord* row = item->Function;
    if (row->Attributes & ATTR_TITLE) {
      drawItem(item, Walk::Update);
    } else if (row->Display) {
      // drawItem is bypassed for a row without a title, so its canvas has to be set here; the
      // display function would otherwise draw in the previous item's rectangle.
      setItemCanvas(item);
      row->Display();
      backState();
    }
    wmpack(ColourPlanes);
    if (mode == 1) copyItemToFront(item);
    EditorOnTop editor;
    // The item has reached the front by now, so editor parts it covered are redrawn and copied
    // over it.
    editor.drew(item);
    editor.redraw(mode);
    runPostDisplay();
  }
  MenuItem = savedItem;
  MenuFunction = savedRow;
  backState();
}

// Composes the box in the back buffer and copies it out whole, which also keeps both buffers
// alike. Null or empty text draws the box without a title, since SHAPE_NAME skips it.
void MenuDrawMessageBox(const char* text) {
  if (!drawable()) return;
  GraphicsScreenMask();
  frontbuffer(FALSE);
  backbuffer(TRUE);
  wmpack(ColourPlanes);
  MenuDrawItem(MessageButton, MessageIcon, MessageX, MessageY, MessageWidth, MessageHeight, text,
               MessageTitleX, MessageTitleY, MessageColor, uint32_t(MessageBits));
  frontbuffer(TRUE);
  backbuffer(FALSE);
  readsource(SRC_BACK);
  rectcopy(MessageX, MessageY, Screencoord(MessageX + MessageWidth - 1),
           Screencoord(MessageY + MessageHeight - 1), MessageX, MessageY);
  backState();
}
