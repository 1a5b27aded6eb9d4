// Morph mesh animation: shape keys set, re-recorded and removed with their global keys, going
// to a frame with and without updates, the auto mesh between the source meshes, and the
// mesh copy and paste.
#include <gtest/gtest.h>

#include <string>

#include "tests/warp/morf_fixture.h"
#include "warp/mesh/mesh_topology.h"
#include "warp/warp.h"

class MorfAnimTest : public MorfFixture {
 protected:
  void SetUp() override {
    MorfFixture::SetUp();
    if (HasFatalFailure()) return;
    select(100);
    meshfix::Quilt(Mesh(0), 2, 1);
  }
  static int32_t GlobalKeys(MeshMesh* mesh) { return mesh->NumGlobalVertexKeys; }
  // The key positions of the first vertex of a mesh, x only.
  static std::vector<float> FirstVertexKeys(MeshMesh* mesh) {
    std::vector<float> out;
    for (MeshKey* k = static_cast<MeshVertex*>(mesh->vertices.Head)->KeyList; k != nullptr; k = k->next)
      out.push_back(k->Point[0]);
    return out;
  }
  static void At(int32_t frame) { MorfFrameNumeric.Value = frame; }
};

TEST_F(MorfAnimTest, ShapeKeysKeepTheirValuesConsecutiveWithTheGlobalKeys) {
  ChannelStruct* shapes = R()->Anim.Mesh[1].Shapes;
  MeshMesh* mesh = Mesh(1);
  const int32_t elements = mesh->vertices.Count + mesh->tangents.Count;
  ASSERT_GT(elements, 0);

  At(10);
  EXPECT_EQ(MorfSetShapeKey(shapes), 1);
  EXPECT_EQ(Keys(shapes), (std::vector<Key>{{10, 0, 1}}));
  EXPECT_EQ(ChGetKeyFromIndex(shapes, 0)->deleteLock, 1);
  EXPECT_EQ(GlobalKeys(mesh), 1);
  EXPECT_EQ(mesh->NumGlobalTangentKeys, 1);
  for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next)
    EXPECT_EQ(MeshKeyCount(static_cast<MeshVertex*>(e)->KeyList), 1);
  for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next)
    EXPECT_EQ(MeshKeyCount(static_cast<MeshTangent*>(e)->KeyList), 1);
  const float x0 = static_cast<MeshVertex*>(mesh->vertices.Head)->Point[0];

  // Before it: value 0, the old key becomes 1, the new global key goes first.
  Move(mesh, 5, 0);
  At(5);
  EXPECT_EQ(MorfSetShapeKey(shapes), 1);
  EXPECT_EQ(Keys(shapes), (std::vector<Key>{{5, 0, 1}, {10, 1, 1}}));
  EXPECT_EQ(FirstVertexKeys(mesh), (std::vector<float>{x0 + 5, x0}));

  // Again at 10: the values stay, global key 1 is recorded anew.
  Move(mesh, 2, 0);
  At(10);
  EXPECT_EQ(MorfSetShapeKey(shapes), 1);
  EXPECT_EQ(Keys(shapes), (std::vector<Key>{{5, 0, 1}, {10, 1, 1}}));
  EXPECT_EQ(FirstVertexKeys(mesh), (std::vector<float>{x0 + 5, x0 + 7}));
  EXPECT_EQ(GlobalKeys(mesh), 2);

  // Removing the frame-5 key deletes global key 0 and brings the other back to 0.
  At(5);
  EXPECT_EQ(MorfRemoveShapeKey(shapes), 1);
  EXPECT_EQ(Keys(shapes), (std::vector<Key>{{10, 0, 1}}));
  EXPECT_EQ(FirstVertexKeys(mesh), (std::vector<float>{x0 + 7}));
  EXPECT_EQ(GlobalKeys(mesh), 1);
  EXPECT_EQ(mesh->NumGlobalTangentKeys, 1);
  // Without memory for the mesh's keys nothing changes.
  At(30);
  const auto points = Points(mesh);
  int32_t failures = 0;
  for (int32_t n = 1; n < 1000; ++n) {
    MeshFailAllocation(n);
    const int32_t set = MorfSetShapeKey(shapes);
    MeshFailAllocation(0);
    if (set == 1) break;
    ++failures;
    EXPECT_EQ(Keys(shapes), (std::vector<Key>{{10, 0, 1}}));
    EXPECT_EQ(GlobalKeys(mesh), 1);
    EXPECT_EQ(mesh->NumGlobalTangentKeys, 1);
    EXPECT_EQ(FirstVertexKeys(mesh), (std::vector<float>{x0 + 7}));
  }
  EXPECT_GE(failures, 2);  // the vertices' keys, then the tangents'
  EXPECT_EQ(Keys(shapes), (std::vector<Key>{{10, 0, 1}, {30, 1, 1}}));
  EXPECT_EQ(MorfRemoveShapeKey(shapes), 1);
  EXPECT_EQ(Points(mesh), points);
  // No key at the frame, or a channel that is not a "shapes" channel.
  EXPECT_EQ(MorfRemoveShapeKey(shapes), 1);
  EXPECT_EQ(MorfRemoveShapeKey(R()->Anim.Mesh[1].Rotation), 0);
  EXPECT_EQ(MorfSetShapeKey(R()->Anim.Mesh[1].Rotation), 0);
  EXPECT_EQ(ChGetSize(R()->Anim.Mesh[1].Rotation), 0);
  EXPECT_EQ(GlobalKeys(mesh), 1);
}

