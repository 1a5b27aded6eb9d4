// The keyer over a file-backed frame store whose frames carry their numbers: inputs at the
// current frame plus their slips, the slip rows, the front correction handed to the colour
// module with its loaders, sink and end callback, and the time line.
#include <climits>
#include <cstring>
#include <fstream>

#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "keyer/keyModule.h"
#include "keyer/keyPipeline.h"
#include "tests/effects/module_fixture.h"
#include "tests/support/key_steps.h"

namespace {

using Bytes = std::vector<uint8_t>;

class KeyStore : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    for (auto& b : slots) b.assign(size_t{uint32_t(FramePageSize)}, 0);
    sat.assign(size_t{uint32_t(FramePageSize)} * 2, 0);
    IP_Buffer = sat.data();
    KeyBufferSet& s = KeyBuffers;
    s = {};
    uint8_t** each[] = {&s.front, &s.back, &s.keyIn, &s.keyInFiltered, &s.converted, &s.frontMatte,
                        &s.backMatte, &s.view, &s.result, &s.cache, &s.viewer, &s.mask};
    for (size_t i = 0; i < std::size(each); ++i) *each[i] = slots[i].data();
    for (int i = 0; i < 5; ++i) s.spare[i] = spares[i];
    s.matte = KeyMatteFromBuffer(s.view);
    KeyRows.frame = {{1}, {1}, {10000}, 1};
    KeyRows.frames = {{10}, {1}, {10000}, 1};
    k = KeyOpen();
    KeyBuildPipelineTables();
    KeyBuildOutputLut();
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
  }
  void TearDown() override {
    KeyClose(&k);
    KeyBuffers = {};
    KeyColourEntry = ColourIndirectCall;
    KeyCorrectingFront = 0;
    KeyRows.frame.Value = 1;
    FrontClipPtr = BackClipPtr = MatteClipPtr = nullptr;
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    IP_Buffer = nullptr;
    ModuleFixture::TearDown();
  }
  static int32_t number(const uint8_t* buffer) { return int32_t(be::get32(buffer)); }

  KeyStruct* k = nullptr;
  Bytes slots[12], sat;
  uint8_t spares[5][1]{};
};

TEST_F(KeyStore, InputsFollowTheirSlipsWithinTheClips) {
  ClipRecord* front = input(1, 6);
  ClipRecord* back = input(2, 4);
  FrontClipPtr = front, BackClipPtr = back, MatteClipPtr = front;
  struct Case {
    int32_t frame, frontSlip, backSlip, front, back;
  } cases[] = {{3, -5, 0, 0, 2}, {3, 0, 10, 2, 3}, {1, 7, -1, 5, 0}, {6, 0, 0, 5, 3}};
  k->displayMode = 3;
  for (const Case& c : cases) {
    KeyRows.frame.Value = c.frame;
    KeyStructSetSlip(k, c.frontSlip, c.backSlip, 0);
    KeyLoadInputs();
    EXPECT_EQ(number(KeyBuffers.front), no(front, c.front)) << c.frame << " " << c.frontSlip;
    EXPECT_EQ(number(KeyBuffers.back), no(back, c.back)) << c.frame << " " << c.backSlip;
  }
  // Key-in and front on one frame: the store is read once, the key-in copied from the front.
  KeyStructSetSlip(k, 0, 0, 0);
  KeyRows.frame.Value = 2;
  served.clear();
  KeyLoadInputs();
  EXPECT_EQ(served, (std::vector<int32_t>{no(front, 1), no(back, 1)}));
  EXPECT_EQ(number(KeyBuffers.keyIn), no(front, 1));
  EXPECT_EQ(KeyLoadedKeyIn, no(front, 1));
  // The front only in mode 0: back and key-in keep their frames.
  k->displayMode = 0;
  KeyRows.frame.Value = 4;
  served.clear();
  KeyLoadInputs();
  EXPECT_EQ(served, (std::vector<int32_t>{no(front, 3)}));
  EXPECT_EQ(number(KeyBuffers.keyIn), no(front, 1));
}

// Slips from a setup file or a caller are not bounded like the typed ones: the index still
// stops at the clip's ends, and a caller's loader is asked for a frame within 1..INT32_MAX.
int32_t AskedFrame = 0;
int32_t AskingLoader(int32_t frame, uint8_t*) {
  AskedFrame = frame;
  return 1;
}

