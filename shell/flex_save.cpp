// MenuSave: writes the menus and definitions in force back as a menu description file set.
// Values are written, not the expressions they came from; every top-level definition goes
// into the main file, included files receive menus only.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "shell/cursor.h"
#include "base/error.h"
#include "base/eval.h"
#include "shell/flex.h"
#include "base/library_path.h"
#include "base/message.h"
#include "shell/library.h"
#include "shell/screen.h"

namespace {

// The files being written: the main file first, then the open include files, innermost
// last, each marked when what goes into it goes nowhere. They replace the files there
// together, at `commit`, once the last is closed whole; a failure that unwinds the save
// closes them all without putting any in place: the files as they were are kept.
struct SaveFiles {
  struct Open {
    FILE* file;
    std::string path;
    bool discarded;
  };
  LibraryReplacementSet together;
  std::vector<Open> files;
  ~SaveFiles() {
    for (const Open& o : files) LibraryAbandonFile(o.file);
  }
  FILE* current() const { return files.back().file; }
  bool discarding() const { return !files.empty() && files.back().discarded; }
  void open(FILE* f, const std::string& path, bool discard) { files.push_back({f, path, discard}); }
  void closeInnermost() {
    const Open o = files.back();
    files.pop_back();
    if (fclose(o.file) != 0) ErrorUnix("%s", o.path.c_str());
  }
  void commit() {
    if (!together.commit()) ErrorUnix("%s", together.failed().c_str());
  }
};

// A file for the real user, mode 0660, that replaces the one there when the save commits;
// a symbolic link in its place is refused rather than followed.
FILE* createFile(const std::string& path) { return LibraryCreateStream(path.c_str()); }

// Where the menus of a file already written in this save go: nowhere. A file included again
// was read again, and its menus are found by name at their first copy, the one written.
FILE* discardFile(const std::string& path) {
  static const cookie_io_functions_t nowhere = {
      nullptr, [](void*, const char*, size_t n) { return ssize_t(n); }, nullptr, nullptr};
  FILE* f = fopencookie(nullptr, "w", nowhere);
  if (!f) ErrorUnix("%s", path.c_str());
  return f;
}

bool startsWithLetter(const char* name) {
  return name && isalpha(static_cast<unsigned char>(name[0]));
}

std::string lowerCase(const char* s) {
  std::string r(s);
  for (char& c : r) c = char(tolower(static_cast<unsigned char>(c)));
  return r;
}

// The number each name of a colour, button or cursor stands for, or -1 where two of them, or
// one and a system variable the writer writes, give the name different numbers: the set's
// assignments would then leave the name one number for every use.
using NameNumbers = std::unordered_map<std::string, int>;
NameNumbers nameNumbers() {
  NameNumbers names;
  auto add = [&](const char* name, int n) {
    if (!name) return;
    auto [at, added] = names.emplace(lowerCase(name), n);
    if (!added && at->second != n) at->second = -1;
  };
  for (int n = 0; n < MenuColorsMax; n++) add(MenuColors[n].Name, n);
  for (int n = 0; n < MenuButtonsMax; n++) add(MenuButtons[n].Name, n);
  for (int n = 1; n < CursorRecords; n++) add(CursorData[n].Name, n);
  // A variable the writer writes itself keeps its value only if a name of it stands for the
  // same number; the others are written through the names that set them.
  for (const EvalSystemVariable* v = EvalSystemVariables; v->value; v++)
    if (v->save) add(v->name, *v->value);
  return names;
}
const NameNumbers* savedNames = nullptr;  // those of the save under way

// A name of letters, digits and underscores after a first letter: what the evaluator reads
// as one variable ("Dark|er" is Dark or er, "x y " another name than "x y").
bool identifier(const char* name) {
  if (!startsWithLetter(name)) return false;
  for (const char* p = name; *p; p++)
    if (!isalnum(static_cast<unsigned char>(*p)) && *p != '_') return false;
  return true;
}

// The reader takes a line of FlexLineSize - 1 characters with its newline and reads the rest
// of a longer one as a line of its own. A line that would not fit is written without its
// indent and, but for a title or an Include, without the blanks after its commas: no longer
// than the shortest form of the line it was read from. A comment is cut to fit.
std::string fitted(std::string line) {
  const size_t most = size_t(FlexLineSize - 2);
  if (line.size() <= most) return line;
  if (line[0] == '#') return line.substr(0, most);
  if (line[0] == '\t') line.erase(0, 1);
  if (line.size() <= most || line.rfind("Title ", 0) == 0 || line.rfind("Include ", 0) == 0)
    return line;
  std::string out;
  for (size_t i = 0; i < line.size(); i++) {
    out += line[i];
    if (line[i] == ',')
      while (i + 1 < line.size() && line[i + 1] == ' ') i++;
  }
  return out;
}

// The shortest text of an item's own value that reads back as it. The value was read as a
// float and truncated, so "%d" can be longer than the text it came from ("1e9"); an exponent
// is written without its "+", which the evaluator would take for an addition.
std::string shortestValue(int32_t v) {
  auto readBack = [](const char* text) {
    const float f = float(strtod(text, nullptr));
    if (f >= 2147483647.0f) return int32_t(INT32_MAX);
    if (f <= -2147483648.0f) return int32_t(INT32_MIN);
    return int32_t(f);
  };
  std::string best = std::to_string(v);
  for (int digits = 1; digits < 10; digits++) {
    char text[32];
    snprintf(text, sizeof text, "%.*g", digits, double(v));
    std::string t = text;
    if (size_t e = t.find("e+"); e != std::string::npos) {
      t.erase(e + 1, 1);
      while (t.size() > e + 2 && t[e + 1] == '0') t.erase(e + 1, 1);
    }
    if (t.size() < best.size() && readBack(t.c_str()) == v) return t;
  }
  return best;
}

// fprintf for the set's lines: each line of the text is fitted as above.
void putLine(FILE* f, const char* format, ...) __attribute__((format(printf, 2, 3)));
void putLine(FILE* f, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  char* text = nullptr;
  const int n = vasprintf(&text, format, ap);
  va_end(ap);
  if (n < 0) {
    errno = ENOMEM;
    ErrorUnix("%s", "MenuSave");
  }
  const std::string all(text, size_t(n));
  free(text);
  for (size_t from = 0; from < all.size();) {
    size_t end = all.find('\n', from);
    if (end == std::string::npos) end = all.size();
    fputs(fitted(all.substr(from, end - from)).c_str(), f);
    if (end < all.size()) fputc('\n', f);
    from = end + 1;
  }
}

// A name is written as "name = n" only where that line reads back as the assignment and the
// name then stands for n wherever it is used: an identifier, not a definition keyword ("End",
// "Include" would read as that definition), that nothing else has with another number.
bool assignable(const char* name, int n) {
  if (!identifier(name) || FlexIsDefinitionLine(name)) return false;
  NameNumbers local;
  if (!savedNames) local = nameNumbers();
  const NameNumbers& names = savedNames ? *savedNames : local;
  auto at = names.find(lowerCase(name));
  return at != names.end() && at->second == n;
}

// The longest name every line that names a colour, button or cursor has room for: the
// longest of those lines is a cursor's definition, "Cursor " and five numbers of three digits.
constexpr size_t NameMax = size_t(FlexLineSize - 2) - 27;

// Colours, buttons and cursors are written by name where the name reads back as their
// number and fits every line it is written in: a name assigned as above, or the number's own
// text. Any other name (an expression, a name shared with another number, a name a line gave
// by its number that is too long for the lines that name it) and a thing without a name are
// written as the number.
bool assignedName(const char* name, int n) {
  return name && strlen(name) <= NameMax && assignable(name, n);
}
std::string writtenName(const char* name, int n) {
  const std::string number = std::to_string(n);
  return name && (number == name || assignedName(name, n)) ? name : number;
}
std::string colourName(int n) {
  return writtenName(n >= 0 && n < MenuColorsMax ? MenuColors[n].Name : nullptr, n);
}
std::string buttonName(int n) {
  return writtenName(n >= 0 && n < MenuButtonsMax ? MenuButtons[n].Name : nullptr, n);
}
const char* menuName(int n) {
  return n >= 1 && n < FlexMenuListCount && MenuList[n].Name ? MenuList[n].Name : "";
}

}  // namespace

