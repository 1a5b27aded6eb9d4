// The entries of desktop reels and of the whole desktop: a reel entry holds the clip entries
// of one reel with the reel's number, name and scroll offset; a desktop entry holds the
// reel entries of reels 17 down to 0. Both are taken from the desktop as it stands when they
// are built and put the clips back on restore.
#pragma once

#include "cliplib/collectionEntry.h"

class ReelEntry : public CollectionEntry {
 public:
  // The clips of desktop reel reelNo (0 or more), in reel order.
  ReelEntry(int reelNo, const char* comment);
  ReelEntry() = default;
  ReelEntry(const ReelEntry& o, DuplicationModes mode, int shareSegments)
      : CollectionEntry(o, mode, shareSegments), reelNo(o.reelNo), scroll(o.scroll) {}
  ~ReelEntry() override;

  int whatIs() const override { return ClassIdReelEntry; }
  bool isA(int cls) const override { return cls == ClassIdReelEntry || CollectionEntry::isA(cls); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  ArchiveEntry* duplicate(DuplicationModes mode, int shareSegments) override;
  void rename(const char* text, int outside) override;
  const char* getDisplayClassName() const override { return "Reel"; }
  uint8_t getColor() const override { return 55; }
  void restoreSelected(int reel, int position, int third) override;
  void pack() override;

  // "Reel - %d Clip%s".
  void computeDescription();

  static PoClass ignitor;

  int32_t reelNo = -1;
  int32_t scroll = 0;
};

class DesktopEntry : public CollectionEntry {
 public:
  // A non-null comment captures the desktop's reels; null (the registry's creator) does not.
  explicit DesktopEntry(const char* comment = nullptr);
  DesktopEntry(const DesktopEntry& o, DuplicationModes mode, int shareSegments)
      : CollectionEntry(o, mode, shareSegments) {}
  ~DesktopEntry() override;

  int whatIs() const override { return ClassIdDesktopEntry; }
  bool isA(int cls) const override { return cls == ClassIdDesktopEntry || CollectionEntry::isA(cls); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  ArchiveEntry* duplicate(DuplicationModes mode, int shareSegments) override;
  void rename(const char* text, int outside) override;
  const char* getDisplayClassName() const override { return "Desktop"; }
  uint8_t getColor() const override { return 56; }
  void restoreSelected(int reel, int position, int third) override;
  void pack() override;

  // "Desktop - %d Reel%s".
  void computeDescription();

  static PoClass ignitor;
};

PoBase* createReelEntry();
PbError readReelEntry(PoInput& in, PoBase* obj);
PoBase* createDesktopEntry();
PbError readDesktopEntry(PoInput& in, PoBase* obj);
