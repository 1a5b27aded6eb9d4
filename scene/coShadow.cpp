// The shadow node: its record and channels, the hooks, its Specifics block and the slots that
// hand the walk's draw, render and pick on to the caster.
#include "scene/coShadow.h"

#include <cstdlib>

#include "channels/channel.h"
#include "channels/channel_io.h"
#include "channels/chIO.h"
#include "channels/vector.h"
#include "platform/irisgl/gl.h"
#include "scene/coDraw.h"
#include "scene/coNodeIO.h"
#include "scene/coSurfaceDraw.h"

namespace {

ChannelStruct* Component(ChannelStruct* vector, int32_t i) {
  return i == 0 ? ChVectorGetX(vector) : i == 1 ? ChVectorGetY(vector) : ChVectorGetZ(vector);
}

ChannelStruct* AttributeChannel(CoShadow* shadow, int32_t code) {
  switch (code) {
    case SHADOW_RED:
    case SHADOW_GREEN:
    case SHADOW_BLUE:
      // The colour codes are consecutive, so the difference is the component index: SHADOW_BLUE
      // gives 2, the leaf that Setup names "b".
      return Component(shadow->colour, code - SHADOW_RED);
    case SHADOW_TRANSPARENCY:
      return shadow->transparency;
    default:
      return nullptr;
  }
}

// The node whose shadow is drawn: the deepest node on the walk, the shadow's ancestors
// included, that can draw a shadow.
CoNode* FindCaster() {
  int32_t depth = 0;
  CoNode** stack = nullptr;
  CoDrawGetTraverseStack(&depth, &stack);
  // Searches from the top of the walk's stack towards the root, so the nearest candidate wins. The
  // slots that Setup passes for the shadow itself name no drawShadow.
  for (int32_t i = depth - 1; i >= 0; --i) {
    CoNode* n = stack[i];
    if (n && n->node3D && n->node3D->drawShadow) return n;
  }
  return nullptr;
}

// The request for the caster: colour bytes from percent, opacity in the alpha byte.
CoShadowInfo Request(CoNode* node, CoShadow* shadow, bool withOutline) {
  CoShadowInfo info{};
  // The alpha field holds transparency as a fraction, while the packed byte holds its opposite:
  // transparency 25 gives 0.25 here and int(0.75 * 255.5) = 191 in the top byte.
  info.alpha = ChGetCurrentValue(shadow->transparency) * 0.01f;
  const uint32_t opacity = uint32_t(int32_t((1.0f - info.alpha) * 255.5f));
  uint32_t packed = opacity << 24;
  // Red lands in the lowest byte and blue in bits 16 to 23. 100 percent gives 255 and 50 percent
  // gives 127; the clipping to 0..100 set in Setup keeps each product within its byte.
  for (int32_t i = 0; i < 3; ++i)
    packed |= uint32_t(int32_t(ChGetCurrentValue(Component(shadow->colour, i)) * 2.555f))
              << (8 * i);
  info.colour = packed;
  // The flags asked for are those of the shadow node, not of the caster. CURRENT comes first
  // because a node made current by CoSelectionAppendPath carries SELECTED as well.
  info.outline = !withOutline                  ? 0
                 : CoNodeCompareFlag(node, CURRENT)  ? CoSurfaceOutlineCurrent
                 : CoNodeCompareFlag(node, SELECTED) ? CoSurfaceOutlineSelected
                                                     : CoSurfaceOutlineOther;
  info.layer = shadow->layer;
  return info;
}

void Update(ChannelStruct* channel, float frame) {
  // The callback is set on the whole channel tree, groups included, but motion is evaluated on
  // leaves alone.
  if (!channel || ChIsGroup(channel)) return;
  ChUpdateMotion(channel, frame);
}

void Setup(CoNode* node);

// Also clears up after a Setup that failed halfway. Once kindRecord is null CoShadowGet returns
// null, so a second call does nothing.
void Dispose(CoNode* node) {
  CoShadow* shadow = CoShadowGet(node);
  if (!shadow) return;
  ChDispose(&shadow->transparency);
  ChDispose(&shadow->colour);
  std::free(shadow);
  node->kindRecord = nullptr;
}

void Copy(CoNode* source, CoNode* copy) {
  CoShadow* from = CoShadowGet(source);
  if (!from || CoNodeGetType(copy) != CO_NODE_SHADOW) return;
  // The copy gets a record and channels of its own first; values are then copied into them, so the
  // two nodes share no shadow channel.
  Setup(copy);
  CoShadow* to = CoShadowGet(copy);
  if (!to) return;
  to->layer = from->layer;
  ChCopyInnarsNoCB(from->colour, to->colour);
  ChCopyInnarsNoCB(from->transparency, to->transparency);
}

int32_t Write(CoNode* node, FILE* file) {
  CoShadow* shadow = CoShadowGet(node);
  if (!shadow || !file) return 0;
  ChannelStruct* group = CoNodeGetChannel(node);
  if (!group) return 1;
  ChSetIndentLevel(0);
  // Written one higher than stored: -1, the caster's own layer, becomes 0 and layer 3 becomes 4.
  ChPutIntToken(file, "Layer", shadow->layer + 1);
  ChPutString(file, "Animation");
  ChSetIndentLevel(1);
  const int32_t ok = ChSaveGroupAscii(file, group);
  ChSetIndentLevel(0);
  return ok ? 1 : 0;
}

// The block being read; one at a time.
CoShadow* Reading = nullptr;
// The parser's callback receives just the file and a keyword index, so Read leaves the record and
// the node here for it and clears both after the parse.
CoNode* ReadingNode = nullptr;

// A word's position is the index ReadKeyword switches on, so the list and the cases must change
// together.
const char* const ReadKeywords[] = {"Layer", "Animation", "}", nullptr};

// Returns 0 to go on, -1 when a value cannot be read, and 1 at the closing brace.
int ReadKeyword(FILE* file, int index) {
  switch (index) {
    case 0: {
      return CoNodeReadLayer(file, &Reading->layer) ? 0 : -1;
    }
    case 1: {
      ChannelStruct* group = CoNodeGetChannel(ReadingNode);
      return group && ChReadGroupAscii(file, group) ? 0 : -1;
    }
    default:
      return 1;
  }
}

int32_t Read(CoNode* node, FILE* file) {
  CoShadow* shadow = CoShadowGet(node);
  if (!shadow || !file) return 0;
  Reading = shadow;
  ReadingNode = node;
  const int result = ChTokenParseFile(file, ReadKeywords, ReadKeyword);
  Reading = nullptr;
  ReadingNode = nullptr;
  return result == 1 ? 1 : 0;
}

int32_t GetLayersSlot(CoNode* node, int32_t layers[2], int32_t* visible) {
  CoShadow* shadow = CoShadowGet(node);
  if (!shadow || !layers) return 0;
  // Without a visible pointer the caller gets the shadow's own setting, -1 included, and no caster
  // is looked up.
  if (!visible) {
    layers[0] = shadow->layer;
    return 1;
  }
  *visible = ChGetCurrentValue(shadow->transparency) < 100.0f ? 1 : 0;
  // A fully transparent shadow reports no layers, which spares the search for a caster.
  if (!*visible) return 0;
  CoNode* caster = FindCaster();
  if (!caster) return 0;
  // The caster's own visibility does not decide the shadow's.
  int32_t casterVisible = 0;
  // The caster supplies the count and the entries, and the shadow replaces entry 0 alone. With the
  // caster on layer 2, a shadow layer of 5 reports 5 and one of -1 reports 2.
  const int32_t n = CoNodeGetLayers(caster, layers, &casterVisible);
  if (shadow->layer != -1) layers[0] = shadow->layer;
  return n;
}

void SetLayersSlot(CoNode* node, int32_t first, int32_t count, const int32_t* layers) {
  CoShadow* shadow = CoShadowGet(node);
  if (!shadow || !layers) return;
  // A shadow has a single layer, so entry 0 is the one taken and a range starting later is
  // ignored.
  if (first == 0 && count > 0) shadow->layer = layers[0];
}

void DrawSlot(ChCameraStruct* camera, CoNode* node, const MathMatrix world, int32_t mode) {
  CoShadow* shadow = CoShadowGet(node);
  CoNode* caster = shadow ? FindCaster() : nullptr;
  if (!caster) return;
  CoShadowInfo info = Request(node, shadow, true);
  // The matrix is the one the walk passed for the shadow node, so the caster's shadow appears
  // where the shadow node stands.
  CoNodeDrawShadow(camera, caster, world, mode, &info);
}

void RenderSlot(ChCameraStruct* camera, CoNode* node, const MathMatrix world, int32_t quick,
                int32_t field) {
  CoShadow* shadow = CoShadowGet(node);
  CoNode* caster = shadow ? FindCaster() : nullptr;
  if (!caster) return;
  // A rendered image carries no selection outline, hence the false.
  CoShadowInfo info = Request(node, shadow, false);
  CoNodeRenderShadow(camera, caster, world, quick, field, &info);
}

// A shadow is picked through its caster's outline, never its handles.
int32_t PickSlot(ChCameraStruct* camera, CoNode* node, const MathMatrix world, int32_t,
                 CoPickRecord* picked) {
  if (!camera || !CoShadowGet(node)) return 0;
  CoNode* caster = FindCaster();
  // The caster is tested under the shadow's matrix, and 0 is passed on whatever the caller's own
  // argument was.
  return caster ? CoNodePick(camera, caster, world, 0, picked) : 0;
}

// The shadow has no points of its own to move, so this slot and the next report 0.
int32_t SetPositionPartSlot(CoNode*, float, float, float, const CoPickRecord*, int32_t, float) {
  return 0;
}

int32_t GetPositionPartSlot(CoNode*, float*, float*, float*, const CoPickRecord*) { return 0; }

// The shadow's own channels are percentages, which a change of length scale does not affect.
void ScaleAnimationSlot(CoNode*, float, float, float) {}

// Makes the record and its channels under the node's group and fills the node's type, flags,
// hooks and slots. The node keeps no record when something cannot be made.
void Setup(CoNode* node) {
  ChannelStruct* group = CoNodeGetChannel(node);
  if (!node || !node->node3D || !group) return;
  CoShadow* shadow = static_cast<CoShadow*>(std::calloc(1, sizeof(CoShadow)));
  if (!shadow) return;
  // Type and record are set before the channels exist because Dispose finds the record through
  // CoShadowGet, which checks the type; a failure below could not be undone otherwise.
  node->type = CO_NODE_SHADOW;
  node->kindRecord = shadow;
  shadow->layer = -1;

  shadow->colour = ChVectorAllocate("color");
  ChSetFather(shadow->colour, group);
  const char* names[3] = {"r", "g", "b"};
  for (int32_t i = 0; i < 3; ++i) {
    ChannelStruct* c = Component(shadow->colour, i);
    ChSetName(c, names[i]);
    ChSetValueClipping(c, 1, 0, 100);
    ChSetDefaultValue(c, 0);
  }
  shadow->transparency = ChAllocate("transparency");
  ChSetFather(shadow->transparency, group);
  ChSetValueClipping(shadow->transparency, 1, 0, 100);
  ChSetDefaultValue(shadow->transparency, 0);
  if (!shadow->colour || !shadow->transparency) {
    Dispose(node);
    return;
  }
  ChSetCollapsedRec(group, 1);
  // Has to follow the default values set above, which it makes the current ones: black and opaque.
  ChResetToDefault(group);
  ChSetUpdateCallbackRec(group, Update, node);
  CoNodeFlag(node, OBJECT | SHADOW);

  node->disposeHook = Dispose;
  node->copyHook = Copy;
  node->frameHook = nullptr;
  node->readSpecificsHook = Read;
  node->writeSpecificsHook = Write;
  CoNode3DSetSlots(node, CoNode3D{.getLayers = GetLayersSlot,
                              .setLayers = SetLayersSlot,
                              .draw = DrawSlot,
                              .render = RenderSlot,
                              .pick = PickSlot,
                              .setPositionPart = SetPositionPartSlot,
                              .getPositionPart = GetPositionPartSlot,
                              .scaleAnimation = ScaleAnimationSlot});
}

}  // namespace

