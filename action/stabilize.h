// Tracking with the stabilizer from Action: the row ActionStabilizer lends Action's pictures to
// a stabilizer context, and when the user leaves the stabilizer the tracks become animation of
// the selected nodes: a bilinear surface's corners or corner offsets follow the trackers, or an
// axis follows tracker 0 (rotating and scaling with the line to tracker 1), or a surface's
// picture is held still by moving it against the track. Main thread only.
#pragma once

#include <cstdint>

#include "stabilizer/stabContext.h"

struct CoAxis;
struct CoNode;
struct CoSurface;

// Choice rows, all 0 at first.
extern int32_t ActionSurfaceSetTrackMode;  // 0 pin the corners to tracks of the back, 1 key the offsets
extern int32_t ActionAxisTrackMode;        // 0 move with tracks of the back, 1 hold the layer still
extern int32_t ActionAxisRotateMode;       // 0 none, 2 against the track, others with it
extern int32_t ActionAxisScalingMode;      // 0 none, 2 against the track, others with it

// The two contexts, four trackers each, made at the first press and kept for the run: [0] for
// the back and the axis panel, [1] for the surface layer's own front.
extern StabStruct* ActionStabContexts[2];

// The stabilizer's mode entries; tests put recorders here.
extern void (*ActionStabTrack)(StabStruct* ctx, uint8_t* image1, int32_t width1, uint8_t* displayBuffer,
                               uint8_t* fftBuffer, uint32_t fftBufferSize, uint8_t* patchArea,
                               uint32_t patchBufferSize, int32_t firstFrame, int32_t nbFrames,
                               StabReadFrame read1, void* data1, StabExitCallback exit);
extern void (*ActionStabStabilize)(StabStruct* ctx, uint8_t* image1, int32_t width1, uint8_t* image3,
                                   int32_t width3, uint8_t* image4, int32_t width4, uint8_t* displayBuffer,
                                   uint8_t* fftBuffer, uint32_t fftBufferSize, uint8_t* patchArea,
                                   uint32_t patchBufferSize, int32_t firstFrame, int32_t nbFrames,
                                   StabReadFrame read1, void* data1, StabWriteFrame write, void* writeData,
                                   StabExitCallback exit);

// Row ActionStabilizer: errors 453 and 452 (surface panel), 454 and 456 (axis panel).
void ActionStabilizer();
// What the stabilizer calls: pictures of the back and of the surface layer's front, and the
// exit that applies the tracks and returns to Action.
int32_t ActionStabilizerLoadBack(StabStruct* ctx, int32_t frame, uint8_t* buffer);
int32_t ActionStabilizerLoadFront(StabStruct* ctx, int32_t frame, uint8_t* buffer);
void ActionStabilizerExit();
