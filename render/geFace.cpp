// The face record, its token block, editing and drawing. The reader keeps the block being
// read in module state (the token loop's handler takes no context); its arrays grow with the
// curves actually read, so the counts alone make no large allocation.
#include "render/geFace.h"

#include <cstdlib>
#include <cstring>

#include "platform/irisgl/gl.h"
#include "render/geArray.h"
#include "render/geCurve.h"

namespace {

constexpr int32_t kReadInitialCurves = 64;

// Each array grows against its own copy of the room, and capacity changes only once both have
// grown. If the second fails, capacity still gives the smaller room, which both arrays have.
bool Grow(geFace* face, int32_t needed, int32_t step) {
  int32_t idRoom = face->capacity;
  if (!geGrowArray(face->curveIds, idRoom, needed, step)) return false;
  int32_t curveRoom = face->capacity;
  if (!geGrowArray(face->curves, curveRoom, needed, step)) return false;
  face->capacity = curveRoom;
  return true;
}

// Every change of shape ends here; the null pointer makes the next drawing triangulate again
// through Mesh.
void DropMesh(geFace* face) {
  geTMeshDispose(face->mesh);
  face->mesh = nullptr;
}

int32_t CurveCount(const geFace* face) { return face->numOutlines + face->numHoles; }

// The handler's index is a position in this table, so the order must match FaceKeyword.
const char* const FaceKeywords[] = {"NumOutlines", "NumHoles", "Material", "Curve", "FaceEnd",
                                    nullptr};
enum FaceKeyword { kNumOutlines, kNumHoles, kMaterial, kCurve, kFaceEnd };

struct FaceReadState {
  geFace* face = nullptr;
  int32_t outlines = 0;
  int32_t holes = 0;
  // The face's own counts stay 0 during reading, so only this tells how many curves a failed read
  // must dispose.
  int32_t curves = 0;  // curves read
};
FaceReadState faceRead;

// Summed in 64 bits, because two counts that each fit an int32_t can overflow it together.
int64_t Expected() { return int64_t(faceRead.outlines) + faceRead.holes; }

// Runs at the first Material or Curve, which fixes the counts from then on. Room is the smaller of
// the announced total and 64: 3 curves get 3 entries, 5000 get 64 and the rest as they arrive.
bool EnsureFace() {
  if (faceRead.face) return true;
  const int64_t n = Expected();
  faceRead.face = geFaceCreate(int32_t(n < kReadInitialCurves ? n : kReadInitialCurves));
  return faceRead.face != nullptr;
}

// Returns 0 to go on, 1 at the end of the block and -1 to fail; geFaceRead accepts nothing but 1.
int FaceKeywordHandler(FILE* file, int index) {
  switch (index) {
    case kNumOutlines:
    case kNumHoles: {
      // The counts size the face: they must come before it is made.
      int32_t& count = index == kNumOutlines ? faceRead.outlines : faceRead.holes;
      // ChGetInt stores the count before Expected is evaluated, so the sum includes it: 2147483647
      // outlines followed by 1 hole is refused here.
      return !faceRead.face && ChGetInt(file, &count) && count >= 0 && Expected() <= INT32_MAX
                 ? 0
                 : -1;
    }
    case kMaterial:
      if (!EnsureFace()) return -1;
      return ChGetInt(file, &faceRead.face->material) ? 0 : -1;
    case kCurve: {
      if (!EnsureFace()) return -1;
      geFace* face = faceRead.face;
      const int32_t at = faceRead.curves;
      if (at >= Expected()) return -1;
      // The step is the present room, so 64 entries become 128 and long lists are not moved for
      // every few curves.
      if (at >= face->capacity && !Grow(face, at + 1, face->capacity > 0 ? face->capacity : 16)) {
        fprintf(stderr, "Cannot allocate memory for Outline pointer array\n");
        return -1;
      }
      CurveStruct* curve = geCurveRead(file);
      if (!curve) return -1;
      // Stored and counted only after a successful read, so the first faceRead.curves entries are
      // all curves to dispose on failure.
      face->curves[at] = curve;
      face->curveIds[at] = at;
      ++faceRead.curves;
      return 0;
    }
    case kFaceEnd: return 1;
    default: return 0;
  }
}

// Leaves the pointers and the face's counts as they are; a caller that goes on to geFaceDispose
// must have the counts at 0, or the curves are disposed twice.
void DisposeCurves(geFace* face, int32_t n) {
  for (int32_t i = 0; i < n; ++i) geCurveDispose(face->curves[i]);
}

bool Editable(const geFace* face) { return face && (face->info & (BEING_EDITED | BEING_BUILT)); }

using MeshDraw = void (*)(const geTMesh*, int32_t, int32_t);

// The mesh, built when the face has none.
geTMesh* Mesh(geFace* face) {
  if (face->mesh) return face->mesh;
  geTMesh* mesh = geFaceGenerateTMesh(face);
  if (!mesh) {
    fprintf(stderr, "Cannot generate TMesh for face\n");
    return nullptr;
  }
  // The setters reach only a mesh that exists, so a new one has to take over the face's current
  // values.
  geTMeshSetMaterial(mesh, face->material);
  geTMeshUseShading(mesh, face->useShading);
  // Attached before the normal is computed, since geFaceComputeNormal works on face->mesh and does
  // nothing without it.
  face->mesh = mesh;
  geFaceComputeNormal(face);
  geTMeshAddInfo(mesh, USE_SINGLE_NORMAL);
  return mesh;
}

void Draw(geFace* face, int32_t texgenOn, int32_t forceNormal, MeshDraw draw) {
  if (!face) return;
  if (geTMesh* mesh = Mesh(face)) draw(mesh, texgenOn, forceNormal);
}

}  // namespace