TEST_F(KeyStore, SlipsFarBeyondTheClipsStopAtTheirEnds) {
  ClipRecord* front = input(1, 6);
  ClipRecord* back = input(2, 4);
  FrontClipPtr = front, BackClipPtr = back, MatteClipPtr = front;
  k->displayMode = 3;
  struct Case {
    int32_t slip;
    bool last;
  } cases[] = {{INT32_MAX, true}, {INT32_MIN, false}, {INT32_MAX - 3, true}, {10000, true}, {-10000, false}};
  for (int32_t frame : {1, 6}) {
    for (const Case& c : cases) {
      KeyRows.frame.Value = frame;
      KeyStructSetSlip(k, c.slip, c.slip, c.slip);
      KeyLoadInputs();
      EXPECT_EQ(number(KeyBuffers.front), no(front, c.last ? 5 : 0)) << frame << " " << c.slip;
      EXPECT_EQ(number(KeyBuffers.back), no(back, c.last ? 3 : 0)) << frame << " " << c.slip;
      EXPECT_EQ(number(KeyBuffers.keyIn), no(front, c.last ? 5 : 0)) << frame << " " << c.slip;
    }
  }
  // Through a caller's loaders the frame asked for stays a valid frame number.
  KeyIndirect = 1;
  KeyIndirectLoaders = {AskingLoader, nullptr, nullptr};
  k->displayMode = 0;
  KeyRows.frame.Value = 6;
  struct Asked {
    int32_t slip, frame;
  } asks[] = {{INT32_MAX, INT32_MAX}, {INT32_MIN, 1}, {-3, 3}};
  for (const Asked& a : asks) {
    AskedFrame = 0;
    KeyStructSetSlip(k, a.slip, 0, 0);
    KeyLoadInputs();
    EXPECT_EQ(AskedFrame, a.frame) << a.slip;
  }
  KeyIndirect = 0;
  KeyIndirectLoaders = {};
  // A damaged setup file's slip.
  const std::string path = dir.path + "/far.key";
  std::ofstream(path) << "KeyFileVersion 1.1\nCreationDate Fri Jan  2 00:00:00 1970\n\n\nFrontSlip 2147483647\nEnd\n";
  ASSERT_EQ(KeyLoadSetup(k, path.c_str()), 1);
  KeyRows.frame.Value = 2;
  KeyLoadInputs();
  EXPECT_EQ(number(KeyBuffers.front), no(front, 5));
}

TEST_F(KeyStore, ATypedSlipReloadsAtOnceADragOnlyOnRelease) {
  ClipRecord* front = input(1, 10);
  FrontClipPtr = front;
  k->displayMode = 0;
  KeyRows.frame.Value = 2;
  KeyRows.frontSlip.Value = 5;
  KeySlipRow(1);
  EXPECT_EQ(k->frontSlip, 5);
  EXPECT_TRUE(served.empty());
  KeySlipRow(3);
  EXPECT_EQ(served, (std::vector<int32_t>{no(front, 6)}));
  EXPECT_EQ(KeyDirty.matteStale, 1);
  KeyRows.frontSlip.Value = 50;
  KeySlipRow(2);
  EXPECT_EQ(number(KeyBuffers.front), no(front, 9));
}

// What the colour module was handed.
struct ColourCall {
  Correction* correction;
  uint8_t* buffers[11];
  ColourLoader front, back, matte;
  ColourSink sink;
  ColourEndCallback end;
  int32_t frame, frames, autoKey, backup;
  ColourShowResult show;
  void* data;
  int calls;
};
ColourCall Seen{};

void SpyColourEntry(Correction* c, uint8_t* f, uint8_t* b, uint8_t* m, uint8_t* r, uint8_t* d, uint8_t* s0,
                    uint8_t* s1, uint8_t* s2, uint8_t* s3, uint8_t* s4, ColourLoader fl, ColourLoader bl,
                    ColourLoader ml, ColourSink sink, ColourEndCallback end, int32_t frame, int32_t frames,
                    int32_t autoKey, int32_t backup, ColourShowResult show, void* data) {
  Seen = {c, {f, b, m, r, d, s0, s1, s2, s3, s4, nullptr}, fl, bl, ml, sink, end, frame, frames, autoKey, backup, show,
          data, Seen.calls + 1};
}

