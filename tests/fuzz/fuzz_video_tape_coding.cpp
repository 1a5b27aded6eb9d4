// Video frames as a deck plays coded data back to the video-tape coder, in small frames (25 to
// 80 pixels by 27 to 60 lines, 3, 4 or 8 bytes a pixel). The first byte picks the form of the
// rest:
// - even: bytes coded by the coder itself behind blank frames and an alignment frame, the
//   pictures shifted within the search window, frames lost from the end and pixels changed
//   (the last bytes of the input: frame, place, value), then aligned and decoded;
// - odd: frames whose bytes are the input's, repeated, aligned and decoded as they are.
// Every decode runs with each vector form of the passes, which must agree; a decode must not
// read or write past its frames or its buffer, must report a failure when the frames run out
// before the bytes, and undamaged frames must give the coded bytes back.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "cliplib/videoTapeCoding.h"
#include "tests/cliplib/mem_video_frames.h"
#include "tests/fuzz/fuzz.h"

namespace {

// A coder over buffers of its own, with the vector forms of its passes chosen.
struct Coder : VideoTapeCoding {
  using VideoTapeCoding::Vectors;
  static std::array<uint8_t*, 13> pointers(std::array<std::vector<uint8_t>, 13>& b, size_t bytes) {
    std::array<uint8_t*, 13> p{};
    for (size_t i = 0; i < 13; ++i) {
      b[i].assign(bytes, 0x55);
      p[i] = b[i].data();
    }
    return p;
  }
  Coder(int32_t w, int32_t h, int32_t d, Vectors v, std::array<std::vector<uint8_t>, 13>& b)
      : VideoTapeCoding(w, h, d, pointers(b, size_t(w) * size_t(h) * size_t(d)).data()) {
    vectors_ = v;
  }
};

struct Input {
  const uint8_t* data;
  size_t size;
  uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  // One read after the other: the operands of one expression may be evaluated in any order.
  uint16_t word() {
    const uint8_t high = byte();
    return uint16_t(high << 8 | byte());
  }
};

// Frames of at most this many bytes in all (or one group), so that runs of tiny groups stay quick.
constexpr size_t FrameBudget = size_t(384) << 10;

struct Outcome {
  int32_t aligned;
  VideoTapeDecode result;
  int32_t lastChecksum;
  int32_t originX, originY;
  size_t alignedAt, cursor;  // frames read by the alignment, by the end
  std::vector<uint8_t> bytes;
  bool operator==(const Outcome& o) const {
    return aligned == o.aligned && result == o.result && lastChecksum == o.lastChecksum && originX == o.originX &&
           originY == o.originY && alignedAt == o.alignedAt && cursor == o.cursor && bytes == o.bytes;
  }
};

struct Decode {
  int32_t w, h, d;
  int32_t patternBytes, searchFrames;
  int64_t count;
  bool checkLast;
};

// Aligns and decodes the frames with one vector form: the last group's checksum is checked by
// the decode itself or after it, as the two callers do.
Outcome decodeWith(Coder::Vectors v, MemFrames& frames, const Decode& k) {
  std::array<std::vector<uint8_t>, 13> buffers;
  Coder c(k.w, k.h, k.d, v, buffers);
  frames.cursor = 0;
  c.setFrames(&frames);
  Outcome o{};
  o.aligned = c.findAlignment(k.patternBytes, k.searchFrames);
  o.alignedAt = frames.cursor;
  // The buffer exactly as long as the bytes asked for, so that a write past it is seen.
  std::vector<uint8_t> out(size_t(k.count), 0xA5);
  o.result = c.decodeBytes(out.data(), k.count, k.checkLast);
  o.lastChecksum = !k.checkLast && o.result == VideoTapeDecode::Done ? c.decodeChecksum() : 1;
  o.originX = c.originX();
  o.originY = c.originY();
  o.cursor = frames.cursor;
  o.bytes = std::move(out);
  return o;
}

// Decodes with every vector form; they must agree. The outcome of the scalar form and whether
// the frames after the alignment frame were too few for the bytes.
Outcome decodeAll(MemFrames& frames, const Decode& k, int32_t capacity, bool* tooFew) {
  const Outcome scalar = decodeWith(Coder::Vectors::None, frames, k);
  for (Coder::Vectors v : {Coder::Vectors::Avx2, Coder::Vectors::Widest})
    if (!(decodeWith(v, frames, k) == scalar)) FuzzFail("the vector forms of the decode disagree");
  // The groups a decode of count bytes reads: a new one only for a byte past a full group.
  const int64_t groups = capacity > 0 ? std::max<int64_t>(1, (k.count + capacity - 1) / capacity) : 0;
  const size_t after = frames.frames.size() - scalar.alignedAt;
  *tooFew = int64_t(after) < groups * VideoTapeCoding::GroupFrames;
  if (*tooFew && scalar.result == VideoTapeDecode::Done)
    FuzzFail("a decode of more bytes than the frames hold succeeded");
  if (scalar.result == VideoTapeDecode::Overflow) FuzzFail("a cell pointer left its line or group");
  return scalar;
}

void geometry(Input& in, int32_t& w, int32_t& h, int32_t& d, uint8_t mode) {
  static constexpr int32_t Depths[4] = {3, 3, 4, 8};
  d = Depths[(mode >> 1) & 3];
  w = 25 + in.byte() % 56;
  h = 27 + in.byte() % 34;
}

void coded(uint8_t mode, Input in) {
  Decode k{};
  geometry(in, k.w, k.h, k.d, mode);
  k.checkLast = mode & 8;
  const bool archives = mode & 16;
  k.patternBytes = archives ? 60 : VideoTapeCoding::AlignPatternBytes;
  k.searchFrames = archives ? 61 : VideoTapeCoding::AlignSearchFrames;
  const uint8_t b3 = in.byte(), b4 = in.byte();
  const int32_t blanks = b3 & 7, lines = (b3 >> 3) % 27 - 13, pixels = b4 % 21 - 10, dropped = b4 / 21;
  const uint16_t asked = in.word();
  // The count is read before what remains is measured: the change list ends the input.
  const uint8_t wanted = in.byte();
  const size_t changes = std::min<size_t>(wanted, in.size / 4);
  const uint8_t* change = in.data + in.size - 4 * changes;

  std::array<std::vector<uint8_t>, 13> buffers;
  Coder writer(k.w, k.h, k.d, Coder::Vectors::Widest, buffers);
  const int32_t capacity = writer.capacity();
  if (capacity <= 0) return;
  const size_t frameBytes = size_t(k.w) * size_t(k.h) * size_t(k.d);
  // The payload, cut to what the frame budget holds.
  const size_t maxGroups = std::max<size_t>(1, FrameBudget / frameBytes / VideoTapeCoding::GroupFrames);
  std::vector<uint8_t> payload(in.data, in.data + std::min(in.size - 4 * changes, maxGroups * size_t(capacity) - 1));
  const int64_t length = int64_t(payload.size());
  k.count = mode & 128 ? int64_t(asked % (4 * capacity + 1)) : length;

  MemFrames frames(frameBytes);
  writer.setFrames(&frames);
  if (!writer.writeBlankFrames(blanks) || !writer.writeAlignFrame() || !writer.encodeBuffer(payload.data(), length))
    FuzzFail("the coder could not write to frames without end");
  if (frames.frames.size() != size_t(blanks + 1 + VideoTapeCoding::GroupFrames * writer.groupsFor(length)))
    FuzzFail("a run took other than the groups it is said to take");
  // The pictures shifted as a deck and boards shift them, black coming in.
  const std::ptrdiff_t shift = (std::ptrdiff_t(lines) * k.w + pixels) * k.d;
  const size_t by = size_t(shift < 0 ? -shift : shift);
  for (auto& f : frames.frames) {
    if (shift > 0) {
      std::memmove(f.data() + by, f.data(), f.size() - by);
      std::memset(f.data(), 0, by);
    } else if (shift < 0) {
      std::memmove(f.data(), f.data() + by, f.size() - by);
      std::memset(f.data() + f.size() - by, 0, by);
    }
  }
  frames.frames.resize(frames.frames.size() - std::min<size_t>(size_t(dropped), frames.frames.size()));
  for (size_t i = 0; i < changes && !frames.frames.empty(); ++i, change += 4) {
    std::vector<uint8_t>& f = frames.frames[change[0] % frames.frames.size()];
    const size_t at = size_t(change[1] << 8 | change[2]) % frameBytes;
    if (change[3] & 1) {
      // The whole pixel inverted.
      for (size_t b = at - at % size_t(k.d), e = b + 3; b < e; ++b) f[b] = uint8_t(~f[b]);
    } else {
      f[at] = change[3];
    }
  }

  bool tooFew = false;
  const Outcome o = decodeAll(frames, k, capacity, &tooFew);
  // Frames as the coder wrote them, only shifted, give the bytes back.
  if (changes == 0 && blanks < k.searchFrames) {
    if (!o.aligned) FuzzFail("the alignment frame of a shifted picture was not found");
    if (k.count <= length && !tooFew) {
      // A part of a run decodes when the last group's checksum is left to the caller.
      if ((k.count == length || !k.checkLast) && o.result != VideoTapeDecode::Done)
        FuzzFail("undamaged frames did not decode");
      if (k.count == length && !o.lastChecksum) FuzzFail("the last group's checksum of undamaged frames failed");
      if (o.result == VideoTapeDecode::Done && !std::equal(o.bytes.begin(), o.bytes.end(), payload.begin()))
        FuzzFail("undamaged frames decoded to other bytes");
    }
  }
}

void raw(uint8_t mode, Input in) {
  Decode k{};
  geometry(in, k.w, k.h, k.d, mode);
  k.checkLast = mode & 8;
  const uint8_t b3 = in.byte(), b4 = in.byte();
  if (mode & 16) {
    k.patternBytes = 1 + b3 % VideoTapeCoding::AlignPatternBytes;
    k.searchFrames = 1 + b4 % 8;
  } else {
    k.patternBytes = 60;
    k.searchFrames = 61;
  }
  const uint16_t asked = in.word();
  const size_t frameBytes = size_t(k.w) * size_t(k.h) * size_t(k.d);
  const size_t count = std::min<size_t>(1 + in.byte() % 30, FrameBudget / frameBytes);
  if (in.size == 0) return;
  std::array<std::vector<uint8_t>, 13> buffers;
  const int32_t capacity = Coder(k.w, k.h, k.d, Coder::Vectors::None, buffers).capacity();
  k.count = int64_t(asked % (capacity > 0 ? 4 * capacity + 1 : 64));
  MemFrames frames(frameBytes);
  size_t at = 0;
  for (size_t f = 0; f < count; ++f) {
    std::vector<uint8_t> frame(frameBytes);
    for (uint8_t& b : frame) {
      b = in.data[at];
      at = at + 1 == in.size ? 0 : at + 1;
    }
    frames.frames.push_back(std::move(frame));
  }
  bool tooFew = false;
  decodeAll(frames, k, capacity, &tooFew);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Input in{data + 1, size - 1};
  if (data[0] & 1) raw(data[0], in);
  else coded(data[0], in);
  return 0;
}