geFace* geFaceCreate(int32_t capacity) {
  auto* face = static_cast<geFace*>(calloc(1, sizeof(geFace)));
  if (!face) {
    fprintf(stderr, "Cannot allocate memory for new face structure\n");
    return nullptr;
  }
  if (capacity < 0) capacity = 0;
  if (capacity > 0) {
    face->curves = static_cast<CurveStruct**>(calloc(size_t(capacity), sizeof(CurveStruct*)));
    if (!face->curves) {
      fprintf(stderr, "Cannot allocate memory for Outline pointer array\n");
      free(face);
      return nullptr;
    }
    face->curveIds = static_cast<int32_t*>(calloc(size_t(capacity), sizeof(int32_t)));
    if (!face->curveIds) {
      fprintf(stderr, "Cannot allocate memory for crv_id array\n");
      free(face->curves);
      free(face);
      return nullptr;
    }
  }
  face->capacity = capacity;
  // Ids are handed out by incrementing this first, so the first curve gets id 0.
  face->lastId = -1;
  return face;
}

void geFaceDispose(geFace* face) {
  if (!face) return;
  DisposeCurves(face, CurveCount(face));
  geTMeshDispose(face->mesh);
  free(face->curves);
  free(face->curveIds);
  free(face);
}

// The copy owns copies of the curves but gets no mesh, and builds its own when first drawn. Ids
// and info carry over, so an id names the same curve in both, and a copy of a face open for
// editing is open too.
geFace* geFaceCopy(const geFace* face) {
  if (!face) return nullptr;
  const int32_t n = CurveCount(face);
  geFace* copy = geFaceCreate(n);
  if (!copy) return nullptr;
  for (int32_t i = 0; i < n; ++i) {
    copy->curves[i] = geCurveCopy(face->curves[i]);
    if (!copy->curves[i]) {
      // Only the i curves already copied exist; with the counts at 0, geFaceDispose then frees
      // just the arrays and the record.
      DisposeCurves(copy, i);
      copy->numOutlines = copy->numHoles = 0;
      geFaceDispose(copy);
      return nullptr;
    }
    copy->curveIds[i] = face->curveIds[i];
  }
  copy->numOutlines = face->numOutlines;
  copy->numHoles = face->numHoles;
  copy->info = face->info;
  copy->lastId = face->lastId;
  copy->normal = face->normal;
  copy->material = face->material;
  copy->useShading = face->useShading;
  return copy;
}