TEST_F(KeyStore, CorrectFrontHandsTheColourModuleTheKeyersPicturesAndCallbacks) {
  ClipRecord* front = input(1, 10);
  ClipRecord* back = input(2, 10);
  FrontClipPtr = front, BackClipPtr = back, MatteClipPtr = front;
  Seen = {};
  KeyColourEntry = SpyColourEntry;
  KeyRows.frame.Value = 3;
  k->autoKey = 1;
  CurrentFrontFrame = 7;
  KeyCallCorrectFront();
  ASSERT_EQ(Seen.calls, 1);
  const KeyBufferSet& s = KeyBuffers;
  EXPECT_EQ(Seen.correction, k->frontCorrection);
  const uint8_t* want[10] = {s.cache, s.back, s.view, s.result, s.viewer, s.spare[0], s.spare[1], s.spare[2], s.spare[3], s.spare[4]};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Seen.buffers[i], want[i]) << i;
  EXPECT_EQ(Seen.front, KeyCorrectFrontLoader);
  EXPECT_EQ(Seen.back, KeyCorrectBackLoader);
  EXPECT_EQ(Seen.matte, KeyCorrectMatteLoader);
  EXPECT_EQ(Seen.sink, KeyCorrectOutputSink);
  EXPECT_EQ(Seen.end, KeyCorrectEnd);
  EXPECT_EQ(Seen.frame, 3);
  EXPECT_EQ(Seen.frames, 10);
  EXPECT_EQ(Seen.autoKey, 1);
  EXPECT_EQ(Seen.backup, 0);
  EXPECT_EQ(Seen.show, nullptr);
  EXPECT_EQ(Seen.data, nullptr);
  EXPECT_EQ(k->correctFront, 1);
  EXPECT_EQ(KeyCorrectingFront, 1);
  EXPECT_EQ(CurrentFrontFrame, -1);

  // The front loader gives the suppressed front: here every byte halved.
  k->curvesOn = 1;
  for (int h = 0; h < 256; ++h) {
    KeySuppressTables[0][h] = KeySuppressTables[1][h] = 0;
    for (int j = 2; j < 6; ++j) KeySuppressTables[j][h] = 0.5f;
  }
  Bytes buffer(size_t{uint32_t(FramePageSize)}, 0);
  EXPECT_EQ(Seen.front(5, buffer.data()), 1);
  EXPECT_EQ(KeyRows.frame.Value, 5);
  const int32_t n = no(front, 4);
  const uint8_t halves[4] = {uint8_t((n >> 24) / 2), uint8_t(((n >> 16) & 255) / 2), uint8_t(((n >> 8) & 255) / 2),
                             uint8_t((n & 255) / 2)};
  EXPECT_EQ(0, std::memcmp(buffer.data(), halves, 4));
  // The back loader: the comp colour in mode 5, the back clip otherwise.
  k->displayMode = 5;
  k->compColour = 0x00102030;
  EXPECT_EQ(Seen.back(2, buffer.data()), 1);
  const size_t last = 3 * size_t(FramePixelSize - 1);
  EXPECT_EQ((std::vector<int>{buffer[last], buffer[last + 1], buffer[last + 2]}), (std::vector<int>{0x10, 0x20, 0x30}));
  k->displayMode = 3;
  EXPECT_EQ(Seen.back(2, buffer.data()), 1);
  EXPECT_EQ(number(buffer.data()), no(back, 1));
  // The matte loader: the grey view of the matte at the frame.
  std::fill(buffer.begin(), buffer.end(), uint8_t(9));
  EXPECT_EQ(Seen.matte(6, buffer.data()), 1);
  EXPECT_EQ(0, std::memcmp(buffer.data(), KeyBuffers.view, size_t(FrameByteSize)));
  EXPECT_EQ(buffer[last], 255);  // black keeps the picture
  EXPECT_EQ(buffer[last + 2], 255);

  // The sink makes a clip on the destination reel of the frames it is given.
  Seen.sink(nullptr, 1, 0, 6);
  ASSERT_NE(DestinationClipPtr, nullptr);
  Bytes out(size_t{uint32_t(FramePageSize)}, 0);
  be::put32(out.data(), 4242);
  Seen.sink(out.data(), 0, 0, 6);
  Seen.sink(nullptr, 0, 1, 6);
  ASSERT_EQ(DestinationClipPtr->Frames, 1);
  EXPECT_EQ(resultFrame(0), 4242);
  EXPECT_EQ(ddr, (std::vector<Ddr>{{'B', 0}, {'R', 6}, {'E', 1}}));

  // The end restores the keyer's frame and inputs.
  KeyRows.frames.Value = 10;
  Seen.end(4, nullptr);
  EXPECT_EQ(KeyRows.frame.Value, 4);
  EXPECT_EQ(KeyCorrectingFront, 0);
  EXPECT_EQ(number(KeyBuffers.front), no(front, 3));
  EXPECT_EQ(number(KeyBuffers.back), no(back, 3));
  EXPECT_EQ(KeyDirty.frontStale, 1);
}

