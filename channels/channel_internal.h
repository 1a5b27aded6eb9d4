// Helpers shared by the channel units; not for use outside channels/.
#pragma once

#include "channels/channel.h"

namespace chinternal {

// The public ChForEachLeaf, under the name the channel units use.
template <typename Fn>
void ForEachLeaf(ChannelStruct* channel, Fn&& fn) {
  ChForEachLeaf(channel, static_cast<Fn&&>(fn));
}

// Calls fn on every node of the subtree, channel first.
template <typename Fn>
void ForEachNode(ChannelStruct* channel, Fn&& fn) {
  int32_t depth = 0;
  for (ChannelStruct* node = channel; node; node = ChGetNext(channel, node, &depth)) fn(node);
}

// Key arrays are plain malloc blocks of trivially copyable records.
ChKeyStruct* NewKeys(int32_t count);
void FreeKeys(ChannelStruct* channel);
// Inserts an initialised key at index (0..size); false when memory runs out.
bool InsertKey(ChannelStruct* channel, int32_t index);
void EraseKey(ChannelStruct* channel, int32_t index);
// Replaces the keys of a leaf by count keys taken over from the array (which it then owns).
void AdoptKeys(ChannelStruct* channel, ChKeyStruct* keys, int32_t count);

float ClipValue(ChannelStruct* channel, float value);
float ClipFrame(ChannelStruct* channel, float frame);

// A result computed again in double after float arithmetic took it beyond the float range:
// held to the float range; a result infinite in double too is left as it is.
float HeldToFloatRange(double exact);

// The cubic of the hermite segment from k0 to k1 formed in double from the keys and slopes:
// value = d + c t + b t^2 + a t^3, t frames after k0, over width frames.
struct HermiteCubic {
  double a, b, c, d, width;
};
HermiteCubic HermiteInDouble(const ChKeyStruct& k0, const ChKeyStruct& k1);

// Brings the automatic slopes and the segment coefficients up to date when the channel is
// dirty (hermite only) and clears `dirty`.
void RefreshCoefficients(ChannelStruct* channel);

}  // namespace chinternal
