#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/error.h"
#include "cliplib/videoTapeCoding.h"
#include "desktop/desktop.h"
#include "device_fixture.h"
#include "mem_video_frames.h"
#include "zevezazave/frameRefMap.h"

namespace {

// A coder over buffers of its own and frames in memory.
struct Coder {
  Coder(int32_t w, int32_t h, int32_t d = 3) : w(w), h(h), d(d), mem(size_t(w) * h * d) {
    for (auto& b : buffers) b.assign(size_t(w) * h * d, 0x55);
    uint8_t* p[13];
    for (int i = 0; i < 13; ++i) p[i] = buffers[size_t(i)].data();
    coding = std::make_unique<VideoTapeCoding>(w, h, d, p);
    coding->setFrames(&mem);
  }
  // The 12-bit word in cell `cell` of the group starting at frame `first`, origin unshifted.
  uint16_t word(size_t first, int32_t cell) const {
    const int32_t line = 13 + cell / (w - 20), column = 10 + cell % (w - 20);
    const size_t at = (size_t(line) * w + column) * d;
    uint16_t word = 0;
    for (int i = 0; i < 12; ++i) word |= uint16_t((mem.frames[first + i][at] != 0) << i);
    return word;
  }
  uint32_t storedChecksum(size_t first) const {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | VideoTapeCoding::decodeHamming(word(first, coding->capacity() + i));
    return v;
  }
  void flip(size_t frame, int32_t cell) {
    const int32_t line = 13 + cell / (w - 20), column = 10 + cell % (w - 20);
    uint8_t* p = mem.frames[frame].data() + (size_t(line) * w + column) * d;
    for (int i = 0; i < 3; ++i) p[i] = uint8_t(~p[i]);
  }
  int32_t w, h, d;
  std::array<std::vector<uint8_t>, 13> buffers;
  MemFrames mem;
  std::unique_ptr<VideoTapeCoding> coding;
};

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> b(n);
  for (auto& v : b) v = uint8_t(rng());
  return b;
}

TEST(VideoTapeCoding, HammingCodewordsAndSingleErrorCorrection) {
  const struct {
    uint8_t byte;
    uint16_t word;
  } cases[] = {{0x00, 0x000}, {0x01, 0x111}, {0x80, 0xE00}, {0xFF, 0xEEF}};
  for (const auto& c : cases) EXPECT_EQ(VideoTapeCoding::encodeHamming(c.byte), c.word) << int(c.byte);
  for (int b = 0; b < 256; ++b) {
    const uint16_t word = VideoTapeCoding::encodeHamming(uint8_t(b));
    ASSERT_EQ(word & ~0xFFF, 0);
    ASSERT_EQ(VideoTapeCoding::decodeHamming(word), b);
    for (int bit = 0; bit < 12; ++bit)
      ASSERT_EQ(VideoTapeCoding::decodeHamming(uint16_t(word ^ (1 << bit))), b) << "byte " << b << " bit " << bit;
  }
  // Syndromes 13 to 15 point past the word: it is taken as received. 0x000 with bits 11, 8
  // and 4 set has syndrome 1 + 4 + 8 = 13.
  EXPECT_EQ(VideoTapeCoding::decodeHamming(0x910), 0x00);
}

TEST(VideoTapeCoding, GeometryAndGroupsOfARun) {
  Coder big(720, 486);
  EXPECT_EQ(big.coding->capacity(), 321996);
  EXPECT_EQ(big.coding->originX(), 30);
  EXPECT_EQ(big.coding->originY(), 13 * 2160);
  Coder small(64, 48);
  const int32_t c = small.coding->capacity();
  ASSERT_EQ(c, 22 * 44 - 4);
  const struct {
    int64_t n;
    size_t groups;
  } cases[] = {{0, 1}, {1, 1}, {c - 1, 1}, {c, 2}, {c + 1, 2}, {2 * c, 3}, {2 * c + 5, 3}};
  for (const auto& k : cases) {
    Coder t(64, 48);
    auto bytes = randomBytes(size_t(k.n), 7);
    ASSERT_EQ(t.coding->encodeBuffer(bytes.data(), k.n), 1);
    EXPECT_EQ(t.mem.frames.size(), 12 * k.groups) << "n " << k.n;
    EXPECT_EQ(t.coding->groupsFor(k.n), int32_t(k.groups));
  }
  // Too small a frame carries nothing and codes nothing.
  Coder tiny(24, 26);
  EXPECT_LE(tiny.coding->capacity(), 0);
  uint8_t one = 1;
  EXPECT_EQ(tiny.coding->encodeBuffer(&one, 1), 0);
  EXPECT_TRUE(tiny.mem.frames.empty());
}

