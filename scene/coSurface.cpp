/*
 * Creates, copies, saves and loads the record behind a surface node and gives access to its modes
 * and attributes. CoSurfaceInitNode builds the channel tree and two shape sets, current and
 * backup, and then hangs the record and its hooks on the node; drawing and picking slots are added
 * by the surface drawing. Animated values live in channels, while modes and layers are plain
 * fields. Setters that alter the geometry mark the surface dirty. The type decides how many net
 * points the scene file holds, and it is not part of the block written here, so it must be set
 * before the block is read.
 */
#include "scene/coSurface.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "channels/channel.h"
#include "channels/channel_io.h"
#include "channels/vector.h"
#include "scene/coPointerList.h"
#include "scene/coNodeIO.h"
#include "scene/coSurfaceDraw.h"
#include "scene/coSurfaceInternal.h"

// These tables serve the writer, the reader and the setters' range checks alike. The scan in
// InTable ends at the END_OF_TABLE row, so that row's -1 is not accepted as a mode.
const ChFlagTableEntry CoSurfaceShadingModeNames[5] = {
    {0, "DIFFUSE"},
    {1, "AMBIENT"},
    {2, "DIFFUSE_TWO_SIDED"},
    {3, "AMBIENT_TWO_SIDED"},
    {-1, "END_OF_TABLE"},
};

const ChFlagTableEntry CoSurfaceDisplacementModeNames[8] = {
    {0, "DISPL_OFF"}, {1, "DISPL_RED"}, {2, "DISPL_GREEN"}, {3, "DISPL_BLUE"},
    {4, "DISPL_YC"},  {5, "DISPL_R_Y"}, {6, "DISPL_B_Y"},   {-1, "END_OF_TABLE"},
};

const ChFlagTableEntry CoSurfaceDisplacementDirNames[3] = {
    {0, "DISPL_ZD"},
    {1, "DISPL_3D"},
    {-1, "END_OF_TABLE"},
};

namespace cosurface {

// Indices into the 16 points of a patch net. Their order is the order of the Point lines in a
// scene file, so changing it would misplace the points of saved surfaces.
const int32_t CornerPoints[4] = {0, 12, 3, 15};
// All points but 5, 6, 9 and 10, the inner ones, which CoSurfaceComputeInnerPoints supplies after
// reading.
const int32_t BorderPoints[12] = {0, 4, 8, 12, 1, 13, 2, 14, 3, 7, 11, 15};

}  // namespace cosurface

using namespace cosurface;

