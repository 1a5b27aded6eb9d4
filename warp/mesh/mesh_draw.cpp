// Drawing and picking of meshes.
#include "warp/mesh/mesh_draw.h"

#include <cstring>

#include "platform/irisgl/gl.h"
#include "warp/mesh/mesh_curve.h"
#include "warp/mesh/mesh_grid.h"
#include "warp/mesh/mesh_lock.h"
#include "warp/mesh/mesh_render.h"

namespace {

// The pick name of an element: the low 16 bits of its index. An index beyond 16 bits loads 0,
// which no live element has: its low bits would name another element, and the pick would give
// that one instead of none.
void LoadIndex(const MeshElement* element) {
  if (element->index > 0xffff) {
    loadname(0);
    return;
  }
  // An index of 32768 or more turns negative as a short: 40000 is loaded as -25536 and becomes
  // 40000 again when PickFirst reads the word back as unsigned.
  loadname(short(uint16_t(uint32_t(element->index) & 0xffffu)));
}

// The patch's grid when it is up to date and of its mesh's size, else null.
const float* CurrentGrid(MeshPatch* patch) {
  MeshDecimatePatch(patch);
  const MeshMesh* mesh = patch->mesh;
  // Callers index the grid with the mesh's steps, so a grid built for other steps would be read at
  // the wrong points or past its end. A patch still marked modified after the call above is not
  // drawn either.
  if (patch->Fmodified || patch->p_vertices == nullptr || patch->GridS != mesh->PatchStepS ||
      patch->GridT != mesh->PatchStepT)
    return nullptr;
  return patch->p_vertices;
}

// The grid of the locked mesh's patch with the patch's index, when it matches in size.
const float* LockedGrid(MeshPatch* patch, MeshMesh* locked) {
  auto* twin = static_cast<MeshPatch*>(MeshGetLockedGeneric(patch->mesh, locked, patch));
  if (twin == nullptr || twin->type != MESH_PATCH) return nullptr;
  const float* grid = CurrentGrid(twin);
  // CurrentGrid compares the twin with its own mesh alone. Meshes with steps of 10 by 10 and 8 by
  // 8 both pass that test, yet one row and column index cannot serve both grids, so their sizes
  // must also match each other.
  if (grid == nullptr || twin->GridS != patch->GridS || twin->GridT != patch->GridT) return nullptr;
  return grid;
}

// One quadrilateral strip per pair of grid rows; `vertex` sends the point at (row, column).
template <class Vertex>
void Strips(int32_t s, int32_t t, Vertex&& vertex) {
  // With s = 4 and t = 3 this sends two strips of eight points, three quadrilaterals each. Inner
  // rows are sent twice, ending one strip and starting the next; fewer than two rows send nothing.
  for (int32_t r = 1; r < t; ++r) {
    bgnqstrip();
    for (int32_t c = 0; c < s; ++c) {
      vertex(r - 1, c);
      vertex(r, c);
    }
    endqstrip();
  }
}

void PointRectangle(const MeshMesh* mesh, float x, float y, bool outline) {
  // These are half extents: a DrawPointWidth of 3 gives a rectangle 6 units wide, centred on the
  // point.
  const float w = mesh->DrawPointWidth, h = mesh->DrawPointHeight;
  if (outline) rect(x - w, y - h, x + w, y + h);
  else rectf(x - w, y - h, x + w, y + h);
}

// Draws every live element of a list under the mode's selection rule, each with its Fpick
// narrowed to the mode's bit 2 while it is drawn.
template <class Element, class Draw>
void DrawAll(MeshElementList& list, int32_t mode, Draw&& draw) {
  if ((mode & (MESH_DRAW_ALL | MESH_DRAW_PICKED)) == 0) return;
  // MESH_DRAW_ALL alone draws the whole list in plain colours, MESH_DRAW_PICKED alone just the
  // picked elements in their pick colour, and both together the whole list with the picked ones
  // highlighted.
  const bool onlyPicked = (mode & MESH_DRAW_ALL) == 0;
  for (MeshElement* e = list.Head; e != nullptr; e = e->next) {
    auto* element = static_cast<Element*>(e);
    const unsigned picked = element->Fpick;
    if (onlyPicked && !picked) continue;
    // The draw functions choose their colour from Fpick, so it is masked for the call: in mode 1 a
    // picked element goes from 1 to 0, is drawn plain and gets its 1 back below. A draw that did
    // not return normally would lose the selection.
    element->Fpick = picked & ((mode & MESH_DRAW_PICKED) ? 1u : 0u);
    draw(element);
    element->Fpick = picked;
  }
}

void DrawKeyPath(const MeshMesh* mesh, const MeshKey* keys) {
  // Each pair of neighbouring keys gives one cubic Bezier, so n keys draw n - 1 curves, and an
  // empty list or a single key draws none.
  for (const MeshKey* k = keys; k != nullptr && k->next != nullptr; k = k->next) {
    const MeshKey* n = k->next;
    float control[4][3], coefficients[4][3], differences[4][3];
    for (int c = 0; c < 3; ++c) {
      control[0][c] = k->Point[c], control[1][c] = k->OutHandle[c];
      control[2][c] = n->InHandle[c], control[3][c] = n->Point[c];
    }
    MeshBezierCoefficients(coefficients, control);
    MeshForwardDiffSetup(differences, coefficients, mesh->StepSize);
    MeshDrawForwardDiff(mesh->SplineStep, differences);
  }
}

}  // namespace

