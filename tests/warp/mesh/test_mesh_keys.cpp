/*
 * Exercises the key lists that hold recorded positions of vertices and tangents, and the
 * operations that use them. The first tests work on bare lists: position handling, and the handles
 * each key derives from its neighbours. The next ones place vertices and tangents from a
 * fractional key position, then add, replace and delete keys across a whole mesh or on one
 * element, also when memory runs out. The rest cover tangent modes, scaling, and copying, blending
 * and twin lookup among meshes locked in a ring, where topology must stay equal. Reported captures
 * the message a refused call prints.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/home.h"
#include "tests/warp/mesh/mesh_fixture.h"
#include "tests/warp/mesh/mesh_test.h"
#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_editing.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/mesh/mesh_lock.h"
#include "warp/mesh/mesh_topology.h"

namespace {

// With sides of length 10, an automatic handle sits 3 units from its vertex, which is where the
// (3, 0) values in later tests come from.
constexpr float Square[4][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};

using meshfix::Reported;

class MeshKeysTest : public meshfix::MeshTest {};

// A key list of the given (x, y) values, z = 10 x.
struct Keys {
  MeshKey* head = nullptr;
  // The position equals the number of keys already in the list, so each insert appends and the
  // order of the values is kept.
  explicit Keys(std::initializer_list<std::array<float, 2>> values) {
    int32_t p = 0;
    for (const auto& v : values) {
      const float value[3] = {v[0], v[1], 10 * v[0]};
      MeshKeyInsert(&head, value, p++);
    }
  }
  // Removes the front key until the head becomes null. The loop ends only because deleting
  // position 0 of a list that is not empty takes a key away. No value is needed for a delete,
  // hence the null.
  ~Keys() {
    while (head != nullptr) MeshKeyDelete(&head, nullptr, 0);
  }
  std::vector<float> X() const {
    std::vector<float> out;
    for (const MeshKey* k = head; k != nullptr; k = k->next) out.push_back(k->Point[0]);
    return out;
  }
};

// Every key's links agree both ways and its handles are those its neighbours give.
void ExpectConsistent(MeshKey* head) {
  const MeshKey* prev = nullptr;
  for (MeshKey* k = head; k != nullptr; prev = k, k = k->next) {
    EXPECT_EQ(k->prev, prev);
    // MeshKeyHandles overwrites the handles in place, so the stored ones are copied first. Equal
    // values before and after mean that the operation under test had already refreshed this key
    // and did not leave handles computed for old neighbours.
    const MeshKey before = *k;
    MeshKeyHandles(k);
    EXPECT_EQ(std::vector<float>(before.InHandle, before.InHandle + 2),
              std::vector<float>(k->InHandle, k->InHandle + 2));
    EXPECT_EQ(std::vector<float>(before.OutHandle, before.OutHandle + 2),
              std::vector<float>(k->OutHandle, k->OutHandle + 2));
  }
}

// Insert moves a position outside the list to the nearest end, while delete and replace ignore it.
// So -3 inserts at the front, yet deleting at -1 changes nothing.
TEST_F(MeshKeysTest, KeyListsInsertDeleteAndReplaceByPosition) {
  struct Case {
    const char* name;
    // Insert, delete and replace share one signature, which lets a single table drive all three.
    // Delete is handed the value too and makes no use of it.
    MeshKeyOperation operation;
    int32_t position;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"insert at 0", MeshKeyInsert, 0, {5, 10, 20, 30}},
      {"insert before the front", MeshKeyInsert, -3, {5, 10, 20, 30}},
      {"insert at 1", MeshKeyInsert, 1, {10, 5, 20, 30}},
      {"insert at the end", MeshKeyInsert, 3, {10, 20, 30, 5}},
      {"insert beyond the end", MeshKeyInsert, 99, {10, 20, 30, 5}},
      {"delete the first", MeshKeyDelete, 0, {20, 30}},
      {"delete the last", MeshKeyDelete, 2, {10, 20}},
      {"delete before the front", MeshKeyDelete, -1, {10, 20, 30}},
      {"delete beyond the end", MeshKeyDelete, 3, {10, 20, 30}},
      {"replace the middle", MeshKeyReplace, 1, {10, 5, 30}},
      {"replace before the front", MeshKeyReplace, -1, {10, 20, 30}},
      {"replace beyond the end", MeshKeyReplace, 3, {10, 20, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keys keys{{10, 1}, {20, -2}, {30, 4}};
    const float value[3] = {5, 7, 50};
    // True is also the answer when the position matched no key; it does not mean that the list
    // changed.
    EXPECT_TRUE(c.operation(&keys.head, value, c.position));
    EXPECT_EQ(keys.X(), c.expected);
    ExpectConsistent(keys.head);
  }
  MeshKey* empty = nullptr;
  const float value[3] = {1, 2, 3};
  EXPECT_TRUE(MeshKeyInsert(&empty, value, 5));  // an empty list takes it at the front
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->next, nullptr);
  EXPECT_FLOAT_EQ(empty->InHandle[0], 0);  // a lone key keeps its zero handles
  EXPECT_FLOAT_EQ(empty->OutHandle[0], 0);
  // Deleting the last remaining key must reset the caller's head pointer to null.
  MeshKeyDelete(&empty, value, 0);
  EXPECT_EQ(empty, nullptr);
}

// Reading clamps at both ends: -5 gives the first key and 1000 the last. Only an empty list gives
// null.
TEST_F(MeshKeysTest, KeyAtClampsToTheList) {
  Keys keys{{0, 0}, {1, 0}, {2, 0}};
  const struct {
    int32_t position;
    float x;
  } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {1000, 2}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(MeshKeyAt(keys.head, c.position)->Point[0], c.x);
  EXPECT_EQ(MeshKeyAt(nullptr, 0), nullptr);
  EXPECT_EQ(MeshKeyCount(keys.head), 3);
}

TEST_F(MeshKeysTest, HandlesFollowTheNeighbouringKeys) {
  const float s = 0.3f * std::sqrt(50.0f) / 1.0f;
  struct Case {
    const char* name;
    std::vector<std::array<float, 2>> values;
    // A middle key's handles lie along the line joining its two neighbours, each 0.3 of the
    // distance to the neighbour on its side. For keys at 0, 10 and 30 the middle one gets 10 - 3 =
    // 7 and 10 + 6 = 16. An end key points 0.3 of the way to its only neighbour, and its outer
    // handle stays zero.
    std::vector<std::array<float, 4>> handles;  // in x, y, out x, y per key
  };
  const Case cases[] = {
      {"three collinear keys",
       {{0, 0}, {10, 0}, {30, 0}},
       {{0, 0, 3, 0}, {7, 0, 16, 0}, {24, 0, 0, 0}}},
      {"a zero chord goes along (1, 1)",
       {{0, 0}, {5, 5}, {0, 0}},
       {{0, 0, 1.5f, 1.5f}, {5 - s, 5 - s, 5 + s, 5 + s}, {1.5f, 1.5f, 0, 0}}},
      {"an upward bend",
       {{0, 0}, {3, 4}, {6, 0}},
       {{0, 0, 0.9f, 1.2f}, {1.5f, 4, 4.5f, 4}, {5.1f, 1.2f, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keys keys{};
    // The handles are compared only after all inserts, as every new key changes those of the key
    // before it.
    for (size_t k = 0; k < c.values.size(); ++k) {
      const float v[3] = {c.values[k][0], c.values[k][1], 0};
      MeshKeyInsert(&keys.head, v, int32_t(k));
    }
    size_t k = 0;
    for (const MeshKey* key = keys.head; key != nullptr; key = key->next, ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(key->InHandle[0], c.handles[k][0], 1e-5);
      EXPECT_NEAR(key->InHandle[1], c.handles[k][1], 1e-5);
      EXPECT_NEAR(key->OutHandle[0], c.handles[k][2], 1e-5);
      EXPECT_NEAR(key->OutHandle[1], c.handles[k][3], 1e-5);
    }
  }
  MeshKeyHandles(nullptr);  // no key: nothing
}

// One vertex alone with three keys, no tangents.
struct KeyedVertex {
  // The vertex starts at (100, 100, 9), away from all its keys, so a vertex that was not moved is
  // easy to tell from one that was.
  MeshMesh* mesh = MeshCreateMesh();
  MeshVertex* v = meshfix::Vertex(mesh, 100, 100, 9);
  KeyedVertex() {
    const float k[3][3] = {{0, 0, 0}, {1, 2, 1}, {4, 0, 2}};
    for (int i = 0; i < 3; ++i) MeshKeyInsert(&v->KeyList, k[i], i);
  }
};

TEST_F(MeshKeysTest, KeyPositionsPlaceTheVertex) {
  // The whole part of the position picks a key and the fraction blends towards the next. For 1.25
  // that is (1, 2, 1) plus a quarter of (3, -2, 1), or (1.75, 1.5, 1.25).
  struct Case {
    float position;
    int32_t mode;
    float x, y, z;
  };
  const Case cases[] = {
      {2.00005f, MESH_LINEAR, 4, 0, 2},  // a fraction of at most 0.0001 is dropped
      {1.00005f, MESH_CURVE, 1, 2, 1},
      {2.5f, MESH_LINEAR, 4, 0, 2},      // past the last key
      {1e10f, MESH_LINEAR, 4, 0, 2},
      {0.5f, MESH_LINEAR, 0.5f, 1, 0.5f},
      {1.25f, MESH_LINEAR, 1.75f, 1.5f, 1.25f},
      {-1.5f, MESH_LINEAR, 0, 0, 0},     // the first key, fraction 0
      {-0.5f, MESH_CURVE, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    KeyedVertex k;
    MeshInterpolateKey(k.mesh, c.position, c.mode);
    EXPECT_FLOAT_EQ(k.v->Point[0], c.x);
    EXPECT_FLOAT_EQ(k.v->Point[1], c.y);
    EXPECT_FLOAT_EQ(k.v->Point[2], c.z);
    EXPECT_FLOAT_EQ(k.v->intrp_z, c.z);
    EXPECT_FLOAT_EQ(k.v->save_z, 0);  // key interpolation records no depth
    // KeyedVertex has no destructor, so the mesh of each case is released here.
    meshfix::FreeAllMeshes();
  }
  KeyedVertex k;
  EXPECT_EQ(Reported([&] { MeshInterpolateKey(k.mesh, NAN, MESH_LINEAR); }),
            "Invalid key position\n");
  EXPECT_EQ(Reported([&] { MeshInterpolateKey(k.mesh, 1, 2); }),
            "Invalid key interpolation mode 2\n");
  // Both refused calls must return before touching the vertex, which is still at its starting
  // place.
  EXPECT_FLOAT_EQ(k.v->Point[0], 100);
}

TEST_F(MeshKeysTest, ABezierKeyPathIsTheCubicOfTheKeysHandles) {
  KeyedVertex k;
  // The handles as the rule gives them, in double: keys (0,0), (1,2), (4,0).
  const double p0[2] = {0, 0}, p1[2] = {1, 2}, p2[2] = {4, 0};
  // The middle key's tangent direction is that of the line from the first key to the last, scaled
  // to unit length. The two handle lengths differ because the keys are unevenly spaced: 0.3 *
  // sqrt(5) towards the first and 0.3 * sqrt(13) towards the last.
  const double chord = std::hypot(p2[0] - p0[0], p2[1] - p0[1]);
  const double u[2] = {(p2[0] - p0[0]) / chord, (p2[1] - p0[1]) / chord};
  const double toNext = 0.3 * std::hypot(p1[0] - p2[0], p1[1] - p2[1]);
  const double toPrev = 0.3 * std::hypot(p0[0] - p1[0], p0[1] - p1[1]);
  const double out0[2] = {p0[0] + 0.3 * (p1[0] - p0[0]), p0[1] + 0.3 * (p1[1] - p0[1])};
  const double in1[2] = {p1[0] - u[0] * toPrev, p1[1] - u[1] * toPrev};
  const double out1[2] = {p1[0] + u[0] * toNext, p1[1] + u[1] * toNext};
  const double in2[2] = {p2[0] + 0.3 * (p1[0] - p2[0]), p2[1] + 0.3 * (p1[1] - p2[1])};
  // The cubic Bezier in Bernstein form, with a and d as end points and b and c as handles.
  auto cubic = [](const double* a, const double* b, const double* c, const double* d, double t,
                  int i) {
    const double s = 1 - t;
    return s * s * s * a[i] + 3 * t * s * s * b[i] + 3 * t * t * s * c[i] + t * t * t * d[i];
  };
  for (int step = 1; step < 20; ++step) {
    const double f = step * 0.1;
    // Skips step 10, the middle key itself, so that each remaining position lies inside one of the
    // two segments.
    if (std::fabs(f - std::round(f)) < 1e-3) continue;
    SCOPED_TRACE(f);
    MeshInterpolateKey(k.mesh, float(f), MESH_CURVE);
    // The fraction is taken from the float that the call receives, not from the double, so that
    // both sides use the same t.
    const double t = float(f) - std::trunc(float(f));
    for (int i = 0; i < 2; ++i) {
      const double expected =
          f < 1 ? cubic(p0, out0, in1, p1, t, i) : cubic(p1, out1, in2, p2, t, i);
      EXPECT_NEAR(k.v->Point[i], expected, 1e-5);
    }
  }
}

TEST_F(MeshKeysTest, DepthFollowsTheKeysOnlyWithZInterpolation) {
  KeyedVertex k;
  // save_z holds the depth that the vertex falls back to while depth is not keyed.
  k.v->save_z = 9;
  // This switch is a global, not a property of the mesh, so it affects every later interpolation
  // until it is changed back.
  MeshZInterpolation = 0;
  MeshInterpolateKey(k.mesh, 1.5f, MESH_LINEAR);
  EXPECT_FLOAT_EQ(k.v->Point[0], 2.5f);
  EXPECT_FLOAT_EQ(k.v->Point[2], 9);     // its base depth
  EXPECT_FLOAT_EQ(k.v->intrp_z, 1.5f);   // the keyed depth, ready for later
  EXPECT_FLOAT_EQ(k.v->save_z, 9);
  // Changing the switch moves nothing by itself; the keyed depth reaches Point[2] with the next
  // interpolation.
  MeshZInterpolation = 1;
  MeshInterpolateKey(k.mesh, 1.5f, MESH_LINEAR);
  EXPECT_FLOAT_EQ(k.v->Point[2], 1.5f);
}

TEST_F(MeshKeysTest, TangentKeysBlendDirectionAndLength) {
  MeshMesh* m = MeshCreateMesh();
  MeshVertex* v = meshfix::Vertex(m, 0, 0);
  MeshVertex* far = meshfix::Vertex(m, 50, 0);
  MeshSpline* s = meshfix::Spline(m, v, far, true);
  MeshTangent* t = s->BgnTangent;
  t->BrokenTangentFlag = 1;
  const float vk[2][3] = {{0, 0, 0}, {10, 0, 0}};
  // Tangent keys hold absolute positions, but what is blended is the offset from the vertex. The
  // second key (10, 2) belongs to the vertex at (10, 0), which makes its offset (0, 2).
  const float tk[2][3] = {{1, 0, 0}, {10, 2, 0}};  // (1, 0) from the vertex, then (0, 2)
  for (int i = 0; i < 2; ++i) MeshKeyInsert(&v->KeyList, vk[i], i), MeshKeyInsert(&t->KeyList, tk[i], i);
  MeshInterpolateKey(m, 0.5f, MESH_LINEAR);
  // Halfway between the offsets, the direction has turned by 45 degrees and the length is (1 + 2)
  // / 2 = 1.5. The vertex itself is then at (5, 0), so the handle is expected at 5 + c.
  const float c = 1.5f * std::cos(float(M_PI / 4)), sn = 1.5f * std::sin(float(M_PI / 4));
  EXPECT_NEAR(t->Point[0], 5 + c, 1e-5);
  EXPECT_NEAR(t->Point[1], sn, 1e-5);
  MeshInterpolateKey(m, 3, MESH_LINEAR);  // the last key itself
  EXPECT_FLOAT_EQ(t->Point[0], 10);
  EXPECT_FLOAT_EQ(t->Point[1], 2);
  // A tangent without keys stays; an automatic one follows its vertex, not its keys: a third
  // of the way from (5, 0) to (50, 0).
  MeshTangent* other = s->EndTangent;
  // Moved to a spot that no automatic placement would give, so that being left alone can be seen.
  other->Point[0] = 33, other->Point[1] = 3;
  t->AutoTangentFlag = 1;
  MeshInterpolateKey(m, 0.5f, MESH_LINEAR);
  EXPECT_FLOAT_EQ(other->Point[0], 33);
  EXPECT_FLOAT_EQ(other->Point[1], 3);
  // The handle is 0.3 of the 45 units between the vertices: 5 + 13.5 = 18.5. Its own keys would
  // have given about 6.06.
  EXPECT_FLOAT_EQ(t->Point[0], 18.5f);
  EXPECT_FLOAT_EQ(t->Point[1], 0);
}

TEST_F(MeshKeysTest, TheRotationAndLengthBlend) {
  struct Case {
    const char* name;
    // The length is blended linearly while the direction turns from a towards b. From (2, 0) to
    // (0, 4) halfway, that is length 3 at 45 degrees. Opposite vectors have no preferred way to
    // turn, so the direction of a is kept. The (1, 1) that replaces a zero start is not scaled to
    // unit length, so a blended length of 2 gives (2, 2).
    float a[2], b[2], t, out[2];
  };
  const float r = std::sqrt(0.5f);
  const Case cases[] = {
      {"a quarter turn halfway", {2, 0}, {0, 4}, 0.5f, {3 * r, 3 * r}},
      {"clockwise", {2, 0}, {0, -2}, 0.5f, {2 * r, -2 * r}},
      {"opposite vectors only in length", {1, 0}, {-3, 0}, 0.5f, {2, 0}},
      {"the start", {1, 1}, {0, 5}, 0, {1, 1}},
      {"a zero start goes along (1, 1)", {0, 0}, {0, 4}, 0.5f, {2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float out[2];
    MeshBlendVectors(c.a, c.b, c.t, out);
    EXPECT_NEAR(out[0], c.out[0], 1e-5);
    EXPECT_NEAR(out[1], c.out[1], 1e-5);
  }
}

// A square mesh with every vertex and tangent keyed once.
MeshMesh* KeyedSquare() {
  // Both kinds are keyed through the global calls, so the mesh's key counters read 1 along with
  // the lists.
  MeshMesh* m = MeshCreateMesh();
  meshfix::NewPatch(m, Square);
  MeshInsertKeyBeforeGlobal(m, MESH_VERTEX, 0);
  MeshInsertKeyBeforeGlobal(m, MESH_TANGENT, 0);
  return m;
}

TEST_F(MeshKeysTest, GlobalKeysReachEveryElementOfTheKind) {
  MeshMesh* m = KeyedSquare();
  int32_t vk = -1, tk = -1;
  MeshNumberOfGlobalMeshKeys(m, &vk, &tk);
  EXPECT_EQ(vk, 1);
  EXPECT_EQ(tk, 1);
  // The vertices are moved before the second key is recorded; otherwise the new and the old key
  // would be equal and their order could not be checked.
  for (MeshElement* e = m->vertices.Head; e != nullptr; e = e->next)
    static_cast<MeshVertex*>(e)->Point[0] += 100;
  MeshInsertKeyBeforeGlobal(m, MESH_VERTEX, 0);  // shifts the old key to position 1
  for (MeshElement* e = m->vertices.Head; e != nullptr; e = e->next) {
    auto* v = static_cast<MeshVertex*>(e);
    ASSERT_EQ(MeshKeyCount(v->KeyList), 2);
    EXPECT_FLOAT_EQ(v->KeyList->Point[0], v->Point[0]);
    EXPECT_FLOAT_EQ(v->KeyList->next->Point[0], v->Point[0] - 100);
  }
  for (MeshElement* e = m->tangents.Head; e != nullptr; e = e->next)
    EXPECT_EQ(MeshKeyCount(static_cast<MeshTangent*>(e)->KeyList), 1);
  // A replace changes values only; a delete lowers the count even where nothing was deleted.
  MeshVertex* v1 = meshfix::Nth<MeshVertex>(m, MESH_VERTEX, 1);
  v1->Point[1] = -7;
  MeshReplaceKeyGlobal(m, MESH_VERTEX, 1);
  EXPECT_FLOAT_EQ(v1->KeyList->next->Point[1], -7);
  // Each tangent has one key, so position 5 matches nothing, yet the tangent counter drops from 1
  // to 0. The counter can therefore differ from the real list lengths, and the tangent below still
  // starts out with its one key.
  MeshDeleteKeyGlobal(m, MESH_TANGENT, 5);
  // Removing the front key makes the replaced one the first, which is why -7 is later read at the
  // head.
  MeshDeleteKeyGlobal(m, MESH_VERTEX, 0);
  MeshNumberOfGlobalMeshKeys(m, &vk, &tk);
  EXPECT_EQ(vk, 1);
  EXPECT_EQ(tk, 0);
  EXPECT_FLOAT_EQ(v1->KeyList->Point[1], -7);
  // Other kinds do nothing.
  MeshInsertKeyBeforeGlobal(m, MESH_SPLINE, 0);
  MeshInsertKeyBeforeGeneric(meshfix::Nth<MeshElement>(m, MESH_PATCH, 1), 0);
  MeshNumberOfGlobalMeshKeys(m, &vk, &tk);
  EXPECT_EQ(vk, 1);
  EXPECT_EQ(tk, 0);
  // Generic keys: one element alone.
  MeshTangent* t1 = meshfix::Nth<MeshTangent>(m, MESH_TANGENT, 1);
  MeshInsertKeyBeforeGeneric(t1, 0);
  MeshInsertKeyBeforeGeneric(t1, 1);
  // The key that survived the delete at position 5, plus the two just added.
  EXPECT_EQ(MeshKeyCount(t1->KeyList), 3);
  t1->Point[0] = 55;
  MeshReplaceKeyGeneric(t1, 2);
  EXPECT_FLOAT_EQ(MeshKeyAt(t1->KeyList, 2)->Point[0], 55);
  MeshDeleteKeyGeneric(t1, 0);
  EXPECT_EQ(MeshKeyCount(t1->KeyList), 2);
  // A neighbouring tangent still has its single key, so the generic calls did not spread to it.
  EXPECT_EQ(MeshKeyCount(meshfix::Nth<MeshTangent>(m, MESH_TANGENT, 2)->KeyList), 1);
}

TEST_F(MeshKeysTest, AShortageOfMemoryLeavesTheMeshWhole) {
  MeshMesh* m = KeyedSquare();
  const auto topology = meshfix::Topology(m);
  // Lets the shortage strike at each vertex in turn. With n = 3, two allocations succeed first,
  // and still no vertex may end up with a second key. All the lists must keep equal lengths, or
  // one position would mean different keys on different vertices.
  for (int32_t n = 1; n <= m->vertices.Count; ++n) {
    SCOPED_TRACE(n);
    MeshFailAllocation(n);
    EXPECT_EQ(Reported([&] { MeshInsertKeyBeforeGlobal(m, MESH_VERTEX, 0); }),
              "Not enough memory for the keys: no key inserted\n");
    // Zero turns the forced failure off again, so the checks that follow and the next round start
    // from normal allocation.
    MeshFailAllocation(0);
    EXPECT_EQ(m->NumGlobalVertexKeys, 1);
    for (MeshElement* e = m->vertices.Head; e != nullptr; e = e->next)
      EXPECT_EQ(MeshKeyCount(static_cast<MeshVertex*>(e)->KeyList), 1);
  }
  MeshVertex* v = meshfix::Nth<MeshVertex>(m, MESH_VERTEX, 2);
  MeshFailAllocation(1);
  // A direct insert reports the failure through its return value and leaves the list as it was.
  EXPECT_FALSE(MeshKeyInsert(&v->KeyList, v->Point, 0));
  MeshFailAllocation(0);
  EXPECT_EQ(MeshKeyCount(v->KeyList), 1);
  EXPECT_EQ(meshfix::Topology(m), topology);
  MeshInsertKeyBeforeGlobal(m, MESH_VERTEX, 0);  // with memory again it works
  EXPECT_EQ(m->NumGlobalVertexKeys, 2);
}

// Each setter stores the lowest bit of its argument in its own flag, so 2 stores 0 and 3 stores 1.
// The other flag follows a different test: automatic clears broken only when given exactly 1,
// whereas broken clears automatic for any value but 0.
TEST_F(MeshKeysTest, TangentModesTheLowestBitAgainstAnyNonZero) {
  struct Case {
    const char* name;
    bool setAuto;
    int32_t on;
    unsigned autoBefore, brokenBefore, autoAfter, brokenAfter;
  };
  const Case cases[] = {
      {"automatic 2 keeps broken", true, 2, 1, 1, 0, 1},
      {"automatic 1 clears broken", true, 1, 0, 1, 1, 0},
      {"automatic 0", true, 0, 1, 0, 0, 0},
      {"automatic 3 is not 1", true, 3, 0, 1, 1, 1},
      {"broken 2 clears both", false, 2, 1, 1, 0, 0},
      {"broken 1", false, 1, 1, 0, 0, 1},
      {"broken 0 keeps automatic", false, 0, 1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshMesh* m = MeshCreateMesh();
    MeshPatch* p = meshfix::NewPatch(m, Square);
    // Tiling a second patch onto the right side gives the handle at vertex 1 a partner on the
    // other side of the vertex. Both are set up alike, and both must show the change.
    MeshTilePatch(m, p, VR);
    MeshTangent* t = p->vertex[1]->LeftTangent;
    ASSERT_NE(t->opposite, nullptr);
    for (MeshTangent* x : {t, t->opposite}) x->AutoTangentFlag = c.autoBefore, x->BrokenTangentFlag = c.brokenBefore;
    (c.setAuto ? MeshSetAutoTangent : MeshSetBreakTangent)(t, c.on);
    for (MeshTangent* x : {t, t->opposite}) {
      EXPECT_EQ(x->AutoTangentFlag, c.autoAfter);
      EXPECT_EQ(x->BrokenTangentFlag, c.brokenAfter);
    }
    meshfix::FreeAllMeshes();
  }
}

TEST_F(MeshKeysTest, SwitchingAutomaticOnPlacesTheHandleOnce) {
  MeshMesh* m = MeshCreateMesh();
  MeshPatch* p = meshfix::NewPatch(m, Square);
  MeshTangent* t = p->vertex[0]->RightTangent;  // automatic: (3, 0)
  // Puts the handle where the automatic rule would not, so that a new placement is visible.
  t->Point[0] = 5, t->Point[1] = 5;
  p->Fmodified = 0;
  MeshSetAutoTangent(t, 1);  // already automatic: nothing placed
  EXPECT_FLOAT_EQ(t->Point[0], 5);
  EXPECT_FALSE(p->Fmodified);
  // Breaking the tangent switches automatic off, which makes the next call a real change from off
  // to on. Only such a change places the handle and marks the patch.
  MeshSetBreakTangent(t, 1);
  MeshSetAutoTangent(t, 1);
  EXPECT_FLOAT_EQ(t->Point[0], 3);
  EXPECT_FLOAT_EQ(t->Point[1], 0);
  EXPECT_TRUE(p->Fmodified);
}

// Three meshes locked a -> c -> b -> a over one square, b's and c's shapes moved apart.
struct Ring {
  MeshMesh *a = MeshCreateMesh(), *b = MeshCreateMesh(), *c = MeshCreateMesh();
  Ring() {
    // Each lock links the new mesh in directly after a, so locking b and then c gives a -> c -> b
    // -> a. The meshes are locked while still empty, and the patch added to a then appears in all
    // three.
    MeshLockMesh(a, b);
    MeshLockMesh(a, c);
    meshfix::NewPatch(a, Square);
    int i = 0;
    for (MeshElement* e = b->vertices.Head; e != nullptr; e = e->next, ++i) {
      auto* v = static_cast<MeshVertex*>(e);
      // The index i enters y and z, so the result is not just a scaled square and an element
      // paired with the wrong partner would show.
      const float p[3] = {v->Point[0] * 2 + 1, v->Point[1] * 3 - float(i), float(i)};
      MeshSetVertex(v, p);
    }
    for (MeshElement* e = b->tangents.Head; e != nullptr; e = e->next) {
      auto* t = static_cast<MeshTangent*>(e);
      // Automatic is switched off so that the moved handles count as placed by hand, and so that a
      // copy has a mode to carry over.
      t->Point[0] += 1, t->Point[1] -= 2, t->AutoTangentFlag = 0;
    }
  }
};

TEST_F(MeshKeysTest, CopyingNeedsTheRingAndCopiesShapeAndModes) {
  Ring r;
  MeshMesh* loner = MeshCreateMesh();
  meshfix::NewPatch(loner, Square);
  const float before = meshfix::Nth<MeshVertex>(loner, MESH_VERTEX, 3)->Point[0];
  EXPECT_EQ(Reported([&] { MeshCopyMesh(loner, r.b); }),
            "Source and destination meshes are not locked. Can not copy.\n");
  EXPECT_FLOAT_EQ(meshfix::Nth<MeshVertex>(loner, MESH_VERTEX, 3)->Point[0], before);
  // A mesh is not accepted as its own source; the same message is used as for meshes outside one
  // ring.
  EXPECT_EQ(Reported([&] { MeshCopyMesh(r.b, r.b); }),
            "Source and destination meshes are not locked. Can not copy.\n");

  // Clears the flags left from building, so that those found set at the end come from the copy.
  meshfix::ClearModified(r.a);
  MeshCopyMesh(r.a, r.b);
  // The lists of locked meshes have the same order, so walking both in step pairs each element
  // with its counterpart.
  for (MeshElement *s = r.b->vertices.Head, *d = r.a->vertices.Head; s != nullptr; s = s->next, d = d->next) {
    auto *sv = static_cast<MeshVertex*>(s), *dv = static_cast<MeshVertex*>(d);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(dv->Point[k], sv->Point[k]);
    EXPECT_EQ(MeshKeyCount(dv->KeyList), 0);  // keys are not copied
  }
  for (MeshElement *s = r.b->tangents.Head, *d = r.a->tangents.Head; s != nullptr; s = s->next, d = d->next) {
    auto *st = static_cast<MeshTangent*>(s), *dt = static_cast<MeshTangent*>(d);
    EXPECT_EQ(dt->Point[0], st->Point[0]);
    EXPECT_EQ(dt->Point[1], st->Point[1]);
    EXPECT_EQ(dt->AutoTangentFlag, 0u);
  }
  EXPECT_TRUE(static_cast<MeshPatch*>(r.a->patches.Head)->Fmodified);
  EXPECT_TRUE(static_cast<MeshSpline*>(r.a->splines.Tail)->Fmodified);
  EXPECT_EQ(meshfix::Topology(r.a), meshfix::Topology(r.b));
}

TEST_F(MeshKeysTest, ScalingScalesValuesAndKeysAndDirtiesAll) {
  struct Case {
    float sx, sy;
  };
  // A scale of 1 by 1 changes no value but must still mark every spline and patch as modified.
  for (const Case& c : {Case{1, 1}, Case{2, 3}}) {
    SCOPED_TRACE(c.sx);
    MeshMesh* m = KeyedSquare();
    MeshVertex* v = meshfix::Nth<MeshVertex>(m, MESH_VERTEX, 3);  // (10, 10)
    // Scaling takes only an x and a y factor, so this depth has to come through unchanged.
    v->Point[2] = 4;
    MeshTangent* t = meshfix::Nth<MeshTangent>(m, MESH_TANGENT, 5);  // (3, 0)
    // Adds a second key behind the global one, to show that scaling goes through the whole list
    // and not just its head.
    MeshInsertKeyBeforeGeneric(v, 1);
    meshfix::ClearModified(m);
    MeshScaleValues(m, c.sx, c.sy);
    EXPECT_FLOAT_EQ(v->Point[0], 10 * c.sx);
    EXPECT_FLOAT_EQ(v->Point[1], 10 * c.sy);
    EXPECT_FLOAT_EQ(v->Point[2], 4);
    EXPECT_FLOAT_EQ(v->KeyList->Point[0], 10 * c.sx);
    EXPECT_FLOAT_EQ(v->KeyList->next->Point[1], 10 * c.sy);
    EXPECT_FLOAT_EQ(t->Point[0], 3 * c.sx);
    EXPECT_FLOAT_EQ(t->KeyList->Point[0], 3 * c.sx);
    ExpectConsistent(v->KeyList);  // handles of the scaled values
    for (MeshElement* e = m->splines.Head; e != nullptr; e = e->next)
      EXPECT_TRUE(static_cast<MeshSpline*>(e)->Fmodified);
    EXPECT_TRUE(static_cast<MeshPatch*>(m->patches.Head)->Fmodified);
    meshfix::FreeAllMeshes();
  }
}

TEST_F(MeshKeysTest, LockedTwinsAreFoundByKindAndIndex) {
  Ring r;
  // Spline 2 is moved to the deleted list in a and c but not in b, so a deleted element can be
  // looked up both where it has a twin and where it has none.
  for (MeshMesh* m : {r.a, r.c}) {
    MeshElement* s = meshfix::Nth<MeshElement>(m, MESH_SPLINE, 2);
    ASSERT_TRUE(MeshListMoveToDeleted(m->splines, s));
  }
  struct Case {
    int32_t kind, index;
  };
  const Case cases[] = {{MESH_PATCH, 1}, {MESH_EDGE, 4}, {MESH_SPLINE, 3}, {MESH_SPLINE, -1},
                        {MESH_VERTEX, 2}, {MESH_TANGENT, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    MeshElementList& list = *MeshKindList(r.a, c.kind);
    MeshElement* e = list.Head;
    // Deleted elements carry negative indices and sit on a list of their own, so -1 has to be
    // searched for there.
    if (c.index < 0) e = list.DeletedHead;
    while (e != nullptr && e->index != c.index) e = e->next;
    ASSERT_NE(e, nullptr);
    MeshElement* twin = MeshGetLockedGeneric(nullptr, r.c, e);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->type, c.kind);
    EXPECT_EQ(twin->index, c.index);
    EXPECT_NE(twin, e);
  }
  // b kept its spline 2 live: a deleted spline -1 has no twin there.
  EXPECT_EQ(MeshGetLockedGeneric(nullptr, r.b, r.a->splines.DeletedHead), nullptr);
  EXPECT_EQ(MeshGetLockedGeneric(nullptr, r.b, r.a), nullptr);  // a mesh is no element kind
}

TEST_F(MeshKeysTest, BlendingMeshesMeetsTheEndsExactly) {
  Ring r;
  MeshMesh* loner = MeshCreateMesh();
  meshfix::NewPatch(loner, Square);
  EXPECT_EQ(Reported([&] { MeshInterpolateMesh(loner, r.a, r.b, 0.5f, 0); }),
            "Source, destination and interpolation meshes are not locked. Can not interpolate.\n");
  // The result mesh may not also be one of the two ends, even though all of them are in the same
  // ring.
  EXPECT_EQ(Reported([&] { MeshInterpolateMesh(r.a, r.a, r.b, 0.5f, 0); }),
            "Source, destination and interpolation meshes are not locked. Can not interpolate.\n");
  struct Case {
    float t;
  };
  // The ends are compared exactly. In floating point, a + 1 * (b - a) need not give back b, so t =
  // 1 calls for more than the plain formula.
  for (const float t : {0.0f, 1.0f, 0.5f}) {
    SCOPED_TRACE(t);
    MeshInterpolateMesh(r.c, r.a, r.b, t, 0);
    MeshElement *ea = r.a->vertices.Head, *eb = r.b->vertices.Head, *ec = r.c->vertices.Head;
    for (; ea != nullptr; ea = ea->next, eb = eb->next, ec = ec->next) {
      auto *va = static_cast<MeshVertex*>(ea), *vb = static_cast<MeshVertex*>(eb);
      auto* vc = static_cast<MeshVertex*>(ec);
      for (int k = 0; k < 3; ++k) {
        const float expected = va->Point[k] + t * (vb->Point[k] - va->Point[k]);
        if (t == 0 || t == 1)
          EXPECT_EQ(vc->Point[k], t == 0 ? va->Point[k] : vb->Point[k]);
        else
          EXPECT_FLOAT_EQ(vc->Point[k], expected);
      }
    }
    ea = r.a->tangents.Head, eb = r.b->tangents.Head, ec = r.c->tangents.Head;
    for (; ea != nullptr; ea = ea->next, eb = eb->next, ec = ec->next) {
      auto *ta = static_cast<MeshTangent*>(ea), *tb = static_cast<MeshTangent*>(eb);
      auto* tc = static_cast<MeshTangent*>(ec);
      // Blended handles are marked broken and not automatic for every t, whatever the modes at the
      // two ends.
      EXPECT_TRUE(tc->BrokenTangentFlag);
      EXPECT_FALSE(tc->AutoTangentFlag);
      if (t == 0 || t == 1) {
        const MeshTangent* end = t == 0 ? ta : tb;
        EXPECT_EQ(tc->Point[0], end->Point[0]);
        EXPECT_EQ(tc->Point[1], end->Point[1]);
      }
    }
  }
  EXPECT_EQ(meshfix::Topology(r.c), meshfix::Topology(r.a));
  EXPECT_EQ(meshfix::Topology(r.b), meshfix::Topology(r.a));
}

TEST_F(MeshKeysTest, ListsOfUnequalLengthAreWalkedOnlyWhileAllLast) {
  MeshMesh* a = MeshCreateMesh();
  MeshMesh* b = MeshCreateMesh();
  MeshMesh* c = MeshCreateMesh();
  MeshLockMesh(a, b);
  MeshLockMesh(a, c);
  // Rings whose meshes were built apart: c has fewer elements than a and b.
  const float big[4][3] = {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}};
  // Each mesh gets a grid of its own after locking, which is how members of one ring come to have
  // lists of different lengths.
  meshfix::AddGrid(a, 2, 1, big);
  meshfix::AddGrid(b, 2, 1, Square);
  meshfix::AddGrid(c, 1, 1, Square);
  EXPECT_EQ(Reported([&] { MeshInterpolateMesh(c, a, b, 0.5f, 0); }),
            "Mesh interpolation: lists of different lengths\n"
            "Mesh interpolation: lists of different lengths\n");
  // Vertex 2 is at x = 10 in a, whose two cells span 20, and at x = 5 in b, whose two cells span
  // 10. Halfway between is 7.5, so the elements that all lists have are still blended.
  EXPECT_FLOAT_EQ(meshfix::Nth<MeshVertex>(c, MESH_VERTEX, 2)->Point[0], 7.5f);
  EXPECT_EQ(Reported([&] { MeshCopyMesh(c, a); }),
            "Mesh copy: lists of different lengths\nMesh copy: lists of different lengths\n");
  EXPECT_FLOAT_EQ(meshfix::Nth<MeshVertex>(c, MESH_VERTEX, 2)->Point[0], 10);
  // The same report is expected when the destination has the longer lists.
  EXPECT_EQ(Reported([&] { MeshCopyMesh(a, c); }),
            "Mesh copy: lists of different lengths\nMesh copy: lists of different lengths\n");
}

TEST_F(MeshKeysTest, EveryOperationOnARingOfThreeKeepsOneTopology) {
  Ring r;
  // Comparing b and c with a is enough, since equality with a makes them equal to each other.
  auto same = [&] {
    EXPECT_EQ(meshfix::Topology(r.b), meshfix::Topology(r.a));
    EXPECT_EQ(meshfix::Topology(r.c), meshfix::Topology(r.a));
  };
  // The steps run in this order on one ring and build on each other: patches 2 and 3 exist only
  // because of the tilings before them. They start from different members, since a change made
  // through any of the three has to reach the other two.
  const std::function<void()> steps[] = {
      [&] { MeshTilePatch(r.a, meshfix::Nth<MeshPatch>(r.a, MESH_PATCH, 1), VR); },
      [&] { MeshTilePatch(r.b, meshfix::Nth<MeshPatch>(r.b, MESH_PATCH, 2), HU); },
      [&] { MeshDragPatch(r.c, meshfix::Nth<MeshSpline>(r.c, MESH_SPLINE, 1)); },
      [&] { MeshTilePatch(r.a, meshfix::Nth<MeshPatch>(r.a, MESH_PATCH, 3), VL); },
      [&] { MeshCopyMesh(r.c, r.b); },
      [&] { MeshInterpolateMesh(r.a, r.b, r.c, 0.25f, 0); },
      [&] { MeshScaleValues(r.b, 2, 0.5f); },
      [&] { MeshInsertKeyBeforeGlobal(r.b, MESH_VERTEX, 0); },
      [&] { MeshInterpolateKey(r.b, 0.5f, MESH_CURVE); },
  };
  int step = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(step++);
    s();
    same();
  }
  // One patch to begin with, three tilings and one drag that each add another. The topology checks
  // extend the count to b and c.
  EXPECT_EQ(r.a->patches.Count, 5);
}

}  // namespace