TEST(VideoTapeCoding, GroupCellsAndChecksums) {
  Coder t(64, 48);
  const uint8_t one = 0xA7;
  ASSERT_EQ(t.coding->encodeBuffer(&one, 1), 1);
  ASSERT_EQ(t.mem.frames.size(), 12u);
  EXPECT_EQ(t.word(0, 0), VideoTapeCoding::encodeHamming(0xA7));
  EXPECT_EQ(t.storedChecksum(0), 0xA7u) << "one byte's group sums just that byte";
  // A white cell is 0xFF in its three bytes, everything else black.
  size_t white = 0;
  for (const auto& f : t.mem.frames)
    for (size_t i = 0; i < f.size(); ++i) {
      ASSERT_TRUE(f[i] == 0 || f[i] == 0xFF);
      white += f[i] != 0;
    }
  size_t bits = 0;
  for (uint32_t w : {uint32_t(VideoTapeCoding::encodeHamming(0xA7)), uint32_t(VideoTapeCoding::encodeHamming(0xA7))})
    bits += size_t(__builtin_popcount(w));
  EXPECT_EQ(white, 3 * bits) << "the data cell and the checksum's last cell, nothing else";

  // A full group of 0xFF: its checksum is c x 255, the empty group after it sums to 0.
  Coder f(64, 48);
  const int32_t c = f.coding->capacity();
  std::vector<uint8_t> ff(size_t(c), 0xFF);
  ASSERT_EQ(f.coding->encodeBuffer(ff.data(), c), 1);
  ASSERT_EQ(f.mem.frames.size(), 24u);
  EXPECT_EQ(f.storedChecksum(0), uint32_t(c) * 255u);
  EXPECT_EQ(f.storedChecksum(12), 0u);
  // Cells run line by line: the last data cell of a line, then the first of the next.
  EXPECT_EQ(f.word(0, 43), VideoTapeCoding::encodeHamming(0xFF));
  EXPECT_EQ(f.word(0, 44), VideoTapeCoding::encodeHamming(0xFF));
}