namespace {

constexpr int32_t ImageNodeFlag = OBJECT;  // 0x800, carried from creation
constexpr int32_t ShapeGrowStep = 5;
constexpr int32_t ReloadAll = -1;

bool InTable(const ChFlagTableEntry* table, int32_t value) {
  // The end is recognised by name, not by value, so the name is tested before the row's value is
  // compared.
  for (const ChFlagTableEntry* row = table; std::strcmp(row->name, "END_OF_TABLE") != 0; ++row)
    if (row->value == value) return true;
  return false;
}

// A leaf of the channel tree with its default, value clipping and parent.
ChannelStruct* Leaf(const char* name, ChannelStruct* father, float value, bool clip, float lo,
                    float hi) {
  ChannelStruct* leaf = ChAllocate(name);
  if (!leaf) return nullptr;
  // Sets the default alone; the current value follows when CoSurfaceInitNode resets the whole
  // group. The bounds lo and hi are ignored when clip is false.
  ChSetDefaultValue(leaf, value);
  if (clip) ChSetValueClipping(leaf, 1, lo, hi);
  ChSetFather(leaf, father);
  return leaf;
}

// A colour group r, g, b with every leaf clipped to 0..100.
ChannelStruct* Colour(const char* name, ChannelStruct* father, float value) {
  ChannelStruct* group = ChVectorAllocate(name);
  if (!group) return nullptr;
  static const char* const names[3] = {"r", "g", "b"};
  // A colour is a vector whose x, y and z leaves are renamed, so the ChVectorGetX, Y and Z calls
  // elsewhere fetch red, green and blue.
  ChannelStruct* leaves[3] = {ChVectorGetX(group), ChVectorGetY(group), ChVectorGetZ(group)};
  for (int i = 0; i < 3; ++i) {
    ChSetName(leaves[i], names[i]);
    ChSetValueClipping(leaves[i], 1, 0.0f, 100.0f);
  }
  ChSetDefaultValue(group, value);
  ChSetFather(group, father);
  return group;
}

ChannelStruct* Vector2(const char* name, ChannelStruct* father) {
  ChannelStruct* group = ChVector2Allocate(name);
  if (!group) return nullptr;
  ChVector2SetDefaultValue(group, 0.0f, 0.0f);
  ChSetFather(group, father);
  return group;
}

ChannelStruct* Group(const char* name, ChannelStruct* father) {
  ChannelStruct* group = ChAllocate(name);
  if (group) ChSetFather(group, father);
  return group;
}

void DisposeChannels(CoSurface* s) {
  // Five channels are named here; the remaining ones of the record hang below material, offsets
  // and displacement.
  ChDispose(&s->shape);
  ChDispose(&s->material);
  ChDispose(&s->offsets);
  ChDispose(&s->offset);
  ChDispose(&s->displacement);
}

// The channels in tree order under the node's group; false (with nothing left behind) when
// memory is exhausted.
bool CreateChannels(CoSurface* s, ChannelStruct* group) {
  s->shape = Leaf("shape", group, 0.0f, false, 0, 0);
  s->material = Group("material", group);
  // On a false return the channels made so far stay in the record, and CoSurfaceInitNode disposes
  // of them through FreeRecord.
  if (!s->shape || !s->material) return false;
  s->shininess = Leaf("shininess", s->material, 0.0f, true, 0.0f, 100.0f);
  s->specular = Colour("specular", s->material, 100.0f);
  s->diffuse = Colour("diffuse", s->material, 100.0f);
  s->ambient = Colour("ambient", s->material, 0.0f);
  s->transparency = Leaf("transparency", s->material, 0.0f, true, 0.0f, 100.0f);
  s->flipN = Leaf("flipN", s->material, 0.0f, true, 0.0f, 1.0f);
  if (!s->shininess || !s->specular || !s->diffuse || !s->ambient || !s->transparency || !s->flipN)
    return false;
  // The flag is a switch, and CoSurfaceGetFlipNormals takes anything above 0 as on; a value
  // gliding between keys of 0 and 1 would switch too early.
  ChSetInterpType(s->flipN, ChInterpConstant);
  s->offsets = Group("offsets", group);
  if (!s->offsets) return false;
  s->upperLeft = Vector2("upper_left", s->offsets);
  s->upperRight = Vector2("upper_right", s->offsets);
  s->lowerLeft = Vector2("lower_left", s->offsets);
  s->lowerRight = Vector2("lower_right", s->offsets);
  s->offset = Vector2("offset", group);
  s->displacement = Group("displacement", group);
  if (!s->upperLeft || !s->upperRight || !s->lowerLeft || !s->lowerRight || !s->offset ||
      !s->displacement)
    return false;
  // Softness alone is clipped here, up to 200; the three displacement amounts and the offset may
  // take any value, negative ones included.
  s->softness = Leaf("softness", s->displacement, 0.0f, true, 0.0f, 200.0f);
  s->displacementX = Leaf("x", s->displacement, 0.0f, false, 0, 0);
  s->displacementY = Leaf("y", s->displacement, 0.0f, false, 0, 0);
  s->displacementZ = Leaf("z", s->displacement, 0.0f, false, 0, 0);
  s->displacementOffset = Leaf("offset", s->displacement, 0.0f, false, 0, 0);
  if (!s->softness || !s->displacementX || !s->displacementY || !s->displacementZ ||
      !s->displacementOffset)
    return false;
  // The callbacks keep the bare record pointer, so these channels must not outlive the record;
  // FreeRecord disposes of them before deleting it.
  ChSetPrivateCallback(s->shape, ShapeEvent, s);
  for (ChannelStruct* corner : {s->upperLeft, s->upperRight, s->lowerLeft, s->lowerRight}) {
    ChSetPrivateCallback(ChVectorGetX(corner), CornerEvent, s);
    ChSetPrivateCallback(ChVectorGetY(corner), CornerEvent, s);
  }
  return true;
}

void FreeRecord(CoSurface* s) {
  if (!s) return;
  // Comes first, while the record and its buffers still exist.
  ForgetSurface(s);
  std::free(s->quickVertices);
  std::free(s->quickNormals);
  // The shapes have to be freed before the lists that lead to them are disposed of.
  FreeShapes(&s->current);
  FreeShapes(&s->backup);
  CoPointerListDispose(&s->current.shapes);
  CoPointerListDispose(&s->backup.shapes);
  DisposeChannels(s);
  delete s;
}

// Nulling kindRecord makes CoSurfaceGet return null, so a second call does nothing.
void DisposeHook(CoNode* node) {
  CoSurface* s = CoSurfaceGet(node);
  if (!s) return;
  FreeRecord(s);
  node->kindRecord = nullptr;
}

void CopyHook(CoNode* source, CoNode* copy) {
  if (!source || !copy || source->type != CO_NODE_SURFACE || copy->type != CO_NODE_SURFACE)
    return;
  const CoSurface* from = CoSurfaceGet(source);
  // Builds a record on the copy unless it already has one, which gives the copy channels and shape
  // lists of its own.
  if (!from || !CoSurfaceInitNode(copy)) return;
  CoSurface* to = CoSurfaceGet(copy);
  ChCopyInnarsNoCB(source->channel, copy->channel);
  CopyShapeSet(&from->current, &to->current);
  // The copy is made after the undo copy was taken: it backs up the shapes it was given, so
  // an undo right after it keeps them.
  CopyShapeSet(&to->current, &to->backup);
  // Goes through the setter rather than a plain assignment so that the hidden state of the shape
  // and offsets channels follows the type.
  CoSurfaceSetType(to, from->type);
  to->image = from->image;
  to->layer = from->layer;
  to->blendMode = from->blendMode;
  to->shadingMode = from->shadingMode;
  to->displacementLayer = from->displacementLayer;
  to->displacementImage = from->displacementImage;
  to->alphaWeighted = from->alphaWeighted;
  to->displacementMode = from->displacementMode;
  to->displacementDir = from->displacementDir;
}

// The channel leaf of an attribute code, or null outside the table.
ChannelStruct* AttributeChannel(const CoSurface* s, int32_t code) {
  // The one place that ties attribute codes to channels. Null for an unknown code lets the callers
  // ignore it without a range check.
  switch (code) {
    case SURFACE_SHININESS: return s->shininess;
    case SURFACE_SPECULAR_RED: return ChVectorGetX(s->specular);
    case SURFACE_SPECULAR_GREEN: return ChVectorGetY(s->specular);
    case SURFACE_SPECULAR_BLUE: return ChVectorGetZ(s->specular);
    case SURFACE_AMBIENT_RED: return ChVectorGetX(s->ambient);
    case SURFACE_AMBIENT_GREEN: return ChVectorGetY(s->ambient);
    case SURFACE_AMBIENT_BLUE: return ChVectorGetZ(s->ambient);
    case SURFACE_TRANSPARENCY: return s->transparency;
    case SURFACE_LOWER_LEFT_X: return ChVectorGetX(s->lowerLeft);
    case SURFACE_LOWER_LEFT_Y: return ChVectorGetY(s->lowerLeft);
    case SURFACE_LOWER_RIGHT_X: return ChVectorGetX(s->lowerRight);
    case SURFACE_LOWER_RIGHT_Y: return ChVectorGetY(s->lowerRight);
    case SURFACE_UPPER_LEFT_X: return ChVectorGetX(s->upperLeft);
    case SURFACE_UPPER_LEFT_Y: return ChVectorGetY(s->upperLeft);
    case SURFACE_UPPER_RIGHT_X: return ChVectorGetX(s->upperRight);
    case SURFACE_UPPER_RIGHT_Y: return ChVectorGetY(s->upperRight);
    case SURFACE_OFFSET_X: return ChVectorGetX(s->offset);
    case SURFACE_OFFSET_Y: return ChVectorGetY(s->offset);
    case SURFACE_DISPL_SOFTNESS: return s->softness;
    case SURFACE_DISPL_X: return s->displacementX;
    case SURFACE_DISPL_Y: return s->displacementY;
    case SURFACE_DISPL_Z: return s->displacementZ;
    case SURFACE_DISPL_Z_OFFSET: return s->displacementOffset;
    default: return nullptr;
  }
}

// Scene-file block -----------------------------------------------------------------------------

const int32_t* WrittenPoints(const CoSurface* s, int32_t* count) {
  *count = s->type == CO_SURFACE_BICUBIC ? 12 : 4;
  // A bicubic patch needs its 12 border points; the other types are described by their 4 corners.
  return s->type == CO_SURFACE_BICUBIC ? BorderPoints : CornerPoints;
}

void WritePoints(FILE* file, const CoSurface* s, const CoPatchControlNet& net) {
  int32_t count = 0;
  const int32_t* points = WrittenPoints(s, &count);
  for (int32_t k = 0; k < count; ++k) {
    const float* p = net.points[points[k]];
    ChPutVectorToken(file, "Point", p[0], p[1], p[2]);
  }
}

// Writes modes and layers first, then the channel group, the current net and the stored shapes.
// ReadKeywords must know each word put out here.
int32_t WriteHook(CoNode* node, FILE* file) {
  CoSurface* s = CoSurfaceGet(node);
  if (!s || !file) return 0;
  ChSetIndentLevel(0);
  ChPutIntToken(file, "Blending", s->blendMode);
  ChPutMixToken(file, "ShadingMode", s->shadingMode, CoSurfaceShadingModeNames);
  // Layers are written one higher than stored, so -1 becomes 0 and layer 2 becomes 3.
  ChPutIntToken(file, "DisplacementLayer", s->displacementLayer + 1);
  ChPutMixToken(file, "DisplacementMode", s->displacementMode, CoSurfaceDisplacementModeNames);
  ChPutMixToken(file, "DisplacementDir", s->displacementDir, CoSurfaceDisplacementDirNames);
  ChPutIntToken(file, "Layer", s->layer + 1);
  if (!ChSaveGroupAscii(file, node->channel)) return 0;
  ChSetIndentLevel(0);
  ChPutString(file, "CurrentShape");
  ChSetIndentLevel(1);
  WritePoints(file, s, s->current.net);
  const int32_t n = ShapeCount(s);
  ChSetIndentLevel(0);
  ChPutIntToken(file, "Shapes", n);
  for (int32_t i = 0; i < n; ++i) {
    const CoSurfaceShape* shape = ShapeAt(s, i);
    ChSetIndentLevel(1);
    // The running number lets ReadShapes notice a missing or misplaced shape.
    ChPutIntToken(file, "Shape", i);
    ChSetIndentLevel(2);
    ChPutFloatToken(file, "Frame", shape->frame);
    ChPutIntToken(file, "LockedIndex", shape->keyIndex);
    WritePoints(file, s, shape->net);
  }
  ChSetIndentLevel(0);
  return 1;
}

// The block being read: one at a time, as the token reader itself.
CoSurface* Reading = nullptr;
// The handler is called with nothing but the file and a keyword index, so ReadHook passes the
// record and node through these two and clears them afterwards.
CoNode* ReadingNode = nullptr;

// A word's position is its case number in ReadHandler. Inserting a word in the middle would shift
// the cases after it.
const char* const ReadKeywords[] = {
    "Layer",        "Blending",          "AmbientOn",        "ShadingMode", "CurrentShape",
    "Shapes",       "Shape",             "Frame",            "LockedIndex", "DisplacementLayer",
    "DisplacementMode", "DisplacementDir", "Channel",        "}",           nullptr,
};

// Reads as many points as the surface's type calls for. On failure the points read so far have
// already been replaced in the net.
bool ReadPoints(FILE* file, const CoSurface* s, CoPatchControlNet* net) {
  int32_t count = 0;
  const int32_t* points = WrittenPoints(s, &count);
  for (int32_t k = 0; k < count; ++k) {
    float* p = net->points[points[k]];
    if (!ChGetVectorToken(file, "Point", &p[0], &p[1], &p[2])) return false;
  }
  // The file holds the border alone, so the inner points must be derived once the border is
  // complete.
  if (s->type == CO_SURFACE_BICUBIC) CoSurfaceComputeInnerPoints(net);
  return true;
}

bool ReadShapes(FILE* file, CoSurface* s) {
  int32_t n = 0;
  // A negative count fails the block; a count of 0 is valid and leaves the list as it is.
  if (!ChGetInt(file, &n) || n < 0) return false;
  for (int32_t i = 0; i < n; ++i) {
    int32_t number = -1, keyIndex = -1;
    float frame = 0.0f;
    // Numbers must run 0, 1, 2 and so on without a gap, as WriteHook puts them out.
    if (!ChGetIntToken(file, "Shape", &number) || number != i) return false;
    if (!ChGetFloatToken(file, "Frame", &frame)) return false;
    // The stored shapes stay ascending by frame, as adding a shape assumes: a frame that is no
    // finite number, or not after the last stored shape's, cannot be placed among them.
    const int32_t stored = ShapeCount(s);
    // Writing the comparison as a negation refuses an equal frame too: frames 1, 5, 5 fail at the
    // third shape.
    if (!std::isfinite(frame) || (stored > 0 && !(frame > ShapeAt(s, stored - 1)->frame))) {
      return false;
    }
    if (!ChGetIntToken(file, "LockedIndex", &keyIndex)) return false;
    // Points that are not written (a bilinear net's border, a bicubic net's inside) start
    // from the current net so that a shape never holds undefined numbers.
    CoPatchControlNet net = s->current.net;
    if (!ReadPoints(file, s, &net)) return false;
    CoSurfaceShape* shape = NewShape(&net, frame, keyIndex);
    if (!shape) return false;
    // Inserting at the list's size appends, which keeps the frame order just checked.
    if (!CoPointerListInsert(s->current.shapes, shape, CoPointerListGetSize(s->current.shapes))) {
      // The list did not take the shape, so it is still owned here and has to be freed.
      delete shape;
      return false;
    }
    if (s->type == CO_SURFACE_BICUBIC) CoSurfaceComputeInnerPoints(&s->current.net);
  }
  return true;
}

// Returns 0 to go on, -1 when a value cannot be read and 1 at the closing brace.
int ReadHandler(FILE* file, int index) {
  CoSurface* s = Reading;
  int32_t value = 0;
  bool ok = true;
  switch (index) {
    case 0: ok = CoNodeReadLayer(file, &s->layer) != 0; break;
    case 1:
      ok = ChGetInt(file, &value) != 0;
      // The number is read into a local first, so a failed read leaves the blend mode unchanged.
      if (ok) s->blendMode = value;
      break;
    // The value is read to get past it in the file and is then dropped; the record has no use for
    // it here.
    case 2: ok = ChGetBoolean(file, &value) != 0; break;
    case 3: ok = ChGetMix(file, &s->shadingMode, CoSurfaceShadingModeNames) != 0; break;
    case 4: ok = ReadPoints(file, s, &s->current.net); break;
    case 5: ok = ReadShapes(file, s); break;
    // Shape, Frame and LockedIndex are normally consumed inside ReadShapes; met on their own they
    // are passed over.
    case 6:
    case 7:
    case 8: break;
    case 9: ok = CoNodeReadLayer(file, &s->displacementLayer) != 0; break;
    case 10:
      ok = ChGetMix(file, &s->displacementMode, CoSurfaceDisplacementModeNames) != 0;
      break;
    case 11: ok = ChGetMix(file, &s->displacementDir, CoSurfaceDisplacementDirNames) != 0; break;
    case 12:
      // The word has already been taken from the file, but the group reader needs it as its own
      // first token, so it is pushed back.
      ChPushString("Channel");
      ok = ChReadGroupAscii(file, ReadingNode->channel) != 0;
      break;
    case 13: return 1;
    default: break;
  }
  return ok ? 0 : -1;
}

int32_t ReadHook(CoNode* node, FILE* file) {
  CoSurface* s = CoSurfaceGet(node);
  if (!s || !file) return 0;
  Reading = s;
  ReadingNode = node;
  const int32_t result = ChTokenParseFile(file, ReadKeywords, ReadHandler);
  Reading = nullptr;
  ReadingNode = nullptr;
  // The shapes read are newer than the undo copy the load took: they are their own backup.
  CopyShapeSet(&s->current, &s->backup);
  // The net, the shapes and the modes may all have changed, so everything derived from them is
  // marked out of date.
  CoSurfaceSetAllDirty(s);
  return result;
}

}  // namespace