// A shape key whose value names no global key (a setup may hold any finite value there):
// removing it takes the key away and leaves the mesh's keys and the other shapes as they were.
TEST_F(MorfAnimTest, AShapeKeyNamingNoGlobalKeyRemovesNoMeshKey) {
  for (float value : {3e9f, -3e9f, 1e30f, -1.0f, 5.0f}) {
    SCOPED_TRACE(value);
    ChannelStruct* shapes = R()->Anim.Mesh[1].Shapes;
    MeshMesh* mesh = Mesh(1);
    At(10);
    ASSERT_EQ(MorfSetShapeKey(shapes), 1);
    At(20);
    ASSERT_EQ(MorfSetShapeKey(shapes), 1);
    ASSERT_EQ(GlobalKeys(mesh), 2);
    ChGetKeyFromIndex(shapes, 1)->value = value;
    EXPECT_EQ(MorfRemoveShapeKey(shapes), 1);
    EXPECT_EQ(Keys(shapes), (std::vector<Key>{{10, 0, 1}}));
    EXPECT_EQ(GlobalKeys(mesh), 2);
    EXPECT_EQ(mesh->NumGlobalTangentKeys, 2);
    At(10);
    EXPECT_EQ(MorfRemoveShapeKey(shapes), 1);
    EXPECT_EQ(GlobalKeys(mesh), 1);
    MorfClearShapeKeys(R()->Anim.Root, 0);
  }
}

TEST_F(MorfAnimTest, AnOrdinaryKeyOnAShapesChannelHasNoMeshKey) {
  ChannelStruct* shapes = R()->Anim.Mesh[0].Shapes;
  MeshMesh* mesh = Mesh(0);
  At(20);
  MorfSetShapeKey(shapes);
  const float x0 = FirstVertexKeys(mesh)[0];
  // A key the channel editor set: removed like any key, the mesh keeps its key.
  ChSetValue(shapes, 0.5f);
  ChKey(shapes, 8, 1);
  At(8);
  EXPECT_EQ(MorfRemoveShapeKey(shapes), 1);
  EXPECT_EQ(Keys(shapes), (std::vector<Key>{{20, 0, 1}}));
  EXPECT_EQ(GlobalKeys(mesh), 1);
  // A shape key set over an ordinary one records a shape of its own and leaves the later
  // shape alone.
  ChSetValue(shapes, 0.5f);
  ChKey(shapes, 8, 1);
  Move(mesh, 3, 0);
  EXPECT_EQ(MorfSetShapeKey(shapes), 1);
  EXPECT_EQ(Keys(shapes), (std::vector<Key>{{8, 0, 1}, {20, 1, 1}}));
  EXPECT_EQ(FirstVertexKeys(mesh), (std::vector<float>{x0 + 3, x0}));

  // Clearing the shape keys of the selected "shapes" channels removes the mesh keys too.
  ChSetSelected(shapes, 1);
  At(4);
  MorfSetShapeKey(R()->Anim.Mesh[2].Shapes);
  MorfClearShapeKeys(R()->Anim.Root, 1);
  EXPECT_EQ(ChGetSize(shapes), 0);
  EXPECT_EQ(GlobalKeys(mesh), 0);
  EXPECT_EQ(GlobalKeys(Mesh(2)), 1);
  MorfClearShapeKeys(R()->Anim.Root, 0);
  EXPECT_EQ(GlobalKeys(Mesh(2)), 0);
  EXPECT_EQ(ChGetSize(R()->Anim.Mesh[2].Shapes), 0);
}

