/*
 * Flattens an entry tree into a table in depth-first order and works out where each entry belongs
 * in the list area. displayOf names the root, and refresh rebuilds the table through visitEntry
 * and ends in reposition, which numbers the lines and binds item numbers to those that fit from
 * firstEntry on. Scrolling changes firstEntry and lays the table out again; drawing and picking
 * look a menu item's own number up in it. The table holds bare entry pointers, so a change of the
 * tree needs a refresh before the table is used again.
 */
#include "cliplib/displayManager.h"

#include <cstdlib>

#include "cliplib/archiveEntry.h"
#include "cliplib/slate.h"
#include "model/po_stream.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/menu_draw.h"

namespace {

int32_t screenWidth() { return getgdesc(GD_XPMAX); }

bool isClip(const ArchiveEntry* e) { return e->isA(ClassIdClipEntry); }

// Moves an item by a record's offsets for the time of one drawing or pick.
class Shifted {
 public:
  // The offsets are copied, so the item goes back by the same amount whatever happens to the table
  // meanwhile. Sums are cut to 16 bits both ways, so a wrap on the way out cancels on the way
  // back.
  Shifted(MenuItemRecord* item, const DisplayLine& line) : item(item), dx(line.x), dy(line.y) {
    item->ScreenX = int16_t(item->ScreenX + dx);
    item->ScreenY = int16_t(item->ScreenY + dy);
  }
  ~Shifted() {
    item->ScreenX = int16_t(item->ScreenX - dx);
    item->ScreenY = int16_t(item->ScreenY - dy);
  }
  Shifted(const Shifted&) = delete;
  Shifted& operator=(const Shifted&) = delete;

 private:
  MenuItemRecord* item;
  int32_t dx, dy;
};

void drawEmpty() { MenuDrawItemTitle(""); }

void setTitleColours(MenuItemRecord* item, uint8_t colour) {
  item->InActiveColor = colour;
  item->ActiveColor = colour;
}

}  // namespace

DisplayManager::~DisplayManager() { free(entries); }

PbError DisplayManager::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdPoBase);
    PoBase::write(base);
  }
  // The mode and the first entry are stored; the root and the table have to be set up again with
  // displayOf and refresh after a read.
  out << int(displayMode) << int(firstEntry);
  return 0;
}

PbError DisplayManager::read(PoInput& in) {
  poClassRead(in, *this);
  int mode = displayMode, first = firstEntry;
  in >> mode >> first;
  displayMode = mode;
  // The stored index may not fit the tree shown later; reposition takes one that is out of range
  // back to 0.
  firstEntry = first;
  return 0;
}

void DisplayManager::refresh() {
  free(entries);
  entries = nullptr;
  nbEntries = 0;
  maxEntries = 0;
  if (!root) return;
  visitEntry(root, -1, 0);
  reposition();
}

// A parent is entered before its children, so table order is display order. The table grows in
// steps: the first entry makes room for 51, the 52nd for 102.
void DisplayManager::visitEntry(ArchiveEntry* entry, int parentLine, int depth) {
  if (++nbEntries > maxEntries) {
    int32_t want = nbEntries + TableStep;
    auto* p = static_cast<DisplayLine*>(realloc(entries, size_t(want) * sizeof(DisplayLine)));
    if (!p) poFatal("out of memory for %d display lines", int(want));
    entries = p;
    maxEntries = want;
  }
  // An index is kept and not a pointer, because the recursive calls may move the table.
  const int32_t self = nbEntries - 1;
  entries[self] = DisplayLine{entry, depth, 0, 0, 0, 0, -1, parentLine};
  if (!entry->expanded) return;
  ArchiveEntryIterator* it = entry->getChildren();
  if (!it) return;
  // In mode 1 a clip's children keep the clip's own depth, so they continue its tile row instead
  // of opening an indented one.
  const int childDepth = displayMode == 1 && isClip(entry) ? depth : depth + 1;
  while (ArchiveEntry* child = it->getNext()) visitEntry(child, self, childDepth);
  delete it;
}