void SaveMenuButton(FILE* f, const int16_t* shape, int32_t length) {
  int32_t i = 0;
  auto word = [&]() -> int { return i < length ? shape[i++] : 0; };
  while (i < length) {
    int op = word();
    int a[6];
    auto args = [&](int n) {
      for (int k = 0; k < n; k++) a[k] = word();
    };
    switch (op) {
      case 0: fputs("\tEnd\n\n", f); return;
      case 1: args(1); putLine(f, "\tColor %s\n", colourName(a[0]).c_str()); break;
      case 2: fputs("\tActive\n", f); break;
      case 3: args(4); putLine(f, "\tRect %d, %d, %d, %d\n", a[0], a[1], a[2], a[3]); break;
      case 4: args(4); putLine(f, "\tRectf %d, %d, %d, %d\n", a[0], a[1], a[2], a[3]); break;
      case 5: args(3); putLine(f, "\tCirc %d, %d, %d\n", a[0], a[1], a[2]); break;
      case 6: args(3); putLine(f, "\tCircf %d, %d, %d\n", a[0], a[1], a[2]); break;
      case 7:
        args(6);
        putLine(f, "\tTrianglef %d, %d, %d, %d, %d, %d\n", a[0], a[1], a[2], a[3], a[4], a[5]);
        break;
      case 8: args(4); putLine(f, "\tLine %d, %d, %d, %d\n", a[0], a[1], a[2], a[3]); break;
      case 9: args(4); putLine(f, "\tCanvas %d, %d, %d, %d\n", a[0], a[1], a[2], a[3]); break;
      case 10: fputs("\tName\n", f); break;
      case 11: args(2); putLine(f, "\tNameAt %d, %d\n", a[0], a[1]); break;
      case 12: args(4); putLine(f, "\tSelect %d, %d, %d, %d\n", a[0], a[1], a[2], a[3]); break;
      case 13: args(1); putLine(f, "\tFont %d\n", a[0]); break;
      case 14: args(1); putLine(f, "\tAFont %d\n", a[0]); break;
      case 15: args(1); putLine(f, "\tDither %d\n", a[0]); break;
      case 16: args(1); putLine(f, "\tAFontNO %d\n", a[0]); break;
      case 17: args(1); putLine(f, "\tPattern %d\n", a[0]); break;
      default: break;
    }
  }
  fputs("\tEnd\n\n", f);
}

