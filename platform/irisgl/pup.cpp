// Pop-up menus of IRIS GL, drawn by the layer in the pop-up planes. A menu text holds entries
// separated by "|"; in an entry "%t" makes it the title, "%xN" gives it the value N (by
// default entries are numbered from 1, the title not counted), "%l" draws a line under it
// and "%m" opens the sub-menu given as the next argument. dopup shows the menu at the
// cursor and runs a modal loop on the event input: the entry under the cursor when the
// mouse button is released is the result (-1: none). When no button is held at the call,
// the menu stays up until a button is pressed and released. Pop-up colours are indices of
// the pop-up planes: 1 the menu, 2 text and borders, 3 the highlighted entry.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/irisgl/fmprivate.h"
#include "platform/irisgl/internal.h"

namespace {

using namespace irisgl::detail;

struct Entry {
  std::string text;
  int32_t value = 0;
  bool title = false;
  bool line = false;
  bool grey = false;
  int32_t sub = 0;
};

struct Menu {
  std::vector<Entry> entries;
  int32_t numbered = 0;  // entries that are not titles
};

std::map<int32_t, Menu> Menus;
int32_t NextMenu = 1;

constexpr int EntryHeight = 18;
constexpr int Margin = 8;
constexpr int ArrowRoom = 14;
constexpr Colorindex MenuColour = 1, TextColour = 2, HighlightColour = 3;

// Parses "a|b%x5|c%l|d%m" into entries, taking %m sub-menus from the arguments.
void addEntries(Menu& menu, const char* text, va_list ap) {
  if (!text) return;
  std::vector<std::string> pieces;
  std::string all = text;
  for (size_t start = 0;;) {
    size_t bar = all.find('|', start);
    pieces.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();  // a closing "|"
  for (const std::string& piece : pieces) {
    Entry e;
    bool valueGiven = false;
    std::string shown;
    for (size_t i = 0; i < piece.size(); ++i) {
      if (piece[i] == '%' && i + 1 < piece.size()) {
        char c = piece[i + 1];
        if (c == 't') { e.title = true; ++i; continue; }
        if (c == 'l') { e.line = true; ++i; continue; }
        if (c == 'm') { e.sub = va_arg(ap, int32_t); ++i; continue; }
        if (c == 'x') {
          char* end = nullptr;
          long v = std::strtol(piece.c_str() + i + 2, &end, 10);
          if (end != piece.c_str() + i + 2) {
            e.value = int32_t(v);
            valueGiven = true;
            i = size_t(end - piece.c_str()) - 1;
            continue;
          }
        }
      }
      shown += piece[i];
    }
    while (!shown.empty() && std::isspace(static_cast<unsigned char>(shown.back())))
      shown.pop_back();
    while (!shown.empty() && std::isspace(static_cast<unsigned char>(shown.front())))
      shown.erase(shown.begin());
    e.text = shown;
    if (!e.title) {
      ++menu.numbered;
      if (!valueGiven) e.value = menu.numbered;
    }
    menu.entries.push_back(e);
  }
}

fmfonthandle menuFont() {
  static fmfonthandle font = nullptr;
  if (!font) {
    fminit();
    if (fmfonthandle base = fmfindfont("DejaVuSans")) font = fmscalefont(base, 13);
  }
  return font;
}

// An open menu level on the screen, in screen pixels.
struct Level {
  int32_t menu;
  int x, y, w, h;   // lower left corner and size
  int hover = -1;   // entry under the cursor
};

int menuWidth(const Menu& m) {
  int w = 0;
  bool anySub = false;
  for (const Entry& e : m.entries) {
    w = std::max(w, int(fmgetstrwidth(menuFont(), e.text.c_str())));
    anySub |= e.sub != 0;
  }
  return w + 2 * Margin + (anySub ? ArrowRoom : 0);
}

Level place(int32_t id, int x, int top) {
  const Menu& m = Menus[id];
  Level l{id, 0, 0, menuWidth(m), int(m.entries.size()) * EntryHeight + 2};
  l.x = std::clamp(x, 0, std::max(0, screenWidth() - l.w));
  l.y = std::clamp(top - l.h, 0, std::max(0, screenHeight() - l.h));
  return l;
}

// Entry index under the screen point, or -1.
int entryAt(const Level& l, int px, int py) {
  if (px < l.x || px >= l.x + l.w || py < l.y + 1 || py >= l.y + l.h - 1) return -1;
  return (l.y + l.h - 2 - py) / EntryHeight;
}

bool selectable(const Entry& e) { return !e.title && !e.grey && e.sub == 0; }

void drawLevel(const Level& l) {
  const Menu& m = Menus[l.menu];
  Window* w = current();
  int ox = w ? w->x : 0, oy = w ? w->y : 0;
  int x0 = l.x - ox, y0 = l.y - oy, x1 = x0 + l.w - 1, y1 = y0 + l.h - 1;
  color(MenuColour);
  rectfi(x0, y0, x1, y1);
  color(TextColour);
  recti(x0, y0, x1, y1);
  for (size_t i = 0; i < m.entries.size(); ++i) {
    const Entry& e = m.entries[i];
    int top = y1 - 1 - int(i) * EntryHeight, bottom = top - EntryHeight + 1;
    if (int(i) == l.hover && !e.title && !e.grey) {
      color(HighlightColour);
      rectfi(x0 + 1, bottom, x1 - 1, top);
    }
    color(e.grey ? HighlightColour : TextColour);
    int tw = fmgetstrwidth(menuFont(), e.text.c_str());
    cmov2i(e.title ? x0 + (l.w - tw) / 2 : x0 + Margin, bottom + 5);
    fmprstr(e.text.c_str());
    if (e.title || e.line) {
      color(TextColour);
      move2i(x0, bottom);
      draw2i(x1, bottom);
    }
    if (e.sub) {
      Icoord arrow[3][2] = {
          {x1 - 10, bottom + 4}, {x1 - 10, top - 4}, {x1 - 4, (top + bottom) / 2}};
      polf2i(3, arrow);
    }
  }
}

}  // namespace

int32_t newpup() {
  int32_t id = NextMenu++;
  Menus[id] = Menu{};
  return id;
}

int32_t defpup(const char* text, ...) {
  int32_t id = newpup();
  va_list ap;
  va_start(ap, text);
  addEntries(Menus[id], text, ap);
  va_end(ap);
  return id;
}

void addtopup(int32_t menu, const char* text, ...) {
  auto it = Menus.find(menu);
  if (it == Menus.end()) return;
  va_list ap;
  va_start(ap, text);
  addEntries(it->second, text, ap);
  va_end(ap);
}

void freepup(int32_t menu) { Menus.erase(menu); }

void setpup(int32_t menu, int32_t entry, int32_t mode) {
  auto it = Menus.find(menu);
  if (it == Menus.end()) return;
  // Entries are numbered from 1 as their default values, the title not counted.
  int32_t n = 0;
  for (Entry& e : it->second.entries) {
    if (e.title) continue;
    if (++n == entry) e.grey = (mode & PUP_GREY) != 0;
  }
}

int32_t dopup(int32_t menu) {
  if (!Menus.count(menu) || !current()) return -1;
  // The layer's own drawing must leave no trace in the program's state or its objects.
  Window* win = current();
  DrawState saved = win->ds;
  auto keepRecord = recordHook;
  auto keepPick = pickHook;
  recordHook = nullptr;
  pickHook = nullptr;
  fmfonthandle keepFont = fmCurrent();
  fmsetfont(menuFont());
  int sw = screenWidth(), sh = screenHeight();
  std::vector<uint8_t> under(size_t(sw) * size_t(sh));
  readPlane(Plane::Pup, 0, 0, sw, sh, under.data());

  // The state as it is; the loop takes in input once a pass, so that each change of the
  // input (from the window system or a replay script) is seen.
  auto pointer = [&](int& x, int& y) {
    x = int(valuatorValue(MOUSEX));
    y = int(valuatorValue(MOUSEY));
  };
  auto anyButton = [] {
    return valuatorValue(LEFTMOUSE) || valuatorValue(MIDDLEMOUSE) || valuatorValue(RIGHTMOUSE);
  };
  int px, py;
  pointer(px, py);
  std::vector<Level> levels;
  {
    const Menu& m = Menus[menu];
    int first = 0;
    while (first < int(m.entries.size()) && m.entries[first].title) ++first;
    Level l = place(menu, px - menuWidth(m) / 2, py + first * EntryHeight + EntryHeight / 2 + 1);
    levels.push_back(l);
  }
  bool down = anyButton();
  int32_t result = -1;
  for (;;) {
    pointer(px, py);
    // The deepest level under the cursor follows it; a sub-menu opens beside its entry.
    int k = int(levels.size()) - 1;
    while (k >= 0 && entryAt(levels[k], px, py) < 0) --k;
    if (k >= 0) {
      int e = entryAt(levels[k], px, py);
      const Menu& m = Menus[levels[k].menu];
      levels[k].hover = e < int(m.entries.size()) ? e : -1;
      const Entry* entry = levels[k].hover >= 0 ? &m.entries[levels[k].hover] : nullptr;
      bool subOpen = k + 1 < int(levels.size()) && entry && levels[k + 1].menu == entry->sub;
      if (!subOpen) {
        levels.resize(k + 1);
        if (entry && entry->sub && !entry->grey && Menus.count(entry->sub)) {
          int top = levels[k].y + levels[k].h - 1 - levels[k].hover * EntryHeight;
          levels.push_back(place(entry->sub, levels[k].x + levels[k].w - 2, top + 1));
        }
      }
    } else {
      levels.back().hover = -1;
    }

    writePlane(Plane::Pup, 0, 0, sw, sh, under.data());
    drawmode(PUPDRAW);
    writemask(0xffff);
    Window* w = current();
    viewport(0, Screencoord(w->width - 1), 0, Screencoord(w->height - 1));
    scrmask(0, Screencoord(w->width - 1), 0, Screencoord(w->height - 1));
    mmode(MSINGLE);
    ortho2(-0.5f, w->width - 0.5f, -0.5f, w->height - 0.5f);
    for (const Level& l : levels) drawLevel(l);
    present();

    bool now = anyButton();
    if (down && !now) {
      pointer(px, py);
      k = int(levels.size()) - 1;
      while (k >= 0 && entryAt(levels[k], px, py) < 0) --k;
      if (k >= 0) {
        const Menu& m = Menus[levels[k].menu];
        int e = entryAt(levels[k], px, py);
        if (e < int(m.entries.size()) && selectable(m.entries[e])) result = m.entries[e].value;
      }
      break;
    }
    down = now;
    // One change of the input a pass; the end of a replay script closes the menu.
    if (replayActive()) {
      if (!irisgl::replayAdvance()) break;
    } else if (!pollInput(true)) {
      break;
    }
  }

  writePlane(Plane::Pup, 0, 0, sw, sh, under.data());
  win->ds = saved;
  fmRestore(keepFont);
  recordHook = keepRecord;
  pickHook = keepPick;
  markChanged();
  present();
  return result;
}