// Clearing a shapes channel that also holds an ordinary key removes exactly the mesh's global
// keys: the counts stop at 0, and geometry added after the next shape key walks in step.
TEST_F(MorfAnimTest, ClearingShapesWithAnOrdinaryKeyLeavesTheKeyCountsAtZero) {
  ChannelStruct* shapes = R()->Anim.Mesh[0].Shapes;
  MeshMesh* mesh = Mesh(0);
  for (int32_t frame : {5, 10}) {
    At(frame);
    Move(mesh, 2, 0);
    ASSERT_EQ(MorfSetShapeKey(shapes), 1);
  }
  ChSetValue(shapes, 0.5f);
  ASSERT_TRUE(ChKey(shapes, 15, 1));
  ASSERT_EQ(ChGetSize(shapes), 3);
  MorfClearShapeKeys(R()->Anim.Root, 0);
  EXPECT_EQ(ChGetSize(shapes), 0);
  EXPECT_EQ(mesh->NumGlobalVertexKeys, 0);
  EXPECT_EQ(mesh->NumGlobalTangentKeys, 0);
  for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next)
    EXPECT_EQ(static_cast<MeshVertex*>(e)->KeyList, nullptr);
  for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next)
    EXPECT_EQ(static_cast<MeshTangent*>(e)->KeyList, nullptr);

  At(3);
  ASSERT_EQ(MorfSetShapeKey(shapes), 1);
  ASSERT_NE(MeshTilePatch(mesh, static_cast<MeshPatch*>(mesh->patches.Head), VL), nullptr);
  EXPECT_EQ(mesh->NumGlobalVertexKeys, 1);
  for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next)
    EXPECT_EQ(MeshKeyCount(static_cast<MeshVertex*>(e)->KeyList), 1) << "vertex " << e->index;
}

TEST_F(MorfAnimTest, GoingToAFrameShowsEveryMeshAtItsShape) {
  for (int32_t m = 0; m <= 3; ++m) {
    At(1);
    MorfSetShapeKey(R()->Anim.Mesh[m].Shapes);
    Move(Mesh(m), float(10 * (m + 1)), 0);
    At(11);
    MorfSetShapeKey(R()->Anim.Mesh[m].Shapes);
  }
  const std::vector<float> late[4] = {Points(Mesh(0)), Points(Mesh(1)), Points(Mesh(2)), Points(Mesh(3))};
  MorfGotoFrame(1);
  for (int32_t m = 0; m <= 3; ++m) {
    EXPECT_EQ(ChGetCurrentValue(R()->Anim.Mesh[m].Shapes), 0.0f);
    EXPECT_NE(Points(Mesh(m)), late[m]) << m;
  }
  MorfGotoFrame(11);
  for (int32_t m = 0; m <= 3; ++m) EXPECT_EQ(Points(Mesh(m)), late[m]) << m;
  EXPECT_EQ(CeGetCurrentFrame(R()->ChannelEditor), 11.0f);

  // Without updates only the editor's frame moves.
  R()->UpdateMode = 0;
  const auto before = meshfix::LiveState(Mesh(0));
  MorfGotoFrame(1);
  EXPECT_EQ(CeGetCurrentFrame(R()->ChannelEditor), 1.0f);
  EXPECT_EQ(meshfix::StateDifference(meshfix::LiveState(Mesh(0)), before), "");
  for (int32_t m = 0; m <= 3; ++m) EXPECT_EQ(ChGetCurrentValue(R()->Anim.Mesh[m].Shapes), 1.0f);
}

TEST_F(MorfAnimTest, TheAutoMeshLiesOnTheSourceMeshesAtTheEndsOfTheInterpolation) {
  Move(Mesh(2), 40, -12);
  Move(Mesh(3), -7, 3);
  struct {
    int32_t backSrc;
    float interpolate;
    int32_t equals;
  } cases[] = {{2, 0, 0}, {2, 100, 2}, {3, 100, 3}, {3, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interpolate);
    R()->MapBackSrc = c.backSrc;
    ChSetValue(R()->Anim.Interpolate, c.interpolate);
    MorfUpdateAutoMesh();
    EXPECT_EQ(Points(Mesh(MorfAuto)), Points(Mesh(c.equals)));
  }
  ChSetValue(R()->Anim.Interpolate, 50);
  MorfUpdateAutoMesh();
  const float mid = static_cast<MeshVertex*>(Mesh(MorfAuto)->vertices.Head)->Point[0];
  const float a = static_cast<MeshVertex*>(Mesh(0)->vertices.Head)->Point[0];
  const float b = static_cast<MeshVertex*>(Mesh(3)->vertices.Head)->Point[0];
  EXPECT_FLOAT_EQ(mid, (a + b) / 2);
}

