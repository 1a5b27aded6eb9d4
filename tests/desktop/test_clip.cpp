/*
 * Checks the clip model against the desktop's records and the frame store: clips are created,
 * moved, copied, cut, extracted and committed, virtual sources are rendered, and samples go
 * through audio clips and come back. Two kinds of count run through the tests: references to a
 * clip, held by callers, reels and tracks, and references to a frame, held by the entries of clip
 * records. The fixture's frame map, its stored frame bytes and the global Reel and Clip tables are
 * the shared state, so something left behind shows in a test's closing counts. The last test mixes
 * the same operations in random order and checks the counts after every step.
 */
#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

#include "clip_fixture.h"

namespace {

using ClipTest = ClipFixture;

// A bare MoClip has no desktop record yet, so getClipStructPtr gives null, and both reading and
// setting the lock state answer -1. The name and description still give usable text.
TEST_F(ClipTest, NewClipStateAndDescription) {
  MoClip c;
  EXPECT_EQ(c.GetZelkoClipDirtiness(), CLIP_DIRTY);
  EXPECT_EQ(c.GetLength(), 0);
  EXPECT_EQ(c.getLockState(), -1);
  EXPECT_EQ(c.setLockState(3), -1);
  EXPECT_STREQ(c.getDisplayName(0), "<untitled>");
  EXPECT_STREQ(c.getDescription(), "Clip - 0 ");
  EXPECT_EQ(c.getClipStructPtr(nullptr, nullptr), nullptr);
  EXPECT_TRUE(c.isA(MB_CLASS_CLIP));
  EXPECT_FALSE(c.isA(MB_CLASS_AUDIO));
}

// A visible reel holds a reference of its own, while the hidden reel holds none. The count
// therefore goes 1, 2, 1 as the clip moves from hidden to reel 3 and back.
TEST_F(ClipTest, ReelEighteenAndBackKeepsTheCountAndVisibleReelsHoldOne) {
  MoClip* c = new MoClip;
  // Our own reference. It is what keeps the clip alive when the move back to the hidden reel gives
  // up the reel's reference.
  c->ref();
  ClipRecord* rec = c->allocateClip(ReelHidden, 4, -1, 1);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->SoftClip, c);
  EXPECT_EQ(rec->Tag, ClipRecordTag);
  EXPECT_EQ(c->nrefs(), 1);
  c->move(3, -1);
  EXPECT_EQ(c->nrefs(), 2);
  EXPECT_EQ(Reel[3].ClipCount, 1);
  c->move(ReelHidden, -1);
  EXPECT_EQ(c->nrefs(), 1);
  EXPECT_EQ(Reel[3].ClipCount, 0);
  c->unref();
  EXPECT_EQ(clipsOnDesktop(), 0);
}

// A clip remembers its reel and position, but the desktop can reorder records without telling it.
// getClipStructPtr has to find the record again and report where it now lies, not the remembered
// place.
TEST_F(ClipTest, CoordinatesAreRepairedAfterTheDesktopReorders) {
  MoClip* a = new MoClip;
  MoClip* b = new MoClip;
  a->allocateClip(2, 1, -1, 1);
  b->allocateClip(2, 1, -1, 1);
  ClipDoMove(2, 0, 2, 1);  // a goes behind b, done by the desktop alone
  short reel = -1, pos = -1;
  EXPECT_EQ(a->getClipStructPtr(&reel, &pos), Clip[2][1]);
  EXPECT_EQ(reel, 2);
  EXPECT_EQ(pos, 1);
  b->getClipStructPtr(&reel, &pos);
  EXPECT_EQ(pos, 0);
  a->removeFromDesktop();
  b->removeFromDesktop();
  EXPECT_EQ(clipsOnDesktop(), 0);
}