void MeshDrawPatch(MeshPatch* patch, int32_t mode, MeshMesh* locked) {
  LoadIndex(patch);
  const int32_t dm = mode & MeshDisplayModeBits;
  // The second test clears the lowest set bit: 8 & 7 is 0, so one mode, while 12 & 11 leaves 8, so
  // more than one.
  const bool oneMode = dm != 0 && (dm & (dm - 1)) == 0;
  // A single display mode skips child patches and draws their roots whole; plain drawing skips
  // subdivided patches and draws their children. Either way an area is not drawn by both parent
  // and child.
  if (oneMode ? patch->ChildPatchFlag : patch->ParentPatchFlag) return;
  if (dm != 0 && !oneMode) {
    MeshDiagnostic("You have to select only one display mode.");
    return;
  }
  const float* a = CurrentGrid(patch);
  if (a == nullptr) return;
  const MeshMesh* mesh = patch->mesh;
  const int32_t s = mesh->PatchStepS, t = mesh->PatchStepT;
  // Points lie row by row, three floats each: with s = 5, row 2, column 3 starts at float 3 * (2 *
  // 5 + 3) = 39.
  auto at = [s](const float* grid, int32_t r, int32_t c) { return grid + 3 * (size_t(r) * size_t(s) + size_t(c)); };
  switch (dm) {
    case 0:
      cpack(patch->Fpick ? mesh->PatchPickColor : mesh->PatchColor);
      Strips(s, t, [&](int32_t r, int32_t c) { v3f(at(a, r, c)); });
      return;
    case MESH_DRAW_TEXTURE: {
      if (locked == nullptr) {
        MeshDiagnostic("Texture mode display with no texture mesh");
        return;
      }
      const float* b = LockedGrid(patch, locked);
      if (b == nullptr) return;
      Strips(s, t, [&](int32_t r, int32_t c) {
        // A texture coordinate applies to the vertices sent after it, so it has to precede v3f.
        // The first two floats of the locked point serve as the coordinate.
        t2f(at(b, r, c));
        v3f(at(a, r, c));
      });
      return;
    }
    case MESH_DRAW_RENDER: {
      if (!MeshPatchRenderReady()) {
        MeshDiagnostic("Set parameters for render mode. Use MeshSetPatchRenderMode()");
        return;
      }
      if (locked == nullptr) {
        MeshDiagnostic("Render mode display with no texture mesh");
        return;
      }
      const float* b = LockedGrid(patch, locked);
      if (b == nullptr) return;
      // A grid of s by t points has (s - 1) * (t - 1) cells. Corners go round the cell in the same
      // order for both grids, so the first four arguments pair up with the last four.
      for (int32_t r = 1; r < t; ++r)
        for (int32_t c = 0; c + 1 < s; ++c)
          MeshRenderPatchCell(at(a, r - 1, c), at(a, r - 1, c + 1), at(a, r, c + 1), at(a, r, c),
                              at(b, r - 1, c), at(b, r - 1, c + 1), at(b, r, c + 1), at(b, r, c));
      return;
    }
    default: {  // x or y interpolation: the locked mesh's x or y in place of z
      const bool x = dm == MESH_DRAW_XINTERP;
      if (locked == nullptr) {
        MeshDiagnostic(x ? "X interpolation mode display with no interpolation mesh"
                         : "Y interpolation mode display with no interpolation mesh");
        return;
      }
      const float* b = LockedGrid(patch, locked);
      if (b == nullptr) return;
      Strips(s, t, [&](int32_t r, int32_t c) {
        const float* p = at(a, r, c);
        // With (2, 3, 0) here and (7, 9, 0) in the locked grid, x mode sends (2, 3, 7) and y mode
        // (2, 3, 9).
        const float point[3] = {p[0], p[1], at(b, r, c)[x ? 0 : 1]};
        v3f(point);
      });
      return;
    }
  }
}

