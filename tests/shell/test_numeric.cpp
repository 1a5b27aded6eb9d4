// The keypad: key scripts typed into integer, float and timecode fields and what the field,
// the shown text, the bell and the check function make of them; the drag stepping; the
// colour picker's models; presses replayed from a script.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/neighbours.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "tests/support/test_tmp.h"
#include "tests/shell/screen_window.h"

namespace {

int Bells = 0;
int32_t Standard = 0;  // the video standard: 0 PAL, 1 NTSC
std::vector<int32_t> Reasons;
void Checked(int32_t reason) { Reasons.push_back(reason); }

// The pen: pressed for the next `Presses` reads, the pointer moving `Move` pixels a read.
int Presses = 0;
int16_t Move = 0;
int16_t FakeRead() {
  if (Presses <= 0) return 0;
  Presses--;
  PointerX = int16_t(PointerX + Move);
  return 1;
}

struct Fields {
  NumericRecord integer{{0}, {0}, {5}, 1};
  NumericRecord real{};
  FrameCodeModes mode = FCM_25;
  NumericTcStruct h{}, m{}, s{}, f{};
  Fields() {
    real.FloatValue = 0;
    real.FloatMin = -10;
    real.FloatMax = 10;
    real.Step = 0.5f;
    for (NumericTcStruct* c : {&h, &m, &s, &f}) *c = {{{0}, {0}, {59}, 1}, &h.head, &m.head, &s.head, &f.head, &mode};
    h.head.Max = 23;
  }
  void setMode(FrameCodeModes md) {
    mode = md;
    f.head.Max = md == FCM_25 ? 24 : md == FCM_24 ? 23 : 29;
  }
};

struct Case {
  const char* name;
  char field;  // 'i' integer, 'r' float, 'h' 'm' 's' 'f' a timecode component
  FrameCodeModes mode;
  std::string keys;
  const char* shown;     // the keypad text after the keys, before Return
  bool enter;            // Return ends the entry
  const char* stored;    // the field after the keys: a number, or hh:mm:ss:ff
  int bells;
};

const Case Cases[] = {
    {"ProductClampedToUpperBound", 'i', FCM_25, "2*3", "2*3", true, "5", 0},
    {"EvaluateShowsTheValue", 'r', FCM_25, "1/4=", "0.25", true, "0.25", 0},
    {"BackspaceOnEmptyRings", 'i', FCM_25, "\b", "", true, "0", 1},
    {"EscapeClears", 'i', FCM_25, "4\x1b", "", true, "0", 0},
    {"ThreeDigitsCarry", 's', FCM_25, "123", "1:23", true, "00:00:01:23", 0},
    {"ThirtyFrames", 'f', FCM_30, "1234", "12:34", true, "00:00:13:04", 0},
    {"DropFrameSeparators", 'f', FCM_30_DROP, "1234", "12;34", true, "00:00:13:04", 0},
    {"DropFrameSum", 'f', FCM_30_DROP, "10+20=", "00;00;01;00.", true, "00:00:01:00", 0},
    {"DropFrameCarryIntoANewMinute", 'f', FCM_30_DROP, "5930", "59;30", true, "00:01:00:02", 0},
    {"SumShowsTimecodeAndSuffix", 'f', FCM_25, "10+20=", "00:00:01:05.", true, "00:00:01:05", 0},
    {"PendingAddSuffix", 'f', FCM_25, "10+", "00:00:00:10 +", false, "00:00:00:00", 0},
    {"FrameCountOfOneSecond", 'f', FCM_25, "100=F", "25 Frm.", true, "00:00:01:00", 0},
    {"FrameCountBackToDigits", 'f', FCM_25, "100=FF", "00:00:01:00.", true, "00:00:01:00", 0},
    {"SubtractBelowZeroRings", 'f', FCM_25, "5-10=", "00:00:00:00.", true, "00:00:00:00", 1},
    {"DivideByZeroRings", 'f', FCM_25, "10/0=", "00:00:00:00.", true, "00:00:00:00", 1},
    {"TwoDigitsSetTheMinutesOnly", 'm', FCM_25, "45", "45", true, "00:45:00:00", 0},
    {"TwoDigitsLimitedToTheBound", 'm', FCM_25, "75", "75", true, "00:59:00:00", 0},
    {"NinthDigitRings", 'f', FCM_25, "123456789", "12:34:56:78", false, "00:00:00:00", 1},
    {"UnknownKeyRings", 'f', FCM_25, "x", "00:00:00:00.", false, "00:00:00:00", 1},
    {"ProductBeyond32BitsIsZero", 'f', FCM_25, "F99999999*99999999=", "0 Frm.", false, "00:00:00:00", 1},
    // Counts are normalised to a time of day before they reach the hours.
    {"DayWrapsAround", 'f', FCM_25, "25000000", "25:00:00:00", true, "01:00:00:00", 0},
};

class Keypad : public ::testing::TestWithParam<Case> {
 protected:
  Fields fields;
  int32_t status = 0;  // the entry's status word, written again by the abort in TearDown
  void SetUp() override {
    Bells = 0;
    Reasons.clear();
    Presses = 0;
    Move = 0;
    EntryInput = {FakeRead, [] { Bells++; }, [](int32_t) {}};
    NumericTcEntryMode = 0;
  }
  void TearDown() override {
    NumericAbort();
    BaseNeighbours.VideoStandard = nullptr;
  }

