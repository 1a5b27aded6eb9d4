// Shared pieces of the archiving device targets: a frame store of small frames (64 x 48 x 3)
// on a file volume in the scratch folder, with the work buffers and the hooks the devices use;
// the archive every input starts from, written once through the device under test; the header
// area of an input's contents stream (a valid header for its size, both trailers made); and
// the load of everything an archive lists, after which the frame store must hold what it held
// before.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/eval.h"
#include "base/neighbours.h"
#include "cliplib/archive.h"
#include "cliplib/archiveSeg.h"
#include "cliplib/archivingDevice.h"
#include "desktop/audio.h"
#include "desktop/desktop.h"
#include "frames/frames.h"
#include "frames/memory.h"
#include "model/clip_desktop.h"
#include "model/po_stream.h"
#include "platform/bytes/bigendian.h"
#include "shell/graphics.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_frame_store.h"
#include "zevezazave/frameIdMap.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameStore.h"
#include "zevezazave/sharedArena.h"

namespace fuzz_archiving {

constexpr int32_t Width = FuzzFrameWidth, Height = FuzzFrameHeight, Depth = FuzzFrameDepth;
// Frames of the store; the tape and file targets take a small one, which a segment's table can
// fill.
inline int32_t StoreFrames = 700;
// The video board's frame bytes: a slate picture is half of them, 512 bytes, which is also a
// tape block.
inline int32_t VideoBytes = 1024;

// The bytes of the archive's sound of two frames; 0: one frame and a half of them.
inline uint32_t SoundBytes = 0;
inline uint32_t soundBytes() { return SoundBytes ? SoundBytes : uint32_t(FrameByteSize) * 3 / 2; }

// The frame store, the buffers FrameA to FrameM, the sound buffer and the reels; once.
inline void FrameStore() {
  static bool open = false;
  if (open) return;
  open = true;
  FuzzOpenFrameStore(FuzzScratchFolder(), StoreFrames, uint64_t(StoreFrames) * FuzzFrameBlocks * 512 + (uint64_t(4) << 20));
  // As the program does: a frame given back loses its id, and a full store raises the
  // program's error, which must never unwind through a device.
  instFrameRefMapFrameFreedHandler(FramesFrameFreedHandler);
  instFrameRefMapNoFrameHandler(FramesNoFrameHandler);
  static std::vector<std::vector<uint8_t>> buffers(13, std::vector<uint8_t>(FrameTransferSize(), 0));
  uint8_t** named[13] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG,
                         &FrameH, &FrameI, &FrameJ, &FrameK, &FrameL, &FrameM};
  for (size_t i = 0; i < 13; ++i) *named[i] = buffers[i].data();
  BaseNeighbours.VideoFrmByteSize = &VideoBytes;
  static std::vector<int16_t> audio(1 << 15, 0);
  AudioBuffer = audio.data();
  AudioBufferSize = int32_t(audio.size() * 2);
  FuzzWireReels();
}

// A picture of `seed` in a frame buffer.
inline std::vector<uint8_t> Picture(int seed) {
  std::vector<uint8_t> p(FrameTransferSize(), 0);
  for (size_t i = 0; i < size_t(FrameByteSize); ++i) p[i] = uint8_t(seed * 31 + i * 7 + i / 253);
  return p;
}

inline int32_t NewFrame(int seed) {
  const int32_t f = allocFreeFrame();
  if (f < FramesDataFrames) FuzzFail("the frame store is full");
  std::vector<uint8_t> p = Picture(seed);
  WriteFrame(f, p.data());
  setFrameId(f, FrameId());
  return f;
}

// Drops every reference on the frame and its id, as a store that forgot it.
inline void Forget(int32_t f) {
  while (getFrameRef(f) > 0) decFrameRef(f);
  resetFrameId(f);
}

