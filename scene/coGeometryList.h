// The shared body of the face-list and polyhedra-list kinds, over a traits type that names the
// kind's record, item type and geometry calls and says where the two kinds differ. Each kind's
// instantiation has its own material list and its own block being read.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "channels/chCamera.h"
#include "channels/chIO.h"
#include "channels/channel.h"
#include "channels/channel_io.h"
#include "channels/vector.h"
#include "platform/irisgl/gl.h"
#include "render/geRender.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"
#include "scene/coSurfaceDraw.h"
#include "scene/coTexture.h"

namespace cogeometrylist {

// Builds, draws, picks, copies, saves and loads a scene node that holds a growable array of owned
// items plus animated channels. Allocate makes the node and Setup hangs the record, channels,
// hooks and slots on it; after that the scene reaches the code through those pointers, and the
// record is found again with Get. Drawing runs Begin, then OutlinePass or ShadedPass, then puts
// the graphics state back. Reading keeps its target in static members, because the parse callbacks
// receive only a file and a keyword index, so two reads of one kind must not overlap.
constexpr int32_t SmoothLines = 3;
// Counted in shorts. A hit with one name takes two, the name count and the name, so 25 such hits
// fit.
constexpr int32_t PickBufferSize = 50;

inline ChannelStruct* Component(ChannelStruct* vector, int32_t i) {
  return i == 0 ? ChVectorGetX(vector) : i == 1 ? ChVectorGetY(vector) : ChVectorGetZ(vector);
}

// A leaf under the group with its default and value, clipped when minimum < maximum.
inline ChannelStruct* Leaf(ChannelStruct* group, const char* name, float value, float minimum,
                           float maximum) {
  ChannelStruct* leaf = ChAllocate(name);
  if (!leaf) return nullptr;
  ChSetFather(leaf, group);
  // Equal limits mean no clipping: scaling passes 0 and 0, while transparency passes 0 and 100.
  if (minimum < maximum) ChSetValueClipping(leaf, 1, minimum, maximum);
  ChSetDefaultValue(leaf, value);
  ChSetValue(leaf, value);
  return leaf;
}

// A colour group "r", "g", "b" under the group, collapsed.
inline ChannelStruct* Colour(ChannelStruct* group, const char* name, float value) {
  ChannelStruct* colour = ChVectorAllocate(name);
  if (!colour) return nullptr;
  ChSetFather(colour, group);
  const char* names[3] = {"r", "g", "b"};
  for (int32_t i = 0; i < 3; ++i) ChSetName(Component(colour, i), names[i]);
  ChSetDefaultValue(colour, value);
  ChSetValue(colour, value);
  ChSetCollapsed(colour, 1);
  return colour;
}

inline void Update(ChannelStruct* channel, float frame) {
  // Setup installs this callback over the whole channel group, so groups are passed over and only
  // leaves have their motion evaluated.
  if (!channel || ChIsGroup(channel)) return;
  ChUpdateMotion(channel, frame);
}

// Binding material 0 turns lighting off, and LMC_COLOR makes colour calls set the current colour
// again, so a following cpack shows as given.
inline void ResetMaterial() {
  lmbind(MATERIAL, 0);
  lmcolor(LMC_COLOR);
}

inline float Value(ChannelStruct* channel) { return ChGetCurrentValue(channel); }

// Percent to a colour byte, truncated. The colour channels are not clipped, so the byte is
// kept to 0..255 rather than spilling into its neighbours.
inline uint32_t Byte(float percent) {
  // 50 percent gives 127.75 and so 127; 100 percent gives 255.5, which the upper limit turns into
  // 255.
  const float v = percent * 2.555f;
  return v <= 0 ? 0u : v >= 255 ? 255u : uint32_t(v);
}

// All members are static: a list's own state is in its node's record, and only the two read
// pointers and the material buffer are shared by the nodes of a kind.
template <class Traits>
struct List {
  using Record = typename Traits::Record;
  using Item = typename Traits::Item;

