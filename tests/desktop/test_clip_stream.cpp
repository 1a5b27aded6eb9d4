#include <algorithm>
#include <functional>
#include <sstream>

#include "clip_fixture.h"
#include "model/mo_edit.h"
#include "model/po_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes streamOf(PoBase* obj) {
  PoDeviceMemory dev(16, 64);
  {
    PoOutput out(dev);
    out.put(obj);
  }
  return Bytes(dev.data(), dev.data() + dev.size());
}

PoBase* readBack(const Bytes& b) {
  std::istringstream is(std::string(b.begin(), b.end()));
  PoBase* got = nullptr;
  PoInput in(is);
  in >> got;
  EXPECT_FALSE(in.corrupt());
  return got;
}

// Walks a stream by the record layout of the clip classes alone: every record's length must
// hold its header, fit its parent, and be used up exactly by what the class stores.
class Walker {
 public:
  explicit Walker(const Bytes& b) : b_(b) {}
  bool stream() {
    size_t end = 0;
    int id = header(0, b_.size(), end);
    if (id != ClassIdStream || end != b_.size()) return false;
    size_t objEnd = 0;
    int obj = header(8, end, objEnd);
    return obj > 0 && object(obj, 16, objEnd) && objEnd == end;
  }

 private:
  uint32_t word(size_t at) const {
    return uint32_t(b_[at]) << 24 | uint32_t(b_[at + 1]) << 16 | uint32_t(b_[at + 2]) << 8 | b_[at + 3];
  }
  // The class of the record at `at`, its end in `end`; -1 when the header is bad.
  int header(size_t at, size_t limit, size_t& end) const {
    if (at + 8 > limit) return -1;
    uint32_t len = word(at + 4);
    if (len < 8 || len > limit - at) return -1;
    end = at + len;
    return poClassOf(word(at));
  }
  bool nested(int want, size_t& at, size_t end) {
    size_t e = 0;
    int id = header(at, end, e);
    if (id != want || !object(id, at + 8, e)) return false;
    at = e;
    return true;
  }
  bool fixed(size_t n, size_t& at, size_t end) {
    at += n;
    return at <= end;
  }
  // The payload of one object of class `id` spans [at, end).
  bool object(int id, size_t at, size_t end) {
    auto base = [&](int b) { return nested(b, at, end); };
    bool ok = true;
    switch (id) {
      case ClassIdPoBase: ok = fixed(20, at, end); break;  // the identity as 5 words
      case ClassIdPoString: {
        ok = base(ClassIdPoBase) && at + 4 <= end;
        if (ok) ok = fixed(4 + word(at) + 1, at, end);
        break;
      }
      case ClassIdTimecode: ok = base(ClassIdPoBase) && fixed(8, at, end); break;
      case ClassIdMoTrack: {
        ok = base(ClassIdPoBase) && nested(ClassIdPoString, at, end) && fixed(4, at, end);
        size_t e = 0;
        ok = ok && header(at, end, e) == ClassIdPoPointerMoClip;
        at = e;
        ok = ok && fixed(8, at, end);
        break;
      }
      case ClassIdMoClip: {
        ok = base(ClassIdPoBase) && fixed(8, at, end);
        for (uint32_t n = ok ? word(at - 4) : 0; ok && n > 0; --n) ok = nested(ClassIdMoTrack, at, end);
        ok = ok && fixed(16, at, end) && nested(ClassIdPoString, at, end) && fixed(4, at, end) &&
             nested(ClassIdTimecode, at, end) && fixed(4, at, end);
        break;
      }
      case ClassIdMoVideo: ok = base(ClassIdMoClip); break;
      case ClassIdMoVSource: ok = base(ClassIdMoVideo) && fixed(4, at, end); break;
      case ClassIdMoVSrcVirtual: ok = base(ClassIdMoVSource) && fixed(8, at, end); break;
      case ClassIdMoAudio: ok = base(ClassIdMoClip) && fixed(64, at, end); break;
      case ClassIdMoASource: ok = base(ClassIdMoAudio) && nested(ClassIdPoString, at, end) && fixed(4, at, end); break;
      case ClassIdMoAFile:
      case ClassIdMoARecord: ok = base(ClassIdMoASource); break;
      case ClassIdMoATone: ok = base(ClassIdMoAudio) && fixed(20, at, end); break;
      default: return false;
    }
    return ok && at == end;
  }
  const Bytes& b_;
};

