// The mesh library's records: a mesh is a quilt of four-sided patches whose sides are chains
// of cubic Bezier splines between vertices, with a tangent handle at each end of every spline.
// Every element record starts with the same header (next, type, index, then its mesh); the
// elements of one kind form a list of live elements numbered 1 .. Count and a list of deleted
// ones numbered -1, -2, ... Meshes locked into a ring share one topology.
#pragma once

#include <cstddef>
#include <cstdint>

enum MeshElementType : int32_t {
  MESH_MESH = 0,
  MESH_PATCH = 1,
  MESH_EDGE = 2,
  MESH_SPLINE = 3,
  MESH_VERTEX = 4,
  MESH_TANGENT = 5,
};

// Sides of a patch (edge tags) and slots of a vertex (tangent directions).
enum MeshEdgeTag : int32_t { VL = 0, VR = 1, HD = 2, HU = 3 };
enum MeshDirection : int32_t { PL = 0, PR = 1, PD = 2, PU = 3 };

struct MeshMesh;
struct MeshPatch;
struct MeshEdge;
struct MeshSpline;
struct MeshVertex;
struct MeshTangent;
struct MeshKey;
struct MeshUndo;  // a topology undo record

// The first three fields of every record; the fourth (the owning mesh, or a mesh's next mesh
// of its lock ring) follows in each record.
struct MeshElement {
  MeshElement* next;
  int32_t type;
  int32_t index;
};

struct MeshElementList {
  MeshElement* Head;
  MeshElement* Tail;
  MeshElement* DeletedHead;
  int32_t Count;
  int32_t DeletedCount;  // the most negative index of the deleted list, 0 when it is empty
};

struct MeshMesh : MeshElement {
  MeshMesh* circular;
  MeshElementList vertices, tangents, splines, edges, patches;
  MeshUndo* UndoHead;
  MeshUndo* UndoTail;
  MeshUndo* RedoHead;
  MeshUndo* RedoTail;
  int32_t UndoCount, RedoCount;
  int32_t NumGlobalTangentKeys, NumGlobalVertexKeys;
  int32_t BackupNumGlobalTangentKeys, BackupNumGlobalVertexKeys;
  // Packed colours 0xAABBGGRR; the special colours of patches, vertices and tangents are kept
  // and never drawn with.
  uint32_t PatchColor, PatchPickColor, PatchSpecialColor;
  uint32_t SplineColor, SplinePickColor, SplineInteriorColor;
  uint32_t VertexColor, VertexPickColor, VertexSpecialColor;
  uint32_t TangentColor, TangentPickColor, TangentSpecialColor;
  float DrawPointHeight, DrawPointWidth;  // half sizes of the point rectangles
  int32_t SplineStep;
  float StepSize[3];  // h = 1 / SplineStep, h², h³
  int32_t PatchStepS, PatchStepT;
  unsigned Fused : 1;  // has had a patch: can no longer be locked
};

struct MeshPatch : MeshElement {
  MeshMesh* mesh;
  MeshEdge* edge[4];      // by edge tag
  float* p_vertices;      // PatchStepS x PatchStepT points (x, y, z), row after row
  MeshVertex* vertex[4];  // bottom-left, bottom-right, top-right, top-left
  float st[4][3];         // the corners in the root patch's parameter square
  float InverseMap[31];
  MeshPatch* ParentPatch;
  unsigned Fpick : 1;
  unsigned Fmodified : 1;
  unsigned ChildPatchFlag : 1;
  unsigned ParentPatchFlag : 1;
  // The size p_vertices was allocated with: a patch taken back after the mesh's grid size
  // changed gets a grid of the current size before it is tessellated.
  int32_t GridS, GridT;
};

struct MeshESpline {
  MeshESpline* next;
  MeshSpline* spline;
};

struct MeshEdge : MeshElement {
  MeshMesh* mesh;
  MeshESpline* SplineList;  // from BgnVertex to EndVertex
  MeshVertex* BgnVertex;
  MeshVertex* EndVertex;
  unsigned Fnew : 1;
};

struct MeshSideSegment {
  MeshPatch* Patch;  // none at the border of the mesh
  MeshEdge* Edge;
  float min, max;  // the part of Edge, 0 .. 1, that the spline covers
  unsigned EdgeTag : 2;
};

