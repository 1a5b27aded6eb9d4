// The loader of the older video-tape archives over a real frame store of 720 x 486 frames (or
// 576 lines), the real desktop reels and a real clip library, with a deck of the test whose
// tape is written by an encoder of the test from the archives format alone: header copies of
// data frames, the contents pictures and the clips. The deck logs every capture and can fail
// captures with a status of its choosing.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <random>

#include "cliplib/cliplib.h"
#include "cliplib/clipLibMgt.h"
#include "cliplib/clipMgtContext.h"
#include "cliplib/clipServer.h"
#include "cliplib/oldClipMgt.h"
#include "manager_fixture.h"
#include "model/clip.h"
#include "model/timecode.h"
#include "shell/cursor.h"
#include "platform/bytes/bigendian.h"
#include "frames/memory.h"
#include "zevezazave/partitionManager.h"
#include "zevezazave/volumeManager.h"

namespace {

constexpr int32_t W = 720;
constexpr int64_t T = 108000;  // 01:00:00:00 at 30 frames a second

using Frame = std::vector<uint8_t>;

// The archives format as a tape writer would record it: every byte a Hamming (12,8) codeword
// (parity at positions 1, 2, 4 and 8 counted from the top bit), bit i in frame i of a group of
// 12, cells from pixel 10 of line 13, the group's sum in its last 4 cells.
struct ArchivesTapeWriter {
  int32_t w, h;
  int32_t cells() const { return (h - 26) * (w - 20); }
  static uint16_t codeword(uint8_t b) {
    auto d = [b](int i) { return (b >> i) & 1; };
    const int p1 = d(7) ^ d(6) ^ d(4) ^ d(3) ^ d(1), p2 = d(7) ^ d(5) ^ d(4) ^ d(2) ^ d(1);
    const int p4 = d(6) ^ d(5) ^ d(4) ^ d(0), p8 = d(3) ^ d(2) ^ d(1) ^ d(0);
    // Positions 1 to 12: p1 p2 d7 p4 d6 d5 d4 p8 d3 d2 d1 d0.
    const int pos[12] = {p1, p2, d(7), p4, d(6), d(5), d(4), p8, d(3), d(2), d(1), d(0)};
    uint16_t word = 0;
    for (int p = 0; p < 12; ++p) word |= uint16_t(pos[p] << (11 - p));
    return word;
  }
  size_t at(int32_t cell) const { return (size_t(13 + cell / (w - 20)) * size_t(w) + size_t(10 + cell % (w - 20))) * 3; }
  Frame black() const { return Frame(size_t(w) * size_t(h) * 3, 0); }
  Frame align() const {
    Frame f = black();
    size_t p = at(0);
    for (int run = 1; run <= 4; ++run) {
      std::memset(f.data() + p, 0xFF, size_t(run) * 3);
      p += size_t(run) * 6;
    }
    return f;
  }
  std::vector<Frame> groups(const std::vector<uint8_t>& bytes) const {
    const size_t c = size_t(cells() - 4);
    std::vector<Frame> out;
    for (size_t first = 0; first <= bytes.size(); first += c) {
      std::vector<Frame> g;
      for (int i = 0; i < 12; ++i) g.push_back(black());
      uint32_t sum = 0;
      auto put = [&](int32_t cell, uint8_t b) {
        const uint16_t word = codeword(b);
        for (int i = 0; i < 12; ++i)
          if (word >> i & 1) std::memset(g[size_t(i)].data() + at(cell), 0xFF, 3);
      };
      const size_t n = std::min(c, bytes.size() - first);
      for (size_t j = 0; j < n; ++j) {
        put(int32_t(j), bytes[first + j]);
        sum += bytes[first + j];
      }
      for (int k = 0; k < 4; ++k) put(int32_t(c) + k, uint8_t(sum >> (24 - 8 * k)));
      out.insert(out.end(), std::make_move_iterator(g.begin()), std::make_move_iterator(g.end()));
    }
    return out;
  }
};

struct ClipOnTape {
  std::string name;
  int32_t offset, frames;
  uint8_t tc[4];
};

// The header bytes for the clips, with the fields the tests change.
std::vector<uint8_t> headerBytes(const std::vector<ClipOnTape>& clips, int32_t version, int32_t width, int32_t height,
                                 int32_t count) {
  std::vector<uint8_t> b(static_cast<size_t>(ArchivesHeaderSize));
  std::mt19937 rng(5);
  for (auto& v : b) v = uint8_t(rng());  // the unused fields and the room after the entries
  be::put32(b.data(), uint32_t(version));
  be::put32(b.data() + 12, uint32_t(width));
  be::put32(b.data() + 16, uint32_t(height));
  be::put32(b.data() + 20, 3);
  be::put32(b.data() + 24, uint32_t(count));
  for (size_t i = 0; i < clips.size(); ++i) {
    uint8_t* e = b.data() + 44 + 76 * i;
    be::put32(e, uint32_t(clips[i].offset));
    be::put32(e + 4, uint32_t(clips[i].frames));
    std::memset(e + 8, 0, 64);
    std::memcpy(e + 8, clips[i].name.data(), std::min<size_t>(clips[i].name.size(), 64));
    std::memcpy(e + 72, clips[i].tc, 4);
  }
  return b;
}

// The deck: the tape's frames, stored once in the frame store, and the captures' log.
struct Deck {
  static inline std::map<int64_t, int32_t> tape;  // position -> frame-store frame
  static inline int32_t blackFrame = -1;
  static inline std::vector<std::pair<int64_t, int32_t>> log;  // capture start, frames
  static inline std::deque<int32_t> statuses;  // of the next captures; 0 once empty
  static inline int32_t status = 0;
  static inline int32_t starts = 0;
  static inline int32_t cues = 0;  // cues to the record-in point
  static inline int32_t record[3][4];  // the record in, out and duration values last set
  static inline std::vector<int16_t> glyphs;  // the cursor glyph shown during each capture

