// The texture node: its record, hooks and slots, its Specifics block, and the finding,
// loading and coordinate set-up of the texture a geometry node shows.
#include "scene/coTexture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "channels/channel.h"
#include "platform/irisgl/gl.h"
#include "scene/coDraw.h"
#include "scene/coNodeIO.h"
#include "scene/coSelection.h"
#include "scene/coSurfaceDraw.h"

// Keeps a texture node's layer, coordinate type and picture, and turns them into a loaded texture
// entry that a geometry node can draw with. Setup gives a node its record and hooks, the slots
// fill in the layer and picture, and CoTextureFindOne then searches below a geometry node, loads
// the cropped region and stores the frames and scales in the entry. CoTextureSetCoordinates and
// CoTextureResetCoordinates bracket the drawing, because the first saves the texture matrix in the
// entry and the second puts it back. For the cylinder type, CoTextureGenCoordinates computes
// coordinates per vertex.
const ChFlagTableEntry CoTextureCtypeNames[5] = {{CO_TEXTURE_PLANE, "PLANE"},
                                                 {CO_TEXTURE_REFLECTION, "REFLECTION"},
                                                 {CO_TEXTURE_UV, "UV"},
                                                 {CO_TEXTURE_CYLINDER, "CYLINDER"},
                                                 {-1, "END_OF_TABLE"}};

