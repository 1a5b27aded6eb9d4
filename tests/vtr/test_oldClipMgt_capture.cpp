// The loader of the older video-tape archives through the real deck front end and the
// simulated board, on 720 x 576 frames: the deck's tape shows a header copy coded by the
// test's own writer (shifted on the board by a few lines and pixels, its whites and blacks
// played back as greys), the contents pictures and a clip; the loader cues the deck to each
// and decodes what the board captured.
#include <cstring>
#include <iterator>
#include <map>
#include <utility>

#include "cliplib/oldClipMgt.h"
#include "platform/bytes/bigendian.h"
#include "platform/bytes/pixel.h"
#include "tests/vtr/capture_fixture.h"

namespace {

constexpr int32_t FW = 720, FH = 576;  // the frames (the fixture's W and H are its screen)
constexpr int64_t T = 90000;  // 01:00:00:00 at 25 frames a second

using Frame = std::vector<uint8_t>;

// A tape writer of the archives format (three-byte pixels, lines from the bottom).
struct Writer {
  static uint16_t codeword(uint8_t b) {
    auto d = [b](int i) { return (b >> i) & 1; };
    const int pos[12] = {d(7) ^ d(6) ^ d(4) ^ d(3) ^ d(1), d(7) ^ d(5) ^ d(4) ^ d(2) ^ d(1), d(7),
                         d(6) ^ d(5) ^ d(4) ^ d(0),        d(6),
                         d(5),                             d(4),
                         d(3) ^ d(2) ^ d(1) ^ d(0),        d(3),
                         d(2),                             d(1),
                         d(0)};
    uint16_t word = 0;
    for (int p = 0; p < 12; ++p) word |= uint16_t(pos[p] << (11 - p));
    return word;
  }
  static size_t at(int32_t cell) { return (size_t(13 + cell / (FW - 20)) * FW + size_t(10 + cell % (FW - 20))) * 3; }
  static Frame black() { return Frame(size_t(FW) * FH * 3, 0); }
  static Frame align() {
    Frame f = black();
    size_t p = at(0);
    for (int run = 1; run <= 4; ++run, p += size_t(run - 1) * 6) std::memset(f.data() + p, 0xFF, size_t(run) * 3);
    return f;
  }
  static std::vector<Frame> groups(const std::vector<uint8_t>& bytes) {
    const size_t c = size_t((FH - 26) * (FW - 20) - 4);
    std::vector<Frame> out;
    for (size_t first = 0; first <= bytes.size(); first += c) {
      std::vector<Frame> g;
      for (int i = 0; i < 12; ++i) g.push_back(black());
      uint32_t sum = 0;
      auto put = [&](size_t cell, uint8_t b) {
        for (int i = 0; i < 12; ++i)
          if (codeword(b) >> i & 1) std::memset(g[size_t(i)].data() + at(int32_t(cell)), 0xFF, 3);
      };
      const size_t n = std::min(c, bytes.size() - first);
      for (size_t j = 0; j < n; ++j) {
        put(j, bytes[first + j]);
        sum += bytes[first + j];
      }
      for (size_t k = 0; k < 4; ++k) put(c + k, uint8_t(sum >> (24 - 8 * k)));
      out.insert(out.end(), std::make_move_iterator(g.begin()), std::make_move_iterator(g.end()));
    }
    return out;
  }
};

// The tape's pictures by position; anything else is black.
std::map<int64_t, Frame> TapeFrames;

// The board's picture of a position: the frame shifted 2 lines up and 3 pixels right, white
// as grey 128 and black as grey 127 where the frame is black and white (data and alignment).
bool picture(int64_t retrace, int w, int h, uint32_t* out) {
  const int64_t p = Tape::at(retrace);
  auto it = TapeFrames.find(p);
  const bool coded = it != TapeFrames.end() && p - T < 1155;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Frame line fy (from the bottom) shows on board line h - 1 - fy (from the top).
      const int fy = h - 1 - y - 2, fx = x - 3;
      uint8_t b = 0, g = 0, r = 0;
      if (it != TapeFrames.end() && fy >= 0 && fy < FH && fx >= 0 && fx < FW && x < FW) {
        const uint8_t* px = it->second.data() + (size_t(fy) * FW + size_t(fx)) * 3;
        b = px[0], g = px[1], r = px[2];
      }
      if (coded) b = g = r = (b ? 128 : 127);
      out[size_t(y) * size_t(w) + size_t(x)] = px::pack(r, g, b, 0xFF);
    }
  return true;
}

class OldClipMgtCapture : public CaptureFixture {
 protected:
  int16_t partitionWidth() const override { return FW; }
  int16_t partitionHeight() const override { return FH; }
  uint32_t partitionBlocks() const override { return 200 * 7681; }
  uint64_t volumeBytes() const override { return uint64_t(200) * 7681 * 512 + (uint64_t(8) << 20); }

