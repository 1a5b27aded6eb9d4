#include "cliplib/videoTapeCoding.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "cliplib/clipLibMgt.h"
#include "desktop/desktop.h"
#include "platform/process/avx2.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"
#include "frames/frames.h"
#include "frames/memory.h"

namespace {

// Data bits 7 to 0 sit at codeword bits 9, 7, 6, 5, 3, 2, 1, 0.
constexpr int DataBit[8] = {0, 1, 2, 3, 5, 6, 7, 9};

constexpr uint16_t hamming(uint8_t byte) {
  auto d = [byte](int i) { return (byte >> i) & 1; };
  uint16_t word = 0;
  for (int i = 0; i < 8; ++i) word |= uint16_t(d(i) << DataBit[i]);
  word |= uint16_t((d(7) ^ d(6) ^ d(4) ^ d(3) ^ d(1)) << 11);
  word |= uint16_t((d(7) ^ d(5) ^ d(4) ^ d(2) ^ d(1)) << 10);
  word |= uint16_t((d(6) ^ d(5) ^ d(4) ^ d(0)) << 8);
  word |= uint16_t((d(3) ^ d(2) ^ d(1) ^ d(0)) << 4);
  return word;
}

constexpr uint8_t dataOf(uint16_t word) {
  uint8_t byte = 0;
  for (int i = 0; i < 8; ++i) byte |= uint8_t(((word >> DataBit[i]) & 1) << i);
  return byte;
}

constexpr uint8_t unhamming(uint16_t word) {
  // The parities recomputed from the received data bits against the received parity bits.
  const uint16_t expected = hamming(dataOf(word));
  const uint16_t diff = uint16_t(expected ^ word);
  const int s = ((diff >> 11) & 1) | (((diff >> 10) & 1) << 1) | (((diff >> 8) & 1) << 2) | (((diff >> 4) & 1) << 3);
  if (s >= 1 && s <= 12) word = uint16_t(word ^ (1u << (12 - s)));
  return dataOf(word);
}

constexpr std::array<uint16_t, 256> EncodeTable = [] {
  std::array<uint16_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[size_t(b)] = hamming(uint8_t(b));
  return t;
}();

constexpr std::array<uint8_t, 4096> DecodeTable = [] {
  std::array<uint8_t, 4096> t{};
  for (int w = 0; w < 4096; ++w) t[size_t(w)] = unhamming(uint16_t(w));
  return t;
}();

// The code is linear: bit i of a byte's codeword is the exclusive or of that bit in the
// codewords of its low and its high nibble. Entry [i][n] is 0xFF when bit i is set in the
// codeword of nibble n (row 0) or of nibble n shifted up four (row 1), else 0.
struct NibbleBits {
  uint8_t low[VideoTapeCoding::GroupFrames][16], high[VideoTapeCoding::GroupFrames][16];
};
constexpr NibbleBits Nibbles = [] {
  NibbleBits t{};
  for (int i = 0; i < VideoTapeCoding::GroupFrames; ++i)
    for (int n = 0; n < 16; ++n) {
      t.low[i][n] = uint8_t((EncodeTable[size_t(n)] >> i) & 1 ? 0xFF : 0);
      t.high[i][n] = uint8_t((EncodeTable[size_t(n) << 4] >> i) & 1 ? 0xFF : 0);
    }
  return t;
}();

// Shuffles between sixteen 3-byte pixels (48 bytes in three vectors) and sixteen single
// bytes: gather[c][v] takes byte c of the pixels that lie in vector v to their places among
// the sixteen (the other places 0x80, which gives 0), spread[v] puts each of the sixteen into
// the bytes of its pixel that lie in vector v.
struct PixelShuffles {
  uint8_t gather[3][3][16], spread[3][16];
};
constexpr PixelShuffles Shuffles = [] {
  PixelShuffles t{};
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 3; ++v)
      for (int p = 0; p < 16; ++p) {
        const int at = 3 * p + c;
        t.gather[c][v][p] = uint8_t(at / 16 == v ? at % 16 : 0x80);
      }
  for (int v = 0; v < 3; ++v)
    for (int k = 0; k < 16; ++k) t.spread[v][k] = uint8_t((16 * v + k) / 3);
  return t;
}();