  void open(char field, int32_t* status) {
    NumericTcStruct* tc = field == 'h' ? &fields.h : field == 'm' ? &fields.m : field == 's' ? &fields.s : &fields.f;
    if (field == 'i') NumericInit(&fields.integer, MENU_INT, status, Checked, nullptr, 1);
    else if (field == 'r') NumericInit(&fields.real, MENU_FLOAT, status, Checked, nullptr, 1);
    else NumericInit(tc, MENU_TIMECODE, status, Checked, nullptr, 1);
  }
  std::string stored(char field) {
    char text[32];
    if (field == 'i') snprintf(text, sizeof text, "%d", fields.integer.Value);
    else if (field == 'r') snprintf(text, sizeof text, "%g", fields.real.FloatValue);
    else
      snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", fields.h.head.Value, fields.m.head.Value,
               fields.s.head.Value, fields.f.head.Value);
    return text;
  }
};

TEST_P(Keypad, KeysGiveTheTextAndTheValue) {
  const Case& c = GetParam();
  fields.setMode(c.mode);
  Standard = c.mode == FCM_25 ? 0 : 1;
  BaseNeighbours.VideoStandard = &Standard;
  open(c.field, &status);
  ASSERT_EQ(NumericInputFunction, NumericInput);
  EXPECT_EQ(status, 1);
  for (char k : c.keys) NumericInputFunction(int16_t(k));
  EXPECT_STREQ(NumericString, c.shown);
  if (c.enter) {
    NumericInputFunction(13);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(NumericActive, 0);
    EXPECT_EQ(Reasons, (std::vector<int32_t>{NUMERIC_OPENED, NUMERIC_ENDED}));
  }
  EXPECT_EQ(stored(c.field), c.stored);
  EXPECT_EQ(Bells, c.bells);
}

INSTANTIATE_TEST_SUITE_P(Scripts, Keypad, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Keypad, TypingPastTheTextRingsAndAddsNothing) {
  open('i', &status);
  for (int i = 0; i < NumericStringSize; i++) NumericInput('1');
  EXPECT_EQ(Bells, 0);
  NumericInput('2');
  EXPECT_EQ(Bells, 1);
  EXPECT_EQ(std::string(NumericString), std::string(NumericStringSize, '1'));
}

TEST_F(Keypad, DragStepsByPixelsTimesPressure) {
  // 50 moves of one pixel at pressure 1: 25 pixels make one step, the smaller moves add up.
  fields.integer = {{0}, {0}, {100}, 1};
  PointerX = 100;
  PointerPressure = 1;
  Presses = 50;
  Move = 1;
  NumericInit(&fields.integer, MENU_INT, &status, Checked, nullptr, 0);
  EXPECT_EQ(fields.integer.Value, 2);
  EXPECT_EQ(Reasons, (std::vector<int32_t>{NUMERIC_OPENED, NUMERIC_DRAG_STEP, NUMERIC_DRAG_STEP,
                                           NUMERIC_DRAG_END}));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(NumericActive, 0);
  EXPECT_EQ(NumericInputFunction, nullptr);
}

