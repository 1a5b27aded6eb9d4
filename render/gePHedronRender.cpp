// Immediate-mode drawing of polyhedra: filled polygons, the accurate shaded form through the
// adaptive drawing, outlines from the polygons or the edge list, and the bounding box. The
// material, the concave state and texture generation are issued only when they change from
// one polygon to the next.
#include <cstdint>
#include <initializer_list>

#include "channels/fast_sqrt.h"
#include "platform/irisgl/gl.h"
#include "render/gePHedron.h"
#include "render/gePHedronUtil.h"
#include "render/geRender.h"

// Sends polyhedra to IRIS GL while remembering the state last issued. A fill runs Prepare once,
// which rebuilds stale vertex normals and binds a shared material, then PolygonState ahead of each
// polygon's vertices, and finally Restore, so later drawing finds texture generation off and the
// default concave mode. Corner normals and uvs come from lookups that answer null when absent;
// direct drawing then sends nothing and GL's current value stays in force. The outline over
// distinct edges bypasses this and reads the edge list. Both globals below affect every polyhedron
// drawn.
int32_t defaultConcaveMode = 0;
int32_t showVertexNormals = 0;

namespace {

// The graphics state of one drawing call.
struct Pass {
  gePHedron* ph;
  bool shading;
  bool subMaterials;
  bool textured;
  bool generated;
  // Needed beside the material number because 0 is also a possible first material; without the
  // flag that first bind would be skipped.
  bool materialBound = false;
  int32_t material = 0;
  // Taken as the mode GL is already in; nothing is issued when a pass starts.
  int32_t concave = defaultConcaveMode;
  bool texgenOn = false;
};

// lmbind takes a short, so only the low 16 bits survive: 70000 binds 4464.
void BindMaterial(int32_t material) { lmbind(MATERIAL, short(material & 0xffff)); }

void Texgen(int32_t mode) {
  texgen(TX_S, mode, nullptr);
  texgen(TX_T, mode, nullptr);
}

// Generated uvs are indexed by vertex, so there must be at least one per vertex.
bool HasGeneratedUvs(const gePHedron* ph) {
  return ph->genUvs && ph->genUvCount >= ph->numVertices;
}

// Steps common to the fills and the polygon outline: normals, texturing, the single material.
Pass Prepare(gePHedron* ph, bool normals, bool textured, bool generated) {
  // The dirty flag is cleared only when the normals are rebuilt, so a pass that needs none leaves
  // the work to a later one.
  if (normals && (ph->info & USE_VERTEX_NORMALS) && ph->normalsDirty) {
    gePHedronSetVertexNormals(ph);
    ph->normalsDirty = 0;
  }
  // Too few generated uvs turn texturing off for the whole pass: 8 vertices with a genUvCount of 6
  // are drawn untextured.
  Pass pass{ph, ph->useShading != 0, (ph->info & HAS_SUB_MATERIALS) != 0,
            textured && (!generated || HasGeneratedUvs(ph)), generated};
  if (pass.shading && !pass.subMaterials) BindMaterial(ph->singleMaterial);
  return pass;
}

void PolygonMaterial(Pass& pass, const gePolygon* p) {
  if (!pass.shading || !pass.subMaterials) return;
  // Zero or negative means the polyhedron's own material. With singleMaterial 4, polygons of 0, 7,
  // 7, 0 bind 4, 7, 4: three calls for four polygons.
  const int32_t m = p->material > 0 ? p->material : pass.ph->singleMaterial;
  if (pass.materialBound && m == pass.material) return;
  BindMaterial(m);
  pass.material = m;
  pass.materialBound = true;
}

// The polygon's uv index list while texturing, or null.
const int32_t* PolygonState(Pass& pass, const gePolygon* p) {
  PolygonMaterial(pass, p);
  // Must run before bgnpolygon, as concave and texgen are not allowed between begin and end.
  // Without shape hints the polygon's concave field is ignored here.
  if ((pass.ph->info & HAS_SHAPE_HINTS) && p->concave != pass.concave) {
    concave(p->concave);
    pass.concave = p->concave;
  }
  if (!pass.textured) return nullptr;
  const int32_t* uvs = pass.generated ? p->vertexIdx : p->uvIdx;
  // Generation stands in exactly for the polygons without their own coordinates.
  const bool generate = uvs == nullptr;
  // Polygons with, without and with coordinates switch generation on before the second and off
  // before the third.
  if (generate != pass.texgenOn) {
    Texgen(generate ? TG_ON : TG_OFF);
    pass.texgenOn = generate;
  }
  return uvs;
}

void Restore(Pass& pass) {
  if (pass.texgenOn) Texgen(TG_OFF);
  pass.texgenOn = false;
  if (pass.concave != defaultConcaveMode) concave(defaultConcaveMode);
  pass.concave = defaultConcaveMode;
}

// A missing list, a negative index or one past the array all give null.
const float* VertexNormal(const gePHedron* ph, const gePolygon* p, int32_t k) {
  const int32_t i = p->normalIdx ? p->normalIdx[k] : -1;
  return i >= 0 && i < ph->numVertexNormals ? &ph->vertexNormals[i].x : nullptr;
}

const float* Uv(const Pass& pass, const int32_t* uvs, int32_t k) {
  if (!uvs) return nullptr;
  const gePHedron* ph = pass.ph;
  const int32_t i = uvs[k];
  if (pass.generated) return i >= 0 && i < ph->genUvCount ? ph->genUvs[i] : nullptr;
  return i >= 0 && i < ph->numVertexUvs ? ph->vertexUvs[i] : nullptr;
}

// The index is not range-checked, unlike those of normals and uvs, so the corners must name
// existing vertices. The result is read as three consecutive floats.
const float* Vertex(const gePHedron* ph, const gePolygon* p, int32_t k) {
  return &ph->vertices[p->vertexIdx[k]].x;
}

void Normal(const float* n) {
  if (n) n3f(n);
}

// Splits the polygon into one triangle per side around its averaged centre. Requires at least one
// corner, because the sums are divided by n.
void Fan(const Pass& pass, const gePolygon* p, const int32_t* uvs) {
  const gePHedron* ph = pass.ph;
  const int32_t n = p->outNvert;
  float centre[3] = {0, 0, 0}, normal[3] = {0, 0, 0}, uv[2] = {0, 0};
  bool normals = true, textured = uvs != nullptr;
  for (int32_t k = 0; k < n; ++k) {
    const float* v = Vertex(ph, p, k);
    const float* vn = VertexNormal(ph, p, k);
    const float* t = Uv(pass, uvs, k);
    for (int i = 0; i < 3; ++i) centre[i] += v[i];
    if (vn)
      for (int i = 0; i < 3; ++i) normal[i] += vn[i];
    // One corner without a normal drops normals for the whole fan, since the centre's average
    // would be incomplete; uvs follow the same rule.
    normals = normals && vn;
    if (t) uv[0] += t[0], uv[1] += t[1];
    textured = textured && t;
  }
  for (int i = 0; i < 3; ++i) centre[i] /= float(n);
  uv[0] /= float(n), uv[1] /= float(n);
  const float length = MathSqrtf(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  // Opposed normals can cancel out; a sum this short is left as it is rather than divided by
  // nearly zero.
  if (length > 0.0001f)
    for (int i = 0; i < 3; ++i) normal[i] /= length;
  // Starting at the last corner closes the ring: five corners give sides 4-0, 0-1, 1-2, 2-3 and
  // 3-4, all in the polygon's own winding.
  int32_t previous = n - 1;
  for (int32_t k = 0; k < n; ++k) {
    geRenderTriangle(Vertex(ph, p, previous), Vertex(ph, p, k), centre,
                     normals ? VertexNormal(ph, p, previous) : nullptr,
                     normals ? VertexNormal(ph, p, k) : nullptr, normals ? normal : nullptr,
                     textured ? Uv(pass, uvs, previous) : nullptr,
                     textured ? Uv(pass, uvs, k) : nullptr, textured ? uv : nullptr);
    previous = k;
  }
}

}  // namespace

void gePHedronRender(gePHedron* ph, int32_t textured, int32_t generatedUvs, int32_t lit) {
  if (!ph) return;
  // lit alone sends normals but binds no material, which depends on useShading.
  const bool lighting = lit || ph->useShading;
  Pass pass = Prepare(ph, lighting, textured, generatedUvs);
  const bool polygonNormals = lighting && (ph->info & USE_POLYG_NORMALS);
  const bool vertexNormals = lighting && (ph->info & USE_VERTEX_NORMALS);
  for (int32_t i = 0; i < ph->numPolygons; ++i) {
    const gePolygon* p = ph->polygons[i];
    const int32_t* uvs = PolygonState(pass, p);
    if (polygonNormals) n3f(&p->normal.x);
    bgnpolygon();
    for (int32_t k = 0; k < p->outNvert; ++k) {
      // Normal and uv must precede v3f, which takes the current values. A corner without a normal
      // keeps the previous corner's, or the polygon normal if it comes first.
      if (vertexNormals) Normal(VertexNormal(ph, p, k));
      if (const float* t = Uv(pass, uvs, k)) t2f(t);
      v3f(Vertex(ph, p, k));
    }
    endpolygon();
  }
  Restore(pass);
  if (showVertexNormals && (ph->info & USE_VERTEX_NORMALS)) {
    cpack(0xffffffffu);
    for (int32_t i = 0; i < ph->numPolygons; ++i) {
      const gePolygon* p = ph->polygons[i];
      for (int32_t k = 0; k < p->outNvert; ++k) {
        const float* v = Vertex(ph, p, k);
        const float* n = VertexNormal(ph, p, k);
        if (!n) continue;
        const float tip[3] = {v[0] + n[0], v[1] + n[1], v[2] + n[2]};
        bgnline();
        v3f(v);
        v3f(tip);
        endline();
      }
    }
  }
}

void gePHedronRenderAccurate(gePHedron* ph, int32_t textured, int32_t generatedUvs, int32_t lit) {
  if (!ph) return;
  // Returns before geRenderInit, so the init and exit calls stay paired.
  if (!ph->useShading) {
    gePHedronRender(ph, textured, generatedUvs, lit);
    return;
  }
  geRenderInit();
  Pass pass = Prepare(ph, true, textured, generatedUvs);
  const bool vertexNormals = (ph->info & USE_VERTEX_NORMALS) != 0;
  for (int32_t i = 0; i < ph->numPolygons; ++i) {
    const gePolygon* p = ph->polygons[i];
    const int32_t* uvs = PolygonState(pass, p);
    if (ph->info & USE_POLYG_NORMALS) n3f(&p->normal.x);
    const int32_t n = p->outNvert;
    if (vertexNormals && (n == 3 || n == 4)) {
      const float* v[4];
      const float* vn[4];
      const float* t[4];
      for (int32_t k = 0; k < n; ++k) {
        v[k] = Vertex(ph, p, k);
        vn[k] = VertexNormal(ph, p, k);
        t[k] = Uv(pass, uvs, k);
      }
      if (n == 3)
        geRenderTriangle(v[0], v[1], v[2], vn[0], vn[1], vn[2], t[0], t[1], t[2]);
      else
        geRenderQuadriliteral(v[0], v[1], v[2], v[3], vn[0], vn[1], vn[2], vn[3], t[0], t[1],
                              t[2], t[3]);
    } else if (vertexNormals && n > 0 && !p->concave) {
      // The corner average lies inside a convex outline, so the triangles do not overlap.
      Fan(pass, p, uvs);
    } else if (vertexNormals) {
      // Concave polygons of five or more corners come here undivided, as their average can fall
      // outside the outline.
      bgnpolygon();
      for (int32_t k = 0; k < n; ++k) {
        Normal(VertexNormal(ph, p, k));
        v3f(Vertex(ph, p, k));
      }
      endpolygon();
    } else {
      bgnpolygon();
      for (int32_t k = 0; k < n; ++k) {
        if (const float* t = Uv(pass, uvs, k)) t2f(t);
        v3f(Vertex(ph, p, k));
      }
      endpolygon();
    }
  }
  Restore(pass);
  geRenderExit();
}

// A side shared by two polygons is drawn twice: a cube's 12 edges become 24 segments. Calling
// PolygonMaterial directly leaves concave mode and texture generation untouched, so no Restore is
// needed.
void gePHedronRenderEdgesOnTheFly(gePHedron* ph) {
  if (!ph) return;
  const bool shading = ph->useShading != 0;
  const bool vertexNormals = shading && (ph->info & USE_VERTEX_NORMALS);
  Pass pass{ph, false, false, false, false};
  if (shading) pass = Prepare(ph, vertexNormals, false, false);
  for (int32_t i = 0; i < ph->numPolygons; ++i) {
    const gePolygon* p = ph->polygons[i];
    if (shading) {
      PolygonMaterial(pass, p);
      if (ph->info & USE_POLYG_NORMALS) n3f(&p->normal.x);
    }
    bgnclosedline();
    for (int32_t k = 0; k < p->outNvert; ++k) {
      if (vertexNormals) Normal(VertexNormal(ph, p, k));
      v3f(Vertex(ph, p, k));
    }
    endclosedline();
  }
}

void gePHedronRenderOutline(gePHedron* ph) {
  if (!ph) return;
  if (!(ph->info & USE_DISTINCT_EDGES)) {
    gePHedronRenderEdgesOnTheFly(ph);
    return;
  }
  // The list must be current before the loop, which trusts its vertex indices.
  if (ph->edgesDirty) {
    gePHedronMakeEdgeList(ph);
    ph->edgesDirty = 0;
  }
  const bool shading = ph->useShading != 0;
  if (shading) {
    if (!(ph->info & HAS_SUB_MATERIALS)) BindMaterial(ph->singleMaterial);
    else if (ph->numPolygons > 0) BindMaterial(ph->polygons[0]->material);
  }
  for (int32_t e = 0; e < ph->numEdges; ++e) {
    const geEdge& edge = ph->edges[e];
    bgnline();
    // An edge without a valid first polygon keeps the normal sent before it.
    if (shading && edge.firstPolygon >= 0 && edge.firstPolygon < ph->numPolygons)
      n3f(&ph->polygons[edge.firstPolygon]->normal.x);
    v3f(&ph->vertices[edge.firstVertex].x);
    v3f(&ph->vertices[edge.secondVertex].x);
    endline();
  }
}

void geDisplayBox(MathVector min, MathVector max) {
  auto line = [](float x0, float y0, float z0, float x1, float y1, float z1) {
    const float a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
    bgnline();
    v3f(a);
    v3f(b);
    endline();
  };
  // Two loops of four sides, at min.x and max.x, plus the four lines along x below make the 12
  // edges.
  for (const float x : {min.x, max.x}) {
    const float corners[4][3] = {
        {x, min.y, min.z}, {x, max.y, min.z}, {x, max.y, max.z}, {x, min.y, max.z}};
    bgnclosedline();
    for (const auto& c : corners) v3f(c);
    endclosedline();
  }
  line(min.x, min.y, min.z, max.x, min.y, min.z);
  line(min.x, min.y, max.z, max.x, min.y, max.z);
  line(min.x, max.y, min.z, max.x, max.y, min.z);
  line(min.x, max.y, max.z, max.x, max.y, max.z);
}

void gePHedronDisplayBoundingBox(gePHedron* ph) {
  MathVector min, max;
  // min and max are read only after the box call succeeds; otherwise nothing is drawn.
  if (ph && gePHedronBoundingBox(ph, &min, &max)) geDisplayBox(min, max);
}

void gePHedronShowVertexNormals(int32_t on) { showVertexNormals = on; }

// Issues no GL call; later passes start from this value and Restore returns to it.
void gePHedronSetDefaultConcaveMode(int32_t mode) { defaultConcaveMode = mode; }