inline uint8_t whiteFromLuminance(uint32_t b, uint32_t g, uint32_t r) {
  return 299u * r + 587u * g + 114u * b >= 127500u ? 0xFF : 0;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m128i shuffleIn(const uint8_t (&mask)[16], __m128i v) {
  return _mm_shuffle_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask)));
}

// Sixteen bytes, each into the three bytes of its pixel.
__attribute__((target("avx2"))) inline void spreadPixels(uint8_t* out, __m128i v) {
  auto* o = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(o, shuffleIn(Shuffles.spread[0], v));
  _mm_storeu_si128(o + 1, shuffleIn(Shuffles.spread[1], v));
  _mm_storeu_si128(o + 2, shuffleIn(Shuffles.spread[2], v));
}

// Thirty-two 3-byte pixels as three vectors whose low halves hold the first sixteen and high
// halves the next, so that the sixteen-pixel shuffles serve both halves at once: vector v
// holds bytes 16 v and 48 + 16 v on.
__attribute__((target("avx2"))) inline __m256i loadHalves(const uint8_t* p) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), 1);
}
__attribute__((target("avx2"))) inline void loadPixels32(const uint8_t* p, __m256i (&v)[3]) {
  v[0] = loadHalves(p);
  v[1] = loadHalves(p + 16);
  v[2] = loadHalves(p + 32);
}

__attribute__((target("avx2"))) inline __m256i shuffleIn2(const uint8_t (&mask)[16], __m256i v) {
  return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask))));
}

// Byte c of thirty-two pixels loaded by loadPixels32, in order.
__attribute__((target("avx2"))) inline __m256i gatherChannel32(int c, const __m256i (&v)[3]) {
  return _mm256_or_si256(_mm256_or_si256(shuffleIn2(Shuffles.gather[c][0], v[0]), shuffleIn2(Shuffles.gather[c][1], v[1])),
                         shuffleIn2(Shuffles.gather[c][2], v[2]));
}

// The luminance test in 16 bits: with y = 4 t + r, t = 74 R + 146 G + 28 B and
// r = 3 R + 3 G + 2 B, y reaches 127,500 exactly when t + floor(r / 4), which is floor(y / 4)
// and at most 63,750, reaches 31,875. t is twice 37 R + 73 G + 14 B, whose products of a red
// and green pair of bytes sum in one step without reaching 16 bits; rg holds the pairs, b the
// blues in 16 bits.
__attribute__((target("avx2"))) inline __m256i whitePairs(__m256i rg, __m256i b) {
  const __m256i half = _mm256_add_epi16(_mm256_maddubs_epi16(rg, _mm256_set1_epi16(73 << 8 | 37)),
                                        _mm256_maddubs_epi16(b, _mm256_set1_epi16(14)));
  const __m256i rest = _mm256_add_epi16(_mm256_maddubs_epi16(rg, _mm256_set1_epi16(3 << 8 | 3)), _mm256_add_epi16(b, b));
  const __m256i q = _mm256_add_epi16(_mm256_add_epi16(half, half), _mm256_srli_epi16(rest, 2));
  const __m256i limit = _mm256_set1_epi16(int16_t(31875));
  return _mm256_cmpeq_epi16(_mm256_max_epu16(q, limit), q);
}

// The luminance test thirty-two pixels at a time: the unpacks and the pack stay within the
// halves, so the pack gives the pixels' results in order again. With marks, each white pixel's
// mark takes `bit` too (the marks set afresh where `fresh`). Returns the pixels done.
__attribute__((target("avx2"))) int32_t normalize32Avx2(uint8_t* p, int32_t pixels, uint8_t* marks, uint8_t bit,
                                                        bool fresh) {
  const __m256i zero = _mm256_setzero_si256();
  int32_t n = 0;
  for (; n + 32 <= pixels; n += 32, p += 96) {
    __m256i v[3];
    loadPixels32(p, v);
    const __m256i b = gatherChannel32(0, v), g = gatherChannel32(1, v), r = gatherChannel32(2, v);
    const __m256i low = whitePairs(_mm256_unpacklo_epi8(r, g), _mm256_unpacklo_epi8(b, zero));
    const __m256i high = whitePairs(_mm256_unpackhi_epi8(r, g), _mm256_unpackhi_epi8(b, zero));
    const __m256i white = _mm256_packs_epi16(low, high);
    if (marks) {
      __m256i* at = reinterpret_cast<__m256i*>(marks + n);
      const __m256i set = _mm256_and_si256(white, _mm256_set1_epi8(char(bit)));
      _mm256_storeu_si256(at, fresh ? set : _mm256_or_si256(_mm256_loadu_si256(at), set));
    }
    const __m256i out0 = shuffleIn2(Shuffles.spread[0], white), out1 = shuffleIn2(Shuffles.spread[1], white),
                  out2 = shuffleIn2(Shuffles.spread[2], white);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(out0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), _mm256_castsi256_si128(out1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm256_castsi256_si128(out2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 48), _mm256_extracti128_si256(out0, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 64), _mm256_extracti128_si256(out1, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 80), _mm256_extracti128_si256(out2, 1));
  }
  return n;
}

