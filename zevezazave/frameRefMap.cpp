/*
 * Forwards plain C calls to the reference map of the open partition through one process-wide
 * pointer. initFrameRefMap sets that pointer and needs a current partition manager;
 * forgetFrameRefMap clears it. In between, the calls go straight to the map, which does its own
 * locking. With no map bound, the two frame counts answer -1, while calls that go through map()
 * assert.
 */
#include "zevezazave/frameRefMap.h"

#include "zevezazave/frameStore.h"
#include "zevezazave/zvAssert.h"

namespace {

FrameRefMapSA* refMap = nullptr;
FrameRefMapNoFrameHandler noFrameHandler = nullptr;

FrameRefMapSA* map() {
  ZV_ASSERT(refMap);
  return refMap;
}

}  // namespace

void forgetFrameRefMap() { refMap = nullptr; }

extern "C" {

void initFrameRefMap() {
  PartitionManager* pm = getCurrentPartitionManager();
  ZV_ASSERT(pm);
  refMap = pm->getFrameRefMapSA();
  ZV_ASSERT(refMap);
}

void updateFrameRefMap(const int32_t* frames, int32_t n) { map()->incRef(frames, n); }

void instFrameRefMapNoFrameHandler(FrameRefMapNoFrameHandler handler) { noFrameHandler = handler; }

void instFrameRefMapFrameFreedHandler(FrameFreedHandler handler) { FrameRefMapSA::installFrameFreedHandler(handler); }

int32_t getNbFreeFrames() { return refMap ? refMap->getNbFreeFrames() : -1; }

int32_t getNbAvailableFrames() { return refMap ? refMap->getNbAvailableFrames() : -1; }

int32_t allocFreeFrame() {
  int32_t f = map()->allocFreeFrame();
  // The map has released its lock by now, so the handler may use these functions. The search is
  // not repeated afterwards: -1 is returned even if the handler freed frames.
  if (f == -1 && noFrameHandler) noFrameHandler();
  return f;
}

int32_t getFrameRef(int32_t frameNb) { return map()->getRef(frameNb); }

int32_t getFrameShield(int32_t frameNb) { return map()->isShielded(frameNb) ? 1 : 0; }

int32_t incFrameRef(int32_t frameNb) {
  map()->incRef(frameNb);
  return frameNb;
}

int32_t decFrameRef(int32_t frameNb) { return map()->decRef(frameNb); }

// No frames need no map, as with one call per frame.
void incFrameRefs(const int32_t* frames, int32_t n) {
  if (n > 0) map()->incReferenced(frames, n);
}

void decFrameRefs(const int32_t* frames, int32_t n) {
  if (n > 0) map()->decRef(frames, n);
}

void shieldFrame(int32_t frameNb) { map()->shield(frameNb); }

void shieldFrames(const int32_t* frames, int32_t n) { map()->shield(frames, n); }

void unshieldAllFrames() { map()->unshieldAll(); }

}  // extern "C"