  // The block being read; one at a time.
  static inline Record* reading = nullptr;
  // Needed beside the record because the Animation part is read into the node's channel group,
  // which the record does not hold.
  static inline CoNode* readingNode = nullptr;
  // Filled anew by each DefineMaterial, which uses 17 floats: three colours of 4, two pairs and
  // the terminator.
  static inline float materialList[20];

  // The type test guards the cast, since what kindRecord points to depends on the node's type.
  static Record* Get(CoNode* node) {
    return node && node->type == Traits::Type ? static_cast<Record*>(node->kindRecord) : nullptr;
  }

  // The cases follow the CO_GEOMETRY codes, with three in a row for each colour: code 5 gives
  // Component(specular, 1), the green channel.
  static ChannelStruct* AttributeChannel(Record* r, int32_t code) {
    switch (code) {
      case 0: return r->shininess;
      case 1: case 2: case 3: return Component(r->diffuse, code - 1);
      case 4: case 5: case 6: return Component(r->specular, code - 4);
      case 7: case 8: case 9: return Component(r->ambient, code - 7);
      case 10: return r->transparency;
      case 11: return r->pixelAccuracy;
      default: return nullptr;
    }
  }

  static void SetAttribute(Record* r, int32_t code, float value, int32_t key, float frame) {
    ChannelStruct* c = r ? AttributeChannel(r, code) : nullptr;
    if (!c) return;
    // Set before keying, since ChKey is given a frame but no value.
    ChSetValue(c, value);
    if (key) ChKey(c, frame, 1);
  }

  // A result of 0 can be a real value, or mean a null record or an unknown code.
  static float GetAttribute(Record* r, int32_t code) {
    ChannelStruct* c = r ? AttributeChannel(r, code) : nullptr;
    return c ? Value(c) : 0.0f;
  }

  static void DefineMaterial(Record* r) {
    if (!r) return;
    float* p = materialList;
    int32_t n = 0;
    p[n++] = SPECULAR;
    for (int32_t i = 0; i < 3; ++i) p[n++] = float(double(Value(Component(r->specular, i))) * 0.01);
    p[n++] = AMBIENT;
    for (int32_t i = 0; i < 3; ++i) p[n++] = float(double(Value(Component(r->ambient, i))) * 0.01);
    p[n++] = DIFFUSE;
    for (int32_t i = 0; i < 3; ++i) p[n++] = float(double(Value(Component(r->diffuse, i))) * 0.01);
    p[n++] = SHININESS;
    // Percent to the 0..128 range of the GL's shininess: 50 becomes 64 and 100 becomes 128.
    p[n++] = float(double(Value(r->shininess)) * 1.28);
    p[n++] = ALPHA;
    // Alpha is the complement of transparency: 25 percent gives 0.75.
    p[n++] = float(1.0 - double(Value(r->transparency)) * 0.01);
    p[n++] = LMNULL;
    // Each list defines the same index 1, so a definition lasts only until the next list defines
    // its own; LitOrFlat therefore repeats it for every lit pass.
    lmdef(DEFMATERIAL, 1, 0, p);
  }

  // Appends items the list takes over; those it cannot hold are disposed.
  static int32_t Append(Record* r, Item* const* items, int32_t n) {
    // Nothing is taken over on this return: the caller still owns the items, unlike after a failed
    // growth below.
    if (!r || !items || n <= 0) return 0;
    void* grown = nullptr;
    // Written as a subtraction so that the test itself cannot overflow.
    if (r->count <= INT32_MAX - n)
      grown = std::realloc(r->items, size_t(r->count + n) * sizeof(Item*));
    if (!grown) {
      for (int32_t i = 0; i < n; ++i) Traits::Dispose(items[i]);
      return 0;
    }
    // The array may have moved, so the old pointer is replaced at once. Had realloc failed, the
    // old array would still be valid and the list unchanged.
    r->items = static_cast<Item**>(grown);
    for (int32_t i = 0; i < n; ++i) r->items[r->count++] = items[i];
    return 1;
  }

