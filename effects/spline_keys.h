// Key moves of one animation channel that keep a key's locks, break and slopes: one key to
// a new frame, every key scaled about a pivot, every key shifted. Keys are addressed by index
// in frame order.
#pragma once

#include <cstdint>

struct ChannelStruct;

// Moves key `key` to `frame`; onto its own frame it stays in place. A frame within the key
// spacing of another key stops that far short of it, on the side the key comes from.
void ChKeyMove(ChannelStruct* channel, int32_t key, float frame);
// Scales the keys' frames about `pivot`: `left` for the keys before it, `right` for those
// after; nothing when either factor is negative.
void ChScaleSpline(ChannelStruct* channel, float pivot, float left, float right);
// Moves every key by `offset` frames.
void ChTranslateSpline(ChannelStruct* channel, float offset);