geFace* geFaceRead(FILE* file) {
  faceRead = FaceReadState{};
  bool ok = ChTokenParseFile(file, FaceKeywords, FaceKeywordHandler) == 1;
  // Taken out of the module state at once, so no pointer to this face stays there after the call.
  FaceReadState read = faceRead;
  faceRead = FaceReadState{};
  geFace* face = read.face;
  // The counts must describe the curves that came, or the face would index curves it lacks.
  // A face of no curves is none: nothing is written for one, so its record would not read back.
  if (ok && face && (read.curves == 0 || read.curves != int64_t(read.outlines) + read.holes)) ok = false;
  if (!ok) {
    if (face) {
      DisposeCurves(face, read.curves);
      face->numOutlines = face->numHoles = 0;
      geFaceDispose(face);
    }
    return nullptr;
  }
  // A block that ends without any Material or Curve never made a face.
  if (!face) return nullptr;
  face->numOutlines = read.outlines;
  face->numHoles = read.holes;
  face->lastId = read.curves - 1;
  return face;
}

// The counts go first because the reader refuses them once a curve or material has come. Ids are
// not stored: curves with ids 0, 2 and 5 read back as 0, 1 and 2.
void geFaceWrite(FILE* file, const geFace* face) {
  if (!file || !face || CurveCount(face) == 0) return;
  ChPutIntToken(file, "NumOutlines", face->numOutlines);
  ChPutIntToken(file, "NumHoles", face->numHoles);
  ChPutIntToken(file, "Material", face->material);
  ChIncrIndentLevel();
  for (int32_t i = 0; i < CurveCount(face); ++i) {
    ChPutString(file, "Curve");
    geCurveWrite(file, face->curves[i]);
  }
  ChDecrIndentLevel();
  ChPutString(file, "FaceEnd");
}

geFace* geFaceBeginNew() {
  geFace* face = geFaceCreate(10);
  if (!face) {
    fprintf(stderr, "geFaceBeginNew: can't create face\n");
    return nullptr;
  }
  face->info |= BEING_BUILT;
  return face;
}

void geFaceEndNew(geFace* face) {
  if (!face) return;
  if (!(face->info & BEING_BUILT)) fprintf(stderr, "Face not created with geFaceBeginNew\n");
  face->info &= ~BEING_BUILT;
}

void geFaceBeginEdit(geFace* face) {
  if (face) face->info |= BEING_EDITED;
}

void geFaceEndEdit(geFace* face) {
  if (!face) return;
  if (!(face->info & BEING_EDITED)) fprintf(stderr, "Face not being edited\n");
  face->info &= ~BEING_EDITED;
}

// On failure the caller still owns the curve it passed, and only a copy made here is disposed.
// Without copyFlag the segment update runs on the caller's curve itself, even if the add then
// fails.
int32_t geFaceAddCurve(geFace* face, CurveStruct* curve, int32_t holeFlag, int32_t copyFlag) {
  if (!Editable(face)) {
    fprintf(stderr, "Can't add curves without calling geFaceBeginNew/Edit first\n");
    return -1;
  }
  if (!curve || face->lastId == INT32_MAX) return -1;
  CurveStruct* own = copyFlag ? geCurveCopy(curve) : curve;
  if (!own) return -1;
  CrvSegUpdataAll(own);
  const int32_t n = CurveCount(face);
  if (n >= face->capacity && !Grow(face, n + 1, 10)) {
    fprintf(stderr, "Cannot allocate memory for Outline pointer array\n");
    if (own != curve) geCurveDispose(own);
    return -1;
  }
  // Taken only when nothing can fail any more, so a refused curve uses up no id.
  const int32_t id = ++face->lastId;
  if (holeFlag) {
    face->curves[n] = own;
    face->curveIds[n] = id;
    ++face->numHoles;
  } else {
    // An outline goes in after the last outline and the holes move up by one: with 2 outlines and
    // 3 holes, entries 2 to 4 move to 3 to 5 and the new curve takes index 2.
    const int32_t at = face->numOutlines;
    memmove(face->curves + at + 1, face->curves + at, size_t(n - at) * sizeof(CurveStruct*));
    memmove(face->curveIds + at + 1, face->curveIds + at, size_t(n - at) * sizeof(int32_t));
    face->curves[at] = own;
    face->curveIds[at] = id;
    ++face->numOutlines;
  }
  DropMesh(face);
  return id;
}

