// The schematic view: drawing, picking and link crossing over a database's nodes.
#include "scene/coSchematic.h"

#include <cmath>

#include "channels/chCamera.h"
#include "channels/chUtils.h"
#include "channels/fast_sqrt.h"
#include "channels/math.h"
#include "platform/irisgl/gl.h"
#include "render/gePolygon.h"
#include "scene/coDatabase.h"
#include "scene/coNode.h"
#include "scene/coSelection.h"

namespace {

constexpr int32_t DiscRadius = 32;
constexpr int32_t DiscSegments = 25;
constexpr float MinimumLinkLength = 72;
constexpr float ChevronBack = 8, ChevronHalfWidth = 4;
constexpr short DashedStyle = 99;
constexpr Linestyle DashedPattern = 0x1111;
constexpr short PickSize = 6;
constexpr int32_t PickBufferSize = 50;

constexpr uint32_t DiscFill = 0xff5f5f5f;
constexpr uint32_t CurrentColour = 0xff00ffff;
constexpr uint32_t SelectedColour = 0xffffffff;
constexpr uint32_t PlainColour = 0xff000000;
constexpr uint32_t PlainNameColour = 0xffdeccbc;  // a black name would vanish on the background
constexpr uint32_t LinkColour = 0xff000000;
constexpr uint32_t PathLinkColour = 0xff00ffff;

struct SchematicState {
  fmfonthandle font = nullptr;
  int32_t arrowsDown = 1;
  int32_t dashedUndefined = 1;  // until the dashed style is defined in this drawing
  Object outlineDisc = 0;  // 0 until made
  Object filledDisc = 0;
};
SchematicState State;

// The disc shapes are display objects built once and called for every node.
void MakeDiscs() {
  if (!State.outlineDisc) {
    State.outlineDisc = genobj();
    makeobj(State.outlineDisc);
    ChDrawCircleXY(DiscRadius, DiscSegments);
    closeobj();
  }
  if (!State.filledDisc) {
    State.filledDisc = genobj();
    makeobj(State.filledDisc);
    ChDrawFilledCircleXY(DiscRadius, DiscSegments);
    closeobj();
  }
}

// The nearest ancestor along first parents that folds its part of the graph, or null. The
// walk is bounded by the node count, so a damaged graph cannot hold it.
CoNode* FoldedAbove(const CoNode* node) {
  const int32_t limit = CoDatabaseGetSize(CoNodeGetDatabase(node));
  CoNode* above = CoNodeGetParent(node, 0);
  for (int32_t step = 0; above && step <= limit; ++step, above = CoNodeGetParent(above, 0))
    if (CoNodeCompareFlag(above, COLLAPSED)) return above;
  return nullptr;
}

bool Shown(const CoNode* node) {
  return node && !CoNodeCompareFlag(node, SCHEMATIC_HIDDEN) && !FoldedAbove(node);
}

// Where a link from the node to a child ends: the folded node above the child, or the child.
CoNode* LinkEnd(const CoNode* child, bool* dashed) {
  CoNode* folded = FoldedAbove(child);
  *dashed = folded != nullptr;
  return folded ? folded : const_cast<CoNode*>(child);
}

// The positions are 16-bit, their differences are taken in 32 bits so that boxes far apart
// keep their direction.
float LinkLength(const CoNode* parent, const CoNode* child, int32_t* dx, int32_t* dy) {
  *dx = int32_t(child->PosX) - int32_t(parent->PosX);
  *dy = int32_t(child->PosY) - int32_t(parent->PosY);
  return MathSqrtf(float(double(*dx) * *dx + double(*dy) * *dy));
}

// Whether the view shows a line from the parent to this end.
bool LinkShown(const CoNode* parent, const CoNode* end) {
  if (end == parent || CoNodeCompareFlag(end, SCHEMATIC_HIDDEN)) return false;
  int32_t dx, dy;
  return LinkLength(parent, end, &dx, &dy) >= MinimumLinkLength;
}

// One link in the link's own frame: the line along x from the parent to the child, and the
// chevron at its middle.
void DrawLink(const CoNode* parent, const CoNode* child, bool dashed) {
  if (CoNodeCompareFlag(child, SCHEMATIC_HIDDEN)) return;
  int32_t dx, dy;
  const float length = LinkLength(parent, child, &dx, &dy);
  if (length < MinimumLinkLength) return;
  if (dashed) {
    if (State.dashedUndefined) {
      deflinestyle(DashedStyle, DashedPattern);
      State.dashedUndefined = 0;
    }
    setlinestyle(DashedStyle);
  }
  if (CoNodeGetPartOwner(child) == parent) linewidth(3);
  pushmatrix();
  translate(float(parent->PosX), float(parent->PosY), 0);
  rot(float(std::atan2(double(dy), double(dx)) * 180.0 / M_PI), 'z');
  const float start[2] = {0, 0}, end[2] = {length, 0};
  bgnline();
  v2f(start);
  v2f(end);
  endline();
  linewidth(1);
  setlinestyle(0);
  const float middle = length / 2;
  const float back = State.arrowsDown ? middle - ChevronBack : middle + ChevronBack;
  const float legA[2] = {back, ChevronHalfWidth}, tip[2] = {middle, 0},
              legB[2] = {back, -ChevronHalfWidth};
  bgnline();
  v2f(legA);
  v2f(tip);
  v2f(legB);
  endline();
  popmatrix();
}

void DrawLinksOf(const CoNode* node) {
  cpack(LinkColour);
  for (int32_t i = 0; i < CoNodeGetNumChildren(node); ++i) {
    bool dashed;
    const CoNode* end = LinkEnd(CoNodeGetChild(node, i), &dashed);
    if (end != node) DrawLink(node, end, dashed);
  }
}

// A selection path's links drawn over the plain ones, each as the view shows it: a step into
// a folded part ends at the folded node, a step inside it shows nothing.
void DrawPathLinks(const CoSelectionPath* path) {
  cpack(PathLinkColour);
  for (int32_t i = 0; i + 1 < CoSelectionGetPathSize(path); ++i) {
    const CoNode* from = CoSelectionGetNodeFromPath(path, i);
    if (!Shown(from)) continue;
    bool dashed;
    const CoNode* end = LinkEnd(CoSelectionGetNodeFromPath(path, i + 1), &dashed);
    if (end != from) DrawLink(from, end, dashed);
  }
}

uint32_t NodeColour(const CoNode* node) {
  if (CoNodeCompareFlag(node, CURRENT)) return CurrentColour;
  if (CoNodeCompareFlag(node, SELECTED)) return SelectedColour;
  return PlainColour;
}

// The name below the disc with a font (a black shadow one pixel right and down first), or
// above it on the right in the raster font.
void DrawName(const CoNode* node, uint32_t colour) {
  const char* name = CoNodeGetName(node);
  if (!name) return;
  const uint32_t textColour = colour == PlainColour ? PlainNameColour : colour;
  if (State.font) {
    const int32_t x = -(fmgetstrwidth(State.font, name) / 2);
    cpack(PlainColour);
    cmov2i(x + 1, -52);
    fmprstr(name);
    cpack(textColour);
    cmov2i(x, -51);
    fmprstr(name);
  } else {
    cpack(textColour);
    cmov2i(16, 40);
    charstr(name);
  }
}

void DrawDiscNode(const CoNode* node) {
  const uint32_t colour = NodeColour(node);
  pushmatrix();
  translate(float(node->PosX), float(node->PosY), 0);
  DrawName(node, colour);
  cpack(DiscFill);
  callobj(State.filledDisc);
  cpack(colour);
  callobj(State.outlineDisc);
  popmatrix();
}

// One pick pass over the node's discs, whatever draws the node in the view.
bool HitTest(ChCameraStruct* camera, const MathMatrix projection, const CoNode* node) {
  pushviewport();
  ChCameraViewport(camera);
  picksize(PickSize, PickSize);
  short buffer[PickBufferSize];
  pick(buffer, PickBufferSize);
  initnames();
  pushmatrix();
  loadmatrix(projection);
  loadname(1);
  translate(float(node->PosX), float(node->PosY), 0);
  callobj(State.filledDisc);
  callobj(State.outlineDisc);
  popmatrix();
  const int32_t hits = endpick(buffer);
  popviewport();
  return hits > 0;
}

}  // namespace

