// The scene drawing traversal: light set-up, shadow pass, node, pick and layer walks, and the
// field-parity and traverse-stack services the node kinds call while they draw.
#include "scene/coDraw.h"

#include <cstdio>
#include <vector>

#include "channels/chCamera.h"
#include "channels/math.h"
#include "platform/irisgl/gl.h"
#include "scene/coDatabase.h"
#include "scene/coIntList.h"
#include "scene/coNode.h"
#include "scene/coSchematic.h"
#include "scene/coSelection.h"
#include "scene/coTextureCache.h"

int32_t CoDrawTwoSided = 0;

namespace {

// The graphics library has eight light sources; light numbers run from 1.
constexpr int32_t LightSources = 8;

CoDrawLightHooks lightHooks = {nullptr, nullptr};
int32_t appliedTwoSided = 0;
int32_t shadowMix = 0;

// The nodes being visited, the walk's starting node first. It grows with the scene, so a walk
// never runs out of entries however deep the graph.
std::vector<CoNode*>& traverseStack() {
  static std::vector<CoNode*> stack = [] {
    std::vector<CoNode*> s;
    s.reserve(100);
    return s;
  }();
  return stack;
}

// Keeps a node on the traverse stack and a matrix on the graphics stack for one visit.
struct Visit {
  explicit Visit(CoNode* node) {
    traverseStack().push_back(node);
    pushmatrix();
  }
  ~Visit() {
    popmatrix();
    traverseStack().pop_back();
  }
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;
};

bool flagged(const CoNode* node, int32_t bits) { return CoNodeCompareFlag(node, bits) != 0; }

// Whether a node is drawn in a mode, before its children (shadows not mixed) or after them
// (mixed).
bool admitted(const CoNode* node, int32_t mode, bool mixed) {
  const bool object = flagged(node, OBJECT), shadow = flagged(node, SHADOW);
  if (!mixed) {
    switch (mode) {
      case CO_DRAW_ALL: return !shadow;
      case CO_DRAW_OBJECTS: return object && !shadow;
      case CO_DRAW_NON_OBJECTS: return !object && !shadow;
      case CO_DRAW_SHADOWS: return shadow;
      default: return false;
    }
  }
  switch (mode) {
    case CO_DRAW_ALL: return true;
    case CO_DRAW_OBJECTS: return object;
    case CO_DRAW_NON_OBJECTS: return !object;
    default: return false;
  }
}

// The arguments every node of one scene draw gets.
struct DrawPass {
  ChCameraStruct* camera;
  int32_t render;
  int32_t style;
  int32_t mode;
  int32_t renderOption;
  int32_t fieldParity;
};

// Draws the node with the camera applied afresh when the pass admits it; true when admitted,
// whether or not its kind draws anything.
bool drawNode(const DrawPass& pass, CoNode* node, const MathMatrix parent, bool mixed) {
  ChCameraSetup(pass.camera);
  if (flagged(node, HIDDEN) || !admitted(node, pass.mode, mixed)) return false;
  if (pass.render) {
    CoNodeRender(pass.camera, node, parent, pass.renderOption, pass.fieldParity);
  } else {
    CoNodeDraw(pass.camera, node, parent, pass.style);
  }
  return true;
}

// Visits the branch depth first, children in order, each child under W = M x P; returns
// whether any node of it was drawn.
bool walkDraw(const DrawPass& pass, CoNode* node, const MathMatrix parent) {
  Visit visit(node);
  const bool mixed = shadowMix != 0;
  bool drawn = false;
  if (!mixed) drawn = drawNode(pass, node, parent, false);
  const int32_t n = CoNodeGetNumChildren(node);
  if (n > 0) {
    MathMatrix own, world;
    CoNodeGetMatrix(node, own);
    MathMatrixMult(own, parent, world);
    for (int32_t i = 0; i < n; ++i) {
      if (CoNode* child = CoNodeGetChild(node, i)) drawn = walkDraw(pass, child, world) || drawn;
    }
  }
  if (mixed) drawn = drawNode(pass, node, parent, true) || drawn;
  return drawn;
}

// Binds the active lights of the branch under the transforms down to each, counting light
// numbers from *number. Once all eight sources are taken no further light is bound, and the
// branches below are not entered.
void bindLights(CoNode* node, int32_t* number) {
  pushmatrix();
  MathMatrix own;
  CoNodeGetMatrix(node, own);
  multmatrix(own);
  if (CoNodeGetType(node) == CO_NODE_LIGHT && *number <= LightSources && lightHooks.isActive &&
      lightHooks.bind && lightHooks.isActive(node)) {
    lightHooks.bind(node, *number);
    ++*number;
  }
  if (*number <= LightSources) {
    const int32_t n = CoNodeGetNumChildren(node);
    for (int32_t i = 0; i < n; ++i) {
      if (CoNode* child = CoNodeGetChild(node, i)) bindLights(child, number);
    }
  }
  popmatrix();
}

// Lighting model 1 with a local viewer (and two-sided when asked), the scene's active lights,
// or a white directional light along +Z when none is on; then LIT on every node. A definition
// keeps what its list leaves out, so the one-sided model turns two-sided off explicitly.
void setUpLights(CoDatabase* database, int32_t twoSided) {
  const float oneSided[] = {LOCALVIEWER, 1.0f, TWOSIDE, 0.0f, LMNULL};
  const float bothSides[] = {LOCALVIEWER, 1.0f, TWOSIDE, 1.0f, LMNULL};
  if (twoSided) {
    lmdef(DEFLMODEL, 1, short(sizeof bothSides / sizeof *bothSides), bothSides);
  } else {
    lmdef(DEFLMODEL, 1, short(sizeof oneSided / sizeof *oneSided), oneSided);
  }
  lmbind(LMODEL, 1);
  int32_t number = 1;
  if (CoNode* root = CoDatabaseGetRoot(database)) bindLights(root, &number);
  if (number == 1) {
    const float white[] = {LCOLOR, 1.0f, 1.0f, 1.0f, POSITION, 0.0f, 0.0f, 1.0f, 0.0f, LMNULL};
    lmdef(DEFLIGHT, 1, short(sizeof white / sizeof *white), white);
    lmbind(LIGHT0, 1);
  }
  CoNodeFlagAll(database, LIT);
}

void unbindLights(CoDatabase* database) {
  for (int32_t i = 0; i < LightSources; ++i) lmbind(short(LIGHT0 + i), 0);
  lmbind(LMODEL, 0);
  lmbind(MATERIAL, 0);
  lmcolor(LMC_COLOR);
  CoNodeUnFlagAll(database, LIT);
  appliedTwoSided = 0;
}

void drawScene(CoDatabase* database, int32_t render, int32_t lighting, int32_t style,
               int32_t mode, int32_t renderOption, int32_t fieldParity) {
  ChCameraStruct* camera = CoDatabaseGetCamera(database);
  CoNode* root = CoDatabaseGetRoot(database);
  if (!camera || !root) return;
  pushviewport();
  pushmatrix();
  ChCameraViewport(camera);
  ChCameraSetup(camera);
  if (lighting) setUpLights(database, CoDrawTwoSided);
  // The texture cache lays out the board's texture memory anew after a draw whose largest
  // textures changed; the pass of non-objects draws no textured node.
  if (mode != CO_DRAW_NON_OBJECTS) CoTextureStartTraversal();
  MathMatrix start;
  CoNodeGetMatrix(root, start);
  cpack(0xff000000u);
  DrawPass pass = {camera, render, style, mode, renderOption, fieldParity};
  if (shadowMix == 0 && (mode == CO_DRAW_ALL || mode == CO_DRAW_OBJECTS)) {
    pass.mode = CO_DRAW_SHADOWS;
    if (walkDraw(pass, root, start)) {
      // The shadows lie under everything drawn afterwards.
      zbuffer(1);
      zclear();
      zbuffer(0);
      cpack(0xff000000u);
    }
    pass.mode = mode;
  }
  walkDraw(pass, root, start);
  popmatrix();
  popviewport();
  if (mode != CO_DRAW_NON_OBJECTS) CoTextureEndTraversal();
  if (lighting) unbindLights(database);
}

void drawAll(CoDatabase* database, int32_t render, int32_t lighting, int32_t style, int32_t mode,
             int32_t renderOption, int32_t fieldParity) {
  if (!database) return;
  if (database->schematic) {
    CoTextureTouchImage();  // the schematic draws no texture: none is freed meanwhile
    CoSchematicDraw(database);
    return;
  }
  drawScene(database, render, lighting, style, mode, renderOption, fieldParity);
}

// The first node of the branch hit among those whose SELECTED bit is `wanted`; a hit's
// children are not tried. Adds the edges from the hit back up to the walk's start to the front
// of the path.
CoNode* walkPick(ChCameraStruct* camera, CoSelectionPath* path, CoNode* node,
                 const MathMatrix parent, int32_t wanted, int32_t pickArgument) {
  Visit visit(node);
  if (!flagged(node, HIDDEN) && CoNodeCompareFlag(node, SELECTED) == wanted) {
    CoPickRecord picked;
    CoPickRecordReset(&picked);
    if (CoNodePick(camera, node, parent, pickArgument, &picked)) return node;
  }
  const int32_t n = CoNodeGetNumChildren(node);
  if (n <= 0) return nullptr;
  MathMatrix own, world;
  CoNodeGetMatrix(node, own);
  MathMatrixMult(own, parent, world);
  for (int32_t i = 0; i < n; ++i) {
    CoNode* child = CoNodeGetChild(node, i);
    if (!child) continue;
    if (CoNode* hit = walkPick(camera, path, child, world, wanted, pickArgument)) {
      if (path) CoSelectionAddEdgeToPath(path, node, child, 0);
      return hit;
    }
  }
  return nullptr;
}

void walkLayers(CoNode* node, CoIntList* list) {
  traverseStack().push_back(node);
  if (!flagged(node, HIDDEN)) {
    int32_t layers[2];
    int32_t visible = 0;
    int32_t n = CoNodeGetLayers(node, layers, &visible);
    if (n > 2) n = 2;
    if (visible) {
      for (int32_t i = 0; i < n; ++i) {
        if (layers[i] >= 0) CoIntListAddUnique(list, layers[i]);
      }
    }
  }
  const int32_t n = CoNodeGetNumChildren(node);
  for (int32_t i = 0; i < n; ++i) {
    if (CoNode* child = CoNodeGetChild(node, i)) walkLayers(child, list);
  }
  traverseStack().pop_back();
}

}  // namespace