CoNode* CoShadowAllocate(CoDatabase* database, const char* name) {
  CoNode* node = CoNodeAllocate(database, name, CO_NODE_SHADOW, 1);
  if (!node) return nullptr;
  Setup(node);
  // Setup returns nothing, so a missing record is the sign that it failed.
  if (!node->kindRecord) {
    CoNodeDispose(&node);
    return nullptr;
  }
  return node;
}

CoShadow* CoShadowGet(CoNode* node) {
  // The record pointer is untyped and other kinds keep other records there, so the type is checked
  // before the cast.
  return node && node->type == CO_NODE_SHADOW ? static_cast<CoShadow*>(node->kindRecord)
                                              : nullptr;
}

void CoShadowSetAttribute(CoShadow* shadow, int32_t code, float value, int32_t key, float frame) {
  if (!shadow) return;
  ChannelStruct* c = AttributeChannel(shadow, code);
  if (!c) return;
  // The value goes in before the key is made, so that the key can take it up.
  ChSetValue(c, value);
  if (key) ChKey(c, frame, 1);
}

float CoShadowGetAttribute(CoShadow* shadow, int32_t code) {
  if (!shadow) return 0.0f;
  ChannelStruct* c = AttributeChannel(shadow, code);
  return c ? ChGetCurrentValue(c) : 0.0f;
}

void CoShadowDefineMaterial(CoShadow* shadow) {
  if (!shadow) return;
  // Stops later colour calls from altering the material's properties.
  lmcolor(LMC_NULL);
  float props[] = {DIFFUSE, 0, 0, 0, ALPHA, 0, LMNULL};
  // Entries 1 to 3 follow DIFFUSE and entry 5 follows ALPHA, so the indices depend on the order of
  // the list. A transparency of 30 gives an alpha of 0.7.
  for (int32_t i = 0; i < 3; ++i)
    props[1 + i] = float(double(ChGetCurrentValue(Component(shadow->colour, i))) * 0.01);
  props[5] = float(1.0 - double(ChGetCurrentValue(shadow->transparency)) * 0.01);
  // The count of 0 leaves the end of the list to LMNULL. Material 1 is redefined on each call, so
  // it holds the latest shadow's colour.
  lmdef(DEFMATERIAL, 1, 0, props);
  lmbind(MATERIAL, 1);
}

void CoShadowUndefineMaterial(CoShadow* shadow) {
  if (shadow) lmbind(MATERIAL, 0);
}
