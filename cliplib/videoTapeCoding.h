// Bytes drawn into video frames that a deck can record and play back. Each byte becomes a
// Hamming (12,8) codeword whose 12 bits go into the same cell of the 12 frames of a group, one
// black or white pixel each; every group ends with a checksum of its bytes, and an alignment
// frame ahead of the groups lets a reader find the cells again in pictures that the deck and
// the boards shifted by a few lines or pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "model/clip_desktop.h"

// Where the coder's frames go and come from.
class VideoTapeFrames {
 public:
  virtual ~VideoTapeFrames() = default;
  // Appends one frame of FrameByteSize bytes; 0 when it cannot (the frame store is full).
  virtual int32_t appendFrame(const uint8_t* buffer) = 0;
  // Reads the next frame into the buffer; 0 when there is none.
  virtual int32_t nextFrame(uint8_t* buffer) = 0;
};

// The frames of a desktop clip (a staging clip): appending takes a free frame of the store and
// adds an entry for it; reading walks the entries from the first.
class VideoTapeClipFrames : public VideoTapeFrames {
 public:
  explicit VideoTapeClipFrames(ClipRecord* clip = nullptr) : clip_(clip) {}
  void setClip(ClipRecord* clip) {
    clip_ = clip;
    cursor_ = 0;
  }
  ClipRecord* clip() const { return clip_; }
  void rewind() { cursor_ = 0; }
  int32_t cursor() const { return cursor_; }
  int32_t appendFrame(const uint8_t* buffer) override;
  int32_t nextFrame(uint8_t* buffer) override;

 private:
  ClipRecord* clip_;
  int32_t cursor_ = 0;
};

// Outcome of decoding a run of bytes.
enum class VideoTapeDecode {
  Done,         // every byte read, every finished group's checksum matched
  BadChecksum,  // a group's checksum did not match
  NoFrames,     // the frames ran out before the bytes
  Overflow,     // a cell pointer went past its line or group (never with a sound geometry)
};

class VideoTapeCoding {
 public:
  static constexpr int32_t GroupFrames = 12;
  static constexpr int32_t AlignPatternBytes = 90;  // 30 pixels of 3 bytes
  static constexpr int32_t AlignSearchFrames = 7;
  static constexpr int32_t AlignLines = 27;   // r from 0 to 26
  static constexpr int32_t AlignPixels = 21;  // k from 0 to 20

  // The geometry of the current partition (FrameWidth, FrameHeight, FrameDepth) and the
  // shared buffers FrameA to FrameL (bit frames) and FrameM (auxiliary frame).
  VideoTapeCoding();
  // A geometry and buffers of the caller's: 13 buffers of width x height x depth bytes, the 12
  // bit frames then the auxiliary one.
  VideoTapeCoding(int32_t width, int32_t height, int32_t depth, uint8_t* const buffers[13]);
  virtual ~VideoTapeCoding() = default;

  void setFrames(VideoTapeFrames* frames) { frames_ = frames; }
  VideoTapeFrames* frames() const { return frames_; }

  // Data bytes one group holds, (H - 26) x (W - 20) - 4; 0 or less for frames too small to
  // carry any.
  int32_t capacity() const { return capacity_; }
  // Groups a run of n bytes takes: floor(n / c) + 1.
  int32_t groupsFor(int64_t n) const;
  int32_t originX() const { return originX_; }
  int32_t originY() const { return originY_; }
  void resetOrigin();
  uint32_t checksum() const { return checksum_; }

  static uint16_t encodeHamming(uint8_t byte);
  static uint8_t decodeHamming(uint16_t word);

  // Codes the bytes into groups and appends them; 0 when a frame could not be appended.
  int32_t encodeBuffer(const uint8_t* buffer, int64_t count);
  // Decodes that many bytes from the frames that follow the alignment frame; non-zero on
  // success, 0 when a group's checksum does not match (traced) or the frames run out.
  int32_t decodeBuffer(uint8_t* buffer, int64_t count);
  // The decoding steps under decodeBuffer, without its traces: the checksum of the last group
  // is checked only when checkLast is set (else the caller checks it with decodeChecksum).
  VideoTapeDecode decodeBytes(uint8_t* buffer, int64_t count, bool checkLast);
  int32_t writeBlankFrames(int32_t count);
  int32_t writeAlignFrame();
  // Searches the next frames for the alignment frame (90 bytes, 7 frames); 1 when found, with
  // the origin set and the frames positioned after it; 0 (traced) otherwise.
  int32_t alignFrames();
  // The search itself: the first patternBytes of the pattern over up to maxFrames frames.
  int32_t findAlignment(int32_t patternBytes, int32_t maxFrames);

  void blankFrameBuffers();
  int32_t writeFrameBuffers();
  // Reads 12 frames into the bit frames, normalized, and starts a group over them; 0 when the
  // frames ran out.
  int32_t readFrameBuffers();
  void gotoNextFrameLine();
  void encodeChecksum();
  // 1 when the group's checksum cells hold the running checksum.
  int32_t decodeChecksum();
  void normalizeFrameBuffer(uint8_t* buffer) const;
  // The same, and where plane is given, bit n % 64 of word n / 64 set for each white pixel n
  // and cleared for each black one.
  void normalizeAndMark(uint8_t* buffer, uint64_t* plane) const;

  // The 90 bytes of the alignment pattern.
  static const uint8_t* alignPattern();

 protected:
  void startGroup();
  void pointAtChecksum();
  void encodeCell(uint8_t byte);
  uint8_t decodeCell();
  // Bit `bit` of the codewords of `cells` bytes as a run of cells from out.
  void drawCells(uint8_t* out, const uint8_t* bytes, int32_t cells, int bit) const;
  // A group of count bytes (at most the capacity) drawn into the bit frames, the checksum's
  // cells left black; pointers, line end and checksum as coding them a cell at a time leaves.
  void drawGroup(const uint8_t* bytes, int32_t count);
  // The first patternBytes bytes of the pattern at `at`, a pattern pixel in each frame pixel.
  bool matchesPattern(const uint8_t* at, int32_t patternBytes) const;
  // decodeCell for `cells` cells on, all on one line.
  void readCells(uint8_t* buffer, int32_t cells);
  // The sum of count bytes, as the group checksum adds them.
  static uint32_t sumBytes(const uint8_t* bytes, int32_t count);

  // The widest vector form the passes may take where the processors have it: narrower ones
  // are there for the processors without the wider, and set here to check them on any.
  enum class Vectors { None, Avx2, Widest };
  Vectors vectors_ = Vectors::Widest;

  int32_t width_, height_, depth_;
  int32_t lineBytes_, lineDataBytes_, frameDataBytes_, frameBytes_;
  int32_t capacity_;
  int32_t originX_ = 0, originY_ = 0;
  uint8_t* bitFrame_[GroupFrames];
  uint8_t* auxFrame_;
  uint8_t* bitPtr_[GroupFrames] = {};
  const uint8_t* lineEnd_ = nullptr;
  const uint8_t* frameEnd_ = nullptr;
  uint32_t checksum_ = 0;
  VideoTapeFrames* frames_ = nullptr;
  // Each bit frame's white pixels, a bit a pixel as normalizeAndMark sets them, with a zero
  // word past the last; marked_ while they hold the bit frames' cells.
  std::vector<uint64_t> planes_[GroupFrames];
  bool marked_ = false;

 private:
  void setGeometry(int32_t width, int32_t height, int32_t depth);
};