  // Items are disposed before the array that holds their pointers, and the reset leaves a valid
  // empty list.
  static void Clear(Record* r) {
    for (int32_t i = 0; i < r->count; ++i) Traits::Dispose(r->items[i]);
    std::free(r->items);
    r->items = nullptr;
    r->count = 0;
  }

  // Hooks.

  static void Dispose(CoNode* node) {
    // Setup also comes here with a half-made record, so channel pointers may still be null.
    Record* r = Get(node);
    if (!r) return;
    Clear(r);
    ChDispose(&r->scaling);
    ChDispose(&r->pixelAccuracy);
    ChDispose(&r->shininess);
    ChDispose(&r->transparency);
    ChDispose(&r->diffuse);
    ChDispose(&r->ambient);
    ChDispose(&r->specular);
    ChDispose(&r->material);
    std::free(r);
    // Makes Get answer null from now on, so a second Dispose does nothing, and lets Allocate see
    // that Setup failed.
    node->kindRecord = nullptr;
  }

  static void Copy(CoNode* source, CoNode* copy) {
    Record* from = Get(source);
    if (!from || CoNodeGetType(copy) != Traits::Type) return;
    // Setup replaces kindRecord without freeing it, so the copy must already have the type but no
    // record yet.
    Setup(copy);
    Record* to = Get(copy);
    if (!to) return;
    ChCopyInnarsNoCB(from->scaling, to->scaling);
    ChCopyInnarsNoCB(from->pixelAccuracy, to->pixelAccuracy);
    ChCopyInnarsNoCB(from->diffuse, to->diffuse);
    ChCopyInnarsNoCB(from->ambient, to->ambient);
    ChCopyInnarsNoCB(from->specular, to->specular);
    ChCopyInnarsNoCB(from->shininess, to->shininess);
    ChCopyInnarsNoCB(from->transparency, to->transparency);
    for (int32_t i = 0; i < from->count; ++i) {
      // An item that cannot be copied is left out, so the copy may hold fewer items than the
      // source; Append disposes a copy it cannot store.
      if (Item* item = Traits::Copy(from->items[i])) Append(to, &item, 1);
    }
    to->image = from->image;
    to->layer = from->layer;
    // Where the trait is false, as for faces, the copy keeps the 0 from Setup whatever the source
    // has.
    if (Traits::CopiesScreenSubdiv) to->screenSubdiv = from->screenSubdiv;
  }

  // Whether the item's writer writes anything; kinds whose items always write say nothing.
  static bool Writable(const Item* item) {
    // Decided at compile time, so a traits type without Writable, such as FaceTraits, still
    // compiles and its items all count as writable.
    if constexpr (requires { Traits::Writable(item); }) return Traits::Writable(item);
    else return true;
  }

  static int32_t Write(CoNode* node, FILE* file) {
    Record* r = Get(node);
    if (!r || !file) return 0;
    ChSetIndentLevel(0);
    // Stored one higher, so the unbound layer -1 is written as 0 and layer 2 as 3.
    ChPutIntToken(file, "Layer", r->layer + 1);
    ChPutBooleanToken(file, "ScreenSubdiv", r->screenSubdiv);
    ChPutString(file, "Geometry");
    ChSetIndentLevel(1);
    for (int32_t i = 0; i < r->count; ++i) {
      // The keyword of an item that writes nothing would be followed by the next words of the
      // block, and the block would not read back: such an item is left out.
      if (!Writable(r->items[i])) continue;
      ChPutString(file, Traits::Keyword);
      Traits::Write(file, r->items[i]);
    }
    ChSetIndentLevel(0);
    // Ends the nested parse in ReadKeyword, which would otherwise run on into the Animation part.
    ChPutString(file, "GeometryEnd");
    ChannelStruct* group = CoNodeGetChannel(node);
    // A node without a channel group still counts as written; its block just has no Animation
    // part.
    if (!group) return 1;
    ChPutString(file, "Animation");
    ChSetIndentLevel(1);
    const int32_t ok = ChSaveGroupAscii(file, group);
    ChSetIndentLevel(0);
    return ok ? 1 : 0;
  }

