// A frame's identity: which contents a frame slot holds. Four 32-bit words: the tag
// 0xAC1DCAFE, the host id, and the seconds and microseconds of creation. Stored big-endian
// in the last 16 bytes of a frame's blocks and in the frame-id map; 12 bytes (without the
// tag) in persistent-object streams.
#pragma once

#include <atomic>
#include <cstdint>

#include "model/po_stream.h"
#include "platform/bytes/bigendian.h"

constexpr uint32_t FRAME_ID_MAGIC = 0xAC1DCAFE;
constexpr int FRAME_ID_RAW_SIZE = 16;
constexpr int FRAME_ID_STREAM_SIZE = 12;

// The last creation time handed out, in microseconds, shared by the processes attached to
// one arena: a new identity is never earlier than the last one and always differs from it,
// also when two frames are written in the same microsecond.
struct FrameIdClock {
  std::atomic<uint64_t> lastMicros{0};
};

class FrameId {
 public:
  // A new identity of this host at the current time, from `clock` (the clock of the arena
  // the frame's partition lives in); without one, from a clock of this process.
  FrameId();
  explicit FrameId(FrameIdClock* clock);
  // From the 16-byte raw record: its identity when the record carries the tag, else null.
  explicit FrameId(const uint8_t* raw);
  FrameId(int32_t hostId, int32_t seconds, int32_t microseconds);
  FrameId(const FrameId&) = default;
  FrameId& operator=(const FrameId& o) {
    hostId = o.hostId;
    seconds = o.seconds;
    microseconds = o.microseconds;
    return *this;
  }

  static const FrameId NULL_FRAME_ID;

  bool operator==(const FrameId& o) const {
    return hostId == o.hostId && seconds == o.seconds && microseconds == o.microseconds;
  }
  bool isNull() const { return *this == NULL_FRAME_ID; }

  // The raw record, big-endian.
  void toRaw(uint8_t* raw) const;

  int32_t getHostId() const { return hostId; }
  int32_t getSeconds() const { return seconds; }
  int32_t getMicroseconds() const { return microseconds; }

 private:
  uint32_t tag = FRAME_ID_MAGIC;
  int32_t hostId = 0;
  int32_t seconds = 0;
  int32_t microseconds = 0;
};

// Order by seconds, then microseconds; -1, 0 or 1. Seconds compare as unsigned, so the
// order holds past 2038.
int compareFrameId(const FrameId* a, const FrameId* b);

// The 12-byte form in record streams: host id, seconds, microseconds, each a 4-byte long.
// Defined here, so that the frame store itself needs nothing of the streams.
inline PoOutput& operator<<(PoOutput& out, const FrameId& id) {
  return out << long(id.getHostId()) << long(id.getSeconds()) << long(id.getMicroseconds());
}

// A record too short for a word leaves that word of the id as it was.
inline PoInput& operator>>(PoInput& in, FrameId& id) {
  long host = id.getHostId(), seconds = id.getSeconds(), microseconds = id.getMicroseconds();
  in >> host >> seconds >> microseconds;
  id = FrameId(int32_t(host), int32_t(seconds), int32_t(microseconds));
  return in;
}
