/*
 * Tests shots, transitions, dissolves, montages and timewarps by direct calls, through the plain
 * function interface and in their stored form. The stream tests share one path: streamOf turns an
 * object into bytes, find32 locates a word by its value, and readDamaged overwrites that word and
 * reads the result back, giving both an object and a corrupt flag to check. Many tests also
 * compare the frame map's reference counts with the holders they know of, so references taken in a
 * test have to be given back before expectNothingReferenced runs.
 */
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "edit_fixture.h"
#include "model/po_stream.h"
#include "tests/support/resident_memory.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes are copied only after the inner block has destroyed the PoOutput, so its work on dev
// is finished by then.
Bytes streamOf(PoBase* obj) {
  PoDeviceMemory dev(16, 64);
  {
    PoOutput out(dev);
    out.put(obj);
  }
  return Bytes(dev.data(), dev.data() + dev.size());
}

// The object read back (with one reference for the caller) and whether the stream was sound.
PoBase* readBack(const Bytes& b, bool* corrupt = nullptr) {
  // Building the string from a byte range keeps zero bytes, which a C string would take as its
  // end.
  std::istringstream is(std::string(b.begin(), b.end()));
  // Stays null if the reader delivers no object, so a caller has to test the result before using
  // it.
  PoBase* got = nullptr;
  {
    PoInput in(is);
    in >> got;
    if (corrupt) *corrupt = in.corrupt();
  }
  return got;
}

// Writes v most significant byte first, the order find32 reads: 0x3E800000 becomes 3E 80 00 00.
// The caller must leave four bytes from `at` on, as no bound is checked here.
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// The object read back from `good` with the word at `at` replaced by `value`, and whether the
// stream was sound; the reader's complaint on standard error is kept out of the test's output.
PoBase* readDamaged(const Bytes& good, size_t at, uint32_t value, bool* corrupt) {
  // Damage goes into a copy, so one good stream serves every row of a table.
  Bytes bad = good;
  put32(bad, at, value);
  testing::internal::CaptureStderr();
  PoBase* got = readBack(bad, corrupt);
  testing::internal::GetCapturedStderr();
  return got;
}

// The offset of the first occurrence of a record tag followed by the words that come next in
// the payload, searched from `from`.
size_t find32(const Bytes& b, uint32_t v, size_t from = 0) {
  // Steps one byte at a time, so a word is found at any alignment. A chance match inside other
  // data counts too, which is why callers check the neighbouring words as well.
  for (size_t i = from; i + 4 <= b.size(); ++i)
    if ((uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | b[i + 3]) == v) return i;
  // The size stands for "not found"; it must not be used as an index.
  return b.size();
}

using EditClassTest = EditFixture;

