/*
 * Drives the keyer's panel handlers directly and checks that curve editors, numeric fields,
 * histogram widget and channel tree stay in step. The fixture swaps the pen for a queue of samples
 * and the pointer wait for a no-op, so click and drag code runs without a device. A test arranges
 * editor mode, current channel and automatic keying, calls a handler, then reads back the leaf
 * value and often its keys. Pen samples and field records are shared globals, so a test has to set
 * what it depends on before the call.
 */
#include <cstring>
#include <deque>
#include <string>

#include "channels/chEdit.h"
#include "colour/histogram.h"
#include "keyer/keyModule.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "tests/keyer/key_fixture.h"

namespace {

struct Pen {
  int16_t x, pressure;
};
std::deque<Pen> PenScript;
void ScriptedPen(int16_t* x, int16_t* y, int16_t* pressure) {
  // An exhausted script reads as zero pressure, meaning a lifted pen, so a loop waiting for
  // release still ends when a case supplies too few samples.
  const Pen p = PenScript.empty() ? Pen{0, 0} : PenScript.front();
  if (!PenScript.empty()) PenScript.pop_front();
  *x = p.x, *y = 0, *pressure = p.pressure;
}

class KeyPanels : public KeyFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because the lines below use k->editor.
    KeyFixture::SetUp();
    savedNap = PointerNap;
    PointerNap = [](long) -> long { return 0; };
    PenScript.clear();
    CeSetPointerFunction(k->editor, ScriptedPen);
    KeyToMenus();
  }
  void TearDown() override {
    // PointerNap is a global, so the saved function goes back before later tests can inherit the
    // stub.
    PointerNap = savedNap;
    KeyFixture::TearDown();
  }
  long (*savedNap)(long) = nullptr;
};