void MeshDrawSpline(MeshSpline* spline) {
  LoadIndex(spline);
  const MeshMesh* mesh = spline->mesh;
  cpack(spline->Fpick          ? mesh->SplinePickColor
        : spline->InteriorFlag ? mesh->SplineInteriorColor
                               : mesh->SplineColor);
  // The differences are kept in the spline, so a change of its shape must set Fmodified or the old
  // curve is drawn.
  if (spline->Fmodified) MeshSplineForwardDiff(spline);
  MeshDrawForwardDiff(mesh->SplineStep, spline->ForwardDiff);
}

void MeshDrawVertex(const MeshVertex* vertex) {
  LoadIndex(vertex);
  const MeshMesh* mesh = vertex->mesh;
  cpack(vertex->Fpick ? mesh->VertexPickColor : mesh->VertexColor);
  PointRectangle(mesh, vertex->Point[0], vertex->Point[1], vertex->ParametricFlag != 0);
}

void MeshDrawTangent(const MeshTangent* tangent, int32_t withLine) {
  LoadIndex(tangent);
  const MeshMesh* mesh = tangent->mesh;
  cpack(tangent->Fpick ? mesh->TangentPickColor : mesh->TangentColor);
  // The line is drawn under the handle's pick name, so a hit on the line picks the handle.
  if (withLine != 0 && tangent->Vertex != nullptr) {
    bgnline();
    v2f(tangent->Point);
    v2f(tangent->Vertex->Point);
    endline();
  }
  PointRectangle(mesh, tangent->Point[0], tangent->Point[1], tangent->AutoTangentFlag != 0);
}

void MeshDrawAllPatches(MeshMesh* mesh, int32_t mode, MeshMesh* locked) {
  DrawAll<MeshPatch>(mesh->patches, mode, [&](MeshPatch* p) { MeshDrawPatch(p, mode, locked); });
}

void MeshDrawAllSplines(MeshMesh* mesh, int32_t mode) {
  DrawAll<MeshSpline>(mesh->splines, mode, [](MeshSpline* s) { MeshDrawSpline(s); });
}

void MeshDrawAllVertices(MeshMesh* mesh, int32_t mode) {
  DrawAll<MeshVertex>(mesh->vertices, mode, [](MeshVertex* v) { MeshDrawVertex(v); });
}

void MeshDrawAllTangents(MeshMesh* mesh, int32_t mode) {
  // Bit 4 means the handle line here but texture mode in MeshDrawPatch, so a mode word has to be
  // built for the kind of element it draws.
  const int32_t withLine = mode & MESH_DRAW_TANGENT_LINE;
  DrawAll<MeshTangent>(mesh->tangents, mode,
                       [withLine](MeshTangent* t) { MeshDrawTangent(t, withLine); });
}

void MeshDrawAllKeyCurves(MeshMesh* mesh) {
  cpack(0xff44bbbbu);
  for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next)
    DrawKeyPath(mesh, static_cast<MeshVertex*>(e)->KeyList);
  for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next)
    DrawKeyPath(mesh, static_cast<MeshTangent*>(e)->KeyList);
}

// Picking.

