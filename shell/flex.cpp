// The menu description reader. One reading at a time, on the main thread; every error is
// fatal. The reader is always in one of four modes, each with its own keyword table.
#include "shell/flex.h"
#include "base/library_path.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "base/error.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "base/home.h"
#include "shell/icon.h"
#include "shell/screen.h"

// While this is null the row loops find nothing, so the name map stays empty and the first item
// line ends with error 54.
MenuFunctionRecord* const* FlexFunctionsList = nullptr;

char FlexDefault[FlexPathSize] = "default";
char MenuDirectory[FlexPathSize] = "";
char MenuExtension[FlexExtensionSize] = "menu";
char MenuFileName[FlexPathSize] = "";

int16_t FlexOffsetX = 0;
int16_t FlexIncludeFileNumber = 0;
int16_t FlexDefineMode = 0;
int16_t FlexSubMenuListCount = 1;
int16_t FlexIconCount = 1;
char FlexNULLString[] = "";
// Both arrays share their index with MenuList. DefineInclude fills the include level and
// DefineMenu the menu level of the same slot, and MenuSave compares the two to decide whether a
// menu belongs inside the file just opened.
int16_t FlexMenuLevel[MenuListMax], FlexIncludeLevel[MenuListMax];

namespace {

void screenFromGraphics(int32_t* width, int32_t* height, int32_t* widthMM) {
  *width = getgdesc(GD_XPMAX);
  *height = getgdesc(GD_YPMAX);
  *widthMM = getgdesc(GD_XMMAX);
}

}  // namespace

// FlexRead lays reels out by this answer and SaveMenuMenu judges their width by it, so a
// replacement must report the same screen when reading and when saving.
void (*FlexScreenQuery)(int32_t*, int32_t*, int32_t*) = screenFromGraphics;