// Creation and access ---------------------------------------------------------------------------

CoNode* CoSurfaceAllocate(CoDatabase* database, const char* name) {
  CoNode* node = CoNodeAllocate(database, name, CO_NODE_SURFACE, 1);
  if (!node) return nullptr;
  if (!CoSurfaceInitNode(node)) {
    // The node was already created in the database, so it is disposed of as a whole when its
    // record cannot be built.
    CoNodeDispose(&node);
    return nullptr;
  }
  // The type is square already after initialising; the call is made to hide the shape and offsets
  // channels, which a square does not use.
  CoSurfaceSetType(CoSurfaceGet(node), CO_SURFACE_SQUARE);
  return node;
}

CoSurface* CoSurfaceGet(const CoNode* node) {
  // Other kinds keep other records behind the same untyped pointer, so the type is checked before
  // the cast.
  if (!node || node->type != CO_NODE_SURFACE) return nullptr;
  return static_cast<CoSurface*>(node->kindRecord);
}

int32_t CoSurfaceInitNode(CoNode* node) {
  if (!node) return 0;
  // Another kind's record is never taken over.
  if (node->kindRecord) return node->type == CO_NODE_SURFACE ? 1 : 0;
  // The braces zero the whole record, so FreeRecord can be called on it at any stage and just the
  // fields with other start values are set below.
  CoSurface* s = new (std::nothrow) CoSurface{};
  if (!s) return 0;
  s->current.shapes = CoPointerListAllocate(ShapeGrowStep);
  s->backup.shapes = CoPointerListAllocate(ShapeGrowStep);
  // The record is hung on the node further down, after the last step that can fail, so a failure
  // here leaves the node's type, hooks and kindRecord as they were.
  if (!s->current.shapes || !s->backup.shapes || !CreateChannels(s, node->channel)) {
    FreeRecord(s);
    return 0;
  }
  s->type = CO_SURFACE_SQUARE;
  s->layer = -1;
  s->shadowLayer = -1;
  s->displacementLayer = -1;
  s->imageReload = ReloadAll;
  s->shadowReload = ReloadAll;
  const CoSurfaceState* state = CoSurfaceGetState();
  s->cropX0 = 0;
  s->cropY0 = 0;
  // The crop bounds are inclusive: a width of 720 gives 0 to 719. Without a surface state the crop
  // is the single pixel 0, 0.
  s->cropX1 = state ? state->width - 1 : 0;
  s->cropY1 = state ? state->height - 1 : 0;
  s->rowStep = 1;
  MathMatrixIdentity(s->matrix);
  ChSetCollapsedRec(node->channel, 1);
  // Applies the defaults given when the channels were made, so it has to come after
  // CreateChannels.
  ChResetToDefault(node->channel);
  CoSurfaceResetNet(s);

  node->type = CO_NODE_SURFACE;
  node->kindRecord = s;
  node->flags |= ImageNodeFlag;
  ChSetCollapsed(node->channel, 1);
  // Set on the whole group after the reset, with the node as the data handed to Update.
  ChSetUpdateCallbackRec(node->channel, Update, node);
  node->disposeHook = DisposeHook;
  node->copyHook = CopyHook;
  node->frameHook = nullptr;
  node->readSpecificsHook = ReadHook;
  node->writeSpecificsHook = WriteHook;
  // These slots cover editing by parts and scaling alone; CoSurfaceDrawSetSlots then adds its own
  // to the same node.
  CoNode3DSetSlots(node, CoNode3D{.setPositionPart = SetPositionPart,
                              .getPositionPart = GetPositionPart,
                              .scaleAnimation = ScaleAnimation});
  // The layer, drawing, shadow and pick slots come from the surface drawing.
  CoSurfaceDrawSetSlots(node);
  return 1;
}

