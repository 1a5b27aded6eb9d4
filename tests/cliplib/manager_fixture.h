// Archive managers over real clips on the desktop reels and real clip-library files in the
// volume's scratch clip directory: every frame's reference count compared with the holders a
// test knows of (the desktop's frame entries and the library's catalogued clips), progress
// texts collected, and the clip-management error caught with its text.
#pragma once

#include <cstdarg>
#include <set>
#include <string>
#include <vector>

#include "cliplib/archiveManager.h"
#include "cliplib/clipLibDevice.h"
#include "cliplib/clipLibMgt.h"
#include "cliplib/clipServer.h"
#include "cliplib/cliplib.h"
#include "base/neighbours.h"
#include "entry_fixture.h"
#include "base/error.h"
#include "zevezazave/frameRefMap.h"

// A device held in memory with a speed of the test's choosing; counts the seeks that write.
class SpeedDevice : public MemArchivingDevice {
 public:
  explicit SpeedDevice(int speed) : speed(speed) {}
  int getSpeed() override { return speed; }
  int writes() const {
    int n = 0;
    for (const Seek& s : seeks) n += s.type == IO_WRITE;
    return n;
  }
  int reads() const {
    int n = 0;
    for (const Seek& s : seeks) n += s.type == IO_READ;
    return n;
  }
  int speed;
};

class ManagerFixture : public EntryFixture {
 protected:
  void SetUp() override {
    EntryFixture::SetUp();
    progress().clear();
  }

  static std::vector<std::string>& progress() {
    static std::vector<std::string> log;
    return log;
  }
  static void logProgress(const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    progress().push_back(text);
  }

  // The references the desktop's records hold on a frame: one per frame entry.
  static int desktopHolders(int32_t frame) {
    int n = 0;
    for (int16_t r = 0; r < ReelCount; ++r)
      for (int16_t c = 0; c < Reel[r].ClipCount; ++c)
        for (int32_t i = 0; i < Clip[r][c]->Frames; ++i) n += Clip[r][c]->Frame[i].No == frame;
    return n;
  }
  // Every picture frame's count, in frame order.
  static std::vector<int32_t> counts() {
    std::vector<int32_t> c;
    for (int32_t f = FramesDataFrames; f < FramesTotal; ++f) c.push_back(getFrameRef(f));
    return c;
  }
  // The references the segments of an open archive hold while they have their frames.
  static int segmentHolders(const Archive* archive, int32_t frame) {
    int n = 0;
    const ArchiveTOC* toc = archive ? archive->getTOC() : nullptr;
    for (int32_t i = 0; toc && i < toc->nbEntries; ++i)
      if (toc->entries[i] && toc->entries[i]->isA(ClassIdVideoArchiveSeg)) {
        auto* seg = static_cast<const VideoArchiveSeg*>(toc->entries[i]);
        for (int32_t k = 0; seg->frames && k < seg->nbFrames; ++k) n += seg->frames[k] == frame;
      }
    return n;
  }
  // The desktop's holders, the open archive's segments, and a reference for every frame of
  // each clip the library device keeps.
  static std::vector<int32_t> holders(const std::vector<std::vector<int32_t>>& libraryClips,
                                      const Archive* archive = nullptr) {
    std::vector<int32_t> h;
    for (int32_t f = FramesDataFrames; f < FramesTotal; ++f) {
      int n = desktopHolders(f) + segmentHolders(archive, f);
      for (const auto& clip : libraryClips)
        for (int32_t g : clip) n += g == f;
      h.push_back(n);
    }
    return h;
  }
  static std::vector<int32_t> framesOf(MoClip* clip) {
    std::vector<int32_t> f;
    ClipRecord* rec = clip->getClipStructPtr(nullptr, nullptr);
    for (int32_t i = 0; rec && i < rec->Frames; ++i) f.push_back(rec->Frame[i].No);
    return f;
  }
  // The catalog's direct children's names in order.
  static std::string names(CatalogEntry* catalog) {
    std::string s;
    for (int32_t i = 0; catalog && i < catalog->getNbEntries(); ++i)
      s += std::string(s.empty() ? "" : " ") + catalog->getEntry(i)->getDisplayName();
    return s;
  }
  static ArchiveEntry* childOf(CatalogEntry* catalog, const PbUId& id) {
    for (int32_t i = 0; i < catalog->getNbEntries(); ++i)
      if (catalog->getEntry(i)->getId() == id) return catalog->getEntry(i);
    return nullptr;
  }

  // The clip-management error's text, or "" when f raised nothing.
  template <typename F>
  static std::string jumpErrorOf(F f) {
    ClipMgtMsgBuffer[0] = '\0';
    try {
      f();
    } catch (const ErrorUnwind& e) {
      if (e.number != ClipMgtErrorNumber) return "error " + std::to_string(e.number);
      return ClipMgtMsgBuffer;
    }
    return "";
  }

  std::string libraryPath(const char* name) const { return clips + "/" + name; }
  ClipLibDevice* openLibrary(const std::string& path) {
    ClipLibDevice* d = ClipLibDevice::open(path.c_str(), 1, refMap(), 0);
    EXPECT_NE(d, nullptr) << ArchivingDevice::errorStr;
    return d;
  }
};

// The manager over the real clip directory of the fixture and the real desktop file, in the
// NTSC standard; every device context and the clip server are put back after each test.
class DesktopDirectoryFixture : public ManagerFixture {
 protected:
  void SetUp() override {
    ManagerFixture::SetUp();
    snprintf(ClipDirectory, sizeof ClipDirectory, "%s", clips.c_str());
    standard = 0;
    BaseNeighbours.VideoStandard = &standard;
  }
  void TearDown() override {
    resetDevice(ClipMgtArchiveContext);
    resetDevice(ClipMgtLibraryContext);
    resetDevice(ClipMgtDesktopContext);
    clearDesktop();
    if (ClipMgtClipServer) ClipMgtClipServer->unregisterAll();
    MoClipPointer::setServer(&server);
    MoClip::setServer(&server);
    BaseNeighbours.VideoStandard = nullptr;
    ManagerFixture::TearDown();
  }

  int32_t standard = 0;
};