TEST_F(Keypad, AddRepeatsAfterTwentyFiveTicksEveryFive) {
  fields.integer = {{0}, {0}, {100}, 1};
  open('i', &status);
  Presses = 40;  // steps at once, then at ticks 25, 30, 35 and 40
  NumericAdd();
  EXPECT_EQ(fields.integer.Value, 5);
  NumericSubtract();
  EXPECT_EQ(fields.integer.Value, 4);
  EXPECT_EQ(Reasons, (std::vector<int32_t>{0, 5, 5, 5, 5, 5, 6}));
}

TEST_F(Keypad, EventsStepAndNegateFlipsTheText) {
  open('r', &status);
  NumericEvent(80);
  NumericEvent(80);
  NumericEvent(73);
  EXPECT_FLOAT_EQ(fields.real.FloatValue, 0.5f);
  NumericInput('3');
  NumericNegate();
  EXPECT_STREQ(NumericString, "-3");
  NumericUpdate();
  EXPECT_FLOAT_EQ(fields.real.FloatValue, -3);
  EXPECT_EQ(Reasons, (std::vector<int32_t>{0, 5, 5, 6, 4}));
  EXPECT_EQ(NumericActive, 1);
}

// A field whose limits are those of a 32-bit integer: the keypad's float limits round them to
// 2^31, and the value stored is still within the field's own.
TEST_F(Keypad, AnIntegerFieldAtTheLimitsOf32BitsHoldsThem) {
  const struct {
    const char* keys;
    int32_t stored;
  } cases[] = {
      {"2147483647", INT32_MAX},
      {"99999999999", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-99999999999", INT32_MIN},
      {"2147483520", 2147483520},  // a float of its own below the limit
  };
  for (const auto& c : cases) {
    fields.integer = {{0}, {INT32_MIN}, {INT32_MAX}, 1};
    open('i', &status);
    for (const char* k = c.keys; *k; ++k) NumericInputFunction(int16_t(*k));
    NumericInputFunction(13);
    EXPECT_EQ(fields.integer.Value, c.stored) << c.keys;
  }
  fields.integer = {{INT32_MAX}, {INT32_MIN}, {INT32_MAX}, 1};
  open('i', &status);
  NumericAddTo(1);
  EXPECT_EQ(fields.integer.Value, INT32_MAX) << "a step past the upper limit";
}

// A step of an integer field or a timecode component far from zero, by a drag or event
// (NumericAddTo), an Add row or a Subtract row: it moves by its units and stays within the
// field's own limits, up to those of 32 bits.
TEST_F(Keypad, AStepFarFromZeroMovesByItsUnits) {
  const struct {
    char field;  // 'i' an integer field, 'f' a timecode component
    int32_t value;
    char how;  // '+' NumericAddTo(n), 'A' an Add row, 'S' a Subtract row
    int32_t n;
    int32_t stored;
  } cases[] = {
      {'i', 16777217, '+', 1, 16777218},     {'i', 16777217, '+', -1, 16777216},
      {'i', 16777216, '+', 1, 16777217},     {'i', 2147483000, '+', 1, 2147483001},
      {'i', 100, '+', 1, 101},               {'i', 16777216, 'A', 1, 16777217},
      {'i', 16777217, 'S', 1, 16777216},     {'i', INT32_MAX - 1, '+', 3, INT32_MAX},
      {'i', INT32_MIN + 1, '+', -3, INT32_MIN}, {'f', INT32_MAX, '+', 1, INT32_MAX},
      {'f', INT32_MAX - 1, '+', 1, INT32_MAX},  {'f', 16777217, '+', 1, 16777218},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.field << " " << c.value << " " << c.how << " " << c.n);
    NumericRecord& field = c.field == 'i' ? fields.integer : fields.f.head;
    field = {{c.value}, {INT32_MIN}, {INT32_MAX}, 1};
    open(c.field, &status);
    if (c.how == 'A') NumericAdd();
    else if (c.how == 'S') NumericSubtract();
    else NumericAddTo(c.n);
    EXPECT_EQ(field.Value, c.stored);
    NumericAbort();
  }
}

