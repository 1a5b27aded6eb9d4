// Mesh editing with the pen over a 3 x 3-patch mesh on a film frame: one table of presses and
// drags by edit mode, each checked and then undone; the position fields; a delete of the
// selected vertex; a drag at scale 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/warp/morf_edit_fixture.h"
#include "warp/mesh/mesh_draw.h"
#include "warp/mesh/mesh_editing.h"
#include "warp/mesh/mesh_subdivide.h"

namespace {

using morfedit::Pt;

class MorfEdit : public morfedit::MorfEditFixture {
 protected:
  // The grid's vertex (i, j), i and j from 0 to 3.
  static Pt G(int i, int j) { return {2047.0f / 3.0f * float(i), 1555.0f / 3.0f * float(j)}; }
  static MeshVertex* V(int i, int j) { return Near(G(i, j)); }
  static bool Picked(int i, int j) { return V(i, j)->Fpick != 0; }
  static int32_t Count(int32_t kind, int32_t m = 0) { return MeshNumberOfEntries(Mesh(m), kind); }
};

TEST_F(MorfEdit, PressesByEditMode) {
  struct Case {
    const char* name;
    int32_t mode;
    std::function<void()> setup;
    std::function<std::vector<PenSample>()> path;
    std::function<void()> check;
  };
  // The grid spacing in mesh units: 682.3 across, 518.3 up.
  const Pt inner = G(1, 1), right = G(2, 1);
  MeshTangent* handle = nullptr;
  std::vector<MeshVertex*> group;
  float handleAt[2] = {0, 0};
  std::vector<PenSample> split;
  const Case cases[] = {
      {"a tangent handle over a vertex is dragged, not the vertex", 0,
       [&] {
         MorfSelectVertex(V(1, 1), 1);
         handle = V(1, 1)->RightTangent != nullptr ? V(1, 1)->RightTangent : V(1, 1)->UpTangent;
         ASSERT_NE(handle, nullptr);
         const float onto[2] = {right.x, right.y};
         MeshSetTangent(handle, onto);
         handleAt[0] = right.x, handleAt[1] = right.y;
       },
       [&] { return Drag(right, 20, 10); },
       [&] {
         EXPECT_NEAR(handle->Point[0], handleAt[0] + 40, 0.01);
         EXPECT_NEAR(handle->Point[1], handleAt[1] + 20, 0.01);
         EXPECT_NEAR(V(2, 1)->Point[0], right.x, 0.01);
         EXPECT_NEAR(V(2, 1)->Point[1], right.y, 0.01);
       }},
      {"a Shift box unpicks the group's vertices inside it only", 0,
       [&] {
         R()->GroupSelect[0] = 1;
         MeshSetPickAll(Mesh(), MESH_VERTEX, 1);
         Hold(LEFTSHIFTKEY, true);
       },
       [&] {
         // The pen already over the first corner, then down and left: the pointer's Shift
         // direction lock holds a move up or right to one axis.
         const PenSample a = At({1500, 1200}), b = At({500, 400});
         PointerX = a.x, PointerY = a.y;
         PointerDirectionLockState = 0;
         return std::vector<PenSample>{a, {int16_t((a.x + b.x) / 2), int16_t((a.y + b.y) / 2), 800}, b};
       },
       [&] {
         Hold(LEFTSHIFTKEY, false);
         for (int i = 0; i < 4; ++i)
           for (int j = 0; j < 4; ++j)
             EXPECT_EQ(Picked(i, j), !(i >= 1 && i <= 2 && j >= 1 && j <= 2)) << i << ", " << j;
         EXPECT_EQ(R()->GroupSelect[0], 1);
       }},
      {"a Ctrl box picks the vertices inside it into a group", 3,
       [&] { Hold(LEFTCTRLKEY, true); },
       [&] { return std::vector<PenSample>{At({500, 400}), At({900, 700})}; },
       [&] {
         Hold(LEFTCTRLKEY, false);
         for (int i = 0; i < 4; ++i)
           for (int j = 0; j < 4; ++j) EXPECT_EQ(Picked(i, j), i == 1 && j == 1) << i << ", " << j;
         EXPECT_EQ(R()->GroupSelect[0], 1);
         EXPECT_EQ(Count(MESH_PATCH), 9);  // delete mode did nothing else
       }},
      {"paint over one vertex toggles it once", 4, [] {},
       [&] {
         const PenSample s = At(inner);
         return std::vector<PenSample>{s, {int16_t(s.x + 2), s.y, 800}, {int16_t(s.x + 3), int16_t(s.y + 1), 800}, At(right),
                                       {int16_t(At(right).x + 2), At(right).y, 800}};
       },
       [&] {
         EXPECT_TRUE(Picked(1, 1));
         EXPECT_TRUE(Picked(2, 1));
         EXPECT_FALSE(Picked(1, 2));
         EXPECT_EQ(R()->GroupSelect[0], 1);
       }},
      {"paint back over a vertex after another toggles it again", 4, [] {},
       [&] { return std::vector<PenSample>{At(inner), At(right), At(inner)}; },
       [&] {
         EXPECT_FALSE(Picked(1, 1));
         EXPECT_TRUE(Picked(2, 1));
       }},
      {"a group dragged 100 units right in scale mode doubles in x about the move centre", 0,
       [&] {
         R()->GroupSelect[0] = 1;
         R()->MoveMode = 1;
         R()->MoveCentre[0] = 1000, R()->MoveCentre[1] = 700;
         group = {V(1, 1), V(2, 1), V(1, 2)};
         for (MeshVertex* v : group) MorfSelectVertex(v, 1);
       },
       [&] { return Drag(inner, 50, 0); },
       [&] {
         const Pt was[3] = {G(1, 1), G(2, 1), G(1, 2)};
         for (int k = 0; k < 3; ++k) {
           EXPECT_NEAR(group[k]->Point[0], 1000 + 2 * (was[k].x - 1000), 0.05) << k;
           EXPECT_NEAR(group[k]->Point[1], was[k].y, 0.05) << k;
         }
         for (int i = 0; i < 4; ++i)
           for (int j = 0; j < 4; ++j)
             if (j == 0 || j == 3 || i == 0 || i == 3) {
               EXPECT_NEAR(V(i, j)->Point[0], G(i, j).x, 0.05);
             }
       }},
      {"a press on the move centre drags it, and the radius circle's centre with it", 0,
       [&] {
         R()->MoveMode = 1;
         R()->MoveCentre[0] = 1000, R()->MoveCentre[1] = 700;
         R()->PropCentre[0] = 1000, R()->PropCentre[1] = 700;
       },
       [&] { return Drag({1000, 700}, 20, 10); },
       [&] {
         EXPECT_NEAR(R()->MoveCentre[0], 1040, 0.5);
         EXPECT_NEAR(R()->MoveCentre[1], 720, 0.5);
         EXPECT_EQ(R()->PropCentre[0], R()->MoveCentre[0]);
         EXPECT_EQ(R()->PropCentre[1], R()->MoveCentre[1]);
         EXPECT_NEAR(V(1, 1)->Point[0], inner.x, 0.01);  // no vertex moves with it
       }},
      {"a delete of a vertex made on a spline deletes it in all six meshes", 3,
       [&] {
         const float at[2] = {(inner.x + right.x) / 2, inner.y};
         MeshSpline* s = nullptr;
         for (MeshElement* e = Mesh()->splines.Head; e != nullptr && s == nullptr; e = e->next) {
           auto* c = static_cast<MeshSpline*>(e);
           if (c->BgnVertex == V(1, 1) && c->EndVertex == V(2, 1)) s = c;
           if (c->BgnVertex == V(2, 1) && c->EndVertex == V(1, 1)) s = c;
         }
         ASSERT_NE(s, nullptr);
         ASSERT_EQ(MeshSubdivideSpline(s, at), 0);
         for (int32_t m = 0; m < MorfMeshCount; ++m) ASSERT_EQ(Count(MESH_VERTEX, m), 17);
       },
       [&] { return std::vector<PenSample>{At({(inner.x + right.x) / 2, inner.y})}; },
       [&] {
         for (int32_t m = 0; m < MorfMeshCount; ++m) EXPECT_EQ(Count(MESH_VERTEX, m), 16) << m;
         EXPECT_EQ(bells, 0);
       }},
      {"a refused patch delete shows 686 and rings once", 3,
       [&] {
         // The middle patch split in two: its halves are children, which a delete refuses.
         MeshSpline *l = nullptr, *r = nullptr;
         for (MeshElement* e = Mesh()->splines.Head; e != nullptr; e = e->next) {
           auto* c = static_cast<MeshSpline*>(e);
           const auto ends = [&](MeshVertex* a, MeshVertex* b) {
             return (c->BgnVertex == a && c->EndVertex == b) || (c->BgnVertex == b && c->EndVertex == a);
           };
           if (ends(V(1, 1), V(1, 2))) l = c;
           if (ends(V(2, 1), V(2, 2))) r = c;
         }
         ASSERT_TRUE(l != nullptr && r != nullptr);
         const float a[2] = {inner.x, 780}, b[2] = {right.x, 780};
         ASSERT_EQ(MeshSubdividePatch(l, a, r, b), 0);
         MessageClear();
       },
       [&] { return std::vector<PenSample>{At({1000, 650})}; },
       [&] {
         EXPECT_EQ(bells, 1);
         EXPECT_NE(std::strstr(MessageBuffer, "cannot be deleted"), nullptr) << MessageBuffer;
       }},
      {"a split from empty space splits where the pen first reaches a spline", 101, [] {},
       [&] {
         // Right and up in 4-pixel steps across the spline x = 682.3.
         split.clear();
         const PenSample s = At({560, 250});
         for (int k = 0; k < 40; ++k) split.push_back({int16_t(s.x + 4 * k), int16_t(s.y + 4 * k), 800});
         return split;
       },
       [&] {
         ASSERT_EQ(Count(MESH_VERTEX), 17);
         for (int32_t m = 1; m < MorfMeshCount; ++m) EXPECT_EQ(Count(MESH_VERTEX, m), 17) << m;
         // The first sample within the pick region of the spline (5 pixels, 10 mesh units).
         float firstY = 0;
         for (const PenSample& s : split) {
           float ix = 0, iy = 0;
           ViewingWindowToImage(s.x, s.y, &ix, &iy);
           if (std::fabs(ix - inner.x) <= 12) {
             firstY = iy;
             break;
           }
         }
         MeshVertex* made = Near({inner.x, firstY});
         EXPECT_NEAR(made->Point[0], inner.x, 0.5);
         EXPECT_NEAR(made->Point[1], firstY, 8.5);
         EXPECT_EQ(bells, 0);
         EXPECT_FALSE(MorfMarkers[1].Active);
       }},
      {"a press outside the viewer changes nothing and waits the pen off", 0, [] {},
       [&] {
         return std::vector<PenSample>{{20, int16_t(ViewingFrameBufferY - 40), 800},
                                       {int16_t(At(inner).x), At(inner).y, 800}};
       },
       [&] { EXPECT_TRUE(ScriptedPen::script.empty()); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Open(2048, 1556, 3, 0.5f);
    R()->MeshMode = k.mode;
    k.setup();
    if (HasFatalFailure()) return;
    MorfBackup();
    const std::vector<float> before = State();
    Press(k.path());
    k.check();
    if (std::string(k.name).find("outside") != std::string::npos) {
      EXPECT_EQ(State(), before);
    }
    MorfUndo();
    const std::vector<float> after = State();
    EXPECT_EQ(after, before);
    for (size_t i = 0; i < std::min(after.size(), before.size()); ++i)
      if (after[i] != before[i]) { ADD_FAILURE() << "at " << i << " " << after[i] << " was " << before[i]; break; }
  }
}

// The position fields show the selected vertex in image coordinates and move it by the
// difference entered; without a selection they are held at 0.
TEST_F(MorfEdit, PositionFields) {
  ChSetValue(R()->Anim.Mesh[0].TranslateX, 100);
  MorfRefreshPosition(0);
  EXPECT_EQ(MorfPositionXNumeric.FloatValue, 0);
  EXPECT_EQ(MorfPositionXNumeric.FloatMax, 0);
  MorfSelectVertex(V(1, 1), 1);
  EXPECT_NEAR(MorfPositionXNumeric.FloatValue, G(1, 1).x + 100, 0.01);
  EXPECT_NEAR(MorfPositionYNumeric.FloatValue, G(1, 1).y, 0.01);
  EXPECT_EQ(MorfPositionZNumeric.FloatMax, 1000);
  R()->AutoKeyMode = 0;
  MorfPositionXY(0);
  MorfPositionXNumeric.FloatValue = 900;
  MorfPositionXY(3);
  EXPECT_NEAR(V(1, 1)->Point[0], 800, 0.01);
  EXPECT_NEAR(MorfPositionXNumeric.FloatValue, 900, 0.01);
  MorfPositionZNumeric.FloatValue = 7;
  MorfPositionZ(3);
  EXPECT_NEAR(V(1, 1)->Point[2], 7, 0.01);
  // Nudges move every picked vertex, and nothing without a selected vertex.
  MorfSelectVertex(V(2, 1), 1);
  MorfNudgeSelection(5, 0, 0);
  EXPECT_NEAR(V(1, 1)->Point[0], 805, 0.01);
  EXPECT_NEAR(V(2, 1)->Point[0], G(2, 1).x + 5, 0.01);
  MorfDeselectAll();
  MorfNudgeSelection(5, 0, 0);
  EXPECT_NEAR(V(2, 1)->Point[0], G(2, 1).x + 5, 0.01);
}

// A delete press that retires the selected vertex of any mesh (the current one, or a locked
// twin) leaves no selection naming it: the next backup frees it, then the position fields and a
// switch to that mesh read the selection.
TEST_F(MorfEdit, DeleteForgetsARetiredSelection) {
  struct Case {
    const char* name;
    int32_t selectedIn;
    std::function<MeshVertex*()> select;  // picks the vertex in mesh selectedIn, returns it
    Pt press;                             // the delete press on mesh 0
  };
  const Pt inner = G(1, 1), right = G(2, 1);
  const Pt middle{(inner.x + right.x) / 2, inner.y};
  const Case cases[] = {
      {"a split vertex selected in move mode, deleted by a press on it", 0,
       [&] {
         MeshSpline* s = nullptr;
         for (MeshElement* e = Mesh()->splines.Head; e != nullptr && s == nullptr; e = e->next) {
           auto* c = static_cast<MeshSpline*>(e);
           if ((c->BgnVertex == V(1, 1) && c->EndVertex == V(2, 1)) ||
               (c->BgnVertex == V(2, 1) && c->EndVertex == V(1, 1)))
             s = c;
         }
         const float at[2] = {middle.x, middle.y};
         if (s == nullptr || MeshSubdivideSpline(s, at) != 0) return static_cast<MeshVertex*>(nullptr);
         MorfBackup();
         R()->MeshMode = 0;
         Press({At(middle)});
         return R()->SelectedVertex[0];
       },
       middle},
      {"a twin mesh's corner, retired with the patch deleted on mesh 0", 1,
       [&] {
         R()->CurrentMesh = 1;
         MeshVertex* v = Near(G(0, 0));
         MorfSelectVertex(v, 1);
         R()->CurrentMesh = 0;
         return v;
       },
       {G(1, 1).x / 2, G(1, 1).y / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(2048, 1556, 3, 0.5f);
    MeshVertex* v = c.select();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(R()->SelectedVertex[c.selectedIn], v);
    R()->MeshMode = 3;
    Press({At(c.press)});
    ASSERT_LT(v->index, 0);
    EXPECT_EQ(R()->SelectedVertex[c.selectedIn], nullptr);
    R()->CurrentMesh = c.selectedIn;
    MorfPositionXY(0);
    MorfPositionXNumeric.FloatValue = 900;
    MorfPositionXY(3);
    MorfRefreshPosition(1);
    EXPECT_EQ(R()->SelectedVertex[c.selectedIn], nullptr);
    EXPECT_EQ(MorfPositionXNumeric.FloatValue, 0);
    EXPECT_EQ(MorfPositionYNumeric.FloatValue, 0);
    R()->CurrentMesh = 0;
  }
}

// A mesh scaled to 0 takes a drag of its vertices without turning them into NaNs.
TEST_F(MorfEdit, DragAtScaleZeroStaysFinite) {
  ChSetValue(R()->Anim.Mesh[0].ScaleX, 0);
  ChSetValue(R()->Anim.Mesh[0].ScaleY, 0);
  R()->MeshMode = 0;
  float ix = 0, iy = 0;
  MorfMeshToImage(0, G(1, 1).x, G(1, 1).y, &ix, &iy);
  Press(Drag(G(1, 1), 30, 20));
  for (MeshMesh* mesh : R()->Meshes)
    for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next)
      for (float c : static_cast<MeshVertex*>(e)->Point) ASSERT_TRUE(std::isfinite(c));
  EXPECT_TRUE(std::isfinite(MorfPositionXNumeric.FloatValue));
}

// The auto mesh's vertices are never picked: a press in move mode on one drags the selected
// placement channel and leaves the mesh as it was.
TEST_F(MorfEdit, AutoMeshEditsOnlyItsChannels) {
  R()->CurrentMesh = MorfAuto;
  R()->MeshMode = 0;
  ChSetSelected(R()->Anim.Mesh[MorfAuto].Rotation, 1);
  const std::vector<float> before = State();
  Press(Drag(G(1, 1), 20, 0));
  EXPECT_EQ(State(), before);
  EXPECT_NEAR(ChGetCurrentValue(R()->Anim.Mesh[MorfAuto].Rotation), 40, 0.01);
  R()->MeshMode = 4;
  Press({At(G(1, 1))});
  EXPECT_EQ(R()->GroupSelect[MorfAuto], 0);
}

}  // namespace
