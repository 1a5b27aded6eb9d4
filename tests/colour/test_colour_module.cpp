// The colour module's own rows and keys: the "Correct" configuration line, the clip-selection
// mask of the select mode, what Select and Same ask of the desktop, the viewer's function and
// letter keys, and the menu table.
#include <string>

#include "base/eval.h"
#include "channels/chEdit.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "shell/viewer.h"
#include "tests/support/back_buffer_mark.h"
#include "tests/colour/colour_fixture.h"

namespace {

class ColourModuleTest : public ColourFixture {};

TEST_F(ColourModuleTest, TheCorrectLineSetsDirectoryAndExtensionAndRefusesOverlongValues) {
  char* saved[3] = {EvalChar[0], EvalChar[1], EvalChar[2]};
  const std::string longDirectory(1024, 'd'), longExtension(20, 'e'), fitting(1023, 'f');
  struct Case {
    const char* name;
    std::string directory, extension, wantDirectory, wantExtension;
  } cases[] = {
      {"plain", "/setups/colour", "cc", "/setups/colour", "cc"},
      {"1023 characters fit", fitting, "correct", fitting, "correct"},
      {"directory too long", longDirectory, "x19", fitting, "x19"},
      {"extension too long", "/setups", longExtension, "/setups", "x19"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EvalChar[1] = const_cast<char*>(k.directory.c_str());
    EvalChar[2] = const_cast<char*>(k.extension.c_str());
    ColourPath();
    EXPECT_EQ(std::string(ColourDirectory), k.wantDirectory);
    EXPECT_EQ(std::string(ColourExtension), k.wantExtension);
  }
  for (int i = 0; i < 3; ++i) EvalChar[i] = saved[i];
  std::strcpy(ColourDirectory, "");
  std::strcpy(ColourExtension, "correct");
}

TEST_F(ColourModuleTest, AChangedSelectModeRestartsASelectionUnderWay) {
  EXPECT_EQ(ColourSelectMask(0), 0x21);
  EXPECT_EQ(ColourSelectMask(1), 0x23);
  EXPECT_EQ(ColourSelectMask(2), 0x27);
  struct Case {
    int16_t previous;
    int32_t mode;
    int32_t restarts;
  } cases[] = {{0x21, 1, 1}, {0x23, 1, 0}, {-1, 2, 0}, {0x27, 0, 1}};
  for (const Case& k : cases) {
    ClipSelectResetFlag = 0;
    ColourClipSelectMask = k.previous;
    ColourSelectMode = k.mode;
    ColourSelectModeChanged();
    EXPECT_EQ(ClipSelectResetFlag, k.restarts) << std::hex << k.previous << " to mode " << k.mode;
    EXPECT_EQ(ColourClipSelectMask, ColourSelectMask(k.mode));
  }
  ClipSelectResetFlag = 0;
  ColourClipSelectMask = 0;
}

// Select asks the desktop for the inputs first; Same only for the destination, the inputs
// coming back from the saved set. The first wait of each pick is seen and abandoned.
TEST_F(ColourModuleTest, SameAsksTheDesktopOnlyForTheDestination) {
  struct Case {
    const char* row;
    void (*pick)();
    int32_t clip, reel;  // the first wait's flags
  } cases[] = {{"ColourSelect", ColourSelect, 1, 0}, {"ColourSame", ColourSame, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const PickWait wait = firstPickWait(c.pick);
    EXPECT_EQ(wait.clip, c.clip);
    EXPECT_EQ(wait.reel, c.reel);
  }
  ColourClipSelectMask = 0;
  ColourSelectMode = 0;
}

TEST_F(ColourModuleTest, FunctionKeysChooseTheViewAndLettersTheEditModeOnTheEditorPanels) {
  const int16_t keys[4] = {F1KEY, F2KEY, F3KEY, F4KEY};
  for (int i = 0; i < 4; ++i) {
    ColourViewerEvent(keys[i]);
    EXPECT_EQ(ColourView, i);
  }
  ColourViewerEvent(F5KEY);
  EXPECT_EQ(ColourView, 3);
  struct Case {
    int32_t panel;
    int16_t key;
    int32_t channelMode, curvesMode, editorMode;
  } cases[] = {
      {6, 'A', 2, 0, 1}, {6, 'z', 10, 0, 10}, {6, 'x', 10, 0, 10},  // other letters do nothing
      {5, 'd', 10, 3, 2}, {5, 'M', 10, 0, 0},   {1, 'c', 10, 0, 0},  // other panels neither
  };
  ColourChannelMode = ColourCurvesMode = 0;
  for (const Case& k : cases) {
    ColourSetMenu = k.panel;
    ColourViewerInput(k.key);
    SCOPED_TRACE(std::string(1, char(k.key)) + " on panel " + std::to_string(k.panel));
    EXPECT_EQ(ColourChannelMode, k.channelMode);
    EXPECT_EQ(ColourCurvesMode, k.curvesMode);
    ChannelEditorStruct* e = k.panel == 5 ? ColourCurvesEditor : ColourEditor;
    if (k.panel >= 5) {
      EXPECT_EQ(CeGetEditMode(e), k.editorMode);
    }
  }
  ColourSetMenu = 1;
  ColourChannelMode = ColourCurvesMode = 0;
  ColourApplyEditMode(ColourEditor, 0);
  ColourApplyEditMode(ColourCurvesEditor, 0);
}

// The picture's display clears the current viewer's window. Under the menu (viewer B) on the
// animation panel that window stops short of the curve editor (175 right of the screen's centre,
// 494 on this 640-wide screen), so the editor drawn beside the picture stays; on the other
// panels, and after leaving, B has its own window again. The swiped viewer (A) shows the picture
// over the whole width whatever the panel.
TEST_F(ColourModuleTest, TheAnimationPanelKeepsThePictureLeftOfTheCurveEditor) {
  const MenuFunctionRecord* display = nullptr;
  for (const MenuFunctionRecord* r = ColourMenuFunctions; r->Name[0]; ++r)
    if (!std::strcmp(r->Name, "ColourDisplay")) display = r;
  ASSERT_NE(display, nullptr);
  Viewer* const a = ColourViewerA;
  Viewer* const b = ColourViewerB;
  const int32_t own = b->WindowRight[1];
  ASSERT_GT(own, 560) << "the mark below lies inside B's own window";
  // A mark right of the edge stands for the editor, drawn before the picture in the walk.
  auto markAndShow = [&](Viewer* viewer, int32_t panel) {
    ViewingSetViewer(viewer);
    return BackBufferMarkSurvives(560, 405, [&] {
      ColourSetMenu = panel;
      display->Display();
    });
  };
  const int32_t whole = GraphicsMaxX;
  struct Case {
    Viewer* viewer;
    int32_t panel;
    int32_t right;  // the drawn window's right edge
    bool markKept;
    int32_t rightOfB;  // B's window's right edge
  } cases[] = {{b, 6, 494, true, 494},    {b, 6, 494, true, 494},    {a, 6, whole, false, own},
               {b, 6, 494, true, 494},    {b, 5, own, false, own},   {b, 6, 494, true, 494},
               {b, 1, own, false, own},   {a, 4, whole, false, own}, {b, 6, 494, true, 494}};
  for (const Case& c : cases) {
    const std::string what = std::string(c.viewer == a ? "A" : "B") + " on panel " + std::to_string(c.panel);
    EXPECT_EQ(markAndShow(c.viewer, c.panel), c.markKept) << what;
    EXPECT_EQ(ViewingFrameBufferXX, c.right) << what;
    EXPECT_EQ(b->WindowRight[1], c.rightOfB) << what;
    EXPECT_EQ(b->WindowWidth[1], c.rightOfB - b->WindowLeft[1] + 1) << what;
  }
  ASSERT_EQ(b->WindowRight[1], 494);
  ColourEnd();
  EXPECT_EQ(b->WindowRight[1], own) << "leaving gives the viewer its own window back";
  ViewingSetViewer(b);
  ColourSetMenu = 1;
}

TEST_F(ColourModuleTest, TheMenuTableNamesItsRowsInOrderAndEnds) {
  const char* const order[] = {"ColourSelectMode", "ColourSelect", "ColourSame", "ColourEnd", "ColourDisplay",
                               "ColourCalledIndirect", "ColourSetMenu", "ColourShowFront"};
  for (size_t i = 0; i < sizeof order / sizeof *order; ++i) EXPECT_STREQ(ColourMenuFunctions[i].Name, order[i]);
  size_t n = 0;
  while (ColourMenuFunctions[n].Name[0]) {
    const MenuFunctionRecord& r = ColourMenuFunctions[n];
    const bool ownPick = !std::strcmp(r.Name, "ColourDisplay") || !std::strcmp(r.Name, "ColourDoIndirectResult");
    EXPECT_EQ(r.Pick == MenuPickRect, !ownPick) << r.Name;
    ++n;
  }
  EXPECT_EQ(ColourMenuFunctions[n].Kind, uint32_t(MENU_END));
  // The view rows store their view; the caller's result is view 4.
  for (size_t i = 0; i < n; ++i)
    if (!std::strcmp(ColourMenuFunctions[i].Name, "ColourShowIndirectResult")) {
      EXPECT_EQ(ColourMenuFunctions[i].Value, 4);
    }
}

TEST_F(ColourModuleTest, StartUpMadeTheRecordsAndAttachedTheCorrection) {
  ASSERT_NE(ColourCorrection, nullptr);
  ASSERT_NE(ColourCopy, nullptr);
  EXPECT_STREQ(ColourCorrection->name, "correction");
  EXPECT_STREQ(ColourCopy->name, "copy");
  EXPECT_EQ(CeGetTopLevelChannel(ColourEditor), CorrGetChannel(ColourCorrection));
  EXPECT_EQ(CeGetTopLevelChannel(ColourCurvesEditor), CorrGetCurves(ColourCorrection));
  EXPECT_EQ(CeGetCurrentChannel(ColourCurvesEditor), CorrGetCurve(ColourCorrection, ColourLevelsChannel));
  EXPECT_EQ(ColourCropLeft.Max, FrameWidth - 1);
  EXPECT_EQ(ColourCropTop.Max, FrameHeight - 1);
  EXPECT_STREQ(ColourFileName, "Untitled");
  EXPECT_EQ(ColourLibraryLoad.Field.Text, ColourLibrarySave.Field.Text);
}

TEST_F(ColourModuleTest, FieldsWrittenIntoTheCorrectionKeyOnlyWhatChanged) {
  Correction* c = ColourCorrection;
  CorrSetCurrentLayer(c, 2);
  ColourValuesFromCorrection();
  CorrSetAutoKey(c, 1);
  CorrSetCurrentFrame(c, 5.0f);
  ColourGainRed.FloatValue = 150.0f;
  ColourBlueMode = 0;
  ColourCropMode = 1;
  ColourCropLeft.Value = 7;
  ColourValuesToCorrection();
  EXPECT_FLOAT_EQ(CorrGetGainRGB(c, 2, 1), 150.0f);
  EXPECT_FLOAT_EQ(CorrGetGainRGB(c, 0, 1), 100.0f);  // other layers keep theirs
  EXPECT_NE(ChGetKeyFromIndex(c->layer[2].colour[0].gain, 0), nullptr);
  EXPECT_EQ(ChGetKeyFromIndex(c->layer[2].colour[1].gain, 0), nullptr);
  EXPECT_EQ(ChGetKeyFromIndex(c->layer[2].gamma, 0), nullptr);
  EXPECT_EQ(CorrGetSuppress(c, 2), 1);
  EXPECT_EQ(CorrGetSuppress(c, 0), 0);
  int32_t l = 0, r = 0, b = 0, t = 0;
  EXPECT_EQ(CorrGetCropping(c, &l, &r, &b, &t), 1);
  EXPECT_EQ(l, 7);
  // Back: the layer's values return to the fields, another layer's show in the same fields.
  ColourGainRed.FloatValue = 0;
  ColourValuesFromCorrection();
  EXPECT_FLOAT_EQ(ColourGainRed.FloatValue, 150.0f);
  EXPECT_EQ(ColourBlueMode, 0);
  CorrSetCurrentLayer(c, 0);
  ColourValuesFromCorrection();
  EXPECT_FLOAT_EQ(ColourGainRed.FloatValue, 100.0f);
  CorrSetAutoKey(c, 0);
  CorrSetCurrentLayer(c, 0);
  ColourResetCrop();
  ColourBlueMode = 1;
}

}  // namespace