// Writes the archive of clips of 3 frames (one picture twice) and 2 frames and a sound of two
// frames through `device`, then forgets their frames, so that a load takes every
// picture and byte from the device. The contents stream as written, without its trailer.
inline std::vector<uint8_t> WriteArchive(ArchivingDevice& device, long capacity) {
  std::vector<int32_t> a = {NewFrame(1), NewFrame(2)};
  a.push_back(a[0]);
  const std::vector<int32_t> b = {NewFrame(3), NewFrame(4)};
  const std::vector<int32_t> sound = {NewFrame(5), NewFrame(6)};
  Archive* arc = Archive::format(device, Width, Height, Depth, "fuzz", "", "", capacity, nullptr);
  if (!arc) FuzzFail("the archive could not be formatted");
  auto video = [](const char* name, const std::vector<int32_t>& frames) {
    auto* s = new VideoArchiveSeg(PbUId(), name, "", "", 1000);
    auto* t = new int32_t[frames.size()];
    std::copy(frames.begin(), frames.end(), t);
    s->setFrames(t, int32_t(frames.size()), VideoArchiveSeg::SEQ_CLIP);
    return s;
  };
  auto* s = new AudioArchiveSeg(PbUId(), "s", "", "", 1000);
  auto* t = new int32_t[2]{sound[0], sound[1]};
  s->setFrames(t, 2, soundBytes());
  ArchiveSeg* segs[] = {video("a", a), video("b", b), s};
  if (!arc->add(segs, 3, nullptr).success || !arc->update().success)
    FuzzFail("the archive could not be written");
  delete arc;
  for (int32_t f : {a[0], a[1], b[0], b[1], sound[0], sound[1]}) Forget(f);
  // The contents as the device gives them back.
  arc = Archive::open(device, 0, 0, 0, 0);
  if (!arc) FuzzFail("the archive written does not open");
  const uint32_t size = arc->getHeader()->contentsSize;
  delete arc;
  std::vector<uint8_t> head(ArchiveHeaderSegSize), contents(size);
  device.seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_READ);
  if (device.readDataSeg(head.data(), ArchiveHeaderSegSize) == NO_BLOCK || device.grabSegCache() != 0 ||
      device.readDataSeg(contents.data(), size) == NO_BLOCK || device.grabSegCache() != 0)
    FuzzFail("the contents written do not read back");
  contents.resize(size - 4);
  return contents;
}

// The header segment of an archive of these frames whose contents stream takes `contentsSize`
// bytes, its trailer not yet made.
inline std::vector<uint8_t> HeaderSeg(uint32_t contentsSize) {
  auto* h = new ArchiveHeader(Width, Height, Depth, "fuzz", "", "");
  h->contentsSize = contentsSize;
  PoDeviceMemory m(ArchiveHeaderSegSize, 0);
  {
    PoOutput out(m);
    out.put(h);
  }
  delete h;
  std::vector<uint8_t> seg(ArchiveHeaderSegSize, 0);
  std::memcpy(seg.data(), m.data(), m.size());
  return seg;
}

inline void Seal(std::vector<uint8_t>& seg) {
  const uint32_t n = uint32_t(seg.size());
  be::put16(seg.data() + n - 4, 1);
  be::put16(seg.data() + n - 2, ArchivingDevice::computeCrc16(seg.data(), n - 4));
}

// One change an input makes to what the device reads: its kind, a position and a value.
struct Change {
  uint8_t what;
  uint32_t at, value;
};
// An input of the device targets: the low three bits of the first byte count the changes that
// follow, five bytes each (the kind, taken modulo `kinds`, then the position and the value, two
// bytes each, most significant first); the rest is the contents stream.
struct Input {
  std::vector<Change> changes;
  const uint8_t* contents = nullptr;
  size_t contentsSize = 0;
  // Whether the contents stream is `stream`, the one written.
  bool contentsAre(const std::vector<uint8_t>& stream) const {
    return contentsSize == stream.size() && std::equal(contents, contents + contentsSize, stream.begin());
  }
  bool any(uint8_t what) const {
    return std::any_of(changes.begin(), changes.end(), [what](const Change& c) { return c.what == what; });
  }
};
// False when the input is too short for the changes it counts.
inline bool ReadInput(const uint8_t* data, size_t size, uint8_t kinds, Input& in) {
  if (size < 1) return false;
  const size_t n = data[0] & 7;
  if (size < 1 + 5 * n) return false;
  in.changes.clear();
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* c = data + 1 + 5 * i;
    in.changes.push_back({uint8_t(c[0] % kinds), uint32_t(be::get16(c + 1)), uint32_t(be::get16(c + 3))});
  }
  in.contents = data + 1 + 5 * n;
  in.contentsSize = size - 1 - 5 * n;
  return true;
}