using ClipStreamTest = ClipFixture;

TEST_F(ClipStreamTest, EveryClipClassReadsBackAsWritten) {
  AudioParams p;
  resetAudioParams(&p);
  p.floatMax = 0.25;
  p.rightMonitorAtten = -7;
  struct Case {
    const char* what;
    std::function<MoClip*()> make;
  };
  std::vector<Case> cases = {
      {"MoClip", [] { return new MoClip; }},
      {"MoVideo", [] { return new MoVideo; }},
      {"MoVSource on the desktop", [] { return sourceOf(3); }},
      {"MoVSrcVirtual", [] { return new MoVSrcVirtual(9, 12); }},
      {"MoAudio", [&] { return new MoAudio(&p); }},
      {"MoASource", [&] { return new MoASource(&p, "label"); }},
      {"MoARecord", [&] { return SoftARecordCreate(&p, "take 2"); }},
      {"MoAFile", [&] { return SoftAFileCreate(&p, "/tmp/a.aiff"); }},
      {"MoATone", [&] { return SoftAToneCreate(&p, 440.5, 999.25, 77); }},
  };
  MoClip* audio = new MoATone(&p, 1, 2, 3);
  audio->ref();
  for (const Case& k : cases) {
    MoClip* c = k.make();
    c->rename("name of the clip");
    c->setTimecode(1234, FCM_30, 0);
    c->addTrack(MoClipPointer(audio), "A", -300, 30);
    if (ClipRecord* rec = c->getClipStructPtr(nullptr, nullptr)) {
      rec->Lock = 2;
      rec->FramesPerSecond = 24;
    }
    Bytes first = streamOf(c);
    EXPECT_TRUE(Walker(first).stream()) << k.what;
    PoBase* got = readBack(first);
    ASSERT_NE(got, nullptr) << k.what;
    auto* clip = dynamic_cast<MoClip*>(got);
    ASSERT_NE(clip, nullptr) << k.what;
    EXPECT_EQ(clip->whatIs(), c->whatIs()) << k.what;
    EXPECT_EQ(clip->who(), c->who()) << k.what;
    EXPECT_STREQ(clip->getName(0), "name of the clip") << k.what;
    EXPECT_EQ(clip->getClipStructPtr(nullptr, nullptr), nullptr) << k.what;
    EXPECT_EQ(clip->GetLength(), c->GetLength()) << k.what;
    EXPECT_EQ(clip->getNbTracks(), 1) << k.what;
    EXPECT_EQ(streamOf(clip), first) << k.what;
    if (c->getClipStructPtr(nullptr, nullptr)) {
      EXPECT_EQ(clip->getLockState(), -1);
      clip->allocateClip(3, 0, -1, 1);
      EXPECT_EQ(clip->getLockState(), 2) << k.what;
      EXPECT_EQ(clip->getClipStructPtr(nullptr, nullptr)->FramesPerSecond, 24) << k.what;
      clip->removeFromDesktop();
    }
    clip->unref();
    delete c;
  }
  audio->unref();
  expectCountsMatchHolders();
  EXPECT_EQ(clipsOnDesktop(), 0);
}