// A copy shares the source's frames by reference and copies no pixels. An entry marked
// FrameStateNoCopy becomes FrameBlack in the copy and takes no reference, so f0 ends with two
// holders and f1 still with one.
TEST_F(ClipTest, CopySkipsNoCopyEntriesAndFiltersStateWords) {
  MoVSource* s = sourceOf(3);
  ClipRecord* rec = s->getClipStructPtr(nullptr, nullptr);
  // Bits above the low 16 are dropped by the copy: 0x10400 arrives as 0x400. In the next entry the
  // no-copy bit goes as well and 0x20 stays.
  rec->Frame[0].State = 0x10400;
  rec->Frame[1].State = FrameStateNoCopy | 0x20;
  rec->Frame[2].TransitionIndex = 7;
  std::strcpy(rec->Name, "shot");
  int32_t f0 = rec->Frame[0].No, f1 = rec->Frame[1].No;
  MoClip* copy = s->dup(1);
  ClipRecord* c = copy->getClipStructPtr(nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Frame[0].No, f0);
  EXPECT_EQ(c->Frame[0].State, 0x400);
  EXPECT_EQ(c->Frame[1].No, FrameBlack);
  EXPECT_EQ(c->Frame[1].State, 0x20);
  EXPECT_EQ(c->Frame[2].TransitionIndex, 7);
  EXPECT_STREQ(c->Name, "shot");
  EXPECT_EQ(map->getRef(f0), 2);
  EXPECT_EQ(map->getRef(f1), 1);
  expectCountsMatchHolders();
  delete copy;
  delete s;
  expectCountsMatchHolders();
  // With no clips left, all but 10 of the store's frames are free. This is the resting level that
  // the random test also returns to.
  EXPECT_EQ(map->getNbFreeFrames(), Frames - 10);
}

// The last argument is an offset subtracted from the given time. One second at 25 frames is 25,
// less 30 is -5, which wraps to 2160000 - 5 = 2159995, the end of the previous day.
TEST_F(ClipTest, TimecodeSettersWrapIntoTheDay) {
  MoClip c;
  char text[TimecodeTextSize] = "00:00:01:00";
  c.setTimecode(text, FCM_25, 30);
  long day = 25L * 86400;
  EXPECT_EQ(c.getTimecode(nullptr, 0), day - 5);
  char want[TimecodeTextSize];
  // The text setter also rewrites the caller's buffer with the wrapped timecode, so it needs a
  // writable buffer of TimecodeTextSize.
  EXPECT_STREQ(text, TCframesString(day - 5, FCM_25, want));
  EXPECT_EQ(c.setTimecode(25, FCM_25, 30), day - 5);
  EXPECT_EQ(c.setTimecode(1000, FCM_25, 10), 990);
  // The mode is an output here: the clip overwrites the default with the one it was set with. The
  // position is added to the start, 990 + 3 = 993.
  FrameCodeModes mode = FCM_DEFAULT;
  EXPECT_EQ(c.getSourceTimecode(&mode, 3), 993);
  EXPECT_EQ(mode, FCM_25);
}

// The frame at the cut goes to the right half, so a cut at 2 of 5 gives 2 and 3. A cut at either
// end still gives two clips, one of them with no frames.
TEST_F(ClipTest, SoftCutAtZeroAndInTheMiddle) {
  struct Case {
    long at;
    long left, right;
  };
  for (Case k : {Case{0, 0, 5}, Case{2, 2, 3}, Case{5, 5, 0}}) {
    MoVSource* s = sourceOf(5);
    s->rename("cut me");
    MoClip *l = nullptr, *r = nullptr;
    softCut(s, &l, &r, k.at);
    ASSERT_TRUE(l && r) << k.at;
    EXPECT_EQ(l->GetLength(), k.left) << k.at;
    EXPECT_EQ(r->GetLength(), k.right) << k.at;
    // Both halves arrive with one reference already taken for the caller, which is why they are
    // released with unref below and no ref comes first.
    EXPECT_EQ(l->nrefs(), 1);
    EXPECT_EQ(r->nrefs(), 1);
    EXPECT_STREQ(r->getName(0), "cut me");
    // An empty right half has no frame 0 to compare.
    if (k.right) {
      EXPECT_EQ(r->GetInfoOnFrame(0, nullptr)->No, s->GetInfoOnFrame(k.at, nullptr)->No);
    }
    expectCountsMatchHolders();
    l->unref();
    r->unref();
    delete s;
    expectCountsMatchHolders();
  }
  // A bare clip cannot be cut: both output pointers stay null, so callers have to test them before
  // use.
  MoClip plain;
  MoClip *l = nullptr, *r = nullptr;
  softCut(&plain, &l, &r, 0);
  EXPECT_EQ(l, nullptr);
  EXPECT_EQ(r, nullptr);
}

