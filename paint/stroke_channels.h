// The animation channel tree of a paint stroke: its shape, defaults and clipping, building,
// copying and freeing it, the geometry frame all stroke channels are read and keyed at, the
// keyed writes, the channel selection of the geometry file reader and the "geometry" group that
// gathers the trees of several strokes.
#pragma once

#include <cstdint>

#include "channels/channel.h"
#include "paint/animation.h"

struct ChannelEditorStruct;
#include "paint/stroke.h"

// The frame every stroke channel is read and keyed at; initially 1.
extern float paintGeometryFrameNumber;
// 1: every keyed write keys the leaf at the geometry frame.
extern int32_t paintGeometryAutoKey;
// Non-zero: geometry operations act on every stroke instead of the selected ones.
extern int32_t paintGeometryAll;

void p_setGeometryFrameNumber(float frame);
float p_getGeometryFrameNumber();

void p_allocateStrokeChannels(PaintStroke* stroke);
void p_setStrokeChannelDefaults(PaintStroke* stroke);
void p_setStrokeChannelClipping(PaintStroke* stroke);
// Builds the destination's tree: leaves copied whole from the source, new collapsed groups, a
// new root named after the destination.
void p_copyStrokeChannels(PaintStroke* source, PaintStroke* destination);
// Frees the parked channels, the tree and the snapshot tree, clearing every slot.
void p_disposeStrokeChannels(PaintStroke* stroke);
// Makes the values at the geometry frame of the centre and the three colours their defaults.
void p_setCurrentColourCenterToStrokeChannelDefault(PaintStroke* stroke);
// Sets the selection flag of the channels a geometry file of this version holds; files of 3.5
// and older have no mask and text channels, which are set unselected.
void p_selectStrokeChannel(PaintStroke* list, int32_t selected, float version);

// A "geometry" group over the roots of every stroke (all = 1) or of the selected ones; null for
// an empty list. Free it only with p_freeAnimHier: the roots stay the strokes'.
ChannelStruct* p_makeAnimHier(PaintStroke* list, int32_t all);
void p_freeAnimHier(ChannelStruct** group);

// Keyed writes: set the current value, then key it at the geometry frame under auto-key, or
// move a key within 0.001 of that frame there with the new value. A null slot is left alone.
void p_setStrokeChannelValue(ChannelStruct** slot, float value);
void p_setStrokeChannelValues(ChannelStruct** slot1, ChannelStruct** slot2, ChannelStruct** slot3,
                              float value1, float value2, float value3);
// Red, green and blue bytes of the packed word (bits 0-7, 8-15, 16-23) as percentages.
void p_setStrokeChannelColour(ChannelStruct** slot1, ChannelStruct** slot2, ChannelStruct** slot3,
                              uint32_t colour);

// 1 while the affected strokes' state is snapshotted for the stroke undo.
extern int32_t paintStrokeStateSaved;