  void SetUp() override {
    CaptureFixture::SetUp();
    if (HasFatalFailure()) return;
    vl::sim::setInput(Tape::faults([](int64_t r) { return Tape::at(r); }, picture));
    uint8_t** named[9] = {&FrameE, &FrameF, &FrameG, &FrameH, &FrameI, &FrameJ, &FrameK, &FrameL, &FrameM};
    for (int i = 0; i < 9; ++i) {
      work[size_t(i)].assign(size_t(FramePageSize), 0);
      *named[i] = work[size_t(i)].data();
    }
    OldClipMgtNeighbourHooks& o = OldClipMgtNeighbours;
    o = OldClipMgtNeighbourHooks{};
    o.VtrStart = VtrStart;
    o.VtrCapture = VtrCapture;
    o.VtrCaptureStatus = &VtrCaptureStatus;
    o.VtrTimeCodeAdd = VtrTimeCodeAdd;
    o.VtrSetRecordValues = [](const int32_t in[4], const int32_t out[4], const int32_t dur[4], int32_t) {
      NumericTcStruct* g[3][4] = {
          {&VtrRecInHoursNumeric, &VtrRecInMinutesNumeric, &VtrRecInSecondsNumeric, &VtrRecInFramesNumeric},
          {&VtrRecOutHoursNumeric, &VtrRecOutMinutesNumeric, &VtrRecOutSecondsNumeric, &VtrRecOutFramesNumeric},
          {&VtrRecDurHoursNumeric, &VtrRecDurMinutesNumeric, &VtrRecDurSecondsNumeric, &VtrRecDurFramesNumeric}};
      const int32_t* v[3] = {in, out, dur};
      for (int k = 0; k < 3; ++k)
        for (int i = 0; v[k] && i < 4; ++i) g[k][i]->head.Value = v[k][i];
    };
    OCMArchivingTimecodeHNumeric.Value = 1;
    OCMArchivingTimecodeMNumeric.Value = OCMArchivingTimecodeSNumeric.Value = OCMArchivingTimecodeFNumeric.Value = 0;
    TapeFrames.clear();
  }
  void TearDown() override {
    ocmUnInit();
    OldClipMgtNeighbours = OldClipMgtNeighbourHooks{};
    TapeFrames.clear();
    FrameE = FrameF = FrameG = FrameH = FrameI = FrameJ = FrameK = FrameL = FrameM = nullptr;
    CaptureFixture::TearDown();
  }
  static Frame contentsPicture(int i) {
    Frame f(size_t(FW) * FH * 3);
    for (size_t k = 0; k < f.size(); ++k) f[k] = uint8_t(40 + 30 * i + (k / 3) % 7);
    return f;
  }
  std::array<std::vector<uint8_t>, 9> work;
};

TEST_F(OldClipMgtCapture, TheContentsAndAClipComeThroughTheDeckAndTheBoard) {
  // Header: 2 clips, the second 3 frames at T + 1300; copy 1 is missing on the tape.
  std::vector<uint8_t> header(size_t(ArchivesHeaderSize), 0);
  be::put32(header.data(), 3);
  be::put32(header.data() + 12, FW);
  be::put32(header.data() + 16, FH);
  be::put32(header.data() + 20, 3);
  be::put32(header.data() + 24, 2);
  const char* names[2] = {"one", "two"};
  for (int i = 0; i < 2; ++i) {
    uint8_t* e = header.data() + 44 + 76 * i;
    be::put32(e, uint32_t(1200 + 100 * i));
    be::put32(e + 4, 3);
    std::memcpy(e + 8, names[i], 4);
    e[72] = 2, e[73] = 3, e[74] = 4, e[75] = uint8_t(5 + i);
  }
  int64_t p = T + 385 + 3;
  TapeFrames[p++] = Writer::align();
  for (Frame& f : Writer::groups(header)) TapeFrames[p++] = std::move(f);
  for (int i = 0; i < 2; ++i) TapeFrames[T + 1155 + i] = contentsPicture(i);
  for (int j = 0; j < 3; ++j) TapeFrames[T + 1300 + j] = contentsPicture(3 + j);

  DestinationReel = 2;
  DestinationClip = -1;
  ASSERT_GT(getNbFreeFrames(), 100) << FramesTotal << " " << FrameByteSizeIO;
  testing::internal::CaptureStdout();
  int32_t error = RaisedError([] { ocmLoadContents(); });
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(error, 0) << out << logText();
  // Three tries on copy 1, then copy 2, then the contents; each capture cued once.
  EXPECT_EQ(Tape::ins, (std::vector<int64_t>{T, T, T, T + 385, T + 1155})) << out;
  ASSERT_NE(ocmArchivesContentsClip, nullptr);
  EXPECT_EQ(ocmArchivesContentsClip->Frames, 2);
  EXPECT_EQ(Reel[2].ClipCount, 1) << "the header copies were deleted";

  FrontFrame = 1;
  Tape::ins.clear();
  testing::internal::CaptureStdout();
  error = RaisedError([] { ocmLoadClip(); });
  out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(error, 0) << out;
  EXPECT_EQ(Tape::ins, (std::vector<int64_t>{T + 1300}));
  ClipRecord* clip = lastClip(2);
  ASSERT_NE(clip, nullptr);
  EXPECT_STREQ(clip->Name, "two");
  ASSERT_EQ(clip->Frames, 3);
  // The clip's frames are the tape's pictures in order, as plain video (no greys).
  for (int32_t j = 0; j < 3; ++j) {
    const Picture picture = read(clip->Frame[j].No);
    const uint8_t v = picture[(size_t(300) * FW + 360) * 3];
    EXPECT_GE(v, 40 + 30 * (3 + j)) << j;
    EXPECT_LE(v, 46 + 30 * (3 + j)) << j;
  }
  expectReferencesMatchHolders();
}

}  // namespace
