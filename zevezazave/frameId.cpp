#include "zevezazave/frameId.h"

#include <sys/time.h>
#include <unistd.h>

const FrameId FrameId::NULL_FRAME_ID(0, 0, 0);

namespace {

FrameIdClock processClock;

}  // namespace

FrameId::FrameId() : FrameId(static_cast<FrameIdClock*>(nullptr)) {}

FrameId::FrameId(FrameIdClock* clock) {
  struct timeval tv;
  if (gettimeofday(&tv, nullptr) != 0) return;
  uint64_t now = uint64_t(uint32_t(tv.tv_sec)) * 1000000u + uint64_t(tv.tv_usec);
  if (!clock) clock = &processClock;
  // Take the later of now and one microsecond after the last identity handed out.
  uint64_t last = clock->lastMicros.load();
  uint64_t mine;
  do {
    mine = now > last ? now : last + 1;
  } while (!clock->lastMicros.compare_exchange_weak(last, mine));
  static const int32_t host = int32_t(gethostid());
  hostId = host;
  seconds = int32_t(uint32_t(mine / 1000000u));
  microseconds = int32_t(mine % 1000000u);
}

FrameId::FrameId(const uint8_t* raw) {
  if (raw && be::get32(raw) == FRAME_ID_MAGIC) {
    hostId = int32_t(be::get32(raw + 4));
    seconds = int32_t(be::get32(raw + 8));
    microseconds = int32_t(be::get32(raw + 12));
  }
}

FrameId::FrameId(int32_t h, int32_t s, int32_t us) : hostId(h), seconds(s), microseconds(us) {}

void FrameId::toRaw(uint8_t* raw) const {
  be::put32(raw, tag);
  be::put32(raw + 4, uint32_t(hostId));
  be::put32(raw + 8, uint32_t(seconds));
  be::put32(raw + 12, uint32_t(microseconds));
}

int compareFrameId(const FrameId* a, const FrameId* b) {
  uint32_t sa = uint32_t(a->getSeconds()), sb = uint32_t(b->getSeconds());
  if (sa != sb) return sa < sb ? -1 : 1;
  int32_t ua = a->getMicroseconds(), ub = b->getMicroseconds();
  if (ua != ub) return ua < ub ? -1 : 1;
  return 0;
}