// A row may bind a plain value and name its bounds in a record of their own: the value is
// held to those bounds, not to the words that follow it.
TEST_F(Keypad, APlainValueTakesTheBoundsOfItsRecord) {
  struct {
    int32_t value = 5, next = 0, after = 2;
  } plain;
  NumericRecord bounds = {{0}, {1}, {255}, 1};
  NumericInit(&plain.value, MENU_INT, &status, Checked, &bounds, 1);
  for (const char* k = "50"; *k; ++k) NumericInputFunction(int16_t(*k));
  NumericInputFunction(13);
  EXPECT_EQ(plain.value, 50);
  EXPECT_EQ(plain.next, 0);
  EXPECT_EQ(plain.after, 2);
}

// A typed expression that is not a number passes no bound: it is refused with the bell and the
// field keeps its value.
TEST_F(Keypad, AValueThatIsNotANumberIsRefused) {
  for (const char* keys : {"9e38*9e38*0", "9e38*9e38"}) {
    SCOPED_TRACE(keys);
    fields.real = {{0}, {0}, {0}, 1};
    fields.real.FloatValue = 3.5f, fields.real.FloatMin = 1.0f, fields.real.FloatMax = 10000.0f;
    Bells = 0;
    open('r', &status);
    for (const char* k = keys; *k; ++k) NumericInputFunction(int16_t(*k));
    NumericInputFunction(13);
    EXPECT_TRUE(std::isfinite(fields.real.FloatValue));
    EXPECT_GE(fields.real.FloatValue, 1.0f);
    EXPECT_LE(fields.real.FloatValue, 10000.0f);
  }
}

// Add ('A') and Subtract ('S') rows on a timecode at 01:00:00:00 with the keypad's amount:
// the steps are stored in the components, and the Return after them only closes the entry.
TEST_F(Keypad, AReturnAfterATimecodeStepKeepsTheStep) {
  const struct {
    const char* script;
    const char* stored;
  } cases[] = {
      {"10AA\r", "01:00:00:20"},
      {"10S\r", "00:59:59:15"},
      {"10AS\r", "01:00:00:00"},
      {"F250A\r", "01:00:10:00"},  // a frame-count amount
  };
  Standard = 0;
  BaseNeighbours.VideoStandard = &Standard;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    fields.setMode(FCM_25);
    fields.h.head.Value = 1;
    fields.m.head.Value = fields.s.head.Value = fields.f.head.Value = 0;
    NumericTcEntryMode = 0;
    Bells = 0;
    open('f', &status);
    for (const char* k = c.script; *k; ++k) {
      if (*k == 'A') NumericAdd();
      else if (*k == 'S') NumericSubtract();
      else NumericInputFunction(int16_t(*k));
    }
    EXPECT_EQ(NumericActive, 0);
    EXPECT_EQ(stored('f'), c.stored);
    EXPECT_EQ(Bells, 0);
  }
}

// A step whose count reaches the calculator's limit of 100000000 frames rings and starts
// again from 0, as the calculator's own operations do; a held Add row can never take the
// count past 32 bits into a negative hour.
TEST_F(Keypad, ATimecodeStepToTheCountLimitRingsAndGivesZero) {
  const struct {
    int32_t frames;  // the frames component on entry
    int adds;        // Add rows after a frame-count amount of 99999999
    const char* stored;
    int bells;
  } cases[] = {
      {0, 1, "07:06:39:24", 0},  // 99999999 frames, the hours wrapped to a time of day
      {1, 1, "00:00:00:00", 1},
      {0, 2, "00:00:00:00", 1},
      {0, 22, "00:00:00:00", 11},
  };
  Standard = 0;
  BaseNeighbours.VideoStandard = &Standard;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " + " << c.adds << " adds");
    fields.setMode(FCM_25);
    fields.h.head.Value = fields.m.head.Value = fields.s.head.Value = 0;
    fields.f.head.Value = c.frames;
    NumericTcEntryMode = 0;
    Bells = 0;
    open('f', &status);
    for (const char* k = "F99999999"; *k; ++k) NumericInputFunction(int16_t(*k));
    for (int i = 0; i < c.adds; i++) NumericAdd();
    EXPECT_EQ(stored('f'), c.stored);
    EXPECT_EQ(Bells, c.bells);
    NumericAbort();
  }
}