// Bit `bit` of the codewords of sixteen bytes at a time, each as the three bytes of a cell;
// returns the cells done.
__attribute__((target("avx2"))) int32_t drawCellsAvx2(uint8_t* out, const uint8_t* bytes, int32_t cells, int bit) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Nibbles.low[bit]));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Nibbles.high[bit]));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  int32_t k = 0;
  for (; k + 16 <= cells; k += 16, out += 48) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
    const __m128i l = _mm_shuffle_epi8(low, _mm_and_si128(v, nibble));
    const __m128i h = _mm_shuffle_epi8(high, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
    spreadPixels(out, _mm_xor_si128(l, h));
  }
  return k;
}

#endif

// Runs of 1 to 5 white pixels, each followed by as many black ones.
constexpr std::array<uint8_t, VideoTapeCoding::AlignPatternBytes> AlignPattern = [] {
  std::array<uint8_t, VideoTapeCoding::AlignPatternBytes> p{};
  size_t at = 0;
  for (int run = 1; run <= 5; ++run) {
    for (int i = 0; i < run * 3; ++i) p[at++] = 0xFF;
    for (int i = 0; i < run * 3; ++i) p[at++] = 0;
  }
  return p;
}();

}  // namespace

// ---- Frames of a staging clip ---------------------------------------------------------

int32_t VideoTapeClipFrames::appendFrame(const uint8_t* buffer) {
  if (!clip_) return 0;
  // The frame is taken before the entry is added, so a full store leaves the clip as it was.
  const int32_t frame = allocFreeFrame();
  if (frame < 0) return 0;
  ClipAllocateFrames(clip_, 1);
  if (!ClipFramePtr) {
    decFrameRef(frame);
    return 0;
  }
  ClipFramePtr->No = frame;
  WriteFrame(frame, const_cast<uint8_t*>(buffer));
  return 1;
}

int32_t VideoTapeClipFrames::nextFrame(uint8_t* buffer) {
  if (!clip_ || cursor_ >= clip_->Frames) return 0;
  ClipFramePtr = &clip_->Frame[cursor_++];
  ReadFrame(ClipFramePtr->No, buffer);
  return 1;
}

// ---- Geometry -------------------------------------------------------------------------

VideoTapeCoding::VideoTapeCoding() {
  uint8_t* const buffers[13] = {FrameA, FrameB, FrameC, FrameD, FrameE, FrameF, FrameG,
                                FrameH, FrameI, FrameJ, FrameK, FrameL, FrameM};
  for (int i = 0; i < GroupFrames; ++i) bitFrame_[i] = buffers[i];
  auxFrame_ = buffers[12];
  setGeometry(FrameWidth, FrameHeight, FrameDepth);
}

VideoTapeCoding::VideoTapeCoding(int32_t width, int32_t height, int32_t depth, uint8_t* const buffers[13]) {
  for (int i = 0; i < GroupFrames; ++i) bitFrame_[i] = buffers[i];
  auxFrame_ = buffers[12];
  setGeometry(width, height, depth);
}

void VideoTapeCoding::setGeometry(int32_t width, int32_t height, int32_t depth) {
  width_ = width;
  height_ = height;
  depth_ = depth;
  lineBytes_ = width * depth;
  lineDataBytes_ = (width - 20) * depth;
  frameDataBytes_ = ((height - 26) * width - 24) * depth;
  frameBytes_ = width * height * depth;
  // Cells and pattern are three-byte pixels, and the alignment window must fit the frame.
  const bool fits = depth >= 3 && width > 24 && height > 26 &&
                    int64_t(AlignLines - 1) * lineBytes_ + int64_t(AlignPixels - 1) * depth + AlignPatternBytes <=
                        int64_t(frameBytes_);
  capacity_ = fits ? (height - 26) * (width - 20) - 4 : 0;
  resetOrigin();
}