// SetFlag and CheckFlag work on the whole word, but FilterFlag clears the given bits and then
// keeps the low 16. So 0x12345 without 0x800 gives 0x2345, and -1 without 0x0F gives 0xFFF0.
TEST(ClipFlags, StateWordFunctions) {
  struct Case {
    int32_t word, bits, set, check, filter;
  };
  for (Case k : {Case{0x12345, 0x800, 0x12B45, 0, 0x2345}, Case{0x0900, 0x800, 0x0900, 0x800, 0x100},
                 Case{-1, 0x0F, -1, 0x0F, 0xFFF0}, Case{0, 0x400, 0x400, 0, 0}}) {
    EXPECT_EQ(SetFlag(k.word, k.bits), k.set) << std::hex << k.word;
    EXPECT_EQ(CheckFlag(k.word, k.bits), k.check) << std::hex << k.word;
    EXPECT_EQ(FilterFlag(k.word, k.bits), k.filter) << std::hex << k.word;
  }
}

// One stored frame stands for the whole length. The allocation holds one reference and the three
// entries of the rendered record hold one apiece, hence 4; deleting the clip gives back its three.
TEST_F(ClipTest, VirtualSourcesRenderOneFrameEverywhere) {
  int32_t f = map->allocFreeFrame();
  auto* v = new MoVSrcVirtual(f, 3);
  EXPECT_EQ(v->GetLength(), 3);
  ClipRecord* rec = v->render(COMPUTE_LAYOUT);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->Frames, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rec->Frame[i].No, f);
  EXPECT_EQ(map->getRef(f), 4);
  EXPECT_EQ(v->render(COMPUTE_LAYOUT), rec);  // clean: no second fill
  EXPECT_EQ(map->getRef(f), 4);
  int info = 42;
  // Position 2 is answered with entry 0, since all positions show the same picture, and the
  // caller's info is left untouched.
  EXPECT_EQ(v->GetInfoOnFrame(2, &info), &rec->Frame[0]);
  EXPECT_EQ(info, 42);
  // Copying a virtual source hands back the same object, so deleting both the source and its copy
  // would free it twice.
  EXPECT_EQ(v->dup(0), v);
  delete v;
  EXPECT_EQ(map->getRef(f), 1);
  map->decRef(f);
}

// A virtual source that holds the only references to its frame keeps the frame when it is
// marked dirty and rendered again, with the same length or another.
TEST_F(ClipTest, AVirtualSourceRenderedAgainKeepsItsFrame) {
  const struct {
    const char* what;
    int32_t again;  // the length of the second render, -1 for none
  } cases[] = {{"first render", -1}, {"same length", 3}, {"longer", 5}, {"shorter", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t f = map->allocFreeFrame();
    auto* v = new MoVSrcVirtual(f, 3);
    v->ref();
    v->render(COMPUTE_MISSING);
    map->decRef(f);  // the clip is left the only holder, as a generated still is
    ASSERT_EQ(map->getRef(f), 3);
    const int32_t free = map->getNbFreeFrames();
    int32_t n = 3;
    if (c.again >= 0) {
      n = v->length = c.again;
      // The length was written directly, so the clip has to be marked dirty or render would return
      // the old record. The new entries must hold the frame before the old ones let go: with three
      // references and no other holder, releasing first would bring the count to 0 and free it.
      SetClipDirty(v);
    }
    ClipRecord* rec = v->render(COMPUTE_MISSING);
    ASSERT_EQ(rec->Frames, n);
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(rec->Frame[i].No, f) << i;
    EXPECT_EQ(map->getRef(f), n);
    EXPECT_EQ(map->getNbFreeFrames(), free);
    v->unref();
    EXPECT_EQ(map->getRef(f), 0);
    EXPECT_EQ(map->getNbFreeFrames(), free + 1);
  }
}

// Both ends of the range are inclusive: 10 to 19 is 10 frames, and its timecode starts at 1000 +
// 10 = 1010. A last frame of -1 gives an empty clip that keeps the name, start and track.
TEST_F(ClipTest, ExtractKeepsNameTimecodeAndTrack) {
  MoVSource* s = sourceOf(20);
  s->rename("src");
  s->setTimecode(1000, FCM_25, 0);
  MoClip* audio = new MoATone(nullptr, 440, 1000, 10);
  s->addTrack(MoClipPointer(audio), "L", 3, 4);
  struct Case {
    long first, last, start, length;
  };
  for (Case k : {Case{10, 19, 1010, 10}, Case{0, -1, 1000, 0}}) {
    MoVSource* e = MoVSource::extract(s, k.first, k.last);
    EXPECT_EQ(e->GetLength(), k.length);
    EXPECT_EQ(e->getTimecode(nullptr, 0), k.start);
    EXPECT_STREQ(e->getName(0), "src");
    ASSERT_NE(e->getTrack(0), nullptr);
    // The extract's track points to the same audio clip, not to a copy of it.
    EXPECT_EQ(e->getTrack(0)->clip.held(), audio);
    EXPECT_EQ(e->getTrack(0)->slip, 3);
    // Nothing refers to the extract yet, so it can be deleted directly; a caller that keeps it
    // takes its own reference.
    EXPECT_EQ(e->nrefs(), 0);
    delete e;
  }
  // 1000 frames at 25 a second are 40 seconds.
  EXPECT_STREQ(s->getDescription(), "00:00:40:00 - 20  - A");
  delete s;
  expectCountsMatchHolders();
}

// One sample more than a frame holds makes the clip take a second frame, yet the sizes reported
// stay at the exact count, frameBytes + 1.
TEST_F(ClipTest, SamplesOfTwoFramesReadBackIdentical) {
  AudioParams p;
  resetAudioParams(&p);
  p.width = 1;
  p.channels = 2;
  MoClip* a = SoftARecordCreate(&p, "take");
  std::vector<uint8_t> samples(2 * size_t(frameBytes));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 7 + 1);
  EXPECT_EQ(SoftAudioWrite(a, samples.data(), frameBytes + 1), frameBytes + 1);
  ClipRecord* rec = a->getClipStructPtr(nullptr, nullptr);
  ASSERT_EQ(rec->Frames, 2);
  std::vector<uint8_t> back(samples.size());
  // A buffer of one frame reads that frame's samples, of both channels, as a whole read counts
  // them.
  EXPECT_EQ(SoftAudioRead(a, back.data(), frameBytes), frameBytes);
  EXPECT_EQ(SoftAudioRead(a, back.data(), long(back.size())), frameBytes + 1);
  // The comparison covers both frames to their ends although the count stops one byte into the
  // second. The transfers move whole frames, so the buffers on both sides are two full frames
  // long.
  EXPECT_EQ(back, samples);
  EXPECT_EQ(static_cast<MoAudio*>(a)->getByteSize(), frameBytes + 1);
  // Writing zero samples is a valid request that empties the clip and releases its frames; the
  // record itself stays.
  EXPECT_EQ(SoftAudioWrite(a, samples.data(), 0), 0);
  EXPECT_EQ(rec->Frames, 0);
  expectCountsMatchHolders();
  EXPECT_EQ(a->dup(0), a);
  delete a;
}