TEST(VideoTapeCoding, NormalizationThresholdIs128) {
  Coder t(32, 27);
  const struct {
    uint8_t b, g, r;
    uint8_t out;
  } cases[] = {{128, 128, 128, 0xFF}, {127, 127, 127, 0}, {0, 255, 0, 0xFF}, {0, 0, 255, 0},
               {255, 0, 0, 0},        {255, 255, 0, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}};
  std::vector<uint8_t> frame(size_t(32) * 27 * 3, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    frame[i * 3] = cases[i].b;
    frame[i * 3 + 1] = cases[i].g;
    frame[i * 3 + 2] = cases[i].r;
  }
  t.coding->normalizeFrameBuffer(frame.data());
  for (size_t i = 0; i < std::size(cases); ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(frame[i * 3 + size_t(j)], cases[i].out) << "case " << i;
}

// 700,000 bytes behind an alignment frame, the recorded pictures shifted 2 lines up and 3
// pixels right, one cell of every codeword flipped, whites played back as grey 128 and blacks
// as grey 127: the reader finds the pattern at r 15, k 13 and gets every byte back.
TEST(VideoTapeCoding, ShiftedDamagedGreyPicturesDecodeIdentical) {
  Coder t(720, 486);
  const int32_t c = t.coding->capacity();
  const auto bytes = randomBytes(700000, 1234);
  ASSERT_EQ(t.coding->writeBlankFrames(2), 1);
  ASSERT_EQ(t.coding->writeAlignFrame(), 1);
  ASSERT_EQ(t.coding->encodeBuffer(bytes.data(), int64_t(bytes.size())), 1);
  ASSERT_EQ(t.mem.frames.size(), 3u + 36u);
  for (int32_t g = 0; g < 3; ++g) {
    const int64_t inGroup = g < 2 ? c : int64_t(bytes.size()) - 2 * int64_t(c);
    for (int32_t j = 0; j < inGroup; ++j) t.flip(size_t(3 + 12 * g + j % 12), j);
    for (int32_t j = 0; j < 4; ++j) t.flip(size_t(3 + 12 * g + (j * 5) % 12), c + j);
  }
  const size_t shift = (2 * 720 + 3) * 3;
  for (auto& f : t.mem.frames) {
    std::memmove(f.data() + shift, f.data(), f.size() - shift);
    std::memset(f.data(), 0, shift);
    for (auto& v : f) v = v ? 128 : 127;
  }
  t.coding->resetOrigin();
  ASSERT_EQ(t.coding->alignFrames(), 1);
  EXPECT_EQ(t.coding->originY(), 15 * 720 * 3) << "r 15";
  EXPECT_EQ(t.coding->originX(), 13 * 3) << "k 13";
  EXPECT_EQ(t.mem.cursor, 3u) << "the groups begin after the alignment frame";
  std::vector<uint8_t> back(bytes.size(), 0);
  ASSERT_EQ(t.coding->decodeBuffer(back.data(), int64_t(back.size())), 1);
  EXPECT_TRUE(back == bytes);
}

TEST(VideoTapeCoding, DamageBeyondCorrectionFailsTheCopy) {
  const int32_t c = Coder(64, 48).coding->capacity();
  const auto bytes = randomBytes(size_t(c) + 100, 99);
  // (frame of the group, cell, second frame flipped in the same cell or -1)
  const struct {
    const char* what;
    size_t group;
    int32_t cell;
    int second;
    int32_t decodes;
  } cases[] = {
      {"one flip in a checksum cell is corrected", 0, c + 1, -1, 1},
      {"two flips in a checksum cell of the first group", 0, c + 1, 7, 0},
      {"two flips in a checksum cell of the last group", 1, c + 3, 2, 0},
      {"two flips in a data cell", 0, 17, 4, 0},
  };
  for (const auto& k : cases) {
    Coder t(64, 48);
    ASSERT_EQ(t.coding->writeAlignFrame(), 1);
    ASSERT_EQ(t.coding->encodeBuffer(bytes.data(), int64_t(bytes.size())), 1);
    t.flip(1 + 12 * k.group, k.cell);
    if (k.second >= 0) t.flip(1 + 12 * k.group + size_t(k.second), k.cell);
    ASSERT_EQ(t.coding->alignFrames(), 1);
    std::vector<uint8_t> back(bytes.size());
    EXPECT_EQ(t.coding->decodeBuffer(back.data(), int64_t(back.size())), k.decodes) << k.what;
  }
}

TEST(VideoTapeCoding, AlignmentSearchWindowAndFrames) {
  // (frames before the alignment frame, lines and pixels shifted, found, bytes a pixel); in
  // pixels of 4 or 8 bytes the pattern takes the first three of each, as the cells do.
  const struct {
    int blanks;
    int lines, pixels;
    int32_t found;
    int32_t depth;
  } cases[] = {{0, 0, 0, 1, 3},    {6, 0, 0, 1, 3},   {7, 0, 0, 0, 3},   {0, 13, 10, 1, 3},
               {0, -13, -10, 1, 3}, {0, 14, 0, 0, 3},  {0, 0, 11, 0, 3},  {0, -1, -11, 0, 3},
               {2, 0, 0, 1, 4},    {0, 13, 10, 1, 4}, {0, -13, -10, 1, 8}, {0, 14, 0, 0, 4}};
  for (const auto& k : cases) {
    Coder t(64, 48, k.depth);
    const auto bytes = randomBytes(300, uint32_t(k.depth));
    ASSERT_EQ(t.coding->writeBlankFrames(k.blanks), 1);
    ASSERT_EQ(t.coding->writeAlignFrame(), 1);
    ASSERT_EQ(t.coding->encodeBuffer(bytes.data(), int64_t(bytes.size())), 1);
    // The alignment frame and the group shifted alike.
    const std::ptrdiff_t shift = (std::ptrdiff_t(k.lines) * 64 + k.pixels) * k.depth;
    for (size_t n = size_t(k.blanks); n < t.mem.frames.size(); ++n) {
      auto& f = t.mem.frames[n];
      std::vector<uint8_t> moved(f.size(), 0);
      for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(f.size()); ++i)
        if (i + shift >= 0 && i + shift < std::ptrdiff_t(f.size())) moved[size_t(i + shift)] = f[size_t(i)];
      f = moved;
    }
    const std::string what = std::to_string(k.blanks) + " " + std::to_string(k.lines) + " " +
                             std::to_string(k.pixels) + " x " + std::to_string(k.depth);
    ASSERT_EQ(t.coding->alignFrames(), k.found) << what;
    if (k.found) {
      EXPECT_EQ(t.coding->originY(), (13 + k.lines) * 64 * k.depth) << what;
      EXPECT_EQ(t.coding->originX(), (10 + k.pixels) * k.depth) << what;
      std::vector<uint8_t> back(bytes.size());
      ASSERT_EQ(t.coding->decodeBuffer(back.data(), int64_t(back.size())), 1) << what;
      EXPECT_TRUE(back == bytes) << what;
    }
  }
}