// Type and modes ---------------------------------------------------------------------------------

void CoSurfaceSetType(CoSurface* surface, int32_t type) {
  if (!surface) return;
  // Compared before the assignment below, since afterwards a change could no longer be seen.
  if (type != surface->type) CoSurfaceSetAllDirty(surface);
  surface->type = type;
  // A square shows neither channel, a bilinear surface shows both, and a bicubic one shows shape
  // without offsets.
  ChSetHidden(surface->shape, type == CO_SURFACE_SQUARE);
  ChSetHidden(surface->offsets, type != CO_SURFACE_BILINEAR);
}

int32_t CoSurfaceGetType(const CoSurface* surface) { return surface ? surface->type : 0; }

void CoSurfaceSetBlendMode(CoSurface* surface, int32_t mode) {
  // Stored without a range check, unlike the shading and displacement modes, and without marking
  // the surface dirty.
  if (surface) surface->blendMode = mode;
}

int32_t CoSurfaceGetBlendMode(const CoSurface* surface) { return surface ? surface->blendMode : 0; }

void CoSurfaceSetShadingMode(CoSurface* surface, int32_t mode) {
  // A mode outside the table is ignored, so the writer can find a name for the stored value.
  if (surface && InTable(CoSurfaceShadingModeNames, mode)) surface->shadingMode = mode;
}