// Frames hold 16-bit samples most significant byte first, whatever the host, so libraries,
// archives and tapes carry the same bytes; they read back in host order and the writer's buffer
// is left as it was. One-byte samples go byte after byte.
TEST_F(ClipTest, SixteenBitSamplesLieInFramesMostSignificantByteFirst) {
  const size_t slots = size_t(frameBytes);  // 16-bit slots of two frames
  std::vector<uint16_t> samples(slots, 0);
  samples[0] = 0x1234, samples[1] = 0xFFFE, samples[2] = 0x00FF, samples[slots / 2] = 0x0102;  // 0x0102 opens frame 1
  // The samples' bytes as this host lays them out in memory, which is what one-byte samples must
  // match on any host.
  uint8_t raw[8];
  std::memcpy(raw, samples.data(), sizeof raw);
  struct Case {
    int32_t width;
    std::vector<uint8_t> frame0, frame1;  // the first bytes of each frame
  } cases[] = {
      {2, {0x12, 0x34, 0xFF, 0xFE, 0x00, 0xFF}, {0x01, 0x02}},
      {1, std::vector<uint8_t>(raw, raw + 6), {}},  // as the buffer holds them, on any host
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    AudioParams p;
    resetAudioParams(&p);
    p.width = k.width, p.channels = 2;
    MoClip* a = SoftARecordCreate(&p, "take");
    std::vector<uint16_t> buffer = samples;
    const long count = 2 * frameBytes / k.width;
    // The write answers in bytes and the read further down in samples: at width 2, frameBytes
    // samples are 2 * frameBytes bytes.
    ASSERT_EQ(SoftAudioWrite(a, buffer.data(), count), 2 * frameBytes);
    EXPECT_EQ(buffer, samples) << "the writer's buffer is left as it was";
    ClipRecord* rec = a->getClipStructPtr(nullptr, nullptr);
    ASSERT_EQ(rec->Frames, 2);
    int32_t f = 0;
    for (const std::vector<uint8_t>* want : {&k.frame0, &k.frame1}) {
      const std::vector<uint8_t>& stored = data[rec->Frame[f].No];
      EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + long(want->size())), *want) << "frame " << f;
      ++f;
    }
    std::vector<uint16_t> back(slots, 0);
    EXPECT_EQ(SoftAudioRead(a, back.data(), 2 * frameBytes), count);
    EXPECT_EQ(back, samples);
    delete a;
  }
  expectCountsMatchHolders();
}