  static int64_t frames(int32_t h, int32_t m, int32_t s, int32_t f) { return ((int64_t(h) * 60 + m) * 60 + s) * 30 + f; }
  static int32_t add(int32_t* h, int32_t* m, int32_t* s, int32_t* f, int32_t h1, int32_t m1, int32_t s1, int32_t f1,
                     int32_t h2, int32_t m2, int32_t s2, int32_t f2) {
    const int64_t t = frames(h1, m1, s1, f1) + frames(h2, m2, s2, f2);
    *f = int32_t(t % 30), *s = int32_t(t / 30 % 60), *m = int32_t(t / 1800 % 60), *h = int32_t(t / 108000);
    return int32_t(t);
  }
  static ClipRecord* capture(int32_t h, int32_t m, int32_t s, int32_t f, int32_t n, int32_t newClip) {
    EXPECT_EQ(newClip, 1);
    const int64_t from = frames(h, m, s, f);
    log.emplace_back(from, n);
    glyphs.push_back(CursorCurrent);
    status = 0;
    if (!statuses.empty()) {
      status = statuses.front();
      statuses.pop_front();
    }
    if (status) return nullptr;
    ClipRecord* clip = ReelAllocateClip(DestinationReel, 0, -1);
    ClipAllocateFrames(clip, n);
    for (int32_t i = 0; i < n; ++i) {
      auto it = tape.find(from + i);
      clip->Frame[i].No = incFrameRef(it == tape.end() ? blackFrame : it->second);
    }
    DestinationClip = int16_t(Reel[DestinationReel].ClipCount - 1);
    DestinationClipPtr = clip;
    return clip;
  }
  static void setRecord(const int32_t in[4], const int32_t out[4], const int32_t dur[4], int32_t) {
    const int32_t* v[3] = {in, out, dur};
    for (int g = 0; g < 3; ++g)
      if (v[g]) std::memcpy(record[g], v[g], sizeof record[g]);
  }
};

class OldClipMgtTest : public ManagerFixture {
 protected:
  static constexpr int32_t VolumeFrames = 170;
  virtual int16_t height() const { return 486; }
  void openTestVolume() override {
    device = dir.path + "/volume";
    clips = dir.path + "/clips";
    mkdir(clips.c_str(), 0700);
    const uint32_t blocks = uint32_t((size_t(W) * size_t(height()) * 3 + 16 + 511) / 512);
    ASSERT_EQ(OpenVolume(device.c_str(), uint64_t(VolumeFrames) * blocks * 512 + (uint64_t(8) << 20), 1, 1), 0);
    const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), uint32_t(VolumeFrames) * blocks, first, W, height(), 3,
                               1.0f, 1.0f, 3, 0),
              0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    ASSERT_EQ(OpenPartition(0), 0);
  }
  void SetUp() override {
    ManagerFixture::SetUp();
    if (HasFatalFailure()) return;
    snprintf(ClipDirectory, sizeof ClipDirectory, "%s", clips.c_str());
    BaseNeighbours.VideoStandard = &standard;
    BaseNeighbours.VideoFieldDominance = &dominance;
    uint8_t** named[11] = {&FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH,
                           &FrameI, &FrameJ, &FrameK, &FrameL, &FrameM};
    for (int i = 0; i < 11; ++i) {
      work[size_t(i)].assign(ioSize(), 0);
      saved[size_t(i)] = *named[i];
      *named[i] = work[size_t(i)].data();
    }
    Deck::tape.clear();
    Deck::log.clear();
    Deck::glyphs.clear();
    Deck::statuses.clear();
    Deck::starts = 0;
    Deck::cues = 0;
    std::memset(Deck::record, 0xFF, sizeof Deck::record);
    writer = ArchivesTapeWriter{W, height()};
    Deck::blackFrame = store(writer.black());
    OldClipMgtNeighbourHooks& o = OldClipMgtNeighbours;
    o = OldClipMgtNeighbourHooks{};
    o.VtrStart = [] { ++Deck::starts; };
    o.VtrRecIn = [] { ++Deck::cues; };
    o.VtrCapture = Deck::capture;
    o.VtrCaptureStatus = &Deck::status;
    o.VtrTimeCodeAdd = Deck::add;
    o.VtrSetRecordValues = Deck::setRecord;
    OldClipMgtInteraction.Confirm = [] { return confirmAnswer; };
    OldClipMgtInteraction.Select = [](int16_t mask, int16_t) { return select ? select(mask) : int32_t(0); };
    confirmAnswer = 1;
    select = nullptr;
    OCMArchivingTimecodeHNumeric.Value = 1;
    OCMArchivingTimecodeMNumeric.Value = OCMArchivingTimecodeSNumeric.Value = OCMArchivingTimecodeFNumeric.Value = 0;
    DestinationReel = 0;
    DestinationClip = -1;
    FrontClipPtr = nullptr;
    FrontFrame = 0;
    clipMgtInit(2);
    clipMgtAddLibrary("Lib");
    ClipMgtCurrentLibrary = 1;
  }
  void TearDown() override {
    ocmUnInit();
    OldClipMgtNeighbours = OldClipMgtNeighbourHooks{};
    OldClipMgtInteraction = OldClipMgtHooks{};
    resetDevice(ClipMgtArchiveContext);
    resetDevice(ClipMgtLibraryContext);
    resetDevice(ClipMgtDesktopContext);
    clearDesktop();
    if (ClipMgtClipServer) ClipMgtClipServer->unregisterAll();
    MoClipPointer::setServer(&server);
    MoClip::setServer(&server);
    uint8_t** named[11] = {&FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH,
                           &FrameI, &FrameJ, &FrameK, &FrameL, &FrameM};
    for (int i = 0; i < 11; ++i) *named[i] = saved[size_t(i)];
    BaseNeighbours.VideoStandard = nullptr;
    BaseNeighbours.VideoFieldDominance = nullptr;
    ManagerFixture::TearDown();
  }

  // Writes `f` into a free frame of the store through one transfer buffer kept for the
  // process: a tape is hundreds of frames, and a fresh frame-sized buffer for each costs
  // more under the sanitizer than the write itself.
  static int32_t store(const Frame& f) {
    const int32_t no = allocFreeFrame();
    EXPECT_GE(no, FramesDataFrames);
    static Frame io;
    io.resize(ioSize());
    const size_t n = std::min(f.size(), io.size());
    std::memcpy(io.data(), f.data(), n);
    std::memset(io.data() + n, 0, io.size() - n);
    WriteFrame(no, io.data());
    return no;
  }
  // The tape's frames given back to the store, the black one kept.
  static void clearTape() {
    for (const auto& [position, frame] : Deck::tape) decFrameRef(frame);
    Deck::tape.clear();
  }
  static Frame picture(int seed) {
    Frame f(size_t(W) * size_t(FrameHeight) * 3);
    for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t(seed * 37 + i / 97);
    return f;
  }
  // Header copy k at T + 385 k: `blanks` black frames, the alignment frame, the groups.
  void recordCopy(int k, const std::vector<uint8_t>& header, int blanks = 2, bool aligned = true) {
    recordGroups(k, writer.groups(header), blanks, aligned);
  }
  void recordGroups(int k, const std::vector<Frame>& groups, int blanks = 2, bool aligned = true) {
    int64_t p = T + 385 * k + blanks;
    if (aligned) Deck::tape[p++] = store(writer.align());
    for (const Frame& f : groups) Deck::tape[p++] = store(f);
  }
  // A whole tape: three good copies (of one coding of the header), the contents and the clips.
  void recordTape(const std::vector<ClipOnTape>& clipsOnTape, const std::vector<uint8_t>& header) {
    const std::vector<Frame> groups = writer.groups(header);
    for (int k = 0; k < 3; ++k) recordGroups(k, groups);
    for (size_t i = 0; i < clipsOnTape.size(); ++i) {
      Deck::tape[T + 1155 + int64_t(i)] = store(picture(100 + int(i)));
      for (int32_t j = 0; j < clipsOnTape[i].frames; ++j)
        Deck::tape[T + clipsOnTape[i].offset + j] = store(picture(int(i) * 10 + j));
    }
  }
  std::vector<uint8_t> goodHeader() const { return headerBytes(twoClips, 3, W, FrameHeight, 2); }

  // Runs an action and gives what it printed: its messages, traces and error text.
  template <typename F>
  static std::string run(F f, int32_t* error = nullptr) {
    testing::internal::CaptureStdout();
    int32_t e = 0;
    try {
      f();
    } catch (const ErrorUnwind& u) {
      e = u.number ? u.number : -1;
    }
    if (error) *error = e;
    return testing::internal::GetCapturedStdout();
  }
  static std::vector<int64_t> starts() {
    std::vector<int64_t> s;
    for (const auto& l : Deck::log) s.push_back(l.first - T);
    return s;
  }
  static size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  static Frame read(int32_t no) {
    Frame io(ioSize());
    ReadFrame(no, io.data());
    io.resize(size_t(FrameByteSize));
    return io;
  }

  static inline int32_t confirmAnswer = 1;
  static inline int32_t (*select)(int16_t mask) = nullptr;
  ArchivesTapeWriter writer{W, 486};
  const std::vector<ClipOnTape> twoClips = {{"first shot", 1300, 3, {10, 20, 30, 4}},
                                            {std::string(70, 'x'), 1400, 2, {0, 0, 1, 0}}};
  int32_t standard = 1, dominance = 0;
  // The frame buffers the loader works in, kept for the process and cleared for each test.
  static inline std::array<std::vector<uint8_t>, 11> work;
  std::array<uint8_t*, 11> saved{};
};

