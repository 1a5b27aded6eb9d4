// The effect-module framework's interaction, driven by a scripted pen: navigation, play,
// scrubbing and the time-line marker, the frame title, the parameter and value keypads with
// their one backup per opening, the channel editor's keys, types, resets and clipboard, and
// the viewer's keyboard.
#include <cmath>
#include <cstdio>

#include "channels/chEdit_internal.h"
#include "platform/bytes/pixel.h"
#include "shell/cursor.h"
#include "shell/numeric.h"
#include "tests/effects/module_fixture.h"
#include "tests/support/key_steps.h"

namespace {

// Adds to the shared fixture the interactive setting, quick = 0, set after the base SetUp so that
// nothing there overwrites it, plus helpers that build and inspect keys. Tests call the module's
// operations directly and then compare the frames served, the renders and the backups that the
// fixture records.
class ModuleMenuTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    info.quick = 0;
  }
  // Opacity keyed at each (frame, value).
  void keys(std::initializer_list<std::pair<float, float>> at, ChannelStruct* c = nullptr) {
    // Without a channel argument the keys go to opacity, the fixture's own parameter channel.
    c = c ? c : opacity;
    for (auto [f, v] : at) {
      // The value is set before the key because the key takes the channel's current value. After
      // the loop the channel still holds the value of the last pair.
      ChSetValue(c, v);
      ChKey(c, f, 1);
    }
  }
  // Gives null when no key stands at that frame, which the tests use to show that a change set no
  // key.
  static const ChKeyStruct* keyAt(ChannelStruct* c, float f) { return ChGetKeyFromFrame(c, f); }
  // Lists frames in the order the channel stores them, so a comparison checks the order of the
  // keys as well as their presence.
  static std::vector<float> keyFrames(ChannelStruct* c) {
    std::vector<float> v;
    for (int32_t i = 0; i < c->size; ++i) v.push_back(c->keys[i].frame);
    return v;
  }
};

// Compares the table row by row. The order is part of what is tested, since the extra checks at
// the end address rows by index.
TEST_F(ModuleMenuTest, TheMenuTableHasItsRowsInOrder) {
  struct Row {
    const char* name;
    uint32_t kind, attributes;
    const void* data;
  };
  // The channel editor row carries a function's address in its data field, so the function pointer
  // is cast to the type of that field for comparison.
  const void* editorKey = reinterpret_cast<const void*>(ModuleChannelEditor);
  const Row rows[] = {
      {"ModuleAutoKeyMode", MENU_TOGGLE, 0x20b, &ModuleAutoKeyMode},
      {"ModuleFrame", MENU_INT, 0x206, &ModuleFrameNumeric},
      {"ModuleFrames", MENU_INT, 0x226, &ModuleFramesNumeric},
      {"ModuleTimeLine", MENU_BUTTON, 0x212, &ModuleFrameNumeric},
      {"ModuleFirst", MENU_BUTTON, 0x21a, nullptr},
      {"ModulePreviousKey", MENU_BUTTON, 0x21a, nullptr},
      {"ModuleStepBackward", MENU_BUTTON, 0x21a, nullptr},
      {"ModuleBackward", MENU_BUTTON, 0x21a, nullptr},
      {"ModuleForward", MENU_BUTTON, 0x21a, nullptr},
      {"ModuleStepForward", MENU_BUTTON, 0x21a, nullptr},
      {"ModuleNextKey", MENU_BUTTON, 0x21a, nullptr},
      {"ModuleLast", MENU_BUTTON, 0x21a, nullptr},
      {"ModuleChEdit", MENU_BUTTON, 0x29a, editorKey},
      {"ModuleEditMode", MENU_INT, 0x21b, &ModuleEditMode},
      {"ModuleSetKey", MENU_BUTTON, 0x21a, nullptr},
      {"ModuleRemoveKey", MENU_BUTTON, 0x21a, nullptr},
      {"ModuleUndo", MENU_BUTTON, 0x21a, nullptr},
      {"ModuleToggleViews", MENU_BUTTON, 0x21a, nullptr},
      {"ModuleFrameAll", MENU_BUTTON, 0x21a, nullptr},
      {"ModuleFrameSelection", MENU_BUTTON, 0x21a, nullptr},
      {"ModuleResetSelected", MENU_BUTTON, 0x21a, nullptr},
      {"ModuleResetAll", MENU_BUTTON, 0x21a, nullptr},
      {"ModuleInterpType", MENU_INT, 0x21b, &ModuleInterpType},
      {"ModuleExtrapType", MENU_INT, 0x21b, &ModuleExtrapType},
      {"ModuleCopyChannel", MENU_BUTTON, 0x21a, nullptr},
      {"ModulePasteChannel", MENU_BUTTON, 0x21a, nullptr},
      {"ModuleUndoNumeric", MENU_BUTTON, 0x21a, nullptr},
  };
  int n = 0;
  for (const MenuFunctionRecord* r = ModuleMenuFunctions; r->Kind != MENU_END; ++r, ++n) {
    // Stops before rows[n] is read past its 27 entries if the table has grown. A table that has
    // shrunk is caught by the count after the loop.
    ASSERT_LT(n, 27);
    EXPECT_STREQ(r->Name, rows[n].name);
    EXPECT_EQ(r->Kind, rows[n].kind) << r->Name;
    EXPECT_EQ(r->Attributes, rows[n].attributes) << r->Name;
    EXPECT_EQ(r->Data, rows[n].data) << r->Name;
    EXPECT_TRUE(bool(r->Action)) << r->Name;
    EXPECT_EQ(r->Pick, MenuPickRect) << r->Name;
  }
  EXPECT_EQ(n, 27);
  // The indices follow the list above: 0 is the auto-key toggle, 1 the frame field, 3 the time
  // line, 12 the channel editor and 21 the reset of everything, whose action is the confirmation
  // and not the reset itself.
  EXPECT_EQ(ModuleMenuFunctions[0].Value, 1);
  EXPECT_EQ(ModuleMenuFunctions[1].Display, ModuleViewFrame);
  EXPECT_EQ(ModuleMenuFunctions[3].Display, ModuleDisplayTimeLine);
  EXPECT_EQ(ModuleMenuFunctions[12].Display, ModuleChEditorDisplay);
  EXPECT_EQ(ModuleMenuFunctions[12].Ghost, ModuleChannelGhost);
  EXPECT_EQ(ModuleMenuFunctions[21].Action.Plain, ModuleResetConfirm);
}

