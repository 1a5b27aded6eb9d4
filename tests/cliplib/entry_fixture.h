// Archive entries over real clip objects on the real desktop reels and a file volume's frame
// store: clips are made on reels with newly taken frames, a clip server resolves clip
// identities, and centring requests are counted. Helpers write a record stream and read it
// back, and an independent walker checks each stream's tags and lengths against the record
// layouts of the entry classes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cliplib/archive.h"
#include "cliplib/audioEntry.h"
#include "cliplib/catalogEntry.h"
#include "cliplib/clipEntry.h"
#include "cliplib/collectionEntry.h"
#include "cliplib/displayManager.h"
#include "cliplib/reelEntry.h"
#include "cliplib/videoEntry.h"
#include "desktop/desktop.h"
#include "device_fixture.h"
#include "mem_archiving_device.h"
#include "model/mo_audio.h"
#include "model/mo_montage.h"
#include "model/mo_video.h"
#include "model/po_stream.h"
#include "platform/bytes/bigendian.h"

// A video source whose creation date a test can set.
class DatedSource : public MoVSource {
 public:
  void setDate(int32_t d) { creationDate = d; }
};

class EntryFixture : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    ReelInit();
    ModelNeighbourHooks& m = ModelNeighbours;
    m = ModelNeighbourHooks{};
    m.incFrameRef = [](int32_t f) { incFrameRef(f); };
    m.decFrameRef = [](int32_t f) { decFrameRef(f); };
    m.allocFreeFrame = [] { return allocFreeFrame(); };
    m.FrameByteSize = &FrameByteSize;
    DesktopWireModelHooks(m);
    m.ReelDoCenterClip = [](int16_t reel, int16_t position, int32_t frame) {
      ++centred;
      ReelDoCenterClip(reel, position, frame);
    };
    centred = 0;
    MoClipPointer::setServer(&server);
    MoClip::setServer(&server);
    renameDesktop("Desk");
    ClipEntry::centerClip = 1;
    ArchiveEntry::setError(0, "%s", "");
    warnings().clear();
    savedWarning = poSetWarningHandler([](const char* t) {
      warnings().push_back(t);
      return 0;
    });
  }
  void TearDown() override {
    poSetWarningHandler(savedWarning);
    clearDesktop();
    server.unregisterAll();
    MoClipPointer::setServer(nullptr);
    MoClip::setServer(nullptr);
    ModelNeighbours = ModelNeighbourHooks{};
    DeviceFixture::TearDown();
  }

  static void clearDesktop() {
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
  }

  // A video source of n new frames on a reel.
  static MoVSource* video(const char* name, int n, int16_t reel, int32_t date = 0) {
    auto* s = new DatedSource;
    ClipRecord* rec = s->allocateClip(reel, n, -1, 1);
    for (int i = 0; i < n; ++i) rec->Frame[i].No = newFrame(i + 1);
    s->rename(name);
    if (date) s->setDate(date);
    return s;
  }
  static MoATone* tone(const char* name) {
    AudioParams p{};
    p.width = 2;
    auto* t = new MoATone(&p, 440.0, 0.5, 1000);
    t->rename(name);
    return t;
  }
  // A montage of the whole of a and b on a reel, with one audio track.
  static MoMontage* montage(MoClip* a, MoClip* b, int16_t reel, MoClip* track = nullptr) {
    auto* m = new MoMontage;
    m->append(a, 0, a->GetLength() - 1, nullptr);
    m->append(b, 0, b->GetLength() - 1, nullptr);
    if (track) m->addTrack(MoClipPointer(track), "A1", 0, 1);
    m->rename("Edit");
    m->render(COMPUTE_LAYOUT);
    m->move(reel, -1);
    return m;
  }
  template <class T>
  static T* held(T* e) {
    e->ref();
    return e;
  }

  // Writes one object into a record stream.
  static std::string stream(PoBase* obj) {
    PoDeviceMemory mem(4096, 4096);
    {
      PoOutput out(mem);
      out.put(obj);
    }
    return std::string(reinterpret_cast<const char*>(mem.data()), mem.size());
  }
  // Reads the first object of a stream; the caller holds one reference on it.
  template <class T>
  static T* readBack(const std::string& bytes) {
    std::istringstream is(bytes);
    PoInput in(is);
    T* obj = nullptr;
    in >> obj;
    return obj;
  }

  static std::vector<std::string>& warnings() {
    static std::vector<std::string> w;
    return w;
  }

  static inline int centred = 0;
  PoServer<MoClip> server{0};
  PoHandler savedWarning = nullptr;
};

// Walks a record stream by the record layouts of the entry classes, independently of the
// readers: every record's length must fit its parent, every field must be present, and the
// payload must be used up exactly. Records of other classes (clips, segments) are checked
// for their length only.
class StreamWalker {
 public:
  explicit StreamWalker(const std::string& bytes) : data(bytes) {}

  // Empty when the stream is sound, else what is wrong.
  std::string check() {
    size_t at = 0;
    size_t end = data.size();
    uint32_t cls = 0;
    size_t payloadEnd = 0;
    if (!head(at, end, cls, payloadEnd)) return fault;
    if (cls != tag(1)) return "the outer record is not a stream record";
    while (at < payloadEnd && fault.empty()) slot(at, payloadEnd);
    if (fault.empty() && payloadEnd != end) fault = "bytes after the stream record";
    return fault;
  }
  int recordsOf(int cls) const {
    auto it = seen.find(tag(cls));
    return it == seen.end() ? 0 : it->second;
  }