namespace {

// Levels 0 (the main file) to FlexIncludeMax index the per-level arrays below, so this must stay
// greater than FlexIncludeMax.
constexpr int FlexLevels = FlexIncludeMax + 2;

const char* FlexAltDirectory = nullptr;
FILE* FlexStreams[FlexLevels];
char FlexFileName[FlexLevels][FlexPathSize];
int16_t FlexLine[FlexLevels];
// Holds the whole current line after prepareLine. Title and Include take their text straight from
// it, and lineError prints it, so handlers must leave it unchanged.
char FlexString[FlexLineSize];
char FlexStringLower[FlexLineSize];

int32_t screenWidth = 1280, screenHeight = 1024, screenWidthMM = 0;

int16_t CurrentButton = 0;
// The shape of the button being defined: opcodes, each followed by its arguments. DefineButton
// empties it and ButtonEnd copies it out.
std::vector<int16_t> ButtonList;
int16_t CurrentCursorDefine = 0;
int16_t CurrentCursorRow = 0;
// Owns the finished shapes. MenuButtons holds plain pointers into these blocks, which stay where
// they are when the vector grows because only the owning pointers move; resetTables frees them.
std::vector<std::unique_ptr<int16_t[]>> shapeStore;

// The file each referenced menu name was first met in, for error 77.
const char* RefFile[MenuListMax];

// Item staging: the attributes the next item line receives. The kept ones stay for the
// following items of the menu; the others are cleared after each item.
struct Staging {
  const char* TitleStrings[MenuTitlesMax];
  int16_t TitleCount;
  int16_t TitleX, TitleY;
  uint8_t InActiveButton, ActiveButton, InActiveColor, ActiveColor;
  int16_t ScreenX, ScreenY, Width, Height;
  // During reading these are reference slots from referencedSlot, not menu numbers, with 0 for
  // none. FlexResolveMenuNames turns the copies in the items into menu numbers.
  uint16_t SubMenu, SubMenuAux;
  int16_t SubMenuPush, Icon, HelpNo;
  uint32_t Bits;
};
Staging stage;

// Bits starts as "no title", and a Title line clears that bit, even one without text. Title
// strings need no clearing because TitleCount alone says how many are valid.
void clearPerItem() {
  stage.TitleCount = 0;
  stage.SubMenu = stage.SubMenuAux = 0;
  stage.SubMenuPush = stage.Icon = stage.HelpNo = 0;
  stage.Bits = ITEM_NO_TITLE;
}

// Run at the start of each menu, so position, size, buttons and colours carry from item to item
// but never from one menu into the next.
void clearKept() {
  stage.TitleX = stage.TitleY = 0;
  stage.InActiveButton = stage.ActiveButton = stage.InActiveColor = stage.ActiveColor = 0;
  stage.ScreenX = stage.ScreenY = stage.Width = stage.Height = 0;
}

// Exists only while FlexRead runs. The keys are lower case, so a lookup must lower its text first.
std::unordered_map<std::string, MenuFunctionRecord*>* rowNames = nullptr;

std::string lowerCase(const char* s) {
  std::string r(s);
  for (char& c : r) c = char(tolower(static_cast<unsigned char>(c)));
  return r;
}

// Enters every row name of every table, lower case; a later row with a name met before is
// reported and left out, so the first row keeps the name.
int buildRowNames(std::unordered_map<std::string, MenuFunctionRecord*>& names) {
  int duplicates = 0;
  for (MenuFunctionRecord* const* table = FlexFunctionsList; table && *table; table++) {
    for (MenuFunctionRecord* row = *table; row->Name && row->Name[0]; row++) {
      // emplace leaves an existing key untouched and returns false in second, which is how the
      // first row keeps the name.
      if (!names.emplace(lowerCase(row->Name), row).second) {
        fprintf(stderr, "Duplicate menu entry : %s\n", row->Name);
        duplicates++;
      }
    }
  }
  return duplicates;
}

void FlexHashCreate() {
  delete rowNames;
  rowNames = new std::unordered_map<std::string, MenuFunctionRecord*>();
  rowNames->reserve(5000);
  buildRowNames(*rowNames);
}

void FlexHashDestroy() {
  delete rowNames;
  rowNames = nullptr;
}

// Numbers taken from arguments: truncated toward zero, and held to what the field stores.
int16_t toShort(float v) { return int16_t(EvalToInt32(v)); }
uint8_t toByte(float v) {
  // Modulo 256 from the truncated value itself: a number past 2^31 is not held to 2^31 - 1
  // first. NaN counts as 0, and an infinity as the largest number.
  const float t = std::trunc(v);
  if (std::isnan(t)) return 0;
  if (t < 0) return 255;
  // For example 300.7 is truncated to 300 and stored as 44.
  return std::isinf(t) ? 255 : uint8_t(std::fmod(t, 256.0f));
}
// The test is made on the truncated number, the one the callers then use as an index or value:
// 255.9 passes a limit of 255, and -0.5 passes a lower limit of 0.
bool inRange(float v, int lo, int hi) {
  int32_t i = EvalToInt32(v);
  return i >= lo && i <= hi;
}

// An argument that was left out reads as empty text, never as null, so given() can look at the
// first character and handlers can pass the result on directly.
const char* arg(int i) { return EvalChar[i] ? EvalChar[i] : ""; }
bool given(int i) { return arg(i)[0] != 0; }

const char* currentPath() { return FlexFileName[FlexIncludeFileNumber]; }
int currentLine() { return FlexLine[FlexIncludeFileNumber]; }

// The reader's errors that name the file, the line and its text.
[[noreturn]] void lineError(int n) { ErrorFatal(n, currentPath(), currentLine(), FlexString); }

// Writes the path into the slot of the current level, so the level must be raised before an
// included file is opened. The path tried last stays there, and later errors of that file name it.
FILE* FlexOpen(const char* extension) {
  char* path = FlexFileName[FlexIncludeFileNumber];
  LibraryMakePath(MenuDirectory, extension, FlexDefault, path, FlexPathSize);
  FILE* f = fopen(path, "r");
  if (!f && FlexAltDirectory) {
    // The alternative directory replaces any directory in FlexDefault: with "sets/default" the
    // second attempt looks for "default" there.
    const char* slash = strrchr(FlexDefault, '/');
    LibraryMakePath(FlexAltDirectory, extension, slash ? slash + 1 : FlexDefault, path, FlexPathSize);
    f = fopen(path, "r");
  }
  if (!f) ErrorUnixFatal("%s", path);
  FlexLine[FlexIncludeFileNumber] = 0;
  return f;
}

// The slot of a referenced menu name, added when the name is new.
uint16_t referencedSlot(const char* name) {
  // MenuList holds two unrelated lists side by side: the Ref fields of slot s describe the s-th
  // referenced name, while its Name, First and Screen describe the s-th defined menu. The search
  // ignores case, so "Tools" and "tools" share a slot; slot 0 is never handed out because 0 means
  // no menu.
  for (int s = 1; s < FlexSubMenuListCount; s++)
    if (strcasecmp(MenuList[s].RefName, name) == 0) return uint16_t(s);
  int s = FlexSubMenuListCount;
  MenuList[s].RefName = MenuStoreText(name);
  MenuList[s].RefLine = int16_t(currentLine());
  RefFile[s] = MenuStoreText(currentPath());
  if (++FlexSubMenuListCount >= MenuListMax) lineError(71);
  return uint16_t(s);
}

// ---- Top level ----

void DefineInclude() {
  // The extension is the text after "Include" and one blank; a bare Include names none.
  if (strlen(FlexString) <= 8) lineError(53);
  // Checked before the level is raised: from level 3 an Include still opens level 4, from level 4
  // it is refused.
  if (FlexIncludeFileNumber + 1 > FlexIncludeMax) lineError(57);
  // The slot is the one the next Menu line will fill, so the Include is remembered with the first
  // menu that follows it. The name starts at character 8, just after "Include" and its blank.
  MenuList[FlexMenuListCount].IncludeName = MenuStoreText(FlexString + 8);
  FlexIncludeFileNumber++;
  FlexIncludeLevel[FlexMenuListCount] = FlexIncludeFileNumber;
  FlexStreams[FlexIncludeFileNumber] = FlexOpen(FlexString + 8);
}

void DefineEnd() { FlexDefineMode = 4; }

void DefineFont() {
  if (!inRange(EvalFloat[1], 0, MenuFontsMax - 1)) lineError(59);
  MenuFontEntry& f = MenuFonts[EvalToInt32(EvalFloat[1])];
  f.Name = MenuStoreText(arg(2));
  // SizeWritten keeps the number from the file for MenuSave, while Size is scaled for the screen.
  // A size of 12 becomes 10 at 293 or 295 mm, and about 7.99 at 340 or 343 mm when the screen is
  // wider than 1280 pixels; otherwise it stays 12.
  f.SizeWritten = f.Size = EvalFloat[3];
  if (screenWidthMM == 293 || screenWidthMM == 295) {
    f.Size = float(double(f.Size) * 0.8333333333333334);
  } else if (screenWidthMM == 340 || screenWidthMM == 343) {
    if (screenWidth > 1280) f.Size = float(f.Size * 0.666);
  } else {
    printf("Unknown Screen size %d mm\n", int(screenWidthMM));
  }
}

void defineGrid(bool x) {
  if (!inRange(EvalFloat[1], 0, MenuGridsMax - 1)) lineError(67);
  MenuGridSlot* grid = MenuGrids[EvalToInt32(EvalFloat[1])];
  // X positions are written for a screen 1280 wide and shifted to the centre of the real one: at
  // 1920 the offset is 320, so "GridX 0, 100" lands at 420. Y positions are not shifted.
  float at = EvalFloat[2] + (x ? FlexOffsetX : 0);
  int32_t v = EvalToInt32(at);
  // A line off the screen is dropped without an error. Refusing negative values also keeps -1 free
  // as the mark of an empty slot.
  if (v < 0 || v >= (x ? screenWidth : screenHeight)) return;
  // Takes the first empty slot, X and Y independently of each other; once the grid is full,
  // further lines are ignored.
  for (int s = 0; s < MenuGridSlotsMax; s++) {
    int16_t& slot = x ? grid[s].X : grid[s].Y;
    if (slot == -1) {
      slot = int16_t(v);
      return;
    }
  }
}
void DefineGridX() { defineGrid(true); }
void DefineGridY() { defineGrid(false); }

// Packs red into the lowest byte, then green, blue and a full top byte. The components index the
// gamma tables, so callers must have checked them to be 0 to 255.
uint32_t displayColour(int r, int g, int b) {
  return 0xFF000000u | (uint32_t(GraphicsGammaRampInverseR[r]) & 0xFF) |
         (uint32_t(GraphicsGammaRampInverseG[g] & 0xFF) << 8) |
         (uint32_t(GraphicsGammaRampInverseB[b] & 0xFF) << 16);
}

void DefineColor() {
  if (!inRange(EvalFloat[1], 0, MenuColorsMax - 1)) lineError(60);
  for (int i = 2; i <= 4; i++)
    if (!inRange(EvalFloat[i], 0, 255)) lineError(60);
  int n = EvalToInt32(EvalFloat[1]);
  int r = EvalToInt32(EvalFloat[2]), g = EvalToInt32(EvalFloat[3]), b = EvalToInt32(EvalFloat[4]);
  MenuColorEntry& c = MenuColors[n];
  // The name is the text of the first argument as written, and the number is its evaluated value,
  // so a variable used there becomes the colour's name.
  c.Name = MenuStoreText(arg(1));
  c.Written = 0xFF000000u | uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
  c.Display = displayColour(r, g, b);
  // Colour 0 gets a zero top byte in Display only; Written keeps the full one.
  if (n == 0) c.Display &= 0x00FFFFFF;
}

void DefineButton() {
  if (!inRange(EvalFloat[1], 0, MenuButtonsMax - 1)) lineError(61);
  CurrentButton = toShort(EvalFloat[1]);
  // A stored name marks the button as defined, so a second definition of the same number is an
  // error, unlike fonts and colours, where the later one replaces the earlier.
  if (MenuButtons[CurrentButton].Name) lineError(62);
  FlexDefineMode = 1;
  MenuButtons[CurrentButton].Name = MenuStoreText(arg(1));
  ButtonList.clear();
}

void DefineCursor() {
  if (!inRange(EvalFloat[1], 1, CursorRecords - 1)) lineError(64);
  for (int i = 4; i <= 6; i++)
    if (!inRange(EvalFloat[i], 0, 255)) lineError(64);
  CurrentCursorDefine = toShort(EvalFloat[1]);
  CursorRecord& c = CursorData[CurrentCursorDefine];
  c.Name = MenuStoreText(arg(1));
  // The hot spot is not range checked, only reduced to a byte, whereas the three colour components
  // must be 0 to 255 because they index the gamma tables below.
  c.HotX = toByte(EvalFloat[2]);
  c.HotY = toByte(EvalFloat[3]);
  c.DefRed = uint8_t(EvalToInt32(EvalFloat[4]));
  c.DefGreen = uint8_t(EvalToInt32(EvalFloat[5]));
  c.DefBlue = uint8_t(EvalToInt32(EvalFloat[6]));
  c.Red = uint8_t(GraphicsGammaRampInverseR[c.DefRed]);
  c.Green = uint8_t(GraphicsGammaRampInverseG[c.DefGreen]);
  c.Blue = uint8_t(GraphicsGammaRampInverseB[c.DefBlue]);
  FlexDefineMode = 2;
  // Rows are filled from index 31 down, so the first row line in the file goes to index 31.
  // MenuSave writes them in the same order.
  CurrentCursorRow = 31;
}

void DefineMenu() {
  FlexDefineMode = 3;
  if (!given(1)) lineError(68);
  if (!given(2)) lineError(69);
  int screen = -1;
  for (int i = 0; DisplayList[i].Name && screen < 0; i++)
    if (strcasecmp(arg(2), DisplayList[i].Name) == 0) screen = i;
  if (screen < 0) lineError(70);
  MenuListEntry& m = MenuList[FlexMenuListCount];
  // A menu stores only where its items begin. They run on in MenuItems up to the item of its "End"
  // row, so items of two menus must never be mixed.
  m.First = uint16_t(FlexMenuItemCount);
  m.Screen = uint16_t(screen);
  m.Name = MenuStoreText(arg(1));
  // Records the level of the file that holds the Menu line, which tells MenuSave which file to
  // write the menu to.
  FlexMenuLevel[FlexMenuListCount] = FlexIncludeFileNumber;
  // If several menus are called "Main", the last one read becomes the current menu.
  if (strcasecmp(m.Name, "Main") == 0) MenuCurrent = FlexMenuListCount;
  // The count must stay below MenuListMax even after the last menu, because DefineInclude and
  // nextLine write to the slot at MenuList[FlexMenuListCount] before a menu fills it.
  if (++FlexMenuListCount >= MenuListMax) lineError(71);
  clearKept();
}

// ---- Button definitions ----

void FlexAddToButtonList(int16_t opcode, int count) {
  try {
    ButtonList.push_back(opcode);
    for (int i = 1; i <= count; i++) ButtonList.push_back(toShort(EvalFloat[i]));
  } catch (const std::bad_alloc&) {
    lineError(51);
  }
}

void ButtonActive() { FlexAddToButtonList(2, 0); }
void ButtonColor() {
  if (!inRange(EvalFloat[1], 0, MenuColorsMax - 1)) lineError(63);
  FlexAddToButtonList(1, 1);
}
void ButtonRectf() { FlexAddToButtonList(4, 4); }
void ButtonRect() { FlexAddToButtonList(3, 4); }
void ButtonCircf() { FlexAddToButtonList(6, 3); }
void ButtonCirc() { FlexAddToButtonList(5, 3); }
void ButtonTrianglef() { FlexAddToButtonList(7, 6); }
void ButtonLine() { FlexAddToButtonList(8, 4); }
void ButtonCanvas() { FlexAddToButtonList(9, 4); }
void ButtonName() { FlexAddToButtonList(10, 0); }
void ButtonNameAt() { FlexAddToButtonList(11, 2); }
void ButtonSelect() { FlexAddToButtonList(12, 4); }
void ButtonFont() {
  if (!inRange(EvalFloat[1], 0, MenuFontsMax - 1)) lineError(59);
  FlexAddToButtonList(13, 1);
}
void ButtonAFont() { FlexAddToButtonList(14, 1); }
void ButtonDither() { FlexAddToButtonList(15, 1); }
void ButtonAFontNO() { FlexAddToButtonList(16, 1); }
void ButtonPattern() { FlexAddToButtonList(17, 1); }
void ButtonEnd() {
  // Opcode 0 closes the shape and is counted in Length: Active followed by "Rect 0, 0, 10, 20"
  // gives 2, 3, 0, 0, 10, 20, 0 and a length of 7.
  ButtonList.push_back(0);
  shapeStore.emplace_back(new int16_t[ButtonList.size()]);
  int16_t* shape = shapeStore.back().get();
  memcpy(shape, ButtonList.data(), ButtonList.size() * sizeof(int16_t));
  MenuButtons[CurrentButton].Shape = shape;
  MenuButtons[CurrentButton].Length = int32_t(ButtonList.size());
  ButtonList.clear();
  FlexDefineMode = 0;
}

// ---- Cursor definitions ----

void CursorRow() {
  // The index falls by one for each row, so after 32 rows it is -1 and a further row is an error.
  if (CurrentCursorRow < 0) lineError(66);
  CursorRecord& c = CursorData[CurrentCursorDefine];
  const char* digits = arg(1);
  for (int col = 0; col < 32; col++) {
    char ch = digits[col];
    // Also stops on a row that is too short: the terminating zero is no digit, so nothing past the
    // end of the text is read. Text after the 32nd digit is not looked at.
    if (ch < '0' || ch > '3') lineError(65);
    // The leftmost column is the highest bit of its 16-bit word: column 0 is bit 15 of word 0,
    // column 17 is bit 14 of word 1. Digit 1 sets the first plane, 2 the second, 3 both.
    uint16_t bit = uint16_t(1u << (15 - col % 16));
    if (ch == '1' || ch == '3') c.Plane1[CurrentCursorRow][col / 16] |= bit;
    if (ch == '2' || ch == '3') c.Plane2[CurrentCursorRow][col / 16] |= bit;
  }
  CurrentCursorRow--;
}

void CursorEnd() { FlexDefineMode = 0; }

// ---- Menu definitions ----

void MenuTitle() {
  stage.Bits &= ~ITEM_NO_TITLE;
  // A bare "Title" has no text to store, but its item still counts as titled; FlexMenuAddItem then
  // gives it one empty string. Repeated Title lines add up to the titles of a single item.
  if (strlen(FlexString) < 7) return;
  if (stage.TitleCount >= MenuTitlesMax) lineError(58);
  stage.TitleStrings[stage.TitleCount++] = MenuStoreText(FlexString + 6);
}

void MenuButton() {
  if (!inRange(EvalFloat[1], 0, MenuButtonsMax - 1)) lineError(61);
  if (given(2) && !inRange(EvalFloat[2], 0, MenuButtonsMax - 1)) lineError(61);
  stage.InActiveButton = toByte(EvalFloat[1]);
  // With one argument the same button serves both states: "Button 5" stores 5 and 5, "Button 5, 6"
  // stores 5 and 6.
  stage.ActiveButton = given(2) ? toByte(EvalFloat[2]) : stage.InActiveButton;
}

void MenuActive() { stage.ActiveColor = toByte(EvalFloat[1]); }
void MenuInActive() { stage.InActiveColor = toByte(EvalFloat[1]); }

// Each coordinate changes only when it is given, so the other keeps its value from the previous
// item. The offset applies to x alone, and AbsLocation passes 0 to leave x as written.
void location(int offset) {
  if (given(1)) stage.ScreenX = toShort(EvalFloat[1] + offset);
  if (given(2)) stage.ScreenY = toShort(EvalFloat[2]);
}
void MenuLocation() { location(FlexOffsetX); }
void MenuAbsLocation() { location(0); }

void MenuSize() {
  if (given(1)) stage.Width = toShort(EvalFloat[1]);
  if (given(2)) stage.Height = toShort(EvalFloat[2]);
}

void MenuTextAt() {
  if (given(1)) stage.TitleX = toShort(EvalFloat[1]);
  if (given(2)) stage.TitleY = toShort(EvalFloat[2]);
}

void MenuHelp() {
  if (given(1)) stage.HelpNo = toShort(EvalFloat[1]);
}

void MenuPopMenu() { stage.Bits |= ITEM_POP; }
void MenuConditional() { stage.Bits |= ITEM_CONDITIONAL; }
void MenuTruncateLeft() { stage.Bits |= ITEM_TRUNCATE_LEFT; }
void MenuNoPopUp() { stage.Bits |= ITEM_NO_POPUP; }

void MenuPushMenu() {
  stage.Bits |= ITEM_PUSH;
  if (!given(1)) lineError(68);
  // The named menu may be defined further on in the files, so only the name's slot is stored here.
  stage.SubMenuPush = int16_t(referencedSlot(arg(1)));
}

void MenuIcon() {
  const char* name = arg(1);
  // An icon name met before reuses its slot without loading the file again. Slot 0 stays empty,
  // since an Icon of 0 means none.
  for (int i = 1; i < FlexIconCount && MenuIcons[i].name; i++) {
    if (strcasecmp(MenuIcons[i].name, name) == 0) {
      stage.Icon = int16_t(i);
      return;
    }
  }
  std::string dir = std::string(MenuDirectory) + "/icons";
  char path[FlexPathSize];
  LibraryMakePath(dir.c_str(), "sgi", name, path, FlexPathSize);
  int16_t w = 0, h = 0, d = 0;
  uint32_t* pixels = FlexLoadIcon(path, &w, &h, &d);
  if (!pixels) ErrorFatal(74, path, currentPath(), currentLine(), FlexString);
  if (FlexIconCount >= MenuIconsMax) {
    // Until the record below takes them over, the pixels belong to this function, and lineError
    // throws, so they must be freed first.
    free(pixels);
    lineError(75);
  }
  IconRecord& icon = MenuIcons[FlexIconCount];
  // Name and pixels belong to the icon table from here on, and resetTables releases both with
  // free.
  icon.name = strdup(name);
  icon.width = w;
  icon.height = h;
  icon.depth = d;
  icon.shift = 0;
  icon.pixels = pixels;
  icon.flag = 0;
  stage.Icon = FlexIconCount++;
}

void FlexMenuAddItem(MenuFunctionRecord* row) {
  if (row->Attributes & ATTR_HIDDEN) stage.Bits |= ITEM_HIDDEN;
  // The arguments of an item line are a submenu name, the item's own value and a second menu name,
  // each of which may be left out.
  if (given(1)) stage.SubMenu = referencedSlot(arg(1));
  if (given(3)) stage.SubMenuAux = referencedSlot(arg(3));

  MenuItemRecord& item = MenuItems[FlexMenuItemCount];
  item.Function = row;
  item.TitleCurrent = 0;
  // Guarantees each item at least one title, so the item never has an empty title list.
  if (stage.TitleCount == 0) stage.TitleStrings[stage.TitleCount++] = FlexNULLString;
  try {
    item.Titles = MenuStoreTitles(stage.TitleCount);
  } catch (const std::bad_alloc&) {
    lineError(50);
  }
  for (int i = 0; i < stage.TitleCount; i++) item.Titles[i] = stage.TitleStrings[i];
  item.TitleCount = stage.TitleCount;
  // The value is stored in OwnValue whenever it is given, but marked as the item's own only for an
  // item with a single title; MenuSave writes it back only with this mark.
  if (stage.TitleCount == 1 && given(2)) stage.Bits |= ITEM_OWN_VALUE;

  item.TitleX = stage.TitleX;
  item.TitleY = stage.TitleY;
  item.InActiveButton = stage.InActiveButton;
  item.ActiveButton = stage.ActiveButton;
  item.Bits = stage.Bits;
  item.Status = 0;
  item.SubMenu = stage.SubMenu;
  item.SubMenuAux = stage.SubMenuAux;
  item.SubMenuPush = stage.SubMenuPush;
  item.InActiveColor = stage.InActiveColor;
  item.ActiveColor = stage.ActiveColor;
  item.ScreenX = stage.ScreenX;
  item.ScreenY = stage.ScreenY;
  item.Width = stage.Width;
  item.Height = stage.Height;
  item.Icon = stage.Icon;
  item.HelpNo = stage.HelpNo;
  item.OwnValue = given(2) ? EvalToInt32(EvalFloat[2]) : 0;
  MenuCheckTitleFormats(&item);

  if (strcasecmp(row->Name, "Reel") == 0) {
    // The reel number indexes the desktop's 20 reels.
    if (!inRange(EvalFloat[2], 0, 19)) lineError(73);
    // Only the item is changed, not the staged size and position, so the items after it inherit
    // what the file said. On a 1280 by 1024 screen, size 200 by 80 gives x 10 and width 1260; size
    // 80 by 200 at y 100 gives height 1024 - 100 - 33 = 891.
    if (stage.Height < stage.Width) {
      item.ScreenX = 10;
      item.Width = int16_t(screenWidth - 20);
    } else {
      item.Height = int16_t(screenHeight - stage.ScreenY - 33);
    }
  }
  // Tested after counting, so the slot at FlexMenuItemCount is valid when the next item is
  // written.
  if (++FlexMenuItemCount >= MenuItemsMax) lineError(72);
  // "End" is an ordinary row from the tables and has just been stored as an item. That item marks
  // where the menu stops, so the mode changes only now.
  if (strcasecmp(row->Name, "End") == 0) FlexDefineMode = 0;
  clearPerItem();
}

void itemLine() {
  memcpy(FlexStringLower, FlexString, sizeof FlexString);
  FlexStringLower[strcspn(FlexStringLower, " ,")] = 0;
  auto found = rowNames->find(lowerCase(FlexStringLower));
  if (found == rowNames->end())
    ErrorFatal(54, MenuList[FlexMenuListCount - 1].Name, currentPath(), currentLine(),
               FlexString);
  MenuFunctionRecord* row = found->second;
  // The row's name differs from the text in the line by case at most, so its length is also where
  // the arguments begin.
  EvalParameters(FlexString + strlen(row->Name), 3);
  FlexMenuAddItem(row);
}

// Runs after the last file because a menu may be referenced before it is defined. If "Tools" has
// reference slot 1 and is defined as menu 5, an item's SubMenu changes from 1 to 5. It must run
// once per reading: a second run would take the menu numbers for slots.
void FlexResolveMenuNames() {
  for (int s = 1; s < FlexSubMenuListCount; s++) {
    MenuList[s].RefMenu = 0;
    // The first menu with the name is used when several share it.
    for (int m = 1; m < FlexMenuListCount && !MenuList[s].RefMenu; m++)
      if (strcasecmp(MenuList[m].Name, MenuList[s].RefName) == 0) MenuList[s].RefMenu = int16_t(m);
    if (!MenuList[s].RefMenu)
      ErrorFatal(77, MenuList[s].RefName, RefFile[s], int(MenuList[s].RefLine));
  }
  for (int i = 0; i < FlexMenuItemCount; i++) {
    MenuItemRecord& item = MenuItems[i];
    if (item.SubMenu) item.SubMenu = uint16_t(MenuList[item.SubMenu].RefMenu);
    if (item.SubMenuAux) item.SubMenuAux = uint16_t(MenuList[item.SubMenuAux].RefMenu);
    if (item.SubMenuPush) item.SubMenuPush = MenuList[item.SubMenuPush].RefMenu;
  }
}

// ---- Keyword tables ----

struct FlexCommand {
  const char* keyword;
  int16_t count;
  uint16_t flags;
  void (*handler)();
};

// Also decides which names MenuSave may assign, through FlexIsDefinitionLine: a keyword added here
// can no longer be written as a variable name.
const FlexCommand FlexCommands[] = {
    {"Button", 1, 0, DefineButton}, {"Color", 4, 0, DefineColor},
    {"Cursor", 6, 0, DefineCursor}, {"Font", 3, 0, DefineFont},
    {"GridX", 2, 0, DefineGridX},   {"GridY", 2, 0, DefineGridY},
    {"Menu", 2, 0, DefineMenu},     {"Include", 1, 0, DefineInclude},
    {"End", 0, 0, DefineEnd},       {"", 0, 0, nullptr},
};

const FlexCommand FlexButtonCommands[] = {
    {"Active", 0, 0, ButtonActive},       {"Color", 1, 0, ButtonColor},
    {"Rectf", 4, 0, ButtonRectf},         {"Rect", 4, 0, ButtonRect},
    {"Circf", 3, 0, ButtonCircf},         {"Circ", 3, 0, ButtonCirc},
    {"Trianglef", 6, 0, ButtonTrianglef}, {"Line", 4, 0, ButtonLine},
    {"Canvas", 4, 0, ButtonCanvas},       {"Name", 0, 0, ButtonName},
    {"NameAt", 2, 0, ButtonNameAt},       {"Select", 4, 0, ButtonSelect},
    {"Font", 1, 0, ButtonFont},           {"AFont", 1, 0, ButtonAFont},
    {"Dither", 1, 0, ButtonDither},       {"AFontNO", 1, 0, ButtonAFontNO},
    {"Pattern", 1, 0, ButtonPattern},     {"End", 0, 0, ButtonEnd},
    {"", 0, 0, nullptr},
};

const FlexCommand FlexCursorCommands[] = {
    {"{", 4, 0, CursorRow},
    {"End", 0, 0, CursorEnd},
    {"", 0, 0, nullptr},
};

// "End" is missing here because it must reach itemLine and be stored as an item.
const FlexCommand FlexMenuCommands[] = {
    {"Title", 0, 0, MenuTitle},
    {"Button", 2, 0, MenuButton},
    {"Active", 1, 0, MenuActive},
    {"Inactive", 1, 0, MenuInActive},
    {"Location", 2, 0, MenuLocation},
    {"AbsLocation", 2, 0, MenuAbsLocation},
    {"Size", 2, 0, MenuSize},
    {"TextAt", 2, 0, MenuTextAt},
    {"Help", 1, 0, MenuHelp},
    {"Icon", 1, 0, MenuIcon},
    {"PopMenu", 0, 0, MenuPopMenu},
    {"PushMenu", 1, 0, MenuPushMenu},
    {"Conditional", 0, 0, MenuConditional},
    {"TruncateLeft", 0, 0, MenuTruncateLeft},
    {"NoPopUp", 0, 0, MenuNoPopUp},
    {"", 0, 0, nullptr},
};

// Indexed by FlexDefineMode, so the order must follow modes 0 to 3. Mode 4 has no table; the loop
// in FlexRead stops before a line could be looked up in it.
const FlexCommand* const ModeTables[] = {FlexCommands, FlexButtonCommands, FlexCursorCommands,
                                         FlexMenuCommands};

// The keyword must be followed by a blank, a comma or the end of the line, so "Rectf" does not
// match "Rect" whatever the table order. "Color=3" is no keyword and is read as an assignment,
// while "Color = 3" is taken as a Color line.
bool keywordMatches(const char* line, const char* keyword) {
  size_t n = strlen(keyword);
  if (strncasecmp(line, keyword, n) != 0) return false;
  char next = line[n];
  return next == 0 || next == ' ' || next == ',';
}

bool blank(const char* s) {
  while (*s == ' ') s++;
  return *s == 0;
}

// Tabs become blanks; trailing blanks go only from a line without its newline; then the
// leading blanks and the newline.
void prepareLine(char* s) {
  for (char* p = s; *p; p++)
    if (*p == '\t') *p = ' ';
  size_t n = strlen(s);
  bool newline = n > 0 && s[n - 1] == '\n';
  if (!newline)
    while (n > 0 && s[n - 1] == ' ') s[--n] = 0;
  size_t lead = strspn(s, " ");
  // The extra byte moves the terminating zero along. A line of three blanks and a newline shrinks
  // to the newline here and to nothing in the last step, so FlexRead skips it.
  memmove(s, s + lead, n - lead + 1);
  n -= lead;
  if (n > 0 && s[n - 1] == '\n') s[--n] = 0;
}

// Reads the next line of the file set into FlexString; false at the end of the main file.
// A read the system refuses is no end of the file: it is reported with the file's name.
bool nextLine() {
  for (;;) {
    FILE* f = FlexStreams[FlexIncludeFileNumber];
    if (fgets(FlexString, sizeof FlexString, f)) return true;
    if (ferror(f)) ErrorUnixFatal("%s", currentPath());
    // The main file stays open at its end; FlexRead closes it through closeStreams, whether
    // reading succeeds or fails.
    if (FlexIncludeFileNumber == 0) return false;
    fclose(f);
    // Cleared so that closeStreams does not close the same stream twice. The loop then goes on
    // with the including file, right after its Include line.
    FlexStreams[FlexIncludeFileNumber] = nullptr;
    FlexIncludeFileNumber--;
    MenuList[FlexMenuListCount].IncludeEnded = 1;
  }
}

void handleLine() {
  const FlexCommand* table = ModeTables[FlexDefineMode];
  for (const FlexCommand* c = table; c->handler; c++) {
    if (!keywordMatches(FlexString, c->keyword)) continue;
    const char* rest = FlexString + strlen(c->keyword);
    // Menu mode skips the evaluator for keywords without arguments because the text after Title is
    // free text. Such handlers must not use arg() or given(), which would show the arguments of an
    // earlier line.
    if (c->count > 0 || (FlexDefineMode != 3 && !blank(rest))) EvalParameters(rest, c->count);
    c->handler();
    return;
  }
  switch (FlexDefineMode) {
    case 0:
      // At top level a line that is no definition must be an assignment, so one without "=" is an
      // error.
      if (!strchr(FlexString, '=')) lineError(53);
      EvalAssign(FlexString);
      break;
    case 1:
      lineError(55);
    case 2:
      lineError(56);
    default:
      itemLine();
      break;
  }
}

void closeStreams() {
  // Taken by reference so that each slot is emptied; calling it again then closes nothing twice.
  for (FILE*& f : FlexStreams) {
    if (f) fclose(f);
    f = nullptr;
  }
}

// Empties every table the reader fills, so that a second reading starts as the first.
void resetTables() {
  for (IconRecord& icon : MenuIcons) {
    free(icon.name);
    free(icon.pixels);
    icon = IconRecord{};
  }
  MenuStoreClear();
  shapeStore.clear();
  memset(MenuItems, 0, sizeof MenuItems);
  memset(MenuList, 0, sizeof MenuList);
  memset(FlexMenuLevel, 0, sizeof FlexMenuLevel);
  memset(FlexIncludeLevel, 0, sizeof FlexIncludeLevel);
  memset(RefFile, 0, sizeof RefFile);
  for (MenuFontEntry& f : MenuFonts) f = MenuFontEntry{};
  for (MenuColorEntry& c : MenuColors) c = MenuColorEntry{};
  for (MenuButtonEntry& b : MenuButtons) b = MenuButtonEntry{};
  // Cursor 0 is left alone, as DefineCursor accepts numbers from 1 only.
  for (int n = 1; n < CursorRecords; n++) CursorData[n] = CursorRecord{};
  for (auto& grid : MenuGrids)
    for (MenuGridSlot& s : grid) s.X = s.Y = -1;
  MenuCurrent = -1;
  MenuStackPointer = 0;
  // Menus, references and icons count from 1, so that 0 in an item can mean none.
  FlexMenuListCount = 1;
  FlexSubMenuListCount = 1;
  FlexMenuItemCount = 0;
  FlexIconCount = 1;
  FlexDefineMode = 0;
  FlexIncludeFileNumber = 0;
  ButtonList.clear();
  clearKept();
  clearPerItem();
}

}  // namespace