// Keys at 0, 6.7, 10 and 15 around a ten-frame clip give a key before the first frame, one between
// frames, one on the last frame and one beyond it. A step to 6.7 lands on frame 6, a step to 0 on
// 1 and a step to 15 on 10.
TEST_F(ModuleMenuTest, StepsAndKeysStayInsideTheClip) {
  info.display = 2;
  enter(10, 10);
  keys({{0, 5}, {6.7f, 20}, {10, 30}, {15, 40}});
  struct Case {
    const char* name;
    void (*op)();
    int32_t from, to;
  };
  const Case cases[] = {
      {"StepBackAtOne", ModuleStepBackward, 1, 1},
      {"StepBack", ModuleStepBackward, 5, 4},
      {"StepForwardAtN", ModuleStepForward, 10, 10},
      {"StepForward", ModuleStepForward, 4, 5},
      {"First", ModuleFirst, 7, 1},
      {"Last", ModuleLast, 2, 10},
      {"NextKeyTruncated", ModuleNextKey, 3, 6},
      {"NextKeyOnTheLastFrame", ModuleNextKey, 7, 10},
      {"NextKeyBeyondTheLastFrame", ModuleNextKey, 10, 10},
      {"PreviousKeyAtZero", ModulePreviousKey, 4, 1},
      {"PreviousKey", ModulePreviousKey, 9, 6},
  };
  for (const Case& k : cases) {
    // The frame is written straight into the field, which loads nothing, so whatever is served
    // afterwards comes from the operation under test.
    ModuleFrameNumeric.Value = k.from;
    served.clear();
    k.op();
    EXPECT_EQ(ModuleFrameNumeric.Value, k.to) << k.name;
    // Input 2 is shown: a move reads its frame, staying put reads nothing.
    if (k.to != k.from) {
      // Frames count from 1 and clip entries from 0, hence to - 1. The moving cases end on 4, 5,
      // 1, 10, 6, 10, 1 and 6, no frame twice in a row, so the cache of loaded frames cannot hide
      // a read.
      EXPECT_EQ(served, std::vector<int32_t>{no(info.clip[1], k.to - 1)}) << k.name;
    }
  }
  // No key past the last one: nothing moves.
  ChRemoveKey(opacity, 15);
  // Now 6.7 is the last key and frame 8 lies past it, so there is nothing to step to.
  ChRemoveKey(opacity, 10);
  ModuleFrameNumeric.Value = 8;
  ModuleNextKey();
  EXPECT_EQ(ModuleFrameNumeric.Value, 8);
  // With the key at 0 gone, 6.7 is the only one left and frame 5 lies before it, so the backward
  // step has no target either.
  ChRemoveKey(opacity, 0);
  ModuleFrameNumeric.Value = 5;
  ModulePreviousKey();
  EXPECT_EQ(ModuleFrameNumeric.Value, 5);
}

TEST_F(ModuleMenuTest, KeyStepsPassKeysBetweenFramesAndStopInsideTheClip) {
  // Keys land between frames after frame scaling and far out after a large one.
  info.display = 2;
  enter(10, 10);
  // The shared step cases get the module's two key operations together with a way to write and
  // read the current frame. The setter writes the field alone and triggers no loading.
  keysteps::Expect(
      keysteps::OverTenFrames(), opacity, ModulePreviousKey, ModuleNextKey,
      [](int32_t f) { ModuleFrameNumeric.Value = f; }, [] { return ModuleFrameNumeric.Value; }, {}, ChReset);
}

