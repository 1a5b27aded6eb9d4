// One archive on one archiving device. The header area holds, back to back from position 0,
// a 2048-byte header data segment (the ArchiveHeader), the contents data segment (the table
// of contents, the block allocation table and the root object) and the slate segment; the
// segment area holds the segments' data from the first blocks the table records. Every
// operation reports through a VkStatus (Archive::status), never through the shell's Error.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "cliplib/archiveSeg.h"
#include "model/po_container.h"
#include "model/vk.h"

class DeviceData;
class Slate;

constexpr float ARCHIVE_FORMAT_VERSION = 3.5f;
constexpr uint32_t ArchiveHeaderSegSize = 2048;

class ArchiveHeader : public PoBase {
 public:
  ArchiveHeader() : ArchiveHeader(0, 0, 0, nullptr, nullptr, nullptr) {}
  ArchiveHeader(long width, long height, long depth, const char* name, const char* description,
                const char* comment);
  int whatIs() const override { return ClassIdArchiveHeader; }
  bool isA(int cls) const override { return cls == ClassIdArchiveHeader || PoBase::isA(cls); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  static PoClass ignitor;

  PbUId id;
  PoString name, description, comment;
  int32_t creationDate;
  float version = ARCHIVE_FORMAT_VERSION;
  int32_t width, height, depth;
  uint32_t contentsSize = 0;
};

class ArchiveTOC : public PoBase {
 public:
  ArchiveTOC();
  ~ArchiveTOC() override;
  ArchiveTOC(const ArchiveTOC&) = delete;
  ArchiveTOC& operator=(const ArchiveTOC&) = delete;

  bool isDirty() const override;
  void reset() override;
  int whatIs() const override { return ClassIdArchiveTOC; }
  bool isA(int cls) const override { return cls == ClassIdArchiveTOC || PoBase::isA(cls); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  void addSegment(ArchiveSeg* seg);
  void removeSegment(ArchiveSeg* seg);
  ArchiveSeg* getSegment(const PbUId& id) const;
  void allocEntries(int32_t n);
  void updateSlates(ArchivingDevice& device);
  VkStatus writeSlates(ArchivingDevice& device);
  VkStatus readSlates(ArchivingDevice& device);

  int32_t getCapacity() const { return capacity; }
  int32_t getNbSlates() const { return nbSlates; }
  const int32_t* getSlateIndex() const { return slateIndex; }
  DeviceData* getSlateDevData() const { return slateDevData; }

  static PoClass ignitor;

  ArchiveSeg** entries = nullptr;
  PoAvlTree tree;
  int32_t capacity = 0;
  int32_t nbEntries = 0;

 private:
  void clearEntries();

  Slate** slates = nullptr;
  int32_t* slateIndex = nullptr;
  int32_t slateIndexSize = 0;  // entries of slateIndex, the segment count when it was made
  DeviceData* slateDevData = nullptr;
  int32_t nbSlates = 0;
};

class ArchiveBAT : public PoBase {
 public:
  explicit ArchiveBAT(uint32_t nbBlocks = 0) : nbBlocks(nbBlocks) {}
  ~ArchiveBAT() override { delete[] map; }
  ArchiveBAT(const ArchiveBAT&) = delete;
  ArchiveBAT& operator=(const ArchiveBAT&) = delete;

  int whatIs() const override { return ClassIdArchiveBAT; }
  bool isA(int cls) const override { return cls == ClassIdArchiveBAT || PoBase::isA(cls); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  VkStatus findFreeBlocks(uint32_t n, uint32_t& first) const;
  // n blocks right after the last used one, for devices that only append.
  VkStatus findBlocksAfterLast(uint32_t n, uint32_t& first) const;
  void markBlocks(uint32_t first, uint32_t count, int value);

  uint32_t getNbBlocks() const { return nbBlocks; }
  uint32_t getMapSize() const { return mapSize; }
  const uint8_t* getMap() const { return map; }

  static PoClass ignitor;

 private:
  uint32_t nbBlocks;
  uint32_t mapSize = 0;
  uint8_t* map = nullptr;
};

using ArchiveProgress = void (*)(const char* format, ...);

class Archive {
 public:
  enum StatusCodes {
    STATUS_DEVICE = 101,
    STATUS_INCOMPATIBLE = 102,
    STATUS_SPACE = 103,
    STATUS_NOT_ON_ARCHIVE = 105,
    STATUS_ABORTED = 109,
    STATUS_MEMORY = 110,
    STATUS_TOO_LONG = 111,  // the name, description or comment does not fit the header
  };