// A typed value past the bounds is clamped, an overflow to infinity too; only a value that is
// not a number is refused with the bell, the field keeping its own.
TEST_F(Keypad, AnOverflowIsClampedAndOnlyNotANumberIsRefused) {
  const struct {
    char field;
    const char* keys;
    const char* stored;
    int bells;
  } cases[] = {
      {'r', "9e38*9e38", "10000", 0},   {'r', "0-9e38*9e38", "1", 0},
      {'i', "1e38*10", "5", 0},         {'i', "0-1e38*10", "0", 0},
      {'r', "9e38*9e38*0", "3.5", 1},   {'i', "9e38*9e38*0", "3", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    fields.integer = {{3}, {0}, {5}, 1};
    fields.real.FloatValue = 3.5f, fields.real.FloatMin = 1.0f, fields.real.FloatMax = 10000.0f;
    Bells = 0;
    open(c.field, &status);
    for (const char* k = c.keys; *k; ++k) NumericInputFunction(int16_t(*k));
    NumericInputFunction(13);
    EXPECT_EQ(stored(c.field), c.stored);
    EXPECT_EQ(Bells, c.bells);
  }
}

// The pen as the program reads it while a replay script drives it. A loop that never sees the
// script's release ends its process after a bounded number of reads instead of spinning.
int ReplayReads = 0;
int16_t ReplayRead() {
  if (++ReplayReads > 5000) {
    std::fprintf(stderr, "[the press never ended]\n");
    std::exit(5);
  }
  return PointerRead();
}

// A replayed press on a field or a key of the pad with "idle" lines between its changes, as a
// user's session is written: each loop that waits on the pen lets the script go on, so it sees
// the moves and the release and returns. A script that ends with the pen still down ends the
// program, as one that ends while the program waits for input does. Each case runs in a
// process of its own, since the script is read once, when input is first needed.
TEST_F(Keypad, ReplayedPressesSeeTheMovesAndTheRelease) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fields.integer = {{0}, {0}, {100}, 1};
  auto key = [] {
    NumericInput('3');
    return "text " + std::string(NumericString) + ", x " + std::to_string(getvaluator(MOUSEX));
  };
  auto field = [&] {
    return "value " + std::to_string(fields.integer.Value) + ", pad " +
           std::to_string(int(NumericInputFunction == NumericInput));
  };
  const struct {
    const char* name;
    bool padOpen;        // opened by a click before the script starts
    const char* script;  // the lines after the press at (100, 50)
    std::function<std::string()> press;  // what the press runs; what it made
    const char* want;
  } cases[] = {
      {"a click on the field opens the pad", false, "idle\nrelease LEFTMOUSE\nidle\n",
       [&] {
         NumericInit(&fields.integer, MENU_INT, &status, Checked, nullptr, 0);
         return field();
       },
       "value 0, pad 1"},
      // Two moves of 25 pixels at the mouse's pressure of 5: five steps each.
      {"a drag along the field steps it", false,
       "idle\nmove 125 50\nidle\nmove 150 50\nidle\nrelease LEFTMOUSE\nidle\n",
       [&] {
         NumericInit(&fields.integer, MENU_INT, &status, Checked, nullptr, 0);
         return field();
       },
       "value 10, pad 0"},
      {"a key of the open pad", true, "idle\nrelease LEFTMOUSE\nidle\n", key, "text 3, x 100"},
      // The pen is up when the loop first reads it: the move after the release is left for
      // the program's own wait.
      {"a key released before the pad reads it", true, "release LEFTMOUSE\nidle\nmove 300 50\n",
       key, "text 3, x 100"},
      {"the pad's add key", true, "idle\nrelease LEFTMOUSE\nidle\n",
       [&] {
         NumericAdd();
         return field();
       },
       "value 1, pad 1"},
  };
  // Presses at (100, 50) and goes on with the lines `after`.
  auto replay = [&](const char* after) {
    const std::string path = std::string(ZELKO_TEST_TMP) + "/press.events";
    std::ofstream script(path);
    script << "move 100 50\npress LEFTMOUSE\n" << after;
    script.close();
    setenv("ZELKO_EVENTS", path.c_str(), 1);
    EntryInput.read = ReplayRead;
    qdevice(LEFTMOUSE);
    short v = 0;
    if (qread(&v) != LEFTMOUSE || v != 1) std::exit(4);
    PointerRead();  // the pen at the press, as the menu read it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          if (c.padOpen) {
            EntryInput.read = [] { return int16_t(0); };  // the click, released at once
            open('i', &status);
          }
          replay(c.script);
          const std::string made = c.press();
          std::fprintf(stderr, "[%s, button %d]\n", made.c_str(), int(getbutton(LEFTMOUSE)));
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[" + std::string(c.want) + ", button 0\\]");
  }
  EXPECT_EXIT(
      {
        replay("idle\nmove 125 50\n");  // ends with the pen down
        NumericInit(&fields.integer, MENU_INT, &status, Checked, nullptr, 0);
        std::exit(0);
      },
      ::testing::ExitedWithCode(3), "event script ended");
}