TEST_F(OldClipMgtTest, EveryClipOfAGoodTapeIsSavedIntoTheCurrentLibrary) {
  recordTape(twoClips, goodHeader());
  int32_t error = 0;
  const std::string out = run([] { ocmLoadArchivesConfirm(); }, &error);
  ASSERT_EQ(error, 0) << out;
  EXPECT_EQ(starts(), (std::vector<int64_t>{0, 1300, 1400})) << "one good copy, then the clips";
  EXPECT_EQ(Deck::log[0].second, 85);
  EXPECT_EQ(Deck::log[1].second, 3);
  EXPECT_EQ(Deck::log[2].second, 2);
  for (const char* text : {"Confirm Load Archives?", "Capturing archives header copy 1.", "Validating archives header.",
                           "Validating archives.", "Capturing archives clip \"first shot\"."})
    EXPECT_NE(out.find(std::string("CLIP MANAGEMENT: ") + text + "\n"), std::string::npos) << text << "\n" << out;
  EXPECT_EQ(Reel[0].ClipCount, 0) << "the captures leave the desktop";

  ASSERT_EQ(checkCatalog(ClipMgtLibraryContext), 0);
  ASSERT_NE(ClipMgtLibraryContext.archiveManager, nullptr);
  CatalogEntry* catalog = ClipMgtLibraryContext.archiveManager->getCatalog();
  EXPECT_EQ(names(catalog), "first shot " + std::string(63, 'x')) << "names cut to 63 characters";
  ASSERT_EQ(catalog->getNbEntries(), 2);
  resetFastDevice(ClipMgtLibraryContext);
  // Each clip found in the library comes back with its start timecode and the tape's pictures.
  const std::string names[2] = {"first shot", std::string(63, 'x')};
  const char* timecodes[2] = {"10:20:30:04", "00:00:01:00"};
  for (int32_t i = 0; i < 2; ++i) {
    MoClip* clip = clipMgtFindClip(nullptr, names[i].c_str());
    ASSERT_NE(clip, nullptr) << i;
    char text[32];
    FrameCodeModes mode;
    softGetTimecode(clip, 0, 0, text, &mode);
    EXPECT_STREQ(text, timecodes[i]) << i;
    const std::vector<int32_t> frames = framesOf(clip);
    ASSERT_EQ(frames.size(), size_t(twoClips[size_t(i)].frames));
    for (size_t j = 0; j < frames.size(); ++j) EXPECT_TRUE(read(frames[j]) == picture(int(i) * 10 + int(j))) << i << " " << j;
  }
}