  static Archive* format(ArchivingDevice& device, long width, long height, long depth, const char* name,
                         const char* description, const char* comment, long capacity, PoBase* root);
  static Archive* open(ArchivingDevice& device, long width, long height, long depth, int full);
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  VkStatus update();
  int isDirty() const;
  VkStatus load(ArchiveSeg** segs, int n, ArchiveProgress progress);
  VkStatus add(ArchiveSeg** segs, int n, ArchiveProgress progress);
  VkStatus remove(ArchiveSeg* seg);
  VkStatus findFreeBlocks(uint32_t n, uint32_t& first) const;
  void markBlocks(uint32_t first, uint32_t count, int value);
  // Gives back the run of a wiped segment. The archive on the device lists the segment until
  // an update has written it without, so the run stays used until then and no add can write
  // over pictures that archive still refers to.
  void releaseBlocks(uint32_t first, uint32_t count);

  PbUId getId() const { return header->id; }
  long getCreationDate() const { return header->creationDate; }
  const char* getName() const { return header->name.text(); }
  const char* getDescription() const { return header->description.text(); }
  const char* getComment() const { return header->comment.text(); }
  const char* getDisplayName() const;
  void getFrameSize(long& width, long& height, long& depth) const;
  void rename(const char* name) { header->name = name; }
  void setComment(const char* comment) { header->comment = comment; }

  ArchivingDevice& getDevice() const { return device; }
  ArchiveHeader* getHeader() const { return header; }
  ArchiveTOC* getTOC() const { return toc; }
  ArchiveBAT* getBAT() const { return bat; }
  PoBase* getRoot() const { return root; }

  static VkStatus status;

  ArchivingDevice& device;
  ArchiveHeader* header = nullptr;
  ArchiveTOC* toc = nullptr;
  ArchiveBAT* bat = nullptr;
  PoBase* root = nullptr;

 private:
  explicit Archive(ArchivingDevice& device) : device(device) {}
  void doFormat(long width, long height, long depth, const char* name, const char* description,
                const char* comment, long capacity, PoBase* root);
  void doOpen(long width, long height, long depth, int full);
  VkStatus writeBack();
  bool writePass(ArchiveSeg** segs, int from, int to, int cls, uint32_t* plannedFirst, uint32_t* plannedCount,
                 int n, ArchiveProgress progress);

  std::vector<std::pair<uint32_t, uint32_t>> released;  // runs wiped since the last update
};

class ArchiveCache {
 public:
  explicit ArchiveCache(Archive& archive) : archive(archive) {}
  ~ArchiveCache() { delete[] segs; }
  ArchiveCache(const ArchiveCache&) = delete;
  ArchiveCache& operator=(const ArchiveCache&) = delete;

  void put(ArchiveSeg* seg);
  ArchiveSeg* find(const PbUId& id) const;
  VkStatus flush(ArchiveProgress progress);
  VkStatus grab(ArchiveProgress progress);

  int32_t getNbSegs() const { return nbSegs; }
  int32_t getCapacity() const { return capacity; }
  ArchiveSeg* getSeg(int32_t i) const { return i >= 0 && i < nbSegs ? segs[i] : nullptr; }

 private:
  Archive& archive;
  ArchiveSeg** segs = nullptr;
  int32_t nbSegs = 0;
  int32_t capacity = 0;
  // The first segment put under each identity, by identity (a segment's identity is set
  // when it is made): open addressing over a power of two slots at most half full.
  static size_t hashOf(const PbUId& id) {
    uint64_t h = ((uint64_t(uint32_t(id.host())) << 32) | uint32_t(id.seconds())) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(uint32_t(id.microseconds())) * 0xC2B2AE3D27D4EB4Full;
    return size_t(h ^ (h >> 29));
  }
  void index(ArchiveSeg* seg);
  std::vector<ArchiveSeg*> byId;
  size_t nbIds = 0;
};
