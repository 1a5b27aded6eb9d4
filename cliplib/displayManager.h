// The browser state of one archive catalogue: the expanded entry tree as a table of lines,
// laid out in the list area as a list (mode 0) or with clips as tiles (mode 1), bound to the
// menu items whose number (their own value in the menu description) matches a shown line:
// lines from 100, tiles from 0. The list rows draw and pick their column of a line through
// it, with the item shifted to the line's place and put back afterwards.
#pragma once

#include <cstdint>

#include "model/po_base.h"
#include "shell/menu.h"

class ArchiveEntry;

struct DisplayLine {
  ArchiveEntry* entry;  // not referenced
  int32_t depth;
  int32_t firstLine;
  int32_t lastLine;
  int32_t x;  // offsets added to an item's position to place it on this record
  int32_t y;
  int32_t itemNumber;  // -1 while not shown
  int32_t parentLine;  // -1 for the root
};

class DisplayManager : public PoBase {
 public:
  // The list area (GL window coordinates, y upwards) and its grid.
  static constexpr int32_t AreaLeft = 201, AreaTop = 1010, AreaBottom = 221;
  static constexpr int32_t LineHeight = 25, Indent = 38, TileLines = 8, TileStep = 236, TileWidth = 225;
  static constexpr int32_t FirstLineItem = 100;
  static constexpr int32_t TableStep = 50;

  DisplayManager() = default;
  DisplayManager(const DisplayManager&) = delete;
  DisplayManager& operator=(const DisplayManager&) = delete;
  ~DisplayManager() override;

  int whatIs() const override { return ClassIdDisplayManager; }
  bool isA(int cls) const override { return cls == ClassIdDisplayManager || PoBase::isA(cls); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  void displayOf(ArchiveEntry* entry) { root = entry; }
  void refresh();
  int getDisplayMode() const { return displayMode; }
  void setDisplayMode(int mode);
  int getNbLines() const;
  int getFirstDisplayedLine() const;
  int getLastDisplayedLine() const;
  void setFirstDisplayedLine(int line);
  // 0 page back, 1 page forward, 2 line back, 3 line forward; the bell when nothing moves.
  void move(MenuItemRecord* item, int direction);
  int findEntry(const MenuItemRecord* item) const;
  int findEntry(int line) const;
  ArchiveEntry* getEntry(const MenuItemRecord* item, int* x, int* y, int* width, int* height) const;
  void displayEntry(MenuItemRecord* item, int column);
  void pickEntry(MenuItemRecord* item, int column);
  static void setScreenMask();
  void visitEntry(ArchiveEntry* entry, int parentLine, int depth);
  void reposition();

  int32_t getFirstEntry() const { return firstEntry; }
  int32_t getNbEntries() const { return nbEntries; }
  const DisplayLine* getLine(int32_t i) const { return i >= 0 && i < nbEntries ? &entries[i] : nullptr; }
  ArchiveEntry* getRoot() const { return root; }

  // What rings the bell (the screen's bell unless a test counts them).
  static inline void (*bell)() = nullptr;
  static PoClass ignitor;

 private:
  int32_t displayMode = 1;
  int32_t firstEntry = 0;
  ArchiveEntry* root = nullptr;
  int32_t nbEntries = 0;
  int32_t maxEntries = 0;
  DisplayLine* entries = nullptr;
};

PoBase* createDisplayManager();
PbError readDisplayManager(PoInput& in, PoBase* obj);
