// The morph channel editor: the shared edit mode and its cursor by the tables, the keypad a tap
// opens, the curve modes' keypad, the value drag by pressure, the key items on "shapes", and the
// undo of the editor's actions, which back the channels up by themselves.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <vector>

#include "shell/cursor.h"
#include "shell/numeric.h"
#include "tests/warp/morf_edit_fixture.h"
#include "warp/mesh/mesh_editing.h"
#include "warp/mesh/mesh_keys.h"

namespace {

class MorfChEdit : public morfedit::MorfEditFixture {
 protected:
  void SetUp() override {
    Open(720, 486, 3, 1.0f);
    cursorWas = CursorInitialized;
    CursorInitialized = 1;
  }
  void TearDown() override {
    NumericEnd();
    CursorInitialized = cursorWas;
    MorfEditFixture::TearDown();
  }
  static ChannelEditorStruct* E() { return R()->ChannelEditor; }
  // The value drag: the pen pressed at x = 500 with a raw pressure, moved right in one-pixel
  // steps to 500 + dx; the change of the channel's value.
  static float DragValue(ChannelStruct* c, int16_t raw, int dx) {
    CeSetCurrentChannel(E(), c);
    const float before = ChGetCurrentValue(c);
    std::vector<PenSample> path;
    for (int i = 0; i <= dx; ++i) path.push_back({int16_t(500 + i), 700, raw});
    ScriptedPen::script.assign(path.begin(), path.end());
    ScriptedPen::script.push_back({int16_t(500 + dx), 700, 0});
    PointerRead();
    MorfChValueUpdate(E());
    return ChGetCurrentValue(c) - before;
  }
  int32_t cursorWas = 0;
};

// Menu mode to editor mode and cursor glyph; subdivide and split set the editor's move mode.
TEST_F(MorfChEdit, EditModeTables) {
  struct Case {
    int32_t menu, editor, channelMode;
    int16_t cursor;
  };
  const Case cases[] = {
      {0, 0, 0, 20},  {1, 6, 1, -1},  {2, 1, 2, 18},     {3, 2, 3, 19},     {4, 3, 4, -1},
      {5, 4, 5, -1},  {6, 5, 6, -1},  {7, 7, 7, -1},     {8, 8, 8, -1},     {9, 9, 9, 14},
      {10, 10, 10, 15}, {11, 11, 11, -1}, {12, 0, 12, 20}, {100, 0, 0, 20}, {101, 0, 0, 20},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.menu);
    CursorChange(1);
    MorfSetEditMode(E(), k.menu);
    EXPECT_EQ(R()->MeshMode, k.menu);
    EXPECT_EQ(R()->ChannelEditMode, k.channelMode);
    EXPECT_EQ(CeGetEditMode(E()), k.editor);
    EXPECT_EQ(CursorCurrent, k.cursor);
  }
}

// Editor mode 7 (scale frames) leaves the mesh editing without an action.
TEST_F(MorfChEdit, ScaleFramesModeLeavesTheMeshAlone) {
  MorfSetEditMode(E(), 7);
  const std::vector<float> before = State();
  Press(Drag({239.7f, 161.7f}, 20, 10));
  EXPECT_EQ(State(), before);
}

// A tap opens the keypad on the current channel: at its value, within its clipping, with the
// step of the field it is bound to; in offset mode at 0 without bounds, where 0 changes nothing
// and another value offsets the curve.
TEST_F(MorfChEdit, TapOpensTheKeypad) {
  ChannelStruct* dissolve = R()->Anim.Dissolve;
  CeSetCurrentChannel(E(), dissolve);
  ChSetValue(dissolve, 30);
  ScriptedPen::script.clear();
  PointerRead();
  MorfChValueUpdate(E());
  EXPECT_EQ(MorfChKeypadNumeric.Step, 1.0f);
  EXPECT_EQ(MorfChKeypadNumeric.FloatValue, 30);
  EXPECT_EQ(MorfChKeypadNumeric.FloatMin, 0);
  EXPECT_EQ(MorfChKeypadNumeric.FloatMax, 100);
  EXPECT_EQ(NumericActive, 1);
  NumericEnd();

  MorfSetEditMode(E(), 1);
  const std::vector<float> keys = {ChGetInterpolatedValue(dissolve, 1), ChGetInterpolatedValue(dissolve, 100)};
  MorfChValueUpdate(E());
  EXPECT_EQ(MorfChKeypadNumeric.FloatValue, 0);
  EXPECT_EQ(MorfChKeypadNumeric.FloatMin, -FLT_MAX);
  EXPECT_EQ(MorfChKeypadNumeric.FloatMax, FLT_MAX);
  MorfChKeypad(0);
  MorfChKeypad(3);
  EXPECT_EQ(ChGetInterpolatedValue(dissolve, 1), keys[0]);
  EXPECT_EQ(ChGetInterpolatedValue(dissolve, 100), keys[1]);
  MorfChKeypad(0);
  MorfChKeypadNumeric.FloatValue = -5;
  MorfChKeypad(3);
  EXPECT_EQ(ChGetInterpolatedValue(dissolve, 100), keys[1] - 5);
  // One undo takes the offset back.
  MorfUndo();
  EXPECT_EQ(ChGetInterpolatedValue(dissolve, 100), keys[1]);
}