int32_t CoSurfaceGetShadingMode(const CoSurface* surface) {
  return surface ? surface->shadingMode : 0;
}

void CoSurfaceSetDisplacementMode(CoSurface* surface, int32_t mode) {
  if (!surface || !InTable(CoSurfaceDisplacementModeNames, mode)) return;
  // Setting the mode already in force returns early and so does not cause a rebuild.
  if (mode == surface->displacementMode) return;
  surface->displacementMode = mode;
  CoSurfaceSetAllDirty(surface);
}

int32_t CoSurfaceGetDisplacementMode(const CoSurface* surface) {
  return surface ? surface->displacementMode : 0;
}

void CoSurfaceSetDisplacementDir(CoSurface* surface, int32_t direction) {
  if (!surface || !InTable(CoSurfaceDisplacementDirNames, direction)) return;
  surface->displacementDir = direction;
  // The direction matters while displacement is on; with mode 0 it is just remembered for later.
  if (surface->displacementMode != 0) CoSurfaceSetAllDirty(surface);
}

int32_t CoSurfaceGetDisplacementDir(const CoSurface* surface) {
  return surface ? surface->displacementDir : 0;
}

int32_t CoSurfaceGetFlipNormals(const CoSurface* surface) {
  return surface && ChGetCurrentValue(surface->flipN) > 0.0f ? 1 : 0;
}