TEST(VideoTapeCoding, AFullStoreOrMissingFramesFailTheTransfer) {
  Coder t(64, 48);
  t.mem.limit = 20;
  const auto bytes = randomBytes(size_t(t.coding->capacity()) * 2, 3);
  EXPECT_EQ(t.coding->encodeBuffer(bytes.data(), int64_t(bytes.size())), 0);
  EXPECT_EQ(t.mem.frames.size(), 20u);
  // Decoding more bytes than the frames hold runs out of frames instead of reading past them.
  Coder r(64, 48);
  ASSERT_EQ(r.coding->encodeBuffer(bytes.data(), 10), 1);
  std::vector<uint8_t> back(bytes.size());
  EXPECT_EQ(r.coding->decodeBytes(back.data(), int64_t(back.size()), true), VideoTapeDecode::NoFrames);
}

// The coder with the cell-at-a-time coding, decoding and luminance pass it had before they
// ran a group, a line or sixteen pixels at a time, kept as their reference.
struct FormerCoding : VideoTapeCoding {
  using VideoTapeCoding::VideoTapeCoding;
  using VideoTapeCoding::Vectors;
  void useVectors(Vectors v) { vectors_ = v; }
  int32_t formerEncode(const uint8_t* buffer, int64_t count) {
    if (capacity_ <= 0 || count < 0) return 0;
    blankFrameBuffers();
    for (int64_t n = 0; n < count; ++n) {
      if (bitPtr_[0] == frameEnd_) {
        if (!writeFrameBuffers()) return 0;
        blankFrameBuffers();
      } else if (bitPtr_[0] == lineEnd_) {
        gotoNextFrameLine();
      }
      encodeCell(buffer[n]);
      checksum_ += buffer[n];
    }
    if (!writeFrameBuffers()) return 0;
    if (count > 0 && count % capacity_ == 0) {
      blankFrameBuffers();
      if (!writeFrameBuffers()) return 0;
    }
    return 1;
  }
  VideoTapeDecode formerDecode(uint8_t* buffer, int64_t count) {
    if (capacity_ <= 0 || count < 0) return VideoTapeDecode::NoFrames;
    if (!formerReadFrameBuffers()) return VideoTapeDecode::NoFrames;
    for (int64_t n = 0; n < count; ++n) {
      if (bitPtr_[0] >= frameEnd_) {
        if (bitPtr_[0] > frameEnd_) return VideoTapeDecode::Overflow;
        if (!decodeChecksum()) return VideoTapeDecode::BadChecksum;
        if (!formerReadFrameBuffers()) return VideoTapeDecode::NoFrames;
      } else if (bitPtr_[0] >= lineEnd_) {
        if (bitPtr_[0] > lineEnd_) return VideoTapeDecode::Overflow;
        gotoNextFrameLine();
      }
      const uint8_t byte = decodeCell();
      buffer[n] = byte;
      checksum_ += byte;
    }
    if (!decodeChecksum()) return VideoTapeDecode::BadChecksum;
    return VideoTapeDecode::Done;
  }
  int32_t formerReadFrameBuffers() {
    for (int i = 0; i < GroupFrames; ++i) {
      if (!frames_->nextFrame(bitFrame_[i])) return 0;
      formerNormalize(bitFrame_[i]);
    }
    startGroup();
    return 1;
  }
  void formerNormalize(uint8_t* p) const {
    for (int32_t n = 0; n < width_ * height_; ++n, p += depth_) {
      const uint8_t v = 299u * p[2] + 587u * p[1] + 114u * p[0] >= 127500u ? 0xFF : 0;
      p[0] = p[1] = p[2] = v;
    }
  }
  // Where the coder stands: pointers and line end from the first bit frame, and the checksum.
  std::vector<std::ptrdiff_t> state() const {
    std::vector<std::ptrdiff_t> v;
    for (int i = 0; i < GroupFrames; ++i) v.push_back(bitPtr_[i] - bitFrame_[i]);
    v.push_back(lineEnd_ - bitFrame_[0]);
    v.push_back(frameEnd_ - bitFrame_[0]);
    v.push_back(std::ptrdiff_t(checksum_));
    return v;
  }
};