  static int ReadGeometryKeyword(FILE* file, int index) {
    // Index 0 is the item keyword and 1 is GeometryEnd. The keyword handlers answer 0 to go on, 1
    // to finish and -1 to fail.
    if (index != 0) return 1;
    Item* item = Traits::Read(file);
    if (!item) return -1;
    // Append has already disposed the item when it fails, so nothing is left to free here.
    return Append(reading, &item, 1) ? 0 : -1;
  }

  static int ReadKeyword(FILE* file, int index) {
    // The cases follow the order of the keywords array in Read, so the two must change together;
    // the default case is the closing brace.
    switch (index) {
      case 0: {
        if (CoNodeReadLayer(file, &reading->layer)) return 0;
        reading->layer = -1;
        return -1;
      }
      case 1: {
        int32_t on = 0;
        if (!ChGetBoolean(file, &on)) return -1;
        reading->screenSubdiv = on ? 1 : 0;
        return 0;
      }
      case 2: {
        static const char* const keywords[] = {Traits::Keyword, "GeometryEnd", nullptr};
        return ChTokenParseFile(file, keywords, ReadGeometryKeyword) == 1 ? 0 : -1;
      }
      case 3: {
        ChannelStruct* group = CoNodeGetChannel(readingNode);
        return group && ChReadGroupAscii(file, group) ? 0 : -1;
      }
      default:
        return 1;
    }
  }

  static int32_t Read(CoNode* node, FILE* file) {
    Record* r = Get(node);
    if (!r || !file) return 0;
    static const char* const keywords[] = {"Layer", "ScreenSubdiv", "Geometry", "Animation", "}",
                                           nullptr};
    reading = r;
    readingNode = node;
    const int result = ChTokenParseFile(file, keywords, ReadKeyword);
    reading = nullptr;
    readingNode = nullptr;
    // After a failure, whatever was read before the bad word stays in the record.
    return result == 1 ? 1 : 0;
  }

  // Slots.

  static int32_t GetLayersSlot(CoNode* node, int32_t layers[2], int32_t* visible) {
    Record* r = Get(node);
    if (!r || !visible || !layers) return 0;
    *visible = Value(r->transparency) < 100.0f ? 1 : 0;
    // At 100 percent transparency the texture is not looked up and the layers array stays
    // untouched.
    return *visible ? CoTextureFindOneGetLayers(node, layers) : 0;
  }

  static uint32_t FlatColour(Record* r) {
    // Alpha takes the top byte and red the lowest, as cpack expects. Diffuse 100, 50, 0 at 50
    // percent transparency packs to 0x7f007fff.
    uint32_t packed = Byte(100.0f - Value(r->transparency)) << 24;
    for (int32_t i = 0; i < 3; ++i) packed |= Byte(Value(Component(r->diffuse, i))) << (8 * i);
    return packed;
  }

  static bool Visible(Record* r, const uint32_t* override) {
    // A kind without the trait is drawn at any transparency. With an imposed colour, its alpha
    // byte decides instead of the list's own transparency.
    if (!Traits::HasVisibility) return true;
    return override ? (*override >> 24) != 0 : Value(r->transparency) < 100.0f;
  }

