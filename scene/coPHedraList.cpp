// The polyhedra-list node: the shared list body over polyhedra.
#include "scene/coPHedraList.h"

#include "render/gePHedron.h"
#include "scene/coGeometryList.h"

namespace {

// Binds the shared list body to polyhedra: the constants choose its options and the static
// functions are the per-item hooks it can call. The public functions at the end hold no list logic
// of their own; they look the list up through Polys or set plain fields.
struct PolyTraits {
  using Record = CoPHList;
  using Item = gePHedron;
  static constexpr int32_t Type = CO_NODE_PHLIST;
  static constexpr const char* Keyword = "Polyhedron";
  static constexpr float Ambient = 0;
  static constexpr bool CopiesScreenSubdiv = true;
  static constexpr bool HasVisibility = true;
  static constexpr bool HasShadow = true;

  static void Dispose(gePHedron* ph) { gePHedronDispose(ph); }
  static gePHedron* Copy(const gePHedron* ph) { return gePHedronCopy(ph); }
  static gePHedron* Read(FILE* file) { return gePHedronRead(file); }
  static void Write(FILE* file, gePHedron* ph) { gePHedronWrite(file, ph); }
  // The writer writes nothing for a polyhedron without vertices or polygons.
  static bool Writable(const gePHedron* ph) {
    return ph && ph->numVertices != 0 && ph->numPolygons != 0;
  }
  static void UseShading(gePHedron* ph, int32_t on) { gePHedronUseShading(ph, on); }
  static void Outline(gePHedron* ph) { gePHedronRenderOutline(ph); }
  // Cylinder coordinates are generated per polyhedron before it is drawn; the polyhedron
  // takes the per-vertex, generated and sphere-map switches.
  static void Render(CoTextureEntry* entry, gePHedron* ph, const int32_t params[3],
                     bool accurate) {
    // The pointers start null so that anything the two getters leave unset is caught by the test
    // below.
    MathVector* vertices = nullptr;
    int32_t n = 0;
    gePHedronGetVertices(ph, &vertices, &n);
    float(**uvs)[2] = nullptr;
    int32_t* uvCount = nullptr;
    int32_t* uvValid = nullptr;
    MathMatrix* uvMatrix = nullptr;
    gePHedronGetGenUvs(ph, &uvs, &uvCount, &uvValid, &uvMatrix);
    // Generation needs all five results, since uvMatrix is dereferenced in the call. If one is
    // missing, the polyhedron is still drawn, just without this step.
    if (vertices && uvs && uvCount && uvValid && uvMatrix)
      CoTextureGenCoordinates(entry, reinterpret_cast<const float(*)[3]>(vertices), n, uvs,
                              uvCount, uvValid, *uvMatrix);
    if (accurate) {
      gePHedronRenderAccurate(ph, params[0], params[1], params[2]);
    } else {
      gePHedronRender(ph, params[0], params[1], params[2]);
    }
  }
  // A selected list shows the bounding box of all its polyhedra, unless icons are off.
  static void Highlight(CoNode* node, CoPHList* list, uint32_t colour) {
    // An empty list has to stop here: min and max would stay zero and a box of no size would be
    // drawn at the origin.
    if (CoNodeCompareFlag(node, NO_ICON) || list->count == 0) return;
    MathVector min{}, max{};
    gePHedronListBoundingBox(list->items, list->count, &min, &max);
    linesmooth(cogeometrylist::SmoothLines);
    blendfunction(BF_SA, BF_MSA);
    cpack(colour);
    geDisplayBox(min, max);
    // Puts back plain overwriting and unsmoothed lines, so that the blending set for the box does
    // not carry over into later drawing.
    blendfunction(BF_ONE, BF_ZERO);
    linesmooth(0);
  }
};

using Polys = cogeometrylist::List<PolyTraits>;

}  // namespace

CoNode* CoPHListAllocate(CoDatabase* database, const char* name) {
  return Polys::Allocate(database, name);
}

CoPHList* CoPHListGet(CoNode* node) { return Polys::Get(node); }

void CoPHListAddOnePolyhedron(CoNode* node, gePHedron* polyhedron) {
  // Append takes an array, so the address of the parameter serves as an array of one.
  if (CoPHList* list = Polys::Get(node); list && polyhedron) Polys::Append(list, &polyhedron, 1);
}

void CoPHListAddListPolyhedra(CoNode* node, gePHedron** polyhedra, int32_t n) {
  if (CoPHList* list = Polys::Get(node)) Polys::Append(list, polyhedra, n);
}

void CoPHListSetListPolyhedra(CoNode* node, gePHedron** polyhedra, int32_t n) {
  CoPHList* list = Polys::Get(node);
  if (!list) return;
  // Clear disposes the polyhedra held before Append reads the array, so the array must not be the
  // list's own items or name a polyhedron still in it.
  Polys::Clear(list);
  Polys::Append(list, polyhedra, n);
}

void CoPHListSetImage(CoPHList* list, int32_t image) {
  if (list) list->image = image;
}

void CoPHListSetLayer(CoPHList* list, int32_t layer) {
  if (list) list->layer = layer;
}

// A null list gives -1, the same index CoNodeReadLayer returns for a written 0, meaning no layer.
int32_t CoPHListGetLayer(const CoPHList* list) { return list ? list->layer : -1; }

int32_t CoPHListGetRenderScreenSubdiv(const CoPHList* list) {
  return list ? list->screenSubdiv : 0;
}

void CoPHListSetRenderScreenSubdiv(CoPHList* list, int32_t on) {
  // Stored as 0 or 1 whatever the caller passes: 5 becomes 1.
  if (list) list->screenSubdiv = on ? 1 : 0;
}

// Takes the list, not the node, so a caller fetches it with CoPHListGet first.
void CoPHListSetAttribute(CoPHList* list, int32_t code, float value, int32_t autoKey,
                          float frame) {
  Polys::SetAttribute(list, code, value, autoKey, frame);
}

float CoPHListGetAttribute(CoPHList* list, int32_t code) {
  return Polys::GetAttribute(list, code);
}

void CoPHListDefineMaterial(CoPHList* list) { Polys::DefineMaterial(list); }