// Two coders of one geometry over frames in memory, the present one and the former.
struct CoderPair {
  CoderPair(int32_t w, int32_t h, int32_t d) : bytes(size_t(w) * h * d), now(bytes), before(bytes) {
    for (auto* b : {&nowBuffers, &beforeBuffers})
      for (auto& f : *b) f.assign(bytes, 0x55);
    uint8_t* p[13];
    uint8_t* q[13];
    for (int i = 0; i < 13; ++i) p[i] = nowBuffers[size_t(i)].data(), q[i] = beforeBuffers[size_t(i)].data();
    coding = std::make_unique<FormerCoding>(w, h, d, p);
    former = std::make_unique<FormerCoding>(w, h, d, q);
    coding->setFrames(&now);
    former->setFrames(&before);
  }
  size_t bytes;
  MemFrames now, before;
  std::array<std::vector<uint8_t>, 13> nowBuffers, beforeBuffers;
  std::unique_ptr<FormerCoding> coding, former;
};

// Both coders decode n bytes from their frames: the same outcome, bytes, frames and state.
void decodesAsTheFormer(CoderPair& t, int64_t n, const std::string& what, std::vector<uint8_t>& back) {
  std::vector<uint8_t> formerBack(size_t(n), 1);
  back.assign(size_t(n), 1);
  ASSERT_EQ(t.coding->decodeBytes(back.data(), n, true), t.former->formerDecode(formerBack.data(), n)) << what;
  ASSERT_EQ(back, formerBack) << what;
  ASSERT_EQ(t.nowBuffers, t.beforeBuffers) << what;
  ASSERT_EQ(t.coding->state(), t.former->state()) << what;
}