void CoSurfaceSetFlipNormals(CoSurface* surface, int32_t on, int32_t setKey, float frame) {
  if (!surface) return;
  // Reduced to 0 or 1 first, because the comparison below is with a getter that returns exactly
  // those.
  on = on ? 1 : 0;
  if (on != CoSurfaceGetFlipNormals(surface)) CoSurfaceSetAllDirty(surface);
  // Set even when nothing changes, so that a key can be placed that holds the present state.
  ChSetValue(surface->flipN, on ? 1.0f : 0.0f);
  if (setKey) ChKey(surface->flipN, frame, 1);
}

void CoSurfaceSetMatrix(CoSurface* surface, int32_t use, const MathMatrix matrix) {
  if (!surface) return;
  surface->useMatrix = use;
  // Switching the matrix off, or on without giving one, keeps the last matrix; that is the
  // identity until one has been set.
  if (use && matrix) MathMatrixCopy(matrix, surface->matrix);
}

// Attributes -------------------------------------------------------------------------------------

void CoSurfaceSetAttribute(CoSurface* surface, int32_t code, float value, int32_t setKey,
                           float frame) {
  if (!surface) return;
  ChannelStruct* channel = AttributeChannel(surface, code);
  if (!channel) return;
  // The value goes in before the key is made, so that the key can take it up.
  ChSetValue(channel, value);
  if (setKey) ChKey(channel, frame, 1);
  // Relies on the numeric order of the codes: the eight corner codes must stay together between
  // these two. Corner offsets change the net, so the surface is marked dirty.
  if (code >= SURFACE_LOWER_LEFT_X && code <= SURFACE_UPPER_RIGHT_Y) {
    CoSurfaceSetAllDirty(surface);
  } else if (code >= SURFACE_DISPL_SOFTNESS && surface->displacementMode != 0) {
    // Displacement values matter only while a displacement mode is on. Unknown codes have returned
    // above, so the open-ended test does not catch them.
    CoSurfaceSetAllDirty(surface);
  }
}

