// An archiving device held in memory: 512-byte blocks in a header area and a segment area.
// Video and audio segments keep their frames in the frame store, as a clip library does: a
// written segment's device data lists the frames and the device holds one reference on
// each until the segment is wiped; a read hands out new references. In cache mode video
// segments are registered in the segment cache and moved at the flush or grab. Any
// operation can be made to fail on its n-th call.
#pragma once

#include <cstdarg>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "cliplib/archivingDevice.h"
#include "cliplib/deviceDataVideo.h"
#include "cliplib/slate.h"
#include "zevezazave/frameRefMap.h"

// Stands in for a real device by keeping data and slate bytes in one growing vector and media
// segments as nothing but lists of referenced frames. A seek sets the current position; slate and
// data calls move it on by the blocks they use, while video and audio calls leave it alone, so a
// caller seeks before each of those segments. Writing a segment takes references that the wipe or
// the destructor gives back. Seeks, segment positions, wipes and cache moves are logged in public
// vectors, and the operations that can fail first ask a shared countdown whether this call is the
// one to fail.
class MemArchivingDevice : public ArchivingDevice {
 public:
  static constexpr uint32_t Block = 512;

  explicit MemArchivingDevice(uint32_t segmentBlocks = 1000) : ArchivingDevice("mem"), blocks(segmentBlocks) {}
  // Segments that were never wiped still own frame references; they are dropped here so that frame
  // counts balance after the device is gone.
  ~MemArchivingDevice() override {
    for (auto& [pos, frames] : held)
      for (int32_t f : frames) decFrameRef(f);
  }

  // Makes the n-th call of `op` from now (1: the next) fail.
  void failOn(const std::string& op, int n = 1) { fail[op] = n; }