bool FlexIsDefinitionLine(const char* line) {
  for (const FlexCommand* c = FlexCommands; c->handler; c++)
    if (keywordMatches(line, c->keyword)) return true;
  return false;
}

int MenuCheckRowNames() {
  // Works on a map of its own, so it can be called without a reading and leaves the reader's map
  // as it is.
  std::unordered_map<std::string, MenuFunctionRecord*> names;
  return buildRowNames(names);
}


void FlexRead(const char* extension) {
  resetTables();
  try {
    FlexHashCreate();
    FlexAltDirectory = getenv("ZELKO_MENU");
    // Must come before the first line is read, because colour and cursor definitions look their
    // components up in the gamma tables.
    GraphicsCalculateGamma();
    FlexScreenQuery(&screenWidth, &screenHeight, &screenWidthMM);
    // Half the difference from a width of 1280: 320 on a screen 1920 wide, 0 at 1280, -128 at
    // 1024.
    FlexOffsetX = int16_t((screenWidth - 1280) / 2);
    FlexStreams[0] = FlexOpen(extension);

    while (FlexDefineMode != 4) {
      // The file set must finish with a top-level End; running out of lines in the main file first
      // is an error. An End in an included file finishes the whole reading, not just that file.
      if (!nextLine()) ErrorFatal(52, currentPath(), currentLine());
      prepareLine(FlexString);
      FlexLine[FlexIncludeFileNumber]++;
      if (FlexString[0] == 0 || FlexString[0] == '#') continue;
      handleLine();
    }
    // Taken before the level returns to 0, so error 76 names the file that held the End line,
    // which may be an included one.
    std::string lastPath = currentPath();
    closeStreams();
    FlexIncludeFileNumber = 0;
    FlexResolveMenuNames();
    EvalCheckAssign();
    if (MenuCurrent == -1) ErrorFatal(76, lastPath.c_str());
    FlexHashDestroy();
  } catch (...) {
    // Errors arrive here as exceptions. Streams and name map are released and the exception goes
    // on; tables filled so far stay until the next reading resets them.
    closeStreams();
    FlexHashDestroy();
    throw;
  }
}