namespace {

constexpr int32_t PickBufferWords = 500;

void LoadPickMatrix() {
  Matrix m;
  memcpy(m, MeshPickMatrix, sizeof m);
  loadmatrix(m);
}

// Draws the elements under pick mode and gives the live element of the kind named by the
// first hit, or none.
template <class Draw>
MeshElement* PickFirst(MeshMesh* mesh, int32_t kind, Draw&& draw) {
  short buffer[PickBufferWords] = {};
  pick(buffer, PickBufferWords);
  // The matrix is loaded after pick and again after endpick, so both the pick drawing and whatever
  // is drawn next start from the one MeshSetPickMatrix stored.
  LoadPickMatrix();
  draw();
  // endpick returns a negative count on overflow, which is why the test below is for 0 and not for
  // less than 1.
  const int32_t hits = endpick(buffer);
  LoadPickMatrix();
  // An overflowing buffer still holds the first record; a record without names names nothing.
  if (hits == 0 || buffer[0] < 1) return nullptr;
  // The buffer holds names as signed words; read back unsigned, they give every index up to
  // 0xffff that LoadIndex names.
  const int32_t name = uint16_t(buffer[1]);
  // Name 0, loaded for an index too large to name, matches nothing here and ends in the report and
  // null.
  for (MeshElement* e = MeshKindList(mesh, kind)->Head; e != nullptr; e = e->next)
    if (e->index == name) return e;
  MeshDiagnostic("No entry is found for pick index?????");
  return nullptr;
}

}  // namespace

void MeshSetPickMatrix(const float matrix[16]) { memcpy(MeshPickMatrix, matrix, sizeof MeshPickMatrix); }

void MeshSetPickSize(int32_t width, int32_t height) { picksize(short(width), short(height)); }

// No locked mesh is passed, so a texture, render or interpolation bit in mode leaves nothing drawn
// to hit. Without MESH_DRAW_ALL or MESH_DRAW_PICKED nothing is drawn either, and the result is
// null.
MeshPatch* MeshPickPatch(MeshMesh* mesh, int32_t mode) {
  return static_cast<MeshPatch*>(
      PickFirst(mesh, MESH_PATCH, [&] { MeshDrawAllPatches(mesh, mode, nullptr); }));
}

MeshSpline* MeshPickSpline(MeshMesh* mesh, int32_t mode) {
  return static_cast<MeshSpline*>(
      PickFirst(mesh, MESH_SPLINE, [&] { MeshDrawAllSplines(mesh, mode); }));
}

MeshVertex* MeshPickVertex(MeshMesh* mesh, int32_t mode) {
  return static_cast<MeshVertex*>(
      PickFirst(mesh, MESH_VERTEX, [&] { MeshDrawAllVertices(mesh, mode); }));
}

MeshTangent* MeshPickTangent(MeshMesh* mesh, int32_t mode) {
  return static_cast<MeshTangent*>(
      PickFirst(mesh, MESH_TANGENT, [&] { MeshDrawAllTangents(mesh, mode); }));
}

void MeshSetPickGeneric(MeshElement* element, int32_t on) {
  const unsigned bit = unsigned(on) & 1u;
  switch (element->type) {
    case MESH_PATCH: static_cast<MeshPatch*>(element)->Fpick = bit; break;
    case MESH_SPLINE: static_cast<MeshSpline*>(element)->Fpick = bit; break;
    case MESH_VERTEX: static_cast<MeshVertex*>(element)->Fpick = bit; break;
    case MESH_TANGENT: static_cast<MeshTangent*>(element)->Fpick = bit; break;
    default: break;
  }
}

int32_t MeshInquirePickGeneric(const MeshElement* element) {
  switch (element->type) {
    case MESH_PATCH: return static_cast<const MeshPatch*>(element)->Fpick;
    case MESH_SPLINE: return static_cast<const MeshSpline*>(element)->Fpick;
    case MESH_VERTEX: return static_cast<const MeshVertex*>(element)->Fpick;
    case MESH_TANGENT: return static_cast<const MeshTangent*>(element)->Fpick;
    default: MeshDiagnostic("Internal Error : Invalid Mesh Element type"); return 0;
  }
}

void MeshSetPickAll(MeshMesh* mesh, int32_t kind, int32_t on) {
  // Kinds without a pick flag are refused here with a report; MeshSetPickGeneric would pass over
  // their elements silently.
  if (kind != MESH_PATCH && kind != MESH_SPLINE && kind != MESH_VERTEX && kind != MESH_TANGENT) {
    MeshDiagnostic("Internal Error : Invalid Mesh Element type");
    return;
  }
  for (MeshElement* e = MeshKindList(mesh, kind)->Head; e != nullptr; e = e->next)
    MeshSetPickGeneric(e, on);
}