// Works in two passes: line numbers for the whole table, which scrolling needs, then places and
// item numbers from firstEntry down to the bottom of the area. Entries outside that range keep
// item number -1.
void DisplayManager::reposition() {
  if (firstEntry < 0 || firstEntry >= nbEntries) firstEntry = 0;
  if (nbEntries == 0) return;
  if (displayMode == 0) {
    int32_t line = 0, cls = -1;
    for (int32_t i = 0; i < nbEntries; ++i) {
      DisplayLine& r = entries[i];
      if (r.depth == 1 && r.entry->whatIs() != cls) {
        ++line;
        cls = r.entry->whatIs();
      }
      r.firstLine = r.lastLine = line++;
      r.itemNumber = -1;
    }
    int32_t y = AreaTop, reference = entries[firstEntry].firstLine, next = FirstLineItem;
    for (int32_t i = firstEntry; i < nbEntries; ++i) {
      DisplayLine& r = entries[i];
      if (r.firstLine != reference) {
        y -= (r.firstLine - reference) * LineHeight;
        reference = r.firstLine;
      }
      // y is the line's upper edge, so a line that starts inside the area is bound even if its
      // lower edge falls outside. Counting from 1010, the 32nd line has its top at 235 and its
      // offset at 210, below 221: displayEntry clips it and getLastDisplayedLine leaves it out.
      if (y < AreaBottom) break;
      r.x = r.depth * Indent + AreaLeft;
      r.y = y - LineHeight;
      r.itemNumber = next++;
    }
  } else if (displayMode == 1) {
    const int32_t width = screenWidth();
    int32_t line = 0, cls = -1, lastDepth = 0, inRow = 0;
    for (int32_t i = 0; i < nbEntries; ++i) {
      DisplayLine& r = entries[i];
      // A row's eight lines are added when the row closes, so its tiles share one firstLine. A
      // change of depth closes an open row.
      if (r.depth != lastDepth && inRow) {
        line += TileLines;
        inRow = 0;
      }
      if (r.depth == 1 && r.entry->whatIs() != cls) {
        ++line;
        cls = r.entry->whatIs();
      }
      lastDepth = r.depth;
      r.itemNumber = -1;
      if (isClip(r.entry)) {
        // On a screen 1280 wide, tiles at depth 1 start at 239, 475, 711 and 947; a fifth at 1183
        // would reach 1408, so it opens a new row at 239.
        int32_t x = r.depth * Indent + inRow * TileStep + AreaLeft;
        if (x + TileWidth >= width) {
          line += TileLines;
          inRow = 0;
          x = r.depth * Indent + AreaLeft;
        }
        r.firstLine = line;
        r.lastLine = line + TileLines - 1;
        r.x = x;
        ++inRow;
      } else {
        if (inRow) {
          line += TileLines;
          inRow = 0;
        }
        r.x = r.depth * Indent + AreaLeft;
        r.firstLine = r.lastLine = line++;
      }
    }
    int32_t y = AreaTop, reference = entries[firstEntry].firstLine, tile = 0, next = FirstLineItem;
    for (int32_t i = firstEntry; i < nbEntries; ++i) {
      DisplayLine& r = entries[i];
      const bool clip = isClip(r.entry);
      if (r.firstLine != reference) {
        y -= (r.firstLine - reference) * LineHeight;
        reference = r.firstLine;
        if (clip && i > 0 && !isClip(entries[i - 1].entry)) y -= 11;
      }
      if (y < AreaBottom) break;
      if (clip) {
        // A tile row takes 8 * 25 = 200 units, so an offset of 189 leaves 11 before the next row.
        // The step above takes off the same 11 where a row follows a text line.
        r.y = y - 189;
        r.itemNumber = tile++;
      } else {
        r.y = y - LineHeight;
        r.itemNumber = next++;
      }
    }
  } else {
    // In any other mode nothing is bound, so findEntry gives -1 for each item and nothing is drawn
    // or picked.
    for (int32_t i = 0; i < nbEntries; ++i) entries[i].itemNumber = -1;
  }
}