void FlexReadDefault() {
  if (!MenuDirectory[0]) {
    std::string dir = std::string(BaseDirectory) + "/menu";
    // An equal size is refused too, since the copy below needs one more byte for the terminating
    // zero.
    if (dir.size() >= sizeof MenuDirectory) Error(371, dir.c_str());
    memcpy(MenuDirectory, dir.c_str(), dir.size() + 1);
  }
  LibraryMakePath(MenuDirectory, MenuExtension, FlexDefault, MenuFileName, FlexPathSize);
  if (const char* slash = strrchr(MenuFileName, '/')) {
    size_t n = size_t(slash - MenuFileName);
    // The directory of the resulting path becomes the menu directory, which MenuIcon and MenuSave
    // use afterwards. It fits, being shorter than MenuFileName, an array of the same size.
    memcpy(MenuDirectory, MenuFileName, n);
    MenuDirectory[n] = 0;
  }
  printf("MENU       : %s\n", MenuFileName);
  FlexRead(MenuExtension);
  snprintf(MenuFileName, sizeof MenuFileName, "%s", FlexDefault);
}

void SpillGuts() {
  for (MenuFunctionRecord* const* table = FlexFunctionsList; table && *table; table++) {
    MenuFunctionRecord* row = *table;
    for (;; row++) {
      printf("Item |%s|\n", row->Name);
      // Tested after printing, so the row with the empty name is shown before the table ends.
      if (!row->Name[0]) break;
    }
  }
}