TEST_F(ModuleMenuTest, PlayRunsToTheEndOrStopsAtAPress) {
  info.display = 15;
  enter(6, 6);
  const int32_t n = 6;
  struct Case {
    const char* name;
    void (*op)();
    int32_t from, pressAt;  // pressAt 0: no press
  };
  const Case cases[] = {
      {"ForwardFromN", ModuleForward, n, 0},
      {"ForwardFromThree", ModuleForward, 3, 0},
      {"BackwardFromOne", ModuleBackward, 1, 0},
      {"BackwardFromFour", ModuleBackward, 4, 0},
      {"PressDuringForward", ModuleForward, 1, 4},
      {"PressDuringBackward", ModuleBackward, 1, 3},
  };
  // Static so that the render hook can read it without a capture.
  static int32_t pressAt = 0;
  for (const Case& k : cases) {
    const int32_t step = k.op == ModuleForward ? 1 : -1;
    int32_t f = k.from;
    // Play that starts on its own end frame begins again from the opposite end: forward from 6
    // gives 1 to 6, backward from 1 gives 6 down to 1.
    if (step > 0 && f == n) f = 1;
    if (step < 0 && f == 1) f = n;
    std::vector<int32_t> want;
    // Builds the expected renders. Forward from 3 gives 3, 4, 5, 6, 6, with the end frame twice,
    // while a press at frame 4 after starting at 1 gives 1, 2, 3, 4 with no repeat.
    for (;; f += step) {
      want.push_back(f);
      if (f == k.pressAt) break;
      if (f == (step > 0 ? n : 1)) {
        want.push_back(f);  // the last frame is rendered once more
        break;
      }
    }
    pressAt = k.pressAt;
    ModuleFrameNumeric.Value = k.from;
    renders.clear();
    // Cleared for each case, so that a value of 1 afterwards can only come from a press during
    // this play.
    ReProcess = 0;
    // The press comes while the frame is shown; it is handed back to the menu where it was.
    onRender = [](int32_t frame) {
      // Queues the press from inside the render of the chosen frame. Played frames start at 1, so
      // a pressAt of 0 matches none of them.
      if (frame == pressAt) pen({{70, 33, 700}});
    };
    k.op();
    onRender = nullptr;
    // Samples left over from this case would otherwise be read as a press by the next one.
    ScriptedPen::script.clear();
    EXPECT_EQ(renders, want) << k.name;
    EXPECT_EQ(ModuleFrameNumeric.Value, want.back()) << k.name;
    EXPECT_EQ(ReProcess, k.pressAt ? 1 : 0) << k.name;
    if (k.pressAt) {
      EXPECT_EQ(ReProcessX, 70) << k.name;
      EXPECT_EQ(ReProcessY, 33) << k.name;
    }
  }
}

// Inputs of no frames: play stops at once; a press after a few reads ends a runaway loop.
TEST_F(ModuleMenuTest, PlayWithNoFramesReturnsAtOnce) {
  info.display = 15;
  enter(0, 0);
  ASSERT_EQ(ModuleFrameNumeric.Max, 0);
  const int32_t at = ModuleFrameNumeric.Value;
  ASSERT_LE(at, 1);
  for (void (*play)() : {ModuleForward, ModuleBackward}) {
    SCOPED_TRACE(play == ModuleForward ? "forward" : "backward");
    ModuleFrameNumeric.Value = at;
    renders.clear();
    // The press is scheduled for after 20 pen reads, so fewer than 3 reads shows that play
    // returned by itself and was not stopped by the press.
    const int reads = playPressedAfter(play, 20);
    EXPECT_LT(reads, 3);
    EXPECT_TRUE(renders.empty());
    EXPECT_EQ(ModuleFrameNumeric.Value, at);
  }
  // A frame count typed in afterwards leaves the frame at 0: play runs over frames 1 to the
  // count only, and backward ends on frame 1.
  ModuleFramesNumeric.Value = 5;
  // Code 3 closes the count field, which makes 5 the new maximum of the frame field.
  Module_NC_Frames(3);
  ASSERT_EQ(ModuleFrameNumeric.Max, 5);
  for (void (*play)() : {ModuleForward, ModuleBackward}) {
    SCOPED_TRACE(play == ModuleForward ? "forward, counted" : "backward, counted");
    ModuleFrameNumeric.Value = 0;
    renders.clear();
    EXPECT_LT(playPressedAfter(play, 40), 40) << "a runaway play ended by a press";
    // Must hold before the range checks, because min_element and max_element on an empty list
    // return its end, which cannot be dereferenced.
    ASSERT_FALSE(renders.empty());
    EXPECT_GE(*std::min_element(renders.begin(), renders.end()), 1);
    EXPECT_LE(*std::max_element(renders.begin(), renders.end()), 5);
    EXPECT_EQ(ModuleFrameNumeric.Value, play == ModuleForward ? 5 : 1);
  }
}