void DisplayManager::setDisplayMode(int mode) {
  refresh();
  if (mode == displayMode) return;
  displayMode = mode;
  refresh();
  // Both modes list the entries in the same order, so firstEntry still names the same entry and
  // its line is looked up in the new layout.
  const int line = nbEntries ? entries[firstEntry].firstLine : 0;
  // No entry found can equal -1, so setFirstDisplayedLine does not return early and the new mode
  // is drawn.
  firstEntry = -1;
  setFirstDisplayedLine(line);
}

int DisplayManager::getNbLines() const { return nbEntries ? entries[nbEntries - 1].lastLine + 1 : 0; }

int DisplayManager::getFirstDisplayedLine() const {
  return firstEntry >= 0 && firstEntry < nbEntries ? entries[firstEntry].firstLine : 0;
}

int DisplayManager::getLastDisplayedLine() const {
  if (firstEntry < 0 || firstEntry >= nbEntries) return 0;
  int32_t last = firstEntry;
  for (int32_t i = firstEntry + 1; i < nbEntries && entries[i].itemNumber != -1; ++i) last = i;
  const DisplayLine& r = entries[last];
  return r.y < AreaBottom ? r.firstLine - 1 : r.lastLine;
}

// A line beyond either end is clamped. The first entry whose lastLine reaches the line is taken,
// so a blank line leads to the entry below it, and any line of a tile row to the row's first tile.
int DisplayManager::findEntry(int line) const {
  if (nbEntries == 0) return -1;
  if (line < 0) line = 0;
  if (line > entries[nbEntries - 1].lastLine) line = entries[nbEntries - 1].lastLine;
  for (int32_t i = 0; i < nbEntries; ++i)
    if (entries[i].lastLine >= line) return i;
  return -1;
}

int DisplayManager::findEntry(const MenuItemRecord* item) const {
  // Records that are not shown carry -1: no item number below 0 binds to one.
  if (!item || item->OwnValue < 0) return -1;
  for (int32_t i = 0; i < nbEntries; ++i)
    if (entries[i].itemNumber == item->OwnValue) return i;
  return -1;
}

void DisplayManager::setFirstDisplayedLine(int line) {
  int32_t found = nbEntries ? findEntry(line) : 0;
  if (found < 0) found = 0;
  if (found == firstEntry) return;
  firstEntry = found;
  refresh();
  CursorChange(0);
  MenuDisplay();
  CursorChange(1);
}

void DisplayManager::move(MenuItemRecord* item, int direction) {
  const int32_t before = firstEntry;
  // Each trial start is laid out at once, because getLastDisplayedLine reads the places and item
  // numbers of the current layout.
  auto firstAt = [this](int line) {
    int32_t i = findEntry(line);
    firstEntry = i < 0 ? 0 : i;
    reposition();
  };
  if (nbEntries > 0) {
    switch (direction) {
      // Page back looks for the start whose last whole line is the one above the old start: with
      // 31 whole lines in view, a start at 40 becomes 9, showing 9 to 39. Tile rows can make the
      // first loop go too far, which the second corrects.
      case 0: {
        const int first = getFirstDisplayedLine();
        const int target = first - 1;
        int line = first;
        while (line > 0 && getLastDisplayedLine() > target) firstAt(--line);
        while (line < first && getLastDisplayedLine() < target) firstAt(++line);
        break;
      }
      // A line cut by the bottom was not counted as displayed, so it comes first on the next page.
      case 1: firstAt(getLastDisplayedLine() + 1); break;
      // Going up until the line belongs to another entry crosses blank lines and whole tile rows.
      case 2: {
        int line = getFirstDisplayedLine();
        while (line > 0 && findEntry(line) == before) --line;
        firstAt(line);
        break;
      }
      case 3: firstAt(entries[firstEntry].lastLine + 1); break;
      default: break;
    }
  }
  if (item) item->Status = 0;
  // firstAt has already laid the table out for the new start, so the redraw needs no refresh.
  if (firstEntry == before) {
    if (bell) bell();
    else ringbell();
    MenuUpdateItem(item, 1);
  } else {
    CursorChange(0);
    MenuDisplay();
    CursorChange(1);
  }
}