TEST_F(KeyStore, AFullStoreEndsTheCorrectedClipWithTheFramesWrittenAndError113) {
  KeyCorrectOutputSink(nullptr, 1, 0, 1);
  std::vector<int32_t> taken;
  for (int32_t f = ::allocFreeFrame(); f >= 0; f = ::allocFreeFrame()) taken.push_back(f);
  ASSERT_GE(taken.size(), 1u);
  decFrameRef(taken.back());
  taken.pop_back();
  Bytes out(size_t{uint32_t(FramePageSize)}, 0);
  be::put32(out.data(), 77);
  for (int with = 1; with >= 0; --with) {
    instFrameRefMapNoFrameHandler(with ? FramesNoFrameHandler : nullptr);
    if (with) KeyCorrectOutputSink(out.data(), 0, 0, 1);
    EXPECT_EQ(errorOf([&] { KeyCorrectOutputSink(out.data(), 0, 0, 2); }), 113) << with;
  }
  instFrameRefMapNoFrameHandler(nullptr);
  ASSERT_EQ(DestinationClipPtr->Frames, 1);
  EXPECT_EQ(resultFrame(0), 77);
  for (int32_t f : taken) decFrameRef(f);
}

// A processed frame with no entry to hold it (no destination clip, or a clip whose entry
// array cannot grow, shown by counts at the limit) ends the run with the error, and the store
// keeps every free frame it had.
TEST_F(KeyStore, AFrameWithNoEntryToHoldItLeavesTheStoresFreeFrames) {
  for (const BrokenResultClip::Way& c : BrokenResultClip::ways) {
    SCOPED_TRACE(c.name);
    KeyCorrectOutputSink(nullptr, 1, 0, 1);
    ClipStruct* clip = DestinationClipPtr;
    ASSERT_NE(clip, nullptr);
    BrokenResultClip::noClip = c.noClip;
    BrokenResultClip::breakNow();
    const int32_t free = getNbFreeFrames();
    Bytes out(size_t{uint32_t(FramePageSize)}, 0);
    EXPECT_EQ(errorOf([&] { KeyCorrectOutputSink(out.data(), 0, 0, 1); }), c.error);
    EXPECT_EQ(getNbFreeFrames(), free);
    BrokenResultClip::mend();
    KeyCorrectOutputSink(nullptr, 0, 1, 0);
    EXPECT_EQ(clip->Frames, 0);
  }
}

// ---- time line ----

TEST_F(KeyStore, TimeLineStepsWrapAndPlayShowsEveryFrame) {
  ClipRecord* front = input(1, 5);
  FrontClipPtr = front;
  k->displayMode = 0;
  KeyRows.frames.Value = 5;
  struct Case {
    void (*row)();
    int32_t from, to;
    std::vector<int32_t> shown;  // clip indexes read
  } cases[] = {
      {KeyStepForward, 5, 1, {0}},         {KeyStepForward, 2, 3, {2}},
      {KeyStepBackward, 1, 5, {4}},        {KeyStepBackward, 4, 3, {2}},
      {KeyFirst, 4, 1, {0}},               {KeyLast, 2, 5, {4}},
      {KeyForward, 5, 5, {1, 2, 3, 4}},    {KeyForward, 3, 5, {3, 4}},
      {KeyBackward, 1, 1, {3, 2, 1, 0}},   {KeyBackward, 3, 1, {1, 0}},
  };
  for (const Case& c : cases) {
    KeyRows.frame.Value = c.from;
    CurrentFrontFrame = -1;
    served.clear();
    c.row();
    std::vector<int32_t> want;
    for (int32_t i : c.shown) want.push_back(no(front, i));
    EXPECT_EQ(KeyRows.frame.Value, c.to) << c.from;
    EXPECT_EQ(served, want) << c.from << " to " << c.to;
    EXPECT_EQ(KeyPlaying, 0);
  }
  // A press during play stops on the frame shown.
  KeyRows.frame.Value = 1;
  ScriptedPen::beforeRead = [] {
    if (KeyRows.frame.Value == 3 && ScriptedPen::script.empty()) pen({{10, 10, 1018}});
  };
  KeyForward();
  ScriptedPen::beforeRead = nullptr;
  EXPECT_EQ(KeyRows.frame.Value, 3);
}

TEST_F(KeyStore, KeyStepsPassKeysBetweenFramesAndSendKeysOutsideToTheCount) {
  // A previous key before frame 1 and a next key past the count go to the count.
  FrontClipPtr = input(1, 10);
  k->displayMode = 0;
  ChannelStruct* gain = k->channels.gain;
  CeSetCurrentChannel(k->editor, gain);
  keysteps::Expect(
      keysteps::OverTenFrames(true), gain, KeyPreviousKey, KeyNextKey, [](int32_t f) { KeyRows.frame.Value = f; },
      [] { return KeyRows.frame.Value; }, [&](int32_t last) { EXPECT_EQ(CeGetCurrentFrame(k->editor), float(last)); });
}