// A write that fails part of the way must give back the frames it had taken and leave the clip
// empty. The reference count of every frame is recorded first and compared afterwards, which
// catches both a leak and a release too many.
TEST_F(ClipTest, AFullStoreLeavesTheCountsAsTheyWere) {
  std::vector<int32_t> taken;
  while (map->getNbFreeFrames() > 2) taken.push_back(map->allocFreeFrame());
  std::vector<int32_t> before;
  for (int32_t f = 0; f < Frames; ++f) before.push_back(map->getRef(f));
  AudioParams p;
  resetAudioParams(&p);
  p.width = 1;
  auto* a = static_cast<MoASource*>(SoftAFileCreate(&p, "song.aiff"));
  // Three frames of samples against at most two free frames, so the store runs out during the
  // write.
  std::vector<uint8_t> samples(3 * size_t(frameBytes), 5);
  EXPECT_EQ(a->writeSamps(samples.data(), long(samples.size())), -1);
  EXPECT_EQ(a->getNumSamps(), 0);
  EXPECT_EQ(a->getClipStructPtr(nullptr, nullptr)->Frames, 0);
  for (int32_t f = 0; f < Frames; ++f) EXPECT_EQ(map->getRef(f), before[size_t(f)]) << "frame " << f;
  delete a;
  for (int32_t f : taken) map->decRef(f);

  // So does a frame the store fails to write.
  for (int32_t f = 0; f < Frames; ++f) before[size_t(f)] = map->getRef(f);
  auto* b = static_cast<MoASource*>(SoftAFileCreate(&p, "song.aiff"));
  // The store's write hook is global, so the real one is kept and put back after each failing
  // write. The checks in between are EXPECTs, which carry on after a failure, so the restoring
  // line is always reached.
  const auto wrote = ModelNeighbours.WriteDataFrame;
  ModelNeighbours.WriteDataFrame = [](const void*, int32_t) { return int32_t(-1); };
  EXPECT_EQ(b->writeSamps(samples.data(), long(samples.size())), -1);
  ModelNeighbours.WriteDataFrame = wrote;
  EXPECT_EQ(b->getNumSamps(), 0);
  EXPECT_EQ(b->getClipStructPtr(nullptr, nullptr)->Frames, 0);
  for (int32_t f = 0; f < Frames; ++f) EXPECT_EQ(map->getRef(f), before[size_t(f)]) << "frame " << f;
  delete b;

  // So does a write the store raises its error from, and 16-bit samples are left in the
  // writer's buffer in their own order.
  p.width = 2;
  std::vector<uint16_t> wide(3 * size_t(frameBytes) / 2);
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = uint16_t(0x0102 + i);
  const std::vector<uint16_t> given = wide;
  auto* c = static_cast<MoASource*>(SoftAFileCreate(&p, "song.aiff"));
  ModelNeighbours.WriteDataFrame = [](const void*, int32_t) -> int32_t { throw std::runtime_error("store"); };
  EXPECT_THROW(c->writeSamps(wide.data(), long(wide.size())), std::runtime_error);
  ModelNeighbours.WriteDataFrame = wrote;
  EXPECT_EQ(wide, given) << "the writer's samples";
  EXPECT_EQ(c->getNumSamps(), 0);
  EXPECT_EQ(c->getClipStructPtr(nullptr, nullptr)->Frames, 0);
  for (int32_t f = 0; f < Frames; ++f) EXPECT_EQ(map->getRef(f), before[size_t(f)]) << "frame " << f;
  delete c;

  // A count whose bytes the store cannot take is a failed write, not an empty one.
  struct Refused {
    int32_t width;
    long samples;
  };
  // The first two sizes are both 4294967296 bytes, which cut to 32 bits would be 0 and pass for an
  // empty write. The buffer holds just three frames, so these counts have to be refused before any
  // sample is read.
  for (const Refused& k : {Refused{1, 1L << 32}, Refused{2, 1L << 31}, Refused{1, -1}}) {
    SCOPED_TRACE(testing::Message() << k.width << " x " << k.samples);
    p.width = k.width;
    auto* d = static_cast<MoASource*>(SoftAFileCreate(&p, "song.aiff"));
    EXPECT_EQ(d->writeSamps(samples.data(), k.samples), -1);
    EXPECT_EQ(d->getNumSamps(), 0);
    delete d;
  }
  for (int32_t f = 0; f < Frames; ++f) EXPECT_EQ(map->getRef(f), before[size_t(f)]) << "frame " << f;
}