// The value drag moves by half the pen's travel scaled by its pressure: less at low pressure;
// a one-pixel move rounds to nothing.
TEST_F(MorfChEdit, ValueDragByPressure) {
  ChannelStruct* rotation = R()->Anim.Mesh[0].Rotation;
  R()->AutoKeyMode = 0;
  const float full = DragValue(rotation, 1018, 40);
  const float low = DragValue(rotation, 300, 40);
  EXPECT_GT(full, 0);
  EXPECT_GT(low, 0);
  EXPECT_LT(low, full);
  EXPECT_EQ(DragValue(rotation, 1018, 1), 0);
}

// Removing a key of a selected "shapes" channel removes the mesh's key with it; on another
// channel only the channel's key goes.
TEST_F(MorfChEdit, RemoveKeyOnShapes) {
  const MorfMeshChannels& c = R()->Anim.Mesh[0];
  ASSERT_EQ(MorfSetShapeKey(c.Shapes), 1);
  ChSetValue(c.Rotation, 10);
  ChKey(c.Rotation, float(MorfFrameNumeric.Value), 1);
  ASSERT_EQ(Mesh()->NumGlobalVertexKeys, 1);
  ChSetSelected(c.Rotation, 1);
  MorfChRemoveKey();
  EXPECT_EQ(ChGetSize(c.Rotation), 0);
  EXPECT_EQ(ChGetSize(c.Shapes), 1);
  EXPECT_EQ(Mesh()->NumGlobalVertexKeys, 1);
  ChSetSelected(c.Rotation, 0);
  ChSetSelected(c.Shapes, 1);
  MorfChRemoveKey();
  EXPECT_EQ(ChGetSize(c.Shapes), 0);
  EXPECT_EQ(Mesh()->NumGlobalVertexKeys, 0);
  EXPECT_EQ(Mesh()->NumGlobalTangentKeys, 0);
}

// A channel bound to a menu field takes the field's value, keyed when auto-key is on, and
// gives the field's step.
// An undo after an editor action that backs the channels up by itself takes the shapes channel
// and the mesh's global keys back to the same moment: before a reset (two shape keys), or to the
// copy or paste, after the drag that keyed a third shape.
TEST_F(MorfChEdit, UndoKeepsShapesAndMeshKeysInStep) {
  using morfedit::Pt;
  // The frame field is the program's: the later tests see it as it was.
  struct FrameKept {
    NumericRecord was = MorfFrameNumeric;
    ~FrameKept() { MorfFrameNumeric = was; }
  } frameKept;
  const Pt inner{2047.0f / 3.0f, 1555.0f / 3.0f};
  const auto autoKeyedDrag = [inner] {
    R()->MeshMode = 0;
    MorfFrameNumeric.Value = 20;
    CeSetCurrentFrame(E(), 20);
    Press(Drag(inner, 30, 0));
    ASSERT_EQ(ChGetSize(R()->Anim.Mesh[0].Shapes), 3);
    CeSetCurrentChannel(E(), R()->Anim.Mesh[1].Rotation);
  };
  struct Case {
    const char* name;
    std::function<void()> step;
    int32_t keys;  // the shape keys after the undo
  };
  const Case cases[] = {
      {"reset all", [] { MorfChResetAll(); }, 2},
      {"reset selected, shapes selected",
       [] {
         ChSetSelected(R()->Anim.Mesh[0].Shapes, 1);
         MorfChResetSelected();
       },
       2},
      {"an auto-keyed drag, then copy channel",
       [&] {
         autoKeyedDrag();
         MorfChCopyChannel();
       },
       3},
      {"an auto-keyed drag, then paste channel",
       [&] {
         autoKeyedDrag();
         MorfChCopyChannel();
         CeSetCurrentChannel(E(), R()->Anim.Mesh[2].Rotation);
         MorfChPasteChannel();
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(2048, 1556, 3, 0.5f);
    R()->AutoKeyMode = 1;
    ChannelStruct* shapes = R()->Anim.Mesh[0].Shapes;
    MeshVertex* v = Near(inner);
    for (int32_t frame : {5, 10}) {
      MorfFrameNumeric.Value = frame;
      CeSetCurrentFrame(E(), float(frame));
      const float to[3] = {v->Point[0] + 10, v->Point[1], 0};
      MeshSetVertex(v, to);
      ASSERT_EQ(MorfSetShapeKey(shapes), 1);
    }
    MorfBackup();
    c.step();
    MorfUndo();
    EXPECT_EQ(ChGetSize(shapes), c.keys);
    EXPECT_EQ(Mesh()->NumGlobalVertexKeys, c.keys);
    EXPECT_EQ(Mesh()->NumGlobalTangentKeys, c.keys);
    EXPECT_EQ(MeshKeyCount(Near(inner)->KeyList), c.keys);
  }
}

TEST_F(MorfChEdit, BoundChannels) {
  MorfDissolveNumeric.Value = 42;
  R()->AutoKeyMode = 1;
  MorfSetBoundChannel(&MorfDissolveNumeric, 512);
  EXPECT_EQ(ChGetCurrentValue(R()->Anim.Dissolve), 42);
  EXPECT_NE(ChGetKeyFromFrame(R()->Anim.Dissolve, float(MorfFrameNumeric.Value)), nullptr);
  EXPECT_EQ(MorfChannelStep(R()->Anim.Dissolve, 512), MorfDissolveNumeric.Step);
  EXPECT_EQ(MorfChannelStep(R()->Anim.Mesh[0].Rotation, 512), 1.0f);
  EXPECT_EQ(MorfChannelStep(R()->Anim.Dissolve, 256), 1.0f);
  MorfDissolveNumeric.Value = 0;
}

}  // namespace
