// Loading the pictures of Action's layers for a frame: one clip reference (front, matte or
// back) with its lock, slip, one-frame cache and external source; a layer's front and matte;
// the change tests of the animated corrections and keyers that force a reload; and the
// per-layer update that brings a layer to a frame and rebuilds its picture.
//
// Frames: `frame` is the Action frame, counted from 1; a clip index counts from 0; a frame
// number is the frame store's number of a stored picture. Every result is 1 when a new
// picture was put into a buffer, 0 when nothing changed. Main thread only.
#pragma once

#include <cstdint>

struct ActionLayerClip;
struct Correction;

// Fills the buffer with the back picture of a clip frame (counted from 1); what a caller
// driving Action hands in place of the back clip.
using ActionBackSourceFunction = void (*)(int32_t frame, void* buffer);

// While a layer's correction is edited: a copy of its current values and the correction it
// belongs to, so that live edits count as changes; both null otherwise. The layer editors
// create and free the copy.
extern Correction* ActionCorrectionSnapshot;
extern Correction* ActionCorrectionSnapshotOf;

// The corrections and keying of freshly loaded pictures, which the layer editors provide;
// a null entry leaves the picture as loaded.
struct ActionLayerProcessing {
  void (*keyFront)(int16_t i, int32_t frame, int32_t fromCache);
  void (*keyMatte)(int16_t i, int32_t frame);
  void (*correctFront)(int16_t i, int32_t frame);
  void (*correctMatte)(int16_t i, int32_t frame);
};
extern ActionLayerProcessing ActionLayerProcessors;

// The picture of the frame for one clip reference into *buffer (into the clip's own Buffer
// when *buffer, or buffer, is null; *buffer then receives it). slip non-zero adds the clip's
// Slip; source serves a clip marked External.
int32_t ActionLayerClipLoad(uint8_t** buffer, ActionLayerClip* clip, int32_t frame, int32_t slip,
                            ActionBackSourceFunction source);
// The front of present layer i (into buffer, or its own Buffer when null), when its front is on.
int32_t ActionLayerLoadFront(uint8_t* buffer, int16_t i, int32_t frame, int32_t slip);
// The matte of present layer i into its own Buffer, when its matte is on.
int32_t ActionLayerLoadMatte(int16_t i, int32_t frame, int32_t slip);
// The matte with slip, then keyed.
int32_t ActionLayerLoadMatteKeyed(int16_t i, int32_t frame);

// 1 when the correction's values differ between the two frames, or, while it is being edited,
// from the snapshot (which then takes the new values).
int32_t ActionCorrectionChanged(Correction* correction, float frame, float last);
// Force the reloads that changed corrections and keyer settings of present layer i call for.
void ActionLayerCheckCorrections(int16_t i, int32_t frame);
void ActionLayerCheckKeyer(int16_t i, int32_t frame, int32_t update);
void ActionLayerCheckChanges(int16_t i, int32_t frame);
void ActionBackCheckCorrection(int32_t frame);

// Brings present layer i to the frame: loads, keys and corrects what changed and rebuilds its
// picture. Marks the layer loaded.
int32_t ActionLayerUpdateFrame(int16_t i, int32_t frame);
// Brings layer i to the module's current frame and rebuilds its picture even when no frame
// changed, so that crop and blur changes reach it.
void ActionLayerLoad(int16_t i);
// ActionLayerLoad for a present layer that is not loaded.
void ActionLayerLoadLayerIfNecessary(int16_t i);