TEST_F(KeyPanels, MenuModesMapToEditorModes) {
  // Indexed by menu mode. Menu entry 1 is editor mode 6, which pushes menu modes 2 to 6 down to
  // editor modes 1 to 5; the rest keep their number.
  const int32_t editorMode[12] = {0, 6, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
  for (int mode = 0; mode < 12; ++mode) {
    KeyChSetEditMode(k->editor, mode);
    EXPECT_EQ(CeGetEditMode(k->editor), editorMode[mode]) << mode;
  }
  // Modes outside 0 to 11, negative ones included, end up as editor mode 11.
  for (int mode : {-1, 12, 100}) {
    KeyChSetEditMode(k->editor, mode);
    EXPECT_EQ(CeGetEditMode(k->editor), 11) << mode;
  }
}

TEST_F(KeyPanels, LettersChooseTheModeOfThePagesEditor) {
  struct Case {
    int setMenu;
    char letter;
    int menuMode, editorMode;  // -1: unchanged
  } cases[] = {{3, 'm', 0, 0}, {3, 'A', 2, 1}, {3, 'd', 3, 2}, {3, 's', 4, 3}, {3, 'B', 5, 4},
               {3, 'u', 6, 5},  {3, 'P', 9, 9}, {3, 'z', 10, 10}, {3, 'C', 11, 11}, {3, 'x', -1, -1},
               {3, '1', -1, -1}, {1, 'a', 2, 1}, {2, 'Z', 10, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    k->setMenu = c.setMenu;
    // No row expects menu mode 7 or editor mode 8, so finding them afterwards proves the letter
    // was ignored. They also don't map to each other, so a needless resync of the editor would
    // show.
    k->chMode = k->curvesEditMode = k->matteCurvesEditMode = 7;
    for (ChannelEditorStruct* e : {k->editor, k->suppressEditor, k->matteCurvesEditor}) CeSetEditMode(e, 8);
    KeyChEditorKey(c.letter);
    // The page picks both the editor and the stored mode: 1 pairs matteCurvesEditor with
    // matteCurvesEditMode, 2 pairs suppressEditor with curvesEditMode, and 3 pairs editor with
    // chMode.
    ChannelEditorStruct* e = c.setMenu == 1 ? k->matteCurvesEditor : c.setMenu == 2 ? k->suppressEditor : k->editor;
    const int32_t mode = c.setMenu == 1 ? k->matteCurvesEditMode : c.setMenu == 2 ? k->curvesEditMode : k->chMode;
    EXPECT_EQ(mode, c.menuMode < 0 ? 7 : c.menuMode);
    EXPECT_EQ(CeGetEditMode(e), c.editorMode < 0 ? 8 : c.editorMode);
  }
}

TEST_F(KeyPanels, TypedAmountOffsetsEveryKeyInOffsetMode) {
  ChannelStruct* lift = at("Key_Matte/Lift");
  ChSetValue(lift, 10);
  ChKey(lift, 1, 1);
  ChSetValue(lift, 20);
  ChKey(lift, 9, 1);
  CeSetCurrentChannel(k->editor, lift);
  k->chMode = 1;
  struct Case {
    float typed;
    float first, second;
  } cases[] = {{0, 10, 20}, {5, 15, 25}, {-15, 0, 10}};
  // The cases build on each other, since keys aren't reset between them: 10 and 20 become 15 and
  // 25 after typing 5, then 0 and 10 after typing -15.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    KeyChValueCheck(0);
    KeyChValueField.FloatValue = c.typed;
    KeyChValueCheck(3);
    EXPECT_EQ(ChKeyGetValue(ChGetKeyFromIndex(lift, 0)), c.first);
    EXPECT_EQ(ChKeyGetValue(ChGetKeyFromIndex(lift, 1)), c.second);
    // Offsetting moves the two existing keys and adds no third one.
    EXPECT_EQ(ChGetKeyFromIndex(lift, 2), nullptr);
  }
  // Other modes set the value and key it with automatic keying.
  k->chMode = 0;
  // Frame 5 lies between the keys at 1 and 9, which now hold 0 and 10, so reading 42 there needs a
  // new key.
  KeyRows.frame.Value = 5;
  CeSetCurrentFrame(k->editor, 5);
  KeyChValueCheck(0);
  KeyChValueField.FloatValue = 42;
  KeyChValueCheck(3);
  EXPECT_EQ(value(lift), 42);
  EXPECT_EQ(ChGetInterpolatedValue(lift, 5), 42);
  EXPECT_EQ(KeyRows.lift.Value, 42);
}

TEST_F(KeyPanels, AClickOpensTheKeypadWithinTheLeafsClippingOrUnbounded) {
  float lowest = 0, highest = 0;
  // Bit patterns of the lowest and highest finite float, the limits expected when no clipping
  // applies.
  const uint32_t lowestBits = 0xFF7FFFFFu, highestBits = 0x7F7FFFFFu;
  std::memcpy(&lowest, &lowestBits, sizeof(float));
  std::memcpy(&highest, &highestBits, sizeof(float));
  struct Case {
    const char* path;
    const char* typed;
    float want, min, max;
  } cases[] = {
      {"Key_Mask/Shapes", "1.5", 1.5f, lowest, highest},  // no clipping anywhere up its tree
      {"Key_Matte/Gain", "150", 150, -10000, 10000},
      {"Key_Range/RGB/R_Key", "200", 200, 0, 255},
      {"Key_Range/RGB/R_Key", "300", 255, 0, 255},
  };
  k->chMode = 0;
  k->autoKey = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.typed);
    ChannelStruct* leaf = at(c.path);
    ASSERT_NE(leaf, nullptr);
    ChSetValue(leaf, 2);
    CeSetCurrentChannel(k->editor, leaf);
    // With no samples queued, the first read reports no pressure, so the edit becomes a click that
    // opens the keypad instead of a drag.
    PenScript.clear();  // a click: the pen is already lifted
    KeyChValueEdit(k->editor);
    EXPECT_EQ(KeyChValueField.FloatValue, 2);
    EXPECT_EQ(KeyChValueField.FloatMin, c.min);
    EXPECT_EQ(KeyChValueField.FloatMax, c.max);
    for (const char* t = c.typed; *t; ++t) NumericInput(*t);
    // Carriage return commits the typed digits, and this is where 300 is clamped to 255 for R_Key.
    NumericInput(13);
    EXPECT_EQ(value(leaf), c.want);
    EXPECT_EQ(ChGetKeyFromIndex(leaf, 0), nullptr);
  }
  NumericEnd();
}

TEST_F(KeyPanels, ValueDragMovesByPressureWeightedSteps) {
  ChannelStruct* gain = at("Key_Matte/Gain");
  CeSetCurrentChannel(k->editor, gain);
  k->autoKey = 0;
  // At pressure 50, moving 2 then 8 gives 1 then 4, half a unit per step of x. Moving back 10
  // while pressure falls from 50 to 30 gives -4. The last sample repeats x with zero pressure,
  // ending the drag without adding to it.
  struct Case {
    std::deque<Pen> pen;
    float change;
  } cases[] = {
      {{{100, 1}, {140, 1}, {180, 1}, {180, 0}}, 0},  // the lightest pressure moves nothing
      {{{100, 50}, {102, 50}, {110, 50}, {110, 0}}, 1 + 4},
      {{{100, 50}, {90, 30}, {90, 0}}, -4},
  };
  for (const Case& c : cases) {
    // Starting again from 100 keeps one drag's change out of the next.
    ChSetValue(gain, 100);
    PenScript = c.pen;
    KeyChValueEdit(k->editor);
    EXPECT_EQ(value(gain), 100 + c.change);
    EXPECT_EQ(ChGetKeyFromIndex(gain, 0), nullptr);
  }
}