namespace {

// One bit for each field value, formed as 1 << (field + 1): -1 gives 1, 0 gives 2 and 1 gives 4,
// together 7.
constexpr int32_t AllReloadBits = 7;
constexpr float InverseTurn = 0.15915494f;  // 1 / 2 pi

// The node's channels (it makes none of its own) follow their keys.
void Update(ChannelStruct* channel, float frame) {
  if (!channel || ChIsGroup(channel)) return;
  ChUpdateMotion(channel, frame);
}

void Setup(CoNode* node);

void Dispose(CoNode* node) {
  CoTexture* texture = CoTextureGet(node);
  if (!texture) return;
  std::free(texture);
  node->kindRecord = nullptr;
}

// Setup gives the copy a record of its own, so disposing of one node leaves the other intact. Only
// the layer and coordinate type carry over; the picture and reload bits start at zero.
void Copy(CoNode* source, CoNode* copy) {
  CoTexture* from = CoTextureGet(source);
  if (!from || CoNodeGetType(copy) != CO_NODE_TEXTURE) return;
  Setup(copy);
  CoTexture* to = CoTextureGet(copy);
  if (!to) return;
  to->layer = from->layer;
  to->ctype = from->ctype;
}

int32_t Write(CoNode* node, FILE* file) {
  CoTexture* texture = CoTextureGet(node);
  if (!texture || !file) return 0;
  if (!CoNodeGetChannel(node)) return 1;
  // The file counts layers from one: layer 0 is written as 1, and the unset layer -1 as 0.
  ChPutIntToken(file, "Layer", texture->layer + 1);
  ChPutMixToken(file, "CoordType", texture->ctype, CoTextureCtypeNames);
  return 1;
}

// The block being read; one at a time.
CoTexture* Reading = nullptr;

// The order must match the case numbers in ReadKeyword, and the null ends the list.
const char* const ReadKeywords[] = {"Layer", "CoordType", "}", nullptr};

// Returns 0 after a value was read, -1 when one can't be read, and 1 at the closing brace, which
// is the only result Read accepts as success.
int ReadKeyword(FILE* file, int index) {
  switch (index) {
    case 0: {
      return CoNodeReadLayer(file, &Reading->layer) ? 0 : -1;
    }
    case 1: {
      // Read into a local first, so a failed read leaves the record's type as it was.
      int32_t ctype = 0;
      if (!ChGetMix(file, &ctype, CoTextureCtypeNames)) return -1;
      Reading->ctype = ctype;
      return 0;
    }
    default:
      return 1;
  }
}

int32_t Read(CoNode* node, FILE* file) {
  CoTexture* texture = CoTextureGet(node);
  if (!texture || !file) return 0;
  Reading = texture;
  const int result = ChTokenParseFile(file, ReadKeywords, ReadKeyword);
  Reading = nullptr;
  return result == 1 ? 1 : 0;
}

// The texture's layer is reported only to a caller that does not ask for visibility: a
// geometry node reports it for the scene's visible layers.
int32_t GetLayersSlot(CoNode* node, int32_t layers[2], int32_t* visible) {
  CoTexture* texture = CoTextureGet(node);
  if (!texture || visible) return 0;
  layers[0] = texture->layer;
  return 1;
}

void SetLayersSlot(CoNode* node, int32_t first, int32_t count, const int32_t* layers) {
  CoTexture* texture = CoTextureGet(node);
  if (!texture || !layers) return;
  // The record has room for one layer, so only a range that starts at slot 0 and isn't empty
  // changes it.
  if (first == 0 && count > 0) texture->layer = layers[0];
}

// The node shows one picture whatever slot it is handed for.
void SetImagesSlot(CoNode* node, int32_t, int32_t count, void** images, const int32_t*) {
  CoTexture* texture = CoTextureGet(node);
  if (!texture || !images) return;
  // Only the pointer is kept. Dispose frees the record and not the picture, so the picture has to
  // outlive its use here.
  if (count > 0) texture->image = images[0];
}

void DrawSlot(ChCameraStruct*, CoNode*, const MathMatrix, int32_t) {}

int32_t PickSlot(ChCameraStruct*, CoNode*, const MathMatrix, int32_t, CoPickRecord*) { return 0; }

int32_t SetPositionPartSlot(CoNode*, float, float, float, const CoPickRecord*, int32_t, float) {
  return 0;
}

int32_t GetPositionPartSlot(CoNode*, float*, float*, float*, const CoPickRecord*) { return 0; }

void ScaleAnimationSlot(CoNode*, float, float, float) {}

// When the allocation fails, the node is left without type, record or hooks being set;
// CoTextureAllocate detects this by the null kindRecord.
void Setup(CoNode* node) {
  if (!node || !node->node3D) return;
  CoTexture* texture = static_cast<CoTexture*>(std::calloc(1, sizeof(CoTexture)));
  if (!texture) return;
  node->type = CO_NODE_TEXTURE;
  node->kindRecord = texture;
  // No layer yet. The zeroed record also means a null picture and no reload bits pending.
  texture->layer = -1;
  texture->ctype = CO_TEXTURE_REFLECTION;
  CoNodeFlag(node, OBJECT);
  if (ChannelStruct* group = CoNodeGetChannel(node)) {
    ChSetCollapsed(group, 1);
    ChSetUpdateCallbackRec(group, Update, node);
  }
  node->disposeHook = Dispose;
  node->copyHook = Copy;
  node->readSpecificsHook = Read;
  node->writeSpecificsHook = Write;
  CoNode3DSetSlots(node, CoNode3D{.getLayers = GetLayersSlot,
                              .setLayers = SetLayersSlot,
                              .setImages = SetImagesSlot,
                              .draw = DrawSlot,
                              .pick = PickSlot,
                              .setPositionPart = SetPositionPartSlot,
                              .getPositionPart = GetPositionPartSlot,
                              .scaleAnimation = ScaleAnimationSlot});
}

// The first node of the type below `node`, depth first in child order, that is not HIDDEN;
// hidden ones are passed over and their children searched. With a path, the route from
// node's child down to the found node is put in front of it.
CoNode* FindBelow(CoNode* node, int32_t type, CoSelectionPath* path) {
  for (int32_t i = 0; i < CoNodeGetNumChildren(node); ++i) {
    CoNode* child = CoNodeGetChild(node, i);
    CoNode* found = nullptr;
    // A match ends the search, so nodes beneath it aren't looked at.
    if (CoNodeGetType(child) == type && !CoNodeCompareFlag(child, HIDDEN)) {
      found = child;
    } else {
      found = FindBelow(child, type, path);
    }
    if (found) {
      // Edges are added as the recursion unwinds, deepest first. For node, A, T the edge A-T goes
      // in before node-A, and putting each in front leaves the route in top-down order. Some
      // callers pass a null path, so this call must accept one.
      CoSelectionAddEdgeToPath(path, node, child, 0);
      return found;
    }
  }
  return nullptr;
}

void SetPlane(int32_t coord, float a, float b, float c, float d) {
  const float plane[4] = {a, b, c, d};
  texgen(coord, TG_LINEAR, plane);
}

}  // namespace