// A recorded track's sample count comes from the stream, its frames from the store: whatever
// the count says, a read hands back no more samples than the frames read hold, so a caller
// bounding its reads of the buffer by the result stays inside what was filled.
TEST_F(ClipStreamTest, AStoredSampleCountIsBoundByTheFramesRead) {
  AudioParams p;
  resetAudioParams(&p);  // 16-bit samples
  MoClip* rec = SoftARecordCreate(&p, "take");
  const long held = frameBytes;  // two frames' worth
  std::vector<int16_t> samples(size_t(held), 3);
  ASSERT_EQ(SoftAudioWrite(rec, samples.data(), held), 2 * held);
  long count = 0;
  long* saved = rec->getFramesToSave(count);
  ASSERT_EQ(count, 2);
  const Bytes b = streamOf(rec);
  const size_t at = b.size() - 4;  // the count is the stream's last word
  ASSERT_EQ(uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3], uint32_t(held));
  struct Case {
    uint32_t stored;
    long size, want;
  } cases[] = {
      {uint32_t(held) - 1, 2 * frameBytes, held - 1},  // fewer than the frames hold: as stored
      {uint32_t(held), 2 * frameBytes, held},
      {uint32_t(held) + 1, 2 * frameBytes, held},
      {1u << 24, 2 * frameBytes, held},
      {uint32_t(INT32_MAX), 2 * frameBytes, held},
      {uint32_t(INT32_MAX), 4 * frameBytes, held},  // a larger buffer reads the same two frames
  };
  for (const Case& c : cases) {
    Bytes stored = b;
    for (int i = 0; i < 4; ++i) stored[at + size_t(i)] = uint8_t(c.stored >> (24 - 8 * i));
    auto* got = dynamic_cast<MoAudio*>(readBack(stored));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->getNumSamps(), long(c.stored));
    for (long j = 0; j < count; ++j) map->incRef(int32_t(saved[j]));
    got->restoreFromSavedFrames(ReelHidden, -1, saved, count);
    std::vector<int16_t> buffer(size_t(c.size / 2), -1);
    EXPECT_EQ(SoftAudioRead(got, buffer.data(), c.size), c.want) << "stored " << c.stored << " size " << c.size;
    got->unref();
  }
  delete[] saved;
  delete rec;
  expectCountsMatchHolders();
}

// A tone's stored sample count below zero is refused as a recorded track's is; a read with a
// size below zero has no room and reads nothing.
TEST_F(ClipStreamTest, ANegativeToneCountIsRefusedAndANegativeReadReadsNothing) {
  AudioParams p;
  resetAudioParams(&p);
  MoClip* tone = SoftAToneCreate(&p, 440.5, 999.25, 77);
  Bytes stored = streamOf(tone);
  delete tone;
  const size_t at = stored.size() - 4;  // the count is the stream's last word
  ASSERT_EQ(stored[at + 3], 77);
  for (int i = 0; i < 4; ++i) stored[at + size_t(i)] = 0xFF;
  testing::internal::CaptureStderr();
  std::istringstream is(std::string(stored.begin(), stored.end()));
  {
    PoInput in(is);
    PoBase* got = nullptr;
    in >> got;
    EXPECT_TRUE(in.corrupt());
    if (auto* audio = dynamic_cast<MoAudio*>(got)) {
      EXPECT_GE(audio->getNumSamps(), 0);
    }
    if (got) got->unref();
  }
  testing::internal::GetCapturedStderr();

  MoClip* rec = SoftARecordCreate(&p, "take");
  std::vector<int16_t> samples(size_t(frameBytes), 3);  // two frames' worth
  ASSERT_EQ(SoftAudioWrite(rec, samples.data(), frameBytes), 2 * frameBytes);
  std::vector<int16_t> buffer(size_t(2 * frameBytes), -1);
  for (long size : {-1L, -long(frameBytes) - 2, -10L * frameBytes}) {
    EXPECT_EQ(SoftAudioRead(rec, buffer.data(), size), 0) << size;
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), int16_t(-1)), long(buffer.size())) << size;
  }
  delete rec;
  expectCountsMatchHolders();
}