struct MeshSpline : MeshElement {
  MeshMesh* mesh;
  MeshSideSegment LeftSideSegment;   // LU: left of a vertical spline, above a horizontal one
  MeshSideSegment RightSideSegment;  // RD: right of a vertical spline, below a horizontal one
  MeshVertex* BgnVertex;
  MeshVertex* EndVertex;
  MeshTangent* BgnTangent;
  MeshTangent* EndTangent;
  float ForwardDiff[4][3];  // point and three differences for the mesh's StepSize
  float gmin, gmax;         // the part of the curve it was split from
  unsigned stag : 1;        // a bottom or top side (runs along the grid's i)
  unsigned InteriorFlag : 1;
  unsigned Fnew : 1;
  unsigned Fbackup : 1;
  unsigned Fpick : 1;
  unsigned BFpick : 1;
  unsigned Fmodified : 1;  // ForwardDiff is stale
};

struct MeshVertex : MeshElement {
  MeshMesh* mesh;
  float Point[3];
  MeshTangent* LeftTangent;
  MeshTangent* RightTangent;
  MeshTangent* DownTangent;
  MeshTangent* UpTangent;
  MeshSpline* spline[4];  // leaving to the left, right, down and up
  int32_t GridIndex[2];
  MeshKey* KeyList;
  float BackupPoint[3];
  MeshKey* BackupKeyList;
  MeshSpline* para_spline;
  float UParameter, BackupUParameter;
  float save_z, intrp_z;
  unsigned Fnew : 1;
  unsigned Fbackup : 1;
  unsigned Fpick : 1;
  unsigned ParametricFlag : 1;
  unsigned BFpick : 1;
};

struct MeshTangent : MeshElement {
  MeshMesh* mesh;
  MeshTangent* opposite;
  MeshVertex* Vertex;
  MeshVertex* opp_vtx;
  float Point[3];  // the handle's absolute position; z is always 0
  MeshKey* KeyList;
  float BackupPoint[3];
  MeshKey* BackupKeyList;
  unsigned dtag : 2;  // the slot in its vertex
  unsigned Fbackup : 1;
  unsigned BrokenTangentFlag : 1;
  unsigned AutoTangentFlag : 1;
  unsigned Fpick : 1;
  unsigned BFbroken : 1;
  unsigned BFauto : 1;
  unsigned BFpick : 1;
};

struct MeshKey {
  MeshKey* next;
  MeshKey* prev;
  float Point[3];
  float InHandle[3];
  float OutHandle[3];
};

// Library-wide state.
extern MeshElementList MeshList;  // every mesh, numbered in creation order
extern float MeshPickMatrix[16];
extern int32_t MeshRecordZ;         // initially on
extern int32_t MeshZInterpolation;  // initially on
extern int32_t MeshSkipOwnSpline;   // initially off

// How deeply each lock-propagating operation is running: it records undo and repeats itself
// on the other meshes of the lock ring only at depth 1.
struct MeshDepthCounters {  // named after their operations
  int32_t NewPatch;
  int32_t TilePatch;
  int32_t SetPatchDecimation;
  int32_t DeletePatch;
  int32_t SplitPatch;
  int32_t SplitSpline;
  int32_t RemovePatchSplit;
  int32_t RemoveSplineSplit;
  int32_t ReattachPatch;
  int32_t RejoinPatch;
  int32_t ResplitPatch;
  int32_t RejoinSpline;
  int32_t ResplitSpline;
};
extern MeshDepthCounters MeshDepth;

// Raises an operation's depth counter for its lifetime.
class MeshDepthScope {
 public:
  explicit MeshDepthScope(int32_t& counter) : counter_(counter) { ++counter_; }
  ~MeshDepthScope() { --counter_; }
  MeshDepthScope(const MeshDepthScope&) = delete;
  MeshDepthScope& operator=(const MeshDepthScope&) = delete;
  bool Outermost() const { return counter_ == 1; }

 private:
  int32_t& counter_;
};

// Calls f(m) for every other mesh of the mesh's lock ring, in ring order.
template <class F>
void MeshForOtherLockedMeshes(MeshMesh* mesh, F&& f) {
  for (MeshMesh* m = mesh->circular; m != nullptr && m != mesh; m = m->circular) f(m);
}

// The list of a mesh's elements of a kind (1 to 5), or null for any other kind.
MeshElementList* MeshKindList(MeshMesh* mesh, int32_t kind);