// The bar covers x 100 to 299. Over ten frames a position maps to 9 * (x - 100) / 200 + 1,
// truncated: 150 gives 3.25 and so frame 3, 299 gives 9.955 and so frame 9. Positions left of the
// bar give the minimum and those from 300 on give the maximum.
TEST_F(ModuleMenuTest, ScrubbingFollowsThePenAndRendersOnRelease) {
  MenuItemRecord bar{};
  bar.ScreenX = 100;
  bar.Width = 200;
  PickItem = &bar;
  const int16_t L = 100, W = 200;
  // Covers a point left of the bar, a repeated position, the last pixel inside, the first one
  // outside and two moves back. The repeat adds no visit, as the frame does not change.
  const std::vector<int16_t> xs = {50, 150, 150, 299, 300, 210, 130};
  for (int32_t display : {2, 15}) {
    info.display = display;
    enter(10, 10);
    ModuleFrameNumeric.Value = 4;
    // Loads frame 4 beforehand, so that the reads counted later belong to the scrubbing alone.
    ModuleFrameChanged();
    const int32_t maximum = ModuleFrameNumeric.Max;
    // The press that picked the bar, then the drag and the release.
    pen({{120, 10, 800}});
    // Consumes the press that picked the bar, leaving the drag positions queued for
    // ModuleTimeLine.
    PointerRead();
    int32_t current = 4;
    std::vector<int32_t> visited;
    for (int16_t x : xs) {
      pen({{x, 10, 800}});
      const int32_t f = x < L ? ModuleFrameNumeric.Min
                              : x >= L + W ? maximum : int32_t((maximum - 1.0) * (x - L) / W + 1.0);
      if (f != current) visited.push_back(current = f);
    }
    served.clear(), renders.clear();
    ModuleTimeLine();
    EXPECT_EQ(ModuleFrameNumeric.Value, current) << display;
    std::vector<int32_t> reads;
    if (display == 2) {
      // Live: the shown input is read at every frame passed; nothing is rendered.
      for (int32_t f : visited) reads.push_back(no(info.clip[1], f - 1));
      EXPECT_TRUE(renders.empty());
    } else {
      // The result: nothing is read while scrubbing; the release reads and renders once.
      reads = {no(info.clip[0], current - 1), no(info.clip[1], current - 1)};
      EXPECT_EQ(renders, std::vector<int32_t>{current});
    }
    EXPECT_EQ(served, reads) << display;
    EXPECT_EQ(visited, (std::vector<int32_t>{1, 3, 9, 10, 5, 2}));
    for (int16_t r = 1; r <= 2; ++r) ClipDelete(r, 0);
    // The next pass enters new clips, so the record of loaded frames is set back to none.
    // Otherwise a frame kept from this pass could pass for one of the new clips.
    for (int32_t& l : info.loaded) l = -1;
  }
}

TEST_F(ModuleMenuTest, TheTimeLineMarkerStandsAtTheCurrentFrame) {
  MenuItemRecord bar{};
  bar.InActiveColor = 3;
  bar.ActiveColor = 4;
  MenuColors[3].Display = 0xff00ff00;
  MenuColors[4].Display = 0xff0000ff;
  // The display routine takes the item it draws, with its status and colours, from this global. It
  // points to a local, so it is set back to null at the end of the test.
  MenuItem = &bar;
  info.display = 2;
  enter(10, 10);
  struct Case {
    int32_t current, maximum, status;
  };
  const int16_t left = 10, right = 109, bottom = 20, top = 29;
  for (const Case& k : {Case{1, 10, 0}, Case{10, 10, 0}, Case{5, 10, 1}, Case{7, 33, 0}, Case{1, 1, 0}}) {
    GraphicsScreen();
    frontbuffer(FALSE);
    backbuffer(TRUE);
    // The back buffer is cleared to black, so that any lit pixel found on the row belongs to the
    // marker.
    cpack(0xff000000);
    clear();
    ButtonCanvasLeft = left, ButtonCanvasRight = right, ButtonCanvasBottom = bottom, ButtonCanvasTop = top;
    ModuleFrameNumeric.Value = k.current;
    ModuleFrameNumeric.Max = k.maximum;
    bar.Status = k.status;
    ModuleDisplayTimeLine();
    // The marker's left edge travels over right - left - 3 = 96 pixels. Frame 5 of 10 gives 4 / 9
    // * 96 = 42.67, so it starts at 10 + 42 = 52. A single frame is handled apart, as the formula
    // would divide zero by zero.
    const int expected =
        k.maximum == 1 ? left : left + int16_t((k.current - 1.0) / (k.maximum - 1.0) * (right - left - 3));
    std::vector<uint32_t> row(W);
    readsource(SRC_BACK);
    // Row 25 crosses the button, which spans 20 to 29.
    lrectread(0, 25, W - 1, 25, row.data());
    int first = -1, lit = 0;
    uint32_t colour = 0;
    for (int x = 0; x < W; ++x) {
      // The mask drops the alpha byte, so opaque black counts as unlit and the colours compare by
      // their other three bytes.
      const uint32_t p = px::load32(reinterpret_cast<const uint8_t*>(&row[size_t(x)])) & 0xffffff;
      if (!p) continue;
      if (first < 0) first = x, colour = p;
      ++lit;
    }
    EXPECT_EQ(first, expected) << k.current << " of " << k.maximum;
    EXPECT_EQ(lit, 5) << k.current << " of " << k.maximum;
    EXPECT_EQ(colour, (k.status ? 0xff0000ffu : 0xff00ff00u) & 0xffffff);
  }
  MenuItem = nullptr;
}

