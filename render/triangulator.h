// The planar polygon triangulator: a polygon handed over as closed loops of 2D points (outer
// boundaries, holes, islands in holes) comes back as triangle meshes in the strip-with-swap
// form (begin, vertex, swap, end) through the callbacks given at creation. A plane sweep along
// x splits the polygon into x-monotone pieces, each cut into triangles by a stack walk as soon
// as it is complete; a single loop that is already x-monotone skips the sweep. Every failure
// goes to the error callback and ends the public entry that was running.
//
// Only one triangulation may run in the process at a time: the pending swap of the mesh being
// emitted is one flag for the whole process.
#pragma once

#include <cstddef>
#include <cstdint>

struct TriRay;

// A vertex of a loop, from the vertex pool.
struct TriVert {
  TriVert* next;  // loop links, circular, in input order until a reversal
  TriVert* prev;
  TriRay* ray;    // the sweep ray that currently runs into this vertex
  int32_t cls;    // class code, below
  float x, y;
  void* user;     // handed back to the mesh-vertex callback
};

// One polygon edge that the sweep line currently crosses, from the ray pool. The list runs
// from the top sentinel (every point is below it) to the bottom one (every point above).
struct TriRay {
  TriRay* next;
  TriRay* prev;
  TriVert* anchor;  // last vertex seen in the region above the ray
  int32_t inside;   // the region above the ray, up to the next ray, is inside the polygon
  int32_t merge;    // the anchor is a merge vertex still waiting for its diagonal
  float a, b, c;    // the edge's line: c + a x + b y is positive above an edge drawn rightwards
};

// Fixed-size elements carved from blocks that double in size; freed elements are chained
// through their first word, and a polygon's elements go all at once with their blocks.
struct TriPool {
  void* freeList;
  char* blocks[32];
  int32_t numBlocks;
  char* current;
  size_t elementSize;
  size_t nextBlockSize;
  size_t bytesLeft;
};

// Vertex class codes.
enum : int32_t {
  TRI_UNCLASSIFIED = 0,  // loops of type 4 until the sweep reaches them
  TRI_REGULAR_RIGHT = 0x12,  // regular, the loop moves towards larger x through it
  TRI_REGULAR_LEFT = 0x22,   // regular, the loop moves towards smaller x through it
  TRI_START = 10,            // both neighbours right, left turn
  TRI_SPLIT = 5,             // both neighbours right, right turn
  TRI_END = 6,               // both neighbours left, left turn
  TRI_MERGE = 9,             // both neighbours left, right turn
  TRI_VERTICAL_REPEAT = 0x41,  // a repeated point on a vertical run
  TRI_DEGENERATE = 0x81,       // a repeated point or a zero-area spike
  TRI_NOT_MONOTONE = 0xC1,     // bits the single-loop fast path cannot take
};

typedef void (*TriCallback)();
typedef void (*TriVertexCallback)(void* user);
typedef void (*TriErrorCallback)(const char* message);

struct Triangulator {
  int16_t sortAllocated;
  int16_t polyDepth, loopDepth;
  TriPool* vertPool;
  int32_t* sortRunType;  // 1 for a descending run
  TriVert** sortWork;
  int16_t loopType;
  int16_t stackAllocated;
  int32_t loopsEnded;
  int32_t classOr;
  int32_t sortCapacity;
  int32_t* sortRuns;  // run boundaries
  int32_t runCount, nextRunCount;
  int32_t queueHead, queueCount, queueCapacity;
  TriVert** queue;
  // Piece stack of the stack walk.
  int32_t stackCapacity;
  int32_t stackSide;  // 0 next-chain, 1 prev-chain
  int32_t placing;    // index of the vertex being placed
  int32_t top;        // -1 for empty
  TriVert* loop;      // first vertex of the current loop
  TriRay* rays;       // the top sentinel
  TriPool* rayPool;
  TriVert** stack;
  // Piece cursors and the held pair of the open mesh.
  TriVert* prevCursor;
  TriVert* nextCursor;
  TriVert* lastVert;
  TriVert* heldFirst;
  TriVert* heldSecond;
  TriCallback polygonBegin, polygonEnd, meshBegin, meshSwap;
  TriVertexCallback meshVertex;
  TriCallback meshEnd;
  TriErrorCallback error;
};

Triangulator* newTriangulator(TriCallback polygonBegin, TriCallback polygonEnd,
                              TriCallback meshBegin, TriCallback meshSwap,
                              TriVertexCallback meshVertex, TriCallback meshEnd,
                              TriErrorCallback error);
void freeTriangulator(Triangulator* t);

// Loop types of in_bgnloop: 0 made clockwise, 1 made counter-clockwise, 2 reversed, 3 kept
// as given, 4 oriented by nesting (outer boundaries counter-clockwise, holes clockwise).
void in_bgnpoly(Triangulator* t, int32_t sizeHint);
void in_bgnloop(Triangulator* t, int32_t type);
void in_vertex(Triangulator* t, float x, float y, void* user);
void in_endloop(Triangulator* t);
void in_endpoly(Triangulator* t);

// Internal operations, shared by the sweep and the piece triangulation.
[[noreturn]] void in_error(Triangulator* t, const char* message);
TriVert* first_vert(TriVert* loop);
TriVert* last_vert(TriVert* loop);
// Triangulates one closed piece; a piece with more than one leftmost turn is not x-monotone
// and fails with "intersecting edges".
void triangulateloop(Triangulator* t, TriVert* piece);
void triangulate(Triangulator* t, TriVert* piece, int32_t count);
void init_triangulate(Triangulator* t, int32_t count);
void clear_triangulate(Triangulator* t);
// Stable sort of vertex pointers by x, then y.
void msort(Triangulator* t, TriVert** array, int32_t count);
int32_t classify_vert(const TriVert* v);
int32_t ccw_vert(const TriVert* v);