void CoSchematicSetFontHandle(fmfonthandle font) { State.font = font; }

void CoSchematicSetArrowsDown(int32_t down) { State.arrowsDown = down; }

void CoSchematicDraw(CoDatabase* database) {
  ChCameraStruct* camera = CoDatabaseGetCamera(database);
  if (!camera) return;
  MakeDiscs();
  // The graphics layer forgets its line styles when it replaces its screen, so the dashed
  // style is defined afresh, once, in every drawing that has a dashed link.
  State.dashedUndefined = 1;
  setlinestyle(0);
  pushviewport();
  pushmatrix();
  ChCameraViewport(camera);
  ChCameraSetup(camera);
  const int32_t size = CoDatabaseGetSize(database);
  for (int32_t i = 0; i < size; ++i) {
    const CoNode* node = CoDatabaseGetNode(database, i);
    if (Shown(node)) DrawLinksOf(node);
  }
  for (int32_t i = 0; i < CoSelectionGetNum(database); ++i)
    DrawPathLinks(CoSelectionGetPath(database, i));
  if (State.font) fmsetfont(State.font);
  for (int32_t i = 0; i < size; ++i) {
    const CoNode* node = CoDatabaseGetNode(database, i);
    if (Shown(node) && !node->drawSchematicCallback) DrawDiscNode(node);
  }
  for (int32_t i = 0; i < size; ++i) {
    CoNode* node = CoDatabaseGetNode(database, i);
    if (!Shown(node) || !node->drawSchematicCallback) continue;
    const MathVector position = {float(node->PosX), float(node->PosY), 0};
    int16_t x, y;
    if (ChCameraProjectPoint(camera, &position, &x, &y)) node->drawSchematicCallback(node, x, y);
  }
  popmatrix();
  popviewport();
}