  int getSpeed() override { return 3; }
  uint32_t format(int32_t) override {
    if (failing("format")) return setError(ERROR_FORMAT, "CANNOT FORMAT.");
    header.clear();
    // The result of setError is or'ed with the block count, so the count comes through unchanged
    // only when no error yields zero bits.
    return setError(ERROR_NONE, "%s", "") | blocks;
  }
  uint32_t seek(Areas area, uint32_t position, IOTypes type) override {
    // Logged ahead of the failure check, so a seek that fails or goes to NO_BLOCK appears in the
    // log too.
    seeks.push_back({area, position, type});
    if (failing("seek")) return setError(ERROR_SEEK, "CANNOT SEEK.");
    setError(ERROR_NONE, "%s", "");
    // A seek to NO_BLOCK succeeds with 0 and keeps the former area and position.
    if (position == NO_BLOCK) return 0;
    curArea = area;
    curPos = position;
    return position;
  }
  uint32_t getSlateSegSize(int32_t n) const override { return uint32_t(n); }
  uint32_t getSlateSegDevData(const Slate* const* slates, int32_t n, DeviceData*& devData) override {
    std::vector<DeviceData*> each;
    for (int32_t i = 0; i < n; ++i) {
      auto* d = new DeviceDataVideo;
      d->setNbTable(slates[i]->getFrameNbs(), slates[i]->getNbFrames());
      d->ref();
      each.push_back(d);
    }
    devData = new DeviceDataSlate(each.data(), n);
    // The caller receives the combined device data with one reference already taken.
    devData->ref();
    return getSlateSegSize(n);
  }
  // One block a slate holding its name.
  uint32_t writeSlateSeg(const Slate* const* slates, int32_t n) override {
    if (failing("writeSlateSeg")) return setError(ERROR_WRITE, "CANNOT WRITE SLATES.");
    for (int32_t i = 0; i < n; ++i) {
      std::vector<uint8_t> b(Block, 0);
      // At most 511 characters are copied into the zeroed block, so a terminator always remains
      // for readSlateSeg. A slate without a name leaves a block of zeros.
      if (const char* name = slates[i]->getName()) strncpy(reinterpret_cast<char*>(b.data()), name, Block - 1);
      put(b.data(), Block);
    }
    return uint32_t(n);
  }
  uint32_t readSlateSeg(Slate** slates, int32_t n, const DeviceData*) override {
    if (failing("readSlateSeg")) return setError(ERROR_READ, "CANNOT READ SLATES.");
    for (int32_t i = 0; i < n; ++i) {
      std::vector<uint8_t> b(Block, 0);
      if (!get(b.data(), Block)) return setError(ERROR_READ, "SLATE PAST THE END.");
      slates[i] = new Slate(Slate::SLATE_VIDEO);
      slates[i]->setName(reinterpret_cast<const char*>(b.data()));
    }
    return uint32_t(n);
  }
  // Rounds up to whole blocks: 512 bytes take 1, 513 take 2 and 0 take none.
  uint32_t getDataSegSize(uint32_t bytes) const override { return (bytes + Block - 1) / Block; }
  uint32_t writeDataSeg(uint8_t* buffer, uint32_t bytes) override {
    // An empty segment returns before the failure check and so does not use up a planned failure.
    if (bytes == 0) return 0;
    if (failing("writeDataSeg")) return setError(ERROR_WRITE, "CANNOT WRITE.");
    // The trail is added to the caller's buffer before the copy, so that the stored bytes carry
    // what readDataSeg checks.
    addDataSegTrail(buffer, bytes);
    std::vector<uint8_t> b(size_t(getDataSegSize(bytes)) * Block, 0);
    memcpy(b.data(), buffer, bytes);
    put(b.data(), b.size());
    return getDataSegSize(bytes);
  }
  uint32_t readDataSeg(uint8_t* buffer, uint32_t bytes) override {
    if (bytes == 0) return 0;
    if (failing("readDataSeg")) return setError(ERROR_READ, "CANNOT READ.");
    size_t at = size_t(curPos) * Block;
    if (at + bytes > header.size()) return setError(ERROR_READ, "READ PAST THE END.");
    memcpy(buffer, header.data() + at, bytes);
    // By now the buffer is already overwritten, but a bad trail leaves the position where it was.
    if (getDataSegTrail(buffer, bytes) == NO_BLOCK) return NO_BLOCK;
    curPos += getDataSegSize(bytes);
    return getDataSegSize(bytes);
  }
  uint32_t getVideoSegSize(int32_t n, VideoEncodingTypes) const override { return uint32_t(n) * blocksPerFrame; }
  uint32_t writeVideoSeg(const int32_t* frames, int32_t n, VideoEncodingTypes e, const Slate*,
                         DeviceData*& devData) override {
    if (failing("writeVideoSeg")) return setError(ERROR_WRITE, "CANNOT WRITE VIDEO.");
    auto* d = new DeviceDataVideo;
    d->setNbTable(frames, n);
    d->setEncoding(e);
    d->ref();
    devData = d;
    // The size reported, and registered in the cache, may be a smaller one queued in `actual`.
    uint32_t size = takeActual(getVideoSegSize(n, e));
    hold(frames, n);
    if (cacheMode) addSegCacheEntry(size, d);
    writtenAt.push_back(curPos);
    return setError(ERROR_NONE, "%s", "") | size;
  }
  uint32_t readVideoSeg(int32_t* frames, int32_t n, const DeviceData* devData) override {
    if (failing("readVideoSeg")) return setError(readError, "CANNOT READ VIDEO.");
    if (!devData || devData->getNbFrames() != n) return setError(ERROR_READ, "BAD DEVICE DATA.");
    // Each frame number handed out carries a new reference that the caller must release; the
    // device's own hold stays.
    for (int32_t i = 0; i < n; ++i) frames[i] = incFrameRef(devData->getNbTable()[i]);
    if (cacheMode) addSegCacheEntry(getVideoSegSize(n, VIDEO_ENCODING_DEFAULT), const_cast<DeviceData*>(devData));
    readAt.push_back(curPos);
    return setError(ERROR_NONE, "%s", "") | getVideoSegSize(n, VIDEO_ENCODING_DEFAULT);
  }
  uint32_t getAudioSegSize(int32_t, uint32_t bytes, AudioEncodingTypes) const override {
    return (bytes + Block - 1) / Block;
  }
  uint32_t writeAudioSeg(const int32_t* frames, int32_t n, uint32_t bytes, AudioEncodingTypes e, const Slate*,
                         DeviceData*& devData) override {
    if (failing("writeAudioSeg")) return setError(ERROR_WRITE, "CANNOT WRITE AUDIO.");
    auto* d = new DeviceDataAudio;
    d->setNbTable(frames, n);
    d->setByteSize(bytes);
    d->ref();
    devData = d;
    hold(frames, n);
    writtenAt.push_back(curPos);
    // Audio draws on the same queue of actual sizes as video, but is not registered in the segment
    // cache.
    return takeActual(getAudioSegSize(n, bytes, e));
  }
  uint32_t readAudioSeg(int32_t* frames, int32_t n, const DeviceData* devData) override {
    if (failing("readAudioSeg")) return setError(ERROR_READ, "CANNOT READ AUDIO.");
    if (!devData || devData->getNbFrames() != n) return setError(ERROR_READ, "BAD DEVICE DATA.");
    for (int32_t i = 0; i < n; ++i) frames[i] = incFrameRef(devData->getNbTable()[i]);
    readAt.push_back(curPos);
    return uint32_t(n);
  }
  int flushSegCache() override { return move("flushSegCache", flushed, writeError); }
  int grabSegCache() override { return move("grabSegCache", grabbed, readError); }
  uint32_t wipeSeg(uint32_t size, DeviceData* devData) override {
    wiped.push_back({curPos, size});
    // A segment that is unknown or already wiped is still logged, but no reference is dropped for
    // it.
    auto it = held.find(key(devData));
    if (it != held.end()) {
      for (int32_t f : it->second) decFrameRef(f);
      held.erase(it);
    }
    return setError(ERROR_NONE, "%s", "");
  }
  PoString getSegLocation(uint32_t pos, uint32_t size) const override {
    std::string s = "blocks " + std::to_string(pos) + "+" + std::to_string(size);
    return PoString(s.c_str());
  }