// The expected sample at interleaved index i. The sine uses pi and not 2 pi because i advances by
// two for each stereo pair. The value is truncated toward zero and its low 16 bits kept, so an
// amplitude beyond the range wraps: 40000 becomes 40000 - 65536 = -25536.
int16_t toneAt(double amplitude, double frequency, long i, int rate) {
  double v = std::sin(double(i) * M_PI * frequency / rate) * amplitude + 0.5;
  return int16_t(uint16_t(int64_t(std::trunc(v)) & 0xFFFF));
}

TEST_F(ClipTest, ToneFollowsTheSineAndWraps) {
  AudioParams p;
  resetAudioParams(&p);
  struct Case {
    double frequency, amplitude;
  };
  for (Case k : {Case{440, 12000}, Case{0, 30000}, Case{1000, 40000}, Case{50, -32000}}) {
    MoClip* t = SoftAToneCreate(&p, k.frequency, k.amplitude, 200);
    std::vector<int16_t> buf(201, 0x5555);
    // 200 bytes are 100 samples of 16 bits, although the tone is 200 samples long. Entry 100 must
    // therefore still hold its fill value at the end.
    EXPECT_EQ(SoftAudioRead(t, buf.data(), 2 * 100), 100);
    for (long i = 0; i < 100; i += 2) {
      double exact = std::sin(double(i) * M_PI * k.frequency / p.outputRate) * k.amplitude;
      // Truncation moves a value by less than 1, but this bound means nothing once a sample has
      // wrapped, so the louder tone is checked against toneAt alone.
      if (std::fabs(k.amplitude) <= 32767) {
        EXPECT_LT(std::fabs(buf[size_t(i)] - (exact + 0.5)), 1.0) << i;
      }
      EXPECT_EQ(buf[size_t(i)], toneAt(k.amplitude, k.frequency, i, p.outputRate)) << i;
      EXPECT_EQ(buf[size_t(i) + 1], buf[size_t(i)]);
    }
    if (k.frequency == 0) {
      EXPECT_EQ(buf[0], 0);
    }
    EXPECT_EQ(buf[100], 0x5555);
    delete t;
  }
}

// The width sizing a tone's transfer comes from its stored parameters, but its samples are
// 16-bit whatever the width: none goes past the size given. A width no port configuration
// has gives no samples.
TEST_F(ClipTest, AToneStaysInsideTheSizeGivenWhateverItsStoredWidth) {
  AudioParams p;
  resetAudioParams(&p);
  constexpr size_t guard = 16;
  for (int32_t width : {1, 2, 4, 0, 3, -2})
    for (long samples : {1001L, 1000L, 100000L})
      for (long size : {4096L, 4098L}) {
        p.width = width;
        MoClip* t = SoftAToneCreate(&p, 440, 12000, samples);
        std::vector<uint8_t> buf(size_t(size) + guard, 0xA5);
        const long n = SoftAudioRead(t, buf.data(), size);
        const bool allowed = width == 1 || width == 2 || width == 4;
        // The smallest of three limits: what the stored width allows, the tone's length, and the
        // 16-bit samples that fit. Width 1 with 4098 bytes and 100000 samples gives 2049, not
        // 4098; width 4 gives 1024.
        const long want = allowed ? std::min({size / width, samples, size / 2}) : 0;
        EXPECT_EQ(n, want) << "width " << width << " samples " << samples << " size " << size;
        EXPECT_EQ(std::count(buf.begin() + size, buf.end(), uint8_t(0xA5)), long(guard))
            << "written past the size: width " << width << " samples " << samples << " size " << size;
        delete t;
      }
}