float CoSurfaceGetAttribute(const CoSurface* surface, int32_t code) {
  if (!surface) return 0.0f;
  ChannelStruct* channel = AttributeChannel(surface, code);
  return channel ? ChGetCurrentValue(channel) : 0.0f;
}

void CoSurfaceSetOffset(CoSurface* surface, int32_t corner, float x, float y, int32_t setKey,
                        float frame) {
  const CoSurfaceState* state = CoSurfaceGetState();
  // The size check also guards the divisions below against zero.
  if (!surface || !state || state->width <= 0 || state->height <= 0) return;
  // Divisions in single precision, the percentages in double, as the stored values were.
  const double fx = double(x / float(state->width));
  const double fy = double(y / float(state->height));
  // Offsets are stored as percent of the image, measured inwards from the corner's own edges. With
  // a width of 720, x = 72 gives 10 from the left; x = 648 gives 90 from the left and 10 from the
  // right.
  const float fromLeft = float(100.0 * fx), fromRight = float(100.0 - 100.0 * fx);
  const float fromBottom = float(100.0 * fy), fromTop = float(100.0 - 100.0 * fy);
  int32_t codeX = 0, codeY = 0;
  float valueX = 0.0f, valueY = 0.0f;
  switch (corner) {
    case CO_SURFACE_UPPER_LEFT:
      codeX = SURFACE_UPPER_LEFT_X, valueX = fromLeft, codeY = SURFACE_UPPER_LEFT_Y, valueY = fromTop;
      break;
    case CO_SURFACE_UPPER_RIGHT:
      codeX = SURFACE_UPPER_RIGHT_X, valueX = fromRight, codeY = SURFACE_UPPER_RIGHT_Y,
      valueY = fromTop;
      break;
    case CO_SURFACE_LOWER_LEFT:
      codeX = SURFACE_LOWER_LEFT_X, valueX = fromLeft, codeY = SURFACE_LOWER_LEFT_Y,
      valueY = fromBottom;
      break;
    case CO_SURFACE_LOWER_RIGHT:
      codeX = SURFACE_LOWER_RIGHT_X, valueX = fromRight, codeY = SURFACE_LOWER_RIGHT_Y,
      valueY = fromBottom;
      break;
    default: return;
  }
  // Both halves go through the attribute setter, which does the keying and marks the surface
  // dirty.
  CoSurfaceSetAttribute(surface, codeX, valueX, setKey, frame);
  CoSurfaceSetAttribute(surface, codeY, valueY, setKey, frame);
}