void CoDrawSetLightHooks(const CoDrawLightHooks* hooks) {
  lightHooks = hooks ? *hooks : CoDrawLightHooks{nullptr, nullptr};
}

void CoDrawAll(CoDatabase* database, int32_t render, int32_t lighting, int32_t style,
               int32_t renderOption, int32_t fieldParity) {
  drawAll(database, render, lighting, style, CO_DRAW_ALL, renderOption, fieldParity);
}

void CoDrawConditional(CoDatabase* database, int32_t render, int32_t lighting, int32_t style,
                       int32_t mode) {
  drawAll(database, render, lighting, style, mode, 0, -1);
}

CoNode* CoDrawPickAll(CoDatabase* database, int32_t makePath, int32_t keep, int32_t modifier,
                      int32_t pickArgument) {
  if (!database) return nullptr;
  if (database->schematic) {
    return CoSchematicPick(database, makePath, keep, modifier);
  }
  ChCameraStruct* camera = CoDatabaseGetCamera(database);
  CoNode* root = CoDatabaseGetRoot(database);
  if (!camera || !root) return nullptr;
  CoSelectionPath* path = makePath ? CoSelectionAllocatePath() : nullptr;
  MathMatrix start;
  CoNodeGetMatrix(root, start);
  CoNode* hit = nullptr;
  if (CoSelectionGetNum(database) > 0)
    hit = walkPick(camera, path, root, start, SELECTED, pickArgument);
  if (!hit) hit = walkPick(camera, path, root, start, 0, pickArgument);
  if (!makePath || !path) return hit;
  if (!hit) {
    if (!keep) CoSelectionAddPath(database, nullptr, modifier);
    CoSelectionDisposePath(&path);
    return nullptr;
  }
  if (keep && flagged(hit, SELECTED) &&
      CoSelectionComparePaths(path, CoSelectionGetCurrentPath(database))) {
    CoSelectionSetCurrentNode(database, hit);
    CoSelectionDisposePath(&path);
    return hit;
  }
  // The selection takes over a path with nodes on it; an empty one (the root's) stays ours.
  const bool empty = CoSelectionGetPathSize(path) == 0;
  CoSelectionAddPath(database, path, modifier);
  if (empty) CoSelectionDisposePath(&path);
  return hit;
}