// With no track the getters give defaults, and the setters answer 0 without creating one. Setting
// a clip when there is a track replaces it, so the number of tracks stays at one, and setting null
// removes it.
TEST_F(ClipTest, AudioTrackDefaultsAndReplacement) {
  MoClip* v = new MoVSource;
  EXPECT_EQ(getSoftAudioClip(v), nullptr);
  EXPECT_STREQ(getSoftAudioLabel(v), "");
  EXPECT_EQ(getSoftAudioSlip(v), 0);
  EXPECT_EQ(getSoftAudioWindow(v), 1);
  EXPECT_EQ(getSoftAudioSync(v), 0);
  EXPECT_EQ(setSoftAudioSlip(v, 5), 0);
  EXPECT_EQ(setSoftAudioWindow(v, 5), 0);
  EXPECT_EQ(setSoftAudioSync(v, 1), 0);
  setSoftAudioLabel(v, "x");
  AudioParams p;
  resetAudioParams(&p);
  MoClip* first = SoftARecordCreate(&p, "one");
  MoClip* second = SoftARecordCreate(&p, "two");
  EXPECT_EQ(setSoftAudioClip(v, first, "A1", -300, 30), first);
  EXPECT_EQ(setSoftAudioClip(v, second, "A2", 7, 8), second);
  EXPECT_EQ(v->getNbTracks(), 1);
  EXPECT_EQ(getSoftAudioClip(v), second);
  EXPECT_EQ(getSoftAudioSlip(v), 7);
  EXPECT_EQ(setSoftAudioSync(v, 1), 1);
  EXPECT_EQ(getSoftAudioSync(v), 1);
  setSoftAudioLabel(v, nullptr);
  EXPECT_STREQ(getSoftAudioLabel(v), "None");
  EXPECT_EQ(setSoftAudioClip(v, nullptr, "", 0, 0), nullptr);
  EXPECT_EQ(v->getNbTracks(), 0);
  delete v;
}

// Repeated calls return the same object. One reference outlasts the three temporary users below;
// without it, the first of them to go would take the shared clip along.
TEST_F(ClipTest, CachedSourcesLiveForTheRun) {
  MoClip* black = SoftVSrcBlkCreate();
  EXPECT_EQ(SoftVSrcBlkCreate(), black);
  EXPECT_EQ(black->GetInfoOnFrame(0, nullptr)->No, FrameBlackSecond);
  for (int i = 0; i < 3; ++i) {
    MoClipPointer user(black);
  }
  EXPECT_EQ(black->nrefs(), 1);
  MoClip* unavailable = SoftVSrcUnavailableCreate();
  EXPECT_EQ(SoftVSrcUnavailableCreate(), unavailable);
  EXPECT_EQ(unavailable->GetLength(), 1800);
  // These two calls accept a null clip, whereas softGetName asserts on one, as the next test
  // shows.
  EXPECT_EQ(SoftClipGetName(nullptr, 0), nullptr);
  SoftClipSetName(nullptr, "nothing");
}

// EXPECT_DEATH runs its statement in a child process and matches the pattern against the error
// output. The parent's tone is unaffected, so it can still be used and deleted afterwards.
TEST_F(ClipTest, PreconditionsNameTheirConditionAndStop) {
  AudioParams p;
  resetAudioParams(&p);
  MoClip* tone = SoftAToneCreate(&p, 1, 1, 1);
  int16_t buf[4];
  EXPECT_DEATH(SoftAudioWrite(tone, buf, 1), "isA\\(MB_CLASS_ASOURCE\\).*libclip");
  EXPECT_DEATH(softGetName(nullptr, 0), "Assertion failed: clip, file clip");
  EXPECT_DEATH(tone->allocateClip(20, 1, -1, 1), "newReelNo < REEL_MAX");
  char tc[TimecodeTextSize] = "00:00:00:00";
  EXPECT_DEATH(softGetTimecode(tone, 0, -1, tc, nullptr), "pos >= 0");
  EXPECT_STREQ(softGetTimecode(tone, 2, 0, tc, nullptr), "00:00:00:00");
  delete tone;
}