// The rectangle is the place Shifted would give the item. When no entry is bound the outputs are
// left untouched.
ArchiveEntry* DisplayManager::getEntry(const MenuItemRecord* item, int* x, int* y, int* width, int* height) const {
  const int i = findEntry(item);
  if (i < 0) return nullptr;
  if (x) *x = item->ScreenX + entries[i].x;
  if (y) *y = item->ScreenY + entries[i].y;
  if (width) *width = item->Width;
  if (height) *height = item->Height;
  return entries[i].entry;
}

void DisplayManager::setScreenMask() { scrmask(AreaLeft, Screencoord(screenWidth()), AreaBottom, AreaTop); }

void DisplayManager::displayEntry(MenuItemRecord* item, int column) {
  const int i = findEntry(item);
  if (i < 0) return;
  const DisplayLine& r = entries[i];
  ArchiveEntry* entry = r.entry;
  Shifted shifted(item, r);
  // MenuDrawItemTitle takes no item, so the item is passed through the global MenuItem, which is
  // put back at the end.
  MenuItemRecord* previous = MenuItem;
  MenuItem = item;
  Screencoord mask[4];
  // Tested after the shift: the mask is needed for an item that reaches below the area, such as a
  // cut last line.
  const bool masked = item->ScreenY < AreaBottom;
  if (masked) {
    getscrmask(&mask[0], &mask[1], &mask[2], &mask[3]);
    setScreenMask();
  }
  switch (column) {
    case 0: {
      const uint8_t normal = item->InActiveColor;
      if (displayMode == 1 && r.parentLine >= 0 && isClip(entries[r.parentLine].entry))
        setTitleColours(item, entries[r.parentLine].entry->getColor());
      drawEmpty();
      setTitleColours(item, normal);
      break;
    }
    case 1:
      item->Status = entry->selected ? 1 : 0;
      drawEmpty();
      break;
    case 2:
      if (Slate* s = entry->getSlate())
        s->displayProxy(s->getProxyIndex(), item->ScreenX, item->ScreenY, item->Width, item->Height);
      break;
    case 3:
      setTitleColours(item, entry->getColor());
      drawEmpty();
      break;
    case 4: MenuDrawItemTitle(entry->getDisplayName()); break;
    case 5: {
      const char* d = entry->getDescription();
      MenuDrawItemTitle(d ? d : "");
      break;
    }
    case 6: {
      char date[Slate::DateSize];
      Slate::getDate(entry->getCreationDate(), date);
      MenuDrawItemTitle(date);
      break;
    }
    case 7:
      // The iterator is asked for to learn whether there are children; without them no sign is
      // drawn.
      if (ArchiveEntryIterator* it = entry->getChildren()) {
        setTitleColours(item, uint8_t(entry->getChildrenSelectionColor()));
        const int16_t titleX = item->TitleX;
        if (item->Status) {
          item->TitleX = int16_t(item->TitleX + 13);
          frontbuffer(TRUE);
          backbuffer(TRUE);
        }
        MenuDrawItemTitle(entry->expanded ? "-" : "+");
        item->TitleX = titleX;
        delete it;
      }
      break;
    case 8: drawEmpty(); break;
    default: break;
  }
  if (masked) scrmask(mask[0], mask[1], mask[2], mask[3]);
  MenuItem = previous;
}

void DisplayManager::pickEntry(MenuItemRecord* item, int column) {
  const int i = findEntry(item);
  if (i < 0) return;
  MenuItemRecord* picked = PickItem;
  PickItem = item;
  {
    Shifted shifted(item, entries[i]);
    // An item cut by the bottom of the area is drawn but cannot be picked.
    if (item->ScreenY >= AreaBottom) {
      if (column != 7) {
        MenuPickRect();
      } else if (ArchiveEntryIterator* it = entries[i].entry->getChildren()) {
        MenuPickRect();
        delete it;
      }
    }
  }
  PickItem = picked;
}

PoBase* createDisplayManager() { return new DisplayManager; }
PbError readDisplayManager(PoInput& in, PoBase* obj) {
  return static_cast<DisplayManager*>(obj)->DisplayManager::read(in);
}
PoClass DisplayManager::ignitor(ClassIdDisplayManager, "DisplayManager", createDisplayManager, readDisplayManager,
                                ClassIdDisplayManager);