TEST_F(ClipStreamTest, AStoredClipWithTwoTracksKeepsTheFirstAndABadCountIsRefused) {
  MoClip c;
  c.addTrack(MoClipPointer(), "first", 1, 1);
  Bytes b = streamOf(&c);
  ASSERT_TRUE(Walker(b).stream());
  // Find the track count (1) after the nested PoBase record of the MoClip payload, then
  // append a second track by repeating the first track's record.
  size_t objStart = 16, base = objStart, baseLen = b[base + 7];
  size_t countAt = base + baseLen + 4;
  ASSERT_EQ(b[countAt + 3], 1);
  size_t trackAt = countAt + 4;
  uint32_t trackLen = uint32_t(b[trackAt + 6]) << 8 | b[trackAt + 7];
  Bytes two = b;
  two[countAt + 3] = 2;
  two.insert(two.begin() + long(trackAt + trackLen), b.begin() + long(trackAt), b.begin() + long(trackAt + trackLen));
  for (size_t lenAt : {size_t(4), size_t(12)}) {
    uint32_t len = uint32_t(two[lenAt]) << 24 | uint32_t(two[lenAt + 1]) << 16 | uint32_t(two[lenAt + 2]) << 8 |
                   two[lenAt + 3];
    len += trackLen;
    for (int i = 0; i < 4; ++i) two[lenAt + size_t(i)] = uint8_t(len >> (24 - 8 * i));
  }
  ASSERT_TRUE(Walker(two).stream());
  PoBase* got = readBack(two);
  auto* clip = dynamic_cast<MoClip*>(got);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->getNbTracks(), 1);
  EXPECT_STREQ(clip->getTrack(0)->label.text(), "first");
  clip->unref();

  Bytes huge = b;
  huge[countAt] = 0x7F;
  testing::internal::CaptureStderr();
  std::istringstream is(std::string(huge.begin(), huge.end()));
  {
    PoInput in(is);
    PoBase* bad = nullptr;
    in >> bad;
    EXPECT_TRUE(in.corrupt());
    if (bad) bad->unref();
  }
  testing::internal::GetCapturedStderr();
}


// A source without a record is sized by its stored length on its first render: a length past
// the longest a stream may give, or below zero, is refused and the clip keeps its own (0).
TEST_F(ClipStreamTest, AStoredSourceLengthOutsideTheBoundIsRefused) {
  MoVSrcVirtual virt(9, 12);
  const Bytes virtualStream = streamOf(&virt);
  const size_t virtualAt = virtualStream.size() - 4;  // the virtual length ends the stream
  ASSERT_EQ(virtualStream[virtualAt + 3], 12);
  MoVSource* plain = sourceOf(37);
  const Bytes plainStream = streamOf(plain);
  delete plain;
  // The clip's length (37) comes just before its timecode record.
  size_t plainAt = plainStream.size();
  for (size_t i = 16; i + 4 <= plainStream.size() && plainAt == plainStream.size(); ++i)
    if ((uint32_t(plainStream[i]) << 24 | uint32_t(plainStream[i + 1]) << 16 | uint32_t(plainStream[i + 2]) << 8 |
         plainStream[i + 3]) == poMagicOf(ClassIdTimecode))
      plainAt = i - 4;
  ASSERT_LT(plainAt, plainStream.size());
  ASSERT_EQ(plainStream[plainAt + 3], 37);
  struct Case {
    const char* what;
    bool virtualSource;
    uint32_t stored;
    bool refused;
  } cases[] = {
      {"virtual, longest", true, uint32_t(MaxStoredMontageLength), false},
      {"virtual, past the longest", true, uint32_t(MaxStoredMontageLength) + 1, true},
      {"virtual, huge", true, 0x7FFF0000u, true},
      {"virtual, negative", true, 0xFFFFFFF0u, true},
      {"plain, empty", false, 0, false},
      {"plain, longest", false, uint32_t(MaxStoredMontageLength), false},
      {"plain, past the longest", false, uint32_t(MaxStoredMontageLength) + 1, true},
      {"plain, huge", false, 0x7FFF0000u, true},
      {"plain, negative", false, 0xFFFFFFF0u, true},
      {"plain, most negative", false, 0x80000000u, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes stored = c.virtualSource ? virtualStream : plainStream;
    const size_t at = c.virtualSource ? virtualAt : plainAt;
    for (int i = 0; i < 4; ++i) stored[at + size_t(i)] = uint8_t(c.stored >> (24 - 8 * i));
    testing::internal::CaptureStderr();
    std::istringstream is(std::string(stored.begin(), stored.end()));
    PoBase* got = nullptr;
    {
      PoInput in(is);
      in >> got;
      EXPECT_EQ(in.corrupt(), c.refused);
    }
    testing::internal::GetCapturedStderr();
    auto* clip = dynamic_cast<MoClip*>(got);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->whatIs(), c.virtualSource ? ClassIdMoVSrcVirtual : ClassIdMoVSource);
    EXPECT_EQ(clip->GetLength(), c.refused ? 0 : long(c.stored));
    clip->unref();
  }
  expectCountsMatchHolders();
}

}  // namespace