TEST_F(ModuleMenuTest, TheFrameTitleNamesTheShownInputsFrame) {
  enter(10, 10);
  ModuleFrameNumeric.Value = 4;
  struct Case {
    int32_t display, slip;
    ClipRecord* clip;
    int32_t index;
  };
  char want[ClipTimeStampSize], got[ClipTimeStampSize];
  // At frame 4 the entry is 3 plus the slip: a slip of 3 gives 6, and -10 gives -7, held at 0.
  // Display 4 has no clip to stamp, so the plain number 5 stands there. The result, display 15,
  // ignores the slip of 7 and shows frame 4.
  for (const Case& k : {Case{2, 3, info.clip[1], 6}, Case{1, -10, info.clip[0], 0}, Case{4, 2, nullptr, 5},
                        Case{15, 7, nullptr, 4}}) {
    info.display = k.display;
    for (int32_t& s : info.slip) s = k.slip;
    if (k.clip) GetClipTimeStamp(k.clip, k.index, ClipDisplayMode, want, 1);
    else std::snprintf(want, sizeof want, "       %d", int(k.index));
    ModuleViewFrameTitle(got);
    EXPECT_STREQ(got, want) << k.display;
  }
}

TEST_F(ModuleMenuTest, FrameFieldsMoveChannelsWhileDraggingAndRenderAfter) {
  info.display = 15;
  enter(10, 10);
  keys({{1, 0}, {10, 90}});
  ModuleFrameNumeric.Value = 4;
  renders.clear(), served.clear();
  // Code 1 is a drag in progress: the parameter follows its channel to frame 4, but reading and
  // rendering wait for code 2.
  Module_NC_Frame(1);
  EXPECT_TRUE(renders.empty());
  EXPECT_TRUE(served.empty());
  EXPECT_FLOAT_EQ(param.numeric.FloatValue, ChGetInterpolatedValue(opacity, 4));
  Module_NC_Frame(2);
  EXPECT_EQ(renders, std::vector<int32_t>{4});
  // One read for each of the two inputs, since the result is shown and needs both.
  EXPECT_EQ(served.size(), 2u);
  for (int32_t code : {0, 4}) {
    renders.clear();
    Module_NC_Frame(code);
    EXPECT_TRUE(renders.empty()) << code;
  }
  // Lowering the count below the current frame moves the frame there and renders it.
  ModuleFrameNumeric.Value = 8;
  ModuleFramesNumeric.Value = 5;
  renders.clear();
  // During the drag the frame stays at 8 although the count already says 5. Closing with code 3
  // pulls it down to 5 and renders it.
  Module_NC_Frames(1);
  EXPECT_EQ(ModuleFrameNumeric.Value, 8);
  Module_NC_Frames(3);
  EXPECT_EQ(ModuleFrameNumeric.Value, 5);
  EXPECT_EQ(ModuleFrameNumeric.Max, 5);
  EXPECT_EQ(renders, std::vector<int32_t>{5});
  ModuleFramesNumeric.Value = 9;
  // Raising the count lifts the maximum but leaves the current frame where it is.
  Module_NC_Frames(5);
  EXPECT_EQ(ModuleFrameNumeric.Max, 9);
  EXPECT_EQ(ModuleFrameNumeric.Value, 5);
}