TEST(ColorPicker, OpensOnTheFieldAndKeepsTheModelsInStep) {
  std::vector<int32_t> notes;
  static std::vector<int32_t>* seen;
  seen = &notes;
  uint32_t field = 0x0000FF;  // red
  int32_t status = 0;
  ColorPickerInit(&field, &status, [](int32_t r) { seen->push_back(r); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ColorPickerActive, 1);
  EXPECT_EQ(ColorPickerRNumeric.Value, 255);
  EXPECT_EQ(ColorPickerYNumeric.Value, 76);
  EXPECT_EQ(ColorPickerVNumeric.Value, 255);
  EXPECT_EQ(ColorPickerLNumeric.Value, 85);
  // The green band of the R slider holds green at its value and red at the band.
  EXPECT_EQ(ColorPickerBandColor(&ColorPickerRNumeric, 10), 0x00000Au);
  ColorPickerGNumeric.Value = 255;
  ColorPicker_NC_RGB();
  EXPECT_EQ(ColorPickerColor, 0x00FFFFu);
  EXPECT_EQ(ColorPickerHNumeric.Value, 43);
  ColorPickerYNumeric.Value = 255;
  ColorPickerUNumeric.Value = 128;
  ColorPickerVNumeric.Value = 128;
  ColorPicker_NC_YUV();
  EXPECT_EQ(ColorPickerColor, 0xFFFFFFu);
  EXPECT_EQ(field, 0x0000FFu);
  // Opening the keypad ends the picker, which stores the colour.
  NumericRecord n{{0}, {0}, {9}, 1};
  NumericInit(&n, MENU_INT, &status, nullptr, nullptr, 1);
  EXPECT_EQ(field, 0xFFFFFFu);
  EXPECT_EQ(ColorPickerActive, 0);
  EXPECT_EQ(notes, (std::vector<int32_t>{0, 1}));
  NumericAbort();
}

// The palette item drawn larger than at its first draw (resized in the menu editor, or a
// second palette item): its pixels are written from and read back into a store that holds
// the larger rectangle.
TEST(ColorPicker, APaletteDrawnLargerThanAtFirstKeepsItsPixels) {
  const int W = 640, H = 480;
  const int32_t gid = OpenScreenWindow("palette", W, H);
  ColorPickerInitFlag = 0;
  ButtonCanvasLeft = 10, ButtonCanvasRight = 29, ButtonCanvasBottom = 10, ButtonCanvasTop = 29;
  DisplayColorPickerPalette();
  ButtonCanvasLeft = 10, ButtonCanvasRight = 269, ButtonCanvasBottom = 10, ButtonCanvasTop = 269;
  DisplayColorPickerPalette();
  const uint32_t saved = ColorPickerColor;
  ColorPickerColor = 0x336699;
  ColorPickerColorWipe();
  ColorPickerColor = saved;
  // Rows of 260 24-bit pixels (780 bytes, blue, green, red); the top-right pixel was wiped.
  const uint8_t* top = ColorPickerPaletteData + 259 * 780 + 259 * 3;
  EXPECT_EQ((std::vector<int>{top[0], top[1], top[2]}), (std::vector<int>{0x33, 0x66, 0x99}));
  winclose(gid);
}

}  // namespace