TEST_F(OldClipMgtTest, UnreadableCopiesAreTriedThreeTimesEachAndTheNextCopyServes) {
  const auto header = goodHeader();
  // Copy 1 has no alignment frame; copy 2's first group has a cell damaged beyond correction;
  // copy 3 is good.
  recordCopy(0, header, 2, false);
  recordCopy(1, header);
  for (int bit : {0, 1}) {
    Frame f = read(Deck::tape[T + 385 + 3 + bit]);
    const size_t at = writer.at(500);
    for (int i = 0; i < 3; ++i) f[at + size_t(i)] = uint8_t(~f[at + size_t(i)]);
    Frame io(ioSize(), 0);
    std::memcpy(io.data(), f.data(), f.size());
    WriteFrame(Deck::tape[T + 385 + 3 + bit], io.data());
  }
  recordCopy(2, header);
  for (size_t i = 0; i < twoClips.size(); ++i) Deck::tape[T + 1155 + int64_t(i)] = store(picture(100 + int(i)));
  DestinationReel = 3;
  int32_t error = 0;
  const std::string out = run([] { ocmLoadContents(); }, &error);
  ASSERT_EQ(error, 0) << out;
  EXPECT_EQ(starts(), (std::vector<int64_t>{0, 0, 0, 385, 385, 385, 770, 1155}));
  EXPECT_EQ(count(out, "CLIP MANAGEMENT: Cannot align archives header frames.\n"), 3u) << out;
  EXPECT_EQ(count(out, "CLIP MANAGEMENT: Cannot decode archives header.\n"), 3u) << out;
  EXPECT_EQ(count(out, "Capturing archives header copy 3."), 1u);
  EXPECT_NE(out.find("CLIP MANAGEMENT: Capturing archives contents.\n"), std::string::npos);
  // The contents clip stays at the destination, its pictures in entry order; the header copies
  // are gone.
  ASSERT_EQ(Reel[3].ClipCount, 1);
  EXPECT_EQ(ocmArchivesContentsClip, Clip[3][0]);
  ASSERT_EQ(Clip[3][0]->Frames, 2);
  EXPECT_TRUE(read(Clip[3][0]->Frame[1].No) == picture(101));
  EXPECT_EQ(Deck::log.back().second, 2);
}