  // Lit through the material while the lights are bound and no colour is imposed; else flat
  // in the imposed colour or the list's own.
  static void LitOrFlat(CoNode* node, Record* r, const uint32_t* override) {
    const bool lit = CoNodeCompareFlag(node, LIT) && !override;
    if (lit) DefineMaterial(r);
    // Set on every pass, off as well as on, because the LIT flag or an imposed colour may differ
    // from the last pass.
    for (int32_t i = 0; i < r->count; ++i) Traits::UseShading(r->items[i], lit ? 1 : 0);
    lmcolor(LMC_COLOR);
    // Lit items take their colour from the material, so the current colour is set only for flat
    // ones.
    if (!lit) cpack(override ? *override : FlatColour(r));
  }

  static void OutlinePass(Record* r, uint32_t colour) {
    // Lighting goes off first so that the colour shows unchanged. Smoothed lines carry their edge
    // coverage in alpha and so need the blending by source alpha set below.
    ResetMaterial();
    linesmooth(SmoothLines);
    blendfunction(BF_SA, BF_MSA);
    cpack(colour);
    for (int32_t i = 0; i < r->count; ++i) Traits::Outline(r->items[i]);
    blendfunction(BF_ONE, BF_ZERO);
    linesmooth(0);
  }

  // The textured, lit or flat drawing of every item.
  static void ShadedPass(CoNode* node, Record* r, int32_t field, const uint32_t* override,
                         int32_t shadow, int32_t shadowLayer, bool accurate) {
    CoTextureEntry* entry = CoTextureFindOne(node, field, 0, shadow, shadowLayer);
    int32_t params[3] = {0, 0, 0};
    CoTextureSetCoordinates(entry, &params[0], &params[1], &params[2]);
    CoTextureBind(entry);
    // Pixels with alpha 0 are dropped whole, so the holes of a texture leave neither colour nor
    // depth behind.
    afunction(0, AF_NOTEQUAL);
    blendfunction(BF_SA, BF_MSA);
    LitOrFlat(node, r, override);
    // Has to come before the loop, whose accurate render calls are given no accuracy of their own.
    if (accurate) geRenderSetAccuracy(Value(r->pixelAccuracy));
    for (int32_t i = 0; i < r->count; ++i) Traits::Render(entry, r->items[i], params, accurate);
    // The alpha test, texture and blending are global state, so they are put back for whatever is
    // drawn next.
    afunction(0, AF_ALWAYS);
    CoTextureUnBind(entry);
    CoTextureResetCoordinates(entry);
    blendfunction(BF_ONE, BF_ZERO);
  }

  // Leaves a matrix pushed on the stack, so each caller must end with popmatrix.
  static void Begin(const MathMatrix world, Record* r) {
    shademodel(GOURAUD);
    zbuffer(1);
    wmpack(0xffffffff);
    pushmatrix();
    multmatrix(world);
    // Coming after the world matrix, the scale acts on the items first: 250 percent makes them 2.5
    // times as large about the node's own origin and leaves the node's position alone.
    const float s = float(double(Value(r->scaling)) * 0.01);
    scale(s, s, s);
  }

  // The interactive drawing; with an imposed colour the highlight is shown when it is not the
  // plain black of an unselected node.
  static void DrawWith(CoNode* node, const MathMatrix world, int32_t mode,
                       const uint32_t* override, uint32_t highlight, bool showHighlight,
                       int32_t shadow, int32_t shadowLayer) {
    Record* r = Get(node);
    if (!r) return;
    Begin(world, r);
    // Mode 1 draws outlines and skips the Visible test, so even a fully transparent list shows its
    // lines.
    if (mode == 1) {
      OutlinePass(r, highlight);
    } else if (Visible(r, override)) {
      ShadedPass(node, r, -1, override, shadow, shadowLayer, false);
    }
    shademodel(FLAT);
    zbuffer(0);
    ResetMaterial();
    // Drawn with the depth test off, so that nothing in front hides it, and before popmatrix,
    // because it needs the same world matrix and scale as the items.
    if (showHighlight) Traits::Highlight(node, r, highlight);
    popmatrix();
  }