CoNode* CoTextureAllocate(CoDatabase* database, const char* name) {
  CoNode* node = CoNodeAllocate(database, name, CO_NODE_TEXTURE, 1);
  if (!node) return nullptr;
  Setup(node);
  if (!node->kindRecord) {
    CoNodeDispose(&node);
    return nullptr;
  }
  return node;
}

CoTexture* CoTextureGet(CoNode* node) {
  return node && node->type == CO_NODE_TEXTURE ? static_cast<CoTexture*>(node->kindRecord)
                                               : nullptr;
}

void CoTextureSetCtype(CoTexture* texture, int32_t ctype) {
  if (texture) texture->ctype = ctype;
}

// A null record reports UV, whereas a new record starts as REFLECTION.
int32_t CoTextureGetCtype(const CoTexture* texture) {
  return texture ? texture->ctype : CO_TEXTURE_UV;
}

void CoTextureSetAttribute(CoTexture*, int32_t, float, int32_t, float) {}

float CoTextureGetAttribute(CoTexture*, int32_t) { return 0.0f; }

void CoTextureDefineMaterial(CoTexture*) {
  // Keeps later colour calls from changing the material defined below.
  lmcolor(LMC_NULL);
  const float white[] = {DIFFUSE, 1, 1, 1, ALPHA, 1, LMNULL};
  lmdef(DEFMATERIAL, 1, 0, white);
  lmbind(MATERIAL, 1);
}

void CoTextureUndefineMaterial(CoTexture*) { lmbind(MATERIAL, 0); }

