// The morph module's record: the "Warper" tree against its golden listing, the record after
// its creation, the input selection and entry (layers, length, frame, ramps, the inputs read
// again on every entry), the undo, the full reset, the refusal of empty inputs and of a record
// memory could not be found for, and entry at film resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "shell/cursor.h"
#include "shell/menu_dispatch.h"
#include "tests/warp/morf_fixture.h"
#include "warp/mesh/mesh_topology.h"

namespace {

// One line a node of the subtree: depth, name, parent, collapse flag, value clipping,
// interpolation, extrapolation, value and keys.
void Dump(ChannelStruct* top, std::ostringstream& out) {
  // ChGetNext updates this through its pointer argument as the walk descends and climbs. The top
  // node prints at depth 0, and a node two levels below it is indented by four spaces.
  int32_t depth = 0;
  for (ChannelStruct* c = top; c != nullptr; c = ChGetNext(top, c, &depth)) {
    char line[512];
    // The father is looked up from the node itself, so the top node's line names its real parent
    // even when that parent lies outside the dumped subtree. A node without one prints "-".
    const ChannelStruct* father = ChGetFather(c);
    std::snprintf(line, sizeof line, "%*s%s parent=%s collapsed=%d", depth * 2, "", c->name,
                  father != nullptr ? father->name : "-", ChGetCollapsed(c));
    out << line;
    if (!ChIsGroup(c)) {
      float lo = 0, hi = 0;
      // The clip text is written when the channel reports clipping, so switching clipping on or
      // off changes the listing even if the limits stay the same.
      if (ChGetValueClipping(c, &lo, &hi)) {
        std::snprintf(line, sizeof line, " clip=%g..%g", lo, hi);
        out << line;
      }
      std::snprintf(line, sizeof line, " interp=%d extrap=%d value=%g", ChGetInterpType(c), ChGetExtrapType(c),
                    ChGetCurrentValue(c));
      out << line;
      for (int32_t i = 0; i < ChGetSize(c); ++i) {
        const ChKeyStruct* k = ChGetKeyFromIndex(c, i);
        // %g prints up to six significant digits, so the listing does not show a change in value
        // smaller than that.
        std::snprintf(line, sizeof line, " key(%g,%g)", k->frame, k->value);
        out << line;
      }
    }
    out << "\n";
  }
}

// If the file cannot be opened, the stream yields nothing and the result is an empty string. The
// comparison with the dumped tree then fails instead of passing unnoticed.
std::string Golden(const char* name) {
  std::ifstream in(std::string(ZELKO_SOURCE_DIR) + "/tests/warp/data/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The count starts at 1 for the mesh itself, so an unlocked mesh with a null circular link gives
// 1. The links must end in null or lead back to the starting mesh, or the loop would not finish.
int32_t RingSize(MeshMesh* mesh) {
  int32_t n = 1;
  for (MeshMesh* m = mesh->circular; m != nullptr && m != mesh; m = m->circular) ++n;
  return n;
}

}  // namespace

class MorfRecordTest : public MorfFixture {};

TEST_F(MorfRecordTest, TheWarperTreeMatchesItsListing) {
  MorfMain = MorfOpen();
  ASSERT_NE(MorfMain, nullptr);
  std::ostringstream out;
  // Both dumps go into one stream, the main tree first and the copy mesh's group after it. The
  // golden file has to hold them in that order.
  Dump(MorfMain->Anim.Root, out);
  Dump(MorfMain->Anim.Mesh[MorfCopy].Group, out);
  EXPECT_EQ(out.str(), Golden("warper_tree.txt"));
  // The auto mesh has no shapes channel, and every channel updates through the module.
  EXPECT_EQ(MorfMain->Anim.Mesh[MorfAuto].Shapes, nullptr);
  EXPECT_EQ(ChGetByName(MorfMain->Anim.Mesh[MorfAuto].Group, "shapes"), nullptr);
  for (ChannelStruct* c = MorfMain->Anim.Root; c != nullptr; c = ChGetNext(MorfMain->Anim.Root, c, nullptr))
    EXPECT_EQ(c->updateCallback, MorfChannelUpdate) << c->name;
  EXPECT_EQ(ChGetClientData(MorfMain->Anim.Interpolate), &MorfSrcInterpNumeric);
  EXPECT_EQ(ChGetClientData(MorfMain->Anim.Dissolve), &MorfDissolveNumeric);
  EXPECT_EQ(CeGetTopLevelChannel(MorfMain->ChannelEditor), MorfMain->Anim.Root);
  EXPECT_EQ(ChGetFather(MorfMain->Anim.Root), CeGetChannel(MorfMain->ChannelEditor));
}

TEST_F(MorfRecordTest, ARecordStartsWithItsValuesAndSixLockedMeshes) {
  MorfMain = MorfOpen();
  MorfRecord* r = MorfMain;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(MorfCurrent, r);
  // Taking doubles lets one helper compare integer and float fields exactly, and the name in the
  // message tells which of the many fields differs.
  const auto field = [](const char* name, double value, double expected) { EXPECT_EQ(value, expected) << name; };
  field("SubMenuMode", r->SubMenuMode, 1);
  field("CompOp", r->CompOp, 0);
  field("DisplayMode", r->DisplayMode, 3);
  field("ClipSelect", r->ClipSelect, 0);
  field("MapFrontSrc", r->MapFrontSrc, 0);
  field("MapFrontDst", r->MapFrontDst, 1);
  field("MapBackSrc", r->MapBackSrc, 2);
  field("MapBackDst", r->MapBackDst, 3);
  field("FrontSlip", r->FrontSlip, 0);
  field("FieldMode", r->FieldMode, 0);
  field("FieldInteract", r->FieldInteract, 0);
  field("ZAnim", r->ZAnim, 0);
  field("TextureRepeat", r->TextureRepeat, 0);
  field("TextureRender", r->TextureRender, MorfTextureCapable);
  // The fallback is written 0.2f because the float field is widened to double for the comparison.
  // A plain 0.2 is a different double and would not match.
  field("TexturePrecision", r->TexturePrecision, MorfTextureCapable ? 1.0 : 0.2f);
  field("PlayLock", r->PlayLock, 0);
  field("UseDissolveCurves", r->UseDissolveCurves, 0);
  field("Resolution", r->Resolution, 10);
  field("Samples", r->Samples, 1);
  field("KernelWidth", r->KernelWidth, 1.0);
  field("MeshMode", r->MeshMode, 2);
  field("CurrentMesh", r->CurrentMesh, 0);
  field("CompColor", r->CompColor, 0);
  field("CopyValid", r->CopyValid, 0);
  field("InterpType", r->InterpType, 1);
  field("ExtrapType", r->ExtrapType, 0);
  field("UpdateMode", r->UpdateMode, 1);
  field("AutoKeyMode", r->AutoKeyMode, 1);
  field("ChannelEditMode", r->ChannelEditMode, 2);
  field("NewSelection", r->NewSelection, 1);
  field("MoveMode", r->MoveMode, 0);
  // The film test below expects the centre at half the frame size and the radius at a third of its
  // height. The values 32, 24 and 16 follow the same rule for a frame of 64 by 48.
  field("MoveCentre x", r->MoveCentre[0], 32);
  field("MoveCentre y", r->MoveCentre[1], 24);
  field("PropRadiusOn", r->PropRadiusOn, 0);
  field("PropRadius", r->PropRadius, 16);
  field("PropCentre x", r->PropCentre[0], 32);
  field("PropCentre y", r->PropCentre[1], 24);
  EXPECT_EQ(CeGetEditMode(r->ChannelEditor), CeModeAddKey);  // menu mode 2
  EXPECT_EQ(CeGetPrefFlag(r->ChannelEditor, 6), 1);
  EXPECT_EQ(RingSize(r->Meshes[0]), 6);
  for (int32_t m = 0; m < MorfMeshCount; ++m) {
    MeshMesh* mesh = r->Meshes[m];
    // Mesh 0 is the ring's reference, so it passes by its index, while the other five must be
    // found in its lock ring.
    EXPECT_TRUE(MeshInLockRing(r->Meshes[0], mesh) || m == 0) << m;
    EXPECT_EQ(mesh->PatchStepS, 11);
    EXPECT_EQ(mesh->PatchStepT, 11);
    EXPECT_EQ(mesh->SplineStep, 10);
    EXPECT_EQ(mesh->PatchColor, 0xffffffffu);
    EXPECT_EQ(mesh->PatchPickColor, 0xff333388u);
    // The current mesh is told from the others by its colours.
    EXPECT_EQ(mesh->SplineColor, m == 0 ? 0xffffffffu : 0xffbbbbbbu) << m;
    EXPECT_EQ(mesh->SplineInteriorColor, m == 0 ? 0xff77ffffu : 0xff77bbbbu) << m;
    EXPECT_EQ(mesh->VertexColor, m == 0 ? 0xffffffffu : 0xffbbbbbbu) << m;
    EXPECT_EQ(mesh->TangentColor, m == 0 ? 0xff44ffffu : 0xff44bbbbu) << m;
  }
}

TEST_F(MorfRecordTest, TheFirstSelectionMakesTheRecordAndLaterOnesKeepMeshesAndChannels) {
  select(10);
  MorfRecord* r = MorfMain;
  ASSERT_NE(r, nullptr);
  // The whole list is compared, so this also proves that one selection asks for inputs exactly
  // once.
  EXPECT_EQ(asked, (std::vector<int16_t>{33}));
  EXPECT_EQ(MorfCurrent, r);
  EXPECT_EQ(MorfClipSet[0].Valid, 1);
  // The quilt is laid on mesh 0 alone. The four patches counted on all six meshes further down
  // come from the lock ring, which repeats topology changes on its members.
  meshfix::Quilt(r->Meshes[0], 2, 2);
  ChSetValue(r->Anim.Mesh[1].Rotation, 45);
  ChKey(r->Anim.Mesh[1].Rotation, 3, 1);

  select(12);
  EXPECT_EQ(MorfMain, r);
  for (int32_t m = 0; m < MorfMeshCount; ++m) EXPECT_EQ(r->Meshes[m]->patches.Count, 4) << m;
  EXPECT_EQ(Keys(r->Anim.Mesh[1].Rotation), (std::vector<Key>{{3, 45, 0}}));
  EXPECT_EQ(MorfFramesNumeric.Value, 12);
}

TEST_F(MorfRecordTest, EachInputModeGivesItsLayersAndLength) {
  // All three lengths are offered in every round, so an input the mode does not use must not
  // count. Mode 0 gives 10 although the back has 20, mode 2 gives the larger of 10 and 15, and
  // mode 3 the largest of 10, 20 and 15. The selection code is 33 plus twice the mode.
  struct {
    int32_t mode;
    int16_t code;
    int32_t back, matte, length;
  } cases[] = {{0, 33, 0, 0, 10}, {1, 35, 1, 0, 20}, {2, 37, 0, 1, 15}, {3, 39, 1, 1, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    MorfClipSelectValue = c.mode;
    MorfClipSelectChanged();
    select(10, 20, 15);
    EXPECT_EQ(asked.back(), c.code);
    EXPECT_EQ(MorfMain->ClipSelect, c.mode);
    EXPECT_EQ(MorfMain->FrontLayerMode, 1);
    EXPECT_EQ(MorfMain->BackLayerMode, c.back);
    EXPECT_EQ(MorfMain->MatteLayerMode, c.matte);
    EXPECT_EQ(MorfFramesNumeric.Value, c.length);
    EXPECT_EQ(MorfFrameNumeric.Max, c.length);
  }
}

TEST_F(MorfRecordTest, ChangingTheModeDuringAPickStartsItAfresh) {
  select(10);
  // Clearing the flag first makes sure that the 1 seen afterwards was set by this mode change and
  // not by the selection before it.
  ClipSelectResetFlag = 0;
  MorfClipSelectValue = 2;
  MorfClipSelectChanged();
  EXPECT_EQ(MorfSelectionCode, 37);
  EXPECT_EQ(ClipSelectResetFlag, 1);
  EXPECT_EQ(MorfMain->ClipSelect, 2);
  // The same mode again, or a value outside the four, changes nothing.
  ClipSelectResetFlag = 0;
  MorfClipSelectChanged();
  MorfClipSelectValue = 7;
  MorfClipSelectChanged();
  EXPECT_EQ(MorfSelectionCode, 37);
  EXPECT_EQ(ClipSelectResetFlag, 0);
  // After a "Same" there is no previous code: no reset.
  MorfClipSelectValue = 0;
  MorfClipSelectChanged();
  ClipSelectResetFlag = 0;
  picks.push_back({0, 0, 0, 0});
  MorfSameInputs();
  // The code -1 marks that no pick is under way. The next mode change therefore sets code 35 for
  // mode 1 but leaves the reset flag at 0.
  EXPECT_EQ(MorfSelectionCode, -1);
  MorfClipSelectValue = 1;
  MorfClipSelectChanged();
  EXPECT_EQ(MorfSelectionCode, 35);
  EXPECT_EQ(ClipSelectResetFlag, 0);
}

TEST_F(MorfRecordTest, TheFrameIsTheFrontFramePlusOneWithinTheLength) {
  // The last argument is the front's frame counted from 0. Frame 39 would become 40, which is past
  // the length, so it is held at 30; in the second selection frame 6 becomes 7.
  select(30, -1, -1, 39);
  EXPECT_EQ(MorfFrameNumeric.Value, 30);
  EXPECT_EQ(MorfFramesNumeric.Value, 30);
  select(30, -1, -1, 6);
  EXPECT_EQ(MorfFrameNumeric.Value, 7);
  EXPECT_EQ(CeGetCurrentFrame(MorfMain->ChannelEditor), 7.0f);
}

TEST_F(MorfRecordTest, ANewSelectionResetsTheRampsAndSameKeepsThem) {
  select(40);
  for (ChannelStruct* ramp : {MorfMain->Anim.Interpolate, MorfMain->Anim.Dissolve})
    EXPECT_EQ(Keys(ramp), (std::vector<Key>{{1, 0, 0}, {40, 100, 0}}));
  ChannelStruct* dissolve = MorfMain->Anim.Dissolve;
  // The value is set before the key because ChKey takes no value of its own: it records the
  // channel's current one, here 50 at frame 20. This extra key shows whether the ramp was kept or
  // rebuilt.
  ChSetValue(dissolve, 50);
  ChKey(dissolve, 20, 1);
  MorfLeave();

  picks.push_back({0, 0, 0, 0});
  MorfSameInputs();
  EXPECT_EQ(asked.back(), 32);
  EXPECT_EQ(Keys(dissolve), (std::vector<Key>{{1, 0, 0}, {20, 50, 0}, {40, 100, 0}}));

  select(25);
  EXPECT_EQ(Keys(dissolve), (std::vector<Key>{{1, 0, 0}, {25, 100, 0}}));
  // Rebuilding the ramp must leave the channel's value clipping switched on. The limits are not
  // needed here, so null is passed for both.
  EXPECT_EQ(ChGetValueClipping(dissolve, nullptr, nullptr), 1);
  // A cancelled pick changes nothing and does not enter.
  EXPECT_THROW(MorfSelectInputs(), ErrorUnwind);
  // No pick was queued for this call or the one before it, so both leave through ErrorUnwind, and
  // the length of 25 from the last selection has to survive.
  EXPECT_THROW(MorfSameInputs(), ErrorUnwind);
  EXPECT_EQ(MorfFramesNumeric.Value, 25);
}

// Entering again with the same inputs at the same frame, through "MorfSame" or a pick of the
// same clips: entry clears the back and matte buffers, and another module may have used the
// front's meanwhile, so every picture is read again.
TEST_F(MorfRecordTest, EnteringAgainWithTheSameInputsReadsThemAgain) {
  const struct {
    const char* item;
    std::function<void()> enter;
  } cases[] = {
      {"MorfSame",
       [] {
         picks.push_back({0, 0, 0, 0});
         MorfSameInputs();
       }},
      {"MorfSelect",
       [] {
         // The desktop gives the same clips back.
         MorfPickInputs = [](int16_t*, int16_t) { return &ClipSelectSet; };
         MorfSelectInputs();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    MorfClipSelectValue = 3;
    MorfClipSelectChanged();
    select(10, 10, 10, 2);
    ASSERT_EQ(MorfMain->DisplayMode, 3);
    // The expected picture numbers are noted before leaving. Index 2 counts from 0, which is why
    // the frame field reads 3 after the entry.
    const std::vector<int32_t> want = {FrontFramePtr[2].No, BackFramePtr[2].No, MatteFramePtr[2].No};
    MorfLeave();
    std::fill_n(FrameA, FrameByteSize, uint8_t(0x77));  // another module's picture
    served.clear();
    c.enter();
    EXPECT_EQ(MorfFrameNumeric.Value, 3);
    // The first four bytes of each buffer, read as a big-endian number, identify the picture
    // loaded there. A front buffer that was not read again would still show the 0x77 filling.
    EXPECT_EQ(std::vector<int32_t>({int32_t(be::get32(FrameA)), int32_t(be::get32(FrameB)), int32_t(be::get32(FrameC))}),
              want);
    // Both lists are sorted because the order of the reads does not matter here. A missing picture
    // or one read twice still makes them differ.
    std::vector<int32_t> read = served;
    std::sort(read.begin(), read.end());
    std::vector<int32_t> wanted = want;
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(read, wanted);
  }
}

TEST_F(MorfRecordTest, TwoUndosBringBackTheStateBeforeTheFirst) {
  select(10);
  MorfRecord* r = MorfMain;
  meshfix::Quilt(r->Meshes[0], 2, 1);
  // The backup is taken after the quilt is made, so the two patches belong to the state the first
  // undo returns to.
  MorfBackup();
  const auto before = meshfix::LiveState(r->Meshes[0]);
  MeshVertex* first = static_cast<MeshVertex*>(r->Meshes[0]->vertices.Head);

  // The edit: a patch more, a vertex moved, a key, a group selection.
  MeshTilePatch(r->Meshes[0], static_cast<MeshPatch*>(r->Meshes[0]->patches.Head), HU);
  first->Point[0] += 0.25f;
  ChSetValue(r->Anim.Mesh[0].Rotation, 12);
  ChKey(r->Anim.Mesh[0].Rotation, 1, 1);
  r->GroupSelect[0] = 1;
  r->SelectedVertex[0] = first;
  const auto after = meshfix::LiveState(r->Meshes[0]);

  MorfUndo();
  EXPECT_EQ(meshfix::StateDifference(meshfix::LiveState(r->Meshes[0]), before), "");
  EXPECT_EQ(ChGetSize(r->Anim.Mesh[0].Rotation), 0);
  EXPECT_EQ(r->GroupSelect[0], 0);
  EXPECT_EQ(r->SelectedVertex[0], nullptr);

  // An undo exchanges the live state with the saved one instead of discarding it. The second call
  // therefore brings the edit back, including the key of 12 at frame 1 and a selection that points
  // to the same vertex object.
  MorfUndo();
  EXPECT_EQ(meshfix::StateDifference(meshfix::LiveState(r->Meshes[0]), after), "");
  EXPECT_EQ(Keys(r->Anim.Mesh[0].Rotation), (std::vector<Key>{{1, 12, 0}}));
  EXPECT_EQ(r->GroupSelect[0], 1);
  EXPECT_EQ(r->SelectedVertex[0], first);
}

TEST_F(MorfRecordTest, AResetKeepsTheInputModeAndEmptiesEveryMeshAndChannel) {
  MorfClipSelectValue = 1;
  MorfClipSelectChanged();
  select(10, 20);
  MorfRecord* r = MorfMain;
  meshfix::Quilt(r->Meshes[0], 2, 2);
  MorfFrameNumeric.Value = 4;
  MorfSetShapeKey(r->Anim.Mesh[2].Shapes);
  ChSetValue(r->Anim.Mesh[3].ScaleX, 40);
  ChKey(r->Anim.Mesh[3].ScaleX, 4, 1);
  r->SelectedVertex[0] = static_cast<MeshVertex*>(r->Meshes[0]->vertices.Head);
  // These fields are moved away from their starting values so that the checks after the reset can
  // tell a restored value from an untouched one.
  r->ZAnim = 1, r->Samples = 5, r->CurrentMesh = 2;
  MorfDissolveNumeric.Value = 30;

  MorfResetAllConfirmed();
  EXPECT_EQ(MorfMain, r);
  EXPECT_EQ(r->ClipSelect, 1);
  EXPECT_EQ(r->ZAnim, 0);
  EXPECT_EQ(r->Samples, 1);
  EXPECT_EQ(r->CurrentMesh, 0);
  EXPECT_EQ(RingSize(r->Meshes[0]), 6);
  for (int32_t m = 0; m < MorfMeshCount; ++m) {
    for (int32_t kind = 1; kind <= 5; ++kind) EXPECT_EQ(MeshNumberOfEntries(r->Meshes[m], kind), 0) << m;
    EXPECT_EQ(r->Meshes[m]->NumGlobalVertexKeys, 0);
    EXPECT_EQ(r->SelectedVertex[m], nullptr);
  }
  // The two ramp channels are left out of the key check, since they carry keys of their own from
  // the input selection.
  for (ChannelStruct* c = r->Anim.Root; c != nullptr; c = ChGetNext(r->Anim.Root, c, nullptr))
    if (!ChIsGroup(c) && c != r->Anim.Interpolate && c != r->Anim.Dissolve) {
      EXPECT_EQ(ChGetSize(c), 0) << c->name;
    }
  // Removing the key would not be enough here, because the current value had been set to 40. The
  // reset has to put the channel's value back to 100 as well.
  EXPECT_EQ(ChGetCurrentValue(r->Anim.Mesh[3].ScaleX), 100.0f);
  EXPECT_EQ(MorfDissolveNumeric.Value, 0);
  EXPECT_EQ(ChGetCurrentValue(r->Anim.Dissolve), 0.0f);
  // The undo snapshot names the new meshes: an undo after the reset keeps them empty.
  MorfUndo();
  for (int32_t m = 0; m < MorfMeshCount; ++m) {
    EXPECT_EQ(MeshNumberOfEntries(r->Meshes[m], 1), 0);
    EXPECT_EQ(r->SelectedVertex[m], nullptr);
  }
}

TEST_F(MorfRecordTest, AnEmptyInputIsRefusedAndNothingChanges) {
  // A length of -1 means the input was not given. That is accepted for an input the mode does not
  // use, but the last case shows that a missing matte in mode 3 is refused with the same message
  // as an empty one.
  struct {
    int32_t mode, front, back, matte;
    const char* role;
  } cases[] = {{0, 0, -1, -1, "front"}, {1, 10, 0, -1, "back"}, {2, 10, -1, 0, "matte"}, {3, 10, 5, -1, "matte"}};
  select(10);
  MorfFrameNumeric.Value = 6;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    MorfClipSelectValue = c.mode;
    MorfClipSelectChanged();
    // This copies the structure alone, so its pointers still lead to the live channels and meshes.
    // The ramp's keys are therefore copied separately on the next line.
    const MorfRecord saved = *MorfMain;
    const auto ramp = Keys(MorfMain->Anim.Dissolve);
    picks.push_back({c.front, c.back, c.matte, 0});
    EXPECT_THROW(MorfSelectInputs(), ErrorUnwind);
    EXPECT_EQ(std::string(MessageBuffer), std::string("MORF : The ") + c.role + " clip has no frames");
    EXPECT_EQ(MorfMain->NewSelection, saved.NewSelection);
    EXPECT_EQ(MorfMain->BackLayerMode, saved.BackLayerMode);
    EXPECT_EQ(MorfMain->MatteLayerMode, saved.MatteLayerMode);
    EXPECT_EQ(Keys(MorfMain->Anim.Dissolve), ramp);
    EXPECT_EQ(MorfFramesNumeric.Value, 10);
    EXPECT_EQ(MorfFrameNumeric.Value, 6);
    // Slot 0 stays valid from the successful selection at the start of the test. The other three
    // modes have had no successful pick, so a refusal must not mark them valid.
    EXPECT_EQ(MorfClipSet[c.mode].Valid, c.mode == 0 ? 1 : 0);
  }
}

TEST_F(MorfRecordTest, ARecordWithoutMemoryIsGivenUpWholeAndTheNextPickSucceeds) {
  int32_t failures = 0;
  for (int32_t n = 1; n < 100; ++n) {
    // Each round makes a later allocation fail, so the creation is interrupted at one point after
    // another until a pick gets through. The limit of 100 keeps the loop from running on if none
    // does.
    MeshFailAllocation(n);
    picks.push_back({10, -1, -1, 0});
    try {
      MorfSelectInputs();
    } catch (const ErrorUnwind&) {
      ++failures;
      EXPECT_EQ(MorfMain, nullptr);
      EXPECT_EQ(MorfCurrent, nullptr);
      // No mesh may remain in the global list after a failure, or the count of 6 expected after
      // the successful pick would be wrong.
      EXPECT_EQ(MeshList.Count, 0);
      EXPECT_EQ(std::string(MessageBuffer), "MORF : Not enough memory for the morph meshes and channels");
      continue;
    }
    MeshFailAllocation(0);
    break;
  }
  EXPECT_GE(failures, 6);
  ASSERT_NE(MorfMain, nullptr);
  EXPECT_EQ(RingSize(MorfMain->Meshes[0]), 6);
  EXPECT_EQ(MeshList.Count, 6);

  // A reset that cannot make its meshes again gives the record up; the next pick makes one.
  MeshFailAllocation(3);
  EXPECT_THROW(MorfResetAllConfirmed(), ErrorUnwind);
  MeshFailAllocation(0);
  EXPECT_EQ(MorfMain, nullptr);
  EXPECT_EQ(MorfCurrent, nullptr);
  EXPECT_EQ(MeshList.Count, 0);
  select(10);
  ASSERT_NE(MorfMain, nullptr);
  EXPECT_EQ(RingSize(MorfMain->Meshes[0]), 6);
}

class MorfFilmTest : public MorfFixture {
 protected:
  MorfFilmTest() {
    // The constructor runs before SetUp, so the film size is already in place when the fixture is
    // set up.
    StoreWidth = 2048, StoreHeight = 1556;
    StoreFrames = 50;
  }
};

TEST_F(MorfFilmTest, EntryTakesTheLongerInputClearsTheBuffersAndLocksSixMeshes) {
  ASSERT_EQ(FrameWidth, 2048);
  ASSERT_EQ(FrameHeight, 1556);
  // The filling makes both outcomes visible: cleared bytes become 0, while bytes the entry must
  // not touch keep 0x5a.
  for (auto& b : work) std::fill(b.begin(), b.end(), uint8_t(0x5a));
  MorfClipSelectValue = 1;
  MorfClipSelectChanged();
  select(12, 20);
  MorfRecord* r = MorfMain;
  EXPECT_EQ(MorfFramesNumeric.Value, 20);
  EXPECT_EQ(r->BackLayerMode, 1);
  EXPECT_EQ(r->MatteLayerMode, 0);
  EXPECT_EQ(r->MoveCentre[0], 1024.0f);
  EXPECT_EQ(r->MoveCentre[1], 778.0f);
  EXPECT_FLOAT_EQ(r->PropRadius, 1556.0f / 3.0f);
  EXPECT_EQ(MorfFront, FrameA);
  EXPECT_EQ(MorfView, FrameE);
  EXPECT_EQ(MorfWorkM, FrameM);
  for (uint8_t* b : {FrameC, FrameD}) {
    EXPECT_EQ(std::count(b, b + FrameByteSize, 0), FrameByteSize);
    EXPECT_EQ(b[FrameByteSize], 0x5a);  // only the frame's bytes
  }
  // The back buffer, cleared too, then holds the back input the result display loads.
  EXPECT_EQ(be::get32(FrameB), uint32_t(BackFramePtr[0].No));
  EXPECT_EQ(FrameE[0], 0x5a);
  EXPECT_EQ(RingSize(r->Meshes[0]), 6);
  for (int32_t m = 1; m < MorfMeshCount; ++m) EXPECT_TRUE(MeshInLockRing(r->Meshes[0], r->Meshes[m]));
  const float c[4][3] = {{100, 100, 0}, {1900, 100, 0}, {1900, 1400, 0}, {100, 1400, 0}};
  ASSERT_NE(MeshNewPatch(r->Meshes[0], c[0], c[1], c[2], c[3]), nullptr);
  for (int32_t m = 0; m < MorfMeshCount; ++m) EXPECT_EQ(r->Meshes[m]->patches.Count, 1);
  // The lock is refused with -1 because the ring already holds six meshes. The seventh stays
  // outside it and has to be deleted here by the test.
  MeshMesh* seventh = MeshCreateMesh();
  EXPECT_EQ(MeshLockMesh(r->Meshes[0], seventh), -1);
  EXPECT_EQ(RingSize(r->Meshes[0]), 6);
  MeshDeleteMesh(&seventh);
}

TEST_F(MorfRecordTest, TheMenuValuesFollowTheRecordAndTheDissolveFollowsItsSource) {
  select(50);
  MorfRecord* r = MorfMain;
  r->TexturePrecision = 0.5f, r->Resolution = 4, r->CurrentMesh = 3, r->MapBackSrc = 3, r->ShowMesh[4] = 1;
  r->ChannelEditMode = 9, r->BackSlip = -6, r->KernelWidth = 1.5f;
  MorfDissolveNumeric.Value = 40;
  MorfUpdateMenus();
  EXPECT_EQ(MorfTexturePrecisionNumeric.Value, 50);
  EXPECT_EQ(MorfTextureXResNumeric.Value, 512);
  EXPECT_EQ(MorfTextureYResNumeric.Value, 256);
  EXPECT_EQ(MorfResolutionNumeric.Value, 4);
  EXPECT_EQ(MorfCurrentMeshValue, 3);
  EXPECT_EQ(MorfMapValue[2], 3);
  EXPECT_EQ(MorfShowValue[4], 1);
  EXPECT_EQ(MorfBackSlipNumeric.Value, -6);
  EXPECT_EQ(MorfKernelWidthNumeric.FloatValue, 1.5f);
  EXPECT_EQ(MorfChModeValue, 9);
  EXPECT_EQ(CeGetEditMode(r->ChannelEditor), CeModePan);
  // The numeric field drives the channel, or the curve drives the field.
  EXPECT_EQ(ChGetCurrentValue(r->Anim.Dissolve), 40.0f);
  // With the curves on, the direction turns round and the channel fills the field. The value 72.6
  // shows as 72, so the fraction is cut off and not rounded.
  r->UseDissolveCurves = 1;
  ChSetValue(r->Anim.Dissolve, 72.6f);
  MorfUpdateMenus();
  EXPECT_EQ(MorfDissolveNumeric.Value, 72);
  EXPECT_EQ(MorfUseDissolveCurvesValue, 1);

  // The radius circle is centred on the move centre; the cursor tells the editor's mode.
  r->MoveCentre[0] = 7, r->MoveCentre[1] = 9;
  MorfUpdateMenus();
  EXPECT_EQ(r->PropCentre[0], 7.0f);
  EXPECT_EQ(r->PropCentre[1], 9.0f);
  struct {
    int32_t menuMode;
    int16_t glyph;
  } cursors[] = {{0, 20}, {2, 18}, {3, 19}, {9, 14}, {10, 15}, {4, -1}, {100, 20}};
  ASSERT_EQ(MorfViewer->GhostFunction, MorfChCursor);
  CursorInitialized = 1;
  for (const auto& c : cursors) {
    CeSetEditMode(r->ChannelEditor, MorfEditorMode(c.menuMode));
    // Resetting the cursor before each call keeps the previous round's glyph from passing for the
    // new one.
    CursorChange(1);
    MorfViewer->GhostFunction();
    EXPECT_EQ(CursorCurrent, c.glyph) << c.menuMode;
  }
  CursorChange(1);
  CursorInitialized = 0;

  // The idle function starts as a real, empty function and the redraw flag as 0, so both checks
  // below prove that leaving the module changed them.
  IdleFunction = [] {};
  ReelReDraw = 0;
  MorfLeave();
  EXPECT_EQ(IdleFunction, nullptr);
  EXPECT_EQ(ReelReDraw, 1);
}