TEST_F(OldClipMgtTest, AFirstCopyLostEntirelyIsAcceptedFromTheSecond) {
  const auto header = goodHeader();
  recordCopy(1, header);
  recordCopy(2, header);
  for (size_t i = 0; i < twoClips.size(); ++i) Deck::tape[T + 1155 + int64_t(i)] = store(picture(100 + int(i)));
  int32_t error = 0;
  const std::string out = run([] { ocmLoadContents(); }, &error);
  ASSERT_EQ(error, 0) << out;
  EXPECT_EQ(starts(), (std::vector<int64_t>{0, 0, 0, 385, 1155}));
}

TEST_F(OldClipMgtTest, ACopyThatFailsItsChecksumLeavesTheHeaderAsItWas) {
  recordTape(twoClips, goodHeader());
  int32_t error = 0;
  run([] { ocmLoadContents(); }, &error);
  ASSERT_EQ(error, 0);
  // Another tape: its copy's bytes all decode, a clip at a negative offset among them, but a
  // checksum cell is damaged past correction; the user stops the capture that would try again.
  clearTape();
  recordCopy(0, headerBytes({{"a", -5, 3, {}}}, 3, W, FrameHeight, 1));
  const size_t cell = writer.at(writer.cells() - 3);
  for (int bit : {0, 1}) {
    Frame f = read(Deck::tape[T + 3 + bit]);
    for (int i = 0; i < 3; ++i) f[cell + size_t(i)] = uint8_t(~f[cell + size_t(i)]);
    Frame io(ioSize(), 0);
    std::memcpy(io.data(), f.data(), f.size());
    WriteFrame(Deck::tape[T + 3 + bit], io.data());
  }
  Deck::statuses.assign({0, 1});
  const std::string out = run([] { ocmLoadContents(); }, &error);
  EXPECT_EQ(error, 710);
  EXPECT_NE(out.find("CLIP MANAGEMENT: ARCHIVES HEADER CAPTURE ABORTED BY USER.\n"), std::string::npos) << out;
  // The cue still goes to the first clip of the header that was accepted.
  FrontFrame = 0;
  run([] { ocmCueToClip(); }, &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(std::vector<int32_t>(Deck::record[0], Deck::record[0] + 4), (std::vector<int32_t>{1, 0, 43, 10}))
      << "T + 1300";
}

TEST_F(OldClipMgtTest, HeadersThatTheLoaderRefuses) {
  const int32_t h = FrameHeight;
  const struct {
    const char* what;
    std::vector<uint8_t> header;
    const char* trace;
    const char* text;
  } cases[] = {
      {"version 2", headerBytes(twoClips, 2, W, h, 2), "Tape format version 2 != Software format version 3",
       "INCOMPATIBLE ARCHIVES FORMAT VERSION."},
      {"width", headerBytes(twoClips, 3, 640, h, 2), "Tape frame width 640 != Zevezazave frame width 720",
       "INCOMPATIBLE FRAME WIDTH."},
      {"count 8,000", headerBytes(twoClips, 3, W, h, 8000), nullptr, "INVALID ARCHIVES HEADER."},
      {"count 7,987", headerBytes(twoClips, 3, W, h, 7987), nullptr, "INVALID ARCHIVES HEADER."},
      {"count -1", headerBytes(twoClips, 3, W, h, -1), nullptr, "INVALID ARCHIVES HEADER."},
      {"negative offset", headerBytes({{"a", -5, 3, {}}}, 3, W, h, 1), nullptr, "INVALID ARCHIVES HEADER."},
      {"negative frames", headerBytes({{"a", 1300, -3, {}}}, 3, W, h, 1), nullptr, "INVALID ARCHIVES HEADER."},
      {"a clip ending past a day of timecode", headerBytes({{"a", ArchivesTapeFrames - 2, 3, {}}}, 3, W, h, 1), nullptr,
       "INVALID ARCHIVES HEADER."},
      {"an end past 32 bits", headerBytes({{"a", 1300, 2, {}}, {"b", 0x78787878, 0x78787878, {}}}, 3, W, h, 2),
       nullptr, "INVALID ARCHIVES HEADER."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clearTape();
    Deck::log.clear();
    recordCopy(0, c.header);
    int32_t error = 0;
    const std::string out = run([] { ocmLoadArchivesConfirm(); }, &error);
    EXPECT_EQ(error, 710);
    if (c.trace) {
      EXPECT_NE(out.find(std::string("CLIP MANAGEMENT: ") + c.trace + "\n"), std::string::npos) << out;
    }
    EXPECT_NE(out.find(std::string("CLIP MANAGEMENT: ") + c.text + "\n"), std::string::npos) << out;
    EXPECT_EQ(starts(), (std::vector<int64_t>{0})) << "nothing captured after the header";
    EXPECT_EQ(Reel[0].ClipCount, 0);
    // Nor can a clip of that header be captured or cued afterwards.
    FrontFrame = 0;
    EXPECT_NE(run([] { ocmCueToClip(); }, &error).find("CLIP MANAGEMENT: INVALID ARCHIVES CONTENTS CLIP.\n"),
              std::string::npos);
    EXPECT_EQ(Deck::log.size(), 1u);
  }
}

TEST_F(OldClipMgtTest, AHeaderOfNoClipsSavesNothing) {
  recordTape({}, headerBytes({}, 3, W, FrameHeight, 0));
  int32_t error = 0;
  const std::string out = run([] { ocmLoadArchivesConfirm(); }, &error);
  EXPECT_EQ(error, 0) << out;
  EXPECT_EQ(starts(), (std::vector<int64_t>{0}));
  EXPECT_EQ(Reel[0].ClipCount, 0);
  ASSERT_EQ(checkCatalog(ClipMgtLibraryContext), 0);
  ASSERT_NE(ClipMgtLibraryContext.archiveManager, nullptr);
  EXPECT_EQ(names(ClipMgtLibraryContext.archiveManager->getCatalog()), "");
  resetFastDevice(ClipMgtLibraryContext);
}

TEST_F(OldClipMgtTest, CaptureStatusesOfTheDeck) {
  recordTape(twoClips, goodHeader());
  const struct {
    const char* what;
    std::vector<int32_t> statuses;
    std::vector<int64_t> starts;
    const char* text;  // null: the load succeeds
  } cases[] = {
      {"the deck fails twice", {2, 3}, {0, 0, 0, 1300, 1400}, nullptr},
      {"the deck fails three times", {2, 2, 2}, {0, 0, 0}, "ARCHIVES HEADER CAPTURE ABORTED BY VTR."},
      {"frames dropped three times", {3, 3, 3}, {0, 0, 0}, "ARCHIVES HEADER CAPTURE DROPPED FRAMES."},
      {"the user stops the first", {1}, {0}, "ARCHIVES HEADER CAPTURE ABORTED BY USER."},
      {"a clip's frames dropped", {0, 0, 3}, {0, 1300, 1400}, "ARCHIVES CLIP CAPTURE DROPPED FRAMES."},
      {"the user stops a clip", {0, 1}, {0, 1300}, "ARCHIVES CLIP CAPTURE ABORTED BY USER."},
      {"the deck stops a clip", {0, 2}, {0, 1300}, "ARCHIVES CLIP CAPTURE ABORTED BY VTR."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Deck::log.clear();
    Deck::statuses.assign(c.statuses.begin(), c.statuses.end());
    int32_t error = 0;
    const std::string out = run([] { ocmLoadArchivesConfirm(); }, &error);
    EXPECT_EQ(starts(), c.starts);
    EXPECT_EQ(error, c.text ? 710 : 0) << out;
    if (c.text) {
      EXPECT_NE(out.find(std::string("CLIP MANAGEMENT: ") + c.text + "\n"), std::string::npos) << out;
    }
    EXPECT_EQ(Reel[0].ClipCount, 0);
  }
  // A failure during the load leaves the clips already saved in the library.
  ASSERT_EQ(checkCatalog(ClipMgtLibraryContext), 0);
  ASSERT_NE(ClipMgtLibraryContext.archiveManager, nullptr);
  const std::string saved = names(ClipMgtLibraryContext.archiveManager->getCatalog());
  EXPECT_NE(saved.find("first shot"), std::string::npos) << saved;
  resetFastDevice(ClipMgtLibraryContext);
}

TEST_F(OldClipMgtTest, RefusalsBeforeAnyCapture) {
  recordTape(twoClips, goodHeader());
  int32_t error = 0;
  dominance = 1;
  EXPECT_NE(run([] { ocmLoadArchivesConfirm(); }, &error).find("CLIP MANAGEMENT: INVALID FIELD DOMINANCE.\n"),
            std::string::npos);
  EXPECT_EQ(error, 710);
  dominance = 0;
  confirmAnswer = 0;
  run([] { ocmLoadArchivesConfirm(); }, &error);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(Deck::log.empty());
  EXPECT_NE(run([] { ocmLoadClipSelect(); }, &error).find("CLIP MANAGEMENT: NO AVAILABLE ARCHIVES CONTENTS CLIP.\n"),
            std::string::npos);
  EXPECT_EQ(error, 710);
  // Picking nothing ends the selection rows silently.
  run([] { ocmLoadContentsSelect(); }, &error);
  EXPECT_EQ(error, -1);
  EXPECT_EQ(Deck::starts, 0);
}

TEST_F(OldClipMgtTest, OneClipPickedOnTheContentsClipIsCapturedOntoTheDesktop) {
  recordTape(twoClips, goodHeader());
  int32_t error = 0;
  select = [](int16_t) { return int32_t(1); };
  DestinationReel = 4;
  run([] { ocmLoadContentsSelect(); }, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(Deck::starts, 1);
  EXPECT_EQ(std::vector<int32_t>(Deck::record[0], Deck::record[0] + 4), (std::vector<int32_t>{1, 0, 38, 15}))
      << "T + 1155";
  EXPECT_EQ(std::vector<int32_t>(Deck::record[1], Deck::record[1] + 4), (std::vector<int32_t>{0, 0, 0, 0}));
  run([] { ocmLoadContents(); }, &error);
  ASSERT_EQ(error, 0);
  ASSERT_NE(ocmArchivesContentsClip, nullptr);

  // A frame of another clip is refused.
  ClipRecord* other = ReelAllocateClip(5, 0, -1);
  FrontClipPtr = other;
  select = [](int16_t mask) {
    if (mask == 1) FrontFrame = 1;
    return int32_t(1);
  };
  EXPECT_NE(run([] { ocmLoadClipSelect(); }, &error).find("CLIP MANAGEMENT: INVALID ARCHIVES CONTENTS CLIP.\n"),
            std::string::npos);
  // The second picture of the contents clip picks the second clip.
  FrontClipPtr = ocmArchivesContentsClip;
  run([] { ocmLoadClipSelect(); }, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(std::vector<int32_t>(Deck::record[0], Deck::record[0] + 4), (std::vector<int32_t>{1, 0, 46, 20}))
      << "T + 1400";
  EXPECT_EQ(std::vector<int32_t>(Deck::record[1], Deck::record[1] + 4), (std::vector<int32_t>{1, 0, 46, 22}));
  EXPECT_EQ(std::vector<int32_t>(Deck::record[2], Deck::record[2] + 4), (std::vector<int32_t>{0, 0, 0, 2}));
  // The cue rows set the record in point and cue the deck to it.
  std::memset(Deck::record, 0xFF, sizeof Deck::record);
  const size_t captures = Deck::log.size();
  run([] { ocmCueToContents(); }, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(std::vector<int32_t>(Deck::record[0], Deck::record[0] + 4), (std::vector<int32_t>{1, 0, 38, 15}));
  EXPECT_EQ(Deck::record[1][0], -1) << "the record out stays";
  run([] { ocmCueToClip(); }, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(std::vector<int32_t>(Deck::record[0], Deck::record[0] + 4), (std::vector<int32_t>{1, 0, 46, 20}));
  EXPECT_EQ(std::vector<int32_t>(Deck::record[1], Deck::record[1] + 4), (std::vector<int32_t>{1, 0, 46, 22}));
  EXPECT_EQ(Deck::cues, 2);
  EXPECT_EQ(Deck::log.size(), captures) << "cueing captures nothing";
  Deck::log.clear();
  run([] { ocmLoadClip(); }, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(starts(), (std::vector<int64_t>{1400}));
  ClipRecord* clip = ReelClipAt(DestinationReel, DestinationClip);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(std::string(clip->Name), std::string(63, 'x'));
  ASSERT_EQ(clip->Frames, 2);
  EXPECT_TRUE(read(clip->Frame[0].No) == picture(10));
}

// The loads show the busy glyph 0 while the deck captures and the normal glyph 1 afterwards;
// the destination picks end on the normal glyph too.
TEST_F(OldClipMgtTest, LoadsCaptureUnderTheBusyGlyphAndEveryActionEndsOnTheNormalOne) {
  recordTape(twoClips, goodHeader());
  select = [](int16_t mask) {
    if (mask == 1) FrontClipPtr = ocmArchivesContentsClip, FrontFrame = 1;
    return int32_t(1);
  };
  DestinationReel = 4;
  struct Case {
    const char* what;
    void (*action)();
    size_t captures;  // 0: a pick, which shows no busy glyph of its own
  } cases[] = {
      {"load archives", ocmLoadArchivesConfirm, 3},
      {"contents destination", ocmLoadContentsSelect, 0},
      {"load contents", ocmLoadContents, 2},
      {"clip destination", ocmLoadClipSelect, 0},
      {"load clip", ocmLoadClip, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CursorInitialized = 1;
    CursorCurrent = CursorPrevious = 1;
    Deck::glyphs.clear();
    int32_t error = 0;
    const std::string out = run(k.action, &error);
    CursorInitialized = 0;
    ASSERT_EQ(error, 0) << out;
    EXPECT_EQ(Deck::glyphs, std::vector<int16_t>(k.captures, 0));
    EXPECT_EQ(CursorCurrent, 1) << "the normal glyph after";
    if (k.captures) {
      EXPECT_EQ(CursorPrevious, 0) << "the busy glyph until then";
    }
  }
}

// A 576-line store reading a tape of 486-line frames.
class OldClipMgt576Test : public OldClipMgtTest {
 protected:
  int16_t height() const override { return 576; }
};

TEST_F(OldClipMgt576Test, AHeaderOf486LinesIsRefused) {
  recordTape(twoClips, headerBytes(twoClips, 3, W, 486, 2));
  int32_t error = 0;
  const std::string out = run([] { ocmLoadArchivesConfirm(); }, &error);
  EXPECT_EQ(error, 710);
  EXPECT_NE(out.find("CLIP MANAGEMENT: Tape frame height 486 != Zevezazave frame height 576\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("CLIP MANAGEMENT: INCOMPATIBLE FRAME HEIGHT.\n"), std::string::npos);
  EXPECT_EQ(starts(), (std::vector<int64_t>{0}));
}

}  // namespace