CoNode* CoSchematicPick(CoDatabase* database, int32_t select, int32_t keep, int32_t mode) {
  ChCameraStruct* camera = CoDatabaseGetCamera(database);
  if (!camera) return nullptr;
  MakeDiscs();
  pushmatrix();
  ChCameraSetup(camera);
  popmatrix();
  MathMatrix projection;
  MathMatrixCopy(camera->matrix, projection);

  // The current node first, then the selected ones, then the rest: where discs overlap, the
  // node the user works on wins.
  CoNode* current = CoSelectionGetCurrentNode(database);
  CoNode* hit = Shown(current) && HitTest(camera, projection, current) ? current : nullptr;
  const int32_t size = CoDatabaseGetSize(database);
  const bool anySelected = CoSelectionGetNum(database) > 0;
  for (int32_t pass = anySelected ? 0 : 1; pass < 2 && !hit; ++pass) {
    for (int32_t i = 0; i < size && !hit; ++i) {
      CoNode* node = CoDatabaseGetNode(database, i);
      const bool selected = CoNodeCompareFlag(node, SELECTED) != 0;
      if (node == current || selected != (pass == 0) || !Shown(node)) continue;
      if (HitTest(camera, projection, node)) hit = node;
    }
  }

  if (!select) return hit;
  if (!hit) {
    if (!keep) CoSelectionAddPath(database, nullptr, mode);
  } else if (keep && CoNodeCompareFlag(hit, SELECTED)) {
    CoSelectionSetCurrentNode(database, hit);
  } else {
    CoSelectionAddNodePaths(hit, mode);
  }
  return hit;
}

void CoSchematicParentIntersect(CoDatabase* database, const float a[2], const float b[2],
                                CoNode** parent, CoNode** child) {
  if (parent) *parent = nullptr;
  if (child) *child = nullptr;
  if (!database || !a || !b) return;
  // Only links the view shows can be crossed: a stroke over empty space must not find the
  // link into a hidden node, nor one too short to be drawn.
  for (int32_t i = 0; i < CoDatabaseGetSize(database); ++i) {
    CoNode* node = CoDatabaseGetNode(database, i);
    if (!Shown(node)) continue;
    for (int32_t k = 0; k < CoNodeGetNumChildren(node); ++k) {
      bool dashed;
      CoNode* end = LinkEnd(CoNodeGetChild(node, k), &dashed);
      if (!LinkShown(node, end)) continue;
      const float from[2] = {float(node->PosX), float(node->PosY)};
      const float to[2] = {float(end->PosX), float(end->PosY)};
      int32_t touching = 0;
      if (intersectLine(a, b, from, to, &touching) && !touching) {
        if (parent) *parent = node;
        if (child) *child = end;
        return;
      }
    }
  }
}