void geFaceDeleteCurve(geFace* face, int32_t id) {
  if (!Editable(face)) {
    fprintf(stderr, "Can't delete curves without calling geFaceBeginEdit first\n");
    return;
  }
  const int32_t n = CurveCount(face);
  int32_t at = 0;
  while (at < n && face->curveIds[at] != id) ++at;
  if (at == n) {
    fprintf(stderr, "Curve with ID %d does not exist (deleted?)\n", id);
    return;
  }
  geCurveDispose(face->curves[at]);
  memmove(face->curves + at, face->curves + at + 1, size_t(n - at - 1) * sizeof(CurveStruct*));
  memmove(face->curveIds + at, face->curveIds + at + 1, size_t(n - at - 1) * sizeof(int32_t));
  // The position alone tells an outline from a hole, so it is compared with numOutlines before
  // that count changes.
  if (at < face->numOutlines) --face->numOutlines;
  else --face->numHoles;
  DropMesh(face);
}

void geFaceAddInfo(geFace* face, int32_t bits) {
  if (face) face->info |= bits;
}

void geFaceSetMaterial(geFace* face, int32_t material) {
  if (!face) return;
  face->material = material;
  // Material does not affect the triangles, so the mesh is updated in place instead of dropped.
  if (face->mesh) geTMeshSetMaterial(face->mesh, material);
}

void geFaceUseShading(geFace* face, int32_t on) {
  if (!face) return;
  face->useShading = on;
  if (face->mesh) geTMeshUseShading(face->mesh, on);
}

void geFaceChangeSubDiv(geFace* face, int32_t mode, float value) {
  if (!face) return;
  // Checked before the loop, so a wrong mode gives one message instead of one per curve and keeps
  // the mesh.
  if (mode != STEP && mode != STRIDE && mode != CHORD) {
    fprintf(stderr, "No such subdivision type\n");
    return;
  }
  for (int32_t i = 0; i < CurveCount(face); ++i) geCurveChangeSubDiv(face->curves[i], mode, value);
  DropMesh(face);
}

void geFaceRender(geFace* face, int32_t texgenOn, int32_t forceNormal) {
  Draw(face, texgenOn, forceNormal, geTMeshRender);
}

void geFaceRenderAccurate(geFace* face, int32_t texgenOn, int32_t forceNormal) {
  Draw(face, texgenOn, forceNormal, geTMeshRenderAccurate);
}

// The outlines of the mesh's triangles, lit with the face's normal and material when shading.
void geFaceRenderOutline(geFace* face) {
  if (!face) return;
  // Fetched before the normal is sent, because building the mesh is what computes face->normal.
  geTMesh* mesh = Mesh(face);
  if (face->useShading) {
    n3f(&face->normal.x);
    lmbind(MATERIAL, short(face->material & 0xffff));
  }
  if (!mesh) return;
  geTMeshWalk(
      mesh,
      [](const MathVector* a, const MathVector* b, const MathVector* c, void*) {
        bgnclosedline();
        v3f(&a->x);
        v3f(&b->x);
        v3f(&c->x);
        endclosedline();
      },
      nullptr);
}
