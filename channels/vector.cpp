/*
 * Builds two- and three-component channel groups and applies one channel operation to each
 * component. The public setters and getters pass a small lambda to EachComponent, which finds each
 * child through Component. This relies on the children staying in the x, y, z order in which
 * AllocateVector attaches them.
 */
#include "channels/vector.h"

namespace {

// count must not exceed 3, the size of names. If a child cannot be allocated the whole group is
// given up, so a caller gets either a complete vector or null.
ChannelStruct* AllocateVector(const char* name, int count) {
  static const char* const names[3] = {"x", "y", "z"};
  ChannelStruct* group = ChAllocate(name);
  if (!group) return nullptr;
  for (int i = 0; i < count; ++i) {
    ChannelStruct* child = ChAllocate(names[i]);
    if (!child) {
      ChDispose(&group);
      return nullptr;
    }
    ChSetFather(child, group);
  }
  return group;
}

// Walks the sibling list from the first child: index 2 takes two ChGetBrother steps. A null met on
// the way ends the walk and is returned.
ChannelStruct* Component(ChannelStruct* vector, int index) {
  if (!vector || !ChIsGroup(vector)) return nullptr;
  ChannelStruct* c = ChGetChild(vector);
  for (int i = 0; i < index && c; ++i) c = ChGetBrother(c);
  return c;
}

// f runs count times even if Component finds no child, so it can be handed a null channel.
template <typename F>
void EachComponent(ChannelStruct* vector, int count, F f) {
  if (!vector || !ChIsGroup(vector)) return;
  for (int i = 0; i < count; ++i) f(i, Component(vector, i));
}

}  // namespace

ChannelStruct* ChVectorAllocate(const char* name) { return AllocateVector(name, 3); }
ChannelStruct* ChVector2Allocate(const char* name) { return AllocateVector(name, 2); }
ChannelStruct* ChVectorGetX(ChannelStruct* vector) { return Component(vector, 0); }
ChannelStruct* ChVectorGetY(ChannelStruct* vector) { return Component(vector, 1); }
ChannelStruct* ChVectorGetZ(ChannelStruct* vector) { return Component(vector, 2); }

void ChVectorSetDefaultValue(ChannelStruct* vector, const float values[3]) {
  EachComponent(vector, 3, [&](int i, ChannelStruct* c) { ChSetDefaultValue(c, values[i]); });
}
void ChVectorSetValue(ChannelStruct* vector, const float values[3]) {
  EachComponent(vector, 3, [&](int i, ChannelStruct* c) { ChSetValue(c, values[i]); });
}
// For a null channel or a leaf, values keeps its former contents, so callers should initialise it.
void ChVectorGetCurrentValue(ChannelStruct* vector, float values[3]) {
  EachComponent(vector, 3, [&](int i, ChannelStruct* c) { values[i] = ChGetCurrentValue(c); });
}
void ChVectorGetInterpolatedValue(ChannelStruct* vector, float values[3], float frame) {
  EachComponent(vector, 3,
                [&](int i, ChannelStruct* c) { values[i] = ChGetInterpolatedValue(c, frame); });
}
void ChVector2SetDefaultValue(ChannelStruct* vector, float x, float y) {
  const float v[2] = {x, y};
  EachComponent(vector, 2, [&](int i, ChannelStruct* c) { ChSetDefaultValue(c, v[i]); });
}
void ChVector2SetValue(ChannelStruct* vector, float x, float y) {
  const float v[2] = {x, y};
  EachComponent(vector, 2, [&](int i, ChannelStruct* c) { ChSetValue(c, v[i]); });
}
// For a group both pointers are written through, so neither x nor y may be null.
void ChVector2GetCurrentValue(ChannelStruct* vector, float* x, float* y) {
  float* out[2] = {x, y};
  EachComponent(vector, 2, [&](int i, ChannelStruct* c) { *out[i] = ChGetCurrentValue(c); });
}
void ChVector2GetInterpolatedValue(ChannelStruct* vector, float* x, float* y, float frame) {
  float* out[2] = {x, y};
  EachComponent(vector, 2,
                [&](int i, ChannelStruct* c) { *out[i] = ChGetInterpolatedValue(c, frame); });
}