void SaveMenuMenu(FILE* f, int first) {
  int32_t screenWidth, screenHeight, screenWidthMM;
  FlexScreenQuery(&screenWidth, &screenHeight, &screenWidthMM);
  // The kept attributes written last; the first item of a menu writes its buttons and
  // colours whatever they are.
  int x = 0, y = 0, w = 0, h = 0, tx = 0, ty = 0;
  int inButton = -1, acButton = -1, inColour = -1, acColour = -1;
  for (int i = first; i < FlexMenuItemCount; i++) {
    const MenuItemRecord& item = MenuItems[i];
    const char* row = item.Function->Name;
    if (strcasecmp(row, "end") == 0) {
      fputs("\tend\n\n", f);
      return;
    }
    if (strcasecmp(row, "menu") == 0) {
      if (item.ScreenX != x || item.ScreenY != y) {
        putLine(f, "\tLocation %d, %d\n", item.ScreenX - FlexOffsetX, item.ScreenY);
        x = item.ScreenX;
        y = item.ScreenY;
      }
      putLine(f, "\tMenu %s\n\n", menuName(item.SubMenu));
      continue;
    }
    if (!(item.Bits & (ITEM_NO_TITLE | ITEM_POPUP_LIST)))
      for (int t = 0; t < item.TitleCount; t++) putLine(f, "\tTitle %s\n", item.Titles[t]);
    if (item.Icon > 0 && item.Icon < MenuIconsMax && MenuIcons[item.Icon].name)
      putLine(f, "\tIcon %s\n", MenuIcons[item.Icon].name);
    if (item.InActiveButton != inButton || item.ActiveButton != acButton) {
      if (item.InActiveButton == item.ActiveButton) {
        putLine(f, "\tButton %s\n", buttonName(item.InActiveButton).c_str());
      } else {
        // Two names that would not fit the line, each of which fits a line of its own, are
        // written as their numbers.
        std::string in = buttonName(item.InActiveButton), active = buttonName(item.ActiveButton);
        if (in.size() + active.size() + 8 > size_t(FlexLineSize - 2)) {
          in = std::to_string(item.InActiveButton);
          active = std::to_string(item.ActiveButton);
        }
        putLine(f, "\tButton %s, %s\n", in.c_str(), active.c_str());
      }
    }
    if (item.InActiveColor != inColour)
      putLine(f, "\tInActive %s\n", colourName(item.InActiveColor).c_str());
    if (item.ActiveColor != acColour)
      putLine(f, "\tActive %s\n", colourName(item.ActiveColor).c_str());
    if (item.Bits & ITEM_NO_POPUP) fputs("\tNoPopUp\n", f);
    if (item.Bits & ITEM_TRUNCATE_LEFT) fputs("\tTruncateLeft\n", f);
    // The reader lays a reel strip out by its size: lower than wide across the screen from
    // x 10, otherwise down to the bottom. A vertical strip low on the screen is fitted lower
    // than wide; its height, which the reader replaces, is written no smaller than its width.
    // A strip as wide as the reader makes every horizontal one stays horizontal, wherever it
    // was moved: it reads back across the screen from x 10.
    int height = item.Height;
    if (strcasecmp(row, "Reel") == 0 && item.Width != screenWidth - 20)
      height = std::max(height, int(item.Width));
    if (item.Width != w || height != h) putLine(f, "\tSize %d, %d\n", item.Width, height);
    if (item.ScreenX != x || item.ScreenY != y)
      putLine(f, "\tLocation %d, %d\n", item.ScreenX - FlexOffsetX, item.ScreenY);
    if (item.TitleX != tx || item.TitleY != ty)
      putLine(f, "\tTextAt %d, %d\n", item.TitleX, item.TitleY);
    if (item.HelpNo != 0) putLine(f, "\tHelp %d\n", item.HelpNo);
    if (item.Bits & ITEM_CONDITIONAL) fputs("\tConditional\n", f);
    if (item.Bits & ITEM_POP) fputs("\tPopMenu\n", f);
    if (item.Bits & ITEM_PUSH) putLine(f, "\tPushMenu %s\n", menuName(item.SubMenuPush));

    // The item's line, fitted whole; its value in the shortest form where "%d" would not fit.
    auto itemLine = [&](const std::string& value) {
      std::string line = std::string("\t") + row;
      if (item.SubMenu) line += std::string(" ") + menuName(item.SubMenu);
      if (item.Bits & ITEM_OWN_VALUE) {
        line += ", " + value;
        if (item.SubMenuAux) line += std::string(", ") + menuName(item.SubMenuAux);
      } else if (item.SubMenuAux) {
        line += std::string(", , ") + menuName(item.SubMenuAux);
      }
      return line;
    };
    std::string line = itemLine(std::to_string(item.OwnValue));
    if (fitted(line).size() > size_t(FlexLineSize - 2)) line = itemLine(shortestValue(item.OwnValue));
    putLine(f, "%s\n\n", line.c_str());

    x = item.ScreenX, y = item.ScreenY, w = item.Width, h = height;
    tx = item.TitleX, ty = item.TitleY;
    inButton = item.InActiveButton, acButton = item.ActiveButton;
    inColour = item.InActiveColor, acColour = item.ActiveColor;
  }
}