 private:
  static uint32_t tag(int cls) { return poMagicOf(cls); }
  bool head(size_t& at, size_t end, uint32_t& cls, size_t& payloadEnd) {
    if (end - at < 8) return fail("a record head cut off");
    cls = be::get32(reinterpret_cast<const uint8_t*>(data.data()) + at);
    uint32_t len = be::get32(reinterpret_cast<const uint8_t*>(data.data()) + at + 4);
    if (len < 8 || len > end - at) return fail("a record length beyond its parent");
    payloadEnd = at + len;
    at += 8;
    ++seen[cls];
    return true;
  }
  bool fail(const std::string& what) {
    if (fault.empty()) fault = what;
    return false;
  }
  bool raw(size_t& at, size_t end, size_t n = 4) {
    if (end - at < n) return fail("a raw field missing");
    at += n;
    return true;
  }
  int32_t word(size_t at) const { return int32_t(be::get32(reinterpret_cast<const uint8_t*>(data.data()) + at)); }
  // A nested record that must be of class cls, walked by its layout.
  bool nested(size_t& at, size_t end, int cls) {
    size_t start = at;
    uint32_t got = 0;
    size_t payloadEnd = 0;
    if (!head(at, end, got, payloadEnd)) return false;
    if (got != tag(cls)) return fail("record of class " + std::to_string(cls) + " expected");
    at = start;
    return record(at, end);
  }
  bool text(size_t& at, size_t end) {
    size_t start = at;
    uint32_t got = 0;
    size_t payloadEnd = 0;
    if (!head(at, end, got, payloadEnd) || got != tag(ClassIdPoString)) return fail("a text expected");
    if (!nested(at, payloadEnd, ClassIdPoBase) || !raw(at, payloadEnd)) return false;
    int32_t n = word(at - 4);
    if (n < 0 || size_t(n) + 1 != payloadEnd - at || data[payloadEnd - 1] != 0) return fail("a text of the wrong length");
    at = payloadEnd;
    (void)start;
    return true;
  }
  bool slots(size_t& at, size_t end) {
    if (!raw(at, end)) return false;
    int32_t n = word(at - 4);
    if (n < 0) return fail("a negative count");
    for (int32_t i = 0; i < n; ++i)
      if (!slot(at, end)) return false;
    return true;
  }
  // One object slot: a null record, a reference record or an object's record.
  bool slot(size_t& at, size_t end) { return record(at, end); }
  bool record(size_t& at, size_t end) {
    uint32_t cls = 0;
    size_t e = 0;
    if (!head(at, end, cls, e)) return false;
    bool ok = true;
    auto is = [&](int c) { return cls == tag(c); };
    if (is(0)) {
    } else if (is(ClassIdPoBase)) {
      ok = raw(at, e, 20);
    } else if (is(ClassIdPoReference)) {
      ok = nested(at, e, ClassIdPoBase);
    } else if (is(ClassIdArchiveEntry)) {
      ok = nested(at, e, ClassIdPoBase) && text(at, e) && raw(at, e) && raw(at, e);
    } else if (is(ClassIdCollectionEntry)) {
      ok = nested(at, e, ClassIdArchiveEntry) && raw(at, e, 20) && text(at, e) && text(at, e) && raw(at, e) &&
           slots(at, e);
    } else if (is(ClassIdReelEntry)) {
      ok = nested(at, e, ClassIdCollectionEntry) && raw(at, e) && raw(at, e);
    } else if (is(ClassIdDesktopEntry) || is(ClassIdPartitionEntry)) {
      ok = nested(at, e, ClassIdCollectionEntry);
    } else if (is(ClassIdCatalogEntry)) {
      ok = nested(at, e, ClassIdCollectionEntry) && slot(at, e);
    } else if (is(ClassIdDisplayManager)) {
      ok = nested(at, e, ClassIdPoBase) && raw(at, e) && raw(at, e);
    } else if (is(ClassIdClipEntry)) {
      ok = nested(at, e, ClassIdArchiveEntry) && slot(at, e) && slots(at, e) && slots(at, e) && pointer(at, e);
    } else if (is(ClassIdVideoEntry) || is(ClassIdAudioEntry)) {
      ok = nested(at, e, ClassIdClipEntry);
    } else {
      at = e;  // another class: its length only
    }
    if (ok && at != e) return fail("record of tag " + std::to_string(cls) + " not used up");
    at = e;
    return ok && fault.empty();
  }
  bool pointer(size_t& at, size_t end) {
    uint32_t cls = 0;
    size_t e = 0;
    if (!head(at, end, cls, e) || cls != tag(ClassIdPoPointerMoClip)) return fail("a clip pointer expected");
    size_t bs = at;
    uint32_t b = 0;
    size_t be2 = 0;
    if (!head(at, e, b, be2) || b != tag(ClassIdPoPointerBase)) return fail("a pointer base expected");
    if (!raw(at, be2, 24) || at != be2) return fail("a pointer base of the wrong size");
    (void)bs;
    if (!slot(at, e) || at != e) return fail("a clip pointer not used up");
    return true;
  }

  const std::string& data;
  std::string fault;
  std::map<uint32_t, int> seen;
};