void VideoTapeCoding::resetOrigin() {
  originX_ = 10 * depth_;
  originY_ = 13 * lineBytes_;
}

int32_t VideoTapeCoding::groupsFor(int64_t n) const {
  return capacity_ > 0 ? int32_t(n / capacity_ + 1) : 0;
}

const uint8_t* VideoTapeCoding::alignPattern() { return AlignPattern.data(); }

uint16_t VideoTapeCoding::encodeHamming(uint8_t byte) { return EncodeTable[byte]; }

uint8_t VideoTapeCoding::decodeHamming(uint16_t word) { return DecodeTable[word & 0xFFF]; }

// ---- Groups ---------------------------------------------------------------------------

void VideoTapeCoding::startGroup() {
  for (int i = 0; i < GroupFrames; ++i) bitPtr_[i] = bitFrame_[i] + originY_ + originX_;
  lineEnd_ = bitPtr_[0] + lineDataBytes_;
  frameEnd_ = bitPtr_[0] + frameDataBytes_;
  checksum_ = 0;
}

void VideoTapeCoding::blankFrameBuffers() {
  marked_ = false;
  for (int i = 0; i < GroupFrames; ++i) std::memset(bitFrame_[i], 0, size_t(frameBytes_));
  startGroup();
}

void VideoTapeCoding::drawCells(uint8_t* out, const uint8_t* bytes, int32_t cells, int bit) const {
  int32_t k = 0;
#if defined(__x86_64__)
  if (depth_ == 3 && ProcessProcessorsHaveAvx2()) k = drawCellsAvx2(out, bytes, cells, bit);
#endif
  for (out += size_t(k) * size_t(depth_); k < cells; ++k, out += depth_) {
    const uint8_t v = uint8_t(0 - ((EncodeTable[bytes[k]] >> bit) & 1u));
    out[0] = v;
    out[1] = v;
    out[2] = v;
    std::memset(out + 3, 0, size_t(depth_ - 3));
  }
}

void VideoTapeCoding::drawGroup(const uint8_t* bytes, int32_t count) {
  marked_ = false;
  // Each bit frame in one pass: black up to the first cell, the cells of each line with the
  // black margins between the lines, black after the last; as clearing the frames and then
  // drawing the cells one at a time into all twelve would leave them.
  const int32_t perLine = width_ - 20, margin = 20 * depth_;
  for (int i = 0; i < GroupFrames; ++i) {
    uint8_t* frame = bitFrame_[i];
    uint8_t* at = frame + originY_ + originX_;
    std::memset(frame, 0, size_t(at - frame));
    for (int32_t k = 0; k < count;) {
      const int32_t n = std::min(perLine, count - k);
      drawCells(at, bytes + k, n, i);
      at += size_t(n) * size_t(depth_);
      k += n;
      if (k < count) {
        std::memset(at, 0, size_t(margin));
        at += margin;
      }
    }
    std::memset(at, 0, size_t(frame + frameBytes_ - at));
  }
  // The pointers, line end and checksum where coding the bytes a cell at a time leaves them.
  startGroup();
  const int32_t lines = count > 0 ? (count - 1) / perLine : 0;
  auto advance = [this](int32_t cells) {
    for (int i = 0; i < GroupFrames; ++i) bitPtr_[i] += size_t(cells) * size_t(depth_);
  };
  for (int32_t l = 0; l < lines; ++l) {
    advance(perLine);
    gotoNextFrameLine();
  }
  advance(count - lines * perLine);
  checksum_ = sumBytes(bytes, count);
}

void VideoTapeCoding::gotoNextFrameLine() {
  for (int i = 0; i < GroupFrames; ++i) bitPtr_[i] += 20 * depth_;
  lineEnd_ = bitPtr_[0] + lineDataBytes_;
}