void CoDrawTwoSidedLighting(CoDatabase* database, int32_t twoSided) {
  if (!database || twoSided == appliedTwoSided) return;
  pushmatrix();
  MathMatrixLoadIdentity();
  ChCameraSetup(CoDatabaseGetCamera(database));
  setUpLights(database, twoSided);
  appliedTwoSided = twoSided;
  popmatrix();
}

void CoDrawSetShadowMix(int32_t mix) { shadowMix = mix; }

void CoDrawApplyFieldParity(int32_t parity, int32_t* first, int32_t* last, int32_t* step) {
  int32_t rowStep = 1;
  switch (parity) {
    case -1:
      break;
    case 0:
    case 1:
      // Field 0 keeps the odd lines, field 1 the even ones.
      rowStep = 2;
      if (first && (*first & 1) == parity) ++*first;
      if (last && (*last & 1) == parity) --*last;
      break;
    default:
      fprintf(stderr, "CoDrawApplyFieldParity: unknown parity %d\n", parity);
      break;
  }
  if (step) *step = rowStep;
}

void CoDrawGetTraverseStack(int32_t* depth, CoNode*** stack) {
  std::vector<CoNode*>& s = traverseStack();
  if (depth) *depth = int32_t(s.size());
  if (stack) *stack = s.data();
}

void CoDrawGetVisibleLayersNode(CoNode* node, CoIntList* list) {
  if (!node || !list) return;
  CoIntListResetSize(list);
  walkLayers(node, list);
}

void CoDrawGetVisibleLayersAll(CoDatabase* database, CoIntList* list) {
  CoDrawGetVisibleLayersNode(CoDatabaseGetRoot(database), list);
}
