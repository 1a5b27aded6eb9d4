// Channel vectors: a group channel with two or three leaf children "x", "y" ("z"), so the
// curve editor shows and keys a point's components together. Components are found by their
// position among the children, not by name; every call does nothing on a null channel or a
// leaf.
#pragma once

#include "channels/channel.h"

ChannelStruct* ChVectorAllocate(const char* name);
ChannelStruct* ChVector2Allocate(const char* name);
ChannelStruct* ChVectorGetX(ChannelStruct* vector);
ChannelStruct* ChVectorGetY(ChannelStruct* vector);
ChannelStruct* ChVectorGetZ(ChannelStruct* vector);
void ChVectorSetDefaultValue(ChannelStruct* vector, const float values[3]);
void ChVectorSetValue(ChannelStruct* vector, const float values[3]);
void ChVectorGetCurrentValue(ChannelStruct* vector, float values[3]);
void ChVectorGetInterpolatedValue(ChannelStruct* vector, float values[3], float frame);
void ChVector2SetDefaultValue(ChannelStruct* vector, float x, float y);
void ChVector2SetValue(ChannelStruct* vector, float x, float y);
void ChVector2GetCurrentValue(ChannelStruct* vector, float* x, float* y);
void ChVector2GetInterpolatedValue(ChannelStruct* vector, float* x, float* y, float frame);