// Whole-mesh operations.
MeshMesh* MeshCreateMesh();  // null when memory is short
void MeshSetDefaults(MeshMesh* mesh);
// -1 when either mesh has had a patch, b is a, or b already belongs to a ring; else 0.
int32_t MeshLockMesh(MeshMesh* a, MeshMesh* b);
void MeshLoop(MeshMesh* mesh, int32_t kind, void (*function)(MeshElement*));
int32_t MeshNumberOfEntries(MeshMesh* mesh, int32_t kind);

// Read-outs, unchecked.
void MeshGetPatchVertices(const MeshPatch* patch, MeshVertex** v0, MeshVertex** v1, MeshVertex** v2,
                          MeshVertex** v3);
void MeshGetSplineVertices(const MeshSpline* spline, MeshVertex** bgn, MeshVertex** end);
void MeshGetSplineTangents(const MeshSpline* spline, MeshTangent** bgn, MeshTangent** end);
void MeshGetVertexTangents(const MeshVertex* vertex, MeshTangent** left, MeshTangent** right,
                           MeshTangent** down, MeshTangent** up);
void MeshGetVertex(const MeshVertex* vertex, float* x, float* y, float* z);
void MeshGetBackupVertex(const MeshVertex* vertex, float* x, float* y, float* z);
void MeshGetTangent(const MeshTangent* tangent, float* x, float* y);
void MeshGetBackupTangent(const MeshTangent* tangent, float* x, float* y);

// The diagnostic channel: the text and a newline on standard error while Debug is on.
void MeshDiagnostic(const char* text);

// Element lists. A new element is numbered Count + 1 and appended. Moving one to the deleted
// list renumbers the live ones after it and pushes it at the front with the next negative
// index; taking one back raises the indices of the deleted ones ahead of it and appends it as
// new. An element that is not in the list it should leave is reported ("Not in linked list")
// and left where it is: false.
void MeshListAppend(MeshElementList& list, MeshElement* element);
bool MeshListUnlink(MeshElementList& list, MeshElement* element);
bool MeshListMoveToDeleted(MeshElementList& list, MeshElement* element);
bool MeshListTakeBack(MeshElementList& list, MeshElement* element);

// New elements of a mesh, zeroed, with their header set and appended to their list: edges,
// splines and vertices with Fnew set, patches with Fmodified set and a grid of the mesh's size.
// Null, with the mesh unchanged, when memory is short.
MeshPatch* MeshAllocPatch(MeshMesh* mesh);
MeshEdge* MeshAllocEdge(MeshMesh* mesh);
MeshSpline* MeshAllocSpline(MeshMesh* mesh);
MeshVertex* MeshAllocVertex(MeshMesh* mesh);
MeshTangent* MeshAllocTangent(MeshMesh* mesh);
// Appends a spline to an edge's spline list; false when memory is short.
bool MeshEdgeAppendSpline(MeshEdge* edge, MeshSpline* spline);

// Frees an element with what it owns (a patch's grid, key lists, an edge's links).
void MeshFreeElement(MeshElement* element);
// Frees every live and deleted element of the mesh's five lists and empties them.
void MeshFreeElements(MeshMesh* mesh);
// The live lists only (heads, tails and counts emptied), or the deleted lists only (heads and
// DeletedCount).
void MeshFreeLiveElements(MeshMesh* mesh);
void MeshFreeDeletedElements(MeshMesh* mesh);

// Every allocation of the library goes through this: zeroed memory, or null.
void* MeshAllocate(size_t bytes);
// Makes the n-th allocation from now fail (n >= 1), for tests of the failure paths; 0: none.
void MeshFailAllocation(int32_t n);

// Blocks taken ahead of a topology change so that it cannot run out of memory half done: while
// a reserve is held, MeshAllocate hands out its blocks (small ones hold any record, large ones
// `largeBytes`) before asking the system. Only the outermost scope fills and frees a reserve;
// Ok() is false, with nothing kept, when memory is short.
class MeshReserveScope {
 public:
  MeshReserveScope(int32_t small, int32_t large, size_t largeBytes);
  ~MeshReserveScope();
  MeshReserveScope(const MeshReserveScope&) = delete;
  MeshReserveScope& operator=(const MeshReserveScope&) = delete;
  bool Ok() const { return ok_; }

 private:
  bool owner_ = false;
  bool ok_ = true;
};