TEST_F(ModuleMenuTest, ParameterDragsBackUpOnceAndUndoRestoresTheOpening) {
  info.display = 15;
  enter(10, 10);
  keys({{1, 10}, {10, 50}});
  ModuleFrameNumeric.Value = 4;
  ModuleFrameChanged();
  pickParam();
  // Code 0 opens the field and arms the backup. The first change takes it and later changes of the
  // same opening do not, so undo returns to the state at the opening, not to the previous drag
  // step.
  Module_NC_Param(0);
  PickFunction = nullptr;  // the row is remembered from the opening
  for (float v : {30.0f, 40.0f, 45.0f}) {
    param.numeric.FloatValue = v;
    renders.clear();
    Module_NC_Param(1);
    EXPECT_TRUE(renders.empty()) << "a drag renders nothing";
  }
  Module_NC_Param(2);
  EXPECT_EQ(backups, 1);
  // Auto-key made a new key at frame 4 during the drag, and it holds the last of the three values.
  ASSERT_NE(keyAt(opacity, 4), nullptr);
  EXPECT_FLOAT_EQ(ChKeyGetValue(keyAt(opacity, 4)), 45.0f);
  EXPECT_EQ(renders, std::vector<int32_t>{4});
  ModuleUndo();
  EXPECT_EQ(restores, 1);
  // The key at 4 is gone after the undo and the two original keys remain.
  EXPECT_EQ(keyFrames(opacity), (std::vector<float>{1, 10}));
  EXPECT_FLOAT_EQ(ChKeyGetValue(keyAt(opacity, 10)), 50.0f);
  // A second opening backs up once more.
  pickParam();
  Module_NC_Param(0);
  param.numeric.FloatValue = 12;
  Module_NC_Param(1);
  Module_NC_Param(1);
  EXPECT_EQ(backups, 2);
}

// A drag, code 1, adds a key only with auto-key on, but changes an unlocked key that is already
// there in either case. Closing with code 3 and incrementing with code 5 set a key even with
// auto-key off.
TEST_F(ModuleMenuTest, ParameterKeysFollowAutoKeyAndLocks) {
  info.display = 2;
  enter(10, 10);
  struct Case {
    const char* name;
    int32_t autoKey, code;
    bool keyBefore, locked;
    bool keyAfter;
    float valueAfter;  // of the key at the frame
  };
  const Case cases[] = {
      {"AutoKeyOnKeys", 1, 1, false, false, true, 70},
      {"AutoKeyOffLeavesAFrameWithoutKey", 0, 1, false, false, false, 0},
      {"AutoKeyOffChangesAKeyThere", 0, 1, true, false, true, 70},
      {"ALockedKeySurvivesADrag", 1, 1, true, true, true, 20},
      {"ClosingKeysWhateverAutoKey", 0, 3, false, false, true, 70},
      {"IncrementKeys", 0, 5, false, false, true, 70},
  };
  for (const Case& k : cases) {
    // Each case starts from the same two keys, so a key made at frame 4 by an earlier case cannot
    // count for this one.
    ChClear(opacity);
    keys({{1, 0}, {10, 0}});
    if (k.keyBefore) {
      keys({{4, 20}});
      ChKeySetValueLock(ChGetKeyFromFrame(opacity, 4), k.locked);
    }
    info.autoKey = k.autoKey;
    ModuleFrameNumeric.Value = 4;
    pickParam();
    Module_NC_Param(0);
    param.numeric.FloatValue = 70;
    Module_NC_Param(k.code);
    const ChKeyStruct* key = keyAt(opacity, 4);
    EXPECT_EQ(key != nullptr, k.keyAfter) << k.name;
    // The value is compared only where a key exists, so the 0 in the case without a key is a
    // filler.
    if (key) {
      EXPECT_FLOAT_EQ(ChKeyGetValue(key), k.valueAfter) << k.name;
    }
  }
}

// Code 1 changes the channel's value without a key, while codes 3 and 5 commit it and follow the
// auto-key setting. This differs from the parameter field, where those codes set a key whatever
// the setting.
TEST_F(ModuleMenuTest, ValueEntryBacksUpOnceAndKeysWithAutoKey) {
  info.display = 15;
  enter(10, 10);
  ModuleFrameNumeric.Value = 6;
  ModuleFrameChanged();
  Module_NC_Entry(0);
  ModuleEntryNumeric.numeric.FloatValue = 33;
  Module_NC_Entry(1);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(opacity), 33);
  EXPECT_EQ(keyAt(opacity, 6), nullptr) << "a drag only sets the value";
  ModuleEntryNumeric.numeric.FloatValue = 34;
  renders.clear();
  Module_NC_Entry(5);
  EXPECT_EQ(backups, 1);
  ASSERT_NE(keyAt(opacity, 6), nullptr);
  EXPECT_FLOAT_EQ(ChKeyGetValue(keyAt(opacity, 6)), 34);
  EXPECT_EQ(renders, std::vector<int32_t>{6});
  // Auto-key off: the value changes, no key is set.
  info.autoKey = 0;
  // Removes the key that the first half set at frame 6, so a missing key at the end shows that
  // closing the keypad set none.
  ChClear(opacity);
  Module_NC_Entry(0);
  ModuleEntryNumeric.numeric.FloatValue = 8;
  Module_NC_Entry(3);
  EXPECT_EQ(backups, 2);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(opacity), 8);
  EXPECT_EQ(keyAt(opacity, 6), nullptr);
}