  static void RenderWith(CoNode* node, const MathMatrix world, int32_t level, int32_t field,
                         const uint32_t* override, int32_t shadow, int32_t shadowLayer,
                         bool mayRefine) {
    Record* r = Get(node);
    // Returns before Begin, so there is no pushed matrix to undo.
    if (!r || !Visible(r, override)) return;
    Begin(world, r);
    // The accurate render needs three things together: a caller that allows it, level 0 and the
    // list's own switch. The shadow slot does not allow it.
    ShadedPass(node, r, field, override, shadow, shadowLayer,
               mayRefine && level == 0 && r->screenSubdiv);
    shademodel(FLAT);
    zbuffer(0);
    ResetMaterial();
    popmatrix();
  }

  // CURRENT wins when the node is SELECTED as well.
  static uint32_t HighlightOf(CoNode* node) {
    return CoNodeCompareFlag(node, CURRENT)    ? CoSurfaceOutlineCurrent
           : CoNodeCompareFlag(node, SELECTED) ? CoSurfaceOutlineSelected
                                               : CoSurfaceOutlineOther;
  }

  static void DrawSlot(ChCameraStruct*, CoNode* node, const MathMatrix world, int32_t mode) {
    DrawWith(node, world, mode, nullptr, HighlightOf(node),
             CoNodeCompareFlag(node, CURRENT | SELECTED) != 0, 0, -1);
  }

  static void RenderSlot(ChCameraStruct*, CoNode* node, const MathMatrix world, int32_t level,
                         int32_t field) {
    RenderWith(node, world, level, field, nullptr, 0, -1, true);
  }

  static void DrawShadowSlot(ChCameraStruct*, CoNode* node, const MathMatrix world, int32_t mode,
                             void* request) {
    const CoShadowInfo* info = static_cast<const CoShadowInfo*>(request);
    if (!info) return;
    // Passing the colour's address is what imposes it: the pass is then flat whatever the LIT flag
    // says. The pointer leads into the request, which must stay valid for the whole call.
    DrawWith(node, world, mode, &info->colour, info->outline,
             info->outline != CoSurfaceOutlineOther, 1, info->layer);
  }

  static void RenderShadowSlot(ChCameraStruct*, CoNode* node, const MathMatrix world,
                               int32_t level, int32_t field, void* request) {
    const CoShadowInfo* info = static_cast<const CoShadowInfo*>(request);
    if (!info) return;
    RenderWith(node, world, level, field, &info->colour, 1, info->layer, false);
  }

  // The item under the pointer: its index goes into the part code.
  static int32_t PickSlot(ChCameraStruct* camera, CoNode* node, const MathMatrix world, int32_t,
                          CoPickRecord* picked) {
    Record* r = Get(node);
    if (!camera || !r) return 0;
    short buffer[PickBufferSize] = {};
    MathMatrix view;
    pushviewport();
    pushmatrix();
    ChCameraSetup(camera);
    ChCameraGetMatrix(camera, view);
    ChCameraViewport(camera);
    ChCameraSetup(camera);
    gflush();
    initnames();
    // The pointer need not be exact: whatever falls in a region of 10 by 10 pixels around it is a
    // hit.
    picksize(10, 10);
    pick(buffer, PickBufferSize);
    loadmatrix(view);
    // Repeats the world matrix and scale of Begin, so that items are tested where they are drawn.
    multmatrix(world);
    const float s = float(double(Value(r->scaling)) * 0.01);
    scale(s, s, s);
    // Pick names are 16 bits: the items beyond cannot be told apart and are not tried.
    for (int32_t i = 0; i < r->count && i <= SHRT_MAX; ++i) {
      // The name is the item's index. What Traits::Outline draws under it is what can be hit.
      loadname(short(i));
      Traits::Outline(r->items[i]);
    }
    const int32_t hits = endpick(buffer);
    gflush();
    popmatrix();
    popviewport();
    // A full buffer gives a negative count but still holds the first hits.
    if (hits == 0 || buffer[0] <= 0) return 0;
    // buffer[0] is the name count of the first hit and buffer[1] its name. Hits are stored in
    // drawing order, so of several items under the pointer the lowest index wins, not the nearest
    // one.
    if (picked) picked->part = buffer[1];
    return 1;
  }