// A read that fails while the time line plays or is dragged ends the play all the same: the
// histogram is counted again and the matte drawn anew afterwards.
TEST_F(KeyStore, AReadThatFailsWhilePlayingEndsThePlay) {
  FrontClipPtr = input(1, 5);
  k->displayMode = 0;
  KeyRows.frames.Value = 5;
  ModelNeighbours.ReadFrame = [](int32_t, void*) { ErrorFatal(116, "injected"); };
  MenuItemRecord item{};
  item.ScreenX = 100;
  item.Width = 100;
  PickItem = &item;
  struct Case {
    const char* how;
    void (*run)();
  } cases[] = {{"forward", KeyForward},
               {"backward", KeyBackward},
               {"slider", [] {
                  pen({{0, 5, 1018}, {150, 5, 1018}});
                  KeyTimeLine();
                }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    KeyRows.frame.Value = 2;
    CurrentFrontFrame = -1;
    KeyDirty.matteStale = 0;
    EXPECT_EQ(errorOf(c.run), 116);
    EXPECT_EQ(KeyPlaying, 0);
    EXPECT_EQ(KeyDirty.matteStale, 1);
  }
  PickItem = nullptr;
}

TEST_F(KeyStore, TimeLineEdgeCases) {
  ClipRecord* front = input(1, 8);
  FrontClipPtr = front;
  k->displayMode = 0;
  KeyRows.frames.Value = 8;
  // The slider's ends: left of the item the first frame, beyond its right end the last.
  MenuItemRecord item{};
  item.ScreenX = 100;
  item.Width = 100;
  PickItem = &item;
  struct Drag {
    int16_t x;
    int32_t frame;
  } drags[] = {{40, 1}, {150, 4}, {199, 7}, {300, 8}};
  for (const Drag& d : drags) {
    KeyRows.frame.Value = 2;
    pen({{0, 5, 1018}, {d.x, 5, 1018}});
    KeyTimeLine();
    EXPECT_EQ(KeyRows.frame.Value, d.frame) << d.x;
    EXPECT_EQ(KeyPlaying, 0);
    EXPECT_EQ(KeyDirty.matteStale, 1);
  }
  PickItem = nullptr;
  // A lowered frame count brings the current frame down with it.
  KeyRows.frame.Value = 7;
  KeyRows.frames.Value = 4;
  KeyFramesRow(3);
  EXPECT_EQ(KeyRows.frame.Value, 4);
  EXPECT_EQ(KeyRows.frame.Max, 4);
  KeyRows.frames.Value = 8;
  KeyFramesRow(1);  // a drag step changes nothing
  EXPECT_EQ(KeyRows.frame.Max, 4);
  // The bar: one frame stands at the left end; the last frame three pixels short of the right.
  struct Marker {
    int32_t frame, count, x;
  } markers[] = {{1, 1, 100}, {1, 0, 100}, {1, 8, 100}, {8, 8, 197}, {3, 5, 148}};
  for (const Marker& m : markers) EXPECT_EQ(KeyTimeLineMarker(100, 200, m.frame, m.count), m.x) << m.frame << "/" << m.count;
  // With updateMode off a frame change moves only the editor's frame; forced, the leaves too.
  ChannelStruct* gain = k->channels.gain;
  ChSetValue(gain, 100);
  ChKey(gain, 1, 1);
  ChSetValue(gain, 200);
  ChKey(gain, 5, 1);
  ChSetValue(gain, 150);
  k->updateMode = 0;
  KeySetFrame(1, 0);
  EXPECT_EQ(ChGetCurrentValue(gain), 150);
  EXPECT_EQ(CeGetCurrentFrame(k->editor), 1);
  KeySetFrame(5, 1);
  EXPECT_EQ(ChGetCurrentValue(gain), 200);
  // Previous key on the mask page without a shape key changes nothing.
  k->setMenu = 1, k->matteMenu = 3;
  KeyRows.frame.Value = 6;
  KeyPreviousKey();
  EXPECT_EQ(KeyRows.frame.Value, 6);
  // Elsewhere the editor's current channel is searched.
  k->setMenu = 0;
  CeSetCurrentChannel(k->editor, gain);
  KeyPreviousKey();
  EXPECT_EQ(KeyRows.frame.Value, 5);
}

}  // namespace