void VideoTapeCoding::encodeCell(uint8_t byte) {
  // The bit frames start black, so every cell can be written without a branch on its bit.
  const uint16_t word = EncodeTable[byte];
  for (int i = 0; i < GroupFrames; ++i) {
    const uint8_t v = uint8_t(0 - ((word >> i) & 1u));
    bitPtr_[i][0] = v;
    bitPtr_[i][1] = v;
    bitPtr_[i][2] = v;
    bitPtr_[i] += depth_;
  }
}

uint8_t VideoTapeCoding::decodeCell() {
  uint16_t word = 0;
  for (int i = 0; i < GroupFrames; ++i) {
    word |= uint16_t((bitPtr_[i][0] != 0) << i);
    bitPtr_[i] += depth_;
  }
  return DecodeTable[word];
}

void VideoTapeCoding::pointAtChecksum() {
  for (int i = 0; i < GroupFrames; ++i) bitPtr_[i] = bitFrame_[i] + originY_ + originX_ + frameDataBytes_;
}

void VideoTapeCoding::encodeChecksum() {
  pointAtChecksum();
  for (int shift = 24; shift >= 0; shift -= 8) encodeCell(uint8_t(checksum_ >> shift));
}

int32_t VideoTapeCoding::decodeChecksum() {
  pointAtChecksum();
  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i) stored = (stored << 8) | decodeCell();
  return stored == checksum_ ? 1 : 0;
}

int32_t VideoTapeCoding::writeFrameBuffers() {
  encodeChecksum();
  if (!frames_) return 0;
  for (int i = 0; i < GroupFrames; ++i)
    if (!frames_->appendFrame(bitFrame_[i])) return 0;
  return 1;
}

int32_t VideoTapeCoding::readFrameBuffers() {
  marked_ = false;
  if (!frames_) return 0;
  const size_t pixels = size_t(width_) * size_t(height_);
  for (auto& m : marks_) m.resize(pixels);
  for (int i = 0; i < GroupFrames; ++i) {
    if (!frames_->nextFrame(bitFrame_[i])) return 0;
    normalizeAndMark(bitFrame_[i], marks_[i / 8].data(), uint8_t(1 << (i % 8)), i % 8 == 0);
  }
  marked_ = true;
  startGroup();
  return 1;
}

void VideoTapeCoding::normalizeFrameBuffer(uint8_t* buffer) const { normalizeAndMark(buffer, nullptr, 0, false); }

void VideoTapeCoding::normalizeAndMark(uint8_t* buffer, uint8_t* marks, uint8_t bit, bool fresh) const {
  // Y = 0.299 R + 0.587 G + 0.114 B rounded to the nearest integer is 128 or more exactly when
  // 299 R + 587 G + 114 B reaches 127,500.
  uint8_t* p = buffer;
  const int32_t pixels = width_ * height_;
  int32_t n = 0;
#if defined(__x86_64__)
  if (depth_ == 3 && ProcessProcessorsHaveAvx2()) n = normalize32Avx2(p, pixels, marks, bit, fresh);
#endif
  for (p += size_t(n) * size_t(depth_); n < pixels; ++n, p += depth_) {
    const uint8_t v = whiteFromLuminance(p[0], p[1], p[2]);
    p[0] = v;
    p[1] = v;
    p[2] = v;
    if (marks) marks[n] = uint8_t((fresh ? 0 : marks[n]) | (v & bit));
  }
}

// ---- Coding ---------------------------------------------------------------------------

int32_t VideoTapeCoding::encodeBuffer(const uint8_t* buffer, int64_t count) {
  if (capacity_ <= 0 || count < 0) return 0;
  int64_t done = 0;
  do {
    const int32_t n = int32_t(std::min<int64_t>(capacity_, count - done));
    drawGroup(buffer + done, n);
    done += n;
    if (!writeFrameBuffers()) return 0;
  } while (done < count);
  // A run that fills its last group exactly still ends with a group of its own, so a run of n
  // bytes always takes floor(n / c) + 1 groups.
  if (count > 0 && count % capacity_ == 0) {
    blankFrameBuffers();
    if (!writeFrameBuffers()) return 0;
  }
  return 1;
}