// The header area for a contents stream: the header segment, then the contents segment, both
// with their trailers.
inline std::vector<uint8_t> HeaderArea(const uint8_t* contents, size_t size) {
  std::vector<uint8_t> head = HeaderSeg(uint32_t(size) + 4);
  Seal(head);
  std::vector<uint8_t> body(contents, contents + size);
  body.resize(size + 4);
  Seal(body);
  head.insert(head.end(), body.begin(), body.end());
  return head;
}

// What the frame store holds: free frames and the frames in use that carry an id.
struct StoreState {
  int32_t free = 0, tagged = 0;
  bool operator==(const StoreState&) const = default;
};
inline StoreState Store() {
  StoreState s{getNbFreeFrames(), 0};
  for (int32_t f = FramesDataFrames; f < FramesTotal; ++f)
    if (getFrameRef(f) > 0 && !getFrameId(f).isNull()) ++s.tagged;
  return s;
}

// The first `bytes` bytes of the frame are those of the picture of `seed`.
inline bool Shows(int32_t frame, int seed, size_t bytes) {
  std::vector<uint8_t> p(FrameTransferSize());
  ReadFrame(frame, p.data());
  return std::memcmp(p.data(), Picture(seed).data(), bytes) == 0;
}

// What a load of an input's archive must give: anything but a fault; the pictures and bytes
// written, when it is reported done (a medium whose changes spoil no picture or byte, only
// the ways to them); those, and done.
enum class Expect { Anything, WrittenIfDone, Written };

// What an input may expect: written only from the contents as written on an unchanged medium,
// and nothing from other contents or a medium whose pictures or bytes are spoiled.
inline Expect ExpectFor(bool contentsAsWritten, bool spoiled, bool changed) {
  if (!contentsAsWritten || spoiled) return Expect::Anything;
  return changed ? Expect::WrittenIfDone : Expect::Written;
}

// Opens the archive on the device and loads every segment it lists. A load reported done
// hands out a frame of the store for every frame of each segment; with the archive gone the
// store holds what it held before and no staging clip is left.
inline void LoadAll(ArchivingDevice& device, Expect expect) {
  const StoreState before = Store();
  Archive* arc = Archive::open(device, Width, Height, Depth, 1);
  if (!arc && expect == Expect::Written) FuzzFail("the archive as written does not open");
  if (arc) {
    ArchiveTOC* toc = arc->getTOC();
    std::vector<ArchiveSeg*> segs(toc->entries, toc->entries + toc->nbEntries);
    const bool loaded = arc->load(segs.data(), int(segs.size()), nullptr).success;
    if (!loaded && expect == Expect::Written) FuzzFail("the archive as written does not load");
    for (ArchiveSeg* s : segs) {
      if (!loaded) break;
      const int32_t* frames = nullptr;
      int32_t n = 0;
      if (auto* v = dynamic_cast<VideoArchiveSeg*>(s)) frames = v->frames, n = v->nbFrames;
      else if (auto* a = dynamic_cast<AudioArchiveSeg*>(s)) frames = a->frames, n = a->nbFrames;
      for (int32_t i = 0; frames && i < n; ++i)
        if (frames[i] < FramesDataFrames || frames[i] >= FramesTotal || getFrameRef(frames[i]) <= 0)
          FuzzFail("a segment loaded with a frame the store did not hand out");
      if (expect == Expect::Anything) continue;
      const std::string name = s->name.text();
      const size_t whole = size_t(FrameByteSize), sound = soundBytes();
      const bool same = name == "a"   ? n == 3 && Shows(frames[0], 1, whole) && Shows(frames[1], 2, whole) &&
                                            frames[2] == frames[0]
                        : name == "b" ? n == 2 && Shows(frames[0], 3, whole) && Shows(frames[1], 4, whole)
                                      : n == 2 && Shows(frames[0], 5, std::min(sound, whole)) &&
                                            Shows(frames[1], 6, sound - std::min(sound, whole));
      if (!same) FuzzFail("the archive loads other pictures or bytes than were written");
    }
    delete arc;
  }
  if (!(Store() == before)) FuzzFail("the frame store does not hold what it held before the load");
  for (int16_t r = 0; r < ReelCount; ++r)
    if (ReelClipCount(r) != 0) FuzzFail("a clip was left on a reel");
}

}  // namespace fuzz_archiving