void MenuSave(const char* name) {
  char path[FlexPathSize];
  LibraryMakePath(MenuDirectory, MenuExtension, name, path, FlexPathSize);
  // An existing set is replaced only once the user confirms; refused, nothing is written.
  if (!LibraryCheckOverwrite(path)) return;
  // Include files are written beside the main file, under its base name.
  const char* slash = strrchr(path, '/');
  std::string dir = slash ? std::string(path, size_t(slash - path + 1)) : std::string();
  std::string base = slash ? slash + 1 : path;
  if (size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);

  MessageDisplay(111, path);

  char date[64];
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  strftime(date, sizeof date, "%H:%M %a %d %b %y", &local);

  const NameNumbers names = nameNumbers();
  struct NamesInUse {
    explicit NamesInUse(const NameNumbers* n) { savedNames = n; }
    ~NamesInUse() { savedNames = nullptr; }
  } inUse(&names);

  SaveFiles out;
  out.open(createFile(path), path, false);
  FILE* f = out.current();

  putLine(f, "# Menu : %s\n# Date : %s\n", base.c_str(), date);

  fputs("\n# Variables\n\n", f);
  for (const EvalSystemVariable* v = EvalSystemVariables; v->value; v++)
    if (v->save) putLine(f, "%s = %d\n", v->name, int(*v->value));

  fputs("\n# Fonts\n\n", f);
  for (int n = 0; n < MenuFontsMax; n++) {
    const MenuFontEntry& font = MenuFonts[n];
    if (!font.Name) continue;
    // A size of 0 is what a line without one reads as: it is left out where it would not
    // fit, as it was from the line read.
    char size[32];
    snprintf(size, sizeof size, ", %g", double(font.SizeWritten));
    const size_t shortest = strlen("Font ,,0") + std::to_string(n).size() + strlen(font.Name);
    if (font.SizeWritten == 0 && shortest > size_t(FlexLineSize - 2)) size[0] = 0;
    putLine(f, "Font %d, %s%s\n", n, font.Name, size);
  }

  fputs("\n# Menu Colors\n\n", f);
  for (int n = 0; n < MenuColorsMax; n++)
    if (assignedName(MenuColors[n].Name, n)) putLine(f, "%s = %d\n", MenuColors[n].Name, n);
  fputs("\n", f);
  for (int n = 0; n < MenuColorsMax; n++) {
    const MenuColorEntry& c = MenuColors[n];
    if (c.Name)
      putLine(f, "Color %s, %3d, %3d, %3d\n", colourName(n).c_str(), int(c.Written & 0xFF),
              int((c.Written >> 8) & 0xFF), int((c.Written >> 16) & 0xFF));
  }

  fputs("\n# Buttons\n\n", f);
  for (int n = 0; n < MenuButtonsMax; n++)
    if (assignedName(MenuButtons[n].Name, n)) putLine(f, "%s = %d\n", MenuButtons[n].Name, n);
  fputs("\n", f);
  for (int n = 0; n < MenuButtonsMax; n++) {
    if (!MenuButtons[n].Name) continue;
    putLine(f, "Button %s\n", buttonName(n).c_str());
    SaveMenuButton(f, MenuButtons[n].Shape, MenuButtons[n].Shape ? MenuButtons[n].Length : 0);
  }

  fputs("\n# Grid\n\n", f);
  for (int g = 0; g < MenuGridsMax; g++) {
    for (const MenuGridSlot& s : MenuGrids[g])
      if (s.X != -1 && s.X - FlexOffsetX > 0) putLine(f, "GridX %d, %d\n", g, s.X - FlexOffsetX);
    for (const MenuGridSlot& s : MenuGrids[g])
      if (s.Y > 0) putLine(f, "GridY %d, %d\n", g, s.Y);
  }
  fputs("\n", f);

  fputs("\n# Cursors\n\n", f);
  for (int n = 1; n < CursorGlyphs; n++)
    if (assignedName(CursorData[n].Name, n)) putLine(f, "%s = %d\n", CursorData[n].Name, n);
  fputs("\n", f);
  for (int n = 1; n < CursorGlyphs; n++) {
    const CursorRecord& c = CursorData[n];
    if (!c.Name) continue;
    putLine(f, "Cursor %s, %d, %d, %d, %d, %d\n", writtenName(c.Name, n).c_str(), c.HotX, c.HotY,
            c.DefRed, c.DefGreen, c.DefBlue);
    for (int r = 31; r >= 0; r--) {
      fputs("{ ", f);
      for (int col = 0; col < 32; col++) {
        uint16_t bit = uint16_t(1u << (15 - col % 16));
        int digit = ((c.Plane1[r][col / 16] & bit) ? 1 : 0) + ((c.Plane2[r][col / 16] & bit) ? 2 : 0);
        fputc('0' + digit, f);
      }
      fputs(" }\n", f);
    }
    fputs("end\n\n", f);
  }

  fputs("\n# Menus\n\n", f);
  // The levels of included files open where the menus are written, innermost last: true for
  // a level with a file of its own, false for one whose Include the reader no longer knows (a
  // file that included another before its first menu), whose menus go to the file around it.
  std::vector<bool> levels;
  std::unordered_set<std::string> written;  // the include files made so far
  auto leaveTo = [&](size_t depth) {
    while (levels.size() > depth) {
      if (levels.back()) out.closeInnermost();
      levels.pop_back();
    }
  };
  for (int m = 1; m < FlexMenuListCount; m++) {
    const MenuListEntry& menu = MenuList[m];
    const size_t depth = size_t(std::max<int16_t>(FlexMenuLevel[m], 0));
    if (menu.IncludeName) {
      // The file opened at its level, inside those around it; it holds this menu when the
      // menu is defined at that level, else it defined no menu and is written empty. A file
      // already made in this save is named again but not written again, nor are the files
      // it includes this time.
      const size_t level = size_t(std::max<int16_t>(FlexIncludeLevel[m], 1));
      leaveTo(level - 1);
      putLine(out.current(), "Include %s\n\n", menu.IncludeName);
      std::string include = dir + base + "." + menu.IncludeName;
      const bool discard = out.discarding() || !written.insert(include).second;
      out.open(discard ? discardFile(include) : createFile(include), include, discard);
      putLine(out.current(), "# Menu : %s.%s\n# Date : %s\n\n", base.c_str(), menu.IncludeName,
              date);
      if (level == depth && menu.Name) {
        while (levels.size() + 1 < level) levels.push_back(false);
        levels.push_back(true);
      } else {
        out.closeInnermost();
      }
    }
    leaveTo(depth);
    while (levels.size() < depth) levels.push_back(false);
    if (!menu.Name) continue;
    putLine(out.current(), "Menu %s, %s\n", menu.Name, DisplayList[menu.Screen].Name);
    SaveMenuMenu(out.current(), menu.First);
  }
  while (out.files.size() > 1) out.closeInnermost();
  fputs("end\n", out.current());
  out.closeInnermost();
  out.commit();
}