TEST_F(EditClassTest, ShotsAndTransitions) {
  MoShot empty;
  EXPECT_EQ(empty.getLength(), 0);
  // In and out are both inclusive, so 4 to 4 is one frame, while the default shot has none.
  MoShot one(MoClipPointer(), 4, 4);
  EXPECT_EQ(one.getLength(), 1);
  MoTransition t;
  EXPECT_EQ(t.getLength(), 0);
  // Starts at 9 to show that getFrames writes the count even when it returns null.
  long n = 9;
  EXPECT_EQ(t.getFrames(n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(t.mustRecompute());
  // Laying out does not count as computing: only COMPUTE_MISSING clears the need, even for a
  // transition of no frames.
  t.recompute(COMPUTE_LAYOUT);
  EXPECT_TRUE(t.mustRecompute());
  t.recompute(COMPUTE_MISSING);
  EXPECT_FALSE(t.mustRecompute());
  t.setShots(empty, one);
  // The copy takes over the computed state but not the links to the neighbouring shots, which
  // belong to the original's place in an edit.
  MoTransition copy(t);
  EXPECT_FALSE(copy.mustRecompute());
  EXPECT_EQ(copy.prevShot, nullptr);
  EXPECT_EQ(copy.nextShot, nullptr);
  EXPECT_EQ(t.dup(), nullptr);
  MoVEdit e;
  EXPECT_TRUE(e.isA(ClassIdMoVEdit));
  EXPECT_TRUE(e.isA(ClassIdMoVideo));
  EXPECT_STREQ(e.getDescription(), "Edit - 0 ");
}

TEST_F(EditClassTest, AShotReadsBackWithItsClipAndRange) {
  MoVSource* a = source('A', 3);
  // The test's own reference keeps the source alive until its id has been compared, whatever the
  // shots do with theirs.
  a->ref();
  MoShot s(MoClipPointer(a), 1, 2);
  PoBase* got = readBack(streamOf(&s));
  auto* back = dynamic_cast<MoShot*>(got);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->clip.id(), a->who());
  EXPECT_EQ(back->in, 1);
  EXPECT_EQ(back->out, 2);
  got->unref();
  a->unref();
}

TEST_F(EditClassTest, DissolveLengthsCopiesAndRecompute) {
  MoVSource* a = source('A', 10);
  MoVSource* b = source('B', 10);
  // Both shots have ten frames and the dissolve is ten long, so the montage is 10 + 10 - 10 = 10
  // frames, all inside the transition.
  MoMontage* m = MoMontage::dissolve(a, 0, 9, b, 0, 9, 10, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
  m->ref();
  // Transition i leads into shot i, so 1 is the one between the two shots.
  auto* d = static_cast<MoDissolve*>(m->getTrx(1));
  d->recompute(COMPUTE_MISSING);
  EXPECT_FALSE(d->mustRecompute());
  long n = 0;
  std::vector<int32_t> before;
  // These frame numbers are the reference for everything below: they tell a kept frame from a
  // newly rendered one.
  for (long j = 0; j < 10; ++j) before.push_back(d->getFrames(n)[j].No);

  // A copy shares the computed frames, one more reference each.
  auto* copy = static_cast<MoDissolve*>(d->dup());
  copy->ref();
  // The qualified call asks the base class for its state, past any override in MoDissolve.
  EXPECT_FALSE(copy->MoTransition::mustRecompute());
  EXPECT_EQ(copy->getFrames(n)[3].No, before[3]);
  EXPECT_EQ(map->getRef(before[3]), 2);  // the dissolve and its copy
  copy->unref();

  // Shortening keeps frames 0 to 5 and drops the references of 6 to 9. The copy had to go first:
  // it would still hold before[7], and the count checked below would be 1 instead of 0.
  d->setLength(6);
  EXPECT_TRUE(d->mustRecompute());
  ASSERT_EQ(d->getLength(), 6);
  for (long j = 0; j < 6; ++j) EXPECT_EQ(d->getFrames(n)[j].No, before[size_t(j)]);
  EXPECT_EQ(map->getRef(before[7]), 0);
  d->setLength(10);
  // Growing back does not bring the dropped frames back; the new entries are black until computed.
  for (long j = 6; j < 10; ++j) EXPECT_EQ(d->getFrames(n)[j].No, FrameBlack);
  EXPECT_EQ(d->getFrames(n)[5].No, before[5]);

  // A layout pass discards computed frames too, so all ten entries turn black and the dissolve
  // must be rendered again.
  d->recompute(COMPUTE_LAYOUT);
  for (long j = 0; j < 10; ++j) EXPECT_EQ(d->getFrames(n)[j].No, FrameBlack);
  EXPECT_TRUE(d->mustRecompute());
  expectCountsMatchAllHolders({m});

  // A pen press after two frames keeps those two and leaves the rest black.
  interruptAfter = 1;
  d->recompute(COMPUTE_MISSING);
  EXPECT_TRUE(d->mustRecompute());
  EXPECT_NE(d->getFrames(n)[0].No, FrameBlack);
  EXPECT_NE(d->getFrames(n)[1].No, FrameBlack);
  for (long j = 2; j < 10; ++j) EXPECT_EQ(d->getFrames(n)[j].No, FrameBlack);
  interruptAfter = -1;
  expectCountsMatchAllHolders({m});
  m->unref();
  expectNothingReferenced();
}

TEST_F(EditClassTest, ATransitionFrameWithoutBothSourcesStaysBlack) {
  MoVSource* a = source('A', 4);
  MoVSource* b = source('B', 4);
  auto* m = new MoMontage;
  m->ref();
  // The outgoing shot claims frames its clip does not have.
  m->addShot(MoShot(MoClipPointer(a), 0, 5), nullptr);
  MoDissolve d(3, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
  m->addShot(MoShot(MoClipPointer(b), 0, 3), &d);
  // 6 + 4 - 3 gives seven frames. The transition pairs A3 with B0, A4 with B1 and A5 with B2, but
  // A ends at A3, so only the first pair renders and the other two stay black (K).
  EXPECT_EQ(frames(m), "A0 A1 A2 T K K B3");
  EXPECT_EQ(renders, 1);
  expectCountsMatchAllHolders({m});
  m->unref();
  expectNothingReferenced();
}

// A timewarp's source timecode stays inside its input whether sped up, slowed or reversed: a
// sped-up frame names the last input frame of its group, a reversed one counts back from the
// input's last frame.
TEST_F(EditClassTest, TimewarpSourceTimecodesStayInsideTheInput) {
  struct Case { int32_t frames; long length; long first, last; };
  // Timecodes start at 100. With 20 frames in 10, each frame covers two: forward, frame 0 covers
  // 100 and 101 and names 101; reversed, it covers 119 and 118 and names 118. With 10 frames in
  // 20, each input frame is named twice.
  const Case cases[] = {
      {10, -10, 109, 100}, {20, -10, 118, 100}, {10, -20, 109, 100},
      {1, -3, 100, 100},   {20, 10, 101, 119},  {10, 20, 100, 109},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, length " << c.length);
    MoVSource* in = source('A', c.frames);
    in->setTimecode(100, FCM_25, 0);
    auto* t = static_cast<MoVTW*>(timewarpCreate(in, 0.0f, RENDER_FRAMES, c.length, nullptr, 0));
    t->ref();
    FrameCodeModes mode = FCM_DEFAULT;
    // A reversed timewarp has a negative length, so the last frame index comes from the magnitude:
    // -20 gives 19.
    const long last = std::labs(c.length) - 1;
    EXPECT_EQ(t->getSourceTimecode(&mode, 0), c.first);
    EXPECT_EQ(t->getSourceTimecode(&mode, last), c.last);
    for (long f = 0; f <= last; ++f) {
      const long tc = t->getSourceTimecode(&mode, f);
      EXPECT_GE(tc, 100) << "frame " << f;
      EXPECT_LT(tc, 100 + c.frames) << "frame " << f;
    }
    t->unref();
  }
  expectNothingReferenced();
}

TEST_F(EditClassTest, TimewarpSettersAndRendering) {
  MoVSource* in = source('A', 10);
  in->setTimecode(100, FCM_25, 0);
  auto* t = static_cast<MoVTW*>(timewarpCreate(in, 0.0f, RENDER_FRAMES, -10, nullptr, 0));
  t->ref();
  EXPECT_EQ(t->GetLength(), -10);
  FrameCodeModes mode = FCM_DEFAULT;
  EXPECT_EQ(t->getSourceTimecode(&mode, 0), 109);
  EXPECT_EQ(t->getSourceTimecode(&mode, 9), 100);
  ClipRecord* rec = t->render(COMPUTE_MISSING);
  ASSERT_EQ(rec->Frames, 10);
  for (int32_t i = 0; i < 10; ++i) EXPECT_TRUE(rec->Frame[i].State & 0x100);
  EXPECT_EQ(t->GetZelkoClipDirtiness(), CLIP_DIRTY);  // no effect to compute it
  // Starts at -1, which is no valid frame, so an output left unwritten would fail the check.
  long inputFrame = -1;
  t->GetInputClipAt(0, inputFrame);
  EXPECT_EQ(inputFrame, 9);  // a reversed timewarp starts at the input's last frame
  t->GetInputClipAt(9, inputFrame);
  EXPECT_EQ(inputFrame, 0);

  auto* def = new MoVTW;
  def->ref();
  EXPECT_EQ(def->GetLength(), 1);
  EXPECT_EQ(def->getMixFactor(), 1.0f);
  EXPECT_EQ(def->getRenderMode(), RENDER_FRAMES);
  EXPECT_STREQ(def->getDescription(), "TimeWarp - 1 ");
  EXPECT_EQ(def->GetNumberInputClips(), 0);
  rec = def->render(COMPUTE_MISSING);
  EXPECT_EQ(rec->Frame[0].No, FrameBlack);
  EXPECT_EQ(def->GetZelkoClipDirtiness(), CLIP_DIRTY);

  // Setters: the same value changes nothing, another one makes the clip dirty and new.
  MoVTW half(MoClipPointer(source('B', 20)), 1.0f, RENDER_FRAMES, 10, nullptr, 0);
  // 20 input frames in 10 make frame 5 start at input frame 10. This lookup names the first frame
  // of the group, unlike the source timecode, which names the last.
  half.GetInputClipAt(5, inputFrame);
  EXPECT_EQ(inputFrame, 10);
  // Marked clean first; otherwise a clip already dirty would hide whether a setter had dirtied it.
  half.SetZelkoClipDirtiness(CLIP_CLEAN);
  half.allocateClip(ReelHidden, 10, -1, 1);
  PbUId id = half.who();
  EXPECT_EQ(half.setLength(10), 1);
  EXPECT_EQ(half.setMixFactor(1.0f), 1);
  EXPECT_EQ(half.GetZelkoClipDirtiness(), CLIP_CLEAN);
  EXPECT_EQ(half.who(), id);
  // Setters return 1 for accepted, changed or not. Only this real change, 10 to 12, dirties the
  // clip and gives it a new id, so that the old id no longer stands for its content.
  EXPECT_EQ(half.setLength(12), 1);
  EXPECT_EQ(half.GetZelkoClipDirtiness(), CLIP_DIRTY);
  EXPECT_NE(half.who(), id);

  // A timewarp of a virtual source shows its frame everywhere and stays dirty.
  MoClip* v = SoftVSrcVirtualCreate(in->GetInfoOnFrame(3, nullptr)->No, 5);
  auto* tv = static_cast<MoVTW*>(timewarpCreate(v, 1.0f, RENDER_FRAMES, 4, nullptr, 0));
  tv->ref();
  EXPECT_EQ(frames(tv), "A3 A3 A3 A3");
  EXPECT_EQ(tv->GetZelkoClipDirtiness(), CLIP_DIRTY);
  expectCountsMatchAllHolders({});
  tv->unref();
  def->unref();
  t->unref();
}

TEST_F(EditClassTest, FrozenTimewarpRefusesEverySetter) {
  // frozen is set after the base constructor has filled in the defaults, so the refused setters
  // must leave length 1, mix 1.0 and no curve. Each refusal returns 0.
  struct Frozen : MoVTW {
    Frozen() { frozen = 1; }
  } t;
  ChannelStruct* c = ChAllocate("Timing");
  EXPECT_EQ(t.setLength(5), 0);
  EXPECT_EQ(t.setMixFactor(0.5f), 0);
  EXPECT_EQ(t.setRenderMode(RENDER_FIELDS), 0);
  EXPECT_EQ(t.setChannel(c), 0);
  EXPECT_EQ(t.GetLength(), 1);
  EXPECT_EQ(t.getMixFactor(), 1.0f);
  EXPECT_EQ(t.channelInMemory(), nullptr);
  ChDispose(&c);
}

TEST_F(EditClassTest, ATimewarpReadsBackWithoutItsCurve) {
  MoVSource* in = source('A', 4);
  in->ref();
  ChannelStruct* c = ChAllocate("Timing");
  ChKey(c, 1.0f, 1);
  // The curve and the offset 7 are given so that their absence after reading back means something:
  // the offset returns as 0 and the curve as null.
  MoVTW t(MoClipPointer(in), 0.25f, RENDER_FIELDS, 3, c, 7);
  EXPECT_NE(t.channelInMemory(), nullptr);
  t.setChannel(c);  // equal: kept
  PoBase* got = readBack(streamOf(&t));
  auto* back = dynamic_cast<MoVTW*>(got);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->getMixFactor(), 0.25f);
  EXPECT_EQ(back->getRenderMode(), RENDER_FIELDS);
  EXPECT_EQ(back->GetLength(), 3);
  EXPECT_EQ(back->getChannelOffset(), 0);
  EXPECT_EQ(back->channelInMemory(), nullptr);
  EXPECT_STREQ(back->getSetupName(), t.getSetupName());
  got->unref();

  // The mix (0.25), the mode (fields) and the length (3) follow one another in the payload.
  Bytes good = streamOf(&t);
  // 0x3E800000 is 0.25 as an IEEE single-precision float.
  const size_t mixAt = find32(good, 0x3E800000);
  ASSERT_LT(mixAt + 12, good.size());
  // A search that starts at the expected place and returns it proves the word is there. If the
  // layout changes, the test stops here instead of damaging some other field.
  ASSERT_EQ(find32(good, 1, mixAt + 4), mixAt + 4);
  ASSERT_EQ(find32(good, 3, mixAt + 8), mixAt + 8);
  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
    bool refused;
  };
  // Values are raw 32-bit words, so negative ones appear in two's complement. 0x80000000 has its
  // own row because its magnitude does not fit a signed 32-bit number, which a test by absolute
  // value alone can miss. 0x7FC00000 is a NaN and 0xFF800000 minus infinity; neither can be caught
  // by equality with a good value.
  for (const Damage& k : {Damage{"longest length", mixAt + 8, uint32_t(MaxStoredEditLength), false},
                          Damage{"longest reversed length", mixAt + 8, uint32_t(-MaxStoredEditLength), false},
                          Damage{"length past the longest", mixAt + 8, uint32_t(MaxStoredEditLength) + 1, true},
                          Damage{"huge length", mixAt + 8, 0x7FFF0000, true},
                          Damage{"most negative length", mixAt + 8, 0x80000000, true},
                          Damage{"unknown mode", mixAt + 4, 2, true},
                          Damage{"negative mode", mixAt + 4, 0xFFFFFFFF, true},
                          Damage{"mix not a number", mixAt, 0x7FC00000, true},
                          Damage{"infinite mix", mixAt, 0xFF800000, true}}) {
    SCOPED_TRACE(k.what);
    bool corrupt = false;
    got = readDamaged(good, k.at, k.value, &corrupt);
    EXPECT_EQ(corrupt, k.refused);
    back = dynamic_cast<MoVTW*>(got);
    // A refused word does not lose the object: the reader still returns a timewarp, which must
    // hold values that later code can use.
    ASSERT_NE(back, nullptr);
    EXPECT_LE(std::labs(back->GetLength()), MaxStoredEditLength);
    EXPECT_TRUE(back->getRenderMode() == RENDER_FRAMES || back->getRenderMode() == RENDER_FIELDS);
    EXPECT_TRUE(std::isfinite(back->getMixFactor()));
    got->unref();
  }
  ChDispose(&c);
  in->unref();
}

// A dissolve's type and rendering mode words close its payload; a damaged one is refused and
// the dissolve read keeps its own value.
TEST_F(EditClassTest, ADissolvesDamagedTypeOrModeIsRefused) {
  MoDissolve d(3, DISSOLVE_DARKER, RENDER_FIELDS, nullptr);
  // All three words differ from one another (length 3, type 2, mode 1), so each can be recognised
  // by its value.
  Bytes good = streamOf(&d);
  // The length (3) follows the nested MoTransition record; the type (2) and mode (1) come after
  // the setup name.
  const size_t trxAt = find32(good, poMagicOf(ClassIdMoTransition));
  ASSERT_LT(trxAt, good.size());
  // Bytes 6 and 7 after a tag hold the record's length, high byte first and counted from the tag.
  // Adding it skips the nested record and lands on the next word of the outer one.
  const size_t lengthAt = trxAt + (size_t(good[trxAt + 6]) << 8 | good[trxAt + 7]);
  ASSERT_EQ(find32(good, 3, lengthAt), lengthAt);
  // The search starts past the length word and runs over the setup name; the check that 1 follows
  // confirms the match is the type.
  const size_t typeAt = find32(good, 2, lengthAt + 4), modeAt = typeAt + 4;
  ASSERT_EQ(find32(good, 1, modeAt), modeAt);
  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
    bool refused;
  };
  // 0x10001 cut to 16 bits would read as 1, so the range has to be tested on the whole word before
  // it is narrowed.
  for (const Damage& k : {Damage{"another type", typeAt, uint32_t(DISSOLVE_LIGHTER), false},
                          Damage{"another mode", modeAt, uint32_t(RENDER_FRAMES), false},
                          Damage{"unknown type", typeAt, 7, true}, Damage{"negative type", typeAt, 0xFFFFFFFF, true},
                          Damage{"type past 16 bits", typeAt, 0x10001, true},
                          Damage{"unknown mode", modeAt, 2, true}, Damage{"negative mode", modeAt, 0xFFFFFFFF, true}}) {
    SCOPED_TRACE(k.what);
    bool corrupt = false;
    PoBase* got = readDamaged(good, k.at, k.value, &corrupt);
    EXPECT_EQ(corrupt, k.refused);
    auto* back = dynamic_cast<MoDissolve*>(got);
    ASSERT_NE(back, nullptr);
    DissolveInfoStruct info{};
    back->getInfo(info);
    EXPECT_TRUE(info.type >= DISSOLVE_BLEND && info.type <= DISSOLVE_DARKER) << int(info.type);
    EXPECT_TRUE(info.renderMode == RENDER_FRAMES || info.renderMode == RENDER_FIELDS) << int(info.renderMode);
    // The word left alone reads back as stored.
    if (k.at == typeAt) {
      EXPECT_EQ(info.renderMode, RENDER_FIELDS);
    } else {
      EXPECT_EQ(info.type, DISSOLVE_DARKER);
    }
    EXPECT_EQ(info.length, 3);
    got->unref();
  }
}