void CoSurfaceGetOffset(const CoSurface* surface, int32_t corner, float* x, float* y) {
  const CoSurfaceState* state = CoSurfaceGetState();
  float px = 0.0f, py = 0.0f;
  // A missing surface or state, or a corner outside 0 to 3, leaves the result at 0, 0, which is
  // still stored in x and y.
  if (surface && state && corner >= 0 && corner <= 3) {
    // Indexed by the corner number, so the rows must stand in the order upper left, upper right,
    // lower left, lower right.
    static const int32_t codes[4][2] = {{SURFACE_UPPER_LEFT_X, SURFACE_UPPER_LEFT_Y},
                                        {SURFACE_UPPER_RIGHT_X, SURFACE_UPPER_RIGHT_Y},
                                        {SURFACE_LOWER_LEFT_X, SURFACE_LOWER_LEFT_Y},
                                        {SURFACE_LOWER_RIGHT_X, SURFACE_LOWER_RIGHT_Y}};
    const double vx = double(CoSurfaceGetAttribute(surface, codes[corner][0])) * 0.01;
    const double vy = double(CoSurfaceGetAttribute(surface, codes[corner][1])) * 0.01;
    const bool left = corner == CO_SURFACE_UPPER_LEFT || corner == CO_SURFACE_LOWER_LEFT;
    const bool bottom = corner == CO_SURFACE_LOWER_LEFT || corner == CO_SURFACE_LOWER_RIGHT;
    // Undoes CoSurfaceSetOffset: 10 percent at a right corner with a width of 720 gives 0.9 * 720
    // = 648, the x it was set from.
    px = float((left ? vx : 1.0 - vx) * state->width);
    py = float((bottom ? vy : 1.0 - vy) * state->height);
  }
  // Either pointer may be null when the caller wants one coordinate alone.
  if (x) *x = px;
  if (y) *y = py;
}