CoTextureEntry* CoTextureFindOne(CoNode* node, int32_t field, int32_t, int32_t shadow,
                                 int32_t shadowLayer) {
  if (!node) return nullptr;
  CoSelectionPath* path = CoSelectionAllocatePath();
  if (!path) return nullptr;
  CoNode* found = FindBelow(node, CO_NODE_TEXTURE, path);
  CoTexture* texture = CoTextureGet(found);
  if (!texture) {
    CoSelectionDisposePath(&path);
    return nullptr;
  }

  // A shadow request uses the caller's shadow layer if it is zero or more, and otherwise falls
  // back to the node's own layer.
  const int32_t layer = shadow && shadowLayer >= 0 ? shadowLayer : texture->layer;
  const void* source = shadow ? CoSurfaceGetShadowBuffer(layer) : texture->image;
  const int32_t components = shadow ? 1 : 4;
  // Picture and shadow have separate masks, so loading one doesn't use up the other's pending
  // reload.
  int32_t& reload = shadow ? texture->shadowReload : texture->imageReload;

  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // A reported crop makes all three field variants stale, though this call loads just one; the
  // other bits stay set until their variant is asked for.
  if (CoSurfaceGetCropLayer(layer, shadow, 1, &x0, &y0, &x1, &y1)) reload |= AllReloadBits;

  // A parity the field rule does not know draws the whole frame; the reload bit must stay
  // one of the three.
  if (field < -1 || field > 1) field = -1;
  const int32_t mode = field == -1 ? 0 : CoTextureModeField;
  int32_t factor = 1;
  // Must come before the load, since it may alter the rows to be loaded as well as the factor that
  // later divides the t scale and offset.
  CoDrawApplyFieldParity(field, &y0, &y1, &factor);
  const int32_t bit = 1 << (field + 1);

  CoTextureEntry* entry =
      CoTextureLoadOne(source, components, mode, x0, y0, x1, y1, reload & bit);
  if (entry) {
    entry->fieldFactor = int16_t(factor);
    // Cleared only once an entry came back, so a failed load is tried again on the next call.
    reload &= ~bit;
    CoSurfaceLayerSetLoaded(layer, shadow);

    // The texture's frame relative to the geometry node.
    MathMatrix world;
    CoNodeGetWorldMatrixIndex(CoNodeGetDatabase(node), path,
                              CoSelectionGetPathSize(path) - 1, world);
    // A world matrix that can't be inverted falls back to identity, so the plane matrix below is
    // still defined.
    if (!MathMatrixInvert(world, entry->inverseWorld)) MathMatrixIdentity(entry->inverseWorld);
    // The inverse frame, then the coordinate scale (a scale acting last on row vectors
    // multiplies the columns).
    const float scales[3] = {entry->sScale, entry->tScale / float(factor), 1.0f};
    // With sScale 2, tScale 3 and factor 2, column 0 is multiplied by 2 and column 1 by 1.5,
    // including the translation in row 3. Column 3 is unchanged.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        entry->planeMatrix[r][c] = entry->inverseWorld[r][c] * (c < 3 ? scales[c] : 1.0f);
    entry->textureMatrixSet = 1;
    entry->ctype = texture->ctype;
    entry->hasCylinderFrame = 0;
    if (texture->ctype == CO_TEXTURE_CYLINDER) {
      // The search starts at the texture node, so only an axis beneath it counts. Without one, the
      // vertices are used in their own frame.
      if (CoNode* axis = FindBelow(found, CO_NODE_AXIS, nullptr)) {
        CoNodeGetMatrix(axis, entry->cylinderFrame);
        entry->hasCylinderFrame = 1;
      }
    }
  }
  CoSelectionDisposePath(&path);
  return entry;
}

int32_t CoTextureFindOneGetLayers(CoNode* node, int32_t layers[2]) {
  if (!node || !layers) return 0;
  CoTexture* texture = CoTextureGet(FindBelow(node, CO_NODE_TEXTURE, nullptr));
  if (!texture) return 0;
  layers[0] = texture->layer;
  return 1;
}

// Pair each call with CoTextureResetCoordinates on the same entry. A second call before the reset
// would overwrite the saved matrix with the already changed one. The three flags are optional and
// are cleared even when the entry is null.
void CoTextureSetCoordinates(CoTextureEntry* entry, int32_t* perVertex, int32_t* cylinder,
                             int32_t* sphere) {
  if (perVertex) *perVertex = 0;
  if (cylinder) *cylinder = 0;
  if (sphere) *sphere = 0;
  if (!entry) return;
  switch (entry->ctype) {
    case CO_TEXTURE_PLANE: {
      const MathMatrix& m = entry->planeMatrix;
      // The planes are columns of the matrix, so s = x*m[0][0] + y*m[1][0] + z*m[2][0] + m[3][0],
      // the row vector product.
      SetPlane(TX_S, m[0][0], m[1][0], m[2][0], m[3][0]);
      SetPlane(TX_T, m[0][1], m[1][1], m[2][1], m[3][1]);
      texgen(TX_S, TG_ON, nullptr);
      texgen(TX_T, TG_ON, nullptr);
      break;
    }
    case CO_TEXTURE_REFLECTION:
      texgen(TX_S, TG_SPHEREMAP, nullptr);
      texgen(TX_T, TG_SPHEREMAP, nullptr);
      texgen(TX_S, TG_ON, nullptr);
      texgen(TX_T, TG_ON, nullptr);
      if (sphere) *sphere = 1;
      break;
    case CO_TEXTURE_CYLINDER:
      if (cylinder) *cylinder = 1;
      [[fallthrough]];
    case CO_TEXTURE_UV:
      // Defined for linear generation but left off: the geometry gives the coordinates.
      SetPlane(TX_S, entry->sScale / entry->sExtent, 0, 0, 0);
      SetPlane(TX_T, 0, entry->tScale / entry->tExtent, 0, 0);
      if (perVertex) *perVertex = 1;
      break;
    default:
      break;
  }
  if (!entry->textureMatrixSet) return;
  const short saved = short(getmmode());
  mmode(MTEXTURE);
  getmatrix(entry->savedTextureMatrix);
  translate(entry->sOffset, entry->tOffset / float(entry->fieldFactor), 0);
  if (entry->ctype != CO_TEXTURE_PLANE) {
    // Per-vertex and sphere coordinates run over the region's share of the texture: they are
    // taken to image pixels, through the node's inverse frame and coordinate scale.
    multmatrix(entry->planeMatrix);
    // The last matrix multiplied in acts first: this scale, then the plane matrix, then the
    // offset. With an identity inverse frame sScale cancels out, so s = 0.5 with sExtent 0.75
    // becomes 0.375 plus sOffset.
    scale(entry->sExtent / entry->sScale, entry->tExtent / entry->tScale, 1);
  }
  mmode(saved);
}