TEST_F(ModuleMenuTest, PressingOnAValueClicksOpenTheKeypadAndDragsByPressure) {
  info.display = 15;
  enter(10, 10);
  ModuleFrameNumeric.Value = 5;
  ModuleFrameChanged();
  ChSetValue(opacity, 10);
  // A click: released by the end of the wait.
  ModuleValueUpdateCallback(editor);
  EXPECT_EQ(ModuleEntryNumeric.channel, opacity);
  EXPECT_FLOAT_EQ(ModuleEntryNumeric.numeric.FloatValue, 10);
  EXPECT_EQ(backups, 0);
  NumericEnd();  // closing the keypad (code 3) is a change of its own
  // Counted after the keypad is closed, because that may take a backup which does not belong to
  // the drag.
  const int before = backups;

  // A drag: raw 1018 reads as pressure 50, 509 as 25.
  const std::vector<PenSample> drag = {{100, 5, 1018}, {110, 5, 509}, {110, 5, 509}, {130, 5, 1018},
                                       {131, 5, 509},  {131, 5, 1018}, {125, 5, 1018}, {40, 5, 509}};
  auto pressure = [](int16_t raw) { return raw == 1018 ? 50 : 25; };
  int32_t p = pressure(drag[0].raw), x0 = drag[0].x, last = drag[0].x;
  float expected = 10;
  // Replays the drag arithmetic. Pressure is averaged with its previous value and truncated, so
  // the first move of 10 has pressure (25 + 50) / 2 = 37 and adds trunc(7.4) / 2 = 3. The later
  // moves add 8, 0, -2 and -28, taking the value from 10 to -9.
  for (size_t i = 1; i < drag.size(); ++i) {
    if (drag[i].x == last) continue;
    last = drag[i].x;
    p = (pressure(drag[i].raw) + p) / 2;
    const int16_t d = int16_t(int16_t(std::trunc((drag[i].x - x0) * (p / 50.0))) / 2);
    // A move too small to change the value leaves x0 alone, so its distance counts towards the
    // next move. From 130 to 131 adds nothing, and the step to 125 is then measured from 130.
    if (d == 0) continue;
    expected += d;
    x0 = drag[i].x;
  }
  ASSERT_NE(expected, 10);
  for (const PenSample& s : drag) ScriptedPen::script.push_back(s);
  renders.clear();
  ModuleValueUpdateCallback(editor);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(opacity), expected);
  EXPECT_EQ(backups, before + 1) << "one backup for the whole drag";
  ASSERT_NE(keyAt(opacity, 5), nullptr) << "auto-key keys the dragged value";
  EXPECT_FLOAT_EQ(ChKeyGetValue(keyAt(opacity, 5)), expected);
  // The whole drag causes a single render, as it causes a single backup.
  EXPECT_EQ(renders, std::vector<int32_t>{5});
}

TEST_F(ModuleMenuTest, KeysResetsTypesAndTheClipboard) {
  info.display = 15;
  enter(10, 10);
  // A second channel with its own keys, left unselected, shows which operations act on the
  // selection and which on the current channel or the whole tree.
  ChannelStruct* gain = ChAllocate("Gain");
  CeAddChannel(editor, gain);
  keys({{1, 5}, {8, 9}}, gain);
  keys({{2, 1}, {6, 3}});
  ChSetSelected(opacity, 1);
  ChSetSelected(gain, 0);

  // Paste with nothing copied is refused and changes nothing (the clipboard is the process's:
  // emptied as at start).
  ChDispose(&ceinternal::PasteBuffer);
  ModulePasteChannel();
  EXPECT_EQ(keyFrames(opacity), (std::vector<float>{2, 6}));

  // Set and remove a key at the current frame; a delete-locked key stays.
  ModuleFrameNumeric.Value = 4;
  ModuleFrameChanged();
  ModuleSetKey();
  EXPECT_EQ(keyFrames(opacity), (std::vector<float>{2, 4, 6}));
  ModuleRemoveKey();
  EXPECT_EQ(keyFrames(opacity), (std::vector<float>{2, 6}));
  ModuleFrameNumeric.Value = 6;
  ModuleFrameChanged();
  ChKeySetDeleteLock(ChGetKeyFromFrame(opacity, 6), 1);
  const int before = backups;
  ModuleRemoveKey();
  EXPECT_EQ(keyFrames(opacity), (std::vector<float>{2, 6}));
  // A refused removal takes no backup either, so it leaves no empty step to undo.
  EXPECT_EQ(backups, before);
  ChKeySetDeleteLock(ChGetKeyFromFrame(opacity, 6), 0);

  // Types go to the selected channels only.
  ModuleInterpType = 0;
  ModuleSetInterp();
  ModuleExtrapType = 1;
  ModuleSetExtrap();
  // The choice is also kept in the module's own record, besides being applied to the channel.
  EXPECT_EQ(info.interpType, 0);
  EXPECT_EQ(info.extrapType, 1);
  EXPECT_EQ(ChGetInterpType(opacity), 0);
  EXPECT_EQ(ChGetExtrapType(opacity), 1);
  EXPECT_EQ(ChGetInterpType(gain), ChInterpHermite);
  EXPECT_EQ(ChGetExtrapType(gain), ChExtrapConstant);

  // Reset selected keeps the unselected channel's keys.
  ModuleResetSelected();
  EXPECT_TRUE(keyFrames(opacity).empty());
  EXPECT_EQ(keyFrames(gain), (std::vector<float>{1, 8}));
  EXPECT_EQ(defaultKeys, 1);

  // Copy and paste between channels.
  CeSetCurrentChannel(editor, gain);
  ModuleCopyChannel();
  CeSetCurrentChannel(editor, opacity);
  ModulePasteChannel();
  EXPECT_EQ(keyFrames(opacity), (std::vector<float>{1, 8}));
  // Takes back the paste, leaving opacity as empty as the reset had made it.
  ModuleUndoNumeric();
  EXPECT_TRUE(keyFrames(opacity).empty());

  // Reset all: the whole tree and the module's own settings.
  info.fieldMode = 1;
  // Calls the reset itself. The menu row goes through ModuleResetConfirm instead.
  ModuleResetAll();
  EXPECT_TRUE(keyFrames(gain).empty());
  EXPECT_EQ(info.fieldMode, 0);
  EXPECT_EQ(resets, 1);
}