// Committing an edit puts a new MoVSource in its place on the reel, with the placed mark cleared
// from its frames. The reel's reference is the sole one to the result.
TEST_F(ClipTest, CommitLeavesTheVisibleReelAsTheOnlyHolder) {
  MoVSource* s = sourceOf(4);
  auto* edit = new MoVideo(static_cast<MoVideo&>(*s));
  edit->move(5, -1);
  ClipRecord* er = edit->getClipStructPtr(nullptr, nullptr);
  er->Frame[0].State = FrameStatePlaced;
  MoClip* committed = SoftClipCommit(edit, 5, -1);
  // The edit is compared by address alone: its reel was its one holder and now holds the committed
  // clip, so nothing may be read through the old pointer.
  EXPECT_NE(committed, edit);
  EXPECT_TRUE(committed->isA(ClassIdMoVSource));
  EXPECT_EQ(committed->nrefs(), 1);
  short reel = -1;
  ClipRecord* cr = committed->getClipStructPtr(&reel, nullptr);
  EXPECT_EQ(reel, 5);
  EXPECT_EQ(cr->Frame[0].State, 0);
  EXPECT_EQ(Reel[5].ClipCount, 1);
  expectCountsMatchHolders();
  committed->removeFromDesktop();
  delete s;
  expectCountsMatchHolders();
  EXPECT_EQ(clipsOnDesktop(), 0);

  // An edit with no frames commits into a clip that its reel keeps alive.
  auto* empty = new MoVideo;
  // This edit lies on no reel, so our own reference keeps it alive through the commit and is given
  // back with unref at the end.
  empty->ref();
  MoClip* kept = SoftClipCommit(empty, 4, -1);
  ASSERT_NE(kept->getClipStructPtr(nullptr, nullptr), nullptr);
  EXPECT_EQ(kept->nrefs(), 1);
  EXPECT_EQ(Reel[4].ClipCount, 1);
  kept->removeFromDesktop();
  empty->unref();
  EXPECT_EQ(clipsOnDesktop(), 0);
}

TEST_F(ClipTest, RandomSequencesKeepEveryCountEqualToItsHolders) {
  // A fixed seed makes a failing sequence repeatable.
  std::mt19937 rng(21);
  for (int round = 0; round < 20; ++round) {
    std::vector<MoClip*> held;  // each with one reference of ours
    auto pick = [&] { return held[rng() % held.size()]; };
    for (int step = 0; step < 30; ++step) {
      // With nothing held, the step has to create a clip, since pick would otherwise take a
      // remainder by zero.
      int op = held.empty() ? 0 : int(rng() % 6);
      switch (op) {
        case 0: {
          MoClip* s = sourceOf(int(rng() % 6));
          s->ref();
          held.push_back(s);
          break;
        }
        case 1: {
          // A copy may be the very same object, as with virtual sources. It is then listed twice
          // with two references, and each entry is released separately.
          MoClip* d = pick()->dup(int(rng() % 2));
          d->ref();
          held.push_back(d);
          break;
        }
        case 2: {
          MoClip* c = pick();
          long n = c->GetLength();
          long first = n ? long(rng() % n) : 0;
          // The last frame is drawn from first to n - 1: with n = 5 and first = 3 it is 3 or 4. An
          // empty clip is asked for 0 to -1, the empty range.
          MoClip* e = softExtract(c, first, n ? first + long(rng() % (n - first)) : -1);
          e->ref();
          held.push_back(e);
          break;
        }
        case 3: {
          MoClip* c = pick();
          MoClip *l = nullptr, *r = nullptr;
          softCut(c, &l, &r, long(rng() % (c->GetLength() + 1)));
          // No ref here, unlike in the other cases: softCut already took one for us. Taking
          // another would leave the halves alive after the round. Either may be null if the clip
          // cannot be cut.
          if (l) held.push_back(l);
          if (r) held.push_back(r);
          break;
        }
        case 4: {
          MoClip* c = pick();
          // The extra reference keeps the clip valid while the commit may replace it on its reel;
          // the unref at the end of the case balances it.
          c->ref();
          c->move(int16_t(rng() % 18), -1);
          MoClip* done = SoftClipCommit(c, int16_t(rng() % 18), -1);
          if (done != c) {
            // Our reference has to be taken before the clip leaves the desktop, because the reel
            // may be its last other holder.
            done->ref();
            held.push_back(done);
            done->removeFromDesktop();
          } else {
            c->removeFromDesktop();
          }
          c->unref();
          break;
        }
        default: {
          size_t i = rng() % held.size();
          held[i]->unref();
          held.erase(held.begin() + long(i));
        }
      }
      expectCountsMatchHolders();
      // A fatal failure inside the helper returns from the helper alone, so the test has to look
      // for it and stop here itself.
      if (HasFatalFailure()) return;
    }
    // Releasing every entry must clear the desktop and bring the free frames back to their resting
    // level, so one round cannot pass a leak on to the next unseen.
    for (MoClip* c : held) c->unref();
    EXPECT_EQ(clipsOnDesktop(), 0) << "round " << round;
    EXPECT_EQ(map->getNbFreeFrames(), Frames - 10) << "round " << round;
  }
}

}  // namespace