TEST_F(KeyPanels, LevelsFieldsReachLeafAndWidgetAndTheTableWhenFinal) {
  KeyBuildOutputLut();
  ASSERT_EQ(KeyMatteOutLut[100], 100);
  KeyRows.histoMaxIn.Value = 200;
  KeyHistoFieldCheck(1, &KeyRows.histoMaxIn);  // a drag step
  EXPECT_EQ(value(at("Key_Matte/Histo_Max_In")), 200);
  int32_t black = -1, white = -1;
  HistGetMinMaxInput(k->histogram, 0, &black, &white);
  EXPECT_EQ(white, 200);
  // During a drag the leaf and widget follow, but the output table keeps its old entry until the
  // release call.
  EXPECT_EQ(KeyMatteOutLut[100], 100);
  KeyHistoFieldCheck(2, &KeyRows.histoMaxIn);  // released
  // Lowering the input maximum to 200 stretches the range, so entry 100 must rise; a linear
  // stretch would put it near 127.
  EXPECT_GT(KeyMatteOutLut[100], 100);
  // After a matte reset the widget gives the fields 0, 255, 0, 255 again.
  HistReset(k->histogram);
  KeyHistoReadPoints();
  EXPECT_EQ(KeyRows.histoMinIn.Value + KeyRows.histoMinOut.Value, 0);
  EXPECT_EQ(KeyRows.histoMaxIn.Value, 255);
  EXPECT_EQ(KeyRows.histoMaxOut.Value, 255);
}

// A matte reset leaves the levels at their defaults, fields and leaves alike, and keys none.
TEST_F(KeyPanels, AMatteResetLeavesTheLevelsUnkeyed) {
  // Automatic keying stays on so that the final check for missing keys tests the reset under the
  // setting that would normally create them.
  k->autoKey = 1;
  const struct {
    NumericRecord* field;
    const char* leaf;
    int32_t edited, reset;
  } rows[] = {{&KeyRows.histoMinIn, "Key_Matte/Histo_Min_In", 12, 0},
              {&KeyRows.histoMaxIn, "Key_Matte/Histo_Max_In", 200, 255},
              {&KeyRows.histoMinOut, "Key_Matte/Histo_Min_Out", 30, 0},
              {&KeyRows.histoMaxOut, "Key_Matte/Histo_Max_Out", 240, 255}};
  // The edited numbers all differ from the defaults, so a level the reset missed would be noticed.
  for (const auto& r : rows) {
    r.field->Value = r.edited;
    KeyIntFieldToChannel(r.field);
  }
  KeyResetMatte();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.leaf);
    EXPECT_EQ(r.field->Value, r.reset);
    EXPECT_EQ(value(at(r.leaf)), r.reset);
    EXPECT_EQ(ChGetKeyFromIndex(at(r.leaf), 0), nullptr);
  }
}

TEST_F(KeyPanels, WidgetLevelsThatChangedReachFieldsAndLeaves) {
  // The setters take a minimum and maximum together, so 255 here and 0 below merely repeat
  // defaults; just two of the four levels really change.
  HistSetMinMaxInput(k->histogram, 0, 12, 255);
  HistSetMinMaxOutput(k->histogram, 0, 0, 240);
  KeyHistoToFields();
  EXPECT_EQ(KeyRows.histoMinIn.Value, 12);
  EXPECT_EQ(KeyRows.histoMaxOut.Value, 240);
  EXPECT_EQ(value(at("Key_Matte/Histo_Min_In")), 12);
  EXPECT_EQ(value(at("Key_Matte/Histo_Max_Out")), 240);
  EXPECT_NE(ChGetKeyFromIndex(at("Key_Matte/Histo_Min_In"), 0), nullptr);  // automatic keying
  EXPECT_EQ(ChGetKeyFromIndex(at("Key_Matte/Histo_Max_In"), 0), nullptr);  // unchanged, untouched
}

}  // namespace