// Two toggles must lead back to the starting canvas, so the switch is between two views.
TEST_F(ModuleMenuTest, ToggleViewsSwitchesTheEditorsCanvas) {
  enter(4, 4);
  CanvasStruct* first = CeGetCurrentCanvas(editor);
  ModuleToggleViews();
  EXPECT_NE(CeGetCurrentCanvas(editor), first);
  ModuleToggleViews();
  EXPECT_EQ(CeGetCurrentCanvas(editor), first);
}

TEST_F(ModuleMenuTest, KeyEventsNeedTheirBuffers) {
  info.display = 2;
  // Taken away before entering, so that the key for the result has no buffer to show and must
  // leave the display at 2.
  info.result = nullptr;
  enter(4, 4);
  ModuleKeyEvent(149);  // F4 without a result
  EXPECT_EQ(info.display, 2);
  ModuleKeyEvent(146);
  EXPECT_EQ(info.display, 1);
  ModuleKeyEvent(148);  // F3: input 3 has no buffer
  EXPECT_EQ(info.display, 1);
  ModuleKeyEvent(147);
  EXPECT_EQ(info.display, 2);
  // A code after the four display keys leaves the display as it was.
  ModuleKeyEvent(150);
  EXPECT_EQ(info.display, 2);
}

TEST_F(ModuleMenuTest, LettersChooseEditModesOnTheChannelPageOnly) {
  enter(4, 4);
  // With setMenu at 0 the letter is ignored, and both the module's record and the editor stay in
  // mode 0.
  info.setMenu = 0;
  ModuleKeyPress('p');
  EXPECT_EQ(info.editMode, 0);
  EXPECT_EQ(CeGetEditMode(editor), 0);
  info.setMenu = 1;
  // Letters work in either case. The unassigned q and 1 follow z on purpose of order: they must
  // keep its mode 10, where a fall back to 0 would show. The mode is held in three places, which
  // have to agree after each key.
  for (auto [key, mode] : std::vector<std::pair<char, int32_t>>{
           {'P', 9}, {'a', 1}, {'B', 4}, {'c', 11}, {'D', 2}, {'s', 3}, {'U', 5}, {'x', 7}, {'Y', 8}, {'z', 10},
           {'q', 10}, {'1', 10}, {'m', 0}}) {
    ModuleKeyPress(key);
    EXPECT_EQ(info.editMode, mode) << key;
    EXPECT_EQ(ModuleEditMode, mode) << key;
    EXPECT_EQ(CeGetEditMode(editor), mode) << key;
  }
}

TEST_F(ModuleMenuTest, TheEditorGhostShowsTheEditModesGlyph) {
  CursorInit();
  enter(4, 4);
  for (auto [mode, glyph] : std::vector<std::pair<int32_t, int16_t>>{{0, 20}, {1, 18}, {2, 19}, {9, 14}, {10, 15}}) {
    // The mode is set in the editor alone, so the glyph must come from the editor's own mode and
    // not from ModuleEditMode.
    CeSetEditMode(editor, mode);
    ModuleChannelGhost(1);
    EXPECT_EQ(CursorCurrent, glyph) << mode;
  }
}

}  // namespace