// "MorfSrcInterp" set to 50 through its row, then a frame change: with the curves off the auto
// mesh stays half way, as the field and the channel say, whatever the ramp gives at the frame;
// with them on it follows the curve (the default ramp: no auto-key), and the field shows the
// curve's value.
TEST_F(MorfAnimTest, AFrameChangeBuildsTheAutoMeshAtTheInterpolationTheMenuShows) {
  const MenuFunctionRecord* row = MorfMenuFunctions;
  while (row->Kind != MENU_END && std::string(row->Name) != "MorfSrcInterp") ++row;
  ASSERT_NE(row->Kind, MENU_END);
  Move(Mesh(R()->MapBackSrc), 20, 0);
  const auto x0 = [](int32_t m) { return static_cast<MeshVertex*>(Mesh(m)->vertices.Head)->Point[0]; };
  for (int32_t curves : {0, 1})
    for (int32_t frame : {1, 4, 10}) {
      SCOPED_TRACE(testing::Message() << "curves " << curves << " frame " << frame);
      R()->UseDissolveCurves = curves;
      R()->AutoKeyMode = 0;
      At(1);
      MorfSrcInterpNumeric.Value = 50;
      row->Action(3);
      At(frame);
      MorfGotoFrame(float(frame));
      ChannelStruct* interpolate = R()->Anim.Interpolate;
      const float want = curves ? ChGetInterpolatedValue(interpolate, float(frame)) : 50.0f;
      if (curves && frame > 1) {
        ASSERT_NE(int32_t(want), 50) << "the curve must differ from the field here";
      }
      EXPECT_FLOAT_EQ(ChGetCurrentValue(interpolate), want);
      EXPECT_EQ(MorfSrcInterpNumeric.Value, int32_t(want));
      EXPECT_NEAR(x0(MorfAuto), x0(R()->MapFrontSrc) + 20.0f * want / 100.0f, 1e-3f);
    }
}

TEST_F(MorfAnimTest, PasteCopiesTheCopyBufferAndItsPlacementWhenOneWasCopied) {
  MorfRecord* r = R();
  // Nothing copied: the buffer's shape still comes, the placement stays.
  Move(Mesh(MorfCopy), 9, 9);
  r->CurrentMesh = 1;
  r->AutoKeyMode = 0;
  ChSetValue(r->Anim.Mesh[1].Rotation, 7);
  MorfMeshPaste();
  EXPECT_EQ(Points(Mesh(1)), Points(Mesh(MorfCopy)));
  EXPECT_EQ(ChGetCurrentValue(r->Anim.Mesh[1].Rotation), 7.0f);
  EXPECT_EQ(ChGetSize(r->Anim.Mesh[1].Rotation), 0);

  // Copy of mesh 0 with its placement, pasted on mesh 3 with keys at the frame.
  r->CurrentMesh = 0;
  MorfMeshChannels& from = r->Anim.Mesh[0];
  const float values[7] = {30, 4, 5, 150, 60, -2, 3};
  ChannelStruct* placement[7] = {from.Rotation, from.TranslateX, from.TranslateY, from.ScaleX,
                                 from.ScaleY,   from.AxisX,      from.AxisY};
  for (int k = 0; k < 7; ++k) ChSetValue(placement[k], values[k]);
  MorfMeshCopy();
  EXPECT_EQ(r->CopyValid, 1);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(r->CopyValues[k], values[k]);
  EXPECT_EQ(Points(Mesh(MorfCopy)), Points(Mesh(0)));

  r->CurrentMesh = 3;
  r->AutoKeyMode = 1;
  At(6);
  MorfMeshPaste();
  MorfMeshChannels& to = r->Anim.Mesh[3];
  ChannelStruct* pasted[7] = {to.Rotation, to.TranslateX, to.TranslateY, to.ScaleX, to.ScaleY, to.AxisX, to.AxisY};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(Keys(pasted[k]), (std::vector<Key>{{6, values[k], 0}})) << k;
  EXPECT_EQ(Keys(to.Shapes), (std::vector<Key>{{6, 0, 1}}));
  EXPECT_EQ(GlobalKeys(Mesh(3)), 1);
  EXPECT_EQ(Points(Mesh(3)), Points(Mesh(0)));
}