TEST_F(EditClassTest, FunctionInterfaceForwards) {
  MoVSource* a = source('A', 6);
  MoVSource* b = source('B', 6);
  a->ref();
  b->ref();
  // Transitions and shots are looked up by montage frame: the transition covers frames 2 and 3,
  // and the second shot alone covers 4 and 5.
  MoClip* m = montageDissolve(a, 0, 3, b, 0, 3, 2, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
  m->ref();
  // A0 A1 T T B2 B3
  EXPECT_EQ(montageGetTrxAt(m, 2, TRX_ENDS_BEFORE, nullptr, nullptr), 1);
  const MoTransition* found = nullptr;
  long offset = -1;
  // Frame 3 is the second of the two transition frames, hence offset 1.
  EXPECT_EQ(montageGetTrxAt(m, 3, TRX_INSIDE, &found, &offset), 1);
  EXPECT_EQ(offset, 1);
  MoClip* shotClip = nullptr;
  EXPECT_EQ(montageGetShotAt(m, 5, 0, &shotClip, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(shotClip, b);
  // Five frames do not fit into shots of four, so the change returns -1 and the length stays 2, as
  // read further down.
  EXPECT_EQ(montageChangeTrxLength(m, 1, 5), -1);
  long max = 0, min = 0;
  montageGetBoundsSlideTrx(m, 1, &max, &min);
  EXPECT_EQ(max, 1);
  // The lookup hands out a const pointer, while the transition functions take one they may change.
  MoTransition* trx = const_cast<MoTransition*>(found);
  EXPECT_EQ(trxGetLength(trx), 2);
  DissolveInfoStruct info{};
  dissolveGetInfo(trx, &info);
  EXPECT_EQ(info.length, 2);
  EXPECT_EQ(info.curve, nullptr);
  DissolveFrameInfoStruct frame{};
  dissolveGetInfoOnFrame(trx, 1, &frame);
  // The transition uses the last two frames of the outgoing shot and the first two of the incoming
  // one, so its frame 1 pairs A3 with B1.
  EXPECT_EQ(frame.outgoing, a->GetInfoOnFrame(3, nullptr));
  EXPECT_EQ(frame.incoming, b->GetInfoOnFrame(1, nullptr));
  dissolveSetParameters(trx, 1, DISSOLVE_DARKER, RENDER_FIELDS, nullptr);
  long length = 0;
  DissolveTypes type = DISSOLVE_BLEND;
  RenderingModes rmode = RENDER_FRAMES;
  const ChannelStruct* curve = nullptr;
  dissolveGetParameters(trx, &length, &type, &rmode, &curve);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(type, DISSOLVE_DARKER);
  EXPECT_EQ(rmode, RENDER_FIELDS);
  MoTransition* copy = trxDup(trx);
  copy->ref();
  // Recomputing the layout of the copy marks only the copy for rendering; found and its montage
  // are not touched.
  trxRecompute(copy, COMPUTE_LAYOUT);
  EXPECT_TRUE(copy->mustRecompute());
  copy->unref();

  MoClip* tw = timewarpCreate(a, 1.0f, RENDER_FRAMES, 6, nullptr, 0);
  tw->ref();
  TimewarpInfoStruct twInfo{};
  timewarpSetLength(tw, 3);
  timewarpSetMixFactor(tw, 0.5f);
  timewarpSetRenderMode(tw, RENDER_FIELDS);
  // The new length 3 belongs to the output; the input length stays the source's six frames.
  timewarpGetInfo(tw, &twInfo);
  EXPECT_EQ(twInfo.length, 3);
  EXPECT_EQ(twInfo.inputLength, 6);
  EXPECT_EQ(twInfo.mixFactor, 0.5f);
  EXPECT_EQ(twInfo.renderMode, RENDER_FIELDS);
  tw->unref();
  m->unref();
  a->unref();
  b->unref();
  expectNothingReferenced();
}

TEST(EditInterfaceDeathTest, ChecksNameTheirCondition) {
  // In this style the child process runs the test binary again from the start instead of carrying
  // on from a fork, which matters when other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MoClip plain;
  MoTransition bare;
  // The last argument is a regular expression matched against standard error, so the parentheses
  // of a condition need escaping. Each call breaks one condition: a null clip, an object of the
  // wrong class, or a missing incoming clip.
  EXPECT_DEATH(montageSlideShot(nullptr, 0, 0, SLIDE_IN), "clip, file edit");
  EXPECT_DEATH(montageSlideShot(&plain, 0, 0, SLIDE_IN), "isA\\( MB_CLASS_MONTAGE \\)");
  EXPECT_DEATH(dissolveGetInfo(&bare, nullptr), "isA\\( MB_CLASS_DISSOLVE \\)");
  EXPECT_DEATH(timewarpSetLength(&plain, 1), "isA\\( MB_CLASS_VTW \\)");
  EXPECT_DEATH(montageSplice(&plain, 0, 0, nullptr, 0, 0), "inClip");
}

TEST_F(EditClassTest, AMontageReadsBackAndDamagedCountsAreRefused) {
  MoVSource* a = source('A', 6);
  MoVSource* b = source('B', 6);
  a->ref();
  b->ref();
  // The stream names clips by id; the server is what lets a montage that is read back find a and b
  // again.
  PoServer<MoClip> server;
  MoClipPointer::setServer(&server);
  server.registerObject(a);
  server.registerObject(b);
  MoMontage* m = MoMontage::dissolve(a, 0, 3, b, 0, 3, 2, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
  m->ref();
  std::string want = frames(m);
  Bytes good = streamOf(m);
  {
    // Starts true, so the check passes only if the read itself reports a sound stream.
    bool corrupt = true;
    auto* back = dynamic_cast<MoMontage*>(readBack(good, &corrupt));
    EXPECT_FALSE(corrupt);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getNbShots(), 2);
    EXPECT_EQ(back->getTrxLength(1), 2);
    EXPECT_EQ(back->GetLength(), 6);
    long count = 0;
    long* saved = m->getFramesToSave(count);
    // Each saved frame gets one more reference for the restored montage to hold. Without it the
    // holders would outnumber the counts, and releasing back would free frames that m still uses.
    for (long j = 0; j < count; ++j) map->incRef(int32_t(saved[j]));
    back->restoreFromSavedFrames(ReelHidden, -1, saved, count);
    delete[] saved;
    int before = renders;
    EXPECT_EQ(frames(back), want);
    EXPECT_EQ(renders, before);  // the restored frames are used as they are
    expectCountsMatchAllHolders({m, back});
    back->unref();
  }
  // The baseline for every damaged read: whatever was built before the refusal must be given back,
  // or the counts drift from row to row.
  std::map<int32_t, int32_t> counts;
  for (int32_t f = 10; f < Frames; ++f) counts[f] = map->getRef(f);

  // The shot count (2) follows the nested MoVEdit record of the montage payload.
  size_t editAt = find32(good, poMagicOf(ClassIdMoVEdit), 16);
  ASSERT_LT(editAt, good.size());
  size_t editLen = size_t(good[editAt + 6]) << 8 | good[editAt + 7];
  size_t countAt = editAt + editLen;
  ASSERT_EQ(good[countAt + 3], 2);
  // The dissolve's length (2) follows its nested MoTransition record.
  size_t trxAt = find32(good, poMagicOf(ClassIdMoTransition));
  ASSERT_LT(trxAt, good.size());
  size_t lengthAt = trxAt + (size_t(good[trxAt + 6]) << 8 | good[trxAt + 7]);
  ASSERT_EQ(good[lengthAt + 3], 2);
  // The first shot's range (0 to 3) ends its record.
  size_t shotAt = find32(good, poMagicOf(ClassIdMoShot));
  ASSERT_LT(shotAt, good.size());
  // Out is the last word of the shot's record and in the one before it.
  size_t outAt = shotAt + (size_t(good[shotAt + 6]) << 8 | good[shotAt + 7]) - 4, inAt = outAt - 4;
  ASSERT_EQ(find32(good, 0, inAt), inAt);
  ASSERT_EQ(find32(good, 3, outAt), outAt);
  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
    // Rows are refused unless they say otherwise; only the last one does.
    bool refused = true;
  };
  // A transition of 5 exceeds shots of 4. Out at MaxStoredMontageLength - 1 makes the first shot
  // exactly the maximum, fine alone, but the second shot's 4 frames less the overlap of 2 go past
  // it. Ending at 100 is accepted although the source has 6 frames: a shot may claim frames its
  // clip lacks.
  for (const Damage& k : {Damage{"huge shot count", countAt, 0x7FFFFFFF}, Damage{"negative shot count", countAt, 0xFFFFFFFF},
                          Damage{"transition longer than its shots", lengthAt, 5},
                          Damage{"negative transition length", lengthAt, 0xFFFFFFFE},
                          Damage{"shot starting before its source", inAt, 0xFFFFFFFF},
                          Damage{"shot longer than any montage", outAt, 0x7FFF0000},
                          Damage{"shot from the most negative frame", inAt, 0x80000000},
                          Damage{"shot ending at the most negative frame", outAt, 0x80000000},
                          Damage{"shots longer together than any montage", outAt, uint32_t(MaxStoredMontageLength) - 1},
                          Damage{"shot running past its source's end", outAt, 100, false}}) {
    SCOPED_TRACE(k.what);
    bool corrupt = false;
    PoBase* got = readDamaged(good, k.at, k.value, &corrupt);
    EXPECT_EQ(corrupt, k.refused);
    // A refused stream may give no montage at all, so both the checks and the unref below are
    // conditional.
    if (auto* back = dynamic_cast<MoMontage*>(got)) {
      // No shot keeps a range the damage sized.
      for (long i = 0; i < back->getNbShots(); ++i) EXPECT_GE(back->getShot(i).getLength(), 0) << "shot " << i;
      EXPECT_EQ(back->getTrxLength(1), k.refused ? 0 : 2);
      const long length = back->GetLength();
      EXPECT_EQ(length, formulaLength(back));
      EXPECT_GE(length, 0);
      EXPECT_LE(length, MaxStoredMontageLength);
      // The expectations above do not stop the test, so this guard keeps a wrong length from being
      // laid out and taking memory for it.
      if (length >= 0 && length <= MaxStoredMontageLength) {
        EXPECT_EQ(back->render(COMPUTE_LAYOUT)->Frames, length);
      }
    }
    if (got) got->unref();
    for (int32_t f = 10; f < Frames; ++f) ASSERT_EQ(map->getRef(f), counts[f]) << "frame " << f;
  }
  m->unref();
  // The server is a local of this test while MoClipPointer keeps a class-wide pointer to it, so
  // the registrations and the pointer are cleared before it goes out of scope.
  server.unregisterAll();
  MoClipPointer::setServer(nullptr);
  a->unref();
  b->unref();
  expectNothingReferenced();
}

// Dissolves stored with the longest length a stream may give (2^22 frames, 80 MB of entries
// each) between shots that claim room for them: the montage reads back as stored without
// taking their entries' memory, which comes only when the entries are used.
TEST_F(EditClassTest, AStoredMontageTakesNoMemoryForItsDissolvesUntilTheyAreUsed) {
  constexpr long Claimed = 1L << 22, Dissolves = 3;
  MoMontage* m = new MoMontage;
  m->ref();
  MoDissolve d(2, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
  // Each shot claims 2^24 frames. A middle shot has a dissolve at either end, 2 x 2^22 = 2^23
  // frames, so the patched lengths still fit and the stream stays sound.
  m->addShot(MoShot(MoClipPointer(), 0, (1L << 24) - 1), nullptr);
  for (long i = 0; i < Dissolves; ++i) m->addShot(MoShot(MoClipPointer(), 0, (1L << 24) - 1), &d);
  Bytes stored = streamOf(m);
  m->unref();
  // Each dissolve's length (2) follows its nested MoTransition record.
  long patched = 0;
  // Each search resumes 4 bytes on, past the tag just found; starting at the same place would find
  // it for ever.
  for (size_t at = find32(stored, poMagicOf(ClassIdMoTransition)); at < stored.size();
       at = find32(stored, poMagicOf(ClassIdMoTransition), at + 4), ++patched) {
    size_t lengthAt = at + (size_t(stored[at + 6]) << 8 | stored[at + 7]);
    ASSERT_EQ(stored[lengthAt + 3], 2);
    put32(stored, lengthAt, uint32_t(Claimed));
  }
  // With fewer lengths patched, the memory check below would pass without testing much.
  ASSERT_EQ(patched, Dissolves);

  // Taken once the stored bytes exist and the first montage is gone, so the difference is mostly
  // what the read itself adds.
  const size_t before = test_support::ResidentBytes();
  bool corrupt = true;
  auto* back = dynamic_cast<MoMontage*>(readBack(stored, &corrupt));
  const size_t after = test_support::ResidentBytes();
  // The sizes are unsigned: if memory shrank meanwhile, a plain subtraction would wrap to a huge
  // number.
  const size_t grown = after > before ? after - before : 0;
  EXPECT_FALSE(corrupt);
  ASSERT_NE(back, nullptr);
  // 16 MB leaves room for ordinary allocation, yet lies far below the 80 MB that even one
  // dissolve's entries would take.
  EXPECT_LT(grown, size_t(16) << 20) << "bytes taken by the read";
  ASSERT_EQ(back->getNbShots(), Dissolves + 1);
  for (long i = 1; i <= Dissolves; ++i) EXPECT_EQ(back->getTrxLength(i), Claimed) << i;
  EXPECT_EQ(back->GetLength(), formulaLength(back));
  // Used, a dissolve's entries are there, black until computed.
  long n = 0;
  // Asking for the frames is the use that brings the entries into being; the first and last are
  // looked at to show that the whole range is there.
  ClipFrame* f = back->getTrx(2)->getFrames(n);
  ASSERT_EQ(n, Claimed);
  EXPECT_EQ(f[0].No, FrameBlack);
  EXPECT_EQ(f[n - 1].No, FrameBlack);
  back->unref();
  expectNothingReferenced();
}

}  // namespace