// Fills a buffer that the caller owns and can reuse between calls, its capacity counted in
// vertices. Unsuitable arguments or another coordinate type return early with valid untouched. The
// matrix is written only when the entry has a cylinder frame.
void CoTextureGenCoordinates(CoTextureEntry* entry, const float (*vertices)[3], int32_t n,
                             float (**coords)[2], int32_t* capacity, int32_t* valid,
                             MathMatrix matrix) {
  if (!entry || entry->ctype != CO_TEXTURE_CYLINDER || !vertices || n <= 0 || !coords ||
      !capacity || !valid)
    return;
  *valid = 0;
  if (*capacity < n) {
    void* grown = std::realloc(*coords, size_t(n) * sizeof(float[2]));
    // A failed realloc leaves the old block allocated, so it is freed here and the caller's
    // pointer and capacity are cleared to agree; valid stays 0.
    if (!grown) {
      std::free(*coords);
      *coords = nullptr;
      *capacity = 0;
      return;
    }
    *coords = static_cast<float(*)[2]>(grown);
    *capacity = n;
  }
  const MathMatrix& f = entry->cylinderFrame;
  // The angle around the y axis becomes s in the range 0 to 1: a point on +x gives 0.5, on +z 0.75
  // and on -z 0.25. The jump between 0 and 1 lies along -x. Height times tScale becomes t.
  for (int32_t i = 0; i < n; ++i) {
    const float* v = vertices[i];
    float p[3] = {v[0], v[1], v[2]};
    if (entry->hasCylinderFrame) {
      for (int c = 0; c < 3; ++c) p[c] = v[0] * f[0][c] + v[1] * f[1][c] + v[2] * f[2][c] + f[3][c];
    }
    (*coords)[i][0] = std::atan2(p[2], p[0]) * InverseTurn + 0.5f;
    (*coords)[i][1] = p[1] * entry->tScale;
  }
  if (entry->hasCylinderFrame && matrix) MathMatrixCopy(entry->cylinderFrame, matrix);
  *valid = 1;
}

void CoTextureResetCoordinates(CoTextureEntry* entry) {
  if (!entry) return;
  // These are the two types for which CoTextureSetCoordinates turned generation on, so the lists
  // must agree, and the entry's type must not change between the two calls.
  if (entry->ctype == CO_TEXTURE_PLANE || entry->ctype == CO_TEXTURE_REFLECTION) {
    texgen(TX_S, TG_OFF, nullptr);
    texgen(TX_T, TG_OFF, nullptr);
  }
  if (!entry->textureMatrixSet) return;
  const short saved = short(getmmode());
  mmode(MTEXTURE);
  loadmatrix(entry->savedTextureMatrix);
  mmode(saved);
}