  // This and the getter below answer 0, so a picked item has no position and CoEditorMovePart does
  // nothing for it.
  static int32_t SetPositionPartSlot(CoNode*, float, float, float, const CoPickRecord*, int32_t,
                                     float) {
    return 0;
  }
  static int32_t GetPositionPartSlot(CoNode*, float*, float*, float*, const CoPickRecord*) {
    return 0;
  }
  static void ScaleAnimationSlot(CoNode*, float, float, float) {}

  // Makes the record and its channels under the node's group and fills the node's type, flag,
  // hooks and slots. The node keeps no record when something cannot be made.
  static void Setup(CoNode* node) {
    ChannelStruct* group = CoNodeGetChannel(node);
    if (!node || !node->node3D || !group) return;
    // Zeroed, so the list starts empty and channels not made yet are null for the joint test
    // below.
    Record* r = static_cast<Record*>(std::calloc(1, sizeof(Record)));
    if (!r) return;
    // Type and record are set before any channel is made, because Dispose finds the record through
    // Get when Setup has to give up.
    node->type = Traits::Type;
    node->kindRecord = r;
    // The zeroed record would say layer 0; unbound is -1.
    r->layer = -1;
    r->scaling = Leaf(group, "scaling", 100, 0, 0);
    r->pixelAccuracy = Leaf(group, "pixel accuracy", 5, 0.5f, 1000);
    r->material = ChAllocate("material");
    ChSetFather(r->material, group);
    if (r->material) {
      r->diffuse = Colour(r->material, "diffuse", 100);
      r->ambient = Colour(r->material, "ambient", Traits::Ambient);
      r->specular = Colour(r->material, "specular", 100);
      r->shininess = Leaf(r->material, "shininess", 0, 0, 100);
      r->transparency = Leaf(r->material, "transparency", 0, 0, 100);
    }
    if (!r->scaling || !r->pixelAccuracy || !r->material || !r->diffuse || !r->ambient ||
        !r->specular || !r->shininess || !r->transparency) {
      // Frees what was made and nulls kindRecord. The hooks and slots are filled only after this
      // point, so a failed node gets none of them.
      Dispose(node);
      return;
    }
    ChSetCollapsed(group, 1);
    ChSetCollapsed(r->material, 1);
    ChSetUpdateCallbackRec(group, Update, node);
    CoNodeFlag(node, OBJECT);

    node->disposeHook = Dispose;
    node->copyHook = Copy;
    node->frameHook = nullptr;
    node->readSpecificsHook = Read;
    node->writeSpecificsHook = Write;
    // A kind without shadows leaves both shadow slots null.
    CoNode3DSetSlots(node, CoNode3D{.getLayers = GetLayersSlot,
                                .draw = DrawSlot,
                                .render = RenderSlot,
                                .drawShadow = Traits::HasShadow ? DrawShadowSlot : nullptr,
                                .renderShadow = Traits::HasShadow ? RenderShadowSlot : nullptr,
                                .pick = PickSlot,
                                .setPositionPart = SetPositionPartSlot,
                                .getPositionPart = GetPositionPartSlot,
                                .scaleAnimation = ScaleAnimationSlot});
  }

  static CoNode* Allocate(CoDatabase* database, const char* name) {
    CoNode* node = CoNodeAllocate(database, name, Traits::Type, 1);
    if (!node) return nullptr;
    Setup(node);
    // Setup returns nothing, so a null record is how its failure shows; the node is then useless
    // and is disposed too.
    if (!node->kindRecord) {
      CoNodeDispose(&node);
      return nullptr;
    }
    return node;
  }
};

}  // namespace cogeometrylist