// Coding, decoding and the luminance pass give the former bytes, frames and state for frames
// whose cell lines and pictures end inside a vector, a depth of 4, runs that end inside a
// line, at a group's end and past it, and bytes of every kind.
TEST(VideoTapeCoding, GroupsLinesAndPixelsAtATimeGiveTheFormerBytes) {
  struct Geometry {
    int32_t w, h, d;
  };
  for (const Geometry& g : {Geometry{25, 28, 3}, Geometry{37, 30, 3}, Geometry{64, 48, 3}, Geometry{61, 40, 4},
                            Geometry{100, 31, 3}}) {
    const int32_t c = CoderPair(g.w, g.h, g.d).coding->capacity();
    ASSERT_GT(c, 0);
    for (int64_t n : {int64_t(0), int64_t(1), int64_t(15), int64_t(17), int64_t(g.w - 21), int64_t(g.w - 20),
                      int64_t(c - 1), int64_t(c), int64_t(c + 1), int64_t(2 * c + 5)}) {
      for (int kind = 0; kind < 3; ++kind) {
        std::vector<uint8_t> data = kind == 0 ? randomBytes(size_t(n), uint32_t(n + g.w))
                                              : std::vector<uint8_t>(size_t(n), kind == 1 ? 0xFF : 0);
        const std::string what = std::to_string(g.w) + " x " + std::to_string(g.h) + " x " + std::to_string(g.d) +
                                 ", " + std::to_string(n) + " bytes of kind " + std::to_string(kind);
        CoderPair t(g.w, g.h, g.d);
        ASSERT_EQ(t.coding->encodeBuffer(data.data(), n), t.former->formerEncode(data.data(), n)) << what;
        ASSERT_EQ(t.now.frames, t.before.frames) << what;
        ASSERT_EQ(t.nowBuffers, t.beforeBuffers) << what;
        ASSERT_EQ(t.coding->state(), t.former->state()) << what;
        // Played back grey and damaged: whites 128 and blacks 127 with noise in one frame.
        std::mt19937 noise{uint32_t(n)};
        for (size_t f = 0; f < t.now.frames.size(); ++f)
          for (size_t i = 0; i < t.now.frames[f].size(); ++i) {
            uint8_t& v = t.now.frames[f][i];
            v = f == 3 && noise() % 50 == 0 ? uint8_t(noise()) : v ? 128 : 127;
          }
        t.before.frames = t.now.frames;
        std::vector<uint8_t> back;
        ASSERT_NO_FATAL_FAILURE(decodesAsTheFormer(t, n, what, back));
      }
    }
  }
  // The luminance pass on every blue and green pair with the red on either side of the
  // threshold, and on pictures of random bytes, as frames whose pixels end inside a vector.
  std::vector<uint8_t> edges;
  for (int g = 0; g < 256; ++g)
    for (int b = 0; b < 256; ++b) {
      const int need = (127500 - 587 * g - 114 * b + 298) / 299;  // the least red that is white
      for (int r : {need - 1, need})
        if (r >= 0 && r <= 255) edges.insert(edges.end(), {uint8_t(b), uint8_t(g), uint8_t(r)});
    }
  for (const Geometry& g : {Geometry{25, 27, 3}, Geometry{37, 30, 3}, Geometry{61, 40, 4}}) {
    uint8_t* const none[13] = {};
    FormerCoding coding(g.w, g.h, g.d, none);
    const size_t frame = size_t(g.w) * size_t(g.h) * size_t(g.d);
    std::vector<uint8_t> all = edges;
    const auto noise = randomBytes(frame * 3, uint32_t(g.w));
    all.insert(all.end(), noise.begin(), noise.end());
    all.resize((all.size() + frame - 1) / frame * frame);
    for (size_t at = 0; at < all.size(); at += frame) {
      std::vector<uint8_t> now(all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(at + frame)), before = now;
      coding.normalizeFrameBuffer(now.data());
      coding.formerNormalize(before.data());
      ASSERT_EQ(now, before) << g.w << " x " << g.h << " x " << g.d << ", frame " << at / frame;
    }
  }
}

// Each vector form of the luminance pass and of the cell reading, the machine's widest and the
// narrower ones, gives the former bytes, frames and state: lines of cells that fill a wide
// vector exactly, end one cell past one or inside a narrow one, a depth of 4; clean frames,
// grey ones and ones damaged past correction in places.
TEST(VideoTapeCoding, EveryVectorFormDecodesAsTheFormerCoder) {
  struct Geometry {
    int32_t w, h, d;
  };
  using Vectors = FormerCoding::Vectors;
  for (const Geometry& g : {Geometry{84, 28, 3}, Geometry{85, 29, 3}, Geometry{117, 30, 3}, Geometry{150, 31, 3},
                            Geometry{53, 27, 3}, Geometry{61, 40, 4}})
    for (Vectors form : {Vectors::Widest, Vectors::Avx2, Vectors::None})
      for (int damage : {0, 1, 2}) {
        const std::string what = std::to_string(g.w) + " x " + std::to_string(g.h) + " x " + std::to_string(g.d) +
                                 ", form " + std::to_string(int(form)) + ", damage " + std::to_string(damage);
        CoderPair t(g.w, g.h, g.d);
        t.coding->useVectors(form);
        const int64_t n = 2 * int64_t(t.coding->capacity()) + 7;
        const std::vector<uint8_t> data = randomBytes(size_t(n), uint32_t(g.w * 3 + damage));
        ASSERT_EQ(t.former->formerEncode(data.data(), n), 1) << what;
        std::mt19937 noise{uint32_t(g.h + damage)};
        for (size_t f = 0; f < t.before.frames.size(); ++f) {
          for (uint8_t& v : t.before.frames[f]) {
            if (damage == 1) v = v ? 128 : 127;
            // One wrong bit in most cells of one frame and random pixels in two more.
            if (damage == 2 && (f == 5 || ((f == 14 || f == 30) && noise() % 40 == 0))) v = uint8_t(noise());
          }
        }
        t.now.frames = t.before.frames;
        std::vector<uint8_t> back;
        ASSERT_NO_FATAL_FAILURE(decodesAsTheFormer(t, n, what, back));
        if (damage < 2) {
          EXPECT_EQ(back, data) << what;
        }
        // The luminance pass alone on random pixels.
        std::vector<uint8_t> now = randomBytes(t.bytes, uint32_t(g.w + damage)), before = now;
        t.coding->normalizeFrameBuffer(now.data());
        t.former->formerNormalize(before.data());
        ASSERT_EQ(now, before) << what;
      }
}

