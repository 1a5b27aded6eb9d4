#include "cliplib/videoTapeCoding.h"

#include <array>
#include <cstring>

#include "cliplib/clipLibMgt.h"
#include "desktop/desktop.h"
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
  for (int i = 0; i < GroupFrames; ++i) std::memset(bitFrame_[i], 0, size_t(frameBytes_));
  startGroup();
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
  if (!frames_) return 0;
  for (int i = 0; i < GroupFrames; ++i) {
    if (!frames_->nextFrame(bitFrame_[i])) return 0;
    normalizeFrameBuffer(bitFrame_[i]);
  }
  startGroup();
  return 1;
}

void VideoTapeCoding::normalizeFrameBuffer(uint8_t* buffer) const {
  // Y = 0.299 R + 0.587 G + 0.114 B rounded to the nearest integer is 128 or more exactly when
  // 299 R + 587 G + 114 B reaches 127,500.
  uint8_t* p = buffer;
  const int32_t pixels = width_ * height_;
  for (int32_t n = 0; n < pixels; ++n, p += depth_) {
    const uint32_t y = 299u * p[2] + 587u * p[1] + 114u * p[0];
    const uint8_t v = y >= 127500u ? 0xFF : 0;
    p[0] = v;
    p[1] = v;
    p[2] = v;
  }
}

// ---- Coding ---------------------------------------------------------------------------

int32_t VideoTapeCoding::encodeBuffer(const uint8_t* buffer, int64_t count) {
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
  // A run that fills its last group exactly still ends with a group of its own, so a run of n
  // bytes always takes floor(n / c) + 1 groups.
  if (count > 0 && count % capacity_ == 0) {
    blankFrameBuffers();
    if (!writeFrameBuffers()) return 0;
  }
  return 1;
}

VideoTapeDecode VideoTapeCoding::decodeBytes(uint8_t* buffer, int64_t count, bool checkLast) {
  if (capacity_ <= 0 || count < 0) return VideoTapeDecode::NoFrames;
  if (!readFrameBuffers()) return VideoTapeDecode::NoFrames;
  for (int64_t n = 0; n < count; ++n) {
    if (bitPtr_[0] >= frameEnd_) {
      if (bitPtr_[0] > frameEnd_) return VideoTapeDecode::Overflow;
      if (!decodeChecksum()) return VideoTapeDecode::BadChecksum;
      if (!readFrameBuffers()) return VideoTapeDecode::NoFrames;
    } else if (bitPtr_[0] >= lineEnd_) {
      if (bitPtr_[0] > lineEnd_) return VideoTapeDecode::Overflow;
      gotoNextFrameLine();
    }
    const uint8_t byte = decodeCell();
    buffer[n] = byte;
    checksum_ += byte;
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