  // Frames the device holds a reference on, per frame.
  std::map<int32_t, int32_t> heldFrames() const {
    std::map<int32_t, int32_t> h;
    // A frame listed in two different segments counts twice.
    for (auto& [k, frames] : held)
      for (int32_t f : frames) ++h[f];
    return h;
  }

  struct Seek {
    Areas area;
    uint32_t position;
    IOTypes type;
  };
  // Reported by format; segment writes are not checked against it.
  uint32_t blocks;
  uint32_t blocksPerFrame = 1;
  bool cacheMode = false;
  int readError = ERROR_READ;    // the error of a failing video read or grab
  int writeError = ERROR_WRITE;  // the error of a failing flush
  std::deque<uint32_t> actual;  // block counts the next segment writes report instead of their maximum
  std::vector<uint8_t> header;  // the header area
  std::vector<Seek> seeks;
  std::vector<uint32_t> writtenAt, readAt;
  std::vector<std::vector<uint32_t>> flushed, grabbed;  // positions moved, per flush or grab
  std::vector<std::pair<uint32_t, uint32_t>> wiped;

 private:
  bool failing(const std::string& op) {
    auto it = fail.find(op);
    if (it == fail.end()) return false;
    // With n = 3 the count goes to 2, then 1, then 0, so two calls pass and the third fails.
    if (--it->second > 0) return false;
    fail.erase(it);
    return true;
  }
  uint32_t takeActual(uint32_t max) {
    if (actual.empty()) return max;
    uint32_t a = actual.front();
    actual.pop_front();
    return a;
  }
  void put(const uint8_t* b, size_t n) {
    // Widened before multiplying, since a 32-bit product would wrap from block 8388608 on.
    size_t at = size_t(curPos) * Block;
    if (header.size() < at + n) header.resize(at + n);
    memcpy(header.data() + at, b, n);
    // Callers pass whole blocks; a remainder would be stored but not counted in the position.
    curPos += uint32_t(n / Block);
  }
  bool get(uint8_t* b, size_t n) {
    size_t at = size_t(curPos) * Block;
    if (at + n > header.size()) return false;
    memcpy(b, header.data() + at, n);
    curPos += uint32_t(n / Block);
    return true;
  }
  // The device's hold on a written segment's frames, found again by its device data's table.
  std::vector<int32_t> key(const DeviceData* d) const {
    std::vector<int32_t> k;
    if (d && d->getNbTable()) k.assign(d->getNbTable(), d->getNbTable() + d->getNbFrames());
    return k;
  }
  void hold(const int32_t* frames, int32_t n) {
    std::vector<int32_t> k(frames, frames + (frames ? n : 0));
    // New references are taken before those of an equal earlier segment are dropped, so no count
    // touches zero in between. Writing the same list twice therefore leaves one hold, and one wipe
    // ends it.
    for (int32_t f : k) incFrameRef(f);
    auto& slot = held[k];
    if (!slot.empty())
      for (int32_t f : slot) decFrameRef(f);
    slot = k;
  }
  int move(const std::string& op, std::vector<std::vector<uint32_t>>& log, int failure) {
    // Sorting comes first so that the logged positions show the order of the move.
    sortSegCache();
    std::vector<uint32_t> order;
    for (int32_t i = 0; i < segCacheCount; ++i) order.push_back(segCache[size_t(i)].pos);
    log.push_back(order);
    bool bad = failing(op);
    // The cache is emptied on failure as well, so a later flush or grab does not meet the same
    // entries again.
    resetSegCache();
    if (bad) {
      setError(failure, "CANNOT MOVE PICTURES.");
      return -1;
    }
    setError(ERROR_NONE, "%s", "");
    return 0;
  }

  std::map<std::string, int> fail;
  std::map<std::vector<int32_t>, std::vector<int32_t>> held;
};