// The staging clip's frames on a file volume (64 x 48 x 3, 60 frames).
class VideoTapeClipFramesTest : public DeviceFixture {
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
    for (auto& b : buffers) b.assign(ioSize(), 0);
    uint8_t* p[13];
    for (int i = 0; i < 13; ++i) p[i] = buffers[size_t(i)].data();
    coding = std::make_unique<VideoTapeCoding>(FrameWidth, FrameHeight, FrameDepth, p);
  }
  void TearDown() override {
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
    ModelNeighbours = ModelNeighbourHooks{};
    DeviceFixture::TearDown();
  }
  std::array<std::vector<uint8_t>, 13> buffers;
  std::unique_ptr<VideoTapeCoding> coding;
};

TEST_F(VideoTapeClipFramesTest, FramesAppendedToTheClipDecodeFromItsEntries) {
  ClipRecord* staging = ReelAllocateClip(17, 0, -1);
  ASSERT_NE(staging, nullptr);
  const int32_t freeBefore = getNbFreeFrames();
  VideoTapeClipFrames out(staging);
  coding->setFrames(&out);
  const auto bytes = randomBytes(300, 5);
  ASSERT_EQ(coding->writeAlignFrame(), 1);
  ASSERT_EQ(coding->encodeBuffer(bytes.data(), 300), 1);
  ASSERT_EQ(staging->Frames, 13);
  EXPECT_EQ(getNbFreeFrames(), freeBefore - 13);
  VideoTapeClipFrames in(staging);
  coding->setFrames(&in);
  coding->resetOrigin();
  ASSERT_EQ(coding->alignFrames(), 1);
  std::vector<uint8_t> back(300);
  ASSERT_EQ(coding->decodeBuffer(back.data(), 300), 1);
  EXPECT_TRUE(back == bytes);
  EXPECT_EQ(in.cursor(), 13);
}

TEST_F(VideoTapeClipFramesTest, AFullStoreFailsAndTheClipHoldsOnlyTheFramesItTook) {
  ClipRecord* staging = ReelAllocateClip(17, 0, -1);
  const int32_t freeBefore = getNbFreeFrames();
  ASSERT_GT(freeBefore, 12);
  ASSERT_LT(freeBefore, 12 * 8);
  instFrameRefMapNoFrameHandler([] {});
  VideoTapeClipFrames out(staging);
  coding->setFrames(&out);
  const auto bytes = randomBytes(size_t(coding->capacity()) * 8, 6);
  EXPECT_EQ(coding->encodeBuffer(bytes.data(), int64_t(bytes.size())), 0);
  instFrameRefMapNoFrameHandler(nullptr);
  EXPECT_EQ(staging->Frames, freeBefore);
  EXPECT_EQ(getNbFreeFrames(), 0);
  for (int32_t i = 0; i < staging->Frames; ++i) EXPECT_GE(staging->Frame[i].No, FramesDataFrames);
  // Deleting the clip gives every frame back.
  ClipDelete(17, 0);
  EXPECT_EQ(getNbFreeFrames(), freeBefore);
}

// A staging clip that can take no more entries raises 323 as the frame is appended: the frame
// taken for the entry goes back to the store.
TEST_F(VideoTapeClipFramesTest, AnEntryTheClipCannotTakeGivesItsFrameBack) {
  ClipRecord* staging = ReelAllocateClip(17, 0, -1);
  ASSERT_NE(staging, nullptr);
  const int32_t freeBefore = getNbFreeFrames();
  VideoTapeClipFrames out(staging);
  staging->Frames = staging->Allocated = INT32_MAX;
  int32_t error = 0;
  try {
    out.appendFrame(buffers[0].data());
  } catch (const ErrorUnwind& e) {
    error = e.number;
  }
  staging->Frames = staging->Allocated = 0;
  EXPECT_EQ(error, 323);
  EXPECT_EQ(getNbFreeFrames(), freeBefore) << "a frame taken for the refused entry stays taken";
}

}  // namespace