void VideoTapeCoding::readCells(uint8_t* buffer, int32_t cells) {
  if (!marked_) {
    for (int32_t k = 0; k < cells; ++k) buffer[k] = decodeCell();
    return;
  }
  // The words from the marks the luminance pass left: the bit frames move in step, so the
  // first one's place names the pixel of all twelve.
  const size_t pixel = size_t(bitPtr_[0] - bitFrame_[0]) / size_t(depth_);
  const uint8_t* low = marks_[0].data() + pixel;
  const uint8_t* high = marks_[1].data() + pixel;
  for (int32_t k = 0; k < cells; ++k) buffer[k] = DecodeTable[size_t(low[k]) | size_t(high[k]) << 8];
  for (int i = 0; i < GroupFrames; ++i) bitPtr_[i] += size_t(cells) * size_t(depth_);
}

uint32_t VideoTapeCoding::sumBytes(const uint8_t* bytes, int32_t count) {
  // A local sum: the bytes could alias a member, which would keep the loop scalar.
  uint32_t sum = 0;
  for (int32_t k = 0; k < count; ++k) sum += bytes[k];
  return sum;
}

VideoTapeDecode VideoTapeCoding::decodeBytes(uint8_t* buffer, int64_t count, bool checkLast) {
  if (capacity_ <= 0 || count < 0) return VideoTapeDecode::NoFrames;
  if (!readFrameBuffers()) return VideoTapeDecode::NoFrames;
  for (int64_t n = 0; n < count;) {
    if (bitPtr_[0] >= frameEnd_) {
      if (bitPtr_[0] > frameEnd_) return VideoTapeDecode::Overflow;
      if (!decodeChecksum()) return VideoTapeDecode::BadChecksum;
      if (!readFrameBuffers()) return VideoTapeDecode::NoFrames;
    } else if (bitPtr_[0] >= lineEnd_) {
      if (bitPtr_[0] > lineEnd_) return VideoTapeDecode::Overflow;
      gotoNextFrameLine();
    }
    // The cells up to the line's end or the group's, whichever comes first.
    const int64_t room = (std::min(lineEnd_, frameEnd_) - bitPtr_[0]) / depth_;
    const int32_t cells = int32_t(std::min(count - n, room));
    readCells(buffer + n, cells);
    checksum_ += sumBytes(buffer + n, cells);
    n += cells;
  }
  if (checkLast && !decodeChecksum()) return VideoTapeDecode::BadChecksum;
  return VideoTapeDecode::Done;
}

int32_t VideoTapeCoding::decodeBuffer(uint8_t* buffer, int64_t count) {
  const VideoTapeDecode result = decodeBytes(buffer, count, true);
  if (result == VideoTapeDecode::BadChecksum) debugMsg("Invalid data segment checksum.\n");
  return result == VideoTapeDecode::Done ? 1 : 0;
}

// ---- Blank and alignment frames ---------------------------------------------------------

int32_t VideoTapeCoding::writeBlankFrames(int32_t count) {
  if (!frames_) return 0;
  std::memset(auxFrame_, 0, size_t(frameBytes_));
  for (int32_t i = 0; i < count; ++i)
    if (!frames_->appendFrame(auxFrame_)) return 0;
  return 1;
}

int32_t VideoTapeCoding::writeAlignFrame() {
  if (!frames_ || capacity_ <= 0) return 0;
  std::memset(auxFrame_, 0, size_t(frameBytes_));
  std::memcpy(auxFrame_ + originY_ + originX_, AlignPattern.data(), AlignPattern.size());
  return frames_->appendFrame(auxFrame_);
}

int32_t VideoTapeCoding::findAlignment(int32_t patternBytes, int32_t maxFrames) {
  if (!frames_ || capacity_ <= 0 || patternBytes <= 0 || patternBytes > AlignPatternBytes) return 0;
  for (int32_t f = 0; f < maxFrames; ++f) {
    if (!frames_->nextFrame(auxFrame_)) return 0;
    normalizeFrameBuffer(auxFrame_);
    for (int32_t r = 0; r < AlignLines; ++r)
      for (int32_t k = 0; k < AlignPixels; ++k) {
        const uint8_t* at = auxFrame_ + r * lineBytes_ + k * depth_;
        if (std::memcmp(at, AlignPattern.data(), size_t(patternBytes)) == 0) {
          originX_ = k * depth_;
          originY_ = r * lineBytes_;
          return 1;
        }
      }
  }
  return 0;
}

int32_t VideoTapeCoding::alignFrames() {
  if (findAlignment(AlignPatternBytes, AlignSearchFrames)) return 1;
  debugMsg("Cannot align data segment.\n");
  return 0;
}
