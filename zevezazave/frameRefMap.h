// The frame reference functions: references, allocation and shields on the reference map of
// the partition currently open in this process, and the two per-process handlers that tell
// the program the store is full and that a frame was freed.
#pragma once

#include <cstdint>

#include "zevezazave/frameRefMapSA.h"

typedef void (*FrameRefMapNoFrameHandler)();

extern "C" {

// Binds the functions to the map of the current partition manager.
void initFrameRefMap();
void updateFrameRefMap(const int32_t* frames, int32_t n);
void instFrameRefMapNoFrameHandler(FrameRefMapNoFrameHandler handler);
void instFrameRefMapFrameFreedHandler(FrameFreedHandler handler);
// The counts, -1 without a map.
int32_t getNbFreeFrames();
int32_t getNbAvailableFrames();
// A free frame, or -1 after the no-frame handler ran.
int32_t allocFreeFrame();
int32_t getFrameRef(int32_t frameNb);
// 1 when the frame is shielded, 0 when not: a shielded frame whose count drops to 0 is not
// freed until the shields are lifted.
int32_t getFrameShield(int32_t frameNb);
// Returns the frame number it was given.
int32_t incFrameRef(int32_t frameNb);
// Returns the new count.
int32_t decFrameRef(int32_t frameNb);
// incFrameRef and decFrameRef of each of n frames, in order, under one hold of the map's lock.
void incFrameRefs(const int32_t* frames, int32_t n);
void decFrameRefs(const int32_t* frames, int32_t n);
void shieldFrame(int32_t frameNb);
void shieldFrames(const int32_t* frames, int32_t n);
void unshieldAllFrames();

}  // extern "C"

// Unbinds the functions when the current partition is closed, so that nothing reaches a map
// of an arena that may be detached.
void forgetFrameRefMap();
